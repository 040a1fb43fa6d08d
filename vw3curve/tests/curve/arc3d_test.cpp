// The arc: clamped evaluation, its constructors, moving an end, projections fixed up to the arc,
// pieces, maps onto planes and the stream record.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/tests/curve/conic3d_check.h"

using namespace conic_test;

namespace {

// The quarter arc of radius 1 about the origin in the plane z = 0, from (1, 0, 0) to (0, 1, 0).
MbArc3D Quarter() { return MbArc3D(MbPlacement3D(), 1.0, kPi / 2); }

// Samples both arcs at the same five parameters taken from the range of a, so start, sense and
// speed have to agree and not only the set of points. The range is compared first because a longer
// b would pass the samples alone.
void ExpectSameArc(const MbArc3D& a, const MbArc3D& b) {
  EXPECT_NEAR(a.GetTMax(), b.GetTMax(), kExact);
  for (int i = 0; i <= 4; ++i) {
    double t = a.GetTMax() * i / 4;
    ExpectPoint(At(a, t), At(b, t), kExact);
  }
}

} // namespace

TEST(Arc3D, EvaluatesTheCircleAndClampsToItsRange) {
  MbPlacement3D place = Oblique();
  // A negative radius starts the arc on the opposite side of the centre, at origin - 2 * axisX,
  // and must obey the same range rules.
  for (double r : {2.0, -2.0}) {
    MbArc3D arc(place, r, 1.5);
    EXPECT_EQ(arc.IsA(), gt_Arc3D);
    EXPECT_FALSE(arc.IsClosed());
    EXPECT_EQ(arc.GetTMin(), 0.0);
    EXPECT_EQ(arc.GetTMax(), 1.5);
    for (double t : {0.0, 0.5, 1.5, 3.0}) {
      MbCartPoint3D expect = place.origin + place.axisX * (r * std::cos(t)) + place.axisY * (r * std::sin(t));
      ExpectPoint(At(arc, t), expect, kExact); // the non-correcting forms evaluate the circle
      ExpectDerivatives(arc, t);
    }
    struct Case {
      // PointOn and SecondDer take the parameter by reference and write the clamped value back.
      // Not a number becomes 0, which EXPECT_EQ can check because a remaining NaN would equal
      // nothing.
      double in, out;
    } cases[] = {{-1.0, 0.0}, {2.0, 1.5}, {0.7, 0.7}, {std::nan(""), 0.0}};
    for (const Case& c : cases) {
      double t = c.in;
      MbCartPoint3D p;
      arc.PointOn(t, p);
      EXPECT_EQ(t, c.out);
      ExpectPoint(p, At(arc, c.out), kExact);
      // PointOn has already overwritten t, so the raw input is restored; otherwise SecondDer would
      // only see a value inside the range.
      t = c.in;
      MbVector3D d;
      arc.SecondDer(t, d);
      EXPECT_EQ(t, c.out);
    }
  }
  // Open also for a whole turn.
  EXPECT_FALSE(MbArc3D(place, 1.0, Math::PI2).IsClosed());
}

TEST(Arc3D, ThroughThreePoints) {
  struct Case {
    MbCartPoint3D p1, p2, p3;
    // A value of 0 or less means that the angle is not checked for this case; the third case
    // relies on the points alone.
    double angle;
  } cases[] = {
      {MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0), MbCartPoint3D(-1, 0, 0), kPi},
      // p3 on the other side of the chord p1 p2 than the arc's middle: more than a half turn.
      {MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0), MbCartPoint3D(0, -1, 0), 1.5 * kPi},
      {MbCartPoint3D(2, 1, 1), MbCartPoint3D(1, 3, 0), MbCartPoint3D(-1, 2, 2), -1.0},
  };
  for (const Case& c : cases) {
    MbArc3D arc(c.p1, c.p2, c.p3, 1);
    if (c.angle > 0.0) {
      EXPECT_NEAR(arc.angle, c.angle, kExact);
    }
    ExpectPoint(At(arc, 0.0), c.p1, kExact);
    ExpectPoint(At(arc, arc.angle), c.p3, kExact);
    // The start value lies outside the arc, so a projection that never writes t fails the next
    // check.
    double t = -1.0;
    arc.NearPointProjection(c.p2, t, false);
    EXPECT_GT(t, 0.0);
    // The second point has to fall strictly between the ends. This tells the arc from the rest of
    // its circle, which joins the same two ends the other way round.
    EXPECT_LT(t, arc.angle);
    ExpectPoint(At(arc, t), c.p2, kExact);
  }
}

