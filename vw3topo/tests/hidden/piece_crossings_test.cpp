// Crossings of projected pieces: the closed form for straight pieces in parallel views against the
// box sweep and against an independent solve, the sweep on arcs against a dense sampling of the
// projected pieces in parallel and central views, the recording rules of one crossing (depth
// tolerance, side flags, tangential crossings, visible fronts, vertex choice) and the pair rules of
// the two preparation steps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/piece_boxes.h"
#include "vw3topo/hidden/piece_crossings.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/vertex.h"

namespace {

MbPlacement3D TopView() {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
}
MbPlacement3D ObliqueView() {
  return MbPlacement3D(MbCartPoint3D(0.3, -0.2, 0.1), MbVector3D(0.2, -0.3, 1), MbVector3D(1, 0.1, 0), false);
}
// A view whose eye (the placement's origin) stands at the distance from the scene along its z
// axis: the view for a central projection of that distance, the oblique one otherwise.
MbPlacement3D ViewFor(double distance) {
  MbVector3D z(0.2, -0.3, 1);
  z.Normalize();
  const MbCartPoint3D eye = MbCartPoint3D(0.3, -0.2, 0.1) + z * distance;
  return MbPlacement3D(eye, z, MbVector3D(1, 0.1, 0), false);
}

// Pieces of ordinary edges on chosen curves in one body, each beside two detach surfaces of its own
// unless told otherwise; the pieces' samples are made.
struct Scene {
  explicit Scene(const MbPlacement3D& view, double distance = 0.0) : matrix(view, distance) {
    body = std::make_unique<MbDetachBody>();
  }
  ~Scene() {
    body.reset();
    for (MbCurveEdge* e : curveEdges) e->Release();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  MbDetachSurface* Surface() {
    surfaces.push_back(std::make_unique<MbDetachSurface>(&matrix, nullptr));
    surfaces.back()->edgeOn = false;
    return surfaces.back().get();
  }
  MbVertex* Vertex(const MbCartPoint3D& p) {
    auto* v = new MbVertex(p, Math3D::metricEpsilon);
    return v;
  }
  // A piece over the whole curve between new vertices (or the ones given), in the given state.
  MbDetachCurve* Add(MbCurve3D* curve, int state, MbVertex* v1 = nullptr, MbVertex* v2 = nullptr,
                     MbDetachSurface* plus = nullptr, MbDetachSurface* minus = nullptr) {
    MbCartPoint3D p1, p2;
    double t1 = curve->GetTMin(), t2 = curve->GetTMax();
    curve->PointOn(t1, p1);
    curve->PointOn(t2, p2);
    if (v1 == nullptr) v1 = Vertex(p1);
    if (v2 == nullptr) v2 = Vertex(p2);
    auto* edge = new MbCurveEdge(*v1, *v2, *curve, true);
    ++edge->useCount;
    curveEdges.push_back(edge);
    auto* e = new MbDetachEdge(&matrix, edge, plus != nullptr ? plus : Surface(),
                               minus != nullptr ? minus : Surface());
    body->edges.Add(e);
    auto* c = new MbDetachCurve(e, curve->GetTMin(), curve->GetTMax(), body->FindOrAddVertex(&matrix, v1),
                                body->FindOrAddVertex(&matrix, v2));
    c->state = state;
    body->edgeCurves.Add(c);
    c->MakeHotCurves();
    return c;
  }
  MbDetachCurve* Segment(const MbCartPoint3D& a, const MbCartPoint3D& b, int state) {
    return Add(new MbLineSegment3D(a, b), state);
  }

  MbDetachMatrix matrix;
  std::vector<std::unique_ptr<MbDetachSurface>> surfaces;
  std::vector<MbCurveEdge*> curveEdges;
  std::unique_ptr<MbDetachBody> body;
};

// The crossings of the projected pieces by a dense polyline of each: parameters on a and b.
struct Crossing {
  double ta, tb;
};
std::vector<Crossing> BruteCrossings(const MbDetachCurve& a, const MbDetachCurve& b, int n = 4000) {
  auto sample = [n](const MbDetachCurve& c, std::vector<MbCartPoint>& p, std::vector<double>& t) {
    for (int i = 0; i <= n; ++i) {
      double s = c.tmin + (c.tmax - c.tmin) * i / n;
      t.push_back(s);
      MbCartPoint q;
      ProjectCurvePoint(c, s, q);
      p.push_back(q);
    }
  };
  std::vector<MbCartPoint> pa, pb;
  std::vector<double> ta, tb;
  sample(a, pa, ta);
  sample(b, pb, tb);
  std::vector<Crossing> out;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const MbVector d1 = pa[i + 1] - pa[i], d2 = pb[j + 1] - pb[j], w = pb[j] - pa[i];
      const double den = d1.x * d2.y - d1.y * d2.x;
      if (den == 0.0) continue;
      const double s = (w.x * d2.y - w.y * d2.x) / den, r = (w.x * d1.y - w.y * d1.x) / den;
      if (s < 0 || s >= 1 || r < 0 || r >= 1) continue;
      out.push_back({ta[i] + s * (ta[i + 1] - ta[i]), tb[j] + r * (tb[j + 1] - tb[j])});
    }
  }
  return out;
}

