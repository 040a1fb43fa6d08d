// MbNurbs3D: the interpolating cubics, on the shared sweeps of core/nurbs/interpolation.h.
#include <cmath>
#include <vector>

#include "core/nurbs/homogeneous.h"
#include "core/nurbs/interpolation.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/freeform/nurbs3d.h"

using nurbs_alg::Hom;

namespace {

// Counts of an interpolation: at least 2 parameters, as many as points (open) or one more (closed).
bool CountsFit(int points, int params, bool cls) { return params >= 2 && params == points + (cls ? 1 : 0); }

// The interpolated points: the given ones, the first once more when closed.
std::vector<MbCartPoint3D> Targets(const SArray<MbCartPoint3D>& points, bool cls) {
  std::vector<MbCartPoint3D> q(points.begin(), points.end());
  if (cls && !q.empty()) q.push_back(q.front());
  return q;
}

// The tangents at the ends of the parabola through q0, q1, q2 at t0 < t1 < t2.
void ParabolaEnds(const double* t, const MbCartPoint3D* q, MbVector3D& vs, MbVector3D& ve) {
  const double h01 = t[1] - t[0], h02 = t[2] - t[0], h12 = t[2] - t[1];
  const double s0 = -(h01 + h02) / (h01 * h02), s1 = h02 / (h01 * h12), s2 = -h01 / (h02 * h12);
  const double e0 = h12 / (h01 * h02), e1 = -h02 / (h01 * h12), e2 = (h02 + h12) / (h02 * h12);
  vs.Init(s0 * q[0].x + s1 * q[1].x + s2 * q[2].x, s0 * q[0].y + s1 * q[1].y + s2 * q[2].y,
          s0 * q[0].z + s1 * q[1].z + s2 * q[2].z);
  ve.Init(e0 * q[0].x + e1 * q[1].x + e2 * q[2].x, e0 * q[0].y + e1 * q[1].y + e2 * q[2].y,
          e0 * q[0].z + e1 * q[1].z + e2 * q[2].z);
}

// Every control point solved is finite: input that is not (a point, a tangent, an end vector) gives
// control points that are not, and so no curve.
bool FinitePoints(const std::vector<MbCartPoint3D>& cp) {
  for (const MbCartPoint3D& p : cp)
    if (!detail::IsFinite(p)) return false;
  return true;
}

} // namespace

bool MbNurbs3D::CreateNURBS4(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool cls) {
  const int np = int(points.Count()), nt = int(params.Count());
  if (!CountsFit(np, nt, cls)) return false;
  if (!nurbs_alg::StrictlyIncreasing(params.GetAddr(), nt)) return false;
  if (cls && nt < 4) return false;
  if (!cls && nt < 4) {
    MbVector3D vs, ve;
    if (nt == 2) {
      const double dt = params[1] - params[0];
      vs.Init((points[1].x - points[0].x) / dt, (points[1].y - points[0].y) / dt,
              (points[1].z - points[0].z) / dt);
      ve = vs;
    } else {
      ParabolaEnds(params.GetAddr(), points.GetAddr(), vs, ve);
    }
    return CreateNURBS4(points, params, vs, ve, false, true, true);
  }
  const std::vector<MbCartPoint3D> q = Targets(points, cls);
  std::vector<MbCartPoint3D> cp;
  std::vector<double> kn;
  if (!nurbs_alg::InterpolateNotAKnot(q.data(), params.GetAddr(), nt, cp, kn) || !FinitePoints(cp))
    return false;
  SetCubic(cp.data(), nullptr, int(cp.size()), kn.data(), int(kn.size()));
  return true;
}

