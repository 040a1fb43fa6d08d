// The fillet: the cross-section against the rolling ball (quarter circles, unequal distances, a
// flipped side, coincident contacts, parallel and opposite normals), the cache, derivatives
// against differences, normals, steps, transformations, the spline form against the surface, the
// cross-section curve, the offset's refusal, the touching shortcut, the simple-fillet queries and
// the record with its legacy list and its damage.
#include <array>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

using blend::Held;

// Between the top face z = 0 (normal +z) and the side face x = 0 (normal +x) of a corner, along y
// in [0, 3]: the contact lines x = r2 on the top and z = r1 on the side, so that the two offset
// points meet in the ball centre (r2, y, r1). Pm is the corner line.
MbFilletSurface* CornerFillet(double r1, double r2) {
  return new MbFilletSurface(
      *new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(std::fabs(r2), 0, std::fabs(r2), 3), true),
      *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, std::fabs(r1), 3, std::fabs(r1)), true), r1,
      r2);
}

// Between the plane z = 0 and the cylinder of radius 5 about z (height 10), outside it, half way
// round: the ball of radius 2 touches the plane on the circle of radius 7 and the cylinder at z = 2.
MbFilletSurface* CylinderFillet() {
  MbPlane* floor = blend::TopPlane();
  MbCylinderSurface* drum = new MbCylinderSurface(MbPlacement3D(), 5.0, 10.0);
  return new MbFilletSurface(
      *new MbSurfaceCurve(*floor, *new MbArc(MbCartPoint(0, 0), 7.0, 0.0, M_PI, 1), true),
      *new MbSurfaceCurve(*drum, *new MbReparamCurve(*blend::Segment(0, 0.2, M_PI, 0.2), 0.0, M_PI), true),
      2.0, 2.0);
}

MbCartPoint3D Centre(const MbFilletSurface& s, double u) {
  MbCartPoint3D c;
  s.GetCentrePoint(u, c);
  return c;
}

TEST(FilletSurface, EqualDistancesOnARightAngleGiveAQuarterCircle) {
  const double r = 1.5;
  Held<MbFilletSurface> s(CornerFillet(r, r));
  EXPECT_EQ(s->IsA(), gt_FilletSurface);
  EXPECT_EQ(s->GetRadius(), r);
  EXPECT_EQ(s->GetFilletRadius(), r);
  EXPECT_EQ(s->GetSmoothRadius(), r);
  const double u = 0.4;
  EXPECT_NEAR(s->GetWeight(u), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(s->GetAngle(u, 0.5), M_PI / 2, 1e-15);
  testkit::ExpectPoint(Centre(*s, u), MbCartPoint3D(r, 3 * u, r), 1e-15);
  // Every point of the cross-section lies on the ball.
  for (double v : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0})
    EXPECT_NEAR(testkit::At(*s, u, v).DistanceToPoint(Centre(*s, u)), r, 1e-14) << v;
  // The middle curve runs along the corner.
  MbCartPoint3D m;
  s->GetMiddleCurve()->_PointOn(s->GetMiddleCurve()->GetTMin() +
                                    0.5 * (s->GetMiddleCurve()->GetTMax() - s->GetMiddleCurve()->GetTMin()),
                                m);
  testkit::ExpectPoint(m, MbCartPoint3D(0, 1.5, 0), 1e-14);
}

TEST(FilletSurface, UnequalDistancesTakeTheGeneralConstruction) {
  Held<MbFilletSurface> s(CornerFillet(2.0, 1.0));
  EXPECT_EQ(s->GetRadius(), 0.0);
  EXPECT_EQ(s->GetFilletRadius(), 1.5);
  EXPECT_EQ(s->GetDistance(true), 2.0);
  EXPECT_EQ(s->GetDistance(false), 1.0);
  // The tangent lines at the contact points meet on the corner line.
  MbCartPoint3D m, a, c;
  MbVector3D work, m1, m2;
  MbCartPoint uv1, uv2;
  double weight = 0.0;
  s->GetMiddlePoint(0.5, m, a, c, work, m1, m2, uv1, uv2, weight);
  testkit::ExpectPoint(m, MbCartPoint3D(0, 1.5, 0), 1e-14);
  testkit::ExpectPoint(a, MbCartPoint3D(1, 1.5, 0), 1e-15);
  testkit::ExpectPoint(c, MbCartPoint3D(0, 1.5, 2), 1e-15);
  EXPECT_NEAR(weight, std::sqrt(0.5), 1e-15);
  // A duplicate evaluates exactly like its source.
  Held<MbFilletSurface> copy(s->Duplicate());
  for (double v : {0.0, 0.3, 0.7, 1.0})
    testkit::ExpectPoint(testkit::At(*copy, 0.6, v), testkit::At(*s, 0.6, v), 0.0);
  EXPECT_TRUE(copy->IsSame(*s));
}

