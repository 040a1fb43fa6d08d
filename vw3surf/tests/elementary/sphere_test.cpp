// The sphere: construction, evaluation with the pole rule, normals and tangents, the shape letter,
// counts and steps, limits, transformations, comparison, projections, conversions, box,
// tessellation and similarity.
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
#include "vw3curve/curve/circle3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using testkit::ExpectPoint;
using testkit::ExpectVector;

const double kTol = Math3D::lengthEpsilon;
const double kPi = Math::PI;
const double k2Pi = Math::PI2;
const double kHalf = Math::PI / 2;

// The axes are stored exactly as given, neither normalised nor made perpendicular, which is how
// the tests get elliptic and slanted placements. Nothing here derives the handedness, so the
// caller must pass a left flag that matches the axes.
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

// The left-handed variant mirrors Y and sets the flag together; changing one without the other
// would describe a frame that contradicts itself. A point at u on the left frame is the one at -u
// on the right frame.
MbPlacement3D Standard(bool left = false) {
  return Axes(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, left ? -1 : 1, 0),
              MbVector3D(0, 0, 1), left);
}

MbCartPoint3D P(const MbSurface& s, double u, double v) { return testkit::At(s, u, v); }

// The parametrisation written out independently of the surface class: u turns from X towards Y, v
// rises towards Z, and r keeps its sign. For r = 2 at u = 0, v = 0 it gives origin + 2 X.
MbCartPoint3D Formula(const MbPlacement3D& p, double r, double u, double v) {
  return p.origin + (p.axisX * std::cos(u) + p.axisY * std::sin(u)) * (r * std::cos(v)) +
         p.axisZ * (r * std::sin(v));
}

// One placement and signed radius, with the letter CheckType must return for them.
struct Shape {
  const char* name;
  MbPlacement3D place;
  double r;
  char letter;
};

std::vector<Shape> Shapes() {
  const MbCartPoint3D o(1, -2, 0.5);
  MbVector3D x(1, 1, 0), y(-1, 1, 0);
  x.Normalize();
  y.Normalize();
  // X and Y are unit and perpendicular here, so each row departs from a round sphere in a chosen
  // way: a mirrored Y, a negative radius, Y stretched to 1.5, a unit Z that leans towards X and Y,
  // and finally a leaning Z that is not of unit length either.
  return {
      {"round", Axes(o, x, y, MbVector3D(0, 0, 1)), 2.0, 'N'},
      {"round left", Axes(o, x, -y, MbVector3D(0, 0, 1), true), 2.0, 'N'},
      {"negative", Axes(o, x, y, MbVector3D(0, 0, 1)), -2.0, 'N'},
      {"elliptic", Axes(o, x, y * 1.5, MbVector3D(0, 0, 1)), 2.0, 'O'},
      {"oblique", Axes(o, x, y, MbVector3D(0.6, 0.0, 0.8)), 2.0, 'C'},
      {"oblique elliptic", Axes(o, x, y, MbVector3D(0.3, 0.2, 1.0)), 2.0, 'E'},
  };
}

// ---- evaluation -----------------------------------------------------------------------------

TEST(SphereEvaluation, HarnessOnWholeSpheresAndZones) {
  for (const Shape& shape : Shapes())
    for (bool zone : {false, true}) {
      SCOPED_TRACE(testing::Message() << shape.name << (zone ? " zone" : " whole"));
      MbSphereSurface s(shape.r, shape.place);
      // SetLimit takes both lower limits first, then both upper ones: u in [0.3, 4.0], v in [-0.6,
      // 1.1]. The samples below, u from 0.7 to 3.6 and v from -0.5 to 1.0, lie inside, so both
      // passes test the same parameters.
      if (zone) s.SetLimit(0.3, -0.6, 4.0, 1.1);
      for (double u : {0.7, 2.9, 3.6})
        for (double v : {-0.5, 0.2, 1.0}) {
          testkit::ExpectExtendingDerivatives(s, u, v, Math3D::approxEpsilon, Math3D::constParamRegion,
                                              testkit::Continuation::Analytic);
          testkit::ExpectCorrectingDerivatives(s, u, v);
          testkit::ExpectNormalDerivatives(s, u, v);
          // The expected point comes from the shape's own placement and radius, not from values
          // read back from s, so it still holds if s has rescaled its stored axes and radius.
          ExpectPoint(P(s, u, v), Formula(shape.place, shape.r, u, v), kTol);
          MbVector3D du, dv, n;
          s._DeriveU(u, v, du);
          s._DeriveV(u, v, dv);
          s._Normal(u, v, n);
          // The operator | is the cross product, so the normal is defined as Pu x Pv for either
          // hand and either sign of radius. With a negative radius both derivatives change sign
          // and the product does not: at u = v = 0 the point is at -2 X from the centre while the
          // normal is +X, pointing inwards. The sampled v stay clear of the poles, where Pu
          // vanishes and the product has no direction.
          MbVector3D cross = du | dv;
          cross.Normalize();
          ExpectVector(n, cross, kTol);
          // The u tangent runs along Pu, whatever the shape and handedness.
          double a = u, b = v;
          MbVector3D t;
          // The forms without an underscore take the parameters by reference and may write them
          // back, so they get copies rather than the loop variables.
          s.TangentU(a, b, t);
          ExpectVector(t, MbVector3D(du).Normalize(), kTol);
        }
      // A whole sphere goes through this comparison only when it is round. The other shapes are
      // compared on the zone, which ends short of the poles; at a pole of an elliptic sphere
      // Normal changes the caller's v, as PolesKeepADirection shows.
      if (zone || shape.letter == 'N') testkit::ExpectFormsAgree(s);
      EXPECT_EQ(s.CheckType(), shape.letter);
    }
}

