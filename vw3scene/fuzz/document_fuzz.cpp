/*
 * Runs bytes as scene documents and makes the documents to start from. An input is written into a
 * scratch folder of the process, then read twice, each time as a full document and as a preview,
 * and used much as a host would; the findings go into a text of the lumps and a first complaint.
 * The fuzzer's entry point aborts on a complaint or when the two texts differ. While an input
 * runs, the working folder is the scratch folder and a gate refuses reads elsewhere, so both must
 * be in place before reading begins. The remaining functions build damaged and well-formed
 * catalogue images and write them out as seeds.
 */
#include "vw3scene/fuzz/document_fuzz.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/doc_external_file_use.h"
#include "platform/vw3doc/draw/dib.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/file_reading.h"
#include "platform/vw3doc/fuzz/catalog_checksums.h"
#include "platform/vw3doc/fuzz/file_bytes.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/scene/assembly_document.h"
#include "vw3scene/component/something.h"
#include "vw3scene/model/assembly.h"
#include "vw3scene/model/doc_strub.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/model/part.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/solid.h"
#include "vw3topo/topology/vertex.h"

// The documents that name themselves use this constant too. The input must be stored under the
// same name, or their reference would no longer lead back to the file being read.
const char* const documentFuzzInputName = "document.d3d";

namespace {

using testkit::AssemblyDocumentContent;
using testkit::CatalogImage;
using testkit::PartDocumentContent;

// The solid comes with a reference, which the caller gives back with Release.
MbSolid* NewBox() { return testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 2, 3, testkit::BrepForm::Bare); }

// A part holding the 1 by 2 by 3 box, in the given version and layout. The box is released only
// after the image has been built from it.
CatalogImage BoxPart(int32_t version = TAPE_CURRENT_VERSION,
                     testkit::PartLayout layout = testkit::PartLayout::New) {
  MbSolid* box = NewBox();
  CatalogImage image = testkit::MakePartImage(testkit::PartContent(*box, layout, version));
  box->Release();
  return image;
}

// The scratch folder of the process, made at first use with the parts the seeds name; never
// destroyed (the target runs until the process ends).
struct Scratch {
  // Stays empty when the folder could not be made; users of the scratch folder test this before
  // they run an input.
  std::string dir;
  std::string input;

  // The object is created on the first call and never deleted, so the exit handler can still use
  // its paths when static objects are being destroyed.
  static Scratch& Get() {
    static Scratch* scratch = new Scratch();
    return *scratch;
  }

  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the X characters in place, so it needs a writable string. An empty TMPDIR
    // counts as unset.
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vw3scene_fuzz_XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) return;
    dir = pattern;
    input = dir + "/" + documentFuzzInputName;
    testkit::WriteCatalogFile(BoxPart(), dir + "/box.d3d");
    CatalogImage fragment = BoxPart();
    // The library holds its part under this name, by which the seeds ask for it together with
    // parts.d3l.
    fragment.libraryDirectory = "box";
    testkit::WriteLibraryFile({fragment}, dir + "/parts.d3l");
    AssemblyDocumentContent sub;
    // The sub-assembly names its part without a folder, so it is found only while the process
    // works in the scratch folder.
    sub.definitions = {testkit::ExternalDefinition("box.d3d")};
    sub.instances = {testkit::Instance(1, 0), testkit::Instance(2, 0, MbPlacement3D(MbCartPoint3D(0, 4, 0)))};
    testkit::WriteCatalogFile(testkit::MakeAssemblyImage(sub), dir + "/sub.d3d");
    // rmdir removes only an empty folder, so a file that stays in the scratch folder must be added
    // to this list. The temporary image.d3d is absent because CatalogFileBytes removes it itself.
    std::atexit([] {
      const Scratch& s = Get();
      for (const char* name : {"box.d3d", "parts.d3l", "sub.d3d", documentFuzzInputName})
        std::remove((s.dir + "/" + name).c_str());
      ::rmdir(s.dir.c_str());
    });
  }
};

