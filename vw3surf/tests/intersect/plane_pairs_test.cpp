// The plane pair builders and the plane's handlers: the edge cases of each piece (parallels,
// generators, meridians, the oblique section, the sphere circle, the parameter and extension
// operations) against closed forms, and seeded random planes in the special positions of each
// kind (round, negative radius, left-handed, curve-bounded) whose pairs must lie on both surfaces
// and together cover every sign change of the plane's distance over the other surface.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/curve_pair_tools.h"
#include "vw3surf/intersect/pair_table.h"
#include "vw3surf/intersect/plane_handlers.h"
#include "vw3surf/intersect/plane_pairs.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

using pairtest::At;
using pairtest::CurveAt;
using pairtest::Frame;
using pairtest::Held;
using pairtest::Implicit;

constexpr double kPi = 3.141592653589793;
const MbVector3D kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

struct Lists {
  PArray<MbCurve2D> c1, c2;
};

MbPlane* Plane(const MbCartPoint3D& o, const MbVector3D& a, const MbVector3D& b, double size = 20) {
  auto* p = new MbPlane(o, a, b);
  p->SetLimit(-size, -size, size, size);
  return p;
}

const MbPlane& AsPlane(const MbSurface& s) { return static_cast<const MbPlane&>(s); }

// Signed distance of p to the plane of s (its basis's placement).
double PlaneDistance(const MbSurface& s, const MbCartPoint3D& p) {
  const MbPlacement3D& pl = static_cast<const MbPlane&>(s.GetSurface()).GetPlacement();
  return (p - pl.GetOrigin()) * pl.Normal();
}

// The i-th pairs: at 100 fractions the two points agree in space, and each lies on the other
// surface by its closed form.
void ExpectPairsOnBoth(const MbSurface& plane, const PArray<MbCurve2D>& c1, const MbSurface& other,
                       const PArray<MbCurve2D>& c2, double tolerance) {
  ASSERT_EQ(c1.Count(), c2.Count());
  for (unsigned i = 0; i < c1.Count(); ++i) {
    ASSERT_NEAR(c1[i]->GetTMin(), c2[i]->GetTMin(), Math3D::paramEpsilon) << i;
    ASSERT_NEAR(c1[i]->GetTMax(), c2[i]->GetTMax(), Math3D::paramEpsilon) << i;
    for (int j = 0; j < 100; ++j) {
      const double f = j / 99.0;
      const MbCartPoint3D p1 = At(plane, CurveAt(*c1[i], f)), p2 = At(other, CurveAt(*c2[i], f));
      ASSERT_LE((p1 - p2).Length(), tolerance) << "pair " << i << " at " << f;
      ASSERT_LE(std::fabs(PlaneDistance(plane, p2)), tolerance) << "pair " << i << " at " << f;
      ASSERT_LE(std::fabs(Implicit(other.GetSurface(), p1)), tolerance) << "pair " << i << " at " << f;
    }
  }
}

// Every sign change of the plane's distance between neighbours of an n x n grid over other's
// rectangle lies within the grid's space step of a point of the curves in c2.
void ExpectNoBranchMissed(const MbSurface& plane, const MbSurface& other, const PArray<MbCurve2D>& c2,
                          int n) {
  std::vector<MbCartPoint3D> onCurves;
  for (unsigned i = 0; i < c2.Count(); ++i)
    for (int j = 0; j < 400; ++j) onCurves.push_back(At(other, CurveAt(*c2[i], j / 399.0)));
  const double u0 = other.GetUMin(), u1 = other.GetUMax(), v0 = other.GetVMin(), v1 = other.GetVMax();
  std::vector<MbCartPoint3D> grid((n + 1) * (n + 1));
  std::vector<double> d((n + 1) * (n + 1));
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b) {
      grid[a * (n + 1) + b] = At(other, MbCartPoint(u0 + (u1 - u0) * a / n, v0 + (v1 - v0) * b / n));
      d[a * (n + 1) + b] = PlaneDistance(plane, grid[a * (n + 1) + b]);
    }
  int missed = 0;
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b)
      for (int k = 0; k < 2; ++k) {
        const int a2 = a + (k == 0 ? 1 : 0), b2 = b + (k == 1 ? 1 : 0);
        if (a2 > n || b2 > n) continue;
        const int i = a * (n + 1) + b, j = a2 * (n + 1) + b2;
        if (!(d[i] * d[j] < 0.0)) continue;
        const double step = (grid[i] - grid[j]).Length();
        const MbCartPoint3D x = grid[i] + (grid[j] - grid[i]) * (d[i] / (d[i] - d[j]));
        double nearest = 1e300;
        for (const MbCartPoint3D& q : onCurves) nearest = std::min(nearest, (q - x).Length());
        if (nearest > 2 * step + 1e-6) ++missed;
      }
  EXPECT_EQ(missed, 0);
}

