// MbNurbs3D: the initialisations from points, weights and knots.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/nurbs/representation.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/freeform/nurbs3d.h"

using nurbs_alg::Rep;

namespace {

bool GoodWeight(double w) { return std::isfinite(w) && w > 0.0; }

// Every control point finite: a curve through a NaN or an infinity evaluates to NaN everywhere.
bool GoodPoints(const SArray<MbCartPoint3D>& points) {
  for (const MbCartPoint3D& p : points)
    if (!detail::IsFinite(p)) return false;
  return true;
}

bool GoodKnots(const double* k, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(k[i])) return false;
    if (i > 0 && k[i] < k[i - 1]) return false;
  }
  return true;
}

} // namespace

bool MbNurbs3D::Init(int ord, const SArray<MbCartPoint3D>& points, bool cls) {
  SArray<double> none;
  return Init(ord, points, none, cls);
}

bool MbNurbs3D::Init(int ord, const SArray<MbCartPoint3D>& points, const SArray<double>& wts, bool cls) {
  const int n = int(points.Count());
  if (n < 2 || !GoodPoints(points)) return false;
  for (unsigned i = 0; i < wts.Count() && int(i) < n; ++i)
    if (!GoodWeight(wts[i])) return false;
  Refresh();
  pointList = points;
  closed = cls;
  weights.Flush();
  weights.Reserve(unsigned(n));
  for (int i = 0; i < n; ++i) weights.Add(unsigned(i) < wts.Count() ? wts[unsigned(i)] : 1.0);
  form = ncf_FreeForm;
  order = std::clamp(ord, 2, cls ? nurbs_alg::kMaxOrder : std::min(n, nurbs_alg::kMaxOrder));
  DefineKnotsVector();
  SyncCounts();
  DefaultEndIntervals();
  Refresh();
  return true;
}

bool MbNurbs3D::Init(int ord, bool cls, const SArray<MbCartPoint3D>& points, const SArray<double>& wts,
                     const SArray<double>& kts, NurbsCurveForm frm) {
  const int n = int(points.Count()), kc = int(kts.Count());
  if (ord < 2 || ord > nurbs_alg::kMaxOrder || int(wts.Count()) != n) return false;
  if (cls ? n < 3 : n < ord) return false;
  if (kc != (cls ? n + 2 * ord - 1 : n + ord)) return false;
  for (unsigned i = 0; i < wts.Count(); ++i)
    if (!GoodWeight(wts[i])) return false;
  if (!GoodPoints(points) || !GoodKnots(kts.GetAddr(), kc)) return false;
  Rep<3> rep = nurbs_alg::MakeRep(ord, cls, points.GetAddr(), wts.GetAddr(), n, kts.GetAddr(), kc);
  if (!rep.Valid()) return false;
  if (!cls) {
    const double a = rep.TMin(), b = rep.TMax();
    bool clampedStart = true, clampedEnd = true;
    for (int i = 0; i < ord; ++i) {
      clampedStart = clampedStart && rep.knots[size_t(i)] == a;
      clampedEnd = clampedEnd && rep.knots[size_t(kc - 1 - i)] == b;
    }
    // an unclamped vector is cut to its range; the work copy keeps this curve intact on refusal
    if ((!clampedStart || !clampedEnd) && !nurbs_alg::ClampOpen(rep, a, b)) return false;
  }
  Refresh();
  form = frm;
  FromRep(rep, cls);
  DefaultEndIntervals();
  return true;
}

bool MbNurbs3D::Init(int ord, bool cls, const double* coords, const double* kts, int n, int knotCount) {
  if (coords == nullptr || kts == nullptr || n < 2 || knotCount < 0 || n > INT_MAX / 4) return false;
  const int p = std::clamp(ord, 2, std::min(n, nurbs_alg::kMaxOrder));
  if (knotCount != n + p + (cls ? p - 1 : 0)) return false;
  if (cls && n < 3) return false;
  for (int i = 0; i < 3 * n; ++i)
    if (!std::isfinite(coords[i])) return false;
  if (!GoodKnots(kts, knotCount) || !(kts[knotCount - p] > kts[p - 1])) return false;
  Refresh();
  pointList.Flush();
  pointList.Reserve(unsigned(n));
  weights.Flush();
  weights.Reserve(unsigned(n));
  for (int i = 0; i < n; ++i) {
    pointList.Add(MbCartPoint3D(coords[i], coords[n + i], coords[2 * n + i]));
    weights.Add(1.0);
  }
  knots.Flush();
  knots.Reserve(unsigned(knotCount));
  for (int i = 0; i < knotCount; ++i) knots.Add(kts[i]);
  closed = cls;
  order = p;
  form = ncf_FreeForm;
  SyncCounts();
  endIntervals.Flush();
  for (int j = 0; j < p - 1; ++j)
    endIntervals.Add(cls ? knots[unsigned(n + j + 1)] - knots[unsigned(n + j)] : 1.0);
  Refresh();
  return true;
}

