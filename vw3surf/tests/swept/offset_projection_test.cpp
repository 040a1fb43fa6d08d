// The offset's point projections: the nearest foot against a dense reference on offsets of a
// plane, a cylinder (both sides) and the spline fixture, the answer that is true only on the
// surface, the border and corner candidates, and the filter of all feet.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/containers/sarray.h"
#include "testkit/expect3d.h"
#include "testkit/surface_samples.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/tests/surface/surface_projection_fixture.h"
#include "vw3surf/tests/swept/offset_fixture.h"

namespace {

using surface_projection_test::DenseNearest;
// The point by the correcting form.
const auto Point = surface_projection_test::At;
using swept::Held;

struct ProjectionCase {
  const char* name;
  MbSurface* (*make)();
  double distance;
};

const ProjectionCase kCases[] = {
    {"plane", []() -> MbSurface* { return swept::SquarePlane(); }, 1.0},
    {"cylinder out", []() -> MbSurface* { return swept::ZCylinder(3.0); }, 1.25},
    {"cylinder in", []() -> MbSurface* { return swept::ZCylinder(3.0); }, -1.25},
    {"spline", []() -> MbSurface* { return swept::WavySpline(); }, 0.5},
    {"spline below", []() -> MbSurface* { return swept::WavySpline(); }, -0.5},
};

// Points within distance 1 of the offset: never farther than the dense reference, which is an
// upper bound close to the true distance.
TEST(OffsetProjection, TheNearestFootIsNeverFartherThanADenseReference) {
  for (const ProjectionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Held<MbOffsetSurface> s(swept::OffsetOf(c.make(), c.distance));
    for (const MbCartPoint3D& p : testkit::PointsNearSurface(*s, 24, 5)) {
      double u = 0.0, v = 0.0;
      s->NearPointProjection(p, u, v, false);
      EXPECT_GE(u, s->GetUMin());
      EXPECT_LE(u, s->GetUMax());
      EXPECT_GE(v, s->GetVMin());
      EXPECT_LE(v, s->GetVMax());
      const double got = p.DistanceToPoint(Point(*s, u, v));
      const double reference = DenseNearest(*s, p, 80).dist;
      EXPECT_LE(got, reference + Math3D::metricRegion) << p.x << " " << p.y << " " << p.z;
    }
  }
}

TEST(OffsetProjection, TrueOnlyForAPointOnTheSurface) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::WavySpline(), 0.5));
  for (const MbCartPoint& uv : {MbCartPoint(0.3, 0.4), MbCartPoint(0.8, 0.15), MbCartPoint(0.5, 0.5)}) {
    const MbCartPoint3D on = Point(*s, uv.x, uv.y);
    double u = 0.0, v = 0.0;
    EXPECT_TRUE(s->NearPointProjection(on, u, v, false));
    testkit::ExpectPoint(Point(*s, u, v), on, 1e-7);
    MbVector3D n;
    s->_Normal(uv.x, uv.y, n);
    const MbCartPoint3D off = on + n * 0.2;
    u = 0.0, v = 0.0;
    EXPECT_FALSE(s->NearPointProjection(off, u, v, false));
    EXPECT_NEAR(Point(*s, u, v).DistanceToPoint(off), 0.2, 1e-7);
    // With ext the answer is whether a search succeeded.
    u = 0.0, v = 0.0;
    EXPECT_TRUE(s->NearPointProjection(off, u, v, true));
    EXPECT_NEAR(Point(*s, u, v).DistanceToPoint(off), 0.2, 1e-7);
  }
}

// The lower half of a cylinder of radius 1, offset by 1.5 against its normal, across the axis: the
// offset is the upper half circle of radius 0.5. The only foot of a point near the axis lies at the
// bottom; the side border is nearer.
TEST(OffsetProjection, ABorderNearerThanTheBasisFootWins) {
  MbCylinderSurface* c = swept::ZCylinder(1.0);
  c->SetLimit(M_PI, 0.0, 2.0 * M_PI, 1.0);
  Held<MbOffsetSurface> s(swept::OffsetOf(c, -1.5));
  const double bottom = 1.5 * M_PI;
  MbVector3D n;
  s->_Normal(bottom, 0.5, n);
  ASSERT_LT(n.y, -0.9); // away from the axis
  testkit::ExpectPoint(Point(*s, bottom, 0.5), MbCartPoint3D(0.0, 0.5, 0.5 * 4.0), 1e-12);
  const MbCartPoint3D p(0.0, -0.2, 2.0);
  const MbCartPoint3D side = Point(*s, M_PI, 0.5);
  testkit::ExpectPoint(side, MbCartPoint3D(0.5, 0.0, 2.0), 1e-12);
  double u = bottom, v = 0.5;
  EXPECT_FALSE(s->NearPointProjection(p, u, v, false));
  const double got = Point(*s, u, v).DistanceToPoint(p);
  EXPECT_LE(got, side.DistanceToPoint(p) + 1e-9);
  EXPECT_LT(got, 0.7 - 0.1); // nearer than the offset point over the basis foot
  EXPECT_LE(got, DenseNearest(*s, p, 120).dist + Math3D::metricRegion);
}

// All feet are the basis's; without ext those farther than the parameter region outside an open
// range go, those within it stay.
TEST(OffsetProjection, TheFilterKeepsFeetWithinTheRegionOfTheRange) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::SquarePlane(), 1.0));
  s->SetLimit(0.0, 0.0, 1.0, 1.0);
  struct Foot {
    double x, y;
    bool kept;
  };
  const Foot feet[] = {{0.5, 0.5, true},
                       {1.0 + 0.5 * Math3D::paramRegion, 0.5, true},
                       {-0.5 * Math3D::paramRegion, 0.5, true},
                       {1.0 + 4.0 * Math3D::paramRegion, 0.5, false},
                       {0.5, 1.001, false},
                       {1.5, 0.5, false}};
  for (const Foot& f : feet) {
    const MbCartPoint3D p(f.x, f.y, 3.0);
    SArray<MbCartPoint> result;
    result.Add(MbCartPoint(-7.0, -7.0)); // an entry of the caller's stays
    s->PointProjection(p, result, false);
    ASSERT_EQ(result.Count(), f.kept ? 2u : 1u) << f.x << " " << f.y;
    EXPECT_EQ(result[0].x, -7.0);
    if (f.kept) {
      EXPECT_NEAR(result[1].x, f.x, 1e-12);
      EXPECT_NEAR(result[1].y, f.y, 1e-12);
    }
    result.Flush();
    s->PointProjection(p, result, true);
    EXPECT_EQ(result.Count(), 1u);
  }
  // A closed direction keeps every foot: the cylinder's feet in u are never removed.
  Held<MbOffsetSurface> c(swept::OffsetOf(swept::ZCylinder(3.0), 1.0));
  SArray<MbCartPoint> all, ext;
  c->PointProjection(MbCartPoint3D(1.0, 0.5, 0.5), all, false);
  c->GetBasisSurface().PointProjection(MbCartPoint3D(1.0, 0.5, 0.5), ext, true);
  EXPECT_EQ(all.Count(), ext.Count());
}

} // namespace
