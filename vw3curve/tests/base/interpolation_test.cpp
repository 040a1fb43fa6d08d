/*
 * Checks that values and derivatives interpolated from a table of nodes agree with the polynomials
 * the nodes were sampled from. MbEitcken reads its nodes through callbacks, while EitckenCreate
 * takes an array of points whose indices serve as parameters; both take t by reference and pull it
 * to the ends of the range. The Interp functions get points with explicit parameters and answer
 * false when the table cannot serve the degree. Unusable input must leave outputs alone, so those
 * tests fill them with marker values first.
 */
#include "vw3curve/base/interpolation.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Nodes at 0, 1, 2, 3 with values (k^2, -k, 1), the table behind the MbEitcken callbacks.
struct Table {
  // Must ascend, because TableFind stops at the first parameter that is large enough.
  double params[4] = {0, 1, 2, 3};
};

double TableParam(void* data, unsigned i) { return static_cast<Table*>(data)->params[i]; }
void TablePoint(void* data, unsigned i, MbVector3D& v) {
  double k = static_cast<Table*>(data)->params[i];
  v.Init(k * k, -k, 1.0);
}
// Gives the first node at or above t, so 1.5 yields node 2, and -1 when t lies past the last node.
int TableFind(void* data, double t) {
  Table* tab = static_cast<Table*>(data);
  for (int i = 0; i < 4; ++i)
    if (tab->params[i] >= t) return i;
  return -1;
}
// A search that finds nothing, even for a parameter within the range.
int FindFails(void*, double) { return -1; }

TEST(Eitcken, InterpolatesAndSnapsToEnds) {
  Table tab;
  // Four nodes, degree 2, and one flag each for x, y and z.
  MbEitcken e(&tab, TableParam, TablePoint, TableFind, 4, 2, true, true, true);
  double t = 1.5;
  MbVector3D v;
  e.Create(t, v);
  EXPECT_NEAR(v.x, 2.25, 1e-14); // a parabola is reproduced by degree 2
  EXPECT_NEAR(v.y, -1.5, 1e-14);
  EXPECT_NEAR(v.z, 1.0, 1e-14);
  EXPECT_EQ(t, 1.5);

  // TableFind would answer -1 for this t, yet the call succeeds: t is set to the last node and v
  // takes its value, 3 * 3 = 9.
  t = 3.0000001;
  e.Create(t, v);
  EXPECT_EQ(t, 3.0);
  EXPECT_EQ(v.x, 9.0);
  // A whole unit outside the range is still pulled in, so this is a clamp and not just a snap of
  // near misses.
  t = -1.0;
  e.Create(t, v);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(v.x, 0.0);
  // Half a paramRegion from node 2, close enough to snap if inner nodes did so.
  t = 2.0 - 0.5 * Math3D::paramRegion; // only the ends snap
  e.Create(t, v);
  EXPECT_EQ(t, 2.0 - 0.5 * Math3D::paramRegion);
}

TEST(Eitcken, DegreeBoundedAndFailuresLeaveValue) {
  Table tab;
  MbEitcken big(&tab, TableParam, TablePoint, TableFind, 4, 10, true, true, true);
  // Four nodes determine a polynomial of degree 3 at most, so 10 is cut to 3.
  EXPECT_EQ(big.degree, 3);

  MbEitcken fails(&tab, TableParam, TablePoint, FindFails, 4, 2, true, true, true);
  MbVector3D v(7, 7, 7);
  double t = 1.5;
  fails.Create(t, v);
  EXPECT_EQ(v.x, 7.0);

  MbEitcken empty(&tab, TableParam, TablePoint, TableFind, 0, 2, true, true, true);
  empty.Create(t, v);
  EXPECT_EQ(v.x, 7.0);

  // A disabled component carries the last node used: nodes 0..2 for t = 0.5 at degree 2.
  MbEitcken onlyX(&tab, TableParam, TablePoint, TableFind, 4, 2, true, false, true);
  t = 0.5;
  onlyX.Create(t, v);
  EXPECT_NEAR(v.x, 0.25, 1e-14);
  EXPECT_EQ(v.y, -2.0);
}

