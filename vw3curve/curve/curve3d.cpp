// The curve interface: evaluation defaults, steps, lengths, box, polygon, isoclines, conversions.
#include "vw3curve/curve/curve3d.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/functions.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/polygon3d.h"
#include "core/containers/sarray.h"
#include "vw3curve/curve/curve_refine.h"
#include "vw3curve/curve/curve_walk.h"

using curve_refine::kSignRegion;

namespace {

// 7-point Gauss-Legendre rule on [-1, 1], values as the system has always stored them.
const double kGaussNode[7] = {-0.949107912342759, -0.741531185599394, -0.405845151377397, 0.0,
                              0.405845151377397,  0.741531185599394,  0.949107912342759};
const double kGaussWeight[7] = {0.12948496616887,  0.279705391489277, 0.381830050505119, 0.417959183673469,
                                0.381830050505119, 0.279705391489277, 0.12948496616887};

// Integral of |_FirstDer| over [a, b] (taken positive whatever the order).
double GaussLength(const MbCurve3D& c, double a, double b) {
  double half = 0.5 * (b - a), mid = 0.5 * (a + b), sum = 0.0;
  MbVector3D d;
  for (int i = 0; i < 7; ++i) {
    c._FirstDer(mid + half * kGaussNode[i], d);
    sum += kGaussWeight[i] * d.Length();
  }
  return std::fabs(half * sum);
}

// Common start of Step and DeviationStep. Returns true with `result` final when the parameter
// lies beyond an open curve; else fills the bounds and the sampling parameter t'.
bool StepRange(const MbCurve3D& c, double t, double& S, double& s, double& tp, double& result) {
  double tmin = c.GetTMin(), tmax = c.GetTMax(), d = tmax - tmin;
  bool closed = c.IsClosed();
  S = (closed ? 0.05 : 0.25) * d;
  s = Math3D::paramDeltaMin * d;
  if (!closed) {
    if (t > tmax + s) {
      result = S;
      return true;
    }
    if (t < tmin - s) {
      result = tmin - t;
      return true;
    }
  }
  result = S;
  tp = t + s;
  return false;
}

// The stationary-point branch: a step of s when the curve moves again right after t', else S.
double StationaryStep(const MbCurve3D& c, double tp, double S, double s) {
  double t2 = (c.GetTMax() - s > tp) ? tp + s : tp - s;
  MbVector3D d;
  c.FirstDer(t2, d);
  return d.Length() > Math3D::lengthEpsilon ? s : S;
}

// Limits a step to [s, S]; a value that is not a number takes the minimum step.
double LimitStep(double r, double S, double s) {
  if (r > S) return S;
  if (!(r >= s)) return s;
  return r;
}

} // namespace

MbCurve3D::~MbCurve3D() {}

// ---- GeometricItem ------------------------------------------------------------------------

void MbCurve3D::CalculateMesh(double sag, MbMesh& mesh) {
  MbPolygon3D* poly = mesh.AddPolygon();
  if (poly != nullptr) CalculatePolygon(sag, *poly);
  mesh.item = this;
  mesh.itemType = mit_Curve3D;
}

void MbCurve3D::AddYourGabaritTo(MbCube& cube) {
  MbCube own;
  GetGabarit(own);
  if (!own.IsEmpty()) cube.IncludeCube(own);
}

// ---- small defaults ---------------------------------------------------------------------------

MbCurve3D* MbCurve3D::InverseDuplicate() const {
  MbCurve3D* copy = Duplicate();
  if (copy != nullptr) copy->Inverse();
  return copy;
}

MbCurve3D* MbCurve3D::CurveDuplicate() const {
  return Duplicate();
}

bool MbCurve3D::Scale(double sx, double sy, double sz, double&) {
  MbMatrix3D m;
  m.el[0][0] = sx;
  m.el[1][1] = sy;
  m.el[2][2] = sz;
  Transform(m);
  return false;
}

