// The composite Hermite curve: chord-length parameters, the derivative rule (central differences,
// given and natural ends), evaluation against finite differences, steps, editing, pieces, reversal,
// the NURBS forms, the plane map, comparison and the record with its older layout.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/freeform/hermit3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

namespace {

using nurbs3d_test::RoundTrip;
using testkit::ExpectPoint;
using testkit::ExpectVector;

SArray<MbCartPoint3D> Pts(std::initializer_list<MbCartPoint3D> l) {
  SArray<MbCartPoint3D> a(0, 2);
  for (const MbCartPoint3D& p : l) a.Add(p);
  return a;
}

SArray<double> Params(std::initializer_list<double> l) {
  SArray<double> a(0, 2);
  for (double t : l) a.Add(t);
  return a;
}

// A zero vector stands for "no direction given"; an open curve then gets the natural rule at that
// end.
const MbVector3D kNone(0, 0, 0);

// PointOn may rewrite the parameter it is given, for example when it wraps a closed curve. Passing
// t by value here keeps the caller's variable unchanged.
MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}
// k must be 1, 2 or 3; for another value no evaluation is made and d is returned as it was
// constructed.
MbVector3D Der(const MbCurve3D& c, double t, int k = 1) {
  MbVector3D d;
  if (k == 1) c.FirstDer(t, d);
  if (k == 2) c.SecondDer(t, d);
  if (k == 3) c.ThirdDer(t, d);
  return d;
}

// A wavy space curve of five points, open or closed.
MbHermit3D Wavy(bool closed, const MbVector3D& t1 = kNone, const MbVector3D& t2 = kNone) {
  // Open, the five points make four segments. Closed, a fifth segment leads from (1.5, 2.5, 1)
  // back to the origin, and the directions have no effect.
  return MbHermit3D(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0.5, 0.2), MbCartPoint3D(2.5, 0.2, -0.3),
                         MbCartPoint3D(3, 1.5, 0.4), MbCartPoint3D(1.5, 2.5, 1)}),
                    closed, t1, t2);
}

} // namespace

TEST(Hermit3D, ChordLengthParametersMappedOntoTheSegmentCount) {
  MbHermit3D c(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(3, 0, 0)}), false, kNone,
               kNone);
  ASSERT_EQ(c.paramList.Count(), 3u);
  EXPECT_EQ(c.segmentCount, 2);
  EXPECT_NEAR(c.paramList[0], 0.0, Math3D::paramEpsilon);
  // The chords are 1 and 2, total 3, and the range is the segment count 2. The middle parameter is
  // therefore 1 * 2 / 3.
  EXPECT_NEAR(c.paramList[1], 2.0 / 3.0, Math3D::paramEpsilon);
  EXPECT_NEAR(c.paramList[2], 2.0, Math3D::paramEpsilon);
  for (unsigned i = 0; i < 3; ++i) ExpectPoint(At(c, c.paramList[i]), c.pointList[i], Math3D::paramEpsilon);
  // a closed curve of four points has five parameters and returns to point 0
  MbHermit3D ring(
      Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(0, 1, 0)}),
      true, kNone, kNone);
  ASSERT_EQ(ring.paramList.Count(), 5u);
  // The four chords of the square, closing one included, are equal, so each segment gets a length
  // of 1 and the range ends at 4.
  EXPECT_EQ(ring.GetTMax(), 4.0);
  ExpectPoint(At(ring, ring.GetTMax()), ring.pointList[0], Math3D::paramEpsilon);
  // This is 4.5, half a segment past the end. On a closed curve PointOn must wrap it and store the
  // wrapped value 0.5 back in t, so a plain variable is passed here and not the At helper.
  double t = ring.GetTMax() + 0.5 * (ring.paramList[1] - ring.paramList[0]);
  MbCartPoint3D p;
  ring.PointOn(t, p);
  EXPECT_NEAR(t, 0.5, Math3D::paramEpsilon);
  ExpectPoint(p, At(ring, 0.5), Math3D::paramEpsilon);
}

TEST(Hermit3D, TwoPointsAreTheStraightSegment) {
  const MbCartPoint3D a(1, 2, 3), b(4, 6, 3);
  // Both ways to build the curve from two points are held to the same rule. Neither has an
  // interior point, so the end rules have to agree on the chord itself.
  for (const MbHermit3D& c : {MbHermit3D(a, b), MbHermit3D(Pts({a, b}), false, kNone, kNone)}) {
    const double h = c.GetTMax() - c.GetTMin();
    for (double s : {0.0, 0.3, 0.7, 1.0}) {
      const double t = c.GetTMin() + s * h;
      // The derivative is measured against the curve's own range h, so the test does not depend on
      // which range a constructor chooses. The chord is (3, 4, 0).
      ExpectVector(Der(c, t), (b - a) / h, Math3D::paramEpsilon);
      ExpectVector(Der(c, t, 2), 0, 0, 0, Math3D::paramEpsilon);
    }
  }
}

