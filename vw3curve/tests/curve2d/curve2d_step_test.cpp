#include "vw3curve/curve2d/curve2d_step.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/parabola2d.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testkit::MakePolyline;

namespace {

const double kPi = Math::PI;

// Three segments (0,0)-(1,0), (1,0)-(1,2), (1,2)-(0,2), each over [0, 1]: contour range [0, 3].
void MakeOpenContour(MbContour& c) {
  c.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  c.AddSegment(new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(1, 2)));
  c.AddSegment(new MbLineSegment(MbCartPoint(1, 2), MbCartPoint(0, 2)));
}

TEST(Curve2DStep, CircleStepsEvenlyAroundTheRange) {
  MbCircle circle(MbCartPoint(0, 0), 10.0);
  // The chord within the sag turns by 2 acos(1 - sag / r) = 2 acos(0.999) = 0.0894, evened out to
  // the nearest whole number of steps round: 2 pi / 0.0894 = 70.2, so 70.
  EXPECT_NEAR(Step(circle, 0.3, 0.01), 2 * kPi / 70, 1e-15);
  // 10 * sag reaches the radius: 2 acos(0.9) = 0.902, lowered to pi/6.
  EXPECT_NEAR(Step(circle, 0.3, 2.0), 2 * kPi / 12, 1e-15);
  // A sag so fine that the angle falls below pi/40 is raised to it: 80 steps.
  EXPECT_NEAR(Step(circle, 0.0, 1e-6), 2 * kPi / 80, 1e-15);
  // A sag that is not positive still gives the smallest angular step, never NaN.
  EXPECT_NEAR(Step(circle, 0.0, -1.0), 2 * kPi / 80, 1e-15);
}

TEST(Curve2DStep, ArcsAndComposedKindsTakeTheBasisStep) {
  MbArc half(MbCartPoint(0, 0), 10.0, 0.0, kPi, 1);
  EXPECT_NEAR(Step(half, 0.1, 0.01), kPi / 35, 1e-14);

  MbReparamCurve unit(*new MbCircle(MbCartPoint(0, 0), 10.0), 0.0, 1.0); // 2 pi basis units per own unit
  EXPECT_NEAR(Step(unit, 0.5, 0.01), 1.0 / 70, 1e-15);

  MbEllipse round(5.0, 5.0, MbCartPoint(0, 0), 0.0);
  EXPECT_NEAR(Step(round, 0.0, 0.01), Step(MbCircle(MbCartPoint(0, 0), 5.0), 0.0, 0.01), 1e-15);
  // Nearly round: the angle of the mean radius (evened out only when the ellipse reports a radius).
  MbEllipse nearly(5.0, 5.0 * (1 + 1e-10), MbCartPoint(0, 0), 0.0);
  const double angle = 2 * std::acos(1 - 0.01 / (5.0 * (1 + 0.5e-10)));
  const double expected = nearly.GetRadius() > 1e-4 ? 2 * kPi / std::floor(2 * kPi / angle + 0.5) : angle;
  EXPECT_NEAR(Step(nearly, 0.0, 0.01), expected, 1e-12);
  MbEllipse flat(5.0, 2.0, MbCartPoint(0, 0), 0.0);
  EXPECT_EQ(Step(flat, 0.4, 0.01), flat.Step(0.4, 0.01));

  TestParabola2D parabola(1.0, -1.0, 1.0); // any other kind: its own step
  EXPECT_EQ(Step(parabola, 0.2, 0.01), parabola.Step(0.2, 0.01));
}

TEST(Curve2DStep, ContourStepEndsJustPastTheJoint) {
  MbContour c;
  MakeOpenContour(c);
  // A segment steps over its whole range; cut at the joint it lands just inside the next one.
  EXPECT_NEAR(Step(c, 0.25, 0.01), 0.75 + Math::paramEpsilon, 1e-15);
  EXPECT_NEAR(Step(c, 1.5, 0.01), 0.5 + Math::paramEpsilon, 1e-15);
  MbContour empty;
  double s = Step(empty, 0.0, 0.01); // no segment to ask: the contour's own step
  EXPECT_FALSE(std::isnan(s));
}

