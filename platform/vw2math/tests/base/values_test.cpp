// Value types: matrices against hand products, frames, points, vectors, rectangles.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/placement.h"
#include "platform/vw2math/base/polygon.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw3doc/tape.h"

namespace {

const double kEps = 1e-12;

// The shift goes in the third row, as row vectors need. The third column is not set here and keeps
// what the default constructor, an identity matrix, gives it.
MbMatrix Make(double a, double b, double c, double d, double tx, double ty) {
  MbMatrix m;
  m(0, 0) = a;
  m(0, 1) = b;
  m(1, 0) = c;
  m(1, 1) = d;
  m(2, 0) = tx;
  m(2, 1) = ty;
  return m;
}

} // namespace

TEST(Matrix2D, RowVectorConventionMatchesHandProducts) {
  MbMatrix m = Make(1, 2, 3, 4, 5, 6);
  // (x, y, 1)·M = (x·1 + y·3 + 5, x·2 + y·4 + 6).
  MbCartPoint p(2, -1);
  // Transform works in place. The expected point is (4, 6), while the vector with the same
  // components below becomes (−1, 0).
  p.Transform(m);
  EXPECT_DOUBLE_EQ(p.x, 2 * 1 + (-1) * 3 + 5);
  EXPECT_DOUBLE_EQ(p.y, 2 * 2 + (-1) * 4 + 6);
  // A vector takes no shift.
  MbVector v(2, -1);
  v.Transform(m);
  EXPECT_DOUBLE_EQ(v.x, 2 * 1 + (-1) * 3);
  EXPECT_DOUBLE_EQ(v.y, 2 * 2 + (-1) * 4);

  // A·B by hand: [[1,2,0],[3,4,0],[5,6,1]]·[[0,1,0],[-1,0,0],[7,8,1]].
  MbMatrix b = Make(0, 1, -1, 0, 7, 8);
  MbMatrix ab = m * b;
  // The shift row is where the order of the factors shows: 5·0 + 6·(−1) + 7 = 1 and 5·1 + 6·0 + 8
  // = 13.
  EXPECT_TRUE(ab.IsSame(Make(-2, 1, -4, 3, 1, 13), kEps));
  // A·B applies A first.
  MbCartPoint q(2, -1), r(2, -1);
  // Both routes lead to (1, 12): m takes (2, −1) to (4, 6), and b takes that to (−6 + 7, 4 + 8).
  q.Transform(ab);
  r.Transform(m);
  r.Transform(b);
  EXPECT_NEAR(q.x, r.x, kEps);
  EXPECT_NEAR(q.y, r.y, kEps);
}

TEST(Matrix2D, InverseTwiceAndSingular) {
  // The determinant is 2·3 − 1·(−1) = 7, so the inverse exists and inverting twice must give m
  // back.
  MbMatrix m = Make(2, 1, -1, 3, 4, -5);
  MbMatrix inv, back;
  ASSERT_TRUE(m.Div(inv));
  ASSERT_TRUE(inv.Div(back));
  EXPECT_TRUE(back.IsSame(m, 1e-12));
  EXPECT_TRUE((m * inv).IsSingle(1e-12));
  EXPECT_TRUE((inv * m).IsSingle(1e-12));

  // The determinant 1·4 − 2·2 is zero. A failed Div does not leave the nines in out but sets it to
  // the identity, and a failed Invert does the same to the matrix itself.
  MbMatrix s = Make(1, 2, 2, 4, 1, 1), out = Make(9, 9, 9, 9, 9, 9);
  EXPECT_FALSE(s.Div(out));
  EXPECT_TRUE(out.IsSingle(0.0));
  EXPECT_FALSE(s.Invert());
  EXPECT_TRUE(s.IsSingle(0.0));
}

