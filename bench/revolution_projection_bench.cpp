// Point projection onto the cylinder, cone and sphere in a placement turned off the world axes and
// moved off the origin, as a part's faces are placed: the nearest foot (NearPointProjection, inside
// the limits and on the extended surface), every foot (PointProjection) and the distance
// (DistanceToPoint), each at 1000 points drawn around the surface (mt19937, seed 11).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"

namespace {

// Origin (0.3, -0.7, 1.1), Z along (1, 2, 2), X across it.
MbPlacement3D TurnedPlacement() {
  return MbPlacement3D(MbCartPoint3D(0.3, -0.7, 1.1), MbVector3D(1.0, 2.0, 2.0), MbVector3D(2.0, -1.0, 0.0),
                       false);
}

std::vector<MbCartPoint3D> Points() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> c(-3.0, 3.0);
  std::vector<MbCartPoint3D> p;
  for (int i = 0; i < 1000; ++i) p.emplace_back(0.3 + c(rng), -0.7 + c(rng), 1.1 + c(rng));
  return p;
}

enum Query { kNear, kNearExt, kAll, kDistance };

void Project(benchmark::State& state, const MbSurface& s) {
  const std::vector<MbCartPoint3D> points = Points();
  const Query query = static_cast<Query>(state.range(0));
  SArray<MbCartPoint> feet(4, 4);
  for (auto _ : state) {
    double sum = 0.0;
    for (const MbCartPoint3D& p : points) {
      double u = 0.0, v = 0.0;
      switch (query) {
      case kNear:
        s.NearPointProjection(p, u, v, false);
        break;
      case kNearExt:
        s.NearPointProjection(p, u, v, true);
        break;
      case kAll:
        feet.Flush();
        s.PointProjection(p, feet, false);
        u = feet.Count() > 0 ? feet[0].x : 0.0;
        break;
      case kDistance:
        u = s.DistanceToPoint(p);
        break;
      }
      sum += u + v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void BM_TurnedCylinderProjection(benchmark::State& state) {
  const MbCylinderSurface s(TurnedPlacement(), 1.5, 2.0);
  Project(state, s);
}
BENCHMARK(BM_TurnedCylinderProjection)->DenseRange(0, 3)->ArgName("near_ext_all_distance");

void BM_TurnedConeProjection(benchmark::State& state) {
  MbConeSurface s(TurnedPlacement(), 1.0, 0.5, 2.0);
  s.SetLimit(0.0, -1.0, 6.283185307179586, 1.0);
  Project(state, s);
}
BENCHMARK(BM_TurnedConeProjection)->DenseRange(0, 3)->ArgName("near_ext_all_distance");

void BM_TurnedSphereProjection(benchmark::State& state) {
  const MbSphereSurface s(TurnedPlacement(), 1.5);
  Project(state, s);
}
BENCHMARK(BM_TurnedSphereProjection)->DenseRange(0, 3)->ArgName("near_ext_all_distance");

} // namespace
