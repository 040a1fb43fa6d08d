// Free functions: range checks, searches, parameter lists, equations, point chains.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/containers/sarray.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "testkit/parabola2d.h"
#include "testkit/sampling.h"

using testkit::Points;
using testkit::Values;

namespace {

// Math::PI2 is a full turn, 2π, while Math::PI_2 further down is a quarter turn, π/2. As the
// period of the closed ranges below, it makes 1 and 1 + P the same parameter.
const double P = Math::PI2;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// The range goes in and comes back through one point, start in x and end in y. A closed curve
// reads a start beyond the end as a piece running through the seam, so 5 to 1 is accepted. An open
// curve rejects a reversed pair, and also a range that is empty or too short once clamped.
TEST(CheckTrimmedRgn, Table) {
  struct Case {
    double tmin, tmax;
    bool closed;
    double a, b;
    // Expected results. In the rows that fail, both flags are expected to be false as well.
    bool ok, whole, seam;
    double ra, rb; // the range afterwards (unchanged on false)
  };
  const Case cases[] = {
      // closed [0, 2π]
      {0, P, true, 0, P, true, true, false, 0, P}, // the whole curve from its start
      {0, P, true, 0, 2 * P, true, true, false, 0, P},
      {0, P, true, 1, 1, true, true, true, 1, 1}, // whole, from 1 through the seam
      {0, P, true, 1, 1 + P, true, true, true, 1, 1},
      {0, P, true, 1, 3, true, false, false, 1, 3},
      {0, P, true, 5, 1, true, false, true, 5, 1},      // across the seam
      {0, P, true, -1, 1, true, false, true, P - 1, 1}, // moved into [tmin, tmax)
      {0, P, true, 7, 8, true, false, false, 7 - P, 8 - P},
      {0, P, true, P, 1, true, false, false, 0, 1},       // tmax is the seam point tmin
      {0, P, true, 1, P, true, false, true, 1, 0},        // to the end: the caller adds P
      {0, P, true, 1, 1 + 1e-10, true, true, true, 1, 1}, // ends within paramEpsilon
      {2, 5, true, 4, 3, true, false, true, 4, 3},        // another range
      {2, 5, true, 6, 8, true, false, true, 3, 2},        // 6 → 3, 8 → 5 = the seam point 2
      {1, 1, true, 0, 1, false, false, false, 0, 1},      // degenerate range
      {0, P, true, kNaN, 1, false, false, false, kNaN, 1},
      // open [0, 10]
      {0, 10, false, 2, 5, true, false, false, 2, 5},
      {0, 10, false, 0, 10, true, true, false, 0, 10},
      {0, 10, false, -3, 12, true, true, false, 0, 10}, // clamped
      {0, 10, false, -3, 4, true, false, false, 0, 4},
      {0, 10, false, 5, 2, false, false, false, 5, 2},     // reversed pair
      {0, 10, false, 11, 12, false, false, false, 11, 12}, // nothing left after clamping
      {0, 10, false, 3, 3, false, false, false, 3, 3},
      {0, 10, false, 3, 3 + 1e-9, false, false, false, 3, 3 + 1e-9},
      {0, 1e-9, false, 0, 1e-9, false, false, false, 0, 1e-9},
  };
  // The row number is printed on failure because the messages don't show the inputs.
  int row = 0;
  for (const Case& c : cases) {
    MbCartPoint r(c.a, c.b);
    // Each flag starts as the opposite of its expected value, so a call that leaves one unwritten
    // fails here, even on the rows that return false.
    bool whole = !c.whole, seam = !c.seam; // both are always written
    bool ok = CheckTrimmedRgn(c.tmin, c.tmax, c.closed, r, whole, seam);
    EXPECT_EQ(ok, c.ok) << "row " << row;
    EXPECT_EQ(whole, c.whole) << "row " << row;
    EXPECT_EQ(seam, c.seam) << "row " << row;
    // NaN compares false with everything, so EXPECT_NEAR could not confirm an unchanged NaN start.
    if (std::isnan(c.ra)) {
      EXPECT_TRUE(std::isnan(r.x)) << "row " << row;
    } else {
      EXPECT_NEAR(r.x, c.ra, 1e-12) << "row " << row;
    }
    EXPECT_NEAR(r.y, c.rb, 1e-12) << "row " << row;
    ++row;
  }
}

// The index found is that of the first element not below t: 1 for t = 1 despite the repeated knot,
// 3 for 1.5. Below the list it is 0 and above it the count, 5, both with a false result.
TEST(ArFind, FirstNotBelowWithAnyHint) {
  SArray<double> a = Values({0, 1, 1, 2, 3});
  struct Case {
    double t;
    int index;
    bool inside;
  };
  const Case cases[] = {{-1, 0, false}, {0, 0, true}, {0.5, 1, true}, {1, 1, true},
                        {1.5, 3, true}, {3, 4, true}, {4, 5, false}};
  // The hint may only affect the search, not its answer, so stale and out-of-range hints are tried
  // too.
  for (const Case& c : cases)
    for (int hint : {-3, 0, 1, 2, 4, 5, 99}) {
      int i = hint;
      EXPECT_EQ(ArFind(a, c.t, i), c.inside) << c.t;
      EXPECT_EQ(i, c.index) << c.t << " hint " << hint;
    }
  // An interior knot equal to t: i − 1 names the span on its left.
  int i = 0;
  ArFind(a, 2.0, i);
  EXPECT_EQ(i - 1, 2);
  SArray<double> empty;
  // With no elements, even a leftover hint of 4 has to come back as 0.
  i = 4;
  EXPECT_FALSE(ArFind(empty, 1.0, i));
  EXPECT_EQ(i, 0);
}

// The old range [0, 3] becomes [2, 8], so 1 maps to 2 + 1/3 · 6 = 4. The ends are compared
// exactly, and equal knots must stay exactly equal or their multiplicity would be lost.
TEST(ParameterLists, SetLimitParamMapsTheRangeLinearly) {
  SArray<double> a = Values({0, 1, 1, 3});
  SetLimitParam(a, 2, 8);
  ASSERT_EQ(a.Count(), 4u);
  EXPECT_EQ(a[0], 2.0);
  EXPECT_DOUBLE_EQ(a[1], 4.0);
  EXPECT_EQ(a[1], a[2]);
  EXPECT_EQ(a[3], 8.0);
  SArray<double> flat = Values({1, 1});
  SetLimitParam(flat, 0, 5); // no range to map from
  EXPECT_EQ(flat[1], 1.0);
}

TEST(ParameterLists, CreateChordParamSumsTheChords) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {3, 4}, {3, 4}, {6, 8}});
  // The old content must be replaced, not appended to.
  SArray<double> prm = Values({42});
  // Parameters are running chord lengths: 3-4-5 gives 5, the repeated point adds 0, and the last
  // chord brings the sum to 10.
  CreateChordParam(pts, prm, false);
  ASSERT_EQ(prm.Count(), 4u);
  EXPECT_EQ(prm[0], 0.0);
  EXPECT_DOUBLE_EQ(prm[1], 5.0);
  EXPECT_DOUBLE_EQ(prm[2], 5.0);
  EXPECT_DOUBLE_EQ(prm[3], 10.0);
  // Closing adds one more parameter for the chord back to the first point: 10 + 10 = 20.
  CreateChordParam(pts, prm, true);
  ASSERT_EQ(prm.Count(), 5u);
  EXPECT_DOUBLE_EQ(prm[4], 20.0);
}

