// The box, the projected rectangle, the iso-curves and the plane placements of the surface
// defaults, against closed forms and dense sampling; the isoclinal and placement searches on
// shapes whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/rect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/tests/surface/surface_grid_shapes.h"

namespace {

using surface_grid_test::FlatSheet;
using testkit::ExpectPoint;
using testkit::ExpectVector;

constexpr double kPi = detail::kPi;

// The box of a dense lattice of the correcting forms.
MbCube SampleBox(const MbSurface& s, int n) {
  MbCube box;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      double u = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n;
      double v = s.GetVMin() + (s.GetVMax() - s.GetVMin()) * j / n;
      MbCartPoint3D p;
      s.PointOn(u, v, p);
      box.IncludePoint(p);
    }
  return box;
}

MbCube Box(MbSurface& s) {
  MbCube box(MbCartPoint3D(-7, -7, -7), MbCartPoint3D(9, 9, 9));
  s.CalculateGabarit(box);
  return box;
}

void ExpectCube(const MbCube& box, const MbCartPoint3D& lo, const MbCartPoint3D& hi, double tol) {
  ExpectPoint(box.pmin, lo, tol);
  ExpectPoint(box.pmax, hi, tol);
}

// ---- the box ---------------------------------------------------------------------------------

TEST(SurfaceGabarit, HoldsEverySampleAndNoMore) {
  // Each surface against a dense sample: the box exceeds the sample box by no more than the
  // dense sampling can miss. Inner extremes are refined, extremes on a border between two
  // lattice points are only sampled: there the box may fall short by the lattice's own sag.
  TestParaboloid paraboloid(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  TestTube tube(1.0, 0.2, 0.0, -1.0, 2.0);
  TestConeCap cone(0.5, 2, 0.0, 2.0 * kPi, 1.5, true);
  TestParaboloid bulge(-1.0, -1.0, 0.0, -1.03, 1.0, -0.97, 1.0);
  MbSurface* shapes[] = {&paraboloid, &tube, &cone, &bulge};
  const int n = 400;
  for (MbSurface* s : shapes) {
    SCOPED_TRACE(s->IsA());
    MbCube box = Box(*s), sample = SampleBox(*s, n);
    const double size = sample.pmin.DistanceToPoint(sample.pmax);
    const double sag = size * (kPi / n) * (kPi / n);
    const double latticeSag = size / (s->GetUCount() * s->GetVCount());
    const double lo[3] = {box.pmin.x, box.pmin.y, box.pmin.z}, hi[3] = {box.pmax.x, box.pmax.y, box.pmax.z};
    const double slo[3] = {sample.pmin.x, sample.pmin.y, sample.pmin.z};
    const double shi[3] = {sample.pmax.x, sample.pmax.y, sample.pmax.z};
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(lo[k], slo[k] + latticeSag) << k;
      EXPECT_GE(hi[k], shi[k] - latticeSag) << k;
      EXPECT_GE(lo[k], slo[k] - sag) << k;
      EXPECT_LE(hi[k], shi[k] + sag) << k;
    }
  }
}

TEST(SurfaceGabarit, ClosedFormsOfTheTestShapes) {
  // Tube of radius 1 + 0.2 v over v in [-1, 2]: the widest circle has radius 1.4 and its
  // extremes lie on the lattice; the bulge's top (0, 0) lies inside a cell.
  TestTube tube(1.0, 0.2, 0.0, -1.0, 2.0);
  ExpectCube(Box(tube), MbCartPoint3D(-1.4, -1.4, -1.0), MbCartPoint3D(1.4, 1.4, 2.0), Math3D::metricEpsilon);
  TestParaboloid bulge(-1.0, -1.0, 0.0, -1.03, 1.0, -0.97, 1.0);
  MbCube b = Box(bulge);
  EXPECT_NEAR(b.pmax.z, 0.0, Math3D::metricEpsilon) << "the top between lattice points is found";
  EXPECT_NEAR(b.pmin.z, -(1.03 * 1.03 + 1.0), Math3D::metricEpsilon);
  ExpectPoint(b.pmin, MbCartPoint3D(-1.03, -0.97, b.pmin.z), Math3D::metricEpsilon);
  ExpectPoint(b.pmax, MbCartPoint3D(1.0, 1.0, 0.0), Math3D::metricEpsilon);
}

