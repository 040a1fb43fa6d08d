// The hot operations of every concrete 3D curve class: evaluation, polygons, point projection,
// curve-curve intersection, and writing and reading 100,000 curves through the object stream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/spiral.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3curve/freeform/hermit3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"

namespace {

// Measures 17 curve classes through the common MbCurve3D interface. One index picks the class in
// MakeCurve, its name in kNames and the benchmark argument, so the three must agree. Held keeps a
// single curve alive for one benchmark, while the stream benchmarks share one CurveScene, built on
// first use and outside their timed loops. Reading and the memcpy floor both start from bytes that
// a writer produced from that scene before timing began.
SArray<MbCartPoint3D> Points() {
  SArray<MbCartPoint3D> a;
  // The z term is evaluated from the left in double, so the division by 8 is not an integer one: i
  // = 7 gives 0.3 * 49 / 8 = 1.8375.
  for (int i = 0; i < 8; ++i) a.Add(MbCartPoint3D(i, std::sin(0.9 * i) * 2, 0.3 * i * i / 8));
  return a;
}

// The added 0.25 * (i % 3) falls back by 0.5 at every third index, so the list rises strictly only
// for b above 0.5. Numbers(8, 0, 1) starts 0, 1.25, 2.5, 3, 4.25; Numbers(8, 1, 0.1) starts 1,
// 1.35, 1.7, 1.3.
SArray<double> Numbers(int n, double a, double b) {
  SArray<double> v;
  for (int i = 0; i < n; ++i) v.Add(a + b * i + 0.25 * (i % 3));
  return v;
}

// One curve of each class; each index is a benchmark argument.
MbCurve3D* MakeCurve(int kind) {
  MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), false);
  SArray<MbCartPoint3D> pts = Points();
  switch (kind) {
  case 0:
    return new MbLine3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
  case 1:
    return new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(7, 2, 3));
  case 2:
    return new MbCircle3D(pl, 3.0);
  case 3:
    return new MbArc3D(pl, 3.0, 2.5);
  case 4:
    return new MbEllipse3D(pl, 4.0, 1.5);
  case 5:
    return new MbConeSpiral(pl, 1.0, 3.0, 6.0, 1.5);
  case 6:
    return new MbCurveSpiral(pl, 2.0, 1.0, 0.0, 12.0);
  case 7:
    // No pointer to the inner curve is kept here, so after this call it can be reached only
    // through the wrapper; the trimmed and reparametrised cases below do the same.
    return new MbPlaneCurve(pl, *new MbArc(MbCartPoint(0, 0), 3.0, 0.0, 2.5, 1), true);
  case 8:
    return new MbTrimmedCurve3D(*new MbNurbs3D(4, pts, false), 0.1, 0.9, 1, true);
  case 9:
    return new MbReparamCurve3D(*new MbNurbs3D(4, pts, false), 0.0, 10.0);
  case 10: {
    auto* c = new MbContour3D();
    c->AddSegment(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 0, 0)), true);
    // The arc is given (3, 0, 0) first and (3, 2, 0) last, matching the end of the segment before
    // it and the start of the one after. The chain stays open, ending at (0, 2, 0).
    c->AddSegment(*new MbArc3D(MbCartPoint3D(3, 0, 0), MbCartPoint3D(4, 1, 0), MbCartPoint3D(3, 2, 0), 0),
                  true);
    c->AddSegment(*new MbLineSegment3D(MbCartPoint3D(3, 2, 0), MbCartPoint3D(0, 2, 0)), true);
    return c;
  }
  case 11:
    return new MbBezier3D(pts, false, 0);
  case 12:
    return new MbCubicSpline3D(pts, false);
  case 13:
    return new MbCubicSpline4D(pts, Numbers(8, 0, 1), Numbers(8, 1, 0.1), false);
  case 14:
    return new MbNurbs3D(4, pts, false);
  case 15:
    return new MbPolyline3D(pts, false);
  case 16:
    return new MbHermit3D(pts, false, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  default:
    // Held and CurveScene dereference the result at once, so they must pass an index from 0 to 16.
    return nullptr;
  }
}

