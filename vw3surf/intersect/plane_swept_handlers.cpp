#include "vw3surf/intersect/plane_swept_handlers.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intersect/curve_pair_tools.h"
#include "vw3surf/intersect/elementary_pairs.h"
#include "vw3surf/intersect/plane_pairs.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/chamfer_surface.h"
#include "vw3surf/swept/evolution_surface.h"
#include "vw3surf/swept/exaction_surface.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/lofted_surface.h"
#include "vw3surf/swept/revolution_surface.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/swept/spine.h"

namespace {

using detail::DropCurve;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// The far half of a revolution is looked for from this angle on: pi (1 - 1e-8).
constexpr double kFarHalf = 3.1415926221738664;
// How far outside its v range an angle through the axis is still taken.
constexpr double kAngleRegion = 1.2566370614359173e-6;

bool Finite(double a) { return std::isfinite(a); }
bool Finite(const MbCartPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The pieces of one call: what it appended, taken back on failure.
struct Call {
  const MbSurface& surface1;
  bool sense1;
  PArray<MbCurve2D>& curves1;
  const MbSurface& surface2;
  bool sense2;
  PArray<MbCurve2D>& curves2;
  int orientation;
  const MbPlane& plane;
  const MbSurface& basis;
  unsigned start1;
  unsigned start2;

  Call(const MbSurface& s1, bool se1, PArray<MbCurve2D>& c1, const MbSurface& s2, bool se2,
       PArray<MbCurve2D>& c2, int n)
      : surface1(s1), sense1(se1), curves1(c1), surface2(s2), sense2(se2), curves2(c2), orientation(n),
        plane(static_cast<const MbPlane&>(s1.GetSurface())), basis(s2.GetSurface()), start1(c1.Count()),
        start2(c2.Count()) {}

  const MbPlacement3D& Place() const { return plane.GetPlacement(); }
  unsigned Added() const { return curves2.Count() - start2; }

  // Every pair of this call removed, last first.
  bool Undo() {
    while (curves1.Count() > start1) DropCurve(curves1.RemoveInd(curves1.Count() - 1, noDelete));
    while (curves2.Count() > start2) DropCurve(curves2.RemoveInd(curves2.Count() - 1, noDelete));
    return false;
  }

  void Add(MbCurve2D* planeCurve, MbCurve2D* surfaceCurve) {
    curves1.Add(planeCurve);
    curves2.Add(surfaceCurve);
  }

  // The plane parameters of the basis's point (u, v) (projection with extension).
  bool PlanePoint(double u, double v, MbCartPoint& out) const {
    MbCartPoint3D p;
    basis._PointOn(u, v, p);
    double x = 0.0, y = 0.0;
    plane.NearPointProjection(p, x, y, true);
    out = MbCartPoint(x, y);
    return Finite(out);
  }

  // The shift ElementaryPairDomains gives the surface's curve at point (plane point planePoint).
  void SeamShift(MbCurve2D& curve, const MbCartPoint& point, const MbCartPoint& planePoint) const {
    MbVector shift;
    ElementaryPairDomains(basis, plane, sense2, sense1, orientation, point, planePoint, shift);
    if (Finite(shift.x) && Finite(shift.y) && (shift.x != 0.0 || shift.y != 0.0)) curve.Move(shift);
  }

  // The iso-line pair at v = a for the plane curve pc (taken over): the segment (umin, a) to
  // (umax, a) run like pc, moved off a seam at seam when given, stretched over surface2's u range.
  bool IsoPair(MbCurve2D* pc, double a, const MbCartPoint* seam) {
    if (pc == nullptr) return true;
    if (!Finite(a) || !Finite(pc->GetTMin()) || !Finite(pc->GetTMax())) {
      DropCurve(pc);
      return false;
    }
    const double umin = basis.GetUMin(), umax = basis.GetUMax();
    MbCurve2D* segment = Like(new MbLineSegment(MbCartPoint(umin, a), MbCartPoint(umax, a)), *pc);
    if (seam != nullptr) SeamShift(*segment, *seam, MbCartPoint(0.0, 0.0));
    ExtendCurvePair(segment, pc, umin, umax, surface2.GetUMin(), surface2.GetUMax());
    Add(pc, segment);
    return true;
  }

  // curve run over [t0, t1] (wrapped when its own range differs by more than paramEpsilon).
  static MbCurve2D* Over(MbCurve2D* curve, double t0, double t1) {
    if (std::fabs(curve->GetTMin() - t0) <= Math3D::paramEpsilon &&
        std::fabs(curve->GetTMax() - t1) <= Math3D::paramEpsilon)
      return curve;
    return new MbReparamCurve(*curve, t0, t1);
  }
  // segment run over partner's range.
  static MbCurve2D* Like(MbCurve2D* segment, const MbCurve2D& partner) {
    return Over(segment, partner.GetTMin(), partner.GetTMax());
  }

  // The plane and surface segments of the surface's straight line (u1, v1) -> (u2, v2).
  bool AddLinePair(double u1, double v1, double u2, double v2, bool seam) {
    MbCartPoint a, b;
    if (!Finite(u1) || !Finite(u2) || !PlanePoint(u1, v1, a) || !PlanePoint(u2, v2, b)) return false;
    MbCurve2D* surfaceSegment = new MbLineSegment(MbCartPoint(u1, v1), MbCartPoint(u2, v2));
    if (seam) SeamShift(*surfaceSegment, MbCartPoint(u1, v1), a);
    Add(new MbLineSegment(a, b), surfaceSegment);
    return true;
  }
};

bool Kinds(const MbSurface& surface1, const MbSurface& surface2, int kind) {
  return surface1.GetSurface().IsA() == gt_Plane && surface2.GetSurface().IsA() == kind;
}

bool MayMeet(const MbPlane& plane, const MbSurface& s) {
  return plane.CubeIntersection(const_cast<MbSurface&>(s));
}

const MbPlaneCurve* PlaneCurveOf(const MbCurve3D& c) {
  return c.IsA() == gt_PlaneCurve ? static_cast<const MbPlaneCurve*>(&c) : nullptr;
}

MbVector3D Unit(const MbVector3D& v) {
  const double l = v.Length();
  return l > 0.0 ? v / l : v;
}

// The level a = vmin + F (vmax - vmin) at which the form plane moved by shift reaches the plane,
// F = ((plane origin - form origin) . N) / (N . N), N = shift along the form's unit normal. False
// when N vanishes (the shift lies in the form's plane) or a value is not finite.
bool Level(const MbPlacement3D& form, const MbVector3D& shift, const MbPlacement3D& place, double vmin,
           double vmax, double& a) {
  const MbVector3D z = Unit(form.GetAxisZ());
  const MbVector3D n = z * (shift * z);
  const double nn = n * n;
  const double eps = Math3D::lengthEpsilon;
  if (!(nn > eps * eps)) return false;
  const double f = ((place.GetOrigin() - form.GetOrigin()) * n) / nn;
  a = vmin + f * (vmax - vmin);
  return Finite(a);
}

// The plane curve of form at level a: form's curve in the plane's placement moved back by the
// surface's v derivative.
MbCurve2D* CurveAtLevel(const MbPlaneCurve& form, const MbSurface& basis, const MbPlacement3D& place,
                        double a) {
  MbVector3D dv;
  basis._DeriveV(basis.GetUMin(), basis.GetVMin(), dv);
  MbPlacement3D q(place);
  q.Move(dv * (-(a - basis.GetVMin())));
  return form.MakeCurve(q);
}

// The crossings of curve with the plane.
void Crossings(const MbPlane& plane, const MbCurve3D& curve, bool curveExt, SArray<MbCartPoint>& uv,
               SArray<double>& tt) {
  plane.CurveIntersection(curve, uv, tt, true, curveExt);
}

bool InRange(double lo, double hi, double t, double eps) { return t >= lo - eps && t <= hi + eps; }

// The plane's placement turned about axis by -angle.
MbPlacement3D Turned(const MbPlacement3D& place, const MbAxis3D& axis, double angle) {
  MbPlacement3D q(place);
  q.Rotate(axis, -angle);
  return q;
}

// Both planes' pieces of the evolution or exaction at the spine's crossings.
template <class Swept>
bool SpineCrossings(Call& call, const Swept& e) {
  const MbPlaneCurve* form = PlaneCurveOf(e.GetCurve());
  if (form == nullptr) return false;
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  Crossings(call.plane, e.GetSpine().GetCurve(), true, uv, tt);
  bool result = false;
  unsigned accepted = 0;
  const double region = Math3D::paramRegion;
  for (unsigned i = 0; i < tt.Count(); ++i) {
    double t = tt[i];
    if (!Finite(t)) return call.Undo();
    if (!ParameterInSurfaceRange(call.surface2, t, true)) continue;
    ++accepted;
    MbCurve3D* fc = form->Duplicate();
    MbMatrix3D m;
    e.TransformMatrix(t, m);
    fc->Transform(m);
    MbCurve2D* pc = static_cast<const MbPlaneCurve*>(fc)->MakeCurve(call.Place());
    delete fc;
    if (pc == nullptr) continue;
    MbCartPoint corner;
    const MbCartPoint* seam = nullptr;
    if (e.IsVClosed() && std::fabs(t - e.GetVMin()) < region) {
      corner = MbCartPoint(e.GetUMin(), e.GetVMin());
      seam = &corner;
    } else if (e.IsVClosed() && std::fabs(t - e.GetVMax()) < region) {
      corner = MbCartPoint(e.GetUMin(), e.GetVMax());
      seam = &corner;
    }
    if (!call.IsoPair(pc, t, seam)) return call.Undo();
    result = true;
  }
  if (result && accepted != call.Added()) return call.Undo();
  return result;
}

// Whether curve lies in the plane: its ends and middle within Math3D::metricRegion of it.
bool InPlane(const MbPlane& plane, const MbCurve3D& curve) {
  const MbPlacement3D& place = plane.GetPlacement();
  const MbVector3D z = Unit(place.GetAxisZ());
  const double t0 = curve.GetTMin(), t1 = curve.GetTMax();
  for (double t : {t0, 0.5 * (t0 + t1), t1}) {
    MbCartPoint3D p;
    curve._PointOn(t, p);
    if (!(std::fabs((p - place.GetOrigin()) * z) <= Math3D::metricRegion)) return false;
  }
  return true;
}

// The curve of a fillet's ball centres, GetCentrePoint (u) over the fillet's u range, as a curve for
// the plane's crossings. Derivatives by central differences of the points (step 1e-6 for the
// first, 1e-4 for the higher ones); the parameter is clamped into the range. It only looks
// through the fillet: it is never held, stored or moved (the motions do nothing).
class CentreCurve : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  explicit CentreCurve(const MbFilletSurface& fillet) : fillet_(fillet) {}
  CentreCurve(const CentreCurve& other) : MbCurve3D(), fillet_(other.fillet_) {}

  int IsA() const override { return gt_CurveMin; }
  MbCurve3D* Duplicate() const override { return new CentreCurve(*this); }
  bool IsSame(const GeometricItem& other) const override {
    return other.IsA() == IsA() && &static_cast<const CentreCurve&>(other).fillet_ == &fillet_;
  }
  bool SetEqual(const GeometricItem&) override { return false; }
  void Transform(const MbMatrix3D&) override {}
  void Move(const MbVector3D&) override {}
  void Rotate(const MbAxis3D&, double) override {}
  void Inverse() override {}
  double GetTMin() const override { return fillet_.GetUMin(); }
  double GetTMax() const override { return fillet_.GetUMax(); }
  bool IsClosed() const override { return false; }
  void PointOn(double& t, MbCartPoint3D& p) const override {
    t = std::clamp(t, GetTMin(), GetTMax());
    fillet_.GetCentrePoint(t, p);
  }
  void FirstDer(double& t, MbVector3D& d) const override { Derivative(t, 1, d); }
  void SecondDer(double& t, MbVector3D& d) const override { Derivative(t, 2, d); }
  void ThirdDer(double& t, MbVector3D& d) const override { Derivative(t, 3, d); }

private:
  MbVector3D Point(double u) const {
    MbCartPoint3D p;
    fillet_.GetCentrePoint(u, p);
    return MbVector3D(p.x, p.y, p.z);
  }
  void Derivative(double& t, int order, MbVector3D& d) const {
    t = std::clamp(t, GetTMin(), GetTMax());
    const double h = (order == 1 ? 1e-6 : 1e-4) * std::max(1.0, std::fabs(t));
    const MbVector3D m = Point(t - h), p = Point(t + h);
    if (order == 1) {
      d = (p - m) / (2.0 * h);
    } else if (order == 2) {
      d = (p - Point(t) * 2.0 + m) / (h * h);
    } else {
      d = (Point(t + 2.0 * h) - p * 2.0 + m * 2.0 - Point(t - 2.0 * h)) / (2.0 * h * h * h);
    }
  }

  const MbFilletSurface& fillet_;
};

} // namespace

