#include "vw3curve/curve2d/curve2d_area.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "vw3curve/base/math3d.h"

#include <cmath>

namespace {

// (a x b) / 2: the area swept from the origin along the chord from a to b.
double ChordTerm(const MbCartPoint& a, const MbCartPoint& b) {
  return (a.x * b.y - a.y * b.x) / 2.0;
}

// 7-point Gauss-Legendre nodes on [-1, 1], ascending, and their weights.
const double kGaussNode[7] = {-0.9491079123427585, -0.7415311855993945, -0.4058451513773972, 0.0,
                              0.4058451513773972,  0.7415311855993945,  0.9491079123427585};
const double kGaussWeight[7] = {0.1294849661688697, 0.2797053914892766, 0.3818300505051189,
                                0.4179591836734694, 0.3818300505051189, 0.2797053914892766,
                                0.1294849661688697};

double NumericArea(const MbCurve2D& curve, double angle) {
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  double sum = 0.0, length = 0.0;
  double t = tmin;
  bool last = false;
  while (!last) {
    const double d = curve.DeviationStep(t, angle);
    double next = t + d;
    // A step that is not finite and positive, or does not move t, ends the walk at tmax.
    if (!(d > 0.0) || !std::isfinite(d) || !(next > t) || !(next < tmax - Math3D::paramEpsilon)) {
      next = tmax;
      last = true;
    }
    const double half = 0.5 * (next - t), mid = 0.5 * (next + t);
    double piece = 0.0;
    MbVector v;
    for (int k = 0; k < 7; ++k) {
      const double u = mid + half * kGaussNode[k];
      MbCartPoint p;
      curve._PointOn(u, p);
      curve._FirstDer(u, v);
      piece += kGaussWeight[k] * (p.x * v.y - p.y * v.x);
    }
    sum += piece * half;
    length += v.Length() * (next - t); // v: the derivative at the last node
    t = next;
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
      for (unsigned i = 1; i <= sides; ++i)
        area += ChordTerm(P[i - 1], P[i % n]);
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
