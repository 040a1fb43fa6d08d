// The parameter domain of a surface: the side of a space point, the classification of parameter
// points, the distance to the border, the crossings of parameter curves with the border lines and
// their periodic copies, the pieces of a parameter curve, and the corners, sides and border
// contour as 2D objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "testkit/expect.h"
#include "testkit/expect_surface.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_domain.h"
#include "vw3surf/tests/surface/surface_grid_shapes.h"

namespace {

using surface_grid_test::FlatSheet;
using surface_grid_test::Owned;
using surface_grid_test::ProjectedTube;
using testkit::ExpectPoint;
using testkit::ExpectVector;

constexpr double kTwoPi = 2.0 * detail::kPi;

MbCartPoint StartOf(const MbCurve2D& c) { return testkit::At(c, c.GetTMin()); }
MbCartPoint EndOf(const MbCurve2D& c) { return testkit::At(c, c.GetTMax()); }

// ---- classification of parameter points -------------------------------------------------------

TEST(SurfaceDomain, PointClassificationTable) {
  const double e = 0.01;
  struct Case {
    double u, v;
    bool uclosed, vclosed;
    int expected;
  } cases[] = {
      {0.5, 0.5, false, false, 1},         // inside
      {0.0 + e / 2, 0.5, false, false, 0}, // within ueps of umin
      {0.0 + e / 2, 0.5, true, false, 0},  // the seam counts as border
      {0.0 - 2 * e, 0.5, false, false, -1},
      {0.0 - 2 * e, 0.5, true, false, 1}, // a closed direction is never outside
      {1.0 + 2 * e, 0.5, false, false, -1},
      {0.5, 2.0 + e / 2, false, false, 0},
      {0.5, 2.0 + 2 * e, false, false, -1},
      {0.5, 2.0 + 2 * e, false, true, 1},
      {0.0, 2.0, false, false, 0},           // corner
      {-1.0, 1.0 - e / 2, false, false, -1}, // outside wins over inside
      {-1.0, 2.0, false, false, -1},         // outside wins over border
      {0.5, 2.0, true, false, 0},            // border wins over inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointClassification(MbCartPoint(c.u, c.v), 0.0, 1.0, 0.0, 2.0, c.uclosed, c.vclosed, e, e),
              c.expected)
        << c.u << " " << c.v << " closed " << c.uclosed << c.vclosed;
  }
}

TEST(SurfaceDomain, MemberClassificationUsesTheRegions) {
  // An empty box makes both regions Math3D::metricRegion.
  const double r = Math3D::metricRegion;
  FlatSheet open(0.0, 1.0, 0.0, 2.0);
  FlatSheet closed(0.0, 1.0, 0.0, 2.0, true, false);
  EXPECT_EQ(open.PointClassification(MbCartPoint(0.5, 1.0)), 1);
  EXPECT_EQ(open.PointClassification(MbCartPoint(r / 2, 1.0)), 0);
  EXPECT_EQ(open.PointClassification(MbCartPoint(-2 * r, 1.0)), -1);
  EXPECT_EQ(closed.PointClassification(MbCartPoint(-2 * r, 1.0)), 1);
  EXPECT_EQ(closed.PointClassification(MbCartPoint(1.0, 1.0)), 0);
  EXPECT_EQ(closed.PointClassification(MbCartPoint(0.5, 2.0 + 2 * r)), -1);
}

