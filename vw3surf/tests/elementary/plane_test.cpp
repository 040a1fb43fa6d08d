// The plane: construction and re-initialisation, the shape letter and the normal, evaluation,
// counts and steps, transformations, comparison, and the free intersection of two planes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/break_info.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"

namespace {

using testkit::ExpectPoint;
using testkit::ExpectVector;

// The usual tolerance of the helpers below; tests pass 0.0 instead where the numbers must match
// exactly.
const double kTol = Math3D::lengthEpsilon;

// Sets the fields directly, with no normalising or squaring up, so a test can build oblique,
// zero-length or inconsistent axes and a handedness flag that is taken as given.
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

// A plane with oblique axes of lengths other than 1.
MbPlane Oblique() {
  // X is about 2.083 long, Y about 1.703, and X * Y = 0.8 + 0.75 - 0.21 = 1.34, so the axes are
  // neither unit nor orthogonal. The stored Z is not the normal either: X x Y is (-0.8, 1.52,
  // 2.8).
  MbPlane plane(
      Axes(MbCartPoint3D(1, 2, 3), MbVector3D(2, 0.5, 0.3), MbVector3D(0.4, 1.5, -0.7), MbVector3D(0, 0, 1)));
  // The order is u, v of one corner, then u, v of the other: the rectangle is [-1, 3] x [-2, 1.5].
  plane.SetLimit(-1.0, -2.0, 3.0, 1.5);
  return plane;
}

// The tolerance covers the coordinates; the handedness flag has to match exactly. With a tolerance
// of 0 the whole placement must be equal.
void ExpectSamePlacement(const MbPlacement3D& a, const MbPlacement3D& b, double tol = kTol) {
  ExpectPoint(a.origin, b.origin, tol);
  ExpectVector(a.axisX, b.axisX, tol);
  ExpectVector(a.axisY, b.axisY, tol);
  ExpectVector(a.axisZ, b.axisZ, tol);
  EXPECT_EQ(a.left, b.left);
}

// Takes both u limits and then both v limits, unlike SetLimit, which takes corner by corner.
void ExpectLimits(const MbPlane& s, double u1, double u2, double v1, double v2, double tol = kTol) {
  EXPECT_NEAR(s.GetUMin(), u1, tol);
  EXPECT_NEAR(s.GetUMax(), u2, tol);
  EXPECT_NEAR(s.GetVMin(), v1, tol);
  EXPECT_NEAR(s.GetVMax(), v2, tol);
}

// ---- construction --------------------------------------------------------------------------

TEST(PlaneConstruction, ThreePointsGiveTheSymmetricRectangle) {
  // X runs from the first point to the second. The other two points have (u, v) = (2, 0) and (1,
  // 3), so the half-widths are the largest distances from the origin, 2 in u and 3 in v.
  const MbPlane plane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(1, 3, 0));
  ExpectVector(plane.GetPlacement().axisX, 1, 0, 0, kTol);
  ExpectVector(plane.GetPlacement().axisY, 0, 1, 0, kTol);
  ExpectVector(plane.GetPlacement().axisZ, 0, 0, 1, kTol);
  ExpectLimits(plane, -2.0, 2.0, -3.0, 3.0);
  // p2 beyond p1 along X: the u half-width is its coordinate.
  const MbPlane far(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(4, -2, 0));
  // The third point is at u = 4, beyond the second at u = 1. It lies at y = -2, yet the half-width
  // in v is a positive 2.
  ExpectLimits(far, -4.0, 4.0, -2.0, 2.0);
}

