// Contours in space, checked against their segments, a plain scan of the segment ranges, closed
// forms and dense sampling.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/expect3d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"
#include "vw3curve/tests/curve/stream_check3d.h"

using curve3d_test::At;
using curve3d_test::ExpectSame;

namespace {

const double kPi = 3.141592653589793;
const double kEps = Math3D::metricEpsilon;

// A straight piece from p to q over the parameter range [t0, t1].
TestStraight3D* Piece(const MbCartPoint3D& p, const MbCartPoint3D& q, double t0, double t1) {
  MbVector3D dir = (q - p) / (t1 - t0);
  return new TestStraight3D(p - dir * t0, dir, t0, t1);
}

// Three pieces of ranges [0, 1], [2, 5] and [0, 2] from A through B and C to D (D = A: closed).
MbContour3D* NewThreePieces(bool closed) {
  const MbCartPoint3D A(0, 0, 0), B(1, 0, 0), C(1, 3, 0), D = closed ? A : MbCartPoint3D(-1, 3, 1);
  MbContour3D* c = new MbContour3D();
  c->AddSegment(*Piece(A, B, 0, 1), true);
  c->AddSegment(*Piece(B, C, 2, 5), true);
  c->AddSegment(*Piece(C, D, 0, 2), true);
  return c;
}

// The square of side 2 in the x-y plane, counter-clockwise from the origin, of line segments.
MbContour3D* NewSquare() {
  const MbCartPoint3D p[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  MbContour3D* c = new MbContour3D();
  for (int i = 0; i < 4; ++i) c->AddSegment(*new MbLineSegment3D(p[i], p[(i + 1) % 4]), true);
  return c;
}

// The segment search as the offsets define it: the first segment i with a_i + r_i > T, summed
// from the segments one by one; the last segment's end beyond them all.
int ScanSegment(const MbContour3D& c, double T, double& t) {
  double a = 0.0;
  const unsigned n = c.GetSegmentsCount();
  for (unsigned i = 0; i < n; ++i) {
    const MbCurve3D& s = *c.GetSegment(i);
    const double r = s.GetTMax() - s.GetTMin();
    if (a + r > T) {
      t = s.GetTMin() + (T - a);
      return static_cast<int>(i);
    }
    a += r;
  }
  t = c.GetSegment(n - 1)->GetTMax();
  return static_cast<int>(n) - 1;
}

// Counts its live objects, so that a test can see what a contour frees.
class CountedStraight : public TestStraight3D {
public:
  CountedStraight() : TestStraight3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), 0.0, 1.0) { ++live; }
  CountedStraight(const CountedStraight& o) : TestStraight3D(o) { ++live; }
  ~CountedStraight() override { --live; }
  MbCurve3D* Duplicate() const override { return new CountedStraight(*this); }
  static int live;
};
int CountedStraight::live = 0;

} // namespace

// ---- the parameter --------------------------------------------------------------------------

TEST(Contour3D, FindSegmentTable) {
  const struct {
    bool closed;
    double T, corrected;
    int index;
    double t;
  } cases[] = {
      {false, 0.0, 0.0, 0, 0.0},  {false, 0.5, 0.5, 0, 0.5}, {false, 1.0, 1.0, 1, 2.0},
      {false, 4.0, 4.0, 2, 0.0},  {false, 6.0, 6.0, 2, 2.0}, {false, 7.0, 6.0, 2, 2.0},
      {false, -1.0, 0.0, 0, 0.0}, {true, 7.0, 1.0, 1, 2.0},  {true, -1.0, 5.0, 2, 1.0},
      {true, 6.0, 6.0, 2, 2.0},   {true, 19.0, 1.0, 1, 2.0}, {true, -12.5, 5.5, 2, 1.5},
  };
  std::unique_ptr<MbContour3D> open(NewThreePieces(false)), closed(NewThreePieces(true));
  EXPECT_EQ(open->GetTMin(), 0.0);
  EXPECT_EQ(open->GetTMax(), 6.0);
  EXPECT_FALSE(open->IsClosed());
  EXPECT_TRUE(closed->IsClosed());
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.closed ? "closed" : "open") + " T = " + std::to_string(k.T));
    double T = k.T, t = -99.0;
    EXPECT_EQ((k.closed ? *closed : *open).FindSegment(T, t), k.index);
    EXPECT_NEAR(T, k.corrected, 1e-15);
    EXPECT_NEAR(t, k.t, 1e-15);
  }
  MbContour3D empty;
  double T = 3.0, t = 7.0;
  EXPECT_EQ(empty.FindSegment(T, t), -1);
  EXPECT_EQ(T, 3.0);
  EXPECT_EQ(t, 7.0);
}

