// The circle: evaluation and its cache, the shape mark, closed-form measures, steps and
// projections, pieces, maps onto planes and the stream record.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/tests/curve/conic3d_check.h"

using namespace conic_test;

TEST(Circle3D, PointsFollowTheFormulaOnTheSystemAsItStands) {
  struct Case {
    MbPlacement3D place;
    double radius;
  } cases[] = {{Oblique(), 2.5}, {Oblique(), -1.5}, {Stretched(2.0, 0.5), 1.0}};
  for (const Case& c : cases) {
    MbCircle3D circle(c.place, c.radius);
    EXPECT_EQ(circle.IsA(), gt_Circle3D);
    EXPECT_TRUE(circle.IsClosed());
    EXPECT_TRUE(circle.IsPeriodic());
    EXPECT_EQ(circle.GetTMin(), 0.0);
    EXPECT_EQ(circle.GetTMax(), Math::PI2);
    for (double t : {0.0, 0.7, 2.0, 4.5, 6.1}) {
      SCOPED_TRACE(t);
      MbCartPoint3D expect = c.place.origin + c.place.axisX * (c.radius * std::cos(t)) +
                             c.place.axisY * (c.radius * std::sin(t));
      ExpectPoint(At(circle, t), expect, kExact);
      ExpectDerivatives(circle, t);
    }
  }
}

TEST(Circle3D, CorrectingFormsReduceTheParameterIntoOneTurn) {
  MbCircle3D circle(Oblique(), 2.0);
  struct Case {
    double in, out;
  } cases[] = {{Math::PI2, 0.0}, {-0.5 * kPi, 1.5 * kPi}, {3 * Math::PI2 + 1.0, 1.0}, {1.0, 1.0}};
  for (const Case& c : cases) {
    double t = c.in;
    MbCartPoint3D p;
    circle.PointOn(t, p);
    EXPECT_NEAR(t, c.out, Math3D::paramEpsilon) << c.in;
    ExpectPoint(p, At(circle, c.out), kExact);
    t = c.in;
    MbVector3D d;
    circle.ThirdDer(t, d);
    EXPECT_NEAR(t, c.out, Math3D::paramEpsilon) << c.in;
  }
  // The non-correcting form takes the parameter as it is.
  ExpectPoint(At(circle, -0.5 * kPi), At(circle, 1.5 * kPi), kExact);
}

TEST(Circle3D, CacheHoldsTheLastParameter) {
  MbCircle3D circle(Oblique(), 2.0);
  EXPECT_EQ(circle.lastT, 0.0);
  EXPECT_EQ(circle.lastCos, 1.0);
  EXPECT_EQ(circle.lastSin, 0.0);
  circle.CalCosSin(0.4);
  EXPECT_EQ(circle.lastT, 0.4);
  EXPECT_EQ(circle.lastCos, std::cos(0.4));
  EXPECT_EQ(circle.lastSin, std::sin(0.4));
  // A move within 2^-52 keeps the values; the geometry never invalidates them.
  circle.CalCosSin(0.4 + 1e-17);
  EXPECT_EQ(circle.lastT, 0.4);
  circle.Move(MbVector3D(1, 1, 1));
  EXPECT_EQ(circle.lastT, 0.4);
  MbCircle3D copy(circle);
  EXPECT_EQ(copy.lastT, 0.4);
}

TEST(Circle3D, CheckTypeClassifiesAndNormalises) {
  struct Case {
    double lx, ly, radius;
    char mark;
    double radiusAfter, lyAfter;
  } cases[] = {
      {1.0, 1.0, 1.5, 'N', 1.5, 1.0},         // a true circle
      {2.0, 2.0, 1.0, 'N', 2.0, 1.0},         // both axes of length 2: the radius doubles
      {2.0, 1.0, 1.0, 'E', 2.0, 0.5},         // only x of length 2: y is divided by it as well
      {1.0, 1.05, 1.0, 'R', 1.0, 1.05},       // nearly round
      {1.0, 1.2, 1.0, 'E', 1.0, 1.2},         // an ellipse
      {3.0, 3.6, -1.0, 'E', -3.0, 1.2},       // the sign of the radius stays
      {1.0, 1.0 + 1e-15, 1.0, 'N', 1.0, 1.0}, // a nearly unit y is made unit
      {0.0, 1.0, 1.0, 'A', 1.0, 1.0},         // no x axis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lx << " " << c.ly);
    MbCircle3D circle(Stretched(c.lx, c.ly), c.radius);
    EXPECT_EQ(circle.shapeMark, '?');
    EXPECT_EQ(circle.CheckType(), c.mark);
    EXPECT_EQ(circle.shapeMark, c.mark);
    EXPECT_NEAR(circle.radius, c.radiusAfter, kExact);
    EXPECT_NEAR(circle.position.axisY.Length(), c.lyAfter, kExact);
    if (c.mark != 'A') {
      EXPECT_NEAR(circle.position.axisX.Length(), 1.0, kExact);
      ExpectVector(circle.position.axisZ, Oblique().axisZ, kExact);
    }
    // The mark once settled is returned as it is.
    EXPECT_EQ(circle.CheckType(), c.mark);
  }
}

// Found by the 3D curve fuzz target: an arc read with axes of length 1e84 and a radius of 1e227
// folded them into an infinite radius, and was then not the same curve as its own copy.
TEST(Circle3D, CheckTypeLeavesASystemWhoseFoldingWouldOverflow) {
  const double big = 5e83;
  MbPlacement3D huge;
  huge.axisX = MbVector3D(big, big, big);
  huge.axisY = MbVector3D(-big, big, 0.0);
  for (double radius : {-4.6e227, 1e300}) {
    SCOPED_TRACE(radius);
    MbCircle3D circle(huge, radius);
    MbArc3D arc(huge, radius, -2.0);
    EXPECT_EQ(circle.CheckType(), 'A');
    EXPECT_EQ(arc.CheckType(), 'A');
    EXPECT_EQ(circle.radius, radius);
    ExpectVector(circle.position.axisX, huge.axisX, 0.0);
    std::unique_ptr<MbCurve3D> copy(arc.Duplicate());
    EXPECT_TRUE(copy->IsSame(arc));
    EXPECT_TRUE(std::isfinite(arc.radius));
  }
}

