// Construction steps, through a step of the tests' own (the system defines none): its name maker
// and shell by use counts, the forwarded queries with and without a shell, the slot order of the
// virtual operations, and the record of both generations with damaged face lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "testkit/brep/box.h"
#include "testkit/brep/test_creator.h"
#include "testkit/brep/validate_shell.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3topo/tests/topology/id_lists.h"

using testkit::Box;
using topotest::Failure;

using testkit::TestCreator;

TEST(Creator, NameMakerAndShellByUseCounts) {
  MbSNameMaker maker(77, 2);
  maker.Add(5);
  maker.Add(6);
  maker.SetFlag(3);
  maker.SetEndFaceOffset(9);
  Box box;
  {
    TestCreator step(&maker, box.shell);
    EXPECT_EQ(box.shell->GetUseCount(), 2);
    EXPECT_TRUE(step.IsACreator());
    EXPECT_EQ(step.GetNameMaker().GetMainName(), 77u);
    EXPECT_EQ(step.GetNameMaker().GetVersion(), 4); // the current one, not the maker's 2
    EXPECT_EQ(step.GetNameMaker().Count(), 2u);
    EXPECT_EQ(step.GetNameMaker().GetFlag(), 3);
    EXPECT_EQ(step.GetNameMaker().GetEndFaceOffset(), 9u);
    EXPECT_TRUE(step.GetStoreShell());
    step.SetShell(box.shell); // the same: nothing
    EXPECT_EQ(box.shell->GetUseCount(), 2);
    step.SetNameMaker().SetVersion(255);
    TestCreator copy(step, true);
    EXPECT_EQ(copy.GetNameMaker().GetVersion(), 4); // 255 becomes 4
    EXPECT_EQ(copy.GetNameMaker().GetMainName(), 77u);
    // The copy holds a deep copy of the shell, counted once.
    ASSERT_NE(copy.GetShell(), nullptr);
    EXPECT_NE(copy.GetShell(), box.shell);
    EXPECT_EQ(copy.GetShell()->GetUseCount(), 1);
    EXPECT_TRUE(copy.GetShell()->IsSame(*box.shell));
    EXPECT_EQ(box.shell->GetUseCount(), 2);
    TestCreator bare(step, false);
    EXPECT_EQ(bare.GetShell(), nullptr);
    step.DeleteShellThrough(false);
    EXPECT_EQ(step.GetShell(), box.shell);
    step.DeleteShellThrough(true);
    EXPECT_EQ(step.GetShell(), nullptr);
    EXPECT_EQ(box.shell->GetUseCount(), 1);
    step.SetShell(box.shell);
  }
  EXPECT_EQ(box.shell->GetUseCount(), 1);
  // A shell handed over at count 0 goes with the step.
  auto* step = new TestCreator(nullptr, nullptr);
  step->useCount++;
  step->SetShell(step->CreateShell(true));
  EXPECT_EQ(step->GetShell()->GetUseCount(), 1);
  step->SetShell(nullptr); // released and deleted
  EXPECT_EQ(step->GetShell(), nullptr);
  step->SetShell(step->CreateShell(true));
  EXPECT_EQ(step->Release(), 0);
}

