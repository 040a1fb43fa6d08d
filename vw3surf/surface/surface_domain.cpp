// The parameter rectangle of a surface: the side of a space point, the classification of parameter
// points, the crossings of parameter curves with the border lines and their periodic copies, and
// the corners, sides and border contour as 2D objects.
#include "vw3surf/surface/surface_domain.h"

#include <cmath>
#include <cstdint>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3surf/surface/surface.h"

namespace {

// Corner k taken cyclically into 1 ... 4, for any integer (no loop, so INT_MIN is as quick as 5).
int CornerIndex(int64_t k) { return static_cast<int>(((k - 1) % 4 + 4) % 4) + 1; }

MbCartPoint Corner(const MbSurface& s, int64_t k) {
  switch (CornerIndex(k)) {
  case 1:
    return MbCartPoint(s.GetUMin(), s.GetVMin());
  case 2:
    return MbCartPoint(s.GetUMax(), s.GetVMin());
  case 3:
    return MbCartPoint(s.GetUMax(), s.GetVMax());
  default:
    return MbCartPoint(s.GetUMin(), s.GetVMax());
  }
}

// A direction is walked period by period only when its period is a positive finite number: a
// touching direction of zero span has no copies to visit and is taken as open.
bool Periodic(bool touch, double period) { return touch && period > 0.0 && std::isfinite(period); }

// Appends the crossings of the curve with the lines x = c (vertical) or y = c, from c = start on by
// `step` (negative: towards smaller values) while `within(c)` holds; one line only when step is 0.
// Contacts where the curve runs along the line (its unit tangent's component across the line below
// region) are dropped. The number of lines is capped, so a period tiny against the curve's box ends.
template <class Within>
void LineCrossings(const MbCurve2D& curve, bool vertical, double start, double step, double region,
                   Within within, SArray<double>& found) {
  double c = start;
  for (int line = 0; line < detail::kMaxWalkIntervals && within(c); ++line) {
    const unsigned first = found.Count();
    if (vertical)
      curve.IntersectVertical(c, found);
    else
      curve.IntersectHorizontal(c, found);
    for (unsigned i = found.Count(); i-- > first;) {
      MbVector d;
      curve._FirstDer(found[i], d);
      const double l = d.Length();
      if (l != 0.0) d /= l;
      if (std::fabs(vertical ? d.x : d.y) < region) found.RemoveInd(i);
    }
    const double next = c + step;
    if (step == 0.0 || !(next != c)) break;
    c = next;
  }
}

// All crossings of the curve with the border lines and, in a touching direction, their periodic
// copies over the curve's box, added to `local`; then `local` (crossings and whatever it held)
// sorted and thinned by t.
void BorderCrossings(const MbSurface& s, const MbCurve2D& curve, double t, SArray<double>& local) {
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  const double ru = s.GetURegion(), rv = s.GetVRegion();
  const double pu = umax - umin, pv = vmax - vmin;
  const bool tu = Periodic(s.IsUTouch(), pu), tv = Periodic(s.IsVTouch(), pv);
  MbRect r;
  curve.AddYourGabaritTo(r);
  LineCrossings(
      curve, true, umin, tu ? -pu : 0.0, ru, [&](double c) { return c > r.left - ru; }, local);
  LineCrossings(
      curve, true, umax, tu ? pu : 0.0, ru, [&](double c) { return r.right + ru > c; }, local);
  LineCrossings(
      curve, false, vmin, tv ? -pv : 0.0, rv, [&](double c) { return c > r.bottom - rv; }, local);
  LineCrossings(
      curve, false, vmax, tv ? pv : 0.0, rv, [&](double c) { return r.top + rv > c; }, local);
  SortArray(local, t);
}

// The whole number of periods that brings x up to lo (positive) or down to hi (negative), as the
// repeated adding or subtracting of the period would; 0 when x is inside or not finite.
double PeriodsInto(double x, double lo, double hi, double period) {
  if (!std::isfinite(x)) return 0.0;
  double k = 0.0;
  if (x < lo) {
    k = std::ceil((lo - x) / period);
    if (x + k * period < lo) k += 1.0;
    if (k > 1.0 && x + (k - 1.0) * period >= lo) k -= 1.0;
  } else if (x > hi) {
    k = -std::ceil((x - hi) / period);
    if (x + k * period > hi) k -= 1.0;
    if (k < -1.0 && x + (k + 1.0) * period <= hi) k += 1.0;
  }
  return k;
}

// One period shift per parameter of `local`, appended to shifts: the multiple that brings the
// curve's point into the rectangle and, off the end of the curve, one period more across a seam
// the curve leaves on its outer side.
void BorderShifts(const MbSurface& s, const MbCurve2D& curve, double t, const SArray<double>& local,
                  SArray<MbVector>& shifts) {
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  const double ru = s.GetURegion(), rv = s.GetVRegion();
  const double pu = umax - umin, pv = vmax - vmin;
  const bool tu = Periodic(s.IsUTouch(), pu), tv = Periodic(s.IsVTouch(), pv);
  const double tmax = curve.GetTMax(), eps = Math3D::paramEpsilon;
  const unsigned n = local.Count();
  shifts.Reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    double ti = local[i], tn = local[i] + 0.0001;
    MbCartPoint p;
    MbVector d;
    curve.PointOn(ti, p);
    curve.FirstDer(tn, d);
    MbVector shift(0.0, 0.0);
    if (tu) {
      shift.x = PeriodsInto(p.x, umin - ru, umax + ru, pu) * pu;
      p.x += shift.x;
    }
    if (tv) {
      shift.y = PeriodsInto(p.y, vmin - rv, vmax + rv, pv) * pv;
      p.y += shift.y;
    }
    if (!(i + 1 == n && std::fabs(local[i] - tmax) < t)) {
      if (tu && std::fabs(p.x - umin) < ru && d.x < -eps) shift.x += pu;
      if (tu && std::fabs(p.x - umax) < ru && d.x > eps) shift.x -= pu;
      if (tv && std::fabs(p.y - vmin) < rv && d.y < -eps) shift.y += pv;
      if (tv && std::fabs(p.y - vmax) < rv && d.y > eps) shift.y -= pv;
    }
    shifts.Add(shift);
  }
}

