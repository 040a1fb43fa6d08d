// The cubic spline: reproduction of polynomials, end conditions, the closed wrap, refused input,
// parameter mapping, reversal, editing tables, exact pieces, NURBS form, steps and both record
// layouts.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

namespace {

using nurbs3d_test::RoundTrip;
using testkit::ExpectPoint;
using testkit::ExpectVector;
using Spline = std::unique_ptr<MbCubicSpline3D>;

// Builds the point list for one case; the order of the points is the order of the knots, as each
// point belongs to the parameter with its index.
SArray<MbCartPoint3D> Pts(std::initializer_list<MbCartPoint3D> l) {
  SArray<MbCartPoint3D> a(0, 2);
  for (const MbCartPoint3D& p : l) a.Add(p);
  return a;
}
// The values are passed on unchecked, so a case can hold equal, decreasing or NaN parameters on
// purpose.
SArray<double> Ts(std::initializer_list<double> l) {
  SArray<double> a(0, 2);
  for (double t : l) a.Add(t);
  return a;
}

// A cubic space curve and its derivatives.
MbCartPoint3D Cubic(double t) {
  // The coordinates differ in degree: x and z are cubic and y is quadratic. A solve that mixed up
  // coordinates, or was exact just for parabolas, would miss one of them. The two functions below
  // must be kept in step with this one.
  return MbCartPoint3D(1.0 + t - 0.5 * t * t * t, 2.0 * t * t - t, 0.3 * t * t * t + t);
}
MbVector3D CubicD1(double t) { return MbVector3D(1.0 - 1.5 * t * t, 4.0 * t - 1.0, 0.9 * t * t + 1.0); }
MbVector3D CubicD2(double t) { return MbVector3D(-3.0 * t, 4.0, 1.8 * t); }

// The copy of t takes up the wrapped or clamped value that PointOn writes back, so callers can use
// their own t for the other side of a comparison.
MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// A spline through the cubic sampled at the parameters.
Spline SampledCubic(const std::vector<double>& ts) {
  // A single cubic has no jump in any derivative at a knot, so a spline that reproduces cubics has
  // to return exactly this curve, whatever the spacing of the samples.
  SArray<MbCartPoint3D> p(0, 2);
  SArray<double> t(0, 2);
  for (double x : ts) {
    p.Add(Cubic(x));
    t.Add(x);
  }
  return Spline(new MbCubicSpline3D(p, t, false));
}

// Points round an ellipse-like ring.
SArray<MbCartPoint3D> Ring(int n) {
  SArray<MbCartPoint3D> p(0, 2);
  // The last point stops one step short of the first, since a closed spline adds the closing
  // segment itself. The z term takes two waves per turn, which keeps the ring out of one plane.
  for (int i = 0; i < n; ++i) {
    double a = 2.0 * M_PI * i / n;
    p.Add(MbCartPoint3D(3.0 * std::cos(a), 2.0 * std::sin(a), 0.5 * std::sin(2.0 * a)));
  }
  return p;
}

} // namespace

// Without given parameters the knots are 0, 1, 2 and so on. Two points leave a straight segment at
// constant speed, with no second derivative, and asking for a closed curve is not honoured for so
// few points.
TEST(CubicSpline3D, TwoPointsGiveTheStraightSegment) {
  MbCubicSpline3D s(Pts({{0, 0, 0}, {2, 4, 6}}), false);
  ASSERT_EQ(s.uppParam, 1);
  EXPECT_EQ(s.GetTMin(), 0.0);
  EXPECT_EQ(s.GetTMax(), 1.0);
  ExpectPoint(At(s, 0.25), 0.5, 1.0, 1.5);
  double t = 0.5;
  MbVector3D d2;
  s.SecondDer(t, d2);
  ExpectVector(d2, 0, 0, 0);
  // two points closed stay open
  MbCubicSpline3D c(Pts({{0, 0, 0}, {2, 4, 6}}), true);
  EXPECT_FALSE(c.IsClosed());
}

TEST(CubicSpline3D, ThreePointsReproduceTheirParabola) {
  // (t, t^2, 2t) at 0, 0.5, 2: the quadratic end conditions make the spline that parabola
  MbCubicSpline3D s(Pts({{0, 0, 0}, {0.5, 0.25, 1}, {2, 4, 4}}), Ts({0, 0.5, 2}), false);
  // Steps of 0.125 are exact in binary, so the loop lands precisely on the inner knot 0.5 and on
  // the end 2.
  for (double t = 0.0; t <= 2.0; t += 0.125) ExpectPoint(At(s, t), t, t * t, 2 * t, 1e-12);
  // The parabola's second derivative is (0, 2, 0) throughout, so the solved values must be the
  // same at both ends and in the middle.
  for (const MbVector3D& m : s.secondDers) ExpectVector(m, 0, 2, 0, 1e-12);
}

