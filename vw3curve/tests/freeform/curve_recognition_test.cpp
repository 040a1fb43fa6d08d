// The curve-building functions of recognition, flat curves and approximation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

using namespace nurbs3d_test;

namespace {

SArray<MbCartPoint> Flat(std::initializer_list<MbCartPoint> l) {
  SArray<MbCartPoint> a;
  for (const auto& p : l) a.Add(p);
  return a;
}
SArray<MbCartPoint3D> Space(const std::vector<MbCartPoint3D>& p) {
  SArray<MbCartPoint3D> a;
  for (const auto& q : p) a.Add(q);
  return a;
}
SArray<double> Values(const std::vector<double>& v) {
  SArray<double> a;
  for (double x : v) a.Add(x);
  return a;
}
// Points of the unit circle from angle a0 to a1.
SArray<MbCartPoint> OnCircle(double a0, double a1, int n, double r = 1.0) {
  // Both ends are included, so n must be at least 2 or the step divides by zero. For angles 0.0 to
  // 2.0 and n = 5 the points stand 0.5 radian apart.
  SArray<MbCartPoint> a;
  for (int i = 0; i < n; ++i) {
    const double t = a0 + (a1 - a0) * i / (n - 1);
    a.Add(MbCartPoint(r * std::cos(t), r * std::sin(t)));
  }
  return a;
}

const double kTol = Math3D::metricRegion;

} // namespace

TEST(CurveRecognition, Transform3DTo2DGivesPlacementCoordinates) {
  // The second argument is the plane's normal and the third its x axis, which makes the y axis
  // (0,0,1) x (0,1,0) = (-1,0,0). So the point (0,2,3), offset (-1,0,0) from the origin, must come
  // out as (0,1).
  const MbPlacement3D place(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false);
  SArray<MbCartPoint3D> p = Space(Points({{1, 3, 7}, {0, 2, 3}, {2, 2, 0}}));
  // The output starts with one point to show that results are appended and not written over it: 1
  // + 3 = 4.
  SArray<MbCartPoint> out = Flat({{-5, -5}});
  // The index range -3 to 10 reaches past both ends of the three points on purpose; it has to be
  // cut down to the existing indices.
  Transform3DTo2D(-3, 10, p, place.GetMatrixInto(), out);
  ASSERT_EQ(out.Count(), 4u);
  EXPECT_NEAR(out[1].x, 1.0, kTol);
  EXPECT_NEAR(out[1].y, 0.0, kTol);
  EXPECT_NEAR(out[2].x, 0.0, kTol);
  EXPECT_NEAR(out[2].y, 1.0, kTol);
  EXPECT_NEAR(out[3].x, 0.0, kTol);
  EXPECT_NEAR(out[3].y, -1.0, kTol);
}

