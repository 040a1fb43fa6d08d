// The cylinder: construction and re-initialisation, evaluation and normals, the shape letter,
// counts and steps, limits, transformations, comparison, projections, the circle intersection,
// the tangency solvers, conversions, placements, box and tessellation, similarity.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using testkit::ExpectPoint;
using testkit::ExpectVector;

const double kTol = Math3D::lengthEpsilon;
const double kPi = Math::PI;
const double k2Pi = Math::PI2;

// Writes the fields directly, so the axes are neither normalised nor made perpendicular; the
// elliptic, oblique and degenerate cases depend on that. The flag is not worked out from the axes
// either: the caller must pass left = true when X, Y, Z form a left-handed set.
MbPlacement3D Axes(const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y, const MbVector3D& z,
                   bool left = false) {
  MbPlacement3D p;
  p.origin = o;
  p.axisX = x;
  p.axisY = y;
  p.axisZ = z;
  p.left = left;
  return p;
}

// The left-handed form mirrors Y, so u runs the other way about Z: u = pi / 2 lies at y = -1
// instead of y = 1 for a unit radius.
MbPlacement3D Standard(bool left = false) {
  return Axes(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, left ? -1 : 1, 0),
              MbVector3D(0, 0, 1), left);
}

// Evaluates without applying the limits: on a piece whose v ends at 1, v = 3 still gives the point
// three heights up.
MbCartPoint3D P(const MbSurface& s, double u, double v) { return testkit::At(s, u, v); }

// The formula written out: O + r (cos u X + sin u Y) + h v Z.
MbCartPoint3D Formula(const MbPlacement3D& p, double r, double h, double u, double v) {
  // The parameter v counts heights, not lengths: with h = 3 and a unit Z, v = 0.4 lies 1.2 above
  // the origin.
  return p.origin + (p.axisX * std::cos(u) + p.axisY * std::sin(u)) * r + p.axisZ * (h * v);
}

// Placements of the three kinds the harness runs on: round, elliptic ('O') and oblique.
struct Shape {
  const char* name;
  MbPlacement3D place;
  double r, h;
  // The answer CheckType must give for this placement.
  char letter;
};

// X and Y start as unit vectors turned by 45 degrees, so the stretch factors alone make the
// section elliptic: with r = 2, y * 1.5 gives half-axes 2 and 3, and y * 0.5 gives 2 and 1. The
// leaning Z is not of unit length, so the height along it is not simply h.
std::vector<Shape> Shapes() {
  const MbCartPoint3D o(1, -2, 0.5);
  MbVector3D x(1, 1, 0), y(-1, 1, 0);
  x.Normalize();
  y.Normalize();
  const MbVector3D z(0, 0, 1);
  return {
      {"round", Axes(o, x, y, z), 2.0, 3.0, 'N'},
      {"round left", Axes(o, x, -y, z, true), 2.0, 3.0, 'N'},
      {"elliptic", Axes(o, x, y * 1.5, z), 2.0, 3.0, 'O'},
      {"oblique", Axes(o, x, y, MbVector3D(0.3, 0.2, 1.0)), 2.0, 3.0, 'C'},
      {"oblique elliptic", Axes(o, x, y * 0.5, MbVector3D(0.3, 0.2, 1.0)), 2.0, 3.0, 'E'},
  };
}

// ---- evaluation -----------------------------------------------------------------------------

TEST(CylinderEvaluation, HarnessOnRoundEllipticAndObliquePlacements) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    MbCylinderSurface c(shape.r, shape.h, shape.place);
    // The u range of 5.3 is short of a turn, which makes the surface an open piece. The sample
    // points below lie inside the limits in both directions, so the correcting evaluation has
    // nothing to clamp.
    c.SetLimit(0.2, -0.5, 5.5, 1.5);
    for (double u : {0.7, 2.9, 4.4})
      for (double v : {-0.2, 0.4, 1.1}) {
        testkit::ExpectExtendingDerivatives(c, u, v, Math3D::approxEpsilon, Math3D::constParamRegion,
                                            testkit::Continuation::Analytic);
        testkit::ExpectCorrectingDerivatives(c, u, v);
        testkit::ExpectNormalDerivatives(c, u, v);
        // The formula itself, and the normal along Pu x Pv.
        ExpectPoint(P(c, u, v), Formula(shape.place, shape.r, shape.h, u, v), kTol);
        MbVector3D du, dv, n;
        c._DeriveU(u, v, du);
        c._DeriveV(u, v, dv);
        c._Normal(u, v, n);
        // The operator | is the vector product. For the left-handed placement it turns round
        // together with Y, so one check serves both hands.
        MbVector3D cross = du | dv;
        cross.Normalize();
        ExpectVector(n, cross, kTol);
      }
    testkit::ExpectFormsAgree(c);
    EXPECT_EQ(c.CheckType(), shape.letter);
  }
}

// Three ways of treating a parameter outside the domain: PointOn wraps u on a closed surface and
// clamps on an open one, while the extending evaluation behind P uses the value as given.
TEST(CylinderEvaluation, ClosedWrapsOpenClampsExtendingEvaluatesAnywhere) {
  MbCylinderSurface c(Standard(), 1.0, 2.0);
  double u = k2Pi + 0.5, v = 0.5;
  MbCartPoint3D p;
  // PointOn takes u and v by reference and writes the corrected values back, so 2 pi + 0.5 returns
  // as 0.5 and, further down, -0.5 as 2 pi - 0.5.
  c.PointOn(u, v, p);
  EXPECT_NEAR(u, 0.5, Math3D::paramEpsilon);
  ExpectPoint(p, Formula(Standard(), 1, 2, 0.5, 0.5), kTol);
  u = -0.5;
  c.PointOn(u, v, p);
  EXPECT_NEAR(u, k2Pi - 0.5, Math3D::paramEpsilon);

  MbCylinderSurface piece(Standard(), 1.0, 2.0);
  piece.SetLimit(0.0, 0.0, kPi, 1.0);
  // Both values lie outside the piece: u = 4 comes back as its upper limit pi and v = -1 as 0.
  // Clamping gives the limit itself, so the comparisons are exact.
  u = 4.0, v = -1.0;
  piece.PointOn(u, v, p);
  EXPECT_EQ(u, kPi);
  EXPECT_EQ(v, 0.0);
  ExpectPoint(p, Formula(Standard(), 1, 2, kPi, 0.0), kTol);

  // With a height of 2, v = 3 gives z = 6. In the next line u = 10 is neither clamped to pi nor
  // wrapped.
  ExpectPoint(P(piece, 1.0, 3.0), MbCartPoint3D(std::cos(1.0), std::sin(1.0), 6.0), kTol);
  ExpectPoint(P(piece, 10.0, 0.5), MbCartPoint3D(std::cos(10.0), std::sin(10.0), 1.0), kTol);
}

TEST(CylinderEvaluation, NormalsFollowHandedness) {
  const MbCylinderSurface right(Standard(), 2.0, 5.0);
  const MbCylinderSurface left(Standard(true), 2.0, 5.0);
  double u = 0.0, v = 0.5;
  MbVector3D n;
  // At u = 0 the surface point lies on +X. The right-handed cylinder has its normal pointing away
  // from the axis, the left-handed one towards it, and Salient tells the two apart.
  right.Normal(u, v, n);
  ExpectVector(n, MbVector3D(1, 0, 0), kTol);
  left.Normal(u, v, n);
  ExpectVector(n, MbVector3D(-1, 0, 0), kTol);
  // The derivative of the unit normal (cos u, sin u, 0) at u = 0 is (0, 1, 0), with no factor of
  // the radius 2. Along v the normal does not change, so that derivative must be exactly zero.
  right.NormalU(u, v, n);
  ExpectVector(n, MbVector3D(0, 1, 0), kTol);
  right.NormalV(u, v, n);
  ExpectVector(n, MbVector3D(0, 0, 0), 0.0);
  EXPECT_TRUE(right.Salient());
  EXPECT_FALSE(left.Salient());
}

