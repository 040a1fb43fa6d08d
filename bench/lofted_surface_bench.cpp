// The lofted surface through five copies of the 100-pole helix moved by (0, 0, 30k), k = 0 .. 4:
// the point with both first derivatives at random pairs, a run along v inside one interval at a
// fixed u, and the spline form of the whole surface.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/surface_loops.h"
#include "core/containers/parray.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/lofted_surface.h"

namespace {

MbLoftedSurface& HelixLofted() {
  static MbLoftedSurface* s = [] {
    PArray<MbCurve3D> sections(5, 1, false);
    for (int k = 0; k < 5; ++k) {
      MbNurbs3D* h = HelixNurbs3D(false);
      h->Move(MbVector3D(0.0, 0.0, 30.0 * k));
      sections.Add(h);
    }
    MbVector3D none;
    MbLoftedSurface* l = new MbLoftedSurface(sections, false, none, none, true);
    ++l->useCount;
    return l;
  }();
  return *s;
}

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle.
void BM_LoftedPointAndDerivatives(benchmark::State& state) {
  const MbSurface& s = HelixLofted();
  bench::TimePointAndDerivatives(state, s, bench::RectanglePairs(s, 1000000, 1));
}
BENCHMARK(BM_LoftedPointAndDerivatives)->Unit(benchmark::kMillisecond);

// PointOn at 1000 values of v inside the second interval at one u: the sections are evaluated
// for the first point only.
void BM_LoftedAlongV(benchmark::State& state) {
  const MbLoftedSurface& s = HelixLofted();
  const double p1 = s.GetParams()[1], p2 = s.GetParams()[2], u0 = 0.37 * s.GetUMax();
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    for (int i = 0; i < 1000; ++i) {
      double u = u0, v = p1 + (p2 - p1) * i / 1000.0;
      s.PointOn(u, v, p);
      sum += p.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LoftedAlongV);

// The spline form of the whole surface; the counters give its net.
void BM_LoftedNurbs(benchmark::State& state) {
  MbLoftedSurface& s = HelixLofted();
  double rows = 0.0, columns = 0.0;
  for (auto _ : state) {
    std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
    benchmark::DoNotOptimize(n.get());
    if (n != nullptr) {
      rows = n->GetWeights().RowCount();
      columns = n->GetWeights().ColumnCount();
    }
  }
  state.counters["rows"] = rows;
  state.counters["columns"] = columns;
}
BENCHMARK(BM_LoftedNurbs)->Unit(benchmark::kMillisecond);

} // namespace