TEST(Curve2DLength, WholeCurveEstimates) {
  MbCircle circle(MbCartPoint(1, 1), 2.0);
  EXPECT_NEAR(GetLengthEvaluation(circle), 4 * kPi, 1e-12);
  MbEllipse ellipse(3.0, 1.0, MbCartPoint(0, 0), 0.3);
  EXPECT_DOUBLE_EQ(GetLengthEvaluation(ellipse), kPi * 4.0);
  MbEllipseArc quarter(ellipse, 0.0, kPi / 2, 1);
  EXPECT_DOUBLE_EQ(GetLengthEvaluation(quarter), 2.0 * kPi / 2);
  MbPolyline line = MakePolyline({{0, 0}, {2, 0}, {2, 3}, {6, 3}}, false);
  EXPECT_DOUBLE_EQ(GetLengthEvaluation(line), 9.0);
  MbContour c;
  MakeOpenContour(c);
  EXPECT_DOUBLE_EQ(GetLengthEvaluation(c), 4.0);
  EXPECT_EQ(GetLengthEvaluation(MbContour()), 0.0);
  MbReparamCurve re(*new MbCircle(MbCartPoint(1, 1), 2.0), 0.0, 1.0);
  EXPECT_NEAR(GetLengthEvaluation(re), 4 * kPi, 1e-12);
  EXPECT_EQ(GetLengthEvaluation(MbPointCurve(MbCartPoint(1, 2), 0, 1, false)), 0.0);

  // Extended offset of a segment of speed 2 over [-0.5, 1.25]: 2 + 2 * 0.5 + 2 * 0.25.
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(2, 0));
  MbOffsetExtendedCurve ext(seg, 0.5, -0.5, 1.25, false);
  EXPECT_NEAR(GetLengthEvaluation(ext), 3.5, 1e-12);

  // Midpoint sums of a parabola come close to the closed form.
  TestParabola2D parabola(1.0, -1.0, 2.0);
  EXPECT_NEAR(GetLengthEvaluation(parabola), parabola.ExactLength(-1.0, 2.0),
              2e-3 * parabola.ExactLength(-1, 2));
}

TEST(Curve2DLength, PolylineBetweenParameters) {
  MbPolyline line = MakePolyline({{0, 0}, {2, 0}, {2, 3}, {6, 3}}, false); // sides 2, 3, 4
  struct Case {
    double t1, t2, expected;
  };
  const Case cases[] = {
      {0.5, 2.5, 1 + 3 + 2},
      {0.5, 2.0, 1 + 3},
      {1.2, 1.7, 1.5}, // both on one side: the chord
      {2.5, 0.5, 6},   // open: swapped
      // Beyond the ends the polyline runs straight on; vertices are only those of the line.
      {-1.5, 0.5, 3 + 1},
      {-3.0, -2.0, 2},
      {2.5, 5.0, 2 + 8},
      {-1.0, 4.0, 2 + 2 + 3 + 4 + 4},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(GetLengthEvaluation(line, c.t1, c.t2), c.expected, 1e-12) << c.t1 << " " << c.t2;

  MbPolyline square = MakePolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true); // range [0, 4]
  EXPECT_NEAR(GetLengthEvaluation(square, 3.5, 0.5), 1.0, 1e-12);           // through the end
  EXPECT_NEAR(GetLengthEvaluation(square, 0.5, 3.5), 3.0, 1e-12);
  EXPECT_NEAR(GetLengthEvaluation(square, -1.5, 0.5), 2.0, 1e-12); // negative: wrapped vertices
  EXPECT_EQ(GetLengthEvaluation(MbPolyline(), 0.0, 1.0), 0.0);
}

