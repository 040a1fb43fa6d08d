/*
 * Checks MbCubicSpline, which interpolates points at given parameters and stores a second
 * derivative for its points alongside them. Init solves for those second derivatives, with zero
 * ones at the ends of an open curve and a smooth seam on a closed one. Cut pieces carry second
 * derivatives that Init would not produce, so later tests make sure that streaming and
 * transforming preserve them. Most comparisons evaluate two curves at matching parameters; the
 * record test instead damages stored values directly and looks at the error bits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/numeric/thresholds.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"

using namespace testkit;

namespace {
// Builds a closed spline through n points of the unit circle, with the angle as parameter. It
// passes n + 1 parameters for n points: the last one, 2π, is where the curve returns to point 0,
// which is not repeated in the list.
MbCubicSpline Ring(int n) {
  SArray<MbCartPoint> pts;
  SArray<double> par;
  for (int i = 0; i < n; ++i) pts.Add(MbCartPoint(std::cos(i * Math::PI2 / n), std::sin(i * Math::PI2 / n)));
  for (int i = 0; i <= n; ++i) par.Add(i * Math::PI2 / n);
  MbCubicSpline s;
  s.Init(pts, par, true);
  return s;
}
} // namespace

TEST(CubicSpline, ThroughPointsOfALineIsThatLine) {
  // a cubic whose ends have zero second derivative is not general; use the clamped identity
  // instead: through points of a straight line the spline is that line
  MbCubicSpline line;
  // Each point is (t, t) at its own parameter t, so the expected position at 2.0 is simply (2, 2).
  // Uneven parameter spacing shows that the solution allows for segment length.
  ASSERT_TRUE(line.Init(Points({{0, 0}, {1, 1}, {3, 3}, {4, 4}}), Values({0, 1, 3, 4}), false));
  for (double t : {0.5, 2.0, 3.7}) {
    double s = t;
    MbCartPoint p;
    line.PointOn(s, p);
    EXPECT_TRUE(p == MbCartPoint(t, t));
  }
}

TEST(CubicSpline, NaturalEndsC2InsideThroughThePoints) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 2}, {2.5, 1}, {4, 3}, {5, 0}});
  SArray<double> par = Values({0, 1, 2.2, 3, 4.5});
  MbCubicSpline c;
  ASSERT_TRUE(c.Init(pts, par, false));
  for (int i = 0; i < 5; ++i) {
    double t = par[unsigned(i)];
    MbCartPoint p;
    c.PointOn(t, p);
    EXPECT_TRUE(p == pts[unsigned(i)]);
  }
  double a = 0, b = 4.5, k = 2.2;
  MbVector d;
  c.SecondDer(a, d);
  EXPECT_NEAR(d.Length(), 0.0, 1e-12);
  c.SecondDer(b, d);
  EXPECT_NEAR(d.Length(), 0.0, 1e-12);
  MbVector l, r;
  // The two samples lie on either side of the knot at 2.2, so they come from different cubic
  // segments. The tolerance leaves room for the small change of the second derivative over 2e-9.
  double kl = k - 1e-9, kr = k + 1e-9;
  c.SecondDer(kl, l);
  c.SecondDer(kr, r);
  EXPECT_NEAR((l - r).Length(), 0.0, 1e-6);
  for (double t : {0.4, 1.9, 3.9}) ExpectCorrectingDerivatives(c, t, 1e-6);
}

TEST(CubicSpline, ClosedSplineIsPeriodicC2) {
  MbCubicSpline s = Ring(8);
  ASSERT_TRUE(s.closed);
  for (int i = 0; i <= 100; ++i) {
    double t = i * Math::PI2 / 100;
    MbCartPoint p;
    s.PointOn(t, p);
    // A cubic spline through eight points only approximates the circle between them, hence a
    // radius tolerance of 2e-3 rather than rounding error.
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 2e-3);
  }
  // Just after the start and just before the end, the seam is approached from both sides.
  double a = 1e-9, b = Math::PI2 - 1e-9;
  MbVector da, db;
  s.SecondDer(a, da);
  s.SecondDer(b, db);
  EXPECT_NEAR((da - db).Length(), 0.0, 1e-6);
}

TEST(CubicSpline, ClosedInitRefusesTooFewPoints) {
  // Three parameters are the right number for two points of a closed curve, so the refusal
  // concerns the points, not a mismatch of the lists.
  EXPECT_FALSE(MbCubicSpline().Init(Points({{0, 0}, {1, 0}}), Values({0, 1, 2}), true));
}

TEST(CubicSpline, ConvertToClosedDropsTheRepeatedPoint) {
  // The last point equals the first. Closing removes it but keeps all five parameters, because the
  // value 4 now marks the end of the closing segment.
  SArray<MbCartPoint> pts = Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
  MbCubicSpline s;
  ASSERT_TRUE(s.Init(pts, Values({0, 1, 2, 3, 4}), false));
  ASSERT_TRUE(s.ConvertToClosed());
  EXPECT_EQ(s.GetPointsCount(), 4);
  EXPECT_EQ(s.paramList.Count(), 5u);
}

TEST(CubicSpline, InsertedPointsGetTheirParameters) {
  MbCubicSpline o;
  ASSERT_TRUE(o.Init(Points({{0, 0}, {1, 1}, {2, 0}}), Values({0, 1, 2}), false));
  // An integer argument is an index: the point goes in before point 1 and gets the parameter
  // midway between its neighbours, (0 + 1) / 2 = 0.5.
  o.InsertPoint(1, MbCartPoint(0.5, 0.8));
  ASSERT_EQ(o.paramList.Count(), 4u);
  EXPECT_EQ(o.paramList[1], 0.5);
  // A floating-point argument is the parameter itself. The list becomes 0, 0.5, 1, 1.5, 2, which
  // is why 1.7 is later bracketed by 1.5 and 2.
  o.InsertPoint(1.5, MbCartPoint(1.5, 0.6));
  EXPECT_EQ(o.paramList.Count(), 5u);
  double t = 1.5;
  MbCartPoint p;
  o.PointOn(t, p);
  EXPECT_TRUE(p == MbCartPoint(1.5, 0.6));
  int i0, i1;
  double t0, t1, q = 1.7;
  ASSERT_TRUE(o.CheckParam(q, i0, i1, t0, t1));
  EXPECT_EQ(t0, 1.5);
  EXPECT_EQ(t1, 2.0);
}

TEST(CubicSpline, TrimmedBreakIsExact) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 2}, {2.5, 1}, {4, 3}, {5, 0}});
  MbCubicSpline c;
  ASSERT_TRUE(c.Init(pts, Values({0, 1, 2.2, 3, 4.5}), false));
  // Both cuts fall inside segments, 0.6 in [0, 1] and 3.4 in [3, 4.5]. The piece keeps the
  // parameters of the source, so the two can be compared over the same range.
  MbCubicSpline* piece = c.TrimmedBreak(0.6, 3.4, 1);
  ASSERT_NE(piece, nullptr);
  EXPECT_LT(MaxDistance(*piece, c, 0.6, 3.4), 1e-12);
  MbCubicSpline* back = c.TrimmedBreak(0.6, 3.4, -1);
  ASSERT_NE(back, nullptr);
  // With sense -1 the piece starts where the forward one ends, so its first point is the source at
  // 3.4.
  double s = back->GetTMin(), e = 3.4;
  MbCartPoint p, q;
  back->PointOn(s, p);
  c.PointOn(e, q);
  EXPECT_TRUE(p == q);
  delete piece;
  delete back;
}

TEST(CubicSpline, NurbsIsTheSameCurve) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 2}, {2.5, 1}, {4, 3}, {5, 0}});
  MbCubicSpline c;
  ASSERT_TRUE(c.Init(pts, Values({0, 1, 2.2, 3, 4.5}), false));
  MbNurbs n;
  ASSERT_TRUE(c.Nurbs(n, false));
  EXPECT_LT(MaxDistance(n, c, 0, 4.5), 1e-10);
  MbCubicSpline ring = Ring(7);
  ASSERT_TRUE(ring.Nurbs(n, false));
  EXPECT_LT(MaxDistance(n, ring, 0, Math::PI2), 1e-10);
}

TEST(CubicSpline, ClosedPieceRunsAcrossTheSeam) {
  MbCubicSpline ring = Ring(7);
  // The start lies beyond the end, so the piece runs from 5 through 2π and on to 1: a parameter
  // length of about 1 + 6.283 - 5 = 2.283.
  MbCurve2D* seam = ring.Trimmed(5.0, 1.0, 1);
  ASSERT_NE(seam, nullptr);
  EXPECT_NEAR(seam->GetTMax() - seam->GetTMin(), 1.0 + Math::PI2 - 5.0, 1e-12);
  delete seam;
}

TEST(CubicSpline, StepsKeepThePolygonWithinTheSag) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 2}, {2.5, 1}, {4, 3}, {5, 0}});
  MbCubicSpline c;
  ASSERT_TRUE(c.Init(pts, Values({0, 1, 2.2, 3, 4.5}), false));
  MbCubicSpline ring = Ring(9);
  for (const MbCubicSpline* s : {&c, &ring}) {
    for (double sag : {0.05, 0.005}) EXPECT_LE(PolygonSag(*s, sag), sag * 1.05);
    EXPECT_GE(s->DeviationStep(0.3, 0.1), 1e-5);
  }
  MbCubicSpline line;
  line.Init(Points({{0, 0}, {1, 1}, {3, 3}}), Values({0, 1, 3}), false);
  // The answer is 3 even though only 2.5 of the range remains after 0.5.
  EXPECT_NEAR(line.Step(0.5, 0.01), 3.0, 1e-9); // straight: the whole range
}

TEST(CubicSpline, SetLimitParamKeepsTheShape) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 2}, {2.5, 1}, {4, 3}});
  MbCubicSpline c;
  ASSERT_TRUE(c.Init(pts, Values({0, 1, 2, 3}), false));
  MbCubicSpline r(c);
  // The range 0 to 3 becomes 10 to 16, so 1.5 corresponds to 13. Stretching the parameter by 2
  // divides second derivatives by 4; leaving them unscaled would bend the curve differently.
  r.SetLimitParam(10, 16);
  for (double f : {0.1, 0.5, 0.8}) {
    double a = 3 * f, b = 10 + 6 * f;
    MbCartPoint p, q;
    c.PointOn(a, p);
    r.PointOn(b, q);
    EXPECT_NEAR(p.DistanceToPoint(q), 0.0, 1e-12);
  }
}

TEST(CubicSpline, StreamRoundTrip) {
  MbCubicSpline c;
  ASSERT_TRUE(c.Init(Points({{0, 0}, {1, 2}, {2.5, 1}, {4, 3}}), Values({0, 1, 2, 3}), false));
  MbCubicSpline* back = RoundTrip(c);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(c));
  EXPECT_LT(MaxDistance(*back, c, 0, 3), 1e-15);
  delete back;
}

TEST(CubicSpline, RecordBeyondTheStoredMagnitudeIsRefused) {
  // A point, a parameter or a second derivative beyond the stored magnitude (a square or cube of
  // it is no longer a number) is damage, as the curve fuzz target found with second derivatives of
  // 1e216 and 6e274; one at the bound reads back as it was written.
  const double m = ::detail::kMaxStoredMagnitude;
  struct Row {
    int what; // 0 point x, 1 point y, 2 second derivative x, 3 second derivative y, 4 last parameter
    double value;
    bool refused;
  } rows[] = {{0, m, false},    {0, -std::nextafter(m, 2 * m), true},
              {1, 1e101, true}, {2, -9.46e216, true},
              {2, -m, false},   {3, -2.3e203, true},
              {4, m, false},    {4, 1e101, true}};
  for (const Row& row : rows) {
    MbCubicSpline c;
    // Each row starts from a valid spline and then overwrites one stored value, so Init never sees
    // the bad number and does not solve again. The last parameter is the one changed because a
    // large value there keeps the list ascending.
    ASSERT_TRUE(c.Init(Points({{0, 0}, {1, 2}, {2.5, 1}, {4, 3}}), Values({0, 1, 2, 3}), false));
    if (row.what == 0) c.pointList[1].x = row.value;
    if (row.what == 1) c.pointList[1].y = row.value;
    if (row.what == 2) c.secondDers[2].x = row.value;
    if (row.what == 3) c.secondDers[2].y = row.value;
    if (row.what == 4) c.paramList[3] = row.value;
    uint32_t error = 0;
    // A refused record still yields an object, but an empty one, with tapeBadObject set in the
    // error bits.
    MbCubicSpline* back = RoundTrip(c, &error);
    ASSERT_NE(back, nullptr) << row.what << " " << row.value;
    EXPECT_EQ((error & tapeBadObject) != 0, row.refused) << row.what << " " << row.value;
    EXPECT_EQ(back->pointList.Count(), row.refused ? 0u : c.pointList.Count())
        << row.what << " " << row.value;
    delete back;
  }
}

TEST(CubicSpline, EmptySplineIsDegenerateAndRefusesEdits) {
  MbCubicSpline empty;
  EXPECT_TRUE(empty.IsDegenerate());
  double t = 1;
  MbCartPoint p;
  empty.PointOn(t, p);
  EXPECT_FALSE(empty.ChangePoint(0, p));
}

// A piece keeps its exact second derivatives (not the natural ends of its points): writing and
// reading it, and transforming it, must not re-solve it.
TEST(CubicSpline, PieceKeepsItsShapeThroughStreamAndTransform) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 0.9}, {2.4, -0.3}, {3, 0.2}, {4.1, 1.5}});
  MbCubicSpline s;
  ASSERT_TRUE(s.Init(pts, Values({0, 1, 2.5, 3, 4.2}), false));
  MbCubicSpline* piece = s.TrimmedBreak(0.5, 3.7, 1);
  ASSERT_NE(piece, nullptr);
  ASSERT_LT(MaxDistance(*piece, s, 0.5, 3.7), 1e-12);
  uint32_t error = 0;
  MbCubicSpline* back = RoundTrip(*piece, &error);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u); // at most the end-of-data and notice bits
  EXPECT_LT(MaxDistance(*back, *piece, 0.5, 3.7), 1e-12);
  delete back;
  MbMatrix m;
  m.Scale(2.0, 0.5);
  m.Move(1.0, -3.0);
  // A cubic spline follows its points and second derivatives under an affine map, so transforming
  // the piece must give the same points as transforming its positions. The uneven scale 2 by 0.5
  // would expose second derivatives left unchanged.
  MbCubicSpline moved(*piece);
  moved.Transform(m);
  for (double t : {0.5, 1.2, 2.0, 3.1, 3.7}) {
    double a = t, b = t;
    MbCartPoint p, q;
    piece->PointOn(a, p);
    moved.PointOn(b, q);
    p.Transform(m);
    EXPECT_LT(p.DistanceToPoint(q), 1e-12) << t;
  }
  delete piece;
}
