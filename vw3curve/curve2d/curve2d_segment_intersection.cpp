/*
 * Appends the parameter pairs at which a line segment meets another curve, entry i of params1
 * belonging to entry i of params2. Each handler casts its arguments to the classes it needs and
 * hands over to GenericCurveIntersection when a cast fails. Segments and polylines are solved by
 * cross products here, ellipses and arcs by a conic solver whose roots AppendConicRoots filters,
 * and other curves by sampling followed by Newton steps. The arrays may already hold pairs on
 * entry, so handlers that sweep or compare their results record the starting count in `from` and
 * work only from there.
 */
#include "vw3curve/curve2d/curve2d_segment_intersection.h"

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_generic_intersection.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"
#include "vw3curve/curve2d/detail/intersection_roots.h"

#include <algorithm>
#include <cmath>

namespace {

// Iterations of each refinement of IntersectSegmentCurve.
constexpr int kSegmentNewtonCount = 8;
// A tangent prediction is trusted up to this many segment lengths from the segment's middle and
// this many steps along the curve.
constexpr double kPredictionLengths = 2.0;
constexpr double kPredictionSteps = 2.0;
// A vertex of a polyline piece parallel to the segment lies on the segment within this share of
// the shorter of the two lengths (at least the tolerances).
constexpr double kParallelVertexShare = 0.005;

// The widening of windows and end tolerances that touchInclude asks for.
double Widening(bool touchInclude) {
  // A pure ratio, meant to multiply a region or tolerance: a region equal to paramRegion becomes
  // paramAccuracy, and 1.0 leaves it as it was.
  return touchInclude ? Math3D::paramAccuracy / Math3D::paramRegion : 1.0;
}

double MaxAbs(const MbVector& v) { return std::max(std::fabs(v.x), std::fabs(v.y)); }

MbCartPoint Along(const MbCartPoint& a, const MbVector& v, double t) {
  return MbCartPoint(a.x + t * v.x, a.y + t * v.y);
}

// The unclamped foot of p on the segment's line; false only for a degenerate segment.
bool SegmentFoot(const MbLineSegment& seg, const MbCartPoint& p, double& t) {
  // The foot is requested before the length is tested, so a caller that ignores the result, as
  // IntersectSegmentCurve does, still gets t. Since t is not clamped, a point past the second end
  // gives a value above 1, which lets callers reject it.
  seg.PointProjection(p, t);
  return MbVector(seg.GetPoint1(), seg.GetPoint2()).Length2() >= Math::LengthEps * Math::LengthEps;
}

// Removes, among the pairs from `from` on, every later pair repeating an earlier one in either
// parameter (strictly within the regions).
void SweepRepeats(SArray<double>& params1, SArray<double>& params2, unsigned from, double region1,
                  double region2) {
  // The inner loop runs from the last pair down to v + 1, so removing pair i shifts only pairs
  // already compared with v. The count is read again for each v because it shrinks.
  for (unsigned v = from; v < detail::PairCount(params1, params2); ++v)
    for (unsigned i = detail::PairCount(params1, params2); i-- > v + 1;)
      if (std::fabs(params1[v] - params1[i]) < region1 || std::fabs(params2[v] - params2[i]) < region2)
        detail::RemovePair(params1, params2, i);
}

} // namespace

