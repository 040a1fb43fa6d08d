// The straight segment in space, checked against closed forms and dense sampling.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"
#include "vw3curve/tests/curve/stream_check3d.h"

using curve3d_test::ExpectSame;

namespace {

// Exercises a bounded straight segment whose parameter runs from 0 at its first point to 1 at its
// second, so its speed equals its length. Expected values come from that linear formula, from a
// brute-force search for nearest points, and from records written by hand. Much of the checking
// concerns what happens outside 0 to 1: some methods clamp, some extend, and some report the
// difference through their return value. The tests build their own segments and depend on no
// order.
const double kEps = Math3D::metricEpsilon;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The offset between the ends is (3, -4, 0), so the length is exactly 5 and the point at t is (1 +
// 3t, 2 - 4t, 3).
MbLineSegment3D Sample() { return MbLineSegment3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, -2, 3)); }

} // namespace

TEST(LineSegment3D, ClampsTheCorrectingFormsOnly) {
  const MbLineSegment3D seg = Sample();
  EXPECT_EQ(seg.IsA(), gt_LineSegment3D);
  EXPECT_EQ(seg.GetTMin(), 0.0);
  EXPECT_EQ(seg.GetTMax(), 1.0);
  EXPECT_FALSE(seg.IsClosed());
  struct Case {
    double t, corrected;
  };
  // A parameter that is not a number is corrected to the start, 0, and the ends themselves pass
  // through unchanged.
  const Case cases[] = {{-0.5, 0.0}, {1.5, 1.0}, {kNaN, 0.0}, {0.25, 0.25}, {1.0, 1.0}};
  for (const Case& c : cases) {
    double t = c.t;
    MbCartPoint3D p;
    seg.PointOn(t, p);
    EXPECT_EQ(t, c.corrected) << c.t;
    curve3d_test::ExpectXYZ(p, 1.0 + 3.0 * c.corrected, 2.0 - 4.0 * c.corrected, 3.0);
    using Der = void (MbCurve3D::*)(double&, MbVector3D&) const;
    // Taken from the base class, so the calls below go through the general curve interface, as
    // code holding any curve would make them.
    const Der ders[] = {&MbCurve3D::FirstDer, &MbCurve3D::SecondDer, &MbCurve3D::ThirdDer};
    for (Der der : ders) {
      // Reset before each call, because the previous one may already have corrected t.
      t = c.t;
      MbVector3D d;
      (seg.*der)(t, d);
      EXPECT_EQ(t, c.corrected);
    }
  }
  MbCartPoint3D p;
  // The underscore form extends the line: at 2 it gives (1 + 6, 2 - 8, 3).
  seg._PointOn(2.0, p);
  curve3d_test::ExpectXYZ(p, 7.0, -6.0, 3.0);
  MbVector3D d;
  // The derivative is the offset between the ends, not a unit vector, and is the same at any
  // parameter.
  seg._FirstDer(-3.0, d);
  curve3d_test::ExpectXYZ(d, 3.0, -4.0, 0.0);
  seg._SecondDer(0.5, d);
  EXPECT_EQ(d.Length(), 0.0);
  double t = 0.5;
  seg.ThirdDer(t, d);
  EXPECT_EQ(d.Length(), 0.0);
  EXPECT_EQ(seg.Curvature(0.3), 0.0);
}