bool PlaneExtrusionIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                int orientation) {
  if (!Kinds(surface1, surface2, gt_ExtrusionSurface)) return false;
  Call call(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  if (!MayMeet(call.plane, surface2)) return true;
  const auto& e = static_cast<const MbExtrusionSurface&>(call.basis);
  const MbPlaneCurve* form = PlaneCurveOf(e.GetCurve());
  if (form == nullptr) return false;
  const MbVector3D zp = Unit(call.Place().GetAxisZ());
  const MbVector3D d = e.GetDirection();
  bool result = false;
  // The plane parallel to the form's: the form at the plane's level.
  double a = 0.0;
  if (form->GetPlacement().GetAxisZ().Colinear(zp) &&
      Level(form->GetPlacement(), d * e.GetDistance(), call.Place(), e.GetVMin(), e.GetVMax(), a)) {
    MbCurve2D* pc = CurveAtLevel(*form, e, call.Place(), a);
    if (pc != nullptr) {
      result = true;
      const double region = Math3D::paramRegion;
      if (a <= surface2.GetVMin() - region || a >= surface2.GetVMax() + region)
        DropCurve(pc);
      else if (!call.IsoPair(pc, a, nullptr))
        return call.Undo();
    }
  }
  // The plane holding the direction: the generators through the form's crossings.
  if (d.Ortogonal(zp)) {
    result = true;
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    Crossings(call.plane, e.GetCurve(), true, uv, tt);
    for (unsigned i = 0; i < tt.Count(); ++i) {
      double t = tt[i];
      if (!Finite(t)) return call.Undo();
      if (!ParameterInSurfaceRange(surface2, t, false)) continue;
      if (!call.AddLinePair(t, surface2.GetVMin(), t, surface2.GetVMax(), e.IsUClosed())) return call.Undo();
    }
  }
  return result;
}

bool PlaneRevolutionIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                 const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                 int orientation) {
  if (!Kinds(surface1, surface2, gt_RevolutionSurface)) return false;
  Call call(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  if (!MayMeet(call.plane, surface2)) return true;
  const auto& e = static_cast<const MbRevolutionSurface&>(call.basis);
  const MbAxis3D& axis = e.GetAxis();
  const MbPlacement3D& place = call.Place();
  const double vmin2 = surface2.GetVMin(), vmax2 = surface2.GetVMax();
  const bool closed = e.IsVClosed();
  bool result = false;
  if (const MbPlaneCurve* form = PlaneCurveOf(e.GetCurve())) {
    if (MbCurve2D* pc = form->MakeCurve(place)) {
      // The plane carries the form: v = 0, and the far half at pi.
      const MbCartPoint middle(0.5 * (e.GetUMin() + e.GetUMax()), 0.0);
      if (!call.IsoPair(pc, 0.0, closed ? &middle : nullptr)) return call.Undo();
      result = true;
      if (closed || vmax2 >= kFarHalf) {
        if (!call.IsoPair(form->MakeCurve(Turned(place, axis, kPi)), kPi, nullptr)) return call.Undo();
      }
    } else if (axis.Complanar(form->GetPlacement()) && axis.Complanar(place)) {
      // A plane through the axis at an angle to the form's plane.
      const MbVector3D zf = Unit(form->GetPlacement().GetAxisZ());
      const MbVector3D zp = Unit(place.GetAxisZ());
      const MbVector3D w = zf | zp;
      double s = w.Length();
      if (w * axis.GetAxisZ() < 0.0) s = -s;
      const double phi = std::atan2(s, zf * zp);
      double phi1 = phi > 0.0 ? phi - kPi : phi + kPi;
      double phi0 = phi;
      if (phi0 < 0.0) phi0 += kTwoPi;
      if (phi1 < 0.0) phi1 += kTwoPi;
      const double a = std::min(phi0, phi1);
      if (!Finite(a)) return call.Undo();
      for (double angle : {a, a + kPi}) {
        if (!closed && !InRange(vmin2, vmax2, angle, kAngleRegion)) break;
        MbCurve2D* turned = form->MakeCurve(Turned(place, axis, angle));
        if (turned == nullptr) continue;
        if (!call.IsoPair(turned, angle, nullptr)) return call.Undo();
        result = true;
      }
    }
  }
  // A plane square to the axis: the parallels through the form's crossings.
  double x0 = 0.0, y0 = 0.0;
  if (place.Ortogonal(axis, x0, y0)) {
    result = true;
    if (!Finite(x0) || !Finite(y0)) return call.Undo();
    const bool along = place.GetAxisZ() * axis.GetAxisZ() > 0.0;
    const MbCartPoint c(x0, y0);
    const double vmin = e.GetVMin(), vmax = e.GetVMax();
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    Crossings(call.plane, e.GetCurve(), true, uv, tt);
    for (unsigned i = 0; i < tt.Count() && i < uv.Count(); ++i) {
      double t = tt[i];
      if (!Finite(t) || !Finite(uv[i])) return call.Undo();
      if (!ParameterInSurfaceRange(surface2, t, false)) continue;
      const double dx = uv[i].x - x0, dy = uv[i].y - y0;
      if (std::fabs(dx) <= Math3D::paramRegion && std::fabs(dy) <= Math3D::paramRegion) continue;
      const double r = std::hypot(dx, dy);
      double phi0 = std::atan2(dy, dx);
      if (phi0 < 0.0) phi0 += kTwoPi;
      MbCurve2D* circle = nullptr;
      MbCartPoint from, to;
      if (along) {
        if (closed) {
          circle = new MbEllipse(r, r, c, phi0 + vmin);
          from = MbCartPoint(t, vmin), to = MbCartPoint(t, vmax);
        } else {
          circle = new MbArc(c, r, phi0 + vmin2, phi0 + vmax2, 1);
          from = MbCartPoint(t, vmin2), to = MbCartPoint(t, vmax2);
        }
      } else if (closed) {
        circle = new MbEllipse(r, r, c, phi0 - vmax);
        from = MbCartPoint(t, vmax), to = MbCartPoint(t, vmin);
      } else {
        double start = phi0 - vmax2;
        NormalizeAngle(start);
        circle = new MbArc(c, r, start, start + (vmax2 - vmin2), 1);
        from = MbCartPoint(t, vmax2), to = MbCartPoint(t, vmin2);
      }
      call.Add(circle, Call::Like(new MbLineSegment(from, to), *circle));
    }
  }
  return result;
}

bool PlaneEvolutionIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                int orientation) {
  if (!Kinds(surface1, surface2, gt_EvolutionSurface)) return false;
  Call call(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  if (!MayMeet(call.plane, surface2)) return true;
  return SpineCrossings(call, static_cast<const MbEvolutionSurface&>(call.basis));
}

bool PlaneExactionIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                               const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                               int orientation) {
  if (!Kinds(surface1, surface2, gt_ExactionSurface)) return false;
  Call call(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  if (!MayMeet(call.plane, surface2)) return true;
  const auto& e = static_cast<const MbExactionSurface&>(call.basis);
  if (e.UseCorrection0() || e.UseCorrection1()) return false;
  return SpineCrossings(call, e);
}

bool PlaneRuledIntersection(const MbSurface& surface1, bool, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool, PArray<MbCurve2D>& curves2, int) {
  if (!Kinds(surface1, surface2, gt_RuledSurface)) return false;
  Call call(surface1, true, curves1, surface2, true, curves2, 0);
  if (!MayMeet(call.plane, surface2)) return true;
  const auto& e = static_cast<const MbRuledSurface&>(call.basis);
  const MbPlacement3D& place = call.Place();
  const double umin = e.GetUMin(), umax = e.GetUMax();
  const MbPlaneCurve* first = PlaneCurveOf(e.GetCurve());
  const MbPlaneCurve* second = PlaneCurveOf(e.GetCurve2());
  // A bounding curve in the plane.
  for (int side = 0; side < 2; ++side) {
    const MbPlaneCurve* bound = side == 0 ? first : second;
    MbCurve2D* pc = bound != nullptr ? bound->MakeCurve(place) : nullptr;
    if (pc == nullptr) continue;
    const double v = side == 0 ? e.GetVMin() : e.GetVMax();
    if (!Finite(umin) || !Finite(umax)) {
      DropCurve(pc);
      return call.Undo();
    }
    if (!call.IsoPair(Call::Over(pc, umin, umax), v, nullptr)) return call.Undo();
    return true;
  }
  // Two congruent curves in parallel planes: the first at the plane's level.
  if (first == nullptr || second == nullptr || !first->GetCurve().IsSame(second->GetCurve())) return false;
  const MbVector3D zp = place.GetAxisZ();
  if (!first->GetPlacement().GetAxisZ().Colinear(zp) || !second->GetPlacement().GetAxisZ().Colinear(zp))
    return false;
  double a = 0.0;
  const MbVector3D shift = second->GetPlacement().GetOrigin() - first->GetPlacement().GetOrigin();
  if (!Level(first->GetPlacement(), shift, place, e.GetVMin(), e.GetVMax(), a)) {
    // Origins one above the other along the normal give no level; a non-finite one is a failure.
    return false;
  }
  MbCurve2D* pc = CurveAtLevel(*first, e, place, a);
  if (pc == nullptr) return false;
  const double region = Math3D::paramRegion;
  if (!(a > surface2.GetVMin() - region && a < surface2.GetVMax() + region)) {
    DropCurve(pc);
    return false;
  }
  if (!call.IsoPair(pc, a, nullptr)) return call.Undo();
  return true;
}

bool PlaneLoftedIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                             const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                             int orientation) {
  if (!Kinds(surface1, surface2, gt_LoftedSurface)) return false;
  Call call(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  if (!MayMeet(call.plane, surface2)) return true;
  const auto& e = static_cast<const MbLoftedSurface&>(call.basis);
  const SArray<double>& params = e.GetParams();
  bool result = false;
  const MbCartPoint corner(e.GetUMin(), e.GetVMin());
  for (size_t i = 0; i < e.GetSectionsCount() && i < params.Count(); ++i) {
    const MbPlaneCurve* section = PlaneCurveOf(e.GetSection(i));
    MbCurve2D* pc = section != nullptr ? section->MakeCurve(call.Place()) : nullptr;
    if (pc == nullptr) continue;
    if (!call.IsoPair(pc, params[i], i == 0 && e.IsVClosed() ? &corner : nullptr)) return call.Undo();
    result = true;
  }
  return result;
}

bool PlaneChamferIntersection(const MbSurface& surface1, bool, PArray<MbCurve2D>& curves1,
                              const MbSurface& surface2, bool, PArray<MbCurve2D>& curves2, int) {
  if (!Kinds(surface1, surface2, gt_ChamferSurface)) return false;
  Call call(surface1, true, curves1, surface2, true, curves2, 0);
  if (!MayMeet(call.plane, surface2)) return true;
  const auto& e = static_cast<const MbChamferSurface&>(call.basis);
  const MbCurve3D& c1 = e.GetCurve1();
  const MbCurve3D& c2 = e.GetCurve2();
  if (!c1.IsStraight() && !c2.IsStraight()) return false;
  SArray<MbCartPoint> uv1, uv2;
  SArray<double> t1, t2;
  Crossings(call.plane, c1, false, uv1, t1);
  Crossings(call.plane, c2, false, uv2, t2);
  // A contact curve lying in the plane is no crossing: that position is the contact's own, left to
  // the caller's contact curves.
  if (InPlane(call.plane, c1) || InPlane(call.plane, c2)) return false;
  if (t1.Count() != 1 || t2.Count() != 1) return true;
  if (!call.AddLinePair(t1[0], e.GetVMin(), t2[0], e.GetVMax(), false)) return call.Undo();
  return true;
}

bool PlaneFilletIntersection(const MbSurface& surface1, bool, PArray<MbCurve2D>& curves1,
                             const MbSurface& surface2, bool, PArray<MbCurve2D>& curves2, int) {
  if (!Kinds(surface1, surface2, gt_FilletSurface)) return false;
  Call call(surface1, true, curves1, surface2, true, curves2, 0);
  if (!MayMeet(call.plane, surface2)) return true;
  const auto& e = static_cast<const MbFilletSurface&>(call.basis);
  MbAxis3D axis;
  const MbVector3D zp = Unit(call.Place().GetAxisZ());
  if (!e.GetCylinderAxis(axis) || !axis.GetAxisZ().Colinear(zp)) return false;
  const double umin = e.GetUMin(), umax = e.GetUMax();
  if (!Finite(umin) || !Finite(umax) || !(umax > umin)) return call.Undo();
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  Crossings(call.plane, CentreCurve(e), false, uv, tt);
  if (tt.Count() != 1 || uv.Count() != 1) return true;
  const double u = tt[0];
  const MbCartPoint& c = uv[0];
  const double vmin = e.GetVMin(), vmax = e.GetVMax();
  MbCartPoint a, b, m;
  if (!Finite(u) || !Finite(c) || !call.PlanePoint(u, vmin, a) || !call.PlanePoint(u, vmax, b) ||
      !call.PlanePoint(u, 0.5 * (vmin + vmax), m))
    return call.Undo();
  // The cross-section arc about C from A to B through M, whatever its sweep.
  SArray<MbCartPoint> points;
  for (const MbCartPoint& q : {a, c, b, m}) points.Add(q);
  call.Add(new MbNurbs(points), new MbLineSegment(MbCartPoint(u, vmin), MbCartPoint(u, vmax)));
  return true;
}