// Solves the two carrier lines first and looks at segment ends only when LineCrossing reports
// none, which is taken to mean parallel lines.
void IntersectSegmentSegment(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLineSegment* s1 = dynamic_cast<const MbLineSegment*>(&curve1);
  const MbLineSegment* s2 = dynamic_cast<const MbLineSegment*>(&curve2);
  if (s1 == nullptr || s2 == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const unsigned from = params1.Count();
  const detail::CurveRange r1(*s1, xEpsilon, yEpsilon), r2(*s2, xEpsilon, yEpsilon);
  const double w = Widening(touchInclude);
  const double w1 = r1.region * w, w2 = r2.region * w;
  const MbVector v1(s1->GetPoint1(), s1->GetPoint2()), v2(s2->GetPoint1(), s2->GetPoint2());
  // Scales with the size of short segments but is capped for long ones: largest components 0.1 and
  // 0.2 give 0.02 * angleEpsilon, while 10 and 20 would give 200 times it and are held to
  // angleEpsilon.
  const double threshold = std::min(Math3D::angleEpsilon * MaxAbs(v1) * MaxAbs(v2), Math3D::angleEpsilon);
  double t1 = 0.0, t2 = 0.0;
  if (detail::LineCrossing(s1->GetPoint1(), v1, s2->GetPoint1(), v2, threshold, t1, t2)) {
    // The windows are tested before Correct, on the raw parameters; testing afterwards would judge
    // values already adjusted to the range.
    if (r1.tmin - w1 < t1 && t1 < r1.tmax + w1 && r2.tmin - w2 < t2 && t2 < r2.tmax + w2) {
      r1.Correct(t1);
      r2.Correct(t2);
      detail::AppendPair(params1, params2, t1, t2);
    }
    // Lines that cross do so once, so a crossing outside the windows means no result, and the
    // parallel case must not be tried.
    return;
  }
  // Parallel: the ends of each lying on the other, whatever touchInclude says.
  auto endOn = [&](const MbCartPoint& end, const MbLineSegment& on, const detail::CurveRange& range,
                   double& t) {
    // Parallel lines may still lie apart, so the foot being in the window is not enough. For
    // (0,0)-(10,0) and the end (2,1), the foot is t = 0.2 at (2,0), and the y difference of 1
    // rejects it unless the tolerance is that large.
    if (!SegmentFoot(on, end, t) || !range.InWindow(t)) return false;
    range.Correct(t);
    MbCartPoint x;
    on.PointOn(t, x);
    return std::fabs(x.x - end.x) < xEpsilon * w && std::fabs(x.y - end.y) < yEpsilon * w;
  };
  double t = 0.0;
  // Partly overlapping segments give the two ends of the overlap: (0,0)-(10,0) with (5,0)-(15,0)
  // yields (0.5, 0) from the second segment's start and (1, 0.5) from the first one's end.
  if (endOn(s2->GetPoint1(), *s1, r1, t)) detail::AppendPair(params1, params2, t, r2.tmin);
  if (endOn(s2->GetPoint2(), *s1, r1, t)) detail::AppendPair(params1, params2, t, r2.tmax);
  if (endOn(s1->GetPoint1(), *s2, r2, t)) detail::AppendPair(params1, params2, r1.tmin, t);
  if (endOn(s1->GetPoint2(), *s2, r2, t)) detail::AppendPair(params1, params2, r1.tmax, t);
  // Shared ends are found from both sides. Two identical segments append (0,0), (1,1), (0,0),
  // (1,1), and the sweep leaves the first two.
  SweepRepeats(params1, params2, from, r1.region, r2.region);
}

// Treats each polyline piece as a segment of its own, with local parameter u from 0 to 1 and
// polyline parameter m + u for piece m.
void IntersectSegmentPolyline(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                              SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLineSegment* seg = dynamic_cast<const MbLineSegment*>(&curve1);
  const MbPolyline* poly = dynamic_cast<const MbPolyline*>(&curve2);
  if (seg == nullptr || poly == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const unsigned from = params1.Count();
  const detail::CurveRange rs(*seg, xEpsilon, yEpsilon), rp(*poly, xEpsilon, yEpsilon);
  const double wp = rp.region * Widening(touchInclude);
  const SArray<MbCartPoint>& q = poly->pointList;
  const int count = int(q.Count());
  // A closed polyline has one more piece, from the last point back to the first: 4 points give 4
  // pieces when closed and 3 when open. The modulo on the index of q1 serves that piece.
  const int pieces = count < 2 ? 0 : (poly->IsClosed() ? count : count - 1);
  MbCartPoint a, b;
  double ta = rs.tmin, tb = rs.tmax;
  seg->PointOn(ta, a);
  seg->PointOn(tb, b);
  const MbVector v(a, b);
  // The segment's point at its local parameter u lies near the vertex (for the end snapping).
  auto nearVertex = [&](double u, const MbCartPoint& vertex) {
    const MbCartPoint x = Along(a, v, u);
    return std::fabs(x.x - vertex.x) < std::max(wp, xEpsilon) &&
           std::fabs(x.y - vertex.y) < std::max(wp, yEpsilon);
  };
  for (int m = 0; m < pieces; ++m) {
    const MbCartPoint& q0 = q[unsigned(m)];
    const MbCartPoint& q1 = q[unsigned((m + 1) % count)];
    // A piece without length has no direction to cross. It is skipped but still counted by m, so
    // the parameters of later pieces stay right.
    if (std::fabs(q0.x - q1.x) < Math::LengthEps && std::fabs(q0.y - q1.y) < Math::LengthEps) continue;
    const MbVector e(q0, q1);
    const double cr = e.x * v.y - e.y * v.x;
    // Both sides are products of the two lengths, so the test depends on direction and not on
    // size. A cr of zero always lands in this branch, including for a segment without length,
    // which keeps the division by cr below from meeting zero.
    if (std::fabs(cr) <= detail::kFixedAngleRegion * (std::fabs(e.x * v.x) + std::fabs(e.y * v.y))) {
      // A piece along the segment: its vertices that lie on the segment.
      const double delta = kParallelVertexShare * std::min(v.Length(), e.Length());
      // Lengths 10 and 4 give a delta of 0.02, which counts only where it exceeds the tolerance of
      // that axis.
      const double ex = std::max(delta, xEpsilon), ey = std::max(delta, yEpsilon);
      auto hits = [&](const MbCartPoint& vertex) {
        double s = seg->PointProjection(vertex);
        MbCartPoint x;
        seg->PointOn(s, x);
        return std::fabs(x.x - vertex.x) < ex && std::fabs(x.y - vertex.y) < ey;
      };
      const MbCartPoint* vertex = nullptr;
      double tp = 0.0;
      // At most one vertex is taken per piece, the start being tried first. With touchInclude an
      // inner vertex can come up twice, as q1 of one piece and q0 of the next, and AppendNewPair
      // drops the repeat.
      if ((touchInclude || m == 0) && hits(q0)) {
        vertex = &q0;
        tp = m;
      } else if ((touchInclude || m == pieces - 1) && hits(q1)) {
        vertex = &q1;
        tp = m + 1;
      }
      double s = 0.0;
      if (vertex == nullptr || !SegmentFoot(*seg, *vertex, s)) continue;
      // The tolerance in hits can be much looser than the parameter region, so the unclamped foot
      // is checked again here before it is snapped to an end.
      if (!(rs.tmin - rs.region <= s && s <= rs.tmax + rs.region)) continue;
      if (s <= rs.tmin + rs.region) s = rs.tmin;
      if (s >= rs.tmax - rs.region) s = rs.tmax;
      rp.Correct(tp);
      detail::AppendNewPair(params1, params2, from, s, rs.region, tp, rp.region);
      continue;
    }
    // A crossing piece: the crossing of the two lines, located along each by its larger coordinate.
    const double along = (MbVector(q0, a).Cross(v)) / cr;
    // Crossing q0 + k * e = a + w * v with v leaves k = ((a - q0) x v) / (e x v). For q0 (0,0), q1
    // (4,0), a (1,-1), b (1,1) that is 2 / 8 = 0.25, so x is (1,0), u is 0.25 and w is 0.5.
    const MbCartPoint x = Along(q0, e, along);
    // Dividing by the larger component avoids a zero divisor for upright or level pieces; e has
    // passed the length test and v is not zero because cr is not.
    double u = std::fabs(e.x) > std::fabs(e.y) ? (x.x - q0.x) / e.x : (x.y - q0.y) / e.y;
    double w = std::fabs(v.x) > std::fabs(v.y) ? (x.x - a.x) / v.x : (x.y - a.y) / v.y;
    const bool onSegment = -rs.region <= w && w <= 1.0 + rs.region;
    // Has to come before the window test, which would reject these values of u. The nearVertex
    // check is needed because u is relative: on a piece 1000 long, u = -0.001 is already a whole
    // unit before the vertex.
    if (touchInclude && onSegment) {
      if (m == 0 && -Math3D::paramNear <= u && u < -wp && nearVertex(w, q0)) u = 0.0;
      if (m == pieces - 1 && 1.0 + wp < u && u <= 1.0 + Math3D::paramNear && nearVertex(w, q1)) u = 1.0;
    }
    if (!(-wp <= u && u <= 1.0 + wp && onSegment)) continue;
    // Snapping makes neighbouring pieces agree on a shared vertex: a crossing at vertex 3 becomes
    // 2 + 1 from piece 2 and 3 + 0 from piece 3, so the second is recognised as a repeat.
    if (u <= wp) u = 0.0;
    if (u >= 1.0 - wp) u = 1.0;
    if (w <= rs.region) w = 0.0;
    if (w >= 1.0 - rs.region) w = 1.0;
    double tp = m + u;
    // Maps the local w onto the segment's own range; a w snapped to 0 or 1 gives exactly tmin or
    // tmax.
    const double s = (1.0 - w) * rs.tmin + w * rs.tmax;
    rp.Correct(tp);
    detail::AppendNewPair(params1, params2, from, s, rs.region, tp, wp);
  }
  // The polyline goes first here, so the parameter arrays are swapped to match.
  FilterTouchPoints(*poly, *seg, params2, params1, xEpsilon, yEpsilon, touchInclude, from);
}

void IntersectSegmentEllipse(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLineSegment* seg = dynamic_cast<const MbLineSegment*>(&curve1);
  const MbEllipse* ellipse = dynamic_cast<const MbEllipse*>(&curve2);
  if (seg == nullptr || ellipse == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const detail::CurveRange rs(*seg, xEpsilon, yEpsilon);
  detail::ConicRoots roots;
  roots.count =
      SegmentEllipseParam(seg->GetPoint1(), seg->GetPoint2(), *ellipse, xEpsilon, yEpsilon, roots.s, roots.c);
  // The null arc and range stand for a whole ellipse: there are no ends to limit the roots or to
  // excuse a touch, so only the segment's window and ends count.
  detail::AppendConicRoots(roots, &rs, nullptr, nullptr, touchInclude, params1, params2);
}

void IntersectSegmentArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                         SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLineSegment* seg = dynamic_cast<const MbLineSegment*>(&curve1);
  const MbArc* arc = dynamic_cast<const MbArc*>(&curve2);
  if (seg == nullptr || arc == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const detail::CurveRange rs(*seg, xEpsilon, yEpsilon), ra(*arc, xEpsilon, yEpsilon);
  const MbCircle& circle = arc->GetCircle();
  detail::ConicRoots roots;
  roots.count = SegmentCircleParam(seg->GetPoint1(), seg->GetPoint2(), circle.GetCentre(), circle.GetRadius(),
                                   xEpsilon, yEpsilon, roots.s, roots.c);
  // The solver was given just the centre and radius, so its values cannot reflect how the circle
  // itself is parametrised. They are converted before AppendConicRoots compares them with the
  // arc's range.
  for (int i = 0; i < roots.count; ++i) roots.c[i] = detail::CircleParameter(circle, roots.c[i]);
  detail::AppendConicRoots(roots, &rs, arc, &ra, touchInclude, params1, params2);
}

void IntersectSegmentEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                                SArray<double>& params2, double xEpsilon, double yEpsilon,
                                bool touchInclude) {
  const MbLineSegment* seg = dynamic_cast<const MbLineSegment*>(&curve1);
  const MbEllipseArc* arc = dynamic_cast<const MbEllipseArc*>(&curve2);
  if (seg == nullptr || arc == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const detail::CurveRange rs(*seg, xEpsilon, yEpsilon), ra(*arc, xEpsilon, yEpsilon);
  detail::ConicRoots roots;
  // The roots are found on the whole ellipse, and AppendConicRoots then applies the arc's range.
  // The solver receives the ellipse itself, and its values are passed on without the conversion
  // used for circular arcs.
  roots.count = SegmentEllipseParam(seg->GetPoint1(), seg->GetPoint2(), arc->GetEllipse(), xEpsilon, yEpsilon,
                                    roots.s, roots.c);
  detail::AppendConicRoots(roots, &rs, arc, &ra, touchInclude, params1, params2);
}

// Each sample of curve2 supplies at most one starting point for Newton refinement, so several
// samples may lead to the same intersection. A return inside the lambda ends the work on that
// sample only.
void IntersectSegmentCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                           SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbLineSegment* seg = dynamic_cast<const MbLineSegment*>(&curve1);
  if (seg == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const MbCartPoint& p1 = seg->GetPoint1();
  const MbCartPoint& p2 = seg->GetPoint2();
  const MbCartPoint mid(0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y));
  MbVector u(p1, p2);
  const double length = u.Length();
  // Leaves before the division by length that makes u a unit vector.
  if (length < Math3D::paramEpsilon) return;
  u = MbVector(u.x / length, u.y / length);
  const MbVector normal(-u.y, u.x);
  const unsigned from = params1.Count();
  const detail::CurveRange rs(*seg, xEpsilon, yEpsilon), rc(curve2, xEpsilon, yEpsilon);
  detail::WalkSamples(curve2, Math3D::paramEpsilon, [&](double t, double step) {
    MbCartPoint p;
    MbVector d;
    // Both evaluations get a copy of t, renewed in between, so t is still the sample's parameter
    // when dt is added to it.
    double e = t;
    curve2.PointOn(e, p);
    e = t;
    curve2.FirstDer(e, d);
    // Where the tangent at the sample meets the segment's line, and the parameter change to it. A
    // prediction that does not exist or reaches too far is not used: the refinement then starts at
    // the sample itself, which may be a touch (a tangent parallel to the segment there).
    double dt = 0.0;
    const double speed = d.Length();
    if (speed > Math3D::paramEpsilon) {
      const MbVector tangent(d.x / speed, d.y / speed);
      // h is the signed distance of p from the segment's line and c its change per unit along the
      // tangent. For the segment (0,0)-(10,0), p (4,2) and d (3,-4): speed 5, h = 2, c = -0.8, f =
      // -2.5, meet = (5.5,0) and dt = 0.5, accepted if step is at least 0.25.
      const double h = normal * MbVector(mid, p), c = normal * tangent;
      if (std::fabs(c) > detail::kFixedAngleEpsilon) {
        const double f = h / c;
        const MbCartPoint meet(p.x - f * tangent.x, p.y - f * tangent.y);
        if (meet.DistanceToPoint(mid) <= kPredictionLengths * length &&
            std::fabs(f / speed) <= kPredictionSteps * step)
          dt = -f / speed;
      }
    }
    double tc = t + dt, s = 0.0;
    MbCartPoint x;
    curve2._PointOn(tc, x);
    // Newton needs a start for both parameters; s is the foot of the predicted curve point and may
    // lie beyond the segment's ends.
    SegmentFoot(*seg, x, s);
    if (CurvesIntersectNewton(*seg, curve2, xEpsilon, yEpsilon, kSegmentNewtonCount, s, tc, false, false) !=
        detail::newton_Found)
      return;
    // Both parameters are corrected before the comparison, so that roots reached from different
    // samples are compared, and stored, in corrected form.
    rs.Correct(s);
    rc.Correct(tc);
    if (detail::RepeatsPair(params1, params2, from, s, rs.region, tc, rc.region)) return;
    // The cross product of unit tangents is the sine of the angle between the curves; a value near
    // zero marks a touch.
    const bool crossing = std::fabs(detail::UnitTangent(*seg, s).Cross(detail::UnitTangent(curve2, tc))) >
                          detail::kFixedAngleRegion;
    // Without touchInclude a touch survives only at an end. A closed curve2 has a seam rather than
    // ends, so nearness to its range limits does not count.
    if (touchInclude || crossing || rs.NearEnd(s) || (!rc.closed && rc.NearEnd(tc)))
      detail::AppendPair(params1, params2, s, tc);
  });
}