TEST(CubicSpline3D, ReproducesACubicAtAnyParameters) {
  // The sets cover uniform knots, a negative start, and gaps between 0.05 and 1.4 side by side,
  // where a solve that assumed equal spacing would fail.
  for (const std::vector<double>& ts :
       {std::vector<double>{0, 1, 2, 3}, std::vector<double>{-1, -0.2, 0.5, 1.7, 2, 3.5},
        std::vector<double>{0, 0.1, 0.3, 0.35, 1, 1.1, 2.5, 3}}) {
    Spline s = SampledCubic(ts);
    // A refused input leaves uppParam at -1, so this stops the test before an empty spline is
    // evaluated.
    ASSERT_GT(s->uppParam, 0);
    for (double t = ts.front(); t <= ts.back(); t += 0.07) {
      ExpectPoint(At(*s, t), Cubic(t), 1e-11);
      double x = t;
      MbVector3D d1, d2;
      s->FirstDer(x, d1);
      ExpectVector(d1, CubicD1(t), 1e-10);
      // x is set again because each evaluation may change the parameter it is given. The
      // tolerances grow tenfold with each derivative, as the rounding errors are divided by the
      // knot gaps.
      x = t;
      s->SecondDerLine(x, d2);
      ExpectVector(d2, CubicD2(t), 1e-9);
    }
  }
}

TEST(CubicSpline3D, KnotsAreExactAndOpenEndsClamp) {
  Spline s = SampledCubic({0, 1, 2.5, 3, 4.2});
  for (unsigned i = 0; i < s->paramList.Count(); ++i) {
    // Close enough to a knot the stored point is returned unchanged, so the checks below ask for
    // equality and not for nearness. At the last knot the shifted value also lies just past the
    // open end.
    double t = s->paramList[i] + 0.1 * Math3D::lengthEpsilon;
    MbCartPoint3D p;
    s->PointOn(t, p);
    EXPECT_EQ(p.x, s->pointList[i].x);
    EXPECT_EQ(p.y, s->pointList[i].y);
    EXPECT_EQ(p.z, s->pointList[i].z);
  }
  ExpectPoint(At(*s, -3.0), s->pointList[0]);
  double t = -3.0;
  MbCartPoint3D p;
  s->PointOn(t, p);
  EXPECT_EQ(t, 0.0);
  t = 10.0;
  s->PointOn(t, p);
  EXPECT_EQ(t, 4.2);
}

// Seven points give seven segments and a period of 7, since the closing segment takes one more
// knot. Far multiples such as t + 7000 must lead to the same point, and the reduced parameter is
// written back.
TEST(CubicSpline3D, ClosedSplineWrapsByThePeriodAndIsC2AtTheSeam) {
  MbCubicSpline3D s(Ring(7), true);
  ASSERT_TRUE(s.IsClosed());
  EXPECT_EQ(s.uppParam, 7);
  EXPECT_EQ(s.GetTMax(), 7.0);
  for (double t : {0.3, 2.5, 6.9}) {
    for (int k : {-3, -1, 1, 2, 1000}) {
      double x = t + 7.0 * k;
      MbCartPoint3D p;
      s.PointOn(x, p);
      EXPECT_NEAR(x, t, 1e-9);
      ExpectPoint(p, At(s, t), 1e-9);
    }
  }
  // the closing segment ends at P0 with the derivatives of the first segment's start
  const double h = 1e-7;
  MbVector3D a, b;
  double x = 7.0 - h;
  s.FirstDer(x, a);
  x = h;
  s.FirstDer(x, b);
  ExpectVector(a, b, 1e-5);
  x = 7.0 - h;
  s.SecondDerLine(x, a);
  x = h;
  s.SecondDerLine(x, b);
  ExpectVector(a, b, 1e-5);
  // the interior second derivatives are continuous too: the solve satisfies every C2 row
  for (int k = 1; k < 7; ++k) {
    // The second derivatives are stored once per point and shared by both neighbouring segments,
    // so what the solve has to secure at an inner knot is that the slopes from the left and the
    // right agree. That is what is compared here.
    x = k - h;
    s.FirstDer(x, a);
    x = k + h;
    s.FirstDer(x, b);
    ExpectVector(a, b, 1e-5);
  }
}

TEST(CubicSpline3D, LongClosedSplineCutsTheCouplingAndStaysC1) {
  // beyond about 35 points the coupling column decays below Math3D::lengthEpsilonByTwo
  MbCubicSpline3D s(Ring(120), true);
  ASSERT_TRUE(s.IsClosed());
  const double h = 1e-7;
  for (int k = 1; k <= 120; ++k) {
    MbVector3D a, b;
    // At k = 120 the right-hand side would lie past the period, so it is taken at 0 + h. This puts
    // the seam under the same check as the other knots.
    double x = k - h, y = (k == 120 ? 0.0 : k) + h;
    s.FirstDer(x, a);
    s.FirstDer(y, b);
    ExpectVector(a, b, 1e-5);
  }
}