TEST(Contour3D, FindSegmentAgreesWithTheScan) {
  std::mt19937 rng(20);
  std::uniform_real_distribution<double> len(0.0, 3.0), start(-5.0, 5.0);
  for (int round = 0; round < 40; ++round) {
    MbContour3D c;
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      const double t0 = start(rng);
      // Some empty ranges, and now and then a range that runs backwards (as a damaged record may
      // give): the search must still pick what the scan picks.
      double r = (rng() % 5 == 0) ? 0.0 : len(rng);
      if (rng() % 11 == 0) r = -r;
      c.AddSegment(*new TestStraight3D(MbCartPoint3D(i, 0, 0), MbVector3D(1, 0, 0), t0, t0 + r), true);
    }
    std::vector<double> Ts;
    double a = 0.0;
    for (unsigned i = 0; i < c.GetSegmentsCount(); ++i) {
      Ts.push_back(a);
      a += c.GetSegment(i)->GetTMax() - c.GetSegment(i)->GetTMin();
    }
    std::uniform_real_distribution<double> any(-1.0, c.GetTMax() + 1.0);
    for (int k = 0; k < 50; ++k) Ts.push_back(any(rng));
    for (double T0 : Ts) {
      double T = T0, t = 0.0, u = 0.0;
      const int i = c.FindSegment(T, t);
      EXPECT_EQ(i, ScanSegment(c, T, u)) << T0;
      EXPECT_EQ(t, u) << T0;
    }
  }
}

TEST(Contour3D, AClosedContourWithoutLengthClamps) {
  // One closed segment of range 0: closed, but with no period to wrap by.
  MbContour3D c;
  c.AddSegment(*new TestHelix3D(1.0, 0.0, 0.0, 0.0, true), true);
  EXPECT_TRUE(c.IsClosed());
  EXPECT_EQ(c.GetTMax(), 0.0);
  for (double T0 : {5.0, -3.0, 1e300, -HUGE_VAL}) {
    double T = T0, t = 1.0;
    EXPECT_EQ(c.FindSegment(T, t), 0);
    EXPECT_EQ(T, 0.0);
    MbCartPoint3D p;
    T = T0;
    c.PointOn(T, p);
    ExpectSame(p, MbCartPoint3D(1, 0, 0));
  }
}

TEST(Contour3D, StepsCrossJoints) {
  std::unique_ptr<MbContour3D> c(NewThreePieces(false));
  // Within paramDeltaMin of the end of segment 0 the step is the next segment's, from its start.
  const double nearJoint = 1.0 - 0.5 * Math3D::paramDeltaMin;
  double T = nearJoint, t = 0.0;
  ASSERT_EQ(c->FindSegment(T, t), 0);
  EXPECT_EQ(c->Step(nearJoint, 0.01), c->GetSegment(1)->Step(2.0, 0.01));
  EXPECT_EQ(c->DeviationStep(nearJoint, 0.1), c->GetSegment(1)->DeviationStep(2.0, 0.1));
  // A step that would pass a joint ends just past it.
  const double before = 0.9;
  const double s = c->Step(before, 0.01);
  EXPECT_NEAR(before + s, 1.0 + Math3D::paramEpsilon, 1e-14);
  // Inside a segment the segment's own step.
  EXPECT_EQ(c->Step(3.0, 0.01), c->GetSegment(1)->Step(4.0, 0.01));
  MbContour3D empty;
  EXPECT_EQ(empty.Step(1.0, 0.01), 0.0);
}

