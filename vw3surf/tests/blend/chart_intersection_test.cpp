// The chart curve: construction from sampled points of plane x cylinder, cylinder x cylinder and
// sphere x plane (one closed, one from a pole), points on both surfaces with the exact switch on
// and within the reported deviation with it off, derivatives against central differences, the
// inverted curve, the closure rules, refusals, bounded walks and the unbuilt curve.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/counting_images.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intcurve/proj_curve.h"
#include "vw3surf/tests/blend/blend_fixture.h"
#include "vw3surf/tests/blend/chart_fixture.h"

namespace {

using blend_test::Held;
using namespace chart_test;

bool IsSortedOrder(const MbChart& chart) {
  std::set<int> seen;
  const int total = chart.lastIndex + 1 + static_cast<int>(chart.insertedNodes.Count());
  if (chart.orderLast + 1 != total || static_cast<int>(chart.nodeOrder.Count()) != total) return false;
  for (int p = 0; p <= chart.orderLast; ++p) {
    if (!seen.insert(chart.nodeOrder[static_cast<size_t>(p)]).second) return false;
    if (p > 0 && !(chart.Ordered(p - 1).parameter < chart.Ordered(p).parameter)) return false;
  }
  return true;
}

struct PairCase {
  const char* name;
  Pair (*make)();
  double a0;
  double a1;
  int count;
};

class ChartOnSurfaces : public ::testing::TestWithParam<PairCase> {};

// With the switch on every point lies on both surfaces; with it off within the reported deviation.
TEST_P(ChartOnSurfaces, PointsLieOnBothSurfaces) {
  const PairCase& pc = GetParam();
  const Pair p = pc.make();
  auto c = Build(p, Sample(p, pc.a0, pc.a1, pc.count));
  ASSERT_TRUE(c->IsBuilt());
  EXPECT_TRUE(IsSortedOrder(*c->GetChart()));
  // The extension trims the capacities once it ends.
  EXPECT_EQ(c->GetChart()->insertedNodes.Capacity(), c->GetChart()->insertedNodes.Count());
  EXPECT_EQ(c->GetChart()->nodeOrder.Capacity(), c->GetChart()->nodeOrder.Count());
  double deviation = 0.0;
  c->ExtChartAbs(c->GetTMin(), c->GetTMax(), 1e-4, deviation);
  EXPECT_TRUE(IsSortedOrder(*c->GetChart()));
  EXPECT_GE(deviation, Math3D::absEpsilon);
  std::mt19937 rng(108);
  std::uniform_real_distribution<double> uni(c->GetTMin(), c->GetTMax());
  double worstExact = 0.0;
  double worstCubic = 0.0;
  for (int i = 0; i < 1000; ++i) {
    double t = uni(rng);
    MbCartPoint3D q;
    c->SetExact(true);
    c->PointOn(t, q);
    worstExact = std::max({worstExact, p.d1(q), p.d2(q)});
    c->SetExact(false);
    c->PointOn(t, q);
    worstCubic = std::max({worstCubic, p.d1(q), p.d2(q)});
  }
  EXPECT_LT(worstExact, 1e-9) << pc.name;
  EXPECT_LT(worstCubic, deviation) << pc.name;
}

// The first derivative equals central differences of the node form's points (the cubic with the
// exact node at the parameter); the node's tangent is that derivative.
TEST_P(ChartOnSurfaces, DerivativesMatchCentralDifferences) {
  const PairCase& pc = GetParam();
  const Pair p = pc.make();
  auto c = Build(p, Sample(p, pc.a0, pc.a1, pc.count));
  ASSERT_TRUE(c->IsBuilt());
  const double t0 = c->GetTMin();
  const double t1 = c->GetTMax();
  const double h = 1e-4 * (t1 - t0);
  for (int i = 1; i < 20; ++i) {
    double t = t0 + (t1 - t0) * (i + 0.37) / 21.0;
    c->SetExact(false);
    MbCartPoint3D a;
    MbCartPoint3D b;
    double ta = t - h;
    double tb = t + h;
    c->PointOn(ta, a);
    c->PointOn(tb, b);
    MbVector3D fd = MbVector3D(a, b) / (2.0 * h);
    MbVector3D d;
    double tt = t;
    c->FirstDer(tt, d);
    testkit::ExpectVector(d, fd, 1e-5 * std::max(1.0, fd.Length()));
    MbVector3D d1a;
    MbVector3D d1b;
    c->FirstDer(ta, d1a);
    c->FirstDer(tb, d1b);
    MbVector3D d2;
    tt = t;
    c->SecondDer(tt, d2);
    testkit::ExpectVector(d2, (d1b - d1a) / (2.0 * h), 1e-4 * std::max(1.0, d2.Length()));
    // Exact points: the derivative of the exact curve, within the chart's approximation.
    c->SetExact(true);
    c->PointOn(ta, a);
    c->PointOn(tb, b);
    fd = MbVector3D(a, b) / (2.0 * h);
    tt = t;
    c->FirstDer(tt, d);
    EXPECT_LT((d - fd).Length(), 1e-2 * fd.Length()) << pc.name << " at " << t;
  }
}

const PairCase kPairs[] = {
    {"PlaneCylinder", PlaneCylinder, 0.2, 2.5, 12},
    {"CylinderCylinder", CylinderCylinder, -1.0, 1.0, 9},
    {"SpherePlane", SpherePlane, 0.3, 2.8, 10},
    {"PlaneCylinderTwoPoints", PlaneCylinder, 0.5, 1.0, 2},
};

INSTANTIATE_TEST_SUITE_P(Pairs, ChartOnSurfaces, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<PairCase>& i) {
                           return std::string(i.param.name);
                         });

