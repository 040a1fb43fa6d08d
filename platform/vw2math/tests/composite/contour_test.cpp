// MbContour: segments, parameter, evaluation across joints, containment, pieces, use counts.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "testkit/expect.h"

using namespace testkit;

namespace {

// The new segment has use count 0. It belongs to the caller until a contour or another curve takes
// it.
MbLineSegment* Seg(double x1, double y1, double x2, double y2) {
  return new MbLineSegment(MbCartPoint(x1, y1), MbCartPoint(x2, y2));
}

// Closed square (0,0)–(2,0)–(2,2)–(0,2), counter-clockwise, four segments of range 1.
MbContour* Square() {
  // Calculate, called once the chain is complete, finds that the last end meets the first start
  // and marks the contour closed.
  MbContour* c = new MbContour();
  c->AddSegment(Seg(0, 0, 2, 0));
  c->AddSegment(Seg(2, 0, 2, 2));
  c->AddSegment(Seg(2, 2, 0, 2));
  c->AddSegment(Seg(0, 2, 0, 0));
  c->Calculate();
  return c;
}

// Segments of ranges [0, 1], [2, 5], [0, 2] that meet end to end.
MbContour* ThreeRanges() {
  // The contour parameter runs over [0, 1], [1, 4] and [4, 6]. Calculate is not called, so the
  // chain counts as open although it ends at its starting point (0, 0), and the tests below rely
  // on that.
  MbContour* c = new MbContour();
  c->AddSegment(Seg(0, 0, 1, 0));
  c->AddSegment(new MbReparamCurve(*Seg(1, 0, 1, 3), 2, 5));
  c->AddSegment(new MbReparamCurve(*Seg(1, 3, 0, 0), 0, 2));
  return c;
}

} // namespace

TEST(Contour, FindSegmentMapsTheParameter) {
  std::unique_ptr<MbContour> c(ThreeRanges());
  EXPECT_EQ(c->IsA(), mt_Contour);
  EXPECT_NEAR(c->GetTMax(), 6.0, 1e-12);
  struct Case {
    // T is the contour parameter, passed in and possibly corrected, and t is the parameter on the
    // segment found. A joint belongs to the later segment: T = 1 gives segment 1 at its own start,
    // 2.0. On an open chain T is clamped, so 7 becomes 6 and −1 becomes 0.
    double T;
    int seg;
    double t;
    double corrected;
  } cases[] = {{0.5, 0, 0.5, 0.5}, {1.0, 1, 2.0, 1.0}, {4.0, 2, 0.0, 4.0},
               {6.0, 2, 2.0, 6.0}, {7.0, 2, 2.0, 6.0}, {-1, 0, 0.0, 0.0}};
  for (const Case& k : cases) {
    double T = k.T, t = 0;
    EXPECT_EQ(c->FindSegment(T, t), k.seg) << k.T;
    EXPECT_NEAR(t, k.t, 1e-12) << k.T;
    EXPECT_NEAR(T, k.corrected, 1e-12) << k.T;
  }
  // Once closed, the contour wraps T by its length instead of clamping it: 7 − 6 = 1, which is the
  // start of segment 1.
  c->SetClosed(true);
  double T = 7.0, t = 0;
  EXPECT_EQ(c->FindSegment(T, t), 1);
  EXPECT_NEAR(T, 1.0, 1e-12);
  // With no segments there is nothing to find, and −1 says so.
  MbContour empty;
  EXPECT_EQ(empty.FindSegment(T, t), -1);
}

TEST(Contour, EvaluatesAcrossJointsAndAtTheClosingPoint) {
  std::unique_ptr<MbContour> sq(Square());
  EXPECT_TRUE(sq->IsClosed());
  EXPECT_NEAR(sq->GetTMax(), 4.0, 1e-15);
  ExpectPoint(At(*sq, 0.5), 1, 0);
  ExpectPoint(At(*sq, 1.0), 2, 0); // the joint belongs to the later segment, at its start
  ExpectPoint(At(*sq, 2.5), 1, 2);
  MbVector d;
  // At a joint the derivative too comes from the later segment: side 1 runs from (2, 0) to (2, 2),
  // hence (0, 2) and not the (2, 0) of side 0.
  sq->_FirstDer(1.0, d);
  ExpectVector(d, 0, 2);
  // The closing point, and wrapping past it.
  double T = 4.0;
  MbCartPoint p;
  sq->PointOn(T, p);
  ExpectPoint(p, 0, 0);
  // PointOn corrects its parameter through the reference: 4.5 comes back as 0.5, the middle of the
  // first side.
  T = 4.5;
  sq->PointOn(T, p);
  EXPECT_NEAR(T, 0.5, 1e-12);
  ExpectPoint(p, 1, 0);
}

