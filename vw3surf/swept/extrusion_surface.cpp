// The extrusion surface: construction, evaluation, the surface's answers, iso-curves, the spline
// form, the planar offset, similarity, the box, the point projections and the record.
#include "vw3surf/swept/extrusion_surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "core/numeric/root.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve2d/curve2d_offset.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/detail/revolution.h"
#include "vw3surf/elementary/detail/section_nurbs.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/detail/swept_param.h"

namespace {

// IsSame, IsEqual and GetMatrixToSurface compare this code before a static_cast, so a different
// class returning the same number would be cast wrongly.
constexpr int kExtrusionTypeCode = 56;
constexpr int kVCount = 8;
// Lengths agree in IsSame within this share of the distance.
constexpr double kSameRelative = 1e-10;
// Iterations of the Newton refinements of the nearest foot.
constexpr int kNewtonIterations = 8;
// The scan of the nearest foot: at least this many intervals.
constexpr int kMinScanIntervals = 16;

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

// The form curve as a plane curve, or null.
const MbPlaneCurve* AsPlaneCurve(const MbCurve3D& c) { return dynamic_cast<const MbPlaneCurve*>(&c); }

// Some coordinate exceeds Math3D::lengthEpsilon in absolute value.
// The point at (u, v) by the extending form with ext, else by the correcting one (on copies).
MbCartPoint3D EvaluatedPoint(const MbSurface& s, double u, double v, bool ext) {
  MbCartPoint3D p;
  if (ext)
    s._PointOn(u, v, p);
  else
    s.PointOn(u, v, p);
  return p;
}

// Judged coordinate by coordinate, not by length: a shift of 0.8 tolerances along x, y and z is
// about 1.39 tolerances long and still counts as none.
bool Significant(const MbVector3D& shift) {
  return std::fabs(shift.x) > Math3D::lengthEpsilon || std::fabs(shift.y) > Math3D::lengthEpsilon ||
         std::fabs(shift.z) > Math3D::lengthEpsilon;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbExtrusionSurface::MbExtrusionSurface(MbCurve3D& c, const MbVector3D& vector, bool same)
    : MbSweptSurface(c, same), direction(vector), distance(vector.Length()) {
  // The vector is kept as a unit direction and a length whose product gives it back: (0, 3, 4)
  // becomes (0, 0.6, 0.8) and 5. A zero vector skips the division, which would give NaN.
  if (distance != 0.0)
    direction /= distance;
  else
    direction = Zero();
  TakeLimits();
}

MbExtrusionSurface::MbExtrusionSurface(const MbLine3D& line, const MbCartPoint3D& point, MbCurve3D& c,
                                       bool same)
    : MbSweptSurface(c, same), direction(line.GetDirection()), distance(line.GetDirection().Length()) {
  TakeLimits();
  // Moves the held curve in place so that what lay at point comes to lie at the line's origin.
  curve->Move(line.GetOrigin() - point);
  // The negated comparison sends a NaN length to 1.0 as well as one that is too small.
  if (!(distance > Math3D::determinantMin)) distance = 1.0;
}

MbExtrusionSurface::MbExtrusionSurface(const MbExtrusionSurface& other)
    : MbSweptSurface(other), direction(other.direction), distance(other.distance) {}

MbExtrusionSurface::MbExtrusionSurface(TapeInit tag)
    : MbSweptSurface(tag), direction(Zero()), distance(0.0) {}

MbExtrusionSurface::~MbExtrusionSurface() = default;

// ---- GeometricItem --------------------------------------------------------------------------

int MbExtrusionSurface::IsA() const { return kExtrusionTypeCode; }

MbExtrusionSurface* MbExtrusionSurface::Duplicate() const { return new MbExtrusionSurface(*this); }

// The direction is compared with an absolute tolerance, the length with a relative one: a distance
// of 100 may differ by 1e-8.
bool MbExtrusionSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbExtrusionSurface& o = static_cast<const MbExtrusionSurface&>(other);
  // Each test is written as "not below" so that a NaN coordinate makes the surfaces differ.
  if (!(std::fabs(direction.x - o.direction.x) < Math3D::epsilon) ||
      !(std::fabs(direction.y - o.direction.y) < Math3D::epsilon) ||
      !(std::fabs(direction.z - o.direction.z) < Math3D::epsilon))
    return false;
  // Not strictly below: a zero vector is the same as its copy.
  if (!(std::fabs(distance - o.distance) <= kSameRelative * std::fabs(distance))) return false;
  return curve->IsSame(*o.curve);
}

// The extrusion vectors are not compared, since SetEqual overwrites direction and distance
// outright; what has to match is the form curve, which takes its values from the other one.
bool MbExtrusionSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  return curve->IsEqual(*static_cast<const MbExtrusionSurface&>(other).curve);
}

