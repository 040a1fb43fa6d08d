// The surface projectors: the closed forms per point, and the numeric projector on the bicubic
// 20 x 20 spline fixture with 20 node values per direction, along a curve by local search and over
// the whole domain with the node cache filled.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/base_prj.h"

namespace {

constexpr int kPoints = 10000;

MbPlacement3D Tilted() {
  return MbPlacement3D(MbCartPoint3D(1.5, -2.0, 0.75), MbVector3D(0.3, -0.4, 1.0), MbVector3D(1.0, 0.5, 0.2),
                       false);
}

// kPoints points of the surface at parameters drawn uniformly (seed 1) from its rectangle.
std::vector<MbCartPoint3D> SurfacePoints(const MbSurface& s) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(s.GetUMin(), s.GetUMax()), v(s.GetVMin(), s.GetVMax());
  std::vector<MbCartPoint3D> points(kPoints);
  for (MbCartPoint3D& p : points) s._PointOn(u(rng), v(rng), p);
  return points;
}

// Project of every point through AnBasePrj&, the projector made by CreateSurfacePrj; items are
// points.
void TimeProject(benchmark::State& state, const MbSurface& s) {
  std::unique_ptr<AnBasePrj> prj(CreateSurfacePrj(&s, 0.0));
  const std::vector<MbCartPoint3D> points = SurfacePoints(s);
  for (auto _ : state) {
    MbCartPoint uv;
    for (const MbCartPoint3D& p : points) {
      benchmark::DoNotOptimize(prj->Project(p, uv));
      benchmark::DoNotOptimize(uv);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

void BM_PrjPlane(benchmark::State& state) {
  MbPlacement3D place = Tilted();
  place.axisY = place.axisY + place.axisX * 0.3; // oblique: the Gram system
  MbPlane s(place);
  TimeProject(state, s);
}
BENCHMARK(BM_PrjPlane);

void BM_PrjCylinder(benchmark::State& state) {
  MbCylinderSurface s(2.0, 3.0, Tilted());
  TimeProject(state, s);
}
BENCHMARK(BM_PrjCylinder);

void BM_PrjCone(benchmark::State& state) {
  MbConeSurface s(1.0, 0.4, 2.0, Tilted(), 0.0, 1.0);
  TimeProject(state, s);
}
BENCHMARK(BM_PrjCone);

void BM_PrjSphere(benchmark::State& state) {
  MbSphereSurface s(Tilted(), 2.5);
  TimeProject(state, s);
}
BENCHMARK(BM_PrjSphere);

void BM_PrjTorus(benchmark::State& state) {
  MbTorusSurface s(Tilted(), 5.0, 1.5);
  TimeProject(state, s);
}
BENCHMARK(BM_PrjTorus);

// The numeric projector on the fixture with u and v lists of 20 values over [0, 1].
std::unique_ptr<AnArbitraryPrj> FixturePrj(const MbSurface& s) {
  SArray<double>* us = nullptr;
  SArray<double>* vs = nullptr;
  std::unique_ptr<AnArbitraryPrj> prj(CreateArbitraryPrj(s, false, 0.0, &us, &vs));
  for (int i = 0; i < 20; ++i) {
    us->Add(i / 19.0);
    vs->Add(i / 19.0);
  }
  return prj;
}

// Consecutive points of a curve 0.01 apart in the parameters, each found by the local search
// from the one before; items are points.
void BM_PrjArbitraryLocalAlongCurve(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(false));
  std::unique_ptr<AnArbitraryPrj> prj = FixturePrj(*s);
  std::vector<MbCartPoint3D> points;
  std::vector<MbCartPoint> params;
  for (int k = 0; k < 90; ++k) {
    const double u = 0.05 + 0.01 * k, v = 0.5 + 0.09 * std::sin(3.0 * u);
    MbCartPoint3D p;
    s->_PointOn(u, v, p);
    points.push_back(p);
    params.emplace_back(u, v);
  }
  for (auto _ : state) {
    prj->SetPrevious(params[0]);
    prj->SetSearchAll(false);
    MbCartPoint uv;
    for (const MbCartPoint3D& p : points) benchmark::DoNotOptimize(prj->Project(p, uv));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}
BENCHMARK(BM_PrjArbitraryLocalAlongCurve);

// The whole-domain search of points of the surface, with the node cache filled by a first search;
// items are points.
void BM_PrjArbitraryWholeDomainCached(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(false));
  std::unique_ptr<AnArbitraryPrj> prj = FixturePrj(*s);
  std::vector<MbCartPoint3D> points = SurfacePoints(*s);
  points.resize(200);
  MbCartPoint uv;
  prj->Project(points[0], uv);
  for (auto _ : state) {
    for (const MbCartPoint3D& p : points) {
      prj->SetSearchAll(true);
      benchmark::DoNotOptimize(prj->Project(p, uv));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
  state.counters["nodes"] = double(prj->CachedNodes());
}
BENCHMARK(BM_PrjArbitraryWholeDomainCached)->Unit(benchmark::kMillisecond);

} // namespace
