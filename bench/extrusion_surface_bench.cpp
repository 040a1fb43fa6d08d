// The extrusion surface over the 100-pole helix along (0.3, 0.4, 0.866) made unit, length 5:
// the point with both first derivatives through the surface interface, and the nearest foot of
// points within distance 1 of the surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/surface_loops.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/surface_samples.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/swept/extrusion_surface.h"

namespace {

MbExtrusionSurface& HelixExtrusion() {
  static MbExtrusionSurface* s = [] {
    MbVector3D d(0.3, 0.4, 0.866);
    MbExtrusionSurface* e = new MbExtrusionSurface(*HelixNurbs3D(false), d / d.Length() * 5.0, true);
    ++e->useCount;
    return e;
  }();
  return *s;
}

// The distance to the surface by brute force: n samples along the helix, each generatrix at its
// nearest point in closed form.
double BruteDistance(const MbExtrusionSurface& s, const MbCartPoint3D& p, int n) {
  double best = 1e300;
  const MbVector3D e = s.GetDirection();
  const double h = s.GetDistance();
  for (int i = 0; i <= n; ++i) {
    MbCartPoint3D q;
    s.GetCurve()._PointOn(double(i) / n, q);
    const MbVector3D r = p - q;
    const double lift = std::min(std::max((r * e) / h, 0.0), 1.0);
    best = std::min(best, (r - e * (lift * h)).Length());
  }
  return best;
}

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle.
void BM_ExtrusionPointAndDerivatives(benchmark::State& state) {
  const MbSurface& s = HelixExtrusion();
  bench::TimePointAndDerivatives(state, s, bench::RectanglePairs(s, 1000000, 1));
}
BENCHMARK(BM_ExtrusionPointAndDerivatives)->Unit(benchmark::kMillisecond);

// The nearest foot (ext false) of 10^4 points within distance 1 of the surface. The counter
// "farther" counts the answers farther than brute force over 20000 generatrices (checked once,
// outside the timing).
void BM_ExtrusionNearPointProjection(benchmark::State& state) {
  const MbExtrusionSurface& s = HelixExtrusion();
  bench::TimeNearPointProjection(state, s, testkit::PointsNearSurface(s, 10000, 1),
                                 [&](const MbCartPoint3D& p) { return BruteDistance(s, p, 20000); });
}
BENCHMARK(BM_ExtrusionNearPointProjection)->Unit(benchmark::kMillisecond);

} // namespace
