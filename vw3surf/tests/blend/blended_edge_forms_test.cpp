// The blended edge's forms over the closed-form test solver: the steps against the chord rule by
// dense sampling, the tesselation lists, the section arcs, the offset, the poles, the limits
// attached from points, and the spline form against the edge's own points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/functions.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3surf/blend/intersection.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/blend/blend_fixture.h"
#include "vw3surf/tests/blend/closed_form_fixture.h"
#include "vw3surf/tests/blend/guided_fixture.h"

namespace {

using blend_test::Held;
using blend_test::MakeEdge;
using testkit::TestBlendFun;
using testkit::TestBlendFunScope;

MbCartPoint3D PointAt(const MbBlendedEdge& e, double u, double v) {
  MbCartPoint3D p;
  e.PointOn(u, v, p);
  return p;
}

// The largest distance of the surface's points between (u0, v0) and (u1, v1), sampled densely
// along the straight parameter line, from the chord of its ends.
double ChordSag(const MbBlendedEdge& e, double u0, double v0, double u1, double v1) {
  const MbCartPoint3D a = PointAt(e, u0, v0), b = PointAt(e, u1, v1);
  const MbVector3D chord(a, b);
  const double len = chord.Length();
  double worst = 0.0;
  for (int k = 1; k < 64; ++k) {
    const double s = k / 64.0;
    const MbCartPoint3D p = PointAt(e, u0 + s * (u1 - u0), v0 + s * (v1 - v0));
    const MbVector3D ap(a, p);
    const double d = len > 0.0 ? (ap | chord).Length() / len : ap.Length();
    worst = std::max(worst, d);
  }
  return worst;
}

TestBlendFun& FunOf(const MbBlendedEdge& e) {
  return const_cast<TestBlendFun&>(static_cast<const TestBlendFun&>(*e.GetSectionFun()));
}

// A section of constant angle.
TestBlendFun::Shape ConstantAngle(double phi) {
  TestBlendFun::Shape s;
  s.f0 = phi;
  s.k = 0.0;
  return s;
}

} // namespace

// StepV keeps one step's turn between pi/40 and pi/6 and otherwise follows the chord rule.
TEST(BlendedEdgeSteps, StepVFollowsTheArcSagWithinTheRenderAngles) {
  TestBlendFunScope scope(ConstantAngle(M_PI / 2));
  Held<MbBlendedEdge> e(MakeEdge(false, true, 10.0));
  struct Case {
    double sag, step;
  } const cases[] = {
      {0.001, 0.05},                                      // below the smallest turn: pi/40 of pi/2
      {0.1, std::sqrt(0.8 / (10.0 * M_PI * M_PI / 4.0))}, // the chord rule
      {1e3, 1.0 / 3.0},                                   // above the largest turn: pi/6 of pi/2
  };
  for (const Case& c : cases) EXPECT_NEAR(e->StepV(1.0, 0.5, c.sag), c.step, 1e-12) << c.sag;
  // Without a solver a step is the whole arc.
  Held<MbBlendedEdge> bare(MakeEdge(false, false, 10.0));
  EXPECT_EQ(bare->StepV(1.0, 0.5, 0.001), 1.0);
  EXPECT_EQ(bare->DeviationStepV(1.0, 0.5, 0.1), 1.0);
  EXPECT_NEAR(e->DeviationStepV(1.0, 0.5, 0.1), 0.1 / (M_PI / 2), 1e-12);
  EXPECT_EQ(e->DeviationStepV(1.0, 0.5, 2.0), 1.0);
}

