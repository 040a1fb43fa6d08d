// The blend base, seen through chamfers: limits and the carried second curve, poles and the
// parameter correction, counts, the borders in the parameter plane, the insertion of points, the
// curves on a support, the curve intersection and its shortcut, the carriers, the total duplicate
// and the contact curves made from points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

using blend::Held;

// Follows a blend surface through its chamfer form: two contact curves, each a 2D curve on a
// support surface, joined by v from 0 on the first to 1 on the second, with u running along them.
// At2D reads a 2D curve directly, to compare with what the surface does with it. InsertPoints and
// the intersection calls take their parameters by reference, as starting values and as results, so
// the tests set them again before a new call. The intersection calls answer 1 for a hit, 2 for no
// candidate and -1 for an iterate that is no number. The last tests make the contact curves from
// lists of points and intersect an intersection curve with the blend.
MbCartPoint At2D(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  return p;
}

TEST(SmoothSurface, TakesTheFirstContactCurvesRangeAndCarriesTheSecondOntoIt) {
  // A second 2D curve over 0 .. 5 under a first over 0 .. 2.
  MbCurve2D* second = new MbReparamCurve(*blend::Segment(0, -1, 3, -1), 0.0, 5.0);
  MbCurve2D* first = new MbReparamCurve(*blend::Segment(-1, 0, -1, 3), 0.0, 2.0);
  Held<MbChamferSurface> s(
      new MbChamferSurface(*blend::TopPlane(), *first, *blend::SidePlane(), *second, 1, 1));
  EXPECT_EQ(s->GetUMin(), 0.0);
  EXPECT_EQ(s->GetUMax(), 2.0);
  EXPECT_EQ(s->GetVMin(), 0.0);
  EXPECT_EQ(s->GetVMax(), 1.0);
  EXPECT_FALSE(s->IsUClosed());
  EXPECT_FALSE(s->IsVClosed());
  // The second 2D curve is wrapped so that both contact curves share one u. Code that keeps the
  // pointer it passed in may therefore not find it in the surface again.
  EXPECT_NE(&s->GetCurve2().GetCurve(), second);
  EXPECT_EQ(s->GetCurve2().GetCurve().IsA(), mt_ReparamCurve);
  EXPECT_NEAR(s->GetCurve2().GetTMin(), 0.0, 1e-15);
  EXPECT_NEAR(s->GetCurve2().GetTMax(), 2.0, 1e-15);
  // u = 1 is halfway along 0 to 2, so the wrapped second curve is also halfway: (1.5, -1) on the
  // side plane, which is (0, 1.5, -1) in space.
  testkit::ExpectPoint(testkit::At(*s, 1.0, 1.0), MbCartPoint3D(0, 1.5, -1), 1e-14);
  // Ranges equal within paramRegion leave the 2D curve as it is.
  MbCurve2D* near = new MbReparamCurve(*blend::Segment(0, -1, 3, -1), 0.0, 1.0 + 0.5 * Math3D::paramRegion);
  Held<MbChamferSurface> kept(new MbChamferSurface(*blend::TopPlane(), *blend::Segment(-1, 0, -1, 3),
                                                   *blend::SidePlane(), *near, 1, 1));
  EXPECT_EQ(&kept->GetCurve2().GetCurve(), near);
}

TEST(SmoothSurface, ContactCurvesMeetingAtBothEndsArePolesThatClampU) {
  Held<MbChamferSurface> lens(blend::LensChamfer());
  EXPECT_TRUE(lens->GetPoleUMin());
  EXPECT_TRUE(lens->GetPoleUMax());
  EXPECT_TRUE(lens->IsPole(lens->GetUMin(), 0.5));
  EXPECT_TRUE(lens->IsPole(lens->GetUMax(), 0.5));
  EXPECT_FALSE(lens->IsPole(0.5 * (lens->GetUMin() + lens->GetUMax()), 0.5));
  const double span = lens->GetUMax() - lens->GetUMin();
  // u lies before the range and v above it. Both are corrected in the same call, u to the pole's
  // parameter and v to its nearest limit.
  double u = lens->GetUMin() - 0.3 * span, v = 1.7;
  lens->CheckParam(u, v);
  EXPECT_EQ(u, lens->GetUMin());
  EXPECT_EQ(v, 1.0);
  u = lens->GetUMax() + 0.3 * span;
  v = -2.0;
  lens->CheckParam(u, v);
  EXPECT_EQ(u, lens->GetUMax());
  EXPECT_EQ(v, 0.0);
  // Without poles an out-of-range u is left to the contact curves.
  Held<MbChamferSurface> corner(blend::CornerChamfer());
  EXPECT_FALSE(corner->GetPoleUMin());
  EXPECT_FALSE(corner->GetPoleUMax());
  // The corner chamfer has no poles, so the same call leaves u at -0.25. Callers cannot rely on
  // CheckParam to bring u into range on such a blend.
  u = -0.25;
  v = 0.5;
  corner->CheckParam(u, v);
  EXPECT_EQ(u, -0.25);
  u = 1.5;
  corner->CheckParam(u, v);
  EXPECT_EQ(u, 1.5);
}

