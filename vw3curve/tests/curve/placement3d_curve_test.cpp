// The placement initialisers that follow a curve, on test curves.
#include <gtest/gtest.h>

#include "testkit/expect3d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"

using namespace testkit;

namespace {

const double kPi = 3.141592653589793;

} // namespace

// The straight (0, 0, 0) + t (2, 0, 0) and the unit circle of the xy plane, open on [0, 2 pi].

TEST(Placement3DOnCurve, NormalToTheCurveThroughAPoint) {
  TestStraight3D straight(MbCartPoint3D(0, 0, 0), MbVector3D(2, 0, 0), 0.0, 5.0);
  // Z along the tangent at the foot, X towards the point.
  MbPlacement3D n;
  n.Init(straight, MbCartPoint3D(3, 4, 0));
  ExpectPoint(n.origin, 3, 4, 0);
  ExpectVector(n.axisZ, 1, 0, 0);
  ExpectVector(n.axisX, 0, 1, 0);
  ExpectVector(n.axisY, 0, 0, 1);
  // On the curve the own axes take over: X (1, 0, 0) lies along the tangent, so Y.
  MbPlacement3D on;
  on.Init(straight, MbCartPoint3D(3, 0, 0));
  ExpectPoint(on.origin, 3, 0, 0);
  ExpectVector(on.axisZ, 1, 0, 0);
  ExpectVector(on.axisX, 0, 1, 0);
  MbPlacement3D degenerate; // every candidate along the tangent: nothing changes
  degenerate.axisX = degenerate.axisY = degenerate.axisZ = MbVector3D(1, 0, 0);
  degenerate.Init(straight, MbCartPoint3D(3, 0, 0));
  ExpectPoint(degenerate.origin, 0, 0, 0);
  ExpectVector(degenerate.axisY, 1, 0, 0);
}

TEST(Placement3DOnCurve, AtAParameterTowardsAPoint) {
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi);
  // X along the tangent, Y towards the point; the curve corrects t (-1 is clamped to the start
  // (1, 0, 0)).
  MbPlacement3D towards;
  towards.Init(MbCartPoint3D(1, 0, 5), circle, -1.0);
  ExpectPoint(towards.origin, 1, 0, 0);
  ExpectVector(towards.axisX, 0, 1, 0);
  ExpectVector(towards.axisY, 0, 0, 1);
  ExpectVector(towards.axisZ, 1, 0, 0);
  EXPECT_FALSE(towards.left);
  MbPlacement3D along(MbCartPoint3D(9, 9, 9));
  along.Init(MbCartPoint3D(1, 3, 0), circle, 0.0); // the point lies on the tangent line
  ExpectPoint(along.origin, 9, 9, 9);
}

TEST(Placement3DOnCurve, WithANormalTurnedAboutTheTangent) {
  TestStraight3D straight(MbCartPoint3D(0, 0, 0), MbVector3D(2, 0, 0), 0.0, 5.0);
  // The default Z turned by pi/2 about +x becomes -y; the placement may be its own source.
  MbPlacement3D turned;
  turned.Init(turned, kPi / 2, straight, 1.0);
  ExpectPoint(turned.origin, 2, 0, 0);
  ExpectVector(turned.axisZ, 0, -1, 0);
  ExpectVector(turned.axisX, 1, 0, 0);
  ExpectVector(turned.axisY, 0, 0, 1);
  MbPlacement3D side(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false);
  MbPlacement3D kept(side);
  kept.Init(side, 0.3, straight, 1.0); // a normal along the tangent
  ExpectPoint(kept.origin, 0, 0, 0);
  ExpectVector(kept.axisZ, 1, 0, 0);
}
