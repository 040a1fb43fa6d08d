// The section solvers of blended edges: a section with its first derivatives at a new parameter
// for the plane-cylinder, plane-cone (one projection) and plane-blend closed forms, an edge's
// point and first derivatives over the plane-cylinder solver, and the general solver's
// acceptance, interpolated sections and exact sections at new parameters, and its acceptance over
// a chart spine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/blended_edge_fun_common.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/swept/offset_surface.h"

namespace {

constexpr double kBall = 0.5;

// A plane and a cylinder of radius 2 tilted by 0.4 about Y, on their elliptic spine.
MbBlendedEdge* PlaneCylEdge() {
  const double th = 0.4, R = 2.0;
  MbSurface* plane = new MbPlane(MbPlacement3D());
  MbSurface* cyl = new MbCylinderSurface(
      MbPlacement3D(MbCartPoint3D(), MbVector3D(std::sin(th), 0, std::cos(th)), MbVector3D(0, 1, 0), false),
      R, 10);
  MbCurve3D* spine = new MbEllipse3D(MbPlacement3D(MbCartPoint3D(kBall * std::tan(th), 0, kBall)),
                                     (R + kBall) / std::cos(th), R + kBall);
  MbBlendedEdge* e = new MbBlendedEdge('R', *plane, *cyl, *spine, false, kBall, kBall);
  ++e->useCount;
  e->CreateFun();
  return e;
}

// A plane and an upright cone of half-angle 0.35 with its apex 4 below the plane, on the circle
// of ball centres.
MbBlendedEdge* PlaneConeEdge() {
  const double alpha = 0.35;
  MbSurface* plane = new MbPlane(MbPlacement3D());
  MbSurface* cone = new MbConeSurface(MbPlacement3D(MbCartPoint3D(0, 0, -3)), std::tan(alpha), alpha, 8.0);
  const double apex = -4.0 - kBall / std::sin(alpha);
  MbCurve3D* spine = new MbEllipse3D(MbPlacement3D(MbCartPoint3D(0, 0, kBall)),
                                     (kBall - apex) * std::tan(alpha), (kBall - apex) * std::tan(alpha));
  MbBlendedEdge* e = new MbBlendedEdge('R', *plane, *cone, *spine, false, kBall, kBall);
  ++e->useCount;
  e->CreateFun();
  return e;
}

// A plane and another blended edge along the X axis at height 1.5, on an arc about that axis.
MbBlendedEdge* PlaneBlendEdge() {
  const MbCartPoint3D l(0, 0, 1.5);
  MbSurface* p1 = new MbPlane(MbPlacement3D(l));
  MbSurface* p2 = new MbPlane(MbPlacement3D(l, MbVector3D(0, 1, 0), false));
  MbSurface* other = new MbBlendedEdge('R', *p1, *p2, *new MbLine3D(l, MbVector3D(1, 0, 0)), false, 1.0, 1.0);
  MbSurface* plane = new MbPlane(MbPlacement3D());
  MbCurve3D* spine = new MbArc3D(l, MbVector3D(1, 0, 0), MbVector3D(0, 1, -0.3), 1.0 + kBall, 1.5);
  MbBlendedEdge* e = new MbBlendedEdge('E', *plane, *other, *spine, false, kBall, kBall);
  ++e->useCount;
  e->CreateFun();
  return e;
}

// GetFun and FirstDer of the edge's solver at a new parameter each time.
void SectionAtNewParameter(benchmark::State& state, MbBlendedEdge* e, double t0, double t1) {
  const PsBlendedEdgeFun& fun = *e->GetSectionFun();
  double t = t0;
  for (auto _ : state) {
    MbVector3D a, b, ad, bd;
    double f = 0.0, fd = 0.0;
    fun.GetFun(t, &a, &b, &f);
    fun.FirstDer(t, &ad, &bd, &fd);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(bd);
    benchmark::DoNotOptimize(fd);
    t = t < t1 ? t + 1.37e-3 : t0;
  }
  e->Release();
}

void BM_PlaneCylSection(benchmark::State& state) { SectionAtNewParameter(state, PlaneCylEdge(), 0.1, 6.0); }
BENCHMARK(BM_PlaneCylSection);

void BM_PlaneConeSection(benchmark::State& state) { SectionAtNewParameter(state, PlaneConeEdge(), 0.1, 6.0); }
BENCHMARK(BM_PlaneConeSection);

void BM_PlaneBlendSection(benchmark::State& state) {
  SectionAtNewParameter(state, PlaneBlendEdge(), 0.1, 1.4);
}
BENCHMARK(BM_PlaneBlendSection);

void BM_PlaneCylEdgePointAndFirstDerivatives(benchmark::State& state) {
  MbBlendedEdge* e = PlaneCylEdge();
  double u = 0.1;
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
    u = u < 6.0 ? u + 1.37e-3 : 0.1;
  }
  e->Release();
}
BENCHMARK(BM_PlaneCylEdgePointAndFirstDerivatives);