TEST(SurfaceDomain, DistanceToBorder) {
  FlatSheet s(0.0, 4.0, 0.0, 2.0);
  double eps = 0.0;
  // The centre of a 4 x 2 rectangle is 1 from the nearer v borders.
  EXPECT_DOUBLE_EQ(s.DistanceToBorder(MbCartPoint(2.0, 1.0), eps), 1.0);
  EXPECT_EQ(eps, Math3D::metricRegion);
  struct Case {
    double u, v, expected;
  } cases[] = {
      {-3.0, -4.0, -5.0},  // below-left: to corner (umin, vmin)
      {-3.0, 6.0, -5.0},   // above-left: to corner (umin, vmax)
      {7.0, -4.0, -5.0},   // below-right
      {7.0, 6.0, -5.0},    // above-right
      {-0.5, 1.0, -0.5},   // left
      {4.25, 1.0, -0.25},  // right
      {2.0, -0.75, -0.75}, // below
      {2.0, 3.5, -1.5},    // above
      {0.25, 1.0, 0.25},   // inside, nearest umin
      {3.0, 1.5, 0.5},     // inside, nearest vmax
      {0.0, 1.0, 0.0},     // on the border
      {4.0 + Math3D::metricRegion / 2, 0.5, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(s.DistanceToBorder(MbCartPoint(c.u, c.v), eps), c.expected) << c.u << " " << c.v;

  // Closed in u: no corner distances, and beyond u the point counts as inside.
  FlatSheet tube(0.0, 4.0, 0.0, 2.0, true, false);
  EXPECT_DOUBLE_EQ(tube.DistanceToBorder(MbCartPoint(-3.0, -4.0), eps), -4.0);
  EXPECT_DOUBLE_EQ(tube.DistanceToBorder(MbCartPoint(5.0, 1.0), eps), 1.0);
}

// ---- corners, sides and border contour ------------------------------------------------------------

TEST(SurfaceDomain, LimitPointsAreCyclic) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 2.0, -3.0, 4.0);
  const MbCartPoint corner[4] = {{-1.0, -3.0}, {2.0, -3.0}, {2.0, 4.0}, {-1.0, 4.0}};
  const int ks[] = {1, 2, 3, 4, 5, 0, -1, -4, -7, 9, 400000001, INT_MAX, INT_MIN, INT_MIN + 1};
  for (int k : ks) {
    const int index = static_cast<int>(((static_cast<long long>(k) - 1) % 4 + 4) % 4);
    MbCartPoint uv(99, 99);
    s.GetLimitPoint(k, uv);
    ExpectPoint(uv, corner[index], 0.0);
    MbCartPoint3D p;
    s.GetLimitPoint(k, p);
    ExpectPoint(p, testkit::At(s, corner[index].x, corner[index].y), Math3D::lengthEpsilon);
    ExpectPoint(s.GetLimitPoint(k), p, 0.0);
  }
  MbCartPoint a, b;
  s.GetLimitPoint(5, a);
  s.GetLimitPoint(1, b);
  ExpectPoint(a, b, 0.0);
  s.GetLimitPoint(0, a);
  s.GetLimitPoint(4, b);
  ExpectPoint(a, b, 0.0);
}

TEST(SurfaceDomain, SegmentsRunCounterClockwise) {
  FlatSheet s(1.0, 3.0, -1.0, 2.0);
  struct Case {
    int k;
    MbCartPoint from, to;
  } cases[] = {
      {0, {1.0, -1.0}, {3.0, -1.0}}, // bottom
      {1, {3.0, -1.0}, {3.0, 2.0}},  // right
      {2, {3.0, 2.0}, {1.0, 2.0}},   // top
      {3, {1.0, 2.0}, {1.0, -1.0}},  // left
      {4, {1.0, -1.0}, {3.0, -1.0}}, {-1, {1.0, 2.0}, {1.0, -1.0}}, {INT_MAX, {1.0, 2.0}, {1.0, -1.0}},
  };
  for (const Case& c : cases) {
    Owned<MbLineSegment> forward(s.MakeSegment(c.k, true));
    Owned<MbLineSegment> backward(s.MakeSegment(c.k, false));
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(backward, nullptr);
    EXPECT_EQ(forward->GetUseCount(), 0);
    ExpectPoint(forward->GetPoint1(), c.from, 0.0);
    ExpectPoint(forward->GetPoint2(), c.to, 0.0);
    ExpectPoint(backward->GetPoint1(), c.to, 0.0);
    ExpectPoint(backward->GetPoint2(), c.from, 0.0);
  }
}

TEST(SurfaceDomain, ContourIsClosedAndStartsAtTheFirstCorner) {
  FlatSheet s(1.0, 3.0, -1.0, 2.0);
  const MbCartPoint c0(1.0, -1.0), c1(3.0, -1.0), c2(3.0, 2.0), c3(1.0, 2.0);
  struct Case {
    bool sense;
    MbCartPoint path[5];
    double area; // signed, positive counter-clockwise
  } cases[] = {
      {true, {c0, c1, c2, c3, c0}, 6.0},
      {false, {c0, c3, c2, c1, c0}, -6.0},
  };
  for (const Case& c : cases) {
    Owned<MbContour> contour(s.MakeContour(c.sense));
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(contour->GetUseCount(), 0);
    EXPECT_TRUE(contour->IsClosed());
    ASSERT_EQ(contour->GetSegmentsCount(), 4u);
    double area = 0.0;
    for (size_t i = 0; i < 4; ++i) {
      const MbCurve2D* seg = contour->GetSegment(i);
      ASSERT_EQ(seg->IsA(), mt_LineSegment);
      ExpectPoint(StartOf(*seg), c.path[i], 0.0);
      ExpectPoint(EndOf(*seg), c.path[i + 1], 0.0);
      area += 0.5 * (c.path[i].x * c.path[i + 1].y - c.path[i + 1].x * c.path[i].y);
    }
    EXPECT_DOUBLE_EQ(area, c.area);
    ExpectPoint(StartOf(*contour), c0, 0.0);
  }
}

