// Whole closed-form plane pairs through the exact pair dispatcher (ElementarySurfacesIntersection:
// the handler and the moves into both domains): an oblique plane across a cylinder (its ellipse,
// trimmed to both v ranges), a plane through a torus's axis (two tube circles) and two crossing
// planes. The counter gives the curves of the first surface.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/containers/parray.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/pair_table.h"

namespace {

MbPlane* Plane(const MbCartPoint3D& o, const MbVector3D& a, const MbVector3D& b) {
  auto* p = new MbPlane(o, a, b);
  p->SetLimit(-10, -10, 10, 10);
  ++p->useCount;
  return p;
}

template <class T>
T* Hold(T* s) {
  ++s->useCount;
  return s;
}

void Dispatch(benchmark::State& state, MbSurface* s1, MbSurface* s2) {
  unsigned curves = 0;
  for (auto _ : state) {
    PArray<MbCurve2D> list1, list2;
    int status = -1;
    benchmark::DoNotOptimize(ElementarySurfacesIntersection(*s1, *s2, true, true, 1, list1, list2, status));
    curves = list1.Count();
  }
  state.counters["curves"] = curves;
  s1->Release();
  s2->Release();
}

void BM_PlaneCylinderOblique(benchmark::State& state) {
  Dispatch(state, Plane(MbCartPoint3D(0, 0, 2), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0.6)),
           Hold(new MbCylinderSurface(MbPlacement3D(), 1.0, 4.0)));
}

void BM_PlaneTorusThroughAxis(benchmark::State& state) {
  Dispatch(state, Plane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 1, 0), MbVector3D(0, 0, 1)),
           Hold(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0)));
}

void BM_PlanePlane(benchmark::State& state) {
  Dispatch(state, Plane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)),
           Plane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0.3, 0), MbVector3D(0, 0, 1)));
}

BENCHMARK(BM_PlaneCylinderOblique);
BENCHMARK(BM_PlaneTorusThroughAxis);
BENCHMARK(BM_PlanePlane);

} // namespace