void BM_CommonFunInit(benchmark::State& state) {
  MbBlendedEdge* e = PlaneCylEdge();
  for (auto _ : state) {
    PsBlendedEdgeFunCommon fun;
    benchmark::DoNotOptimize(fun.Init(*e));
  }
  e->Release();
}
BENCHMARK(BM_CommonFunInit)->Unit(benchmark::kMicrosecond);

void BM_CommonFunInterpolated(benchmark::State& state) {
  MbBlendedEdge* e = PlaneCylEdge();
  PsBlendedEdgeFunCommon fun;
  fun.Init(*e);
  double t = 0.1;
  for (auto _ : state) {
    MbVector3D a, b, ad, bd;
    double f = 0.0, fd = 0.0;
    fun.GetFun(t, &a, &b, &f);
    fun.FirstDer(t, &ad, &bd, &fd);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(bd);
    t = t < 6.0 ? t + 1.37e-3 : 0.1;
  }
  e->Release();
}
BENCHMARK(BM_CommonFunInterpolated);

void BM_CommonFunExactSection(benchmark::State& state) {
  MbBlendedEdge* e = PlaneCylEdge();
  PsBlendedEdgeFunCommon fun;
  fun.Init(*e);
  fun.SetExact(true);
  double t = 0.1;
  for (auto _ : state) {
    MbVector3D a, b;
    double f = 0.0;
    fun.GetFun(t, &a, &b, &f);
    benchmark::DoNotOptimize(a);
    t = t < 6.0 ? t + 1.37e-3 : 0.1;
  }
  e->Release();
}
BENCHMARK(BM_CommonFunExactSection);

// Two cylinders, of radius 2 about Z and of radius 1.5 about the line parallel to X through
// (-5, 0, 0), and a ball of radius 0.5 outside both: the spine is the chart of 50 points of the
// cylinders offset by 0.5, (sqrt(2.5^2 - 4 cos^2 a), 2 cos a, 2 sin a).
MbBlendedEdge* CylCylChartEdge() {
  MbSurface* c1 = new MbCylinderSurface(MbPlacement3D(), 2.0, 10.0);
  MbSurface* c2 = new MbCylinderSurface(
      MbPlacement3D(MbCartPoint3D(-5, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 1.5, 10.0);
  MbSurface* o1 = new MbOffsetSurface(*c1, kBall, true);
  MbSurface* o2 = new MbOffsetSurface(*c2, kBall, true);
  auto* chart = new MbChartIntersection(*o1, *o2);
  std::vector<MbCartPoint3D> pts;
  for (int i = 0; i < 50; ++i) {
    const double a = 0.2 + 2.7 * i / 49.0, y = 2.0 * std::cos(a);
    pts.emplace_back(std::sqrt(6.25 - y * y), y, 2.0 * std::sin(a));
  }
  chart->Init(pts.data(), 50, 0.0, 0.0, 0.0, 1.0, &pts.front(), 1, 'S', &pts.back(), 1, 'S');
  MbBlendedEdge* e = new MbBlendedEdge('R', *c1, *c2, *chart, false, kBall, kBall);
  ++e->useCount;
  return e;
}

void BM_CommonFunChartInit(benchmark::State& state) {
  MbBlendedEdge* e = CylCylChartEdge();
  int sections = 0;
  for (auto _ : state) {
    PsBlendedEdgeFunCommon fun;
    benchmark::DoNotOptimize(fun.Init(*e));
    sections = fun.NodeCount();
  }
  state.counters["sections"] = sections;
  e->Release();
}
BENCHMARK(BM_CommonFunChartInit)->Unit(benchmark::kMicrosecond);

} // namespace
