// Solids: the shell and the step by use counts (the viewer's road, detaching, the step given the
// solid's shell), the copy through the step, items built by a step, the forwarded queries, the
// nearest vertex, the hidden mesh, and the record of each generation with a cycle through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "testkit/brep/brep_stream.h"
#include "testkit/brep/test_creator.h"
#include "testkit/brep/validate_shell.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/tests/topology/shells.h"
#include "vw3topo/topology/solid.h"

using testkit::Box;
using testkit::TestCreator;
using topotest::Failure;
using topotest::Held;

namespace {

// A shell made by a step: a box's six faces, the box itself gone.
MbFaceShell* BoxShell() {
  TestCreator maker(nullptr, nullptr);
  return maker.CreateShell(true);
}

} // namespace

TEST(Solid, TheViewersRoad) {
  Box box;
  writer w;
  w.writeObjectPointer(box.shell);
  const std::vector<uint8_t> bytes = w.Bytes();
  reader r(bytes.data(), bytes.size());
  auto* shell = dynamic_cast<MbFaceShell*>(r.readObjectPointer());
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->GetUseCount(), 0);
  auto* solid = new MbSolid(shell, nullptr);
  solid->useCount++;
  EXPECT_EQ(shell->GetUseCount(), 1);
  EXPECT_EQ(solid->IsA(), gt_Solid);
  EXPECT_TRUE(solid->IsASolid());
  PArray<MbCurveEdge> edges(0, 1, false);
  solid->GetEdgesArray(edges);
  EXPECT_EQ(edges.Count(), 12u);
  EXPECT_EQ(solid->Release(), 0); // the shell goes with it (AddressSanitizer sees any later use)
}

TEST(Solid, StepAndShellByUseCounts) {
  MbFaceShell* shell = BoxShell();
  auto* step = new TestCreator(nullptr, nullptr);
  {
    MbSolid solid(shell, step);
    EXPECT_EQ(shell->GetUseCount(), 1);
    EXPECT_EQ(step->GetUseCount(), 1);
    EXPECT_EQ(step->GetShell(), nullptr);
    EXPECT_EQ(solid.GetCreator(), step); // the step is given the solid's shell
    EXPECT_EQ(step->GetShell(), shell);
    EXPECT_EQ(shell->GetUseCount(), 2);
    solid.SetShell(shell); // the same: nothing
    EXPECT_EQ(shell->GetUseCount(), 2);
    MbFaceShell* other = BoxShell();
    solid.SetShell(other); // the old one released by both
    EXPECT_EQ(step->GetShell(), other);
    EXPECT_EQ(other->GetUseCount(), 2);
    solid.DeleteHistoryShell(); // the base step lets nothing go
    EXPECT_EQ(step->GetShell(), other);
    solid.DeleteCreator();
    EXPECT_EQ(solid.GetCreator(), nullptr);
    EXPECT_EQ(other->GetUseCount(), 1);
    // DetachShell of the only holder: alive at count 0, the caller's.
    MbFaceShell* detached = solid.DetachShell();
    EXPECT_EQ(detached, other);
    EXPECT_EQ(other->GetUseCount(), 0);
    EXPECT_EQ(solid.GetShell(), nullptr);
    EXPECT_EQ(solid.DetachShell(), nullptr);
    EXPECT_EQ(other->GetFacesCount(), 6u);
    other->Release();
  }
}

