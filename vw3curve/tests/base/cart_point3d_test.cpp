// Cartesian points in space.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/homogeneous3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"

using namespace testkit;

namespace {

// Fixes the conventions of MbCartPoint3D that other code can depend on: strict comparison at
// epsilon, row vectors in transforms, right-handed rotation and the byte form of a record. Points
// and vectors are run through the same matrix, axis or placement side by side, because the offset
// applies to points alone. Degenerate input, such as a depth or a distance near zero, must leave
// the point as it was.
const double kPi = 3.141592653589793;

// Appends the bytes of v in memory order, so that a test can build a record by hand in a form the
// writer does not produce.
void AppendDouble(std::vector<uint8_t>& bytes, double v) {
  uint8_t b[8];
  std::memcpy(b, &v, 8); // the stream is little-endian, as is this machine
  bytes.insert(bytes.end(), b, b + 8);
}

} // namespace

// The containers copy items as bytes; every value type must allow it.
static_assert(std::is_trivially_copyable<MbCartPoint3D>::value, "");
static_assert(std::is_trivially_copyable<MbMatrix3D>::value, "");
static_assert(std::is_trivially_copyable<MbAxis3D>::value, "");
static_assert(std::is_trivially_copyable<MbPlacement3D>::value, "");
// 3 and 16 doubles exactly: a virtual function or one more member would change the size and fail
// here.
static_assert(sizeof(MbCartPoint3D) == 24 && sizeof(MbMatrix3D) == 128, "");

TEST(CartPoint3D, EqualityIsStrictAtEpsilon) {
  const double eps = Math3D::epsilon;
  const MbCartPoint3D o;
  EXPECT_FALSE(o == MbCartPoint3D(eps, 0, 0));
  EXPECT_FALSE(o == MbCartPoint3D(0, 0, -eps));
  EXPECT_TRUE(o == MbCartPoint3D(eps / 2, -eps / 2, eps / 2));
  EXPECT_TRUE(MbVector3D() == MbVector3D(0, eps / 2, 0));
  EXPECT_FALSE(MbVector3D() == MbVector3D(0, eps, 0));
}

TEST(CartPoint3D, TransformIsRowVectorTimesMatrixWithOffset) {
  MbMatrix3D m;
  // The elements run from 1 to 16 row by row, all different, so a swapped row and column shows in
  // the result.
  double v = 1.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.el[i][j] = v++;
  MbCartPoint3D p(1, -2, 3);
  p.Transform(m);
  // (1, -2, 3, 1) times the rows; column 3 ignored, no division.
  ExpectPoint(p, 1 * 1 - 2 * 5 + 3 * 9 + 13, 1 * 2 - 2 * 6 + 3 * 10 + 14, 1 * 3 - 2 * 7 + 3 * 11 + 15);
  // A vector leaves out the last row: x is 1 - 10 + 27 = 18, where the point gets 18 + 13 = 31.
  MbVector3D w(1, -2, 3);
  w.Transform(m);
  ExpectVector(w, 1 * 1 - 2 * 5 + 3 * 9, 1 * 2 - 2 * 6 + 3 * 10, 1 * 3 - 2 * 7 + 3 * 11);
  MbCartPoint3D q(MbCartPoint3D(1, -2, 3), m);
  EXPECT_EQ(q.x, p.x);
}

TEST(CartPoint3D, PerspectiveProjection) {
  MbCartPoint3D p(1, 2, -10);
  // The factor is 5 / 10 = 0.5, so (1, 2) becomes (0.5, 1). Below, a depth of 1e-11 is too near
  // zero to divide by and nothing changes.
  p.Perspective(5);
  ExpectPoint(p, 0.5, 1, 10);
  MbCartPoint3D q(1, 2, 1e-11);
  q.Perspective(5);
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, 2);
  EXPECT_EQ(q.z, 1e-11);
}

TEST(CartPoint3D, RotateIsRightHandedAboutTheAxisLine) {
  MbAxis3D axis(MbCartPoint3D(1, 0, 0), MbVector3D(0, 0, 3)); // direction normalised by the axis
  MbCartPoint3D p(2, 0, 5);
  p.Rotate(axis, kPi / 2);
  ExpectPoint(p, 1, 1, 5);
  MbCartPoint3D onAxis(1, 0, 7);
  onAxis.Rotate(axis, 1.0);
  ExpectPoint(onAxis, 1, 0, 7);
  // The vector rotation ignores the axis origin.
  MbVector3D v(1, 0, 0);
  v.Rotate(axis, kPi / 2);
  ExpectVector(v, 0, 1, 0);
}

TEST(CartPoint3D, MoveAlongLine) {
  MbCartPoint3D p(0, 0, 0);
  p.MoveAlongLine(MbCartPoint3D(0, 4, 0), 1);
  ExpectPoint(p, 0, 1, 0);
  // The step is a length, not a fraction of the way; a negative one goes away from the target, 1 -
  // 2 = -1.
  p.MoveAlongLine(MbCartPoint3D(0, 4, 0), -2);
  ExpectPoint(p, 0, -1, 0);
  MbCartPoint3D q(1, 1, 1);
  // The target is only 1e-11 away, which gives no usable direction, so the point stays where it
  // is.
  q.MoveAlongLine(MbCartPoint3D(1, 1, 1 + 1e-11), 5);
  EXPECT_EQ(q.z, 1);
}

TEST(CartPoint3D, PointOfAPlacementPlane) {
  MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false);
  MbCartPoint3D p(MbCartPoint(2, 5), pl);
  ExpectPoint(p, 1 - 5, 2 + 2, 3); // X = (0,1,0), Y = Z x X = (-1,0,0)
  MbVector3D v;
  v.Init(MbVector(2, 5), pl);
  ExpectVector(v, -5, 2, 0);
}

TEST(CartPoint3D, HomogeneousAssignmentKeepsWeightedCoordinates) {
  MbHomogeneous3D h(MbCartPoint3D(1, 2, 3), 2);
  MbCartPoint3D p;
  p = h;
  ExpectPoint(p, 2, 4, 6);
}

TEST(CartPoint3D, RecordVersionGate) {
  // Below 0x05700000 a point record starts with three single bytes that are dropped.
  std::vector<uint8_t> old = {'a', 'b', 'c'};
  AppendDouble(old, 1.5);
  AppendDouble(old, -2.5);
  AppendDouble(old, 3.25);
  {
    // With a version passed in, the bytes start at the record itself; without one, as at the end
    // of this test, the writer's header comes first.
    reader r(old.data(), old.size(), 0x05700000 - 1);
    MbCartPoint3D p;
    r >> p;
    ExpectPoint(p, 1.5, -2.5, 3.25, 0);
    EXPECT_TRUE(r.Good());
  }
  {
    // From 0x05700000 on the doubles come at once.
    std::vector<uint8_t> cur(old.begin() + 3, old.end());
    reader r(cur.data(), cur.size(), 0x05700000);
    MbCartPoint3D p;
    r >> p;
    ExpectPoint(p, 1.5, -2.5, 3.25, 0);
  }
  // The writer never writes the bytes: three doubles after the header.
  writer w;
  w << MbCartPoint3D(1.5, -2.5, 3.25);
  ASSERT_EQ(w.Bytes().size(), tapeHeaderSize + 24);
  reader r(w.Bytes().data(), w.Bytes().size());
  MbCartPoint3D back;
  r >> back;
  ExpectPoint(back, 1.5, -2.5, 3.25, 0);
}
