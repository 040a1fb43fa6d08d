// The blended edge over the closed-form test solver: PointOn, DeriveU and DeriveV at one point,
// the edge's own share of an evaluation (the solver's closed form is cheap). And the four-variable
// intersection point Newton on the crossing cylinders (r = 5 along Z, r = 4 along X) from starts
// 0.01 off the curve, with the converged share.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "testkit/surface_pairs.h"
#include "testkit/test_blend_fun.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/intersection_point_on.h"
#include "vw3surf/elementary/plane.h"

namespace {

void BM_BlendedEdgePointAndFirstDerivatives(benchmark::State& state) {
  testkit::TestBlendFunScope scope;
  MbSurface* s1 = new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbSurface* s2 = new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1));
  MbCurve3D* spine = new MbArc3D(MbCartPoint3D(0, 0, 1), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 3.0, 2.5);
  MbBlendedEdge* e = new MbBlendedEdge('R', *s1, *s2, *spine, false, 0.5, -0.5);
  ++e->useCount;
  e->CreateFun();
  double u = 0.3;
  for (auto _ : state) {
    double a = u, b = 0.4;
    MbCartPoint3D p;
    MbVector3D du, dv;
    e->PointOn(a, b, p);
    e->DeriveU(a, b, du);
    e->DeriveV(a, b, dv);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(du);
    benchmark::DoNotOptimize(dv);
    u = u < 2.0 ? u + 1e-3 : 0.3;
  }
  e->Release();
}
BENCHMARK(BM_BlendedEdgePointAndFirstDerivatives);

// What the three evaluations above ask of the solver (three sections, one first derivative) and
// of the spine (point, first derivative), alone: the edge's own share is the difference.
void BM_BlendedEdgeSolverAndSpineAlone(benchmark::State& state) {
  testkit::TestBlendFunScope scope;
  MbSurface* s1 = new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbSurface* s2 = new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1));
  MbCurve3D* spine = new MbArc3D(MbCartPoint3D(0, 0, 1), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 3.0, 2.5);
  MbBlendedEdge* e = new MbBlendedEdge('R', *s1, *s2, *spine, false, 0.5, -0.5);
  ++e->useCount;
  e->CreateFun();
  const PsBlendedEdgeFun& fun = *e->GetSectionFun();
  double u = 0.3;
  for (auto _ : state) {
    MbVector3D a, b, d;
    double f = 0.0;
    MbCartPoint3D p;
    fun.GetFun(u, &a, &b, &f);
    fun.GetFun(u, &a, &b, &f);
    fun.FirstDer(u, &a, &b, &f);
    fun.GetFun(u, &a, &b, &f);
    spine->_PointOn(u, p);
    spine->_FirstDer(u, d);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(d);
    u = u < 2.0 ? u + 1e-3 : 0.3;
  }
  e->Release();
}
BENCHMARK(BM_BlendedEdgeSolverAndSpineAlone);

struct Start {
  MbCartPoint3D origin;
  MbVector3D direction;
  double u1, v1, u2, v2;
};

void BM_IntersectionPointNewtonTwoCylinders(benchmark::State& state) {
  auto k = testkit::MakeSurfacePair("cylinders 5 x 4");
  std::mt19937 rng(106);
  std::uniform_real_distribution<double> off(-0.01, 0.01);
  std::vector<Start> starts;
  for (const MbCartPoint3D& c : k->curve) {
    Start s{c, MbVector3D(), k->s1->GetUMin(), k->s1->GetVMin(), k->s2->GetUMin(), k->s2->GetVMin()};
    if (!k->s1->NearPointProjection(c, s.u1, s.v1, false) ||
        !k->s2->NearPointProjection(c, s.u2, s.v2, false))
      continue;
    MbVector3D n1, n2;
    k->s1->_Normal(s.u1, s.v1, n1);
    k->s2->_Normal(s.u2, s.v2, n2);
    s.direction = n1 | n2;
    s.u1 += off(rng), s.v1 += off(rng), s.u2 += off(rng), s.v2 += off(rng);
    starts.push_back(s);
  }
  size_t i = 0;
  int64_t calls = 0, found = 0;
  for (auto _ : state) {
    const Start& s = starts[i];
    i = i + 1 < starts.size() ? i + 1 : 0;
    MbIntersectionPointOn r(*k->s1, *k->s2);
    r.planeOrigin = s.origin;
    r.planeDirection = s.direction;
    r.u1 = s.u1, r.v1 = s.v1, r.u2 = s.u2, r.v2 = s.v2;
    found += IntersectionPointNewton(r) ? 1 : 0;
    ++calls;
    benchmark::DoNotOptimize(r.u1);
  }
  state.counters["converged"] = calls > 0 ? static_cast<double>(found) / static_cast<double>(calls) : 0.0;
}
BENCHMARK(BM_IntersectionPointNewtonTwoCylinders);

} // namespace