TEST(Contour3D, BreaksAtTheJoints) {
  // Pieces of parameter lengths 1, 2 and 3, each reporting its own ends as breaks.
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    const MbCartPoint3D A(0, 0, 0), B(1, 0, 0), C(1, 2, 0), D = closed ? A : MbCartPoint3D(4, 4, 4);
    std::unique_ptr<MbContour3D> c(new MbContour3D());
    c->AddSegment(*Piece(A, B, 0, 1), true);
    c->AddSegment(*Piece(B, C, -1, 1), true);
    c->AddSegment(*Piece(C, D, 3, 6), true);
    MbBreakInfo info;
    info.Add(99.0, 3);
    ASSERT_TRUE(c->GetBreakInfo(info));
    const double at[] = {0, 1, 3, 6};
    ASSERT_EQ(info.Count(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
      EXPECT_EQ(info.Param(i), at[i]);
      EXPECT_EQ(info.Kind(i), closed || (i > 0 && i < 3) ? 1 : 2);
    }
    EXPECT_EQ(info.closed, closed);
    EXPECT_EQ(info.period, closed ? 6.0 : 0.0);
  }
  // A segment's own inner break is moved to the contour's parameter; one that reports nothing
  // adds nothing (in particular not the breaks of the segment before it).
  using Broken = curve3d_test::BreaksAsGiven<TestStraight3D>;
  MbContour3D c;
  c.AddSegment(
      *new Broken({{2.0, 2}, {2.5, 3}, {4.0, 2}}, true, MbCartPoint3D(), MbVector3D(1, 0, 0), 2.0, 4.0),
      true);
  c.AddSegment(*new Broken({}, false, MbCartPoint3D(2, 0, 0), MbVector3D(0, 1, 0), 0.0, 3.0), true);
  MbBreakInfo info;
  ASSERT_TRUE(c.GetBreakInfo(info));
  const double at[] = {0, 0.5, 2, 5};
  const int kinds[] = {2, 3, 1, 2};
  ASSERT_EQ(info.Count(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_NEAR(info.Param(i), at[i], 1e-15);
    EXPECT_EQ(info.Kind(i), kinds[i]);
  }
  MbContour3D empty;
  info.Add(7.0, 1);
  const unsigned held = info.Count();
  EXPECT_FALSE(empty.GetBreakInfo(info));
  EXPECT_EQ(info.Count(), held);
}

// ---- comparisons ----------------------------------------------------------------------------

TEST(Contour3D, SameUnderACyclicShift) {
  std::unique_ptr<MbContour3D> square(NewSquare());
  MbContour3D shifted, swapped;
  for (unsigned i = 0; i < 4; ++i) shifted.AddSegment(*square->GetSegment((i + 1) % 4), false);
  const unsigned order[] = {0, 2, 1, 3};
  for (unsigned i : order) swapped.AddSegment(*square->GetSegment(i), false);
  EXPECT_TRUE(square->IsSame(shifted));
  EXPECT_TRUE(shifted.IsSame(*square));
  EXPECT_FALSE(square->IsSame(swapped));
  MbContour3D three;
  for (unsigned i = 0; i < 3; ++i) three.AddSegment(*square->GetSegment(i), false);
  EXPECT_FALSE(square->IsSame(three));
  EXPECT_TRUE(MbContour3D().IsSame(MbContour3D()));
  EXPECT_FALSE(square->IsSame(*square->GetSegment(0)));

  // IsEqual pairs kinds index by index; SetEqual takes the other's segments' data.
  EXPECT_TRUE(square->IsEqual(swapped));
  EXPECT_FALSE(square->IsEqual(three));
  EXPECT_TRUE(swapped.SetEqual(*square));
  EXPECT_TRUE(swapped.IsSame(*square));
  EXPECT_FALSE(three.SetEqual(*square));
  std::unique_ptr<MbContour3D> dup(square->Duplicate());
  EXPECT_TRUE(dup->IsSame(*square));
  EXPECT_NE(dup->GetSegment(0), square->GetSegment(0));
}

// ---- pieces and maps ------------------------------------------------------------------------

TEST(Contour3D, TrimmedPieces) {
  std::unique_ptr<MbContour3D> open(NewThreePieces(false)), closed(NewThreePieces(true));
  const struct {
    bool closed;
    double t1, t2;
    int sense;
    unsigned segments; // 0: not a contour
    double length;
  } cases[] = {
      {false, 2.5, 3.5, 1, 1, 1.0},  {false, 3.5, 2.5, -1, 1, 1.0}, {false, 0.5, 4.5, 1, 3, 4.0},
      {false, 4.5, 0.5, -1, 3, 4.0}, {false, 1.0, 4.0, 1, 1, 3.0},  {true, 5.0, 0.5, 1, 2, 1.5},
      {true, 3.5, 3.5, 1, 4, 6.0},   {true, 0.5, 5.0, -1, 2, 1.5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.closed ? "closed " : "open ") + std::to_string(k.t1) + " .. " +
                 std::to_string(k.t2) + " sense " + std::to_string(k.sense));
    const MbContour3D& c = k.closed ? *closed : *open;
    std::unique_ptr<MbCurve3D> piece(c.Trimmed(k.t1, k.t2, k.sense));
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->IsA(), gt_Contour3D);
    EXPECT_EQ(static_cast<MbContour3D&>(*piece).GetSegmentsCount(), k.segments);
    EXPECT_NEAR(piece->GetTMax(), k.length, 1e-12);
    // The piece runs from t1 towards t2 (across the seam of the closed contour when t2 lies
    // before t1 in the direction of travel).
    for (double f : {0.0, 0.3, 0.7, 1.0}) {
      double s = f * k.length;
      double T = k.sense > 0 ? k.t1 + s : k.t1 - s;
      ExpectSame(At(*piece, s), c.PointOn(T));
    }
  }
  // The whole contour from its start is a duplicate; a refused pair a segment between its points;
  // an empty contour gives nothing.
  std::unique_ptr<MbCurve3D> whole(open->Trimmed(0.0, 6.0, 1));
  EXPECT_TRUE(whole->IsSame(*open));
  std::unique_ptr<MbCurve3D> backwards(open->Trimmed(6.0, 0.0, -1));
  ExpectSame(At(*backwards, 0.0), At(*open, 6.0));
  std::unique_ptr<MbCurve3D> chord(open->Trimmed(4.0, 2.0, 1));
  ASSERT_EQ(chord->IsA(), gt_LineSegment3D);
  ExpectSame(At(*chord, 0.0), At(*open, 4.0));
  ExpectSame(At(*chord, 1.0), At(*open, 2.0));
  EXPECT_EQ(MbContour3D().Trimmed(0.0, 1.0, 1), nullptr);
}

TEST(Contour3D, MapsOntoAPlane) {
  std::unique_ptr<MbContour3D> square(NewSquare());
  MbPlacement3D pl(MbCartPoint3D(1, 1, 5));
  std::unique_ptr<MbCurve2D> map(square->GetMap(pl, 0.01, nullptr));
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->IsA(), mt_Contour);
  EXPECT_EQ(static_cast<MbContour&>(*map).GetSegmentsCount(), 4u);
  EXPECT_TRUE(map->IsClosed());
  for (double T : {0.0, 0.5, 1.7, 3.2, 4.0}) {
    MbCartPoint q = testkit::At(*map, T);
    MbCartPoint3D p = At(*square, T);
    testkit::ExpectPoint(q, p.x - 1.0, p.y - 1.0, kEps);
  }
  // A piece across the seam, and a piece of one segment.
  MbCartPoint range(3.5, 0.5);
  std::unique_ptr<MbCurve2D> seam(square->GetMap(pl, 0.01, &range));
  ASSERT_NE(seam, nullptr);
  ASSERT_EQ(seam->IsA(), mt_Contour);
  EXPECT_EQ(static_cast<MbContour&>(*seam).GetSegmentsCount(), 2u);
  testkit::ExpectPoint(testkit::At(*seam, seam->GetTMin()), -1.0, 0.0, kEps);
  testkit::ExpectPoint(testkit::At(*seam, seam->GetTMax()), 0.0, -1.0, kEps);
  MbCartPoint inside(1.25, 1.75);
  std::unique_ptr<MbCurve2D> one(square->GetMap(pl, 0.01, &inside));
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one->IsA(), mt_Contour);
  testkit::ExpectPoint(testkit::At(*one, one->GetTMin()), 1.0, -0.5, kEps);
  testkit::ExpectPoint(testkit::At(*one, one->GetTMax()), 1.0, 0.5, kEps);
  EXPECT_EQ(MbContour3D().GetMap(pl, 0.01, nullptr), nullptr);
}

