// Plane curves: 2D curves on a placement, checked against the 2D curves carried into space by
// hand, finite differences, closed forms and dense sampling.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "testkit/expect3d.h"
#include "testkit/parabola2d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/tests/curve/curve_check3d.h"
#include "vw3curve/tests/curve/plane_check3d.h"
#include "vw3curve/tests/curve/stream_check3d.h"

using curve3d_test::At;
using curve3d_test::ExpectSame;
using plane3d_test::Image;
using plane3d_test::Oblique;

namespace {

const double kPi = 3.141592653589793;
const double kEps = Math3D::metricEpsilon;

// The perimeter of the ellipse of semi-axes a and b by a fine midpoint sum.
double EllipsePerimeter(double a, double b) {
  const int n = 200000;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double t = 2 * kPi * (i + 0.5) / n;
    sum += std::hypot(a * std::sin(t), b * std::cos(t));
  }
  return sum * 2 * kPi / n;
}

} // namespace

// ---- evaluation -----------------------------------------------------------------------------

TEST(PlaneCurve, PointsAreTheImagesOfThe2DPoints) {
  MbPlacement3D pl = Oblique();
  pl.axisX *= 2.0; // a scaled placement scales the curve
  TestParabola2D parabola(0.7, -1.0, 2.0);
  MbPlaneCurve c(pl, parabola, false);
  EXPECT_EQ(c.IsA(), gt_PlaneCurve);
  EXPECT_NE(&c.GetCurve(), static_cast<const MbCurve2D*>(&parabola));
  EXPECT_EQ(c.GetTMin(), -1.0);
  EXPECT_EQ(c.GetTMax(), 2.0);
  EXPECT_FALSE(c.IsClosed());
  for (double t : {-1.5, -1.0, 0.3, 2.0, 2.5})
    ExpectSame(At(c, t), Image(pl, testkit::At(parabola, t)), 1e-12);
  for (double t : {-1.5, -0.5, 0.3, 1.7, 2.5}) testkit::ExpectExtendingDerivatives(c, t, 1e-6);
  for (double t : {-0.5, 0.3, 1.7}) testkit::ExpectCorrectingDerivatives(c, t, 1e-6);
  double t = 3.0;
  MbCartPoint3D p;
  c.PointOn(t, p);
  EXPECT_EQ(t, 2.0); // the 2D curve's correction
  // The plane's normal is x cross y made unit, right-handed.
  testkit::ExpectVector(c.GetPlacement().axisZ, Oblique().axisZ, 1e-12);
  EXPECT_TRUE(c.IsPlanar());
}

TEST(PlaneCurve, NormalLiesInThePlaneLeftOfTheTangent) {
  MbPlaneCurve c(Oblique(), *new TestParabola2D(0.7, -1.0, 2.0), true);
  const MbVector3D z = Oblique().axisZ;
  for (double t : {-0.8, 0.0, 1.1, 3.0}) {
    MbVector3D n, m, d;
    double u = t;
    c.Normal(u, n);
    c._Normal(t, m);
    c._FirstDer(t, d);
    EXPECT_NEAR(n.Length(), 1.0, 1e-12);
    EXPECT_NEAR(n * z, 0.0, 1e-12);
    EXPECT_NEAR(m * z, 0.0, 1e-12);
    EXPECT_NEAR(m * d, 0.0, 1e-12);
    EXPECT_GT((d | m) * z, 0.0);
    if (t <= 2.0) ExpectSame(n, m, 1e-12);
  }
}