TEST(LineSegment3D, MeasuresInClosedForm) {
  MbLineSegment3D seg = Sample();
  EXPECT_NEAR(seg.GetMetricLength(), 5.0, kEps);
  EXPECT_NEAR(seg.GetLengthEvaluation(), 5.0, kEps);
  MbCube box;
  // Y falls along the segment, so the lower corner mixes coordinates of both ends and is neither
  // end point.
  seg.GetGabarit(box);
  curve3d_test::ExpectXYZ(box.pmin, 1.0, -2.0, 3.0);
  curve3d_test::ExpectXYZ(box.pmax, 4.0, 2.0, 3.0);
  MbCartPoint3D c;
  seg.CalculateWeightCentre(c);
  curve3d_test::ExpectXYZ(c, 2.5, 0.0, 3.0);
  EXPECT_TRUE(seg.IsStraight());
  EXPECT_TRUE(seg.IsPlanar());
  // With no sag to limit it, Step returns the whole range and DeviationStep half of it, even for a
  // tolerance of 1e-9.
  EXPECT_EQ(seg.Step(0.3, 1e-9), 1.0);
  EXPECT_EQ(seg.DeviationStep(0.3, 1e-9), 0.5);
  EXPECT_EQ(seg.GetCount(), 4);

  // The polygon gets exactly the two ends appended, whatever the sag and what it holds.
  MbPolygon3D poly;
  poly.Add(MbFloatPoint3D(9, 9, 9));
  seg.CalculatePolygon(1e-12, poly);
  ASSERT_EQ(poly.Count(), 3u);
  // The polygon stores floats; these small whole numbers convert without rounding, so exact
  // comparison holds.
  EXPECT_EQ(poly[1].x, 1.0f);
  EXPECT_EQ(poly[2].x, 4.0f);
  EXPECT_EQ(poly[2].y, -2.0f);

  MbBreakInfo info;
  // A stale break is put in first, to show that the call empties the lists.
  info.params.Add(0.5);
  info.items.Add(MbBreakItem(1));
  EXPECT_TRUE(seg.GetBreakInfo(info));
  EXPECT_EQ(info.Count(), 0u);
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
}

TEST(LineSegment3D, ProjectsPointsWithAndWithoutExtension) {
  const MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0));
  // t is the expected parameter and result the expected return value. For (3, 1, 0) the foot is at
  // 3 / 2 = 1.5: without extension it is clamped to 1 and reported as false, with extension it is
  // kept and reported as true.
  struct Case {
    MbCartPoint3D p;
    bool ext;
    double t;
    bool result;
  };
  const Case cases[] = {
      {MbCartPoint3D(3, 1, 0), false, 1.0, false},   {MbCartPoint3D(3, 1, 0), true, 1.5, true},
      {MbCartPoint3D(-1, 0, 2), false, 0.0, false},  {MbCartPoint3D(-1, 0, 2), true, -0.5, true},
      {MbCartPoint3D(0.5, 3, 0), false, 0.25, true}, {MbCartPoint3D(0.5, 3, 0), true, 0.25, true},
  };
  for (const Case& c : cases) {
    double t = 0.7;
    EXPECT_EQ(seg.NearPointProjection(c.p, t, c.ext), c.result) << c.p.x << " " << c.ext;
    EXPECT_NEAR(t, c.t, kEps);
    SArray<double> params;
    params.Add(9.0);
    seg.PointProjection(c.p, params, c.ext);
    ASSERT_EQ(params.Count(), 2u);
    // The clamped parameter is appended even where NearPointProjection returns false, so the array
    // alone does not tell whether the foot lay inside.
    EXPECT_NEAR(params[1], c.t, kEps);
  }
  // A segment too short to have a direction projects nowhere.
  const MbLineSegment3D point(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 1 + 1e-90));
  double t = 0.7;
  EXPECT_FALSE(point.NearPointProjection(MbCartPoint3D(5, 5, 5), t, true));
  // On failure t is still written, here from 0.7 to 0, and the array version adds nothing; the
  // extension flag does not change the outcome.
  EXPECT_EQ(t, 0.0);
  SArray<double> params;
  point.PointProjection(MbCartPoint3D(5, 5, 5), params, false);
  EXPECT_EQ(params.Count(), 0u);
}

