// The NURBS forms of the lines and conics (exact, and the conics' approximate cubics): the
// conversions of the analytic curves, defined here because the curve layer cannot see the NURBS class.
#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

const double kTwoPi = 2.0 * M_PI;

// The order-2 curve from c(lo) to c(hi) over [lo, hi].
bool StraightNurbs(const MbCurve3D& c, double t1, double t2, double minLen, MbNurbs3D& nurbs) {
  if (!std::isfinite(t1) || !std::isfinite(t2) || !(std::fabs(t2 - t1) >= minLen)) return false;
  const double lo = std::min(t1, t2), hi = std::max(t1, t2);
  SArray<MbCartPoint3D> pts;
  MbCartPoint3D p;
  c._PointOn(lo, p);
  pts.Add(p);
  c._PointOn(hi, p);
  pts.Add(p);
  SArray<double> w, k;
  w.Add(1.0);
  w.Add(1.0);
  for (double v : {lo, lo, hi, hi}) k.Add(v);
  return nurbs.Init(2, false, pts, w, k, ncf_Straight);
}

// The rational quadratic form of the conic c(t) = centre + X cos t + Y sin t from a over the angle d
// > 0, in pieces of at most a quarter turn; the knots are the angles of the joints.
bool ConicNurbs(const MbCurve3D& c, const MbCartPoint3D& centre, double a, double d, NurbsCurveForm frm,
                MbNurbs3D& nurbs) {
  if (!std::isfinite(a) || !std::isfinite(d) || !(d > Math3D::paramEpsilon)) return false;
  const int k = std::max(1, int(std::ceil(d / (0.5 * M_PI) - Math3D::paramEpsilon)));
  const double step = d / k, cosHalf = std::cos(0.5 * step);
  SArray<MbCartPoint3D> pts;
  SArray<double> w, kts;
  MbCartPoint3D p;
  for (int i = 0; i < 3; ++i) kts.Add(a);
  c._PointOn(a, p);
  pts.Add(p);
  w.Add(1.0);
  for (int i = 0; i < k; ++i) {
    const double s = a + step * i, e = (i + 1 == k) ? a + d : a + step * (i + 1);
    MbCartPoint3D mid;
    c._PointOn(0.5 * (s + e), mid);
    // the tangents at both ends meet on the ray through the middle point, 1 / cos(step / 2) as far
    pts.Add(MbCartPoint3D(centre.x + (mid.x - centre.x) / cosHalf, centre.y + (mid.y - centre.y) / cosHalf,
                          centre.z + (mid.z - centre.z) / cosHalf));
    w.Add(cosHalf);
    c._PointOn(e, p);
    pts.Add(p);
    w.Add(1.0);
    const int reps = (i + 1 == k) ? 3 : 2;
    for (int j = 0; j < reps; ++j) kts.Add(e);
  }
  return nurbs.Init(3, false, pts, w, kts, frm);
}

// The piece from t1 to t2 forwards (sense >= 1) or backwards, taken modulo the turn.
bool ConicPiece(const MbCurve3D& c, const MbCartPoint3D& centre, double t1, double t2, int sense,
                NurbsCurveForm frm, MbNurbs3D& nurbs) {
  if (!std::isfinite(t1) || !std::isfinite(t2)) return false;
  double d = sense >= 1 ? t2 - t1 : t1 - t2;
  d = std::fmod(d, kTwoPi);
  if (d <= Math3D::paramEpsilon) d += kTwoPi;
  if (sense >= 1) return ConicNurbs(c, centre, t1, d, frm, nurbs);
  if (!ConicNurbs(c, centre, t2, d, frm, nurbs)) return false;
  nurbs.Inverse();
  return true;
}