TEST(PlaneCurve, ScaleMakesUnitAxesAndScalesThe2DCurve) {
  MbPlaneCurve c(MbPlacement3D(), *new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(3, 2)), true);
  std::unique_ptr<MbPlaneCurve> before(c.Duplicate());
  double k = 5.0;
  EXPECT_FALSE(c.Scale(2.0, 3.0, 1.0, k)); // as the 2D segment answers
  EXPECT_NEAR(c.GetPlacement().axisX.Length(), 1.0, 1e-15);
  EXPECT_NEAR(c.GetPlacement().axisY.Length(), 1.0, 1e-15);
  testkit::ExpectPoint(c.GetCurve().GetLimitPoint(1), 2, 3);
  for (double t : {0.0, 0.4, 1.0}) {
    MbCartPoint3D p = At(*before, t);
    ExpectSame(At(c, t), MbCartPoint3D(2 * p.x, 3 * p.y, p.z), 1e-12);
  }
  // An axis scaled to nothing stays zero instead of becoming a quotient by 0.
  MbPlaneCurve flat(MbPlacement3D(), *new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(3, 2)), true);
  flat.Scale(0.0, 1.0, 1.0, k);
  MbCartPoint3D p = At(flat, 0.5);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(PlaneCurve, LengthRadiusAndCurvatureOnUnequalAxes) {
  MbPlacement3D stretched;
  stretched.InitXY(MbCartPoint3D(), MbVector3D(2, 0, 0), MbVector3D(0, 1, 0), false);
  MbPlaneCurve oval(stretched, *new MbCircle(MbCartPoint(0, 0), 1.0), true);
  EXPECT_NEAR(oval.GetMetricLength(), EllipsePerimeter(2.0, 1.0), 1e-6);
  EXPECT_EQ(oval.GetRadius(), 0.0);
  EXPECT_NEAR(oval.Curvature(0.3), 1.0 * 2.0 / 3.0, 1e-12);

  MbPlacement3D doubled;
  doubled.InitXY(MbCartPoint3D(), MbVector3D(2, 0, 0), MbVector3D(0, 2, 0), false);
  MbPlaneCurve circle(doubled, *new MbCircle(MbCartPoint(0, 0), 1.0), true);
  EXPECT_NEAR(circle.GetMetricLength(), 4 * kPi, 1e-12);
  EXPECT_NEAR(circle.GetRadius(), 2.0, 1e-15);
  EXPECT_NEAR(circle.GetLengthEvaluation(), 4 * kPi, 1e-9);
  MbPlacement3D sheared;
  sheared.InitXY(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(1, 1, 0) / std::sqrt(2.0), false);
  EXPECT_EQ(MbPlaneCurve(sheared, MbCircle(MbCartPoint(0, 0), 1.0), false).GetRadius(), 0.0);
}

TEST(PlaneCurve, DistanceToAPoint) {
  MbPlaneCurve c(Oblique(), *new MbCircle(MbCartPoint(1, 2), 3.0), true);
  const MbCartPoint3D p = Image(Oblique(), MbCartPoint(1, 2 + 5)) + Oblique().axisZ * 1.5;
  EXPECT_NEAR(c.DistanceToPoint(p), std::hypot(2.0, 1.5), 1e-12);
}

TEST(PlaneCurve, DistanceToPlace) {
  MbPlaneCurve c(MbPlacement3D(), *new MbCircle(MbCartPoint(0, 0), 2.0), true);
  // Parallel planes: the plane-to-plane distance at the start, angle 0.
  double t = 9.0, angle = 9.0;
  EXPECT_NEAR(c.DistanceToPlace(MbPlacement3D(MbCartPoint3D(5, 5, 3)), t, angle), 3.0, 1e-15);
  EXPECT_EQ(t, c.GetTMin());
  EXPECT_EQ(angle, 0.0);
  EXPECT_EQ(c.DistanceToPlace(MbPlacement3D(MbCartPoint3D(1, 0, 1e-12)), t, angle), 0.0);
  // A plane that crosses the circle: distance 0 at a crossing.
  MbPlacement3D crossing(MbCartPoint3D(1, 0, 0), MbVector3D(1, 0.2, 0.3), false);
  EXPECT_EQ(c.DistanceToPlace(crossing, t, angle), 0.0);
  EXPECT_LT(crossing.DistanceToPoint(At(c, t)), Math3D::lengthEpsilon * 10);
  // A plane that crosses the curve's plane but misses the circle: the least distance found by
  // sampling.
  MbPlacement3D far(MbCartPoint3D(0, 0, 5), MbVector3D(0.1, 0, 1), false);
  const double d = c.DistanceToPlace(far, t, angle);
  double best = 1e300;
  for (int i = 0; i <= 20000; ++i) best = std::fmin(best, far.DistanceToPoint(At(c, 2 * kPi * i / 20000.0)));
  EXPECT_NEAR(d, best, 1e-6);
  EXPECT_NEAR(far.DistanceToPoint(At(c, t)), d, 1e-12);
}

