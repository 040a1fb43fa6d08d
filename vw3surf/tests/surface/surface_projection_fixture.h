#pragma once
// What the tests of the projections, curve intersections and nearest points of the surface
// defaults share: test surfaces with their own sample counts (so that the start grids do not
// depend on the count defaults), seeded random draws, and references found by dense sampling.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "testkit/test_surface.h"
#include "vw3curve/curve/curve3d.h"

namespace surface_projection_test {

constexpr double kPi = 3.141592653589793;

// S with fixed sample counts.
template <class S>
class Counted : public S {
public:
  template <class... A>
  Counted(int nu, int nv, A... a) : S(a...), nu_(nu), nv_(nv) {}
  Counted* Duplicate() const override { return new Counted(*this); }
  int GetUCount() const override { return nu_; }
  int GetVCount() const override { return nv_; }

private:
  int nu_, nv_;
};

using Paraboloid = Counted<TestParaboloid>;
using Tube = Counted<TestTube>;
using ConeCap = Counted<TestConeCap>;

// Seeded draws in [lo, hi).
class Draws {
public:
  Draws(size_t n, uint64_t seed) : u_(::SplitMixUnits(n, seed)) {}
  double Next(double lo, double hi) { return lo + (hi - lo) * u_[k_++ % u_.size()]; }

private:
  std::vector<double> u_;
  size_t k_ = 0;
};

inline MbCartPoint3D At(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  return p;
}

inline MbCartPoint3D CurveAt(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// The roots of A t^2 + B t + C in [t0, t1] that are simple (the curve crosses): false when a
// root lies too near an end or is nearly double, so that the case is left out.
inline bool QuadraticRoots(double A, double B, double C, double t0, double t1, double margin,
                           std::vector<double>& roots) {
  roots.clear();
  if (std::fabs(A) < 1e-12) {
    if (std::fabs(B) < 1e-3) return false;
    roots.push_back(-C / B);
  } else {
    const double disc = B * B - 4 * A * C;
    if (std::fabs(disc) < 1e-3) return false;
    if (disc > 0) {
      const double s = std::sqrt(disc);
      roots.push_back((-B - s) / (2 * A));
      roots.push_back((-B + s) / (2 * A));
    }
  }
  std::vector<double> in;
  for (double t : roots) {
    if (std::fabs(t - t0) < margin || std::fabs(t - t1) < margin) return false;
    if (t > t0 && t < t1) in.push_back(t);
  }
  roots = in;
  return true;
}

// The nearest point of the rectangle to p by dense sampling: an n x n lattice, then two zooms of
// 21 x 21 around the best sample (wrapping a closed direction, clamped in an open one). The
// distance is an upper bound of the true one, close to it.
struct Reference {
  double u, v, dist;
};

inline Reference DenseNearest(const MbSurface& s, const MbCartPoint3D& p, int n = 120) {
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  Reference r{umin, vmin, 1e300};
  auto probe = [&](double u, double v) {
    double d = At(s, u, v).DistanceToPoint(p);
    if (d < r.dist) r = Reference{u, v, d};
  };
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) probe(umin + (umax - umin) * i / n, vmin + (vmax - vmin) * j / n);
  double hu = (umax - umin) / n, hv = (vmax - vmin) / n;
  for (int zoom = 0; zoom < 3; ++zoom) {
    const double cu = r.u, cv = r.v;
    for (int i = -10; i <= 10; ++i)
      for (int j = -10; j <= 10; ++j) {
        double u = cu + hu * i / 5.0, v = cv + hv * j / 5.0;
        if (!s.IsUClosed()) u = std::min(std::max(u, umin), umax);
        if (!s.IsVClosed()) v = std::min(std::max(v, vmin), vmax);
        probe(u, v);
      }
    hu /= 5.0;
    hv /= 5.0;
  }
  return r;
}

// The nearest pair of a curve and a rectangle by sampling the curve at m + 1 parameters and
// taking DenseNearest of each of the best few.
inline double DenseCurveDistance(const MbSurface& s, const MbCurve3D& c, int m = 60) {
  const double t0 = c.GetTMin(), t1 = c.GetTMax();
  // Coarse pass: each curve sample against a coarse lattice.
  std::vector<std::pair<double, double>> coarse;
  for (int k = 0; k <= m; ++k) {
    const double t = t0 + (t1 - t0) * k / m;
    coarse.emplace_back(DenseNearest(s, CurveAt(c, t), 30).dist, t);
  }
  std::sort(coarse.begin(), coarse.end());
  double best = 1e300;
  const double h = (t1 - t0) / m;
  for (size_t q = 0; q < std::min<size_t>(3, coarse.size()); ++q)
    for (int k = -10; k <= 10; ++k) {
      const double t = std::min(std::max(coarse[q].second + h * k / 10.0, t0), t1);
      best = std::min(best, DenseNearest(s, CurveAt(c, t), 40).dist);
    }
  return best;
}

} // namespace surface_projection_test
