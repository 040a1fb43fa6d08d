#include "vw3surf/elementary/contour_on_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"

namespace {

// An object held by the test for as long as it runs.
template <class T>
struct Held {
  explicit Held(T* o) : obj(o) { ++obj->useCount; }
  ~Held() { obj->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return obj; }
  T& operator*() const { return *obj; }
  T* obj;
};

// A square (0, 0)-(1, 1) whose top side is an arc bulging upwards.
MbContour* SquareWithArc() {
  MbContour* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.0)));
  c->AddSegment(new MbLineSegment(MbCartPoint(1.0, 0.0), MbCartPoint(1.0, 1.0)));
  c->AddSegment(new MbArc(MbCartPoint(0.5, 1.0), 0.5, 0.0, M_PI, 1));
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 1.0), MbCartPoint(0.0, 0.0)));
  return c;
}

MbPlacement3D Oblique() {
  return MbPlacement3D(MbCartPoint3D(1.0, -2.0, 0.5), MbVector3D(0.3, 0.4, 1.0), MbVector3D(1.0, 0.2, 0.0),
                       false);
}

TEST(ContourOnPlane, AgreesWithTheGeneralClassOnAnOrthonormalPlane) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  MbContour* c = SquareWithArc();
  MbContourOnPlane onPlane(*plane, *c, false);
  MbContourOnSurface general(*plane, *c, true);
  EXPECT_EQ(onPlane.IsA(), gt_ContourOnPlane);
  ASSERT_EQ(onPlane.GetTMax(), general.GetTMax());
  for (int k = 0; k <= 40; ++k) {
    const double t = onPlane.GetTMax() * k / 40.0;
    double t1 = t, t2 = t;
    MbCartPoint3D p1, p2;
    onPlane.PointOn(t1, p1);
    general.PointOn(t2, p2);
    testkit::ExpectPoint(p1, p2, Math3D::paramEpsilon);
    MbVector3D d1, d2;
    onPlane.FirstDer(t1, d1);
    general.FirstDer(t2, d2);
    EXPECT_NEAR((d1 - d2).Length(), 0.0, Math3D::paramEpsilon);
    onPlane.SecondDer(t1, d1);
    general.SecondDer(t2, d2);
    EXPECT_NEAR((d1 - d2).Length(), 0.0, Math3D::paramEpsilon);
    onPlane.ThirdDer(t1, d1);
    general.ThirdDer(t2, d2);
    EXPECT_NEAR((d1 - d2).Length(), 0.0, Math3D::paramEpsilon);
    onPlane._PointOn(t, p1);
    general._PointOn(t, p2);
    testkit::ExpectPoint(p1, p2, Math3D::paramEpsilon);
  }
  const double length = 3.0 + M_PI * 0.5;
  EXPECT_NEAR(onPlane.CalculateMetricLength(), length, Math3D::metricRegion);
  EXPECT_NEAR(general.CalculateMetricLength(), length, Math3D::metricRegion);
  MbCube a, b;
  onPlane.CalculateGabarit(a);
  general.CalculateGabarit(b);
  // The plane's box is that of the parameter rectangle, the general one that of the curve: the
  // rectangle's box holds the curve's.
  const double e = Math3D::metricRegion;
  for (const MbCartPoint3D& p : {b.pmin, b.pmax}) {
    EXPECT_TRUE(p.x >= a.pmin.x - e && p.y >= a.pmin.y - e && p.z >= a.pmin.z - e);
    EXPECT_TRUE(p.x <= a.pmax.x + e && p.y <= a.pmax.y + e && p.z <= a.pmax.z + e);
  }
  EXPECT_TRUE(onPlane.IsPlanar());
}