TEST(PlaneCurve, NearestPointAgainstSampling) {
  // Kinds whose 2D nearest point is exact: an arc (its ends included) and a segment.
  MbCurve2D* laws[] = {new MbArc(MbCartPoint(1, 0), 2.0, 0.5, 4.0, 1),
                       new MbLineSegment(MbCartPoint(-1, 2), MbCartPoint(3, -1))};
  std::mt19937 rng(28);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  for (MbCurve2D* law : laws) {
    MbPlaneCurve c(Oblique(), *law, true);
    const double a = c.GetTMin(), b = c.GetTMax();
    for (int k = 0; k < 30; ++k) {
      MbCartPoint3D p(u(rng), u(rng), u(rng));
      double best = 1e300;
      for (int i = 0; i <= 20000; ++i)
        best = std::fmin(best, p.DistanceToPoint(At(c, a + (b - a) * i / 20000.0)));
      double t = 0.0;
      c.NearPointProjection(p, t, false);
      EXPECT_LE(p.DistanceToPoint(c.PointOn(t)), best + 1e-6) << k;
    }
  }
}

TEST(PlaneCurve, NearestPointFollowsEveryChangeOfThePlacement) {
  // The map into the placement is kept between projections: each change is made after a
  // projection, and the next ones are checked against dense sampling and against a fresh copy.
  // The changes keep the placement's axes unit and orthogonal: on other axes the projection and
  // the distance measure in the plane's own coordinates, not in space.
  using Change = void (*)(MbPlaneCurve&);
  const struct {
    const char* name;
    Change change;
  } changes[] = {
      {"Move", [](MbPlaneCurve& c) { c.Move(MbVector3D(1.0, -2.0, 0.5)); }},
      {"Rotate",
       [](MbPlaneCurve& c) { c.Rotate(MbAxis3D(MbCartPoint3D(1, 0, 0), MbVector3D(0.2, 1, 0.3)), 0.9); }},
      {"Transform",
       [](MbPlaneCurve& c) {
         // A turn about z and a shift: the placement keeps unit orthogonal axes, in which the plane
         // measures as space does.
         MbMatrix3D m;
         m.SetEl(0, 0, std::cos(0.6));
         m.SetEl(0, 1, std::sin(0.6));
         m.SetEl(1, 0, -std::sin(0.6));
         m.SetEl(1, 1, std::cos(0.6));
         m.SetEl(3, 0, 0.4);
         m.SetEl(3, 2, 2.0);
         c.Transform(m);
       }},
      {"Scale",
       [](MbPlaneCurve& c) {
         double k = 1.0;
         c.Scale(2.0, 2.0, 2.0, k);
       }},
      {"Init(placement, curve)",
       [](MbPlaneCurve& c) {
         MbArc arc(MbCartPoint(1, 0), 2.0, 0.5, 4.0, 1);
         c.Init(MbPlacement3D(), arc);
       }},
      {"Init(other)",
       [](MbPlaneCurve& c) {
         MbPlaneCurve other(
             MbPlacement3D(MbCartPoint3D(0, 1, 2), MbVector3D(1, 1, 0), MbVector3D(0, 0, 1), false),
             *new MbArc(MbCartPoint(1, 0), 2.0, 0.5, 4.0, 1), true);
         c.Init(other);
       }},
      {"Read",
       [](MbPlaneCurve& c) {
         MbPlaneCurve other(
             MbPlacement3D(MbCartPoint3D(3, 0, 1), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), false),
             *new MbArc(MbCartPoint(1, 0), 2.0, 0.5, 4.0, 1), true);
         writer w;
         MbPlaneCurve::Write(w, &other);
         reader r(w.Bytes().data(), w.Bytes().size());
         MbPlaneCurve::Read(r, &c);
       }},
  };
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  for (const auto& k : changes) {
    SCOPED_TRACE(k.name);
    MbPlaneCurve c(Oblique(), *new MbArc(MbCartPoint(1, 0), 2.0, 0.5, 4.0, 1), true);
    double t = 0.0;
    c.NearPointProjection(MbCartPoint3D(1, 1, 1), t, false);
    k.change(c);
    std::unique_ptr<MbPlaneCurve> fresh(c.Duplicate());
    const double a = c.GetTMin(), b = c.GetTMax();
    for (int i = 0; i < 10; ++i) {
      const MbCartPoint3D p(u(rng), u(rng), u(rng));
      double best = 1e300;
      for (int j = 0; j <= 20000; ++j)
        best = std::fmin(best, p.DistanceToPoint(At(c, a + (b - a) * j / 20000.0)));
      double s = 0.0, w = 0.0;
      c.NearPointProjection(p, s, false);
      fresh->NearPointProjection(p, w, false);
      EXPECT_LE(p.DistanceToPoint(c.PointOn(s)), best + Math3D::metricRegion) << i;
      EXPECT_EQ(s, w) << i;
      EXPECT_NEAR(c.DistanceToPoint(p), p.DistanceToPoint(c.PointOn(s)), Math3D::metricRegion) << i;
    }
  }
}

