// The closed-form projectors against the surfaces' own evaluation and point projection, on seeded
// random points of round, negative-radius and left-handed shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/base_prj.h"
#include "vw3surf/project/detail/prj_angle.h"

namespace {

// Half of Math::PI2, the turn the tests pass as the period, so expected angles and periods rest on
// one constant.
const double kPi = Math::PI2 / 2.0;
const double kTol = Math3D::lengthRegion; // 1e-9

// The difference of two angles reduced into (-pi, pi].
double AngleGap(double a, double b) { return std::remainder(a - b, Math::PI2); }

// The two directions given are neither unit nor perpendicular: their dot product is 0.3 - 0.2 +
// 0.2 = 0.3. With the origin off zero as well, a projector that mixes up components or forgets the
// shift cannot agree by accident.
MbPlacement3D Tilted(bool left) {
  return MbPlacement3D(MbCartPoint3D(1.5, -2.0, 0.75), MbVector3D(0.3, -0.4, 1.0), MbVector3D(1.0, 0.5, 0.2),
                       left);
}

// The answer must lie in [0, 2 pi), unlike atan2, which gives (-pi, pi]. For (-1, -1) the table
// wants 1.25 pi where atan2 gives -0.75 pi; the random part therefore compares through AngleGap,
// which drops the whole turn between them.
TEST(PrjAngle, QuadrantsAndAxes) {
  struct Case {
    double x, y, angle;
  } cases[] = {
      {1.0, 0.0, 0.0},         {0.0, 1.0, kPi / 2},     {-1.0, 0.0, kPi},
      {0.0, -1.0, 1.5 * kPi},  {0.0, 0.0, 1.5 * kPi}, // x below the tolerance and y not positive
      {1.0, 1.0, kPi / 4},     {-1.0, 1.0, 0.75 * kPi}, {-1.0, -1.0, 1.25 * kPi},
      {1.0, -1.0, 1.75 * kPi}, {1e-11, 2.0, kPi / 2},   {-3.0, 1e-11, kPi},
  };
  // The bound of 1e-15 also pins the snapping to the axes. For (1e-11, 2) the true angle is pi/2 -
  // 5e-12, so the case passes if the small x is taken as zero and fails if the angle is computed
  // exactly; (-3, 1e-11) does the same for a small y.
  for (const Case& c : cases) EXPECT_NEAR(detail::PrjAngle(c.x, c.y), c.angle, 1e-15) << c.x << " " << c.y;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> d(-5.0, 5.0);
  for (int i = 0; i < 1000; ++i) {
    const double x = d(rng), y = d(rng);
    const double a = detail::PrjAngle(x, y);
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, Math::PI2);
    EXPECT_NEAR(AngleGap(a, std::atan2(y, x)), 0.0, 1e-14);
  }
}

// The projectors' arctangent against the library's correctly rounded one: within two units in the
// last place over twenty decades of seeded random arguments of both signs, and at the range
// borders, zero, the infinities and NaN.
TEST(PrjAngle, ArctangentWithinTwoUnitsInTheLastPlace) {
  // The unit is the gap from |want| to the next double above it; 10.0 is just a target larger than
  // any arctangent. For a zero result the gap is the smallest subnormal, and since 0.0 equals -0.0
  // in the difference, the sign bit is compared separately.
  auto check = [](double t) {
    const double want = std::atan(t), got = detail::PrjAtan(t);
    const double ulp = std::nextafter(std::fabs(want), 10.0) - std::fabs(want);
    EXPECT_LE(std::fabs(got - want), 2.0 * ulp) << t;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << t;
  };
  // Each border is tried together with the next double above it, so both sides are evaluated and a
  // jump between them would show.
  for (const double t : {0.0, -0.0, 0.66, std::nextafter(0.66, 1.0), 2.41421356237309504880,
                         std::nextafter(2.41421356237309504880, 3.0), 1.0, -1.0, 1e-300, 1e300, 5e-324})
    check(t);
  std::mt19937 rng(104);
  std::uniform_real_distribution<double> exponent(-10.0, 10.0), sign(-1.0, 1.0);
  // Drawing the exponent rather than the value spreads the samples evenly over the magnitudes; a
  // uniform draw up to 1e10 would almost never give an argument below 1. The second draw lends its
  // sign alone.
  for (int i = 0; i < 100000; ++i) check(std::copysign(std::pow(10.0, exponent(rng)), sign(rng)));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(detail::PrjAtan(inf), Math::PI2 / 4.0);
  EXPECT_EQ(detail::PrjAtan(-inf), -Math::PI2 / 4.0);
  // NaN cannot go through check, because a comparison with NaN is false and EXPECT_LE would fail
  // even for the right answer.
  EXPECT_TRUE(std::isnan(detail::PrjAtan(std::numeric_limits<double>::quiet_NaN())));
}

