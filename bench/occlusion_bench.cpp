// The occlusion test over the holed box (bounded faces, edges on intersection curves) seen from
// (1, 1, 1) in a parallel view, alone (63 surfaces with hot places) and as a 4 x 4 array of lumps
// of it (1008): IsPointVisible at the middle of every edge piece and at as many seeded points of
// the view, by the full walk over the depth order and through the grid index (built in each run,
// as a calculation builds it once for all its tests). The answers of both are the same.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/occlusion.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/solid.h"

namespace {

struct Probe {
  MbCartPoint3D point;
  MbCartPoint plus, minus;
  const MbDetachSurface* p;
  const MbDetachSurface* m;
};

struct HoledBoxView {
  MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
  std::vector<std::unique_ptr<MbDetachMatrix>> matrices;
  MbDetachBody body;
  std::vector<Probe> probes;

  explicit HoledBoxView(int side) {
    PArray<MbFace> faces(0, 1, false);
    PArray<MbCurveEdge> edges(0, 1, false);
    solid->GetFacesArray(faces);
    solid->GetEdgesArray(edges);
    const MbMatrix3D view = MbPlacement3D(MbCartPoint3D(250, 230, 220), MbVector3D(1, 1, 1),
                                          MbVector3D(0, 0, 1) | MbVector3D(1, 1, 1), false)
                                .GetMatrixInto();
    for (int i = 0; i < side * side; ++i) {
      MbMatrix3D lump;
      lump.Move(150.0 * (i % side), 100.0 * (i / side), 0.0);
      matrices.emplace_back(new MbDetachMatrix(lump * view, false, 0.0, static_cast<uint32_t>(i)));
      body.AddFaces(matrices.back().get(), faces);
    }
    PrepareAllSurfaces(body, true);
    for (auto& m : matrices) body.AddEdges(m.get(), edges);
    OrderSurfacesByDepth(body);
    for (const MbDetachCurve* c : body.edgeCurves) {
      Probe p{MbCartPoint3D(), MbCartPoint(), MbCartPoint(), c->edge->plus, c->edge->minus};
      MiddleViewPoint(*c, p.point, p.plus, p.minus);
      probes.push_back(p);
    }
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const MbDetachSurface* s : body.depthOrder)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], s->box[2 * k]);
        hi[k] = std::max(hi[k], s->box[2 * k + 1]);
      }
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const size_t pieces = probes.size();
    for (size_t i = 0; i < pieces; ++i) {
      Probe p{MbCartPoint3D(lo[0] + (hi[0] - lo[0]) * unit(rng), lo[1] + (hi[1] - lo[1]) * unit(rng),
                            lo[2] + (hi[2] - lo[2]) * unit(rng)),
              MbCartPoint(), MbCartPoint(), nullptr, nullptr};
      probes.push_back(p);
    }
  }
  ~HoledBoxView() { solid->Release(); }
};

HoledBoxView& View(int side) {
  static HoledBoxView one(1), array(4);
  return side == 1 ? one : array;
}

void BM_OcclusionFullWalk(benchmark::State& state) {
  HoledBoxView& v = View(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int visible = 0;
    for (const Probe& p : v.probes) visible += IsPointVisible(v.body, p.point, p.plus, p.minus, p.p, p.m);
    benchmark::DoNotOptimize(visible);
  }
  state.counters["tests"] = static_cast<double>(v.probes.size());
  state.counters["surfaces"] = v.body.depthOrder.Count();
}
BENCHMARK(BM_OcclusionFullWalk)->Arg(1)->Arg(4);

void BM_OcclusionIndexed(benchmark::State& state) {
  HoledBoxView& v = View(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const MbOcclusionIndex index(v.body);
    int visible = 0;
    for (const Probe& p : v.probes) visible += index.IsPointVisible(p.point, p.plus, p.minus, p.p, p.m);
    benchmark::DoNotOptimize(visible);
  }
  state.counters["tests"] = static_cast<double>(v.probes.size());
  state.counters["surfaces"] = v.body.depthOrder.Count();
}
BENCHMARK(BM_OcclusionIndexed)->Arg(1)->Arg(4);

} // namespace

namespace {
void BM_OcclusionIndexBuild(benchmark::State& state) {
  HoledBoxView& v = View(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const MbOcclusionIndex index(v.body);
    benchmark::DoNotOptimize(index.Columns());
  }
}
BENCHMARK(BM_OcclusionIndexBuild)->Arg(1)->Arg(4);
} // namespace
