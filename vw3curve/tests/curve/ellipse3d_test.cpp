// The ellipse: evaluation, the shape mark, transforms against the 2D ellipse, steps, the seeded
// Newton projection, maps onto planes and the stream record.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/tests/curve/conic3d_check.h"

using namespace conic_test;

namespace {

// An ellipse on a placement without classification (the placement constructor classifies).
MbEllipse3D Raw(const MbPlacement3D& place, double a, double b) {
  // The constructor's own classification is thrown away here: Init puts the mark back to '?', so
  // the caller holds the system and the semi-axes exactly as passed until it calls CheckType
  // itself.
  MbEllipse3D e(MbPlacement3D(), 1.0, 1.0);
  e.Init(place, a, b);
  return e;
}

} // namespace

// The cases cover a larger first semi-axis, a larger second one and a negative one, where the sign
// has to survive into the points: with a = -3 the point at t = 0 lies on the negative side of
// axisX.
TEST(Ellipse3D, PointsFollowTheFormula) {
  struct Case {
    double a, b;
  } cases[] = {{3.0, 1.5}, {-3.0, 1.5}, {1.0, 2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    MbPlacement3D place = Oblique();
    MbEllipse3D ellipse(place, c.a, c.b);
    EXPECT_EQ(ellipse.IsA(), gt_Ellipse3D);
    EXPECT_TRUE(ellipse.IsClosed());
    EXPECT_TRUE(ellipse.IsPeriodic());
    for (double t : {0.0, 0.7, 2.0, 4.5, 6.1}) {
      MbCartPoint3D expect =
          place.origin + place.axisX * (c.a * std::cos(t)) + place.axisY * (c.b * std::sin(t));
      ExpectPoint(At(ellipse, t), expect, kExact);
      ExpectDerivatives(ellipse, t);
    }
    // PointOn takes the parameter by reference and brings it into the period, so -0.5 must come
    // back as 2 pi - 0.5 while the point stays the one belonging to -0.5.
    double t = -0.5;
    MbCartPoint3D p;
    ellipse.PointOn(t, p);
    EXPECT_NEAR(t, Math::PI2 - 0.5, Math3D::paramEpsilon);
    ExpectPoint(p, At(ellipse, -0.5), kExact);
  }
}

TEST(Ellipse3D, CheckTypeClassifiesAndNormalises) {
  // lx and ly are the lengths given to the two axes, a and b the semi-axes before the call.
  // Folding multiplies them pairwise, 3 * 1 = 3 in the first row. A row is round while the sizes
  // differ by less than 0.05 of their sum: 1 and 1.2 differ by 0.2 against 0.11, hence 'N'. In the
  // overflow rows the product would be 1e384, beyond the range of a double.
  struct Case {
    double lx, ly, a, b;
    char mark;
    double aAfter, bAfter;
  } cases[] = {
      {3.0, 1.0, 1.0, 1.0, 'N', 3.0, 1.0},   // each axis into its own semi-axis
      {1.0, 1.0, 1.0, 1.04, 'E', 1.0, 1.04}, // 0.04 < 0.05 * 2.04
      {1.0, 1.0, 1.0, 1.2, 'N', 1.0, 1.2},
      {2.0, 2.0, 1.0, 1.0, 'C', 2.0, 2.0},
      {1.0, 1.0, 2.0, -2.0, 'C', 2.0, -2.0}, // signs kept, sizes compared
      {1.0, 0.0, 1.0, 1.0, 'A', 1.0, 1.0},   // no y axis
      // a folding that would overflow leaves the system as it stands (found by the fuzz target)
      {1e84, 1.0, 1e300, 1.0, 'A', 1e300, 1.0},
      {1.0, 1e84, 1.0, -1e300, 'A', 1.0, -1e300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lx << " " << c.ly << " " << c.a << " " << c.b);
    MbEllipse3D ellipse = Raw(Stretched(c.lx, c.ly), c.a, c.b);
    // Checked before CheckType so that the next line is known to do the classifying, not the
    // construction.
    EXPECT_EQ(ellipse.shapeMark, '?');
    EXPECT_EQ(ellipse.CheckType(), c.mark);
    EXPECT_NEAR(ellipse.radiusA, c.aAfter, kExact);
    EXPECT_NEAR(ellipse.radiusB, c.bAfter, kExact);
    // Under 'A' the system may keep its stretched or missing axes, so unit length is demanded of
    // the other marks only. The normal has to come through the folding unchanged.
    if (c.mark != 'A') {
      EXPECT_NEAR(ellipse.position.axisX.Length(), 1.0, kExact);
      EXPECT_NEAR(ellipse.position.axisY.Length(), 1.0, kExact);
      ExpectVector(ellipse.position.axisZ, Oblique().axisZ, kExact);
    }
  }
  // The placement constructor classifies at once; Init from a placement does not.
  MbEllipse3D built(Stretched(3.0, 1.0), 1.0, 1.0);
  EXPECT_EQ(built.shapeMark, 'N');
  EXPECT_NEAR(built.radiusA, 3.0, kExact);
  built.Init(Oblique(), 1.0, 2.0);
  EXPECT_EQ(built.shapeMark, '?');

  // A y axis off orthogonal by rounding noise is made exactly orthogonal; a real slant stays.
  MbPlacement3D noisy = Oblique();
  noisy.axisY += noisy.axisX * 1e-15;
  // The slant is measured before the constructor works on its copy. The strict comparison below
  // needs it to be above zero, so the added 1e-15 must really show up in the dot product.
  double slant = std::fabs(noisy.axisX * noisy.axisY);
  MbEllipse3D straightened(noisy, 2.0, 1.0);
  EXPECT_EQ(straightened.shapeMark, 'N');
  EXPECT_LT(std::fabs(straightened.position.axisX * straightened.position.axisY), 0.1 * slant);
  MbPlacement3D skew = Oblique();
  skew.axisY += skew.axisX * 0.1;
  EXPECT_EQ(MbEllipse3D(skew, 2.0, 1.0).shapeMark, 'A');
}

TEST(Ellipse3D, MarkIsResetByChangesOfShapeOnly) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; each gets the
    // ellipse to change as its argument.
    void (*change)(MbEllipse3D&);
    bool reset;
  } cases[] = {
      {"Transform", [](MbEllipse3D& e) { e.Transform(MbMatrix3D().Scale(2.0)); }, true},
      {"Rotate", [](MbEllipse3D& e) { e.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(1, 1, 0)), 0.3); }, true},
      {"Scale",
       [](MbEllipse3D& e) {
         // Scale takes its last argument as a variable it may write to, so a named double is
         // needed here and a literal would not do.
         double f = 1.0;
         e.Scale(1.0, 2.0, 1.0, f);
       },
       true},
      {"Init", [](MbEllipse3D& e) { e.Init(Oblique(), 3.0, 1.0); }, true},
      {"Move", [](MbEllipse3D& e) { e.Move(MbVector3D(1, 2, 3)); }, false},
      {"Inverse", [](MbEllipse3D& e) { e.Inverse(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each change gets a fresh ellipse, so a mark reset by one row cannot carry over into the
    // next.
    MbEllipse3D ellipse(Oblique(), 2.0, 1.0);
    // Without a known 'N' at the start, a '?' afterwards would not show that the change had reset
    // it. Move and Inverse alter neither the semi-axes' sizes nor the angle between the axes, so
    // the classification still holds after them.
    ASSERT_EQ(ellipse.shapeMark, 'N');
    c.change(ellipse);
    EXPECT_EQ(ellipse.shapeMark, c.reset ? '?' : 'N');
  }
}

TEST(Ellipse3D, TransformAgreesWithThe2DEllipse) {
  // 2D maps applied to a 2D ellipse and to the same ellipse in the plane z = 0: the same semi-axes,
  // the same shift of the parameter and the same point at every parameter afterwards.
  auto matrix = [](double a, double b, double c, double d, double ox, double oy) {
    // Points multiply from the left: row 0 is the image of the x axis, row 1 that of the y axis,
    // row 2 the shift. The entries not set here rely on the default matrix being the identity.
    MbMatrix m;
    m.el[0][0] = a;
    m.el[0][1] = b;
    m.el[1][0] = c;
    m.el[1][1] = d;
    m.el[2][0] = ox;
    m.el[2][1] = oy;
    return m;
  };
  struct Case {
    const char* name;
    double frameAngle;
    MbMatrix m;
  } cases[] = {
      {"rotation", 0.4, matrix(std::cos(0.7), std::sin(0.7), -std::sin(0.7), std::cos(0.7), 1.0, 2.0)},
      {"uniform scale", 0.4, matrix(2.0, 0.0, 0.0, 2.0, 0.0, 0.0)},
      {"mirror", 0.4, matrix(-1.0, 0.0, 0.0, 1.0, 0.5, 0.0)},
      {"scale along the axes", 0.0, matrix(2.0, 0.0, 0.0, 0.5, 0.0, 0.0)},
      {"scale across the axes", 0.4, matrix(2.0, 0.0, 0.0, 0.5, 0.0, 0.0)},
      {"shear", 0.4, matrix(1.0, 0.0, 0.5, 1.0, 0.0, -1.0)},
      {"general", 1.1, matrix(0.3, -1.2, 0.8, 0.4, 2.0, 3.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The centre lies off the origin, so an error in moving it shows up as well. The mirror row,
    // for example, takes x to 0.5 - x and the centre from (1, -1) to (-0.5, -1).
    MbEllipse flat(3.0, 1.5, MbCartPoint(1.0, -1.0), c.frameAngle);
    MbEllipse3D ellipse(flat, MbPlacement3D());
    // Both curves must agree before the map is applied; otherwise a difference found later could
    // come from the construction and not from the transform.
    for (double t : {0.0, 1.0, 3.0}) {
      MbCartPoint q = At2D(flat, t);
      ExpectPoint(At(ellipse, t), MbCartPoint3D(q.x, q.y, 0.0), kExact);
    }
    // TransformShift changes the ellipse in place, so the original is kept to supply the points
    // that are mapped directly.
    MbEllipse3D before(ellipse);
    // The returned shift says how far the parameter moved when new orthogonal axes were chosen.
    // With the frame at angle 0 and the scale (2, 0.5) the old axes stay orthogonal and the
    // semi-axes simply become 6 and 0.75; the shear tilts them against each other, so a new pair
    // is needed.
    double s2 = flat.TransformShift(c.m);
    MbMatrix3D m3(c.m);
    double s3 = ellipse.TransformShift(m3);
    EXPECT_NEAR(s3, s2, kExact);
    EXPECT_NEAR(ellipse.radiusA, flat.GetRadiusA(), kExact);
    EXPECT_NEAR(ellipse.radiusB, flat.GetRadiusB(), kExact);
    for (double t : {0.0, 0.5, 2.0, 4.0, 5.5}) {
      MbCartPoint q = At2D(flat, t);
      ExpectPoint(At(ellipse, t), MbCartPoint3D(q.x, q.y, 0.0), kExact);
      // The point that was at t is at t - s.
      MbCartPoint3D p = At(before, t);
      p.Transform(m3);
      ExpectPoint(At(ellipse, t - s3), p, kExact);
    }
    // The new system is orthonormal: the ellipse classifies as a proper one.
    EXPECT_NE(ellipse.CheckType(), 'A');
  }
}

TEST(Ellipse3D, TransformInSpaceKeepsParametersWhereTheAxesStayOrthogonal) {
  MbEllipse3D ellipse(Oblique(), 3.0, -1.5);
  MbMatrix3D turn;
  // Rotation first and translation after it, about an axis that misses the origin, so the map
  // moves the centre as well as the directions.
  turn.Rotate(MbAxis3D(MbCartPoint3D(1, 1, 0), MbVector3D(0.3, -1, 2)), 1.3);
  turn.Move(MbVector3D(1, 2, 3));
  // Different factors along the world axes do not in general keep the oblique ellipse's axes at
  // right angles, which is why this row makes no demand on the shift.
  MbMatrix3D squash;
  squash.el[0][0] = 2.0;
  squash.el[1][1] = 0.5;
  squash.el[2][2] = 1.5;
  struct Case {
    const char* name;
    MbMatrix3D m;
    bool keeps;
  } cases[] = {{"rigid", turn, true}, {"uniform", MbMatrix3D().Scale(-2.0), true}, {"squash", squash, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbEllipse3D mapped(ellipse);
    double s = mapped.TransformShift(c.m);
    // The zero is compared exactly: where the axes stay orthogonal no new pair is computed, so not
    // even a rounding error may appear in the shift.
    if (c.keeps) {
      EXPECT_EQ(s, 0.0);
    }
    for (double t : {0.0, 1.0, 2.5, 4.0}) {
      MbCartPoint3D p = At(ellipse, t);
      p.Transform(c.m);
      // The same relation is checked for every map: the point that was at t is now at t - s. With
      // s = 0 it says that the parameters are untouched.
      ExpectPoint(At(mapped, t - s), p, kExact);
    }
    EXPECT_NE(mapped.CheckType(), 'A');
  }
  // A map onto a line keeps the images as they are, exact and flat.
  MbMatrix3D flatten;
  // Clearing column 1 sends every y to zero. The ellipse in z = 0 then collapses onto the x axis,
  // and its point (0, 1, 0) at pi / 2 lands on the origin.
  flatten.el[1][1] = 0.0;
  flatten.el[0][1] = 0.0;
  flatten.el[2][1] = 0.0;
  MbEllipse3D line(MbPlacement3D(), 2.0, 1.0);
  EXPECT_EQ(line.TransformShift(flatten), 0.0);
  ExpectPoint(At(line, kPi / 2), MbCartPoint3D(0, 0, 0), kExact);
}

TEST(Ellipse3D, ScaleFoldsEachAxisIntoItsSemiAxis) {
  // The ellipse's axes lie along the world x and y, so the factors 3 and 0.5 act on one semi-axis
  // each: 2 * 3 = 6 and 1 * 0.5 = 0.5.
  MbPlacement3D place(MbCartPoint3D(1, 1, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
  MbEllipse3D ellipse(place, 2.0, 1.0);
  MbEllipse3D scaled(ellipse);
  // 5.0 equals none of the three scale factors, so writing one of them into the variable would be
  // noticed below.
  double factor = 5.0;
  EXPECT_FALSE(scaled.Scale(3.0, 0.5, 2.0, factor));
  EXPECT_EQ(factor, 5.0);
  EXPECT_NEAR(scaled.radiusA, 6.0, kExact);
  EXPECT_NEAR(scaled.radiusB, 0.5, kExact);
  for (double t : {0.3, 2.0, 4.0}) {
    MbCartPoint3D p = At(ellipse, t);
    // Scaling is about the world origin, so the centre (1, 1, 0) moves too, to (3, 0.5, 0).
    ExpectPoint(At(scaled, t), MbCartPoint3D(3 * p.x, 0.5 * p.y, 2 * p.z), kExact);
  }
  EXPECT_EQ(scaled.CheckType(), 'N');
}

TEST(Ellipse3D, NormalPointsInwardsInThePlane) {
  MbPlacement3D skew = Oblique();
  skew.axisY += skew.axisX * 0.3;
  // A semi-axis of -3 makes the curve run the other way round its normal. A normal taken from a
  // fixed side of the tangent would then point outwards, so this case guards the choice of side.
  for (const MbEllipse3D& ellipse :
       {MbEllipse3D(Oblique(), 3.0, 1.0), MbEllipse3D(Oblique(), -3.0, 1.0), MbEllipse3D(skew, 2.0, 1.0)}) {
    for (double t : {0.2, 1.5, 4.0}) {
      // Each call gets its own copy of t, so a change made to the argument, as PointOn makes for
      // values outside the period, cannot reach the next call.
      double u = t;
      MbVector3D n, tangent;
      ellipse.Normal(u, n);
      double v = t;
      ellipse.Tangent(v, tangent);
      EXPECT_NEAR(n.Length(), 1.0, kExact);
      EXPECT_NEAR(n * tangent, 0.0, kExact);
      EXPECT_NEAR(n * ellipse.position.Normal(), 0.0, kExact);
      // The ellipse is convex and contains its centre, so an inward normal has a positive product
      // with the vector to the centre, on the skewed system too.
      EXPECT_GT(n * (ellipse.position.origin - At(ellipse, t)), 0.0);
      MbVector3D m;
      // The underscore form is given the same parameter inside the period and must yield the same
      // unit vector.
      ellipse._Normal(t, m);
      ExpectVector(m, n, kExact);
    }
  }
}

TEST(Ellipse3D, NearPointProjectionExamples) {
  MbPlacement3D place = Oblique();
  double t = 1.0;
  // At the centre the distance is stationary at the ends of both axes, so there is no single foot:
  // the result is false, yet t is still set to an end of the shorter semi-axis. For (2, 1) that is
  // pi / 2 at distance 1, for (1, 2) it is 0.
  EXPECT_FALSE(MbEllipse3D(place, 2.0, 1.0).NearPointProjection(place.origin, t, false));
  EXPECT_EQ(t, kPi / 2);
  EXPECT_FALSE(MbEllipse3D(place, 1.0, 2.0).NearPointProjection(place.origin, t, false));
  EXPECT_EQ(t, 0.0);
  // From (3, 0) in the ellipse's system the start is 0 and the first Newton step converges.
  t = 1.0;
  EXPECT_TRUE(MbEllipse3D(MbPlacement3D(), 2.0, 1.0).NearPointProjection(MbCartPoint3D(3, 0, 0), t, false));
  EXPECT_EQ(t, 0.0);
  // A circular ellipse answers in closed form, also on its axis.
  MbEllipse3D round(place, 2.0, -2.0);
  ASSERT_EQ(round.shapeMark, 'C');
  // A point on the axis is equally far from the whole circle; the answer is then fixed at t = 0
  // and, unlike the centre of a proper ellipse, counts as found.
  EXPECT_TRUE(round.NearPointProjection(place.origin + place.axisZ, t, false));
  EXPECT_EQ(t, 0.0);
  // With b = -2 the height is -2 sin t, so the nearest point 2 axisY belongs to t = 3 pi / 2.
  // Ignoring the sign would give pi / 2, the farthest point.
  EXPECT_TRUE(round.NearPointProjection(place.origin + place.axisY * 3.0, t, false));
  ExpectPoint(At(round, t), place.origin + place.axisY * 2.0, kExact);
}

TEST(Ellipse3D, NearPointProjectionFindsTheNearestPoint) {
  MbPlacement3D skew = Oblique();
  skew.axisY += skew.axisX * 0.3;
  // The cases reach every mark: 2 and 2.08 differ by 0.08, below 0.05 * 4.08 = 0.204, so they
  // count as round, and the sign of -2 does not enter that comparison.
  struct Case {
    MbPlacement3D place;
    double a, b;
    char mark;
  } cases[] = {
      {Oblique(), 3.0, 1.0, 'N'},  {Oblique(), 1.0, 3.0, 'N'},   {Oblique(), -3.0, 1.5, 'N'},
      {Oblique(), 2.0, 2.08, 'E'}, {Oblique(), -2.0, 2.08, 'E'}, {Oblique(), 2.0, 2.0, 'C'},
      {skew, 2.0, 1.0, 'A'},
  };
  // A fixed seed gives the same points on each run with one library, and the trace below prints
  // the point that failed.
  std::mt19937 gen(2109);
  std::uniform_real_distribution<double> coord(-5.0, 5.0);
  for (const Case& c : cases) {
    MbEllipse3D ellipse(c.place, c.a, c.b);
    // If the classification changed, the loop would silently test another branch of the
    // projection, so the mark is pinned first.
    ASSERT_EQ(ellipse.shapeMark, c.mark);
    int converged = 0;
    for (int i = 0; i < 60; ++i) {
      MbCartPoint3D p = c.place.origin + MbVector3D(coord(gen), coord(gen), coord(gen));
      SCOPED_TRACE(testing::Message()
                   << c.mark << " " << c.a << " " << c.b << " " << p.x << " " << p.y << " " << p.z);
      double t = 0.0;
      if (ellipse.NearPointProjection(p, t, false)) ++converged;
      // Distances are compared, not parameters: two points of an ellipse can be equally near, and
      // either parameter would then be right.
      double brute = BruteNearest(ellipse, p, 0.0, Math::PI2, 40000);
      EXPECT_NEAR(At(ellipse, t).DistanceToPoint(p), brute, Math3D::metricRegion);
      EXPECT_NEAR(ellipse.DistanceToPoint(p), brute, Math3D::metricRegion);
    }
    // Finding a near enough point is not sufficient; every one of the 60 calls must also report
    // success. Failures are counted so that one message per case sums them up.
    EXPECT_EQ(converged, 60) << c.mark;
  }
}

TEST(Ellipse3D, PointProjection) {
  MbPlacement3D place = Oblique();
  MbEllipse3D round(place, 2.0, -2.0);
  // In the ellipse's system this is (1, 3, 1), outside the circle and off its plane, so both the
  // in-plane and the axial part of the distance matter.
  MbCartPoint3D p = place.origin + place.axisX * 1.0 + place.axisY * 3.0 + place.axisZ;
  SArray<double> params;
  round.PointProjection(p, params, false);
  // A circle has two feet for such a point, half a turn apart: the nearest, which must come first,
  // and the farthest.
  ASSERT_EQ(params.Count(), 2u);
  EXPECT_NEAR(At(round, params[0]).DistanceToPoint(p), BruteNearest(round, p, 0.0, Math::PI2, 20000),
              Math3D::metricRegion);
  EXPECT_NEAR(std::fabs(params[1] - params[0]), kPi, Math3D::paramEpsilon);
  // A proper ellipse searches by default and finds the nearest foot among others.
  MbEllipse3D proper(place, 3.0, 1.0);
  // PointProjection adds to what the array holds, so the circle's two parameters must go before
  // the other ellipse is searched.
  params.Flush();
  proper.PointProjection(p, params, false);
  // Starting from 1e300 makes an empty result fail the comparison below instead of passing
  // unnoticed.
  double best = 1e300;
  for (unsigned i = 0; i < params.Count(); ++i)
    best = std::min(best, At(proper, params[i]).DistanceToPoint(p));
  EXPECT_NEAR(best, BruteNearest(proper, p, 0.0, Math::PI2, 20000), Math3D::metricRegion);
}

TEST(Ellipse3D, StepsInClosedForm) {
  MbPlacement3D place = Oblique();
  // Round marks take the circle's step of |a|.
  for (double b : {2.0, 2.08}) {
    // In the second pass b is 2.08 and the mark 'E': the step is still that of the circle of
    // radius 2, taken from the size of a and not from b or a mean.
    MbEllipse3D ellipse(place, -2.0, b);
    EXPECT_NEAR(ellipse.Step(1.0, 0.001), MbCircle3D(place, 2.0).Step(1.0, 0.001), kExact);
    EXPECT_EQ(ellipse.DeviationStep(1.0, 0.1), 0.1);
  }
  // A proper ellipse (3, 1): at t = 0 |P'| = 1 and |P''| = 3, so the bounds shrink by 1/3 and
  // k = 3; at t = pi/2 |P'| = 3 > |P''| = 1 and nothing shrinks.
  MbEllipse3D ellipse(place, 3.0, 1.0);
  const double sag = 0.001;
  // With k = 3 the sag 0.001 gives sqrt(0.008 / 3), about 0.0516, which lies between the two
  // bounds and so is returned as it is.
  EXPECT_NEAR(ellipse.Step(0.0, sag), std::sqrt(8 * sag / 3), kExact);
  // A sag of 1 asks for about 1.63, so the upper bound, shrunk to a third, decides.
  EXPECT_NEAR(ellipse.Step(0.0, 1.0), Math3D::lowRenderAng / 3, kExact);
  // Here the tiny sag pushes the step below the lower bound, which applies unshrunk because |P'|
  // exceeds |P''|.
  EXPECT_NEAR(ellipse.Step(kPi / 2, 1e-6), Math3D::higRenderAng, kExact);
  // At t = 0 the tangent turns 3 radians per unit of the parameter, so a third of the angle is
  // needed. At pi / 2 it turns only 3 / 9, and the step 0.1 stays well within the limit.
  EXPECT_NEAR(ellipse.DeviationStep(0.0, 0.1), 0.1 / 3, kExact);
  EXPECT_NEAR(ellipse.DeviationStep(kPi / 2, 0.1), 0.1, kExact);
  // The steps follow the turning of the tangent: |P' x P''| / |P'|^2 times the step is the angle
  // where the bounds do not shrink it.
  for (double t : {0.0, 0.4, 1.0}) {
    MbVector3D d1, d2;
    ellipse._FirstDer(t, d1);
    ellipse._SecondDer(t, d2);
    double turning = (d1 | d2).Length() / d1.Length2();
    // At t = 0 the product equals the limit up to rounding, which is what the small slack is for.
    // At the other parameters the shrinking is stronger than required, so only an upper bound is
    // checked.
    EXPECT_LE(ellipse.DeviationStep(t, 0.1) * turning, 0.1 * (1.0 + Math3D::metricEpsilon)) << t;
  }
}

TEST(Ellipse3D, GetMapOnAlignedAndParallelPlanes) {
  MbPlacement3D place = Oblique();
  MbPlacement3D raised = place;
  // The offset of 3 along the normal has to vanish in the map, while 1.5 and -0.5 become the
  // centre of the 2D ellipse.
  raised.origin = place.origin + place.axisX * 1.5 - place.axisY * 0.5 + place.axisZ * 3.0;
  MbEllipse3D ellipse(raised, 3.0, 1.0);
  std::unique_ptr<MbCurve2D> map(ellipse.GetMap(place, Math3D::deviateSag, nullptr));
  ASSERT_NE(map, nullptr);
  // The type is asserted before the cast below, since a static_cast to the wrong class would be
  // undefined.
  ASSERT_EQ(map->IsA(), mt_Ellipse);
  const MbEllipse& e = static_cast<const MbEllipse&>(*map);
  ExpectPoint2D(e.GetCentre(), MbCartPoint(1.5, -0.5), kExact);
  EXPECT_NEAR(e.GetRadiusA(), 3.0, kExact);
  EXPECT_NEAR(e.GetRadiusB(), 1.0, kExact);
  for (double t : {0.0, 1.0, 4.0}) ExpectPoint2D(At2D(*map, t), Flat(place, At(ellipse, t)), kExact);
  // Equal semi-axes give a circle, a range an arc of it.
  MbCartPoint range(5.0, 1.0);
  std::unique_ptr<MbCurve2D> arc(MbEllipse3D(raised, 2.0, 2.0).GetMap(place, Math3D::deviateSag, &range));
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->IsA(), mt_Arc);
  // The range from 5 to 1 runs over the seam: it ends at 1 + 2 pi, so its length is 2 pi - 4,
  // about 2.28. The helper takes the start and the length, not the two ends.
  ExpectMapFollows(*arc, MbEllipse3D(raised, 2.0, 2.0), place, 5.0, Math::PI2 - 4.0, kExact);

  MbPlacement3D turned(place.origin, place.axisZ, place.axisX * std::cos(0.7) + place.axisY * std::sin(0.7),
                       false);
  MbPlacement3D mirror(place.origin, place.axisZ, place.axisX, true);
  // system carries the conic and target is the plane mapped onto; whole and piece are the curve
  // types expected without and with a range. A mirrored plane or one negative semi-axis reverses
  // the sense of the curve in the plane, which the map has to follow.
  struct Case {
    const char* name;
    MbPlacement3D system;
    const MbPlacement3D* target;
    double a, b;
    int whole, piece;
  } cases[] = {
      {"turned", turned, &place, 3.0, 1.0, mt_Ellipse, mt_EllipseArc},
      {"mirrored plane", place, &mirror, 3.0, 1.0, mt_Ellipse, mt_EllipseArc},
      {"mirrored circle", place, &mirror, 2.0, 2.0, mt_Circle, mt_Arc},
      {"negative semi-axis", place, &place, -3.0, 1.0, mt_Ellipse, mt_EllipseArc},
      {"negative radius", turned, &place, -2.0, -2.0, mt_Circle, mt_Arc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbEllipse3D conic(c.system, c.a, c.b);
    std::unique_ptr<MbCurve2D> whole(conic.GetMap(*c.target, Math3D::deviateSag, nullptr));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->IsA(), c.whole);
    ExpectMapFollows(*whole, conic, *c.target, 0.0, Math::PI2, kExact);
    MbCartPoint piece(0.5, 2.0);
    std::unique_ptr<MbCurve2D> part(conic.GetMap(*c.target, Math3D::deviateSag, &piece));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->IsA(), c.piece);
    // The piece from 0.5 to 2.0 is passed on as start 0.5 and length 1.5.
    ExpectMapFollows(*part, conic, *c.target, 0.5, 1.5, kExact);
  }
}

TEST(Ellipse3D, GetMapOfATiltedEllipseIsThe2DEllipseUnderTheSameSqueeze) {
  MbEllipse flat(3.0, 1.5, MbCartPoint(1.0, -1.0), 0.4);
  MbPlacement3D world;
  std::mt19937 gen(3);
  // The angles keep clear of both ends: 0 would leave nothing to squeeze, and pi / 2 would show
  // the ellipse edge on, where the map is a segment and not an ellipse.
  std::uniform_real_distribution<double> angle(0.1, 1.4);
  for (int i = 0; i < 8; ++i) {
    double beta = angle(gen);
    SCOPED_TRACE(beta);
    // The plane z = 0 turned about the x axis projects back onto it as the squeeze y -> y cos beta.
    MbEllipse3D ellipse(flat, world);
    ellipse.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(1, 0, 0)), beta);
    MbEllipse squeezed(flat);
    MbMatrix m;
    // Only the y factor is set. At an angle of pi / 3, for example, it is 0.5, and the 2D ellipse
    // flattened by it serves as the expected result.
    m.el[1][1] = std::cos(beta);
    double s = squeezed.TransformShift(m);
    std::unique_ptr<MbCurve2D> map(ellipse.GetMap(world, Math3D::deviateSag, nullptr));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->IsA(), mt_Ellipse);
    const MbEllipse& e = static_cast<const MbEllipse&>(*map);
    // The semi-axes are compared as larger and smaller, so the map may name either of them first.
    EXPECT_NEAR(std::max(e.GetRadiusA(), e.GetRadiusB()),
                std::max(squeezed.GetRadiusA(), squeezed.GetRadiusB()), kExact);
    EXPECT_NEAR(std::min(e.GetRadiusA(), e.GetRadiusB()),
                std::min(squeezed.GetRadiusA(), squeezed.GetRadiusB()), kExact);
    ExpectPoint2D(e.GetCentre(), squeezed.GetCentre(), kExact);
    for (double t : {0.0, 1.0, 3.0})
      ExpectPoint2D(At2D(squeezed, t - s), Flat(world, At(ellipse, t)), kExact);
    // The map runs the way the ellipse does, its parameter shifted by a constant.
    ExpectMapFollows(*map, ellipse, world, 0.0, Math::PI2, kExact);
    // Again a range over the seam, from 4 to 1 + 2 pi, of length 2 pi - 3.
    MbCartPoint range(4.0, 1.0);
    std::unique_ptr<MbCurve2D> piece(ellipse.GetMap(world, Math3D::deviateSag, &range));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->IsA(), mt_EllipseArc);
    ExpectMapFollows(*piece, ellipse, world, 4.0, Math::PI2 - 3.0, kExact);
  }
}

