/*
 * Checks the piecewise cubic MbBezier on small point sets whose answers can be worked out by hand.
 * Its pointList holds three points for each node, so node k sits at index 3k + 1 and the curve
 * reaches it at parameter k. ChangePoint takes an index into that list, while InsertPoint,
 * RemovePoint and ChangePole count nodes, and the tests rely on the difference. Reversed, streamed
 * and split curves are compared with the curve they came from.
 */
#include <gtest/gtest.h>

#include "core/containers/parray.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"

using namespace testkit;

TEST(Bezier, NodesAtIndicesOneFourSevenAndAtIntegerParameters) {
  SArray<MbCartPoint> nodes = Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}});
  MbBezier c(nodes, false);
  ASSERT_EQ(c.GetPointsCount(), 12);
  EXPECT_EQ(c.GetTMax(), 3.0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(c.pointList[unsigned(3 * k + 1)] == nodes[unsigned(k)]);
    double t = k;
    MbCartPoint p;
    c.PointOn(t, p);
    EXPECT_TRUE(p == nodes[unsigned(k)]);
  }
  // C1 at the interior nodes: the central difference of the neighbours
  double t = 1.0;
  // At node 1 the expected tangent is ((3, 2) - (0, 0)) / 2 = (1.5, 1).
  MbVector d;
  c.FirstDer(t, d);
  EXPECT_TRUE(d == (nodes[2] - nodes[0]) * 0.5);
  for (double s : {0.3, 1.6, 2.2}) ExpectCorrectingDerivatives(c, s, 1e-6);
}

TEST(Bezier, OneSegmentIsTheCubicOfItsFourPoints) {
  // closed form at u = 1/2
  MbBezier one;
  // The segment uses indices 1 to 4; the two (9, 9) points are the outer handles of the end nodes
  // and must not affect it. The expected middle is (16/8, 18/8) = (2, 2.25).
  one.InitCtrlPoints(Points({{9, 9}, {0, 0}, {1, 3}, {3, 3}, {4, 0}, {9, 9}}), false);
  double h = 0.5;
  MbCartPoint m;
  one.PointOn(h, m);
  EXPECT_TRUE(m == MbCartPoint((0 + 3 * 1 + 3 * 3 + 4) / 8.0, (0 + 9 + 9 + 0) / 8.0));
}

TEST(Bezier, EndsMoveThroughTheirNodeIndices) {
  MbBezier c(Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}}), false);
  // With 12 stored points the last node is at index 10, hence n - 2; index 12 is one past the end
  // and is refused.
  int n = c.GetPointsCount();
  ASSERT_TRUE(c.ChangePoint(1, MbCartPoint(-1, 0)));
  ASSERT_TRUE(c.ChangePoint(n - 2, MbCartPoint(5, 1)));
  double a = c.GetTMin(), b = c.GetTMax();
  MbCartPoint p, q;
  c.PointOn(a, p);
  c.PointOn(b, q);
  EXPECT_TRUE(p == MbCartPoint(-1, 0));
  EXPECT_TRUE(q == MbCartPoint(5, 1));
  EXPECT_FALSE(c.ChangePoint(n, MbCartPoint()));
}

TEST(Bezier, ClosedCurveEndsOnItsStart) {
  MbBezier c(Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true);
  // Four nodes give four segments when closed, the last one running from node 3 back to node 0.
  EXPECT_EQ(c.GetTMax(), 4.0);
  double t = 4.0, z = 0.0;
  MbCartPoint p, q;
  c.PointOn(t, p);
  c.PointOn(z, q);
  EXPECT_TRUE(p == q);
}

TEST(Bezier, InverseRunsThePointsBackwards) {
  MbBezier c(Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true);
  MbBezier inv(c);
  inv.Inverse();
  MbCartPoint p, q;
  for (double s : {0.5, 1.25, 3.0}) {
    // Reversal maps s to 4 - s, so the reversed curve at 1.25 meets the original at 2.75.
    double a = s, b = 4.0 - s;
    inv.PointOn(a, p);
    c.PointOn(b, q);
    EXPECT_NEAR(p.DistanceToPoint(q), 0.0, 1e-12);
  }
}

TEST(Bezier, SmoothPiecesSplitAtCorners) {
  MbBezier c;
  // two segments meeting in a corner at node 1
  c.InitCtrlPoints(Points({{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 2}, {2, 2}}), false);
  PArray<MbCurve2D> pieces(0, 1, true);
  EXPECT_EQ(CreateSmoothFromBezier(c, pieces, true), 2);
  ASSERT_EQ(pieces.Count(), 2u);
  EXPECT_EQ(pieces[0]->IsA(), mt_Nurbs);
  EXPECT_LT(MaxDistance(*pieces[0], c, 0, 1), 1e-12);
  MbBezier smooth(Points({{0, 0}, {1, 2}, {3, 2}}), false);
  PArray<MbCurve2D> one(0, 1, true);
  EXPECT_EQ(CreateSmoothFromBezier(smooth, one, false), 1);
}

TEST(Bezier, StreamRoundTrip) {
  MbBezier c(Points({{0, 0}, {1, 2}, {3, 2}}), false);
  MbBezier* r = RoundTrip(c);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->IsSame(c));
  delete r;
}

TEST(Bezier, OneNodeIsDegenerateAndStaysThere) {
  MbBezier one(Points({{1, 1}}), false);
  EXPECT_TRUE(one.IsDegenerate());
  double t = 0.3;
  MbCartPoint p;
  one.PointOn(t, p);
  EXPECT_TRUE(p == MbCartPoint(1, 1));
}

// Node editing by node index keeps the (left handle, node, right handle) triples together.
TEST(Bezier, NodeEditingKeepsHandleTriples) {
  SArray<MbCartPoint> nodes = Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}});
  for (bool closed : {false, true}) {
    MbBezier b(nodes, closed);
    b.InsertPoint(1, MbCartPoint(0.5, 3.0));
    b.AddPoint(MbCartPoint(5, -1));
    // A negative index puts the node at the front.
    b.InsertPoint(-4, MbCartPoint(-1, 0));
    ASSERT_EQ(b.pointList.Count(), 21u) << closed;
    ASSERT_EQ(b.NodeCount(), 7);
    SArray<MbCartPoint> want = Points({{-1, 0}, {0, 0}, {0.5, 3}, {1, 2}, {3, 2}, {4, 0}, {5, -1}});
    for (int k = 0; k < 7; ++k) {
      double t = k;
      MbCartPoint p;
      b.PointOn(t, p);
      EXPECT_LT(p.DistanceToPoint(want[unsigned(k)]), 1e-12) << closed << " node " << k;
    }
    // Node 2 is stored at 3 * 2 + 1 = 7, and with seven nodes the number 7 is already out of
    // range.
    ASSERT_TRUE(b.ChangePole(2, MbCartPoint(9, 9))); // node 2, its handles along
    EXPECT_TRUE(b.pointList[7] == MbCartPoint(9, 9));
    EXPECT_FALSE(b.ChangePole(7, MbCartPoint(0, 0)));
    b.RemovePoint(0);
    b.RemovePoint(9); // out of range: nothing
    EXPECT_EQ(b.NodeCount(), 6);
    double t = 0;
    MbCartPoint p;
    b.PointOn(t, p);
    EXPECT_LT(p.DistanceToPoint(MbCartPoint(0, 0)), 1e-12);
  }
}