TEST(Contour, LengthAndBoxOfTheSquare) {
  std::unique_ptr<MbContour> sq(Square());
  EXPECT_NEAR(sq->GetMetricLength(), 8.0, 1e-12);
  // The rectangle starts empty, so after the call it holds the box of the contour alone.
  MbRect r;
  sq->AddYourGabaritTo(r);
  EXPECT_EQ(r.left, 0.0);
  EXPECT_EQ(r.right, 2.0);
  EXPECT_EQ(r.bottom, 0.0);
  EXPECT_EQ(r.top, 2.0);
}

TEST(Contour, OpenChainExtendsItsEndSegments) {
  std::unique_ptr<MbContour> open(ThreeRanges());
  // At uses the form that does not correct the parameter, so T = −0.5 runs back along the line of
  // the first segment.
  ExpectPoint(At(*open, -0.5), -0.5, 0);
}

TEST(Contour, ProjectionFindsTheNearestSide) {
  std::unique_ptr<MbContour> sq(Square());
  // The nearest point is (2, 1.5) on side 1, three quarters of the way up, so the parameter is 1 +
  // 0.75.
  EXPECT_NEAR(sq->PointProjection(MbCartPoint(2.5, 1.5)), 1.75, 1e-12);
  double t = 0;
  EXPECT_TRUE(sq->NearPointProjection(MbCartPoint(1.5, 2.5), t, false));
  // The top side runs from x = 2 down to 0, so x = 1.5 is a quarter of the way along and the
  // parameter is 2 + 0.25.
  EXPECT_NEAR(t, 2.25, 1e-12);
}

