/*
 * Builds the pair of parameter curves, one on each surface, for an intersection piece whose end
 * points and space direction are already known, when the two surfaces stand in a position that has
 * a closed answer. MakeSimpleCurves takes the underlying surfaces, finds a handler in kCells by
 * their two kinds, and exchanges arguments and outputs when the kinds come in descending order.
 * The handler tests the position of axes, centres and radii and then calls a shared builder: two
 * segments, a circle with a segment, or a piece of a plane curve with a segment. When no handler
 * answers, a chamfer or fillet is tried along its own borders. False means the position was not
 * recognised. There is no shared state; the curves handed back are newly made.
 */
#include "vw3surf/intersect/simple_curves.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve2d/curve2d_offset.h"
#include "vw3curve/curve2d/curve2d_projection.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/pair_table.h"
#include "vw3surf/intersect/simple_pairs.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/evolution_surface.h"
#include "vw3surf/swept/exaction_surface.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/lofted_surface.h"
#include "vw3surf/swept/revolution_surface.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/swept/smooth_surface.h"
#include "vw3surf/swept/spine.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Comparisons with a NaN are false and could slip through a tolerance test the wrong way round, so
// the builders ask these overloads before they use a coordinate.
bool Finite(const MbCartPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The cast is unchecked. Handlers may call this only for kinds that derive from
// MbElementarySurface, which they take from the row and column they are filed under in kCells.
const MbPlacement3D& Place(const MbSurface& s) {
  return static_cast<const MbElementarySurface&>(s).GetPlacement();
}

// A revolution surface brings its own axis; the other kinds give the Z axis through the origin of
// their placement. This lets one coaxial test serve both sorts of surface.
MbAxis3D AxisOf(const MbSurface& s) {
  if (s.IsA() == gt_RevolutionSurface) return static_cast<const MbRevolutionSurface&>(s).GetAxis();
  const MbPlacement3D& p = Place(s);
  return MbAxis3D(p.GetOrigin(), p.GetAxisZ());
}

// A plain difference, with no reduction by a period: on a surface closed in u, the points u = 0
// and u = 2 pi count as different although they coincide in space. A handler that needs a constant
// u therefore sees a full turn as a change of u.
bool SameU(const MbCartPoint& a, const MbCartPoint& b) { return std::fabs(a.x - b.x) < Math3D::paramRegion; }
bool SameV(const MbCartPoint& a, const MbCartPoint& b) { return std::fabs(a.y - b.y) < Math3D::paramRegion; }

// ---- plane row ----

bool PlanePlaneSegments(const MbSurface&, const MbCartPoint& a1, const MbCartPoint& b1, const MbSurface&,
                        const MbCartPoint& a2, const MbCartPoint& b2, const MbVector3D&, MbCurve2D*& c1,
                        MbCurve2D*& c2) {
  // Two planes meet in a straight line and a plane's parameters are linear in space, so there is
  // no position to test.
  return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
}

// Recognises two cuts: a plane square to the axis, which gives a circle at constant v, and a plane
// through the axis, which gives a straight ruling. Other planes cut conics that have no such
// simple pair, and the answer is false.
bool PlaneConeSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1, const MbSurface& s2,
                       const MbCartPoint& a2, const MbCartPoint& b2, const MbVector3D& d, MbCurve2D*& c1,
                       MbCurve2D*& c2) {
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbConeSurface& cone = static_cast<const MbConeSurface&>(s2);
  const MbPlacement3D& kp = cone.GetPlacement();
  const MbVector3D& np = plane.GetPlacement().GetAxisZ();
  if (kp.GetAxisZ().Colinear(np) && SameV(a2, b2))
    return MakeArcSegmentPair(d, kp.GetOrigin(), plane, s2, a1, b1, a2, b2, c1, c2);
  if (kp.GetAxisZ().Ortogonal(np)) {
    // The radius at the middle of the cone's v range sets the scale of the distance tolerance.
    // With radius 10, tangent 0.5 and v from 0 to 4 it is 10 + 0.5 * 4 / 2 = 11.
    const double size = cone.GetRadius() + cone.GetHeightTan() * (cone.GetVMin() + cone.GetVMax()) / 2;
    // Being parallel to the axis is not enough for a cone: unless the plane also holds the axis,
    // the cut is a hyperbola and not a ruling.
    if (plane.GetPlacement().DistanceToPoint(kp.GetOrigin()) < size * Math3D::paramRegion)
      return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  }
  return false;
}

bool PlaneCylinderSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                           const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                           const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbPlacement3D& cp = Place(s2);
  const MbVector3D& np = plane.GetPlacement().GetAxisZ();
  if (cp.GetAxisZ().Colinear(np) && SameV(a2, b2))
    return MakeArcSegmentPair(d, cp.GetOrigin(), plane, s2, a1, b1, a2, b2, c1, c2);
  // No distance test is needed here, unlike for the cone: each plane parallel to the axis that
  // reaches the cylinder cuts it along rulings.
  if (cp.GetAxisZ().Ortogonal(np)) return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  return false;
}

bool PlaneSphereSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                         const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                         const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbPlacement3D& sp = Place(s2);
  const MbVector3D& np = plane.GetPlacement().GetAxisZ();
  if (sp.GetAxisZ().Colinear(np) && SameV(a2, b2))
    return MakeArcSegmentPair(d, sp.GetOrigin(), plane, s2, a1, b1, a2, b2, c1, c2);
  // A plane through the axis cuts a meridian. The ends must have one u, because a piece that runs
  // over a pole jumps by half a turn in u and cannot be a single segment on the sphere.
  if (sp.GetAxisZ().Ortogonal(np) && SameU(a2, b2) &&
      plane.GetPlacement().DistanceToPoint(sp.GetOrigin()) < std::fabs(s2.GetRadius()) * Math3D::paramRegion)
    return MakeArcSegmentPair(d, sp.GetOrigin(), plane, s2, a1, b1, a2, b2, c1, c2);
  return false;
}

bool PlaneTorusSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                        const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                        const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbTorusSurface& torus = static_cast<const MbTorusSurface&>(s2);
  const MbPlacement3D& tp = torus.GetPlacement();
  const MbVector3D& np = plane.GetPlacement().GetAxisZ();
  if (tp.GetAxisZ().Colinear(np) && SameV(a2, b2))
    return MakeArcSegmentPair(d, tp.GetOrigin(), plane, s2, a1, b1, a2, b2, c1, c2);
  const double size = std::fabs(torus.GetMajorRadius() + torus.GetMinorRadius());
  // A plane through the axis cuts the torus in two minor circles half a turn apart. The common u
  // of the ends tells which of them is meant, and the piece is then a line of constant u.
  if (tp.GetAxisZ().Ortogonal(np) && SameU(a2, b2) &&
      plane.GetPlacement().DistanceToPoint(tp.GetOrigin()) < size * Math3D::paramRegion) {
    // The arc turns about the centre of the minor circle at this u, not about the torus's origin;
    // with the origin the two end radii would in general differ and the builder would refuse.
    MbCartPoint3D centre;
    torus.GetMinorCentre(a2.x, centre);
    return MakeArcSegmentPair(d, centre, plane, s2, a1, b1, a2, b2, c1, c2);
  }
  return false;
}

