// Whole closed-form plane pairs through the exact pair dispatcher (ElementarySurfacesIntersection:
// the handler and the moves into both domains): an oblique plane across a cylinder (its ellipse,
// trimmed to both v ranges), a plane through a torus's axis (two tube circles) and two crossing
// planes. The counter gives the curves of the first surface.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/pair_dispatch.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/torus.h"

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

void BM_PlaneCylinderOblique(benchmark::State& state) {
  bench::DispatchPair(state, Plane(MbCartPoint3D(0, 0, 2), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0.6)),
                      Hold(new MbCylinderSurface(MbPlacement3D(), 1.0, 4.0)));
}

void BM_PlaneTorusThroughAxis(benchmark::State& state) {
  bench::DispatchPair(state, Plane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 1, 0), MbVector3D(0, 0, 1)),
                      Hold(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0)));
}

void BM_PlanePlane(benchmark::State& state) {
  bench::DispatchPair(state, Plane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)),
                      Plane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0.3, 0), MbVector3D(0, 0, 1)));
}

BENCHMARK(BM_PlaneCylinderOblique);
BENCHMARK(BM_PlaneTorusThroughAxis);
BENCHMARK(BM_PlanePlane);

} // namespace
