// The revolution surface: the full turn about z of the cubic NURBS with the 20 poles
// (5 + sin 0.7 i, 0, 0.5 i) on clamped uniform knots. The point with both first derivatives
// through the surface interface, and the nearest foot of points within distance 1 of the surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/surface_loops.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/surface_samples.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/swept/revolution_surface.h"

namespace {

MbRevolutionSurface& ProfileRevolution() {
  static MbRevolutionSurface* s = [] {
    std::vector<MbCartPoint3D> points;
    for (int i = 0; i < 20; ++i) points.emplace_back(5.0 + std::sin(0.7 * i), 0.0, 0.5 * i);
    MbRevolutionSurface* r = new MbRevolutionSurface(
        *UniformNurbs3D(4, false, points), MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.0, true);
    ++r->useCount;
    return r;
  }();
  return *s;
}

// The distance to the surface by brute force: n samples along the profile, each parallel circle
// at its nearest point (a full turn: in p's half-plane).
double BruteDistance(const MbRevolutionSurface& s, const MbCartPoint3D& p, int n) {
  double best = 1e300;
  const double rp = std::hypot(p.x, p.y);
  for (int i = 0; i <= n; ++i) {
    MbCartPoint3D q;
    s.GetCurve()._PointOn(s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n, q);
    best = std::min(best, std::hypot(std::hypot(q.x, q.y) - rp, q.z - p.z));
  }
  return best;
}

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle.
void BM_RevolutionPointAndDerivatives(benchmark::State& state) {
  const MbSurface& s = ProfileRevolution();
  bench::TimePointAndDerivatives(state, s, bench::RectanglePairs(s, 1000000, 1));
}
BENCHMARK(BM_RevolutionPointAndDerivatives)->Unit(benchmark::kMillisecond);

// The nearest foot (ext false) of 10^4 points within distance 1 of the surface. The counter
// "farther" counts the answers farther than brute force over 20000 parallel circles (checked once,
// outside the timing).
void BM_RevolutionNearPointProjection(benchmark::State& state) {
  const MbRevolutionSurface& s = ProfileRevolution();
  bench::TimeNearPointProjection(state, s, testkit::PointsNearSurface(s, 10000, 1),
                                 [&](const MbCartPoint3D& p) { return BruteDistance(s, p, 20000); });
}
BENCHMARK(BM_RevolutionNearPointProjection)->Unit(benchmark::kMillisecond);

} // namespace
