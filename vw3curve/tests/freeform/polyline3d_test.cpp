// The polyline: parameters counting vertices, corrected evaluation on open and closed polylines,
// derivatives against finite differences, trimming, editing and the stream record.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

namespace {

using nurbs3d_test::RoundTrip;
using testkit::ExpectPoint;
using testkit::ExpectVector;

// Sides A-B and B-C have length 1, C-D and D-A have length √5, so a parameter that counted length
// instead of vertices would show up in the tests below.
const MbCartPoint3D kA(0, 0, 0), kB(1, 0, 0), kC(1, 1, 0), kD(0, 1, 2);

SArray<MbCartPoint3D> Pts(std::initializer_list<MbCartPoint3D> l) {
  SArray<MbCartPoint3D> a(0, 2);
  for (const MbCartPoint3D& p : l) a.Add(p);
  return a;
}

// p + (q - p) s
MbCartPoint3D Lerp(const MbCartPoint3D& p, const MbCartPoint3D& q, double s) {
  return MbCartPoint3D(p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s, p.z + (q.z - p.z) * s);
}

} // namespace

// An open polyline of n points has n - 1 segments and a closed one has n, the extra one running
// from the last point back to the first. With fewer than two points there is no segment, even when
// the closed flag is set.
TEST(Polyline3D, RangeAndSegmentCountFollowPointsAndClosedFlag) {
  struct Case {
    SArray<MbCartPoint3D> points;
    bool closed;
    int segments;
  } cases[] = {
      {Pts({}), false, 0},
      {Pts({kA}), true, 0},
      {Pts({kA, kB}), false, 1},
      {Pts({kA, kB, kC}), false, 2},
      {Pts({kA, kB, kC, kD}), true, 4},
  };
  for (const Case& c : cases) {
    MbPolyline3D p(c.points, c.closed);
    EXPECT_EQ(p.segmentCount, c.segments);
    EXPECT_EQ(p.GetCount(), c.segments);
    EXPECT_EQ(p.GetTMin(), 0.0);
    EXPECT_EQ(p.GetTMax(), double(c.segments));
    // The count is cast to int before the subtraction, so the empty polyline gives -1 rather than
    // a wrapped unsigned value.
    EXPECT_EQ(p.uppIndex, int(c.points.Count()) - 1);
  }
}

TEST(Polyline3D, VerticesAtIntegersAndUniformAlongSegments) {
  MbPolyline3D p(Pts({kA, kB, kC, kD}), false);
  const MbCartPoint3D v[] = {kA, kB, kC, kD};
  for (int i = 0; i < 4; ++i) {
    // PointOn takes the parameter by reference and may write a corrected value back, so it needs a
    // variable of its own and not the loop counter.
    double t = i;
    MbCartPoint3D q;
    p.PointOn(t, q);
    ExpectPoint(q, v[i], Math3D::paramEpsilon);
  }
  // The point moves linearly within each segment: for i = 1 and s = 0.25 the parameter is 1.25 and
  // the point is (1, 0.25, 0).
  for (double s : {0.25, 0.5, 0.9}) {
    for (int i = 0; i < 3; ++i) {
      double t = i + s;
      MbCartPoint3D q;
      p.PointOn(t, q);
      ExpectPoint(q, Lerp(v[i], v[i + 1], s), Math3D::paramEpsilon);
    }
  }
}

// A closed polyline wraps the parameter by its period, an open one clamps it to the nearer end.
// With period 4, -0.5 becomes 3.5 and 9.25 becomes 1.25 after two turns are taken off. The upper
// end 4.0 stays 4.0 and is not folded to 0, though both give the same point.
TEST(Polyline3D, ParametersOutsideTheRangeAreCorrected) {
  MbPolyline3D open(Pts({kA, kB, kC, kD}), false);
  MbPolyline3D ring(Pts({kA, kB, kC, kD}), true);
  struct Case {
    const MbPolyline3D* curve;
    double t, corrected;
    MbCartPoint3D point;
  } cases[] = {
      {&ring, 4.0, 4.0, kA},
      {&ring, -0.5, 3.5, Lerp(kD, kA, 0.5)},
      {&ring, 9.25, 1.25, Lerp(kB, kC, 0.25)},
      {&open, -0.5, 0.0, kA},
      {&open, 7.0, 3.0, kD},
  };
  for (const Case& c : cases) {
    double t = c.t;
    MbCartPoint3D q;
    c.curve->PointOn(t, q);
    EXPECT_NEAR(t, c.corrected, Math3D::paramEpsilon) << c.t;
    ExpectPoint(q, c.point, Math3D::paramEpsilon);
  }
}