bool MbCurve3D::IsPeriodic() const {
  if (!IsClosed()) return false;
  double t1 = GetTMin(), t2 = GetTMax();
  MbCartPoint3D p1, p2;
  PointOn(t1, p1);
  PointOn(t2, p2);
  if (!(p1 == p2)) return false;
  t1 = GetTMin();
  t2 = GetTMax();
  MbVector3D d1, d2;
  FirstDer(t1, d1);
  FirstDer(t2, d2);
  return d1.Colinear(d2);
}

void MbCurve3D::Tangent(double& t, MbVector3D& v) const {
  FirstDer(t, v);
  v.Normalize();
}

void MbCurve3D::Normal(double& t, MbVector3D& v) const {
  MbVector3D T;
  Tangent(t, T);
  SecondDer(t, v);
  v -= T * (v * T);
  v.Normalize();
}

void MbCurve3D::BNormal(double& t, MbVector3D& v) const {
  MbVector3D T, N;
  Tangent(t, T);
  Normal(t, N);
  v = T | N;
  v.Normalize();
}

void MbCurve3D::_PointOn(double t, MbCartPoint3D& p) const {
  double tc = t;
  PointOn(tc, p);
  if ((t >= GetTMin() && t <= GetTMax()) || IsClosed()) return;
  MbVector3D d;
  FirstDer(tc, d);
  p += d * (t - tc);
}

void MbCurve3D::_FirstDer(double t, MbVector3D& d) const {
  FirstDer(t, d);
}

void MbCurve3D::_SecondDer(double t, MbVector3D& d) const {
  if (!IsClosed() && (t < GetTMin() || t > GetTMax())) {
    d.Init(0.0, 0.0, 0.0);
    return;
  }
  SecondDer(t, d);
}

void MbCurve3D::_ThirdDer(double t, MbVector3D& d) const {
  if (!IsClosed() && (t < GetTMin() || t > GetTMax())) {
    d.Init(0.0, 0.0, 0.0);
    return;
  }
  ThirdDer(t, d);
}

void MbCurve3D::_Tangent(double t, MbVector3D& v) const {
  FirstDer(t, v);
  v.Normalize();
}

void MbCurve3D::_Normal(double t, MbVector3D& v) const {
  MbVector3D T;
  _Tangent(t, T);
  SecondDer(t, v);
  v -= T * (v * T);
  v.Normalize();
}

void MbCurve3D::_BNormal(double t, MbVector3D& v) const {
  MbVector3D T, N;
  _Tangent(t, T);
  _Normal(t, N);
  v = T | N;
  v.Normalize();
}

// The conversions go through a temporary cubic spline built from the curve; until that class is
// in the library no conversion is made.
bool MbCurve3D::Nurbs(MbNurbs3D&, bool) const {
  return false;
}

bool MbCurve3D::Nurbs(MbNurbs3D&, double, double, int, bool) const {
  return false;
}

MbCurve3D& MbCurve3D::GetBasisCurve() {
  return *this;
}

MbCurve3D* MbCurve3D::Trimmed(double t1, double t2, int sense) const {
  MbCartPoint range = sense > 0 ? MbCartPoint(t1, t2) : MbCartPoint(t2, t1);
  bool whole = false, seam = false;
  double tmin = GetTMin();
  if (!CheckTrimmedRgn(tmin, GetTMax(), IsClosed(), range, whole, seam)) {
    // A degenerate range gives a line segment between PointOn(a) and PointOn(b); that class
    // is not in the library yet, so no curve is made.
    return nullptr;
  }
  if (whole && std::fabs(range.x - tmin) < Math3D::paramRegion)
    return sense > 0 ? Duplicate() : InverseDuplicate();
  // A proper piece is a trimmed curve over this one; that class is not in the library yet.
  return nullptr;
}

int MbCurve3D::ParamLocation(double t) const {
  if (t < GetTMin()) return -1;
  if (t > GetTMax()) return 1;
  return 0;
}

double MbCurve3D::Curvature(double t) const {
  MbVector3D d1, d2;
  _FirstDer(t, d1);
  _SecondDer(t, d2);
  double s = d1.Length2();
  if (Math3D::lengthEpsilon * Math3D::lengthEpsilon > s) return 0.0;
  double dd = d1 * d2;
  return std::sqrt(std::fabs(s * d2.Length2() - dd * dd) / (s * s * s));
}

