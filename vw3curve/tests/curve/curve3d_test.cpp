// The curve interface and its default algorithms, checked on test curves with closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/curve.h"
#include "testkit/expect3d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve3d.h"

using namespace testkit;

namespace {

const double kPi = 3.141592653589793;

} // namespace

// The test shapes must be right for the closed forms below to mean anything: their derivatives
// against finite differences, inside the range by the correcting forms and beyond the ends of
// an open curve by the extending forms (the default continuation along the end tangent).
TEST(TestCurves3D, DerivativesMatchFiniteDifferences) {
  TestHelix3D helix(1.5, 0.4, -1.0, 9.0);
  TestParabola3D par(0.7, -2.0, 2.0);
  TestStraight3D line(MbCartPoint3D(1, 2, 3), MbVector3D(1, -1, 2), -1.0, 3.0);
  TestHelix3D moved(2.0, 0.3, 0.0, 6.0);
  moved.Rotate(MbAxis3D(MbCartPoint3D(1, 0, 0), MbVector3D(1, 1, 1)), 0.8);
  moved.Move(MbVector3D(-1, 2, 0.5));
  TestParabola3D back(1.2, -1.0, 1.5);
  back.Inverse();
  for (const TestCurve3D* c : std::initializer_list<const TestCurve3D*>{&helix, &par, &line, &moved, &back}) {
    SCOPED_TRACE(c->IsA());
    const double a = c->GetTMin(), b = c->GetTMax();
    for (double f : {0.05, 0.3, 0.61, 0.95}) ExpectCorrectingDerivatives(*c, a + f * (b - a), 1e-5);
    for (double t : {a - 1.0, b + 0.5}) ExpectExtendingDerivatives(*c, t, 1e-5);
  }
}

TEST(Curve3D, NonCorrectingFormsContinueAnOpenCurve) {
  TestParabola3D par(1.0, 0.0, 1.0);
  double t = 1.0;
  MbCartPoint3D end = par.PointOn(t);
  t = 1.0;
  MbVector3D d = par.FirstDer(t);
  MbCartPoint3D p;
  par._PointOn(2.0, p);
  ExpectPoint(p, end + d, 1e-14);
  par._PointOn(-0.5, p);
  ExpectPoint(p, -0.5, 0.0, 0.0, 1e-14); // start (0, 0) minus half the start derivative (1, 0)

  MbVector3D v;
  par._FirstDer(3.0, v);
  ExpectVector(v, 1.0, 2.0, 0.0, 1e-14);
  par._SecondDer(3.0, v);
  EXPECT_EQ(v.Length(), 0.0);
  par._ThirdDer(-1.0, v);
  EXPECT_EQ(v.Length(), 0.0);
  // The normal outside still comes from the nearer end.
  MbVector3D n, nEnd;
  par._Normal(3.0, n);
  t = 1.0;
  par.Normal(t, nEnd);
  EXPECT_NEAR((n - nEnd).Length(), 0.0, 1e-14);
  EXPECT_NEAR(n.Length(), 1.0, 1e-14);

  // A closed curve gives the point of the wrapped parameter.
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  circle._PointOn(2 * kPi + 1.0, p);
  ExpectPoint(p, std::cos(1.0), std::sin(1.0), 0.0, 1e-12);
}

TEST(Curve3D, FrameOfAHelix) {
  const double r = 2.0, c = 0.5;
  TestHelix3D helix(r, c, 0.0, 10.0);
  double t = 1.3;
  MbVector3D T, N, B;
  helix.Tangent(t, T);
  helix.Normal(t, N);
  helix.BNormal(t, B);
  double v = std::sqrt(r * r + c * c);
  EXPECT_NEAR((T - MbVector3D(-r * std::sin(t), r * std::cos(t), c) / v).Length(), 0.0, 1e-14);
  EXPECT_NEAR((N - MbVector3D(-std::cos(t), -std::sin(t), 0.0)).Length(), 0.0, 1e-14);
  EXPECT_NEAR((B - (T | N)).Length(), 0.0, 1e-14);
  EXPECT_NEAR(helix.Curvature(t), r / (r * r + c * c), 1e-14);
  EXPECT_NEAR(helix.CrvtDer(t), 0.0, 1e-14);
}

