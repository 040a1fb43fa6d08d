#include "vw3curve/curve2d/curve2d_step.h"

#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"

#include "core/numeric/param_range.h"
#include "core/numeric/step.h"
#include "core/numeric/walk.h"

#include <algorithm>
#include <cmath>

namespace {

// A polyline's vertices strictly inside (t1, t2) start after floor(t1 + this) and end at
// floor(t2 - this): a parameter this close to a vertex counts as on it.
constexpr double kVertexGap = 1e-8;
// Circles step by the angle 2 acos(1 - sag / r) while the radius is more than this many sags; a
// larger sag takes the angle at that ratio, 2 acos(0.9), which the largest render angle cuts.
constexpr double kCircleSagRatio = 10.0;
// Circular kinds with a radius above this even their step over their range.
constexpr double kEvenStepRadius = 1e-4;

// Midpoint sums |c'| dt over the deviation walk from a to b; at least one pass.
double MidpointLength(const MbCurve2D& curve, double a, double b, bool clamped) {
  double total = 0.0;
  detail::WalkRule rule;
  rule.endEps = Math3D::paramEpsilon;
  detail::Walk(
      a, b, rule, [&curve](double t) { return curve.DeviationStep(t, Math3D::deviateSag); },
      [&](double t, double next) {
        double mid = 0.5 * (t + next);
        MbVector v;
        if (clamped)
          curve.FirstDer(mid, v);
        else
          curve._FirstDer(mid, v);
        total += v.Length() * (next - t);
      });
  return total;
}

// Index of a double already floored, kept inside a range a loop over vertices can afford.
long long FlooredIndex(double x) {
  const double kLimit = 1073741824.0; // 2^30
  if (!(x > -kLimit)) return -static_cast<long long>(kLimit);
  if (!(x < kLimit)) return static_cast<long long>(kLimit);
  return static_cast<long long>(std::floor(x));
}

long long PositiveMod(long long i, long long n) { return ((i % n) + n) % n; }

double PolylineLength(const MbPolyline& line, double t1, double t2) {
  const long long n = line.pointList.Count();
  if (n <= 0) return 0.0;
  MbCartPoint p1, p2;
  line._PointOn(t1, p1);
  line._PointOn(t2, p2);
  long long i1 = FlooredIndex(t1 + kVertexGap) + 1;
  long long i2 = FlooredIndex(t2 - kVertexGap);
  if (!line.IsClosed()) {
    // Beyond the ends of an open polyline there are no vertices: the extension is straight.
    i1 = std::max(i1, 0LL);
    i2 = std::min(i2, n - 1);
  }
  if (i1 > i2) return p1.DistanceToPoint(p2);
  const SArray<MbCartPoint>& P = line.pointList;
  double len = p1.DistanceToPoint(P[PositiveMod(i1, n)]);
  for (long long i = i1; i < i2; ++i) len += P[PositiveMod(i, n)].DistanceToPoint(P[PositiveMod(i + 1, n)]);
  len += P[PositiveMod(i2, n)].DistanceToPoint(p2);
  return len;
}

// The segment of contour parameter t and the segment's own parameter; t is corrected in place.
// Should the contour find none, the nearer end segment is taken at its nearer end.
int FindContourSegment(const MbContour& contour, double& t, double& s) {
  const int count = static_cast<int>(contour.GetSegmentsCount());
  int i = contour.FindSegment(t, s);
  if (i >= 0 && i < count) return i;
  const bool atStart = !(t > 0.5 * (contour.GetTMin() + contour.GetTMax()));
  i = atStart ? 0 : count - 1;
  const MbCurve2D* seg = contour.GetSegment(static_cast<size_t>(i));
  s = atStart ? seg->GetTMin() : seg->GetTMax();
  return i;
}

double ContourLength(const MbContour& contour, double t1, double t2) {
  const int count = static_cast<int>(contour.GetSegmentsCount());
  if (count == 0) return 0.0;
  const double tmin = contour.GetTMin(), tmax = contour.GetTMax(), period = tmax - tmin;
  if (contour.IsClosed()) {
    if (t1 < tmin) t1 += period;
    if (t2 > tmax) t2 -= period;
  }
  double s1 = 0.0, s2 = 0.0;
  int i1 = FindContourSegment(contour, t1, s1);
  int i2 = FindContourSegment(contour, t2, s2);
  // On a closed contour the stretch runs forward from t1, through the end when t2 lies behind it
  // (also on t1's own segment).
  if (contour.IsClosed() && (i1 > i2 || (i1 == i2 && s1 > s2))) i2 += count;
  auto seg = [&contour, count](int i) -> const MbCurve2D& {
    return *contour.GetSegment(static_cast<size_t>(((i % count) + count) % count));
  };
  if (s1 + Math3D::paramRegion >= seg(i1).GetTMax() && i2 > i1) {
    ++i1;
    s1 = seg(i1).GetTMin();
  }
  if (s2 - Math3D::paramRegion <= seg(i2).GetTMin() && i2 > i1) {
    --i2;
    s2 = seg(i2).GetTMax();
  }
  if (i1 == i2) return GetLengthEvaluation(seg(i1), s1, s2);
  double len = GetLengthEvaluation(seg(i1), s1, seg(i1).GetTMax());
  for (int i = i1 + 1; i < i2; ++i) len += GetLengthEvaluation(seg(i));
  len += GetLengthEvaluation(seg(i2), seg(i2).GetTMin(), s2);
  return len;
}

double CircleAngleStep(double r, double sag) {
  double angle = kCircleSagRatio * sag < r ? 2.0 * std::acos(1.0 - sag / r)
                                           : 2.0 * std::acos(1.0 - 1.0 / kCircleSagRatio);
  // Written so that a NaN angle (a sag that is not positive) takes the smallest step.
  if (!(angle >= Math3D::higRenderAng)) angle = Math3D::higRenderAng;
  if (angle > Math3D::lowRenderAng) angle = Math3D::lowRenderAng;
  return angle;
}

// The step of a circle or an ellipse before it is evened over a range; false for other kinds.
bool ConicStep(const MbCurve2D& curve, double t, double sag, double& step) {
  switch (curve.IsA()) {
  case mt_Circle:
    step = CircleAngleStep(curve.GetRadius(), sag);
    return true;
  case mt_Ellipse:
    if (const MbEllipse* e = dynamic_cast<const MbEllipse*>(&curve)) {
      const double a = e->GetRadiusA(), b = e->GetRadiusB();
      step = std::fabs(a - b) < (a + b) * Math::paramEpsilon ? CircleAngleStep((a + b) / 2.0, sag)
                                                             : curve.Step(t, sag);
      return true;
    }
    return false;
  default:
    return false;
  }
}

} // namespace