TEST(Contour, IsPointInsideClassifies) {
  std::unique_ptr<MbContour> sq(Square());
  // The result is 1 inside, 0 on the border and −1 outside. The points close to a side check that
  // the border band stays thinner than 1e-6 there.
  struct Case {
    double x, y;
    int r;
  } cases[] = {{1, 1, 1}, {0.001, 1.999, 1}, {3, 1, -1}, {-1e-6, 1, -1}, {2, 1, 0}, {1, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(sq->IsPointInside(MbCartPoint(c.x, c.y)), c.r) << c.x << " " << c.y;
  // A clockwise loop contains the same points.
  sq->Inverse();
  EXPECT_EQ(sq->IsPointInside(MbCartPoint(1, 1)), 1);
  // A circle of two arcs; an open chain is closed by its chord.
  MbContour disc;
  disc.AddSegment(new MbArc(MbCartPoint(0, 0), 1.0, 0.0, M_PI, 1));
  disc.AddSegment(new MbArc(MbCartPoint(0, 0), 1.0, M_PI, Math::PI2, 1));
  disc.Calculate();
  EXPECT_TRUE(disc.IsClosed());
  // The point (0.99, 0) lies near the joint of the two arcs but inside. The next one is at
  // distance 0.7072·√2 ≈ 1.0001 from the centre, so only just outside.
  EXPECT_EQ(disc.IsPointInside(MbCartPoint(0.99, 0.0)), 1);
  EXPECT_EQ(disc.IsPointInside(MbCartPoint(0.7072, 0.7072)), -1);
  EXPECT_EQ(disc.IsPointInside(MbCartPoint(std::cos(1.0), std::sin(1.0))), 0);
  // One upper half arc is an open chain. Its chord from (−1, 0) to (1, 0) closes the region, which
  // makes (0, −0.5) an outside point.
  MbContour half;
  half.AddSegment(new MbArc(MbCartPoint(0, 0), 1.0, 0.0, M_PI, 1));
  EXPECT_EQ(half.IsPointInside(MbCartPoint(0, 0.5)), 1);
  EXPECT_EQ(half.IsPointInside(MbCartPoint(0, -0.5)), -1);
  EXPECT_EQ(half.IsPointInside(MbCartPoint(0.3, 0)), 0); // on the closing chord
  EXPECT_EQ(MbContour().IsPointInside(MbCartPoint(0, 0)), -1);
}

TEST(Contour, InverseReversesOrderAndSegments) {
  std::unique_ptr<MbContour> c(ThreeRanges());
  // The points are taken before Inverse changes the contour in place. With L = 6, the point at 0.5
  // must then be found at 5.5.
  MbCartPoint a = At(*c, 0.5), b = At(*c, 3.0);
  double L = c->GetTMax();
  c->Inverse();
  EXPECT_NEAR(c->GetTMax(), L, 1e-12);
  ExpectPoint(At(*c, L - 0.5), a.x, a.y, 1e-12);
  ExpectPoint(At(*c, L - 3.0), b.x, b.y, 1e-12);
}

TEST(Contour, TrimmedAcrossTheSeamAndBackwards) {
  std::unique_ptr<MbContour> sq(Square());
  // Going forward from 3.5 to 0.5 passes the closing point, so the piece is the second half of
  // side 3 followed by the first half of side 0.
  std::unique_ptr<MbCurve2D> piece(sq->Trimmed(3.5, 0.5, 1));
  ASSERT_TRUE(piece);
  ASSERT_EQ(piece->IsA(), mt_Contour);
  const MbContour& pc = static_cast<const MbContour&>(*piece);
  EXPECT_EQ(pc.GetSegmentsCount(), 2u);
  // Each piece of a segment is itself a segment over [0, 1].
  EXPECT_NEAR(pc.GetTMax(), 2.0, 1e-12);
  ExpectPoint(At(pc, 0.0), 0, 1);
  ExpectPoint(At(pc, 1.0), 0, 0);
  ExpectPoint(At(pc, 2.0), 1, 0);
  // Going backwards from 2.5 to 0.5 takes half of side 2, all of side 1 and half of side 0, each
  // reversed. Every piece has range 1, so the length is 3 although the original parameter spans
  // only 2.
  std::unique_ptr<MbCurve2D> back(sq->Trimmed(2.5, 0.5, -1));
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->GetTMax(), 3.0, 1e-12);
  ExpectPoint(At(*back, 0.0), 1, 2);
  ExpectPoint(At(*back, 1.5), 2, 1);
  ExpectPoint(At(*back, 3.0), 1, 0);
  std::unique_ptr<MbCurve2D> whole(sq->Trimmed(0.0, 4.0, 1));
  EXPECT_TRUE(whole->IsSame(*sq));
  EXPECT_EQ(MbContour().Trimmed(0, 1, 1), nullptr);
}

TEST(Contour, SegmentUseCounts) {
  MbLineSegment* shared = Seg(0, 0, 1, 0);
  // This extra count keeps the segment alive after the contour in the inner block is gone, so its
  // count can still be read.
  shared->AddRef(); // held by the test as well
  {
    MbContour c;
    c.SegmentsAdd(*shared);
    c.AddSegment(Seg(1, 0, 1, 1));
    EXPECT_EQ(shared->GetUseCount(), 2);
    EXPECT_NEAR(c.GetTMax(), 2.0, 1e-15);
    // Detaching drops the contour's count without deleting the segment. The caller must then take
    // care of d, which here goes back into the contour at index 0.
    MbCurve2D* d = c.DetachSegment(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetUseCount(), 0); // handed back, not deleted
    EXPECT_NEAR(c.GetTMax(), 1.0, 1e-15);
    c.SegmentsInsert(*d, 0);
    c.AddAtSegment(Seg(5, 5, 6, 6), 10); // beyond the end: appended
    EXPECT_EQ(c.GetSegmentsCount(), 3u);
    EXPECT_EQ(c.GetSegment(0), d);
    EXPECT_EQ(c.GetSegment(7), nullptr);
    // This removes the appended segment and leaves d at index 0 and shared at index 1.
    c.DeleteSegment(2);
    // The copy holds duplicates.
    MbContour copy(c);
    EXPECT_NE(copy.GetSegment(1), shared);
    EXPECT_TRUE(copy.IsSame(c));
    EXPECT_EQ(shared->GetUseCount(), 2);
  }
  // The contour released its count on destruction.
  EXPECT_EQ(shared->GetUseCount(), 1);
  MbContour c;
  c.SegmentsAdd(*shared);
  // All segments are handed back without being deleted, so only the test's own count remains, and
  // the final Release gives that up.
  c.DetachSegments();
  EXPECT_EQ(shared->GetUseCount(), 1);
  EXPECT_EQ(c.GetSegmentsCount(), 0u);
  EXPECT_EQ(c.GetTMax(), 0.0);
  shared->Release();
}

TEST(Contour, IsSameUpToACyclicShift) {
  std::unique_ptr<MbContour> a(Square());
  MbContour b;
  // The same square starting one side later: side i of b is side i + 1 of a, and the last one is
  // side 0.
  b.AddSegment(Seg(2, 0, 2, 2));
  b.AddSegment(Seg(2, 2, 0, 2));
  b.AddSegment(Seg(0, 2, 0, 0));
  b.AddSegment(Seg(0, 0, 2, 0));
  b.Calculate();
  EXPECT_TRUE(a->IsSame(b));
  // The closed flag takes part in the comparison, so the same segments in an open chain are no
  // longer the same contour.
  b.SetClosed(false);
  EXPECT_FALSE(a->IsSame(b));
}

TEST(Contour, StepsEndJustPastJoints) {
  std::unique_ptr<MbContour> sq(Square());
  // A step from the middle of a side is cut off at the joint, plus a small margin that puts the
  // next start safely inside the following segment.
  double s = sq->Step(0.5, 0.01);
  EXPECT_NEAR(0.5 + s, 1.0 + Math::paramEpsilon, 1e-12);
  // Just below a joint the next segment's step is taken.
  s = sq->DeviationStep(1.0 - 1e-9, 0.1);
  EXPECT_NEAR(s, 1.0, 1e-12);
}

TEST(Contour, BreakInfoHasTheJoints) {
  std::unique_ptr<MbContour> sq(Square());
  MbBreakInfo info;
  ASSERT_TRUE(sq->GetBreakInfo(info));
  EXPECT_TRUE(info.closed);
  EXPECT_NEAR(info.period, 4.0, 1e-15);
  // Four joints give five breaks, because the closing point is listed both at 0 and at 4.
  ASSERT_EQ(info.Count(), 5u);
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_NEAR(info.Param(i), i, 1e-12);
    EXPECT_EQ(info.Kind(i), 1);
  }
  std::unique_ptr<MbContour> open(ThreeRanges());
  // info still holds the square's breaks. A count of 4 shows that GetBreakInfo refills it: the
  // parameters are 0, 1, 4 and 6, with kind 2 at the free ends and kind 1 at the joints.
  open->GetBreakInfo(info);
  ASSERT_EQ(info.Count(), 4u);
  EXPECT_EQ(info.Kind(0), 2);
  EXPECT_EQ(info.Kind(1), 1);
  EXPECT_NEAR(info.Param(2), 4.0, 1e-12);
  EXPECT_EQ(info.Kind(3), 2);
}