// Without a segment the range is just 0, so any parameter is corrected to 0 and the derivative is
// the zero vector. The single point is marked closed on purpose: the flag must not produce a
// segment from the point to itself.
TEST(Polyline3D, DegeneratePolylinesEvaluateWithoutIndexingMissingPoints) {
  MbPolyline3D empty;
  MbPolyline3D single(Pts({kD}), true);
  for (const MbPolyline3D* c : {&empty, &single}) {
    double t = 3.5;
    MbCartPoint3D q;
    MbVector3D d;
    c->PointOn(t, q);
    EXPECT_EQ(t, 0.0);
    c->FirstDer(t, d);
    ExpectVector(d, 0, 0, 0, 0.0);
  }
  double t = 1.0;
  MbCartPoint3D q;
  // With one point the answer is that point itself, so it is compared without tolerance.
  single.PointOn(t, q);
  ExpectPoint(q, kD, 0.0);
}

TEST(Polyline3D, DerivativesAgreeWithFiniteDifferences) {
  MbPolyline3D p(Pts({kA, kB, kC, kD}), true);
  const double h = 1e-4;
  // These parameters lie well inside segments, so t0 - h and t0 + h fall on the same straight
  // piece. Across a vertex the difference would mix two directions and agree with neither.
  for (double t0 : {0.3, 1.5, 2.2, 3.7}) {
    MbCartPoint3D a, b;
    p._PointOn(t0 - h, a);
    p._PointOn(t0 + h, b);
    // On a straight segment the central difference equals the derivative up to rounding. At 3.7,
    // on the closing segment, it is A - D = (0, -1, -2).
    MbVector3D fd((b.x - a.x) / (2 * h), (b.y - a.y) / (2 * h), (b.z - a.z) / (2 * h));
    double t = t0;
    MbVector3D d, d2, d3;
    p.FirstDer(t, d);
    ExpectVector(d, fd, Math3D::metricPrecision);
    p.SecondDer(t, d2);
    p.ThirdDer(t, d3);
    // The curve is linear in the parameter on each segment, so the higher derivatives are exactly
    // zero and need no tolerance.
    ExpectVector(d2, 0, 0, 0, 0.0);
    ExpectVector(d3, 0, 0, 0, 0.0);
  }
}

// The upper end may exceed the period: 5.5 on this ring is 1.5 one turn later. The vertices passed
// are those at 3, 4 (vertex 0) and 5 (vertex 1), with an interpolated point added at each end.
TEST(Polyline3D, TrimmGathersTheVerticesBetweenTheEnds) {
  MbPolyline3D ring(Pts({kA, kB, kC, kD}), true);
  SArray<MbCartPoint3D> out(0, 2);
  ring.Trimm(out, 2.5, 5.5);
  const MbCartPoint3D want[] = {Lerp(kC, kD, 0.5), kD, kA, kB, Lerp(kB, kC, 0.5)};
  ASSERT_EQ(out.Count(), 5u);
  for (unsigned i = 0; i < 5; ++i) ExpectPoint(out[i], want[i], Math3D::paramEpsilon);
}

// The caller owns the curve TrimmBreak returns. The same stretch is asked for in both directions:
// its length must agree and its ends must change places.
TEST(Polyline3D, TrimmBreakGivesThePieceEitherWay) {
  MbPolyline3D open(Pts({kA, kB, kC, kD}), false);
  for (int sense : {1, -1}) {
    // backwards the piece runs from t1 down to t2
    std::unique_ptr<MbCurve3D> piece(sense > 0 ? open.TrimmBreak(0.5, 2.5, sense)
                                               : open.TrimmBreak(2.5, 0.5, sense));
    ASSERT_NE(piece, nullptr);
    // The piece is asked for its own range, because its kind, and with it its parameters, depends
    // on where the ends fall.
    double lo = piece->GetTMin(), hi = piece->GetTMax();
    MbCartPoint3D a, b;
    piece->PointOn(lo, a);
    piece->PointOn(hi, b);
    const MbCartPoint3D s = Lerp(kA, kB, 0.5), e = Lerp(kC, kD, 0.5);
    ExpectPoint(a, sense > 0 ? s : e, Math3D::paramEpsilon);
    ExpectPoint(b, sense > 0 ? e : s, Math3D::paramEpsilon);
    // Half of A-B, all of B-C and half of C-D: 0.5 + 1 + 0.5·√5, about 2.618.
    EXPECT_NEAR(piece->GetMetricLength(), 0.5 + 1.0 + 0.5 * kC.DistanceToPoint(kD), Math3D::paramEpsilon);
  }
  // a pair the range refuses still gives the segment between its ends
  std::unique_ptr<MbCurve3D> seg(open.TrimmBreak(2.0, 1.0, 1));
  ASSERT_NE(seg, nullptr);
  // On an open polyline 2.0 to 1.0 cannot be walked forwards, so the result is the straight
  // segment from C to B, of length 1.
  EXPECT_EQ(seg->IsA(), gt_LineSegment3D);
  EXPECT_NEAR(seg->GetMetricLength(), 1.0, Math3D::paramEpsilon);
  // Without points there is no end to join, and the answer is null.
  EXPECT_EQ(MbPolyline3D().TrimmBreak(0.0, 1.0, 1), nullptr);
}