// ---- builders -----------------------------------------------------------------------------

TEST(AddParallelPair, HalfHeightCircleOfAWholeCylinderIsAFullCirclePairedWithAFullTurn) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held plane(Plane(MbCartPoint3D(0, 0, 0.5), kX, kY));
  Lists l;
  double v = 0.5;
  ASSERT_TRUE(AddParallelPair(AsPlane(*plane), true, l.c1, *cyl, true, 1.0, l.c2, 1, v, false));
  ASSERT_EQ(l.c1.Count(), 1u);
  EXPECT_EQ(l.c1[0]->IsA(), mt_Ellipse);
  EXPECT_NEAR(CurveAt(*l.c2[0], 0).x, cyl->GetUMin(), 1e-12);
  EXPECT_NEAR(CurveAt(*l.c2[0], 1).x, cyl->GetUMin() + 2 * kPi, 1e-12);
  EXPECT_NEAR(CurveAt(*l.c2[0], 0.3).y, 0.5, 1e-12);
  ExpectPairsOnBoth(*plane, l.c1, *cyl, l.c2, 1e-9);
}

TEST(AddParallelPair, HalfCylinderGivesTheHalfTurnArcUnlessWholeIsAsked) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  cyl->SetLimit(0, 0, kPi, 1);
  Held plane(Plane(MbCartPoint3D(0, 0, 0.25), kX, kY));
  for (bool whole : {false, true}) {
    Lists l;
    double v = 0.25;
    ASSERT_TRUE(AddParallelPair(AsPlane(*plane), true, l.c1, *cyl, true, 1.0, l.c2, 1, v, whole));
    ASSERT_EQ(l.c1.Count(), 1u);
    EXPECT_EQ(l.c1[0]->IsA(), whole ? mt_Ellipse : mt_Arc);
    EXPECT_NEAR(CurveAt(*l.c2[0], 1).x - CurveAt(*l.c2[0], 0).x, whole ? 2 * kPi : kPi, 1e-9);
    ExpectPairsOnBoth(*plane, l.c1, *cyl, l.c2, 1e-9);
  }
}