double GetLengthEvaluation(const MbCurve2D& curve) {
  switch (curve.IsA()) {
  case mt_Circle:
  case mt_Polyline:
  case mt_LineSeg:
  case mt_Arc:
  case mt_LineSegment:
    return curve.GetMetricLength();
  case mt_Ellipse:
    if (const MbEllipse* e = dynamic_cast<const MbEllipse*>(&curve))
      return Math::PI * (e->GetRadiusA() + e->GetRadiusB());
    break;
  case mt_EllipseArc:
    if (const MbEllipseArc* a = dynamic_cast<const MbEllipseArc*>(&curve)) {
      const MbEllipse& e = a->GetEllipse();
      return (e.GetRadiusA() + e.GetRadiusB()) / 2.0 * (curve.GetTMax() - curve.GetTMin());
    }
    break;
  case mt_OffsetExtendedCurve:
    if (const MbOffsetExtendedCurve* o = dynamic_cast<const MbOffsetExtendedCurve*>(&curve)) {
      const MbCurve2D& basis = o->GetBasisCurve();
      double len = GetLengthEvaluation(basis);
      // An extension runs straight on at the speed of the basis at that end.
      auto addExtension = [&basis, &len](double amount, double t) {
        if (!(amount > Math3D::paramRegion)) return;
        MbVector v;
        basis.FirstDer(t, v);
        len += v.Length() * amount;
      };
      addExtension(o->GetExtensionBefore(), o->GetBasisBegin());
      addExtension(o->GetExtensionAfter(), o->GetBasisEnd());
      return len;
    }
    break;
  case mt_ReparamCurve:
    if (dynamic_cast<const MbReparamCurve*>(&curve) != nullptr)
      return GetLengthEvaluation(curve.GetBasisCurve());
    break;
  case mt_Contour:
    if (const MbContour* c = dynamic_cast<const MbContour*>(&curve)) {
      double len = 0.0;
      for (size_t i = 0; i < c->GetSegmentsCount(); ++i) len += GetLengthEvaluation(*c->GetSegment(i));
      return len;
    }
    break;
  default:
    break;
  }
  return MidpointLength(curve, curve.GetTMin(), curve.GetTMax(), true);
}