TEST(BlendedEdgeSteps, StepsKeepTheChordsWithinTheSagAndRestoreTheExactMode) {
  TestBlendFunScope scope;
  std::mt19937 rng(112);
  std::uniform_real_distribution<double> uu(0.1, 2.2), vv(0.0, 0.9);
  for (double sag : {0.01, 0.001}) {
    Held<MbBlendedEdge> e(MakeEdge(false));
    for (int i = 0; i < 20; ++i) {
      const double u = uu(rng), v = vv(rng);
      for (bool exact : {true, false}) {
        FunOf(*e).exact = exact;
        const double su = e->StepU(u, v, sag), sv = e->StepV(u, v, sag);
        e->DeviationStepU(u, v, 0.1);
        e->DeviationStepV(u, v, 0.1);
        EXPECT_EQ(FunOf(*e).exact, exact);
        ASSERT_GT(su, 0.0);
        ASSERT_GT(sv, 0.0);
        // The u step is the second-order estimate: within a quarter more than the sag.
        EXPECT_LE(ChordSag(*e, u, v, std::min(u + su, 2.5), v), 1.25 * sag) << u << " " << v;
        // The arc step keeps the sag unless the smallest turn holds it.
        if (sv > Math3D::higRenderAng / 1.3 + 1e-12) {
          EXPECT_LE(ChordSag(*e, u, v, u, std::min(v + sv, 1.0)), sag * (1.0 + 1e-9)) << u << " " << v;
        }
      }
    }
  }
}

// A sag of 0 gives zero steps and a sag that is no number steps that are none: the u step is
// floored at constParamRegion of the span and the walk ends on a step that is not finite.
TEST(BlendedEdgeSteps, ZeroAndNonFiniteStepsAreFlooredOrEndTheWalk) {
  TestBlendFunScope scope;
  Held<MbBlendedEdge> e(MakeEdge(false));
  const double span = e->GetUMax() - e->GetUMin();
  EXPECT_GE(e->StepU(1.0, 0.5, 0.0), Math3D::constParamRegion * span);
  EXPECT_GE(e->DeviationStepU(1.0, 0.5, 0.0), Math3D::constParamRegion * span);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double sag : {0.0, nan, -1.0}) {
    SCOPED_TRACE(sag);
    SArray<double> us, vs;
    e->GetTesselation(sag, 0, 0.5, 1.0, 0.0, 1.0, us, vs);
    ASSERT_GE(us.Count(), 2u);
    EXPECT_LE(us.Count(), 1000000u);
    EXPECT_EQ(us[0], 0.5);
    EXPECT_EQ(us[us.Count() - 1], 1.0);
    for (unsigned i = 1; i < us.Count(); ++i) {
      ASSERT_TRUE(std::isfinite(us[i]));
      ASSERT_GT(us[i], us[i - 1]);
    }
    ASSERT_GE(vs.Count(), 2u);
    EXPECT_EQ(vs[vs.Count() - 1], 1.0);
  }
}

// Steps held at their floor (a sag of 0, a tiny angle) would give some 10^5 spine values and up to
// 10^6 arc values: both lists share the budget of a grid's points, each keeping its ends and its
// order, the arcs at most half of it.
TEST(BlendedEdgeTesselation, ListsShareOneBudgetOfGridPoints) {
  TestBlendFunScope scope(ConstantAngle(1.0));
  Held<MbBlendedEdge> e(MakeEdge(false));
  const double ua = e->GetUMin(), ub = e->GetUMax();
  struct Case {
    double sag;
    int kind;
  } const cases[] = {{0.0, 0}, {1e-9, 0}, {1e-9, 1}, {0.0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sag << " " << c.kind);
    SArray<double> us, vs;
    e->GetTesselation(c.sag, c.kind, ua, ub, 0.0, 1.0, us, vs);
    ASSERT_GE(us.Count(), 2u);
    ASSERT_GE(vs.Count(), 2u);
    EXPECT_LE(int64_t(us.Count()) * int64_t(vs.Count()), detail::kMaxSurfacePoints);
    EXPECT_LE(int64_t(vs.Count()), detail::kMaxSurfacePoints / 2);
    EXPECT_EQ(us[0], ua);
    EXPECT_EQ(us[us.Count() - 1], ub);
    EXPECT_EQ(vs[0], 0.0);
    EXPECT_EQ(vs[vs.Count() - 1], 1.0);
    for (unsigned i = 1; i < us.Count(); ++i) ASSERT_GT(us[i], us[i - 1]);
    for (unsigned k = 1; k < vs.Count(); ++k) ASSERT_GT(vs[k], vs[k - 1]);
  }
}