// The segment count has to follow each edit at once, since the parameter range is taken from it.
// Closing three points adds the side C-A (3), a point added while closed adds one more (4), and
// opening takes the closing side away (3).
TEST(Polyline3D, EditingAndClosingKeepTheSegmentCount) {
  MbPolyline3D p(Pts({kA, kB, kC}), false);
  p.SetClosed(true);
  EXPECT_EQ(p.segmentCount, 3);
  p.AddPoint(kD);
  EXPECT_EQ(p.segmentCount, 4);
  p.SetClosed(false);
  EXPECT_EQ(p.segmentCount, 3);
  p.RemovePoints();
  EXPECT_EQ(p.segmentCount, 0);
}

// A difference in the closed flag alone, or in one point alone, is enough to make two polylines
// differ. SetEqual must remove such a difference.
TEST(Polyline3D, SameAndEqualCompareEveryField) {
  MbPolyline3D p(Pts({kA, kB, kC}), false);
  MbPolyline3D q(p);
  EXPECT_TRUE(p.IsSame(q));
  q.SetClosed(true);
  EXPECT_FALSE(p.IsSame(q));
  MbPolyline3D r(Pts({kA, kB, kD}), false);
  EXPECT_FALSE(p.IsSame(r));
  EXPECT_TRUE(r.SetEqual(p));
  EXPECT_TRUE(r.IsSame(p));
  // Reversing an open polyline swaps its ends, so parameter 0 now gives C. A closed one keeps its
  // first vertex instead, which a later test checks.
  p.Inverse();
  double t = 0.0;
  MbCartPoint3D s;
  p.PointOn(t, s);
  ExpectPoint(s, kC, 0.0);
}

// RoundTrip hands back a new object that the caller owns. The empty curve is included because it
// has to come back as an object without points and not as null.
TEST(Polyline3D, StreamRoundTripKeepsTheCurve) {
  MbPolyline3D cases[] = {MbPolyline3D(), MbPolyline3D(Pts({kA, kB, kC}), false),
                          MbPolyline3D(Pts({kA, kB, kC, kD}), true)};
  for (const MbPolyline3D& c : cases) {
    uint32_t err = 0;
    std::unique_ptr<MbPolyline3D> r(RoundTrip(c, &err));
    ASSERT_NE(r, nullptr);
    // Bits inside tapeNoFailureMask may be set after a good reading; a bit outside it counts as a
    // failure.
    EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
    EXPECT_TRUE(r->IsSame(c));
  }
}

// The field is public, so the disagreement can be written straight into the record: three open
// points make 2 segments, not 1000. The reader must report a bad object and still return a curve,
// emptied so that its count matches its points again.
TEST(Polyline3D, HostileSegmentCountReadsAsAnEmptyCurve) {
  MbPolyline3D c(Pts({kA, kB, kC}), false);
  c.segmentCount = 1000; // disagrees with the points
  uint32_t err = 0;
  std::unique_ptr<MbPolyline3D> r(RoundTrip(c, &err));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(err & tapeBadObject, 0u);
  EXPECT_EQ(r->GetPointsCount(), 0);
  EXPECT_EQ(r->segmentCount, 0);
}

// A spline of order 2 is itself a polyline, so it can follow the curve parameter for parameter.
// For the closed case the first point is repeated at the end and the spline stays open: three
// vertices give 3 segments and 4 control points.
TEST(Polyline3D, NurbsOfOrderTwoFollowsThePolyline) {
  for (bool cls : {false, true}) {
    MbPolyline3D p(Pts({kA, kB, kC}), cls);
    MbNurbs3D n;
    ASSERT_TRUE(p.Nurbs(n, false));
    EXPECT_EQ(n.order, 2);
    EXPECT_FALSE(n.closed);
    EXPECT_EQ(n.GetPointsCount(), p.segmentCount + 1);
    EXPECT_NEAR(n.GetTMin(), 0.0, Math3D::paramEpsilon);
    EXPECT_NEAR(n.GetTMax(), p.GetTMax(), Math3D::paramEpsilon);
    // Quarter steps meet each vertex and three points between neighbours, the upper end included.
    for (int i = 0; i <= 4 * p.segmentCount; ++i) {
      // Each curve gets its own copy of the parameter, so a correction made by one cannot hide a
      // wrong range in the other.
      double t = 0.25 * i, u = t;
      MbCartPoint3D a, b;
      p.PointOn(t, a);
      n.PointOn(u, b);
      ExpectPoint(b, a, Math3D::paramEpsilon);
    }
  }
  MbNurbs3D n;
  EXPECT_FALSE(MbPolyline3D().Nurbs(n, false));
}

TEST(Polyline3D, BoxIsTheBoxOfTheVertices) {
  MbPolyline3D p(Pts({kA, kB, kC, kD}), true);
  MbCube box;
  p.GetGabarit(box);
  ExpectPoint(box.pmin, 0, 0, 0, 0.0);
  ExpectPoint(box.pmax, 1, 1, 2, 0.0);
  p.Move(MbVector3D(1, 2, 3));
  // The same box variable is passed again, so the result has to replace the old box and not grow
  // it: a union with the earlier one would keep (0, 0, 0) as its lower corner. It also shows that
  // the box follows the moved points.
  p.GetGabarit(box);
  ExpectPoint(box.pmin, 1, 2, 3, 0.0);
  ExpectPoint(box.pmax, 2, 3, 5, 0.0);
  MbPolyline3D empty;
  // The box holds the previous result here, so an empty polyline must clear it rather than leave
  // it untouched.
  empty.GetGabarit(box);
  EXPECT_TRUE(box.IsEmpty());
}