TEST(Curve2DLength, ClosedRunsThroughEndOpenSwaps) {
  MbCircle circle(MbCartPoint(0, 0), 2.0);
  EXPECT_NEAR(GetLengthEvaluation(circle, 0.9 * 2 * kPi, 0.1 * 2 * kPi), 2.0 * 0.2 * 2 * kPi, 1e-12);
  MbArc arc(MbCartPoint(0, 0), 3.0, 0.0, 2.0, 1);
  EXPECT_NEAR(GetLengthEvaluation(arc, 1.5, 0.5), 3.0, 1e-12);
  TestParabola2D parabola(1.0, -1.0, 2.0);
  const double forward = GetLengthEvaluation(parabola, -0.5, 1.5);
  EXPECT_EQ(GetLengthEvaluation(parabola, 1.5, -0.5), forward);
  EXPECT_NEAR(forward, parabola.ExactLength(-0.5, 1.5), 2e-3 * forward);
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(3, 4));
  EXPECT_NEAR(GetLengthEvaluation(seg, -1.0, 0.5), 7.5, 1e-12); // straight kinds: the chord
  MbReparamCurve re(*new MbCircle(MbCartPoint(0, 0), 2.0), 0.0, 1.0);
  EXPECT_NEAR(GetLengthEvaluation(re, 0.25, 0.5), 2.0 * kPi / 2, 1e-12);
}

TEST(Curve2DLength, ContourBetweenParameters) {
  MbContour c;
  MakeOpenContour(c); // lengths 1, 2, 1 over [0,1], [1,2], [2,3]
  EXPECT_NEAR(GetLengthEvaluation(c, 0.25, 0.75), 0.5, 1e-15);
  EXPECT_NEAR(GetLengthEvaluation(c, 0.5, 2.5), 0.5 + 2 + 0.5, 1e-15);
  EXPECT_NEAR(GetLengthEvaluation(c, 2.5, 0.5), 3.0, 1e-15);
  // A start within paramRegion of a segment's end counts no sliver of that segment.
  EXPECT_DOUBLE_EQ(GetLengthEvaluation(c, 1.0 - 0.5 * Math3D::paramRegion, 1.5), 1.0);
  EXPECT_DOUBLE_EQ(GetLengthEvaluation(c, 0.5, 2.0 + 0.5 * Math3D::paramRegion), 0.5 + 2.0);
  EXPECT_EQ(GetLengthEvaluation(MbContour(), 0.0, 1.0), 0.0);

  // Closed: a square of four unit sides; from 3.5 to 0.5 through the seam.
  MbContour sq;
  sq.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  sq.AddSegment(new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(1, 1)));
  sq.AddSegment(new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(0, 1)));
  sq.AddSegment(new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(0, 0)));
  sq.Calculate();
  ASSERT_TRUE(sq.IsClosed());
  EXPECT_NEAR(GetLengthEvaluation(sq, 3.5, 0.5), 1.0, 1e-15);
  EXPECT_NEAR(GetLengthEvaluation(sq, 0.0, 4.0), 4.0, 1e-15);
  EXPECT_NEAR(GetLengthEvaluation(sq, -0.5, 0.5), 1.0, 1e-15);
}

TEST(Curve2DTolerance, ParamToUnitEpsilonAndRegion) {
  MbLineSegment unit(MbCartPoint(0, 0), MbCartPoint(1, 0)); // range equals length
  const double ratio = Math3D::metricRegion / Math3D::metricEpsilon;
  EXPECT_DOUBLE_EQ(GetTRegion(unit, 1e-8, 3e-8), ratio * 3e-8);
  EXPECT_NEAR(GetTRegion(unit, 1e-8, 3e-8), 20 * 3e-8, 1e-20);
  EXPECT_DOUBLE_EQ(GetTEpsilon(unit, 1e-8, 3e-8), 1e-8);
  EXPECT_DOUBLE_EQ(GetTEpsilon(unit, 0.5, 3e-8, 1e-8), 1e-8);
  EXPECT_DOUBLE_EQ(GetTRegion(unit, 0.5, 1e-8, 3e-8), ratio * 3e-8);

  MbCircle circle(MbCartPoint(0, 0), 4.0);
  EXPECT_DOUBLE_EQ(GetParamToUnit(circle), 0.25);
  EXPECT_DOUBLE_EQ(GetParamToUnit(circle, 1.0), 0.25);
  MbPointCurve dot(MbCartPoint(1, 1), 0.0, 1.0, false); // no length: the metric values
  EXPECT_EQ(GetParamToUnit(dot), 1.0);
  EXPECT_EQ(GetParamToUnit(dot, 0.5), 1.0);
  EXPECT_EQ(GetTEpsilon(dot, 1e-6, 1e-7), 1e-7);
}

