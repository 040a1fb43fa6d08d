// The axis-aligned bounding box.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/rect.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"

using namespace testkit;

static_assert(std::is_trivially_copyable<MbCube>::value && sizeof(MbCube) == 48, "");

namespace {

const double kPi = 3.141592653589793;

MbCube Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return MbCube(MbCartPoint3D(x0, y0, z0), MbCartPoint3D(x1, y1, z1));
}

MbCube Unit() { return Box(0, 0, 0, 1, 1, 1); }

} // namespace

TEST(Cube, EmptyBox) {
  MbCube c;
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.pmin.x, 1e300);
  EXPECT_EQ(c.pmax.z, -1e300);
  EXPECT_EQ(c.GetVolume(), 0.0);
  EXPECT_EQ(c.GetDiagonal(), 0.0);
  MbCartPoint3D centre(7, 8, 9);
  c.GetCentre(centre);
  ExpectPoint(centre, 7, 8, 9, 0);
  MbMatrix3D m;
  m.Move(1, 1, 1);
  c.Transform(m);
  EXPECT_EQ(c.pmin.x, 1e300);
  MbRect r(0, 0, 1, 1);
  c.ProjectionRect(MbPlacement3D(), r);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_FALSE(c.Intersect(c));
  EXPECT_FALSE(c.Intersect(MbCartPoint3D(), MbVector3D(1, 0, 0)));

  c.IncludePoint(MbCartPoint3D(1, 2, 3)); // the degenerate box of one point
  EXPECT_FALSE(c.IsEmpty());
  ExpectPoint(c.pmin, 1, 2, 3, 0);
  ExpectPoint(c.pmax, 1, 2, 3, 0);
  MbCube thin = Box(0, 0, 0, 1, 1, 0); // zero thickness is not empty
  EXPECT_FALSE(thin.IsEmpty());
  MbCube u = Unit();
  u.IncludeCube(MbCube()); // an empty box adds nothing
  ExpectPoint(u.pmax, 1, 1, 1, 0);
  u.IncludeCube(Box(-1, 0.5, 0.5, 0.5, 0.5, 3));
  ExpectPoint(u.pmin, -1, 0, 0, 0);
  ExpectPoint(u.pmax, 1, 1, 3, 0);
}

TEST(Cube, BoxAgainstBox) {
  const MbCube u = Unit();
  EXPECT_TRUE(u.Intersect(Box(1.00015, 0, 0, 2, 1, 1))); // gap below 0.0002
  EXPECT_FALSE(u.Intersect(Box(1.0003, 0, 0, 2, 1, 1))); // gap of 0.0003
  EXPECT_FALSE(u.Intersect(Box(0, 0, -2, 1, 1, -1.0003)));
  EXPECT_TRUE(u.Intersect(Box(0.2, 0.2, 0.2, 0.3, 0.3, 0.3)));
}

TEST(Cube, PlaneAgainstBox) {
  const MbCube u = Unit();
  EXPECT_TRUE(u.Intersect(MbPlacement3D(MbCartPoint3D(0, 0, 0.5))));
  EXPECT_TRUE(u.Intersect(MbPlacement3D(MbCartPoint3D(0, 0, 1 + 1e-8))));
  EXPECT_FALSE(u.Intersect(MbPlacement3D(MbCartPoint3D(0, 0, 1.1))));
  EXPECT_FALSE(u.Intersect(MbPlacement3D(MbCartPoint3D(0, 0, -0.1))));
  // The normal need not be unit: the band scales with it.
  MbPlacement3D longNormal(MbCartPoint3D(0, 0, 1 + 1e-8));
  longNormal.axisZ *= 1000;
  EXPECT_TRUE(u.Intersect(longNormal));
  longNormal.origin.z = 1.1;
  EXPECT_FALSE(u.Intersect(longNormal));
  MbPlacement3D diagonal(MbCartPoint3D(0.5, 0.5, 0.5), MbVector3D(1, 1, 1), false);
  EXPECT_TRUE(u.Intersect(diagonal));
  MbPlacement3D corner(MbCartPoint3D(1.01, 1, 1), MbVector3D(1, 1, 1), false);
  EXPECT_FALSE(u.Intersect(corner));
}

