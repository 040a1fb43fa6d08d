// The 4 x 4 matrix of row vectors.
#include <gtest/gtest.h>

#include <cmath>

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

// Works on a copy, so a test can send the same point through several matrices and compare the
// results.
MbCartPoint3D Apply(const MbMatrix3D& m, const MbCartPoint3D& p) {
  MbCartPoint3D q(p);
  q.Transform(m);
  return q;
}

// A new matrix is the unit matrix, so after Move only the offset in row 3 differs from it.
MbMatrix3D Translation(double x, double y, double z) {
  MbMatrix3D m;
  m.Move(x, y, z);
  return m;
}

// A matrix with no zero row or column pattern to hide behind: the last column (0.1, 0, 0.2, 1) is
// not that of an affine map, so errors in the fourth column show up too. Its determinant is 14.7,
// and the inverse tests need it to stay well away from zero.
MbMatrix3D General() {
  MbMatrix3D m;
  const double v[4][4] = {{2, 1, 0, 0.1}, {0, 3, 1, 0}, {1, 0, 4, 0.2}, {5, -2, 3, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.el[i][j] = v[i][j];
  return m;
}

// The entries off the diagonal keep the zeros of the unit matrix.
MbMatrix3D Diagonal(double a, double b, double c, double d) {
  MbMatrix3D m;
  m.el[0][0] = a;
  m.el[1][1] = b;
  m.el[2][2] = c;
  m.el[3][3] = d;
  return m;
}

} // namespace

// The two-argument constructor and operator* take their factors in opposite order. With a shifting
// by (1, 0, 0) and b making a quarter turn about z, (1, 0, 0) goes to (0, 1, 0) and then (1, 1, 0)
// when b acts first, but to (2, 0, 0) and then (0, 2, 0) when a acts first.
TEST(Matrix3D, CompositionOrder) {
  MbMatrix3D a = Translation(1, 0, 0), b;
  b.Rotate(2, kPi / 2);
  // MbMatrix3D(a, b): b first, then a.
  ExpectPoint(Apply(MbMatrix3D(a, b), MbCartPoint3D(1, 0, 0)), 1, 1, 0);
  // a * b: a first, then b.
  ExpectPoint(Apply(a * b, MbCartPoint3D(1, 0, 0)), 0, 2, 0);
  // Applying the product equals applying the factors in turn.
  MbMatrix3D g = General();
  MbCartPoint3D p(0.3, -1.2, 2.5);
  // The inner Apply runs first, so g acts before b, as it does in g * b. Nesting them the other
  // way round would describe b * g.
  MbCartPoint3D q = Apply(b, Apply(g, p));
  MbCartPoint3D r = Apply(g * b, p);
  ExpectPoint(r, q.x, q.y, q.z, 1e-12);
}

// Init must finish reading its arguments before it overwrites its own elements, because either or
// both may be the matrix itself. Storing each element as soon as it is ready would feed new values
// into the later sums.
TEST(Matrix3D, ProductIntoAnArgumentIsCorrect) {
  MbMatrix3D x;
  x.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(1, 2, 3)), 0.7);
  x.Move(1, -2, 0.5);
  const MbMatrix3D g = General();
  // The references are built in separate matrices, with the arguments in the same order as the
  // Init calls below, so the comparison can ask for exact equality.
  const MbMatrix3D expectAG(g, x), expectXG(x, g);
  MbMatrix3D m = g;
  m.Init(m, x); // this as the first argument
  EXPECT_TRUE(IsEqualMatrices(m, expectAG, 0.0));
  m = g;
  m.Init(x, m); // this as the second argument
  EXPECT_TRUE(IsEqualMatrices(m, expectXG, 0.0));
  m = g;
  // With equal factors the order no longer matters, so operator* can serve as the reference.
  m.Init(m, m);
  EXPECT_TRUE(IsEqualMatrices(m, g * g, 1e-12));
}

