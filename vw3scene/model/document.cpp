/*
 * Reads 3D parts and assemblies from catalogs and computes their page extents. The free functions
 * set up a reader on a file, a catalog or a library directory; its CreateAndRead makes the
 * document for the type, calls D3Document::Read for the common entries, which ends in the
 * subclass's JustReadDocument, and then D3ReadingEnd to finish it. The owner chain travels with
 * the reader and holds the name of the document being finished. A document enters the registry
 * when constructed and leaves it when destroyed, and GetOrReadD3Document by file name looks there
 * before it reads.
 */
#include "vw3scene/model/document.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/smart_file_name.h"
#include "vw3scene/model/assembly.h"
#include "vw3scene/model/doc_strub.h"
#include "vw3scene/model/document_registration.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/model/part.h"

D3Document::D3Document()
    : docObject_(nullptr), docVersion_(0), printerBox_(nullptr), printerBuilder_(nullptr),
      printerData_(nullptr), sourceName_(nullptr) {
  RegisterDoc(*this);
}

D3Document::~D3Document() {
  detail::ForgetRegisterDoc(*this);
  delete sourceName_;
}

reader* D3Document::OpenEntry(Catalog& catalog, int number) {
  FileEntry* entry = catalog.FindFile(EntryName(number));
  if (entry == nullptr || !catalog.Open(entry, entryRead)) return nullptr;
  return &catalog.In();
}

bool D3Document::ReadViewProjection(reader& in, int32_t version) {
  in >> viewProjection_;
  // Versions 0x05900006 to 0x05900010 store one more double after the projection; it is read and
  // dropped so that the stream stands behind it.
  if (version >= d3ExtraDoubleFirst && version < d3ExtraDoubleEnd) {
    double dropped = 0.0;
    in >> dropped;
  }
  return in.Good();
}

bool D3Document::Read(Catalog& catalog) {
  docVersion_ = static_cast<uint32_t>(catalog.Version());
  if (catalog.Version() < d3FirstReadVersion) return false;
  if (!VertalDocument::Read(catalog) || catalog.IsError()) return false;
  reader* in = OpenEntry(catalog, d3EntryViewProjection);
  if (in == nullptr) return false;
  // The version of the entry's own stream replaces the catalog's, which served for the check
  // against d3FirstReadVersion.
  docVersion_ = static_cast<uint32_t>(in->Version());
  if (!ReadViewProjection(*in, in->Version()) || catalog.IsError()) return false;
  // OpenEntry gives null both for a missing entry and for a refused one, so the entry is looked up
  // first: missing is allowed, refused ends the read.
  if (catalog.FindFile(EntryName(d3EntryChangeStamp)) != nullptr) {
    in = OpenEntry(catalog, d3EntryChangeStamp);
    if (in == nullptr) return false;
    uint32_t stamp = 0;
    *in >> stamp;
    if (catalog.IsError()) return false;
    SetChangeStamp(stamp);
  }
  return JustReadDocument(catalog);
}

void D3Document::GabRect(int32_t, double& left, double& top, double& right, double& bottom, void* vp) {
  const ViewProjection& view = vp != nullptr ? *static_cast<const ViewProjection*>(vp) : viewProjection_;
  BoxExtents(GetDocumentGabarit(), view.placement, left, top, right, bottom);
}

int32_t D3Document::IsExistRasterObjects(void* vp, SArray<uint32_t>*, SArray<uint32_t>*) {
  return vp != nullptr && static_cast<const ViewProjection*>(vp)->mode == renderShaded ? 2 : 0;
}

void D3Document::SetScreenPenMode() {}

void D3Document::SetPaperPenMode(float, bool, bool) {}

void D3Document::Out() {}

int32_t D3Document::GetDocumentType2() const { return 6; }

void D3Document::D3ReadingEnd(const char* fileName, MdDocumentOwnerNames&, bool, bool) {
  ChangeFileName(fileName);
}

IfComponent* D3Document::GetTopComponent() const {
  return docObject_ ? docObject_->GetTopComponent() : nullptr;
}

const MbCube& D3Document::GetDocumentGabarit() const {
  static const MbCube empty;
  return printerBox_ ? *printerBox_ : empty;
}

bool D3Document::IsYourName(const MdFileOrLibFragmentName& name) const {
  // A name with a fragment is compared with the source name alone, so a document that never got a
  // source name does not match it, even when the file is the same.
  if (name.HasFragment()) return sourceName_ != nullptr && *sourceName_ == name;
  return !GetFileName().empty() && name.IsEqualFileName(GetFileName().c_str());
}

void D3Document::SetSourceName(const MdFileOrLibFragmentName& name) {
  if (sourceName_ == nullptr) {
    sourceName_ = new MdFileOrLibFragmentName(name);
    return;
  }
  // The existing object is updated in place, so a pointer from GetSourceName stays valid across
  // later calls.
  sourceName_->SetFileName(name.GetFileName());
  sourceName_->SetFragment(name.GetFragment());
}

