// Axes: a point and a unit direction.
#include <gtest/gtest.h>

#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"

using namespace testkit;

namespace {

// Pins down MbAxis3D as a line in space: when two axes count as one line, what projection on a
// placement leaves of an axis, and how turning, scaling, moving and a tape round trip treat its
// two parts. Several cases rest on the direction being brought back to unit length after a step
// that changes it.
const double kPi = 3.141592653589793;

} // namespace

TEST(Axis3D, ColinearAxesShareTheirLineEitherWay) {
  MbAxis3D a(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0));
  MbAxis3D b(MbCartPoint3D(5, 0, 0), MbVector3D(-1, 0, 0));
  EXPECT_TRUE(a.Colinear(b));
  EXPECT_FALSE(a.Colinear(MbAxis3D(MbCartPoint3D(5, 1e-3, 0), MbVector3D(-1, 0, 0))));
  // The origins differ by 1e-9 along the line itself, so the vector joining them is almost zero
  // and must not spoil the answer.
  EXPECT_TRUE(a.Colinear(MbAxis3D(MbCartPoint3D(1e-9, 0, 0), MbVector3D(1, 0, 0))));
}

TEST(Axis3D, TransformTakesTheDirectionAsAVector) {
  MbAxis3D y(MbCartPoint3D(), MbVector3D(0, 1, 0));
  MbMatrix3D mirror;
  mirror.Invert(0); // x -> -x
  y.Transform(mirror);
  ExpectVector(y.direction, 0, -1, 0, 0);
}

TEST(Axis3D, SetOnPlacementProjectsOriginAndDirection) {
  MbAxis3D up(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1));
  up.SetOnPlacement(MbPlacement3D());
  ExpectPoint(up.origin, 1, 2, 0, 0);
  ExpectVector(up.direction, 0, 0, 0, 0);
  // Without a direction the axis is only its origin: a distance, not NaN.
  EXPECT_EQ(up.DistanceToPoint(MbCartPoint3D(4, 6, 0)), 5.0);
  MbAxis3D slant(MbCartPoint3D(1, 2, 3), MbVector3D(1, 0, 1));
  slant.SetOnPlacement(MbPlacement3D());
  // (1, 0, 1) loses its Z part and is brought back to unit length, so X is 1 and not 0.707.
  ExpectVector(slant.direction, 1, 0, 0, 1e-15);
}

TEST(Axis3D, ProjectionDistanceAndComplanar) {
  MbAxis3D line(MbCartPoint3D(1, 1, 0), MbCartPoint3D(1, 3, 0));
  MbCartPoint3D foot;
  // The result is the position of the foot along the axis, 5 - 1 = 4, not the distance to the
  // point, which is 3.
  EXPECT_NEAR(line.PointProjection(MbCartPoint3D(4, 5, 0), foot), 4, 1e-15);
  ExpectPoint(foot, 1, 5, 0, 1e-15);
  EXPECT_NEAR(line.DistanceToPoint(MbCartPoint3D(4, 5, 4)), 5, 1e-15);
  EXPECT_TRUE(line.Complanar(MbPlacement3D()));
  EXPECT_FALSE(line.Complanar(MbPlacement3D(MbCartPoint3D(0, 0, 1e-6))));
  EXPECT_FALSE(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 1, 1)).Complanar(MbPlacement3D()));
}

TEST(Axis3D, RotateScaleAndMove) {
  MbAxis3D r(MbCartPoint3D(2, 0, 0), MbVector3D(1, 0, 0));
  r.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), kPi / 2);
  ExpectPoint(r.origin, 0, 2, 0, 1e-15);
  ExpectVector(r.direction, 0, 1, 0, 1e-15);
  // Scaling multiplies the origin, 2 * 3 = 6, while the direction (0, 3, 0) returns to unit
  // length.
  r.Scale(1, 3, 1);
  ExpectPoint(r.origin, 0, 6, 0, 1e-14);
  ExpectVector(r.direction, 0, 1, 0, 1e-15);
  r.Move(MbVector3D(1, 0, 0));
  ExpectPoint(r.origin, 1, 6, 0, 1e-14);
}

TEST(Axis3D, Record) {
  MbAxis3D axis(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 2));
  writer wa;
  wa << axis;
  reader ra(wa.Bytes().data(), wa.Bytes().size());
  MbAxis3D axisBack;
  ra >> axisBack;
  EXPECT_TRUE(axisBack.Colinear(axis));
  ExpectVector(axisBack.direction, 0, 0, 1, 0);
}
