// The point projection and curve intersection defaults of the surface interface through
// MbSurface&: the nearest foot of 10,000 points near a polynomial patch (each checked against a
// dense reference, the count of answers that are not the nearest point reported as "wrong"), all
// feet of the same points, and the crossings of lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/surface_loops.h"
#include "core/containers/sarray.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/spline_surfaces.h"
#include "testkit/test_curve3d.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

// A patch with the sample counts of a bicubic spline of a few spans in each direction.
class Patch : public TestParaboloid {
public:
  Patch() : TestParaboloid(0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5) {}
  int GetUCount() const override { return 6; }
  int GetVCount() const override { return 6; }
};

constexpr int kPoints = 10000;

// S(u, v) + s N(u, v) with (u, v) over the rectangle and s in [-1, 1], splitmix64 seed 1.
std::vector<MbCartPoint3D> Points(const MbSurface& s) {
  const std::vector<double> r = SplitMixUnits(3 * kPoints, 1);
  std::vector<MbCartPoint3D> pts;
  pts.reserve(kPoints);
  for (int k = 0; k < kPoints; ++k) {
    const double u = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * r[3 * k];
    const double v = s.GetVMin() + (s.GetVMax() - s.GetVMin()) * r[3 * k + 1];
    const double h = 2.0 * r[3 * k + 2] - 1.0;
    MbCartPoint3D q;
    MbVector3D n;
    s._PointOn(u, v, q);
    s._Normal(u, v, n);
    pts.push_back(q + n * h);
  }
  return pts;
}

void BM_SurfaceNearPointProjection(benchmark::State& state) {
  const Patch patch;
  const MbSurface& s = patch;
  const std::vector<MbCartPoint3D> pts = Points(s);
  std::vector<MbCartPoint> answers(pts.size());
  for (auto _ : state) {
    for (size_t k = 0; k < pts.size(); ++k) {
      double u = 0.0, v = 0.0;
      benchmark::DoNotOptimize(s.NearPointProjection(pts[k], u, v, false));
      answers[k] = MbCartPoint(u, v);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
  int wrong = 0;
  for (size_t k = 0; k < pts.size(); ++k) {
    MbCartPoint3D q;
    s._PointOn(answers[k].x, answers[k].y, q);
    if (q.DistanceToPoint(pts[k]) > bench::DenseDistance(s, pts[k]) + Math3D::metricPrecision) ++wrong;
  }
  state.counters["wrong"] = wrong;
}
BENCHMARK(BM_SurfaceNearPointProjection)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SurfacePointProjection(benchmark::State& state) {
  const Patch patch;
  const MbSurface& s = patch;
  const std::vector<MbCartPoint3D> pts = Points(s);
  SArray<MbCartPoint> feet(0, 8);
  for (auto _ : state) {
    for (const MbCartPoint3D& p : pts) {
      feet.Flush();
      s.PointProjection(p, feet, false);
    }
    benchmark::DoNotOptimize(feet.Count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(BM_SurfacePointProjection)->Unit(benchmark::kMillisecond);

void BM_SurfaceCurveIntersection(benchmark::State& state) {
  const Patch patch;
  const MbSurface& s = patch;
  const std::vector<double> r = SplitMixUnits(600, 1);
  std::vector<TestStraight3D> lines;
  for (int k = 0; k < 100; ++k) {
    const MbCartPoint3D o(3.0 * r[6 * k] - 1.5, 3.0 * r[6 * k + 1] - 1.5, 2.0 * r[6 * k + 2] - 1.0);
    const MbVector3D d(2.0 * r[6 * k + 3] - 1.0, 2.0 * r[6 * k + 4] - 1.0, 2.0 * r[6 * k + 5] - 1.0);
    lines.emplace_back(o, d, -2.0, 2.0);
  }
  SArray<MbCartPoint> uv(0, 8);
  SArray<double> tt(0, 8);
  for (auto _ : state) {
    for (const TestStraight3D& line : lines) {
      uv.Flush();
      tt.Flush();
      s.CurveIntersection(line, uv, tt, false, false);
    }
    benchmark::DoNotOptimize(tt.Count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_SurfaceCurveIntersection)->Unit(benchmark::kMillisecond);

// The same searches on the bicubic spline of 20 x 20 poles (17 spans each way, so 16 inner knot
// lines in each direction): 1,000 points near it and the crossings of 100 lines.
void BM_SplineNearPointProjection(benchmark::State& state) {
  const std::unique_ptr<MbSplineSurface> spline(testkit::BenchSplineSurface(state.range(0) != 0));
  const MbSurface& s = *spline;
  std::vector<MbCartPoint3D> pts = Points(s);
  pts.resize(1000);
  for (auto _ : state)
    for (const MbCartPoint3D& p : pts) {
      double u = 0.0, v = 0.0;
      benchmark::DoNotOptimize(s.NearPointProjection(p, u, v, false));
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(BM_SplineNearPointProjection)->Arg(0)->Arg(1)->ArgName("rational")->Unit(benchmark::kMillisecond);

void BM_SplineCurveIntersection(benchmark::State& state) {
  const std::unique_ptr<MbSplineSurface> spline(testkit::BenchSplineSurface(false));
  const MbSurface& s = *spline;
  const std::vector<double> r = SplitMixUnits(600, 2);
  std::vector<TestStraight3D> lines;
  for (int k = 0; k < 100; ++k) {
    const MbCartPoint3D o(10.0 * r[6 * k], 10.0 * r[6 * k + 1], 2.0 * r[6 * k + 2] - 1.0);
    const MbVector3D d(2.0 * r[6 * k + 3] - 1.0, 2.0 * r[6 * k + 4] - 1.0, 2.0 * r[6 * k + 5] - 1.0);
    lines.emplace_back(o, d, -3.0, 3.0);
  }
  SArray<MbCartPoint> uv(0, 8);
  SArray<double> tt(0, 8);
  for (auto _ : state) {
    for (const TestStraight3D& line : lines) {
      uv.Flush();
      tt.Flush();
      s.CurveIntersection(line, uv, tt, false, false);
    }
    benchmark::DoNotOptimize(tt.Count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_SplineCurveIntersection)->Unit(benchmark::kMillisecond);

} // namespace
