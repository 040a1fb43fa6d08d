// Hot boxes of parameter-plane curves and crossings of two sampled curves: the sampling edge cases
// and the bounds of the sampling walk, and crossings of seeded random lines, arcs and Bezier curves
// against a dense brute-force search for sign changes along both curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/curve_sampling.h"
#include "vw3topo/hidden/detach_edge.h"

namespace {

// A segment whose deviation step is replaced by a fixed value (zero, NaN, negative).
class FixedStepSegment : public MbLineSegment {
public:
  FixedStepSegment(const MbCartPoint& p1, const MbCartPoint& p2, double step)
      : MbLineSegment(p1, p2), step_(step) {}
  double DeviationStep(double, double) const override { return step_; }

private:
  double step_;
};

struct Boxes {
  PArraySort<MbHotRect> rects{1, true};
  detail::RangeBox box;
};

double Pi() { return std::acos(-1.0); }

} // namespace

TEST(SampleCurve2D, ASegmentReachedInOneStepHasTwoBoxesSpanningItsLength) {
  MbLineSegment s(MbCartPoint(0, 0), MbCartPoint(2, 0));
  Boxes b;
  SampleCurve2D(s, b.rects, b.box);
  ASSERT_EQ(b.rects.Count(), 2u);
  const double w = Math3D::constParamRegion;
  for (const MbHotRect* r : b.rects) {
    EXPECT_DOUBLE_EQ(r->parameter, 1.0); // the whole range
    EXPECT_TRUE(r->ownsCurve);
    ASSERT_NE(r->hotCurve, nullptr);
    const double x = r->hotCurve->point.x; // P ± h·D reaches one length beyond its own end
    EXPECT_NEAR(r->box.xmin, std::fmin(x - 2, 0) - w, 1e-15);
    EXPECT_NEAR(r->box.xmax, std::fmax(x + 2, 2) + w, 1e-15);
    EXPECT_NEAR(r->box.ymin, -w, 1e-15);
    EXPECT_NEAR(r->box.ymax, w, 1e-15);
  }
  EXPECT_LE(b.rects[0]->box.xmin, b.rects[1]->box.xmin); // sorted by lowest x
  EXPECT_DOUBLE_EQ(b.box.xmin, -2 - w - Math3D::lengthEpsilon);
  EXPECT_DOUBLE_EQ(b.box.xmax, 4 + w + Math3D::lengthEpsilon);
  // Made once: a second call changes nothing.
  const MbHotRect* first = b.rects[0];
  SampleCurve2D(s, b.rects, b.box);
  EXPECT_EQ(b.rects.Count(), 2u);
  EXPECT_EQ(b.rects[0], first);
}

TEST(SampleCurve2D, RangesNotLongerThanTheParameterRegionGetNothing) {
  MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, Math3D::constParamRegion, 1);
  ASSERT_LE(arc.GetTMax() - arc.GetTMin(), Math3D::constParamRegion * (1 + 1e-12));
  Boxes b;
  SampleCurve2D(arc, b.rects, b.box);
  EXPECT_EQ(b.rects.Count(), 0u);
  EXPECT_TRUE(b.box.IsEmpty());
}

TEST(SampleCurve2D, TheWalkIsBoundedWhateverTheStep) {
  // A step of zero or below the floor would never end the walk; the floor (a millionth of the
  // range) and the sample cap end it, with the last sample at the end. A step that is not finite
  // ends the walk at once.
  struct Case {
    double step;
    unsigned samples;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{0.0, kMaxCurveSamples},
                        {-1.0, kMaxCurveSamples},
                        {1e-9, kMaxCurveSamples},
                        {nan, 2},
                        {inf, 2},
                        {0.25, 5}};
  for (const Case& c : cases) {
    FixedStepSegment s(MbCartPoint(0, 0), MbCartPoint(1e6, 0), c.step);
    Boxes b;
    SampleCurve2D(s, b.rects, b.box);
    ASSERT_EQ(b.rects.Count(), c.samples) << c.step;
    double tmax = -1;
    for (const MbHotRect* r : b.rects) {
      ASSERT_TRUE(std::isfinite(r->hotCurve->parameter));
      tmax = std::fmax(tmax, r->hotCurve->parameter);
    }
    EXPECT_EQ(tmax, 1.0) << c.step;
  }
}

