// The pair searches of a contour's segments with one curve are one pair search: they share one
// budget of walk intervals, sample pairs and refinements, and walk the other curve once, so that
// no count of segments multiplies the work of a damaged pair; well-formed pairs answer as the
// segments' own searches do.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/detail/pair_budget.h"
#include "vw3curve/curve/line_segment3d.h"

namespace {

// A damaged long curve: the line from the origin along (3, 4, 0) over [-1, 1] whose steps are
// 1e-9 (every walk over it reaches the cap), counting the steps it is asked for.
BadStepStraight3D DamagedLine() {
  return BadStepStraight3D(1e-9, MbCartPoint3D(0, 0, 0), MbVector3D(3, 4, 0), -1.0, 1.0);
}

MbCartPoint3D On(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// A contour of n straight segments zigzagging across that line, each crossing it at its middle.
MbContour3D* Zigzag(int n) {
  auto* c = new MbContour3D();
  auto vertex = [n](int k) {
    const double s = -0.9 + 1.8 * k / n, z = (k % 2 == 0) ? 0.01 : -0.01;
    return MbCartPoint3D(3 * s, 4 * s, z);
  };
  for (int k = 0; k < n; ++k) c->AddSegment(*new MbLineSegment3D(vertex(k), vertex(k + 1)), true);
  return c;
}

TEST(PairBudget, ContourOfManySegmentsWalksADamagedLongCurveOnce) {
  const int kSegments = 256;
  std::unique_ptr<MbContour3D> zigzag(Zigzag(kSegments));
  for (bool crossing : {false, true}) {
    SCOPED_TRACE(crossing ? "CurveCrossing" : "CurveIntersection");
    BadStepStraight3D line = DamagedLine();
    SArray<double> t1s, t2s;
    if (crossing)
      zigzag->CurveCrossing(line, t1s, t2s);
    else
      zigzag->CurveIntersection(line, t1s, t2s);
    // One walk of the line (each segment's own walk of it would take the cap again, 256 times).
    EXPECT_LE(line.deviationSteps, long(detail::kMaxJointWalkIntervals));
    ASSERT_EQ(t1s.Count(), t2s.Count());
    EXPECT_GT(t1s.Count(), 0u);
    if (!crossing) {
      for (unsigned k = 0; k < t1s.Count(); ++k) {
        EXPECT_LE(On(*zigzag, t1s[k]).DistanceToPoint(On(line, t2s[k])), Math3D::metricRegion) << k;
      }
    }
  }
}

// A search of its own walks the other curve once for its samples (and once more to measure it).
TEST(PairBudget, ASearchOfItsOwnWalksTheOtherCurveOnce) {
  MbLineSegment3D across(MbCartPoint3D(-1, 0, 0.5), MbCartPoint3D(1, 0, -0.5));
  BadStepStraight3D line = DamagedLine();
  SArray<double> t1s, t2s;
  across.CurveIntersection(line, t1s, t2s);
  EXPECT_LE(line.deviationSteps, 2 * long(detail::kMaxWalkIntervals));
  EXPECT_EQ(t1s.Count(), 1u);
  line.deviationSteps = 0;
  double t1 = 0.0, t2 = 0.0, dist = 1.0;
  across.NearestPoints(line, t1, t2, false, false, dist);
  EXPECT_LE(line.deviationSteps, long(detail::kMaxWalkIntervals));
  EXPECT_LE(dist, Math3D::metricRegion);
}

// The searches of a contour's segments as they ran before they shared a budget: each segment's
// own search, its pairs moved to contour parameters and left out when a pair held lies within
// both regions.
void SegmentBySegment(MbContour3D& contour, MbCurve3D& other, bool crossing, SArray<double>& t1s,
                      SArray<double>& t2s) {
  const double tr1 = contour.GetTRegion(), tr2 = other.GetTRegion();
  double start = 0.0;
  for (unsigned i = 0; i < contour.GetSegmentsCount(); ++i) {
    MbCurve3D& s = *contour.GetSegment(i);
    SArray<double> s1, s2;
    if (crossing)
      s.CurveCrossing(other, s1, s2);
    else
      s.CurveIntersection(other, s1, s2);
    for (unsigned k = 0; k < s1.Count() && k < s2.Count(); ++k) {
      const double T = start + (s1[k] - s.GetTMin()), u = s2[k];
      bool present = false;
      for (unsigned m = 0; m < t1s.Count() && !present; ++m)
        present = std::fabs(T - t1s[m]) <= tr1 && std::fabs(u - t2s[m]) <= tr2;
      if (!present) {
        t1s.Add(T);
        t2s.Add(u);
      }
    }
    start += s.GetTMax() - s.GetTMin();
  }
}

// Seeded contours of straight and helical pieces against helices and segments: the joint search
// finds exactly the pairs of the segments' own searches, and its nearest pair is no farther than
// the nearest of dense samples of both curves.
TEST(PairBudget, WellFormedContoursAnswerAsTheirSegmentsDo) {
  std::mt19937 rng(146);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  auto point = [&] { return MbCartPoint3D(u(rng), u(rng), u(rng)); };
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    MbContour3D contour;
    const int n = 2 + trial % 6;
    // Joined pieces: a helical piece is reached by a straight one from the last end.
    MbCartPoint3D last = point();
    for (int k = 0; k < n; ++k) {
      if (k % 3 == 2) {
        auto* h = new TestHelix3D(0.5 + 0.2 * (u(rng) + 2.0), 0.2 * u(rng), 0.0, 3.0 + u(rng));
        h->Move(MbVector3D(u(rng), u(rng), u(rng)));
        contour.AddSegment(*new MbLineSegment3D(last, On(*h, h->GetTMin())), true);
        contour.AddSegment(*h, true);
        last = On(*h, h->GetTMax());
      } else {
        const MbCartPoint3D next = point();
        contour.AddSegment(*new MbLineSegment3D(last, next), true);
        last = next;
      }
    }
    std::unique_ptr<MbCurve3D> other;
    if (trial % 2 == 0) {
      auto* h = new TestHelix3D(1.0 + 0.3 * u(rng), 0.3 * u(rng), -4.0, 4.0);
      h->Move(MbVector3D(0.3 * u(rng), 0.3 * u(rng), 0.3 * u(rng)));
      other.reset(h);
    } else {
      const MbCartPoint3D a = point(), b = point();
      other.reset(new MbLineSegment3D(MbCartPoint3D(2 * a.x, 2 * a.y, 2 * a.z),
                                      MbCartPoint3D(2 * b.x, 2 * b.y, 2 * b.z)));
    }
    for (bool crossing : {false, true}) {
      SArray<double> a1, a2, b1, b2;
      if (crossing)
        contour.CurveCrossing(*other, a1, a2);
      else
        contour.CurveIntersection(*other, a1, a2);
      SegmentBySegment(contour, *other, crossing, b1, b2);
      if (crossing) {
        // The contour orders its crossings by distance: compare as sets of pairs.
        ASSERT_EQ(a1.Count(), b1.Count()) << crossing;
        for (unsigned k = 0; k < b1.Count(); ++k) {
          bool found = false;
          for (unsigned m = 0; m < a1.Count() && !found; ++m) found = a1[m] == b1[k] && a2[m] == b2[k];
          EXPECT_TRUE(found) << k;
        }
      } else {
        ASSERT_EQ(a1.Count(), b1.Count());
        for (unsigned k = 0; k < b1.Count(); ++k) {
          EXPECT_EQ(a1[k], b1[k]) << k;
          EXPECT_EQ(a2[k], b2[k]) << k;
        }
      }
    }
    double t1 = 0.0, t2 = 0.0, dist = -1.0;
    contour.NearestPoints(*other, t1, t2, false, false, dist);
    const int kDense = 1500;
    std::vector<MbCartPoint3D> dense;
    for (int j = 0; j <= kDense; ++j)
      dense.push_back(On(*other, other->GetTMin() + (other->GetTMax() - other->GetTMin()) * j / kDense));
    double brute = 1e300;
    for (int i = 0; i <= kDense; ++i) {
      const MbCartPoint3D p = On(contour, contour.GetTMax() * i / kDense);
      for (const MbCartPoint3D& q : dense) brute = std::fmin(brute, p.DistanceToPoint(q));
    }
    EXPECT_LE(dist, brute + Math3D::metricRegion);
    EXPECT_NEAR(On(contour, t1).DistanceToPoint(On(*other, t2)), dist, Math3D::metricRegion);
  }
}

// A search of its own has a fresh budget whatever ran before it; one run for a part draws on the
// compound search's, and past a spent budget it finds nothing.
TEST(PairBudget, ScopesShareTheOutermostBudget) {
  MbLineSegment3D a(MbCartPoint3D(-1, 0, 0), MbCartPoint3D(1, 0, 0)),
      b(MbCartPoint3D(0, -1, 0), MbCartPoint3D(0, 1, 0));
  {
    detail::PairScope outer;
    outer.Budget().SpendPairs(detail::kMaxJointSamplePairs);
    EXPECT_TRUE(outer.Budget().Spent());
    SArray<double> t1s, t2s;
    EXPECT_EQ(a.CurveIntersection(b, t1s, t2s), 0);
    double t1 = 0.0, t2 = 0.0, dist = 0.0;
    a.NearestPoints(b, t1, t2, false, false, dist);
    EXPECT_EQ(dist, detail::kInfinitelyFar);
  }
  SArray<double> t1s, t2s;
  EXPECT_EQ(a.CurveIntersection(b, t1s, t2s), 1);
  double t1 = 0.0, t2 = 0.0, dist = 1.0;
  a.NearestPoints(b, t1, t2, false, false, dist);
  EXPECT_LE(dist, Math3D::metricRegion);
}

// A circle of radius 1e-13 about its centre: a curve shrunk to a point (the edge of a pole side, a
// curve on a surface where the surface stays at one point), which steps by a 200th of its range as a curve on
// a surface steps by its parameter curve, counting its evaluations of the point and derivatives.
class PointCircle : public TestHelix3D {
public:
  explicit PointCircle(const MbVector3D& at) : TestHelix3D(1e-13, 0.0, 0.0, 2.0 * M_PI) { Move(at); }
  MbCurve3D* Duplicate() const override { return new PointCircle(*this); }
  double DeviationStep(double, double) const override { return 0.005 * (GetTMax() - GetTMin()); }
  void PointOn(double& t, MbCartPoint3D& p) const override {
    ++evaluations;
    TestHelix3D::PointOn(t, p);
  }
  void FirstDer(double& t, MbVector3D& d) const override {
    ++evaluations;
    TestHelix3D::FirstDer(t, d);
  }
  void SecondDer(double& t, MbVector3D& d) const override {
    ++evaluations;
    TestHelix3D::SecondDer(t, d);
  }
  mutable long evaluations = 0;
};

// The most evaluations a pair search with a point curve may take: a few Newton refinements per
// piece of the other curve (the refinements of every pair of pieces took up to two million).
constexpr long kPointSearchEvaluations = 20000;

TEST(PairBudget, ACurveShrunkToAPointIsSearchedByOnePiece) {
  const MbVector3D at(0.5, -0.25, 1.0);
  MbCartPoint3D centre(0, 0, 0);
  centre.Move(at);
  struct Case {
    const char* name;
    MbVector3D otherAt; // the other curve: a point circle there, or (zero) the segment below
    double dist;        // the distance of the two curves
  };
  const MbVector3D far(0.3, 0.4, 0.0);
  const Case cases[] = {
      {"two point curves at one place", at, 0.0},
      {"two point curves apart", at + far, 0.5},
      {"a point curve on a segment", MbVector3D(0, 0, 0), 0.0},
      {"a point curve beside a segment", MbVector3D(0, 0, 0), 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointCircle point(at);
    std::unique_ptr<MbCurve3D> other;
    if (c.otherAt.Length() > 0.0) {
      other.reset(new PointCircle(c.otherAt));
    } else {
      const MbCartPoint3D a(centre.x - 1.0, centre.y + c.dist, centre.z),
          b(centre.x + 1.0, centre.y + c.dist, centre.z);
      other.reset(new MbLineSegment3D(a, b));
    }
    double t1 = 0.0, t2 = 0.0, dist = -1.0;
    point.NearestPoints(*other, t1, t2, false, false, dist);
    EXPECT_NEAR(dist, c.dist, Math3D::metricRegion);
    EXPECT_NEAR(On(point, t1).DistanceToPoint(On(*other, t2)), dist, Math3D::metricRegion);
    t1 = t2 = 0.0;
    dist = -1.0;
    other->NearestPoints(point, t2, t1, false, false, dist);
    EXPECT_NEAR(dist, c.dist, Math3D::metricRegion);
    for (bool crossing : {false, true}) {
      SArray<double> t1s, t2s;
      if (crossing)
        point.CurveCrossing(*other, t1s, t2s);
      else
        point.CurveIntersection(*other, t1s, t2s);
      ASSERT_EQ(t1s.Count(), t2s.Count());
      if (c.dist == 0.0) {
        EXPECT_GE(t1s.Count(), 1u) << crossing;
      } else if (!crossing) {
        EXPECT_EQ(t1s.Count(), 0u);
      }
      for (unsigned k = 0; k < t1s.Count() && !crossing; ++k) {
        EXPECT_LE(On(point, t1s[k]).DistanceToPoint(On(*other, t2s[k])), Math3D::metricRegion) << k;
      }
    }
    EXPECT_LE(point.evaluations, kPointSearchEvaluations);
    if (auto* p = dynamic_cast<PointCircle*>(other.get())) {
      EXPECT_LE(p->evaluations, kPointSearchEvaluations);
    }
  }
}

} // namespace