TEST(LineSegment3D, NearestPointMatchesDenseSampling) {
  // A fixed seed lets a failing trial be repeated.
  std::mt19937 gen(1405);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  for (int trial = 0; trial < 40; ++trial) {
    MbLineSegment3D seg(MbCartPoint3D(u(gen), u(gen), u(gen)), MbCartPoint3D(u(gen), u(gen), u(gen)));
    MbCartPoint3D p(u(gen), u(gen), u(gen));
    double t = 0.0;
    seg.NearPointProjection(p, t, false);
    double best = 1e300;
    const int n = 20000;
    // Both ends are sampled, because the nearest point is often one of them.
    for (int i = 0; i <= n; ++i) {
      MbCartPoint3D q;
      seg._PointOn(double(i) / n, q);
      best = std::min(best, q.DistanceToPoint(p));
    }
    MbCartPoint3D foot;
    seg._PointOn(t, foot);
    double found = foot.DistanceToPoint(p);
    // No sample may beat the computed foot by more than the tolerance.
    EXPECT_LE(found, best + kEps) << trial;
    // The sampling is within half a sample spacing of the truth.
    EXPECT_GE(found, best - seg.GetMetricLength() / n) << trial;
  }
}

TEST(LineSegment3D, TrimmingExtendsAndReverses) {
  const MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0));
  // The sense is ignored on this open curve and the parameter order sets the direction. Values
  // outside 0 to 1 extend it: 1.5 * (2, 2, 0) = (3, 3, 0) and -0.5 * (2, 2, 0) = (-1, -1, 0).
  for (int sense : {1, -1}) {
    std::unique_ptr<MbCurve3D> piece(seg.Trimmed(1.5, -0.5, sense));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->IsA(), gt_LineSegment3D);
    curve3d_test::ExpectXYZ(piece->GetLimitPoint(1), 3.0, 3.0, 0.0);
    curve3d_test::ExpectXYZ(piece->GetLimitPoint(2), -1.0, -1.0, 0.0);
  }
}

TEST(LineSegment3D, DistanceAlongIsNotClamped) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 10, 0));
  double t = 0.2;
  // The distance is divided by the length to become a parameter: 0.2 - 3 / 10 = -0.1.
  EXPECT_TRUE(seg.DistanceAlong(t, 3.0, -1));
  EXPECT_NEAR(t, -0.1, kEps);
  t = 0.2;
  // A sense of 0 counts as forward: 0.2 + 12 / 10 = 1.4.
  EXPECT_TRUE(seg.DistanceAlong(t, 12.0, 0));
  EXPECT_NEAR(t, 1.4, kEps);
  MbLineSegment3D point(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 1));
  t = 0.3;
  // Without length there is no direction to move in, and t is left alone, unlike in
  // NearPointProjection, which sets it to 0.
  EXPECT_FALSE(point.DistanceAlong(t, 1.0, 1));
  EXPECT_EQ(t, 0.3);
}

TEST(LineSegment3D, InitialisersAndLimitPoints) {
  MbLineSegment3D seg(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  const MbCartPoint3D p(7, 8, 9);
  struct Case {
    int n;
    bool end;
  };
  // Numbers up to 1 address the first point and numbers from 2 the second; none is rejected. The
  // opposite end must stay as it was.
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{-4, false}, Case{2, true}, Case{7, true}}) {
    MbLineSegment3D s(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
    s.SetLimitPoint(c.n, p);
    ExpectSame(c.end ? s.GetPoint2() : s.GetPoint1(), p, 0.0);
    ExpectSame(c.end ? s.GetPoint1() : s.GetPoint2(), c.end ? MbCartPoint3D() : MbCartPoint3D(1, 0, 0), 0.0);
  }
  // The vector is the full offset to the second point and is not normalised.
  seg.Init(MbCartPoint3D(1, 1, 1), MbVector3D(0, 2, 0));
  curve3d_test::ExpectXYZ(seg.GetPoint2(), 1.0, 3.0, 1.0);

  MbLine3D line(MbCartPoint3D(0, 0, 1), MbVector3D(3, 4, 0));
  // The line's direction becomes (0.6, 0.8, 0), so -5 and 10 are distances along it: (-3, -4, 1)
  // and (6, 8, 1).
  MbLineSegment3D onLine(line, -5.0, 10.0);
  curve3d_test::ExpectXYZ(onLine.GetPoint1(), -3.0, -4.0, 1.0);
  curve3d_test::ExpectXYZ(onLine.GetPoint2(), 6.0, 8.0, 1.0);

  // From a 2D segment: its ends as local points of the placement.
  MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false);
  MbLineSegment flat(MbCartPoint(2, -1), MbCartPoint(0, 4));
  MbLineSegment3D placed(flat, pl);
  MbCartPoint3D e1, e2;
  pl.PointOn(2, -1, e1);
  pl.PointOn(0, 4, e2);
  ExpectSame(placed.GetPoint1(), e1);
  ExpectSame(placed.GetPoint2(), e2);
  // Braces are needed: with parentheses this would declare a function taking two functions, not a
  // segment.
  MbLineSegment3D again{MbCartPoint3D(), MbCartPoint3D()};
  // Init takes the placement first and the constructor takes it last; both must give the same
  // segment.
  again.Init(pl, flat);
  EXPECT_TRUE(again.IsSame(placed));
}

