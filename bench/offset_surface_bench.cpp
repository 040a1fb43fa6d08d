// The offset by 0.5 of the 20 x 20 bicubic of testkit (BenchSplineSurface): the point with both
// first derivatives through the surface interface, and the nearest foot of points within distance
// 1 of the offset, beside the basis's own nearest foot of the same points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/surface_loops.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "testkit/spline_surfaces.h"
#include "testkit/surface_samples.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/offset_surface.h"

namespace {

constexpr double kDistance = 0.5;

// A new offset holding a new fixture (rational or not), kept by one use count.
struct HeldOffset {
  MbOffsetSurface* s;
  explicit HeldOffset(bool rational)
      : s(new MbOffsetSurface(*testkit::BenchSplineSurface(rational), kDistance, true)) {
    ++s->useCount;
  }
  HeldOffset(const HeldOffset&) = delete;
  HeldOffset& operator=(const HeldOffset&) = delete;
  ~HeldOffset() { s->Release(); }
};

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle.
void BM_OffsetPointAndDerivatives(benchmark::State& state) {
  HeldOffset o(state.range(0) != 0);
  bench::TimePointAndDerivatives(state, *o.s, bench::RectanglePairs(*o.s, 1000000, 1));
}
BENCHMARK(BM_OffsetPointAndDerivatives)->Arg(0)->Arg(1)->ArgName("rational")->Unit(benchmark::kMillisecond);

// The nearest foot (ext false) of 10^4 points within distance 1 of the offset (splitmix64 seed 1);
// the counter "farther" counts the answers farther than a dense sampling of the offset (checked
// once, outside the timing).
void BM_OffsetNearPointProjection(benchmark::State& state) {
  HeldOffset o(state.range(0) != 0);
  const MbSurface& s = *o.s;
  bench::TimeNearPointProjection(state, s, testkit::PointsNearSurface(s, 10000, 1),
                                 [&](const MbCartPoint3D& p) { return bench::DenseDistance(s, p); });
}
BENCHMARK(BM_OffsetNearPointProjection)->Arg(0)->Arg(1)->ArgName("rational")->Unit(benchmark::kMillisecond);

// The basis's own nearest foot of the same points, for the ratio.
void BM_OffsetBasisNearPointProjection(benchmark::State& state) {
  HeldOffset o(state.range(0) != 0);
  const MbSurface& b = o.s->GetBasisSurface();
  bench::TimeNearPointProjection(state, b, testkit::PointsNearSurface(*o.s, 10000, 1),
                                 [&](const MbCartPoint3D& p) { return bench::DenseDistance(b, p); });
}
BENCHMARK(BM_OffsetBasisNearPointProjection)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("rational")
    ->Unit(benchmark::kMillisecond);

// The conversion of the whole offset into a spline surface: the offset's own (arg 0: the knot
// grid of the spline basis) beside the generic conversion of the surface interface (arg 1).
void BM_OffsetNurbsSpline(benchmark::State& state) {
  HeldOffset o(true);
  for (auto _ : state) {
    std::unique_ptr<MbSplineSurface> n(
        state.range(0) == 0
            ? o.s->Nurbs(false)
            : o.s->MbSurface::Nurbs(o.s->GetUMin(), o.s->GetUMax(), o.s->GetVMin(), o.s->GetVMax(), false));
    benchmark::DoNotOptimize(n.get());
    if (n == nullptr) state.SkipWithError("no conversion");
  }
}
BENCHMARK(BM_OffsetNurbsSpline)->Arg(0)->Arg(1)->ArgName("generic")->Unit(benchmark::kMillisecond);

// The same for the offset by 0.5 of a fillet of radius 2 between the plane z = 0 and the cylinder
// of radius 5 about z, half way round: a new fillet converted (arg 0), or the generic conversion.
void BM_OffsetNurbsFillet(benchmark::State& state) {
  MbPlane* floor = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  MbCylinderSurface* drum = new MbCylinderSurface(MbPlacement3D(), 5.0, 10.0);
  MbFilletSurface* fillet = new MbFilletSurface(
      *new MbSurfaceCurve(*floor, *new MbArc(MbCartPoint(0, 0), 7.0, 0.0, M_PI, 1), true),
      *new MbSurfaceCurve(
          *drum,
          *new MbReparamCurve(*new MbLineSegment(MbCartPoint(0, 0.2), MbCartPoint(M_PI, 0.2)), 0.0, M_PI),
          true),
      2.0, 2.0);
  MbOffsetSurface* s = new MbOffsetSurface(*fillet, kDistance, true);
  ++s->useCount;
  for (auto _ : state) {
    std::unique_ptr<MbSplineSurface> n(
        state.range(0) == 0
            ? s->Nurbs(false)
            : s->MbSurface::Nurbs(s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), false));
    benchmark::DoNotOptimize(n.get());
    if (n == nullptr) state.SkipWithError("no conversion");
  }
  s->Release();
}
BENCHMARK(BM_OffsetNurbsFillet)->Arg(0)->Arg(1)->ArgName("generic")->Unit(benchmark::kMillisecond);

} // namespace
