// The sector surface: construction, evaluation with the apex floor, the surface's answers, the
// scaled conic iso-curves, the spline form, the box and the record.
#include "vw3surf/swept/sector_surface.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/detail/revolution.h"
#include "vw3surf/elementary/detail/section_nurbs.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/detail/swept_param.h"

namespace {

// IsSame and IsEqual test this code before the static_cast to this class, so no other item class
// may return it.
constexpr int kSectorTypeCode = 62;
constexpr int kVCount = 8;
// The u derivative keeps the factor of v = vmax - kApexFloor from there to the apex.
constexpr double kApexFloor = 0.0001;

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

// v unit, a zero vector left zero.
MbVector3D Unit(const MbVector3D& v) {
  // The test is for exactly zero: it guards the division and does not filter out short vectors,
  // which are still brought to unit length.
  const double len = v.Length();
  return len != 0.0 ? v / len : v;
}

// The conic c scaled about apex by s (centre s O + (1 - s) apex, radii times |s|, axes and
// parameterisation kept), new; null for any other kind of curve.
MbCurve3D* ScaledConic(const MbCurve3D& c, double s, const MbCartPoint3D& apex) {
  // With s = 0.25, the apex at the origin, the centre at (4, 0, 0) and radius 2, the result has
  // its centre at (1, 0, 0) and radius 0.5.
  const double t = 1.0 - s, f = std::fabs(s);
  if (const MbCircle3D* circle = dynamic_cast<const MbCircle3D*>(&c)) {
    // The scaling is done on a duplicate, because c may be the surface's own form curve, which
    // must not change when an iso-curve is asked for.
    MbCircle3D* d = circle->Duplicate();
    d->position.origin = d->position.origin * s + apex * t;
    d->radius *= f;
    return d;
  }
  if (const MbEllipse3D* ellipse = dynamic_cast<const MbEllipse3D*>(&c)) {
    MbEllipse3D* d = ellipse->Duplicate();
    MbPlacement3D place = d->position;
    place.origin = place.origin * s + apex * t;
    d->Init(place, d->radiusA * f, d->radiusB * f); // the ellipse settles its form anew
    return d;
  }
  if (const MbArc3D* arc = dynamic_cast<const MbArc3D*>(&c)) {
    MbArc3D* d = arc->Duplicate();
    d->position.origin = d->position.origin * s + apex * t;
    d->radius *= f;
    return d;
  }
  // Null tells CurveU that no exact scaled copy is available, and it then goes on to its other
  // cases.
  return nullptr;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbSectorSurface::MbSectorSurface(MbCurve3D& c, const MbCartPoint3D& a, bool same)
    : MbSweptSurface(c, same), apex(a) {
  // The base already holds the curve here; the apex has no influence on the limits.
  TakeLimits();
}

MbSectorSurface::MbSectorSurface(const MbSectorSurface& other) : MbSweptSurface(other), apex(other.apex) {}

MbSectorSurface::MbSectorSurface(TapeInit tag) : MbSweptSurface(tag), apex() {}

MbSectorSurface::~MbSectorSurface() = default;

// ---- GeometricItem --------------------------------------------------------------------------

int MbSectorSurface::IsA() const { return kSectorTypeCode; }

MbSectorSurface* MbSectorSurface::Duplicate() const { return new MbSectorSurface(*this); }

bool MbSectorSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbSectorSurface& o = static_cast<const MbSectorSurface&>(other);
  // The apex is compared first because it is the cheap test; the curves are compared only when the
  // apexes agree.
  return apex == o.apex && curve->IsSame(*o.curve);
}

bool MbSectorSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  // The apex is left out on purpose of the comparison's use: SetEqual copies it, so two surfaces
  // that differ in the apex can still take each other's values.
  return curve->IsEqual(*static_cast<const MbSectorSurface&>(other).curve);
}

bool MbSectorSurface::SetEqual(const GeometricItem& other) {
  // Nothing is changed before this test has passed, so a false result leaves the surface as it
  // was.
  if (!IsEqual(other)) return false;
  const MbSectorSurface& o = static_cast<const MbSectorSurface&>(other);
  Init_(o); // the form curve and the box
  apex = o.apex;
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  uclosed = o.uclosed;
  vclosed = o.vclosed;
  return true;
}

void MbSectorSurface::Transform(const MbMatrix3D& matrix) {
  // The curve and the apex have to change together, since every ruling runs between them. The box
  // is emptied because an axis-aligned box does not survive a general matrix.
  curve->Transform(matrix);
  apex.Transform(matrix);
  gabarit.SetEmpty();
}

