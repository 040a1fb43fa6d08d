// Self-intersection of 2D curves: the kinds answered at once, figure-eights and loops against the
// dense self-crossings of their chords, seams and cusps that are no crossing, contours segment by
// segment, reparametrised curves, the caller's pairs, and walks whose steps do not advance.
#include "vw3curve/curve2d/curve2d_self_intersection.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/tests/curve2d/intersection_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kEps = Math3D::metricEpsilon;

// The crossings of the curve's dense chord chain with itself: chords that are not neighbours (nor
// the two chords at the seam of a closed curve) crossing properly; a crossing found again by
// chords one index away on both sides is one crossing.
std::vector<MbCartPoint> DenseSelfCrossings(const MbCurve2D& c, int n) {
  const std::vector<MbCartPoint> p = truth::Chords(c, c.GetTMin(), c.GetTMax(), n);
  auto side = [](const MbCartPoint& a, const MbCartPoint& b, const MbCartPoint& q) {
    return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
  };
  struct Hit {
    size_t i, j;
    MbCartPoint x;
  };
  std::vector<Hit> hits;
  for (size_t i = 1; i < p.size(); ++i)
    for (size_t j = i + 2; j < p.size(); ++j) {
      if (c.IsClosed() && i == 1 && j == p.size() - 1) continue;
      const double s0 = side(p[i - 1], p[i], p[j - 1]), s1 = side(p[i - 1], p[i], p[j]);
      const double r0 = side(p[j - 1], p[j], p[i - 1]), r1 = side(p[j - 1], p[j], p[i]);
      if (!((s0 < 0) != (s1 < 0)) || !((r0 < 0) != (r1 < 0))) continue;
      const double u = r0 / (r0 - r1);
      const MbCartPoint x(p[i - 1].x + u * (p[i].x - p[i - 1].x), p[i - 1].y + u * (p[i].y - p[i - 1].y));
      bool repeat = false;
      for (const Hit& h : hits)
        repeat =
            repeat || (std::max(h.i, i) - std::min(h.i, i) <= 1 && std::max(h.j, j) - std::min(h.j, j) <= 1);
      if (!repeat) hits.push_back({i, j, x});
    }
  std::vector<MbCartPoint> found;
  for (const Hit& h : hits) found.push_back(h.x);
  return found;
}

// The reported pairs are self-intersections (two parameters apart, one point) and match the dense
// self-crossings one to one within the longest chord.
void ExpectDenseSelfCrossings(const MbCurve2D& c, const SArray<double>& p1, const SArray<double>& p2,
                              const std::string& what, int n = 3000) {
  ASSERT_EQ(p1.Count(), p2.Count()) << what;
  const std::vector<MbCartPoint> dense = DenseSelfCrossings(c, n);
  const double tol = truth::LongestChord(truth::Chords(c, c.GetTMin(), c.GetTMax(), n));
  EXPECT_EQ(p1.Count(), dense.size()) << what;
  for (unsigned i = 0; i < p1.Count(); ++i) {
    MbCartPoint a, b;
    c._PointOn(p1[i], a);
    c._PointOn(p2[i], b);
    EXPECT_LT(a.DistanceToPoint(b), Math3D::metricRegion) << what << " pair " << i;
    EXPECT_GT(std::fabs(p1[i] - p2[i]), Math3D::paramNear) << what << " pair " << i;
    bool hit = false;
    for (const MbCartPoint& x : dense) hit = hit || a.DistanceToPoint(x) < tol;
    EXPECT_TRUE(hit) << what << ": pair " << i << " is no dense crossing";
  }
}

MbNurbs FigureEight() {
  return MbNurbs(4, testkit::Points({{1, 1}, {2, 0}, {1, -1}, {-1, 1}, {-2, 0}, {-1, -1}}), true);
}

TEST(IsSelfIntersect, KindsAnsweredAtOnce) {
  const MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(1, 1));
  const MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, 6.0, 1);
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.3);
  const MbCircle circle(MbCartPoint(0, 0), 1.0);
  for (const MbCurve2D* c : std::vector<const MbCurve2D*>{&seg, &arc, &ellipse, &circle}) {
    EXPECT_FALSE(IsSelfIntersect(*c, kEps, kEps));
    SArray<double> p1, p2;
    CurveSelfIntersect(*c, p1, p2, kEps, kEps);
    EXPECT_EQ(p1.Count(), 0u);
  }
}

TEST(CurveSelfIntersect, FigureEightOnceAndSeamNoCrossing) {
  const MbNurbs eight = FigureEight();
  EXPECT_TRUE(IsSelfIntersect(eight, kEps, kEps));
  SArray<double> p1, p2;
  CurveSelfIntersect(eight, p1, p2, kEps, kEps);
  ASSERT_EQ(p1.Count(), 1u); // found again from neighbouring samples, stored once
  ExpectDenseSelfCrossings(eight, p1, p2, "figure-eight");
  // A closed convex curve: its start and end meet, but that is its seam.
  const MbNurbs round(
      4,
      testkit::Points({{1, 0}, {0.7, 0.7}, {0, 1}, {-0.7, 0.7}, {-1, 0}, {-0.7, -0.7}, {0, -1}, {0.7, -0.7}}),
      true);
  EXPECT_FALSE(IsSelfIntersect(round, kEps, kEps));
  SArray<double> q1, q2;
  CurveSelfIntersect(round, q1, q2, kEps, kEps);
  EXPECT_EQ(q1.Count(), 0u);
}