// Found by the 3D curve fuzz target: an arc of an x axis 3e-162 long folded it into the radius and
// its y axis into one 2e161 long, too long for its length to be a number: its normal became the
// zero vector and, written, the arc read back as damage. Such a system is left as it stands.
TEST(Circle3D, CheckTypeLeavesAYAxisThatWouldFoldBeyondALength) {
  MbPlacement3D thin;
  thin.axisX = MbVector3D(-3.1e-162, 2e-317, 0.0);
  thin.axisY = MbVector3D(0.0, std::sqrt(0.5), -std::sqrt(0.5));
  thin.axisZ = MbVector3D(0.0, std::sqrt(0.5), std::sqrt(0.5));
  MbArc3D arc(thin, 2.0, 1.0);
  EXPECT_EQ(arc.CheckType(), 'A');
  ExpectVector(arc.position.axisX, thin.axisX, 0.0);
  ExpectVector(arc.position.axisZ, thin.axisZ, 0.0);
  EXPECT_EQ(arc.radius, 2.0);
  writer w;
  w.writeObjectPointer(&arc);
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> back(r.readObjectPointer());
  EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
  ASSERT_NE(dynamic_cast<MbArc3D*>(back.get()), nullptr);
  EXPECT_TRUE(static_cast<MbArc3D&>(*back).IsSame(arc));

  MbPlacement3D worse = thin;
  worse.axisX = MbVector3D(1e-200, 0.0, 0.0);
  worse.axisY = MbVector3D(0.0, 1e200, 0.0);
  MbCircle3D circle(worse, 1.0);
  EXPECT_EQ(circle.CheckType(), 'A');
  ExpectVector(circle.position.axisY, worse.axisY, 0.0);
}

// Found by the 3D curve fuzz target: a circle of an x axis 1.3e58 long and a y axis 1.5e-151 long
// folded them into a y axis and a normal 1.2e-209 long, too short to count: written, it read back
// as damage. Such a system is left as it stands.
TEST(Circle3D, CheckTypeLeavesAYAxisThatWouldFoldTooShort) {
  MbPlacement3D flat;
  flat.axisX = MbVector3D(-1.255e58, 0.0, 0.0);
  flat.axisY = MbVector3D(0.0, 0.0, -1.45e-151);
  flat.axisZ = MbVector3D(0.0, 1.0, 0.0);
  MbCircle3D circle(flat, -1.45e-151);
  MbCartPoint3D p;
  double t = 1.0;
  circle.PointOn(t, p); // settles the mark
  EXPECT_EQ(circle.CheckType(), 'A');
  ExpectVector(circle.position.axisY, flat.axisY, 0.0);
  writer w;
  w.writeObjectPointer(&circle);
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> back(r.readObjectPointer());
  EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
  ASSERT_NE(dynamic_cast<MbCircle3D*>(back.get()), nullptr);
  EXPECT_TRUE(static_cast<MbCircle3D&>(*back).IsSame(circle));
}

// Found by the 3D curve fuzz target: an arc record with axes 1e84 long and no z axis was
// repaired to the zero normal (its length overflowed), so that, written back, it was damage again.
TEST(Circle3D, RepairedNormalOfLongAxesIsAUnitVector) {
  const double a = 5e83;
  MbPlacement3D stored;
  stored.axisX = MbVector3D(a, a, a);
  stored.axisY = MbVector3D(a, a, 0.0);
  stored.axisZ = MbVector3D(0.0, 0.0, 0.0);
  writer w;
  w.BeginRecord("MbArc3D");
  w << stored << 3.0 << 1.5;
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u); // repaired
  auto* arc = dynamic_cast<MbArc3D*>(got.get());
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->position.axisZ.Length(), 1.0, kExact);
  writer again;
  again.writeObjectPointer(arc);
  reader back(again.Bytes().data(), again.Bytes().size());
  std::unique_ptr<TapeBase> copy(back.readObjectPointer());
  EXPECT_EQ(back.ErrorWord() & ~tapeNoFailureMask, 0u);
  ASSERT_NE(dynamic_cast<MbArc3D*>(copy.get()), nullptr);
  EXPECT_TRUE(static_cast<MbArc3D&>(*copy).IsSame(*arc));
}

TEST(Circle3D, CheckTypeLeavesObliqueAxesAndKeepsHandedness) {
  MbPlacement3D oblique = Oblique();
  oblique.axisY += oblique.axisX * 0.1;
  MbCircle3D skew(oblique, 1.0);
  EXPECT_EQ(skew.CheckType(), 'A');
  ExpectVector(skew.position.axisY, oblique.axisY, 0.0);

  // A left-handed system keeps its axis: Z becomes Y x X.
  MbPlacement3D left(MbCartPoint3D(), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), true);
  MbCircle3D mirrored(left, 1.0);
  EXPECT_EQ(mirrored.CheckType(), 'N');
  ExpectVector(mirrored.position.axisZ, MbVector3D(0, 0, 1), kExact);
  EXPECT_TRUE(mirrored.position.left);
}

