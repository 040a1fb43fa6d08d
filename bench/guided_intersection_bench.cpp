// The guided intersection curve on the crossing cylinders 5 x 4 (r = 5 along Z, r = 4 along X),
// one loop around X given by a guide and UV splines through 64 samples of its closed form:
// PointOn walking along the loop in steps of h / 3 (most points between window nodes, one exact
// node per three), and the chart builder along the whole loop. Each benchmark checks its answer
// once (points within 1e-6 of both cylinders) and reports it in its counters (ok = 1).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/vw2math/pointdef/cubic_spline.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3surf/blend/intersection.h"
#include "vw3surf/blend/surf_int.h"
#include "vw3surf/elementary/cylinder.h"

namespace {

struct Loop {
  MbSurface* s1;
  MbSurface* s2;
  MbIntersection* curve;
  Loop() {
    s1 = new MbCylinderSurface(MbPlacement3D(), 5.0, 1.0);
    s2 = new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 4.0, 1.0);
    ++s1->useCount;
    ++s2->useCount;
    const int n = 64;
    SArray<MbCartPoint3D> points(0, 10);
    SArray<MbCartPoint> a(0, 10), b(0, 10);
    SArray<double> params(0, 10);
    for (int i = 0; i <= n; ++i) {
      const double t = 2.0 * M_PI * i / n;
      const double x = std::sqrt(25.0 - 16.0 * std::cos(t) * std::cos(t));
      params.Add(t);
      if (i < n) points.Add(MbCartPoint3D(x, 4 * std::cos(t), 4 * std::sin(t)));
      a.Add(MbCartPoint(std::atan2(4 * std::cos(t), x), 4 * std::sin(t)));
      b.Add(MbCartPoint(t, x));
    }
    auto* c1 = new MbCubicSpline();
    auto* c2 = new MbCubicSpline();
    c1->Init(a, params, false);
    c2->Init(b, params, false);
    curve = new MbIntersection(*new MbCubicSpline3D(points, params, true), *s1, *s2, *c1, *c2);
    ++curve->useCount;
  }
  ~Loop() {
    curve->Release();
    s1->Release();
    s2->Release();
  }
  static double Off(const MbCartPoint3D& p) {
    return std::max(std::fabs(std::hypot(p.x, p.y) - 5.0), std::fabs(std::hypot(p.y, p.z) - 4.0));
  }
};

void BM_GuidedPointOnWalk(benchmark::State& state) {
  Loop loop;
  double t = 0.0;
  MbCartPoint3D p;
  loop.curve->PointOn(t, p);
  const double step = loop.curve->GetNodeStep() / 3.0;
  double worst = 0.0;
  for (double s = 0.0; s < 2.0 * M_PI; s += 0.001) {
    double u = s;
    loop.curve->PointOn(u, p);
    worst = std::max(worst, Loop::Off(p));
  }
  t = 0.0;
  for (auto _ : state) {
    t += step;
    if (t > 2.0 * M_PI) t -= 2.0 * M_PI;
    double u = t;
    loop.curve->PointOn(u, p);
    benchmark::DoNotOptimize(p);
  }
  state.counters["ok"] = worst < 1e-6 ? 1 : 0;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuidedPointOnWalk);

void BM_ParasolidChartCylinderLoop(benchmark::State& state) {
  Loop loop;
  SArray<MbCartPoint3D> points;
  SArray<double> params;
  double maxDistance = 0, maxAngle = 0;
  bool startTouch = false, endTouch = false;
  MbCartPoint3D sp, ep;
  bool ok = true;
  for (auto _ : state) {
    ok = CreateParasolidChart(*loop.s1, *loop.s2, nullptr, nullptr, *loop.curve->GetGuide(),
                              *loop.curve->GetCurve1(), *loop.curve->GetCurve2(), 0.1, points, params,
                              maxDistance, maxAngle, startTouch, sp, endTouch, ep) &&
         ok;
    benchmark::DoNotOptimize(points.GetAddr());
  }
  for (const MbCartPoint3D& p : points) ok = ok && Loop::Off(p) < 1e-6;
  state.counters["ok"] = ok ? 1 : 0;
  state.counters["points"] = points.Count();
}
BENCHMARK(BM_ParasolidChartCylinderLoop)->Unit(benchmark::kMillisecond);

} // namespace