bool MbNurbs3D::CreateNURBS4(const SArray<double>& wts, const SArray<MbCartPoint3D>& points,
                             SArray<double>& params, bool cls) {
  const int np = int(points.Count()), nt = int(params.Count());
  if (!CountsFit(np, nt, cls) || int(wts.Count()) != np) return false;
  for (unsigned i = 0; i < wts.Count(); ++i)
    if (!std::isfinite(wts[i])) return false;
  if (!nurbs_alg::StrictlyIncreasing(params.GetAddr(), nt)) return false;
  bool equal = true;
  for (unsigned i = 1; i < wts.Count(); ++i) equal = equal && wts[i] == wts[0];
  if (equal) {
    if (!CreateNURBS4(points, params, cls)) return false;
    for (unsigned i = 0; i < weights.Count(); ++i) weights[i] = wts[0];
    Refresh();
    return true;
  }
  if (cls && nt < 4) return false;
  std::vector<Hom<3>> h;
  h.reserve(size_t(nt) + 2);
  for (int i = 0; i < np; ++i) h.push_back(nurbs_alg::ToHom(points[unsigned(i)], wts[unsigned(i)]));
  // the caller's parameters are read, never edited: the extra nodes of a short input live here
  std::vector<double> t(params.begin(), params.end());
  if (nt == 2) {
    const double d = t[1] - t[0], t1 = t[0] + d / 3.0, t2 = t1 + d / 3.0;
    const Hom<3> a = h[0], b = h[1];
    h = {a, b * (1.0 / 3.0) + a * (2.0 / 3.0), b * (2.0 / 3.0) + a * (1.0 / 3.0), b};
    t = {t[0], t1, t2, t[1]};
  } else if (nt == 3) {
    const double h01 = t[1] - t[0], h02 = t[2] - t[0], h12 = t[2] - t[1];
    auto at = [&](double s) {
      const double l0 = (s - t[1]) * (s - t[2]) / (h01 * h02);
      const double l1 = -(s - t[0]) * (s - t[2]) / (h01 * h12);
      const double l2 = (s - t[0]) * (s - t[1]) / (h02 * h12);
      return h[0] * l0 + h[1] * l1 + h[2] * l2;
    };
    const double s1 = (t[0] + t[1]) / 2.0, s2 = (t[1] + t[2]) / 2.0;
    const Hom<3> m1 = at(s1), m2 = at(s2);
    h = {h[0], m1, h[1], m2, h[2]};
    t = {t[0], s1, t[1], s2, t[2]};
  }
  if (cls) h.push_back(h.front());
  std::vector<Hom<3>> cp;
  std::vector<double> kn;
  if (!nurbs_alg::InterpolateNotAKnot(h.data(), t.data(), int(t.size()), cp, kn)) return false;
  std::vector<MbCartPoint3D> pts(cp.size());
  std::vector<double> w(cp.size());
  for (size_t i = 0; i < cp.size(); ++i) {
    const double wi = cp[i].W();
    if (!(std::fabs(wi) >= Math3D::determinantMin)) {
      pts[i] = MbCartPoint3D(0.0, 0.0, 0.0);
      w[i] = Math3D::determinantMin;
    } else {
      const double r = 1.0 / wi;
      pts[i] = MbCartPoint3D(cp[i].c[0] * r, cp[i].c[1] * r, cp[i].c[2] * r);
      w[i] = wi;
    }
  }
  if (!FinitePoints(pts)) return false;
  SetCubic(pts.data(), w.data(), int(pts.size()), kn.data(), int(kn.size()));
  return true;
}

bool MbNurbs3D::CreateNURBS4(const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                             const MbVector3D& v1, const MbVector3D& v2, bool cls, bool startFirst,
                             bool endFirst) {
  const int np = int(points.Count()), nt = int(params.Count());
  if (!CountsFit(np, nt, cls)) return false;
  const std::vector<MbCartPoint3D> q = Targets(points, cls);
  std::vector<MbCartPoint3D> cp;
  std::vector<double> kn;
  if (!nurbs_alg::InterpolateEndConditions(q.data(), params.GetAddr(), nt, v1, v2, startFirst, endFirst, cp,
                                           kn) ||
      !FinitePoints(cp))
    return false;
  SetCubic(cp.data(), nullptr, int(cp.size()), kn.data(), int(kn.size()));
  return true;
}

bool MbNurbs3D::CreateNURBS4(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& tangents,
                             const SArray<double>& params, bool cls) {
  const int np = int(points.Count()), nt = int(params.Count());
  if (!CountsFit(np, nt, cls) || int(tangents.Count()) != np) return false;
  const std::vector<MbCartPoint3D> q = Targets(points, cls);
  std::vector<MbVector3D> v(tangents.begin(), tangents.end());
  if (cls && !v.empty()) v.push_back(v.front());
  std::vector<MbCartPoint3D> cp;
  std::vector<double> kn;
  if (!nurbs_alg::InterpolateTangents(q.data(), v.data(), params.GetAddr(), nt, cp, kn) || !FinitePoints(cp))
    return false;
  SetCubic(cp.data(), nullptr, int(cp.size()), kn.data(), int(kn.size()));
  return true;
}

void MbNurbs3D::SetCubic(const MbCartPoint3D* cp, const double* w, int n, const double* kn, int kc) {
  Refresh();
  pointList.Flush();
  weights.Flush();
  knots.Flush();
  endIntervals.Flush();
  pointList.Reserve(unsigned(n));
  weights.Reserve(unsigned(n));
  knots.Reserve(unsigned(kc));
  for (int i = 0; i < n; ++i) {
    pointList.Add(cp[i]);
    weights.Add(w != nullptr ? w[i] : 1.0);
  }
  for (int i = 0; i < kc; ++i) knots.Add(kn[i]);
  for (int j = 0; j < 3; ++j) endIntervals.Add(1.0);
  order = 4;
  closed = false;
  form = ncf_FreeForm;
  pointList.Adjust();
  weights.Adjust();
  knots.Adjust();
  endIntervals.Adjust();
  SyncCounts();
  Refresh();
}
