// The point projection defaults of the surface interface: the Newton foot, all feet, the nearest
// foot with its border fallback, the projection along a direction, and the point tests built on
// them, against closed forms and dense sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "testkit/spline_surfaces.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_projection.h"
#include "vw3surf/tests/surface/surface_projection_fixture.h"

namespace {

using namespace surface_projection_test;

// A plane that counts the evaluations of its point.
class CountingPlane : public MbPlane {
public:
  using MbPlane::MbPlane;
  using MbPlane::PointOn;
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override {
    ++points;
    MbPlane::PointOn(u, v, p);
  }
  mutable int points = 0;
};

double Distance(const MbSurface& s, double u, double v, const MbCartPoint3D& p) {
  MbCartPoint3D q;
  s._PointOn(u, v, q);
  return q.DistanceToPoint(p);
}

// ---- the Newton foot ------------------------------------------------------------------------

TEST(SurfaceProjectionNewton, PlaneTakesOneUndampedStep) {
  CountingPlane plane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(0, 2, 0));
  // Far from the start and beyond the limits: a damped search would need many steps.
  const MbCartPoint3D p(1.5, -1.25, 3.0);
  double u = -2.0, v = 2.0;
  EXPECT_EQ(plane.PointProjectionNewton(p, 8, u, v, true), 1);
  EXPECT_NEAR(u, 1.5, Math3D::paramEpsilon);
  EXPECT_NEAR(v, -1.25, Math3D::paramEpsilon);
  // The extending forms: the correcting point is never asked for.
  EXPECT_EQ(plane.points, 0);
  u = -2.0;
  v = 2.0;
  EXPECT_EQ(plane.PointProjectionNewton(p, 8, u, v, false), 1);
  EXPECT_EQ(plane.points, 2); // the step, then the evaluation that finds it small
  EXPECT_NEAR(u, 1.5, Math3D::paramEpsilon);
}

TEST(SurfaceProjectionNewton, PoleStartWithZeroDeterminant) {
  // Both first derivatives vanish at the apex: the system is singular there.
  ConeCap cap(4, 4, 1.0, 2, 0.0, 2.0 * kPi, 1.0, true);
  const MbCartPoint3D apex = At(cap, 1.0, 0.0);
  double u = 1.0, v = 0.0;
  EXPECT_EQ(cap.PointProjectionNewton(apex, 8, u, v, false), 1);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(v, 0.0);
  // Away from the apex the singular start fails and restores the start.
  EXPECT_EQ(cap.PointProjectionNewton(MbCartPoint3D(0.3, 0.2, 0.5), 8, u, v, false), -1);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(v, 0.0);
}

TEST(SurfaceProjectionNewton, ClosedFormFeet) {
  // The paraboloid z = a (u^2 + v^2): a point on the axis below the centre of curvature 1 / (2a)
  // has its foot at the vertex; the tube's foot lies on the radius through the point.
  Paraboloid par(4, 4, 0.5, 0.5, 0.0, -2.0, 2.0, -2.0, 2.0);
  double u = 0.4, v = -0.3;
  EXPECT_EQ(par.PointProjectionNewton(MbCartPoint3D(0, 0, 0.6), 8, u, v, false), 1);
  EXPECT_NEAR(u, 0.0, 10 * Math3D::paramEpsilon);
  EXPECT_NEAR(v, 0.0, 10 * Math3D::paramEpsilon);
  Tube tube(8, 4, 1.5, 0.0, 0.0, -1.0, 1.0);
  u = 0.7;
  v = 0.1;
  const MbCartPoint3D q(2.5 * std::cos(1.0), 2.5 * std::sin(1.0), 0.25);
  EXPECT_EQ(tube.PointProjectionNewton(q, 8, u, v, false), 1);
  EXPECT_NEAR(u, 1.0, 10 * Math3D::paramEpsilon);
  EXPECT_NEAR(v, 0.25, 10 * Math3D::paramEpsilon);
  EXPECT_NEAR(Distance(tube, u, v, q), 1.0, Math3D::metricEpsilon);
}

// ---- all feet -------------------------------------------------------------------------------

