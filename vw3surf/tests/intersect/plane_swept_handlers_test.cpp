// The plane against extrusion, revolution, evolution, ruled, lofted, chamfer and fillet surfaces:
// each handled position against closed forms (levels, angles, radii), every pair on both surfaces
// through their own evaluation, a dense sign scan of the plane's height over the surface's
// rectangle on seeded random planes (every sign-change cell near a result curve), planes just off
// the positions, and the degenerate levels that must not give non-finite curves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intersect/pair_table.h"
#include "vw3surf/intersect/plane_swept_handlers.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/chamfer_surface.h"
#include "vw3surf/swept/evolution_surface.h"
#include "vw3surf/swept/exaction_surface.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/lofted_surface.h"
#include "vw3surf/swept/revolution_surface.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/swept/spine.h"
#include "vw3surf/tests/intersect/pair_test_support.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

using pairtest::Held;

constexpr double kPi = 3.141592653589793;

struct Lists {
  PArray<MbCurve2D> c1, c2;
};

MbCartPoint3D On(const MbSurface& s, const MbCurve2D& c, double t) {
  MbCartPoint uv;
  c._PointOn(t, uv);
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

double T(const MbCurve2D& c, int k, int n) { return c.GetTMin() + (c.GetTMax() - c.GetTMin()) * k / n; }

// Every pair agrees in space at 101 common parameters, each point read through its own surface.
void ExpectPairsAgree(const MbSurface& plane, const Lists& l, const MbSurface& s, double tol = 1e-9) {
  ASSERT_EQ(l.c1.Count(), l.c2.Count());
  for (unsigned i = 0; i < l.c1.Count(); ++i) {
    EXPECT_NEAR(l.c1[i]->GetTMin(), l.c2[i]->GetTMin(), 1e-9);
    EXPECT_NEAR(l.c1[i]->GetTMax(), l.c2[i]->GetTMax(), 1e-9);
    double worst = 0.0;
    for (int k = 0; k <= 100; ++k) {
      const double t = T(*l.c1[i], k, 100);
      const MbCartPoint3D p = On(plane, *l.c1[i], t), q = On(s, *l.c2[i], t);
      ASSERT_TRUE(std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z));
      worst = std::max(worst, (p - q).Length());
    }
    EXPECT_LE(worst, tol) << "pair " << i;
  }
}

double Height(const MbPlacement3D& place, const MbCartPoint3D& p) {
  MbVector3D z = place.GetAxisZ();
  return ((p - place.GetOrigin()) * z) / z.Length();
}

// A 200 x 200 scan of the plane's height over the surface's rectangle: every cell whose corners
// change sign lies within its own size of a point of the surface's result curves.
void ExpectScanCovered(const MbPlacement3D& place, const MbSurface& s, const Lists& l) {
  std::vector<MbCartPoint3D> points;
  for (unsigned i = 0; i < l.c2.Count(); ++i)
    for (int k = 0; k <= 2000; ++k) points.push_back(On(s, *l.c2[i], T(*l.c2[i], k, 2000)));
  const int n = 200;
  const double u0 = s.GetUMin(), du = (s.GetUMax() - u0) / n, v0 = s.GetVMin(), dv = (s.GetVMax() - v0) / n;
  std::vector<double> h((n + 1) * (n + 1));
  std::vector<MbCartPoint3D> at((n + 1) * (n + 1));
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      s._PointOn(u0 + i * du, v0 + j * dv, at[i * (n + 1) + j]);
      h[i * (n + 1) + j] = Height(place, at[i * (n + 1) + j]);
    }
  int cells = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j, b = a + n + 1;
      const double lo = std::min({h[a], h[a + 1], h[b], h[b + 1]});
      const double hi = std::max({h[a], h[a + 1], h[b], h[b + 1]});
      if (!(lo < 0.0 && hi > 0.0)) continue;
      ++cells;
      const double size = std::max((at[a] - at[b + 1]).Length(), (at[a + 1] - at[b]).Length());
      double best = 1e300;
      for (const MbCartPoint3D& p : points) best = std::min(best, (p - at[a]).Length());
      ASSERT_LE(best, 2.0 * size + 1e-9) << "missed cell " << i << " " << j;
    }
  EXPECT_GT(cells, 0);
}

