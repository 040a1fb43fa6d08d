// The ruled surface: the parameter map, evaluation against the formula and differences, the pole
// normal, the steps of a degenerate form curve, iso-curves, the spline form against the surface,
// the box and the record with its damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/ruled_fixture.h"

namespace {

using swept::Held;

// Checks a surface stretched by straight rulings between two curves against values that do not
// come from the surface itself: points and derivatives read from the curves, finite differences
// and hand-worked numbers. CurvePoint and CurveDer supply the curve side of those comparisons.
// Most expectations rest on one map, t = (u - umin) * GetTScale() + GetTMin2(), which carries the
// surface's u onto the second curve's parameter. Held keeps a surface for the length of a test,
// while iso-curves, spline forms and objects read back are owned by unique_ptr. Sample parameters
// come from SplitMixUnits with fixed seeds, so a failure repeats with the same numbers.
MbCartPoint3D CurvePoint(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// Gives the derivative by the curve's own parameter. For the second curve a test must still
// multiply by GetTScale() to get the derivative by the surface's u.
MbVector3D CurveDer(const MbCurve3D& c, double t) {
  MbVector3D d;
  c._FirstDer(t, d);
  return d;
}

TEST(RuledSurface, MapsTheSecondCurveOntoTheFirstCurvesRange) {
  Held<MbRuledSurface> s(swept::CircleSegmentRuled());
  EXPECT_EQ(s->IsA(), gt_RuledSurface);
  EXPECT_EQ(s->GetUMin(), 0.0);
  EXPECT_EQ(s->GetUMax(), Math::PI2);
  EXPECT_EQ(s->GetVMin(), 0.0);
  EXPECT_EQ(s->GetVMax(), 1.0);
  // Closed only when both curves are.
  EXPECT_FALSE(s->IsUClosed());
  // The scale is the second curve's span over the first's. The segment runs 0 to 1 under a circle
  // of 0 to 2 pi, which gives 1 / (2 pi).
  EXPECT_DOUBLE_EQ(s->GetTScale(), 1.0 / Math::PI2);
  // u = pi meets the segment at 0.5.
  testkit::ExpectPoint(testkit::At(*s, M_PI, 1.0), CurvePoint(s->GetCurve2(), 0.5), 1e-12);
  Held<MbRuledSurface> closed(swept::TwoCirclesRuled());
  EXPECT_TRUE(closed->IsUClosed());
}

TEST(RuledSurface, PointsFollowTheFormulaAndExtendLinearly) {
  for (MbRuledSurface* made : {swept::CircleSegmentRuled(), swept::TwoNurbsRuled(), swept::ConeLikeRuled()}) {
    Held<MbRuledSurface> s(made);
    // The forty numbers are taken in pairs, one for u and one for v, which makes twenty samples
    // per surface.
    const std::vector<double> r = SplitMixUnits(40, 5);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i];
      // v runs from -0.5 to 1.5, so samples fall on both sides of the 0 to 1 range and the linear
      // extension is checked with the same formula as the interior.
      const double v = -0.5 + 2.0 * r[i + 1];
      const MbCartPoint3D p1 = CurvePoint(s->GetCurve(), u);
      const MbCartPoint3D p2 =
          CurvePoint(s->GetCurve2(), (u - s->GetUMin()) * s->GetTScale() + s->GetTMin2());
      // The allowance grows with the distance of the second point from the origin, because the
      // rounding of the blend grows with the coordinates.
      testkit::ExpectPoint(testkit::At(*s, u, v), p1 * (1.0 - v) + p2 * v,
                           1e-12 * (1.0 + MbVector3D(p2).Length()));
    }
  }
  Held<MbRuledSurface> s(swept::CircleSegmentRuled());
  double u = 1.0, v = 2.0;
  MbCartPoint3D p;
  // PointOn corrects its arguments in place: v = 2 comes back as 1, and the point is the one on
  // the second curve at t = 1 / (2 pi).
  s->PointOn(u, v, p);
  EXPECT_EQ(v, 1.0);
  const MbCartPoint3D p1 = CurvePoint(s->GetCurve(), 1.0), p2 = CurvePoint(s->GetCurve2(), 1.0 / Math::PI2);
  testkit::ExpectPoint(p, p2, 1e-12);
  // The extending form keeps v = 2, so the blend is (1 - 2) * p1 + 2 * p2 = 2 * p2 - p1.
  testkit::ExpectPoint(testkit::At(*s, 1.0, 2.0), p2 * 2.0 - MbVector3D(p1), 1e-12);
}