// The closed ellipse: one shared limit, the last node with node 0's tangent, periodic parameters.
TEST(ChartClosure, ClosedEllipseSharesItsLimit) {
  const Pair p = PlaneCylinder();
  std::vector<MbCartPoint3D> pts = Sample(p, 0.0, 2.0 * kPi, 17);
  pts.back() = pts.front();
  auto c = Build(p, pts, 'H');
  ASSERT_TRUE(c->IsBuilt());
  EXPECT_TRUE(c->IsClosed());
  EXPECT_EQ(c->GetStartLimit(), c->GetEndLimit());
  const MbChart& chart = *c->GetChart();
  const MbHeptaVector& last = chart.chartNodes[static_cast<size_t>(chart.lastIndex)];
  testkit::ExpectVector(last.tangent, chart.chartNodes[0].tangent, 0.0);
  EXPECT_EQ(c->GetTMax(), last.parameter);
  const double period = c->GetTMax() - c->GetTMin();
  double t = c->GetTMax() + 0.25 * period;
  c->CheckParam(t);
  EXPECT_NEAR(t, c->GetTMin() + 0.25 * period, 1e-12 * period);
  t = c->GetTMin() - 0.25 * period;
  c->CheckParam(t);
  EXPECT_NEAR(t, c->GetTMin() + 0.75 * period, 1e-12 * period);
}

// Without both kinds 'H' (or with unequal ends) the curve stays open.
TEST(ChartClosure, ClosureNeedsBothKindsH) {
  const Pair p = PlaneCylinder();
  std::vector<MbCartPoint3D> pts = Sample(p, 0.0, 2.0 * kPi, 17);
  pts.back() = pts.front();
  for (int kind : {'S', 'X'}) {
    auto c = Build(p, pts, kind);
    ASSERT_TRUE(c->IsBuilt());
    EXPECT_FALSE(c->IsClosed());
    EXPECT_NE(c->GetStartLimit(), c->GetEndLimit());
    // A kind other than 'T': one node, a copy of the end chart node.
    ASSERT_EQ(c->GetStartLimit()->nodes.Count(), 1u);
    EXPECT_EQ(c->GetStartLimit()->nodes[0].parameter, c->GetChart()->chartNodes[0].parameter);
  }
}

