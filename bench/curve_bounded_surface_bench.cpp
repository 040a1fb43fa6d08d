// PointClassification of 10^5 random points in a region whose outer contour has 200 line segments,
// on a plane: the display hot path. Each point measures every segment that its rectangle does not
// put out of reach of the best distance found so far.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/nurbs_shapes.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/plane.h"

namespace {

// A closed star of n line segments inside [0.15, 0.85]^2, counter-clockwise.
MbContour* NewStar(int n) {
  MbContour* c = new MbContour();
  std::vector<MbCartPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / n;
    const double r = (i % 2 == 0) ? 0.3 : 0.33;
    pts.emplace_back(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
  }
  for (int i = 0; i < n; ++i) c->AddSegment(new MbLineSegment(pts[i], pts[(i + 1) % n]));
  c->SetClosed(true);
  return c;
}

void BM_CurveBoundedSurfacePointClassification(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  MbPlane* plane = new MbPlane();
  ++plane->useCount;
  PArray<MbContour> contours(0, 1, false);
  contours.Add(NewStar(n));
  MbCurveBoundedSurface* s = new MbCurveBoundedSurface(*plane, contours, true);
  ++s->useCount;
  static const std::vector<double> units = SplitMixUnits(200000, 52);
  std::vector<MbCartPoint> pts;
  pts.reserve(units.size() / 2);
  for (size_t i = 0; i + 1 < units.size(); i += 2) pts.emplace_back(units[i], units[i + 1]);
  for (auto _ : state) {
    int sum = 0;
    for (const MbCartPoint& p : pts) sum += s->PointClassification(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
  s->Release();
  plane->Release();
}
BENCHMARK(BM_CurveBoundedSurfacePointClassification)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
