// 2D curve intersection through the dispatch: a NURBS with a circle (the generic handler), and two
// closed contours of 200 segments each (the contour–contour driver over segment pairs).
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_intersection.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A wavy open NURBS of 40 control points across a circle of radius 2: about 14 crossings.
MbNurbs WavyNurbs() {
  SArray<MbCartPoint> pts;
  SArray<double> w;
  for (int i = 0; i < 40; ++i) {
    pts.Add(MbCartPoint(-3.0 + 6.0 * i / 39.0, 2.2 * std::sin(0.9 * i)));
    w.Add(1.0 + 0.3 * std::fabs(std::cos(1.3 * i)));
  }
  return MbNurbs(4, pts, w, false);
}

void BM_IntersectNurbsCircle(benchmark::State& state) {
  const MbNurbs nurbs = WavyNurbs();
  const MbCircle circle(MbCartPoint(0.1, -0.2), 2.0);
  SArray<double> p1, p2;
  for (auto _ : state) {
    p1.Flush();
    p2.Flush();
    CurveCurveIntersection(nurbs, circle, p1, p2, Math3D::metricEpsilon, Math3D::metricEpsilon, false);
    benchmark::DoNotOptimize(p1.GetAddr());
  }
  state.counters["crossings"] = p1.Count();
}
BENCHMARK(BM_IntersectNurbsCircle)->Unit(benchmark::kMicrosecond);

// A closed star of `pieces` segments about centre: radius 2 + 0.3·sin(k·θ + phase).
MbContour* Star(int pieces, int k, double phase, const MbCartPoint& centre) {
  MbContour* c = new MbContour();
  auto at = [&](int i) {
    const double a = kTwoPi * (i % pieces) / pieces, r = 2.0 + 0.3 * std::sin(k * a + phase);
    return MbCartPoint(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
  };
  for (int i = 0; i < pieces; ++i) c->AddSegment(new MbLineSegment(at(i), at(i + 1)));
  c->Calculate();
  c->AddRef();
  return c;
}

void BM_IntersectContours200x200(benchmark::State& state) {
  MbContour* a = Star(200, 7, 0.0, MbCartPoint(0, 0));
  MbContour* b = Star(200, 11, 0.5, MbCartPoint(0.1, 0.05));
  SArray<double> p1, p2;
  for (auto _ : state) {
    p1.Flush();
    p2.Flush();
    CurveCurveIntersection(*a, *b, p1, p2, Math3D::metricEpsilon, Math3D::metricEpsilon, false);
    benchmark::DoNotOptimize(p1.GetAddr());
  }
  state.counters["crossings"] = p1.Count();
  a->Release();
  b->Release();
}
BENCHMARK(BM_IntersectContours200x200)->Unit(benchmark::kMicrosecond);

} // namespace
