// Defaults of MbCurve2D on test curves that override only the pure operations: a parabola
// (open) and an ellipse (closed), checked against closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/parabola2d.h"

using namespace testkit;

namespace {

// Scan for the nearest point, as a truth independent of the projection code.
double ScanNearest(const MbCurve2D& c, const MbCartPoint& p) {
  double best = 1e300, bt = c.GetTMin();
  const int n = 200000;
  for (int i = 0; i <= n; ++i) {
    double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / n;
    MbCartPoint q;
    c.PointOn(t, q);
    double d = q.DistanceToPoint(p);
    if (d < best) {
      best = d;
      bt = t;
    }
  }
  return bt;
}

} // namespace

TEST(Curve2DDefaults, LengthMatchesClosedForm) {
  struct Case {
    double a, t1, t2;
  };
  const Case cases[] = {{1.0, -1.0, 2.0}, {0.1, 0.0, 10.0}, {5.0, -0.3, 0.3}, {-2.0, -1.0, 1.5}};
  for (const Case& c : cases) {
    TestParabola2D p(c.a, c.t1, c.t2);
    double exact = p.ExactLength(c.t1, c.t2);
    EXPECT_NEAR(p.CalculateMetricLength(), exact, 1e-9 * exact) << c.a;
    EXPECT_NEAR(p.GetMetricLength(), exact, 1e-9 * exact);
    double m = 0.5 * (c.t1 + c.t2);
    EXPECT_NEAR(p.CalculateLength(m, c.t1), p.ExactLength(c.t1, m), 1e-9 * exact); // either order
    EXPECT_NEAR(p.GetLengthEvaluation(), exact, 0.01 * exact);
    double len = 0;
    EXPECT_TRUE(p.HasLength(len));
    EXPECT_FALSE(p.IsDegenerate());
  }
  // Ellipse with equal axes: a circle of length 2πr.
  TestEllipse2D circle(MbCartPoint(1, 1), 2.0, 2.0);
  EXPECT_NEAR(circle.GetMetricLength(), 2.0 * Math::PI2, 1e-10);
}

TEST(Curve2DDefaults, CurvatureMatchesClosedForm) {
  const double a = 0.5;
  TestParabola2D p(a, -3.0, 3.0);
  for (double t : {-2.0, 0.0, 0.7, 2.5}) {
    double q = 1.0 + 4.0 * a * a * t * t;
    EXPECT_NEAR(p.Curvature(t), 2.0 * a / (q * std::sqrt(q)), 1e-14);
  }
}

TEST(Curve2DDefaults, StepsFollowTheCurvatureWithinBounds) {
  const double a = 0.5;
  TestParabola2D p(a, -3.0, 3.0);
  const double range = 6.0, S = 0.25 * range, s = Math::paramDeltaMin * range;
  for (double t : {-3.0, -1.0, 0.0, 1.3, 2.9}) {
    // The step is measured at t + s (the default looks a little ahead).
    double tt = std::min(t + s, 3.0), q = 1.0 + 4.0 * a * a * tt * tt;
    double angle = 0.01;
    double expected = std::min(S, std::max(s, angle * q / (2.0 * a)));
    EXPECT_NEAR(p.DeviationStep(t, angle), expected, 1e-12) << t;
    double sag = 1e-4, v = std::sqrt(q), k = 2.0 * a / (q * v);
    double h = std::sqrt(2.0 * sag / k - sag * sag);
    EXPECT_NEAR(p.Step(t, sag), std::min(S, std::max(s, h / v)), 1e-12) << t;
    EXPECT_GT(p.Step(t, 1e6), 0.0);
    EXPECT_LE(p.DeviationStep(t, 10.0), S);
  }
  // Beyond the ends of an open curve.
  EXPECT_DOUBLE_EQ(p.Step(10.0, 0.1), S);
  EXPECT_DOUBLE_EQ(p.DeviationStep(-10.0, 0.1), -3.0 - -10.0);
}