const MbPlaneCurve* PlaneCurveOf(const MbCurve3D& c) {
  return c.IsA() == gt_PlaneCurve ? static_cast<const MbPlaneCurve*>(&c) : nullptr;
}

// The form of an extrusion when it is a plane curve extruded along its plane's normal; else null.
const MbPlaneCurve* SquareForm(const MbExtrusionSurface& e) {
  // The normal must run along the direction so that a plane parallel to the form cuts the
  // extrusion in an unchanged copy of the form. A slanted extrusion would need a shear, and its
  // callers do not handle that.
  const MbPlaneCurve* form = PlaneCurveOf(e.GetCurve());
  if (form == nullptr || !form->GetPlacement().GetAxisZ().Colinear(e.GetDirection())) return nullptr;
  return form;
}

// The plane's placement turned about axis by -angle.
MbPlacement3D Turned(const MbPlacement3D& place, const MbAxis3D& axis, double angle) {
  // Turning the plane back by the angle has the same effect as turning the form forward by it: the
  // 2D curve read off in the turned frame has the coordinates that the turned form has in the
  // plane's own frame.
  MbPlacement3D q(place);
  q.Rotate(axis, -angle);
  return q;
}

// MakePlaneCurvePair with the new plane curve (null: false); c1 is set only on success, so that an
// output the handler gives up on keeps the caller's value.
bool PlaneCurvePair(const MbVector3D& d, const MbPlane& plane, const MbCartPoint& a1, const MbCartPoint& b1,
                    const MbCartPoint& a2, const MbCartPoint& b2, MbCurve2D* curve, MbCurve2D*& c1,
                    MbCurve2D*& c2) {
  // The local pointer is handed over for good. On failure MakePlaneCurvePair deletes the curve and
  // clears only this local, so a handler must not delete or use the curve after this call, but may
  // go on with another candidate.
  if (curve == nullptr || !MakePlaneCurvePair(d, plane, a1, b1, a2, b2, curve, c2)) return false;
  c1 = curve;
  return true;
}

bool PlaneExtrusionSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                            const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                            const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  // Constant u is one point of the form carried along the direction, a straight ruling, whichever
  // way the form is shaped.
  if (SameU(a2, b2)) return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbPlaneCurve* form = SquareForm(static_cast<const MbExtrusionSurface&>(s2));
  if (form == nullptr) return false;
  const MbPlacement3D& fp = form->GetPlacement();
  const MbVector3D& np = plane.GetPlacement().GetAxisZ();
  if (fp.GetAxisZ().Colinear(np)) {
    // The form carried along the direction into the plane: the plane's frame moved into the form's.
    MbPlacement3D q(plane.GetPlacement());
    // The plane's origin is dropped onto the form's plane along the common normal. The move
    // changes no coordinate within the plane, so the form described in the moved frame is the
    // section described in the plane's own parameters.
    double x = 0, y = 0;
    fp.PointProjection(q.GetOrigin(), x, y);
    MbCartPoint3D origin;
    fp.PointOn(x, y, origin);
    if (!Finite(origin)) return false;
    q.SetOrigin(origin);
    return PlaneCurvePair(d, plane, a1, b1, a2, b2, form->MakeCurve(q), c1, c2);
  }
  if (fp.GetAxisZ().Ortogonal(np)) return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  return false;
}

bool PlaneRevolutionSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                             const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                             const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbRevolutionSurface& e = static_cast<const MbRevolutionSurface&>(s2);
  const MbPlaneCurve* form = PlaneCurveOf(e.GetCurve());
  if (form == nullptr) return false;
  const MbAxis3D& axis = e.GetAxis();
  const MbPlacement3D& place = plane.GetPlacement();
  // For a plane through the axis the section consists of the form turned into the plane and its
  // mirror half, half a turn further. Each half is offered in turn, and the test of the end points
  // in MakePlaneCurvePair decides which one holds the piece.
  if (axis.Complanar(form->GetPlacement()) && axis.Complanar(place)) {
    // Both planes hold the axis: the form, or its half turned by pi, lies in the plane.
    double angle = 0;
    // The form already lies in the plane, so angle stays 0. If the end points are not on it, the
    // curve has been deleted by the callee and the half turned by pi is tried below.
    if (MbCurve2D* curve = form->MakeCurve(place)) {
      if (PlaneCurvePair(d, plane, a1, b1, a2, b2, curve, c1, c2)) return true;
    } else {
      const MbVector3D zf = form->GetPlacement().GetAxisZ();
      const MbVector3D& zp = place.GetAxisZ();
      // The length of the cross product is the sine without a sign. Its component along the axis
      // tells which way the turn from the form's normal to the plane's normal goes, so that atan2
      // gives a signed angle about the axis.
      const MbVector3D w = zf | zp;
      double sn = w.Length();
      if (w * axis.GetAxisZ() < 0) sn = -sn;
      const double theta = std::atan2(sn, zf * zp);
      // Normals that differ by half a turn describe the same plane, so theta1 is the other valid
      // turn. Both are brought to a non-negative value and the smaller is tried first. For theta =
      // -2 they are 4.283 and 1.142, so angle is 1.142, and the later try at angle + pi is 4.283.
      double theta1 = theta > 0 ? theta - kPi : theta + kPi;
      double theta0 = theta;
      if (theta0 < 0) theta0 += kTwoPi;
      if (theta1 < 0) theta1 += kTwoPi;
      angle = std::min(theta0, theta1);
      if (!std::isfinite(angle)) return false;
      MbCurve2D* turned = form->MakeCurve(Turned(place, axis, angle));
      if (turned != nullptr && PlaneCurvePair(d, plane, a1, b1, a2, b2, turned, c1, c2)) return true;
      // The two turned frames lie in one plane. If the form has no curve in the first it has none
      // in the second, and the negative angle skips that try.
      if (turned == nullptr) angle = -1;
    }
    if (angle >= 0) {
      // Half a turn further about the axis lies the other half of the section. This is the last
      // candidate, so its answer is returned as it is.
      MbCurve2D* curve = form->MakeCurve(Turned(place, axis, angle + kPi));
      if (curve != nullptr) return PlaneCurvePair(d, plane, a1, b1, a2, b2, curve, c1, c2);
    }
  }
  // A plane square to the axis: a parallel circle (u is the form's parameter).
  if (axis.GetAxisZ().Colinear(place.GetAxisZ()) && SameU(a2, b2))
    return MakeArcSegmentPair(d, axis.GetOrigin(), plane, s2, a1, b1, a2, b2, c1, c2);
  return false;
}

