// The common-point solver of two surfaces: SurfaceIntersectNewton from 10^4 seeded starts within
// 0.01 of the curve of the crossing cylinders (r = 5 along Z, r = 4 along X), the first pair of
// the intersection benchmarks. The counters give the solved share and the solver's evaluation
// rounds (one point of the second surface per Newton step) per call. And the marching step along
// one loop of that pair (the default step) and along the ellipse of a plane and a cylinder (the
// plane's step), with the Newton calls per step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "testkit/surface_pairs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The second cylinder, counting the points the solver asks of it.
class CountingCylinder : public MbCylinderSurface {
public:
  using MbCylinderSurface::MbCylinderSurface;
  using MbCylinderSurface::PointOn;
  mutable int64_t points = 0;
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override {
    ++points;
    MbCylinderSurface::PointOn(u, v, p);
  }
};

struct Start {
  double u1, v1, u2, v2;
};

// Points of the curve y = 4 sin t, z = 4 cos t, x = +-sqrt(25 - y^2), moved by up to 0.01 in
// every coordinate, and their parameters on both cylinders in closed form.
std::vector<Start> Starts(int n) {
  std::mt19937 rng(89);
  std::uniform_real_distribution<double> t(0.0, kTwoPi), off(-0.01, 0.01), side(0.0, 1.0);
  std::vector<Start> s;
  for (int i = 0; i < n; ++i) {
    const double a = t(rng), y = 4.0 * std::sin(a) + off(rng), z = 4.0 * std::cos(a) + off(rng);
    const double x =
        (side(rng) < 0.5 ? -1.0 : 1.0) * std::sqrt(25.0 - 16.0 * std::sin(a) * std::sin(a)) + off(rng);
    double u1 = std::atan2(y, x), u2 = std::atan2(z, y);
    if (u1 < 0) u1 += kTwoPi;
    if (u2 < 0) u2 += kTwoPi;
    s.push_back({u1, (z + 20.0) / 40.0, u2, (x + 20.0) / 40.0});
  }
  return s;
}

void BM_SurfaceIntersectNewtonCylinders(benchmark::State& state) {
  const auto pair = testkit::MakeSurfacePair("cylinders 5 x 4");
  const CountingCylinder across(
      MbPlacement3D(MbCartPoint3D(-20, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 4.0, 40.0);
  const std::vector<Start> starts = Starts(10000);
  int64_t calls = 0, found = 0;
  across.points = 0;
  for (auto _ : state) {
    for (const Start& s : starts) {
      double u1 = s.u1, v1 = s.v1, u2 = s.u2, v2 = s.v2;
      const int r = pair->s1->SurfaceIntersectNewton(across, static_cast<int>(calls & 1),
                                                     Math3D::metricEpsilon, 8, u1, v1, u2, v2, false, false);
      found += r == 1;
      ++calls;
      benchmark::DoNotOptimize(u1);
    }
  }
  state.SetItemsProcessed(calls);
  state.counters["solved"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(calls));
  state.counters["rounds_per_call"] =
      benchmark::Counter(static_cast<double>(across.points) / static_cast<double>(calls));
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SurfaceIntersectNewtonCylinders)->Unit(benchmark::kMillisecond);

// Surfaces counting the Newton calls of the marching steps made on them.
class CallCountingCylinder : public MbCylinderSurface {
public:
  using MbCylinderSurface::MbCylinderSurface;
  mutable int64_t calls = 0;
  int SurfaceIntersectNewton(const MbSurface& other, int free, double eps, int n, double& u1, double& v1,
                             double& u2, double& v2, bool e1, bool e2) const override {
    ++calls;
    return MbCylinderSurface::SurfaceIntersectNewton(other, free, eps, n, u1, v1, u2, v2, e1, e2);
  }
};

class CallCountingPlane : public MbPlane {
public:
  using MbPlane::MbPlane;
  mutable int64_t calls = 0;
  int SurfaceIntersectNewton(const MbSurface& other, int free, double eps, int n, double& u1, double& v1,
                             double& u2, double& v2, bool e1, bool e2) const override {
    ++calls;
    return MbPlane::SurfaceIntersectNewton(other, free, eps, n, u1, v1, u2, v2, e1, e2);
  }
};

// Marches from (u1, v1, u2, v2) along t, restarting there when a step fails; one timed step each.
void March(benchmark::State& state, const MbSurface& a, const MbSurface& b, double u1, double v1, double u2,
           double v2, MbVector3D t) {
  const double s0[4] = {u1, v1, u2, v2};
  const MbVector3D t0 = t;
  double r[8] = {a.GetUMin(), a.GetUMax(), a.GetVMin(), a.GetVMax(),
                 b.GetUMin(), b.GetUMax(), b.GetVMin(), b.GetVMax()};
  int64_t steps = 0, failed = 0;
  for (auto _ : state) {
    if (!a.NextIntersection(b, t, Math3D::deviateSag, r[0], r[1], r[2], r[3], a.IsUClosed(), a.IsVClosed(),
                            r[4], r[5], r[6], r[7], b.IsUClosed(), b.IsVClosed(), u1, v1, u2, v2, false,
                            false)) {
      ++failed;
      u1 = s0[0], v1 = s0[1], u2 = s0[2], v2 = s0[3], t = t0;
    }
    ++steps;
  }
  state.counters["failed"] = benchmark::Counter(static_cast<double>(failed));
  state.SetItemsProcessed(steps);
}

void BM_NextIntersectionCylinders(benchmark::State& state) {
  const CallCountingCylinder up(
      MbPlacement3D(MbCartPoint3D(0, 0, -20), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 5.0, 40.0);
  const CallCountingCylinder across(
      MbPlacement3D(MbCartPoint3D(-20, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 4.0, 40.0);
  // The loop's point (3, 4, 0): y = 4, z = 0; the tangent there is along Z.
  up.calls = across.calls = 0;
  const double u1 = std::atan2(4.0, 3.0), v1 = 0.5, u2 = 0.0, v2 = 23.0 / 40.0;
  March(state, up, across, u1, v1, u2, v2, MbVector3D(0, 0, 1));
  state.counters["newton_per_step"] = benchmark::Counter(static_cast<double>(up.calls + across.calls) /
                                                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NextIntersectionCylinders);

void BM_NextIntersectionPlane(benchmark::State& state) {
  // The plane through the origin with normal (0, sin 30, cos 30) across the cylinder r = 2 along Z.
  const double a = 3.141592653589793 / 6.0;
  CallCountingPlane plane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0),
                          MbVector3D(0, std::cos(a), -std::sin(a)));
  plane.SetLimit(-10, -10, 10, 10);
  const MbCylinderSurface cyl(
      MbPlacement3D(MbCartPoint3D(0, 0, -5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 2.0, 10.0);
  // The ellipse's point (2, 0, 0): u1 = 2, v1 = 0 on the plane; u2 = 0, v2 = 0.5; tangent along
  // the plane's v axis.
  plane.calls = 0;
  March(state, plane, cyl, 2.0, 0.0, 0.0, 0.5, MbVector3D(0, std::cos(a), -std::sin(a)));
  state.counters["newton_per_step"] =
      benchmark::Counter(static_cast<double>(plane.calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NextIntersectionPlane);

} // namespace