TEST(Curve3D, StationaryCurveHasNoTangentAndNoCurvature) {
  TestStraight3D still(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 0), 0.0, 1.0);
  double t = 0.5;
  MbVector3D T;
  still.Tangent(t, T);
  EXPECT_EQ(T.Length(), 0.0);
  EXPECT_EQ(still.Curvature(0.5), 0.0);
  EXPECT_EQ(still.CrvtDer(0.5), 0.0);
}

TEST(Curve3D, CurvatureAndItsDerivativeOfAParabola) {
  // The curvature against its closed form, its derivative against a central difference.
  TestParabola3D par(0.7, -2.0, 2.0);
  for (double s : {-1.5, -0.3, 0.4, 1.1}) {
    const double h = 1e-5;
    double fd = (par.Curvature(s + h) - par.Curvature(s - h)) / (2 * h);
    EXPECT_NEAR(par.CrvtDer(s), fd, 1e-6) << s;
    double k = 2 * 0.7 / std::pow(1 + 4 * 0.49 * s * s, 1.5);
    EXPECT_NEAR(par.Curvature(s), k, 1e-13) << s;
  }
}

TEST(Curve3D, SetInParamRegionWrapsAClosedCurveAndClampsAnOpenOne) {
  TestHelix3D closed(1.0, 0.0, 0.0, 1.0, true);
  TestParabola3D open(1.0, 0.0, 1.0);
  struct Case {
    double in, closedOut, openOut;
  } cases[] = {{-0.25, 0.75, 0.0},
               {2.5, 0.5, 1.0},
               {0.4, 0.4, 0.4},
               {0.5 * Math3D::paramEpsilon, 0.0, 0.0},
               {1.0 - 0.5 * Math3D::paramEpsilon, 1.0, 1.0},
               {-7.25, 0.75, 0.0}};
  for (const Case& c : cases) {
    double a = c.in, b = c.in;
    EXPECT_TRUE(closed.SetInParamRegion(a));
    EXPECT_TRUE(open.SetInParamRegion(b));
    EXPECT_NEAR(a, c.closedOut, 1e-15) << c.in;
    EXPECT_NEAR(b, c.openOut, 1e-15) << c.in;
  }
  double snapped = 1.0 - 0.5 * Math3D::paramEpsilon;
  open.SetInParamRegion(snapped);
  EXPECT_EQ(snapped, 1.0);
  // A parameter that is no number has no place in the range; a degenerate range gives false.
  double bad = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(closed.SetInParamRegion(bad));
  double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(closed.SetInParamRegion(inf));
  TestParabola3D point(1.0, 0.5, 0.5);
  double any = 3.0;
  EXPECT_FALSE(point.SetInParamRegion(any));
}

TEST(Curve3D, ParamLocationHasNoTolerance) {
  TestParabola3D open(1.0, 0.0, 1.0);
  EXPECT_EQ(open.ParamLocation(-1e-300), -1);
  EXPECT_EQ(open.ParamLocation(0.0), 0);
  EXPECT_EQ(open.ParamLocation(1.0), 0);
  EXPECT_EQ(open.ParamLocation(1.0 + 1e-15), 1);
}

TEST(Curve3D, LimitPointIsTheEndForTwoAndTheStartOtherwise) {
  TestParabola3D par(1.0, -1.0, 2.0);
  ExpectPoint(par.GetLimitPoint(0), -1.0, 1.0, 0.0, 0.0);
  ExpectPoint(par.GetLimitPoint(1), -1.0, 1.0, 0.0, 0.0);
  ExpectPoint(par.GetLimitPoint(2), 2.0, 4.0, 0.0, 0.0);
}

TEST(Curve3D, CheckParameterSkipsAParameterWithinEps) {
  TestParabola3D par(1.0, -1.0, 2.0);
  SArray<double> params;
  par.CheckParameter(params, 0.5, 0.1);
  par.CheckParameter(params, 0.55, 0.1);
  par.CheckParameter(params, 0.7, 0.1);
  ASSERT_EQ(params.Count(), 2u);
  EXPECT_EQ(params[0], 0.5);
  EXPECT_EQ(params[1], 0.7);
}

