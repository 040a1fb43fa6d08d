// The composite Bezier curve: the slope rules, the one-sided evaluation at nodes, the closed wrap,
// arcs and circles, node editing, exact pieces, the NURBS forms both ways, the map and the record.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

namespace {

using nurbs3d_test::RoundTrip;
using testkit::ExpectPoint;
using testkit::ExpectVector;

// The nodes are added in order one by one, so repeated points and an empty list pass through
// unchanged and reach the constructor under test as they were written.
SArray<MbCartPoint3D> Pts(std::initializer_list<MbCartPoint3D> l) {
  SArray<MbCartPoint3D> a(0, 2);
  for (const MbCartPoint3D& p : l) a.Add(p);
  return a;
}

// n nodes along a wavy line.
SArray<MbCartPoint3D> Wave(int n) {
  SArray<MbCartPoint3D> a(0, 2);
  // The factor 1 + 0.3 * (i % 2) makes the spacing in x uneven: 0, 1.3, 2, 3.9, 4, 6.5, 6.
  // Neighbouring chords therefore differ in length and direction, and a slope rule that weighted
  // them wrongly would show. The cosine in z keeps the nodes out of one plane.
  for (int i = 0; i < n; ++i)
    a.Add(MbCartPoint3D(i * (1.0 + 0.3 * (i % 2)), std::sin(1.3 * i), 0.3 * std::cos(0.7 * i)));
  return a;
}

// PointOn takes its parameter by reference and writes back the wrapped or clamped value. Taking t
// by value here keeps the caller's loop variable as it was.
MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}
// Like At, this evaluates with its own copy of t. Exactly at a node the result belongs to the
// piece that ends there, so a caller who wants the other side must pass a slightly larger t.
MbVector3D D1(const MbCurve3D& c, double t) {
  MbVector3D v;
  c.FirstDer(t, v);
  return v;
}

// The sub-curve r of Break(ta, tb) (no seam) lies on c: its piece 0 runs over [ta, floor(ta) + 1],
// its inner pieces over whole pieces of c and its last over [floor(tb), tb], each linearly.
void ExpectOnPieces(const MbBezier3D& r, const MbBezier3D& c, double ta, double tb, double tol) {
  std::vector<double> cuts = {ta};
  // Starting at floor(ta) + 1 keeps a start on a node from being cut twice, and the small margin
  // before tb does the same at the end. For (0.5, 3.5) the cuts are 0.5, 1, 2, 3, 3.5, which is
  // four pieces; for (1.0, 3.0) they are 1, 2, 3; for (1.2, 1.7) there are no inner cuts.
  for (double k = std::floor(ta) + 1.0; k < tb - Math3D::lengthEpsilon; k += 1.0) cuts.push_back(k);
  cuts.push_back(tb);
  // This has to hold before the loops, which read cuts[j + 1] for each piece of r. A failure
  // returns from this helper alone, and the calling test goes on.
  ASSERT_EQ(r.nSplines, int(cuts.size()) - 1);
  for (int j = 0; j < r.nSplines; ++j)
    for (int i = 0; i <= 10; ++i) {
      const double u = i / 10.0;
      // Piece j of the result has its own unit parameter, which is stretched over the interval
      // between two cuts. With the cuts 0.5 and 1, u = 0.5 on piece 0 is compared with c at 0.75.
      ExpectPoint(At(r, j + u), At(c, cuts[unsigned(j)] + (cuts[unsigned(j + 1)] - cuts[unsigned(j)]) * u),
                  tol);
    }
}

} // namespace