TEST(RuledSurface, DerivativesMatchDifferences) {
  for (MbRuledSurface* made : {swept::CircleSegmentRuled(), swept::TwoNurbsRuled(), swept::ConeLikeRuled(),
                               swept::TwoCirclesRuled()}) {
    Held<MbRuledSurface> s(made);
    const std::vector<double> r = SplitMixUnits(12, 3);
    for (size_t i = 0; i < r.size(); i += 2) {
      // u and v stay within 5 to 95 percent of their ranges, so that the neighbours used for the
      // differences do not cross a border, where the correcting forms would clamp or wrap them.
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * (0.05 + 0.9 * r[i]);
      const double v = 0.05 + 0.9 * r[i + 1];
      testkit::ExpectExtendingDerivatives(*s, u, v, 1e-6, 1e-5, testkit::Continuation::Analytic);
      testkit::ExpectCorrectingDerivatives(*s, u, v, 1e-6, 1e-5);
    }
    // A periodic first curve under an open surface wraps u = umax to umin in the correcting forms
    // (see CheckParamClampsAnOpenSurface...): the forms agree only where both curves agree.
    if (s->IsUClosed() || !s->GetCurve().IsClosed()) testkit::ExpectFormsAgree(*s);
  }
}

TEST(RuledSurface, MixedAndSecondVDerivativesFollowTheRuling) {
  Held<MbRuledSurface> s(swept::CircleSegmentRuled());
  const double u = 2.0, k = s->GetTScale();
  // The derivative calls take their parameters by reference and may correct them, so copies are
  // passed and u stays usable for the expected value.
  double a = u, b = 0.3;
  // With S = (1 - v) * C1(u) + v * C2(t), the u derivative is (1 - v) * C1' + v * k * C2', and its
  // v derivative is k * C2' - C1', free of v. Both ranges start at 0, so t is just u * k: u = 2
  // gives about 0.318.
  const MbVector3D expected = CurveDer(s->GetCurve2(), u * k) * k - CurveDer(s->GetCurve(), u);
  testkit::ExpectVector(s->DeriveUV(a, b), expected, 1e-12);
  for (double v : {0.0, 0.4, 1.0}) {
    a = u, b = v;
    // The surface is linear in v, so the second v derivative must be exactly zero, hence the
    // tolerance of 0.0.
    testkit::ExpectVector(s->DeriveVV(a, b), 0, 0, 0, 0.0);
    testkit::ExpectVector(s->NormalV(a, b), 0, 0, 0, 0.0);
    EXPECT_EQ(s->CurvatureV(u, v), 0.0);
  }
}

TEST(RuledSurface, CheckParamClampsAnOpenSurfaceWhileTheCircleWrapsInPointOn) {
  Held<MbRuledSurface> s(swept::CircleSegmentRuled());
  double u = 7.0, v = 0.5;
  // The surface is open because the segment is, so 7.0 is cut back to 2 pi even though the circle
  // alone would wrap it.
  s->CheckParam(u, v);
  EXPECT_EQ(u, Math::PI2);
  u = 7.0;
  MbCartPoint3D p;
  // Without CheckParam the value reaches the circle, which wraps it and hands it back: 7.0 becomes
  // about 0.717. The u was set to 7.0 again just before, as the clamp had overwritten it.
  s->PointOn(u, v, p);
  EXPECT_NEAR(u, 7.0 - Math::PI2, 1e-15);
}

