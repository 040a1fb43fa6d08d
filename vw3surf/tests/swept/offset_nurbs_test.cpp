// The offset surface's conversion into a spline surface: every kind of basis against the offset's
// own points on a dense grid, with both signs of the distance; the exact copies of elementary
// bases, their radius refusals and placements; fresh offsets that survive the conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/composite/reparam_curve.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/nurbs_blend.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"
#include "vw3surf/tests/swept/evolution_fixture.h"
#include "vw3surf/tests/swept/lofted_fixture.h"
#include "vw3surf/tests/swept/offset_fixture.h"
#include "vw3surf/tests/swept/revolution_fixture.h"
#include "vw3surf/tests/swept/ruled_fixture.h"

namespace {

using swept::Held;

MbCartPoint3D Point(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p;
}

// The largest distance between the spline and the offset over a grid of n x n cells of the range.
double Deviation(const MbSurface& spline, const MbSurface& offset, double ua, double ub, double va, double vb,
                 int n = 24) {
  double worst = 0.0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const double u = ua + (ub - ua) * i / n, v = va + (vb - va) * j / n;
      worst = std::max(worst, Point(spline, u, v).DistanceToPoint(Point(offset, u, v)));
    }
  return worst;
}

// The largest miss of |distance| between the spline's points and their feet on the basis, over a
// grid of n x n cells: the conversions of the elementary copies and of new revolution and fillet
// surfaces follow the offset's shape, not its parameters.
double ShapeDeviation(const MbSurface& spline, const MbSurface& basis, double d, double ua, double ub,
                      double va, double vb, int n = 24) {
  double worst = 0.0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const MbCartPoint3D p = Point(spline, ua + (ub - ua) * i / n, va + (vb - va) * j / n);
      double u = ua + (ub - ua) * i / n, v = va + (vb - va) * j / n;
      basis.NearPointProjection(p, u, v, true);
      MbVector3D normal;
      basis._Normal(u, v, normal);
      const double signedDistance = (p - Point(basis, u, v)) * normal;
      worst = std::max(worst, std::fabs(signedDistance - d));
    }
  return worst;
}

// The size of the offset's points over the range: the scale of the sampling tolerance.
double Size(const MbSurface& s, double ua, double ub, double va, double vb) {
  double size = 1.0;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const MbCartPoint3D p = Point(s, ua + (ub - ua) * i / 4, va + (vb - va) * j / 4);
      size = std::max(size, std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
    }
  return size;
}

// Between the plane z = 0 and the cylinder of radius 5 about z, outside it, half way round: a
// ball of radius 2 (distances d1, d2 on the plane and the cylinder).
MbFilletSurface* DrumFillet(double d1 = 2.0, double d2 = 2.0) {
  MbPlane* floor = blend::TopPlane();
  MbCylinderSurface* drum = new MbCylinderSurface(MbPlacement3D(), 5.0, 10.0);
  return new MbFilletSurface(
      *new MbSurfaceCurve(*floor, *new MbArc(MbCartPoint(0, 0), 5.0 + d1, 0.0, M_PI, 1), true),
      *new MbSurfaceCurve(*drum, *new MbReparamCurve(*blend::Segment(0, 0.1 * d2, M_PI, 0.1 * d2), 0.0, M_PI),
                          true),
      d1, d2);
}

// The corner between the top z = 0 and the side x = 0 along y in [0, 3].
MbFilletSurface* CornerFillet(double r1, double r2) {
  return new MbFilletSurface(
      *new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(std::fabs(r2), 0, std::fabs(r2), 3), true),
      *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, std::fabs(r1), 3, std::fabs(r1)), true), r1,
      r2);
}

MbPlacement3D LeftPlace() {
  return MbPlacement3D(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), true);
}