double GetLengthEvaluation(const MbCurve2D& curve, double t1, double t2) {
  if (t1 > t2) {
    if (curve.IsClosed())
      t2 += curve.GetTMax() - curve.GetTMin();
    else
      std::swap(t1, t2);
  }
  switch (curve.IsA()) {
  case mt_LineSeg:
  case mt_LineSegment: {
    MbCartPoint p1, p2;
    curve._PointOn(t1, p1);
    curve._PointOn(t2, p2);
    return p1.DistanceToPoint(p2);
  }
  case mt_Polyline:
    if (const MbPolyline* p = dynamic_cast<const MbPolyline*>(&curve)) return PolylineLength(*p, t1, t2);
    break;
  case mt_Circle:
  case mt_Arc:
    return curve.GetRadius() * (t2 - t1);
  case mt_Ellipse:
    if (const MbEllipse* e = dynamic_cast<const MbEllipse*>(&curve))
      return (e->GetRadiusA() + e->GetRadiusB()) / 2.0 * (t2 - t1);
    break;
  case mt_EllipseArc:
    if (const MbEllipseArc* a = dynamic_cast<const MbEllipseArc*>(&curve)) {
      const MbEllipse& e = a->GetEllipse();
      return (e.GetRadiusA() + e.GetRadiusB()) / 2.0 * (t2 - t1);
    }
    break;
  case mt_ReparamCurve:
    if (const MbReparamCurve* r = dynamic_cast<const MbReparamCurve*>(&curve))
      return GetLengthEvaluation(r->GetBasisCurve(), r->BasisParameter(t1), r->BasisParameter(t2));
    break;
  case mt_PointCurve:
    return 0.0;
  case mt_Contour:
    if (const MbContour* c = dynamic_cast<const MbContour*>(&curve)) return ContourLength(*c, t1, t2);
    break;
  default:
    break;
  }
  return MidpointLength(curve, t1, t2, false);
}

double GetParamToUnit(const MbCurve2D& curve) {
  double len = GetLengthEvaluation(curve);
  return len > Math3D::metricRegion ? (curve.GetTMax() - curve.GetTMin()) / len : 1.0;
}

double GetParamToUnit(const MbCurve2D& curve, double t) {
  MbVector v;
  curve.FirstDer(t, v);
  double speed = v.Length();
  return speed > Math3D::metricRegion ? 1.0 / speed : 1.0;
}

double GetTEpsilon(const MbCurve2D& curve, double eps1, double eps2) {
  return GetParamToUnit(curve) * std::min(eps1, eps2);
}

double GetTEpsilon(const MbCurve2D& curve, double t, double eps1, double eps2) {
  return GetParamToUnit(curve, t) * std::min(eps1, eps2);
}

double GetTRegion(const MbCurve2D& curve, double eps1, double eps2) {
  return GetParamToUnit(curve) * (Math3D::metricRegion / Math3D::metricEpsilon) * std::max(eps1, eps2);
}

double GetTRegion(const MbCurve2D& curve, double t, double eps1, double eps2) {
  return GetParamToUnit(curve, t) * (Math3D::metricRegion / Math3D::metricEpsilon) * std::max(eps1, eps2);
}