namespace {

// Takes the parameter by value, so a correction by PointOn stays in here and calls can be nested
// in expressions.
MbCartPoint3D At3(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// The polyline's nearest distance to p by dense sampling of every segment.
double SampledDistance(const MbPolyline3D& c, const MbCartPoint3D& p, double* where = nullptr) {
  // The samples lie on the curve, so the result is never below the true distance except by
  // rounding. c needs at least one segment, because the parameter is divided by n. 1e300 is larger
  // than any distance in these tests.
  double best = 1e300;
  const int n = 2000 * c.segmentCount;
  for (int i = 0; i <= n; ++i) {
    double t = c.GetTMax() * i / n;
    double d = At3(c, t).DistanceToPoint(p);
    if (d < best) {
      best = d;
      if (where != nullptr) *where = t;
    }
  }
  return best;
}

} // namespace

// This constructor filters its input, unlike the one taking an array object, which keeps a lone
// point.
TEST(Polyline3D, PlainArrayDropsNearDuplicateNeighbours) {
  // An offset of half absEpsilon in all three coordinates is a distance of about 0.87 absEpsilon,
  // so the point is a duplicate whether coordinates or distances are compared.
  const double e = 0.5 * Math3D::absEpsilon;
  {
    MbCartPoint3D a[] = {kA, MbCartPoint3D(e, -e, e), kB};
    MbPolyline3D p(a, 3, false);
    ASSERT_EQ(p.GetPointsCount(), 2);
    EXPECT_EQ(p.segmentCount, 1);
    ExpectPoint(p.pointList[1], kB, 0.0);
  }
  {
    // each point is compared with its input predecessor: a slow drift keeps only the first
    MbCartPoint3D a[] = {kA, MbCartPoint3D(e, 0, 0), MbCartPoint3D(2 * e, 0, 0), MbCartPoint3D(3 * e, 0, 0)};
    // The last point is 1.5 absEpsilon from the first and is dropped all the same, because it is
    // only half absEpsilon from its predecessor.
    MbPolyline3D p(a, 4, true);
    EXPECT_EQ(p.GetPointsCount(), 1);
    EXPECT_EQ(p.segmentCount, 0);
    EXPECT_EQ(p.GetTMax(), 0.0);
  }
  {
    MbCartPoint3D a[] = {kA, kB, kC};
    MbPolyline3D p(a, 3, true);
    EXPECT_EQ(p.segmentCount, 3);
    EXPECT_TRUE(p.IsClosed());
  }
  // One point or a null array gives an empty polyline, whatever count is stated.
  MbPolyline3D one(&kA, 1, false);
  EXPECT_EQ(one.GetPointsCount(), 0);
  EXPECT_EQ(MbPolyline3D(nullptr, 5, false).GetPointsCount(), 0);
}

// At a vertex the direction jumps, and the derivative is that of the segment arriving there: at
// 2.0 it is C - B, not D - C. Parameter 0 of an open polyline has no arriving segment and uses the
// first one.
TEST(Polyline3D, VertexBelongsToTheSegmentEndingThere) {
  MbPolyline3D p(Pts({kA, kB, kC, kD}), false);
  struct Case {
    double t;
    MbVector3D der;
  } cases[] = {{0.0, kB - kA}, {1.0, kB - kA}, {2.0, kC - kB}, {2.5, kD - kC}, {3.0, kD - kC}};
  for (const Case& c : cases) {
    double t = c.t;
    MbVector3D d;
    p.FirstDer(t, d);
    ExpectVector(d, c.der, 0.0);
  }
  MbPolyline3D ring(Pts({kA, kB, kC, kD}), true);
  double t = 4.0;
  MbCartPoint3D q;
  MbVector3D d;
  ring.PointOn(t, q);
  ExpectPoint(q, kA, Math3D::paramEpsilon);
  // On the ring 4.0 is kept as the end of the closing segment, so the direction is A - D. Folding
  // it to 0 would change which segment answers.
  t = 4.0;
  ring.FirstDer(t, d);
  ExpectVector(d, kA - kD, 0.0);
  t = -0.5;
  ring.PointOn(t, q);
  EXPECT_DOUBLE_EQ(t, 3.5);
  ExpectPoint(q, Lerp(kD, kA, 0.5), Math3D::paramEpsilon);
}

// The step ends a little beyond the next vertex, so that the following evaluation falls on the
// next segment: from 1.3 it is 0.7 and a small excess. Near a vertex, as at 1.999, the short
// remainder is raised to paramDeltaMin so that a walk always advances. From a vertex the step
// spans the whole following segment.
TEST(Polyline3D, StepsCarryJustPastTheNextVertex) {
  MbPolyline3D p(Pts({kA, kB, kC, kD}), false);
  EXPECT_NEAR(p.Step(1.3, 0.1), 0.7 + 1e-8, 1e-15);
  EXPECT_EQ(p.Step(1.999, 0.1), Math3D::paramDeltaMin);
  EXPECT_NEAR(p.Step(1.0, 0.1), 1.0 + 1e-8, 1e-15);
  EXPECT_NEAR(p.DeviationStep(1.3, 0.1), 0.7 + Math3D::paramRegion, 1e-15);
  EXPECT_EQ(p.DeviationStep(2.9999, 0.1), Math3D::paramDeltaMin);
}

TEST(Polyline3D, TrimmBreakKindsFollowTheEnds) {
  const MbCartPoint3D kE(2, 1, 2);
  MbPolyline3D open(Pts({kA, kB, kC, kD, kE}), false);
  {
    // Both ends are vertices, so the piece can be a polyline again: B, C, D.
    std::unique_ptr<MbCurve3D> c(open.TrimmBreak(1, 3, 1));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->IsA(), gt_Polyline3D);
    const MbPolyline3D& q = static_cast<const MbPolyline3D&>(*c);
    ASSERT_EQ(q.GetPointsCount(), 3);
    ExpectPoint(q.pointList[0], kB, 0.0);
    ExpectPoint(q.pointList[2], kD, 0.0);
  }
  {
    // An end inside a segment would shift the vertices off the integers in a polyline, so the
    // piece is a spline of order 2 instead.
    std::unique_ptr<MbCurve3D> c(open.TrimmBreak(1.5, 3, 1));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->IsA(), gt_Nurbs3D);
    const MbNurbs3D& n = static_cast<const MbNurbs3D&>(*c);
    EXPECT_EQ(n.order, 2);
    ExpectPoint(n.pointList[0], Lerp(kB, kC, 0.5), Math3D::paramEpsilon);
    for (int i = 0; i <= 30; ++i) {
      // The spline keeps the parameters of the curve it was cut from, 1.5 to 3, which lets both be
      // evaluated at the same t.
      double t = 1.5 + 1.5 * i / 30;
      ExpectPoint(At3(n, t), At3(open, t), Math3D::paramEpsilon);
    }
  }
  MbPolyline3D ring(Pts({kA, kB, kC, kD}), true);
  {
    // The full range forwards gives the ring itself, and backwards the same closed curve as
    // Inverse gives, starting vertex included.
    std::unique_ptr<MbCurve3D> same(ring.TrimmBreak(0, 4, 1)), back(ring.TrimmBreak(4, 0, -1));
    ASSERT_NE(same, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(same->IsSame(ring));
    MbPolyline3D rev(ring);
    rev.Inverse();
    EXPECT_TRUE(back->IsSame(rev));
  }
  {
    // through the seam between vertices: 3, 0, 1
    std::unique_ptr<MbCurve3D> c(ring.TrimmBreak(3, 1, 1));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->IsA(), gt_Polyline3D);
    const MbPolyline3D& q = static_cast<const MbPolyline3D&>(*c);
    ASSERT_EQ(q.GetPointsCount(), 3);
    // Passing through the seam does not make the piece closed; it still has two separate ends.
    EXPECT_FALSE(q.IsClosed());
    ExpectPoint(q.pointList[0], kD, 0.0);
    ExpectPoint(q.pointList[1], kA, 0.0);
    ExpectPoint(q.pointList[2], kB, 0.0);
  }
  {
    // a whole turn from vertex 2 is the closed polyline started there
    std::unique_ptr<MbCurve3D> c(ring.TrimmBreak(2, 2, 1));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->IsA(), gt_Polyline3D);
    const MbPolyline3D& q = static_cast<const MbPolyline3D&>(*c);
    // Closing is expressed by the flag, so the starting vertex is not repeated: C, D, A, B.
    ASSERT_EQ(q.GetPointsCount(), 4);
    EXPECT_TRUE(q.IsClosed());
    ExpectPoint(q.pointList[0], kC, 0.0);
    ExpectPoint(q.pointList[3], kB, 0.0);
  }
}

