// Knot insertion and removal, the change between the clamped and the periodic forms, cyclic shifts,
// decomposition, degree raising and joining: each keeps the curve's shape, checked by sampling.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

using namespace nurbs3d_test;

namespace {

Curve Copy(const MbNurbs3D& c) { return Curve(static_cast<MbNurbs3D*>(c.Duplicate())); }

// Shape kept: the same points at the same parameters.
double Drift(const MbNurbs3D& a, const MbNurbs3D& b) { return MaxDistance(a, b, b.tMin, b.tMax); }

int Multiplicity(const MbNurbs3D& c, double v) {
  int m = 0;
  for (double k : c.knots) m += (k == v);
  return m;
}

} // namespace

TEST(Nurbs3DKnots, InsertionKeepsTheShape) {
  Curve c = Uniform(4, false, Wave(8), VariedWeights(8));
  Curve before = Copy(*c);
  // an existing multiplicity changes nothing, not even the caches
  double t = 2.0;
  MbCartPoint3D p = At(*c, 2.0);
  (void)p;
  double keep = c->lastParam;
  c->InsertKnots(t, 1, 0.0);
  EXPECT_TRUE(c->IsSame(*before));
  EXPECT_EQ(c->lastParam, keep);
  // up to the order: the curve splits, two control points coincide at the split point
  t = 2.4;
  c->InsertKnots(t, 4, 0.0);
  EXPECT_EQ(Multiplicity(*c, 2.4), 4);
  EXPECT_EQ(c->GetPointsCount(), 12);
  EXPECT_LT(Drift(*c, *before), 1e-12);
  bool coincide = false;
  for (unsigned i = 0; i + 1 < c->pointList.Count(); ++i)
    coincide = coincide || c->pointList[i].DistanceToPoint(c->pointList[i + 1]) < 1e-12;
  EXPECT_TRUE(coincide);
  EXPECT_LT(At(*before, 2.4).DistanceToPoint(At(*c, 2.4)), 1e-12);
  // a value within eps of a knot becomes that knot, and the caller's t receives it
  t = 3.0 + 1e-9;
  c->InsertKnots(t, 2, 1e-8);
  EXPECT_EQ(t, 3.0);
  EXPECT_EQ(Multiplicity(*c, 3.0), 2);
  EXPECT_LT(Drift(*c, *before), 1e-12);
  // outside the range of an open curve: refused
  Curve d = Copy(*c);
  t = c->tMax + 0.5;
  c->InsertKnots(t, 1, 0.0);
  EXPECT_TRUE(c->IsSame(*d));
}

TEST(Nurbs3DKnots, InsertionIntoAPeriodicCurveRenewsItsCopies) {
  Curve c = Uniform(4, true, Wave(7, true), VariedWeights(7));
  Curve before = Copy(*c);
  for (double t : {0.5, 5.5, 6.8, -0.25}) {
    double s = t;
    c->InsertKnots(s, 1, 0.0);
    EXPECT_LT(Drift(*c, *before), 1e-12) << t;
    EXPECT_EQ(c->tMax - c->tMin, 7.0);
    // the periodic copies: knot j + N = knot j + period where both exist
    int n = c->GetPointsCount(), p = c->order;
    EXPECT_EQ(int(c->knots.Count()), n + 2 * p - 1);
    for (int j = 0; j + n < int(c->knots.Count()); ++j)
      EXPECT_NEAR(c->knots[unsigned(j + n)], c->knots[unsigned(j)] + 7.0, 1e-12) << t << " " << j;
  }
}

