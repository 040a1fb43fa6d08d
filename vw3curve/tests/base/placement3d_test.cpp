// Axes and placements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"

using namespace testkit;

namespace {

const double kPi = 3.141592653589793;

// Checks what the initialisers promise: unit axes at right angles, Y equal to Z x X (reversed when
// left-handed), and a flag that agrees with the axes. The operator | is the cross product and *
// between vectors the dot product.
void ExpectNormalState(const MbPlacement3D& pl) {
  EXPECT_TRUE(pl.IsUnit());
  EXPECT_TRUE(pl.IsOrtogonal(1e-14));
  MbVector3D y = pl.axisZ | pl.axisX;
  if (pl.left) y = -y;
  ExpectVector(pl.axisY, y.x, y.y, y.z, 1e-14);
  // The sign of (X x Y) . Z gives the handedness from the axes alone, so a stale flag is caught
  // here.
  EXPECT_EQ(pl.left, ((pl.axisX | pl.axisY) * pl.axisZ) < 0);
}

// A placement in general position.
MbPlacement3D Oblique() {
  return MbPlacement3D(MbCartPoint3D(1, -2, 0.5), MbVector3D(1, 2, 2), MbVector3D(0.3, 1, -0.7), false);
}

} // namespace

// With only Z given, X is a coordinate direction away from Z and Y follows as Z x X. For Z = (0,
// 0, 1) this makes X = (0, 1, 0) and Y = (-1, 0, 0), so X is not the global x axis.
TEST(Placement3D, FromZAloneTakesAnAxisOffZForX) {
  const MbCartPoint3D o;
  MbPlacement3D a(o, MbVector3D(0, 0, 1), false);
  ExpectVector(a.axisX, 0, 1, 0, 0);
  ExpectVector(a.axisY, -1, 0, 0, 0);
  MbPlacement3D b(o, MbVector3D(0, 1, 0), false);
  ExpectVector(b.axisX, 1, 0, 0, 0);
  ExpectVector(b.axisY, 0, 0, -1, 0);
}

// Which axis is reversed depends on the input: the axes that the caller gives are kept, and the
// one computed last takes the sign.
TEST(Placement3D, LeftHandedReversesTheAxisMadeLast) {
  const MbCartPoint3D o;
  // From Z and X, left-handed: Y reversed.
  MbPlacement3D l(o, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), true);
  ExpectVector(l.axisY, 0, -1, 0, 0);
  // Normal follows X x Y, not axisZ. In a left-handed placement the two are opposite: here axisZ
  // is (0, 0, 1) and the normal is (0, 0, -1).
  ExpectVector(l.Normal(), 0, 0, -1, 0);
  EXPECT_TRUE(l.left);
  ExpectNormalState(l);
  // From three points, left-handed: Z reversed.
  MbPlacement3D t(o, MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0), true);
  // The three points fix X and Y, so X x Y = (0, 0, 1) is what gets reversed.
  ExpectVector(t.axisY, 0, 1, 0, 0);
  ExpectVector(t.axisZ, 0, 0, -1, 0);
  EXPECT_TRUE(t.left);
}

TEST(Placement3D, InitAtAPointBecomesRightHanded) {
  MbPlacement3D l(MbCartPoint3D(), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), true);
  // Init with a point alone does not just move the origin: it also puts the reversed Y back and
  // clears the flag.
  l.Init(MbCartPoint3D(1, 1, 1));
  ExpectVector(l.axisY, 0, 1, 0, 0);
  EXPECT_FALSE(l.left);
  ExpectPoint(l.origin, 1, 1, 1, 0);
}

