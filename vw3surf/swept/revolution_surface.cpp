// The revolution surface: construction, evaluation, the surface's answers, iso-curves, the exact
// spline form, the planar offset, similarity, the point projections and the record.
#include "vw3surf/swept/revolution_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/containers/array2.h"
#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "core/numeric/root.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve2d/curve2d_offset.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/detail/revolution.h"
#include "vw3surf/elementary/detail/section_nurbs.h"
#include "vw3surf/elementary/elementary_surface.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/detail/swept_param.h"

namespace {

// IsA returns this code, and the comparisons test it before their static_cast to
// MbRevolutionSurface, so a mismatch must return first.
constexpr int kRevolutionTypeCode = 57;
// GetVCount: trunc(vmax 20 / pi) + 4.
constexpr double kVCountPerAngle = 20.0 * 0.3183098861837907;
// Added after truncation, so a zero angle still gives 4. An angle of 1.0 gives 6.37, cut to 6, and
// so 10.
constexpr int kVCountLeast = 4;
// The parameter offset inside a pole at which the normal takes its v derivative.
constexpr double kPoleNormalShift = 0.005;
// An angle this small is no turn for the projection's rotated point.
constexpr double kNoTurn = 1.2566370614359173e-6;
// Record versions: below the first an int precedes the angle, up to the second a byte.
constexpr int32_t kDroppedIntVersion = 0x0580000C;
constexpr int32_t kDroppedByteVersion = 0x05900000;
// Iterations of the Newton refinements of the nearest foot.
constexpr int kNewtonIterations = 8;
// The scan of the nearest foot: at least this many intervals.
constexpr int kMinScanIntervals = 16;

// Null when the generatrix is not held as a plane curve; callers use that to leave the planar
// shortcuts.
const MbPlaneCurve* AsPlaneCurve(const MbCurve3D& c) { return dynamic_cast<const MbPlaneCurve*>(&c); }

// The point at (u, v) by the extending form with ext, else by the correcting one (on copies).
MbCartPoint3D EvaluatedPoint(const MbSurface& s, double u, double v, bool ext) {
  MbCartPoint3D p;
  if (ext)
    s._PointOn(u, v, p);
  else
    s.PointOn(u, v, p);
  return p;
}

// A unit vector orthogonal to the unit (or zero) a.
MbVector3D AnyOrthogonal(const MbVector3D& a) {
  // The base vector must not be nearly parallel to a, or the difference below would lose its
  // digits. When |a.x| is 0.6 or more, |a.y| of a unit vector is at most 0.8, so the y axis is far
  // enough away. A zero a gives the x axis itself.
  const MbVector3D e = std::fabs(a.x) < 0.6 ? MbVector3D(1.0, 0.0, 0.0) : MbVector3D(0.0, 1.0, 0.0);
  MbVector3D o = e - a * (a * e);
  o.Normalize();
  return o;
}

// Rot(v) r about the unit a and its K-th derivative in v, from c = cos v and s = sin v.
template <int K>
inline MbVector3D Turn(const MbVector3D& a, const MbVector3D& r, double c, double s) {
  // Here | is the cross product and * between vectors the dot product. The formula needs a unit a.
  // With a = (0,0,1), r = (2,0,5), c = 0, s = 1: ar = (0,2,0) and along = 5, so K = 0 gives
  // (0,2,5): the axial part stays and the rest turns. K = 1 gives (-2,0,0).
  const MbVector3D ar = a | r;
  const double along = a * r;
  if constexpr (K == 0) return r * c + ar * s + a * (along * (1.0 - c));
  if constexpr (K == 1) return r * -s + ar * c + a * (along * s);
  if constexpr (K == 2) return r * -c - ar * s + a * (along * c);
  // Reached for K = 3, the third derivative, as the lower orders have returned above.
  return r * s - ar * c - a * (along * s);
}

// A zero direction is refused too, since Read normalizes the direction afterwards and the turn
// needs a unit vector.
bool FiniteAxis(const MbAxis3D& a) {
  return detail::IsFinite(a.origin) && detail::IsFinite(a.direction) && a.direction.Length2() > 0.0;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbRevolutionSurface::MbRevolutionSurface(MbCurve3D& c, const MbCartPoint3D& point, const MbVector3D& vector,
                                         double angle, bool same)
    : MbSweptSurface(c, same), axis(point, vector), poleMin(false), poleMax(false), cacheV(0.0), cosV(1.0),
      sinV(0.0) {
  // Runs in the body because it reads the generatrix, which the base constructor has to set first.
  Init(angle);
}

MbRevolutionSurface::MbRevolutionSurface(MbCurve3D& c, const MbAxis3D& a, double angle, bool same)
    : MbSweptSurface(c, same), axis(a), poleMin(false), poleMax(false), cacheV(0.0), cosV(1.0), sinV(0.0) {
  Init(angle);
}

// The angle range is taken as given: unlike Init, nothing here makes it positive, limits it to a
// turn or starts it at 0. Closure depends on the width, so a range from pi to 3 pi counts as
// closed.
MbRevolutionSurface::MbRevolutionSurface(MbCurve3D& c, const MbAxis3D& a, double va, double vb, bool same)
    : MbSweptSurface(c, same), axis(a), poleMin(false), poleMax(false), cacheV(0.0), cosV(1.0), sinV(0.0) {
  umin = curve->GetTMin();
  umax = curve->GetTMax();
  uclosed = curve->IsClosed();
  vmin = va;
  vmax = vb;
  vclosed = std::fabs(vb - va - detail::kTurn) < Math3D::paramEpsilon;
  // Needs umin and umax, so it comes after them.
  CheckPole();
}

// The pole flags are copied, while the cosine cache starts again at the matching triple v = 0, cos
// = 1, sin = 0. These three must agree at all times, or CosSin would answer with values of another
// angle.
MbRevolutionSurface::MbRevolutionSurface(const MbRevolutionSurface& other)
    : MbSweptSurface(other), axis(other.axis), poleMin(other.poleMin), poleMax(other.poleMax), cacheV(0.0),
      cosV(1.0), sinV(0.0) {}

// Used when a surface is read from a tape. The generatrix is not touched here; a unit u range and
// a full turn hold until Read sets the real values.
MbRevolutionSurface::MbRevolutionSurface(TapeInit tag)
    : MbSweptSurface(tag), axis(), poleMin(false), poleMax(false), cacheV(0.0), cosV(1.0), sinV(0.0) {
  umax = 1.0;
  vmax = detail::kTurn;
  vclosed = true;
}

MbRevolutionSurface::~MbRevolutionSurface() = default;

// ---- GeometricItem --------------------------------------------------------------------------

int MbRevolutionSurface::IsA() const { return kRevolutionTypeCode; }

MbRevolutionSurface* MbRevolutionSurface::Duplicate() const { return new MbRevolutionSurface(*this); }

bool MbRevolutionSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbRevolutionSurface& o = static_cast<const MbRevolutionSurface&>(other);
  // Directions are compared component by component, so an opposite direction on the same line
  // makes the surfaces differ: v would turn the other way.
  const MbVector3D& a = axis.direction;
  const MbVector3D& b = o.axis.direction;
  if (!(axis.origin == o.axis.origin)) return false;
  if (!(std::fabs(a.x - b.x) < Math3D::epsilon) || !(std::fabs(a.y - b.y) < Math3D::epsilon) ||
      !(std::fabs(a.z - b.z) < Math3D::epsilon))
    return false;
  if (!(std::fabs(vmax - o.vmax) < Math3D::paramEpsilon)) return false;
  return curve->IsSame(*o.curve);
}

// A weaker test than IsSame: the type and the generatrices decide, while axis and angle may
// differ. SetEqual relies on this, because it then copies the axis and the ranges itself.
bool MbRevolutionSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  return curve->IsEqual(*static_cast<const MbRevolutionSurface&>(other).curve);
}

