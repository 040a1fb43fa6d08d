/*
 * Checks how two lists of UV points, matched pair by pair, become two parameter-space curves that
 * share one parametrisation. The tests put both lists on the flat surface z = 0, where the
 * midpoint of a pair can be worked out by hand, then look at the curves, their range and sometimes
 * the lists. The lists are in-out arguments: CreateSmoothParamCurves may remove pairs from them,
 * so counts are read after the call. The curves come back through raw pointers that the test has
 * to own.
 */
#include "vw3surf/surface/smooth_param_curves.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"

namespace {

// (u, v, 0): the midpoint of a pair is the mean of its two UV points.
TestParaboloid Flat() { return TestParaboloid(0.0, 0.0, 0.0, -10.0, 10.0, -10.0, 10.0); }

SArray<MbCartPoint> List(const std::vector<MbCartPoint>& pts) {
  SArray<MbCartPoint> a;
  for (const MbCartPoint& p : pts) a.Add(p);
  return a;
}

MbCartPoint At(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

void ExpectAt(const MbCurve2D& c, double t, const MbCartPoint& p) {
  const MbCartPoint q = At(c, t);
  EXPECT_NEAR(q.x, p.x, Math3D::metricEpsilon) << "at " << t;
  EXPECT_NEAR(q.y, p.y, Math3D::metricEpsilon) << "at " << t;
}

} // namespace

TEST(SmoothParamCurves, SharedParametersFromTheMidpointChain) {
  const TestParaboloid s = Flat();
  // Midpoints 1 and 3 apart: parameters 0, 1, 4 rescaled onto [0, 2].
  SArray<MbCartPoint> a = List({{0, 0}, {1, 0}, {4, 0}});
  SArray<MbCartPoint> b = List({{0, 2}, {1, 2}, {4, 2}});
  MbCurve2D *c1 = nullptr, *c2 = nullptr;
  CreateSmoothParamCurves(s, a, c1, s, b, c2);
  // The owners exist before the first ASSERT, which returns from the test on failure and would
  // otherwise leak the curves.
  std::unique_ptr<MbCurve2D> h1(c1), h2(c2);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  for (const MbCurve2D* c : {c1, c2}) {
    EXPECT_DOUBLE_EQ(c->GetTMin(), 0.0);
    EXPECT_DOUBLE_EQ(c->GetTMax(), 2.0);
  }
  ExpectAt(*c1, 0.0, MbCartPoint(0, 0));
  // The second pair lies at chain length 1 of 4, so on the range [0, 2] its parameter is 1 * 2 / 4
  // = 0.5, the same in both curves.
  ExpectAt(*c1, 0.5, MbCartPoint(1, 0));
  ExpectAt(*c1, 2.0, MbCartPoint(4, 0));
  ExpectAt(*c2, 0.5, MbCartPoint(1, 2));
}

TEST(SmoothParamCurves, TwoPairs) {
  const TestParaboloid s = Flat();
  SArray<MbCartPoint> a = List({{0, 0}, {1, 1}});
  SArray<MbCartPoint> b = List({{0, 1}, {2, 1}});
  MbCurve2D *c1 = nullptr, *c2 = nullptr;
  CreateSmoothParamCurves(s, a, c1, s, b, c2);
  std::unique_ptr<MbCurve2D> h1(c1), h2(c2);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  // The range ends at the number of pairs less one, not at the chain length, which is about 1.58
  // between the midpoints (0, 0.5) and (1.5, 1).
  EXPECT_DOUBLE_EQ(c1->GetTMax(), 1.0);
  ExpectAt(*c1, 1.0, MbCartPoint(1, 1));
  ExpectAt(*c2, 1.0, MbCartPoint(2, 1));
}

TEST(SmoothParamCurves, PairsAddingNoLengthArePruned) {
  const TestParaboloid s = Flat();
  const struct {
    const char* what;
    std::vector<MbCartPoint> a;
    std::vector<MbCartPoint> kept;
  } cases[] = {
      {"inner pair", {{0, 0}, {0, 0}, {2, 0}}, {{0, 0}, {2, 0}}},
      {"last pair: the one before goes", {{0, 0}, {1, 0}, {2, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // With the same list on both sides the midpoint of a pair is the point itself, so a repeated
    // point adds no length.
    SArray<MbCartPoint> a = List(k.a), b = List(k.a);
    MbCurve2D *c1 = nullptr, *c2 = nullptr;
    CreateSmoothParamCurves(s, a, c1, s, b, c2);
    std::unique_ptr<MbCurve2D> h1(c1), h2(c2);
    ASSERT_EQ(a.Count(), k.kept.size());
    ASSERT_EQ(b.Count(), k.kept.size());
    for (size_t i = 0; i < k.kept.size(); ++i) EXPECT_EQ(a[i], k.kept[i]);
    ASSERT_NE(c1, nullptr);
    // The range still follows the count before pruning: three pairs give 2 though two remain, and
    // four give 3 though three remain.
    EXPECT_DOUBLE_EQ(c1->GetTMax(), double(k.a.size() - 1));
    ExpectAt(*c1, c1->GetTMax(), k.kept.back());
  }
}

// The midpoints are (0, 0) and ((1 - 1) / 2, 0) = (0, 0), so the chain has no length to share out
// although each list moves.
TEST(SmoothParamCurves, EveryMidpointOnTheFirstGivesSegmentsOverTheUnitRange) {
  const TestParaboloid s = Flat();
  SArray<MbCartPoint> a = List({{0, 0}, {1, 0}});
  SArray<MbCartPoint> b = List({{0, 0}, {-1, 0}});
  MbCurve2D *c1 = nullptr, *c2 = nullptr;
  CreateSmoothParamCurves(s, a, c1, s, b, c2);
  std::unique_ptr<MbCurve2D> h1(c1), h2(c2);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c1->IsA(), mt_LineSegment);
  EXPECT_DOUBLE_EQ(c1->GetTMin(), 0.0);
  EXPECT_DOUBLE_EQ(c1->GetTMax(), 1.0);
  ExpectAt(*c1, 1.0, MbCartPoint(1, 0));
  ExpectAt(*c2, 1.0, MbCartPoint(-1, 0));
}

// The first list stands still but the midpoints move, (0.25, 0.25), (1.25, 0.25), (2.25, 0.75), so
// the chain has length and the shared range stays [0, 2].
TEST(SmoothParamCurves, CollapsedListGivesAPointSegment) {
  const TestParaboloid s = Flat();
  SArray<MbCartPoint> a = List({{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}});
  SArray<MbCartPoint> b = List({{0, 0}, {2, 0}, {4, 1}});
  MbCurve2D *c1 = nullptr, *c2 = nullptr;
  CreateSmoothParamCurves(s, a, c1, s, b, c2);
  std::unique_ptr<MbCurve2D> h1(c1), h2(c2);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  EXPECT_DOUBLE_EQ(c1->GetTMin(), 0.0);
  EXPECT_NEAR(c1->GetTMax(), 2.0, Math3D::paramEpsilon);
  ExpectAt(*c1, 1.3, MbCartPoint(0.5, 0.5));
  EXPECT_EQ(c2->IsA(), mt_CubicSpline);
  ExpectAt(*c2, 2.0, MbCartPoint(4, 1));
}

TEST(SmoothParamCurves, ClosedListLosesItsLastPoint) {
  const TestParaboloid s = Flat();
  const std::vector<MbCartPoint> loop = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  SArray<MbCartPoint> a = List(loop), b = List(loop);
  MbCurve2D *c1 = nullptr, *c2 = nullptr;
  CreateSmoothParamCurves(s, a, c1, s, b, c2);
  std::unique_ptr<MbCurve2D> h1(c1), h2(c2);
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(a.Count(), 4u);
  EXPECT_TRUE(c1->IsClosed());
  // Five points make four sides of length 1: the range counts the dropped point, and the corner
  // (1, 1) keeps the parameter 2.
  EXPECT_DOUBLE_EQ(c1->GetTMax(), 4.0);
  ExpectAt(*c1, 2.0, MbCartPoint(1, 1));
}

TEST(SmoothParamCurves, RefusedLists) {
  const TestParaboloid s = Flat();
  const struct {
    const char* what;
    std::vector<MbCartPoint> a, b;
  } cases[] = {{"counts differ", {{0, 0}, {1, 0}}, {{0, 0}}}, {"one pair", {{0, 0}}, {{1, 0}}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SArray<MbCartPoint> a = List(k.a), b = List(k.b);
    MbCurve2D* c1 = reinterpret_cast<MbCurve2D*>(&a); // any value: it is set to null
    MbCurve2D* c2 = c1;
    CreateSmoothParamCurves(s, a, c1, s, b, c2);
    EXPECT_EQ(c1, nullptr);
    EXPECT_EQ(c2, nullptr);
    EXPECT_EQ(a.Count(), k.a.size());
    EXPECT_EQ(b.Count(), k.b.size());
  }
}
