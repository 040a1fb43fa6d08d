// The ruled surface: construction, evaluation, the surface's answers, iso-curves, the common-
// parameter spline form, the box and the record.
#include "vw3surf/swept/ruled_surface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/held_basis3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/detail/section_nurbs.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/detail/break_nodes.h"
#include "vw3surf/swept/detail/swept_param.h"

namespace {

// IsSame, IsEqual and SetEqual compare this code before their static_cast, so it has to stay
// different from the code of every other item class they can be handed.
constexpr int kRuledTypeCode = 61;
constexpr int kVCount = 8;
// The distance from a point end within which the pole normal is taken.
constexpr double kPoleNormalReach = 1e-8;
// Refinement rounds of the interpolation parameter lists.
constexpr int kInterpolationRounds = 3;

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

const MbPlaneCurve* AsPlaneCurve(const MbCurve3D& c) { return dynamic_cast<const MbPlaneCurve*>(&c); }

// The test goes by type and not by size: a very short space curve does not count as a point end.
// GetPoleVMin, GetPoleVMax, IsPole and PoleNormal all rest on this answer.
bool IsPointEnd(const MbCurve3D& c) {
  const MbPlaneCurve* plane = AsPlaneCurve(c);
  return plane != nullptr && plane->GetCurve().IsA() == mt_PointCurve;
}

// The 3D curve of the kind of a plane curve's 2D curve (MakeCurve3D), or c itself, held by one
// count for the caller to release; null when the conversion gives nothing.
MbCurve3D* HeldSpaceCurve(MbCurve3D& c) {
  // When c itself is passed through, the extra count is simply taken back by the caller's Release.
  // A newly converted curve is dropped by that same Release unless something else has taken a
  // count on it by then, so callers can treat both cases alike.
  MbCurve3D* space = &c;
  if (const MbPlaneCurve* plane = AsPlaneCurve(c))
    space = MakeCurve3D(plane->GetCurve(), plane->GetPlacement());
  if (space != nullptr) ++space->useCount;
  return space;
}

// The interpolation parameters of c mapped onto [ua, ub]; false when c gives fewer than two.
bool InterpolationList(const MbCurve3D& c, double ua, double ub, SArray<double>& list) {
  // The points and the closed flag are outputs the call has to be given, but they are discarded;
  // the parameter list alone is used.
  SArray<MbCartPoint3D> points;
  bool closed = false;
  CrtIntrpltnPr(kInterpolationRounds, Math::LengthEps, c, points, list, closed);
  // A list of one parameter has no span to stretch onto [ua, ub], so it is refused before
  // SetLimitParam.
  if (list.Count() < 2) return false;
  SetLimitParam(list, ua, ub);
  return true;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbRuledSurface::MbRuledSurface(MbCurve3D& c1, MbCurve3D& c2, bool same)
    : MbSweptSurface(c1, same), curve2(detail::HoldBasis(c2, same)), tmin2(0.0), tscale(0.0),
      standIn2(false) {
  // The limits depend on both curves (uclosed, tscale), so they are taken in the body, once the
  // base has set curve and the initialiser list has set curve2.
  TakeLimits();
}

// standIn2 is copied with the rest, so the copy of a surface whose record gave no second curve
// still reports SecondCurveRead as false and still gets null from Nurbs.
MbRuledSurface::MbRuledSurface(const MbRuledSurface& other)
    : MbSweptSurface(other), curve2(detail::HoldBasis(*other.curve2, false)), tmin2(other.tmin2),
      tscale(other.tscale), standIn2(other.standIn2) {}

// With tscale 0, Second(u) gives tmin2 for every u. These values are provisional: Read calls
// TakeLimits once the record has been taken in.
MbRuledSurface::MbRuledSurface(TapeInit tag)
    : MbSweptSurface(tag), curve2(detail::HoldStandInBasis()), tmin2(0.0), tscale(0.0), standIn2(true) {}

MbRuledSurface::~MbRuledSurface() {
  curve2->Release();
  curve2 = nullptr;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbRuledSurface::IsA() const { return kRuledTypeCode; }

MbRuledSurface* MbRuledSurface::Duplicate() const { return new MbRuledSurface(*this); }

bool MbRuledSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbRuledSurface& o = static_cast<const MbRuledSurface&>(other);
  return curve->IsSame(*o.curve) && curve2->IsSame(*o.curve2);
}

bool MbRuledSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbRuledSurface& o = static_cast<const MbRuledSurface&>(other);
  return curve->IsEqual(*o.curve) && curve2->IsEqual(*o.curve2);
}

bool MbRuledSurface::SetEqual(const GeometricItem& other) {
  // This test comes before any change, which is what leaves the surface untouched when false is
  // returned. It also makes the static_cast below valid, since IsEqual has compared the type
  // codes.
  if (!IsEqual(other)) return false;
  const MbRuledSurface& o = static_cast<const MbRuledSurface&>(other);
  Init_(o); // the form curve and the box
  // A curve that cannot take the other's shape is replaced by a duplicate of it.
  if (curve2 != o.curve2 && !curve2->SetEqual(*o.curve2))
    detail::ReplaceBasis(curve2, *o.curve2->Duplicate());
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  uclosed = o.uclosed;
  vclosed = o.vclosed;
  tmin2 = o.tmin2;
  tscale = o.tscale;
  standIn2 = o.standIn2;
  return true;
}

// The limits, tmin2 and tscale are left alone, which is right as long as the curves keep their
// parameter ranges. A change that alters a range has to be followed by TakeLimits, or Second(u)
// would point at the wrong place on curve2.
void MbRuledSurface::Transform(const MbMatrix3D& matrix) {
  curve->Transform(matrix);
  curve2->Transform(matrix);
  gabarit.SetEmpty();
}

void MbRuledSurface::Move(const MbVector3D& shift) {
  curve->Move(shift);
  curve2->Move(shift);
  // A shifted axis-aligned box is still the exact box, so it can be moved along. After a rotation
  // or a general matrix it would no longer fit, so Transform and Rotate empty it.
  detail::MoveGabarit(gabarit, shift);
}

void MbRuledSurface::Rotate(const MbAxis3D& axis, double angle) {
  curve->Rotate(axis, angle);
  curve2->Rotate(axis, angle);
  gabarit.SetEmpty();
}

// ---- evaluation -----------------------------------------------------------------------------

void MbRuledSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  MbCartPoint3D p1, p2;
  // The first curve comes first because it may correct u in place, and Second(u) must see the
  // corrected value; otherwise the two ends of the ruling would belong to different u. The other
  // correcting forms keep the same order.
  curve->PointOn(u, p1);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  // With C1 over [0, 2] and C2 over [5, 9], tscale is 2 and tmin2 is 5, so u = 1 gives t = 7. The
  // local t also keeps any correction made by curve2 out of the caller's u.
  double t = Second(u);
  curve2->PointOn(t, p2);
  const double w = Share(v);
  p = p1 * (1.0 - w) + p2 * w;
}

void MbRuledSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->FirstDer(u, d1);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  double t = Second(u);
  curve2->FirstDer(t, d2);
  const double w = Share(v);
  // By the chain rule, the derivative of C2(t2(u)) in u carries one factor tscale. With tscale 2
  // and v = 0.5 the result is 0.5 d1 + 1.0 d2. The second derivative takes tscale squared and the
  // third tscale cubed.
  d = d1 * (1.0 - w) + d2 * (w * tscale);
}

void MbRuledSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  MbCartPoint3D p1, p2;
  curve->PointOn(u, p1);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  double t = Second(u);
  curve2->PointOn(t, p2);
  // The ruling is linear in v, so this does not depend on v. The clamp of v above matters just for
  // the value handed back to the caller.
  d = (p2 - p1) * Speed();
}

void MbRuledSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->SecondDer(u, d1);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  double t = Second(u);
  curve2->SecondDer(t, d2);
  const double w = Share(v);
  d = d1 * (1.0 - w) + d2 * (w * tscale * tscale);
}

void MbRuledSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->FirstDer(u, d1);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  double t = Second(u);
  curve2->FirstDer(t, d2);
  // This is DeriveU differentiated in v: the shares (1 - w) and w turn into -Speed() and +Speed(),
  // which leaves the difference of the two curve derivatives.
  d = (d2 * tscale - d1) * Speed();
}

void MbRuledSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->ThirdDer(u, d1);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  double t = Second(u);
  curve2->ThirdDer(t, d2);
  const double w = Share(v);
  d = d1 * (1.0 - w) + d2 * (w * tscale * tscale * tscale);
}

void MbRuledSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->SecondDer(u, d1);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  double t = Second(u);
  curve2->SecondDer(t, d2);
  d = (d2 * (tscale * tscale) - d1) * Speed();
}

void MbRuledSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  // The result is zero whatever the parameters are, but callers of the correcting forms also get u
  // and v back corrected, so the call cannot be dropped.
  CheckParam(u, v);
  d = Zero();
}

void MbRuledSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbRuledSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbRuledSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbRuledSurface::Normal(double& u, double& v, MbVector3D& n) const {
  CheckParam(u, v);
  // PoleNormal comes first because at a point end the u derivative vanishes and the general normal
  // would have no direction there. It works on parameters that CheckParam has already brought into
  // range.
  if (!PoleNormal(u, v, true, n)) MbSurface::Normal(u, v, n);
}

void MbRuledSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  MbCartPoint3D p1, p2;
  // The extending forms take u and v by value and correct nothing. v = 1.5 gives w = 1.5, hence p
  // = -0.5 p1 + 1.5 p2, a point on the straight continuation beyond curve2.
  curve->_PointOn(u, p1);
  curve2->_PointOn(Second(u), p2);
  const double w = Share(v);
  p = p1 * (1.0 - w) + p2 * w;
}

void MbRuledSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->_FirstDer(u, d1);
  curve2->_FirstDer(Second(u), d2);
  const double w = Share(v);
  d = d1 * (1.0 - w) + d2 * (w * tscale);
}

void MbRuledSurface::_DeriveV(double u, double, MbVector3D& d) const {
  MbCartPoint3D p1, p2;
  curve->_PointOn(u, p1);
  curve2->_PointOn(Second(u), p2);
  d = (p2 - p1) * Speed();
}

void MbRuledSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->_SecondDer(u, d1);
  curve2->_SecondDer(Second(u), d2);
  const double w = Share(v);
  d = d1 * (1.0 - w) + d2 * (w * tscale * tscale);
}

void MbRuledSurface::_DeriveVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbRuledSurface::_DeriveUV(double u, double, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->_FirstDer(u, d1);
  curve2->_FirstDer(Second(u), d2);
  d = (d2 * tscale - d1) * Speed();
}

void MbRuledSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->_ThirdDer(u, d1);
  curve2->_ThirdDer(Second(u), d2);
  const double w = Share(v);
  d = d1 * (1.0 - w) + d2 * (w * tscale * tscale * tscale);
}

void MbRuledSurface::_DeriveUUV(double u, double, MbVector3D& d) const {
  MbVector3D d1, d2;
  curve->_SecondDer(u, d1);
  curve2->_SecondDer(Second(u), d2);
  d = (d2 * (tscale * tscale) - d1) * Speed();
}

void MbRuledSurface::_DeriveUVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbRuledSurface::_DeriveVVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbRuledSurface::_NormalV(double, double, MbVector3D& d) const { d = Zero(); }

void MbRuledSurface::_Normal(double u, double v, MbVector3D& n) const {
  if (!PoleNormal(u, v, false, n)) MbSurface::_Normal(u, v, n);
}

// ---- the surface's answers ------------------------------------------------------------------

bool MbRuledSurface::IsPlanar() const {
  // Two straight curves are not enough, since skew lines span a twisted surface. The limit point
  // check settles that case, and it is reached after both cheaper tests have passed.
  return curve->IsStraight() && curve2->IsStraight() && CheckPlaneByLimitPoints();
}

bool MbRuledSurface::GetCylinderAxis(MbAxis3D& axis) const {
  // A plane first curve decides alone: its answer is returned even when it is false, and the
  // second curve is asked just when the first is not a plane curve.
  if (const MbPlaneCurve* plane = AsPlaneCurve(*curve)) return plane->GetPlaneCurveAxis(axis);
  if (const MbPlaneCurve* plane = AsPlaneCurve(*curve2)) return plane->GetPlaneCurveAxis(axis);
  return false;
}

int MbRuledSurface::GetUCount() const { return std::max(curve->GetCount(), curve2->GetCount()); }

int MbRuledSurface::GetVCount() const { return kVCount; }

double MbRuledSurface::StepU(double u, double, double sag) const {
  const double h1 = curve->Step(u, sag);
  // A zero tscale (a form curve of zero span) leaves the second curve out: no step divides by it.
  if (tscale == 0.0) return h1;
  // curve2 answers in its own parameter t, and dividing by tscale turns that into a step in u.
  // With tscale 2, a step of 1.0 in t is 0.5 in u. The smaller step keeps both curves within the
  // sag.
  return std::min(h1, curve2->Step(Second(u), sag) / tscale);
}

