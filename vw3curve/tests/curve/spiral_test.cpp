// Cone and curve spirals, checked against closed forms, finite differences and each other.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/spiral.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"
#include "vw3curve/tests/curve/stream_check3d.h"

using curve3d_test::At;
using curve3d_test::ExpectSame;

namespace {

const double kPi = 3.141592653589793;
const double kEps = Math3D::metricEpsilon;

// An oblique placement with axes of lengths 1.5 (x, y) and 2 (z): the formulas take them as they
// stand.
MbPlacement3D Oblique() {
  MbPlacement3D pl(MbCartPoint3D(1, -2, 0.5), MbVector3D(0.3, 0.2, 1.0), MbVector3D(1.0, -0.4, 0.1), false);
  pl.axisX *= 1.5;
  pl.axisY *= 1.5;
  pl.axisZ *= 2.0;
  return pl;
}

// A 2D segment that counts the points asked of it.
class CountedSegment : public MbLineSegment {
public:
  CountedSegment(const MbCartPoint& a, const MbCartPoint& b) : MbLineSegment(a, b) {}
  MbCurve2D* Duplicate() const override { return new CountedSegment(*this); }
  void _PointOn(double t, MbCartPoint& p) const override {
    ++points;
    MbLineSegment::_PointOn(t, p);
  }
  mutable int points = 0;
};

// The upper half of the circle of radius 4 about (5, 0), clockwise from angle 2.8 to 0.35: x grows
// along it while its parameter is not x, so the radius needs the Newton search.
MbArc* NewRadiusArc() { return new MbArc(MbCartPoint(5.0, 0.0), 4.0, 2.8, 0.35, -1); }

double ArcRadiusAt(double height) { return std::sqrt(16.0 - (height - 5.0) * (height - 5.0)); }

} // namespace

// ---- ranges and counts ----------------------------------------------------------------------

TEST(Spiral, RangeFromHeightAndStep) {
  const MbPlacement3D unit;
  MbConeSpiral five(unit, 1.0, 1.0, 10.0, 2.0);
  EXPECT_EQ(five.GetTMin(), 0.0);
  EXPECT_NEAR(five.GetTMax(), 10.0 * kPi, 1e-12);
  EXPECT_FALSE(five.IsClosed());

  // The constructor divides by the length of the z axis; Init(height, step) does not.
  MbPlacement3D tall;
  tall.axisZ *= 2.0;
  MbConeSpiral halved(tall, 1.0, 1.0, 10.0, 2.0);
  EXPECT_NEAR(halved.GetTMax(), 5.0 * kPi, 1e-12);
  halved.Init(1.0, 1.0, 10.0, 2.0);
  EXPECT_NEAR(halved.GetTMax(), 10.0 * kPi, 1e-12);

  // From three points: axis towards p1, x towards p2; the radius is p2's distance from the axis.
  MbConeSpiral pts(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 6), MbCartPoint3D(3, 0, 2), 3.0, false);
  EXPECT_NEAR(pts.GetTMax(), 4.0 * kPi, 1e-12);
  EXPECT_NEAR(pts.GetSpiralRadius(0.0), 3.0, 1e-12);
  EXPECT_EQ(pts.GetTanAngle(), 0.0);
  ExpectSame(At(pts, 0.0), MbCartPoint3D(3, 0, 0));
  ExpectSame(At(pts, 4.0 * kPi), MbCartPoint3D(3, 0, 6));
}

TEST(Spiral, GetCountByTurns) {
  const MbPlacement3D unit;
  const struct {
    double tmin, tmax;
    int count;
  } cases[] = {{0.0, 10 * kPi, 60}, {0.0, 1.0, 10}, {0.0, 0.01, 2}, {2.0, 2.0 + kPi, 6}};
  for (const auto& k : cases) {
    MbCurveSpiral s(unit, 1.0, 1.0, k.tmin, k.tmax);
    EXPECT_EQ(s.GetCount(), k.count) << k.tmin << " " << k.tmax;
  }
  // A range too wide for an int is counted as the largest int, not converted out of range.
  MbConeSpiral wide(unit, 1.0, 1.0, 1.0, 1e-300);
  ASSERT_TRUE(std::isfinite(wide.GetTMax()));
  EXPECT_EQ(wide.GetCount(), std::numeric_limits<int>::max());
}

