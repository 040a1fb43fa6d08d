/*
 * Checks MbHermit, a piecewise cubic whose pointList alternates nodes and tangents, with a
 * separate list of node parameters. Parameters follow the chord lengths, and end tangents come
 * either from a given direction or from the condition of zero second derivative. Edits must keep
 * nodes, tangents and parameters in step, so the tests read positions back through paramList after
 * changing nodes. Conversions, cuts and reversals are measured against the source curve. The last
 * test covers the records of three point-defined curves together, since they obey the same
 * magnitude limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/numeric/thresholds.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"

using namespace testkit;

TEST(Hermit, ChordParametersAndInterleavedStorage) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 0}, {3, 0}});
  MbHermit c(pts, false, MbVector(), MbVector());
  ASSERT_EQ(c.GetPointsCount(), 6);
  ASSERT_EQ(c.paramList.Count(), 3u);
  // The chords are 1 and 2 long and are scaled to a total of 2, so the middle parameter is 1/3 * 2
  // = 2/3.
  EXPECT_DOUBLE_EQ(c.paramList[1], 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(c.paramList[2], 2.0);
  for (int i = 0; i < 3; ++i) {
    // Nodes occupy the even indices and tangents the odd ones, which makes six stored points for
    // three nodes.
    EXPECT_TRUE(c.pointList[unsigned(2 * i)] == pts[unsigned(i)]);
    double t = c.paramList[unsigned(i)];
    MbCartPoint p;
    c.PointOn(t, p);
    EXPECT_TRUE(p == pts[unsigned(i)]);
  }
  // natural ends: zero second derivative at both ends; interior tangent the central difference
  double a = 0.0, b = 2.0, m = 2.0 / 3.0;
  MbVector d;
  c.SecondDer(a, d);
  EXPECT_NEAR(d.Length(), 0.0, 1e-12);
  c.SecondDer(b, d);
  EXPECT_NEAR(d.Length(), 0.0, 1e-12);
  c.FirstDer(m, d);
  // The central difference is taken over the parameter: (3 - 0) / (2 - 0) = 3/2.
  EXPECT_TRUE(d == MbVector(3.0 / 2.0, 0.0));
  for (double s : {0.2, 1.1, 1.7}) ExpectCorrectingDerivatives(c, s, 1e-6);
}

TEST(Hermit, EndDirectionsAndLastNodeIndex) {
  // The first chord is (1, 1), whose dot product with the given start direction (0, -1) is -1, so
  // the direction points backwards and is flipped.
  MbHermit c(Points({{0, 0}, {1, 1}, {2, 0}}), false, MbVector(0, -1), MbVector(1, 0));
  double a = c.GetTMin();
  MbVector d;
  c.FirstDer(a, d);
  EXPECT_NEAR(d.x, 0.0, 1e-12);
  EXPECT_GT(d.y, 0.0); // reversed to follow the first chord
  int n = c.GetPointsCount();
  // Six points are stored: index 4 is the last node and index 5 its tangent.
  ASSERT_TRUE(c.ChangePoint(n - 2, MbCartPoint(3, 1)));
  double b = c.GetTMax();
  MbCartPoint p;
  c.PointOn(b, p);
  EXPECT_TRUE(p == MbCartPoint(3, 1));
}

TEST(Hermit, InsertingAPointOnTheCurveKeepsItsShape) {
  MbHermit c(Points({{0, 0}, {1, 2}, {3, 1}, {4, 3}}), false, MbVector(), MbVector());
  MbHermit orig(c);
  double t = 1.37;
  MbCartPoint p;
  c.PointOn(t, p);
  // The floating-point argument is a parameter, not an index. The shape survives only if the new
  // node takes the curve's own derivative at 1.37 and the neighbouring tangents stay as they were;
  // recomputing them from the nodes would bend the curve.
  c.InsertPoint(1.37, p);
  EXPECT_EQ(c.NodeCount(), 5);
  EXPECT_LT(MaxDistance(c, orig, c.GetTMin(), c.GetTMax()), 1e-12);
}

TEST(Hermit, NurbsIsTheSameCurve) {
  MbHermit c(Points({{0, 0}, {1, 2}, {3, 1}, {4, 3}}), false, MbVector(), MbVector());
  MbNurbs n;
  // Each segment is a cubic polynomial, which a NURBS curve can represent exactly, so the
  // tolerance covers rounding only.
  ASSERT_TRUE(c.Nurbs(n, false));
  EXPECT_LT(MaxDistance(n, c, c.GetTMin(), c.GetTMax()), 1e-12);
}

TEST(Hermit, PieceKeepsTheShape) {
  MbHermit c(Points({{0, 0}, {1, 2}, {3, 1}, {4, 3}}), false, MbVector(), MbVector());
  // Both cuts are compared in the parameters of the source, so the piece must keep the range 0.4
  // to 2.2 as well as the shape.
  MbCurve2D* piece = c.Trimmed(0.4, 2.2, 1);
  ASSERT_NE(piece, nullptr);
  EXPECT_LT(MaxDistance(*piece, c, 0.4, 2.2), 1e-12);
  delete piece;
}

TEST(Hermit, InverseRunsThePointsBackwards) {
  MbHermit c(Points({{0, 0}, {1, 2}, {3, 1}, {4, 3}}), false, MbVector(), MbVector());
  MbHermit inv(c);
  inv.Inverse();
  for (double s : {0.3, 1.5}) {
    // Reversal keeps the parameter range and mirrors positions within it, so s is paired with tmin
    // + tmax - s.
    double a = s, b = c.GetTMin() + c.GetTMax() - s;
    MbCartPoint p, q;
    inv.PointOn(a, p);
    c.PointOn(b, q);
    EXPECT_NEAR(p.DistanceToPoint(q), 0.0, 1e-12);
  }
}

TEST(Hermit, ClosedCurveIsSmoothAtTheSeamAndConverts) {
  MbNurbs n;
  MbHermit ring(Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true, MbVector(), MbVector());
  // Four nodes need five parameters when closed; the fifth ends the segment that returns to node
  // 0.
  EXPECT_EQ(ring.paramList.Count(), 5u);
  double e = ring.GetTMax(), z = ring.GetTMin();
  MbVector d0, d1;
  ring.FirstDer(e, d1);
  ring.FirstDer(z, d0);
  EXPECT_TRUE(d0 == d1);
  ASSERT_TRUE(ring.Nurbs(n, false));
  EXPECT_LT(MaxDistance(n, ring, ring.GetTMin(), ring.GetTMax()), 1e-10);
}

TEST(Hermit, FewerThanTwoNodesIsDegenerateAndSafe) {
  MbHermit one(Points({{5, 5}}), false, MbVector(), MbVector());
  EXPECT_TRUE(one.IsDegenerate());
  double t = 3.0;
  MbCartPoint p;
  MbVector d;
  one.PointOn(t, p);
  one.ThirdDer(t, d);
  // With a single node, a parameter well away from zero still gives that node, and the derivative
  // is zero.
  EXPECT_TRUE(p == MbCartPoint(5, 5));
  EXPECT_TRUE(d == MbVector());
  MbHermit none;
  none.PointOn(t, p);
  // The point held (5, 5) from the previous curve, so this also shows that an empty curve writes
  // its result rather than leaving the argument alone.
  EXPECT_TRUE(p == MbCartPoint());
}

TEST(Hermit, StreamRoundTrip) {
  // An empty vector stands for no prescribed direction, so only the start flag is set, and the
  // stream has to keep that difference.
  MbHermit c(Points({{0, 0}, {1, 2}, {3, 1}}), false, MbVector(1, 0), MbVector());
  MbHermit* r = RoundTrip(c);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->IsSame(c));
  EXPECT_TRUE(r->hasStartTangent);
  EXPECT_FALSE(r->hasEndTangent);
  EXPECT_LT(MaxDistance(*r, c, 0, 2), 1e-15);
  delete r;
}

// Point editing by index works on nodes: the interleaved tangents and the parameters stay in step.
TEST(Hermit, NodeEditingByIndexKeepsTheCurveValid) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  MbHermit h(pts, false, MbVector(1, 0), MbVector());
  h.AddPoint(MbCartPoint(5, 1));
  h.InsertPoint(1, MbCartPoint(0.5, 2));
  ASSERT_EQ(h.NodeCount(), 6);
  ASSERT_FALSE(h.IsDegenerate());
  EXPECT_EQ(h.paramList.Count(), 6u);
  EXPECT_TRUE(h.hasStartTangent); // the end direction is kept
  SArray<MbCartPoint> want = Points({{0, 0}, {0.5, 2}, {1, 1}, {2, 0}, {3, 1}, {5, 1}});
  for (int i = 0; i < 6; ++i) {
    // The parameters are read from the curve because the edits decide them; assuming evenly spaced
    // values would miss the nodes.
    double t = h.paramList[unsigned(i)];
    MbCartPoint p;
    h.PointOn(t, p);
    EXPECT_LT(p.DistanceToPoint(want[unsigned(i)]), 1e-12) << i;
  }
  h.RemovePoint(0);
  h.RemovePoint(17); // out of range: nothing
  EXPECT_EQ(h.NodeCount(), 5);
  EXPECT_FALSE(h.IsDegenerate());
  h.SetClosed(true);
  EXPECT_TRUE(h.IsClosed());
  EXPECT_FALSE(h.IsDegenerate());
  // Five nodes remain, and closing adds a parameter for the segment back to the first node.
  EXPECT_EQ(h.paramList.Count(), 6u);
  ASSERT_TRUE(h.ChangePole(4, MbCartPoint(4, 4)));
  EXPECT_TRUE(h.Node(4) == MbCartPoint(4, 4));
  ExpectCorrectingDerivatives(h, 0.7 * h.GetTMax());
}

// The point-defined records of the 2D kinds (Bezier, Hermite, polyline) refuse points,
// derivatives, parameters and end directions beyond the stored magnitude as the NURBS record does:
// tapeBadObject and the kind's empty curve. One at the bound reads back as it was written.
TEST(PointCurveRecords, BeyondTheStoredMagnitudeAreRefused) {
  // The second value is the smallest double above the bound, so the rows pin the limit down as
  // inclusive.
  const double m = ::detail::kMaxStoredMagnitude, beyond = std::nextafter(m, 2 * m);
  const SArray<MbCartPoint> pts = Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}});
  enum Kind { bezier, hermit, polyline };
  // The last two apply to the Hermite curve alone. Scaling all parameters by one factor keeps them
  // ascending, so a refusal is due to their size and not their order.
  enum What { pointX, pointY, tangent, scaledParams };
  struct Row {
    Kind kind;
    What what;
    double value;
    bool refused;
  } rows[] = {
      {bezier, pointX, m, false},          {bezier, pointY, beyond, true},
      {bezier, pointX, -4.8e232, true},    {hermit, pointX, -m, false},
      {hermit, pointY, 1e101, true},       {hermit, tangent, 1e101, true},
      {hermit, scaledParams, 1e99, false}, {hermit, scaledParams, 1e101, true},
      {polyline, pointY, m, false},        {polyline, pointX, -beyond, true},
  };
  for (const Row& row : rows) {
    // The enums print as numbers: a trace beginning with 1 2 means the Hermite curve with a
    // changed tangent.
    SCOPED_TRACE(testing::Message() << row.kind << " " << row.what << " " << row.value);
    std::unique_ptr<MbPolyCurve> c;
    if (row.kind == bezier) c.reset(new MbBezier(pts, false));
    if (row.kind == hermit) c.reset(new MbHermit(pts, false, MbVector(1, 0), MbVector(0, 1)));
    if (row.kind == polyline) c.reset(new MbPolyline(pts, false));
    // The count is taken before the round trip: 12 for the Bezier curve and 8 for the Hermite
    // curve, both built from four nodes.
    const unsigned count = c->pointList.Count();
    // Index 2 is a control point of the Bezier curve and a node of the Hermite curve.
    if (row.what == pointX) c->pointList[2].x = row.value;
    if (row.what == pointY) c->pointList[2].y = row.value;
    if (auto* h = dynamic_cast<MbHermit*>(c.get())) {
      if (row.what == tangent) h->startTangent.x = row.value;
      if (row.what == scaledParams)
        for (double& t : h->paramList) t *= row.value;
    }
    uint32_t error = 0;
    std::unique_ptr<MbPolyCurve> back(RoundTrip<MbPolyCurve>(*c, &error));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ((error & tapeBadObject) != 0, row.refused);
    EXPECT_EQ(back->pointList.Count(), row.refused ? 0u : count);
    // A refused record comes back empty and could not match the curve that was written, so
    // equality is checked for accepted rows only.
    if (!row.refused) {
      EXPECT_TRUE(back->IsSame(*c));
    }
  }
}