TEST(Matrix2D, RotateMoveScaleSymmetryIsLeft) {
  MbMatrix m;
  m.Rotate(Math::PI_2);
  m.Move(1, 2);
  MbCartPoint p(1, 0);
  p.Transform(m); // (1, 0) → (0, 1) → (1, 3)
  EXPECT_NEAR(p.x, 1.0, kEps);
  EXPECT_NEAR(p.y, 3.0, kEps);
  EXPECT_FALSE(m.IsLeft());

  MbMatrix c;
  // A half turn about (1, 1) takes (2, 1) to the opposite side of the centre, (0, 1).
  c.Rotate(MbCartPoint(1, 1), Math::PI);
  MbCartPoint q(2, 1);
  q.Transform(c);
  EXPECT_NEAR(q.x, 0.0, kEps);
  EXPECT_NEAR(q.y, 1.0, kEps);

  // Mirror in the vertical line x = 3.
  MbMatrix sym;
  // The mirror line is given by a point on it and its direction. Applying the mirror twice must
  // give the identity.
  sym.Symmetry(MbCartPoint(3, 0), MbVector(0, 1));
  MbCartPoint r(1, 5);
  r.Transform(sym);
  EXPECT_NEAR(r.x, 5.0, kEps);
  EXPECT_NEAR(r.y, 5.0, kEps);
  EXPECT_TRUE(sym.IsLeft());
  EXPECT_TRUE((sym * sym).IsSingle(1e-12));
  // Mirror in the diagonal through the origin swaps x and y.
  sym.Symmetry(MbCartPoint(0, 0), MbDirection(1, 1));
  // sym still held the first mirror when Symmetry was called again. Getting (7, 2) shows that the
  // call replaces the matrix: appending the new mirror to the old one would give (7, 4).
  MbCartPoint s(2, 7);
  s.Transform(sym);
  EXPECT_NEAR(s.x, 7.0, 1e-12);
  EXPECT_NEAR(s.y, 2.0, 1e-12);

  MbMatrix sc;
  // One negative factor makes the determinant 2·(−3) = −6, and a negative determinant is what
  // IsLeft reports.
  sc.Scale(2, -3);
  EXPECT_TRUE(sc.IsLeft());
  MbCartPoint t(1, 1);
  t.Transform(sc);
  EXPECT_DOUBLE_EQ(t.x, 2.0);
  EXPECT_DOUBLE_EQ(t.y, -3.0);
}

TEST(Point2D, DistanceToLineSeg) {
  struct Case {
    MbCartPoint p, a, b;
    double d;
  };
  const Case cases[] = {
      {{1, 2}, {0, 0}, {3, 0}, 2.0},  // foot inside
      {{-3, 4}, {0, 0}, {3, 0}, 5.0}, // beyond the start: distance to it
      {{6, 4}, {0, 0}, {3, 0}, 5.0},  // beyond the end
      {{3, 4}, {0, 0}, {0, 0}, 5.0},  // degenerate segment
      {{1, 1}, {0, 0}, {2, 2}, 0.0},  // on it
  };
  // For (−3, 4) and (6, 4) the distance to the infinite line would be 4. The foot falls outside
  // the segment, so the nearer end counts and the legs 3 and 4 give 5.
  for (const Case& c : cases) EXPECT_NEAR(c.p.DistanceToLineSeg(c.a, c.b), c.d, kEps);
}

TEST(Direction2D, UnitZeroAngleRotate) {
  MbDirection d;
  EXPECT_EQ(d.ax, 1.0);
  EXPECT_EQ(d.ay, 0.0);
  // Zero components cannot be normalized. They stay a zero direction, which IsZero recognizes,
  // where dividing by the length would give NaN.
  MbDirection z(0.0, 0.0);
  EXPECT_TRUE(z.IsZero());
  MbDirection u(3.0, 4.0);
  EXPECT_NEAR(u.ax, 0.6, kEps);
  EXPECT_NEAR(u.ay, 0.8, kEps);

  struct Case {
    double x, y, angle;
  };
  // The angle lies in [0, 2π), with the upper end excluded. In the last case adding 2π to about
  // −1e-300 rounds to 2π itself, so it has to come out as 0.
  const Case cases[] = {
      {1, 0, 0}, {0, 1, Math::PI_2}, {-1, 0, Math::PI}, {0, -1, 1.5 * Math::PI}, {1, -1e-300, 0}};
  for (const Case& c : cases) {
    double a = MbDirection(c.x, c.y).DirectionAngle();
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, Math::PI2);
    EXPECT_NEAR(a, c.angle, 1e-12);
  }

  MbDirection r(1, 0);
  r.Rotate(MbDirection(std::cos(0.1), std::sin(0.1)));
  EXPECT_NEAR(r.DirectionAngle(), 0.1, 1e-14);
  MbDirection c;
  c.Calculate(MbCartPoint(1, 1), MbCartPoint(1, 3));
  EXPECT_NEAR(c.ax, 0.0, kEps);
  EXPECT_NEAR(c.ay, 1.0, kEps);
  // Coincident points define no direction, so the result is the zero direction and not the default
  // (1, 0).
  c.Calculate(MbCartPoint(1, 1), MbCartPoint(1, 1));
  EXPECT_TRUE(c.IsZero());
}

