// The 2D projection finds the nearest point of the curve's range: checked against closed forms
// and against brute force (dense sampling, then a golden-section refinement) on seeded random
// curves with corners at knots and on eccentric ellipse arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/sampling.h"

namespace {

using testkit::Points;
using testkit::Values;

// Distance from p to the segment a b and the share s of the way from a where it is reached.
double SegmentDistance(const MbCartPoint& p, const MbCartPoint& a, const MbCartPoint& b, double& s) {
  MbVector ab(a, b), ap(a, p);
  s = std::clamp(ap.Dot(ab) / ab.Length2(), 0.0, 1.0);
  return p.DistanceToPoint(MbCartPoint(a.x + s * ab.x, a.y + s * ab.y));
}

// The nearest distance from p to the points f(t), t in [lo, hi]: `samples` equal steps in each
// of the pieces between the ascending parameters `at`, then golden-section search around each of
// the best few samples.
double BruteDistance(const std::function<MbCartPoint(double)>& f, const std::vector<double>& at,
                     const MbCartPoint& p, int samples = 2000) {
  struct Sample {
    double t, d, lo, hi;
  };
  std::vector<Sample> all;
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    const double a = at[k], b = at[k + 1], h = (b - a) / samples;
    for (int i = 0; i <= samples; ++i) {
      double t = i == samples ? b : a + i * h;
      all.push_back({t, f(t).DistanceToPoint(p), std::max(a, t - h), std::min(b, t + h)});
    }
  }
  std::sort(all.begin(), all.end(), [](const Sample& x, const Sample& y) { return x.d < y.d; });
  double best = all.front().d;
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  for (size_t i = 0; i < std::min<size_t>(8, all.size()); ++i) {
    double lo = all[i].lo, hi = all[i].hi;
    for (int it = 0; it < 100; ++it) {
      double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
      if (f(x1).DistanceToPoint(p) < f(x2).DistanceToPoint(p))
        hi = x2;
      else
        lo = x1;
    }
    best = std::min(best, f(0.5 * (lo + hi)).DistanceToPoint(p));
  }
  return best;
}

std::vector<double> DistinctKnots(const MbNurbs& c) {
  std::vector<double> k;
  for (double v : c.knots)
    if (v >= c.GetTMin() && v <= c.GetTMax() && (k.empty() || v > k.back())) k.push_back(v);
  return k;
}

MbCartPoint NurbsPoint(const MbNurbs& c, double t) {
  MbCartPoint q;
  c.PointOn(t, q);
  return q;
}

// The distance the projection gives, through its parameter.
double ProjectedDistance(const MbCurve2D& c, const MbCartPoint& p) {
  double t = c.GetTMin();
  c.NearPointProjection(p, t, false);
  MbCartPoint q;
  c.PointOn(t, q);
  return q.DistanceToPoint(p);
}

MbNurbs CornerNurbs() {
  MbNurbs c;
  c.Init(2, false,
         Points({{-4.6802910149667714, 2.9982226701862622},
                 {-9.8053904200877451, -6.9891046000382051},
                 {-0.67570326387568258, -5.9910732195996763}}),
         Values({1, 1, 1}),
         Values({-0.31655900120596137, -0.31655900120596137, 0.16594289156449171, 0.37223582900635011,
                 0.37223582900635011}));
  return c;
}

MbEllipseArc EccentricArc() {
  MbPlacement place(MbCartPoint(-6.2482758338265736, 0.0078331217475096082),
                    MbVector(-0.71965688279047579, -0.69432987192853468),
                    MbVector(-0.69432987192853468, 0.71965688279047579));
  return MbEllipseArc(0.16456987673987583, 17.774641538390451, place, 5.4036998837614059, 2.9770158365904025,
                      -1);
}

// P(w) of the ellipse of the arc, by its own formula.
MbCartPoint EllipsePoint(const MbEllipseArc& arc, double w) {
  const MbEllipse& e = arc.GetEllipse();
  const MbPlacement& pl = e.GetPlacement();
  const double x = e.GetRadiusA() * std::cos(w), y = e.GetRadiusB() * std::sin(w);
  return MbCartPoint(pl.origin.x + x * pl.axisX.ax + y * pl.axisY.ax,
                     pl.origin.y + x * pl.axisX.ay + y * pl.axisY.ay);
}

} // namespace

