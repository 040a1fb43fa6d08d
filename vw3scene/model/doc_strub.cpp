/*
 * Loads the preview picture of a 3D document and draws it on a device. A reader, made on a file or
 * an open catalog, checks the name of the root directory, creates a D3DocStrub of the matching
 * type and lets it read itself; the document passes the work to its D3AddInfo, which owns the
 * picture. Page size and drawing both come from that picture, so a document without one has a zero
 * size and draws nothing.
 */
#include "vw3scene/model/doc_strub.h"

#include "platform/gdi/raster_ops.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/smart_file_name.h"
#include "platform/vw3doc/draw/dib.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/messages.h"
#include "platform/vw3doc/system/vars.h"
#include "vw3scene/model/detail/saturate.h"

D3AddInfo::D3AddInfo() : image(nullptr), backColor(0x00FFFFFFu) {}

D3AddInfo::D3AddInfo(const D3AddInfo& other)
    : image(other.image != nullptr ? new ItDib(*other.image) : nullptr), backColor(other.backColor) {}

D3AddInfo& D3AddInfo::operator=(const D3AddInfo& other) {
  if (this != &other) {
    // The copy is complete before SetImage deletes the old picture, so an allocation that throws
    // leaves this object unchanged.
    SetImage(other.image != nullptr ? new ItDib(*other.image) : nullptr);
    backColor = other.backColor;
  }
  return *this;
}

D3AddInfo::~D3AddInfo() { delete image; }

void D3AddInfo::SetImage(ItDib* picture) {
  // Handing back the picture already held must not delete it.
  if (picture == image) return;
  delete image;
  image = picture;
}

bool D3AddInfo::ReadFromCatalog(Catalog& catalog) {
  SetImage(nullptr);
  if (catalog.IsError()) return false;
  FileEntry* entry = catalog.FindFile(EntryName(d3EntryPreview));
  if (entry == nullptr) return true;
  // A refused open that leaves no error counts like a missing entry: true, without a picture.
  if (!catalog.Open(entry, entryRead)) return !catalog.IsError();
  reader& in = catalog.In();
  uint32_t colour = 0;
  in >> colour;
  if (!catalog.IsError()) {
    // The colour is taken before the picture is decoded, so it stays even when the picture turns
    // out damaged.
    backColor = colour;
    ItDib* picture = new ItDib(in, true);
    if (picture->IsValid() && !catalog.IsError())
      SetImage(picture);
    else
      delete picture;
  }
  return !catalog.IsError();
}

void D3AddInfo::DrawImage(GDC* dc, double scale) const {
  if (image == nullptr || dc == nullptr || !image->IsValid()) return;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  const int32_t right = detail::SaturatedInt(w * scale), bottom = detail::SaturatedInt(h * scale);
  HDC hdc = dc->GetHDC();
  HBRUSH brush = CreateSolidBrush(backColor);
  // The margin is added in 64 bits because right may already be 2147483647; adding 20 gives
  // 2147483667, which is clamped back to 2147483647 instead of overflowing.
  const RECT around{-20, -20, detail::SaturatedInt(int64_t(right) + 20),
                    detail::SaturatedInt(int64_t(bottom) + 20)};
  FillRect(hdc, &around, brush);
  DeleteObject(brush);
  StretchDIBits(hdc, 0, 0, right, bottom, 0, 0, w, h, image->GetBits(), image->GetInfo(),
                image->GetColorUsage(), SRCCOPY);
}

D3DocStrub::D3DocStrub(bool isPart) : part(isPart) {}

D3DocStrub::~D3DocStrub() = default;

SysDocumentType D3DocStrub::GetDocType() const { return part ? docTypePart : docTypeAssembly; }

void D3DocStrub::GabRect(int32_t, double& left, double& top, double& right, double& bottom, void*) {
  left = top = right = bottom = 0.0;
  const ItDib* picture = info.GetImage();
  if (picture == nullptr) return;
  // The height is a vertical length: it takes the vertical device unit.
  top = picture->GetHeight() * SyVars::YDiskrete;
  right = picture->GetWidth() * SyVars::XDiskrete;
}

bool D3DocStrub::OutPage(int32_t, GDC* dc, double scale, int32_t, TPoint&, void*) {
  if (info.GetImage() == nullptr || dc == nullptr) return false;
  const int32_t saved = SaveDC(dc->GetHDC());
  info.DrawImage(dc, scale);
  // Restoring pops the latest saved state, so after a failed SaveDC it would pop one the caller
  // had saved.
  if (saved != 0) RestoreDC(dc->GetHDC(), -1);
  return true;
}

int32_t D3DocStrub::GetDocumentType2() const { return 0; }

bool D3DocStrub::Read(Catalog& catalog) {
  if (!VertalDocument::Read(catalog)) return false;
  return info.ReadFromCatalog(catalog);
}

D3DocStrubReader::D3DocStrubReader(const char* fileName, bool reportErrors)
    : VertalDocReader(fileName, docTypeAny, reportErrors) {}

D3DocStrubReader::D3DocStrubReader(Catalog& catalog, bool reportErrors)
    : VertalDocReader(true, catalog, docTypeAny, reportErrors) {}

D3DocStrubReader::~D3DocStrubReader() = default;

bool D3DocStrubReader::Read() {
  Catalog& catalog = *catalog_;
  if (catalog.IsError() || (catalog.Flags() & catalogCanRead) == 0) {
    if (reportErrors_)
      FileErrorStrMessage((catalog.StreamError() & tapeBadFormat) != 0 ? fileErrorFormat : fileErrorRead,
                          fileName_.c_str());
    return false;
  }
  catalog.Enter(catalog.Root());
  const EntryName& name = catalog.Name();
  bool read = false;
  // The range only admits numbers that can be a type; CreateAndRead then refuses all but part and
  // assembly, so a directory named 5 still gives false.
  if (name.IsNumber() && name.Number() >= 0 && name.Number() < 0x10000) {
    if (docType_ == docTypeAny || docType_ == name.Number()) read = CreateAndRead(name.Number());
  } else if (name.IsText() && name.Text() == "Fragments library") {
    read = CreateAndRead(docTypeAssembly);
  }
  read = read && document_ != nullptr;
  if (!read && reportErrors_) FileErrorStrMessage(fileErrorRead, fileName_.c_str());
  return read;
}

bool D3DocStrubReader::CreateAndRead(SysDocumentType type) {
  if (type != docTypePart && type != docTypeAssembly) return false;
  D3DocStrub* document = new D3DocStrub(type == docTypePart);
  MainFileNameScope mainFile(fileName_);
  // The new document replaces document_ only after a good read; a failed one leaves the pointer as
  // it was.
  if (!document->Read(*catalog_)) {
    delete document;
    return false;
  }
  document->ChangeFileName(fileName_.c_str());
  delete document_;
  document_ = document;
  return true;
}

D3DocStrub* OpenSpcDocument(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  D3DocStrubReader reader(fileName);
  // The cast holds because this reader's CreateAndRead makes nothing but D3DocStrub objects.
  return static_cast<D3DocStrub*>(reader.ReadDocument());
}
