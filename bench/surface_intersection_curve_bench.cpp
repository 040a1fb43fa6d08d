// The approximate intersection curve of two cylinders (radius 1 about z, radius 0.5 about x): the
// loop at x > 0 held as two UV polylines of 64 segments through points of the loop, so every
// parameter between vertices is refined onto both surfaces. PointOn at 10^5 parameters drawn by
// splitmix64 (seed 1) over the range, each new, and at one parameter again and again (the cache).
// CreatePoly and CalculatePolygon at sag 0.01, per edge, on that loop and on its exact counterpart:
// the ellipse of the plane tilted by 0.3 about y through the cylinder of radius 1 about z, held
// as the plane's ellipse and the cylinder's cosine wave (build type 0). Each call fills fresh
// arrays; the counters give the points and the allocations per edge, the latter counted by the
// malloc and realloc passed through below (they must stay at the output arrays' reserve, whatever
// the count of points). CreateSpaceCrv of traced loops on fresh copies, in ms per curve.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"

namespace {
std::atomic<long long> gAllocations{0};
} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VW_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VW_BENCH_SANITIZED 1
#endif

// Counting only, on glibc and without the address sanitizer (which owns the allocator): the
// process's malloc and realloc (which SArray's storage and operator new reach) pass through here
// to the library's own; this binary holds no other benchmark that would pay the increment.
// Elsewhere the allocation counters stay 0.
#if defined(__GLIBC__) && !defined(VW_BENCH_SANITIZED)
extern "C" void* __libc_malloc(std::size_t n);
extern "C" void* __libc_realloc(void* p, std::size_t n);
extern "C" void* malloc(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* realloc(void* p, std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
#endif

namespace {

constexpr int kSegments = 64;
constexpr size_t kParams = 100000;

// The parameters of p on s, the u of a closed direction moved by whole periods next to near.
MbCartPoint Foot(const MbSurface& s, const MbCartPoint3D& p, double nearU) {
  double u = s.GetUMin(), v = s.GetVMin();
  s.NearPointProjection(p, u, v, true);
  const double period = 2.0 * M_PI;
  u += std::round((nearU - u) / period) * period;
  return MbCartPoint(u, v);
}

const MbSurfaceIntersectionCurve& CylinderPair() {
  static MbSurfaceIntersectionCurve* c = [] {
    MbCylinderSurface* upright = new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0);
    MbCylinderSurface* across = new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(-2, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 0.5, 4.0);
    SArray<MbCartPoint> one, two;
    double u1 = 0.0, u2 = 0.0;
    for (int k = 0; k <= kSegments; ++k) {
      const double phi = 2.0 * M_PI * k / kSegments;
      const double y = 0.5 * std::cos(phi), z = 0.5 * std::sin(phi);
      const MbCartPoint3D p(std::sqrt(1.0 - y * y), y, z);
      const MbCartPoint a = Foot(*upright, p, u1), b = Foot(*across, p, k == 0 ? 0.0 : u2);
      u1 = a.x;
      u2 = b.x;
      one.Add(a);
      two.Add(b);
    }
    MbSurfaceIntersectionCurve* curve = new MbSurfaceIntersectionCurve(
        *upright, MbPolyline(one, false), *across, MbPolyline(two, false), 1, false, false);
    ++curve->useCount;
    return curve;
  }();
  return *c;
}

// PointOn at 10^5 parameters, each new to the cache.
void BM_IntersectionCurvePointOnNew(benchmark::State& state) {
  const MbSurfaceIntersectionCurve& c = CylinderPair();
  const std::vector<double> units = SplitMixUnits(kParams, 1);
  std::vector<double> ts;
  for (double x : units) ts.push_back(c.GetTMin() + x * (c.GetTMax() - c.GetTMin()));
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    for (double t : ts) {
      c.PointOn(t, p);
      sum += p.x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kParams));
}
BENCHMARK(BM_IntersectionCurvePointOnNew)->Unit(benchmark::kMillisecond);

// PointOn 10^5 times at one parameter between vertices: the cache holds.
void BM_IntersectionCurvePointOnCached(benchmark::State& state) {
  const MbSurfaceIntersectionCurve& c = CylinderPair();
  const double t0 = c.GetTMin() + 0.3712 * (c.GetTMax() - c.GetTMin());
  for (auto _ : state) {
    double sum = 0.0;
    MbCartPoint3D p;
    for (size_t i = 0; i < kParams; ++i) {
      double t = t0;
      c.PointOn(t, p);
      sum += p.x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kParams));
}
BENCHMARK(BM_IntersectionCurvePointOnCached)->Unit(benchmark::kMillisecond);

constexpr double kSag = 0.01;
constexpr double kTilt = 0.3;

const MbSurfaceIntersectionCurve& ExactEllipse() {
  static MbSurfaceIntersectionCurve* c = [] {
    MbCylinderSurface* cylinder = new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0);
    // (u, v) -> (u cos a, v, u sin a): the section (cos t, sin t, tan a cos t) is the plane's
    // ellipse (cos t / cos a, sin t) and the cylinder's wave v = tan a cos u.
    MbPlane* plane =
        new MbPlane(MbCartPoint3D(0.0, 0.0, 0.0), MbVector3D(std::cos(kTilt), 0.0, std::sin(kTilt)),
                    MbVector3D(0.0, 1.0, 0.0));
    MbEllipse ellipse(1.0 / std::cos(kTilt), 1.0, MbCartPoint(0.0, 0.0), 0.0);
    MbCosinusoid wave(std::tan(kTilt), 0.0, true);
    MbSurfaceIntersectionCurve* curve =
        new MbSurfaceIntersectionCurve(*plane, ellipse, *cylinder, wave, 0, false, false);
    ++curve->useCount;
    return curve;
  }();
  return *c;
}