TEST(Circle3D, MarkIsResetByChangesOfShapeOnly) {
  struct Case {
    const char* name;
    void (*change)(MbCircle3D&);
    bool reset;
  } cases[] = {
      {"Transform", [](MbCircle3D& c) { c.Transform(MbMatrix3D().Scale(2.0)); }, true},
      {"Rotate", [](MbCircle3D& c) { c.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(1, 1, 0)), 0.3); }, true},
      {"Scale",
       [](MbCircle3D& c) {
         double f = 1.0;
         c.Scale(1.0, 2.0, 1.0, f);
       },
       true},
      {"Init", [](MbCircle3D& c) { c.Init(Oblique(), 3.0); }, true},
      {"Move", [](MbCircle3D& c) { c.Move(MbVector3D(1, 2, 3)); }, false},
      {"Inverse", [](MbCircle3D& c) { c.Inverse(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbCircle3D circle(Oblique(), 2.0);
    ASSERT_EQ(circle.CheckType(), 'N');
    c.change(circle);
    EXPECT_EQ(circle.shapeMark, c.reset ? '?' : 'N');
  }
}

TEST(Circle3D, NormalPointsToTheCentre) {
  for (double r : {2.0, -2.0}) {
    MbCircle3D circle(Oblique(), r);
    for (double t : {0.3, 2.5, 5.0, 7.0}) {
      SCOPED_TRACE(testing::Message() << r << " " << t);
      MbVector3D inward = circle.position.origin - At(circle, t);
      inward.Normalize();
      double u = t;
      MbVector3D n;
      circle.Normal(u, n);
      ExpectVector(n, inward, kExact);
      EXPECT_NEAR(u, t < Math::PI2 ? t : t - Math::PI2, Math3D::paramEpsilon);
      circle._Normal(t, n);
      ExpectVector(n, inward, kExact);
    }
  }
  // A nearly round system takes the default normal, which at the end of an axis is that axis.
  MbCircle3D nearly(Stretched(1.0, 1.05), 1.0);
  double t = 0.0;
  MbVector3D n;
  nearly.Normal(t, n);
  ExpectVector(n, -Oblique().axisX, kExact);
}

namespace {

// Circles of every mark for the searches: true circles of both signs, a nearly round and an
// elliptic system, and oblique axes.
struct MarkedCircle {
  MbPlacement3D place;
  double radius;
  char mark;
};

std::vector<MarkedCircle> EveryMark() {
  MbPlacement3D skew = Oblique();
  skew.axisY += skew.axisX * 0.2;
  return {{Oblique(), 2.0, 'N'},
          {Oblique(), -2.0, 'N'},
          {Stretched(1.0, 1.05), 2.0, 'R'},
          {Stretched(1.0, 1.3), -2.0, 'E'},
          {skew, 2.0, 'A'}};
}

} // namespace

TEST(Circle3D, NearPointProjectionFindsTheNearestPoint) {
  std::mt19937 gen(16);
  std::uniform_real_distribution<double> coord(-4.0, 4.0);
  for (const MarkedCircle& m : EveryMark()) {
    MbCircle3D circle(m.place, m.radius);
    ASSERT_EQ(circle.CheckType(), m.mark);
    for (int i = 0; i < 40; ++i) {
      MbCartPoint3D p = m.place.origin + MbVector3D(coord(gen), coord(gen), coord(gen));
      SCOPED_TRACE(testing::Message() << m.mark << " " << p.x << " " << p.y << " " << p.z);
      double t = 0.0;
      circle.NearPointProjection(p, t, false);
      double brute = BruteNearest(circle, p, 0.0, Math::PI2, 20000);
      EXPECT_NEAR(At(circle, t).DistanceToPoint(p), brute, Math3D::metricRegion);
      EXPECT_NEAR(circle.DistanceToPoint(p), brute, Math3D::metricRegion);
    }
  }
}

TEST(Circle3D, ProjectionsOfAPointOnTheAxis) {
  MbCircle3D circle(Oblique(), 2.0);
  MbCartPoint3D onAxis = Oblique().origin + Oblique().axisZ * 3.0;
  double t = 1.0;
  EXPECT_TRUE(circle.NearPointProjection(onAxis, t, false));
  EXPECT_EQ(t, 0.0);
  SArray<double> params;
  circle.PointProjection(onAxis, params, false);
  ASSERT_EQ(params.Count(), 2u);
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[1], kPi);
}

TEST(Circle3D, PointProjectionGivesTheNearestAndTheFarthestFoot) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> coord(-4.0, 4.0);
  for (double r : {2.0, -2.0}) {
    MbCircle3D circle(Oblique(), r);
    for (int i = 0; i < 20; ++i) {
      MbCartPoint3D p = Oblique().origin + MbVector3D(coord(gen), coord(gen), coord(gen));
      SArray<double> params;
      circle.PointProjection(p, params, false);
      ASSERT_EQ(params.Count(), 2u);
      double nearest = BruteNearest(circle, p, 0.0, Math::PI2, 20000);
      double farthest = 0.0;
      for (int k = 0; k <= 20000; ++k)
        farthest = std::max(farthest, At(circle, Math::PI2 * k / 20000).DistanceToPoint(p));
      EXPECT_NEAR(At(circle, params[0]).DistanceToPoint(p), nearest, Math3D::metricRegion);
      EXPECT_NEAR(At(circle, params[1]).DistanceToPoint(p), farthest, Math3D::metricRegion);
      EXPECT_NEAR(std::fabs(params[1] - params[0]), kPi, Math3D::paramEpsilon);
      // Appending again adds nothing: both values are there.
      circle.PointProjection(p, params, false);
      EXPECT_EQ(params.Count(), 2u);
    }
  }
  // Other marks search by default and still find the nearest foot.
  MbCircle3D ellipse(Stretched(1.0, 1.3), 2.0);
  MbCartPoint3D p = Oblique().origin + MbVector3D(3.0, -1.0, 0.5);
  SArray<double> params;
  ellipse.PointProjection(p, params, false);
  double best = 1e300;
  for (unsigned i = 0; i < params.Count(); ++i)
    best = std::min(best, At(ellipse, params[i]).DistanceToPoint(p));
  EXPECT_NEAR(best, BruteNearest(ellipse, p, 0.0, Math::PI2, 20000), Math3D::metricRegion);
}

