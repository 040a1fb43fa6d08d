// Homogeneous points in space.
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/homogeneous3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/vector3d.h"

using namespace testkit;

// The containers copy items as bytes.
static_assert(std::is_trivially_copyable<MbHomogeneous3D>::value, "");

TEST(Homogeneous3D, WeightsAndFullTransform) {
  MbHomogeneous3D h;
  h.Set(MbCartPoint3D(1, 2, 3), 2);
  EXPECT_EQ(h.x, 2);
  EXPECT_EQ(h.w, 2);
  h.w = 4;
  h.Set(MbCartPoint3D(1, 1, 1)); // keeps w
  EXPECT_EQ(h.z, 4);
  MbCartPoint3D p;
  h.GetCartPoint(p);
  ExpectPoint(p, 1, 1, 1, 0);

  // The fourth column takes part: a projective matrix changes the weight.
  MbMatrix3D m;
  m.el[2][3] = 1;                               // w' = z + w
  m.el[3][0] = 5;                               // offset times w
  MbHomogeneous3D g(MbCartPoint3D(1, 2, 3), 2); // (2, 4, 6, 2)
  g.Transform(m);
  EXPECT_EQ(g.x, 2 + 5 * 2);
  EXPECT_EQ(g.y, 4);
  EXPECT_EQ(g.w, 6 + 2);
}

TEST(Homogeneous3D, ZeroWeightLeavesThePointUnchanged) {
  MbHomogeneous3D h(1, 2, 3, 0);
  MbCartPoint3D p(7, 8, 9);
  h.GetCartPoint(p);
  ExpectPoint(p, 7, 8, 9, 0);
}

TEST(Homogeneous3D, RecordFollowsAVectorRecord) {
  writer w(0x05000000); // no version gate for vectors and homogeneous points
  w << MbVector3D(1, 2, 3) << MbHomogeneous3D(4, 5, 6, 0.5);
  ASSERT_EQ(w.Bytes().size(), tapeHeaderSize + 24 + 32);
  reader r(w.Bytes().data(), w.Bytes().size());
  MbVector3D v;
  MbHomogeneous3D h;
  r >> v >> h;
  ExpectVector(v, 1, 2, 3, 0);
  EXPECT_EQ(h.x, 4);
  EXPECT_EQ(h.y, 5);
  EXPECT_EQ(h.z, 6);
  EXPECT_EQ(h.w, 0.5);
  EXPECT_TRUE(r.Good());
}