// Each sign of r and h, upright ('N') and oblique: the normal runs along Pu x Pv.
TEST(CylinderEvaluation, NormalAlongCrossProductForEverySign) {
  for (bool oblique : {false, true})
    for (double r : {2.0, -2.0})
      for (double h : {3.0, -3.0}) {
        SCOPED_TRACE(testing::Message() << oblique << " " << r << " " << h);
        MbPlacement3D place = Standard();
        if (oblique) place.axisZ = MbVector3D(0.4, 0.0, 1.0);
        // The constructor with the radius first is needed here, since the one with the placement
        // first drops the signs. Pu x Pv is r h (cos u, sin u, 0) on the upright cylinder, so the
        // sign of the product counts: at u = 0, r = -2 with h = 3 gives (-1, 0, 0), while r = -2
        // with h = -3 gives (1, 0, 0).
        const MbCylinderSurface c(r, h, place);
        for (double u : {0.0, 1.0, 4.0}) {
          MbVector3D du, dv, n;
          c._DeriveU(u, 0.3, du);
          c._DeriveV(u, 0.3, dv);
          c._Normal(u, 0.3, n);
          MbVector3D cross = du | dv;
          cross.Normalize();
          ExpectVector(n, cross, kTol);
        }
        testkit::ExpectNormalDerivatives(c, 1.0, 0.3);
      }
}

TEST(CylinderEvaluation, NegativeRadiusKeepsItsSign) {
  MbCylinderSurface negative(-2.0, 5.0, Standard());
  const MbCylinderSurface positive(2.0, 5.0, Standard());
  EXPECT_EQ(negative.GetRadius(), -2.0);
  // A negative radius puts each point on the opposite side of the axis, which is half a turn: at u
  // = 0 the point has x = -2, where the positive cylinder is at u = pi.
  for (double u : {0.0, 1.0, 3.0}) ExpectPoint(P(negative, u, 0.4), P(positive, u + kPi, 0.4), kTol);
  // The curvature is 1 / r with its sign, here 1 / -2. The fillet radius below is given without
  // the sign, and is 0 as long as the surface is closed.
  EXPECT_EQ(negative.CurvatureU(0.0, 0.0), -0.5);
  EXPECT_EQ(negative.CurvatureV(0.0, 0.0), 0.0);
  EXPECT_EQ(negative.GetFilletRadius(), 0.0) << "closed";
  negative.SetLimit(0.0, 0.0, 1.0, 1.0);
  EXPECT_EQ(negative.GetFilletRadius(), 2.0);
  // A radius below the length tolerance is replaced by that tolerance before dividing, so the
  // curvature stays bounded instead of reaching 1e12.
  const MbCylinderSurface tiny(1e-12, 1.0, Standard());
  EXPECT_EQ(tiny.CurvatureU(0.0, 0.0), 1.0 / Math3D::lengthEpsilon);
}

// With a guard of 1000, a normal derivative of a degenerate section is zero.
TEST(CylinderEvaluation, NormalUOfDegenerateSectionGivesZero) {
  MbPlacement3D place = Standard();
  // The section has half-axes 1 and 1e-9, and its normal follows (1e-9 cos u, sin u, 0). At u = 0
  // the exact derivative of the unit normal would be 1e9 along Y; zero is expected in place of
  // such a value.
  place.axisY = MbVector3D(0, 1e-9, 0);
  const MbCylinderSurface c(1.0, 1.0, place);
  EXPECT_EQ(c.CheckType(), 'O');
  MbVector3D d;
  c._NormalU(0.0, 0.5, d);
  ExpectVector(d, MbVector3D(0, 0, 0), 0.0);
}

// ---- construction ---------------------------------------------------------------------------

TEST(CylinderConstruction, ConstructorsSetDomainAndFields) {
  // The length 2 of the axis vector does not set the height: this constructor makes the height
  // equal to the radius, here 3. The domain does not depend on the height, as v runs from 0 to 1
  // for any cylinder.
  const MbCylinderSurface a(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 2), 3.0, false);
  EXPECT_EQ(a.GetRadius(), 3.0);
  EXPECT_EQ(a.GetHeight(), 3.0);
  EXPECT_EQ(a.GetUMin(), 0.0);
  EXPECT_EQ(a.GetUMax(), k2Pi);
  EXPECT_EQ(a.GetVMin(), 0.0);
  EXPECT_EQ(a.GetVMax(), 1.0);
  EXPECT_TRUE(a.IsUClosed());
  EXPECT_FALSE(a.IsVClosed());
  EXPECT_EQ(a.GetUPeriod(), k2Pi);
  EXPECT_EQ(a.GetVPeriod(), 0.0);
  // With a radius this near zero a height equal to it would be degenerate, so the height becomes
  // 1.
  const MbCylinderSurface b(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 2), 1e-12, false);
  EXPECT_EQ(b.GetHeight(), 1.0);
  // The constructor with the placement first takes magnitudes, unlike the one with the radius
  // first.
  const MbCylinderSurface c(Standard(), -2.0, -5.0);
  EXPECT_EQ(c.GetRadius(), 2.0);
  EXPECT_EQ(c.GetHeight(), 5.0);
  EXPECT_EQ(a.IsA(), gt_CylinderSurface);
}

TEST(CylinderConstruction, ThreePointsAndSegmentWithPoint) {
  // The first two points give the axis and the height, 5 - 1 = 4. The third gives the radius by
  // its distance from the axis, sqrt(3 * 3 + 4 * 4) = 5, and the direction of u = 0. Its own z = 2
  // does not matter: u = 0, v = 0 lies beside p0, at z = 1.
  const MbCartPoint3D p0(1, 1, 1), p1(1, 1, 5), p2(4, 5, 2);
  const MbCylinderSurface c(p0, p1, p2);
  EXPECT_NEAR(c.GetHeight(), 4.0, kTol);
  EXPECT_NEAR(c.GetRadius(), 5.0, kTol);
  ExpectPoint(P(c, 0.0, 0.0), MbCartPoint3D(4, 5, 1), kTol);
  ExpectPoint(P(c, 0.0, 1.0), MbCartPoint3D(4, 5, 5), kTol);

  // Starts from a different radius, height and placement, so that Init has to replace all of them
  // for IsSame to hold.
  MbCylinderSurface d(Standard(), 1.0, 1.0);
  d.Init(MbLineSegment3D(p0, p1), p2);
  EXPECT_TRUE(d.IsSame(c));
  EXPECT_EQ(d.CheckType(), 'N');
}

// A point on the axis line gives radius 0, and the placement makes zero axes X and Y of an X along
// Z or of a zero X: the letter 'A', every point on the axis, finite steps.
TEST(CylinderConstruction, PointOnAxisGivesZeroRadiusAndZeroSectionAxes) {
  const MbCartPoint3D p0(0, 0, 0), p1(0, 0, 2), p2(0, 0, 7);
  MbCylinderSurface d(Standard(), 1.0, 1.0);
  d.Init(MbLineSegment3D(p0, p1), MbCartPoint3D(0, 0, 1));
  const MbCylinderSurface three(p0, p1, p2);
  // The cast gives both pointers the same type, which the braced list needs.
  for (const MbCylinderSurface* c : {&three, static_cast<const MbCylinderSurface*>(&d)}) {
    const MbCylinderSurface& s = *c;
    EXPECT_EQ(s.GetRadius(), 0.0);
    ExpectVector(s.GetPlacement().axisX, MbVector3D(0, 0, 0), 0.0);
    ExpectVector(s.GetPlacement().axisY, MbVector3D(0, 0, 0), 0.0);
    ExpectVector(s.GetPlacement().axisZ, MbVector3D(0, 0, 1), kTol);
    EXPECT_EQ(s.CheckType(), 'A');
    // With no section left the height still works: half of the height 2 along Z, whatever u is.
    // The step below must not divide by the zero radius.
    ExpectPoint(P(s, 1.0, 0.5), MbCartPoint3D(0, 0, 1), kTol);
    EXPECT_TRUE(std::isfinite(s.StepU(0.0, 0.0, 0.01)));
  }
}