TEST(Arc3D, AboutACentreFromAStartTowardsADirection) {
  MbCartPoint3D c(1, 1, 0), p1(3, 1, 0);
  struct Case {
    // Gives only a direction from the centre: (-4, 1, 0) is 5 away from it, yet the radius stays
    // 2, the distance from c to p1. Pointing the same way as p1 gives an angle of 0, not a whole
    // turn. In the opposite direction the three points are collinear and fix no plane, so only the
    // angle, radius and start are checked.
    MbCartPoint3D p2;
    double angle;
  } cases[] = {
      {MbCartPoint3D(-4, 1, 0), kPi}, {MbCartPoint3D(5, 1, 0), 0.0}, {MbCartPoint3D(1, 4, 0), kPi / 2}};
  for (const Case& k : cases) {
    MbArc3D arc(c, p1, k.p2, 0); // any mode but 1 is Set
    EXPECT_NEAR(arc.angle, k.angle, kExact);
    EXPECT_NEAR(arc.radius, 2.0, kExact);
    ExpectPoint(At(arc, 0.0), p1, kExact);
  }
  MbArc3D quarter(c, p1, MbCartPoint3D(1, 4, 0), 0);
  // From the centre (1, 1, 0) the end lies 2 towards (1, 4, 0), which is (1, 3, 0) and not the
  // given point.
  ExpectPoint(At(quarter, kPi / 2), MbCartPoint3D(1, 3, 0), kExact);
}