TEST(SurfaceDomain, MakeCurveMeasuresLengthInTheParameterPlane) {
  struct Case {
    double uspan;
    int a, b;
    int kind;
    double length;
  } cases[] = {
      {1.0, 1, 2, mt_LineSegment, 1.0},  {3.0, 1, 2, mt_ReparamCurve, 3.0},
      {3.0, 2, 1, mt_ReparamCurve, 3.0}, {4.0, 1, 3, mt_ReparamCurve, 5.0}, // the diagonal of 4 x 3
      {3.0, 5, 2, mt_ReparamCurve, 3.0},                                    // corners taken cyclically
      {1.0, 4, 3, mt_LineSegment, 1.0},
  };
  for (const Case& c : cases) {
    FlatSheet s(2.0, 2.0 + c.uspan, 1.0, 4.0);
    Owned<MbCurve2D> curve(s.MakeCurve(c.a, c.b));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetUseCount(), 0);
    EXPECT_EQ(curve->IsA(), c.kind) << c.uspan << " " << c.a << c.b;
    EXPECT_EQ(curve->GetTMin(), 0.0);
    EXPECT_NEAR(curve->GetTMax(), c.length, Math3D::paramEpsilon);
    MbCartPoint a, b;
    s.GetLimitPoint(c.a, a);
    s.GetLimitPoint(c.b, b);
    ExpectPoint(StartOf(*curve), a, Math3D::paramEpsilon);
    ExpectPoint(EndOf(*curve), b, Math3D::paramEpsilon);
    // The parameter is the length along the segment.
    ExpectPoint(testkit::At(*curve, 0.5 * c.length), (a + b) / 2.0, Math3D::paramEpsilon);
  }
}

// ---- the side of a space point ------------------------------------------------------------------

TEST(SurfaceDomain, PointRelativeOnTheNormalSide) {
  // The tube's normal Pu x Pv points outwards.
  ProjectedTube tube(2.0, -1.0, 1.0);
  const double a = 0.7;
  auto radial = [&](double r, double z) { return MbCartPoint3D(r * std::cos(a), r * std::sin(a), z); };
  const double tiny = 0.5 * detail::kFixedAngleRegion, small = 10.0 * detail::kFixedAngleRegion;
  struct Case {
    double r, z;
    int expected;
  } cases[] = {
      {3.0, 0.0, 1},        {1.0, 0.5, -1},        {2.0, 0.25, 0},         {2.0 + tiny, 0.0, 0},
      {2.0 - tiny, 0.0, 0}, {2.0 + small, 0.0, 1}, {2.0 - small, 0.0, -1}, {1000.0, 0.5, 1},
      {0.5, 0.0, -1},       {2.0 + small, 5.0, 1}, // beyond vmax: the extended foot
  };
  for (const Case& c : cases)
    EXPECT_EQ(tube.PointRelative(radial(c.r, c.z)), c.expected) << c.r << " " << c.z;
}

TEST(SurfaceDomain, PointRelativeKeepsAFailedProjectionsFoot) {
  // The projection's answer is not asked: the foot it leaves decides.
  ProjectedTube tube(2.0, -1.0, 1.0);
  tube.answer = false;
  EXPECT_EQ(tube.PointRelative(MbCartPoint3D(0.0, 3.0, 0.0)), 1);
  EXPECT_EQ(tube.PointRelative(MbCartPoint3D(0.0, -1.0, 0.0)), -1);
}

// A sheet whose projection fails and always leaves the foot (0, 0).
class FixedFootSheet : public FlatSheet {
public:
  FixedFootSheet() : FlatSheet(-1.0, 1.0, -1.0, 1.0) {}
  bool NearPointProjection(const MbCartPoint3D&, double& u, double& v, bool) const override {
    u = 0.0;
    v = 0.0;
    return false;
  }
};

