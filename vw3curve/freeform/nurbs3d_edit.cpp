// MbNurbs3D: point editing, the through-points forms, C0 breaking and extension.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/parray.h"
#include "core/nurbs/representation.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/nurbs3d.h"

using nurbs_alg::Rep;

namespace {

// Passes of ThroughPoints per point, and the ends within which an extension only moves the end knots
// (2^-52).
constexpr int kThroughPassesPerPoint = 8;
constexpr double kExtendSlack = 2.220446049250313e-16;

// The straight order-2 piece from a to b (weight w at both ends) over [t1, t2].
bool StraightPiece(MbNurbs3D& piece, const MbCartPoint3D& a, const MbCartPoint3D& b, double w, double t1,
                   double t2) {
  SArray<MbCartPoint3D> pts;
  pts.Add(a);
  pts.Add(b);
  SArray<double> wts, kts;
  wts.Add(w);
  wts.Add(w);
  kts.Add(t1);
  kts.Add(t1);
  kts.Add(t2);
  kts.Add(t2);
  return piece.Init(2, false, pts, wts, kts, ncf_FreeForm);
}

} // namespace

void MbNurbs3D::AddPoint(int index, const MbCartPoint3D& pt, double w) {
  // weights are kept in step with the points first: Rebuild fits a short weight array with ones
  while (weights.Count() < pointList.Count()) weights.Add(1.0);
  if (weights.Count() > pointList.Count()) weights.SetCount(pointList.Count());
  if (index > int(pointList.Count()) - 1) {
    pointList.Add(pt);
    weights.Add(w);
  } else {
    const unsigned at = unsigned(std::max(index, 0));
    pointList.InsertInd(at, pt);
    weights.InsertInd(at, w);
  }
  form = ncf_FreeForm;
  Rebuild();
}

void MbNurbs3D::AddPoint(const MbCartPoint3D& pt) { AddPoint(int(pointList.Count()), pt, 1.0); }

void MbNurbs3D::InsertPoint(int index, const MbCartPoint3D& pt) { AddPoint(index, pt, 1.0); }

void MbNurbs3D::InsertPoint(double, const MbCartPoint3D&, double) {}

void MbNurbs3D::RemovePoint(int index) {
  if (index < 0 || index >= int(pointList.Count())) return;
  pointList.RemoveInd(unsigned(index));
  if (unsigned(index) < weights.Count()) weights.RemoveInd(unsigned(index));
  form = ncf_FreeForm;
  Rebuild();
}

void MbNurbs3D::RemovePoints() {
  pointList.Flush();
  weights.Flush();
  Rebuild();
}

bool MbNurbs3D::ThroughPoints() {
  const int n = int(pointList.Count());
  if (n < 3 || !IsUsable()) return false;
  const std::vector<MbCartPoint3D> target(pointList.begin(), pointList.end());
  const double a = GetMetricLength() / n;
  std::vector<double> t(static_cast<size_t>(n), tMin);
  std::vector<MbVector3D> tangent(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double ti = tMin;
    if (!NearPointProjection(target[size_t(i)], ti, true)) return false;
    t[size_t(i)] = ti;
  }
  if (!closed) {
    t[0] = tMin;
    t[size_t(n - 1)] = tMax;
  }
  for (int i = 0; i < n; ++i) {
    _Tangent(t[size_t(i)], tangent[size_t(i)]);
    const double len = std::sqrt(tangent[size_t(i)] * tangent[size_t(i)]);
    if (len > 0.0) tangent[size_t(i)] /= len;
  }
  std::vector<MbVector3D> move(static_cast<size_t>(n));
  const int lastPass = kThroughPassesPerPoint * n;
  for (int pass = 0;; ++pass) {
    double m = 0.0;
    for (int i = 0; i < n; ++i) {
      MbCartPoint3D c;
      _PointOn(t[size_t(i)], c);
      MbVector3D d = target[size_t(i)] - c;
      const MbVector3D& T = tangent[size_t(i)];
      d -= T * (d * T);
      move[size_t(i)] = d;
      m = std::max(m, std::sqrt(d * d));
    }
    if (!std::isfinite(m)) return false;
    for (int i = 0; i < n; ++i) pointList[unsigned(i)] += move[size_t(i)];
    Refresh();
    if (a * Math3D::paramEpsilon > m) return true;
    if (pass >= lastPass) return a * Math3D::paramRegion > m;
  }
}