TEST(Nurbs3DKnots, RemovalUndoesAnInsertionAndRefusesAKink) {
  Curve c = Uniform(4, false, Wave(8), VariedWeights(8));
  Curve before = Copy(*c);
  double t = 2.6;
  c->InsertKnots(t, 2, 0.0);
  int idx = 0;
  while (c->knots[unsigned(idx)] != t) ++idx;
  EXPECT_EQ(c->RemoveKnot(idx, 2, Math3D::paramEpsilon, Math3D::lengthEpsilon), 2);
  EXPECT_EQ(c->GetPointsCount(), 8);
  for (unsigned i = 0; i < 8; ++i) EXPECT_LT(c->pointList[i].DistanceToPoint(before->pointList[i]), 1e-10);
  // a real corner: a cubic through a triple knot whose neighbouring points turn
  Curve kink = Make(
      4, false,
      Points({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(3, 0, 0),
              MbCartPoint3D(3, 1, 0), MbCartPoint3D(3, 2, 0), MbCartPoint3D(3, 3, 0)}),
      {}, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2});
  Curve k2 = Copy(*kink);
  EXPECT_EQ(kink->RemoveKnot(4, 3, Math3D::paramEpsilon, Math3D::lengthEpsilon), 0);
  EXPECT_TRUE(kink->IsSame(*k2));
  // only interior indices
  for (int i : {0, 3, 7, 10, -1, 11}) EXPECT_EQ(kink->RemoveKnot(i, 1, 1.0, 1.0), 0) << i;
}

TEST(Nurbs3DKnots, RemoveAllKnotsThinsWhatTheShapeDoesNotNeed) {
  for (bool closed : {false, true}) {
    Curve c = Uniform(4, closed, Wave(9, closed), VariedWeights(9));
    Curve before = Copy(*c);
    for (double t : {1.5, 3.25, 5.5}) {
      double s = t;
      c->InsertKnots(s, 2, 0.0);
    }
    c->RemoveAllKnots(Math3D::paramEpsilon, Math3D::lengthEpsilon);
    EXPECT_EQ(c->GetPointsCount(), 9) << closed;
    EXPECT_EQ(c->IsClosed(), closed);
    EXPECT_LT(Drift(*c, *before), 1e-8) << closed;
  }
}

TEST(Nurbs3DKnots, ClampedAndPeriodicForms) {
  Curve c = Uniform(4, true, Wave(10, true), VariedWeights(10));
  Curve before = Copy(*c);
  EXPECT_FALSE(c->UnClamped(true)); // already periodic
  ASSERT_TRUE(c->UnClamped(false));
  EXPECT_FALSE(c->IsClosed());
  EXPECT_EQ(int(c->knots.Count()), c->GetPointsCount() + 4);
  EXPECT_TRUE(c->pointList[0] == c->pointList[c->pointList.Count() - 1]); // closed in shape
  EXPECT_LT(Drift(*c, *before), 1e-12);
  ASSERT_TRUE(c->UnClamped(true));
  EXPECT_TRUE(c->IsClosed());
  EXPECT_EQ(int(c->knots.Count()), c->GetPointsCount() + 7);
  EXPECT_LT(Drift(*c, *before), 1e-9);
  EXPECT_EQ(c->GetPointsCount(), 10); // the seam thinned back
  // ends that do not meet
  Curve open = Uniform(4, false, Wave(6));
  Curve o2 = Copy(*open);
  EXPECT_FALSE(open->UnClamped(true));
  EXPECT_TRUE(open->IsSame(*o2));
  // a closed curve whose knots are clamped (form not 0) is refused
  Curve clamped = Make(4, true, Wave(6, true), {}, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, ncf_Bezier);
  ASSERT_TRUE(clamped);
  EXPECT_FALSE(clamped->UnClamped(false));
}

TEST(Nurbs3DKnots, CyclicShiftAtAParameter) {
  Curve c = Uniform(4, true, Wave(7, true), VariedWeights(7));
  Curve before = Copy(*c);
  c->CyclicShift(2.5);
  EXPECT_EQ(c->tMin, 0.0);
  EXPECT_NEAR(c->tMax, 7.0, 1e-12);
  EXPECT_LT(At(*c, 0.0).DistanceToPoint(At(*before, 2.5)), 1e-12);
  EXPECT_LT(MaxDistance(*c, *before, 0.0, 7.0, 2.5), 1e-12);
  // onto an existing knot: no insertion
  Curve d = Copy(*before);
  d->CyclicShift(3.0);
  EXPECT_EQ(d->GetPointsCount(), 7);
  EXPECT_LT(MaxDistance(*d, *before, 0.0, 7.0, 3.0), 1e-12);
}