void MbSectorSurface::Move(const MbVector3D& shift) {
  curve->Move(shift);
  apex += shift;
  detail::MoveGabarit(gabarit, shift);
}

void MbSectorSurface::Rotate(const MbAxis3D& axis, double angle) {
  curve->Rotate(axis, angle);
  apex.Rotate(axis, angle);
  gabarit.SetEmpty();
}

// ---- evaluation -----------------------------------------------------------------------------

void MbSectorSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  MbCartPoint3D c;
  // The curve may correct u in place, and that value goes back to the caller. v is clamped before
  // Shrink, so this form does not leave the stretch between curve and apex.
  curve->PointOn(u, c);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  const double s = Shrink(v);
  // At v = 0.25 the curve's share is 0.75 and the apex's 0.25; at v = 1 the curve drops out and
  // every u gives the apex.
  p = c * s + apex * (1.0 - s);
}

void MbSectorSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  curve->FirstDer(u, d);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  // The plain factor would be zero at the apex and the vector would lose its direction. FloorScale
  // keeps it at 0.0001 or more there, so a caller can still take a tangent from it.
  d *= FloorScale(v);
}

void MbSectorSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  MbCartPoint3D c;
  curve->PointOn(u, c);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  d = (apex - c) * Speed();
}

void MbSectorSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  curve->SecondDer(u, d);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  // The higher u derivatives use the plain factor without the floor, so they do become zero at the
  // apex while DeriveU does not.
  d *= Shrink(v);
}

void MbSectorSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  curve->ThirdDer(u, d);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  d *= Shrink(v);
}

void MbSectorSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  curve->FirstDer(u, d);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  // Shrink(v) falls linearly from 1 to 0, so its derivative in v is the constant -Speed(),
  // independent of v.
  d *= -Speed();
}

void MbSectorSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  curve->SecondDer(u, d);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  d *= -Speed();
}

void MbSectorSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  // The answer is zero for any parameters; the call is there because the correcting forms also
  // hand back u and v brought into range.
  CheckParam(u, v);
  d = Zero();
}

void MbSectorSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbSectorSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbSectorSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbSectorSurface::TangentU(double& u, double& v, MbVector3D& t) const {
  curve->FirstDer(u, t);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  // The factor of v is left out: inside the limits it just changes the length, and without it the
  // tangent keeps its direction right up to the apex.
  t = Unit(t);
}

void MbSectorSurface::TangentV(double& u, double& v, MbVector3D& t) const {
  MbCartPoint3D c;
  curve->PointOn(u, c);
  detail::CorrectSweptParam(v, vmin, vmax, false);
  // This is zero where the curve passes through the apex, since the ruling has no length there.
  t = Unit(apex - c);
}

void MbSectorSurface::Normal(double& u, double& v, MbVector3D& n) const {
  CheckParam(u, v);
  // The parameters are in range by now, so the correcting and the extending form can share one
  // calculation.
  _Normal(u, v, n);
}

void MbSectorSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  MbCartPoint3D c;
  curve->_PointOn(u, c);
  // Beyond the apex v is held at vmax, so v = 1.2 still gives the apex. Below vmin the ruling goes
  // on outwards: v = -0.5 gives s = 1.5, that is 1.5 c - 0.5 apex.
  const double s = Shrink(std::min(v, vmax));
  p = c * s + apex * (1.0 - s);
}

void MbSectorSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  curve->_FirstDer(u, d);
  // FloorScale limits v from above by itself, so no further cap at vmax is needed as in _PointOn.
  d *= FloorScale(v);
}

void MbSectorSurface::_DeriveV(double u, double, MbVector3D& d) const {
  MbCartPoint3D c;
  curve->_PointOn(u, c);
  d = (apex - c) * Speed();
}

void MbSectorSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  curve->_SecondDer(u, d);
  d *= Shrink(std::min(v, vmax));
}

void MbSectorSurface::_DeriveVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbSectorSurface::_DeriveUV(double u, double, MbVector3D& d) const {
  curve->_FirstDer(u, d);
  d *= -Speed();
}

void MbSectorSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  curve->_ThirdDer(u, d);
  d *= Shrink(std::min(v, vmax));
}

void MbSectorSurface::_DeriveUUV(double u, double, MbVector3D& d) const {
  curve->_SecondDer(u, d);
  d *= -Speed();
}

void MbSectorSurface::_DeriveUVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbSectorSurface::_DeriveVVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbSectorSurface::_NormalV(double, double, MbVector3D& d) const { d = Zero(); }

void MbSectorSurface::_TangentU(double u, double, MbVector3D& t) const {
  curve->_FirstDer(u, t);
  t = Unit(t);
}

