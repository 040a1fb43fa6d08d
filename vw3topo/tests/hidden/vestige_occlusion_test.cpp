// The vestige forms where pieces are hidden by faces, on solids as a modeller leaves them: bounded
// faces, every edge on an intersection curve with its images on both faces.
#include <gtest/gtest.h>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3topo/hidden/vestige.h"
#include "vw3topo/topology/solid.h"
#include "vw3topo/topology/vertex.h"

namespace {

MbPlacement3D ViewFrom(const MbVector3D& z) {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
}

struct Lumped {
  MbSolid* solid;
  SArray<MbLump> lumps{1, 1};
  explicit Lumped(MbSolid* s) : solid(s) { lumps.Add(MbLump(nullptr, solid, MbMatrix3D(), 1.7, MbCube())); }
  ~Lumped() { solid->Release(); }
};

} // namespace

TEST(VestigeOcclusion, ABoxHidesOneCornerAndItsThreeEdges) {
  Lumped box(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bounded)));
  MbVEFVestiges vef;
  DetachVisialLines(ViewFrom(MbVector3D(1, 0.8, 0.6)), 0, box.lumps, vef);
  ASSERT_EQ(vef.vertices.Count(), 8u);
  unsigned hidden = 0;
  for (const MbVestigeVertex1* v : vef.vertices)
    if (!v->visible) {
      ++hidden;
      const MbCartPoint3D& p = static_cast<const MbVertex*>(v->item)->GetCartPoint();
      EXPECT_EQ(p.x + p.y + p.z, 0.0); // the corner at the origin, away from the eye
    }
  EXPECT_EQ(hidden, 1u);
  unsigned hiddenEdges = 0;
  for (const MbVestigeEdge* e : vef.edges)
    if (e->curve.hiddenPieces != nullptr && e->curve.hiddenPieces->Count() != 0) ++hiddenEdges;
  EXPECT_EQ(hiddenEdges, 3u);
}

TEST(VestigeOcclusion, DISABLED_AHoleCircleSeenInPartHasAFullProjection) {
  Lumped holed(testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded)));
  PArray<MbVestige> vestiges(0, 16, true);
  DetachVisialLines(ViewFrom(MbVector3D(1, 1, 1)), 0, holed.lumps, vestiges);
  unsigned mixed = 0;
  for (const MbVestige* v : vestiges) {
    if (v->visiblePieces.Count() == 0 || v->hiddenPieces.Count() == 0) continue;
    ++mixed;
    EXPECT_NE(v->fullProjection, nullptr);
    EXPECT_EQ(v->GetFullProjection(), v->fullProjection);
  }
  EXPECT_GT(mixed, 0u);
}