TEST(SetInParamRgn, ShiftsByPeriods) {
  double t = -7.0;
  EXPECT_TRUE(SetInParamRgn(t, 0.0, 6.28, 6.28, 1e-7));
  EXPECT_NEAR(t, 5.56, 1e-12);
  t = -7.0;
  EXPECT_FALSE(SetInParamRgn(t, 0.0, 1.0, 6.28, 1e-7)); // crossed over the range
  EXPECT_NEAR(t, 5.56, 1e-12);
  t = 20.0;
  EXPECT_TRUE(SetInParamRgn(t, 0.0, 6.28, 6.28, 1e-7));
  EXPECT_NEAR(t, 20.0 - 3 * 6.28, 1e-12);
  t = 0.5;
  EXPECT_TRUE(SetInParamRgn(t, 0.0, 1.0, 6.28, 1e-7));
  EXPECT_EQ(t, 0.5);
  t = 1.0 + 5e-8; // within eps
  EXPECT_TRUE(SetInParamRgn(t, 0.0, 1.0, 6.28, 1e-7));
  EXPECT_EQ(t, 1.0 + 5e-8);
}

TEST(SetInParamRgn, EndsForBadPeriodAndFarValues) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double period : {0.0, -6.28, inf, std::nan("")}) {
    double t = -7.0;
    EXPECT_FALSE(SetInParamRgn(t, 0.0, 6.28, period, 1e-7)) << period;
    EXPECT_EQ(t, -7.0);
    t = 3.0;
    EXPECT_TRUE(SetInParamRgn(t, 0.0, 6.28, period, 1e-7)); // already inside
  }
  for (double bad : {inf, -inf}) {
    double t = bad;
    EXPECT_FALSE(SetInParamRgn(t, 0.0, 6.28, 6.28, 1e-7));
    EXPECT_EQ(t, bad);
  }
  double t = std::nan("");
  EXPECT_FALSE(SetInParamRgn(t, 0.0, 6.28, 6.28, 1e-7));
  t = 1e6 * 2 * kPi + 1.0;
  EXPECT_TRUE(SetInParamRgn(t, 0.0, 2 * kPi, 2 * kPi, 1e-7));
  EXPECT_NEAR(t, 1.0, 1e-8);
  t = -1e300;
  EXPECT_TRUE(SetInParamRgn(t, 0.0, 2 * kPi, 2 * kPi, 1e-7));
  EXPECT_GE(t, 0.0);
  EXPECT_LE(t, 2 * kPi);
}

TEST(CurvatureStep, FromCurvatureWithinBounds) {
  MbCircle circle(MbCartPoint(0, 0), 10.0);
  // Curvature 0.1, speed 10: sqrt(2 sag / k - sag^2) / 10.
  EXPECT_NEAR(CurvatureStep(circle, 1.0, 0.01), std::sqrt(0.2 - 1e-4) / 10, 1e-12);
  EXPECT_NEAR(CurvatureStep(circle, 1.0, 100.0), 0.05 * 2 * kPi, 1e-12); // largest on a closed curve
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(1, 0));
  EXPECT_DOUBLE_EQ(CurvatureStep(seg, 0.5, 0.01), 0.25); // straight: largest on an open curve
  EXPECT_DOUBLE_EQ(CurvatureStep(seg, 1.5, 0.01), 0.25); // beyond the end
  EXPECT_DOUBLE_EQ(CurvatureStep(seg, -0.5, 0.01), 0.5); // before the start: back to tmin
  TestParabola2D parabola(1.0, -1.0, 1.0);
  const double s = CurvatureStep(parabola, 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(s, Math3D::paramDeltaMin * 2.0); // tiny sag: the smallest step
}

// A curve whose deviation step is useless: the walks must still end.
TEST(Curve2DLength, WalkEndsForBadDeviationSteps) {
  for (double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), 1e-300}) {
    BadStepParabola2D curve(step);
    // One midpoint pass over [-1, 1]: the speed at t = 0 is 1.
    EXPECT_DOUBLE_EQ(GetLengthEvaluation(curve), 2.0) << step;
    EXPECT_DOUBLE_EQ(GetLengthEvaluation(curve, -1.0, 0.0), std::hypot(1.0, -1.0)) << step;
  }
}

} // namespace