TEST(Spiral, StepOfZeroGivesAnEmptyRange) {
  const MbPlacement3D unit;
  MbConeSpiral flat(unit, 1.0, 2.0, 10.0, 0.0);
  EXPECT_EQ(flat.GetTMin(), 0.0);
  EXPECT_EQ(flat.GetTMax(), 0.0);
  EXPECT_EQ(flat.GetCount(), 2);
  MbCartPoint3D p;
  flat._PointOn(1.0, p);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));

  MbConeSpiral cone(unit, 1.0, 2.0, 10.0, 1.0);
  cone.Init(1.0, 2.0, 10.0, 0.0);
  EXPECT_EQ(cone.GetTMax(), cone.GetTMin());
  MbPlacement3D noAxis;
  noAxis.axisZ = MbVector3D();
  MbConeSpiral degenerate(noAxis, 1.0, 2.0, 10.0, 1.0);
  EXPECT_EQ(degenerate.GetTMax(), 0.0);
  MbConeSpiral fromPoints(MbCartPoint3D(), MbCartPoint3D(0, 0, 1), MbCartPoint3D(1, 0, 0), 0.0, false);
  EXPECT_EQ(fromPoints.GetTMax(), 0.0);

  // A curve spiral with a step of 0: its range from the 2D curve is empty, and stays so.
  MbCurveSpiral law(unit, *new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(10, 3)), 0.0, true);
  EXPECT_EQ(law.GetTMin(), 0.0);
  EXPECT_EQ(law.GetTMax(), 0.0);
  law.Init(false);
  EXPECT_EQ(law.GetTMax(), 0.0);
  law._PointOn(0.0, p);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_EQ(law.GetCount(), 2);
}

// ---- the cone spiral ------------------------------------------------------------------------

TEST(ConeSpiral, PointsOnTheCone) {
  const MbPlacement3D unit;
  MbConeSpiral s(unit, 1.0, 3.0, 10.0, 2.0);
  EXPECT_NEAR(s.GetTanAngle(), 0.2, 1e-15);
  EXPECT_NEAR(s.GetSpiralRadius(s.GetTMax()), 3.0, 1e-12);
  const double h = 2.0 / (2 * kPi);
  for (double t : {0.0, 1.3, 7.0, 10 * kPi}) {
    const double R = 1.0 + 0.2 * h * t;
    ExpectSame(At(s, t), MbCartPoint3D(R * std::cos(t), R * std::sin(t), h * t), 1e-12);
  }
  MbConeSpiral same(1.0, std::atan(0.2), 10.0, 2.0, unit);
  EXPECT_TRUE(same.IsSame(s));
  MbConeSpiral level(unit, 1.0, 3.0, 0.0, 2.0);
  EXPECT_EQ(level.GetTanAngle(), 0.0);
}

TEST(ConeSpiral, DerivativesMatchFiniteDifferences) {
  MbConeSpiral s(Oblique(), 1.0, 2.5, 7.0, 1.3);
  for (double t : {-1.0, 0.3, 4.0, 11.0, s.GetTMax() + 2.0}) testkit::ExpectExtendingDerivatives(s, t, 1e-6);
  for (double t : {0.3, 4.0, 11.0}) testkit::ExpectCorrectingDerivatives(s, t, 1e-6);
}

TEST(ConeSpiral, CorrectingFormsClamp) {
  MbConeSpiral s(MbPlacement3D(), 1.0, 2.0, 4.0, 1.0);
  double t = -3.0;
  MbCartPoint3D p;
  s.PointOn(t, p);
  EXPECT_EQ(t, 0.0);
  ExpectSame(p, At(s, 0.0));
  t = s.GetTMax() + 5.0;
  MbVector3D d;
  s.ThirdDer(t, d);
  EXPECT_EQ(t, s.GetTMax());
}

TEST(ConeSpiral, InverseRunsBackOverTheSameRange) {
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "left-handed" : "right-handed");
    MbPlacement3D pl = Oblique();
    if (left) {
      pl.axisY = -pl.axisY;
      pl.CalculateOrientation();
    }
    MbConeSpiral s(pl, 1.0, 2.5, 7.0, 1.3);
    MbConeSpiral back(s);
    back.Inverse();
    const double a = s.GetTMin(), b = s.GetTMax();
    EXPECT_EQ(back.GetTMin(), a);
    EXPECT_EQ(back.GetTMax(), b);
    for (double t : {a, 1.0, 9.0, b}) ExpectSame(At(back, a + b - t), At(s, t), 1e-10);
    back.Inverse();
    EXPECT_TRUE(back.IsSame(s));
  }
}

TEST(ConeSpiral, ScaleKeepsTheParameter) {
  MbConeSpiral s(MbPlacement3D(), 1.0, 2.0, 4.0, 1.0);
  MbConeSpiral scaled(s);
  double k = 7.0;
  EXPECT_FALSE(scaled.Scale(2.0, 2.0, 3.0, k));
  EXPECT_EQ(k, 7.0);
  EXPECT_NEAR(scaled.GetStep(), 3.0, 1e-15);
  for (double t : {0.0, 2.0, s.GetTMax()}) {
    MbCartPoint3D p = At(s, t);
    ExpectSame(At(scaled, t), MbCartPoint3D(2 * p.x, 2 * p.y, 3 * p.z), 1e-12);
  }
  MbConeSpiral squashed(s);
  EXPECT_FALSE(squashed.Scale(0.0, 0.0, 1.0, k));
  EXPECT_TRUE(std::isfinite(squashed.GetPosition().axisZ.z));
}

