// The extrusion's point projections: the nearest foot against brute force, the ends of the
// generatrices, the right prism's feet and its fallbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/surface_samples.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/tests/elementary/bounded_region_fixture.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace {

using swept::Held;

// The distance from p to the surface by brute force: n samples along the form curve, each
// generatrix at its nearest point in closed form (the lift clamped into the surface unless ext).
double BruteDistance(const MbExtrusionSurface& s, const MbCartPoint3D& p, int n, bool ext) {
  double best = 1e300;
  const MbCurve3D& c = s.GetCurve();
  const MbVector3D e = s.GetDirection();
  const double h = s.GetDistance();
  for (int i = 0; i <= n; ++i) {
    MbCartPoint3D q;
    c._PointOn(c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / n, q);
    const MbVector3D r = p - q;
    double lift = h > 0.0 ? (r * e) / h : 0.0;
    if (!ext) lift = std::min(std::max(lift, 0.0), 1.0);
    best = std::min(best, (r - e * (lift * h)).Length());
  }
  return best;
}

TEST(ExtrusionProjection, NearestFootIsNeverFartherThanBruteForce) {
  struct Case {
    MbExtrusionSurface* s;
    int samples;
  };
  const Case cases[] = {{swept::SegmentExtrusion(), 200},
                        {swept::CircleExtrusion(), 4000},
                        {swept::ArcExtrusion(), 4000},
                        {swept::HelixExtrusion(), 40000}};
  for (const Case& k : cases) {
    Held<MbExtrusionSurface> s(k.s);
    SCOPED_TRACE(s->GetCurve().IsA());
    for (const MbCartPoint3D& p : testkit::PointsNearSurface(*s, 60, 1)) {
      double u = s->GetUMin(), v = s->GetVMin();
      const bool found = s->NearPointProjection(p, u, v, false);
      ASSERT_GE(u, s->GetUMin());
      ASSERT_LE(u, s->GetUMax());
      ASSERT_GE(v, s->GetVMin());
      ASSERT_LE(v, s->GetVMax());
      const double d = (p - testkit::At(*s, u, v)).Length();
      EXPECT_LE(d, BruteDistance(*s, p, k.samples, false) + Math3D::metricRegion)
          << p.x << " " << p.y << " " << p.z << " found " << found;
      // Never farther than a foot of the class's own list.
      SArray<MbCartPoint> feet;
      s->PointProjection(p, feet, false);
      for (unsigned i = 0; i < feet.Count(); ++i) {
        const MbCartPoint f = feet[i];
        if (f.x < s->GetUMin() || f.x > s->GetUMax() || f.y < s->GetVMin() || f.y > s->GetVMax()) continue;
        EXPECT_LE(d, (p - testkit::At(*s, f.x, f.y)).Length() + Math3D::metricRegion);
      }
    }
  }
}

TEST(ExtrusionProjection, PointsOnTheSurfaceAreFoundWhereTheyLie) {
  for (MbExtrusionSurface* made :
       {swept::CircleExtrusion(), swept::ArcExtrusion(), swept::HelixExtrusion()}) {
    Held<MbExtrusionSurface> s(made);
    const std::vector<double> r = SplitMixUnits(40, 9);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i], v = r[i + 1];
      const MbCartPoint3D p = testkit::At(*s, u, v);
      double a = 0.0, b = 0.0;
      EXPECT_TRUE(s->NearPointProjection(p, a, b, false));
      EXPECT_LT((p - testkit::At(*s, a, b)).Length(), Math3D::metricRegion);
    }
  }
}