bool MbNurbs3D::PointsThrough() {
  const int n = int(pointList.Count());
  if (n < 3 || !IsUsable()) return false;
  std::vector<MbCartPoint3D> q(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double t = tMin;
    if (!NearPointProjection(pointList[unsigned(i)], t, true)) return false;
    if (!closed && i == 0) t = tMin;
    if (!closed && i == n - 1) t = tMax;
    _PointOn(t, q[size_t(i)]);
  }
  for (int i = 0; i < n; ++i) pointList[unsigned(i)] = q[size_t(i)];
  Refresh();
  return true;
}

bool MbNurbs3D::BreakC0NURBS4(PArray<MbCurve3D>& pieces, bool lines) const {
  if (order != 4 || closed || pointList.Count() < 4 || !IsUsable()) return false;
  const Rep<3> rep = ToRep();
  if (rep.periodic) return false;
  std::vector<double> cuts = nurbs_alg::C0Knots(rep);
  cuts.insert(cuts.begin(), tMin);
  cuts.push_back(tMax);
  bool added = false;
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    Rep<3> piece = rep;
    if (!nurbs_alg::ClampOpen(piece, cuts[c], cuts[c + 1])) continue;
    SArray<MbCartPoint3D> pts;
    SArray<double> wts, kts;
    for (const auto& h : piece.cp) {
      pts.Add(nurbs_alg::PointOf<MbCartPoint3D>(h));
      wts.Add(h.W());
    }
    for (double k : piece.knots) kts.Add(k);
    if (IsPointConfluent(pts)) continue;
    const bool last = c + 2 == cuts.size();
    if (lines && !last && IsPointOnLine(pts)) {
      pieces.Add(new MbLineSegment3D(pts[0], pts[pts.Count() - 1]));
      added = true;
      continue;
    }
    MbNurbs3D* curve = new MbNurbs3D();
    if (!curve->Init(4, false, pts, wts, kts, form)) {
      delete curve;
      continue;
    }
    pieces.Add(curve);
    added = true;
  }
  return added;
}

bool MbNurbs3D::ExtendNurbs(double t1, double t2, bool smooth) {
  if (closed || order < 2 || !(t2 > t1) || !IsUsable()) return false;
  double d = tMin - t1;
  if (d > kExtendSlack) {
    if (d > Math3D::paramEpsilon) {
      MbVector3D D;
      double t = tMin;
      FirstDer(t, D);
      const MbCartPoint3D P0 = pointList[0];
      MbNurbs3D piece;
      if (!StraightPiece(piece, P0 - D * d, P0, weights[0], t1, tMin)) return false;
      MbNurbs3D copy(*this);
      Init(piece);
      Refresh();
      AddCurve(copy, smooth);
    } else {
      for (int i = 0; i < order; ++i) knots[unsigned(i)] = t1;
      SyncCounts();
      Refresh();
    }
  }
  d = t2 - tMax;
  if (d > kExtendSlack) {
    if (d > Math3D::paramEpsilon) {
      MbVector3D D;
      double t = tMax;
      FirstDer(t, D);
      const unsigned last = pointList.Count() - 1;
      const MbCartPoint3D Pn = pointList[last];
      MbNurbs3D piece;
      if (!StraightPiece(piece, Pn, Pn + D * d, weights[last], tMax, t2)) return false;
      AddCurve(piece, smooth);
    } else {
      for (unsigned i = knots.Count() - unsigned(order); i < knots.Count(); ++i) knots[i] = t2;
      SyncCounts();
      Refresh();
    }
  }
  return true;
}