TEST(SurfaceProjectionAll, EveryFootIsStationaryAndTheNearestIsAmongThem) {
  struct Case {
    std::string name;
    const MbSurface* s;
    double spread; // points within this box around the surface
  };
  Paraboloid par(6, 6, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5);
  Tube tube(12, 4, 1.0, 0.2, 0.1, -1.0, 1.0);
  ConeCap cap(8, 4, 1.2, 1, 0.0, 2.0 * kPi, 1.0, true);
  const std::vector<Case> cases = {{"paraboloid", &par, 1.5}, {"tube", &tube, 1.5}, {"cone", &cap, 1.2}};
  Draws draw(3 * 60, 7);
  for (const Case& c : cases) {
    int missed = 0;
    for (int k = 0; k < 60; ++k) {
      // A point at a drawn parameter pair, moved along the normal: its nearest point is a foot
      // inside the rectangle when the move is small.
      double u = draw.Next(c.s->GetUMin(), c.s->GetUMax()), v = draw.Next(c.s->GetVMin(), c.s->GetVMax());
      const double h = draw.Next(-0.3, 0.3);
      MbVector3D n;
      c.s->_Normal(u, v, n);
      const MbCartPoint3D p = At(*c.s, u, v) + n * h;
      SArray<MbCartPoint> feet;
      c.s->PointProjection(p, feet, false);
      double best = 1e300;
      for (const MbCartPoint& f : feet) {
        MbVector3D su, sv;
        c.s->_DeriveU(f.x, f.y, su);
        c.s->_DeriveV(f.x, f.y, sv);
        MbCartPoint3D q;
        c.s->_PointOn(f.x, f.y, q);
        const MbVector3D r = q - p;
        // A foot: p - S is normal to the surface (or the foot lies on a border line).
        const bool border =
            f.x == c.s->GetUMin() || f.x == c.s->GetUMax() || f.y == c.s->GetVMin() || f.y == c.s->GetVMax();
        if (!border) {
          EXPECT_NEAR(r * su, 0.0, Math3D::metricPrecision) << c.name << " " << k;
          EXPECT_NEAR(r * sv, 0.0, Math3D::metricPrecision) << c.name << " " << k;
        }
        EXPECT_GE(f.x, c.s->GetUMin() - Math3D::paramRegion) << c.name;
        EXPECT_LE(f.x, c.s->GetUMax()) << c.name;
        best = std::min(best, r.Length());
      }
      const Reference ref = DenseNearest(*c.s, p);
      if (!(best <= ref.dist + Math3D::metricPrecision)) ++missed;
    }
    EXPECT_EQ(missed, 0) << c.name;
  }
}

TEST(SurfaceProjectionAll, TubeFeetLieOnTheRadiusBothWays) {
  // A straight tube: the feet of a point off the axis are on its radius, near and far side.
  Tube tube(12, 4, 1.0, 0.0, 0.0, -1.0, 1.0);
  for (double rho : {0.4, 1.6, 2.5})
    for (double theta : {0.3, 2.0, 4.4}) {
      SArray<MbCartPoint> feet;
      tube.PointProjection(MbCartPoint3D(rho * std::cos(theta), rho * std::sin(theta), 0.35), feet, false);
      ASSERT_EQ(feet.Count(), 2u) << rho << " " << theta;
      const double far = std::fmod(theta + kPi, 2.0 * kPi);
      for (const MbCartPoint& f : feet) {
        EXPECT_NEAR(f.y, 0.35, 10 * Math3D::paramEpsilon);
        EXPECT_TRUE(std::fabs(f.x - theta) < 10 * Math3D::paramEpsilon ||
                    std::fabs(f.x - far) < 10 * Math3D::paramEpsilon)
            << f.x;
      }
    }
}

TEST(SurfaceProjectionAll, SecondCallAddsNothing) {
  Tube tube(12, 4, 1.0, 0.0, 0.2, -1.0, 1.0);
  const MbCartPoint3D p(0.3, 0.2, 0.1);
  SArray<MbCartPoint> feet;
  tube.PointProjection(p, feet, false);
  const unsigned first = feet.Count();
  EXPECT_GE(first, 2u); // the near side and the far side of the tube
  tube.PointProjection(p, feet, false);
  EXPECT_EQ(feet.Count(), first);
}