TEST(SurfaceGabarit, ZeroDerivativeAtACellCorner) {
  // z = -(u^2 + v^2) over [0, 1]^2: the top is the corner (0, 0) where both z components vanish.
  TestParaboloid cap(-1.0, -1.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  ExpectCube(Box(cap), MbCartPoint3D(0, 0, -2), MbCartPoint3D(1, 1, 0), Math3D::metricEpsilon);
}

TEST(SurfaceGabarit, CountsBelowOneTakenAsOne) {
  FlatSheet sheet(-1.0, 2.0, 0.5, 1.5);
  for (int count : {0, -3, 1}) {
    sheet.uCount = count;
    sheet.vCount = count;
    ExpectCube(Box(sheet), MbCartPoint3D(-1.0, 0.5, 0.0), MbCartPoint3D(2.0, 1.5, 0.0), 0.0);
  }
}

// A flat sheet that counts its second derivatives along u: the lattice takes none, each isoclinal
// search on the sheet takes one (its system is singular at once).
class CountingSheet : public FlatSheet {
public:
  using FlatSheet::DeriveUU;
  using FlatSheet::FlatSheet;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override {
    ++searches;
    FlatSheet::DeriveUU(u, v, d);
  }
  mutable int searches = 0;
};

TEST(SurfaceGabarit, CellsWhereAComponentVanishesShareOneBudget) {
  // Every one of the 200 x 200 cells may hold an extreme along every axis (a derivative component
  // is zero throughout): the searches are an even share within detail::kMaxBoxSearches, and the
  // box stays the sheet's.
  CountingSheet sheet(-1.0, 2.0, 0.5, 1.5);
  sheet.uCount = 200;
  sheet.vCount = 200;
  ExpectCube(Box(sheet), MbCartPoint3D(-1.0, 0.5, 0.0), MbCartPoint3D(2.0, 1.5, 0.0), Math3D::metricEpsilon);
  EXPECT_GT(sheet.searches, 0);
  EXPECT_LE(sheet.searches, int(detail::kMaxBoxSearches));
  // A coarse sheet searches every cell it flags: three axes of 4 x 4 cells.
  CountingSheet coarse(-1.0, 2.0, 0.5, 1.5);
  coarse.uCount = 4;
  coarse.vCount = 4;
  ExpectCube(Box(coarse), MbCartPoint3D(-1.0, 0.5, 0.0), MbCartPoint3D(2.0, 1.5, 0.0), Math3D::metricEpsilon);
  EXPECT_EQ(coarse.searches, 3 * 4 * 4);
}

// ---- the projected rectangle -----------------------------------------------------------------

TEST(SurfaceRect, WorldPlacementAndATurnedOne) {
  TestParaboloid bulge(-1.0, -1.0, 0.0, -1.03, 1.0, -0.97, 1.0);
  MbRect rect(5, 5, -5, -5);
  bulge.CalculateRect(MbPlacement3D(), rect);
  EXPECT_DOUBLE_EQ(rect.left, -1.03);
  EXPECT_DOUBLE_EQ(rect.bottom, -0.97);
  EXPECT_NEAR(rect.right, 1.0, Math3D::paramEpsilon);
  EXPECT_NEAR(rect.top, 1.0, Math3D::paramEpsilon);

  // Local x along world z, local y along world x: x runs over the heights, whose top lies
  // inside a cell and is reached by the isoclinal refinement.
  MbPlacement3D turned;
  turned.InitXY(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), true);
  bulge.CalculateRect(turned, rect);
  EXPECT_NEAR(rect.left, -(1.03 * 1.03 + 1.0), Math3D::metricEpsilon);
  EXPECT_NEAR(rect.right, 0.0, Math3D::metricEpsilon);
  EXPECT_NEAR(rect.bottom, -1.03, Math3D::paramEpsilon);
  EXPECT_NEAR(rect.top, 1.0, Math3D::paramEpsilon);
}

TEST(SurfaceRect, TubeSeenAlongItsAxis) {
  TestTube tube(1.0, 0.0, 0.0, 0.0, 1.0);
  MbPlacement3D side;
  side.InitXY(MbCartPoint3D(0, 0, 0), MbVector3D(1, 1, 0), MbVector3D(-1, 1, 0), true);
  MbRect rect;
  tube.CalculateRect(side, rect);
  for (double e : {rect.left, rect.bottom}) EXPECT_NEAR(e, -1.0, Math3D::metricEpsilon);
  for (double e : {rect.right, rect.top}) EXPECT_NEAR(e, 1.0, Math3D::metricEpsilon);
}

// ---- iso-curves ------------------------------------------------------------------------------