// The process works in `dir` while it lives, so that relative names resolve there.
class InFolder {
public:
  // Keeps an open descriptor of the present folder, so that the way back does not depend on its
  // path. If it cannot be opened, the folder is not changed and Ok() is false.
  explicit InFolder(const std::string& dir) : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    ok_ = back_ >= 0 && ::chdir(dir.c_str()) == 0;
  }
  ~InFolder() {
    if (back_ < 0) return;
    // Going on in the wrong folder would make later relative names resolve elsewhere, so a failed
    // return ends the process.
    if (::fchdir(back_) != 0) std::abort();
    ::close(back_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  bool Ok() const { return ok_; }

private:
  int back_;
  bool ok_ = false;
};

// What one pass over the file found: whether a document came out, its lumps as text for comparison
// with the other pass, and the first thing wrong with it.
struct Reading {
  bool read = false;
  std::string lumps;
  std::string complaint;

  // Only the first failed check is kept; later ones are often consequences of it.
  void Check(bool sound, const char* what) {
    if (!sound && complaint.empty()) complaint = what;
  }
};

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
// The corners of an empty box carry no meaning, so they are not examined.
bool Sound(const MbCube& box) { return box.IsEmpty() || (Finite(box.pmin) && Finite(box.pmax)); }

void Append(std::string& out, double v) {
  // Seventeen significant digits tell any two different doubles apart, so equal text means equal
  // values. The longest such number takes 24 characters, which with the blank and the terminator
  // fits easily.
  char text[40];
  std::snprintf(text, sizeof text, " %.17g", v);
  out += text;
}

void Append(std::string& out, const MbCube& box) {
  if (box.IsEmpty()) {
    out += " empty";
    return;
  }
  for (double v : {box.pmin.x, box.pmin.y, box.pmin.z, box.pmax.x, box.pmax.y, box.pmax.z}) Append(out, v);
}

// The lumps as text, checking each: its solid, a finite placement and precision, sound boxes;
// the model box is the union of their boxes placed.
std::string DescribeLumps(IfComponent& top, bool current, Reading& r) {
  SArray<MbLump> lumps;
  top.GetLumps(lumps, current);
  std::string out;
  MbCube model;
  for (const MbLump& lump : lumps) {
    r.Check(lump.solid != nullptr, "a lump without a solid");
    // The complaint is already recorded, and what follows reads the solid, so the lump is passed
    // over.
    if (lump.solid == nullptr) continue;
    MbCube own;
    lump.solid->AddYourGabaritTo(own);
    PArray<MbCurveEdge> edges(0, 1, false);
    lump.solid->GetEdgesArray(edges);
    size_t seams = 0;
    for (MbCurveEdge* edge : edges) seams += edge->IsSeam() ? 1 : 0;
    out += "lump faces " + std::to_string(lump.solid->GetFacesCount()) + " edges " +
           std::to_string(edges.Count()) + " seams " + std::to_string(seams) + " box";
    Append(out, own);
    out += " placement";
    // All sixteen elements are written out and tested; one that is not finite spoils the whole
    // placement.
    bool finite = true;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        Append(out, lump.placement.El(i, j));
        finite = finite && std::isfinite(lump.placement.El(i, j));
      }
    Append(out, lump.precision);
    out += "\n";
    r.Check(Sound(own) && Sound(lump.box), "a lump's box not finite");
    r.Check(finite && std::isfinite(lump.precision), "a lump's placement or precision not finite");
    MbCube placed = lump.box;
    // The transformation is applied only to a box with contents and by a finite placement.
    // Otherwise the box goes into the model box as it is, and the placement has its own complaint
    // below.
    if (finite && !placed.IsEmpty()) placed.Transform(lump.placement);
    model.IncludeCube(placed);
  }
  out += "model";
  Append(out, model);
  out += "\n";
  r.Check(Sound(model), "the model box not finite");
  return out;
}