TEST(Solid, TheCopyGoesThroughTheStep) {
  auto* step = new TestCreator(nullptr, BoxShell());
  step->value = 9;
  MbSolid solid(step->GetShell(), step);
  std::unique_ptr<MbSolid> copy(solid.Duplicate());
  ASSERT_NE(copy->GetCreator(), nullptr);
  EXPECT_NE(copy->GetCreator(), step);
  EXPECT_EQ(copy->GetCreator()->GetUseCount(), 1);
  EXPECT_EQ(static_cast<TestCreator*>(copy->GetCreator())->value, 9);
  EXPECT_TRUE(copy->IsEqual(solid));
  // The shell is copied deeply and handed to the new step: one shell, counted by both.
  EXPECT_TRUE(copy->IsSame(solid));
  ASSERT_NE(copy->GetShell(), nullptr);
  EXPECT_NE(copy->GetShell(), solid.GetShell());
  EXPECT_EQ(copy->GetCreator()->GetShell(), copy->GetShell());
  EXPECT_EQ(copy->GetShell()->GetUseCount(), 2);
  EXPECT_EQ(step->shellsMade, 0);
  step->value = 11;
  EXPECT_TRUE(copy->SetEqual(solid));
  EXPECT_EQ(static_cast<TestCreator*>(copy->GetCreator())->value, 11);
  EXPECT_FALSE(copy->RebuildOuter());
  // A step without a shell builds one for the copy through CreateShell.
  MbSolid bare(nullptr, new TestCreator(nullptr, nullptr));
  MbSolid bareCopy(bare);
  EXPECT_EQ(bareCopy.GetShell(), nullptr);
  MbSolid noStep(BoxShell(), nullptr);
  EXPECT_FALSE(noStep.IsEqual(solid));
  EXPECT_FALSE(noStep.SetEqual(solid));
  MbPlane plane;
  EXPECT_FALSE(solid.IsEqual(plane));
}

TEST(Solid, TheCopyOfASolidWithoutAStepIsADeepCopy) {
  Held held(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
  std::unique_ptr<MbSolid> copy(held.solid->Duplicate());
  ASSERT_NE(copy->GetShell(), nullptr);
  EXPECT_NE(copy->GetShell(), held.solid->GetShell());
  EXPECT_EQ(copy->GetShell()->GetUseCount(), 1);
  EXPECT_EQ(copy->GetCreator(), nullptr);
  EXPECT_TRUE(copy->IsSame(*held.solid));
  EXPECT_TRUE(held.solid->IsSame(*copy));
  EXPECT_TRUE(testkit::CompareWalks(held.shell(), *copy->GetShell()).empty());
  EXPECT_EQ(copy->GetShellCount(), 1);
  // Another shell, a solid without one, another class: not the same.
  Held box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  EXPECT_FALSE(copy->IsSame(*box.solid));
  MbSolid empty(nullptr, nullptr);
  EXPECT_FALSE(empty.IsSame(empty));
  EXPECT_FALSE(copy->IsSame(empty));
  MbPlane plane;
  EXPECT_FALSE(copy->IsSame(plane));
}

TEST(Solid, MoveThroughTheStepMovesOnce) {
  // The step holds the solid's shell: the shell moves once, with the step.
  auto* step = new TestCreator(nullptr, BoxShell());
  MbSolid solid(step->GetShell(), step);
  const MbCartPoint3D before = solid.GetVertex(0)->GetCartPoint();
  const MbVector3D shift(3, -4, 5);
  solid.Move(shift);
  const MbCartPoint3D after = solid.GetVertex(0)->GetCartPoint();
  EXPECT_NEAR(after.x, before.x + 3, Math3D::lengthEpsilon);
  EXPECT_NEAR(after.y, before.y - 4, Math3D::lengthEpsilon);
  EXPECT_NEAR(after.z, before.z + 5, Math3D::lengthEpsilon);
  solid.Scale(2, 2, 2);
  EXPECT_NEAR(solid.GetVertex(0)->GetCartPoint().x, 2 * after.x, Math3D::lengthEpsilon);
  // A step that holds no shell: the solid moves its own shell, once.
  MbSolid own(BoxShell(), new TestCreator(nullptr, nullptr));
  const MbCartPoint3D start = own.GetVertex(6)->GetCartPoint();
  own.Move(shift);
  EXPECT_NEAR(own.GetVertex(6)->GetCartPoint().z, start.z + 5, Math3D::lengthEpsilon);
  own.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), M_PI);
  EXPECT_NEAR(own.GetVertex(6)->GetCartPoint().x, -(start.x + 3), Math3D::metricAccuracy);
  MbMatrix3D m;
  m.Move(MbVector3D(0, 0, -5));
  own.Transform(m);
  EXPECT_NEAR(own.GetVertex(6)->GetCartPoint().z, start.z, Math3D::lengthEpsilon);
  // Without a step at all.
  MbSolid alone(BoxShell(), nullptr);
  alone.Scale(1, 1, 3);
  EXPECT_NEAR(alone.GetVertex(4)->GetCartPoint().z, 3.0, Math3D::lengthEpsilon);
  EXPECT_TRUE(testkit::ValidateShell(*alone.GetShell()).Passed());
}

