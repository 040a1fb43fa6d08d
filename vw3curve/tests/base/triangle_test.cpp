// Triangles and quadrangles of display grids: corner order and tests against rectangles.
#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/rect.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/triangle.h"

namespace {

// Checks how triangles and quadrangles, which hold only indices into a shared point array, order
// their corners and compare with rectangles in x and y. Points builds that array, and each query
// takes it as an argument, so an element means something only together with the array it indexes.
// Queries on indices or arrays that do not fit answer false or leave the rectangle as it was.
SArray<MbFloatPoint3D> Points(std::initializer_list<MbCartPoint3D> pts) {
  SArray<MbFloatPoint3D> a;
  for (const MbCartPoint3D& q : pts) a.Add(MbFloatPoint3D(q));
  return a;
}

} // namespace
// Shared layouts: grids and their elements cross library boundaries as they are.
static_assert(sizeof(MbTriangle) == 12 && sizeof(MbQuadrangle) == 16, "");
static_assert(std::is_trivially_copyable<MbTriangle>::value &&
                  std::is_trivially_copyable<MbQuadrangle>::value,
              "");

TEST(Triangle, ConstructorOrdersTheCornersBySense) {
  MbTriangle t(1, 2, 3, false);
  EXPECT_EQ(t.j0, 3u);
  EXPECT_EQ(t.j1, 2u);
  EXPECT_EQ(t.j2, 1u);
  MbTriangle f(1, 2, 3, true);
  EXPECT_EQ(f.j0, 1u);
  EXPECT_EQ(f.j2, 3u);
  MbQuadrangle q(1, 2, 3, 4, false);
  EXPECT_EQ(q.j0, 4u);
  EXPECT_EQ(q.j1, 3u);
  EXPECT_EQ(q.j2, 2u);
  EXPECT_EQ(q.j3, 1u);
}

TEST(Triangle, AgainstARectangleAndItsBox) {
  const SArray<MbFloatPoint3D> pts = Points({{0, 0, 5}, {2, 0, 5}, {0, 1, 5}, {2, 1, 5}});
  MbTriangle t(0, 1, 2, true);
  EXPECT_TRUE(t.IntersectRect(MbRect(1, 0.5, 3, 3), pts));
  // The corner (2, 1) belongs to the triangle's box but not to the triangle, whose long side
  // satisfies x / 2 + y = 1, so the answer comes from the box.
  EXPECT_TRUE(t.IntersectRect(MbRect(2, 1, 3, 3), pts)); // touching counts
  EXPECT_FALSE(t.IntersectRect(MbRect(2.1, 0, 3, 3), pts));
  EXPECT_FALSE(t.IntersectRect(MbRect(0, 1.1, 3, 3), pts));
  EXPECT_FALSE(MbTriangle(0, 1, 9, true).IntersectRect(MbRect(0, 0, 3, 3), pts));
  MbRect r(7, 7, 8, 8);
  MbTriangle(0, 1, 9, true).GetGabRect(r, pts);
  EXPECT_EQ(r.left, 7); // bad index: unchanged
  t.GetGabRect(r, pts);
  EXPECT_EQ(r.left, 0);
  // The old rectangle from 7 to 8 is replaced, not extended: otherwise right would stay 8.
  EXPECT_EQ(r.right, 2);
  EXPECT_EQ(r.top, 1);
}

TEST(Quadrangle, AgainstARectangleAndItsBox) {
  const SArray<MbFloatPoint3D> pts = Points({{0, 0, 5}, {2, 0, 5}, {0, 1, 5}, {2, 1, 5}});
  // The order 0, 1, 3, 2 walks round the outline; 0, 1, 2, 3 would cross itself.
  MbQuadrangle q(0, 1, 3, 2, true);
  EXPECT_TRUE(q.IntersectRect(MbRect(1.5, 0.9, 3, 3), pts));
  const SArray<MbFloatPoint3D> three = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // All indices are below 3, so it is the size of the array that is refused here.
  EXPECT_FALSE(MbQuadrangle(0, 1, 2, 0, true).IntersectRect(MbRect(0, 0, 1, 1), three)); // needs 4 points
  MbRect g(5, 5, 6, 6);
  MbQuadrangle(0, 1, 2, 0, true).GetGabRect(g, three);
  EXPECT_EQ(g.left, 5);
}
