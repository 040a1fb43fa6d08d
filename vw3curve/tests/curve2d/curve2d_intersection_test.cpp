/*
 * Checks how a pair of 2D curves is routed to an intersection handler and whether the parameters
 * that come back are right. The first tests follow the route in order: a kind code gives a table
 * row, two rows give a handler and a swap flag, and CurveCurveIntersection runs the pair. Next
 * come the contour drivers, where joints and shared parameters must be reported once and pairs
 * already in the output arrays must survive. The last tests send seeded random curves through
 * CurveCurveIntersection and compare the results with densely sampled curves.
 */
#include "vw3curve/curve2d/curve2d_intersection.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/parabola2d.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_basis_intersection.h"
#include "vw3curve/curve2d/curve2d_generic_intersection.h"
#include "vw3curve/curve2d/curve2d_line_intersection.h"
#include "vw3curve/curve2d/curve2d_segment_intersection.h"
#include "vw3curve/tests/curve2d/intersection_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Passed as both tolerances in the intersection calls below.
const double kEps = Math3D::metricEpsilon;
const double kPi = Math::PI;

using truth::Held;

// The return value tells whether the kind has a row of its own, and the row is written in either
// case. Row 9 is shared by the remaining kinds, so mt_Circle lands there although mt_Arc has row
// 7.
TEST(IntersectionKindIndex, RowsByKindCode) {
  struct Row {
    int kind;
    int row;
    bool own;
  };
  const Row rows[] = {
      {mt_Contour, 0, true},      {mt_ReparamCurve, 1, true}, {mt_TrimmedCurve, 2, true},
      {mt_Line, 3, true},         {mt_LineSegment, 4, true},  {mt_Polyline, 5, true},
      {mt_Ellipse, 6, true},      {mt_Arc, 7, true},          {mt_EllipseArc, 8, true},
      {mt_Circle, 9, false},      {mt_Bezier, 9, false},      {mt_Hermit, 9, false},
      {mt_Nurbs, 9, false},       {mt_OffsetCurve, 9, false}, {mt_LineSeg, 9, false},
      {mt_CubicSpline, 9, false}, {mt_PointCurve, 9, false},  {mt_OffsetExtendedCurve, 9, false},
      {mt_Cosinusoid, 9, false},  {tc_Parabola2D, 9, false},
  };
  for (const Row& r : rows) {
    // Starts at a value that is no row, so the check also proves that the lookup writes row when
    // it returns false.
    int row = -1;
    EXPECT_EQ(IntersectionKindIndex(r.kind, row), r.own) << r.kind;
    EXPECT_EQ(row, r.row) << r.kind;
  }
}