TEST(BlendedEdgeTesselation, ArcCountsFollowTheArcStep) {
  TestBlendFunScope scope(ConstantAngle(1.0));
  Held<MbBlendedEdge> e(MakeEdge(false));
  struct Case {
    double angle;
    std::vector<double> vs;
  } const cases[] = {
      {0.5, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}}, // s = 0.5: trunc(2 + 2) values
      {0.95, {0.0, 1.0}},                      // 0.9 < 0.95: the ends only
      {2.0, {0.0, 1.0}},                       // an angle above phi: one step
  };
  for (const Case& c : cases) {
    SArray<double> us, vs;
    us.Add(7.0);
    vs.Add(7.0);
    e->GetTesselation(c.angle, 1, 0.25, 2.0, 0.0, 1.0, us, vs);
    ASSERT_EQ(vs.Count(), c.vs.size()) << c.angle;
    for (unsigned k = 0; k < vs.Count(); ++k) EXPECT_NEAR(vs[k], c.vs[k], 1e-15);
    EXPECT_EQ(vs[vs.Count() - 1], 1.0);
    EXPECT_EQ(us[0], 0.25);
    EXPECT_EQ(us[us.Count() - 1], 2.0);
  }
  // Nothing without a solver: the lists are left as they are.
  Held<MbBlendedEdge> bare(MakeEdge(false, false));
  SArray<double> us, vs;
  us.Add(7.0);
  bare->GetTesselation(0.1, 1, 0.0, 1.0, 0.0, 1.0, us, vs);
  EXPECT_EQ(us.Count(), 1u);
  EXPECT_EQ(vs.Count(), 0u);
}

// The lists of a sag tesselation keep every cell's chords within the sag (a quarter more for the
// second-order u estimate), by dense sampling; the u list ends at u2 once within 0.3 of a step.
TEST(BlendedEdgeTesselation, SagListsKeepTheChordsWithinTheSag) {
  TestBlendFunScope scope;
  for (bool closed : {false, true}) {
    Held<MbBlendedEdge> e(MakeEdge(closed));
    const double sag = 0.002;
    SArray<double> us, vs;
    e->GetTesselation(sag, 0, 0.2, 2.3, 0.0, 1.0, us, vs);
    ASSERT_GE(us.Count(), 3u);
    EXPECT_EQ(us[0], 0.2);
    EXPECT_EQ(us[us.Count() - 1], 2.3);
    for (unsigned i = 1; i < us.Count(); ++i)
      for (unsigned k = 0; k < vs.Count(); ++k)
        EXPECT_LE(ChordSag(*e, us[i - 1], vs[k], us[i], vs[k]), 1.25 * sag) << us[i - 1] << " " << vs[k];
    const double phiMax = e->GetSectionFun()->GetMaxAngle(0.2, 2.3);
    const double turn = phiMax * (vs[1] - vs[0]);
    EXPECT_LE(turn, Math3D::lowRenderAng + 1e-12);
    for (unsigned i = 0; i < us.Count(); ++i)
      for (unsigned k = 1; k < vs.Count(); ++k)
        EXPECT_LE(ChordSag(*e, us[i], vs[k - 1], us[i], vs[k]), sag * (1.0 + 1e-9));
  }
}

TEST(BlendedEdgeCurves, CurveVIsTheSectionArcOrItsPiece) {
  TestBlendFunScope scope;
  Held<MbBlendedEdge> e(MakeEdge(false));
  const double u = 1.2;
  struct Case {
    double v1, v2;
    bool whole;
  } const cases[] = {{0.0, 1.0, true}, {0.25, 0.75, false}};
  for (const Case& c : cases) {
    MbCartPoint range(c.v1, c.v2);
    Held<MbCurve3D> arc(e->CurveV(u, &range));
    if (c.whole) {
      EXPECT_EQ(arc->IsA(), gt_Arc3D);
    }
    testkit::ExpectPoint(arc->GetLimitPoint(1), PointAt(*e, u, c.v1), 1e-12);
    testkit::ExpectPoint(arc->GetLimitPoint(2), PointAt(*e, u, c.v2), 1e-12);
    for (int k = 0; k <= 8; ++k) {
      double t = arc->GetTMin() + k * (arc->GetTMax() - arc->GetTMin()) / 8;
      MbCartPoint3D p;
      arc->PointOn(t, p);
      double uu = u, vv = 0.5;
      EXPECT_TRUE(e->NearPointProjection(p, uu, vv, false));
      EXPECT_LT(PointAt(*e, uu, vv).DistanceToPoint(p), 1e-9) << k;
    }
  }
  Held<MbCurve3D> whole(e->CurveV(u, nullptr));
  EXPECT_EQ(whole->IsA(), gt_Arc3D);
  Held<MbBlendedEdge> bare(MakeEdge(false, false));
  EXPECT_EQ(bare->CurveV(u, nullptr), nullptr);
}