// Uses what a host uses of a document without a view.
void Use(D3Document& document, Reading& r) {
  // The component comes with a reference, as does each interface asked of it below; every one is
  // released when its use ends.
  if (IfComponent* top = document.GetTopComponent()) {
    // As a view binding the document: the exploded placements first.
    if (IfSomething* found = top->QueryInterface(IID_IfD3Assembly)) {
      static_cast<IfD3Assembly*>(found)->CalcDismantleParameters();
      found->Release();
    }
    // Only this text, of the current state, is kept for comparing the two readings. The second
    // description is made for its checks alone.
    r.lumps = DescribeLumps(*top, true, r);
    (void)DescribeLumps(*top, false, r);
    AdvancedColor color;
    top->GetComponentColor(color);
    if (IfSomething* feature = top->QueryInterface(IID_IfFeature)) {
      (void)static_cast<IfFeature*>(feature)->IsModified(true);
      feature->Release();
    }
    if (IfSomething* found = top->QueryInterface(IID_IfD3Assembly)) {
      auto* assembly = static_cast<IfD3Assembly*>(found);
      // The loop sets the opposite state first and the original one last: if the view was off, it
      // goes on and then off. The lumps must then read exactly as before, or switching has left
      // something behind.
      const bool on = assembly->IsDismantleOn();
      for (bool exploded : {!on, on}) {
        assembly->SetDismantleOn(exploded);
        (void)DescribeLumps(*top, true, r);
      }
      r.Check(DescribeLumps(*top, true, r) == r.lumps, "the lumps changed by the exploded view on and off");
      found->Release();
    }
    top->Release();
  }
  // From here on the document itself is exercised, also when it has no top component.
  SPArray<VrtDocExternalFileUse> names;
  document.GetExternalFilesNames(names);
  r.Check(Sound(document.GetDocumentGabarit()), "the document box not finite");
  double left = 0, top = 0, right = 0, bottom = 0;
  document.GabRect(0, left, top, right, bottom, nullptr);
  r.Check(std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom),
          "the page extents not finite");
}

// Uses what a host uses of a preview: its size and its picture drawn on a page.
void UsePreview(D3DocStrub& preview, Reading& r) {
  double left = 0, top = 0, right = 0, bottom = 0;
  preview.GabRect(0, left, top, right, bottom, nullptr);
  r.Check(std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom),
          "the preview's extents not finite");
  // A small page is enough, because the picture only has to be drawn without failing and is not
  // compared.
  HDC page = CreateImageDC(16, 16);
  {
    // The inner block ends the drawing object before the page it draws on is deleted.
    GDC gdc(page);
    TPoint origin;
    preview.OutPage(0, &gdc, 0.5, 0, origin, nullptr);
  }
  DeleteDC(page);
}

// Reads the file once as a document and once as a preview. The first block closes its document,
// reader and catalogue, in that order, before the same path is opened again.
Reading ReadOnce(const char* path) {
  Reading r;
  {
    Catalog catalog(path, catalogRead);
    std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, catalog));
    std::unique_ptr<VertalDocument> document(reader ? reader->ReadDocument() : nullptr);
    // A refused file gives a null pointer, for which the cast also gives null, so `read` stays
    // false and nothing is complained of. Refusing an input is a valid outcome.
    if (auto* d3 = dynamic_cast<D3Document*>(document.get())) {
      r.read = true;
      Use(*d3, r);
    }
  }
  Catalog catalog(path, catalogRead);
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(false, catalog));
  std::unique_ptr<VertalDocument> preview(reader ? reader->ReadDocument() : nullptr);
  // The preview adds only complaints; whether there was one is not recorded in the reading.
  if (auto* strub = dynamic_cast<D3DocStrub*>(preview.get())) UsePreview(*strub, r);
  return r;
}

} // namespace

namespace {

// Counts over the whole run of the process and is not reset between inputs.
std::atomic<size_t> refusedReads{0};

// Whether path names a file directly inside the scratch folder (resolved, so ".." and links out of
// it do not count).
bool InScratch(const char* path) {
  // Resolved once, because the path from TMPDIR may itself contain links and the comparison below
  // needs resolved paths on both sides. If that fails the string is empty and all reads are
  // refused.
  static const std::string folder = [] {
    char real[PATH_MAX];
    return ::realpath(Scratch::Get().dir.c_str(), real) != nullptr ? std::string(real) : std::string();
  }();
  const std::string name(path);
  const size_t slash = name.rfind('/');
  // Only the folder part is resolved, so the file need not exist. "box.d3d" gives ".", "/x" gives
  // "/" and "a/b.d3d" gives "a"; the first passes because the process works in the scratch folder.
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  char real[PATH_MAX];
  const bool inside = !folder.empty() && ::realpath(dir.c_str(), real) != nullptr && folder == real;
  if (!inside) ++refusedReads;
  return inside;
}

// The target reads no file outside the scratch folder while it runs an input.
class OnlyScratchReads {
public:
  // Remembers the gate in force and puts it back at the end, so that reads outside the run of an
  // input follow the earlier rule.
  OnlyScratchReads() : previous_(vw3doc::SetFileReadGate(InScratch)) {}
  ~OnlyScratchReads() { vw3doc::SetFileReadGate(previous_); }
  OnlyScratchReads(const OnlyScratchReads&) = delete;
  OnlyScratchReads& operator=(const OnlyScratchReads&) = delete;

private:
  vw3doc::FileReadGate previous_;
};

} // namespace