TEST(Nurbs3DKnots, DecompositionGivesBezierPieces) {
  Curve c = Uniform(4, false, Wave(8), VariedWeights(8));
  Curve before = Copy(*c);
  ASSERT_TRUE(c->DecomposeCurve());
  for (int i = 4; i <= c->uppKnot - 4;) {
    EXPECT_EQ(c->KnotMultiplicity(i), 3) << i;
    i += c->KnotMultiplicity(i);
  }
  EXPECT_LT(Drift(*c, *before), 1e-12);
  // a periodic curve comes out clamped and flagged open
  Curve cl = Uniform(4, true, Wave(6, true));
  Curve cb = Copy(*cl);
  ASSERT_TRUE(cl->DecomposeCurve());
  EXPECT_FALSE(cl->IsClosed());
  EXPECT_LT(Drift(*cl, *cb), 1e-12);
}

TEST(Nurbs3DKnots, RaisingTheDegreeKeepsTheShape) {
  for (bool rational : {false, true}) {
    Curve c = Uniform(4, false, Wave(8), rational ? VariedWeights(8) : std::vector<double>{});
    Curve before = Copy(*c);
    for (int o : {4, 3}) EXPECT_FALSE(c->RaiseDegree(o, Math3D::paramEpsilon));
    ASSERT_TRUE(c->RaiseDegree(5, Math3D::paramEpsilon));
    EXPECT_EQ(c->order, 5);
    for (int i = 5; i <= c->uppKnot - 5;) {
      EXPECT_EQ(c->KnotMultiplicity(i), 2) << i;
      i += c->KnotMultiplicity(i);
    }
    EXPECT_EQ(c->endIntervals.Count(), 4u);
    EXPECT_LT(Drift(*c, *before), 1e-12) << rational;
  }
  Curve cl = Uniform(3, true, Wave(6, true));
  Curve cb = Copy(*cl);
  ASSERT_TRUE(cl->RaiseDegree(4, Math3D::paramEpsilon));
  EXPECT_FALSE(cl->IsClosed());
  EXPECT_LT(Drift(*cl, *cb), 1e-12);
}

// The plane and the space curve on the same poles raise to the same knots, the exact elevation's
// (each interior knot once more per order raised), and both keep their shape; seeded cases with a
// pair of knots close together, where a thinning by tolerance once kept a copy too many in 2D.
TEST(Nurbs3DKnots, RaisingThePlaneCurveGivesTheSpaceCurvesElevation) {
  std::mt19937 rng(143);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 120; ++trial) {
    const int order = 2 + trial % 8, raiseTo = std::min(order + 1 + trial / 8 % 3, 12), inner = 2 + trial % 7;
    const double range = std::pow(10.0, trial % 4 - 1), size = std::pow(10.0, trial % 5 - 1);
    std::vector<double> in;
    for (int i = 0; i < inner; ++i) in.push_back(range * (0.05 + 0.9 * unit(rng)));
    std::sort(in.begin(), in.end());
    const int close = trial % inner;
    if (close + 1 < inner) in[close + 1] = in[close] + range * std::pow(10.0, -2 - trial % 4);
    std::sort(in.begin(), in.end());
    if (std::adjacent_find(in.begin(), in.end()) != in.end()) continue;
    const int n = inner + order;
    SArray<MbCartPoint> p2;
    SArray<MbCartPoint3D> p3;
    SArray<double> w, k;
    for (int i = 0; i < n; ++i) {
      const double x = size * (2.0 * unit(rng) - 1.0), y = size * (2.0 * unit(rng) - 1.0);
      p2.Add(MbCartPoint(x, y));
      p3.Add(MbCartPoint3D(x, y, 0.0));
      w.Add(trial % 2 ? 1.0 : 0.5 + unit(rng));
    }
    std::vector<double> exact(size_t(raiseTo), 0.0);
    for (int i = 0; i < order; ++i) k.Add(0.0);
    for (double v : in) {
      k.Add(v);
      exact.insert(exact.end(), size_t(1 + raiseTo - order), v);
    }
    for (int i = 0; i < order; ++i) k.Add(range);
    exact.insert(exact.end(), size_t(raiseTo), range);
    MbNurbs flat;
    MbNurbs3D space;
    ASSERT_TRUE(flat.Init(order, false, p2, w, k));
    ASSERT_TRUE(space.Init(order, false, p3, w, k, NurbsCurveForm(0)));
    MbNurbs flatRaised(flat);
    MbNurbs3D spaceRaised;
    spaceRaised.Init(space);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ", order " << order << " to " << raiseTo);
    ASSERT_TRUE(flatRaised.RaiseDegree(raiseTo, Math3D::paramEpsilon));
    ASSERT_TRUE(spaceRaised.RaiseDegree(raiseTo, Math3D::paramEpsilon));
    EXPECT_EQ(std::vector<double>(spaceRaised.knots.begin(), spaceRaised.knots.end()), exact);
    EXPECT_EQ(std::vector<double>(flatRaised.knots.begin(), flatRaised.knots.end()), exact);
    ASSERT_EQ(flatRaised.pointList.Count(), spaceRaised.pointList.Count());
    double drift = 0.0, poles = 0.0;
    for (int i = 0; i <= 1000; ++i) {
      double t = range * i / 1000.0, a = t, b = t, c = t;
      MbCartPoint q, r;
      flat.PointOn(a, q);
      flatRaised.PointOn(b, r);
      drift = std::max({drift, q.DistanceToPoint(r), At(space, c).DistanceToPoint(At(spaceRaised, t))});
    }
    for (unsigned i = 0; i < flatRaised.pointList.Count(); ++i) {
      const MbCartPoint& q = flatRaised.pointList[i];
      poles = std::max(poles, MbCartPoint3D(q.x, q.y, 0.0).DistanceToPoint(spaceRaised.pointList[i]));
    }
    EXPECT_LT(drift, Math3D::lengthEpsilon * size);
    EXPECT_LT(poles, Math3D::lengthEpsilon * size);
  }
}