// The constructors here know no extent, so the limits stay zero and the box empty; the three-point
// form above is the one that sizes its rectangle.
TEST(PlaneConstruction, EveryFormGivesItsPlacementAndLimitsZero) {
  const MbPlacement3D tilted(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), false);
  struct Case {
    std::string name;
    MbPlane plane;
    MbPlacement3D expected;
  };
  // The expected placement is built apart from the constructor: the same axes, with the origin
  // moved 2.5 along the normal.
  MbPlacement3D moved = tilted;
  moved.origin += tilted.Normal() * 2.5;
  // The component of the unit vector along (0, 1, 1).
  const double h = std::sqrt(0.5);
  // For the oblique normal, (0, 3, 0) less its part (0, 1.5, 1.5) along the normal is (0, 1.5,
  // -1.5), so X = (0, h, -h) and Y = Z x X = (-1, 0, 0). For the two vectors, X follows (0, 2, 0),
  // Y is what (1, 1, 0) keeps across X, and Z = X x Y points down.
  const Case cases[] = {
      {"default", MbPlane(), MbPlacement3D()},
      {"placement", MbPlane(tilted), tilted},
      {"placement and distance", MbPlane(tilted, 2.5), moved},
      {"two points and a normal",
       MbPlane(MbCartPoint3D(1, 1, 0), MbCartPoint3D(3, 1, 0), MbVector3D(0, 0, 2)),
       Axes(MbCartPoint3D(1, 1, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1))},
      // The normal keeps its direction; X loses its part along it.
      {"two points and an oblique normal",
       MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 3, 0), MbVector3D(0, 1, 1)),
       Axes(MbCartPoint3D(0, 0, 0), MbVector3D(0, h, -h), MbVector3D(-1, 0, 0), MbVector3D(0, h, h))},
      {"point and two vectors", MbPlane(MbCartPoint3D(0, 0, 5), MbVector3D(0, 2, 0), MbVector3D(1, 1, 0)),
       Axes(MbCartPoint3D(0, 0, 5), MbVector3D(0, 1, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, -1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSamePlacement(c.plane.GetPlacement(), c.expected);
    // The last argument is the tolerance: the limits must be exactly zero.
    ExpectLimits(c.plane, 0.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_TRUE(c.plane.gabarit.IsEmpty());
  }
}

TEST(PlaneConstruction, CopyTakesEverything) {
  MbPlane plane = Oblique();
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  // Asked before the copy is made, because CheckType can settle the axes; the exact comparisons
  // below would otherwise depend on which plane was asked first.
  const char letter = plane.CheckType();
  const MbPlane copy(plane);
  ExpectSamePlacement(copy.GetPlacement(), plane.GetPlacement(), 0.0);
  ExpectLimits(copy, -1.0, 3.0, -2.0, 1.5, 0.0);
  testkit::ExpectSameGabarit(copy, plane);
  EXPECT_EQ(copy.CheckType(), letter);
  std::unique_ptr<MbPlane> dup(plane.Duplicate());
  EXPECT_TRUE(dup->IsSame(plane));
  // The duplicate comes back with no holders counted, so the unique_ptr is its one owner.
  EXPECT_EQ(dup->GetUseCount(), 0);
}

// ---- re-initialisation ---------------------------------------------------------------------

// Every Init form: the placement MbPlacement3D's own Init gives, the limits of the form, the
// letter back at '?' and the box emptied.
TEST(PlaneInit, EveryFormGivesItsPlacementAndLimits) {
  const MbPlacement3D tilted(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), false);
  const MbCartPoint3D o(4, -1, 2), q(2, 3, 0);
  const MbLine3D line(MbCartPoint3D(1, 0, 0), MbVector3D(0, 1, 0));
  const MbLine3D line2(MbCartPoint3D(0, 0, 7), MbVector3D(1, 0, 1));
  // At parameter 0.25 the segment is at (1, 0, 0), the point P that the curve cases start from.
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 0, 0));
  struct Case {
    std::string name;
    // The two functions run the same form, one on the plane and one on a bare placement that
    // starts equal to the plane's; the results must agree.
    std::function<void(MbPlane&)> init;
    std::function<void(MbPlacement3D&)> place;
    double u1, u2, v1, v2; // expected limits; the start limits are [-5, 6] x [-7, 8]
  };
  // Forms without an extent keep the start limits. With an angle and a curve, u reaches the
  // farther end and v is half that length either way. With a point at (r, s) from P and e the
  // distance to the farther end, u runs from min(0, r) to max(r, e) and v from 0 to s: r = -2, e =
  // 3, s = 1 gives [-2, 3] x [0, 1]. A point on the curve's line has s = 0 and leaves the limits
  // alone.
  const Case cases[] = {
      {"placement and distance", [&](MbPlane& s) { s.Init(tilted, 1.5); },
       [&](MbPlacement3D& p) { p.Init(tilted, 1.5); }, -5, 6, -7, 8},
      {"origin and placement", [&](MbPlane& s) { s.Init(o, tilted); },
       [&](MbPlacement3D& p) { p.Init(o, tilted); }, -5, 6, -7, 8},
      {"origin", [&](MbPlane& s) { s.Init(o); }, [&](MbPlacement3D& p) { p.Init(o); }, -5, 6, -7, 8},
      {"placement", [&](MbPlane& s) { s.Init(tilted); }, [&](MbPlacement3D& p) { p.Init(tilted); }, -5, 6, -7,
       8},
      {"line and point", [&](MbPlane& s) { s.Init(line, q); }, [&](MbPlacement3D& p) { p.Init(line, q); }, -5,
       6, -7, 8},
      {"line and vector", [&](MbPlane& s) { s.Init(line, MbVector3D(0, 1, 1)); },
       [&](MbPlacement3D& p) { p.Init(line, MbVector3D(0, 1, 1)); }, -5, 6, -7, 8},
      {"two lines", [&](MbPlane& s) { s.Init(line, line2); }, [&](MbPlacement3D& p) { p.Init(line, line2); },
       -5, 6, -7, 8},
      {"update", [&](MbPlane& s) { s.Update(tilted); }, [&](MbPlacement3D& p) { p.Update(tilted); }, -5, 6,
       -7, 8},
      // P = (1, 0, 0), the end (4, 0, 0) 3 away.
      {"placement, angle and curve", [&](MbPlane& s) { s.Init(MbPlacement3D(), 0.3, seg, 0.25); },
       [&](MbPlacement3D& p) { p.Init(MbPlacement3D(), 0.3, seg, 0.25); }, 0, 3, -1.5, 1.5},
      // At the end the distance is to the start.
      {"placement, angle and curve end", [&](MbPlane& s) { s.Init(MbPlacement3D(), 0.0, seg, 1.0); },
       [&](MbPlacement3D& p) { p.Init(MbPlacement3D(), 0.0, seg, 1.0); }, 0, 4, -2, 2},
      // w = (1, 3, 0): r = 1, s = 3; e = 3.
      {"point and curve", [&](MbPlane& s) { s.Init(q, seg, 0.25); },
       [&](MbPlacement3D& p) { p.Init(q, seg, 0.25); }, 0, 3, 0, 3},
      // w = (5, 2, 0): r = 5 beyond e = 3.
      {"point beyond and curve", [&](MbPlane& s) { s.Init(MbCartPoint3D(6, 2, 0), seg, 0.25); },
       [&](MbPlacement3D& p) { p.Init(MbCartPoint3D(6, 2, 0), seg, 0.25); }, 0, 5, 0, 2},
      // w = (-2, 1, 0) from P = (1, 0, 0): r = -2.
      {"point behind and curve", [&](MbPlane& s) { s.Init(MbCartPoint3D(-1, 1, 0), seg, 0.25); },
       [&](MbPlacement3D& p) { p.Init(MbCartPoint3D(-1, 1, 0), seg, 0.25); }, -2, 3, 0, 1},
      {"point on the curve's line", [&](MbPlane& s) { s.Init(MbCartPoint3D(3, 0, 0), seg, 0.25); },
       [&](MbPlacement3D& p) { p.Init(MbCartPoint3D(3, 0, 0), seg, 0.25); }, -5, 6, -7, 8},
      // Nearest point (2, 0, 0), 3 away.
      {"curve and point", [&](MbPlane& s) { s.Init(seg, MbCartPoint3D(2, 0, 3)); },
       [&](MbPlacement3D& p) { p.Init(seg, MbCartPoint3D(2, 0, 3)); }, -3, 3, -3, 3},
      {"curve and a point along it", [&](MbPlane& s) { s.Init(seg, MbCartPoint3D(7, 0, 0)); },
       [&](MbPlacement3D& p) { p.Init(seg, MbCartPoint3D(7, 0, 0)); }, -5, 6, -7, 8},
      {"three points",
       [&](MbPlane& s) { s.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(1, 3, 0)); },
       [&](MbPlacement3D& p) {
         // Unlike the constructor's symmetric rectangle, Init spans just the points: the same
         // three points give [0, 2] x [0, 3] here and [-2, 2] x [-3, 3] there.
         p.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(1, 3, 0), false);
       },
       0, 2, 0, 3},
      {"three points, the third behind and below",
       [&](MbPlane& s) { s.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(-1, 0, 3)); },
       [&](MbPlacement3D& p) {
         // The third point is at u = -1, so the lower u limit follows it below the origin, while v
         // still starts at 0.
         p.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(-1, 0, 3), false);
       },
       -1, 2, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbPlane plane(
        Axes(MbCartPoint3D(0, 0, -1), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
    // Limits, letter and box are all set before Init, so the test sees which of them a form keeps
    // and which it replaces.
    plane.SetLimit(-5, -7, 6, 8);
    EXPECT_EQ(plane.CheckType(), 'N');
    plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
    // Starts from the plane's own placement, so whatever a form leaves untouched is the same on
    // both sides.
    MbPlacement3D expected = plane.GetPlacement();
    c.place(expected);
    c.init(plane);
    ExpectSamePlacement(plane.GetPlacement(), expected);
    ExpectLimits(plane, c.u1, c.u2, c.v1, c.v2);
    EXPECT_TRUE(plane.gabarit.IsEmpty());
    // The start axes are of unit length and the forms give unit axes, so the ratio is 1 whether it
    // is read from a cached 'N' or from the lengths.
    EXPECT_NEAR(plane.GetUParamToUnit(), 1.0, kTol) << "unit axes whatever the letter";
  }
}