// Nodes at equal distances on a line have to give thirds of each chord as handles, since then the
// cubic is linear in its parameter. The derivative at the start is 3 * (R0 - P0) = 3 * 1/3 = 1,
// and it stays 1 along both pieces.
TEST(Bezier3D, ThreePointRuleOnALine) {
  MbBezier3D b(Pts({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), false, 0);
  ASSERT_EQ(b.nSplines, 2);
  // Each node k owns three entries: the incoming handle L at 3k, the node P at 3k + 1 and the
  // outgoing handle R at 3k + 2. Three nodes make nine, including L0 and the last R, which no
  // piece of an open curve uses. The indices throughout these tests follow this layout.
  ASSERT_EQ(b.pointList.Count(), 9u);
  EXPECT_NEAR(b.pointList[3].x, 2.0 / 3.0, 1e-15); // L1
  EXPECT_NEAR(b.pointList[5].x, 4.0 / 3.0, 1e-15); // R1
  EXPECT_NEAR(b.pointList[2].x, 1.0 / 3.0, 1e-15); // R0
  EXPECT_NEAR(b.pointList[6].x, 5.0 / 3.0, 1e-15); // L2
  ExpectPoint(At(b, 0.5), 0.5, 0, 0, 1e-15);
  for (double t = 0.0; t <= 2.0; t += 0.1) ExpectVector(D1(b, t), 1, 0, 0, 1e-14);
}

// Nodes so far out that their distances overflow gave controls that were no numbers: the rule is
// of degree one in the chords, so the curve of nodes scaled by 1e200 is the scaled curve.
TEST(Bezier3D, SlopesOfFarNodesAreTheScaledSlopes) {
  // The square of 1e200 is 1e400, beyond the largest double of about 1.8e308, so a length taken as
  // a plain sum of squares becomes infinite and a quotient of two such lengths is NaN.
  const double big = 1e200;
  const std::initializer_list<MbCartPoint3D> unit = {
      {-1, 0, 0}, {1, 1, 0}, {-1, 1, 1}, {1, -1, 1}, {0, -1, 0}};
  std::vector<MbCartPoint3D> far;
  for (const MbCartPoint3D& p : unit) far.push_back(MbCartPoint3D(p.x * big, p.y * big, p.z * big));
  for (int form : {0, 1})
    for (bool closed : {false, true}) {
      SCOPED_TRACE(testing::Message() << form << " " << closed);
      MbBezier3D small(Pts(unit), closed, form);
      MbBezier3D large(Pts({far[0], far[1], far[2], far[3], far[4]}), closed, form);
      ASSERT_EQ(large.pointList.Count(), small.pointList.Count());
      for (unsigned i = 0; i < large.pointList.Count(); ++i) {
        const MbCartPoint3D& p = large.pointList[i];
        const MbCartPoint3D& q = small.pointList[i];
        // The finite check comes before the comparison so that a NaN or infinite control is
        // reported as such, with its index.
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        // Dividing by the scale first brings the control back to the size of the unit curve, so
        // one absolute tolerance serves both.
        ExpectPoint(MbCartPoint3D(p.x / big, p.y / big, p.z / big), q.x, q.y, q.z, Math3D::paramEpsilon);
      }
    }
}

// With two nodes there is no third point to derive a slope from, and both forms must give the same
// handles. They lie two thirds of the chord away from their own node, so they pass each other: R0
// = 1 + 2/3 * 3 = 3 in x, and L1 = 1 + 1/3 * 3 = 2.
TEST(Bezier3D, TwoNodesGiveTheSegment) {
  for (int form : {0, 1}) {
    MbBezier3D b(Pts({{1, 1, 1}, {4, 5, 1}}), false, form);
    EXPECT_EQ(b.nSplines, 1);
    EXPECT_EQ(b.GetTMax(), 1.0);
    ExpectPoint(b.pointList[2], 3, 11.0 / 3.0, 1, 1e-14);
    ExpectPoint(b.pointList[3], 2, 7.0 / 3.0, 1, 1e-14);
    // The end derivative is 3 * (R0 - P0) = 3 * (2, 8/3, 0) = (6, 8, 0), twice the chord (3, 4,
    // 0). The curve is straight but not run at constant speed.
    ExpectVector(D1(b, 0.0), 6, 8, 0, 1e-13);
    ExpectVector(D1(b, 1.0), 6, 8, 0, 1e-13);
    // the controls at 2/3 and 1/3 of the way: the fraction 2 w^2 u + w u^2 + u^3 at u = 1/4
    ExpectPoint(At(b, 0.25), 1.0 + 3.0 * 0.34375, 1.0 + 4.0 * 0.34375, 1, 1e-14);
  }
  MbBezier3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 0, 0));
  // Handles of equal length on the chord put the middle of the piece at the middle of the segment
  // whatever that length is, so this checks the two-point constructor without fixing its handles.
  ExpectPoint(At(seg, 0.5), 1.5, 0, 0, 1e-14);
}

TEST(Bezier3D, ClosedWrapAndOpenClamp) {
  MbBezier3D c(Pts({{0, 0, 0}, {2, 0, 0}, {1, 2, 1}}), true, 0);
  EXPECT_EQ(c.nSplines, 3);
  double t = 3.5;
  MbCartPoint3D p;
  c.PointOn(t, p);
  EXPECT_NEAR(t, 0.5, 1e-15);
  ExpectPoint(p, At(c, 0.5));
  t = -0.5;
  c.PointOn(t, p);
  EXPECT_NEAR(t, 2.5, 1e-15);
  // Around 1e15 doubles are 0.125 apart, so the half is still held, but taking off one period at a
  // time would need over 3e14 steps. The checks ask just for a result inside the range.
  t = 1e15 + 0.5;
  c.PointOn(t, p);
  EXPECT_GE(t, 0.0);
  EXPECT_LE(t, 3.0);
  // the closing piece ends at P0
  ExpectPoint(At(c, 3.0), 0, 0, 0, 1e-14);
  MbBezier3D o(Pts({{0, 0, 0}, {2, 0, 0}, {1, 2, 1}}), false, 0);
  t = -1.0;
  o.PointOn(t, p);
  EXPECT_EQ(t, 0.0);
}

