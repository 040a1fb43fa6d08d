// The approximate intersection curve of two cylinders (radius 1 about z, radius 0.5 about x): the
// loop at x > 0 held as two UV polylines of 64 segments through points of the loop, so every
// parameter between vertices is refined onto both surfaces. PointOn at 10^5 parameters drawn by
// splitmix64 (seed 1) over the range, each new, and at one parameter again and again (the cache).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"

namespace {

constexpr int kSegments = 64;
constexpr size_t kParams = 100000;

// The parameters of p on s, the u of a closed direction moved by whole periods next to near.
MbCartPoint Foot(const MbSurface& s, const MbCartPoint3D& p, double nearU) {
  double u = s.GetUMin(), v = s.GetVMin();
  s.NearPointProjection(p, u, v, true);
  const double period = 2.0 * M_PI;
  u += std::round((nearU - u) / period) * period;
  return MbCartPoint(u, v);
}

const MbSurfaceIntersectionCurve& CylinderPair() {
  static MbSurfaceIntersectionCurve* c = [] {
    MbCylinderSurface* upright = new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0);
    MbCylinderSurface* across = new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(-2, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 0.5, 4.0);
    SArray<MbCartPoint> one, two;
    double u1 = 0.0, u2 = 0.0;
    for (int k = 0; k <= kSegments; ++k) {
      const double phi = 2.0 * M_PI * k / kSegments;
      const double y = 0.5 * std::cos(phi), z = 0.5 * std::sin(phi);
      const MbCartPoint3D p(std::sqrt(1.0 - y * y), y, z);
      const MbCartPoint a = Foot(*upright, p, u1), b = Foot(*across, p, k == 0 ? 0.0 : u2);
      u1 = a.x;
      u2 = b.x;
      one.Add(a);
      two.Add(b);
    }
    MbSurfaceIntersectionCurve* curve = new MbSurfaceIntersectionCurve(
        *upright, MbPolyline(one, false), *across, MbPolyline(two, false), 1, false, false);
    ++curve->useCount;
    return curve;
  }();
  return *c;
}

// PointOn at 10^5 parameters, each new to the cache.
void BM_IntersectionCurvePointOnNew(benchmark::State& state) {
  const MbSurfaceIntersectionCurve& c = CylinderPair();
  const std::vector<double> units = SplitMixUnits(kParams, 1);
  std::vector<double> ts;
  for (double x : units) ts.push_back(c.GetTMin() + x * (c.GetTMax() - c.GetTMin()));
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    for (double t : ts) {
      c.PointOn(t, p);
      sum += p.x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kParams));
}
BENCHMARK(BM_IntersectionCurvePointOnNew)->Unit(benchmark::kMillisecond);

// PointOn 10^5 times at one parameter between vertices: the cache holds.
void BM_IntersectionCurvePointOnCached(benchmark::State& state) {
  const MbSurfaceIntersectionCurve& c = CylinderPair();
  const double t0 = c.GetTMin() + 0.3712 * (c.GetTMax() - c.GetTMin());
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    for (size_t i = 0; i < kParams; ++i) {
      double t = t0;
      c.PointOn(t, p);
      sum += p.x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kParams));
}
BENCHMARK(BM_IntersectionCurvePointOnCached)->Unit(benchmark::kMillisecond);

} // namespace