// CreatePoly on the first surface with the space points, fresh arrays each call.
void CreatePolyPerEdge(benchmark::State& state, const MbSurfaceIntersectionCurve& c) {
  long long points = 0, allocations = 0;
  for (auto _ : state) {
    SArray<MbCartPoint> params;
    SArray<MbFloatPoint3D> space;
    const long long before = gAllocations.load(std::memory_order_relaxed);
    c.CreatePoly(c.GetCurveOne().GetSurface(), true, true, kSag, 0, params, &space);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    points += params.Count();
    benchmark::DoNotOptimize(params.Count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["points"] = static_cast<double>(points) / n;
  state.counters["allocs"] = static_cast<double>(allocations) / n;
}

void CalculatePolygonPerEdge(benchmark::State& state, const MbSurfaceIntersectionCurve& cc) {
  MbSurfaceIntersectionCurve& c = const_cast<MbSurfaceIntersectionCurve&>(cc);
  long long points = 0, allocations = 0;
  for (auto _ : state) {
    MbPolygon3D poly;
    const long long before = gAllocations.load(std::memory_order_relaxed);
    c.CalculatePolygon(kSag, poly);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    points += poly.Count();
    benchmark::DoNotOptimize(poly.Count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["points"] = static_cast<double>(points) / n;
  state.counters["allocs"] = static_cast<double>(allocations) / n;
}

void BM_CreatePolyCylinderLoop(benchmark::State& state) { CreatePolyPerEdge(state, CylinderPair()); }
void BM_CreatePolyExactEllipse(benchmark::State& state) { CreatePolyPerEdge(state, ExactEllipse()); }
void BM_CalculatePolygonCylinderLoop(benchmark::State& state) {
  CalculatePolygonPerEdge(state, CylinderPair());
}
void BM_CalculatePolygonExactEllipse(benchmark::State& state) {
  CalculatePolygonPerEdge(state, ExactEllipse());
}
BENCHMARK(BM_CreatePolyCylinderLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreatePolyExactEllipse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculatePolygonCylinderLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculatePolygonExactEllipse)->Unit(benchmark::kMicrosecond);

// CreateSpaceCrv of build type 1 curves, each call on a fresh copy (the copy made and dropped
// outside the timing): the cylinder loop above; the loop x > 0 of the cylinders r = 5 about Z and
// r = 4 about X (64 segments); the half great circle of the sphere r = 3 cut by the plane through
// its centre with the normal (0, sin 30, cos 30) (16 segments). The counters give the points of
// the space spline.
const MbSurfaceIntersectionCurve& WideCylinders() {
  static MbSurfaceIntersectionCurve* c = [] {
    MbCylinderSurface* upright =
        new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0.0, 0.0, -20.0)), 5.0, 40.0);
    MbCylinderSurface* across = new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(-20, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 4.0, 40.0);
    SArray<MbCartPoint> one, two;
    double u1 = 0.0, u2 = 0.0;
    for (int k = 0; k <= kSegments; ++k) {
      const double phi = 2.0 * M_PI * k / kSegments;
      const double y = 4.0 * std::cos(phi), z = 4.0 * std::sin(phi);
      const MbCartPoint3D p(std::sqrt(25.0 - y * y), y, z);
      const MbCartPoint a = Foot(*upright, p, u1), b = Foot(*across, p, k == 0 ? 0.0 : u2);
      u1 = a.x;
      u2 = b.x;
      one.Add(a);
      two.Add(b);
    }
    MbSurfaceIntersectionCurve* curve = new MbSurfaceIntersectionCurve(
        *upright, MbPolyline(one, false), *across, MbPolyline(two, false), 1, false, false);
    ++curve->useCount;
    return curve;
  }();
  return *c;
}

const MbSurfaceIntersectionCurve& HalfGreatCircle() {
  static MbSurfaceIntersectionCurve* c = [] {
    const MbVector3D e1(1.0, 0.0, 0.0), e2(0.0, std::cos(M_PI / 6.0), -std::sin(M_PI / 6.0));
    MbPlane* plane = new MbPlane(MbCartPoint3D(), e1, e2);
    MbSphereSurface* sphere = new MbSphereSurface(MbCartPoint3D(), 3.0);
    SArray<MbCartPoint> one, two;
    const int n = 16;
    for (int k = 0; k <= n; ++k) {
      const double q = 0.05 + (M_PI - 0.1) * k / n;
      const MbVector3D v = e1 * (3.0 * std::cos(q)) + e2 * (3.0 * std::sin(q));
      one.Add(MbCartPoint(3.0 * std::cos(q), 3.0 * std::sin(q)));
      two.Add(MbCartPoint(std::atan2(v.y, v.x), std::asin(v.z / 3.0)));
    }
    MbSurfaceIntersectionCurve* curve = new MbSurfaceIntersectionCurve(
        *plane, MbPolyline(one, false), *sphere, MbPolyline(two, false), 1, false, false);
    ++curve->useCount;
    return curve;
  }();
  return *c;
}

void CreateSpaceCurveOfCopies(benchmark::State& state, const MbSurfaceIntersectionCurve& c) {
  long long points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MbSurfaceIntersectionCurve* copy = static_cast<MbSurfaceIntersectionCurve*>(c.Duplicate());
    ++copy->useCount;
    state.ResumeTiming();
    benchmark::DoNotOptimize(copy->CreateSpaceCrv());
    state.PauseTiming();
    if (const MbCurve3D* space = copy->GetSpaceCurve())
      if (const MbCurve3D* spline = GetCurveType(*space, gt_CubicSpline3D))
        points += static_cast<const MbCubicSpline3D*>(spline)->GetPointsCount();
    copy->Release();
    state.ResumeTiming();
  }
  state.counters["points"] = static_cast<double>(points) / static_cast<double>(state.iterations());
}

void BM_CreateSpaceCrvCylinderLoop(benchmark::State& state) {
  CreateSpaceCurveOfCopies(state, CylinderPair());
}
void BM_CreateSpaceCrvWideCylinders(benchmark::State& state) {
  CreateSpaceCurveOfCopies(state, WideCylinders());
}
void BM_CreateSpaceCrvHalfGreatCircle(benchmark::State& state) {
  CreateSpaceCurveOfCopies(state, HalfGreatCircle());
}
BENCHMARK(BM_CreateSpaceCrvCylinderLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateSpaceCrvWideCylinders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateSpaceCrvHalfGreatCircle)->Unit(benchmark::kMillisecond);

} // namespace