// Entries stand in the order of the case numbers in MakeCurve.
const char* const kNames[] = {
    "Line3D",        "LineSegment3D", "Circle3D",       "Arc3D",          "Ellipse3D", "ConeSpiral",
    "CurveSpiral",   "PlaneCurve",    "TrimmedCurve3D", "ReparamCurve3D", "Contour3D", "Bezier3D",
    "CubicSpline3D", "CubicSpline4D", "Nurbs3D",        "Polyline3D",     "Hermit3D"};
// Must equal both the number of cases and the number of names; DenseRange and the scene's i %
// kKinds take their upper limit from it.
constexpr int kKinds = 17;

// Takes one reference on construction and gives it back through Release. Copying is deleted
// because a copy would release the same reference a second time.
struct Held {
  MbCurve3D* c;
  explicit Held(int kind) : c(MakeCurve(kind)) { ++c->useCount; }
  ~Held() { c->Release(); }
  Held(const Held&) = delete;
};

void Label(benchmark::State& state) { state.SetLabel(kNames[state.range(0)]); }

// Point and first derivative at 1,000 parameters across the range.
void BM_Curve3DEvaluate(benchmark::State& state) {
  Held h(static_cast<int>(state.range(0)));
  double a = h.c->GetTMin(), b = h.c->GetTMax();
  // An infinite or very long range is cut to 100 units from its start. With b infinite, the sample
  // formula below would give infinity times 0, a NaN, already at i = 0.
  if (!std::isfinite(b - a) || b - a > 100) b = a + 100;
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i) {
      // Dividing by 999 rather than 1000 puts the first sample on a and the last on b.
      double t = a + (b - a) * i / 999.0;
      MbCartPoint3D p;
      MbVector3D d;
      h.c->PointOn(t, p);
      h.c->FirstDer(t, d);
      sum += p.x + d.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  Label(state);
}
BENCHMARK(BM_Curve3DEvaluate)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMicrosecond);

void BM_Curve3DPolygon(benchmark::State& state) {
  Held h(static_cast<int>(state.range(0)));
  size_t count = 0;
  for (auto _ : state) {
    MbPolygon3D poly;
    h.c->CalculatePolygon(1e-4, poly);
    count = poly.Count();
    benchmark::DoNotOptimize(poly.GetAddr());
  }
  state.counters["points"] = static_cast<double>(count);
  Label(state);
}
// Starts at 1, so MbLine3D is left out: the polygon is taken over the curve's own range, without
// the cut to 100 units used for evaluation.
BENCHMARK(BM_Curve3DPolygon)->DenseRange(1, kKinds - 1)->Unit(benchmark::kMicrosecond);

// NearPointProjection of 200 points scattered around the curve.
void BM_Curve3DProjection(benchmark::State& state) {
  Held h(static_cast<int>(state.range(0)));
  double a = h.c->GetTMin(), b = h.c->GetTMax();
  if (!std::isfinite(b - a) || b - a > 100) b = a + 100;
  std::vector<MbCartPoint3D> pts;
  for (int i = 0; i < 200; ++i) {
    double t = a + (b - a) * i / 199.0;
    MbCartPoint3D p;
    h.c->PointOn(t, p);
    // The shift depends only on i, so every run projects the same points; its length lies between
    // 0.1 and about 0.37.
    pts.push_back(MbCartPoint3D(p.x + 0.3 * std::sin(i), p.y + 0.2 * std::cos(1.7 * i), p.z + 0.1));
  }
  for (auto _ : state) {
    double sum = 0.0;
    for (const MbCartPoint3D& p : pts) {
      // Reset for each point, so the foot found for the previous one is not handed on as a
      // starting value.
      double t = 0.0;
      h.c->NearPointProjection(p, t, false);
      sum += t;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 200);
  Label(state);
}
BENCHMARK(BM_Curve3DProjection)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMicrosecond);