TEST(SurfaceIsoCurves, FollowTheSurfaceAndLeaveItsCountAlone) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  ASSERT_EQ(s.GetUseCount(), 0);
  std::unique_ptr<MbCurve3D> cu(s.CurveU(0.5, nullptr)), cv(s.CurveV(-0.25, nullptr));
  ASSERT_NE(cu, nullptr);
  ASSERT_NE(cv, nullptr);
  EXPECT_EQ(s.GetUseCount(), 0) << "the surface survives and is not held";
  struct Case {
    MbCurve3D* curve;
    MbCartPoint3D start, end;
  } cases[] = {{cu.get(), testkit::At(s, -1.0, 0.5), testkit::At(s, 1.0, 0.5)},
               {cv.get(), testkit::At(s, -0.25, -1.0), testkit::At(s, -0.25, 2.0)}};
  for (const Case& c : cases) {
    MbCartPoint3D a, b;
    double t0 = c.curve->GetTMin(), t1 = c.curve->GetTMax();
    c.curve->PointOn(t0, a);
    c.curve->PointOn(t1, b);
    ExpectPoint(a, c.start, Math3D::metricEpsilon);
    ExpectPoint(b, c.end, Math3D::metricEpsilon);
    // Between the ends the spline keeps to the iso-line: each sample lies on the surface.
    for (int k = 1; k < 10; ++k) {
      double t = t0 + (t1 - t0) * k / 10;
      MbCartPoint3D p;
      c.curve->PointOn(t, p);
      EXPECT_NEAR(p.z, 0.5 * p.x * p.x - 0.25 * p.y * p.y + 0.3 * p.x * p.y, Math3D::approxEpsilon);
    }
  }
  // The curve of u at v = 0.5 keeps y = 0.5, the curve of v at u = -0.25 keeps x = -0.25.
  MbCartPoint3D m;
  double t = 0.5 * (cu->GetTMin() + cu->GetTMax());
  cu->PointOn(t, m);
  EXPECT_NEAR(m.y, 0.5, Math3D::metricEpsilon);
}

TEST(SurfaceIsoCurves, RangeTakenUnclipped) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  MbCartPoint inside(-0.4, 0.6), beyond(-1.5, 0.5);
  for (MbCartPoint* r : {&inside, &beyond}) {
    std::unique_ptr<MbCurve3D> c(s.CurveU(0.5, r));
    ASSERT_NE(c, nullptr);
    MbCartPoint3D a, b;
    double t0 = c->GetTMin(), t1 = c->GetTMax();
    c->PointOn(t0, a);
    c->PointOn(t1, b);
    ExpectPoint(a, testkit::At(s, r->x, 0.5), Math3D::metricEpsilon);
    ExpectPoint(b, testkit::At(s, r->y, 0.5), Math3D::metricEpsilon);
  }
  EXPECT_EQ(s.GetUseCount(), 0);
}

// ---- plane placements ------------------------------------------------------------------------

// A surface over a plane (as a curve-bounded surface is): its own evaluation is a sheet, its
// underlying surface the plane.
class OverPlane : public FlatSheet {
public:
  explicit OverPlane(const MbPlane& p) : FlatSheet(0, 1, 0, 1), plane(p) {}
  const MbSurface& GetSurface() const override { return plane; }
  const MbPlane& plane;
};

TEST(SurfacePlanePlacement, PlaneThroughGetSurfaceAndTheNormalisedForm) {
  MbPlane plane(MbCartPoint3D(1, 2, 3), MbCartPoint3D(3, 2, 3), MbCartPoint3D(2, 5, 3));
  OverPlane over(plane);
  MbPlacement3D place(MbCartPoint3D(9, 9, 9));
  ASSERT_TRUE(over.GetPlanePlacement(place));
  MbCartPoint3D o;
  MbVector3D x, y;
  plane._PointOn(0, 0, o);
  plane._DeriveU(0, 0, x);
  plane._DeriveV(0, 0, y);
  ExpectPoint(place.GetOrigin(), o);
  MbVector3D ex = x;
  ex.Normalize();
  ExpectVector(place.GetAxisX(), ex);
  EXPECT_NEAR(place.GetAxisY() * place.GetAxisX(), 0.0, Math3D::paramEpsilon);
  EXPECT_GT(place.GetAxisY() * y, 0.0);
  ExpectVector(place.GetAxisZ(), place.GetAxisX() | place.GetAxisY(), Math3D::paramEpsilon);
  EXPECT_FALSE(place.IsLeft());

  // Not over a plane: false, untouched.
  FlatSheet sheet(0, 1, 0, 1);
  MbPlacement3D kept(MbCartPoint3D(9, 9, 9));
  EXPECT_FALSE(sheet.GetPlanePlacement(kept));
  ExpectPoint(kept.GetOrigin(), 9, 9, 9);
}