TEST(Circle3D, StepsOfATrueCircleInClosedForm) {
  struct Case {
    double radius, sag, step;
  } cases[] = {
      {100.0, 0.01, Math3D::higRenderAng}, // sqrt(8 * 0.01 / 100) = 0.0283 is below pi/40
      {0.1, 0.1, Math3D::lowRenderAng},    // capped at pi/6
      {1.0, 0.001, std::sqrt(0.008)},
      {-1.0, 0.001, std::sqrt(0.008)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    MbCircle3D circle(Oblique(), c.radius);
    for (double t : {0.0, 1.0, 4.0}) EXPECT_NEAR(circle.Step(t, c.sag), c.step, kExact);
    EXPECT_EQ(circle.DeviationStep(1.0, 0.1), 0.1);
  }
  // The chord of a step stays within the sag, so the polygon does.
  MbCircle3D circle(Oblique(), 1.0);
  const double sag = 0.001;
  MbPolygon3D poly;
  circle.CalculatePolygon(sag, poly);
  ASSERT_GT(poly.Count(), 2u);
  for (unsigned i = 1; i < poly.Count(); ++i) {
    MbCartPoint3D a = poly[i - 1].GetCartPoint(), b = poly[i].GetCartPoint();
    double half = 0.5 * a.DistanceToPoint(b);
    EXPECT_LE(1.0 - std::sqrt(1.0 - half * half), sag * (1.0 + Math3D::metricPrecision));
  }
}

TEST(Circle3D, StepsOfOtherMarksAgreeWithTheEllipse) {
  // 'E' steps as an ellipse of semi-axes R and R |Y| on unit axes, 'A' as one on the axes as they
  // stand; 'R' takes the round forms.
  MbPlacement3D skew = Oblique();
  skew.axisY += skew.axisX * 0.2;
  struct Case {
    MbPlacement3D place;
    double radius;
    char mark;
  } cases[] = {{Stretched(1.0, 1.3), 2.0, 'E'}, {skew, 1.5, 'A'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    MbCircle3D circle(c.place, c.radius);
    ASSERT_EQ(circle.CheckType(), c.mark);
    MbEllipse3D ellipse(MbPlacement3D(), 1.0, 1.0);
    ellipse.Init(circle.position, c.radius, c.radius);
    if (c.mark == 'E') ellipse.Init(Oblique(), c.radius, c.radius * 1.3);
    for (double t : {0.0, 0.8, kPi / 2, 3.0, 5.5}) {
      EXPECT_NEAR(circle.Step(t, 0.001), ellipse.Step(t, 0.001), kExact) << t;
      EXPECT_NEAR(circle.DeviationStep(t, 0.1), ellipse.DeviationStep(t, 0.1), kExact) << t;
    }
  }
  // Where the curve turns faster than its parameter the steps shrink: at the end of the short
  // axis of the 'E' circle the factor is 1 / 1.3.
  MbCircle3D circle(Stretched(1.0, 1.3), 1.0);
  EXPECT_NEAR(circle.DeviationStep(kPi / 2, 0.1), 0.1 / 1.3, kExact);
  EXPECT_NEAR(circle.DeviationStep(0.0, 0.1), 0.1, kExact);
  MbCircle3D round(Stretched(1.0, 1.05), 1.0);
  EXPECT_EQ(round.DeviationStep(kPi / 2, 0.1), 0.1);
}

TEST(Circle3D, LengthsAndCurvature) {
  MbCircle3D circle(Oblique(), -2.0);
  EXPECT_NEAR(circle.CalculateMetricLength(), 4.0 * kPi, kExact);
  EXPECT_NEAR(circle.GetMetricLength(), 4.0 * kPi, kExact);
  EXPECT_NEAR(circle.GetLengthEvaluation(), 4.0 * kPi, kExact);
  EXPECT_NEAR(circle.Curvature(1.0), -0.5, kExact);
  EXPECT_NEAR(MbCircle3D(Oblique(), 2.0).Curvature(1.0), 0.5, kExact);
  EXPECT_DOUBLE_EQ(MbCircle3D(Oblique(), 1e-12).Curvature(1.0), 1.0 / Math3D::lengthEpsilon);
  // A system of x length 2 is a circle of twice the radius once classified.
  EXPECT_NEAR(MbCircle3D(Stretched(2.0, 2.0), 1.0).Curvature(0.3), 0.5, kExact);

  // An elliptic system: the perimeter and the curvature of the ellipse of semi-axes 2 and 2.6.
  MbCircle3D oval(Stretched(1.0, 1.3), 2.0);
  double a = 2.0, b = 2.6, polyline = 0.0;
  const int n = 200000;
  for (int i = 0; i < n; ++i)
    polyline += At(oval, Math::PI2 * i / n).DistanceToPoint(At(oval, Math::PI2 * (i + 1) / n));
  EXPECT_NEAR(oval.CalculateMetricLength(), polyline, Math3D::metricPrecision);
  for (double t : {0.0, 1.0, 2.0}) {
    double s = std::sin(t), c = std::cos(t);
    EXPECT_NEAR(oval.Curvature(t), a * b / std::pow(a * a * s * s + b * b * c * c, 1.5),
                Math3D::metricEpsilon);
  }
  // A nearly round system estimates its length as the circle's.
  EXPECT_NEAR(MbCircle3D(Stretched(1.0, 1.05), 2.0).GetLengthEvaluation(), 4.0 * kPi, kExact);
}

namespace {

// The curve runs as the circle does from t0, forwards (dir 1) or backwards (dir -1), over span.
void ExpectRunsAlong(const MbCurve3D& piece, const MbCurve3D& circle, double t0, int dir, double span) {
  EXPECT_NEAR(piece.GetTMax() - piece.GetTMin(), span, Math3D::paramEpsilon);
  for (int i = 0; i <= 8; ++i) {
    double s = span * i / 8;
    SCOPED_TRACE(s);
    ExpectPoint(At(piece, piece.GetTMin() + s), At(circle, t0 + dir * s), kExact);
  }
}

} // namespace

TEST(Circle3D, TrimmedGivesCopiesCirclesAndArcs) {
  MbCircle3D circle(Oblique(), 2.0);
  std::unique_ptr<MbCurve3D> whole(circle.Trimmed(0.0, Math::PI2, 1));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->IsA(), gt_Circle3D);
  EXPECT_TRUE(whole->IsSame(circle));
  std::unique_ptr<MbCurve3D> back(circle.Trimmed(0.0, Math::PI2, -1));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->IsA(), gt_Circle3D);
  ExpectRunsAlong(*back, circle, Math::PI2, -1, Math::PI2);

  struct Case {
    double t1, t2;
    int sense;
    int dir;
    double span;
  } cases[] = {
      {1.0, 2.5, 1, 1, 1.5},
      {2.5, 1.0, 1, 1, Math::PI2 - 1.5}, // across the seam
      {2.5, 1.0, -1, -1, 1.5},
      {2.5, 1.0, 0, -1, 1.5},                         // every sense below 1 runs backwards
      {1.0, 2.5, -1, -1, Math::PI2 - 1.5},            // backwards across the seam
      {1.0 + Math::PI2, -3.0, 1, 1, Math::PI2 - 4.0}, // ends taken into one turn: 1 to 2pi - 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t1 << " " << c.t2 << " " << c.sense);
    std::unique_ptr<MbCurve3D> piece(circle.Trimmed(c.t1, c.t2, c.sense));
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->IsA(), gt_Arc3D);
    ExpectRunsAlong(*piece, circle, c.t1, c.dir, c.span);
  }
  // A whole turn from elsewhere is a circle that starts there.
  for (int sense : {1, -1}) {
    std::unique_ptr<MbCurve3D> turn(circle.Trimmed(1.0, 1.0 + Math::PI2, sense));
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->IsA(), gt_Circle3D);
    ExpectRunsAlong(*turn, circle, 1.0, sense, Math::PI2);
  }
}