TEST(CylinderConstruction, InitFormsKeepLimitsAndFlag) {
  MbCylinderSurface c(Standard(), 1.0, 2.0);
  c.SetLimit(0.0, 0.0, 1.0, 3.0);
  // Init with a placement drops the signs, as the constructor does, but leaves the limits and the
  // closed flag as SetLimit left them.
  c.Init(Axes(MbCartPoint3D(1, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)), -4.0,
         -6.0);
  EXPECT_EQ(c.GetRadius(), 4.0);
  EXPECT_EQ(c.GetHeight(), 6.0);
  EXPECT_EQ(c.GetUMax(), 1.0);
  EXPECT_FALSE(c.IsUClosed());
  // Init with a circle behaves differently: it keeps the sign of the circle's radius, and the
  // circle has no height to give, so the 6 set above remains.
  const MbCircle3D circle(Standard(), -3.0);
  c.Init(circle);
  EXPECT_EQ(c.GetRadius(), -3.0);
  EXPECT_EQ(c.GetHeight(), 6.0);
  MbCylinderSurface copy(Standard(), 9.0, 9.0);
  // SetEqual also takes over the limits and the closed flag, so the closed copy becomes open. A
  // surface of another class is refused with false.
  EXPECT_TRUE(copy.SetEqual(c));
  EXPECT_TRUE(copy.IsSame(c));
  EXPECT_FALSE(copy.IsUClosed());
  MbPlane plane;
  EXPECT_FALSE(copy.SetEqual(plane));
}

TEST(CylinderConstruction, InitFromTwoPlanes) {
  MbCylinderSurface c(Standard(), 5.0, 2.0);
  const MbCylinderSurface before(c);
  const MbPlane floor(Standard());
  const MbPlane raised(
      Axes(MbCartPoint3D(0, 0, 3), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  // Parallel planes have no line of intersection to run a rounding along. The failure must leave
  // the cylinder as it was.
  EXPECT_FALSE(c.Init(floor, raised, 1, 1, 1.0));
  EXPECT_TRUE(c.IsSame(before));
  // The floor z = 0 (normal +Z) and the wall x = 0 (normal +X).
  const MbPlane wall(
      Axes(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0)));
  // A radius of 1 puts the axis 1 away from each plane, along y through x = 1, z = 1. The planes
  // say nothing about the height, so the earlier 2 stays.
  ASSERT_TRUE(c.Init(floor, wall, 1, 1, 1.0));
  EXPECT_EQ(c.GetRadius(), 1.0);
  EXPECT_EQ(c.GetHeight(), 2.0);
  MbAxis3D axis;
  ASSERT_TRUE(c.GetCylinderAxis(axis));
  // The axis may run either way along y, so only the size of the component is checked.
  EXPECT_NEAR(std::fabs(axis.direction.y), 1.0, kTol);
  EXPECT_NEAR(axis.origin.x, 1.0, kTol);
  EXPECT_NEAR(axis.origin.z, 1.0, kTol);
  // X points from the axis towards the floor: the contact line with it is u = 0.
  ExpectVector(c.GetPlacement().axisX, MbVector3D(0, 0, -1), kTol);
  EXPECT_NEAR(P(c, 0.0, 0.3).z, 0.0, kTol);
  // Every point keeps to the side the normals point to.
  for (double u = 0; u < k2Pi; u += 0.1) {
    EXPECT_GE(P(c, u, 0.5).z, -kTol);
    EXPECT_GE(P(c, u, 0.5).x, -kTol);
  }
}

// ---- the shape letter -----------------------------------------------------------------------

TEST(CylinderShape, CheckTypeFoldsLengthsWithoutMovingPoints) {
  // The case varies the length of Y against an X of length 2. Equal lengths give 'N', a ratio of
  // 1.005 gives 'R' and 1.05 gives 'O'.
  struct Case {
    double ly;
    char letter;
  };
  for (const Case& k : {Case{2.0, 'N'}, Case{2.01, 'R'}, Case{2.1, 'O'}}) {
    SCOPED_TRACE(k.ly);
    // Folding multiplies by the axis lengths: radius 1.5 * 2 = 3 and height 0.5 * 2 = 1. The
    // length of X is used for the radius in all three cases, and a longer Y keeps the rest of its
    // length in the axis.
    const MbCylinderSurface c(
        1.5, 0.5,
        Axes(MbCartPoint3D(1, 2, 3), MbVector3D(2, 0, 0), MbVector3D(0, k.ly, 0), MbVector3D(0, 0, 2)));
    // The parameter scales measure the lengths the fold settles, before it as after it: a turn
    // of the section 2 pi 3 long, v over [0, 1] a height of 1.
    const double uToUnit = c.GetUParamToUnit(), vToUnit = c.GetVParamToUnit();
    EXPECT_DOUBLE_EQ(uToUnit, k2Pi / 3.0);
    EXPECT_EQ(vToUnit, 1.0);
    // These points must be taken before CheckType, which rewrites radius, height and axes even
    // though the cylinder is const.
    std::vector<MbCartPoint3D> before;
    for (double u = 0; u < 6; u += 0.7)
      for (double v : {-1.0, 0.0, 0.6}) before.push_back(P(c, u, v));
    EXPECT_EQ(c.CheckType(), k.letter);
    EXPECT_EQ(c.GetRadius(), 3.0);
    EXPECT_EQ(c.GetHeight(), 1.0);
    EXPECT_NEAR(c.GetPlacement().axisX.Length(), 1.0, Math3D::constDoubleRegion);
    EXPECT_EQ(c.GetUParamToUnit(), uToUnit);
    EXPECT_EQ(c.GetVParamToUnit(), vToUnit);
    // The loops repeat those above in the same order, so that the index pairs each point with its
    // earlier self.
    size_t i = 0;
    for (double u = 0; u < 6; u += 0.7)
      for (double v : {-1.0, 0.0, 0.6}) ExpectPoint(P(c, u, v), before[i++], kTol);
  }
}

TEST(CylinderShape, LettersOfObliqueAndDegeneratePlacements) {
  struct Case {
    // With Z leaning, the ratio of Y to X gives 'C' at 1, 'I' at 1.005 and 'E' at 2. The last two
    // rows, with X and Y not perpendicular and with X of zero length, both give 'A'.
    MbVector3D x, y, z;
    char letter;
  };
  const Case cases[] = {
      {MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0.5, 0, 1), 'C'},
      {MbVector3D(1, 0, 0), MbVector3D(0, 1.005, 0), MbVector3D(0.5, 0, 1), 'I'},
      {MbVector3D(1, 0, 0), MbVector3D(0, 2, 0), MbVector3D(0.5, 0, 1), 'E'},
      {MbVector3D(1, 0, 0), MbVector3D(0.1, 1, 0), MbVector3D(0, 0, 1), 'A'},
      {MbVector3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), 'A'},
  };
  for (const Case& k : cases) {
    const MbCylinderSurface c(1.0, 1.0, Axes(MbCartPoint3D(0, 0, 0), k.x, k.y, k.z));
    EXPECT_EQ(c.CheckType(), k.letter);
    // Every step stays positive and finite.
    const double step = c.StepU(0.3, 0.0, 0.01);
    // A loop that advances u by this step would not end on zero, so even the placement with a zero
    // X needs a positive one.
    EXPECT_TRUE(std::isfinite(step) && step > 0.0) << k.letter;
  }
}