TEST(FilletSurface, ANegativeDistanceTakesTheOtherSideOfItsSupport) {
  const double r = 1.2;
  Held<MbFilletSurface> s(CornerFillet(r, r));
  // The top plane seen from below: u = y, v = x, normal -z; the contact line x = r is u along it.
  MbPlane* under = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(1, 0, 0));
  Held<MbFilletSurface> flipped(new MbFilletSurface(
      *new MbSurfaceCurve(*under, *blend::Segment(0, r, 3, r), true),
      *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, r, 3, r), true), r, -r));
  // dist2 of the side is negative here only in name: the sides swap nothing, the first flips.
  Held<MbFilletSurface> again(new MbFilletSurface(
      *new MbSurfaceCurve(*under, *blend::Segment(0, r, 3, r), true),
      *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, r, 3, r), true), -r, r));
  for (double v : {0.2, 0.5, 0.9})
    testkit::ExpectPoint(testkit::At(*again, 0.3, v), testkit::At(*s, 0.3, v), 1e-14);
  EXPECT_GT(testkit::At(*flipped, 0.3, 0.5).DistanceToPoint(testkit::At(*s, 0.3, 0.5)), 0.1);
}

TEST(FilletSurface, CoincidentContactPointsCloseTheSectionToAPoint) {
  // Both contact lines start on the origin.
  Held<MbFilletSurface> s(new MbFilletSurface(
      *new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(0, 0, 1, 3), true),
      *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, 0, 3, 1), true), 1.0, 1.0));
  EXPECT_TRUE(s->GetPoleUMin());
  EXPECT_EQ(s->GetWeight(0.0), 1.0);
  EXPECT_EQ(s->GetAngle(0.0, 0.5), M_PI);
  for (double v : {0.0, 0.3, 1.0}) {
    testkit::ExpectPoint(testkit::At(*s, 0.0, v), MbCartPoint3D(0, 0, 0), 0.0);
    double a = 0.0, b = v;
    testkit::ExpectVector(s->DeriveV(a, b), 0, 0, 0, 0.0);
  }
}

TEST(FilletSurface, OppositeAndParallelNormals) {
  const double r = 1.0;
  // Facing planes z = 0 and z = 2 (normal -z): opposite ball-side normals, the least weight.
  MbPlane* ceiling = new MbPlane(MbCartPoint3D(0, 0, 2), MbVector3D(0, 1, 0), MbVector3D(1, 0, 0));
  Held<MbFilletSurface> opposed(
      new MbFilletSurface(*new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(0, 0, 0, 3), true),
                          *new MbSurfaceCurve(*ceiling, *blend::Segment(0, 0, 3, 0), true), r, r));
  EXPECT_EQ(opposed->GetWeight(0.5), 3.141592653589793e-8);
  EXPECT_NEAR(opposed->GetAngle(0.5, 0.5), M_PI, 1e-15);
  // Both ball sides along +z: the fallback direction -(m1 + m2) R / w.
  MbPlane* high = new MbPlane(MbCartPoint3D(0, 0, 2), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  Held<MbFilletSurface> parallel(
      new MbFilletSurface(*new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(0, 0, 0, 3), true),
                          *new MbSurfaceCurve(*high, *blend::Segment(1, 0, 1, 3), true), r, r));
  EXPECT_EQ(parallel->GetWeight(0.5), 1.0);
  EXPECT_EQ(parallel->GetAngle(0.5, 0.5), 0.0);
  MbCartPoint3D m, a, c;
  MbVector3D work, m1, m2;
  MbCartPoint uv1, uv2;
  double weight = 0.0;
  parallel->GetMiddlePoint(0.5, m, a, c, work, m1, m2, uv1, uv2, weight);
  // (P1 + P2) / 2 + r z, less 2 r z / |2 z| R / w.
  testkit::ExpectPoint(m, MbCartPoint3D(0.5, 1.5, 1.0), 1e-15);
  testkit::ExpectVector(work, 0, 0, -1, 1e-15);
  // The tiny angle is not carried onto v.
  const double sag = 0.001;
  EXPECT_NEAR(parallel->StepV(0.5, 0.5, sag), std::acos(1 - sag / r), 1e-15);
}