// At a node the two one-sided derivatives may differ in length, and the value at exactly t = 1 has
// to come from the piece that ends there, 3 * (P1 - L1). Just past the node it is 3 * (R1 - P1).
TEST(Bezier3D, NodeDerivativeIsTheEarlierPiecesEnd) {
  MbBezier3D b(Pts({{0, 0, 0}, {1, 0, 0}, {4, 1, 0}, {5, 3, 0}}), false, 0);
  const MbCartPoint3D L1 = b.pointList[3], P1 = b.pointList[4], R1 = b.pointList[5];
  ExpectVector(D1(b, 1.0), (P1 - L1) * 3.0, 1e-13);
  // The wider tolerance covers the change of the derivative over the 1e-7 by which t lies inside
  // the next piece.
  ExpectVector(D1(b, 1.0 + 1e-7), (R1 - P1) * 3.0, 1e-5);
  // This guards the two checks above: if both handles were equal, they would pass whichever piece
  // was evaluated.
  EXPECT_GT(((P1 - L1) - (R1 - P1)).Length(), 0.1);
}

// With no pieces the period is zero, so the closed flag must not lead to a wrap that divides by
// it. One node gives that node at any parameter with a zero derivative, and no nodes give the
// origin.
TEST(Bezier3D, CurveWithoutPiecesStandsAtItsFirstNode) {
  MbBezier3D one(Pts({{1, 2, 3}}), true, 0);
  EXPECT_EQ(one.nSplines, 0);
  double t = 5.0;
  MbCartPoint3D p;
  one.PointOn(t, p);
  ExpectPoint(p, 1, 2, 3);
  ExpectVector(D1(one, 0.3), 0, 0, 0);
  MbBezier3D empty;
  empty.closed = true;
  t = 2.0;
  empty.PointOn(t, p);
  ExpectPoint(p, 0, 0, 0);
  // This is the same upper bound that a regular curve's step keeps to, so a caller that steps
  // along an empty curve still gets a positive, finite step.
  EXPECT_EQ(empty.DeviationStep(0.0, 0.1), 0.25 * Math3D::paramDeltaMax);
  EXPECT_FALSE(empty.Nurbs(*std::make_unique<MbNurbs3D>(), false));
  EXPECT_EQ(empty.TrimmBreak(0, 1, 1), nullptr);
}

// The arcs are approximated piecewise, with at most a quarter turn in each piece. A closed result
// stores one node per piece, 3 * 4 = 12 entries for the circle; an open one stores one node more
// than it has pieces.
TEST(Bezier3D, ArcAndCircleApproximations) {
  MbPlacement3D place;
  MbCircle3D circle(place, 2.0);
  MbBezier3D c;
  c.Init(circle);
  EXPECT_EQ(c.pointList.Count(), 12u);
  EXPECT_EQ(c.nSplines, 4);
  EXPECT_TRUE(c.IsClosed());
  // Each piece takes one unit of parameter, so t = 1 on the Bezier curve corresponds to the angle
  // pi/2 on the circle. At the nodes the two agree to rounding, unlike between them.
  ExpectPoint(At(c, 1.0), At(circle, M_PI / 2.0), 1e-12);
  // the quarter-circle cubic stays within 2.8e-4 of the radius
  for (double t = 0.0; t <= 4.0; t += 0.05) {
    const MbCartPoint3D p = At(c, t);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 2.0 * 2.8e-4);
  }
  // The angles sit on both sides of the limit: exactly a quarter turn still fits in one piece,
  // 0.001 more needs two, and 3.0 is just under a half turn and also takes two.
  for (double angle : {M_PI / 2.0, M_PI / 2.0 + 0.001, 3.0}) {
    MbArc3D arc(place, 1.5, angle);
    MbBezier3D a;
    a.Init(arc);
    EXPECT_EQ(a.nSplines, angle <= M_PI / 2.0 ? 1 : 2);
    EXPECT_FALSE(a.IsClosed());
    ExpectPoint(At(a, 0.0), At(arc, arc.GetTMin()), 1e-12);
    ExpectPoint(At(a, a.GetTMax()), At(arc, arc.GetTMax()), 1e-12);
    EXPECT_EQ(a.pointList.Count(), unsigned(3 * (a.nSplines + 1)));
  }
}

// Closing two nodes is refused and leaves the curve as it was. From three nodes on, closing adds
// the piece back to P0, so the count goes from 2 to 3, and opening drops it again.
TEST(Bezier3D, SetClosedNeedsEnoughPieces) {
  MbBezier3D two(Pts({{0, 0, 0}, {1, 0, 0}}), false, 0);
  two.SetClosed(true);
  EXPECT_FALSE(two.IsClosed());
  EXPECT_EQ(two.nSplines, 1);
  MbBezier3D three(Pts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), false, 0);
  three.SetClosed(true);
  EXPECT_TRUE(three.IsClosed());
  EXPECT_EQ(three.nSplines, 3);
  ExpectPoint(At(three, 3.0), 0, 0, 0, 1e-14);
  three.SetClosed(false);
  EXPECT_EQ(three.nSplines, 2);
}