TEST(CurveRecognition, PointsOnALineAndConfluentPoints) {
  // One point gives no line, while two points are accepted without further test.
  EXPECT_FALSE(IsPointOnLine(Space(Points({{1, 1, 1}}))));
  EXPECT_TRUE(IsPointOnLine(Space(Points({{1, 1, 1}, {2, 3, 4}}))));
  EXPECT_TRUE(IsPointOnLine(Space(Points({{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {4, 4, 4}}))));
  EXPECT_FALSE(IsPointOnLine(Space(Points({{0, 0, 0}, {1, 1, 1.1}, {4, 4, 4}}))));
  // The three points are collinear, but the last one returns to the first. The order along the
  // line counts too, so the set is refused.
  EXPECT_FALSE(IsPointOnLine(Space(Points({{0, 0, 0}, {1, 1, 1}, {0, 0, 0}}))));

  const SArray<MbCartPoint> row = Flat({{0, 0}, {1, 0}, {2, 0}});
  // This form also wants the parameters to advance in proportion to the points. The middle point
  // is halfway, so its parameter must be 1 in the range 0 to 2; 0.2 fails, and so does a list with
  // fewer values than points.
  EXPECT_TRUE(IsPointOnLine(row, Values({0, 1, 2}), 1e-6, 0.0));
  EXPECT_FALSE(IsPointOnLine(row, Values({0, 0.2, 2}), 1e-6, 0.0));
  EXPECT_FALSE(IsPointOnLine(row, Values({0, 1}), 1e-6, 0.0));
  // With two points there is no inner parameter to compare, so the range 0 to 3 is accepted.
  EXPECT_TRUE(IsPointOnLine(Flat({{0, 0}, {5, 5}}), Values({0, 3}), 1e-6, 0.0));

  EXPECT_TRUE(IsPointConfluent(Space(Points({{1, 2, 3}}))));
  // A gap of one paramEpsilon still counts as the same point, a gap of 0.001 does not.
  EXPECT_TRUE(IsPointConfluent(Space(Points({{1, 2, 3}, {1, 2, 3 + Math3D::paramEpsilon}}))));
  EXPECT_FALSE(IsPointConfluent(Space(Points({{1, 2, 3}, {1, 2, 3.001}}))));
}

TEST(CurveRecognition, CircleThroughPlanePoints) {
  // The flag chooses the result: false gives an arc that ends at the outer points, true gives the
  // full circle through the same points.
  std::unique_ptr<MbCurve2D> arc(CreateCircle2D(Flat({{1, 0}, {0, 1}, {-1, 0}}), false));
  ASSERT_TRUE(arc);
  ASSERT_EQ(arc->IsA(), mt_Arc);
  EXPECT_NEAR(arc->GetRadius(), 1.0, kTol);
  MbCartPoint c;
  ASSERT_TRUE(arc->GetCentre(c));
  EXPECT_NEAR(c.x, 0.0, kTol);
  EXPECT_NEAR(c.y, 0.0, kTol);
  // The upper and the lower half circle share both ends, so the middle point with y = 1 is what
  // proves that the arc passes through (0,1).
  MbCartPoint s, e, mid;
  arc->GetLimitPoint(1, s);
  arc->GetLimitPoint(2, e);
  double tm = (arc->GetTMin() + arc->GetTMax()) / 2;
  arc->PointOn(tm, mid);
  EXPECT_NEAR(s.x, 1.0, kTol);
  EXPECT_NEAR(e.x, -1.0, kTol);
  EXPECT_NEAR(mid.y, 1.0, kTol);
  // The same points in the opposite order give an arc that still starts at x = 1, which is now the
  // last point of the set. The caller can't rely on the arc starting at the first point given.
  std::unique_ptr<MbCurve2D> back(CreateCircle2D(Flat({{-1, 0}, {0, 1}, {1, 0}}), false));
  ASSERT_TRUE(back);
  back->GetLimitPoint(1, s);
  EXPECT_NEAR(s.x, 1.0, kTol);
  std::unique_ptr<MbCurve2D> full(CreateCircle2D(Flat({{1, 0}, {0, 1}, {-1, 0}}), true));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->IsA(), mt_Circle);

  // refusals: a set that turns back, a short arc, a point off the circle, too few points, collinear
  EXPECT_EQ(CreateCircle2D(Flat({{1, 0}, {0, 1}, {-1, 0}, {0, 1}, {0.6, 0.8}}), false), nullptr);
  EXPECT_EQ(CreateCircle2D(OnCircle(0.0, 0.05, 5), false), nullptr);
  SArray<MbCartPoint> off = OnCircle(0.0, 2.0, 5);
  // The point moves outwards along its own radius by 1e-3, so its angle and the order of the set
  // stay valid and the distance from the circle is the sole reason to refuse.
  off[1] = MbCartPoint(off[1].x * (1.0 + 1e-3), off[1].y * (1.0 + 1e-3));
  EXPECT_EQ(CreateCircle2D(off, false), nullptr);
  EXPECT_EQ(CreateCircle2D(Flat({{1, 0}, {0, 1}}), false), nullptr);
  EXPECT_EQ(CreateCircle2D(Flat({{0, 0}, {1, 1}, {2, 2}}), false), nullptr);
  // many points of a larger arc
  std::unique_ptr<MbCurve2D> big(CreateCircle2D(OnCircle(0.3, 4.0, 17, 5.0), false));
  ASSERT_TRUE(big);
  // The sweep is 4.0 - 0.3 = 3.7 radians, more than half a circle, so the chord between the ends
  // lies on the other side of the centre than for a short arc.
  EXPECT_NEAR(big->GetRadius(), 5.0, kTol);
}

TEST(CurveRecognition, CircleOfABezierCurveUsesItsNodes) {
  // The six nodes lie 0.6 radian apart on the unit circle. The Bezier curve between them need not
  // be circular, yet an arc of radius 1 is expected, because the nodes decide.
  MbBezier b(OnCircle(0.0, 3.0, 6), false);
  std::unique_ptr<MbCurve2D> arc(CreateCircle2D(b));
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->IsA(), mt_Arc);
  EXPECT_NEAR(arc->GetRadius(), 1.0, kTol);
}