// The form of an evolution or exaction carried to each crossing of its spine with the plane: the
// first of those that holds both plane points.
template <class Swept>
bool SpineSegments(const MbPlane& plane, const Swept& e, const MbCartPoint& a1, const MbCartPoint& b1,
                   const MbCartPoint& a2, const MbCartPoint& b2, const MbVector3D& d, MbCurve2D*& c1,
                   MbCurve2D*& c2) {
  const MbPlaneCurve* form = PlaneCurveOf(e.GetCurve());
  if (form == nullptr) return false;
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  // Only the spine parameters in tt are used afterwards; the plane points in uv are a by-product
  // of the call.
  plane.CurveIntersection(e.GetSpine().GetCurve(), uv, tt, true, true);
  for (unsigned i = 0; i < tt.Count(); ++i) {
    if (!std::isfinite(tt[i])) return false;
    // The copy is there because Transform changes the curve in place, and the surface's own form
    // must stay as it is for the next crossing.
    MbCurve3D* carried = form->Duplicate();
    if (carried == nullptr) continue;
    MbMatrix3D m;
    e.TransformMatrix(tt[i], m);
    carried->Transform(m);
    MbCurve2D* curve = carried->IsA() == gt_PlaneCurve
                           ? static_cast<const MbPlaneCurve*>(carried)->MakeCurve(plane.GetPlacement())
                           : nullptr;
    // The carried curve goes before its plane curve is used, which relies on MakeCurve handing out
    // a curve that does not refer to it. A carried form that is no plane curve, or does not lie in
    // the plane, leaves a null, and the loop moves on to the next crossing.
    delete carried;
    if (PlaneCurvePair(d, plane, a1, b1, a2, b2, curve, c1, c2)) return true;
  }
  return false;
}

bool PlaneEvolutionSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                            const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                            const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  return SpineSegments(static_cast<const MbPlane&>(s1), static_cast<const MbEvolutionSurface&>(s2), a1, b1,
                       a2, b2, d, c1, c2);
}

bool PlaneExactionSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                           const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                           const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbExactionSurface& e = static_cast<const MbExactionSurface&>(s2);
  if (e.UseCorrection0() || e.UseCorrection1()) return false;
  return SpineSegments(static_cast<const MbPlane&>(s1), e, a1, b1, a2, b2, d, c1, c2);
}

bool PlaneRuledSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                        const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                        const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  // At constant u the surface runs straight from a point of the first curve to the matching point
  // of the second, so the section is a ruling.
  if (SameU(a2, b2)) return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbRuledSurface& e = static_cast<const MbRuledSurface&>(s2);
  const MbPlaneCurve* first = PlaneCurveOf(e.GetCurve());
  const MbPlaneCurve* second = PlaneCurveOf(e.GetCurve2());
  if (first == nullptr || second == nullptr) return false;
  const MbPlacement3D& place = plane.GetPlacement();
  // An edge curve that lies in the plane settles the question: when the end points are not on it
  // the answer is false, and neither the second curve nor a section in between is tried.
  if (MbCurve2D* curve = first->MakeCurve(place))
    return PlaneCurvePair(d, plane, a1, b1, a2, b2, curve, c1, c2);
  if (MbCurve2D* curve = second->MakeCurve(place))
    return PlaneCurvePair(d, plane, a1, b1, a2, b2, curve, c1, c2);
  // From here on the section is taken as a shifted copy of the first curve, which makes sense only
  // when both edges have the same 2D shape.
  if (!first->GetCurve().IsSame(second->GetCurve())) return false;
  const MbPlacement3D& p1 = first->GetPlacement();
  const MbPlacement3D& p2 = second->GetPlacement();
  const MbVector3D& np = place.GetAxisZ();
  if (p1.GetAxisZ().Colinear(np) && p2.GetAxisZ().Colinear(np)) {
    // A section parallel to both: the first curve moved to the plane's level along the rulings.
    const MbVector3D z = p1.GetAxisZ() / p1.GetAxisZ().Length();
    // The part of the step between the two origins that runs along the normal: the gap between the
    // two parallel planes as a vector.
    const MbVector3D o = z * ((p2.GetOrigin() - p1.GetOrigin()) * z);
    // This is the square of the gap between the planes, the divisor of lambda below. Two curves on
    // one level leave it at zero, and no fraction of the way can be given.
    const double oo = o * o;
    // Both origins one above the other along the normal give no level.
    if (!(oo > Math3D::lengthEpsilon * Math3D::lengthEpsilon)) return false;
    // The share of the way from the first curve's plane to the second's at which the cutting plane
    // lies. With the levels 0 and 10 and the plane at 4 it is 4 * 10 / 100 = 0.4, and for v from 0
    // to 1 the section is then at v = 0.4.
    const double lambda = ((place.GetOrigin() - p1.GetOrigin()) * o) / oo;
    const double vmin = e.GetVMin(), vmax = e.GetVMax();
    const double v = vmin * (1 - lambda) + vmax * lambda;
    MbVector3D dv;
    e._DeriveV(e.GetUMin(), vmin, dv);
    MbPlacement3D q(place);
    // The plane's frame is taken back along the ruling, from the level v to the first curve's
    // plane. In that frame the first curve has the coordinates that the section has in the plane
    // itself.
    q.Move(dv * (-(v - vmin)));
    if (!std::isfinite(v) || !Finite(q.GetOrigin())) return false;
    return PlaneCurvePair(d, plane, a1, b1, a2, b2, first->MakeCurve(q), c1, c2);
  }
  if (p1.GetAxisZ().Ortogonal(np) && p2.GetAxisZ().Ortogonal(np))
    return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  return false;
}

bool PlaneLoftedSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                         const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                         const MbVector3D& d, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbLoftedSurface& e = static_cast<const MbLoftedSurface&>(s2);
  // A loft is recognised only where the plane holds one of its sections. Sections that are no
  // plane curves or lie elsewhere are passed over, and a plane between two sections ends in false.
  for (size_t i = 0; i < e.GetSectionsCount(); ++i) {
    const MbPlaneCurve* section = PlaneCurveOf(e.GetSection(i));
    MbCurve2D* curve = section != nullptr ? section->MakeCurve(plane.GetPlacement()) : nullptr;
    // Only the first section in the plane is tried.
    if (curve != nullptr) return PlaneCurvePair(d, plane, a1, b1, a2, b2, curve, c1, c2);
  }
  return false;
}