TEST(AddParallelPair, NothingForAZeroRadiusOrAParallelOutsideAClosedRange) {
  // A whole torus bounded to v in [0, 1]: its basis is closed in v, the parallel v = 2 lies outside.
  Held whole(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  Held torus(new MbCurveBoundedSurface(*whole, 0, 2 * kPi, 0, 1.0));
  Held plane(Plane(MbCartPoint3D(0, 0, 0), kX, kY));
  Lists l;
  double v = 2.0;
  EXPECT_TRUE(AddParallelPair(AsPlane(*plane), true, l.c1, *torus, true, 3.5, l.c2, 1, v, false));
  v = 0.5;
  EXPECT_TRUE(AddParallelPair(AsPlane(*plane), true, l.c1, *torus, true, 0.0, l.c2, 1, v, false));
  EXPECT_EQ(l.c1.Count() + l.c2.Count(), 0u);
  // A plane that is not square to the axis: the placements are not coplanar.
  Held tilted(Plane(MbCartPoint3D(0, 0, 0), kX, MbVector3D(0, 1, 1)));
  EXPECT_FALSE(AddParallelPair(AsPlane(*tilted), true, l.c1, *torus, true, 3.5, l.c2, 1, v, false));
  EXPECT_EQ(l.c1.Count() + l.c2.Count(), 0u);
  // A NaN radius never gives a curve.
  double nan = std::nan("");
  EXPECT_FALSE(AddParallelPair(AsPlane(*plane), true, l.c1, *torus, true, nan, l.c2, 1, v, false));
  EXPECT_EQ(l.c1.Count() + l.c2.Count(), 0u);
}

TEST(AddParallelPair, SeamParallelIsShiftedByTheSenses) {
  // The torus cut at v in [0, 2 pi]: its outer equator v = 0 is on the v seam. Which side the
  // segment goes to follows the senses (and the orientation's sign).
  Held torus(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  torus->SetLimit(0, 0, 2 * kPi, 2 * kPi);
  Held plane(Plane(MbCartPoint3D(0, 0, 0), kX, kY));
  std::vector<double> levels;
  for (bool sense : {true, false}) {
    Lists l;
    double v = 0.0;
    ASSERT_TRUE(AddParallelPair(AsPlane(*plane), sense, l.c1, *torus, true, 4.0, l.c2, 1, v, false));
    ASSERT_EQ(l.c2.Count(), 1u);
    levels.push_back(CurveAt(*l.c2[0], 0.5).y);
    ExpectPairsOnBoth(*plane, l.c1, *torus, l.c2, 1e-9);
  }
  EXPECT_NEAR(std::fabs(levels[0] - levels[1]), 2 * kPi, 1e-9);
}

TEST(AddMeridianPair, WholeTorusMeridianIsAFullMinorCircle) {
  Held torus(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  Held plane(Plane(MbCartPoint3D(0, 0, 0), kX, kZ)); // y = 0: the meridians u = 0 and pi
  Lists l;
  double u = 0.0;
  ASSERT_TRUE(AddMeridianPair(AsPlane(*plane), true, l.c1, *torus, true, 1.0, 3.0, l.c2, 1, u));
  ASSERT_EQ(l.c1.Count(), 1u);
  EXPECT_EQ(l.c1[0]->IsA(), mt_Ellipse);
  EXPECT_NEAR(CurveAt(*l.c2[0], 1).y - CurveAt(*l.c2[0], 0).y, 2 * kPi, 1e-12);
  // u = 0 lies on the u seam: either side.
  EXPECT_NEAR(std::remainder(CurveAt(*l.c2[0], 0.5).x, 2 * kPi), 0.0, 1e-12);
  ExpectPairsOnBoth(*plane, l.c1, *torus, l.c2, 1e-9);
  // A u outside an open range: nothing.
  Held part(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  part->SetLimit(0.5, -kPi, 2.0, kPi);
  double far = 3.0;
  EXPECT_TRUE(AddMeridianPair(AsPlane(*plane), true, l.c1, *part, true, 1.0, 3.0, l.c2, 1, far));
  EXPECT_EQ(l.c1.Count(), 1u);
}

TEST(AddGeneratorPair, SnapsAParameterJustOutsideAnOpenCone) {
  Held cone(new MbConeSurface(MbPlacement3D(), 1.0, 0.3, 2.0));
  cone->SetLimit(0.5, 0, 2.0, 1);
  // The plane through the axis and the generator u = 0.5.
  Held plane(Plane(MbCartPoint3D(0, 0, 0), MbVector3D(std::cos(0.5), std::sin(0.5), 0), kZ));
  struct Case {
    double u;
    unsigned count;
  } cases[] = {{0.5 - 1e-9, 1u}, {0.4, 0u}};
  for (const Case& c : cases) {
    Lists l;
    double u = c.u;
    AddGeneratorPair(*plane, true, l.c1, *cone, true, l.c2, 1, u, false);
    EXPECT_EQ(l.c2.Count(), c.count) << c.u;
    if (c.count) {
      EXPECT_DOUBLE_EQ(CurveAt(*l.c2[0], 0).x, 0.5);
    }
  }
}

TEST(PlaneCylinderSection, FortyFiveDegreesGivesTheEllipseAndAUnitCosinusoid) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  const MbVector3D n(0, -std::sqrt(0.5), std::sqrt(0.5));
  Held plane(Plane(MbCartPoint3D(0, 0, 0.5), kX, MbVector3D(0, std::sqrt(0.5), std::sqrt(0.5))));
  ASSERT_NEAR((AsPlane(*plane).GetPlacement().Normal() - n).Length(), 0, 1e-12);
  Lists l;
  ASSERT_TRUE(PlaneCylinderSection(AsPlane(*plane), l.c1, static_cast<const MbCylinderSurface&>(*cyl), l.c2));
  ASSERT_EQ(l.c1.Count(), 1u);
  // Semi-axes sqrt 2 and 1 in the plane, v = 0.5 + cos(u + phi).
  double lo = 1e300, hi = -1e300, far = 0;
  for (int j = 0; j < 400; ++j) {
    const MbCartPoint q = CurveAt(*l.c2[0], j / 399.0), p = CurveAt(*l.c1[0], j / 399.0);
    lo = std::min(lo, q.y), hi = std::max(hi, q.y);
    far = std::max(far, std::hypot(p.x, p.y - 0.0));
  }
  EXPECT_NEAR(hi - 0.5, 1.0, 1e-4); // sampled extremes
  EXPECT_NEAR(0.5 - lo, 1.0, 1e-4);
  EXPECT_NEAR(far, std::sqrt(2.0), 1e-4);
  ASSERT_EQ(l.c2[0]->IsA(), mt_Cosinusoid);
  EXPECT_NEAR(static_cast<const MbCosinusoid&>(*l.c2[0]).GetAmplitude(), 1.0, 1e-12);
  EXPECT_NEAR(CurveAt(*l.c2[0], 0).x, 0.0, 1e-12);
  ExpectPairsOnBoth(*plane, l.c1, *cyl, l.c2, 1e-9);
  // An axis square to the plane: not a section of this kind.
  Held across(Plane(MbCartPoint3D(0, 0, 0.5), kX, kY));
  EXPECT_FALSE(
      PlaneCylinderSection(AsPlane(*across), l.c1, static_cast<const MbCylinderSurface&>(*cyl), l.c2));
  EXPECT_EQ(l.c1.Count(), 1u);
}

TEST(PlaneCylinderSection, RandomObliquePlanesGiveWholeSections) {
  std::mt19937 random(116);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int trial = 0; trial < 100; ++trial) {
    const MbVector3D z(unit(random), unit(random), unit(random)), x(unit(random), unit(random), unit(random));
    const bool left = trial % 3 == 0;
    const double radius = (trial % 4 == 1 ? -1 : 1) * (0.5 + std::fabs(unit(random)));
    Held cyl(
        new MbCylinderSurface(Frame(MbCartPoint3D(unit(random), unit(random), 0), z, x, left), radius, 3.0));
    Held plane(Plane(MbCartPoint3D(unit(random), unit(random), unit(random)),
                     MbVector3D(unit(random), unit(random), unit(random)),
                     MbVector3D(unit(random), unit(random), unit(random)), 100));
    Lists l;
    if (!PlaneCylinderSection(AsPlane(*plane), l.c1, static_cast<const MbCylinderSurface&>(*cyl), l.c2))
      continue;
    ExpectPairsOnBoth(*plane, l.c1, *cyl, l.c2, 1e-8);
    EXPECT_NEAR(CurveAt(*l.c2[0], 0).x, 0.0, 1e-12) << trial;
  }
}

TEST(SpherePlaneCircle, CircleOfASectionAndNoneForATangentPlane) {
  Held sphere(new MbSphereSurface(Frame(MbCartPoint3D(1, 2, 3), kZ, kX), 2.0));
  Held plane(Plane(MbCartPoint3D(0, 0, 4), kX, kY));
  MbCartPoint centre(-7, -7);
  double radius = -7;
  ASSERT_TRUE(SpherePlaneCircle(*sphere, AsPlane(*plane), centre, radius));
  EXPECT_NEAR(centre.x, 1, 1e-12);
  EXPECT_NEAR(centre.y, 2, 1e-12);
  EXPECT_NEAR(radius, std::sqrt(3.0), 1e-12);
  Held tangent(Plane(MbCartPoint3D(0, 0, 5), kX, kY));
  centre = MbCartPoint(-7, -7);
  EXPECT_FALSE(SpherePlaneCircle(*sphere, AsPlane(*tangent), centre, radius));
  EXPECT_EQ(centre.x, -7);
}

TEST(ParameterInSurfaceRange, BringsABasisParameterOnePeriodOver) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held bounded(new MbCurveBoundedSurface(*cyl, -1.0, 1.0, 0, 1));
  double t = 0.5;
  EXPECT_TRUE(ParameterInSurfaceRange(*bounded, t, false));
  EXPECT_EQ(t, 0.5);
  t = 2 * kPi - 0.5;
  EXPECT_TRUE(ParameterInSurfaceRange(*bounded, t, false));
  EXPECT_NEAR(t, -0.5, 1e-12);
  t = 3.0;
  EXPECT_FALSE(ParameterInSurfaceRange(*bounded, t, false));
  EXPECT_EQ(t, 3.0);
  t = 2.0; // v: the cylinder is open in v
  EXPECT_FALSE(ParameterInSurfaceRange(*bounded, t, true));
}

TEST(ExtendCurvePair, StretchesBothCurvesOverTheSurfaceRange) {
  MbCurve2D* onSurface = new MbLineSegment(MbCartPoint(0, 0.5), MbCartPoint(1, 0.5));
  MbCurve2D* onPlane = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0));
  onSurface->AddRef();
  onPlane->AddRef();
  MbCurve2D* before = onSurface;
  ExtendCurvePair(onSurface, onPlane, 0, 1, 0, 1); // same range: nothing
  EXPECT_EQ(onSurface, before);
  ExtendCurvePair(onSurface, onPlane, 0, 1, -0.5, 1);
  EXPECT_NEAR(CurveAt(*onSurface, 0).x, -0.5, 1e-9);
  EXPECT_NEAR(onSurface->GetTMin(), onPlane->GetTMin(), Math3D::paramEpsilon);
  EXPECT_NEAR(onSurface->GetTMax(), onPlane->GetTMax(), Math3D::paramEpsilon);
  EXPECT_NEAR(CurveAt(*onPlane, 0).x, -1.0, 1e-9);
  onSurface->Release();
  onPlane->Release();
}

