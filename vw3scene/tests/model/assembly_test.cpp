/*
 * Tests assembly documents from stored image to placed bodies. Helpers build an image in memory or
 * in temporary files, read it through the document reader and collect the lumps, the solids with
 * their matrices. Each instance refers by index to a definition, which holds the component's
 * document; documents read from files are shared through a registry and counted. The tests follow
 * that chain through placements, version gates, reference cycles, libraries, exploded views,
 * damaged input and deletion order. Files named by an image have to exist while it is read, so
 * their holders are declared before the documents.
 */
#include "vw3scene/model/assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "platform/vw3doc/document/doc_external_file_use.h"
#include "platform/winui/window/message_box.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/scene/assembly_document.h"
#include "vw3scene/model/document_registration.h"
#include "vw3scene/model/part.h"
#include "vw3topo/topology/solid.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using testkit::AssemblyDocumentContent;
using testkit::ExternalDefinition;
using testkit::Instance;

// Made on the first call and kept until the process ends, so images may refer to the shell without
// owning it. Its 6 faces tell it from the cylinder's 3 where a test has to know which body it got.
MbSolid& Box() {
  static MbSolid* box = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 4, 5, 6, testkit::BrepForm::Bare);
  return *box;
}

MbSolid& Cylinder() {
  static MbSolid* cylinder = testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 7, testkit::BrepForm::Bare);
  return *cylinder;
}

// A file of the test's own (named after the test, since tests run side by side), removed afterwards.
class TempFile {
public:
  explicit TempFile(const std::string& name)
      : path_(std::string(::testing::TempDir()) +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name) {}
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// The catalog and the reader are gone when this returns; only the document survives, owned by the
// caller. A refused image gives a null pointer, which the cast keeps null.
std::unique_ptr<D3Document> ReadImage(const testkit::CatalogImage& image) {
  std::unique_ptr<Catalog> catalog = testkit::MakeCatalog(image);
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  return std::unique_ptr<D3Document>(static_cast<D3Document*>(reader->ReadDocument()));
}

// Goes through a file on disk, for the tests in which the assembly's own name matters: a component
// that refers back to it, or names relative to its folder.
std::unique_ptr<D3Document> ReadFileDocument(const std::string& path) {
  Catalog catalog(path.c_str(), catalogRead);
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, catalog));
  return std::unique_ptr<D3Document>(static_cast<D3Document*>(reader->ReadDocument()));
}

// Null both for a refused document and for one that is not an assembly, so callers can test the
// result instead of checking the document first.
D3Assembly* AsAssembly(const std::unique_ptr<D3Document>& document) {
  return dynamic_cast<D3Assembly*>(document.get());
}

// With `current` true the lumps carry the placements as moved by the exploded view and leave
// hidden instances out; with false they carry the stored placements, hidden instances included.
SArray<MbLump> Lumps(D3Assembly& assembly, bool current) {
  SArray<MbLump> lumps;
  assembly.GetAssembly().GetLumps(lumps, current);
  return lumps;
}

// A placement turned about an axis, at an origin: drawn from the seeded generator.
MbPlacement3D RandomPlacement(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Adding 2 keeps z.z and x.x at 1 or more while the other components stay within 1, so neither
  // vector is near zero and they cannot be parallel except at the very edge of the range. The
  // order in which constructor arguments are drawn is up to the compiler, so tests compare with
  // the placement drawn and not with fixed numbers.
  MbVector3D z(u(rng), u(rng), u(rng) + 2.0), x(u(rng) + 2.0, u(rng), u(rng));
  return MbPlacement3D(MbCartPoint3D(5 * u(rng), 5 * u(rng), 5 * u(rng)), z, x, false);
}

// A point of the placement's coordinates in its parent's, by the axes themselves.
MbCartPoint3D FromPlacement(const MbPlacement3D& p, const MbCartPoint3D& q) {
  // No matrix takes part, so an error in the matrix product cannot cancel out of a comparison with
  // this result.
  return MbCartPoint3D(p.origin.x + q.x * p.axisX.x + q.y * p.axisY.x + q.z * p.axisZ.x,
                       p.origin.y + q.x * p.axisX.y + q.y * p.axisY.y + q.z * p.axisZ.y,
                       p.origin.z + q.x * p.axisX.z + q.y * p.axisY.z + q.z * p.axisZ.z);
}

MbCartPoint3D Apply(const MbMatrix3D& m, const MbCartPoint3D& q) {
  // Transform changes the point in place, so it works on a copy and the same point can go through
  // several matrices.
  MbCartPoint3D r(q);
  r.Transform(m);
  return r;
}

// A tolerance of 0 asks for equal coordinates, which the tests use where no rounding can occur.
void ExpectNear(const MbCartPoint3D& a, const MbCartPoint3D& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The box and the cylinder as part files, a sub-assembly holding both and a top assembly holding
// the sub-assembly (number 3) and the box (number 5).
struct TwoLevel {
  // The files are removed with this struct, so it must stay alive until the documents naming them
  // have been read.
  TempFile box{"asm_box.d3d"}, cylinder{"asm_cylinder.d3d"}, sub{"asm_sub.d3d"};
  MbPlacement3D boxInSub, cylinderInSub, subInTop, boxInTop;

  explicit TwoLevel(unsigned seed) {
    std::mt19937 rng(seed);
    boxInSub = RandomPlacement(rng);
    cylinderInSub = RandomPlacement(rng);
    subInTop = RandomPlacement(rng);
    boxInTop = RandomPlacement(rng);
    EXPECT_TRUE(testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Box())), box.Path()));
    EXPECT_TRUE(
        testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Cylinder())), cylinder.Path()));
    AssemblyDocumentContent s;
    s.definitions = {ExternalDefinition(box.Path()), ExternalDefinition(cylinder.Path())};
    // The first argument is the instance number that paths use, the second an index into the
    // definitions: number 1 is the box and number 2 the cylinder.
    s.instances = {Instance(1, 0, boxInSub), Instance(2, 1, cylinderInSub)};
    EXPECT_TRUE(testkit::WriteCatalogFile(testkit::MakeAssemblyImage(s), sub.Path()));
  }

  // Gives fresh content at each call, so a test can add definitions, instances or steps before
  // making the image. The flag `true` marks the sub-assembly in both places, in its definition and
  // in its instance.
  AssemblyDocumentContent Top() const {
    AssemblyDocumentContent t;
    t.definitions = {ExternalDefinition(sub.Path(), true), ExternalDefinition(box.Path())};
    t.instances = {Instance(3, 0, subInTop, true), Instance(5, 1, boxInTop)};
    return t;
  }
};

} // namespace

// ---- The assembly document ----------------------------------------------------------------------

TEST(D3Assembly, LumpsArePlacedByTheProductOfThePlacements) {
  for (unsigned seed : {1u, 2u, 3u}) {
    TwoLevel files(seed);
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(files.Top()));
    D3Assembly* assembly = AsAssembly(document);
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(assembly->GetDocType(), docTypeAssembly);
    SArray<MbLump> lumps = Lumps(*assembly, true);
    ASSERT_EQ(lumps.Count(), 3u);
    // Sub-assembly's box, sub-assembly's cylinder, then the top's box.
    const MbPlacement3D* chains[3][2] = {{&files.boxInSub, &files.subInTop},
                                         {&files.cylinderInSub, &files.subInTop},
                                         {&files.boxInTop, nullptr}};
    std::mt19937 rng(seed + 100);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_EQ(lumps[i].solid != nullptr, true);
      // Not the 1.7 that a part instance reports when its document is no part, so the precision
      // has to come through the part.
      EXPECT_DOUBLE_EQ(lumps[i].precision, 0.3);
      for (int k = 0; k < 5; ++k) {
        const MbCartPoint3D q(u(rng), u(rng), u(rng));
        MbCartPoint3D expected = FromPlacement(*chains[i][0], q);
        // The chain runs from the inside out: a point of the body first goes through the
        // instance's placement in the sub-assembly, then through the sub-assembly's in the top.
        // The top's own box has only one link.
        if (chains[i][1]) expected = FromPlacement(*chains[i][1], expected);
        ExpectNear(Apply(lumps[i].placement, q), expected);
      }
    }
    EXPECT_EQ(lumps[0].solid->GetShell() != nullptr, true);
  }
}