bool MbExtrusionSurface::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbExtrusionSurface& o = static_cast<const MbExtrusionSurface&>(other);
  // Two surfaces may hold the same curve object, which then needs no assignment to itself.
  if (curve != o.curve) curve->SetEqual(*o.curve);
  direction = o.direction;
  distance = o.distance;
  // The limits and closed flags mirror the form curve's parameter range, so they have to follow
  // the curve.
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  uclosed = o.uclosed;
  vclosed = o.vclosed;
  standIn = o.standIn;
  gabarit = o.gabarit;
  return true;
}

void MbExtrusionSurface::Transform(const MbMatrix3D& matrix) {
  curve->Transform(matrix);
  // The full vector is transformed, not the unit direction, so that scaling reaches the length:
  // direction (0, 0, 1) with distance 5 under a scale of 2 gives (0, 0, 10), hence distance 10 and
  // the same direction.
  MbVector3D vector = direction * distance;
  vector.Transform(matrix);
  distance = vector.Length();
  direction = distance != 0.0 ? vector / distance : vector;
  // The stored box belongs to the old position and shape, and is dropped instead of being
  // transformed.
  gabarit.SetEmpty();
}

// A translation leaves the extrusion vector as it is, so only the curve and the box move.
void MbExtrusionSurface::Move(const MbVector3D& shift) {
  curve->Move(shift);
  detail::MoveGabarit(gabarit, shift);
}

// Rotation keeps lengths, so distance stays and only the direction turns with the curve.
void MbExtrusionSurface::Rotate(const MbAxis3D& axis, double angle) {
  curve->Rotate(axis, angle);
  direction.Rotate(axis, angle);
  gabarit.SetEmpty();
}

// ---- evaluation -----------------------------------------------------------------------------

void MbExtrusionSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  curve->PointOn(u, p);
  // The curve has corrected u itself; v has to be corrected before Lift reads it, otherwise the
  // point would lie past the end of the generatrix.
  detail::CorrectSweptParam(v, vmin, vmax, false);
  p += direction * Lift(v);
}

void MbExtrusionSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  curve->FirstDer(u, d);
  // The derivative does not depend on v, yet v is corrected too, so that the caller gets back a
  // pair within the surface as from PointOn.
  detail::CorrectSweptParam(v, vmin, vmax, false);
}

void MbExtrusionSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  curve->SecondDer(u, d);
  detail::CorrectSweptParam(v, vmin, vmax, false);
}

void MbExtrusionSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  curve->ThirdDer(u, d);
  detail::CorrectSweptParam(v, vmin, vmax, false);
}

void MbExtrusionSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  // The result is the same at every point of the surface; the correction serves the caller's u and
  // v.
  CheckParam(u, v);
  d = direction * Speed();
}

void MbExtrusionSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbExtrusionSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbExtrusionSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbExtrusionSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbExtrusionSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

// Neither first derivative depends on v, so the normal is constant along a generatrix and its v
// derivative is zero.
void MbExtrusionSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbExtrusionSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  curve->_PointOn(u, p);
  // v is not corrected, so the generatrix continues as a straight line: with limits 0 and 1 and
  // distance 10, v = 1.5 lifts the curve's point by 15.
  p += direction * Lift(v);
}