namespace {

// A segment, a quarter arc about (2, 1, 0) and a segment: from the origin to (2, 0, 0), round to
// (3, 1, 0), then up to (3, 3, 0).
MbContour3D* NewSegmentArcSegment() {
  MbContour3D* c = new MbContour3D();
  c->AddSegment(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0)), true);
  c->AddSegment(
      *new MbArc3D(MbCartPoint3D(2, 1, 0), MbVector3D(0, 0, 1), MbVector3D(0, -1, 0), 1.0, 0.5 * kPi), true);
  c->AddSegment(*new MbLineSegment3D(MbCartPoint3D(3, 1, 0), MbCartPoint3D(3, 3, 0)), true);
  return c;
}

// Every point of the NURBS, densely sampled, lies on the contour; it runs from `from` to `to`.
void ExpectOnContour(const MbNurbs3D& nurbs, const MbContour3D& c, const MbCartPoint3D& from,
                     const MbCartPoint3D& to) {
  ExpectSame(At(nurbs, nurbs.GetTMin()), from, kEps);
  ExpectSame(At(nurbs, nurbs.GetTMax()), to, kEps);
  for (int k = 0; k <= 200; ++k) {
    const MbCartPoint3D q = At(nurbs, nurbs.GetTMin() + (nurbs.GetTMax() - nurbs.GetTMin()) * k / 200);
    EXPECT_LT(c.DistanceToPoint(q), kEps) << k;
  }
}

} // namespace

TEST(Contour3D, NurbsJoinsTheSegments) {
  std::unique_ptr<MbContour3D> square(NewSquare());
  MbNurbs3D nurbs;
  ASSERT_TRUE(square->Nurbs(nurbs, false));
  // Straight pieces keep the parameter: the NURBS is the contour at every parameter.
  EXPECT_NEAR(nurbs.GetTMin(), 0.0, Math3D::paramEpsilon);
  EXPECT_NEAR(nurbs.GetTMax(), 4.0, Math3D::paramEpsilon);
  for (int k = 0; k <= 40; ++k) ExpectSame(At(nurbs, 0.1 * k), At(*square, 0.1 * k), kEps);

  std::unique_ptr<MbContour3D> bent(NewSegmentArcSegment());
  MbNurbs3D joined;
  ASSERT_TRUE(bent->Nurbs(joined, false));
  EXPECT_NEAR(joined.GetTMin(), 0.0, Math3D::paramEpsilon);
  ExpectOnContour(joined, *bent, MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 3, 0));

  // Nothing to convert: false, the curve given untouched.
  MbNurbs3D untouched(nurbs);
  EXPECT_FALSE(MbContour3D().Nurbs(untouched, false));
  EXPECT_TRUE(untouched.IsSame(nurbs));
}