TEST(RuledSurface, PointEndIsAPoleWithTheOtherCurvesNormal) {
  Held<MbRuledSurface> s(swept::ConeLikeRuled());
  EXPECT_TRUE(s->GetPoleVMin());
  EXPECT_FALSE(s->GetPoleVMax());
  // The second argument is v. The two calls bracket the distance from the collapsed end at which
  // the pole stops: 1e-7 is still inside, 1e-6 is outside.
  EXPECT_TRUE(s->IsPole(0.3, 1e-7));
  EXPECT_FALSE(s->IsPole(0.3, 1e-6));
  const double u = 0.3, t = (u - s->GetUMin()) * s->GetTScale() + s->GetTMin2();
  // At v = 0 the u derivative is the first curve's, which is zero for a point, so the cross
  // product of the surface derivatives gives no direction. The expected normal takes the other
  // curve's tangent crossed with the ruling instead. The positive scale of the map does not turn
  // that tangent round.
  MbVector3D n = CurveDer(s->GetCurve2(), t) | (CurvePoint(s->GetCurve2(), t) - CurvePoint(s->GetCurve(), u));
  n /= n.Length();
  double a = u, b = 0.0;
  MbVector3D got;
  s->Normal(a, b, got);
  testkit::ExpectVector(got, n, 1e-12);
  s->_Normal(u, 0.0, got);
  testkit::ExpectVector(got, n, 1e-12);
  // Away from the end the base's normal, which tends to the same direction.
  a = u, b = 1e-4;
  // At v = 1e-4 the u derivative is small but not zero, so the ordinary cross product works. The
  // wider tolerance of 1e-3 allows for the remaining tilt.
  s->Normal(a, b, got);
  testkit::ExpectVector(got, n, 1e-3);
  Held<MbRuledSurface> plain(swept::CircleSegmentRuled());
  EXPECT_FALSE(plain->GetPoleVMin());
  EXPECT_FALSE(plain->IsPole(0.3, 0.0));
}

TEST(RuledSurface, AFormCurveOfZeroSpanGivesFiniteSteps) {
  // A point curve over [0, 0]: no span to map onto.
  MbPlacement3D place;
  MbPlaneCurve* dot = new MbPlaneCurve(place, *new MbPointCurve(MbCartPoint(0, 0), 0.0, 0.0, false), true);
  Held<MbRuledSurface> s(new MbRuledSurface(*dot, *swept::HighSegment(), true));
  // The scale would be a division by a u span of zero. It has to come out as 0, so that the map
  // sends u to the start of the second curve.
  EXPECT_EQ(s->GetTScale(), 0.0);
  EXPECT_EQ(s->GetTMin2(), 0.0);
  for (double sag : {0.01, 0.1}) {
    // A step computed from the zero span could turn into infinity or NaN, and a caller walking
    // along u with it would not advance properly.
    EXPECT_TRUE(std::isfinite(s->StepU(0.0, 0.5, sag)));
    EXPECT_TRUE(std::isfinite(s->DeviationStepU(0.0, 0.5, sag)));
  }
  testkit::ExpectPoint(testkit::At(*s, 0.0, 1.0), CurvePoint(s->GetCurve2(), 0.0), 1e-15);
}

TEST(RuledSurface, StepsSpanTheRulings) {
  Held<MbRuledSurface> s(swept::TwoNurbsRuled());
  // Rulings are straight, so no sag limits v and one step covers the whole range. The deviation
  // step still halves it.
  EXPECT_EQ(s->StepV(0.2, 0.2, 0.01), 1.0);
  EXPECT_EQ(s->DeviationStepV(0.2, 0.2, 0.1), 0.5);
  EXPECT_EQ(s->GetVCount(), 8);
  SArray<double> us, vs;
  s->GetTesselation(0.01, 0, s->GetUMin(), s->GetUMax(), 0.0, 1.0, us, vs);
  // Two v values mean just the two borders, while the bent curves need inner u values as well.
  ASSERT_EQ(vs.Count(), 2u);
  EXPECT_GT(us.Count(), 2u);
}

