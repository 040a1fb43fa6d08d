// The exaction surface: construction, the end corrections, the carried evaluation, the surface's
// answers, the spline form, the planar offset and the record.
#include "vw3surf/swept/exaction_surface.h"

#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/swept/spine.h"

namespace {

// Evaluates and maintains a surface made by carrying a form curve along a spine, with the two end
// sections pushed onto cutting planes. Point and derivative calls meet in Eval, which hands the
// spine, the form curve, the origin and the end corrections to one shared routine. The correction
// state is derived: limits and origin come from the curves, the end normal is brought into the
// spine's start frame, and the corrections are prepared last, from both normals and the spine's
// start tangent. Code that changes a curve or a normal must therefore redo or carry over what
// depends on it, and empty or move the cached box.
constexpr int kExactionTypeCode = 59;

// n as the normal of a plane under the map x -> x . m: n . (m^-1)^T, made unit (a zero vector
// stays zero).
MbVector3D PlaneNormal(const MbVector3D& n, const MbMatrix3D& m) {
  // A normal must follow the inverse transpose, or it stops being perpendicular to its plane under
  // uneven scaling. With x doubled, n = (1, 1, 0) gives (0.5, 1, 0), made unit (0.447, 0.894, 0).
  // The in-plane direction (1, -1, 0) maps to (2, -1, 0), and the two are still perpendicular.
  MbMatrix3D inverse;
  m.Div(inverse);
  MbVector3D r(n.x * inverse.El(0, 0) + n.y * inverse.El(0, 1) + n.z * inverse.El(0, 2),
               n.x * inverse.El(1, 0) + n.y * inverse.El(1, 1) + n.z * inverse.El(1, 2),
               n.x * inverse.El(2, 0) + n.y * inverse.El(2, 1) + n.z * inverse.El(2, 2));
  const double len = r.Length();
  // The test keeps a zero normal from being divided by zero and turning into NaN.
  if (len != 0.0) r /= len;
  return r;
}

bool SameVector(const MbVector3D& a, const MbVector3D& b) {
  // The comparison is strict and per coordinate: a difference of exactly epsilon counts as
  // different, and so does a NaN in either vector.
  return std::fabs(a.x - b.x) < Math3D::epsilon && std::fabs(a.y - b.y) < Math3D::epsilon &&
         std::fabs(a.z - b.z) < Math3D::epsilon;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbExactionSurface::MbExactionSurface(const MbCurve3D& c, const MbSpine& s, bool atSpine, const MbVector3D& w,
                                     const MbVector3D& t0, const MbVector3D& t1, double a0, double a1,
                                     bool same)
    : MbSweptSurface(c, same), spine(detail::HoldSpineCopy(s)), origin(), shift(w), angle0(a0), angle1(a1),
      ends(), originAtSpine(atSpine) {
  // Both normals are stored before the three steps below. InitEnd rewrites tangent1 in place and
  // PrepareTangent reads both, so the order matters: limits and origin, then the frame change,
  // then the corrections.
  ends.tangent0 = t0;
  ends.tangent1 = t1;
  Init();
  InitEnd();
  PrepareTangent();
}

// No Init, InitEnd or PrepareTangent here. The copied tangent1 is already in the start frame, and
// a second InitEnd would apply the inverse end matrix to it twice.
MbExactionSurface::MbExactionSurface(const MbExactionSurface& other)
    : MbSweptSurface(other), spine(detail::HoldSpineCopy(*other.spine)), origin(other.origin),
      shift(other.shift), angle0(other.angle0), angle1(other.angle1), ends(other.ends),
      originAtSpine(other.originAtSpine) {}

MbExactionSurface::MbExactionSurface(TapeInit tag)
    : MbSweptSurface(tag), spine(detail::HoldStandInSpine()), origin(), shift(), angle0(0.0), angle1(0.0),
      ends(), originAtSpine(true) {}

MbExactionSurface::~MbExactionSurface() {
  spine->Release();
  spine = nullptr;
}

// ---- own operations -------------------------------------------------------------------------

void MbExactionSurface::Init() {
  // u belongs to the form curve and v to the spine curve, for the limits and the closedness alike.
  const MbCurve3D& path = spine->GetCurve();
  umin = curve->GetTMin();
  umax = curve->GetTMax();
  vmin = path.GetTMin();
  vmax = path.GetTMax();
  uclosed = curve->IsClosed();
  vclosed = path.IsClosed();
  // Needs the current curves, the flag and shift, so those must be set before Init is called.
  origin = detail::CarriedOrigin(*curve, *spine, originAtSpine, shift);
  gabarit.SetEmpty();
}

// Expects tangent1 in world space and leaves it in the start frame, so it must run exactly once
// for each world-space normal assigned.
void MbExactionSurface::InitEnd() {
  double t = spine->GetCurve().GetTMax();
  // CalculateMatrix leaves its result in the spine, where GetMatrix picks it up on the next line.
  // Nothing that recalculates the spine's matrix may come between the two.
  spine->CalculateMatrix(t);
  MbMatrix3D inverse;
  spine->GetMatrix().Div(inverse);
  ends.tangent1.Transform(inverse);
}

// Must follow any change of the spine, the normals or the angles, since the prepared corrections
// depend on all of them.
void MbExactionSurface::PrepareTangent() { ends.Prepare(spine->GetStartTangent(), angle0, angle1); }

void MbExactionSurface::AddTangent0(double& v, MbVector3D& x) const { x = ends.Apply(x, v, vmin, vmax); }

// Takes no v: the pushes fade linearly between vmin and vmax, so their rate of change is the same
// along the whole spine.
void MbExactionSurface::AddTangent1(MbVector3D& x) const { x = ends.Derive(x, vmin, vmax); }

void MbExactionSurface::TransformMatrix(double v, MbMatrix3D& m) const { spine->TransformMatrix(v, m); }

bool MbExactionSurface::SpineRead() const { return spine->CurveRead(); }

// ---- GeometricItem --------------------------------------------------------------------------

int MbExactionSurface::IsA() const { return kExactionTypeCode; }

MbExactionSurface* MbExactionSurface::Duplicate() const { return new MbExactionSurface(*this); }

bool MbExactionSurface::IsSame(const GeometricItem& other) const {
  // The type test comes first because it is what makes the static_cast below valid.
  if (other.IsA() != IsA()) return false;
  const MbExactionSurface& o = static_cast<const MbExactionSurface&>(other);
  // The vectors and scalars are compared before the curves, so a plain difference is found without
  // walking the geometry.
  return origin == o.origin && SameVector(shift, o.shift) && SameVector(ends.tangent0, o.ends.tangent0) &&
         SameVector(ends.tangent1, o.ends.tangent1) && originAtSpine == o.originAtSpine &&
         angle0 == o.angle0 && angle1 == o.angle1 && curve->IsSame(*o.curve) && spine->IsSame(*o.spine);
}

// Looks at the form curves and spines alone; shift, normals and angles may differ. It is the
// precondition of SetEqual, which copies those values over.
bool MbExactionSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbExactionSurface& o = static_cast<const MbExactionSurface&>(other);
  return curve->IsEqual(*o.curve) && spine->IsEqual(*o.spine);
}

bool MbExactionSurface::SetEqual(const GeometricItem& other) {
  // Refusal happens before anything is written, so a false answer from this test leaves the
  // surface as it was.
  if (!IsEqual(other)) return false;
  const MbExactionSurface& o = static_cast<const MbExactionSurface&>(other);
  // With a form curve held by both surfaces the pointers are equal and there is nothing to copy.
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
  angle0 = o.angle0;
  angle1 = o.angle1;
  // Taken whole, with tangent1 already in the start frame and the corrections prepared. That is
  // why neither InitEnd nor PrepareTangent follows.
  ends = o.ends;
  gabarit = o.gabarit;
  return true;
}

void MbExactionSurface::Transform(const MbMatrix3D& matrix) {
  // The end normal is held in the spine's start frame: back to world space before the map, into
  // the new start frame after it.
  double t = spine->GetCurve().GetTMax();
  // The end normal has to be taken out with the old end matrix, before the spine is transformed
  // below; afterwards that matrix is gone.
  spine->CalculateMatrix(t);
  MbVector3D end(ends.tangent1);
  end.Transform(spine->GetMatrix());
  curve->Transform(matrix);
  spine->Transform(matrix);
  shift.Transform(matrix);
  // The normals go through PlaneNormal while shift is mapped as an ordinary vector: a displacement
  // follows the matrix itself, a normal its inverse transpose.
  ends.tangent0 = PlaneNormal(ends.tangent0, matrix);
  ends.tangent1 = PlaneNormal(end, matrix);
  // Runs on the already transformed spine, so the world-space normal just stored is brought into
  // the new start frame.
  InitEnd();
  origin = detail::CarriedOrigin(*curve, *spine, originAtSpine, shift);
  // Comes after both normals and the spine are final, because the start tangent it reads has
  // changed too.
  PrepareTangent();
  gabarit.SetEmpty();
}

void MbExactionSurface::Move(const MbVector3D& to) {
  curve->Move(to);
  spine->Move(to);
  // The origin moves with the form curve, so C(u) - O is unchanged and the surface moves just
  // once, with the spine. Shift, normals and corrections are directions and stay as they are.
  origin += to;
  detail::MoveGabarit(gabarit, to);
}

void MbExactionSurface::Rotate(const MbAxis3D& axis, double angle) {
  curve->Rotate(axis, angle);
  spine->Rotate(axis, angle);
  // Every stored quantity is turned by the same rotation, so nothing is derived again. The held
  // tangent1 turns directly, because the start frame it refers to turns with the spine.
  origin.Rotate(axis, angle);
  shift.Rotate(axis, angle);
  ends.tangent0.Rotate(axis, angle);
  ends.tangent1.Rotate(axis, angle);
  ends.correction0.Rotate(axis, angle);
  ends.correction1.Rotate(axis, angle);
  gabarit.SetEmpty();
}

// ---- evaluation -----------------------------------------------------------------------------

MbVector3D MbExactionSurface::Eval(int kind, double& u, double& v, bool correct) const {
  // The single route for all evaluation. The vmin and vmax passed here set the span over which the
  // end corrections fade, and u and v go by reference, so the routine can change them.
  return detail::CarriedDerive(kind, *spine, *curve, origin, &ends, vmin, vmax, u, v, correct);
}

void MbExactionSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  // Eval returns a vector, so the point is formed by adding it to a default point. The methods
  // taking references pass true for the last argument and hand the caller's own u and v to Eval.
  p = MbCartPoint3D() + Eval(detail::ckPoint, u, v, true);
}
void MbExactionSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckU, u, v, true);
}
void MbExactionSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckV, u, v, true);
}
void MbExactionSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUU, u, v, true);
}
void MbExactionSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckVV, u, v, true);
}
void MbExactionSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUV, u, v, true);
}
void MbExactionSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUUU, u, v, true);
}
void MbExactionSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUUV, u, v, true);
}
void MbExactionSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckUVV, u, v, true);
}
void MbExactionSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  d = Eval(detail::ckVVV, u, v, true);
}
// From here on the underscore versions pass false and work on by-value u and v, so a change made
// during evaluation never reaches the caller.
void MbExactionSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  p = MbCartPoint3D() + Eval(detail::ckPoint, u, v, false);
}
void MbExactionSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckU, u, v, false);
}
void MbExactionSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckV, u, v, false);
}
void MbExactionSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUU, u, v, false);
}
void MbExactionSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckVV, u, v, false);
}
void MbExactionSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUV, u, v, false);
}
void MbExactionSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUUU, u, v, false);
}
void MbExactionSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUUV, u, v, false);
}
void MbExactionSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckUVV, u, v, false);
}
void MbExactionSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  d = Eval(detail::ckVVV, u, v, false);
}