TEST(Creator, QueriesWithAndWithoutAShell) {
  Box box;
  TestCreator with(nullptr, box.shell);
  TestCreator without(nullptr, nullptr);
  PArray<MbCurveEdge> edges(0, 1, true);
  PArray<MbVertex> vertices(0, 1, true);
  PArray<MbFace> faces(0, 1, true);
  without.GetEdgesArray(edges);
  without.GetVerticesArray(vertices);
  without.GetFacesArray(faces);
  without.GetVerticesAndEdges(vertices, edges);
  EXPECT_EQ(edges.Count() + vertices.Count() + faces.Count(), 0u);
  EXPECT_TRUE(edges.Owns()); // nothing touched
  EXPECT_EQ(without.GetFacesCount(), 0u);
  EXPECT_EQ(without.GetVertex(0), nullptr);
  EXPECT_EQ(without.GetEdge(0), nullptr);
  EXPECT_EQ(without.GetFace(0), nullptr);
  EXPECT_EQ(without.GetVertexIndex(*box.vertices[0]), -1);
  EXPECT_EQ(without.GetEdgeIndex(*box.edges[0]), -1);
  EXPECT_EQ(without.GetFaceIndex(*box.faces[0]), -1);
  EXPECT_EQ(without.GetShellCount(), 1);
  EXPECT_EQ(without.PointClassification(MbCartPoint3D(0.5, 0.5, 0.5)), -1);
  EXPECT_EQ(without.DistanceToPoint(MbCartPoint3D()), 1e300);
  EXPECT_EQ(without.CalculateVolume(0.1), 0.0);
  MbCube cube;
  without.CalculateGabarit(cube);
  EXPECT_TRUE(cube.IsEmpty());
  without.AddYourGabaritTo(cube);
  EXPECT_TRUE(cube.IsEmpty());
  without.MakeRight();
  without.Refresh();

  with.GetEdgesArray(edges);
  EXPECT_EQ(edges.Count(), 12u);
  EXPECT_FALSE(edges.Owns());
  with.GetVerticesAndEdges(vertices, edges);
  EXPECT_EQ(vertices.Count(), 8u);
  EXPECT_EQ(with.GetFacesCount(), 6u);
  EXPECT_EQ(with.GetEdge(3), box.edges[3]);
  EXPECT_EQ(with.GetVertex(1), box.vertices[testkit::kBoxVertexOrder[1]]);
  EXPECT_EQ(with.GetEdgeIndex(*box.edges[7]), 7);
  EXPECT_EQ(with.GetFaceIndex(*box.faces[4]), 4);
  Box other;
  EXPECT_EQ(with.GetFaceIndex(*other.faces[0]), -1);
  // The nearest of the surfaces, whatever the faces' borders: the box's faces lie on planes that
  // reach beyond it, so a point 0.5 above the top is 0.5 from the top and from the side planes.
  EXPECT_NEAR(with.DistanceToPoint(MbCartPoint3D(0.5, 0.5, 1.5)), 0.5, Math3D::lengthEpsilon);
  with.CalculateGabarit(cube);
  MbCube expect;
  box.shell->CalculateGabarit(expect);
  EXPECT_TRUE(cube.pmin == expect.pmin);
  EXPECT_TRUE(cube.pmax == expect.pmax);
  EXPECT_EQ(with.PointClassification(MbCartPoint3D(0.5, 0.5, 0.5)), 1);
}

TEST(Creator, MovesCountsAndFindsAreTheShells) {
  TestCreator without(nullptr, nullptr);
  without.Move(MbVector3D(1, 0, 0)); // nothing to move
  without.Scale(2, 2, 2);
  MbMatrix3D m;
  m.Move(MbVector3D(0, 0, 1));
  without.Transform(m);
  without.Rotate(MbAxis3D(), 1.0);
  MbFaceShell* two = nullptr;
  {
    Box box, other;
    two = new MbFaceShell();
    for (MbFace* f : box.faces) two->AddFace(*f);
    for (MbFace* f : other.faces) two->AddFace(*f);
  }
  TestCreator with(nullptr, two);
  EXPECT_EQ(with.GetShellCount(), 2);
  const MbCartPoint3D start = with.GetVertex(6)->GetCartPoint(); // vertex 7 of the box: (1, 1, 1)
  with.Move(MbVector3D(1, 2, 3));
  with.Scale(2, 1, 1);
  with.Transform(m);
  with.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), M_PI / 2);
  const MbCartPoint3D& p = with.GetVertex(6)->GetCartPoint();
  // (1, 1, 1) + (1, 2, 3) = (2, 3, 4); x doubled: (4, 3, 4); raised: (4, 3, 5); turned: (-3, 4, 5).
  EXPECT_NEAR(p.x, -3 * start.y, Math3D::metricAccuracy);
  EXPECT_NEAR(p.y, 4 * start.x, Math3D::metricAccuracy);
  EXPECT_NEAR(p.z, 5 * start.z, Math3D::metricAccuracy);
  EXPECT_TRUE(testkit::ValidateShell(*with.GetShell()).Passed());
  // The finds.
  PArray<MbFace> faces(0, 1, false);
  faces.Add(with.GetFace(7));
  SArray<int> indexes(0, 1);
  EXPECT_TRUE(with.FindFacesIndexByFaces(faces, indexes));
  EXPECT_EQ(indexes[0], 7);
  PArray<MbCurveEdge> edges(0, 1, false);
  edges.Add(with.GetEdge(13));
  SArray<MbEdgeFacesIndexes> records(0, 1);
  EXPECT_TRUE(with.FindFacesIndexByEdges(edges, records));
  EXPECT_EQ(records[0].edgeIndex, 13);
  PArray<MbCurveEdge> atVertex(0, 1, false);
  with.FindEdgesForVertex(*with.GetVertex(0), atVertex);
  EXPECT_EQ(atVertex.Count(), 3u);
  PArray<MbFace> facesAt(0, 1, false);
  with.FindFacesForVertex(*with.GetVertex(0), facesAt);
  EXPECT_EQ(facesAt.Count(), 3u);
  int f = -1, l = -1, e = -1;
  EXPECT_TRUE(with.FindEdgeNumbers(*with.GetEdge(13), f, l, e));
  EXPECT_EQ(f, 6);
  EXPECT_FALSE(without.FindEdgeNumbers(*with.GetEdge(13), f, l, e));
  EXPECT_FALSE(without.FindFacesIndexByFaces(faces, indexes));
  EXPECT_FALSE(without.FindFacesIndexByEdges(edges, records));
  without.FindEdgesForVertex(*with.GetVertex(0), atVertex);
  without.FindFacesForVertex(*with.GetVertex(0), facesAt);
  EXPECT_EQ(atVertex.Count() + facesAt.Count(), 6u);
}

