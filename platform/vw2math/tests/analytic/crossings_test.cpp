// Crossings of the analytic and composite kinds with the lines x = const and y = const: the
// closed forms against the geometry and against the general search of MbCurve2D.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "testkit/expect.h"

using namespace testkit;

namespace {

std::vector<double> Crossings(const MbCurve2D& c, int coord, double value) {
  SArray<double> r(0, 4);
  if (coord == 0)
    c.IntersectVertical(value, r);
  else
    c.IntersectHorizontal(value, r);
  return std::vector<double>(r.begin(), r.end());
}

// The general search that the kinds replace.
std::vector<double> DefaultCrossings(const MbCurve2D& c, int coord, double value) {
  SArray<double> r(0, 4);
  if (coord == 0)
    c.MbCurve2D::IntersectVertical(value, r);
  else
    c.MbCurve2D::IntersectHorizontal(value, r);
  return std::vector<double>(r.begin(), r.end());
}

// Ascending, inside the range, and each on the line.
void ExpectOnLine(const MbCurve2D& c, int coord, double value, const std::vector<double>& ts) {
  for (size_t i = 0; i < ts.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(ts[i - 1], ts[i]);
    }
    EXPECT_GE(ts[i], c.GetTMin());
    EXPECT_LE(ts[i], c.GetTMax());
    MbCartPoint p = At(c, ts[i]);
    EXPECT_NEAR(coord == 0 ? p.x : p.y, value, 1e-12) << ts[i];
  }
}

void ExpectSameAsDefault(const MbCurve2D& c, int coord, double value, double tol = 1e-7) {
  std::vector<double> mine = Crossings(c, coord, value), def = DefaultCrossings(c, coord, value);
  ExpectOnLine(c, coord, value, mine);
  ASSERT_EQ(mine.size(), def.size()) << "coord " << coord << " value " << value;
  for (size_t i = 0; i < mine.size(); ++i) EXPECT_NEAR(mine[i], def[i], tol) << value;
}

} // namespace

TEST(Crossings, ConicsInClosedForm) {
  MbEllipse e(3, 1, MbCartPoint(1, -2), 0.6);
  MbCircle c(MbCartPoint(-1, 0.5), 2);
  MbCircle cw(c);
  cw.Inverse();
  MbEllipse left(2, 1, MbPlacement(MbCartPoint(0, 0), MbVector(0, 1), MbVector(1, 0)));
  for (const MbCurve2D* k : std::initializer_list<const MbCurve2D*>{&e, &c, &cw, &left}) {
    MbRect box;
    k->AddYourGabaritTo(box);
    for (int coord : {0, 1}) {
      double lo = coord == 0 ? box.left : box.bottom, hi = coord == 0 ? box.right : box.top;
      for (double f : {0.03, 0.25, 0.5, 0.8, 0.999}) ExpectSameAsDefault(*k, coord, lo + f * (hi - lo));
      // Beyond the box nothing; on its sides the one touching point.
      EXPECT_TRUE(Crossings(*k, coord, hi + 1e-6).empty());
      EXPECT_TRUE(Crossings(*k, coord, lo - 1e-6).empty());
      std::vector<double> top = Crossings(*k, coord, hi);
      ASSERT_EQ(top.size(), 1u);
      ExpectOnLine(*k, coord, hi, top);
    }
  }
  // A line through the start point gives 0 (never 2π) on a closed conic.
  MbCircle unit(MbCartPoint(0, 0), 1);
  std::vector<double> ts = Crossings(unit, 1, 0.0);
  ASSERT_EQ(ts.size(), 2u);
  EXPECT_EQ(ts[0], 0.0);
  EXPECT_NEAR(ts[1], M_PI, 1e-15);
}

TEST(Crossings, KeepWhatTheArrayHeld) {
  MbCircle unit(MbCartPoint(0, 0), 1);
  SArray<double> r(0, 4);
  r.Add(7.0);
  unit.IntersectHorizontal(0.5, r);
  unit.IntersectHorizontal(0.5, r); // a second call appends again: only its own finds are merged
  ASSERT_EQ(r.Count(), 5u);
  EXPECT_EQ(r[0], 7.0);
  EXPECT_NEAR(r[1], M_PI / 6, 1e-15);
  EXPECT_NEAR(r[2], 5 * M_PI / 6, 1e-15);
}