TEST(Nurbs3DKnots, JoiningContinuesTheParameterAndKeepsBothShapes) {
  // a rational quadratic after a rational cubic, the quadratic's first point on the cubic's last
  std::vector<MbCartPoint3D> p1 = Wave(6), p2;
  p2.push_back(p1.back());
  for (int i = 1; i < 5; ++i) p2.push_back(p1.back() + MbVector3D(i, 0.5 * i * i, -0.2 * i));
  Curve a = Uniform(4, false, p1, VariedWeights(6));
  Curve b = Uniform(3, false, p2, {1.5, 0.8, 1.2, 0.9, 2.0});
  Curve a0 = Copy(*a), b0 = Copy(*b);
  a->AddCurve(*b, true);
  EXPECT_EQ(b->order, 3); // other was clamped (already), not raised
  EXPECT_EQ(a->order, 4);
  EXPECT_FALSE(a->IsClosed());
  EXPECT_EQ(a->form, ncf_FreeForm);
  EXPECT_EQ(a->tMin, a0->tMin);
  EXPECT_DOUBLE_EQ(a->tMax, a0->tMax + (b0->tMax - b0->tMin));
  EXPECT_LT(MaxDistance(*a, *a0, a0->tMin, a0->tMax), 1e-12);
  // the appended piece keeps its shape, also where the weights of the two differ at the joint
  EXPECT_LT(MaxDistance(*a, *b0, a0->tMax, a->tMax, b0->tMin - a0->tMax), 1e-12);
  // an empty curve becomes the other; an empty other changes nothing
  MbNurbs3D empty;
  empty.AddCurve(*a0, true);
  EXPECT_TRUE(empty.IsSame(*a0));
  MbNurbs3D none;
  Curve a1 = Copy(*a0);
  a1->AddCurve(none, true);
  EXPECT_TRUE(a1->IsSame(*a0));
  // AddCurves skips null items
  PArray<MbNurbs3D> list(0, 1, false);
  list.Add(nullptr);
  list.Add(b0.get());
  Curve a2 = Copy(*a0);
  a2->AddCurves(list);
  EXPECT_DOUBLE_EQ(a2->tMax, a->tMax);
}

TEST(Nurbs3DKnots, StubsChangeNothing) {
  Curve c = Uniform(4, false, Wave(7));
  Curve before = Copy(*c);
  EXPECT_FALSE(c->ReductionDegree(3, 1.0));
  EXPECT_EQ(c->ConvertToConic(), 0);
  PArray<MbCurve3D> pieces(0, 1, true);
  EXPECT_EQ(c->BreakC0(pieces), 0);
  EXPECT_EQ(pieces.Count(), 0u);
  EXPECT_TRUE(c->IsSame(*before));
}