TEST(CylinderShape, TransformsResetTheLetterMoveKeepsIt) {
  MbCylinderSurface c(Standard(), 1.0, 1.0);
  ASSERT_EQ(c.CheckType(), 'N');
  c.Move(MbVector3D(1, 2, 3));
  ExpectPoint(P(c, 0.0, 0.0), MbCartPoint3D(2, 2, 3), kTol);
  // The quarter turn about the world axis takes (2, 2, 3) to (-2, 2, 3), origin and axes together.
  // X now points along world y.
  c.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), kPi / 2);
  ExpectPoint(P(c, 0.0, 0.0), MbCartPoint3D(-2, 2, 3), kTol);
  EXPECT_EQ(c.CheckType(), 'N');
  // Starting values that Scale would not produce, to show that the two outputs stay untouched when
  // it returns false.
  double ru = 7, rv = 8;
  // Scaled evenly by 3: the lengths go into radius and height, the axes stay unit.
  EXPECT_FALSE(c.Scale(3, 3, 3, ru, rv));
  EXPECT_EQ(ru, 7.0);
  EXPECT_EQ(rv, 8.0);
  EXPECT_NEAR(c.GetRadius(), 3.0, kTol);
  EXPECT_NEAR(c.GetHeight(), 3.0, kTol);
  ExpectPoint(P(c, 0.0, 0.0), MbCartPoint3D(-6, 6, 9), kTol);
  EXPECT_EQ(c.CheckType(), 'N');
  // Scaled across the axis only: elliptic.
  c.Scale(1, 2, 1, ru, rv);
  EXPECT_EQ(c.CheckType(), 'O');
  MbMatrix3D m;
  m.Scale(2.0);
  c.Transform(m);
  ExpectPoint(P(c, 0.0, 0.0), MbCartPoint3D(-12, 24, 18), kTol);
}

// ---- counts, steps, limits ------------------------------------------------------------------

TEST(CylinderCounts, CountsStepsAndLimits) {
  MbCylinderSurface c(Standard(), 2.0, 3.0);
  EXPECT_EQ(c.GetUCount(), 64);
  EXPECT_EQ(c.GetVCount(), 10);
  // The step for a given sag is sqrt(8 sag / r), held between two bounds: a sag of 0 gives the
  // finest step and a huge one the coarsest. In between, 0.01 on a radius of 2 gives sqrt(0.04) =
  // 0.2.
  EXPECT_EQ(c.StepU(0.0, 0.0, 0.0), Math3D::higRenderAng);
  EXPECT_EQ(c.StepU(0.0, 0.0, 1e6), Math3D::lowRenderAng);
  EXPECT_NEAR(c.StepU(0.0, 0.0, 0.01), std::sqrt(8 * 0.01 / 2.0), 1e-15);
  // The lines along v are straight, so the sag sets no limit and one step covers the whole height.
  EXPECT_EQ(c.StepV(0.0, 0.0, 0.01), 1.0);
  EXPECT_EQ(c.DeviationStepU(0.0, 0.0, 0.2), 0.2);
  EXPECT_EQ(c.DeviationStepV(0.0, 0.0, 0.2), 0.5);
  EXPECT_EQ(c.GetFilletDirection(), 1);
  EXPECT_NEAR(c.GetUParamToUnit(), k2Pi / 2.0, 1e-15);
  EXPECT_NEAR(c.GetVParamToUnit(), 1.0 / 3.0, 1e-15);

  // The count follows the share of the turn: half a turn has 32 of the 64. For 0.28 that share
  // would be only 2.85, and the count is 4.
  c.SetLimit(0.0, 0.0, 0.28, 1.0);
  EXPECT_EQ(c.GetUCount(), 4);
  c.SetLimit(0.0, 0.0, kPi, 1.0);
  EXPECT_EQ(c.GetUCount(), 32);

  // The limits come in the wrong order and SetLimit sorts each pair by itself, giving u from 0 to
  // 1 and v from 0 to 2.
  c.SetLimit(1, 2, 0, 0);
  EXPECT_EQ(c.GetUMin(), 0.0);
  EXPECT_EQ(c.GetUMax(), 1.0);
  EXPECT_EQ(c.GetVMin(), 0.0);
  EXPECT_EQ(c.GetVMax(), 2.0);
  EXPECT_FALSE(c.IsUClosed());

  MbCylinderSurface closed(Standard(), 2.0, 3.0);
  // On a closed cylinder u = 7 is not wrapped back to 7 - 2 pi: the range grows to 7 and the
  // surface stays marked closed. The u range can therefore be longer than a turn.
  closed.IncludePoint(7.0, 0.5);
  EXPECT_EQ(closed.GetUMax(), 7.0);
  EXPECT_EQ(closed.GetUMin(), 0.0);
  EXPECT_TRUE(closed.IsUClosed());
  closed.IncludePoint(3.0, -2.0);
  EXPECT_EQ(closed.GetVMin(), -2.0);

  MbBreakInfo info;
  // A value left over from earlier use, to show that the call empties the list.
  info.params.Add(1.0);
  EXPECT_TRUE(closed.GetBreakInfoU(info));
  EXPECT_EQ(info.params.Count(), 0u);
  EXPECT_TRUE(info.closed);
  // The period given here is that of the widened range, 7, and not 2 pi; the untouched cylinder
  // below gives 2 pi.
  EXPECT_EQ(info.period, 7.0);
  EXPECT_TRUE(MbCylinderSurface(Standard(), 1, 1).GetBreakInfoU(info));
  EXPECT_EQ(info.period, k2Pi);
  EXPECT_TRUE(closed.GetBreakInfoV(info));
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
}

// A zero radius or height still gives positive finite steps, and the tessellation ends.
TEST(CylinderCounts, DegenerateCylindersGiveFiniteSteps) {
  for (double r : {0.0, 2.0})
    for (double h : {0.0, 3.0}) {
      SCOPED_TRACE(testing::Message() << r << " " << h);
      const MbCylinderSurface c(r, h, Standard());
      // The three sags press on both ends of the formula: 0 would give a zero step and 1e300 over
      // a radius near zero a huge one.
      for (double sag : {0.0, 0.01, 1e300}) {
        const double step = c.StepU(0.5, 0.5, sag);
        EXPECT_TRUE(std::isfinite(step) && step > 0.0);
        EXPECT_TRUE(std::isfinite(c.DeviationStepU(0.5, 0.5, 0.1)));
      }
      EXPECT_TRUE(std::isfinite(c.GetUParamToUnit()));
      EXPECT_TRUE(std::isfinite(c.GetVParamToUnit()));
      SArray<double> us, vs;
      // The bounds on the count show that the spacing in u neither stops at one line nor runs on
      // without end. In v the two ends are enough, even for a height of 0.
      c.GetTesselation(0.01, 0, 0.0, k2Pi, 0.0, 1.0, us, vs);
      EXPECT_GE(us.Count(), 2u);
      EXPECT_LE(us.Count(), 64u);
      EXPECT_EQ(vs.Count(), 2u);
    }
  const MbCylinderSurface c(2.0, 3.0, Standard());
  // A NaN sag must end in the coarsest step and not come through as a NaN step.
  EXPECT_EQ(c.StepU(0.0, 0.0, std::nan("")), Math3D::lowRenderAng);
}

TEST(CylinderCounts, TesselationSpacesLines) {
  const MbCylinderSurface c(Standard(), 2.0, 3.0);
  SArray<double> us, vs;
  // An empty u range still gives two lines, both at 1, so a caller can count on a first and a last
  // line.
  c.GetTesselation(0.01, 0, 1.0, 1.0, 0.2, 0.8, us, vs);
  ASSERT_EQ(us.Count(), 2u);
  EXPECT_EQ(us[0], 1.0);
  EXPECT_EQ(us[1], 1.0);
  ASSERT_EQ(vs.Count(), 2u);
  EXPECT_EQ(vs[0], 0.2);
  EXPECT_EQ(vs[1], 0.8);
  us.Flush();
  vs.Flush();
  c.GetTesselation(0.01, 0, kPi, 0.0, 1.0, 0.0, us, vs);
  const double step = c.StepU(0.0, 0.0, 0.01);
  // The step is 0.2, so pi / 0.2 + 0.5 = 16.2 is cut to 16 steps and there are 17 lines. The range
  // is then divided evenly, so the last line falls on pi. The limits were passed in reverse, and
  // the lines still rise from 0.
  const unsigned n = static_cast<unsigned>(kPi / step + 0.5);
  ASSERT_EQ(us.Count(), n + 1);
  EXPECT_EQ(us[0], 0.0);
  EXPECT_NEAR(us[n], kPi, 1e-12);
  EXPECT_EQ(vs[0], 0.0);
  EXPECT_EQ(vs[1], 1.0);
  us.Flush();
  // With 1 as the second argument, 0.1 is the angle between lines and not a sag: a range of 1
  // gives 10 steps and 11 lines.
  c.GetTesselation(0.1, 1, 0.0, 1.0, 0.0, 1.0, us, vs);
  EXPECT_EQ(us.Count(), 11u);
}