// At v = pi/2 the parallel shrinks to a point and Pu loses its length. This test pins down what
// callers get instead: a tiny Pu that still has the direction of growing u, and a normal along the
// axis.
TEST(SphereEvaluation, PolesKeepADirection) {
  for (bool left : {false, true}) {
    const MbSphereSurface s(Standard(left), 2.0);
    double u = 0.3, v = kHalf;
    MbVector3D d, n;
    s.DeriveU(u, v, d);
    // The derivative of (cos u, sin u, 0) at u = 0.3, with Y mirrored for the left frame.
    const MbVector3D e1(-std::sin(0.3), left ? -std::cos(0.3) : std::cos(0.3), 0);
    // The length is the radius times 1e-8, not 2 cos(pi/2), which is about 1e-16 in doubles. The
    // tolerance of 1e-20 therefore checks the size of the substitute as well as its direction.
    ExpectVector(d, e1 * (2.0 * 1e-8), 1e-20);
    s.Normal(u, v, n);
    // Mirroring Y reverses Pu x Pv, so on a left-handed frame the normal at the upper pole points
    // into the sphere.
    ExpectVector(n, MbVector3D(0, 0, left ? -1 : 1), kTol);
    s.DeriveV(u, v, d);
    // Pv is regular at the pole: the derivative of cos v is -1 there, which leaves -r times the
    // direction of the meridian.
    ExpectVector(d, MbVector3D(std::cos(0.3), left ? -std::sin(0.3) : std::sin(0.3), 0) * -2.0, kTol);
    v = -kHalf;
    s.Normal(u, v, n);
    ExpectVector(n, MbVector3D(0, 0, left ? 1 : -1), kTol);
  }
  // A general placement: the normal at a pole still points along the axis.
  const MbSphereSurface e(
      2.0, Axes(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1.5, 0), MbVector3D(0, 0, 1)));
  ASSERT_EQ(e.CheckType(), 'O');
  double u = 1.0, v = kHalf;
  MbVector3D n;
  e.Normal(u, v, n);
  ExpectVector(n, MbVector3D(0, 0, 1), 1e-6);
  // Normal hands back a v smaller than pi/2, so on an elliptic sphere the caller's parameter is
  // moved off the pole. Code that needs the original v has to keep its own copy.
  EXPECT_LT(v, kHalf);
  EXPECT_TRUE(e.IsPole(0.0, kHalf));
  EXPECT_FALSE(e.IsPole(0.0, 1.0));
  EXPECT_TRUE(e.GetPoleVMin());
  EXPECT_TRUE(e.GetPoleVMax());
}

TEST(SphereEvaluation, WrapClampAndExtendingForms) {
  MbSphereSurface s(Standard(), 1.0);
  double u = k2Pi + 0.5, v = 0.2;
  MbCartPoint3D p;
  // A whole sphere is closed in u, so the parameter is wrapped by one turn and written back: 2 pi
  // + 0.5 becomes 0.5.
  s.PointOn(u, v, p);
  EXPECT_NEAR(u, 0.5, Math3D::paramEpsilon);
  s.SetLimit(0.0, -kHalf, kPi, kHalf);
  u = 4.0;
  // With u limited to [0, pi] the surface is no longer closed, so 4.0 is clamped to the upper
  // limit instead of being wrapped.
  s.PointOn(u, v, p);
  EXPECT_EQ(u, kPi);
  // The extending evaluation treats the two directions differently. A v of 2.0, past the pole,
  // gives the pole itself, whereas u = 10 is not clamped to the limit pi and follows the circle
  // on.
  ExpectPoint(P(s, 0.3, 2.0), MbCartPoint3D(0, 0, 1), kTol);
  ExpectPoint(P(s, 10.0, 0.0), MbCartPoint3D(std::cos(10.0), std::sin(10.0), 0), kTol);
  s.SetLimit(0.0, 0.0, kPi, 0.5);
  u = 1.0, v = -1.0;
  // The lower limit of v is now 0, so v = -1 comes back as 0 although the sphere itself continues
  // below the equator.
  s.PointOn(u, v, p);
  EXPECT_EQ(v, 0.0);
}

