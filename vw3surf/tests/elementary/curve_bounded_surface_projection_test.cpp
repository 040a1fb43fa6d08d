// The point projection of the bounded surface: feet a period across the seam of a cylinder, the
// default search for a region without contours, the nearest point against dense sampling of the
// region, the filters of all feet, and curve images on bounded regions.
#include "vw3surf/elementary/curve_bounded_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/curve_projection.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/tests/elementary/bounded_region_fixture.h"

namespace {

using namespace bounded_fixture;

constexpr double kPi = Math::PI;

// The unit cylinder of height 1 on the default placement: (cos u, sin u, v).
MbCylinderSurface* UnitCylinder() { return new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0); }

MbCartPoint3D At(const MbSurface& s, double u, double v) {
  MbCartPoint3D q;
  s._PointOn(u, v, q);
  return q;
}

double Dist(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Even-odd rule over the loops.
bool Inside(const std::vector<Loop>& loops, const MbCartPoint& p) {
  bool in = false;
  for (const Loop& l : loops)
    for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
      if ((l[i].y > p.y) != (l[j].y > p.y) &&
          p.x < (l[j].x - l[i].x) * (p.y - l[i].y) / (l[j].y - l[i].y) + l[i].x)
        in = !in;
  return in;
}

double SegmentDistance(const MbCartPoint& p, const MbCartPoint& a, const MbCartPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double BorderDistance(const std::vector<Loop>& loops, const MbCartPoint& p) {
  double d = 1e300;
  for (const Loop& l : loops)
    for (size_t i = 0; i < l.size(); ++i) d = std::min(d, SegmentDistance(p, l[i], l[(i + 1) % l.size()]));
  return d;
}

// In the region or on its border (within the parameter region).
bool InRegion(const std::vector<Loop>& loops, const MbCartPoint& p) {
  return Inside(loops, p) || BorderDistance(loops, p) < Math3D::paramRegion;
}

// The distance from p to the region, by sampling its box at step h (the border lines included)
// and keeping the samples in the region.
double SampledDistance(const MbSurface& s, const std::vector<Loop>& loops, const MbCartPoint3D& p, double h) {
  double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
  for (const Loop& l : loops)
    for (const MbCartPoint& q : l) {
      u0 = std::min(u0, q.x);
      u1 = std::max(u1, q.x);
      v0 = std::min(v0, q.y);
      v1 = std::max(v1, q.y);
    }
  const int nu = static_cast<int>(std::ceil((u1 - u0) / h)), nv = static_cast<int>(std::ceil((v1 - v0) / h));
  double best = 1e300;
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      const MbCartPoint uv(u0 + (u1 - u0) * i / nu, v0 + (v1 - v0) * j / nv);
      if (!InRegion(loops, uv)) continue;
      best = std::min(best, Dist(p, At(s, uv.x, uv.y)));
    }
  return best;
}

} // namespace

// ---- the seam ---------------------------------------------------------------------------------

TEST(CurveBoundedSurfaceProjection, AFootAcrossTheSeamComesBackAPeriodOver) {
  Held<MbCylinderSurface> cyl(UnitCylinder());
  // One region reaches below u = 0, the other above u = 2 pi; the point's angle lies in the part
  // beyond the seam, where the cylinder answers a period away.
  struct Case {
    double u0, u1, angle, expected;
  } cases[] = {{-1.0, 1.5, -0.5, -0.5}, {5.0, Math::PI2 + 0.7, 0.3, 0.3 + Math::PI2}};
  for (const Case& k : cases) {
    Held<MbCurveBoundedSurface> s(Bounded(*cyl, {Rect(k.u0, 0.2, k.u1, 0.8, true)}));
    ASSERT_EQ(s->GetUMin(), k.u0);
    ASSERT_EQ(s->GetUMax(), k.u1);
    const MbCartPoint3D p(2.0 * std::cos(k.angle), 2.0 * std::sin(k.angle), 0.5);
    double bu = 0.0, bv = 0.0;
    ASSERT_TRUE(cyl->NearPointProjection(p, bu, bv, true));
    ASSERT_EQ(s->PointClassification(MbCartPoint(bu, bv)), -1) << k.u0;
    const double shift = k.expected - bu;
    EXPECT_NEAR(std::fabs(shift), Math::PI2, Math3D::paramRegion) << k.u0;
    for (bool ext : {false, true}) {
      double u = 0.0, v = 0.0;
      EXPECT_TRUE(s->NearPointProjection(p, u, v, ext)) << k.u0 << ext;
      EXPECT_NEAR(u, k.expected, Math3D::paramRegion) << k.u0 << ext;
      EXPECT_NEAR(v, 0.5, Math3D::paramRegion) << k.u0 << ext;
      EXPECT_EQ(s->PointClassification(MbCartPoint(u, v)), 1);
    }
  }
}