// k = |c| / v^3 with c = D1 x D2, v = |D1|; c' = D1 x D3 and v' = (D1 . D2) / v give
// k' = (c . c') / (|c| v^3) - 3 |c| (D1 . D2) / v^5.
double MbCurve3D::CrvtDer(double t) const {
  MbVector3D d1, d2, d3;
  _FirstDer(t, d1);
  _SecondDer(t, d2);
  _ThirdDer(t, d3);
  double s = d1.Length2();
  if (Math3D::lengthEpsilon * Math3D::lengthEpsilon > s) return 0.0;
  MbVector3D c = d1 | d2, cd = d1 | d3;
  double cl = c.Length(), v = std::sqrt(s), v3 = s * v;
  if (cl / v3 < Math3D::lengthEpsilon) return 0.0;
  return (c * cd) / (cl * v3) - 3.0 * cl * (d1 * d2) / (v3 * s);
}

double MbCurve3D::Step(double t, double sag) const {
  double S, s, tp, result;
  if (StepRange(*this, t, S, s, tp, result)) return result;
  MbVector3D d1;
  FirstDer(tp, d1);
  double v = d1.Length();
  if (v > Math3D::lengthEpsilon) {
    MbVector3D d2;
    SecondDer(tp, d2);
    double k = (d1 | d2).Length() / (v * v * v);
    if (k > Math3D::lengthEpsilon) {
      double h = (0.5 / sag > k) ? std::sqrt(2.0 * sag / k - sag * sag) : 0.5 * sag;
      result = LimitStep(h / v, S, s);
    }
    return result;
  }
  return StationaryStep(*this, tp, S, s);
}

double MbCurve3D::DeviationStep(double t, double angle) const {
  double S, s, tp, result;
  if (StepRange(*this, t, S, s, tp, result)) return result;
  MbVector3D d1;
  FirstDer(tp, d1);
  double v = d1.Length();
  if (v > Math3D::lengthEpsilon) {
    MbVector3D d2;
    SecondDer(tp, d2);
    double w = (d1 | d2).Length() / (v * v);
    if (w > Math3D::lengthEpsilon * v) result = LimitStep(angle / w, S, s);
    return result;
  }
  return StationaryStep(*this, tp, S, s);
}

bool MbCurve3D::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  double tmin = GetTMin(), tmax = GetTMax();
  info.closed = IsClosed();
  info.period = info.closed ? tmax - tmin : 0.0;
  info.Reserve(2);
  if (!info.closed) {
    info.params.Add(tmin);
    info.items.Add(MbBreakItem(2));
    info.params.Add(tmax);
    info.items.Add(MbBreakItem(2));
  }
  return true;
}

double MbCurve3D::GetMetricLength() const {
  return CalculateMetricLength();
}

void MbCurve3D::GetGabarit(MbCube& cube) {
  CalculateGabarit(cube);
}

void MbCurve3D::CalculateGabarit(MbCube& cube) {
  double tmin = GetTMin(), tmax = GetTMax();
  double t = tmin;
  MbCartPoint3D p;
  PointOn(t, p);
  MbCube box(p, p);
  MbVector3D dPrev;
  t = tmin;
  FirstDer(t, dPrev);
  const MbVector3D axes[3] = {MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0),
                              MbVector3D(0.0, 0.0, 1.0)};
  curve_walk::WalkCurve(*this, tmin, tmax, [&](double a, double b) {
    MbCartPoint3D q;
    double tb = b;
    PointOn(tb, q);
    box.IncludePoint(q);
    MbVector3D d;
    tb = b;
    FirstDer(tb, d);
    const double prev[3] = {dPrev.x, dPrev.y, dPrev.z}, cur[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
      if (prev[i] * cur[i] < kSignRegion) {
        double m = 0.5 * (a + b);
        if (IsoclinalNewton(axes[i], 16, m) == 1) {
          MbCartPoint3D e;
          PointOn(m, e);
          // The extreme widens its own axis only: the other coordinates there are not extremes.
          const double ec[3] = {e.x, e.y, e.z};
          double* lo[3] = {&box.pmin.x, &box.pmin.y, &box.pmin.z};
          double* hi[3] = {&box.pmax.x, &box.pmax.y, &box.pmax.z};
          if (ec[i] < *lo[i]) *lo[i] = ec[i];
          if (ec[i] > *hi[i]) *hi[i] = ec[i];
        }
      }
    }
    dPrev = d;
    return true;
  });
  cube = box;
}