TEST(SmoothSurface, AClosedBlendWrapsUAndHasNoPoles) {
  Held<MbChamferSurface> s(blend::ClosedChamfer());
  ASSERT_TRUE(s->IsUClosed());
  EXPECT_FALSE(s->GetPoleUMin());
  EXPECT_FALSE(s->GetPoleUMax());
  const double umin = s->GetUMin(), span = s->GetUMax() - umin;
  struct Case {
    double u, expected;
  };
  // The expected value is the remainder after whole spans are removed: 1.25 spans give 0.25, and
  // -0.25 spans give 0.75. The last case lies a million spans away, and the tolerance is scaled by
  // the span for its rounding.
  const Case cases[] = {
      {s->GetUMax() + 0.25 * span, umin + 0.25 * span},
      {umin - 0.25 * span, umin + 0.75 * span},
      {umin + 1e6 * span + 0.5 * span, umin + 0.5 * span},
  };
  for (const Case& c : cases) {
    double u = c.u, v = 0.5;
    s->CheckParam(u, v);
    EXPECT_NEAR(u, c.expected, 1e-9 * span) << c.u;
  }
  // A value that is no number is left to the contact curves, and the wrap ends.
  double u = std::nan(""), v = 0.5;
  s->CheckParam(u, v);
  EXPECT_TRUE(std::isnan(u));
}

