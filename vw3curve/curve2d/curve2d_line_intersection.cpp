/*
 * Finds where a straight line meets another curve and appends the results as parameter pairs, the
 * line's parameter to params1 and the other curve's to params2, so entries at equal positions
 * belong together. Each handler first casts to the classes it relies on and hands the call to the
 * generic search, before appending anything, when a cast fails. Lines, segments and conics are
 * solved in closed form, and roots on a bounded curve are then tested against its range. Other
 * curves are sampled from start to end, and Newton turns suspicious samples into exact pairs.
 */
#include "vw3curve/curve2d/curve2d_line_intersection.h"

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_generic_intersection.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"
#include "vw3curve/curve2d/detail/intersection_roots.h"

#include <cmath>

namespace {

// Iterations of each refinement of IntersectLineCurve.
constexpr int kLineNewtonCount = 16;
// Two successive side values whose product is not above this straddle the line or lie near it.
constexpr double kSideChange = 0.001;

// The line's origin and unit direction as the handlers use them.
struct Ray {
  MbCartPoint origin;
  MbVector direction;
  explicit Ray(const MbLine& line) : origin(line.GetOrigin()), direction(line.GetDirection()) {}
  // One direction vector past the origin, so that a solver's p1 + s·(p2 − p1) becomes origin +
  // s·direction and its s is the line's parameter without rescaling. With origin (2, 1) and
  // direction (1, 0) this is (3, 1), and s = 5 names (7, 1).
  MbCartPoint Second() const { return MbCartPoint(origin.x + direction.x, origin.y + direction.y); }
};

// A box test with strict bounds, not a distance: with both tolerances 0.01, offsets of 0.009 along
// x and y pass although the points are about 0.0127 apart. A zero tolerance matches nothing.
bool WithinTolerances(const MbCartPoint& p, const MbCartPoint& q, double xEpsilon, double yEpsilon) {
  return std::fabs(p.x - q.x) < xEpsilon && std::fabs(p.y - q.y) < yEpsilon;
}

} // namespace