TEST(RuledSurface, IsoCurvesAtTheEndsAreTheCurves) {
  MbPlacement3D place;
  Held<MbRuledSurface> s(new MbRuledSurface(*testkit::PlaneCircle(place, 2.0), *swept::HighSegment(), true));
  std::unique_ptr<MbCurve3D> c0(s->CurveU(0.0, nullptr));
  ASSERT_NE(c0, nullptr);
  // The plane circle is handed out as another kind of space curve, which must still agree with the
  // surface at equal parameters.
  EXPECT_NE(c0->IsA(), gt_PlaneCurve);
  for (double t : {0.0, 1.0, 4.0}) testkit::ExpectPoint(CurvePoint(*c0, t), testkit::At(*s, t, 0.0), 1e-12);
  // The point serves as a pair of u limits, x the start and y the end. At v = 1 they pass through
  // the map, so the piece of the second curve runs from t = 1 / (2 pi), about 0.159, to about
  // 0.318.
  MbCartPoint range(1.0, 2.0);
  std::unique_ptr<MbCurve3D> c1(s->CurveU(1.0, &range));
  ASSERT_NE(c1, nullptr);
  testkit::ExpectPoint(CurvePoint(*c1, c1->GetTMin()), CurvePoint(s->GetCurve2(), 1.0 / Math::PI2), 1e-12);
  testkit::ExpectPoint(CurvePoint(*c1, c1->GetTMax()), CurvePoint(s->GetCurve2(), 2.0 / Math::PI2), 1e-12);
  std::unique_ptr<MbCurve3D> half(s->CurveU(0.5, nullptr));
  ASSERT_NE(half, nullptr);
  for (double k : {0.1, 0.5, 0.9}) {
    // Samples are taken by fraction of the curve's own range, then projected back onto the
    // surface. This needs no assumption about how the curve's parameter relates to u; the returned
    // v alone shows that the curve stays on v = 0.5.
    const MbCartPoint3D p = CurvePoint(*half, half->GetTMin() + (half->GetTMax() - half->GetTMin()) * k);
    double u = 0, v = 0;
    ASSERT_TRUE(s->NearPointProjection(p, u, v, false));
    EXPECT_NEAR(v, 0.5, 1e-3);
  }
  std::unique_ptr<MbCurve3D> ruling(s->CurveV(1.0, nullptr));
  testkit::ExpectPoint(CurvePoint(*ruling, ruling->GetTMin()), testkit::At(*s, 1.0, 0.0), 1e-12);
  testkit::ExpectPoint(CurvePoint(*ruling, ruling->GetTMax()), testkit::At(*s, 1.0, 1.0), 1e-12);
}

// A trimmed piece of the open NURBS from a fifth to four fifths of its range.
MbTrimmedCurve3D* TrimmedNurbs() {
  MbNurbs3D* c = swept::OpenNurbs();
  const double a = c->GetTMin(), d = c->GetTMax() - c->GetTMin();
  return new MbTrimmedCurve3D(*c, a + 0.2 * d, a + 0.8 * d, 1, true);
}

TEST(RuledSurface, NurbsHasTwoCubicRowsOfOneKnotVectorAndFollowsTheSurface) {
  for (MbRuledSurface* made :
       {swept::CircleSegmentRuled(), swept::TwoNurbsRuled(), swept::ConeLikeRuled(), swept::TwoCirclesRuled(),
        new MbRuledSurface(*TrimmedNurbs(), *swept::HighSegment(), true)}) {
    Held<MbRuledSurface> s(made);
    SCOPED_TRACE(s->GetCurve().IsA());
    for (bool flag : {false, true}) {
      std::unique_ptr<MbSplineSurface> n(s->Nurbs(flag));
      ASSERT_NE(n, nullptr);
      // The degree getters return the order: 4 stands for cubic in u and 2 for linear in v. The v
      // knots below, 0, 0, 1, 1, fit the same count.
      EXPECT_EQ(n->GetUDegree(), 4);
      EXPECT_EQ(n->GetVDegree(), 2);
      // The result is open even for the two circles, whose surface is closed in u.
      EXPECT_FALSE(n->IsUClosed());
      EXPECT_FALSE(n->IsVClosed());
      const Array2<double>& w = n->GetWeights();
      ASSERT_EQ(w.RowCount(), 2u);
      // With unit weights the rows are plain polynomials, so circles and weighted curves are
      // approximated, not reproduced. That is why the checks below have two tolerances.
      for (unsigned j = 0; j < 2; ++j)
        for (unsigned i = 0; i < w.ColumnCount(); ++i) EXPECT_EQ(w(j, i), 1.0);
      ASSERT_GE(n->GetVKnots().Count(), 4u);
      EXPECT_EQ(n->GetVKnots()[0], 0.0);
      EXPECT_EQ(n->GetVKnots()[3], 1.0);
      MbCube box;
      s->AddYourGabaritTo(box);
      const double size = box.GetDiagonal();
      // At the interpolation nodes (the interior u knots and the ends) the rows pass through the
      // surface, and the net is linear in v like the surface.
      const SArray<double>& knots = n->GetUKnots();
      // Over the surface's own u range.
      EXPECT_NEAR(knots[0], s->GetUMin(), 1e-12);
      EXPECT_NEAR(knots[knots.Count() - 1], s->GetUMax(), 1e-12);
      // The clamped ends hold four equal knots each. Starting at index 3 and stopping four from
      // the end visits each end value once. Writing the limit as k + 3 < Count() also avoids an
      // unsigned subtraction going below zero.
      for (unsigned k = 3; k + 3 < knots.Count(); ++k)
        for (double v : {0.0, 0.5, 1.0}) {
          MbCartPoint3D q;
          n->_PointOn(knots[k], v, q);
          EXPECT_LT((q - testkit::At(*s, knots[k], v)).Length(), 1e-9 * size) << knots[k] << " " << v;
        }
      const std::vector<double> r = SplitMixUnits(200, 11);
      for (size_t i = 0; i < r.size(); i += 2) {
        const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i];
        const double v = r[i + 1];
        MbCartPoint3D q;
        n->_PointOn(u, v, q);
        // Between the nodes the cubic may leave the surface by approxEpsilon times the box
        // diagonal, a looser bound than the one at the nodes.
        EXPECT_LT((q - testkit::At(*s, u, v)).Length(), Math3D::approxEpsilon * size) << u << " " << v;
      }
    }
  }
}

