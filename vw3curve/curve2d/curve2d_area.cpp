#include "vw3curve/curve2d/curve2d_area.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/detail/curve_sampling.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"

#include "core/numeric/gauss.h"
#include "core/numeric/walk.h"

#include <cmath>

namespace {

// (a x b) / 2: the area swept from the origin along the chord from a to b.
double ChordTerm(const MbCartPoint& a, const MbCartPoint& b) { return (a.x * b.y - a.y * b.x) / 2.0; }

// The adaptive rule of one walk interval is accurate to this share of the area it sweeps.
constexpr double kAreaAccuracy = 1e-13;

double NumericArea(const MbCurve2D& curve, double angle) {
  double sum = 0.0, length = 0.0;
  int budget = detail::kAdaptiveGaussWalkSplits;
  detail::WalkRule rule;
  rule.endEps = Math3D::paramEpsilon;
  // No quadrature interval crosses a break of the curve: the derivative may jump there.
  SArray<double> bounds(0, 8);
  detail::SmoothStretches(curve, curve.GetTMin(), curve.GetTMax(), bounds);
  // The stretches share one cap: a range of many periods of a closed basis has thousands of them.
  detail::WalkBudget walks;
  for (unsigned k = 0; k + 1 < bounds.Count(); ++k) {
    walks.Walk(
        bounds[k], bounds[k + 1], rule, [&](double t) { return curve.DeviationStep(t, angle); },
        [&](double t, double next) {
          MbCartPoint p;
          MbVector v;
          curve._PointOn(t, p);
          curve._FirstDer(t, v);
          // The swept area may cancel to nothing: its accuracy is measured against its size.
          const double size = std::hypot(p.x, p.y) * v.Length() * (next - t);
          sum += detail::AdaptiveGaussIntegral(
              t, next,
              [&](double u) {
                curve._PointOn(u, p);
                curve._FirstDer(u, v);
                return p.x * v.y - p.y * v.x;
              },
              kAreaAccuracy, kAreaAccuracy * size, budget);
          length += v.Length() * (next - t); // v: the derivative at the last node
        });
  }
  double area = sum / 2.0;
  if (std::sqrt(std::fabs(area)) < length * Math3D::paramRegion) area = 0.0;
  return area;
}

double CurveArea(const MbCurve2D& curve, double angle) {
  switch (curve.IsA()) {
  case mt_Circle:
    if (const MbCircle* c = dynamic_cast<const MbCircle*>(&curve)) {
      // A mirrored (left) circle runs clockwise, as an inverted one does.
      const double a = Math::PI * c->GetRadius() * c->GetRadius();
      return c->IsLeft() ? -a : a;
    }
    break;
  case mt_Ellipse:
    if (const MbEllipse* e = dynamic_cast<const MbEllipse*>(&curve)) {
      const double a = Math::PI * e->GetRadiusA() * e->GetRadiusB();
      return e->IsLeft() ? -a : a;
    }
    break;
  case mt_Polyline:
    if (const MbPolyline* p = dynamic_cast<const MbPolyline*>(&curve)) {
      const SArray<MbCartPoint>& P = p->pointList;
      const unsigned n = P.Count();
      if (n == 0) return 0.0;
      const unsigned sides = p->IsClosed() ? n : n - 1;
      double area = 0.0;
      for (unsigned i = 1; i <= sides; ++i) area += ChordTerm(P[i - 1], P[i % n]);
      return area;
    }
    break;
  case mt_LineSeg:
  case mt_LineSegment:
    return ChordTerm(curve.GetLimitPoint(1), curve.GetLimitPoint(2));
  case mt_Arc:
    if (const MbArc* a = dynamic_cast<const MbArc*>(&curve)) {
      const double r = a->GetCircle().GetRadius();
      const double phi = curve.GetTMax() - curve.GetTMin();
      const double segment = (phi - std::sin(phi)) * r * r / 2.0;
      // The piece turns counter-clockwise when it runs along a right circle or against a left one.
      const bool ccw = (a->GetSense() < 0) == a->GetCircle().IsLeft();
      return (ccw ? segment : -segment) + ChordTerm(curve.GetLimitPoint(1), curve.GetLimitPoint(2));
    }
    break;
  case mt_EllipseArc:
    if (const MbEllipseArc* a = dynamic_cast<const MbEllipseArc*>(&curve)) {
      const MbEllipse& e = a->GetEllipse();
      const double ra = e.GetRadiusA(), rb = e.GetRadiusB();
      if (std::fabs(ra - rb) < std::fabs(ra + rb) * Math3D::paramEpsilon) {
        const double phi = curve.GetTMax() - curve.GetTMin();
        const double segment = (phi - std::sin(phi)) * ra * rb / 2.0;
        const bool ccw = (a->GetSense() < 0) == e.IsLeft();
        return (ccw ? segment : -segment) + ChordTerm(curve.GetLimitPoint(1), curve.GetLimitPoint(2));
      }
      return NumericArea(curve, angle);
    }
    break;
  case mt_ReparamCurve:
    if (dynamic_cast<const MbReparamCurve*>(&curve) != nullptr)
      return AreaSign(curve.GetBasisCurve(), angle, false);
    break;
  case mt_PointCurve:
    return 0.0;
  case mt_Contour:
    if (const MbContour* c = dynamic_cast<const MbContour*>(&curve)) {
      const size_t count = c->GetSegmentsCount();
      double area = 0.0;
      MbCartPoint end;
      for (size_t i = 0; i < count; ++i) {
        const MbCurve2D& seg = *c->GetSegment(i);
        if (i > 0) area += ChordTerm(end, seg.GetLimitPoint(1));
        area += AreaSign(seg, angle, false);
        end = seg.GetLimitPoint(2);
      }
      if (count > 0 && c->IsClosed()) area += ChordTerm(end, c->GetSegment(0)->GetLimitPoint(1));
      return area;
    }
    break;
  default:
    break;
  }
  return NumericArea(curve, angle);
}

} // namespace

double AreaSign(const MbCurve2D& curve, double angle, bool close) {
  double area = CurveArea(curve, angle);
  if (close && !curve.IsClosed()) area += ChordTerm(curve.GetLimitPoint(2), curve.GetLimitPoint(1));
  if (std::fabs(area) < Math3D::lengthEpsilon) area = 0.0;
  return area;
}
