/*
 * Answers questions about a curve in space by working in two dimensions and carrying the result
 * through a placement. Evaluation goes from the 2D curve's point or vector through the placement's
 * linear map; projection and distance go the other way, through the cached inverse map, before the
 * 2D routines run. Where the 2D answer does not carry over, such as the length under unequally
 * stretched axes, the numeric methods of the base class take over. The methods that change the
 * placement must clear the cache flag, and those that change the 2D curve affect its other holders
 * too.
 */
#include "vw3curve/curve/plane_curve.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/composite/detail/held_basis.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/detail/placement_checks3d.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/curve2d/curve2d_equality.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/curve2d/curve2d_projection.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/curve2d/curve2d_step.h"

namespace {

// The plane of a plane curve: origin, x and y of pl as they stand, z := x x y made unit.
MbPlacement3D PlaneOf(const MbPlacement3D& pl) {
  MbPlacement3D p;
  // The z axis of pl is not passed on, so a left-handed placement comes out right-handed here.
  p.InitXY(pl.origin, pl.axisX, pl.axisY, false);
  return p;
}

// The local (x, y, z) of p in the placement's coordinates, into the placement's GetMatrixInto.
MbCartPoint3D Local(const MbMatrix3D& into, const MbCartPoint3D& p) { return MbCartPoint3D(p, into); }

} // namespace

MbPlaneCurve::MbPlaneCurve(const MbPlacement3D& pl, const MbCurve2D& c, bool same)
    : MbCurve3D(), position(PlaneOf(pl)), curve(nullptr), into(), intoReady(false) {
  // Held as the caller hands it over: with same set the plane curve shares c, which it may change
  // (Inverse, Scale). Without it a copy through the same points at the same parameters; the 2D
  // CurveDuplicate, which may give another kind, is not in the library yet: Duplicate stands in.
  curve = detail::HoldBasis(const_cast<MbCurve2D&>(c), same);
}

// The cached inverse is not copied; the new object computes its own on first use.
MbPlaneCurve::MbPlaneCurve(const MbPlaneCurve& other)
    : MbCurve3D(other), position(other.position), curve(detail::HoldBasis(*other.curve, false)), into(),
      intoReady(false) {}

MbPlaneCurve::MbPlaneCurve(TapeInit tag)
    : MbCurve3D(tag), position(), curve(detail::HoldBasis(*detail::NewStandInBasis(), true)), into(),
      intoReady(false) {}

MbPlaneCurve::~MbPlaneCurve() { curve->Release(); }

void MbPlaneCurve::SetCurve(MbCurve2D& c) {
  // Without this test the same curve would be replaced by itself. The placement does not change
  // here, so the cached inverse stays valid.
  if (&c == curve) return;
  detail::ReplaceBasis(curve, c);
}

void MbPlaneCurve::Init(const MbPlaneCurve& o) {
  position = o.position;
  intoReady = false;
  TakeCurveOf(*o.curve);
}

void MbPlaneCurve::Init(const MbPlacement3D& pl, MbCurve2D& c) {
  position = PlaneOf(pl);
  intoReady = false;
  TakeCurveOf(c);
}

MbCurve2D* MbPlaneCurve::GetCurve(const MbPlacement3D& pl, MbMatrix& m) const {
  // The pointer is lent: no use count is added for the caller, and changing the curve through it
  // changes this object.
  return position.GetMatrixToPlace(pl, m) ? curve : nullptr;
}

MbCurve2D* MbPlaneCurve::MakeCurve(const MbPlacement3D& pl) const {
  MbMatrix m;
  if (!position.GetMatrixToPlace(pl, m)) return nullptr;
  MbCurve2D* c = curve->Duplicate();
  // The map is applied to the duplicate, so the held curve and its other holders keep their
  // coordinates.
  c->Transform(m);
  return c;
}

MbCurve3D* MbPlaneCurve::MakeCurve() const { return MakeCurve3D(*curve, position); }