// Knots equal to a limit don't count as inside, so 1 to 3 yields only index 2. On a closed list,
// the last value and the first are one seam knot, and indices run on past the end.
TEST(ParameterLists, TrimmedKnotsInsideTheRange) {
  SArray<double> v = Values({0, 1, 2, 3, 4});
  struct Case {
    double t1, t2;
    bool closed;
    int first, last;
  };
  const Case cases[] = {
      {0.5, 3.5, false, 1, 3}, {1, 3, false, 2, 2},    {1.2, 1.8, false, 2, 1},
      {-1, 9, false, 0, 4},    {3.5, 1.5, true, 4, 5}, // across the seam: 4, then index 5 = values[1] + 4
      {1, 1, true, 2, 4},                              // a full turn from 1: 2, 3, 4 inside
      {0.5, 2.5, true, 1, 2},
  };
  for (const Case& c : cases) {
    int first = -9, last = -9;
    TrimmedKnots(1e-8, v, c.t1, c.t2, c.closed, first, last);
    // An empty result is recognised by last < first alone; the exact pair of indices is left open.
    if (c.last < c.first) {
      EXPECT_LT(last, first) << c.t1;
    } else {
      EXPECT_EQ(first, c.first) << c.t1;
      EXPECT_EQ(last, c.last) << c.t1;
    }
  }
}