TEST(Circle3D, TrimmedOnUnequalAxesOrParametersThatAreNotNumbers) {
  // The piece of a circle whose axes differ in length is a trimmed curve over a copy.
  MbCircle3D stretched(Stretched(1.0, 1.3), 1.0);
  for (int sense : {1, -1}) {
    std::unique_ptr<MbCurve3D> piece(stretched.Trimmed(1.0, 2.0, sense));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->IsA(), gt_TrimmedCurve3D);
    ExpectPoint(piece->GetLimitPoint(1), At(stretched, 1.0), kExact);
    ExpectPoint(piece->GetLimitPoint(2), At(stretched, 2.0), kExact);
  }
  // On the closed circle only parameters that are not numbers are refused: no curve.
  MbCircle3D oblique(Oblique(), 1.0);
  EXPECT_EQ(oblique.Trimmed(std::nan(""), 2.0, 1), nullptr);
}

TEST(Circle3D, ArcFromACircleRunsBackwardsForSenseZeroOnly) {
  struct Case {
    double radius, t1, t2;
    int sense;
    int dir;
    double span;
  } cases[] = {
      {2.0, 1.0, 2.5, 1, 1, 1.5},
      {2.0, 1.0, 2.5, -1, 1, 1.5}, // -1 counts as forward here
      {2.0, 1.0, 2.5, 0, -1, Math::PI2 - 1.5},
      {2.0, 2.5, 1.0, 0, -1, 1.5},
      {2.0, 1.0 + Math::PI2, 2.5, 1, 1, 1.5}, // the start is reduced into one turn
      {2.0, 0.5, 0.5 + 3.0 * kPi, 1, 1, kPi}, // beyond a turn: brought into one
      {-2.0, 1.0, 2.5, 1, 1, 1.5},            // a negative radius keeps its points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << " " << c.t1 << " " << c.t2 << " " << c.sense);
    MbCircle3D circle(Oblique(), c.radius);
    MbArc3D arc(circle, c.t1, c.t2, c.sense);
    EXPECT_EQ(arc.radius, c.radius);
    ExpectRunsAlong(arc, circle, c.t1, c.dir, c.span);
  }
  // The circle is classified first: a system of x length 2 gives the arc of twice the radius.
  MbCircle3D stretched(Stretched(2.0, 2.0), 1.0);
  MbCircle3D reference(Stretched(2.0, 2.0), 1.0);
  MbArc3D arc(stretched, 0.5, 2.0, 1);
  ExpectRunsAlong(arc, reference, 0.5, 1, 1.5);
}

TEST(Circle3D, GetMapOnAnAlignedPlaneIsTheCircle) {
  MbPlacement3D place = Oblique();
  MbPlacement3D raised = place;
  raised.origin = place.origin + place.axisX * 1.5 - place.axisY * 0.5 + place.axisZ * 3.0;
  MbCircle3D circle(raised, 2.0);
  std::unique_ptr<MbCurve2D> map(circle.GetMap(place, Math3D::deviateSag, nullptr));
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->IsA(), mt_Circle);
  const MbCircle& c2 = static_cast<const MbCircle&>(*map);
  ExpectPoint2D(c2.GetCentre(), MbCartPoint(1.5, -0.5), kExact);
  EXPECT_NEAR(c2.GetRadius(), 2.0, kExact);
  for (double t : {0.0, 1.0, 4.0}) ExpectPoint2D(At2D(*map, t), Flat(place, At(circle, t)), kExact);

  // A range gives the arc from the point of its first value to that of its second, and is
  // corrected in place.
  MbCartPoint range(1.0, 2.5 + Math::PI2);
  std::unique_ptr<MbCurve2D> arc(circle.GetMap(place, Math3D::deviateSag, &range));
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->IsA(), mt_Arc);
  EXPECT_NEAR(range.x, 1.0, Math3D::paramEpsilon);
  EXPECT_NEAR(range.y, 2.5, Math3D::paramEpsilon);
  ExpectMapFollows(*arc, circle, place, 1.0, 1.5, kExact);

  // Equal origins map to the centre (0, 0).
  std::unique_ptr<MbCurve2D> same(MbCircle3D(place, 1.0).GetMap(place, Math3D::deviateSag, nullptr));
  ASSERT_NE(same, nullptr);
  ExpectPoint2D(static_cast<const MbCircle&>(*same).GetCentre(), MbCartPoint(0.0, 0.0), 0.0);
}