bool MbPlaneCurve::GetPlaneCurveAxis(MbAxis3D& axis) const {
  MbCartPoint p;
  if (!GetAxisPoint(*curve, p)) return false;
  MbCartPoint3D q;
  position.PointOn(p, q);
  axis = MbAxis3D(q, position.axisZ);
  return true;
}

int MbPlaneCurve::IsA() const { return gt_PlaneCurve; }

MbPlaneCurve* MbPlaneCurve::Duplicate() const { return new MbPlaneCurve(*this); }

bool MbPlaneCurve::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_PlaneCurve) return false;
  const MbPlaneCurve* o = dynamic_cast<const MbPlaneCurve*>(&other);
  return o != nullptr && curve->IsSame(*o->curve) && detail::SamePlacement(position, o->position);
}

bool MbPlaneCurve::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != gt_PlaneCurve) return false;
  const MbPlaneCurve* o = dynamic_cast<const MbPlaneCurve*>(&other);
  return o != nullptr && ::IsEqual(curve, o->curve);
}

bool MbPlaneCurve::SetEqual(const GeometricItem& other) {
  // This also settles the type, which is what allows the static_cast below.
  if (!IsEqual(other)) return false;
  const MbPlaneCurve& o = static_cast<const MbPlaneCurve&>(other);
  // The curve goes first because it can refuse; position is overwritten only once nothing can fail
  // any more.
  if (!::SetEqual(curve, o.curve)) return false;
  position = o.position;
  intoReady = false;
  return true;
}

void MbPlaneCurve::Transform(const MbMatrix3D& m) {
  // Only the placement moves. The 2D curve may be shared, and changing it would move the other
  // holders as well.
  position.Transform(m);
  intoReady = false;
}

void MbPlaneCurve::Move(const MbVector3D& v) {
  position.Move(v);
  intoReady = false;
}

void MbPlaneCurve::Rotate(const MbAxis3D& axis, double angle) {
  position.Rotate(axis, angle);
  intoReady = false;
}

double MbPlaneCurve::DistanceToPoint(const MbCartPoint3D& p) const {
  MbCartPoint3D q = Local(Into(), p);
  // The offset in the plane and the height above it are the two legs of a right triangle: 3 in the
  // plane and a local z of 4 give 5.
  return std::hypot(curve->DistanceToPoint(MbCartPoint(q.x, q.y)), q.z);
}

bool MbPlaneCurve::Scale(double sx, double sy, double sz, double& factor) {
  intoReady = false;
  position.Scale(sx, sy, sz);
  position.axisZ.Normalize();
  // The lengths are taken before the axes are divided by them, because the stretch moves from the
  // placement into the 2D curve. Axes that come out with lengths 2 and 3 become unit again, and
  // the curve is scaled by 2 and 3.
  const double lx = position.axisX.Length(), ly = position.axisY.Length();
  // An axis scaled to nothing stays zero rather than becoming a quotient by 0.
  if (lx != 0.0) position.axisX /= lx;
  if (ly != 0.0) position.axisY /= ly;
  return curve->Scale(lx, ly, factor);
}

double MbPlaneCurve::GetTMax() const { return curve->GetTMax(); }

double MbPlaneCurve::GetTMin() const { return curve->GetTMin(); }

bool MbPlaneCurve::IsClosed() const { return curve->IsClosed(); }

void MbPlaneCurve::PointOn(double& t, MbCartPoint3D& p) const {
  MbCartPoint q;
  curve->PointOn(t, q);
  position.PointOn(q, p);
}

void MbPlaneCurve::FirstDer(double& t, MbVector3D& d) const {
  // Naming double& explicitly passes the caller's own t to the 2D form, so a corrected parameter
  // gets back to the caller. The underscore forms below use plain double and leave the caller's
  // value alone.
  CarryVector<double&>(t, d, &MbCurve2D::FirstDer);
}

void MbPlaneCurve::SecondDer(double& t, MbVector3D& d) const {
  CarryVector<double&>(t, d, &MbCurve2D::SecondDer);
}