TEST(D3Assembly, InverseAndTransformMatricesAgreeWithTheGlobalOnes) {
  TwoLevel files(7);
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(files.Top()));
  D3Assembly* assembly = AsAssembly(document);
  ASSERT_NE(assembly, nullptr);
  // A path lists instance numbers from the top down: number 3 of the top, then number 2 inside it.
  // The component found comes with a reference that the test gives back at the end.
  IfComponent* inner = assembly->GetAssembly().FindSubComponent(ComponentPath{3, 2}, 0); // cylinder
  IfComponent* outer = assembly->GetAssembly().FindSubComponent(ComponentPath{5}, 0);    // box
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(outer, nullptr);
  MbMatrix3D global, inverse;
  ASSERT_TRUE(inner->GetGlobalMatrix(global, false));
  ASSERT_TRUE(inner->GetInverseGlobalMatrix(inverse));
  const MbMatrix3D product = inverse * global;
  // The index runs over all 16 elements, row i / 4 and column i % 4; 5, for example, is row 1,
  // column 1, where the product must be 1.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.El(i / 4, i % 4), i / 4 == i % 4 ? 1.0 : 0.0, 1e-12);
  // The box's point, carried into the cylinder's coordinates, lies where both globals put it.
  MbMatrix3D transform, boxGlobal;
  ASSERT_TRUE(inner->GetTransformMatrix(*outer, transform, false));
  ASSERT_TRUE(outer->GetGlobalMatrix(boxGlobal, false));
  const MbCartPoint3D q(1.0, -2.0, 3.5);
  // The transform leads from the box's coordinates to the cylinder's, so applying the cylinder's
  // global matrix after it must equal the box's global matrix alone.
  ExpectNear(Apply(global, Apply(transform, q)), Apply(boxGlobal, q));
  // Asked for the way from a component to itself, the function answers false.
  EXPECT_FALSE(inner->GetTransformMatrix(*inner, transform, false));
  inner->Release();
  outer->Release();
}

TEST(D3Assembly, VersionsEntriesAndDirectoriesGateTheReading) {
  // The first two rows stand on either side of the oldest version accepted. Of the missing pieces,
  // only directory 110 is optional: without it the document is read with no instances, while
  // lacking entry 109 or directory 170 refuses the whole document.
  const struct {
    const char* what;
    int32_t version;
    bool withCount;
    bool withInstances;
    bool withContent;
    bool read;
    unsigned instances;
  } cases[] = {
      {"refused version", 0x05900007, true, true, true, false, 0},
      {"first version", 0x05900008, true, true, true, true, 1},
      {"without entry 109", TAPE_CURRENT_VERSION, false, true, true, false, 0},
      {"without directory 110", TAPE_CURRENT_VERSION, true, false, true, true, 0},
      {"without directory 170", TAPE_CURRENT_VERSION, true, true, false, false, 0},
  };
  for (const auto& c : cases) {
    AssemblyDocumentContent content;
    content.catalogVersion = c.version;
    content.withCount = c.withCount;
    content.withInstancesDirectory = c.withInstances;
    content.withContentDirectory = c.withContent;
    content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box")};
    content.instances = {Instance(1, 0)};
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
    EXPECT_EQ(document != nullptr, c.read) << c.what;
    // A refused document gives null here, so the instance count is compared only for the cases
    // that are read.
    if (D3Assembly* assembly = AsAssembly(document)) {
      EXPECT_EQ(assembly->GetAssembly().GetInstances().size(), c.instances) << c.what;
    }
  }
}

TEST(D3Assembly, ManyInstancesRaiseTheGrowthStepOfTheLumps) {
  AssemblyDocumentContent content;
  content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box")};
  for (uint32_t i = 1; i <= 250; ++i) content.instances.push_back(Instance(i, 0));
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  D3Assembly* assembly = AsAssembly(document);
  ASSERT_NE(assembly, nullptr);
  SArray<MbLump> lumps = Lumps(*assembly, true);
  EXPECT_EQ(lumps.Count(), 250u);
  // The step by which the array grows has to be above 1 for this many instances.
  EXPECT_GE(lumps.Delta(), 2u);
  ASSERT_EQ(assembly->GetAssembly().GetDefinitions().Count(), 1u);
  // All 250 instances name index 0, so they must count on one definition and not each bring its
  // own.
  EXPECT_EQ(assembly->GetAssembly().GetDefinitions()[0]->InstanceCount(), 250u);
}

TEST(D3Assembly, StoredPartSolidsGoToPartInstancesOnly) {
  AssemblyDocumentContent content;
  content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box")};
  content.instances = {Instance(1, 0), Instance(2, 0)};
  // The path {2} names the second instance, which takes the solid; {9} names nobody, and its solid
  // must not stay behind in the assembly. A last field of -1 leaves the stored path count true,
  // where the damage tests put a false one.
  content.solids = {{{2}, Cylinder().GetShell(), 160, -1}, {{9}, Cylinder().GetShell(), 170, -1}};
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  D3Assembly* assembly = AsAssembly(document);
  ASSERT_NE(assembly, nullptr);
  EXPECT_EQ(assembly->GetAssembly().GetPartSolids(), nullptr); // none left after reading
  const auto& instances = assembly->GetAssembly().GetInstances();
  ASSERT_EQ(instances.size(), 2u);
  auto* first = dynamic_cast<PartInstance*>(instances[0]);
  auto* second = dynamic_cast<PartInstance*>(instances[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetOwnSolid(), nullptr);
  ASSERT_NE(second->GetOwnSolid(), nullptr);
  // An instance's own solid goes before its component's. The first instance has none and falls
  // back to the box of the definition.
  EXPECT_EQ(second->ReturnOpResult(), second->GetOwnSolid());
  EXPECT_NE(first->ReturnOpResult(), nullptr);
  EXPECT_NE(first->ReturnOpResult(), second->ReturnOpResult());
}

TEST(D3Assembly, ExternalFilesAreListedByKind) {
  TwoLevel files(11);
  TempFile library("asm_library.d3l");
  testkit::CatalogImage fragment = testkit::MakePartImage(testkit::PartContent(Cylinder()));
  // The definition added below asks for the fragment by this same name.
  fragment.libraryDirectory = "cylinder";
  ASSERT_TRUE(testkit::WriteLibraryFile({fragment}, library.Path()));
  AssemblyDocumentContent content = files.Top();
  content.definitions.push_back(ExternalDefinition(library.Path(), false, "cylinder"));
  // The two definitions of the top assembly come first, so the library's has index 2.
  content.instances.push_back(Instance(7, 2));
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  ASSERT_NE(document, nullptr);
  SPArray<VrtDocExternalFileUse> list;
  document->GetExternalFilesNames(list);
  auto has = [&](int32_t kind, const std::string& name) {
    // The probe is a new object, so finding it depends on the list comparing kind and name and not
    // addresses.
    VrtDocExternalFileUse probe(kind, name);
    return list.Find(&probe) >= 0;
  };
  EXPECT_TRUE(has(16, files.sub.Path()));
  EXPECT_TRUE(has(11, files.box.Path()));
  EXPECT_TRUE(has(17, library.Path()));
}

// ---- Definitions --------------------------------------------------------------------------------

TEST(ComponentDefinition, InstancesOfOneComponentShareOneDefinitionAndOneDocument) {
  TempFile box("asm_shared_box.d3d");
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Box())), box.Path()));
  AssemblyDocumentContent content;
  content.definitions = {ExternalDefinition(box.Path())};
  content.instances = {Instance(1, 0), Instance(2, 0)};
  std::unique_ptr<D3Document> first = ReadImage(testkit::MakeAssemblyImage(content));
  ASSERT_NE(first, nullptr);
  const ComponentDefinitionsContainer& definitions = AsAssembly(first)->GetAssembly().GetDefinitions();
  ASSERT_EQ(definitions.Count(), 1u);
  EXPECT_EQ(definitions[0]->InstanceCount(), 2u);
  D3Document* component = definitions[0]->GetDocument();
  ASSERT_NE(component, nullptr);
  // Two instances, but one use: the definition holds the document, and the instances share the
  // definition.
  EXPECT_EQ(GetReferenceCount(*component), 1u);
  {
    // A second assembly shares the registered document.
    std::unique_ptr<D3Document> second = ReadImage(testkit::MakeAssemblyImage(content));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(AsAssembly(second)->GetAssembly().GetDefinitions()[0]->GetDocument(), component);
    EXPECT_EQ(GetReferenceCount(*component), 2u);
  }
  EXPECT_EQ(GetReferenceCount(*component), 1u);
  first.reset();
  // The last assembly using the part is gone, so the part must have left the registry with it.
  EXPECT_FALSE(IsRegisterDoc(box.Path().c_str()));
}