TEST(ParameterLists, ParasolidInitKnotsExpandsMultiplicities) {
  const int mults[] = {4, 1, 4};
  const double values[] = {0.0, 0.5, 1.0};
  SArray<double> knots;
  // The return value is the highest knot index, 8, not the count of nine. Indices 0 to 3 hold 0.0,
  // index 4 holds 0.5 and 5 to 8 hold 1.0.
  EXPECT_EQ(ParasolidInitKnots(4, mults, values, 3, knots), 8);
  ASSERT_EQ(knots.Count(), 9u);
  EXPECT_EQ(knots[3], 0.0);
  EXPECT_EQ(knots[4], 0.5);
  EXPECT_EQ(knots[5], 1.0);
  const int bad[] = {4, 0, 4};
  EXPECT_EQ(ParasolidInitKnots(4, bad, values, 3, knots), -1);
  // The list was filled by the call above, so a failure must also empty it.
  EXPECT_EQ(knots.Count(), 0u);
  const double unordered[] = {0.0, 1.0, 0.5};
  EXPECT_EQ(ParasolidInitKnots(4, mults, unordered, 3, knots), -1);
  EXPECT_EQ(ParasolidInitKnots(4, nullptr, values, 3, knots), -1);
}

// Two roots come in ascending order even with a negative leading coefficient. A zero one leaves a
// linear equation, 2x − 4 = 0 giving 2, and a bare constant has no root.
TEST(QuadraticEquation, Table) {
  struct Case {
    double a, b, c;
    int count;
    double x1, x2;
  };
  const Case cases[] = {
      {1, -3, 2, 2, 1, 2},  {1, 0, 1, 0, 0, 0},   {1, -2, 1, 1, 1, 1},         {0, 2, -4, 1, 2, 2},
      {0, 0, 3, 0, 0, 0},   {2, 0, -8, 2, -2, 2}, {1, -2, 1 - 1e-12, 1, 1, 1}, // within eps of a double root
      {-1, 0, 4, 2, -2, 2},
  };
  for (const Case& c : cases) {
    double x1 = 99, x2 = 99;
    int n = QuadraticEquation(c.a, c.b, c.c, x1, x2, 1e-8);
    EXPECT_EQ(n, c.count) << c.a << " " << c.b << " " << c.c;
    if (n >= 1) {
      // The near-double row has exact roots 1 ± 1e-6 but counts as one, hence a wider tolerance
      // than for x2.
      EXPECT_NEAR(x1, c.x1, 1e-6);
    }
    if (n == 2) {
      EXPECT_NEAR(x2, c.x2, 1e-12);
    }
  }
  // A tiny leading coefficient keeps both roots accurate (no cancellation).
  double x1, x2;
  // The textbook formula would round sqrt(1 + 4e-20) to 1 and return 0 for the root near 1. The
  // leading coefficient is far below eps, yet the equation must still count as quadratic.
  ASSERT_EQ(QuadraticEquation(1e-20, 1, -1, x1, x2, 1e-8), 2);
  EXPECT_NEAR(x2, 1.0, 1e-15);
  EXPECT_LT(x1, -1e19);
}

TEST(NormalizeAngle, IntoZeroToTwoPi) {
  struct Case {
    double in, out;
  };
  const Case cases[] = {
      {0, 0},     {-Math::PI_2, 1.5 * Math::PI}, {P, 0}, {7 * Math::PI, Math::PI}, {-1e-17, 0},
      {1.0, 1.0}, {-5 * P - 1.0, P - 1.0}};
  for (const Case& c : cases) {
    double a = c.in;
    NormalizeAngle(a);
    EXPECT_GE(a, 0.0);
    // The upper bound is strict: −1e-17 + 2π rounds to 2π itself, so that input has to end up as
    // 0.
    EXPECT_LT(a, P);
    EXPECT_NEAR(a, c.out, 1e-12) << c.in;
  }
}

