// The NURBS steps (sag and angle, both directions and forward only, across the seam of a closed
// curve), the polygon they give, and the default projection on the curve against brute force.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

using namespace nurbs3d_test;

namespace {

// Largest distance of the curve from the chords of its own sag walk (each chord sampled inside), and
// the number of chords.
double WalkDeviation(const MbNurbs3D& c, double sag, int& chords) {
  double t = c.tMin, worst = 0.0;
  chords = 0;
  while (t < c.tMax && chords < 1000000) {
    double t2 = std::min(c.tMax, t + c.Step(t, sag));
    MbCartPoint3D a = At(c, t), b = At(c, t2);
    MbVector3D ab = b - a;
    double l2 = ab.Length2();
    for (int i = 1; i < 16; ++i) {
      MbCartPoint3D q = At(c, t + (t2 - t) * i / 16.0);
      double u = l2 > 0.0 ? std::clamp(((q - a) * ab) / l2, 0.0, 1.0) : 0.0;
      worst = std::max(worst, q.DistanceToPoint(a + ab * u));
    }
    t = t2;
    ++chords;
  }
  return worst;
}

// The distance from p to the curve by dense sampling, refined by bisection of the distance's
// derivative around the best sample.
double BruteDistance(const MbNurbs3D& c, const MbCartPoint3D& p, int samples = 20000) {
  int best = 0;
  double bd = 1e300;
  for (int i = 0; i <= samples; ++i) {
    double d = At(c, c.tMin + (c.tMax - c.tMin) * i / samples).DistanceToPoint(p);
    if (d < bd) {
      bd = d;
      best = i;
    }
  }
  double h = (c.tMax - c.tMin) / samples;
  double a = std::max(c.tMin, c.tMin + (best - 1) * h), b = std::min(c.tMax, c.tMin + (best + 1) * h);
  for (int it = 0; it < 200 && b - a > 1e-15; ++it) {
    double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
    if (At(c, m1).DistanceToPoint(p) < At(c, m2).DistanceToPoint(p))
      b = m2;
    else
      a = m1;
  }
  return std::min(bd, At(c, 0.5 * (a + b)).DistanceToPoint(p));
}

} // namespace

TEST(Nurbs3DSteps, StepIsTheTurnLimitedSagStep) {
  Curve c(HelixNurbs3D(true));
  for (double t : {0.0, 0.123, 0.5, 0.999})
    for (double sag : {0.1, 0.001}) EXPECT_EQ(c->Step(t, sag), c->StepD(t, sag, true, 0.39)) << t;
}

TEST(Nurbs3DSteps, GenerousAllowancesGiveTheRange) {
  Curve open = Uniform(4, false, Wave(8), VariedWeights(8));
  EXPECT_NEAR(open->StepD(1.0, 1e8, false, 0.39), open->tMax - open->tMin, 1e-12);
  // a closed curve: both directions capped at a period, their sum
  Curve ring = Uniform(4, true, Wave(8, true));
  EXPECT_NEAR(ring->StepD(1.0, 1e8, false, 0.39), 2.0 * (ring->tMax - ring->tMin), 1e-12);
}

TEST(Nurbs3DSteps, AParameterOutsideIsCorrectedFirst) {
  Curve open = Uniform(4, false, Wave(8), VariedWeights(8));
  EXPECT_EQ(open->StepD(open->tMax + 3.0, 0.01, true, 0.39), open->StepD(open->tMax, 0.01, true, 0.39));
  EXPECT_EQ(open->DeviationStepD(-2.0, 0.1), open->DeviationStepD(open->tMin, 0.1));
  Curve ring = Uniform(4, true, Wave(8, true));
  EXPECT_NEAR(ring->StepD(1.25 + 8.0, 0.01, true, 0.39), ring->StepD(1.25, 0.01, true, 0.39), 1e-12);
}

TEST(Nurbs3DSteps, AMarchThatReachesTheEndGivesTheOtherOne) {
  Curve c(HelixNurbs3D(false));
  double t = c->tMax - 2e-5;
  double both = c->StepD(t, 0.01, false, 0.39), forward = c->StepDPlus(t, 0.01, false, 0.39);
  EXPECT_NEAR(forward, 2e-5, 1e-12); // the forward march ends at tMax
  EXPECT_GT(both, 10.0 * forward);   // the answer is the backward march
  EXPECT_GE(c->DeviationStepDPlus(t, 0.1), Math3D::constParamRegion);
}

TEST(Nurbs3DSteps, NeverBelowTheFloorAtACusp) {
  // a cubic with a cusp at 0.5 (its first derivative vanishes there)
  Curve cusp = Uniform(4, false,
                       Points({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(0, 1, 0),
                               MbCartPoint3D(1, 0, 0)}));
  for (double t : {0.5, 0.5 + 1e-9}) {
    EXPECT_GE(cusp->StepD(t, 1e-12, true, 0.39), Math3D::constParamRegion);
    EXPECT_GE(cusp->DeviationStepD(t, 1e-6), Math3D::constParamRegion);
    EXPECT_GE(cusp->StepDPlus(t, 1e-12, true, 0.39), Math3D::constParamRegion);
  }
}

TEST(Nurbs3DSteps, TheSeamOfAClosedCurve) {
  // a smooth ring: the march goes on past the seam
  Curve ring = Uniform(4, true, Wave(8, true));
  double t = ring->tMax - 0.05;
  EXPECT_GT(ring->StepDPlus(t, 0.05, false, 0.39), 0.2);
  // a triangle (order 2): the corner at the seam ends the march there
  Curve tri =
      Uniform(2, true, Points({MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 0, 0), MbCartPoint3D(0, 3, 0)}));
  EXPECT_NEAR(tri->StepDPlus(2.9, 0.01, false, 0.39), 0.1, 1e-6);
  EXPECT_NEAR(tri->DeviationStepDPlus(2.9, 0.1), 0.1, 1e-6);
}

