// The default evaluation of the surface interface on the test surfaces: the continuation beyond
// the borders, normals with the pole rule, Weingarten derivatives, and the cached box.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "testkit/test_surface.h"
#include "vw3curve/base/cube.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A 100 x 100 lattice of parameters over [u0, u1] x [v0, v1].
std::vector<MbCartPoint> Lattice(double u0, double u1, double v0, double v1) {
  std::vector<MbCartPoint> uv;
  uv.reserve(10000);
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) uv.emplace_back(u0 + (u1 - u0) * i / 99, v0 + (v1 - v0) * j / 99);
  return uv;
}

// _PointOn over the paraboloid's rectangle doubled in both directions: three quarters of the
// points lie beyond a border, a quarter beyond a corner.
void BM_SurfaceExtendingPoint(benchmark::State& state) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 1.0);
  const std::vector<MbCartPoint> uv = Lattice(-2.0, 2.0, -2.0, 2.0);
  for (auto _ : state) {
    MbCartPoint3D p, sum;
    for (const MbCartPoint& q : uv) {
      s._PointOn(q.x, q.y, p);
      sum.x += p.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size()));
}
BENCHMARK(BM_SurfaceExtendingPoint);

// Normal over a cone cap whose first row is the apex (the pole rule) and the rest regular.
void BM_SurfaceNormal(benchmark::State& state) {
  TestConeCap s(1.5, 1, 0.0, 2.0 * kPi, 1.0, true);
  const std::vector<MbCartPoint> uv = Lattice(0.0, 2.0 * kPi, 0.0, 1.0);
  for (auto _ : state) {
    MbVector3D n, sum;
    for (const MbCartPoint& q : uv) {
      double u = q.x, v = q.y;
      s.Normal(u, v, n);
      sum += n;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size()));
}
BENCHMARK(BM_SurfaceNormal);

// NormalU (five evaluations and the Weingarten combination) over the tube.
void BM_SurfaceNormalDerivative(benchmark::State& state) {
  TestTube s(2.0, 0.5, 0.1, -1.0, 1.0);
  const std::vector<MbCartPoint> uv = Lattice(0.0, 2.0 * kPi, -1.0, 1.0);
  for (auto _ : state) {
    MbVector3D d, sum;
    for (const MbCartPoint& q : uv) {
      double u = q.x, v = q.y;
      s.NormalU(u, v, d);
      sum += d;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size()));
}
BENCHMARK(BM_SurfaceNormalDerivative);

// AddYourGabaritTo with the cache filled: what every later request for the box costs.
void BM_SurfaceCachedBox(benchmark::State& state) {
  TestTube s(2.0, 0.5, 0.1, -1.0, 1.0);
  s.gabarit = MbCube(MbCartPoint3D(-3, -3, -1), MbCartPoint3D(3, 3, 1));
  for (auto _ : state) {
    MbCube box;
    s.AddYourGabaritTo(box);
    benchmark::DoNotOptimize(box);
  }
}
BENCHMARK(BM_SurfaceCachedBox);

} // namespace