TEST(Polyline3D, NurbsPiecesTraceThePolyline) {
  const MbCartPoint3D kE(2, 1, 2);
  MbPolyline3D three(Pts({kA, kB, kC}), true);
  MbNurbs3D whole;
  ASSERT_TRUE(three.Nurbs(whole, false));
  EXPECT_EQ(whole.GetPointsCount(), 4);
  // Order 2 with 4 control points needs 6 knots. The doubled end knots make the spline start and
  // finish on its end points, and the inner knots are the vertex parameters.
  const double knots[] = {0, 0, 1, 2, 3, 3};
  ASSERT_EQ(whole.knots.Count(), 6u);
  for (unsigned i = 0; i < 6; ++i) EXPECT_NEAR(whole.knots[i], knots[i], Math3D::paramEpsilon);

  struct Case {
    bool closed;
    double t1, t2;
    int sense;
  } cases[] = {{false, 0.5, 3.25, 1}, {false, 3.25, 0.5, -1}, {true, 2.5, 1.25, 1}, {true, 3.75, 0.5, 1},
               {true, 1.25, 3.5, -1}, {true, 0.3, 0.3, 1},    {false, 1.0, 2.0, 1}};
  // With five vertices the closed period is 5. From 2.5 forwards to 1.25 the piece passes the seam
  // and spans 3.75, from 1.25 backwards to 3.5 it spans 2.75, and equal ends such as 0.3 and 0.3
  // mean one whole turn.
  for (const Case& c : cases) {
    MbPolyline3D p(Pts({kA, kB, kC, kD, kE}), c.closed);
    MbNurbs3D n;
    ASSERT_TRUE(p.Nurbs(n, c.t1, c.t2, c.sense, false)) << c.t1 << " " << c.t2;
    // the ends are the polyline's points at t1 and t2, and every point lies on the polyline
    ExpectPoint(At3(n, n.GetTMin()), At3(p, c.t1), Math3D::paramEpsilon);
    ExpectPoint(At3(n, n.GetTMax()), At3(p, c.t2), Math3D::paramEpsilon);
    for (int i = 0; i <= 40; ++i) {
      const double t = n.GetTMin() + (n.GetTMax() - n.GetTMin()) * i / 40;
      EXPECT_LT(p.DistanceToPoint(At3(n, t)), Math3D::paramEpsilon);
    }
  }
  MbNurbs3D n;
  // An open polyline has no way forwards from 1 to 0, so no spline is made.
  EXPECT_FALSE(MbPolyline3D(Pts({kA, kB}), false).Nurbs(n, 1.0, 0.0, 1, false));
}

