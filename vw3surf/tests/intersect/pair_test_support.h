#pragma once
// What the tests of the closed-form pair routines share: a surface held for a test's life, the
// points of surfaces and 2D curves, the closed form of each surface of revolution, and the
// brute-force check of appended pairs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/containers/parray.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/elementary_surface.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/surface/surface.h"

namespace pairtest {

// A surface held for the test's life.
struct Held {
  MbSurface* s;
  explicit Held(MbSurface* surface) : s(surface) { ++s->useCount; }
  ~Held() { s->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  MbSurface& operator*() const { return *s; }
  MbSurface* operator->() const { return s; }
};

inline MbPlacement3D Frame(const MbCartPoint3D& origin, const MbVector3D& z, const MbVector3D& x,
                           bool left = false) {
  return MbPlacement3D(origin, z, x, left);
}

inline MbCartPoint3D At(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

// The point at the fraction f of the curve's parameter range.
inline MbCartPoint CurveAt(const MbCurve2D& c, double f) {
  double t = c.GetTMin() + f * (c.GetTMax() - c.GetTMin());
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

// Distance from p to the axis line of a placement, and the height along it.
inline void Cylindrical(const MbPlacement3D& pl, const MbCartPoint3D& p, double& rho, double& z) {
  MbVector3D d = p - pl.GetOrigin();
  MbVector3D n = pl.GetAxisZ();
  n.Normalize();
  z = d * n;
  rho = (d - n * z).Length();
}

// A function of space zero on the whole (unbounded) surface of revolution, from its closed form.
inline double Implicit(const MbSurface& s, const MbCartPoint3D& p) {
  const auto& e = static_cast<const MbElementarySurface&>(s);
  double rho = 0, z = 0;
  Cylindrical(e.GetPlacement(), p, rho, z);
  switch (s.IsA()) {
  case gt_CylinderSurface:
    return rho - std::fabs(s.GetRadius());
  case gt_ConeSurface: {
    // The height grows with the length of Z (a placement a host left unnormalised).
    const auto& c = static_cast<const MbConeSurface&>(s);
    const double zLength = e.GetPlacement().GetAxisZ().Length();
    return rho - std::fabs(c.GetRadius() + z / zLength * std::tan(c.GetAngle()));
  }
  case gt_SphereSurface:
    return std::hypot(rho, z) - std::fabs(s.GetRadius());
  case gt_TorusSurface: {
    const auto& t = static_cast<const MbTorusSurface&>(s);
    return std::hypot(rho - t.GetMajorRadius(), z) - t.GetMinorRadius();
  }
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// Pairs of segments or arcs: equally many, and at 100 fractions of each the two surface points
// agree within tolerance and lie on both surfaces by their closed forms (so both curves of a pair
// run the same way along one space curve).
inline void ExpectSameSpaceCurves(const MbSurface& s1, const PArray<MbCurve2D>& c1, const MbSurface& s2,
                                  const PArray<MbCurve2D>& c2, double tolerance) {
  ASSERT_EQ(c1.Count(), c2.Count());
  for (unsigned i = 0; i < c1.Count(); ++i)
    for (int j = 0; j < 100; ++j) {
      const double f = j / 99.0;
      const MbCartPoint q1 = CurveAt(*c1[i], f), q2 = CurveAt(*c2[i], f);
      ASSERT_TRUE(std::isfinite(q1.x) && std::isfinite(q1.y) && std::isfinite(q2.x) && std::isfinite(q2.y));
      const MbCartPoint3D p1 = At(s1, q1), p2 = At(s2, q2);
      EXPECT_LE((p1 - p2).Length(), tolerance) << "pair " << i << " at " << f;
      EXPECT_LE(std::fabs(Implicit(s2.GetSurface(), p1)), tolerance) << "pair " << i << " at " << f;
      EXPECT_LE(std::fabs(Implicit(s1.GetSurface(), p2)), tolerance) << "pair " << i << " at " << f;
    }
}

} // namespace pairtest