// Negating the radius sends each point to its antipode, which is the point at (u + pi, -v) on the
// positive sphere: the cosine and sine of u change sign, and so does sin v.
TEST(SphereEvaluation, NegativeRadiusGivesAntipodes) {
  const MbSphereSurface negative(-2.0, Standard());
  const MbSphereSurface positive(Standard(), 2.0);
  EXPECT_EQ(negative.GetRadius(), -2.0);
  // Argument order matters. The constructor taking the radius first keeps its sign, while the one
  // taking the placement first stores the absolute value.
  EXPECT_EQ(MbSphereSurface(Standard(), -2.0).GetRadius(), 2.0);
  for (double u : {0.0, 1.0, 4.0})
    for (double v : {-0.7, 0.3}) ExpectPoint(P(negative, u, v), P(positive, u + kPi, -v), kTol);
  // The curvature along v carries the sign of the radius, 1 / -2, but the one along u below comes
  // out positive, about 0.925 at v = 1.
  EXPECT_EQ(negative.CurvatureV(0.0, 0.0), -0.5);
  EXPECT_NEAR(negative.CurvatureU(0.0, 1.0), 1.0 / (2.0 * std::cos(1.0)), 1e-12);
  // The parallel has zero radius at the pole, so the curvature is capped at the reciprocal of the
  // length tolerance rather than becoming infinite.
  EXPECT_EQ(negative.CurvatureU(0.0, kHalf), 1.0 / Math3D::lengthEpsilon);
  double u = 0.4, v = 0.2;
  MbVector3D t;
  negative.TangentU(u, v, t);
  // Pu is -2 (-sin u, cos u, 0), so its unit vector is reversed compared with a positive sphere.
  ExpectVector(t, MbVector3D(std::sin(0.4), -std::cos(0.4), 0), kTol);
}

// ---- construction, the letter, counts -------------------------------------------------------

TEST(SphereConstruction, ConstructorsAndInit) {
  const MbSphereSurface a(MbCartPoint3D(1, 2, 3), -4.0);
  EXPECT_EQ(a.GetRadius(), 4.0);
  EXPECT_EQ(a.GetUMin(), 0.0);
  EXPECT_EQ(a.GetUMax(), k2Pi);
  EXPECT_EQ(a.GetVMin(), -kHalf);
  EXPECT_EQ(a.GetVMax(), kHalf);
  EXPECT_TRUE(a.IsUClosed());
  EXPECT_FALSE(a.IsVClosed());
  EXPECT_EQ(a.GetUPeriod(), k2Pi);
  EXPECT_EQ(a.GetVPeriod(), 0.0);
  EXPECT_EQ(a.IsA(), gt_SphereSurface);
  EXPECT_EQ(a.GetFilletRadius(), 0.0);
  EXPECT_EQ(a.GetFilletDirection(), 1);
  // The second point gives only the direction of the axis; the third gives the radius and the zero
  // of u. Here the second is 4 away from the centre and the third is 5 away, so the radius is 5
  // and the upper pole lies at z = 1 + 5 = 6.
  const MbSphereSurface b(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 5), MbCartPoint3D(4, 5, 1));
  EXPECT_NEAR(b.GetRadius(), 5.0, kTol);
  ExpectPoint(P(b, 0.0, 0.0), MbCartPoint3D(4, 5, 1), kTol);
  ExpectPoint(P(b, 0.0, kHalf), MbCartPoint3D(1, 1, 6), kTol);
  MbSphereSurface c(Standard(), 1.0);
  c.SetLimit(0.0, 0.0, 1.0, 1.0);
  // This limited patch reports its radius as a fillet radius, whereas the whole sphere above
  // reports 0.
  EXPECT_EQ(c.GetFilletRadius(), 1.0);
  // The limits are taken over along with the shape: c was an open patch and is closed in u
  // afterwards.
  EXPECT_TRUE(c.SetEqual(b));
  EXPECT_TRUE(c.IsSame(b));
  EXPECT_TRUE(c.IsUClosed());
  // A surface of another type is refused with false.
  EXPECT_FALSE(c.SetEqual(MbCylinderSurface(Standard(), 1, 1)));
}

