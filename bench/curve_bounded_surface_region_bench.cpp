// The box and the triangulation loops of a region whose outer contour has 200 line segments, on the
// bicubic spline fixture: the lattice with its isoclinal searches, and the polygons of the contours
// walked by their own steps and cleaned.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/cube.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/detail/bounded_grid_loops.h"

namespace {

// A closed star of n line segments inside the middle of the basis's rectangle, counter-clockwise,
// with a square hole at its centre.
MbCurveBoundedSurface* NewStarRegion(const MbSurface& basis, int n) {
  const double u0 = basis.GetUMin(), du = basis.GetUMax() - u0;
  const double v0 = basis.GetVMin(), dv = basis.GetVMax() - v0;
  auto at = [&](double x, double y) { return MbCartPoint(u0 + x * du, v0 + y * dv); };
  MbContour* star = new MbContour();
  std::vector<MbCartPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / n;
    const double r = (i % 2 == 0) ? 0.3 : 0.33;
    pts.push_back(at(0.5 + r * std::cos(a), 0.5 + r * std::sin(a)));
  }
  for (int i = 0; i < n; ++i) star->AddSegment(new MbLineSegment(pts[size_t(i)], pts[size_t((i + 1) % n)]));
  star->SetClosed(true);
  MbContour* hole = new MbContour();
  const MbCartPoint h[4] = {at(0.45, 0.45), at(0.45, 0.55), at(0.55, 0.55), at(0.55, 0.45)};
  for (int i = 0; i < 4; ++i) hole->AddSegment(new MbLineSegment(h[i], h[(i + 1) % 4]));
  hole->SetClosed(true);
  PArray<MbContour> contours(0, 1, false);
  contours.Add(star);
  contours.Add(hole);
  return new MbCurveBoundedSurface(basis, contours, true);
}

struct Fixture {
  MbSurface* basis;
  MbCurveBoundedSurface* region;
  explicit Fixture(int n) : basis(testkit::BenchSplineSurface(false)) {
    ++basis->useCount;
    region = NewStarRegion(*basis, n);
    ++region->useCount;
  }
  ~Fixture() {
    region->Release();
    basis->Release();
  }
};

void BM_CurveBoundedSurfaceGabarit(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MbCube box;
    f.region->CalculateGabarit(box);
    benchmark::DoNotOptimize(box);
  }
}
BENCHMARK(BM_CurveBoundedSurfaceGabarit)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_CurveBoundedSurfaceGridLoops(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PArray<SArray<MbCartPoint>> loops(0, 2, true);
    benchmark::DoNotOptimize(detail::BoundedGridLoops(*f.region, 0.01, grt_PointsNormals, loops));
  }
}
BENCHMARK(BM_CurveBoundedSurfaceGridLoops)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