namespace {

// Crossings of a and b by the dense search: sign changes of the side of b's chord on which a's
// samples lie, with both chords actually crossing.
std::vector<MbCartPoint> BruteCrossings(const MbCurve2D& a, const MbCurve2D& b, int n) {
  auto poly = [n](const MbCurve2D& c) {
    std::vector<MbCartPoint> v(n + 1);
    for (int i = 0; i <= n; ++i) c._PointOn(c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / n, v[i]);
    return v;
  };
  const std::vector<MbCartPoint> pa = poly(a), pb = poly(b);
  std::vector<MbCartPoint> hits;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const MbVector u = pa[i + 1] - pa[i], v = pb[j + 1] - pb[j], w = pb[j] - pa[i];
      const double d = u.x * v.y - u.y * v.x;
      if (d == 0) continue;
      const double s = (w.x * v.y - w.y * v.x) / d, t = (w.x * u.y - w.y * u.x) / d;
      if (s < 0 || s >= 1 || t < 0 || t >= 1) continue;
      const MbCartPoint q = pa[i] + s * u;
      bool seen = false;
      for (const MbCartPoint& h : hits) seen = seen || (q - h).Length() < 1e-3;
      if (!seen) hits.push_back(q);
    }
  return hits;
}

std::unique_ptr<MbCurve2D> RandomCurve(std::mt19937& rng, int kind) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  switch (kind) {
  case 0:
    return std::make_unique<MbLineSegment>(MbCartPoint(u(rng), u(rng)), MbCartPoint(u(rng), u(rng)));
  case 1: {
    const double a1 = Pi() * u(rng), a2 = a1 + Pi() * (1.2 + 0.7 * u(rng));
    return std::make_unique<MbArc>(MbCartPoint(0.4 * u(rng), 0.4 * u(rng)), 0.75 + 0.45 * u(rng), a1, a2, 1);
  }
  default: {
    SArray<MbCartPoint> nodes;
    for (int k = 0; k < 5; ++k) nodes.Add(MbCartPoint(u(rng), u(rng)));
    return std::make_unique<MbBezier>(nodes, false);
  }
  }
}

} // namespace

TEST(IntersectSampledCurves, FindsTheCrossingsOfRandomLinesArcsAndBezierCurves) {
  std::mt19937 rng(20261227);
  int pairs = 0, crossings = 0;
  for (int kindA = 0; kindA < 3; ++kindA)
    for (int kindB = 0; kindB < 3; ++kindB)
      for (int k = 0; k < 6; ++k) {
        std::unique_ptr<MbCurve2D> a = RandomCurve(rng, kindA), b = RandomCurve(rng, kindB);
        Boxes ba, bb;
        SampleCurve2D(*a, ba.rects, ba.box);
        SampleCurve2D(*b, bb.rects, bb.box);
        MbIntersector solver;
        SArray<double> ta, tb;
        IntersectSampledCurves(solver, *a, ba.rects, ta, *b, bb.rects, tb);
        ASSERT_EQ(ta.Count(), tb.Count());
        const std::vector<MbCartPoint> truth = BruteCrossings(*a, *b, 600);
        ++pairs;
        crossings += static_cast<int>(truth.size());
        std::vector<MbCartPoint> found;
        for (unsigned i = 0; i < ta.Count(); ++i) {
          MbCartPoint p, q;
          a->_PointOn(ta[i], p);
          b->_PointOn(tb[i], q);
          EXPECT_LT((p - q).Length(), 1e-7) << kindA << kindB << k; // a true crossing
          found.push_back(p);
        }
        EXPECT_EQ(found.size(), truth.size()) << kindA << kindB << k;
        for (const MbCartPoint& h : truth) {
          bool near = false;
          for (const MbCartPoint& f : found) near = near || (f - h).Length() < 1e-3;
          EXPECT_TRUE(near) << kindA << kindB << k << " at " << h.x << ", " << h.y;
        }
      }
  EXPECT_EQ(pairs, 54);
  EXPECT_GT(crossings, 20); // the seed gives a fair share of crossing pairs
}

TEST(IntersectSampledCurves, ACrossingSeenFromSeveralBoxPairsIsRecordedOnce) {
  // Two segments: every one of their four box pairs covers the crossing.
  MbLineSegment a(MbCartPoint(0, 0), MbCartPoint(1, 1)), b(MbCartPoint(0, 1), MbCartPoint(1, 0));
  Boxes ba, bb;
  SampleCurve2D(a, ba.rects, ba.box);
  SampleCurve2D(b, bb.rects, bb.box);
  ASSERT_EQ(ba.rects.Count() * bb.rects.Count(), 4u);
  MbIntersector solver;
  SArray<double> ta, tb;
  IntersectSampledCurves(solver, a, ba.rects, ta, b, bb.rects, tb);
  ASSERT_EQ(ta.Count(), 1u);
  EXPECT_NEAR(ta[0], 0.5, 1e-12);
  EXPECT_NEAR(tb[0], 0.5, 1e-12);
}

