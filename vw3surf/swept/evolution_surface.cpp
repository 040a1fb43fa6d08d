// The evolution surface: construction, the carried evaluation, the surface's answers, iso-curves,
// the spline form, the planar offset, the grid lines and the record.
#include "vw3surf/swept/evolution_surface.h"

#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3surf/swept/detail/carried_form.h"
#include "vw3surf/swept/detail/swept_param.h"
#include "vw3surf/swept/spine.h"

namespace {

// Sweeps a form curve along a spine: a point is the spine point at v plus the form curve's offset
// from origin, turned by the spine's frame at v. The point and derivative methods pass through
// Eval, which hands the curve, the spine, origin and the v limits to one shared routine; other
// questions go to the form curve for u and to the spine curve for v. Origin and the limits are
// derived state: Init computes them from the curves, the flag and shift, so those must be in place
// first. The circular pipe, the copy constructor and SetEqual set these values themselves. Changes
// of shape are applied to curve, spine and origin together, or the parts would no longer fit.
constexpr int kEvolutionTypeCode = 58;
constexpr double kPi = 3.14159265358979323846;

// The curve trimmed to [t1, t2] and given exactly that range; the curve itself when trimming
// gives none. New or the given curve, not held.
MbCurve3D* TrimmedTo(const MbCurve3D& c, double t1, double t2) {
  MbCurve3D* t = c.Trimmed(t1, t2, 1);
  // The const is cast away so that one return type serves both outcomes. Callers compare the
  // pointer with the curve they gave to learn whether they received a new object.
  if (t == nullptr) return const_cast<MbCurve3D*>(&c);
  SynchronizeParam(t1, t2, t);
  return t;
}

// The placement of the pipe's circle: at S(vmin), z the spine's tangent there, x toward the
// direction curve's point there; left-handed (y reversed) for a negative radius.
MbPlacement3D PipePlacement(double radius, double vmin, const MbCurve3D& spineCurve,
                            const MbCurve3D& directionCurve) {
  // Builds the frame in order: z from the tangent, x from the direction point made perpendicular
  // to z, then y from both. Each step uses the one before.
  MbPlacement3D place;
  spineCurve._PointOn(vmin, place.origin);
  MbVector3D z;
  spineCurve._Tangent(vmin, z);
  MbCartPoint3D d;
  directionCurve._PointOn(vmin, d);
  MbVector3D x = d - place.origin;
  // Takes away the part of x along z, which needs z of unit length. With z = (0, 0, 1) and d -
  // origin = (3, 0, 4), x * z is 4 and x becomes (3, 0, 0), then (1, 0, 0) after the division by
  // its length.
  x -= z * (x * z);
  const double lx = x.Length();
  if (lx != 0.0) x /= lx;
  // The vector product completes a right-handed frame: z = (0, 0, 1) and x = (1, 0, 0) give y =
  // (0, 1, 0), and a negative radius turns it into (0, -1, 0).
  MbVector3D y = z | x;
  const double ly = y.Length();
  if (ly != 0.0) y /= ly;
  if (radius < 0.0) y = -y;
  place.axisZ = z;
  place.axisX = x;
  place.axisY = y;
  // The flag has to agree with the reversal of y above, since it tells users of the placement that
  // the axes are left-handed.
  place.left = radius < 0.0;
  return place;
}

// The pipe's form curve: the circle trimmed to [umin, umax] (the full circle when it cannot be).
MbCurve3D* PipeCircle(double radius, double umin, double umax, double vmin, const MbCurve3D& spineCurve,
                      const MbCurve3D& directionCurve) {
  // The circle gets the radius without its sign; the sign lives on only in the placement's
  // handedness.
  MbCircle3D* circle =
      new MbCircle3D(PipePlacement(radius, vmin, spineCurve, directionCurve), std::fabs(radius));
  MbCurve3D* form = TrimmedTo(*circle, umin, umax);
  // After a successful trim the full circle is no longer needed. When trimming gave none, form is
  // the circle itself and must be kept.
  if (form != circle) delete circle;
  return form;
}

// The pipe's spine on the spine and direction curves trimmed to [vmin, vmax] where they can be.
MbSpine* PipeSpine(double vmin, double vmax, const MbCurve3D& spineCurve, const MbCurve3D& directionCurve,
                   bool sameSpine, bool sameDirection) {
  MbCurve3D* s = TrimmedTo(spineCurve, vmin, vmax);
  MbCurve3D* d = TrimmedTo(directionCurve, vmin, vmax);
  // A trimmed curve is new: the spine holds it itself.
  MbSpine* spine =
      new MbSpine(*s, s != &spineCurve || sameSpine, *d, d != &directionCurve || sameDirection, false);
  // Counted here, before the constructor stores the pointer; the destructor's Release gives this
  // use back.
  ++spine->useCount;
  return spine;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbEvolutionSurface::MbEvolutionSurface(const MbCurve3D& c, const MbSpine& s, bool atSpine,
                                       const MbVector3D& w, bool same)
    : MbSweptSurface(c, same), spine(detail::HoldSpineCopy(s)), origin(), shift(w), originAtSpine(atSpine) {
  // Runs in the body because it reads the curve, the spine, shift and the flag, which the
  // initializer list has set by then.
  Init();
}

MbEvolutionSurface::MbEvolutionSurface(const MbCurve3D& c, const MbCurve3D& spineCurve, bool atSpine,
                                       const MbVector3D& w, bool same, bool sameSpine)
    : MbSweptSurface(c, same), spine(new MbSpine(spineCurve, false, sameSpine)), origin(), shift(w),
      originAtSpine(atSpine) {
  // This surface's own hold on the spine it has just made, matched by Release in the destructor.
  ++spine->useCount;
  Init();
}

MbEvolutionSurface::MbEvolutionSurface(const MbCurve3D& c, const MbCurve3D& spineCurve,
                                       const MbCurve3D& directionCurve, bool atSpine, const MbVector3D& w,
                                       bool same, bool sameSpine, bool sameDirection)
    : MbSweptSurface(c, same),
      spine(new MbSpine(spineCurve, sameSpine, directionCurve, sameDirection, false)), origin(), shift(w),
      originAtSpine(atSpine) {
  ++spine->useCount;
  Init();
}

MbEvolutionSurface::MbEvolutionSurface(double radius, double u1, double u2, double v1, double v2,
                                       const MbCurve3D& spineCurve, const MbCurve3D& directionCurve,
                                       bool sameSpine, bool sameDirection)
    : MbSweptSurface(*PipeCircle(radius, u1, u2, v1, spineCurve, directionCurve), true),
      spine(PipeSpine(v1, v2, spineCurve, directionCurve, sameSpine, sameDirection)), origin(), shift(),
      originAtSpine(true) {
  // Init is not called here: the limits are the ones asked for, so they stand even when a curve
  // could not be trimmed and kept its longer range.
  umin = u1;
  umax = u2;
  vmin = v1;
  vmax = v2;
  // Judged from the range, not from the form curve: [0, 2 pi] and [1, 1 + 2 pi] both count as
  // closed, [0, pi] does not.
  uclosed = std::fabs(umax - umin - 2.0 * kPi) < Math3D::paramRegion;
  // Only the lengths of the ranges are compared. On a closed spine curve with range [0, 10], a v
  // range of [2, 12] counts as closed, because it also goes once round.
  vclosed = spineCurve.IsClosed() &&
            std::fabs((vmax - vmin) - (spineCurve.GetTMax() - spineCurve.GetTMin())) < Math3D::paramRegion;
  // The same point is the circle's centre, so C(u) - O is the plain radius vector, which the frame
  // then carries along the spine.
  spineCurve._PointOn(v1, origin);
}

// Origin is copied instead of being computed by Init: a surface made by Offset keeps an origin
// that Init would not give, and its copy must lie in the same place.
MbEvolutionSurface::MbEvolutionSurface(const MbEvolutionSurface& other)
    : MbSweptSurface(other), spine(detail::HoldSpineCopy(*other.spine)), origin(other.origin),
      shift(other.shift), originAtSpine(other.originAtSpine) {}

// Origin and shift are placeholders here; Read fills shift and the flag and then runs Init.
MbEvolutionSurface::MbEvolutionSurface(TapeInit tag)
    : MbSweptSurface(tag), spine(detail::HoldStandInSpine()), origin(), shift(), originAtSpine(true) {}

MbEvolutionSurface::~MbEvolutionSurface() {
  // Released, not deleted, because surfaces read from one stream may hold the same spine.
  spine->Release();
  spine = nullptr;
}

// ---- own operations -------------------------------------------------------------------------

void MbEvolutionSurface::Init() {
  // Overwrites the limits, the closedness flags and origin, so a caller that wants its own origin
  // must set it after this call, as Offset does.
  const MbCurve3D& path = spine->GetCurve();
  umin = curve->GetTMin();
  umax = curve->GetTMax();
  vmin = path.GetTMin();
  vmax = path.GetTMax();
  uclosed = curve->IsClosed();
  vclosed = path.IsClosed();
  // With originAtSpine, a spine starting at (1, 2, 3) and shift (0, 0, 1) give origin (1, 2, 2).
  // Origin is subtracted in the point formula, so the surface moves by plus shift: at the spine's
  // start P is C(u) + shift.
  origin = detail::CarriedOrigin(*curve, *spine, originAtSpine, shift);
  gabarit.SetEmpty();
}

void MbEvolutionSurface::TransformMatrix(double v, MbMatrix3D& m) const { spine->TransformMatrix(v, m); }

bool MbEvolutionSurface::SpineRead() const { return spine->CurveRead(); }

// ---- GeometricItem --------------------------------------------------------------------------

int MbEvolutionSurface::IsA() const { return kEvolutionTypeCode; }

MbEvolutionSurface* MbEvolutionSurface::Duplicate() const { return new MbEvolutionSurface(*this); }

bool MbEvolutionSurface::IsSame(const GeometricItem& other) const {
  // The type codes must match before the cast below, which itself checks nothing.
  if (other.IsA() != IsA()) return false;
  const MbEvolutionSurface& o = static_cast<const MbEvolutionSurface&>(other);
  // The comparison is strict and per coordinate: a difference of exactly epsilon already makes the
  // surfaces different. The curves are compared last, only when the plain values agree.
  return origin == o.origin && std::fabs(shift.x - o.shift.x) < Math3D::epsilon &&
         std::fabs(shift.y - o.shift.y) < Math3D::epsilon &&
         std::fabs(shift.z - o.shift.z) < Math3D::epsilon && originAtSpine == o.originAtSpine &&
         curve->IsSame(*o.curve) && spine->IsSame(*o.spine);
}

bool MbEvolutionSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbEvolutionSurface& o = static_cast<const MbEvolutionSurface&>(other);
  // Origin, shift and the flag are left out of this test, so two surfaces that are equal here may
  // still lie in different places. SetEqual copies those values for that reason.
  return curve->IsEqual(*o.curve) && spine->IsEqual(*o.spine);
}

bool MbEvolutionSurface::SetEqual(const GeometricItem& other) {
  // Tested before the first change, so that a refusal leaves this surface as it was.
  if (!IsEqual(other)) return false;
  const MbEvolutionSurface& o = static_cast<const MbEvolutionSurface&>(other);
  // Both surfaces may hold the very same curve or spine, and then there is nothing to take over.
  // Otherwise the held object is changed in place, which its other holders see too.
  if (curve != o.curve) curve->SetEqual(*o.curve);
  if (spine != o.spine) spine->SetEqual(*o.spine);
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  uclosed = o.uclosed;
  vclosed = o.vclosed;
  shift = o.shift;
  origin = o.origin;
  originAtSpine = o.originAtSpine;
  gabarit = o.gabarit;
  return true;
}

void MbEvolutionSurface::Transform(const MbMatrix3D& matrix) {
  curve->Transform(matrix);
  spine->Transform(matrix);
  // Origin is carried along rather than computed again, which preserves one set by Offset.
  origin.Transform(matrix);
  shift.Transform(matrix);
  gabarit.SetEmpty();
}

void MbEvolutionSurface::Move(const MbVector3D& to) {
  curve->Move(to);
  spine->Move(to);
  // Shift stays as it is, since a displacement does not change under a translation. Origin still
  // fits: the spine's start and origin move by the same vector, so their difference is unchanged.
  origin += to;
  detail::MoveGabarit(gabarit, to);
}

void MbEvolutionSurface::Rotate(const MbAxis3D& axis, double angle) {
  curve->Rotate(axis, angle);
  spine->Rotate(axis, angle);
  origin.Rotate(axis, angle);
  shift.Rotate(axis, angle);
  gabarit.SetEmpty();
}

// ---- evaluation -----------------------------------------------------------------------------

MbVector3D MbEvolutionSurface::Eval(int kind, double& u, double& v, bool correct) const {
  // The routine takes u and v by reference, so with correct set the corrected values reach the
  // caller of the correcting forms.
  return detail::CarriedDerive(kind, *spine, *curve, origin, nullptr, vmin, vmax, u, v, correct);
}

void MbEvolutionSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  // The result comes back as a position vector; adding it to the zero point turns it into a point.
  p = MbCartPoint3D() + Eval(detail::ckPoint, u, v, true);
}
void MbEvolutionSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckU, u, v, true);
}
void MbEvolutionSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckV, u, v, true);
}
void MbEvolutionSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUU, u, v, true);
}
void MbEvolutionSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckVV, u, v, true);
}
void MbEvolutionSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUV, u, v, true);
}
void MbEvolutionSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUUU, u, v, true);
}
void MbEvolutionSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUUV, u, v, true);
}
void MbEvolutionSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUVV, u, v, true);
}
void MbEvolutionSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckVVV, u, v, true);
}
// Here and in the other extending forms u and v are by-value copies, so Eval's references never
// reach the caller's variables.
void MbEvolutionSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  p = MbCartPoint3D() + Eval(detail::ckPoint, u, v, false);
}
void MbEvolutionSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckU, u, v, false);
}
void MbEvolutionSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckV, u, v, false);
}
void MbEvolutionSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUU, u, v, false);
}
void MbEvolutionSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckVV, u, v, false);
}
void MbEvolutionSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUV, u, v, false);
}
void MbEvolutionSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUUU, u, v, false);
}
void MbEvolutionSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUUV, u, v, false);
}
void MbEvolutionSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUVV, u, v, false);
}
void MbEvolutionSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckVVV, u, v, false);
}