TEST(Contour, TransformAndScaleKeepTheChain) {
  std::unique_ptr<MbContour> sq(Square());
  double k = 0;
  // Unequal factors make Scale return false, yet the shape is scaled. The square becomes 4 by 6,
  // which gives the perimeter 20 checked at the end.
  EXPECT_FALSE(sq->Scale(2, 3, k));
  ExpectPoint(At(*sq, 2.0), 4, 6);
  MbRect r;
  sq->AddYourGabaritTo(r);
  EXPECT_EQ(r.top, 6.0);
  sq->Move(MbVector(1, 1));
  MbRect s;
  sq->AddYourGabaritTo(s);
  EXPECT_EQ(s.top, 7.0);
  EXPECT_NEAR(sq->GetMetricLength(), 20.0, 1e-12);
}

namespace {

// Points of the contour at fractions 0, 1/4, ... 1 of each segment's stretch of the parameter.
std::vector<MbCartPoint> SegmentPoints(const MbContour& c) {
  // The joint is sampled twice, as the end of one segment and the start of the next. Both samples
  // use the same contour parameter, so two segments give ten points.
  std::vector<MbCartPoint> out;
  double a = 0.0;
  for (size_t i = 0; i < c.GetSegmentsCount(); ++i) {
    double r = c.GetSegment(i)->GetTMax() - c.GetSegment(i)->GetTMin();
    for (int j = 0; j <= 4; ++j) out.push_back(At(c, a + r * j / 4));
    a += r;
  }
  return out;
}

// Two trimmed pieces, one after the other, of one basis held by both.
MbContour* TwoPiecesOn(MbCurve2D* basis, double t0, double t1, double t2) {
  // The basis comes in with no owner of its own. Both trimmed curves hold it, so it lives as long
  // as either piece does.
  MbContour* c = new MbContour();
  c->AddSegment(new MbTrimmedCurve(*basis, t0, t1, 1));
  c->AddSegment(new MbTrimmedCurve(*basis, t1, t2, 1));
  return c;
}

} // namespace