TEST(SmoothSurface, UCountIsTheSpanWithinItsBounds) {
  struct Case {
    double span;
    bool closed;
    int count;
  };
  // The span is cut to a whole number, then held between 4 and 16, or 24 for a closed blend: 9.7
  // gives 9 and 1.0 gives 4. A span of 1e300 does not fit an int, so the bound has to act before
  // the conversion.
  const Case cases[] = {{1.0, false, 4}, {100.0, false, 16}, {100.0, true, 24},
                        {9.7, false, 9}, {1e300, false, 16}, {1e300, true, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    // A circle makes the first contact curve closed and a segment leaves it open. The
    // reparametrisation below then gives either of them the span under test.
    MbCurve2D* a = c.closed ? static_cast<MbCurve2D*>(new MbCircle(MbCartPoint(0, 0), 1.4))
                            : blend::Segment(-1, 0, -1, 3);
    MbCurve2D* first = new MbReparamCurve(*a, 0.0, c.span);
    Held<MbChamferSurface> s(new MbChamferSurface(*blend::Lid(), *first, *blend::SidePlane(),
                                                  *blend::Segment(0, -1, 3, -1), 1, 1));
    EXPECT_EQ(s->IsUClosed(), c.closed);
    EXPECT_EQ(s->GetUCount(), c.count);
    EXPECT_EQ(s->GetVCount(), 2);
  }
}

TEST(SmoothSurface, BoundsRunAlongTheBordersInTheParameterPlane) {
  // Hermite contact curves over 0 .. 3.5: vertices at every whole step and at the end.
  Held<MbChamferSurface> h(blend::HermiteChamfer());
  ASSERT_EQ(h->GetUMax(), 3.5);
  std::unique_ptr<MbCurve2D> bound(h->GetBound(true));
  ASSERT_NE(bound, nullptr);
  ASSERT_EQ(bound->IsA(), mt_Hermit);
  const MbHermit& hb = static_cast<const MbHermit&>(*bound);
  // The last interval is shorter than the rest: the nodes stand at whole steps and then at the
  // end, 3.5.
  const double xs[] = {0.0, 1.0, 2.0, 3.0, 3.5};
  ASSERT_EQ(hb.NodeCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(hb.Node(i).x, xs[i]);
    EXPECT_EQ(hb.Node(i).y, 0.0);
  }
  // The flag picks the border: true runs along v = 0, false along v = 1, with the same u values.
  std::unique_ptr<MbCurve2D> top(h->GetBound(false));
  ASSERT_EQ(top->IsA(), mt_Hermit);
  EXPECT_EQ(static_cast<const MbHermit&>(*top).Node(4).y, 1.0);
  // Polylines give a polyline.
  Held<MbChamferSurface> p(blend::PolylineChamfer());
  std::unique_ptr<MbCurve2D> poly(p->GetBound(true));
  ASSERT_EQ(poly->IsA(), mt_Polyline);
  EXPECT_EQ(static_cast<const MbPolyline&>(*poly).GetPointsCount(), 5);
  // Any other kind: the segment, over [umin, umax].
  Held<MbChamferSurface> c(blend::CornerChamfer());
  // The corner chamfer runs over 0 to 1 in u, which is a segment's own range, so the plain segment
  // will do.
  std::unique_ptr<MbCurve2D> seg(c->GetBound(false));
  EXPECT_EQ(seg->IsA(), mt_LineSegment);
  testkit::ExpectPoint(At2D(*seg, 0.0), MbCartPoint(0, 1), 0.0);
  testkit::ExpectPoint(At2D(*seg, 1.0), MbCartPoint(1, 1), 0.0);
  // Here u runs to 2 pi while a segment runs to 1. The segment is wrapped so that the parameter on
  // the border equals u: pi gives the point (pi, 0).
  Held<MbChamferSurface> cyl(blend::ClosedChamfer());
  std::unique_ptr<MbCurve2D> carried(cyl->GetBound(true));
  EXPECT_EQ(carried->IsA(), mt_ReparamCurve);
  EXPECT_NEAR(carried->GetTMin(), 0.0, 1e-15);
  EXPECT_NEAR(carried->GetTMax(), 2 * M_PI, 1e-12);
  testkit::ExpectPoint(At2D(*carried, M_PI), MbCartPoint(M_PI, 0), 1e-12);
}

// The cast is unchecked, so the contact curve must be a polyline; it is used on surfaces made with
// polylines.
const MbPolyline& Poly(const MbSurfaceCurve& c) { return static_cast<const MbPolyline&>(c.GetCurve()); }

TEST(SmoothSurface, InsertPointsMovesAVertexNearTAndInsertsOneElsewhere) {
  Held<MbChamferSurface> s(blend::PolylineChamfer());
  SArray<double> list1, list2;
  double extra = 0.0;
  // Within 0.005 of vertex 2: the vertex moves, nothing is inserted.
  double t = 2.003;
  MbCartPoint p1(-1.2, 1.5), p2(1.5, -1.2);
  // t is snapped to the vertex it fell on, 2.003 to 2.0, and the snapped value is what goes into
  // the first list. The flag before the second list is false, so that one stays empty.
  ASSERT_TRUE(s->InsertPoints(t, p1, p2, false, extra, true, list1, false, list2));
  EXPECT_EQ(t, 2.0);
  EXPECT_EQ(Poly(s->GetCurve1()).GetPointsCount(), 5);
  testkit::ExpectPoint(Poly(s->GetCurve1()).pointList[2], p1, 0.0);
  testkit::ExpectPoint(Poly(s->GetCurve2()).pointList[2], p2, 0.0);
  ASSERT_EQ(list1.Count(), 1u);
  EXPECT_EQ(list1[0], 2.0);
  EXPECT_EQ(list2.Count(), 0u);
  // At 2.4: a new vertex 3, the parameters after it remapped.
  list1.Flush();
  // These parameters lie in the split interval, after it and before it, so each kind of remapping
  // has an example.
  list1.Add(2.7);
  list1.Add(3.2);
  list1.Add(1.5);
  extra = 2.7;
  t = 2.4;
  MbCartPoint q1(-1.1, 1.8), q2(1.8, -1.1);
  // The first flag asks for extra to be remapped too. The flag for list1 is false, so its old
  // entries are remapped but t is not added, while list2 receives the new t.
  ASSERT_TRUE(s->InsertPoints(t, q1, q2, true, extra, false, list1, true, list2));
  EXPECT_EQ(t, 3.0);
  EXPECT_EQ(s->GetUMax(), 5.0);
  EXPECT_EQ(Poly(s->GetCurve1()).GetPointsCount(), 6);
  testkit::ExpectPoint(Poly(s->GetCurve1()).pointList[3], q1, 0.0);
  testkit::ExpectPoint(Poly(s->GetCurve2()).pointList[3], q2, 0.0);
  // The interval from 2 to 3 is split at 2.4, and the part from 2.4 to 3 becomes 3 to 4. So 2.7
  // maps to 3 + 0.3 / 0.6 = 3.5.
  EXPECT_DOUBLE_EQ(extra, 3.5);
  ASSERT_EQ(list1.Count(), 3u);
  EXPECT_DOUBLE_EQ(list1[0], 3.5);
  // Parameters past the split interval move up by one, 3.2 to 4.2, since one more vertex stands
  // before them. Those before it, such as 1.5, stay.
  EXPECT_DOUBLE_EQ(list1[1], 4.2);
  EXPECT_EQ(list1[2], 1.5);
  ASSERT_EQ(list2.Count(), 1u);
  EXPECT_EQ(list2[0], 3.0);
  // The surface follows the new vertices.
  testkit::ExpectPoint(testkit::At(*s, 3.0, 0.0), MbCartPoint3D(-1.1, 1.8, 0), 1e-15);
}

TEST(SmoothSurface, InsertPointsRefusesUnequalOrEmptyPolylines) {
  // Taken as they are: three vertices against four.
  MbCurve2D* a = blend::Through({{-1, 0}, {-1, 1}, {-1, 2}}, mt_Polyline);
  MbCurve2D* b = blend::Through({{0, -1}, {1, -1}, {1.5, -1}, {2, -1}}, mt_Polyline);
  Held<MbChamferSurface> s(new MbChamferSurface(*new MbSurfaceCurve(*blend::TopPlane(), *a, true),
                                                *new MbSurfaceCurve(*blend::SidePlane(), *b, true), 1, 1));
  ASSERT_EQ(s->GetCurve2().GetCurve().IsA(), mt_Polyline);
  SArray<double> l1, l2;
  double extra = 0.7, t = 0.5;
  MbCartPoint p1(0, 0), p2(0, 0);
  // The counts are compared before anything is changed: after a refusal t, extra, the list and the
  // vertices are as they were.
  EXPECT_FALSE(s->InsertPoints(t, p1, p2, true, extra, true, l1, true, l2));
  EXPECT_EQ(t, 0.5);
  EXPECT_EQ(extra, 0.7);
  EXPECT_EQ(l1.Count(), 0u);
  EXPECT_EQ(Poly(s->GetCurve1()).GetPointsCount(), 3);
  // Two empty polylines: no vertex to take an index modulo.
  Held<MbChamferSurface> e(new MbChamferSurface(*blend::TopPlane(), *new MbPolyline(), *blend::SidePlane(),
                                                *new MbPolyline(), 1, 1));
  // With no vertices there is no interval to find for t, so the call has to refuse before it
  // computes an index.
  EXPECT_FALSE(e->InsertPoints(t, p1, p2, true, extra, true, l1, true, l2));
  EXPECT_EQ(l1.Count(), 0u);
}

TEST(SmoothSurface, InsertPointsPutsSplinePointsAtTheirParameters) {
  Held<MbChamferSurface> s(blend::WavyChamfer());
  const double t0 = 0.5 * (s->GetUMin() + s->GetUMax());
  // Points on the contact curves at t keep the shape and become nodes.
  MbCartPoint p1 = At2D(s->GetCurve1().GetCurve(), t0), p2 = At2D(s->GetCurve2().GetCurve(), t0);
  const MbCartPoint3D before = testkit::At(*s, t0 + 0.1, 0.5);
  SArray<double> l1, l2;
  double extra = 0.0, t = t0;
  ASSERT_TRUE(s->InsertPoints(t, p1, p2, false, extra, true, l1, true, l2));
  // A spline keeps its parameters when it gains a node, so t stays as given, unlike the polyline,
  // where vertices are renumbered.
  EXPECT_EQ(t, t0);
  ASSERT_EQ(l1.Count(), 1u);
  EXPECT_EQ(l1[0], t0);
  ASSERT_EQ(l2.Count(), 1u);
  testkit::ExpectPoint(testkit::At(*s, t0, 0.0), MbCartPoint3D(p1.x, p1.y, 0), 1e-12);
  // An added node on the curve may still bend the spline a little beside it, so the bound is a
  // loose 0.05.
  EXPECT_LT(testkit::At(*s, t0 + 0.1, 0.5).DistanceToPoint(before), 0.05);
  // Other kinds: nothing inserted, t listed.
  Held<MbChamferSurface> c(blend::CornerChamfer());
  l1.Flush();
  t = 0.25;
  // A segment cannot take a vertex, so the points are ignored and the call still succeeds, with t
  // listed. Success therefore does not prove that the curve changed.
  ASSERT_TRUE(c->InsertPoints(t, p1, p2, false, extra, true, l1, false, l2));
  ASSERT_EQ(l1.Count(), 1u);
  EXPECT_EQ(l1[0], 0.25);
  EXPECT_EQ(c->GetCurve1().GetCurve().IsA(), mt_LineSegment);
}

TEST(SmoothSurface, IsSameSurfaceFindsTheSupportACurveLiesOn) {
  Held<MbChamferSurface> s(blend::CornerChamfer());
  struct Case {
    MbSurface* surface;
    bool on;
    double v;
  };
  MbPlane* other = new MbPlane(MbCartPoint3D(0, 0, 5), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1));
  Held<MbPlane> keep(other);
  Held<MbPlane> sideCopy(blend::SidePlane()); // IsSame with the second support, another object
  // v is set to the border on the matching support, 0 for the first and 1 for the second. The
  // copied side plane matches by IsSame although it is another object, and the unrelated plane
  // leaves v at 0.3.
  const Case cases[] = {
      {const_cast<MbSurface*>(&s->GetCurve1().GetSurface()), true, 0.0},
      {const_cast<MbSurface*>(&s->GetCurve2().GetSurface()), true, 1.0},
      {sideCopy.obj, true, 1.0},
      {other, false, 0.3},
  };
  for (const Case& c : cases) {
    Held<MbSurfaceCurve> on(new MbSurfaceCurve(*c.surface, *blend::Segment(0, 0, 1, 1), true));
    double u = 0.4, v = 0.3, t = 0.6;
    EXPECT_EQ(s->IsSameSurface(*on, u, v, t), c.on);
    EXPECT_EQ(v, c.v);
    EXPECT_EQ(u, 0.4);
    EXPECT_EQ(t, 0.6);
  }
  // Neither a surface curve nor an intersection curve.
  Held<MbLineSegment3D> line(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1)));
  double u = 0.4, v = 0.3, t = 0.6;
  EXPECT_FALSE(s->IsSameSurface(*line, u, v, t));
  EXPECT_EQ(v, 0.3);
  // No intersection curve exists yet: the shortcut's tangency answers "no candidate".
  EXPECT_EQ(s->TangentIntersection(*line, 8, u, v, t, false, false), 2);
  // v on a border is not enough to name a contact: the answer is still 2, and u and t stay as they
  // were.
  v = 0.0;
  EXPECT_EQ(s->TangentIntersection(*line, 8, u, v, t, false, false), 2);
  EXPECT_EQ(u, 0.4);
  EXPECT_EQ(t, 0.6);
}