TEST(FilletSurface, ACopyIsTheSameWhateverItsMiddleCurve) {
  // A weighted spline along the corner line as the middle curve: its own Duplicate drops the
  // weights.
  SArray<MbCartPoint3D> points;
  SArray<double> params, weights;
  for (int i = 0; i < 3; ++i) {
    points.Add(MbCartPoint3D(0, 1.5 * i, 0));
    params.Add(0.5 * i);
    weights.Add(std::sqrt(0.5));
  }
  MbCubicSpline4D* weighted = new MbCubicSpline4D(points, params, weights, false);
  Held<MbFilletSurface> s(new MbFilletSurface(*blend::TopPlane(), *blend::Segment(1, 0, 1, 3),
                                              *blend::SidePlane(), *blend::Segment(0, 1, 3, 1), *weighted,
                                              1.0, 1.0));
  ASSERT_EQ(s->GetMiddleCurve(), weighted);
  Held<MbFilletSurface> copy(s->Duplicate());
  EXPECT_EQ(copy->GetMiddleCurve()->IsA(), gt_CubicSpline4D);
  EXPECT_TRUE(copy->IsSame(*s));
}

TEST(FilletSurface, BeyondTheVRangeTheCorrectingFormsClampAndTheExtendingOnesContinue) {
  Held<MbFilletSurface> s(CornerFillet(1.0, 1.0));
  double u = 0.3, v = 1.3;
  MbCartPoint3D p;
  s->PointOn(u, v, p);
  EXPECT_EQ(v, 1.0);
  testkit::ExpectPoint(p, MbCartPoint3D(0, 0.9, 1), 1e-15);
  double a = 0.3, b = 1.0;
  const MbVector3D d = s->DeriveV(a, b);
  testkit::ExpectPoint(testkit::At(*s, 0.3, 1.3), MbCartPoint3D(0, 0.9, 1) + d * 0.3, 1e-15);
  MbVector3D zero;
  s->_DeriveVV(0.3, 1.3, zero);
  testkit::ExpectVector(zero, 0, 0, 0, 0.0);
}

TEST(FilletSurface, TheCacheKeepsTheCrossSectionOfTheLastU) {
  Held<MbFilletSurface> s(CylinderFillet());
  Held<MbFilletSurface> fresh(s->Duplicate());
  // A point at (1.0, 0.3), then a u-only fill at 2.0, then the point at (2.0, 0.3).
  testkit::At(*s, 1.0, 0.3);
  s->GetWeight(2.0);
  testkit::ExpectPoint(testkit::At(*s, 2.0, 0.3), testkit::At(*fresh, 2.0, 0.3), 0.0);
  // Along v at one u the supports are asked once.
  struct CountingPlane : MbPlane {
    mutable int normals = 0;
    CountingPlane() : MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)) {}
    void _DeriveU(double u, double v, MbVector3D& d) const override {
      ++normals;
      MbPlane::_DeriveU(u, v, d);
    }
  };
  CountingPlane* floor = new CountingPlane();
  Held<MbFilletSurface> c(new MbFilletSurface(
      *new MbSurfaceCurve(*floor, *new MbArc(MbCartPoint(0, 0), 7.0, 0.0, M_PI, 1), true),
      *new MbSurfaceCurve(*new MbCylinderSurface(MbPlacement3D(), 5.0, 10.0),
                          *new MbReparamCurve(*blend::Segment(0, 0.2, M_PI, 0.2), 0.0, M_PI), true),
      2.0, 2.0));
  testkit::At(*c, 1.1, 0.0);
  const int before = floor->normals;
  for (int k = 0; k <= 20; ++k) {
    double u = 1.2, v = k / 20.0;
    MbCartPoint3D p;
    c->PointOn(u, v, p);
    c->DeriveV(u, v);
  }
  EXPECT_EQ(floor->normals - before, 1);
}

TEST(FilletSurface, DerivativesMatchDifferences) {
  // Straight contact lines on planes: the middle curve is exact and the weight constant in u.
  for (MbFilletSurface* made : {CornerFillet(1.0, 1.0), CornerFillet(2.0, 1.0)}) {
    Held<MbFilletSurface> s(made);
    const std::vector<double> r = SplitMixUnits(12, 21);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = 0.05 + 0.9 * r[i], v = 0.05 + 0.9 * r[i + 1];
      testkit::ExpectExtendingDerivatives(*s, u, v, 1e-6, 1e-5, testkit::Continuation::Analytic);
      testkit::ExpectCorrectingDerivatives(*s, u, v, 1e-6, 1e-5);
      testkit::ExpectNormalDerivatives(*s, u, v, 1e-5, 1e-5);
    }
    testkit::ExpectFormsAgree(*s);
  }
  // Round the cylinder the middle curve interpolates the middle points: its derivatives stand for
  // those of Pm, the first within the interpolation's accuracy, the third far less closely.
  Held<MbFilletSurface> c(CylinderFillet());
  const std::vector<double> r = SplitMixUnits(12, 22);
  for (size_t i = 0; i < r.size(); i += 2) {
    const double u = 0.2 + 2.7 * r[i], v = 0.05 + 0.9 * r[i + 1];
    testkit::ExpectCorrectingDerivatives(*c, u, v, 1e-2, 1e-5);
    MbVector3D pu;
    double a = u, b = v;
    c->DeriveU(a, b, pu);
    const MbVector3D fd = (testkit::At(*c, u + 1e-5, v) - testkit::At(*c, u - 1e-5, v)) / 2e-5;
    testkit::ExpectVector(pu, fd, 1e-4 * pu.Length());
  }
  testkit::ExpectFormsAgree(*c);
}

