// The spline surface's searches against truth found without them: the nearest point against the
// feet of its own PointProjection, the nearest point of each border (golden sections) and dense
// sampling, on the reviewers' cases and on seeded random nets with creases and close knots; the
// crossings with segments against Newton started at the crossing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/surface/spline_surface_cases.h"
#include "vw3surf/tests/surface/surface_projection_fixture.h"

namespace {

using namespace surface_projection_test;

std::unique_ptr<MbSplineSurface> Own(MbSplineSurface* s) { return std::unique_ptr<MbSplineSurface>(s); }

// The nearest point of the border side (1 v = vmin, 2 u = umax, 3 v = vmax, 4 u = umin) by 400
// samples and golden sections around the best three.
double BorderNearest(const MbSurface& s, int side, const MbCartPoint3D& p) {
  const bool alongV = side == 2 || side == 4;
  const double fixed = side == 1   ? s.GetVMin()
                       : side == 2 ? s.GetUMax()
                       : side == 3 ? s.GetVMax()
                                   : s.GetUMin();
  const double lo = alongV ? s.GetVMin() : s.GetUMin(), hi = alongV ? s.GetVMax() : s.GetUMax();
  auto dist = [&](double t) {
    return alongV ? At(s, fixed, t).DistanceToPoint(p) : At(s, t, fixed).DistanceToPoint(p);
  };
  const int n = 400;
  std::vector<std::pair<double, int>> samples;
  for (int i = 0; i <= n; ++i) samples.emplace_back(dist(lo + (hi - lo) * i / n), i);
  std::sort(samples.begin(), samples.end());
  double best = samples[0].first;
  for (size_t k = 0; k < 3; ++k) {
    double a = lo + (hi - lo) * std::max(samples[k].second - 1, 0) / n;
    double b = lo + (hi - lo) * std::min(samples[k].second + 1, n) / n;
    for (int it = 0; it < 100; ++it) {
      const double x1 = b - 0.6180339887498949 * (b - a), x2 = a + 0.6180339887498949 * (b - a);
      if (dist(x1) < dist(x2))
        b = x2;
      else
        a = x1;
    }
    best = std::min(best, dist(0.5 * (a + b)));
  }
  return best;
}

struct Promise {
  double answer; // the distance of NearPointProjection's (u, v)
  double foot;   // the nearest foot PointProjection lists
  double border; // the nearest point of the border
  double dense;  // dense sampling of the rectangle
};

Promise Measure(const MbSurface& s, const MbCartPoint3D& p) {
  Promise r{};
  double u = s.GetUMin(), v = s.GetVMin();
  s.NearPointProjection(p, u, v, false);
  r.answer = At(s, u, v).DistanceToPoint(p);
  SArray<MbCartPoint> feet;
  s.PointProjection(p, feet, false);
  r.foot = 1e300;
  for (const MbCartPoint& f : feet) r.foot = std::min(r.foot, At(s, f.x, f.y).DistanceToPoint(p));
  r.border = 1e300;
  for (int side = 1; side <= 4; ++side) r.border = std::min(r.border, BorderNearest(s, side, p));
  r.dense = DenseNearest(s, p).dist;
  return r;
}

void ExpectKept(const Promise& r, const std::string& what) {
  const double tol = Math3D::metricRegion;
  EXPECT_LE(r.answer, r.foot + tol) << what << ": farther than a foot PointProjection lists";
  EXPECT_LE(r.answer, r.border + tol) << what << ": farther than the nearest point of the border";
  EXPECT_LE(r.answer, r.dense + tol) << what << ": farther than dense sampling";
}

TEST(SplineSurfaceNearest, ReviewersCasesKeepThePromise) {
  const struct {
    const char* what;
    MbSplineSurface* (*make)();
    MbCartPoint3D p;
    double nearest; // the distance the independent search found
  } cases[] = {
      // order 2 both ways: the refinement from the nearest node ends on a crease at 1.347, where
      // PointProjection lists a foot 1.034 away
      {"crease", spline_cases::CreaseProjectionSurface,
       MbCartPoint3D(2.1093920878761003, 4.0670455742119742, -0.60225802605316714), 1.034},
      // a smooth patch whose nearest point lies on the border v = vmin at 1.50678
      {"smooth border", spline_cases::SmoothBorderSurface,
       MbCartPoint3D(6.4591622385398191, -0.044562902938033958, -3.9818569606557501), 1.50678},
  };
  for (const auto& c : cases) {
    auto s = Own(c.make());
    const Promise r = Measure(*s, c.p);
    ExpectKept(r, c.what);
    EXPECT_NEAR(r.answer, c.nearest, 1e-3) << c.what;
  }
}

// A random net: rows x cols control points over a jittered grid with heights in [-2, 2], weights
// in [0.5, 2] when rational, and clamped knots whose inner values may coincide (a crease) or lie
// close together.
MbSplineSurface* RandomNet(Draws& draw, int uOrder, int vOrder, int cols, int rows, bool rational) {
  std::vector<double> d;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      d.push_back(2.0 * i + draw.Next(-0.6, 0.6));
      d.push_back(2.0 * j + draw.Next(-0.6, 0.6));
      d.push_back(draw.Next(-2.0, 2.0));
      d.push_back(rational ? draw.Next(0.5, 2.0) : 1.0);
    }
  auto knots = [&](int n, int order) {
    std::vector<double> k(static_cast<size_t>(order), 0.0);
    std::vector<double> inner;
    for (int i = 0; i < n - order; ++i) inner.push_back(draw.Next(0.05, 0.95));
    std::sort(inner.begin(), inner.end());
    // A close pair of inner knots in every other net.
    if (inner.size() >= 2 && draw.Next(0.0, 1.0) < 0.5) inner[1] = inner[0] + draw.Next(0.001, 0.01);
    std::sort(inner.begin(), inner.end());
    for (double x : inner) k.push_back(x);
    for (int i = 0; i < order; ++i) k.push_back(1.0);
    return k;
  };
  const std::vector<double> ku = knots(cols, uOrder), kv = knots(rows, vOrder);
  Array2<MbCartPoint3D> net{static_cast<unsigned>(rows), static_cast<unsigned>(cols)};
  Array2<double> w{static_cast<unsigned>(rows), static_cast<unsigned>(cols)};
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      const double* q = &d[static_cast<size_t>(4 * (j * cols + i))];
      net(static_cast<unsigned>(j), static_cast<unsigned>(i)) = MbCartPoint3D(q[0], q[1], q[2]);
      w(static_cast<unsigned>(j), static_cast<unsigned>(i)) = q[3];
    }
  SArray<double> u, v;
  for (double x : ku) u.Add(x);
  for (double x : kv) v.Add(x);
  return new MbSplineSurface(uOrder, vOrder, false, false, net, w, u, v);
}