TEST(Placement3D, InitialisersReachTheNormalState) {
  const MbCartPoint3D o;
  ExpectNormalState(Oblique());
  MbPlacement3D pts(MbCartPoint3D(1, 1, 1), MbCartPoint3D(3, 2, 1), MbCartPoint3D(0, 4, 2), false);
  ExpectNormalState(pts);
  // X runs from the first point to the second, (2, 1, 0) divided by its length. The third point
  // only fixes the side on which Y lies.
  ExpectVector(pts.axisX, 2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0, 1e-15);
  MbPlacement3D xz;
  // X keeps its direction and Z gives way: the part of (1, 0, 3) along X is dropped, leaving (0,
  // 0, 1).
  xz.InitXZ(o, MbVector3D(2, 0, 0), MbVector3D(1, 0, 3));
  ExpectVector(xz.axisZ, 0, 0, 1, 0);
  ExpectVector(xz.axisY, 0, 1, 0, 0);
  // This constructor takes X and Y first and the origin last. X is (0, 1, 0), the rest of (1, 1,
  // 0) across it gives Y = (1, 0, 0), and Z = X x Y = (0, 0, -1).
  MbPlacement3D xy(MbVector3D(0, 2, 0), MbVector3D(1, 1, 0), o);
  ExpectVector(xy.axisY, 1, 0, 0, 0);
  ExpectVector(xy.axisZ, 0, 0, -1, 0);
  EXPECT_FALSE(xy.left);
}

// Writing an axis field directly does not update the flag; CalculateOrientation derives it again
// from the axes. SetRight makes left-handed axes right-handed by reversing Z, and then clears the
// flag.
TEST(Placement3D, CalculateOrientationAndSetRightLookAtTheAxes) {
  MbPlacement3D p;
  p.axisZ = -p.axisZ; // (X x Y) . Z < 0
  p.CalculateOrientation();
  EXPECT_TRUE(p.left);
  MbPlacement3D q = p;
  q.left = false; // SetRight does not look at the flag, only at the axes
  q.SetRight();
  ExpectVector(q.axisZ, 0, 0, 1, 0);
  EXPECT_FALSE(q.left);
  MbPlacement3D r;
  r.left = true;
  r.SetRight(); // right-handed axes: nothing, not even the flag
  EXPECT_TRUE(r.left);
}

// Invert keeps X and reverses Y. For the unchanged flag to stay true to the axes, Z has to reverse
// as well. The optional matrix receives the map from old to new plane coordinates, which is
// diagonal with 1, -1, 1.
TEST(Placement3D, InvertKeepsThePointsWithTheSecondCoordinateNegated) {
  MbPlacement3D inv = Oblique();
  MbMatrix m2;
  inv.Invert(&m2);
  MbPlacement3D orig = Oblique();
  ExpectVector(inv.axisX, orig.axisX.x, orig.axisX.y, orig.axisX.z, 0);
  ExpectVector(inv.axisY, -orig.axisY.x, -orig.axisY.y, -orig.axisY.z, 0);
  EXPECT_EQ(inv.left, orig.left);
  EXPECT_EQ(m2.el[1][1], -1.0);
  EXPECT_EQ(m2.el[0][0], 1.0);
  EXPECT_EQ(m2.el[2][2], 1.0);
  // A point keeps its place: (u, v) of the old placement is (u, -v) of the new one.
  MbCartPoint3D a, b;
  orig.PointOn(0.3, 0.7, a);
  inv.PointOn(0.3, -0.7, b);
  ExpectPoint(b, a.x, a.y, a.z, 1e-15);
  // A null pointer is accepted when the 2D matrix is not wanted. A second Invert restores the axes
  // exactly.
  inv.Invert(nullptr);
  ExpectVector(inv.axisY, orig.axisY, 0);
  ExpectVector(inv.axisZ, orig.axisZ, 0);
}

// Any map with a negative determinant must switch the flag, whether it comes as a matrix or as
// scale factors: 2 * 2 * -1 is below zero.
TEST(Placement3D, MirrorsTurnTheFlag) {
  MbMatrix3D mirror;
  mirror.Invert(0);
  MbPlacement3D tr = Oblique();
  tr.Transform(mirror);
  EXPECT_TRUE(tr.left);
  MbPlacement3D sc = Oblique();
  sc.Scale(2, 2, -1);
  EXPECT_TRUE(sc.left);
  // The axes are not made unit again after scaling, so code that receives a placement cannot
  // assume unit axes.
  EXPECT_GT(sc.axisX.Length2(), 1.0);
}