TEST(FilletSurface, NormalPointsAcrossTheBallSidesOfTheSupports) {
  Held<MbFilletSurface> s(CornerFillet(1.0, 1.0));
  for (double v : {0.0, 0.3, 0.5, 1.0}) {
    double u = 0.5, b = v;
    const MbVector3D n = s->Normal(u, b);
    // The surface normal of a ball in the corner points at its centre or away along the radius.
    const MbVector3D radial = (testkit::At(*s, 0.5, v) - Centre(*s, 0.5)) / 1.0;
    EXPECT_NEAR(std::fabs(n * radial), 1.0, 1e-12) << v;
  }
  EXPECT_FALSE(s->Salient());
  // With the sides swapped the normal turns over.
  Held<MbFilletSurface> swapped(new MbFilletSurface(
      *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, 1, 3, 1), true),
      *new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(1, 0, 1, 3), true), 1.0, 1.0));
  EXPECT_TRUE(swapped->Salient());
}

TEST(FilletSurface, StepsAndCurvature) {
  const double r = 2.0;
  Held<MbFilletSurface> s(CornerFillet(r, r));
  // A sag of a tenth of the radius or more starts from half the span, carried by the angle and capped.
  EXPECT_EQ(s->StepV(0.5, 0.5, r), 0.25);
  const double sag = 0.001;
  EXPECT_NEAR(s->StepV(0.5, 0.5, sag), std::acos(1 - sag / r) / (M_PI / 2), 1e-15);
  EXPECT_NEAR(s->DeviationStepV(0.5, 0.5, 0.1), 0.1 / (M_PI / 2), 1e-15);
  EXPECT_NEAR(s->DeviationStepV(0.5, 0.5, 3.0), 1.0 / 3.0, 1e-15);
  EXPECT_EQ(s->StepU(0.5, 0.5, 0.01),
            std::min(s->GetCurve1().Step(0.5, 0.01), s->GetCurve2().Step(0.5, 0.01)));
  EXPECT_DOUBLE_EQ(s->CurvatureV(0.5, 0.4), 1.0 / r);
  Held<MbFilletSurface> flat(CornerFillet(0.0, 0.0));
  EXPECT_EQ(flat->CurvatureV(0.5, 0.4), 1.0 / Math3D::lengthEpsilon);
  MbBreakInfo info;
  EXPECT_FALSE(s->GetBreakInfoU(info));
  EXPECT_FALSE(s->GetBreakInfoV(info));
}

TEST(FilletSurface, TransformationsCarryTheDistances) {
  Held<MbFilletSurface> s(CornerFillet(2.0, 1.0));
  MbMatrix3D mirror;
  mirror.Symmetry(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  const MbCartPoint3D before = testkit::At(*s, 0.5, 0.4);
  s->Transform(mirror);
  EXPECT_EQ(s->GetDistance(true), -2.0);
  EXPECT_EQ(s->GetDistance(false), -1.0);
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.4), MbCartPoint3D(-before.x, before.y, before.z), 1e-14);
  s->Move(MbVector3D(0, 0, 5));
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.4), MbCartPoint3D(-before.x, before.y, before.z + 5), 1e-14);
  Held<MbFilletSurface> c(CornerFillet(1.0, 1.0));
  double ru = 3, rv = 4;
  EXPECT_FALSE(c->Scale(2, 2, 2, ru, rv));
  EXPECT_EQ(c->GetDistance(true), 2.0);
  EXPECT_EQ(ru, 3.0);
  EXPECT_EQ(c->GetMiddleCurve()->GetTMin(), 0.0);
  EXPECT_EQ(c->GetMiddleCurve()->GetTMax(), 1.0);
}