MbPlane* PlaneOf(const MbCartPoint3D& origin, const MbVector3D& z) {
  MbVector3D x = std::fabs(z.x) < 0.9 ? MbVector3D(1, 0, 0) : MbVector3D(0, 1, 0);
  x = x - z * ((x * z) / (z * z));
  return new MbPlane(MbPlacement3D(origin, z, x, false));
}

MbVector3D Unit(const MbVector3D& v) { return v / v.Length(); }

// A wavy open cubic in the x-y plane, crossing y = 0.2 several times.
MbPlaneCurve* WavyForm(const MbPlacement3D& place = MbPlacement3D()) {
  SArray<MbCartPoint> p;
  for (int i = 0; i <= 8; ++i) p.Add(MbCartPoint(0.5 * i, std::sin(1.3 * i)));
  return new MbPlaneCurve(place, *new MbNurbs(4, p, false), true);
}

// ---- extrusion -----------------------------------------------------------------------------------

MbExtrusionSurface* WavyExtrusion(const MbVector3D& v = MbVector3D(0.3, 0.2, 2.0)) {
  return new MbExtrusionSurface(*WavyForm(), v, true);
}

TEST(PlaneExtrusionIntersection, AParallelPlaneCutsTheFormAtItsLevel) {
  Held e(WavyExtrusion());
  struct Case {
    double z;
    unsigned pairs;
  } cases[] = {{0.6, 1}, {0.0, 1}, {2.0, 1}, {1.4, 1}, {2.5, 0}, {-0.3, 0}};
  for (const Case& c : cases) {
    Held p(PlaneOf(MbCartPoint3D(0.1, -0.4, c.z), MbVector3D(0, 0, 1)));
    Lists l;
    EXPECT_TRUE(PlaneExtrusionIntersection(*p, true, l.c1, *e, true, l.c2, 1)) << c.z;
    ASSERT_EQ(l.c2.Count(), c.pairs) << c.z;
    if (c.pairs == 0) continue;
    // The line v = z / 2 (v over [0, 1] for a height of 2).
    MbCartPoint a, b;
    l.c2[0]->_PointOn(l.c2[0]->GetTMin(), a);
    l.c2[0]->_PointOn(l.c2[0]->GetTMax(), b);
    EXPECT_NEAR(a.y, c.z / 2.0, 1e-12);
    EXPECT_NEAR(b.y, c.z / 2.0, 1e-12);
    ExpectPairsAgree(*p, l, *e);
  }
}

TEST(PlaneExtrusionIntersection, PlanesHoldingTheDirectionGiveEveryGenerator) {
  const MbVector3D d(0.3, 0.2, 2.0);
  Held e(WavyExtrusion(d));
  std::mt19937 rng(117);
  std::uniform_real_distribution<double> angle(0.0, kPi), off(-0.6, 0.6);
  for (int k = 0; k < 6; ++k) {
    // A normal square to d, turned about d by a random angle; a random point of the form's box.
    const MbVector3D a = Unit(d | MbVector3D(1, 0, 0)), b = Unit(d | a);
    const double phi = k == 0 ? 0.0 : angle(rng);
    const MbVector3D n = a * std::cos(phi) + b * std::sin(phi);
    Held p(PlaneOf(MbCartPoint3D(2.0, off(rng), 0.0), n));
    Lists l;
    ASSERT_TRUE(PlaneExtrusionIntersection(*p, true, l.c1, *e, true, l.c2, 1));
    for (unsigned i = 0; i < l.c2.Count(); ++i) {
      MbCartPoint s, f;
      l.c2[i]->_PointOn(l.c2[i]->GetTMin(), s);
      l.c2[i]->_PointOn(l.c2[i]->GetTMax(), f);
      EXPECT_NEAR(s.y, e->GetVMin(), 1e-12);
      EXPECT_NEAR(f.y, e->GetVMax(), 1e-12);
      EXPECT_NEAR(s.x, f.x, 1e-12);
    }
    // The generators are as exact as the form's crossings.
    ExpectPairsAgree(*p, l, *e, Math3D::metricEpsilon);
    ExpectScanCovered(static_cast<MbPlane&>(*p).GetPlacement(), *e, l);
  }
}