// ---- the surface's answers ------------------------------------------------------------------

bool MbEvolutionSurface::IsPlanar() const {
  // Two straight curves are not enough: a line carried along a straight spine by a turning frame
  // can sweep a twisted surface. The limit points are therefore checked as well.
  return curve->IsStraight() && spine->GetCurve().IsStraight() && CheckPlaneByLimitPoints();
}

int MbEvolutionSurface::GetUCount() const { return curve->GetCount(); }
int MbEvolutionSurface::GetVCount() const { return spine->GetCurve().GetCount(); }

// The v argument is unused: the frame is a rotation, so the iso-curve along u has the form curve's
// shape at each v and the same step suits it.
double MbEvolutionSurface::StepU(double u, double, double sag) const { return curve->Step(u, sag); }
double MbEvolutionSurface::StepV(double, double v, double sag) const {
  return spine->GetCurve().Step(v, sag);
}
double MbEvolutionSurface::DeviationStepU(double u, double, double angle) const {
  return curve->DeviationStep(u, angle);
}
double MbEvolutionSurface::DeviationStepV(double, double v, double angle) const {
  return spine->GetCurve().DeviationStep(v, angle);
}

// A rotation and a translation keep curvature, so the form curve's value holds for each v.
double MbEvolutionSurface::CurvatureU(double u, double) const { return curve->Curvature(u); }

void MbEvolutionSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  curve->ChangeCarrier(old, replacement);
  spine->SetCurve().ChangeCarrier(old, replacement);
  // The spine curve may have changed in place: its frames are taken again.
  spine->Reset();
  gabarit.SetEmpty();
}

bool MbEvolutionSurface::Scale(double sx, double sy, double sz, double& uFactor, double& vFactor) {
  // Working copies, so that the caller's factors stay untouched when neither side reports a change
  // of its parameter.
  double uf = uFactor, vf = vFactor;
  const bool uScaled = curve->Scale(sx, sy, sz, uf);
  const bool vScaled = spine->Scale(sx, sy, sz, vf);
  origin.x *= sx;
  origin.y *= sy;
  origin.z *= sz;
  shift.x *= sx;
  shift.y *= sy;
  shift.z *= sz;
  gabarit.SetEmpty();
  // The result speaks only of the parameters. Origin, shift and the box have been dealt with
  // before this test because they do not depend on it.
  if (!uScaled && !vScaled) return false;
  if (uScaled) {
    uFactor = uf;
    // With u limits [0, 10] and a factor of 2 the limits become [0, 20]; if the spine's parameter
    // was not rescaled, v keeps its limits and vFactor becomes 1.
    umin *= uFactor;
    umax *= uFactor;
  } else {
    // A factor of 1 lets the caller multiply both parameters without asking which side was
    // rescaled.
    uFactor = 1.0;
  }
  if (vScaled) {
    vFactor = vf;
    vmin *= vFactor;
    vmax *= vFactor;
  } else {
    vFactor = 1.0;
  }
  return true;
}