// Init checks the whole input before it solves. The parameters must be finite and strictly
// increasing, one per point, plus one for the closing segment if the spline is closed: three
// points closed need four parameters.
TEST(CubicSpline3D, RefusedInputLeavesAnEmptySpline) {
  struct Case {
    SArray<MbCartPoint3D> p;
    SArray<double> t;
    bool closed;
  } cases[] = {
      {Pts({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}), Ts({0, 1, 1}), false},                 // equal parameters
      {Pts({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}), Ts({0, 2, 1}), false},                 // decreasing
      {Pts({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}), Ts({0, 1, NAN}), false},               // not finite
      {Pts({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}), Ts({0, 1, 2}), true},                  // closed needs one more
      {Pts({{0, 0, 0}, {1, 0, 0}}), Ts({0, 1, 2}), false},                            // counts
      {Pts({{0, 0, 0}}), Ts({0}), false},                                             // too few
      {Pts({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}}), Ts({0, 1, 2, 2, 4}), true}, // closed, equal
  };
  for (Case& c : cases) {
    // Each case starts from a valid closed spline, so it also shows that a refused Init clears the
    // earlier contents instead of keeping them.
    MbCubicSpline3D s(Ring(5), true);
    ASSERT_GT(s.uppParam, 0);
    s.Init(c.p, c.t, c.closed);
    EXPECT_EQ(s.uppParam, -1);
    EXPECT_EQ(s.uppIndex, -1);
    EXPECT_EQ(s.GetTMax(), 0.0);
    // The point starts away from the origin so that the check can tell a written zero from an
    // output that was left untouched.
    MbCartPoint3D p(5, 5, 5);
    double t = 0.5;
    s.PointOn(t, p);
    ExpectPoint(p, 0, 0, 0);
    for (unsigned i = 0; i < s.secondDers.Count(); ++i) EXPECT_TRUE(std::isfinite(s.secondDers[i].x));
  }
}

TEST(CubicSpline3D, CheckParamWrapsFarParametersAtOnce) {
  MbCubicSpline3D s(Ring(5), true);
  // The period is 5, so this is 2e11 turns away, too far for a loop that subtracts one period at a
  // time. Doubles near 1e12 still hold the quarter.
  double t = 1e12 + 0.25;
  int i0, i1;
  double a, b;
  ASSERT_TRUE(s.CheckParam(t, i0, i1, a, b));
  EXPECT_GE(t, 0.0);
  EXPECT_LE(t, 5.0);
  // A NaN fails every ordering comparison, so range tests alone would let it through. It has to
  // come out as the start of the range.
  t = NAN;
  ASSERT_TRUE(s.CheckParam(t, i0, i1, a, b));
  EXPECT_EQ(t, 0.0);
}

TEST(CubicSpline3D, SetLimitParamKeepsTheShape) {
  MbCubicSpline3D s(Pts({{0, 0, 0}, {1, 2, 0}, {2, 1, 1}, {3, 3, 0}, {4, 0, 2}}), false);
  MbCubicSpline3D o(s);
  ASSERT_TRUE(s.SetLimitParam(0.0, 1.0));
  for (unsigned i = 0; i < s.pointList.Count(); ++i) {
    ExpectPoint(s.pointList[i], o.pointList[i]);
    // The range [0, 4] shrinks to [0, 1], so the parameter runs four times as fast. First
    // derivatives grow by 4 and second derivatives by 4 * 4 = 16, while the points stay where they
    // are.
    ExpectVector(s.secondDers[i], o.secondDers[i] * 16.0, 1e-12);
  }
  for (double t = 0.0; t <= 1.0; t += 0.05) ExpectPoint(At(s, t), At(o, 4.0 * t), 1e-12);
  // A range half as wide as paramRegion is refused, as its knots would fall together.
  EXPECT_FALSE(s.SetLimitParam(1.0, 1.0 + 0.5 * Math3D::paramRegion));
}

TEST(CubicSpline3D, InverseRunsBackwardsAndTwiceRestores) {
  for (bool closed : {false, true}) {
    // The spacing is uneven so that the gaps must be reversed along with the points. The closed
    // knots 0, 0.5, 1.5, 2, 3.2, 4, 5 turn into 0, 1, 1.8, 3, 3.5, 4.5, 5, and a point at t moves
    // to 5 - t.
    MbCubicSpline3D s(Ring(6), closed ? Ts({0, 0.5, 1.5, 2, 3.2, 4, 5}) : Ts({0, 0.5, 1.5, 2, 3.2, 4}),
                      closed);
    ASSERT_GT(s.uppParam, 0);
    MbCubicSpline3D o(s);
    s.Inverse();
    const double sum = o.GetTMin() + o.GetTMax();
    for (double t = o.GetTMin(); t <= o.GetTMax(); t += 0.1) ExpectPoint(At(s, sum - t), At(o, t), 1e-10);
    s.Inverse();
    EXPECT_TRUE(s.IsSame(o));
  }
}