double Length(const MbDetachCurve& c) {
  MbCartPoint3D p, q;
  double t1 = c.tmin, t2 = c.tmax;
  c.edge->curve->PointOn(t1, p);
  c.edge->curve->PointOn(t2, q);
  return p.DistanceToPoint(q);
}

} // namespace

TEST(CrossStraightPieces, ParallelSegmentsCrossAtTheLinearFormula) {
  for (const MbPlacement3D& view : {TopView(), ObliqueView()}) {
    Scene scene(view);
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 2, 1), MbCartPoint3D(2, 0.5, 1), 4);
    const std::vector<Crossing> truth = BruteCrossings(*a, *b);
    ASSERT_EQ(truth.size(), 1u);
    scene.matrix.solver.count = 777; // no Newton run touches the solver
    EXPECT_TRUE(CrossStraightPieces(*scene.body, *a, *b));
    EXPECT_EQ(scene.matrix.solver.count, 777u);
    ASSERT_EQ(a->breaks.Count(), 1u);
    ASSERT_EQ(b->breaks.Count(), 1u);
    EXPECT_NEAR(a->breaks[0]->t, truth[0].ta, 1e-9);
    EXPECT_NEAR(b->breaks[0]->t, truth[0].tb, 1e-9);
    EXPECT_EQ(a->breaks[0]->vertex, b->breaks[0]->vertex);
    EXPECT_EQ(a->breaks[0]->vertex->kind, 2);
  }
}

TEST(CrossStraightPieces, CentralViewGoesThroughTheSweepWithTheSameCrossing) {
  Scene scene(ViewFor(20.0), 20.0);
  MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
  MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 2, 1), MbCartPoint3D(2, 0.5, 1), 4);
  EXPECT_FALSE(CrossStraightPieces(*scene.body, *a, *b));
  const std::vector<Crossing> truth = BruteCrossings(*a, *b);
  ASSERT_EQ(truth.size(), 1u);
  CrossPieces(*scene.body, *a, *b);
  ASSERT_EQ(a->breaks.Count(), 1u);
  ASSERT_EQ(b->breaks.Count(), 1u);
  EXPECT_NEAR(a->breaks[0]->t, truth[0].ta, 1e-6);
  EXPECT_NEAR(b->breaks[0]->t, truth[0].tb, 1e-6);
}

TEST(CrossStraightPieces, ParallelAndMissingSegmentsRecordNothing) {
  struct Case {
    const char* name;
    MbCartPoint3D b1, b2;
  };
  const Case cases[] = {
      {"parallel in the view", MbCartPoint3D(0, 1, 1), MbCartPoint3D(2, 3, 1)},
      {"parallel, other depth slope", MbCartPoint3D(0, 1, 0), MbCartPoint3D(2, 3, 3)},
      {"crossing beyond a's end", MbCartPoint3D(3, 5, 1), MbCartPoint3D(5, 3, 1)},
      {"crossing beyond b's end", MbCartPoint3D(0, 2, 1), MbCartPoint3D(0.5, 1.5, 1)},
  };
  for (const Case& c : cases) {
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
    MbDetachCurve* b = scene.Segment(c.b1, c.b2, 4);
    EXPECT_TRUE(CrossStraightPieces(*scene.body, *a, *b)) << c.name;
    EXPECT_EQ(a->breaks.Count() + b->breaks.Count(), 0u) << c.name;
  }
}