double Step(const MbCurve2D& curve, double t, double sag) {
  const int kind = curve.IsA();
  double step = 0.0;
  bool handled = true;
  switch (kind) {
  case mt_Circle:
  case mt_Ellipse:
    handled = ConicStep(curve, t, sag, step);
    break;
  case mt_Arc:
  case mt_EllipseArc:
  case mt_TrimmedCurve:
    if (const MbTrimmedCurve* tc = dynamic_cast<const MbTrimmedCurve*>(&curve)) {
      if (kind == mt_TrimmedCurve) {
        // A chain of pieces asks its first basis that is not a piece, once.
        step = tc->ChainedStep(t, [sag](const MbCurve2D& c, double u) { return Step(c, u, sag); });
        break;
      }
      curve.CorrectParameter(t);
      tc->ParameterFrom(t);
      // An arc evens its basis's step once, over its own range below: the basis's step evened
      // over the whole turn and then again over the arc would overstep the sag.
      const MbCurve2D& basis = tc->GetBasisCurve();
      if (!ConicStep(basis, t, sag, step)) step = Step(basis, t, sag);
    } else {
      handled = false;
    }
    break;
  case mt_OffsetExtendedCurve:
    if (dynamic_cast<const MbOffsetExtendedCurve*>(&curve) != nullptr)
      step = Step(curve.GetBasisCurve(), t, sag);
    else
      handled = false;
    break;
  case mt_ReparamCurve:
    if (const MbReparamCurve* r = dynamic_cast<const MbReparamCurve*>(&curve)) {
      const double k = r->GetScale();
      step = Step(r->GetBasisCurve(), r->BasisParameter(t), sag) / k;
    } else {
      handled = false;
    }
    break;
  case mt_Contour:
    if (const MbContour* c = dynamic_cast<const MbContour*>(&curve)) {
      if (c->GetSegmentsCount() == 0) {
        handled = false;
        break;
      }
      curve.CorrectParameter(t);
      double s = 0.0;
      const MbCurve2D& seg = *c->GetSegment(static_cast<size_t>(FindContourSegment(*c, t, s)));
      step = Step(seg, s, sag);
      // Ending just inside the next segment lets the walk visit every joint.
      if (s + step > seg.GetTMax()) step = (seg.GetTMax() - s) + Math::paramEpsilon;
    } else {
      handled = false;
    }
    break;
  default:
    handled = false;
    break;
  }
  if (!handled) return curve.Step(t, sag);
  if ((kind == mt_Circle || kind == mt_Ellipse || kind == mt_Arc || kind == mt_EllipseArc) &&
      std::fabs(curve.GetRadius()) > kEvenStepRadius && step > 0.0 && std::isfinite(step)) {
    const double range = curve.GetTMax() - curve.GetTMin();
    const double n = std::max(1.0, std::floor(range / step + 0.5));
    step = range / n;
  }
  return step;
}

bool SetInParamRgn(double& t, double tmin, double tmax, double period, double eps) {
  const double lo = tmin - eps, hi = tmax + eps;
  if (t >= lo && t <= hi) return true;
  if (!std::isfinite(t) || !detail::IsPositivePeriod(period)) return false;
  // Far away, an exact remainder replaces all but the last shift of the walk.
  if (t < lo) {
    detail::BringNear(t, lo, period, 0.0);
    for (int i = 0; t < lo && i < detail::kPeriodShifts; ++i) t += period;
    return t >= lo && t <= hi;
  }
  detail::BringNear(t, hi, period, 0.0);
  for (int i = 0; t > hi && i < detail::kPeriodShifts; ++i) t -= period;
  return t >= lo && t <= hi;
}

double CurvatureStep(const MbCurve2D& curve, double t, double sag) {
  double largest = 0.0, smallest = 0.0, known = 0.0;
  if (detail::StepRange(curve.GetTMin(), curve.GetTMax(), curve.IsClosed(), Math3D::paramDeltaMin, t, largest,
                        smallest, known))
    return known;
  t += smallest;
  MbVector v;
  curve.FirstDer(t, v);
  const double speed = v.Length();
  if (speed > Math::LengthEps) {
    MbVector w;
    curve.SecondDer(t, w);
    const double k = std::fabs(v.x * w.y - v.y * w.x) / (speed * speed * speed);
    double step = largest;
    if (k > Math::LengthEps) {
      const double metric = 0.5 / sag > k ? std::sqrt(2.0 * sag / k - sag * sag) : 0.5 * sag;
      step = metric / speed;
    }
    if (!(step >= smallest)) step = smallest; // NaN too (a sag that is not positive)
    return std::min(step, largest);
  }
  return detail::StationaryStep<MbVector>(curve, t, largest, smallest, Math::LengthEps);
}
