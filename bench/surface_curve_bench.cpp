// The surface curve's point and first derivative (a 2D NURBS on the rational bicubic spline fixture)
// at random parameters, against the evaluations it is made of: the 2D NURBS and the surface's point
// and first derivatives.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/spline_surfaces.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

// A rational cubic 2D NURBS inside [0.15, 0.85]^2 over [0, 1].
MbNurbs* NewUVNurbs() {
  SArray<MbCartPoint> pts;
  SArray<double> w, k;
  const double xy[6][2] = {{0.15, 0.15}, {0.3, 0.75}, {0.5, 0.35}, {0.6, 0.85}, {0.75, 0.4}, {0.85, 0.65}};
  for (const auto& p : xy) {
    pts.Add(MbCartPoint(p[0], p[1]));
    w.Add(1.0);
  }
  w[2] = 0.7;
  const double knots[10] = {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1};
  for (double v : knots) k.Add(v);
  MbNurbs* c = new MbNurbs();
  c->Init(4, false, pts, w, k, 0);
  return c;
}

// 10^6 parameters in [0, 1].
const std::vector<double>& Params() {
  static const std::vector<double> t = SplitMixUnits(1000000, 44);
  return t;
}

void BM_SurfaceCurvePointAndDerivative(benchmark::State& state) {
  MbSurfaceCurve c(*testkit::BenchSplineSurface(true), *NewUVNurbs(), true);
  const std::vector<double>& ts = Params();
  for (auto _ : state) {
    MbCartPoint3D p;
    MbVector3D d, sum;
    for (double t : ts) {
      c._PointOn(t, p);
      c._FirstDer(t, d);
      sum += d;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ts.size()));
}
BENCHMARK(BM_SurfaceCurvePointAndDerivative)->Unit(benchmark::kMillisecond);

// The length of the same curve, which crosses many of the spline's knot lines.
void BM_SurfaceCurveLength(benchmark::State& state) {
  MbSurfaceCurve c(*testkit::BenchSplineSurface(true), *NewUVNurbs(), true);
  for (auto _ : state) benchmark::DoNotOptimize(c.CalculateLength(c.GetTMin(), c.GetTMax()));
}
BENCHMARK(BM_SurfaceCurveLength)->Unit(benchmark::kMillisecond);

// What the curve asks of its carriers at a parameter: the 2D point and first derivative, the
// surface's point and two first derivatives.
void BM_SurfaceCurveCarriers(benchmark::State& state) {
  MbSplineSurface* s = testkit::BenchSplineSurface(true);
  MbNurbs* c = NewUVNurbs();
  const std::vector<double>& ts = Params();
  for (auto _ : state) {
    MbCartPoint uv;
    MbVector duv;
    MbCartPoint3D p;
    MbVector3D su, sv, sum;
    for (double t : ts) {
      c->_PointOn(t, uv);
      c->_FirstDer(t, duv);
      s->_PointOn(uv.x, uv.y, p);
      s->_DeriveU(uv.x, uv.y, su);
      s->_DeriveV(uv.x, uv.y, sv);
      sum += su * duv.x + sv * duv.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  delete c;
  delete s;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ts.size()));
}
BENCHMARK(BM_SurfaceCurveCarriers)->Unit(benchmark::kMillisecond);

} // namespace
