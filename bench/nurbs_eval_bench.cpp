// NURBS evaluation on the helix test curve: point then first derivative through the curve interface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"
#include "platform/vw2math/pointdef/nurbs.h"

namespace {

struct P3 {
  double x, y, z;
};

uint64_t SplitMix64(uint64_t& s) {
  uint64_t z = (s += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

std::vector<double> Params(bool sorted) {
  std::vector<double> t(1000000);
  uint64_t s = 1;
  for (double& v : t) v = double(SplitMix64(s) >> 11) * 0x1.0p-53;
  if (sorted) std::sort(t.begin(), t.end());
  return t;
}

struct Helix {
  std::vector<P3> pts;
  std::vector<double> w, knots;
  explicit Helix(bool rational) {
    for (int i = 0; i < 100; ++i) {
      double th = 2.0 * 3.141592653589793 * 10.0 * i / 99.0;
      pts.push_back({10.0 * std::cos(th), 10.0 * std::sin(th), th / 3.141592653589793});
      w.push_back(rational && i % 2 == 1 ? 0.7 : 1.0);
    }
    for (int j = 0; j < 4; ++j) knots.push_back(0.0);
    for (int j = 1; j <= 96; ++j) knots.push_back(j / 97.0);
    for (int j = 0; j < 4; ++j) knots.push_back(1.0);
  }
};

void BM_NurbsTemplate3D(benchmark::State& state) {
  Helix h(state.range(0) != 0);
  std::vector<double> ts = Params(state.range(1) != 0);
  int span = nurbs_alg::kNoSpan;
  for (auto _ : state) {
    double sum = 0.0;
    for (double t : ts) {
      double out[4][3];
      span = nurbs_alg::FindSpan(h.knots.data(), int(h.knots.size()), 4, t, span);
      nurbs_alg::EvalDerivs(4, h.knots.data(), int(h.knots.size()), h.pts.data(), h.w.data(), 100, span, t, 0, out);
      sum += out[0][0];
      nurbs_alg::EvalDerivs(4, h.knots.data(), int(h.knots.size()), h.pts.data(), h.w.data(), 100, span, t, 1, out);
      sum += out[1][1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ts.size()));
}
BENCHMARK(BM_NurbsTemplate3D)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"rational", "sorted"})->Unit(benchmark::kMillisecond);

void BM_Nurbs2DInterface(benchmark::State& state) {
  Helix h(state.range(0) != 0);
  SArray<MbCartPoint> pts;
  SArray<double> w, k;
  for (int i = 0; i < 100; ++i) {
    pts.Add(MbCartPoint(h.pts[i].x, h.pts[i].y));
    w.Add(h.w[i]);
  }
  for (double v : h.knots) k.Add(v);
  MbNurbs c;
  c.Init(4, false, pts, w, k, 0);
  const MbCurve2D& curve = c;
  std::vector<double> ts = Params(state.range(1) != 0);
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint p;
    MbVector d;
    for (double t : ts) {
      double u = t;
      curve.PointOn(u, p);
      curve.FirstDer(u, d);
      sum += p.x + d.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ts.size()));
}
BENCHMARK(BM_Nurbs2DInterface)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"rational", "sorted"})->Unit(benchmark::kMillisecond);

}  // namespace
