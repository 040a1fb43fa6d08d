// The outline generators in a perspective view (the eye at (9, 4, 6) looking at the surface's
// middle): GetOut of a round cylinder (closed form), an elliptic cylinder (numeric pair search),
// a cone, and the extrusion of the 100-pole helix (the scan of one v line); and ExPointOn on a
// torus outline seen from its axis. Figures in ns per call.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/outline/implicit_out_curve.h"
#include "vw3surf/outline/out_data.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/extrusion_surface.h"

namespace {

// Model to view coordinates for the eye looking at target.
MbMatrix3D ViewMatrix(const MbCartPoint3D& eye, const MbCartPoint3D& target) {
  MbVector3D ez(eye.x - target.x, eye.y - target.y, eye.z - target.z);
  ez.Normalize();
  MbVector3D ex = MbVector3D(0, 0, 1) | ez;
  ex.Normalize();
  const MbVector3D ey = ez | ex, e(eye.x, eye.y, eye.z);
  const MbVector3D axes[3] = {ex, ey, ez};
  MbMatrix3D m;
  for (int j = 0; j < 3; ++j) {
    m.el[0][j] = axes[j].x;
    m.el[1][j] = axes[j].y;
    m.el[2][j] = axes[j].z;
    m.el[3][j] = -(e * axes[j]);
  }
  return m;
}

void RunGetOut(benchmark::State& state, MbSurface* s, const MbCartPoint3D& middle) {
  ++s->useCount;
  const MbMatrix3D m = ViewMatrix(MbCartPoint3D(9, 4, 6), middle);
  PArray<MbSurfaceCurve> curves(0, 4, true);
  MbOutData data;
  data.umin = s->GetUMin();
  data.umax = s->GetUMax();
  data.vmin = s->GetVMin();
  data.vmax = s->GetVMax();
  data.matrix = &m;
  data.perspective = true;
  data.distance = 3.0;
  data.curves = &curves;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s->GetOut(data));
    curves.HardFlush();
  }
  s->Release();
}

void BM_GetOutCylinder(benchmark::State& state) {
  RunGetOut(state, new MbCylinderSurface(MbPlacement3D(), 2.0, 5.0), MbCartPoint3D(0, 0, 2.5));
}
BENCHMARK(BM_GetOutCylinder);

void BM_GetOutEllipticCylinder(benchmark::State& state) {
  MbPlacement3D p;
  p.axisX = MbVector3D(1.6, 0, 0);
  RunGetOut(state, new MbCylinderSurface(p, 2.0, 5.0), MbCartPoint3D(0, 0, 2.5));
}
BENCHMARK(BM_GetOutEllipticCylinder);

void BM_GetOutCone(benchmark::State& state) {
  RunGetOut(state, new MbConeSurface(2.0, 0.3, 4.0, MbPlacement3D(), 0.0, 1.0), MbCartPoint3D(0, 0, 2));
}
BENCHMARK(BM_GetOutCone);

void BM_GetOutHelixExtrusion(benchmark::State& state) {
  MbVector3D d(0.3, 0.4, 0.866);
  RunGetOut(state, new MbExtrusionSurface(*HelixNurbs3D(false), d / d.Length() * 5.0, true),
            MbCartPoint3D(0, 0, 2));
}
BENCHMARK(BM_GetOutHelixExtrusion);

void BM_ExPointOnTorus(benchmark::State& state) {
  MbTorusSurface* torus = new MbTorusSurface(MbPlacement3D(), 3.0, 1.0);
  ++torus->useCount;
  const MbMatrix3D m = ViewMatrix(MbCartPoint3D(0.5, 0.3, 20), MbCartPoint3D(0, 0, 0));
  const MbLineSegment approx(MbCartPoint(0.0, 0.05), MbCartPoint(6.28, 0.05));
  const MbImplicitOutCurve curve(*torus, approx, m, true, 3.0);
  MbCartPoint3D p;
  MbCartPoint uv;
  double t = 0.37;
  if (!curve.ExPointOn(t, p, uv)) state.SkipWithError("no outline point");
  for (auto _ : state) benchmark::DoNotOptimize(curve.ExPointOn(t, p, uv));
  torus->Release();
}
BENCHMARK(BM_ExPointOnTorus);

} // namespace