double CrossingTolerance(const MbSurface& s, const MbCurve2D& curve) {
  return GetTRegion(curve, s.GetUEpsilon(), s.GetVEpsilon());
}

} // namespace

int PointClassification(const MbCartPoint& uv, double umin, double umax, double vmin, double vmax,
                        bool uclosed, bool vclosed, double ueps, double veps) {
  const double u = uv.x, v = uv.y;
  if (!std::isfinite(u) || !std::isfinite(v)) return -1;
  int cu = 1, cv = 1;
  if (std::fabs(u - umin) <= ueps || std::fabs(u - umax) <= ueps) cu = 0;
  if (std::fabs(v - vmin) <= veps || std::fabs(v - vmax) <= veps) cv = 0;
  if (!uclosed && (u < umin - ueps || u > umax + ueps)) cu = -1;
  if (!vclosed && (v < vmin - veps || v > vmax + veps)) cv = -1;
  return cu < cv ? cu : cv;
}

// ---- the operations every surface adds -------------------------------------------------------

void MbSurface::GetLimitPoint(int k, MbCartPoint3D& p) const {
  MbCartPoint uv = Corner(*this, k);
  PointOn(uv.x, uv.y, p);
}

void MbSurface::GetLimitPoint(int k, MbCartPoint& uv) const { uv = Corner(*this, k); }

int MbSurface::PointRelative(const MbCartPoint3D& p) const {
  double u = GetUMin(), v = GetVMin();
  // The projection's answer is not asked: a failed one still leaves its best candidate.
  NearPointProjection(p, u, v, true);
  MbVector3D n;
  MbCartPoint3D q;
  _Normal(u, v, n);
  _PointOn(u, v, q);
  MbVector3D d = p - q;
  const double l = d.Length();
  // Far from the surface the test is on the angle to the normal, near it on the height.
  if (l > 1.0) d /= l;
  const double s = n * d;
  if (std::fabs(s) > detail::kFixedAngleRegion) return s > 0.0 ? 1 : -1;
  return 0;
}

int MbSurface::PointClassification(const MbCartPoint& uv) const {
  return ::PointClassification(uv, GetUMin(), GetUMax(), GetVMin(), GetVMax(), IsUClosed(), IsVClosed(),
                               GetURegion(), GetVRegion());
}