TEST(Placement3D, MatricesFromAndIntoAreInverses) {
  const MbPlacement3D pl = Oblique();
  MbMatrix3D from = pl.GetMatrixFrom(), into = pl.GetMatrixInto();
  // With row vectors the left factor acts first: into takes a point to local coordinates and from
  // takes it back.
  EXPECT_TRUE(IsEqualMatrices(into * from, MbMatrix3D(), 1e-14));
  MbCartPoint3D p;
  // A point at (2, 3) in the plane has the local coordinates (2, 3, 0).
  pl.PointOn(2, 3, p);
  MbCartPoint3D local(p);
  local.Transform(into);
  ExpectPoint(local, 2, 3, 0, 1e-14);
  MbPlacement3D back;
  back.Init(from);
  EXPECT_TRUE(back.Colinear(pl));
  MbMatrix3D sing;
  MbPlacement3D flat;
  // Without a Z axis the three axes span no volume and have no inverse; the result is then the
  // unit matrix.
  flat.axisZ = MbVector3D();
  flat.GetMatrixInto(sing);
  EXPECT_TRUE(sing.IsSingle());
}

// PointInto and VectorInto against the inverse matrix of GetMatrixInto, and against the point
// rebuilt from the local coordinates, on seeded random placements of every kind the fields can
// hold: orthonormal either hand, scaled, oblique, and mapped by a general matrix.
TEST(Placement3D, PointIntoAgreesWithTheInverseMatrix) {
  // The fixed seed makes every run use the same placements, so the n printed by a failure can be
  // reproduced.
  std::mt19937 rng(145);
  std::uniform_real_distribution<double> c(-5.0, 5.0), f(0.2, 4.0);
  auto vec = [&] { return MbVector3D(c(rng), c(rng), c(rng)); };
  for (int n = 0; n < 400; ++n) {
    MbPlacement3D pl(MbCartPoint3D(c(rng), c(rng), c(rng)), vec(), vec(), n % 2 == 1);
    // The remainder picks the kind: 0 keeps the placement as built, 1 scales it with one negative
    // factor, 2 replaces its axes by two random directions, and 3 maps it by a random linear map.
    switch (n % 4) {
    case 1:
      pl.Scale(f(rng), -f(rng), f(rng));
      break;
    case 2:
      pl.InitXY(pl.origin, vec(), vec(), false);
      break;
    case 3: {
      MbMatrix3D m;
      // Only the 3 x 3 part is filled, so the map has no offset and its last column stays (0, 0,
      // 0, 1).
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.el[i][j] = c(rng);
      pl.Transform(m);
      break;
    }
    default:
      break;
    }
    const MbMatrix3D into = pl.GetMatrixInto();
    // The product of the axis lengths over the volume they span is 1 for perpendicular axes and
    // grows as they come close to one plane. Two unit axes at 45 degrees with a third across them
    // give about 1.41. The tolerances grow with it, because the inverse loses accuracy in the same
    // way.
    const double scale = pl.axisX.Length() * pl.axisY.Length() * pl.axisZ.Length() /
                         std::fabs(pl.axisX * (pl.axisY | pl.axisZ));
    for (int k = 0; k < 5; ++k) {
      const MbCartPoint3D p(c(rng), c(rng), c(rng));
      MbCartPoint3D fast(p), general(p);
      pl.PointInto(fast);
      general.Transform(into);
      const double tol = Math3D::lengthEpsilon * scale * (1.0 + p.DistanceToPoint(pl.origin));
      EXPECT_NEAR(fast.x, general.x, tol) << n;
      EXPECT_NEAR(fast.y, general.y, tol) << n;
      EXPECT_NEAR(fast.z, general.z, tol) << n;
      // This check does not depend on the matrix: the local coordinates, multiplied by the axes
      // and added to the origin, must give the point again.
      const MbCartPoint3D back = pl.origin + pl.axisX * fast.x + pl.axisY * fast.y + pl.axisZ * fast.z;
      EXPECT_LT(back.DistanceToPoint(p), Math3D::lengthEpsilon * (1.0 + p.DistanceToPoint(pl.origin))) << n;
      // A vector ignores the origin, so its tolerance depends on its own length and not on a
      // distance.
      MbVector3D w = vec(), wFast(w), wGeneral(w);
      pl.VectorInto(wFast);
      wGeneral.Transform(into);
      EXPECT_LT((wFast - wGeneral).Length(), Math3D::lengthEpsilon * scale * (1.0 + w.Length())) << n;
    }
  }
}