bool MbRevolutionSurface::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbRevolutionSurface& o = static_cast<const MbRevolutionSurface&>(other);
  // Two surfaces may share one generatrix, and then there is nothing to copy.
  if (curve != o.curve) curve->SetEqual(*o.curve);
  axis = o.axis;
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  uclosed = o.uclosed;
  vclosed = o.vclosed;
  standIn = o.standIn;
  poleMin = o.poleMin;
  poleMax = o.poleMax;
  gabarit = o.gabarit;
  // Whatever was cached for the former shape no longer fits after the axis and the generatrix have
  // changed.
  ClearShapeCaches();
  return true;
}

// Generatrix and axis must go through the same change, or the surface would alter its shape. The
// bounding box is emptied because the old one no longer encloses the result.
void MbRevolutionSurface::Transform(const MbMatrix3D& matrix) {
  curve->Transform(matrix);
  axis.Transform(matrix);
  gabarit.SetEmpty();
}

void MbRevolutionSurface::Move(const MbVector3D& shift) {
  curve->Move(shift);
  axis.Move(shift);
  // A shift moves the box without changing its size, so it is kept here, while Transform and
  // Rotate empty it.
  detail::MoveGabarit(gabarit, shift);
}

void MbRevolutionSurface::Rotate(const MbAxis3D& a, double angle) {
  curve->Rotate(a, angle);
  axis.Rotate(a, angle);
  gabarit.SetEmpty();
}

// ---- evaluation -----------------------------------------------------------------------------

void MbRevolutionSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  // The correcting forms write the corrected u and v back to the caller; the forms with a leading
  // underscore take them by value.
  CheckParam(u, v);
  // The first derivative first: a generatrix that caches its evaluation then serves the point and
  // the DeriveU and DeriveV that usually follow at this u from one evaluation.
  MbVector3D unused;
  // A copy, so that a correction inside FirstDer does not alter u before the point itself is
  // taken.
  double t = u;
  curve->FirstDer(t, unused);
  const MbVector3D r = Radial(u, true);
  double c, s;
  CosSin(v, c, s);
  // The generatrix is the surface's curve at v = 0; its vector from the axis origin is turned by v
  // and put back on the origin.
  p = axis.origin + Turn<0>(axis.direction, r, c, s);
}

void MbRevolutionSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbVector3D t;
  // A derivative in u is the generatrix's own derivative turned by v. It is a free vector, so the
  // axis origin plays no part.
  curve->FirstDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<0>(axis.direction, t, c, s);
}

void MbRevolutionSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbVector3D t;
  curve->SecondDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<0>(axis.direction, t, c, s);
}

void MbRevolutionSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbVector3D t;
  curve->ThirdDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<0>(axis.direction, t, c, s);
}

void MbRevolutionSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbVector3D t;
  curve->FirstDer(u, t);
  double c, s;
  CosSin(v, c, s);
  // Differentiating in v as well raises the order of Turn, not that of the curve. The axial part
  // of the tangent drops out, as turning does not change it.
  d = Turn<1>(axis.direction, t, c, s);
}

void MbRevolutionSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbVector3D t;
  curve->SecondDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<1>(axis.direction, t, c, s);
}

void MbRevolutionSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbVector3D t;
  curve->FirstDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<2>(axis.direction, t, c, s);
}

void MbRevolutionSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  // At a pole the radius is zero and the v derivative vanishes. It is therefore taken slightly
  // inside, which keeps a usable direction. The shifted value is a copy, so the caller's u stays
  // at the pole.
  double w = OffPole(u, Math3D::paramRegion, Math3D::paramRegion);
  const MbVector3D r = Radial(w, true);
  double c, s;
  CosSin(v, c, s);
  d = Turn<1>(axis.direction, r, c, s);
}

void MbRevolutionSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  // The second derivative vanishes with the radius just as the first does, hence the same shift.
  double w = OffPole(u, Math3D::paramRegion, Math3D::paramRegion);
  const MbVector3D r = Radial(w, true);
  double c, s;
  CosSin(v, c, s);
  d = Turn<2>(axis.direction, r, c, s);
}

void MbRevolutionSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  double w = OffPole(u, Math3D::paramRegion, Math3D::paramRegion);
  const MbVector3D r = Radial(w, true);
  double c, s;
  CosSin(v, c, s);
  d = Turn<3>(axis.direction, r, c, s);
}

void MbRevolutionSurface::Normal(double& u, double& v, MbVector3D& n) const {
  MbVector3D du, dv;
  DeriveU(u, v, du);
  // DeriveU has already corrected u and v, so the pole test compares a u within range. The wider
  // shift, kPoleNormalShift, gives dv a length that the cross product can use.
  double w = OffPole(u, Math3D::paramEpsilon, kPoleNormalShift), b = v;
  DeriveV(w, b, dv);
  n = du | dv;
  const double len = n.Length();
  // A zero product, as from a vanishing tangent, is left as the zero vector instead of being
  // divided by zero.
  if (len != 0.0) n /= len;
}

void MbRevolutionSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  // Of the two parameters, just u is held, and that at a pole. The angle has no limit here, so v
  // beyond vmax continues the turn.
  _CheckParam(u);
  const MbVector3D r = Radial(u, false);
  double c, s;
  CosSin(v, c, s);
  p = axis.origin + Turn<0>(axis.direction, r, c, s);
}

void MbRevolutionSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  MbVector3D t;
  curve->_FirstDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<0>(axis.direction, t, c, s);
}

void MbRevolutionSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  // There is no shift off the pole here: on the axis the radial vector is parallel to the
  // direction and the result is zero. Callers that need a direction shift u themselves, as _Normal
  // does.
  const MbVector3D r = Radial(u, false);
  double c, s;
  CosSin(v, c, s);
  d = Turn<1>(axis.direction, r, c, s);
}

void MbRevolutionSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  MbVector3D t;
  curve->_SecondDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<0>(axis.direction, t, c, s);
}

void MbRevolutionSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  const MbVector3D r = Radial(u, false);
  double c, s;
  CosSin(v, c, s);
  d = Turn<2>(axis.direction, r, c, s);
}

void MbRevolutionSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  MbVector3D t;
  curve->_FirstDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<1>(axis.direction, t, c, s);
}

void MbRevolutionSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  MbVector3D t;
  curve->_ThirdDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<0>(axis.direction, t, c, s);
}

void MbRevolutionSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  MbVector3D t;
  curve->_SecondDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<1>(axis.direction, t, c, s);
}

void MbRevolutionSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  MbVector3D t;
  curve->_FirstDer(u, t);
  double c, s;
  CosSin(v, c, s);
  d = Turn<2>(axis.direction, t, c, s);
}

void MbRevolutionSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  _CheckParam(u);
  const MbVector3D r = Radial(u, false);
  double c, s;
  CosSin(v, c, s);
  d = Turn<3>(axis.direction, r, c, s);
}

void MbRevolutionSurface::_Normal(double u, double v, MbVector3D& n) const {
  MbVector3D du, dv;
  _DeriveU(u, v, du);
  // The shift is applied by hand because _DeriveV, unlike DeriveV, does not leave the pole. The
  // tangent du is still taken at the u given.
  _DeriveV(OffPole(u, Math3D::paramEpsilon, kPoleNormalShift), v, dv);
  n = du | dv;
  const double len = n.Length();
  if (len != 0.0) n /= len;
}

// ---- the surface's answers ------------------------------------------------------------------

int MbRevolutionSurface::GetUCount() const { return curve->GetCount(); }

int MbRevolutionSurface::GetVCount() const {
  // Clamped first: the range constructor takes any angle, and the conversion of a number beyond
  // int is undefined.
  double angle = vmax;
  // Written with a negation so that a NaN also becomes 0, which gives the least count.
  if (!(angle > 0.0)) angle = 0.0;
  if (angle > detail::kTurn) angle = detail::kTurn;
  return static_cast<int>(angle * kVCountPerAngle) + kVCountLeast;
}

// Turning is rigid, so the sag along the generatrix is the same at every v and the curve can
// answer alone.
double MbRevolutionSurface::StepU(double u, double, double sag) const { return curve->Step(u, sag); }

double MbRevolutionSurface::StepV(double u, double, double sag) const {
  double t = u;
  const MbCartPoint3D q = curve->PointOn(t);
  // With a unit direction, the length of the cross product is the distance from the axis, that is,
  // the radius of the circle at u.
  const double r = (axis.direction | (q - axis.origin)).Length();
  // On the axis the circle shrinks to a point and there is no sag to bound. The negated test sends
  // a NaN radius the same way.
  if (!(r > Math3D::absEpsilon)) return Math3D::lowRenderAng;
  return detail::ChordStep(r, sag, Math3D::lowRenderAng, Math3D::higRenderAng);
}

double MbRevolutionSurface::DeviationStepU(double u, double, double angle) const {
  return curve->DeviationStep(u, angle);
}

// The parameter v is itself the angle turned, and a circle's tangent turns by just that much, so
// the tolerance is the step.
double MbRevolutionSurface::DeviationStepV(double, double, double angle) const { return angle; }

bool MbRevolutionSurface::GetBreakInfoU(MbBreakInfo& info) const { return curve->GetBreakInfo(info); }

bool MbRevolutionSurface::GetBreakInfoV(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsVClosed(), GetVMax() - GetVMin());
}

double MbRevolutionSurface::CurvatureU(double u, double) const { return curve->Curvature(u); }

// The curvature of the circle at u, one over its radius. The radius has a floor of lengthEpsilon,
// which keeps the value finite at a pole.
double MbRevolutionSurface::CurvatureV(double u, double) const {
  MbCartPoint3D q;
  curve->_PointOn(u, q);
  const double r = (axis.direction | (q - axis.origin)).Length();
  return 1.0 / (r > Math3D::lengthEpsilon ? r : Math3D::lengthEpsilon);
}

void MbRevolutionSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  curve->ChangeCarrier(old, replacement);
  // The generatrix may have another shape after the replacement, so the box is computed anew when
  // needed.
  gabarit.SetEmpty();
}

bool MbRevolutionSurface::IsPole(double u, double) const {
  // Values beyond a pole count as the pole too, in keeping with _CheckParam, which holds them at
  // that end.
  return (poleMin && u <= umin + Math3D::paramRegion) || (poleMax && u >= umax - Math3D::paramRegion);
}

// ---- iso-curves, conversions ----------------------------------------------------------------

MbCurve3D* MbRevolutionSurface::CurveU(double v, MbCartPoint* range) {
  // The optional range carries the first parameter in x and the last in y, both in this surface's
  // u.
  const double t1 = range != nullptr ? range->x : umin;
  const double t2 = range != nullptr ? range->y : umax;
  MbCurve3D* trimmed = nullptr;
  if (const MbPlaneCurve* plane = AsPlaneCurve(*curve)) {
    // A plane curve is first rebuilt as a space curve, so that the trimmed piece can be rotated
    // freely about the axis.
    MbCurve3D* space = MakeCurve3D(plane->GetCurve(), plane->GetPlacement());
    if (space != nullptr) {
      ++space->useCount; // held while the trimmed curve takes what it keeps of it
      trimmed = space->Trimmed(t1, t2, 1);
      space->Release();
    }
  } else {
    trimmed = curve->Trimmed(t1, t2, 1);
  }
  // The trimmed piece is turned, not the surface's own generatrix, which has to stay at v = 0. If
  // no piece could be made, null goes back to the caller.
  if (trimmed != nullptr) trimmed->Rotate(axis, v);
  return trimmed;
}

