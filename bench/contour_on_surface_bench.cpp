// PointOn of a contour on a surface with 1,000 line segments on the rational bicubic spline
// fixture at random parameters: the segment search is a binary search over the prefix sums of the
// segment spans, so the cost per point stays that of one segment and one surface evaluation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/spline_surfaces.h"
#include "vw3surf/elementary/contour_on_surface.h"

namespace {

// A closed zig-zag of n line segments inside [0.15, 0.85]^2.
MbContour* NewZigZag(int n) {
  MbContour* c = new MbContour();
  std::vector<MbCartPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / n;
    const double r = (i % 2 == 0) ? 0.3 : 0.33;
    pts.emplace_back(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
  }
  for (int i = 0; i < n; ++i) c->AddSegment(new MbLineSegment(pts[i], pts[(i + 1) % n]));
  return c;
}

void BM_ContourOnSurfacePointOn(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  MbContourOnSurface c(*testkit::BenchSplineSurface(true), *NewZigZag(n), true);
  static const std::vector<double> units = SplitMixUnits(100000, 50);
  std::vector<double> ts;
  ts.reserve(units.size());
  for (double u : units) ts.push_back(u * c.GetTMax());
  for (auto _ : state) {
    MbCartPoint3D p, sum;
    for (double t : ts) {
      double tt = t;
      c.PointOn(tt, p);
      sum.x += p.x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ts.size()));
}
BENCHMARK(BM_ContourOnSurfacePointOn)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