// For singular axes both ways leave the point alone, and even the origin is not subtracted, which
// would have given (3, -7, 3). PointInto must agree here with the unit matrix that GetMatrixInto
// returns.
TEST(Placement3D, PointIntoLeavesPointsOfSingularAxes) {
  MbPlacement3D flat(MbCartPoint3D(1, 2, 3));
  flat.axisZ = MbVector3D();
  MbCartPoint3D p(4, -5, 6), q(p);
  flat.PointInto(p);
  q.Transform(flat.GetMatrixInto());
  ExpectPoint(p, 4, -5, 6, 0.0);
  ExpectPoint(q, 4, -5, 6, 0.0);
  MbVector3D w(1, 2, 3);
  flat.VectorInto(w);
  EXPECT_EQ(w.x, 1.0);
  EXPECT_EQ(w.y, 2.0);
  EXPECT_EQ(w.z, 3.0);
}

TEST(Placement3D, MatrixToPlaceTakesLocalCoordinatesAcross) {
  const MbPlacement3D pl = Oblique();
  MbCartPoint3D p;
  pl.PointOn(2, 3, p);
  const MbPlacement3D other(MbCartPoint3D(4, 0, 1), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), true);
  MbMatrix3D to;
  pl.GetMatrixToPlace(other, to);
  // The local coordinates (2, 3, 0) go straight from one placement to the other, while check takes
  // the long way through the point in space. The target is left-handed, so its orientation is
  // covered too.
  MbCartPoint3D inOther(MbCartPoint3D(2, 3, 0));
  inOther.Transform(to);
  MbCartPoint3D check(p);
  check.Transform(other.GetMatrixInto());
  ExpectPoint(inOther, check.x, check.y, check.z, 1e-13);
}

// The record is four triples of 8-byte doubles, 96 bytes after the header. There is no room in it
// for the flag, so reading has to find the handedness from the axes.
TEST(Placement3D, Record) {
  // Origin, then X, Y, Z; a left-handed placement comes back left-handed.
  const MbPlacement3D other(MbCartPoint3D(4, 0, 1), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), true);
  writer w;
  w << other;
  ASSERT_EQ(w.Bytes().size(), tapeHeaderSize + 4 * 24);
  double x1;
  // X begins 24 bytes after the header, behind the origin. memcpy is used because the address need
  // not be aligned for a double.
  std::memcpy(&x1, w.Bytes().data() + tapeHeaderSize + 24, 8);
  EXPECT_EQ(x1, other.axisX.x);
  reader r(w.Bytes().data(), w.Bytes().size());
  MbPlacement3D read;
  r >> read;
  EXPECT_TRUE(read.left);
  EXPECT_TRUE(read.Colinear(other));
  ExpectVector(read.axisZ, other.axisZ.x, other.axisZ.y, other.axisZ.z, 0);
  // An old stream adds the point record's three bytes before the origin only.
  std::vector<uint8_t> old = {1, 2, 3};
  // The header is left out of the copy, so the three extra bytes stand directly before the origin.
  old.insert(old.end(), w.Bytes().begin() + tapeHeaderSize, w.Bytes().end());
  reader ro(old.data(), old.size(), 0x05600000);
  MbPlacement3D readOld;
  ro >> readOld;
  EXPECT_TRUE(readOld.Colinear(other));
  EXPECT_TRUE(ro.Good());
}