double MbSurface::DistanceToBorder(const MbCartPoint& uv, double& eps) const {
  const double ru = GetURegion(), rv = GetVRegion();
  eps = ru > rv ? ru : rv;
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return -1e300;
  const double umin = GetUMin(), umax = GetUMax(), vmin = GetVMin(), vmax = GetVMax();
  const bool uopen = !IsUClosed(), vopen = !IsVClosed();
  const int c = ::PointClassification(uv, umin, umax, vmin, vmax, !uopen, !vopen, ru, rv);
  if (c == 0) return 0.0;
  const double u = uv.x, v = uv.y;
  if (c < 0) {
    if (u < umin && uopen) {
      if (v < vmin && vopen) return -uv.DistanceToPoint(MbCartPoint(umin, vmin));
      if (v > vmax && vopen) return -uv.DistanceToPoint(MbCartPoint(umin, vmax));
      return -std::fabs(u - umin);
    }
    if (u > umax && uopen) {
      if (v < vmin && vopen) return -uv.DistanceToPoint(MbCartPoint(umax, vmin));
      if (v > vmax && vopen) return -uv.DistanceToPoint(MbCartPoint(umax, vmax));
      return -std::fabs(u - umax);
    }
    if (v < vmin && vopen) return -std::fabs(v - vmin);
    if (v > vmax && vopen) return -std::fabs(v - vmax);
  }
  double d = std::fabs(u - GetUMin());
  d = std::fmin(d, std::fabs(u - GetUMax()));
  d = std::fmin(d, std::fabs(v - GetVMin()));
  d = std::fmin(d, std::fabs(v - GetVMax()));
  return c < 0 ? -d : d;
}

int MbSurface::CurveClassification(MbCurve2D& curve, SArray<double>& params, SArray<MbVector>& shifts) const {
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  if (!IsUTouch() && !IsVTouch()) {
    params.Add(tmin);
    params.Add(tmax);
    shifts.Add(MbVector(0.0, 0.0));
    shifts.Add(MbVector(0.0, 0.0));
    return static_cast<int>(params.Count());
  }
  // The ends are sorted in with the crossings in arrays of our own, so that what the caller's
  // arrays already hold stays as it was.
  const double t = CrossingTolerance(*this, curve);
  SArray<double> local;
  SArray<MbVector> localShifts;
  local.Add(tmin);
  local.Add(tmax);
  BorderCrossings(*this, curve, t, local);
  BorderShifts(*this, curve, t, local, localShifts);
  const unsigned n = local.Count();
  if (n < 2) {
    params.Add(tmin);
    params.Add(tmax);
    shifts.Add(localShifts[0]);
    shifts.Add(localShifts[0]);
    return static_cast<int>(params.Count());
  }
  params.Reserve(2 * (n - 1));
  shifts.Reserve(2 * (n - 1));
  for (unsigned i = 0; i + 1 < n; ++i) {
    params.Add(local[i]);
    params.Add(local[i + 1]);
    shifts.Add(localShifts[i]);
    shifts.Add(localShifts[i + 2 == n ? i + 1 : i]);
  }
  return static_cast<int>(params.Count());
}

MbContour* MbSurface::MakeContour(bool sense) const {
  const MbCartPoint c[4] = {Corner(*this, 1), Corner(*this, 2), Corner(*this, 3), Corner(*this, 4)};
  MbContour* contour = new MbContour();
  for (int i = 0; i < 4; ++i) {
    if (sense)
      contour->AddSegment(new MbLineSegment(c[i], c[(i + 1) % 4]));
    else
      contour->AddSegment(new MbLineSegment(c[(4 - i) % 4], c[3 - i]));
  }
  contour->SetClosed(true);
  return contour;
}

MbLineSegment* MbSurface::MakeSegment(int k, bool sense) const {
  const MbCartPoint a = Corner(*this, static_cast<int64_t>(k) + 1),
                    b = Corner(*this, static_cast<int64_t>(k) + 2);
  return sense ? new MbLineSegment(a, b) : new MbLineSegment(b, a);
}

// ---- helpers --------------------------------------------------------------------------------

int MbSurface::SurfaceBorderIntersection(MbCurve2D& curve, SArray<double>& params,
                                         SArray<MbVector>& shifts) const {
  // Sorted and thinned among themselves only: the caller's entries keep their order, and every
  // parameter appended gets exactly one shift.
  const double t = CrossingTolerance(*this, curve);
  SArray<double> local;
  SArray<MbVector> localShifts;
  BorderCrossings(*this, curve, t, local);
  BorderShifts(*this, curve, t, local, localShifts);
  params += local;
  shifts += localShifts;
  return static_cast<int>(local.Count());
}

MbCurve2D* MbSurface::MakeCurve(int a, int b) const {
  const MbCartPoint pa = Corner(*this, a), pb = Corner(*this, b);
  MbLineSegment* segment = new MbLineSegment(pa, pb);
  const double l = pa.DistanceToPoint(pb);
  // Parameter measured by length in the parameter plane.
  if (std::fabs(l - 1.0) > Math3D::paramEpsilon) return new MbReparamCurve(*segment, 0.0, l);
  return segment;
}