// CheckType moves a common axis length into the radius. The test samples points before and after
// that call, because the stored axes and radius may change but the geometry must not.
TEST(SphereShape, CheckTypeFoldsLengthsWithoutMovingPoints) {
  struct Case {
    MbVector3D x, y, z;
    char letter;
    double radius;
  };
  // The expected radius is 1.5 times the length of Z where lengths are folded: 1.5 * 2 = 3 in the
  // first row and 1.5 * sqrt(1.25) for Z = (0.5, 0, 1). The two 'A' rows, with X and Y not
  // perpendicular and with a zero Z, keep 1.5. With Z upright, a Y of 1.005 gives 'R' and one of
  // 1.5 gives 'O'; with Z leaning the same lengths give 'I' and 'E'.
  const Case cases[] = {
      {MbVector3D(2, 0, 0), MbVector3D(0, 2, 0), MbVector3D(0, 0, 2), 'N', 3.0},
      {MbVector3D(1, 0, 0), MbVector3D(0, 1.005, 0), MbVector3D(0, 0, 1), 'R', 1.5},
      {MbVector3D(1, 0, 0), MbVector3D(0, 1.5, 0), MbVector3D(0, 0, 1), 'O', 1.5},
      {MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0.6, 0, 0.8), 'C', 1.5},
      {MbVector3D(1, 0, 0), MbVector3D(0, 1.005, 0), MbVector3D(0.6, 0, 0.8), 'I', 1.5},
      {MbVector3D(1, 0, 0), MbVector3D(0, 1.5, 0), MbVector3D(0.6, 0, 0.8), 'E', 1.5},
      {MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0.5, 0, 1), 'E', 1.5 * std::sqrt(1.25)},
      {MbVector3D(1, 0, 0), MbVector3D(0.1, 1, 0), MbVector3D(0, 0, 1), 'A', 1.5},
      {MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 0), 'A', 1.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.letter);
    const MbSphereSurface s(1.5, Axes(MbCartPoint3D(1, 2, 3), k.x, k.y, k.z));
    // These samples have to be taken before CheckType is called below, and the second pass must
    // visit u and v in the same order, since the points are matched by running index.
    std::vector<MbCartPoint3D> before;
    for (double u = 0; u < 6; u += 0.7)
      for (double v : {-1.0, 0.0, 0.6}) before.push_back(P(s, u, v));
    EXPECT_EQ(s.CheckType(), k.letter);
    EXPECT_NEAR(s.GetRadius(), k.radius, 1e-14);
    size_t i = 0;
    for (double u = 0; u < 6; u += 0.7)
      for (double v : {-1.0, 0.0, 0.6}) ExpectPoint(P(s, u, v), before[i++], kTol);
    // A sag of zero and an enormous one must both give a usable step, for the zero-axis row too: a
    // caller that advances by the step would otherwise loop forever or leave the range at once.
    for (double sag : {0.0, 0.01, 1e300}) {
      const double su = s.StepU(0.3, 0.2, sag), sv = s.StepV(0.3, 0.2, sag);
      EXPECT_TRUE(std::isfinite(su) && su > 0.0);
      EXPECT_TRUE(std::isfinite(sv) && sv > 0.0);
    }
    // The parameter scales do not move with the fold: the same before and after it, and those of
    // the radius the fold leaves.
    const MbSphereSurface fresh(1.5, Axes(MbCartPoint3D(1, 2, 3), k.x, k.y, k.z));
    EXPECT_EQ(fresh.GetUParamToUnit(), s.GetUParamToUnit());
    EXPECT_EQ(fresh.GetVParamToUnit(), s.GetVParamToUnit());
    // For the first row this is 2 pi / 3, computed from the folded radius and not from the 1.5
    // passed in.
    EXPECT_NEAR(s.GetUParamToUnit(), k2Pi / s.GetRadius(), 1e-14);
    EXPECT_GT(s.DeviationStepU(0.3, 0.2, 0.1), 0.0);
    EXPECT_GT(s.DeviationStepV(0.3, 0.2, 0.1), 0.0);
  }
}

// A fold whose radius would overflow (a stored sphere of huge axes) leaves the axes and the radius
// as they are, in the general form: the record written after an evaluation is the one read.
TEST(SphereShape, CheckTypeKeepsAFoldThatWouldOverflow) {
  // Folding would need a radius of 3e231 * 3e231, about 1e463, far above the largest double of
  // about 1.8e308.
  const double big = 3e231;
  MbSphereSurface s(-big, Axes(MbCartPoint3D(0, 0, 0), MbVector3D(big, 0, 0), MbVector3D(0, big, 0),
                               MbVector3D(0, 0, big)));
  EXPECT_EQ(s.CheckType(), 'A');
  EXPECT_EQ(s.GetRadius(), -big);
  EXPECT_EQ(s.GetPlacement().axisZ.z, big);
  EXPECT_EQ(s.GetPlacement().axisX.x, big);
}