TEST(IntersectPieces, ArcsAgreeWithDenseSamplingInParallelAndCentralViews) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int compared = 0;
  for (double distance : {0.0, 15.0}) {
    for (int round = 0; round < 12; ++round) {
      Scene scene(ViewFor(distance), distance);
      auto arc = [&]() {
        const MbCartPoint3D c(u(rng), u(rng), 0.5 * u(rng));
        const MbVector3D axis(0.3 * u(rng), 0.3 * u(rng), 1.0);
        const MbVector3D x(1.0, 0.2 * u(rng), 0.0);
        return new MbArc3D(c, axis, x, 0.8 + 0.4 * (u(rng) + 1.0), 2.0 + 2.0 * (u(rng) + 1.0));
      };
      MbDetachCurve* a = scene.Add(arc(), 4);
      MbDetachCurve* b = scene.Add(arc(), 4);
      const std::vector<Crossing> truth = BruteCrossings(*a, *b, 3000);
      // Crossings near the ends or near each other make the count depend on the tolerances.
      bool clean = true;
      for (const Crossing& c : truth)
        clean = clean && std::fabs(c.ta - a->tmin) > 1e-3 && std::fabs(c.ta - a->tmax) > 1e-3 &&
                std::fabs(c.tb - b->tmin) > 1e-3 && std::fabs(c.tb - b->tmax) > 1e-3;
      if (!clean) continue;
      SArray<double> ta, tb;
      IntersectPieces(*a, ta, *b, tb);
      ASSERT_EQ(ta.Count(), truth.size()) << "distance " << distance << " round " << round;
      ASSERT_EQ(tb.Count(), truth.size());
      for (const Crossing& c : truth) {
        bool found = false;
        for (unsigned i = 0; i < ta.Count(); ++i)
          found = found || (std::fabs(ta[i] - c.ta) < 1e-5 && std::fabs(tb[i] - c.tb) < 1e-5);
        EXPECT_TRUE(found) << "crossing at " << c.ta << ", " << c.tb;
      }
      ++compared;
    }
  }
  EXPECT_GE(compared, 12);
}

// A budget pays for every box pair the sweep meets: one as large as what a pair used finds the
// same crossings and is spent by them, so that the next pair finds nothing; an empty one finds
// nothing at all.
TEST(IntersectPieces, ASharedBudgetFindsTheSameCrossingsUntilItIsSpent) {
  std::mt19937 rng(4321);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int crossed = 0;
  for (int round = 0; round < 8; ++round) {
    Scene scene(ViewFor(0.0), 0.0);
    auto arc = [&]() {
      const MbCartPoint3D c(0.3 * u(rng), 0.3 * u(rng), 0.5 * u(rng));
      return new MbArc3D(c, MbVector3D(0.0, 0.0, 1.0), MbVector3D(1.0, 0.0, 0.0), 1.0 + 0.2 * u(rng), 6.0);
    };
    MbDetachCurve* a = scene.Add(arc(), 4);
    MbDetachCurve* b = scene.Add(arc(), 4);
    SArray<double> ta, tb;
    IntersectPieces(*a, ta, *b, tb);
    MbCrossingBudget full;
    SArray<double> fa, fb;
    IntersectPieces(*a, fa, *b, fb, &full);
    ASSERT_EQ(fa.Count(), ta.Count()) << "round " << round;
    for (unsigned i = 0; i < ta.Count(); ++i) {
      EXPECT_EQ(fa[i], ta[i]);
      EXPECT_EQ(fb[i], tb[i]);
    }
    const long used = MbCrossingBudget::kSolves - full.Left();
    EXPECT_GT(used, 0);
    MbCrossingBudget exact(used);
    SArray<double> ea, eb;
    IntersectPieces(*a, ea, *b, eb, &exact);
    EXPECT_EQ(ea.Count(), ta.Count());
    EXPECT_TRUE(exact.Spent());
    SArray<double> na, nb;
    IntersectPieces(*a, na, *b, nb, &exact);
    EXPECT_EQ(na.Count() + nb.Count(), 0u);
    MbCrossingBudget empty(0);
    IntersectPieces(*a, na, *b, nb, &empty);
    EXPECT_EQ(na.Count() + nb.Count(), 0u);
    crossed += ta.Count() != 0 ? 1 : 0;
  }
  EXPECT_GE(crossed, 4);
}