TEST(ConeSpiral, TrimmedIsACopyOverTheNewRange) {
  MbConeSpiral s(Oblique(), 1.0, 2.5, 7.0, 1.3);
  std::unique_ptr<MbCurve3D> fwd(s.Trimmed(5.0, 2.0, 1));
  EXPECT_EQ(fwd->IsA(), gt_ConeSpiral);
  EXPECT_EQ(fwd->GetTMin(), 2.0);
  EXPECT_EQ(fwd->GetTMax(), 5.0);
  ExpectSame(At(*fwd, 3.0), At(s, 3.0));
  std::unique_ptr<MbCurve3D> back(s.Trimmed(2.0, 5.0, -1));
  for (double t : {2.0, 3.5, 5.0}) ExpectSame(At(*back, 7.0 - t), At(s, t), 1e-10);
}

TEST(ConeSpiral, StepsAndCurvature) {
  const MbPlacement3D unit;
  MbConeSpiral small(unit, 1.0, 1.0, 10.0, 2.0);
  EXPECT_DOUBLE_EQ(small.Step(1.0, 0.1), Math3D::lowRenderAng);
  MbConeSpiral big(unit, 100.0, 100.0, 10.0, 2.0);
  EXPECT_NEAR(big.Step(1.0, 0.1), 2.0 * std::acos(0.999), 1e-15);
  EXPECT_NEAR(big.Step(1.0, 0.1), 0.0894, 1e-4);
  MbConeSpiral wide(unit, 1e6, 1e6, 10.0, 2.0);
  EXPECT_DOUBLE_EQ(wide.Step(1.0, 1e-6), Math3D::higRenderAng);
  EXPECT_EQ(small.DeviationStep(3.0, 0.25), 0.25);
  // A helix on the unit placement: R / (h^2 + R^2) is its true curvature.
  MbConeSpiral helix(unit, 2.0, 2.0, 10.0, 3.0);
  EXPECT_NEAR(helix.Curvature(1.0), helix.MbCurve3D::Curvature(1.0), 1e-12);
}

TEST(ConeSpiral, NoBreaksAndItsAxis) {
  MbConeSpiral s(Oblique(), 1.0, 2.5, 7.0, 1.3);
  MbBreakInfo info;
  info.Add(1.0, 1);
  info.closed = true;
  EXPECT_TRUE(s.GetBreakInfo(info));
  EXPECT_EQ(info.Count(), 0u);
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
  MbAxis3D axis;
  EXPECT_TRUE(s.GetAxis(axis));
  ExpectSame(axis.GetOrigin(), Oblique().origin);
  EXPECT_TRUE(axis.GetAxisZ().Colinear(Oblique().axisZ));
  EXPECT_NEAR(s.GetLengthEvaluation(), s.GetMetricLength(), 1e-12);
}

TEST(ConeSpiral, SameEqualAndStream) {
  MbConeSpiral s(Oblique(), 1.0, 2.5, 7.0, 1.3);
  MbConeSpiral other(MbPlacement3D(), 3.0, 3.0, 1.0, 1.0);
  EXPECT_FALSE(other.IsSame(s));
  EXPECT_TRUE(other.SetEqual(s));
  EXPECT_TRUE(other.IsSame(s));
  MbCurveSpiral law(MbPlacement3D(), 1.0, 1.0, 0.0, 1.0);
  EXPECT_FALSE(other.SetEqual(law));
  EXPECT_FALSE(law.IsSame(other));
  std::unique_ptr<MbCurve3D> dup(s.Duplicate());
  EXPECT_TRUE(dup->IsSame(s));

  std::unique_ptr<MbConeSpiral> back(testkit::RoundTrip(s));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(s));
  for (double t : {0.5, 6.0}) EXPECT_EQ(At(*back, t).x, At(s, t).x);
}

TEST(ConeSpiral, StreamRefusesValuesThatAreNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double step, tmax, radius;
  } cases[] = {{nan, 1.0, 1.0}, {1.0, HUGE_VAL, 1.0}, {1.0, 1.0, nan}};
  for (const auto& k : cases) {
    writer w;
    w.BeginRecord("MbConeSpiral");
    w << MbPlacement3D() << k.step << 0.0 << k.tmax << k.radius << 0.1;
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    MbConeSpiral* s = dynamic_cast<MbConeSpiral*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
    MbCartPoint3D p = At(*s, 0.5 * s->GetTMax());
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(s->GetTMax()));
  }
}

// ---- the curve spiral -----------------------------------------------------------------------