bool PlaneFilletSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                         const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2, const MbVector3D&,
                         MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbPlane& plane = static_cast<const MbPlane&>(s1);
  const MbFilletSurface& e = static_cast<const MbFilletSurface&>(s2);
  MbAxis3D axis;
  // Only a fillet that reports a cylinder axis is handled, since the two cases below are the
  // cross-section and the ruling of a cylinder.
  if (!e.GetCylinderAxis(axis)) return false;
  const MbVector3D& np = plane.GetPlacement().GetAxisZ();
  const double vmin = e.GetVMin(), vmax = e.GetVMax();
  if (axis.GetAxisZ().Colinear(np) && SameU(a2, b2)) {
    const double um = 0.5 * (a2.x + b2.x);
    const double region = Math3D::paramRegion;
    // The cross-section is accepted only as a whole, from one v border to the other. These two
    // flags tell whether it runs with growing or falling v, which settles the order of the points
    // taken below.
    const bool up = std::fabs(vmin - a2.y) < region && std::fabs(vmax - b2.y) < region;
    const bool down = std::fabs(vmax - a2.y) < region && std::fabs(vmin - b2.y) < region;
    if (up || down) {
      // The order of the four points matters to the curve built from them: the start, the centre
      // point of the section, the end, and the point halfway in v. Start and end change places
      // with the direction in v; the other two do not depend on it.
      MbCartPoint3D space[4];
      e._PointOn(um, up ? vmin : vmax, space[0]);
      e.GetCentrePoint(um, space[1]);
      e._PointOn(um, up ? vmax : vmin, space[2]);
      e._PointOn(um, 0.5 * (vmin + vmax), space[3]);
      SArray<MbCartPoint> points;
      for (const MbCartPoint3D& p : space) {
        double x = 0, y = 0;
        plane.NearPointProjection(p, x, y, true);
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        points.Add(MbCartPoint(x, y));
      }
      // The last test comes before the first allocation, so a refusal leaves both outputs
      // untouched and nothing to delete.
      if (!Finite(a2) || !Finite(b2)) return false;
      c1 = new MbNurbs(points);
      c2 = new MbLineSegment(a2, b2);
      return true;
    }
  }
  if (axis.GetAxisZ().Ortogonal(np) && SameV(a2, b2)) return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  return false;
}

// ---- surfaces of revolution ----

// The placement axes (or the revolution axes) of both surfaces on one line: common parallels.
bool CoaxialSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1, const MbSurface& s2,
                     const MbCartPoint& a2, const MbCartPoint& b2, const MbVector3D&, MbCurve2D*& c1,
                     MbCurve2D*& c2) {
  // Coaxial surfaces of revolution meet in circles about the common axis. Such a circle is a line
  // of one constant parameter on both surfaces, so two segments describe it; the end points are
  // taken to lie on it.
  if (!AxisOf(s1).Colinear(AxisOf(s2))) return false;
  return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
}

bool CylinderCylinderSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                              const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                              const MbVector3D&, MbCurve2D*& c1, MbCurve2D*& c2) {
  // Parallel axes suffice, and they need not coincide: parallel cylinders meet along rulings
  // common to both, which are straight in each parameter plane.
  if (!Place(s1).GetAxisZ().Colinear(Place(s2).GetAxisZ())) return false;
  return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
}

bool CylinderSphereSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                            const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                            const MbVector3D&, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbAxis3D axis = AxisOf(s1);
  if (axis.Colinear(AxisOf(s2))) return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  const double rc = s1.GetRadius();
  const double rs = s2.GetRadius();
  // A sphere of the cylinder's radius centred on its axis touches it along a great circle square
  // to that axis. With the sphere's own axis square to the cylinder's, this circle passes through
  // the poles, so it is a line of constant u on the sphere and of constant v on the cylinder.
  if (axis.Complanar(Place(s2)) && std::fabs(rc - rs) < Math3D::paramEpsilon * rc &&
      axis.DistanceToPoint(Place(s2).GetOrigin()) < Math3D::paramRegion * rc)
    return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  return false;
}

bool CylinderTorusSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                           const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                           const MbVector3D&, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbAxis3D axis = AxisOf(s1);
  if (axis.Colinear(AxisOf(s2))) return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  const MbTorusSurface& torus = static_cast<const MbTorusSurface&>(s2);
  const double rc = s1.GetRadius();
  const double r = torus.GetMinorRadius();
  const double dist = axis.DistanceToPoint(torus.GetPlacement().GetOrigin());
  // The cylinder's axis is tangent to the torus's spine circle, and the radii agree, so both
  // surfaces share the minor circle at the point of contact. For a torus of radii 10 and 2 this is
  // a cylinder of radius 2 whose axis passes 10 from the torus's centre.
  if (axis.Complanar(torus.GetPlacement()) &&
      std::fabs(rc - r) < (std::fabs(rc) + std::fabs(r)) * Math3D::paramEpsilon &&
      std::fabs(dist - torus.GetMajorRadius()) < Math3D::paramRegion * rc)
    return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  return false;
}

bool SphereSphereSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                          const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                          const MbVector3D&, MbCurve2D*& c1, MbCurve2D*& c2) {
  if (AxisOf(s1).Colinear(AxisOf(s2))) return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  const double r1 = s1.GetRadius();
  const double r2 = s2.GetRadius();
  const MbPlacement3D& p1 = Place(s1);
  const MbPlacement3D& p2 = Place(s2);
  // Two equal spheres about one centre coincide. With their axes square to each other, the equator
  // of one is a meridian circle of the other, so this common circle is straight in both parameter
  // planes.
  if (p1.GetAxisZ().Ortogonal(p2.GetAxisZ()) && std::fabs(r1 - r2) < Math3D::paramEpsilon * r1 &&
      p1.GetOrigin().DistanceToPoint(p2.GetOrigin()) < Math3D::paramRegion * r1)
    return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  return false;
}