MbCurve3D* MbRevolutionSurface::CurveV(double u, MbCartPoint* range) {
  const double t1 = range != nullptr ? range->x : vmin;
  const double t2 = range != nullptr ? range->y : vmax;
  MbCartPoint3D p;
  curve->_PointOn(u, p);
  const MbVector3D& a = axis.direction;
  // The centre is the foot of p on the axis. For the z axis through the origin and p = (3,4,5) the
  // centre is (0,0,5) and the radius 5.
  const MbCartPoint3D centre = axis.origin + a * ((p - axis.origin) * a);
  const double radius = (p - centre).Length();
  // At a pole the radial direction is undefined: any direction across the axis serves.
  const MbVector3D x = radius > Math3D::lengthEpsilon ? p - axis.origin : AnyOrthogonal(a);
  // The direction x leads to the generatrix's point, which lies at v = 0. The circle's parameter
  // then runs with v, and t1 and t2 can be passed on as they are.
  const MbCircle3D circle(centre, a, x, radius);
  return circle.Trimmed(t1, t2, 1);
}

// Builds the spline as a product of two curves, the generatrix in u and a circular arc in v. A
// step that fails returns null before a surface is made.
MbSplineSurface* MbRevolutionSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (standIn) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  MbNurbs3D profile;
  if (!curve->Nurbs(profile, ua, ub, 1, flag)) return nullptr;
  profile.ExtendNurbs(ua, ub, false);
  profile.UnClamped(false);
  // The spline's u has to match this surface's u, so the profile's limits are set back to the
  // requested ones; the circle gets va and vb in the same way below.
  profile.SetLimitParam(ua, ub);
  // The circle is affine in its axes: the unit circle's control points (a_k, b_k) give every
  // column's as c_i + a_k X_i + b_k Y_i, also for X_i = Y_i = 0 (a control point on the axis).
  MbNurbs3D circle;
  if (!detail::SectionNurbs(MbPlacement3D(), 1.0, va, vb, flag, circle)) return nullptr;
  circle.SetLimitParam(va, vb);
  const unsigned n = static_cast<unsigned>(profile.pointList.Count());
  const unsigned m = static_cast<unsigned>(circle.pointList.Count());
  // The loops read a weight for every control point of both curves, so the counts must agree. A
  // profile of fewer than two points cannot span a surface.
  if (n < 2 || profile.weights.Count() != n || circle.weights.Count() != m) return nullptr;
  // Rows run along v and columns along u, the order that both the loops and the constructor call
  // rely on.
  Array2<MbCartPoint3D> net(m, n);
  Array2<double> wts(m, n);
  const MbVector3D& a = axis.direction;
  for (unsigned i = 0; i < n; ++i) {
    const MbCartPoint3D& g = profile.pointList[i];
    // For the z axis and g = (2,0,5): c = (0,0,5), x = (2,0,0) and y = (0,2,0). A circle control
    // point (1,1) then gives (2,2,5) with the product of the two weights.
    const MbCartPoint3D c = axis.origin + a * ((g - axis.origin) * a);
    const MbVector3D x = g - c;
    const MbVector3D y = a | x;
    for (unsigned k = 0; k < m; ++k) {
      const MbCartPoint3D& q = circle.pointList[k];
      net(k, i) = c + x * q.x + y * q.y;
      // The weight of a product surface is the product of the curves' weights; this keeps both the
      // profile and the circles exact.
      wts(k, i) = profile.weights[i] * circle.weights[k];
    }
  }
  MbSplineSurface* s =
      new MbSplineSurface(profile.order, circle.order, false, false, net, wts, profile.knots, circle.knots);
  if (s->GetUDegree() == 0) { // refused: the surface stayed empty
    delete s;
    return nullptr;
  }
  return s;
}

// The whole surface, by the same path and with the same null results.
MbSplineSurface* MbRevolutionSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

MbSurface* MbRevolutionSurface::Offset(double d, bool same) {
  // When the generatrix's plane holds the axis, the surface's normals lie in the turned plane, so
  // offsetting the curve there and revolving it again gives the offset surface. Other cases go to
  // the base class.
  const MbPlaneCurve* plane = CoplanarProfile();
  MbVector3D side;
  if (plane != nullptr && ProfileSide(*plane, side)) {
    const MbPlacement3D& place = plane->GetPlacement();
    // Axis crossed with side is the direction in which v grows, normal to the profile plane.
    // Comparing it with the placement's normal tells whether d keeps its sign in plane
    // coordinates.
    const MbVector3D t = axis.direction | side;
    const double unit = place.axisX.Length();
    if (unit > 0.0 && std::isfinite(unit)) {
      // The plane's coordinates may be scaled, so the distance is divided by the length of the
      // placement's axis: d = 3 with an axis of length 2 becomes 1.5.
      const double planeD = (t * place.Normal() >= 0.0 ? d : -d) / unit;
      PArray<MbCurve2D> pieces;
      // An offset curve may fall apart or vanish. One revolution surface can carry a single piece,
      // so another count falls through to the base class.
      if (CreateOffsetCurves(plane->GetCurve(), -planeD, pieces) == 1) {
        // The piece is taken out of the list without being deleted, because the new plane curve
        // goes on using it after the list is gone.
        MbCurve2D* piece = pieces.RemoveInd(0, noDelete);
        MbPlaneCurve* offset = new MbPlaneCurve(place, *piece, true);
        return new MbRevolutionSurface(*offset, axis, vmax, true);
      }
    }
  }
  return MbSurface::Offset(d, same);
}

namespace {

// The plane generatrices of a and s, each in a plane through its axis, on one axis line; this
// generatrix made on s's placement turned about a's axis by -phi (and by pi more when turnBack),
// or null (the caller owns the curve made).
MbCurve2D* SimilarProfile(const MbRevolutionSurface& a, const MbRevolutionSurface& s, bool turnBack,
                          const MbPlaneCurve*& sp) {
  const MbPlaneCurve* ap = AsPlaneCurve(a.GetCurve());
  sp = AsPlaneCurve(s.GetCurve());
  if (ap == nullptr || sp == nullptr) return nullptr;
  // Both planes have to hold their axis and the axes must share a line; only then can a turn about
  // that line bring one plane onto the other.
  if (!a.GetAxis().Complanar(ap->GetPlacement()) || !s.GetAxis().Complanar(sp->GetPlacement()) ||
      !a.GetAxis().Colinear(s.GetAxis()))
    return nullptr;
  const MbVector3D& z1 = ap->GetPlacement().axisZ;
  const MbVector3D& z2 = sp->GetPlacement().axisZ;
  // Both normals are perpendicular to the common axis, so their cross product lies along it and
  // its direction gives the sign of the angle. For the z axis, z1 = (1,0,0) and z2 = (0,1,0) give
  // sn = 1, a zero dot product and phi = pi/2.
  const MbVector3D k = z1 | z2;
  double sn = k.Length();
  if (k * a.GetAxis().direction < 0.0) sn = -sn;
  const double phi = std::atan2(sn, z1 * z2);
  MbPlacement3D q(sp->GetPlacement());
  q.Rotate(a.GetAxis(), -phi);
  // A half turn more leaves the same plane but swaps the sides of the axis, which covers
  // generatrices lying opposite each other.
  if (turnBack) q.Rotate(a.GetAxis(), detail::kHalfTurn);
  return ap->MakeCurve(q);
}

bool SimilarOn(const MbRevolutionSurface& a, const MbRevolutionSurface& s) {
  // Two placements can bring the planes together, so both are tried before the answer is no.
  for (bool turnBack : {false, true}) {
    const MbPlaneCurve* sp = nullptr;
    MbCurve2D* mine = SimilarProfile(a, s, turnBack, sp);
    // A null sp means that the generatrix of s is not a plane curve, and the second placement
    // cannot change that.
    if (sp == nullptr) return false;
    if (mine == nullptr) continue;
    const bool similar = IsSimilar(sp->GetCurve(), *mine);
    // The curve was made for this comparison alone and belongs to this function, so it goes before
    // either way out.
    delete mine;
    if (similar) return true;
  }
  return false;
}

} // namespace

