// The chart curve of the cylinder x^2 + y^2 = 4 (height 10) cut by the plane z = x / 2: Init of a
// 200-point chart through the ellipse from angle 0.2 to 6.0 (projection onto both surfaces,
// parametrisation and the deviation extension included), and PointOn with the exact switch off,
// with it on at one parameter again and again (the cached exact node), and with it on at 1000
// parameters spread over the range (a refinement each); NearPointProjection of points beside the
// curve, ExactProj from the previous foot, and reading the written curve back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"

namespace {

constexpr int kChartPoints = 200;
constexpr int kSamples = 1000;

// Both surfaces held for the life of the fixture.
struct CylinderPlane {
  MbSurface* cylinder;
  MbSurface* plane;
  std::vector<MbCartPoint3D> points;

  CylinderPlane() {
    const double r = 2.0, m = 0.5, n = std::sqrt(1.0 + m * m);
    cylinder = new MbCylinderSurface(MbPlacement3D(), r, 10.0);
    plane = new MbPlane(MbPlacement3D(MbCartPoint3D(), MbVector3D(-m / n, 0.0, 1.0 / n),
                                      MbVector3D(1.0 / n, 0.0, m / n), false));
    ++cylinder->useCount;
    ++plane->useCount;
    for (int i = 0; i < kChartPoints; ++i) {
      const double a = 0.2 + (6.0 - 0.2) * i / (kChartPoints - 1);
      points.emplace_back(r * std::cos(a), r * std::sin(a), m * r * std::cos(a));
    }
  }
  ~CylinderPlane() {
    cylinder->Release();
    plane->Release();
  }
  CylinderPlane(const CylinderPlane&) = delete;
  CylinderPlane& operator=(const CylinderPlane&) = delete;

  // A new built chart curve, or null.
  MbChartIntersection* Build() const {
    auto c = std::make_unique<MbChartIntersection>(*cylinder, *plane);
    const MbCartPoint3D s = points.front(), e = points.back();
    if (!c->Init(points.data(), kChartPoints, 0.0, 0.0, 0.0, 1.0, &s, 1, 'S', &e, 1, 'S')) return nullptr;
    return c.release();
  }
};

const CylinderPlane& Fixture() {
  static const CylinderPlane fixture;
  return fixture;
}

void BM_ChartInit200CylinderPlane(benchmark::State& state) {
  const CylinderPlane& f = Fixture();
  for (auto _ : state) {
    std::unique_ptr<MbChartIntersection> c(f.Build());
    if (c == nullptr) {
      state.SkipWithError("Init failed");
      break;
    }
    benchmark::DoNotOptimize(c.get());
  }
}
BENCHMARK(BM_ChartInit200CylinderPlane)->Unit(benchmark::kMicrosecond);

std::vector<double> Spread(const MbCurve3D& c) {
  std::vector<double> ts;
  for (int i = 0; i < kSamples; ++i)
    ts.push_back(c.GetTMin() + (c.GetTMax() - c.GetTMin()) * (i + 0.37) / kSamples);
  return ts;
}

// PointOn at kSamples parameters; items are points.
void TimePointOn(benchmark::State& state, bool exact, bool sameParameter) {
  std::unique_ptr<MbChartIntersection> c(Fixture().Build());
  if (c == nullptr) {
    state.SkipWithError("Init failed");
    return;
  }
  c->SetExact(exact);
  const std::vector<double> ts = Spread(*c);
  const double t0 = ts[kSamples / 3];
  MbCartPoint3D p;
  double warm = t0;
  c->PointOn(warm, p);
  for (auto _ : state) {
    for (double t : ts) {
      double tt = sameParameter ? t0 : t;
      c->PointOn(tt, p);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

void BM_ChartPointOnCubic(benchmark::State& state) { TimePointOn(state, false, false); }
BENCHMARK(BM_ChartPointOnCubic);

void BM_ChartPointOnExactCached(benchmark::State& state) { TimePointOn(state, true, true); }
BENCHMARK(BM_ChartPointOnExactCached);

void BM_ChartPointOnExactNew(benchmark::State& state) { TimePointOn(state, true, false); }
BENCHMARK(BM_ChartPointOnExactNew)->Unit(benchmark::kMicrosecond);

// Points 0.1 off the curve at kSamples parameters, with the feet they came from.
std::vector<MbCartPoint3D> Beside(const MbChartIntersection& c, const std::vector<double>& ts) {
  std::vector<MbCartPoint3D> qs;
  for (double t : ts) {
    MbCartPoint3D p;
    double tt = t;
    c.PointOn(tt, p);
    qs.emplace_back(p.x * 1.05, p.y * 1.05, p.z);
  }
  return qs;
}

// NearPointProjection over the whole 200-node chart; items are projections.
void BM_ChartNearPointProjection200(benchmark::State& state) {
  std::unique_ptr<MbChartIntersection> c(Fixture().Build());
  if (c == nullptr) {
    state.SkipWithError("Init failed");
    return;
  }
  const std::vector<double> ts = Spread(*c);
  const std::vector<MbCartPoint3D> qs = Beside(*c, ts);
  for (auto _ : state) {
    for (int i = 0; i < kSamples; i += 10) {
      double t = c->GetTMin();
      benchmark::DoNotOptimize(c->NearPointProjection(qs[static_cast<size_t>(i)], t, false));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * (kSamples / 10));
}
BENCHMARK(BM_ChartNearPointProjection200)->Unit(benchmark::kMicrosecond);

// ExactProj from the previous foot of a point moving along beside the curve; items are projections.
void BM_ChartExactProjFromPrevious(benchmark::State& state) {
  std::unique_ptr<MbChartIntersection> c(Fixture().Build());
  if (c == nullptr) {
    state.SkipWithError("Init failed");
    return;
  }
  const std::vector<double> ts = Spread(*c);
  const std::vector<MbCartPoint3D> qs = Beside(*c, ts);
  for (auto _ : state) {
    double t = ts[0];
    for (const MbCartPoint3D& q : qs) benchmark::DoNotOptimize(c->ExactProj(q, t));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK(BM_ChartExactProjFromPrevious);

// Reading a written 200-node chart curve (its surfaces included).
void BM_ChartRead200(benchmark::State& state) {
  std::unique_ptr<MbChartIntersection> c(Fixture().Build());
  if (c == nullptr) {
    state.SkipWithError("Init failed");
    return;
  }
  writer w;
  ++c->useCount;
  w.writeObjectPointer(c.get());
  --c->useCount;
  const std::vector<uint8_t> bytes = w.Bytes();
  for (auto _ : state) {
    reader r(bytes.data(), bytes.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    benchmark::DoNotOptimize(got.get());
  }
}
BENCHMARK(BM_ChartRead200)->Unit(benchmark::kMicrosecond);

} // namespace