TEST(FilletSurface, SplineFormHasTheSectionsWeights) {
  const double r = 1.5;
  Held<MbFilletSurface> s(CornerFillet(r, r));
  for (double vb : {1.0, 0.7}) {
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(0.0, 1.0, 0.2, vb, false));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetUDegree(), 4);
    EXPECT_EQ(n->GetVDegree(), 3);
    ASSERT_EQ(n->GetVKnots().Count(), 6u);
    const double vk[] = {0, 0, 0, 1, 1, 1};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(n->GetVKnots()[i], vk[i]);
    ASSERT_EQ(n->GetWeights().RowCount(), 3u);
    for (unsigned j = 0; j < n->GetWeights().ColumnCount(); ++j) {
      EXPECT_NEAR(n->GetWeights()(1, j), std::sqrt(0.5), 1e-15);
      EXPECT_EQ(n->GetWeights()(0, j), 1.0);
    }
    for (double u : {0.0, 0.5, 1.0})
      for (double v : {0.0, 0.3, 0.5, 1.0})
        EXPECT_NEAR(testkit::At(*n, u, v).DistanceToPoint(MbCartPoint3D(r, 3 * u, r)), r, 1e-12);
  }
  // A short interval: its two ends.
  std::unique_ptr<MbSplineSurface> shortOne(s->Nurbs(0.5, 0.5 + 0.5 * Math3D::constParamRegion, 0, 1, false));
  ASSERT_NE(shortOne, nullptr);
  EXPECT_EQ(shortOne->GetWeights().ColumnCount(), 4u); // two points with their end tangents
  testkit::ExpectPoint(testkit::At(*shortOne, 0.5, 0.5), testkit::At(*s, 0.5, 0.5), 1e-12);
  // Round the cylinder: through the surface at the nodes, near it between them.
  Held<MbFilletSurface> c(CylinderFillet());
  std::unique_ptr<MbSplineSurface> f(c->Nurbs(false));
  ASSERT_NE(f, nullptr);
  const SArray<double>& uk = f->GetUKnots();
  for (unsigned i = 0; i < uk.Count(); ++i)
    for (double v : {0.0, 0.5, 1.0}) {
      const double u = std::min(std::max(uk[i], c->GetUMin()), c->GetUMax());
      testkit::ExpectPoint(testkit::At(*f, u, v), testkit::At(*c, u, v), 1e-10);
    }
  const std::vector<double> r2 = SplitMixUnits(40, 31);
  for (size_t i = 0; i < r2.size(); i += 2) {
    const double u = c->GetUMin() + (c->GetUMax() - c->GetUMin()) * r2[i], v = r2[i + 1];
    EXPECT_LT(testkit::At(*f, u, v).DistanceToPoint(testkit::At(*c, u, v)), Math3D::approxEpsilon * 14.0);
  }
}

TEST(FilletSurface, CurveVIsTheArcOfTheSection) {
  const double r = 1.5;
  Held<MbFilletSurface> s(CornerFillet(r, r));
  std::unique_ptr<MbCurve3D> arc(s->CurveV(0.5, nullptr));
  ASSERT_NE(arc, nullptr);
  for (int k = 0; k <= 8; ++k) {
    MbCartPoint3D p;
    arc->_PointOn(arc->GetTMin() + (arc->GetTMax() - arc->GetTMin()) * k / 8, p);
    EXPECT_NEAR(p.DistanceToPoint(MbCartPoint3D(r, 1.5, r)), r, 1e-14);
  }
  MbCartPoint3D p;
  arc->_PointOn(arc->GetTMin(), p);
  testkit::ExpectPoint(p, testkit::At(*s, 0.5, 0.0), 1e-15);
  arc->_PointOn(arc->GetTMax(), p);
  testkit::ExpectPoint(p, testkit::At(*s, 0.5, 1.0), 1e-15);
}

TEST(FilletSurface, OffsetRefusesToTurnTheConcaveSideInsideOut) {
  Held<MbFilletSurface> s(CornerFillet(5.0, 5.0));
  EXPECT_EQ(s->Offset(5.0, false), nullptr);
  // Otherwise the surface base's offset answers.
  for (double d : {4.9, -3.0}) {
    std::unique_ptr<MbSurface> got(s->Offset(d, false));
    std::unique_ptr<MbSurface> base(s->MbSurface::Offset(d, false));
    EXPECT_EQ(got == nullptr, base == nullptr) << d;
  }
}

// The fillet's tangency search answers as the general search of every surface, from the same start
// (u1, v1, u2, v2), with the same result and the same parameters.
void ExpectBaseTangentNewton(const MbFilletSurface& a, const MbSurface& other, int mode,
                             const std::array<double, 4>& start) {
  double p[4] = {start[0], start[1], start[2], start[3]};
  double q[4] = {start[0], start[1], start[2], start[3]};
  const int own =
      a.SurfaceTangentNewton(other, mode, Math3D::metricAccuracy, 8, p[0], p[1], p[2], p[3], false, false);
  const int base = a.MbSurface::SurfaceTangentNewton(other, mode, Math3D::metricAccuracy, 8, q[0], q[1], q[2],
                                                     q[3], false, false);
  EXPECT_EQ(own, base) << mode;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], q[k]) << mode << " " << k;
}