// A seeded cubic NURBS: n random poles in a box of edge 5, random weights in [0.5, 2], clamped
// knots at random steps over [t0, t0 + span].
// The knots are appended to knotsOut when given.
MbNurbs3D* SeededNurbs(unsigned n, double t0, double span, uint64_t seed,
                       std::vector<double>* knotsOut = nullptr) {
  // Four numbers per pole go to its coordinates and weight, and the tail from index 4 * n supplies
  // the knot steps. For n = 7 that is 35 numbers, 28 for the poles and four of the rest for the
  // spans.
  const std::vector<double> r = SplitMixUnits(5 * n, seed);
  std::vector<MbCartPoint3D> points;
  std::vector<double> weights;
  for (unsigned i = 0; i < n; ++i) {
    points.emplace_back(5.0 * r[4 * i], 5.0 * r[4 * i + 1], 5.0 * r[4 * i + 2]);
    weights.push_back(0.5 + 1.5 * r[4 * i + 3]);
  }
  std::vector<double> steps;
  double sum = 0.0;
  for (unsigned i = 0; i + 3 < n; ++i) {
    // The added 0.3 keeps each span clear of zero, so inner knots do not coincide.
    steps.push_back(0.3 + r[4 * n + i]);
    sum += steps.back();
  }
  std::vector<double> knots(4, t0);
  double t = t0;
  // The last step is left out because the end knots are set directly to t0 + span, free of the
  // rounding of the running sum. For n = 7 there are 4 + 3 + 4 = 11 knots, the poles plus the
  // order.
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    t += span * steps[i] / sum;
    knots.push_back(t);
  }
  for (int k = 0; k < 4; ++k) knots.push_back(t0 + span);
  if (knotsOut != nullptr) knotsOut->insert(knotsOut->end(), knots.begin(), knots.end());
  return MakeNurbs3D(4, false, points, weights, knots);
}

