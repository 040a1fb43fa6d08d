// The point evaluator from UV curves and the chart builder along a guide: points against the
// surfaces' closed-form distances at seeded parameters, the one-pass right-angle pair, a scaled UV
// plane with its matrix, the periodic reduction, closed guides, the touching start, the chord
// deviation against dense sampling of the closed form, and steps that must stop the march.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/blend/surf_int.h"
#include "vw3surf/tests/blend/guided_fixture.h"

namespace {

using guided_test::Case;
using guided_test::Held;
using guided_test::MakeParts;
using guided_test::Parts;

// Every point the tests accept lies this near both surfaces.
const double kOnSurface = 0.01 * Math3D::constParamEpsilon;
// The evaluator's points: one correction below constParamEpsilon behind its parameters, on
// surfaces whose derivatives here are at most 5 long.
const double kNearSurface = 5.0 * Math3D::constParamEpsilon;

// Holds the parts of a case.
struct HeldParts {
  explicit HeldParts(const Parts& p) : guide(p.guide), curve1(p.curve1), curve2(p.curve2) {
    curve1->AddRef();
    curve2->AddRef();
  }
  ~HeldParts() {
    curve1->Release();
    curve2->Release();
  }
  HeldParts(const HeldParts&) = delete;
  HeldParts& operator=(const HeldParts&) = delete;
  Held<MbCurve3D> guide;
  MbCurve2D* curve1;
  MbCurve2D* curve2;
};

std::vector<Case> OpenAndClosedCases() {
  std::vector<Case> all = guided_test::Cases();
  all.push_back(guided_test::Piece(guided_test::PlaneCylinder(), 0.3, 2.5));
  return all;
}

// A line segment whose deviation step is fixed.
class SteppedSegment : public MbLineSegment3D {
public:
  SteppedSegment(const MbCartPoint3D& a, const MbCartPoint3D& b, double s) : MbLineSegment3D(a, b), step(s) {}
  double DeviationStep(double, double) const override { return step; }
  double step;
};

} // namespace

TEST(PsSurfInt, PointsLieOnBothSurfacesAtSeededParameters) {
  std::mt19937 rng(111);
  for (const Case& c : OpenAndClosedCases()) {
    SCOPED_TRACE(c.name);
    Held<MbSurface> s1(c.make1()), s2(c.make2());
    HeldParts parts(MakeParts(c, 64));
    PsSurfInt e(*s1, *s2, *parts.curve1, *parts.curve2, nullptr, nullptr);
    std::uniform_real_distribution<double> pick(c.t0, c.t1);
    for (int i = 0; i < 1000; ++i) {
      const double t = pick(rng);
      ASSERT_TRUE(e.PointOn(t)) << t;
      // The final parameters are quadratically close; the points are those of the pass before
      // the last correction, which is below constParamEpsilon.
      MbCartPoint3D q1, q2;
      s1->_PointOn(e.uv1.x, e.uv1.y, q1);
      s2->_PointOn(e.uv2.x, e.uv2.y, q2);
      EXPECT_LE(q1.DistanceToPoint(q2), kOnSurface) << t;
      EXPECT_LE(c.dist2(q1), kOnSurface) << t;
      EXPECT_LE(c.dist1(q2), kOnSurface) << t;
      const MbCartPoint3D mid = (e.point1 + e.point2) * 0.5;
      EXPECT_LE(c.dist1(mid), kNearSurface) << t;
      EXPECT_LE(c.dist2(mid), kNearSurface) << t;
      EXPECT_LE(mid.DistanceToPoint(c.point(t)), 1e-3) << t; // next to the sampled curve
      EXPECT_LE(e.passCount, 5);
    }
  }
}

