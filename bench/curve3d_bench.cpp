// The default curve algorithms on a test helix: point projection and polygons; and the default
// projection over the helix spline of ten turns, of points within 1 of it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/polygon3d.h"

namespace {

// Five turns of a helix of radius 2 and 10,000 points scattered around it.
struct HelixCase {
  TestHelix3D helix{2.0, 0.3, 0.0, 10 * 3.141592653589793};
  std::vector<MbCartPoint3D> points;
  HelixCase() {
    points.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
      double t = 0.00314 * i;
      double r = 2.0 + 0.5 * std::sin(0.7 * i);
      points.emplace_back(r * std::cos(t), r * std::sin(t), 0.3 * t + 0.2 * std::cos(1.3 * i));
    }
  }
};

void BM_Curve3DNearPointProjection(benchmark::State& state) {
  HelixCase c;
  for (auto _ : state) {
    double sum = 0.0;
    for (const MbCartPoint3D& p : c.points) {
      double t = 0.0;
      c.helix.NearPointProjection(p, t, false);
      sum += t;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.points.size()));
}
BENCHMARK(BM_Curve3DNearPointProjection)->Unit(benchmark::kMillisecond);

void BM_Curve3DNearPointProjectionOverSpline(benchmark::State& state) {
  MbNurbs3D* spline = HelixNurbs3D(false);
  TestCurveOver3D curve(*spline);
  const std::vector<MbCartPoint3D> points = PointsNearCurve(curve, 1000, 143);
  for (auto _ : state) {
    double sum = 0.0;
    for (const MbCartPoint3D& p : points) {
      double t = 0.0;
      curve.NearPointProjection(p, t, false);
      sum += t;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_Curve3DNearPointProjectionOverSpline)->Unit(benchmark::kMillisecond);

void BM_Curve3DPolygonFineSag(benchmark::State& state) {
  HelixCase c;
  const double sag = 1e-5;
  size_t count = 0;
  for (auto _ : state) {
    MbPolygon3D poly;
    c.helix.CalculatePolygon(sag, poly);
    count = poly.Count();
    benchmark::DoNotOptimize(poly.GetAddr());
  }
  state.counters["points"] = static_cast<double>(count);
}
BENCHMARK(BM_Curve3DPolygonFineSag)->Unit(benchmark::kMicrosecond);

} // namespace