// The sweep over two pieces' hot boxes meets exactly the box pairs whose x ranges overlap, as a
// brute force over every pair counts them: each of them, and no other, takes one from the budget.
TEST(IntersectPieces, TheSweepMeetsExactlyTheBoxPairsThatOverlapInX) {
  std::mt19937 rng(2468);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  long met = 0, all = 0;
  for (double distance : {0.0, 12.0}) {
    for (int round = 0; round < 10; ++round) {
      Scene scene(ViewFor(distance), distance);
      auto arc = [&]() {
        const MbCartPoint3D c(1.5 * u(rng), 1.5 * u(rng), 0.5 * u(rng));
        const MbVector3D axis(0.3 * u(rng), 0.3 * u(rng), 1.0);
        return new MbArc3D(c, axis, MbVector3D(1.0, 0.2 * u(rng), 0.0), 0.5 + 0.5 * (u(rng) + 1.0),
                           1.0 + 2.5 * (u(rng) + 1.0));
      };
      MbDetachCurve* a = scene.Add(arc(), 4);
      MbDetachCurve* b = scene.Add(arc(), 4);
      a->MakeHotRects();
      b->MakeHotRects();
      ASSERT_GT(a->hotRects.Count(), 1u);
      ASSERT_GT(b->hotRects.Count(), 1u);
      long overlapping = 0;
      for (const MbHotRect* ra : a->hotRects)
        for (const MbHotRect* rb : b->hotRects)
          overlapping +=
              std::fmax(ra->box.xmin, rb->box.xmin) <= std::fmin(ra->box.xmax, rb->box.xmax) ? 1 : 0;
      MbCrossingBudget budget;
      SArray<double> ta, tb;
      IntersectPieces(*a, ta, *b, tb, &budget);
      EXPECT_EQ(MbCrossingBudget::kSolves - budget.Left(), overlapping)
          << "distance " << distance << " round " << round;
      met += overlapping;
      all += static_cast<long>(a->hotRects.Count() * b->hotRects.Count());
    }
  }
  EXPECT_GT(met, 0);
  EXPECT_LT(met, all) << "some pairs lie apart in x";
}

TEST(AddCrossing, DepthToleranceDecidesTheVertexKindAndFlags) {
  // Pieces small enough that the sum of their box sizes is below 1: the tolerance is 0.001.
  struct Case {
    double depth; // of b; a lies at depth 0
    int kind;
    bool aBefore, aAfter, bBefore, bAfter;
  };
  const Case cases[] = {
      {0.0009, 3, true, true, true, true},
      {-0.0009, 3, true, true, true, true},
      {0.0011, 2, true, false, true, true},  // b in front: a loses the side b covers
      {-0.0011, 2, true, true, false, true}, // a in front: b loses the side a covers
  };
  for (const Case& c : cases) {
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0.1, 0.1, 0), 4);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 0.1, c.depth), MbCartPoint3D(0.1, 0, c.depth), 4);
    AddCrossing(*scene.body, *a, 0.5, *b, 0.5);
    ASSERT_EQ(a->breaks.Count(), 1u) << c.depth;
    ASSERT_EQ(b->breaks.Count(), 1u) << c.depth;
    EXPECT_EQ(a->breaks[0]->vertex, b->breaks[0]->vertex);
    EXPECT_EQ(a->breaks[0]->vertex->kind, c.kind) << c.depth;
    EXPECT_EQ(a->breaks[0]->flag0, c.aBefore) << c.depth;
    EXPECT_EQ(a->breaks[0]->flag1, c.aAfter) << c.depth;
    EXPECT_EQ(b->breaks[0]->flag0, c.bBefore) << c.depth;
    EXPECT_EQ(b->breaks[0]->flag1, c.bAfter) << c.depth;
  }
}