// ---- comparison -----------------------------------------------------------------------------

TEST(CylinderComparison, CopyIsSameWhateverTheSigns) {
  for (double r : {2.0, -2.0, 0.0})
    for (double h : {3.0, -3.0, 0.0}) {
      SCOPED_TRACE(testing::Message() << r << " " << h);
      const MbCylinderSurface c(r, h, Standard());
      std::unique_ptr<MbCylinderSurface> copy(c.Duplicate());
      EXPECT_TRUE(c.IsSame(*copy));
      EXPECT_TRUE(copy->IsSame(c));
      // The sign test is left out for a radius of 0, because -0.0 compares equal to 0.0.
      if (r != 0.0) {
        EXPECT_FALSE(c.IsSame(MbCylinderSurface(-r, h, Standard())));
      }
    }
  const MbCylinderSurface a(2.0, 3.0, Standard());
  // The comparison is relative: 1e-12 of the radius is taken as equal and 1e-9 is not, for the
  // height as well. There is no absolute margin, so a radius of 1e-300 still differs from 0 below.
  EXPECT_TRUE(a.IsSame(MbCylinderSurface(2.0 * (1 + 1e-12), 3.0, Standard())));
  EXPECT_FALSE(a.IsSame(MbCylinderSurface(2.0 * (1 + 1e-9), 3.0, Standard())));
  EXPECT_FALSE(a.IsSame(MbCylinderSurface(2.0, 3.0 * (1 + 1e-9), Standard())));
  EXPECT_FALSE(MbCylinderSurface(0.0, 3.0, Standard()).IsSame(MbCylinderSurface(1e-300, 3.0, Standard())));
  EXPECT_FALSE(a.IsSame(MbPlane()));
}

TEST(CylinderComparison, SimilarityAndMatrixBetweenParameterisations) {
  const MbCylinderSurface a(Standard(), 2.0, 3.0);
  MbMatrix m;
  EXPECT_TRUE(a.IsSimilarToSurface(a));
  ASSERT_TRUE(a.GetMatrixToSurface(a, m));
  // A surface maps to itself by the identity. Row 2 of the matrix holds the shift, so El(2, 0) is
  // what is added to u.
  EXPECT_EQ(m.El(0, 0), 1.0);
  EXPECT_EQ(m.El(2, 0), 0.0);

  // Turned by 1 about the axis, shifted along it, another height.
  MbCylinderSurface b(Standard(), 2.0, 4.0);
  b.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 1.0);
  // The origin of b is 1 lower and its height is 4, so z = 3 v on the first surface becomes v' =
  // (3 v + 1) / 4: v = 0.7 maps to 0.775. The turn by 1 makes u' equal to u - 1, up to whole
  // turns.
  b.Move(MbVector3D(0, 0, -1));
  // The same axis with the opposite handedness.
  MbCylinderSurface left(Standard(true), 2.0, 3.0);
  for (const MbCylinderSurface* other : {&b, &left}) {
    EXPECT_TRUE(a.IsSimilarToSurface(*other));
    MbMatrix map;
    ASSERT_TRUE(a.GetMatrixToSurface(*other, map));
    for (double u : {0.3, 2.0, 5.5})
      for (double v : {0.0, 0.7}) {
        // P does not apply the limits, so a mapped u outside 0 to 2 pi still gives the right
        // point.
        const MbCartPoint q = map.Apply(MbCartPoint(u, v));
        ExpectPoint(P(*other, q.x, q.y), P(a, u, v), kTol);
      }
  }
  // Opposite handedness: u' = 2 pi - u, v' = v.
  MbMatrix map;
  ASSERT_TRUE(a.GetMatrixToSurface(left, map));
  EXPECT_NEAR(map.El(0, 0), -1.0, kTol);
  EXPECT_NEAR(map.El(1, 1), 1.0, kTol);
  EXPECT_NEAR(map.El(2, 0), k2Pi, kTol);
  EXPECT_NEAR(map.El(2, 1), 0.0, kTol);

  const MbCylinderSurface wider(Standard(), 2.5, 3.0);
  const MbCylinderSurface shifted(
      Axes(MbCartPoint3D(1, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)), 2.0, 3.0);
  for (const MbCylinderSurface* other : {&wider, &shifted}) {
    EXPECT_FALSE(a.IsSimilarToSurface(*other));
    MbMatrix untouched;
    // A marker value: when no mapping exists, the call must return false and leave the caller's
    // matrix alone.
    untouched.El(0, 0) = 5.0;
    EXPECT_FALSE(a.GetMatrixToSurface(*other, untouched));
    EXPECT_EQ(untouched.El(0, 0), 5.0);
  }
  EXPECT_FALSE(a.IsSimilarToSurface(MbPlane()));
}

// ---- projections ----------------------------------------------------------------------------

TEST(CylinderProjection, PointOnTheAxisAndOffIt) {
  MbCylinderSurface c(Standard(), 1.0, 2.0);
  // A whole turn that does not begin at 0, so an answer of 0 for u would lie outside the limits.
  c.SetLimit(0.5, 0.0, k2Pi + 0.5, 1.0);
  double u = 9, v = 9;
  // From a point on the axis each u is equally near, and the answer is the lower limit, 0.5. The
  // height is found as usual: z = 1 of 2 gives v = 0.5.
  EXPECT_TRUE(c.NearPointProjection(MbCartPoint3D(0, 0, 1), u, v, false));
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(v, 0.5);
  SArray<MbCartPoint> feet;
  c.PointProjection(MbCartPoint3D(0, 0, 1), feet, false);
  ASSERT_EQ(feet.Count(), 2u);
  ExpectPoint(feet[0], 0.5, 0.5);
  ExpectPoint(feet[1], 0.5 + kPi, 0.5);

  MbCylinderSurface unit(Standard(), 1.0, 2.0);
  const MbCartPoint3D p(2, 0, 1);
  feet.Flush();
  // PointProjection lists the near foot and the one across the axis, half a turn further. From x =
  // 2 they are at u = 0 and u = pi, and the near one is 2 - 1 = 1 away.
  unit.PointProjection(p, feet, false);
  ASSERT_EQ(feet.Count(), 2u);
  ExpectPoint(feet[0], 0.0, 0.5);
  ExpectPoint(feet[1], kPi, 0.5);
  EXPECT_NEAR(unit.DistanceToPoint(p), 1.0, kTol);

  // The foot at v = 0.5 now lies above the upper limit 0.4. PointProjection drops it, while
  // NearPointProjection returns false but still gives the nearest place in range, with v clamped
  // to 0.4. With the last argument true the limit is ignored and v is 0.5 again.
  unit.SetLimit(0.0, 0.0, k2Pi, 0.4);
  feet.Flush();
  unit.PointProjection(p, feet, false);
  EXPECT_EQ(feet.Count(), 0u);
  EXPECT_FALSE(unit.NearPointProjection(p, u, v, false));
  EXPECT_EQ(v, 0.4);
  EXPECT_NEAR(u, 0.0, kTol);
  EXPECT_TRUE(unit.NearPointProjection(p, u, v, true));
  EXPECT_EQ(v, 0.5);
  unit.PointProjection(p, feet, true);
  EXPECT_EQ(feet.Count(), 2u);
}