TEST(Arc3D, BetweenTwoPointsWithAHalfAngle) {
  MbCartPoint3D p1(2, 0, 1), p2(0, 2, 1);
  struct Case {
    // Half of the arc's angle. The chord is 2 * sqrt(2) long, so pi / 4 gives the radius sqrt(2) /
    // sin(pi / 4) = 2 and an angle of pi / 2; 3 * pi / 4 gives the same radius but the long way
    // round, an angle of 3 * pi / 2.
    double h;
  } cases[] = {{kPi / 4}, {kPi / 2}, {3 * kPi / 4}, {-kPi / 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    MbArc3D arc(MbPlacement3D(), 1.0, 1.0);
    MbVector3D normal(0.3, -0.2, 1.0); // not orthogonal to the chord: made so
    // Init rewrites the normal through its reference. The product with the chord is -1 before the
    // call, so the checks for 0 and for unit length below show the rewriting.
    arc.Init(c.h, p1, p2, normal);
    EXPECT_NEAR(normal.Length(), 1.0, kExact);
    EXPECT_NEAR(normal * (p2 - p1), 0.0, kExact);
    EXPECT_GT(normal.z * (c.h > 0 ? 1 : -1), 0.0); // turned over for a negative half angle
    EXPECT_NEAR(arc.angle, 2 * std::fabs(c.h), kExact);
    ExpectPoint(At(arc, 0.0), p1, kExact);
    ExpectPoint(At(arc, arc.angle), p2, kExact);
    // Counter-clockwise about the normal, with the sagitta R (1 - cos h) at the middle.
    ExpectVector(arc.position.axisX | arc.position.axisY, normal, kExact);
    // The radius is worked out afresh from the chord and not read from the arc. For pi / 4 the
    // sagitta is 2 * (1 - cos(pi / 4)), about 0.586, and for 3 * pi / 4 it is about 3.414.
    double h = std::fabs(c.h), l = 0.5 * p1.DistanceToPoint(p2), r = l / std::sin(h);
    MbCartPoint3D m((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2);
    EXPECT_NEAR(At(arc, h).DistanceToPoint(m), r * (1 - std::cos(h)), kExact);
  }
  // A normal along the chord and half angles of 0 or pi leave the arc as it was.
  MbArc3D arc = Quarter();
  const MbArc3D before = arc;
  MbVector3D along = p2 - p1;
  // With the normal along the chord nothing is left of it once it is made orthogonal, so no plane
  // can be chosen.
  arc.Init(kPi / 4, p1, p2, along);
  for (double h : {0.0, kPi, -kPi}) {
    // A fresh normal for each half angle, because Init may change the one it is given. At 0 and pi
    // the sine in l / sin(h) vanishes and there is no usable radius.
    MbVector3D n(0, 0, 1);
    arc.Init(h, p1, p2, n);
  }
  ExpectSameArc(arc, before);
  EXPECT_TRUE(arc.IsSame(before));
}

TEST(Arc3D, SetLimitPointKeepsTheAngle) {
  // The quarter from (1, 0, 0) to (0, 1, 0) about (0, 0, 1) with its end moved to (0, 2, 0):
  // centre (-0.5, 0.5, 0), radius sqrt(5 / 2).
  MbArc3D arc = Quarter();
  // The first argument picks the end: 1 is the start, 2 is the end.
  arc.SetLimitPoint(2, MbCartPoint3D(0, 2, 0));
  EXPECT_NEAR(arc.angle, kPi / 2, kExact);
  ExpectPoint(arc.position.origin, MbCartPoint3D(-0.5, 0.5, 0), kExact);
  // Half the new chord, sqrt(5) / 2, divided by sin(pi / 4).
  EXPECT_NEAR(arc.radius, std::sqrt(2.5), kExact);
  ExpectPoint(At(arc, 0.0), MbCartPoint3D(1, 0, 0), kExact);
  ExpectPoint(At(arc, kPi / 2), MbCartPoint3D(0, 2, 0), kExact);
  // Moving the start keeps the end.
  MbArc3D start = Quarter();
  start.SetLimitPoint(1, MbCartPoint3D(3, 0, 0));
  ExpectPoint(At(start, 0.0), MbCartPoint3D(3, 0, 0), kExact);
  // The end is still found at pi / 2, since the angle is kept and centre and radius give way.
  ExpectPoint(At(start, kPi / 2), MbCartPoint3D(0, 1, 0), kExact);

  // Where no arc can be made the arc stays as it was, its axis included: the axis is handed over
  // as a copy, not as the field that the construction rewrites.
  struct Case {
    const char* name;
    MbArc3D arc;
    // The new end. (1, 0, 5) makes the chord from (1, 0, 0) parallel to the arc's own axis, and
    // the whole turn has the half angle pi, which Init refuses.
    MbCartPoint3D p;
  } cases[] = {
      {"chord along the axis", Quarter(), MbCartPoint3D(1, 0, 5)},
      {"whole turn", MbArc3D(MbPlacement3D(), 1.0, Math::PI2), MbCartPoint3D(0, 1, 1)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MbArc3D before = c.arc;
    c.arc.SetLimitPoint(2, c.p);
    EXPECT_TRUE(c.arc.IsSame(before));
    // Compared with zero tolerance, so even a renormalized or turned axis would show up.
    ExpectVector(c.arc.position.axisZ, before.position.axisZ, 0.0);
  }

  // A mirrored arc turns the other way about its z axis; moving its end onto itself keeps it.
  MbArc3D mirrored(Oblique(), 2.0, 1.2);
  MbMatrix3D mirror;
  // Negates x, which turns a right-handed system into a left-handed one; the assertion below makes
  // sure that the case really is mirrored.
  mirror.el[0][0] = -1.0;
  mirrored.Transform(mirror);
  ASSERT_TRUE(mirrored.position.left);
  MbArc3D same = mirrored;
  // The new end equals the old one, so any difference comes from rebuilding the arc with the wrong
  // sense about the axis.
  same.SetLimitPoint(2, At(mirrored, 1.2));
  ExpectSameArc(same, mirrored);
}

TEST(Arc3D, FromA2DArc) {
  MbCircle mirroredCircle(MbCartPoint(1.0, 2.0), 1.5);
  mirroredCircle.Inverse();
  struct Case {
    const char* name;
    MbArc arc;
  } cases[] = {
      {"counter-clockwise", MbArc(MbCartPoint(1.0, 2.0), 1.5, 0.5, 2.0, 1)},
      {"clockwise", MbArc(MbCartPoint(1.0, 2.0), 1.5, 2.0, 0.5, -1)},
      {"across the seam", MbArc(MbCartPoint(1.0, 2.0), 1.5, 5.5, 0.5, 1)},
      {"on a mirrored circle", MbArc(mirroredCircle, 0.5, 2.0, 1)},
  };
  MbPlacement3D place = Oblique();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbArc3D arc(c.arc, place);
    // The span alone is taken over, whatever the 2D start and sense. Across the seam, from 5.5 on
    // to 0.5, it is 0.5 + 2 * pi - 5.5, about 1.283; the other cases span 1.5.
    EXPECT_NEAR(arc.angle, c.arc.GetTMax() - c.arc.GetTMin(), kExact);
    EXPECT_NEAR(arc.radius, 1.5, kExact);
    for (int i = 0; i <= 6; ++i) {
      double s = arc.angle * i / 6;
      MbCartPoint q = At2D(c.arc, s);
      MbCartPoint3D expect;
      // The 2D point is lifted into space through the placement. Both curves get the same s, so a
      // clockwise arc has to come out as a 3D arc that runs the same way from its own start at 0.
      place.PointOn(q.x, q.y, expect);
      ExpectPoint(At(arc, s), expect, kExact);
    }
  }
}

TEST(Arc3D, OtherConstructorsAndInverse) {
  // The axis is not of unit length, and radius and angle are negative: this constructor stores
  // their absolute values, unlike the one taking a placement, which keeps a negative radius.
  MbArc3D axial(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 2), MbVector3D(1, 0, 0), -1.5, -2.0);
  EXPECT_EQ(axial.radius, 1.5);
  EXPECT_EQ(axial.angle, 2.0);
  ExpectPoint(At(axial, 0.0), MbCartPoint3D(2.5, 2, 3), kExact);

  MbArc3D arc(Oblique(), 2.0, 1.2);
  // Sets the mark before the copy is taken, so that a mark carried over into the copy has to be
  // reset by Inverse.
  arc.CheckType();
  MbArc3D inverse(arc);
  inverse.Inverse();
  EXPECT_EQ(inverse.shapeMark, '?');
  EXPECT_EQ(inverse.angle, 1.2);
  // The range stays 0 to 1.2 and the points run backwards: 0.3 on the inverse is 0.9 on the arc.
  for (double t : {0.0, 0.3, 1.2}) ExpectPoint(At(inverse, t), At(arc, 1.2 - t), kExact);
  EXPECT_EQ(inverse.CheckType(), 'N');
}

TEST(Arc3D, MarkIsResetByEveryChangeButMove) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    void (*change)(MbArc3D&);
    bool reset;
  } cases[] = {
      {"Transform", [](MbArc3D& a) { a.Transform(MbMatrix3D().Scale(2.0)); }, true},
      {"Rotate", [](MbArc3D& a) { a.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(1, 1, 0)), 0.3); }, true},
      {"Scale",
       [](MbArc3D& a) {
         double f = 1.0;
         a.Scale(2.0, 2.0, 2.0, f);
       },
       true},
      {"Inverse", [](MbArc3D& a) { a.Inverse(); }, true},
      {"Init", [](MbArc3D& a) { a.Init(Oblique(), 1.0, 1.0); }, true},
      {"Set", [](MbArc3D& a) { a.Set(MbCartPoint3D(), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0)); },
       true},
      {"SetLimitPoint", [](MbArc3D& a) { a.SetLimitPoint(2, MbCartPoint3D(0, 3, 0)); }, true},
      {"Move", [](MbArc3D& a) { a.Move(MbVector3D(1, 2, 3)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbArc3D arc = Quarter();
    // CheckType works out the mark and also stores it. Without this call there would be no settled
    // 'N' to lose, and the check after the change would prove nothing.
    ASSERT_EQ(arc.CheckType(), 'N');
    c.change(arc);
    // A translation alters neither the lengths of the axes nor the angle between them, so the mark
    // stays valid after Move.
    EXPECT_EQ(arc.shapeMark, c.reset ? '?' : 'N');
  }
}

TEST(Arc3D, NearPointProjectionExamples) {
  MbArc3D arc = Quarter();
  // Beyond the end but nearer the start: without ext the start.
  double t = 1.0;
  // The start (1, 0, 0) is about 2.06 away and the end (0, 1, 0) about 3.04. Clamping the circle's
  // foot, at about 4.96 on a turn from 0, to the upper limit would give the wrong end.
  EXPECT_TRUE(arc.NearPointProjection(MbCartPoint3D(0.5, -2.0, 0), t, false));
  EXPECT_EQ(t, 0.0);
  // Just before the start: with ext a small negative parameter, without it the start.
  MbCartPoint3D before(std::cos(-0.1), std::sin(-0.1), 0.3);
  EXPECT_TRUE(arc.NearPointProjection(before, t, true));
  // The height 0.3 above the plane does not shift the foot. The parameter comes back as -0.1 and
  // not as 2 * pi - 0.1, so it continues smoothly past the start.
  EXPECT_NEAR(t, -0.1, Math3D::paramEpsilon);
  EXPECT_TRUE(arc.NearPointProjection(before, t, false));
  EXPECT_EQ(t, 0.0);
  // Just beyond the end with ext: above the angle.
  EXPECT_TRUE(arc.NearPointProjection(MbCartPoint3D(std::cos(1.8), std::sin(1.8), 0), t, true));
  EXPECT_NEAR(t, 1.8, Math3D::paramEpsilon);
  // On the axis: the start.
  EXPECT_TRUE(arc.NearPointProjection(MbCartPoint3D(0, 0, 2), t, false));
  // Every point of the arc is sqrt(5) away, so the tie is settled by convention.
  EXPECT_EQ(t, 0.0);
  // The far side of the circle is nearest to an end point, not to the circle.
  EXPECT_NEAR(arc.DistanceToPoint(MbCartPoint3D(-0.8, -0.2, 0)),
              MbCartPoint3D(-0.8, -0.2, 0).DistanceToPoint(MbCartPoint3D(0, 1, 0)), kExact);
}

TEST(Arc3D, NearPointProjectionFindsTheNearestPointOfTheArc) {
  MbPlacement3D skew = Oblique();
  // Makes the axes oblique to each other, which is neither a circle's system nor an ellipse's
  // along its own axes; the case expects the mark 'A'.
  skew.axisY += skew.axisX * 0.2;
  struct Case {
    MbPlacement3D place;
    double radius, angle;
    char mark;
  } cases[] = {
      {Oblique(), 2.0, 1.2, 'N'},           {Oblique(), -2.0, 4.0, 'N'},
      {Oblique(), 1.5, Math::PI2, 'N'},     {Stretched(1.0, 1.05), 2.0, 2.5, 'R'},
      {Stretched(1.0, 1.3), 2.0, 2.5, 'E'}, {skew, 2.0, 2.5, 'A'},
  };
  // A fixed seed keeps the points the same from run to run, so a failure can be repeated.
  std::mt19937 gen(2108);
  std::uniform_real_distribution<double> coord(-4.0, 4.0);
  for (const Case& c : cases) {
    MbArc3D arc(c.place, c.radius, c.angle);
    // Pins the mark first, so that each case really exercises the kind of system it is meant for.
    ASSERT_EQ(arc.CheckType(), c.mark);
    for (int i = 0; i < 40; ++i) {
      MbCartPoint3D p = c.place.origin + MbVector3D(coord(gen), coord(gen), coord(gen));
      SCOPED_TRACE(testing::Message() << c.mark << " " << c.angle << " " << p.x << " " << p.y << " " << p.z);
      double t = -1.0;
      arc.NearPointProjection(p, t, false);
      EXPECT_GE(t, 0.0);
      EXPECT_LE(t, c.angle);
      double brute = BruteNearest(arc, p, 0.0, c.angle, 20000);
      // Distances are compared, not parameters: two points of the arc can be equally near, and
      // either one is a right answer.
      EXPECT_NEAR(At(arc, t).DistanceToPoint(p), brute, Math3D::metricRegion);
      EXPECT_NEAR(arc.DistanceToPoint(p), brute, Math3D::metricRegion);
      // The closed-form collecting search holds the nearest point too, an end where no foot lies
      // on the arc (the default search of the other marks collects feet only).
      if (c.mark != 'N') continue;
      SArray<double> params;
      arc.PointProjection(p, params, false);
      // PointProjection can return several parameters in no promised order, so the nearest is
      // picked here.
      double best = 1e300;
      for (unsigned k = 0; k < params.Count(); ++k)
        best = std::min(best, At(arc, params[k]).DistanceToPoint(p));
      EXPECT_NEAR(best, brute, Math3D::metricRegion);
    }
  }
}

TEST(Arc3D, PointProjectionAddsTheEndsWithoutExt) {
  MbArc3D arc = Quarter();
  SArray<double> params;
  arc.PointProjection(MbCartPoint3D(0, 0, 1), params, false);
  ASSERT_EQ(params.Count(), 2u); // on the axis: both ends
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[1], kPi / 2);
  // A point over the middle: its foot, the foot opposite fixed up to an end, and the other end.
  params.Flush();
  // The circle's feet are at pi / 4 and, opposite, at 5 * pi / 4. The second is beyond the end pi
  // / 2, which is why only ext keeps it.
  MbCartPoint3D p(2, 2, 0);
  arc.PointProjection(p, params, false);
  ASSERT_EQ(params.Count(), 3u);
  // Only the foot is checked by position; which end follows first is left open.
  EXPECT_NEAR(params[0], kPi / 4, Math3D::paramEpsilon);
  // With ext only the two feet, the far one beyond the arc.
  params.Flush();
  arc.PointProjection(p, params, true);
  ASSERT_EQ(params.Count(), 2u);
  EXPECT_NEAR(params[0], kPi / 4, Math3D::paramEpsilon);
  EXPECT_NEAR(params[1], 5 * kPi / 4, Math3D::paramEpsilon);
}