TEST(PlaneInit, ColinearPointsChangeOnlyTheLetter) {
  MbPlane plane = Oblique();
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  // Settles the axes before the copy is taken, so that the exact comparison below can only fail
  // through Init.
  plane.CheckType();
  const MbPlane before(plane);
  // Three points on one line define no plane, so the placement, the limits and the box must stay
  // as they were.
  plane.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1), MbCartPoint3D(3, 3, 3));
  ExpectSamePlacement(plane.GetPlacement(), before.GetPlacement(), 0.0);
  ExpectLimits(plane, -1.0, 3.0, -2.0, 1.5, 0.0);
  testkit::ExpectSameGabarit(plane, before);
  // The letter was reset: the lengths answer, not 'N'.
  EXPECT_NE(plane.GetUParamToUnit(), 1.0);
}

TEST(PlaneInit, FromAPlaneCopiesTheLetterAndTheBox) {
  MbPlane plane = Oblique();
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  MbPlane target;
  // Caches 'N' in the target first. If Init left that letter in place, the ratio after it would
  // still be 1 and not 1 / 2.083, about 0.48.
  EXPECT_EQ(target.CheckType(), 'N');
  EXPECT_EQ(target.GetUParamToUnit(), 1.0);
  target.Init(plane);
  ExpectSamePlacement(target.GetPlacement(), plane.GetPlacement(), 0.0);
  ExpectLimits(target, -1.0, 3.0, -2.0, 1.5, 0.0);
  // The other Init forms that set a new placement empty the box; from a plane it is taken over
  // together with the limits.
  testkit::ExpectSameGabarit(target, plane);
  EXPECT_NEAR(target.GetUParamToUnit(), 1.0 / plane.GetPlacement().axisX.Length(), kTol)
      << "letter '?' copied";

  MbPlane other;
  EXPECT_TRUE(other.SetEqual(plane));
  EXPECT_TRUE(other.IsSame(plane));
  // A surface of another class: SetEqual must refuse it and leave the plane as the previous
  // SetEqual made it.
  const TestParaboloid paraboloid(0.5, 0.5, 0.0, 0.0, 1.0, 0.0, 1.0);
  EXPECT_FALSE(other.SetEqual(paraboloid));
  EXPECT_TRUE(other.IsSame(plane));
}

// ---- comparison -----------------------------------------------------------------------------

TEST(PlaneCompare, IsSameLooksAtOriginAndAxesOnly) {
  const MbPlane plane = Oblique();
  MbPlane limits = plane;
  limits.SetLimit(0.0, 0.0, 100.0, 100.0);
  EXPECT_TRUE(plane.IsSame(limits));
  MbPlacement3D shifted = plane.GetPlacement();
  // Half of epsilon is still the same plane. The second step adds a whole epsilon to the same
  // coordinate, 1.5 in all, and that is a different one.
  shifted.axisY.z += 0.5 * Math3D::epsilon;
  EXPECT_TRUE(plane.IsSame(MbPlane(shifted)));
  shifted.axisY.z += Math3D::epsilon;
  EXPECT_FALSE(plane.IsSame(MbPlane(shifted)));
  MbPlacement3D moved = plane.GetPlacement();
  moved.origin.x += 2.0 * Math3D::epsilon;
  EXPECT_FALSE(plane.IsSame(MbPlane(moved)));
  const TestParaboloid paraboloid(0.5, 0.5, 0.0, 0.0, 1.0, 0.0, 1.0);
  EXPECT_FALSE(plane.IsSame(paraboloid));
  EXPECT_EQ(plane.IsA(), gt_Plane);
}

// ---- the shape letter ----------------------------------------------------------------------