// A 'T' start at the sphere's pole: the terminal node takes the inner point's UV with the pole's v,
// and parameters below the inner node are evaluated on the limit's own segment.
TEST(ChartLimits, TerminalAtSpherePole) {
  const Pair p = SpherePlane();
  const std::vector<MbCartPoint3D> pts = Sample(p, 0.3, 2.5, 10);
  const MbCartPoint3D start[2] = {p.curve(0.0), p.curve(0.15)};
  const MbCartPoint3D end = pts.back();
  auto c = std::make_unique<MbChartIntersection>(**p.s1, **p.s2);
  ASSERT_TRUE(c->Init(pts.data(), 10, 0.0, 0.0, 0.0, 1.0, start, 2, 'T', &end, 1, 'S'));
  const MbLimit& lim = *c->GetStartLimit();
  ASSERT_EQ(lim.nodes.Count(), 2u);
  bool atU = false;
  bool atV = false;
  double pu = 0.0;
  double pv = 0.0;
  MbChartIntersection::FindPoleParams(**p.s1, start[0], atU, atV, pu, pv);
  ASSERT_TRUE(atV);
  EXPECT_EQ(lim.nodes[0].firstV, pv);
  EXPECT_EQ(lim.nodes[0].firstU, lim.nodes[1].firstU);
  EXPECT_LT(lim.nodes[0].parameter, lim.nodes[1].parameter);
  EXPECT_EQ(c->GetTMin(), lim.nodes[0].parameter);
  // The limit segment: from the pole to the inner node, with the terminal tangent there.
  double t = lim.nodes[0].parameter;
  MbCartPoint3D q;
  c->PointOn(t, q);
  testkit::ExpectPoint(q, start[0], 1e-12);
  t = 0.5 * (lim.nodes[0].parameter + lim.nodes[1].parameter);
  c->PointOn(t, q);
  EXPECT_LT(p.d2(q), 1e-9);
  EXPECT_LT(p.d1(q), 1e-2);
}

// A surface with poles at both u ends reports the minimum's u for a point at the minimum pole.
class TwoPoleSurface : public MbPlane {
public:
  using MbPlane::MbPlane;
  bool GetPoleUMin() const override { return true; }
  bool GetPoleUMax() const override { return true; }
};

TEST(ChartLimits, BothPolesReportTheMinimum) {
  Held<MbSurface> s(new TwoPoleSurface(MbPlacement3D()));
  MbCartPoint3D q;
  s->_PointOn(s->GetUMin(), 0.5 * (s->GetVMin() + s->GetVMax()), q);
  bool atU = false;
  bool atV = false;
  double pu = 0.0;
  double pv = 0.0;
  MbChartIntersection::FindPoleParams(*s, q, atU, atV, pu, pv);
  EXPECT_TRUE(atU);
  EXPECT_FALSE(atV);
  EXPECT_EQ(pu, s->GetUMin());
}

