// The curved grid of a whole face through the grid calculator protocol (grid type 0): a full torus
// (R 10, r 3) and a full sphere (radius 10), one loop round the parameter rectangle sampled at the
// lattice parameters, as edge polygons would be, at sags 0.01 and 0.001 and at half of each (the
// lattice keeps half the sag along each parameter line, so that a cell's centre keeps the whole;
// the loop follows the same lines). Beside the time:
// the element counts and the worst deviation (triangle centroids and edge midpoints, quadrangle centres,
// projected onto the surface in closed form), which must stay within the sag.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/grid/grid_calculator.h"

namespace {

// The parameter rectangle counter-clockwise through every lattice parameter of its sides (the
// calculator's lattice takes half the sag in each direction).
SArray<MbCartPoint> LatticeLoop(const MbSurface& s, double sag) {
  SArray<double> us, vs;
  s.GetTesselation(sag / 2, 0, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax(), us, vs);
  SArray<MbCartPoint> loop;
  const unsigned nu = us.Count(), nv = vs.Count();
  for (unsigned k = 0; k + 1 < nu; ++k) loop.Add(MbCartPoint(us[k], vs[0]));
  for (unsigned k = 0; k + 1 < nv; ++k) loop.Add(MbCartPoint(us[nu - 1], vs[k]));
  for (unsigned k = nu - 1; k > 0; --k) loop.Add(MbCartPoint(us[k], vs[nv - 1]));
  for (unsigned k = nv - 1; k > 0; --k) loop.Add(MbCartPoint(us[0], vs[k]));
  return loop;
}

MbCartPoint3D Mid(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return MbCartPoint3D((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

template <class Distance>
double Deviation(const MbGrid& grid, Distance distance) {
  double worst = 0.0;
  for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
    MbCartPoint3D a, b, c;
    if (!grid.GetTrianglePoints(int(i), a, b, c)) continue;
    const MbCartPoint3D g((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
    for (const MbCartPoint3D& p : {g, Mid(a, b), Mid(b, c), Mid(c, a)}) worst = std::max(worst, distance(p));
  }
  for (unsigned i = 0; i < grid.quadrangles.Count(); ++i) {
    MbCartPoint3D a, b, c, d;
    if (!grid.GetQuadranglePoints(int(i), a, b, c, d)) continue;
    worst = std::max(worst, distance(Mid(Mid(a, c), Mid(b, d))));
  }
  return worst;
}

template <class Distance>
void Run(benchmark::State& state, const MbSurface& s, Distance distance) {
  // The sag asked of the calculator, in millionths.
  const double sag = double(state.range(0)) * 1e-6;
  const SArray<MbCartPoint> loop = LatticeLoop(s, sag);
  MbGrid last;
  for (auto _ : state) {
    MbGrid grid;
    std::unique_ptr<MbGridCalculator> calc(
        CreateGridCalculator(false, s, sag, grt_PointsNormals, grid, true, 1));
    calc->Add(loop, nullptr);
    calc->CalculateGrid();
    benchmark::DoNotOptimize(grid.triangles.GetAddr());
    state.PauseTiming();
    last = grid;
    state.ResumeTiming();
  }
  state.counters["sag"] = sag;
  state.counters["triangles"] = static_cast<double>(last.triangles.Count());
  state.counters["quadrangles"] = static_cast<double>(last.quadrangles.Count());
  state.counters["deviation"] = Deviation(last, distance);
}

void BM_CurveGridTorus(benchmark::State& state) {
  const MbTorusSurface s(MbPlacement3D(), 10.0, 3.0);
  Run(state, s,
      [](const MbCartPoint3D& p) { return std::fabs(std::hypot(std::hypot(p.x, p.y) - 10.0, p.z) - 3.0); });
}

void BM_CurveGridSphere(benchmark::State& state) {
  const MbSphereSurface s(MbPlacement3D(), 10.0);
  Run(state, s,
      [](const MbCartPoint3D& p) { return std::fabs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 10.0); });
}

BENCHMARK(BM_CurveGridTorus)
    ->Arg(10000)
    ->Arg(5000)
    ->Arg(1000)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_CurveGridSphere)
    ->Arg(10000)
    ->Arg(5000)
    ->Arg(1000)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

} // namespace