TEST(RuledSurface, NurbsKeepsWithinTheToleranceBesideTheCurvesKnots) {
  // Two seeded NURBS curves of different knots and ranges, so that the second curve's knots come
  // onto u through the parameter map; dense samples between the knots and just beside them.
  for (uint64_t seed : {3u, 17u, 41u}) {
    std::vector<double> ka, kb;
    MbNurbs3D* a = SeededNurbs(7 + seed % 5, 0.0, 1.0, seed, &ka);
    // The range runs from -1 to 2.7, so both the offset and the scale of the map differ from the
    // trivial 0 and 1.
    MbNurbs3D* b = SeededNurbs(9 + seed % 3, -1.0, 3.7, seed + 1000, &kb);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Poles lie in a box of edge 5 and weights are positive, so a lift of 6 in z keeps the two
    // curves apart and the rulings from shrinking to nothing.
    b->Move(MbVector3D(0, 0, 6));
    Held<MbRuledSurface> s(new MbRuledSurface(*a, *b, true));
    SCOPED_TRACE(seed);
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr);
    MbCube box;
    s->AddYourGabaritTo(box);
    const double size = box.GetDiagonal();
    std::vector<double> us;
    const double umin = s->GetUMin(), umax = s->GetUMax();
    for (int i = 0; i <= 4000; ++i) us.push_back(umin + (umax - umin) * i / 4000.0);
    std::vector<double> knots(ka);
    // The inverse of the parameter map: u = umin + (t - tmin2) / scale with tmin2 = -1. With a
    // scale of 3.7, a knot at t = 0.85 lands at u = 0.5.
    for (double t : kb) knots.push_back(umin + (t + 1.0) / s->GetTScale());
    for (double k : knots)
      for (double d : {-1e-2, -1e-3, -1e-5, 0.0, 1e-5, 1e-3, 1e-2}) {
        // The offset d is a fraction of the u range. Samples pushed past an end are dropped, as
        // the spline form covers the surface's range.
        const double u = k + d * (umax - umin);
        if (u >= umin && u <= umax) us.push_back(u);
      }
    double worst = 0.0;
    for (double u : us)
      for (double v : {0.0, 0.37, 1.0}) {
        MbCartPoint3D q;
        n->_PointOn(u, v, q);
        worst = std::max(worst, (q - testkit::At(*s, u, v)).Length());
      }
    EXPECT_LT(worst, Math3D::approxEpsilon * size);
  }
}

TEST(RuledSurface, NurbsOfCurvesOfManyKnotsStaysBounded) {
  // A stored curve may have any number of knots: past a few thousand the spline form takes no
  // more of them, so four times the knots give about the same node count.
  unsigned counts[2] = {0, 0};
  const unsigned poles[2] = {5000, 20000};
  for (int k = 0; k < 2; ++k) {
    MbNurbs3D* a = SeededNurbs(poles[k], 0.0, 1.0, 5);
    MbNurbs3D* b = SeededNurbs(6, 0.0, 1.0, 6);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b->Move(MbVector3D(0, 0, 6));
    Held<MbRuledSurface> s(new MbRuledSurface(*a, *b, true));
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr);
    counts[k] = n->GetUKnots().Count();
  }
  // If each knot became a node, the second count would exceed the first by about 15000. The margin
  // of 100 leaves room for small differences in where nodes fall.
  EXPECT_LT(counts[1], counts[0] + 100);
}

TEST(RuledSurface, ConversionsOfASurfaceNobodyHoldsLeaveItAlive) {
  // Count 0: the temporary curves of the generic iso-curve and of the spline form hold it for a
  // while and must not delete it (nor leak anything).
  MbRuledSurface* s = swept::TwoNurbsRuled();
  std::unique_ptr<MbCurve3D> half(s->CurveU(0.5, nullptr));
  EXPECT_NE(half, nullptr);
  // The range begins 0.1 before umin, so the iso-curve has to reach beyond the surface's own
  // range.
  MbCartPoint wide(s->GetUMin() - 0.1, s->GetUMax());
  std::unique_ptr<MbCurve3D> beyond(s->CurveU(0.0, &wide));
  EXPECT_NE(beyond, nullptr);
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  EXPECT_NE(n, nullptr);
  // The count must be back at 0 before the delete below. The results made above live until the end
  // of the test, after the surface is gone, so they must not depend on it.
  EXPECT_EQ(s->GetUseCount(), 0);
  delete s;
  MbSectorSurface* t = swept::NurbsSector();
  std::unique_ptr<MbCurve3D> third(t->CurveU(0.3, nullptr));
  EXPECT_NE(third, nullptr);
  std::unique_ptr<MbSplineSurface> m(t->Nurbs(false));
  EXPECT_NE(m, nullptr);
  EXPECT_EQ(t->GetUseCount(), 0);
  delete t;
}

