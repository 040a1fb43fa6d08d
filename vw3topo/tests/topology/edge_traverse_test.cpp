// Edge traverses on the box and the cylinder with intersection edges: the steps into the faces
// against the closed forms of planes and of the cylinder across its seam, the dropped side at the
// border of a plane's rectangle, and the out traverse reversed against the neighbour's normal.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/vw2math/base/vector.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/math3d.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbFace* Face(int i) const { return p->GetShell()->GetFace(i); }
  MbSolid* p;
};

constexpr double kTol = 1e-9;

} // namespace

TEST(EdgeTraverse, PlanarStepsAndDroppedSides) {
  SolidPtr box(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 4, 4, 4, testkit::BrepForm::Bare)));
  PArray<MbCurveEdge> edges(0, 8, false);
  box.p->GetShell()->GetEdgesArray(edges);
  ASSERT_EQ(edges.Count(), 12u);
  int dropped = 0;
  for (unsigned i = 0; i < edges.Count(); ++i) {
    const MbCurveEdge& e = *edges[i];
    for (bool side : {true, false}) {
      const MbFace* f = side ? e.GetFacePlus() : e.GetFaceMinus();
      MbCartPoint uv;
      MbVector3D np, nm, cp, cm;
      ASSERT_TRUE(e.GetTraverses(f, side, 0.5, uv, np, nm, cp, cm)) << i;
      MbVector3D outward;
      double u = uv.x, v = uv.y;
      f->Normal(u, v, outward);
      for (const MbVector3D* n : {&np, &nm}) {
        EXPECT_NEAR(n->x, outward.x, kTol);
        EXPECT_NEAR(n->y, outward.y, kTol);
        EXPECT_NEAR(n->z, outward.z, kTol);
      }
      for (const MbVector3D* c : {&cp, &cm}) {
        const double l = c->Length();
        if (l == 0.0) {
          ++dropped;
          continue;
        }
        // The step between two planes is 0.01, doubled where the border tolerance is coarse.
        EXPECT_TRUE(std::fabs(l - 0.01) < kTol || std::fabs(l - 0.02) < kTol) << l;
        EXPECT_NEAR(*c * outward, 0.0, kTol); // in the face's plane
      }
    }
  }
  EXPECT_GT(dropped, 0);
  MbCartPoint uv;
  MbVector3D a, b, c, d;
  EXPECT_FALSE(edges[0]->GetTraverses(nullptr, true, 0.5, uv, a, b, c, d));
}

TEST(EdgeTraverse, SeamOffsetsAreWrappedIntoTheFace) {
  const double r = 2;
  SolidPtr cyl(testkit::WithIntersectionEdges(
      testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), r, 3, testkit::BrepForm::Bare)));
  const MbFace* side = cyl.Face(0);
  PArray<MbCurveEdge> edges(0, 8, false);
  cyl.p->GetShell()->GetEdgesArray(edges);
  const MbCurveEdge* seam = nullptr;
  for (unsigned i = 0; i < edges.Count(); ++i)
    if (edges[i]->IsSeam()) seam = edges[i];
  ASSERT_NE(seam, nullptr);
  for (bool s : {true, false}) {
    MbCartPoint uv;
    MbVector3D np, nm, cp, cm;
    ASSERT_TRUE(seam->GetTraverses(side, s, 0.5, uv, np, nm, cp, cm));
    // Both steps stay on the cylinder, one to either side of the seam at x = r, y = 0.
    ASSERT_GT(cp.Length(), 0.0);
    ASSERT_GT(cm.Length(), 0.0);
    EXPECT_LT(cp.y * cm.y, 0.0);
    for (const MbVector3D* n : {&np, &nm}) {
      EXPECT_NEAR(n->Length(), 1.0, kTol);
      EXPECT_NEAR(n->z, 0.0, kTol);
      EXPECT_GT(n->x, 0.99);
    }
    EXPECT_LT(np.y * nm.y, 0.0);
  }
}

TEST(EdgeTraverse, OutTraverseTurnsAgainstTheNeighbour) {
  for (bool inside : {false, true}) {
    SolidPtr box(testkit::WithIntersectionEdges(
        inside ? testkit::MakeInsideOutBox(MbCartPoint3D(0, 0, 0), 4, testkit::BrepForm::Bare)
               : testkit::MakeBox(MbCartPoint3D(0, 0, 0), 4, 4, 4, testkit::BrepForm::Bare)));
    PArray<MbCurveEdge> edges(0, 8, false);
    box.p->GetShell()->GetEdgesArray(edges);
    for (unsigned i = 0; i < edges.Count(); ++i) {
      const MbCurveEdge& e = *edges[i];
      const MbFace* f = e.GetFacePlus();
      MbCartPoint3D p;
      MbVector3D dir;
      MbCartPoint uv;
      MbVector dir2;
      bool agrees = inside;
      ASSERT_TRUE(e.GetOutTraverse(f, true, 0.5, p, dir, uv, dir2, agrees)) << i;
      EXPECT_NEAR(dir.Length(), 1.0, kTol);
      EXPECT_NEAR(std::hypot(dir2.x, dir2.y), 1.0, kTol);
      // Square to the edge, in f's plane, and never against the neighbour's outward normal.
      MbVector3D t, nf, no;
      e.Tangent(0.5, t);
      double u = uv.x, v = uv.y;
      f->Normal(u, v, nf);
      ASSERT_TRUE(e.Normal(0.5, no, false));
      EXPECT_NEAR(dir * t, 0.0, kTol);
      EXPECT_NEAR(dir * nf, 0.0, kTol);
      EXPECT_NEAR(dir * no, 1.0, kTol);
      // The step as computed leads across the edge past f: along the neighbour's outward normal
      // on the box, against it (so turned round) on the box inside out.
      EXPECT_EQ(agrees, !inside) << i;
    }
  }
}