TEST(BlendedEdgeForms, OffsetMovesBothRadiiAwayFromZero) {
  TestBlendFunScope scope;
  Held<MbBlendedEdge> e(MakeEdge(false, true, -5.0));
  Held<MbSurface> o(e->Offset(2.0, true));
  ASSERT_EQ(o->IsA(), gt_BlendedEdge);
  const MbBlendedEdge& off = static_cast<const MbBlendedEdge&>(*o);
  EXPECT_EQ(off.GetRadiusOne(), -7.0);
  EXPECT_EQ(off.GetRadiusTwo(), 7.0);
  EXPECT_NE(off.GetSectionFun(), nullptr);
  EXPECT_NEAR(PointAt(off, 1.0, 0.3)
                  .DistanceToPoint(blend_test::ClosedFormPoint(off, TestBlendFun::Shape(), 1.0, 0.3)),
              0.0, 1e-12);
}

TEST(BlendedEdgeForms, CountsAndPolesLookAtTheSpine) {
  TestBlendFunScope scope;
  Held<MbBlendedEdge> e(MakeEdge(false));
  EXPECT_EQ(e->GetUCount(), e->GetSpine()->GetCount());
  EXPECT_EQ(e->GetVCount(), 8);
  EXPECT_FALSE(e->IsPole(0.0, 0.5));
  e->SetPoleUMin();
  EXPECT_TRUE(e->IsPole(0.0, 0.5));
  EXPECT_TRUE(e->IsPole(Math3D::constParamRegion / 2, 7.0));
  EXPECT_FALSE(e->IsPole(2 * Math3D::constParamRegion, 0.5));
  EXPECT_FALSE(e->IsPole(blend_test::kArcAngle, 0.5));
  e->SetPoleUMax();
  EXPECT_TRUE(e->IsPole(blend_test::kArcAngle, -3.0));
}

namespace {

MbCartPoint3D SpinePoint(const MbBlendedEdge& e, double t) {
  MbCartPoint3D p;
  e.GetSpine()->PointOn(t, p);
  return p;
}

} // namespace