TEST(Curve3D, ParameterTolerancesFollowTheSpeed) {
  // A helix runs at a constant speed.
  const double v = std::sqrt(4.0 + 0.25);
  TestHelix3D helix(2.0, 0.5, 0.0, 6.0);
  EXPECT_NEAR(helix.GetParamToUnit(), 1.0 / v, 1e-3 / v);
  EXPECT_NEAR(helix.GetParamToUnit(2.0), 1.0 / v, 1e-15);
  EXPECT_NEAR(helix.GetTEpsilon(2.0), Math3D::metricEpsilon / v, 1e-20);
  EXPECT_NEAR(helix.GetTRegion(2.0), Math3D::metricRegion / v, 1e-20);
}

TEST(Curve3D, DefaultsOfAGeneralCurve) {
  TestHelix3D helix(2.0, 0.5, 0.0, 6.0);
  EXPECT_EQ(helix.GetCount(), 8);
  EXPECT_EQ(helix.GetRadius(), 0.0);
  EXPECT_FALSE(helix.IsPlanar());
  EXPECT_EQ(&helix.GetBasisCurve(), &helix);
}

TEST(Curve3D, PeriodicWhenClosedWithMeetingEnds) {
  EXPECT_TRUE(TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true).IsPeriodic());
  EXPECT_FALSE(TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, false).IsPeriodic());
  EXPECT_FALSE(TestHelix3D(1.0, 0.0, 0.0, kPi, true).IsPeriodic()); // ends apart
}

TEST(Curve3D, StepsStayWithinTheirBounds) {
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  TestParabola3D par(3.0, 0.0, 1.0);
  for (double sag : {1e-6, 1e-3, 0.1, 10.0}) {
    for (double t = 0.0; t <= 1.0; t += 0.05) {
      double s1 = circle.Step(t * 2 * kPi, sag), s2 = circle.DeviationStep(t * 2 * kPi, sag);
      for (double s : {s1, s2}) {
        EXPECT_LE(s, 0.05 * 2 * kPi + 1e-15);
        EXPECT_GE(s, Math3D::paramDeltaMin * 2 * kPi - 1e-15);
      }
      double p1 = par.Step(t, sag), p2 = par.DeviationStep(t, sag);
      for (double s : {p1, p2}) {
        EXPECT_LE(s, 0.25);
        EXPECT_GE(s, Math3D::paramDeltaMin);
      }
    }
  }
  // Beyond an open curve: the largest step after it, the way back before it.
  const double s = Math3D::paramDeltaMin;
  EXPECT_EQ(par.Step(1.0 + 2 * s, 0.01), 0.25);
  EXPECT_EQ(par.DeviationStep(1.0 + 2 * s, 0.01), 0.25);
  EXPECT_NEAR(par.Step(-1.0, 0.01), 1.0, 1e-15);
  EXPECT_NEAR(par.DeviationStep(-0.5, 0.01), 0.5, 1e-15);

  // Closed forms on a circle of radius 2 (open, range 0..4): the chord within sag, and the
  // half sag where the sag is too large for the curvature. Speed 2, curvature 1/2.
  TestHelix3D arc(2.0, 0.0, 0.0, 4.0, false);
  const double sag = 0.01, k = 0.5;
  EXPECT_NEAR(arc.Step(3.0, sag), std::sqrt(2 * sag / k - sag * sag) / 2.0, 1e-14);
  EXPECT_NEAR(arc.Step(3.0, 2.5), 0.5 * 2.5 / 2.0, 1e-14);
  // The tangent turns by one radian per unit of parameter.
  EXPECT_NEAR(arc.DeviationStep(3.0, 0.3), 0.3, 1e-14);
  // A straight curve takes the largest step.
  TestStraight3D line(MbCartPoint3D(0, 0, 0), MbVector3D(1, 1, 0), 0.0, 4.0);
  EXPECT_EQ(line.Step(1.0, 0.01), 1.0);
  EXPECT_EQ(line.DeviationStep(1.0, 0.01), 1.0);
  // A stationary curve: the largest step when it stays stationary.
  TestStraight3D still(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 0), 0.0, 4.0);
  EXPECT_EQ(still.DeviationStep(1.0, 0.01), 1.0);
}

