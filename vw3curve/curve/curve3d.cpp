// The curve interface: evaluation defaults, steps, lengths, box, polygon, isoclines, conversions.
#include "vw3curve/curve/curve3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"
#include "core/numeric/distance_along.h"
#include "core/numeric/gauss.h"
#include "core/numeric/newton.h"
#include "core/numeric/param_range.h"
#include "core/numeric/step.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/detail/smooth_stretches.h"
#include "platform/vw2math/curve/functions.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve_walk.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"

namespace {

// Room reserved for the polygon of a curve that is not a line, closed or open, and the growth
// step beyond it: what a typical walk of a display sag needs.
constexpr unsigned kClosedPolygonRoom = 70;
constexpr unsigned kOpenPolygonRoom = 40;
constexpr uint16_t kPolygonGrowth = 30;

// Newton steps of an extreme or an isocline point started inside one walk interval: the tangent
// turns there by at most the walk's angle, so more steps would only chase a stall that is none.
constexpr int kIsoclineNewtonBudget = 16;

// Integral of |_FirstDer| over [a, b] by the 7-point Gauss rule (taken positive whatever the order).
double GaussLength(const MbCurve3D& c, double a, double b) {
  MbVector3D d;
  return std::fabs(detail::GaussIntegral(a, b, [&](double u) {
    c._FirstDer(u, d);
    return d.Length();
  }));
}

// Common start of Step and DeviationStep. Returns true with `result` final when the parameter
// lies beyond an open curve; else fills the bounds and the sampling parameter t'.
bool StepRange(const MbCurve3D& c, double t, double& S, double& s, double& tp, double& result) {
  if (detail::StepRange(c.GetTMin(), c.GetTMax(), c.IsClosed(), Math3D::paramDeltaMin, t, S, s, result))
    return true;
  result = S;
  tp = t + s;
  return false;
}

// The stationary-point branch: a step of s when the curve moves again right after t', else S.
double StationaryStep(const MbCurve3D& c, double tp, double S, double s) {
  return detail::StationaryStep<MbVector3D>(c, tp, S, s, Math3D::lengthEpsilon);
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

MbCurve3D* MbCurve3D::CurveDuplicate() const { return Duplicate(); }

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

void MbCurve3D::_FirstDer(double t, MbVector3D& d) const { FirstDer(t, d); }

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

// Nurbs (both forms) and GetMap go through a temporary cubic spline: they are defined beside that
// class (vw3curve/freeform/curve_spline.cpp), which this layer cannot see.

MbCurve3D& MbCurve3D::GetBasisCurve() { return *this; }

MbCurve3D* MbCurve3D::Trimmed(double t1, double t2, int sense) const {
  MbCartPoint range = sense > 0 ? MbCartPoint(t1, t2) : MbCartPoint(t2, t1);
  bool whole = false, seam = false;
  double tmin = GetTMin();
  if (!CheckTrimmedRgn(tmin, GetTMax(), IsClosed(), range, whole, seam)) {
    double a = range.x, b = range.y;
    MbCartPoint3D pa, pb;
    PointOn(a, pa);
    PointOn(b, pb);
    return new MbLineSegment3D(pa, pb);
  }
  if (whole && std::fabs(range.x - tmin) < Math3D::paramRegion)
    return sense > 0 ? Duplicate() : InverseDuplicate();
  double a = sense > 0 ? range.x : range.y, b = sense > 0 ? range.y : range.x;
  // Without `same` the trimmed curve holds a duplicate and only reads this curve.
  return new MbTrimmedCurve3D(const_cast<MbCurve3D&>(*this), a, b, sense > 0 ? 1 : -1, false);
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

double MbCurve3D::GetMetricLength() const { return CalculateMetricLength(); }

void MbCurve3D::GetGabarit(MbCube& cube) { CalculateGabarit(cube); }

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
      if (prev[i] * cur[i] < detail::kFixedAngleRegion) {
        double m = 0.5 * (a + b);
        if (IsoclinalNewton(axes[i], kIsoclineNewtonBudget, m) == detail::newton_Found) {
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
  });
  cube = box;
}

double MbCurve3D::CalculateMetricLength() const { return CalculateLength(GetTMin(), GetTMax()); }

double MbCurve3D::GetLengthEvaluation() const {
  double sum = 0.0;
  curve_walk::WalkCurve(*this, GetTMin(), GetTMax(), [&](double a, double b) {
    double m = 0.5 * (a + b);
    MbVector3D d;
    FirstDer(m, d);
    sum += d.Length() * (b - a);
  });
  return sum;
}

double MbCurve3D::CalculateLength(double t1, double t2) const {
  detail::WalkBudget budget;
  return BudgetedLength(t1, t2, budget);
}

double MbCurve3D::BudgetedLength(double t1, double t2, detail::WalkBudget& budget) const {
  if (t1 > t2) std::swap(t1, t2);
  if (!(t2 - t1 > 0.0)) return 0.0;
  double sum = 0.0;
  // No quadrature interval crosses a break (a knot, a joint, an end): the speed may jump there.
  // The stretches share one cap: a range of many periods of a closed basis has thousands of them.
  SArray<double> bounds(0, 8);
  detail::SmoothStretches(*this, t1, t2, bounds, Math3D::paramEpsilon);
  for (unsigned i = 0; i + 1 < bounds.Count(); ++i)
    curve_walk::WalkCurve(*this, bounds[i], bounds[i + 1], budget,
                          [&](double a, double b) { sum += GaussLength(*this, a, b); });
  return sum;
}

bool MbCurve3D::IsDegenerate() const { return GetTMax() - GetTMin() < Math3D::paramEpsilon; }

bool MbCurve3D::IsStraight() const {
  int type = IsA();
  if (type == gt_LineSegment3D) return true;
  // Conics and spirals (with the unassigned codes between them and code 20) are never straight.
  if ((type >= gt_Circle3D && type <= gt_CurveSpiral) || type == 20) return false;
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
  detail::WalkEnd end = curve_walk::WalkCurve(*this, tq, tmax, [&](double, double b) {
    MbCartPoint3D s;
    double tb = b;
    PointOn(tb, s);
    if (!(s - p).Colinear(r)) {
      straight = false;
      return false;
    }
    return true;
  });
  return straight && end != detail::WalkEnd::Stopped && end != detail::WalkEnd::BadRange;
}

bool MbCurve3D::IsPlanar() const { return false; }

void MbCurve3D::ChangeCarrier(GeometricItem&, GeometricItem&) {}

void MbCurve3D::CalculatePolygon(double sag, MbPolygon3D& poly) {
  // Reserve once so that the polyline is built without repeated growth. The point-defined
  // curves (codes 22 to 26) reserve by their point count in their own base class.
  int type = IsA();
  unsigned room;
  if (type == gt_Line3D || type == gt_LineSegment3D) {
    room = 2;
  } else {
    room = IsClosed() ? kClosedPolygonRoom : kOpenPolygonRoom;
    if (poly.Delta() < kPolygonGrowth) poly.SetDelta(kPolygonGrowth);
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
    for (int i = 0; i < detail::kGaussPoints; ++i) {
      double x = mid + half * detail::kGaussNode[i];
      MbVector3D d;
      MbCartPoint3D p;
      double tx = x;
      FirstDer(tx, d);
      tx = x;
      PointOn(tx, p);
      double w = d.Length() * detail::kGaussWeight[i] * half;
      W += w;
      cx += w * p.x;
      cy += w * p.y;
      cz += w * p.z;
    }
  });
  if (W != 0.0) c.Init(cx / W, cy / W, cz / W);
}

bool MbCurve3D::DistanceAlong(double& t, double len, int sense) {
  const detail::DistanceTolerances tol{Math3D::paramRegion, Math3D::paramEpsilon, Math3D::deviateSag};
  auto length = [this](double a, double b) { return GaussLength(*this, a, b); };
  return detail::DistanceAlongWalk<MbVector3D>(*this, t, len, sense, tol, length);
}

int MbCurve3D::IsoclinalNewton(const MbVector3D& dir, int n, double& t) const {
  // The correction is bounded by kBreakRatio times the range share, not limited step by step; a
  // correction below kNearFactor tolerances near the end of the budget earns its one doubling.
  constexpr double kBreakRatio = 1000.0;
  constexpr double kNearFactor = 1e4;
  const double L = detail::kNewtonRangeShare * (GetTMax() - GetTMin());
  const double eps = GetTEpsilon(t);
  const double B = kNearFactor * eps;
  const int n0 = n;
  for (int i = 0;; ++i) {
    MbVector3D d1, d2;
    FirstDer(t, d1);
    SecondDer(t, d2);
    double f = dir * d1, g = dir * d2;
    double bound = std::fabs(kBreakRatio * g);
    if (g == 0.0 || std::fabs(f) >= bound * L)
      return detail::kFixedAngleRegion * d1.Length() > std::fabs(f) ? detail::newton_Found
                                                                    : detail::newton_Broken;
    double delta = f / g;
    if (std::fabs(delta) < eps) return detail::newton_Found;
    t -= delta;
    if (i + 2 >= n && std::fabs(delta) < B && n < 2 * n0) n *= 2;
    if (i >= n) return detail::newton_Budget;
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
    if (a * b < detail::kFixedAngleRegion) {
      double m = 0.5 * (ta + tb);
      if (IsoclinalNewton(dir, kIsoclineNewtonBudget, m) == detail::newton_Found)
        CheckParameter(params, m, region);
    }
    a = b;
  });
}