TEST(Solid, BuildItems) {
  MbSolid without(BoxShell(), nullptr);
  MbSolid* result = reinterpret_cast<MbSolid*>(1);
  PArray<GeometricItem> items(0, 1, false);
  EXPECT_FALSE(without.BuildItems(result, items));
  EXPECT_EQ(result, reinterpret_cast<MbSolid*>(1));
  auto* step = new TestCreator(nullptr, nullptr);
  step->makesItems = true;
  MbSolid solid(nullptr, step);
  result = nullptr;
  ASSERT_TRUE(solid.BuildItems(result, items));
  ASSERT_NE(result, nullptr);
  result->useCount++;
  EXPECT_EQ(result->GetFacesCount(), 6u);
  EXPECT_EQ(result->GetShell()->GetUseCount(), 2); // the solid and its step
  EXPECT_EQ(result->GetCreator()->GetUseCount(), 1);
  ASSERT_EQ(items.Count(), 2u);
  ASSERT_TRUE(items[0]->IsASolid()); // the step became a solid
  EXPECT_EQ(static_cast<MbSolid*>(items[0])->GetFacesCount(), 6u);
  EXPECT_EQ(items[1]->IsA(), gt_Plane);
  for (GeometricItem* item : items) {
    item->useCount++;
    item->Release();
  }
  result->Release();
  // A step that gives a result without a shell: no solid, and the step is not lost.
  step->makesItems = false;
  result = nullptr;
  items.Flush();
  EXPECT_FALSE(solid.BuildItems(result, items));
  EXPECT_EQ(result, nullptr);
}

TEST(Solid, QueriesWithAndWithoutAShell) {
  MbSolid empty(nullptr, nullptr);
  EXPECT_EQ(empty.GetFacesCount(), 0u);
  EXPECT_EQ(empty.GetShellCount(), 1);
  EXPECT_EQ(empty.PointClassification(MbCartPoint3D()), -1);
  EXPECT_EQ(empty.DistanceToPoint(MbCartPoint3D()), 1e300);
  EXPECT_EQ(empty.CalculateVolume(0.1), 0.0);
  EXPECT_EQ(empty.FindNearestVertex(MbCartPoint3D()), nullptr);
  EXPECT_EQ(empty.GetEdge(0), nullptr);
  EXPECT_EQ(empty.GetFace(0), nullptr);
  MbCube cube;
  empty.CalculateGabarit(cube);
  EXPECT_TRUE(cube.IsEmpty());
  MbMesh mesh;
  empty.CalculateHideMesh(0.1, mesh);
  EXPECT_EQ(mesh.PolygonsCount(), 0u);
  EXPECT_EQ(mesh.item, nullptr);
  int face = 0;
  double u = 0, v = 0;
  MbCartPoint3D p(5, 5, 5);
  empty.PointOn(face, u, v, p);
  EXPECT_TRUE(p == MbCartPoint3D(5, 5, 5));
  empty.SetChanged(true);
  empty.MakeRight();
  empty.Refresh();
  empty.ApprxSpaceCrv();
  empty.FlushSpaceCrv();

  Box box;
  MbSolid solid(box.shell, nullptr);
  EXPECT_EQ(solid.GetFacesCount(), 6u);
  EXPECT_EQ(solid.GetEdgeIndex(*box.edges[5]), 5);
  EXPECT_EQ(solid.GetVertex(0), box.vertices[0]);
  EXPECT_EQ(solid.GetFaceIndex(*box.faces[3]), 3);
  PArray<TopologicItem> items(0, 1, false);
  solid.GetTopologicItem(items);
  EXPECT_EQ(items.Count(), 6u + 12u + 8u);
  // The side planes reach beyond the box: 0.5 from them, not 2 from the top face.
  EXPECT_NEAR(solid.DistanceToPoint(MbCartPoint3D(0.5, 0.5, 3)), 0.5, Math3D::lengthEpsilon);
  face = 1; // the top
  u = v = 0.25;
  solid.PointOn(face, u, v, p);
  EXPECT_NEAR(p.z, 1.0, Math3D::lengthEpsilon);
  MbVector3D n;
  solid.Normal(face, u, v, n);
  EXPECT_NEAR(n.z, 1.0, Math3D::lengthEpsilon);
  solid.SetChanged(false);
  EXPECT_FALSE(box.edges[0]->IsChanged());
  solid.ApprxSpaceCrv();
  solid.FlushSpaceCrv();
}

