// Curve against curve and against a plane, on test curves whose meeting points are known, and the
// nearest points of seeded random curves of every kind against a brute-force search.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/spiral.h"
#include "vw3curve/freeform/polyline3d.h"

namespace {

const double kPi = 3.141592653589793;

double PairDistance(MbCurve3D& a, MbCurve3D& b, double t1, double t2) {
  return a.PointOn(t1).DistanceToPoint(b.PointOn(t2));
}

} // namespace

TEST(CurveCurve, CrossingLinesMeetOnce) {
  TestStraight3D a(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), -1.0, 2.0);
  TestStraight3D b(MbCartPoint3D(0.5, -1, 0), MbVector3D(0, 1, 0), 0.0, 3.0);
  SArray<double> t1s, t2s;
  EXPECT_EQ(a.CurveIntersection(b, t1s, t2s), 1);
  ASSERT_EQ(t1s.Count(), 1u);
  ASSERT_EQ(t2s.Count(), 1u);
  EXPECT_NEAR(t1s[0], 0.5, 1e-10);
  EXPECT_NEAR(t2s[0], 1.0, 1e-10);
  // Again with the same arrays: the pair is held already.
  EXPECT_EQ(a.CurveIntersection(b, t1s, t2s), 1);
  EXPECT_EQ(t2s.Count(), 1u);
}

TEST(CurveCurve, SkewLinesCrossAtTheirCommonPerpendicular) {
  TestStraight3D a(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), -1.0, 2.0);
  TestStraight3D b(MbCartPoint3D(0.5, -1, 1), MbVector3D(0, 1, 0), 0.0, 3.0);
  SArray<double> t1s, t2s;
  EXPECT_EQ(a.CurveIntersection(b, t1s, t2s), 0);
  EXPECT_EQ(t2s.Count(), 0u);
  EXPECT_EQ(a.CurveCrossing(b, t1s, t2s), 1);
  ASSERT_EQ(t2s.Count(), 1u);
  EXPECT_NEAR(t1s[0], 0.5, 1e-10);
  EXPECT_NEAR(t2s[0], 1.0, 1e-10);
  EXPECT_NEAR(PairDistance(a, b, t1s[0], t2s[0]), 1.0, 1e-12);

  // The pair refinement reports the stationary pair of the distance as found.
  double t1 = 0.0, t2 = 0.0;
  EXPECT_EQ(a.CurveIntersectNewton(b, Math3D::metricEpsilon, 16, t1, t2, false, false), 1);
  EXPECT_NEAR(t1, 0.5, 1e-10);
  EXPECT_NEAR(t2, 1.0, 1e-10);
  // Two straight pieces cannot be refined to a tangency.
  t1 = 0.0;
  t2 = 0.0;
  EXPECT_EQ(a.CurveTangentNewton(b, Math3D::metricEpsilon, 16, t1, t2, false, false), -1);
}

TEST(CurveCurve, CircleAndChordMeetTwice) {
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  TestStraight3D chord(MbCartPoint3D(-2, 0.5, 0), MbVector3D(1, 0, 0), 0.0, 4.0);
  const double s = std::sqrt(0.75);
  SArray<double> t1s, t2s;
  EXPECT_EQ(circle.CurveIntersection(chord, t1s, t2s), 2);
  ASSERT_EQ(t1s.Count(), 2u);
  for (unsigned k = 0; k < 2; ++k) {
    bool right = std::fabs(t1s[k] - kPi / 6) < 1e-9;
    bool left = std::fabs(t1s[k] - 5 * kPi / 6) < 1e-9;
    EXPECT_TRUE(right || left) << t1s[k];
    EXPECT_NEAR(t2s[k], right ? 2.0 + s : 2.0 - s, 1e-9);
  }

  // The crossings hold the two meetings first, then any closest approach, by distance.
  SArray<double> c1, c2;
  int n = circle.CurveCrossing(chord, c1, c2);
  ASSERT_GE(n, 2);
  ASSERT_EQ(c2.Count(), c1.Count());
  double prev = 0.0;
  for (unsigned k = 0; k < c1.Count(); ++k) {
    double d = PairDistance(circle, chord, c1[k], c2[k]);
    EXPECT_GE(d, prev);
    prev = d;
    if (k < 2) {
      EXPECT_LT(d, Math3D::metricEpsilon);
    }
  }
  // Again: nothing new, the order kept.
  EXPECT_EQ(circle.CurveCrossing(chord, c1, c2), n);
}