TEST(Ellipse3D, GetMapOfAnEllipseSeenEdgeOnIsASegment) {
  // In the plane x-z: the view along z sees it edge on.
  MbPlacement3D upright(MbCartPoint3D(1, 2, 3), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false);
  MbPlacement3D world;
  // The second axis is the normal (0, -1, 0) times (1, 0, 0), that is world z, so the points are
  // (1 + 3 cos t, 2, 3 + sin t). Seen along z only x varies, from -2 to 4 at y = 2.
  MbEllipse3D ellipse(upright, 3.0, 1.0);
  std::unique_ptr<MbCurve2D> map(ellipse.GetMap(world, Math3D::deviateSag, nullptr));
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->IsA(), mt_LineSegment);
  const MbLineSegment& seg = static_cast<const MbLineSegment&>(*map);
  // Both distances are sums of non-negative terms, so a total of zero pins each end, and with it
  // the direction of the segment.
  EXPECT_NEAR(seg.GetPoint1().DistanceToPoint(MbCartPoint(-2, 2)) +
                  seg.GetPoint2().DistanceToPoint(MbCartPoint(4, 2)),
              0.0, kExact);
  // A piece maps to the segment between its ends ...
  MbCartPoint range(0.2, 1.0);
  std::unique_ptr<MbCurve2D> piece(ellipse.GetMap(world, Math3D::deviateSag, &range));
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->IsA(), mt_LineSegment);
  ExpectPoint2D(static_cast<const MbLineSegment&>(*piece).GetPoint1(), Flat(world, At(ellipse, 0.2)), kExact);
  ExpectPoint2D(static_cast<const MbLineSegment&>(*piece).GetPoint2(), Flat(world, At(ellipse, 1.0)), kExact);
  // ... and one whose ends project to one point gives nothing.
  range.Init(-0.3, 0.3);
  // cos(-0.3) = cos(0.3), so both ends fall on x = 1 + 3 cos 0.3, about 3.87, and the segment
  // between them would have no length.
  EXPECT_EQ(ellipse.GetMap(world, Math3D::deviateSag, &range), nullptr);
  // A ellipse of no size has no map, nor a rejected range.
  EXPECT_EQ(MbEllipse3D(upright, 0.0, -0.5 * Math3D::paramEpsilon).GetMap(world, Math3D::deviateSag, nullptr),
            nullptr);
  range.Init(1.0, HUGE_VAL);
  // This ellipse lies in the target plane and would map without trouble, so the null result comes
  // from the infinite end of the range.
  EXPECT_EQ(MbEllipse3D(world, 2.0, 1.0).GetMap(world, Math3D::deviateSag, &range), nullptr);
}