// The result is true when the handler expects the curves in the opposite order. In these cells
// that happens when the first curve's row is the larger: segment and line are rows 4 and 3, so the
// pair is swapped, while line and segment are not. Circle with ellipse (9 and 6) reports a swap
// even though its handler is null.
TEST(FindIntersectionHandler, CellsAndSwaps) {
  const MbLine line(MbCartPoint(0, 0), MbCartPoint(1, 1));
  const MbLineSegment seg(MbCartPoint(0, 1), MbCartPoint(1, 0));
  const MbPolyline poly = testkit::MakePolyline({{0, 0}, {1, 2}, {2, 0}}, false);
  const MbCircle circle(MbCartPoint(0, 0), 1.0);
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.0);
  const MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, 2.0, 1);
  const MbEllipseArc earc(ellipse, 0.0, 2.0, 1);
  MbCircle* basis = new MbCircle(MbCartPoint(0, 0), 1.0); // held by the two below
  const MbTrimmedCurve trimmed(*basis, 0.5, 1.5, 1);
  const MbReparamCurve reparam(*basis, 0.0, 3.0);
  MbContour contour;
  // The contour serves the lookup alone and is never intersected here, so a single segment is
  // enough.
  contour.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  struct Cell {
    const char* name;
    const MbCurve2D& c1;
    const MbCurve2D& c2;
    IntersectionHandler handler;
    bool swapped;
  };
  const Cell cells[] = {
      {"line line", line, line, IntersectLineLine, false},
      {"line segment", line, seg, IntersectLineSegment, false},
      {"segment line", seg, line, IntersectLineSegment, true},
      {"line polyline", line, poly, IntersectLineCurve, false},
      {"polyline line", poly, line, IntersectLineCurve, true},
      {"line ellipse", line, ellipse, IntersectLineEllipse, false},
      {"arc line", arc, line, IntersectLineArc, true},
      {"line elliptic arc", line, earc, IntersectLineEllipseArc, false},
      {"circle line", circle, line, IntersectLineCurve, true},
      {"segment segment", seg, seg, IntersectSegmentSegment, false},
      {"polyline segment", poly, seg, IntersectSegmentPolyline, true},
      {"segment ellipse", seg, ellipse, IntersectSegmentEllipse, false},
      {"segment arc", seg, arc, IntersectSegmentArc, false},
      {"elliptic arc segment", earc, seg, IntersectSegmentEllipseArc, true},
      {"segment circle", seg, circle, IntersectSegmentCurve, false},
      {"trimmed trimmed", trimmed, trimmed, IntersectTrimmedTrimmed, false},
      {"arc trimmed", arc, trimmed, IntersectTrimmedCurve, true},
      {"trimmed circle", trimmed, circle, IntersectTrimmedCurve, false},
      {"reparam reparam", reparam, reparam, IntersectReparamReparam, false},
      {"line reparam", line, reparam, IntersectReparamCurve, true},
      {"reparam trimmed", reparam, trimmed, IntersectReparamCurve, false},
      // Cells without a handler of their own: the generic handler, in the caller's order.
      {"circle circle", circle, circle, nullptr, false},
      {"circle ellipse", circle, ellipse, nullptr, true},
      {"polyline polyline", poly, poly, nullptr, false},
      {"ellipse arc", ellipse, arc, nullptr, false},
  };
  for (const Cell& c : cells) {
    // Starts non-null, so the cells that expect nullptr show that the lookup overwrites the
    // handler.
    IntersectionHandler h = IntersectLineLine;
    EXPECT_EQ(FindIntersectionHandler(c.c1, c.c2, h), c.swapped) << c.name;
    EXPECT_EQ(h, c.handler) << c.name;
  }
  // Row 0 is the contour drivers' (adapters behind the cells).
  IntersectionHandler h = nullptr;
  // The line has row 3 and the contour row 0, hence the swap. A contour paired with itself keeps
  // its order.
  EXPECT_TRUE(FindIntersectionHandler(line, contour, h));
  EXPECT_NE(h, nullptr);
  EXPECT_FALSE(FindIntersectionHandler(contour, contour, h));
  EXPECT_NE(h, nullptr);
}

// Each array travels with its curve whichever way the table swaps the pair.
TEST(IntersectCurvesByKind, ArraysTravelWithTheirCurves) {
  // Lies at y = 0.5 and meets the polyline below at x = 0.25 on the rising side and x = 1.75 on
  // the falling one. Its direction has unit length, so these are also its own parameters.
  const MbLine line(MbCartPoint(0, 0.5), MbCartPoint(1, 0.5));
  const MbPolyline poly = testkit::MakePolyline({{0, 0}, {1, 2}, {2, 0}}, false);
  const MbCircle circle(MbCartPoint(1, 0), 1.0);
  const MbEllipse ellipse(2.0, 0.5, MbCartPoint(0, 0), 0.3);
  const MbLineSegment seg(MbCartPoint(-3, 0.2), MbCartPoint(3, 0.4));
  struct Pair {
    const char* name;
    const MbCurve2D& c1;
    const MbCurve2D& c2;
  };
  const Pair pairs[] = {
      {"polyline first, line second", poly, line},       {"line first, polyline second", line, poly},
      {"circle first, ellipse second", circle, ellipse}, {"ellipse first, circle second", ellipse, circle},
      {"circle first, segment second", circle, seg},     {"segment first, circle second", seg, circle},
  };
  for (const Pair& p : pairs) {
    SArray<double> p1, p2;
    CurveCurveIntersection(p.c1, p.c2, p1, p2, kEps, kEps, false);
    // Every pair in the table is placed to cross at least twice, so a handler that finds too
    // little fails here under the pair's name.
    EXPECT_GE(p1.Count(), 2u) << p.name;
    // A line is sampled over an explicit stretch from -20 to 20 instead of its own limits; the
    // other curves use their full range.
    if (p.c1.IsA() == mt_Line)
      truth::ExpectDenseCrossings(p.c1, -20, 20, p.c2, p.c2.GetTMin(), p.c2.GetTMax(), p1, p2, p.name);
    else if (p.c2.IsA() == mt_Line)
      truth::ExpectDenseCrossings(p.c1, p.c1.GetTMin(), p.c1.GetTMax(), p.c2, -20, 20, p1, p2, p.name);
    else
      truth::ExpectDenseCrossings(p.c1, p.c2, p1, p2, p.name);
  }
}