TEST(EitckenCreate, OpenAndClosedSequences) {
  SArray<MbCartPoint> pts;
  pts.Add(MbCartPoint(0, 0));
  pts.Add(MbCartPoint(1, 1));
  pts.Add(MbCartPoint(2, 4));
  pts.Add(MbCartPoint(3, 9));
  MbCartPoint out;
  // Point i has parameter i, so the open sequence covers 0 to 3. The last two arguments are the
  // closed flag and the degree.
  double t = 3.0;
  EitckenCreate(pts, t, out, false, 2);
  EXPECT_EQ(t, 3.0);
  EXPECT_EQ(out.y, 9.0);

  t = 1.5;
  EitckenCreate(pts, t, out, false, 2);
  EXPECT_NEAR(out.x, 1.5, 1e-14);
  EXPECT_NEAR(out.y, 2.25, 1e-14);

  t = 3.5; // node 4 repeats point 0
  // Closing adds a fifth node at t = 4. Halfway between (3, 9) and (0, 0) a line gives (1.5, 4.5).
  EitckenCreate(pts, t, out, true, 1);
  EXPECT_NEAR(out.x, 1.5, 1e-14);
  EXPECT_NEAR(out.y, 4.5, 1e-14);
  t = 9.0;
  EitckenCreate(pts, t, out, true, 1);
  // A closed sequence clamps as well; t does not wrap round to 1.
  EXPECT_EQ(t, 4.0);
  EXPECT_EQ(out.y, 0.0);
  t = -2.0;
  EitckenCreate(pts, t, out, false, 3);
  EXPECT_EQ(t, 0.0);

  SArray<MbCartPoint> none;
  out = MbCartPoint(5, 5);
  t = 0.5;
  EitckenCreate(none, t, out, true, 2); // closed and empty: nothing to read
  EXPECT_EQ(out.x, 5.0);
  EXPECT_EQ(t, 0.5);
}

// Samples of the cubic c(t) = (t^3 - 2t, 3t^2 + 1, -t) at the given parameters.
void CubicSamples(const double* ts, int n, SArray<MbCartPoint3D>& pts, SArray<double>& params) {
  for (int i = 0; i < n; ++i) {
    double t = ts[i];
    pts.Add(MbCartPoint3D(t * t * t - 2 * t, 3 * t * t + 1, -t));
    params.Add(t);
  }
}

TEST(Interp3D, LineWeightsAndDerivative) {
  SArray<MbCartPoint3D> pts;
  SArray<double> params;
  pts.Add(MbCartPoint3D(0, 0, 0));
  pts.Add(MbCartPoint3D(2, 0, 0));
  params.Add(0.0);
  params.Add(1.0);
  // The indices -3 and 5 lie outside the table and are brought into it. Two nodes leave one
  // segment, so each index gives the same line: 0.25 * 2 = 0.5 with slope 2.
  for (int i : {-3, 0, 1, 5}) {
    MbCartPoint3D p;
    MbVector3D d;
    EXPECT_TRUE(InterpLine(0.25, i, pts, params, &p, &d));
    EXPECT_DOUBLE_EQ(p.x, 0.5);
    EXPECT_DOUBLE_EQ(d.x, 2.0);
    EXPECT_EQ(d.y, 0.0);
  }
  MbVector3D d;
  EXPECT_TRUE(InterpLine(0.25, 1, pts, params, nullptr, &d)); // a null output is skipped
}

TEST(Interp3D, ReproducesPolynomials) {
  // Uneven spacing makes the weights depend on the real parameters; formulas for equal steps would
  // fail here.
  const double ts[] = {-1.0, -0.2, 0.5, 1.1, 2.0, 3.0};
  SArray<MbCartPoint3D> pts;
  SArray<double> params;
  CubicSamples(ts, 6, pts, params);
  const double t = 0.8;
  const MbCartPoint3D c(t * t * t - 2 * t, 3 * t * t + 1, -t);
  const MbVector3D c1(3 * t * t - 2, 6 * t, -1), c2(6 * t, 6, 0), c3(6, 0, 0);
  // Runs past both useful ends of the six nodes. Any four samples of a cubic determine that cubic,
  // so the choice of stencil must not show in the result.
  for (int i = 0; i < 8; ++i) {
    MbCartPoint3D p;
    MbVector3D d1, d2, d3;
    ASSERT_TRUE(InterpCube(t, i, pts, params, &p, &d1, &d2, &d3));
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(p.y, c.y, 1e-12);
    EXPECT_NEAR(d1.x, c1.x, 1e-11);
    EXPECT_NEAR(d1.y, c1.y, 1e-11);
    // Each further derivative divides by parameter differences once more and magnifies rounding,
    // so the tolerance loosens tenfold per order.
    EXPECT_NEAR(d2.x, c2.x, 1e-10);
    EXPECT_NEAR(d2.y, c2.y, 1e-10);
    EXPECT_NEAR(d3.x, c3.x, 1e-9);
    EXPECT_NEAR(d3.z, 0.0, 1e-9);
    // Degree 4 reproduces a cubic too, with a zero fourth derivative.
    MbVector3D d4(1, 1, 1);
    // d4 starts at ones, so the zero checked below has to be written by the call.
    ASSERT_TRUE(InterpFour(t, i, pts, params, &p, &d1, &d2, &d3, &d4));
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(d3.x, 6.0, 1e-9);
    EXPECT_NEAR(d4.x, 0.0, 1e-8);
  }
  // The quadratic through three nodes of y = 3t^2 + 1 is exact in y.
  MbCartPoint3D p;
  MbVector3D d1, d2;
  ASSERT_TRUE(InterpQuadrate(t, 3, pts, params, &p, &d1, &d2));
  // Only y and z are compared: they have degree 2 and 1, while x is a cubic that a parabola cannot
  // follow.
  EXPECT_NEAR(p.y, c.y, 1e-12);
  EXPECT_NEAR(d1.y, c1.y, 1e-12);
  EXPECT_NEAR(d2.y, 6.0, 1e-11);
  EXPECT_NEAR(p.z, -t, 1e-12);
}

