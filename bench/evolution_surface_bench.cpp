// The pipe of radius 1 along the ten-turn helix of testkit (HelixNurbs3D): a circle about the
// spine's start tangent carried with originAtSpine true. The point with both first derivatives at
// random pairs (a frame computed at every call), and along u at one v (the frame computed once:
// the counter "frames" gives how many the whole sweep computed).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/surface_loops.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/swept/evolution_surface.h"
#include "vw3surf/swept/spine.h"

namespace {

// The pipe, kept by one use count.
struct HeldPipe {
  MbEvolutionSurface* s;
  HeldPipe() {
    MbSpine* spine = new MbSpine(*HelixNurbs3D(false), false, true);
    ++spine->useCount;
    const MbPlacement3D start(spine->GetCurve().GetLimitPoint(1), spine->GetStartTangent(),
                              spine->GetStartNormal(), false);
    s = new MbEvolutionSurface(*new MbCircle3D(start, 1.0), *spine, true, MbVector3D(), true);
    ++s->useCount;
    spine->Release();
  }
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;
  ~HeldPipe() { s->Release(); }
};

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle.
void BM_EvolutionPipePointAndDerivatives(benchmark::State& state) {
  HeldPipe pipe;
  bench::TimePointAndDerivatives(state, *pipe.s, bench::RectanglePairs(*pipe.s, 1000000, 1));
}
BENCHMARK(BM_EvolutionPipePointAndDerivatives)->Unit(benchmark::kMillisecond);

// PointOn at 10^4 values of u at each of 100 fixed values of v (one frame for each v).
void BM_EvolutionPipeAlongU(benchmark::State& state) {
  HeldPipe pipe;
  const MbSurface& s = *pipe.s;
  const int nu = 10000, nv = 100;
  const uint64_t before = pipe.s->GetSpine().GetFrameCount();
  uint64_t sweeps = 0;
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    for (int j = 0; j < nv; ++j) {
      const double v0 = s.GetVMin() + (j + 0.5) / nv * (s.GetVMax() - s.GetVMin());
      for (int i = 0; i < nu; ++i) {
        double u = s.GetUMin() + i * (s.GetUMax() - s.GetUMin()) / nu, v = v0;
        s.PointOn(u, v, p);
        sum += p.x;
      }
    }
    benchmark::DoNotOptimize(sum);
    ++sweeps;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(nu) * nv);
  state.counters["frames_per_sweep"] =
      double(pipe.s->GetSpine().GetFrameCount() - before) / double(sweeps != 0 ? sweeps : 1);
}
BENCHMARK(BM_EvolutionPipeAlongU)->Unit(benchmark::kMillisecond);

} // namespace