TEST(Placement3D, VectorProjectionOnObliqueAxes) {
  const MbCartPoint3D o;
  // (h, h, 0) is a unit vector at 45 degrees to X. InitXY keeps that angle instead of making Y
  // perpendicular.
  const double h = std::sqrt(0.5);
  MbPlacement3D unit;
  unit.InitXY(o, MbVector3D(1, 0, 0), MbVector3D(h, h, 0), false);
  ExpectVector(unit.axisZ, 0, 0, 1, 1e-15);
  EXPECT_NEAR(unit.axisX * unit.axisY, h, 1e-15); // 45 degrees kept
  double u, v;
  // The coordinates of X + Y are 1 and 1 only if the angle between the axes is taken into account;
  // plain dot products would give about 1.71 for both.
  unit.VectorProjection(unit.axisX + unit.axisY, u, v);
  EXPECT_NEAR(u, 1, 1e-14);
  EXPECT_NEAR(v, 1, 1e-14);

  MbPlacement3D scaled;
  scaled.InitXY(o, MbVector3D(2, 0, 0), MbVector3D(1, 1, 0), false);
  scaled.VectorProjection(MbVector3D(1, 1, 0), u, v);
  EXPECT_NEAR(u, 0.25 / 0.9375, 1e-15);
  EXPECT_NEAR(v, 0.875 / 0.9375, 1e-15);

  const MbPlacement3D pl = Oblique();
  // The part along Z, 7 here, drops out of the projection.
  pl.PointProjection(pl.origin + pl.axisX * 2 + pl.axisY * -3 + pl.axisZ * 7, u, v);
  EXPECT_NEAR(u, 2, 1e-14);
  EXPECT_NEAR(v, -3, 1e-14);
  // The step along X does not change the distance from the plane.
  EXPECT_NEAR(pl.DistanceToPoint(pl.origin + pl.axisZ * 7 + pl.axisX), 7, 1e-14);
}

TEST(Placement3D, PointRelative) {
  const MbPlacement3D pl;
  struct Case {
    MbCartPoint3D p;
    // The side is 1 above the plane, where Z points, -1 below it and 0 on it.
    int side;
  } cases[] = {
      {{0.1, 0.2, 1e-7}, 0},   {{0.1, 0.2, 1e-5}, 1},
      {{0.1, 0.2, -1e-5}, -1}, {{1000, 0, 1e-4}, 0}, // far away the cosine decides
      {{1000, 0, 1e-2}, 1},
  };
  // Near the origin a height of 1e-7 counts as on the plane and 1e-5 does not. At a distance of
  // 1000 a height of 1e-4 still counts as on it, its ratio to the distance being 1e-7, while 1e-2
  // gives 1e-5 and lies above.
  for (const Case& c : cases) EXPECT_EQ(pl.PointRelative(c.p), c.side) << c.p.x << " " << c.p.z;
}

// True angles lie between 0 and pi, so -pi can mark a zero normal without being mistaken for a
// result.
TEST(Placement3D, AngleBetweenNormals) {
  MbPlacement3D a, b;
  EXPECT_EQ(a.Angle(b), 0.0);
  b.axisZ = -b.axisZ;
  EXPECT_NEAR(a.Angle(b), kPi, 1e-15);
  MbPlacement3D z;
  z.axisZ = MbVector3D();
  EXPECT_EQ(a.Angle(z), -kPi);
  // Despite its name this does not return radians: a vector at 45 degrees gives 0.707, not 0.785.
  // A zero vector gives 0.
  EXPECT_NEAR(a.GetNormalAngle(MbVector3D(1, 0, 1)), std::sqrt(0.5), 1e-15);
  EXPECT_EQ(a.GetNormalAngle(MbVector3D()), 0.0);
}

// Complanar compares only the planes, whatever the X directions are. Colinear also needs the axes
// to agree, but lets the origin slide within the plane.
TEST(Placement3D, ComplanarAndColinear) {
  MbPlacement3D a, b;
  b.axisZ = -b.axisZ;
  // Complanar: opposite normals count; the origins must lie in one plane.
  EXPECT_TRUE(a.Complanar(b));
  MbPlacement3D shifted(MbCartPoint3D(5, 7, 0));
  EXPECT_TRUE(a.Complanar(shifted));
  EXPECT_TRUE(a.Colinear(shifted));
  // A lift of 1e-6 along the normal is already enough to make the planes differ.
  MbPlacement3D lifted(MbCartPoint3D(0, 0, 1e-6));
  EXPECT_FALSE(a.Complanar(lifted));
  MbPlacement3D turned(MbCartPoint3D(), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false);
  EXPECT_TRUE(a.Complanar(turned));
  EXPECT_FALSE(a.Colinear(turned));
  // Z and X are the same as in a; only the reversed Y makes the difference.
  MbPlacement3D leftOne(MbCartPoint3D(), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), true);
  EXPECT_FALSE(a.Colinear(leftOne));
}

