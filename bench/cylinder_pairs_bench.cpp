// Closed-form cylinder pairs through the exact pair dispatcher (ElementarySurfacesIntersection:
// the handler and the moves into both domains): two cylinders of radius 5 on the axes Z and X
// through the origin, both over -20 to 20 (the two ellipses as cosinusoid pieces), and two
// parallel cylinders of radii 5 and 4 whose cross-sections cross (two pairs of generators). The
// counter gives the curves of the first surface.
#include <benchmark/benchmark.h>

#include "core/containers/parray.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/intersect/pair_table.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A cylinder of radius r about the axis from o along z (X axis x), v from -20 to 20 in length.
MbCylinderSurface* Cylinder(const MbCartPoint3D& o, const MbVector3D& z, const MbVector3D& x, double r) {
  auto* c = new MbCylinderSurface(MbPlacement3D(o, z, x, false), r, 1.0);
  c->SetLimit(0.0, -20.0, kTwoPi, 20.0);
  ++c->useCount;
  return c;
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

void BM_CylinderCylinderCrossing(benchmark::State& state) {
  const MbCartPoint3D o(0, 0, 0);
  Dispatch(state, Cylinder(o, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 5.0),
           Cylinder(o, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), 5.0));
}

void BM_CylinderCylinderParallel(benchmark::State& state) {
  Dispatch(state, Cylinder(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 5.0),
           Cylinder(MbCartPoint3D(6, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 4.0));
}

BENCHMARK(BM_CylinderCylinderCrossing);
BENCHMARK(BM_CylinderCylinderParallel);

} // namespace