double MbRuledSurface::DeviationStepU(double u, double, double angle) const {
  const double h1 = curve->DeviationStep(u, angle);
  if (tscale == 0.0) return h1;
  return std::min(h1, curve2->DeviationStep(Second(u), angle) / tscale);
}

double MbRuledSurface::StepV(double, double, double) const { return vmax - vmin; }

double MbRuledSurface::DeviationStepV(double, double, double) const { return (vmax - vmin) * 0.5; }

double MbRuledSurface::CurvatureU(double u, double v) const {
  const double w = Share(v);
  // The result equals a curve's own curvature at v = 0 and at v = 1 and is a weighted mean between
  // them: curvatures 1 and 0.5 at w = 0.5 give 0.75.
  return (1.0 - w) * curve->Curvature(u) + w * curve2->Curvature(Second(u));
}

double MbRuledSurface::CurvatureV(double, double) const { return 0.0; }

void MbRuledSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  curve->ChangeCarrier(old, replacement);
  curve2->ChangeCarrier(old, replacement);
  gabarit.SetEmpty();
}

bool MbRuledSurface::GetPoleVMin() const { return IsPointEnd(*curve); }

bool MbRuledSurface::GetPoleVMax() const { return IsPointEnd(*curve2); }

bool MbRuledSurface::IsPole(double, double v) const {
  // The comparisons are one-sided, so a v beyond a point end counts as the pole too. The reach
  // here is Math3D::paramRegion, a separate constant from the kPoleNormalReach that PoleNormal
  // uses.
  return (v <= vmin + Math3D::paramRegion && GetPoleVMin()) ||
         (v >= vmax - Math3D::paramRegion && GetPoleVMax());
}

// ---- iso-curves, conversions ----------------------------------------------------------------

MbCurve3D* MbRuledSurface::CurveU(double v, MbCartPoint* range) {
  const double t1 = range != nullptr ? range->x : umin;
  const double t2 = range != nullptr ? range->y : umax;
  // Overshoot up to paramEpsilon is treated as rounding and still served by the exact curves
  // below. A closed surface skips this test, since its range may run across the seam.
  if (!uclosed && range != nullptr && (umin - t1 > Math3D::paramEpsilon || t2 - umax > Math3D::paramEpsilon))
    return MbSurface::CurveU(v, range);
  if (std::fabs(v - vmin) < Math3D::paramEpsilon) {
    MbCurve3D* space = HeldSpaceCurve(*curve);
    if (space == nullptr) return nullptr;
    MbCurve3D* trimmed = space->Trimmed(t1, t2, 1);
    // The temporary count is given back after trimming, not before, because a converted curve may
    // have no other holder while Trimmed works on it.
    space->Release();
    return trimmed;
  }
  if (std::fabs(v - vmax) < Math3D::paramEpsilon) {
    MbCurve3D* space = HeldSpaceCurve(*curve2);
    if (space == nullptr) return nullptr;
    // t1 and t2 are in u, so C2 is first carried onto [umin, umax]. With C2 over [5, 9] and u over
    // [0, 2], trimming to 0.5..1.5 then covers C2 from 6 to 8.
    MbReparamCurve3D* carried = new MbReparamCurve3D(*space, umin, umax);
    ++carried->useCount;
    MbCurve3D* trimmed = carried->Trimmed(t1, t2, 1);
    carried->Release();
    space->Release();
    return trimmed;
  }
  return MbSurface::CurveU(v, range);
}

MbCurve3D* MbRuledSurface::CurveV(double u, MbCartPoint* range) {
  const double va = range != nullptr ? range->x : vmin;
  const double vb = range != nullptr ? range->y : vmax;
  MbCartPoint3D a, b;
  // _PointOn does not clamp, so a range that passes vmin or vmax gives a longer segment on the
  // same straight line.
  _PointOn(u, va, a);
  _PointOn(u, vb, b);
  return new MbLineSegment3D(a, b);
}