TEST(SplineSurfaceNearest, SeededNetsKeepThePromise) {
  const struct {
    int uOrder, vOrder, cols, rows;
    bool rational;
  } kinds[] = {
      {2, 2, 4, 4, false}, // creases both ways
      {2, 3, 5, 4, false}, // creases along u knots
      {3, 2, 4, 5, true},  // creases along v knots, rational
      {4, 4, 6, 5, true},  // smooth
  };
  Draws draw(20000, 144);
  int cases = 0;
  for (const auto& k : kinds)
    for (int n = 0; n < 6; ++n) {
      auto s = Own(RandomNet(draw, k.uOrder, k.vOrder, k.cols, k.rows, k.rational));
      ASSERT_GT(s->GetUMax(), s->GetUMin());
      for (int m = 0; m < 8; ++m) {
        // Points around the net, some above it, some beyond its border.
        const MbCartPoint3D p(draw.Next(-2.0, 2.0 * k.cols), draw.Next(-2.0, 2.0 * k.rows),
                              draw.Next(-4.0, 4.0));
        ExpectKept(Measure(*s, p), "order " + std::to_string(k.uOrder) + "x" + std::to_string(k.vOrder) +
                                       " net " + std::to_string(n) + " point " + std::to_string(m));
        ++cases;
      }
    }
  EXPECT_EQ(cases, 4 * 6 * 8);
}

// ---- crossings with a curve ------------------------------------------------------------------

TEST(SplineSurfaceCrossing, SegmentThroughAThinStripBetweenCloseKnots) {
  // The strip u in [1.10225, 1.10986] is far narrower than a cell of the start grid, and the
  // tangent planes at the nodes beside it lead elsewhere: only a start in the strip finds the
  // crossing there.
  auto s = Own(spline_cases::ThinStripSurface());
  const MbLineSegment3D seg(MbCartPoint3D(-6.5312146114309879, -0.3739486595670759, -7.269885265318182),
                            MbCartPoint3D(15.519399300962668, 4.7595650844964634, 6.3284247108478136));
  ASSERT_LT((s->GetUMax() - s->GetUMin()) / s->GetUCount(), 1.10986 - 1.10225 + 1.0);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  s->CurveIntersection(seg, uv, tt, false, false);
  ASSERT_EQ(uv.Count(), tt.Count());
  // The crossing in the strip, confirmed by Newton from the reviewers' answer.
  double u = 1.1053159729645354, v = 2.4842051177921829;
  double t = 14.621690456316669 / (seg.GetLimitPoint(2) - seg.GetLimitPoint(1)).Length();
  ASSERT_EQ(s->CurveIntersectNewton(seg, Math3D::metricEpsilon, 50, u, v, t, false, false), 1);
  ASSERT_GT(u, 1.102250082120646);
  ASSERT_LT(u, 1.1098598512835811);
  bool found = false;
  for (unsigned i = 0; i < uv.Count(); ++i)
    if (std::fabs(uv[i].x - u) < s->GetURegion() && std::fabs(uv[i].y - v) < s->GetVRegion() &&
        std::fabs(tt[i] - t) < seg.GetTRegion())
      found = true;
  EXPECT_TRUE(found);
  // Every point listed is a crossing.
  for (unsigned i = 0; i < uv.Count(); ++i)
    EXPECT_LT(At(*s, uv[i].x, uv[i].y).DistanceToPoint(CurveAt(seg, tt[i])), Math3D::metricRegion) << i;
}