TEST(Polyline3D, ProjectionsAgreeWithDenseSampling) {
  const MbCartPoint3D kE(2, 1, 2);
  // A fixed seed repeats the same points on each run with the same library. The coordinates range
  // from -0.5 to 2.5, which surrounds the curve on all sides.
  std::srand(19);
  for (bool cls : {false, true}) {
    MbPolyline3D p(Pts({kA, kB, kC, kD, kE}), cls);
    for (int k = 0; k < 20; ++k) {
      MbCartPoint3D q(3.0 * std::rand() / RAND_MAX - 0.5, 3.0 * std::rand() / RAND_MAX - 0.5,
                      3.0 * std::rand() / RAND_MAX - 0.5);
      double where = 0.0;
      const double dense = SampledDistance(p, q, &where);
      double t = 0.0;
      // On a closed polyline the search must succeed. On an open one it may report false, when the
      // nearest foot lies on the extension beyond an end.
      ASSERT_TRUE(p.NearPointProjection(q, t, false) || !cls);
      if (t >= 0.0 && t <= p.GetTMax()) {
        // The longest side, E-A, has length 3 and is sampled every 0.0015, so the nearest sample
        // is off by at most 0.00075. That is why 1e-3 is enough here.
        EXPECT_NEAR(At3(p, t).DistanceToPoint(q), dense, 1e-3);
        EXPECT_NEAR(p.DistanceToPoint(q), dense, 1e-3);
      }
      // Sampling can only overestimate the distance, so this bound holds also when the foot above
      // lies outside the range.
      EXPECT_LE(p.DistanceToPoint(q), dense + Math3D::paramEpsilon);
      // every foot is perpendicular to its segment
      SArray<double> feet(0, 2);
      p.PointProjection(q, feet, false);
      for (double f : feet) {
        double u = f;
        MbVector3D d;
        p.FirstDer(u, d);
        // The product of the two vectors is their dot product, which is zero when the line from
        // the foot to q is perpendicular to the segment.
        EXPECT_NEAR((q - At3(p, f)) * d, 0.0, Math3D::metricRegion);
      }
    }
  }
  MbPolyline3D open(Pts({kA, kB}), false);
  double t = 0.0;
  // The foot of (3, 1, 0) on the line A-B is at x = 3, beyond the range 0 to 1. The call reports
  // false but still stores 3 in t; with the last argument true the extension is accepted.
  EXPECT_FALSE(open.NearPointProjection(MbCartPoint3D(3, 1, 0), t, false));
  EXPECT_DOUBLE_EQ(t, 3.0);
  EXPECT_TRUE(open.NearPointProjection(MbCartPoint3D(3, 1, 0), t, true));
  SArray<double> feet(0, 2);
  open.PointProjection(MbCartPoint3D(-2, 1, 0), feet, true);
  ASSERT_EQ(feet.Count(), 1u);
  EXPECT_DOUBLE_EQ(feet[0], -2.0);
  // Without points the distance stays at a huge value, so a search for a minimum passes over the
  // empty curve.
  EXPECT_EQ(MbPolyline3D().DistanceToPoint(kA), 1e300);
}