TEST(Hermit3D, InteriorDerivativeIsTheCentralDifference) {
  for (bool closed : {false, true}) {
    MbHermit3D c = Wavy(closed);
    const int n = c.GetPointsCount();
    // A closed curve has neighbours at each point, so the loop covers them all. An open one leaves
    // out its two ends, where other rules apply.
    for (int i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
      // Adding n before the modulus keeps the index from going negative: for i = 0 and n = 5 the
      // previous point is 4.
      const MbCartPoint3D prev = c.pointList[unsigned((i + n - 1) % n)],
                          next = c.pointList[unsigned((i + 1) % n)];
      // Point 0 of a closed curve has no stored parameter before it. The length of the closing
      // segment is taken off the first parameter, as if that segment lay in front of the range.
      const double tp = i > 0 ? c.paramList[unsigned(i - 1)]
                              : c.paramList[0] - (c.paramList[unsigned(n)] - c.paramList[unsigned(n - 1)]);
      // This index is valid even for the last point of a closed curve, since the list then holds n
      // + 1 parameters.
      const double tn = c.paramList[unsigned(i + 1)];
      const MbVector3D want = (next - prev) / (tn - tp);
      // the same from the segment that ends at point i and the one that starts there
      ExpectVector(Der(c, c.paramList[unsigned(i)]), want, Math3D::paramPrecision);
      // The parameter lies just inside the segment before the point; for i = 0 it falls below the
      // range and wraps to the closing segment. The small offset moves the derivative slightly,
      // hence the wider tolerance.
      ExpectVector(Der(c, c.paramList[unsigned(i)] - 1e-9), want, Math3D::metricAccuracy);
    }
  }
}

TEST(Hermit3D, DerivativesAgreeWithFiniteDifferences) {
  for (bool closed : {false, true}) {
    // The open pass thus covers a given direction at the start and a natural rule at the end,
    // while the closed pass ignores the direction.
    MbHermit3D c = Wavy(closed, MbVector3D(1, 0, 0), kNone);
    for (int i = 0; i < 40; ++i) {
      // The offset 0.37 keeps the samples away from both ends: they run from 0.00925 to 0.98425 of
      // the range, which leaves room for differences on either side.
      const double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * (i + 0.37) / 40;
      testkit::ExpectCorrectingDerivatives(c, t);
    }
  }
}

TEST(Hermit3D, EndRules) {
  // natural ends: zero second derivative at both ends
  MbHermit3D c = Wavy(false);
  // With no direction given, the end derivative is chosen so that the curvature term vanishes
  // there, which is checked on the second derivative itself.
  ExpectVector(Der(c, c.GetTMin(), 2), 0, 0, 0, Math3D::paramPrecision);
  ExpectVector(Der(c, c.GetTMax(), 2), 0, 0, 0, Math3D::paramPrecision);
  // a given start direction against the first chord is turned round and scaled to the chord's speed
  MbHermit3D g = Wavy(false, MbVector3D(-2, 0, 0), MbVector3D(0, 0, 3));
  ASSERT_TRUE(g.hasStartTangent);
  ASSERT_TRUE(g.hasEndTangent);
  const MbVector3D chord = g.pointList[1] - g.pointList[0];
  // The first chord (1, 0.5, 0.2) has a negative dot product with (-2, 0, 0), so the direction is
  // flipped to +x. Its length 2 is dropped as well: the speed is the chord length divided by the
  // parameter step.
  const double speed = chord.Length() / (g.paramList[1] - g.paramList[0]);
  ExpectVector(Der(g, g.GetTMin()), speed, 0, 0, Math3D::paramPrecision);
  const MbVector3D end = Der(g, g.GetTMax());
  EXPECT_NEAR(end.x, 0.0, Math3D::paramPrecision);
  EXPECT_NEAR(end.y, 0.0, Math3D::paramPrecision);
  // The last chord is (-1.5, 1, 0.6), which already agrees with (0, 0, 3), so the direction at
  // this end keeps its sign.
  EXPECT_GT(end.z, 0.0);
  // the two Init forms take a direction of length 5e-9 differently
  const MbVector3D tiny(5e-9, 0, 0);
  MbHermit3D chordForm(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(2, 0, 0)}), false,
                       tiny, kNone);
  MbHermit3D givenForm(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(2, 0, 0)}),
                       Params({0, 1, 2}), false, tiny, kNone);
  EXPECT_TRUE(chordForm.hasStartTangent);
  // The form that computes the parameters accepts the tiny direction and stores it at unit length.
  // The form that is given the parameters regards it as absent, so the two can't be swapped
  // without care for short vectors.
  ExpectVector(chordForm.startTangent, 1, 0, 0, 0.0);
  EXPECT_FALSE(givenForm.hasStartTangent);
  // a closed curve takes no directions; a wrong parameter count falls back to chord length
  MbHermit3D ring = Wavy(true, MbVector3D(1, 0, 0), MbVector3D(1, 0, 0));
  EXPECT_FALSE(ring.hasStartTangent || ring.hasEndTangent);
  // Two parameters for three points can't be used, so the list is rebuilt from the chords 1 and 2
  // as 0, 2/3 and 2.
  MbHermit3D wrong(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(3, 0, 0)}),
                   Params({0, 5}), false, kNone, kNone);
  EXPECT_NEAR(wrong.paramList[1], 2.0 / 3.0, Math3D::paramEpsilon);
}

TEST(Hermit3D, CacheRefillsAcrossSegments) {
  MbHermit3D c = Wavy(false);
  // The order matters: the parameters jump forwards and backwards between segments and come back
  // to 0.3 and 2.6, so data kept for one segment would show up if it were used for another.
  const double ts[] = {0.3, 2.6, 0.3, 3.9, 1.2, 2.6};
  std::vector<MbCartPoint3D> seen;
  for (double t : ts) seen.push_back(At(c, t));
  for (unsigned i = 0; i < 6; ++i) {
    MbHermit3D fresh(c);
    // The tolerance is zero on purpose. A value must not depend on which parameters were evaluated
    // before, so a copy used once has to give the very same numbers.
    ExpectPoint(seen[i], At(fresh, ts[i]), 0.0);
  }
}