TEST(SphereCounts, CountsStepsAndLimits) {
  MbSphereSurface s(Standard(), 2.0);
  EXPECT_EQ(s.GetUCount(), 64);
  EXPECT_EQ(s.GetVCount(), 16);
  // The step is held between two angles: zero sag gives the finest, and a sag far larger than the
  // sphere gives the coarsest, even on the short parallel at v = 1.4.
  EXPECT_EQ(s.StepU(0.0, 0.0, 0.0), Math3D::higRenderAng);
  EXPECT_EQ(s.StepU(0.0, 1.4, 1e6), Math3D::lowRenderAng);
  // A chord over the angle a on radius r has a sag of about r a^2 / 8, hence a = sqrt(8 sag / r),
  // here sqrt(0.04) = 0.2.
  EXPECT_NEAR(s.StepV(0.0, 0.0, 0.01), std::sqrt(8 * 0.01 / 2.0), 1e-15);
  // Turning by an angle along these circles turns the tangent by the same angle, so the deviation
  // limit is itself the parameter step.
  EXPECT_EQ(s.DeviationStepU(0.0, 0.0, 0.2), 0.2);
  EXPECT_EQ(s.DeviationStepV(0.0, 0.0, 0.2), 0.2);
  EXPECT_NEAR(s.GetUParamToUnit(), k2Pi / 2.0, 1e-15);
  EXPECT_NEAR(s.GetVParamToUnit(), k2Pi / 2.0, 1e-15);
  // A zero radius would divide by zero in both formulas; the scale falls back to 1 and the step to
  // the coarsest angle.
  EXPECT_EQ(MbSphereSurface(Standard(), 0.0).GetUParamToUnit(), 1.0);
  EXPECT_EQ(MbSphereSurface(Standard(), 0.0).StepU(0.0, 0.0, 0.01), Math3D::lowRenderAng);

  MbCube box;
  // This call fills the box the surface stores. Without it the later checks that SetLimit keeps
  // the box and IncludePoint drops it would prove nothing.
  s.AddYourGabaritTo(box);
  ASSERT_FALSE(s.gabarit.IsEmpty());
  // An empty v range is replaced by the full one from pole to pole, while the u range of the same
  // call is taken as given.
  s.SetLimit(0.0, 0.3, 1.0, 0.3);
  EXPECT_EQ(s.GetVMin(), -kHalf);
  EXPECT_EQ(s.GetVMax(), kHalf);
  EXPECT_EQ(s.GetUMax(), 1.0);
  EXPECT_FALSE(s.IsUClosed());
  EXPECT_FALSE(s.gabarit.IsEmpty()) << "SetLimit keeps the box";
  // A v limit past the pole is cut back to -pi/2. The remaining range is half the meridian, and
  // the v count halves from 16 to 8.
  s.SetLimit(0.0, -3.0, 0.28, 0.0);
  EXPECT_EQ(s.GetVMin(), -kHalf);
  EXPECT_EQ(s.GetUCount(), 4);
  EXPECT_EQ(s.GetVCount(), 8);
  // Unlike SetLimit, IncludePoint stretches the range to the given parameters as they are, so v
  // may pass the pole. Reaching 2 pi in u closes the surface again.
  s.IncludePoint(k2Pi, 2.0);
  EXPECT_EQ(s.GetVMax(), 2.0) << "not clamped";
  EXPECT_TRUE(s.IsUClosed());
  EXPECT_TRUE(s.gabarit.IsEmpty());

  MbBreakInfo info;
  EXPECT_TRUE(s.GetBreakInfoU(info));
  EXPECT_TRUE(info.closed);
  EXPECT_EQ(info.period, k2Pi);
  EXPECT_TRUE(s.GetBreakInfoV(info));
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
}

TEST(SphereShape, TransformsAndScale) {
  MbSphereSurface s(Standard(), 1.0);
  ASSERT_EQ(s.CheckType(), 'N');
  s.Move(MbVector3D(1, 2, 3));
  ExpectPoint(P(s, 0.0, 0.0), MbCartPoint3D(2, 2, 3), kTol);
  EXPECT_EQ(s.CheckType(), 'N');
  double ru = 7, rv = 8;
  // The parameters are angles, which scaling leaves alone, so Scale returns false and does not
  // touch the two ratios. The values 7 and 8 are there to show any write.
  EXPECT_FALSE(s.Scale(2, 2, 2, ru, rv));
  EXPECT_EQ(ru, 7.0);
  EXPECT_EQ(rv, 8.0);
  EXPECT_NEAR(s.GetRadius(), 2.0, kTol);
  // Scaling is about the origin, so the centre (1, 2, 3) goes to (2, 4, 6) and the radius to 2,
  // which puts the point at u = 0 at x = 4.
  ExpectPoint(P(s, 0.0, 0.0), MbCartPoint3D(4, 4, 6), kTol);
  EXPECT_EQ(s.CheckType(), 'N');
  s.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), kPi);
  ExpectPoint(P(s, 0.0, 0.0), MbCartPoint3D(-4, -4, 6), kTol);
}