size_t DocumentFuzzRefusedReads() { return refusedReads.load(); }

DocumentFuzzOutcome RunDocumentFuzzInput(const uint8_t* data, size_t size) {
  DocumentFuzzOutcome outcome;
  const Scratch& scratch = Scratch::Get();
  // The input is written by its full path before the folder changes and the gate is set. If there
  // is no scratch folder or the write fails, nothing is read and the outcome keeps its initial
  // values.
  if (scratch.dir.empty() || !file_bytes::Write(scratch.input, data, size)) return outcome;
  InFolder in(scratch.dir);
  if (!in.Ok()) return outcome;
  // Declared after the folder holder, so it is destroyed first: the gate judges relative names by
  // the working folder and must not outlive it.
  OnlyScratchReads gate;
  const Reading first = ReadOnce(documentFuzzInputName);
  // The same unchanged file is read again in the same process, so a difference points to state
  // left over from the first reading or to values that were never set.
  const Reading second = ReadOnce(documentFuzzInputName);
  outcome.read = first.read;
  outcome.lumps = first.lumps;
  // Only the success of the reading and the text of the lumps are compared; the complaints of both
  // readings are taken into account separately.
  outcome.sameTwice = first.read == second.read && first.lumps == second.lumps;
  outcome.complaint = !first.complaint.empty() ? first.complaint : second.complaint;
  outcome.sound = outcome.complaint.empty();
  return outcome;
}

// An abort is how the fuzzer learns that an input failed and keeps it. A document that is merely
// refused returns normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DocumentFuzzOutcome outcome = RunDocumentFuzzInput(data, size);
  if (!outcome.sound) {
    std::fprintf(stderr, "scene document fuzz: %s\n", outcome.complaint.c_str());
    std::abort();
  }
  if (!outcome.sameTwice) {
    std::fprintf(stderr, "scene document fuzz: a second reading gave other lumps\n");
    std::abort();
  }
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  // When the fuzzer's own mutator is not linked in, its address is null and the input keeps its
  // size; only the checksums may then change.
  size_t n = LLVMFuzzerMutate ? LLVMFuzzerMutate(data, size, maxSize) : size;
  // Three changes in four get right checksums, so that they reach the entries' readers.
  if (seed % 4) RepairCatalogChecksums(data, n);
  return n;
}

// The image is turned into bytes by writing it to a temporary file and reading that back. An empty
// result means that the writing or the reading failed.
std::vector<uint8_t> CatalogFileBytes(const CatalogImage& image) {
  const std::string path = Scratch::Get().dir + "/image.d3d";
  std::vector<uint8_t> bytes;
  if (testkit::WriteCatalogFile(image, path)) bytes = file_bytes::Read(path);
  std::remove(path.c_str());
  return bytes;
}

namespace {

// An assembly of an embedded box and the box file.
AssemblyDocumentContent TwoBoxes(const MbSolid& box) {
  // Instance 1 places the embedded box at the origin and instance 2 places box.d3d five units
  // along X. The second argument of Instance is the index of the definition, so the order of the
  // definitions matters.
  AssemblyDocumentContent a;
  a.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(box), "box"),
                   testkit::ExternalDefinition("box.d3d")};
  a.instances = {testkit::Instance(1, 0), testkit::Instance(2, 1, MbPlacement3D(MbCartPoint3D(5, 0, 0)))};
  return a;
}

// `pathCount` stays -1 unless the stored count is meant to disagree with the paths given.
testkit::StepContent Step(const MbVector3D& offset, std::vector<std::vector<uint32_t>> paths,
                          int64_t pathCount = -1) {
  testkit::StepContent step;
  step.offset = offset;
  step.paths = std::move(paths);
  step.pathCount = pathCount;
  return step;
}

