// What the cylinder, the cone, the sphere and the torus share about their parameters: the cos/sin cache keyed
// by the angle, and the nearest foot of a point that is no number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"

namespace {

struct Shape {
  std::string name;
  std::function<MbSurface*()> make;
};

std::vector<Shape> Shapes() {
  const MbPlacement3D place(MbCartPoint3D(1, -2, 0.5), MbVector3D(0.3, 0.2, 1), MbVector3D(1, 0, -0.3),
                            false);
  return {
      {"cylinder", [place] { return new MbCylinderSurface(place, 2.0, 3.0); }},
      {"cone", [place] { return new MbConeSurface(place, 2.0, 0.4, 3.0); }},
      {"sphere", [place] { return new MbSphereSurface(place, 2.0); }},
      {"torus", [place] { return new MbTorusSurface(place, 3.0, 1.0); }},
  };
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameBits(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

TEST(RevolutionParameters, CacheGivesNoNumberForNoNumber) {
  const double nan = std::nan("");
  for (const Shape& k : Shapes()) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<MbSurface> s(k.make());
    MbCartPoint3D p;
    // A NaN after a finite angle must not reuse that angle's cosine and sine.
    s->_PointOn(0.5, 0.2, p);
    s->_PointOn(nan, 0.2, p);
    EXPECT_TRUE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    MbVector3D d;
    s->_PointOn(0.5, 0.2, p);
    s->_DeriveU(nan, 0.2, d);
    EXPECT_TRUE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z));
    // A NaN in v after a finite v (the sphere keeps a second cache for v).
    s->_PointOn(0.5, 0.2, p);
    s->_PointOn(0.5, nan, p);
    EXPECT_TRUE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    // And after a NaN, a finite angle gives its own point again.
    std::unique_ptr<MbSurface> fresh(k.make());
    MbCartPoint3D q;
    fresh->_PointOn(0.5, 0.2, q);
    s->_PointOn(0.5, 0.2, p);
    EXPECT_TRUE(SameBits(p, q));
  }
}

TEST(RevolutionParameters, FiniteAnglesKeepTheirBits) {
  // An angle within 2^-52 of the cached one reuses its cosine and sine (the point is the cached
  // angle's, to the bit); one farther away is computed afresh (the point of a new surface).
  for (const Shape& k : Shapes()) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<MbSurface> s(k.make());
    MbCartPoint3D cached, near, far, fresh;
    s->_PointOn(0.7, 0.3, cached);
    s->_PointOn(0.7 + 1e-16, 0.3, near);
    EXPECT_TRUE(SameBits(near, cached));
    s->_PointOn(0.7 + 1e-15, 0.3, far);
    std::unique_ptr<MbSurface> other(k.make());
    other->_PointOn(0.7 + 1e-15, 0.3, fresh);
    EXPECT_TRUE(SameBits(far, fresh));
    EXPECT_FALSE(SameBits(far, cached));
  }
}

TEST(RevolutionParameters, NearestFootOfNoNumberLeavesTheStart) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const MbCartPoint3D points[] = {{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}, {inf, 1, 1}, {1, -inf, 1}};
  for (const Shape& k : Shapes()) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<MbSurface> s(k.make());
    for (const MbCartPoint3D& p : points) {
      for (bool ext : {false, true}) {
        double u = 0.25, v = 0.125;
        EXPECT_FALSE(s->NearPointProjection(p, u, v, ext)) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(u, 0.25);
        EXPECT_EQ(v, 0.125);
      }
    }
    // A finite point still projects.
    double u = 0.0, v = 0.0;
    MbCartPoint3D on;
    s->PointOn(u = 1.0, v = 0.25, on);
    u = v = 0.0;
    EXPECT_TRUE(s->NearPointProjection(on, u, v, false));
    EXPECT_NEAR(u, 1.0, Math3D::paramRegion);
    EXPECT_NEAR(v, 0.25, Math3D::paramRegion);
  }
}

} // namespace
