// The curve images of the spline, offset, extrusion and revolution surfaces.
#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/project/arbitrary_prj.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/project/curve_prj.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/swept/revolution_surface.h"

namespace {

// Bounds the walk down the bases in IsCurveInNormalPlane, so a chain that leads back to itself
// ends with false.
constexpr int kMaxNesting = 64;

// The tolerance of a point of the curve at v from the plane's point.
double PlaneTolerance(const MbVector3D& v, bool exact) {
  if (exact) return Math3D::absEpsilon;
  // The allowance grows with the distance from the plane's point, as rounding does, but does not
  // sink below lengthEpsilon.
  const double t = v.Length() * Math3D::constParamEpsilon;
  return t > Math3D::lengthEpsilon ? t : Math3D::lengthEpsilon;
}

// The placement must have its origin in the plane through P and its normal along D. The length of
// D enters both products, so the tolerances are a true distance and angle for a unit D.
bool PlacementInPlane(const MbPlacement3D& C, const MbCartPoint3D& P, const MbVector3D& D, bool exact) {
  const MbVector3D v = P - C.origin;
  const MbVector3D N = C.axisX | C.axisY;
  return std::fabs(v * D) < PlaneTolerance(v, exact) &&
         (N | D).Length() < N.Length() * Math3D::constParamEpsilon;
}

} // namespace

// Tells whether the curve lies in the plane through P perpendicular to D. P must be a point of the
// curve, as the callers take it, because a line segment is tested by its direction alone. A
// trimmed or reparametrised curve is judged by its whole basis, and an unlisted kind gives false.
bool IsCurveInNormalPlane(const MbCurve3D& curve, const MbCartPoint3D& P, const MbVector3D& D, bool exact) {
  const MbCurve3D* c = &curve;
  for (int depth = 0; depth < kMaxNesting; ++depth) {
    switch (c->IsA()) {
    case gt_LineSegment3D: {
      MbVector3D t;
      c->_FirstDer(0.0, t);
      const double l = t.Length();
      // A segment of no length keeps a zero tangent and counts as lying in the plane.
      if (l > 0.0) t = t * (1.0 / l);
      return std::fabs(t * D) < Math3D::constParamEpsilon;
    }
    case gt_Circle3D: {
      const MbCircle3D& k = static_cast<const MbCircle3D&>(*c);
      k.CheckType();
      return PlacementInPlane(k.position, P, D, exact);
    }
    case gt_Ellipse3D: {
      const MbEllipse3D& k = static_cast<const MbEllipse3D&>(*c);
      k.CheckType();
      return PlacementInPlane(k.position, P, D, exact);
    }
    case gt_Arc3D: {
      const MbArc3D& k = static_cast<const MbArc3D&>(*c);
      k.CheckType();
      return PlacementInPlane(k.position, P, D, exact);
    }
    case gt_PlaneCurve:
      return PlacementInPlane(static_cast<const MbPlaneCurve&>(*c).GetPlacement(), P, D, exact);
    case gt_Nurbs3D: {
      const MbNurbs3D& n = static_cast<const MbNurbs3D&>(*c);
      // With positive weights the curve stays within the hull of its control points, so points
      // near the plane keep the curve near it. The negated comparison also refuses a distance that
      // is not a number.
      for (int i = 0; i < n.GetPointsCount(); ++i) {
        MbCartPoint3D q;
        n.GetPoint(i, q);
        const MbVector3D v = q - P;
        if (!(std::fabs(v * D) <= PlaneTolerance(v, exact))) return false;
      }
      return true;
    }
    case gt_TrimmedCurve3D:
    case gt_ReparamCurve3D: {
      const MbCurve3D* basis = &const_cast<MbCurve3D*>(c)->GetBasisCurve();
      if (basis == c) return false;
      c = basis;
      break;
    }
    default:
      return false;
    }
  }
  return false;
}

bool MbSplineSurface::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  // The closed flags are set inside the fill because NumericImage projects the curve as soon as
  // the fill returns true.
  return detail::NumericImage(*this, record,
                              [this](SArray<double>& u, SArray<double>& v, AnArbitraryPrj& prj) {
                                if (!GetParamNet(u, v, nullptr, nullptr)) return false;
                                prj.SetUClosed(IsUClosed());
                                prj.SetVClosed(IsVClosed());
                                return true;
                              });
}

bool MbOffsetSurface::GetPrj(MbProjCrv& record) const {
  // The basis answers for points at this offset's distance beyond what the caller asked; the
  // caller's distance is its own again afterwards.
  const double incoming = record.distance;
  // Nested offsets add up: a distance of 2 on a basis that is itself offset by 3 asks the
  // innermost surface for 5. The parameters found there serve here unchanged.
  record.distance = incoming + distance;
  const bool ok = GetBasisSurface().GetPrj(record);
  record.distance = incoming;
  return ok;
}