// Overwrites the first four bytes of every entry with this number, lowest byte first: 0x7FFFFFF0
// becomes F0 FF FF 7F. Shorter entries are left alone.
void SetLeading32(CatalogImage& image, int number, uint32_t value) {
  for (testkit::EntryImage& e : image.entries)
    if (e.number == number && e.bytes.size() >= 4)
      for (int i = 0; i < 4; ++i) e.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<HostileDocument> HostileDocuments() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  MbSolid* box = NewBox();
  MbVertex* vertex = new MbVertex(MbCartPoint3D(1, 2, 3));
  // Takes a reference for this function, given back at its end, so that the vertex lives for as
  // long as documents are built from it.
  vertex->useCount++;
  std::vector<HostileDocument> out;
  // All but these are damage, which the reader refuses.
  const std::string sound[] = {"asm-vertex-as-instance", "asm-definition-as-instance",
                               "asm-names-itself",       "asm-names-itself-as-part",
                               "asm-solid-path-million", "asm-step-path-million"};
  // The expectation is looked up by exact name. A new document that the reader should accept has
  // to be entered in the list above, or it is expected to be refused.
  auto refused = [&](const std::string& name) {
    return std::find(std::begin(sound), std::end(sound), name) == std::end(sound);
  };
  auto assembly = [&](const std::string& name, const AssemblyDocumentContent& content) {
    out.push_back({name, testkit::MakeAssemblyImage(content), refused(name)});
  };
  auto part = [&](const std::string& name, const PartDocumentContent& content) {
    out.push_back({name, testkit::MakePartImage(content), refused(name)});
  };

  // Counts beyond the bytes left.
  {
    AssemblyDocumentContent a = TwoBoxes(*box);
    // Two definitions are stored but over two thousand million are announced, so a reader that
    // reserved memory by the count alone would fail here.
    a.definitionsCount = 0x7FFFFFF0;
    assembly("asm-definitions-beyond-bytes", a);
  }
  {
    AssemblyDocumentContent a = TwoBoxes(*box);
    a.withExplodedDirectory = true;
    a.withSwitch = true;
    a.steps = {Step(MbVector3D(1, 0, 0), {{1}}, 0x7FFFFFF0)};
    assembly("asm-step-paths-beyond-bytes", a);
  }
  {
    AssemblyDocumentContent a = TwoBoxes(*box);
    a.solids = {{{1}, box->GetShell(), assemblyDirSolids, 0xFFFFFFFF}};
    assembly("asm-solid-path-beyond-bytes", a);
  }
  {
    // Entry 100 counts for an entry 110 of its catalog's version, which holds no count of its own.
    PartDocumentContent p = testkit::PartContent(*box, testkit::PartLayout::New, partCountEntryLast);
    p.solidVersion = partCountEntryLast;
    p.shell = nullptr;
    CatalogImage image = testkit::MakePartImage(p);
    SetLeading32(image, partEntryCount, 0xFFFFFFF0u);
    out.push_back({"part-count-entry-beyond-bytes", image, true});
    image = BoxPart();
    SetLeading32(image, partEntrySolid, 0x7FFFFFF0u);
    out.push_back({"part-solid-count-beyond-bytes", image, true});
  }

  // Numbers that are not finite.
  {
    AssemblyDocumentContent a = TwoBoxes(*box);
    // The content is made afresh before each damage, so every document carries one fault and shows
    // which check answered it.
    a.instances[1].placement = MbPlacement3D(MbCartPoint3D(nan, 0, 0));
    assembly("asm-placement-nan", a);
    a = TwoBoxes(*box);
    a.view.zoom = inf;
    assembly("asm-view-infinite", a);
    a = TwoBoxes(*box);
    a.withExplodedDirectory = true;
    a.withSwitch = true;
    a.steps = {Step(MbVector3D(inf, 0, 0), {{1}})};
    assembly("asm-step-offset-infinite", a);
  }
  {
    PartDocumentContent p = testkit::PartContent(*box);
    p.precision = nan;
    part("part-precision-nan", p);
    p = testkit::PartContent(*box, testkit::PartLayout::New, partVariantsPrecisionEnd - 1);
    p.variantsPrecision = -inf;
    part("part-variants-precision-infinite", p);
    p = testkit::PartContent(*box);
    p.view.halfSize = nan;
    part("part-view-nan", p);
  }

  // Bodies and vertices where definitions and instances belong.
  {
    const TapeBase* const foreign[] = {testkit::Detail3DRecord(), vertex};
    const char* const kinds[] = {"body", "vertex"};
    // Two kinds in three places make six documents. The names are put together here and must match
    // the list above: a vertex among the instances is accepted, a body there is refused.
    for (int k = 0; k < 2; ++k) {
      AssemblyDocumentContent a = TwoBoxes(*box);
      a.foreignDefinitions = {foreign[k]};
      assembly(std::string("asm-") + kinds[k] + "-as-definition", a);
      a = TwoBoxes(*box);
      a.foreignInstances = {foreign[k]};
      assembly(std::string("asm-") + kinds[k] + "-as-instance", a);
      a = TwoBoxes(*box);
      a.instances[0].definitionObject = foreign[k];
      assembly(std::string("asm-") + kinds[k] + "-as-instance-definition", a);
    }
    AssemblyDocumentContent a = TwoBoxes(*box);
    a.definitionInInstances = true;
    assembly("asm-definition-as-instance", a);
    PartDocumentContent p = testkit::PartContent(*box);
    p.shell = vertex;
    part("part-vertex-as-solid", p);
  }

  // An instance whose definition is an instance.
  {
    AssemblyDocumentContent a = TwoBoxes(*box);
    a.instances[0].definition = -2;
    assembly("asm-instance-as-definition", a);
  }

  // An assembly naming its own file, as an assembly and as a part.
  for (bool asAssembly : {true, false}) {
    AssemblyDocumentContent a = TwoBoxes(*box);
    // The added definition has index 2, which the new instance 3 refers to. Both variants are in
    // the accepted list, so reading has to come to an end although the file leads back to itself.
    a.definitions.push_back(testkit::ExternalDefinition(documentFuzzInputName, asAssembly));
    a.instances.push_back(testkit::Instance(3, 2, MbPlacement3D(), asAssembly));
    assembly(asAssembly ? "asm-names-itself" : "asm-names-itself-as-part", a);
  }

  // Component paths of a million numbers: a stored solid's and an exploded step's.
  {
    // Here the count agrees with the numbers that follow, so the path is valid and only its length
    // is extreme. These documents are expected to be read, not refused.
    const std::vector<uint32_t> path(1000000, 1u);
    AssemblyDocumentContent a = TwoBoxes(*box);
    a.solids = {{path, box->GetShell(), assemblyDirSolids, -1}};
    assembly("asm-solid-path-million", a);
    a = TwoBoxes(*box);
    a.withExplodedDirectory = true;
    a.withSwitch = true;
    a.steps = {Step(MbVector3D(0, 0, 1), {path})};
    assembly("asm-step-path-million", a);
  }

  // The contents above borrow the box and the vertex, so both are given back only after the last
  // image has been made.
  vertex->Release();
  box->Release();
  return out;
}