// ---- what the 2D curve answers --------------------------------------------------------------

TEST(PlaneCurve, MeasuresOfThe2DCurve) {
  MbContour* contour = new MbContour();
  contour->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0)));
  contour->AddSegment(new MbLineSegment(MbCartPoint(2, 0), MbCartPoint(2, 3)));
  contour->Calculate();
  MbPlaneCurve c(Oblique(), *contour, true);
  MbBreakInfo own, planar;
  EXPECT_EQ(c.GetBreakInfo(planar), contour->GetBreakInfo(own));
  ASSERT_EQ(planar.Count(), own.Count());
  for (unsigned i = 0; i < own.Count(); ++i) {
    EXPECT_EQ(planar.Param(i), own.Param(i));
    EXPECT_EQ(planar.Kind(i), own.Kind(i));
  }
  EXPECT_EQ(c.GetCount(), contour->GetCount());
  EXPECT_FALSE(c.IsStraight());
  EXPECT_NEAR(c.GetMetricLength(), 5.0, 1e-12);
  EXPECT_EQ(c.Step(0.5, 0.01), ::Step(*contour, 0.5, 0.01));
  EXPECT_EQ(c.DeviationStep(0.5, 0.1), contour->DeviationStep(0.5, 0.1));
  MbCube box;
  c.GetGabarit(box);
  for (double t = 0.0; t <= c.GetTMax(); t += 0.1) {
    MbCartPoint3D p = At(c, t);
    EXPECT_TRUE(p.x >= box.pmin.x - kEps && p.x <= box.pmax.x + kEps && p.y >= box.pmin.y - kEps &&
                p.y <= box.pmax.y + kEps && p.z >= box.pmin.z - kEps && p.z <= box.pmax.z + kEps)
        << t;
  }
  // The weight centre: the image of a centre where the 2D curve has one, else the wire's centre.
  MbCartPoint3D w;
  MbPlaneCurve circle(Oblique(), *new MbCircle(MbCartPoint(1, 2), 3.0), true);
  circle.CalculateWeightCentre(w);
  ExpectSame(w, Image(Oblique(), MbCartPoint(1, 2)), 1e-12);
  MbPlaneCurve seg(Oblique(), *new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 2)), true);
  seg.CalculateWeightCentre(w);
  ExpectSame(w, Image(Oblique(), MbCartPoint(2, 1)), 1e-9);
  EXPECT_TRUE(seg.IsStraight());
}

