// The exact spline forms of the cylinder, cone and sphere: the NURBS surface evaluated against the
// analytic surface at many parameters (on the surface everywhere, equal at the knots, equal in v
// for the ruled forms), its ranges, and the refused intervals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

const double kPi = Math::PI;
const double k2Pi = Math::PI2;
// a rational evaluation of a few terms keeps the points to some units of the last place of 10
const double kOnSurface = 100.0 * Math3D::lengthEpsilon;

MbPlacement3D Axes(const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y, const MbVector3D& z) {
  MbPlacement3D p;
  p.origin = o;
  p.axisX = x;
  p.axisY = y;
  p.axisZ = z;
  p.left = ((x | y) * z) < 0.0;
  return p;
}

MbPlacement3D Round() { return MbPlacement3D(); }

MbPlacement3D Turned() {
  const MbVector3D z = MbVector3D(1, 2, 2) / 3.0;
  const MbVector3D x = MbVector3D(2, -2, 1) / 3.0;
  return Axes(MbCartPoint3D(1, -2, 3), x, z | x, z);
}

// Distance of q from the surface by a truth of its own kind: the implicit equation of a round
// surface on the placement pl (unit orthogonal axes).
double RadialGap(const MbPlacement3D& pl, const MbCartPoint3D& q, double rho) {
  const MbVector3D w = q - pl.origin;
  const double h = w * pl.axisZ;
  return std::fabs((w - pl.axisZ * h).Length() - std::fabs(rho));
}

struct Case {
  std::string name;
  std::function<MbSurface*()> make;
  double ua, ub, va, vb;
  // the distance of a point from the analytic surface, independent of the NURBS
  std::function<double(const MbSurface&, const MbCartPoint3D&)> gap;
  bool ruled; // points at a u knot agree with the surface at every v
};

double CylinderGap(const MbSurface& s, const MbCartPoint3D& q) {
  const auto& c = static_cast<const MbCylinderSurface&>(s);
  return RadialGap(c.GetPlacement(), q, c.GetRadius());
}

double ConeGap(const MbSurface& s, const MbCartPoint3D& q) {
  const auto& c = static_cast<const MbConeSurface&>(s);
  const MbPlacement3D& pl = c.GetPlacement();
  const double z = (q - pl.origin) * pl.axisZ; // unit axes: v = z / h
  return RadialGap(pl, q, c.GetRadius() + std::tan(c.GetAngle()) * z);
}

double SphereGap(const MbSurface& s, const MbCartPoint3D& q) {
  const auto& sp = static_cast<const MbSphereSurface&>(s);
  return std::fabs((q - sp.GetPlacement().origin).Length() - std::fabs(sp.GetRadius()));
}

// The elliptic oblique cylinder has no implicit equation at hand: its own projection gives the foot.
double FootGap(const MbSurface& s, const MbCartPoint3D& q) {
  double u = 0.0, v = 0.0;
  s.NearPointProjection(q, u, v, true);
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p.DistanceToPoint(q);
}

std::vector<Case> Cases() {
  return {
      {"closed cylinder", [] { return new MbCylinderSurface(Round(), 1.5, 2.0); }, 0.0, k2Pi, 0.0, 1.0,
       CylinderGap, true},
      {"turned piece of cylinder", [] { return new MbCylinderSurface(Turned(), 0.7, 3.0); }, 0.3, 2.4, -0.5,
       0.8, CylinderGap, true},
      {"negative radius cylinder", [] { return new MbCylinderSurface(Round(), -2.0, 1.0); }, 0.0, k2Pi, 0.0,
       1.0, CylinderGap, true},
      {"elliptic oblique cylinder",
       [] {
         return new MbCylinderSurface(Axes(MbCartPoint3D(0, 1, 0), MbVector3D(2, 0, 0), MbVector3D(0, 1, 0),
                                           MbVector3D(0.3, 0.2, 1.0)),
                                      1.0, 1.0);
       },
       0.0, k2Pi, 0.0, 1.0, FootGap, true},
      {"cone", [] { return new MbConeSurface(Round(), 1.0, kPi / 6, 1.0); }, 0.0, k2Pi, 0.0, 1.0, ConeGap,
       true},
      {"cone across the apex", [] { return new MbConeSurface(Turned(), 1.0, kPi / 4, 1.0); }, 0.5, 4.0, -2.0,
       1.0, ConeGap, true},
      {"whole sphere", [] { return new MbSphereSurface(Round(), 1.5); }, 0.0, k2Pi, -kPi / 2, kPi / 2,
       SphereGap, false},
      {"turned zone", [] { return new MbSphereSurface(Turned(), 2.0); }, 1.0, 3.5, -0.4, 1.1, SphereGap,
       false},
      {"negative radius sphere", [] { return new MbSphereSurface(Round(), -2.0); }, 0.0, k2Pi, -kPi / 2,
       kPi / 2, SphereGap, false},
  };
}