TEST(Solid, TheNearestVertexPrefersTheFirstMet) {
  Box box;
  MbSolid solid(box.shell, nullptr);
  // The walk meets the vertices 0, 2, 3, 1, 4, 5, 7, 6.
  const struct {
    MbCartPoint3D p;
    int vertex;
  } cases[] = {{{0.5, 0, 0}, 0},     {{0.5, 1, 0}, 2},     {{1, 0.5, 0}, 3},
               {{0.5, 0.5, 0.5}, 0}, {{0.9, 0.1, 0.8}, 5}, {{0.5, 1, 1}, 7}};
  for (const auto& k : cases) EXPECT_EQ(solid.FindNearestVertex(k.p), box.vertices[k.vertex]) << k.vertex;
}

TEST(Solid, TheHiddenMeshHasAPolygonPerEdge) {
  Box box;
  MbSolid solid(box.shell, nullptr);
  MbMesh mesh;
  mesh.AddPolygon(); // what the mesh held stays
  solid.CalculateHideMesh(0.01, mesh);
  ASSERT_EQ(mesh.PolygonsCount(), 13u);
  EXPECT_EQ(mesh.item, &solid);
  EXPECT_EQ(mesh.itemType, mit_Solid);
  for (unsigned i = 1; i < 13; ++i) EXPECT_GE(mesh.GetPolygon(i)->Count(), 2u) << i;
}

namespace {

// A solid record at a version: the creator slot, then the rest.
template <class Rest>
std::vector<uint8_t> SolidStream(int32_t version, Rest rest) {
  writer w(version);
  w.BeginRecord("MbSolid");
  rest(w);
  w.EndRecord();
  return w.Bytes();
}

// A step record of the old layout holding an inline face list of n crafted faces, and its name
// maker of that layout.
void OldStep(writer& w, int32_t faces) {
  w.BeginRecord("TopologyTestCreator");
  w << faces;
  for (int32_t i = 0; i < faces; ++i) {
    w.BeginRecord("MbFace");
    w << uint8_t(0) << uint8_t(0);
    w.writeObjectPointer(nullptr);
    w << true << uint32_t(0);
    w.EndRecord();
  }
  w << SArray<unsigned int>() << uint32_t(5) << uint32_t(0) << int32_t(3);
  w.EndRecord();
}

void OldFaces(writer& w, int32_t count, int32_t there) {
  w << count;
  for (int32_t i = 0; i < there; ++i) {
    w.BeginRecord("MbFace");
    w << uint8_t(0) << uint8_t(0);
    w.writeObjectPointer(nullptr);
    w << true << uint32_t(0);
    w.EndRecord();
  }
}

} // namespace