TEST(CurveSpiral, ALinearLawIsTheConeSpiral) {
  const MbPlacement3D pl = Oblique();
  const double step = 1.3;
  // Radius 1 at height 0 up to radius 3 at height 10 (heights in the units of the z axis).
  MbCurveSpiral law(pl, *new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(10, 3)), step, true);
  // The same law on a cone (its range is measured along the z axis as it stands, so only the
  // formula is compared).
  MbConeSpiral cone(pl, 1.0, 3.0, 10.0, step);
  EXPECT_TRUE(law.IsSameSense());
  EXPECT_NEAR(law.GetTMin(), 0.0, 1e-15);
  EXPECT_NEAR(law.GetTMax(), 10.0 * 2 * kPi / step, 1e-9);
  EXPECT_NEAR(law.GetUMin(), 0.0, 1e-9);
  EXPECT_NEAR(law.GetUMax(), 1.0, 1e-9);
  for (double t : {0.0, 2.0, 17.0, law.GetTMax()}) {
    ExpectSame(At(law, t), At(cone, t), 1e-9);
    MbVector3D a, b;
    law._SecondDer(t, a);
    cone._SecondDer(t, b);
    ExpectSame(a, b, 1e-9);
  }
  // Constant radius from the first constructor.
  MbCurveSpiral cylinder(pl, 2.0, step, 1.0, 9.0);
  MbConeSpiral same(pl, 2.0, 2.0, 1.0, step);
  EXPECT_EQ(cylinder.GetTMin(), 1.0);
  EXPECT_EQ(cylinder.GetTMax(), 9.0);
  for (double t : {1.0, 4.0, 9.0}) EXPECT_NEAR(cylinder.GetSpiralRadius(t), 2.0, 1e-12);
  ExpectSame(At(cylinder, 4.0), At(same, 4.0), 1e-9);
}

TEST(CurveSpiral, RadiusByNewtonOnACurvedLaw) {
  const double step = 2.0, h = step / (2 * kPi);
  MbCurveSpiral s(MbPlacement3D(), *NewRadiusArc(), step, true);
  EXPECT_TRUE(s.IsSameSense());
  EXPECT_NEAR(s.GetTMin() * h, 5.0 + 4.0 * std::cos(2.8), 1e-9);
  EXPECT_NEAR(s.GetTMax() * h, 5.0 + 4.0 * std::cos(0.35), 1e-9);
  for (double f : {0.0, 0.1, 0.5, 0.77, 1.0}) {
    const double t = s.GetTMin() + f * (s.GetTMax() - s.GetTMin());
    EXPECT_NEAR(s.GetSpiralRadius(t), ArcRadiusAt(h * t), 1e-7) << t;
  }
  // The derivatives of R(t) = g(h t), g(z) = sqrt(16 - w^2) with w = z - 5: dg/dz = -w / g,
  // d2g/dz2 = -16 / g^3, d3g/dz3 = -48 w / g^5.
  for (double f : {0.1, 0.5, 0.9}) {
    const double t = s.GetTMin() + f * (s.GetTMax() - s.GetTMin());
    const double w = h * t - 5.0, g = ArcRadiusAt(h * t);
    double r = 0.0, d1 = 0.0, d2 = 0.0, d3 = 0.0;
    s.GetRadiusValue(t, r);
    s.GetRadiusDerivatives(d1, d2, d3);
    EXPECT_NEAR(d1, h * -w / g, 1e-6) << t;
    EXPECT_NEAR(d2, h * h * -16.0 / (g * g * g), 1e-6) << t;
    EXPECT_NEAR(d3, h * h * h * -48.0 * w / std::pow(g, 5), 1e-6) << t;
    double e1 = 0.0;
    s.GetRadiusDerivative(e1);
    EXPECT_EQ(e1, d1);
    // Each radius carries the tolerance of its Newton search: a wide difference step.
    testkit::ExpectExtendingDerivatives(s, t, 1e-4, 1e-3);
  }
}

TEST(CurveSpiral, DerivativesOnAnObliquePlacement) {
  MbCurveSpiral s(Oblique(), *NewRadiusArc(), 1.7, true);
  for (double f : {0.05, 0.3, 0.6, 0.95}) {
    const double t = s.GetTMin() + f * (s.GetTMax() - s.GetTMin());
    testkit::ExpectExtendingDerivatives(s, t, 1e-4, 1e-3);
    testkit::ExpectCorrectingDerivatives(s, t, 1e-4, 1e-3);
  }
}

TEST(CurveSpiral, AFallingLawRunsTheOtherWay) {
  const MbPlacement3D unit;
  MbCurveSpiral up(unit, *new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(10, 3)), 2.0, true);
  MbCurveSpiral down(unit, *new MbLineSegment(MbCartPoint(10, 3), MbCartPoint(0, 1)), 2.0, true);
  EXPECT_FALSE(down.IsSameSense());
  EXPECT_NEAR(down.GetTMin(), 0.0, 1e-15);
  EXPECT_NEAR(down.GetTMax(), 10 * kPi, 1e-12);
  EXPECT_NEAR(down.GetUMin(), 0.0, 1e-9); // belongs to tmax
  EXPECT_NEAR(down.GetUMax(), 1.0, 1e-9);
  for (double t : {0.0, 3.0, 10 * kPi}) ExpectSame(At(down, t), At(up, t), 1e-9);
}