bool MbRevolutionSurface::IsSimilarToSurface(const MbSurface& other) const {
  const MbSurface& s = other.GetSurface();
  if (s.IsA() != IsA()) return false;
  // The cheaper comparison comes first, and it also covers generatrices that are not plane curves,
  // which SimilarOn refuses.
  if (IsSame(s)) return true;
  return SimilarOn(*this, static_cast<const MbRevolutionSurface&>(s));
}

// The matrix takes this surface's (u, v) to those of the other as u' = a u + t and v' = b v + v1.
// It is found from one sample point and the first derivatives there, so it relies on SimilarOn
// having confirmed the match.
bool MbRevolutionSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& s = other.GetSurface();
  if (s.IsA() != IsA()) return false;
  const MbRevolutionSurface& r = static_cast<const MbRevolutionSurface&>(s);
  if (IsSame(r)) {
    matrix.Init();
    return true;
  }
  if (!SimilarOn(*this, r)) return false;
  const double um = 0.5 * (umin + umax);
  MbCartPoint3D p0;
  // The middle of u keeps the sample away from poles at the ends, and v = 0 makes the projected
  // angle v1 the shift in v directly.
  _PointOn(um, 0.0, p0);
  double u1 = r.GetUMin(), v1 = r.GetVMin();
  r.NearPointProjection(p0, u1, v1, true);
  MbVector3D du0, dv0, du1, dv1;
  _DeriveU(um, 0.0, du0);
  _DeriveV(um, 0.0, dv0);
  r._DeriveU(u1, v1, du1);
  r._DeriveV(u1, v1, dv1);
  const double lu = du1.Length2(), lv = dv1.Length2();
  // Both derivatives describe the same motion in space, so the factor is du0 projected on du1. If
  // du0 = 2 du1, then a = 2; with um = 0.5 and u1 = 3 the shift below is t = 3 - 1 = 2. A zero
  // length is replaced by 1 to avoid the division.
  const double a = (du1 * du0) / (lu != 0.0 ? lu : 1.0);
  const double b = (dv1 * dv0) / (lv != 0.0 ? lv : 1.0);
  double t = u1 - a * um;
  // On a closed generatrix the projection may answer one period off. With equal directions a shift
  // at or past the upper end comes down by a period, so t = 6 on a range 0 to 6 becomes 0; with
  // opposite directions a low shift goes up.
  if (r.IsUClosed()) {
    const double period = r.GetUMax() - r.GetUMin();
    if (du1 * du0 > 0.0) {
      if (t > other.GetUMax() + Math3D::paramRegion || t > r.GetUMax() - Math3D::paramRegion) t -= period;
    } else if (t < other.GetUMin() - Math3D::paramRegion || t < r.GetUMin() + Math3D::paramRegion) {
      t += period;
    }
  }
  matrix.Init();
  matrix.El(0, 0) = a;
  matrix.El(1, 1) = b;
  matrix.El(2, 0) = t;
  matrix.El(2, 1) = v1;
  return true;
}

bool MbRevolutionSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                                 SArray<MbPlacement3D>& result) {
  // A curved generatrix is refused at once, with the result list untouched.
  if (!curve->IsStraight()) return false;
  return CreateUconstPlacements(dir, angle, true, result);
}

bool MbRevolutionSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  if (!curve->IsStraight()) return false;
  return CreateUconstPlacements(dir, 0.0, false, result);
}

void MbRevolutionSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                         SArray<double>& us, SArray<double>& vs) const {
  // A reversed range is put in order, and one that is not finite adds nothing to either list.
  if (ub < ua) std::swap(ua, ub);
  if (vb < va) std::swap(va, vb);
  if (!std::isfinite(ua) || !std::isfinite(ub) || !std::isfinite(va) || !std::isfinite(vb)) return;
  // A positive kind makes sag an angle tolerance, served by the deviation steps; otherwise it is a
  // chord distance.
  const bool angular = kind > 0;
  auto stepU = [&](double u) { return angular ? DeviationStepU(u, va, sag) : StepU(u, va, sag); };
  auto stepV = [&](double u) { return angular ? DeviationStepV(u, va, sag) : StepV(u, va, sag); };
  // v: equal intervals by the least step along the row v = va.
  const int n = std::max(GetUCount(), 1);
  double s = stepV(ua);
  // The radius changes along u, so the step is sampled at n + 1 places and the smallest one
  // decides for the whole grid.
  for (int k = 1; k <= n; ++k) s = std::fmin(s, stepV(ua + k * (ub - ua) / n));
  // Compared as a double first: the conversion of a larger number to int is undefined.
  const double count = (vb - va) / s + 0.5;
  // One interval is the fallback for a count below 1 or a NaN. A range of 6.28 with a step of 0.5
  // gives 12.56 + 0.5 and so 13 intervals.
  int m = 1;
  if (count >= MbElementarySurface::kMaxTesselationIntervals)
    m = MbElementarySurface::kMaxTesselationIntervals;
  else if (count >= 1.0)
    m = static_cast<int>(count);
  const double dv = (vb - va) / m;
  vs.Reserve(vs.Count() + static_cast<unsigned>(m) + 1);
  vs.Add(va);
  for (int j = 1; j < m; ++j) vs.Add(va + j * dv);
  // The end is added as given, not as a sum of steps, so that it is met exactly.
  vs.Add(vb);
  // u: walked by the step at v = va, the last short interval merged into the one before.
  const unsigned start = us.Count();
  us.Add(ua);
  double last = 0.0;
  detail::WalkRule rule;
  detail::Walk(
      ua, ub, rule,
      [&](double u) {
        last = stepU(u);
        return last;
      },
      [&](double, double u) {
        if (u >= ub || u > ub - 0.25 * last) {
          const unsigned k = us.Count();
          // Halving evens out the last two intervals. With nodes 0, 1, 2, a last step of 1 and ub
          // = 3.2, the offered 3 is too near the end: node 2 moves to 2.1 and 3.2 closes the list.
          // The first node has to stay, hence the count test.
          if (k - start > 1) us[k - 1] = 0.5 * (us[k - 2] + ub);
          us.Add(ub);
          return false;
        }
        us.Add(u);
        return true;
      });
}