// A kind code whose class is not the one the row expects: the cell's handler gives the pair to the
// generic handler.
class LineLikeParabola : public TestParabola2D {
public:
  LineLikeParabola() : TestParabola2D(1.0, -2.0, 2.0) {}
  // The table row is chosen from this code, while the class is not derived from MbLine. That makes
  // the cast in the line and segment handler fail.
  int IsA() const override { return mt_Line; }
};

TEST(IntersectCurvesByKind, FailedCastsTakeTheGenericHandler) {
  const LineLikeParabola fake; // y = t², claims to be a line
  const MbLineSegment seg(MbCartPoint(-3, 1), MbCartPoint(3, 1));
  SArray<double> p1, p2, q1, q2;
  // Rows 3 and 4 select the line and segment cell without a swap. The parabola meets y = 1 at t =
  // -1 and t = 1.
  CurveCurveIntersection(fake, seg, p1, p2, kEps, kEps, false);
  GenericCurveIntersection(fake, seg, q1, q2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 2u);
  ASSERT_EQ(q1.Count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    // Exact equality is intended: the fallback must give the same numbers in the same order as the
    // direct call to the generic handler.
    EXPECT_EQ(p1[i], q1[i]);
    EXPECT_EQ(p2[i], q2[i]);
  }
}

// Builds a closed square, counter-clockwise from (x0, y0) for a positive side. Each side takes one
// unit of parameter whatever its length: bottom 0 to 1, right 1 to 2, top 2 to 3, left 3 to 4. The
// caller takes over the returned contour; the tests hand it to Held.
MbContour* Square(double x0, double y0, double side) {
  MbContour* c = new MbContour();
  const MbCartPoint a(x0, y0), b(x0 + side, y0), d(x0 + side, y0 + side), e(x0, y0 + side);
  c->AddSegment(new MbLineSegment(a, b));
  c->AddSegment(new MbLineSegment(b, d));
  c->AddSegment(new MbLineSegment(d, e));
  c->AddSegment(new MbLineSegment(e, a));
  c->Calculate();
  return c;
}

TEST(ContourCurveIntersection, JointAndClosingPointReportedOnce) {
  Held square(Square(0, 0, 1)); // closed, parameter 0 .. 4
  // The cast is valid because Square returns an MbContour; Held gives access through the base
  // curve.
  const MbContour& c = static_cast<const MbContour&>(*square);
  ASSERT_TRUE(c.IsClosed());
  // Through the joint (1, 0) at contour parameter 1 and the joint (0, 1) at 3.
  const MbLineSegment diagonal(MbCartPoint(1.5, -0.5), MbCartPoint(-0.5, 1.5));
  SArray<double> p1, p2;
  ContourCurveIntersection(c, diagonal, p1, p2, kEps, kEps, false);
  // Each joint is the end of one side and the start of the next, so without the removal of repeats
  // the two corners would give four pairs.
  ASSERT_EQ(p1.Count(), 2u);
  EXPECT_DOUBLE_EQ(p1[0], 1.0);
  EXPECT_DOUBLE_EQ(p1[1], 3.0);
  // Through the closing point (0, 0): at the contour's start, once.
  const MbLineSegment throughStart(MbCartPoint(-0.5, -0.5), MbCartPoint(0.5, 0.5));
  // The drivers append to the arrays, so the earlier pairs must go before the count can be checked
  // again.
  p1.Flush();
  p2.Flush();
  ContourCurveIntersection(c, throughStart, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 1u);
  // The corner is both parameter 0 on the first side and 4 on the last; the pair at 0 is the one
  // expected to remain.
  EXPECT_EQ(p1[0], 0.0);
  EXPECT_DOUBLE_EQ(p2[0], 0.5);
}