TEST(Arc3D, TrimmedPiecesOfTheArcsCircle) {
  MbArc3D arc(Oblique(), 2.0, 2.0);
  // Trimmed hands over a new curve that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<MbCurve3D> same(arc.Trimmed(0.0, 2.0, 1));
  ASSERT_NE(same, nullptr);
  ASSERT_EQ(same->IsA(), gt_Arc3D);
  ExpectSameArc(static_cast<MbArc3D&>(*same), arc);
  struct Case {
    double t1, t2;
    // The sense passed in and the direction in which the samples then run: a sense of 0 acts like
    // -1. For the piece from 1.5 to 0.5, s = 0.25 must give the arc's point at 1.25. The piece
    // from 1.0 to 4.0 reaches past the arc's own end at 2.0, since pieces are cut from the whole
    // circle.
    int sense, dir;
    double span;
  } cases[] = {{0.5, 1.5, 1, 1, 1.0}, {1.5, 0.5, -1, -1, 1.0}, {1.5, 0.5, 0, -1, 1.0}, {1.0, 4.0, 1, 1, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t1 << " " << c.t2 << " " << c.sense);
    std::unique_ptr<MbCurve3D> piece(arc.Trimmed(c.t1, c.t2, c.sense));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->IsA(), gt_Arc3D);
    EXPECT_NEAR(piece->GetTMax(), c.span, Math3D::paramEpsilon);
    for (int i = 0; i <= 4; ++i) {
      double s = c.span * i / 4;
      ExpectPoint(At(*piece, s), At(arc, c.t1 + c.dir * s), kExact);
    }
  }
  // A whole turn is the circle, reversed for a sense below 1.
  for (int sense : {1, 0}) {
    std::unique_ptr<MbCurve3D> circle(arc.Trimmed(0.0, Math::PI2, sense));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->IsA(), gt_Circle3D);
    // Reversed, the circle starts where it ended, so 0.5 on it is 2 * pi - 0.5 on the arc.
    for (double s : {0.5, 3.0}) ExpectPoint(At(*circle, s), At(arc, sense == 1 ? s : Math::PI2 - s), kExact);
  }
  // On unequal axes a piece is a trimmed curve over the arc's circle.
  MbArc3D stretched(Stretched(1.0, 1.3), 1.0, 2.0);
  std::unique_ptr<MbCurve3D> piece(stretched.Trimmed(0.5, 1.0, 1));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->IsA(), gt_TrimmedCurve3D);
  ExpectPoint(piece->GetLimitPoint(1), At(stretched, 0.5), kExact);
  ExpectPoint(piece->GetLimitPoint(2), At(stretched, 1.0), kExact);
}