TEST(Contour, SharedBasisChangesOnce) {
  // Each change of shape as the matrix of its map; a circle and an offset follow similarities only.
  struct Change {
    const char* name;
    // The expected points are computed from this matrix, while the contour is changed through the
    // method that name selects.
    MbMatrix m;
    bool similar;
  };
  std::vector<Change> changes;
  MbMatrix m;
  m.Rotate(0.7);
  m.Scale(1.5, 1.5);
  m.Move(3, -1);
  changes.push_back({"Transform similarity", m, true});
  // Init sets m back to the identity; without it each map would be appended to the previous one.
  m.Init();
  // This entry alone gives x' = x + 0.6·y. With the scale and shift that follow, the map is x' =
  // 2x + 1.2y − 2, y' = 0.5y + 1.
  m.el[1][0] = 0.6;
  m.Scale(2, 0.5);
  m.Move(-2, 1);
  changes.push_back({"Transform shear", m, false});
  m.Init();
  m.Move(2, 5);
  changes.push_back({"Move", m, true});
  m.Init();
  m.Rotate(MbCartPoint(1, -1), 1.1);
  changes.push_back({"Rotate", m, true});
  m.Init();
  m.Scale(2, 2);
  changes.push_back({"Scale uniform", m, true});
  m.Init();
  m.Scale(3, 0.5);
  changes.push_back({"Scale", m, false});
  // The numbers here must match those used to build the matrices above. A name without a branch of
  // its own goes to Transform, as the two "Transform" entries do.
  auto apply = [](MbContour& c, const Change& ch) {
    std::string n = ch.name;
    double k = 0.0;
    if (n == "Move")
      c.Move(MbVector(2, 5));
    else if (n == "Rotate")
      c.Rotate(MbCartPoint(1, -1), 1.1);
    else if (n == "Scale uniform")
      c.Scale(2, 2, k);
    else if (n == "Scale")
      c.Scale(3, 0.5, k);
    else
      c.Transform(ch.m);
  };
  // Contours whose segments share a curve, made directly and read back from the stream.
  std::vector<std::pair<const char*, std::function<MbContour*()>>> makers = {
      {"circle", [] { return TwoPiecesOn(new MbCircle(MbCartPoint(1, 2), 3), 0.3, 2.0, 4.5); }},
      {"line", [] { return TwoPiecesOn(new MbLine(MbCartPoint(1, 2), MbCartPoint(4, 6)), -1.0, 2.0, 6.0); }},
      {"ellipse", [] { return TwoPiecesOn(new MbEllipse(3, 1, MbCartPoint(0, 1), 0.4), 0.5, 2.5, 5.0); }},
      {"circle read back",
       [] {
         // The original is destroyed on return, so the contour read back must hold its own circle,
         // still shared by its two pieces.
         std::unique_ptr<MbContour> c(TwoPiecesOn(new MbCircle(MbCartPoint(1, 2), 3), 0.3, 2.0, 4.5));
         return RoundTrip(*c);
       }},
      {"one segment held twice",
       [] {
         // The same object is added twice and so holds two counts from one contour. The chain
         // jumps at its joint from (2, 1) back to (0, 0).
         MbContour* c = new MbContour();
         MbLineSegment* seg = Seg(0, 0, 2, 1);
         c->AddSegment(seg);
         c->SegmentsAdd(*seg);
         return c;
       }},
      {"offsets of one arc", [] {
         MbCurve2D* arc = new MbTrimmedCurve(*new MbEllipse(2, 1, MbCartPoint(0, 0), 0.0), 0.2, 2.0, 1);
         MbContour* c = new MbContour();
         c->AddSegment(new MbOffsetCurve(*arc, 0.5, true));
         c->AddSegment(new MbOffsetCurve(*arc, -0.25, true));
         return c;
       }}};
  for (const auto& mk : makers) {
    std::string name = mk.first;
    // The choice goes by the maker's name, so a new maker on a circle or an offset needs that word
    // in its name to skip the shear and the unequal scale.
    bool similarOnly = name.find("circle") != std::string::npos || name.find("offset") != std::string::npos;
    for (const Change& ch : changes) {
      if (similarOnly && !ch.similar) continue;
      // Each change gets a fresh contour, because apply alters it for good.
      std::unique_ptr<MbContour> c(mk.second());
      ASSERT_TRUE(c);
      ASSERT_EQ(c->GetSegmentsCount(), 2u);
      const MbCurve2D* shared0 = &c->GetSegment(0)->GetBasisCurve();
      const MbCurve2D* shared1 = &c->GetSegment(1)->GetBasisCurve();
      ASSERT_EQ(shared0, shared1) << mk.first;
      std::vector<MbCartPoint> before = SegmentPoints(*c);
      apply(*c, ch);
      std::vector<MbCartPoint> after = SegmentPoints(*c);
      for (size_t i = 0; i < before.size(); ++i) {
        // If the shared curve were changed once per segment, a Move by (2, 5) would show up here
        // as a shift by (4, 10).
        MbCartPoint q = ch.m.Apply(before[i]);
        EXPECT_NEAR(after[i].x, q.x, 1e-9) << mk.first << ", " << ch.name << ", point " << i;
        EXPECT_NEAR(after[i].y, q.y, 1e-9) << mk.first << ", " << ch.name << ", point " << i;
      }
      // The curve stays shared.
      EXPECT_EQ(&c->GetSegment(0)->GetBasisCurve(), &c->GetSegment(1)->GetBasisCurve()) << mk.first;
      // The stored parameter length must match one computed anew, since a map can change the
      // ranges of the segments.
      EXPECT_NEAR(c->GetParamLength(), c->CalculateParamLength(), 1e-12);
    }
    // Inverse: the point at T is the one that was at L − T (off the joints, where a chain that is
    // not one may jump).
    std::unique_ptr<MbContour> c(mk.second());
    double L = c->GetTMax();
    std::vector<MbCartPoint> before;
    // The samples lie at fractions 0.0375 to 0.9125 of the length, so neither end is used.
    for (int j = 0; j < 8; ++j) before.push_back(At(*c, L * (j + 0.3) / 8));
    c->Inverse();
    ASSERT_NEAR(c->GetTMax(), L, 1e-12);
    for (int j = 0; j < 8; ++j) {
      MbCartPoint p = At(*c, L - L * (j + 0.3) / 8);
      EXPECT_NEAR(p.x, before[j].x, 1e-9) << mk.first << ", Inverse, point " << j;
      EXPECT_NEAR(p.y, before[j].y, 1e-9) << mk.first << ", Inverse, point " << j;
    }
  }
}