bool TorusTorusSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                        const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2, const MbVector3D&,
                        MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbTorusSurface& t1 = static_cast<const MbTorusSurface&>(s1);
  const MbTorusSurface& t2 = static_cast<const MbTorusSurface&>(s2);
  const double r1 = t1.GetMinorRadius();
  const double r2 = t2.GetMinorRadius();
  const double tol = (std::fabs(r1) + std::fabs(r2)) * Math3D::paramEpsilon;
  if (std::fabs(r1 - r2) < tol && t1.GetPlacement().Complanar(t2.GetPlacement())) {
    const double dist = t1.GetPlacement().GetOrigin().DistanceToPoint(t2.GetPlacement().GetOrigin());
    const double big1 = t1.GetMajorRadius();
    const double big2 = t2.GetMajorRadius();
    // Spine circles in one plane touch from outside when the centres are the sum of the major
    // radii apart, and from inside at their difference: 14 or 6 for radii 10 and 4. At the
    // touching point the tori share a minor circle, a line of constant u on both.
    if (std::fabs(dist - std::fabs(big1 + big2)) < tol || std::fabs(dist - std::fabs(big1 - big2)) < tol)
      return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
  }
  // The case of two touching tori in crossing planes is not recognised yet: they are traced.
  return CoaxialSegments(s1, a1, b1, s2, a2, b2, MbVector3D(), c1, c2);
}

// end := start moved by one period of s2 along the closed parameter that the direction follows
// (the one whose derivative is colinear with the direction), with the direction's sense. False
// when no closed parameter line runs along the direction.
bool CloseSegment(const MbSurface& s2, const MbCartPoint& start, const MbVector3D& direction,
                  MbCartPoint& end) {
  // Without a direction there is no telling which parameter to close or which way to run. The test
  // is written so that a NaN length fails it too.
  if (!(direction.Length() > Math3D::lengthEpsilon)) return false;
  MbVector3D tu;
  MbVector3D tv;
  s2._DeriveU(start.x, start.y, tu);
  s2._DeriveV(start.x, start.y, tv);
  const double lu = tu.Length();
  const double lv = tv.Length();
  // Only a parameter line along the direction closes on itself (a sphere's meridian loop runs
  // through both poles and is no one segment).
  const double cu =
      (s2.IsUClosed() && lu > Math3D::lengthEpsilon && tu.Colinear(direction)) ? (tu * direction) / lu : 0.0;
  const double cv =
      (s2.IsVClosed() && lv > Math3D::lengthEpsilon && tv.Colinear(direction)) ? (tv * direction) / lv : 0.0;
  if (!std::isfinite(cu) || !std::isfinite(cv) || (cu == 0.0 && cv == 0.0)) return false;
  end = start;
  // If both parameter lines qualify, the one with the larger share in the direction wins. The end
  // may leave the surface's usual range: from u = 0.5 against the u derivative with period 2 pi it
  // is 0.5 - 6.283 = -5.783.
  if (std::fabs(cu) >= std::fabs(cv))
    end.x += cu > 0 ? s2.GetUPeriod() : -s2.GetUPeriod();
  else
    end.y += cv > 0 ? s2.GetVPeriod() : -s2.GetVPeriod();
  return std::isfinite(end.x) && std::isfinite(end.y);
}

bool CylinderExtrusionSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                               const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                               const MbVector3D&, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbPlaneCurve* form = SquareForm(static_cast<const MbExtrusionSurface&>(s2));
  // Both surfaces are made of straight lines in one common direction, so what they share are
  // rulings. SquareForm has already tied the form's normal to the direction of extrusion.
  if (form == nullptr || !Place(s1).GetAxisZ().Colinear(form->GetPlacement().GetAxisZ())) return false;
  return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
}

bool ExtrusionExtrusionSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                                const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                                const MbVector3D&, MbCurve2D*& c1, MbCurve2D*& c2) {
  const MbPlaneCurve* f1 = SquareForm(static_cast<const MbExtrusionSurface&>(s1));
  const MbPlaneCurve* f2 = SquareForm(static_cast<const MbExtrusionSurface&>(s2));
  if (f1 == nullptr || f2 == nullptr ||
      !f1->GetPlacement().GetAxisZ().Colinear(f2->GetPlacement().GetAxisZ()))
    return false;
  return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
}

// ---- chamfers ----

bool HasStraightContact(const MbSurface& s) {
  // One straight contact curve of the two is enough. The cast may give null, which counts as no
  // straight contact, so the function accepts surfaces of other kinds.
  const MbSmoothSurface* blend = dynamic_cast<const MbSmoothSurface*>(&s);
  return blend != nullptr && (blend->GetCurve1().IsStraight() || blend->GetCurve2().IsStraight());
}

bool PlaneChamferSegments(const MbSurface&, const MbCartPoint& a1, const MbCartPoint& b1, const MbSurface& s2,
                          const MbCartPoint& a2, const MbCartPoint& b2, const MbVector3D&, MbCurve2D*& c1,
                          MbCurve2D*& c2) {
  if (!HasStraightContact(s2)) return false;
  return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
}

bool ChamferChamferSegments(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1,
                            const MbSurface& s2, const MbCartPoint& a2, const MbCartPoint& b2,
                            const MbVector3D&, MbCurve2D*& c1, MbCurve2D*& c2) {
  if (!HasStraightContact(s1) || !HasStraightContact(s2)) return false;
  return MakeSegmentPair(a1, b1, a2, b2, c1, c2);
}

// The kind is tested before the cast, so that other classes derived from MbSmoothSurface do not
// reach the border search.
const MbSmoothSurface* SmoothOf(const MbSurface& s) {
  if (s.IsA() != gt_ChamferSurface && s.IsA() != gt_FilletSurface) return nullptr;
  return dynamic_cast<const MbSmoothSurface*>(&s);
}

// t := the parameter of curve nearest p (extension allowed); false unless the curve passes within
// Math3D::paramRegion of p there.
bool OnCurve(const MbCurve2D& curve, const MbCartPoint& p, double& t) {
  t = 0;
  // The foot may lie beyond the ends of the curve, on its extension. The distance is measured in
  // the parameter plane over both coordinates, and t is overwritten even when the answer is false.
  if (!curve.NearPointProjection(p, t, true) || !std::isfinite(t)) return false;
  MbCartPoint q;
  curve._PointOn(t, q);
  return q.DistanceToPoint(p) < Math3D::paramRegion;
}