TEST(PlaneCurve, InverseChangesTheShared2DCurve) {
  TestParabola2D* shared = new TestParabola2D(0.7, -1.0, 2.0);
  MbPlaneCurve a(Oblique(), *shared, true), b(MbPlacement3D(), *shared, true);
  const MbCartPoint3D end = At(b, 2.0);
  a.Inverse();
  ExpectSame(At(a, a.GetTMin()), Image(Oblique(), testkit::At(TestParabola2D(0.7, -1.0, 2.0), 2.0)), 1e-12);
  ExpectSame(At(b, b.GetTMin()), end, 1e-12); // every holder sees the change
}

TEST(PlaneCurve, TheCurveOnAnotherPlacement) {
  MbPlacement3D pl = Oblique();
  MbPlaneCurve c(pl, *new MbCircle(MbCartPoint(1, 2), 3.0), true);
  // The same plane, turned and shifted within it.
  MbPlacement3D same(pl.origin + pl.axisX * 2.0, pl.axisZ, pl.axisY, false);
  MbMatrix m;
  EXPECT_EQ(c.GetCurve(same, m), &c.GetCurve());
  for (double t : {0.0, 1.0, 4.0}) {
    MbCartPoint q = m.Apply(testkit::At(c.GetCurve(), t));
    ExpectSame(Image(same, q), At(c, t), 1e-12);
  }
  std::unique_ptr<MbCurve2D> there(c.MakeCurve(same));
  ASSERT_NE(there, nullptr);
  for (double t : {0.0, 2.5}) ExpectSame(Image(same, testkit::At(*there, t)), At(c, t), 1e-12);
  MbPlacement3D other(MbCartPoint3D(0, 0, 7));
  EXPECT_EQ(c.GetCurve(other, m), nullptr);
  EXPECT_EQ(c.MakeCurve(other), nullptr);
  // MakeCurve() is the factory's: a 2D segment becomes a segment in space.
  MbPlaneCurve seg(pl, *new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 2)), true);
  std::unique_ptr<MbCurve3D> three(seg.MakeCurve());
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->IsA(), gt_LineSegment3D);
  ExpectSame(At(*three, 1.0), At(seg, 1.0), 1e-12);
  // The axis of a curve with an axis point; none for a segment.
  MbAxis3D axis;
  EXPECT_TRUE(c.GetPlaneCurveAxis(axis));
  ExpectSame(axis.GetOrigin(), Image(pl, MbCartPoint(1, 2)), 1e-12);
  testkit::ExpectVector(axis.GetAxisZ(), pl.axisZ, 1e-12);
  MbAxis3D untouched(MbCartPoint3D(9, 9, 9), MbVector3D(0, 1, 0));
  EXPECT_FALSE(seg.GetPlaneCurveAxis(untouched));
  ExpectSame(untouched.GetOrigin(), MbCartPoint3D(9, 9, 9));
}

