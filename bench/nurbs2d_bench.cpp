// 2D NURBS evaluation: point and first derivative at random parameters, cubic and quintic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/vw2math/pointdef/nurbs.h"

namespace {

// Times the point with first derivative of one 64-point weighted curve, at order 4 and order 6.
// The curve and 4096 parameters drawn from its own range are prepared before the timed loop, which
// leaves only evaluation inside.
MbNurbs MakeCurve(int order, int points) {
  SArray<MbCartPoint> pts;
  SArray<double> w;
  for (int i = 0; i < points; ++i) {
    pts.Add(MbCartPoint(i, std::sin(0.7 * i) * 3.0));
    w.Add(1.0 + 0.3 * std::fabs(std::sin(1.1 * i)));
  }
  return MbNurbs(order, pts, w, false);
}

void BM_Nurbs2DPointAndFirstDer(benchmark::State& state) {
  MbNurbs c = MakeCurve(int(state.range(0)), 64);
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(c.GetTMin(), c.GetTMax());
  std::vector<double> ts(4096);
  for (double& t : ts) t = u(gen);
  size_t i = 0;
  MbCartPoint p;
  MbVector d;
  for (auto _ : state) {
    // The mask wraps the index only because 4096 is a power of two: i = 4096 gives 0 again.
    double t = ts[i++ & 4095];
    c.PointAndFirstDer(t, p, d);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_Nurbs2DPointAndFirstDer)->Arg(4)->Arg(6)->ArgName("order");