TEST(RevolutionNurbs, LiesOnTheSurfaceAndAgreesAtTheKnots) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MbSurface> s(c.make());
    s->SetLimit(c.ua, c.va, c.ub, c.vb);
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(c.ua, c.ub, c.va, c.vb, false));
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->GetUMin(), c.ua, Math3D::paramEpsilon);
    EXPECT_NEAR(n->GetUMax(), c.ub, Math3D::paramEpsilon);
    EXPECT_NEAR(n->GetVMin(), c.va, Math3D::paramEpsilon);
    EXPECT_NEAR(n->GetVMax(), c.vb, Math3D::paramEpsilon);
    // everywhere on the surface
    const int k = 23;
    for (int i = 0; i <= k; ++i)
      for (int j = 0; j <= k; ++j) {
        const double u = c.ua + (c.ub - c.ua) * i / k, v = c.va + (c.vb - c.va) * j / k;
        MbCartPoint3D q;
        n->_PointOn(u, v, q);
        EXPECT_LT(c.gap(*s, q), kOnSurface) << u << " " << v;
      }
    // at the joints of the sections the parameters are the surface's own
    const SArray<double>& uk = n->GetUKnots();
    const SArray<double>& vk = n->GetVKnots();
    std::vector<double> vs;
    if (c.ruled)
      for (int j = 0; j <= 7; ++j) vs.push_back(c.va + (c.vb - c.va) * j / 7);
    else
      for (unsigned j = 0; j < vk.Count(); ++j) vs.push_back(vk[j]);
    for (unsigned i = 0; i < uk.Count(); ++i)
      for (double v : vs) {
        MbCartPoint3D q, p;
        n->_PointOn(uk[i], v, q);
        s->_PointOn(uk[i], v, p);
        testkit::ExpectPoint(q, p, kOnSurface);
      }
  }
}

TEST(RevolutionNurbs, WholeFormFollowsTheLimits) {
  MbConeSurface cone(1.0, kPi / 4, 2.0, Round(), -1.0, 1.0);
  std::unique_ptr<MbSplineSurface> n(cone.Nurbs(false));
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(n->GetVMin(), -1.0, Math3D::paramEpsilon);
  EXPECT_NEAR(n->GetVMax(), 1.0, Math3D::paramEpsilon);
  MbCartPoint3D apex, q;
  cone._PointOn(0.0, -0.5, apex); // rho(-0.5) = 1 - 2 (0.5) = 0
  n->_PointOn(1.0, -0.5, q);
  testkit::ExpectPoint(q, apex, kOnSurface);

  MbCylinderSurface cyl(Round(), 1.0, 2.0);
  std::unique_ptr<MbSplineSurface> c(cyl.Nurbs(false));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetVDegree(), 2); // order 2: degree 1 in v
  const SArray<double>& vk = c->GetVKnots();
  ASSERT_EQ(vk.Count(), 4u);
  EXPECT_EQ(vk[0], 0.0);
  EXPECT_EQ(vk[1], 0.0);
  EXPECT_EQ(vk[2], 1.0);
  EXPECT_EQ(vk[3], 1.0);
  // rows differing by h Z
  MbCartPoint3D a, b;
  c->_PointOn(0.7, 0.0, a);
  c->_PointOn(0.7, 1.0, b);
  testkit::ExpectVector(b - a, MbVector3D(0, 0, 2.0), kOnSurface);
}

TEST(RevolutionNurbs, RefusesShortIntervalsOfOpenDirections) {
  const double shortSpan = 0.5 * Math3D::paramRegion;
  MbCylinderSurface cyl(Round(), 1.0, 2.0);
  MbConeSurface cone(Round(), 1.0, kPi / 6, 1.0);
  MbSphereSurface sphere(Round(), 1.0);
  EXPECT_EQ(cyl.Nurbs(0.0, k2Pi, 0.3, 0.3 + shortSpan, false), nullptr);
  EXPECT_EQ(cyl.Nurbs(0.0, k2Pi, 0.5, 0.2, false), nullptr);
  EXPECT_EQ(cone.Nurbs(0.0, k2Pi, 0.3, 0.3 + shortSpan, false), nullptr);
  EXPECT_EQ(sphere.Nurbs(0.0, k2Pi, 0.3, 0.3 + shortSpan, false), nullptr);
  // an open u range (a piece) refuses a short u interval too
  MbCylinderSurface piece(Round(), 1.0, 2.0);
  piece.SetLimit(0.0, 0.0, 1.0, 1.0);
  EXPECT_EQ(piece.Nurbs(0.5, 0.5, 0.0, 1.0, false), nullptr);
}

TEST(RevolutionNurbs, ClosedDirectionLengthensAShortInterval) {
  // ua = ub on a closed surface: the end moves on by a whole turn
  std::vector<std::unique_ptr<MbSurface>> all;
  all.emplace_back(new MbCylinderSurface(Round(), 1.0, 2.0));
  all.emplace_back(new MbConeSurface(Round(), 1.0, kPi / 6, 1.0));
  all.emplace_back(new MbSphereSurface(Round(), 1.0));
  for (auto& s : all) {
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(1.0, 1.0, 0.0, 0.5, false));
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->GetUMin(), 1.0, Math3D::paramEpsilon);
    EXPECT_NEAR(n->GetUMax(), 1.0 + k2Pi, Math3D::paramEpsilon);
    MbCartPoint3D a, b;
    n->_PointOn(1.0, 0.25, a);
    n->_PointOn(1.0 + k2Pi, 0.25, b);
    testkit::ExpectPoint(a, b, kOnSurface);
  }
}

} // namespace