void MbNurbs3D::Init(const MbNurbs& flat, const MbPlacement3D& place) {
  const MbVector3D& X = place.axisX;
  const MbVector3D& Y = place.axisY;
  const MbCartPoint3D& o = place.origin;
  SArray<MbCartPoint3D> pts(0, 2);
  pts.Reserve(flat.pointList.Count());
  for (const MbCartPoint& q : flat.pointList)
    pts.Add(
        MbCartPoint3D(o.x + q.x * X.x + q.y * Y.x, o.y + q.x * X.y + q.y * Y.y, o.z + q.x * X.z + q.y * Y.z));
  if (!GoodPoints(pts)) return;
  Refresh();
  pointList = pts;
  closed = flat.closed;
  order = flat.order;
  weights = flat.weights;
  knots = flat.knots;
  form = NurbsCurveForm(flat.form);
  endIntervals = flat.endIntervals;
  SyncCounts();
  // the counts and range follow the arrays; a 2D curve's stale uppKnot or range is not trusted
  Refresh();
  const double lx = std::sqrt(X.x * X.x + X.y * X.y + X.z * X.z),
               ly = std::sqrt(Y.x * Y.x + Y.y * Y.y + Y.z * Y.z);
  const double xy = X.x * Y.x + X.y * Y.y + X.z * Y.z;
  if (flat.metricLength > 0.0 && std::fabs(lx - 1.0) < Math3D::lengthEpsilon &&
      std::fabs(ly - 1.0) < Math3D::lengthEpsilon && std::fabs(xy) < Math3D::angleEpsilon)
    metricLength = flat.metricLength;
}

bool MbNurbs3D::InitParasolid(int ord, bool cls, bool rational, int poleCount, const double* poles,
                              int valueCount, const int* multiplicities, int multiplicityCount,
                              const double* knotValues, int knotValueCount, double scale) {
  if (ord < 2 || ord > nurbs_alg::kMaxOrder || poles == nullptr || multiplicities == nullptr ||
      knotValues == nullptr)
    return false;
  if (poleCount < 1 || valueCount < ord || poleCount > INT_MAX / 8 || valueCount > INT_MAX / 2) return false;
  if (multiplicityCount != knotValueCount || multiplicityCount < 2) return false;
  if (!std::isfinite(scale)) return false;
  const int p = ord, dim = rational ? 4 : 3;
  SArray<double> kts;
  const int upp = ParasolidInitKnots(p, multiplicities, knotValues, knotValueCount, kts);
  if (upp < 0 || poleCount != upp - (p - 1)) return false;
  if (valueCount % dim != 0 || valueCount / dim != poleCount) return false;
  if (!GoodKnots(kts.GetAddr(), int(kts.Count()))) return false;
  int n = poleCount;
  if (cls) {
    n = poleCount - (p - 1);
    int i = 0;
    for (int j = p - 2; j >= 0 && kts[unsigned(j)] == kts[unsigned(p - 1)]; --j) ++i;
    if (i > 0) {
      const double base = kts[unsigned(upp - p + 1)], start = kts[unsigned(p - 1)];
      for (int j = 2 * p - 1 - i; j <= 2 * p - 2; ++j) kts.Add(base + kts[unsigned(j)] - start);
      n += i;
    }
    if (n < 3 || n > poleCount) return false;
  }
  SArray<MbCartPoint3D> pts;
  SArray<double> wts;
  pts.Reserve(unsigned(n));
  wts.Reserve(unsigned(n));
  for (int k = 0; k < n; ++k) {
    const double* v = poles + size_t(k) * size_t(dim);
    const double w = rational ? v[3] : 1.0;
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !std::isfinite(w))
      return false;
    if (rational && !(w >= Math3D::determinantMin)) return false;
    const double f = rational ? scale / w : scale;
    pts.Add(MbCartPoint3D(v[0] * f, v[1] * f, v[2] * f));
    wts.Add(w);
  }
  if (!GoodKnots(kts.GetAddr(), int(kts.Count()))) return false;
  Rep<3> rep = nurbs_alg::MakeRep(p, cls, pts.GetAddr(), wts.GetAddr(), n, kts.GetAddr(), int(kts.Count()));
  if (!rep.Valid()) return false;
  // everything is checked: only now does the curve change
  Refresh();
  form = ncf_FreeForm;
  FromRep(rep, cls);
  DefaultEndIntervals();
  return true;
}
