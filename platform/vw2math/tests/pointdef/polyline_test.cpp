/*
 * Checks polylines on small vertex lists whose results can be worked out by hand: evaluation,
 * length, stepping, editing, conversion, trimming, reversal and streaming. Side k runs over
 * parameters k to k + 1, and a closed polyline has one side more, back to vertex 0. Curves
 * returned by pointer belong to the test, which deletes them.
 */
#include <gtest/gtest.h>

#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"

using namespace testkit;

TEST(Polyline, VertexKAtParameterK) {
  MbPolyline open(Points({{0, 0}, {2, 0}, {2, 1}}), false);
  MbPolyline cl(Points({{0, 0}, {2, 0}, {2, 1}}), true);
  EXPECT_EQ(open.GetTMax(), 2.0);
  EXPECT_EQ(cl.GetTMax(), 3.0);
  struct Case {
    const MbPolyline* c;
    double t;
    MbCartPoint p;
    MbVector d;
  } cases[] = {{&open, 0.5, {1, 0}, {2, 0}},
               {&open, 1.5, {2, 0.5}, {0, 1}},
               {&open, 9.0, {2, 1}, {0, 1}},
               {&cl, 2.5, {1, 0.5}, {-2, -1}},
               {&cl, 3.5, {1, 0}, {2, 0}}};
  // Past its end the open polyline stays at the last vertex with the last side's derivative, so
  // 9.0 gives (2, 1). The closed one wraps, 3.5 counting as 0.5, and 2.5 is halfway along the
  // closing side from (2, 1) to (0, 0).
  for (const Case& c : cases) {
    double t = c.t;
    MbCartPoint p;
    MbVector d, d2;
    c.c->PointOn(t, p);
    c.c->FirstDer(t, d);
    c.c->SecondDer(t, d2);
    EXPECT_TRUE(p == c.p) << c.t;
    EXPECT_TRUE(d == c.d) << c.t;
    EXPECT_TRUE(d2 == MbVector());
  }
}

TEST(Polyline, LengthIsTheSumOfTheSides) {
  MbPolyline open(Points({{0, 0}, {2, 0}, {2, 1}}), false);
  MbPolyline cl(Points({{0, 0}, {2, 0}, {2, 1}}), true);
  EXPECT_DOUBLE_EQ(open.GetMetricLength(), 3.0);
  EXPECT_DOUBLE_EQ(cl.GetMetricLength(), 3.0 + std::sqrt(5.0));
}

TEST(Polyline, StepRunsToTheNextVertex) {
  MbPolyline open(Points({{0, 0}, {2, 0}, {2, 1}}), false);
  // A straight side has no sag, so only the vertex ends the step: 1 - 0.25 = 0.75.
  EXPECT_NEAR(open.Step(0.25, 0.1), 0.75, 1e-12);
}

TEST(Polyline, FewerThanTwoPointsIsDegenerateAndSafe) {
  MbPolyline none(SArray<MbCartPoint>(), false), one(Points({{3, 4}}), false);
  for (const MbPolyline* c : {&none, &one}) {
    EXPECT_TRUE(c->IsDegenerate());
    double t = 0.7;
    MbCartPoint p;
    MbVector d;
    c->PointOn(t, p);
    c->FirstDer(t, d);
    EXPECT_TRUE(d == MbVector());
    // The step stays positive without any side, so a loop that advances by it still ends.
    EXPECT_GE(c->Step(0.0, 0.1), 1e-5);
    EXPECT_EQ(c->Trimmed(0, 1, 1), nullptr);
  }
  double t = 0.0;
  MbCartPoint p;
  one.PointOn(t, p);
  EXPECT_TRUE(p == MbCartPoint(3, 4));
}

TEST(Polyline, EditsDirectlyThenRebuilds) {
  MbPolyline c(Points({{0, 0}, {1, 0}}), false);
  c.pointList.Add(MbCartPoint(1, 1));
  c.closed = true;
  c.Rebuild();
  EXPECT_EQ(c.uppIndex, 2);
  EXPECT_EQ(c.GetTMax(), 3.0);
  // Rebuild leaves a negative length, which no real length can be, so a value from before the edit
  // cannot be taken for the current one.
  EXPECT_LT(c.metricLength, 0.0);
  c.InsertPoint(1, MbCartPoint(0.5, -1));
  EXPECT_EQ(c.GetPointsCount(), 4);
  EXPECT_TRUE(c.pointList[1] == MbCartPoint(0.5, -1));
  EXPECT_FALSE(c.ChangePoint(9, MbCartPoint()));
}

TEST(Polyline, ConversionsKeepTheVertices) {
  MbPolyline c(Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}}), false);
  MbNurbs n;
  ASSERT_TRUE(c.Nurbs(n, false));
  EXPECT_EQ(n.order, 2);
  // An order 2 spline is itself made of straight sides, so it is compared over the whole range;
  // the two smooth curves below bend between vertices and are compared only at them.
  EXPECT_LT(MaxDistance(n, c, 0, 3), 1e-14);
  MbCubicSpline* s = c.CubicSpline();
  MbNurbs* sm = c.SmoothNurbs();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(sm, nullptr);
  for (int k = 0; k < 4; ++k) {
    double t = k, u = k;
    MbCartPoint p, q;
    s->PointOn(t, p);
    sm->PointOn(u, q);
    EXPECT_TRUE(p == c.pointList[unsigned(k)]);
    EXPECT_TRUE(q == c.pointList[unsigned(k)]);
  }
  delete s;
  delete sm;
  MbPolyline cl(Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true);
  ASSERT_TRUE(cl.Nurbs(n, false));
  EXPECT_TRUE(n.closed);
  EXPECT_LT(MaxDistance(n, cl, 0, 4), 1e-14);
}

TEST(Polyline, TrimmedPiecesAreOnThePolyline) {
  MbPolyline cl(Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true);
  // 3.5 is halfway down the closing side, at (0, 1), and 0.5 is (1, 0), so the piece passes vertex
  // 0 and has three points.
  MbCurve2D* piece = cl.Trimmed(3.5, 0.5, 1); // across the seam
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->IsA(), mt_Polyline);
  MbPolyline* pl = static_cast<MbPolyline*>(piece);
  ASSERT_EQ(pl->GetPointsCount(), 3);
  EXPECT_TRUE(pl->pointList[0] == MbCartPoint(0, 1));
  EXPECT_TRUE(pl->pointList[1] == MbCartPoint(0, 0));
  EXPECT_TRUE(pl->pointList[2] == MbCartPoint(1, 0));
  delete piece;
  MbPolyline open(Points({{0, 0}, {1, 0}, {1, 1}}), false);
  // Sense -1 reverses the piece, so it begins at the point of parameter 1.5.
  MbCurve2D* back = open.Trimmed(0.5, 1.5, -1);
  ASSERT_NE(back, nullptr);
  double t = back->GetTMin();
  MbCartPoint p;
  back->PointOn(t, p);
  EXPECT_TRUE(p == MbCartPoint(1, 0.5));
  delete back;
}

TEST(Polyline, InverseTwiceIsTheSame) {
  MbPolyline open(Points({{0, 0}, {1, 0}, {1, 1}}), false);
  MbPolyline inv(open);
  inv.Inverse();
  inv.Inverse();
  EXPECT_TRUE(inv.IsSame(open));
}

TEST(Polyline, StreamRoundTrip) {
  MbPolyline c(Points({{0, 0}, {1, 2}, {3, 2}}), true);
  MbPolyline* r = RoundTrip(c);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->IsSame(c));
  EXPECT_EQ(r->uppIndex, 2);
  delete r;
}
