// The NURBS forms of the lines and conics, checked against the analytic curves.
#include <gtest/gtest.h>

#include "platform/vw2math/pointdef/nurbs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

using namespace nurbs3d_test;

namespace {

// Converts lines, conics and curves built on other curves to NURBS form and compares the result
// with the source curve. Exact conics are tested in two ways: samples must satisfy the implicit
// equation in the placement, and chosen parameters must give the same points as the source.
// Approximate conics are sampled densely against a closed formula instead. Several tests reuse one
// output curve, so a refused conversion can be shown to leave its earlier content alone.
MbCartPoint3D Analytic(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// The two directions are perpendicular (1 * 1 + 1 * (-1) + 2 * 0 = 0), and the origin is away from
// zero, so a conversion that drops the origin or mixes up the axes shows up.
MbPlacement3D Tilted() {
  return MbPlacement3D(MbCartPoint3D(1, -2, 3), MbVector3D(1, 1, 2), MbVector3D(1, -1, 0), false);
}

// Local coordinates of p in the placement.
void Local(const MbPlacement3D& pl, const MbCartPoint3D& p, double& x, double& y, double& z) {
  // Projecting the offset from the origin on each axis gives the coordinates only because the
  // placement's axes are orthogonal unit vectors.
  MbVector3D d(p.x - pl.origin.x, p.y - pl.origin.y, p.z - pl.origin.z);
  x = d.x * pl.axisX.x + d.y * pl.axisX.y + d.z * pl.axisX.z;
  y = d.x * pl.axisY.x + d.y * pl.axisY.y + d.z * pl.axisY.z;
  z = d.x * pl.axisZ.x + d.y * pl.axisZ.y + d.z * pl.axisZ.z;
}

// Every sample of the NURBS satisfies (x/a)^2 + (y/b)^2 = 1, z = 0 in the placement.
void ExpectOnConic(const MbNurbs3D& n, const MbPlacement3D& pl, double a, double b) {
  // The 65 samples include both ends. This proves the shape alone: a curve with the right points
  // at the wrong parameters would pass, so callers compare points at known parameters as well.
  for (int i = 0; i <= 64; ++i) {
    double t = n.GetTMin() + (n.GetTMax() - n.GetTMin()) * i / 64.0, x, y, z;
    Local(pl, At(n, t), x, y, z);
    EXPECT_NEAR((x / a) * (x / a) + (y / b) * (y / b), 1.0, Math3D::metricPrecision) << t;
    EXPECT_NEAR(z, 0.0, Math3D::metricPrecision) << t;
  }
}

} // namespace

TEST(CurveNurbs, LinePieceIsTheSameWhicheverOrder) {
  MbLine3D line(MbCartPoint3D(1, 2, 3), MbVector3D(1, -1, 2));
  MbNurbs3D a, b;
  // An unbounded line has no whole-curve form and is refused unless a range is given.
  EXPECT_FALSE(line.Nurbs(a, false));
  // Swapped limits, the sense and the approximation flag make no difference to a line: 3 to 1 and
  // 1 to 3 both give the increasing range [1, 3].
  ASSERT_TRUE(line.Nurbs(a, 3.0, 1.0, 1, false));
  ASSERT_TRUE(line.Nurbs(b, 1.0, 3.0, -1, true));
  EXPECT_TRUE(a.IsSame(b));
  // Order 2 with two control points needs four knots, each limit being repeated twice so that the
  // curve reaches its end points.
  EXPECT_EQ(Knots(a), (std::vector<double>{1, 1, 3, 3}));
  EXPECT_EQ(a.form, ncf_Straight);
  EXPECT_EQ(a.order, 2);
  for (double t : {1.0, 1.7, 3.0})
    EXPECT_LT(At(a, t).DistanceToPoint(Analytic(line, t)), Math3D::lengthEpsilon);
  // An empty range and a limit that is not a number are both refused.
  EXPECT_FALSE(line.Nurbs(a, 1.0, 1.0, 1, false));
  EXPECT_FALSE(line.Nurbs(a, std::numeric_limits<double>::quiet_NaN(), 1.0, 1, false));
}

TEST(CurveNurbs, SegmentPieceOverTheRange) {
  MbLineSegment3D seg(MbCartPoint3D(1, 0, -1), MbCartPoint3D(3, 4, 5));
  MbNurbs3D n;
  // As with the line, the limits are sorted, so the piece runs from 0.2 to 0.8 in the segment's
  // own parameter.
  ASSERT_TRUE(seg.Nurbs(n, 0.8, 0.2, -1, true));
  EXPECT_EQ(Knots(n), (std::vector<double>{0.2, 0.2, 0.8, 0.8}));
  for (double t : {0.2, 0.5, 0.8})
    EXPECT_LT(At(n, t).DistanceToPoint(Analytic(seg, t)), Math3D::lengthEpsilon);
  MbNurbs3D before(n);
  // A range 1e-9 long counts as empty although its limits differ, and the output must keep the
  // previous piece.
  EXPECT_FALSE(seg.Nurbs(n, 0.5, 0.5 + 1e-9, 1, false));
  EXPECT_TRUE(n.IsSame(before));
  ASSERT_TRUE(seg.Nurbs(n, false));
  EXPECT_EQ(Knots(n), (std::vector<double>{0, 0, 1, 1}));
}

TEST(CurveNurbs, WholeCircleIsExact) {
  const MbPlacement3D pl = Tilted();
  MbCircle3D circle(pl, 2.5);
  MbNurbs3D n;
  ASSERT_TRUE(circle.Nurbs(n, false));
  EXPECT_EQ(n.form, ncf_Circle);
  EXPECT_EQ(n.order, 3);
  EXPECT_NEAR(n.GetTMin(), 0.0, Math3D::paramEpsilon);
  EXPECT_NEAR(n.GetTMax(), 2.0 * M_PI, Math3D::paramEpsilon);
  // Four quarter arcs of order 3 sharing their joints need 2 * 4 + 1 = 9 control points, and 9 + 3
  // = 12 knots.
  EXPECT_EQ(n.knots.Count(), 12u);
  ExpectOnConic(n, pl, 2.5, 2.5);
  // the joints are the circle's points at the quarter angles
  for (int i = 0; i <= 4; ++i) {
    // A rational quadratic does not run evenly with the angle, so only special parameters such as
    // the joints can be compared point by point; between them the implicit equation is the test.
    double t = 0.5 * M_PI * i;
    EXPECT_LT(At(n, t).DistanceToPoint(Analytic(circle, t)), Math3D::lengthEpsilon) << t;
  }
}

TEST(CurveNurbs, CirclePiecesForwardsAndBackwards) {
  const MbPlacement3D pl = Tilted();
  MbCircle3D circle(pl, 1.5);
  struct Case {
    double t1, t2;
    int sense;
    double mid; // the angle half way along the piece
  };
  // The middle angle follows the way travelled. Backwards from 1.0 to 2.5 the piece is 2pi - 1.5 =
  // 4.783 long, so its middle is 1.0 - 2.392 = -1.392. Forwards from 5.5 to 0.5 it crosses the
  // seam and its middle is about 6.142. Equal limits mean a whole turn.
  const std::vector<Case> cases = {
      {1.0, 2.5, 1, 1.75},
      {1.0, 2.5, -1, 1.0 - 0.5 * (2.0 * M_PI - 1.5)},
      {5.5, 0.5, 1, 5.5 + 0.5 * (0.5 + 2.0 * M_PI - 5.5)},
      {0.0, 0.0, 1, M_PI},
  };
  for (const Case& c : cases) {
    MbNurbs3D n;
    ASSERT_TRUE(circle.Nurbs(n, c.t1, c.t2, c.sense, false));
    ExpectOnConic(n, pl, 1.5, 1.5);
    EXPECT_LT(At(n, n.GetTMin()).DistanceToPoint(Analytic(circle, c.t1)), Math3D::lengthEpsilon);
    EXPECT_LT(At(n, n.GetTMax()).DistanceToPoint(Analytic(circle, c.t2)), Math3D::lengthEpsilon);
    // a symmetric piece reaches the middle angle at the middle parameter
    EXPECT_LT(At(n, 0.5 * (n.GetTMin() + n.GetTMax())).DistanceToPoint(Analytic(circle, c.mid)),
              Math3D::lengthEpsilon)
        << c.t1 << " " << c.t2 << " " << c.sense;
  }
  MbNurbs3D n;
  // An infinite angle is refused, just as one that is not a number is elsewhere.
  EXPECT_FALSE(circle.Nurbs(n, std::numeric_limits<double>::infinity(), 1.0, 1, false));
}

TEST(CurveNurbs, ArcGoesThroughItsCircle) {
  MbArc3D arc(Tilted(), 2.0, 2.0);
  MbNurbs3D n;
  ASSERT_TRUE(arc.Nurbs(n, false));
  // Lying on the circle does not fix which part is covered, so the ends are also compared with the
  // arc at its own parameter limits.
  ExpectOnConic(n, Tilted(), 2.0, 2.0);
  EXPECT_LT(At(n, n.GetTMin()).DistanceToPoint(Analytic(arc, arc.GetTMin())), Math3D::lengthEpsilon);
  EXPECT_LT(At(n, n.GetTMax()).DistanceToPoint(Analytic(arc, arc.GetTMax())), Math3D::lengthEpsilon);
}

TEST(CurveNurbs, EllipseIsExact) {
  const MbPlacement3D pl = Tilted();
  MbEllipse3D ellipse(pl, 3.0, 1.25);
  MbNurbs3D n;
  ASSERT_TRUE(ellipse.Nurbs(n, false));
  EXPECT_EQ(n.form, ncf_Ellipse);
  ExpectOnConic(n, pl, 3.0, 1.25);
  for (int i = 0; i <= 4; ++i) {
    double t = 0.5 * M_PI * i;
    EXPECT_LT(At(n, t).DistanceToPoint(Analytic(ellipse, t)), Math3D::lengthEpsilon) << t;
  }
  // The same output is reused, so the piece must replace the form of the whole ellipse completely.
  ASSERT_TRUE(ellipse.Nurbs(n, 0.3, 2.0, 1, false));
  ExpectOnConic(n, pl, 3.0, 1.25);
  EXPECT_LT(At(n, n.GetTMax()).DistanceToPoint(Analytic(ellipse, 2.0)), Math3D::lengthEpsilon);
}

// The approximate form of the circle and the ellipse: the cubic through the conic's points at
// parameters from the start (0.08 apart on a circle, by the size at t on an ellipse) with the conic's
// end derivatives. Checked by dense sampling against the closed form of the conic at the same
// parameter (mirrored for a reversed piece), within the conversion's bound (A + B) 1.92e-5.
TEST(CurveNurbs, ApproximateConicsAreCubicsWithinTheirTolerance) {
  const MbPlacement3D tilted = Tilted(), plain;
  struct Case {
    const char* what;
    const MbPlacement3D* place;
    double a, b; // a circle when b is 0
    double t1, t2;
    int sense;
    // A reversed piece covers the same points as a forward one from t2 to t1 plus a turn: limits
    // 1.0 and 2.5 with sense -1 give 2.5 to 7.283.
    double start, end; // the conic's parameters of the forward piece
    int points;        // 0: not checked
  };
  const double P = 2.0 * M_PI;
  // Where given, the point count is the number of whole steps of 0.08 plus both ends. A full turn
  // holds 78 steps (6.283 / 0.08 = 78.5), giving 80 points; the piece from 1.0 to 2.5 holds 18
  // (1.5 / 0.08 = 18.75), giving 20.
  const Case cases[] = {
      {"unit circle, whole", &plain, 1.0, 0.0, 0.0, P, 1, 0.0, P, 80},
      {"circle, piece", &tilted, 2.5, 0.0, 1.0, 2.5, 1, 1.0, 2.5, 20},
      {"circle, piece reversed", &tilted, 2.5, 0.0, 1.0, 2.5, -1, 2.5, 1.0 + P, 0},
      {"circle, across the seam", &tilted, 2.5, 0.0, 5.5, 0.5, 1, 5.5, 0.5 + P, 0},
      {"circle, whole turn from 1", &tilted, 2.5, 0.0, 1.0, 1.0, 1, 1.0, 1.0 + P, 80},
      {"ellipse, whole", &tilted, 3.0, 1.25, 0.0, P, 1, 0.0, P, 0},
      {"eccentric ellipse, whole", &plain, 10.0, 0.5, 0.0, P, 1, 0.0, P, 0},
      {"ellipse, piece reversed", &tilted, 3.0, 1.25, 0.3, 2.0, -1, 2.0, 0.3 + P, 0},
      {"round ellipse, across the seam", &plain, 2.0, 2.0, 6.0, 1.0, 1, 6.0, 1.0 + P, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<MbCurve3D> conic;
    if (k.b == 0.0)
      conic.reset(new MbCircle3D(*k.place, k.a));
    else
      conic.reset(new MbEllipse3D(*k.place, k.a, k.b));
    // The bound scales with the size of the conic; for the unit circle it is 2 * 1.92e-5 =
    // 3.84e-5.
    const double a = k.a, b = k.b == 0.0 ? k.a : k.b, tol = (a + b) * 1.92e-5;
    const MbPlacement3D& pl = *k.place;
    // The reference uses only the placement and the trigonometric formula, so an error in the
    // library's own conic evaluation cannot hide one in the conversion.
    auto truth = [&](double t) {
      const double c = a * std::cos(t), s = b * std::sin(t);
      return MbCartPoint3D(pl.origin.x + c * pl.axisX.x + s * pl.axisY.x,
                           pl.origin.y + c * pl.axisX.y + s * pl.axisY.y,
                           pl.origin.z + c * pl.axisX.z + s * pl.axisY.z);
    };
    MbNurbs3D n;
    ASSERT_TRUE(conic->Nurbs(n, k.t1, k.t2, k.sense, true));
    EXPECT_EQ(n.order, 4);
    EXPECT_EQ(n.form, ncf_FreeForm);
    // Even a whole turn is an open curve here, because it is fitted with end derivatives and not
    // as a periodic one.
    EXPECT_FALSE(n.closed);
    EXPECT_NEAR(n.GetTMin(), k.start, Math3D::paramEpsilon);
    EXPECT_NEAR(n.GetTMax(), k.end, Math3D::paramEpsilon);
    // N points give N + 2 control points and N + 6 knots
    EXPECT_EQ(n.knots.Count(), n.pointList.Count() + 4);
    if (k.points > 0) {
      EXPECT_EQ(int(n.pointList.Count()), k.points + 2);
    }
    const bool reversed = k.sense < 1;
    double worst = 0.0;
    // On a whole circle the 4000 steps put about 50 samples in each of the 79 spans, enough to
    // catch the largest deviation, which lies between the fitted points.
    for (int i = 0; i <= 4000; ++i) {
      const double t = k.start + (k.end - k.start) * i / 4000.0;
      // A reversed piece keeps the increasing range but runs through it mirrored. On [2.5, 7.283]
      // its parameter 2.5 shows the conic at 7.283, which is the angle 1.0 where the piece has to
      // start.
      worst = std::max(worst, At(n, reversed ? k.start + k.end - t : t).DistanceToPoint(truth(t)));
    }
    EXPECT_LT(worst, tol);
    // the piece starts at t1 and ends at t2 whatever the sense
    EXPECT_LT(At(n, n.GetTMin()).DistanceToPoint(truth(k.t1)), Math3D::lengthEpsilon);
    EXPECT_LT(At(n, n.GetTMax()).DistanceToPoint(truth(k.t2)), Math3D::lengthEpsilon);
    // the conic's derivative at both ends, negated for a reversed piece
    MbVector3D d, c;
    for (double t : {n.GetTMin(), n.GetTMax()}) {
      double u = t;
      n.FirstDer(u, d);
      const double w = reversed ? k.start + k.end - t : t;
      conic->_FirstDer(w, c);
      // Mirroring the parameter as start + end - t turns the sign of the derivative by the chain
      // rule.
      if (reversed) c = c * -1.0;
      // The tolerance is relative to the length of the derivative, which grows with the semi-axes.
      EXPECT_LT((d - c).Length(), Math3D::lengthEpsilon * c.Length()) << t;
    }
  }
}

TEST(CurveNurbs, ApproximateCircleOverTheTurn) {
  MbCircle3D c(MbPlacement3D(), 1);
  MbNurbs3D n, whole;
  ASSERT_TRUE(c.Nurbs(n, 0, 2 * M_PI, 1, true));
  EXPECT_EQ(n.order, 4);
  // The 80 fitted points and the two end derivatives make 82 unknown control points; order 4 then
  // gives 82 + 4 = 86 knots.
  EXPECT_EQ(n.pointList.Count(), 82u);
  // the interior knots are the parameters of the points: 0.08, 0.16, .., 6.24
  ASSERT_EQ(n.knots.Count(), 86u);
  for (unsigned i = 4; i < 82; ++i) EXPECT_NEAR(n.knots[i], 0.08 * (i - 3), 1e-12) << i;
  // The first of the four repeated end knots must be the given limit itself, not a multiple of
  // 0.08.
  EXPECT_EQ(n.knots[82], 2 * M_PI);
  // approx without a range is the same over [0, 2pi]; so is the ellipse of equal semi-axes
  ASSERT_TRUE(c.Nurbs(whole, true));
  EXPECT_TRUE(whole.IsSame(n));
  // The ellipse overwrites the whole-circle result. It chooses its steps differently, so it is
  // compared by distance and not with IsSame.
  ASSERT_TRUE(MbEllipse3D(MbPlacement3D(), 1, 1).Nurbs(whole, true));
  EXPECT_EQ(whole.order, 4);
  EXPECT_LT(MaxDistance(whole, n, 0.0, 2 * M_PI), 2.0 * 1.92e-5);
  // refusals leave the curve as it was
  const MbNurbs3D before(n);
  // One refusal comes from a bad limit, the other from an ellipse without any size.
  EXPECT_FALSE(c.Nurbs(n, std::numeric_limits<double>::quiet_NaN(), 1.0, 1, true));
  EXPECT_FALSE(MbEllipse3D(MbPlacement3D(), 0.0, 0.0).Nurbs(n, true));
  EXPECT_TRUE(n.IsSame(before));
}

TEST(CurveNurbs, TrimmedPieceFollowsItsOwnParameter) {
  // Both pieces run against their basis curve, from the larger parameter to the smaller, while
  // their own parameter still rises from 0; a conversion that kept the basis range would fail
  // here.
  MbTrimmedCurve3D arc(*new MbCircle3D(Tilted(), 2.0), 2.0, 0.5, -1, true);
  MbTrimmedCurve3D seg(*new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(3, 4, 5)), 0.9, 0.2, -1,
                       true);
  for (const MbTrimmedCurve3D* c : {&arc, &seg}) {
    MbNurbs3D n;
    ASSERT_TRUE(c->Nurbs(n, false));
    EXPECT_NEAR(n.GetTMin(), 0.0, Math3D::paramEpsilon);
    EXPECT_NEAR(n.GetTMax(), c->GetTMax(), Math3D::paramEpsilon);
    // the ends and the middle (a symmetric arc piece, a linear segment) are the trimmed curve's
    for (double f : {0.0, 0.5, 1.0}) {
      double t = f * c->GetTMax();
      EXPECT_LT(At(n, t).DistanceToPoint(At(*c, t)), Math3D::lengthEpsilon) << t;
    }
  }
  // The curve made inside the loop is gone, so the arc is converted again; the returned temporary
  // lives until the call has finished.
  ExpectOnConic(
      [&] {
        MbNurbs3D n;
        arc.Nurbs(n, false);
        return n;
      }(),
      Tilted(), 2.0, 2.0);
}

TEST(CurveNurbs, ReparametrisedCurveKeepsItsMapping) {
  // The segment itself runs over [0, 1] but is presented over [0.1, 0.7], so the knots must be
  // mapped to the outer range and not taken over from the segment.
  MbReparamCurve3D c(*new MbLineSegment3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 6, 3)), 0.1, 0.7);
  MbNurbs3D n;
  ASSERT_TRUE(c.Nurbs(n, false));
  EXPECT_NEAR(n.GetTMin(), c.GetTMin(), Math3D::paramEpsilon);
  EXPECT_NEAR(n.GetTMax(), c.GetTMax(), Math3D::paramEpsilon);
  for (double t : {0.1, 0.3, 0.7}) EXPECT_LT(At(n, t).DistanceToPoint(At(c, t)), Math3D::lengthEpsilon) << t;
  // The limits are in the outer parameter and given in falling order; the result still covers
  // [0.2, 0.6] in rising order.
  ASSERT_TRUE(c.Nurbs(n, 0.6, 0.2, 1, false));
  EXPECT_NEAR(n.GetTMin(), 0.2, Math3D::paramEpsilon);
  EXPECT_NEAR(n.GetTMax(), 0.6, Math3D::paramEpsilon);
  for (double t : {0.2, 0.45, 0.6}) EXPECT_LT(At(n, t).DistanceToPoint(At(c, t)), Math3D::lengthEpsilon) << t;
  MbNurbs3D before(n);
  // The outer range does not help when the basis is an unbounded line: its refusal without a range
  // is passed on and the output keeps the earlier piece.
  MbReparamCurve3D line(*new MbLine3D(MbCartPoint3D(), MbVector3D(1, 0, 0)), 0.0, 1.0);
  EXPECT_FALSE(line.Nurbs(n, false));
  EXPECT_TRUE(n.IsSame(before));
}

TEST(CurveNurbs, PlaneCurveCarriesItsFlatNurbs) {
  SArray<MbCartPoint> pts;
  for (int i = 0; i < 6; ++i) pts.Add(MbCartPoint(i, std::cos(0.8 * i)));
  MbNurbs flat;
  ASSERT_TRUE(flat.Init(4, pts, false));
  MbPlaneCurve c(Tilted(), flat, false);
  MbNurbs3D n;
  // Placing a flat curve in space is an affine map, which can be applied to the control points
  // while the knots stay as they are.
  ASSERT_TRUE(c.Nurbs(n, false));
  EXPECT_NEAR(n.GetTMin(), c.GetTMin(), Math3D::paramEpsilon);
  EXPECT_NEAR(n.GetTMax(), c.GetTMax(), Math3D::paramEpsilon);
  // For that reason the two curves must agree at every parameter, unlike an exact circle and its
  // NURBS form, and evenly spaced samples are a fair test.
  for (int i = 0; i <= 8; ++i) {
    double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / 8.0;
    EXPECT_LT(At(n, t).DistanceToPoint(At(c, t)), Math3D::lengthEpsilon) << t;
  }
}