TEST(RuledSurface, BoxWithoutTheSecondCurvesBoxIsTheFirstCurves) {
  Held<MbRuledSurface> s(swept::ConeLikeRuled());
  MbCube box;
  s->AddYourGabaritTo(box);
  MbCube second;
  const_cast<MbCurve3D&>(s->GetCurve2()).AddYourGabaritTo(second);
  // The bounds are one-sided, so the box may carry a margin. It has to reach down to z = 0 and up
  // to the second curve's top.
  EXPECT_LE(box.pmin.z, 0.0);
  EXPECT_GE(box.pmax.z, second.pmax.z);
}

TEST(RuledRecord, RoundTripKeepsBothCurves) {
  for (MbRuledSurface* made : {swept::CircleSegmentRuled(), swept::TwoNurbsRuled(), swept::ConeLikeRuled(),
                               swept::TwoCirclesRuled()}) {
    Held<MbRuledSurface> s(made);
    std::unique_ptr<MbRuledSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->FormCurveRead());
    EXPECT_TRUE(back->SecondCurveRead());
    // Exact equality: the scale must come back from the record with the same bits.
    EXPECT_EQ(back->GetTScale(), s->GetTScale());
    EXPECT_EQ(back->IsUClosed(), s->IsUClosed());
    EXPECT_EQ(back->GetVMax(), 1.0);
    testkit::ExpectStreamRoundTrip(*s);
  }
  // One curve as both: stored once.
  MbNurbs3D* c = swept::OpenNurbs();
  Held<MbRuledSurface> same(new MbRuledSurface(*c, *c, true));
  std::unique_ptr<MbRuledSurface> back(testkit::RoundTrip(*same));
  ASSERT_NE(back, nullptr);
  // Comparing addresses shows that the shared curve is read as one object, not as two equal ones.
  EXPECT_EQ(&back->GetCurve(), &back->GetCurve2());
}

// A record whose second pointer gives no curve: the surface keeps the stand-in, the stream says so,
// every operation works, and the spline form is null.
TEST(RuledRecord, AMissingOrForeignSecondCurveKeepsTheStandInAndTheErrorBit) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurve3D> first(swept::HighSegment());
  // The two bad cases are a null pointer and a valid object of the wrong kind, a plane where a
  // curve belongs.
  const TapeBase* wrong[] = {nullptr, plane.obj};
  for (const TapeBase* second : wrong) {
    writer w;
    w.BeginRecord("MbRuledSurface");
    // The record is written by hand, so its order has to match what the reader takes: six numbers,
    // then the first curve, then the second.
    for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
    w.writeObjectPointer(first.obj);
    w.writeObjectPointer(second);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbRuledSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    // The damage is reported through the error word while the object is still returned, so a
    // caller has to look at both.
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_TRUE(s->FormCurveRead());
    EXPECT_FALSE(s->SecondCurveRead());
    // The u range comes from the first curve, which was read properly, so it is the segment's 0 to
    // 1.
    EXPECT_EQ(s->GetUMin(), 0.0);
    EXPECT_EQ(s->GetUMax(), 1.0);
    EXPECT_TRUE(std::isfinite(s->GetTScale()));
    EXPECT_EQ(s->Nurbs(false), nullptr);
    double u = 0.5, v = 0.5;
    MbCartPoint3D p;
    s->PointOn(u, v, p);
    EXPECT_TRUE(std::isfinite(p.x));
    std::unique_ptr<MbCurve3D> iso(s->CurveU(1.0, nullptr));
    std::unique_ptr<MbRuledSurface> copy(s->Duplicate());
    // The mark of an unread second curve must survive duplication, or the copy would pass for a
    // complete surface.
    EXPECT_FALSE(copy->SecondCurveRead());
  }
}

TEST(RuledRecord, EveryCutOfARecordReadsWithoutAFault) {
  Held<MbRuledSurface> s(swept::ConeLikeRuled());
  writer w;
  w.writeObjectPointer(s.obj);
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    // The reader sees the first n bytes, from none up to one short of the full record.
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    // A cut may give null or an object read in part. If a surface does come back, evaluation and
    // conversion must run on it, whatever values they return.
    if (auto* e = dynamic_cast<MbRuledSurface*>(got.get())) {
      double u = 0.5, v = 0.5;
      e->PointOn(u, v);
      e->Normal(u, v);
      std::unique_ptr<MbSplineSurface> nurbs(e->Nurbs(false));
    }
  }
}

} // namespace
