// The infinite line in space and the placements built through lines, checked against closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"
#include "vw3curve/tests/curve/stream_check3d.h"

using curve3d_test::ExpectSame;

namespace {

// Applies an operation to an infinite parametric line, or to a placement built through one, and
// compares evaluated points, directions and the stored parameter range with values worked out by
// hand or by plain vector arithmetic. The two helpers below recompute a distance and local
// coordinates without calling the line's own methods, so the class is not compared with itself. A
// line carries an origin, a direction and a range, and the tests differ mainly in which of these
// an operation changes, keeps or drops. They share just this tolerance and the helpers, so they
// can run in any order.
const double kEps = Math3D::metricEpsilon;

// Distance from p to the line through o along d, from the foot of the perpendicular.
double PointLineDistance(const MbCartPoint3D& p, const MbCartPoint3D& o, const MbVector3D& d) {
  // Dividing by the squared length makes the foot independent of the length of d: for p - o = (3,
  // 4, 0) and d = (2, 0, 0), s is 6 / 4 = 1.5, the foot is o + (3, 0, 0) and the distance is 4. A
  // zero d would give 0 / 0, so callers must pass a real direction.
  double s = ((p - o) * d) / d.Length2();
  return p.DistanceToPoint(o + d * s);
}

// Local (u, v) of a point in an orthonormal placement.
MbCartPoint Local(const MbPlacement3D& pl, const MbCartPoint3D& p) {
  // The dot products are coordinates because the axes are unit and perpendicular. The part of w
  // along axisZ is dropped, so a point off the plane yields its projection along the normal.
  MbVector3D w = p - pl.origin;
  return MbCartPoint(w * pl.axisX, w * pl.axisY);
}

} // namespace

TEST(Line3D, EvaluatesAnyParameterUnchanged) {
  MbLine3D line(MbCartPoint3D(1, 2, 3), MbVector3D(0, 3, 4));
  EXPECT_EQ(line.IsA(), gt_Line3D);
  // The constructor normalises (0, 3, 4) by its length 5, which makes the parameter a distance
  // from the origin.
  curve3d_test::ExpectXYZ(line.GetDirection(), 0.0, 0.6, 0.8);
  EXPECT_EQ(line.GetTMin(), -1000.0);
  EXPECT_EQ(line.GetTMax(), 1000.0);
  EXPECT_FALSE(line.IsClosed());
  // 5000 and -1e6 lie outside the range of -1000 to 1000. The range does not bound evaluation, so
  // u must come back unchanged even from the forms that take it by reference.
  for (double t : {5000.0, -1e6, 0.25}) {
    double u = t;
    MbCartPoint3D p;
    line.PointOn(u, p);
    EXPECT_EQ(u, t);
    // The tolerance grows with |t| because the rounding error of 0.6 * t and 0.8 * t does.
    curve3d_test::ExpectXYZ(p, 1.0, 2.0 + 0.6 * t, 3.0 + 0.8 * t, kEps * std::fabs(t));
    MbVector3D d;
    line.FirstDer(u, d);
    curve3d_test::ExpectXYZ(d, 0.0, 0.6, 0.8);
    // d still holds the first derivative here, so a method that failed to write its result would
    // be noticed.
    line.SecondDer(u, d);
    EXPECT_EQ(d.Length(), 0.0);
    line._ThirdDer(t, d);
    EXPECT_EQ(d.Length(), 0.0);
    EXPECT_EQ(u, t);
  }
  // The point at |p2 - p1| of the two-point line is p2; coincident points give a zero direction.
  MbLine3D through(MbCartPoint3D(1, 1, 1), MbCartPoint3D(4, 5, 1));
  // The points differ by (3, 4, 0), whose length is 5.
  double at = 5.0;
  ExpectSame(through.PointOn(at), MbCartPoint3D(4, 5, 1));
  MbLine3D still(MbCartPoint3D(2, 2, 2), MbCartPoint3D(2, 2, 2));
  EXPECT_EQ(still.GetDirection().Length(), 0.0);
  MbCartPoint3D q;
  // With a zero direction any parameter evaluates to the origin.
  still._PointOn(123.0, q);
  curve3d_test::ExpectXYZ(q, 2.0, 2.0, 2.0);
  EXPECT_TRUE(line.IsStraight());
  // The length is a fixed huge value and is not taken from the range, which would give 2000.
  EXPECT_EQ(line.GetMetricLength(), 1e300);
}

