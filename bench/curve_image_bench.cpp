// Parameter-plane images of curves (GetPrj) and the curve-based projectors they use:
// - a full circle on a cylinder in a tilted placement (the closed form);
// - a cubic NURBS of 100 poles through 100 points of the bicubic 20 x 20 spline fixture along a
//   sinuous parameter path, by the default numeric route of the surface interface and by the
//   spline surface's own;
// - a great circle of a sphere through both poles (split at the poles and joined);
// - AnExtrusionPrj on the extrusion of the 100-pole helix (direction (0.3, 0.4, 0.866) made unit,
//   length 5): the local step along a path of 1000 surface points, and the whole-range search with
//   the nodes cached;
// - AnRevolutionPrj on the full turn of the 20-pole profile about z: the local step;
// - AnBlendPrj on the blended edge of the plane z = 0 and a cylinder of radius 2 tilted by 0.4 rad
//   (ball radius 0.5): the local step;
// - the image of a cubic NURBS of 100 poles through 100 points of the helix extrusion.
// The image rows report the 2D kind of the image and whether it was exact; the projector rows
// their time per point and the count of false answers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/project/curve_prj.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/revolution_surface.h"

namespace {

constexpr int kPathPoints = 1000;

MbPlacement3D Tilted() {
  return MbPlacement3D(MbCartPoint3D(1.5, -2.0, 0.75), MbVector3D(0.3, -0.4, 1.0), MbVector3D(1.0, 0.5, 0.2),
                       false);
}

// A surface or curve held for the life of the process.
template <class T>
T* Keep(T* item) {
  ++item->useCount;
  return item;
}

// The image of the curve on the surface, by the surface's own GetPrj or (defaultRoute) by the
// surface interface's; the result deleted each time. A failed image stops the run.
void TimeImage(benchmark::State& state, const MbSurface& s, MbCurve3D& c, bool defaultRoute = false) {
  MbProjCrv record(&c, true);
  bool exact = true;
  int kind = 0;
  for (auto _ : state) {
    const bool ok = defaultRoute ? s.MbSurface::GetPrj(record) : s.GetPrj(record);
    if (!ok || record.result == nullptr) {
      state.SkipWithError("GetPrj failed");
      break;
    }
    exact = record.exactResult;
    kind = record.result->IsA();
    delete record.result;
    record.result = nullptr;
  }
  state.counters["exact"] = exact ? 1 : 0;
  state.counters["kind"] = kind;
}

// A cubic NURBS through 100 points of s along the path (u0 + du a, v0 + dv sin 2 pi a).
MbNurbs3D* CurveThrough(const MbSurface& s, double u0, double du, double v0, double dv) {
  SArray<MbCartPoint3D> pts;
  for (int i = 0; i < 100; ++i) {
    const double a = i / 99.0;
    MbCartPoint3D p;
    s._PointOn(u0 + du * a, v0 + dv * std::sin(Math::PI2 * a), p);
    pts.Add(p);
  }
  MbNurbs3D* curve = new MbNurbs3D(4, pts, false);
  curve->ThroughPoints();
  return curve;
}

// kPathPoints surface points along the path (u0 + du a, v0 + dv sin 2 pi a), with their parameters.
struct Path {
  std::vector<MbCartPoint3D> points;
  std::vector<MbCartPoint> uv;
};

Path PathOn(const MbSurface& s, double u0, double du, double v0, double dv) {
  Path path;
  for (int i = 0; i < kPathPoints; ++i) {
    const double a = i / double(kPathPoints - 1);
    const MbCartPoint uv(u0 + du * a, v0 + dv * std::sin(Math::PI2 * a));
    MbCartPoint3D p;
    s._PointOn(uv.x, uv.y, p);
    path.points.push_back(p);
    path.uv.push_back(uv);
  }
  return path;
}

// The projector along the path, each point from the answer before (the first from its own
// parameters), or with a whole-range search for every point (wholeRange; the first search, which
// builds the nodes, made before the timing). Items are points; "failed" counts the false answers.
void TimeProjector(benchmark::State& state, AnBasePrj& prj, const Path& path, bool wholeRange) {
  MbCartPoint uv = path.uv[0];
  prj.SetSearchAll(true);
  prj.Project(path.points[0], uv);
  int failed = 0;
  for (auto _ : state) {
    uv = path.uv[0];
    prj.SetPrevious(uv);
    failed = 0;
    for (const MbCartPoint3D& p : path.points) {
      if (wholeRange) prj.SetSearchAll(true);
      if (!prj.Project(p, uv)) ++failed;
      benchmark::DoNotOptimize(uv);
    }
  }
  state.counters["failed"] = failed;
  state.SetItemsProcessed(int64_t(state.iterations()) * kPathPoints);
}

// ---- the curve images -------------------------------------------------------------------------

void BM_ImageFullCircleOnCylinder(benchmark::State& state) {
  const MbPlacement3D place = Tilted();
  static MbCylinderSurface* cylinder = Keep(new MbCylinderSurface(place, 2.0, 3.0));
  MbVector3D z = place.axisZ;
  z = z / z.Length();
  MbVector3D x = place.axisX;
  x = x / x.Length();
  MbCircle3D circle(place.origin + z * 1.5, z, x, 2.0);
  ++circle.useCount;
  TimeImage(state, *cylinder, circle);
}
BENCHMARK(BM_ImageFullCircleOnCylinder);

MbSplineSurface& SplineFixture() {
  static MbSplineSurface* s = Keep(testkit::BenchSplineSurface(false));
  return *s;
}

void BM_ImageNurbs100OnSplineDefaultRoute(benchmark::State& state) {
  static MbNurbs3D* curve = Keep(CurveThrough(SplineFixture(), 0.1, 0.8, 0.5, 0.3));
  TimeImage(state, SplineFixture(), *curve, true);
}
BENCHMARK(BM_ImageNurbs100OnSplineDefaultRoute)->Unit(benchmark::kMicrosecond);

void BM_ImageNurbs100OnSplineOwnRoute(benchmark::State& state) {
  static MbNurbs3D* curve = Keep(CurveThrough(SplineFixture(), 0.1, 0.8, 0.5, 0.3));
  TimeImage(state, SplineFixture(), *curve);
}
BENCHMARK(BM_ImageNurbs100OnSplineOwnRoute)->Unit(benchmark::kMicrosecond);

void BM_ImageGreatCircleThroughPoles(benchmark::State& state) {
  const MbPlacement3D place = Tilted();
  static MbSphereSurface* sphere = Keep(new MbSphereSurface(place, 2.5));
  MbVector3D z = place.axisZ;
  z = z / z.Length();
  MbVector3D x = place.axisX;
  x = x / x.Length();
  // The circle's plane holds the axis: its normal is the placement's X, its start the north pole.
  MbCircle3D circle(place.origin, x, z, 2.5);
  ++circle.useCount;
  TimeImage(state, *sphere, circle);
}
BENCHMARK(BM_ImageGreatCircleThroughPoles)->Unit(benchmark::kMicrosecond);

// ---- the curve-based projectors ---------------------------------------------------------------

MbExtrusionSurface& HelixExtrusion() {
  static MbExtrusionSurface* s = [] {
    MbVector3D d(0.3, 0.4, 0.866);
    return Keep(new MbExtrusionSurface(*HelixNurbs3D(false), d / d.Length() * 5.0, true));
  }();
  return *s;
}

// The extrusion's projector as its GetPrj makes it.
std::unique_ptr<AnBasePrj> ExtrusionPrj(const MbExtrusionSurface& s) {
  MbCartPoint3D p0;
  s.GetCurve()._PointOn(s.GetUMin(), p0);
  return std::unique_ptr<AnBasePrj>(CreateExtrusionPrj(s.GetCurve(), s.GetDirection(),
                                                       (s.GetVMax() - s.GetVMin()) / s.GetDistance(), p0,
                                                       s.GetVMin(), true, 0.0));
}

void BM_ExtrusionPrjLocal(benchmark::State& state) {
  const MbExtrusionSurface& s = HelixExtrusion();
  std::unique_ptr<AnBasePrj> prj = ExtrusionPrj(s);
  TimeProjector(state, *prj, PathOn(s, 0.1, 0.8, 0.5, 0.3), false);
}
BENCHMARK(BM_ExtrusionPrjLocal);

void BM_ExtrusionPrjWholeRangeCached(benchmark::State& state) {
  const MbExtrusionSurface& s = HelixExtrusion();
  std::unique_ptr<AnBasePrj> prj = ExtrusionPrj(s);
  TimeProjector(state, *prj, PathOn(s, 0.1, 0.8, 0.5, 0.3), true);
}
BENCHMARK(BM_ExtrusionPrjWholeRangeCached)->Unit(benchmark::kMillisecond);

void BM_RevolutionPrjLocal(benchmark::State& state) {
  static MbRevolutionSurface* s = [] {
    std::vector<MbCartPoint3D> points;
    for (int i = 0; i < 20; ++i) points.emplace_back(5.0 + std::sin(0.7 * i), 0.0, 0.5 * i);
    return Keep(new MbRevolutionSurface(*UniformNurbs3D(4, false, points),
                                        MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.0, true));
  }();
  // The profile lies in the half-plane of +X; the angle runs towards +Y.
  std::unique_ptr<AnBasePrj> prj(CreateRevolutionPrj(s->GetAxis(), s->GetCurve(), MbVector3D(1, 0, 0),
                                                     MbVector3D(0, 1, 0), true, 0.0, s->GetPoleUMin(),
                                                     s->GetPoleUMax()));
  const double u0 = s->GetUMin(), du = s->GetUMax() - u0;
  TimeProjector(state, *prj, PathOn(*s, u0 + 0.1 * du, 0.8 * du, Math::PI2 / 2.0, 2.0), false);
}
BENCHMARK(BM_RevolutionPrjLocal);

void BM_BlendPrjLocalPlaneCylinder(benchmark::State& state) {
  static MbBlendedEdge* edge = [] {
    const double theta = 0.4, R = 2.0, r = 0.5;
    const MbVector3D d(std::sin(theta), 0.0, std::cos(theta));
    MbSurface* plane = new MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0)));
    MbSurface* cyl =
        new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, 0), d, MbVector3D(0, 1, 0), false), R, 10.0);
    const MbCartPoint3D o(r * std::tan(theta), 0.0, r);
    MbEllipse3D* spine = new MbEllipse3D(MbPlacement3D(o, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
                                         (R + r) / std::cos(theta), R + r);
    MbBlendedEdge* e = Keep(new MbBlendedEdge('R', *plane, *cyl, *spine, false, r, r));
    e->CreateFun();
    return e;
  }();
  std::unique_ptr<AnBasePrj> prj(CreateBlendPrj(*edge, true, 0.0));
  if (prj == nullptr) {
    state.SkipWithError("no blend projector");
    return;
  }
  const double u0 = edge->GetUMin(), du = edge->GetUMax() - u0;
  TimeProjector(state, *prj, PathOn(*edge, u0 + 0.05 * du, 0.9 * du, 0.5, 0.4), false);
}
BENCHMARK(BM_BlendPrjLocalPlaneCylinder);

void BM_ImageNurbs100OnExtrusion(benchmark::State& state) {
  static MbNurbs3D* curve = Keep(CurveThrough(HelixExtrusion(), 0.1, 0.8, 0.5, 0.3));
  TimeImage(state, HelixExtrusion(), *curve);
}
BENCHMARK(BM_ImageNurbs100OnExtrusion)->Unit(benchmark::kMicrosecond);

} // namespace