TEST(SphereSphereCirclePoints, EightPointsOfTheCommonCircle) {
  // Spheres of radius 2 about the origin and about (2, 0, 0): the circle x = 1 of radius sqrt 3.
  Held a(new MbSphereSurface(MbPlacement3D(), 2.0));
  Held b(new MbSphereSurface(Frame(MbCartPoint3D(2, 0, 0), kZ, kX), 2.0));
  SArray<MbCartPoint> p1, p2;
  ASSERT_TRUE(SphereSphereCirclePoints(*a, *b, p1, p2));
  ASSERT_EQ(p1.Count(), p2.Count());
  EXPECT_GE(p1.Count(), 6u); // points at a pole of either are left out
  for (unsigned i = 0; i < p1.Count(); ++i) {
    const MbCartPoint3D q1 = At(*a, p1[i]), q2 = At(*b, p2[i]);
    EXPECT_LE((q1 - q2).Length(), 1e-9);
    EXPECT_NEAR(q1.x, 1.0, 1e-9);
    EXPECT_NEAR(std::hypot(q1.y, q1.z), std::sqrt(3.0), 1e-9);
  }
  // Apart or concentric: nothing.
  Held far(new MbSphereSurface(Frame(MbCartPoint3D(5, 0, 0), kZ, kX), 0.5));
  Held same(new MbSphereSurface(MbPlacement3D(), 1.0));
  p1.Flush();
  p2.Flush();
  EXPECT_FALSE(SphereSphereCirclePoints(*a, *far, p1, p2));
  EXPECT_FALSE(SphereSphereCirclePoints(*a, *same, p1, p2));
  EXPECT_EQ(p1.Count() + p2.Count(), 0u);
}