TEST(PlaneCheckType, LetterFollowsTheAxes) {
  // The cases sit at half and at twice this threshold, so each side of it is tested without
  // relying on the result exactly at it.
  const double c = Math3D::constDoubleRegion;
  struct Case {
    std::string name;
    MbVector3D x, y;
    bool left;
    char letter;
    MbVector3D normal;
  };
  // 'N' is for orthogonal unit axes, 'R' for orthogonal ones slightly off unit length (1.005 but
  // not 1.01), 'O' for other orthogonal lengths, 'A' for oblique or degenerate axes. The angle is
  // judged relative to the lengths: (3, 0, 0) and (c, 2, 0) have the product 3c, which over 3 * 2
  // is c / 2, within the noise, while 2c between unit axes is not. The square of 1e-172 underflows
  // to 0, so the tiny Y counts as having no length.
  const Case cases[] = {
      {"unit", MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false, 'N', MbVector3D(0, 0, 1)},
      {"left-handed unit", MbVector3D(1, 0, 0), MbVector3D(0, -1, 0), true, 'N', MbVector3D(0, 0, -1)},
      {"nearly unit within the noise", MbVector3D(1 + 0.5 * c, 0, 0), MbVector3D(0, 1 - 0.5 * c, 0), false,
       'N', MbVector3D(0, 0, 1)},
      {"just off the noise", MbVector3D(1 + 2 * c, 0, 0), MbVector3D(0, 1, 0), false, 'R',
       MbVector3D(0, 0, 1)},
      {"0.005 long", MbVector3D(1.005, 0, 0), MbVector3D(0, 1, 0), false, 'R', MbVector3D(0, 0, 1)},
      {"0.01 long", MbVector3D(1.01, 0, 0), MbVector3D(0, 1, 0), false, 'O', MbVector3D(0, 0, 1)},
      {"doubled", MbVector3D(2, 0, 0), MbVector3D(0, 2, 0), false, 'O', MbVector3D(0, 0, 1)},
      {"short Y", MbVector3D(0, 1, 0), MbVector3D(0, 0, 0.5), false, 'O', MbVector3D(1, 0, 0)},
      {"oblique", MbVector3D(1, 0, 0), MbVector3D(1, 1, 0), false, 'A', MbVector3D(0, 0, 1)},
      {"slightly oblique", MbVector3D(1, 0, 0), MbVector3D(2 * c, 1, 0), false, 'A', MbVector3D(0, 0, 1)},
      {"orthogonal within the noise", MbVector3D(3, 0, 0), MbVector3D(c, 2, 0), false, 'O',
       MbVector3D(0, 0, 1)},
      {"zero X", MbVector3D(0, 0, 0), MbVector3D(0, 1, 0), false, 'A', MbVector3D(0, 0, 0)},
      {"tiny Y", MbVector3D(1, 0, 0), MbVector3D(0, 1e-172, 0), false, 'A', MbVector3D(0, 0, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Z deliberately off: the letter recomputes it.
    MbPlane plane(Axes(MbCartPoint3D(1, 1, 1), k.x, k.y, MbVector3D(0.3, 0, 2), k.left));
    EXPECT_EQ(plane.CheckType(), k.letter);
    // The first call may change the axes; the second must still give the same letter.
    EXPECT_EQ(plane.CheckType(), k.letter) << "cached";
    MbVector3D n;
    // Normal takes the parameters by reference and could correct them; on a plane they must come
    // back as given.
    double u = 0.25, v = -0.5;
    plane.Normal(u, v, n);
    ExpectVector(n, k.normal, kTol);
    EXPECT_EQ(u, 0.25);
    EXPECT_EQ(v, -0.5);
    // Other parameters, same normal: it depends on the axes alone, and for the left-handed case it
    // is still X x Y.
    plane._Normal(7.0, 9.0, n);
    ExpectVector(n, k.normal, kTol);
  }
}

TEST(PlaneCheckType, SettlingMovesNoPointBeyondRounding) {
  const double c = Math3D::constDoubleRegion;
  // X is half a threshold too long, so the plane still counts as 'N'. At u = 3 making it exactly
  // unit would move the point by 1.5c, well within the 10c allowed below.
  MbPlane plane(
      Axes(MbCartPoint3D(1, 2, 3), MbVector3D(1 + 0.5 * c, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  const MbCartPoint3D before = testkit::At(plane, 3.0, 4.0);
  ASSERT_EQ(plane.CheckType(), 'N');
  EXPECT_NEAR(plane.GetPlacement().axisX.Length(), 1.0, 2.0 * c);
  ExpectPoint(testkit::At(plane, 3.0, 4.0), before, 10.0 * c);
}

// The letter is reset by the transformations that change the axes, kept by Move and Invert.
TEST(PlaneCheckType, ResetsAsTheOperationsSay) {
  struct Case {
    std::string name;
    std::function<void(MbPlane&)> op;
    bool reset;
  };
  MbMatrix3D m;
  // A pure shift, and below a rotation by 0 and a scaling by 1: none of them changes the axes, so
  // the reset is seen to follow from the operation itself and not from its effect.
  m.Move(MbVector3D(1, 2, 3));
  double ru = 0.0, rv = 0.0;
  const Case cases[] = {
      {"move", [](MbPlane& s) { s.Move(MbVector3D(1, 2, 3)); }, false},
      {"invert", [](MbPlane& s) { s.Invert(); }, false},
      {"limits", [](MbPlane& s) { s.SetLimit(0, 0, 3, 3); }, false},
      {"transform", [&](MbPlane& s) { s.Transform(m); }, true},
      {"rotate", [](MbPlane& s) { s.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.0); },
       true},
      {"scale", [&](MbPlane& s) { s.Scale(1.0, 1.0, 1.0, ru, rv); }, true},
      {"init", [](MbPlane& s) { s.Init(MbCartPoint3D(5, 5, 5)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbPlane plane;
    ASSERT_EQ(plane.CheckType(), 'N');
    // With the letter 'N' the ratio is 1 whatever the lengths; once reset it reads the lengths.
    MbPlacement3D& p = const_cast<MbPlacement3D&>(plane.GetPlacement());
    // Runs while the axes are still of unit length. Doubling X afterwards through the reference
    // goes around the plane, so the cached letter is not told: a kept 'N' answers 1, a reset
    // letter reads the length 2 and answers 0.5.
    c.op(plane);
    p.axisX *= 2.0;
    EXPECT_EQ(plane.GetUParamToUnit(), c.reset ? 0.5 : 1.0);
  }
}

TEST(PlaneParamToUnit, ReadsTheLengthsUnlessNormal) {
  MbPlane plane(Axes(MbCartPoint3D(0, 0, 0), MbVector3D(2, 0, 0), MbVector3D(0, 4, 0), MbVector3D(0, 0, 1)));
  // The ratio is one over the axis length: 1 / 2 here and 1 / 4 for V.
  EXPECT_EQ(plane.GetUParamToUnit(), 0.5);
  EXPECT_EQ(plane.GetVParamToUnit(), 0.25);
  MbPlane zero(Axes(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 0), MbVector3D(0, 0, 0), MbVector3D(0, 0, 1)));
  // An axis of zero length gives 1, which avoids a division by zero.
  EXPECT_EQ(zero.GetUParamToUnit(), 1.0);
  EXPECT_EQ(zero.GetVParamToUnit(), 1.0);
}

// ---- evaluation -----------------------------------------------------------------------------

TEST(PlaneEvaluation, AnalyticEverywhereAndNeverCorrects) {
  const MbPlane plane = Oblique();
  const MbPlacement3D& p = plane.GetPlacement();
  // Far outside the limits [-1, 3] x [-2, 1.5]. A plane goes on without end, so the parameters
  // must be neither clamped nor changed.
  double u = 1e6, v = -3e5;
  MbCartPoint3D point;
  plane.PointOn(u, v, point);
  EXPECT_EQ(u, 1e6);
  EXPECT_EQ(v, -3e5);
  const MbCartPoint3D expected = p.origin + p.axisX * 1e6 + p.axisY * -3e5;
  // At coordinates around a million, rounding depends on the order of the sum, so this uses a
  // wider tolerance than kTol.
  ExpectPoint(point, expected, Math3D::metricRegion);
  ExpectPoint(testkit::At(plane, 1e6, -3e5), point, 0.0);
  MbVector3D d;
  plane.DeriveU(u, v, d);
  // The derivative is the axis itself, length included, not a unit vector; hence the exact
  // comparison.
  ExpectVector(d, p.axisX, 0.0);
  plane.DeriveV(u, v, d);
  ExpectVector(d, p.axisY, 0.0);
  EXPECT_EQ(u, 1e6);
  EXPECT_EQ(plane.CurvatureU(u, v), 0.0);
  EXPECT_EQ(plane.CurvatureV(u, v), 0.0);
  EXPECT_TRUE(plane.IsPlanar());
  EXPECT_FALSE(plane.IsUClosed());
  EXPECT_FALSE(plane.IsVClosed());
  // An open surface reports the period 0.
  EXPECT_EQ(plane.GetUPeriod(), 0.0);
}

// The surface harness on a plane with oblique, non-unit axes, inside and far outside its limits.
TEST(PlaneEvaluation, HarnessOnObliqueAxes) {
  const MbPlane plane = Oblique();
  // The first two points lie inside the limits and the third well outside, where the continuation
  // has to be just as analytic.
  for (const MbCartPoint& uv : {MbCartPoint(0.5, -0.25), MbCartPoint(2.0, 1.0), MbCartPoint(-7.0, 12.0)}) {
    SCOPED_TRACE(uv.x);
    testkit::ExpectExtendingDerivatives(plane, uv.x, uv.y, Math3D::approxEpsilon, Math3D::constParamRegion,
                                        testkit::Continuation::Analytic);
    testkit::ExpectCorrectingDerivatives(plane, uv.x, uv.y);
    testkit::ExpectNormalDerivatives(plane, uv.x, uv.y);
  }
  testkit::ExpectFormsAgree(plane);
  testkit::ExpectStreamRoundTrip(plane);
  // The normal is the unit vector of X x Y.
  MbVector3D n, cross = plane.GetPlacement().axisX | plane.GetPlacement().axisY;
  // The stored Z is (0, 0, 1), but the unit vector of X x Y is about (-0.244, 0.463, 0.852), so a
  // normal taken from Z as stored would fail.
  plane._Normal(0.0, 0.0, n);
  ExpectVector(n, cross.Normalize(), kTol);
}

// ---- limits ---------------------------------------------------------------------------------

TEST(PlaneLimits, SetAndIncludeEmptyTheBoxOnlyOnChange) {
  MbPlane plane;
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  // The corners are given in reverse; SetLimit sorts each pair, giving [-1, 3] x [2, 4].
  plane.SetLimit(3.0, 4.0, -1.0, 2.0);
  ExpectLimits(plane, -1.0, 3.0, 2.0, 4.0, 0.0);
  EXPECT_TRUE(plane.gabarit.IsEmpty());
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  // The point is already inside, so the limits don't change and the box stays valid.
  plane.IncludePoint(0.0, 3.0);
  EXPECT_FALSE(plane.gabarit.IsEmpty());
  ExpectLimits(plane, -1.0, 3.0, 2.0, 4.0, 0.0);
  // Pushes umax out to 5 and vmin down to 1. The box describes the old rectangle from then on and
  // must go.
  plane.IncludePoint(5.0, 1.0);
  EXPECT_TRUE(plane.gabarit.IsEmpty());
  ExpectLimits(plane, -1.0, 5.0, 1.0, 4.0, 0.0);
  // The other two sides: umin goes to -2 and vmax to 6.
  plane.IncludePoint(-2.0, 6.0);
  ExpectLimits(plane, -2.0, 5.0, 1.0, 6.0, 0.0);
}

TEST(PlaneLimits, CornersAreNumberedCyclically) {
  const MbPlane plane = Oblique(); // [-1, 3] x [-2, 1.5]
  struct Case {
    int k;
    double u, v;
  };
  // Corners run from (umin, vmin) through (umax, vmin) and (umax, vmax) to (umin, vmax), and the
  // number wraps with period 4. So 0 is corner 4, 5 is corner 1, -1 is corner 3 and 10 is corner
  // 2. The remainder of a negative number is negative in C++, which is why 0 and -1 are tested.
  for (const Case& c : {Case{1, -1, -2}, Case{2, 3, -2}, Case{3, 3, 1.5}, Case{4, -1, 1.5}, Case{0, -1, 1.5},
                        Case{5, -1, -2}, Case{-1, 3, 1.5}, Case{10, 3, -2}}) {
    SCOPED_TRACE(c.k);
    MbCartPoint uv;
    plane.GetLimitPoint(c.k, uv);
    EXPECT_EQ(uv.x, c.u);
    EXPECT_EQ(uv.y, c.v);
    MbCartPoint3D p;
    // The overload with a space point must give the surface point at the same corner, bit for bit.
    plane.GetLimitPoint(c.k, p);
    ExpectPoint(p, testkit::At(plane, c.u, c.v), 0.0);
  }
}

// ---- counts, steps and break information ---------------------------------------------------

TEST(PlaneCounts, FollowTheRatioOfTheSpans) {
  struct Case {
    double du, dv;
    int u, v;
  };
  // In these cases the longer side gets 10 times the whole part of the ratio, at most 40: 2.5
  // gives 20, 3.5 gives 30, 4.9 gives 40, and 10 stays at 40 while the short side drops to 5. A
  // zero or nearly zero span gives no useful ratio, and both counts stay at 10.
  const Case cases[] = {
      {10.0, 1.0, 40, 5},     {2.5, 1.0, 20, 10},     {3.5, 1.0, 30, 10}, {1.0, 1.0, 10, 10},
      {1.0, 0.00005, 10, 10}, {0.00005, 1.0, 10, 10}, {0.0, 0.0, 10, 10}, {1.0, 4.9, 10, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.du << " x " << c.dv);
    MbPlane plane;
    plane.SetLimit(0.0, 0.0, c.du, c.dv);
    EXPECT_EQ(plane.GetUCount(), c.u);
    EXPECT_EQ(plane.GetVCount(), c.v);
  }
}

TEST(PlaneSteps, TheWholeSpanButNotBelowTheFloor) {
  MbPlane plane;
  // The u span of 0.2 falls under the floor paramDeltaMax and the v span of 50 lies above it, so
  // one plane shows both branches.
  plane.SetLimit(0.0, 0.0, 0.2, 50.0);
  EXPECT_EQ(plane.StepU(0.1, 3.0, 0.01), Math3D::paramDeltaMax);
  // The absurd position and tolerance have no effect, since a flat surface needs no finer step
  // anywhere.
  EXPECT_EQ(plane.StepV(1e9, -1e9, 1e-9), 50.0);
  // The deviation step is half of the other one, after the floor is applied: half of paramDeltaMax
  // in u, 50 / 2 = 25 in v.
  EXPECT_EQ(plane.DeviationStepU(0.0, 0.0, 0.1), 0.5 * Math3D::paramDeltaMax);
  EXPECT_EQ(plane.DeviationStepV(0.0, 0.0, 0.1), 25.0);
  plane.SetLimit(0.0, 0.0, 50.0, 1.0);
  EXPECT_EQ(plane.StepU(0.0, 0.0, 0.1), 50.0);
  EXPECT_EQ(plane.DeviationStepU(0.0, 0.0, 0.1), 25.0);
  // Spans of 1000 show that these two values don't grow with the limits.
  plane.SetLimit(0.0, 0.0, 1000.0, 1000.0);
  EXPECT_EQ(plane.GetParamDelta(), 0.4);
  EXPECT_EQ(plane.GetParamPrice(), 0.005);
}

TEST(PlaneBreakInfo, SmoothAndOpenBothWays) {
  const MbPlane plane = Oblique();
  for (bool inU : {true, false}) {
    MbBreakInfo info;
    // Fills the result with a break, a closed flag and a period, so the test fails if the call
    // leaves anything old behind. The answer is true even though there are no breaks to report.
    info.Add(0.5, 1);
    info.closed = true;
    info.period = 5.0;
    EXPECT_TRUE(inU ? plane.GetBreakInfoU(info) : plane.GetBreakInfoV(info));
    EXPECT_EQ(info.Count(), 0u);
    EXPECT_FALSE(info.closed);
    EXPECT_EQ(info.period, 0.0);
  }
}

// ---- transformations ------------------------------------------------------------------------

TEST(PlaneScale, RenormalisesTheAxesAndReportsTheFactors) {
  MbPlane plane;
  plane.SetLimit(0.0, 0.0, 1.0, 1.0);
  double ru = 0.0, rv = 0.0;
  // The axes come out 2 long and are made unit again, so the parameters take over the factor: ru =
  // rv = 2, and the limits [0, 1] become [0, 2].
  EXPECT_TRUE(plane.Scale(2.0, 2.0, 2.0, ru, rv));
  EXPECT_EQ(ru, 2.0);
  EXPECT_EQ(rv, 2.0);
  ExpectLimits(plane, 0.0, 2.0, 0.0, 2.0, 0.0);
  ExpectVector(plane.GetPlacement().axisX, 1, 0, 0, 0.0);
  ExpectVector(plane.GetPlacement().axisY, 0, 1, 0, 0.0);
  ExpectVector(plane.GetPlacement().axisZ, 0, 0, 1, 0.0);
  EXPECT_EQ(plane.CheckType(), 'N');
  // False here means that the parameters did not change; the factors are still written, as 1.
  EXPECT_FALSE(plane.Scale(1.0, 1.0, 1.0, ru, rv));
  EXPECT_EQ(ru, 1.0);
  EXPECT_EQ(rv, 1.0);
}

// A point that had parameters (u, v) has (u ru, v rv) afterwards, and lies at the scaled place.
TEST(PlaneScale, PointsFollowTheScaledParameters) {
  MbPlane plane = Oblique();
  plane.gabarit = MbCube(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 2, 3));
  const MbPlane before(plane);
  double ru = 0.0, rv = 0.0;
  // X = (2, 0.5, 0.3) becomes (4, -1.5, 0.15), about 4.275 long, and that whole length is ru,
  // because the new axis is unit while the old one was not. In the same way rv is about 4.584.
  ASSERT_TRUE(plane.Scale(2.0, -3.0, 0.5, ru, rv));
  ExpectLimits(plane, -1.0 * ru, 3.0 * ru, -2.0 * rv, 1.5 * rv);
  ExpectPoint(plane.gabarit.pmax, 2, -6, 1.5, 0.0);
  EXPECT_NEAR(plane.GetPlacement().axisX.Length(), 1.0, kTol);
  EXPECT_NEAR(plane.GetPlacement().axisY.Length(), 1.0, kTol);
  for (const MbCartPoint& uv : {MbCartPoint(0.5, -0.25), MbCartPoint(2.0, 1.0), MbCartPoint(-7.0, 12.0)}) {
    MbCartPoint3D p = testkit::At(before, uv.x, uv.y);
    p.Init(p.x * 2.0, p.y * -3.0, p.z * 0.5);
    // The points lie tens of units away and are reached by different sums, so rounding needs more
    // room than kTol.
    ExpectPoint(testkit::At(plane, uv.x * ru, uv.y * rv), p, kTol * 100);
  }
}

// An axis that the scaling would collapse leaves the plane as it was: a rescaled u with a false
// result would leave curves in the parameter plane behind.
TEST(PlaneScale, CollapsingAxisChangesNothing) {
  struct Case {
    double sx, sy, sz;
  };
  // The third case scales X by a good factor and collapses only Y. It fails if X is already
  // changed by the time Y is found to be too short.
  for (const Case& c : {Case{1.0, 0.0, 1.0}, Case{0.0, 1.0, 1.0}, Case{3.0, 1e-172, 1.0}}) {
    SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy);
    MbPlane plane;
    plane.SetLimit(0.0, 0.0, 2.0, 3.0);
    plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 3, 0));
    ASSERT_EQ(plane.CheckType(), 'N');
    const MbPlane before(plane);
    // Start values that no scaling returns, to show that the factors are not written on this path,
    // though the false result for a scaling by 1 does write them.
    double ru = -1.0, rv = -1.0;
    EXPECT_FALSE(plane.Scale(c.sx, c.sy, c.sz, ru, rv));
    ExpectSamePlacement(plane.GetPlacement(), before.GetPlacement(), 0.0);
    ExpectLimits(plane, 0.0, 2.0, 0.0, 3.0, 0.0);
    testkit::ExpectSameGabarit(plane, before);
    EXPECT_EQ(ru, -1.0);
    EXPECT_EQ(rv, -1.0);
  }
}

TEST(PlaneInvert, TurnsTheNormalAndMapsTheParameters) {
  MbPlane plane = Oblique();
  // The v limits 1 and 3 are both positive, so a change of sign cannot pass unseen as it would
  // with a range symmetric about zero.
  plane.SetLimit(-1.0, 1.0, 3.0, 3.0);
  const MbPlane before(plane);
  MbVector3D n0, n1;
  before._Normal(0.0, 0.0, n0);
  MbMatrix m;
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  // The matrix receives the map from old to new parameters: u stays and v changes sign, so [1, 3]
  // becomes [-3, -1] and the point at (0.5, 2) is found at (0.5, -2).
  plane.Invert(&m);
  EXPECT_TRUE(plane.gabarit.IsEmpty());
  ExpectLimits(plane, -1.0, 3.0, -3.0, -1.0, 0.0);
  plane._Normal(0.0, 0.0, n1);
  ExpectVector(n1, -n0, kTol);
  for (const MbCartPoint& uv : {MbCartPoint(0.5, 2.0), MbCartPoint(-1.0, 1.0), MbCartPoint(3.0, 7.0)}) {
    MbCartPoint mapped = uv;
    mapped.Transform(m);
    ExpectPoint(testkit::At(plane, mapped.x, mapped.y), testkit::At(before, uv.x, uv.y), kTol);
  }
  // The matrix is optional. A second turn has to restore the placement and the limits exactly, as
  // a change of sign loses no digits.
  plane.Invert();
  EXPECT_TRUE(plane.IsSame(before));
  ExpectSamePlacement(plane.GetPlacement(), before.GetPlacement(), 0.0);
  ExpectLimits(plane, -1.0, 3.0, 1.0, 3.0, 0.0);
}

TEST(PlaneTransform, MirrorKeepsTheNormalOfTheImage) {
  MbPlane plane;
  plane.SetLimit(0.0, 0.0, 1.0, 1.0);
  MbMatrix3D mirror;
  // Changes the sign of x, which swaps right-handed and left-handed.
  mirror.ScaleX(-1.0);
  ASSERT_TRUE(mirror.IsInvert());
  plane.Transform(mirror);
  ExpectVector(plane.GetPlacement().axisX, -1, 0, 0, 0.0);
  // X becomes (-1, 0, 0) and Y stays (0, 1, 0), so X x Y = (0, 0, -1). The plane stays
  // right-handed by turning Z, not by setting the flag.
  ExpectVector(plane.GetPlacement().axisZ, 0, 0, -1, 0.0);
  EXPECT_FALSE(plane.GetPlacement().left);
  ExpectLimits(plane, 0.0, 1.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(plane.CheckType(), 'N');
  MbVector3D n;
  plane._Normal(0.0, 0.0, n);
  ExpectVector(n, 0, 0, -1, kTol);
}

// ---- own operations -------------------------------------------------------------------------

TEST(PlaneOwn, NormalAngleAndBoxTest) {
  const MbPlane plane;
  struct Case {
    MbVector3D direction;
    double cosine;
  };
  // The cosine is signed and doesn't depend on the direction's length: (0, 0, -3) gives -1, and
  // (1, 0, 1) gives 1 / sqrt(2).
  for (const Case& c : {Case{MbVector3D(0, 0, 1), 1.0}, Case{MbVector3D(0, 0, -3), -1.0},
                        Case{MbVector3D(1, 0, 1), std::sqrt(0.5)}, Case{MbVector3D(1, 0, 0), 0.0}}) {
    MbLine3D line(MbCartPoint3D(0, 0, 0), c.direction);
    EXPECT_NEAR(plane.GetNormalAngle(line), c.cosine, kTol);
  }
  MbLine3D zero{TapeInit()};
  EXPECT_EQ(plane.GetNormalAngle(zero), 0.0);

  // The plane is z = 0. This box spans z from -1 to 1 and is cut; the next one spans 1 to 2 and
  // lies wholly on one side.
  MbCube across(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1));
  MbCube above(MbCartPoint3D(-1, -1, 1), MbCartPoint3D(1, 1, 2));
  EXPECT_TRUE(plane.Intersect(across));
  EXPECT_FALSE(plane.Intersect(above));
}

TEST(PlaneOwn, ElementIntersectionOnlyReadsTheRectangles) {
  const MbPlane plane = Oblique();
  const MbPlane other;
  SArray<MbCartPoint> list1, list2;
  // Eight different values, passed as variables, so an overwritten or swapped bound shows up.
  double a = 0.0, b = 1.0, c = 2.0, d = 3.0, e = 4.0, f = 5.0, g = 6.0, h = 7.0;
  plane.ElementIntersection(other, 1, a, b, c, d, false, false, e, f, g, h, false, false, 0.1, 0.1, 0.5, 0.5,
                            0, 1, list1, list2);
  // The lists hold one point on each plane per entry, so their lengths must agree even if nothing
  // is found.
  EXPECT_EQ(list1.Count(), list2.Count());
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 1.0);
  EXPECT_EQ(e, 4.0);
  EXPECT_EQ(h, 7.0);
}

// ---- the intersection of two planes --------------------------------------------------------

void ExpectCommonLine(const MbPlane& a, const MbPlane& b) {
  // The caller owns the line it gets back.
  std::unique_ptr<MbLine3D> line(PlanesIntersection(a, b));
  // An ASSERT in a helper leaves the helper only; the calling test goes on with its next step.
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetUseCount(), 0);
  const MbVector3D& d = line->GetDirection();
  EXPECT_NEAR(d.Length(), 1.0, kTol);
  const MbVector3D na = a.GetPlacement().Normal(), nb = b.GetPlacement().Normal();
  // A line common to both planes is perpendicular to both normals. The sign of the direction is
  // left open here.
  EXPECT_NEAR(d * na, 0.0, kTol);
  EXPECT_NEAR(d * nb, 0.0, kTol);
  // Three points along the line, on both sides of its origin, show that the line lies in the
  // planes and doesn't merely touch them.
  for (double t : {-10.0, 0.0, 3.0}) {
    MbCartPoint3D p;
    line->PointOn(t, p);
    EXPECT_NEAR(a.GetPlacement().DistanceToPoint(p), 0.0, Math3D::metricRegion) << t;
    EXPECT_NEAR(b.GetPlacement().DistanceToPoint(p), 0.0, Math3D::metricRegion) << t;
  }
}