TEST(Polyline3D, MapOntoAPlane) {
  const MbPlacement3D xy;
  MbPolyline3D p(Pts({kA, kB, kC, kD}), true);
  std::unique_ptr<MbCurve2D> m(p.GetMap(xy, 0.1, nullptr));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->IsA(), mt_Polyline);
  // The projection drops z, so D = (0, 1, 2) lands on (0, 1), while the closed flag and the number
  // of vertices are kept.
  const MbPolyline& flat = static_cast<const MbPolyline&>(*m);
  EXPECT_TRUE(flat.closed);
  ASSERT_EQ(flat.pointList.Count(), 4u);
  EXPECT_DOUBLE_EQ(flat.pointList[3].x, 0.0);
  EXPECT_DOUBLE_EQ(flat.pointList[3].y, 1.0);
  // The plane point serves as a parameter interval: x is its start and y its end. From 0.5 to 1.5
  // the piece has the points (0.5, 0), (1, 0) and (1, 0.5) and is open.
  MbCartPoint range(0.5, 1.5);
  std::unique_ptr<MbCurve2D> piece(p.GetMap(xy, 0.1, &range));
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->IsA(), mt_Polyline);
  const MbPolyline& pf = static_cast<const MbPolyline&>(*piece);
  EXPECT_FALSE(pf.closed);
  ASSERT_EQ(pf.pointList.Count(), 3u);
  EXPECT_DOUBLE_EQ(pf.pointList[0].x, 0.5);
  EXPECT_DOUBLE_EQ(pf.pointList[2].y, 0.5);
  // straight and confluent images
  MbPolyline3D line(Pts({kA, kB, MbCartPoint3D(2, 0, 0)}), false);
  // The three points lie on one line, so a simpler curve than a polyline is expected.
  std::unique_ptr<MbCurve2D> l(line.GetMap(xy, 0.1, nullptr));
  ASSERT_NE(l, nullptr);
  EXPECT_NE(l->IsA(), mt_Polyline);
  MbPolyline3D up(Pts({kA, MbCartPoint3D(0, 0, 1)}), false);
  // The segment is perpendicular to the plane and its image shrinks to one point, for which no
  // curve is made.
  EXPECT_EQ(up.GetMap(xy, 0.1, nullptr), nullptr);
  EXPECT_EQ(MbPolyline3D().GetMap(xy, 0.1, nullptr), nullptr);
}

TEST(Polyline3D, FromAPlanePolylineKeepsItsLengthOnlyUnderAnOrthonormalPlacement) {
  SArray<MbCartPoint> pts(0, 2);
  pts.Add(MbCartPoint(0, 0));
  pts.Add(MbCartPoint(3, 0));
  pts.Add(MbCartPoint(3, 4));
  MbPolyline flat(pts, false);
  ASSERT_NEAR(flat.GetMetricLength(), 7.0, Math3D::paramEpsilon);
  const MbPlacement3D unit(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false);
  MbPlacement3D stretched = unit;
  stretched.axisX = stretched.axisX * 2.0; // X doubled: lengths along it double
  for (const MbPlacement3D* pl : {&unit, static_cast<const MbPlacement3D*>(&stretched)}) {
    MbPolyline3D a(flat, *pl);
    MbPolyline3D b;
    b.Init(flat, *pl);
    EXPECT_EQ(a.segmentCount, 2);
    EXPECT_EQ(b.segmentCount, 2);
    // The expected length is summed from the placed vertices. Under the stretched placement the
    // sides are 6 and 4, so 10, and a length of 7 carried over from the plane polyline would fail.
    double sum = 0.0;
    for (unsigned i = 0; i + 1 < b.pointList.Count(); ++i)
      sum += b.pointList[i].DistanceToPoint(b.pointList[i + 1]);
    EXPECT_NEAR(a.GetMetricLength(), sum, Math3D::paramEpsilon);
    EXPECT_NEAR(b.GetMetricLength(), sum, Math3D::paramEpsilon);
    MbCartPoint3D q(pts[2], *pl);
    ExpectPoint(b.pointList[2], q, Math3D::paramEpsilon);
  }
}