TEST(Line3D, InitKeepsTheRangeAndCopiesCarryIt) {
  MbLine3D line(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0));
  double f = 0.0;
  // Tripling the range to -3000..3000 moves it off the default, so the checks below can tell a
  // kept range from one reset by Init.
  ASSERT_TRUE(line.Scale(3, 3, 3, f));
  line.Init(MbCartPoint3D(1, 1, 1), MbVector3D(0, 0, 2));
  EXPECT_EQ(line.GetTMax(), 3000.0);
  curve3d_test::ExpectXYZ(line.GetDirection(), 0.0, 0.0, 1.0);
  line.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 5, 0));
  curve3d_test::ExpectXYZ(line.GetDirection(), 0.0, 1.0, 0.0);
  std::unique_ptr<MbLine3D> copy(line.Duplicate());
  EXPECT_EQ(copy->GetTMin(), -3000.0);
  EXPECT_TRUE(copy->IsSame(line));
  MbLine3D other;
  // SetEqual brings the range along with the geometry: other starts with the default range and
  // ends at 3000. A curve of another type is refused with false.
  EXPECT_TRUE(other.SetEqual(line));
  EXPECT_EQ(other.GetTMax(), 3000.0);
  EXPECT_FALSE(other.SetEqual(MbLineSegment3D(MbCartPoint3D(), MbCartPoint3D(1, 0, 0))));
}

TEST(Line3D, FromA2DLineTakesItsRange) {
  // A tilted plane with a rotated X axis, so that mixing up world and local coordinates could not
  // go unnoticed.
  MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(1, 1, 1), MbVector3D(1, -1, 0), false);
  MbLine flat(MbCartPoint(2, -1), MbCartPoint(5, 3));
  MbLine3D line;
  line.Init(pl, flat);
  EXPECT_EQ(line.GetTMin(), -MbLine::lineRange);
  EXPECT_EQ(line.GetTMax(), MbLine::lineRange);
  // Comparing at equal t checks the parametrisation as well as the shape: the space line at t must
  // be the placed image of the flat line at the same t.
  for (double t : {-7.0, 0.0, 2.5}) {
    MbCartPoint q;
    flat._PointOn(t, q);
    MbCartPoint3D expected, p;
    pl.PointOn(q, expected);
    line._PointOn(t, p);
    ExpectSame(p, expected);
  }
}

TEST(Line3D, TransformsMoveTheLineAndScaleItsRange) {
  MbLine3D line(MbCartPoint3D(1, 0, 0), MbVector3D(1, 0, 0));
  double t = 10.0;
  MbCartPoint3D before = line.PointOn(t);
  double f = 0.0;
  // The returned factor is how much lengths along the line grew, and the range is multiplied by
  // it. The old point at 10 is (11, 0, 0); the new one at 20 is (2, 0, 0) + 20 * (1, 0, 0) = (22,
  // 0, 0).
  ASSERT_TRUE(line.Scale(2, 2, 2, f));
  EXPECT_EQ(f, 2.0);
  EXPECT_EQ(line.GetTMin(), -2000.0);
  EXPECT_EQ(line.GetTMax(), 2000.0);
  t = 20.0;
  curve3d_test::ExpectXYZ(line.PointOn(t), 2 * before.x, 2 * before.y, 2 * before.z);
  // Unequal factors: the point at t is the scaled old point at t / factor.
  MbLine3D slant(MbCartPoint3D(1, 2, 3), MbVector3D(1, 2, 2));
  t = 3.0;
  MbCartPoint3D old = slant.PointOn(t);
  ASSERT_TRUE(slant.Scale(2, -1, 0.5, f));
  // The unit direction (1, 2, 2) / 3 scales to (2, -2, 1) / 3, whose length is 3 / 3 = 1. The old
  // point at 3 is (2, 4, 5), and the new origin (2, -2, 1.5) plus 3 * (2, -2, 1) / 3 is (4, -4,
  // 2.5), its scaled image.
  EXPECT_NEAR(f, std::sqrt(4.0 + 4.0 + 1.0) / 3.0, kEps);
  curve3d_test::ExpectXYZ(slant.GetDirection(), 2.0 / 3.0, -2.0 / 3.0, 1.0 / 3.0);
  t = 3.0 * f;
  curve3d_test::ExpectXYZ(slant.PointOn(t), 2 * old.x, -old.y, 0.5 * old.z);
  // A scaling that collapses the direction is refused, leaving it zero.
  MbLine3D flat(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  EXPECT_FALSE(flat.Scale(1, 1, 0, f));
  EXPECT_EQ(f, 0.0);
  EXPECT_EQ(flat.GetDirection().Length(), 0.0);
  // The range keeps its default ends on refusal; multiplying it by the factor 0 would have shrunk
  // it to a point.
  EXPECT_EQ(flat.GetTMax(), 1000.0);

  MbLine3D moved(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
  moved.Move(MbVector3D(1, 2, 3));
  curve3d_test::ExpectXYZ(moved.GetOrigin(), 1.0, 2.0, 3.0);
  // A quarter turn about world Z takes (x, y) to (-y, x), for the origin and the direction alike.
  moved.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), M_PI / 2);
  curve3d_test::ExpectXYZ(moved.GetOrigin(), -2.0, 1.0, 3.0);
  curve3d_test::ExpectXYZ(moved.GetDirection(), -1.0, 0.0, 0.0);
}