TEST(ComponentDefinition, AComponentReferringBackGetsNoDocumentAndTheRecursionBit) {
  TempFile self("asm_self.d3d"), a("asm_cycle_a.d3d"), b("asm_cycle_b.d3d");
  AssemblyDocumentContent selfContent;
  selfContent.definitions = {ExternalDefinition(self.Path(), true)};
  selfContent.instances = {Instance(1, 0, MbPlacement3D(), true)};
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakeAssemblyImage(selfContent), self.Path()));
  // Read by its path, so that the reader can recognise the component's name as that of the file
  // being read.
  std::unique_ptr<D3Document> document = ReadFileDocument(self.Path());
  ASSERT_NE(document, nullptr);
  ComponentDefinition* definition = AsAssembly(document)->GetAssembly().GetDefinitions()[0];
  EXPECT_EQ(definition->GetDocument(), nullptr);
  EXPECT_NE(definition->GetFlags() & ComponentDefinition::recursion, 0);
  EXPECT_NE(definition->GetFlags() & ComponentDefinition::missing, 0);
  // The stored placements are asked for, so an empty result cannot come from hidden instances.
  SArray<MbLump> lumps = Lumps(*AsAssembly(document), false);
  EXPECT_EQ(lumps.Count(), 0u);

  // A refers to B, which refers back to A: B is read, its reference back is not.
  AssemblyDocumentContent ac, bc;
  ac.definitions = {ExternalDefinition(b.Path(), true)};
  ac.instances = {Instance(1, 0, MbPlacement3D(), true)};
  bc.definitions = {ExternalDefinition(a.Path(), true)};
  bc.instances = {Instance(1, 0, MbPlacement3D(), true)};
  // Both files have to be on disk before the first is read, since reading one leads to the other.
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakeAssemblyImage(ac), a.Path()));
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakeAssemblyImage(bc), b.Path()));
  std::unique_ptr<D3Document> top = ReadFileDocument(a.Path());
  ASSERT_NE(top, nullptr);
  ComponentDefinition* toB = AsAssembly(top)->GetAssembly().GetDefinitions()[0];
  ASSERT_NE(toB->GetDocument(), nullptr);
  // The bit marks only the link that closes the circle. On the way a, b, a the first step is an
  // ordinary reference and keeps its document; the second names a file already being read.
  EXPECT_EQ(toB->GetFlags() & ComponentDefinition::recursion, 0);
  auto* bDocument = dynamic_cast<D3Assembly*>(toB->GetDocument());
  ASSERT_NE(bDocument, nullptr);
  ComponentDefinition* toA = bDocument->GetAssembly().GetDefinitions()[0];
  EXPECT_EQ(toA->GetDocument(), nullptr);
  EXPECT_NE(toA->GetFlags() & ComponentDefinition::recursion, 0);
}

TEST(ComponentDefinition, RecordsFollowTheirVersionGates) {
  // The rows come in pairs of neighbouring versions. An external definition has its fragment from
  // 0x0590000B on, and an embedded one its file name from 0x05900014 on; one version earlier the
  // field reads as empty, although the content gave a value.
  const struct {
    int32_t version;
    bool external;
    const char* file;
    const char* fragment;
    const char* expectedFile;
    const char* expectedFragment;
  } cases[] = {
      {0x0590000A, true, "/abs/box.d3d", "lib|box", "/abs/box.d3d", ""},
      {0x0590000B, true, "/abs/box.d3d", "lib|box", "/abs/box.d3d", "lib|box"},
      {0x05900013, false, "/abs/embedded.d3d", "", "", ""},
      {0x05900014, false, "/abs/embedded.d3d", "", "/abs/embedded.d3d", ""},
  };
  for (const auto& c : cases) {
    AssemblyDocumentContent content;
    content.definitionsVersion = c.version;
    testkit::DefinitionContent d = c.external
                                       ? ExternalDefinition(c.file, false, c.fragment)
                                       : testkit::EmbeddedDefinition(testkit::PartContent(Box()), c.file);
    content.definitions = {d};
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
    ASSERT_NE(document, nullptr) << std::hex << c.version;
    const ComponentDefinitionsContainer& definitions = AsAssembly(document)->GetAssembly().GetDefinitions();
    ASSERT_EQ(definitions.Count(), 1u);
    EXPECT_EQ(definitions[0]->GetName().GetFileName(), c.expectedFile) << std::hex << c.version;
    EXPECT_EQ(definitions[0]->GetName().GetFragment(), c.expectedFragment) << std::hex << c.version;
    EXPECT_EQ(definitions[0]->IsExternal(), c.external);
    // The embedded part is read whatever the version; the external one is missing.
    EXPECT_EQ(definitions[0]->GetDocument() != nullptr, !c.external);
  }
}

TEST(ComponentDefinition, InstancesReferToTheirEmbeddedDefinitionsAcrossEntries) {
  // Up to 0x05900013 embedded definitions have no names: only the reference by the index of
  // "_DE_F" tells the box's instance from the cylinder's.
  for (int32_t version : {int32_t(0x05900013), int32_t(TAPE_CURRENT_VERSION)}) {
    SCOPED_TRACE(version);
    AssemblyDocumentContent content;
    content.catalogVersion = version;
    content.definitionsAcrossEntries = true;
    content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box())),
                           testkit::EmbeddedDefinition(testkit::PartContent(Cylinder()))};
    // The indices 1, 0, 1 make the use counts 1 and 2 and the face counts 3, 6, 3. Swapped
    // references would give 2 and 1 and 6, 3, 6, so both checks would notice.
    content.instances = {Instance(1, 1), Instance(2, 0), Instance(3, 1)};
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
    ASSERT_NE(document, nullptr);
    const ComponentDefinitionsContainer& definitions = AsAssembly(document)->GetAssembly().GetDefinitions();
    ASSERT_EQ(definitions.Count(), 2u);
    EXPECT_EQ(definitions[0]->InstanceCount(), 1u);
    EXPECT_EQ(definitions[1]->InstanceCount(), 2u);
    SArray<MbLump> lumps = Lumps(*AsAssembly(document), true);
    ASSERT_EQ(lumps.Count(), 3u);
    const unsigned faces[] = {3, 6, 3}; // cylinder, box, cylinder
    for (unsigned i = 0; i < 3; ++i) {
      ASSERT_NE(lumps[i].solid, nullptr);
      EXPECT_EQ(lumps[i].solid->GetShell()->GetFacesCount(), faces[i]) << i;
    }
  }
}