TEST(Bezier3D, EditsRecomputeOnlyTheDependentSlopes) {
  // form 1, ten nodes: moving node 5 changes the slopes of nodes 3 to 7 only
  MbBezier3D b(Wave(10), false, 1);
  const SArray<MbCartPoint3D> before = b.pointList;
  b.ChangePole(5, MbCartPoint3D(7, 3, 1));
  for (int k = 0; k < 10; ++k) {
    const bool moved = k >= 3 && k <= 7;
    // Offsets 0 and 2 are the two handles of node k. The node itself at offset 1 is left out,
    // because this is about which slopes were computed again.
    for (int i : {0, 2}) {
      const bool same = b.pointList[unsigned(3 * k + i)] == before[unsigned(3 * k + i)];
      // The loop makes a claim about nodes outside 3 to 7. Inside that range nothing is asserted
      // here; the comparison with a freshly built curve below covers those values.
      if (!moved) {
        EXPECT_TRUE(same) << k;
      }
    }
  }
  double t1, t2;
  // Slopes changed at nodes 3 to 7 reshape the pieces next to them, so the curve differs over [2,
  // 8]. GetRuleInterval reports the narrower range of the two pieces that meet at node 5, [4, 6].
  b.GetCurveRuleInterval(5, t1, t2);
  EXPECT_EQ(t1, 2.0);
  EXPECT_EQ(t2, 8.0);
  b.GetRuleInterval(5, t1, t2);
  EXPECT_EQ(t1, 4.0);
  EXPECT_EQ(t2, 6.0);
  // a node edit agrees with building the curve through the edited nodes
  SArray<MbCartPoint3D> nodes = Wave(10);
  nodes[5] = MbCartPoint3D(7, 3, 1);
  MbBezier3D fresh(nodes, false, 1);
  EXPECT_TRUE(fresh.IsSame(b));
  // adding to a closed curve of three nodes recomputes nodes 3, 0 and 2
  MbBezier3D c(Pts({{0, 0, 0}, {2, 0, 0}, {1, 2, 1}}), true, 0);
  c.AddPoint(MbCartPoint3D(-1, 1, 0));
  MbBezier3D d(Pts({{0, 0, 0}, {2, 0, 0}, {1, 2, 1}, {-1, 1, 0}}), true, 0);
  EXPECT_TRUE(c.IsSame(d));
  // insert, remove, change
  MbBezier3D e(Wave(5), false, 0);
  e.InsertPoint(2, MbCartPoint3D(9, 9, 9));
  EXPECT_EQ(e.GetPointsCount(), 6);
  MbCartPoint3D p;
  e.GetPoint(2, p);
  ExpectPoint(p, 9, 9, 9);
  e.RemovePoint(2);
  // Removing the inserted node has to bring back the slopes of its neighbours as well as the node
  // list, or the curve would differ from one built from the five nodes.
  EXPECT_TRUE(e.IsSame(MbBezier3D(Wave(5), false, 0)));
  // After the removal five nodes are left, so index 7 is out of range and is reported by the
  // return value.
  EXPECT_FALSE(e.ChangePoint(7, p));
  EXPECT_TRUE(e.ChangePoint(1, p));
  e.RemovePoints();
  EXPECT_EQ(e.nSplines, 0);
  // uppIndex is the last valid index, so an emptied curve has -1.
  EXPECT_EQ(e.uppIndex, -1);
}

TEST(Bezier3D, NearestNodeTakesTheFirstOfATie) {
  MbBezier3D b(Pts({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}), false, 0);
  EXPECT_EQ(b.GetNearPointIndex(MbCartPoint3D(3, 1, 0)), 3);
  EXPECT_EQ(b.GetNearPointIndex(MbCartPoint3D(3, 5, 0)), 3);
  MbBezier3D tie(Pts({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}, {4, 0, 0}}), false, 0);
  // The nodes at x = 2 and x = 4 are both at distance 1 from the query point, and the earlier
  // index 2 wins. The node at x = 5 stands between them in the list, so a search has to keep the
  // first best across a worse candidate.
  EXPECT_EQ(tie.GetNearPoleIndex(MbCartPoint3D(3, 0, 0)), 2);
  EXPECT_EQ(MbBezier3D().GetNearPointIndex(MbCartPoint3D(0, 0, 0)), -1);
}

// A step may not jump over a node, where the curve can change its bending abruptly. From 0.999 the
// node is 0.001 away, so the step is at most that plus paramDeltaMin, which carries the walk just
// across the node and keeps it from stalling there.
TEST(Bezier3D, StepStopsJustPastTheNextNode) {
  MbBezier3D b(Wave(6), false, 0);
  EXPECT_LE(b.Step(0.999, 0.01), 0.001 + Math3D::paramDeltaMin + 1e-12);
  for (double t = 0.0; t < 5.0; t += 0.3) {
    const double h = b.DeviationStep(t, Math3D::deviateSag);
    EXPECT_GE(h, Math3D::paramDeltaMin);
    EXPECT_LE(h, 0.25 * Math3D::paramDeltaMax);
  }
}