TEST(Line3D, InverseMirrorsTheParameter) {
  MbLine3D line(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 0));
  double f = 0.0;
  line.Scale(1, 0.5, 1, f); // range [-500, 500]
  // The copy keeps the original available for comparison, as Inverse works in place.
  MbLine3D inv(line);
  inv.Inverse();
  // Mirroring the parameter takes a range [a, b] to [-b, -a], which for this symmetric range is
  // the same one.
  EXPECT_EQ(inv.GetTMin(), -500.0);
  EXPECT_EQ(inv.GetTMax(), 500.0);
  for (double t : {-3.0, 0.0, 7.5}) {
    MbCartPoint3D p, q;
    inv._PointOn(t, p);
    // At t = 0 both lines give the same point, so reversing flips the direction and leaves the
    // origin where it was.
    line._PointOn(-t, q);
    ExpectSame(p, q);
  }
}

TEST(Line3D, DistanceToPointFollowsAScalingTransform) {
  // A scaling Transform leaves the direction non-unit; the distance must not grow with it.
  MbLine3D line(MbCartPoint3D(1, -2, 0.5), MbVector3D(1, 2, -1));
  MbMatrix3D m;
  m.Scale(3.0);
  line.Transform(m);
  // Guards the premise of the test: if Transform normalised the direction, the checks below would
  // no longer exercise a non-unit one.
  EXPECT_GT(line.GetDirection().Length(), 2.0);
  const MbCartPoint3D points[] = {MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, -4, 7), MbCartPoint3D(-3, 3, 3)};
  for (const MbCartPoint3D& p : points) {
    double expected = PointLineDistance(p, line.GetOrigin(), line.GetDirection());
    EXPECT_NEAR(line.DistanceToPoint(p), expected, kEps) << p.x;
    // The projection divides by |direction|^2: its foot is the nearest point.
    double t = 0.0;
    // The parameter found is in units of the non-unit direction, so it is not a distance; it is
    // checked by evaluating the line there.
    EXPECT_TRUE(line.NearPointProjection(p, t, false));
    EXPECT_NEAR(line.PointOn(t).DistanceToPoint(p), expected, kEps);
  }
  // A line without direction is the point at its origin.
  MbLine3D still(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 1));
  EXPECT_NEAR(still.DistanceToPoint(MbCartPoint3D(4, 5, 1)), 5.0, kEps);
}