TEST(Curve3D, LengthsAgainstClosedForms) {
  const double r = 1.5, c = 0.4;
  TestHelix3D helix(r, c, -1.0, 9.0);
  const double v = std::sqrt(r * r + c * c);
  EXPECT_NEAR(helix.CalculateMetricLength(), 10.0 * v, 1e-10);
  EXPECT_NEAR(helix.GetMetricLength(), 10.0 * v, 1e-10);
  EXPECT_NEAR(helix.CalculateLength(2.0, 5.5), 3.5 * v, 1e-10);
  EXPECT_EQ(helix.CalculateLength(5.5, 2.0), helix.CalculateLength(2.0, 5.5));
  EXPECT_EQ(helix.CalculateLength(3.0, 3.0), 0.0);
  EXPECT_NEAR(helix.GetLengthEvaluation(), 10.0 * v, 1e-9);

  TestParabola3D par(2.0, -1.0, 1.5);
  EXPECT_NEAR(par.CalculateMetricLength(), par.ExactLength(-1.0, 1.5), 1e-9);
  EXPECT_NEAR(par.CalculateLength(0.2, 0.9), par.ExactLength(0.2, 0.9), 1e-10);
  EXPECT_NEAR(par.GetLengthEvaluation(), par.ExactLength(-1.0, 1.5), 1e-2 * par.ExactLength(-1.0, 1.5));
}

TEST(Curve3D, WeightCentreOfTwoTurnsOfAHelixIsOnTheAxis) {
  const double r = 1.0, c = 0.3;
  TestHelix3D helix(r, c, 0.0, 4 * kPi);
  MbCartPoint3D centre;
  helix.CalculateWeightCentre(centre);
  ExpectPoint(centre, 0.0, 0.0, c * 2 * kPi, 1e-9);
}

TEST(Curve3D, DistanceAlongMatchesTheArcLength) {
  const double r = 1.0, c = 0.3;
  TestHelix3D helix(r, c, 0.0, 4 * kPi);
  const double v = std::sqrt(r * r + c * c);
  double t = 1.0;
  EXPECT_TRUE(helix.DistanceAlong(t, 0.0, 1));
  EXPECT_EQ(t, 1.0);
  EXPECT_TRUE(helix.DistanceAlong(t, 2.0 * v, 1));
  EXPECT_NEAR(t, 3.0, 1e-6);
  t = 1.0;
  EXPECT_TRUE(helix.DistanceAlong(t, -2.0 * v, 1)); // the sense decides, not the sign
  EXPECT_NEAR(t, 3.0, 1e-6);
  t = 5.0;
  EXPECT_TRUE(helix.DistanceAlong(t, 1.5 * v, -1));
  EXPECT_NEAR(t, 3.5, 1e-6);

  // Beyond an open curve the walk runs on along the end tangent.
  TestParabola3D par(1.0, 0.0, 1.0);
  t = 1.0;
  EXPECT_TRUE(par.DistanceAlong(t, 2.0, 1));
  EXPECT_NEAR(t, 1.0 + 2.0 / std::sqrt(5.0), 1e-6);
  // Along the curve itself, against the closed-form length.
  t = 0.0;
  EXPECT_TRUE(par.DistanceAlong(t, par.ExactLength(0.0, 0.8), 1));
  EXPECT_NEAR(t, 0.8, 1e-6);
}

TEST(Curve3D, BoxReachesExtremesBetweenSamples) {
  const double r = 2.0, c = 0.25;
  // The extremes of x (t = pi, 2 pi) and y (pi/2, 3 pi/2, 5 pi/2) lie between walk samples.
  TestHelix3D helix(r, c, 0.3, 7.0);
  MbCube box;
  helix.CalculateGabarit(box);
  ExpectPoint(box.pmin, -r, -r, c * 0.3, 1e-10);
  ExpectPoint(box.pmax, r, r, c * 7.0, 1e-10);

  // The walk's points alone fall short: none lands on an extreme.
  double sampledMaxX = -1e300;
  double t = 0.3;
  while (t < 7.0) {
    double u = t;
    sampledMaxX = std::max(sampledMaxX, helix.PointOn(u).x);
    t += helix.DeviationStep(t, Math3D::deviateSag);
  }
  EXPECT_LT(sampledMaxX, r - 1e-6);

  // AddYourGabaritTo unites; GetGabarit writes the whole box.
  MbCube unite(MbCartPoint3D(10, 10, 10), MbCartPoint3D(11, 11, 11));
  helix.AddYourGabaritTo(unite);
  ExpectPoint(unite.pmin, -r, -r, c * 0.3, 1e-10);
  ExpectPoint(unite.pmax, 11, 11, 11, 0.0);
  MbCube whole(MbCartPoint3D(10, 10, 10), MbCartPoint3D(11, 11, 11));
  helix.GetGabarit(whole);
  ExpectPoint(whole.pmax, r, r, c * 7.0, 1e-10);
}