TEST(PlaneExtrusionIntersection, PlanesJustOffThePositionsAreLeftToTheGeneralMethods) {
  Held e(WavyExtrusion());
  for (const MbVector3D& n : {MbVector3D(1e-3, 0, 1), MbVector3D(1, 1e-3, -0.15 + 1e-3)}) {
    Held p(PlaneOf(MbCartPoint3D(1.0, 0.0, 0.5), n));
    Lists l;
    EXPECT_FALSE(PlaneExtrusionIntersection(*p, true, l.c1, *e, true, l.c2, 1));
    EXPECT_EQ(l.c1.Count(), 0u);
  }
}

// A direction in the form's own plane gives no level (it used to be divided by zero): the plane
// parallel to the form then holds the direction and meets the surface in no curve of finite
// points, and the lists stay free of non-finite curves.
TEST(PlaneExtrusionIntersection, ADirectionInTheFormPlaneGivesNoLevel) {
  Held e(WavyExtrusion(MbVector3D(1.0, 0.5, 0.0)));
  for (double z : {0.0, 1e-7}) {
    Held p(PlaneOf(MbCartPoint3D(0, 0, z), MbVector3D(0, 0, 1)));
    Lists l;
    PlaneExtrusionIntersection(*p, true, l.c1, *e, true, l.c2, 1);
    for (unsigned i = 0; i < l.c1.Count(); ++i)
      for (int k = 0; k <= 10; ++k) {
        const MbCartPoint3D q = On(*p, *l.c1[i], T(*l.c1[i], k, 10));
        EXPECT_TRUE(std::isfinite(q.x + q.y + q.z));
      }
    EXPECT_EQ(l.c1.Count(), 0u) << z;
  }
}

// ---- revolution ----------------------------------------------------------------------------------

// The x-z plane: 2D (x, y) at (x, 0, y).
MbPlacement3D PlaneXZ() {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false);
}

// A polyline profile in the x-z plane: crossing z = 1 at x = 2.5 and x = 1, and ending on the axis
// at (0, 0, 1).
MbPlaneCurve* Profile() {
  SArray<MbCartPoint> p;
  for (const MbCartPoint& q :
       {MbCartPoint(2, 0), MbCartPoint(3, 2), MbCartPoint(1, 2), MbCartPoint(1, 0.2), MbCartPoint(0, 1)})
    p.Add(q);
  return new MbPlaneCurve(PlaneXZ(), *new MbPolyline(p, false), true);
}

MbAxis3D AxisZ() { return MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)); }

std::vector<double> Levels(const Lists& l) {
  std::vector<double> v;
  for (unsigned i = 0; i < l.c2.Count(); ++i) {
    MbCartPoint a;
    l.c2[i]->_PointOn(0.5 * (l.c2[i]->GetTMin() + l.c2[i]->GetTMax()), a);
    v.push_back(a.y);
  }
  return v;
}