TEST(ComponentDefinition, EmbeddedComponentsAreReadAsPartsWhateverTheirAssemblyByte) {
  AssemblyDocumentContent content;
  testkit::DefinitionContent d = testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box");
  // The flag contradicts the embedded content, which is a part; the document type below shows that
  // the flag was not followed.
  d.assembly = true;
  content.definitions = {d};
  content.instances = {Instance(1, 0)};
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  ASSERT_NE(document, nullptr);
  D3Document* component = AsAssembly(document)->GetAssembly().GetDefinitions()[0]->GetDocument();
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->GetDocType(), docTypePart);
  EXPECT_EQ(Lumps(*AsAssembly(document), true).Count(), 1u);
}

TEST(ComponentDefinition, TheCurrentListOfEmbeddedDefinitionsIsRestoredWhateverEndsTheScope) {
  std::vector<ComponentDefinition*> outer, inner;
  EXPECT_EQ(EmbeddedDefinitionsScope::Current(), nullptr);
  {
    EmbeddedDefinitionsScope a(outer);
    try {
      EmbeddedDefinitionsScope b(inner);
      EXPECT_EQ(EmbeddedDefinitionsScope::Current(), &inner);
      // Leaves the block by unwinding, so only the inner scope's destructor can put the outer list
      // back.
      throw 1;
    } catch (int) {
    }
    EXPECT_EQ(EmbeddedDefinitionsScope::Current(), &outer);
  }
  EXPECT_EQ(EmbeddedDefinitionsScope::Current(), nullptr);
}

// ---- Referenced documents -----------------------------------------------------------------------

TEST(LoadReferencedDocument, LibraryFragmentsAreReadByTheirKindNibble) {
  TempFile library("asm_lib.d3l"), notLibrary("asm_notlib.d3d");
  testkit::CatalogImage part = testkit::MakePartImage(testkit::PartContent(Box()));
  part.libraryDirectory = "box";
  AssemblyDocumentContent assemblyContent;
  assemblyContent.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Cylinder()), "c")};
  assemblyContent.instances = {Instance(1, 0)};
  testkit::CatalogImage assembly = testkit::MakeAssemblyImage(assemblyContent);
  assembly.libraryDirectory = "pair";
  assembly.libraryKind = 2;
  testkit::CatalogImage other = testkit::MakePartImage(testkit::PartContent(Box()));
  other.libraryDirectory = "other";
  // The content is a readable part like the first fragment's, so a refusal can only come from the
  // kind.
  other.libraryKind = 3;
  ASSERT_TRUE(testkit::WriteLibraryFile({part, assembly, other}, library.Path()));
  ASSERT_TRUE(
      testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Box())), notLibrary.Path()));

  // A fragment is given when the type asked for is its own or docTypeAny. A wrong type, the
  // unknown kind and a name not in the library all give null.
  const struct {
    const char* fragment;
    SysDocumentType type;
    SysDocumentType expected; // 0: none
  } cases[] = {
      {"box", docTypePart, docTypePart},
      {"box", docTypeAny, docTypePart},
      {"pair", docTypeAssembly, docTypeAssembly},
      {"pair", docTypeAny, docTypeAssembly},
      {"box", docTypeAssembly, 0},
      {"pair", docTypePart, 0},
      {"other", docTypeAny, 0},
      {"missing", docTypeAny, 0},
  };
  for (const auto& c : cases) {
    MdFileOrLibFragmentName name(library.Path(), c.fragment);
    GrReadControlData control;
    bool recursion = false;
    // An empty chain of owners: no document is being read above this one, so recursion must stay
    // false in every case.
    MdDocumentOwnerNames owners;
    D3Document* document = LoadReferencedDocument(name, c.type, &owners, control, false, &recursion);
    EXPECT_FALSE(recursion) << c.fragment;
    EXPECT_EQ(document ? document->GetDocType() : 0, c.expected) << c.fragment << " " << c.type;
    if (document) {
      ASSERT_NE(document->GetSourceName(), nullptr);
      EXPECT_EQ(*document->GetSourceName(), name);
      // No definition holds the document, so the test deletes it before the next case asks for the
      // same fragment.
      delete document;
    }
  }
  GrReadControlData control;
  bool recursion = false;
  // A file that is no library and a file that does not exist both end in null, and neither counts
  // as recursion.
  EXPECT_EQ(LoadReferencedDocument(MdFileOrLibFragmentName(notLibrary.Path(), "box"), docTypeAny, nullptr,
                                   control, false, &recursion),
            nullptr);
  EXPECT_EQ(LoadReferencedDocument(MdFileOrLibFragmentName(library.Path() + ".none", "box"), docTypeAny,
                                   nullptr, control, false, &recursion),
            nullptr);
  EXPECT_FALSE(recursion);
}

TEST(LoadReferencedDocument, ARegisteredDocumentOfAnotherTypeGivesNullWithoutRecursion) {
  TempFile box("asm_registered_box.d3d");
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Box())), box.Path()));
  GrReadControlData control;
  // Read and registered under its name; the calls below must find this document instead of reading
  // the file again.
  std::unique_ptr<D3Document> open(GetOrReadD3Document(box.Path().c_str(), docTypeAny, nullptr, control));
  ASSERT_NE(open, nullptr);
  const MdFileOrLibFragmentName name(box.Path());
  bool recursion = false;
  EXPECT_EQ(LoadReferencedDocument(name, docTypeAssembly, nullptr, control, false, &recursion), nullptr);
  EXPECT_FALSE(recursion);
  // The pointer returned is the open document itself and gives the caller nothing to delete;
  // `open` remains the only owner.
  EXPECT_EQ(LoadReferencedDocument(name, docTypeAny, nullptr, control, false, &recursion), open.get());
  EXPECT_EQ(LoadReferencedDocument(name, docTypePart, nullptr, control, false, &recursion), open.get());
  MdDocumentOwnerNames owners;
  // With its name among the owners the same document counts as one being read above, so the call
  // that succeeded just before now gives null and reports recursion. The owner chain decides this,
  // not the registry.
  owners.Add(name);
  EXPECT_EQ(LoadReferencedDocument(name, docTypePart, &owners, control, false, &recursion), nullptr);
  EXPECT_TRUE(recursion);
}

TEST(LoadReferencedDocument, RelativeNamesResolveAgainstTheAssemblysFileAndMissingOnesAreMissing) {
  TempFile box("asm_relative_box.d3d"), top("asm_relative_top.d3d");
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Box())), box.Path()));
  AssemblyDocumentContent content;
  // Only the part after the last slash is stored, so the box is found only if the name is resolved
  // against the folder of the assembly's file.
  const std::string boxName = box.Path().substr(box.Path().rfind('/') + 1);
  content.definitions = {ExternalDefinition(boxName), ExternalDefinition("asm_nowhere.d3d")};
  content.instances = {Instance(1, 0), Instance(2, 1)};
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakeAssemblyImage(content), top.Path()));
  std::unique_ptr<D3Document> document = ReadFileDocument(top.Path());
  ASSERT_NE(document, nullptr);
  const ComponentDefinitionsContainer& definitions = AsAssembly(document)->GetAssembly().GetDefinitions();
  ASSERT_EQ(definitions.Count(), 2u);
  EXPECT_NE(definitions[0]->GetDocument(), nullptr);
  EXPECT_EQ(definitions[1]->GetDocument(), nullptr);
  EXPECT_NE(definitions[1]->GetFlags() & ComponentDefinition::missing, 0);
  // The file was not in the folder, and looking for it did not create one.
  EXPECT_EQ(std::fopen((std::string(::testing::TempDir()) + "asm_nowhere.d3d").c_str(), "rb"), nullptr);
  EXPECT_EQ(Lumps(*AsAssembly(document), true).Count(), 1u);
}