TEST(Contour3D, NurbsOfAPiece) {
  std::unique_ptr<MbContour3D> square(NewSquare());
  std::unique_ptr<MbContour3D> bent(NewSegmentArcSegment());
  const struct {
    const char* what;
    const MbContour3D* c;
    double t1, t2;
    int sense;
  } cases[] = {
      {"within one segment", square.get(), 1.2, 1.8, 1},
      {"within one segment, backwards", square.get(), 1.8, 1.2, -1},
      {"over three segments", square.get(), 0.5, 2.5, 1},
      {"over three segments, backwards", square.get(), 2.5, 0.5, -1},
      {"across the seam", square.get(), 3.5, 0.5, 1},
      // segments over [0, 1], the arc over its angle: the contour's range is [0, 2 + pi / 2]
      {"over the arc", bent.get(), 0.5, 1.5 + 0.5 * kPi, 1},
      {"over the arc, backwards", bent.get(), 1.5 + 0.5 * kPi, 0.5, -1},
      {"within the arc", bent.get(), 1.2, 1.0 + 0.4 * kPi, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MbNurbs3D nurbs;
    ASSERT_TRUE(k.c->Nurbs(nurbs, k.t1, k.t2, k.sense, false));
    // From the point at t1 to the point at t2, whichever way it runs.
    ExpectOnContour(nurbs, *k.c, At(*k.c, k.t1), At(*k.c, k.t2));
  }
  MbNurbs3D none;
  EXPECT_FALSE(MbContour3D().Nurbs(none, 0.0, 1.0, 1, false));
}

TEST(Contour3D, CornerAngles) {
  std::unique_ptr<MbContour3D> square(NewSquare());
  const MbCartPoint3D corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  for (int i = 0; i < 4; ++i) {
    MbCartPoint3D p;
    MbVector3D n, m;
    double angle = 0.0;
    EXPECT_TRUE(square->GetCornerAngle(i + 4, p, n, m, angle)) << i;
    ExpectSame(p, corners[i]);
    EXPECT_NEAR(angle, 0.5 * kPi, 1e-12);
    testkit::ExpectVector(n, 0, 0, 1, 1e-12);
    EXPECT_NEAR(m.Length(), 1.0, 1e-12);
  }
  // The start of an open chain: false with its start tangent; an inner corner as before.
  std::unique_ptr<MbContour3D> open(NewThreePieces(false));
  MbCartPoint3D p;
  MbVector3D n, m;
  double angle = 1.0;
  EXPECT_FALSE(open->GetCornerAngle(0, p, n, m, angle));
  ExpectSame(p, MbCartPoint3D(0, 0, 0));
  testkit::ExpectVector(n, 1, 0, 0);
  testkit::ExpectVector(m, 1, 0, 0);
  EXPECT_EQ(angle, 0.0);
  EXPECT_TRUE(open->GetCornerAngle(1, p, n, m, angle));
  EXPECT_NEAR(angle, 0.5 * kPi, 1e-12);
  // Going straight on is no corner.
  MbContour3D straight;
  straight.AddSegment(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  straight.AddSegment(*new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(3, 0, 0)), true);
  EXPECT_FALSE(straight.GetCornerAngle(1, p, n, m, angle));
  EXPECT_EQ(angle, 0.0);
  MbContour3D empty;
  EXPECT_FALSE(empty.GetCornerAngle(0, p, n, m, angle));
}

// ---- changes of shape -----------------------------------------------------------------------

TEST(Contour3D, SharedBasesChangeOnce) {
  // Two trimmed pieces of one helix, and a line segment held twice.
  auto build = []() {
    TestHelix3D* helix = new TestHelix3D(1.0, 0.2, 0.0, 10.0);
    MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(1, 0, 1), MbCartPoint3D(2, 1, 1));
    MbContour3D* c = new MbContour3D();
    c->AddSegment(*new MbTrimmedCurve3D(*helix, 0.0, 2.0, 1, true), true);
    c->AddSegment(*new MbTrimmedCurve3D(*helix, 2.0, 5.0, 1, true), true);
    c->AddSegment(*seg, true);
    c->AddSegment(*seg, true);
    return c;
  };
  MbMatrix3D m;
  m.Rotate(2, 0.7);
  m.Move(MbVector3D(1, -2, 3));
  const MbVector3D shift(0.5, 0.25, -1.0);
  const MbAxis3D axis(MbCartPoint3D(1, 1, 0), MbVector3D(0.2, 1.0, 0.3));
  for (int change = 0; change < 4; ++change) {
    SCOPED_TRACE("change " + std::to_string(change));
    std::unique_ptr<MbContour3D> c(build());
    std::unique_ptr<MbContour3D> before(c->Duplicate()); // no sharing: each part changes once anyway
    double k = 1.0;
    switch (change) {
    case 0:
      c->Move(shift);
      before->Move(shift);
      break;
    case 1:
      c->Rotate(axis, 0.4);
      before->Rotate(axis, 0.4);
      break;
    case 2:
      c->Transform(m);
      before->Transform(m);
      break;
    default:
      c->Scale(2.0, 3.0, 0.5, k);
      before->Scale(2.0, 3.0, 0.5, k);
      break;
    }
    ASSERT_EQ(c->GetTMax(), before->GetTMax());
    for (double T = 0.0; T <= c->GetTMax(); T += 0.37) ExpectSame(At(*c, T), At(*before, T), 1e-12);
  }
  // The two pieces of a circle's loop still share their basis, and the doubled segment is one.
  std::unique_ptr<MbContour3D> c(build());
  c->Move(shift);
  EXPECT_EQ(&c->GetSegment(0)->GetBasisCurve(), &c->GetSegment(1)->GetBasisCurve());
  EXPECT_EQ(c->GetSegment(2), c->GetSegment(3));
}

TEST(Contour3D, InverseReversesEachPartOnce) {
  // Two reparametrised curves over one basis: each reversal reverses that basis.
  MbLineSegment3D* basis = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 0, 0));
  MbContour3D c;
  c.AddSegment(*new MbReparamCurve3D(*basis, 0.0, 2.0), true);
  c.AddSegment(*new MbReparamCurve3D(*basis, 0.0, 1.0), true);
  c.AddSegment(*new MbLineSegment3D(MbCartPoint3D(4, 0, 0), MbCartPoint3D(4, 3, 0)), true);
  std::unique_ptr<MbContour3D> before(c.Duplicate());
  std::unique_ptr<MbContour3D> ref(before->Duplicate());
  ref->Inverse();
  const double L = c.GetTMax();
  c.Inverse();
  EXPECT_EQ(c.GetTMax(), L);
  for (double T = 0.0; T <= L; T += 0.25) ExpectSame(At(c, T), At(*ref, T), 1e-12);
  // The duplicate's parts are separate, so its reversal is the plain one: the first piece of the
  // reversed contour is the old last, run backwards.
  ExpectSame(At(c, 0.0), At(*before, L));
  MbContour3D empty;
  empty.Inverse();
  EXPECT_EQ(empty.GetSegmentsCount(), 0u);
}