TEST(Curve3D, IsoclinesOfAHelix) {
  TestHelix3D helix(1.0, 0.5, 0.3, 7.0);
  SArray<double> params;
  helix.GetIsoclinal(MbVector3D(1, 0, 0), params); // x' = -sin t = 0
  ASSERT_EQ(params.Count(), 2u);
  EXPECT_NEAR(params[0], kPi, 1e-9);
  EXPECT_NEAR(params[1], 2 * kPi, 1e-9);
  // Appends, never empties, and skips what is held already.
  SArray<double> held;
  held.Add(2 * kPi + 1e-10);
  helix.GetIsoclinal(MbVector3D(1, 0, 0), held);
  ASSERT_EQ(held.Count(), 2u);
  EXPECT_NEAR(held[1], kPi, 1e-9);

  double t = 4.5;
  EXPECT_EQ(helix.IsoclinalNewton(MbVector3D(0, 1, 0), 16, t), 1); // y' = cos t = 0
  EXPECT_NEAR(t, 1.5 * kPi, 1e-9);
  // Along z the tangent never turns orthogonal.
  t = 3.0;
  EXPECT_EQ(helix.IsoclinalNewton(MbVector3D(0, 0, 1), 16, t), -1);
}

TEST(Curve3D, PolygonWithinSagEndsAtTmax) {
  TestHelix3D helix(3.0, 0.2, 0.1, 9.7);
  for (double sag : {0.1, 0.01, 0.001}) {
    MbPolygon3D poly;
    poly.Add(MbFloatPoint3D(100.0, 0.0, 0.0)); // appended after what is there
    helix.CalculatePolygon(sag, poly);
    ASSERT_GT(poly.Count(), 3u);
    EXPECT_EQ(poly[0].x, 100.0f);
    double t = 0.1;
    MbFloatPoint3D first(helix.PointOn(t));
    t = 9.7;
    MbFloatPoint3D last(helix.PointOn(t));
    EXPECT_EQ(poly[1].x, first.x);
    EXPECT_EQ(poly[poly.Count() - 1].x, last.x);
    EXPECT_EQ(poly[poly.Count() - 1].y, last.y);
    EXPECT_EQ(poly[poly.Count() - 1].z, last.z);
    EXPECT_EQ(poly.Capacity(), poly.Count()); // storage cut to the count

    // Every chord stays within the sag of the curve between its ends: sample the curve
    // between the parameters of consecutive points.
    double worst = 0.0;
    double a = 0.1;
    for (unsigned i = 2; i < poly.Count(); ++i) {
      double b = a + helix.Step(a, sag);
      if (b > 9.7 - Math3D::paramEpsilon) b = 9.7;
      MbCartPoint3D p0 = poly[i - 1].GetCartPoint(), p1 = poly[i].GetCartPoint();
      MbVector3D chord = p1 - p0;
      for (int k = 1; k < 20; ++k) {
        double u = a + (b - a) * k / 20.0;
        MbVector3D w = helix.PointOn(u) - p0;
        double along = (w * chord) / chord.Length2();
        worst = std::max(worst, (w - chord * along).Length());
      }
      a = b;
    }
    EXPECT_LE(worst, sag * 1.001 + 1e-5) << sag;
  }
}

TEST(Curve3D, MeshHoldsThePolygonOfTheCurve) {
  TestHelix3D helix(3.0, 0.2, 0.1, 9.7);
  MbMesh mesh;
  helix.CalculateMesh(0.01, mesh);
  ASSERT_EQ(mesh.PolygonsCount(), 1u);
  EXPECT_EQ(mesh.item, &helix);
  EXPECT_EQ(mesh.itemType, mit_Curve3D);
  MbPolygon3D poly;
  helix.CalculatePolygon(0.01, poly);
  const MbPolygon3D& held = *mesh.GetPolygon(0);
  ASSERT_EQ(held.Count(), poly.Count());
  for (unsigned i = 0; i < poly.Count(); ++i) ExpectPoint(held[i], poly[i].x, poly[i].y, poly[i].z, 0.0);
}

