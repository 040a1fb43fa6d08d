// The outline generators: the default answers, the closed forms of cylinders and cones, the
// numeric pair search, the extrusion's scan and the guards against damaged requests. The truth is
// the silhouette function written out in model coordinates and sampled densely.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/outline/out_sell.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/tests/outline/outline_fixture.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace {

using namespace outline_fixture;
using swept::Held;

const double kPi = Math::PI;
const double k2Pi = Math::PI2;
// A generator must be a root of the scaled silhouette function to this.
const double kOnOutline = Math3D::constParamEpsilon;
// Every sign change of the sampled function lies this near a returned generator.
const double kNearRoot = 1e-6;

MbPlacement3D Tilted(bool left) {
  return MbPlacement3D(MbCartPoint3D(0.5, -1.0, 0.3), MbVector3D(1.0, 2.0, 2.0) / 3.0,
                       MbVector3D(2.0, -1.0, 0.0), left);
}

MbPlacement3D Elliptic() {
  MbPlacement3D p;
  p.axisX = MbVector3D(1.6, 0.0, 0.0);
  return p;
}

// The generators against the sampled truth on the v lines: every sign change near a generator,
// every generator a root on 20 v lines, none twice.
void ExpectOutline(const MbSurface& s, const View& w, const Request& r, const std::vector<double>& lines,
                   const std::string& what) {
  const std::vector<double> us = GeneratorsOf(r, s);
  for (double u : us) {
    ASSERT_TRUE(std::isfinite(u)) << what << ": not a generator of the window";
    EXPECT_GE(u, r.data.umin - Math3D::paramRegion) << what;
    EXPECT_LT(u, r.data.umax) << what;
    for (int k = 0; k < 20; ++k) {
      const double v = r.data.vmin + (r.data.vmax - r.data.vmin) * k / 19.0;
      // a root to within kNearRoot in u: f as small as its slope allows there
      double scale = 1.0;
      const double f = Silhouette(s, w, u, v, &scale), h = 1e-7;
      const double slope = (Silhouette(s, w, u + h, v) - Silhouette(s, w, u - h, v)) / (2 * h);
      EXPECT_LE(std::fabs(f), kOnOutline * scale + kNearRoot * std::fabs(slope))
          << what << ": u " << u << " v " << v;
    }
  }
  for (size_t i = 0; i < us.size(); ++i)
    for (size_t j = i + 1; j < us.size(); ++j)
      EXPECT_GT(std::fabs(us[i] - us[j]), Math3D::paramRegion) << what;
  for (double v : lines)
    for (double root : BruteRoots(s, w, v, r.data.umin, r.data.umax)) {
      double nearest = HUGE_VAL;
      for (double u : us) nearest = std::fmin(nearest, std::fabs(u - root));
      EXPECT_LE(nearest, kNearRoot) << what << ": missed root " << root << " at v " << v;
    }
}

std::vector<double> Lines(const Request& r) {
  return {r.data.vmin, 0.5 * (r.data.vmin + r.data.vmax), r.data.vmax};
}

// Seeded views around a centre: parallel along random directions, perspective from random eyes
// at a distance, and the eye on a random axis-crossing line.
std::vector<View> RandomViews(unsigned seed, const MbCartPoint3D& centre, double far, int n) {
  std::mt19937 rng(seed);
  std::vector<View> views;
  for (int i = 0; i < n; ++i) {
    const MbVector3D d = RandomUnit(rng);
    const MbCartPoint3D eye(centre.x + far * d.x, centre.y + far * d.y, centre.z + far * d.z);
    views.push_back(Looking(eye, centre, i % 2 == 1));
  }
  return views;
}

// ---- the default answers --------------------------------------------------------------------