TEST(Contour3D, ScaleKeepsTheSegmentRanges) {
  MbContour3D c;
  c.AddSegment(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  c.AddSegment(
      *new MbTrimmedCurve3D(*new MbLine3D(MbCartPoint3D(1, 0, 0), MbVector3D(0, 1, 0)), 0.0, 2.0, 1, true),
      true);
  std::unique_ptr<MbContour3D> before(c.Duplicate());
  double k = 1.0;
  EXPECT_FALSE(c.Scale(2.0, 2.0, 2.0, k));
  EXPECT_EQ(c.GetTMax(), 3.0);
  EXPECT_EQ(c.GetSegment(0)->GetTMax() - c.GetSegment(0)->GetTMin(), 1.0);
  EXPECT_EQ(c.GetSegment(1)->GetTMax() - c.GetSegment(1)->GetTMin(), 2.0);
  EXPECT_EQ(c.GetSegment(1)->IsA(), gt_ReparamCurve3D); // the trimmed line's range had doubled
  for (double T : {0.0, 0.5, 1.5, 3.0}) {
    MbCartPoint3D p = At(*before, T);
    ExpectSame(At(c, T), MbCartPoint3D(2 * p.x, 2 * p.y, 2 * p.z));
  }
}

// ---- holding segments -----------------------------------------------------------------------

TEST(Contour3D, AddingAndTakingSegments) {
  std::unique_ptr<MbContour3D> c(NewThreePieces(false));
  MbLineSegment3D* extra = new MbLineSegment3D(MbCartPoint3D(), MbCartPoint3D(0, 0, 1));
  c->AddAfterSegment(*extra, 5, true);
  EXPECT_EQ(c->GetSegmentsCount(), 4u);
  EXPECT_EQ(c->GetSegment(3), extra);
  EXPECT_EQ(c->GetTMax(), 7.0);
  c->AddAfterSegment(*extra, 0, false);
  EXPECT_EQ(c->GetSegment(1)->IsA(), gt_LineSegment3D);
  EXPECT_NE(c->GetSegment(1), extra);
  c->AddAtSegment(*extra, 0, true);
  EXPECT_EQ(c->GetSegment(0), extra);
  EXPECT_EQ(extra->GetUseCount(), 2);
  c->AddAtSegment(*extra, 99, true);
  EXPECT_EQ(c->GetSegment(c->GetSegmentsCount() - 1), extra);
  MbContour3D empty;
  empty.AddAfterSegment(*extra, 3, true);
  EXPECT_EQ(empty.GetSegmentsCount(), 1u);
  EXPECT_EQ(extra->GetUseCount(), 4);

  // A piece added by trimming is held and handed back.
  MbCurve3D* piece = empty.AddSegment(*extra, 0.25, 0.75, 1);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(empty.GetSegment(1), piece);
  EXPECT_NEAR(empty.GetTMax(), 2.0, 1e-15);

  // Replacing, detaching and deleting.
  const unsigned n = c->GetSegmentsCount();
  c->SetSegment(*extra, 99, true);
  EXPECT_EQ(c->GetSegmentsCount(), n);
  c->SetSegment(*extra, 2, true);
  EXPECT_EQ(c->GetSegment(2), extra);
  const double length = c->GetTMax();
  MbCurve3D* out = c->DetachSegment(2);
  EXPECT_EQ(out, extra);
  EXPECT_EQ(c->GetTMax(), length - 1.0);
  EXPECT_EQ(c->DetachSegment(99), nullptr);
  c->DeleteSegment(0);
  c->DeleteSegment(99);
  EXPECT_EQ(c->GetSegmentsCount(), n - 2);

  // A contour never holds itself, nor a curve built on it.
  c->AddSegment(*c, true);
  ++c->useCount; // held here while the piece over it lives
  MbTrimmedCurve3D* around = new MbTrimmedCurve3D(*c, 0.0, 1.0, 1, true);
  c->AddSegment(*around, true);
  c->AddAtSegment(*around, 0, true);
  c->SetSegment(*around, 0, true);
  EXPECT_EQ(c->GetSegmentsCount(), n - 2);
  EXPECT_NE(c->GetSegment(0), around);
  delete around;
  --c->useCount;
  c->AddSegment(*c, false); // a copy is a separate curve
  EXPECT_EQ(c->GetSegmentsCount(), n - 1);
}

TEST(Contour3D, FlushingLowersCounts) {
  const int live = CountedStraight::live;
  CountedStraight* kept = new CountedStraight();
  ++kept->useCount; // held here too
  CountedStraight model;
  // defDelete and noDelete, and DetachSegments, lower the counts and delete nothing: a segment
  // nobody else holds is left to the caller; doDelete releases.
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE("way " + std::to_string(way));
    MbContour3D c;
    c.AddSegment(*kept, true);
    c.AddSegment(model, false); // a duplicate held by the contour alone
    MbCurve3D* dup = c.GetSegment(1);
    if (way == 0) c.FlushSegments(defDelete);
    if (way == 1) c.FlushSegments(noDelete);
    if (way == 2) c.DetachSegments();
    if (way == 3) c.FlushSegments(doDelete);
    EXPECT_EQ(c.GetSegmentsCount(), 0u);
    EXPECT_EQ(c.GetTMax(), 0.0);
    EXPECT_FALSE(c.IsClosed());
    EXPECT_EQ(kept->GetUseCount(), 1);
    if (way < 3) {
      EXPECT_EQ(CountedStraight::live, live + 3);
      EXPECT_EQ(dup->GetUseCount(), 0);
      delete dup;
    }
    EXPECT_EQ(CountedStraight::live, live + 2);
  }
  kept->Release();
  EXPECT_EQ(CountedStraight::live, live + 1);
}