D3DocumentReader::D3DocumentReader(bool fromRoot, Catalog& catalog, SysDocumentType type, bool reportErrors)
    : VertalDocReader(fromRoot, catalog, type, reportErrors), owners_(nullptr), flags_(0),
      fragment_(nullptr) {}

D3DocumentReader::D3DocumentReader(const char* fileName, SysDocumentType type, bool reportErrors)
    : VertalDocReader(fileName, type, reportErrors), owners_(nullptr), flags_(0), fragment_(nullptr) {}

D3DocumentReader::~D3DocumentReader() = default;

bool D3DocumentReader::CreateAndRead(SysDocumentType type) {
  D3Document* document = nullptr;
  if (type == docTypePart)
    document = CreateD3Part();
  else if (type == docTypeAssembly)
    document = CreateD3Assembly(TapeInit());
  if (document == nullptr) return false;
  document_ = document;
  MainFileNameScope mainFile(fileName_);
  if (!document->Read(*catalog_)) {
    delete document;
    document_ = nullptr;
    return false;
  }
  std::unique_ptr<MdDocumentOwnerNames> own;
  MdDocumentOwnerNames* chain = owners_;
  // D3ReadingEnd takes the chain by reference, so a local one stands in when the caller gave none.
  if (chain == nullptr) {
    own = std::make_unique<MdDocumentOwnerNames>();
    chain = own.get();
  }
  if (fragment_ != nullptr) {
    document->SetSourceName(*fragment_);
    chain->Add(*fragment_);
  } else {
    chain->Add(fileName_.c_str(), nullptr);
  }
  document->D3ReadingEnd(fileName_.c_str(), *chain, reportErrors_, IsForceReread());
  // One name was added above on either branch, so removing one gives the caller's chain back as it
  // came.
  chain->RemoveLast();
  return document_ != nullptr;
}

// The requested type goes straight to CreateAndRead, so it must be part or assembly; docTypeAny
// makes no document and gives false.
bool L3DocumentReader::Read() { return CreateAndRead(GetRequestedType()) && document_ != nullptr; }

D3DocumentReader* CreateD3DocumentReader(Catalog& catalog) {
  return new D3DocumentReader(true, catalog, docTypeAny, true);
}

namespace {

D3Document* ReadWith(D3DocumentReader& reader) { return static_cast<D3Document*>(reader.ReadDocument()); }

D3Document* ReadFile(const char* fileName, SysDocumentType type, MdDocumentOwnerNames* owners,
                     const GrReadControlData& control, bool forceReread) {
  D3DocumentReader reader(fileName, type, (control.flags & GrReadControlData::reportFileErrors) != 0);
  reader.SetOwners(owners);
  reader.SetForceReread(forceReread);
  return ReadWith(reader);
}

} // namespace

D3Document* GetOrReadD3Document(const char* fileName, SysDocumentType type, MdDocumentOwnerNames* owners,
                                const GrReadControlData& control) {
  // A registered document is returned as it is; type, owners and control matter only when the file
  // is read.
  if (D3Document* open = FindRegisterDoc(fileName)) return open;
  return ReadFile(fileName, type, owners, control, false);
}

D3Document* ForceRereadD3Document(const char* fileName, SysDocumentType type, MdDocumentOwnerNames* owners,
                                  const GrReadControlData& control) {
  return ReadFile(fileName, type, owners, control, true);
}

D3Document* GetOrReadD3Document(Catalog& catalog, SysDocumentType type) {
  D3DocumentReader reader(true, catalog, type, true);
  return ReadWith(reader);
}

D3Document* ReadD3DocumentFromLibrary(Catalog& library, SysDocumentType type, MdDocumentOwnerNames* owners,
                                      const MdFileOrLibFragmentName* fragment) {
  // With false as the first argument the reader stays in the library's current directory, so the
  // caller must have entered the fragment's directory before.
  L3DocumentReader reader(false, library, type, true);
  reader.SetOwners(owners);
  reader.SetFragment(fragment);
  return ReadWith(reader);
}

void BoxExtents(const MbCube& source, const MbPlacement3D& placement, double& left, double& top,
                double& right, double& bottom) {
  const MbCube box =
      source.IsEmpty() ? MbCube(MbCartPoint3D(-25, -25, -25), MbCartPoint3D(25, 25, 25)) : source;
  const MbMatrix3D m = placement.GetMatrixInto();
  // The limits start inverted so that the first corner sets all four. Every corner is tried
  // because a turned box can have its extreme at any of them: the default cube turned 45 degrees
  // about z reaches from -35.36 to 35.36 in x, not from -25 to 25.
  left = 1e300, top = -1e300, right = -1e300, bottom = 1e300;
  for (int i = 0; i < 8; ++i) {
    MbCartPoint3D p;
    box.GetVertex(i, p);
    p.Transform(m);
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y);
  }
}

extern "C" VertalDocReader* CREATEREADER3D(bool full, Catalog& catalog) {
  // The preview reader is made with reportErrors off, the full one with it on.
  if (!full) return new D3DocStrubReader(catalog);
  return CreateD3DocumentReader(catalog);
}