double MbCurve3D::CalculateMetricLength() const {
  return CalculateLength(GetTMin(), GetTMax());
}

double MbCurve3D::GetLengthEvaluation() const {
  double sum = 0.0;
  curve_walk::WalkCurve(*this, GetTMin(), GetTMax(), [&](double a, double b) {
    double m = 0.5 * (a + b);
    MbVector3D d;
    FirstDer(m, d);
    sum += d.Length() * (b - a);
    return true;
  });
  return sum;
}

double MbCurve3D::CalculateLength(double t1, double t2) const {
  if (t1 > t2) std::swap(t1, t2);
  if (!(t2 - t1 > 0.0)) return 0.0;
  double sum = 0.0;
  curve_walk::WalkCurve(*this, t1, t2, [&](double a, double b) {
    sum += GaussLength(*this, a, b);
    return true;
  });
  return sum;
}

bool MbCurve3D::IsDegenerate() const {
  return GetTMax() - GetTMin() < Math3D::paramEpsilon;
}

bool MbCurve3D::IsStraight() const {
  int type = IsA();
  if (type == gt_LineSegment3D) return true;
  if ((type >= 12 && type <= 18) || type == 20) return false;
  double tmin = GetTMin(), tmax = GetTMax();
  double t = tmin;
  MbCartPoint3D p, q;
  PointOn(t, p);
  double first = tmin + DeviationStep(tmin, Math3D::deviateSag);
  double half = 0.5 * (tmin + tmax);
  if (first > half) first = half;
  if (!std::isfinite(first)) return false;
  t = first;
  PointOn(t, q);
  bool atEnd = first >= tmax - Math3D::paramEpsilon;
  double tq = first;
  // Find the first point that differs from the start.
  if (q == p && !atEnd) {
    bool found = false;
    curve_walk::WalkCurve(*this, first, tmax, [&](double, double b) {
      double tb = b;
      PointOn(tb, q);
      tq = b;
      if (!(q == p)) {
        found = true;
        return false;
      }
      return true;
    });
    if (!found) return false;
  } else if (q == p) {
    return false;
  }
  if (tq >= tmax - Math3D::paramEpsilon) return false;
  MbVector3D r = q - p;
  bool straight = true;
  bool reached = curve_walk::WalkCurve(*this, tq, tmax, [&](double, double b) {
    MbCartPoint3D s;
    double tb = b;
    PointOn(tb, s);
    if (!(s - p).Colinear(r)) {
      straight = false;
      return false;
    }
    return true;
  });
  return straight && reached;
}

bool MbCurve3D::IsPlanar() const {
  return false;
}

void MbCurve3D::ChangeCarrier(GeometricItem&, GeometricItem&) {}

void MbCurve3D::CalculatePolygon(double sag, MbPolygon3D& poly) {
  // Reserve once so that the polyline is built without repeated growth. The point-defined
  // curves (codes 22 to 26) reserve by their point count in their own base class.
  int type = IsA();
  unsigned room;
  if (type == gt_Line3D || type == gt_LineSegment3D) {
    room = 2;
  } else {
    room = IsClosed() ? 70u : 40u;
    if (poly.Delta() < 30) poly.SetDelta(30);
  }
  poly.ReserveLarge(room);
  AppendPolygon(sag, poly);
}