bool MbExtrusionSurface::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  const MbCurve3D& generatrix = GetCurve();
  const double umin = GetUMin(), umax = GetUMax(), vmin = GetVMin(), vmax = GetVMax();
  MbCartPoint3D p0;
  generatrix._PointOn(umin, p0);
  const MbVector3D& D = direction;
  const double L = GetDistance();
  // The closed form needs a flat generatrix perpendicular to the direction, so that u and v can be
  // found apart, and a length that is not zero, since the scale of v divides by it. With v from 0
  // to 1 over a length of 50, a point 25 along the direction has v = 0.5.
  if (std::fabs(L) > Math3D::lengthEpsilon && IsCurveInNormalPlane(generatrix, p0, D, record.exact)) {
    std::unique_ptr<AnBasePrj> prj(
        CreateExtrusionPrj(generatrix, D, (vmax - vmin) / L, p0, vmin, record.exact, record.distance));
    if (prj == nullptr) return false;
    const MbCurve3D& curve = *record.curve;
    bool ok = false;
    MbCartPoint3D ps;
    curve._PointOn(curve.GetTMin(), ps);
    if (curve.IsA() != gt_Polyline3D && IsCurveInNormalPlane(curve, ps, D, record.exact)) {
      // A section curve: one segment across the parameter plane.
      MbCartPoint uv0, uv1;
      prj->Project(ps, uv0);
      bool sense = true;
      // Only around a closed generatrix can the same two ends be joined in two ways, so the
      // direction is needed only then.
      if (IsUClosed()) {
        MbVector3D su, dc;
        _DeriveU(uv0.x, uv0.y, su);
        double t = curve.GetTMin();
        curve.FirstDer(t, dc);
        sense = su * dc > 0.0;
      }
      if (curve.IsClosed()) {
        uv1 = uv0;
      } else {
        prj->SetSearchAll(true);
        MbCartPoint3D pe;
        curve._PointOn(curve.GetTMax(), pe);
        uv1 = uv0;
        prj->Project(pe, uv1);
      }
      // With a period of 10 and u growing, ends at 8 and 3 become 8 and 13; a closed section gets
      // the whole period.
      if (IsUClosed() &&
          (curve.IsClosed() || std::fabs(uv0.x - uv1.x) < Math3D::paramEpsilon || (uv1.x > uv0.x) != sense))
        uv1.x += sense ? umax - umin : -(umax - umin);
      record.result = new MbLineSegment(uv0, uv1);
      // Combined with the flag already there, so this step can lower exactness but not restore it.
      record.exactResult = record.exactResult && prj->IsExact();
      ok = true;
    } else {
      ok = detail::ProjectByKind(record, *prj);
    }
    return ok;
  }
  return detail::NumericImage(*this, record, [&](SArray<double>& u, SArray<double>& v, AnArbitraryPrj&) {
    // The surface is straight along v, so one row at vmin is enough for the list and only u needs
    // steps.
    v.Add(vmin);
    return detail::StepListU(*this, vmin, Math3D::constParamRegion, u);
  });
}

bool MbRevolutionSurface::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  const MbCurve3D& generatrix = GetCurve();
  const double umin = GetUMin(), umax = GetUMax(), vmin = GetVMin(), vmax = GetVMax();
  MbCartPoint3D p;
  // The middle is taken because the ends of a generatrix may lie on the axis, where the radial
  // direction vanishes.
  generatrix._PointOn(0.5 * (umin + umax), p);
  MbVector3D a = axis.direction;
  const double la = a.Length();
  if (la > 0.0) a = a * (1.0 / la);
  const MbVector3D w = p - axis.origin;
  const MbVector3D radial = w - a * (w * a);
  const double lr = radial.Length();
  if (lr > Math3D::lengthEpsilon) {
    const MbVector3D n = radial * (1.0 / lr);
    // The normal of the plane through the axis and the middle point. A generatrix in that plane is
    // a true meridian and allows the closed form; otherwise, or with the middle on the axis, the
    // numeric projector below is used.
    const MbVector3D b = a | n;
    if (IsCurveInNormalPlane(generatrix, p, b, record.exact)) {
      std::unique_ptr<AnBasePrj> prj(CreateRevolutionPrj(MbAxis3D(axis.origin, a), generatrix, n, b,
                                                         record.exact, record.distance, GetPoleUMin(),
                                                         GetPoleUMax()));
      if (prj == nullptr) return false;
      return detail::ProjectByKind(record, *prj);
    }
  }
  double span = vmax - vmin;
  if (span > Math::PI2) span = Math::PI2;
  // The negated comparison also catches a span that is not a number; rows is then 1, so the list
  // still holds vmin.
  if (!(span >= 0.0)) span = 0.0;
  // Keeps the rows less than 0.3 apart: a full turn gives 20.94 + 1, so 21 rows 0.299 apart, and a
  // quarter turn gives 6 rows 0.262 apart.
  const int rows = static_cast<int>(span * 3.3333333333333335 + 1.0);
  return detail::NumericImage(*this, record, [&](SArray<double>& u, SArray<double>& v, AnArbitraryPrj&) {
    for (int k = 0; k < rows; ++k) v.Add(vmin + k * span / rows);
    return detail::StepListU(*this, vmin, Math3D::constParamRegion, u);
  });
}
