// Fillets of distance 2 between the planes z = 0 and x = 0 along y in [0, 10], and between the
// plane z = 0 and the cylinder of radius 5 about z, outside it: the point with both first
// derivatives through the surface interface, and points along v at a fixed u.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/surface_loops.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/fillet_surface.h"

namespace {

constexpr double kDistance = 2.0;

MbPlane* Floor() { return new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)); }

// The ball in the corner of z = 0 (normal +z) and x = 0 (normal +x): contact lines x = 2 and z = 2.
MbFilletSurface& CornerFillet() {
  static MbFilletSurface* s = [] {
    MbPlane* wall = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
    MbFilletSurface* f = new MbFilletSurface(
        *new MbSurfaceCurve(*Floor(),
                            *new MbLineSegment(MbCartPoint(kDistance, 0), MbCartPoint(kDistance, 10)), true),
        *new MbSurfaceCurve(*wall, *new MbLineSegment(MbCartPoint(0, kDistance), MbCartPoint(10, kDistance)),
                            true),
        kDistance, kDistance);
    ++f->useCount;
    return f;
  }();
  return *s;
}

// The ball on the floor outside the cylinder (height 10): the circle of radius 7 on the floor, the
// line z = 2 round the cylinder.
MbFilletSurface& CylinderFillet() {
  static MbFilletSurface* s = [] {
    MbCylinderSurface* drum = new MbCylinderSurface(MbPlacement3D(), 5.0, 10.0);
    MbCurve2D* line = new MbLineSegment(MbCartPoint(0, 0.2), MbCartPoint(2 * M_PI, 0.2));
    MbFilletSurface* f = new MbFilletSurface(
        *new MbSurfaceCurve(*Floor(), *new MbCircle(MbCartPoint(0, 0), 5.0 + kDistance), true),
        *new MbSurfaceCurve(*drum, *new MbReparamCurve(*line, 0.0, 2 * M_PI), true), kDistance, kDistance);
    ++f->useCount;
    return f;
  }();
  return *s;
}

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64 (seed
// 1) over the rectangle.
void BM_FilletCornerPointAndDerivatives(benchmark::State& state) {
  const MbSurface& s = CornerFillet();
  bench::TimePointAndDerivatives(state, s, bench::RectanglePairs(s, 1000000, 1));
}
BENCHMARK(BM_FilletCornerPointAndDerivatives)->Unit(benchmark::kMillisecond);

void BM_FilletCylinderPointAndDerivatives(benchmark::State& state) {
  const MbSurface& s = CylinderFillet();
  bench::TimePointAndDerivatives(state, s, bench::RectanglePairs(s, 1000000, 1));
}
BENCHMARK(BM_FilletCylinderPointAndDerivatives)->Unit(benchmark::kMillisecond);

// PointOn at 1000 points along v at each of 1000 seeded u: the cross-section cache at work.
void TimeAlongV(benchmark::State& state, const MbSurface& s) {
  std::vector<double> us = SplitMixUnits(1000, 1);
  for (double& u : us) u = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * u;
  constexpr int kAlong = 1000;
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    for (double u0 : us)
      for (int j = 0; j < kAlong; ++j) {
        double u = u0, v = j / double(kAlong - 1);
        s.PointOn(u, v, p);
        sum += p.x;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(us.size()) * kAlong);
}

void BM_FilletCornerAlongV(benchmark::State& state) { TimeAlongV(state, CornerFillet()); }
BENCHMARK(BM_FilletCornerAlongV)->Unit(benchmark::kMillisecond);

void BM_FilletCylinderAlongV(benchmark::State& state) { TimeAlongV(state, CylinderFillet()); }
BENCHMARK(BM_FilletCylinderAlongV)->Unit(benchmark::kMillisecond);

} // namespace