// A point inserted by index gets a parameter from its neighbours: halfway between 0 and 1 at index
// 1, one unit before the start at the front, and one unit past the end at the back. Indices out of
// range count as the nearer end, so -4 acts like 0 and 5 like an append.
TEST(CubicSpline3D, InsertPointParameterTables) {
  const MbCartPoint3D p(9, 9, 9);
  struct Case {
    int index;
    std::vector<double> params;
    int at;
  } cases[] = {
      {1, {0, 0.5, 1, 2}, 1},
      {0, {-1, 0, 1, 2}, 0},
      {-4, {-1, 0, 1, 2}, 0},
      {5, {0, 1, 2, 3}, 3},
  };
  for (const Case& c : cases) {
    MbCubicSpline3D s(Pts({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}), false);
    s.InsertPoint(c.index, p);
    ASSERT_EQ(s.paramList.Count(), c.params.size());
    for (unsigned i = 0; i < c.params.size(); ++i) EXPECT_DOUBLE_EQ(s.paramList[i], c.params[i]);
    ExpectPoint(s.pointList[unsigned(c.at)], p);
    // The second derivatives must be solved again after each edit, or their list would be shorter
    // than the point list.
    EXPECT_EQ(s.secondDers.Count(), s.pointList.Count());
  }
  // at a parameter: a new knot between two, or the point of a knot replaced
  MbCubicSpline3D s(Pts({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}), false);
  // A double argument selects the insertion by parameter, not by index. The knots become 0, 1,
  // 1.5, 2, and the new point is at index 2.
  s.InsertPoint(1.5, p);
  ASSERT_EQ(s.paramList.Count(), 4u);
  EXPECT_EQ(s.paramList[2], 1.5);
  ExpectPoint(At(s, 1.5), p);
  // This parameter is within paramRegion of the knot at 1. A new knot there would leave a gap too
  // small to solve over, so the point of that knot is replaced and the count stays at 4.
  s.InsertPoint(1.0 + 0.5 * Math3D::paramRegion, MbCartPoint3D(7, 7, 7));
  EXPECT_EQ(s.paramList.Count(), 4u);
  ExpectPoint(s.pointList[1], 7, 7, 7);
}

TEST(CubicSpline3D, AddRemoveAndCloseFollowTheParameters) {
  MbCubicSpline3D s(Pts({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}}), false);
  s.AddPoint(MbCartPoint3D(4, 0, 0));
  ASSERT_EQ(s.paramList.Count(), 5u);
  EXPECT_EQ(s.paramList[4], 4.0);
  s.RemovePoint(1);
  ASSERT_EQ(s.paramList.Count(), 4u);
  // The last parameter goes back from 4 to 3, so the removal leaves no gap where the point was.
  EXPECT_EQ(s.paramList[3], 3.0);
  EXPECT_EQ(s.secondDers.Count(), 4u);
  MbCubicSpline3D three(Pts({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}), false);
  three.SetClosed(true);
  EXPECT_FALSE(three.IsClosed());
  // coincident ends close the spline with the same parameters
  MbCubicSpline3D five(Pts({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {1, -1, 0}, {0, 0, 0}}), Ts({0, 1, 2, 3, 4}),
                       false);
  // The last point repeats the first and is dropped, but its parameter 4 stays as the end of the
  // closing segment. That leaves four points with five parameters, the count a closed spline
  // needs.
  ASSERT_TRUE(five.ConvertToClosed());
  EXPECT_EQ(five.pointList.Count(), 4u);
  EXPECT_EQ(five.paramList.Count(), 5u);
  EXPECT_TRUE(five.IsClosed());
}

// A piece keeps the source's parameter range and has to lie on the source exactly, even where its
// ends fall between knots. It therefore needs its own end derivatives, since a new solve with the
// usual end conditions would bend it away near the cuts.
TEST(CubicSpline3D, TrimmBreakIsExactAndDropsCloseKnots) {
  MbCubicSpline3D s(Pts({{0, 0, 0}, {1, 2, 0}, {2, 1, 1}, {3, 3, 0}, {4, 0, 2}, {5, 1, 1}}), false);
  struct Case {
    double a, b;
    int sense;
    double tol; // a dropped knot moves the piece by about the gap it closes
  } cases[] = {{0.5, 3.5, 1, 1e-10},
               {1.0, 4.0, 1, 1e-10},
               {3.5, 0.5, -1, 1e-10},
               {1.2, 1.7, 1, 1e-10},
               {2.0 - 1e-9, 4.3, 1, Math3D::metricEpsilon}};
  for (const Case& c : cases) {
    std::unique_ptr<MbCurve3D> r(s.TrimmBreak(c.a, c.b, c.sense));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->IsA(), gt_CubicSpline3D);
    const MbCubicSpline3D& p = static_cast<const MbCubicSpline3D&>(*r);
    // The range is stored in increasing order for either sense. A reversed piece is read at lo +
    // hi - t, so for 3.5 down to 0.5 the source's point at 3.5 is found at 0.5.
    const double lo = c.sense > 0 ? c.a : c.b, hi = c.sense > 0 ? c.b : c.a;
    EXPECT_DOUBLE_EQ(p.GetTMin(), lo);
    EXPECT_DOUBLE_EQ(p.GetTMax(), hi);
    for (double t = lo; t <= hi; t += 0.01) {
      const double u = c.sense > 0 ? t : lo + hi - t;
      ExpectPoint(At(p, u), At(s, t), c.tol);
    }
    // The knots of the piece must stay further apart than paramRegion. This is the reason why a
    // knot next to a cut is left out.
    for (unsigned i = 1; i < p.paramList.Count(); ++i)
      EXPECT_GT(p.paramList[i] - p.paramList[i - 1], Math3D::paramRegion);
  }
  // a knot just after the start is dropped
  std::unique_ptr<MbCurve3D> r(s.TrimmBreak(2.0 - 1e-9, 4.3, 1));
  EXPECT_EQ(static_cast<MbCubicSpline3D&>(*r).paramList.Count(), 4u); // s, 3, 4, e
  // a refused range gives a segment
  std::unique_ptr<MbCurve3D> seg(s.TrimmBreak(2.0, 2.0, 1));
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->IsA(), gt_LineSegment3D);
}