TEST(CurveCurve, TangencyOfACircleAndALine) {
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  TestStraight3D line(MbCartPoint3D(-2, 1, 0), MbVector3D(1, 0, 0), 0.0, 4.0);
  double t1 = 1.4, t2 = 1.9;
  EXPECT_EQ(circle.CurveTangentNewton(line, Math3D::metricEpsilon, 16, t1, t2, false, false), 1);
  EXPECT_NEAR(t1, kPi / 2, 1e-6);
  EXPECT_NEAR(t2, 2.0, 1e-6);
}

TEST(CurveCurve, NearestPointsAndDistance) {
  // A line above and beside a unit circle: nearest at the top of the circle, distance sqrt 8.
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  TestStraight3D line(MbCartPoint3D(-3, 3, 2), MbVector3D(1, 0, 0), 0.0, 6.0);
  double t1 = -1.0, t2 = -1.0, dist = -1.0;
  EXPECT_NE(circle.NearestPoints(line, t1, t2, false, false, dist), -1);
  EXPECT_NEAR(t1, kPi / 2, 1e-7);
  EXPECT_NEAR(t2, 3.0, 1e-7);
  EXPECT_NEAR(dist, std::sqrt(8.0), 1e-12);
  EXPECT_NEAR(circle.DistanceToCurve(line, t1, t2), std::sqrt(8.0), 1e-12);

  // Parallel lines: the pair refinement fails, the outputs are set all the same.
  TestStraight3D a(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), 0.0, 1.0);
  TestStraight3D b(MbCartPoint3D(0, 1, 0), MbVector3D(1, 0, 0), 0.0, 1.0);
  t1 = t2 = dist = -7.0;
  EXPECT_EQ(a.NearestPoints(b, t1, t2, false, false, dist), -1);
  EXPECT_NEAR(dist, 1.0, 1e-12);
  EXPECT_NEAR(PairDistance(a, b, t1, t2), 1.0, 1e-12);
  EXPECT_NEAR(t1, t2, 1e-9);
  // The pair refinement itself: singular on parallel lines, it hands over to the tangency
  // refinement from the start values, which refuses two straight pieces at once.
  double s1 = 0.25, s2 = 0.75;
  EXPECT_EQ(a.CurveIntersectNewton(b, Math3D::metricEpsilon, 16, s1, s2, false, false), -1);
  EXPECT_EQ(s1, 0.25);
  EXPECT_EQ(s2, 0.75);
}

TEST(CurveCurve, DistanceToPlace) {
  // A helix that rises through the plane z = 1 at t = 2.
  TestHelix3D helix(1.0, 0.5, 0.0, 6.0);
  MbPlacement3D plane;
  plane.SetOrigin(MbCartPoint3D(0, 0, 1));
  double t = -1.0, angle = 0.0;
  EXPECT_EQ(helix.DistanceToPlace(plane, t, angle), 0.0);
  EXPECT_NEAR(t, 2.0, 1e-9);
  EXPECT_NEAR(angle, -std::asin(0.5 / std::sqrt(1.25)), 1e-9);

  // A circle parallel to the plane: the constant distance, the tangent parallel to the plane.
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  MbPlacement3D high;
  high.SetOrigin(MbCartPoint3D(5, 5, 2));
  EXPECT_NEAR(circle.DistanceToPlace(high, t, angle), 2.0, 1e-15);
  EXPECT_NEAR(angle, 0.0, 1e-15);

  // A parabola that bends away from the plane y = -1: nearest at its vertex.
  TestParabola3D par(1.0, -2.0, 2.5);
  MbPlacement3D side;
  side.Init(MbCartPoint3D(0, -1, 0), MbVector3D(0, 1, 0), MbVector3D(1, 0, 0), false);
  EXPECT_NEAR(par.DistanceToPlace(side, t, angle), 1.0, 1e-12);
  EXPECT_NEAR(t, 0.0, 1e-7);
}