TEST(Arc3D, CountsLengthsStepsAndBreaks) {
  struct Case {
    double angle;
    // The count grows with the angle, 32 for a half turn and 64 for a whole one, but never drops
    // below 2. Negative and NaN angles also give 2, so a caller has at least two points to work
    // with.
    int count;
  } cases[] = {{kPi, 32}, {Math::PI2, 64}, {1e-3, 2}, {std::nan(""), 2}, {-1.0, 2}};
  for (const Case& c : cases) EXPECT_EQ(MbArc3D(Oblique(), 1.0, c.angle).GetCount(), c.count) << c.angle;

  MbArc3D arc(Oblique(), -2.0, 1.5);
  // Lengths use the absolute radius, 2 * 1.5 = 3, while the curvature keeps its sign, 1 / -2.
  EXPECT_NEAR(arc.CalculateMetricLength(), 3.0, kExact);
  EXPECT_NEAR(arc.GetLengthEvaluation(), 3.0, kExact);
  EXPECT_NEAR(arc.Curvature(0.3), -0.5, kExact);
  EXPECT_EQ(arc.GetRadius(), -2.0);
  MbCircle3D circle(Oblique(), -2.0);
  for (double t : {0.0, 1.0}) {
    // Equal to the last bit, not merely close: the arc has to step exactly as its circle does.
    EXPECT_EQ(arc.Step(t, 0.001), circle.Step(t, 0.001));
    EXPECT_EQ(arc.DeviationStep(t, 0.1), circle.DeviationStep(t, 0.1));
  }
  // An elliptic system measures as the ellipse does.
  MbArc3D oval(Stretched(1.0, 1.3), 2.0, 2.0);
  MbCircle3D ovalCircle(Stretched(1.0, 1.3), 2.0);
  EXPECT_NEAR(oval.CalculateMetricLength(), ovalCircle.CalculateLength(0.0, 2.0), Math3D::metricEpsilon);
  EXPECT_NEAR(oval.Step(0.7, 0.001), ovalCircle.Step(0.7, 0.001), kExact);

  MbBreakInfo info;
  // A leftover entry, to show that GetBreakInfo empties the list and does not add to it.
  info.params.Add(1.0);
  EXPECT_TRUE(arc.GetBreakInfo(info));
  EXPECT_EQ(info.Count(), 0u);
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
  EXPECT_TRUE(arc.IsPlanar());
}