// ---- point projection -----------------------------------------------------------------------

bool MbRevolutionSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const {
  // Three stages: a planar projection in the half-plane of p, the same on the opposite side of the
  // axis, and a scan that replaces the answer when it finds a nearer point. Newton's method
  // refines the first two.
  bool result = false;
  bool started = false;
  const MbPlaneCurve* plane = CoplanarProfile();
  MbVector3D side;
  if (plane != nullptr && ProfileSide(*plane, side)) {
    // The angle of p from the generatrix's half-plane.
    double angle = vmin;
    bool onAxis = true;
    MbCartPoint3D foot;
    axis.PointProjection(p, foot);
    MbVector3D d0;
    curve->_FirstDer(umin, d0);
    // The tolerance is the length the generatrix covers in a parameter step of paramRegion. Nearer
    // to the axis than that, p has no meaningful angle and vmin stands.
    if ((p - foot).Length() > d0.Length() * Math3D::paramRegion) {
      const MbVector3D r = p - foot;
      const MbVector3D x = side | r;
      double s = x.Length();
      if (x * axis.direction < 0.0) s = -s;
      // The signed angle from the generatrix's side to p. With the z axis, side (1,0,0) and r =
      // (0,-3,0), s is -3 and the angle -pi/2, which becomes 3 pi/2 unless ext is set.
      angle = std::atan2(s, side * r);
      if (!ext && angle < 0.0) angle += detail::kTurn;
      CorrectParameter(false, vclosed, vmin, vmax, angle, Math3D::angleRegion);
      onAxis = false;
    }
    MbCartPoint3D q(p);
    // Turning p back by the angle puts it into the generatrix's own half-plane, where the problem
    // is one of a point and a curve.
    if (std::fabs(angle) > kNoTurn) q.Rotate(axis, -angle);
    double t = u;
    if (curve->NearPointProjection(q, t, true)) {
      started = true;
      u = t;
      v = angle;
      // The distance of the first foot, taken before refinement. With a little slack it bounds
      // Refine, so that Newton cannot settle on a farther foot.
      const double ds = (p - EvaluatedPoint(*this, u, v, ext)).Length();
      if (!ext) CheckParam(u, v);
      bool converged = false;
      // An accepted refinement is a foot. One that converged but was refused counts only under
      // ext, and without convergence the result stays false.
      if (Refine(p, ext, (1.0 + Math3D::paramEpsilon) * ds, u, v, converged))
        result = true;
      else if (converged)
        result = ext;
      if (!onAxis) {
        // The normal plane through p and the axis also cuts the surface on the far side, at half a
        // turn more, and the nearest foot may lie there.
        double back = angle + detail::kHalfTurn;
        if (!ext && back > detail::kTurn) back -= detail::kTurn;
        CorrectParameter(false, vclosed, vmin, vmax, back, Math3D::angleRegion);
        MbCartPoint3D q2(q);
        q2.Rotate(axis, detail::kHalfTurn);
        double t2 = t;
        if (curve->NearPointProjection(q2, t2, true)) {
          // The far foot takes over when it is no farther than the first one, but it counts as
          // unconfirmed until Refine accepts it.
          if ((p - EvaluatedPoint(*this, t2, back, ext)).Length() <= ds) {
            u = t2;
            v = back;
            if (!ext) CheckParam(u, v);
            result = false;
          }
          double a = t2, b = back;
          if (Refine(p, ext, (1.0 + Math3D::paramEpsilon) * ds, a, b, converged)) {
            u = a;
            v = b;
            result = true;
          }
        }
      }
    }
  }
  if (!started) {
    u = umin;
    v = vmin;
  }
  // The foot from the half-planes is a local answer, and a generatrix out of such a plane has
  // none: the scan makes sure.
  double best =
      started ? (p - EvaluatedPoint(*this, u, v, ext)).Length() : std::numeric_limits<double>::max();
  bool found = false;
  // The scan's verdict replaces the earlier one only if it found a nearer point; otherwise the
  // result of the planar stages stands.
  if (ScanNearest(p, ext, u, v, best, found)) result = found;
  // A point lying on the surface within metricRegion is a success even where no perpendicular foot
  // was confirmed.
  return result || best <= Math3D::metricRegion;
}

void MbRevolutionSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result,
                                          bool ext) const {
  // Collects the feet in the two half-planes that hold p, at its angle and at half a turn more.
  // This needs a generatrix in a plane through the axis; other shapes go to the base class.
  const MbPlaneCurve* plane = CoplanarProfile();
  MbVector3D side;
  if (plane == nullptr || !ProfileSide(*plane, side)) {
    MbSurface::PointProjection(p, result, ext);
    return;
  }
  double angle = vmin;
  bool onAxis = true;
  MbCartPoint3D foot;
  axis.PointProjection(p, foot);
  MbVector3D d0;
  curve->_FirstDer(umin, d0);
  if ((p - foot).Length() > d0.Length() * Math3D::paramRegion) {
    const MbVector3D r = p - foot;
    const MbVector3D x = side | r;
    double s = x.Length();
    if (x * axis.direction < 0.0) s = -s;
    angle = std::atan2(s, side * r);
    if (!ext && angle < 0.0) angle += detail::kTurn;
    CorrectParameter(true, vclosed, vmin, vmax, angle, Math3D::angleRegion);
    onAxis = false;
  }
  const double rv = GetVRegion();
  // Without ext an angle counts when it is inside the range widened by rv, so that a foot on an
  // edge is not lost to rounding.
  auto within = [&](double w) { return ext || (w > vmin - rv && w < vmax + rv); };
  MbCartPoint3D q(p);
  if (std::fabs(angle) > kNoTurn) q.Rotate(axis, -angle);
  if (within(angle)) {
    SArray<double> ts;
    curve->PointProjection(q, ts, ext);
    for (unsigned i = 0; i < ts.Count(); ++i) result.Add(MbCartPoint(ts[i], angle));
    // From a point on the axis every angle serves equally, so the feet are given at both ends of
    // the range to stand for them.
    if (onAxis)
      for (unsigned i = 0; i < ts.Count(); ++i) result.Add(MbCartPoint(ts[i], vmax));
  }
  // On the axis there is no opposite side to search.
  if (onAxis) return;
  double back = angle + detail::kHalfTurn;
  // Brings the angle back into one turn: 3 pi/2 plus pi is 5 pi/2 and becomes pi/2.
  if (!ext && back > detail::kTurn) back -= detail::kTurn;
  if (!within(back)) return;
  q.Rotate(axis, detail::kHalfTurn);
  SArray<double> ts;
  curve->PointProjection(q, ts, ext);
  for (unsigned i = 0; i < ts.Count(); ++i) result.Add(MbCartPoint(ts[i], back));
}