TEST(PlaneRevolutionIntersection, PlanesThroughTheAxisGiveTheTurnedProfile) {
  struct Case {
    double va, vb, angle;  // range; the plane's angle from the form's plane
    std::vector<double> v; // the levels expected
  } cases[] = {
      {0.0, 2 * kPi, 0.0, {0.0, kPi}},
      {0.0, 3.0, 0.0, {0.0}},
      {0.0, 2 * kPi, 2 * kPi / 9, {2 * kPi / 9, 11 * kPi / 9}},
      {0.0, 2 * kPi, 2 * kPi / 9 + kPi, {2 * kPi / 9, 11 * kPi / 9}},
      {0.0, 1.0, 2 * kPi / 9, {2 * kPi / 9}},
      {0.0, 0.5, 2 * kPi / 9, {}},
  };
  for (const Case& c : cases) {
    Held r(new MbRevolutionSurface(*Profile(), AxisZ(), c.va, c.vb, true));
    // The form's plane turned by the angle: normal (-y) turned about z.
    Held p(PlaneOf(MbCartPoint3D(0, 0, 0.3), MbVector3D(std::sin(c.angle), -std::cos(c.angle), 0)));
    Lists l;
    const bool ok = PlaneRevolutionIntersection(*p, true, l.c1, *r, true, l.c2, 1);
    EXPECT_EQ(ok, !c.v.empty()) << c.vb << " " << c.angle;
    const std::vector<double> got = Levels(l);
    ASSERT_EQ(got.size(), c.v.size()) << c.vb << " " << c.angle;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(std::remainder(got[i] - c.v[i], 2 * kPi), 0.0, 1e-9);
    ExpectPairsAgree(*p, l, *r);
  }
}

TEST(PlaneRevolutionIntersection, PlanesSquareToTheAxisGiveParallelsSkippingTheAxis) {
  std::mt19937 rng(9212);
  std::uniform_real_distribution<double> height(0.25, 1.9);
  for (double vb : {2 * kPi, 2.5})
    for (double sign : {1.0, -1.0})
      for (int k = 0; k < 3; ++k) {
        Held r(new MbRevolutionSurface(*Profile(), AxisZ(), 0.0, vb, true));
        const double z = k == 0 ? 1.0 : height(rng);
        Held p(PlaneOf(MbCartPoint3D(0.3, -0.2, z), MbVector3D(0, 0, sign)));
        Lists l;
        ASSERT_TRUE(PlaneRevolutionIntersection(*p, true, l.c1, *r, true, l.c2, 1));
        if (k == 0) {
          EXPECT_EQ(l.c2.Count(), 2u); // the crossing on the axis skipped
        }
        ExpectPairsAgree(*p, l, *r, Math3D::metricEpsilon);
        ExpectScanCovered(static_cast<MbPlane&>(*p).GetPlacement(), *r, l);
      }
}

TEST(PlaneRevolutionIntersection, PlanesJustOffThePositionsAreLeftToTheGeneralMethods) {
  Held r(new MbRevolutionSurface(*Profile(), AxisZ(), 0.0, 2 * kPi, true));
  for (const MbVector3D& n : {MbVector3D(1e-3, 0, 1), MbVector3D(0.3, -1, 1e-3)}) {
    Held p(PlaneOf(MbCartPoint3D(0, 0, 1.0), n));
    Lists l;
    EXPECT_FALSE(PlaneRevolutionIntersection(*p, true, l.c1, *r, true, l.c2, 1));
    EXPECT_EQ(l.c1.Count(), 0u);
  }
}

// ---- evolution -----------------------------------------------------------------------------------

MbPlaneCurve* SmallCircle() {
  return new MbPlaneCurve(MbPlacement3D(), *new MbArc(MbCartPoint(0, 0), 0.5, 0.0, 2 * kPi, 1), true);
}

TEST(PlaneEvolutionIntersection, EveryCrossingOfTheSpineMustCarryTheFormIntoThePlane) {
  struct Case {
    std::vector<MbCartPoint3D> spine;
    bool result;
    unsigned pairs;
  } cases[] = {
      {{MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 4)}, true, 1},
      // The second crossing's carried circle is oblique to the plane.
      {{MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 2), MbCartPoint3D(2, 0, 0)}, false, 0},
  };
  for (const Case& c : cases) {
    SArray<MbCartPoint3D> pts;
    for (const MbCartPoint3D& q : c.spine) pts.Add(q);
    Held e(new MbEvolutionSurface(*SmallCircle(), *new MbPolyline3D(pts, false), true, MbVector3D(), true,
                                  true));
    Held p(PlaneOf(MbCartPoint3D(0.2, 0, 1.0), MbVector3D(0, 0, 1)));
    Lists l;
    EXPECT_EQ(PlaneEvolutionIntersection(*p, true, l.c1, *e, true, l.c2, 1), c.result);
    ASSERT_EQ(l.c2.Count(), c.pairs);
    ExpectPairsAgree(*p, l, *e);
  }
}