// The axis index is 0 for x, 1 for y and 2 for z. A positive quarter turn carries x to y about z,
// y to z about x, and z to x about y.
TEST(Matrix3D, Rotations) {
  MbMatrix3D m;
  m.Rotate(2, kPi / 2);
  ExpectPoint(Apply(m, MbCartPoint3D(1, 0, 0)), 0, 1, 0);
  MbMatrix3D mx, my;
  mx.Rotate(0, kPi / 2);
  my.Rotate(1, kPi / 2);
  ExpectPoint(Apply(mx, MbCartPoint3D(0, 1, 0)), 0, 0, 1);
  ExpectPoint(Apply(my, MbCartPoint3D(0, 0, 1)), 1, 0, 0);
  // An axis index outside 0 to 2 does nothing. Starting from a general matrix shows that it is
  // neither multiplied nor reset to the unit matrix.
  MbMatrix3D none = General();
  none.Rotate(3, 1.0);
  EXPECT_TRUE(IsEqualMatrices(none, General(), 0.0));

  // About an axis direction: the axis origin does not enter.
  MbMatrix3D ma;
  // A turn about the line through (5, 5, 5) would take (1, 0, 0) to (10, 1, 0). The expected (0,
  // 1, 0) shows that the turn is about the coordinate origin.
  ma.Rotate(MbAxis3D(MbCartPoint3D(5, 5, 5), MbVector3D(0, 0, 1)), kPi / 2);
  ExpectPoint(Apply(ma, MbCartPoint3D(1, 0, 0)), 0, 1, 0);
  // The same rotation as the vector's.
  MbAxis3D axis(MbCartPoint3D(), MbVector3D(1, -2, 0.5));
  MbMatrix3D mr;
  mr.Rotate(axis, 1.1);
  MbVector3D v(0.3, 0.8, -1.5), w = v;
  v.Transform(mr);
  w.Rotate(axis, 1.1);
  EXPECT_NEAR(v.x, w.x, 1e-14);
  EXPECT_NEAR(v.y, w.y, 1e-14);
  EXPECT_NEAR(v.z, w.z, 1e-14);

  // Transform(v, axis, angle): move first, then turn.
  MbMatrix3D t;
  // The point (1, 0, 0) is moved to (2, 0, 0) and then turned to (0, 2, 0). Turning first would
  // give (1, 1, 0).
  t.Transform(MbVector3D(1, 0, 0), MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), kPi / 2);
  ExpectPoint(Apply(t, MbCartPoint3D(1, 0, 0)), 0, 2, 0);
}