TEST(Circle3D, GetMapOffTheAxesFollowsTheCircle) {
  MbPlacement3D place = Oblique();
  MbPlacement3D turned(place.origin + place.axisX, place.axisZ,
                       place.axisX * std::cos(0.7) + place.axisY * std::sin(0.7), false);
  MbPlacement3D mirror(place.origin, place.axisZ, place.axisX, true); // the place seen from behind
  MbPlacement3D tilted = place;
  tilted.Rotate(MbAxis3D(place.origin, place.axisX), 0.6);
  struct Case {
    const char* name;
    MbPlacement3D circleSystem;
    const MbPlacement3D* target;
    int kind;
  } cases[] = {
      {"turned in the plane", turned, &place, mt_Circle},
      {"mirrored plane", place, &mirror, mt_Circle},
      {"tilted", tilted, &place, mt_Ellipse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbCircle3D circle(c.circleSystem, 2.0);
    std::unique_ptr<MbCurve2D> map(circle.GetMap(*c.target, Math3D::deviateSag, nullptr));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->IsA(), c.kind);
    // The image runs the way the circle does, at the circle's speed of parameter.
    ExpectMapFollows(*map, circle, *c.target, 0.0, Math::PI2, kExact);
    MbCartPoint range(2.0, 0.5);
    std::unique_ptr<MbCurve2D> piece(circle.GetMap(*c.target, Math3D::deviateSag, &range));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->IsA(), c.kind == mt_Circle ? mt_Arc : mt_EllipseArc);
    ExpectMapFollows(*piece, circle, *c.target, 2.0, Math::PI2 - 1.5, kExact);
  }
  // The tilted circle maps onto the ellipse that the 2D circle becomes under the same squeeze.
  MbEllipse squeezed(2.0, 2.0, MbPlacement());
  MbMatrix m;
  m.el[1][1] = std::cos(0.6);
  squeezed.Transform(m);
  std::unique_ptr<MbCurve2D> map(MbCircle3D(tilted, 2.0).GetMap(place, Math3D::deviateSag, nullptr));
  const MbEllipse& e = static_cast<const MbEllipse&>(*map);
  EXPECT_NEAR(std::max(e.GetRadiusA(), e.GetRadiusB()),
              std::max(squeezed.GetRadiusA(), squeezed.GetRadiusB()), kExact);
  EXPECT_NEAR(std::min(e.GetRadiusA(), e.GetRadiusB()),
              std::min(squeezed.GetRadiusA(), squeezed.GetRadiusB()), kExact);
}

TEST(Circle3D, GetMapRefusesWhatHasNoImage) {
  MbPlacement3D place = Oblique();
  EXPECT_EQ(MbCircle3D(place, -1.0).GetMap(place, Math3D::deviateSag, nullptr), nullptr);
  EXPECT_EQ(MbCircle3D(place, 0.5 * Math3D::paramEpsilon).GetMap(place, Math3D::deviateSag, nullptr),
            nullptr);
  MbCartPoint range(std::nan(""), 1.0);
  EXPECT_EQ(MbCircle3D(place, 1.0).GetMap(place, Math3D::deviateSag, &range), nullptr);
  // Seen edge on, the circle maps to its diameter.
  MbPlacement3D edgeOn = place;
  edgeOn.Rotate(MbAxis3D(place.origin, place.axisX), kPi / 2);
  std::unique_ptr<MbCurve2D> map(MbCircle3D(edgeOn, 2.0).GetMap(place, Math3D::deviateSag, nullptr));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->IsA(), mt_LineSegment);
  EXPECT_NEAR(map->GetMetricLength(), 4.0, kExact);
}

TEST(Circle3D, ThroughThreePoints) {
  MbCartPoint3D p1(1, 0, 2), p2(-0.5, 1.5, 2.5), p3(-1, -1, 1);
  MbCircle3D circle(p1, p2, p3, 1);
  double t1 = 0.0, t2 = 0.0, t3 = 0.0;
  EXPECT_TRUE(circle.NearPointProjection(p1, t1, false));
  circle.NearPointProjection(p2, t2, false);
  circle.NearPointProjection(p3, t3, false);
  ExpectPoint(At(circle, 0.0), p1, kExact);
  ExpectPoint(At(circle, t2), p2, kExact);
  ExpectPoint(At(circle, t3), p3, kExact);
  EXPECT_LT(t2, t3); // from p1 through p2 to p3
  EXPECT_NEAR(circle.position.origin.DistanceToPoint(p3), std::fabs(circle.radius), kExact);

  // Any other mode: the circle about p1 through p2, in the plane of the three points.
  MbCircle3D about(p1, p2, p3, 0);
  ExpectPoint(about.position.origin, p1, 0.0);
  EXPECT_NEAR(about.radius, p1.DistanceToPoint(p2), kExact);
  ExpectPoint(At(about, 0.0), p2, kExact);

  // Points on one line span no plane: a degenerate system, which the general paths take.
  MbCircle3D line(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 0), 1);
  EXPECT_EQ(line.CheckType(), 'A');
  MbCartPoint3D p;
  double t = 1.0;
  line.PointOn(t, p);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(Circle3D, FromTheOtherConstructors) {
  // Centre, axis and x direction.
  MbCircle3D axial(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 2), MbVector3D(1, 1, 1), 1.5);
  ExpectPoint(At(axial, 0.0), MbCartPoint3D(1 + 1.5 / std::sqrt(2.0), 2 + 1.5 / std::sqrt(2.0), 3), kExact);
  // A 2D circle on a placement.
  MbCircle flat(MbCartPoint(1.0, -2.0), 0.75);
  MbPlacement3D place = Oblique();
  MbCircle3D circle(flat, place);
  for (double t : {0.0, 1.0, 3.0}) {
    MbCartPoint q = At2D(flat, t);
    MbCartPoint3D expect;
    place.PointOn(q.x, q.y, expect);
    ExpectPoint(At(circle, t), expect, kExact);
  }
}