TEST(ContourCurveIntersection, LineMeetsEverySegmentAndHeldPairsStay) {
  Held square(Square(0, 0, 2));
  const MbContour& c = static_cast<const MbContour&>(*square);
  const MbLine line(MbCartPoint(-5, 1), MbCartPoint(5, 1.5));
  // The caller already holds a pair at the very parameters the driver will find: it is neither a
  // repeat nor changed.
  SArray<double> first1, first2;
  // The line rises from y = 1 at x = -5 to 1.5 at x = 5. It meets the left side at y = 1.25,
  // contour parameter 3 + 0.75 / 2 = 3.375, and the right side at y = 1.35, parameter 1 + 1.35 / 2
  // = 1.675.
  ContourCurveIntersection(c, line, first1, first2, kEps, kEps, false);
  ASSERT_EQ(first1.Count(), 2u);
  // The seeded pair joins the contour parameter of one crossing with the line parameter of the
  // other. If the driver compared new pairs with held ones, either value could cause a crossing to
  // be dropped and the count of four would fail.
  SArray<double> p1 = testkit::Values({first1[0], -1.0}), p2 = testkit::Values({first2[1], -1.0});
  ContourCurveIntersection(c, line, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 4u);
  EXPECT_EQ(p1[0], first1[0]);
  EXPECT_EQ(p2[0], first2[1]);
  EXPECT_EQ(p1[1], -1.0);
  EXPECT_EQ(p1[2], first1[0]);
  EXPECT_EQ(p1[3], first1[1]);
  truth::ExpectDenseCrossings(c, c.GetTMin(), c.GetTMax(), line, -20, 20, first1, first2, "square and line");
}

TEST(ContourCurveIntersection, SharedCurveParameterReportedOnce) {
  // The contour passes twice through one point of the segment: the second pair repeats the
  // segment's parameter and is dropped.
  MbContour c;
  c.AddSegment(new MbLineSegment(MbCartPoint(-1, -1), MbCartPoint(1, 1)));
  c.AddSegment(new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(1, -1)));
  c.AddSegment(new MbLineSegment(MbCartPoint(1, -1), MbCartPoint(-1, 1)));
  c.Calculate();
  const MbLineSegment seg(MbCartPoint(0, -2), MbCartPoint(0, 2));
  SArray<double> p1, p2;
  // The first and third segments both pass through (0, 0), at contour parameters 0.5 and 2.5, and
  // the vertical segment has parameter 0.5 there both times. The middle segment at x = 1 is not
  // met.
  ContourCurveIntersection(c, seg, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 1u);
  EXPECT_DOUBLE_EQ(p1[0], 0.5);
}

TEST(ContourContourIntersection, SquaresCrossingAtTwoPoints) {
  Held a(Square(0, 0, 2)), b(Square(1, 1, 2));
  const MbContour& ca = static_cast<const MbContour&>(*a);
  const MbContour& cb = static_cast<const MbContour&>(*b);
  // 7.0 lies outside the 0 to 4 range of both squares, so the held pair cannot be mistaken for a
  // result.
  SArray<double> p1 = testkit::Values({7.0}), p2 = testkit::Values({7.0});
  ContourContourIntersection(ca, cb, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 3u);
  EXPECT_EQ(p1[0], 7.0);
  // The outer loop walks b: b's first segment (y = 1) meets a's right side first.
  EXPECT_DOUBLE_EQ(p2[1], 0.5);
  // The first crossing is (2, 1), halfway up a's right side and halfway along b's bottom. The
  // second is (1, 2), halfway along a's top, 2.5, and halfway down b's left side, 3.5.
  EXPECT_DOUBLE_EQ(p1[1], 1.5);
  EXPECT_DOUBLE_EQ(p2[2], 3.5);
  EXPECT_DOUBLE_EQ(p1[2], 2.5);
  // Through the dispatch the same.
  SArray<double> q1, q2;
  CurveCurveIntersection(ca, cb, q1, q2, kEps, kEps, false);
  ASSERT_EQ(q1.Count(), 2u);
  // These arrays started empty, so their indexes are one lower than those of p1 and p2, which
  // begin with the held 7.0.
  EXPECT_EQ(q1[0], p1[1]);
  EXPECT_EQ(q2[1], p2[2]);
}

TEST(ContourContourIntersection, RandomContoursAgainstDenseSampling) {
  truth::RandomCurves rnd(2024);
  for (int k = 0; k < 6; ++k) {
    // The last flags follow k with periods 2 and 3, so six rounds cover all four combinations of
    // them.
    Held a(rnd.Contour(7, true, k % 2 == 0)), b(rnd.Contour(6, true, k % 3 == 0));
    SArray<double> p1, p2;
    CurveCurveIntersection(*a, *b, p1, p2, kEps, kEps, false);
    truth::ExpectDenseCrossings(*a, *b, p1, p2, "contours " + std::to_string(k), 4000);
  }
}