// The value is moved by as many whole periods as bring it nearest to the previous one. From 0.1 to
// 6.2 the step is 6.1, more than half a turn, so 6.2 becomes about -0.083; from 1.0 to 2.0 nothing
// moves. The last two cases need three and five turns at once, so a single added or subtracted
// period is not enough.
TEST(PrjAngle, CorrectPeriodMovesByWholeTurns) {
  struct Case {
    double previous, value, expected;
  } cases[] = {
      {0.1, 6.2, 6.2 - Math::PI2},     {6.2, 0.1, 0.1 + Math::PI2},     {1.0, 2.0, 2.0},
      {0.1, 0.1 + 3 * Math::PI2, 0.1}, {0.1, 0.2 - 5 * Math::PI2, 0.2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(detail::CorrectPeriodic(c.previous, c.value, Math::PI2), c.expected, 1e-12);
    AnCylinderPrj prj(MbPlacement3D(), 1.0, 1.0);
    MbCartPoint uv(c.value, 0.25);
    // The previous v of 7.0 is far from 0.25 on purpose: the cylinder is periodic in u alone, so v
    // must come back bit for bit.
    prj.CorrectPeriod(MbCartPoint(c.previous, 7.0), uv);
    EXPECT_NEAR(uv.x, c.expected, 1e-12);
    EXPECT_EQ(uv.y, 0.25);
  }
  // A pole answer keeps its marker.
  EXPECT_EQ(detail::CorrectPeriodic(0.1, Math3D::determinantMax, Math::PI2), Math3D::determinantMax);
  // The torus corrects both, the plane neither.
  AnTorusPrj torus(*std::make_unique<MbTorusSurface>(MbPlacement3D(), 3.0, 1.0));
  MbCartPoint uv(6.2, 6.2);
  torus.CorrectPeriod(MbCartPoint(0.1, 0.1), uv);
  EXPECT_NEAR(uv.x, 6.2 - Math::PI2, 1e-12);
  EXPECT_NEAR(uv.y, 6.2 - Math::PI2, 1e-12);
  AnPlanePrj plane{MbPlacement3D()};
  uv = MbCartPoint(6.2, 6.2);
  plane.CorrectPeriod(MbCartPoint(0.1, 0.1), uv);
  EXPECT_EQ(uv.x, 6.2);
}

TEST(PlanePrj, EdgeCases) {
  MbPlacement3D oblique;
  // The fields are assigned directly so that the axes keep their 45 degree angle.
  oblique.origin = MbCartPoint3D(1, 2, 3);
  oblique.axisX = MbVector3D(1, 0, 0);
  oblique.axisY = MbVector3D(1, 1, 0);
  AnPlanePrj prj(oblique);
  EXPECT_FALSE(prj.IsOrthogonal());
  MbCartPoint uv;
  // The offset from the origin is (5, 3, 0), whose products with the axes are 5 and 8. Dividing
  // each by its axis length squared would give (5, 4); the right answer (2, 3) solves u + v = 5
  // and u + 2v = 8 together.
  EXPECT_TRUE(prj.Project(oblique.origin + oblique.axisX * 2.0 + oblique.axisY * 3.0, uv));
  EXPECT_NEAR(uv.x, 2.0, 1e-14);
  EXPECT_NEAR(uv.y, 3.0, 1e-14);
  // A point above the plane projects along the normal.
  EXPECT_TRUE(
      prj.Project(oblique.origin + oblique.axisX * 2.0 + oblique.axisY * 3.0 + MbVector3D(0, 0, 5), uv));
  EXPECT_NEAR(uv.x, 2.0, 1e-14);
  EXPECT_NEAR(uv.y, 3.0, 1e-14);
  MbVector3D n;
  EXPECT_TRUE(prj.Normal(MbCartPoint3D(), n));
  EXPECT_NEAR((n - MbVector3D(0, 0, 1)).Length(), 0.0, 1e-15);

  // A degenerate oblique pair leaves uv as given and answers true.
  MbPlacement3D flat = oblique;
  // Parallel to axisX, so the determinant of the two equations is 1 * 4 - 2 * 2 = 0 and no single
  // (u, v) exists. A caller cannot recognise this case by the return value.
  flat.axisY = MbVector3D(2, 0, 0);
  AnPlanePrj degenerate(flat);
  uv = MbCartPoint(7, 8);
  EXPECT_TRUE(degenerate.Project(MbCartPoint3D(3, 4, 5), uv));
  EXPECT_EQ(uv.x, 7);
  EXPECT_EQ(uv.y, 8);

  // Orthogonal speaks of the angle between the axes, not of their lengths. Each parameter is
  // divided by its axis length squared: u = 4 * 2 / 4 = 2 and v = 1 * 0.5 / 0.25 = 2, while z = -3
  // drops out.
  MbPlacement3D scaled;
  scaled.axisX = MbVector3D(2, 0, 0);
  scaled.axisY = MbVector3D(0, 0.5, 0);
  AnPlanePrj orthogonal(scaled);
  EXPECT_TRUE(orthogonal.IsOrthogonal());
  EXPECT_TRUE(orthogonal.Project(MbCartPoint3D(4, 1, -3), uv));
  EXPECT_NEAR(uv.x, 2.0, 1e-15);
  EXPECT_NEAR(uv.y, 2.0, 1e-15);
}

TEST(CylinderPrj, EdgeCases) {
  // The projector takes the height before the radius, and v is measured in heights: z = 5 gives 5
  // / 10 = 0.5.
  AnCylinderPrj prj(MbPlacement3D(), 10.0, 2.0);
  MbCartPoint uv;
  EXPECT_TRUE(prj.Project(MbCartPoint3D(0, 2, 5), uv));
  EXPECT_NEAR(uv.x, kPi / 2, 1e-15);
  EXPECT_NEAR(uv.y, 0.5, 1e-15);
  EXPECT_TRUE(prj.Project(MbCartPoint3D(0, -2, 5), uv));
  EXPECT_NEAR(uv.x, 1.5 * kPi, 1e-15);
  EXPECT_NEAR(uv.y, 0.5, 1e-15);
  // On the axis all directions are equally near, so the call answers false and u holds the marker
  // determinantMax, but v is still valid and may be used.
  EXPECT_FALSE(prj.Project(MbCartPoint3D(0, 0, 5), uv));
  EXPECT_EQ(uv.x, Math3D::determinantMax);
  EXPECT_NEAR(uv.y, 0.5, 1e-15);
  MbVector3D n;
  EXPECT_FALSE(prj.Normal(MbCartPoint3D(0, 0, 5), n));
  EXPECT_TRUE(prj.IsOrthogonal());

  // A negative radius puts the point of parameter u on the opposite side of the axis, so y = 2 is
  // reached where -2 * sin(u) = 2, that is at 1.5 pi instead of pi/2.
  AnCylinderPrj negative(MbPlacement3D(), 10.0, -2.0);
  EXPECT_TRUE(negative.Project(MbCartPoint3D(0, 2, 5), uv));
  EXPECT_NEAR(uv.x, 1.5 * kPi, 1e-15);
}

TEST(ConePrj, AxisAndApex) {
  AnConePrj prj(MbPlacement3D(), 2.0, 1.0, 0.5, 0.5);
  MbCartPoint uv;
  // From the axis all generatrices are equally near and have their foot at the same height, so v
  // has an answer although u has none.
  EXPECT_FALSE(prj.Project(MbCartPoint3D(0, 0, 1), uv));
  EXPECT_EQ(uv.x, Math3D::determinantMax);
  // v is the foot of the perpendicular on the generatrix R = 1 + z / 4: z = (1 - 1 / 4) / (1 + 1 / 16).
  EXPECT_NEAR(uv.y, 0.75 / 1.0625 / 2.0, 1e-15);
  MbVector3D n;
  EXPECT_FALSE(prj.Normal(MbCartPoint3D(0, 0, 1), n));
}

TEST(SpherePrj, Poles) {
  MbSphereSurface sphere(MbPlacement3D(MbCartPoint3D(1, 2, 3)), 2.0);
  AnSpherePrj prj(sphere);
  MbCartPoint uv;
  EXPECT_FALSE(prj.Project(MbCartPoint3D(1, 2, 5), uv));
  EXPECT_EQ(uv.x, Math3D::determinantMax);
  // The pole is compared exactly, not within a tolerance: v must be the very value of the domain's
  // end.
  EXPECT_EQ(uv.y, kPi / 2);
  EXPECT_FALSE(prj.Project(MbCartPoint3D(1, 2, 1), uv));
  EXPECT_EQ(uv.x, Math3D::determinantMax);
  EXPECT_EQ(uv.y, -kPi / 2);

  // With a negative radius the point above the centre is the pole v = -pi/2.
  MbSphereSurface inverted(-2.0, MbPlacement3D(MbCartPoint3D(1, 2, 3)));
  AnSpherePrj inv(inverted);
  EXPECT_FALSE(inv.Project(MbCartPoint3D(1, 2, 5), uv));
  EXPECT_EQ(uv.y, -kPi / 2);
  // Evaluating the surface back confirms the sign: z = 3 + (-2) * sin(-pi/2) = 5. Any u would do
  // at a pole; 0.3 is arbitrary.
  double u = 0.3, v = -kPi / 2;
  MbCartPoint3D p;
  inverted._PointOn(u, v, p);
  EXPECT_NEAR((p - MbCartPoint3D(1, 2, 5)).Length(), 0.0, 1e-14);
}

TEST(TorusPrj, EquatorsAndAxis) {
  MbTorusSurface torus(MbPlacement3D(), 5.0, 1.0);
  AnTorusPrj prj(torus);
  MbCartPoint uv;
  EXPECT_TRUE(prj.Project(MbCartPoint3D(6, 0, 0), uv));
  EXPECT_NEAR(uv.x, 0.0, 1e-15);
  EXPECT_NEAR(uv.y, 0.0, 1e-15);
  // The point lies on the inner equator, between the axis and the tube's centre circle, so v is
  // pi, and it must come as +pi rather than -pi.
  EXPECT_TRUE(prj.Project(MbCartPoint3D(0, 4, 0), uv));
  EXPECT_NEAR(uv.x, kPi / 2, 1e-15);
  EXPECT_NEAR(uv.y, kPi, 1e-15);
  // Below the centre circle v is -pi/2, not 1.5 pi: v is signed, whereas u runs from 0 up to a
  // full turn.
  EXPECT_TRUE(prj.Project(MbCartPoint3D(-5, 0, -1), uv));
  EXPECT_NEAR(uv.x, kPi, 1e-15);
  EXPECT_NEAR(uv.y, -kPi / 2, 1e-15);
  EXPECT_FALSE(prj.Project(MbCartPoint3D(0, 0, 0.5), uv));
  EXPECT_EQ(uv.x, Math3D::determinantMax);
  // Seen from the tube's centre, 5 away from the axis, the point is 5 inwards and 0.5 up, hence
  // the angle pi - atan(0.5 / 5). It is the same for every u, so v remains defined on the axis.
  EXPECT_NEAR(uv.y, kPi - std::atan(0.5 / 5.0), 1e-14);
}

TEST(SpherePrj, ReadsTheSurfaceAtEveryCall) {
  MbSphereSurface sphere(MbPlacement3D(), 2.0);
  AnSpherePrj prj(sphere);
  // The move comes after the projector is built. Relative to the new centre the point is (0, 2,
  // 0), giving u = pi/2; a placement copied at construction would give an angle near zero. The
  // surface must therefore outlive its projector.
  sphere.Move(MbVector3D(10, 0, 0));
  MbCartPoint uv;
  EXPECT_TRUE(prj.Project(MbCartPoint3D(10, 2, 0), uv));
  EXPECT_NEAR(uv.x, kPi / 2, 1e-14);
  EXPECT_NEAR(uv.y, 0.0, 1e-14);

  MbCylinderSurface cylinder(2.0, 10.0, MbPlacement3D());
  // Built from values instead of a surface, the projector keeps the old position after the move
  // below. The argument orders differ: the surface takes radius then height, the projector height
  // then radius.
  AnCylinderPrj copy(cylinder.GetPlacement(), cylinder.GetHeight(), cylinder.GetRadius());
  cylinder.Move(MbVector3D(10, 0, 0));
  EXPECT_TRUE(copy.Project(MbCartPoint3D(0, 2, 5), uv));
  EXPECT_NEAR(uv.x, kPi / 2, 1e-15);
}

// A surface kind with its projector and the part of the domain to sample (away from axes and
// poles, where the parameters have no unique answer).
struct Shape {
  std::string name;
  // Shared, so copies of a Shape refer to the same surface and it stays alive while a projector
  // reads it.
  std::shared_ptr<MbSurface> surface;
  // Returns a new projector that the caller owns.
  std::function<AnBasePrj*(const MbSurface&)> make;
  // The lemon torus shows why the range matters: its distance from the axis is -1 + 2 cos v, which
  // falls to zero at v = pi/3, about 1.047, so its samples stop at 0.9.
  double u0, u1, v0, v1;
  // Whether a parameter is compared modulo a full turn. The lemon torus has v false because its
  // range is a part of the tube.
  bool uPeriodic, vPeriodic;
  double offset; // the largest distance along the normal at which the foot keeps its parameters
};

// The library picks the projector from the kind of surface; the caller owns the result.
AnBasePrj* Factory(const MbSurface& s) { return CreateSurfacePrj(&s, 0.0); }

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  MbPlacement3D oblique = Tilted(false);
  oblique.axisX = oblique.axisX * 2.0;
  // axisX is already doubled here, so the added part is 0.6 of the original axis. Swapping the two
  // assignments would give another angle between the axes.
  oblique.axisY = oblique.axisY * 0.7 + oblique.axisX * 0.3;
  shapes.push_back(
      {"oblique plane", std::make_shared<MbPlane>(oblique),
       [](const MbSurface& s) { return CreatePlanePrj(static_cast<const MbPlane&>(s).GetPlacement()); }, -3,
       3, -3, 3, false, false, 5.0});
  shapes.push_back(
      {"plane", std::make_shared<MbPlane>(Tilted(true)), Factory, -3, 3, -3, 3, false, false, 5.0});
  // The v range reaches beyond the height's own 0 to 1 on both sides, as the projector does not
  // clamp. The offset 1.5 stays below the radius 2: a point moved inwards past the axis would
  // answer with u half a turn away.
  shapes.push_back({"cylinder", std::make_shared<MbCylinderSurface>(2.0, 3.0, Tilted(false)), Factory, 0,
                    Math::PI2, -1, 2, true, false, 1.5});
  shapes.push_back({"cylinder radius -2", std::make_shared<MbCylinderSurface>(-2.0, 3.0, Tilted(false)),
                    Factory, 0, Math::PI2, -1, 2, true, false, 1.5});
  shapes.push_back({"cylinder left", std::make_shared<MbCylinderSurface>(2.0, -3.0, Tilted(true)), Factory, 0,
                    Math::PI2, -1, 2, true, false, 1.5});
  shapes.push_back({"cone", std::make_shared<MbConeSurface>(1.0, 0.4, 2.0, Tilted(false), 0.0, 1.0), Factory,
                    0, Math::PI2, 0.0, 1.0, true, false, 0.5});
  shapes.push_back({"cone downwards",
                    std::make_shared<MbConeSurface>(1.0, 0.4, -2.0, Tilted(false), 0.0, 1.0), Factory, 0,
                    Math::PI2, 0.0, 0.7, true, false, 0.3});
  shapes.push_back({"cone negative radius",
                    std::make_shared<MbConeSurface>(-2.0, 0.3, 2.0, Tilted(true), 0.0, 1.0), Factory, 0,
                    Math::PI2, 0.0, 1.0, true, false, 0.5});
  shapes.push_back({"cone left shrinking",
                    std::make_shared<MbConeSurface>(3.0, -0.5, 2.0, Tilted(true), 0.0, 1.5), Factory, 0,
                    Math::PI2, 0.0, 1.5, true, false, 0.5});
  // The apex lies at v = 0.25: the middle of the range is on the negative nappe, the points of
  // v < 0.25 on the other.
  shapes.push_back({"double cone", std::make_shared<MbConeSurface>(-0.5, 0.7, 2.0, Tilted(false), -1.0, 0.8),
                    Factory, 0, Math::PI2, -1.0, 0.8, true, false, 0.0});
  // The v limit 1.5 stops short of the poles at about 1.571, and the offset 2.0 stops short of the
  // centre at 2.5.
  shapes.push_back({"sphere", std::make_shared<MbSphereSurface>(MbPlacement3D(MbCartPoint3D(1, 2, 3)), 2.5),
                    Factory, 0, Math::PI2, -1.5, 1.5, true, false, 2.0});
  shapes.push_back({"sphere radius -2", std::make_shared<MbSphereSurface>(-2.0, Tilted(false)), Factory, 0,
                    Math::PI2, -1.5, 1.5, true, false, 1.5});
  shapes.push_back({"sphere left", std::make_shared<MbSphereSurface>(Tilted(true), 2.0), Factory, 0,
                    Math::PI2, -1.5, 1.5, true, false, 1.5});
  // Moved inwards by 1.0 a point stays off the tube's centre circle, and moved outwards it lies on
  // a tube of 2.5, still clear of the axis 5 away.
  shapes.push_back({"torus", std::make_shared<MbTorusSurface>(Tilted(false), 5.0, 1.5), Factory, 0, Math::PI2,
                    -kPi, kPi, true, true, 1.0});
  // The inner part of a self-intersecting torus (R < 0): the tube's points on the near side of the axis.
  shapes.push_back({"lemon torus", std::make_shared<MbTorusSurface>(-1.0, 2.0, Tilted(false), -0.9, 0.9),
                    Factory, 0, Math::PI2, -0.9, 0.9, true, false, 0.1});
  shapes.push_back({"torus left", std::make_shared<MbTorusSurface>(Tilted(true), 4.0, 1.0), Factory, 0,
                    Math::PI2, -kPi, kPi, true, true, 0.8});
  return shapes;
}