// The nearest foot against dense sampling of the rectangle on seeded random points, for round
// cylinders of both radius signs and handedness, whole and cut by limits.
TEST(CylinderProjection, NearestFootAgreesWithBruteForce) {
  // The fixed seed makes each run test the same points, so the trial number in a failure message
  // can be traced.
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> coord(-4.0, 4.0);
  struct Case {
    double r;
    bool left;
    double u1, u2, v1, v2;
  };
  // The last row is a full turn that starts at 5, so feet found between 0 and 5 have to be moved
  // up by a turn to fall within the limits.
  const Case cases[] = {{1.5, false, 0, k2Pi, 0, 1},
                        {-1.5, false, 0, k2Pi, -0.5, 1},
                        {1.5, true, 1.0, 4.0, 0, 1},
                        {1.5, false, 5.0, 5.0 + k2Pi, 0.2, 0.9}};
  for (const Case& k : cases) {
    MbPlacement3D place = Standard(k.left);
    place.origin = MbCartPoint3D(0.5, -0.3, -1.0);
    MbCylinderSurface c(k.r, 2.0, place);
    c.SetLimit(k.u1, k.v1, k.u2, k.v2);
    for (int trial = 0; trial < 40; ++trial) {
      const MbCartPoint3D p(coord(rng), coord(rng), coord(rng));
      double best = 1e300;
      const int n = 400, m = 100;
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j) {
          const double u = k.u1 + (k.u2 - k.u1) * i / n, v = k.v1 + (k.v2 - k.v1) * j / m;
          best = std::min(best, P(c, u, v).DistanceToPoint(p));
        }
      double u = 0, v = 0;
      c.NearPointProjection(p, u, v, false);
      // The foot has to lie within the limits even when the call reports that the projection fell
      // outside, which is why its result is not checked here.
      EXPECT_GE(u, c.GetUMin());
      EXPECT_LE(u, c.GetUMax());
      const double got = P(c, u, v).DistanceToPoint(p);
      // The sampling is coarse: its best lies above the truth by at most the grid's reach.
      const double grid = std::fabs(k.r) * (k.u2 - k.u1) / n + 2.0 * (k.v2 - k.v1) / m;
      // A cut piece may hold its nearest point on a border the closed form does not look at;
      // the foot found is then on the nearer generatrix or the clamp, and never better than truth.
      EXPECT_GE(got, best - grid) << trial;
      // The margin is needed because 5 + 2 pi - 5 can round to slightly less than 2 pi, and the
      // last case would then be taken for a piece.
      if (k.u2 - k.u1 >= k2Pi - kTol) {
        EXPECT_LE(got, best + kTol) << trial;
      }
    }
  }
}

// Points above and below the cylinder's height, in turned placements of either hand: without ext
// the foot is the nearest point of the limited surface (found by dense sampling over the whole turn
// and the v range), with ext the nearest point of the infinite surface, beyond the v range.
TEST(CylinderProjection, BeyondTheHeightNearestFootWithinTheLimitsOrOnTheWholeSurface) {
  std::mt19937 rng(145);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Case {
    double r;
    bool left;
    double v1, v2;
  };
  const Case cases[] = {{1.5, false, 0.0, 1.0}, {1.5, true, -0.5, 1.2}, {-1.5, false, 0.0, 1.0}};
  const double h = 2.0;
  for (const Case& k : cases) {
    // The two directions are perpendicular (2 - 2 + 0 = 0) but have lengths 3 and sqrt(5). The
    // test uses the resulting axes as unit vectors when it builds points and measures distances.
    const MbPlacement3D place(MbCartPoint3D(0.3, -0.7, 1.1), MbVector3D(1, 2, 2), MbVector3D(2, -1, 0),
                              k.left);
    MbCylinderSurface c(k.r, h, place);
    c.SetLimit(0.0, k.v1, k2Pi, k.v2);
    for (int trial = 0; trial < 24; ++trial) {
      // Local polar coordinates of the point, its height beyond either end by up to 3.
      const double a = k2Pi * unit(rng), rho = 4.0 * unit(rng);
      const bool above = trial % 2 == 0;
      // The gap of at least 0.05 keeps each point clearly past its end, so whether its foot is
      // within the limits is not left to rounding. For v2 = 1.2 and h = 2 the upper end is at 2.4.
      const double z = above ? k.v2 * h + 0.05 + 3.0 * unit(rng) : k.v1 * h - 0.05 - 3.0 * unit(rng);
      const MbCartPoint3D p = place.origin + place.axisX * (rho * std::cos(a)) +
                              place.axisY * (rho * std::sin(a)) + place.axisZ * z;
      for (bool ext : {false, true}) {
        // Sampled over the v range, or over one that reaches past the point's height.
        const double va = ext ? k.v1 - 3.0 : k.v1, vb = ext ? k.v2 + 3.0 : k.v2;
        // The extended range is longer by 6 in v and gets more rows for it. It reaches 3 * 2 = 6
        // past either end, while the points go no further than 3.05, so the true foot is inside
        // the sampled part.
        const int n = 360, m = ext ? 240 : 60;
        double best = 1e300;
        for (int i = 0; i <= n; ++i)
          for (int j = 0; j <= m; ++j) {
            const double u = k2Pi * i / n, v = va + (vb - va) * j / m;
            best = std::min(best, Formula(place, k.r, h, u, v).DistanceToPoint(p));
          }
        const double grid = std::fabs(k.r) * k2Pi / n + h * (vb - va) / m;
        double u = 0.0, v = 0.0;
        // The result tells whether the foot is within the permitted range. These points all lie
        // past an end, so it is true exactly when the surface may be extended.
        EXPECT_EQ(c.NearPointProjection(p, u, v, ext), ext) << trial;
        const double got = Formula(place, k.r, h, u, v).DistanceToPoint(p);
        EXPECT_LE(got, best + kTol) << trial << " ext " << ext;
        EXPECT_GE(got, best - grid) << trial << " ext " << ext;
        if (ext) {
          // On the endless cylinder the distance is purely radial: a point 4 from the axis is 2.5
          // from the radius 1.5, and the sign of the radius plays no part.
          EXPECT_NEAR(got, std::fabs(rho - std::fabs(k.r)), kTol) << trial;
          EXPECT_NEAR(v, z / h, kTol) << trial;
        } else {
          EXPECT_EQ(v, above ? k.v2 : k.v1) << trial;
        }
        EXPECT_GE(u, c.GetUMin());
        EXPECT_LE(u, c.GetUMax());
        // The foot is the nearer of those PointProjection lists.
        SArray<MbCartPoint> feet;
        // Without extension the list may be empty, since feet beyond the v range are dropped. The
        // nearest distance then keeps its starting value and the comparison holds.
        c.PointProjection(p, feet, ext);
        double nearest = 1e300;
        for (unsigned f = 0; f < feet.Count(); ++f)
          nearest = std::min(nearest, Formula(place, k.r, h, feet[f].x, feet[f].y).DistanceToPoint(p));
        EXPECT_LE(got, nearest + kTol) << trial << " ext " << ext;
      }
    }
  }
}

// ---- circle intersection --------------------------------------------------------------------

// Sign changes of x^2 + y^2 - r^2 along the circle, found by dense sampling and bisection.
std::vector<double> BruteCrossings(const MbCircle3D& circle, double r) {
  // Finds crossings only where the sign changes between two samples, so a circle that just touches
  // the cylinder gives nothing. The height is ignored too: the function measures only the distance
  // from the world Z axis.
  std::vector<double> result;
  auto f = [&](double t) {
    MbCartPoint3D p;
    circle._PointOn(t, p);
    return p.x * p.x + p.y * p.y - r * r;
  };
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    double a = k2Pi * i / n, b = k2Pi * (i + 1) / n;
    // Zero counts as positive at both ends, so a sample that falls exactly on a root is counted in
    // one interval and not in two.
    if ((f(a) < 0) == (f(b) < 0)) continue;
    // Each pass halves the interval and replaces the end whose sign matches the middle, so the
    // root stays between a and b. Sixty halvings go below the resolution of a double.
    for (int k = 0; k < 60; ++k) {
      const double m = 0.5 * (a + b);
      ((f(a) < 0) == (f(m) < 0) ? a : b) = m;
    }
    result.push_back(0.5 * (a + b));
  }
  return result;
}