TEST(SmoothSurface, CurveIntersectNewtonMeetsLinesAtTheClosedForm) {
  // The corner chamfer lies in x + z = -1: P(u, v) = (v - 1, 3u, -v).
  Held<MbChamferSurface> s(blend::CornerChamfer());
  struct Case {
    MbCartPoint3D a, b;
    double u, v, t;
  };
  // Put the line into x + z = -1. In the first case z = 2 - 4t must be -0.5, so t = 0.625, and v =
  // 0.5 and u = 1/3 follow from x and y. In the third, -0.1 - 1.6t = -1 gives t = 0.5625, then x =
  // -0.45 gives v = 0.55 and y = 1.65 gives u = 0.55.
  const Case cases[] = {
      {{-0.5, 1, 2}, {-0.5, 1, -2}, 1.0 / 3.0, 0.5, 0.625},
      {{-2, 2.4, 0.5}, {1, 2.4, -1}, 0.8, 0.0, 1.0 / 3.0}, // through the first contact line: v = 0
      {{-0.9, 0.3, 0.8}, {-0.1, 2.7, -1.6}, 0.55, 0.55, 0.5625},
  };
  for (const Case& c : cases) {
    Held<MbLineSegment3D> line(new MbLineSegment3D(c.a, c.b));
    // The same start in the middle serves all three lines, so the solution is not hinted at by the
    // starting values.
    double u = 0.5, v = 0.5, t = 0.5;
    ASSERT_EQ(s->CurveIntersectNewton(*line, Math3D::metricAccuracy, 8, u, v, t, false, false), 1);
    MbCartPoint3D on, at;
    s->_PointOn(u, v, on);
    line->_PointOn(t, at);
    // The two points are evaluated again from the returned parameters, which checks the result in
    // space before the parameters are compared with the closed form.
    EXPECT_LT(on.DistanceToPoint(at), Math3D::metricAccuracy);
    EXPECT_NEAR(u, c.u, 1e-9);
    EXPECT_NEAR(v, c.v, 1e-9);
    EXPECT_NEAR(t, c.t, 1e-9);
  }
}