TEST(CurveRecognition, CircleOfAQuadraticNurbs) {
  const MbPlacement3D xy;
  // an arc of angle 2A: legs of equal length, middle weight cos A
  // the unit arc from angle 0 to 2A: the end tangents meet at (1, tan A), legs tan A
  auto arcNurbs = [](double w1) {
    const double A = 0.6;
    // Order 3 with the knots 0,0,0,1,1,1 is a single rational quadratic piece that starts at the
    // first point and ends at the last. With the legs fixed, w1 alone decides which conic it is.
    return Make(3, false, Points({{1, 0, 0}, {1, std::tan(A), 0}, {std::cos(2 * A), std::sin(2 * A), 0}}),
                {1.0, w1, 1.0}, {0, 0, 0, 1, 1, 1});
  };
  const double cosA = std::cos(0.6);
  std::unique_ptr<MbCurve2D> arc(CreateCircle2D(*arcNurbs(cosA), xy));
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->IsA(), mt_Arc);
  EXPECT_NEAR(arc->GetRadius(), 1.0, kTol);
  // a parabola through the same points (weights 1) is no arc
  EXPECT_EQ(CreateCircle2D(*arcNurbs(1.0), xy), nullptr);
  // legs 1 and 1 + 1e-11 accepted, 1 and 1 + 1e-9 refused (unit first leg)
  auto legs = [&](double second) {
    const MbCartPoint3D p0(0, 0, 0), p1(1, 0, 0);
    const double A = 0.5;
    // The second leg leaves p1 turned by 2A = 1 radian from the first, so cos A is the right
    // middle weight for an arc. The length of this leg is then the one thing that can spoil it.
    const MbCartPoint3D p2(1 + second * std::cos(2 * A), second * std::sin(2 * A), 0);
    return Make(3, false, Points({p0, p1, p2}), {1.0, std::cos(A), 1.0}, {0, 0, 0, 1, 1, 1});
  };
  std::unique_ptr<MbCurve2D> close(CreateCircle2D(*legs(1.0 + 1e-11), xy));
  EXPECT_TRUE(close);
  EXPECT_EQ(CreateCircle2D(*legs(1.0 + 1e-9), xy), nullptr);
  // the middle point on the chord: a segment
  Curve straight = Make(3, false, Points({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}), {1, 1, 1}, {0, 0, 0, 1, 1, 1});
  std::unique_ptr<MbCurve2D> seg(CreateCircle2D(*straight, xy));
  ASSERT_TRUE(seg);
  // No circle fits three points in a row, but the result is a segment and not null, so callers
  // have to look at the type before they ask for a radius.
  EXPECT_EQ(seg->IsA(), mt_LineSegment);
  // other orders and counts
  EXPECT_EQ(CreateCircle2D(*Uniform(4, false, Wave(5)), xy), nullptr);
}

TEST(CurveRecognition, GetCurveTypeUnwrapsTrimmedAndReparametrisedCurves) {
  // The raw pointer is kept to compare identities: the checks below pass only if the wrappers
  // refer to this very curve and not to a copy. After release() the test no longer deletes it.
  MbNurbs3D* n = Uniform(4, false, Wave(6)).release();
  MbTrimmedCurve3D* trimmed = new MbTrimmedCurve3D(*n, 0.5, 2.0, 1, true);
  // The count taken here is given back by Release at the end, after the last comparison has used
  // the curves.
  ++trimmed->useCount;
  MbReparamCurve3D re(*trimmed, 0.0, 1.0);
  EXPECT_EQ(GetCurveType(re, gt_Nurbs3D), n);
  EXPECT_EQ(GetCurveType(*trimmed, gt_Nurbs3D), n);
  EXPECT_EQ(GetCurveType(*n, gt_Nurbs3D), n);
  // A type that occurs nowhere in the chain of wrapped curves gives null.
  EXPECT_EQ(GetCurveType(re, gt_LineSegment3D), nullptr);
  trimmed->Release();
}

TEST(CurveRecognition, FlatCurveOfASegmentIsALineSeg) {
  const MbPlacement3D xy;
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 1), MbCartPoint3D(3, 4, 2));
  std::unique_ptr<MbCurve2D> flat(GetFlatCurve(seg, xy));
  ASSERT_TRUE(flat);
  // The expected type is mt_LineSeg, whereas CreateCircle2D gives mt_LineSegment for a straight
  // curve. The two are different types, so code that tests for one will miss the other.
  EXPECT_EQ(flat->IsA(), mt_LineSeg);
  Curve c = Uniform(4, false, Wave(6));
  // The points are flattened by writing to the list directly, so Refresh must follow before the
  // curve is used.
  for (unsigned i = 0; i < c->pointList.Count(); ++i) c->pointList[i].z = 0.0;
  c->Refresh();
  std::unique_ptr<MbCurve2D> nurbs(GetFlatCurve(*c, xy));
  ASSERT_TRUE(nurbs);
  EXPECT_EQ(nurbs->IsA(), mt_Nurbs);
}