void MbPlaneCurve::ThirdDer(double& t, MbVector3D& d) const {
  CarryVector<double&>(t, d, &MbCurve2D::ThirdDer);
}

void MbPlaneCurve::Normal(double& t, MbVector3D& n) const {
  CarryNormal<double&>(t, n, &MbCurve2D::FirstDer);
}

void MbPlaneCurve::_PointOn(double t, MbCartPoint3D& p) const {
  MbCartPoint q;
  curve->_PointOn(t, q);
  position.PointOn(q, p);
}

void MbPlaneCurve::_FirstDer(double t, MbVector3D& d) const {
  CarryVector<double>(t, d, &MbCurve2D::_FirstDer);
}

void MbPlaneCurve::_SecondDer(double t, MbVector3D& d) const {
  CarryVector<double>(t, d, &MbCurve2D::_SecondDer);
}

void MbPlaneCurve::_ThirdDer(double t, MbVector3D& d) const {
  CarryVector<double>(t, d, &MbCurve2D::_ThirdDer);
}

void MbPlaneCurve::_Normal(double t, MbVector3D& n) const {
  CarryNormal<double>(t, n, &MbCurve2D::_FirstDer);
}

void MbPlaneCurve::Inverse() { curve->Inverse(); }

MbCurve3D* MbPlaneCurve::Trimmed(double t1, double t2, int sense) const {
  MbCurve2D* piece = CreateCurveSegment(*curve, t1, t2, sense);
  if (piece == nullptr) return nullptr;
  // With same set to true the new plane curve holds the piece itself instead of copying it, so the
  // piece is released together with it.
  return new MbPlaneCurve(position, *piece, true);
}

double MbPlaneCurve::Curvature(double t) const {
  // Stretching by a factor divides curvature by that factor, and the mean axis length serves as
  // the factor: 2D curvature 0.5 with both axes of length 2 gives 0.5 * 2 / 4 = 0.25.
  return curve->Curvature(t) * 2.0 / (position.axisX.Length() + position.axisY.Length());
}

double MbPlaneCurve::Step(double t, double sag) const { return ::Step(*curve, t, sag); }

double MbPlaneCurve::DeviationStep(double t, double angle) const { return curve->DeviationStep(t, angle); }

bool MbPlaneCurve::GetBreakInfo(MbBreakInfo& info) const { return curve->GetBreakInfo(info); }

double MbPlaneCurve::GetMetricLength() const {
  const double lx = position.axisX.Length(), ly = position.axisY.Length();
  // One factor can stand for the whole map only when both axes stretch alike; otherwise the
  // stretch depends on the direction of the tangent.
  if (std::fabs(lx - ly) < Math3D::paramEpsilon) return lx * curve->GetMetricLength();
  return MbCurve3D::GetMetricLength();
}

void MbPlaneCurve::CalculateGabarit(MbCube& cube) {
  cube.SetEmpty();
  MbRect rect;
  curve->AddYourGabaritTo(rect);
  cube.AddRect(rect, position);
}

double MbPlaneCurve::GetLengthEvaluation() const {
  return ::GetLengthEvaluation(*curve) * (position.axisX.Length() + position.axisY.Length()) * 0.5;
}

bool MbPlaneCurve::IsStraight() const { return curve->IsStraight(); }

bool MbPlaneCurve::IsPlanar() const { return true; }

void MbPlaneCurve::CalculateWeightCentre(MbCartPoint3D& c) {
  MbCartPoint centre;
  // This 2D library answers a centre only for the kinds that have one (circles, arcs, ellipses).
  if (!curve->GetCentre(centre)) {
    // The class name is needed: an unqualified virtual call would come straight back here.
    MbCurve3D::CalculateWeightCentre(c);
    return;
  }
  position.PointOn(centre, c);
}