TEST(OutlineDefaults, KindsWithoutClosedFormAnswerFalseThePlaneTrue) {
  MbPlacement3D place;
  Held<MbSurface> sphere(new MbSphereSurface(place, 2.0));
  Held<MbSurface> torus(new MbTorusSurface(place, 3.0, 1.0));
  Held<MbSurface> plane(new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0)));
  MbPlane* floor = blend::TopPlane();
  MbCylinderSurface* drum = new MbCylinderSurface(MbPlacement3D(), 5.0, 10.0);
  Held<MbSurface> fillet(new MbFilletSurface(
      *new MbSurfaceCurve(*floor, *new MbArc(MbCartPoint(0, 0), 7.0, 0.0, kPi, 1), true),
      *new MbSurfaceCurve(*drum, *new MbReparamCurve(*blend::Segment(0, 0.2, kPi, 0.2), 0.0, kPi), true), 2.0,
      2.0));
  const struct {
    const char* name;
    const MbSurface& surface;
    bool answer;
  } cases[] = {{"sphere", *sphere, false},
               {"torus", *torus, false},
               {"fillet", *fillet, false},
               {"plane", *plane, true}};
  const View w = Looking(MbCartPoint3D(3, 4, 12), MbCartPoint3D(0, 0, 0), false);
  for (const auto& c : cases) {
    Request r(w, 0.0, 1.0, 0.0, 1.0);
    r.data.hotKind = 7;
    EXPECT_EQ(c.surface.GetOut(r.data), c.answer) << c.name;
    EXPECT_EQ(r.curves.Count(), 0u) << c.name;
    EXPECT_EQ(r.data.hotKind, 7) << c.name;
  }
}

// ---- the cell --------------------------------------------------------------------------------

TEST(OutSell, SolvesTheSilhouetteInEachMode) {
  // the sphere of radius 2 seen along z: f vanishes on the equator v = 0
  Held<MbSurface> sphere(new MbSphereSurface(MbPlacement3D(), 2.0));
  const View w = Looking(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), false);
  Request r(w, 0.0, k2Pi, -1.5, 1.5);
  const struct {
    const char* name;
    bool one, alongU;
    double x0, x1;
  } cases[] = {{"v solved, u held", true, false, 0.3, 1.1}, {"both", false, true, 1.1, 0.3}};
  for (const auto& c : cases) {
    MbOutSell cell(*sphere, r.data);
    cell.oneVariable = c.one;
    cell.variableU = c.alongU;
    cell.x[0] = c.x0;
    cell.x[1] = c.x1;
    const bool ok = c.one ? cell.OneDimIterator() : cell.TwoDimIterator();
    ASSERT_TRUE(ok) << c.name;
    const double v = c.one ? cell.x[0] : cell.x[1];
    EXPECT_NEAR(v, 0.0, Math3D::constParamEpsilon) << c.name;
    if (c.one) {
      EXPECT_EQ(cell.x[1], c.x1) << c.name;
    }
  }
  // u solved where f does not depend on u: no usable step
  MbOutSell cell(*sphere, r.data);
  cell.x[0] = 1.0;
  cell.x[1] = 0.3;
  cell.Function();
  cell.NewtonDelta();
  EXPECT_FALSE(cell.deltaOk);
}

// ---- CosSinRoots ----------------------------------------------------------------------------

TEST(CosSinRoots, RootsInTheWindowAscending) {
  const struct {
    double a, b, c, umin;
    bool found;
  } cases[] = {
      {2.0, 1.0, 1.0, 0.0, true},   // |b| = |c|: pi/2 and -atan(3/4) moved into the window
      {2.0, -1.0, 1.0, -1.0, true}, // |b| = |c| with opposite signs
      {1.0, 1.0, 0.5, 0.0, true},    {-3.0, 0.5, 1.0, 2.0, true},
      {0.3, -0.8, -0.2, -5.0, true}, {1.0, 1.0, 0.0, 0.0, true},  // c = 0: two roots half a turn apart
      {0.0, 2.0, 1.0, 0.0, true},    {1.0, 0.0, 2.0, 0.0, false}, // beyond reach: the eye inside
      {0.0, 0.0, 1.0, 0.0, false},   {0.0, 1.0, 1.0, 0.0, false}, // a = 0 with |b| = |c|
  };
  for (const auto& c : cases) {
    double u1 = -7.0, u2 = -7.0;
    const bool found = CosSinRoots(c.a, c.b, c.c, 1e-14, c.umin, u1, u2);
    const std::string what = std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c);
    ASSERT_EQ(found, c.found) << what;
    if (!found) {
      EXPECT_EQ(u1, -7.0) << what;
      continue;
    }
    EXPECT_LE(u1, u2) << what;
    for (double u : {u1, u2}) {
      EXPECT_NEAR(c.a * std::cos(u) + c.b * std::sin(u), c.c, 1e-12) << what;
      EXPECT_GE(u, c.umin) << what;
      EXPECT_LT(u, c.umin + k2Pi) << what;
    }
    // two roots where the line crosses the circle, one where it touches
    if (c.a * c.a + c.b * c.b > c.c * c.c + 1e-9) {
      EXPECT_GT(u2 - u1, 1e-6) << what;
    }
  }
  double u1, u2;
  ASSERT_TRUE(CosSinRoots(2.0, 1.0, 1.0, 1e-14, 0.0, u1, u2));
  EXPECT_NEAR(u1, 0.5 * kPi, 1e-15);
  EXPECT_NEAR(u2, k2Pi - std::atan(0.75), 1e-15);
}