namespace {

// ---- Nearest points against a brute-force search ------------------------------------------------

// Uniform draws from a seed: the top 53 bits of a 64-bit Mersenne twister, the same on every machine.
class Draws {
public:
  explicit Draws(uint64_t seed) : gen_(seed) {}
  double In(double a, double b) { return a + (b - a) * (double(gen_() >> 11) * 0x1.0p-53); }
  MbCartPoint3D Point(double r) { return MbCartPoint3D(In(-r, r), In(-r, r), In(-r, r)); }
  // A direction of length at least 0.5 (uniform in a cube otherwise).
  MbVector3D Direction() {
    for (;;) {
      MbVector3D v(In(-1, 1), In(-1, 1), In(-1, 1));
      if (v.Length() >= 0.5) return v;
    }
  }

private:
  std::mt19937_64 gen_;
};

// The kinds the random pairs are drawn from: open ones first, then closed ones.
enum Kind { kSegment, kArc, kNurbs, kPolyline, kConeSpiral, kCircle, kClosedPolyline, kClosedNurbs, kKinds };
const char* const kKindNames[kKinds] = {"segment",     "arc",    "nurbs",           "polyline",
                                        "cone spiral", "circle", "closed polyline", "closed nurbs"};

std::unique_ptr<MbCurve3D> RandomCurve(Draws& d, int kind) {
  const MbCartPoint3D c = d.Point(1.5);
  std::vector<MbCartPoint3D> pts;
  for (int i = 0; i < 6; ++i) pts.push_back(c + MbVector3D(d.Point(1.5) - MbCartPoint3D()));
  SArray<MbCartPoint3D> poly;
  for (int i = 0; i < 5; ++i) poly.Add(pts[size_t(i)]);
  switch (kind) {
  case kSegment:
    return std::make_unique<MbLineSegment3D>(pts[0], pts[1]);
  case kArc:
    return std::make_unique<MbArc3D>(c, d.Direction(), d.Direction(), d.In(0.5, 2.0), d.In(0.5, 5.5));
  case kNurbs:
    return std::unique_ptr<MbCurve3D>(UniformNurbs3D(4, false, pts));
  case kPolyline:
    return std::make_unique<MbPolyline3D>(poly, false);
  case kConeSpiral: {
    const MbPlacement3D pl(c, d.Direction(), d.Direction(), false);
    return std::make_unique<MbConeSpiral>(pl, d.In(0.3, 1.5), d.In(0.3, 1.5), d.In(0.5, 3.0), d.In(0.5, 1.5));
  }
  case kCircle:
    return std::make_unique<MbCircle3D>(c, d.Direction(), d.Direction(), d.In(0.5, 2.0));
  case kClosedPolyline:
    return std::make_unique<MbPolyline3D>(poly, true);
  default:
    return std::unique_ptr<MbCurve3D>(UniformNurbs3D(4, true, pts));
  }
}

double PointDistance(const MbCurve3D& a, const MbCurve3D& b, double t1, double t2) {
  MbCartPoint3D p, q;
  a.PointOn(t1, p);
  b.PointOn(t2, q);
  return p.DistanceToPoint(q);
}

// The smallest distance of two curves by brute force: a dense grid over both ranges, then a pattern
// search from each of the best few local minima of the grid (correcting evaluations only, so that
// no parameter leaves a range).
double BruteNearest(const MbCurve3D& a, const MbCurve3D& b) {
  const int n = 400, candidates = 6, rounds = 1000, fine = 3;
  const double a0 = a.GetTMin(), a1 = a.GetTMax(), b0 = b.GetTMin(), b1 = b.GetTMax();
  const double ha = (a1 - a0) / n, hb = (b1 - b0) / n;
  std::vector<MbCartPoint3D> pa(n + 1), pb(n + 1);
  for (int i = 0; i <= n; ++i) {
    double s = a0 + ha * i, u = b0 + hb * i;
    a.PointOn(s, pa[size_t(i)]);
    b.PointOn(u, pb[size_t(i)]);
  }
  std::vector<double> grid(size_t(n + 1) * size_t(n + 1));
  auto at = [&](int i, int j) -> double& { return grid[size_t(i) * size_t(n + 1) + size_t(j)]; };
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) at(i, j) = pa[size_t(i)].DistanceToPoint(pb[size_t(j)]);
  struct Seed {
    double d;
    int i, j;
  };
  std::vector<Seed> minima;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      bool lowest = true;
      for (int di = -1; di <= 1 && lowest; ++di)
        for (int dj = -1; dj <= 1 && lowest; ++dj) {
          int k = i + di, l = j + dj;
          if ((di != 0 || dj != 0) && k >= 0 && k <= n && l >= 0 && l <= n && at(k, l) < at(i, j))
            lowest = false;
        }
      if (lowest) minima.push_back({at(i, j), i, j});
    }
  std::sort(minima.begin(), minima.end(), [](const Seed& x, const Seed& y) { return x.d < y.d; });
  double best = minima.empty() ? 1e300 : minima.front().d;
  for (size_t k = 0; k < minima.size() && k < size_t(candidates); ++k) {
    double s = a0 + ha * minima[k].i, u = b0 + hb * minima[k].j, d = minima[k].d;
    // A pattern search: the step halves only when no point of the small grid around the best
    // pair is nearer, so that the search also follows a long narrow valley.
    double ra = ha, rb = hb;
    const double finest = Math3D::paramEpsilon * Math3D::paramEpsilon;
    for (int r = 0; r < rounds && (ra > ha * finest || rb > hb * finest); ++r) {
      double bs = s, bu = u;
      for (int p = -fine; p <= fine; ++p)
        for (int q = -fine; q <= fine; ++q) {
          double x = std::min(std::max(s + ra * p / fine, a0), a1);
          double y = std::min(std::max(u + rb * q / fine, b0), b1);
          double e = PointDistance(a, b, x, y);
          if (e < d) {
            d = e;
            bs = x;
            bu = y;
          }
        }
      if (bs == s && bu == u) {
        ra *= 0.5;
        rb *= 0.5;
      }
      s = bs;
      u = bu;
    }
    best = std::min(best, d);
  }
  return best;
}