// ---- handlers -----------------------------------------------------------------------------

TEST(PlanePlaneIntersection, TakesTheMeansOfTheTwoClips) {
  // The line y = 0 of the plane z = 0 (u = x) clipped to [0, 10]; the plane y = 0 (u = x, v = z)
  // clipped to [4, 20]: the segments run over x from 2 to 15.
  auto* a = new MbPlane(MbCartPoint3D(0, 0, 0), kX, kY);
  a->SetLimit(0, -1, 10, 1);
  auto* b = new MbPlane(MbCartPoint3D(0, 0, 0), kX, kZ);
  b->SetLimit(4, -1, 20, 1);
  Held pa(a), pb(b);
  Lists l;
  ASSERT_TRUE(PlanePlaneIntersection(*pa, true, l.c1, *pb, true, l.c2, 1));
  ASSERT_EQ(l.c1.Count(), 1u);
  const double x0 = CurveAt(*l.c1[0], 0).x, x1 = CurveAt(*l.c1[0], 1).x;
  EXPECT_NEAR(std::min(x0, x1), 2, 1e-9);
  EXPECT_NEAR(std::max(x0, x1), 15, 1e-9);
  for (double f : {0.0, 0.5, 1.0})
    EXPECT_LE((At(*pa, CurveAt(*l.c1[0], f)) - At(*pb, CurveAt(*l.c2[0], f))).Length(), 1e-9);
  // Coincident planes: false (no line to give); distinct parallel planes fail the box test first:
  // true with nothing; crossing planes whose rectangles share no piece of the line: nothing.
  Held same(Plane(MbCartPoint3D(1, 0, 0), kY, kX));
  EXPECT_FALSE(PlanePlaneIntersection(*pa, true, l.c1, *same, true, l.c2, 1));
  Held parallel(Plane(MbCartPoint3D(0, 0, 1), kX, kY));
  EXPECT_TRUE(PlanePlaneIntersection(*pa, true, l.c1, *parallel, true, l.c2, 1));
  EXPECT_EQ(l.c1.Count(), 1u);
  auto* c = new MbPlane(MbCartPoint3D(0, 0, 0), kX, kZ);
  c->SetLimit(12, -1, 20, 1);
  Held pc(c);
  EXPECT_TRUE(PlanePlaneIntersection(*pa, true, l.c1, *pc, true, l.c2, 1));
  EXPECT_EQ(l.c1.Count(), 1u);
}