bool MbPlaneCurve::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  const MbCartPoint3D local = Local(Into(), p);
  if (::NearPointProjection(*curve, MbCartPoint(local.x, local.y), position.GetXEpsilon(),
                            position.GetYEpsilon(), t, ext))
    return true;
  MbCartPoint3D q;
  // The extending form must keep a t outside the range as it is, while PointOn may correct t, and
  // the corrected value is then the one returned.
  if (ext) {
    _PointOn(t, q);
  } else {
    PointOn(t, q);
  }
  MbVector3D w = p - q, d;
  _FirstDer(t, d);
  // The second test compares the gap with the distance the curve covers in a parameter step of
  // paramRegion, so a point practically on the curve passes even when w is too short to have a
  // reliable direction.
  bool ok = w.Ortogonal(d) || d.Length() * Math3D::paramRegion > w.Length();
  if (ext && !IsClosed()) {
    const double tmin = GetTMin(), tmax = GetTMax();
    double best = p.DistanceToPoint(q);
    for (int end = 0; end < 2; ++end) {
      double s = end == 0 ? tmin : tmax;
      // The region is read at the end itself, before s is moved outwards. With a range of 0 to 1
      // and h = 0.1 the searches start from -0.2 and 1.2.
      const double r = GetTRegion(s);
      const double h = DeviationStep(s, Math3D::deviateSag);
      s = end == 0 ? s - 2.0 * h : s + 2.0 * h;
      if (PointProjectionNewton(p, 16, s, ext) != 1) continue;
      CorrectParameter(ext, false, tmin, tmax, s, r);
      // The foot found beyond an end is measured where it lies, on the extension.
      MbCartPoint3D e;
      _PointOn(s, e);
      const double dist = p.DistanceToPoint(e);
      // Equality counts as an improvement, so a foot on the extension replaces an equally near
      // earlier one, and the second end wins a tie with the first.
      if (dist <= best) {
        t = s;
        best = dist;
        ok = true;
      }
    }
  }
  return ok;
}

double MbPlaneCurve::DistanceToPlace(const MbPlacement3D& pl, double& t, double& angle) const {
  MbCartPoint3D a;
  MbVector3D e;
  if (!position.PlanesIntersection(pl, a, e)) {
    t = GetTMin();
    angle = 0.0;
    double d = position.DistanceToPoint(pl.origin);
    return d < Math3D::lengthEpsilon ? 0.0 : d;
  }
  // The crossings of the common line, through the local images of a and a + e, with the 2D curve.
  const MbCartPoint3D A = Local(Into(), a), B = Local(Into(), a + e);
  // Two points fix the line in local coordinates; z is dropped because the common line lies in
  // this plane.
  MbLine line(MbCartPoint(A.x, A.y), MbCartPoint(B.x, B.y));
  SArray<double> onLine, onCurve;
  CurveCurveIntersection(line, *curve, onLine, onCurve, Math3D::metricEpsilon, Math3D::metricEpsilon, true);
  double d;
  if (onCurve.Count() == 0) {
    d = MbCurve3D::DistanceToPlace(pl, t, angle);
  } else {
    // Larger than a realistic distance, so the first crossing is taken; the strict comparison
    // below then keeps the earlier of two equal ones.
    d = 1e300;
    for (double u : onCurve) {
      MbCartPoint3D q;
      // PointOn may correct its argument, so it gets a copy and t receives the crossing's
      // parameter as found.
      double w = u;
      PointOn(w, q);
      const double du = pl.DistanceToPoint(q);
      if (du < d) {
        d = du;
        t = u;
      }
    }
    MbVector3D n = pl.axisZ, D;
    n.Normalize();
    double w = t;
    FirstDer(w, D);
    // Measured from the plane rather than from its normal: a tangent lying in pl gives 0, one
    // along the normal gives -pi / 2.
    angle = n.Angle(D) - 1.5707963267948966;
  }
  return d < Math3D::lengthEpsilon ? 0.0 : d;
}

double MbPlaneCurve::GetRadius() const {
  const double r = curve->GetRadius();
  const double lx = position.axisX.Length(), ly = position.axisY.Length();
  // A circle stays a circle only under perpendicular axes of equal length. Radius 5 with both axes
  // of length 2 gives 5 * 4 * 0.5 = 10.
  if (r > Math3D::lengthEpsilon && position.axisX.Ortogonal(position.axisY) &&
      std::fabs(lx - ly) < Math3D::paramEpsilon)
    return r * (lx + ly) * 0.5;
  return 0.0;
}