TEST(Cube, LineAgainstBox) {
  const MbCube u = Unit();
  EXPECT_TRUE(u.Intersect(MbCartPoint3D(0.5, 0.5, -5), MbVector3D(0, 0, 1)));
  EXPECT_TRUE(u.Intersect(MbCartPoint3D(-5, 0.5, 0.5), MbVector3D(1, 0, 0)));
  EXPECT_TRUE(u.Intersect(MbCartPoint3D(0.5, 7, 0.5), MbVector3D(0, -1, 0)));
  EXPECT_FALSE(u.Intersect(MbCartPoint3D(2, 2, -5), MbVector3D(0, 0, 1)));
  EXPECT_FALSE(u.Intersect(MbCartPoint3D(-1, 3, 0), MbVector3D(1, 1, 0)));
  EXPECT_TRUE(u.Intersect(MbCartPoint3D(-1, -1, -1), MbVector3D(1, 1, 1)));
  // On an edge, within Math3D::metricRegion of the face rectangle.
  EXPECT_TRUE(u.Intersect(MbCartPoint3D(1 + Math3D::metricRegion / 2, 0.5, -5), MbVector3D(0, 0, 1)));
  EXPECT_FALSE(u.Intersect(MbCartPoint3D(1 + 2 * Math3D::metricRegion, 0.5, -5), MbVector3D(0, 0, 1)));
}

TEST(Cube, LineParameters) {
  const MbCube u = Unit();
  struct Case {
    MbCartPoint3D p;
    MbVector3D dir;
    double t0, t1;
  } cases[] = {
      {{0.5, 0.5, -5}, {0, 0, 1}, 5, 6},
      {{0.5, 0.5, -5}, {0, 0, 2}, 2.5, 3},
      {{-5, 0.5, 0.5}, {1, 0, 0}, 5, 6}, // parallel to the z faces: found by the x pair
      {{0.5, 4, 0.5}, {0, -1, 0}, 4, 3}, // lower face first
  };
  for (const Case& c : cases) {
    SArray<double> t;
    EXPECT_TRUE(u.Intersect(c.p, c.dir, t));
    ASSERT_EQ(t.Count(), 2u);
    EXPECT_NEAR(t[0], c.t0, 1e-14);
    EXPECT_NEAR(t[1], c.t1, 1e-14);
  }
  // The array is appended to, never emptied.
  SArray<double> t;
  t.Add(-7);
  EXPECT_TRUE(u.Intersect(MbCartPoint3D(0.5, 0.5, -5), MbVector3D(0, 0, 1), t));
  ASSERT_EQ(t.Count(), 3u);
  EXPECT_EQ(t[0], -7);
  // An empty box leaves the array untouched.
  EXPECT_FALSE(MbCube().Intersect(MbCartPoint3D(), MbVector3D(1, 0, 0), t));
  EXPECT_EQ(t.Count(), 3u);
}

TEST(Cube, LineParametersCountOnlyThisCall) {
  // A missing line gives false even when the caller's array already holds two values.
  const MbCube u = Unit();
  SArray<double> t;
  t.Add(1);
  t.Add(2);
  EXPECT_FALSE(u.Intersect(MbCartPoint3D(3, 3, -5), MbVector3D(0, 0, 1), t));
  EXPECT_EQ(t.Count(), 2u);
  // A hit still needs two values of its own.
  EXPECT_TRUE(u.Intersect(MbCartPoint3D(0.5, 0.5, -5), MbVector3D(0, 0, 1), t));
  EXPECT_EQ(t.Count(), 4u);
}