// ---- cylinders ------------------------------------------------------------------------------

struct CylinderCase {
  const char* name;
  MbPlacement3D place;
  double radius;
  double umin, umax;
};

std::vector<CylinderCase> CylinderCases() {
  return {{"round", MbPlacement3D(), 2.0, 0.0, k2Pi},
          {"left-handed tilted", Tilted(true), 2.0, 0.0, k2Pi},
          {"negative radius", Tilted(false), -1.5, -1.0, k2Pi - 1.0},
          {"partial window", Tilted(false), 2.0, 0.5, 3.5},
          {"two turns and a bit", MbPlacement3D(), 1.0, -2.0, 3.0 * kPi},
          {"elliptic (numeric in perspective)", Elliptic(), 1.2, 0.0, k2Pi}};
}

TEST(CylinderOutline, GeneratorsAreTheSilhouetteInEveryView) {
  for (const CylinderCase& c : CylinderCases()) {
    Held<MbCylinderSurface> cyl(new MbCylinderSurface(c.place, 2.0, 5.0));
    cyl->SetRadius(c.radius);
    const MbCartPoint3D centre = c.place.origin + c.place.axisZ * 2.5;
    for (const View& w : RandomViews(17, centre, 15.0, 12)) {
      Request r(w, c.umin, c.umax, 0.0, 1.0);
      ASSERT_TRUE(cyl->GetOut(r.data)) << c.name;
      if (c.umax - c.umin >= k2Pi) {
        EXPECT_GT(r.curves.Count(), 0u) << c.name;
      }
      ExpectOutline(*cyl, w, r, Lines(r),
                    std::string(c.name) + (w.perspective ? " perspective" : " parallel"));
    }
  }
}

TEST(CylinderOutline, ParallelFamiliesAcrossTheAxis) {
  // seen along x across the z axis: the generators at u = pi/2 and 3 pi/2, repeated every 2 pi
  // while u < umax, and none exactly at umax
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  const View w = Looking(MbCartPoint3D(10, 0, 0), MbCartPoint3D(0, 0, 0), false);
  const struct {
    double umin, umax;
    std::vector<double> us;
  } cases[] = {
      {0.0, k2Pi, {0.5 * kPi, 1.5 * kPi}},
      {0.0, 4.0 * kPi, {0.5 * kPi, 2.5 * kPi, 1.5 * kPi, 3.5 * kPi}},
      {0.0, 2.5 * kPi, {0.5 * kPi, 1.5 * kPi}}, // 2.5 pi itself is not added
      {-kPi, kPi, {-0.5 * kPi, 0.5 * kPi}},
  };
  for (const auto& c : cases) {
    Request r(w, c.umin, c.umax, 0.0, 1.0);
    r.data.hotKind = 0;
    ASSERT_TRUE(cyl->GetOut(r.data));
    EXPECT_EQ(r.data.hotKind, 0); // never written
    EXPECT_EQ(r.data.hotPlaces, nullptr);
    const std::vector<double> us = GeneratorsOf(r, *cyl);
    ASSERT_EQ(us.size(), c.us.size()) << c.umin << " " << c.umax;
    for (size_t i = 0; i < us.size(); ++i) EXPECT_NEAR(us[i], c.us[i], 1e-12) << c.umin << " " << c.umax;
    EXPECT_GE(us[0], c.umin);
    EXPECT_LT(us[0], c.umin + kPi);
  }
}