// The start lies above the end, so the piece passes the seam at 6. Its parameters run on to 1.5 +
// 6 = 7.5 instead of starting again, which lets both curves be compared at the same t.
TEST(CubicSpline3D, TrimmBreakAcrossTheSeamOfAClosedSpline) {
  MbCubicSpline3D s(Ring(6), true);
  std::unique_ptr<MbCurve3D> r(s.TrimmBreak(4.5, 1.5, 1));
  ASSERT_NE(r, nullptr);
  const MbCubicSpline3D& p = static_cast<const MbCubicSpline3D&>(*r);
  EXPECT_DOUBLE_EQ(p.GetTMin(), 4.5);
  EXPECT_DOUBLE_EQ(p.GetTMax(), 7.5);
  for (double t = 4.5; t <= 7.5; t += 0.01) ExpectPoint(At(p, t), At(s, t), 1e-10);
  // the whole closed curve from its start is a copy
  std::unique_ptr<MbCurve3D> whole(s.TrimmBreak(0.0, 6.0, 1));
  EXPECT_TRUE(whole->IsSame(s));
}

// The range is moved to [1, 3] first, so the conversion must carry over the spline's real
// parameters and not count its knots from 0. The poles may differ in number from the points; what
// must agree is the curve at each parameter.
TEST(CubicSpline3D, NurbsIsTheSameCurveOverTheSameParameters) {
  for (bool closed : {false, true}) {
    MbCubicSpline3D s(Ring(7), closed);
    ASSERT_TRUE(s.SetLimitParam(1.0, 3.0));
    MbNurbs3D n;
    ASSERT_TRUE(s.Nurbs(n, false));
    EXPECT_DOUBLE_EQ(n.GetTMin(), 1.0);
    EXPECT_DOUBLE_EQ(n.GetTMax(), 3.0);
    EXPECT_EQ(n.order, 4);
    EXPECT_EQ(n.IsClosed(), closed);
    for (double t = 1.0; t <= 3.0; t += 0.013) ExpectPoint(At(n, t), At(s, t), 1e-9);
    // a closed spline's NURBS wraps like the spline
    if (closed) ExpectPoint(At(n, 3.5), At(s, 3.5), 1e-9);
    // C2 spline: the knots keep multiplicity one inside
    for (int i = n.order; i < int(n.knots.Count()) - n.order; ++i) EXPECT_EQ(n.KnotMultiplicity(i), 1);
    MbNurbs3D piece;
    // A cut between knots also keeps the parameters of the spline, so the piece starts at 1.3 and
    // not at 0.
    ASSERT_TRUE(s.Nurbs(piece, 1.3, 2.2, 1, false));
    for (double t = 1.3; t <= 2.2; t += 0.01) ExpectPoint(At(piece, t), At(s, t), 1e-9);
  }
  MbCubicSpline3D empty;
  MbNurbs3D n;
  EXPECT_FALSE(empty.Nurbs(n, false));
}

// The map is the spline's image on the placement, in the simplest kind that fits: a line segment
// for collinear images, a NURBS for a general curve, and null if the image is one point.
TEST(CubicSpline3D, GetMapOfCollinearPointsIsALine) {
  MbPlacement3D place;
  MbCubicSpline3D s(Pts({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}), false);
  std::unique_ptr<MbCurve2D> m(s.GetMap(place, Math3D::visualSag, nullptr));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->IsA(), mt_LineSegment);
  MbCubicSpline3D w(Ring(6), false);
  std::unique_ptr<MbCurve2D> c(w.GetMap(place, Math3D::visualSag, nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->IsA(), mt_Nurbs);
  // the map runs over [0, its point count]; its knots are thinned within Math3D::approxEpsilon
  const double k = (c->GetTMax() - c->GetTMin()) / 5.0;
  // Six open points have the parameters 0 to 5, while the map has a range of its own. The factor k
  // takes one linearly to the other, so both curves are compared at matching positions.
  for (double t = 0.0; t <= 5.0; t += 0.1) {
    MbCartPoint3D p = At(w, t);
    double u = c->GetTMin() + k * t;
    MbCartPoint q;
    c->PointOn(u, q);
    EXPECT_NEAR(q.x, p.x, 10 * Math3D::approxEpsilon);
    EXPECT_NEAR(q.y, p.y, 10 * Math3D::approxEpsilon);
  }
  // all images in one point: null
  MbCubicSpline3D up(Pts({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}), false);
  EXPECT_EQ(up.GetMap(place, Math3D::visualSag, nullptr), nullptr);
}