// Both indices are inclusive. In the row with 1 and 4, the duplicates at either end of the list
// are partly left out, and the line runs from (1, 1) to (4, 4).
TEST(PointChains, CreateLine2DOnlyForPointsInOrderOnALine) {
  struct Case {
    SArray<MbCartPoint> pts;
    int first, last;
    bool closed;
    bool line;
    MbCartPoint a, b;
  };
  const Case cases[] = {
      {Points({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), 0, 3, false, true, {0, 0}, {3, 0}},
      {Points({{0, 0}, {2, 0}, {1, 0}, {3, 0}}), 0, 3, false, false, {}, {}}, // out of order
      {Points({{0, 0}, {1, 1e-3}, {3, 0}}), 0, 2, false, false, {}, {}},      // off the line
      {Points({{0, 0}, {1, 1}, {2, 2}}), 0, 2, true, false, {}, {}},          // closed
      {Points({{1, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {4, 4}}), 1, 4, false, true, {1, 1}, {4, 4}},
      {Points({{0, 0}, {1, 2}, {2, 4}}), -5, 99, false, true, {0, 0}, {2, 4}}, // indices clamped
      {Points({{0, 0}, {1, 0}, {0, 0}}), 0, 2, false, false, {}, {}},          // ends coincide
      {Points({{5, 5}}), 0, 0, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    // A null result means the points form no line; otherwise the caller owns the curve and deletes
    // it.
    MbCurve2D* s = CreateLine2D(c.first, c.last, c.pts, c.closed);
    EXPECT_EQ(s != nullptr, c.line);
    if (s != nullptr) {
      EXPECT_EQ(s->IsA(), mt_LineSegment);
      MbCartPoint p0, p1;
      double t0 = s->GetTMin(), t1 = s->GetTMax();
      s->PointOn(t0, p0);
      s->PointOn(t1, p1);
      EXPECT_TRUE(p0.IsSame(c.a, 1e-14));
      EXPECT_TRUE(p1.IsSame(c.b, 1e-14));
      delete s;
    }
  }
}

TEST(PointChains, ConfluentWhenAllPointsCoincide) {
  EXPECT_TRUE(IsPointConfluent(Points({})));
  EXPECT_TRUE(IsPointConfluent(Points({{1, 1}})));
  EXPECT_TRUE(IsPointConfluent(Points({{1, 1}, {1 + 1e-8, 1}})));
  EXPECT_FALSE(IsPointConfluent(Points({{1, 1}, {1, 1.001}})));
}

// Unlike CreateLine2D, order is irrelevant here: (5, 5) may come before (1, 1). Two distinct
// points are enough, one is not.
TEST(PointChains, OnLineWhenAChordCarriesEveryPoint) {
  EXPECT_FALSE(IsPointOnLine(Points({{1, 1}})));
  EXPECT_TRUE(IsPointOnLine(Points({{1, 1}, {2, 5}})));
  EXPECT_TRUE(IsPointOnLine(Points({{0, 0}, {5, 5}, {1, 1}, {2, 2}})));
  EXPECT_FALSE(IsPointOnLine(Points({{0, 0}, {1, 1.01}, {2, 2}})));
  EXPECT_FALSE(IsPointOnLine(Points({{0, 0}, {1, 1}, {0, 0}}))); // no chord
}

// Each counterexample differs from p in one respect: the first constructor argument, a shift of
// 1e-3, or the last argument.
TEST(CurveRecognition, SimilarMeansTheSamePointsEitherWay) {
  TestParabola2D p(1.0, -1.0, 2.0);
  MbCurve2D* r = p.InverseDuplicate();
  EXPECT_TRUE(IsSimilar(p, *r)); // the same points, run the other way
  TestParabola2D other(1.1, -1.0, 2.0);
  EXPECT_FALSE(IsSimilar(p, other));
  TestParabola2D moved(1.0, -1.0, 2.0);
  moved.Move(MbVector(0, 1e-3));
  EXPECT_FALSE(IsSimilar(p, moved));
  TestParabola2D piece(1.0, -1.0, 1.0);
  EXPECT_FALSE(IsSimilar(p, piece));
  delete r;
}

TEST(CurveRecognition, GeneralCurveHasNoAxisPointAndTheDefaultCount) {
  TestParabola2D p(1.0, -1.0, 2.0);
  // The 7 is a marker showing that a false result leaves x untouched.
  MbCartPoint c(7, 7);
  EXPECT_FALSE(GetAxisPoint(p, c));
  EXPECT_EQ(c.x, 7.0);
  EXPECT_EQ(GetCount(p), 8);
}