TEST(Line3D, ProjectionAppendsOneParameter) {
  MbLine3D line(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  SArray<double> params;
  // The value already in the array must survive, since the projection appends and does not clear.
  params.Add(4.0);
  line.PointProjection(MbCartPoint3D(5, 5, 4), params, false);
  // The foot lies at -2500, beyond the range, and is returned unclamped with the extension flag
  // set.
  line.PointProjection(MbCartPoint3D(-1, 3, -2500), params, true);
  ASSERT_EQ(params.Count(), 3u);
  EXPECT_EQ(params[0], 4.0);
  EXPECT_NEAR(params[1], 4.0, kEps); // no duplicate test
  EXPECT_NEAR(params[2], -2500.0, kEps);
}

TEST(Line3D, StepsTrimmingAndBreaks) {
  MbLine3D line(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0));
  // A straight line has no sag, so the step is the full width of the range, whatever sag is asked
  // for.
  EXPECT_EQ(line.Step(0.0, 0.1), 2000.0);
  EXPECT_EQ(line.DeviationStep(5.0, 0.1), 2000.0);
  double f = 0.0;
  line.Scale(0.00025, 0.00025, 0.00025, f); // range [-0.25, 0.25]
  // The range is now 0.5 wide, and the step is paramDeltaMax instead of that width.
  EXPECT_EQ(line.Step(0.0, 0.1), Math3D::paramDeltaMax);
  EXPECT_EQ(line.DeviationStep(0.0, 0.1), Math3D::paramDeltaMax);

  MbLine3D l2(MbCartPoint3D(1, 1, 1), MbVector3D(0, 1, 0));
  // The sense has no effect on an open line: the order of the two parameters alone sets the
  // direction of the piece. From the origin y = 1, parameters 5000 and -2 give y = 5001 and y =
  // -1.
  for (int sense : {1, -1, 0}) {
    std::unique_ptr<MbCurve3D> seg(l2.Trimmed(5000.0, -2.0, sense));
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->IsA(), gt_LineSegment3D);
    curve3d_test::ExpectXYZ(seg->GetLimitPoint(1), 1.0, 5001.0, 1.0);
    curve3d_test::ExpectXYZ(seg->GetLimitPoint(2), 1.0, -1.0, 1.0);
  }

  // Filled with stale content first, to show that GetBreakInfo resets the lists and the closed
  // flag and does not add to them.
  MbBreakInfo info;
  info.params.Add(1.0);
  info.items.Add(MbBreakItem(2));
  info.closed = true;
  EXPECT_TRUE(l2.GetBreakInfo(info));
  EXPECT_EQ(info.Count(), 0u);
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
}

TEST(Line3D, SameSupportNeedsTheSameOrigin) {
  MbLine3D a(MbCartPoint3D(0, 0, 0), MbVector3D(1, 1, 0));
  // Both lines cover the same points, yet they differ because the origins do.
  EXPECT_FALSE(a.IsSame(MbLine3D(MbCartPoint3D(1, 1, 0), MbVector3D(1, 1, 0))));
  // The opposite direction still counts as the same, so IsSame does not promise equal points at
  // equal parameters: here t on one line is -t on the other.
  EXPECT_TRUE(a.IsSame(MbLine3D(MbCartPoint3D(0, 0, 0), MbVector3D(-2, -2, 0))));
  EXPECT_FALSE(a.IsSame(MbLine3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0))));
  EXPECT_FALSE(a.IsSame(MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0))));
}