// A step that is not finite and positive ends every walk with what it has.
TEST(Curve3D, WalkStopsOnABadStep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double step : {nan, inf, -inf, 0.0, -0.5}) {
    BadStepStraight3D c(step);
    MbPolygon3D poly;
    c.CalculatePolygon(0.01, poly);
    EXPECT_GE(poly.Count(), 1u);
    EXPECT_LE(poly.Count(), 2u);
    EXPECT_TRUE(std::isfinite(c.GetLengthEvaluation()));
    EXPECT_TRUE(std::isfinite(c.CalculateLength(0.0, 1.0)));
    MbCube box;
    c.CalculateGabarit(box);
    EXPECT_FALSE(box.IsEmpty());
    SArray<double> params;
    c.PointProjection(MbCartPoint3D(0.5, 1, 0), params, false);
    c.GetIsoclinal(MbVector3D(0, 1, 0), params);
    double t = 0.0;
    c.NearPointProjection(MbCartPoint3D(0.5, 1, 0), t, false);
    EXPECT_TRUE(std::isfinite(t));
    c.IsSpaceSame(c, false);
    c.IsStraight();
    MbCartPoint3D centre;
    c.CalculateWeightCentre(centre);
    TestStraight3D other(MbCartPoint3D(0.5, -1, 0), MbVector3D(0, 1, 0), 0.0, 2.0);
    SArray<double> t1s, t2s;
    c.CurveIntersection(other, t1s, t2s);
    c.CurveCrossing(other, t1s, t2s);
    double u1, u2, dist;
    c.NearestPoints(other, u1, u2, false, false, dist);
    EXPECT_TRUE(std::isfinite(dist));
    double angle;
    c.DistanceToPlace(MbPlacement3D(), t, angle);
  }
}

TEST(Curve3D, StraightWhenTheWalkStaysOnOneLine) {
  EXPECT_TRUE(TestStraight3D(MbCartPoint3D(1, 2, 3), MbVector3D(1, -1, 2), -1.0, 3.0).IsStraight());
  EXPECT_FALSE(TestHelix3D(1.0, 0.5, 0.0, 3.0).IsStraight());
  EXPECT_FALSE(TestParabola3D(1e-3, -1.0, 1.0).IsStraight());
  // All points coincide: not straight.
  EXPECT_FALSE(TestStraight3D(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 0), 0.0, 1.0).IsStraight());
}

TEST(Curve3D, DegenerateBelowParamEpsilon) {
  EXPECT_TRUE(TestParabola3D(1.0, 0.5, 0.5 + 0.5 * Math3D::paramEpsilon).IsDegenerate());
  EXPECT_FALSE(TestParabola3D(1.0, 0.5, 0.5 + 2 * Math3D::paramEpsilon).IsDegenerate());
}

TEST(Curve3D, TrimmedDuplicatesTheWholeCurve) {
  TestParabola3D par(1.0, -1.0, 2.0);
  std::unique_ptr<MbCurve3D> same(par.Trimmed(-1.0, 2.0, 1));
  ASSERT_NE(same, nullptr);
  EXPECT_TRUE(same->IsSame(par));
  EXPECT_EQ(same->GetUseCount(), 0);
  std::unique_ptr<MbCurve3D> back(par.Trimmed(2.0, -1.0, -1)); // backwards from t1 to t2
  ASSERT_NE(back, nullptr);
  ExpectPoint(back->GetLimitPoint(1), par.GetLimitPoint(2), 1e-15);
  ExpectPoint(back->GetLimitPoint(2), par.GetLimitPoint(1), 1e-15);
}