// ---- projections and crossings --------------------------------------------------------------

TEST(Contour3D, ProjectionsGiveContourParameters) {
  std::unique_ptr<MbContour3D> c(NewThreePieces(false));
  // The middle of segment 1 (its t = 3.5) is the contour's T = 2.5.
  const MbCartPoint3D mid = At(*c->GetSegment(1), 3.5);
  const MbCartPoint3D off = mid + MbVector3D(0.3, 0, 0.2);
  SArray<double> params;
  c->PointProjection(off, params, false);
  ASSERT_EQ(params.Count(), 1u);
  EXPECT_NEAR(params[0], 2.5, 1e-9);
  c->PointProjection(off, params, false);
  EXPECT_EQ(params.Count(), 1u);
  double T = 0.0;
  EXPECT_TRUE(c->NearPointProjection(off, T, false));
  EXPECT_NEAR(T, 2.5, 1e-9);
  EXPECT_NEAR(c->DistanceToPoint(off), std::hypot(0.3, 0.2), 1e-9);
  EXPECT_EQ(MbContour3D().DistanceToPoint(off), 1e300);

  // Beyond the free end of an open contour with ext: the extension of the last segment.
  const MbCartPoint3D beyond = At(*c->GetSegment(2), 3.0);
  EXPECT_TRUE(c->NearPointProjection(beyond, T, true));
  EXPECT_NEAR(T, 7.0, 1e-9);
  EXPECT_FALSE(c->NearPointProjection(beyond, T, false) && T > 6.0);
}

TEST(Contour3D, NearestPointAgainstSampling) {
  MbContour3D c;
  c.AddSegment(*new TestHelix3D(2.0, 0.3, 1.0, 9.0), true);
  c.AddSegment(*Piece(At(*c.GetSegment(0), 9.0), MbCartPoint3D(3, 3, 4), 0.0, 1.0), true);
  c.AddSegment(*new MbLineSegment3D(MbCartPoint3D(3, 3, 4), MbCartPoint3D(-1, 2, 5)), true);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-3.0, 5.0);
  for (int k = 0; k < 30; ++k) {
    MbCartPoint3D p(u(rng), u(rng), u(rng));
    double best = 1e300;
    for (int i = 0; i <= 20000; ++i)
      best = std::fmin(best, p.DistanceToPoint(At(c, c.GetTMax() * i / 20000.0)));
    double T = 0.0;
    c.NearPointProjection(p, T, false);
    EXPECT_LE(p.DistanceToPoint(c.PointOn(T)), best + 1e-6) << k;
  }
}

TEST(Contour3D, CrossingsWithContourParameters) {
  std::unique_ptr<MbContour3D> square(NewSquare());
  MbLine3D diagonal(MbCartPoint3D(-1, 0, 0), MbCartPoint3D(3, 2, 0));
  SArray<double> t1s, t2s;
  EXPECT_EQ(square->CurveIntersection(diagonal, t1s, t2s), 2);
  ASSERT_EQ(t1s.Count(), 2u);
  for (unsigned k = 0; k < 2; ++k) ExpectSame(square->PointOn(t1s[k]), diagonal.PointOn(t2s[k]), 1e-7);
  EXPECT_EQ(square->CurveIntersection(diagonal, t1s, t2s), 0);

  // Crossing pairs come ordered by the distance of their points.
  MbLine3D above(MbCartPoint3D(-1, 0, 0.5), MbVector3D(2, 1, 0));
  SArray<double> c1, c2;
  int n = square->CurveCrossing(above, c1, c2);
  ASSERT_GE(n, 2);
  EXPECT_EQ(n, static_cast<int>(c1.Count()));
  for (int k = 1; k < n; ++k)
    EXPECT_LE(square->PointOn(c1[k - 1]).DistanceToPoint(above.PointOn(c2[k - 1])),
              square->PointOn(c1[k]).DistanceToPoint(above.PointOn(c2[k])) + 1e-12);
}

// ---- measures -------------------------------------------------------------------------------

TEST(Contour3D, MeasuresOfTheParts) {
  std::unique_ptr<MbContour3D> square(NewSquare());
  EXPECT_NEAR(square->GetMetricLength(), 8.0, 1e-12);
  MbCube box;
  square->GetGabarit(box);
  ExpectSame(box.pmin, MbCartPoint3D(0, 0, 0));
  ExpectSame(box.pmax, MbCartPoint3D(2, 2, 0));
  EXPECT_EQ(square->GetCount(), 4 * square->GetSegment(0)->GetCount());
  EXPECT_EQ(square->GetRadius(), 0.0);
  EXPECT_TRUE(square->IsSimple());
  std::unique_ptr<MbContour3D> pieces(NewThreePieces(false));
  EXPECT_FALSE(pieces->IsSimple());
  EXPECT_TRUE(MbContour3D().IsSimple());
  MbMesh mesh;
  square->CalculateMesh(0.01, mesh);
  EXPECT_EQ(mesh.polygons.Count(), 4u);
  EXPECT_EQ(mesh.item, square.get());
  EXPECT_EQ(mesh.itemType, mit_Contour3D);
  MbContour3D one;
  one.AddSegment(*new TestHelix3D(1.5, 0.0, 0.0, 2 * kPi, true), true);
  EXPECT_TRUE(one.IsClosed());
  EXPECT_EQ(one.GetRadius(), one.GetSegment(0)->GetRadius());
  MbCartPoint3D untouched(7, 7, 7);
  MbContour3D empty;
  double T = 1.0;
  empty.PointOn(T, untouched);
  ExpectSame(untouched, MbCartPoint3D(7, 7, 7));
}