// The approximate form of a conic: the cubic through its points from start to end at parameters
// step(t) apart (the last one end, which a parameter within 0.001 of it becomes), with the conic's
// first derivatives at both ends. start and end are t1 and t2 (t2 and t1 for sense < 1, the result
// then reversed), checked by CheckTrimmedRgn over the turn; a piece across the seam ends beyond 2pi.
// False, nurbs untouched, for a range it refuses or an interpolation that fails.
template <class Step>
bool ApproxConicNurbs(const MbCurve3D& c, double t1, double t2, int sense, Step step, MbNurbs3D& nurbs) {
  const bool reversed = sense < 1;
  MbCartPoint range(reversed ? t2 : t1, reversed ? t1 : t2);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(0.0, kTwoPi, true, range, whole, seam)) return false;
  const double start = range.x, end = seam ? range.y + kTwoPi : range.y;
  const unsigned room = unsigned((end - start) * 12.5 + 2.0);
  SArray<MbCartPoint3D> points(room, 2);
  SArray<double> params(room, 2);
  MbCartPoint3D p;
  // Steps of a conic are a good fraction of a radian; the cap only stops a step that is not.
  const int kMaxPoints = 4096;
  double t = start;
  for (int i = 0;; ++i) {
    if (i == kMaxPoints) return false;
    c._PointOn(t, p);
    points.Add(p);
    params.Add(t);
    if (t == end) break;
    const double h = step(t);
    if (!(h > 0.0) || !std::isfinite(h)) return false;
    t += h;
    if (t > end - 0.001) t = end;
  }
  MbVector3D d1, d2;
  c._FirstDer(start, d1);
  c._FirstDer(end, d2);
  if (!nurbs.CreateNURBS4(points, params, d1, d2, false, true, true)) return false;
  if (reversed) nurbs.Inverse();
  return true;
}

} // namespace

bool MbLine3D::Nurbs(MbNurbs3D&, bool) const { return false; }

bool MbLine3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int, bool) const {
  return StraightNurbs(*this, t1, t2, Math3D::paramEpsilon, nurbs);
}

bool MbLineSegment3D::Nurbs(MbNurbs3D& nurbs, bool) const { return Nurbs(nurbs, 0.0, 1.0, 1, false); }

bool MbLineSegment3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int, bool) const {
  return StraightNurbs(*this, t1, t2, Math3D::paramEpsilon, nurbs);
}

bool MbCircle3D::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  if (approx) return Nurbs(nurbs, 0.0, kTwoPi, 1, true);
  return ConicNurbs(*this, position.origin, 0.0, kTwoPi, ncf_Circle, nurbs);
}

bool MbCircle3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  if (approx)
    return ApproxConicNurbs(
        *this, t1, t2, sense, [](double) { return 0.08; }, nurbs);
  return ConicPiece(*this, position.origin, t1, t2, sense, ncf_Circle, nurbs);
}

bool MbEllipse3D::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  if (approx) return Nurbs(nurbs, 0.0, kTwoPi, 1, true);
  return ConicNurbs(*this, position.origin, 0.0, kTwoPi, ncf_Ellipse, nurbs);
}

bool MbEllipse3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  if (!approx) return ConicPiece(*this, position.origin, t1, t2, sense, ncf_Ellipse, nurbs);
  const double A = std::fabs(radiusA) * position.axisX.Length(),
               B = std::fabs(radiusB) * position.axisY.Length();
  if (A < Math3D::lengthEpsilon && B < Math3D::lengthEpsilon) return false;
  // Steps by the size of the ellipse at t, so that each cubic piece keeps within tol of it.
  const double tol = (A + B) * 1.92e-5;
  auto step = [A, B, tol](double t) {
    const double n = std::max(std::hypot(A * std::cos(t), B * std::sin(t)), Math3D::lengthEpsilon);
    return std::max(std::pow(tol / n, 0.25), Math3D::paramRegion);
  };
  return ApproxConicNurbs(*this, t1, t2, sense, step, nurbs);
}

bool MbTrimmedCurve3D::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  // the basis's piece runs upwards; a piece against the basis is then reversed
  MbNurbs3D piece;
  const double lo = std::min(trim1, trim2), hi = std::max(trim1, trim2);
  if (!basisCurve->Nurbs(piece, lo, hi, 1, approx)) return false;
  if (sense < 0) piece.Inverse();
  piece.SetLimitParam(0.0, GetTMax());
  nurbs.Init(piece);
  nurbs.Refresh();
  return true;
}

bool MbTrimmedCurve3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sns, bool approx) const {
  const double w1 = GetBasisParameter(t1), w2 = GetBasisParameter(t2);
  return basisCurve->Nurbs(nurbs, w1, w2, sns * sense, approx);
}