TEST(FilletSurface, TwoFilletsOnOneSupportTouchWhereTheirContactCurvesCross) {
  Held<MbFilletSurface> a(CornerFillet(1.0, 1.0)); // first contact: x = 1 on the top
  MbSurface& top = const_cast<MbSurface&>(a->GetCurve1().GetSurface());
  Held<MbPlane> wall(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  Held<MbFilletSurface> b(
      new MbFilletSurface(*new MbSurfaceCurve(top, *blend::Segment(0, 1.5, 3, 1.5), true),
                          *new MbSurfaceCurve(*wall, *blend::Segment(0, 1.5, 3, 1.5), true), 1.0, 1.0));
  ASSERT_EQ(&b->GetCurve1().GetSurface(), &top);
  double u1 = 0.4, v1 = 0.1, u2 = 0.4, v2 = 0.0;
  ASSERT_EQ(a->SurfaceTangentNewton(*b, 1, Math3D::metricAccuracy, 8, u1, v1, u2, v2, false, false), 1);
  EXPECT_NEAR(u1, 0.5, 1e-12);
  EXPECT_EQ(v1, 0.0);
  EXPECT_NEAR(u2, 1.0 / 3.0, 1e-12);
  EXPECT_EQ(v2, 0.0);
  // Mode 0 with the other's v on a border takes the shortcut too; inside it does not.
  u1 = 0.4, v1 = 0.1, u2 = 0.4, v2 = 0.0;
  EXPECT_EQ(a->SurfaceTangentNewton(*b, 0, Math3D::metricAccuracy, 8, u1, v1, u2, v2, false, false), 1);
  ExpectBaseTangentNewton(*a, *b, 0, {0.4, 0.1, 0.4, 0.3});
  // A chamfer on the same support is no fillet: the shortcut is not taken in either mode.
  Held<MbChamferSurface> c(
      new MbChamferSurface(*new MbSurfaceCurve(top, *blend::Segment(0, 1.5, 3, 1.5), true),
                           *new MbSurfaceCurve(*wall, *blend::Segment(0, 1.5, 3, 1.5), true), 1.0, 1.0));
  for (int mode : {0, 1}) ExpectBaseTangentNewton(*a, *c, mode, {0.4, 0.1, 0.4, 0.0});
}

TEST(FilletSurface, CylinderAxisOfEqualStraightFillets) {
  Held<MbFilletSurface> s(CornerFillet(3.0, -3.0));
  MbAxis3D axis;
  ASSERT_TRUE(s->GetCylinderAxis(axis));
  testkit::ExpectPoint(axis.GetOrigin(), Centre(*s, 0.0), 1e-15);
  EXPECT_TRUE(axis.GetAxisZ().Colinear(MbVector3D(0, 1, 0)));
  Held<MbFilletSurface> unequal(CornerFillet(3.0, 4.0));
  EXPECT_FALSE(unequal->GetCylinderAxis(axis));
  Held<MbFilletSurface> round(CylinderFillet());
  EXPECT_FALSE(round->GetCylinderAxis(axis));
  SArray<MbPlacement3D> places;
  EXPECT_FALSE(round->CreateTangentPlacements(MbVector3D(1, 0, 0), places));
  EXPECT_EQ(places.Count(), 0u);
}

TEST(FilletSurface, CarrierChangesAndSimilarity) {
  Held<MbFilletSurface> s(CornerFillet(2.0, 5.0));
  Held<MbFilletSurface> copy(s->Duplicate());
  MbMatrix m;
  m.Scale(2.0, 2.0);
  EXPECT_TRUE(s->IsSimilarToSurface(*copy));
  ASSERT_TRUE(s->GetMatrixToSurface(*copy, m));
  EXPECT_EQ(m.El(0, 0), 1.0);
  // The top plane seen with its v reversed (its normal -z): the 2D curve mirrored, the distance
  // negated, the surface the same.
  MbSurface& top = const_cast<MbSurface&>(s->GetCurve1().GetSurface());
  Held<MbPlane> flipped(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, -1, 0)));
  MbMatrix mirror;
  mirror.Scale(1.0, -1.0);
  const MbCartPoint3D p0 = testkit::At(*s, 0.5, 0.0), p5 = testkit::At(*s, 0.5, 0.5);
  Held<MbPlane> stranger(new MbPlane());
  EXPECT_FALSE(s->ChangeCarrierBorne(*stranger, *flipped, mirror));
  ASSERT_TRUE(s->ChangeCarrierBorne(top, *flipped, mirror));
  EXPECT_EQ(s->GetDistance(true), -2.0);
  EXPECT_EQ(s->GetDistance(false), 5.0);
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.0), p0, 1e-14);
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.5), p5, 1e-14);
}