TEST(Cross2DFunc, NearlyTangentCurvesSwitchToTheClosestApproach) {
  // The unit arc from 0.3 and the line y = 1 + 1e-6: at the arc's parameter pi/2 - 0.3 and the
  // line's 1/2.2 the residual is below the parameter region. The switch needs an iteration of at
  // least 1 and both previous steps above 0.004; then the values are (A'.r, B'.r) and the
  // Jacobian that of the closest approach.
  MbArc arc(MbCartPoint(0, 0), 1.0, 0.3, 2.8, 1);
  MbLineSegment line(MbCartPoint(-1, 1 + 1e-6), MbCartPoint(1.2, 1 + 1e-6));
  detail::Cross2DData data;
  data.a = &arc;
  data.b = &line;
  data.aLow = 0.0, data.aHigh = 2.5, data.bLow = 0.0, data.bHigh = 1.0;
  const double t0 = Pi() / 2 - 0.3, t1 = 1.0 / 2.2;
  struct Case {
    unsigned count;
    double step0, step1;
    bool switches;
  };
  const Case cases[] = {{1, 0.01, 0.01, true},
                        {0, 0.01, 0.01, false},
                        {3, 0.003, 0.01, false},
                        {3, 0.01, -0.003, false},
                        {2, -0.005, 0.005, true}};
  for (const Case& c : cases) {
    MbIntersector s;
    s.data = &data;
    s.count = c.count;
    s.dx[0] = c.step0;
    s.dx[1] = c.step1;
    s.x[0] = t0;
    s.x[1] = t1;
    s.recompute = true;
    Cross2DFunc(s);
    EXPECT_EQ(s.degenerate, c.switches) << c.count << " " << c.step0 << " " << c.step1;
    const MbVector r(0.0, -1e-6); // A(t0) - B(t1)
    const MbVector da(-1.0, 0.0), db(2.2, 0.0), sa(0.0, -1.0);
    const double e = 1e-12;
    if (c.switches) {
      EXPECT_NEAR(s.f[0], da * r, e);
      EXPECT_NEAR(s.f[1], db * r, e);
      EXPECT_NEAR(s.df[0][0], sa * r + da * da, e);
      EXPECT_NEAR(s.df[0][1], db * da, e);
      EXPECT_NEAR(s.df[1][0], -(da * db), e);
      EXPECT_NEAR(s.df[1][1], -(db * db), e);
    } else {
      EXPECT_NEAR(s.f[0], r.x, e);
      EXPECT_NEAR(s.f[1], r.y, e);
      EXPECT_NEAR(s.df[0][0], da.x, e);
      EXPECT_NEAR(s.df[1][0], -db.x, e);
    }
  }
  // The windows hold the unknowns.
  MbIntersector s;
  s.data = &data;
  s.x[0] = -1.0;
  s.x[1] = 7.0;
  Cross2DFunc(s);
  EXPECT_EQ(s.x[0], 0.0);
  EXPECT_EQ(s.x[1], 1.0);
}

TEST(DetachCurve2D, RecordsWhoseCurveBoxesDoNotMeetSolveNothing) {
  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  ++plane->useCount;
  {
    MbLineSegment* s1 = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 1));
    MbLineSegment* s2 = new MbLineSegment(MbCartPoint(3, 0), MbCartPoint(4, 1));
    MbLineSegment* s3 = new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(1, 0));
    MbSurfaceCurve c1(*plane, *s1, true), c2(*plane, *s2, true), c3(*plane, *s3, true);
    MbDetachCurve2D a(c1), far(c2), across(c3);
    SArray<double> ta, tb;
    a.IntersectWith(ta, far, tb, true);
    EXPECT_EQ(ta.Count(), 0u);
    EXPECT_EQ(a.plusHotRects.Count(), 2u); // both sampled all the same
    EXPECT_EQ(far.plusHotRects.Count(), 2u);
    EXPECT_FALSE(far.plusBox.IsEmpty());
    a.IntersectWith(ta, across, tb, false); // no minus curve: nothing
    EXPECT_EQ(ta.Count(), 0u);
    a.IntersectWith(ta, across, tb, true);
    ASSERT_EQ(ta.Count(), 1u);
    EXPECT_NEAR(ta[0], 0.5, 1e-12);
    EXPECT_NEAR(tb[0], 0.5, 1e-12);
  }
  plane->Release();
}
