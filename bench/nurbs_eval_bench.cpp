// NURBS evaluation, projection and polygons on the helix test curve (testkit/nurbs_shapes.h): a cubic
// with 100 poles over ten turns.
//
// Evaluation: point, then first derivative at the same parameter, through the curve interface, at 10^6
// parameters drawn by splitmix64 (seed 1), random or sorted; the 3D curve, the 2D curve on the (x, y)
// of the poles, and the stateless template evaluation (two calls, no cache) for comparison. Times per
// point + first derivative: the benchmark's time / 10^6.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/polygon3d.h"

namespace {

constexpr size_t kParams = 1000000;

std::vector<double> Params(bool sorted) {
  std::vector<double> t = SplitMixUnits(kParams, 1);
  if (sorted) std::sort(t.begin(), t.end());
  return t;
}

void SetCounters(benchmark::State& state, size_t items) {
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items));
  state.counters["ns_per_item"] = benchmark::Counter(
      double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Point, then first derivative at the same parameter, through the curve interface.
template <class Curve, class Point, class Vector>
void PointFirstDer(benchmark::State& state, const Curve& curve) {
  std::vector<double> ts = Params(state.range(1) != 0);
  for (auto _ : state) {
    double sum = 0.0;
    Point p;
    Vector d;
    for (double t : ts) {
      double u = t;
      curve.PointOn(u, p);
      curve.FirstDer(u, d);
      sum += p.x + d.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  SetCounters(state, ts.size());
}

void BM_Nurbs3DPointFirstDer(benchmark::State& state) {
  std::unique_ptr<MbNurbs3D> c(HelixNurbs3D(state.range(0) != 0));
  PointFirstDer<MbCurve3D, MbCartPoint3D, MbVector3D>(state, *c);
}
BENCHMARK(BM_Nurbs3DPointFirstDer)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rational", "sorted"})
    ->Unit(benchmark::kMillisecond);

void BM_Nurbs2DPointFirstDer(benchmark::State& state) {
  MbNurbs c = HelixNurbs2D(state.range(0) != 0);
  PointFirstDer<MbCurve2D, MbCartPoint, MbVector>(state, c);
}
BENCHMARK(BM_Nurbs2DPointFirstDer)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rational", "sorted"})
    ->Unit(benchmark::kMillisecond);

// The stateless evaluation as a curve without caches would call it: the span search, then the point
// and the point with its derivative.
void BM_NurbsStatelessTemplate3D(benchmark::State& state) {
  std::vector<MbCartPoint3D> pts;
  std::vector<double> w, k;
  HelixData(state.range(0) != 0, pts, w, k);
  std::vector<double> ts = Params(state.range(1) != 0);
  int span = nurbs_alg::kNoSpan;
  const int kc = int(k.size());
  for (auto _ : state) {
    double sum = 0.0;
    for (double t : ts) {
      double out[4][3];
      span = nurbs_alg::FindSpan(k.data(), kc, 4, t, span);
      nurbs_alg::EvalDerivs(4, k.data(), kc, pts.data(), w.data(), 100, span, t, 0, out);
      sum += out[0][0];
      nurbs_alg::EvalDerivs(4, k.data(), kc, pts.data(), w.data(), 100, span, t, 1, out);
      sum += out[1][1];
    }
    benchmark::DoNotOptimize(sum);
  }
  SetCounters(state, ts.size());
}
BENCHMARK(BM_NurbsStatelessTemplate3D)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rational", "sorted"})
    ->Unit(benchmark::kMillisecond);

// The distance from p to the curve by dense sampling, refined by ternary search around the best sample.
double BruteDistance(const MbNurbs3D& c, const MbCartPoint3D& p) {
  const int samples = 4000;
  auto dist = [&](double t) {
    MbCartPoint3D q;
    c.PointOn(t, q);
    return q.DistanceToPoint(p);
  };
  int best = 0;
  double bd = 1e300;
  for (int i = 0; i <= samples; ++i) {
    double d = dist(double(i) / samples);
    if (d < bd) {
      bd = d;
      best = i;
    }
  }
  double a = std::max(0.0, (best - 1.0) / samples), b = std::min(1.0, (best + 1.0) / samples);
  for (int it = 0; it < 100; ++it) {
    double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
    if (dist(m1) < dist(m2))
      b = m2;
    else
      a = m1;
  }
  return std::min(bd, dist(0.5 * (a + b)));
}

// The default projection of 10,000 points within distance 1 of the curve; kept 0: the curve's kept
// walk dropped before each point (Refresh), as without the cache. Counter wrong: the points whose
// projection is farther than the true nearest point (brute force) by more than 1e-9.
void BM_Nurbs3DNearPointProjection(benchmark::State& state) {
  std::unique_ptr<MbNurbs3D> c(HelixNurbs3D(state.range(0) != 0));
  const bool kept = state.range(1) != 0;
  std::vector<MbCartPoint3D> points = PointsNearCurve(*c, 10000, 2);
  std::vector<double> found(points.size());
  for (auto _ : state) {
    for (size_t i = 0; i < points.size(); ++i) {
      if (!kept) c->Refresh();
      double t = 0.0;
      c->NearPointProjection(points[i], t, false);
      found[i] = t;
    }
    benchmark::DoNotOptimize(found.data());
  }
  SetCounters(state, points.size());
  int wrong = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    MbCartPoint3D q;
    double t = found[i];
    c->PointOn(t, q);
    if (q.DistanceToPoint(points[i]) > BruteDistance(*c, points[i]) + 1e-9) ++wrong;
  }
  state.counters["wrong"] = double(wrong);
}
BENCHMARK(BM_Nurbs3DNearPointProjection)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rational", "kept"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The polygon through the curve's own sag steps (sag 0.01 or 0.001). Counter deviation: the largest
// distance of the curve from a chord (16 samples inside each), at most the sag.
void BM_Nurbs3DPolygon(benchmark::State& state) {
  std::unique_ptr<MbNurbs3D> c(HelixNurbs3D(state.range(1) != 0));
  const double sag = state.range(0) == 0 ? 0.01 : 0.001;
  size_t count = 0;
  for (auto _ : state) {
    MbPolygon3D poly;
    c->CalculatePolygon(sag, poly);
    count = poly.Count();
    benchmark::DoNotOptimize(poly.GetAddr());
  }
  state.counters["points"] = double(count);
  double worst = 0.0;
  for (double t = 0.0; t < 1.0;) {
    double t2 = std::min(1.0, t + c->Step(t, sag)), a = t, b = t2;
    MbCartPoint3D p0, p1;
    c->PointOn(a, p0);
    c->PointOn(b, p1);
    MbVector3D ab = p1 - p0;
    for (int i = 1; i < 16; ++i) {
      double s = t + (t2 - t) * i / 16.0;
      MbCartPoint3D q;
      c->PointOn(s, q);
      double f = std::clamp(((q - p0) * ab) / ab.Length2(), 0.0, 1.0);
      worst = std::max(worst, q.DistanceToPoint(p0 + ab * f));
    }
    t = t2;
  }
  state.counters["deviation"] = worst;
}
BENCHMARK(BM_Nurbs3DPolygon)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"sag_0.001", "rational"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