TEST(Nurbs3DSteps, DeviationStepBoundsTheTurn) {
  Curve ring = Uniform(4, true, Wave(8, true), VariedWeights(8));
  for (double angle : {0.2, 0.05}) {
    for (double t : {0.3, 2.7, 6.1}) {
      double h = ring->DeviationStep(t, angle);
      double a = t, b = t + h;
      MbVector3D da, db;
      ring->FirstDer(a, da);
      ring->FirstDer(b, db);
      double turn = std::acos(std::clamp(da * db / (da.Length() * db.Length()), -1.0, 1.0));
      EXPECT_LE(turn, angle * 1.05) << t;
      EXPECT_GE(turn, angle * 0.2) << t;
    }
  }
}

TEST(Nurbs3DSteps, PolygonStaysWithinTheSag) {
  for (bool rational : {false, true}) {
    Curve c(HelixNurbs3D(rational));
    for (double sag : {0.01, 0.001}) {
      int chords = 0;
      EXPECT_LE(WalkDeviation(*c, sag, chords), sag) << rational << " " << sag;
      MbPolygon3D poly;
      c->CalculatePolygon(sag, poly);
      EXPECT_EQ(int(poly.Count()), chords + 1);
      EXPECT_LT(poly[poly.Count() - 1].GetCartPoint().DistanceToPoint(At(*c, 1.0)), 1e-5);
    }
  }
  // curves with knots of every kind, open and closed
  for (int order : {2, 3, 5}) {
    for (bool closed : {false, true}) {
      Curve c = Uniform(order, closed, Wave(9, closed), VariedWeights(9));
      int chords = 0;
      EXPECT_LE(WalkDeviation(*c, 0.002, chords), 0.002) << order << " " << closed;
      EXPECT_GT(chords, 1);
    }
  }
}

TEST(Nurbs3DProjection, NearestPointsMatchBruteForce) {
  // points within distance 1 of the ten turns, 2 apart: some lie about as near to the next turn, some
  // nearest to an end. The benchmark's set of 10,000 (seed 2) holds the hardest ones at these indices;
  // a few hundred more of another seed.
  for (bool rational : {false, true}) {
    Curve c(HelixNurbs3D(rational));
    std::vector<MbCartPoint3D> hard = PointsNearCurve(*c, 8000, 2), points;
    for (size_t i : {1233, 1865, 2717, 3541, 4606, 5422, 6104, 7709}) points.push_back(hard[i]);
    for (const MbCartPoint3D& q : PointsNearCurve(*c, 150, 17)) points.push_back(q);
    for (size_t i = 0; i < points.size(); ++i) {
      double t = 0.0;
      c->NearPointProjection(points[i], t, false);
      double found = At(*c, t).DistanceToPoint(points[i]), truth = BruteDistance(*c, points[i], 8000);
      EXPECT_LE(found, truth + 1e-9) << rational << " " << i;
    }
  }
}

// A NURBS whose angle steps are far too short to cover its range, counting them.
class ShortStepNurbs3D : public MbNurbs3D {
public:
  ShortStepNurbs3D(int order, const SArray<MbCartPoint3D>& points) : MbNurbs3D(order, points, false) {}
  double DeviationStep(double, double) const override {
    ++steps;
    return 1e-9;
  }
  mutable long steps = 0;
};

// The projection's samples are a walk like any other: within its cap (its last interval to the
// end), not a billion points.
TEST(Nurbs3DProjection, TheSamplesStayWithinTheWalkCap) {
  SArray<MbCartPoint3D> points;
  for (const MbCartPoint3D& p : Wave(6)) points.Add(p);
  ShortStepNurbs3D c(4, points);
  double t = -1.0;
  c.NearPointProjection(MbCartPoint3D(1, 2, 3), t, false);
  EXPECT_GE(t, c.GetTMin());
  EXPECT_LE(t, c.GetTMax());
  // two walks: the samples', and the length estimate's that gives the parameter ratio
  EXPECT_LE(c.steps, 2 * long(detail::kMaxWalkIntervals));
  EXPECT_GT(c.steps, 0);
}

TEST(Nurbs3DProjection, TheKeptWalkGivesTheSameAnswers) {
  Curve warm(HelixNurbs3D(true));
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> s(-3.0, 3.0);
  for (int i = 0; i < 12; ++i) {
    MbCartPoint3D q(s(gen) * 4, s(gen) * 4, 10 + 3 * s(gen));
    double t1 = 0.0, t2 = 0.0;
    bool r1 = warm->NearPointProjection(q, t1, false);
    Curve cold(HelixNurbs3D(true)); // nothing kept yet
    bool r2 = cold->NearPointProjection(q, t2, false);
    EXPECT_EQ(r1, r2) << i;
    EXPECT_EQ(t1, t2) << i;
    SArray<double> a, b;
    warm->PointProjection(q, a, false);
    cold->PointProjection(q, b, false);
    ASSERT_EQ(a.Count(), b.Count()) << i;
    for (unsigned k = 0; k < a.Count(); ++k) EXPECT_EQ(a[k], b[k]);
  }
  // a change drops what was kept
  double t = 0.0;
  warm->Move(MbVector3D(0, 0, 100));
  warm->NearPointProjection(MbCartPoint3D(10, 0, 100), t, false);
  EXPECT_LT(At(*warm, t).DistanceToPoint(MbCartPoint3D(10, 0, 100)), 0.5);
}