TEST(PlaneCurve, MapsOntoAnotherPlane) {
  MbPlacement3D pl = Oblique();
  MbPlaneCurve seg(pl, *new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 2)), true);
  MbPlacement3D onto(MbCartPoint3D(1, 1, 1));
  std::unique_ptr<MbCurve2D> map(seg.GetMap(onto, 0.01, nullptr));
  ASSERT_NE(map, nullptr);
  for (double t : {0.0, 0.5, 1.0}) {
    MbCartPoint3D p = At(seg, t);
    testkit::ExpectPoint(testkit::At(*map, t), p.x - 1.0, p.y - 1.0, 1e-12);
  }
  MbCartPoint range(0.25, 0.75);
  std::unique_ptr<MbCurve2D> piece(seg.GetMap(onto, 0.01, &range));
  ASSERT_NE(piece, nullptr);
  MbCartPoint3D start = At(seg, 0.25);
  testkit::ExpectPoint(testkit::At(*piece, piece->GetTMin()), start.x - 1.0, start.y - 1.0, 1e-9);
  MbCartPoint refused(0.75, 0.25);
  EXPECT_EQ(seg.GetMap(onto, 0.01, &refused), nullptr);
  // A kind the factory wraps in a plane curve again is mapped by the interface's default (through
  // a temporary cubic spline), never by another plane curve: the map is the offset line's image.
  MbPlaneCurve offset(
      pl, *new MbOffsetCurve(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 2)), 0.5, true), true);
  std::unique_ptr<MbCurve2D> offsetMap(offset.GetMap(onto, 0.01, nullptr));
  ASSERT_NE(offsetMap, nullptr);
  for (double t : {0.0, 0.5, 1.0}) {
    const double u = offset.GetTMin() + (offset.GetTMax() - offset.GetTMin()) * t;
    const double v = offsetMap->GetTMin() + (offsetMap->GetTMax() - offsetMap->GetTMin()) * t;
    MbCartPoint3D p = At(offset, u);
    testkit::ExpectPoint(testkit::At(*offsetMap, v), p.x - 1.0, p.y - 1.0, 1e-6);
  }
}

// ---- holding the 2D curve -------------------------------------------------------------------

TEST(PlaneCurve, HoldingAndReplacingThe2DCurve) {
  MbCircle* circle = new MbCircle(MbCartPoint(0, 0), 1.0);
  MbPlaneCurve c(Oblique(), *circle, true);
  EXPECT_EQ(&c.GetCurve(), circle);
  EXPECT_EQ(circle->GetUseCount(), 1);
  MbPlaneCurve copy(c);
  EXPECT_NE(&copy.GetCurve(), circle);
  EXPECT_TRUE(copy.IsSame(c));
  c.SetCurve(*circle);
  EXPECT_EQ(circle->GetUseCount(), 1);
  MbLineSegment* seg = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0));
  seg->AddRef(); // held here too
  copy.SetCurve(*seg);
  EXPECT_EQ(&copy.GetCurve(), seg);
  EXPECT_FALSE(copy.IsSame(c));
  copy.Init(c);
  EXPECT_TRUE(copy.IsSame(c));
  EXPECT_NE(&copy.GetCurve(), circle);
  copy.Init(copy); // onto itself: the curve survives
  EXPECT_TRUE(copy.IsSame(c));
  MbPlacement3D other(MbCartPoint3D(1, 2, 3));
  copy.Init(other, *seg);
  ExpectSame(copy.GetPlacement().origin, MbCartPoint3D(1, 2, 3));
  EXPECT_TRUE(copy.GetCurve().IsSame(*seg));
  EXPECT_NE(&copy.GetCurve(), seg);
  seg->Release();
  MbPlaneCurve moved(c);
  moved.Move(MbVector3D(0, 0, 1));
  EXPECT_FALSE(moved.IsSame(c));
}

TEST(PlaneCurve, PiecesOfThe2DCurve) {
  const MbPlacement3D pl = Oblique();
  MbPlaneCurve c(pl, *new MbCircle(MbCartPoint(1, 2), 3.0), true);
  const struct {
    const char* what;
    double t1, t2;
    int sense;
  } cases[] = {
      {"along", 0.5, 2.0, 1},
      {"against", 2.0, 0.5, -1},
      {"across the seam", 5.5, 1.0, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<MbCurve3D> piece(c.Trimmed(k.t1, k.t2, k.sense));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->IsA(), gt_PlaneCurve);
    EXPECT_EQ(piece->GetUseCount(), 0);
    ExpectSame(At(*piece, piece->GetTMin()), At(c, k.t1), kEps);
    ExpectSame(At(*piece, piece->GetTMax()), At(c, k.t2), kEps);
    for (int i = 0; i <= 20; ++i) {
      const double t = piece->GetTMin() + (piece->GetTMax() - piece->GetTMin()) * i / 20;
      EXPECT_LT(c.DistanceToPoint(At(*piece, t)), kEps) << t;
    }
  }
  EXPECT_EQ(c.Trimmed(std::nan(""), 1.0, 1), nullptr);
}

