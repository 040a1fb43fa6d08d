// MbNurbs: the constructions (from a composite Bezier curve, the interpolating cubics, the circular
// arcs) and the smooth pieces of a Bezier curve.
#include "platform/vw2math/pointdef/nurbs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/containers/parray.h"
#include "core/nurbs/band_solvers.h"
#include "core/nurbs/evaluation.h"
#include "core/nurbs/interpolation.h"
#include "core/nurbs/knot_vector.h"
#include "core/nurbs/representation.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/detail/array_ops.h"
#include "platform/vw2math/pointdef/detail/nurbs_tolerances.h"

using nurbs_alg::Rep;

namespace {

// A sweep at most this many quarter turns above a whole number of them still takes that number of
// pieces: the rounding of the angles must not add a sliver piece.
constexpr double kQuarterTurnSlack = 1e-12;

bool StrictlyIncreasing(const SArray<double>& v) {
  for (unsigned i = 1; i < v.Count(); ++i)
    if (!(v[i] > v[i - 1])) return false;
  return true;
}

// The open cubic of the interpolations: control points cp with unit weights on the knots kn, form
// 0, end intervals 1. False when Init refuses them.
bool InitOpenCubic(MbNurbs& c, const std::vector<MbCartPoint>& cp, const std::vector<double>& kn) {
  SArray<MbCartPoint> points;
  detail::ArAssign(points, cp.data(), cp.size());
  SArray<double> w;
  for (size_t i = 0; i < cp.size(); ++i) w.Add(1.0);
  SArray<double> k;
  detail::ArAssign(k, kn.data(), kn.size());
  if (!c.Init(4, false, points, w, k, 0)) return false;
  c.endIntervals.Flush();
  for (int j = 0; j < 3; ++j) c.endIntervals.Add(1.0);
  return true;
}

} // namespace

bool MbNurbs::CreateNURBS4(const MbBezier& bezier) {
  int m = bezier.SegmentCount();
  if (m < 1) return false;
  int n = bezier.NodeCount();
  const SArray<MbCartPoint>& q = bezier.pointList;
  SArray<MbCartPoint> cp;
  SArray<double> w, k;
  for (int i = 0; i < 4; ++i) k.Add(0.0);
  cp.Add(q[1]);
  for (int s = 0; s < m; ++s) {
    int s1 = (s + 1) % n;
    cp.Add(q[unsigned(3 * s + 2)]);
    cp.Add(q[unsigned(3 * s1)]);
    cp.Add(q[unsigned(3 * s1 + 1)]);
    if (s + 1 < m)
      for (int i = 0; i < 3; ++i) k.Add(double(s + 1));
  }
  for (int i = 0; i < 4; ++i) k.Add(double(m));
  for (unsigned i = 0; i < cp.Count(); ++i) w.Add(1.0);
  int frm = 7;
  if (!Init(4, false, cp, w, k, frm)) return false;
  // joints that are C1 in the parameter lose the knot copies they do not need
  RemoveAllKnots(detail::kNurbsRemoveRel, Math::LengthEps);
  if (bezier.closed) {
    form = 0; // the periodic form needs the free form word
    UnClamped(true);
  }
  form = frm;
  return true;
}

