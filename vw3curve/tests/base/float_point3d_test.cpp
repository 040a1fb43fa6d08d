// Single-precision points of display data.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/matrix3d.h"

using namespace testkit;

namespace {

const double kPi = 3.141592653589793;

} // namespace

// The containers copy items as bytes.
static_assert(std::is_trivially_copyable<MbFloatPoint3D>::value && sizeof(MbFloatPoint3D) == 12, "");

TEST(FloatPoint3D, OperationsComputeInDoubleAndRound) {
  MbMatrix3D m;
  m.Move(0.5, 0, 0);
  m.Rotate(2, kPi / 2);
  MbFloatPoint3D p(1.0, 0.0, 0.0);
  p.Transform(m); // (1.5, 0, 0) then turned: (0, 1.5, 0)
  // The turn leaves a residue of about 1.5 * cos(kPi / 2) here rather than a plain zero, hence the
  // tolerance.
  EXPECT_NEAR(p.x, 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(p.y, 1.5f);
  MbFloatPoint3D v(1.0, 0.0, 0.0);
  v.TransformAsVector(m); // no offset
  EXPECT_FLOAT_EQ(v.y, 1.0f);
  MbAxis3D axis(MbCartPoint3D(0, 1, 0), MbVector3D(0, 0, 1));
  MbFloatPoint3D q(1.0, 1.0, 2.0);
  // The axis passes through (0, 1, 0), so the half turn takes the offset (1, 0, 2) to (-1, 0, 2)
  // and the point to (-1, 1, 2).
  q.Rotate(axis, kPi);
  EXPECT_NEAR(q.x, -1.0f, 1e-6f);
  EXPECT_NEAR(q.y, 1.0f, 1e-6f);
  MbFloatPoint3D w(1.0, 1.0, 2.0);
  // As a vector the triple ignores the axis origin and becomes (-1, -1, 2), so the sign of y tells
  // the two calls apart.
  w.RotateAsVector(axis, kPi);
  EXPECT_NEAR(w.y, -1.0f, 1e-6f);
  EXPECT_EQ(MbFloatPoint3D(MbCartPoint3D(0.1, 0, 0)).x, 0.1f);
}