TEST(AddCrossing, ToleranceGrowsWithTheBoxes) {
  // Boxes of about 2 + 2 each: the tolerance is 0.001 times their sum, near 0.008.
  for (double depth : {0.005, 0.012}) {
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 2, depth), MbCartPoint3D(2, 0, depth), 4);
    AddCrossing(*scene.body, *a, 0.5, *b, 0.5);
    ASSERT_EQ(a->breaks.Count(), 1u);
    EXPECT_EQ(a->breaks[0]->vertex->kind, depth < 0.008 ? 3 : 2) << depth;
  }
}

TEST(AddCrossing, SideFlagFollowsTheFrontPiecesNormal) {
  // b in front; reversing b's direction turns its normal, and a loses the other flag.
  for (bool reversed : {false, true}) {
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
    MbDetachCurve* b = reversed ? scene.Segment(MbCartPoint3D(2, 0, 1), MbCartPoint3D(0, 2, 1), 4)
                                : scene.Segment(MbCartPoint3D(0, 2, 1), MbCartPoint3D(2, 0, 1), 4);
    AddCrossing(*scene.body, *a, 0.5, *b, 0.5);
    ASSERT_EQ(a->breaks.Count(), 1u);
    // The front normal is b's tangent turned counter-clockwise; a loses "after" when its tangent
    // points along that normal.
    MbVector tb, ta;
    ProjectedCurveTangent(*b, 0.5, tb);
    ProjectedCurveTangent(*a, 0.5, ta);
    const MbVector normal(-tb.y, tb.x);
    const bool along = ta * normal > 0;
    EXPECT_EQ(a->breaks[0]->flag1, !along) << reversed;
    EXPECT_EQ(a->breaks[0]->flag0, along) << reversed;
    EXPECT_TRUE(b->breaks[0]->flag0 && b->breaks[0]->flag1);
  }
}

TEST(AddCrossing, TangentialCrossingOnlyCutsUnderAVisibleFront) {
  for (int frontState : {4, 5}) {
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 1), MbCartPoint3D(2, 2, 1), frontState);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(-1, -1, 0), MbCartPoint3D(3, 3, 0), 2);
    AddCrossing(*scene.body, *a, 0.5, *b, 0.5);
    EXPECT_EQ(a->breaks.Count(), 0u);
    if (frontState == 4) {
      EXPECT_EQ(b->breaks.Count(), 0u);
    } else {
      ASSERT_EQ(b->breaks.Count(), 1u);
      EXPECT_TRUE(b->breaks[0]->flag0 && b->breaks[0]->flag1);
      EXPECT_EQ(b->breaks[0]->vertex->kind, 3);
    }
  }
}

TEST(AddCrossing, VisibleFrontCutsOnlyTheCandidate) {
  struct Case {
    double aDepth;
    int kind;
  };
  for (const Case& c : {Case{1.0, 2}, Case{-1.0, 3}}) { // a in front; a behind counts as near
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 2, c.aDepth), MbCartPoint3D(2, 0, c.aDepth), 5);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 2);
    AddCrossing(*scene.body, *a, 0.5, *b, 0.5);
    EXPECT_EQ(a->breaks.Count(), 0u);
    ASSERT_EQ(b->breaks.Count(), 1u);
    EXPECT_EQ(b->breaks[0]->vertex->kind, c.kind);
    EXPECT_EQ(b->breaks[0]->flag0 && b->breaks[0]->flag1, c.kind == 3);
    // A second crossing at the same place merges into the break point.
    AddCrossing(*scene.body, *a, 0.5, *b, 0.5 + 1e-7);
    EXPECT_EQ(b->breaks.Count(), 1u);
  }
}