// Equal plane curves have 2D curves of one structure (kind by kind), wherever they lie and whatever
// their size; SetEqual then copies the other's curve into its own in place (every holder of it sees
// the change) and takes the other's placement.
TEST(PlaneCurve, EqualityAndSettingEqualFollowThe2DCurves) {
  MbCircle* mine = new MbCircle(MbCartPoint(0, 0), 1.0);
  MbPlaneCurve a(MbPlacement3D(), *mine, true), sharer(Oblique(), *mine, true);
  MbPlaneCurve b(Oblique(), *new MbCircle(MbCartPoint(1, 2), 3.0), true);
  MbPlaneCurve seg(Oblique(), *new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 2)), true);
  MbCircle3D circle(MbPlacement3D(), 1.0);
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_TRUE(b.IsEqual(a));
  EXPECT_FALSE(a.IsEqual(seg));
  EXPECT_FALSE(a.IsEqual(circle));

  // Refused: nothing changes.
  EXPECT_FALSE(a.SetEqual(seg));
  EXPECT_FALSE(a.SetEqual(circle));
  ExpectSame(At(a, 0.0), MbCartPoint3D(1, 0, 0), 1e-12);

  ASSERT_TRUE(a.SetEqual(b));
  EXPECT_EQ(&a.GetCurve(), mine); // set in place
  EXPECT_NE(&a.GetCurve(), &b.GetCurve());
  EXPECT_TRUE(a.IsSame(b));
  for (double t : {0.0, 1.0, 4.0}) ExpectSame(At(a, t), At(b, t), 1e-12);
  // the other holder of the 2D curve sees its new shape on its own placement
  ExpectSame(At(sharer, 0.0), At(b, 0.0), 1e-12);
  // Init from an equal plane curve sets the curve in place too; from another structure it takes a copy
  MbPlaneCurve c(MbPlacement3D(), *new MbCircle(MbCartPoint(5, 5), 0.5), true);
  const MbCurve2D* before = &c.GetCurve();
  c.Init(b);
  EXPECT_EQ(&c.GetCurve(), before);
  EXPECT_TRUE(c.IsSame(b));
  c.Init(seg);
  EXPECT_NE(&c.GetCurve(), &seg.GetCurve());
  EXPECT_TRUE(c.IsSame(seg));
}

// Crossing planes: the curve's crossings with the line common to both planes (the 2D intersection
// of the curve with that line's image, touches included) give distance 0 there and the angle of
// the curve to the plane; checked against the crossings found by dense sampling and the angle
// from the closed form of the circle.
TEST(PlaneCurve, CrossingPlanesMeetTheCurveWhereItCrossesTheCommonLine) {
  MbPlaneCurve c(Oblique(), *new MbCircle(MbCartPoint(1, 2), 3.0), true);
  MbVector3D n = c.GetPlacement().axisZ;
  n.Normalize();
  // Planes through the points of the circle at a1 and a2 (two crossings), or through the point at
  // a1 along the tangent there (a touch), turned out of the curve's plane by lean about that line.
  const struct {
    const char* what;
    double a1, a2, lean;
  } cases[] = {
      {"two crossings", 0.7, 2.9, 0.6},
      {"two crossings, steep", 4.0, 5.5, 1.5},
      {"a touch", 1.3, 1.3, 0.9},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const MbCartPoint3D p1 = At(c, k.a1), p2 = At(c, k.a2);
    MbVector3D along(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z);
    if (k.a1 == k.a2) {
      double t = k.a1;
      c.FirstDer(t, along);
    }
    MbVector3D m = n | along;
    m.Normalize();
    const MbVector3D normal = n * std::cos(k.lean) + m * std::sin(k.lean);
    const MbPlacement3D plane(p1, normal, false);
    ASSERT_LT(plane.DistanceToPoint(p2), 1e-9);
    double t = -1, angle = -9;
    EXPECT_EQ(c.DistanceToPlace(plane, t, angle), 0.0);
    // t is one of the crossings, and dense sampling finds none nearer to the plane near it
    const bool atFirst = std::fabs(std::remainder(t - k.a1, 2 * kPi)) < 1e-6;
    const bool atSecond = std::fabs(std::remainder(t - k.a2, 2 * kPi)) < 1e-6;
    EXPECT_TRUE(atFirst || atSecond) << t;
    EXPECT_LT(plane.DistanceToPoint(At(c, t)), Math3D::lengthEpsilon);
    // the angle between the plane's normal and the tangent, less pi/2
    MbVector3D d;
    double w = t;
    c.FirstDer(w, d);
    EXPECT_NEAR(angle, std::acos((normal * d) / d.Length()) - kPi / 2, 1e-9);
    // the default search, which walks the curve, agrees on the distance
    double t0 = 0, a0 = 0;
    EXPECT_LT(c.MbCurve3D::DistanceToPlace(plane, t0, a0), Math3D::lengthEpsilon * 100);
  }
}