TEST(CylinderOutline, NothingAndTrue) {
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 5.0));
  Held<MbCylinderSurface> oval(new MbCylinderSurface(Elliptic(), 2.0, 5.0));
  const struct {
    const char* name;
    const MbCylinderSurface& s;
    View w;
    double vmin, vmax;
  } cases[] = {
      {"along the axis", *cyl, Looking(MbCartPoint3D(0, 0, 20), MbCartPoint3D(0, 0, 0), false), 0.0, 1.0},
      {"eye inside", *cyl, Looking(MbCartPoint3D(0.5, 0.3, 1.0), MbCartPoint3D(0.5, 0.3, 20.0), true), 0.0,
       1.0},
      {"eye inside an oval", *oval,
       Looking(MbCartPoint3D(0.5, 0.3, 1.0), MbCartPoint3D(0.5, 0.3, 20.0), true), 0.0, 1.0},
      {"empty v window", *cyl, Looking(MbCartPoint3D(10, 0, 0), MbCartPoint3D(0, 0, 0), false), 0.5, 0.5},
      {"empty v window, perspective", *cyl, Looking(MbCartPoint3D(10, 0, 0), MbCartPoint3D(0, 0, 0), true),
       0.7, 0.2},
  };
  for (const auto& c : cases) {
    Request r(c.w, 0.0, k2Pi, c.vmin, c.vmax);
    EXPECT_TRUE(c.s.GetOut(r.data)) << c.name;
    EXPECT_EQ(r.curves.Count(), 0u) << c.name;
  }
}

TEST(OutGeneratorsNewton, KeepsTheFirstTwoDistinctRoots) {
  // four roots over two turns: the search stops at the second, which lies in the first turn
  Held<MbCylinderSurface> oval(new MbCylinderSurface(Elliptic(), 2.0, 5.0));
  const View w = Looking(MbCartPoint3D(9, 4, 3), MbCartPoint3D(0, 0, 5), true);
  Request r(w, 0.0, 4.0 * kPi, 0.0, 1.0);
  double u1 = 0.0, u2 = 0.0;
  ASSERT_TRUE(OutGeneratorsNewton(*oval, r.data, 0.5, u1, u2));
  const std::vector<double> roots = BruteRoots(*oval, w, 0.5, 0.0, 4.0 * kPi);
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_NEAR(std::fmin(u1, u2), roots[0], kNearRoot);
  EXPECT_NEAR(std::fmax(u1, u2), roots[1], kNearRoot);
  // a line along which the view turns nowhere away finds nothing, and says so by absent values
  const View along = Looking(MbCartPoint3D(0, 0, 30), MbCartPoint3D(0, 0, 0), false);
  Request a(along, 0.0, k2Pi, 0.0, 1.0);
  ASSERT_TRUE(OutGeneratorsNewton(*oval, a.data, 0.5, u1, u2));
  EXPECT_EQ(u1, Math3D::determinantMax);
  EXPECT_EQ(u2, Math3D::determinantMax);
}

// ---- cones ----------------------------------------------------------------------------------

struct ConeCase {
  const char* name;
  MbPlacement3D place;
  double radius, angle, height;
  double vmin, vmax;
};

TEST(ConeOutline, GeneratorsAreTheSilhouetteInEveryView) {
  const ConeCase cases[] = {
      {"round", MbPlacement3D(), 2.0, 0.3, 4.0, 0.0, 1.0},
      {"left-handed tilted", Tilted(true), 1.0, 0.4, 3.0, 0.0, 1.0},
      {"negative radius", Tilted(false), -1.0, 0.3, 3.0, 0.5, 1.5},
      {"narrowing", MbPlacement3D(), 3.0, -0.4, 4.0, 0.0, 1.0},
      {"elliptic (numeric in perspective)", Elliptic(), 1.5, 0.3, 3.0, 0.0, 1.0},
  };
  for (const ConeCase& c : cases) {
    Held<MbConeSurface> cone(new MbConeSurface(c.radius, c.angle, c.height, c.place, c.vmin, c.vmax));
    const MbCartPoint3D centre = c.place.origin + c.place.axisZ * (0.5 * c.height);
    for (const View& w : RandomViews(29, centre, 18.0, 12)) {
      Request r(w, 0.0, k2Pi, c.vmin, c.vmax);
      ASSERT_TRUE(cone->GetOut(r.data)) << c.name;
      ExpectOutline(*cone, w, r, Lines(r),
                    std::string(c.name) + (w.perspective ? " perspective" : " parallel"));
    }
  }
}