TEST(CurveBoundedSurfaceProjection, AllFeetAreKeptToTheRegionWithTheirPeriodCopies) {
  Held<MbCylinderSurface> cyl(UnitCylinder());
  Held<MbCurveBoundedSurface> s(Bounded(*cyl, {Rect(-1.0, 0.2, 1.5, 0.8, true)}));
  const MbCartPoint3D p(2.0 * std::cos(-0.5), 2.0 * std::sin(-0.5), 0.5);
  // With ext the basis's feet as they are: the near one at 2 pi - 0.5, the far one at pi - 0.5.
  SArray<MbCartPoint> all;
  s->PointProjection(p, all, true);
  ASSERT_EQ(all.Count(), 2u);
  EXPECT_NEAR(all[0].x, Math::PI2 - 0.5, Math3D::paramRegion);
  EXPECT_NEAR(all[1].x, kPi - 0.5, Math3D::paramRegion);
  // Without: the near foot's copy a period down replaces it, the far one (and its copy) lie
  // outside. Entries held before are filtered too: the one outside goes, the one inside stays.
  SArray<MbCartPoint> kept;
  kept.Add(MbCartPoint(0.0, 0.5));
  kept.Add(MbCartPoint(3.0, 0.5));
  s->PointProjection(p, kept, false);
  ASSERT_EQ(kept.Count(), 2u);
  EXPECT_EQ(kept[0].x, 0.0);
  EXPECT_NEAR(kept[1].x, -0.5, Math3D::paramRegion);
  EXPECT_NEAR(kept[1].y, 0.5, Math3D::paramRegion);
}

TEST(CurveBoundedSurfaceProjection, MeetingPointsOutsideTheRegionAreRemoved) {
  Held<MbPlane> plane(new MbPlane());
  const std::vector<Loop> loops = {Rect(0, 0, 4, 3, true), Rect(1, 1, 2, 2, false)};
  Held<MbCurveBoundedSurface> s(Bounded(*plane, loops));
  struct Case {
    MbCartPoint3D p;
    size_t withoutExt;
  } cases[] = {{{0.5, 0.5, 2.0}, 1}, {{1.5, 1.5, 2.0}, 0}, {{5.0, 1.0, 2.0}, 0}};
  for (const Case& k : cases) {
    MbVector3D down(0.0, 0.0, -3.0);
    SArray<MbCartPoint> ext, trimmed;
    s->DirectPointProjection(k.p, down, ext, true);
    s->DirectPointProjection(k.p, down, trimmed, false);
    ASSERT_EQ(ext.Count(), 1u);
    EXPECT_NEAR(ext[0].x, k.p.x, Math3D::paramRegion);
    EXPECT_NEAR(ext[0].y, k.p.y, Math3D::paramRegion);
    EXPECT_EQ(trimmed.Count(), k.withoutExt) << k.p.x;
    // The nearest meeting point reaches the filter through the virtual call.
    double u = -7.0, v = -7.0;
    EXPECT_EQ(s->NearDirectPointProjection(k.p, down, u, v, false), k.withoutExt == 1) << k.p.x;
    EXPECT_EQ(down.z, -3.0);
  }
}

// ---- without contours -------------------------------------------------------------------------

TEST(CurveBoundedSurfaceProjection, WithoutContoursTheDefaultSearchAnswersWithTheCallersExt) {
  Held<MbPlane> plane(new MbPlane());
  MbCurveBoundedSurface s(*plane, 0.0, 1.0, 0.0, 1.0);
  ASSERT_EQ(s.GetCurvesCount(), 0);
  // The plane's foot (2, 0.5) lies beyond the limits, the default search stops on the border.
  const MbCartPoint3D p(2.0, 0.5, 1.0);
  double u = 0.3, v = 0.3, du = 0.3, dv = 0.3;
  const bool got = s.NearPointProjection(p, u, v, false);
  const bool expected = s.MbSurface::NearPointProjection(p, du, dv, false);
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(got);
  EXPECT_EQ(u, du);
  EXPECT_EQ(v, dv);
  EXPECT_NEAR(u, 1.0, Math3D::paramRegion);
  EXPECT_NEAR(v, 0.5, Math3D::paramRegion);
  // Inside the limits the plane's foot stands.
  EXPECT_TRUE(s.NearPointProjection(MbCartPoint3D(0.25, 0.75, -1.0), u, v, false));
  EXPECT_NEAR(u, 0.25, Math3D::paramRegion);
  EXPECT_NEAR(v, 0.75, Math3D::paramRegion);
  // With ext the plane's foot beyond the limits is the answer.
  EXPECT_TRUE(s.NearPointProjection(p, u, v, true));
  EXPECT_NEAR(u, 2.0, Math3D::paramRegion);
}