TEST(CylinderIntersection, CircleInPlaneParallelToAxisGivesFourPoints) {
  // The plane x = 0.5 cuts the cylinder in two lines at y = 0.866 and y = -0.866. The circle meets
  // each of them at z = 2 + 1.22 and z = 2 - 1.22, both within the height of 4, which gives four
  // points.
  const MbCylinderSurface c(Standard(), 1.0, 4.0);
  // The plane x = 0.5, the circle about (0.5, 0, 2) of radius 1.5.
  const MbCircle3D circle(
      Axes(MbCartPoint3D(0.5, 0, 2), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0)), 1.5);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  c.CurveIntersection(circle, uv, tt, false, false);
  ASSERT_EQ(uv.Count(), 4u);
  ASSERT_EQ(tt.Count(), 4u);
  std::vector<double> truth = BruteCrossings(circle, 1.0);
  ASSERT_EQ(truth.size(), 4u);
  // Each answer is checked twice: its (u, v) and its circle parameter must give the same point in
  // space, and the parameter must be one of those found by sampling.
  for (unsigned i = 0; i < 4; ++i) {
    MbCartPoint3D onCircle;
    circle._PointOn(tt[i], onCircle);
    ExpectPoint(P(c, uv[i].x, uv[i].y), onCircle, Math3D::metricRegion);
    bool found = false;
    for (double t : truth) found = found || std::fabs(t - tt[i]) < Math3D::paramRegion;
    EXPECT_TRUE(found) << tt[i];
  }
  // A circle that lies off the box: handled, nothing found.
  const MbCircle3D far(
      Axes(MbCartPoint3D(0.5, 0, 20), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0)), 1.5);
  uv.Flush();
  tt.Flush();
  // True here means that the case was dealt with, not that points were found. The circle lies
  // around z = 20, far above the height of 4.
  EXPECT_TRUE(MbCylinderSurface::CylinderCircleIntersection(c, far, uv, tt, false));
  EXPECT_EQ(uv.Count(), 0u);
  // Extended, the generatrices reach it.
  EXPECT_TRUE(MbCylinderSurface::CylinderCircleIntersection(c, far, uv, tt, true));
  EXPECT_EQ(uv.Count(), 4u);
  // A plane across the axis or oblique to it: vw3surf/tests/intersect/circle_sections_test.cpp.
}

TEST(CylinderIntersection, PointSharedByTwoPiecesIsRecordedOnce) {
  // Two segments of the plane's parameter plane meeting on the circle of radius 1 at (0, 1); the
  // first also crosses it at (0, -1).
  SArray<detail::SectionSegmentPair> pairs;
  // The points a0 and a1 are the ends of a segment in the circle's plane, and b0 and b1 are the
  // (u, v) belonging to those ends. A hit part of the way along a is placed at the same fraction
  // of b.
  detail::SectionSegmentPair first;
  first.a0 = MbCartPoint(0, -2);
  first.a1 = MbCartPoint(0, 1);
  first.b0 = MbCartPoint(0.5, 0.0);
  first.b1 = MbCartPoint(0.5, 1.0);
  detail::SectionSegmentPair second;
  second.a0 = MbCartPoint(0, 1);
  second.a1 = MbCartPoint(3, 1);
  second.b0 = MbCartPoint(2.0, 0.0);
  second.b1 = MbCartPoint(2.0, 1.0);
  pairs.Add(first);
  pairs.Add(second);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  tt.Add(kPi / 2); // the caller's own value is kept and not compared with
  uv.Add(MbCartPoint(9, 9));
  detail::CutCircleWithPairs(pairs, 1.0, Math3D::metricEpsilon, Math3D::metricEpsilon, false, uv, tt);
  // The caller's entry and two hits. That entry equals the parameter of the shared point (0, 1) on
  // purpose: if it were compared with, the hit would be taken for a repeat and only two values
  // would remain.
  ASSERT_EQ(tt.Count(), 3u);
  EXPECT_NEAR(tt[1], kPi / 2, Math3D::angleRegion); // from the second pair, processed first
  ExpectPoint(uv[1], 2.0, 0.0);
  EXPECT_NEAR(tt[2], 3 * kPi / 2, Math3D::angleRegion);
  // The crossing at (0, -1) is a third of the way from y = -2 to y = 1, so v is a third of the way
  // from 0 to 1.
  ExpectPoint(uv[2], 0.5, 1.0 / 3.0);
}

// ---- tangency solvers -----------------------------------------------------------------------

TEST(CylinderTangency, CurveTouchingACoaxialCylinder) {
  const MbCylinderSurface c(Standard(), 1.0, 2.0);
  // The line x = 2, z = 1 along y: nearest to the axis at y = 0.
  const MbLine3D line(MbCartPoint3D(2, -1, 1), MbVector3D(0, 1, 0));
  // Starting values for the iteration, away from the answer; the call replaces them with the
  // solution.
  double u = 0.5, v = 0.2, t = 0.3;
  // The line does not touch the cylinder of radius 1. The solver looks for where it would touch
  // some cylinder about the same axis, here one of radius 2. At t = 1 the line is at (2, 0, 1), so
  // u = 0 and v = 1 / 2.
  EXPECT_EQ(c.CurveTangentNewton(line, Math3D::metricEpsilon, 50, u, v, t, false, true), 1);
  EXPECT_NEAR(t, 1.0, Math3D::paramRegion);
  EXPECT_NEAR(u, 0.0, Math3D::paramRegion);
  EXPECT_NEAR(v, 0.5, Math3D::paramRegion);
  // A tilted circle: at the answer, the radial vector is across its tangent.
  const MbCircle3D circle(
      Axes(MbCartPoint3D(3, 0, 1), MbVector3D(1, 0, 0), MbVector3D(0, 0.8, 0.6), MbVector3D(0, -0.6, 0.8)),
      1.0);
  u = 0.0, v = 0.5, t = 3.0;
  ASSERT_EQ(c.CurveTangentNewton(circle, Math3D::metricEpsilon, 50, u, v, t, true, true), 1);
  MbCartPoint3D w;
  MbVector3D d;
  circle._PointOn(t, w);
  circle._FirstDer(t, d);
  EXPECT_NEAR(w.z, 2.0 * v, Math3D::metricRegion);
  // The operator * between vectors is the scalar product. Touching a coaxial cylinder means that
  // the curve there moves neither towards the axis nor away from it.
  EXPECT_NEAR(MbVector3D(w.x, w.y, 0) * d, 0.0, Math3D::metricRegion);
}

TEST(CylinderTangency, SurfaceLineTouchingACoaxialCylinder) {
  const MbCylinderSurface c(Standard(), 1.0, 2.0);
  // The plane x = 2: u along world y from y = -1, v along z.
  MbPlane plane(Axes(MbCartPoint3D(2, -1, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0)));
  plane.SetLimit(0.0, 0.0, 4.0, 2.0);
  double u1 = 0.3, v1 = 0.3, u2 = 0.4, v2 = 1.2;
  // With 0 as the second argument v2 keeps its value of 1.2 and the solver moves along u2. The
  // line x = 2 is nearest to the axis at y = 0, which is u2 = 1, and the height 1.2 of 2 gives v1
  // = 0.6.
  EXPECT_EQ(c.SurfaceTangentNewton(plane, 0, Math3D::metricEpsilon, 50, u1, v1, u2, v2, false, false), 1);
  EXPECT_NEAR(u2, 1.0, Math3D::paramRegion);
  EXPECT_NEAR(v2, 1.2, Math3D::paramRegion);
  EXPECT_NEAR(u1, 0.0, Math3D::paramRegion);
  EXPECT_NEAR(v1, 0.6, Math3D::paramRegion);
}

// ---- conversions ----------------------------------------------------------------------------