// ---- Instances ----------------------------------------------------------------------------------

TEST(ComponentInstance, PathsFindInstancesAtAnyDepth) {
  TwoLevel files(21);
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(files.Top()));
  Assembly3D& assembly = AsAssembly(document)->GetAssembly();
  // The three failures differ: no instance 4 at the top, no instance 9 inside number 3, and a path
  // that goes on below number 5, which is a part and has nothing inside.
  const struct {
    ComponentPath path;
    bool found;
    unsigned number;
  } cases[] = {
      {ComponentPath{3, 1}, true, 1},  {ComponentPath{3, 2}, true, 2},  {ComponentPath{5}, true, 5},
      {ComponentPath{4, 1}, false, 0}, {ComponentPath{3, 9}, false, 0}, {ComponentPath{5, 1}, false, 0},
  };
  for (const auto& c : cases) {
    IfComponent* found = assembly.FindSubComponent(c.path, 0);
    EXPECT_EQ(found != nullptr, c.found);
    if (found == nullptr) continue;
    auto* instance = dynamic_cast<ComponentInstance*>(found);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetNumber(), c.number);
    found->Release();
  }
  // An empty path means the assembly itself, and that answer too comes with a reference to give
  // back.
  IfComponent* self = assembly.FindSubComponent(ComponentPath(), 0);
  EXPECT_EQ(self, assembly.Component());
  self->Release();
  // The copies inside the sub-assembly answer from the sub-assembly document's own instances.
  IfComponent* copy = assembly.FindSubComponent(ComponentPath{3, 1}, 0);
  auto* instance = dynamic_cast<ComponentInstance*>(copy);
  ASSERT_NE(instance->GetSource(), nullptr);
  EXPECT_EQ(instance->GetComponentDocument(), instance->GetSource()->GetComponentDocument());
  copy->Release();
}

TEST(ComponentInstance, ShownByteExclusionAndModesDecideTheLumps) {
  // The shown byte counts from version 0x05900021 on, so the 0 in the first row has no effect. It
  // hides an instance only from the current lumps, while exclusion removes it from both lists
  // whatever the byte says.
  const struct {
    int32_t version;
    uint8_t shown;
    bool excluded;
    unsigned current, stored;
  } cases[] = {
      {0x05900020, 0, false, 1, 1}, // no shown byte: shown
      {0x05900021, 0, false, 0, 1}, // hidden: only the stored placements give it
      {0x05900021, 1, false, 1, 1},          {TAPE_CURRENT_VERSION, 1, true, 0, 0},
      {TAPE_CURRENT_VERSION, 0, true, 0, 0},
  };
  for (const auto& c : cases) {
    AssemblyDocumentContent content;
    content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box")};
    testkit::InstanceContent i = Instance(1, 0);
    i.version = c.version;
    i.shown = c.shown;
    i.excluded = c.excluded;
    content.instances = {i};
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Lumps(*AsAssembly(document), true).Count(), c.current) << std::hex << c.version;
    EXPECT_EQ(Lumps(*AsAssembly(document), false).Count(), c.stored) << std::hex << c.version;
  }
}

TEST(ComponentInstance, APartInstanceOfADocumentThatIsNoPartReportsTheDefaultPrecision) {
  TempFile sub("asm_precision_sub.d3d");
  AssemblyDocumentContent subContent;
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakeAssemblyImage(subContent), sub.Path()));
  AssemblyDocumentContent content;
  content.definitions = {ExternalDefinition(sub.Path(), true)};
  content.instances = {Instance(1, 0)}; // a part instance of an assembly
  // The sub-assembly is empty, so without a solid stored for this instance there would be no lump
  // to read the precision from.
  content.solids = {{{1}, Box().GetShell(), 160, -1}};
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  ASSERT_NE(document, nullptr);
  SArray<MbLump> lumps = Lumps(*AsAssembly(document), true);
  ASSERT_EQ(lumps.Count(), 1u);
  EXPECT_EQ(lumps[0].precision, 1.7);
}

TEST(ComponentInstance, MovesAccumulateAndResetRestoresTheStoredPlacement) {
  AssemblyDocumentContent content;
  content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box")};
  content.instances = {Instance(1, 0, MbPlacement3D(MbCartPoint3D(1, 2, 3)))};
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  ComponentInstance* instance = AsAssembly(document)->GetAssembly().GetInstances()[0];
  instance->MovePlacement(MbVector3D(1, 0, 0));
  instance->MovePlacement(MbVector3D(0, 0.5, -4));
  // (1, 2, 3) + (1, 0, 0) + (0, 0.5, -4) = (2, 2.5, -1). These numbers are exact in binary, so the
  // tolerance can be 0.
  ExpectNear(instance->GetPlacement(true).origin, MbCartPoint3D(2, 2.5, -1), 0.0);
  // Moves change only the current placement; the stored one must remain as read, since the reset
  // returns to it.
  ExpectNear(instance->GetPlacement(false).origin, MbCartPoint3D(1, 2, 3), 0.0);
  instance->ResetPlacement();
  ExpectNear(instance->GetPlacement(true).origin, MbCartPoint3D(1, 2, 3), 0.0);
}

TEST(ComponentInstance, AChangedComponentStampMarksTheAssemblyModifiedOnlyWhenDeep) {
  AssemblyDocumentContent content;
  testkit::PartDocumentContent part = testkit::PartContent(Box());
  content.definitions = {testkit::EmbeddedDefinition(part, "box")};
  testkit::InstanceContent same = Instance(1, 0), changed = Instance(2, 0);
  same.stamp = part.changeStamp;
  // One more than the part's own stamp, as if the part had changed since this instance was stored.
  changed.stamp = part.changeStamp + 1;
  for (bool withChanged : {false, true}) {
    content.instances = {same};
    if (withChanged) content.instances.push_back(changed);
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
    ASSERT_NE(document, nullptr);
    const Assembly3D& assembly = AsAssembly(document)->GetAssembly();
    // Without the deep check the components' stamps are not compared, so a changed component goes
    // unnoticed.
    EXPECT_FALSE(assembly.IsModified(false));
    EXPECT_EQ(assembly.IsModified(true), withChanged);
  }
}

// ---- Exploded view ------------------------------------------------------------------------------

