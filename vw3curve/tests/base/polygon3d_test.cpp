// Polygons of display data: planarity, plane coordinates, copies and motions.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"

namespace {

// Checks polygons of single-precision points: finding their plane, turning them into plane
// coordinates, and copying and moving them. Polygon builds each input from double points, and the
// placement passed to IsPlanar and GetPlanePolygon carries the plane found back to the test. The
// tests reuse that placement and the receiving list between calls, so the expected values depend
// on the order of the calls.
const double kPi = 3.141592653589793;

// Nothing closes the polygon here: a caller that wants a closed one repeats the first point at the
// end.
MbPolygon3D Polygon(std::initializer_list<MbCartPoint3D> pts) {
  MbPolygon3D p;
  for (const MbCartPoint3D& q : pts) p.Add(MbFloatPoint3D(q));
  return p;
}

} // namespace

TEST(Polygon3D, IsPlanarFindsThePlaneOfAClosedPolygon) {
  MbPlacement3D place(MbCartPoint3D(9, 9, 9));
  EXPECT_FALSE(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).IsPlanar(place)); // the third point is the last
  EXPECT_EQ(place.origin.x, 9);                                             // written only on success
  EXPECT_TRUE(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}).IsPlanar(place));
  EXPECT_NEAR(place.axisZ.z, 1, 1e-15);
  EXPECT_NEAR(place.axisX.x, 1, 1e-15);
  EXPECT_EQ(place.origin.x, 0);
  // Closed, but (0, 0, 1) lies 1 off the plane z = 0 of the other points.
  EXPECT_FALSE(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}).IsPlanar(place));
  // Repeated leading points and collinear ones are skipped while looking for the plane.
  EXPECT_TRUE(
      Polygon({{1, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {3, 1, 3}, {1, 1, 3}, {1, 1, 1}}).IsPlanar(place));
  // The points lie in y = 1; fabs leaves open which way the normal points.
  EXPECT_NEAR(std::fabs(place.axisZ.y), 1, 1e-15);
  EXPECT_FALSE(Polygon({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}).IsPlanar(place));
  EXPECT_FALSE(MbPolygon3D().IsPlanar(place));
}

TEST(Polygon3D, PlanePolygonAppendsTheLocalPoints) {
  struct Flat {
    std::vector<MbCartPoint> pts;
    void AddPoint(double x, double y) { pts.push_back(MbCartPoint(x, y)); }
  } flat;
  flat.AddPoint(-1, -1); // not emptied first
  MbPlacement3D place;
  const MbPolygon3D square = Polygon({{1, 1, 2}, {3, 1, 2}, {3, 1, 4}, {1, 1, 4}, {1, 1, 2}});
  EXPECT_TRUE(square.GetPlanePolygon(place, flat));
  ASSERT_EQ(flat.pts.size(), 6u);
  // Index 0 still holds (-1, -1), so the first vertex is at index 1 and the total is 1 + 5 = 6.
  EXPECT_EQ(flat.pts[1].x, 0);
  EXPECT_NEAR(flat.pts[2].x, 2, 1e-15); // along X = (1, 0, 0)
  EXPECT_NEAR(std::fabs(flat.pts[3].y), 2, 1e-15);
  EXPECT_NEAR(std::fabs(flat.pts[4].y), 2, 1e-15);
  EXPECT_NEAR(flat.pts[4].x, 0, 1e-15);
  EXPECT_FALSE(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).GetPlanePolygon(place, flat));
  EXPECT_EQ(flat.pts.size(), 6u);
}

TEST(Polygon3D, DuplicateKeepsCapacityAndDeltaAndMovesApart) {
  MbPolygon3D p = Polygon({{1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(MbPolygon3D().Delta(), 25);
  p.SetDelta(7);
  p.Reserve(10);
  MbPolygon3D* d = p.Duplicate();
  EXPECT_EQ(d->Count(), 2u);
  EXPECT_EQ(d->Capacity(), p.Capacity());
  EXPECT_EQ(d->Delta(), 7);
  d->Move(MbVector3D(0.5, 0, 1));
  EXPECT_FLOAT_EQ((*d)[1].x, 2.5f);
  EXPECT_FLOAT_EQ((*d)[1].z, 1.0f);
  d->Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), kPi / 2);
  // Point 0 went from (1, 0, 0) to (1.5, 0, 1) by the move, and the quarter turn takes it to (0,
  // 1.5, 1).
  EXPECT_NEAR((*d)[0].y, 1.5f, 1e-6f);
  MbMatrix3D m;
  m.Move(1, 2, 3);
  d->Transform(m);
  EXPECT_NEAR((*d)[0].z, 4.0f, 1e-6f);
  EXPECT_EQ(p[1].x, 2.0f); // the source is untouched
  delete d;
}