TEST(PlaneConeIntersection, EdgeCases) {
  Held cone(new MbConeSurface(MbPlacement3D(), 1.0, kPi / 6, 2.0));
  // Through the axis: two generators.
  {
    Held plane(Plane(MbCartPoint3D(0, 0, 0), kX, kZ));
    Lists l;
    ASSERT_TRUE(PlaneConeIntersection(*plane, true, l.c1, *cone, true, l.c2, 1));
    EXPECT_EQ(l.c1.Count(), 2u);
    ExpectPairsOnBoth(*plane, l.c1, *cone, l.c2, 1e-9);
  }
  // Parallel to the axis off it: false.
  {
    Held plane(Plane(MbCartPoint3D(0, 0.5, 0), kX, kZ));
    Lists l;
    EXPECT_FALSE(PlaneConeIntersection(*plane, true, l.c1, *cone, true, l.c2, 1));
  }
  // Square to the axis: at half height a parallel of radius 1 + tan 30; through or beyond the
  // apex (z = -sqrt 3): nothing.
  const double apex = -1.0 / std::tan(kPi / 6);
  struct Case {
    double z;
    unsigned count;
  } cases[] = {{1.0, 1u}, {apex, 0u}, {apex - 1, 0u}};
  for (const Case& c : cases) {
    Held plane(Plane(MbCartPoint3D(0, 0, c.z), kX, kY));
    Lists l;
    ASSERT_TRUE(PlaneConeIntersection(*plane, true, l.c1, *cone, true, l.c2, 1)) << c.z;
    EXPECT_EQ(l.c1.Count(), c.count) << c.z;
    ExpectPairsOnBoth(*plane, l.c1, *cone, l.c2, 1e-9);
  }
  // A plane touching the cone along the generator u = 0.
  {
    const double a = kPi / 6;
    const MbVector3D along(std::sin(a), 0, std::cos(a)); // the generator's direction
    Held plane(Plane(MbCartPoint3D(1, 0, 0), kY, along));
    Lists l;
    ASSERT_TRUE(PlaneConeIntersection(*plane, true, l.c1, *cone, true, l.c2, 1));
    ASSERT_EQ(l.c1.Count(), 1u);
    EXPECT_NEAR(std::remainder(CurveAt(*l.c2[0], 0.5).x, 2 * kPi), 0.0, 1e-6);
    ExpectPairsOnBoth(*plane, l.c1, *cone, l.c2, 1e-7);
  }
  // A cone of half angle 1e-9 is the cylinder of its base radius.
  {
    Held thin(new MbConeSurface(MbPlacement3D(), 1.0, 1e-9, 2.0));
    Held plane(Plane(MbCartPoint3D(0, 0.5, 0), kX, kZ));
    Lists l;
    ASSERT_TRUE(PlaneConeIntersection(*plane, true, l.c1, *thin, true, l.c2, 1));
    EXPECT_EQ(l.c1.Count(), 2u);
    ExpectPairsOnBoth(*plane, l.c1, *thin, l.c2, 1e-7);
  }
}

TEST(PlaneCylinderIntersection, EdgeCases) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  struct Case {
    MbCartPoint3D o;
    MbVector3D a, b;
    bool result;
    unsigned count;
  } cases[] = {
      {MbCartPoint3D(0, 0, 1), kX, kY, true, 1u},   // across the axis: the parallel
      {MbCartPoint3D(0, 1, 0), kX, kZ, true, 1u},   // tangent: one generator
      {MbCartPoint3D(0, 0.5, 0), kX, kZ, true, 2u}, // two generators
      {MbCartPoint3D(0, 2, 0), kX, kZ, true, 0u},   // beyond the radius
      {MbCartPoint3D(0, 0, 5), kX, kY, true, 0u},   // above the box
  };
  for (const Case& c : cases) {
    Held plane(Plane(c.o, c.a, c.b));
    Lists l;
    EXPECT_EQ(PlaneCylinderIntersection(*plane, true, l.c1, *cyl, true, l.c2, 1), c.result);
    EXPECT_EQ(l.c1.Count(), c.count);
    ExpectPairsOnBoth(*plane, l.c1, *cyl, l.c2, 1e-9);
  }
}

TEST(PlaneCylinderIntersection, ThirtyDegreeEllipseIsTrimmedToBothRanges) {
  // The unit cylinder of height 1 cut through (0, 0, 0.5) by planes tilted 30 and 60 degrees: the
  // sections reach tan 30 and tan 60 above and below, beyond both ends, and are cut into pieces
  // inside both v ranges, paired at equal parameters.
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  for (double degrees : {30.0, 60.0}) {
    const double a = degrees * kPi / 180;
    Held plane(Plane(MbCartPoint3D(0, 0, 0.5), kX, MbVector3D(0, std::cos(a), std::sin(a))));
    Lists l;
    ASSERT_TRUE(PlaneCylinderIntersection(*plane, true, l.c1, *cyl, true, l.c2, 1));
    // Both ellipses reach beyond both ends: at least the two arcs between them stay.
    ASSERT_GE(l.c1.Count(), 2u);
    ExpectPairsOnBoth(*plane, l.c1, *cyl, l.c2, 1e-9);
    for (unsigned i = 0; i < l.c2.Count(); ++i)
      for (int j = 0; j <= 20; ++j) {
        const double y = CurveAt(*l.c2[i], j / 20.0).y;
        EXPECT_GE(y, -1e-9);
        EXPECT_LE(y, 1 + 1e-9);
      }
    ExpectNoBranchMissed(*plane, *cyl, l.c2, 200);
  }
}