TEST(Polyline3D, FilletsRoundTheCorners) {
  MbPolyline3D corner(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 1, 0)}), false);
  SArray<double> r(0, 2);
  // An open polyline of three points has one inner corner, so one radius is enough.
  r.Add(0.2);
  std::unique_ptr<MbContour3D> c(corner.MakeFilletCurve(r));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->GetSegmentsCount(), 3u);
  EXPECT_EQ(c->GetSegment(0)->IsA(), gt_LineSegment3D);
  EXPECT_EQ(c->GetSegment(1)->IsA(), gt_Arc3D);
  EXPECT_EQ(c->GetSegment(2)->IsA(), gt_LineSegment3D);
  const MbCurve3D& arc = *c->GetSegment(1);
  // At a right angle the arc touches each side at a distance from the corner equal to the radius:
  // 1 - 0.2 = 0.8. Its centre is then (0.8, 0.2, 0).
  ExpectPoint(At3(*c->GetSegment(0), c->GetSegment(0)->GetTMax()), 0.8, 0, 0, Math3D::paramEpsilon);
  ExpectPoint(At3(arc, arc.GetTMin()), 0.8, 0, 0, Math3D::paramEpsilon);
  ExpectPoint(At3(arc, arc.GetTMax()), 1, 0.2, 0, Math3D::paramEpsilon);
  const MbCartPoint3D mid = At3(arc, 0.5 * (arc.GetTMin() + arc.GetTMax()));
  EXPECT_NEAR(mid.DistanceToPoint(MbCartPoint3D(0.8, 0.2, 0)), 0.2, Math3D::paramEpsilon);
  // Two shortened sides of 0.8 and a quarter of a circle of radius 0.2, about 1.914 in all.
  EXPECT_NEAR(c->GetMetricLength(), 0.8 + 0.8 + 0.25 * 6.283185307179586 * 0.2, Math3D::metricRegion);

  SArray<double> big(0, 2);
  // Radius 2 would need 2 units of each side, and they are 1 long, so the corner stays sharp and
  // the two lines meet there.
  big.Add(2.0);
  std::unique_ptr<MbContour3D> sharp(corner.MakeFilletCurve(big));
  ASSERT_NE(sharp, nullptr);
  EXPECT_EQ(sharp->GetSegmentsCount(), 2u);

  // a closed square rounds all four corners, vertex 0 with the last radius, and reads no point past
  // its end
  MbPolyline3D square(
      Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(0, 1, 0)}),
      true);
  SArray<double> four(0, 2);
  for (int i = 0; i < 4; ++i) four.Add(0.1);
  std::unique_ptr<MbContour3D> ring(square.MakeFilletCurve(four));
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->GetSegmentsCount(), 8u);
  EXPECT_TRUE(ring->IsClosed());
  // Each side loses 0.1 at both ends, and the four quarter arcs add up to one full circle of
  // radius 0.1.
  EXPECT_NEAR(ring->GetMetricLength(), 4 * 0.8 + 6.283185307179586 * 0.1, Math3D::metricRegion);

  SArray<double> few(0, 2);
  few.Add(0.1);
  // Four corners and a single radius: the call refuses and gives null, with no radius reused.
  EXPECT_EQ(square.MakeFilletCurve(few), nullptr);
  // At B the polyline turns straight back on itself, so no arc can touch both sides and the whole
  // result is null. A corner without any turn, below, is no failure: the lines simply join without
  // an arc.
  MbPolyline3D back(Pts({kA, kB, MbCartPoint3D(0.5, 0, 0)}), false);
  EXPECT_EQ(back.MakeFilletCurve(r), nullptr);
  MbPolyline3D straight(Pts({kA, kB, MbCartPoint3D(2, 0, 0)}), false);
  std::unique_ptr<MbContour3D> through(straight.MakeFilletCurve(r));
  ASSERT_NE(through, nullptr);
  EXPECT_EQ(through->GetSegmentsCount(), 2u);
}

// Switching to closed drops the last point, which must repeat the first, and switching back adds
// it again; the count of segments and the range 0 to 3 stay the same. A, B, A is refused, as it
// would leave only two points. Asking for the state the curve already has is refused too.
TEST(Polyline3D, UnClampedSwitchesKeepingTheRange) {
  MbPolyline3D three(Pts({kA, kB, kA}), false);
  EXPECT_FALSE(three.UnClamped(true));
  MbPolyline3D four(Pts({kA, kB, kC, kA}), false);
  EXPECT_FALSE(four.UnClamped(false));
  ASSERT_TRUE(four.UnClamped(true));
  EXPECT_EQ(four.GetPointsCount(), 3);
  EXPECT_TRUE(four.IsClosed());
  EXPECT_EQ(four.GetTMax(), 3.0);
  EXPECT_EQ(four.segmentCount, 3);
  ASSERT_TRUE(four.UnClamped(false));
  EXPECT_EQ(four.GetPointsCount(), 4);
  EXPECT_FALSE(four.IsClosed());
  EXPECT_EQ(four.segmentCount, 3);
  ExpectPoint(four.pointList[3], kA, 0.0);
  MbPolyline3D open(Pts({kA, kB, kC, kD}), false);
  EXPECT_FALSE(open.UnClamped(true)); // its last point does not repeat the first
}

TEST(Polyline3D, BreaksAtEveryVertexAndInverseKeepsTheStart) {
  MbPolyline3D ring(Pts({kA, kB, kC, kD}), true);
  MbBreakInfo info;
  ASSERT_TRUE(ring.GetBreakInfo(info));
  // The end of the range, 4, is not listed, because it is vertex 0 again; the period tells the
  // caller so.
  ASSERT_EQ(info.params.Count(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(info.params[i], double(i));
    EXPECT_EQ(info.items[i].kind, 1);
  }
  EXPECT_TRUE(info.closed);
  EXPECT_EQ(info.period, 4.0);
  const double length = ring.GetMetricLength();
  // Reversal keeps vertex 0 in place and runs the others backwards: A, D, C, B. The parameter 0
  // therefore still names the same point.
  ring.Inverse();
  ExpectPoint(ring.pointList[0], kA, 0.0);
  ExpectPoint(ring.pointList[1], kD, 0.0);
  // The field is read directly to show that the stored length survives the reversal, which does
  // not change it.
  EXPECT_EQ(ring.metricLength, length);
}