TEST(Creator, BuildShell) {
  TestCreator without(nullptr, nullptr);
  MbFaceShell* made = without.BuildShell(true, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(without.shellsMade, 1);
  EXPECT_EQ(made->GetFacesCount(), 6u);
  made->useCount++;
  TestCreator with(nullptr, made);
  made->Release();
  // With a shell: a new copy for the caller, the step's shell left alone, nothing built.
  for (bool share : {false, true}) {
    MbFaceShell* copy = with.BuildShell(true, share);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, made);
    EXPECT_EQ(copy->GetUseCount(), 0);
    EXPECT_TRUE(copy->IsSame(*made));
    EXPECT_EQ(copy->GetFace(0)->GetSurface() == made->GetFace(0)->GetSurface(), share);
    copy->useCount++;
    copy->Release();
  }
  EXPECT_EQ(with.GetShell(), made);
  EXPECT_EQ(made->GetUseCount(), 1);
  EXPECT_EQ(with.shellsMade, 0);
}

TEST(Creator, TheSlotsReachTheOverrides) {
  TestCreator step(nullptr, nullptr);
  MbCreator& base = step;
  GeometricItem& item = step;
  EXPECT_EQ(item.IsA(), gt_CreatorMin + 5);
  std::unique_ptr<GeometricItem> copy(item.Duplicate());
  EXPECT_NE(dynamic_cast<TestCreator*>(copy.get()), nullptr);
  EXPECT_FALSE(item.IsSame(step));
  step.value = 4;
  EXPECT_TRUE(copy->SetEqual(step));
  EXPECT_EQ(static_cast<TestCreator*>(copy.get())->value, 4);
  std::unique_ptr<MbCreator> other(base.DuplicateCreator());
  EXPECT_EQ(static_cast<TestCreator*>(other.get())->value, 4);
  MbCreator* result = &step;
  PArray<GeometricItem> items(0, 1, false);
  EXPECT_FALSE(base.CreateItems(result, items));
  EXPECT_EQ(result, nullptr);
  std::unique_ptr<MbFaceShell> shell(base.BuildShell(false, true));
  EXPECT_EQ(step.shellsMade, 1);
}

namespace {

// A step record of the tests' step at a version: the old face list or the shell, the name maker
// (main name 12, one id 3) in the form of that version, the step's own number.
template <class Body>
std::vector<uint8_t> StepStream(int32_t version, Body body) {
  writer w(version);
  w.BeginRecord("TopologyTestCreator");
  body(w);
  SArray<unsigned int> ids;
  ids.Add(3);
  w << ids << uint32_t(12);
  if (version >= 0x0590004F) w << uint8_t(4);
  w << uint32_t(0);
  w << int32_t(42);
  w.EndRecord();
  return w.Bytes();
}

// A face record of the layouts from 0x0580000C up to 0x0590004F: an empty name (a one-byte count,
// no version byte), no bounded flag set, no surface, no loops.
void OldFace(writer& w) {
  w.BeginRecord("MbFace");
  w << uint8_t(0) << uint8_t(0);
  w.writeObjectPointer(nullptr);
  w << true << uint32_t(0);
  w.EndRecord();
}

} // namespace