TEST(TrimCurvePairsByV, KeepsPairsInsideAndDropsPairsOutside) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Lists l;
  l.c1.Add(new MbLineSegment(MbCartPoint(0, 0.2), MbCartPoint(1, 0.8)));
  l.c2.Add(new MbLineSegment(MbCartPoint(0, 0.2), MbCartPoint(1, 0.8)));
  l.c1.Add(new MbLineSegment(MbCartPoint(0, 2), MbCartPoint(1, 3)));
  l.c2.Add(new MbLineSegment(MbCartPoint(0, 2), MbCartPoint(1, 3)));
  MbCurve2D* inside = l.c1[0];
  TrimCurvePairsByV(*cyl, l.c1, *cyl, l.c2);
  ASSERT_EQ(l.c1.Count(), 1u);
  EXPECT_EQ(l.c1[0], inside);
  // Crossing v = 1: the piece beyond it goes; a piece that ends on a border is judged by its ends.
  l.c1.Add(new MbLineSegment(MbCartPoint(0, 0.5), MbCartPoint(1, 1.5)));
  l.c2.Add(new MbLineSegment(MbCartPoint(0, 0.5), MbCartPoint(1, 1.5)));
  TrimCurvePairsByV(*cyl, l.c1, *cyl, l.c2);
  ASSERT_EQ(l.c1.Count(), 2u);
  EXPECT_NEAR(CurveAt(*l.c1[1], 1).y, 1.0, 1e-9);
  EXPECT_NEAR(CurveAt(*l.c2[1], 0).y, 0.5, 1e-9);
  const double a = 1.0, b = 1.0 + Math3D::paramEpsilon / 2;
  EXPECT_EQ(CompareParameters(&a, &b), -1);
  EXPECT_EQ(CompareParameters(&b, &a), 0);
  EXPECT_EQ(CompareParameters(nullptr, &a), 0);
}

TEST(PlaneCylinderIntersection, NegativeRadiusGivesItsParallel) {
  // The cylinder of radius -1 lies where the one of radius 1 does, its u turned by pi.
  Held cyl(new MbCylinderSurface(MbPlacement3D(), -1.0, 2.0));
  Held plane(Plane(MbCartPoint3D(0, 0, 1), kX, kY));
  Lists l;
  ASSERT_TRUE(PlaneCylinderIntersection(*plane, true, l.c1, *cyl, true, l.c2, 1));
  ASSERT_EQ(l.c1.Count(), 1u);
  ExpectPairsOnBoth(*plane, l.c1, *cyl, l.c2, 1e-9);
}

TEST(PlaneSphereIntersection, EdgeCases) {
  const double r = 2.0;
  Held sphere(new MbSphereSurface(MbPlacement3D(), r));
  {
    Held plane(Plane(MbCartPoint3D(0, 0, r / 2), kX, kY));
    Lists l;
    ASSERT_TRUE(PlaneSphereIntersection(*plane, true, l.c1, *sphere, true, l.c2, 1));
    ASSERT_EQ(l.c1.Count(), 1u);
    EXPECT_NEAR(CurveAt(*l.c2[0], 0.5).y, kPi / 6, 1e-12);
    ExpectPairsOnBoth(*plane, l.c1, *sphere, l.c2, 1e-9);
  }
  {
    Held plane(Plane(MbCartPoint3D(0, 0, r), kX, kY));
    Lists l;
    EXPECT_TRUE(PlaneSphereIntersection(*plane, true, l.c1, *sphere, true, l.c2, 1));
    EXPECT_EQ(l.c1.Count(), 0u);
  }
  {
    Held plane(Plane(MbCartPoint3D(0, 0, 0), kX, MbVector3D(0, 1, 1)));
    Lists l;
    EXPECT_FALSE(PlaneSphereIntersection(*plane, true, l.c1, *sphere, true, l.c2, 1));
  }
  {
    Held plane(Plane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 1, 0), kZ));
    Lists l;
    ASSERT_TRUE(PlaneSphereIntersection(*plane, true, l.c1, *sphere, true, l.c2, 1));
    EXPECT_EQ(l.c1.Count(), 2u);
    ExpectPairsOnBoth(*plane, l.c1, *sphere, l.c2, 1e-9);
  }
}