// The exaction carries its form like the evolution; a tangent correction at either end bends the
// carried form, so the handler refuses it.
TEST(PlaneExactionIntersection, TangentCorrectionsAreRefused) {
  MbSpine spine(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 4)), false, true);
  for (const MbVector3D& t0 : {MbVector3D(0, 0, 1), MbVector3D(0.4, 0, 1)}) {
    Held e(new MbExactionSurface(*SmallCircle(), spine, true, MbVector3D(), t0, MbVector3D(0, 0, 1), 0.0, 0.0,
                                 true));
    const auto& x = static_cast<const MbExactionSurface&>(*e);
    const bool corrected = x.UseCorrection0() || x.UseCorrection1();
    Held p(PlaneOf(MbCartPoint3D(0.2, 0, 1.0), MbVector3D(0, 0, 1)));
    Lists l;
    EXPECT_EQ(PlaneExactionIntersection(*p, true, l.c1, *e, true, l.c2, 1), !corrected);
    ASSERT_EQ(l.c2.Count(), corrected ? 0u : 1u);
    ExpectPairsAgree(*p, l, *e);
  }
}

// ---- ruled ---------------------------------------------------------------------------------------

MbPlaneCurve* CircleAt(const MbCartPoint3D& origin, double r = 1.0) {
  return new MbPlaneCurve(MbPlacement3D(origin, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
                          *new MbArc(MbCartPoint(0, 0), r, 0.0, 2 * kPi, 1), true);
}

TEST(PlaneRuledIntersection, BoundsAndCongruentLevels) {
  Held r(new MbRuledSurface(*CircleAt(MbCartPoint3D(0, 0, 0)), *CircleAt(MbCartPoint3D(0.5, 0.2, 2)), true));
  struct Case {
    double z;
    bool result;
    double v;
  } cases[] = {{0.0, true, 0.0}, {2.0, true, 1.0}, {0.5, true, 0.25}, {1.6, true, 0.8}};
  for (const Case& c : cases) {
    Held p(PlaneOf(MbCartPoint3D(0, 0, c.z), MbVector3D(0, 0, 1)));
    Lists l;
    EXPECT_EQ(PlaneRuledIntersection(*p, true, l.c1, *r, true, l.c2, 1), c.result);
    ASSERT_EQ(l.c2.Count(), 1u) << c.z;
    EXPECT_NEAR(Levels(l)[0], c.v, 1e-12);
    ExpectPairsAgree(*p, l, *r);
  }
  Held off(PlaneOf(MbCartPoint3D(0, 0, 1), MbVector3D(1e-3, 0, 1)));
  Lists l;
  EXPECT_FALSE(PlaneRuledIntersection(*off, true, l.c1, *r, true, l.c2, 1));
}

// Two congruent curves in one plane give no level (it used to be divided by zero): a plane just off
// theirs gets nothing.
TEST(PlaneRuledIntersection, CongruentCurvesInOnePlaneGiveNoLevel) {
  Held r(new MbRuledSurface(*CircleAt(MbCartPoint3D(0, 0, 0)), *CircleAt(MbCartPoint3D(0.5, 0, 0)), true));
  Held p(PlaneOf(MbCartPoint3D(0, 0, 1e-7), MbVector3D(0, 0, 1)));
  Lists l;
  PlaneRuledIntersection(*p, true, l.c1, *r, true, l.c2, 1);
  EXPECT_EQ(l.c1.Count(), 0u);
  EXPECT_EQ(l.c2.Count(), 0u);
}

// ---- lofted --------------------------------------------------------------------------------------

TEST(PlaneLoftedIntersection, TheSectionInThePlaneGivesItsPair) {
  PArray<MbCurve3D> list(4, 1, false);
  list.Add(CircleAt(MbCartPoint3D(0, 0, 0), 1.0));
  list.Add(CircleAt(MbCartPoint3D(0.2, 0, 1), 1.5));
  list.Add(CircleAt(MbCartPoint3D(0, 0.3, 2), 1.0));
  SArray<double> params;
  for (double v : {0.0, 1.0, 2.0}) params.Add(v);
  MbVector3D s, f;
  Held loft(new MbLoftedSurface(list, params, false, s, f, true));
  Held p(PlaneOf(MbCartPoint3D(0, 0, 1), MbVector3D(0, 0, 1)));
  Lists l;
  ASSERT_TRUE(PlaneLoftedIntersection(*p, true, l.c1, *loft, true, l.c2, 1));
  ASSERT_EQ(l.c2.Count(), 1u);
  EXPECT_NEAR(Levels(l)[0], 1.0, 1e-12);
  ExpectPairsAgree(*p, l, *loft, 1e-7);
  Held between(PlaneOf(MbCartPoint3D(0, 0, 1.5), MbVector3D(0, 0, 1)));
  Lists m;
  EXPECT_FALSE(PlaneLoftedIntersection(*between, true, m.c1, *loft, true, m.c2, 1));
}

// ---- chamfer and fillet --------------------------------------------------------------------------

TEST(PlaneChamferIntersection, APlaneAcrossBothContactsGivesTheRuling) {
  Held c(blend::CornerChamfer());
  Held p(PlaneOf(MbCartPoint3D(0, 1.5, 0), MbVector3D(0, 1, 0)));
  Lists l;
  ASSERT_TRUE(PlaneChamferIntersection(*p, true, l.c1, *c, true, l.c2, 1));
  ASSERT_EQ(l.c2.Count(), 1u);
  ExpectPairsAgree(*p, l, *c);
  Held away(PlaneOf(MbCartPoint3D(0, 9, 0), MbVector3D(0, 1, 0.2)));
  Lists m;
  EXPECT_TRUE(PlaneChamferIntersection(*away, true, m.c1, *c, true, m.c2, 1));
  EXPECT_EQ(m.c2.Count(), 0u);
}

MbFilletSurface* CornerFillet(double r) {
  return new MbFilletSurface(*new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(r, 0, r, 3), true),
                             *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, r, 3, r), true), r,
                             r);
}