TEST(CurveSpiral, ALawWithoutHeightTakesHalfATurn) {
  MbCurveSpiral s(MbPlacement3D(), *new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(0, 2)), 2.0, true);
  EXPECT_EQ(s.GetTMin(), 0.0);
  EXPECT_NEAR(s.GetTMax(), kPi, 1e-15);
  // The height never changes along the law: Newton finds no slope and takes the start value.
  double r = 0.0;
  const double u = s.GetRadiusValue(0.5 * kPi, r);
  EXPECT_TRUE(std::isfinite(u) && std::isfinite(r));
  EXPECT_GE(r, 1.0);
  EXPECT_LE(r, 2.0);
}

TEST(CurveSpiral, TheLastSearchIsCached) {
  CountedSegment* law = new CountedSegment(MbCartPoint(0, 1), MbCartPoint(10, 3));
  MbCurveSpiral s(MbPlacement3D(), *law, 2.0, true);
  law->points = 0;
  const double t = 4.0;
  const double r = s.GetSpiralRadius(t);
  const int once = law->points;
  EXPECT_GT(once, 0);
  EXPECT_EQ(s.GetSpiralRadius(t), r);
  EXPECT_EQ(s.GetSpiralRadius(t + 0.5 * Math3D::paramEpsilon), r);
  MbCartPoint3D p;
  MbVector3D d1, d2, d3;
  s._PointOn(t, p);
  s._FirstDer(t, d1);
  s._SecondDer(t, d2);
  s._ThirdDer(t, d3);
  EXPECT_EQ(law->points, once); // one search served all of them
  s.GetSpiralRadius(t + 1.0);
  EXPECT_GT(law->points, once);

  for (int change = 0; change < 2; ++change) {
    s.GetSpiralRadius(t);
    const int before = law->points;
    double k = 1.0;
    if (change == 0)
      s.Scale(1.0, 1.0, 1.0, k);
    else
      s.Inverse();
    s.GetSpiralRadius(t);
    EXPECT_GT(law->points, before) << (change == 0 ? "after Scale" : "after Inverse");
  }
}

TEST(CurveSpiral, InverseMirrorsTheLaw) {
  MbCurveSpiral s(Oblique(), *NewRadiusArc(), 1.7, true);
  MbCurveSpiral back(s);
  back.Inverse();
  EXPECT_NE(back.IsSameSense(), s.IsSameSense());
  const double a = s.GetTMin(), b = s.GetTMax();
  EXPECT_EQ(back.GetTMin(), a);
  EXPECT_EQ(back.GetTMax(), b);
  for (double f : {0.0, 0.3, 0.8, 1.0}) {
    const double t = a + f * (b - a);
    ExpectSame(At(back, a + b - t), At(s, t), 1e-8);
  }
  back.Inverse();
  EXPECT_TRUE(back.IsSame(s));
  for (double t : {a, 0.5 * (a + b)}) ExpectSame(At(back, t), At(s, t), 1e-8);
}

TEST(CurveSpiral, ScaleScalesHeightsAndRadii) {
  // Heights by the z scale and radii by the x scale: a uniform scale of a curved law, and an
  // unequal one of a straight law.
  const struct {
    MbCurve2D* law;
    double sxy, sz;
  } cases[] = {{NewRadiusArc(), 3.0, 3.0},
               {new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(10, 3)), 3.0, 2.0}};
  for (const auto& k : cases) {
    MbCurveSpiral s(MbPlacement3D(), *k.law, 2.0, true);
    MbCurveSpiral scaled(s);
    double factor = 1.0;
    scaled.Scale(k.sxy, k.sxy, k.sz, factor);
    EXPECT_NEAR(scaled.GetStep(), 2.0 * k.sz, 1e-15);
    for (double f : {0.1, 0.5, 0.9}) {
      const double t = s.GetTMin() + f * (s.GetTMax() - s.GetTMin());
      MbCartPoint3D p = At(s, t);
      ExpectSame(At(scaled, t), MbCartPoint3D(k.sxy * p.x, k.sxy * p.y, k.sz * p.z), 1e-7);
    }
  }
}

TEST(CurveSpiral, TrimmedAndCopies) {
  MbCurveSpiral s(Oblique(), *NewRadiusArc(), 1.7, true);
  const double a = s.GetTMin() + 1.0, b = s.GetTMax() - 1.0;
  std::unique_ptr<MbCurve3D> fwd(s.Trimmed(b, a, 1));
  EXPECT_EQ(fwd->IsA(), gt_CurveSpiral);
  EXPECT_EQ(fwd->GetTMin(), a);
  EXPECT_EQ(fwd->GetTMax(), b);
  ExpectSame(At(*fwd, 0.5 * (a + b)), At(s, 0.5 * (a + b)), 1e-9);
  std::unique_ptr<MbCurve3D> back(s.Trimmed(a, b, -1));
  for (double t : {a, b}) ExpectSame(At(*back, a + b - t), At(s, t), 1e-8);

  // Copies hold their own law: inverting one leaves the other.
  MbCurveSpiral copy(s);
  EXPECT_NE(&copy.GetCurve(), &s.GetCurve());
  EXPECT_TRUE(copy.IsSame(s));
  copy.Inverse();
  EXPECT_FALSE(copy.IsSame(s));
  EXPECT_TRUE(copy.SetEqual(s));
  EXPECT_TRUE(copy.IsSame(s));
  copy.Init(copy); // onto itself: the law survives
  EXPECT_TRUE(copy.IsSame(s));
  MbConeSpiral cone(MbPlacement3D(), 1.0, 1.0, 1.0, 1.0);
  EXPECT_FALSE(copy.SetEqual(cone));
}