TEST(Circle3D, CopiesComparisonsAndSmallAnswers) {
  MbCircle3D circle(Oblique(), 2.0);
  circle.CheckType();
  circle.CalCosSin(0.3);
  std::unique_ptr<MbCircle3D> copy(circle.Duplicate()); // covariant
  EXPECT_EQ(copy->shapeMark, 'N');
  EXPECT_EQ(copy->lastT, 0.3);
  EXPECT_EQ(copy->GetUseCount(), 0);
  EXPECT_TRUE(copy->IsSame(circle));
  MbCircle3D other(Oblique(), 2.0 + 10 * Math3D::lengthEpsilon);
  EXPECT_FALSE(other.IsSame(circle));
  EXPECT_TRUE(other.SetEqual(circle));
  EXPECT_TRUE(other.IsSame(circle));
  MbEllipse3D ellipse(Oblique(), 2.0, 2.0);
  EXPECT_FALSE(other.SetEqual(ellipse));
  EXPECT_FALSE(circle.IsSame(ellipse)); // the ellipse's side decides (ellipse3d_test.cpp)

  MbBreakInfo info;
  info.params.Add(1.0);
  EXPECT_TRUE(circle.GetBreakInfo(info));
  EXPECT_EQ(info.Count(), 0u);
  EXPECT_TRUE(info.closed);
  EXPECT_NEAR(info.period, Math::PI2, 0.0);

  MbCartPoint3D centre;
  circle.CalculateWeightCentre(centre);
  ExpectPoint(centre, Oblique().origin, 0.0);
  EXPECT_TRUE(circle.IsPlanar());
  EXPECT_EQ(circle.GetRadius(), 2.0);
  EXPECT_EQ(circle.GetCount(), 32);
}