TEST(Curve2DDefaults, GabaritFindsInteriorExtremes) {
  TestParabola2D p(1.0, -1.0, 2.0); // y = x², minimum 0 inside
  MbRect r;
  p.CalculateGabarit(r);
  EXPECT_NEAR(r.left, -1.0, 1e-14);
  EXPECT_NEAR(r.right, 2.0, 1e-14);
  EXPECT_NEAR(r.bottom, 0.0, 1e-14);
  EXPECT_NEAR(r.top, 4.0, 1e-14);

  TestEllipse2D e(MbCartPoint(3, -1), 2.0, 0.5);
  MbCartPoint c(3, -1);
  MbMatrix m;
  m.Rotate(c, 0.3); // rotated: extremes fall between samples
  e.Transform(m);
  MbRect b(5, 5, 6, 6);
  e.AddYourGabaritTo(b);
  // Half-widths of a rotated ellipse: √(A²cos²φ + B²sin²φ) and √(A²sin²φ + B²cos²φ).
  double hx = std::sqrt(4.0 * std::cos(0.3) * std::cos(0.3) + 0.25 * std::sin(0.3) * std::sin(0.3));
  double hy = std::sqrt(4.0 * std::sin(0.3) * std::sin(0.3) + 0.25 * std::cos(0.3) * std::cos(0.3));
  EXPECT_NEAR(b.left, 3.0 - hx, 1e-12);
  EXPECT_NEAR(b.bottom, -1.0 - hy, 1e-12);
  EXPECT_NEAR(b.right, 6.0, 0.0); // the old rectangle reaches farther
  EXPECT_NEAR(b.top, 6.0, 0.0);
}

TEST(Curve2DDefaults, ProjectionNearestAndExtension) {
  TestParabola2D p(1.0, -2.0, 2.0);
  struct Case {
    MbCartPoint pt;
  };
  const Case cases[] = {{{1.0, 0.0}}, {{-1.5, 3.0}}, {{0.1, -1.0}}, {{5.0, 1.0}}};
  for (const Case& c : cases) {
    double t = p.PointProjection(c.pt);
    double truth = ScanNearest(p, c.pt);
    EXPECT_NEAR(t, truth, 1e-4);
    MbCartPoint q;
    p.PointOn(t, q);
    EXPECT_NEAR(p.DistanceToPoint(c.pt), q.DistanceToPoint(c.pt), 1e-12);
  }
  // (1, 0) onto y = x²: the foot solves 2x³ + x − 1 = 0.
  double t = p.PointProjection(MbCartPoint(1.0, 0.0));
  EXPECT_NEAR(2 * t * t * t + t - 1, 0.0, 1e-12);

  // The extension of an open curve runs along the tangent at the end.
  TestParabola2D q(1.0, 0.0, 1.0);
  MbVector n(-2.0, 1.0); // normal of the tangent (1, 2) at t = 1
  MbCartPoint beyond = MbCartPoint(2.0, 3.0) + n * 0.1;
  double te = 0.5;
  EXPECT_TRUE(q.NearPointProjection(beyond, te, true));
  EXPECT_NEAR(te, 2.0, 1e-9);
  double tn = 0.5;
  EXPECT_FALSE(q.NearPointProjection(beyond, tn, false)); // nearest is the end, not a foot
  EXPECT_DOUBLE_EQ(tn, 1.0);
}