TEST(BlendedEdgeLimits, InitLimitFollowsTheFiveSteps) {
  TestBlendFunScope scope;
  struct Case {
    const char* name;
    bool closed, sense, shared, withEnd;
    double start, end; // spine parameters of the points
    bool kept;         // the edge has limits afterwards
    double umin, umax; // its range
    bool uclosed;
  } const cases[] = {
      {"shared, closed", true, false, true, true, 1.0, 1.0, true, 1.0, 1.0 + M_PI * 2, true},
      {"shared, open, sense", false, true, true, true, 1.0, 1.0, true, 1.0, blend_test::kArcAngle, false},
      {"exchanged", false, false, false, true, 2.0, 0.5, true, 0.5, 2.0, false},
      {"not exchanged, emptied", false, true, false, true, 2.0, 0.5, false, 0.0, blend_test::kArcAngle,
       false},
      {"sense kept", false, true, false, true, 0.5, 2.0, true, 0.5, 2.0, false},
      {"closed, a period on", true, true, false, true, 2.0, 1.0, true, 2.0, 1.0 + M_PI * 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held<MbBlendedEdge> e(MakeEdge(c.closed, true, blend_test::kRadius, c.sense));
    MbCartPoint3D starts[1] = {SpinePoint(*e, c.start)};
    MbCartPoint3D ends[1] = {SpinePoint(*e, c.end)};
    e->InitLimit(starts, 1, 'P', c.shared ? starts : ends, 1, 'Q');
    EXPECT_EQ(e->GetStartLimit() != nullptr, c.kept);
    EXPECT_EQ(e->GetEndLimit() != nullptr, c.kept);
    if (c.shared) {
      EXPECT_EQ(e->GetStartLimit(), e->GetEndLimit());
    }
    EXPECT_NEAR(e->GetUMin(), c.umin, 1e-9);
    EXPECT_NEAR(e->GetUMax(), c.umax, 1e-9);
    EXPECT_EQ(e->IsUClosed(), c.uclosed || (!c.kept && c.closed));
  }
  // Start points alone: the start limit, its parameter left 0.
  Held<MbBlendedEdge> e(MakeEdge(false));
  MbCartPoint3D starts[2] = {SpinePoint(*e, 1.5), SpinePoint(*e, 2.0)};
  e->InitLimit(starts, 2, 0x150, nullptr, 0, 'Q');
  ASSERT_NE(e->GetStartLimit(), nullptr);
  EXPECT_EQ(e->GetEndLimit(), nullptr);
  EXPECT_EQ(e->GetStartLimit()->kind, 0x50);
  ASSERT_EQ(e->GetStartLimit()->nodes.Count(), 2u);
  EXPECT_EQ(e->GetStartLimit()->nodes[0].parameter, 0.0);
  // An edge with a limit keeps it and fixes the parameters once both exist.
  MbCartPoint3D ends[1] = {SpinePoint(*e, 2.2)};
  e->InitLimit(ends, 1, 'A', ends, 1, 'A');
  EXPECT_EQ(e->GetStartLimit()->nodes.Count(), 2u);
  EXPECT_EQ(e->GetEndLimit(), nullptr);
}

// The spline form against the edge's own points on a 40 x 40 grid of the window. The u sample
// follows the spine alone, while the test section turns a radian per unit of t besides: the
// deviation stays within 2e-4 |r1| (about 1.3e-4 |r1| measured).
TEST(BlendedEdgeNurbs, TheSplineFormFollowsTheEdge) {
  TestBlendFunScope scope;
  struct Case {
    bool closed;
    double u1, u2, v1, v2;
    bool whole;
  } const cases[] = {
      {false, 0.0, blend_test::kArcAngle, 0.0, 1.0, true},
      {true, 0.0, 2 * M_PI, 0.0, 1.0, true},
      {false, 0.5, 2.0, 0.2, 0.7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed);
    Held<MbBlendedEdge> e(MakeEdge(c.closed));
    std::unique_ptr<MbSplineSurface> n(c.whole ? e->Nurbs(true) : e->Nurbs(c.u1, c.u2, c.v1, c.v2, false));
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->GetUMin(), c.u1, 1e-12);
    EXPECT_NEAR(n->GetUMax(), c.u2, 1e-12);
    EXPECT_NEAR(n->GetVMin(), c.v1, 1e-12);
    EXPECT_NEAR(n->GetVMax(), c.v2, 1e-12);
    double worst = 0.0;
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 40; ++j) {
        double u = c.u1 + (c.u2 - c.u1) * i / 39, v = c.v1 + (c.v2 - c.v1) * j / 39;
        MbCartPoint3D p;
        n->PointOn(u, v, p);
        worst = std::max(worst, p.DistanceToPoint(PointAt(*e, u, v)));
      }
    EXPECT_LE(worst, 2e-4 * blend_test::kRadius) << "deviation " << worst;
    RecordProperty(c.closed ? "closed_deviation" : "open_deviation", std::to_string(worst));
  }
}

// On the plane-cylinder solver the spline form keeps within 1e-4 |r1| at seeded parameters.
TEST(BlendedEdgeNurbs, ThePlaneCylinderSplineFormKeepsWithinATenThousandthOfTheRadius) {
  for (double theta : {0.0, 0.4}) {
    closed_form::CylShape shape;
    shape.theta = theta;
    Held<MbBlendedEdge> e(closed_form::MakeCylEdge(shape));
    ASSERT_NE(e->GetSectionFun(), nullptr);
    std::unique_ptr<MbSplineSurface> n(e->Nurbs(false));
    ASSERT_NE(n, nullptr);
    std::mt19937 rng(40 + int(theta * 10));
    std::uniform_real_distribution<double> uu(e->GetUMin(), e->GetUMax()), vv(0.0, 1.0);
    double worst = 0.0;
    for (int i = 0; i < 1600; ++i) {
      double u = uu(rng), v = vv(rng);
      MbCartPoint3D p;
      n->PointOn(u, v, p);
      worst = std::max(worst, p.DistanceToPoint(PointAt(*e, u, v)));
    }
    EXPECT_LE(worst, 1e-4 * shape.r) << "deviation " << worst;
    RecordProperty(theta == 0.0 ? "upright_deviation" : "tilted_deviation", std::to_string(worst));
  }
}

