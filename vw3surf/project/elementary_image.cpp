// The curve images of the plane, cylinder, cone, sphere and torus: closed forms where the curve's
// kind allows them, the point-by-point projection with the surface's closed-form projector
// otherwise.
#include <cmath>
#include <memory>
#include <vector>

#include "core/containers/ssarray.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/analytic_prj.h"
#include "vw3surf/project/curve_image.h"

namespace {

// Nesting of trimmed, reparametrised and contour curves a stored document may hold; deeper chains
// are projected point by point.
constexpr int kMaxNesting = 64;

// The placement, origin and the two in-plane axes of a conic, after its CheckType.
struct ConicFrame {
  // Points into the curve handed to FrameOf, so a frame is good only while that curve lives; null
  // when the curve is no circle, ellipse or arc.
  const MbPlacement3D* place = nullptr;
  bool regular = false; // CheckType not 'A'
  char mark = 'A';
};

// CheckType runs before the placement's address is taken. Another kind of curve keeps the
// defaults, a null place and mark 'A', so place must be tested before it is followed.
ConicFrame FrameOf(const MbCurve3D& curve) {
  ConicFrame f;
  switch (curve.IsA()) {
  case gt_Circle3D: {
    const MbCircle3D& c = static_cast<const MbCircle3D&>(curve);
    f.mark = c.CheckType();
    f.place = &c.position;
    break;
  }
  case gt_Ellipse3D: {
    const MbEllipse3D& c = static_cast<const MbEllipse3D&>(curve);
    f.mark = c.CheckType();
    f.place = &c.position;
    break;
  }
  case gt_Arc3D: {
    const MbArc3D& c = static_cast<const MbArc3D&>(curve);
    f.mark = c.CheckType();
    f.place = &c.position;
    break;
  }
  default:
    break;
  }
  f.regular = f.place != nullptr && f.mark != 'A';
  return f;
}

// The segment between the images of the curve's ends, for a parallel about axis a: u1 moved by a
// whole turn in the direction the curve runs against u.
bool ParallelSegment(MbProjCrv& record, AnBasePrj& prj, const MbSurface& surface) {
  const MbCurve3D& curve = *record.curve;
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  MbCartPoint3D p0, p1;
  curve._PointOn(tmin, p0);
  curve._PointOn(tmax, p1);
  MbCartPoint uv0, uv1;
  prj.Project(p0, uv0);
  uv1 = uv0;
  prj.Project(p1, uv1);
  MbVector3D su, dc;
  surface._DeriveU(uv0.x, uv0.y, su);
  double t = tmin;
  curve.FirstDer(t, dc);
  // The ends alone fit two arcs, one each way round. The dot product of the surface's u tangent
  // and the curve's tangent at its start tells whether u grows along the curve.
  const bool sense = su * dc > 0.0;
  // With u growing, ends at 5.5 and 0.5 contradict the sense, so 0.5 becomes 6.783 and the segment
  // is 1.283 long. A closed curve has both ends at one u and gets a whole turn, where the bare
  // ends would give a segment of no length.
  if (curve.IsClosed() || std::fabs(uv0.x - uv1.x) < Math3D::paramEpsilon || (uv1.x > uv0.x) != sense)
    uv1.x += sense ? Math::PI2 : -Math::PI2;
  record.result = new MbLineSegment(uv0, uv1);
  return true;
}

// The segment of a meridian: both ends take the u of the middle point; v of the end moved by a whole
// turn against the curve's run when vPeriodic (the torus). false when the middle does not project.
bool MeridianSegment(MbProjCrv& record, AnBasePrj& prj, const MbSurface& surface, bool vPeriodic) {
  const MbCurve3D& curve = *record.curve;
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  // An end of a meridian may lie on a pole of the sphere, where any u fits; the middle supplies
  // the u for both ends instead.
  double tm = 0.5 * (tmin + tmax);
  MbCartPoint3D pm, p0, p1;
  curve._PointOn(tm, pm);
  MbCartPoint uvm;
  if (!prj.Project(pm, uvm)) return false;
  curve._PointOn(tmin, p0);
  curve._PointOn(tmax, p1);
  MbCartPoint uv0 = uvm, uv1 = uvm;
  prj.Project(p0, uv0);
  prj.Project(p1, uv1);
  // Both ends are corrected against the middle, not against each other, so that they lie on either
  // side of it in the same turn.
  prj.CorrectPeriod(uvm, uv0);
  prj.CorrectPeriod(uvm, uv1);
  uv0.x = uvm.x;
  uv1.x = uvm.x;
  if (vPeriodic) {
    MbVector3D sv, dc;
    surface._DeriveV(uvm.x, uvm.y, sv);
    curve.FirstDer(tm, dc);
    // The sense is taken at the middle, where the parameters are known to have projected. A closed
    // circle starting at v = 0 has both ends at 0; when it runs with v, the end becomes 2 pi.
    const bool sense = sv * dc > 0.0;
    if (curve.IsClosed() || std::fabs(uv0.y - uv1.y) < Math3D::paramEpsilon || (uv1.y > uv0.y) != sense)
      uv1.y += sense ? Math::PI2 : -Math::PI2;
  }
  record.result = new MbLineSegment(uv0, uv1);
  return true;
}

// A polyline's vertices one after another, a failed vertex keeping the u of the point before.
bool CylinderPolyline(MbProjCrv& record, AnBasePrj& prj) {
  const MbPolyline3D& polyline = static_cast<const MbPolyline3D&>(*record.curve);
  const int count = polyline.GetPointsCount();
  if (count < 2) return false;
  SArray<MbCartPoint> points(0, 1);
  MbCartPoint3D p;
  MbCartPoint uv0, uv1;
  polyline.GetPoint(0, p);
  const bool ok0 = prj.Project(p, uv0);
  polyline.GetPoint(1, p);
  uv1 = uv0;
  const bool ok1 = prj.Project(p, uv1);
  // If one of the first two vertices fails, it borrows the u of the other. This comes before the
  // period correction, which would otherwise compare against a u that means nothing.
  if (!ok0) uv0.x = uv1.x;
  if (!ok1) uv1.x = uv0.x;
  prj.CorrectPeriod(uv0, uv1);
  points.Add(uv0);
  points.Add(uv1);
  MbCartPoint uv = uv1;
  for (int i = 2; i < count; ++i) {
    polyline.GetPoint(i, p);
    const MbCartPoint previous = points[points.Count() - 1];
    if (!prj.Project(p, uv)) uv.x = previous.x;
    // Each vertex is corrected against the one just added, not against the first, so the image
    // stays continuous and may wind on past a whole turn.
    prj.CorrectPeriod(previous, uv);
    points.Add(uv);
  }
  record.result = new MbPolyline(points, polyline.IsClosed());
  return true;
}

// The plane section of a circular cylinder through its axis point: the cosine wave of its image.
bool CylinderSection(MbProjCrv& record, AnBasePrj& prj, const MbCylinderSurface& cylinder,
                     const MbVector3D& a, const MbCurve3D& conic, const MbPlacement3D& C) {
  const MbPlacement3D& cp = cylinder.GetPlacement();
  MbCartPoint3D c0;
  // The reference point of the wave is the end of the ellipse's own X axis, built from its
  // placement and radius; for a circle or arc it is the point at parameter 0.
  if (conic.IsA() == gt_Ellipse3D) {
    const MbEllipse3D& e = static_cast<const MbEllipse3D&>(conic);
    c0 = C.origin + C.axisX * e.radiusA;
  } else {
    conic._PointOn(0.0, c0);
  }
  MbCartPoint uvA;
  prj.Project(c0, uvA);
  const double uA = uvA.x;
  // The v of the conic's centre is its height along the unit axis a over the cylinder's height: 30
  // up a cylinder 100 high gives 0.3. If the reference point has v = 0.5, the amplitude is 0.2.
  const double vc = ((C.origin - cp.origin) * a) / cylinder.GetHeight();
  const double amplitude = uvA.y - vc;
  const MbCurve3D& curve = *record.curve;
  MbCartPoint3D p0, p1;
  curve._PointOn(curve.GetTMin(), p0);
  curve._PointOn(curve.GetTMax(), p1);
  MbCartPoint uv0, uv1;
  prj.Project(p0, uv0);
  uv1 = uv0;
  prj.Project(p1, uv1);
  MbVector3D su, dc;
  cylinder._DeriveU(uv0.x, uv0.y, su);
  curve._FirstDer(curve.GetTMin(), dc);
  const bool sense = su * dc > 0.0;
  // The wave's parameter is counted from uA, so parameter 0 falls on the reference point, where
  // the cosine is 1.
  double u0 = uv0.x - uA, u1 = uv1.x - uA;
  MbPlacement place(MbCartPoint(0.0, vc), MbVector(1.0, 0.0), MbVector(0.0, 1.0));
  double phase = -uA;
  if (sense) {
    // With uA = 1 and ends at u 5.5 and 0.5, the parameters are 4.5 and -0.5, and the second
    // becomes 5.783. Equal ends, as on a closed conic, get a whole turn through the tolerance.
    if (u0 + Math3D::paramEpsilon > u1) u1 += Math::PI2;
  } else {
    // Against u, the end is first brought below the start and then both are negated, so the
    // parameters still increase: 1 and 2 become 1 and -4.283, then -1 and 4.283. The mirrored X
    // axis and the opposite phase undo the negation, so the image keeps its u.
    if (u1 + Math3D::paramEpsilon > u0) u1 -= Math::PI2;
    u0 = -u0;
    u1 = -u1;
    place.Init(MbCartPoint(0.0, vc), MbVector(-1.0, 0.0), MbVector(0.0, 1.0));
    phase = uA;
  }
  record.result = new MbCosinusoid(place, amplitude, phase, 1.0, u0, u1);
  return true;
}

// classify only chooses the formula; the points and tangents are taken from record.curve. The
// recursion goes down to the basis of a trimmed or reparametrised curve, so a trimmed quarter of a
// circle is treated as a circle but keeps the two ends of the quarter.
bool CylinderConeCurvePrj(MbProjCrv& record, AnBasePrj& prj, const MbSurface& surface, const MbVector3D& a,
                          MbCurve3D& classify, int depth = 0) {
  const MbCurve3D& curve = *record.curve;
  switch (classify.IsA()) {
  case gt_LineSegment3D: {
    MbCartPoint3D p0, p1;
    curve._PointOn(curve.GetTMin(), p0);
    curve._PointOn(curve.GetTMax(), p1);
    MbCartPoint uv0, uv1;
    const bool ok0 = prj.Project(p0, uv0);
    uv1 = uv0;
    const bool ok1 = prj.Project(p1, uv1);
    // A straight line on these surfaces is a ruling with a single u, so an end that fails to
    // project can take the u of the other end.
    if (!ok0) uv0.x = uv1.x;
    if (!ok1) uv1.x = uv0.x;
    prj.CorrectPeriod(uv0, uv1);
    record.result = new MbLineSegment(uv0, uv1);
    return true;
  }
  case gt_Circle3D:
  case gt_Ellipse3D:
  case gt_Arc3D: {
    const ConicFrame f = FrameOf(classify);
    const MbPlacement3D& C = *f.place;
    // The angle tests below describe the conic's plane by its axes and hold only for an orthogonal
    // frame; a skew one is projected point by point.
    if (!C.IsOrtogonal(Math3D::lengthEpsilon)) return ProjectCurvePoints(record, prj);
    // The cross product's length is the length of axisZ times the sine of the angle between the
    // axes (a is a unit vector), so the test is on the angle whatever the length of axisZ.
    if ((C.axisZ | a).Length() < C.axisZ.Length() * Math3D::angleEpsilon)
      return ParallelSegment(record, prj, surface);
    // A plane cuts a circular cylinder in a curve whose v is a cosine wave in u. That does not
    // hold for a cone, whose tilted conics go to the point projection.
    if (surface.IsA() == gt_CylinderSurface) {
      const MbCylinderSurface& cylinder = static_cast<const MbCylinderSurface&>(surface);
      const MbPlacement3D& cp = cylinder.GetPlacement();
      if ((C.axisX * a < C.axisX.Length() * Math3D::angleEpsilon ||
           C.axisY * a < C.axisY.Length() * Math3D::angleEpsilon) &&
          (C.origin - cp.origin) * cp.axisX < Math3D::absEpsilon)
        return CylinderSection(record, prj, cylinder, a, classify, C);
    }
    return ProjectCurvePoints(record, prj);
  }
  case gt_Polyline3D:
    // CylinderPolyline casts record.curve to a polyline and walks its vertices, which is valid
    // only when record.curve is the polyline itself. Under a trim or reparametrisation the cast
    // would be wrong and the whole basis would be imaged.
    if (&classify == record.curve) return CylinderPolyline(record, prj);
    return ProjectCurvePoints(record, prj);
  case gt_TrimmedCurve3D:
  case gt_ReparamCurve3D: {
    MbCurve3D& basis = classify.GetBasisCurve();
    // A curve that answers with itself as its basis would recurse without end; the depth limit
    // bounds longer chains.
    if (&basis == &classify || depth >= kMaxNesting) return ProjectCurvePoints(record, prj);
    return CylinderConeCurvePrj(record, prj, surface, a, basis, depth + 1);
  }
  default:
    return ProjectCurvePoints(record, prj);
  }
}

// The sphere's and the torus's closed forms of circles of mark 'N' and ellipses of mark 'C'.
bool RoundConic(const MbCurve3D& c, const ConicFrame& f) {
  // A curve that is no conic is turned away here, so callers may pass any frame and follow place
  // once the answer is true.
  if (f.place == nullptr) return false;
  return c.IsA() == gt_Ellipse3D ? f.mark == 'C' : f.mark == 'N';
}

// The innermost basis only decides the case, while the segments are measured on record.curve with
// its trims. A parallel is tried first, then a meridian, and whatever fits neither is projected
// point by point.
bool SphereCurvePrj(MbProjCrv& record, AnBasePrj& prj, const MbSphereSurface& sphere, MbCurve3D& classify) {
  MbCurve3D& inner = *detail::InnermostBasis(&classify);
  const ConicFrame f = FrameOf(inner);
  if (!RoundConic(inner, f) || sphere.CheckType() != 'N') return ProjectCurvePoints(record, prj);
  const MbPlacement3D& C = *f.place;
  const MbPlacement3D& sp = sphere.GetPlacement();
  const double R = std::fabs(sphere.GetRadius());
  // The tolerance on the axes' products is one of angle. For an exact image it shrinks as the
  // radius grows beyond 1, so that tilt times radius stays within absEpsilon: R = 10 gives a tenth
  // of it.
  const double tol =
      record.exact ? Math3D::absEpsilon * (R > 1.0 ? 1.0 / R : 1.0) : Math3D::constParamEpsilon;
  const MbVector3D& Zs = sp.axisZ;
  // Both in-plane axes perpendicular to the sphere's axis mean that the conic's plane is too: the
  // conic is a parallel, of constant v.
  if (std::fabs(Zs * C.axisX) < tol && std::fabs(Zs * C.axisY) < tol)
    return ParallelSegment(record, prj, sphere);
  const double tol2 = record.exact ? Math3D::absEpsilon : R * Math3D::constParamEpsilon;
  // A plane that contains the direction of the sphere's axis, with the conic centred on the
  // sphere's centre, gives a great circle through the poles.
  if (std::fabs(Zs * C.axisZ) < tol && std::fabs(C.origin.x - sp.origin.x) < tol2 &&
      std::fabs(C.origin.y - sp.origin.y) < tol2 && std::fabs(C.origin.z - sp.origin.z) < tol2) {
    // MeridianSegment leaves record.result untouched when it returns false, so the point
    // projection can still take over.
    if (MeridianSegment(record, prj, sphere, false)) return true;
  }
  return ProjectCurvePoints(record, prj);
}

// Same scheme as SphereCurvePrj, but the circle of a meridian is centred off the axis, and its v
// is periodic, so MeridianSegment is asked to settle the direction in v as well.
bool TorusCurvePrj(MbProjCrv& record, AnBasePrj& prj, const MbTorusSurface& torus, MbCurve3D& classify) {
  MbCurve3D& inner = *detail::InnermostBasis(&classify);
  const ConicFrame f = FrameOf(inner);
  if (!RoundConic(inner, f) || torus.CheckType() != 'N') return ProjectCurvePoints(record, prj);
  const MbPlacement3D& C = *f.place;
  const MbPlacement3D& tp = torus.GetPlacement();
  const MbVector3D& Zt = tp.axisZ;
  const double eps = Math3D::constDoubleRegion;
  if (std::fabs(Zt * C.axisX) < eps && std::fabs(Zt * C.axisY) < eps)
    return ParallelSegment(record, prj, torus);
  if (std::fabs(Zt * C.axisZ) < eps) {
    const MbVector3D w = C.origin - tp.origin;
    // The part of the centre's offset that is perpendicular to the torus axis. For a meridian it
    // must lie in the circle's own plane. With the axis along z and the centre at (10, 0, 0), a
    // circle of normal (0, 1, 0) gives 0 and passes; one of normal (1, 0, 0) gives 10 and goes to
    // the points.
    const MbVector3D radial = w - Zt * (w * Zt);
    const double tol = record.exact
                           ? Math3D::absEpsilon
                           : (torus.GetMajorRadius() + torus.GetMinorRadius()) * Math3D::constParamEpsilon;
    if (std::fabs(radial * C.axisZ) < tol && MeridianSegment(record, prj, torus, true)) return true;
  }
  return ProjectCurvePoints(record, prj);
}

// The split parameters around one passage of the curve near the pole at t: t -/+ a step that
// shrinks with the distance, each only strictly inside the range.
void AddPoleSplitParams(const MbCurve3D& curve, double t, SSArray<double>& list, double eps,
                        const MbCartPoint3D& pole) {
  MbCartPoint3D p;
  curve._PointOn(t, p);
  const double d = p.DistanceToPoint(pole);
  // Written as a negated comparison so that a distance that is not a number also adds nothing.
  if (!(d < eps)) return;
  double s = Math3D::constDoubleRegion;
  if (d >= Math3D::constDoubleRegion) {
    s = Math3D::deltaMin;
    MbVector3D der;
    curve._FirstDer(t, der);
    const double l = der.Length();
    if (l > Math3D::lengthEpsilon) {
      // A parameter step that carries the curve about ten times its distance from the pole: a
      // distance of 1e-6 at speed 100 gives 1e-7. The two limits below keep it between
      // constDoubleRegion and deltaMin; a curve with almost no speed keeps deltaMin.
      s = 10.0 * d / l;
      if (s < Math3D::constDoubleRegion) s = Math3D::constDoubleRegion;
      if (s > Math3D::deltaMin) s = Math3D::deltaMin;
    }
  }
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  unsigned index = 0;
  // Both sides are tested separately: a curve that starts at the pole gets only t + s, one that
  // ends there only t - s.
  if (t - s > tmin && t - s < tmax) list.Add(t - s, index);
  if (t + s > tmin && t + s < tmax) list.Add(t + s, index);
}

// The pieces' images joined into one NURBS curve: a jump in u across a pole is bridged by a
// segment along the pole line when the pieces leave room for it, else the next piece is moved
// by the jump. Null when a conversion fails.
MbCurve2D* JoinPieces(const std::vector<MbCurve2D*>& pieces) {
  MbNurbs* nurbs = new MbNurbs();
  // J and E are the parameter and the point where the joined part ends; each round compares them
  // with the start G and P of the next piece.
  double J = pieces[0]->GetTMax();
  MbCartPoint E;
  pieces[0]->_PointOn(J, E);
  bool ok = pieces[0]->Nurbs(*nurbs, true);
  for (size_t k = 1; ok && k < pieces.size(); ++k) {
    MbCurve2D& S = *pieces[k];
    const double G = S.GetTMin();
    MbCartPoint P;
    S._PointOn(G, P);
    // Passing over a pole turns u by half a turn: an end at u = 1 and a start at 4.142 give du =
    // -3.142 although the points in space almost meet.
    const double du = E.x - P.x;
    if (std::fabs(du) > Math3D::paramEpsilon) {
      bool bridged = false;
      // A bridge needs parameters of its own, which exist only when SpherePoleSplit left out the
      // short interval around the pole. It is fitted to J to G, so the pieces on both sides keep
      // their parameters.
      if (G - J > Math3D::constDoubleRegion) {
        MbLineSegment bridge(E, P);
        MbNurbs piece;
        if (bridge.Nurbs(piece, false)) {
          if (piece.knots.Count() > 3) piece.SetLimitParam(J, G);
          nurbs->AddCurve(piece, true);
          bridged = true;
        }
      }
      // The piece itself is moved, before its conversion and before E is read from it below, so
      // the shift carries on to the pieces after it.
      if (!bridged) S.Move(MbVector(du, 0.0));
    }
    MbNurbs piece;
    ok = S.Nurbs(piece, true);
    if (!ok) break;
    nurbs->AddCurve(piece, true);
    J = S.GetTMax();
    S._PointOn(J, E);
  }
  if (!ok) {
    delete nurbs;
    return nullptr;
  }
  nurbs->form = 11;
  return nurbs;
}

// The sphere's image of a curve that passes near a pole: split there, the pieces imaged one by
// one and joined. false when no piece could be imaged or the join failed.
bool SpherePoleSplit(MbProjCrv& record, AnBasePrj& prj, const MbSphereSurface& sphere, bool& handled) {
  // While handled is false the return value means nothing and the caller images the whole curve.
  // Once it is true the answer is final, even when it is false.
  handled = false;
  MbCurve3D& curve = *record.curve;
  const MbPlacement3D& sp = sphere.GetPlacement();
  const double R = sphere.GetRadius();
  const MbCartPoint3D poles[2] = {sp.origin + sp.axisZ * R, sp.origin - sp.axisZ * R};
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  SSArray<double> split(4, 4);
  const double eps = std::fabs(R) * Math3D::deltaMin;
  bool any = false;
  for (const MbCartPoint3D& pole : poles) {
    double t = tmin;
    if (!curve.NearPointProjection(pole, t, true)) continue;
    any = true;
    AddPoleSplitParams(curve, t, split, eps, pole);
  }
  if (!any) return false;
  // The list must be in increasing order, since its first and last entries are compared with the
  // range. An end is added only when no split parameter is already next to it. A range of 0 to 1
  // with a pole at 0.5 and a step of 0.001 gives 0, 0.499, 0.501, 1. Without splits the list stays
  // empty and the curve is left to the caller.
  if (split.Count() > 0) {
    unsigned index = 0;
    if (tmax - split[split.Count() - 1] > Math3D::paramRegion) split.Add(tmax, index);
    if (split[0] - tmin > Math3D::paramRegion) split.Add(tmin, index);
  }
  if (split.Count() < 2) return false;
  handled = true;
  std::vector<MbCurve2D*> pieces;
  {
    // The extra count holds the caller's curve while the trimmed piece refers to it, and is taken
    // back below by a plain decrement, which cannot delete the curve.
    curve.useCount++;
    MbTrimmedCurve3D* piece = new MbTrimmedCurve3D(curve, tmin, tmax, 1, true);
    piece->useCount++;
    detail::CurveRestore restore(record);
    for (unsigned i = 0; i + 1 < split.Count(); ++i) {
      const double a = split[i], b = split[i + 1];
      // The interval across the pole itself, from t - s to t + s, is dropped when it is this
      // short; JoinPieces then finds the gap and bridges it.
      if (!(b - a > Math3D::paramEpsilon)) continue;
      piece->InitParam(a, b, 1);
      record.curve = piece;
      record.result = nullptr;
      if (SphereCurvePrj(record, prj, sphere, *piece)) {
        // The image takes over the curve's parameters a to b. JoinPieces reads its gaps from
        // these, so a piece with a range of its own would be joined wrongly.
        SynchronizeParam(a, b, record.result);
        if (record.result != nullptr) pieces.push_back(record.result);
      }
      record.result = nullptr;
    }
    piece->Release();
    curve.useCount--;
  }
  if (pieces.empty()) return false;
  // A single piece is handed out as the result itself and must not reach the release loop below.
  if (pieces.size() == 1) {
    record.result = pieces[0];
    return true;
  }
  record.result = JoinPieces(pieces);
  // The joined curve is built from NURBS conversions, so the pieces are no longer needed. Taking a
  // count and releasing it destroys a piece that nobody else holds.
  for (MbCurve2D* p : pieces) {
    p->AddRef();
    p->Release();
  }
  return record.result != nullptr;
}

// The projector's pointer held for the call.
using PrjHolder = std::unique_ptr<AnBasePrj>;

// Orthogonal axes of equal squared length (X against Y, and Z when withZ).
bool RoundPlacement(const MbPlacement3D& p, bool withZ) {
  if (!p.IsOrtogonal(Math3D::lengthEpsilon)) return false;
  // The axes need not be of unit length: X and Y both of length 2 differ by 0 and pass, while
  // lengths 2 and 1 differ by 3 in the square, which is an elliptic section without these closed
  // forms.
  const double x2 = p.axisX * p.axisX;
  if (std::fabs(p.axisY * p.axisY - x2) >= Math3D::lengthEpsilon) return false;
  return !withZ || std::fabs(p.axisZ * p.axisZ - x2) < Math3D::lengthEpsilon;
}

// The image of the conic's frame on the plane: the 2D ellipse of radii ra along X and rb along Y.
MbEllipse* PlaneEllipse(const MbMatrix3D& into, const MbPlacement3D& C, double ra, double rb) {
  MbCartPoint3D o = C.origin;
  o.Transform(into);
  MbVector3D X = C.axisX, Y = C.axisY;
  X.Transform(into);
  Y.Transform(into);
  // Dropping z after the change into the plane's frame is the projection along the plane's normal;
  // a tilted axis comes out shorter.
  MbVector A(X.x, X.y), B(Y.x, Y.y);
  const double la = A.Length(), lb = B.Length();
  // Turning both axes and both radii round together leaves each point of the conic where it was,
  // and makes ra fit to be a radius.
  if (ra < 0.0) {
    A = -A;
    B = -B;
    ra = -ra;
    rb = -rb;
  }
  MbPlacement place(MbCartPoint(o.x, o.y), A, B);
  // The shortened axes scale the radii: with unit axes, a circle of radius 10 tilted by 60 degrees
  // about its X axis has la = 1 and lb = 0.5, so the ellipse has radii 10 and 5.
  return new MbEllipse(la * ra, lb * std::fabs(rb), place);
}

// The composite cases recurse through the record: they put the inner curve into record.curve, call
// again, and wrap the image found in record.result.
bool PlaneCurveImage(const MbPlane& plane, MbProjCrv& record, int depth) {
  // Bound once, so it still names this level's curve after a composite case has pointed
  // record.curve at an inner one.
  MbCurve3D& curve = *record.curve;
  const MbPlacement3D& pp = plane.GetPlacement();
  MbMatrix3D into;
  pp.GetMatrixInto(into);
  // The point comes by value because Transform changes it in place. The map is affine, so lines
  // stay lines, and vertices or control points can be mapped one by one.
  auto image = [&](MbCartPoint3D p) {
    p.Transform(into);
    return MbCartPoint(p.x, p.y);
  };
  auto byPoints = [&]() {
    PrjHolder prj(CreatePlanePrj(pp));
    return prj != nullptr && ProjectCurvePoints(record, *prj);
  };
  if (depth >= kMaxNesting) return byPoints();
  switch (curve.IsA()) {
  case gt_LineSegment3D: {
    MbCartPoint3D p0, p1;
    curve._PointOn(curve.GetTMin(), p0);
    curve._PointOn(curve.GetTMax(), p1);
    record.result = new MbLineSegment(image(p0), image(p1));
    return true;
  }
  case gt_Circle3D: {
    const MbCircle3D& c = static_cast<const MbCircle3D&>(curve);
    c.CheckType();
    record.result = PlaneEllipse(into, c.position, c.radius, c.radius);
    return true;
  }
  case gt_Ellipse3D: {
    const MbEllipse3D& e = static_cast<const MbEllipse3D&>(curve);
    e.CheckType();
    record.result = PlaneEllipse(into, e.position, e.radiusA, e.radiusB);
    return true;
  }
  case gt_Arc3D: {
    const MbArc3D& arc = static_cast<const MbArc3D&>(curve);
    arc.CheckType();
    MbEllipse* ellipse = PlaneEllipse(into, arc.position, arc.radius, arc.radius);
    // A count is held while the arc is built. The release afterwards drops the ellipse if the arc
    // does not hold it, and leaves it alive if it does.
    ellipse->AddRef();
    record.result = new MbEllipseArc(*ellipse, 0.0, arc.angle, 1);
    ellipse->Release();
    return true;
  }
  case gt_Nurbs3D: {
    const MbNurbs3D& nurbs = static_cast<const MbNurbs3D&>(curve);
    SArray<MbCartPoint> points(nurbs.GetPointsCount(), 1);
    for (int i = 0; i < nurbs.GetPointsCount(); ++i) {
      MbCartPoint3D p;
      nurbs.GetPoint(i, p);
      points.Add(image(p));
    }
    MbNurbs* result = new MbNurbs();
    // An affine map of the control points with unchanged weights and knots is the exact image of a
    // NURBS curve, in the same parameters. If Init refuses the data, the curve is projected point
    // by point.
    if (!result->Init(nurbs.order, nurbs.IsClosed(), points, nurbs.weights, nurbs.knots,
                      static_cast<int>(nurbs.form))) {
      delete result;
      return byPoints();
    }
    record.result = result;
    return true;
  }
  case gt_Polyline3D: {
    const MbPolyline3D& polyline = static_cast<const MbPolyline3D&>(curve);
    SArray<MbCartPoint> points(polyline.GetPointsCount(), 1);
    for (int i = 0; i < polyline.GetPointsCount(); ++i) {
      MbCartPoint3D p;
      polyline.GetPoint(i, p);
      points.Add(image(p));
    }
    record.result = new MbPolyline(points, polyline.IsClosed());
    return true;
  }
  case gt_PlaneCurve: {
    // The plane curve's own 2D curve lies in its placement: mapped into this plane's, or, on
    // another plane, projected point by point.
    record.result = static_cast<const MbPlaneCurve&>(curve).MakeCurve(pp);
    return record.result != nullptr || byPoints();
  }
  case gt_TrimmedCurve3D: {
    MbTrimmedCurve3D& trimmed = static_cast<MbTrimmedCurve3D&>(curve);
    detail::CurveRestore restore(record);
    record.curve = &trimmed.GetBasisCurve();
    if (record.curve == &curve || !PlaneCurveImage(plane, record, depth + 1)) return false;
    MbCurve2D* basis = record.result;
    basis->AddRef();
    // The trims are parameters of the 3D basis, so they cut the image at the right places only as
    // long as the basis's image keeps the parameters of the basis.
    record.result = new MbLenTrimmedCurve(*basis, trimmed.GetTrim1(), trimmed.GetTrim2(), trimmed.GetSense(),
                                          Math::paramEpsilon);
    basis->Release();
    return true;
  }
  case gt_ReparamCurve3D: {
    const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
    detail::CurveRestore restore(record);
    record.curve = &curve.GetBasisCurve();
    if (record.curve == &curve || !PlaneCurveImage(plane, record, depth + 1)) return false;
    // The inner image runs over the basis's parameters; it is fitted to the range of the
    // reparametrised curve, which callers see.
    SynchronizeParam(tmin, tmax, record.result);
    return record.result != nullptr;
  }
  case gt_Contour3D: {
    const MbContour3D& contour = static_cast<const MbContour3D&>(curve);
    MbContour* result = new MbContour();
    detail::CurveRestore restore(record);
    for (unsigned i = 0; i < contour.GetSegmentsCount(); ++i) {
      record.curve = contour.GetSegment(i);
      // Cleared for each segment, so that a failing one cannot leave the image of the segment
      // before in the record. One failed segment fails the whole contour.
      record.result = nullptr;
      if (record.curve == nullptr || !PlaneCurveImage(plane, record, depth + 1)) {
        delete result;
        record.result = nullptr;
        return false;
      }
      result->SegmentsAdd(*record.result);
      record.result = nullptr;
    }
    // Done after the last segment has been added, since the contour's parameter length is made up
    // of its segments.
    result->CalculateParamLength();
    result->SetClosed(contour.IsClosed());
    record.result = result;
    return true;
  }
  default:
    return byPoints();
  }
}

} // namespace