TEST(CylinderConversion, NurbsOverTheWholeTurnAndNullOnAShortV) {
  // the exact form itself is checked against the surface in revolution_nurbs_test.cpp
  MbCylinderSurface c(Standard(), 1.0, 2.0);
  std::unique_ptr<MbSurface> whole(c.Nurbs(false));
  EXPECT_NE(whole, nullptr);
  // A v range of half the parameter tolerance is too short to make a surface of, so the result is
  // null.
  EXPECT_EQ(c.Nurbs(0.0, k2Pi, 0.5, 0.5 + 0.5 * Math3D::paramRegion, false), nullptr);
}

TEST(CylinderConversion, OffsetAlongTheNormal) {
  MbCylinderSurface right(Standard(), 1.0, 2.0);
  // An offset that would use up the whole radius is refused: 1 - 2 is negative. For the
  // left-handed cylinder the normal points inwards, so there +1 already brings the radius to 0,
  // and -1 enlarges it to 2.
  EXPECT_EQ(right.Offset(-2.0, false), nullptr);
  MbCylinderSurface left(Standard(true), 1.0, 2.0);
  EXPECT_EQ(left.Offset(1.0, false), nullptr);
  std::unique_ptr<MbSurface> out(right.Offset(1.0, false));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetRadius(), 2.0);
  std::unique_ptr<MbSurface> in(left.Offset(-1.0, false));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetRadius(), 2.0);
  // The offset point is the point moved along the normal.
  for (double u : {0.0, 1.3, 4.0}) {
    MbVector3D n;
    right._Normal(u, 0.5, n);
    ExpectPoint(P(*out, u, 0.5), P(right, u, 0.5) + n, kTol);
  }
  // Axes of length 2: the distance in units of |X|.
  MbCylinderSurface scaled(
      1.0, 1.0, Axes(MbCartPoint3D(0, 0, 0), MbVector3D(2, 0, 0), MbVector3D(0, 2, 0), MbVector3D(0, 0, 1)));
  // The true radius is 1 * 2 = 2, and moving out by 1 makes it 3. The axes keep their length of 2,
  // so the stored radius becomes 1.5.
  std::unique_ptr<MbSurface> wider(scaled.Offset(1.0, false));
  ASSERT_NE(wider, nullptr);
  EXPECT_EQ(wider->GetRadius(), 1.5);
}

TEST(CylinderConversion, IsoCurvesLieOnTheSurface) {
  MbCylinderSurface c(Standard(), 1.5, 2.0);
  c.SetLimit(0.5, 0.2, 2.5, 0.9);
  // CurveU runs along u at a fixed v, and without a range it takes the surface's own u limits, 0.5
  // to 2.5.
  std::unique_ptr<MbCurve3D> section(c.CurveU(0.7, nullptr));
  ASSERT_NE(section, nullptr);
  MbCartPoint3D p;
  section->_PointOn(section->GetTMin(), p);
  ExpectPoint(p, P(c, 0.5, 0.7), kTol);
  section->_PointOn(section->GetTMax(), p);
  ExpectPoint(p, P(c, 2.5, 0.7), kTol);
  // The range goes past the upper v limit of 0.9, and the curve must follow it without being cut.
  MbCartPoint range(1.0, 2.0);
  std::unique_ptr<MbCurve3D> generatrix(c.CurveV(1.2, &range));
  ASSERT_NE(generatrix, nullptr);
  EXPECT_EQ(generatrix->IsA(), gt_LineSegment3D);
  generatrix->_PointOn(generatrix->GetTMin(), p);
  ExpectPoint(p, P(c, 1.2, 1.0), kTol);
  generatrix->_PointOn(generatrix->GetTMax(), p);
  ExpectPoint(p, P(c, 1.2, 2.0), kTol);
  // The cylinder is a temporary that is gone once this statement ends, so the curve asked below
  // must not depend on it.
  std::unique_ptr<MbCurve3D> whole(MbCylinderSurface(Standard(), 1.0, 1.0).CurveU(0.0, nullptr));
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(whole->IsClosed());
}

// ---- placements, box ------------------------------------------------------------------------

TEST(CylinderPlacements, TangentAndNormalPlacements) {
  MbCylinderSurface c(Standard(), 1.0, 2.0);
  SArray<MbPlacement3D> list;
  // The planes wanted contain the given direction and touch the cylinder. For X these are the ones
  // at y = 1 and y = -1, each placed at half height with its Z along the surface normal.
  ASSERT_TRUE(c.CreateTangentPlacements(MbVector3D(1, 0, 0), list));
  ASSERT_EQ(list.Count(), 2u);
  ExpectPoint(list[0].origin, P(c, kPi / 2, 0.5), kTol);
  ExpectPoint(list[1].origin, P(c, 3 * kPi / 2, 0.5), kTol);
  ExpectVector(list[0].axisZ, MbVector3D(0, 1, 0), kTol);
  ExpectVector(list[1].axisZ, MbVector3D(0, -1, 0), kTol);
  // Each tangent plane contains the axis direction, so no pair can be singled out. The call
  // returns false and adds nothing.
  EXPECT_FALSE(c.CreateTangentPlacements(MbVector3D(0, 0, 3), list));
  EXPECT_EQ(list.Count(), 2u);

  list.Flush();
  // Only the part of the direction across the axis counts, so the 0.5 along Z is dropped. The
  // placement sits in the middle of the axis, at z = 1.
  ASSERT_TRUE(c.CreateNormalPlacements(MbVector3D(1, 0, 0.5), 0.0, list));
  ASSERT_EQ(list.Count(), 1u);
  ExpectPoint(list[0].origin, MbCartPoint3D(0, 0, 1), kTol);
  ExpectVector(list[0].axisZ, MbVector3D(-1, 0, 0), kTol);
  // The new placement is added after the first. The angle turns it about the axis: a quarter turn
  // takes -X to -Y.
  ASSERT_TRUE(c.CreateNormalPlacements(MbVector3D(1, 0, 0), kPi / 2, list));
  ExpectVector(list[1].axisZ, MbVector3D(0, -1, 0), kTol);
  EXPECT_FALSE(c.CreateNormalPlacements(MbVector3D(0, 0, 1), 0.0, list));
  EXPECT_EQ(list.Count(), 2u);
}

TEST(CylinderBox, PiecesHaveTheBoxOfTheWholeTurn) {
  MbCylinderSurface quarter(Standard(), 2.0, 3.0);
  quarter.SetLimit(0.0, 0.0, kPi / 2, 1.0);
  MbCube box;
  quarter.AddYourGabaritTo(box);
  // The quarter itself covers only x and y from 0 to 2, but the box ignores the u limits and spans
  // the full circle from -2 to 2. In z it follows the v limits.
  ExpectPoint(box.pmin, MbCartPoint3D(-2, -2, 0), kTol);
  ExpectPoint(box.pmax, MbCartPoint3D(2, 2, 3), kTol);
  // A tilted round cylinder: its box holds every point and touches the sampled extremes.
  MbVector3D z(1, 1, 1);
  z.Normalize();
  MbCylinderSurface tilted(MbPlacement3D(MbCartPoint3D(1, 2, 3), z, false), 1.5, 2.0);
  MbCube b;
  tilted.CalculateGabarit(b);
  MbCube sampled;
  // Steps of half a degree miss an extreme by at most 1.5 * (1 - cos 0.25 deg), about 1.4e-5, well
  // inside the 1e-4 allowed. Sampling v only at 0 and 1 is enough, because a straight line has its
  // extremes at its ends.
  for (int i = 0; i <= 720; ++i)
    for (double v : {0.0, 1.0}) sampled.IncludePoint(P(tilted, k2Pi * i / 720, v));
  ExpectPoint(b.pmin, sampled.pmin, 1e-4);
  ExpectPoint(b.pmax, sampled.pmax, 1e-4);
  EXPECT_LE(b.pmin.x, sampled.pmin.x + kTol);
  EXPECT_GE(b.pmax.z, sampled.pmax.z - kTol);
}

} // namespace