TEST(Hermit3D, DegenerateCurvesEvaluateWithoutIndexingMissingData) {
  MbHermit3D empty;
  MbHermit3D one(Pts({MbCartPoint3D(1, 2, 3)}), false, kNone, kNone);
  // With no points the result is the origin, and with one point it is that point at any parameter.
  // Neither curve has parameters to look up, so evaluation has to branch before it searches for a
  // segment.
  ExpectPoint(At(empty, 0.5), 0, 0, 0, 0.0);
  ExpectPoint(At(one, 0.5), 1, 2, 3, 0.0);
  ExpectVector(Der(one, 0.5), 0, 0, 0, 0.0);
  EXPECT_EQ(one.paramList.Count(), 0u);
  MbNurbs3D n;
  // A single point has no segment to convert, and both forms say so through their return value.
  EXPECT_FALSE(one.Nurbs(n, false));
  EXPECT_FALSE(one.Nurbs(n, 0, 1, 1, false));
  // Step functions must stay positive even here, or a loop that advances by the returned step
  // would never end.
  EXPECT_GE(one.Step(0, 0.1), Math3D::paramDeltaMin);
  EXPECT_GE(empty.DeviationStep(0, 0.1), Math3D::paramDeltaMin);
  std::unique_ptr<MbCurve3D> piece(one.Trimmed(0, 1, 1));
  // Trimming a curve without segments gives an object with no points and not a null pointer, so
  // the caller tests the point count.
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(static_cast<MbHermit3D&>(*piece).GetPointsCount(), 0);
}

TEST(Hermit3D, StepsLandJustPastTheNextPoint) {
  MbHermit3D c = Wavy(false);
  // The loop visits the interior points only; the first and the last one have a segment on one
  // side.
  for (int k = 1; k < c.segmentCount; ++k) {
    const double node = c.paramList[unsigned(k)];
    const double t = node - 0.01;
    // The allowance of 1e6 is so large that shape doesn't limit the step, which leaves the next
    // point as the limit. The step may pass it by at most paramDeltaMin, enough to begin the
    // following call in the next segment.
    EXPECT_LE(t + c.Step(t, 1e6), node + Math::paramDeltaMin + Math3D::paramEpsilon);
    EXPECT_GE(c.Step(t, 1e6), Math3D::paramDeltaMin);
    // The cap is half the average range per point. For this curve the range is 4 and there are
    // five points, so q = 4 / 10 = 0.4.
    const double q = (c.GetTMax() - c.GetTMin()) / (2.0 * c.GetPointsCount());
    EXPECT_LE(c.DeviationStep(c.paramList[unsigned(k)] + 0.01, 1.0), q + Math3D::paramEpsilon);
  }
}

// The length of a range, inside one piece or across nodes, against a 5-point Gauss rule over 2000
// equal pieces of every span between nodes (the speed's breaks): the kernel's own length inside one
// cubic piece once came out 2e-4 short. Seeded curves and the case that showed it.
TEST(Hermit3D, LengthAgreesWithGaussSplitAtEveryNode) {
  // Reference length that uses nothing but the first derivative, so it is independent of the
  // length code under test. It needs a <= b.
  auto truth = [](const MbHermit3D& h, double a, double b) {
    // Positions and weights of the five-point Gauss rule on [-1, 1]. The weights add up to 2,
    // which is why the sum below carries the factor 0.5 * (p1 - p0).
    static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                0.9061798459386640};
    static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                0.4786286704993665, 0.2369268850561891};
    // The rule converges fast only where the speed is smooth, so the range is cut at the nodes
    // strictly inside it. A node equal to a or b would add an empty span.
    std::vector<double> cuts{a};
    for (double k : h.paramList)
      if (k > a && k < b) cuts.push_back(k);
    cuts.push_back(b);
    double sum = 0.0;
    for (size_t c = 0; c + 1 < cuts.size(); ++c)
      for (int i = 0; i < 2000; ++i) {
        const double p0 = cuts[c] + (cuts[c + 1] - cuts[c]) * i / 2000,
                     p1 = cuts[c] + (cuts[c + 1] - cuts[c]) * (i + 1) / 2000;
        for (int j = 0; j < 5; ++j)
          sum += 0.5 * (p1 - p0) * w[j] * Der(h, 0.5 * (p0 + p1) + 0.5 * (p1 - p0) * x[j]).Length();
      }
    return sum;
  };
  struct Case {
    std::vector<MbCartPoint3D> points;
    bool closed;
    // For piece = -1 the two values are fractions of the whole range, with one exception: the
    // first case gives plain parameters.
    double a, b; // the range; for piece >= 0 its fractions of that piece
    int piece = -1;
  };
  std::vector<Case> cases = {{{MbCartPoint3D(2.0626078418517668, 4.8789828123186911, -3.7230490498330715),
                               MbCartPoint3D(-7.7943483584372082, -3.8199689113609692, 3.3591305327255299),
                               MbCartPoint3D(7.6859573549419338, 7.2617890582068263, -7.7323328770354056)},
                              false,
                              0.2202775840641773,
                              0.78880984347561123}};
  // The fixed seed repeats the same sequence in each run, so a failure reported by its case number
  // can be run again.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 40; ++k) {
    Case c;
    // The point count cycles through 3 to 7. The smallest open curve therefore has two segments
    // and one interior node.
    const int n = 3 + k % 5;
    for (int i = 0; i < n; ++i)
      c.points.push_back(MbCartPoint3D(20 * unit(rng) - 10, 20 * unit(rng) - 10, 20 * unit(rng) - 10));
    // This picks k = 3, 7, 11 and so on. These are all odd, so each closed curve is measured
    // inside a single piece.
    c.closed = k % 4 == 3;
    c.a = unit(rng);
    // a and b are drawn independently, so inside a piece b may come before a.
    c.b = unit(rng);
    // every other case inside one piece, else from a point of the range to a later one
    if (k % 2) c.piece = k % (n - 1);
    cases.push_back(c);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SArray<MbCartPoint3D> pts(0, 2);
    for (const MbCartPoint3D& p : cases[i].points) pts.Add(p);
    MbHermit3D h(pts, cases[i].closed, kNone, kNone);
    double a = cases[i].a, b = cases[i].b;
    if (cases[i].piece >= 0) {
      const double t0 = h.paramList[unsigned(cases[i].piece)], t1 = h.paramList[unsigned(cases[i].piece + 1)];
      // Both fractions are taken from the saved t0 and t1, so overwriting a does not disturb b.
      // Example: a piece from 1.0 to 1.5 with fraction 0.4 gives 1.2.
      a = t0 + a * (t1 - t0);
      b = t0 + b * (t1 - t0);
    } else if (i > 0) {
      const double r = h.GetTMax() - h.GetTMin();
      // The first case is excluded by i > 0 because its values already are parameters.
      a = h.GetTMin() + a * r;
      // a has been converted by now, and b is a fraction of what remains behind it. The order of
      // the two lines guarantees a <= b <= GetTMax().
      b = a + b * (h.GetTMax() - a);
    }
    // The reference accepts only an ascending range, while the method under test gets the values
    // in both orders.
    const double want = truth(h, std::min(a, b), std::max(a, b));
    SCOPED_TRACE(::testing::Message() << "case " << i << " [" << a << ", " << b << "]");
    // The tolerance is relative for lengths above 1 and absolute below, so short pieces are not
    // asked for more digits than the sums can give.
    EXPECT_NEAR(h.CalculateLength(a, b), want, 1e-9 * std::max(1.0, want));
    // Swapping the limits must give the same positive length, not its negative.
    EXPECT_NEAR(h.CalculateLength(b, a), want, 1e-9 * std::max(1.0, want));
  }
  MbHermit3D whole(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0.5, 0.2), MbCartPoint3D(2.5, 0.2, -0.3)}),
                   false, kNone, kNone);
  // The whole length has to equal the sum over both segments, with the cut at the middle point.
  EXPECT_NEAR(whole.GetMetricLength(), truth(whole, whole.GetTMin(), whole.GetTMax()), 1e-9);
}