TEST(CurveSpiral, StreamKeepsTheRangeAndShares) {
  MbArc* law = NewRadiusArc();
  MbCurveSpiral a(Oblique(), *law, 1.7, true);
  MbCurveSpiral b(MbPlacement3D(), *law, 2.0, true); // shares the law
  uint32_t error = 0;
  std::vector<TapeBase*> back = stream3d_test::RoundTrip({&a, &b}, &error);
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  std::unique_ptr<MbCurveSpiral> ra(dynamic_cast<MbCurveSpiral*>(back[0]));
  std::unique_ptr<MbCurveSpiral> rb(dynamic_cast<MbCurveSpiral*>(back[1]));
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(&ra->GetCurve(), &rb->GetCurve());
  EXPECT_TRUE(ra->IsSame(a));
  EXPECT_TRUE(rb->IsSame(b));
  EXPECT_NEAR(ra->GetUMin(), a.GetUMin(), 1e-12);
  ExpectSame(At(*ra, 5.0), At(a, 5.0), 1e-12);
}

TEST(CurveSpiral, StreamWithoutALawKeepsTheStandIn) {
  stream3d_test::StrayObject stray;
  const TapeBase* laws[] = {nullptr, &stray};
  for (const TapeBase* law : laws) {
    SCOPED_TRACE(law == nullptr ? "null" : "not a curve");
    const int strays = stream3d_test::StrayObject::live;
    writer w;
    w.BeginRecord("MbCurveSpiral");
    w << MbPlacement3D() << 1.0 << 0.0 << 5.0;
    w.writeObjectPointer(law);
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    MbCurveSpiral* s = dynamic_cast<MbCurveSpiral*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
    EXPECT_EQ(s->GetTMax(), 5.0);
    MbCartPoint3D p = At(*s, 2.0);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    MbVector3D d;
    s->_ThirdDer(2.0, d);
    EXPECT_TRUE(std::isfinite(d.x));
    EXPECT_EQ(stream3d_test::StrayObject::live, strays);
  }
}

TEST(Spiral, NurbsFollowsTheSpiral) {
  // through a temporary cubic spline: within the interpolation's tolerance of the curve's size
  MbPlacement3D unit;
  MbConeSpiral s(unit, 1.0, 1.5, 10.0, 2.0);
  MbNurbs3D n;
  ASSERT_TRUE(s.Nurbs(n, false));
  EXPECT_DOUBLE_EQ(n.GetTMin(), s.GetTMin());
  EXPECT_DOUBLE_EQ(n.GetTMax(), s.GetTMax());
  MbCube box;
  s.GetGabarit(box);
  const double tol = 10.0 * Math3D::approxEpsilon * box.GetDiagonal();
  for (int i = 0; i <= 200; ++i) {
    double t = s.GetTMin() + (s.GetTMax() - s.GetTMin()) * i / 200.0, u = t;
    MbCartPoint3D a, b;
    s.PointOn(t, a);
    n.PointOn(u, b);
    EXPECT_LT(a.DistanceToPoint(b), tol) << t;
  }
}

// ---- nearest points and the cached length ---------------------------------------------------

namespace {

// A random placement: origin in the unit cube, axes of random directions, x and y lengths from
// 0.7 to 1.5 and z from 0.7 to 2 (the formulas take them as they stand), left- or right-handed.
MbPlacement3D RandomPlacement(std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), lxy(0.7, 1.5), lz(0.7, 2.0);
  MbPlacement3D pl(MbCartPoint3D(u(gen), u(gen), u(gen)), MbVector3D(u(gen), u(gen), 1.0),
                   MbVector3D(1.0, u(gen), u(gen)), u(gen) < 0.0);
  const double k = lxy(gen);
  pl.axisX *= k;
  pl.axisY *= k;
  pl.axisZ *= lz(gen);
  return pl;
}

