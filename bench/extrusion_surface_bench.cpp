// The extrusion surface over the 100-pole helix along (0.3, 0.4, 0.866) made unit, length 5:
// the point with both first derivatives through the surface interface, and the nearest foot of
// points within distance 1 of the surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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
  const std::vector<double> r = SplitMixUnits(2000000, 1);
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    MbVector3D du, dv;
    for (size_t i = 0; i < r.size(); i += 2) {
      double u = r[i], v = r[i + 1];
      s.PointOn(u, v, p);
      s.DeriveU(u, v, du);
      s.DeriveV(u, v, dv);
      sum += p.x + du.y + dv.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(r.size() / 2));
}
BENCHMARK(BM_ExtrusionPointAndDerivatives)->Unit(benchmark::kMillisecond);

// The nearest foot (ext false) of 10^4 points within distance 1 of the surface. The counter
// "farther" counts the answers farther than brute force over 20000 generatrices (checked once,
// outside the timing).
void BM_ExtrusionNearPointProjection(benchmark::State& state) {
  const MbExtrusionSurface& s = HelixExtrusion();
  const std::vector<MbCartPoint3D> points = testkit::PointsNearSurface(s, 10000, 1);
  int farther = 0;
  double worst = 0.0;
  for (const MbCartPoint3D& p : points) {
    double u = 0.0, v = 0.0;
    s.NearPointProjection(p, u, v, false);
    MbCartPoint3D q;
    s.PointOn(u, v, q);
    const double excess = (p - q).Length() - BruteDistance(s, p, 20000);
    worst = std::max(worst, excess);
    if (excess > 1e-9) ++farther;
  }
  for (auto _ : state) {
    double sum = 0.0;
    for (const MbCartPoint3D& p : points) {
      double u = 0.0, v = 0.0;
      s.NearPointProjection(p, u, v, false);
      sum += u + v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  state.counters["farther"] = farther;
  state.counters["worst_excess"] = worst;
}
BENCHMARK(BM_ExtrusionNearPointProjection)->Unit(benchmark::kMillisecond);

} // namespace