MbSplineSurface* MbRuledSurface::Nurbs(double ua, double ub, double va, double vb, bool) {
  if (standIn || standIn2) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  // One trimmed curve over each curve in turn: over the first it may bring ua, ub into its period.
  MbTrimmedCurve3D* piece = new MbTrimmedCurve3D(*curve, ua, ub, 1, true);
  // The count keeps the piece alive through the steps below; the single Release after them is
  // reached on each path from here, so no early return may be added in between.
  ++piece->useCount;
  SArray<double>* first = new SArray<double>();
  SArray<double>* second = new SArray<double>();
  PArray<SArray<double>> lists(2, 1, true);
  lists.Add(first);
  lists.Add(second);
  bool made = false;
  if (piece->GetTrim2() != piece->GetTrim1()) {
    // A trimmed first curve is unwrapped by the piece, whose trims are then its basis's parameters.
    if (curve->IsA() != gt_TrimmedCurve3D) {
      // From here on ua and ub are the trims the piece settled on, in ascending order. The breaks,
      // the rows and the knots below all use them, so the lists and the spline share one range.
      ua = std::min(piece->GetTrim1(), piece->GetTrim2());
      ub = std::max(piece->GetTrim1(), piece->GetTrim2());
    }
    // The order inside the condition matters: the first list has to be taken while the piece still
    // runs over the first curve, before its basis is exchanged for curve2.
    if (InterpolationList(*piece, ua, ub, *first) && piece->SetBasisCurve(*curve2)) {
      const double s1 = Second(ua), s2 = Second(ub);
      // The trims are now in curve2's own parameter, and the last argument is the sense that
      // follows from their order. For C1 over [0, 2], C2 over [5, 9] and the range [0, 1], the
      // trims become 5 and 7.
      piece->InitParam(s1, s2, s2 > s1 ? 1 : -1);
      // InterpolationList stretches this list back onto [ua, ub], so that it can be merged with
      // the first one. In the example above, a sample at t = 6 lands at u = 0.5.
      made = InterpolationList(*piece, ua, ub, *second);
    }
  }
  piece->Release();
  SArray<double> common;
  if (!made || !CreateStepParams(lists, common) || common.Count() < 2) return nullptr;
  // The curves' own knots and joints become nodes: a cubic row cannot follow the jump of a
  // derivative between two nodes.
  std::vector<double> breaks;
  detail::AddMappedBreaks(*curve, ua, ub, ua, ub, breaks);
  // Breaks found in C2's range are mapped back into u. With a zero tscale every u meets curve2 at
  // one point, so it has no break to contribute.
  if (tscale != 0.0) detail::AddMappedBreaks(*curve2, Second(ua), Second(ub), ua, ub, breaks);
  detail::MergeBreaks(breaks, common);
  // The two boundary rows, interpolated at the common list with their end derivatives: equal
  // parameter lists give equal knots.
  MbNurbs3D rows[2];
  const double vs[2] = {va, vb};
  for (int k = 0; k < 2; ++k) {
    SArray<MbCartPoint3D> points;
    points.Reserve(common.Count());
    for (unsigned i = 0; i < common.Count(); ++i) {
      MbCartPoint3D p;
      // The value form is needed here: it takes the parameter by copy, so the nodes in common stay
      // as merged and serve both rows unchanged.
      _PointOn(common[i], vs[k], p);
      points.Add(p);
    }
    MbVector3D d0, d1;
    // The end derivatives belong to the row's own v, so each row starts and ends along the
    // surface's u direction there and not along that of a boundary curve.
    _DeriveU(common[0], vs[k], d0);
    _DeriveU(common[common.Count() - 1], vs[k], d1);
    // If either row fails there is no surface. The rows are local objects, so this early return
    // has nothing to release.
    if (!rows[k].CreateNURBS4(points, common, d0, d1, false, true, true)) return nullptr;
    rows[k].ExtendNurbs(ua, ub, false);
  }
  return detail::RuledSections(rows[0], rows[1], va, vb);
}

MbSplineSurface* MbRuledSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

bool MbRuledSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                            SArray<MbPlacement3D>& result) {
  return CreateVconstPlacements(dir, angle, true, result);
}

bool MbRuledSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  return CreateVconstPlacements(dir, 0.0, false, result);
}

void MbRuledSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                    SArray<double>& us, SArray<double>& vs) const {
  AddTesselation(sag, 0, kind, ua, ub, va, vb, us, vs);
}