TEST(BlendedEdgeNurbs, SectionsHaveTheCountOfTheLargestAngle) {
  TestBlendFunScope scope(ConstantAngle(1.0));
  Held<MbBlendedEdge> e(MakeEdge(false));
  SArray<double> params;
  SArray<MbCartPoint3D> centres;
  for (double t : {0.0, 0.5, 1.0, 1.5, 2.0}) {
    params.Add(t);
    centres.Add(SpinePoint(*e, t));
  }
  std::unique_ptr<MbSplineSurface> n(e->CreateNurbs(nullptr, params, centres, 0.0, 1.0));
  ASSERT_NE(n, nullptr);
  // trunc(5 + 3) = 8 interpolated points a section: 8 control points across.
  EXPECT_EQ(int(n->GetVKnots().Count()) - n->GetVDegree(), 8);
  EXPECT_EQ(int(n->GetUKnots().Count()) - n->GetUDegree(), 5);
  // Coincident sections (v1 = v2): every arc a point, the parameters still ascending.
  std::unique_ptr<MbSplineSurface> flat(e->CreateNurbs(nullptr, params, centres, 0.5, 0.5));
  ASSERT_NE(flat, nullptr);
  double u = 1.0, v = 0.5;
  MbCartPoint3D p;
  flat->PointOn(u, v, p);
  EXPECT_LT(p.DistanceToPoint(PointAt(*e, 1.0, 0.5)), 1e-9);
}

// An angle that is no number gives no spline form (not an unbounded count of points).
TEST(BlendedEdgeNurbs, AnAngleThatIsNoNumberGivesNone) {
  for (double phi : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL}) {
    TestBlendFunScope scope(ConstantAngle(phi));
    Held<MbBlendedEdge> e(MakeEdge(false));
    EXPECT_EQ(e->Nurbs(true), nullptr) << phi;
    EXPECT_EQ(e->Nurbs(0.5, 1.0, 0.0, 1.0, true), nullptr) << phi;
  }
  Held<MbBlendedEdge> bare(MakeEdge(false, false));
  EXPECT_EQ(bare->Nurbs(true), nullptr);
}

// ---- the spline form of an edge on a guided spine ------------------------------------------

namespace {

// An edge over the test solver whose spine is a guided intersection curve of a closed-form case,
// its guide a cubic spline through n + 1 samples.
struct GuidedEdge {
  GuidedEdge(const guided_test::Case& c, int n)
      : s1(c.make1()), s2(c.make2()), spine(MakeSpine(c, *s1, *s2, n)),
        edge(new MbBlendedEdge('R', *s1, *s2, *spine, true, blend_test::kRadius, -blend_test::kRadius)) {
    edge->CreateFun();
  }
  static MbIntersection* MakeSpine(const guided_test::Case& c, MbSurface& a, MbSurface& b, int n) {
    const guided_test::Parts p = guided_test::MakeParts(c, n);
    return new MbIntersection(*p.guide, a, b, *p.curve1, *p.curve2);
  }
  const MbCubicSpline3D& Guide() const { return static_cast<const MbCubicSpline3D&>(*spine->GetGuide()); }
  Held<MbSurface> s1, s2;
  Held<MbIntersection> spine;
  Held<MbBlendedEdge> edge;
};

// The plain form over the given parameters: centres taken from the guided curve's points.
MbSplineSurface* PlainForm(const GuidedEdge& g, const SArray<double>& params, double v1, double v2) {
  SArray<double> ps(params);
  SArray<MbCartPoint3D> centres;
  for (unsigned i = 0; i < ps.Count(); ++i) {
    MbCartPoint3D c;
    g.spine->_PointOn(ps[i], c);
    centres.Add(c);
  }
  return g.edge->CreateNurbs(nullptr, ps, centres, v1, v2);
}

// The same knots and, on a 25 x 25 grid of the window, points within tolerance (0: the same).
void ExpectSameForms(const MbSplineSurface& a, const MbSplineSurface& b, double tolerance = 0.0) {
  ASSERT_EQ(a.GetUKnots().Count(), b.GetUKnots().Count());
  ASSERT_EQ(a.GetVKnots().Count(), b.GetVKnots().Count());
  for (unsigned i = 0; i < a.GetUKnots().Count(); ++i) EXPECT_EQ(a.GetUKnots()[i], b.GetUKnots()[i]) << i;
  for (unsigned i = 0; i < a.GetVKnots().Count(); ++i) EXPECT_EQ(a.GetVKnots()[i], b.GetVKnots()[i]) << i;
  double worst = 0.0;
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 25; ++j) {
      double u = a.GetUMin() + (a.GetUMax() - a.GetUMin()) * i / 24.0;
      double v = a.GetVMin() + (a.GetVMax() - a.GetVMin()) * j / 24.0;
      double u2 = u, v2 = v;
      MbCartPoint3D p, q;
      a.PointOn(u, v, p);
      b.PointOn(u2, v2, q);
      worst = std::max(worst, p.DistanceToPoint(q));
    }
  EXPECT_LE(worst, tolerance);
}

} // namespace