// BoundSegmentPair with the feet of uvOStart and uvOEnd found on feet, a curve of the same shape
// and parametrisation as mapped (mapped itself, or the contact's own 2D curve when the map is the
// identity: that curve keeps its projection sampling from one call to the next, a fresh copy
// would sample itself anew on every call). The piece is cut from mapped.
bool BoundPieces(const MbSmoothSurface& blend, const MbSurfaceCurve& contact, const MbCurve2D& mapped,
                 const MbCurve2D& feet, bool side, const MbCartPoint& uvBStart, const MbCartPoint& uvBEnd,
                 const MbCartPoint& uvOStart, const MbCartPoint& uvOEnd, const MbVector3D& direction,
                 MbCurve2D*& blendCurve, MbCurve2D*& otherCurve) {
  // A NaN in the direction would make the comparison for the sense false and quietly choose -1, so
  // it is refused first.
  if (!Finite(direction)) return false;
  double to0 = 0;
  double to1 = 0;
  if (!OnCurve(feet, uvOStart, to0) || !OnCurve(feet, uvOEnd, to1)) return false;
  // The border is a new curve owned here. It has to be deleted on each way out, after the two
  // pieces are cut from it and from mapped.
  MbCurve2D* border = blend.GetBound(side);
  if (border == nullptr) return false;
  double tb0 = 0;
  double tb1 = 0;
  if (!OnCurve(*border, uvBStart, tb0) || !OnCurve(*border, uvBEnd, tb1)) {
    delete border;
    return false;
  }
  MbVector3D tangent;
  // The parameter found on feet is used on the contact curve directly, which holds because feet
  // keeps the parametrisation of the contact's 2D curve. The one sense then serves both pieces, so
  // the border must run the same way as the contact.
  contact._FirstDer(to0, tangent);
  const int sense = tangent * direction > 0 ? 1 : -1;
  MbCurve2D* pieceB = CreateCurveSegment(*border, tb0, tb1, sense);
  MbCurve2D* pieceO = CreateCurveSegment(mapped, to0, to1, sense);
  delete border;
  if (pieceB == nullptr || pieceO == nullptr) {
    // No piece on either side is no answer: the caller traces instead.
    delete pieceB;
    delete pieceO;
    return false;
  }
  blendCurve = pieceB;
  otherCurve = pieceO;
  return true;
}

// True when m is exactly the identity: a curve transformed by it keeps every coordinate (up to
// the sign of a zero), so its points and feet are those of the curve itself. A NaN fails.
bool IsExactIdentity(const MbMatrix& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(m.el[i][j] == (i == j ? 1.0 : 0.0))) return false;
  return true;
}

constexpr int kKinds = elementaryPairKinds;

struct Cell {
  int row;
  int column;
  SegmentPairHandler handler;
};

// The filled cells (row <= column; rows as ElementaryPairIndex numbers them: extrusion 5,
// revolution 6); every other cell is empty.
constexpr Cell kCells[] = {
    {0, 0, PlanePlaneSegments},
    {0, 1, PlaneConeSegments},
    {0, 2, PlaneCylinderSegments},
    {0, 3, PlaneSphereSegments},
    {0, 4, PlaneTorusSegments},
    {0, 5, PlaneExtrusionSegments},
    {0, 6, PlaneRevolutionSegments},
    {0, 7, PlaneEvolutionSegments},
    {0, 8, PlaneExactionSegments},
    {0, 9, PlaneRuledSegments},
    {0, 11, PlaneLoftedSegments},
    {0, 12, PlaneChamferSegments},
    {0, 13, PlaneFilletSegments},
    {1, 1, CoaxialSegments},
    {1, 2, CoaxialSegments},
    {1, 3, CoaxialSegments},
    {1, 4, CoaxialSegments},
    {1, 6, CoaxialSegments},
    {2, 2, CylinderCylinderSegments},
    {2, 3, CylinderSphereSegments},
    {2, 4, CylinderTorusSegments},
    {2, 5, CylinderExtrusionSegments},
    {2, 6, CoaxialSegments},
    {3, 3, SphereSphereSegments},
    {3, 4, CoaxialSegments},
    {3, 6, CoaxialSegments},
    {4, 4, TorusTorusSegments},
    {4, 6, CoaxialSegments},
    {5, 5, ExtrusionExtrusionSegments},
    {6, 6, CoaxialSegments},
    {12, 12, ChamferChamferSegments},
};
// Makes a cell added or dropped by accident show up at compile time. By rows the count is 13 + 5 +
// 5 + 3 + 2 for rows 0 to 4, and one each for rows 5, 6 and 12. When a handler is added on
// purpose, the number changes with it.
static_assert(sizeof(kCells) / sizeof(kCells[0]) == 31, "31 filled cells");

} // namespace

// Null stands both for an empty cell and for indices out of order or out of range. The caller has
// to put the smaller index first: (2, 4) gives the cylinder and torus handler, (4, 2) gives null.
SegmentPairHandler SegmentPairTable(int row, int column) {
  if (row < 0 || column < row || column >= kKinds) return nullptr;
  for (const Cell& c : kCells)
    if (c.row == row && c.column == column) return c.handler;
  return nullptr;
}

// The result is not success but the order: true says that the handler expects s2 first. Whether
// there is a handler is seen from the pointer alone, which is null for an unknown kind as well as
// for an empty cell. A sphere with index 3 against a plane with index 0 gives true.
bool FindSegmentPair(const MbSurface& s1, const MbSurface& s2, SegmentPairHandler& handler) {
  handler = nullptr;
  int i1 = 0;
  int i2 = 0;
  if (!ElementaryPairIndex(s1.IsA(), i1) || !ElementaryPairIndex(s2.IsA(), i2)) return false;
  const bool swapped = i2 < i1;
  handler = swapped ? SegmentPairTable(i2, i1) : SegmentPairTable(i1, i2);
  return swapped;
}

bool MakeSegmentPair(const MbCartPoint& uv1Start, const MbCartPoint& uv1End, const MbCartPoint& uv2Start,
                     const MbCartPoint& uv2End, MbCurve2D*& curve1, MbCurve2D*& curve2) {
  // All four points are tested before the first allocation, so a refusal leaves the outputs as
  // they were.
  if (!Finite(uv1Start) || !Finite(uv1End) || !Finite(uv2Start) || !Finite(uv2End)) return false;
  curve1 = new MbLineSegment(uv1Start, uv1End);
  curve2 = new MbLineSegment(uv2Start, uv2End);
  return true;
}