// Reversal maps t to tMax - t. On a closed curve of five pieces, 0 and 5 are the same point, so P0
// has to stay first while the other nodes swap round it. On an open curve with four pieces, the
// last node becomes the first.
TEST(Bezier3D, InverseKeepsTheStartOfAClosedCurve) {
  MbBezier3D c(Wave(5), true, 0);
  MbBezier3D o(c);
  c.Inverse();
  ExpectPoint(At(c, 0.0), At(o, 0.0));
  for (double t = 0.0; t <= 5.0; t += 0.1) ExpectPoint(At(c, 5.0 - t), At(o, t), 1e-12);
  MbBezier3D a(Wave(5), false, 0);
  MbBezier3D ao(a);
  a.Inverse();
  ExpectPoint(At(a, 0.0), At(ao, 4.0));
  for (double t = 0.0; t <= 4.0; t += 0.1) ExpectPoint(At(a, 4.0 - t), At(ao, t), 1e-12);
}

TEST(Bezier3D, BreakCutsExactPieces) {
  MbBezier3D one(Pts({{0, 0, 0}, {1, 2, 0}}), false, 0);
  // Writing the handle directly bends the piece off its chord, so the cut is tried on a real space
  // cubic. No slope rule runs after such an assignment.
  one.pointList[2] = MbCartPoint3D(0, 1, 1);
  MbBezier3D r;
  ASSERT_TRUE(one.Break(r, 0.25, 0.75));
  for (double u : {0.0, 0.5, 1.0}) ExpectPoint(At(r, u), At(one, 0.25 + 0.5 * u), 1e-14);
  MbBezier3D five(Pts({{0, 0, 0}, {1, 0, 0}, {4, 1, 0}, {5, 3, 0}, {6, 2, 1}}), false, 0);
  // The pairs cover cuts from node to node, inside two different pieces, within one piece, over
  // the whole curve, and with just one end on a node.
  struct Case {
    double a, b;
  } cases[] = {{1.0, 3.0}, {0.5, 3.5}, {1.2, 1.7}, {0.0, 4.0}, {2.0, 2.5}, {3.3, 4.0}};
  for (const Case& c : cases) {
    MbBezier3D piece;
    ASSERT_TRUE(five.Break(piece, c.a, c.b));
    EXPECT_FALSE(piece.IsClosed());
    ExpectOnPieces(piece, five, c.a, c.b, 1e-12);
  }
  MbBezier3D piece;
  ASSERT_TRUE(five.Break(piece, 1.0, 3.0));
  EXPECT_EQ(piece.nSplines, 2);
  // between nodes the cut keeps the curve's own control points: P1, R1, L2, P2, R2, L3, P3
  for (int i = 0; i < 7; ++i)
    ExpectPoint(piece.pointList[unsigned(i + 1)], five.pointList[unsigned(i + 4)], 1e-13);
  // A range of 1e-9 is too short to make a piece, and Break reports that by returning false.
  EXPECT_FALSE(five.Break(piece, 2.0, 2.0 + 1e-9));
  // across the seam of a closed curve of four pieces, through P0
  MbBezier3D ring(Pts({{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 0}}), true, 0);
  // A start above the end runs through the seam. On a ring of period 4 this joins [3.5, 4] and [0,
  // 0.5], so the result has two pieces and its parameter 1 falls on P0.
  ASSERT_TRUE(ring.Break(piece, 3.5, 0.5));
  EXPECT_EQ(piece.nSplines, 2);
  ExpectPoint(At(piece, 1.0), ring.pointList[1], 1e-13);
  for (int i = 0; i <= 10; ++i) {
    ExpectPoint(At(piece, i / 10.0), At(ring, 3.5 + 0.05 * i), 1e-12);
    ExpectPoint(At(piece, 1.0 + i / 10.0), At(ring, 0.05 * i), 1e-12);
  }
  // Trimm: negative sense runs backwards, zero forwards
  MbBezier3D back, fwd;
  ASSERT_TRUE(five.Trimm(back, 1, 3, -1));
  ASSERT_TRUE(five.Trimm(fwd, 1, 3, 0));
  ExpectPoint(At(back, 0.0), At(five, 3.0), 1e-13);
  ExpectPoint(At(fwd, 0.0), At(five, 1.0), 1e-13);
}

