// The polyline: parameters counting vertices, corrected evaluation on open and closed polylines,
// derivatives against finite differences, trimming, editing and the stream record.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

namespace {

using nurbs3d_test::RoundTrip;
using testkit::ExpectPoint;
using testkit::ExpectVector;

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
    EXPECT_EQ(p.uppIndex, int(c.points.Count()) - 1);
  }
}

TEST(Polyline3D, VerticesAtIntegersAndUniformAlongSegments) {
  MbPolyline3D p(Pts({kA, kB, kC, kD}), false);
  const MbCartPoint3D v[] = {kA, kB, kC, kD};
  for (int i = 0; i < 4; ++i) {
    double t = i;
    MbCartPoint3D q;
    p.PointOn(t, q);
    ExpectPoint(q, v[i], Math3D::paramEpsilon);
  }
  for (double s : {0.25, 0.5, 0.9}) {
    for (int i = 0; i < 3; ++i) {
      double t = i + s;
      MbCartPoint3D q;
      p.PointOn(t, q);
      ExpectPoint(q, Lerp(v[i], v[i + 1], s), Math3D::paramEpsilon);
    }
  }
}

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
  single.PointOn(t, q);
  ExpectPoint(q, kD, 0.0);
}

TEST(Polyline3D, DerivativesAgreeWithFiniteDifferences) {
  MbPolyline3D p(Pts({kA, kB, kC, kD}), true);
  const double h = 1e-4;
  for (double t0 : {0.3, 1.5, 2.2, 3.7}) {
    MbCartPoint3D a, b;
    p._PointOn(t0 - h, a);
    p._PointOn(t0 + h, b);
    MbVector3D fd((b.x - a.x) / (2 * h), (b.y - a.y) / (2 * h), (b.z - a.z) / (2 * h));
    double t = t0;
    MbVector3D d, d2, d3;
    p.FirstDer(t, d);
    ExpectVector(d, fd, Math3D::metricPrecision);
    p.SecondDer(t, d2);
    p.ThirdDer(t, d3);
    ExpectVector(d2, 0, 0, 0, 0.0);
    ExpectVector(d3, 0, 0, 0, 0.0);
  }
}

TEST(Polyline3D, TrimmGathersTheVerticesBetweenTheEnds) {
  MbPolyline3D ring(Pts({kA, kB, kC, kD}), true);
  SArray<MbCartPoint3D> out(0, 2);
  ring.Trimm(out, 2.5, 5.5);
  const MbCartPoint3D want[] = {Lerp(kC, kD, 0.5), kD, kA, kB, Lerp(kB, kC, 0.5)};
  ASSERT_EQ(out.Count(), 5u);
  for (unsigned i = 0; i < 5; ++i) ExpectPoint(out[i], want[i], Math3D::paramEpsilon);
}

TEST(Polyline3D, TrimmBreakGivesThePieceEitherWay) {
  MbPolyline3D open(Pts({kA, kB, kC, kD}), false);
  for (int sense : {1, -1}) {
    std::unique_ptr<MbCurve3D> piece(open.TrimmBreak(0.5, 2.5, sense));
    ASSERT_NE(piece, nullptr);
    double lo = piece->GetTMin(), hi = piece->GetTMax();
    MbCartPoint3D a, b;
    piece->PointOn(lo, a);
    piece->PointOn(hi, b);
    const MbCartPoint3D s = Lerp(kA, kB, 0.5), e = Lerp(kC, kD, 0.5);
    ExpectPoint(a, sense > 0 ? s : e, Math3D::paramEpsilon);
    ExpectPoint(b, sense > 0 ? e : s, Math3D::paramEpsilon);
    EXPECT_NEAR(piece->GetMetricLength(), 0.5 + 1.0 + 0.5 * kC.DistanceToPoint(kD), Math3D::paramEpsilon);
  }
  EXPECT_EQ(open.TrimmBreak(2.0, 1.0, 1), nullptr);
  EXPECT_EQ(MbPolyline3D().TrimmBreak(0.0, 1.0, 1), nullptr);
}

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
  p.Inverse();
  double t = 0.0;
  MbCartPoint3D s;
  p.PointOn(t, s);
  ExpectPoint(s, kC, 0.0);
}

TEST(Polyline3D, StreamRoundTripKeepsTheCurve) {
  MbPolyline3D cases[] = {MbPolyline3D(), MbPolyline3D(Pts({kA, kB, kC}), false),
                          MbPolyline3D(Pts({kA, kB, kC, kD}), true)};
  for (const MbPolyline3D& c : cases) {
    uint32_t err = 0;
    std::unique_ptr<MbPolyline3D> r(RoundTrip(c, &err));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
    EXPECT_TRUE(r->IsSame(c));
  }
}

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
    for (int i = 0; i <= 4 * p.segmentCount; ++i) {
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
  p.GetGabarit(box);
  ExpectPoint(box.pmin, 1, 2, 3, 0.0);
  ExpectPoint(box.pmax, 2, 3, 5, 0.0);
  MbPolyline3D empty;
  empty.GetGabarit(box);
  EXPECT_TRUE(box.IsEmpty());
}