void MbExtrusionSurface::_DeriveU(double u, double, MbVector3D& d) const { curve->_FirstDer(u, d); }

void MbExtrusionSurface::_DeriveV(double, double, MbVector3D& d) const { d = direction * Speed(); }

void MbExtrusionSurface::_DeriveUU(double u, double, MbVector3D& d) const { curve->_SecondDer(u, d); }

void MbExtrusionSurface::_DeriveVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbExtrusionSurface::_DeriveUV(double, double, MbVector3D& d) const { d = Zero(); }

void MbExtrusionSurface::_DeriveUUU(double u, double, MbVector3D& d) const { curve->_ThirdDer(u, d); }

void MbExtrusionSurface::_DeriveUUV(double, double, MbVector3D& d) const { d = Zero(); }

void MbExtrusionSurface::_DeriveUVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbExtrusionSurface::_DeriveVVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbExtrusionSurface::_NormalV(double, double, MbVector3D& d) const { d = Zero(); }

// ---- the surface's answers ------------------------------------------------------------------

bool MbExtrusionSurface::IsPlanar() const { return curve->IsStraight(); }

bool MbExtrusionSurface::GetCylinderAxis(MbAxis3D& axis) const {
  const MbPlaneCurve* plane = AsPlaneCurve(*curve);
  return plane != nullptr && plane->GetPlaneCurveAxis(axis);
}

int MbExtrusionSurface::GetUCount() const { return curve->GetCount(); }

int MbExtrusionSurface::GetVCount() const { return kVCount; }

double MbExtrusionSurface::StepU(double u, double, double sag) const { return curve->Step(u, sag); }

// A generatrix is straight, so one step over the whole v range has no sag, whatever sag is asked.
double MbExtrusionSurface::StepV(double, double, double) const { return vmax - vmin; }

double MbExtrusionSurface::DeviationStepU(double u, double, double angle) const {
  return curve->DeviationStep(u, angle);
}

// The direction does not turn along v, so the angle is ignored and the range is simply halved.
double MbExtrusionSurface::DeviationStepV(double, double, double) const { return (vmax - vmin) * 0.5; }

bool MbExtrusionSurface::GetBreakInfoU(MbBreakInfo& info) const { return curve->GetBreakInfo(info); }

bool MbExtrusionSurface::GetBreakInfoV(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsVClosed(), GetVMax() - GetVMin());
}

double MbExtrusionSurface::CurvatureU(double u, double) const { return curve->Curvature(u); }

double MbExtrusionSurface::CurvatureV(double, double) const { return 0.0; }

void MbExtrusionSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  curve->ChangeCarrier(old, replacement);
  // Emptied whether or not the curve held the old item, since the curve's answer is not known
  // here.
  gabarit.SetEmpty();
}

// ---- iso-curves, conversions ----------------------------------------------------------------

MbCurve3D* MbExtrusionSurface::CurveU(double v, MbCartPoint* range) {
  // A range is passed as a point whose x is the first parameter and y the second; without one the
  // surface's whole range is used.
  const double t1 = range != nullptr ? range->x : umin;
  const double t2 = range != nullptr ? range->y : umax;
  MbCurve3D* trimmed = nullptr;
  // A plane curve is turned into a space curve before trimming. If that conversion gives nothing,
  // trimmed stays null and so does the result.
  if (const MbPlaneCurve* plane = AsPlaneCurve(*curve)) {
    MbCurve3D* space = MakeCurve3D(plane->GetCurve(), plane->GetPlacement());
    if (space != nullptr) {
      ++space->useCount; // held while the trimmed curve takes what it keeps of it
      trimmed = space->Trimmed(t1, t2, 1);
      space->Release();
    }
  } else {
    trimmed = curve->Trimmed(t1, t2, 1);
  }
  // The lift is applied to the trimmed curve, leaving the form curve where it is. v is not
  // corrected, so a value outside the limits gives an iso-line of the extended surface.
  if (trimmed != nullptr) trimmed->Move(direction * Lift(v));
  return trimmed;
}