TEST(Ellipse3D, RadiusAndSameness) {
  // The radius is given only for a round ellipse; with unequal semi-axes the answer is 0, not one
  // of them.
  EXPECT_EQ(MbEllipse3D(Oblique(), 2.0, 2.0).GetRadius(), 2.0);
  EXPECT_EQ(MbEllipse3D(Oblique(), 2.0, 1.0).GetRadius(), 0.0);
  // A circle and an ellipse of equal semi-axes on one orthonormal system are the same only when
  // the ellipse asks.
  MbEllipse3D ellipse(Oblique(), 2.0, 2.0);
  MbCircle3D circle(Oblique(), 2.0);
  EXPECT_TRUE(ellipse.IsSame(circle));
  EXPECT_FALSE(circle.IsSame(ellipse));
  EXPECT_FALSE(MbEllipse3D(Oblique(), 2.0, 2.1).IsSame(circle));
  EXPECT_FALSE(ellipse.IsSame(MbCircle3D(Oblique(), 2.1)));
  std::unique_ptr<MbEllipse3D> copy(ellipse.Duplicate()); // covariant
  EXPECT_TRUE(copy->IsSame(ellipse));
  // A copy takes over the mark as well, so it need not be classified again.
  EXPECT_EQ(copy->shapeMark, ellipse.shapeMark);
  MbEllipse3D other(Oblique(), 3.0, 1.0);
  EXPECT_FALSE(other.IsSame(ellipse));
  // SetEqual copies from another ellipse and reports success, but refuses a circle, although
  // IsSame accepts one of equal shape.
  EXPECT_TRUE(other.SetEqual(ellipse));
  EXPECT_TRUE(other.IsSame(ellipse));
  EXPECT_FALSE(other.SetEqual(circle));
}