TEST(CurveRecognition, CreateSplineDropsNearDuplicates) {
  SArray<MbCartPoint> p = Flat({{0, 0}, {1e-9, 0}, {1, 0}});
  std::unique_ptr<MbCubicSpline> s(CreateSpline(p, 2.0, 5.0));
  ASSERT_TRUE(s);
  // The near duplicate is removed from the caller's own array, which shrinks from 3 to 2 points;
  // the range 2 to 5 is still met at both ends.
  EXPECT_EQ(p.Count(), 2u);
  EXPECT_NEAR(s->GetTMin(), 2.0, kTol);
  EXPECT_NEAR(s->GetTMax(), 5.0, kTol);
  SArray<MbCartPoint> wave;
  for (int i = 0; i < 8; ++i) wave.Add(MbCartPoint(i, std::sin(i)));
  std::unique_ptr<MbCubicSpline> w(CreateSpline(wave, 0.0, 1.0));
  ASSERT_TRUE(w);
  MbCartPoint q;
  // PointOn takes its parameter by reference, hence the named variable instead of a literal.
  double t = 0.0;
  w->PointOn(t, q);
  EXPECT_NEAR(q.x, 0.0, kTol);
  SArray<MbCartPoint> one = Flat({{1, 1}});
  EXPECT_EQ(CreateSpline(one, 0.0, 1.0), nullptr);
}

TEST(CurveRecognition, ApproximationTriesTheSpanCounts) {
  MbNurbs3D c;
  SArray<MbCartPoint3D> five = Space(Wave(5));
  // Five points are too few for order 4. The call must report this and leave the result without
  // points.
  EXPECT_FALSE(CreateApproximateNurbs3D(five, 1e-5, 4, c));
  EXPECT_EQ(c.pointList.Count(), 0u);
  SArray<MbCartPoint3D> six = Space(Wave(6));
  ASSERT_TRUE(CreateApproximateNurbs3D(six, 1e-5, 4, c));
  EXPECT_EQ(c.order, 4);
  EXPECT_EQ(c.GetIntervals(), 2); // the one span count tried
  EXPECT_LT(At(c, 0.0).DistanceToPoint(six[0]), Math3D::metricEpsilon);
  EXPECT_LT(At(c, 1.0).DistanceToPoint(six[5]), Math3D::metricEpsilon);
  MbNurbs3D linear;
  // An order of 25 can't be met with six points, and the call answers with a curve of order 2
  // instead of failing. Callers should read the order from the result.
  ASSERT_TRUE(CreateApproximateNurbs3D(six, 1e-5, 25, linear));
  EXPECT_EQ(linear.order, 2);
}

TEST(CurveRecognition, ApproximationReachesTheTolerance) {
  // points of a smooth space curve, open and closed
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    SArray<MbCartPoint3D> p;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
      const double a = (closed ? 6.283185307179586 : 3.0) * i / (n - 1);
      p.Add(MbCartPoint3D(3 * std::cos(a), 2 * std::sin(a), 0.5 * std::sin(2 * a)));
    }
    // At 2 pi the sine is not exactly zero in floating point, so the last point is set equal to
    // the first. The equal ends are what the expected closed flag depends on, as no flag is passed
    // in.
    if (closed) p[unsigned(n - 1)] = p[0];
    const double tol = 1e-3;
    MbNurbs3D c;
    ASSERT_TRUE(CreateApproximateNurbs3D(p, tol, 4, c));
    EXPECT_EQ(c.closed, closed);
    // For 200 points the bound is 196 spans, so a curve that spends about one span on each point
    // does not pass as an approximation.
    EXPECT_LT(c.GetIntervals(), n - 4);
    for (unsigned i = 0; i < p.Count(); ++i) {
      double t = c.GetTMin();
      // The parameter that belongs to each point is unknown, so the nearest point of the curve is
      // used. t is the start value and receives the answer, and the error is the distance there.
      c.NearPointProjection(p[i], t, false);
      EXPECT_LT(At(c, t).DistanceToPoint(p[i]), tol);
    }
  }
}