// The axis may run with or against the normal. On success its origin is projected to (u, v); for a
// slanted axis the result is false and u keeps its value.
TEST(Placement3D, OrtogonalAxisProjectsItsOrigin) {
  MbPlacement3D a;
  double u = 9, v = 9;
  EXPECT_TRUE(a.Ortogonal(MbAxis3D(MbCartPoint3D(2, 3, 4), MbVector3D(0, 0, -1)), u, v));
  EXPECT_EQ(u, 2);
  EXPECT_EQ(v, 3);
  u = v = 9;
  EXPECT_FALSE(a.Ortogonal(MbAxis3D(MbCartPoint3D(2, 3, 4), MbVector3D(0, 1, 1)), u, v));
  EXPECT_EQ(u, 9);
}

// A step in a parameter moves a point by the step times the axis length, so the epsilon is divided
// by that length: an axis of length 4 gives a quarter. A zero axis falls back to metricEpsilon
// instead of dividing by zero.
TEST(Placement3D, AxisEpsilonsFollowTheAxisLengths) {
  MbPlacement3D far(MbCartPoint3D(1, 2, 3));
  EXPECT_NEAR(far.GetXEpsilon(), Math3D::metricEpsilon, 1e-24);
  far.axisX *= 4;
  EXPECT_NEAR(far.GetXEpsilon(), Math3D::metricEpsilon / 4, 1e-24);
  far.axisY *= 0;
  EXPECT_EQ(far.GetYEpsilon(), Math3D::metricEpsilon);
}

TEST(Placement3D, LineIntersectionPoint) {
  const MbPlacement3D pl;
  // The nines are marks that show whether a failed call has written to its outputs.
  MbCartPoint3D q(9, 9, 9);
  double t = 9;
  MbVector3D dir(1, 0, 0);
  EXPECT_FALSE(pl.LineIntersectionPoint(MbCartPoint3D(0, 0, 1), dir, q, t)); // parallel, off the plane
  ExpectPoint(q, 9, 9, 9, 0);
  EXPECT_EQ(t, 9);
  EXPECT_TRUE(pl.LineIntersectionPoint(MbCartPoint3D(3, 4, 0), dir, q, t)); // in the plane
  ExpectPoint(q, 3, 4, 0, 0);
  EXPECT_EQ(t, 0);
  // From z = 4 a direction with z = -2 needs t = 4 / 2 = 2 and arrives at (2, 2, 0). The parameter
  // counts lengths of the given direction, which is not made unit first.
  MbVector3D slant(1, 1, -2);
  EXPECT_TRUE(pl.LineIntersectionPoint(MbCartPoint3D(0, 0, 4), slant, q, t));
  EXPECT_EQ(t, 2);
  ExpectPoint(q, 2, 2, 0, 1e-15);
  EXPECT_EQ(q.z, 0.0);
}

// The point slides along the given direction instead of dropping straight down: (0, 0, 4) lands at
// (2, 2), where a perpendicular projection would give (0, 0). A direction parallel to the plane
// fails and leaves u as it was.
TEST(Placement3D, DirectPointProjectionAlongADirection) {
  const MbPlacement3D pl;
  MbVector3D slant(1, 1, -2);
  double u = 9, v = 9;
  EXPECT_FALSE(pl.DirectPointProjection(MbCartPoint3D(0, 0, 1), MbVector3D(1, 1, 0), u, v));
  EXPECT_EQ(u, 9);
  EXPECT_TRUE(pl.DirectPointProjection(MbCartPoint3D(0, 0, 4), slant, u, v));
  EXPECT_NEAR(u, 2, 1e-15);
  EXPECT_NEAR(v, 2, 1e-15);
}