// ---- iso-curves, conversions ----------------------------------------------------------------

MbCurve3D* MbEvolutionSurface::CurveU(double v, MbCartPoint* range) {
  // Range carries two u values in one point: x is the start and y the end.
  const double t1 = range != nullptr ? range->x : umin;
  const double t2 = range != nullptr ? range->y : umax;
  MbCurve3D* piece = curve->Trimmed(t1, t2, 1);
  if (piece == nullptr) return nullptr;
  MbMatrix3D m;
  TransformMatrix(v, m);
  // The piece is a new curve, so carrying it to v leaves the surface's own form curve where it is.
  piece->Transform(m);
  return piece;
}

MbSplineSurface* MbEvolutionSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (standIn || !SpineRead()) return nullptr;
  return detail::CarriedNurbs(*this, *spine, *curve, origin, nullptr, umin, umax, uclosed, vmin, vmax,
                              vclosed, ua, ub, va, vb, flag, true);
}

MbSplineSurface* MbEvolutionSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

MbSurface* MbEvolutionSurface::Offset(double d, bool same) {
  // A null profile means this shortcut does not apply, and the generic offset below takes over.
  // Only that path uses same.
  if (MbPlaneCurve* profile = detail::PlaneOffsetProfile(*curve, *spine, d)) {
    // The new profile is handed over as it is (same is true), while the constructor makes its own
    // copy of the spine. Origin is replaced only afterwards, because the constructor's Init has
    // just computed one.
    MbEvolutionSurface* result = new MbEvolutionSurface(*profile, *spine, originAtSpine, shift, true);
    // The profile's own weight centre moves with an open offset: the surface keeps this origin,
    // so that it lies at the distance asked for.
    result->origin = origin;
    return result;
  }
  return MbSurface::Offset(d, same);
}