TEST(Curve2DDefaults, DistanceAlongMatchesLength) {
  TestParabola2D p(0.5, -3.0, 3.0);
  for (double t0 : {-1.0, 0.0, 0.5}) {
    for (double len : {0.1, 1.0, 2.0}) { // both ways inside the range
      double t = t0;
      EXPECT_TRUE(p.DistanceAlong(t, len, 1));
      EXPECT_NEAR(p.ExactLength(t0, t), len, 1e-6 * len) << t0 << " " << len;
      double b = t0;
      EXPECT_TRUE(p.DistanceAlong(b, len, -1));
      EXPECT_NEAR(p.ExactLength(b, t0), len, 1e-6 * len);
      double neg = t0;
      EXPECT_TRUE(p.DistanceAlong(neg, -len, 1)); // the sign of len does not choose the sense
      EXPECT_NEAR(neg, t, 1e-9);
    }
  }
  // Beyond the end the curve runs on along its tangent (speed |(1, 2a·3)| = √10).
  double t = 2.5;
  EXPECT_TRUE(p.DistanceAlong(t, 3.0, 1));
  EXPECT_NEAR(p.ExactLength(2.5, 3.0) + (t - 3.0) * std::sqrt(10.0), 3.0, 1e-6 * 3.0);
  double same = 0.3;
  EXPECT_TRUE(p.DistanceAlong(same, 0.0, 1));
  EXPECT_EQ(same, 0.3);
  // No walk can be made with a length or start that is not finite: false, t unchanged (an
  // infinite length used to pass the loop's test at once and report success).
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double bad : {inf, -inf, nan}) {
    double u = 0.3;
    EXPECT_FALSE(p.DistanceAlong(u, bad, 1)) << bad;
    EXPECT_EQ(u, 0.3);
  }
  double u = nan;
  EXPECT_FALSE(p.DistanceAlong(u, 1.0, 1));
  EXPECT_TRUE(std::isnan(u));
}

TEST(Curve2DDefaults, CrossingsWithAxisLines) {
  TestParabola2D p(1.0, -2.0, 2.0);
  SArray<double> ts;
  ts.Add(99.0); // kept: the crossings are appended
  p.IntersectHorizontal(1.0, ts);
  ASSERT_EQ(ts.Count(), 3u);
  EXPECT_EQ(ts[0], 99.0);
  EXPECT_NEAR(ts[1], -1.0, 1e-12);
  EXPECT_NEAR(ts[2], 1.0, 1e-12);
  ts.Flush();
  p.IntersectHorizontal(0.0, ts); // touching at the vertex
  ASSERT_EQ(ts.Count(), 1u);
  EXPECT_NEAR(ts[0], 0.0, 1e-9);
  ts.Flush();
  p.IntersectHorizontal(-1.0, ts);
  EXPECT_EQ(ts.Count(), 0u);
  p.IntersectVertical(0.5, ts);
  ASSERT_EQ(ts.Count(), 1u);
  EXPECT_NEAR(ts[0], 0.5, 1e-12);

  TestEllipse2D e(MbCartPoint(0, 0), 2.0, 1.0);
  ts.Flush();
  e.IntersectHorizontal(0.0, ts); // t = 0 and π; 2π is the same point as 0
  ASSERT_EQ(ts.Count(), 2u);
  EXPECT_NEAR(ts[0], 0.0, 1e-12);
  EXPECT_NEAR(ts[1], Math::PI, 1e-12);
  ts.Flush();
  e.IntersectVertical(1.0, ts); // cos t = 1/2
  ASSERT_EQ(ts.Count(), 2u);
  EXPECT_NEAR(ts[0], Math::PI / 3, 1e-12);
  EXPECT_NEAR(ts[1], 5 * Math::PI / 3, 1e-12);
}

TEST(Curve2DDefaults, CorrectParameterClampsOpenAndWrapsClosed) {
  TestParabola2D p(1.0, 0.0, 1.0);
  TestEllipse2D e(MbCartPoint(0, 0), 1.0, 1.0);
  struct Case {
    const MbCurve2D* c;
    double in, out;
  };
  const Case cases[] = {
      {&p, -0.25, 0.0},
      {&p, 2.5, 1.0},
      {&p, 0.5, 0.5},
      {&p, 1.0 - 1e-9, 1.0},
      {&e, -0.25 * Math::PI2, 0.75 * Math::PI2},
      {&e, 2.5 * Math::PI2, 0.5 * Math::PI2},
      {&e, 1e-9, 0.0},
  };
  for (const Case& c : cases) {
    double t = c.in;
    c.c->CorrectParameter(t);
    EXPECT_NEAR(t, c.out, 1e-12) << c.in;
  }
  // The correcting form reports the corrected parameter.
  double t = 3.0;
  MbCartPoint q;
  p.PointOn(t, q);
  EXPECT_EQ(t, 1.0);
}