TEST(ProjectionNearest, CornerAtAKnotFindsTheFirstSide) {
  MbNurbs c = CornerNurbs();
  const MbCartPoint p(-8.5205203095402879, -4.7472203339440675);
  double s = 0.0;
  const double d = SegmentDistance(p, c.pointList[0], c.pointList[1], s);
  const double k0 = c.knots[1], k1 = c.knots[2];
  // Order 2, weights 1: the parameter runs linearly along each side. The foot lies on the first
  // side at t = 0.0549963710100178, 0.120 from the point; the search used to answer t =
  // 0.200105 on the second side, 2.08898 away.
  const double truth = k0 + s * (k1 - k0);
  EXPECT_GT(2.0889810848493804, 10.0 * d);
  double t = c.GetTMin();
  EXPECT_TRUE(c.NearPointProjection(p, t, false));
  EXPECT_NEAR(t, truth, Math::paramRegion);
  EXPECT_NEAR(c.PointProjection(p), truth, Math::paramRegion);
  EXPECT_NEAR(c.DistanceToPoint(p), d, Math::LengthEps);
}

TEST(ProjectionNearest, CornerAtAKnotFindsTheFootOfTheSecondSide) {
  MbNurbs c = CornerNurbs();
  const MbCartPoint p(-4.241495468094528, 0.26932033475769179);
  double s1 = 0.0, s2 = 0.0;
  const double d = std::min(SegmentDistance(p, c.pointList[0], c.pointList[1], s1),
                            SegmentDistance(p, c.pointList[1], c.pointList[2], s2));
  EXPECT_NEAR(d, 1.6362906924, 1e-10);
  double t = c.GetTMin();
  EXPECT_TRUE(c.NearPointProjection(p, t, false));
  EXPECT_NEAR(ProjectedDistance(c, p), d, Math::LengthEps);
  EXPECT_NEAR(c.DistanceToPoint(p), d, Math::LengthEps);
}

TEST(ProjectionNearest, EccentricEllipseArc) {
  MbEllipseArc arc = EccentricArc();
  const MbCartPoint p(-10.520491942214839, -2.848090116362731);
  auto f = [&](double w) { return EllipsePoint(arc, w); };
  const double truth = BruteDistance(f, {2.9770158365904025, 5.4036998837614059}, p, 20000);
  EXPECT_NEAR(truth, 5.2218355165296417, Math::LengthEps);
  EXPECT_NEAR(arc.DistanceToPoint(p), truth, Math::LengthEps);
  EXPECT_NEAR(ProjectedDistance(arc, p), truth, Math::LengthEps);
}

TEST(ProjectionNearest, RandomCornersAndFlatEllipsesAgainstBruteForce) {
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> coord(-10.0, 10.0), weight(0.5, 3.0), unit(0.0, 1.0);
  int checked = 0;
  for (int shape = 0; shape < 60; ++shape) {
    std::unique_ptr<MbCurve2D> c;
    std::function<MbCartPoint(double)> f;
    std::vector<double> at;
    if (shape % 3 != 2) {
      // Order 2 or 3, random knots; order 3 gets a double knot: a corner there.
      const int order = 2 + shape % 3, n = 4 + shape % 4;
      SArray<MbCartPoint> pts;
      SArray<double> w, k;
      for (int i = 0; i < n; ++i) {
        pts.Add(MbCartPoint(coord(gen), coord(gen)));
        w.Add(weight(gen));
      }
      std::vector<double> inner;
      for (int i = 0; i < n - order; ++i) inner.push_back(coord(gen));
      if (order == 3 && inner.size() >= 2) inner[1] = inner[0];
      std::sort(inner.begin(), inner.end());
      double lo = -11.0 - unit(gen), hi = 11.0 + unit(gen);
      for (int i = 0; i < order; ++i) k.Add(lo);
      for (double v : inner) k.Add(v);
      for (int i = 0; i < order; ++i) k.Add(hi);
      auto* nc = new MbNurbs;
      ASSERT_TRUE(nc->Init(order, false, pts, w, k));
      at = DistinctKnots(*nc);
      f = [nc](double t) { return NurbsPoint(*nc, t); };
      c.reset(nc);
    } else {
      const double b = 5.0 + 10.0 * unit(gen), a = b * (0.01 + 0.04 * unit(gen));
      const double t1 = 6.0 * unit(gen), t2 = t1 + 0.5 + 5.0 * unit(gen);
      auto* arc = new MbEllipseArc(a, b, MbPlacement(MbCartPoint(coord(gen), coord(gen)), 6.0 * unit(gen)),
                                   t1, t2, 1);
      at = {t1, t2};
      f = [arc](double w) { return EllipsePoint(*arc, w); };
      c.reset(arc);
    }
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE("shape " + std::to_string(shape) + " point " + std::to_string(i));
      const MbCartPoint p(coord(gen), coord(gen));
      const double truth = BruteDistance(f, at, p);
      EXPECT_NEAR(ProjectedDistance(*c, p), truth, Math::paramRegion);
      EXPECT_NEAR(c->DistanceToPoint(p), truth, Math::paramRegion);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 1200);
}