struct Kind {
  std::string name;
  std::function<MbSurface*()> make;
  double distance;
  // Conversions of other surfaces follow the shape (checked against the basis); sampled ones the
  // offset's own parameters, within a share of the size.
  bool shape;
  // The tolerance as a share of the size: 1e-9 for exact copies, 5e-6 for the sampled shapes,
  // 5e-5 for the sampled parameters, 1e-2 for the generic conversion.
  double share;
};

std::vector<Kind> Kinds() {
  std::vector<Kind> kinds;
  for (double d : {0.5, -0.5}) {
    kinds.push_back({"plane", [] { return swept::SquarePlane(); }, d, true, 1e-9});
    kinds.push_back({"cylinder", [] { return swept::ZCylinder(10.0); }, d, true, 1e-9});
    kinds.push_back(
        {"left cylinder", [] { return new MbCylinderSurface(LeftPlace(), 3.0, 2.0); }, d, true, 1e-9});
    kinds.push_back(
        {"cone", [] { return new MbConeSurface(MbPlacement3D(), 5.0, M_PI / 6, 2.0); }, d, true, 1e-9});
    kinds.push_back(
        {"left cone", [] { return new MbConeSurface(LeftPlace(), 5.0, M_PI / 6, 2.0); }, d, true, 1e-9});
    kinds.push_back(
        {"sphere", [] { return new MbSphereSurface(MbCartPoint3D(1, 0, 0), 4.0); }, d, true, 1e-9});
    kinds.push_back({"left sphere", [] { return new MbSphereSurface(LeftPlace(), 4.0); }, d, true, 1e-9});
    kinds.push_back({"torus", [] { return new MbTorusSurface(MbPlacement3D(), 6.0, 2.0); }, d, true, 1e-9});
    kinds.push_back({"left torus", [] { return new MbTorusSurface(LeftPlace(), 6.0, 2.0); }, d, true, 1e-9});
    kinds.push_back({"extrusion", [] { return swept::CircleExtrusion(); }, d, false, 5e-5});
    kinds.push_back({"revolution", [] { return swept::ProfileRevolution(); }, d, true, 5e-6});
    kinds.push_back({"evolution",
                     [] {
                       std::unique_ptr<MbSpine> spine(swept::HelixSpine());
                       return swept::PipeAlong(*spine, 1.0);
                     },
                     d, false, 5e-5});
    kinds.push_back({"ruled", [] { return swept::TwoNurbsRuled(); }, d, false, 5e-5});
    kinds.push_back({"chamfer", [] { return blend::CornerChamfer(); }, d, false, 5e-5});
    kinds.push_back({"spline", [] { return swept::WavySpline(); }, d, false, 5e-5});
    kinds.push_back({"lofted", [] { return lofted::FiveOpen(); }, d, false, 5e-5});
    kinds.push_back({"fillet", [] { return DrumFillet(); }, d, true, 5e-6});
    kinds.push_back({"negative radius cylinder",
                     [] { return new MbCylinderSurface(-3.0, 2.0, MbPlacement3D()); }, d, true, 1e-9});
    // A rational blend has no case of its own; an oblique section (letter other than 'N') does
    // not resize: both take the generic row.
    kinds.push_back({"rational blend",
                     [] {
                       Held<MbFilletSurface> fillet(DrumFillet());
                       return new MbNurbsBlend(*fillet);
                     },
                     d, false, 1e-2});
    kinds.push_back({"elliptic cylinder",
                     [] {
                       return new MbCylinderSurface(
                           1.0, 2.0,
                           MbPlacement3D(MbVector3D(2, 0, 0), MbVector3D(0, 1, 0), MbCartPoint3D()));
                     },
                     d, false, 1e-2});
  }
  return kinds;
}