TEST(DismantleComponentsParameters, StepsMoveComponentsInTheirOwnersCoordinates) {
  TwoLevel files(31);
  AssemblyDocumentContent content = files.Top();
  content.withExplodedDirectory = true;
  content.withSwitch = true;
  // The switch is stored as off, so the lumps taken first are unmoved and the test turns the view
  // on itself.
  content.explodedSwitch = 0;
  const MbVector3D a(1, 2, 3), b(-0.5, 4, 0.25);
  // The first step moves the top's box and the cylinder in the sub-assembly, the second the box
  // again. The path {8, 8} names no component and must be passed over without spoiling the step.
  content.steps = {{a, {{5}, {3, 2}, {8, 8}}, -1}, {b, {{5}}, -1}};
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  ASSERT_NE(document, nullptr);
  Assembly3D& assembly = AsAssembly(document)->GetAssembly();
  EXPECT_TRUE(assembly.IsDismantleEnabled());
  EXPECT_FALSE(assembly.IsDismantleOn());
  SArray<MbLump> before = Lumps(*AsAssembly(document), true);
  assembly.SetDismantleOn(true);
  SArray<MbLump> after = Lumps(*AsAssembly(document), true);
  ASSERT_EQ(after.Count(), 3u);
  const MbCartPoint3D q(0.5, 0.25, -1);
  // The move is measured on a point carried by both matrices, so it comes out in the top
  // assembly's coordinates, whatever the turn of the component.
  auto moved = [&](unsigned i) {
    const MbCartPoint3D p0 = Apply(before[i].placement, q), p1 = Apply(after[i].placement, q);
    return MbVector3D(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
  };
  // Each moves by the sum of its steps' offsets in the top assembly's coordinates.
  const MbVector3D boxMove = moved(2), cylinderMove = moved(1), otherMove = moved(0);
  // The box takes part in both steps: (1, 2, 3) + (-0.5, 4, 0.25) = (0.5, 6, 3.25).
  EXPECT_NEAR(boxMove.x, a.x + b.x, 1e-9);
  EXPECT_NEAR(boxMove.y, a.y + b.y, 1e-9);
  EXPECT_NEAR(boxMove.z, a.z + b.z, 1e-9);
  // The cylinder's placement lies in the turned coordinates of the sub-assembly, while the offset
  // is given in the top's. It has to be turned into the sub-assembly's coordinates before it is
  // added, or the move seen here would point elsewhere.
  EXPECT_NEAR(cylinderMove.x, a.x, 1e-9);
  EXPECT_NEAR(cylinderMove.y, a.y, 1e-9);
  EXPECT_NEAR(cylinderMove.z, a.z, 1e-9);
  EXPECT_NEAR(otherMove.x, 0.0, 1e-12);
  // Switching off resets every placement, inside the sub-assembly too.
  assembly.SetDismantleOn(false);
  SArray<MbLump> reset = Lumps(*AsAssembly(document), true);
  // Compared exactly, which holds when the stored placement is put back; taking the offsets off
  // again could leave rounding errors.
  for (unsigned i = 0; i < 3; ++i)
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(reset[i].placement.El(k / 4, k % 4), before[i].placement.El(k / 4, k % 4));
}

TEST(DismantleComponentsParameters, WithoutStepsTheExplodedViewMovesNothing) {
  AssemblyDocumentContent content;
  content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box")};
  content.instances = {Instance(1, 0)};
  content.withExplodedDirectory = true;
  content.withSwitch = true;
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  ASSERT_NE(document, nullptr);
  Assembly3D& assembly = AsAssembly(document)->GetAssembly();
  // The two questions are separate: this one reports the switch, and the next whether there are
  // steps to carry out. A view switched on without steps is therefore on but not enabled.
  EXPECT_TRUE(assembly.IsDismantleOn());
  EXPECT_FALSE(assembly.IsDismantleEnabled());
  assembly.SetDismantleOn(true);
  ComponentInstance* instance = assembly.GetInstances()[0];
  ExpectNear(instance->GetPlacement(true).origin, MbCartPoint3D(0, 0, 0), 0.0);
}

// ---- Damaged documents --------------------------------------------------------------------------

TEST(D3Assembly, DamagedRecordsAreRefusedWithoutHarm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture; the NaN reaches them as the second
    // parameter.
    void (*damage)(AssemblyDocumentContent&, double);
    bool read;
    unsigned instances;
  };
  // A definition index of -1 stores a null reference, which is allowed, and -2 one to an instance,
  // which refuses the document. The false counts claim far more items than the entry holds, so
  // reading must stop on them. A definition stored among the instances is read but not counted as
  // one.
  const Case cases[] = {
      {"definition reference to an instance",
       [](AssemblyDocumentContent& c, double) { c.instances.push_back(Instance(2, -2)); }, false, 0},
      {"null definition reference",
       [](AssemblyDocumentContent& c, double) { c.instances.push_back(Instance(2, -1)); }, true, 2},
      {"definition in directory 110",
       [](AssemblyDocumentContent& c, double) { c.definitionInInstances = true; }, true, 1},
      {"definitions count beyond the stream",
       [](AssemblyDocumentContent& c, double) { c.definitionsCount = 0x40000000; }, false, 0},
      {"stored solid's path count beyond the stream",
       [](AssemblyDocumentContent& c, double) {
         c.solids = {{{1}, Box().GetShell(), 160, 0x7FFFFFFF}};
       },
       false, 0},
      {"step's path count beyond the stream",
       [](AssemblyDocumentContent& c, double) {
         c.withExplodedDirectory = true;
         c.steps = {{MbVector3D(1, 0, 0), {{1}}, 0x10000000}};
       },
       false, 0},
      {"non-finite placement",
       [](AssemblyDocumentContent& c, double n) {
         c.instances.push_back(Instance(2, 0, MbPlacement3D(MbCartPoint3D(n, 0, 0))));
       },
       false, 0},
      {"non-finite offset",
       [](AssemblyDocumentContent& c, double n) {
         c.withExplodedDirectory = true;
         c.steps = {{MbVector3D(0, n, 0), {{1}}, -1}};
       },
       false, 0},
  };
  for (const Case& c : cases) {
    AssemblyDocumentContent content;
    content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box")};
    content.instances = {Instance(1, 0)};
    c.damage(content, nan);
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
    EXPECT_EQ(document != nullptr, c.read) << c.what;
    if (D3Assembly* assembly = AsAssembly(document)) {
      EXPECT_EQ(assembly->GetAssembly().GetInstances().size(), c.instances) << c.what;
      SArray<MbLump> lumps = Lumps(*assembly, true);
      // One lump in each case that is read: where a second instance was added, it has no
      // definition and so no body to give.
      EXPECT_EQ(lumps.Count(), 1u) << c.what;
    }
  }
}

TEST(D3Assembly, AnInstanceWithoutADefinitionAnswersNull) {
  AssemblyDocumentContent content;
  // One part instance and one assembly instance, so both kinds are asked with no definition behind
  // them.
  content.instances = {Instance(1, -1), Instance(2, -1, MbPlacement3D(), true)};
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  ASSERT_NE(document, nullptr);
  Assembly3D& assembly = AsAssembly(document)->GetAssembly();
  ASSERT_EQ(assembly.GetInstances().size(), 2u);
  for (ComponentInstance* instance : assembly.GetInstances()) {
    EXPECT_EQ(instance->GetDefinition(), nullptr);
    EXPECT_EQ(instance->GetDefinitionTop(), nullptr);
    EXPECT_EQ(instance->GetComponentDocument(), nullptr);
    EXPECT_EQ(instance->Component()->ReturnOpResult(), nullptr);
    EXPECT_FALSE(instance->IsModified(true));
    AdvancedColor color;
    EXPECT_FALSE(instance->GetComponentColor(color));
  }
  EXPECT_EQ(Lumps(*AsAssembly(document), true).Count(), 0u);
}

// ---- Deletion -----------------------------------------------------------------------------------

// The definitions read have no owner but the assembly, whatever the owning byte of "_DE_F" says
// (a byte of 0, found by the document fuzz target, left them all undeleted).
TEST(D3Assembly, DefinitionsAreDeletedWithTheAssemblyWhateverTheOwningByte) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "deletion is seen through AddressSanitizer";
#else
  // With either value of the byte, both an embedded definition and one whose file is missing have
  // to go.
  for (bool owned : {true, false}) {
    AssemblyDocumentContent content;
    content.definitionsOwned = owned;
    content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box"),
                           ExternalDefinition("asm_owning_missing.d3d")};
    content.instances = {Instance(1, 0), Instance(2, 1)};
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
    ASSERT_NE(document, nullptr) << owned;
    const ComponentDefinitionsContainer& definitions = AsAssembly(document)->GetAssembly().GetDefinitions();
    ASSERT_EQ(definitions.Count(), 2u) << owned;
    // Bare addresses are kept because the container they come from goes with the document. They
    // are only asked about afterwards, never followed.
    const void* read[2] = {definitions[0], definitions[1]};
    document.reset();
    // AddressSanitizer poisons memory when it is freed, so a poisoned address shows that the
    // definition was deleted.
    for (const void* definition : read) EXPECT_NE(__asan_address_is_poisoned(definition), 0) << owned;
  }