TEST(Curve3D, TrimmedPieceIsATrimmedCurve) {
  TestParabola3D par(1.0, -1.0, 2.0);
  struct Case {
    double t1, t2;
    int sense;
  } cases[] = {{0.0, 1.0, 1}, {1.0, 0.0, -1}};
  for (const Case& c : cases) {
    std::unique_ptr<MbCurve3D> piece(par.Trimmed(c.t1, c.t2, c.sense));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->IsA(), gt_TrimmedCurve3D);
    EXPECT_EQ(piece->GetUseCount(), 0);
    // Its own parameter runs from 0 over |t2 - t1| and maps to t1 + sense * t on the curve.
    EXPECT_NEAR(piece->GetTMin(), 0.0, 1e-15);
    EXPECT_NEAR(piece->GetTMax(), 1.0, 1e-15);
    for (double f : {0.0, 0.4, 1.0}) {
      double t = c.t1 + c.sense * f, s = f;
      ExpectPoint(piece->PointOn(s), par.PointOn(t), 1e-12);
    }
  }
}

TEST(Curve3D, TrimmedDegenerateRangeIsALineSegment) {
  TestParabola3D par(1.0, -1.0, 2.0);
  std::unique_ptr<MbCurve3D> seg(par.Trimmed(0.5, 0.5, 1));
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->IsA(), gt_LineSegment3D);
  double t = 0.5;
  ExpectPoint(seg->GetLimitPoint(1), par.PointOn(t), 1e-15);
  ExpectPoint(seg->GetLimitPoint(2), par.PointOn(t), 1e-15);
}

TEST(Curve3D, InverseDuplicateRunsBackwardsCurveDuplicateIsTheSame) {
  TestParabola3D par(1.0, -1.0, 2.0);
  std::unique_ptr<MbCurve3D> inv(par.InverseDuplicate());
  ExpectPoint(inv->GetLimitPoint(1), 2.0, 4.0, 0.0, 1e-15);
  ExpectPoint(inv->GetLimitPoint(2), -1.0, 1.0, 0.0, 1e-15);
  std::unique_ptr<MbCurve3D> dup(par.CurveDuplicate());
  EXPECT_TRUE(dup->IsSame(par));
}

TEST(Curve3D, BreakInfoOfAnOpenAndAClosedCurve) {
  MbBreakInfo info;
  info.params.Add(7.0);
  info.items.Add(MbBreakItem(1));
  TestParabola3D par(1.0, -1.0, 2.0);
  EXPECT_TRUE(par.GetBreakInfo(info));
  ASSERT_EQ(info.Count(), 2u);
  EXPECT_EQ(info.Param(0), -1.0);
  EXPECT_EQ(info.Param(1), 2.0);
  EXPECT_EQ(info.Kind(0), 2);
  EXPECT_EQ(info.Kind(1), 2);
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  EXPECT_TRUE(circle.GetBreakInfo(info));
  EXPECT_EQ(info.Count(), 0u);
  EXPECT_TRUE(info.closed);
  EXPECT_NEAR(info.period, 2 * kPi, 1e-15);
}

TEST(Curve3D, ScaleTransformsTheCurveAndKeepsTheParameter) {
  TestParabola3D par(1.0, -1.0, 2.0);
  double factor = 42.0;
  EXPECT_FALSE(par.Scale(2.0, 3.0, 4.0, factor));
  EXPECT_EQ(factor, 42.0);
  ExpectPoint(par.GetLimitPoint(2), 4.0, 12.0, 0.0, 1e-14);
  ExpectPoint(par.GetLimitPoint(1), -2.0, 3.0, 0.0, 1e-14);
}

TEST(Curve3D, MapOntoAPlacementIsTheFlatCurve) {
  // A parabola in the plane z = 0 maps onto the placement at height 2 as the same (x, y) curve,
  // within the sag.
  const double sag = 0.01;
  TestParabola3D par(1.0, -1.0, 2.0);
  MbPlacement3D place(MbCartPoint3D(0, 0, 2));
  std::unique_ptr<MbCurve2D> map(par.GetMap(place, sag, nullptr));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetUseCount(), 0);
  ExpectPoint(map->GetLimitPoint(1), -1.0, 1.0, 1e-9);
  ExpectPoint(map->GetLimitPoint(2), 2.0, 4.0, 1e-9);
  for (int i = 0; i <= 20; ++i) {
    double u = map->GetTMin() + (map->GetTMax() - map->GetTMin()) * i / 20.0;
    MbCartPoint q;
    map->PointOn(u, q);
    EXPECT_NEAR(q.y, q.x * q.x, sag) << u;
  }
}