TEST(OffsetNurbs, EveryKindAgreesWithTheOffsetOnADenseGrid) {
  for (const Kind& kind : Kinds()) {
    MbSurface* basis = kind.make();
    MbOffsetSurface* s = swept::OffsetOf(basis, kind.distance);
    const double ua = s->GetUMin(), ub = s->GetUMax(), va = s->GetVMin(), vb = s->GetVMax();
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr) << kind.name << " " << kind.distance;
    EXPECT_FALSE(n->IsUClosed() || n->IsVClosed()) << kind.name;
    const double size = Size(*s, ua, ub, va, vb);
    if (kind.shape)
      EXPECT_LE(ShapeDeviation(*n, *basis, kind.distance, ua, ub, va, vb), kind.share * size)
          << kind.name << " " << kind.distance;
    else
      EXPECT_LE(Deviation(*n, *s, ua, ub, va, vb), kind.share * size) << kind.name << " " << kind.distance;
    // A fresh offset survives the conversion with its count as it was.
    EXPECT_EQ(s->GetUseCount(), 0) << kind.name;
    delete s;
  }
}

// Unequal distances: each side keeps its own distance moved by the offset's, and the new fillet
// runs between the offset's contact lines.
TEST(OffsetNurbs, AFilletOfUnequalDistancesKeepsBothSides) {
  Held<MbFilletSurface> fillet(CornerFillet(2.0, 1.0));
  for (double d : {0.5, -0.5}) {
    Held<MbOffsetSurface> s(new MbOffsetSurface(*fillet, d, true));
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr);
    const double ua = s->GetUMin(), ub = s->GetUMax();
    EXPECT_LE(Deviation(*n, *s, ua, ub, 0.0, 0.0), 1e-6);
    EXPECT_LE(Deviation(*n, *s, ua, ub, 1.0, 1.0), 1e-6);
    // Unequal distances make no ball: the new fillet is not the offset exactly, but it stays near
    // it (a radius taken as 0 for both sides lands four times farther off at d = 0.5).
    EXPECT_LE(ShapeDeviation(*n, *fillet, d, ua, ub, 0.0, 1.0), 0.1 * std::fabs(d));
    // Across, the section stays a blend of the two sides: its middle lies off both contact lines.
    const double m = (ua + ub) / 2;
    EXPECT_GT(Point(*n, m, 0.5).DistanceToPoint(Point(*s, m, 0.0)), 0.1);
    EXPECT_GT(Point(*n, m, 0.5).DistanceToPoint(Point(*s, m, 1.0)), 0.1);
  }
}

// The radius of a copy that would cross the axis or centre is refused; the cylinder of radius 10
// by 2 is the cylinder of radius 12 and the cone of 30 degrees and radius 5 by 1 has radius
// 5 + cos 30 at v = 0, its origin moved by -sin 30 along the axis.
TEST(OffsetNurbs, ElementaryCopiesAndTheirRadiusRefusals) {
  struct Refusal {
    std::function<MbSurface*()> make;
    double distance;
  };
  const std::vector<Refusal> refusals = {
      {[] { return swept::ZCylinder(3.0); }, -3.0},
      {[] { return swept::ZCylinder(3.0); }, -5.0},
      {[] { return new MbCylinderSurface(LeftPlace(), 3.0, 2.0); }, 3.0},
      {[] { return new MbSphereSurface(MbCartPoint3D(), 2.0); }, -2.0},
      {[] { return new MbSphereSurface(LeftPlace(), 2.0); }, 2.5},
      {[] { return new MbTorusSurface(MbPlacement3D(), 6.0, 2.0); }, -2.0},
  };
  for (const Refusal& r : refusals) {
    MbOffsetSurface* s = swept::OffsetOf(r.make(), r.distance);
    EXPECT_EQ(s->Nurbs(false), nullptr) << r.distance;
    EXPECT_EQ(s->GetUseCount(), 0);
    delete s;
  }
  Held<MbOffsetSurface> cylinder(swept::OffsetOf(swept::ZCylinder(10.0), 2.0));
  std::unique_ptr<MbSplineSurface> c(cylinder->Nurbs(false));
  ASSERT_NE(c, nullptr);
  for (double u : {0.3, 1.7, 4.0}) {
    const MbCartPoint3D p = Point(*c, u, 0.5);
    EXPECT_NEAR(std::hypot(p.x, p.y), 12.0, 1e-9);
  }
  Held<MbOffsetSurface> cone(swept::OffsetOf(new MbConeSurface(MbPlacement3D(), 5.0, M_PI / 6, 2.0), 1.0));
  std::unique_ptr<MbSplineSurface> k(cone->Nurbs(0.0, 2 * M_PI, 0.0, 1.0, false));
  ASSERT_NE(k, nullptr);
  // The section of the copy at v = 0 lies at height -sin 30 with radius 5 + cos 30.
  const MbCartPoint3D p = Point(*k, 0.0, 0.0);
  EXPECT_NEAR(p.z, -0.5, 1e-9);
  EXPECT_NEAR(std::hypot(p.x, p.y), 5.0 + std::cos(M_PI / 6), 1e-9);
}