TEST(Arc3D, CopiesAndComparisons) {
  MbArc3D arc(Oblique(), 2.0, 1.5);
  std::unique_ptr<MbArc3D> copy(arc.Duplicate()); // covariant
  EXPECT_TRUE(copy->IsSame(arc));
  // Ten times the tolerance, so IsSame has to see the difference in angle alone.
  MbArc3D longer(Oblique(), 2.0, 1.5 + 10 * Math3D::angleEpsilon);
  EXPECT_FALSE(longer.IsSame(arc));
  EXPECT_TRUE(longer.SetEqual(arc));
  EXPECT_TRUE(longer.IsSame(arc));
  // A curve of another type is refused although its placement and radius match.
  EXPECT_FALSE(longer.SetEqual(MbCircle3D(Oblique(), 2.0)));
  EXPECT_FALSE(arc.IsSame(MbCircle3D(Oblique(), 2.0)));
}

TEST(Arc3D, GetMapGivesTheArcOfItsImage) {
  MbPlacement3D place = Oblique();
  MbPlacement3D tilted = place;
  // Turned about its own Y axis, the circle's projection onto place is shortened along X to 2 *
  // cos(0.5), about 1.755, and stays 2 along Y: an ellipse.
  tilted.Rotate(MbAxis3D(place.origin, place.axisY), 0.5);
  struct Case {
    const char* name;
    MbPlacement3D system;
    double radius;
    int kind;
  } cases[] = {
      {"aligned", place, 2.0, mt_Arc},
      {"aligned, negative radius", place, -2.0, mt_Arc},
      {"tilted", tilted, 2.0, mt_EllipseArc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbArc3D arc(c.system, c.radius, 2.5);
    std::unique_ptr<MbCurve2D> map(arc.GetMap(place, Math3D::deviateSag, nullptr));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->IsA(), c.kind);
    ExpectMapFollows(*map, arc, place, 0.0, 2.5, kExact);
    // The range packs two parameters into a 2D point, x for the start and y for the end.
    MbCartPoint range(0.5, 2.0);
    std::unique_ptr<MbCurve2D> piece(arc.GetMap(place, Math3D::deviateSag, &range));
    ASSERT_NE(piece, nullptr);
    // The last numbers are the start and the span, 2.0 - 0.5 = 1.5, not the start and the end.
    ExpectMapFollows(*piece, arc, place, 0.5, 1.5, kExact);
    EXPECT_EQ(range.x, 0.5); // the arc leaves the range as it is
  }
  // A range reaching beyond the arc is cut to it; reversed or empty ranges have no map.
  MbArc3D arc(place, 2.0, 2.5);
  MbCartPoint wide(-1.0, 9.0);
  std::unique_ptr<MbCurve2D> whole(arc.GetMap(place, Math3D::deviateSag, &wide));
  ASSERT_NE(whole, nullptr);
  // From -1 to 9 only 0 to 2.5 lies on the arc.
  EXPECT_NEAR(whole->GetTMax() - whole->GetTMin(), 2.5, Math3D::paramEpsilon);
  // The last range is in order but begins at 3.0, past the end at 2.5, so nothing is left after
  // cutting.
  MbCartPoint reversed(2.0, 0.5), empty(1.0, 1.0), outside(3.0, 4.0);
  EXPECT_EQ(arc.GetMap(place, Math3D::deviateSag, &reversed), nullptr);
  EXPECT_EQ(arc.GetMap(place, Math3D::deviateSag, &empty), nullptr);
  EXPECT_EQ(arc.GetMap(place, Math3D::deviateSag, &outside), nullptr);
  // An arc of zero angle has no map even when no range is given.
  EXPECT_EQ(MbArc3D(place, 2.0, 0.0).GetMap(place, Math3D::deviateSag, nullptr), nullptr);
}