TEST(CurveSelfIntersect, CuspIsNoCrossing) {
  // (t², t³) on [−1, 1] as a cubic Bézier: the tangent turns over at the cusp, yet no two
  // parameters meet.
  const MbNurbs cusp(4, testkit::Points({{1, -1}, {-1.0 / 3.0, 1}, {-1.0 / 3.0, -1}, {1, 1}}), false);
  EXPECT_FALSE(IsSelfIntersect(cusp, kEps, kEps));
  SArray<double> p1, p2;
  CurveSelfIntersect(cusp, p1, p2, kEps, kEps);
  EXPECT_EQ(p1.Count(), 0u);
}

TEST(CurveSelfIntersect, RandomCurvesAgreeWithDenseSelfCrossings) {
  truth::RandomCurves rnd(3405);
  for (int k = 0; k < 25; ++k) {
    const truth::Held c(rnd.Nurbs(5 + k % 4));
    SArray<double> p1, p2;
    CurveSelfIntersect(*c, p1, p2, kEps, kEps);
    const std::string what = "random nurbs " + std::to_string(k);
    ExpectDenseSelfCrossings(*c, p1, p2, what);
    EXPECT_EQ(IsSelfIntersect(*c, kEps, kEps), p1.Count() > 0) << what;
  }
}

TEST(CurveSelfIntersect, ReparametrisedCurveMapsBackAndHeldPairsStay) {
  MbNurbs* eight = new MbNurbs(FigureEight()); // held by the reparametrised curve
  const MbReparamCurve reparam(*eight, 2.0, 5.0);
  EXPECT_TRUE(IsSelfIntersect(reparam, kEps, kEps));
  SArray<double> b1, b2;
  CurveSelfIntersect(*eight, b1, b2, kEps, kEps);
  ASSERT_EQ(b1.Count(), 1u);
  // The caller's earlier pair repeats the crossing: it stays, and the crossing is still added.
  SArray<double> p1 = testkit::Values({reparam.OwnParameter(b1[0])}),
                 p2 = testkit::Values({reparam.OwnParameter(b2[0])});
  CurveSelfIntersect(reparam, p1, p2, kEps, kEps);
  ASSERT_EQ(p1.Count(), 2u);
  EXPECT_EQ(p1[0], reparam.OwnParameter(b1[0]));
  EXPECT_NEAR(p1[1], reparam.OwnParameter(b1[0]), Math3D::paramRegion);
  EXPECT_NEAR(p2[1], reparam.OwnParameter(b2[0]), Math3D::paramRegion);
}

TEST(IsSelfIntersect, ContoursSegmentBySegment) {
  MbContour square;
  const MbCartPoint s[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  for (int i = 0; i < 4; ++i) square.AddSegment(new MbLineSegment(s[i], s[i + 1]));
  square.Calculate();
  EXPECT_FALSE(IsSelfIntersect(square, kEps, kEps));
  // The first and third segments cross.
  MbContour bow;
  const MbCartPoint b[] = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  for (int i = 0; i < 3; ++i) bow.AddSegment(new MbLineSegment(b[i], b[i + 1]));
  bow.Calculate();
  EXPECT_TRUE(IsSelfIntersect(bow, kEps, kEps));
  // Adjacent segments folding back over each other meet away from their joint.
  MbContour fold;
  fold.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0)));
  fold.AddSegment(new MbLineSegment(MbCartPoint(2, 0), MbCartPoint(1, 0)));
  fold.Calculate();
  EXPECT_TRUE(IsSelfIntersect(fold, kEps, kEps));
}

TEST(CurveSelfIntersect, PolylinesAndContoursAsOneCurve) {
  // A bow-tie crosses itself once at (1, 1): pieces 0 and 2 at their middles.
  const MbPolyline bow = testkit::MakePolyline({{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false);
  EXPECT_TRUE(IsSelfIntersect(bow, kEps, kEps));
  SArray<double> p1, p2;
  CurveSelfIntersect(bow, p1, p2, kEps, kEps);
  ASSERT_EQ(p1.Count(), 1u);
  EXPECT_NEAR(std::min(p1[0], p2[0]), 0.5, Math3D::paramRegion);
  EXPECT_NEAR(std::max(p1[0], p2[0]), 2.5, Math3D::paramRegion);
  // A square polyline's corners and closing vertex are no crossings.
  const MbPolyline square = testkit::MakePolyline({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
  EXPECT_FALSE(IsSelfIntersect(square, kEps, kEps));
  SArray<double> q1, q2;
  CurveSelfIntersect(square, q1, q2, kEps, kEps);
  EXPECT_EQ(q1.Count(), 0u);
  // The same bow-tie as a contour of segments, sampled as one curve.
  MbContour contour;
  const MbCartPoint b[] = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  for (int i = 0; i < 3; ++i) contour.AddSegment(new MbLineSegment(b[i], b[i + 1]));
  contour.Calculate();
  SArray<double> c1, c2;
  CurveSelfIntersect(contour, c1, c2, kEps, kEps);
  ASSERT_EQ(c1.Count(), 1u);
  MbCartPoint x;
  contour._PointOn(c1[0], x);
  EXPECT_LT(x.DistanceToPoint(MbCartPoint(1, 1)), Math3D::metricRegion);
}

// A NURBS whose steps are broken: the walks stop instead of hanging.
class BrokenStepNurbs : public MbNurbs {
public:
  BrokenStepNurbs(const MbNurbs& n, double step) : MbNurbs(n), step_(step) {}
  double DeviationStep(double, double) const override { return step_; }

private:
  double step_;
};

TEST(CurveSelfIntersect, StepsThatDoNotAdvanceEndTheWalk) {
  for (double step :
       {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const BrokenStepNurbs broken(FigureEight(), step);
    SArray<double> p1, p2;
    CurveSelfIntersect(broken, p1, p2, kEps, kEps);
    EXPECT_EQ(p1.Count(), p2.Count());
    IsSelfIntersect(broken, kEps, kEps); // returns at all
  }
}

} // namespace