// What NearestPoints without extensions promises: parameters in the ranges (a closed curve's within
// one period), the distance that of the points there, by either form of evaluation, and the global
// minimum within the metric tolerance.
void ExpectNearestPair(MbCurve3D& a, MbCurve3D& b, double truth, const std::string& what) {
  double t1 = -1e6, t2 = -1e6, dist = -1.0;
  a.NearestPoints(b, t1, t2, false, false, dist);
  EXPECT_GE(t1, a.GetTMin()) << what;
  EXPECT_LE(t1, a.GetTMax()) << what;
  EXPECT_GE(t2, b.GetTMin()) << what;
  EXPECT_LE(t2, b.GetTMax()) << what;
  MbCartPoint3D p, q;
  a._PointOn(t1, p);
  b._PointOn(t2, q);
  EXPECT_NEAR(p.DistanceToPoint(q), dist, Math3D::metricEpsilon) << what;
  EXPECT_NEAR(PointDistance(a, b, t1, t2), dist, Math3D::metricEpsilon) << what;
  EXPECT_LE(dist, truth + Math3D::metricRegion) << what;
  EXPECT_GE(dist, truth - Math3D::metricRegion) << what;
  double u1 = 0.0, u2 = 0.0;
  EXPECT_EQ(a.DistanceToCurve(b, u1, u2), dist) << what;
  EXPECT_EQ(u1, t1) << what;
  EXPECT_EQ(u2, t2) << what;
}

} // namespace