TEST(Arc3D, NurbsFormsWaitForTheNurbsClass) {
  GTEST_SKIP()
      << "MbNurbs3D is not in the library yet: the arc's forms through its circle are checked when it "
         "lands";
}

TEST(Arc3D, StreamKeepsTheShapeAndNotTheCaches) {
  MbArc3D arc(Stretched(2.0, 2.0), -1.5, 2.5);
  // Moves the cached parameter, cosine and sine off their initial values, so the checks on the
  // copy read back cannot pass by chance.
  arc.CalCosSin(0.7);
  std::unique_ptr<MbArc3D> back(RoundTrip(arc));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(arc));
  EXPECT_EQ(back->shapeMark, '?');
  EXPECT_EQ(back->lastT, 0.0);
  // The three cached values must fit together: cosine 1 and sine 0 belong to the parameter 0.
  EXPECT_EQ(back->lastCos, 1.0);
  EXPECT_EQ(back->lastSin, 0.0);

  writer w;
  w.BeginRecord("MbArc3D");
  WritePlacement(w, MbCartPoint3D(1, 2, 3), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  // The radius comes before the angle; the start then lies at x = 1 + 2 = 3.
  w << 2.0 << 1.0;
  w.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<MbArc3D> crafted(ReadCrafted<MbArc3D>(w, error));
  ASSERT_NE(crafted, nullptr);
  // The end-of-data flag is masked out; any other error bit fails the test.
  EXPECT_EQ(error & ~tapeEndOfData, 0u);
  EXPECT_EQ(crafted->angle, 1.0);
  ExpectPoint(At(*crafted, 0.0), MbCartPoint3D(3, 2, 3), kExact);
}