// A height field over an exact grid: control point (2i, 2j, z) with weights 1, so x depends on u
// alone and y on v alone (both increasing), and z = F(x, y) is found by inverting them.
MbSplineSurface* HeightField(Draws& draw, int uOrder, int vOrder, int cols, int rows) {
  auto knots = [&](int n, int order) {
    std::vector<double> inner;
    for (int i = 0; i < n - order; ++i) inner.push_back(draw.Next(0.05, 0.95));
    std::sort(inner.begin(), inner.end());
    if (inner.size() >= 2) inner[1] = inner[0] + draw.Next(0.002, 0.01); // a thin strip
    std::sort(inner.begin(), inner.end());
    SArray<double> k;
    for (int i = 0; i < order; ++i) k.Add(0.0);
    for (double x : inner) k.Add(x);
    for (int i = 0; i < order; ++i) k.Add(1.0);
    return k;
  };
  Array2<MbCartPoint3D> net{static_cast<unsigned>(rows), static_cast<unsigned>(cols)};
  Array2<double> w{static_cast<unsigned>(rows), static_cast<unsigned>(cols)};
  for (unsigned j = 0; j < static_cast<unsigned>(rows); ++j)
    for (unsigned i = 0; i < static_cast<unsigned>(cols); ++i) {
      net(j, i) = MbCartPoint3D(2.0 * i, 2.0 * j, draw.Next(-2.0, 2.0));
      w(j, i) = 1.0;
    }
  const SArray<double> ku = knots(cols, uOrder), kv = knots(rows, vOrder);
  return new MbSplineSurface(uOrder, vOrder, false, false, net, w, ku, kv);
}

// The parameter of the increasing coordinate (x along u at v = vmin, y along v at u = umin).
double Invert(const MbSurface& s, bool alongU, double target) {
  double lo = alongU ? s.GetUMin() : s.GetVMin(), hi = alongU ? s.GetUMax() : s.GetVMax();
  for (int it = 0; it < 56; ++it) {
    const double m = 0.5 * (lo + hi);
    const MbCartPoint3D q = alongU ? At(s, m, s.GetVMin()) : At(s, s.GetUMin(), m);
    ((alongU ? q.x : q.y) < target ? lo : hi) = m;
  }
  return 0.5 * (lo + hi);
}

TEST(SplineSurfaceCrossing, SeededSegmentsThroughThinStrips) {
  Draws draw(20000, 1441);
  int crossings = 0;
  for (int n = 0; n < 12; ++n) {
    const int uOrder = n % 2 == 0 ? 2 : 3, vOrder = n % 3 == 0 ? 2 : 3;
    auto s = Own(HeightField(draw, uOrder, vOrder, 6, 5));
    ASSERT_GT(s->GetUMax(), s->GetUMin());
    const double xmax = 10.0, ymax = 8.0;
    for (int m = 0; m < 6; ++m) {
      const MbLineSegment3D seg(MbCartPoint3D(draw.Next(0.5, xmax - 0.5), draw.Next(0.5, ymax - 0.5), 5.0),
                                MbCartPoint3D(draw.Next(0.5, xmax - 0.5), draw.Next(0.5, ymax - 0.5), -5.0));
      // h(t) = z(t) - F(x(t), y(t)) by inverting the grid's coordinates.
      auto h = [&](double t) {
        const MbCartPoint3D c = CurveAt(seg, t);
        const double u = Invert(*s, true, c.x), v = Invert(*s, false, c.y);
        return c.z - At(*s, u, v).z;
      };
      SArray<MbCartPoint> uv;
      SArray<double> tt;
      s->CurveIntersection(seg, uv, tt, false, false);
      const int samples = 600;
      double t0 = 0.0, h0 = h(0.0);
      for (int k = 1; k <= samples; ++k) {
        const double t1 = double(k) / samples, h1 = h(t1);
        if ((h0 < 0.0) != (h1 < 0.0)) {
          double a = t0, b = t1;
          for (int it = 0; it < 50; ++it) {
            const double mid = 0.5 * (a + b);
            ((h(mid) < 0.0) == (h0 < 0.0) ? a : b) = mid;
          }
          const double t = 0.5 * (a + b);
          bool found = false;
          for (unsigned i = 0; i < tt.Count(); ++i)
            if (std::fabs(tt[i] - t) < 1e3 * seg.GetTRegion()) found = true;
          EXPECT_TRUE(found) << "net " << n << " segment " << m << " crossing at t " << t;
          ++crossings;
        }
        t0 = t1;
        h0 = h1;
      }
      for (unsigned i = 0; i < uv.Count(); ++i)
        EXPECT_LT(At(*s, uv[i].x, uv[i].y).DistanceToPoint(CurveAt(seg, tt[i])), Math3D::metricRegion);
    }
  }
  EXPECT_GE(crossings, 72);
}

} // namespace