TEST(Ellipse3D, FromThreePointsAndFromThe2DEllipse) {
  // p1 is the centre and p2 the end of the first axis, 3 away. p3 - p1 = (1, 2, 0) slants, and
  // only its part across the first axis counts: (0, 2, 0), so the second semi-axis is 2 and the
  // point at pi / 2 is (1, 3, 1), not p3.
  MbCartPoint3D p1(1, 1, 1), p2(4, 1, 1), p3(2, 3, 1);
  MbEllipse3D ellipse(p1, p2, p3);
  // Unlike the constructor from a placement, this one leaves the classification open.
  EXPECT_EQ(ellipse.shapeMark, '?');
  EXPECT_NEAR(ellipse.radiusA, 3.0, kExact);
  EXPECT_NEAR(ellipse.radiusB, 2.0, kExact);
  ExpectPoint(At(ellipse, 0.0), p2, kExact);
  ExpectPoint(At(ellipse, kPi / 2), MbCartPoint3D(1, 3, 1), kExact);

  MbPlacement3D place = Oblique();
  MbEllipse right(3.0, 1.5, MbCartPoint(1.0, -1.0), 0.4);
  // Inverting a copy gives the same outline with a left-handed frame, so the loop below lifts both
  // kinds of 2D ellipse.
  MbEllipse left(right);
  left.Inverse();
  for (const MbEllipse* flat : {&right, &left}) {
    MbEllipse3D lifted(*flat, place);
    for (double t : {0.0, 1.0, 3.0, 5.0}) {
      MbCartPoint q = At2D(*flat, t);
      MbCartPoint3D expect;
      place.PointOn(q.x, q.y, expect);
      ExpectPoint(At(lifted, t), expect, kExact);
    }
    // The axis turns over with a mirrored frame; the system stays right-handed.
    ExpectVector(lifted.position.axisZ, flat->IsLeft() ? -place.axisZ : place.axisZ, kExact);
    EXPECT_FALSE(lifted.position.left);
  }
}