TEST(Curve2DDefaults, ExtendingFormsContinueAlongTheEndTangent) {
  TestParabola2D p(1.0, 0.0, 1.0);
  TestEllipse2D e(MbCartPoint(0, 0), 1.0, 1.0);
  // Beyond the end: point at the end plus (t − tmax)·derivative there; higher derivatives zero.
  MbCartPoint q;
  p._PointOn(2.0, q);
  EXPECT_NEAR(q.x, 2.0, 1e-14);
  EXPECT_NEAR(q.y, 3.0, 1e-14);
  MbVector d;
  p._FirstDer(-1.0, d);
  EXPECT_NEAR(d.x, 1.0, 1e-14);
  EXPECT_NEAR(d.y, 0.0, 1e-14);
  p._SecondDer(1.5, d);
  EXPECT_TRUE(d.IsZero(0.0));
  p._SecondDer(0.5, d);
  EXPECT_NEAR(d.y, 2.0, 1e-14);
  // A closed curve wraps.
  e._PointOn(Math::PI2 + 0.5, q);
  EXPECT_NEAR(q.x, std::cos(0.5), 1e-12);
  EXPECT_NEAR(q.y, std::sin(0.5), 1e-12);
}

TEST(Curve2DDefaults, TangentAndNormalOfACircle) {
  TestEllipse2D e(MbCartPoint(0, 0), 1.0, 1.0);
  MbVector d;
  double tt = 0.5;
  e.Tangent(tt, d);
  EXPECT_NEAR(d.x, -std::sin(0.5), 1e-14);
  e.Normal(tt, d); // to the left of the travel: towards the centre
  EXPECT_NEAR(d.x, -std::cos(0.5), 1e-14);
  EXPECT_NEAR(d.y, -std::sin(0.5), 1e-14);
}

TEST(Curve2DDefaults, BreakInfoNodePointsAndPeriod) {
  TestParabola2D p(1.0, -1.0, 2.0);
  MbBreakInfo info;
  info.Add(5.0, 1); // emptied by GetBreakInfo
  ASSERT_TRUE(p.GetBreakInfo(info));
  ASSERT_EQ(info.Count(), 2u);
  EXPECT_EQ(info.Param(0), -1.0);
  EXPECT_EQ(info.Param(1), 2.0);
  EXPECT_EQ(info.Kind(0), 2);
  EXPECT_FALSE(info.closed);
  EXPECT_TRUE(p.IsNodePoint(2.0 - 1e-9, 1e-8));
  EXPECT_FALSE(p.IsNodePoint(0.5, 1e-8));

  TestEllipse2D e(MbCartPoint(0, 0), 1.0, 2.0);
  ASSERT_TRUE(e.GetBreakInfo(info));
  EXPECT_EQ(info.Count(), 0u);
  EXPECT_TRUE(info.closed);
  EXPECT_DOUBLE_EQ(info.period, Math::PI2);
  EXPECT_DOUBLE_EQ(e.GetPeriod(), Math::PI2);
  EXPECT_EQ(p.GetPeriod(), 0.0);
}

TEST(Curve2DDefaults, StraightOnlyWhenFlat) {
  TestParabola2D p(1.0, -1.0, 2.0);
  TestEllipse2D e(MbCartPoint(0, 0), 1.0, 2.0);
  EXPECT_FALSE(p.IsStraight());
  EXPECT_FALSE(e.IsStraight());
  TestParabola2D flat(0.0, 0.0, 3.0);
  EXPECT_TRUE(flat.IsStraight());
}