TEST(Hermit3D, BreaksAtTheNodeParameters) {
  MbHermit3D c(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(3, 0, 0)}), false, kNone,
               kNone);
  MbBreakInfo info;
  ASSERT_TRUE(c.GetBreakInfo(info));
  ASSERT_EQ(info.params.Count(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    // Exact equality is required: the breaks are the stored parameters themselves, ends included,
    // not values computed again.
    EXPECT_EQ(info.params[i], c.paramList[i]);
    EXPECT_EQ(info.items[i].kind, 2);
  }
  EXPECT_FALSE(info.closed);
  MbHermit3D ring = Wavy(true);
  // The same info object is filled a second time. A count of 6, and not 3 + 6, shows that earlier
  // contents are replaced.
  ASSERT_TRUE(ring.GetBreakInfo(info));
  EXPECT_EQ(info.params.Count(), 6u);
  EXPECT_TRUE(info.closed);
  // For a closed curve the period is the full range, so a caller can repeat the breaks beyond the
  // ends by adding it.
  EXPECT_EQ(info.period, ring.GetTMax() - ring.GetTMin());
}

TEST(Hermit3D, PointEditingGivesParametersByTheChordRatio) {
  MbHermit3D c(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 0)}),
               Params({0, 1, 2}), false, kNone, kNone);
  c.AddPoint(MbCartPoint3D(4, 0, 0));
  ASSERT_EQ(c.paramList.Count(), 4u);
  // The new chord is 2 and the chord before it is 1 over a parameter step of 1. The same ratio
  // gives a step of 2, hence 2 + 2 = 4.
  EXPECT_NEAR(c.paramList[3], 4.0, Math3D::paramEpsilon);
  EXPECT_EQ(c.segmentCount, 3);
  // An integer first argument is an index, a double one is a parameter. Here the new point halves
  // the chord from 0 to 1, so it gets 0.5. Writing 1.0 instead of 1 would select the other form.
  c.InsertPoint(1, MbCartPoint3D(0.5, 0, 0));
  EXPECT_NEAR(c.paramList[1], 0.5, Math3D::paramEpsilon);
  EXPECT_EQ(c.GetPointsCount(), 5);
  // a parameter near a stored one replaces that point
  MbCartPoint3D q(2, 1, 0);
  // The parameters are now 0, 0.5, 1, 2 and 4. The value lies within paramRegion of the stored 2,
  // so point 3 is overwritten and the count stays at 5.
  c.InsertPoint(2.0 + 0.1 * Math3D::paramRegion, q);
  EXPECT_EQ(c.GetPointsCount(), 5);
  ExpectPoint(c.pointList[3], q, 0.0);
  MbCartPoint3D r(1.5, 0.5, 0);
  // No stored parameter is near 1.5, so this time a point is added between the parameters 1 and 2,
  // and the curve must pass through it at exactly that value.
  c.InsertPoint(1.5, r);
  EXPECT_EQ(c.GetPointsCount(), 6);
  ExpectPoint(At(c, 1.5), r, Math3D::paramEpsilon);
  // out of range
  c.RemovePoint(6);
  c.RemovePoint(-1);
  EXPECT_EQ(c.GetPointsCount(), 6);
  EXPECT_FALSE(c.ChangePoint(6, q));
  // The marker values prove that a failed read does not touch the output. Callers must not take
  // the output for a point without checking the index.
  MbCartPoint3D untouched(7, 7, 7);
  c.GetPoint(9, untouched);
  ExpectPoint(untouched, 7, 7, 7, 0.0);
  // Removing a point must remove its parameter too, or points and parameters would no longer pair
  // up by index.
  c.RemovePoint(0);
  EXPECT_EQ(c.GetPointsCount(), 5);
  EXPECT_EQ(c.paramList.Count(), 5u);
  // closing keeps the range: the new point goes on the closing segment
  MbHermit3D ring = Wavy(true);
  const double lo = ring.GetTMin(), hi = ring.GetTMax();
  ring.AddPoint(MbCartPoint3D(0.5, 1.5, 0.5));
  EXPECT_EQ(ring.GetTMin(), lo);
  EXPECT_EQ(ring.GetTMax(), hi);
  // Six points need seven parameters, because a closed curve stores one more for the return to
  // point 0.
  EXPECT_EQ(ring.paramList.Count(), 7u);
  EXPECT_LT(ring.paramList[4], ring.paramList[5]);
  // Index 5 belongs to the added point and index 6 to the return to point 0. The parameters have
  // to stay strictly increasing, since segment lengths are divided by.
  EXPECT_LT(ring.paramList[5], ring.paramList[6]);
}