TEST(SurfaceProjectionAll, ExtendedSearchWalksEveryNodeWhenTheSignTestFindsNone) {
  // A flat patch: the foot of p lies beyond both borders, where no node's sign test looks.
  Paraboloid flat(1, 1, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  const MbCartPoint3D p(5.0, 4.0, 1.0);
  SArray<MbCartPoint> feet;
  flat.PointProjection(p, feet, false);
  EXPECT_EQ(feet.Count(), 0u);
  flat.PointProjection(p, feet, true);
  ASSERT_EQ(feet.Count(), 1u);
  EXPECT_NEAR(feet[0].x, 5.0, Math3D::paramRegion);
  EXPECT_NEAR(feet[0].y, 4.0, Math3D::paramRegion);
}

TEST(SurfaceProjectionAll, SeamWrapAndSnapToBound) {
  Tube tube(12, 4, 1.0, 0.0, 0.0, -1.0, 1.0);
  // A point just before the seam angle: the foot comes back inside [0, 2 pi).
  const double a = -0.1 * tube.GetURegion();
  SArray<MbCartPoint> feet;
  tube.PointProjection(MbCartPoint3D(2.0 * std::cos(a), 2.0 * std::sin(a), 0.3), feet, false);
  ASSERT_GE(feet.Count(), 1u);
  for (const MbCartPoint& f : feet) {
    EXPECT_GE(f.x, 0.0);
    EXPECT_LT(f.x, 2.0 * kPi);
  }
  // A foot within the region of vmin is stored at vmin itself.
  SArray<MbCartPoint> snapped;
  const double dv = 0.3 * tube.GetVRegion();
  tube.PointProjection(MbCartPoint3D(2.0, 0.0, -1.0 + dv), snapped, true);
  bool found = false;
  for (const MbCartPoint& f : snapped)
    if (std::fabs(f.x) < 1e-6) {
      EXPECT_EQ(f.y, -1.0);
      found = true;
    }
  EXPECT_TRUE(found);
}

// ---- the nearest foot -----------------------------------------------------------------------

TEST(SurfaceProjectionNearest, MatchesDenseReferenceOnRandomPoints) {
  struct Case {
    std::string name;
    const MbSurface* s;
  };
  Paraboloid par(6, 6, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5);
  Paraboloid saddle(3, 3, 1.0, -1.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  Tube tube(12, 4, 1.0, 0.2, 0.1, -1.0, 1.0);
  ConeCap cap(8, 4, 1.2, 1, 0.0, 2.0 * kPi, 1.0, true);
  MbPlane plane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(0, 2, 1));
  const std::vector<Case> cases = {
      {"paraboloid", &par}, {"saddle", &saddle}, {"tube", &tube}, {"cone", &cap}, {"plane", &plane}};
  Draws draw(4 * 200 * cases.size(), 11);
  for (const Case& c : cases) {
    int wrong = 0, trueButFar = 0;
    for (int k = 0; k < 200; ++k) {
      double u0 = draw.Next(c.s->GetUMin(), c.s->GetUMax()), v0 = draw.Next(c.s->GetVMin(), c.s->GetVMax());
      const double h = draw.Next(-1.0, 1.0);
      MbVector3D n;
      c.s->_Normal(u0, v0, n);
      const MbCartPoint3D p = At(*c.s, u0, v0) + n * h;
      double u = c.s->GetUMin(), v = c.s->GetVMin();
      const bool ok = c.s->NearPointProjection(p, u, v, false);
      const double d = At(*c.s, u, v).DistanceToPoint(p);
      const Reference ref = DenseNearest(*c.s, p);
      // A foot within a few hundredths of the apex lies where no start of the grid leads.
      if (c.s == &cap && ref.v < 0.05) continue;
      if (d > ref.dist + Math3D::metricPrecision) {
        ++wrong;
        if (ok) ++trueButFar;
      }
    }
    // Every answer is the nearest point, true or not (a point whose nearest point lies on a border
    // is no foot, and false).
    EXPECT_EQ(trueButFar, 0) << c.name;
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(SurfaceProjectionNearest, FootBeyondTheBorderFallsBackOnTheSides) {
  Paraboloid flat(2, 2, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  const MbCartPoint3D p(2.0, 0.4, 1.0);
  double u = 0.0, v = 0.0;
  EXPECT_FALSE(flat.NearPointProjection(p, u, v, false));
  EXPECT_NEAR(u, 1.0, Math3D::paramEpsilon);
  EXPECT_NEAR(v, 0.4, Math3D::paramRegion);
  // Extended, the foot beyond the border is found.
  EXPECT_TRUE(flat.NearPointProjection(p, u, v, true));
  EXPECT_NEAR(u, 2.0, Math3D::paramRegion);
  EXPECT_NEAR(v, 0.4, Math3D::paramRegion);
}

TEST(SurfaceProjectionNearest, PointOnTheSurfaceIsTrue) {
  Tube tube(12, 4, 1.0, 0.2, 0.1, -1.0, 1.0);
  const MbCartPoint3D p = At(tube, 2.0, 0.5);
  double u = 0.0, v = 0.0;
  EXPECT_TRUE(tube.NearPointProjection(p, u, v, false));
  EXPECT_NEAR(u, 2.0, Math3D::paramRegion);
  EXPECT_NEAR(v, 0.5, Math3D::paramRegion);
}

TEST(SurfaceProjectionNearest, BorderSidesAndIsoLineFeet) {
  // z = u^2 + v^2 over [-1, 1]^2 and p above the middle of side 2 (u = 1): the foot on that
  // side is where the v line through it is nearest, v = 0.
  Paraboloid par(4, 4, 1.0, 1.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  const MbCartPoint3D p(1.5, 0.0, 1.0);
  double u = 7.0, v = 7.0;
  const double d = BorderPointProjection(par, 2, p, u, v);
  EXPECT_EQ(u, 1.0);
  EXPECT_NEAR(v, 0.0, Math3D::paramRegion);
  EXPECT_NEAR(d, p.DistanceToPoint(MbCartPoint3D(1.0, 0.0, 1.0)), Math3D::metricRegion);
  // Side 1 (v = -1): the u line z = u^2 + 1 through (u, -1); the foot of p on it.
  u = v = 7.0;
  BorderPointProjection(par, 1, p, u, v);
  EXPECT_EQ(v, -1.0);
  MbVector3D pu;
  par._DeriveU(u, v, pu);
  EXPECT_NEAR((At(par, u, v) - p) * pu, 0.0, Math3D::metricRegion);

  // The one-parameter refinement moves only its own parameter.
  u = 0.2;
  v = 0.5;
  EXPECT_EQ(IsoLinePointProjectionNewton(par, MbCartPoint3D(0.0, 0.0, 3.0), true, 8, u, v), 1);
  EXPECT_EQ(u, 0.2);
  // A singular line (flat along v, p at its height): g' = |Pv|^2 > 0, still converges in one step.
  Paraboloid flat(2, 2, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  u = 0.5;
  v = 0.1;
  EXPECT_EQ(IsoLinePointProjectionNewton(flat, MbCartPoint3D(0.5, 0.7, 0.0), true, 8, u, v), 1);
  EXPECT_NEAR(v, 0.7, Math3D::paramEpsilon);
}

TEST(SurfaceProjectionNearest, NoBorderFootLeavesTheParametersAlone) {
  // The distance along side 1 grows monotonically: no sign change, no search.
  Paraboloid flat(2, 2, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  double u = 7.0, v = 7.0;
  EXPECT_EQ(BorderPointProjection(flat, 1, MbCartPoint3D(-3.0, 0.5, 0.0), u, v), detail::kInfinitelyFar);
  EXPECT_EQ(u, 7.0);
  EXPECT_EQ(v, 7.0);
}

// ---- along a direction ----------------------------------------------------------------------

TEST(SurfaceProjectionDirect, LineMeetsTheSurfaceWhereTheClosedFormSays) {
  Paraboloid par(6, 6, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5);
  // A vertical line meets the graph straight below p.
  MbVector3D down(0.0, 0.0, -2.0);
  const MbVector3D keep = down;
  SArray<MbCartPoint> hits;
  par.DirectPointProjection(MbCartPoint3D(0.7, -0.2, 5.0), down, hits, false);
  EXPECT_EQ(down, keep);
  ASSERT_EQ(hits.Count(), 1u);
  EXPECT_NEAR(hits[0].x, 0.7, Math3D::paramRegion);
  EXPECT_NEAR(hits[0].y, -0.2, Math3D::paramRegion);

  // A line across the tube through its axis meets it twice; the nearer meeting wins.
  Tube tube(12, 4, 1.0, 0.0, 0.0, -1.0, 1.0);
  MbVector3D across(-1.0, 0.0, 0.0);
  SArray<MbCartPoint> two;
  tube.DirectPointProjection(MbCartPoint3D(3.0, 0.0, 0.25), across, two, false);
  EXPECT_EQ(two.Count(), 2u);
  double u = 9.0, v = 9.0;
  EXPECT_TRUE(tube.NearDirectPointProjection(MbCartPoint3D(3.0, 0.0, 0.25), across, u, v, false));
  EXPECT_NEAR(u, 0.0, Math3D::paramRegion);
  EXPECT_NEAR(v, 0.25, Math3D::paramRegion);
  // A line that misses: false, untouched.
  u = v = 9.0;
  MbVector3D along(0.0, 1.0, 0.0);
  EXPECT_FALSE(tube.NearDirectPointProjection(MbCartPoint3D(3.0, 0.0, 0.25), along, u, v, false));
  EXPECT_EQ(u, 9.0);
  EXPECT_EQ(v, 9.0);
}

TEST(SurfaceProjectionDirect, RandomLinesAgainstTheClosedForm) {
  // z = a u^2 + b v^2 + c u v met by p + t d: a quadratic in t; every simple root inside the
  // rectangle, away from its border, is found, and nothing else.
  const double a = 0.6, b = -0.4, c = 0.3;
  Paraboloid par(6, 6, a, b, c, -1.5, 1.5, -1.5, 1.5);
  Draws draw(6 * 150, 41);
  int checked = 0;
  for (int k = 0; k < 150; ++k) {
    const MbCartPoint3D o(draw.Next(-1.5, 1.5), draw.Next(-1.5, 1.5), draw.Next(-1.0, 1.0));
    MbVector3D d(draw.Next(-1, 1), draw.Next(-1, 1), draw.Next(-1, 1));
    if (d.Length() < 0.2) continue;
    d.Normalize();
    const double A = -(a * d.x * d.x + b * d.y * d.y + c * d.x * d.y);
    const double B = d.z - (2 * a * o.x * d.x + 2 * b * o.y * d.y + c * (o.x * d.y + o.y * d.x));
    const double C = o.z - (a * o.x * o.x + b * o.y * o.y + c * o.x * o.y);
    std::vector<double> roots;
    if (!QuadraticRoots(A, B, C, -1e6, 1e6, 0.0, roots)) continue;
    std::vector<MbCartPoint> inside;
    bool nearBorder = false;
    for (double t : roots) {
      const double x = o.x + t * d.x, y = o.y + t * d.y;
      if (std::fabs(std::fabs(x) - 1.5) < 0.02 || std::fabs(std::fabs(y) - 1.5) < 0.02) nearBorder = true;
      if (std::fabs(x) < 1.5 && std::fabs(y) < 1.5) inside.emplace_back(x, y);
    }
    if (nearBorder) continue;
    ++checked;
    SArray<MbCartPoint> hits;
    par.DirectPointProjection(o, d, hits, false);
    EXPECT_EQ(hits.Count(), inside.size()) << k;
    for (const MbCartPoint& q : inside) {
      bool found = false;
      for (const MbCartPoint& h : hits)
        if (std::fabs(h.x - q.x) < 1e-6 && std::fabs(h.y - q.y) < 1e-6) found = true;
      EXPECT_TRUE(found) << k;
    }
  }
  EXPECT_GT(checked, 80);
}

TEST(SurfaceProjectionDirect, PlaneStepsAreNotBounded) {
  // A line almost along the plane meets it far beyond its limits: one unbounded step there.
  MbPlane plane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  MbVector3D d(1.0, 0.0, -1e-4);
  double u = 0.0, v = 0.0, t = 0.0;
  EXPECT_EQ(plane.DirectPointProjectionNewton(MbCartPoint3D(0.0, 0.5, 1.0), d, 8, u, v, t, true), 1);
  EXPECT_NEAR(u, 1e4, 1e4 * Math3D::paramEpsilon);
  EXPECT_NEAR(v, 0.5, Math3D::paramEpsilon);
  EXPECT_NEAR(t, 1e4, 1e4 * Math3D::paramEpsilon);
  // The paraboloid's steps are bounded: the same meeting point far away is refused.
  Paraboloid flat(2, 2, 0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  u = v = t = 0.0;
  EXPECT_EQ(flat.DirectPointProjectionNewton(MbCartPoint3D(0.0, 0.5, 1.0), d, 8, u, v, t, true), -1);
  EXPECT_EQ(u, 0.0);
  EXPECT_EQ(v, 0.0);
}

TEST(SurfaceProjectionDirect, ZeroDirectionFindsOnlyThePointItself) {
  Paraboloid par(4, 4, 0.5, 0.5, 0.0, -1.0, 1.0, -1.0, 1.0);
  MbVector3D zero(0.0, 0.0, 0.0);
  SArray<MbCartPoint> hits;
  par.DirectPointProjection(MbCartPoint3D(0.3, 0.3, 2.0), zero, hits, false);
  EXPECT_EQ(hits.Count(), 0u);
  // p on a grid node of the surface: that start lies on p.
  par.DirectPointProjection(At(par, 0.5, -0.5), zero, hits, false);
  ASSERT_EQ(hits.Count(), 1u);
  EXPECT_NEAR(hits[0].x, 0.5, Math3D::paramRegion);
  EXPECT_NEAR(hits[0].y, -0.5, Math3D::paramRegion);
}

// ---- the kept start grid --------------------------------------------------------------------

// A paraboloid that counts the evaluations of its correcting point.
class CountingParaboloid : public Paraboloid {
public:
  using Paraboloid::Paraboloid;
  using Paraboloid::PointOn;
  CountingParaboloid* Duplicate() const override { return new CountingParaboloid(*this); }
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override {
    ++points;
    Paraboloid::PointOn(u, v, p);
  }
  mutable int points = 0;
};

TEST(SurfaceProjectionGrid, KeptBetweenCallsAndRebuiltAfterAChange) {
  CountingParaboloid s(6, 6, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5);
  const MbCartPoint3D p(0.3, 0.2, 1.0);
  double u = 0, v = 0;
  s.NearPointProjection(p, u, v, false);
  const int first = s.points;
  s.points = 0;
  s.NearPointProjection(p, u, v, false);
  // The 49 nodes are not evaluated again.
  EXPECT_LE(s.points, first - 49);
  // Moved, it evaluates as much as a fresh copy does.
  s.Move(MbVector3D(1, 0, 0));
  std::unique_ptr<CountingParaboloid> fresh(static_cast<CountingParaboloid*>(s.Duplicate()));
  s.points = 0;
  fresh->points = 0;
  s.NearPointProjection(p, u, v, false);
  fresh->NearPointProjection(p, u, v, false);
  EXPECT_EQ(s.points, fresh->points);
}

TEST(SurfaceProjectionGrid, AFineLatticeIsKeptToo) {
  // 100 x 100 intervals: 10,201 nodes, a lattice that every projection once built anew.
  CountingParaboloid s(100, 100, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5);
  const MbCartPoint3D p(0.3, 0.2, 1.0);
  double u = 0, v = 0;
  s.NearPointProjection(p, u, v, false);
  const int first = s.points;
  s.points = 0;
  s.NearPointProjection(p, u, v, false);
  EXPECT_LE(s.points, first - 101 * 101);
}

// Each modifying operation of each class: projecting after it gives what a fresh duplicate gives.
TEST(SurfaceProjectionGrid, EveryChangeOfShapeIsSeen) {
  struct Change {
    std::string name;
    void (*apply)(MbSurface& s, const MbSurface& other);
  };
  MbMatrix3D turn;
  const std::vector<Change> changes = {
      {"Move", [](MbSurface& s, const MbSurface&) { s.Move(MbVector3D(0.7, -0.4, 0.9)); }},
      {"Transform",
       [](MbSurface& s, const MbSurface&) {
         MbMatrix3D m;
         m.el[0][0] = 1.5;
         m.el[3][1] = 0.5;
         s.Transform(m);
       }},
      {"Rotate",
       [](MbSurface& s, const MbSurface&) {
         s.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 2.0);
       }},
      {"SetEqual", [](MbSurface& s, const MbSurface& other) { s.SetEqual(other); }},
      {"Refresh", [](MbSurface& s, const MbSurface&) { s.Refresh(); }},
  };
  struct Shape {
    std::string name;
    MbSurface* s;
    MbSurface* other;
  };
  Paraboloid par(6, 6, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5),
      par2(6, 6, -0.5, 0.4, 0.0, -1.5, 1.5, -1.5, 1.5);
  Tube tube(12, 4, 1.0, 0.2, 0.1, -1.0, 1.0), tube2(12, 4, 0.6, 0.0, 0.3, -1.0, 1.0);
  ConeCap cap(8, 4, 1.2, 1, 0.0, 2.0 * kPi, 1.0, true), cap2(8, 4, 0.7, 2, 0.0, 2.0 * kPi, 1.0, true);
  MbPlane plane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(0, 2, 1));
  MbPlane plane2(MbCartPoint3D(0, 1, 0), MbCartPoint3D(0, 0, 2), MbCartPoint3D(2, 0, 0));
  const std::vector<Shape> shapes = {{"paraboloid", &par, &par2},
                                     {"tube", &tube, &tube2},
                                     {"cone", &cap, &cap2},
                                     {"plane", &plane, &plane2}};
  const std::vector<MbCartPoint3D> points = {MbCartPoint3D(0.3, 0.2, 1.0), MbCartPoint3D(-0.8, 0.5, -0.4),
                                             MbCartPoint3D(1.1, -0.9, 0.3)};
  for (const Shape& sh : shapes)
    for (const Change& ch : changes) {
      std::unique_ptr<MbSurface> s(sh.s->Duplicate());
      // Fill the kept grid, both parts.
      for (const MbCartPoint3D& p : points) {
        double u = 0, v = 0;
        s->NearPointProjection(p, u, v, false);
        SArray<MbCartPoint> feet;
        s->PointProjection(p, feet, false);
      }
      ch.apply(*s, *sh.other);
      std::unique_ptr<MbSurface> fresh(s->Duplicate());
      for (const MbCartPoint3D& p : points) {
        double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
        EXPECT_EQ(s->NearPointProjection(p, u1, v1, false), fresh->NearPointProjection(p, u2, v2, false))
            << sh.name << " " << ch.name;
        EXPECT_EQ(u1, u2) << sh.name << " " << ch.name;
        EXPECT_EQ(v1, v2) << sh.name << " " << ch.name;
        SArray<MbCartPoint> f1, f2;
        s->PointProjection(p, f1, false);
        fresh->PointProjection(p, f2, false);
        ASSERT_EQ(f1.Count(), f2.Count()) << sh.name << " " << ch.name;
        for (unsigned k = 0; k < f1.Count(); ++k) {
          EXPECT_EQ(f1[k].x, f2[k].x) << sh.name << " " << ch.name;
          EXPECT_EQ(f1[k].y, f2[k].y) << sh.name << " " << ch.name;
        }
      }
    }
  // The plane's limits.
  std::unique_ptr<MbPlane> s(plane.Duplicate());
  double u = 0, v = 0;
  s->NearPointProjection(points[0], u, v, false);
  s->SetLimit(-0.5, -0.5, 3.0, 0.5);
  std::unique_ptr<MbPlane> fresh(s->Duplicate());
  double u2 = 0, v2 = 0;
  s->NearPointProjection(points[2], u, v, false);
  fresh->NearPointProjection(points[2], u2, v2, false);
  EXPECT_EQ(u, u2);
  EXPECT_EQ(v, v2);
}

// The last answers are given again for the same point under the same shape: no node is evaluated
// a second time, and the answers are those of the search.
TEST(SurfaceProjectionMemo, TheSamePointIsAnsweredAgainWithoutASearch) {
  CountingParaboloid s(6, 6, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5);
  const MbCartPoint3D p(0.3, 0.2, 1.0), q(-0.7, 0.4, -0.2);
  for (const bool ext : {false, true}) {
    double u1 = s.GetUMin(), v1 = s.GetVMin();
    const bool ok1 = s.NearPointProjection(p, u1, v1, ext);
    s.points = 0;
    double u2 = s.GetUMin(), v2 = s.GetVMin();
    EXPECT_EQ(s.NearPointProjection(p, u2, v2, ext), ok1);
    EXPECT_EQ(s.points, 0);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(v1, v2);
    SArray<MbCartPoint> f1, f2;
    s.PointProjection(p, f1, ext);
    s.points = 0;
    s.PointProjection(p, f2, ext);
    EXPECT_EQ(s.points, 0);
    ASSERT_EQ(f1.Count(), f2.Count());
    for (unsigned k = 0; k < f1.Count(); ++k) {
      EXPECT_EQ(f1[k].x, f2[k].x);
      EXPECT_EQ(f1[k].y, f2[k].y);
    }
  }
  // Another point or a list that holds feet already: a search, as a fresh copy's. Another start
  // gives the answer again: the nodes, all at finite distances, decide it.
  std::unique_ptr<CountingParaboloid> fresh(static_cast<CountingParaboloid*>(s.Duplicate()));
  s.points = 0;
  double u = s.GetUMin(), v = s.GetVMin(), uf = u, vf = v;
  EXPECT_EQ(s.NearPointProjection(q, u, v, false), fresh->NearPointProjection(q, uf, vf, false));
  EXPECT_GT(s.points, 0);
  EXPECT_EQ(u, uf);
  EXPECT_EQ(v, vf);
  s.points = 0;
  double us = 0.1, vs = 0.2, ufs = 0.1, vfs = 0.2;
  EXPECT_EQ(s.NearPointProjection(q, us, vs, false), fresh->NearPointProjection(q, ufs, vfs, false));
  EXPECT_EQ(s.points, 0);
  EXPECT_EQ(us, ufs);
  EXPECT_EQ(vs, vfs);
  SArray<MbCartPoint> held, heldFresh;
  held.Add(MbCartPoint(0.25, -0.5));
  heldFresh.Add(MbCartPoint(0.25, -0.5));
  s.points = 0;
  s.PointProjection(p, held, false);
  EXPECT_GT(s.points, 0);
  fresh->PointProjection(p, heldFresh, false);
  ASSERT_EQ(held.Count(), heldFresh.Count());
  for (unsigned k = 0; k < held.Count(); ++k) {
    EXPECT_EQ(held[k].x, heldFresh[k].x);
    EXPECT_EQ(held[k].y, heldFresh[k].y);
  }
}

// A spline surface of seeded random heights: its nodes come from rows shared by the lattice.
std::unique_ptr<MbSplineSurface> RandomSpline(int pu, int pv, int rows, int cols, bool rational,
                                              uint64_t seed) {
  Draws draw(size_t(rows) * size_t(cols) * 2, seed);
  std::vector<std::vector<MbCartPoint3D>> net(static_cast<size_t>(rows));
  std::vector<std::vector<double>> w;
  if (rational) w.assign(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      net[size_t(j)].push_back(MbCartPoint3D(i, j, draw.Next(-0.8, 0.8)));
      const double weight = draw.Next(0.5, 2.0);
      if (rational) w[size_t(j)][size_t(i)] = weight;
    }
  return std::unique_ptr<MbSplineSurface>(testkit::MakeSplineSurface(pu, pv, false, false, net, w,
                                                                     testkit::ClampedUnitKnots(cols, pu),
                                                                     testkit::ClampedUnitKnots(rows, pv)));
}

// On seeded random spline surfaces of mixed and equal orders the nearest point is the one dense
// sampling finds, and the grid's nodes are the points of PointOn, bit for bit.
TEST(SurfaceProjectionNearest, SplineSurfacesMatchDenseSampling) {
  struct Case {
    int pu, pv, rows, cols;
    bool rational;
  };
  const Case cases[] = {{4, 3, 5, 6, false}, {3, 3, 6, 6, true}, {2, 2, 4, 5, false}, {4, 4, 7, 7, true}};
  uint64_t seed = 41;
  for (const Case& c : cases) {
    auto s = RandomSpline(c.pu, c.pv, c.rows, c.cols, c.rational, seed++);
    const std::string name = std::to_string(c.pu) + " x " + std::to_string(c.pv);
    const detail::StartGrid grid(*s, false);
    std::vector<MbCartPoint3D> nodes;
    detail::GridPoints(*s, grid, nodes);
    ASSERT_EQ(nodes.size(), size_t(grid.Nodes())) << name;
    size_t k = 0;
    grid.ForEach([&](double u, double v) {
      const MbCartPoint3D q = At(*s, u, v);
      EXPECT_TRUE(nodes[k].x == q.x && nodes[k].y == q.y && nodes[k].z == q.z) << name << " node " << k;
      ++k;
    });
    Draws draw(3 * 30, seed++);
    int wrong = 0;
    for (int m = 0; m < 30; ++m) {
      const MbCartPoint3D p(draw.Next(-0.5, c.cols - 0.5), draw.Next(-0.5, c.rows - 0.5),
                            draw.Next(-1.5, 1.5));
      double u = s->GetUMin(), v = s->GetVMin();
      s->NearPointProjection(p, u, v, false);
      const Reference ref = DenseNearest(*s, p);
      if (At(*s, u, v).DistanceToPoint(p) > ref.dist + Math3D::metricPrecision) ++wrong;
      // Asked again, the same answer.
      double u2 = s->GetUMin(), v2 = s->GetVMin();
      s->NearPointProjection(p, u2, v2, false);
      EXPECT_TRUE(u2 == u && v2 == v) << name;
    }
    EXPECT_EQ(wrong, 0) << name;
  }
}

// ---- the point tests on the real projection ---------------------------------------------------

TEST(SurfacePointTestsOnProjection, DistanceAndIncidence) {
  Tube tube(12, 4, 1.0, 0.0, 0.0, -1.0, 1.0);
  for (double rho : {0.25, 0.9, 1.7, 3.0}) {
    const MbCartPoint3D p(rho * std::cos(2.0), rho * std::sin(2.0), 0.3);
    EXPECT_NEAR(tube.DistanceToPoint(p), std::fabs(rho - 1.0), Math3D::metricRegion) << rho;
  }
  EXPECT_TRUE(tube.IsPointOn(At(tube, 4.0, -0.7)));
  EXPECT_TRUE(tube.IsPointOn(At(tube, 0.0, 1.0)));
  EXPECT_FALSE(tube.IsPointOn(MbCartPoint3D(1.0 + 10 * Math3D::metricRegion, 0.0, 0.0)));
  // Beyond a border the nearest point is on it: the distance from there, never on the surface.
  const MbCartPoint3D beyond(1.0, 0.0, 1.5);
  EXPECT_NEAR(tube.DistanceToPoint(beyond), 0.5, Math3D::metricRegion);
  EXPECT_FALSE(tube.IsPointOn(beyond));
}

} // namespace