// The line between the two end points is the exact iso-curve because v enters linearly. Neither u
// nor the range is corrected, and a zero vector gives a segment of zero length.
MbCurve3D* MbExtrusionSurface::CurveV(double u, MbCartPoint* range) {
  const double va = range != nullptr ? range->x : vmin;
  const double vb = range != nullptr ? range->y : vmax;
  MbCartPoint3D a, b;
  _PointOn(u, va, a);
  _PointOn(u, vb, b);
  return new MbLineSegment3D(a, b);
}

MbSplineSurface* MbExtrusionSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (standIn) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  MbNurbs3D bottom;
  if (!curve->Nurbs(bottom, ua, ub, 1, flag)) return nullptr;
  // The curve is stretched to the asked range first, and its knots are then clamped and its
  // parameter set to [ua, ub], so that u on the spline runs over the same interval as was asked of
  // this surface.
  bottom.ExtendNurbs(ua, ub, false);
  bottom.UnClamped(false);
  bottom.SetLimitParam(ua, ub);
  // Copied after the steps above, so that both sections have the same order, knots and weights and
  // differ only in position.
  MbNurbs3D top(bottom);
  // With limits 0 and 1 and distance 8, va = 0.25 and vb = 0.75 lift the sections by 2 and 6.
  const MbVector3D shiftA = direction * Lift(va), shiftB = direction * Lift(vb);
  if (Significant(shiftA)) bottom.Move(shiftA);
  if (Significant(shiftB)) top.Move(shiftB);
  // The net is open in u: after UnClamped(false) the knots are clamped, which a spline surface
  // closed in u would refuse.
  return detail::RuledSections(bottom, top, va, vb);
}

MbSplineSurface* MbExtrusionSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

MbSurface* MbExtrusionSurface::Offset(double d, bool same) {
  const MbPlaneCurve* plane = AsPlaneCurve(*curve);
  // Offsetting the profile in its plane equals offsetting the surface only when the extrusion runs
  // along the plane's normal; an oblique one goes to the general offset at the end.
  if (plane != nullptr && direction.Colinear(plane->GetPlacement().axisZ)) {
    const MbPlacement3D& place = plane->GetPlacement();
    const MbVector3D vector = direction * distance;
    // The placement may be scaled, and the profile is measured in its units: with an x axis of
    // length 2, an offset of 6 in space is 3 in the plane.
    const double unit = place.axisX.Length();
    if (unit > 0.0 && std::isfinite(unit)) {
      // Reversing the vector reverses the surface normal, so the sign of the offset depends on
      // whether the vector runs with or against the plane's normal.
      const double planeD = (place.Normal() * vector >= 0.0 ? d : -d) / unit;
      PArray<MbCurve2D> pieces;
      // One extrusion can carry only one profile, so an offset that vanishes or falls into several
      // pieces is left to the general method.
      if (CreateOffsetCurves(plane->GetCurve(), -planeD, pieces) == 1) {
        // Taken out of the array without deletion, because the new plane curve goes on using this
        // very piece.
        MbCurve2D* piece = pieces.RemoveInd(0, noDelete);
        MbPlaneCurve* offset = new MbPlaneCurve(place, *piece, true);
        return new MbExtrusionSurface(*offset, vector, true);
      }
    }
  }
  return MbSurface::Offset(d, same);
}

bool MbExtrusionSurface::IsSimilarToSurface(const MbSurface& other) const {
  MbMatrix unused;
  return GetMatrixToSurface(other, unused) || IsSame(other.GetSurface());
}