// ---- comparison -----------------------------------------------------------------------------

TEST(SphereComparison, CopyIsSameWhateverTheSign) {
  // The negative and zero radii check that copying keeps the sign, which a constructor taking the
  // absolute value would lose. The sign counts in IsSame as well, except at zero, where both signs
  // are equal.
  for (double r : {2.0, -2.0, 0.0}) {
    SCOPED_TRACE(r);
    const MbSphereSurface s(r, Standard());
    std::unique_ptr<MbSphereSurface> copy(s.Duplicate());
    EXPECT_TRUE(s.IsSame(*copy));
    EXPECT_TRUE(copy->IsSame(s));
    if (r != 0.0) {
      EXPECT_FALSE(s.IsSame(MbSphereSurface(-r, Standard())));
    }
  }
  const MbSphereSurface a(2.0, Standard());
  // The two factors bracket the tolerance: a difference in radius of 2e-12 counts as the same, one
  // of 2e-9 does not.
  EXPECT_TRUE(a.IsSame(MbSphereSurface(2.0 * (1 + 1e-12), Standard())));
  EXPECT_FALSE(a.IsSame(MbSphereSurface(2.0 * (1 + 1e-9), Standard())));
  EXPECT_FALSE(a.IsSame(MbCylinderSurface(2.0, 2.0, Standard())));
}

// GetMatrixToSurface against a turned copy gives a = b = 1 and u0 = -angle modulo 2 pi within the
// other's range; against the opposite handedness a = -1, b = 1, u0 = 2 pi.
TEST(SphereComparison, MatrixBetweenParameterisations) {
  const MbSphereSurface a(Standard(), 2.0);
  const double angle = 1.0;
  MbSphereSurface turned(a);
  turned.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), angle);
  const MbSphereSurface left(Standard(true), 2.0);
  MbMatrix m;
  ASSERT_TRUE(a.GetMatrixToSurface(turned, m));
  EXPECT_NEAR(m.El(0, 0), 1.0, kTol);
  EXPECT_NEAR(m.El(1, 1), 1.0, kTol);
  // The translation in u sits in row 2, column 0. A point at u on a has the parameter u - 1 on the
  // turned copy, and the shift is given as 2 pi - 1, about 5.28, so that it is not negative.
  EXPECT_NEAR(m.El(2, 0), k2Pi - angle, kTol);
  EXPECT_NEAR(m.El(2, 1), 0.0, kTol);
  ASSERT_TRUE(a.GetMatrixToSurface(left, m));
  EXPECT_NEAR(m.El(0, 0), -1.0, kTol);
  EXPECT_NEAR(m.El(1, 1), 1.0, kTol);
  EXPECT_NEAR(m.El(2, 0), k2Pi, kTol);
  for (const MbSphereSurface* other : {static_cast<const MbSphereSurface*>(&turned), &left}) {
    EXPECT_TRUE(a.IsSimilarToSurface(*other));
    MbMatrix map;
    ASSERT_TRUE(a.GetMatrixToSurface(*other, map));
    for (double u : {0.3, 2.0, 5.5})
      for (double v : {-0.4, 0.7}) {
        // The mapped u may leave the other sphere's range: u = 2.0 goes to about 7.28 on the
        // turned copy. The comparison relies on P following the circle past its limit.
        const MbCartPoint q = map.Apply(MbCartPoint(u, v));
        ExpectPoint(P(*other, q.x, q.y), P(a, u, v), kTol);
      }
  }
  ASSERT_TRUE(a.GetMatrixToSurface(a, m));
  // The identity must give a shift of exactly 0, not the equivalent 2 pi.
  EXPECT_EQ(m.El(2, 0), 0.0);
  const MbSphereSurface moved(MbCartPoint3D(0, 0, 1), 2.0);
  const MbSphereSurface wider(Standard(), 3.0);
  for (const MbSphereSurface* other : {&moved, &wider}) {
    EXPECT_FALSE(a.IsSimilarToSurface(*other));
    MbMatrix untouched;
    // A marker value, to show that a failed call leaves the caller's matrix alone.
    untouched.El(0, 0) = 5.0;
    EXPECT_FALSE(a.GetMatrixToSurface(*other, untouched));
    EXPECT_EQ(untouched.El(0, 0), 5.0);
  }
}

// ---- projections ----------------------------------------------------------------------------