void MbSectorSurface::_TangentV(double u, double, MbVector3D& t) const {
  MbCartPoint3D c;
  curve->_PointOn(u, c);
  t = Unit(apex - c);
}

void MbSectorSurface::_Normal(double u, double, MbVector3D& n) const {
  MbCartPoint3D c;
  MbVector3D d;
  curve->_PointOn(u, c);
  curve->_FirstDer(u, d);
  // The curve's tangent crossed with the direction to the apex is the same along a whole ruling,
  // so v is not needed and the normal exists at the apex as well. It is zero when the tangent
  // points along the ruling or either factor vanishes.
  n = Unit(d | (apex - c));
}

// ---- the surface's answers ------------------------------------------------------------------

bool MbSectorSurface::IsPlanar() const { return curve->IsStraight() && CheckPlaneByLimitPoints(); }

int MbSectorSurface::GetUCount() const { return curve->GetCount(); }

int MbSectorSurface::GetVCount() const { return kVCount; }

// An iso-curve inside the limits is the form curve scaled by s between 0 and 1, and its sag
// shrinks by the same factor, so a step that suits the form curve suits them all.
double MbSectorSurface::StepU(double u, double, double sag) const { return curve->Step(u, sag); }

double MbSectorSurface::StepV(double, double, double) const { return vmax - vmin; }

double MbSectorSurface::DeviationStepU(double u, double, double angle) const {
  // Scaling does not change angles, so the form curve's own step holds for each v.
  return curve->DeviationStep(u, angle);
}

// The range [0, 1] is crossed in four steps of 0.25, although the normal is constant along a
// ruling.
double MbSectorSurface::DeviationStepV(double, double, double) const { return (vmax - vmin) * 0.25; }

// Scaling towards the apex adds no break in u, so the form curve's answer serves the whole
// surface.
bool MbSectorSurface::GetBreakInfoU(MbBreakInfo& info) const { return curve->GetBreakInfo(info); }

bool MbSectorSurface::GetBreakInfoV(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsVClosed(), GetVMax() - GetVMin());
}

double MbSectorSurface::CurvatureV(double, double) const { return 0.0; }

void MbSectorSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  curve->ChangeCarrier(old, replacement);
  gabarit.SetEmpty();
}

// ---- iso-curves, conversions ----------------------------------------------------------------

MbCurve3D* MbSectorSurface::CurveU(double v, MbCartPoint* range) {
  const double t1 = range != nullptr ? range->x : umin;
  const double t2 = range != nullptr ? range->y : umax;
  // The conic of a plane curve's 2D curve, converted for the duration.
  MbCurve3D* space = nullptr;
  if (const MbPlaneCurve* plane = dynamic_cast<const MbPlaneCurve*>(curve)) {
    // ScaledConic recognises 3D conic classes, and a plane curve is not one of them. Without this
    // conversion a circle drawn in a plane would miss the exact branch below.
    space = MakeCurve3D(plane->GetCurve(), plane->GetPlacement());
    if (space != nullptr) ++space->useCount;
  }
  MbCurve3D* scaled = ScaledConic(space != nullptr ? *space : *curve, Shrink(v), apex);
  // The scaled curve is a separate duplicate, so the converted one can go before the result is
  // used, and it is released whether or not the scaling succeeded.
  if (space != nullptr) space->Release();
  if (scaled != nullptr) {
    // The count is held just for the duration of Trimmed and given back straight after it; the
    // trimmed curve is what the caller receives.
    ++scaled->useCount;
    MbCurve3D* trimmed = scaled->Trimmed(t1, t2, 1);
    scaled->Release();
    return trimmed;
  }
  // A form curve of another kind collapses to a point here, and null is returned for it. Conics
  // have already been answered above, so this test is not reached for them.
  if (std::fabs(v - vmax) < Math3D::paramEpsilon) return nullptr;
  if (std::fabs(v - vmin) < Math3D::paramEpsilon) return curve->Trimmed(t1, t2, 1);
  return MbSurface::CurveU(v, range);
}

MbCurve3D* MbSectorSurface::CurveV(double u, MbCartPoint* range) {
  const double va = range != nullptr ? range->x : vmin;
  const double vb = range != nullptr ? range->y : vmax;
  MbCartPoint3D a, b;
  // _PointOn stops at the apex, so a range that runs past vmax ends the segment there, while one
  // that starts below vmin makes it longer.
  _PointOn(u, va, a);
  _PointOn(u, vb, b);
  return new MbLineSegment3D(a, b);
}