TEST(ConeOutline, ClosedFormCases) {
  Held<MbConeSurface> straight(new MbConeSurface(1.0, 0.0, 2.0, MbPlacement3D(), 0.0, 1.0));
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  // K = 0: the cone of angle 0 has the cylinder's generators
  for (const View& w : RandomViews(5, MbCartPoint3D(0, 0, 1), 10.0, 8)) {
    if (w.perspective) continue;
    Request a(w, 0.0, k2Pi, 0.0, 1.0), b(w, 0.0, k2Pi, 0.0, 1.0);
    ASSERT_TRUE(straight->GetOut(a.data));
    ASSERT_TRUE(cyl->GetOut(b.data));
    const std::vector<double> ua = GeneratorsOf(a, *straight), ub = GeneratorsOf(b, *cyl);
    ASSERT_EQ(ua.size(), ub.size());
    for (size_t i = 0; i < ua.size(); ++i) EXPECT_NEAR(ua[i], ub[i], 1e-12);
  }
  // along the axis, and into the opening: nothing
  Held<MbConeSurface> cone(new MbConeSurface(1.0, 0.5, 2.0, MbPlacement3D(), 0.0, 1.0));
  for (const MbCartPoint3D& eye : {MbCartPoint3D(0, 0, 30), MbCartPoint3D(0.3, 0.2, 30)}) {
    Request r(Looking(eye, MbCartPoint3D(0, 0, 0), false), 0.0, k2Pi, 0.0, 1.0);
    EXPECT_TRUE(cone->GetOut(r.data));
    EXPECT_EQ(r.curves.Count(), 0u);
  }
  // the eye inside the cone
  Request inside(Looking(MbCartPoint3D(0.1, 0, 1), MbCartPoint3D(0.1, 0, 30), true), 0.0, k2Pi, 0.0, 1.0);
  EXPECT_TRUE(cone->GetOut(inside.data));
  EXPECT_EQ(inside.curves.Count(), 0u);
}

TEST(ConeOutline, ParallelViewWithEqualSineAndConeTerms) {
  // half-angle pi/4 seen along (2, 1, 1): J = 2 L, |L| = |K|, so J cos u + L sin u = K has the
  // roots pi/2 and 2 pi - atan(3/4); the square term of the quadratic in tan u vanishes and the
  // other root is not 0 (that holds only when |J| = |K| too)
  Held<MbConeSurface> cone(new MbConeSurface(1.0, 0.25 * kPi, 1.0, MbPlacement3D(), 0.0, 1.0));
  const View w = Looking(MbCartPoint3D(2, 1, 1), MbCartPoint3D(0, 0, 0), false);
  Request r(w, 0.0, k2Pi, 0.0, 1.0);
  ASSERT_TRUE(cone->GetOut(r.data));
  const std::vector<double> us = GeneratorsOf(r, *cone);
  ASSERT_EQ(us.size(), 2u);
  EXPECT_NEAR(us[0], 0.5 * kPi, 1e-9);
  EXPECT_NEAR(us[1], k2Pi - std::atan(0.75), 1e-9);
  ExpectOutline(*cone, w, r, Lines(r), "equal terms");
}

// ---- extrusions -----------------------------------------------------------------------------

TEST(ExtrusionOutline, GeneratorsAreTheSilhouetteOnTheScanLine) {
  Held<MbExtrusionSurface> circle(swept::CircleExtrusion());
  Held<MbExtrusionSurface> arc(swept::ArcExtrusion());
  Held<MbExtrusionSurface> helix(swept::HelixExtrusion());
  const MbExtrusionSurface* cases[] = {&*circle, &*arc, &*helix};
  for (const MbExtrusionSurface* s : cases) {
    const MbCartPoint3D centre = testkit::At(*s, 0.5 * (s->GetUMin() + s->GetUMax()), 0.5);
    for (const View& w : RandomViews(41, centre, 20.0, 10)) {
      Request r(w, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax());
      ASSERT_TRUE(s->GetOut(r.data));
      ExpectOutline(*s, w, r, {0.5 * (r.data.vmin + r.data.vmax)},
                    w.perspective ? "perspective" : "parallel");
    }
  }
}

TEST(ExtrusionOutline, WithoutAListAnswersTrueAtOnce) {
  Held<MbExtrusionSurface> circle(swept::CircleExtrusion());
  const View w = Looking(MbCartPoint3D(10, 1, 2), MbCartPoint3D(0, 0, 0), false);
  Request r(w, 0.0, 1.0, 0.0, 1.0);
  r.data.curves = nullptr;
  r.data.matrix = nullptr; // never read
  EXPECT_TRUE(circle->GetOut(r.data));
}