double MbCurve3D::GetRadius() const { return 0.0; }

int MbCurve3D::GetCount() const { return 8; }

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

double MbCurve3D::GetTEpsilon() const { return GetParamToUnit() * Math3D::metricEpsilon; }
double MbCurve3D::GetTEpsilon(double t) const { return GetParamToUnit(t) * Math3D::metricEpsilon; }
double MbCurve3D::GetTRegion() const { return GetParamToUnit() * Math3D::metricRegion; }
double MbCurve3D::GetTRegion(double t) const { return GetParamToUnit(t) * Math3D::metricRegion; }

bool MbCurve3D::SetInParamRegion(double& t) const {
  return detail::PutIntoRange(t, GetTMin(), GetTMax(), IsClosed(), Math3D::paramEpsilon);
}

void MbCurve3D::CheckParameter(SArray<double>& params, double t, double eps) const {
  detail::AppendUnique(params, t, eps);
}

void MbCurve3D::Read(reader& in, MbCurve3D* obj) { GeometricItem::Read(in, obj); }

void MbCurve3D::Write(writer& out, const MbCurve3D* obj) { GeometricItem::Write(out, obj); }

void MbCurve3D::AppendPolygon(double sag, MbPolygon3D& poly) const {
  double tmin = GetTMin(), tmax = GetTMax();
  MbCartPoint3D p;
  _PointOn(tmin, p);
  poly.Add(MbFloatPoint3D(p));
  detail::Walk(
      tmin, tmax, curve_walk::EndRule(Math3D::paramEpsilon), [&](double t) { return Step(t, sag); },
      [&](double, double b) {
        MbCartPoint3D q;
        _PointOn(b, q);
        // A long walk doubles the room rather than taking the array's capped steps, which would
        // copy the points again every thousand or so.
        if (poly.Count() == poly.Capacity()) poly.Reserve(std::max(poly.Count(), 16u));
        poly.Add(MbFloatPoint3D(q));
      });
  poly.Adjust();
}
