#pragma once
// Truth for the tests of the 2D intersection: the crossings of two curves found by brute force (both
// curves sampled densely into chords, every pair of chords crossed), the comparison of a reported
// result with them, and seeded random curves of the kinds the table routes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"

namespace truth {

// The curve's points at n + 1 equally spaced parameters of [t1, t2] (extending forms).
inline std::vector<MbCartPoint> Chords(const MbCurve2D& c, double t1, double t2, int n) {
  std::vector<MbCartPoint> pts(size_t(n) + 1);
  for (int i = 0; i <= n; ++i) c._PointOn(t1 + (t2 - t1) * i / n, pts[size_t(i)]);
  return pts;
}

inline double LongestChord(const std::vector<MbCartPoint>& pts) {
  double m = 0.0;
  for (size_t i = 1; i < pts.size(); ++i) m = std::max(m, pts[i - 1].DistanceToPoint(pts[i]));
  return m;
}

// Crossings of two chains of chords: every pair of chords that cross properly. The chords are
// half-open (the end at a chord's start counts, the other not), so a crossing exactly at a sample is
// taken once; a crossing found again by a neighbouring pair of chords (one index apart on both
// chains, as rounding can do at a sample) is one crossing.
inline std::vector<MbCartPoint> ChainCrossings(const std::vector<MbCartPoint>& a,
                                               const std::vector<MbCartPoint>& b) {
  struct Hit {
    size_t i, j;
    MbCartPoint x;
  };
  std::vector<Hit> hits;
  auto side = [](const MbCartPoint& p, const MbCartPoint& q, const MbCartPoint& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  auto straddles = [](double v0, double v1) { return (v0 <= 0.0 && v1 > 0.0) || (v0 >= 0.0 && v1 < 0.0); };
  for (size_t i = 1; i < a.size(); ++i) {
    const MbCartPoint &a0 = a[i - 1], &a1 = a[i];
    const double axmin = std::min(a0.x, a1.x), axmax = std::max(a0.x, a1.x);
    const double aymin = std::min(a0.y, a1.y), aymax = std::max(a0.y, a1.y);
    for (size_t j = 1; j < b.size(); ++j) {
      const MbCartPoint &b0 = b[j - 1], &b1 = b[j];
      if (std::max(b0.x, b1.x) < axmin || std::min(b0.x, b1.x) > axmax || std::max(b0.y, b1.y) < aymin ||
          std::min(b0.y, b1.y) > aymax)
        continue;
      const double s0 = side(a0, a1, b0), s1 = side(a0, a1, b1);
      const double r0 = side(b0, b1, a0), r1 = side(b0, b1, a1);
      if (!straddles(s0, s1) || !straddles(r0, r1)) continue;
      const double u = r0 / (r0 - r1);
      const MbCartPoint x(a0.x + u * (a1.x - a0.x), a0.y + u * (a1.y - a0.y));
      bool repeat = false;
      for (const Hit& h : hits)
        repeat =
            repeat || (std::max(h.i, i) - std::min(h.i, i) <= 1 && std::max(h.j, j) - std::min(h.j, j) <= 1);
      if (!repeat) hits.push_back({i, j, x});
    }
  }
  std::vector<MbCartPoint> found;
  for (const Hit& h : hits) found.push_back(h.x);
  return found;
}

// Checks a result against the dense crossings of the two curves over [t1, t2] × [u1, u2]: every
// reported pair is a common point (within Math3D::metricRegion), and the reported points and the
// dense crossings match within the longest chord, as many of the one as of the other.
inline void ExpectDenseCrossings(const MbCurve2D& c1, double t1, double t2, const MbCurve2D& c2, double u1,
                                 double u2, const SArray<double>& params1, const SArray<double>& params2,
                                 const std::string& what, int samples = 1500) {
  ASSERT_EQ(params1.Count(), params2.Count()) << what;
  const std::vector<MbCartPoint> a = Chords(c1, t1, t2, samples), b = Chords(c2, u1, u2, samples);
  const double tol = std::max(LongestChord(a), LongestChord(b));
  const std::vector<MbCartPoint> dense = ChainCrossings(a, b);
  std::vector<MbCartPoint> reported;
  for (unsigned i = 0; i < params1.Count(); ++i) {
    MbCartPoint p, q;
    c1._PointOn(params1[i], p);
    c2._PointOn(params2[i], q);
    EXPECT_LT(p.DistanceToPoint(q), Math3D::metricRegion) << what << ": pair " << i;
    reported.push_back(p);
  }
  EXPECT_EQ(reported.size(), dense.size()) << what;
  if (reported.size() != dense.size()) {
    for (unsigned i = 0; i < params1.Count(); ++i)
      std::cerr << "  pair " << params1[i] << " " << params2[i] << " at (" << reported[i].x << ", "
                << reported[i].y << ")\n";
    for (const MbCartPoint& x : dense) std::cerr << "  dense (" << x.x << ", " << x.y << ")\n";
  }
  for (const MbCartPoint& x : dense) {
    bool hit = false;
    for (const MbCartPoint& r : reported) hit = hit || r.DistanceToPoint(x) < tol;
    EXPECT_TRUE(hit) << what << ": dense crossing (" << x.x << ", " << x.y << ") not reported";
  }
  for (const MbCartPoint& r : reported) {
    bool hit = false;
    for (const MbCartPoint& x : dense) hit = hit || r.DistanceToPoint(x) < tol;
    EXPECT_TRUE(hit) << what << ": reported (" << r.x << ", " << r.y << ") is no dense crossing";
  }
}

inline void ExpectDenseCrossings(const MbCurve2D& c1, const MbCurve2D& c2, const SArray<double>& params1,
                                 const SArray<double>& params2, const std::string& what, int samples = 1500) {
  ExpectDenseCrossings(c1, c1.GetTMin(), c1.GetTMax(), c2, c2.GetTMin(), c2.GetTMax(), params1, params2, what,
                       samples);
}

// Seeded random curves in the box [−3, 3]².
class RandomCurves {
public:
  explicit RandomCurves(unsigned seed) : gen_(seed) {}

  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(gen_); }
  MbCartPoint Point() { return MbCartPoint(Uniform(-3, 3), Uniform(-3, 3)); }

  MbNurbs* Nurbs(int points = 7) {
    SArray<MbCartPoint> pts;
    SArray<double> w;
    for (int i = 0; i < points; ++i) {
      pts.Add(Point());
      w.Add(Uniform(0.5, 2.0));
    }
    return new MbNurbs(4, pts, w, false);
  }
  MbCircle* Circle() { return new MbCircle(MbCartPoint(Uniform(-1, 1), Uniform(-1, 1)), Uniform(0.5, 3.0)); }
  MbArc* Arc() {
    const double a1 = Uniform(0, Math::PI2), a2 = a1 + Uniform(0.5, 5.0);
    return new MbArc(MbCartPoint(Uniform(-1, 1), Uniform(-1, 1)), Uniform(0.5, 3.0), a1, a2, 1);
  }
  MbLineSegment* Segment() { return new MbLineSegment(Point(), Point()); }
  MbPolyline* Polyline(int points = 6) {
    SArray<MbCartPoint> pts;
    for (int i = 0; i < points; ++i) pts.Add(Point());
    return new MbPolyline(pts, false);
  }
  MbLine* Line() { return new MbLine(MbCartPoint(Uniform(-1, 1), Uniform(-1, 1)), Uniform(0, Math::PI)); }
  // A chain of segments (and, with arcs, some circular arcs) through random points; closed when asked.
  MbContour* Contour(int pieces, bool arcs, bool closed) {
    MbContour* c = new MbContour();
    std::vector<MbCartPoint> pts;
    for (int i = 0; i < pieces; ++i) pts.push_back(Point());
    if (closed) pts.push_back(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) {
      if (arcs && Uniform(0, 1) < 0.3) {
        // An arc from pts[i − 1] to pts[i] bulging to the left.
        const MbCartPoint a = pts[i - 1], b = pts[i];
        const MbCartPoint m(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
        const MbVector n(-(b.y - a.y), b.x - a.x);
        const double k = Uniform(0.2, 0.8);
        const MbCartPoint centre(m.x + k * n.x, m.y + k * n.y);
        c->AddSegment(new MbArc(centre, a, b, -1));
      } else {
        c->AddSegment(new MbLineSegment(pts[i - 1], pts[i]));
      }
    }
    c->Calculate();
    return c;
  }

private:
  std::mt19937 gen_;
};

// Holds a new curve for the length of a test.
struct Held {
  MbCurve2D* curve;
  explicit Held(MbCurve2D* c) : curve(c) { curve->AddRef(); }
  ~Held() { curve->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  const MbCurve2D& operator*() const { return *curve; }
};

} // namespace truth