bool MbEvolutionSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                                SArray<MbPlacement3D>& result) {
  // The spine is asked first, so when both curves are straight the placements are those of
  // constant v.
  if (spine->GetCurve().IsStraight()) return CreateVconstPlacements(dir, angle, true, result);
  if (curve->IsStraight()) return CreateUconstPlacements(dir, angle, true, result);
  return false;
}

bool MbEvolutionSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  // The same order of choice as in CreateNormalPlacements, so both pick the same parameter
  // direction for a given surface.
  if (spine->GetCurve().IsStraight()) return CreateVconstPlacements(dir, 0.0, false, result);
  if (curve->IsStraight()) return CreateUconstPlacements(dir, 0.0, false, result);
  return false;
}

void MbEvolutionSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                        SArray<double>& us, SArray<double>& vs) const {
  detail::CarriedTesselation(*this, sag, kind, ua, ub, va, vb, us, vs);
}

// ---- record ---------------------------------------------------------------------------------

void MbEvolutionSurface::Read(reader& in, MbEvolutionSurface* obj) {
  // Fields are taken in the order Write puts them out: the base record, the spine, shift, the
  // flag. A change in one method needs the same change in the other.
  MbSweptSurface::Read(in, obj);
  detail::ReadSpine(in, obj->spine);
  MbVector3D w;
  in >> w;
  // A NaN or infinite coordinate would pass through Init into origin and from there into the
  // computed points. Zero is put in its place and the record is marked as damaged.
  if (!detail::IsFinite(w)) {
    w = MbVector3D();
    in.SetError(tapeBadObject);
  }
  obj->shift = w;
  bool flag = false;
  in >> flag;
  // Read through a local that starts as false, so the member gets a defined value even if the read
  // stores nothing.
  obj->originAtSpine = flag;
  // Also over a stand-in: the limits and the origin then follow the curves held, as they will when
  // this surface is written and read again.
  obj->Init();
}

void MbEvolutionSurface::Write(writer& out, const MbEvolutionSurface* obj) {
  // The base part goes first because Read needs the form curve in place before Init can derive the
  // limits and origin.
  MbSweptSurface::Write(out, obj);
  detail::WriteSpine(out, obj->spine);
  out << obj->shift;
  out << obj->originAtSpine;
}

// ---- factories ------------------------------------------------------------------------------

MbEvolutionSurface* CreateEvolutionSurface(const MbCurve3D& curve, const MbSpine& spine, bool originAtSpine,
                                           const MbVector3D& shift, bool same) {
  return new MbEvolutionSurface(curve, spine, originAtSpine, shift, same);
}

MbEvolutionSurface* CreateEvolutionSurface(const MbCurve3D& curve, const MbCurve3D& spineCurve,
                                           bool originAtSpine, const MbVector3D& shift, bool same,
                                           bool sameSpine) {
  return new MbEvolutionSurface(curve, spineCurve, originAtSpine, shift, same, sameSpine);
}

MbEvolutionSurface* CreatePipeSurface(const MbCurve3D& curve, const MbCurve3D& spineCurve,
                                      const MbCurve3D& directionCurve, bool originAtSpine,
                                      const MbVector3D& shift, bool same, bool sameSpine,
                                      bool sameDirection) {
  // The form curve may have any shape here; the circular profile is built only by the constructor
  // that takes a radius.
  return new MbEvolutionSurface(curve, spineCurve, directionCurve, originAtSpine, shift, same, sameSpine,
                                sameDirection);
}

TAPE_REGISTER(MbEvolutionSurface);