// ---- the surface's answers ------------------------------------------------------------------

bool MbExactionSurface::IsPlanar() const {
  // The corner test is reached only when neither curve bends. A bent form curve or spine answers
  // false at once, even if the resulting sheet happens to be flat.
  return curve->IsStraight() && spine->GetCurve().IsStraight() && CheckPlaneByLimitPoints();
}

// The u answers come from the form curve and the v answers from the spine curve, the same split as
// in Init.
int MbExactionSurface::GetUCount() const { return curve->GetCount(); }
int MbExactionSurface::GetVCount() const { return spine->GetCurve().GetCount(); }

double MbExactionSurface::StepU(double u, double, double sag) const { return curve->Step(u, sag); }
double MbExactionSurface::StepV(double, double v, double sag) const { return spine->GetCurve().Step(v, sag); }
double MbExactionSurface::DeviationStepU(double u, double, double angle) const {
  return curve->DeviationStep(u, angle);
}
double MbExactionSurface::DeviationStepV(double, double v, double angle) const {
  return spine->GetCurve().DeviationStep(v, angle);
}

double MbExactionSurface::CurvatureU(double u, double) const { return curve->Curvature(u); }

void MbExactionSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  curve->ChangeCarrier(old, replacement);
  spine->SetCurve().ChangeCarrier(old, replacement);
  // The spine curve may have changed in place: its frames are taken again.
  spine->Reset();
  gabarit.SetEmpty();
}