// Random pairs routed through the table, against the crossings of the densely sampled curves.
TEST(CurveCurveIntersection, RandomPairsAgainstDenseSampling) {
  // One seeded generator feeds every pair in turn. Adding, removing or reordering makers changes
  // the curves drawn for the pairs that follow.
  truth::RandomCurves rnd(77);
  struct Maker {
    const char* name;
    // A plain function pointer, so the lambdas below must capture nothing and must name MbCurve2D*
    // as their return type, although they create derived curves.
    MbCurve2D* (*make)(truth::RandomCurves&);
  };
  const Maker makers[] = {
      {"nurbs", [](truth::RandomCurves& r) -> MbCurve2D* { return r.Nurbs(); }},
      {"circle", [](truth::RandomCurves& r) -> MbCurve2D* { return r.Circle(); }},
      {"arc", [](truth::RandomCurves& r) -> MbCurve2D* { return r.Arc(); }},
      {"segment", [](truth::RandomCurves& r) -> MbCurve2D* { return r.Segment(); }},
      {"polyline", [](truth::RandomCurves& r) -> MbCurve2D* { return r.Polyline(); }},
      {"ellipse",
       [](truth::RandomCurves& r) -> MbCurve2D* {
         // The semi-axes are drawn from 1 to 3 and from 0.3 to 1. A turn between 0 and half a
         // circle is enough, since an ellipse repeats itself after that.
         return new MbEllipse(r.Uniform(1, 3), r.Uniform(0.3, 1), r.Point(), r.Uniform(0, kPi));
       }},
      {"trimmed nurbs",
       [](truth::RandomCurves& r) -> MbCurve2D* {
         MbNurbs* n = r.Nurbs();
         const double a = n->GetTMin(), b = n->GetTMax();
         // Keeps the middle 60 percent of the range: 0 to 5 would become 1 to 4. The crossings cut
         // off at both ends must not be reported. The trimmed curve holds the nurbs, so nothing is
         // deleted here.
         MbCurve2D* t = new MbTrimmedCurve(*n, a + 0.2 * (b - a), a + 0.8 * (b - a), 1);
         return t;
       }},
      {"reparametrised arc",
       [](truth::RandomCurves& r) -> MbCurve2D* {
         MbArc* arc = r.Arc();
         // The results are compared on the wrapper, so its handler has to report parameters in the
         // wrapper's range and not in that of the arc inside.
         return new MbReparamCurve(*arc, 1.0, 4.0);
       }},
  };
  for (const Maker& m1 : makers) {
    // Running the full list inside itself gives each pairing of different kinds in both orders, so
    // swapped cells are exercised too. Eight makers give 64 ordered pairings and 128 pairs of
    // curves.
    for (const Maker& m2 : makers) {
      for (int k = 0; k < 2; ++k) {
        Held c1(m1.make(rnd)), c2(m2.make(rnd));
        SArray<double> p1, p2;
        CurveCurveIntersection(*c1, *c2, p1, p2, kEps, kEps, false);
        truth::ExpectDenseCrossings(*c1, *c2, p1, p2, std::string(m1.name) + " x " + m2.name);
      }
    }
  }
}

// Covers lines apart from the test above because they need an explicit sampling range. With the
// line first no pair is swapped: nurbs and polylines go to IntersectLineCurve, arcs to
// IntersectLineArc.
TEST(CurveCurveIntersection, RandomLinesAgainstDenseSampling) {
  truth::RandomCurves rnd(5);
  for (int k = 0; k < 12; ++k) {
    Held line(rnd.Line());
    // Takes nurbs, polyline and arc in turn, four of each in twelve rounds. The casts bring the
    // branches to the common type MbCurve2D*, which the conditional operator needs.
    Held other(k % 3 == 0   ? static_cast<MbCurve2D*>(rnd.Nurbs())
               : k % 3 == 1 ? static_cast<MbCurve2D*>(rnd.Polyline())
                            : rnd.Arc());
    SArray<double> p1, p2;
    CurveCurveIntersection(*line, *other, p1, p2, kEps, kEps, false);
    // The line sampled over a stretch that holds the whole box of the other curve.
    truth::ExpectDenseCrossings(*line, -20.0, 20.0, *other, (*other).GetTMin(), (*other).GetTMax(), p1, p2,
                                "line " + std::to_string(k), 6000);
  }
}

} // namespace