void MbCurve3D::CalculateWeightCentre(MbCartPoint3D& c) {
  c.Init(0.0, 0.0, 0.0);
  double W = 0.0;
  double cx = 0.0, cy = 0.0, cz = 0.0;
  curve_walk::WalkCurve(*this, GetTMin(), GetTMax(), [&](double a, double b) {
    double half = 0.5 * (b - a), mid = 0.5 * (a + b);
    for (int i = 0; i < 7; ++i) {
      double x = mid + half * kGaussNode[i];
      MbVector3D d;
      MbCartPoint3D p;
      double tx = x;
      FirstDer(tx, d);
      tx = x;
      PointOn(tx, p);
      double w = d.Length() * kGaussWeight[i] * half;
      W += w;
      cx += w * p.x;
      cy += w * p.y;
      cz += w * p.z;
    }
    return true;
  });
  if (W != 0.0) c.Init(cx / W, cy / W, cz / W);
}

bool MbCurve3D::DistanceAlong(double& t, double len, int sense) {
  if (len == 0.0) return true;
  const double L = std::fabs(len);
  const double tmin = GetTMin(), tmax = GetTMax();
  const bool closed = IsClosed();
  double s = 0.0, q = t, n = t;
  bool forward = sense >= 0;
  int iter = 0;
  while (std::fabs(s - L) > Math3D::paramRegion * L && iter < 1000) {
    ++iter;
    double p = forward ? q + 0.005 : q - 0.005;
    MbVector3D d;
    _FirstDer(p, d);
    double v = d.Length();
    double h = v <= Math3D::paramEpsilon * L ? std::fabs(L - s) : std::fabs(L - s) / v;
    double D = DeviationStep(p, Math3D::deviateSag);
    if (h > D) {
      if (closed || (tmin <= p && p <= tmax))
        h = D;
      else if (D < 2.0 * h)
        h = 0.5 * h;
    }
    n = forward ? q + h : q - h;
    // A parameter that is no longer a number cannot be walked on: keep the last good one.
    if (!std::isfinite(n)) {
      t = q;
      return false;
    }
    if (std::fabs(q - n) < Math3D::paramEpsilon && 0.5 * std::fabs(s - L) > std::fabs(q - n) * v) {
      t = n;
      return false;
    }
    double g = GaussLength(*this, q, n);
    s = s < L ? s + g : s - g;
    q = n;
    forward = sense >= 0 ? (s < L) : (s >= L);
  }
  t = n;
  return iter < 1000;
}

int MbCurve3D::IsoclinalNewton(const MbVector3D& dir, int n, double& t) const {
  const double L = 0.1 * (GetTMax() - GetTMin());
  const double eps = GetTEpsilon(t);
  const double B = 1e4 * eps;
  const int n0 = n;
  for (int i = 0;; ++i) {
    MbVector3D d1, d2;
    FirstDer(t, d1);
    SecondDer(t, d2);
    double f = dir * d1, g = dir * d2;
    double bound = std::fabs(1000.0 * g);
    if (g == 0.0 || std::fabs(f) >= bound * L) return kSignRegion * d1.Length() > std::fabs(f) ? 1 : -1;
    double delta = f / g;
    if (std::fabs(delta) < eps) return 1;
    t -= delta;
    if (i + 2 >= n && std::fabs(delta) < B && n < 2 * n0) n *= 2;
    if (i >= n) return 0;
  }
}

void MbCurve3D::GetIsoclinal(const MbVector3D& dir, SArray<double>& params) const {
  const double region = GetTRegion();
  double tmin = GetTMin();
  MbVector3D T;
  Tangent(tmin, T);
  double a = T * dir;
  curve_walk::WalkCurve(*this, GetTMin(), GetTMax(), [&](double ta, double tb) {
    MbVector3D Tb;
    double t = tb;
    Tangent(t, Tb);
    double b = Tb * dir;
    if (a * b < kSignRegion) {
      double m = 0.5 * (ta + tb);
      if (IsoclinalNewton(dir, 16, m) == 1) CheckParameter(params, m, region);
    }
    a = b;
    return true;
  });
}

double MbCurve3D::GetRadius() const {
  return 0.0;
}

