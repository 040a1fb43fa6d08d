#pragma once
// The timed loops that several surface benchmarks share: the point with both first derivatives at
// seeded pairs over the surface's rectangle, and the nearest foot of given points checked once
// against a distance the benchmark supplies.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "vw3surf/surface/surface.h"

namespace bench {

// n (u, v) pairs drawn by splitmix64 (seed) over the rectangle of s, u then v.
inline std::vector<double> RectanglePairs(const MbSurface& s, size_t n, uint64_t seed) {
  std::vector<double> uv = SplitMixUnits(2 * n, seed);
  const double u0 = s.GetUMin(), du = s.GetUMax() - u0;
  const double v0 = s.GetVMin(), dv = s.GetVMax() - v0;
  for (size_t i = 0; i < uv.size(); i += 2) {
    uv[i] = u0 + du * uv[i];
    uv[i + 1] = v0 + dv * uv[i + 1];
  }
  return uv;
}

// PointOn, then DeriveU and DeriveV at the corrected pair, through MbSurface&, at every pair of uv.
inline void TimePointAndDerivatives(benchmark::State& state, const MbSurface& s,
                                    const std::vector<double>& uv) {
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    MbVector3D pu, pv;
    for (size_t i = 0; i < uv.size(); i += 2) {
      double u = uv[i], v = uv[i + 1];
      s.PointOn(u, v, p);
      s.DeriveU(u, v, pu);
      s.DeriveV(u, v, pv);
      sum += p.x + pu.y + pv.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size() / 2));
}

// The distance of the nearest point of the rectangle by a 120 x 120 lattice and three zooms.
inline double DenseDistance(const MbSurface& s, const MbCartPoint3D& p) {
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  const int n = 120;
  double bu = umin, bv = vmin, best = 1e300;
  auto probe = [&](double u, double v) {
    MbCartPoint3D q;
    s.PointOn(u, v, q);
    const double d = q.DistanceToPoint(p);
    if (d < best) {
      best = d;
      bu = u;
      bv = v;
    }
  };
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) probe(umin + (umax - umin) * i / n, vmin + (vmax - vmin) * j / n);
  double hu = (umax - umin) / n, hv = (vmax - vmin) / n;
  for (int zoom = 0; zoom < 3; ++zoom) {
    const double cu = bu, cv = bv;
    for (int i = -10; i <= 10; ++i)
      for (int j = -10; j <= 10; ++j)
        probe(std::min(std::max(cu + hu * i / 5.0, umin), umax),
              std::min(std::max(cv + hv * j / 5.0, vmin), vmax));
    hu /= 5.0;
    hv /= 5.0;
  }
  return best;
}

// NearPointProjection (ext false) of every point, timed; once before the timing, each answer is
// compared with truth(p): the counter "farther" counts answers farther by more than 1e-9, and
// "worst_excess" is the largest excess.
inline void TimeNearPointProjection(benchmark::State& state, const MbSurface& s,
                                    const std::vector<MbCartPoint3D>& points,
                                    const std::function<double(const MbCartPoint3D&)>& truth) {
  int farther = 0;
  double worst = 0.0;
  for (const MbCartPoint3D& p : points) {
    double u = 0.0, v = 0.0;
    s.NearPointProjection(p, u, v, false);
    MbCartPoint3D q;
    s.PointOn(u, v, q);
    const double excess = (p - q).Length() - truth(p);
    worst = std::max(worst, excess);
    if (excess > 1e-9) ++farther;
  }
  for (auto _ : state) {
    double sum = 0.0;
    for (const MbCartPoint3D& p : points) {
      double u = 0.0, v = 0.0;
      s.NearPointProjection(p, u, v, false);
      sum += u + v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  state.counters["farther"] = farther;
  state.counters["worst_excess"] = worst;
}

} // namespace bench