TEST(SurfacePlanePlacement, GetPlacementOfPlanesAndPlanarSurfaces) {
  MbPlane plane(MbCartPoint3D(1, 2, 3), MbCartPoint3D(3, 2, 3), MbCartPoint3D(2, 5, 3));
  EXPECT_TRUE(plane.MbSurface::GetPlacement(nullptr));
  MbPlacement3D a, b;
  ASSERT_TRUE(plane.MbSurface::GetPlacement(&a));
  ASSERT_TRUE(plane.GetPlanePlacement(b));
  ExpectPoint(a.GetOrigin(), b.GetOrigin());
  ExpectVector(a.GetAxisZ(), b.GetAxisZ());

  FlatSheet sheet(-1, 3, 0, 2);
  EXPECT_FALSE(sheet.GetPlacement(nullptr)) << "not planar";
  sheet.planar = true;
  EXPECT_TRUE(sheet.GetPlacement(nullptr));
  MbPlacement3D p;
  ASSERT_TRUE(sheet.GetPlacement(&p));
  ExpectPoint(p.GetOrigin(), 1, 1, 0);
  ExpectVector(p.GetAxisX(), 1, 0, 0);
  ExpectVector(p.GetAxisZ(), 0, 0, 1);
  ExpectVector(p.GetAxisY(), 0, 1, 0);
}

// ---- isoclinal and placement Newton ----------------------------------------------------------

TEST(SurfaceIsoclinal, FindsTheTopAndFailsOnAPlane) {
  TestParaboloid bulge(-1.0, -1.0, 0.3, -1.0, 1.0, -1.0, 1.0);
  double u = 0.4, v = -0.3;
  EXPECT_EQ(bulge.IsoclinalNewton(MbVector3D(0, 0, 1), 16, u, v), detail::newton_Found);
  EXPECT_NEAR(u, 0.0, Math3D::paramEpsilon);
  EXPECT_NEAR(v, 0.0, Math3D::paramEpsilon);

  FlatSheet sheet(0, 1, 0, 1);
  u = 0.3, v = 0.7;
  for (MbVector3D d : {MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), MbVector3D(1, 2, 3)}) {
    EXPECT_EQ(sheet.IsoclinalNewton(d, 16, u, v), detail::newton_Broken);
    EXPECT_EQ(u, 0.3);
    EXPECT_EQ(v, 0.7);
  }
}

TEST(SurfaceIsoclinal, OneParameterFallbackOnATube) {
  // On a straight tube the v second derivatives vanish (det = 0); along x the v tangent is
  // already orthogonal, so u alone is solved: the extreme circle point u = 0.
  TestTube tube(1.0, 0.0, 0.0, 0.0, 1.0);
  double u = 0.3, v = 0.5;
  EXPECT_EQ(tube.IsoclinalNewton(MbVector3D(1, 0, 0), 16, u, v), detail::newton_Found);
  EXPECT_NEAR(u, 0.0, Math3D::paramEpsilon);
  EXPECT_EQ(v, 0.5);
}

TEST(SurfacePlacementNewton, MatchAtTheStartAndAFailure) {
  FlatSheet sheet(0, 1, 0, 1);
  double u = 0.5, v = 0.5;
  // The u tangent (1, 0, 0) makes 0 with x already: the singular step still reports found.
  EXPECT_EQ(sheet.PlacementNewton(MbVector3D(1, 0, 0), 0.0, 0, 16, u, v), detail::newton_Found);
  EXPECT_EQ(sheet.PlacementNewton(MbVector3D(1, 0, 0), 0.5 * kPi * 1e-8, 0, 16, u, v), detail::newton_Found);
  EXPECT_EQ(sheet.PlacementNewton(MbVector3D(1, 0, 0), 0.5, 0, 16, u, v), detail::newton_Broken);
  // The v tangent is orthogonal to z: d . T = 0 and |d x T| = 1, no failure of the angle.
  EXPECT_EQ(sheet.PlacementNewton(MbVector3D(0, 0, 1), 0.5 * kPi, 1, 16, u, v), detail::newton_Found);
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(v, 0.5);
}