namespace {

// Joins the NURBS of a contour's pieces in order: the first piece that converts fills the result,
// each later one is appended smoothly, pieces that do not convert are left out.
class PieceJoin {
public:
  explicit PieceJoin(bool approx) : approx_(approx) {}
  void Whole(const MbCurve3D& c) {
    if (!any_)
      any_ = c.Nurbs(joined_, approx_);
    else if (c.Nurbs(piece_, approx_))
      joined_.AddCurve(piece_, true);
  }
  void Part(const MbCurve3D& c, double t1, double t2) {
    if (!(t2 - t1 > Math3D::paramRegion)) return;
    if (!any_)
      any_ = c.Nurbs(joined_, t1, t2, 1, approx_);
    else if (c.Nurbs(piece_, t1, t2, 1, approx_))
      joined_.AddCurve(piece_, true);
  }
  bool Any() const { return any_; }
  MbNurbs3D& Joined() { return joined_; }

private:
  bool approx_;
  bool any_ = false;
  MbNurbs3D joined_;
  MbNurbs3D piece_;
};

} // namespace

bool MbContour3D::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  PieceJoin join(approx);
  for (const MbCurve3D* s : segments) join.Whole(*s);
  if (!join.Any()) return false;
  MbNurbs3D& joined = join.Joined();
  joined.SetLimitParam(0.0, joined.GetTMax() - joined.GetTMin());
  nurbs.Init(joined);
  nurbs.Refresh();
  return true;
}

bool MbContour3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  const unsigned n = segments.Count();
  if (n == 0) return false;
  MbCartPoint range(sense < 1 ? t2 : t1, sense < 1 ? t1 : t2);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(0.0, GetTMax(), IsClosed(), range, whole, seam)) return false;
  double T1 = range.x, T2 = range.y, u1 = 0.0, u2 = 0.0;
  const int i = FindSegment(T1, u1), j = FindSegment(T2, u2);
  if (i < 0 || j < 0) return false;
  const MbCurve3D& si = *segments[unsigned(i)];
  const MbCurve3D& sj = *segments[unsigned(j)];
  if (!seam && i == j) {
    MbNurbs3D piece;
    if (!si.Nurbs(piece, u1, u2, 1, approx)) return false;
    // run backwards as the pieces of several segments are
    if (sense < 1) piece.Inverse();
    nurbs.Init(piece);
    nurbs.Refresh();
    return true;
  }
  PieceJoin join(approx);
  join.Part(si, u1, si.GetTMax());
  const unsigned end = seam ? n : unsigned(j);
  for (unsigned k = unsigned(i) + 1; k < end; ++k) join.Whole(*segments[k]);
  if (seam)
    for (unsigned k = 0; k < unsigned(j); ++k) join.Whole(*segments[k]);
  join.Part(sj, sj.GetTMin(), u2);
  if (!join.Any()) return false;
  MbNurbs3D& joined = join.Joined();
  joined.SetLimitParam(T1, T1 + joined.GetTMax() - joined.GetTMin());
  if (sense < 1) joined.Inverse();
  nurbs.Init(joined);
  nurbs.Refresh();
  return true;
}

bool MbReparamCurve3D::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  MbNurbs3D whole;
  if (!basisCurve->Nurbs(whole, approx)) return false;
  whole.SetLimitParam(GetTMin(), GetTMax());
  nurbs.Init(whole);
  nurbs.Refresh();
  return true;
}

bool MbReparamCurve3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sns, bool approx) const {
  MbNurbs3D piece;
  if (!basisCurve->Nurbs(piece, BasisParameter(t1), BasisParameter(t2), sns, approx)) return false;
  piece.SetLimitParam(std::min(t1, t2), std::max(t1, t2));
  nurbs.Init(piece);
  nurbs.Refresh();
  return true;
}

bool MbPlaneCurve::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  MbNurbs flat;
  if (!curve->Nurbs(flat, approx)) return false;
  MbNurbs3D placed;
  placed.Init(flat, position);
  placed.SetLimitParam(GetTMin(), GetTMax());
  nurbs.Init(placed);
  nurbs.Refresh();
  return true;
}

bool MbPlaneCurve::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sns, bool approx) const {
  MbNurbs flat;
  if (!curve->Nurbs(flat, t1, t2, sns, approx)) return false;
  MbNurbs3D placed;
  placed.Init(flat, position);
  placed.SetLimitParam(std::min(t1, t2), std::max(t1, t2));
  nurbs.Init(placed);
  nurbs.Refresh();
  return true;
}
