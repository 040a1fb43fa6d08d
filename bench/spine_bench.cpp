// The spine over the 100-pole helix: the frame and its matrices at random parameters, and the
// default direction of a new spine.
#include <benchmark/benchmark.h>

#include <vector>

#include "testkit/nurbs_shapes.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/swept/spine.h"

namespace {

MbNurbs3D& Helix() {
  static MbNurbs3D* h = [] {
    MbNurbs3D* n = HelixNurbs3D(false);
    ++n->useCount;
    return n;
  }();
  return *h;
}

// CalculateMatrix at 10^6 parameters drawn by splitmix64 (seed 1) over the curve's range.
void BM_SpineCalculateMatrix(benchmark::State& state) {
  MbSpine* s = new MbSpine(Helix(), false, true);
  ++s->useCount;
  const double t0 = Helix().GetTMin(), t1 = Helix().GetTMax();
  std::vector<double> ts = SplitMixUnits(1000000, 1);
  for (double& t : ts) t = t0 + (t1 - t0) * t;
  for (auto _ : state) {
    double sum = 0.0;
    for (double t : ts) {
      double tt = t;
      s->CalculateMatrix(tt);
      sum += s->GetMatrix().El(0, 1) + s->GetMatrixDer2().El(2, 0);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ts.size()));
  s->Release();
}
BENCHMARK(BM_SpineCalculateMatrix)->Unit(benchmark::kMillisecond);

// The spine curve's three derivatives alone at the same parameters: the share of the curve in
// the figure above.
void BM_SpineCurveDerivatives(benchmark::State& state) {
  const MbNurbs3D& c = Helix();
  const double t0 = c.GetTMin(), t1 = c.GetTMax();
  std::vector<double> ts = SplitMixUnits(1000000, 1);
  for (double& t : ts) t = t0 + (t1 - t0) * t;
  for (auto _ : state) {
    double sum = 0.0;
    MbVector3D d1, d2, d3;
    for (double t : ts) {
      double tt = t;
      c.ThirdDer(tt, d3);
      c.SecondDer(tt, d2);
      c.FirstDer(tt, d1);
      sum += d1.x + d2.y + d3.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ts.size()));
}
BENCHMARK(BM_SpineCurveDerivatives)->Unit(benchmark::kMillisecond);

// A spine without a given direction: the tangent samples and the grid search of its default
// direction.
void BM_SpineDefaultDirection(benchmark::State& state) {
  for (auto _ : state) {
    MbSpine* s = new MbSpine(Helix(), false, true);
    ++s->useCount;
    benchmark::DoNotOptimize(s->GetDirection().z);
    s->Release();
  }
}
BENCHMARK(BM_SpineDefaultDirection)->Unit(benchmark::kMicrosecond);

} // namespace