// The direction is the cross product of the two normals made unit, here (0, 0, 1) x (1, 0, 0) =
// (0, 1, 0), so exchanging the planes would reverse it.
TEST(Placement3D, PlanesIntersectionIsTheCommonLine) {
  const MbPlacement3D pl;
  MbCartPoint3D p;
  MbVector3D d;
  const MbPlacement3D side(MbCartPoint3D(1, 0, 0), MbVector3D(1, 0, 0), false);
  EXPECT_TRUE(pl.PlanesIntersection(side, p, d));
  ExpectVector(d, 0, 1, 0, 0);
  ExpectPoint(p, 1, 0, 0, 1e-15);
  // Between oblique planes any point of the line will do, so the test checks properties: a unit
  // direction across both normals and a point on both planes.
  const MbPlacement3D a = Oblique();
  const MbPlacement3D b(MbCartPoint3D(-3, 1, 2), MbVector3D(-1, 0.5, 3), MbVector3D(1, 1, 0), true);
  EXPECT_TRUE(a.PlanesIntersection(b, p, d));
  EXPECT_NEAR(d.Length(), 1, 1e-15);
  EXPECT_NEAR(d * a.axisZ, 0, 1e-15);
  EXPECT_NEAR(d * b.axisZ, 0, 1e-15);
  EXPECT_NEAR(a.DistanceToPoint(p), 0, 1e-13);
  EXPECT_NEAR(b.DistanceToPoint(p), 0, 1e-13);
  p.Init(9, 9, 9);
  d.Init(9, 9, 9);
  // Parallel planes have no common line; the call returns false and both outputs keep their
  // values.
  EXPECT_FALSE(pl.PlanesIntersection(MbPlacement3D(MbCartPoint3D(0, 0, 5)), p, d));
  ExpectPoint(p, 9, 9, 9, 0);
  ExpectVector(d, 9, 9, 9, 0);
}

TEST(Placement3D, UpdateCarriesThePlacementFromPlaneToPlane) {
  // Update(a, b) with b parallel to a and of opposite normal: X becomes the reverse of b's X.
  MbPlacement3D a, b(MbCartPoint3D(0, 0, 2), MbVector3D(0, 0, -1), MbVector3D(0, 1, 0), false);
  // This origin, (3, 4, 0), is not carried over: the new one depends only on the two planes given.
  MbPlacement3D p(MbCartPoint3D(3, 4, 0));
  p.Update(a, b);
  ExpectVector(p.axisX, 0, -1, 0, 0);
  ExpectVector(p.axisZ, 0, 0, -1, 0);
  ExpectPoint(p.origin, 0, 0, 2, 0); // the foot of a's origin in b's plane
  ExpectNormalState(p);

  // Carried between oblique planes: the turned X lies in b's plane, origin on it.
  const MbPlacement3D c = Oblique();
  MbPlacement3D q;
  q.Update(MbPlacement3D(), c);
  ExpectNormalState(q);
  ExpectVector(q.axisZ, c.axisZ.x, c.axisZ.y, c.axisZ.z, 1e-15);
  EXPECT_NEAR(c.DistanceToPoint(q.origin), 0, 1e-14);
  // Onto the plane turned by alpha about x: X = (0, 1, 0) turns with it to (0, cos, sin).
  const double alpha = 0.7;
  const MbPlacement3D turnedPlane(MbCartPoint3D(), MbVector3D(0, -std::sin(alpha), std::cos(alpha)),
                                  MbVector3D(1, 0, 0), false);
  // X starts across the line that the two planes share, the x axis. An X along that line would not
  // change in the turn and would prove nothing.
  MbPlacement3D r(MbCartPoint3D(), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false);
  r.Update(MbPlacement3D(), turnedPlane);
  ExpectVector(r.axisX, 0, std::cos(alpha), std::sin(alpha), 1e-15);
  ExpectVector(r.axisZ, 0, -std::sin(alpha), std::cos(alpha), 1e-15);
}

