// The elementary surfaces of revolution: point and first derivative evaluation with the cos/sin
// caches, and the closed-form point projections (the default projection of the surface interface
// is measured beside them once it is in the library).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// 1000 parameter pairs over the rectangle of s, in a fixed random order.
std::vector<MbCartPoint> Parameters(const MbSurface& s) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(s.GetUMin(), s.GetUMax()), v(s.GetVMin(), s.GetVMax());
  std::vector<MbCartPoint> uv;
  for (int i = 0; i < 1000; ++i) uv.emplace_back(u(rng), v(rng));
  return uv;
}

// 1000 space points around the surface's box.
std::vector<MbCartPoint3D> Points() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> c(-3.0, 3.0);
  std::vector<MbCartPoint3D> p;
  for (int i = 0; i < 1000; ++i) p.emplace_back(c(rng), c(rng), c(rng));
  return p;
}

// The point and both first derivatives at each parameter pair: one pair of cos/sin calls each.
void Evaluate(benchmark::State& state, const MbSurface& s) {
  const std::vector<MbCartPoint> uv = Parameters(s);
  for (auto _ : state) {
    MbCartPoint3D p;
    MbVector3D du, dv;
    double sum = 0.0;
    for (const MbCartPoint& q : uv) {
      s._PointOn(q.x, q.y, p);
      s._DeriveU(q.x, q.y, du);
      s._DeriveV(q.x, q.y, dv);
      sum += p.x + du.y + dv.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size()));
}

void Project(benchmark::State& state, const MbSurface& s) {
  const std::vector<MbCartPoint3D> points = Points();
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
}

void BM_CylinderEvaluation(benchmark::State& state) {
  const MbCylinderSurface s(MbPlacement3D(), 1.5, 2.0);
  Evaluate(state, s);
}
BENCHMARK(BM_CylinderEvaluation);

void BM_CylinderProjection(benchmark::State& state) {
  const MbCylinderSurface s(MbPlacement3D(), 1.5, 2.0);
  Project(state, s);
}
BENCHMARK(BM_CylinderProjection);

void BM_SphereEvaluation(benchmark::State& state) {
  const MbSphereSurface s(MbPlacement3D(), 1.5);
  Evaluate(state, s);
}
BENCHMARK(BM_SphereEvaluation);

void BM_SphereProjection(benchmark::State& state) {
  const MbSphereSurface s(MbPlacement3D(), 1.5);
  Project(state, s);
}
BENCHMARK(BM_SphereProjection);

void BM_ConeEvaluation(benchmark::State& state) {
  const MbConeSurface s(MbPlacement3D(), 1.0, 0.5, 2.0);
  Evaluate(state, s);
}
BENCHMARK(BM_ConeEvaluation);

void BM_ConeProjection(benchmark::State& state) {
  MbConeSurface s(MbPlacement3D(), 1.0, 0.5, 2.0);
  s.SetLimit(0.0, -1.0, kTwoPi, 1.0);
  Project(state, s);
}
BENCHMARK(BM_ConeProjection);

} // namespace