TEST(LineSegment3D, SameEqualAndTransforms) {
  MbLineSegment3D seg = Sample();
  std::unique_ptr<MbLineSegment3D> copy(seg.Duplicate());
  EXPECT_TRUE(copy->IsSame(seg));
  copy->Inverse();
  // Direction matters here, whereas two infinite lines with opposite directions count as the same.
  EXPECT_FALSE(copy->IsSame(seg));
  ExpectSame(copy->GetPoint1(), seg.GetPoint2(), 0.0);
  EXPECT_TRUE(copy->SetEqual(seg));
  EXPECT_TRUE(copy->IsSame(seg));
  EXPECT_FALSE(copy->SetEqual(MbLine3D()));
  EXPECT_FALSE(copy->IsSame(MbLine3D()));

  double f = 5.0;
  // False does not mean failure: the points are scaled, but the range stays 0 to 1, so no
  // parameter factor is reported and f keeps its old value.
  EXPECT_FALSE(seg.Scale(2, -1, 0.5, f));
  EXPECT_EQ(f, 5.0);
  curve3d_test::ExpectXYZ(seg.GetPoint1(), 2.0, -2.0, 1.5);
  curve3d_test::ExpectXYZ(seg.GetPoint2(), 8.0, 2.0, 1.5);
  seg.Move(MbVector3D(1, 1, 1));
  curve3d_test::ExpectXYZ(seg.GetPoint1(), 3.0, -1.0, 2.5);
  seg.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), M_PI);
  curve3d_test::ExpectXYZ(seg.GetPoint1(), -3.0, 1.0, 2.5);
  MbMatrix3D m;
  m.Move(0, 0, -2.5);
  seg.Transform(m);
  curve3d_test::ExpectXYZ(seg.GetPoint1(), -3.0, 1.0, 0.0);
}