void IntersectLineLine(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                       SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLine* l1 = dynamic_cast<const MbLine*>(&curve1);
  const MbLine* l2 = dynamic_cast<const MbLine*>(&curve2);
  if (l1 == nullptr || l2 == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  double t1 = 0.0, t2 = 0.0;
  // The append depends on the result because parallel lines leave t1 and t2 at 0, which would
  // otherwise be stored as a false crossing.
  if (LineLineIntersect(l1->GetOrigin(), MbVector(l1->GetDirection()), l2->GetOrigin(),
                        MbVector(l2->GetDirection()), t1, t2))
    detail::AppendPair(params1, params2, t1, t2);
}

void IntersectLineSegment(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                          SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLine* line = dynamic_cast<const MbLine*>(&curve1);
  const MbLineSegment* seg = dynamic_cast<const MbLineSegment*>(&curve2);
  if (line == nullptr || seg == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const detail::CurveRange range(*seg, xEpsilon, yEpsilon);
  const Ray ray(*line);
  const MbCartPoint& p1 = seg->GetPoint1();
  const MbCartPoint& p2 = seg->GetPoint2();
  double t = 0.0, s = 0.0;
  // The segment's full vector is passed, not a unit one, so s runs from 0 at p1 to 1 at p2. A line
  // from (-2, 0) along (1, 0) and a segment from (0, -1) to (0, 3) give t = 2 and s = 0.25.
  if (detail::LineCrossing(ray.origin, ray.direction, p1, MbVector(p1, p2), Math3D::angleEpsilon, t, s)) {
    // The raw crossing is judged before Correct may move it. Returning here also keeps the end
    // test below for parallel pairs only.
    if (!range.InWindow(s)) return;
    range.Correct(s);
    detail::AppendPair(params1, params2, t, s);
    return;
  }
  if (!touchInclude) return;
  const MbCartPoint* ends[2] = {&p1, &p2};
  // Kept in the order of ends, so an end that lies on the line is stored with its exact parameter
  // and needs no projection onto the segment.
  const double own[2] = {seg->GetTMin(), seg->GetTMax()};
  for (int k = 0; k < 2; ++k) {
    double u = line->PointProjection(*ends[k]);
    MbCartPoint q;
    line->PointOn(u, q);
    if (WithinTolerances(q, *ends[k], xEpsilon, yEpsilon)) detail::AppendPair(params1, params2, u, own[k]);
  }
}

void IntersectLineEllipse(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                          SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLine* line = dynamic_cast<const MbLine*>(&curve1);
  const MbEllipse* ellipse = dynamic_cast<const MbEllipse*>(&curve2);
  if (line == nullptr || ellipse == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const Ray ray(*line);
  detail::ConicRoots roots;
  roots.count = SegmentEllipseParam(ray.origin, ray.Second(), *ellipse, xEpsilon, yEpsilon, roots.s, roots.c);
  // A full ellipse has no ends to trim at, so no arc or range is given.
  detail::AppendConicRoots(roots, nullptr, nullptr, nullptr, touchInclude, params1, params2);
}

void IntersectLineArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                      SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLine* line = dynamic_cast<const MbLine*>(&curve1);
  const MbArc* arc = dynamic_cast<const MbArc*>(&curve2);
  if (line == nullptr || arc == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const detail::CurveRange range(*arc, xEpsilon, yEpsilon);
  const Ray ray(*line);
  const MbCircle& circle = arc->GetCircle();
  detail::ConicRoots roots;
  roots.count = SegmentCircleParam(ray.origin, ray.Second(), circle.GetCentre(), circle.GetRadius(), xEpsilon,
                                   yEpsilon, roots.s, roots.c);
  // The solver returns polar angles about the centre, while the arc's window is expressed in the
  // circle's own parameter, so the roots must be converted before they are tested. The ellipse
  // handlers need no such step and pass their eccentric angles on directly.
  for (int i = 0; i < roots.count; ++i) roots.c[i] = detail::CircleParameter(circle, roots.c[i]);
  detail::AppendConicRoots(roots, nullptr, arc, &range, touchInclude, params1, params2);
}

void IntersectLineEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLine* line = dynamic_cast<const MbLine*>(&curve1);
  const MbEllipseArc* arc = dynamic_cast<const MbEllipseArc*>(&curve2);
  if (line == nullptr || arc == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const detail::CurveRange range(*arc, xEpsilon, yEpsilon);
  const Ray ray(*line);
  detail::ConicRoots roots;
  roots.count =
      SegmentEllipseParam(ray.origin, ray.Second(), arc->GetEllipse(), xEpsilon, yEpsilon, roots.s, roots.c);
  detail::AppendConicRoots(roots, nullptr, arc, &range, touchInclude, params1, params2);
}

void IntersectLineCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                        SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLine* line = dynamic_cast<const MbLine*>(&curve1);
  if (line == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  // Taken before anything is appended, so that repeats are sought only among this call's pairs and
  // those already held stay out of the comparison.
  const unsigned from = params1.Count();
  const detail::CurveRange range(curve2, xEpsilon, yEpsilon);
  const Ray ray(*line);
  const MbVector d = detail::UnitOrZero(ray.direction);
  // The sine of the angle at which p is seen from the origin against the direction: its sign is
  // the side of the line; 0 on the line, along it or at the origin.
  auto side = [&](const MbCartPoint& p) {
    // At the origin the direction towards p is undefined; 0 makes the sample count as near the
    // line and be refined.
    if (std::fabs(p.x - ray.origin.x) < Math::LengthEps && std::fabs(p.y - ray.origin.y) < Math::LengthEps)
      return 0.0;
    const MbVector w = detail::UnitOrZero(MbVector(ray.origin, p));
    const double s = d.Cross(w);
    // The absolute cosine covers points ahead of and behind the origin alike. Since 1 − cos θ is
    // about θ²/2 (0.00005 for θ = 0.01), this second test accepts wider angles than the sine test
    // does.
    if (std::fabs(s) < detail::kFixedAngleRegion ||
        std::fabs(1.0 - std::fabs(d * w)) < detail::kFixedAngleRegion)
      return 0.0;
    return s;
  };
  auto refine = [&](const MbCartPoint& p, double t) {
    // Newton starts from the foot of p on the line and from p's own parameter; a run that does not
    // converge adds nothing.
    double tl = line->PointProjection(p), tc = t;
    if (CurvesIntersectNewton(*line, curve2, xEpsilon, yEpsilon, kLineNewtonCount, tl, tc, false, false) !=
        detail::newton_Found)
      return;
    // Corrected before the comparison, so that repeats are judged on the values that would be
    // stored.
    range.Correct(tc);
    detail::AppendNewPair(params1, params2, from, tl, Math3D::paramRegion, tc, range.region);
  };
  double previousT = range.tmin - curve2.DeviationStep(range.tmin, Math3D::deviateSag);
  MbCartPoint previousP;
  // This parameter lies before the range, so the extending form is used to get a point beyond the
  // start.
  curve2._PointOn(previousT, previousP);
  double previous = side(previousP);
  auto examine = [&](double t) {
    MbCartPoint p;
    double u = t;
    curve2.PointOn(u, p);
    const double current = side(p);
    // Side values of 0.03 and 0.03 give 0.0009 and are refined as near the line, 0.5 and 0.5 give
    // 0.25 and are passed over, and 0.8 and −0.6 give a change of side. The values are sines seen
    // from the origin, so a point 2 off the line at distance 100 already counts as near; that
    // costs only an extra refinement.
    if (previous * current <= kSideChange) {
      // Newton from the later sample alone may run on to a crossing beyond it (a polyline steps a
      // whole piece at a time, and its derivative at a vertex is the next piece's): where the side
      // changed, the earlier sample is refined first, so the crossing between the two is reached.
      // A repeat is dropped.
      if (previous * current < 0.0) refine(previousP, previousT);
      refine(p, t);
    }
    // Updated only after the refinements, which still need the earlier sample.
    previous = current;
    previousT = t;
    previousP = p;
  };
  // The end is examined separately when the walk reports success, so a crossing in the last step
  // or at the end itself is reached.
  if (detail::WalkSamples(curve2, Math3D::paramEpsilon, [&](double t, double) { examine(t); }))
    examine(range.tmax);
}