TEST(FilletSurface, FactoryAndRebuiltMiddleCurve) {
  Held<MbPlane> top(blend::TopPlane());
  Held<MbPlane> side(blend::SidePlane());
  SArray<MbCartPoint> a, b;
  a.Add(MbCartPoint(1, 0));
  a.Add(MbCartPoint(1, 3));
  b.Add(MbCartPoint(0, 1));
  b.Add(MbCartPoint(3, 1));
  Held<MbFilletSurface> s(CreateFilletSurface(*side, b, *top, a, 1.0, 1.0));
  EXPECT_NEAR(testkit::At(*s, 0.5, 0.5).DistanceToPoint(MbCartPoint3D(1, 1.5, 1)), 1.0, 1e-14);
  b.Add(MbCartPoint(4, 1));
  EXPECT_EQ(CreateFilletSurface(*side, b, *top, a, 1.0, 1.0), nullptr);
  // Init0 makes the middle curve again.
  const MbCurve3D* before = s->GetMiddleCurve();
  s->Init0();
  EXPECT_NE(s->GetMiddleCurve(), before);
  EXPECT_NEAR(testkit::At(*s, 0.5, 0.5).DistanceToPoint(MbCartPoint3D(1, 1.5, 1)), 1.0, 1e-14);
  // The Bezier middle curve passes through the middle points too.
  const int saved = Math3D::smoothCurveType;
  Math3D::smoothCurveType = 13;
  Held<MbFilletSurface> c(CylinderFillet());
  Math3D::smoothCurveType = saved;
  ASSERT_NE(c->GetMiddleCurve(), nullptr);
  MbCartPoint3D m, p, q;
  MbVector3D work, m1, m2;
  MbCartPoint uv1, uv2;
  double weight = 0.0;
  c->GetMiddlePoint(c->GetUMin(), m, p, q, work, m1, m2, uv1, uv2, weight);
  MbCartPoint3D start;
  c->GetMiddleCurve()->_PointOn(c->GetMiddleCurve()->GetTMin(), start);
  testkit::ExpectPoint(start, m, 1e-12);
}

// ---- the record ------------------------------------------------------------------------------

void UseFillet(MbFilletSurface& s) {
  double u = 0.5 * (s.GetUMin() + s.GetUMax()), v = 0.5;
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  s.DeriveU(u, v);
  s.DeriveVVV(u, v);
  s.Normal(u, v);
  s.NormalU(u, v);
  MbCube box;
  s.AddYourGabaritTo(box);
  s.StepU(u, v, 0.01);
  s.StepV(u, v, 0.01);
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
  std::unique_ptr<MbCurve3D> arc(s.CurveV(u, nullptr));
  std::unique_ptr<MbSmoothSurface> total(s.TotalDuplicate());
  writer w;
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
}

// The record by hand: the box, the contact curves, the middle curve, the distances.
std::vector<uint8_t> Record(const MbFilletSurface& s, const TapeBase* middle, double d1, double d2) {
  writer w;
  w.BeginRecord("MbFilletSurface");
  for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
  w.writeObjectPointer(&s.GetCurve1());
  w.writeObjectPointer(&s.GetCurve2());
  w.writeObjectPointer(middle);
  w << d1 << d2;
  w.EndRecord();
  return w.Bytes();
}

// A record of an old stream, whose curves are missing (their records would be old too): the box
// and the two int32 of streams below 0x0580000A, no contact curves, the two doubles of streams up
// to 0x058000F1, no middle curve, the distances 2 and 1, and the legacy list.
std::vector<uint8_t> OldRecord(int32_t version, int32_t count, int items) {
  writer w(version);
  w.BeginRecord("MbFilletSurface");
  for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
  if (version < 0x0580000A) w << int32_t(7) << int32_t(8);
  w.writeObjectPointer(nullptr);
  w.writeObjectPointer(nullptr);
  if (version <= 0x058000F1) w << 11.0 << 12.0;
  w.writeObjectPointer(nullptr);
  w << 2.0 << 1.0;
  if (version < 0x05800009) {
    w << count;
    for (int i = 0; i < items; ++i) w << 0.5 * i;
  }
  w.EndRecord();
  return w.Bytes();
}

TEST(FilletRecord, RoundTripKeepsEverything) {
  for (MbFilletSurface* made : {CornerFillet(1.0, 1.0), CornerFillet(2.0, -1.0), CylinderFillet()}) {
    Held<MbFilletSurface> s(made);
    std::unique_ptr<MbFilletSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDistance(true), s->GetDistance(true));
    EXPECT_EQ(back->GetRadius(), s->GetRadius());
    for (double v : {0.0, 0.4, 1.0})
      testkit::ExpectPoint(testkit::At(*back, 0.5, v), testkit::At(*s, 0.5, v), 0.0);
    testkit::ExpectStreamRoundTrip(*s);
  }
}