TEST(Circle3D, InverseScaleAndTransform) {
  MbCircle3D circle(Oblique(), 2.0);
  MbCircle3D inverse(circle);
  inverse.Inverse();
  for (double t : {0.5, 2.0, 5.0}) ExpectPoint(At(inverse, t), At(circle, Math::PI2 - t), kExact);

  // Scale folds the x length into the radius: the points are those of the scaled circle.
  MbPlacement3D flatPlace(MbCartPoint3D(1, 1, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
  MbCircle3D flat(flatPlace, 1.5);
  MbCircle3D scaled(flat);
  double factor = 7.0;
  EXPECT_FALSE(scaled.Scale(2.0, 2.0, 2.0, factor));
  EXPECT_EQ(factor, 7.0);
  EXPECT_NEAR(scaled.radius, 3.0, kExact);
  EXPECT_NEAR(scaled.position.axisX.Length(), 1.0, kExact);
  for (double t : {0.5, 2.0}) {
    MbCartPoint3D p = At(flat, t);
    ExpectPoint(At(scaled, t), MbCartPoint3D(2 * p.x, 2 * p.y, 2 * p.z), kExact);
  }
  // Transform carries every point with the matrix.
  MbMatrix3D m;
  m.Rotate(MbAxis3D(MbCartPoint3D(0, 1, 0), MbVector3D(1, 1, 1)), 0.8);
  m.Move(MbVector3D(3, -1, 2));
  MbCircle3D moved(circle);
  moved.Transform(m);
  for (double t : {0.5, 2.0}) {
    MbCartPoint3D p = At(circle, t);
    p.Transform(m);
    ExpectPoint(At(moved, t), p, kExact);
  }
}

TEST(Circle3D, StreamKeepsTheShapeAndNotTheCaches) {
  MbCircle3D circle(Stretched(2.0, 2.0), -1.5);
  circle.CheckType();
  circle.CalCosSin(0.7);
  std::unique_ptr<MbCircle3D> back(RoundTrip(circle));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(circle));
  EXPECT_NEAR(back->radius, -3.0, kExact);
  EXPECT_EQ(back->shapeMark, '?');
  EXPECT_EQ(back->lastT, 0.0);
  EXPECT_EQ(back->lastCos, 1.0);
  EXPECT_EQ(back->lastSin, 0.0);
  // An unclassified system is stored as it stands.
  MbCircle3D raw(Stretched(2.0, 2.0), 1.0);
  back.reset(RoundTrip(raw));
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->position.axisX.Length(), 2.0, kExact);
  EXPECT_EQ(back->radius, 1.0);

  // The record is the placement and the radius and nothing else: exactly those read cleanly.
  writer w;
  w.BeginRecord("MbCircle3D");
  WritePlacement(w, MbCartPoint3D(1, 2, 3), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  w << 2.5;
  w.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<MbCircle3D> crafted(ReadCrafted<MbCircle3D>(w, error));
  ASSERT_NE(crafted, nullptr);
  EXPECT_EQ(error & ~tapeEndOfData, 0u);
  EXPECT_EQ(crafted->radius, 2.5);
  ExpectPoint(At(*crafted, 0.0), MbCartPoint3D(3.5, 2, 3), kExact);
}

namespace {
// Reads a crafted circle record of the placement (o, x, y, z) and the radius; the reader's error
// word goes to `error`.
MbCircle3D* ReadRecord(const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y, const MbVector3D& z,
                       double radius, uint32_t& error) {
  writer w;
  w.BeginRecord("MbCircle3D");
  WritePlacement(w, o, x, y, z);
  w << radius;
  w.EndRecord();
  return ReadCrafted<MbCircle3D>(w, error);
}
} // namespace

// Found by the 3D curve fuzz target: axes so long that their cross product overflowed were taken
// as spanning a plane although they were parallel to 1e-87; the first evaluation folded them into
// axes of sensible lengths, which the reader then refused, so that a document written after use did
// not read back as written. Whatever a read circle becomes by its use writes and reads back the same.
TEST(Circle3D, ReadCircleUsedWritesBackAsItStands) {
  struct Case {
    const char* name;
    MbVector3D x, y, z;
    double radius;
    bool damaged; // the stored record is refused
    char mark;    // the mark its use settles
    double radiusUsed, lxUsed;
  } cases[] = {
      {"long orthogonal axes", MbVector3D(1e100, 0, 0), MbVector3D(0, 1e100, 0), MbVector3D(0, 0, 1), 2e-200,
       false, 'N', 2e-100, 1.0},
      {"long nearly parallel axes", MbVector3D(0, 0, 4e123), MbVector3D(0, 1e62, 1.5e149),
       MbVector3D(1, 0, 0), 1e-270, true, 'N', 1e-270, 1.0},
      {"short orthogonal axes", MbVector3D(3e-150, 0, 0), MbVector3D(0, 0, 3e-150), MbVector3D(0, -1, 0), 1.0,
       false, 'N', 3e-150, 1.0},
      // Axes just apart enough to span a plane, which the rounding of a fold would make parallel:
      // left as they stand.
      {"axes at the bound of parallel",
       MbVector3D(-4.258019497288366, -1.3806909366980202, 6.2906380211309205),
       MbVector3D(-0.6592205844337334, -0.2137566271812641, 0.9739077229195138), MbVector3D(0, 0, 1), 1.0,
       false, 'A', 1.0, 7.720697132698955},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t error = 0;
    std::unique_ptr<MbCircle3D> circle(ReadRecord(MbCartPoint3D(1, 2, 3), c.x, c.y, c.z, c.radius, error));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ((error & tapeBadObject) != 0, c.damaged);
    // Evaluation settles the mark and folds the system.
    MbCartPoint3D p;
    double t = 1.0;
    circle->PointOn(t, p);
    EXPECT_EQ(circle->CheckType(), c.mark);
    EXPECT_NEAR(circle->radius / c.radiusUsed, 1.0, kExact);
    EXPECT_NEAR(circle->position.axisX.Length(), c.lxUsed, kExact);
    writer again;
    again.writeObjectPointer(circle.get());
    reader back(again.Bytes().data(), again.Bytes().size());
    std::unique_ptr<TapeBase> copy(back.readObjectPointer());
    EXPECT_EQ(back.ErrorWord() & ~tapeNoFailureMask, 0u);
    auto* read = dynamic_cast<MbCircle3D*>(copy.get());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsSame(*circle));
    EXPECT_EQ(read->radius, circle->radius);
    ExpectVector(read->position.axisY, circle->position.axisY, 0.0);
  }
}

TEST(Circle3D, DamagedRecordsGiveValidCircles) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const MbVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1), zero;
  struct Case {
    const char* name;
    MbCartPoint3D origin;
    MbVector3D x, y, z;
    double radius;
    bool damaged;
  } cases[] = {
      {"radius not a number", MbCartPoint3D(), X, Y, Z, nan, true},
      {"infinite radius", MbCartPoint3D(), X, Y, Z, inf, true},
      {"origin not finite", MbCartPoint3D(inf, 0, 0), X, Y, Z, 1.0, true},
      {"no x axis", MbCartPoint3D(), zero, Y, Z, 1.0, true},
      {"parallel axes", MbCartPoint3D(), X, X * 2.0, Z, 1.0, true},
      {"long parallel axes", MbCartPoint3D(), X * 1e150, MbVector3D(1e150, 1e10, 0), Z, 1.0, true},
      {"axis not a number", MbCartPoint3D(), X, MbVector3D(0, nan, 0), Z, 1.0, true},
      {"no z axis", MbCartPoint3D(), X, Y, zero, 1.0, true},
      {"negative radius", MbCartPoint3D(), X, Y, Z, -1.0, false},
      {"oblique axes", MbCartPoint3D(), X, MbVector3D(1, 1, 0), Z, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t error = 0;
    std::unique_ptr<MbCircle3D> circle(ReadRecord(c.origin, c.x, c.y, c.z, c.radius, error));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ((error & tapeBadObject) != 0, c.damaged);
    // Whatever was read can be used.
    MbCartPoint3D p;
    double t = 1.0;
    circle->PointOn(t, p);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(circle->Step(1.0, 0.01)));
    circle->NearPointProjection(MbCartPoint3D(2, 3, 4), t, false);
    MbPolygon3D poly;
    circle->CalculatePolygon(0.01, poly);
    EXPECT_GT(poly.Count(), 1u);
  }
  // Every truncation reads something valid or nothing, and reports it.
  MbCircle3D circle(Oblique(), 2.0);
  writer w;
  w.writeObjectPointer(&circle);
  const std::vector<uint8_t>& bytes = w.Bytes();
  for (size_t n = 0; n + 1 < bytes.size(); ++n) {
    reader r(bytes.data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (MbCircle3D* c = dynamic_cast<MbCircle3D*>(got.get())) {
      MbCartPoint3D p;
      c->_PointOn(1.0, p);
    }
    EXPECT_FALSE(r.Good()) << n;
  }
}