TEST(Cube, AddRectTakesARectangleOfAPlacement) {
  MbCube c;
  const MbPlacement3D pl(MbCartPoint3D(1, 1, 1), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false);
  c.AddRect(MbRect(0, 0, 2, 3), pl); // X = (0,1,0), Y = Z x X = (0,0,1)
  ExpectPoint(c.pmin, 1, 1, 1, 0);
  ExpectPoint(c.pmax, 1, 3, 4, 0);
  MbCube e;
  e.AddRect(MbRect(), pl); // empty rectangle: nothing
  EXPECT_TRUE(e.IsEmpty());
  e.AddRect(MbRect(1, 1, 1 - 1e-10, 1), pl); // reversed within LengthEps: still taken
  EXPECT_FALSE(e.IsEmpty());
}

TEST(Cube, ProjectionRectEnlargesTheRectangle) {
  MbRect r;
  Unit().ProjectionRect(MbPlacement3D(MbCartPoint3D(0, 0, 5)), r);
  EXPECT_NEAR(r.left, 0, 1e-15);
  EXPECT_NEAR(r.top, 1, 1e-15);
  MbRect grow(-3, 0.5, 0.5, 0.5); // not emptied first
  Unit().ProjectionRect(MbPlacement3D(), grow);
  EXPECT_EQ(grow.left, -3);
  EXPECT_EQ(grow.right, 1);
}

TEST(Cube, TransformGivesTheBoxOfTheTurnedBox) {
  MbCube c = Box(0, 0, 0, 2, 1, 1);
  MbMatrix3D m;
  m.Rotate(2, kPi / 4);
  c.Transform(m);
  // The box of the turned box: the corner (2, 1) goes to ((2 - 1) / sqrt2, 3 / sqrt2).
  const double s = std::sqrt(0.5);
  EXPECT_NEAR(c.pmin.x, -s, 1e-15);
  EXPECT_NEAR(c.pmax.x, 2 * s, 1e-15);
  EXPECT_NEAR(c.pmax.y, 3 * s, 1e-15);
  EXPECT_NEAR(c.pmin.y, 0, 1e-15);
}

TEST(Cube, ScaleMultipliesTheCornersWithoutReordering) {
  MbCube d = Box(1, 2, 3, 2, 4, 6);
  d.Scale(2, -1, 1); // no reordering
  ExpectPoint(d.pmin, 2, -2, 3, 0);
  ExpectPoint(d.pmax, 4, -4, 6, 0);
  EXPECT_TRUE(d.IsEmpty());
}

TEST(Cube, VolumeDiagonalAndCentre) {
  MbCube b = Box(1, 2, 3, 2, 4, 6);
  EXPECT_EQ(b.GetVolume(), 6);
  EXPECT_NEAR(b.GetDiagonal(), std::sqrt(14.0), 1e-15);
  MbCartPoint3D centre;
  b.GetCentre(centre);
  ExpectPoint(centre, 1.5, 3, 4.5, 0);
}

TEST(Cube, VerticesInTheirOrderAndOutOfRangeIndices) {
  MbCube b = Box(1, 2, 3, 2, 4, 6);
  const int expect[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int i = 0; i < 8; ++i) {
    MbCartPoint3D v;
    b.GetVertex(i, v);
    ExpectPoint(v, expect[i][0] ? 2 : 1, expect[i][1] ? 4 : 2, expect[i][2] ? 6 : 3, 0);
  }
  MbCartPoint3D v;
  b.GetVertex(8, v);
  ExpectPoint(v, 1, 2, 6, 0);
  b.GetVertex(-1, v);
  ExpectPoint(v, 1, 2, 3, 0);
}

TEST(Cube, DistanceToPoint) {
  const MbCube c = Box(0, 0, 0, 2, 2, 2);
  struct Case {
    MbCartPoint3D p;
    double d;
  } cases[] = {
      {{1, 1, 1}, -1},             // inside: minus the distance to the nearest face
      {{3, 1, 1}, 1},              // outside, in front of a face
      {{3, 3, 1}, std::sqrt(2.0)}, // outside, beside an edge
      {{3, 3, 3}, std::sqrt(3.0)}, // beside a corner
      {{1, 1.5, 0.25}, -0.25},
      {{1, 1, 2}, 0},
  };
  for (const Case& k : cases) EXPECT_NEAR(c.DistanceToPoint(k.p), k.d, 1e-14) << k.p.x << " " << k.p.y;
}