// ---- stream ---------------------------------------------------------------------------------

TEST(PlaneCurve, StreamShares) {
  MbCircle* circle = new MbCircle(MbCartPoint(1, 2), 3.0);
  MbPlaneCurve a(Oblique(), *circle, true), b(MbPlacement3D(), *circle, true);
  uint32_t error = 0;
  std::vector<TapeBase*> back = stream3d_test::RoundTrip({&a, &b}, &error);
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  std::unique_ptr<MbPlaneCurve> ra(dynamic_cast<MbPlaneCurve*>(back[0]));
  std::unique_ptr<MbPlaneCurve> rb(dynamic_cast<MbPlaneCurve*>(back[1]));
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(&ra->GetCurve(), &rb->GetCurve());
  EXPECT_TRUE(ra->IsSame(a));
  EXPECT_TRUE(rb->IsSame(b));
}

TEST(PlaneCurve, StreamOfDamagedRecords) {
  stream3d_test::StrayObject stray;
  MbCircle circle(MbCartPoint(1, 2), 3.0);
  MbPlacement3D bad;
  bad.origin.y = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    MbPlacement3D pl;
    const TapeBase* curve;
  } cases[] = {{"null curve", MbPlacement3D(), nullptr},
               {"not a curve", MbPlacement3D(), &stray},
               {"placement not finite", bad, &circle}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const int strays = stream3d_test::StrayObject::live;
    writer w;
    w.BeginRecord("MbPlaneCurve");
    w << k.pl;
    w.writeObjectPointer(k.curve);
    w.EndRecord();
    uint32_t error = 0;
    {
      std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
      MbPlaneCurve* c = dynamic_cast<MbPlaneCurve*>(got.get());
      ASSERT_NE(c, nullptr);
      EXPECT_NE(error & tapeBadObject, 0u);
      MbCartPoint3D p = At(*c, 0.5 * (c->GetTMin() + c->GetTMax()));
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
      MbCube box;
      c->AddYourGabaritTo(box);
    }
    EXPECT_EQ(stream3d_test::StrayObject::live, strays);
  }
}

TEST(PlaneCurve, TruncatedStreamsNeverCrash) {
  MbPlaneCurve c(Oblique(), *new MbCircle(MbCartPoint(1, 2), 3.0), true);
  writer w;
  w.writeObjectPointer(&c);
  const std::vector<uint8_t>& bytes = w.Bytes();
  for (size_t n = 0; n < bytes.size(); ++n) {
    reader r(bytes.data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (MbPlaneCurve* back = dynamic_cast<MbPlaneCurve*>(got.get())) {
      MbCartPoint3D p = At(*back, 0.5);
      EXPECT_TRUE(std::isfinite(p.x));
    }
  }
}
