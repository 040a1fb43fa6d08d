// The blended edge over the closed-form test solver: PointOn, DeriveU and DeriveV at one point,
// the edge's own share of an evaluation (the solver's closed form is cheap). And the four-variable
// intersection point Newton on the crossing cylinders (r = 5 along Z, r = 4 along X) from starts
// 0.01 off the curve, with the converged share.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/surface_pairs.h"
#include "testkit/test_blend_fun.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/intersection_point_on.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"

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

// A ball of radius 0.5 between the floor z = 0 and a cylinder of radius 2 about an axis tilted by
// 0.4 from Z: the plane-cylinder section solver on its elliptic spine (use count 1).
MbBlendedEdge* PlaneCylinderEdge() {
  const double theta = 0.4, R = 2.0, r = 0.5;
  const MbVector3D d(std::sin(theta), 0.0, std::cos(theta));
  MbSurface* plane = new MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0)));
  MbSurface* cyl =
      new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, 0), d, MbVector3D(0, 1, 0), false), R, 10.0);
  const MbCartPoint3D o(r * std::tan(theta), 0.0, r);
  MbCurve3D* spine = new MbEllipse3D(MbPlacement3D(o, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
                                     (R + r) / std::cos(theta), R + r);
  MbBlendedEdge* e = new MbBlendedEdge('R', *plane, *cyl, *spine, false, r, r);
  ++e->useCount;
  e->CreateFun();
  return e;
}

// The spline form of 50 sections of the plane-cylinder edge (goal: 5 ms at most).
void BM_BlendedEdgeNurbsOf50Sections(benchmark::State& state) {
  MbBlendedEdge* e = PlaneCylinderEdge();
  SArray<double> params;
  SArray<MbCartPoint3D> centres;
  const double t1 = e->GetUMin(), t2 = e->GetUMax();
  for (int i = 0; i < 50; ++i) {
    const double t = t1 + (t2 - t1) * i / 49;
    MbCartPoint3D c;
    e->GetSpine()->PointOn(const_cast<double&>(t), c);
    params.Add(t);
    centres.Add(c);
  }
  for (auto _ : state) {
    MbSplineSurface* n = e->CreateNurbs(nullptr, params, centres, 0.0, 1.0);
    benchmark::DoNotOptimize(n);
    delete n;
  }
  e->Release();
}
BENCHMARK(BM_BlendedEdgeNurbsOf50Sections)->Unit(benchmark::kMillisecond);

// The whole edge's spline form, the spine's own sample (flag true).
void BM_BlendedEdgeNurbsWhole(benchmark::State& state) {
  MbBlendedEdge* e = PlaneCylinderEdge();
  for (auto _ : state) {
    MbSplineSurface* n = e->Nurbs(true);
    benchmark::DoNotOptimize(n);
    delete n;
  }
  e->Release();
}
BENCHMARK(BM_BlendedEdgeNurbsWhole)->Unit(benchmark::kMillisecond);

// The tesselation lists of the plane-cylinder edge at sag 0.01 (goal: 50 us at most).
void BM_BlendedEdgeTesselation(benchmark::State& state) {
  MbBlendedEdge* e = PlaneCylinderEdge();
  SArray<double> us, vs;
  for (auto _ : state) {
    e->GetTesselation(0.01, 0, e->GetUMin(), e->GetUMax(), 0.0, 1.0, us, vs);
    benchmark::DoNotOptimize(us.Count());
  }
  state.counters["u"] = us.Count();
  state.counters["v"] = vs.Count();
  e->Release();
}
BENCHMARK(BM_BlendedEdgeTesselation)->Unit(benchmark::kMicrosecond);

// Reading 1,000 plane-cylinder edges, each with its own surfaces and spine, solver creation
// included (goal: 20 ms at most).
void BM_BlendedEdgeRead1000(benchmark::State& state) {
  std::vector<MbBlendedEdge*> edges;
  writer w;
  for (int i = 0; i < 1000; ++i) {
    edges.push_back(PlaneCylinderEdge());
    w.writeObjectPointer(edges.back());
  }
  const std::vector<uint8_t> bytes = w.Bytes();
  for (MbBlendedEdge* e : edges) e->Release();
  int solved = 0;
  for (auto _ : state) {
    reader r(bytes.data(), bytes.size());
    std::vector<TapeBase*> got;
    got.reserve(1000);
    for (int i = 0; i < 1000; ++i) got.push_back(r.readObjectPointer());
    benchmark::DoNotOptimize(got.data());
    state.PauseTiming();
    solved = 0;
    for (TapeBase* o : got) {
      auto* e = dynamic_cast<MbBlendedEdge*>(o);
      if (e != nullptr && e->GetSectionFun() != nullptr && r.Good()) ++solved;
      delete o;
    }
    state.ResumeTiming();
  }
  state.counters["solved"] = solved;
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_BlendedEdgeRead1000)->Unit(benchmark::kMillisecond);

} // namespace