TEST(Line3D, MapsIntoAPlacement) {
  // The second vector is the normal and the third the local X, so local Y is (-0.8, 0.6, 0).
  MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(0.6, 0.8, 0), false);
  MbLine3D along(MbCartPoint3D(2, 2, 5), MbVector3D(1, 2, 0.5));
  // Without a range: the line through the image of the origin along the image of the direction.
  std::unique_ptr<MbCurve2D> whole(along.GetMap(pl, 0.1, nullptr));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->IsA(), mt_Line);
  const MbLine& flat = static_cast<const MbLine&>(*whole);
  // The offset (1, 0, 2) gives local (0.6, -0.8); its height 2 above the plane is lost.
  MbCartPoint o = Local(pl, along.GetOrigin());
  EXPECT_NEAR(flat.GetOrigin().x, o.x, kEps);
  EXPECT_NEAR(flat.GetOrigin().y, o.y, kEps);
  MbCartPoint3D far;
  along._PointOn(7.0, far);
  MbCartPoint farLocal = Local(pl, far);
  // With the origin already checked, one more point on the flat line fixes it, without assuming
  // anything about the sense of its direction.
  EXPECT_NEAR(flat.SignedDistance(farLocal), 0.0, kEps);

  // With a range: a segment between the images of the two points.
  MbCartPoint range(0.0, 1.0);
  std::unique_ptr<MbCurve2D> piece(along.GetMap(pl, 0.1, &range));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->IsA(), mt_LineSeg);
  MbCartPoint3D p0, p1;
  along._PointOn(0.0, p0);
  along._PointOn(1.0, p1);
  MbCartPoint a = piece->GetLimitPoint(1), b = piece->GetLimitPoint(2);
  EXPECT_NEAR(a.x, Local(pl, p0).x, kEps);
  EXPECT_NEAR(a.y, Local(pl, p0).y, kEps);
  EXPECT_NEAR(b.x, Local(pl, p1).x, kEps);
  EXPECT_NEAR(b.y, Local(pl, p1).y, kEps);
  // GetMap receives the range by pointer and could rewrite it, as the segment's map does when it
  // clamps; a valid range must come back untouched.
  EXPECT_EQ(range.x, 0.0);
  EXPECT_EQ(range.y, 1.0);

  // Huge ends are limited to the largest model length.
  MbCartPoint huge(-1e300, 1e300);
  std::unique_ptr<MbCurve2D> limited(along.GetMap(pl, 0.1, &huge));
  ASSERT_NE(limited, nullptr);
  EXPECT_TRUE(std::isfinite(limited->GetLimitPoint(2).x));

  // When withRange is false the range member is a filler and a null pointer is passed instead.
  struct Case {
    const char* what;
    MbLine3D line;
    bool withRange;
    MbCartPoint range;
  };
  // Each case gives no usable image: the direction vanishes in the plane, or the range does not
  // run strictly upward. A reversed range is refused here, although Trimmed accepts reversed
  // parameters.
  const Case refused[] = {
      {"along the normal", MbLine3D(MbCartPoint3D(1, 1, 1), MbVector3D(0, 0, -2)), false, MbCartPoint()},
      {"without direction", MbLine3D(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 1)), false, MbCartPoint()},
      {"reversed range", along, true, MbCartPoint(1.0, 0.0)},
      {"range not a number", along, true, MbCartPoint(std::numeric_limits<double>::quiet_NaN(), 1.0)},
      {"range of one point", along, true, MbCartPoint(2.0, 2.0)},
  };
  for (const Case& c : refused) {
    // The table is const, while GetMap takes a pointer to a range it may modify.
    MbCartPoint r = c.range;
    std::unique_ptr<MbCurve2D> map(c.line.GetMap(pl, 0.1, c.withRange ? &r : nullptr));
    EXPECT_EQ(map, nullptr) << c.what;
  }
}

TEST(Line3D, NurbsOfTheWholeLineIsRefused) {
  GTEST_SKIP() << "the NURBS conversions wait for MbNurbs3D: Nurbs(n, 3, 1, ...) must build the same "
                  "curve as Nurbs(n, 1, 3, ...), with knots 1, 1, 3, 3 and form 1";
}

TEST(Line3D, StreamKeepsOriginAndDirectionOnly) {
  MbLine3D line(MbCartPoint3D(1, -2, 3), MbVector3D(2, 2, 1));
  double f = 0.0;
  // Moves the range to 2000, so that the default ends read back below prove the range is not in
  // the record.
  line.Scale(2, 2, 2, f);
  line.Inverse();
  uint32_t error = 0;
  std::unique_ptr<TapeBase> back(stream3d_test::RoundTrip({&line}, &error).front());
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  MbLine3D* read = dynamic_cast<MbLine3D*>(back.get());
  ASSERT_NE(read, nullptr);
  // IsSame holds although the two ranges differ, so it compares the geometry and ignores the
  // range.
  EXPECT_TRUE(read->IsSame(line));
  ExpectSame(read->GetOrigin(), line.GetOrigin(), 0.0);
  EXPECT_EQ(read->GetDirection().x, line.GetDirection().x);
  EXPECT_EQ(read->GetTMin(), -1000.0);
  EXPECT_EQ(read->GetTMax(), 1000.0);
}