TEST(Contour3D, InitTakesAList) {
  PArray<MbCurve3D> list(0, 2, true);
  list.Add(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  list.Add(new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 1, 0)));
  MbContour3D copy(list, false);
  EXPECT_EQ(copy.GetSegmentsCount(), 2u);
  EXPECT_NE(copy.GetSegment(0), list[0]);
  EXPECT_FALSE(copy.IsClosed());
  MbContour3D c;
  EXPECT_FALSE(c.Init(PArray<MbCurve3D>(), false, true));
  EXPECT_TRUE(c.Init(list, false, true));
  EXPECT_TRUE(c.IsClosed()); // as the caller says
  EXPECT_EQ(c.GetTMax(), 2.0);
}

// ---- stream ---------------------------------------------------------------------------------

TEST(Contour3D, StreamKeepsSharing) {
  MbLineSegment3D* basis = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 1, 0));
  MbContour3D c;
  c.AddSegment(*new MbTrimmedCurve3D(*basis, 0.0, 0.5, 1, true), true);
  c.AddSegment(*new MbTrimmedCurve3D(*basis, 0.5, 1.0, 1, true), true);
  c.AddSegment(*new MbLineSegment3D(MbCartPoint3D(5, 1, 0), MbCartPoint3D(5, 2, 2)), true);
  std::unique_ptr<MbContour3D> back(testkit::RoundTrip(c));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(c));
  EXPECT_EQ(back->GetTMax(), c.GetTMax());
  EXPECT_EQ(&back->GetSegment(0)->GetBasisCurve(), &back->GetSegment(1)->GetBasisCurve());
  for (double T : {0.2, 0.7, 1.5}) ExpectSame(At(*back, T), At(c, T), 1e-15);
}

TEST(Contour3D, StreamLeavesOutWhatIsNoSegment) {
  stream3d_test::StrayObject stray;
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  const int strays = stream3d_test::StrayObject::live;
  writer w;
  w.BeginRecord("MbContour3D");
  w << int32_t(3);
  w.writeObjectPointer(&seg);
  w.writeObjectPointer(nullptr);
  w.writeObjectPointer(&stray);
  w << 42.0 << true; // length and closed flag of all three
  w.EndRecord();
  uint32_t error = 0;
  {
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    MbContour3D* c = dynamic_cast<MbContour3D*>(got.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
    EXPECT_EQ(c->GetSegmentsCount(), 1u);
    EXPECT_EQ(c->GetTMax(), 1.0); // recalculated
    EXPECT_FALSE(c->IsClosed());
  }
  EXPECT_EQ(stream3d_test::StrayObject::live, strays);
}

TEST(Contour3D, StreamOfDamagedCountsAndLengths) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  const struct {
    const char* what;
    int32_t count;
    double length;
    unsigned segments;
    double tmax;
    bool bad;
  } cases[] = {
      {"stored length kept", 1, -1.0, 1, 1.0, false},
      {"length not finite", 1, std::numeric_limits<double>::quiet_NaN(), 1, 1.0, true},
      {"count beyond the bytes", 1000000000, 1.0, 0, 0.0, true},
      {"negative count", -5, 1.0, 0, 0.0, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    writer w;
    w.BeginRecord("MbContour3D");
    w << k.count;
    if (k.count == 1) w.writeObjectPointer(&seg);
    w << k.length << false;
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    MbContour3D* c = dynamic_cast<MbContour3D*>(got.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((error & ~tapeNoFailureMask) != 0, k.bad) << error;
    EXPECT_EQ(c->GetSegmentsCount(), k.segments);
    EXPECT_EQ(c->GetTMax(), k.tmax);
    MbCartPoint3D p;
    double T = 0.5;
    c->PointOn(T, p);
  }
}

TEST(Contour3D, TruncatedStreamsNeverCrash) {
  std::unique_ptr<MbContour3D> c(NewSquare());
  c->AddSegment(
      *new MbTrimmedCurve3D(*new MbLineSegment3D(MbCartPoint3D(), MbCartPoint3D(1, 2, 3)), 0.2, 0.8, 1, true),
      true);
  writer w;
  w.writeObjectPointer(c.get());
  const std::vector<uint8_t>& bytes = w.Bytes();
  for (size_t n = 0; n < bytes.size(); ++n) {
    reader r(bytes.data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (MbContour3D* back = dynamic_cast<MbContour3D*>(got.get())) {
      MbCartPoint3D p;
      double T = 0.5 * back->GetTMax();
      back->PointOn(T, p);
      MbBreakInfo info;
      back->GetBreakInfo(info);
    }
  }
}