TEST(Curve2DDefaults, InverseDuplicateRunsTheSamePointsBackwards) {
  TestParabola2D p(1.0, -1.0, 2.0);
  TestEllipse2D e(MbCartPoint(0, 0), 1.0, 2.0);
  // The reversed copy runs over the same points the other way.
  MbCurve2D* r = p.InverseDuplicate();
  ASSERT_NE(r, nullptr);
  for (double s : {0.0, 0.4, 3.0}) {
    MbCartPoint a, b;
    double ta = p.GetTMax() - s, tb = r->GetTMin() + s;
    p.PointOn(ta, a);
    r->PointOn(tb, b);
    EXPECT_TRUE(a.IsSame(b, 1e-14));
  }
  EXPECT_FALSE(r->IsSame(p));
  EXPECT_TRUE(r->IsEqual(p));
  EXPECT_FALSE(r->IsEqual(e));
  delete r;
}

TEST(Curve2DDefaults, ScaleAndMoveChangeThePlaneNotTheParameter) {
  TestParabola2D s(1.0, 0.0, 1.0);
  double k = 0.0;
  EXPECT_FALSE(s.Scale(2.0, 3.0, k));
  EXPECT_EQ(k, 1.0);
  MbCartPoint q;
  double t = 1.0;
  s.PointOn(t, q);
  EXPECT_NEAR(q.x, 2.0, 1e-14);
  EXPECT_NEAR(q.y, 3.0, 1e-14);
  s.Move(MbVector(1, 1));
  s.PointOn(t, q);
  EXPECT_NEAR(q.x, 3.0, 1e-14);
}

TEST(Curve2DDefaults, DefaultsWithoutAResult) {
  TestParabola2D s(1.0, 0.0, 1.0);
  MbCurve2D* part = &s;
  EXPECT_EQ(s.DeletePart(0.2, 0.4, part), 0);
  EXPECT_EQ(part, nullptr);
  EXPECT_EQ(&s.GetBasisCurve(), &s);
  EXPECT_EQ(s.GetCount(), 8);
  MbCartPoint c;
  EXPECT_FALSE(s.GetCentre(c));
  EXPECT_EQ(s.GetRadius(), 0.0);
  ExpectPoint(s.GetLimitPoint(1), 0.0, 0.0, 0.0);
  ExpectPoint(s.GetLimitPoint(2), 1.0, 1.0, 0.0);
}

namespace {

// Largest distance between the curve's point at t (its own parameter) and the other curve's
// point at map(t), over a fine uniform sampling of the curve's range.
template <class Map>
double MaxGap(const MbCurve2D& truth, const MbCurve2D& c, double t1, double t2, Map map) {
  double gap = 0.0;
  for (int i = 0; i <= 400; ++i) {
    double t = t1 + (t2 - t1) * i / 400.0;
    MbCartPoint p, q;
    truth._PointOn(t, p);
    double u = map(t);
    c.PointOn(u, q);
    gap = std::max(gap, p.DistanceToPoint(q));
  }
  return gap;
}

} // namespace