void MbRuledSurface::CalculateGabarit(MbCube& box) {
  box.SetEmpty();
  curve->AddYourGabaritTo(box);
  // The second box is gathered apart so that an empty one is left out of the union. For v within
  // its limits each point lies between a point of either curve, so the two boxes together cover
  // the surface.
  MbCube second;
  curve2->AddYourGabaritTo(second);
  if (!second.IsEmpty()) box |= second;
}

// ---- own operations -------------------------------------------------------------------------

void MbRuledSurface::CheckParam(double& u, double& v) const {
  detail::CorrectSweptParam(u, umin, umax, uclosed);
  detail::CorrectSweptParam(v, vmin, vmax, false);
}

void MbRuledSurface::Read(reader& in, MbRuledSurface* obj) {
  MbSweptSurface::Read(in, obj);
  const MbCurve3D* before = obj->curve2;
  detail::ReadBasis(in, obj->curve2, [](MbCurve3D&) { return true; });
  if (obj->curve2 != before) obj->standIn2 = false;
  // This has to follow both reads, as tscale needs both ranges, and precede the uclosed correction
  // below, because it sets uclosed itself.
  obj->TakeLimits();
  // A stand-in does not close the surface.
  if (!obj->FormCurveRead() || !obj->SecondCurveRead()) obj->uclosed = false;
}

void MbRuledSurface::Write(writer& out, const MbRuledSurface* obj) {
  MbSweptSurface::Write(out, obj);
  detail::WriteBasis(out, obj->curve2);
}

// ---- helpers ------------------------------------------------------------------------------

double MbRuledSurface::Share(double v) const {
  const double span = vmax - vmin;
  // v = 0.25 over [0, 1] gives 0.25. A zero span gives 0, which places everything on the first
  // curve instead of dividing by zero.
  return span != 0.0 ? (v - vmin) / span : 0.0;
}

double MbRuledSurface::Speed() const {
  const double span = vmax - vmin;
  return span != 0.0 ? 1.0 / span : 0.0;
}

void MbRuledSurface::TakeLimits() {
  umin = curve->GetTMin();
  umax = curve->GetTMax();
  // If just one curve closed, the surface would still have a gap along the seam, so wrapping u
  // there would jump.
  uclosed = curve->IsClosed() && curve2->IsClosed();
  vmin = 0.0;
  vmax = 1.0;
  vclosed = false;
  tmin2 = curve2->GetTMin();
  const double span = umax - umin;
  // A form curve of zero span maps every u to tmin2.
  tscale = span != 0.0 ? (curve2->GetTMax() - tmin2) / span : 0.0;
  // A tiny span can overflow the quotient: 1 / 1e-310 is beyond the double range and becomes
  // infinite. Zero is then used, as for a zero span, so Second(u) stays at tmin2 and StepU does
  // not use curve2.
  if (!std::isfinite(tscale)) tscale = 0.0;
}

bool MbRuledSurface::PoleNormal(double u, double v, bool correcting, MbVector3D& n) const {
  // The test is one-sided as well: v = 5e-9 is within reach, 1e-7 is not, and in the extending
  // form any v below vmin counts when the first curve is a point.
  const bool atMin = v < vmin + kPoleNormalReach && GetPoleVMin();
  const bool atMax = !atMin && v > vmax - kPoleNormalReach && GetPoleVMax();
  if (!atMin && !atMax) return false;
  MbCartPoint3D p1, p2;
  MbVector3D d;
  double t = Second(u);
  if (correcting) {
    double a = u, b = t;
    curve->PointOn(a, p1);
    curve2->PointOn(b, p2);
    // The PointOn calls may have changed a and b, so both are set again before the derivative is
    // taken at the same parameters.
    a = u;
    b = t;
    if (atMin)
      curve2->FirstDer(b, d);
    else
      curve->FirstDer(a, d);
  } else {
    curve->_PointOn(u, p1);
    curve2->_PointOn(t, p2);
    if (atMin)
      curve2->_FirstDer(t, d);
    else
      curve->_FirstDer(u, d);
  }
  // The tangent comes from the curve that is not a point, and the factor order is u direction,
  // then v direction. The factor tscale is left out because the vector is scaled to unit length
  // anyway.
  n = d | (p2 - p1);
  const double len = n.Length();
  if (len != 0.0) n /= len;
  // True is returned even for a zero vector, so the caller keeps that zero and does not fall back
  // to the base's normal.
  return true;
}

TAPE_REGISTER(MbRuledSurface);
