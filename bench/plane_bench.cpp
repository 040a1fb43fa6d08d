// The plane's closed-form point projection against the default projection of the surface
// interface on the same plane (oblique axes of other lengths, so that neither takes a shortcut).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/plane.h"

namespace {

MbPlane ObliquePlane() {
  MbPlacement3D p;
  p.origin = MbCartPoint3D(1, -2, 0.5);
  p.axisX = MbVector3D(1.5, 0.2, 0.3);
  p.axisY = MbVector3D(0.4, 0.9, -0.2);
  p.axisZ = p.axisX | p.axisY;
  p.axisZ.Normalize();
  p.left = false;
  MbPlane plane(p);
  plane.SetLimit(-3, -3, 3, 3);
  return plane;
}

// 1000 space points around the plane's rectangle.
std::vector<MbCartPoint3D> Points() {
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> c(-3.0, 3.0);
  std::vector<MbCartPoint3D> p;
  for (int i = 0; i < 1000; ++i) p.emplace_back(c(rng), c(rng), c(rng));
  return p;
}

// exact: the plane's own projection; otherwise the default search of every surface.
void Project(benchmark::State& state, bool exact) {
  const MbPlane plane = ObliquePlane();
  const std::vector<MbCartPoint3D> points = Points();
  for (auto _ : state) {
    double sum = 0.0;
    for (const MbCartPoint3D& p : points) {
      double u = 0.0, v = 0.0;
      if (exact)
        plane.NearPointProjection(p, u, v, false);
      else
        plane.MbSurface::NearPointProjection(p, u, v, false);
      sum += u + v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void BM_PlaneExactProjection(benchmark::State& state) { Project(state, true); }
BENCHMARK(BM_PlaneExactProjection)->Iterations(1000); // 10^6 projections

void BM_PlaneDefaultProjection(benchmark::State& state) { Project(state, false); }
BENCHMARK(BM_PlaneDefaultProjection);

} // namespace