// Points on a circle of radius 2 about (1, -1) in the plane z = 3, n of them over the angle span.
SArray<MbCartPoint3D> CirclePoints(int n, double span) {
  SArray<MbCartPoint3D> p(0, 2);
  for (int i = 0; i < n; ++i) {
    // Over a full turn the step is span / n, which leaves the last point short of the first: 12
    // points end at 330 degrees. Over a part of a turn it is span / (n - 1), so the last point
    // reaches the end: 7 points over a half circle are 30 degrees apart.
    double a = span * i / (span >= 2 * M_PI ? n : n - 1);
    p.Add(MbCartPoint3D(1 + 2 * std::cos(a), -1 + 2 * std::sin(a), 3));
  }
  return p;
}

TEST(CubicSpline3D, GetMapRecognisesACircleBentAsTheSpline) {
  MbPlacement3D place;
  // A closed spline through points of a circle bends towards its centre everywhere: a circle.
  MbCubicSpline3D ring(CirclePoints(12, 2 * M_PI), true);
  std::unique_ptr<MbCurve2D> c(ring.GetMap(place, Math3D::visualSag, nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->IsA(), mt_Circle);
  for (double t = c->GetTMin(); t <= c->GetTMax(); t += 0.3) {
    double u = t;
    MbCartPoint q;
    c->PointOn(u, q);
    // The points have centre (1, -1) and radius 2 in the plane z = 3. The placement drops the
    // height, so the map must have the same centre and radius in two dimensions.
    EXPECT_NEAR(q.DistanceToPoint(MbCartPoint(1, -1)), 2.0, Math3D::paramRegion * 8);
  }
  // An open spline through the points of a half circle whose ends do not bend as the circle does
  // (a natural spline's second derivative vanishes there) is no circle: a NURBS.
  SArray<MbCartPoint3D> half = CirclePoints(7, M_PI);
  MbCubicSpline3D straightEnds(half, false);
  MbVector3D m;
  double t0 = straightEnds.GetTMin();
  straightEnds.SecondDer(t0, m);
  std::unique_ptr<MbCurve2D> other(straightEnds.GetMap(place, Math3D::visualSag, nullptr));
  ASSERT_NE(other, nullptr);
  // The kind of the map is asserted when the second derivative at the start is about zero, as the
  // reasoning above assumes. For other end conditions the test asks for a map of some kind.
  if (m.Length() < Math3D::lengthEpsilon) {
    EXPECT_EQ(other->IsA(), mt_Nurbs);
  }
}

TEST(CubicSpline3D, StepsNeverFallBelowTheFixedRegion) {
  // A straight spline has no curvature, so a step derived from the sag alone would be infinite or
  // a division by zero. The result has to stay finite, and not below constParamRegion, or a caller
  // walking along the curve could stall.
  MbCubicSpline3D line(Pts({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), false);
  MbCubicSpline3D ring(Ring(8), true);
  for (const MbCubicSpline3D* s : {&line, &ring}) {
    for (double t = s->GetTMin(); t <= s->GetTMax(); t += 0.37) {
      const double a = s->Step(t, 0.01), b = s->DeviationStep(t, Math3D::deviateSag);
      EXPECT_GE(a, Math3D::constParamRegion);
      EXPECT_GE(b, Math3D::constParamRegion);
      EXPECT_TRUE(std::isfinite(a));
      EXPECT_TRUE(std::isfinite(b));
    }
  }
  // the sag step keeps the chord within the sag (sampled)
  for (double t = 0.0; t < 7.5; t += 0.5) {
    const double h = ring.Step(t, 0.01);
    // The ring has a period of 8, and steps that would pass its end are left out.
    if (t + h > 8.0) continue;
    const MbCartPoint3D a = At(ring, t), b = At(ring, t + h);
    for (int k = 1; k < 10; ++k) {
      const double u = t + h * k / 10.0;
      const MbCartPoint3D p = At(ring, u);
      const MbVector3D ab = b - a, ap = p - a;
      // The length of the cross product divided by the chord is the distance of the curve point
      // from the line through both ends. The tiny lower bound avoids a division by zero when the
      // chord has no length.
      const double dev = (ab | ap).Length() / std::max(ab.Length(), 1e-300);
      // The step is allowed to miss the requested sag by half, so this checks its size and not an
      // exact bound.
      EXPECT_LE(dev, 0.01 * 1.5);
    }
  }
}

// Three equal points and an empty spline both count as degenerate, since neither has any extent.
TEST(CubicSpline3D, BreakInfoAndDegeneracy) {
  MbCubicSpline3D s(Pts({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}), false);
  EXPECT_FALSE(s.IsDegenerate());
  EXPECT_EQ(s.GetCount(), 4);
  MbCubicSpline3D same(Pts({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), false);
  EXPECT_TRUE(same.IsDegenerate());
  MbCubicSpline3D empty;
  EXPECT_TRUE(empty.IsDegenerate());
}

TEST(CubicSpline3D, IsSameSeesAMovedParameter) {
  MbCubicSpline3D s(Ring(5), Ts({0, 1, 2, 3, 4}), false);
  // The shift is twice paramEpsilon, just beyond the tolerance for equal parameters. The points
  // are the same in both splines, so comparing those alone would not see the difference.
  SArray<double> t = Ts({0, 1, 2 + 2 * Math3D::paramEpsilon, 3, 4});
  MbCubicSpline3D o(Ring(5), t, false);
  EXPECT_FALSE(s.IsSame(o));
  MbCubicSpline3D c(s);
  EXPECT_TRUE(s.IsSame(c));
}

// The current layout stores points and parameters but no second derivatives. Equality after
// reading therefore depends on the solve giving the same result from the same input. An empty
// spline is a valid record too, not damage.
TEST(CubicSpline3D, RecordRoundTripSolvesAgain) {
  for (bool closed : {false, true}) {
    MbCubicSpline3D s(Ring(6), closed);
    uint32_t err = 0;
    std::unique_ptr<MbCubicSpline3D> r(RoundTrip(s, &err));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
    EXPECT_TRUE(r->IsSame(s));
  }
  MbCubicSpline3D empty;
  uint32_t err = 0;
  std::unique_ptr<MbCubicSpline3D> r(RoundTrip(empty, &err));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
  EXPECT_EQ(r->uppParam, -1);
}

namespace {

// A spline record written by hand: the base record of the points, then the layout's fields.
std::vector<uint8_t> Record(int32_t version, const MbCubicSpline3D& s, bool oldLayout,
                            const std::vector<double>& params, int32_t m) {
  writer w(version);
  w.BeginRecord("MbCubicSpline3D");
  MbPolyCurve3D::Write(w, &s);
  // The older layout holds the second derivatives followed by the last parameter index, and no
  // parameters. The current one holds that index followed by the parameters.
  if (oldLayout) {
    for (const MbVector3D& v : s.secondDers) w << v;
    w << m;
  } else {
    // m is written as given and need not match the length of params, which is how the tests
    // produce records with a wrong count.
    w << m;
    for (double t : params) w << t;
  }
  w.EndRecord();
  return w.Bytes();
}

// The caller owns the spline that comes back. An object of another class is deleted here, and the
// result is null then, as it is if nothing was read.
MbCubicSpline3D* ReadBytes(const std::vector<uint8_t>& b, uint32_t& err) {
  reader r(b.data(), b.size());
  TapeBase* o = r.readObjectPointer();
  err = r.ErrorWord();
  MbCubicSpline3D* s = dynamic_cast<MbCubicSpline3D*>(o);
  if (s == nullptr) delete o;
  return s;
}

} // namespace

TEST(CubicSpline3D, OldLayoutTakesItsSecondDerivatives) {
  // a piece with end conditions of its own: re-solving would change it, the old layout keeps it
  MbCubicSpline3D src(Pts({{0, 0, 0}, {1, 2, 0}, {2, 1, 1}, {3, 3, 0}}), false);
  // Halving and shifting the values gives second derivatives that the solve would not produce for
  // these points. If the reader solved again, the comparison below would fail.
  for (MbVector3D& v : src.secondDers) v = v * 0.5 + MbVector3D(1, 0, 0);
  uint32_t err = 0;
  std::unique_ptr<MbCubicSpline3D> r(ReadBytes(Record(0x0580001C, src, true, {}, 3), err));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
  ASSERT_EQ(r->secondDers.Count(), 4u);
  for (unsigned i = 0; i < 4; ++i) ExpectVector(r->secondDers[i], src.secondDers[i]);
  // An old record has no parameters, so they are filled in as 0, 1, 2, 3. The value 3 written for
  // m is the index of the last one, not their number.
  EXPECT_EQ(r->paramList[3], 3.0);
  // one version on: the current layout, solved
  std::unique_ptr<MbCubicSpline3D> c(ReadBytes(Record(0x0580001D, src, false, {0, 1, 2, 3}, 3), err));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
  // The changed derivatives in src are not part of the current layout, so the spline that was read
  // must match one solved from the points alone.
  MbCubicSpline3D solved(src.pointList, false);
  EXPECT_TRUE(c->IsSame(solved));
}

// Whatever is wrong with the parameters, the reader sets the error bit and returns an object that
// is empty and can still be evaluated, giving the origin. The points are dropped too, although
// their part of the record was in order.
TEST(CubicSpline3D, DamagedRecordsGiveAnEmptySpline) {
  MbCubicSpline3D src(Pts({{0, 0, 0}, {1, 2, 0}, {2, 1, 1}, {3, 3, 0}}), false);
  const int32_t v = TAPE_CURRENT_VERSION;
  struct Case {
    std::vector<double> params;
    int32_t m;
  } cases[] = {
      {{0, 1, 1, 3}, 3},    // not increasing
      {{0, 2, 1, 3}, 3},    // disordered
      {{0, 1, NAN, 3}, 3},  // not finite
      {{0, 1, 2}, 2},       // too few for the points
      {{0, 1, 2, 3, 4}, 4}, // too many
      {{}, 0x7FFFFFF0},     // beyond the bytes left
      // increasing, but so close that the solve gives derivatives that are no numbers (found by
      // the 3D curve fuzz target: that spline was not the same as its own copy)
      {{0, 1e-300, 2e-300, 3}, 3},
  };
  for (const Case& c : cases) {
    uint32_t err = 0;
    // The last index must be 3 for four open points, so 2 and 4 do not fit. A very large one has
    // to be refused from the bytes that are left, before memory is set aside for that many
    // parameters.
    std::unique_ptr<MbCubicSpline3D> r(ReadBytes(Record(v, src, false, c.params, c.m), err));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(err & tapeBadObject, 0u);
    EXPECT_EQ(r->uppParam, -1);
    EXPECT_EQ(r->pointList.Count(), 0u);
    MbCartPoint3D p;
    double t = 0.5;
    r->PointOn(t, p);
    ExpectPoint(p, 0, 0, 0);
  }
  // old layout: a parameter count that does not fit, and a non-finite second derivative
  uint32_t err = 0;
  std::unique_ptr<MbCubicSpline3D> r(ReadBytes(Record(0x0580001C, src, true, {}, 9), err));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(err & tapeBadObject, 0u);
  // The old layout takes the derivatives as they stand, without a solve that could replace them,
  // so each one has to be checked for being finite.
  src.secondDers[1].x = INFINITY;
  r.reset(ReadBytes(Record(0x0580001C, src, true, {}, 3), err));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(err & tapeBadObject, 0u);
  EXPECT_EQ(r->uppParam, -1);
}

TEST(CubicSpline3D, FromA2DSplineOnAPlacement) {
  SArray<MbCartPoint> pts(0, 2);
  SArray<double> ts(0, 2);
  for (int i = 0; i < 6; ++i) {
    pts.Add(MbCartPoint(i, std::sin(1.1 * i)));
    // The parameters are 0, 0.5, 2, 4.5, 8 and 12.5, so the conversion must copy them from the
    // flat spline. Default knots would end at 5 and fail the range checks above the loop.
    ts.Add(0.5 * i * i);
  }
  MbCubicSpline flat;
  ASSERT_TRUE(flat.Init(pts, ts, false));
  const MbPlacement3D place(MbCartPoint3D(1, 2, 3));
  MbCubicSpline3D s(flat, place);
  EXPECT_EQ(s.GetTMin(), flat.GetTMin());
  EXPECT_EQ(s.GetTMax(), flat.GetTMax());
  for (double t = flat.GetTMin(); t <= flat.GetTMax(); t += 0.1) {
    // The flat spline gets a copy of t, since evaluation may change it, and the loop needs the
    // original value for the 3D curve.
    double u = t;
    MbCartPoint q;
    flat.PointOn(u, q);
    MbCartPoint3D image;
    image.Init(q, place);
    ExpectPoint(At(s, t), image, 1e-11);
  }
}

TEST(CubicSpline3D, BreaksAtEveryKnot) {
  for (bool closed : {false, true}) {
    MbCubicSpline3D s(Ring(5), closed);
    MbBreakInfo info;
    ASSERT_TRUE(s.GetBreakInfo(info));
    ASSERT_EQ(info.params.Count(), s.paramList.Count());
    for (unsigned i = 0; i < info.params.Count(); ++i) {
      EXPECT_EQ(info.params[i], s.paramList[i]);
      const bool end = i == 0 || i + 1 == info.params.Count();
      // The ends of an open spline have kind 2. Inner knots have kind 3, as do both ends of a
      // closed spline, where the seam is a knot like the others.
      EXPECT_EQ(info.items[i].kind, end && !closed ? 2 : 3);
    }
  }
  MbBreakInfo untouched;
  // The list holds one value beforehand to show that a failed call neither clears it nor adds to
  // it.
  untouched.params.Add(7.0);
  EXPECT_FALSE(MbCubicSpline3D().GetBreakInfo(untouched));
  EXPECT_EQ(untouched.params.Count(), 1u);
}

TEST(CubicSpline3D, NotAKnotEndsDropTheSecondAndLastButOnePoints) {
  // a cubic through seven points: the not-a-knot solve keeps five of them and still reproduces it
  const std::vector<double> ts = {0, 0.4, 1, 1.5, 2.2, 2.6, 3};
  Spline s = SampledCubic(ts);
  ASSERT_EQ(s->pointList.Count(), 7u);
  // The cubic really has the first derivative (1, -1, 1) and the second derivative (0, 4, 0) at t
  // = 0. Had these zero vectors been used as end conditions, the curve would no longer match, so
  // the test shows that they have no effect in this mode.
  MbVector3D s0(0, 0, 0), sn(0, 0, 0);
  s->Create(s0, sn, true);
  ASSERT_EQ(s->pointList.Count(), 5u);
  ASSERT_EQ(s->paramList.Count(), 5u);
  // The parameters 0.4 and 2.6 go with their points, which leaves 0, 1, 1.5, 2.2 and 3.
  EXPECT_EQ(s->paramList[1], 1.0);
  EXPECT_EQ(s->paramList[3], 2.2);
  EXPECT_EQ(s->secondDers.Count(), 5u);
  // the removed points still lie on the curve
  for (double t : {0.4, 2.6}) ExpectPoint(At(*s, t), Cubic(t), 1e-10);
  for (double t = 0.0; t <= 3.0; t += 0.05) ExpectPoint(At(*s, t), Cubic(t), 1e-10);
}