TEST(PlanesIntersection, PerpendicularAndObliquePlanesShareALine) {
  const MbPlane ground;
  // The first vector is the normal, so the wall is the plane x = 1.
  const MbPlane wall(MbPlacement3D(MbCartPoint3D(1, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false));
  ExpectCommonLine(ground, wall);
  std::unique_ptr<MbLine3D> line(PlanesIntersection(ground, wall));
  ASSERT_NE(line, nullptr);
  // The direction is the first normal x the second, (0, 0, 1) x (1, 0, 0) = (0, 1, 0), so swapping
  // the planes would turn the line around.
  ExpectVector(line->GetDirection(), 0, 1, 0, kTol);
  EXPECT_NEAR(line->GetOrigin().x, 1.0, kTol);
  EXPECT_NEAR(line->GetOrigin().z, 0.0, kTol);

  std::mt19937 rng(43);
  std::uniform_real_distribution<double> any(-5.0, 5.0);
  for (int i = 0; i < 20; ++i) {
    // C++ doesn't fix the order in which arguments are evaluated, so the planes may differ between
    // compilers even with the fixed seed; the checks rely on no particular plane.
    const MbPlane a(MbPlacement3D(MbCartPoint3D(any(rng), any(rng), any(rng)),
                                  MbVector3D(any(rng), any(rng), any(rng)),
                                  MbVector3D(any(rng), any(rng), any(rng)), false));
    // Every second plane is left-handed, starting with the first, so both kinds of normal are met.
    const MbPlane b(MbPlacement3D(MbCartPoint3D(any(rng), any(rng), any(rng)),
                                  MbVector3D(any(rng), any(rng), any(rng)),
                                  MbVector3D(any(rng), any(rng), any(rng)), i % 2 == 0));
    SCOPED_TRACE(i);
    ExpectCommonLine(a, b);
  }
}

TEST(PlanesIntersection, ParallelPlanesGiveNull) {
  const MbPlane ground;
  const MbPlane above(MbPlacement3D(), 2.0);
  EXPECT_EQ(PlanesIntersection(ground, above), nullptr);
  // Its normal points the opposite way, which must count as parallel too.
  const MbPlane flipped(
      MbPlacement3D(MbCartPoint3D(0, 0, -1), MbVector3D(0, 0, -1), MbVector3D(1, 0, 0), false));
  EXPECT_EQ(PlanesIntersection(ground, flipped), nullptr);
  // A plane and itself share every line in it, so there is no single one to return. Null therefore
  // doesn't tell a caller whether the planes are apart or coincide.
  EXPECT_EQ(PlanesIntersection(ground, ground), nullptr);
}

} // namespace