// Each class against a segment through its point at a third of its range (a crossing in space).
void BM_Curve3DIntersection(benchmark::State& state) {
  Held h(static_cast<int>(state.range(0)));
  double a = h.c->GetTMin(), b = h.c->GetTMax();
  if (!std::isfinite(b - a) || b - a > 100) b = a + 100;
  double t = a + (b - a) / 3;
  MbCartPoint3D p;
  h.c->PointOn(t, p);
  // p is the midpoint, about 3.74 from either end, so the crossing falls well inside the segment
  // and not on its tip.
  MbLineSegment3D other(MbCartPoint3D(p.x - 2, p.y - 1, p.z - 3), MbCartPoint3D(p.x + 2, p.y + 1, p.z + 3));
  int found = 0;
  for (auto _ : state) {
    SArray<double> t1, t2;
    found = h.c->CurveIntersection(other, t1, t2);
    benchmark::DoNotOptimize(t1.GetAddr());
  }
  state.counters["found"] = found;
  Label(state);
}
BENCHMARK(BM_Curve3DIntersection)->DenseRange(1, kKinds - 1)->Unit(benchmark::kMicrosecond);

// 100,000 curves of every class in turn, a tenth of them references to curves written before.
struct CurveScene {
  // Holds one counted reference to each of the 90,000 distinct curves; refs lists 100,000 pointers
  // in writing order, repeats included, and owns nothing.
  std::vector<MbCurve3D*> curves;
  std::vector<const MbCurve3D*> refs;
  CurveScene() {
    for (int i = 0; i < 100000; ++i) {
      if (i % 10 == 9 && !curves.empty()) {
        // Steps through the curves from the front: i = 9 repeats curve 0, i = 19 curve 1, i =
        // 99999 curve 9999. The index stays below the number built so far, so a repeat always
        // follows its first appearance.
        MbCurve3D* shared = curves[(i / 10) % curves.size()];
        shared->SetFlag(1);
        refs.push_back(shared);
        continue;
      }
      MbCurve3D* c = MakeCurve(i % kKinds);
      ++c->useCount;
      curves.push_back(c);
      refs.push_back(c);
    }
  }
  // Walks curves and not refs, because a repeated entry did not raise the count and must not be
  // released again.
  ~CurveScene() {
    for (MbCurve3D* c : curves) c->Release();
  }
  CurveScene(const CurveScene&) = delete;
};

const CurveScene& TheCurves() {
  static CurveScene* scene = new CurveScene; // kept to exit: freeing 10^5 curves proves nothing
  return *scene;
}

void BM_Curve3DStreamWrite(benchmark::State& state) {
  const CurveScene& s = TheCurves();
  size_t bytes = 0;
  for (auto _ : state) {
    // A new writer for each pass, so that every pass writes the whole scene from an empty stream.
    writer w;
    for (const MbCurve3D* c : s.refs) w.writeObjectPointer(c);
    bytes = w.Bytes().size();
    benchmark::DoNotOptimize(w.Bytes().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.refs.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Curve3DStreamWrite)->Unit(benchmark::kMillisecond);

void BM_Curve3DStreamRead(benchmark::State& state) {
  const CurveScene& s = TheCurves();
  writer w;
  for (const MbCurve3D* c : s.refs) w.writeObjectPointer(c);
  const std::vector<uint8_t>& bytes = w.Bytes();
  std::vector<MbCurve3D*> got;
  got.reserve(s.refs.size());
  for (auto _ : state) {
    reader r(bytes.data(), bytes.size());
    // The number of pointers comes from the scene, since the write loop puts no count into the
    // stream.
    for (size_t i = 0; i < s.refs.size(); ++i) {
      auto* c = static_cast<MbCurve3D*>(r.readObjectPointer());
      // An object is listed only when its count is still zero. A pointer that comes back again
      // raises the count but is not added, so got holds each object once.
      if (c && c->useCount++ == 0) got.push_back(c);
    }
    // Freeing the curves is kept out of the measured time.
    state.PauseTiming();
    for (MbCurve3D* c : got) {
      // A curve met twice has a count of 2, and one Release would leave it alive; setting the
      // count to 1 makes that Release the last.
      c->useCount = 1;
      c->Release();
    }
    got.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.refs.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Curve3DStreamRead)->Unit(benchmark::kMillisecond);

// The same bytes copied once: the floor the stream is measured against.
void BM_Curve3DStreamMemcpy(benchmark::State& state) {
  const CurveScene& s = TheCurves();
  writer w;
  for (const MbCurve3D* c : s.refs) w.writeObjectPointer(c);
  const std::vector<uint8_t>& bytes = w.Bytes();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Curve3DStreamMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