TEST(Solid, RecordsOfEachGeneration) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool step;
    int shellFaces; // -1: no shell
    int shellCount; // the shell's use count
    uint32_t failure;
  } cases[] = {
      {"0x05900016, the step holds the shell", SolidStream(0x05900016, [](writer& w) { OldStep(w, 2); }),
       true, 2, 2, 0},
      {"0x05900016, no step, a face count of 0",
       SolidStream(0x05900016, [](writer& w) { w.writeObjectPointer(nullptr), OldFaces(w, 0, 0); }), false,
       -1, 0, 0},
      {"0x05900016, no step, two faces",
       SolidStream(0x05900016, [](writer& w) { w.writeObjectPointer(nullptr), OldFaces(w, 2, 2); }), false, 2,
       1, 0},
      {"0x05900016, a step without shell, then faces",
       SolidStream(0x05900016, [](writer& w) { OldStep(w, 0), OldFaces(w, 1, 1); }), true, 1, 2, 0},
      {"0x05900016, a hostile count",
       SolidStream(0x05900016, [](writer& w) { w.writeObjectPointer(nullptr), OldFaces(w, INT32_MAX, 1); }),
       false, -1, 0, tapeBadCount},
      {"0x05900016, a negative count",
       SolidStream(0x05900016, [](writer& w) { w.writeObjectPointer(nullptr), OldFaces(w, -3, 0); }), false,
       -1, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    reader r(k.bytes.data(), k.bytes.size());
    auto* solid = dynamic_cast<MbSolid*>(r.readObjectPointer());
    ASSERT_NE(solid, nullptr);
    solid->useCount++;
    EXPECT_EQ(solid->GetCreator() != nullptr, k.step);
    EXPECT_EQ(solid->GetAttributes(), 0u);
    if (k.shellFaces < 0) {
      EXPECT_EQ(solid->GetShell(), nullptr);
      EXPECT_EQ(solid->GetFacesCount(), 0u);
      EXPECT_EQ(solid->GetShellCount(), 1);
      EXPECT_EQ(solid->PointClassification(MbCartPoint3D()), -1);
    } else {
      ASSERT_NE(solid->GetShell(), nullptr);
      EXPECT_EQ(solid->GetFacesCount(), static_cast<unsigned>(k.shellFaces));
      EXPECT_EQ(solid->GetShell()->GetUseCount(), k.shellCount);
      EXPECT_TRUE(solid->GetShell()->IsClosed());
      if (k.step) {
        EXPECT_EQ(solid->GetCreator()->GetShell(), solid->GetShell());
      }
    }
    if (k.failure == 0) {
      EXPECT_EQ(Failure(r), 0u);
    } else {
      EXPECT_NE(r.ErrorWord() & k.failure, 0u);
    }
    solid->Release();
  }
}

TEST(Solid, TheCurrentRecordAndACycleThroughTheCreator) {
  auto* step = new TestCreator(nullptr, BoxShell());
  step->value = 5;
  auto* solid = new MbSolid(step->GetShell(), step);
  solid->useCount++;
  writer w;
  w.writeObjectPointer(solid);
  const std::vector<uint8_t> bytes = w.Bytes();
  solid->Release();
  reader r(bytes.data(), bytes.size());
  auto* back = dynamic_cast<MbSolid*>(r.readObjectPointer());
  ASSERT_NE(back, nullptr);
  back->useCount++;
  EXPECT_EQ(Failure(r), 0u);
  ASSERT_NE(back->GetShell(), nullptr);
  EXPECT_EQ(back->GetShell()->GetUseCount(), 2); // the solid and its step
  EXPECT_EQ(back->GetCreator()->GetShell(), back->GetShell());
  EXPECT_EQ(static_cast<TestCreator*>(back->GetCreator())->value, 5);
  EXPECT_EQ(back->GetFacesCount(), 6u);
  back->Release();

  // The creator slot refers back to the solid being read: null, tapeCycle, no recursion.
  const std::vector<uint8_t> cyclic = SolidStream(TAPE_CURRENT_VERSION, [](writer& out) {
    const uint8_t backToTheSolid[] = {1, 0, 0, 0, 0};
    out.putln(backToTheSolid, sizeof backToTheSolid);
    out.writeObjectPointer(nullptr);
    out << uint32_t(77);
  });
  reader rc(cyclic.data(), cyclic.size());
  auto* looped = dynamic_cast<MbSolid*>(rc.readObjectPointer());
  ASSERT_NE(looped, nullptr);
  looped->useCount++;
  EXPECT_NE(rc.ErrorWord() & tapeCycle, 0u);
  EXPECT_EQ(looped->GetCreator(), nullptr);
  EXPECT_EQ(looped->GetAttributes(), 77u);
  looped->Release();
}