TEST(Crossings, ArcsAndTrimmedPiecesKeepWhatLiesInThePiece) {
  MbEllipse e(3, 1, MbCartPoint(0, 0), 0.4);
  MbCircle c(MbCartPoint(1, 1), 2);
  std::vector<std::unique_ptr<MbCurve2D>> pieces;
  pieces.emplace_back(new MbEllipseArc(e, 0.5, 4.0, 1));
  pieces.emplace_back(new MbEllipseArc(e, 0.5, 4.0, -1)); // the other way round, across the seam
  pieces.emplace_back(new MbArc(c, 5.0, 1.0, 1));         // across the seam
  pieces.emplace_back(new MbArc(c, 2.0, 2.0, -1));        // a whole clockwise turn
  pieces.emplace_back(new MbLineSeg(MbCartPoint(-1, -2), MbCartPoint(3, 1)));
  for (auto& p : pieces) {
    MbRect box;
    p->AddYourGabaritTo(box);
    for (int coord : {0, 1}) {
      double lo = coord == 0 ? box.left : box.bottom, hi = coord == 0 ? box.right : box.top;
      for (double f : {0.1, 0.37, 0.5, 0.73, 0.9}) ExpectSameAsDefault(*p, coord, lo + f * (hi - lo));
    }
  }
  // An end of the piece on the line is taken at exactly that end.
  MbArc quarter(MbCartPoint(0, 0), 1.0, 0.0, M_PI / 2, 1);
  std::vector<double> ts = Crossings(quarter, 1, 1.0);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0], quarter.GetTMax());
  ts = Crossings(quarter, 0, 1.0);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0], 0.0);
}

TEST(Crossings, StraightKinds) {
  MbLine line(MbCartPoint(1, 1), MbCartPoint(4, 5));
  std::vector<double> ts = Crossings(line, 1, 9.0);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_NEAR(ts[0], 10.0, 1e-12);
  EXPECT_TRUE(Crossings(MbLine(MbCartPoint(0, 2), 0.0), 1, 2.0).empty()); // parallel: none
  MbLineSegment s(MbCartPoint(0, 0), MbCartPoint(4, 2));
  ts = Crossings(s, 0, 1.0);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_NEAR(ts[0], 0.25, 1e-15);
  EXPECT_TRUE(Crossings(s, 0, 4.5).empty());
  ts = Crossings(s, 1, 2.0 + 0.5 * Math::LengthEps); // an end just off the line is the end
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0], 1.0);
  ts = Crossings(MbLineSegment(MbCartPoint(0, 3), MbCartPoint(5, 3)), 1, 3.0); // lying on it
  EXPECT_EQ(ts, (std::vector<double>{0.0, 1.0}));
}

TEST(Crossings, ContourReportsAJointOnceAndItsEndAsItsStart) {
  // A closed triangle (0,0) → (4,0) → (2,3) → (0,0) and a reparametrised side.
  MbContour tri;
  tri.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 0)));
  tri.AddSegment(new MbLineSegment(MbCartPoint(4, 0), MbCartPoint(2, 3)));
  MbLineSegment* side = new MbLineSegment(MbCartPoint(2, 3), MbCartPoint(0, 0));
  tri.AddSegment(new MbReparamCurve(*side, 10.0, 15.0));
  tri.SetClosed(true);
  ASSERT_NEAR(tri.GetTMax(), 7.0, 1e-15);
  std::vector<double> ts = Crossings(tri, 1, 3.0); // through the apex: the joint at 2
  EXPECT_EQ(ts, (std::vector<double>{2.0}));
  ts = Crossings(tri, 0, 0.0); // through the start: 0 only, not the end 7
  EXPECT_EQ(ts, (std::vector<double>{0.0}));
  ts = Crossings(tri, 1, 1.5);
  ASSERT_EQ(ts.size(), 2u);
  ExpectOnLine(tri, 1, 1.5, ts);
  EXPECT_NEAR(ts[0], 1.5, 1e-12);
  EXPECT_NEAR(ts[1], 2.0 + 5.0 * 0.5, 1e-12);
}