TEST(SmoothSurface, CurveIntersectNewtonMeetsOtherSurfacesByDenseSampling) {
  Held<MbChamferSurface> s(blend::CylinderChamfer());
  const std::vector<double> r = SplitMixUnits(30, 11);
  for (size_t i = 0; i < r.size(); i += 3) {
    const double u = 0.1 + 0.8 * r[i], v = 0.1 + 0.8 * r[i + 1];
    MbCartPoint3D p;
    MbVector3D n;
    s->_PointOn(u, v, p);
    s->_Normal(u, v, n);
    // The tilt turns the line off the normal by a varying amount, so the hit is oblique but not
    // close to tangent.
    const MbVector3D tilt(0.3 * (r[i + 2] - 0.5), 0.2, 0.1);
    const MbVector3D dir = n + tilt;
    // The line runs from p - dir to p + dir, so it passes through the surface point at its middle
    // and the expected t is 0.5.
    Held<MbLineSegment3D> line(new MbLineSegment3D(p - dir, p + dir));
    // The start is moved by 0.05 in each parameter, so the method has to iterate and cannot just
    // confirm the answer.
    double a = u + 0.05, b = v - 0.05, t = 0.45;
    const int got = s->CurveIntersectNewton(*line, Math3D::metricAccuracy, 8, a, b, t, false, false);
    ASSERT_EQ(got, 1) << i;
    MbCartPoint3D on, at;
    s->_PointOn(a, b, on);
    line->_PointOn(t, at);
    EXPECT_LT(on.DistanceToPoint(at), Math3D::metricAccuracy);
    EXPECT_NEAR(t, 0.5, 1e-6);
  }
}

TEST(SmoothSurface, ACurveOnASupportMeetsTheBlendAlongTheContactCurve) {
  Held<MbChamferSurface> s(blend::CornerChamfer());
  // On the top plane, crossing the contact line x = -1 at y = 1 (u = 1/3) half way.
  Held<MbSurfaceCurve> on(
      new MbSurfaceCurve(s->GetCurve1().GetSurface(), *blend::Segment(-2, 1, 0, 1), true));
  double u = 0.3, v = 0.4, t = 0.4;
  ASSERT_EQ(s->CurveIntersectNewton(*on, Math3D::metricAccuracy, 8, u, v, t, false, false), 1);
  // An exact 0: v is set to the contact curve's border, not approached by iteration as u and t
  // are.
  EXPECT_EQ(v, 0.0);
  EXPECT_NEAR(u, 1.0 / 3.0, 1e-9);
  EXPECT_NEAR(t, 0.5, 1e-9);
  // The same on the second support, crossing z = -1 at y = 2.4.
  Held<MbSurfaceCurve> side(
      new MbSurfaceCurve(s->GetCurve2().GetSurface(), *blend::Segment(2.4, 0, 2.4, -2), true));
  // The side plane's coordinates are y and z, so the segment drops from z = 0 to -2 at y = 2.4. It
  // crosses z = -1 halfway, and y = 3u gives u = 0.8.
  u = 0.7, v = 0.6, t = 0.6;
  ASSERT_EQ(s->CurveIntersectNewton(*side, Math3D::metricAccuracy, 8, u, v, t, false, false), 1);
  EXPECT_EQ(v, 1.0);
  EXPECT_NEAR(u, 0.8, 1e-9);
  EXPECT_NEAR(t, 0.5, 1e-9);
}