TEST(CurveCurveNearest, PairsNearestBeyondAnEndStayInRange) {
  // Each pair's lines or circles come closest beyond an end of one curve (or of both), so the
  // nearest points of the curves themselves lie at that end; the last pair is nearest at a corner.
  struct Case {
    const char* name;
    std::shared_ptr<MbCurve3D> a, b;
    double dist, t1, t2;
  };
  const MbArc3D quarter(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 1.0, kPi / 2);
  SArray<MbCartPoint3D> vee;
  vee.Add(MbCartPoint3D(-1, 2, 0));
  vee.Add(MbCartPoint3D(0, 1.5, 0));
  vee.Add(MbCartPoint3D(1, 2, 0));
  const Case cases[] = {
      {"segments, beyond the end of one",
       std::make_shared<MbLineSegment3D>(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)),
       std::make_shared<MbLineSegment3D>(MbCartPoint3D(2, -1, 1), MbCartPoint3D(2, 1, 1)), std::sqrt(2.0),
       1.0, 0.5},
      {"segments, beyond the ends of both",
       std::make_shared<MbLineSegment3D>(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)),
       std::make_shared<MbLineSegment3D>(MbCartPoint3D(2, 1, 0), MbCartPoint3D(3, 3, 0)), std::sqrt(2.0), 1.0,
       0.0},
      {"arc and segment, beyond the start of the arc", std::make_shared<MbArc3D>(quarter),
       std::make_shared<MbLineSegment3D>(MbCartPoint3D(1.5, -3, 0), MbCartPoint3D(1.5, -1, 0)),
       std::sqrt(1.25), 0.0, 1.0},
      {"polyline and circle, at the polyline's corner", std::make_shared<MbPolyline3D>(vee, false),
       std::make_shared<MbCircle3D>(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 1.0),
       0.5, 1.0, kPi / 2},
  };
  for (const Case& c : cases) {
    for (int order = 0; order < 2; ++order) {
      MbCurve3D& a = order == 0 ? *c.a : *c.b;
      MbCurve3D& b = order == 0 ? *c.b : *c.a;
      const std::string what = std::string(c.name) + (order == 0 ? "" : ", swapped");
      double t1 = -1e6, t2 = -1e6, dist = -1.0;
      a.NearestPoints(b, t1, t2, false, false, dist);
      EXPECT_NEAR(dist, c.dist, Math3D::metricRegion) << what;
      EXPECT_NEAR(order == 0 ? t1 : t2, c.t1, Math3D::paramRegion) << what;
      EXPECT_NEAR(order == 0 ? t2 : t1, c.t2, Math3D::paramRegion) << what;
      ExpectNearestPair(a, b, c.dist, what);
    }
  }
}

TEST(CurveCurveNearest, RandomPairsOfEveryKindAgreeWithBruteForce) {
  // Every ordered pair of kinds, four times, from one seed; the truth comes from the correcting
  // evaluations alone.
  Draws d(20261226);
  for (int round = 0; round < 4; ++round)
    for (int ka = 0; ka < kKinds; ++ka)
      for (int kb = 0; kb < kKinds; ++kb) {
        std::unique_ptr<MbCurve3D> a = RandomCurve(d, ka), b = RandomCurve(d, kb);
        ASSERT_TRUE(a && b);
        const std::string what =
            std::string(kKindNames[ka]) + " and " + kKindNames[kb] + ", round " + std::to_string(round);
        ExpectNearestPair(*a, *b, BruteNearest(*a, *b), what);
      }
}