namespace {

// This extrusion's and s's plane form curves, each extruded along its own normal, in parallel
// planes: this curve taken onto s's curve's placement moved into this plane; null otherwise (the
// caller owns the curve made).
MbCurve2D* SimilarProfile(const MbExtrusionSurface& a, const MbExtrusionSurface& s, const MbPlaneCurve*& sp) {
  const MbPlaneCurve* ap = AsPlaneCurve(a.GetCurve());
  sp = AsPlaneCurve(s.GetCurve());
  if (ap == nullptr || sp == nullptr) return nullptr;
  const MbPlacement3D& pa = ap->GetPlacement();
  const MbPlacement3D& ps = sp->GetPlacement();
  // With the vectors along the normals and the planes parallel, the comparison of the surfaces
  // comes down to comparing two profiles in a plane.
  if (!a.GetDirection().Colinear(pa.axisZ) || !s.GetDirection().Colinear(ps.axisZ) ||
      !pa.axisZ.Colinear(ps.axisZ))
    return nullptr;
  // Keeps the axes of the other placement and shifts its origin into this curve's plane: origin
  // (2, 3, 10) over the plane z = 0 becomes (2, 3, 0).
  MbPlacement3D q(ps);
  double x = 0.0, y = 0.0;
  pa.PointProjection(ps.origin, x, y);
  pa.PointOn(x, y, q.origin);
  return ap->MakeCurve(q);
}

} // namespace

bool MbExtrusionSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  // The comparison uses the surface behind other, while the limits of other itself are needed
  // again below for a closed u.
  const MbSurface& s = other.GetSurface();
  if (s.IsA() != IsA()) return false;
  const MbExtrusionSurface& e = static_cast<const MbExtrusionSurface&>(s);
  if (IsSame(e)) {
    matrix.Init();
    return true;
  }
  const MbPlaneCurve* sp = nullptr;
  MbCurve2D* mine = SimilarProfile(*this, e, sp);
  if (mine == nullptr) return false;
  const bool similar = IsSimilar(sp->GetCurve(), *mine);
  // The profile was made for this comparison alone and is freed before either outcome.
  delete mine;
  if (!similar) return false;
  // The matrix sends (0, 0) to (u1, v1), so the point at zero parameters is taken by the extending
  // form even when zero lies outside this surface's range, and its foot on the other surface gives
  // the shift.
  MbCartPoint3D p0;
  _PointOn(0.0, 0.0, p0);
  double u1 = 0.0, v1 = 0.0;
  e.NearPointProjection(p0, u1, v1, true);
  MbVector3D du0, dv0, du1, dv1;
  _DeriveU(0.0, 0.0, du0);
  _DeriveV(0.0, 0.0, dv0);
  e._DeriveU(u1, v1, du1);
  e._DeriveV(u1, v1, dv1);
  const double lu = du1.Length2(), lv = dv1.Length2();
  // The scale is the ratio of parameter speeds: with du0 = (4, 0, 0) and du1 = (2, 0, 0), a is 2,
  // as the other u must advance twice as fast. Opposite directions give a negative scale. A zero
  // derivative gives 0 instead of a division by zero.
  const double a = (du1 * du0) / (lu != 0.0 ? lu : 1.0);
  const double b = (dv1 * dv0) / (lv != 0.0 ? lv : 1.0);
  // On a closed curve the foot at the seam may come out at either end. With range 0 to 1 and equal
  // directions, u1 = 1 becomes 0 so that the image runs up from 0; with opposite directions, u1 =
  // 0 becomes 1 so that it runs down from 1.
  if (e.IsUClosed()) {
    const double period = e.GetUMax() - e.GetUMin();
    if (du1 * du0 > 0.0) {
      if (u1 > other.GetUMax() + Math3D::paramRegion || u1 > e.GetUMax() - Math3D::paramRegion) u1 -= period;
    } else if (u1 < other.GetUMin() - Math3D::paramRegion || u1 < e.GetUMin() + Math3D::paramRegion) {
      u1 += period;
    }
  }
  matrix.Init();
  matrix.El(0, 0) = a;
  matrix.El(1, 1) = b;
  matrix.El(2, 0) = u1;
  matrix.El(2, 1) = v1;
  return true;
}