TEST(ContourOnPlane, CurvatureDividedByTheMeanAxisLength) {
  MbPlacement3D pl;
  pl.InitXY(MbCartPoint3D(0.0, 0.0, 0.0), MbVector3D(2.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0), false);
  Held<MbPlane> plane(new MbPlane(pl));
  MbContourOnPlane c(*plane, *SquareWithArc(), true);
  // On the arc (segment 2, contour parameters [2, 2 + π]) the 2D curvature is 1 / 0.5 = 2.
  EXPECT_NEAR(c.Curvature(2.0 + 1.0), 2.0 / 1.5, Math3D::paramEpsilon);
  EXPECT_NEAR(c.Curvature(0.5), 0.0, Math3D::paramEpsilon);
  // The axes differ in length: the length comes from integration through the placement. The
  // bottom and top sides double, the arc becomes half an ellipse with semi-axes 1 and 0.5.
  const double a = 1.0, b = 0.5;
  const double h = (a - b) * (a - b) / ((a + b) * (a + b));
  const double halfEllipse = M_PI * (a + b) * (1.0 + 3.0 * h / (10.0 + std::sqrt(4.0 - 3.0 * h))) * 0.5;
  EXPECT_NEAR(c.CalculateMetricLength(), 2.0 + 1.0 + 1.0 + halfEllipse, 1e-4);
}

TEST(ContourOnPlane, ChangeSurfaceRefusesAnythingButAPlane) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  Held<MbCylinderSurface> cylinder(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  MbContourOnPlane c(*plane, *SquareWithArc(), true);
  EXPECT_FALSE(c.ChangeSurface(*cylinder));
  EXPECT_EQ(&c.GetSurface(), plane.obj);
  Held<MbPlane> other(new MbPlane());
  EXPECT_TRUE(c.ChangeSurface(*other));
  EXPECT_EQ(&c.GetSurface(), other.obj);
  c.ChangeCarrier(*other, *cylinder);
  EXPECT_EQ(&c.GetSurface(), other.obj);
}

TEST(ContourOnPlane, InvertKeepsEveryPoint) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  MbContourOnPlane c(*plane, *SquareWithArc(), true);
  std::vector<MbCartPoint3D> before;
  for (int k = 0; k <= 20; ++k) {
    double t = c.GetTMax() * k / 20.0;
    MbCartPoint3D p;
    c.PointOn(t, p);
    before.push_back(p);
  }
  const MbVector3D z = c.GetPlacement().Normal();
  c.Invert();
  EXPECT_NEAR((c.GetPlacement().Normal() + z).Length(), 0.0, Math3D::paramEpsilon);
  for (int k = 0; k <= 20; ++k) {
    double t = c.GetTMax() * k / 20.0;
    MbCartPoint3D p;
    c.PointOn(t, p);
    testkit::ExpectPoint(p, before[static_cast<size_t>(k)], Math3D::paramEpsilon);
  }
}

TEST(ContourOnPlane, BorderRectangleAndCopies) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  plane->SetLimit(-1.0, -2.0, 3.0, 4.0);
  MbContourOnPlane c(*plane, 1);
  EXPECT_EQ(c.GetSegmentsCount(), 4);
  EXPECT_TRUE(c.IsClosed());
  Held<MbContourOnPlane> copy(c.Duplicate());
  EXPECT_EQ(copy->IsA(), gt_ContourOnPlane);
  EXPECT_EQ(&copy->GetSurface(), plane.obj);
  EXPECT_TRUE(copy->IsSame(c));
  Held<MbCurve3D> deep(c.CurveDuplicate());
  ASSERT_EQ(deep->IsA(), gt_ContourOnPlane);
  EXPECT_NE(&static_cast<MbContourOnPlane&>(*deep).GetSurface(), plane.obj);
  EXPECT_TRUE(deep->IsSame(c));
  MbContourOnSurface general(*plane, 1);
  EXPECT_FALSE(c.IsSame(general));
  MbContourOnPlane empty(*plane);
  EXPECT_EQ(empty.GetSegmentsCount(), 0);
  EXPECT_EQ(empty.Curvature(0.0), 0.0);
}

} // namespace