TEST(SphereProjection, ClosedFormEdgeCases) {
  MbSphereSurface s(Standard(), 2.0);
  SArray<MbCartPoint> feet;
  // A point on the axis belongs to every meridian. The near foot is reported first with u = 0 and
  // the far pole on the opposite meridian, u = pi.
  s.PointProjection(MbCartPoint3D(0, 0, 5), feet, false);
  ASSERT_EQ(feet.Count(), 2u);
  testkit::ExpectPoint(feet[0], 0.0, kHalf);
  testkit::ExpectPoint(feet[1], kPi, -kHalf);
  double u = 9, v = 9;
  MbSphereSurface turned(Standard(), 2.0);
  turned.SetLimit(0.5, -kHalf, 0.5 + k2Pi, kHalf);
  EXPECT_TRUE(turned.NearPointProjection(MbCartPoint3D(0, 0, 5), u, v, false));
  // At a pole any u describes the foot, so the lower limit of the range is returned, here 0.5
  // instead of 0.
  EXPECT_EQ(u, 0.5);
  EXPECT_NEAR(v, kHalf, 1e-15);

  feet.Flush();
  s.PointProjection(MbCartPoint3D(1, 0, 0), feet, false);
  ASSERT_EQ(feet.Count(), 2u);
  testkit::ExpectPoint(feet[0], 0.0, 0.0);
  testkit::ExpectPoint(feet[1], kPi, 0.0);
  // The point is inside the sphere, at 1 from the centre, so the distance to the near foot is 2 -
  // 1 = 1 and is not negative.
  EXPECT_NEAR(s.DistanceToPoint(MbCartPoint3D(1, 0, 0)), 1.0, kTol);

  // The centre has no foot.
  feet.Flush();
  s.PointProjection(MbCartPoint3D(0, 0, 0), feet, true);
  EXPECT_EQ(feet.Count(), 0u);
  // All points of the sphere are equally near to its centre. PointProjection therefore lists none,
  // but this call still succeeds and returns the corner of the lower limits.
  EXPECT_TRUE(s.NearPointProjection(MbCartPoint3D(0, 0, 0), u, v, false));
  EXPECT_EQ(u, 0.0);
  EXPECT_EQ(v, -kHalf);
  EXPECT_TRUE(std::isfinite(s.DistanceToPoint(MbCartPoint3D(0, 0, 0))));

  // A zone v in [0, pi/2]: the antipodal foot of a point above the equator lies outside.
  MbSphereSurface zone(Standard(), 2.0);
  zone.SetLimit(0.0, 0.0, k2Pi, kHalf);
  const MbCartPoint3D p(1, 1, 1);
  feet.Flush();
  zone.PointProjection(p, feet, false);
  ASSERT_EQ(feet.Count(), 1u);
  feet.Flush();
  zone.PointProjection(p, feet, true);
  // With extension allowed the antipodal foot comes back too: v is about 0.615 for the near foot
  // and -0.615 for the far one.
  ASSERT_EQ(feet.Count(), 2u);
  EXPECT_LT(feet[1].y, 0.0);
  // Below the zone: NearPointProjection fails and clamps.
  EXPECT_FALSE(zone.NearPointProjection(MbCartPoint3D(1, 0, -1), u, v, false));
  EXPECT_EQ(v, 0.0);
}

// The nearest foot against dense sampling on seeded random points.
TEST(SphereProjection, NearestFootAgreesWithBruteForce) {
  std::mt19937 rng(4912);
  std::uniform_real_distribution<double> coord(-4.0, 4.0);
  for (double r : {1.5, -1.5})
    for (bool left : {false, true}) {
      MbPlacement3D place = Standard(left);
      place.origin = MbCartPoint3D(0.5, -0.3, 0.2);
      const MbSphereSurface s(r, place);
      for (int trial = 0; trial < 30; ++trial) {
        const MbCartPoint3D p(coord(rng), coord(rng), coord(rng));
        double best = 1e300;
        // The grid covers the whole sphere with a spacing of about 0.021 in both parameters.
        const int n = 300, m = 150;
        for (int i = 0; i <= n; ++i)
          for (int j = 0; j <= m; ++j)
            best = std::min(best, P(s, k2Pi * i / n, -kHalf + kPi * j / m).DistanceToPoint(p));
        double u = 0, v = 0;
        EXPECT_TRUE(s.NearPointProjection(p, u, v, false));
        const double got = P(s, u, v).DistanceToPoint(p);
        // A sampled point cannot be nearer than the true foot, so the result may exceed the best
        // sample only by the tolerance. In the other direction the sample may miss the foot by up
        // to about one cell, which the next line bounds by the radius 1.5 times both spacings,
        // about 0.063.
        EXPECT_LE(got, best + kTol) << trial;
        EXPECT_GE(got, best - 1.5 * (k2Pi / n + kPi / m)) << trial;
        // The exact distance is | |p - centre| - 1.5 |, the same for either sign of radius because
        // both describe the same set of points.
        EXPECT_NEAR(got, std::fabs(p.DistanceToPoint(place.origin) - 1.5), kTol);
      }
    }
}

// The circle intersections by the sphere's sections are tested with the plane pair builders
// (vw3surf/tests/intersect/circle_sections_test.cpp).

// ---- conversions ----------------------------------------------------------------------------

