// Nearest points of two 2D curves: closed forms (circles, a line and an ellipse, parallel
// segments), crossing curves at distance 0, random curves against dense sampling, and walks whose
// steps do not advance.
#include "vw3curve/curve2d/curve2d_nearest.h"

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/tests/curve2d/intersection_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

const double kEps = Math3D::metricEpsilon;

// The distance of the reported pair is the reported distance.
void ExpectPairAtDistance(const MbCurve2D& c1, const MbCurve2D& c2, double t1, double t2, double dist,
                          const std::string& what) {
  MbCartPoint a, b;
  c1._PointOn(t1, a);
  c2._PointOn(t2, b);
  EXPECT_NEAR(a.DistanceToPoint(b), dist, Math3D::metricRegion) << what;
}

TEST(NearestPoints, ClosedForms) {
  struct Case {
    const char* name;
    const MbCurve2D& c1;
    const MbCurve2D& c2;
    double dist;
  };
  const MbCircle small(MbCartPoint(0, 0), 1.0), big(MbCartPoint(5, 1), 2.0);
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.0);
  const MbLine line(MbCartPoint(-1, 3), MbCartPoint(1, 3));
  const MbLineSegment s1(MbCartPoint(0, 0), MbCartPoint(2, 0)), s2(MbCartPoint(0.5, 1), MbCartPoint(3, 1));
  const MbLineSegment across(MbCartPoint(-3, -3), MbCartPoint(3, 2));
  const Case cases[] = {
      {"disjoint circles", small, big, std::sqrt(26.0) - 3.0},
      {"ellipse and line", ellipse, line, 2.0},
      {"line and ellipse", line, ellipse, 2.0},
      {"parallel segments", s1, s2, 1.0},
      {"crossing curves", across, ellipse, 0.0},
  };
  for (const Case& c : cases) {
    double t1 = 0.0, t2 = 0.0, dist = -1.0;
    NearestPoints(c.c1, c.c2, kEps, kEps, t1, t2, false, false, dist);
    EXPECT_NEAR(dist, c.dist, Math3D::metricRegion) << c.name;
    ExpectPairAtDistance(c.c1, c.c2, t1, t2, dist, c.name);
    double u1 = 0.0, u2 = 0.0;
    EXPECT_EQ(DistanceToCurve(c.c1, c.c2, kEps, kEps, u1, u2), dist) << c.name;
  }
}

TEST(NearestPoints, RandomCurvesAgreeWithDenseSampling) {
  truth::RandomCurves rnd(3416);
  const int n = 1500;
  for (int k = 0; k < 30; ++k) {
    const truth::Held a(rnd.Nurbs(5 + k % 3));
    const truth::Held b(k % 2 == 0 ? static_cast<MbCurve2D*>(rnd.Nurbs())
                                   : static_cast<MbCurve2D*>(rnd.Arc()));
    double t1 = 0.0, t2 = 0.0, dist = -1.0;
    NearestPoints(*a, *b, kEps, kEps, t1, t2, false, false, dist);
    const std::string what = "random " + std::to_string(k);
    ExpectPairAtDistance(*a, *b, t1, t2, dist, what);
    const std::vector<MbCartPoint> pa = truth::Chords(*a, (*a).GetTMin(), (*a).GetTMax(), n);
    const std::vector<MbCartPoint> pb = truth::Chords(*b, (*b).GetTMin(), (*b).GetTMax(), n);
    double brute = 1e300;
    for (const MbCartPoint& p : pa)
      for (const MbCartPoint& q : pb) brute = std::min(brute, p.DistanceToPoint(q));
    // The dense minimum is within a chord of the true one, and never below it.
    const double chord = std::max(truth::LongestChord(pa), truth::LongestChord(pb));
    EXPECT_LE(dist, brute + Math3D::metricRegion) << what;
    EXPECT_GE(dist, brute - chord) << what;
  }
}

TEST(NearestPoints, ExtensionsReachBeyondTheEnds) {
  // Two segments on one line with a gap: without extensions the gap, with both the lines meet.
  const MbLineSegment a(MbCartPoint(0, 0), MbCartPoint(1, 0)), b(MbCartPoint(2, 1), MbCartPoint(3, 2));
  double t1 = 0.0, t2 = 0.0, dist = -1.0;
  NearestPoints(a, b, kEps, kEps, t1, t2, false, false, dist);
  EXPECT_NEAR(dist, std::sqrt(2.0), Math3D::metricRegion);
  // The lines meet beyond the start of b: without extensions the pair is the facing ends, and the
  // parameters stay on the segments.
  EXPECT_NEAR(t1, a.GetTMax(), Math3D::paramRegion);
  EXPECT_NEAR(t2, b.GetTMin(), Math3D::paramRegion);
  EXPECT_GE(t2, b.GetTMin());
  EXPECT_LE(t1, a.GetTMax());
  ExpectPairAtDistance(a, b, t1, t2, dist, "bounded");
  NearestPoints(a, b, kEps, kEps, t1, t2, true, true, dist);
  EXPECT_NEAR(dist, 0.0, Math3D::metricRegion);
  ExpectPairAtDistance(a, b, t1, t2, dist, "extended");
}

class BrokenStepNurbs : public MbNurbs {
public:
  BrokenStepNurbs(const MbNurbs& n, double step) : MbNurbs(n), step_(step) {}
  double DeviationStep(double, double) const override { return step_; }

private:
  double step_;
};

TEST(NearestPoints, StepsThatDoNotAdvanceEndTheWalk) {
  const MbNurbs n(4, testkit::Points({{0, 0}, {1, 2}, {2, -1}, {3, 1}}), false);
  const MbCircle circle(MbCartPoint(1, 5), 1.0);
  for (double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    const BrokenStepNurbs broken(n, step);
    double t1 = 0.0, t2 = 0.0, dist = -1.0;
    NearestPoints(broken, circle, kEps, kEps, t1, t2, false, false, dist);
    EXPECT_TRUE(std::isfinite(dist));
    NearestPoints(circle, broken, kEps, kEps, t1, t2, false, false, dist);
    EXPECT_TRUE(std::isfinite(dist));
  }
}

} // namespace
