// CutLimitCurve against a bounded box seen from above, whose faces cover the unit square.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3topo/hidden/cut_limit_curve.h"
#include "vw3topo/topology/solid.h"

namespace {

MbPlacement3D TopView() {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
}

MbCartPoint At(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

struct Box {
  MbSolid* solid = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bounded);
  SArray<MbLump> lumps{1, 1};
  Box() { lumps.Add(MbLump(nullptr, solid, MbMatrix3D(), 1.7, MbCube())); }
  ~Box() { solid->Release(); }
};

} // namespace

TEST(CutLimitCurveCovering, ASegmentAcrossTheSquareGivesTheChord) {
  Box box;
  MbLineSeg seg(MbCartPoint(-1, 0.5), MbCartPoint(2, 0.5));
  SArray<MbCrossPoint> cross(2, 1);
  cross.Add(MbCrossPoint(MbCartPoint(0, 0.5), &seg, 1, nullptr, 0));
  cross.Add(MbCrossPoint(MbCartPoint(1, 0.5), &seg, 2, nullptr, 0));
  PArray<MbCurve2D> covered(0, 4, true);
  CutLimitCurve(TopView(), box.lumps, 0, seg, cross, covered);
  ASSERT_EQ(covered.Count(), 1u);
  const MbCurve2D& c = *covered[0];
  EXPECT_NEAR(At(c, c.GetTMin()).x, 0, 1e-12);
  EXPECT_NEAR(At(c, c.GetTMax()).x, 1, 1e-12);
}

TEST(CutLimitCurveCovering, AClosedCurveInsideGivesOneDuplicate) {
  Box box;
  MbCircle circle(MbCartPoint(0.5, 0.5), 0.25);
  SArray<MbCrossPoint> none(0, 1);
  PArray<MbCurve2D> covered(0, 4, true);
  CutLimitCurve(TopView(), box.lumps, 0, circle, none, covered);
  ASSERT_EQ(covered.Count(), 1u);
  EXPECT_EQ(covered[0]->IsA(), mt_Circle);
  EXPECT_NE(covered[0], &circle);
}

TEST(CutLimitCurveCovering, AClosedCurveCoveredAcrossItsSeamGivesOneTrimmedCurve) {
  Box box;
  // A circle about (1.5, 0.5) of radius 0.6 turned by pi, so that its seam (0.9, 0.5) lies over the
  // square: its parameters -a .. a, cos a = 0.5 / 0.6, are covered (x < 1), the rest is not.
  const double a = std::acos(0.5 / 0.6);
  MbCircle circle(MbPlacement(MbCartPoint(1.5, 0.5), M_PI), 0.6);
  SArray<MbCrossPoint> cross(2, 1);
  cross.Add(MbCrossPoint(MbCartPoint(), &circle, a, nullptr, 0));
  cross.Add(MbCrossPoint(MbCartPoint(), &circle, 2 * M_PI - a, nullptr, 0));
  PArray<MbCurve2D> covered(0, 4, true);
  CutLimitCurve(TopView(), box.lumps, 0, circle, cross, covered);
  ASSERT_EQ(covered.Count(), 1u);
  // One curve over the covered run through the seam, from 2 pi - a on to a (the circle trims to
  // an arc of itself).
  const MbCurve2D& c = *covered[0];
  const MbCartPoint from = At(circle, 2 * M_PI - a), to = At(circle, a);
  EXPECT_NEAR(At(c, c.GetTMin()).DistanceToPoint(from), 0, 1e-9);
  EXPECT_NEAR(At(c, c.GetTMax()).DistanceToPoint(to), 0, 1e-9);
  EXPECT_NEAR(At(c, 0.5 * (c.GetTMin() + c.GetTMax())).x, 0.9, 1e-9);
  EXPECT_NEAR(c.GetMetricLength(), 2 * a * 0.6, 1e-9);
}