TEST(Interp3D, ClosedSequenceTakesFirstPoint) {
  // Four points of a square and five parameters: the last node of the stencil is point 0.
  SArray<MbCartPoint3D> pts;
  pts.Add(MbCartPoint3D(0, 0, 0));
  pts.Add(MbCartPoint3D(1, 0, 0));
  pts.Add(MbCartPoint3D(1, 1, 0));
  pts.Add(MbCartPoint3D(0, 1, 0));
  SArray<double> params;
  for (int k = 0; k < 5; ++k) params.Add(k);
  MbCartPoint3D p;
  // Node 3 is (0, 1, 0) and node 4 falls back to (0, 0, 0), so t = 3.5 lies halfway, at (0, 0.5,
  // 0).
  ASSERT_TRUE(InterpLine(3.5, 4, pts, params, &p, nullptr));
  EXPECT_DOUBLE_EQ(p.x, 0.0);
  EXPECT_DOUBLE_EQ(p.y, 0.5);
}

// Too few parameters, too few points, or a repeated parameter: outputs left as they were.
TEST(Interp, ShortTablesLeaveOutputsUntouched) {
  const double ts[] = {0.0, 1.0, 2.0, 3.0};
  SArray<MbCartPoint3D> pts;
  SArray<double> params;
  CubicSamples(ts, 4, pts, params);
  const MbCartPoint3D mark(42, 42, 42);
  MbCartPoint3D p = mark;
  MbVector3D d1(42, 0, 0), d4(42, 0, 0);
  EXPECT_FALSE(InterpFour(1.5, 2, pts, params, &p, &d1, nullptr, nullptr, &d4)); // 4 < 5 parameters
  EXPECT_EQ(p.x, 42.0);
  EXPECT_EQ(d1.x, 42.0);
  EXPECT_EQ(d4.x, 42.0);

  SArray<MbCartPoint3D> onePoint;
  onePoint.Add(MbCartPoint3D(1, 2, 3));
  // The parameters suffice for a cubic here; it is the single point that makes the call fail.
  EXPECT_FALSE(InterpCube(1.5, 2, onePoint, params, &p, &d1, nullptr, nullptr));
  SArray<MbCartPoint3D> noPoints;
  SArray<double> two;
  two.Add(0.0);
  two.Add(1.0);
  EXPECT_FALSE(InterpLine(0.5, 1, noPoints, two, &p, &d1));
  SArray<double> one;
  one.Add(0.0);
  EXPECT_FALSE(InterpLine(0.5, 1, pts, one, &p, &d1));
  SArray<double> repeated;
  repeated.Add(0.0);
  repeated.Add(0.0);
  // The two parameters are equal, so the weights would divide by zero.
  EXPECT_FALSE(InterpLine(0.5, 1, pts, repeated, &p, &d1));
  // p is not reset between the calls, so this one check covers all the refusals above.
  EXPECT_EQ(p.x, 42.0);

  SArray<MbCartPoint> pts2;
  pts2.Add(MbCartPoint(0, 0));
  pts2.Add(MbCartPoint(1, 1));
  MbCartPoint q(42, 42);
  MbVector v(42, 42);
  // A parabola needs three parameters and the table has two.
  EXPECT_FALSE(InterpQuadrate(0.5, 2, pts2, two, &q, &v, nullptr));
  EXPECT_EQ(q.x, 42.0);
  EXPECT_EQ(v.x, 42.0);
}

TEST(Interp2D, MatchesThe3DFamily) {
  const double ts[] = {-1.0, -0.2, 0.5, 1.1, 2.0};
  SArray<MbCartPoint3D> pts3;
  SArray<double> params;
  CubicSamples(ts, 5, pts3, params);
  SArray<MbCartPoint> pts2;
  for (const MbCartPoint3D& p : pts3) pts2.Add(MbCartPoint(p.x, p.y));
  for (int i = 0; i < 6; ++i) {
    MbCartPoint3D p3;
    MbVector3D a3, b3, c3, d3;
    MbCartPoint p2;
    MbVector a2, b2, c2, d2;
    ASSERT_TRUE(InterpFour(0.3, i, pts3, params, &p3, &a3, &b3, &c3, &d3));
    ASSERT_TRUE(InterpFour(0.3, i, pts2, params, &p2, &a2, &b2, &c2, &d2));
    // Exact equality, not closeness: both families have to do the same arithmetic in the same
    // order, and reordering one alone can break this.
    EXPECT_EQ(p2.x, p3.x);
    EXPECT_EQ(p2.y, p3.y);
    EXPECT_EQ(c2.x, c3.x);
    ASSERT_TRUE(InterpQuadrate(0.3, i, pts2, params, &p2, &a2, &b2));
    ASSERT_TRUE(InterpQuadrate(0.3, i, pts3, params, &p3, &a3, &b3));
    EXPECT_EQ(b2.y, b3.y);
  }
}

} // namespace