TEST(PlaneTorusIntersection, EdgeCases) {
  const double big = 3.0, small = 1.0;
  Held torus(new MbTorusSurface(MbPlacement3D(), big, small));
  struct Case {
    MbCartPoint3D o;
    MbVector3D a, b;
    bool result;
    std::vector<double> levels; // v of the parallels, or empty
    unsigned count;
  } cases[] = {
      {MbCartPoint3D(0, 0, 0), kX, kY, true, {0.0, kPi}, 2u},
      {MbCartPoint3D(0, 0, small), kX, kY, true, {kPi / 2}, 1u},
      {MbCartPoint3D(0, 0, 0), kX, kZ, true, {}, 2u},
      {MbCartPoint3D(0, small / 2, 0), kX, kZ, false, {}, 0u},
      {MbCartPoint3D(0, 0, 2 * small), kX, kY, true, {}, 0u},
  };
  for (const Case& c : cases) {
    Held plane(Plane(c.o, c.a, c.b));
    Lists l;
    EXPECT_EQ(PlaneTorusIntersection(*plane, true, l.c1, *torus, true, l.c2, 1), c.result);
    ASSERT_EQ(l.c1.Count(), c.count);
    for (size_t i = 0; i < c.levels.size(); ++i) {
      const double v = CurveAt(*l.c2[i], 0.5).y;
      EXPECT_NEAR(std::remainder(v - c.levels[i], 2 * kPi), 0.0, 1e-9);
    }
    ExpectPairsOnBoth(*plane, l.c1, *torus, l.c2, 1e-9);
  }
}

// Seeded random placements (left-handed ones, a negative cylinder radius, curve-bounded
// surfaces) cut by planes in each kind's special positions and by planes at random: the answered
// pairs lie on both surfaces and miss no sign change of the plane's distance over the rectangle.
TEST(PlaneHandlers, RandomPlanesInSpecialPositionsMissNoBranch) {
  std::mt19937 random(2116);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int answered = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const int kind = trial % 4; // cone, cylinder, sphere, torus
    const MbVector3D z(unit(random), unit(random), unit(random)), x(unit(random), unit(random), unit(random));
    const MbPlacement3D place =
        Frame(MbCartPoint3D(unit(random), unit(random), unit(random)), z, x, trial % 3 == 0);
    MbSurface* base = nullptr;
    if (kind == 0)
      base = new MbConeSurface(place, 1.0 + 0.5 * unit(random), 0.4 * unit(random), 2.0);
    else if (kind == 1)
      base = new MbCylinderSurface(place, (trial % 8 == 1 ? -1.0 : 1.0) * (1.0 + 0.5 * unit(random)), 2.0);
    else if (kind == 2)
      base = new MbSphereSurface(place, 1.0 + 0.5 * unit(random));
    else
      base = new MbTorusSurface(place, 3.0 + unit(random), 1.0 + 0.5 * unit(random));
    Held basis(base);
    const bool bounded = trial % 5 == 2;
    Held other(bounded ? static_cast<MbSurface*>(
                             new MbCurveBoundedSurface(*basis, basis->GetUMin() + 0.5, basis->GetUMax() - 0.5,
                                                       basis->GetVMin(), basis->GetVMax()))
                       : basis.s);
    const MbPlacement3D& pl = static_cast<const MbElementarySurface&>(*basis).GetPlacement();
    MbVector3D axis = pl.GetAxisZ();
    axis.Normalize();
    MbVector3D side = pl.GetAxisX();
    side.Normalize();
    const int position = (trial / 4) % 3; // square to the axis, through the axis, at random
    MbCartPoint3D o = pl.GetOrigin() + axis * unit(random);
    MbVector3D a = side, b = axis | side;
    if (position == 1) {
      const double t = kPi * unit(random);
      a = side * std::cos(t) + (axis | side) * std::sin(t);
      b = axis;
      o = pl.GetOrigin() + axis * unit(random);
      if (kind == 1) o = o + (a | b) * unit(random); // the cylinder's generators at any distance
    } else if (position == 2) {
      a = MbVector3D(unit(random), unit(random), unit(random));
      b = MbVector3D(unit(random), unit(random), unit(random));
    }
    Held plane(Plane(o, a, b, 50));
    Lists l;
    ElementaryPairHandler handler = ElementaryPairTable(0, kind + 1);
    ASSERT_NE(handler, nullptr);
    if (!handler(*plane, true, l.c1, *other, trial % 2 == 0, l.c2, 1)) {
      EXPECT_EQ(position, 2) << trial; // only a position without closed form declines
      continue;
    }
    ++answered;
    SCOPED_TRACE(::testing::Message()
                 << "trial " << trial << " kind " << kind << " position " << position << " bounded "
                 << bounded << " types " << (l.c1.Count() ? l.c1[0]->IsA() : -1) << " "
                 << (l.c2.Count() ? l.c2[0]->IsA() : -1));
    ExpectPairsOnBoth(*plane, l.c1, *other, l.c2, 1e-8);
    ExpectNoBranchMissed(*plane, *other, l.c2, 100);
  }
  EXPECT_GT(answered, 100);
}

} // namespace
