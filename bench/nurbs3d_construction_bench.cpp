// NURBS construction: the not-a-knot interpolation and the least-squares approximation of open and
// closed point chains (linear in the point count: banded and cyclic banded solves).
#include <benchmark/benchmark.h>

#include <cmath>

#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// Times two ways of making a curve from points on a waving ellipse, built before the timed loop.
// Interpolation takes 100 to 100,000 points, approximation 1000 and 10,000, open and closed.
SArray<MbCartPoint3D> Chain(int n, bool closed) {
  SArray<MbCartPoint3D> p;
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts the last point on the end angle, so n must be at least 2.
    const double a = (closed ? 6.283185307179586 : 3.0) * i / (n - 1);
    p.Add(MbCartPoint3D(3 * std::cos(a), 2 * std::sin(a), 0.5 * std::sin(5 * a)));
  }
  // The sine of the rounded full turn is not exactly zero, so copying the first point makes the
  // ends equal.
  if (closed) p[unsigned(n - 1)] = p[0];
  return p;
}

void BM_Nurbs3DInterpolation(benchmark::State& state) {
  const int n = int(state.range(0));
  const SArray<MbCartPoint3D> p = Chain(n, false);
  SArray<double> t;
  for (int i = 0; i < n; ++i) t.Add(i);
  MbNurbs3D c;
  for (auto _ : state) benchmark::DoNotOptimize(c.CreateNURBS4(p, t, false));
  state.SetComplexityN(n);
}
BENCHMARK(BM_Nurbs3DInterpolation)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

void BM_Nurbs3DApproximation(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool closed = state.range(1) != 0;
  SArray<MbCartPoint3D> p = Chain(n, closed);
  MbNurbs3D c;
  for (auto _ : state) benchmark::DoNotOptimize(CreateApproximateNurbs3D(p, 1e-5, 4, c));
  state.SetComplexityN(n);
}
BENCHMARK(BM_Nurbs3DApproximation)->ArgsProduct({{1000, 10000}, {0, 1}});

} // namespace