#endif
}

TEST(D3Assembly, DeletingAnAssemblyDeletesTheComponentsOnlyItUsesAfterIt) {
  TwoLevel files(41);
  // An assembly can end in two ways: when its last registered use is given back, or by a plain
  // delete. Both must free the same components.
  for (bool throughRegistry : {true, false}) {
    std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(files.Top()));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(IsRegisterDoc(files.sub.Path().c_str()));
    EXPECT_TRUE(IsRegisterDoc(files.box.Path().c_str()));
    EXPECT_TRUE(IsRegisterDoc(files.cylinder.Path().c_str()));
    // Ownership leaves the smart pointer here, because on the first way the registry deletes the
    // document and a second delete would follow.
    D3Document* top = document.release();
    if (throughRegistry) {
      RegisterDoc(*top); // a view's use
      // The use taken just before was the only one, so giving it back deletes the assembly.
      UnRegisterDoc(*top);
    } else {
      delete top;
    }
    EXPECT_FALSE(IsRegisterDoc(files.sub.Path().c_str()));
    // The box is used both by the top assembly and by the sub-assembly, so it can go only after
    // both have let go of it.
    EXPECT_FALSE(IsRegisterDoc(files.box.Path().c_str()));
    EXPECT_FALSE(IsRegisterDoc(files.cylinder.Path().c_str()));
    // Nothing may remain marked as being deleted or waiting for it, or the next deletion would
    // start from the leftovers of this one.
    EXPECT_EQ(DocumentRegistration::Instance().deleting, nullptr);
    EXPECT_EQ(DocumentRegistration::Instance().pending.Count(), 0u);
  }
}

namespace {

// The tags in the order of destruction. It outlives the tests' documents and has to be cleared
// before each round.
std::vector<std::string> deleted;

class LoggedPart : public D3Part {
public:
  explicit LoggedPart(std::string tag) : tag_(std::move(tag)) {}
  ~LoggedPart() override { deleted.push_back(tag_); }

private:
  std::string tag_;
};

} // namespace

TEST(D3Assembly, ComponentsOnlyItUsesAreDeletedAfterItTheLastPendingFirst) {
  for (bool throughRegistry : {true, false}) {
    deleted.clear();
    auto* assembly = new D3Assembly();
    auto* kept = new LoggedPart("kept");
    // This use keeps the part alive when the assembly gives up its own, so its tag must be missing
    // from the first comparison.
    RegisterDoc(*kept); // another user
    for (D3Document* document :
         {static_cast<D3Document*>(new LoggedPart("a")), static_cast<D3Document*>(kept),
          static_cast<D3Document*>(new LoggedPart("b"))}) {
      auto* definition = new ComponentDefinition();
      // The definition takes a use of the document, which brings the count of the part already
      // registered to 2.
      definition->SetDocument(document);
      assembly->GetAssembly().GetDefinitions().Adopt(definition);
    }
    EXPECT_EQ(GetReferenceCount(*kept), 2u);
    if (throughRegistry) {
      RegisterDoc(*assembly);
      UnRegisterDoc(*assembly);
    } else {
      delete assembly;
    }
    // The definitions were added in the order a, kept, b. The parts left without a user wait until
    // the assembly is gone and are then taken from the end, so b goes before a.
    EXPECT_EQ(deleted, (std::vector<std::string>{"b", "a"})) << throughRegistry;
    EXPECT_EQ(GetReferenceCount(*kept), 1u);
    UnRegisterDoc(*kept);
    EXPECT_EQ(deleted.back(), "kept");
  }
}

// Every entry of a full assembly cut short or with bytes changed (seeded): reading gives a
// document or none, and whatever it gives answers every query.
TEST(D3Assembly, CutAndChangedEntriesNeverHarm) {
  TempFile sub("asm_damage_sub.d3d");
  {
    AssemblyDocumentContent s;
    s.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Cylinder()), "c")};
    s.instances = {Instance(1, 0), Instance(2, 0, MbPlacement3D(MbCartPoint3D(0, 3, 0)))};
    ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakeAssemblyImage(s), sub.Path()));
  }
  AssemblyDocumentContent content;
  content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box"),
                         ExternalDefinition(sub.Path(), true), ExternalDefinition("asm_damage_missing.d3d")};
  content.instances = {Instance(1, 0), Instance(2, 1, MbPlacement3D(MbCartPoint3D(9, 0, 0)), true),
                       Instance(3, 2)};
  // The second path leads through instance 2 into the external sub-assembly, so damage also
  // reaches a solid meant for a deeper level.
  content.solids = {{{1}, Cylinder().GetShell(), 160, -1}, {{2, 1}, Box().GetShell(), 170, -1}};
  content.withExplodedDirectory = true;
  content.withSwitch = true;
  content.steps = {{MbVector3D(1, 1, 1), {{1}, {2, 2}}, -1}, {MbVector3D(0, 0, 2), {{2}}, -1}};
  const testkit::CatalogImage image = testkit::MakeAssemblyImage(content);
  // The undamaged image must be readable, or the refusals counted below would say nothing about
  // the damage.
  ASSERT_NE(ReadImage(image), nullptr);

  std::mt19937 rng(2027);
  // Runs the queries without checking their answers, because damaged content may rightly give any;
  // the test is that they return. The view is switched on and off so that steps with damaged paths
  // are carried out and reset as well.
  auto exercise = [](D3Document& document) {
    auto* assembly = dynamic_cast<D3Assembly*>(&document);
    if (assembly == nullptr) return;
    Assembly3D& a = assembly->GetAssembly();
    SArray<MbLump> lumps;
    a.GetLumps(lumps, true);
    a.GetLumps(lumps, false);
    a.SetDismantleOn(true);
    a.SetDismantleOn(false);
    (void)a.IsModified(true);
    SPArray<VrtDocExternalFileUse> list;
    document.GetExternalFilesNames(list);
    for (const ComponentPath& path : {ComponentPath{1}, ComponentPath{2, 1}, ComponentPath{2, 2}})
      if (IfComponent* c = a.FindSubComponent(path, 0)) {
        MbMatrix3D m;
        c->GetGlobalMatrix(m, true);
        c->GetInverseGlobalMatrix(m);
        c->GetTransformMatrix(*a.Component(), m, false);
        c->Release();
      }
  };
  unsigned read = 0, refused = 0;
  for (size_t e = 0; e < image.entries.size(); ++e) {
    const size_t size = image.entries[e].bytes.size();
    for (int trial = 0; trial < 24; ++trial) {
      testkit::CatalogImage damaged = image;
      std::vector<uint8_t>& bytes = damaged.entries[e].bytes;
      if (trial < 8) {
        // The first eight trials keep 0/8 to 7/8 of the entry: of 100 bytes, trial 3 keeps 300 / 8
        // = 37.
        bytes.resize(size * static_cast<size_t>(trial) / 8);
      } else if (size != 0) {
        // The range needs at least one byte: with a size of 0 the upper end would wrap round,
        // hence the condition above. An empty entry is read unchanged in these trials.
        std::uniform_int_distribution<size_t> at(0, size - 1);
        // One to four bytes are overwritten, depending on the trial; a position may be drawn twice
        // or get its old value back.
        for (int k = 0; k < 1 + trial % 4; ++k) bytes[at(rng)] = static_cast<uint8_t>(rng());
      }
      std::unique_ptr<D3Document> document = ReadImage(damaged);
      if (document) {
        ++read;
        exercise(*document);
      } else {
        ++refused;
      }
    }
  }
  // Both outcomes have to occur. With no document read the queries would never run, and with none
  // refused the damage would have missed the checks.
  EXPECT_GT(read, 0u);
  EXPECT_GT(refused, 0u);
}