TEST(Ellipse3D, InverseBreaksAndTrimming) {
  MbEllipse3D ellipse(Oblique(), 3.0, 1.0);
  MbEllipse3D inverse(ellipse);
  inverse.Inverse();
  // The reversed curve starts at the same point and runs backwards, so its parameter t corresponds
  // to 2 pi - t on the original.
  for (double t : {0.5, 2.0, 5.0}) ExpectPoint(At(inverse, t), At(ellipse, Math::PI2 - t), kExact);
  MbBreakInfo info;
  EXPECT_TRUE(ellipse.GetBreakInfo(info));
  // A smooth closed curve has no breaks to report, but the record still carries that it is closed
  // and with which period.
  EXPECT_EQ(info.Count(), 0u);
  EXPECT_TRUE(info.closed);
  EXPECT_EQ(info.period, Math::PI2);
  // Trimming to one full period in the forward sense must return the same ellipse and not an arc
  // of full length.
  std::unique_ptr<MbCurve3D> whole(ellipse.Trimmed(0.0, Math::PI2, 1));
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(whole->IsSame(ellipse));
  MbCartPoint3D c;
  ellipse.CalculateWeightCentre(c);
  // The tolerance is zero: the centre has to be the origin of the system itself, with nothing
  // computed that could round it.
  ExpectPoint(c, Oblique().origin, 0.0);
  EXPECT_TRUE(ellipse.IsPlanar());
  EXPECT_EQ(ellipse.GetCount(), 32);
}