TEST(Hermit3D, SetClosedRoundTripStaysInBounds) {
  MbHermit3D c = Wavy(false);
  // A copy of the parameters from before closing, used at the end to prove that they come back
  // unchanged.
  const SArray<double> before = c.paramList;
  c.SetClosed(true);
  EXPECT_EQ(c.segmentCount, 5);
  ASSERT_EQ(c.paramList.Count(), 6u);
  ExpectPoint(At(c, c.GetTMax()), c.pointList[0], Math3D::paramEpsilon);
  // The values are not compared. The sweep runs through every segment, closing one included, so
  // that a wrong index would surface as a bad access.
  for (int i = 0; i <= 50; ++i) At(c, c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / 50);
  c.SetClosed(false);
  // Opening takes the closing segment away again, leaving four segments for five points.
  EXPECT_EQ(c.segmentCount, 4);
  ASSERT_EQ(c.paramList.Count(), before.Count());
  // Exact equality means that closing may add a parameter at the end but must not rescale the
  // existing ones.
  for (unsigned i = 0; i < before.Count(); ++i) EXPECT_EQ(c.paramList[i], before[i]);
  // This repeats the sweep on the shorter list, where a segment index left over from the closed
  // state would reach past the end.
  for (int i = 0; i <= 50; ++i) At(c, c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / 50);
}

TEST(Hermit3D, BreakCutsThroughTheSeam) {
  MbHermit3D ring(
      Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(0, 1, 0)}),
      Params({0, 1, 2, 3, 4}), true, kNone, kNone);
  MbHermit3D piece;
  // A start greater than the end is allowed on a closed curve and means that the piece runs over
  // the seam.
  ASSERT_TRUE(ring.Break(piece, 3.5, 0.5));
  ASSERT_EQ(piece.paramList.Count(), 3u);
  EXPECT_DOUBLE_EQ(piece.paramList[0], 3.5);
  EXPECT_DOUBLE_EQ(piece.paramList[1], 4.0);
  // The end 0.5 is stored as 0.5 + 4 = 4.5, so the parameters keep rising across the seam at 4.
  EXPECT_DOUBLE_EQ(piece.paramList[2], 4.5);
  ExpectPoint(piece.pointList[0], At(ring, 3.5), 0.0);
  // The seam belongs to the piece as an ordinary point: it is the ring's point 0, met at parameter
  // 4.
  ExpectPoint(piece.pointList[1], ring.pointList[0], Math3D::paramEpsilon);
  ExpectPoint(piece.pointList[2], At(ring, 0.5), 0.0);
  EXPECT_FALSE(piece.IsClosed());
  // from a stored parameter of an open curve that parameter is taken once
  MbHermit3D open = Wavy(false);
  ASSERT_TRUE(open.Break(piece, open.paramList[1], open.paramList[3] - 0.1));
  EXPECT_LT(piece.paramList[0], piece.paramList[1]);
  // The start coincides with point 1 and the end lies short of point 3. That leaves the start,
  // point 2 and the end; a start counted twice would give 4 points and a zero parameter step.
  EXPECT_EQ(piece.paramList.Count(), 3u);
  // The target is closed beforehand while a successful piece is open, so the flag reveals whether
  // the failed call wrote anything.
  MbHermit3D untouched = Wavy(true);
  // The range is half a paramEpsilon long, too short for a piece, so the call returns false.
  EXPECT_FALSE(open.Break(untouched, 1.0, 1.0 + 0.5 * Math3D::paramEpsilon));
  EXPECT_TRUE(untouched.IsClosed());
}