// The ends decide the kind of the result. Both on nodes gives a Bezier curve counted from 0, an
// end inside a piece gives a NURBS that keeps the source's parameters, the whole closed curve
// gives a copy, and an empty range gives a line segment.
TEST(Bezier3D, TrimmBreakPicksTheKind) {
  MbBezier3D five(Wave(5), false, 0);
  std::unique_ptr<MbCurve3D> a(five.TrimmBreak(1, 3, 1));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->IsA(), gt_Bezier3D);
  EXPECT_EQ(static_cast<MbBezier3D&>(*a).nSplines, 2);
  for (double t = 0.0; t <= 2.0; t += 0.1) ExpectPoint(At(*a, t), At(five, 1.0 + t), 1e-12);
  std::unique_ptr<MbCurve3D> n(five.TrimmBreak(1.5, 3, 1));
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->IsA(), gt_Nurbs3D);
  for (double t = 1.5; t <= 3.0; t += 0.05) ExpectPoint(At(*n, t), At(five, t), 1e-12);
  std::unique_ptr<MbCurve3D> r(five.TrimmBreak(3, 1.5, -1));
  ASSERT_NE(r, nullptr);
  // With negative sense the piece covers the same interval backwards: 1.5 + 3 = 4.5, so parameter
  // 1.5 of the result is the source's point at 3.
  for (double t = 1.5; t <= 3.0; t += 0.05) ExpectPoint(At(*r, 4.5 - t), At(five, t), 1e-12);
  MbBezier3D ring(Wave(5), true, 0);
  std::unique_ptr<MbCurve3D> whole(ring.TrimmBreak(0, 5, 1));
  EXPECT_TRUE(whole->IsSame(ring));
  std::unique_ptr<MbCurve3D> seg(five.TrimmBreak(2, 2, 1));
  EXPECT_EQ(seg->IsA(), gt_LineSegment3D);
  // between nodes across the seam
  std::unique_ptr<MbCurve3D> seam(ring.TrimmBreak(4, 1, 1));
  ASSERT_EQ(seam->IsA(), gt_Bezier3D);
  for (double t = 0.0; t <= 2.0; t += 0.1) ExpectPoint(At(*seam, t), At(ring, 4.0 + t), 1e-12);
}

TEST(Bezier3D, NurbsForms) {
  MbBezier3D ring(Pts({{0, 0, 0}, {2, 0, 0}, {1, 2, 1}}), true, 0);
  MbNurbs3D n;
  ASSERT_TRUE(ring.Nurbs(n, false));
  // n cubic pieces that share their end points need 3n + 1 poles, here 10, with the closing point
  // repeated at the end. The knot count is poles plus order, 10 + 4 = 14.
  EXPECT_EQ(n.pointList.Count(), 10u);
  EXPECT_EQ(nurbs3d_test::Knots(n), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3}));
  ExpectPoint(n.pointList[0], n.pointList[9]);
  for (double t = 0.0; t <= 3.0; t += 0.05) ExpectPoint(At(n, t), At(ring, t), 1e-12);
  MbBezier3D four(Wave(4), false, 0);
  MbNurbs3D part;
  // The cut range touches three pieces, [0.5, 1], [1, 2] and [2, 2.5], which again makes ten
  // poles. The knots keep the source's own parameters, so both curves can be compared at the same
  // t.
  ASSERT_TRUE(four.Nurbs(part, 0.5, 2.5, 1, false));
  EXPECT_EQ(part.pointList.Count(), 10u);
  EXPECT_EQ(nurbs3d_test::Knots(part),
            (std::vector<double>{0.5, 0.5, 0.5, 0.5, 1, 1, 1, 2, 2, 2, 2.5, 2.5, 2.5, 2.5}));
  ExpectPoint(At(part, 1.7), At(four, 1.7), 1e-12);
  for (double t = 0.5; t <= 2.5; t += 0.05) ExpectPoint(At(part, t), At(four, t), 1e-12);
  // within one piece, and across the seam
  ASSERT_TRUE(four.Nurbs(part, 1.2, 1.8, 1, false));
  EXPECT_EQ(part.pointList.Count(), 4u);
  for (double t = 1.2; t <= 1.8; t += 0.05) ExpectPoint(At(part, t), At(four, t), 1e-12);
  // Across the seam the parameters run on instead of jumping back: the end 0.5 becomes 0.5 + 3 =
  // 3.5, and At wraps the ring for the same t.
  ASSERT_TRUE(ring.Nurbs(part, 2.5, 0.5, 1, false));
  for (double t = 2.5; t <= 3.5; t += 0.05) ExpectPoint(At(part, t), At(ring, t), 1e-12);
}