TEST(PlaneFilletIntersection, ASquareCutGivesTheCrossSectionArc) {
  Held f(CornerFillet(1.0));
  Held p(PlaneOf(MbCartPoint3D(0, 1.2, 0), MbVector3D(0, 1, 0)));
  Lists l;
  ASSERT_TRUE(PlaneFilletIntersection(*p, true, l.c1, *f, true, l.c2, 1));
  ASSERT_EQ(l.c1.Count(), 1u);
  EXPECT_EQ(l.c1[0]->IsA(), mt_Nurbs);
  MbCartPoint3D centre;
  static_cast<const MbFilletSurface&>(*f).GetCentrePoint(0.0, centre);
  // The arc lies on the ball's circle (radius 1 about the centre line) and on the fillet; its ends
  // are the contact points, in the order of the fillet's v.
  for (int k = 0; k <= 100; ++k) {
    const MbCartPoint3D q = On(*p, *l.c1[0], T(*l.c1[0], k, 100));
    EXPECT_NEAR(q.y, 1.2, 1e-12);
    EXPECT_NEAR(std::hypot(q.x - centre.x, q.z - centre.z), 1.0, 1e-12);
    double u = 0, v = 0;
    f->NearPointProjection(q, u, v, false);
    MbCartPoint3D s;
    f->_PointOn(u, v, s);
    EXPECT_NEAR((s - q).Length(), 0.0, 1e-7);
  }
  EXPECT_NEAR((On(*p, *l.c1[0], l.c1[0]->GetTMin()) - On(*f, *l.c2[0], l.c2[0]->GetTMin())).Length(), 0.0,
              1e-9);
  EXPECT_NEAR((On(*p, *l.c1[0], l.c1[0]->GetTMax()) - On(*f, *l.c2[0], l.c2[0]->GetTMax())).Length(), 0.0,
              1e-9);
  Held oblique(PlaneOf(MbCartPoint3D(0, 1.2, 0), MbVector3D(0.1, 1, 0)));
  Lists m;
  EXPECT_FALSE(PlaneFilletIntersection(*oblique, true, m.c1, *f, true, m.c2, 1));
  EXPECT_EQ(m.c1.Count(), 0u);
}