// A cylinder whose deviation step is what the case says: the scan must end all the same.
class SteppedCylinder : public MbCylinderSurface {
public:
  SteppedCylinder(double step) : MbCylinderSurface(MbPlacement3D(), 2.0, 3.0), step_(step) {}
  double DeviationStepU(double, double, double) const override { return step_; }

private:
  double step_;
};

TEST(ScanOutParamsU, StepsThatDoNotAdvanceStillEnd) {
  const View w = Looking(MbCartPoint3D(7, 5, 1), MbCartPoint3D(0, 0, 1), false);
  const double steps[] = {0.0, -1.0, 1e-300, NAN, HUGE_VAL, 0.2};
  for (double step : steps) {
    Held<SteppedCylinder> s(new SteppedCylinder(step));
    Request r(w, 0.0, k2Pi, 0.0, 1.0);
    SArray<double> roots(2, 2);
    ScanOutParamsU(*s, r.data, 0.5, roots);
    for (unsigned i = 0; i < roots.Count(); ++i) {
      double scale = 1.0;
      EXPECT_LE(std::fabs(Silhouette(*s, w, roots[i], 0.5, &scale)), kOnOutline * scale) << step;
      if (i > 0) {
        EXPECT_GT(roots[i] - roots[i - 1], Math3D::paramRegion) << step;
      }
    }
    if (std::isfinite(step)) {
      EXPECT_EQ(roots.Count(), 2u) << step; // floored at Math3D::deltaMin
    }
  }
}

TEST(ScanOutParamsU, RootsStayAscendingAndApart) {
  const double r = Math3D::paramRegion;
  const struct {
    std::vector<double> in, out;
  } cases[] = {
      {{0.5, 0.2, 0.9}, {0.2, 0.5, 0.9}},
      {{0.5, 0.5 + 0.5 * r, 0.5 - 0.9 * r}, {0.5}}, // closer than Math3D::paramRegion: one root
      {{0.5, 0.5 + 1.5 * r}, {0.5, 0.5 + 1.5 * r}},
      {{NAN, 1.0, HUGE_VAL}, {1.0}},
  };
  for (const auto& c : cases) {
    SArray<double> roots(2, 2);
    for (double u : c.in) detail::InsertOutRoot(roots, u);
    ASSERT_EQ(roots.Count(), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(roots[i], c.out[i]);
  }
}

// ---- damaged requests -----------------------------------------------------------------------

TEST(OutlineRequest, DamagedWindowsAndViewsGiveNoCurvesAndTrue) {
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 5.0));
  Held<MbCylinderSurface> oval(new MbCylinderSurface(Elliptic(), 2.0, 5.0));
  Held<MbConeSurface> cone(new MbConeSurface(1.0, 0.3, 2.0, MbPlacement3D(), 0.0, 1.0));
  Held<MbExtrusionSurface> circle(swept::CircleExtrusion());
  const MbSurface* surfaces[] = {&*cyl, &*oval, &*cone, &*circle};
  const View w = Looking(MbCartPoint3D(10, 3, 2), MbCartPoint3D(0, 0, 0), false);
  enum Damage { NanWindow, InfiniteWindow, NanMatrix, NanDistance, HugeWindow };
  for (const MbSurface* s : surfaces)
    for (Damage d : {NanWindow, InfiniteWindow, NanMatrix, NanDistance, HugeWindow}) {
      Request r(w, 0.0, k2Pi, 0.0, 1.0);
      if (d == NanWindow) r.data.vmax = NAN;
      if (d == InfiniteWindow) r.data.umax = HUGE_VAL;
      if (d == NanMatrix) r.matrix.el[1][2] = NAN;
      if (d == NanDistance) {
        r.data.perspective = true;
        r.data.distance = NAN;
      }
      if (d == HugeWindow) {
        r.data.umin = -5e8;
        r.data.umax = 5e8;
      }
      EXPECT_TRUE(s->GetOut(r.data)) << s->IsA() << " " << d;
      if (d == HugeWindow) {
        // two families of at most kMaxOutRepeats each; an extrusion's scan at most one root per
        // step of the shared walk
        const unsigned most = s == &*circle ? detail::kMaxWalkIntervals + 1u : 2u * detail::kMaxOutRepeats;
        EXPECT_LE(r.curves.Count(), most) << s->IsA();
        if (s != &*circle) {
          EXPECT_GT(r.curves.Count(), 0u) << s->IsA();
        }
      } else {
        EXPECT_EQ(r.curves.Count(), 0u) << s->IsA() << " " << d;
      }
    }
}

} // namespace