// The generatrices are straight, so both placement methods use CreateVconstPlacements; the flag
// separates the normal placements (true) from the tangent ones (false, with angle 0).
bool MbExtrusionSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                                SArray<MbPlacement3D>& result) {
  return CreateVconstPlacements(dir, angle, true, result);
}

bool MbExtrusionSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  return CreateVconstPlacements(dir, 0.0, false, result);
}

void MbExtrusionSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                        SArray<double>& us, SArray<double>& vs) const {
  AddTesselation(sag, 0, kind, ua, ub, va, vb, us, vs);
}

void MbExtrusionSurface::CalculateGabarit(MbCube& box) {
  box.SetEmpty();
  MbCube own;
  curve->GetGabarit(own);
  // An empty curve box must not be shifted and merged; the result stays empty.
  if (own.IsEmpty()) return;
  box |= own;
  // Points of the surface lie on segments between the curve and its copy at vmax, so the boxes of
  // these two bound it: a curve spanning x from 0 to 1 with a shift of 5 gives 0 to 6.
  const MbVector3D shift = direction * distance;
  MbCube moved(own);
  moved.pmin += shift;
  moved.pmax += shift;
  box |= moved;
}

// ---- point projection -----------------------------------------------------------------------

bool MbExtrusionSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const {
  // A copy, so that when the curve finds no foot the general method still starts from the caller's
  // u.
  double t = u;
  if (!curve->NearPointProjection(p, t, true)) return MbSurface::NearPointProjection(p, u, v, ext);
  u = t;
  // The curve's foot may lie on its continuation, and not every curve's correcting forms bring
  // it back: without ext it is corrected into the surface's range here.
  if (!ext) detail::CorrectSweptParam(u, umin, umax, uclosed);
  MbCartPoint3D k;
  if (ext)
    curve->_PointOn(u, k);
  else
    curve->PointOn(u, k);
  const MbVector3D lift = direction * distance;
  const double lift2 = lift * lift;
  // A zero vector leaves the surface a curve: its foot lies at vmin.
  const double s = lift2 > 0.0 ? ((p - k) * lift) / lift2 : 0.0;
  // A first guess: the lift of p over the curve's foot. For limits 0 and 1, s = 0.25 gives v =
  // 0.25. It may fall outside the limits, and without ext the PointOn below brings it back.
  v = vmin * (1.0 - s) + vmax * s;
  MbCartPoint3D q;
  if (ext)
    _PointOn(u, v, q);
  else
    PointOn(u, v, q);
  // The distance reached by the guess, against which the refinements below are measured.
  const double ds = (p - q).Length();
  // Newton from (u0, v0); the foot is taken when it lies within bound of p.
  auto refine = [&](double u0, double v0, double bound) {
    // Works on copies; u and v are written only when the foot is accepted, so a failed attempt
    // leaves the best guess so far.
    double a = u0, b = v0;
    const double ru = GetURegion(a, b), rv = GetVRegion(a, b);
    if (PointProjectionNewton(p, kNewtonIterations, a, b, ext) != 1) return false;
    CorrectParameter(ext, uclosed, umin, umax, a, ru);
    CorrectParameter(ext, vclosed, vmin, vmax, b, rv);
    MbCartPoint3D f;
    _PointOn(a, b, f);
    // The negated test also rejects a foot whose distance is NaN.
    if (!((p - f).Length() <= bound)) return false;
    u = a;
    v = b;
    return true;
  };
  // The bound is slightly above ds, so a guess that is already the foot is accepted despite
  // rounding.
  bool result = refine(u, v, (1.0 + Math3D::paramEpsilon) * ds);
  // If that fails, both ends of the generatrix serve as starts, now with a bound slightly below
  // ds, so that the foot has to be a real gain. An end no farther than the guess becomes the new v
  // even when its refinement fails.
  for (int end = 0; end < 2 && !result; ++end) {
    const double w = end == 0 ? vmin : vmax;
    _PointOn(u, w, q);
    const double tu = u;
    if ((p - q).Length() <= ds) v = w;
    result = refine(tu, w, (1.0 - Math3D::paramEpsilon) * ds);
  }
  // The foot found from the curve's nearest point may lie on another sheet than the nearest one
  // (an oblique extrusion of a winding curve): the scan makes sure.
  double best = (p - EvaluatedPoint(*this, u, v, ext)).Length();
  bool found = false;
  // A nearer point replaces the earlier verdict too: when it sits on a clamped end, a foot
  // accepted before no longer counts and result turns false.
  if (ScanNearest(p, ext, u, v, best, found)) result = found;
  // A point on the surface is found where it lies, also where no refinement converged (on a
  // border, where the correcting forms stop the steps).
  return result || best <= Math3D::metricRegion;
}

void MbExtrusionSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result,
                                         bool ext) const {
  const MbPlaneCurve* plane = AsPlaneCurve(*curve);
  // Neither the line constructor nor Rotate normalises the direction, so the height formula
  // divides by its squared length and does not take it as 1.
  const double e2 = direction * direction;
  // The height of p divides by |e|^2 h: a zero vector has none and takes the default.
  if (plane == nullptr || !direction.Colinear(plane->GetPlacement().axisZ) || !(e2 * distance != 0.0)) {
    MbSurface::PointProjection(p, result, ext);
    return;
  }
  const MbPlacement3D& bottom = plane->GetPlacement();
  MbPlacement3D top(bottom);
  top.Move(direction * distance);
  const int rb = bottom.PointRelative(p), rt = top.PointRelative(p);
  // Without ext, p has to lie on one of the end planes or between them, where the two relative
  // positions are opposite. For an extrusion from height 0 to 5, height 2 passes, while 7 is on
  // the same side of both planes and adds nothing.
  if (!ext && !(rb == 0 || rt == 0 || rb == -rt)) return;
  // The share of the extrusion at the height of p: for a unit direction, distance 10 and height 4
  // it is 0.4.
  const double s = ((p - bottom.origin) * direction) / (e2 * distance);
  double height;
  // A point on an end plane, or within the parameter tolerance of one, gets the limit itself and
  // not a value that rounding has put beside it.
  if (rb == 0 || std::fabs(s) < Math3D::paramRegion)
    height = vmin;
  else if (rt == 0 || std::fabs(s - 1.0) < Math3D::paramRegion)
    height = vmax;
  else
    height = vmin + (vmax - vmin) * s;
  SArray<double> ts;
  // The extrusion follows the plane's normal, so the feet of p on the curve are valid at any
  // height, and each gives one result with the v found above.
  curve->PointProjection(p, ts, ext);
  for (unsigned i = 0; i < ts.Count(); ++i) result.Add(MbCartPoint(ts[i], height));
}

// ---- own operations -------------------------------------------------------------------------

void MbExtrusionSurface::CheckParam(double& u, double& v) const {
  detail::CorrectSweptParam(u, umin, umax, uclosed);
  detail::CorrectSweptParam(v, vmin, vmax, false);
}