// A guided spine whose guide is a cubic spline: the whole form takes the spline's parameters as
// they are (no extra centre for the closed one), a window takes those of the spline's TrimmBreak
// piece, and both equal the plain form over the same parameters with the guided curve's points
// as centres.
TEST(BlendedEdgeGuidedNurbs, TheGuideSplinesArraysAreTheSample) {
  TestBlendFunScope scope;
  const guided_test::Case cases[] = {guided_test::PlaneCylinder(),
                                     guided_test::Piece(guided_test::Cylinders(), 0.2, 2.0)};
  for (const guided_test::Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuidedEdge g(c, 24);
    ASSERT_NE(g.edge->GetSectionFun(), nullptr);
    const MbCubicSpline3D& spline = g.Guide();
    std::unique_ptr<MbSplineSurface> whole(g.edge->Nurbs(true));
    ASSERT_NE(whole, nullptr);
    // One u control point per spline parameter: 25, for the closed spline's 24 points too.
    EXPECT_EQ(int(whole->GetUKnots().Count()) - whole->GetUDegree(), int(spline.paramList.Count()));
    EXPECT_EQ(whole->GetUMin(), spline.paramList[0]);
    EXPECT_EQ(whole->GetUMax(), spline.paramList[spline.paramList.Count() - 1]);
    std::unique_ptr<MbSplineSurface> plain(PlainForm(g, spline.paramList, 0.0, 1.0));
    ASSERT_NE(plain, nullptr);
    ExpectSameForms(*whole, *plain);

    const double u1 = c.t0 + 0.3, u2 = c.t0 + 1.55;
    std::unique_ptr<MbSplineSurface> window(g.edge->Nurbs(u1, u2, 0.1, 0.8, false));
    ASSERT_NE(window, nullptr);
    EXPECT_NEAR(window->GetUMin(), u1, 1e-12);
    EXPECT_NEAR(window->GetUMax(), u2, 1e-12);
    std::unique_ptr<MbCurve3D> piece(spline.TrimmBreak(u1, u2, 1));
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->IsA(), gt_CubicSpline3D);
    SArray<double> params(static_cast<const MbCubicSpline3D&>(*piece).paramList);
    SetLimitParam(params, u1, u2);
    std::unique_ptr<MbSplineSurface> plainWindow(PlainForm(g, params, 0.1, 0.8));
    ASSERT_NE(plainWindow, nullptr);
    ExpectSameForms(*window, *plainWindow);
  }
}

