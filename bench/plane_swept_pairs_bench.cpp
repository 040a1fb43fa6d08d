// The plane against surfaces made from curves through the exact pair dispatcher
// (ElementarySurfacesIntersection): the extrusion of a 100-pole plane cubic cut parallel to its
// form's plane at 30 % of its length, a full revolution of a 40-point polyline profile cut
// through its axis 40 degrees from the profile's plane, and the straight fillet of equal radii
// cut square to its edge. The counter gives the curves of the first surface.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/pair_dispatch.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intersect/plane_swept_handlers.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/revolution_surface.h"

namespace {

template <class T>
T* Hold(T* s) {
  ++s->useCount;
  return s;
}

MbPlane* Plane(const MbCartPoint3D& o, const MbVector3D& z) {
  MbVector3D x = std::fabs(z.x) < 0.9 ? MbVector3D(1, 0, 0) : MbVector3D(0, 1, 0);
  x = x - z * ((x * z) / (z * z));
  return Hold(new MbPlane(MbPlacement3D(o, z, x, false)));
}

MbExtrusionSurface* PolesExtrusion() {
  SArray<MbCartPoint> poles;
  for (int i = 0; i < 100; ++i) poles.Add(MbCartPoint(0.1 * i, std::sin(0.37 * i)));
  auto* form = new MbPlaneCurve(MbPlacement3D(), *new MbNurbs(4, poles, false), true);
  return Hold(new MbExtrusionSurface(*form, MbVector3D(0.3, 0.4, 5.0), true));
}

void BM_PlaneExtrusionParallel(benchmark::State& state) {
  bench::DispatchPair(state, Plane(MbCartPoint3D(0, 0, 1.5), MbVector3D(0, 0, 1)), PolesExtrusion());
}

// The handler alone, without the dispatcher's moves of the curves into both domains.
void BM_PlaneExtrusionParallelHandler(benchmark::State& state) {
  MbPlane* plane = Plane(MbCartPoint3D(0, 0, 1.5), MbVector3D(0, 0, 1));
  MbExtrusionSurface* extrusion = PolesExtrusion();
  for (auto _ : state) {
    PArray<MbCurve2D> list1, list2;
    benchmark::DoNotOptimize(PlaneExtrusionIntersection(*plane, true, list1, *extrusion, true, list2, 1));
  }
  plane->Release();
  extrusion->Release();
}

void BM_PlaneRevolutionThroughAxis(benchmark::State& state) {
  SArray<MbCartPoint> points;
  for (int i = 0; i < 40; ++i) points.Add(MbCartPoint(5.0 + std::sin(0.7 * i), 0.5 * i));
  const MbPlacement3D xz(MbCartPoint3D(0, 0, 0), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false);
  auto* profile = new MbPlaneCurve(xz, *new MbPolyline(points, false), true);
  const double a = 2.0 * M_PI / 9.0;
  bench::DispatchPair(
      state, Plane(MbCartPoint3D(0, 0, 0), MbVector3D(std::sin(a), -std::cos(a), 0)),
      Hold(new MbRevolutionSurface(*profile, MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.0,
                                   2.0 * M_PI, true)));
}

void BM_PlaneFilletSquare(benchmark::State& state) {
  // Between the top face z = 0 and the side face x = 0 along y in [0, 3], radius 1.
  auto* top = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  auto* side = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  auto* fillet = new MbFilletSurface(
      *new MbSurfaceCurve(*top, *new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(1, 3)), true),
      *new MbSurfaceCurve(*side, *new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(3, 1)), true), 1.0, 1.0);
  bench::DispatchPair(state, Plane(MbCartPoint3D(0, 1.2, 0), MbVector3D(0, 1, 0)), Hold(fillet));
}

BENCHMARK(BM_PlaneExtrusionParallel);
BENCHMARK(BM_PlaneExtrusionParallelHandler);
BENCHMARK(BM_PlaneRevolutionThroughAxis);
BENCHMARK(BM_PlaneFilletSquare);

} // namespace