// The inverted curve is the reflected original and stays inverted after an extension.
TEST(ChartSense, InvertedCurveIsReflected) {
  const Pair p = PlaneCylinder();
  auto built = Build(p, Sample(p, 0.2, 2.5, 12));
  // Copies start without inserted nodes: both extend the same chart.
  auto c = std::unique_ptr<MbChartIntersection>(built->Duplicate());
  auto r = std::unique_ptr<MbChartIntersection>(built->Duplicate());
  r->Inverse();
  EXPECT_EQ(r->GetSense(), '-');
  r->ExtChartDeviation(r->GetTMin(), r->GetTMax(), 0.1);
  EXPECT_EQ(r->GetSense(), '-');
  c->ExtChartDeviation(c->GetTMin(), c->GetTMax(), 0.1);
  const double T = c->GetTMin() + c->GetTMax();
  for (int i = 0; i <= 20; ++i) {
    double t = c->GetTMin() + (c->GetTMax() - c->GetTMin()) * (i + 0.3) / 21.0;
    double tr = T - t;
    MbCartPoint3D a;
    MbCartPoint3D b;
    c->PointOn(t, a);
    r->PointOn(tr, b);
    testkit::ExpectPoint(a, b, 1e-12);
    MbVector3D da;
    MbVector3D db;
    c->FirstDer(t, da);
    r->FirstDer(tr, db);
    testkit::ExpectVector(db, -da, 1e-9 * da.Length());
    c->SecondDer(t, da);
    r->SecondDer(tr, db);
    testkit::ExpectVector(db, da, 1e-9 * std::max(1.0, da.Length()));
  }
  // Inverse leaves '?' alone and turns '-' back into '+'.
  r->Inverse();
  EXPECT_EQ(r->GetSense(), '+');
}

// PointOn with the switch off is the cubic; the node form refines inside a segment but not at a node.
TEST(ChartEvaluation, SwitchAndNodeRefinement) {
  const Pair p = PlaneCylinder();
  auto c = Build(p, Sample(p, 0.2, 2.5, 6));
  const MbChart& chart = *c->GetChart();
  const MbHeptaVector& a = chart.Ordered(1);
  const MbHeptaVector& b = chart.Ordered(2);
  double t = 0.5 * (a.parameter + b.parameter);
  MbCartPoint3D cubic;
  MbChart::HermitePoint(a, b, t, cubic);
  MbCartPoint3D q;
  c->SetExact(false);
  c->PointOn(t, q);
  testkit::ExpectPoint(q, cubic, 0.0);
  MbHeptaVector node;
  c->PointOn(t, node);
  EXPECT_EQ(node.parameter, t);
  EXPECT_LT(std::max(p.d1(node.point), p.d2(node.point)), 1e-9);
  double tn = a.parameter;
  c->PointOn(tn, node);
  testkit::ExpectPoint(node.point, a.point, 0.0);
  EXPECT_EQ(node.firstU, a.firstU);
  EXPECT_EQ(node.secondV, a.secondV);
}

// A projection curve whose space curve is a chart curve passes its exact switch on to it.
TEST(ChartEvaluation, AProjectionCurveSwitchesItsChartCurve) {
  const Pair p = PlaneCylinder();
  MbChartIntersection* c = Build(p, Sample(p, 0.2, 2.5, 6)).release();
  MbLineSegment* uv = new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 1.0));
  {
    MbProjCurve proj(*c, **p.s1, *uv);
    proj.SetExact(true);
    EXPECT_TRUE(c->GetExact());
    proj.SetExact(false);
    EXPECT_FALSE(c->GetExact());
  }
}

// The segment search from any hint (before the chart, on it, past it) gives the segment a plain
// scan of the ordered parameters gives: at random parameters, at every node and beyond both ends.
TEST(ChartEvaluation, OrderedSegmentFromAnyHintIsTheScannedOne) {
  const Pair p = PlaneCylinder();
  auto c = Build(p, Sample(p, 0.2, 2.5, 12));
  const MbChart& chart = *c->GetChart();
  ASSERT_TRUE(IsSortedOrder(chart));
  ASSERT_GT(chart.insertedNodes.Count(), 0u);
  const int last = chart.orderLast;
  auto scanned = [&](double t) {
    if (t <= chart.Ordered(0).parameter) return 0;
    for (int q = 0; q < last; ++q)
      if (t < chart.Ordered(q + 1).parameter) return q;
    return last - 1;
  };
  std::vector<double> ts;
  std::mt19937 rng(109);
  std::uniform_real_distribution<double> uni(chart.Ordered(0).parameter - 0.5,
                                             chart.Ordered(last).parameter + 0.5);
  for (int i = 0; i < 2000; ++i) ts.push_back(uni(rng));
  for (int q = 0; q <= last; ++q) ts.push_back(chart.Ordered(q).parameter);
  std::uniform_int_distribution<int> hints(-3, last + 3);
  for (double t : ts) {
    chart.searchHint = hints(rng);
    double tc = t;
    int p0 = -7;
    int p1 = -7;
    ASSERT_TRUE(chart.FindOrderedSegment(tc, p0, p1)) << t;
    EXPECT_EQ(p0, scanned(t)) << t;
    EXPECT_EQ(p1, p0 + 1);
    EXPECT_EQ(tc, std::min(std::max(t, chart.Ordered(0).parameter), chart.Ordered(last).parameter));
  }
  double nan = std::numeric_limits<double>::quiet_NaN();
  int p0 = 0;
  int p1 = 0;
  EXPECT_FALSE(chart.FindOrderedSegment(nan, p0, p1));
}