TEST(Contour, SegmentsSharingNothingAreChangedInPlace) {
  // A contour with shared pieces: the segment that shares nothing is the same object after a map,
  // and the curve held outside the contour moves with it once.
  MbCircle* circle = new MbCircle(MbCartPoint(0, 0), 1);
  // Both pieces hold the circle, and b runs over the angles 1 to 2 with its own parameter going
  // from 0 to 1.
  MbTrimmedCurve a(*circle, 0.0, 1.0, 1), b(*circle, 1.0, 2.0, 1);
  MbLineSegment tail(MbCartPoint(std::cos(2.0), std::sin(2.0)), MbCartPoint(0, 0));
  MbContour c;
  c.SegmentsAdd(a);
  c.SegmentsAdd(b);
  c.SegmentsAdd(tail);
  c.Move(MbVector(1, 0));
  EXPECT_EQ(c.GetSegment(0), &a);
  EXPECT_EQ(c.GetSegment(1), &b);
  EXPECT_EQ(c.GetSegment(2), &tail);
  // The circle's point at angle 0 goes from (1, 0) to (2, 0). Moving the circle once per piece
  // would put it at (3, 0).
  ExpectPoint(At(*circle, 0.0), 2, 0);
  ExpectPoint(At(b, 1.0), 1 + std::cos(2.0), std::sin(2.0));
  ExpectPoint(At(tail, 1.0), 1, 0);
  // The segments are local objects, so they must be taken back before the contour is destroyed and
  // releases its counts on objects not made with new.
  c.DetachSegments();
}
