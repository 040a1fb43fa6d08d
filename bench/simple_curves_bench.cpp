// MakeCurvesOn answering closed-form pieces between two known points before any tracing: a plane
// square to a cylinder (an arc), two coaxial cones (a common parallel), the chamfer's border
// fallback (the wavy chamfer on its floor plane), and an extrusion cut parallel to its form (the
// form curve's piece). Each iteration makes and deletes the two curves.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intersect/tracing.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/chamfer_surface.h"
#include "vw3surf/swept/extrusion_surface.h"

namespace {

template <class T>
T* Hold(T* s) {
  ++s->useCount;
  return s;
}

MbCartPoint3D At(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

MbCartPoint Foot(const MbSurface& s, const MbCartPoint3D& p) {
  double u = 0, v = 0;
  s.NearPointProjection(p, u, v, true);
  return MbCartPoint(u, v);
}

// MakeCurvesOn between the points a2 -> b2 of s2 and their feet on s1, travelling along dir.
void Run(benchmark::State& state, MbSurface* s1, MbSurface* s2, const MbCartPoint& a2, const MbCartPoint& b2,
         const MbVector3D& dir) {
  const MbCartPoint a1 = Foot(*s1, At(*s2, a2)), b1 = Foot(*s1, At(*s2, b2));
  int result = -1;
  for (auto _ : state) {
    MbCurve2D* c1 = nullptr;
    MbCurve2D* c2 = nullptr;
    MbVector3D d = dir;
    result = MakeCurvesOn(*s1, a1, b1, *s2, a2, b2, d, Math3D::deviateSag, c1, c2, false, false);
    benchmark::DoNotOptimize(c1);
    delete c1;
    delete c2;
  }
  state.counters["result"] = result;
  s1->Release();
  s2->Release();
}

void BM_MakeCurvesOnPlaneSquareToCylinder(benchmark::State& state) {
  auto* plane = Hold(new MbPlane(MbCartPoint3D(0, 0, 0.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  auto* cylinder = Hold(new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0));
  MbVector3D du;
  cylinder->_DeriveU(0.2, 0.5, du);
  Run(state, plane, cylinder, MbCartPoint(0.2, 0.5), MbCartPoint(1.7, 0.5), du);
}

void BM_MakeCurvesOnCoaxialCones(benchmark::State& state) {
  // Radius 1 at 30 degrees and radius 2 at -20 degrees about one axis: they meet in one parallel.
  auto* c1 = Hold(new MbConeSurface(MbPlacement3D(), 1.0, M_PI / 6, 4.0));
  auto* c2 = Hold(new MbConeSurface(MbPlacement3D(), 2.0, -M_PI / 9, 4.0));
  const double h = 1.0 / (std::tan(M_PI / 6) + std::tan(M_PI / 9));
  const MbCartPoint a2 = Foot(*c2, MbCartPoint3D(1.0 + h * std::tan(M_PI / 6), 0, h));
  const MbCartPoint b2(a2.x + 1.5, a2.y);
  MbVector3D du;
  c2->_DeriveU(a2.x, a2.y, du);
  Run(state, c1, c2, a2, b2, du);
}

void BM_MakeCurvesOnChamferBorder(benchmark::State& state) {
  // A wavy chamfer of the corner between the floor z = 0 and the wall x = 0 (no straight contact
  // curve), as the fixtures of the tests build it.
  auto* floor = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  auto* wall = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  SArray<MbCartPoint> w1, w2;
  for (int i = 0; i <= 6; ++i) {
    w1.Add(MbCartPoint(-1.0 + 0.2 * std::sin(1.1 * i), 0.5 * i));
    w2.Add(MbCartPoint(0.5 * i, -1.2 + 0.2 * std::cos(0.9 * i)));
  }
  auto* chamfer = Hold(
      new MbChamferSurface(*floor, *new MbNurbs(4, w1, false), *wall, *new MbNurbs(4, w2, false), 1.0, 1.2));
  const MbSurface& ch = *chamfer;
  const MbCartPoint a2(ch.GetUMin() + 0.2 * (ch.GetUMax() - ch.GetUMin()), ch.GetVMin());
  const MbCartPoint b2(ch.GetUMin() + 0.7 * (ch.GetUMax() - ch.GetUMin()), ch.GetVMin());
  MbVector3D du;
  ch._DeriveU(a2.x, a2.y, du);
  Run(state, Hold(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0))), chamfer, a2,
      b2, du);
}

void BM_MakeCurvesOnExtrusionLevel(benchmark::State& state) {
  SArray<MbCartPoint> poles;
  for (int i = 0; i < 100; ++i) poles.Add(MbCartPoint(0.1 * i, std::sin(0.37 * i)));
  auto* form = new MbPlaneCurve(MbPlacement3D(), *new MbNurbs(4, poles, false), true);
  auto* extrusion = Hold(new MbExtrusionSurface(*form, MbVector3D(0, 0, 5.0), true));
  auto* plane = Hold(new MbPlane(MbCartPoint3D(0, 0, 1.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  const double u0 = extrusion->GetUMin(), du = extrusion->GetUMax() - u0;
  const double v = extrusion->GetVMin() + 0.3 * (extrusion->GetVMax() - extrusion->GetVMin());
  const MbCartPoint a2(u0 + 0.3 * du, v), b2(u0 + 0.6 * du, v);
  MbVector3D d;
  extrusion->_DeriveU(a2.x, a2.y, d);
  Run(state, plane, extrusion, a2, b2, d);
}

BENCHMARK(BM_MakeCurvesOnPlaneSquareToCylinder);
BENCHMARK(BM_MakeCurvesOnCoaxialCones);
BENCHMARK(BM_MakeCurvesOnChamferBorder);
BENCHMARK(BM_MakeCurvesOnExtrusionLevel);

} // namespace