// The signed setters keep the placement and limits and empty the box: a negative radius puts
// the point of u where the positive one has u + pi.
TEST(ElementaryRadius, SignedSettersKeepTheLimitsAndEmptyTheBox) {
  Held<MbCylinderSurface> cylinder(new MbCylinderSurface(MbPlacement3D(), 2.0, 3.0));
  Held<MbConeSurface> cone(new MbConeSurface(MbPlacement3D(), 2.0, M_PI / 6, 3.0));
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbCartPoint3D(), 2.0));
  struct Case {
    MbSurface* s;
    std::function<void(double)> set;
  };
  const std::vector<Case> cases = {
      {&*cylinder, [&](double r) { cylinder->SetRadius(r); }},
      {&*cone, [&](double r) { cone->SetRadius(r); }},
      {&*sphere, [&](double r) { sphere->SetRadius(r); }},
  };
  for (const Case& c : cases) {
    c.s->SetLimit(0.5, -0.25, 2.0, 0.5);
    const double limits[4] = {c.s->GetUMin(), c.s->GetUMax(), c.s->GetVMin(), c.s->GetVMax()};
    MbCube before;
    c.s->AddYourGabaritTo(before);
    const MbCartPoint3D p = Point(*c.s, 1.0, 0.25);
    c.set(-4.0);
    EXPECT_EQ(c.s->GetUMin(), limits[0]);
    EXPECT_EQ(c.s->GetUMax(), limits[1]);
    EXPECT_EQ(c.s->GetVMin(), limits[2]);
    EXPECT_EQ(c.s->GetVMax(), limits[3]);
    EXPECT_NEAR(std::fabs(c.s->GetRadius()), 4.0, 1e-15);
    MbCube after;
    c.s->AddYourGabaritTo(after);
    EXPECT_GT(after.pmax.DistanceToPoint(after.pmin), before.pmax.DistanceToPoint(before.pmin) + 1.0);
    // Back to the old radius: the same points.
    c.set(2.0);
    testkit::ExpectPoint(Point(*c.s, 1.0, 0.25), p, 1e-12);
  }
  // The cylinder's negative radius: the point of u + pi of the positive one.
  cylinder->SetRadius(-2.0);
  const MbCartPoint3D q = Point(*cylinder, 1.0, 0.25);
  cylinder->SetRadius(2.0);
  testkit::ExpectPoint(q, Point(*cylinder, 1.0 + M_PI, 0.25), 1e-12);
}

// An open basis refuses an empty range; a closed one converts a whole period.
TEST(OffsetNurbs, AnEmptyRangeIsNullOpenAndOnePeriodClosed) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(3.0), 1.0));
  EXPECT_EQ(s->Nurbs(0.0, 1.0, 0.5, 0.5, false), nullptr);
  std::unique_ptr<MbSplineSurface> turn(s->Nurbs(1.0, 1.0, 0.0, 1.0, false));
  ASSERT_NE(turn, nullptr);
  EXPECT_NEAR(turn->GetUMax() - turn->GetUMin(), 2 * M_PI, 1e-12);
}

} // namespace