TEST(SurfacePlacementNewton, ConvergesOnACircle) {
  TestTube tube(2.0, 0.0, 0.0, 0.0, 1.0);
  // The tangent of the circle at u is (-sin u, cos u, 0): angle pi/3 with x at u = 7 pi / 6.
  double u = 2.3, v = 0.5;
  EXPECT_EQ(tube.PlacementNewton(MbVector3D(1, 0, 0), kPi / 3, 0, 16, u, v), detail::newton_Found);
  EXPECT_NEAR(u, 7 * kPi / 6, Math3D::paramEpsilon);
}

// ---- placement searches ----------------------------------------------------------------------

TEST(SurfacePlacements, TubeAlongAndAcrossItsAxis) {
  TestTube tube(1.0, 0.0, 0.0, 0.0, 2.0);
  SArray<MbPlacement3D> result;
  EXPECT_FALSE(tube.CreateVconstPlacements(MbVector3D(0, 0, 1), 0.0, false, result)) << "along: none";
  EXPECT_EQ(result.Count(), 0u);

  // Across: the circle's tangent is along -x at pi/2 and along x at 3 pi/2, ascending.
  ASSERT_TRUE(tube.CreateVconstPlacements(MbVector3D(1, 0, 0), 0.0, false, result));
  ASSERT_EQ(result.Count(), 2u);
  ExpectPoint(result[0].GetOrigin(), 0, 1, 1, Math3D::metricEpsilon);
  ExpectPoint(result[1].GetOrigin(), 0, -1, 1, Math3D::metricEpsilon);
  ExpectVector(result[0].GetAxisZ(), 0, 1, 0, Math3D::paramEpsilon);
  ExpectVector(result[0].GetAxisX(), 0, 0, 1, Math3D::paramEpsilon);
  ExpectVector(result[1].GetAxisZ(), 0, -1, 0, Math3D::paramEpsilon);
}

TEST(SurfacePlacements, NormalPlacementsReduceCoplanarNeighbours) {
  // The tangent is orthogonal to x at u = 0 and u = pi, found from dir and -dir alike (one
  // entry each); with normal the two placements share the plane y = 0 and the first is kept.
  TestTube tube(1.0, 0.0, 0.0, 0.0, 2.0);
  SArray<MbPlacement3D> tangent, normal, turned;
  ASSERT_TRUE(tube.CreateVconstPlacements(MbVector3D(1, 0, 0), 0.5 * kPi, false, tangent));
  ASSERT_EQ(tangent.Count(), 2u);
  ExpectPoint(tangent[0].GetOrigin(), 1, 0, 1, Math3D::metricEpsilon);
  ExpectPoint(tangent[1].GetOrigin(), -1, 0, 1, Math3D::metricEpsilon);
  ASSERT_TRUE(tube.CreateVconstPlacements(MbVector3D(1, 0, 0), 0.5 * kPi, true, normal));
  ASSERT_EQ(normal.Count(), 1u);
  ExpectPoint(normal[0].GetOrigin(), 1, 0, 1, Math3D::metricEpsilon);
  ExpectVector(normal[0].GetAxisX(), 0, 0, 1, Math3D::paramEpsilon);
  ExpectVector(normal[0].GetAxisY(), 1, 0, 0, Math3D::paramEpsilon);
  // 3 pi / 2 is searched as pi / 2.
  ASSERT_TRUE(tube.CreateVconstPlacements(MbVector3D(1, 0, 0), 1.5 * kPi, true, turned));
  ASSERT_EQ(turned.Count(), 1u);
  ExpectPoint(turned[0].GetOrigin(), 1, 0, 1, Math3D::metricEpsilon);
}

TEST(SurfacePlacements, ConstantUAlongAGeneratrix) {
  // The middle u iso-line of the cone cap (c = 1, n = 1) is the straight generatrix at u = pi:
  // (-v, 0, v), tangent (-1, 0, 1) / sqrt 2, at pi/4 with z; all placements found lie on one
  // line and keep the first only once.
  TestConeCap cone(1.0, 1, 0.0, 2.0 * kPi, 2.0, true);
  SArray<MbPlacement3D> none, found;
  EXPECT_FALSE(cone.CreateUconstPlacements(MbVector3D(0, 0, 1), 0.1, false, none));
  ASSERT_TRUE(cone.CreateUconstPlacements(MbVector3D(0, 0, 1), 0.25 * kPi, false, found));
  EXPECT_GE(found.Count(), 1u);
  for (const MbPlacement3D& p : found) EXPECT_NEAR(p.GetOrigin().x, -p.GetOrigin().z, Math3D::metricEpsilon);
}

} // namespace