// ---- the nearest point against sampling -------------------------------------------------------

TEST(CurveBoundedSurfaceProjection, NearestPointAgreesWithDenseSampling) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCylinderSurface> cyl(UnitCylinder());
  const std::vector<Loop> holed = {Rect(0, 0, 4, 3, true), Rect(1, 1, 2.5, 2, false)};
  const std::vector<Loop> band = {Rect(-1.0, 0.2, 1.5, 0.8, true)};
  Held<MbCurveBoundedSurface> onPlane(Bounded(*plane, holed));
  Held<MbCurveBoundedSurface> onCylinder(Bounded(*cyl, band));
  struct Case {
    const MbCurveBoundedSurface* s;
    const std::vector<Loop>* loops;
    bool cylinder;
  } cases[] = {{onPlane.obj, &holed, false}, {onCylinder.obj, &band, true}};
  // Sampling step; every region point lies within h / sqrt(2) (times the unit derivatives) of a
  // sample, so the sampled distance exceeds the true one by less than h.
  const double h = 0.01;
  std::mt19937 rng(54);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Case& k : cases) {
    int inside = 0, border = 0;
    for (int n = 0; n < 40; ++n) {
      MbCartPoint3D p;
      if (k.cylinder) {
        // Off the axis, inside and outside the cylinder, all round it, below, in and above the band.
        const double rho = 0.2 + 2.3 * unit(rng), angle = Math::PI2 * unit(rng), z = -0.5 + 2.0 * unit(rng);
        p = MbCartPoint3D(rho * std::cos(angle), rho * std::sin(angle), z);
      } else {
        p = MbCartPoint3D(-1.0 + 6.0 * unit(rng), -1.0 + 5.0 * unit(rng), -1.0 + 2.0 * unit(rng));
      }
      double u = 0.0, v = 0.0;
      const bool ok = k.s->NearPointProjection(p, u, v, false);
      ok ? ++inside : ++border;
      EXPECT_TRUE(InRegion(*k.loops, MbCartPoint(u, v))) << n << " " << u << " " << v;
      const double d = Dist(p, At(*k.s, u, v));
      const double sampled = SampledDistance(*k.s, *k.loops, p, h);
      EXPECT_LE(d, sampled + Math3D::metricRegion) << n;
      EXPECT_GE(d, sampled - h) << n;
    }
    // Both paths were taken: feet inside the region and nearest border points.
    EXPECT_GT(inside, 0);
    EXPECT_GT(border, 0);
  }
}

TEST(CurveBoundedSurfaceProjection, BeyondTheRegionTheNearestBorderPointAnswersFalse) {
  // A point whose plane foot lies beyond the corner (2, 2) of the region; a contour without
  // segments (first or last) has no point to offer and does not stand in the way.
  Held<MbPlane> plane(new MbPlane());
  for (bool emptyFirst : {false, true}) {
    Held<MbCurveBoundedSurface> s(Bounded(*plane, {Rect(2, 2, 3, 3, true)}));
    s->AddCurve(*new MbContourOnSurface(*plane));
    if (emptyFirst) s->ReplaceCurve(1);
    ASSERT_EQ(s->GetCurvesCount(), 2);
    double u = 0.0, v = 0.0;
    EXPECT_FALSE(s->NearPointProjection(MbCartPoint3D(0.1, 0.1, 1.0), u, v, false)) << emptyFirst;
    EXPECT_NEAR(u, 2.0, Math3D::paramRegion) << emptyFirst;
    EXPECT_NEAR(v, 2.0, Math3D::paramRegion) << emptyFirst;
    // A point over the region has its foot.
    EXPECT_TRUE(s->NearPointProjection(MbCartPoint3D(2.5, 2.25, 1.0), u, v, false)) << emptyFirst;
    EXPECT_NEAR(u, 2.5, Math3D::paramRegion);
    EXPECT_NEAR(v, 2.25, Math3D::paramRegion);
  }
}