TEST(AddCrossing, VertexPreferenceAndKeptKinds) {
  // An existing break point's vertex is used and keeps kind 5.
  {
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 2, 1), MbCartPoint3D(2, 0, 1), 4);
    MbDetachVertex* v = scene.body->AddCrossingVertex(nullptr);
    v->kind = 5;
    a->breaks.Add(new MbBreakPoint(v, 0.5, true, true));
    AddCrossing(*scene.body, *a, 0.5, *b, 0.5);
    ASSERT_EQ(b->breaks.Count(), 1u);
    EXPECT_EQ(b->breaks[0]->vertex, v);
    EXPECT_EQ(v->kind, 5);
    EXPECT_EQ(a->breaks.Count(), 1u);
    // Both pieces have a break point there now: a further crossing there is dropped.
    const unsigned vertices = scene.body->vertices.Count();
    AddCrossing(*scene.body, *a, 0.5, *b, 0.5);
    EXPECT_EQ(scene.body->vertices.Count(), vertices);
  }
  // Near a's start the crossing takes a's start vertex, whose kind becomes 2 or 3.
  {
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(-1, 1, 1), MbCartPoint3D(1, -1, 1), 4);
    const unsigned vertices = scene.body->vertices.Count();
    AddCrossing(*scene.body, *a, 5e-5, *b, 0.5);
    EXPECT_EQ(scene.body->vertices.Count(), vertices);
    ASSERT_EQ(b->breaks.Count(), 1u);
    EXPECT_EQ(b->breaks[0]->vertex, a->start);
    EXPECT_TRUE(a->start->kind == 2 || a->start->kind == 3);
  }
  // Near ends of both pieces: nothing.
  {
    Scene scene(TopView());
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 0, 1), MbCartPoint3D(2, -2, 1), 4);
    AddCrossing(*scene.body, *a, 0.0, *b, 0.0);
    EXPECT_EQ(a->breaks.Count() + b->breaks.Count(), 0u);
  }
}

TEST(CrossFirstPassPieces, SplitsBothPiecesAndKeepsTheirLengths) {
  for (double distance : {0.0, 25.0}) {
    Scene scene(ViewFor(distance), distance);
    MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
    MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 2, 1), MbCartPoint3D(2, 0.5, 1), 4);
    scene.Segment(MbCartPoint3D(5, 5, 0), MbCartPoint3D(6, 6, 0), 2); // not a candidate
    const double la = Length(*a), lb = Length(*b);
    scene.body->CrossFirstPassPieces();
    EXPECT_EQ(scene.body->outlineCurves.Count(), 2u);
    EXPECT_FALSE(scene.body->outlineCurves.Owns());
    ASSERT_EQ(scene.body->edgeCurves.Count(), 5u);
    double sumA = 0, sumB = 0;
    int hidden = 0;
    for (MbDetachCurve* c : scene.body->edgeCurves) {
      if (c->edge == a->edge) sumA += Length(*c);
      if (c->edge == b->edge) sumB += Length(*c);
      if (c->state == 1) ++hidden;
    }
    EXPECT_NEAR(sumA, la, 1e-12);
    EXPECT_NEAR(sumB, lb, 1e-12);
    EXPECT_EQ(hidden, 1) << "one part of the back piece";
    scene.body->outlineCurves.Flush(noDelete);
  }
}