TEST(Hermit3D, TrimmedBackwardsTracesTheSamePointsInReverse) {
  MbHermit3D c = Wavy(false);
  // The limits are the same in both calls and the last argument gives the sense. The backward
  // piece is not asked for by swapping the limits.
  std::unique_ptr<MbCurve3D> fwd(c.Trimmed(0.7, 3.2, 1)), back(c.Trimmed(0.7, 3.2, -1)),
      tb(c.TrimmBreak(0.7, 3.2, 1));
  ASSERT_NE(fwd, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(tb->IsSame(*fwd));
  EXPECT_NEAR(back->GetTMax() - back->GetTMin(), fwd->GetTMax() - fwd->GetTMin(), Math3D::paramEpsilon);
  const auto& f = static_cast<const MbHermit3D&>(*fwd);
  const auto& b = static_cast<const MbHermit3D&>(*back);
  ASSERT_EQ(f.GetPointsCount(), b.GetPointsCount());
  const int n = f.GetPointsCount();
  // Point i forwards has to be point n - 1 - i backwards, bit for bit, so both pieces must take
  // their points from the same evaluation.
  for (int i = 0; i < n; ++i) ExpectPoint(f.pointList[unsigned(i)], b.pointList[unsigned(n - 1 - i)], 0.0);
  ExpectPoint(At(f, f.GetTMin()), At(c, 0.7), Math3D::paramEpsilon);
  // The backward piece begins at the upper limit 3.2.
  ExpectPoint(At(b, b.GetTMin()), At(c, 3.2), Math3D::paramEpsilon);
  // the piece passes through the curve's points at its own parameters, which are the curve's, and
  // starts along the curve's direction
  for (unsigned i = 0; i < f.paramList.Count(); ++i)
    ExpectPoint(At(f, f.paramList[i]), At(c, f.paramList[i]), Math3D::paramEpsilon);
  MbVector3D a = Der(f, f.GetTMin()), d = Der(c, 0.7);
  // Both vectors are normalized first, since only the direction at the cut is compared. The speed
  // of the piece may differ from that of the curve.
  EXPECT_NEAR((a.Normalize() | d.Normalize()).Length(), 0.0, Math3D::paramPrecision);
}

TEST(Hermit3D, InverseTwiceRestoresTheCurve) {
  for (bool closed : {false, true}) {
    // The direction reaches only the open curve. It agrees with the first chord, so it is kept
    // without a change of sign.
    MbHermit3D c = Wavy(closed, MbVector3D(1, 1, 0), kNone);
    MbHermit3D r(c);
    r.Inverse();
    if (!closed) {
      EXPECT_TRUE(r.hasEndTangent);
      EXPECT_FALSE(r.hasStartTangent);
      // Running the other way, the old start direction becomes the end direction with its sign
      // reversed.
      ExpectVector(r.endTangent, -c.startTangent, 0.0);
    }
    EXPECT_NEAR(r.GetTMin(), c.GetTMin(), Math3D::paramEpsilon);
    EXPECT_NEAR(r.GetTMax(), c.GetTMax(), Math3D::paramEpsilon);
    // A closed curve keeps point 0 as its first point and reverses the others, so the seam stays
    // in place. An open curve starts at its former last point, index 4.
    ExpectPoint(r.pointList[0], c.pointList[closed ? 0 : 4], 0.0);
    // the reversed curve runs through the same points the other way
    for (int i = 0; i < r.GetPointsCount(); ++i) {
      const double t = r.paramList[unsigned(i)];
      // The parameters are mirrored within the same range: with the range 0 to 4, parameter 1 of
      // the reversed curve is parameter 3 of the original.
      ExpectPoint(At(r, t), At(c, c.GetTMin() + c.GetTMax() - t), Math3D::paramPrecision);
    }
    r.Inverse();
    // The second reversal must also bring back the direction and its sign, because IsSame compares
    // the end directions as well.
    EXPECT_TRUE(r.IsSame(c));
  }
}

TEST(Hermit3D, NurbsFormsAreTheSameCurve) {
  for (bool closed : {false, true}) {
    MbHermit3D c = Wavy(closed, closed ? kNone : MbVector3D(0, 1, 0), kNone);
    MbNurbs3D n;
    ASSERT_TRUE(c.Nurbs(n, false));
    EXPECT_EQ(n.order, 4);
    // Both curves are compared at equal parameters over the full range, so the conversion has to
    // keep the shape and must not wander off the curve between the points.
    EXPECT_LT(nurbs3d_test::MaxDistance(c, n, c.GetTMin(), c.GetTMax()), Math3D::metricRegion);
    struct Case {
      double t1, t2;
      int sense;
    } cases[] = {{0.4, 3.3, 1}, {3.3, 0.4, -1}, {1.0, 2.0, 1}, {3.5, 0.6, 1}, {0.6, 3.5, -1}, {2.2, 2.2, 1}};
    for (const Case& k : cases) {
      MbNurbs3D piece;
      const bool ok = c.Nurbs(piece, k.t1, k.t2, k.sense, false);
      // An open curve can't run past its ends, so the order of the limits has to match the sense.
      // {3.5, 0.6, 1} and {0.6, 3.5, -1} are refused; on a closed curve both go through the seam.
      if (!closed && (k.t1 > k.t2) == (k.sense > 0)) {
        EXPECT_FALSE(ok);
        continue;
      }
      // Equal limits are left unjudged for an open curve. On a closed curve the call must succeed,
      // with both ends at the same point.
      if (!closed && k.t1 == k.t2) continue;
      ASSERT_TRUE(ok) << closed << " " << k.t1 << " " << k.t2;
      ExpectPoint(At(piece, piece.GetTMin()), At(c, k.t1), Math3D::metricRegion);
      ExpectPoint(At(piece, piece.GetTMax()), At(c, k.t2), Math3D::metricRegion);
      // forwards the piece runs on the curve's own parameter
      if (k.sense > 0)
        for (int i = 0; i <= 20; ++i) {
          const double t = piece.GetTMin() + (piece.GetTMax() - piece.GetTMin()) * i / 20;
          // A piece over the seam, such as 3.5 to 0.6, has parameters that go on beyond the
          // curve's range. At then wraps them on c, so the comparison still holds.
          ExpectPoint(At(piece, t), At(c, t), Math3D::metricRegion);
        }
    }
  }
}

TEST(Hermit3D, MapOntoAPlane) {
  const MbPlacement3D xy;
  MbHermit3D flat(
      Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(3, 0, 0), MbCartPoint3D(4, 2, 0)}),
      false, kNone, kNone);
  std::unique_ptr<MbCurve2D> m(flat.GetMap(xy, 0.1, nullptr));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->IsA(), mt_Nurbs);
  for (int i = 0; i <= 20; ++i) {
    // u is a second copy for PointOn, which takes it by reference, so t stays intact for the space
    // curve. Equal values at equal parameters show that the map keeps the parameter and not just
    // the shape.
    double t = flat.GetTMax() * i / 20, u = t;
    MbCartPoint q;
    m->PointOn(u, q);
    const MbCartPoint3D p = At(flat, t);
    EXPECT_NEAR(q.x, p.x, Math3D::metricRegion);
    EXPECT_NEAR(q.y, p.y, Math3D::metricRegion);
  }
  // The point serves as a pair of parameters here: x is the start 0.5 and y the end 2.0 of the
  // part to be mapped.
  MbCartPoint range(0.5, 2.0);
  std::unique_ptr<MbCurve2D> piece(flat.GetMap(xy, 0.1, &range));
  ASSERT_NE(piece, nullptr);
  EXPECT_NEAR(piece->GetTMin(), 0.5, Math3D::paramEpsilon);
  // a straight curve maps to a line; one seen end-on is confluent
  MbHermit3D straight(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(3, 0, 0)}), false,
                      kNone, kNone);
  std::unique_ptr<MbCurve2D> line(straight.GetMap(xy, 0.1, nullptr));
  ASSERT_NE(line, nullptr);
  // Three collinear points are enough for a simpler curve type, though the original has two
  // segments.
  EXPECT_NE(line->IsA(), mt_Nurbs);
  // The segment runs along the plane's normal, so its image shrinks to one point and no curve is
  // returned. Callers have to expect null from GetMap.
  MbHermit3D up(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 2));
  EXPECT_EQ(up.GetMap(xy, 0.1, nullptr), nullptr);
}