// ---- seeded random poses -------------------------------------------------------------------------

using Handler = bool (*)(const MbSurface&, bool, PArray<MbCurve2D>&, const MbSurface&, bool,
                         PArray<MbCurve2D>&, int);

// A rigid motion: a turn about an axis through a point, then a shift.
struct Pose {
  MbAxis3D axis;
  double angle;
  MbVector3D shift;
  void Apply(MbSurface& s) const {
    s.Rotate(axis, angle);
    s.Move(shift);
  }
};

Pose RandomPose(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  MbVector3D dir(unit(rng), unit(rng), unit(rng));
  if (dir.Length() < 0.1) dir = MbVector3D(0.3, -0.5, 0.8);
  return {MbAxis3D(MbCartPoint3D(unit(rng), unit(rng), unit(rng)), Unit(dir)), 3.0 * unit(rng),
          MbVector3D(2 * unit(rng), 2 * unit(rng), 2 * unit(rng))};
}

// The plane through origin with normal z, its normal turned by 1e-3 about a line of it.
MbPlane* Tilted(const MbCartPoint3D& origin, const MbVector3D& z) {
  MbPlane* p = PlaneOf(origin, z);
  p->Rotate(MbAxis3D(origin, p->GetPlacement().GetAxisX()), 1e-3);
  return p;
}

// The fillet's arc pairs: the arc on the plane and the surface, from the segment's start to its end,
// and the segment on the plane.
void ExpectArcPairs(const MbSurface& plane, const Lists& l, const MbSurface& s) {
  ASSERT_EQ(l.c1.Count(), l.c2.Count());
  const MbPlacement3D& place = static_cast<const MbPlane&>(plane).GetPlacement();
  for (unsigned i = 0; i < l.c1.Count(); ++i) {
    EXPECT_LT((On(plane, *l.c1[i], l.c1[i]->GetTMin()) - On(s, *l.c2[i], l.c2[i]->GetTMin())).Length(), 1e-9);
    EXPECT_LT((On(plane, *l.c1[i], l.c1[i]->GetTMax()) - On(s, *l.c2[i], l.c2[i]->GetTMax())).Length(), 1e-9);
    for (int k = 0; k <= 100; ++k) {
      const MbCartPoint3D q = On(plane, *l.c1[i], T(*l.c1[i], k, 100));
      double u = 0, v = 0;
      s.NearPointProjection(q, u, v, false);
      MbCartPoint3D f;
      s._PointOn(u, v, f);
      EXPECT_LT((f - q).Length(), 1e-7);
      EXPECT_LT(std::fabs(Height(place, On(s, *l.c2[i], T(*l.c2[i], k, 100)))), 1e-9);
    }
  }
}

struct PoseCase {
  const char* name;
  std::function<MbSurface*()> surface;
  Handler handler;
  // The plane of the handled position at the fraction f in [0, 1] of its family (unmoved).
  std::function<void(double f, MbCartPoint3D& origin, MbVector3D& normal)> position;
  bool arcs;      // the fillet's arc pairs instead of equal parameters
  bool tiltKnown; // a plane 1e-3 off the position is refused
  double tol;     // of the pairs' agreement in space (the lofted surface interpolates its sections)
};