bool MbNurbs::CreateNURBS4(const SArray<MbCartPoint>& points, const SArray<double>& params, bool cls) {
  int np = int(points.Count()), nt = int(params.Count());
  if (nt < 2 || nt != np + (cls ? 1 : 0) || !StrictlyIncreasing(params)) return false;
  if (!cls) {
    if (np == 2) {
      MbVector v = (points[1] - points[0]) / (params[1] - params[0]);
      return CreateNURBS4(points, params, v, v, false, true, true);
    }
    if (np == 3) {
      double h01 = params[1] - params[0], h02 = params[2] - params[0], h12 = params[2] - params[1];
      MbVector q0(points[0]), q1(points[1]), q2(points[2]);
      MbVector vs = q0 * (-(h01 + h02) / (h01 * h02)) + q1 * (h02 / (h01 * h12)) - q2 * (h01 / (h02 * h12));
      MbVector ve = q0 * (h12 / (h01 * h02)) - q1 * (h02 / (h01 * h12)) + q2 * ((h02 + h12) / (h02 * h12));
      return CreateNURBS4(points, params, vs, ve, false, true, true);
    }
    // not-a-knot ends: knots t0 ×4, t2 … t[n-3], t[n-1] ×4 (the sweep the 3D curve shares)
    std::vector<MbCartPoint> rhs;
    std::vector<double> kn;
    return nurbs_alg::InterpolateNotAKnot(points.GetAddr(), params.GetAddr(), np, rhs, kn) &&
           InitOpenCubic(*this, rhs, kn);
  }
  // closed: periodic cubic with a knot at every parameter, interpolating at the knots
  int n = np;
  if (n < 3) return false;
  Rep<2> rep;
  rep.order = 4;
  rep.periodic = true;
  rep.cp.resize(n);
  rep.knots.assign(n + 7, 0.0);
  for (int i = 0; i <= n; ++i) rep.knots[3 + i] = params[unsigned(i)];
  nurbs_alg::RenewPeriodicCopies(rep);
  std::vector<double> a(n), b(n), c(n);
  std::vector<MbCartPoint> r(points.begin(), points.end());
  for (int k = 0; k < n; ++k) {
    double ders[4][nurbs_alg::kMaxOrder];
    nurbs_alg::BasisDerivs(rep.knots.data(), 4, k + 3, params[unsigned(k)], 0, ders);
    // row k touches points k, k+1, k+2; unknown y[j] = x[j+1] makes it tridiagonal
    a[k] = ders[0][0];
    b[k] = ders[0][1];
    c[k] = ders[0][2];
  }
  if (!nurbs_alg::SolveCyclicTridiagonal(a, b, c, r)) return false;
  SArray<MbCartPoint> cp;
  for (int j = 0; j < n; ++j) cp.Add(r[unsigned((j - 1 + n) % n)]);
  SArray<double> w;
  for (int i = 0; i < n; ++i) w.Add(1.0);
  SArray<double> k;
  detail::ArAssign(k, rep.knots.data(), rep.knots.size());
  return Init(4, true, cp, w, k, 0);
}

bool MbNurbs::CreateNURBS4(const SArray<MbCartPoint>& points, const SArray<double>& params,
                           const MbVector& v1, const MbVector& v2, bool cls, bool startIsFirst,
                           bool endIsFirst) {
  int np = int(points.Count()), nt = int(params.Count());
  if (nt < 2 || nt != np + (cls ? 1 : 0) || !StrictlyIncreasing(params)) return false;
  std::vector<MbCartPoint> q(points.begin(), points.end());
  if (cls) q.push_back(points[0]);
  std::vector<MbCartPoint> rhs;
  std::vector<double> kn;
  return nurbs_alg::InterpolateEndConditions(q.data(), params.GetAddr(), nt, v1, v2, startIsFirst, endIsFirst,
                                             rhs, kn) &&
         InitOpenCubic(*this, rhs, kn);
}

bool CreateNURBS4FromUCircleNPar(MbNurbs& nurbs, double radius, double t1, double t2) {
  SArray<MbCartPoint> pts;
  SArray<double> w, k;
  if (!CreateNURBS4FromUCircleNPar(pts, w, k, radius, t1, t2)) return false;
  int frm = nurbs.form != 0 ? nurbs.form : 2;
  if (!nurbs.Init(4, false, pts, w, k, frm)) return false;
  // the joints are tangent-continuous in the parameter too: thin them to double knots
  nurbs.RemoveAllKnots(detail::kNurbsRemoveRel, detail::kNurbsRemoveAbs);
  nurbs.form = frm;
  return true;
}