// Above the top of a circle extruded along its normal: without ext the foot lies on the top
// circle, with ext on the continuation at the point's height.
TEST(ExtrusionProjection, AboveTheTopTheFootDependsOnExt) {
  const MbPlacement3D place = swept::TiltedPlace();
  Held<MbExtrusionSurface> s(swept::CircleExtrusion(place, 3.0));
  const double angle = 1.2, rho = 3.5, z = 4.5; // radius 2, height 3
  MbCartPoint3D p;
  place.PointOn(rho * std::cos(angle), rho * std::sin(angle), p);
  p += place.axisZ * z;
  for (bool ext : {false, true}) {
    SCOPED_TRACE(ext);
    double u = 0.0, v = 0.0;
    // Without ext the nearest point lies on the top border: no foot of the surface.
    EXPECT_EQ(s->NearPointProjection(p, u, v, ext), ext);
    EXPECT_NEAR(u, angle, 1e-9);
    EXPECT_NEAR(v, ext ? z / 3.0 : 1.0, 1e-9);
    const double d = (p - testkit::At(*s, u, v)).Length();
    EXPECT_NEAR(d, ext ? rho - 2.0 : std::hypot(rho - 2.0, z - 3.0), 1e-9);
  }
  // The prism's feet: none without ext; with ext the near and the far one at the point's height.
  SArray<MbCartPoint> feet;
  s->PointProjection(p, feet, false);
  EXPECT_EQ(feet.Count(), 0u);
  s->PointProjection(p, feet, true);
  ASSERT_EQ(feet.Count(), 2u);
  std::vector<double> us = {feet[0].x, feet[1].x};
  std::sort(us.begin(), us.end());
  EXPECT_NEAR(us[0], angle, 1e-9);
  EXPECT_NEAR(us[1], angle + Math::PI, 1e-9);
  for (unsigned i = 0; i < 2; ++i) EXPECT_NEAR(feet[i].y, 1.5, 1e-12);
  // Below the bottom with ext: the height goes on below vmin.
  MbCartPoint3D below = p - place.axisZ * 6.0;
  feet.Flush();
  s->PointProjection(below, feet, true);
  ASSERT_EQ(feet.Count(), 2u);
  EXPECT_NEAR(feet[0].y, -0.5, 1e-12);
}

TEST(ExtrusionProjection, PrismFeetBetweenThePlanesAndOnThem) {
  const MbPlacement3D place = swept::TiltedPlace();
  Held<MbExtrusionSurface> s(swept::CircleExtrusion(place, 3.0));
  const struct { double z, v; } cases[] = {{1.2, 0.4}, {0.0, 0.0}, {3.0, 1.0}, {3.0 * (1 + 1e-8), 1.0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.z);
    MbCartPoint3D p;
    place.PointOn(1.0, 0.5, p);
    p += place.axisZ * k.z;
    SArray<MbCartPoint> feet;
    feet.Add(MbCartPoint(-7.0, -7.0)); // entries held before stay
    s->PointProjection(p, feet, false);
    ASSERT_EQ(feet.Count(), 3u);
    EXPECT_EQ(feet[0].x, -7.0);
    for (unsigned i = 1; i < 3; ++i) {
      EXPECT_NEAR(feet[i].y, k.v, 1e-9);
      MbCartPoint3D q;
      s->GetCurve()._PointOn(feet[i].x, q);
      // The foot of p on the circle lies on the line from the centre through p's trace.
      EXPECT_NEAR(std::fabs(std::remainder(feet[i].x - std::atan2(0.5, 1.0), Math::PI)), 0.0, 1e-9);
    }
  }
  // Appended again without a duplicate test.
  MbCartPoint3D p;
  place.PointOn(1.0, 0.5, p);
  SArray<MbCartPoint> feet;
  s->PointProjection(p, feet, false);
  s->PointProjection(p, feet, false);
  EXPECT_EQ(feet.Count(), 4u);
}