TEST(Line3D, StreamRefusesValuesThatAreNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // A record is six numbers, the origin followed by the direction. One bad value is placed in each
  // half.
  const double records[][6] = {{nan, 0, 0, 1, 0, 0}, {0, 0, 0, 1, inf, 0}};
  for (const auto& rec : records) {
    writer w;
    w.BeginRecord("MbLine3D");
    for (double v : rec) w << v;
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    MbLine3D* line = dynamic_cast<MbLine3D*>(got.get());
    // A bad record still yields an object; the failure is reported through the error bits, and
    // both origin and direction are zeroed, including the half that was finite.
    ASSERT_NE(line, nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
    curve3d_test::ExpectXYZ(line->GetOrigin(), 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(line->GetDirection().Length(), 0.0);
    // The zeroed line acts as a point at the world origin, so the distance to (3, 4, 0) is 5.
    EXPECT_EQ(line->DistanceToPoint(MbCartPoint3D(3, 4, 0)), 5.0);
  }
}

// ---- placements through a line ---------------------------------------------------------------

TEST(PlacementThroughLine, SpansTheLineAndTheOtherElement) {
  MbLine3D line(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 2));
  const MbCartPoint3D p(4, 6, 10);
  struct Case {
    const char* what;
    void (*init)(MbPlacement3D&, const MbLine3D&, const MbCartPoint3D&);
  };
  // Three overloads fed with the same offset (3, 4, 7) must build the same placement. The lambdas
  // capture nothing, which lets them convert to the plain function pointer in Case.
  const Case cases[] = {
      {"point", [](MbPlacement3D& pl, const MbLine3D& l, const MbCartPoint3D& q) { pl.Init(l, q); }},
      {"vector", [](MbPlacement3D& pl, const MbLine3D& l,
                    const MbCartPoint3D& q) { pl.Init(l, MbVector3D(q - l.GetOrigin())); }},
      {"second line",
       [](MbPlacement3D& pl, const MbLine3D& l, const MbCartPoint3D& q) {
         // The second line starts at an unrelated point, to show that its direction counts and its
         // position does not.
         pl.Init(l, MbLine3D(MbCartPoint3D(-9, 9, 9), q - l.GetOrigin()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MbPlacement3D pl;
    c.init(pl, line, p);
    ExpectSame(pl.origin, line.GetOrigin());
    curve3d_test::ExpectXYZ(pl.axisX, 0.0, 0.0, 1.0);
    // Y is the part of (3, 4, 7) across the line: (0.6, 0.8, 0); Z = X x Y.
    curve3d_test::ExpectXYZ(pl.axisY, 0.6, 0.8, 0.0);
    curve3d_test::ExpectXYZ(pl.axisZ, -0.8, 0.6, 0.0);
    EXPECT_FALSE(pl.IsLeft());
    // The given point must lie in the plane it helped to define.
    EXPECT_NEAR(pl.DistanceToPoint(p), 0.0, kEps);
  }
}

TEST(PlacementThroughLine, LeavesThePlacementWhenNothingSpansAPlane) {
  MbLine3D line(MbCartPoint3D(1, 2, 3), MbVector3D(1, 1, 0));
  const MbPlacement3D start(MbCartPoint3D(5, 5, 5), MbVector3D(0, 1, 0), false);
  // All four calls act on the same placement, so one comparison at the end shows that none of them
  // wrote to it.
  MbPlacement3D pl = start;
  // The offset (2, 2, 0) is twice the line's direction, so it leaves nothing across the line to
  // make a Y axis from.
  pl.Init(line, MbCartPoint3D(3, 4, 3)); // on the line
  pl.Init(line, MbVector3D(-2, -2, 0));
  pl.Init(line, MbLine3D(MbCartPoint3D(0, 0, 0), MbVector3D(3, 3, 0)));
  pl.Init(MbLine3D(MbCartPoint3D(), MbCartPoint3D()), MbCartPoint3D(1, 0, 0)); // no direction
  ExpectSame(pl.origin, start.origin, 0.0);
  curve3d_test::ExpectXYZ(pl.axisX, start.axisX.x, start.axisX.y, start.axisX.z, 0.0);
  curve3d_test::ExpectXYZ(pl.axisZ, start.axisZ.x, start.axisZ.y, start.axisZ.z, 0.0);
}
