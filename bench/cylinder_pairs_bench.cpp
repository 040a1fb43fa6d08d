// Closed-form cylinder pairs through the exact pair dispatcher (ElementarySurfacesIntersection:
// the handler and the moves into both domains): two cylinders of radius 5 on the axes Z and X
// through the origin, both over -20 to 20 (the two ellipses as cosinusoid pieces), and two
// parallel cylinders of radii 5 and 4 whose cross-sections cross (two pairs of generators). The
// counter gives the curves of the first surface.
#include <benchmark/benchmark.h>

#include "bench/pair_dispatch.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A cylinder of radius r about the axis from o along z (X axis x), v from -20 to 20 in length.
MbCylinderSurface* Cylinder(const MbCartPoint3D& o, const MbVector3D& z, const MbVector3D& x, double r) {
  auto* c = new MbCylinderSurface(MbPlacement3D(o, z, x, false), r, 1.0);
  c->SetLimit(0.0, -20.0, kTwoPi, 20.0);
  ++c->useCount;
  return c;
}

void BM_CylinderCylinderCrossing(benchmark::State& state) {
  const MbCartPoint3D o(0, 0, 0);
  bench::DispatchPair(state, Cylinder(o, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 5.0),
                      Cylinder(o, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), 5.0));
}

void BM_CylinderCylinderParallel(benchmark::State& state) {
  bench::DispatchPair(state, Cylinder(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 5.0),
                      Cylinder(MbCartPoint3D(6, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 4.0));
}

BENCHMARK(BM_CylinderCylinderCrossing);
BENCHMARK(BM_CylinderCylinderParallel);

} // namespace