// The Hermite formulas against central differences and their end conditions.
TEST(ChartEvaluation, HermiteFormulas) {
  MbHeptaVector a;
  MbHeptaVector b;
  a.point = MbCartPoint3D(0.0, 0.0, 0.0);
  b.point = MbCartPoint3D(1.0, 2.0, -1.0);
  a.tangent = MbVector3D(0.5, 3.0, 0.0);
  b.tangent = MbVector3D(2.0, -1.0, 1.0);
  a.parameter = 1.0;
  b.parameter = 2.5;
  MbCartPoint3D p;
  MbChart::HermitePoint(a, b, a.parameter, p);
  testkit::ExpectPoint(p, a.point, 0.0);
  MbChart::HermitePoint(a, b, b.parameter, p);
  testkit::ExpectPoint(p, b.point, 0.0);
  MbVector3D d;
  MbChart::HermiteFirstDer(a, b, b.parameter, d);
  testkit::ExpectVector(d, b.tangent, 0.0);
  const double h = 1e-5;
  for (double t : {1.1, 1.7, 2.4}) {
    MbCartPoint3D p0;
    MbCartPoint3D p1;
    MbChart::HermitePoint(a, b, t - h, p0);
    MbChart::HermitePoint(a, b, t + h, p1);
    MbChart::HermiteFirstDer(a, b, t, d);
    testkit::ExpectVector(d, MbVector3D(p0, p1) / (2 * h), 1e-8);
    MbVector3D d0;
    MbVector3D d1;
    MbChart::HermiteFirstDer(a, b, t - h, d0);
    MbChart::HermiteFirstDer(a, b, t + h, d1);
    MbChart::HermiteSecondDer(a, b, t, d);
    testkit::ExpectVector(d, (d1 - d0) / (2 * h), 1e-7);
    MbChart::HermiteSecondDer(a, b, t - h, d0);
    MbChart::HermiteSecondDer(a, b, t + h, d1);
    MbChart::HermiteThirdDer(a, b, t, d);
    testkit::ExpectVector(d, (d1 - d0) / (2 * h), 1e-6);
  }
  // A segment without parameter length answers its first node, never a division by zero.
  b.parameter = a.parameter;
  MbChart::HermitePoint(a, b, a.parameter + 0.5, p);
  testkit::ExpectPoint(p, a.point, 0.0);
  MbChart::HermiteThirdDer(a, b, a.parameter, d);
  testkit::ExpectVector(d, 0.0, 0.0, 0.0, 0.0);
}