TEST(Ellipse3D, StreamKeepsTheShapeAndNotTheCaches) {
  MbEllipse3D ellipse(Oblique(), 3.0, -1.5);
  // This moves the cached parameter, cosine and sine away from their initial 0, 1 and 0. Otherwise
  // the checks below could not tell a cache that was left out from one that was stored.
  ellipse.CalCosSin(0.7);
  std::unique_ptr<MbEllipse3D> back(RoundTrip(ellipse));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(ellipse));
  EXPECT_EQ(back->shapeMark, '?');
  EXPECT_EQ(back->lastT, 0.0);
  EXPECT_EQ(back->lastCos, 1.0);
  EXPECT_EQ(back->lastSin, 0.0);

  // The record is written by hand to fix its layout: the origin, the three axes, then the two
  // semi-axes in the order a, b. Reading it back through the class alone would not notice if
  // writer and reader changed together.
  writer w;
  w.BeginRecord("MbEllipse3D");
  WritePlacement(w, MbCartPoint3D(1, 2, 3), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  w << 2.5 << 1.5;
  w.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<MbEllipse3D> crafted(ReadCrafted<MbEllipse3D>(w, error));
  ASSERT_NE(crafted, nullptr);
  // Reaching the end of the data is tolerated, so that flag is masked out; any other error bit
  // fails the test.
  EXPECT_EQ(error & ~tapeEndOfData, 0u);
  // The origin (1, 2, 3) plus 1.5 along y: exchanged semi-axes would give 4.5 in place of 3.5.
  ExpectPoint(At(*crafted, kPi / 2), MbCartPoint3D(1, 3.5, 3), kExact);
}