TEST(Hermit3D, FromAPlaneHermiteCurve) {
  SArray<MbCartPoint> pts(0, 2);
  pts.Add(MbCartPoint(0, 0));
  pts.Add(MbCartPoint(1, 1));
  pts.Add(MbCartPoint(3, 0));
  // The start direction agrees with the first chord (1, 1), so it isn't flipped. The default
  // vector leaves the end without a direction.
  MbHermit flat(pts, false, MbVector(0, 2), MbVector());
  // The normal is (1, 0, 0) and the x axis (0, 1, 0), which makes the y axis (0, 0, 1). The plane
  // point (1, 1) therefore lands at (1, 3, 4).
  const MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false);
  MbHermit3D c(flat, pl);
  ASSERT_EQ(c.GetPointsCount(), 3);
  ASSERT_EQ(c.paramList.Count(), flat.paramList.Count());
  EXPECT_EQ(c.segmentCount, flat.segmentCount);
  EXPECT_TRUE(c.hasStartTangent);
  EXPECT_FALSE(c.hasEndTangent);
  for (int i = 0; i < 3; ++i) {
    ExpectPoint(c.pointList[unsigned(i)], MbCartPoint3D(flat.Node(i), pl), Math3D::paramEpsilon);
    // The parameters are carried over without any change. Computing them again from the chords
    // could differ in the last digits.
    EXPECT_EQ(c.paramList[unsigned(i)], flat.paramList[unsigned(i)]);
  }
  const MbVector3D dir = pl.axisY;
  // The plane direction (0, 2) points along the plane's y axis, and the stored direction has unit
  // length, so it must equal that axis itself.
  ExpectVector(c.startTangent, dir, Math3D::paramEpsilon);
}

TEST(Hermit3D, SameComparesTheEndDirectionsToo) {
  MbHermit3D a = Wavy(false, MbVector3D(1, 0, 0), kNone);
  // a and b share points and parameters and differ in the start direction alone, so a comparison
  // of points would call them equal.
  MbHermit3D b = Wavy(false, MbVector3D(0, 1, 0), kNone);
  MbHermit3D c = Wavy(false);
  EXPECT_TRUE(a.IsSame(MbHermit3D(a)));
  EXPECT_FALSE(a.IsSame(b));
  EXPECT_FALSE(a.IsSame(c));
  EXPECT_FALSE(a.IsSame(Wavy(true)));
  EXPECT_TRUE(c.SetEqual(a));
  // c had no direction before. SetEqual must therefore copy the directions and their flags along
  // with the points.
  EXPECT_TRUE(c.IsSame(a));
}