// A point about the spiral: off a random point of it by up to spread in each coordinate, or
// (every third) anywhere in its box widened by spread.
MbCartPoint3D PointAbout(const MbCurve3D& s, double spread, int k, std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), f(0.0, 1.0);
  if (k % 3 == 2) {
    MbCube box;
    MbCurve3D* c = s.Duplicate();
    c->GetGabarit(box);
    delete c;
    return MbCartPoint3D(box.pmin.x - spread + f(gen) * (box.pmax.x - box.pmin.x + 2 * spread),
                         box.pmin.y - spread + f(gen) * (box.pmax.y - box.pmin.y + 2 * spread),
                         box.pmin.z - spread + f(gen) * (box.pmax.z - box.pmin.z + 2 * spread));
  }
  const MbCartPoint3D q = At(s, s.GetTMin() + f(gen) * (s.GetTMax() - s.GetTMin()));
  return MbCartPoint3D(q.x + spread * u(gen), q.y + spread * u(gen), q.z + spread * u(gen));
}

// The nearest point of every point against dense sampling; a fresh copy (which integrates its
// length anew) answers the same parameter as the spiral that has answered many points before.
void ExpectNearestPoints(const MbSpiral& s, int points, std::mt19937& gen) {
  std::unique_ptr<MbCurve3D> fresh;
  for (int k = 0; k < points; ++k) {
    const MbCartPoint3D p = PointAbout(s, 1.5, k, gen);
    SCOPED_TRACE("point " + std::to_string(k));
    bool found = false;
    const double d = curve3d_test::ProjectedDistance(s, p, found);
    EXPECT_NEAR(d, curve3d_test::BruteDistance(s, p, 8000), Math3D::metricRegion);
    EXPECT_NEAR(s.DistanceToPoint(p), d, Math3D::metricEpsilon);
    fresh.reset(s.Duplicate());
    double t = s.GetTMin(), u = t;
    EXPECT_EQ(s.NearPointProjection(p, t, false), fresh->NearPointProjection(p, u, false));
    EXPECT_EQ(t, u);
  }
}

} // namespace

TEST(ConeSpiral, NearestPointAgainstDenseSampling) {
  // Cones widening and narrowing, cylinders, several turns: every point has a foot on most
  // turns, and the nearest must be found among them.
  std::mt19937 gen(36);
  std::uniform_real_distribution<double> r(0.3, 3.0), height(1.0, 8.0), step(0.6, 2.5);
  for (int k = 0; k < 40; ++k) {
    const double r1 = r(gen), r2 = k % 4 == 0 ? r1 : r(gen);
    MbConeSpiral s(RandomPlacement(gen), r1, r2, height(gen), step(gen));
    SCOPED_TRACE("spiral " + std::to_string(k));
    ExpectNearestPoints(s, 12, gen);
  }
}

TEST(CurveSpiral, NearestPointAgainstDenseSampling) {
  std::mt19937 gen(37);
  std::uniform_real_distribution<double> step(0.8, 2.5);
  for (int k = 0; k < 24; ++k) {
    MbCurve2D* law = nullptr;
    switch (k % 3) {
    case 0:
      law = NewRadiusArc();
      break;
    case 1:
      law = new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(6, 2.5));
      break;
    default:
      law = new MbLineSegment(MbCartPoint(5, 0.5), MbCartPoint(0, 2)); // falling: the other sense
      break;
    }
    MbCurveSpiral s(RandomPlacement(gen), *law, step(gen), true);
    SCOPED_TRACE("spiral " + std::to_string(k));
    ExpectNearestPoints(s, 8, gen);
  }
}

namespace {

// Each change is made after the length was cached: the length then is the one integrated anew,
// and (unless the change is a motion) another than before.
template <class Spiral, class Change>
void ExpectLengthFollows(Spiral& s, const char* name, bool moves, Change change) {
  SCOPED_TRACE(name);
  const double before = s.GetMetricLength();
  EXPECT_EQ(before, s.CalculateMetricLength());
  change(s);
  const double after = s.GetMetricLength();
  EXPECT_EQ(after, s.CalculateMetricLength());
  EXPECT_EQ(s.GetLengthEvaluation(), after);
  if (moves)
    EXPECT_NEAR(after, before, Math3D::metricRegion * before);
  else
    EXPECT_GT(std::fabs(after - before), Math3D::metricRegion * before);
}

// The matrix of a scale by k about the origin.
MbMatrix3D Scaling(double k) {
  MbMatrix3D m;
  for (int i = 0; i < 3; ++i) m.SetEl(i, i, k);
  return m;
}

// The record of s read into obj in place.
template <class Spiral>
void ReadInto(const Spiral& s, Spiral& obj) {
  writer w;
  Spiral::Write(w, &s);
  reader r(w.Bytes().data(), w.Bytes().size());
  Spiral::Read(r, &obj);
}

} // namespace