TEST(SmoothSurface, TheNewtonsStopOnAnIterateThatIsNoNumber) {
  Held<MbChamferSurface> s(blend::CornerChamfer());
  Held<MbLineSegment3D> line(new MbLineSegment3D(MbCartPoint3D(-0.5, 1, 2), MbCartPoint3D(-0.5, 1, -2)));
  Held<MbSurfaceCurve> on(
      new MbSurfaceCurve(s->GetCurve1().GetSurface(), *blend::Segment(-2, 1, 0, 1), true));
  for (double bad : {std::nan(""), HUGE_VAL}) {
    double u = bad, v = 0.5, t = 0.5;
    // NaN or infinity as a start must end the iteration with -1, so that a caller does not take
    // the parameters for a hit.
    EXPECT_EQ(s->CurveIntersectNewton(*line, Math3D::metricAccuracy, 8, u, v, t, true, true), -1);
    u = 0.3, v = 0.0, t = bad;
    EXPECT_EQ(s->CurveTangentIntersection(*on, Math3D::metricAccuracy, 8, u, v, t, true, true), -1);
    // u was a good value and must survive the failure caused by t.
    EXPECT_EQ(u, 0.3);
  }
}

TEST(SmoothSurface, AddCarriersListsEachSupportOnceAndEndsOnACycle) {
  Held<MbChamferSurface> a(blend::CornerChamfer());
  // A chamfer standing on a and on another plane.
  Held<MbPlane> far(new MbPlane(MbCartPoint3D(0, 0, 5), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  Held<MbChamferSurface> b(
      new MbChamferSurface(*a, *blend::Segment(0, 0.5, 1, 0.5), *far, *blend::Segment(0, 0, 1, 0), 1, 1));
  PArray<MbSurface> list(0, 1, false);
  b->AddCarriers(list);
  // The blend's own supports come first, then the supports of the chamfer it stands on: the order
  // goes level by level, not down one branch.
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list[0], a.obj);
  EXPECT_EQ(list[1], far.obj);
  EXPECT_EQ(list[2], &a->GetCurve1().GetSurface());
  EXPECT_EQ(list[3], &a->GetCurve2().GetSurface());
  // Asked again with the list as it is: nothing new.
  b->AddCarriers(list);
  EXPECT_EQ(list.Count(), 4u);
  // A blend put onto itself.
  Held<MbSurface> top(const_cast<MbSurface*>(&a->GetCurve1().GetSurface()));
  ASSERT_TRUE(a->SetCurve1().ChangeSurface(*a));
  PArray<MbSurface> cycle(0, 1, false);
  a->AddCarriers(cycle);
  // The walk meets the surface itself, lists it once and does not enter it again. The other entry
  // is the remaining support.
  ASSERT_EQ(cycle.Count(), 2u);
  EXPECT_EQ(cycle[0], a.obj);
  // The copy must also end on the cycle. Its first support is again a chamfer, but not the source
  // object.
  std::unique_ptr<MbSmoothSurface> copy(a->TotalDuplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(&copy->GetCurve1().GetSurface(), a.obj);
  EXPECT_EQ(copy->GetCurve1().GetSurface().IsA(), gt_ChamferSurface);
  copy.reset();
  // The cycle broken again, so that everything is freed.
  ASSERT_TRUE(a->SetCurve1().ChangeSurface(*top));
}

TEST(SmoothSurface, TotalDuplicateCopiesTheChainOfSupports) {
  Held<MbChamferSurface> a(blend::CornerChamfer());
  Held<MbPlane> far(new MbPlane(MbCartPoint3D(0, 0, 5), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  Held<MbChamferSurface> b(
      new MbChamferSurface(*a, *blend::Segment(0, 0.5, 1, 0.5), *far, *blend::Segment(0, 0, 1, 0), 1, 1));
  std::unique_ptr<MbSmoothSurface> copy(b->TotalDuplicate());
  ASSERT_NE(copy, nullptr);
  // IsSame compares the geometry, and the address checks below show that none of the four supports
  // is shared with the source.
  EXPECT_TRUE(copy->IsSame(*b));
  const MbSurface& s1 = copy->GetCurve1().GetSurface();
  const MbSurface& s2 = copy->GetCurve2().GetSurface();
  EXPECT_NE(&s1, a.obj);
  EXPECT_NE(&s2, far.obj);
  ASSERT_EQ(s1.IsA(), gt_ChamferSurface);
  const MbSmoothSurface& inner = static_cast<const MbSmoothSurface&>(s1);
  EXPECT_NE(&inner.GetCurve1().GetSurface(), &a->GetCurve1().GetSurface());
  EXPECT_NE(&inner.GetCurve2().GetSurface(), &a->GetCurve2().GetSurface());
  EXPECT_TRUE(inner.IsSame(*a));
  // Changing the copy's supports leaves the source as it was.
  const MbCartPoint3D before = testkit::At(*b, 0.5, 0.5);
  // The const is cast away to move the copied planes. This is how the test proves that the source
  // does not depend on them.
  MbSmoothSurface& changed = const_cast<MbSmoothSurface&>(inner);
  const_cast<MbSurface&>(changed.GetCurve1().GetSurface()).Move(MbVector3D(0, 0, 7));
  const_cast<MbSurface&>(s2).Move(MbVector3D(1, 0, 0));
  // Changes made to a surface from outside: its curves' caches are refreshed by hand.
  changed.SetCurve1().Refresh();
  copy->SetCurve1().Refresh();
  copy->SetCurve2().Refresh();
  // The tolerance of 0.0 means that the source has not moved at all, while the copy must have
  // moved by more than 0.1.
  testkit::ExpectPoint(testkit::At(*b, 0.5, 0.5), before, 0.0);
  EXPECT_GT(testkit::At(*copy, 0.5, 0.5).DistanceToPoint(before), 0.1);
}

TEST(SmoothSurface, ContactCurvesFromPoints) {
  Held<MbPlane> top(blend::TopPlane());
  Held<MbPlane> side(blend::SidePlane());
  auto list = [](const std::vector<MbCartPoint>& p) {
    SArray<MbCartPoint> l;
    for (const MbCartPoint& q : p) l.Add(q);
    return l;
  };
  MbSurfaceCurve* first = nullptr;
  MbSurfaceCurve* second = nullptr;
  // A coinciding pair: a point curve over the other side's range.
  {
    // Two equal points on one side mean that this side shrinks to a point. The counts may then
    // differ, two against four, because the point curve simply takes over the other side's range.
    SArray<MbCartPoint> a = list({{-1, 1}, {-1, 1}}), b = list({{0, -1}, {1, -1.2}, {2, -0.8}, {3, -1}});
    CreateSmoothContactCurves(*top, a, *side, b, first, second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetCurve().IsA(), mt_PointCurve);
    EXPECT_EQ(second->GetCurve().IsA(), mt_CubicSpline);
    EXPECT_EQ(first->GetTMin(), second->GetTMin());
    EXPECT_EQ(first->GetTMax(), second->GetTMax());
    // The chamfer takes over both contact curves. Where no surface is built from them, as in the
    // next block, they are deleted by hand.
    Held<MbChamferSurface> s(new MbChamferSurface(*first, *second, 1, 1));
    // The first contact curve is a point, so the blend collapses along the whole border v = 0 and
    // along no part of v = 1.
    EXPECT_TRUE(s->GetPoleVMin());
    EXPECT_FALSE(s->GetPoleVMax());
    EXPECT_TRUE(s->IsPole(0.5 * (s->GetUMin() + s->GetUMax()), 0.0));
  }
  {
    SArray<MbCartPoint> a = list({{-1, 0}, {-1, 3}}), b = list({{2, 0}, {2, 0}});
    CreateSmoothContactCurves(*top, a, *side, b, first, second);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCurve().IsA(), mt_LineSegment);
    EXPECT_EQ(second->GetCurve().IsA(), mt_PointCurve);
    delete first;
    delete second;
  }
  // Unequal counts, or too few points: both null.
  for (auto pair : {std::make_pair(list({{-1, 0}, {-1, 1}, {-1, 3}}), list({{0, -1}, {3, -1}})),
                    std::make_pair(list({{-1, 0}}), list({{0, -1}}))}) {
    // Both pointers still hold the addresses deleted above, so the call itself has to set them to
    // null when it refuses the lists.
    CreateSmoothContactCurves(*top, pair.first, *side, pair.second, first, second);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
  }
  // Two points each: segments; more: the smooth curves of one parametrisation, or Bezier curves.
  {
    SArray<MbCartPoint> a = list({{-1, 0}, {-1, 3}}), b = list({{0, -1}, {3, -1}});
    CreateSmoothContactCurves(*top, a, *side, b, first, second);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCurve().IsA(), mt_LineSegment);
    EXPECT_EQ(second->GetCurve().IsA(), mt_LineSegment);
    delete first;
    delete second;
  }
  for (int kind : {24, 13}) {
    // The curve kind is a global setting. It is put back straight after the call and before the
    // ASSERT lines, because a failed ASSERT leaves the test at once and would let the setting leak
    // into later tests.
    const int saved = Math3D::smoothCurveType;
    Math3D::smoothCurveType = kind;
    SArray<MbCartPoint> a = list({{-1, 0}, {-1.2, 1}, {-0.9, 2}, {-1, 3}});
    SArray<MbCartPoint> b = list({{0, -1}, {1, -1.2}, {2, -0.8}, {3, -1}});
    CreateSmoothContactCurves(*top, a, *side, b, first, second);
    Math3D::smoothCurveType = saved;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The setting 13 gives Bezier curves and 24 cubic splines. Both sides must be of the same
    // kind, since they share one parametrisation.
    EXPECT_EQ(first->GetCurve().IsA(), kind == 13 ? mt_Bezier : mt_CubicSpline);
    EXPECT_EQ(second->GetCurve().IsA(), first->GetCurve().IsA());
    // Point k of the lists lies at one parameter on both.
    Held<MbChamferSurface> s(new MbChamferSurface(*first, *second, 1, 1));
    testkit::ExpectPoint(At2D(s->GetCurve1().GetCurve(), s->GetUMin()), a[0], 1e-12);
    testkit::ExpectPoint(At2D(s->GetCurve2().GetCurve(), s->GetUMax()), b[3], 1e-12);
  }
}

// An intersection curve lying on a support meets the blend along that support's contact curve. The
// plane y = 1.5 cuts the top face of the corner chamfer (u = x, v = y) along the line y = 1.5,
// z = 0, which crosses the top contact curve x = -1 at the chamfer's u = 0.5 (P = (-1, 1.5, 0)) and
// the curve's own t = 0.5 (x = -3 + 4t). The same curve with no half on a support is no contact.
TEST(SmoothSurface, IntersectionCurveOnASupportMeetsItsContactCurve) {
  // The curve's two halves are given as lines in the parameter planes of its two surfaces, and
  // both must describe the same points in space: (-3, 1.5) on the top and (-3, 0) on the cutting
  // plane are both (-3, 1.5, 0).
  Held<MbChamferSurface> s(blend::CornerChamfer());
  const MbSurface& top = s->GetCurve1().GetSurface();
  Held<MbPlane> cut(new MbPlane(MbCartPoint3D(0, 1.5, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  Held<MbPlane> away(new MbPlane(MbCartPoint3D(0, 0, 5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbSurfaceIntersectionCurve> onTop(new MbSurfaceIntersectionCurve(
      top, MbCartPoint(-3, 1.5), MbCartPoint(1, 1.5), *cut, MbCartPoint(-3, 0), MbCartPoint(1, 0)));
  Held<MbSurfaceIntersectionCurve> offSupports(new MbSurfaceIntersectionCurve(
      *away, MbCartPoint(-3, 1.5), MbCartPoint(1, 1.5), *cut, MbCartPoint(-3, 5), MbCartPoint(1, 5)));

  double u = 0.4, v = 0.7, t = 0.3;
  ASSERT_TRUE(s->IsSameSurface(*onTop, u, v, t));
  EXPECT_EQ(v, s->GetVMin());
  EXPECT_EQ(u, 0.4);
  EXPECT_EQ(t, 0.3);

  // v enters on the border where IsSameSurface has just put it. From there u moves from 0.4 and t
  // from 0.3 to the crossing at 0.5.
  ASSERT_EQ(s->TangentIntersection(*onTop, 20, u, v, t, false, false), 1);
  EXPECT_NEAR(u, 0.5, 1e-9);
  EXPECT_NEAR(t, 0.5, 1e-9);
  MbCartPoint3D onBlend, onCurve;
  s->PointOn(u, v, onBlend);
  onTop->PointOn(t, onCurve);
  testkit::ExpectPoint(onBlend, MbCartPoint3D(-1, 1.5, 0), 1e-9);
  testkit::ExpectPoint(onCurve, MbCartPoint3D(-1, 1.5, 0), 1e-9);

  u = 0.4, v = s->GetVMin(), t = 0.3;
  EXPECT_EQ(s->CurveTangentIntersection(*onTop, Math3D::metricAccuracy, 20, u, v, t, false, false), 1);
  EXPECT_NEAR(u, 0.5, 1e-9);
  EXPECT_NEAR(t, 0.5, 1e-9);
  // v starts inside the blend, away from the contact curve. The same crossing must be found,
  // judged here by the point in space to 1e-6.
  u = 0.4, v = 0.5, t = 0.3;
  EXPECT_EQ(s->CurveIntersectNewton(*onTop, Math3D::metricAccuracy, 20, u, v, t, false, false), 1);
  s->PointOn(u, v, onBlend);
  testkit::ExpectPoint(onBlend, MbCartPoint3D(-1, 1.5, 0), 1e-6);

  u = 0.4, v = 0.7, t = 0.3;
  EXPECT_FALSE(s->IsSameSurface(*offSupports, u, v, t));
  EXPECT_EQ(v, 0.7);
  // v is put on the border by hand, yet the answer is 2: neither half of this curve lies on a
  // support, so no contact curve is chosen and u and t are left alone.
  v = s->GetVMin();
  EXPECT_EQ(s->TangentIntersection(*offSupports, 20, u, v, t, false, false), 2);
  EXPECT_EQ(u, 0.4);
  EXPECT_EQ(t, 0.3);
}

} // namespace