TEST(Crossings, HumpsBetweenTwoWalkStepsAreCrossedTwice) {
  // A tall cosinusoid (y = 52 cos(t + 2) over one period) cut near its crest and its trough: the
  // walk's steps span the humps, whose ends lie on one side of the line. The roots in closed form:
  // t = +-acos(y / 52) - 2 brought into [0, 2 pi).
  MbCosinusoid wave(52.0, 2.0, false);
  for (double y : {51.99, 51.9, 51.0, 45.0, -51.99, -51.0, -45.0, 0.3}) {
    std::vector<double> truth;
    for (double s : {1.0, -1.0}) {
      double t = s * std::acos(y / 52.0) - 2.0;
      t -= std::floor(t / (2 * M_PI)) * 2 * M_PI;
      truth.push_back(t);
    }
    std::sort(truth.begin(), truth.end());
    std::vector<double> found = DefaultCrossings(wave, 1, y);
    ASSERT_EQ(found.size(), truth.size()) << y;
    for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], truth[i], 1e-9) << y;
  }
}

TEST(Crossings, CosinusoidsInClosedForm) {
  // Waves along x (moved, mirrored, of other frequencies, open pieces and a closed turn) against
  // the general search, at lines across their boxes; the box against the general one.
  std::vector<std::unique_ptr<MbCosinusoid>> waves;
  waves.emplace_back(new MbCosinusoid(52.0, 2.0, false));
  waves.emplace_back(new MbCosinusoid(1.5, 0.0, true));
  waves.emplace_back(new MbCosinusoid(MbPlacement(MbCartPoint(1, -2)), 0.7, -1.1, 2.5, -0.4, 3.9));
  waves.emplace_back(new MbCosinusoid(MbPlacement(MbCartPoint(-3, 4)), -2.0, 0.3, 0.5, 1.0, 20.0));
  waves.emplace_back(new MbCosinusoid(MbPlacement(MbCartPoint(0.5, 0.5)), 3.0, 1.0, -1.0, 0.2, 2.9));
  waves.emplace_back(new MbCosinusoid(52.0, 2.0, false));
  waves.back()->Inverse();
  waves.back()->Move(MbVector(0.3, -7.0));
  for (const auto& w : waves) {
    MbRect box, general;
    w->CalculateGabarit(box);
    w->MbCurve2D::CalculateGabarit(general);
    EXPECT_NEAR(box.left, general.left, 1e-9);
    EXPECT_NEAR(box.right, general.right, 1e-9);
    EXPECT_NEAR(box.bottom, general.bottom, 1e-9);
    EXPECT_NEAR(box.top, general.top, 1e-9);
    for (int coord : {0, 1}) {
      const double lo = coord == 0 ? box.left : box.bottom, hi = coord == 0 ? box.right : box.top;
      for (double f : {0.001, 0.03, 0.25, 0.5, 0.8, 0.999}) {
        SCOPED_TRACE(testing::Message() << "wave " << (&w - &waves[0]) << " coord " << coord << " f " << f);
        ExpectSameAsDefault(*w, coord, lo + f * (hi - lo));
      }
      EXPECT_TRUE(Crossings(*w, coord, hi + 1e-6).empty());
      EXPECT_TRUE(Crossings(*w, coord, lo - 1e-6).empty());
      for (double v : {lo, hi}) {
        const std::vector<double> side = Crossings(*w, coord, v);
        EXPECT_FALSE(side.empty());
        ExpectOnLine(*w, coord, v, side);
      }
    }
  }
  // The closed turn touched at its crest, where it starts and ends: once, at 0.
  const std::vector<double> crest = Crossings(*waves[1], 1, 1.5);
  ASSERT_EQ(crest.size(), 1u);
  EXPECT_EQ(crest[0], 0.0);
  // A turned wave keeps the general search.
  MbCosinusoid turned(MbPlacement(MbCartPoint(0, 0), MbVector(0.6, 0.8), MbVector(-0.8, 0.6)), 1.0, 0.0, 1.0,
                      0.0, 6.0);
  for (double v : {-0.5, 0.1, 2.0}) {
    EXPECT_EQ(Crossings(turned, 1, v), DefaultCrossings(turned, 1, v));
    EXPECT_EQ(Crossings(turned, 0, v), DefaultCrossings(turned, 0, v));
  }
}