bool CreateNURBS4FromUCircleNPar(SArray<MbCartPoint>& points, SArray<double>& weights, SArray<double>& knots,
                                 double radius, double t1, double t2) {
  if (!(radius >= Math::LengthEps) || !(t2 - t1 > Math::paramEpsilon)) return false;
  double sweep = std::min(t2 - t1, Math::PI2);
  int pieces = std::max(1, int(std::ceil(sweep / (Math::PI_2)-kQuarterTurnSlack)));
  double da = sweep / pieces;
  double wm = std::cos(da / 2.0);
  points.Flush();
  weights.Flush();
  knots.Flush();
  for (int i = 0; i < 4; ++i) knots.Add(t1);
  for (int k = 0; k < pieces; ++k) {
    double a0 = t1 + k * da, a1 = a0 + da, am = a0 + da / 2.0;
    MbCartPoint p0(radius * std::cos(a0), radius * std::sin(a0));
    MbCartPoint p2(radius * std::cos(a1), radius * std::sin(a1));
    MbCartPoint pm(radius * std::cos(am) / wm, radius * std::sin(am) / wm);
    // the quadratic (p0, 1), (pm, wm), (p2, 1) raised to order 4, in homogeneous coordinates
    double w1 = (1.0 + 2.0 * wm) / 3.0;
    MbCartPoint q1 = (p0 * (1.0 / 3.0) + pm * (2.0 * wm / 3.0)) / w1;
    MbCartPoint q2 = (pm * (2.0 * wm / 3.0) + p2 * (1.0 / 3.0)) / w1;
    if (k == 0) {
      points.Add(p0);
      weights.Add(1.0);
    }
    points.Add(q1);
    weights.Add(w1);
    points.Add(q2);
    weights.Add(w1);
    points.Add(p2);
    weights.Add(1.0);
    if (k + 1 < pieces) {
      // the joint's parameter is its angle; RemoveAllKnots thins the joint (the arc is C1 there)
      knots.Add(a1);
      knots.Add(a1);
      knots.Add(a1);
    }
  }
  for (int i = 0; i < 4; ++i) knots.Add(t1 + sweep);
  return true;
}

int CreateSmoothFromBezier(const MbBezier& bezier, PArray<MbCurve2D>& pieces, bool nurbs) {
  int m = bezier.SegmentCount();
  if (m < 1) return 0;
  int n = bezier.NodeCount();
  const SArray<MbCartPoint>& q = bezier.pointList;
  auto corner = [&](int k) {
    MbVector a = q[unsigned(3 * k + 1)] - q[unsigned(3 * k)];
    MbVector b = q[unsigned(3 * k + 2)] - q[unsigned(3 * k + 1)];
    if (a.Length() < Math::LengthEps || b.Length() < Math::LengthEps) return true;
    return std::fabs(a.Cross(b)) >= Math::AngleEps * a.Length() * b.Length() || a * b < 0.0;
  };
  std::vector<int> cuts; // node indices where a piece ends
  for (int k = 1; k < (bezier.closed ? n : n - 1); ++k)
    if (corner(k)) cuts.push_back(k);
  bool closedWhole = bezier.closed && cuts.empty() && !corner(0);
  std::vector<std::pair<int, int>> ranges; // node ranges [a, b] (b may pass n on a closed curve)
  if (!bezier.closed) {
    int a = 0;
    for (int c : cuts) {
      ranges.push_back({a, c});
      a = c;
    }
    ranges.push_back({a, n - 1});
  } else if (closedWhole || cuts.empty()) {
    ranges.push_back({0, n});
  } else {
    // start at the first corner and go round
    std::vector<int> all = cuts;
    if (corner(0)) all.insert(all.begin(), 0);
    for (size_t i = 0; i < all.size(); ++i) {
      int a = all[i], b = (i + 1 < all.size()) ? all[i + 1] : all[0] + n;
      ranges.push_back({a, b});
    }
  }
  int added = 0;
  for (const auto& r : ranges) {
    SArray<MbCartPoint> pts;
    for (int k = r.first; k <= r.second; ++k) {
      int kk = k % n;
      pts.Add(q[unsigned(3 * kk)]);
      pts.Add(q[unsigned(3 * kk + 1)]);
      pts.Add(q[unsigned(3 * kk + 2)]);
    }
    bool cls = closedWhole;
    if (cls) {
      for (int i = 0; i < 3; ++i) detail::ArRemoveAt(pts, int(pts.Count()) - 1);
    }
    MbBezier* b = new MbBezier();
    b->InitCtrlPoints(pts, cls);
    if (nurbs) {
      MbNurbs* c = new MbNurbs();
      if (c->CreateNURBS4(*b)) {
        pieces.Add(c);
        ++added;
      } else {
        delete c;
      }
      delete b;
    } else {
      pieces.Add(b);
      ++added;
    }
  }
  return added;
}
