// The torus R = 10, r = 3 on the world placement: the point with both first derivatives through
// the surface interface, the nearest foot of points within distance 1 of the surface, and the
// parameter lists of the whole torus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/surface_samples.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/torus.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

const MbTorusSurface& Ring() {
  static const MbTorusSurface s(MbPlacement3D(), 10.0, 3.0);
  return s;
}

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle, through MbSurface&.
void BM_TorusPointAndDerivatives(benchmark::State& state) {
  const MbSurface& s = Ring();
  const std::vector<double> r = SplitMixUnits(2000000, 1);
  std::vector<double> uv(r.size());
  for (size_t i = 0; i < r.size(); i += 2) {
    uv[i] = kTwoPi * r[i];
    uv[i + 1] = -kPi + kTwoPi * r[i + 1];
  }
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    MbVector3D du, dv;
    for (size_t i = 0; i < uv.size(); i += 2) {
      double u = uv[i], v = uv[i + 1];
      s.PointOn(u, v, p);
      s.DeriveU(u, v, du);
      s.DeriveV(u, v, dv);
      sum += p.x + du.y + dv.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size() / 2));
}
BENCHMARK(BM_TorusPointAndDerivatives)->Unit(benchmark::kMillisecond);

// The nearest foot (ext false) of 10^4 points within distance 1 of the surface. The counter
// "farther" counts the answers farther than the true distance | |p - C| - r | (C the nearest point
// of the tube centre circle), checked once outside the timing.
void BM_TorusNearPointProjection(benchmark::State& state) {
  const MbSurface& s = Ring();
  const std::vector<MbCartPoint3D> points = testkit::PointsNearSurface(s, 10000, 1);
  int farther = 0;
  double worst = 0.0;
  for (const MbCartPoint3D& p : points) {
    double u = 0.0, v = 0.0;
    s.NearPointProjection(p, u, v, false);
    MbCartPoint3D q;
    s.PointOn(u, v, q);
    const double truth = std::fabs(std::hypot(std::hypot(p.x, p.y) - 10.0, p.z) - 3.0);
    const double excess = (p - q).Length() - truth;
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
BENCHMARK(BM_TorusNearPointProjection)->Unit(benchmark::kMicrosecond);

// The u and v lists of the whole torus at the sag given in thousandths.
void BM_TorusTesselation(benchmark::State& state) {
  const MbSurface& s = Ring();
  const double sag = state.range(0) / 1000.0;
  size_t nu = 0, nv = 0;
  for (auto _ : state) {
    SArray<double> us, vs;
    s.GetTesselation(sag, 0, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax(), us, vs);
    nu = us.Count();
    nv = vs.Count();
    benchmark::DoNotOptimize(us.Count() + vs.Count());
  }
  state.counters["u_values"] = double(nu);
  state.counters["v_values"] = double(nv);
}
BENCHMARK(BM_TorusTesselation)->Arg(10)->Arg(1);

} // namespace