// The guided spline form against the edge's own points at seeded parameters: the whole closed
// and open edges, windows, and a window across the closed edge's seam.
TEST(BlendedEdgeGuidedNurbs, TheGuidedSplineFormFollowsTheEdge) {
  TestBlendFunScope scope;
  struct Case {
    guided_test::Case curve;
    bool whole;
    double u1, u2, v1, v2;
  } const cases[] = {
      {guided_test::PlaneCylinder(), true, 0.0, 2 * M_PI, 0.0, 1.0},
      {guided_test::PlaneCylinder(), false, 1.0, 3.5, 0.25, 0.9},
      {guided_test::PlaneCylinder(), false, 5.0, 7.5, 0.0, 1.0},
      {guided_test::Piece(guided_test::Cylinders(), 0.2, 2.0), true, 0.2, 2.0, 0.0, 1.0},
      {guided_test::Piece(guided_test::Cylinders(), 0.2, 2.0), false, 0.5, 1.7, 0.0, 0.6},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve.name + " " + std::to_string(index));
    GuidedEdge g(c.curve, 48);
    std::unique_ptr<MbSplineSurface> n(c.whole ? g.edge->Nurbs(true)
                                               : g.edge->Nurbs(c.u1, c.u2, c.v1, c.v2, false));
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->GetUMin(), c.u1, 1e-12);
    EXPECT_NEAR(n->GetUMax(), c.u2, 1e-12);
    EXPECT_NEAR(n->GetVMin(), c.v1, 1e-12);
    EXPECT_NEAR(n->GetVMax(), c.v2, 1e-12);
    std::mt19937 rng(112 + index);
    std::uniform_real_distribution<double> uu(c.u1, c.u2), vv(c.v1, c.v2);
    double worst = 0.0;
    for (int i = 0; i < 2000; ++i) {
      double u = uu(rng), v = vv(rng);
      MbCartPoint3D p;
      n->PointOn(u, v, p);
      worst = std::max(worst, p.DistanceToPoint(PointAt(*g.edge, u, v)));
    }
    EXPECT_LE(worst, 1e-4 * blend_test::kRadius) << "deviation " << worst;
    RecordProperty("guided_deviation_" + std::to_string(index), std::to_string(worst));
    ++index;
  }
}

// A guided spine whose guide is no cubic spline samples the guide curve (here a segment on the
// line where two planes meet): its centres are the guided curve's points, and the form agrees
// with the plain one of an edge on the segment itself, whole and in a window.
TEST(BlendedEdgeGuidedNurbs, AGuideOfAnotherKindIsSampledAndAgreesWithThePlainForm) {
  TestBlendFunScope scope;
  Held<MbSurface> s1(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbSurface> s2(new MbPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  const MbCartPoint3D end0(0, -1, 0), end1(0, 1, 0);
  Held<MbCurve3D> segment(new MbLineSegment3D(end0, end1));
  Held<MbIntersection> spine(new MbIntersection(*new MbLineSegment3D(end0, end1), *s1, *s2,
                                                *new MbLineSegment(MbCartPoint(0, -1), MbCartPoint(0, 1)),
                                                *new MbLineSegment(MbCartPoint(-1, 0), MbCartPoint(1, 0))));
  Held<MbBlendedEdge> guided(new MbBlendedEdge('R', *s1, *s2, *spine, true, 0.5, -0.5));
  Held<MbBlendedEdge> plain(new MbBlendedEdge('R', *s1, *s2, *segment, true, 0.5, -0.5));
  guided->CreateFun();
  plain->CreateFun();
  std::unique_ptr<MbSplineSurface> a(guided->Nurbs(true)), b(plain->Nurbs(true));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ExpectSameForms(*a, *b, Math3D::lengthEpsilon);
  std::unique_ptr<MbSplineSurface> wa(guided->Nurbs(0.2, 0.7, 0.0, 1.0, true));
  std::unique_ptr<MbSplineSurface> wb(plain->Nurbs(0.2, 0.7, 0.0, 1.0, true));
  ASSERT_NE(wa, nullptr);
  ASSERT_NE(wb, nullptr);
  ExpectSameForms(*wa, *wb, Math3D::lengthEpsilon);
  // CreateNurbs with a guide empties the centres and refills them with the guided curve's points.
  SArray<double> params;
  SArray<MbCartPoint3D> centres;
  centres.Add(MbCartPoint3D(7, 7, 7));
  for (double t : {0.0, 0.25, 0.5, 1.0}) params.Add(t);
  std::unique_ptr<MbSplineSurface> c(guided->CreateNurbs(spine.get(), params, centres, 0.0, 1.0));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(centres.Count(), params.Count());
  for (unsigned i = 0; i < params.Count(); ++i) {
    MbCartPoint3D p;
    spine->_PointOn(params[i], p);
    EXPECT_EQ(centres[i].DistanceToPoint(p), 0.0) << i;
  }
}