TEST(ProjectionNearest, SpiralAgainstBruteForce) {
  // The benchmark's spiral: radius 10 + θ/π over ten turns, 100 poles, cubic, clamped uniform.
  SArray<MbCartPoint> pts;
  SArray<double> w, k;
  for (int i = 0; i < 100; ++i) {
    double th = 20.0 * Math::PI * i / 99.0, r = 10.0 + th / Math::PI;
    pts.Add(MbCartPoint(r * std::cos(th), r * std::sin(th)));
    w.Add(1.0);
  }
  for (int i = 0; i < 4; ++i) k.Add(0.0);
  for (int i = 1; i < 97; ++i) k.Add(i);
  for (int i = 0; i < 4; ++i) k.Add(97.0);
  MbNurbs c;
  ASSERT_TRUE(c.Init(4, false, pts, w, k));
  std::vector<double> at = DistinctKnots(c);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(c.GetTMin(), c.GetTMax()), off(-1.0, 1.0);
  for (int i = 0; i < 100; ++i) {
    double t = u(gen);
    MbCartPoint q;
    MbVector nv;
    c.PointOn(t, q);
    c.Normal(t, nv);
    const MbCartPoint p = q + nv * off(gen);
    SCOPED_TRACE(i);
    const double truth = BruteDistance([&](double s) { return NurbsPoint(c, s); }, at, p, 100);
    EXPECT_NEAR(ProjectedDistance(c, p), truth, Math::paramRegion);
  }
}

TEST(ProjectionNearest, KeptSamplingFollowsEveryChange) {
  // A projection, a change, a projection: the second answers for the changed curve, as a fresh
  // copy of it does.
  const MbCartPoint p(1.5, 0.7);
  struct Change {
    std::string name;
    std::function<void(MbCurve2D&)> apply;
  };
  std::vector<Change> changes = {
      {"move", [](MbCurve2D& c) { c.Move(MbVector(0.4, -0.3)); }},
      {"inverse", [](MbCurve2D& c) { c.Inverse(); }},
      {"rotate", [](MbCurve2D& c) { c.Rotate(MbCartPoint(0, 0), 0.6); }},
      {"change point", [](MbCurve2D& c) { c.ChangePoint(1, MbCartPoint(2.0, 3.0)); }},
  };
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 2}, {3, -1}, {4, 1}, {5, 0}});
  std::vector<std::unique_ptr<MbCurve2D>> kinds;
  kinds.emplace_back(new MbNurbs(3, pts, false));
  kinds.emplace_back(new MbBezier(pts, false));
  for (auto& c : kinds) {
    for (const Change& ch : changes) {
      SCOPED_TRACE(ch.name);
      double t0 = 0.0;
      c->NearPointProjection(p, t0, false);
      ch.apply(*c);
      std::unique_ptr<MbCurve2D> fresh(c->Duplicate());
      double t = 0.0, tf = 0.0;
      EXPECT_EQ(c->NearPointProjection(p, t, false), fresh->NearPointProjection(p, tf, false));
      EXPECT_DOUBLE_EQ(t, tf);
    }
  }
}