TEST(FilletRecord, StreamsBelow0x05800009HoldALegacyList) {
  struct Case {
    int32_t version;
    int32_t count;
    int items;
    bool counted;
  };
  const Case cases[] = {{0x05800008, 3, 3, true},
                        {0x05800008, 0, 0, true},
                        {0x05800009, 0, 0, true},
                        {0x05800008, 1000000, 2, false},
                        {0x05800008, -5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::vector<uint8_t> bytes = OldRecord(c.version, c.count, c.items);
    reader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.Version(), c.version);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* back = dynamic_cast<MbFilletSurface*>(got.get());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u); // the curves are missing
    EXPECT_EQ((r.ErrorWord() & tapeBadCount) == 0, c.counted) << r.ErrorWord();
    if (c.counted) {
      EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u) << "the record was read to its end";
    }
    EXPECT_EQ(back->GetDistance(true), 2.0);
    EXPECT_EQ(back->GetDistance(false), 1.0);
    ASSERT_NE(back->GetMiddleCurve(), nullptr);
    UseFillet(*back);
  }
}

TEST(FilletRecord, AMissingMiddleCurveIsDamageAndMadeAgain) {
  Held<MbFilletSurface> s(CornerFillet(1.0, 1.0));
  Held<MbPlane> plane(new MbPlane());
  for (const TapeBase* wrong :
       {static_cast<const TapeBase*>(nullptr), static_cast<const TapeBase*>(plane.obj)}) {
    const std::vector<uint8_t> bytes = Record(*s, wrong, 1.0, 1.0);
    reader r(bytes.data(), bytes.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* back = dynamic_cast<MbFilletSurface*>(got.get());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    ASSERT_NE(back->GetMiddleCurve(), nullptr);
    for (double v : {0.0, 0.5, 1.0})
      testkit::ExpectPoint(testkit::At(*back, 0.5, v), testkit::At(*s, 0.5, v), 1e-14);
    UseFillet(*back);
  }
}

TEST(FilletRecord, AMiddleCurveBeyondTheStoredMagnitudeIsTheEmptyCurveAndReadsBack) {
  // The plane and the cylinder of CylinderFillet lifted by 1e150 along z: the middle points lie
  // beyond what a stored curve may hold, so a spline through them would read back refused.
  const MbCartPoint3D far(0, 0, 1e150);
  MbPlane* floor = new MbPlane(far, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbCylinderSurface* drum = new MbCylinderSurface(MbPlacement3D(far), 5.0, 10.0);
  Held<MbFilletSurface> s(new MbFilletSurface(
      *new MbSurfaceCurve(*floor, *new MbArc(MbCartPoint(0, 0), 7.0, 0.0, M_PI, 1), true),
      *new MbSurfaceCurve(*drum, *new MbReparamCurve(*blend::Segment(0, 0.2, M_PI, 0.2), 0.0, M_PI), true),
      2.0, 2.0));
  ASSERT_NE(s->GetMiddleCurve(), nullptr);
  EXPECT_EQ(s->GetMiddleCurve()->IsA(), gt_CubicSpline3D);
  EXPECT_EQ(s->GetMiddleCurve()->GetCount(), 0);
  testkit::ExpectStreamRoundTrip(*s);
  UseFillet(*s);
  // A record without the middle curve makes it again the same way, and what it writes reads back.
  const std::vector<uint8_t> bytes = Record(*s, nullptr, 2.0, 2.0);
  reader r(bytes.data(), bytes.size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  auto* back = dynamic_cast<MbFilletSurface*>(got.get());
  ASSERT_NE(back, nullptr);
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  EXPECT_TRUE(back->IsSame(*s));
  testkit::ExpectStreamRoundTrip(*back);
  UseFillet(*back);
}

TEST(FilletRecord, ADistanceThatIsNoNumberIsDamage) {
  Held<MbFilletSurface> s(CornerFillet(1.0, 1.0));
  for (double bad : {std::nan(""), HUGE_VAL}) {
    const std::vector<uint8_t> bytes = Record(*s, s->GetMiddleCurve(), bad, 1.0);
    reader r(bytes.data(), bytes.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* back = dynamic_cast<MbFilletSurface*>(got.get());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(back->GetDistance(true), 0.0);
    EXPECT_EQ(back->GetFilletRadius(), 0.5);
    UseFillet(*back);
  }
}

TEST(FilletRecord, EveryCutOfARecordReadsWithoutAFault) {
  Held<MbFilletSurface> s(CylinderFillet());
  writer w;
  w.writeObjectPointer(s.obj);
  for (size_t n = 0; n < w.Bytes().size(); n += 3) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (auto* f = dynamic_cast<MbFilletSurface*>(got.get())) UseFillet(*f);
  }
}

} // namespace