void MbExtrusionSurface::Read(reader& in, MbExtrusionSurface* obj) {
  // The base record comes first, as in Write; it settles whether a form curve was read, which
  // decides the limits below.
  MbSweptSurface::Read(in, obj);
  MbVector3D vector;
  in >> vector;
  if (!detail::IsFinite(vector)) {
    vector = Zero();
    in.SetError(tapeBadObject);
  }
  obj->distance = vector.Length();
  obj->direction = obj->distance != 0.0 ? vector / obj->distance : vector;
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

void MbExtrusionSurface::Write(writer& out, const MbExtrusionSurface* obj) {
  MbSweptSurface::Write(out, obj);
  // Stored as one vector, which Read splits again into direction and distance.
  out << obj->direction * obj->distance;
}

// ---- helpers ------------------------------------------------------------------------------

double MbExtrusionSurface::Lift(double v) const {
  // With limits 0 and 2 and distance 10, v = 0.5 lifts by 2.5. An empty v range gives no lift
  // instead of a division by zero.
  const double span = vmax - vmin;
  return span != 0.0 ? (v - vmin) * distance / span : 0.0;
}

double MbExtrusionSurface::Speed() const {
  // The derivative of Lift by v, with the same guard: limits 0 and 2 and distance 10 give 5. The
  // two must change together, or DeriveV would no longer match PointOn.
  const double span = vmax - vmin;
  return span != 0.0 ? distance / span : 0.0;
}

// Needs the curve to be held already. u copies the curve's range and closedness, while v runs from
// 0 to 1 and is open.
void MbExtrusionSurface::TakeLimits() {
  umin = curve->GetTMin();
  umax = curve->GetTMax();
  uclosed = curve->IsClosed();
  vmin = 0.0;
  vmax = 1.0;
  vclosed = false;
}

bool MbExtrusionSurface::ScanNearest(const MbCartPoint3D& p, bool ext, double& u, double& v, double& best,
                                     bool& found) const {
  const int n = std::max(GetUCount(), kMinScanIntervals);
  const double du = (umax - umin) / n;
  // A u range that is empty or not finite, or an unusable starting distance, ends the scan with u,
  // v, best and found unchanged.
  if (!(du > 0.0) || !std::isfinite(du) || !std::isfinite(best)) return false;
  const MbVector3D lift = direction * distance;
  const double lift2 = lift * lift;
  // The generatrix at t: its nearest point to p (lift share lambda, clamped into the surface
  // unless ext), the vector q from there to p, and g = -q . C'(t), the derivative of |q|^2 / 2,
  // with its own derivative dg.
  auto at = [&](double t, ScanSample& a, bool second, double& dg) {
    a.u = t;
    MbVector3D d1;
    curve->_PointOn(t, a.c);
    curve->_FirstDer(t, d1);
    const MbVector3D r = p - a.c;
    a.lift = lift2 > 0.0 ? (r * lift) / lift2 : 0.0;
    bool inside = true;
    // Strict at both ends: a share of exactly 0 or 1 also counts as clamped. A share of 1.3
    // becomes 1.
    if (!ext && !(a.lift > 0.0 && a.lift < 1.0)) {
      a.lift = std::min(std::max(a.lift, 0.0), 1.0);
      inside = false;
    }
    const MbVector3D q = r - lift * a.lift;
    a.d = q.Length();
    // No term for the changing lift share is needed: inside, q is perpendicular to the lift
    // vector; at a clamped end the share is constant.
    a.g = -(q * d1);
    if (!second) return;
    MbVector3D d2;
    curve->_SecondDer(t, d2);
    // Inside, the nearest point slides along the generatrix as t changes, so only the part of
    // C'(t) across the lift vector changes q. At a clamped end, or with a zero vector, the whole
    // derivative counts.
    const MbVector3D across = inside && lift2 > 0.0 ? d1 - lift * ((d1 * lift) / lift2) : d1;
    dg = across * d1 - q * d2;
  };
  // A candidate must be nearer by a relative margin, so rounding alone cannot replace a foot the
  // refinement has found.
  const double limit = 1.0 - Math3D::paramEpsilon;
  bool improved = false;
  auto offer = [&](const ScanSample& a, bool foot) {
    const double w = vmin + (vmax - vmin) * a.lift;
    // Measured on the surface itself and not taken from the sample, so that best matches the u and
    // v handed back.
    const double d = (p - EvaluatedPoint(*this, a.u, w, ext)).Length();
    if (!(d < limit * best)) return;
    best = d;
    u = a.u;
    v = w;
    // A nearest point on an end of the generatrix is not a foot of the surface.
    found = foot && (ext || (a.lift > 0.0 && a.lift < 1.0));
    improved = true;
  };
  detail::ScanNearest(
      umin, umax, n, scan, best, at, [](const ScanSample& x) { return x.c; }, offer);
  // Tells whether u, v and best were replaced, not whether the new point is a foot; that is in
  // found, which has meaning only when this is true.
  return improved;
}

TAPE_REGISTER(MbExtrusionSurface);