TEST(ConeSpiral, CachedLengthFollowsEveryChange) {
  MbConeSpiral s(Oblique(), 1.0, 2.0, 6.0, 1.5);
  const MbConeSpiral other(MbPlacement3D(), 0.5, 3.0, 4.0, 0.8);
  const MbAxis3D axis(MbCartPoint3D(1, 0, 0), MbVector3D(0.2, 1, 0.3));
  ExpectLengthFollows(s, "Init(placement)", false, [](MbConeSpiral& c) {
    MbPlacement3D wider = Oblique();
    wider.axisX *= 1.3;
    wider.axisY *= 1.3;
    c.Init(wider);
  });
  ExpectLengthFollows(s, "Init(r1, r2, height, step)", false,
                      [](MbConeSpiral& c) { c.Init(1.0, 2.5, 5.0, 1.2); });
  ExpectLengthFollows(s, "Init(placement, r1, r2, height, step)", false,
                      [](MbConeSpiral& c) { c.Init(MbPlacement3D(), 1.0, 2.0, 6.0, 1.5); });
  ExpectLengthFollows(s, "Init(other)", false, [&](MbConeSpiral& c) { c.Init(other); });
  ExpectLengthFollows(s, "SetEqual", false, [](MbConeSpiral& c) {
    EXPECT_TRUE(c.SetEqual(MbConeSpiral(Oblique(), 1.0, 2.0, 6.0, 1.5)));
  });
  ExpectLengthFollows(s, "Transform", false, [](MbConeSpiral& c) { c.Transform(Scaling(1.5)); });
  ExpectLengthFollows(s, "Scale", false, [](MbConeSpiral& c) {
    double k = 1.0;
    c.Scale(2.0, 2.0, 3.0, k);
  });
  ExpectLengthFollows(s, "Read", false, [&](MbConeSpiral& c) { ReadInto(other, c); });
  ExpectLengthFollows(s, "Move", true, [](MbConeSpiral& c) { c.Move(MbVector3D(1, 2, 3)); });
  ExpectLengthFollows(s, "Rotate", true, [&](MbConeSpiral& c) { c.Rotate(axis, 0.7); });
  ExpectLengthFollows(s, "Inverse", true, [](MbConeSpiral& c) { c.Inverse(); });
  // The walk's settings are part of what the length was taken with.
  const double sag = Math3D::deviateSag;
  ExpectLengthFollows(s, "SetDeviateSag", true, [](MbConeSpiral&) { Math3D::SetDeviateSag(3.0 / 25.0); });
  Math3D::SetDeviateSag(sag);
  EXPECT_EQ(s.GetMetricLength(), s.CalculateMetricLength());
  // A trimmed copy measures its own range.
  std::unique_ptr<MbCurve3D> piece(s.Trimmed(s.GetTMin() + 1.0, s.GetTMax() - 2.0, -1));
  EXPECT_EQ(piece->GetMetricLength(), piece->CalculateMetricLength());
  EXPECT_LT(piece->GetMetricLength(), s.GetMetricLength());
}

TEST(CurveSpiral, CachedLengthFollowsEveryChange) {
  MbCurveSpiral s(Oblique(), *NewRadiusArc(), 1.7, true);
  const MbCurveSpiral other(MbPlacement3D(), *new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(6, 2.5)), 0.9,
                            true);
  ExpectLengthFollows(s, "Init(placement)", false, [](MbCurveSpiral& c) { c.Init(MbPlacement3D()); });
  ExpectLengthFollows(s, "Init(other)", false, [&](MbCurveSpiral& c) { c.Init(other); });
  ExpectLengthFollows(s, "SetEqual", false, [](MbCurveSpiral& c) {
    EXPECT_TRUE(c.SetEqual(MbCurveSpiral(Oblique(), *NewRadiusArc(), 1.7, true)));
  });
  ExpectLengthFollows(s, "Transform", false, [](MbCurveSpiral& c) { c.Transform(Scaling(1.5)); });
  ExpectLengthFollows(s, "Scale", false, [](MbCurveSpiral& c) {
    double k = 1.0;
    c.Scale(2.0, 2.0, 3.0, k);
  });
  ExpectLengthFollows(s, "Read", false, [&](MbCurveSpiral& c) { ReadInto(other, c); });
  ExpectLengthFollows(s, "Inverse", true, [](MbCurveSpiral& c) { c.Inverse(); });
  std::unique_ptr<MbCurve3D> piece(s.Trimmed(s.GetTMin() + 1.0, s.GetTMax() - 2.0, 1));
  EXPECT_EQ(piece->GetMetricLength(), piece->CalculateMetricLength());
  EXPECT_LT(piece->GetMetricLength(), s.GetMetricLength());
}

TEST(CurveSpiral, ASharedLawIsMeasuredAnew) {
  // Scaling one spiral scales the law of both: the other's length must follow.
  MbArc* law = NewRadiusArc();
  MbCurveSpiral a(Oblique(), *law, 1.7, true);
  MbCurveSpiral b(MbPlacement3D(), *law, 2.0, true);
  const double before = b.GetMetricLength();
  double k = 1.0;
  a.Scale(2.0, 2.0, 2.0, k);
  EXPECT_EQ(b.GetMetricLength(), b.CalculateMetricLength());
  EXPECT_GT(std::fabs(b.GetMetricLength() - before), Math3D::metricRegion * before);
}