TEST(Curve2DDefaults, TrimmedPiecesAndWholeCurves) {
  TestParabola2D p(1.0, -1.0, 2.0);
  TestEllipse2D e(MbCartPoint(1, -1), 2.0, 1.0);
  struct Case {
    const MbCurve2D* c;
    double t1, t2;
    int sense;
    int kind;         // IsA of the result
    double from, len; // the piece starts at the curve's point at from and runs len forward
                      // (len < 0: backward) in the curve's parameter
  };
  const double P = Math::PI2;
  const Case cases[] = {
      {&p, 0.2, 0.9, 1, mt_TrimmedCurve, 0.2, 0.7},
      {&p, 0.9, 0.2, 1, mt_TrimmedCurve, 0.2, 0.7}, // open: the pair is an interval
      {&p, 0.9, 0.2, -1, mt_TrimmedCurve, 0.9, -0.7},
      {&p, 0.2, 0.9, 0, mt_TrimmedCurve, 0.9, -0.7},  // sense 0 runs backwards too
      {&p, -5.0, 0.5, 1, mt_TrimmedCurve, -1.0, 1.5}, // clamped into the range
      {&p, -1.0, 2.0, 1, tc_Parabola2D, -1.0, 3.0},   // the whole curve: a duplicate
      {&p, 2.0, -1.0, -1, tc_Parabola2D, 2.0, -3.0},  // reversed duplicate
      {&e, 1.0, 3.0, 1, mt_TrimmedCurve, 1.0, 2.0},
      {&e, 5.0, 1.0, 1, mt_TrimmedCurve, 5.0, P - 4.0}, // across the seam
      {&e, 3.0, 1.0, -1, mt_TrimmedCurve, 3.0, -2.0},
      {&e, 1.0, 3.0, -1, mt_TrimmedCurve, 1.0, -(P - 2.0)}, // backwards across the seam
      {&e, 1.0, 1.0, 1, mt_TrimmedCurve, 1.0, P},           // a whole turn from 1
      {&e, 0.0, P, 1, tc_Ellipse2D, 0.0, P},
  };
  int row = 0;
  for (const Case& c : cases) {
    std::unique_ptr<MbCurve2D> piece(c.c->Trimmed(c.t1, c.t2, c.sense));
    ASSERT_NE(piece, nullptr) << "row " << row;
    EXPECT_EQ(piece->IsA(), c.kind) << "row " << row;
    EXPECT_EQ(piece->GetUseCount(), 0);
    double span = piece->GetTMax() - piece->GetTMin();
    EXPECT_NEAR(span, std::fabs(c.len), 1e-12) << "row " << row;
    double k = c.len / span, t0 = piece->GetTMin();
    EXPECT_LT(MaxGap(*c.c, *piece, c.from, c.from + c.len, [&](double t) { return t0 + (t - c.from) / k; }),
              1e-12)
        << "row " << row;
    ++row;
  }
  // A degenerate piece is the segment between its (coinciding) end points.
  std::unique_ptr<MbCurve2D> seg(p.Trimmed(0.3, 0.3, 1));
  ASSERT_NE(seg, nullptr);
  ASSERT_EQ(seg->IsA(), mt_LineSegment);
  const MbLineSegment& ls = static_cast<const MbLineSegment&>(*seg);
  EXPECT_TRUE(ls.GetPoint1().IsSame(MbCartPoint(0.3, 0.09), 1e-15));
  EXPECT_TRUE(ls.GetPoint2().IsSame(MbCartPoint(0.3, 0.09), 1e-15));
  // The piece holds a copy: it outlives the curve it was cut from.
  MbCurve2D* held;
  {
    TestEllipse2D temp(MbCartPoint(0, 0), 1.0, 1.0);
    held = temp.Trimmed(0.5, 1.5, 1);
  }
  ASSERT_NE(held, nullptr);
  MbCartPoint q;
  held->_PointOn(1.0, q);
  EXPECT_NEAR(q.x, std::cos(1.5), 1e-14);
  EXPECT_NEAR(q.y, std::sin(1.5), 1e-14);
  held->AddRef();
  held->Release();
}