// On a periodic parameter 0 and a value just under a full turn count as equal. On the others the
// tolerance is relative once the wanted value exceeds 1 and absolute below that.
void ExpectSameParameter(double got, double want, bool periodic, const std::string& what) {
  if (periodic)
    EXPECT_NEAR(AngleGap(got, want), 0.0, kTol) << what;
  else
    EXPECT_NEAR(got, want, kTol * std::fmax(1.0, std::fabs(want))) << what;
}

// Points of the surface and points moved along its normal project to the parameters they came
// from; the projector's normal is the surface's; the surface's own projection agrees.
TEST(AnalyticPrj, RoundTripsAgainstTheSurface) {
  // One generator serves all shapes in turn, so inserting a shape or changing the number of draws
  // also changes the samples of the shapes after it.
  std::mt19937 rng(104);
  for (const Shape& shape : Shapes()) {
    std::unique_ptr<AnBasePrj> prj(shape.make(*shape.surface));
    ASSERT_NE(prj, nullptr) << shape.name;
    std::uniform_real_distribution<double> du(shape.u0, shape.u1), dv(shape.v0, shape.v1), dd(-1.0, 1.0);
    int failures = 0;
    for (int k = 0; k < 10000 && failures < 5; ++k) {
      // The shift goes to both sides of the surface. An offset of 0, as for the double cone,
      // leaves the samples on the surface.
      const double u = du(rng), v = dv(rng), h = dd(rng) * shape.offset;
      MbCartPoint3D p;
      MbVector3D n;
      shape.surface->_PointOn(u, v, p);
      shape.surface->_Normal(u, v, n);
      const MbCartPoint3D q = p + n * h;
      MbCartPoint uv;
      const std::string what =
          shape.name + " at (" + std::to_string(u) + ", " + std::to_string(v) + ") + " + std::to_string(h);
      // The sampled domains avoid axes and poles, so a false answer is a failure here; the rest is
      // skipped because uv may then hold the marker.
      if (!prj->Project(q, uv)) {
        ADD_FAILURE() << what;
        ++failures;
        continue;
      }
      ExpectSameParameter(uv.x, u, shape.uPeriodic, what + " u");
      ExpectSameParameter(uv.y, v, shape.vPeriodic, what + " v");
      MbVector3D m;
      // The normal is asked for at the shifted point, not at its foot. The two agree along the
      // normal line, and comparing the vectors rather than their directions up to sign checks the
      // orientation of negative radii and left-handed frames.
      EXPECT_TRUE(prj->Normal(q, m)) << what;
      EXPECT_NEAR((m - n).Length(), 0.0, kTol) << what << " normal";
      // The surface's projection writes its answer into su and sv; they start at a corner of the
      // domain rather than at the known answer.
      double su = shape.u0, sv = shape.v0;
      shape.surface->NearPointProjection(q, su, sv, true);
      MbCartPoint3D mine, theirs;
      shape.surface->_PointOn(uv.x, uv.y, mine);
      shape.surface->_PointOn(su, sv, theirs);
      // One-sided on purpose: the closed form may find a nearer point than the surface's own
      // projection, but not a farther one. This holds for every shape, also those left out of the
      // parameter comparison below.
      EXPECT_LE((mine - q).Length(), (theirs - q).Length() + kTol) << what;
      // The cone's own projection keeps to the nappe of the positive radius.
      if (shape.name == "double cone" || shape.name == "cone negative radius") continue;
      ExpectSameParameter(su, uv.x, shape.uPeriodic, what + " u of NearPointProjection");
      ExpectSameParameter(sv, uv.y, shape.vPeriodic, what + " v of NearPointProjection");
      if (::testing::Test::HasFailure()) ++failures;
    }
  }
}