// ---- own operations -------------------------------------------------------------------------

void MbRevolutionSurface::Init(double angle) {
  umin = curve->GetTMin();
  umax = curve->GetTMax();
  uclosed = curve->IsClosed();
  vmin = 0.0;
  // The sign is dropped and v starts at 0. An angle of -pi/2 becomes pi/2, while 0 and 7.0 both
  // become a full turn.
  vmax = std::fabs(angle);
  if (vmax > detail::kTurn - Math3D::paramEpsilon || vmax < Math3D::paramEpsilon) vmax = detail::kTurn;
  // An angle that is no number is no turn at all: a full one.
  if (!std::isfinite(vmax)) vmax = detail::kTurn;
  vclosed = std::fabs(vmax - detail::kTurn) < Math3D::paramEpsilon;
  CheckPole();
}

void MbRevolutionSurface::CheckPole() {
  // An end is a pole when it lies nearer to the axis than the generatrix runs in a step of
  // paramRegion. The test is strict, so an end with a zero tangent is not marked.
  auto pole = [&](double t) {
    MbCartPoint3D c, f;
    MbVector3D d;
    // Separate copies, as PointOn and FirstDer take the parameter by reference and may correct it.
    double a = t, b = t;
    curve->PointOn(a, c);
    curve->FirstDer(b, d);
    axis.PointProjection(c, f);
    return (c - f).Length() < d.Length() * Math3D::paramRegion;
  };
  poleMin = pole(umin);
  poleMax = pole(umax);
}

void MbRevolutionSurface::CheckParam(double& u, double& v) const {
  // The angle is corrected to its range here. For u just the poles are handled, and the rest is
  // left to the generatrix's own correcting calls.
  detail::CorrectSweptParam(v, vmin, vmax, vclosed);
  _CheckParam(u);
}

void MbRevolutionSurface::_CheckParam(double& u) const {
  // Beyond a pole an extended generatrix would pass through the axis to the other side, so u is
  // held there. An end that is no pole lets u run on.
  if (poleMin && u < umin)
    u = umin;
  else if (poleMax && u > umax)
    u = umax;
}

void MbRevolutionSurface::Read(reader& in, MbRevolutionSurface* obj) {
  MbSweptSurface::Read(in, obj);
  MbAxis3D a;
  in >> a;
  const int32_t version = in.Version();
  // The value is read and discarded to keep the tape in step: without it the angle would be taken
  // from the wrong bytes.
  if (version < kDroppedIntVersion) {
    int32_t dropped = 0;
    in >> dropped;
  } else if (version < kDroppedByteVersion) {
    uint8_t dropped = 0;
    in >> dropped;
  }
  double angle = 0.0;
  in >> angle;
  // Bad numbers are replaced by a default axis and a full turn and reported on the tape; reading
  // goes on, so the object ends in a definite state.
  if (!FiniteAxis(a) || !std::isfinite(angle)) {
    a = MbAxis3D();
    angle = detail::kTurn;
    in.SetError(tapeBadObject);
  }
  // Turn and the projections need a unit direction, whatever length was stored.
  a.direction.Normalize();
  obj->axis = a;
  obj->vmin = 0.0;
  obj->vmax = angle;
  obj->vclosed = std::fabs(angle - detail::kTurn) < Math3D::paramEpsilon;
  // Limits and poles are not in the record; they follow from the generatrix. If that could not be
  // formed, it is not touched and a unit range without poles stands in.
  if (obj->FormCurveRead()) {
    obj->umin = obj->curve->GetTMin();
    obj->umax = obj->curve->GetTMax();
    obj->uclosed = obj->curve->IsClosed();
    obj->CheckPole();
  } else {
    obj->umin = 0.0;
    obj->umax = 1.0;
    obj->uclosed = false;
    obj->poleMin = false;
    obj->poleMax = false;
  }
}

void MbRevolutionSurface::Write(writer& out, const MbRevolutionSurface* obj) {
  MbSweptSurface::Write(out, obj);
  // The order must match Read: base part, axis, angle. Neither of the dropped values is written.
  out << obj->axis << obj->vmax;
}

// ---- helpers ------------------------------------------------------------------------------

void MbRevolutionSurface::CosSin(double v, double& c, double& s) const {
  // Updates the cached angle with its cosine and sine, state that the evaluation methods share,
  // and hands out copies.
  detail::UpdateCosSin(v, cacheV, cosV, sinV);
  c = cosV;
  s = sinV;
}

MbVector3D MbRevolutionSurface::Radial(double& u, bool correcting) const {
  // The vector runs from the axis origin and keeps its axial part, which Turn carries along
  // unchanged. In the correcting form the curve may also alter the caller's u.
  MbCartPoint3D q;
  if (correcting)
    curve->PointOn(u, q);
  else
    curve->_PointOn(u, q);
  return q - axis.origin;
}

double MbRevolutionSurface::OffPole(double u, double near, double delta) const {
  // With a pole at umin = 0, u = 0 and a delta of 0.005 the answer is 0.005. An end that is not a
  // pole returns u as it came.
  if (poleMin && std::fabs(u - umin) < near) return umin + delta;
  if (poleMax && std::fabs(u - umax) < near) return umax - delta;
  return u;
}

const MbPlaneCurve* MbRevolutionSurface::CoplanarProfile() const {
  const MbPlaneCurve* plane = AsPlaneCurve(*curve);
  if (plane == nullptr || !axis.Complanar(plane->GetPlacement())) return nullptr;
  return plane;
}