// With a single argument the placement keeps its own plane. It takes over the other's origin and X
// direction, both projected onto that plane.
TEST(Placement3D, UpdateKeepsThePlaneAndTakesTheXDirection) {
  MbPlacement3D keep;
  const MbPlacement3D tilted(MbCartPoint3D(1, 1, 5), MbVector3D(0, 1, 1), MbVector3D(1, 1, 0), false);
  keep.Update(tilted);
  ExpectVector(keep.axisZ, 0, 0, 1, 0);
  ExpectPoint(keep.origin, 1, 1, 0, 1e-15);
  // The plane is z = 0, so projecting X means dropping its z, after which its length has to be
  // made 1 again.
  MbVector3D want(tilted.axisX.x, tilted.axisX.y, 0);
  want.Normalize();
  ExpectVector(keep.axisX, want.x, want.y, want.z, 1e-15);
  ExpectNormalState(keep);
}

// Unlike Update, this keeps the placement rigid: it turns as a whole until the normals agree, and
// its origin ends up on the target plane.
TEST(Placement3D, AdaptToPlaceTurnsRigidlyIntoThePlane) {
  const MbPlacement3D c = Oblique();
  const MbPlacement3D b(MbCartPoint3D(0, 0, 2), MbVector3D(0, 0, -1), MbVector3D(0, 1, 0), false);
  MbPlacement3D m(MbCartPoint3D(2, 0, 1), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
  m.AdaptToPlace(c);
  ExpectNormalState(m);
  MbVector3D nc = c.Normal();
  ExpectVector(m.Normal(), nc.x, nc.y, nc.z, 1e-14);
  EXPECT_NEAR(c.DistanceToPoint(m.origin), 0, 1e-14);
  // Opposite normals have a zero cross product and so give no axis to turn about. X is used then,
  // and it stays (1, 0, 0) instead of taking b's X, (0, 1, 0).
  MbPlacement3D flip;
  flip.AdaptToPlace(b); // opposite normals: half a turn about X
  ExpectVector(flip.axisX, 1, 0, 0, 1e-15);
  ExpectVector(flip.axisZ, 0, 0, -1, 1e-15);
  ExpectPoint(flip.origin, 0, 0, 2, 1e-15);
}

TEST(Placement3D, ParallelPlacementAtASignedDistance) {
  const MbPlacement3D c = Oblique();
  MbPlacement3D par;
  par.Init(c, 2.5);
  EXPECT_NEAR(c.DistanceToPoint(par.origin), 2.5, 1e-14);
  // The distance alone may not tell the sides apart, so this confirms that a positive value moves
  // along the normal.
  EXPECT_EQ(c.PointRelative(par.origin), 1);
}

// The 2D matrix exists only when both placements lie in one plane, here z = 0 with opposite
// normals; otherwise the call returns false.
TEST(Placement3D, PlaneToPlaneMatrix) {
  const MbPlacement3D a(MbCartPoint3D(1, 2, 0), MbVector3D(0, 0, 1), MbVector3D(1, 1, 0), false);
  const MbPlacement3D b(MbCartPoint3D(-1, 0, 0), MbVector3D(0, 0, -1), MbVector3D(0, 1, 0), false);
  MbMatrix m;
  EXPECT_TRUE(a.GetMatrixToPlace(b, m));
  // Three points that are not on one line determine an affine map of the plane, so agreement at
  // these three settles the whole matrix. Each is checked by the way through space.
  for (const auto& uv : {MbCartPoint(0, 0), MbCartPoint(2, -1), MbCartPoint(-0.5, 3)}) {
    MbCartPoint3D p;
    a.PointOn(uv.x, uv.y, p);
    double u, v;
    b.PointProjection(p, u, v);
    MbCartPoint q = m.Apply(uv);
    EXPECT_NEAR(q.x, u, 1e-14);
    EXPECT_NEAR(q.y, v, 1e-14);
  }
  EXPECT_FALSE(a.GetMatrixToPlace(Oblique(), m));
  MbMatrix3D mirror;
  a.Symmetry(mirror);
  MbCartPoint3D up(4, 5, 1);
  up.Transform(mirror);
  ExpectPoint(up, 4, 5, -1, 1e-14);
}