// Consecutive points of a curve across the seam keep continuous answers through CorrectPeriod.
TEST(AnalyticPrj, CorrectPeriodKeepsCurvesContinuous) {
  for (const Shape& shape : Shapes()) {
    if (!shape.uPeriodic) continue;
    std::unique_ptr<AnBasePrj> prj(shape.make(*shape.surface));
    const double vm = (shape.v0 + shape.v1) / 2;
    MbCartPoint previous;
    bool first = true;
    // Three turns backwards in u and, on the torus, forwards in v.
    for (int k = 0; k <= 600; ++k) {
      // Each step is about -0.031 in u, far below half a turn; the correction depends on this,
      // since a larger step could be taken for a move the other way.
      const double u = 1.0 - 3.0 * Math::PI2 * k / 600.0;
      const double v = shape.vPeriodic ? 2.0 * Math::PI2 * k / 600.0 : vm;
      MbCartPoint3D p;
      shape.surface->_PointOn(u, v, p);
      MbCartPoint uv;
      ASSERT_TRUE(prj->Project(p, uv)) << shape.name;
      if (!first) {
        // The first point has no predecessor and is taken as projected, which is why the curve
        // starts at u = 1, inside the projector's range.
        prj->CorrectPeriod(previous, uv);
        EXPECT_NEAR(uv.x - previous.x, -3.0 * Math::PI2 / 600.0, 1e-9) << shape.name << " " << k;
        if (shape.vPeriodic) {
          EXPECT_NEAR(uv.y - previous.y, 2.0 * Math::PI2 / 600.0, 1e-9) << shape.name << " " << k;
        }
      }
      first = false;
      // The corrected value is stored, not the projected one. It is thereby carried from turn to
      // turn and leaves the range 0 to 2 pi; with the raw value the difference would jump by a
      // turn after the seam.
      previous = uv;
    }
    // Three whole turns must have added up: 1 - 6 pi, about -17.85.
    EXPECT_NEAR(previous.x, 1.0 - 3.0 * Math::PI2, 1e-8) << shape.name;
  }
}