MbSplineSurface* MbSectorSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (standIn) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  MbNurbs3D rows[2];
  if (!curve->Nurbs(rows[0], ua, ub, 1, flag)) return nullptr;
  // The knots and the range are settled on the first row before it is copied. Both rows then have
  // equal knots and weights, which joining them as two sections of one surface needs.
  rows[0].ExtendNurbs(ua, ub, false);
  rows[0].UnClamped(false);
  rows[0].SetLimitParam(ua, ub);
  // The copy must be taken before the loop, while the row still holds the form curve's own control
  // points; after the blend for va it would be scaled twice.
  rows[1].Init(rows[0]);
  const double vs[2] = {va, vb};
  for (int k = 0; k < 2; ++k) {
    // Blending the control points with the apex blends every curve point with it (the weights
    // are kept): exact also for a rational curve.
    const double s = Shrink(vs[k]);
    SArray<MbCartPoint3D>& points = rows[k].pointList;
    // For va = 0 the factor is 1 and the row stays the form curve; for vb = 1 it is 0 and every
    // control point lands on the apex, which gives a degenerate edge.
    for (unsigned i = 0; i < points.Count(); ++i) points[i] = points[i] * s + apex * (1.0 - s);
    // The control points were changed directly through a reference, so the curve is told to renew
    // whatever it derives from them.
    rows[k].Refresh();
  }
  return detail::RuledSections(rows[0], rows[1], va, vb);
}

MbSplineSurface* MbSectorSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

bool MbSectorSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                             SArray<MbPlacement3D>& result) {
  return CreateVconstPlacements(dir, angle, true, result);
}

bool MbSectorSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  return CreateVconstPlacements(dir, 0.0, false, result);
}

void MbSectorSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                     SArray<double>& us, SArray<double>& vs) const {
  AddTesselation(sag, 0, kind, ua, ub, va, vb, us, vs);
}

void MbSectorSurface::CalculateGabarit(MbCube& box) {
  box.SetEmpty();
  curve->AddYourGabaritTo(box);
  // For v within its limits each point lies on a segment from the curve to the apex, and a box
  // that holds both ends holds the segment too.
  box |= apex;
}

// ---- own operations -------------------------------------------------------------------------

void MbSectorSurface::CheckParam(double& u, double& v) const {
  detail::CorrectSweptParam(u, umin, umax, uclosed);
  detail::CorrectSweptParam(v, vmin, vmax, false);
}

void MbSectorSurface::Read(reader& in, MbSectorSurface* obj) {
  MbSweptSurface::Read(in, obj);
  MbCartPoint3D a;
  in >> a;
  // A coordinate that is not finite would spread into every evaluated point, so the apex falls
  // back to the default point and the stream is marked with an error; reading still goes on to set
  // the limits.
  if (!detail::IsFinite(a)) {
    a = MbCartPoint3D();
    in.SetError(tapeBadObject);
  }
  obj->apex = a;
  if (obj->FormCurveRead()) {
    obj->TakeLimits();
  } else {
    obj->umin = 0.0;
    obj->umax = 1.0;
    obj->uclosed = false;
    obj->vmin = 0.0;
    obj->vmax = 1.0;
    obj->vclosed = false;
  }
}

void MbSectorSurface::Write(writer& out, const MbSectorSurface* obj) {
  MbSweptSurface::Write(out, obj);
  // The apex follows the base's record, the order in which Read takes them back; changing one side
  // alone would make stored surfaces unreadable.
  out << obj->apex;
}

// ---- helpers ------------------------------------------------------------------------------

double MbSectorSurface::Shrink(double v) const {
  const double span = vmax - vmin;
  // v = 0.25 over [0, 1] gives 0.75. A zero span gives 0, which puts every point at the apex and
  // avoids the division.
  return span != 0.0 ? (vmax - v) / span : 0.0;
}

// At v = 1 the cap gives 0.9999 and so a factor of 0.0001; at v = 0.5 it has no effect and the
// factor is 0.5.
double MbSectorSurface::FloorScale(double v) const { return Shrink(std::min(v, vmax - kApexFloor)); }

double MbSectorSurface::Speed() const {
  const double span = vmax - vmin;
  return span != 0.0 ? 1.0 / span : 0.0;
}

void MbSectorSurface::TakeLimits() {
  umin = curve->GetTMin();
  umax = curve->GetTMax();
  // The apex does not affect closing: when the form curve meets itself, so does each scaled copy
  // of it.
  uclosed = curve->IsClosed();
  vmin = 0.0;
  vmax = 1.0;
  vclosed = false;
}

TAPE_REGISTER(MbSectorSurface);