TEST(Ellipse3D, DamagedRecordsGiveValidEllipses) {
  const double nan = std::nan("");
  const MbVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  // damaged says whether reading must raise the error flag. Negative semi-axes are legal and must
  // pass without it.
  struct Case {
    const char* name;
    MbVector3D x, y;
    double a, b;
    bool damaged;
  } cases[] = {
      {"semi-axis not a number", X, Y, nan, 1.0, true},
      {"infinite semi-axis", X, Y, 1.0, -HUGE_VAL, true},
      {"parallel axes", X, X, 1.0, 1.0, true},
      {"negative semi-axes", X, Y, -1.0, -2.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writer w;
    w.BeginRecord("MbEllipse3D");
    WritePlacement(w, MbCartPoint3D(), c.x, c.y, Z);
    w << c.a << c.b;
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<MbEllipse3D> ellipse(ReadCrafted<MbEllipse3D>(w, error));
    // Even a damaged record yields an object; the damage is reported through the error bits and
    // not by a null pointer.
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ((error & tapeBadObject) != 0, c.damaged);
    MbCartPoint3D p = At(*ellipse, 1.0);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    double t = 0.0;
    // The answer is not examined: what counts is that the search ends on an ellipse that came from
    // a damaged record.
    ellipse->NearPointProjection(MbCartPoint3D(2, 3, 4), t, false);
    MbPolygon3D poly;
    ellipse->CalculatePolygon(0.01, poly);
    // A polygon needs at least two points to describe a curve, so a collapsed step or size would
    // show here.
    EXPECT_GT(poly.Count(), 1u);
  }
  MbEllipse3D ellipse(Oblique(), 3.0, 1.0);
  writer w;
  w.writeObjectPointer(&ellipse);
  const std::vector<uint8_t>& bytes = w.Bytes();
  // Written as n + 1 < size so that the unsigned arithmetic cannot wrap on an empty buffer. The
  // prefixes tried run from 0 to size - 2 bytes.
  for (size_t n = 0; n + 1 < bytes.size(); ++n) {
    reader r(bytes.data(), n);
    // Whatever the reader hands back from a cut record is owned here, so a partly read object is
    // released too.
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    // The cast gives null for a missing object. If an ellipse does come back, it must at least be
    // fit to evaluate, whatever its values.
    if (MbEllipse3D* e = dynamic_cast<MbEllipse3D*>(got.get())) At(*e, 1.0);
    EXPECT_FALSE(r.Good()) << n;
  }
}