bool MakeArcSegmentPair(const MbVector3D& direction, const MbCartPoint3D& centre, const MbPlane& plane,
                        const MbSurface& s2, const MbCartPoint& uv1Start, const MbCartPoint& uv1End,
                        const MbCartPoint& uv2Start, const MbCartPoint& uv2End, MbCurve2D*& curve1,
                        MbCurve2D*& curve2) {
  if (!Finite(direction) || !Finite(centre) || !Finite(uv1Start) || !Finite(uv1End) || !Finite(uv2Start) ||
      !Finite(uv2End))
    return false;
  const double du = uv2End.x - uv2Start.x;
  const double dv = uv2End.y - uv2Start.y;
  const double len = std::hypot(du, dv);
  // By the chain rule the space tangent of the segment on s2 is the sum of both derivatives
  // weighted by its unit direction: for du = 3 and dv = 4 it is 0.6 tu + 0.8 tv. If it runs
  // against the wanted direction, the segment goes round the other way and the pair is refused.
  // Coinciding ends give no direction yet, so the test is left out for them.
  if (len > Math3D::paramEpsilon && direction.Length() > Math3D::lengthEpsilon) {
    MbVector3D tu;
    MbVector3D tv;
    s2._DeriveU(uv2Start.x, uv2Start.y, tu);
    s2._DeriveV(uv2Start.x, uv2Start.y, tv);
    const MbVector3D t = tu * (du / len) + tv * (dv / len);
    if (!Finite(t) || t * direction < 0) return false;
  }
  const MbPlacement3D& place = plane.GetPlacement();
  MbCartPoint c;
  // The centre may lie off the plane, as the surface's origin does for a parallel at another
  // level. Its foot in the plane is the centre of the circle, because the axis is square to the
  // plane in that case.
  place.PointProjection(centre, c.x, c.y);
  const double r1 = std::hypot(uv1Start.x - c.x, uv1Start.y - c.y);
  const double r2 = std::hypot(uv1End.x - c.x, uv1End.y - c.y);
  // The radius comes from the end points and not from the surface, so both must be equally far
  // from the centre. The negated comparison also turns away a NaN.
  if (!Finite(c) || !std::isfinite(r1) || !std::isfinite(r2) || !(std::fabs(r1 - r2) < Math3D::paramRegion))
    return false;
  // The start radius turned a quarter turn counterclockwise, which is the tangent of the
  // counterclockwise circle: for a start at (2, 0) from the centre it is (0, 2). Carried into
  // space and compared with the direction, it tells which way the arc has to run.
  const MbVector w(-(uv1Start.y - c.y), uv1Start.x - c.x);
  MbVector3D ww;
  place.VectorOn(w, ww);
  const bool reversed = ww * direction < 0;
  MbCurve2D* arc = nullptr;
  // Ends that coincide mean a whole turn, which an arc between two points cannot express. A full
  // ellipse with equal half axes is used, turned so that its parameter begins at the start point.
  if (std::fabs(uv1Start.x - uv1End.x) < Math::LengthEps &&
      std::fabs(uv1Start.y - uv1End.y) < Math::LengthEps) {
    const double ex = uv1Start.x - c.x;
    const double ey = uv1Start.y - c.y;
    // A negative angle from atan2 is raised by a full turn: a start straight below the centre
    // gives -pi/2 and becomes 4.712. At zero radius there is no angle, and 0 is used.
    double a = (ex == 0.0 && ey == 0.0) ? 0.0 : std::atan2(ey, ex);
    if (a < 0) a += kTwoPi;
    arc = new MbEllipse(r1, r1, c, a);
    if (reversed) arc->Inverse();
  } else {
    arc = new MbArc(c, uv1Start, uv1End, reversed ? -1 : 1);
  }
  MbCartPoint end2 = uv2End;
  // Only coinciding ends on s2 need a new end. When they are already a period apart, the segment
  // has its length and end2 stays as given.
  if (arc->IsA() == mt_Ellipse && std::fabs(uv2Start.x - uv2End.x) < Math::LengthEps &&
      std::fabs(uv2Start.y - uv2End.y) < Math::LengthEps) {
    // A whole circle in the plane is a whole period on s2: the segment would be a point.
    if (!CloseSegment(s2, uv2Start, direction, end2)) {
      delete arc;
      return false;
    }
  }
  MbCurve2D* segment = new MbLineSegment(uv2Start, end2);
  // Both curves of the pair have to run over one parameter interval, so the segment is wrapped to
  // take over the arc's, unless the two agree already.
  if (std::fabs(arc->GetTMin() - segment->GetTMin()) > Math3D::paramEpsilon ||
      std::fabs(arc->GetTMax() - segment->GetTMax()) > Math3D::paramEpsilon)
    segment = new MbReparamCurve(*segment, arc->GetTMin(), arc->GetTMax());
  curve1 = arc;
  curve2 = segment;
  return true;
}

bool MakePlaneCurvePair(const MbVector3D& direction, const MbPlane& plane, const MbCartPoint& uv1Start,
                        const MbCartPoint& uv1End, const MbCartPoint& uv2Start, const MbCartPoint& uv2End,
                        MbCurve2D*& curve1, MbCurve2D*& curve2) {
  // On entry curve1 holds the plane curve, and from here on it belongs to this function. On
  // success it is replaced by the piece cut from it; on failure the curve is deleted and curve1 is
  // null.
  if (curve1 == nullptr) return false;
  MbCurve2D* curve = curve1;
  // Every failure below leaves nothing behind: the caller's plane curve is ours to delete.
  auto fail = [&curve1](MbCurve2D* made) {
    delete made;
    curve1 = nullptr;
    return false;
  };
  if (!Finite(direction) || !Finite(uv1Start) || !Finite(uv1End) || !Finite(uv2Start) || !Finite(uv2End))
    return fail(curve);
  const double eu = plane.GetUEpsilon(), ev = plane.GetVEpsilon();
  double t0 = 0, t1 = 0;
  // Extension is allowed, so an end point slightly or well beyond the curve's own range still gets
  // a foot; the piece is later cut by a routine that can extend the curve.
  if (!NearPointProjection(*curve, uv1Start, eu, ev, t0, true) ||
      !NearPointProjection(*curve, uv1End, eu, ev, t1, true) || !std::isfinite(t0) || !std::isfinite(t1))
    return fail(curve);
  MbCartPoint q0, q1;
  curve->_PointOn(t0, q0);
  curve->_PointOn(t1, q1);
  // This is the test that the callers with several candidates depend on: a curve that lies in the
  // plane but misses an end point is refused here, and they go on to the next one.
  if (!(q0.DistanceToPoint(uv1Start) < Math3D::paramRegion) ||
      !(q1.DistanceToPoint(uv1End) < Math3D::paramRegion))
    return fail(curve);
  MbVector d;
  curve->_FirstDer(t0, d);
  MbVector3D tangent;
  plane.GetPlacement().VectorOn(d, tangent);
  // Compares the curve's tangent at the start, carried into space, with the wanted direction. A
  // right angle counts as running along.
  const bool along = tangent * direction >= 0;
  const double tmin = curve->GetTMin(), tmax = curve->GetTMax();
  // On a closed curve, two ends at one parameter stand for a whole turn and not for an empty
  // piece. One end is then moved by the full range below.
  const bool turn = curve->IsClosed() && std::fabs(t0 - t1) < Math3D::paramRegion;
  // Chooses which end to move, so that the piece stays near the curve's own range. On 0 to 2 pi
  // and running along, a start at 0.1 gives 0.1 to 6.383, while a start at 6.2 gives -0.083 to
  // 6.2.
  const bool nearMin = std::fabs(t0 - tmax) > std::fabs(t0 - tmin);
  if (along) {
    if (turn) {
      if (nearMin)
        t1 = t0 + (tmax - tmin);
      else
        t0 = t1 - (tmax - tmin);
    }
    if (!(t0 < t1)) return fail(curve);
  } else {
    // The mirror of the case above: running against the curve, the start has to have the larger
    // parameter, so the roles of the two ends are exchanged.
    if (turn) {
      if (nearMin)
        t0 = t1 + (tmax - tmin);
      else
        t1 = t0 - (tmax - tmin);
    }
    if (!(t0 > t1)) return fail(curve);
  }
  // The bounds are passed in rising order in both cases; a piece that runs against the curve is
  // turned round afterwards.
  MbCurve2D* piece = along ? CreateExtendeCurve(*curve, t0, t1) : CreateExtendeCurve(*curve, t1, t0);
  // The cutting routine may hand back the very curve it was given. Only a different result means
  // that the old curve is to be deleted, otherwise the piece itself would be lost.
  if (piece != curve) {
    // A new curve over a copy: the plane curve is no longer needed.
    delete curve;
    curve1 = nullptr;
    if (piece == nullptr) return false;
  }
  if (!along) piece->Inverse();
  if (!std::isfinite(piece->GetTMin()) || !std::isfinite(piece->GetTMax())) return fail(piece);
  MbCurve2D* segment = new MbLineSegment(uv2Start, uv2End);
  // As for the circle, the segment takes over the parameter interval of the piece, so that both
  // curves run over the same one.
  if (std::fabs(piece->GetTMin() - segment->GetTMin()) > Math3D::paramEpsilon ||
      std::fabs(piece->GetTMax() - segment->GetTMax()) > Math3D::paramEpsilon)
    segment = new MbReparamCurve(*segment, piece->GetTMin(), piece->GetTMax());
  curve1 = piece;
  curve2 = segment;
  return true;
}

