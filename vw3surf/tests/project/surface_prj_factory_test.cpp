// The factory's choice of projector per surface type and shape letter.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "testkit/spline_surfaces.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/base_prj.h"
#include "vw3surf/swept/offset_surface.h"

namespace {

// Creates the projector, tests its dynamic type and deletes it on return. A null projector gives
// false, because dynamic_cast of null is null. A surface passed as a temporary lives until the end
// of the calling expression, so it outlasts the projector.
template <class T>
bool Makes(const MbSurface& surface, double distance = 0.0) {
  std::unique_ptr<AnBasePrj> prj(CreateSurfacePrj(&surface, distance));
  return dynamic_cast<T*>(prj.get()) != nullptr;
}

TEST(CreateSurfacePrj, ClosedFormsForUprightElementarySurfaces) {
  EXPECT_TRUE(Makes<AnPlanePrj>(MbPlane(MbPlacement3D())));
  EXPECT_TRUE(Makes<AnConePrj>(MbConeSurface(MbPlacement3D(), 1.0, 0.3, 2.0)));
  EXPECT_TRUE(Makes<AnCylinderPrj>(MbCylinderSurface(MbPlacement3D(), 2.0, 10.0)));
  EXPECT_TRUE(Makes<AnSpherePrj>(MbSphereSurface(MbPlacement3D(), 2.0)));
  EXPECT_TRUE(Makes<AnTorusPrj>(MbTorusSurface(MbPlacement3D(), 5.0, 1.0)));
  // An oblique plane has a closed form too.
  MbPlacement3D oblique;
  // Y now leans 45 degrees towards X, so the axes are no longer perpendicular.
  oblique.axisY = MbVector3D(1, 1, 0);
  EXPECT_TRUE(Makes<AnPlanePrj>(MbPlane(oblique)));
  EXPECT_EQ(CreateSurfacePrj(nullptr, 0.0), nullptr);
}

TEST(CreateSurfacePrj, NumericProjectorOtherwise) {
  // An oblique cylinder: Z leans against X.
  MbPlacement3D leaning;
  leaning.axisZ = MbVector3D(0.3, 0.0, 1.0);
  MbCylinderSurface oblique(2.0, 10.0, leaning);
  // Guards the premise: without a shape letter other than 'N', the next check would not be testing
  // the oblique case.
  ASSERT_NE(oblique.CheckType(), 'N');
  EXPECT_TRUE(Makes<AnArbitraryPrj>(oblique));
  // A sphere with unequal axes.
  MbPlacement3D squashed;
  // The axes stay perpendicular and only the length of X changes, so unequal scale alone must be
  // enough to rule out the closed form.
  squashed.axisX = MbVector3D(1.5, 0, 0);
  MbSphereSurface ellipsoid(2.0, squashed);
  ASSERT_NE(ellipsoid.CheckType(), 'N');
  EXPECT_TRUE(Makes<AnArbitraryPrj>(ellipsoid));

  std::unique_ptr<MbSplineSurface> spline(testkit::BenchSplineSurface(false));
  std::unique_ptr<AnBasePrj> prj(CreateSurfacePrj(spline.get(), 0.25));
  AnArbitraryPrj* numeric = dynamic_cast<AnArbitraryPrj*>(prj.get());
  ASSERT_NE(numeric, nullptr);
  EXPECT_EQ(numeric->GetDistance(), 0.25);
  EXPECT_FALSE(numeric->IsExact());
  // Its lists are empty: the whole-domain search finds nothing, the local one succeeds.
  MbCartPoint3D p;
  MbVector3D n;
  spline->_PointOn(0.5, 0.5, p);
  spline->_Normal(0.5, 0.5, n);
  // The point is lifted by the distance given to the projector, so its foot on the surface is
  // (0.5, 0.5).
  p = p + n * 0.25;
  MbCartPoint uv(0.1, 0.2);
  // A failed search must leave the caller's uv untouched, hence the odd starting values.
  EXPECT_FALSE(prj->Project(p, uv));
  EXPECT_EQ(uv.x, 0.1);
  EXPECT_EQ(uv.y, 0.2);
  // The local search starts from this guess near the answer, and it needs the whole-domain search
  // switched off first.
  prj->SetPrevious(MbCartPoint(0.49, 0.505));
  prj->SetSearchAll(false);
  EXPECT_TRUE(prj->Project(p, uv));
  EXPECT_NEAR(uv.x, 0.5, Math3D::paramRegion);
  EXPECT_NEAR(uv.y, 0.5, Math3D::paramRegion);
}

TEST(CreateSurfacePrj, OffsetsGoToTheirBasis) {
  MbPlane* plane = new MbPlane(MbPlacement3D());
  MbOffsetSurface offsetPlane(*plane, 2.0, true);
  EXPECT_TRUE(Makes<AnPlanePrj>(offsetPlane));
  std::unique_ptr<AnBasePrj> planePrj(CreateSurfacePrj(&offsetPlane, 0.0));
  MbCartPoint uv;
  // The offset plane lies at height 2, so the point (1, 2, 2) is on it and projects to (1, 2) of
  // the basis.
  EXPECT_TRUE(planePrj->Project(MbCartPoint3D(1, 2, 2), uv));
  EXPECT_DOUBLE_EQ(uv.x, 1.0);
  EXPECT_DOUBLE_EQ(uv.y, 2.0);

  MbCylinderSurface* cylinder = new MbCylinderSurface(MbPlacement3D(), 2.0, 10.0);
  MbOffsetSurface offsetCylinder(*cylinder, 1.0, true);
  EXPECT_TRUE(Makes<AnCylinderPrj>(offsetCylinder));

  // The numeric projector of an offset's basis works at the offset's distance plus the one asked.
  MbSplineSurface* spline = testkit::BenchSplineSurface(false);
  MbOffsetSurface offsetSpline(*spline, 0.5, true);
  std::unique_ptr<AnBasePrj> prj(CreateSurfacePrj(&offsetSpline, 0.25));
  ASSERT_NE(dynamic_cast<AnArbitraryPrj*>(prj.get()), nullptr);
  // The sum is 0.5 + 0.25 = 0.75. All three values are exact in binary, so plain equality holds.
  EXPECT_EQ(prj->GetDistance(), 0.75);
}

} // namespace