// A point off the negative nappe of a cone (the middle of the range on it) finds the foot of the
// perpendicular on the generatrix, as the cone's own projection does.
TEST(ConePrj, FootOnTheNegativeNappe) {
  MbConeSurface cone(-1.0, 0.3, 2.0, MbPlacement3D(), 0.0, 1.0);
  std::unique_ptr<AnBasePrj> prj(CreateSurfacePrj(&cone, 0.0));
  // Makes sure the closed form is what gets tested. A null result also fails here, before it is
  // dereferenced.
  ASSERT_NE(dynamic_cast<AnConePrj*>(prj.get()), nullptr);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> du(0, Math::PI2), dv(0.1, 0.9), dd(-0.4, 0.4);
  for (int k = 0; k < 1000; ++k) {
    const double u = du(rng), v = dv(rng), h = dd(rng);
    MbCartPoint3D p;
    MbVector3D n;
    cone._PointOn(u, v, p);
    cone._Normal(u, v, n);
    MbCartPoint uv;
    ASSERT_TRUE(prj->Project(p + n * h, uv));
    EXPECT_NEAR(AngleGap(uv.x, u), 0.0, kTol);
    EXPECT_NEAR(uv.y, v, kTol);
  }
}

TEST(AnalyticPrj, CreationFunctionsMakeTheirClasses) {
  // Declared before the projectors that refer to them, so they are destroyed after them.
  MbSphereSurface sphere(MbPlacement3D(), 1.0);
  MbTorusSurface torus(MbPlacement3D(), 3.0, 1.0);
  std::unique_ptr<AnBasePrj> a(CreatePlanePrj(MbPlacement3D()));
  std::unique_ptr<AnBasePrj> b(CreateCylinderPrj(MbPlacement3D(), 1.0, 1.0));
  std::unique_ptr<AnBasePrj> c(CreateConePrj(MbPlacement3D(), 1.0, 1.0, 0.5, 0.5));
  std::unique_ptr<AnBasePrj> d(CreateSpherePrj(sphere));
  std::unique_ptr<AnBasePrj> e(CreateTorusPrj(torus));
  EXPECT_NE(dynamic_cast<AnPlanePrj*>(a.get()), nullptr);
  EXPECT_NE(dynamic_cast<AnCylinderPrj*>(b.get()), nullptr);
  EXPECT_NE(dynamic_cast<AnConePrj*>(c.get()), nullptr);
  EXPECT_NE(dynamic_cast<AnSpherePrj*>(d.get()), nullptr);
  EXPECT_NE(dynamic_cast<AnTorusPrj*>(e.get()), nullptr);
  // The base slots the closed forms keep.
  for (AnBasePrj* p : {a.get(), b.get(), c.get(), d.get(), e.get()}) {
    EXPECT_TRUE(p->IsExact());
    EXPECT_EQ(p->GetDistance(), 0.0);
    // The setters have no visible effect to check; the closed forms must merely accept the calls
    // through the base class.
    p->SetPrevious(MbCartPoint(1, 1));
    p->SetSearchAll(true);
    p->SetUClosed(false);
    p->SetVClosed(false);
  }
  EXPECT_TRUE(b->IsOrthogonal() && c->IsOrthogonal() && d->IsOrthogonal() && e->IsOrthogonal());
  // True for this placement, whose axes are perpendicular; for a plane it depends on the axes, as
  // the oblique one in PlanePrj shows.
  EXPECT_TRUE(a->IsOrthogonal());
}

} // namespace