TEST(LineSegment3D, MapsIntoAPlacement) {
  MbPlacement3D pl(MbCartPoint3D(0, 0, 1), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false);
  const MbLineSegment3D seg(MbCartPoint3D(1, 2, 5), MbCartPoint3D(3, -2, 7));
  // Local x runs along world y, local y along world -x.
  std::unique_ptr<MbCurve2D> whole(seg.GetMap(pl, 0.1, nullptr));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->IsA(), mt_LineSegment);
  EXPECT_NEAR(whole->GetLimitPoint(1).x, 2.0, kEps);
  EXPECT_NEAR(whole->GetLimitPoint(1).y, -1.0, kEps);
  EXPECT_NEAR(whole->GetLimitPoint(2).x, -2.0, kEps);
  EXPECT_NEAR(whole->GetLimitPoint(2).y, -3.0, kEps);

  MbCartPoint range(-1.0, 2.0);
  std::unique_ptr<MbCurve2D> clamped(seg.GetMap(pl, 0.1, &range));
  ASSERT_NE(clamped, nullptr);
  // A range reaching past the ends is cut back to 0..1, and the caller's object is updated to the
  // part really used.
  EXPECT_EQ(range.x, 0.0);
  EXPECT_EQ(range.y, 1.0);
  EXPECT_TRUE(clamped->IsSame(*whole));

  MbCartPoint half(0.5, 1.0);
  std::unique_ptr<MbCurve2D> piece(seg.GetMap(pl, 0.1, &half));
  ASSERT_NE(piece, nullptr);
  // The midpoint is (2, 0, 6), which maps to local (0, -2).
  EXPECT_NEAR(piece->GetLimitPoint(1).x, 0.0, kEps);
  EXPECT_NEAR(piece->GetLimitPoint(1).y, -2.0, kEps);

  struct Case {
    const char* what;
    MbLineSegment3D seg;
    MbCartPoint range;
  };
  // A segment that shrinks to a point in the plane is refused, and so is a range that is reversed,
  // shorter than paramEpsilon or not a number.
  const Case refused[] = {
      {"along the normal", MbLineSegment3D(MbCartPoint3D(1, 1, 0), MbCartPoint3D(1, 1, 4)),
       MbCartPoint(0, 1)},
      {"degenerate", MbLineSegment3D(MbCartPoint3D(1, 1, 0), MbCartPoint3D(1, 1, 0)), MbCartPoint(0, 1)},
      {"reversed range", seg, MbCartPoint(0.7, 0.3)},
      {"range too short", seg, MbCartPoint(0.5, 0.5 + 0.5 * Math3D::paramEpsilon)},
      {"range not a number", seg, MbCartPoint(kNaN, 0.5)},
  };
  for (const Case& c : refused) {
    MbCartPoint r = c.range;
    std::unique_ptr<MbCurve2D> map(c.seg.GetMap(pl, 0.1, &r));
    EXPECT_EQ(map, nullptr) << c.what;
  }
}

TEST(LineSegment3D, NurbsOverTheRange) {
  GTEST_SKIP() << "the NURBS conversions wait for MbNurbs3D: Nurbs(n, 0.8, 0.2, -1, true) must give knots "
                  "0.2, 0.2, 0.8, 0.8 from the point at 0.2 to the point at 0.8, and Nurbs(n, 0.5, "
                  "0.5 + 1e-9, 1, false) false";
}

TEST(LineSegment3D, StreamRoundTripAndDamage) {
  const MbLineSegment3D seg = Sample();
  uint32_t error = 0;
  std::unique_ptr<TapeBase> back(stream3d_test::RoundTrip({&seg}, &error).front());
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  const MbLineSegment3D* read = dynamic_cast<const MbLineSegment3D*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsSame(seg));
  // Zero tolerance: the coordinates must come back from the stream without loss.
  ExpectSame(read->GetPoint2(), seg.GetPoint2(), 0.0);

  writer w;
  w.BeginRecord("MbLineSegment3D");
  // The first point is finite and the infinity is in the second; the checks below expect both
  // points to be zeroed, so no half-read segment is left.
  w << 1.0 << 2.0 << 3.0 << std::numeric_limits<double>::infinity() << 0.0 << 0.0;
  w.EndRecord();
  std::unique_ptr<TapeBase> bad(stream3d_test::ReadFirst(w.Bytes(), error));
  const MbLineSegment3D* damaged = dynamic_cast<const MbLineSegment3D*>(bad.get());
  ASSERT_NE(damaged, nullptr);
  EXPECT_NE(error & tapeBadObject, 0u);
  curve3d_test::ExpectXYZ(damaged->GetPoint1(), 0.0, 0.0, 0.0, 0.0);
  curve3d_test::ExpectXYZ(damaged->GetPoint2(), 0.0, 0.0, 0.0, 0.0);
}