MbCurve2D* MbPlaneCurve::GetMap(const MbPlacement3D& pl, double sag, MbCartPoint* range) const {
  bool whole = true, seam = false;
  if (range != nullptr && !CheckTrimmedRgn(GetTMin(), GetTMax(), IsClosed(), *range, whole, seam))
    return nullptr;
  MbCurve2D* c2 = whole ? curve : curve->Trimmed(range->x, range->y, 1);
  if (c2 == nullptr) return nullptr;
  // This count, paired with the Release below, frees a freshly trimmed piece at the end and leaves
  // the held curve's count as it was.
  c2->AddRef();
  MbCurve2D* map = nullptr;
  if (MbCurve3D* c3 = MakeCurve3D(*c2, position)) {
    // For kinds that MakeCurve3D wraps in a plane curve again, the virtual GetMap would repeat
    // this same step without end; the qualified call goes to the base version instead.
    map = c3->IsA() == gt_PlaneCurve ? c3->MbCurve3D::GetMap(pl, sag, nullptr) : c3->GetMap(pl, sag, nullptr);
    delete c3;
  }
  c2->Release();
  return map;
}

int MbPlaneCurve::GetCount() const { return ::GetCount(*curve); }

void MbPlaneCurve::Read(reader& in, MbPlaneCurve* obj) {
  MbCurve3D::Read(in, obj);
  obj->intoReady = false;
  in >> obj->position;
  // After a bad placement reading still goes on to the curve, so the record is consumed in the
  // order Write produced it.
  if (!detail::IsFinite(obj->position)) {
    obj->position = MbPlacement3D();
    in.SetError(tapeBadObject);
  }
  detail::ReadBasis(in, obj->curve, [](MbCurve2D&) { return true; });
}

void MbPlaneCurve::Write(writer& out, const MbPlaneCurve* obj) {
  MbCurve3D::Write(out, obj);
  out << obj->position;
  detail::WriteBasis(out, obj->curve);
}

template <class T>
void MbPlaneCurve::CarryVector(T t, MbVector3D& d, void (MbCurve2D::*eval)(T, MbVector&) const) const {
  MbVector v;
  (curve->*eval)(t, v);
  // Only the linear part of the map applies to a derivative; adding the origin would be wrong for
  // a vector.
  position.VectorOn(v, d);
}

template <class T>
void MbPlaneCurve::CarryNormal(T t, MbVector3D& n, void (MbCurve2D::*eval)(T, MbVector&) const) const {
  MbVector d;
  (curve->*eval)(t, d);
  // A tangent (1, 0) becomes (0, 1), a quarter turn from x towards y. Normalising has to follow
  // the carrying, since axes that are not unit change the length.
  position.VectorOn(MbDirection(-d.y, d.x), n);
  n.Normalize();
}

void MbPlaneCurve::TakeCurveOf(const MbCurve2D& c) {
  // Set equal in place (every holder of the shared curve sees it); a curve of another structure is
  // replaced by a copy.
  if (&c == curve || ::SetEqual(curve, const_cast<MbCurve2D*>(&c))) return;
  // The copy is made before the old curve is released, because c may be kept alive only by that
  // old curve.
  MbCurve2D* copy = detail::HoldBasis(const_cast<MbCurve2D&>(c), false);
  curve->Release();
  curve = copy;
}

const MbMatrix3D& MbPlaneCurve::Into() const {
  // A projection asks for it at every point; inverting the placement's matrix then cost far more
  // than the 2D projection itself.
  if (!intoReady) {
    // Filled in from const methods, hence the mutable members. A new method that changes position
    // must clear intoReady, or projections would go on using the old plane.
    position.GetMatrixInto(into);
    intoReady = true;
  }
  return into;
}

TAPE_REGISTER(MbPlaneCurve);