bool MbPlane::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  return PlaneCurveImage(*this, record, 0);
}

bool MbCylinderSurface::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  // The length of Z is left out of the check because v is scaled by the height and the axis is
  // normalised below; an elliptic or skew cylinder goes to the general projection.
  if (!RoundPlacement(position, false)) return MbSurface::GetPrj(record);
  PrjHolder prj(CreateCylinderPrj(position, GetHeight(), GetRadius()));
  if (prj == nullptr) return false;
  MbVector3D a = position.axisZ;
  a.Normalize();
  detail::CurveRestore restore(record);
  // The curve starts as its own classify, which is what lets an unwrapped polyline reach
  // CylinderPolyline.
  return CylinderConeCurvePrj(record, *prj, *this, a, *record.curve);
}

bool MbConeSurface::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  if (!RoundPlacement(position, false)) return MbSurface::GetPrj(record);
  PrjHolder prj(
      CreateConePrj(position, GetHeight(), GetRadius(), GetHeightTan(), 0.5 * (GetVMin() + GetVMax())));
  if (prj == nullptr) return false;
  MbVector3D a = position.axisZ;
  a.Normalize();
  detail::CurveRestore restore(record);
  return CylinderConeCurvePrj(record, *prj, *this, a, *record.curve);
}

bool MbSphereSurface::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  if (!RoundPlacement(position, true)) return MbSurface::GetPrj(record);
  PrjHolder prj(CreateSpherePrj(*this));
  if (prj == nullptr) return false;
  // Polylines leave before the pole split, which would cut them into trimmed pieces and lose the
  // vertex-by-vertex image.
  if (record.curve->IsA() == gt_Polyline3D) return ProjectPolylinePoints(record, *prj);
  bool handled = false;
  // The split comes before the closed forms: a meridian segment has one u and cannot follow a
  // curve over a pole, where u jumps.
  const bool split = SpherePoleSplit(record, *prj, *this, handled);
  if (handled) return split;
  detail::CurveRestore restore(record);
  return SphereCurvePrj(record, *prj, *this, *record.curve);
}

bool MbTorusSurface::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  // Z counts here as it does for the sphere, because the tube's shape depends on all three axes.
  if (!RoundPlacement(position, true)) return MbSurface::GetPrj(record);
  PrjHolder prj(CreateTorusPrj(*this));
  if (prj == nullptr) return false;
  if (record.curve->IsA() == gt_Polyline3D) return ProjectPolylinePoints(record, *prj);
  detail::CurveRestore restore(record);
  return TorusCurvePrj(record, *prj, *this, *record.curve);
}