bool BoundSegmentPair(const MbSmoothSurface& blend, const MbSurfaceCurve& contact, const MbCurve2D& mapped,
                      bool side, const MbCartPoint& uvBStart, const MbCartPoint& uvBEnd,
                      const MbCartPoint& uvOStart, const MbCartPoint& uvOEnd, const MbVector3D& direction,
                      MbCurve2D*& blendCurve, MbCurve2D*& otherCurve) {
  // The mapped curve serves both for finding the feet and for cutting, as nothing is known here
  // about the matrix it was mapped with.
  return BoundPieces(blend, contact, mapped, mapped, side, uvBStart, uvBEnd, uvOStart, uvOEnd, direction,
                     blendCurve, otherCurve);
}

bool SmoothBoundSegmentPair(const MbSmoothSurface& blend, const MbCartPoint& uvBStart,
                            const MbCartPoint& uvBEnd, const MbSurface& other, const MbCartPoint& uvOStart,
                            const MbCartPoint& uvOEnd, const MbVector3D& direction, MbCurve2D*& blendCurve,
                            MbCurve2D*& otherCurve) {
  MbMatrix matrix;
  matrix.Init();
  // Each of the two borders is tried in turn. The index also chooses the bound of the blend: the
  // first contact curve goes with side true, the second with false, and the two must stay paired.
  for (int k = 0; k < 2; ++k) {
    const MbSurfaceCurve& contact = k == 0 ? blend.GetCurve1() : blend.GetCurve2();
    // The matrix takes the parameters of the surface that carries the contact curve to those of
    // other. Where there is none, this border is passed over.
    if (!contact.GetSurface().GetMatrixToSurface(other, matrix)) continue;
    // Transform works in place, so the blend's own contact curve is copied first. The copy is
    // deleted after the pieces are cut, whether or not they were made.
    MbCurve2D* mapped = contact.GetCurve().Duplicate();
    if (mapped == nullptr) continue;
    mapped->Transform(matrix);
    const MbCurve2D& feet = IsExactIdentity(matrix) ? contact.GetCurve() : *mapped;
    const bool done = BoundPieces(blend, contact, *mapped, feet, k == 0, uvBStart, uvBEnd, uvOStart, uvOEnd,
                                  direction, blendCurve, otherCurve);
    delete mapped;
    if (done) return true;
  }
  return false;
}

bool MakeSimpleCurves(const MbSurface& surface1, const MbCartPoint& uv1Start, const MbCartPoint& uv1End,
                      const MbSurface& surface2, const MbCartPoint& uv2Start, const MbCartPoint& uv2End,
                      const MbVector3D& direction, MbCurve2D*& curve1, MbCurve2D*& curve2) {
  // Kinds are looked up and handlers called on the underlying surfaces, because the handlers cast
  // without a check and would misread a wrapper. The border search below still passes on the other
  // surface as it was given.
  const MbSurface& s1 = surface1.GetSurface();
  const MbSurface& s2 = surface2.GetSurface();
  SegmentPairHandler handler = nullptr;
  const bool swapped = FindSegmentPair(s1, s2, handler);
  bool result = false;
  // In the swapped call the points and the outputs change places together, so curve1 still belongs
  // to surface1. The direction needs no change, since both curves run from start to end in either
  // order.
  if (handler != nullptr)
    result = swapped ? handler(s2, uv2Start, uv2End, s1, uv1Start, uv1End, direction, curve2, curve1)
                     : handler(s1, uv1Start, uv1End, s2, uv2Start, uv2End, direction, curve1, curve2);
  // Along a chamfer's or fillet's border the blend meets the surface its contact curve lies on.
  if (!result)
    if (const MbSmoothSurface* blend = SmoothOf(s1))
      result = SmoothBoundSegmentPair(*blend, uv1Start, uv1End, surface2, uv2Start, uv2End, direction, curve1,
                                      curve2);
  // The second surface is asked only if the first gave nothing, so a pair already made is not
  // overwritten. Here the outputs are passed in reverse, because the blend is the second surface.
  if (!result)
    if (const MbSmoothSurface* blend = SmoothOf(s2))
      result = SmoothBoundSegmentPair(*blend, uv2Start, uv2End, surface1, uv1Start, uv1End, direction, curve2,
                                      curve1);
  return result;
}