// Det(n) takes the leading n x n block. Div writes the inverse into its argument and leaves its
// own matrix alone, unless the two are the same.
TEST(Matrix3D, DeterminantAndInverse) {
  EXPECT_EQ(MbMatrix3D().Det(4), 1.0);
  MbMatrix3D b;
  b.el[0][0] = 1;
  b.el[0][1] = 2;
  b.el[1][0] = 3;
  b.el[1][1] = 4;
  EXPECT_EQ(b.Det(2), -2.0);
  // For a triangular matrix the determinant is the product of the diagonal, 2 * 3 * 6 * 1 = 36.
  // Since the last entry is 1, the leading 3 x 3 block gives 36 as well, whereas the trailing one
  // would give 18.
  MbMatrix3D lower;
  const double v[4][4] = {{2, 0, 0, 0}, {1, 3, 0, 0}, {4, 5, 6, 0}, {7, 8, 9, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) lower.el[i][j] = v[i][j];
  EXPECT_NEAR(lower.Det(4), 36.0, 1e-12);
  EXPECT_NEAR(lower.Det(3), 36.0, 1e-12);
  MbMatrix3D swap; // exchanging two rows changes the sign
  swap.SetRow(0, MbVector3D(0, 1, 0));
  swap.SetRow(1, MbVector3D(1, 0, 0));
  EXPECT_EQ(swap.Det(4), -1.0);

  MbMatrix3D inv;
  // Reciprocals of powers of two are exact in binary, which allows a tolerance of 0.
  Diagonal(2, 4, 8, 1).Div(inv);
  EXPECT_TRUE(IsEqualMatrices(inv, Diagonal(0.5, 0.25, 0.125, 1), 0.0));

  const MbMatrix3D g = General();
  MbMatrix3D gi, gii;
  g.Div(gi);
  gi.Div(gii);
  EXPECT_TRUE(IsEqualMatrices(g * gi, MbMatrix3D(), 1e-13));
  EXPECT_TRUE(IsEqualMatrices(gi * g, MbMatrix3D(), 1e-13));
  EXPECT_TRUE(IsEqualMatrices(gii, g, 1e-12)); // inverse twice
  MbMatrix3D self = g;
  self.Div(self); // into itself
  EXPECT_TRUE(IsEqualMatrices(self, gi, 0.0));
}

// When there is no inverse, Div still writes its result: the unit matrix replaces whatever the
// argument held.
TEST(Matrix3D, SingularInverseIsTheUnitMatrix) {
  MbMatrix3D zero;
  // Scaling by 0 clears all sixteen elements, the last diagonal one included.
  zero *= 0.0;
  MbMatrix3D inv = General();
  zero.Div(inv);
  EXPECT_TRUE(IsEqualMatrices(inv, MbMatrix3D(), 0.0));
  // The threshold is absolute: a determinant of 1e-33 still inverts, one of 1e-42 does not.
  Diagonal(1e-11, 1e-11, 1e-11, 1).Div(inv);
  // A tolerance of 0.1 on 1e11 is a relative error of 1e-12.
  EXPECT_NEAR(inv.el[0][0], 1e11, 1e-1);
  // Here inv still holds the large values of the previous inverse, so a call that wrote nothing
  // would fail.
  Diagonal(1e-14, 1e-14, 1e-14, 1).Div(inv);
  EXPECT_TRUE(IsEqualMatrices(inv, MbMatrix3D(), 0.0));
}

// Each Invert of a coordinate axis changes the handedness, so a second one, even on another axis,
// restores it.
TEST(Matrix3D, HandednessAndUnitTest) {
  MbMatrix3D m;
  m.Invert(0);
  EXPECT_TRUE(m.IsInvert());
  m.Invert(1);
  EXPECT_FALSE(m.IsInvert());
  m.Invert(7); // ignored
  EXPECT_FALSE(m.IsInvert());
  MbMatrix3D k;
  k.Invert(3); // negates the offset row and m[3][3]
  EXPECT_EQ(k.el[3][3], -1.0);

  EXPECT_TRUE(MbMatrix3D().IsSingle());
  // Each offset component is tried alone, so that none can be left out of the check. The limit for
  // a unit matrix lies between 5e-9 and 2e-8.
  for (int axis = 0; axis < 3; ++axis) {
    MbMatrix3D t;
    t.el[3][axis] = 2e-8;
    EXPECT_FALSE(t.IsSingle());
    t.el[3][axis] = 5e-9;
    EXPECT_TRUE(t.IsSingle());
  }
}

TEST(Matrix3D, TransformLength) {
  struct Case {
    double rowLength;
    // The row number counts from 1, and a value outside 1 to 3 is taken as 1.
    int k;
    double expect;
  } cases[] = {
      {1 + 1e-7, 1, 3.0}, // within paramRegion of 1: unchanged
      {2.0, 1, 6.0},      // doubled
      {2.0, 0, 6.0},      // 0 counts as 1
      {2.0, 9, 6.0},      // so does 9
  };
  for (const Case& c : cases) {
    MbMatrix3D m;
    // Only the first row is stretched, so picking another one would leave the length at 3. In the
    // first case scaling would give 3.0000003, which the tolerance of 1e-15 would reject.
    m.el[0][0] = c.rowLength;
    double len = 3.0;
    m.TransformLength(len, c.k);
    EXPECT_NEAR(len, c.expect, 1e-15) << c.rowLength << " k " << c.k;
  }
  MbMatrix3D m;
  m.el[2][2] = 4.0;
  double len = 1.0;
  m.TransformLength(len, 3);
  EXPECT_EQ(len, 4.0);
}

// The mould scale takes fractions to add, not factors: with 0.1 about p, x = 20 goes to 10 + 10 *
// 1.1 = 21, while p itself stays.
TEST(Matrix3D, ScalingAndMould) {
  MbMatrix3D m;
  MbCartPoint3D p(10, 0, 0);
  m.MouldCavityScale(p, 0.1, 0.1, 0.1);
  ExpectPoint(Apply(m, p), 10, 0, 0);
  ExpectPoint(Apply(m, MbCartPoint3D(20, 0, 0)), 21, 0, 0);

  // Scaling acts after the shift: (1, 1, 1) moves to (2, 3, 4) and doubles to (4, 6, 8). With an
  // unscaled offset it would be (3, 4, 5).
  MbMatrix3D s = Translation(1, 2, 3);
  s.Scale(2); // the offset is scaled too
  ExpectPoint(Apply(s, MbCartPoint3D(1, 1, 1)), 4, 6, 8);
  s.ScaleY(0.5);
  EXPECT_EQ(s.GetScaleX(), 2.0);
  EXPECT_EQ(s.GetScaleY(), 1.0);
  MbMatrix3D r;
  r.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(1, 1, 1)), 0.4);
  // After a turn the factor can no longer be read off the diagonal element el[2][2].
  r.ScaleZ(3);
  EXPECT_NEAR(r.GetScaleZ(), 3.0, 1e-15);

  MbMatrix3D d = General();
  d /= 0.0; // nothing
  EXPECT_TRUE(IsEqualMatrices(d, General(), 0.0));
  // Halving and doubling are exact, so the subtraction leaves true zeros and adding the unit
  // matrix gives it back without error.
  d /= 2.0;
  d *= 2.0;
  d -= General();
  d += MbMatrix3D();
  EXPECT_TRUE(IsEqualMatrices(d, MbMatrix3D(), 0.0));
  MbMatrix3D z = Translation(1, 2, 3);
  z.MoveZero();
  EXPECT_TRUE(z.IsSingle());
}