// Two planes meet in a straight line: the walk passes both ends, the fourth derivative is zero
// with two nodes and the cubic step is the whole range.
TEST(ChartSteps, StraightChart) {
  Held<MbSurface> s1(new MbPlane(MbPlacement3D()));
  Held<MbSurface> s2(new MbPlane(
      MbPlacement3D(MbCartPoint3D(), MbVector3D(0.0, 1.0, 0.0), MbVector3D(0.0, 0.0, 1.0), false)));
  const MbCartPoint3D pts[2] = {MbCartPoint3D(-1.0, 0.0, 0.0), MbCartPoint3D(3.0, 0.0, 0.0)};
  MbChartIntersection c(*s1, *s2);
  ASSERT_TRUE(c.Init(pts, 2, 0.0, 0.0, 0.0, 1.0, &pts[0], 1, 'S', &pts[1], 1, 'S'));
  EXPECT_EQ(c.GetChart()->orderLast, 1);
  const double t0 = c.GetTMin();
  const double t1 = c.GetTMax();
  EXPECT_NEAR(t1 - t0, 4.0, 1e-9);
  for (double t : {t0, t0 + 1.0, t1 - 0.5}) {
    const double step = c.Step(t, 0.01);
    EXPECT_GE(step, std::max(t1 - t, t - t0));
    EXPECT_LE(step, std::max(t1 - t, t - t0) + 1e-3);
    MbVector3D f4(1.0, 1.0, 1.0);
    double tt = t;
    c.TolerantFourDer(tt, f4);
    testkit::ExpectVector(f4, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(c.CubeSplineStep(t, 0.01), t1 - t0);
    EXPECT_GE(c.DeviationStep(t, 0.1), Math3D::constParamEpsilon);
  }
  // A parameter that is not finite walks nowhere.
  EXPECT_EQ(c.Step(std::numeric_limits<double>::quiet_NaN(), 0.01), 0.0);
}

// Refusals: too few points, too few limit points, a point that is not finite; zero chords merged.
TEST(ChartConstruction, RefusalsAndMergedPoints) {
  const Pair p = PlaneCylinder();
  const std::vector<MbCartPoint3D> pts = Sample(p, 0.2, 1.5, 6);
  const MbCartPoint3D s = pts.front();
  const MbCartPoint3D e = pts.back();
  {
    MbChartIntersection c(**p.s1, **p.s2);
    EXPECT_FALSE(c.Init(pts.data(), 1, 0.0, 0.0, 0.0, 1.0, &s, 1, 'S', &e, 1, 'S'));
    EXPECT_FALSE(c.Init(pts.data(), 6, 0.0, 0.0, 0.0, 1.0, &s, 1, 'T', &e, 1, 'S'));
    EXPECT_FALSE(c.Init(pts.data(), 6, 0.0, 0.0, 0.0, 1.0, &s, 0, 'S', &e, 1, 'S'));
    EXPECT_FALSE(c.IsBuilt());
    // Two equal points are one point: too few.
    const MbCartPoint3D same[2] = {s, s};
    EXPECT_FALSE(c.Init(same, 2, 0.0, 0.0, 0.0, 1.0, &s, 1, 'S', &e, 1, 'S'));
    std::vector<MbCartPoint3D> bad = pts;
    bad[3].y = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(c.Init(bad.data(), 6, 0.0, 0.0, 0.0, 1.0, &s, 1, 'S', &e, 1, 'S'));
    EXPECT_FALSE(c.IsBuilt());
  }
  std::vector<MbCartPoint3D> doubled;
  for (const MbCartPoint3D& q : pts) {
    doubled.push_back(q);
    doubled.push_back(q);
  }
  MbChartIntersection c(**p.s1, **p.s2);
  ASSERT_TRUE(c.Init(doubled.data(), 12, 0.0, 0.0, 0.0, 1.0, &s, 1, 'S', &e, 1, 'S'));
  EXPECT_EQ(c.GetCount(), 6);
  for (int i = 0; i < c.GetCount(); ++i) {
    const MbHeptaVector& n = c.GetChart()->chartNodes[static_cast<size_t>(i)];
    EXPECT_TRUE(std::isfinite(n.parameter) && std::isfinite(n.tangent.Length()));
  }
}

// Chords perpendicular to the raw vector (points off the line of two planes, across it) give
// finite parameters, tangents and walks: the chord direction stands in for the raw vector.
TEST(ChartConstruction, RawVectorAcrossTheChord) {
  Held<MbSurface> s1(new MbPlane(MbPlacement3D()));
  Held<MbSurface> s2(new MbPlane(
      MbPlacement3D(MbCartPoint3D(), MbVector3D(0.0, 1.0, 0.0), MbVector3D(0.0, 0.0, 1.0), false)));
  const MbCartPoint3D pts[3] = {MbCartPoint3D(0.0, 0.0, 0.0), MbCartPoint3D(0.0, 1.0, 0.0),
                                MbCartPoint3D(0.0, 2.0, 0.0)};
  MbChartIntersection c(*s1, *s2);
  ASSERT_TRUE(c.Init(pts, 3, 0.0, 0.0, 0.0, 1.0, &pts[0], 1, 'S', &pts[2], 1, 'S'));
  for (int p = 0; p <= c.GetChart()->orderLast; ++p) {
    const MbHeptaVector& n = c.GetChart()->Ordered(p);
    EXPECT_TRUE(std::isfinite(n.parameter) && std::isfinite(n.tangent.Length())) << p;
  }
  EXPECT_TRUE(IsSortedOrder(*c.GetChart()));
  const double t = 0.5 * (c.GetTMin() + c.GetTMax());
  EXPECT_TRUE(std::isfinite(c.Step(t, 0.01)));
  EXPECT_TRUE(std::isfinite(c.DeviationStep(t, 0.1)));
}

// An unbuilt curve answers 0 and leaves every output untouched.
TEST(ChartConstruction, UnbuiltCurveTouchesNothing) {
  const Pair p = PlaneCylinder();
  MbChartIntersection c(**p.s1, **p.s2);
  EXPECT_EQ(c.GetTMin(), 0.0);
  EXPECT_EQ(c.GetTMax(), 0.0);
  EXPECT_EQ(c.Step(0.5, 0.1), 0.0);
  EXPECT_EQ(c.DeviationStep(0.5, 0.1), 0.0);
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_FALSE(c.IsClosed());
  double t = 0.5;
  MbCartPoint3D q(7.0, 8.0, 9.0);
  c.PointOn(t, q);
  testkit::ExpectPoint(q, 7.0, 8.0, 9.0, 0.0);
  MbVector3D d(1.0, 2.0, 3.0);
  c.FirstDer(t, d);
  c.SecondDer(t, d);
  c.ThirdDer(t, d);
  testkit::ExpectVector(d, 1.0, 2.0, 3.0, 0.0);
  double deviation = -1.0;
  c.ExtChartAbs(0.0, 1.0, 0.1, deviation);
  c.ExtChartDeviation(0.0, 1.0, 0.1);
  EXPECT_EQ(deviation, -1.0);
  std::unique_ptr<MbChartIntersection> copy(c.Duplicate());
  EXPECT_FALSE(copy->IsBuilt());
  EXPECT_EQ((**p.s1).GetUseCount(), 3);
}

// A copy takes the chart without inserted nodes (the order the identity) and a shared limit once.
TEST(ChartConstruction, CopyStartsWithoutInsertedNodes) {
  const Pair p = PlaneCylinder();
  std::vector<MbCartPoint3D> pts = Sample(p, 0.0, 2.0 * kPi, 13);
  pts.back() = pts.front();
  auto c = Build(p, pts, 'H');
  ASSERT_GT(c->GetChart()->insertedNodes.Count(), 0u);
  std::unique_ptr<MbChartIntersection> copy(c->Duplicate());
  EXPECT_TRUE(copy->IsClosed());
  EXPECT_EQ(copy->GetChart()->insertedNodes.Count(), 0u);
  EXPECT_EQ(copy->GetChart()->orderLast, copy->GetChart()->lastIndex);
  EXPECT_TRUE(IsSortedOrder(*copy->GetChart()));
  EXPECT_TRUE(copy->IsSame(*c));
}

using CountingCylinder = CountingImages<MbCylinderSurface>;
using CountingPlane = CountingImages<MbPlane>;

// Init maps the points through each surface's image of the polyline, once per surface, with the
// limit points in place; every node's parameters give its point back on both surfaces, and across
// the cylinder's seam the u parameters run on without a jump of a period.
TEST(ChartConstruction, NodesComeFromEachSurfacesImage) {
  const double r = 2.0, m = 0.5, n = std::sqrt(1.0 + m * m);
  auto* cyl = new CountingCylinder(MbPlacement3D(), r, 10.0);
  auto* plane = new CountingPlane(MbPlacement3D(MbCartPoint3D(), MbVector3D(-m / n, 0.0, 1.0 / n),
                                                MbVector3D(1.0 / n, 0.0, m / n), false));
  Held<MbSurface> hc(cyl), hp(plane);
  std::vector<MbCartPoint3D> pts;
  for (int i = 0; i < 26; ++i) {
    const double a = 5.0 + 2.5 * i / 25.0; // across 2 pi
    pts.emplace_back(r * std::cos(a), r * std::sin(a), m * r * std::cos(a));
  }
  MbChartIntersection c(*cyl, *plane);
  const MbCartPoint3D s = pts.front(), e = pts.back();
  ASSERT_TRUE(c.Init(pts.data(), static_cast<int>(pts.size()), 0.0, 0.0, 0.0, 1.0, &s, 1, 'S', &e, 1, 'S'));
  EXPECT_EQ(cyl->images, 1);
  EXPECT_EQ(plane->images, 1);
  const MbChart& chart = *c.GetChart();
  ASSERT_EQ(chart.lastIndex + 1, static_cast<int>(pts.size()));
  for (int i = 0; i <= chart.lastIndex; ++i) {
    const MbHeptaVector& node = chart.chartNodes[static_cast<size_t>(i)];
    MbCartPoint3D q1, q2;
    cyl->_PointOn(node.firstU, node.firstV, q1);
    plane->_PointOn(node.secondU, node.secondV, q2);
    EXPECT_LT(q1.DistanceToPoint(pts[static_cast<size_t>(i)]), 1e-9) << i;
    EXPECT_LT(q2.DistanceToPoint(pts[static_cast<size_t>(i)]), 1e-9) << i;
    if (i > 0) {
      EXPECT_NEAR(node.firstU - chart.chartNodes[static_cast<size_t>(i - 1)].firstU, 0.1, 1e-9) << i;
    }
  }
}

// A blended edge whose spine is a chart curve, as a surface of another chart curve: the switch
// goes to the edge, whose solver passes it on to its chart spine, where the chain ends.
TEST(ChartExact, ChainThroughAnEdgeOnAChartSpineEnds) {
  const Pair p = PlaneCylinder();
  Held<MbChartIntersection> spine(Build(p, Sample(p, 0.2, 2.5, 8)).release()); // the edge counts it too
  Held<MbBlendedEdge> edge(new MbBlendedEdge('E', **p.s1, **p.s2, *spine, false, 0.4, 0.4));
  EXPECT_TRUE(edge->CreateFun());
  MbChartIntersection c(*edge, **p.s2);
  EXPECT_FALSE(c.GetExact());
  EXPECT_FALSE(c.SetExact(true));
  EXPECT_TRUE(c.GetExact());
  EXPECT_TRUE(spine->GetExact()); // down the chain
  spine->SetExact(false);
  EXPECT_TRUE(c.SetExact(true)); // no change: nothing passed on
  EXPECT_FALSE(spine->GetExact());
  EXPECT_TRUE(c.SetExact(false));
  EXPECT_FALSE(c.GetExact());
  // The spine's own switch is restored by every operation that set it for a while.
  EXPECT_FALSE(spine->GetExact());
}

} // namespace
