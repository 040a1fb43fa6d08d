// PointClassification and DistanceToBorder of 100,000 random parameter points against a closed
// contour of 200 line segments on a plane. Each segment is first tested by its rectangle (cached
// with the segment spans): a segment whose rectangle lies farther than the best distance so far
// cannot be the nearest, and its projection is skipped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/nurbs_shapes.h"
#include "vw3surf/elementary/contour_on_plane.h"
#include "vw3surf/elementary/plane.h"

namespace {

// A closed wavy ring of n line segments inside [0.1, 0.9]^2.
MbContour* NewRing(int n) {
  MbContour* c = new MbContour();
  std::vector<MbCartPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / n;
    const double r = 0.3 + 0.05 * std::sin(7.0 * a);
    pts.emplace_back(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
  }
  for (int i = 0; i < n; ++i) c->AddSegment(new MbLineSegment(pts[i], pts[(i + 1) % n]));
  return c;
}

const std::vector<MbCartPoint>& RandomPoints() {
  static const std::vector<MbCartPoint> points = [] {
    const std::vector<double> units = SplitMixUnits(200000, 51);
    std::vector<MbCartPoint> p;
    for (size_t i = 0; i + 1 < units.size(); i += 2) p.emplace_back(units[i], units[i + 1]);
    return p;
  }();
  return points;
}

struct Fixture {
  Fixture() : plane(new MbPlane()) {
    ++plane->useCount;
    contour = new MbContourOnPlane(*plane, *NewRing(200), true);
  }
  ~Fixture() {
    delete contour;
    plane->Release();
  }
  MbPlane* plane;
  MbContourOnPlane* contour;
};

void BM_ContourPointClassification(benchmark::State& state) {
  Fixture f;
  const std::vector<MbCartPoint>& points = RandomPoints();
  for (auto _ : state) {
    int sum = 0;
    for (const MbCartPoint& p : points) sum += f.contour->PointClassification(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_ContourPointClassification)->Unit(benchmark::kMillisecond);

void BM_ContourDistanceToBorder(benchmark::State& state) {
  Fixture f;
  const std::vector<MbCartPoint>& points = RandomPoints();
  for (auto _ : state) {
    double sum = 0.0;
    for (const MbCartPoint& p : points) sum += f.contour->DistanceToBorder(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_ContourDistanceToBorder)->Unit(benchmark::kMillisecond);

} // namespace