TEST(PlaneSweptHandlers, SeededRandomPosesAgainstBruteForce) {
  const PoseCase cases[] = {
      {"evolution",
       [] {
         SArray<MbCartPoint3D> pts;
         pts.Add(MbCartPoint3D(0, 0, 0));
         pts.Add(MbCartPoint3D(0, 0, 4));
         return new MbEvolutionSurface(*SmallCircle(), *new MbPolyline3D(pts, false), true, MbVector3D(),
                                       true, true);
       },
       PlaneEvolutionIntersection,
       [](double f, MbCartPoint3D& o, MbVector3D& n) {
         o = MbCartPoint3D(0.1, 0, 0.3 + 3.4 * f), n = MbVector3D(0, 0, 1);
       },
       false, true, 1e-9},
      {"ruled",
       [] {
         return new MbRuledSurface(*CircleAt(MbCartPoint3D(0, 0, 0)), *CircleAt(MbCartPoint3D(0.5, 0.2, 2)),
                                   true);
       },
       PlaneRuledIntersection,
       [](double f, MbCartPoint3D& o, MbVector3D& n) {
         o = MbCartPoint3D(0, 0, 0.1 + 1.8 * f), n = MbVector3D(0, 0, 1);
       },
       false, true, 1e-9},
      {"lofted",
       [] {
         PArray<MbCurve3D> list(4, 1, false);
         list.Add(CircleAt(MbCartPoint3D(0, 0, 0), 1.0));
         list.Add(CircleAt(MbCartPoint3D(0.2, 0, 1), 1.5));
         list.Add(CircleAt(MbCartPoint3D(0, 0.3, 2), 1.0));
         SArray<double> params;
         for (double v : {0.0, 1.0, 2.0}) params.Add(v);
         MbVector3D a, b;
         return new MbLoftedSurface(list, params, false, a, b, true);
       },
       PlaneLoftedIntersection,
       [](double, MbCartPoint3D& o, MbVector3D& n) { o = MbCartPoint3D(0, 0, 1), n = MbVector3D(0, 0, 1); },
       false, true, 1e-7},
      {"chamfer", [] { return static_cast<MbSurface*>(blend::CornerChamfer()); }, PlaneChamferIntersection,
       [](double f, MbCartPoint3D& o, MbVector3D& n) {
         o = MbCartPoint3D(0, 0.3 + 2.4 * f, 0), n = MbVector3D(0.2 * f, 1, 0.1);
       },
       false, false, 1e-9},
      {"fillet", [] { return static_cast<MbSurface*>(CornerFillet(1.0)); }, PlaneFilletIntersection,
       [](double f, MbCartPoint3D& o, MbVector3D& n) {
         o = MbCartPoint3D(0, 0.2 + 2.6 * f, 0), n = MbVector3D(0, 1, 0);
       },
       true, true, 1e-9},
  };
  std::mt19937 rng(9212);
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  for (const PoseCase& c : cases)
    for (int k = 0; k < 6; ++k) {
      const Pose pose = RandomPose(rng);
      MbCartPoint3D o;
      MbVector3D n;
      c.position(fraction(rng), o, n);
      Held s(c.surface());
      Held p(PlaneOf(o, n));
      Held off(Tilted(o, n));
      pose.Apply(*s);
      pose.Apply(*p);
      pose.Apply(*off);
      const MbPlacement3D& place = static_cast<MbPlane&>(*p).GetPlacement();
      Lists l;
      ASSERT_TRUE(c.handler(*p, true, l.c1, *s, true, l.c2, 1)) << c.name << " " << k;
      ASSERT_EQ(l.c2.Count(), 1u) << c.name << " " << k;
      if (c.arcs)
        ExpectArcPairs(*p, l, *s);
      else
        ExpectPairsAgree(*p, l, *s, c.tol);
      ExpectScanCovered(place, *s, l);
      if (c.tiltKnown) {
        Lists m;
        EXPECT_FALSE(c.handler(*off, true, m.c1, *s, true, m.c2, 1)) << c.name << " " << k;
        EXPECT_EQ(m.c1.Count(), 0u) << c.name << " " << k;
      }
    }
}

} // namespace