// Not a right prism, and a zero vector (whose height would divide by zero): the default search.
TEST(ExtrusionProjection, OtherExtrusionsTakeTheDefaultFeet) {
  MbPlacement3D place;
  Held<MbExtrusionSurface> flat(
      new MbExtrusionSurface(*testkit::PlaneCircle(place, 1.0), MbVector3D(0, 0, 0), true));
  const MbCartPoint3D p(2.0, 0.5, 1.0);
  SArray<MbCartPoint> feet, generic;
  flat->PointProjection(p, feet, false);
  flat->MbSurface::PointProjection(p, generic, false);
  ASSERT_EQ(feet.Count(), generic.Count());
  for (unsigned i = 0; i < feet.Count(); ++i) {
    EXPECT_TRUE(std::isfinite(feet[i].x) && std::isfinite(feet[i].y));
    EXPECT_EQ(feet[i].x, generic[i].x);
  }
  double u = 0.0, v = 0.0;
  flat->NearPointProjection(p, u, v, false);
  EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
  EXPECT_TRUE(v == 0.0 || v == 1.0);
  EXPECT_NEAR((p - testkit::At(*flat, u, v)).Length(), std::hypot(std::sqrt(4.25) - 1.0, 1.0), 1e-9);
  Held<MbExtrusionSurface> oblique(
      new MbExtrusionSurface(*testkit::PlaneCircle(place, 1.0), MbVector3D(0.5, 0, 1), true));
  feet.Flush();
  generic.Flush();
  oblique->PointProjection(p, feet, false);
  oblique->MbSurface::PointProjection(p, generic, false);
  EXPECT_EQ(feet.Count(), generic.Count());
}

// A bounded surface on an extrusion (a rectangle of its parameters): its box, from the lattice
// over the region's limits, against dense sampling of the region.
TEST(ExtrusionProjection, BoundedSurfaceBoxAgainstDenseSampling) {
  MbExtrusionSurface* basis = swept::ArcExtrusion();
  Held<MbExtrusionSurface> hold(basis);
  PArray<MbContour> contours;
  contours.Add(bounded_fixture::Polygon(bounded_fixture::Rect(0.1, 0.2, 0.8, 0.9, true)));
  Held<MbCurveBoundedSurface> b(new MbCurveBoundedSurface(*basis, contours, true));
  contours.SetOwns(false);
  EXPECT_EQ(b->GetCurvesCount(), 1);
  MbCube box;
  b->AddYourGabaritTo(box);
  MbCube dense;
  for (int i = 0; i <= 400; ++i)
    for (int j = 0; j <= 40; ++j) dense |= testkit::At(*basis, 0.1 + 0.7 * i / 400.0, 0.2 + 0.7 * j / 40.0);
  const double tol = 1e-3;
  EXPECT_LE(box.pmin.x, dense.pmin.x + tol);
  EXPECT_LE(box.pmin.y, dense.pmin.y + tol);
  EXPECT_LE(box.pmin.z, dense.pmin.z + tol);
  EXPECT_GE(box.pmax.x, dense.pmax.x - tol);
  EXPECT_GE(box.pmax.y, dense.pmax.y - tol);
  EXPECT_GE(box.pmax.z, dense.pmax.z - tol);
  testkit::ExpectPoint(box.pmin, dense.pmin, 0.05);
  testkit::ExpectPoint(box.pmax, dense.pmax, 0.05);
}

} // namespace

namespace {

// Below the bottom without ext: the foot lies on the bottom circle, found from the start at vmin.
TEST(ExtrusionProjection, BelowTheBottomTheFootLiesOnTheBottomBorder) {
  const MbPlacement3D place = swept::TiltedPlace();
  swept::Held<MbExtrusionSurface> s(swept::CircleExtrusion(place, 3.0));
  MbCartPoint3D p;
  place.PointOn(0.5, 1.0, p);
  p -= place.axisZ * 2.0;
  double u = 3.0, v = 0.5;
  EXPECT_FALSE(s->NearPointProjection(p, u, v, false));
  EXPECT_EQ(v, 0.0);
  EXPECT_NEAR(u, std::atan2(1.0, 0.5), 1e-9);
  EXPECT_NEAR((p - testkit::At(*s, u, v)).Length(), std::hypot(2.0 - std::hypot(0.5, 1.0), 2.0), 1e-9);
}

} // namespace