TEST(Bezier3D, CreateNURBS4KeepsOnlyTheKnotsTheJointsNeed) {
  // corner, tangent-continuous (handles 1 and 2), curvature-continuous
  auto make = [](const MbCartPoint3D& l1, const MbCartPoint3D& r1, const MbCartPoint3D& r0,
                 const MbCartPoint3D& l2) {
    MbBezier3D b(Pts({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}}), false, 0);
    b.pointList[2] = r0;
    b.pointList[3] = l1;
    b.pointList[5] = r1;
    b.pointList[6] = l2;
    return b;
  };
  // The handles at the joint run along (1, -1) and (1, 1), so the tangent direction breaks and the
  // joint needs a triple knot: 3 * 2 + 1 = 7 poles.
  MbBezier3D corner = make({2, 1, 0}, {4, 1, 0}, {1, 0, 0}, {5, 0, 0});
  MbNurbs3D n;
  ASSERT_TRUE(n.CreateNURBS4(corner));
  EXPECT_EQ(n.pointList.Count(), 7u);
  EXPECT_EQ(nurbs3d_test::Knots(n), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(n.form, ncf_BezierCubic);
  // The handles (1, 0, 0) and (2, 0, 0) share a direction but not a length. Making the second span
  // twice as long, [1, 3], makes the first derivatives equal, so the joint's own pole drops out
  // and a double knot is enough.
  MbBezier3D g1 = make({2, 0, 0}, {5, 0, 0}, {1, 1, 0}, {5.5, 1, 0});
  ASSERT_TRUE(n.CreateNURBS4(g1));
  EXPECT_EQ(n.pointList.Count(), 6u);
  EXPECT_EQ(nurbs3d_test::Knots(n), (std::vector<double>{0, 0, 0, 0, 1, 1, 3, 3, 3, 3}));
  for (double t = 0.0; t <= 1.0; t += 0.1) ExpectPoint(At(n, t), At(g1, t), 1e-12);
  for (double t = 1.0; t <= 3.0; t += 0.1) ExpectPoint(At(n, t), At(g1, 1.0 + (t - 1.0) / 2.0), 1e-12);
  // a C2 joint: one cubic (controls Q0 .. Q3) split in the middle by de Casteljau
  MbBezier3D g2(Pts({{0, 0, 0}, {2, 1, 0}, {4, 2, 0}}), false, 0);
  g2.pointList[2] = MbCartPoint3D(0.5, 1.5, 0);
  g2.pointList[3] = MbCartPoint3D(1.25, 1.25, 0);
  g2.pointList[5] = MbCartPoint3D(2.75, 0.75, 0);
  g2.pointList[6] = MbCartPoint3D(3.5, 0.5, 0);
  ASSERT_TRUE(n.CreateNURBS4(g2));
  EXPECT_EQ(n.pointList.Count(), 5u);
  ExpectPoint(n.pointList[2], 2, 1, 0, 1e-14); // the de Boor point: (Q1 + Q2) / 2
  for (double t = 0.0; t <= 2.0; t += 0.1) ExpectPoint(At(n, t), At(g2, t), 1e-12);
  // handles pointing against each other are a cusp: the knot stays triple
  MbBezier3D cusp = make({2, 0, 0}, {2.5, 0, 0}, {1, 0, 0}, {5, 0, 0});
  ASSERT_TRUE(n.CreateNURBS4(cusp));
  EXPECT_EQ(n.pointList.Count(), 7u);
  MbBezier3D small(Pts({{0, 0, 0}}), false, 0);
  EXPECT_FALSE(n.CreateNURBS4(small));
}

// CreateNURBS4 may rescale spans and drop poles, so the nodes have to be recovered from the knots.
// The comparison covers the entries 3k + 1, the nodes, and leaves the handles out.
TEST(Bezier3D, CreateBezierGivesTheNodesBack) {
  MbBezier3D b(Wave(6), false, 0);
  MbNurbs3D n;
  ASSERT_TRUE(n.CreateNURBS4(b));
  MbBezier3D back;
  ASSERT_TRUE(n.CreateBezier(back));
  ASSERT_EQ(back.GetPointsCount(), 6);
  for (int k = 0; k < 6; ++k)
    ExpectPoint(back.pointList[unsigned(3 * k + 1)], b.pointList[unsigned(3 * k + 1)], 1e-9);
  MbNurbs3D closedCurve;
  ASSERT_TRUE(MbBezier3D(Wave(5), true, 0).Nurbs(closedCurve, false));
  // The flag is set by hand so that the refusal depends on it alone. The two cases after it fail
  // for other reasons: order 3 is not cubic, and three poles are too few for one cubic piece,
  // although Init accepts them.
  closedCurve.closed = true;
  EXPECT_FALSE(closedCurve.CreateBezier(back));
  MbNurbs3D quad;
  SArray<MbCartPoint3D> pts = Wave(5);
  ASSERT_TRUE(quad.Init(3, pts, false));
  EXPECT_FALSE(quad.CreateBezier(back));
  MbNurbs3D three;
  ASSERT_TRUE(three.Init(4, Wave(3), false));
  EXPECT_FALSE(three.CreateBezier(back));
}

