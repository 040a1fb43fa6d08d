// Projection of a point onto a curve and the tests built on it.
#include <algorithm>
#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "core/containers/sarray.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/curve_refine.h"

using curve_refine::Evaluate2;
using curve_refine::kSignRegion;

int MbCurve3D::PointProjectionNewton(const MbCartPoint3D& p, int n, double& t, bool ext) const {
  const curve_refine::CurveData c(*this, t);
  const bool notLine = c.notLine;
  const double L = c.L, eps = c.eps;
  const double B = 1000.0 * eps;
  const int n0 = n;
  double prev = 0.0;
  bool limited = false;
  for (int i = 0;; ++i) {
    MbCartPoint3D P;
    MbVector3D d1, d2;
    Evaluate2(*this, ext, t, P, d1, d2);
    MbVector3D r = P - p;
    double f = r * d1;
    double m = r * d2 + d1.Length2();
    double bound = std::fabs(1e4 * m) / (i + 1);
    if (m == 0.0 || (notLine && std::fabs(f) >= bound * L)) {
      double s = std::max(d1.Length(), 1.0);
      double dist = r.Length();
      if (s * eps > dist || (d1.Length() > 0.0001 && std::fabs(f) < kSignRegion)) return 1;
      return -1;
    }
    double delta = f / m;
    if (std::fabs(delta) < eps) return 1;
    if (CorrectNewtonParameter(delta, prev, L, i, notLine, 1.0)) limited = true;
    if (i + 2 >= n && (limited || std::fabs(delta) < B) && n < 2 * n0) n *= 2;
    t -= delta;
    if (i >= n) return 0;
  }
}

void MbCurve3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  const double tmin = GetTMin(), tmax = GetTMax();
  const bool closed = IsClosed();
  const double region = GetTRegion();
  const double pr = Math3D::paramRegion;
  double t = tmin;
  for (;;) {
    double h = DeviationStep(t, Math3D::deviateSag);
    // A step that is not finite and positive cannot carry the search on.
    if (!std::isfinite(h) || !(h > 0.0)) break;
    MbCartPoint3D pa, pb;
    MbVector3D ta, tb;
    _PointOn(t - h, pa);
    _Tangent(t - h, ta);
    _PointOn(t + h, pb);
    _Tangent(t + h, tb);
    MbVector3D ra = pa - p, rb = pb - p;
    double ga = ra * ta, gb = rb * tb;
    double la = ra.Length(), lb = rb.Length();
    bool start = ga * gb < kSignRegion * la * lb || la < pr || lb < pr ||
                 (ext && (std::fabs(t - tmin) < pr || std::fabs(t - tmax) < pr));
    if (start) {
      double u = t;
      if (PointProjectionNewton(p, 8, u, ext) == 1) {
        CorrectParameter(ext && !closed, closed, tmin, tmax, u, region);
        CheckParameter(params, u, region);
      }
    }
    if (t > tmax - region) break;
    double next = t + h;
    if (next > tmax) next = tmax;
    if (!(next > t)) break;
    t = next;
  }
  if (ext && !closed) {
    double ends[2] = {tmin - 2.0 * DeviationStep(tmin, Math3D::deviateSag),
                      tmax + 2.0 * DeviationStep(tmax, Math3D::deviateSag)};
    for (double u : ends) {
      if (PointProjectionNewton(p, 16, u, ext) == 1) {
        CorrectParameter(true, closed, tmin, tmax, u, region);
        CheckParameter(params, u, region);
      }
    }
  }
}

bool MbCurve3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  const double tmin = GetTMin(), tmax = GetTMax();
  const bool closed = IsClosed();
  double best = 1e300;
  // t is always an answer, even when no sample distance can be compared.
  t = tmin;
  double w = tmin;
  for (;;) {
    MbCartPoint3D q;
    _PointOn(w, q);
    double d = q.DistanceToPoint(p);
    if (d < best) {
      best = d;
      t = w;
    }
    // The end is tested before the step is taken: the last sample needs no step.
    if (w > tmax - Math3D::paramRegion) break;
    double h = DeviationStep(w, Math3D::deviateSag);
    double next = w + h;
    if (next > tmax) next = tmax;
    if (!std::isfinite(h) || !(next > w)) break;
    w = next;
  }
  double u = t;
  if (PointProjectionNewton(p, 16, u, ext) == 1) {
    // The region needs a walk of its own along the curve: taken only when it is used.
    CorrectParameter(ext, closed, tmin, tmax, u, GetTRegion());
    MbCartPoint3D P;
    MbVector3D d1;
    _PointOn(u, P);
    _FirstDer(u, d1);
    double v = std::max(d1.Length(), 0.0001);
    double d = P.DistanceToPoint(p);
    if ((1.0 + Math3D::paramRegion) * best >= d || v * Math3D::paramRegion > d) {
      t = u;
      return true;
    }
    return false;
  }
  MbCartPoint3D P;
  MbVector3D d1;
  _PointOn(t, P);
  _FirstDer(t, d1);
  double v = std::max(d1.Length(), 1.0);
  return v * Math3D::paramRegion > P.DistanceToPoint(p);
}

double MbCurve3D::DistanceToPoint(const MbCartPoint3D& p) const {
  double t = GetTMin();
  NearPointProjection(p, t, false);
  MbCartPoint3D q;
  PointOn(t, q);
  return q.DistanceToPoint(p);
}

bool MbCurve3D::IsPointOn(const MbCartPoint3D& p) const {
  double t = GetTMin();
  if (!NearPointProjection(p, t, false)) return false;
  MbCartPoint3D q;
  PointOn(t, q);
  MbVector3D d;
  FirstDer(t, d);
  return q.DistanceToPoint(p) <= d.Length() * Math3D::paramRegion;
}

bool MbCurve3D::IsSpaceSame(const MbCurve3D& other, bool ext) const {
  const double region = GetTRegion();
  const double tmax = GetTMax();
  double t = GetTMin();
  bool atEnd = false;
  for (;;) {
    MbCartPoint3D P;
    MbVector3D d1;
    curve_refine::PointAndDer(*this, t, P, d1);
    double u = other.GetTMin();
    other.NearPointProjection(P, u, ext);
    MbCartPoint3D Q;
    MbVector3D d2;
    other._PointOn(u, Q);
    other._FirstDer(u, d2);
    if (P.DistanceToPoint(Q) > region * (d1.Length() + d2.Length())) return false;
    if (atEnd) return true;
    double h = DeviationStep(t, 5.0 * Math3D::deviateSag);
    double next = t + h;
    // A step that cannot carry the walk on leaves only the end to be tested.
    if (!std::isfinite(h) || !(next > t) || next > tmax - 0.0001) {
      next = tmax;
      atEnd = true;
    }
    t = next;
  }
}