// Makes well-formed documents first, adds the hostile ones, and returns the sorted names of those
// that were really written.
std::vector<std::string> WriteDocumentFuzzSeeds(const std::string& dir) {
  std::vector<std::pair<std::string, CatalogImage>> seeds;
  MbSolid* box = NewBox();
  MbSolid* cylinder = testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 5, testkit::BrepForm::Bare);

  // Parts at every layout and version gate, one with a preview.
  seeds.push_back({"part-box-current", BoxPart()});
  seeds.push_back({"part-box-extra-double", BoxPart(0x05900010)});
  seeds.push_back({"part-box-count-entry", BoxPart(0x05900007)});
  seeds.push_back({"part-box-old-layout", BoxPart(0x05800020, testkit::PartLayout::Old)});
  seeds.push_back({"part-box-oldest", BoxPart(d3FirstReadVersion, testkit::PartLayout::Old)});
  seeds.push_back({"part-cylinder-current", testkit::MakePartImage(testkit::PartContent(*cylinder))});
  {
    CatalogImage image = BoxPart();
    ItDib picture(3, 2, 8, true);
    // One pixel differs from the rest, so the picture is not uniform.
    picture.GetBits()[0] = 0x40;
    testkit::AddPreview(image, 0x00336699u, picture);
    seeds.push_back({"part-box-preview", image});
  }

  // Assemblies: embedded, file, fragment and assembly components, stored solids, steps, and the
  // gates of the assembly's, the definitions' and the instances' records.
  const int32_t versions[] = {assemblyFirstReadVersion, assemblyCountInStreamFirst, d3ExtraDoubleEnd - 1,
                              defEmbeddedNameAfter,     instanceShownAfter,         TAPE_CURRENT_VERSION};
  // Each version gets the same four kinds of component: an embedded part, a part file, a fragment
  // of a library and a sub-assembly. The last three name files that the scratch folder provides.
  for (int32_t v : versions) {
    AssemblyDocumentContent a;
    a.catalogVersion = v;
    a.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(*cylinder), "cylinder"),
                     testkit::ExternalDefinition("box.d3d"),
                     testkit::ExternalDefinition("parts.d3l", false, "box"),
                     testkit::ExternalDefinition("sub.d3d", true)};
    a.instances = {testkit::Instance(1, 0), testkit::Instance(2, 1, MbPlacement3D(MbCartPoint3D(4, 0, 0))),
                   testkit::Instance(3, 2, MbPlacement3D(MbCartPoint3D(0, 0, 4))),
                   testkit::Instance(4, 3, MbPlacement3D(MbCartPoint3D(8, 0, 0)), true)};
    char name[40];
    // The version goes into the name as eight hexadecimal digits, which keeps the names of the
    // seeds distinct.
    std::snprintf(name, sizeof name, "asm-components-%08x", static_cast<unsigned>(v));
    seeds.push_back({name, testkit::MakeAssemblyImage(a)});
  }
  {
    AssemblyDocumentContent a = TwoBoxes(*box);
    a.definitions.push_back(testkit::ExternalDefinition("sub.d3d", true));
    a.instances.push_back(testkit::Instance(3, 2, MbPlacement3D(MbCartPoint3D(0, 9, 0)), true));
    // A path lists instance numbers from the top down: {1} is instance 1 of this assembly, {3, 2}
    // is instance 2 inside sub.d3d, which instance 3 places.
    a.solids = {{{1}, cylinder->GetShell(), assemblyDirSolids, -1},
                {{3, 2}, cylinder->GetShell(), assemblyDirSolidsToo, -1}};
    seeds.push_back({"asm-stored-solids", testkit::MakeAssemblyImage(a)});
    // The same assembly is reused, so the stored solids are removed before the steps are added.
    a.solids.clear();
    a.withExplodedDirectory = true;
    a.withSwitch = true;
    a.steps = {Step(MbVector3D(1, 1, 1), {{1}, {3, 1}}), Step(MbVector3D(0, 0, 2), {{2}})};
    seeds.push_back({"asm-steps", testkit::MakeAssemblyImage(a)});
    // The steps stay in the document and only the switch changes, which gives the reader exploded
    // data that is not in effect.
    a.explodedSwitch = 0;
    seeds.push_back({"asm-steps-off", testkit::MakeAssemblyImage(a)});
  }
  {
    AssemblyDocumentContent a = TwoBoxes(*box);
    a.definitionsAcrossEntries = true;
    seeds.push_back({"asm-definitions-across-entries", testkit::MakeAssemblyImage(a)});
    CatalogImage image = testkit::MakeAssemblyImage(TwoBoxes(*box));
    ItDib picture(2, 2, 8, true);
    testkit::AddPreview(image, 0x00112233u, picture);
    seeds.push_back({"asm-preview", image});
  }
  cylinder->Release();
  box->Release();

  std::vector<std::string> names;
  auto write = [&](const std::string& name, const CatalogImage& image) {
    const std::vector<uint8_t> bytes = CatalogFileBytes(image);
    // A seed that cannot be made or written is left out of the result without stopping the others.
    if (!bytes.empty() && file_bytes::Write(dir + "/" + name, bytes.data(), bytes.size()))
      names.push_back(name);
  };
  for (const auto& seed : seeds) write(seed.first, seed.second);
  // The prefix sets the damaged documents apart from the well-formed ones and keeps their names
  // from colliding.
  for (const HostileDocument& h : HostileDocuments()) write("hostile-" + h.name, h.image);
  std::sort(names.begin(), names.end());
  return names;
}