TEST(Hermit3D, TransformsMoveTheDirectionsAsVectors) {
  MbHermit3D c = Wavy(false, MbVector3D(1, 0, 0), kNone);
  MbHermit3D moved(c);
  moved.Move(MbVector3D(1, 2, 3));
  // A direction has no position, so a shift moves the points and leaves it exactly as it was.
  ExpectVector(moved.startTangent, c.startTangent, 0.0);
  ExpectPoint(At(moved, 1.3), At(c, 1.3) + MbVector3D(1, 2, 3), Math3D::paramPrecision);
  MbHermit3D turned(c);
  const MbAxis3D z(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  turned.Rotate(z, M_PI / 2);
  // A quarter turn about z takes (1, 0, 0) to (0, 1, 0).
  ExpectVector(turned.startTangent, 0, 1, 0, Math3D::paramEpsilon);
  MbHermit3D scaled(c);
  double factor = 0.0;
  // The points are scaled although the call returns false, so the return value must not be read as
  // "nothing was done".
  EXPECT_FALSE(scaled.Scale(2, 2, 2, factor));
  // Scaling by 2 must not leave a direction of length 2; the stored directions stay unit vectors.
  EXPECT_NEAR(scaled.startTangent.Length(), 1.0, Math3D::paramEpsilon);
  // Each coordinate doubles: (2.5, 0.2, -0.3) becomes (5, 0.4, -0.6).
  ExpectPoint(scaled.pointList[2], MbCartPoint3D(5, 0.4, -0.6), 0.0);
}

TEST(Hermit3D, StreamRoundTripKeepsTheCurve) {
  // These cover the extremes of the record: no points at all, a direction at one end, a closed
  // curve with its extra parameter, and the two-point form.
  MbHermit3D cases[] = {MbHermit3D(), Wavy(false, MbVector3D(1, 0, 0), kNone), Wavy(true),
                        MbHermit3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1))};
  for (const MbHermit3D& c : cases) {
    uint32_t err = 0;
    std::unique_ptr<MbHermit3D> r(RoundTrip(c, &err));
    ASSERT_NE(r, nullptr);
    // Bits inside tapeNoFailureMask do not count as failures, so they are masked out before the
    // comparison.
    EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
    EXPECT_TRUE(r->IsSame(c));
    EXPECT_EQ(r->hasStartTangent, c.hasStartTangent);
    ExpectVector(r->startTangent, c.startTangent, 0.0);
  }
}

namespace {

// The record of curve as a stream body of the given version: the base record, segmentCount and, for
// the newer layout, the parameters and the two directions as given.
std::vector<uint8_t> Record(const MbHermit3D& curve, int32_t segs, const std::vector<double>& params,
                            bool tangents) {
  writer w;
  MbPolyCurve3D::Write(w, &curve);
  // The count and the parameters are written exactly as passed in and are not checked against the
  // points. That lets the tests build records whose parts disagree.
  w << segs;
  for (double t : params) w << t;
  if (tangents) w << MbVector3D(0, 0, 0) << MbVector3D(0, 0, 0);
  // The header is cut off because the tests hand the version to the reader directly.
  return std::vector<uint8_t>(w.Bytes().begin() + tapeHeaderSize, w.Bytes().end());
}

} // namespace

TEST(Hermit3D, OldLayoutDropsEverySecondPoint) {
  MbHermit3D six(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(9, 9, 9), MbCartPoint3D(1, 0, 0),
                      MbCartPoint3D(9, 9, 9), MbCartPoint3D(2, 1, 0), MbCartPoint3D(9, 9, 9)}),
                 false, kNone, kNone);
  // Six points are stored with a segment count of 2. Points 0, 2 and 4 carry the shape, and the
  // (9, 9, 9) entries between them must vanish on reading.
  const std::vector<uint8_t> body = Record(six, 2, {}, false);
  // The version passed here selects the older layout, which holds neither parameters nor
  // directions.
  reader r(body.data(), body.size(), 0x05900053);
  MbHermit3D c{TapeInit()};
  MbHermit3D::Read(r, &c);
  EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
  ASSERT_EQ(c.GetPointsCount(), 3);
  ExpectPoint(c.pointList[0], 0, 0, 0, 0.0);
  ExpectPoint(c.pointList[1], 1, 0, 0, 0.0);
  ExpectPoint(c.pointList[2], 2, 1, 0, 0.0);
  ASSERT_EQ(c.paramList.Count(), 3u);
  // There are no parameters in this record, so the reader numbers the remaining points 0, 1, 2
  // instead of measuring chords.
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(c.paramList[i], double(i));
  EXPECT_FALSE(c.hasStartTangent || c.hasEndTangent);
  ExpectPoint(At(c, 1.0), 1, 0, 0, Math3D::paramEpsilon);
}

TEST(Hermit3D, HostileRecordsReadAsAnEmptyCurve) {
  MbHermit3D three(Pts({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 1, 0)}), false,
                   kNone, kNone);
  struct Case {
    // segs and params go into the record as they stand. Three points of an open curve allow
    // exactly two segments, so each row breaks the count or the parameters.
    int32_t segs;
    std::vector<double> params;
    int32_t version;
  } cases[] = {
      {2000000000, {0, 1, 2}, TAPE_CURRENT_VERSION}, // a count the bytes cannot hold
      {-5, {}, TAPE_CURRENT_VERSION},
      {3, {0, 1, 2, 3}, TAPE_CURRENT_VERSION}, // more segments than the points allow
      {2, {0, 2, 1}, TAPE_CURRENT_VERSION},    // decreasing parameters
      {2, {0, NAN, 2}, TAPE_CURRENT_VERSION},  // not a number
      {2, {0, 1, INFINITY}, TAPE_CURRENT_VERSION},
      {2000000000, {}, 0x05900053}, // an old record whose count does not fit
  };
  for (const Case& k : cases) {
    // The two directions are written only for versions above 0x05900053, so apart from the damaged
    // values each body has the layout that its version calls for.
    const std::vector<uint8_t> body = Record(three, k.segs, k.params, k.version > 0x05900053);
    reader r(body.data(), body.size(), k.version);
    MbHermit3D c{TapeInit()};
    MbHermit3D::Read(r, &c);
    // Bad data is reported through the error word of the reader; Read itself returns nothing that
    // is checked here.
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u) << k.segs;
    // Points are read before the count is known to be bad, so they have to be dropped again. A
    // half-filled curve would let later calls index parameters that do not exist.
    EXPECT_EQ(c.GetPointsCount(), 0);
    EXPECT_EQ(c.paramList.Count(), 0u);
    EXPECT_EQ(c.segmentCount, 0);
    // The rejected curve behaves like an empty one and can still be evaluated, giving the origin.
    ExpectPoint(At(c, 1.0), 0, 0, 0, 0.0);
  }
}