TEST(Creator, RecordsOfBothGenerations) {
  Box box;
  const struct {
    const char* what;
    int32_t version;
    int32_t count;     // the old face count, or -100 for a shell record
    const char* items; // per entry: f a face, n null, s the box's shell, o a face where a shell belongs
    unsigned faces;    // the shell's faces; ~0u for no shell
    uint32_t failure;
  } cases[] = {
      {"a shell", TAPE_CURRENT_VERSION, -100, "s", 6, 0},
      {"no shell", 0x05900017, -100, "n", ~0u, 0},
      {"a face where the shell belongs", 0x05900017, -100, "o", ~0u, 0},
      {"three faces, the second missing", 0x05900016, 3, "fnf", 2, 0},
      {"no faces", 0x05900016, 0, "", ~0u, 0},
      {"a negative count", 0x05900016, -5, "", ~0u, 0},
      {"a hostile count", 0x05900016, INT32_MAX, "f", ~0u, tapeBadCount},
      {"a list cut short", 0x05900016, 3, "f", 1, ~tapeNoFailureMask}, // any failure
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<uint8_t> bytes = StepStream(k.version, [&](writer& w) {
      if (k.count != -100) w << k.count;
      for (const char* c = k.items; *c != 0; ++c) {
        if (*c == 'f' || *c == 'o')
          OldFace(w);
        else
          w.writeObjectPointer(*c == 's' ? box.shell : nullptr);
      }
    });
    reader r(bytes.data(), bytes.size());
    auto* step = dynamic_cast<TestCreator*>(r.readObjectPointer());
    ASSERT_NE(step, nullptr);
    step->useCount++;
    if (k.faces == ~0u) {
      EXPECT_EQ(step->GetShell(), nullptr);
    } else {
      ASSERT_NE(step->GetShell(), nullptr);
      EXPECT_EQ(step->GetShell()->GetUseCount(), 1);
      EXPECT_EQ(step->GetFacesCount(), k.faces);
      EXPECT_TRUE(step->GetShell()->IsClosed());
      for (unsigned i = 0; i < step->GetFacesCount(); ++i)
        EXPECT_EQ(step->GetFace(static_cast<int>(i))->GetUseCount(), 1);
    }
    if (k.failure == 0) {
      EXPECT_EQ(Failure(r), 0u);
      EXPECT_EQ(step->value, 42);
      EXPECT_EQ(step->GetNameMaker().GetMainName(), 12u);
      EXPECT_EQ(step->GetNameMaker().Count(), 1u);
    } else {
      EXPECT_NE(r.ErrorWord() & k.failure, 0u);
    }
    EXPECT_TRUE(step->GetStoreShell());
    step->Release();
  }
}

TEST(Creator, TheStoreShellFlag) {
  Box box;
  for (bool store : {true, false}) {
    SCOPED_TRACE(store);
    TestCreator step(nullptr, box.shell);
    step.SetNameMaker().SetMainName(31);
    step.value = 7;
    step.SetStoreShell(store);
    writer w;
    w.writeObjectPointer(&step);
    const std::vector<uint8_t> bytes = w.Bytes();
    reader r(bytes.data(), bytes.size());
    auto* back = dynamic_cast<TestCreator*>(r.readObjectPointer());
    ASSERT_NE(back, nullptr);
    back->useCount++;
    EXPECT_EQ(Failure(r), 0u);
    EXPECT_EQ(back->GetShell() != nullptr, store);
    if (store) {
      EXPECT_EQ(back->GetFacesCount(), 6u);
    }
    EXPECT_TRUE(back->GetStoreShell()); // not stored: 1 after reading
    EXPECT_EQ(back->GetNameMaker().GetMainName(), 31u);
    EXPECT_EQ(back->value, 7);
    back->Release();
  }
}