TEST(Arc3D, DamagedRecordsGiveValidArcs) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    MbVector3D x;
    // The angle expected after reading. One beyond a whole turn is limited to 2 * pi with its sign
    // kept, not reduced by whole turns: -100 gives -2 * pi. NaN becomes 0, and values within a
    // turn stay as they are, negative ones included.
    double radius, angle, angleAfter;
    bool damaged;
  } cases[] = {
      {"angle not a number", MbVector3D(1, 0, 0), 1.0, nan, 0.0, true},
      {"angle of many turns", MbVector3D(1, 0, 0), 1.0, 1e300, Math::PI2, true},
      {"negative angle of many turns", MbVector3D(1, 0, 0), 1.0, -100.0, -Math::PI2, true},
      {"radius not a number", MbVector3D(1, 0, 0), nan, 1.0, 1.0, true},
      {"no x axis", MbVector3D(0, 0, 0), 1.0, 1.0, 1.0, true},
      {"negative radius and angle", MbVector3D(1, 0, 0), -1.0, -1.0, -1.0, false},
      {"a whole turn", MbVector3D(1, 0, 0), 1.0, Math::PI2, Math::PI2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writer w;
    w.BeginRecord("MbArc3D");
    WritePlacement(w, MbCartPoint3D(), c.x, MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
    w << c.radius << c.angle;
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<MbArc3D> arc(ReadCrafted<MbArc3D>(w, error));
    ASSERT_NE(arc, nullptr);
    // Damage is reported through the flag while the object is still returned, so a reader gets
    // both an arc and a warning.
    EXPECT_EQ((error & tapeBadObject) != 0, c.damaged);
    EXPECT_EQ(arc->angle, c.angleAfter);
    MbCartPoint3D p = At(*arc, 0.5);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    MbPolygon3D poly;
    arc->CalculatePolygon(0.01, poly);
    // The step loops have to finish and yield points even for the repaired radius or axes.
    EXPECT_GT(poly.Count(), 0u);
    EXPECT_TRUE(std::isfinite(arc->GetLengthEvaluation()));
    double t = 0.0;
    arc->NearPointProjection(MbCartPoint3D(2, 3, 4), t, false);
  }
  MbArc3D arc(Oblique(), 2.0, 1.5);
  writer w;
  w.writeObjectPointer(&arc);
  const std::vector<uint8_t>& bytes = w.Bytes();
  // Each prefix from 0 up to size - 2 bytes is read. Writing the condition as n + 1 < size also
  // avoids subtracting from an unsigned size.
  for (size_t n = 0; n + 1 < bytes.size(); ++n) {
    reader r(bytes.data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    // A cut record may give a null pointer, for which dynamic_cast yields null as well; when an
    // arc does come back, evaluating it must not fail.
    if (MbArc3D* a = dynamic_cast<MbArc3D*>(got.get())) At(*a, 1.0);
    EXPECT_FALSE(r.Good()) << n;
  }
}