TEST(CrossFirstPassPieces, PairRulesSkipSharedVerticesAndPlainFaces) {
  struct Case {
    const char* name;
    bool shareVertex, shareFace, outlines;
    bool crossed;
  };
  const Case cases[] = {
      {"shared vertex, no outlines", true, false, false, false},
      {"shared vertex, an outline face", true, false, true, true},
      {"no shared vertex", false, false, false, true},
      {"shared plain face", false, true, false, false},
      {"shared face with outlines", false, true, true, true},
  };
  for (const Case& c : cases) {
    Scene scene(TopView());
    // An arc from (1, 0) round to (-1, 0) through (0, 1), and a segment from the arc's start
    // through it: they cross away from the shared point.
    auto* arc = new MbArc3D(MbCartPoint3D(0, 0, 1), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 1.0, M_PI);
    MbDetachSurface* p = scene.Surface();
    p->hasOutlines = c.outlines;
    MbVertex* shared = scene.Vertex(MbCartPoint3D(1, 0, 1));
    MbDetachCurve* r = scene.Add(arc, 4, shared, nullptr, p, scene.Surface());
    MbVertex* start = c.shareVertex ? shared : scene.Vertex(MbCartPoint3D(1, 0, 0));
    auto* seg = new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(-1, 2, 0));
    MbDetachCurve* s = scene.Add(seg, 4, start, nullptr, c.shareFace ? p : scene.Surface(), scene.Surface());
    (void)r;
    (void)s;
    scene.body->CrossFirstPassPieces();
    EXPECT_EQ(scene.body->edgeCurves.Count() > 2, c.crossed) << c.name;
    scene.body->outlineCurves.Flush(noDelete);
  }
}

TEST(CrossFirstPassPieces, BoxesApartInYAreNeverSolved) {
  Scene scene(ViewFor(30.0), 30.0);
  scene.Add(new MbArc3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 1.0, M_PI), 4);
  scene.Add(new MbArc3D(MbCartPoint3D(0.5, 5, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 1.0, M_PI), 4);
  scene.matrix.solver.f[0] = 12345.0;
  scene.body->CrossFirstPassPieces();
  EXPECT_EQ(scene.matrix.solver.f[0], 12345.0);
  EXPECT_EQ(scene.body->edgeCurves.Count(), 2u);
  scene.body->outlineCurves.Flush(noDelete);
}

TEST(CrossSecondPassPieces, VisiblePiecesCutOnlyTheCandidates) {
  Scene scene(ObliqueView());
  MbDetachCurve* v = scene.Segment(MbCartPoint3D(0, 2, 1), MbCartPoint3D(2, 0, 1), 5);
  MbDetachCurve* c = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 2);
  MbDetachCurve* far = scene.Segment(MbCartPoint3D(10, 0, 0), MbCartPoint3D(12, 2, 0), 3);
  const double lc = Length(*c);
  scene.body->CrossSecondPassPieces();
  EXPECT_EQ(scene.body->outlineCurves.Count(), 0u);
  EXPECT_EQ(scene.body->outlineSideCurves.Count(), 0u);
  ASSERT_EQ(scene.body->edgeCurves.Count(), 4u);
  EXPECT_EQ(v->tmin, 0.0);
  EXPECT_EQ(v->tmax, 1.0);
  EXPECT_EQ(far->tmax, 1.0);
  double sum = 0;
  int hidden = 0, open = 0;
  for (MbDetachCurve* p : scene.body->edgeCurves) {
    if (p->edge != c->edge) continue;
    sum += Length(*p);
    hidden += p->state == 1;
    open += p->state == 2;
  }
  EXPECT_NEAR(sum, lc, 1e-12);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(open, 1);
}

TEST(CrossOut, NeedsSmallStepsAndSmallResiduals) {
  Scene scene(TopView());
  MbDetachCurve* a = scene.Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 0), 4);
  MbDetachCurve* b = scene.Segment(MbCartPoint3D(0, 2, 1), MbCartPoint3D(2, 0, 1), 4);
  MbIntersectCurveDirection d(*a, *b);
  MbIntersector s;
  s.data = &d;
  struct Case {
    double dx, r;
    bool ok;
  };
  for (const Case& c : {Case{1e-8, 1e-6, true}, Case{1e-6, 1e-6, false}, Case{1e-8, 1e-4, false}}) {
    s.dx[0] = s.dx[1] = c.dx;
    d.residualX = d.residualY = c.r;
    s.recompute = true;
    s.count = 3;
    s.fullCount = 19;
    CrossOut(s);
    EXPECT_EQ(s.success, c.ok);
    EXPECT_TRUE(s.recompute); // fresh derivatives while count < fullCount
  }
  s.recompute = true;
  s.count = 20;
  d.residualX = 1.0;
  CrossOut(s);
  EXPECT_FALSE(s.recompute);
}