// The plane is given by a point and two directions in it, which need not have unit length.
TEST(Matrix3D, MirrorInAPlane) {
  const MbCartPoint3D p(1, 2, 3);
  const MbVector3D e1(1, 1, 0), e2(0, 0, 2);
  MbMatrix3D m;
  m.Symmetry(p, e1, e2);
  EXPECT_TRUE(m.IsInvert());
  for (double a : {-1.0, 0.5, 2.0}) {
    MbCartPoint3D q = p + e1 * a + e2 * (1 - a);
    ExpectPoint(Apply(m, q), q.x, q.y, q.z, 1e-12); // the plane stays
  }
  // The normal (1, -1, 0) is perpendicular to both e1 and e2, so the two points below lie at equal
  // distances on opposite sides of the plane.
  MbVector3D n(1, -1, 0);
  n.Normalize();
  MbCartPoint3D above = p + n * 0.75;
  MbCartPoint3D below = p - n * 0.75;
  ExpectPoint(Apply(m, above), below.x, below.y, below.z, 1e-12);
  // Mirroring twice must bring any point back.
  ExpectPoint(Apply(m * m, MbCartPoint3D(4, -3, 7)), 4, -3, 7, 1e-12);
}

// The argument type decides how much is written: a three-component vector leaves the fourth
// element of the row or column, a homogeneous one sets all four.
TEST(Matrix3D, RowsColumnsAndTranspose) {
  MbMatrix3D m;
  m.SetRow(1, MbHomogeneous3D(1, 2, 3, 4));
  // This has to be read before column 3 is set below, which replaces the 4 by 6.
  EXPECT_EQ(m.GetFullRow(1).w, 4);
  m.SetColumn(2, MbVector3D(7, 8, 9)); // m[3][2] untouched
  EXPECT_EQ(m.GetColumn(2).y, 8);
  EXPECT_EQ(m.el[3][2], 0);
  m.SetColumn(3, MbHomogeneous3D(5, 6, 7, 8));
  EXPECT_EQ(m.GetFullColumn(3).w, 8);
  // Adj transposes in place, so m is kept as the reference.
  MbMatrix3D t = m;
  t.Adj();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(t.el[i][j], m.el[j][i]);
  MbCartPoint3D off;
  Translation(1, 2, 3).GetOffset(off);
  ExpectPoint(off, 1, 2, 3, 0);
}

// The limit itself still counts as equal, both for operator== and for the tolerance passed to
// IsEqualMatrices.
TEST(Matrix3D, EqualityUsesLengthEpsilon) {
  MbMatrix3D a, b;
  b.el[0][1] = Math3D::lengthEpsilon;
  EXPECT_TRUE(a == b);
  b.el[0][1] = 2 * Math3D::lengthEpsilon;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(IsEqualMatrices(a, b, 2 * Math3D::lengthEpsilon));
}

// The 2D offset row becomes row 3, and z gets a unit row and column of its own. Thus (1, 0, 5)
// turns to (0, 1, 5) and shifts by (3, 4) to (3, 5, 5).
TEST(Matrix3D, FromTwoDimensionalMatrix) {
  MbMatrix m2;
  m2.el[0][0] = 0;
  m2.el[0][1] = 1; // 2D rotation by pi/2
  m2.el[1][0] = -1;
  m2.el[1][1] = 0;
  m2.el[2][0] = 3;
  m2.el[2][1] = 4; // then a shift
  MbMatrix3D m(m2);
  ExpectPoint(Apply(m, MbCartPoint3D(1, 0, 5)), 3, 5, 5);
  EXPECT_EQ(m.el[2][2], 1);
  EXPECT_EQ(m.el[3][3], 1);
}

// The matrix of a placement takes local coordinates to space: local (1, 0, 0) is the origin (1, 2,
// 3) plus X = (0, 1, 0), that is (1, 3, 3).
TEST(Matrix3D, FromPlacementAndRecord) {
  MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false);
  MbMatrix3D m(pl);
  ExpectPoint(Apply(m, MbCartPoint3D(1, 0, 0)), 1, 3, 3);
  EXPECT_EQ(m.el[0][3], 0);
  EXPECT_EQ(m.el[3][3], 1);

  writer w;
  const MbMatrix3D g = General();
  w << g;
  reader r(w.Bytes().data(), w.Bytes().size());
  MbMatrix3D back;
  r >> back;
  EXPECT_TRUE(IsEqualMatrices(back, g, 0.0));
  EXPECT_TRUE(r.Good());
}
