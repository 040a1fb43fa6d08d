#include "vw3scene/fuzz/document_fuzz.h"

#include <algorithm>
#include <memory>

#include "platform/vw3doc/draw/dib.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/fuzz/file_bytes.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/doc_strub.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/model/part.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/solid.h"

namespace {

const int kSlots[7] = {d3EntryViewProjection, d3EntryChangeStamp, partEntryData, partEntryVariants,
                       partEntryCount,        partEntrySolid,     d3EntryPreview};
constexpr int kSlotCount = 7;

bool InData(int slot) { return slot >= 3 && slot <= 5; }

uint32_t Take32(const uint8_t*& p, const uint8_t* end) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && p < end; ++i) v |= uint32_t(*p++) << (8 * i);
  return v;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

testkit::CatalogImage Decode(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  const uint8_t* const end = data + size;
  const uint8_t flags = p < end ? *p++ : 0;
  testkit::CatalogImage image;
  image.name = EntryName((flags & 2) ? 6 : 4);
  image.version = static_cast<int32_t>(Take32(p, end));
  std::vector<int> top;
  if (flags & 1) {
    top = {partDirOldLayout};
    image.directories.push_back(top);
  }
  std::vector<int> dataDir = top;
  dataDir.push_back(partDirData);
  image.directories.push_back(dataDir);
  while (p < end) {
    const int slot = *p++ % kSlotCount;
    const int32_t version = static_cast<int32_t>(Take32(p, end));
    const uint32_t stored = Take32(p, end);
    const size_t n = std::min<size_t>(stored, static_cast<size_t>(end - p));
    const std::vector<int>& dir = InData(slot) ? dataDir : top;
    testkit::EntryImage entry{dir, kSlots[slot], version, std::vector<uint8_t>(p, p + n)};
    p += n;
    if (testkit::EntryImage* old = image.Find(dir, kSlots[slot]))
      *old = entry;
    else
      image.entries.push_back(entry);
  }
  return image;
}

// Uses what a view uses of the document: its lumps, their solids' boxes, edges and faces.
void Use(D3Document& document) {
  IfComponent* top = document.GetTopComponent();
  if (top == nullptr) return;
  SArray<MbLump> lumps;
  top->GetLumps(lumps, true);
  for (const MbLump& lump : lumps) {
    MbCube box;
    lump.solid->AddYourGabaritTo(box);
    PArray<MbCurveEdge> edges(0, 1, false);
    lump.solid->GetEdgesArray(edges);
    for (MbCurveEdge* edge : edges) (void)edge->IsSeam();
    (void)lump.solid->GetFacesCount();
  }
  AdvancedColor color;
  top->GetComponentColor(color);
  top->Release();
}

// Uses what a host uses of a preview: its size and its picture drawn on a page.
void UsePreview(D3DocStrub& preview) {
  double left = 0, top = 0, right = 0, bottom = 0;
  preview.GabRect(0, left, top, right, bottom, nullptr);
  HDC page = CreateImageDC(16, 16);
  {
    GDC gdc(page);
    TPoint origin;
    preview.OutPage(0, &gdc, 0.5, 0, origin, nullptr);
  }
  DeleteDC(page);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<Catalog> catalog = testkit::MakeCatalog(Decode(data, size));
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  std::unique_ptr<VertalDocument> document(reader->ReadDocument());
  if (auto* d3 = dynamic_cast<D3Document*>(document.get())) Use(*d3);
  std::unique_ptr<VertalDocReader> previewReader(CREATEREADER3D(false, *catalog));
  std::unique_ptr<VertalDocument> preview(previewReader->ReadDocument());
  if (auto* strub = dynamic_cast<D3DocStrub*>(preview.get())) UsePreview(*strub);
  return 0;
}

std::vector<uint8_t> EncodeDocumentFuzzInput(const testkit::CatalogImage& image, bool oldLayout) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>((oldLayout ? 1 : 0) | (image.name == EntryName(6) ? 2 : 0)));
  Put32(out, static_cast<uint32_t>(image.version));
  for (const testkit::EntryImage& e : image.entries)
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (kSlots[slot] != e.number || e.directory.size() != (oldLayout ? 1u : 0u) + (InData(slot) ? 1u : 0u))
        continue;
      out.push_back(static_cast<uint8_t>(slot));
      Put32(out, static_cast<uint32_t>(e.version));
      Put32(out, static_cast<uint32_t>(e.bytes.size()));
      out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
  return out;
}

std::vector<std::string> WriteDocumentFuzzSeeds(const std::string& dir) {
  struct Seed {
    const char* name;
    testkit::PartLayout layout;
    int32_t version;
    bool cylinder;
    bool preview;
  };
  const Seed seeds[] = {
      {"box-current", testkit::PartLayout::New, TAPE_CURRENT_VERSION, false, false},
      {"box-extra-double", testkit::PartLayout::New, 0x05900010, false, false},
      {"box-count-entry", testkit::PartLayout::New, 0x05900007, false, false},
      {"box-old-layout", testkit::PartLayout::Old, 0x05800020, false, false},
      {"box-preview", testkit::PartLayout::New, TAPE_CURRENT_VERSION, false, true},
      {"cylinder-current", testkit::PartLayout::New, TAPE_CURRENT_VERSION, true, false},
  };
  std::vector<std::string> names;
  for (const Seed& s : seeds) {
    MbSolid* solid = s.cylinder ? testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 5, testkit::BrepForm::Bare)
                                : testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 2, 3, testkit::BrepForm::Bare);
    testkit::CatalogImage image = testkit::MakePartImage(testkit::PartContent(*solid, s.layout, s.version));
    if (s.preview) {
      ItDib picture(3, 2, 8, true);
      picture.GetBits()[0] = 0x40;
      testkit::AddPreview(image, 0x00336699u, picture);
    }
    const std::vector<uint8_t> bytes = EncodeDocumentFuzzInput(image, s.layout == testkit::PartLayout::Old);
    solid->Release();
    if (file_bytes::Write(dir + "/" + s.name, bytes.data(), bytes.size())) names.push_back(s.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}