// The map goes through a temporary cubic spline built from the (trimmed) curve; until that
// class is in the library no map is made.
MbCurve2D* MbCurve3D::GetMap(const MbPlacement3D&, double, MbCartPoint*) const {
  return nullptr;
}

int MbCurve3D::GetCount() const {
  return 8;
}

double MbCurve3D::GetParamToUnit() const {
  double L = GetLengthEvaluation();
  return L > Math3D::metricRegion ? (GetTMax() - GetTMin()) / L : 1.0;
}

// ---- helpers --------------------------------------------------------------------------------

MbCartPoint3D MbCurve3D::PointOn(double& t) const {
  MbCartPoint3D p;
  PointOn(t, p);
  return p;
}

MbVector3D MbCurve3D::FirstDer(double& t) const {
  MbVector3D d;
  FirstDer(t, d);
  return d;
}

MbVector3D MbCurve3D::SecondDer(double& t) const {
  MbVector3D d;
  SecondDer(t, d);
  return d;
}

MbVector3D MbCurve3D::ThirdDer(double& t) const {
  MbVector3D d;
  ThirdDer(t, d);
  return d;
}

void MbCurve3D::GetLimitPoint(int n, MbCartPoint3D& p) const {
  double t = n > 1 ? GetTMax() : GetTMin();
  PointOn(t, p);
}

MbCartPoint3D MbCurve3D::GetLimitPoint(int n) const {
  MbCartPoint3D p;
  GetLimitPoint(n, p);
  return p;
}

double MbCurve3D::GetParamToUnit(double t) const {
  MbVector3D d;
  FirstDer(t, d);
  double v = d.Length();
  return v > Math3D::metricRegion ? 1.0 / v : 1.0;
}

double MbCurve3D::GetTEpsilon() const {
  return GetParamToUnit() * Math3D::metricEpsilon;
}
double MbCurve3D::GetTEpsilon(double t) const {
  return GetParamToUnit(t) * Math3D::metricEpsilon;
}
double MbCurve3D::GetTRegion() const {
  return GetParamToUnit() * Math3D::metricRegion;
}
double MbCurve3D::GetTRegion(double t) const {
  return GetParamToUnit(t) * Math3D::metricRegion;
}

bool MbCurve3D::SetInParamRegion(double& t) const {
  const double eps = Math3D::paramEpsilon;
  const double tmin = GetTMin(), tmax = GetTMax(), d = tmax - tmin;
  if (std::fabs(t - tmin) < eps) t = tmin;
  if (std::fabs(t - tmax) < eps) t = tmax;
  // A parameter or range that is not a number has no place in the range.
  if (!(d > eps) || !std::isfinite(t) || !std::isfinite(d)) return false;
  if (t < tmin) {
    if (IsClosed())
      t = t + d * (std::floor((tmin - t) / d) + 1.0);
    else
      t = tmin;
  } else if (t > tmax) {
    if (IsClosed())
      t = t - d * (std::floor((t - tmax) / d) + 1.0);
    else
      t = tmax;
  }
  return true;
}

void MbCurve3D::CheckParameter(SArray<double>& params, double t, double eps) const {
  for (unsigned i = 0, n = params.Count(); i < n; ++i)
    if (std::fabs(params[i] - t) < eps) return;
  params.Add(t);
}

void MbCurve3D::Read(reader& in, MbCurve3D* obj) {
  GeometricItem::Read(in, obj);
}

void MbCurve3D::Write(writer& out, const MbCurve3D* obj) {
  GeometricItem::Write(out, obj);
}

void MbCurve3D::AppendPolygon(double sag, MbPolygon3D& poly) const {
  double tmin = GetTMin(), tmax = GetTMax();
  MbCartPoint3D p;
  _PointOn(tmin, p);
  poly.Add(MbFloatPoint3D(p));
  curve_walk::Walk(
      tmin, tmax, Math3D::paramEpsilon, [&](double t) { return Step(t, sag); },
      [&](double, double b) {
        MbCartPoint3D q;
        _PointOn(b, q);
        poly.Add(MbFloatPoint3D(q));
        return true;
      });
  poly.Adjust();
}