TEST(SphereConversion, NurbsOffsetAndIsoCurves) {
  MbSphereSurface s(Standard(), 1.5);
  std::unique_ptr<MbSurface> exact(s.Nurbs(false)); // checked in revolution_nurbs_test.cpp
  EXPECT_NE(exact, nullptr);
  // Offsetting inwards by the full radius would leave a sphere of zero radius, so no surface is
  // returned.
  EXPECT_EQ(s.Offset(-1.5, false), nullptr);
  std::unique_ptr<MbSurface> out(s.Offset(0.5, false));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetRadius(), 2.0);
  MbSphereSurface left(Standard(true), 1.5);
  std::unique_ptr<MbSurface> in(left.Offset(0.5, false));
  ASSERT_NE(in, nullptr);
  // The offset follows the normal, which points inwards on a left-handed frame: +0.5 shrinks 1.5
  // to 1.0 here, while it grew the right-handed sphere to 2.0. The loop below checks that (u, v)
  // keep their meaning on the result.
  EXPECT_EQ(in->GetRadius(), 1.0);
  for (double u : {0.0, 2.0})
    for (double v : {-0.6, 0.9}) {
      MbVector3D n;
      left._Normal(u, v, n);
      ExpectPoint(P(*in, u, v), P(left, u, v) + n * 0.5, kTol);
    }

  s.SetLimit(0.5, -0.4, 2.5, 1.2);
  // CurveU fixes v and runs along u over the surface's current limits; CurveV below fixes u and
  // runs along v. Both curves are owned by the caller.
  std::unique_ptr<MbCurve3D> parallel(s.CurveU(0.7, nullptr));
  ASSERT_NE(parallel, nullptr);
  MbCartPoint3D p;
  parallel->_PointOn(parallel->GetTMin(), p);
  ExpectPoint(p, P(s, 0.5, 0.7), kTol);
  parallel->_PointOn(parallel->GetTMax(), p);
  ExpectPoint(p, P(s, 2.5, 0.7), kTol);
  std::unique_ptr<MbCurve3D> meridian(s.CurveV(1.2, nullptr));
  ASSERT_NE(meridian, nullptr);
  meridian->_PointOn(meridian->GetTMin(), p);
  ExpectPoint(p, P(s, 1.2, -0.4), kTol);
  meridian->_PointOn(meridian->GetTMax(), p);
  ExpectPoint(p, P(s, 1.2, 1.2), kTol);
  // Correct end points alone would also fit a straight chord, so points in between are checked to
  // lie on the sphere.
  for (int i = 0; i <= 8; ++i) {
    const double t = meridian->GetTMin() + (meridian->GetTMax() - meridian->GetTMin()) * i / 8;
    meridian->_PointOn(t, p);
    EXPECT_NEAR(p.DistanceToPoint(MbCartPoint3D(0, 0, 0)), 1.5, kTol);
  }
}

TEST(SphereBox, BoxAndTesselation) {
  MbSphereSurface zone(Standard(), 2.0);
  zone.SetLimit(0.0, 0.0, 1.0, 0.5);
  MbCube box;
  zone.AddYourGabaritTo(box);
  // The box is that of the whole sphere although the zone covers only a small part of it: the
  // limits do not tighten it.
  ExpectPoint(box.pmin, MbCartPoint3D(-2, -2, -2), kTol);
  ExpectPoint(box.pmax, MbCartPoint3D(2, 2, 2), kTol);

  SArray<double> us, vs;
  zone.GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 0.5, us, vs);
  const double step = zone.StepU(0.0, 0.0, 0.01);
  // The number of intervals is the range divided by the step, rounded, and there is one value more
  // than intervals. A step of 0.2 would give 5 intervals and 6 values in u.
  EXPECT_EQ(us.Count(), static_cast<unsigned>(1.0 / step + 0.5) + 1);
  EXPECT_EQ(vs.Count(), static_cast<unsigned>(0.5 / step + 0.5) + 1);
  EXPECT_EQ(us[0], 0.0);
  EXPECT_NEAR(us[us.Count() - 1], 1.0, 1e-12);
  us.Flush();
  vs.Flush();
  // Ranges of zero length still give two values each, so a caller can rely on having at least one
  // interval.
  zone.GetTesselation(0.01, 0, 1.0, 1.0, 0.2, 0.2, us, vs);
  EXPECT_EQ(us.Count(), 2u);
  EXPECT_EQ(vs.Count(), 2u);
  us.Flush();
  vs.Flush();
  // With a zero radius there is no curvature to derive a step from; the point is that the number
  // of values stays bounded.
  MbSphereSurface(Standard(), 0.0).GetTesselation(0.01, 1, 0.0, k2Pi, -kHalf, kHalf, us, vs);
  EXPECT_LE(us.Count(), 1000u);
}

} // namespace
