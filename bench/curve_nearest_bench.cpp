// Nearest points of two 3D curves: pairs of several classes whose nearest points lie inside both,
// at an end of one and at a polyline's corner.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/spiral.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"

namespace {

const double kPi = 3.141592653589793;

struct Pair {
  std::unique_ptr<MbCurve3D> a, b;
};

std::vector<Pair> Pairs() {
  std::vector<Pair> pairs;
  // A segment beside a quarter arc, nearest beyond the arc's start.
  pairs.push_back({std::make_unique<MbArc3D>(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0),
                                             1.0, kPi / 2),
                   std::make_unique<MbLineSegment3D>(MbCartPoint3D(1.5, -3, 0), MbCartPoint3D(1.5, -1, 0))});
  // A cubic NURBS through a cone spiral of five turns.
  std::vector<MbCartPoint3D> pts = {{-2, -1, 0}, {-1, 2, 1}, {0, -2, 2}, {1, 2, 3}, {2, -1, 4}, {3, 1, 5}};
  pairs.push_back({std::unique_ptr<MbCurve3D>(UniformNurbs3D(4, false, pts)),
                   std::make_unique<MbConeSpiral>(MbPlacement3D(), 1.0, 2.0, 5.0, 1.0)});
  // A polyline whose corner is nearest to a circle.
  SArray<MbCartPoint3D> vee;
  vee.Add(MbCartPoint3D(-1, 2, 0));
  vee.Add(MbCartPoint3D(0, 1.5, 0));
  vee.Add(MbCartPoint3D(1, 2, 0));
  vee.Add(MbCartPoint3D(2, 3, 1));
  pairs.push_back(
      {std::make_unique<MbPolyline3D>(vee, false),
       std::make_unique<MbCircle3D>(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 1.0)});
  return pairs;
}

void BM_Curve3DNearestPoints(benchmark::State& state) {
  std::vector<Pair> pairs = Pairs();
  Pair& p = pairs[size_t(state.range(0))];
  for (auto _ : state) {
    double t1 = 0.0, t2 = 0.0, dist = 0.0;
    p.a->NearestPoints(*p.b, t1, t2, false, false, dist);
    benchmark::DoNotOptimize(dist);
  }
}
BENCHMARK(BM_Curve3DNearestPoints)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