// ---- curve images -----------------------------------------------------------------------------

TEST(CurveBoundedSurfaceProjection, ACurveInAPlaneRegionHasItsImageWithinTheSag) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(Bounded(*plane, {Rect(0, 0, 4, 3, true), Rect(1.5, 1.2, 2.5, 1.8, false)}));
  // The circle of radius 1 about (2, 1.5, 0) runs round the hole inside the outer border.
  std::unique_ptr<TestHelix3D> circle(new TestHelix3D(1.0, 0.0, 0.0, Math::PI2));
  circle->Move(MbVector3D(2.0, 1.5, 0.0));
  auto offCircle = [](const MbCartPoint3D& q) {
    return std::hypot(std::hypot(q.x - 2.0, q.y - 1.5) - 1.0, q.z);
  };
  for (double sag : {0.01, 0.001}) {
    std::unique_ptr<MbCurve2D> image(CurveProjection(*s, *circle, 0.0, Math::PI2, sag, nullptr));
    ASSERT_NE(image, nullptr) << sag;
    const int n = 400;
    for (int i = 0; i <= n; ++i) {
      double t = image->GetTMin() + (image->GetTMax() - image->GetTMin()) * i / n;
      MbCartPoint uv;
      image->PointOn(t, uv);
      EXPECT_EQ(s->PointClassification(uv), 1) << sag << " " << i;
      EXPECT_LE(offCircle(At(*s, uv.x, uv.y)), sag) << sag << " " << i;
    }
    // The sampled walk on the bounded surface itself: every foot on the circle, the chords
    // within the sag.
    SArray<MbCartPoint> points;
    ASSERT_TRUE(CurveProjectionPoints(*s, *circle, nullptr, 0.0, Math::PI2, sag, points)) << sag;
    ASSERT_GT(points.Count(), 2u);
    for (unsigned i = 0; i < points.Count(); ++i) {
      EXPECT_LE(offCircle(At(*s, points[i].x, points[i].y)), Math3D::metricRegion) << sag << " " << i;
      if (i == 0) continue;
      const MbCartPoint mid((points[i].x + points[i - 1].x) / 2, (points[i].y + points[i - 1].y) / 2);
      EXPECT_LE(offCircle(At(*s, mid.x, mid.y)), sag) << sag << " " << i;
    }
  }
}

TEST(CurveBoundedSurfaceProjection, ACircleAcrossTheSeamOfARegionProjectsIntoTheRegion) {
  Held<MbCylinderSurface> cyl(UnitCylinder());
  Held<MbCurveBoundedSurface> s(Bounded(*cyl, {Rect(-1.0, 0.2, 1.5, 0.8, true)}));
  // The circle (cos t, sin t, 0.5) from t = -0.8 to 1.2 crosses the cylinder's seam inside the region.
  std::unique_ptr<TestHelix3D> circle(new TestHelix3D(1.0, 0.0, -0.8, 1.2));
  circle->Move(MbVector3D(0.0, 0.0, 0.5));
  std::unique_ptr<MbCurve2D> image(CurveProjection(*s, *circle, -0.8, 1.2, Math3D::deviateSag, nullptr));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->IsA(), mt_LineSegment);
  const auto& seg = static_cast<const MbLineSegment&>(*image);
  EXPECT_NEAR(seg.GetPoint1().x, -0.8, Math3D::paramPrecision);
  EXPECT_NEAR(seg.GetPoint2().x, 1.2, Math3D::paramPrecision);
  EXPECT_NEAR(seg.GetPoint1().y, 0.5, Math3D::paramPrecision);
  // The region takes the whole image as one piece.
  PArray<MbSurfaceCurve> pieces;
  ProjectCurveOnSurface(*s, *circle, Math3D::deviateSag, pieces, nullptr);
  ASSERT_EQ(pieces.Count(), 1u);
  const MbSurfaceCurve& piece = *pieces[0];
  for (int k = 0; k <= 10; ++k) {
    double t = piece.GetTMin() + (piece.GetTMax() - piece.GetTMin()) * k / 10.0;
    MbCartPoint3D q;
    piece.PointOn(t, q);
    EXPECT_LE(std::hypot(std::hypot(q.x, q.y) - 1.0, q.z - 0.5), Math3D::metricRegion) << k;
  }
}