TEST(Bezier3D, GetMapGivesALineOrNurbsOrNothing) {
  MbPlacement3D place;
  MbBezier3D line(Pts({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}), false, 0);
  std::unique_ptr<MbCurve2D> l(line.GetMap(place, Math3D::visualSag, nullptr));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->IsA(), mt_LineSegment);
  MbBezier3D up(Pts({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}), false, 0);
  // The nodes differ in z alone, so their images on the placement fall into one point, which is no
  // curve.
  EXPECT_EQ(up.GetMap(place, Math3D::visualSag, nullptr), nullptr);
  MbBezier3D wave(Wave(5), false, 0);
  std::unique_ptr<MbCurve2D> w(wave.GetMap(place, Math3D::visualSag, nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->IsA(), mt_Nurbs);
  MbCartPoint q0 = w->GetLimitPoint(1), q1 = w->GetLimitPoint(2);
  EXPECT_NEAR(q0.x, wave.pointList[1].x, 1e-12);
  // Entry 13 is 3 * 4 + 1, the last of the five nodes.
  EXPECT_NEAR(q1.y, wave.pointList[13].y, 1e-12);
  // The point serves as a pair of parameters, with the start in x and the end in y.
  MbCartPoint range(0.5, 2.5);
  std::unique_ptr<MbCurve2D> piece(wave.GetMap(place, Math3D::visualSag, &range));
  ASSERT_NE(piece, nullptr);
  MbCartPoint a = piece->GetLimitPoint(1), b = piece->GetLimitPoint(2);
  EXPECT_NEAR(a.x, At(wave, 0.5).x, 1e-12);
  EXPECT_NEAR(b.y, At(wave, 2.5).y, 1e-12);
}

TEST(Bezier3D, RecordRoundTripAndDamage) {
  for (bool closed : {false, true}) {
    MbBezier3D b(Wave(5), closed, 1);
    uint32_t err = 0;
    std::unique_ptr<MbBezier3D> r(RoundTrip(b, &err));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
    EXPECT_EQ(r->form, 0);
    EXPECT_EQ(r->nSplines, b.nSplines);
    EXPECT_EQ(r->pointList.Count(), b.pointList.Count());
    EXPECT_FALSE(r->IsSame(b)); // form 1 is not stored
    // Changing the form alone leaves the handles as they were computed. Equality now shows that
    // the record carries the poles themselves, and that reading did not compute slopes again by
    // form 0.
    b.form = 0;
    EXPECT_TRUE(r->IsSame(b));
  }
  // a piece count that does not follow from the poles is damage
  MbBezier3D b(Wave(5), false, 0);
  b.nSplines = 9;
  uint32_t err = 0;
  // A damaged record still yields an object, but an empty one with the error bit set, so a caller
  // has to look at the error word as well as the pointer.
  std::unique_ptr<MbBezier3D> r(RoundTrip(b, &err));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(err & tapeBadObject, 0u);
  EXPECT_EQ(r->nSplines, 0);
  EXPECT_EQ(r->pointList.Count(), 0u);
  // poles not three per node
  MbBezier3D c(Wave(5), false, 0);
  // Sixteen entries cannot be split into groups of three.
  c.pointList.Add(MbCartPoint3D(0, 0, 0));
  r.reset(RoundTrip(c, &err));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(err & tapeBadObject, 0u);
  EXPECT_EQ(r->pointList.Count(), 0u);
}

TEST(Bezier3D, FromA2DBezierOnAPlacement) {
  SArray<MbCartPoint> nodes(0, 2);
  for (int i = 0; i < 5; ++i) nodes.Add(MbCartPoint(i, std::sin(1.1 * i)));
  for (bool closed : {false, true}) {
    MbBezier flat(nodes, closed);
    const MbPlacement3D place(MbCartPoint3D(1, 2, 3));
    MbBezier3D b(flat, place);
    EXPECT_EQ(b.GetTMax(), flat.GetTMax());
    EXPECT_EQ(b.IsClosed(), closed);
    for (double t = flat.GetTMin(); t <= flat.GetTMax(); t += 0.1) {
      // The flat curve may write to its parameter too, so it works on a copy and the loop variable
      // stays usable for the 3D curve.
      double u = t;
      MbCartPoint q;
      flat.PointOn(u, q);
      MbCartPoint3D image;
      image.Init(q, place);
      ExpectPoint(At(b, t), image, 1e-12);
    }
  }
}

TEST(Bezier3D, BreaksAtEveryNode) {
  for (bool closed : {false, true}) {
    MbBezier3D b(Wave(4), closed, 0);
    MbBreakInfo info;
    ASSERT_TRUE(b.GetBreakInfo(info));
    // The closed curve lists its seam twice, as parameter 0 and as nSplines. Both count as
    // ordinary nodes of kind 1 there, while the two ends of an open curve have kind 2.
    ASSERT_EQ(info.params.Count(), unsigned(b.nSplines + 1));
    for (int i = 0; i <= b.nSplines; ++i) {
      EXPECT_EQ(info.params[unsigned(i)], double(i));
      const bool end = i == 0 || i == b.nSplines;
      EXPECT_EQ(info.items[unsigned(i)].kind, end && !closed ? 2 : 1);
    }
    EXPECT_EQ(info.closed, closed);
  }
}