TEST(LoadReferencedDocument, LibrariesThatFailAreReportedOnlyWhenAskedFor) {
  TempFile notLibrary("asm_report_notlib.d3d");
  ASSERT_TRUE(
      testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Box())), notLibrary.Path()));
  const std::string missing = notLibrary.Path() + ".none";
  // A file that is no library is reported with flag 0x01 and not with 0x08 alone. For the missing
  // file the two are set together, so the table does not say which of them is needed.
  const struct {
    const std::string* file;
    uint8_t flags;
    size_t boxes; // each names the file
  } cases[] = {
      {&missing, 0x00, 0},
      {&missing, 0x09, 1},
      {&notLibrary.Path(), 0x08, 0},
      {&notLibrary.Path(), 0x01, 1},
  };
  MessageBoxRecorder& recorder = TheMessageBoxRecorder();
  for (const auto& c : cases) {
    // The recorder is shared by the whole process, so boxes of an earlier case would be counted in
    // this one.
    recorder.Clear();
    GrReadControlData control;
    control.flags = c.flags;
    bool recursion = false;
    EXPECT_EQ(LoadReferencedDocument(MdFileOrLibFragmentName(*c.file, "box"), docTypeAny, nullptr, control,
                                     false, &recursion),
              nullptr);
    ASSERT_EQ(recorder.Boxes().size(), c.boxes) << *c.file << " " << int(c.flags);
    if (c.boxes) {
      EXPECT_NE(recorder.Boxes()[0].text.find(*c.file), std::string::npos);
    }
  }
  recorder.Clear();
}

TEST(Assembly3D, InterfacesOfTheAssemblyAndItsInstancesShareOneIdentity) {
  AssemblyDocumentContent content;
  content.definitions = {testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box")};
  content.instances = {Instance(1, 0)};
  content.withExplodedDirectory = true;
  content.steps = {{MbVector3D(0, 0, 1), {{1}}, -1}};
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(content));
  ASSERT_NE(document, nullptr);
  IfComponent* top = document->GetTopComponent();
  ASSERT_NE(top, nullptr);
  // The cast is right because the identifier asked for names the interface cast to. Each
  // successful query adds a reference, and all of them are given back at the end of the test.
  auto* exploded = static_cast<IfD3Assembly*>(top->QueryInterface(IID_IfD3Assembly));
  auto* feature = static_cast<IfFeature*>(top->QueryInterface(IID_IfFeature));
  auto* docObject = static_cast<IfDocObject*>(top->QueryInterface(IID_IfDocObject));
  ASSERT_NE(exploded, nullptr);
  ASSERT_NE(feature, nullptr);
  EXPECT_EQ(docObject, document->GetDocObject());
  EXPECT_EQ(feature->GetDocOwner(), document.get());
  EXPECT_FALSE(feature->IsModified(false));
  EXPECT_TRUE(exploded->IsDismantleEnabled());
  exploded->SetDismantleOn(true);
  EXPECT_TRUE(exploded->IsDismantleOn());
  IfComponent* found = top->FindSubComponent(ComponentPath{1}, 0);
  ASSERT_NE(found, nullptr);
  auto* placed = static_cast<IfAssmComponent*>(found->QueryInterface(IID_IfAssmComponent));
  ASSERT_NE(placed, nullptr);
  // The only step moves instance 1 by (0, 0, 1) from a stored origin of 0, so the two placements
  // differ by 1 along Z.
  EXPECT_EQ(placed->GetPlacement(true).origin.z, 1.0);
  EXPECT_EQ(placed->GetPlacement(false).origin.z, 0.0);
  EXPECT_EQ(placed->GetOwnerComponent(false), top);
  IfSomething* a = found->QueryInterface(IID_IfIdentity);
  IfSomething* b = placed->QueryInterface(IID_IfIdentity);
  EXPECT_NE(a, nullptr);
  // The identity is asked for through two different interfaces and must be one pointer, since that
  // is how callers tell whether they hold the same object.
  EXPECT_EQ(a, b);
  EXPECT_EQ(found->QueryInterface(IID_IfDocObject), nullptr);
  for (IfSomething* p : {a, b, static_cast<IfSomething*>(placed), static_cast<IfSomething*>(found),
                         static_cast<IfSomething*>(exploded), static_cast<IfSomething*>(feature),
                         static_cast<IfSomething*>(docObject), static_cast<IfSomething*>(top)})
    p->Release();
}

// Three levels: the copies of the middle assembly's instances are themselves assembly instances
// whose sub-instances are copied in turn.
TEST(AssemblyInstance, CopiesOfAssemblyInstancesCopyTheirSubInstances) {
  TwoLevel files(51);
  TempFile middle("asm_middle.d3d");
  std::mt19937 rng(52);
  const MbPlacement3D subInMiddle = RandomPlacement(rng), middleInTop = RandomPlacement(rng);
  AssemblyDocumentContent m;
  m.definitions = {ExternalDefinition(files.sub.Path(), true)};
  m.instances = {Instance(4, 0, subInMiddle, true)};
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakeAssemblyImage(m), middle.Path()));
  AssemblyDocumentContent t;
  t.definitions = {ExternalDefinition(middle.Path(), true)};
  // Both instances share the one definition of the middle assembly but have placements of their
  // own, the second the default one.
  t.instances = {Instance(8, 0, middleInTop, true), Instance(9, 0, MbPlacement3D(), true)};
  std::unique_ptr<D3Document> document = ReadImage(testkit::MakeAssemblyImage(t));
  ASSERT_NE(document, nullptr);
  SArray<MbLump> lumps = Lumps(*AsAssembly(document), true);
  // Two instances of the middle assembly with two bodies each: box and cylinder of number 8, then
  // those of number 9. The cylinders are therefore at 1 and 3.
  ASSERT_EQ(lumps.Count(), 4u);
  const MbCartPoint3D q(0.5, -1.5, 2.0);
  MbCartPoint3D expected =
      FromPlacement(middleInTop, FromPlacement(subInMiddle, FromPlacement(files.cylinderInSub, q)));
  ExpectNear(Apply(lumps[1].placement, q), expected);
  // Number 9 has the default placement, so the outermost factor falls away.
  ExpectNear(Apply(lumps[3].placement, q), FromPlacement(subInMiddle, FromPlacement(files.cylinderInSub, q)));
  IfComponent* deep = AsAssembly(document)->GetAssembly().FindSubComponent(ComponentPath{9, 4, 2}, 0);
  ASSERT_NE(deep, nullptr);
  auto* copy = dynamic_cast<ComponentInstance*>(deep);
  ASSERT_NE(copy->GetSource(), nullptr);
  // The chain has two links: the instance found copies one in the middle document, and that one
  // copies the instance read in the sub-assembly's own document.
  EXPECT_NE(copy->GetSource()->GetSource(), nullptr); // a copy of the middle's copy
  // A copy answers to the instance at the far end of its chain, not only to the one it was copied
  // from.
  EXPECT_TRUE(copy->IsThisComponent(copy->GetSource()->GetSource()->Component()));
  deep->Release();
}