// ---- conversions ----------------------------------------------------------------------------

MbSplineSurface* MbExactionSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (standIn || !SpineRead()) return nullptr;
  // Gets both the surface's own limits and the requested range, along with the closedness of each
  // direction, so that the two can be compared.
  return detail::CarriedNurbs(*this, *spine, *curve, origin, &ends, umin, umax, uclosed, vmin, vmax, vclosed,
                              ua, ub, va, vb, flag, false);
}

MbSplineSurface* MbExactionSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

MbSurface* MbExactionSurface::Offset(double d, bool same) {
  // The shortcut is tried only with both corrections off. If no offset profile can be made,
  // control falls through to the generic offset as well.
  if (!ends.Any()) {
    if (MbPlaneCurve* profile = detail::PlaneOffsetProfile(*curve, *spine, d)) {
      // The constructor takes the end normal in world space.
      double t = spine->GetCurve().GetTMax();
      spine->CalculateMatrix(t);
      // The held normal is in the start frame and the constructor's InitEnd will apply the inverse
      // end matrix. Multiplying by the end matrix here makes that round trip return the same held
      // normal.
      MbVector3D end(ends.tangent1);
      end.Transform(spine->GetMatrix());
      MbExactionSurface* result = new MbExactionSurface(*profile, *spine, originAtSpine, shift, ends.tangent0,
                                                        end, angle0, angle1, true);
      // The constructor has just derived an origin from the offset profile. An origin that moved
      // along with the profile would cancel the offset in C(u) - O: a profile shifted by 1 with
      // its origin shifted by 1 gives the old surface. Keeping this surface's origin preserves the
      // offset.
      result->origin = origin;
      return result;
    }
  }
  return MbSurface::Offset(d, same);
}

