// The spline surface's evaluation on the 20 x 20 bicubic of testkit (BenchSplineSurface): through
// MbSurface&, PointOn and then DeriveU and DeriveV at the same (u, v), the derivatives served by the
// cache, at 10^6 parameter pairs drawn by splitmix64 (seed 1) as (z >> 11) 2^-53, u first; random or
// sorted (by u, then v), polynomial or rational (weights 0.7 where i + j is odd). The goal is at most
// 150 ns per pair for the point and both first derivatives. Also the second derivatives on demand,
// the sag step StepU at 10^5 pairs, the building of the parameter nets (CreateParamNet after a
// Refresh that drops them), the display grid of the whole surface (GetTesselation) in sag and angle
// mode, and the angle step DeviationStepU at 10^5 pairs read from the net.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "testkit/spline_surfaces.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

constexpr size_t kPairs = 1000000;

std::vector<std::pair<double, double>> Pairs(bool sorted) {
  const std::vector<double> z = SplitMixUnits(2 * kPairs, 1);
  std::vector<std::pair<double, double>> uv(kPairs);
  for (size_t i = 0; i < kPairs; ++i) uv[i] = {z[2 * i], z[2 * i + 1]};
  if (sorted) std::sort(uv.begin(), uv.end());
  return uv;
}

void BM_SplineSurfacePointAndFirstDerivatives(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> owned(testkit::BenchSplineSurface(state.range(0) != 0));
  const MbSurface& s = *owned;
  const std::vector<std::pair<double, double>> uv = Pairs(state.range(1) != 0);
  for (auto _ : state) {
    MbCartPoint3D p;
    MbVector3D du, dv, sum;
    for (const auto& q : uv) {
      double u = q.first, v = q.second;
      s.PointOn(u, v, p);
      s.DeriveU(u, v, du);
      s.DeriveV(u, v, dv);
      sum.x += p.z + du.z + dv.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size()));
}
BENCHMARK(BM_SplineSurfacePointAndFirstDerivatives)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rational", "sorted"})
    ->Unit(benchmark::kMillisecond);

void BM_SplineSurfaceSecondDerivatives(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> owned(testkit::BenchSplineSurface(state.range(0) != 0));
  const MbSurface& s = *owned;
  const std::vector<std::pair<double, double>> uv = Pairs(false);
  for (auto _ : state) {
    MbCartPoint3D p;
    MbVector3D d, sum;
    for (const auto& q : uv) {
      double u = q.first, v = q.second;
      s.PointOn(u, v, p);
      s.DeriveUU(u, v, d);
      sum += d;
      s.DeriveUV(u, v, d);
      sum += d;
      s.DeriveVV(u, v, d);
      sum += d;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size()));
}
BENCHMARK(BM_SplineSurfaceSecondDerivatives)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("rational")
    ->Unit(benchmark::kMillisecond);

// The point with the first and second derivatives at each pair: the extending forms (_PointOn,
// _DeriveU, _DeriveV, _DeriveUU, _DeriveVV, _DeriveUV; form 1), the correcting ones (form 0), and the
// extending point with first derivatives alone (form 2), each beside the correcting three above.
void BM_SplineSurfaceEvaluationFamily(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> owned(testkit::BenchSplineSurface(state.range(0) != 0));
  const MbSurface& s = *owned;
  const std::vector<std::pair<double, double>> uv = Pairs(false);
  const int form = int(state.range(1));
  for (auto _ : state) {
    MbCartPoint3D p;
    MbVector3D d, sum;
    for (const auto& q : uv) {
      if (form == 0) {
        double u = q.first, v = q.second;
        s.PointOn(u, v, p);
        s.DeriveU(u, v, d);
        sum += d;
        s.DeriveV(u, v, d);
        sum += d;
        s.DeriveUU(u, v, d);
        sum += d;
        s.DeriveVV(u, v, d);
        sum += d;
        s.DeriveUV(u, v, d);
        sum += d;
      } else {
        const double u = q.first, v = q.second;
        s._PointOn(u, v, p);
        s._DeriveU(u, v, d);
        sum += d;
        s._DeriveV(u, v, d);
        sum += d;
        if (form == 1) {
          s._DeriveUU(u, v, d);
          sum += d;
          s._DeriveVV(u, v, d);
          sum += d;
          s._DeriveUV(u, v, d);
          sum += d;
        }
      }
      sum.x += p.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uv.size()));
}
BENCHMARK(BM_SplineSurfaceEvaluationFamily)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"rational", "form"})
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// StepU for a sag at 10^5 parameter pairs (splitmix64, seed 1): the knot-span march.
void BM_SplineSurfaceStepU(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> owned(testkit::BenchSplineSurface(state.range(0) != 0));
  const MbSurface& s = *owned;
  const std::vector<double> z = SplitMixUnits(200000, 1);
  for (auto _ : state) {
    double sum = 0.0;
    for (size_t i = 0; i < 100000; ++i) sum += s.StepU(z[2 * i], z[2 * i + 1], 0.001);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SplineSurfaceStepU)->Arg(0)->Arg(1)->ArgName("rational")->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The parameter nets built anew: Refresh drops them, CreateParamNet walks the iso-curves.
void BM_SplineSurfaceCreateParamNet(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(state.range(0) != 0));
  for (auto _ : state) {
    s->Refresh();
    benchmark::DoNotOptimize(s->CreateParamNet());
  }
  state.counters["uNet"] = double(s->GetUCount());
  state.counters["vNet"] = double(s->GetVCount());
}
BENCHMARK(BM_SplineSurfaceCreateParamNet)->Arg(0)->Arg(1)->ArgName("rational")->Unit(benchmark::kMillisecond);

// The grid of the whole surface over the kept nets: sag 0.01 (kind 0) or angle 0.1 (kind 1).
void BM_SplineSurfaceGetTesselation(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(false));
  const bool angle = state.range(0) != 0;
  s->CreateParamNet();
  SArray<double> us, vs;
  for (auto _ : state) {
    s->GetTesselation(angle ? 0.1 : 0.01, angle ? 1 : 0, 0.0, 1.0, 0.0, 1.0, us, vs);
    benchmark::DoNotOptimize(us.Count() + vs.Count());
  }
  state.counters["us"] = double(us.Count());
  state.counters["vs"] = double(vs.Count());
}
BENCHMARK(BM_SplineSurfaceGetTesselation)->Arg(0)->Arg(1)->ArgName("angle")->Unit(benchmark::kMillisecond);

// DeviationStepU for the net angle at 10^5 pairs (splitmix64, seed 1): a binary search in the net.
void BM_SplineSurfaceDeviationStepU(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> owned(testkit::BenchSplineSurface(false));
  const MbSurface& s = *owned;
  const std::vector<double> z = SplitMixUnits(200000, 1);
  const double angle = state.range(0) / 100.0;
  for (auto _ : state) {
    double sum = 0.0;
    for (size_t i = 0; i < 100000; ++i) sum += s.DeviationStepU(z[2 * i], z[2 * i + 1], angle);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SplineSurfaceDeviationStepU)
    ->Arg(30)
    ->Arg(10)
    ->ArgName("angle_x100")
    ->Unit(benchmark::kMillisecond);

} // namespace
