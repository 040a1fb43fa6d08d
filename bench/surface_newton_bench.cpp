// The common-point solver of two surfaces: SurfaceIntersectNewton from 10^4 seeded starts within
// 0.01 of the curve of the crossing cylinders (r = 5 along Z, r = 4 along X), the first pair of
// the intersection benchmarks. The counters give the solved share and the solver's evaluation
// rounds (one point of the second surface per Newton step) per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "testkit/surface_pairs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The second cylinder, counting the points the solver asks of it.
class CountingCylinder : public MbCylinderSurface {
public:
  using MbCylinderSurface::MbCylinderSurface;
  using MbCylinderSurface::PointOn;
  mutable int64_t points = 0;
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override {
    ++points;
    MbCylinderSurface::PointOn(u, v, p);
  }
};

struct Start {
  double u1, v1, u2, v2;
};

// Points of the curve y = 4 sin t, z = 4 cos t, x = +-sqrt(25 - y^2), moved by up to 0.01 in
// every coordinate, and their parameters on both cylinders in closed form.
std::vector<Start> Starts(int n) {
  std::mt19937 rng(89);
  std::uniform_real_distribution<double> t(0.0, kTwoPi), off(-0.01, 0.01), side(0.0, 1.0);
  std::vector<Start> s;
  for (int i = 0; i < n; ++i) {
    const double a = t(rng), y = 4.0 * std::sin(a) + off(rng), z = 4.0 * std::cos(a) + off(rng);
    const double x =
        (side(rng) < 0.5 ? -1.0 : 1.0) * std::sqrt(25.0 - 16.0 * std::sin(a) * std::sin(a)) + off(rng);
    double u1 = std::atan2(y, x), u2 = std::atan2(z, y);
    if (u1 < 0) u1 += kTwoPi;
    if (u2 < 0) u2 += kTwoPi;
    s.push_back({u1, (z + 20.0) / 40.0, u2, (x + 20.0) / 40.0});
  }
  return s;
}

void BM_SurfaceIntersectNewtonCylinders(benchmark::State& state) {
  const auto pair = testkit::MakeSurfacePair("cylinders 5 x 4");
  const CountingCylinder across(
      MbPlacement3D(MbCartPoint3D(-20, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 4.0, 40.0);
  const std::vector<Start> starts = Starts(10000);
  int64_t calls = 0, found = 0;
  across.points = 0;
  for (auto _ : state) {
    for (const Start& s : starts) {
      double u1 = s.u1, v1 = s.v1, u2 = s.u2, v2 = s.v2;
      const int r = pair->s1->SurfaceIntersectNewton(across, static_cast<int>(calls & 1),
                                                     Math3D::metricEpsilon, 8, u1, v1, u2, v2, false, false);
      found += r == 1;
      ++calls;
      benchmark::DoNotOptimize(u1);
    }
  }
  state.SetItemsProcessed(calls);
  state.counters["solved"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(calls));
  state.counters["rounds_per_call"] =
      benchmark::Counter(static_cast<double>(across.points) / static_cast<double>(calls));
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SurfaceIntersectNewtonCylinders)->Unit(benchmark::kMillisecond);

} // namespace
