// The parameter-plane image of a space curve on a surface: CurveProjection of a cubic NURBS curve
// of 100 poles made through 100 points of the spline fixture (20 x 20 poles) along a sinuous
// parameter path, at the turning angles 0.01 and 0.001. The image's vertex count is reported.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/curve_projection.h"

namespace {

void BM_CurveProjectionOnSpline(benchmark::State& state) {
  const double sag = state.range(0) == 0 ? 0.01 : 0.001;
  MbSplineSurface* fixture = testkit::BenchSplineSurface(false);
  ++fixture->useCount;
  SArray<MbCartPoint3D> pts;
  for (int i = 0; i < 100; ++i) {
    const double a = i / 99.0;
    MbCartPoint3D p;
    fixture->_PointOn(0.1 + 0.8 * a, 0.5 + 0.3 * std::sin(Math::PI2 * a), p);
    pts.Add(p);
  }
  MbNurbs3D curve(4, pts, false);
  curve.ThroughPoints();
  int vertices = 0;
  for (auto _ : state) {
    MbCurve2D* image = CurveProjection(*fixture, curve, curve.GetTMin(), curve.GetTMax(), sag, nullptr);
    benchmark::DoNotOptimize(image);
    if (image != nullptr && image->IsA() == mt_Polyline)
      vertices = static_cast<MbPolyline*>(image)->GetPointsCount();
    delete image;
  }
  state.counters["vertices"] = vertices;
  state.SetLabel(state.range(0) == 0 ? "sag 0.01" : "sag 0.001");
  fixture->Release();
}
BENCHMARK(BM_CurveProjectionOnSpline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