bool MbRevolutionSurface::ProfileSide(const MbPlaneCurve& plane, MbVector3D& side) const {
  const MbPlacement3D& place = plane.GetPlacement();
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  place.PointProjection(axis.origin, x0, y0);
  place.PointProjection(axis.origin + axis.direction, x1, y1);
  // The normal of the projected axis in plane coordinates. For an axis from (0,0) to (0,1) it is
  // (-1,0).
  MbVector n(-(y1 - y0), x1 - x0);
  double relative = CurveRelative(plane.GetCurve(), MbCartPoint(x0, y0), MbCartPoint(x1, y1));
  if (relative == 0.0) {
    // A curve without a centre (a segment): the side of its middle point.
    MbCartPoint mid;
    plane.GetCurve()._PointOn(0.5 * (plane.GetCurve().GetTMin() + plane.GetCurve().GetTMax()), mid);
    // The sign tells which side the curve is on. A middle point (2,0) gives -2 with the normal
    // (-1,0), which is then flipped to (1,0), towards the curve.
    relative = n.x * (mid.x - x0) + n.y * (mid.y - y0);
  }
  if (relative < 0.0) n = -n;
  place.VectorOn(n, side);
  // The side in space without the placement's scale: only its direction matters.
  side = side - axis.direction * (side * axis.direction);
  const double len = side.Length();
  // An axis that shrinks to a point in the plane, or numbers that are not finite, leave no side;
  // the caller must then not use the vector.
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  side /= len;
  return true;
}

double MbRevolutionSurface::NearestAngle(double phi, bool ext, bool& inside) const {
  double w = phi - vmin;
  // Brings the angle into the turn that starts at vmin, so that one comparison with vmax decides
  // whether it is in range.
  w -= std::floor(w / detail::kTurn) * detail::kTurn;
  w += vmin;
  inside = true;
  if (ext || vclosed || w <= vmax) return w;
  inside = false;
  // On a circle the nearer end is the one with the smaller angular distance, which is the larger
  // cosine. For a range 0 to pi/2 and phi = pi the cosines are -1 and 0, so vmax is taken.
  return std::cos(phi - vmin) >= std::cos(phi - vmax) ? vmin : vmax;
}

bool MbRevolutionSurface::Refine(const MbCartPoint3D& p, bool ext, double bound, double& u, double& v,
                                 bool& converged) const {
  // Newton works on copies: u and v change only when the new foot is accepted.
  double a = u, b = v;
  const double ru = GetURegion(a, b), rv = GetVRegion(a, b);
  converged = PointProjectionNewton(p, kNewtonIterations, a, b, ext) == 1;
  if (!converged) return false;
  // The parameters are corrected before the distance is taken, so that it belongs to the point
  // that will be reported.
  CorrectParameter(ext, uclosed, umin, umax, a, ru);
  CorrectParameter(ext, vclosed, vmin, vmax, b, rv);
  MbCartPoint3D f;
  _PointOn(a, b, f);
  // A foot that is too far, or a NaN distance, is refused, while converged stays true to tell the
  // caller that Newton did settle.
  if (!((p - f).Length() <= bound)) return false;
  u = a;
  v = b;
  return true;
}

bool MbRevolutionSurface::ScanNearest(const MbCartPoint3D& p, bool ext, double& u, double& v, double& best,
                                      bool& found) const {
  // Samples the generatrix and finds the best angle directly for every sample, which turns a
  // search over u and v into one over u. It needs no plane through the axis.
  const int n = std::max(GetUCount(), kMinScanIntervals);
  const double du = (umax - umin) / n;
  // An empty or reversed range, or a best that is NaN, leaves nothing to compare, and the caller's
  // values stay as they are.
  if (!(du > 0.0) || !std::isfinite(du) || std::isnan(best)) return false;
  const MbVector3D& a = axis.direction;
  const MbVector3D qp = p - axis.origin;
  const MbVector3D qperp = qp - a * (a * qp);
  // The parallel circle at t: its nearest point to p within the angle range (any angle with
  // ext), the distance there and g = -(p - P) . Pu, the derivative of half its square along the
  // generatrix, with that of g at the fixed angle.
  auto at = [&](double t, ScanSample& sm, bool second, double& dg) {
    sm.u = t;
    MbCartPoint3D c;
    MbVector3D d1;
    curve->_PointOn(t, c);
    curve->_FirstDer(t, d1);
    sm.raw = c;
    const MbVector3D r = c - axis.origin;
    MbVector3D rperp = r - a * (a * r);
    // On the axis (a pole) the circle is a point: the angle is that of the direction in which the
    // generatrix leaves the axis, so that g is the one-sided slope there.
    if (!(rperp.Length() > Math3D::lengthEpsilon * (1.0 + r.Length()))) rperp = d1 - a * (a * d1);
    // The signed angle from the generatrix to p about the axis: rperp = (1,0,0) and qperp =
    // (0,2,0) about z give atan2(2, 0) = pi/2. For p on the axis both arguments are zero and so is
    // the angle.
    const double phi = std::atan2(a * (rperp | qperp), rperp * qperp);
    sm.v = NearestAngle(std::isfinite(phi) ? phi : 0.0, ext, sm.inside);
    const double cv = std::cos(sm.v), sv = std::sin(sm.v);
    sm.c = axis.origin + Turn<0>(axis.direction, r, cv, sv);
    const MbVector3D q = p - sm.c;
    const MbVector3D pu = Turn<0>(axis.direction, d1, cv, sv);
    sm.d = q.Length();
    sm.g = -(q * pu);
    if (!second) return;
    MbVector3D d2;
    curve->_SecondDer(t, d2);
    // As q shrinks by pu when t grows, the derivative of -(q . pu) is pu . pu minus q times the
    // turned second derivative.
    dg = pu * pu - q * Turn<0>(axis.direction, d2, cv, sv);
  };
  // A new point must be nearer by a relative paramEpsilon, so that rounding alone does not
  // displace the foot already found.
  const double limit = 1.0 - Math3D::paramEpsilon;
  bool improved = false;
  auto offer = [&](const ScanSample& sm, bool foot) {
    // Measured by the same evaluation as the caller's best, so that the two distances can be
    // compared.
    const double d = (p - EvaluatedPoint(*this, sm.u, sm.v, ext)).Length();
    if (!(d < limit * best)) return;
    best = d;
    u = sm.u;
    v = sm.v;
    // A nearest point on an end of the angle range is no foot of the surface.
    found = foot && sm.inside;
    improved = true;
  };
  detail::ScanNearest(
      umin, umax, n, scan, best, at, [](const ScanSample& x) { return x.raw; }, offer);
  // True just when an offer was taken; otherwise u, v, best and found are as the caller left them.
  return improved;
}

TAPE_REGISTER(MbRevolutionSurface);