bool MbExactionSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                               SArray<MbPlacement3D>& result) {
  // A straight spine is preferred, so when both curves are straight the v = const form is used.
  // With neither straight the answer is false and result is not touched.
  if (spine->GetCurve().IsStraight()) return CreateVconstPlacements(dir, angle, true, result);
  if (curve->IsStraight()) return CreateUconstPlacements(dir, angle, true, result);
  return false;
}

bool MbExactionSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  // The same choice as for normal placements, with a zero angle and the flag false to ask for
  // tangent planes.
  if (spine->GetCurve().IsStraight()) return CreateVconstPlacements(dir, 0.0, false, result);
  if (curve->IsStraight()) return CreateUconstPlacements(dir, 0.0, false, result);
  return false;
}

void MbExactionSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                       SArray<double>& us, SArray<double>& vs) const {
  detail::CarriedTesselation(*this, sag, kind, ua, ub, va, vb, us, vs);
}

// ---- record ---------------------------------------------------------------------------------

void MbExactionSurface::Read(reader& in, MbExactionSurface* obj) {
  // The read order must mirror Write exactly, because the fields follow one another in the stream.
  MbSweptSurface::Read(in, obj);
  detail::ReadSpine(in, obj->spine);
  auto vector = [&](MbVector3D& to) {
    MbVector3D w;
    in >> w;
    // The value is read into a local and checked first, so the object never holds a NaN or an
    // infinity. Reading goes on after the error, which keeps the later fields in step with the
    // stream.
    if (!detail::IsFinite(w)) {
      w = MbVector3D();
      in.SetError(tapeBadObject);
    }
    to = w;
  };
  auto angle = [&](double& to) {
    double a = 0.0;
    in >> a;
    // A damaged angle becomes 0, and a zero angle leaves its end correction off.
    if (!std::isfinite(a)) {
      a = 0.0;
      in.SetError(tapeBadObject);
    }
    to = a;
  };
  vector(obj->shift);
  bool flag = false;
  in >> flag;
  obj->originAtSpine = flag;
  vector(obj->ends.tangent0);
  vector(obj->ends.tangent1);
  angle(obj->angle0);
  angle(obj->angle1);
  // Also over a stand-in: the limits, the origin and the switches then follow the curves held, as
  // they will when this surface is written and read again.
  obj->Init();
  // InitEnd is left out on purpose: tangent1 is recorded in the start frame, and transforming it
  // again would tilt the end plane.
  obj->PrepareTangent();
}

void MbExactionSurface::Write(writer& out, const MbExactionSurface* obj) {
  MbSweptSurface::Write(out, obj);
  detail::WriteSpine(out, obj->spine);
  // Only the defining values are written. The limits, the origin and the corrections are derived
  // again by Read.
  out << obj->shift;
  out << obj->originAtSpine;
  out << obj->ends.tangent0;
  out << obj->ends.tangent1;
  out << obj->angle0;
  out << obj->angle1;
}

TAPE_REGISTER(MbExactionSurface);