TEST(Rect2D, EmptyIncludeTransform) {
  MbRect r;
  EXPECT_TRUE(r.IsEmpty());
  // An empty rectangle has its bounds reversed, with left far above any usual coordinate and top
  // far below. Taking minima and maxima then makes the first included point both corners at once.
  EXPECT_EQ(r.left, 1e300);
  EXPECT_EQ(r.top, -1e300);
  r.Include(MbRect()); // an empty rectangle adds nothing
  EXPECT_TRUE(r.IsEmpty());
  r.Include(MbCartPoint(1, 2));
  EXPECT_FALSE(r.IsEmpty());
  // The arguments are left, bottom, right, top. Joined with the point (1, 2), this gives x from −1
  // to 1 and y from 0 to 5.
  r.Include(MbRect(-1, 0, 0.5, 5));
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.top, 5);
  MbMatrix m;
  m.Rotate(Math::PI_2);
  r.Transform(m); // x' = −y, y' = x
  EXPECT_NEAR(r.left, -5, kEps);
  EXPECT_NEAR(r.right, 0, kEps);
  EXPECT_NEAR(r.bottom, -1, kEps);
  EXPECT_NEAR(r.top, 1, kEps);

  MbRect1D z;
  EXPECT_TRUE(z.IsEmpty());
  z.Include(3);
  z.Include(-1);
  EXPECT_EQ(z.zmin, -1);
  EXPECT_EQ(z.zmax, 3);
}

TEST(Placement2D, MatricesAreInversesAndHandedness) {
  // The sign of the cross product of the two vectors gives the handedness: 2·5 − 0·1 = 10 here,
  // and 0·0 − 3·1 = −3 for the left frame below.
  MbPlacement right(MbCartPoint(1, 2), MbVector(2, 0), MbVector(1, 5));
  EXPECT_FALSE(right.IsLeft());
  MbPlacement left(MbCartPoint(1, 2), MbVector(0, 3), MbVector(1, 0));
  EXPECT_TRUE(left.IsLeft());
  for (const MbPlacement& pl : {right, left}) {
    MbMatrix from, into;
    pl.GetMatrixFrom(from);
    pl.GetMatrixInto(into);
    EXPECT_TRUE((from * into).IsSingle(1e-12));
    EXPECT_EQ(from.IsLeft(), pl.IsLeft());
    // One local point is taken to global coordinates by PointFrom and by the matrix, which must
    // agree, and PointInto must bring it back. This runs for both handednesses.
    MbCartPoint local(0.3, -2.5);
    MbCartPoint g = pl.PointFrom(local);
    MbCartPoint g2 = local;
    g2.Transform(from);
    EXPECT_TRUE(g.IsSame(g2, 1e-12));
    MbCartPoint back = pl.PointInto(g);
    EXPECT_TRUE(back.IsSame(local, 1e-12));
  }
  // Left frame: Y is X turned by −90°.
  EXPECT_NEAR(left.axisY.ax, 1.0, kEps);
  EXPECT_NEAR(left.axisY.ay, 0.0, kEps);
  // A mirror turns the handedness over.
  MbMatrix mirror;
  mirror.Symmetry(MbCartPoint(), MbVector(1, 0));
  // The mirror is applied to a copy of the right frame, so the flip in IsLeft comes from Transform
  // alone.
  MbPlacement t = right;
  t.Transform(mirror);
  EXPECT_TRUE(t.IsLeft());
}

TEST(Point2D, StreamRecordWriteThenRead) {
  writer w;
  MbCartPoint p(1.5, -2.25);
  MbVector v(3.0, 4.0);
  MbDirection d(0.0, 1.0);
  // The records are read back in the order they were written. The doubles are compared exactly,
  // since storing them must lose no bits.
  w << p << v << d;
  reader r(w.Bytes().data(), w.Bytes().size());
  MbCartPoint p2;
  MbVector v2;
  MbDirection d2;
  r >> p2 >> v2 >> d2;
  EXPECT_TRUE(r.Good());
  EXPECT_EQ(p2.x, p.x);
  EXPECT_EQ(p2.y, p.y);
  EXPECT_EQ(v2.x, v.x);
  EXPECT_EQ(v2.y, v.y);
  EXPECT_EQ(d2.ax, 0.0);
  EXPECT_EQ(d2.ay, 1.0);
}

TEST(Polygon2D, AppendsPointsInOrder) {
  MbPolygon poly;
  EXPECT_EQ(poly.Count(), 0u);
  poly.AddPoint(1.0, 2.0);
  poly.AddPoint(MbCartPoint(-3.0, 0.5));
  poly.AddPoint(1.0, 2.0); // repeats are kept: a closed polyline ends at its start
  ASSERT_EQ(poly.Count(), 3u);
  EXPECT_EQ(poly.GetPoint(0).x, 1.0);
  EXPECT_EQ(poly.GetPoint(1).y, 0.5);
  EXPECT_EQ(poly[2].y, 2.0);
  // The copy must keep the count and the order, the repeated last point included.
  MbPolygon copy(poly);
  ASSERT_EQ(copy.Count(), 3u);
  EXPECT_EQ(copy[1].x, -3.0);
}