TEST(Curve2DDefaults, NurbsFollowsTheCurve) {
  // The tolerance the conversion works to: a fraction of the curve's size.
  TestEllipse2D e(MbCartPoint(3, -1), 2.0, 0.5);
  MbMatrix m;
  m.Rotate(MbCartPoint(3, -1), 0.3);
  e.Transform(m);
  const double tolE = 2 * Math::approxEpsilon * 4.2; // 4.2: about the diagonal of its box
  MbNurbs n;
  ASSERT_TRUE(e.Nurbs(n, false));
  EXPECT_TRUE(n.IsClosed());
  EXPECT_NEAR(n.GetTMin(), 0.0, 1e-14);
  EXPECT_NEAR(n.GetTMax(), Math::PI2, 1e-12);
  // Nodes at the curve's parameters: the NURBS at t is near the curve at t.
  EXPECT_LT(MaxGap(e, n, 0.0, Math::PI2, [](double t) { return t; }), tolE);

  // A piece across the seam, and the same piece backwards.
  MbNurbs piece;
  ASSERT_TRUE(e.Nurbs(piece, 5.0, 1.0, 1, false));
  EXPECT_FALSE(piece.IsClosed());
  EXPECT_NEAR(piece.GetTMin(), 5.0, 1e-12);
  EXPECT_NEAR(piece.GetTMax(), 1.0 + Math::PI2, 1e-12);
  EXPECT_LT(MaxGap(e, piece, 5.0, 1.0 + Math::PI2, [](double t) { return t; }), tolE);
  MbNurbs back;
  ASSERT_TRUE(e.Nurbs(back, 1.0, 5.0, -1, false));
  double a = back.GetTMin(), b = back.GetTMax();
  EXPECT_NEAR(b - a, Math::PI2 - 4.0, 1e-12);
  EXPECT_LT(MaxGap(e, back, 5.0, 1.0 + Math::PI2, [&](double t) { return b - (t - 5.0); }), tolE);

  // An open curve: the parabola (a polynomial of degree 2) comes out exact.
  TestParabola2D p(0.75, -1.0, 2.0);
  ASSERT_TRUE(p.Nurbs(n, true));
  EXPECT_FALSE(n.IsClosed());
  EXPECT_NEAR(n.GetTMin(), -1.0, 1e-14);
  EXPECT_NEAR(n.GetTMax(), 2.0, 1e-14);
  EXPECT_LT(MaxGap(p, n, -1.0, 2.0, [](double t) { return t; }), 1e-12);
  ASSERT_TRUE(p.Nurbs(n, 1.5, -0.5, -1, false));
  EXPECT_LT(MaxGap(p, n, 1.5, -0.5, [&](double t) { return n.GetTMin() + (1.5 - t); }), 1e-12);

  // A refused range leaves the NURBS as it was.
  MbNurbs keep;
  ASSERT_TRUE(p.Nurbs(keep, false));
  double before = keep.GetTMax();
  unsigned count = keep.pointList.Count();
  EXPECT_FALSE(p.Nurbs(keep, 0.3, 0.3, 1, false));
  EXPECT_FALSE(p.Nurbs(keep, 5.0, 6.0, 1, false));
  EXPECT_EQ(keep.GetTMax(), before);
  EXPECT_EQ(keep.pointList.Count(), count);
  TestParabola2D dot(1.0, 0.5, 0.5);
  EXPECT_FALSE(dot.Nurbs(keep, false));
  EXPECT_EQ(keep.pointList.Count(), count);
}

TEST(MatObj2D, UseCountsAndRelease) {
  TestParabola2D* p = new TestParabola2D(1.0, 0.0, 1.0);
  EXPECT_EQ(p->GetUseCount(), 0);
  p->AddRef();
  p->AddRef();
  TestParabola2D copy(*p);
  EXPECT_EQ(copy.GetUseCount(), 0); // the count is not copied
  EXPECT_EQ(p->Release(), 1);
  EXPECT_EQ(p->Release(), 0); // deleted here (the sanitizers see a double free or leak)
  TestParabola2D* q = new TestParabola2D(1.0, 0.0, 1.0);
  EXPECT_EQ(q->Release(), -1); // nobody held it: deleted at once
}

namespace {

// A parabola moved off its axes and reversed, so that every field of its record matters.
TestParabola2D MovedParabola() {
  TestParabola2D p(0.75, -1.0, 2.0);
  MbMatrix m;
  m.Rotate(0.4);
  m.Move(1, -2);
  p.Transform(m);
  p.Inverse();
  return p;
}

} // namespace

TEST(Curve2DStream, WriteThenRead) { ExpectStreamRoundTrip(MovedParabola()); }

TEST(Curve2DStream, EveryTruncationIsSurvivedAndReported) {
  TestParabola2D p = MovedParabola();
  writer w;
  w.writeObjectPointer(&p);
  ASSERT_TRUE(w.Good());
  const std::vector<uint8_t>& bytes = w.Bytes();
  for (size_t n = 0; n < bytes.size(); ++n) {
    reader r(bytes.data(), n);
    TapeBase* b = r.readObjectPointer();
    EXPECT_FALSE(r.Good()) << n;
    delete b;
  }
}