TEST(PsSurfInt, RightAnglePairConvergesInOnePassWithUnchangedParameters) {
  // z = 0 and x = 0 along the Y axis; both UV curves exact.
  Held<MbSurface> s1(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbSurface> s2(new MbPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  MbLineSegment c1(MbCartPoint(0, -1), MbCartPoint(0, 1));
  MbLineSegment c2(MbCartPoint(-1, 0), MbCartPoint(1, 0));
  PsSurfInt e(*s1, *s2, c1, c2, nullptr, nullptr);
  for (double t : {0.0, 0.25, 0.7, 1.0}) {
    ASSERT_TRUE(e.PointOn(t));
    EXPECT_EQ(e.passCount, 1);
    EXPECT_EQ(e.uv1.x, 0.0);
    EXPECT_EQ(e.uv1.y, -1.0 + 2.0 * t);
    EXPECT_EQ(e.uv2.x, -1.0 + 2.0 * t);
    EXPECT_EQ(e.uv2.y, 0.0);
  }
}

TEST(PsSurfInt, ParallelSurfacesAreSingular) {
  Held<MbSurface> s1(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbSurface> s2(new MbPlane(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  MbLineSegment c(MbCartPoint(0, -1), MbCartPoint(0, 1));
  PsSurfInt e(*s1, *s2, c, c, nullptr, nullptr);
  EXPECT_FALSE(e.PointOn(0.5));
  EXPECT_EQ(e.passCount, 0);
}

TEST(PsSurfInt, ScaledUVCurveWithItsMatrixGivesTheSamePoints) {
  const Case c = guided_test::PlaneCylinder();
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  HeldParts plain(MakeParts(c, 64)), scaled(MakeParts(c, 64, 2.0));
  MbMatrix half;
  half.Scale(0.5, 0.5);
  PsSurfInt a(*s1, *s2, *plain.curve1, *plain.curve2, nullptr, nullptr);
  PsSurfInt b(*s1, *s2, *scaled.curve1, *scaled.curve2, &half, nullptr);
  for (int i = 0; i <= 50; ++i) {
    const double t = 2.0 * M_PI * i / 50;
    ASSERT_TRUE(a.PointOn(t));
    ASSERT_TRUE(b.PointOn(t));
    testkit::ExpectPoint(b.point1, a.point1, 1e-12);
    testkit::ExpectPoint(b.point2, a.point2, 1e-12);
  }
}

TEST(PsSurfInt, CorrectionBeyondAPeriodIsReducedByWholePeriods) {
  const double p = 2.0 * M_PI;
  const struct {
    double delta, period, expected;
  } rows[] = {
      {p + 0.1, p, 0.1}, {-(p + 0.1), p, -0.1}, {2 * p + 0.3, p, 0.3}, {0.5, p, 0.5}, {p + 0.1, 0.0, p + 0.1},
  };
  for (const auto& r : rows) EXPECT_NEAR(detail::ReduceByPeriods(r.delta, r.period), r.expected, 1e-14);
}

TEST(ParasolidChart, ChordScale) {
  const MbVector3D t(1, 0, 0);
  const struct {
    MbVector3D r, s;
    bool ok;
    double k;
  } rows[] = {
      {{1, 0, 0}, {2, 0, 0}, true, 1.0}, // straight on
      {{1, 1, 0}, {1, 0, 0}, true, 1.0 / std::sqrt(2.0)},
      {{1, 0, 0}, {0, 1, 0}, false, 1.0}, // a chord across the tangent
      {{1, 0, 0}, {0, 0, 0}, false, 1.0}, // coincident points
      {{0, 0, 0}, {1, 0, 0}, false, 1.0},
      {{1, 0, 0}, {-1, 0, 0}, true, -1.0}, // reversed: the callers refuse k < 0
  };
  for (const auto& r : rows) {
    double k = 1.0;
    EXPECT_EQ(detail::ChordScale(r.r, r.s, t, k), r.ok);
    EXPECT_NEAR(k, r.k, 1e-15);
  }
}

TEST(ParasolidChart, PointsLieOnBothSurfacesAndTheMaximaBoundTheDeviation) {
  for (const Case& c : OpenAndClosedCases()) {
    SCOPED_TRACE(c.name);
    Held<MbSurface> s1(c.make1()), s2(c.make2());
    HeldParts parts(MakeParts(c, 64));
    SArray<MbCartPoint3D> points;
    SArray<double> params;
    double maxDistance = -1, maxAngle = -1;
    bool startTouch = true, endTouch = true;
    MbCartPoint3D sp, ep;
    ASSERT_TRUE(CreateParasolidChart(*s1, *s2, nullptr, nullptr, *parts.guide, *parts.curve1, *parts.curve2,
                                     0.1, points, params, maxDistance, maxAngle, startTouch, sp, endTouch,
                                     ep));
    EXPECT_FALSE(startTouch);
    EXPECT_FALSE(endTouch);
    ASSERT_GE(points.Count(), 3u);
    ASSERT_EQ(params.Count(), points.Count());
    EXPECT_EQ(params[0], 0.0);
    double trueDistance = 0.0, trueAngle = 0.0;
    for (unsigned i = 0; i < points.Count(); ++i) {
      EXPECT_LE(c.dist1(points[i]), kNearSurface) << i;
      EXPECT_LE(c.dist2(points[i]), kNearSurface) << i;
      if (i == 0) continue;
      EXPECT_GT(params[i], params[i - 1]);
      // Dense sampling of the closed form between the two points, against their chord.
      double a = c.param(points[i - 1]), b = c.param(points[i]);
      if (b < a) b += 2.0 * M_PI;
      const MbVector3D chord = points[i] - points[i - 1];
      for (int k = 1; k < 200; ++k) {
        const MbCartPoint3D q = c.point(a + (b - a) * k / 200);
        const MbVector3D w = q - points[i - 1];
        const double along = std::min(std::max((w * chord) / chord.Length2(), 0.0), 1.0);
        trueDistance = std::max(trueDistance, (w - chord * along).Length());
      }
      MbVector3D ta = guided_test::Der1(c, a), tb = guided_test::Der1(c, b);
      ta.Normalize();
      tb.Normalize();
      trueAngle = std::max(trueAngle, std::asin(std::min(1.0, (ta | tb).Length())));
    }
    // The builder measures its chords against the guide: the bound holds up to the guide's own
    // distance from the curve (dense sampling).
    double guideError = 0.0;
    for (int k = 0; k <= 2000; ++k) {
      const double t = c.t0 + (c.t1 - c.t0) * k / 2000;
      MbCartPoint3D g;
      parts.guide->_PointOn(t, g);
      guideError = std::max(guideError, g.DistanceToPoint(c.point(t)));
    }
    EXPECT_GE(maxDistance, trueDistance - guideError);
    EXPECT_LE(maxDistance, 1.01 * trueDistance + kOnSurface);
    EXPECT_NEAR(maxAngle, trueAngle, 1e-6);
    if (c.closed) {
      // The closing point is the first one again, after the closing chord.
      EXPECT_EQ(points[points.Count() - 1], points[0]);
      EXPECT_GT(points.Count(), 10u);
    } else {
      testkit::ExpectPoint(points[0], c.point(c.t0), 1e-6);
      testkit::ExpectPoint(points[points.Count() - 1], c.point(c.t1), 1e-6);
    }
  }
}

TEST(ParasolidChart, TouchingStartMovesTheFirstPointInside) {
  // The equal cylinders r = 4 along Z and along X touch at (0, -4, 0); the curve x = z starts
  // there: P(t) = (4 cos t, 4 sin t, 4 cos t), t from -pi/2.
  Case c;
  c.make1 = [] { return new MbCylinderSurface(MbPlacement3D(), 4.0, 1.0); };
  c.make2 = [] {
    return new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 4.0, 1.0);
  };
  c.point = [](double t) { return MbCartPoint3D(4 * std::cos(t), 4 * std::sin(t), 4 * std::cos(t)); };
  c.uv1 = [](double t) { return MbCartPoint(t, 4 * std::cos(t)); };
  c.uv2 = [](double t) { return MbCartPoint(M_PI / 2 - t, 4 * std::cos(t)); };
  c.t0 = -M_PI / 2;
  c.t1 = 0.5;
  c.closed = false;
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  HeldParts parts(MakeParts(c, 64));
  SArray<MbCartPoint3D> points;
  SArray<double> params;
  double maxDistance, maxAngle;
  bool startTouch = false, endTouch = true;
  MbCartPoint3D sp, ep;
  ASSERT_TRUE(CreateParasolidChart(*s1, *s2, nullptr, nullptr, *parts.guide, *parts.curve1, *parts.curve2,
                                   0.1, points, params, maxDistance, maxAngle, startTouch, sp, endTouch, ep));
  EXPECT_TRUE(startTouch);
  EXPECT_FALSE(endTouch);
  testkit::ExpectPoint(sp, 0, -4, 0, 1e-12);
  const double range = c.t1 - c.t0;
  const double shift = 0.0001 * std::min(0.1 * range, parts.guide->DeviationStep(c.t0, 0.1));
  testkit::ExpectPoint(points[0], c.point(c.t0 + shift), 1e-6);
  EXPECT_GT(points[0].DistanceToPoint(sp), 0.0);
}

TEST(ParasolidChart, ABadStepStopsTheMarchWithFailure) {
  Held<MbSurface> s1(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbSurface> s2(new MbPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  MbLineSegment c1(MbCartPoint(0, -1), MbCartPoint(0, 1));
  MbLineSegment c2(MbCartPoint(-1, 0), MbCartPoint(1, 0));
  // 1e-12 walks past 10^6 points before the end.
  for (double step : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), 1e-12}) {
    SCOPED_TRACE(step);
    Held<SteppedSegment> guide(new SteppedSegment(MbCartPoint3D(0, -1, 0), MbCartPoint3D(0, 1, 0), step));
    SArray<MbCartPoint3D> points;
    SArray<double> params;
    points.Add(MbCartPoint3D());
    params.Add(1.0);
    double maxDistance, maxAngle;
    bool startTouch, endTouch;
    MbCartPoint3D sp, ep;
    EXPECT_FALSE(CreateParasolidChart(*s1, *s2, nullptr, nullptr, *guide, c1, c2, 0.1, points, params,
                                      maxDistance, maxAngle, startTouch, sp, endTouch, ep));
    EXPECT_EQ(points.Count(), 0u);
    EXPECT_EQ(params.Count(), 0u);
  }
  // A sound step on the same pair succeeds: the chain along Y with chord parameters.
  Held<SteppedSegment> guide(new SteppedSegment(MbCartPoint3D(0, -1, 0), MbCartPoint3D(0, 1, 0), 0.1));
  SArray<MbCartPoint3D> points;
  SArray<double> params;
  double maxDistance, maxAngle;
  bool startTouch, endTouch;
  MbCartPoint3D sp, ep;
  ASSERT_TRUE(CreateParasolidChart(*s1, *s2, nullptr, nullptr, *guide, c1, c2, 0.1, points, params,
                                   maxDistance, maxAngle, startTouch, sp, endTouch, ep));
  testkit::ExpectPoint(points[0], 0, -1, 0, 1e-12);
  testkit::ExpectPoint(points[points.Count() - 1], 0, 1, 0, 1e-12);
  EXPECT_NEAR(params[params.Count() - 1], 2.0, 1e-12);
}