TEST(SurfaceDomain, PointRelativeFarAwayTestsTheAngle) {
  // Within unit distance of the foot the height decides, beyond it the angle to the surface.
  FixedFootSheet s;
  struct Case {
    MbCartPoint3D p;
    int expected;
  } cases[] = {
      {{0.0, 0.0, 0.5e-6}, 0},  {{0.0, 0.0, 1e-5}, 1},   {{0.5, 0.25, -1e-5}, -1},
      {{1000.0, 0.0, 1e-4}, 0}, {{1000.0, 0.0, 0.1}, 1}, {{0.0, -1000.0, -0.1}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(s.PointRelative(c.p), c.expected) << c.p.x << " " << c.p.z;
}

// ---- crossings with the border and pieces of a curve ----------------------------------------------

TEST(SurfaceDomain, OpenSurfaceGivesTheWholeCurve) {
  TestParaboloid s(0.5, -0.25, 0.3, 0.0, 1.0, 0.0, 1.0);
  MbLineSegment segment(MbCartPoint(-2.0, 0.5), MbCartPoint(3.0, 0.75));
  SArray<double> params;
  SArray<MbVector> shifts;
  EXPECT_EQ(s.CurveClassification(segment, params, shifts), 2);
  ASSERT_EQ(params.Count(), 2u);
  ASSERT_EQ(shifts.Count(), 2u);
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[1], 1.0);
  ExpectVector(shifts[0], 0.0, 0.0, 0.0);
  ExpectVector(shifts[1], 0.0, 0.0, 0.0);
}

TEST(SurfaceDomain, SeamSplitsTheCurve) {
  TestTube tube(1.0, 0.0, 0.0, -1.0, 1.0);
  MbLineSegment segment(MbCartPoint(-1.0, 0.25), MbCartPoint(1.0, 0.25));
  SArray<double> params;
  SArray<MbVector> shifts;
  EXPECT_EQ(tube.CurveClassification(segment, params, shifts), 4);
  ASSERT_EQ(params.Count(), 4u);
  ASSERT_EQ(shifts.Count(), 4u);
  const double expected[4] = {0.0, 0.5, 0.5, 1.0};
  const MbVector shift[4] = {{kTwoPi, 0.0}, {kTwoPi, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_NEAR(params[i], expected[i], Math3D::paramEpsilon) << i;
    ExpectVector(shifts[i], shift[i].x, shift[i].y, 0.0);
  }
  // Each piece moved by its shift lies in the rectangle.
  for (unsigned i = 0; i < 4; i += 2) {
    for (int k = 0; k <= 10; ++k) {
      const MbCartPoint p =
          testkit::At(segment, params[i] + (params[i + 1] - params[i]) * k / 10.0) + shift[i];
      EXPECT_GE(p.x, -Math3D::paramEpsilon);
      EXPECT_LE(p.x, kTwoPi + Math3D::paramEpsilon);
    }
  }
}

TEST(SurfaceDomain, ShiftsAreWholePeriods) {
  // A piece two periods to the left needs two periods; one leaving the seam at umax outwards goes
  // on at the umin side.
  TestTube tube(1.0, 0.0, 0.0, -1.0, 1.0);
  struct Case {
    MbCartPoint a, b;
    std::vector<double> params;
    std::vector<double> shifts; // u components
  } cases[] = {
      {{-10.0, 0.0}, {-9.0, 0.0}, {0.0, 1.0}, {2 * kTwoPi, 2 * kTwoPi}},
      {{15.0, 0.0}, {14.0, 0.5}, {0.0, 1.0}, {-2 * kTwoPi, -2 * kTwoPi}},
      {{kTwoPi - 1.0, 0.0}, {kTwoPi + 1.0, 0.0}, {0.0, 0.5, 0.5, 1.0}, {0.0, 0.0, -kTwoPi, -kTwoPi}},
      {{detail::kPi, 0.0},
       {-5.0 * detail::kPi, 0.0}, // crosses u = 0, -2 pi and -4 pi
       {0.0, 1.0 / 6.0, 1.0 / 6.0, 0.5, 0.5, 5.0 / 6.0, 5.0 / 6.0, 1.0},
       {0.0, 0.0, kTwoPi, kTwoPi, 2 * kTwoPi, 2 * kTwoPi, 3 * kTwoPi, 3 * kTwoPi}},
  };
  for (const Case& c : cases) {
    MbLineSegment segment(c.a, c.b);
    SArray<double> params;
    SArray<MbVector> shifts;
    tube.CurveClassification(segment, params, shifts);
    ASSERT_EQ(params.Count(), c.params.size()) << c.a.x;
    ASSERT_EQ(shifts.Count(), c.params.size());
    for (unsigned i = 0; i < params.Count(); ++i) {
      EXPECT_NEAR(params[i], c.params[i], Math3D::paramEpsilon) << c.a.x << " " << i;
      EXPECT_NEAR(shifts[i].x, c.shifts[i], Math3D::lengthEpsilon) << c.a.x << " " << i;
      EXPECT_EQ(shifts[i].y, 0.0);
    }
  }
}

TEST(SurfaceDomain, BorderIntersectionLeavesTheCallersEntries) {
  TestTube tube(1.0, 0.0, 0.0, -1.0, 1.0);
  MbLineSegment segment(MbCartPoint(-1.0, 0.25), MbCartPoint(1.0, 0.25));
  SArray<double> params;
  SArray<MbVector> shifts;
  params.Add(7.0);
  params.Add(0.5); // equal to the crossing: neither removed nor merged
  params.Add(-3.0);
  shifts.Add(MbVector(9.0, 9.0));
  shifts.Add(MbVector(8.0, 8.0));
  shifts.Add(MbVector(7.0, 7.0));
  EXPECT_EQ(tube.SurfaceBorderIntersection(segment, params, shifts), 1);
  ASSERT_EQ(params.Count(), 4u);
  EXPECT_EQ(params[0], 7.0);
  EXPECT_EQ(params[1], 0.5);
  EXPECT_EQ(params[2], -3.0);
  EXPECT_NEAR(params[3], 0.5, Math3D::paramEpsilon);
  // One shift per parameter appended.
  ASSERT_EQ(shifts.Count(), 4u);
  ExpectVector(shifts[0], 9.0, 9.0, 0.0);
  ExpectVector(shifts[1], 8.0, 8.0, 0.0);
  ExpectVector(shifts[2], 7.0, 7.0, 0.0);
  ExpectVector(shifts[3], 0.0, 0.0, 0.0);

  // The pieces go after what the arrays held, the same as into empty arrays.
  SArray<double> fresh;
  SArray<MbVector> freshShifts;
  tube.CurveClassification(segment, fresh, freshShifts);
  const int n = tube.CurveClassification(segment, params, shifts);
  EXPECT_EQ(n, static_cast<int>(params.Count()));
  ASSERT_EQ(params.Count(), 4u + fresh.Count());
  ASSERT_EQ(shifts.Count(), 4u + freshShifts.Count());
  EXPECT_EQ(params[0], 7.0);
  EXPECT_EQ(params[2], -3.0);
  for (unsigned i = 0; i < fresh.Count(); ++i) {
    EXPECT_EQ(params[4 + i], fresh[i]);
    ExpectVector(shifts[4 + i], freshShifts[i].x, freshShifts[i].y, 0.0);
  }
}

TEST(SurfaceDomain, TouchingDirectionOfZeroSpanEnds) {
  // Closed in u over a span of 0: no period to step by, so the direction counts as open.
  FlatSheet s(1.0, 1.0, 0.0, 2.0, true, false);
  MbLineSegment segment(MbCartPoint(-3.0, 1.0), MbCartPoint(5.0, 1.0));
  SArray<double> params;
  SArray<MbVector> shifts;
  EXPECT_EQ(s.SurfaceBorderIntersection(segment, params, shifts), 1);
  ASSERT_EQ(params.Count(), 1u);
  EXPECT_NEAR(params[0], 0.5, Math3D::paramEpsilon);
  ASSERT_EQ(shifts.Count(), 1u);
  ExpectVector(shifts[0], 0.0, 0.0, 0.0);
  params.Flush();
  shifts.Flush();
  // Split at the crossing, no piece shifted.
  EXPECT_EQ(s.CurveClassification(segment, params, shifts), 4);
  ASSERT_EQ(shifts.Count(), 4u);
  for (const MbVector& shift : shifts) ExpectVector(shift, 0.0, 0.0, 0.0);
}

TEST(SurfaceDomain, TangentContactsAreDropped) {
  // A circle touching u = 0 from inside, and one lying along nothing but touching v = vmax.
  FlatSheet s(0.0, 4.0, 0.0, 2.0, true, true);
  MbCircle touchingU(MbCartPoint(1.0, 1.0), 1.0 - 1e-13);
  MbCircle touchingV(MbCartPoint(2.0, 1.5), 0.5);
  SArray<double> params;
  SArray<MbVector> shifts;
  EXPECT_EQ(s.SurfaceBorderIntersection(touchingU, params, shifts), 0);
  EXPECT_EQ(s.SurfaceBorderIntersection(touchingV, params, shifts), 0);
  EXPECT_EQ(params.Count(), 0u);
  EXPECT_EQ(shifts.Count(), 0u);
}

// The crossings of a curve with the lines x = c (or y = c) for every c of `lines`, found by dense
// sampling: a sign change between two samples is refined by bisection.
std::vector<double> SampledCrossings(const MbCurve2D& c, const std::vector<double>& lines, bool vertical) {
  std::vector<double> out;
  const int n = 5000;
  const double a = c.GetTMin(), b = c.GetTMax();
  for (double line : lines) {
    auto f = [&](double t) {
      const MbCartPoint p = testkit::At(c, t);
      return (vertical ? p.x : p.y) - line;
    };
    for (int i = 0; i < n; ++i) {
      double lo = a + (b - a) * i / n, hi = a + (b - a) * (i + 1) / n;
      if (f(lo) == 0.0) out.push_back(lo);
      if ((f(lo) < 0.0) == (f(hi) < 0.0) || f(hi) == 0.0) continue;
      for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        ((f(lo) < 0.0) == (f(mid) < 0.0) ? lo : hi) = mid;
      }
      out.push_back(0.5 * (lo + hi));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SurfaceDomain, CrossingsAgreeWithSampling) {
  // Random circles and segments over a tube (touching in u, period 2 pi) and an open sheet: every
  // crossing with the border lines (and, on the tube, their periodic copies) and nothing more.
  std::mt19937 rng(20261226);
  std::uniform_real_distribution<double> centre(-8.0, 14.0), height(-1.5, 1.5), radius(0.2, 9.0);
  TestTube tube(1.0, 0.0, 0.0, -1.0, 1.0);
  FlatSheet sheet(0.0, kTwoPi, -1.0, 1.0);
  for (int trial = 0; trial < 60; ++trial) {
    const bool circle = trial % 2 == 0;
    Owned<MbCurve2D> curve(
        circle ? static_cast<MbCurve2D*>(new MbCircle(MbCartPoint(centre(rng), height(rng)), radius(rng)))
               : new MbLineSegment(MbCartPoint(centre(rng), height(rng)),
                                   MbCartPoint(centre(rng), height(rng))));
    for (const MbSurface* s : {static_cast<const MbSurface*>(&tube), static_cast<const MbSurface*>(&sheet)}) {
      const bool periodic = s == &tube;
      std::vector<double> ulines = {0.0, kTwoPi};
      if (periodic)
        for (int k = -4; k <= 5; ++k)
          if (k != 0 && k != 1) ulines.push_back(k * kTwoPi);
      std::vector<double> expected = SampledCrossings(*curve, ulines, true);
      std::vector<double> across = SampledCrossings(*curve, {-1.0, 1.0}, false);
      expected.insert(expected.end(), across.begin(), across.end());
      std::sort(expected.begin(), expected.end());
      SArray<double> params;
      SArray<MbVector> shifts;
      const int n = s->SurfaceBorderIntersection(*curve, params, shifts);
      ASSERT_EQ(static_cast<size_t>(n), expected.size()) << "trial " << trial << " periodic " << periodic;
      ASSERT_EQ(shifts.Count(), params.Count());
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(params[i], expected[i], Math3D::paramRegion) << "trial " << trial << " " << i;
        if (i > 0) {
          EXPECT_LT(params[i - 1], params[i]);
        }
        // On the tube the shift brings the crossing into the rectangle, by whole periods; the
        // open sheet shifts nothing.
        EXPECT_EQ(shifts[i].y, 0.0);
        if (!periodic) {
          EXPECT_EQ(shifts[i].x, 0.0);
          continue;
        }
        const MbCartPoint p = testkit::At(*curve, params[i]) + shifts[i];
        EXPECT_GE(p.x, -Math3D::paramEpsilon);
        EXPECT_LE(p.x, kTwoPi + Math3D::paramEpsilon);
        const double periods = shifts[i].x / kTwoPi;
        EXPECT_NEAR(periods, std::round(periods), Math3D::lengthEpsilon);
      }
    }
  }
}

} // namespace
