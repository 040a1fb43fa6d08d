// 2D point projection: points near a planar spiral NURBS of 100 poles (radius 10 + θ/π over ten
// turns, cubic, clamped uniform knots), each projected to its nearest point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/vw2math/pointdef/nurbs.h"

namespace {

constexpr int kPoles = 100;
constexpr int kPointCount = 10000;

MbNurbs MakeSpiral() {
  SArray<MbCartPoint> pts;
  SArray<double> w, k;
  const double turns = 10.0, pi = 3.141592653589793;
  for (int i = 0; i < kPoles; ++i) {
    double th = 2.0 * pi * turns * i / (kPoles - 1);
    double r = 10.0 + th / pi;
    pts.Add(MbCartPoint(r * std::cos(th), r * std::sin(th)));
    w.Add(1.0);
  }
  const int order = 4, spans = kPoles - order + 1;
  for (int i = 0; i < order; ++i) k.Add(0.0);
  for (int i = 1; i < spans; ++i) k.Add(double(i));
  for (int i = 0; i < order; ++i) k.Add(double(spans));
  MbNurbs c;
  c.Init(order, false, pts, w, k);
  return c;
}

// Points within distance 1 of the curve: a random curve point moved along its normal.
std::vector<MbCartPoint> MakePoints(const MbNurbs& c) {
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(c.GetTMin(), c.GetTMax()), off(-1.0, 1.0);
  std::vector<MbCartPoint> pts(kPointCount);
  for (MbCartPoint& p : pts) {
    double t = u(gen);
    MbCartPoint q;
    MbVector n;
    c.PointOn(t, q);
    c.Normal(t, n);
    p = q + n * off(gen);
  }
  return pts;
}

void BM_Nurbs2DSpiralNearPointProjection(benchmark::State& state) {
  MbNurbs c = MakeSpiral();
  std::vector<MbCartPoint> pts = MakePoints(c);
  size_t i = 0;
  for (auto _ : state) {
    double t = 0.0;
    bool found = c.NearPointProjection(pts[i], t, false);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(t);
    if (++i == pts.size()) i = 0;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_Nurbs2DSpiralNearPointProjection)->Unit(benchmark::kMicrosecond);
