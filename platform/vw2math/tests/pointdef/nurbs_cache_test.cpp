// The 2D NURBS on the shared span-cached evaluation: the point cache and its resets, the extending
// forms against the curve interface's defaults, rational derivatives beyond the degree, and the
// cyclic shifts.

#include <gtest/gtest.h>

#include <cmath>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"

using namespace testkit;

namespace {

MbNurbs Wavy(int order, int n, bool closed) {
  SArray<MbCartPoint> pts;
  SArray<double> w;
  for (int i = 0; i < n; ++i) {
    double a = 6.283185307179586 * i / n;
    pts.Add(closed ? MbCartPoint(3 * std::cos(a), 2 * std::sin(a) + 0.3 * std::sin(3 * a))
                   : MbCartPoint(i, std::sin(1.3 * i)));
    w.Add(1.0 + 0.4 * std::sin(0.7 * i) * std::sin(0.7 * i));
  }
  return MbNurbs(order, pts, w, closed);
}

// The interface's defaults of the extending forms, through the corrected forms of the curve.
MbCartPoint DefaultPointOn(const MbNurbs& c, double t) {
  double tc = t;
  MbCartPoint p;
  c.PointOn(tc, p);
  if (c.IsClosed() || (t >= c.GetTMin() && t <= c.GetTMax())) return p;
  MbVector d;
  c.FirstDer(tc, d);
  return p + d * (t - tc);
}

} // namespace

TEST(NurbsCache, ExtendingFormsAreTheDefaults) {
  for (bool closed : {false, true}) {
    MbNurbs c = Wavy(4, 8, closed);
    for (double t : {-1.5, 0.0, 2.3, c.tMax, c.tMax + 0.7}) {
      MbCartPoint p, q = DefaultPointOn(c, t);
      c._PointOn(t, p);
      EXPECT_EQ(p.x, q.x) << t;
      EXPECT_EQ(p.y, q.y) << t;
      MbVector d1, d2, e;
      c._FirstDer(t, d1);
      double s = t;
      c.FirstDer(s, e);
      EXPECT_EQ(d1.x, e.x);
      c._SecondDer(t, d2);
      bool outside = !closed && (t < c.tMin || t > c.tMax);
      if (outside) {
        EXPECT_EQ(d2.Length(), 0.0) << t;
      } else {
        s = t;
        c.SecondDer(s, e);
        EXPECT_EQ(d2.y, e.y) << t;
      }
    }
  }
}

TEST(NurbsCache, RepeatsComeFromThePointCache) {
  MbNurbs c = Wavy(4, 8, false);
  double t = 2.5;
  MbCartPoint a, b;
  c.PointOn(t, a);
  EXPECT_EQ(c.lastParam, 2.5);
  c.spanNet[0].c[0] = 1e300; // the table is not read again for the same parameter
  c.PointOn(t, b);
  EXPECT_EQ(a.x, b.x);
  // every change drops the caches: a changed point, a move
  c.ChangePoint(3, MbCartPoint(3, 5));
  c.PointOn(t, b);
  EXPECT_NE(a.y, b.y);
  MbNurbs fresh = Wavy(4, 8, false);
  fresh.ChangePoint(3, MbCartPoint(3, 5));
  double s = 2.5;
  MbCartPoint f;
  fresh.PointOn(s, f);
  EXPECT_EQ(b.y, f.y);
  c.Move(MbVector(1, 1));
  c.PointOn(t, a);
  EXPECT_NEAR(a.x, b.x + 1, 1e-12);
  // a copy starts without the caches of its source and evaluates alike
  MbNurbs d(c);
  EXPECT_EQ(d.lastSpan, nurbs_alg::kNoSpan);
  d.PointOn(t, b);
  EXPECT_EQ(a.x, b.x);
}

TEST(NurbsCache, RationalDerivativesBeyondTheDegree) {
  // the rational quadratic quarter circle: its third derivative does not vanish
  SArray<MbCartPoint> pts = Points({{1, 0}, {1, 1}, {0, 1}});
  SArray<double> w = Values({1, std::sqrt(0.5), 1});
  MbNurbs arc;
  ASSERT_TRUE(arc.Init(3, false, pts, w, Values({0, 0, 0, 1, 1, 1})));
  for (double t : {0.2, 0.6}) ExpectCorrectingDerivatives(arc, t, 1e-5);
  // a polynomial quadratic's does
  MbNurbs quad(3, Points({{0, 0}, {1, 2}, {3, 1}, {4, 4}}), false);
  double t = 0.7;
  MbVector d3;
  quad.ThirdDer(t, d3);
  EXPECT_EQ(d3.Length(), 0.0);
}

TEST(NurbsCache, CyclicShifts) {
  MbNurbs c = Wavy(4, 7, true);
  MbNurbs before(c);
  c.CyclicShift(3);
  EXPECT_EQ(c.pointList[0].x, before.pointList[3].x);
  EXPECT_EQ(c.tMin, 0.0);
  EXPECT_EQ(c.tMax, 7.0);
  for (int i = 0; i <= 20; ++i) {
    double t = 7.0 * i / 20, s = std::fmod(t + 3.0, 7.0);
    MbCartPoint p, q;
    c.PointOn(t, p);
    before.PointOn(s, q);
    EXPECT_LT(p.DistanceToPoint(q), 1e-12);
  }
  MbNurbs d(before);
  d.CyclicShift(1.75);
  EXPECT_EQ(d.tMin, 0.0);
  double t0 = 0.0, t1 = 1.75;
  MbCartPoint p, q;
  d.PointOn(t0, p);
  before.PointOn(t1, q);
  EXPECT_LT(p.DistanceToPoint(q), 1e-12);
  // open curves and indices outside are left alone
  MbNurbs open = Wavy(4, 7, false), o2(open);
  open.CyclicShift(2);
  open.CyclicShift(0.5);
  EXPECT_TRUE(open.IsSame(o2));
  MbNurbs e(before);
  e.CyclicShift(7);
  EXPECT_TRUE(e.IsSame(before));
}
