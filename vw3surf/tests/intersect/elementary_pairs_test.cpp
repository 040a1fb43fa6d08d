// The closed-form elementary pairs: the seam shift on cylinders, tori and bounded cylinders; the
// meridians against the surfaces' own points; the parallels of coaxial pairs against closed forms
// and a dense scan of the meridians; cones with parallel axes against brute-force sampling of both
// cones; the contract (false leaves the lists alone, lists never cleared, curves paired) and the
// degenerate inputs (equal half-angles, apex samples, non-finite placements).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/elementary_pairs.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

constexpr double kPi = 3.141592653589793;

using pairtest::At;
using pairtest::CurveAt;
using pairtest::Cylindrical;
using pairtest::Frame;
using pairtest::Held;
using pairtest::Implicit;

// Every pair: equally many, and at 100 parameters of each (or at the vertices of polylines) the two
// surface points agree, and each lies on both surfaces by their closed forms.
void ExpectPaired(const MbSurface& s1, const PArray<MbCurve2D>& c1, const MbSurface& s2,
                  const PArray<MbCurve2D>& c2, double tolerance) {
  ASSERT_EQ(c1.Count(), c2.Count());
  for (unsigned i = 0; i < c1.Count(); ++i) {
    const bool poly = c1[i]->IsA() == mt_Polyline;
    if (poly) {
      ASSERT_EQ(c1[i]->GetTMax(), c2[i]->GetTMax());
    }
    const int n = poly ? static_cast<int>(c1[i]->GetTMax()) : 99;
    for (int j = 0; j <= n; ++j) {
      const double f = n == 0 ? 0.0 : static_cast<double>(j) / n;
      MbCartPoint q1 = CurveAt(*c1[i], f), q2 = CurveAt(*c2[i], f);
      ASSERT_TRUE(std::isfinite(q1.x) && std::isfinite(q1.y) && std::isfinite(q2.x) && std::isfinite(q2.y));
      MbCartPoint3D p1 = At(s1, q1), p2 = At(s2, q2);
      EXPECT_LE((p1 - p2).Length(), tolerance) << "pair " << i << " at " << f;
      EXPECT_LE(std::fabs(Implicit(s2.GetSurface(), p1)), tolerance);
      EXPECT_LE(std::fabs(Implicit(s1.GetSurface(), p2)), tolerance);
    }
  }
}

struct Parallel {
  double rho, z;
};

// The parallels (radius and height about surface 1's axis) of segment pairs.
std::vector<Parallel> Parallels(const MbSurface& s1, const PArray<MbCurve2D>& c1) {
  std::vector<Parallel> out;
  const auto& e = static_cast<const MbElementarySurface&>(s1.GetSurface());
  for (unsigned i = 0; i < c1.Count(); ++i) {
    Parallel p{};
    Cylindrical(e.GetPlacement(), At(s1, CurveAt(*c1[i], 0.3)), p.rho, p.z);
    out.push_back(p);
  }
  return out;
}

// Brute force: the sign changes of surface 2's closed form along surface 1's meridian u = 0
// (dense in v), refined by bisection; only where the point lies in surface 2's v range.
std::vector<Parallel> ScanMeridian(const MbSurface& s1, const MbSurface& s2) {
  std::vector<Parallel> out;
  const int n = 20000;
  const double va = s1.GetVMin(), vb = s1.GetVMax();
  auto g = [&](double v) { return Implicit(s2, At(s1, MbCartPoint(0.0, v))); };
  double prev = g(va);
  for (int i = 1; i <= n; ++i) {
    double v0 = va + (vb - va) * (i - 1) / n, v1 = va + (vb - va) * i / n;
    double cur = g(v1);
    if ((prev < 0) != (cur < 0)) {
      double a = v0, b = v1, ga = prev;
      for (int k = 0; k < 60; ++k) {
        double m = 0.5 * (a + b), gm = g(m);
        if ((gm < 0) == (ga < 0)) {
          a = m;
          ga = gm;
        } else {
          b = m;
        }
      }
      MbCartPoint3D p = At(s1, MbCartPoint(0.0, 0.5 * (a + b)));
      double u2 = 0, v2 = 0;
      s2.NearPointProjection(p, u2, v2, true);
      if (v2 > s2.GetVMin() - 1e-9 && v2 < s2.GetVMax() + 1e-9 && std::fabs(Implicit(s2, p)) < 1e-9) {
        Parallel q{};
        Cylindrical(static_cast<const MbElementarySurface&>(s1).GetPlacement(), p, q.rho, q.z);
        out.push_back(q);
      }
    }
    prev = cur;
  }
  return out;
}

void ExpectSameParallels(std::vector<Parallel> found, std::vector<Parallel> truth, double tolerance) {
  auto byZ = [](const Parallel& a, const Parallel& b) { return a.z < b.z || (a.z == b.z && a.rho < b.rho); };
  std::sort(found.begin(), found.end(), byZ);
  std::sort(truth.begin(), truth.end(), byZ);
  ASSERT_EQ(found.size(), truth.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_NEAR(found[i].rho, truth[i].rho, tolerance);
    EXPECT_NEAR(found[i].z, truth[i].z, tolerance);
  }
}

// ---- CommonInterval ------------------------------------------------------------------------

TEST(CommonInterval, IntersectsOrderedIntervals) {
  struct Case {
    double a1, a2, b1, b2, lo, hi;
    bool common;
  } cases[] = {
      {0, 2, 1, 3, 1, 2, true},  {2, 0, 3, 1, 1, 2, true},  {0, 1, 1, 2, 1, 1, false},
      {0, 1, 2, 3, 2, 1, false}, {-1, 5, 0, 2, 0, 2, true}, {3, 3, 0, 5, 3, 3, false},
  };
  for (const Case& c : cases) {
    double lo = 0, hi = 0;
    EXPECT_EQ(CommonInterval(c.a1, c.a2, c.b1, c.b2, lo, hi), c.common);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

// ---- ElementaryPairDomains -----------------------------------------------------------------

TEST(ElementaryPairDomains, CylinderSeamAgainstPlaneThroughAxis) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  // The plane through the axis along X: X (1, 0, 0), Y (0, 0, 1), normal (0, -1, 0), opposite to
  // the cylinder's u derivative at u = 0.
  Held plane(new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 0, 0), MbCartPoint3D(0, 0, 5)));
  const double pu = cyl->GetUMax() - cyl->GetUMin();
  struct Case {
    double u;
    int orientation;
    double du;
  } cases[] = {
      {0.0, 1, pu},       // lower seam, normal against Su: one period up
      {2 * kPi, 1, 0.0},  // upper seam, normal against -Su: stays
      {0.0, -1, 0.0},     // reversed normal along Su: stays
      {2 * kPi, -1, -pu}, // upper seam, reversed normal along -Su... against -Su: one period down
      {1e-9, 1, pu},      // within the seam tolerance
      {1.0, 1, 0.0},      // away from the seam
  };
  for (const Case& c : cases) {
    MbCartPoint3D p = At(*cyl, MbCartPoint(c.u, 0.3));
    MbCartPoint p2;
    static_cast<MbPlane&>(*plane).GetPlacement().PointProjection(p, p2.x, p2.y);
    MbVector shift(7, 7);
    ElementaryPairDomains(*cyl, *plane, true, true, c.orientation, MbCartPoint(c.u, 0.3), p2, shift);
    EXPECT_DOUBLE_EQ(shift.x, c.du) << c.u << " " << c.orientation;
    EXPECT_EQ(shift.y, 0.0);
    // Exchanged: the plane is closed in neither direction, so its curve never moves.
    ElementaryPairDomains(*plane, *cyl, true, true, c.orientation, p2, MbCartPoint(c.u, 0.3), shift);
    EXPECT_EQ(shift.Length(), 0.0);
  }
}

TEST(ElementaryPairDomains, BoundedCylinderCountsAsClosedOnlyOverAWholePeriod) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held plane(new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 0, 0), MbCartPoint3D(0, 0, 5)));
  MbCartPoint p2;
  static_cast<MbPlane&>(*plane).GetPlacement().PointProjection(At(*cyl, MbCartPoint(0, 0.3)), p2.x, p2.y);
  struct Case {
    double umax, du;
  } cases[] = {{2 * kPi, 2 * kPi}, {kPi, 0.0}};
  for (const Case& c : cases) {
    Held bounded(new MbCurveBoundedSurface(*cyl, 0.0, c.umax, 0.0, 1.0));
    MbVector shift;
    ElementaryPairDomains(*bounded, *plane, true, true, 1, MbCartPoint(0, 0.3), p2, shift);
    EXPECT_DOUBLE_EQ(shift.x, c.du) << c.umax;
  }
}

TEST(ElementaryPairDomains, TangentPlaneAlongTheSeamIsProbed) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  // The plane x = 1 touches the cylinder along its seam line u = 0; its normal +X or -X.
  Held out(new MbPlane(MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 5, 0), MbCartPoint3D(1, 0, 5)));
  Held in(new MbPlane(MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 0, 5), MbCartPoint3D(1, 5, 0)));
  for (int k = 0; k < 2; ++k) {
    MbSurface& plane = k == 0 ? *out : *in;
    MbCartPoint p2;
    static_cast<MbPlane&>(plane).GetPlacement().PointProjection(At(*cyl, MbCartPoint(0, 0.3)), p2.x, p2.y);
    MbVector shift;
    ElementaryPairDomains(*cyl, plane, true, true, 1, MbCartPoint(0, 0.3), p2, shift);
    // Normals agree (G > 0) and the probe lands inside the plane: one period up; opposed normals
    // would need the probe outside.
    EXPECT_DOUBLE_EQ(shift.x, k == 0 ? 2 * kPi : 0.0) << k;
  }
}

TEST(ElementaryPairDomains, NonFinitePointGivesNoShift) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held plane(new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 0, 0), MbCartPoint3D(0, 0, 5)));
  MbVector shift(1, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ElementaryPairDomains(*cyl, *plane, true, true, 1, MbCartPoint(0, nan), MbCartPoint(0, 0), shift);
  EXPECT_EQ(shift.x, 0.0);
  EXPECT_EQ(shift.y, 0.0);
}

// ---- MeridianCurve -------------------------------------------------------------------------

TEST(MeridianCurve, ParameterProportionalToV) {
  const MbPlacement3D pl = Frame(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0));
  Held cone(new MbConeSurface(1.0, 0.4, 2.0, pl, -0.5, 1.5));
  Held cyl(new MbCylinderSurface(1.5, 2.0, pl));
  Held sphere(new MbSphereSurface(pl, 2.0));
  Held torus(new MbTorusSurface(pl, 4.0, 1.0));
  Held torusPart(new MbTorusSurface(4.0, 1.0, pl, 0.5, 2.5));
  struct Case {
    MbSurface* s;
    double offset, from, to;
    int kind;
  } cases[] = {
      {cone.s, 0.7, -0.5, 1.5, mt_LineSegment},   {cyl.s, 2.0, 0.0, 1.0, mt_LineSegment},
      {sphere.s, 1.0, -kPi / 2, kPi / 2, mt_Arc}, {torus.s, 0.3, 0.0, 2 * kPi, mt_Ellipse},
      {torusPart.s, 0.3, 0.5, 2.5, mt_Arc},
  };
  for (const Case& c : cases) {
    const auto& e = static_cast<const MbElementarySurface&>(*c.s);
    // The meridian plane: X along the surface's direction at u = offset, Y along its axis.
    MbVector3D x =
        e.GetPlacement().GetAxisX() * std::cos(c.offset) + e.GetPlacement().GetAxisY() * std::sin(c.offset);
    MbPlacement3D plane(x, e.GetPlacement().GetAxisZ(), e.GetPlacement().GetOrigin());
    MbCurve2D* m = MeridianCurve(e, plane, c.offset, c.from, c.to);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->IsA(), c.kind);
    for (double f : {0.0, 0.2, 0.5, 0.9, 1.0}) {
      MbCartPoint q = CurveAt(*m, f);
      MbCartPoint3D p;
      plane.PointOn(q, p);
      MbCartPoint3D s = At(*c.s, MbCartPoint(c.offset, c.from + f * (c.to - c.from)));
      EXPECT_LE((p - s).Length(), Math3D::metricRegion) << c.kind << " " << f;
    }
    delete m;
  }
  Held plane(new MbPlane(pl));
  EXPECT_EQ(MeridianCurve(static_cast<MbElementarySurface&>(*plane), pl, 0, 0, 1), nullptr);
}

// ---- RevolutionPairIntersection ------------------------------------------------------------

struct Lists {
  PArray<MbCurve2D> c1{4}, c2{4};
};

TEST(RevolutionPairIntersection, ClosedFormParallels) {
  const MbVector3D z(0, 0, 1), x(1, 0, 0);
  Held s2a(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 0), z, x), 2.0));
  Held s2b(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 2), z, MbVector3D(0, 1, 0)), 2.0));
  Held sphere(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 1), z, x), 2.0));
  Held cylLong(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, -4), z, x), 1.0, 8.0));
  Held cone(new MbConeSurface(0.0, kPi / 4, 1.0, Frame(MbCartPoint3D(0, 0, 0), z, x), 0.0, 5.0));
  Held cylDown(new MbCylinderSurface(2.0, 1.0, Frame(MbCartPoint3D(0, 0, 0), -z, x)));
  cylDown->SetLimit(0, -10, 2 * kPi, 10);
  struct Case {
    MbSurface *s1, *s2;
    std::vector<Parallel> truth; // about surface 1's axis
  } cases[] = {
      {s2a.s, s2b.s, {{std::sqrt(3.0), 1.0}}},
      {cylLong.s, sphere.s, {{1.0, 5.0 - std::sqrt(3.0)}, {1.0, 5.0 + std::sqrt(3.0)}}},
      {cone.s, cylDown.s, {{2.0, 2.0}}},
  };
  for (const Case& c : cases) {
    Lists l;
    ASSERT_TRUE(RevolutionPairIntersection(*c.s1, true, l.c1, *c.s2, true, l.c2, 1));
    ExpectPaired(*c.s1, l.c1, *c.s2, l.c2, Math3D::metricRegion);
    ExpectSameParallels(Parallels(*c.s1, l.c1), c.truth, Math3D::metricRegion);
    for (unsigned i = 0; i < l.c1.Count(); ++i) {
      // One period long in u on both, v constant.
      MbCartPoint a1 = CurveAt(*l.c1[i], 0), b1 = CurveAt(*l.c1[i], 1);
      MbCartPoint a2 = CurveAt(*l.c2[i], 0), b2 = CurveAt(*l.c2[i], 1);
      EXPECT_NEAR(std::fabs(b1.x - a1.x), 2 * kPi, Math3D::paramEpsilon);
      EXPECT_NEAR(std::fabs(b2.x - a2.x), 2 * kPi, Math3D::paramEpsilon);
      EXPECT_EQ(a1.y, b1.y);
      EXPECT_EQ(a2.y, b2.y);
      // Surface 1's parallel starts at u = 0 and runs up.
      EXPECT_EQ(a1.x, 0.0);
    }
  }
  // The cylinder of opposite axis runs its u the other way: its segment is inverted.
  Lists l;
  ASSERT_TRUE(RevolutionPairIntersection(*cone, true, l.c1, *cylDown, true, l.c2, 1));
  ASSERT_EQ(l.c2.Count(), 1u);
  EXPECT_GT(CurveAt(*l.c2[0], 0).x, CurveAt(*l.c2[0], 1).x);
}

TEST(RevolutionPairIntersection, StartsAtUZeroMovedByAPeriodIntoTheRange) {
  const MbVector3D z(0, 0, 1), x(1, 0, 0);
  Held sphere(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 0), z, x), 2.0));
  struct Case {
    double umin, umax, u0;
  } cases[] = {{0, 2 * kPi, 0}, {-2 * kPi, 0, -2 * kPi}, {2 * kPi, 4 * kPi, 2 * kPi}, {-1, 1, 0}};
  for (const Case& c : cases) {
    Held cyl(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, -4), z, x), 1.0, 8.0));
    cyl->SetLimit(c.umin, 0, c.umax, 1);
    Lists l;
    ASSERT_TRUE(RevolutionPairIntersection(*cyl, true, l.c1, *sphere, true, l.c2, 1));
    ASSERT_EQ(l.c1.Count(), 2u);
    for (unsigned i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(CurveAt(*l.c1[i], 0).x, c.u0) << c.umin;
    ExpectPaired(*cyl, l.c1, *sphere, l.c2, Math3D::metricRegion);
  }
}

TEST(RevolutionPairIntersection, ToriOnTheVSeam) {
  const MbVector3D z(0, 0, 1), x(1, 0, 0);
  // Meridian circles (x - 5)^2 + y^2 = 1 and (x - 4)^2 + (y - 1)^2 = 1 meet at (4, 0), on torus
  // 1's v seam (v = -pi or pi, the inner equator), and at (5, 1), away from it. Torus 2's normal
  // there is -Z, torus 1's v derivative -Z at v = -pi: with that normal the parallel belongs at
  // v = -pi, with the normal reversed at v = pi.
  Held t1(new MbTorusSurface(Frame(MbCartPoint3D(0, 0, 0), z, x), 5.0, 1.0));
  Held t2(new MbTorusSurface(Frame(MbCartPoint3D(0, 0, 1), z, MbVector3D(0, 1, 0)), 4.0, 1.0));
  struct Case {
    int orientation;
    double seamV; // torus 1's v of the parallel at (4, 0)
  } cases[] = {{1, -kPi}, {-1, kPi}};
  for (const Case& c : cases) {
    Lists l;
    ASSERT_TRUE(RevolutionPairIntersection(*t1, true, l.c1, *t2, true, l.c2, c.orientation));
    ExpectPaired(*t1, l.c1, *t2, l.c2, Math3D::metricRegion);
    ExpectSameParallels(Parallels(*t1, l.c1), {{4.0, 0.0}, {5.0, 1.0}}, Math3D::metricRegion);
    ASSERT_EQ(l.c1.Count(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
      double v = CurveAt(*l.c1[i], 0).y;
      if (std::fabs(v - kPi / 2) < Math3D::paramRegion) continue; // (5, 1): never moved
      EXPECT_NEAR(v, c.seamV, Math3D::paramRegion) << c.orientation;
    }
    // The roles exchanged: the parallel on the seam is now surface 2's, moved the same way.
    Lists m;
    ASSERT_TRUE(RevolutionPairIntersection(*t2, true, m.c1, *t1, true, m.c2, c.orientation));
    ExpectPaired(*t2, m.c1, *t1, m.c2, Math3D::metricRegion);
    ASSERT_EQ(m.c2.Count(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
      double v = CurveAt(*m.c2[i], 0).y;
      if (std::fabs(v - kPi / 2) < Math3D::paramRegion) continue;
      EXPECT_NEAR(v, c.seamV, Math3D::paramRegion) << c.orientation;
    }
  }
}

TEST(RevolutionPairIntersection, OverlappingMeridiansGiveWhatTheirIntersectionReports) {
  // The same cylinder twice: the meridians coincide; whatever pairs come are on both.
  const MbVector3D z(0, 0, 1), x(1, 0, 0);
  Held cyl(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, -4), z, x), 1.0, 8.0));
  Lists l;
  EXPECT_TRUE(RevolutionPairIntersection(*cyl, true, l.c1, *cyl, true, l.c2, 1));
  ExpectPaired(*cyl, l.c1, *cyl, l.c2, Math3D::metricRegion);
}

TEST(RevolutionPairIntersection, NotRecognisedLeavesTheListsAlone) {
  const MbVector3D z(0, 0, 1), x(1, 0, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Held cyl(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, -4), z, x), 3.0, 8.0));
  Held shifted(new MbCylinderSurface(Frame(MbCartPoint3D(1, 0, -4), z, x), 3.0, 8.0));
  Held tilted(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 1), x), 3.0, 8.0));
  Held plane(new MbPlane(Frame(MbCartPoint3D(0, 0, 0), z, x)));
  MbPlacement3D bad = Frame(MbCartPoint3D(0, 0, 0), z, x);
  bad.origin.z = nan;
  Held broken(new MbSphereSurface(bad, 2.0));
  MbSurface* partners[] = {shifted.s, tilted.s, plane.s, broken.s};
  for (MbSurface* s2 : partners) {
    Lists l;
    l.c1.Add(new MbEllipse());
    EXPECT_FALSE(RevolutionPairIntersection(*cyl, true, l.c1, *s2, true, l.c2, 1));
    EXPECT_FALSE(RevolutionPairIntersection(*s2, true, l.c2, *cyl, true, l.c1, 1));
    EXPECT_EQ(l.c1.Count(), 1u);
    EXPECT_EQ(l.c2.Count(), 0u);
  }
  // A small sphere inside the cylinder: recognised, nothing to report; the lists are not cleared.
  Held small(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 0), z, x), 1.0));
  Lists l;
  l.c1.Add(new MbEllipse());
  l.c2.Add(new MbEllipse());
  EXPECT_TRUE(RevolutionPairIntersection(*cyl, true, l.c1, *small, true, l.c2, 1));
  EXPECT_EQ(l.c1.Count(), 1u);
  EXPECT_EQ(l.c2.Count(), 1u);
}

TEST(RevolutionPairIntersection, BoundedSurfaceUsesItsOwnVRange) {
  const MbVector3D z(0, 0, 1), x(1, 0, 0);
  Held cyl(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, -4), z, x), 1.0, 8.0));
  Held sphere(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 0), z, x), 2.0));
  // The upper half of the cylinder only: z from 0 to 4, the parallel at +sqrt 3.
  Held upper(new MbCurveBoundedSurface(*cyl, 0.0, 2 * kPi, 0.5, 1.0));
  Lists l;
  ASSERT_TRUE(RevolutionPairIntersection(*upper, true, l.c1, *sphere, true, l.c2, 1));
  ExpectSameParallels(Parallels(*upper, l.c1), {{1.0, 4.0 + std::sqrt(3.0)}}, Math3D::metricRegion);
}

// Seeded coaxial pairs of every kind, on one axis line in any direction, in the same or the
// opposite sense: paired curves on both surfaces, and exactly the parallels of a dense scan.
TEST(RevolutionPairIntersection, SeededCoaxialPairsMatchTheScan) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  auto make = [&](int kind, const MbPlacement3D& pl) -> MbSurface* {
    switch (kind) {
    case 0: {
      auto* c = new MbCylinderSurface(1.0 + 2.0 * std::fabs(uni(rng)), 1.0, pl);
      c->SetLimit(0, -4 - 2 * std::fabs(uni(rng)), 2 * kPi, 4 + 2 * std::fabs(uni(rng)));
      return c;
    }
    case 1: // one nappe: rho from 0.2 up
      return new MbConeSurface(0.2, 0.2 + 0.5 * std::fabs(uni(rng)), 1.0, pl, 0.0, 6.0 + 2 * uni(rng));
    case 2:
      return new MbSphereSurface(pl, 1.0 + 3.0 * std::fabs(uni(rng)));
    default:
      return new MbTorusSurface(pl, 3.0 + std::fabs(uni(rng)), 0.5 + 1.5 * std::fabs(uni(rng)));
    }
  };
  int withCurves = 0;
  for (int seed = 0; seed < 60; ++seed) {
    MbVector3D axis(uni(rng), uni(rng), uni(rng));
    axis.Normalize();
    MbVector3D anyX(uni(rng), uni(rng), uni(rng));
    MbCartPoint3D o(uni(rng), uni(rng), uni(rng));
    const double sense = uni(rng) < 0 ? -1.0 : 1.0;
    MbPlacement3D pl1 = Frame(o, axis, anyX);
    MbPlacement3D pl2 = Frame(o + axis * (2.0 * uni(rng)), axis * sense,
                              MbVector3D(uni(rng), uni(rng), uni(rng)), uni(rng) < 0);
    Held s1(make(seed % 4, pl1));
    Held s2(make((seed / 4) % 4, pl2));
    Lists l;
    ASSERT_TRUE(RevolutionPairIntersection(*s1, true, l.c1, *s2, false, l.c2, 1)) << seed;
    ExpectPaired(*s1, l.c1, *s2, l.c2, 10 * Math3D::metricRegion);
    ExpectSameParallels(Parallels(*s1, l.c1), ScanMeridian(*s1, *s2), 1e-6);
    withCurves += l.c1.Count() > 0;
  }
  EXPECT_GT(withCurves, 20);
}

// A cone whose v range crosses its apex has a meridian on both sides of the axis; the parallels
// where its far nappe meets the other surface are found as well as the near ones. Closed forms:
// the cone rho = |z| (apex at the origin, 45 degrees, v from -3 to 3) against a coaxial sphere,
// torus, cylinder and cone, in both orders.
TEST(RevolutionPairIntersection, ConeAcrossItsApexKeepsTheFarParallels) {
  const MbVector3D z(0, 0, 1), x(1, 0, 0);
  Held cone(new MbConeSurface(0.0, kPi / 4, 1.0, Frame(MbCartPoint3D(0, 0, 0), z, x), -3.0, 3.0));
  Held sphere(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 1), z, MbVector3D(0, 1, 0)), 2.0));
  Held torus(new MbTorusSurface(Frame(MbCartPoint3D(0, 0, 0), -z, x), 2.0, 1.5));
  Held cyl(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, -4), z, x), 1.0, 8.0));
  // rho = 2 |z - 1|, the axis downwards, from z = 4 to z = -2: across its apex at z = 1.
  Held cone2(new MbConeSurface(0.0, std::atan(2.0), 1.0, Frame(MbCartPoint3D(0, 0, 1), -z, x), -3.0, 3.0));
  const double r7 = std::sqrt(7.0), r2 = std::sqrt(2.0);
  const double zs1 = (1.0 + r7) / 2, zs2 = (1.0 - r7) / 2; // 2 z^2 - 2 z - 3 = 0
  const double zt1 = (4.0 + r2) / 4, zt2 = (4.0 - r2) / 4; // 2 z^2 - 4 |z| + 1.75 = 0
  struct Case {
    MbSurface* other;
    std::vector<Parallel> truth; // about the cone's axis (z up)
  } cases[] = {
      {sphere.s, {{zs1, zs1}, {-zs2, zs2}}},
      {torus.s, {{zt1, zt1}, {zt2, zt2}, {zt1, -zt1}, {zt2, -zt2}}},
      {cyl.s, {{1.0, 1.0}, {1.0, -1.0}}},
      {cone2.s, {{2.0, 2.0}, {2.0 / 3, 2.0 / 3}}},
  };
  for (const Case& c : cases) {
    for (int order = 0; order < 2; ++order) {
      SCOPED_TRACE(testing::Message() << c.other->IsA() << " order " << order);
      MbSurface& s1 = order == 0 ? *cone : *c.other;
      MbSurface& s2 = order == 0 ? *c.other : *cone;
      Lists l;
      ASSERT_TRUE(RevolutionPairIntersection(s1, true, l.c1, s2, true, l.c2, 1));
      ExpectPaired(s1, l.c1, s2, l.c2, Math3D::metricRegion);
      // Heights about the cone's axis: the same frame for both orders (all placements share it up
      // to the sense of Z, which Parallels reads from surface 1).
      std::vector<Parallel> found = Parallels(s1, l.c1);
      const double up = static_cast<const MbElementarySurface&>(s1).GetPlacement().GetAxisZ() * z;
      const double base = static_cast<const MbElementarySurface&>(s1).GetPlacement().GetOrigin().z;
      for (Parallel& p : found) p.z = base + up * p.z;
      ExpectSameParallels(found, c.truth, Math3D::metricRegion);
      ExpectSameParallels(Parallels(s1, l.c1), ScanMeridian(s1, s2), 1e-6);
      for (unsigned i = 0; i < l.c1.Count(); ++i) {
        MbCartPoint a1 = CurveAt(*l.c1[i], 0), b1 = CurveAt(*l.c1[i], 1);
        MbCartPoint a2 = CurveAt(*l.c2[i], 0), b2 = CurveAt(*l.c2[i], 1);
        EXPECT_NEAR(std::fabs(b1.x - a1.x), 2 * kPi, Math3D::paramEpsilon);
        EXPECT_NEAR(std::fabs(b2.x - a2.x), 2 * kPi, Math3D::paramEpsilon);
        EXPECT_EQ(a1.x, 0.0);
      }
    }
  }
}

// A sphere touching the apex of a cone that crosses it (the pole on the apex): the one point on
// the axis is reported once, not once from each side of it.
TEST(RevolutionPairIntersection, PointOnTheAxisIsReportedOnce) {
  const MbVector3D z(0, 0, 1), x(1, 0, 0);
  Held cone(new MbConeSurface(0.0, kPi / 4, 1.0, Frame(MbCartPoint3D(0, 0, 0), z, x), -3.0, 3.0));
  // Radius 1 about (0, 0, 1): the south pole on the apex, and a parallel at z = 1, rho = 1.
  Held sphere(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 1), z, x), 1.0));
  Lists plain, mirrored;
  ASSERT_TRUE(RevolutionPairIntersection(*cone, true, plain.c1, *sphere, true, plain.c2, 1));
  ExpectPaired(*cone, plain.c1, *sphere, plain.c2, Math3D::metricRegion);
  std::vector<Parallel> found = Parallels(*cone, plain.c1);
  unsigned onAxis = 0;
  for (const Parallel& p : found) onAxis += p.rho < Math3D::metricRegion;
  EXPECT_LE(onAxis, 1u);
  unsigned ring = 0;
  for (const Parallel& p : found)
    ring += std::fabs(p.rho - 1.0) < Math3D::metricRegion && std::fabs(p.z - 1.0) < Math3D::metricRegion;
  EXPECT_EQ(ring, 1u);
}

// Seeded coaxial pairs in which at least one cone crosses its apex, against the dense scan.
TEST(RevolutionPairIntersection, SeededConesAcrossTheApexMatchTheScan) {
  std::mt19937 rng(100);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  auto make = [&](int kind, const MbPlacement3D& pl) -> MbSurface* {
    switch (kind) {
    case 0: {
      auto* c = new MbCylinderSurface(0.5 + 2.0 * std::fabs(uni(rng)), 1.0, pl);
      c->SetLimit(0, -4 - 2 * std::fabs(uni(rng)), 2 * kPi, 4 + 2 * std::fabs(uni(rng)));
      return c;
    }
    case 1: // across the apex
      return new MbConeSurface(0.5 * uni(rng), 0.2 + 0.8 * std::fabs(uni(rng)), 1.0, pl,
                               -4.0 - 2 * std::fabs(uni(rng)), 4.0 + 2 * std::fabs(uni(rng)));
    case 2:
      return new MbSphereSurface(pl, 1.0 + 3.0 * std::fabs(uni(rng)));
    default:
      return new MbTorusSurface(pl, 2.0 + std::fabs(uni(rng)), 0.5 + 1.5 * std::fabs(uni(rng)));
    }
  };
  int far = 0;
  for (int seed = 0; seed < 48; ++seed) {
    MbVector3D axis(uni(rng), uni(rng), uni(rng));
    axis.Normalize();
    MbCartPoint3D o(uni(rng), uni(rng), uni(rng));
    const double sense = uni(rng) < 0 ? -1.0 : 1.0;
    MbPlacement3D pl1 = Frame(o, axis, MbVector3D(uni(rng), uni(rng), uni(rng)));
    MbPlacement3D pl2 = Frame(o + axis * (2.0 * uni(rng)), axis * sense,
                              MbVector3D(uni(rng), uni(rng), uni(rng)), uni(rng) < 0);
    const int other = seed % 4;
    const bool coneFirst = (seed / 4) % 2 == 0;
    Held s1(make(coneFirst ? 1 : other, pl1));
    Held s2(make(coneFirst ? other : 1, pl2));
    SCOPED_TRACE(seed);
    Lists l;
    ASSERT_TRUE(RevolutionPairIntersection(*s1, true, l.c1, *s2, false, l.c2, 1));
    ExpectPaired(*s1, l.c1, *s2, l.c2, 10 * Math3D::metricRegion);
    std::vector<Parallel> truth = ScanMeridian(*s1, *s2);
    ExpectSameParallels(Parallels(*s1, l.c1), truth, 1e-6);
    // How many of the parallels lie on the far side of surface 1's meridian u = 0.
    for (unsigned i = 0; i < l.c1.Count(); ++i) {
      MbCartPoint3D p = At(*s1, CurveAt(*l.c1[i], 0));
      const auto& e = static_cast<const MbElementarySurface&>(s1->GetSurface());
      far += (p - e.GetPlacement().GetOrigin()) * e.GetPlacement().GetAxisX() < -Math3D::metricRegion;
    }
  }
  EXPECT_GT(far, 10);
}

// ---- ParallelConesIntersection -------------------------------------------------------------

// Brute force: sign changes of cone 2's closed form along cone 1's generatrices (dense in u and
// v), bisected; each must lie near a traced polyline (within the chord sag of the angular step).
void ExpectCovered(const MbSurface& s1, const PArray<MbCurve2D>& c1, const MbSurface& s2) {
  std::vector<MbCartPoint3D> vertices;
  std::vector<std::pair<size_t, size_t>> runs;
  for (unsigned i = 0; i < c1.Count(); ++i) {
    size_t first = vertices.size();
    for (int j = 0; j <= static_cast<int>(c1[i]->GetTMax()); ++j) {
      MbCartPoint q;
      double t = j;
      c1[i]->PointOn(t, q);
      vertices.push_back(At(s1, q));
    }
    runs.emplace_back(first, vertices.size());
  }
  // How far p lies outside the reach of the nearest step: its distance to the chord less half the
  // chord (the trace's steps are fixed in angle, so a steep stretch has long chords).
  auto outside = [&](const MbCartPoint3D& p) {
    double best = 1e300;
    for (auto& r : runs)
      for (size_t j = r.first; j + 1 < r.second; ++j) {
        MbVector3D ab = vertices[j + 1] - vertices[j], ap = p - vertices[j];
        double t = std::clamp((ab * ap) / std::max(ab * ab, 1e-300), 0.0, 1.0);
        best = std::min(best, (ap - ab * t).Length() - 0.5 * ab.Length());
      }
    return best;
  };
  const int nu = 200, nv = 400;
  const double va = s1.GetVMin(), vb = s1.GetVMax();
  const double margin = 0.02 * (vb - va);
  int found = 0;
  for (int i = 0; i < nu; ++i) {
    double u = 2 * kPi * (i + 0.5) / nu;
    auto g = [&](double v) { return Implicit(s2, At(s1, MbCartPoint(u, v))); };
    for (int j = 0; j < nv; ++j) {
      double a = va + margin + (vb - va - 2 * margin) * j / nv,
             b = va + margin + (vb - va - 2 * margin) * (j + 1) / nv;
      double ga = g(a), gb = g(b);
      if ((ga < 0) == (gb < 0)) continue;
      for (int k = 0; k < 60; ++k) {
        double m = 0.5 * (a + b), gm = g(m);
        if ((gm < 0) == (ga < 0)) {
          a = m;
          ga = gm;
        } else {
          b = m;
        }
      }
      MbCartPoint3D p = At(s1, MbCartPoint(u, 0.5 * (a + b)));
      double u2 = 0, v2 = 0;
      s2.NearPointProjection(p, u2, v2, true);
      const double m2 = 0.02 * (s2.GetVMax() - s2.GetVMin());
      if (v2 < s2.GetVMin() + m2 || v2 > s2.GetVMax() - m2 || std::fabs(Implicit(s2, p)) > 1e-9) continue;
      ++found;
      EXPECT_LT(outside(p), 0.05) << p.x << " " << p.y << " " << p.z;
    }
  }
  EXPECT_GT(found, 0);
}

// Largest jump of u between neighbouring vertices.
double LargestUStep(const PArray<MbCurve2D>& c) {
  double most = 0;
  for (unsigned i = 0; i < c.Count(); ++i)
    for (int j = 0; j < static_cast<int>(c[i]->GetTMax()); ++j) {
      MbCartPoint a, b;
      double t = j, t1 = j + 1;
      c[i]->PointOn(t, a);
      c[i]->PointOn(t1, b);
      most = std::max(most, std::fabs(b.x - a.x));
    }
  return most;
}

unsigned Vertices(const PArray<MbCurve2D>& c) {
  unsigned n = 0;
  for (unsigned i = 0; i < c.Count(); ++i) n += static_cast<unsigned>(c[i]->GetTMax()) + 1;
  return n;
}

TEST(ParallelConesIntersection, SeededPairsOnBothConesAndCoverTheBruteForce) {
  std::mt19937 rng(121);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (int seed = 0; seed < 12; ++seed) {
    MbVector3D axis(uni(rng), uni(rng), uni(rng));
    axis.Normalize();
    MbVector3D across = axis | MbVector3D(uni(rng), uni(rng), uni(rng));
    across.Normalize();
    const double sense = seed % 3 == 2 ? -1.0 : 1.0;
    MbCartPoint3D o1(uni(rng), uni(rng), uni(rng));
    MbCartPoint3D o2 =
        o1 + across * (0.5 + std::fabs(uni(rng))) + axis * (uni(rng) + (sense < 0 ? 5.0 : 0.0));
    const double a1 = 0.3 + 0.3 * std::fabs(uni(rng)), a2 = 0.3 + 0.4 * std::fabs(uni(rng));
    Held c1(
        new MbConeSurface(1.0, a1, 1.0, Frame(o1, axis, MbVector3D(uni(rng), uni(rng), uni(rng))), 0.0, 4.0));
    Held c2(new MbConeSurface(
        1.2, a2, 1.0, Frame(o2, axis * sense, MbVector3D(uni(rng), uni(rng), uni(rng)), seed % 2 == 1), 0.0,
        5.0));
    SCOPED_TRACE(seed);
    Lists l;
    ASSERT_TRUE(ParallelConesIntersection(*c1, l.c1, *c2, l.c2)) << seed;
    ASSERT_GT(l.c1.Count(), 0u) << seed;
    ExpectPaired(*c1, l.c1, *c2, l.c2, 10 * Math3D::metricRegion);
    ExpectCovered(*c1, l.c1, *c2);
    // Bounded sampling: at most 2 pi / deviateSag + 2 per interval (at most five intervals).
    EXPECT_LE(Vertices(l.c1), 2 * kPi / Math3D::deviateSag + 10);
  }
}

TEST(ParallelConesIntersection, EqualHalfAnglesTakeTheLinearRoot) {
  // The fixture pair of the kit: apexes at the origin and at (2, 0, 0), axis Z, half angle 30
  // degrees; the curve is the hyperbola x = 1, y^2 = z^2 / 3 - 1. The second angle is one ulp
  // off, so that 1 - A^2 is rounding, not zero.
  const double a = kPi / 6;
  for (double a2 : {a, std::nextafter(a, 1.0), std::nextafter(a, 0.0)}) {
    Held c1(new MbConeSurface(0.0, a, 1.0, MbPlacement3D(), 0.0, 6.0));
    Held c2(new MbConeSurface(0.0, a2, 1.0, MbPlacement3D(MbCartPoint3D(2, 0, 0)), 0.0, 6.0));
    Lists l;
    ASSERT_TRUE(ParallelConesIntersection(*c1, l.c1, *c2, l.c2));
    ASSERT_GT(l.c1.Count(), 0u) << a2;
    ExpectPaired(*c1, l.c1, *c2, l.c2, 10 * Math3D::metricRegion);
    ExpectCovered(*c1, l.c1, *c2);
    for (unsigned i = 0; i < l.c1.Count(); ++i)
      for (int j = 0; j <= static_cast<int>(l.c1[i]->GetTMax()); ++j) {
        MbCartPoint q;
        double t = j;
        l.c1[i]->PointOn(t, q);
        EXPECT_NEAR(At(*c1, q).x, 1.0, 10 * Math3D::metricRegion);
      }
  }
}

// The marching step from a traced vertex, both ways until it runs off a range: every vertex of
// that polyline lies on the marched branch (near a chord of the march).
TEST(ParallelConesIntersection, VerticesLieOnTheMarchedBranch) {
  struct Case {
    MbCartPoint3D o2;
    double a2, sense;
  } cases[] = {{MbCartPoint3D(1.2, 0.3, 0.2), 0.6, 1.0}, {MbCartPoint3D(-0.4, 1.1, 4.5), 0.5, -1.0}};
  for (const Case& c : cases) {
    Held c1(new MbConeSurface(1.0, 0.4, 1.0, MbPlacement3D(), 0.0, 4.0));
    Held c2(new MbConeSurface(1.2, c.a2, 1.0, Frame(c.o2, MbVector3D(0, 0, c.sense), MbVector3D(1, 0, 0)),
                              0.0, 4.0));
    Lists l;
    ASSERT_TRUE(ParallelConesIntersection(*c1, l.c1, *c2, l.c2));
    ASSERT_GT(l.c1.Count(), 0u);
    const MbCurve2D &p1 = *l.c1[0], &p2 = *l.c2[0];
    const int n = static_cast<int>(p1.GetTMax());
    ASSERT_GE(n, 2);
    double t = n / 2;
    MbCartPoint s1, s2;
    p1.PointOn(t, s1);
    t = n / 2;
    p2.PointOn(t, s2);
    std::vector<MbCartPoint3D> march;
    for (int way = 0; way < 2; ++way) {
      double u1 = s1.x, v1 = s1.y, u2 = s2.x, v2 = s2.y;
      MbVector3D n1, n2;
      c1->_Normal(u1, v1, n1);
      c2->_Normal(u2, v2, n2);
      MbVector3D dir = n1 | n2;
      dir.Normalize();
      if (way == 1) dir = -dir;
      std::vector<MbCartPoint3D> side{At(*c1, MbCartPoint(u1, v1))};
      for (int i = 0; i < 400; ++i) {
        double r[8] = {c1->GetUMin(), c1->GetUMax(), c1->GetVMin(), c1->GetVMax(),
                       c2->GetUMin(), c2->GetUMax(), c2->GetVMin(), c2->GetVMax()};
        if (!c1->NextIntersection(*c2, dir, Math3D::deviateSag, r[0], r[1], r[2], r[3], true, false, r[4],
                                  r[5], r[6], r[7], true, false, u1, v1, u2, v2, false, false))
          break;
        side.push_back(At(*c1, MbCartPoint(u1, v1)));
      }
      if (way == 0) std::reverse(side.begin(), side.end());
      march.insert(march.end(), side.begin() + (way == 1 ? 1 : 0), side.end());
    }
    ASSERT_GT(march.size(), 10u);
    for (int j = 0; j <= n; ++j) {
      double tj = j;
      MbCartPoint q;
      p1.PointOn(tj, q);
      MbCartPoint3D p = At(*c1, q);
      double best = 1e300;
      for (size_t i = 0; i + 1 < march.size(); ++i) {
        MbVector3D ab = march[i + 1] - march[i], ap = p - march[i];
        double f = std::clamp((ab * ap) / std::max(ab * ab, 1e-300), 0.0, 1.0);
        best = std::min(best, (ap - ab * f).Length());
      }
      EXPECT_LT(best, 0.02) << j;
    }
  }
}

TEST(ParallelConesIntersection, EqualHalfAnglesKeepNoFarRootOfRounding) {
  // Over a huge height range the far root that rounding makes of 1 - A^2 would lie inside both
  // ranges and be taken as the second root; the linear branch keeps only the true one.
  const double a = kPi / 6;
  for (double a2 : {std::nextafter(a, 1.0), std::nextafter(a, 0.0)}) {
    Held c1(new MbConeSurface(0.0, a, 1.0, MbPlacement3D(), 0.0, 1e17));
    Held c2(new MbConeSurface(0.0, a2, 1.0, MbPlacement3D(MbCartPoint3D(2, 0, 0)), 0.0, 1e17));
    Lists l;
    ASSERT_TRUE(ParallelConesIntersection(*c1, l.c1, *c2, l.c2));
    ASSERT_GT(l.c1.Count(), 0u);
    for (unsigned i = 0; i < l.c1.Count(); ++i)
      for (int j = 0; j <= static_cast<int>(l.c1[i]->GetTMax()); ++j) {
        MbCartPoint q;
        double t = j;
        l.c1[i]->PointOn(t, q);
        MbCartPoint3D p = At(*c1, q);
        EXPECT_NEAR(p.x, 1.0, 10 * Math3D::metricRegion) << a2;
      }
  }
}

TEST(ParallelConesIntersection, TraceThroughAnApexHasNoNaNVertex) {
  // Cone 2's apex (1, 0, 1 / tan 30) lies on cone 1 (apex at the origin, half angle 30 degrees)
  // and ends cone 2's range: the section circles meet at the angle 0 there, which becomes a split
  // angle and so a sample, with the double root rho = 1 and rho2 = 0 exactly.
  const double a1 = kPi / 6;
  const MbCartPoint3D apex(1, 0, 1.0 / std::tan(a1));
  Held c1(new MbConeSurface(0.0, a1, 1.0, MbPlacement3D(), 0.0, 10.0));
  Held c2(new MbConeSurface(0.0, kPi / 4, 1.0, MbPlacement3D(apex), 0.0, 5.0));
  Lists l;
  ASSERT_TRUE(ParallelConesIntersection(*c1, l.c1, *c2, l.c2));
  ASSERT_GT(l.c1.Count(), 0u);
  ExpectPaired(*c1, l.c1, *c2, l.c2, 10 * Math3D::metricRegion);
  ExpectCovered(*c1, l.c1, *c2);
  for (unsigned i = 0; i < l.c1.Count(); ++i)
    for (int j = 0; j <= static_cast<int>(l.c1[i]->GetTMax()); ++j) {
      MbCartPoint q;
      double t = j;
      l.c1[i]->PointOn(t, q);
      EXPECT_GT((At(*c1, q) - apex).Length(), Math3D::lengthRegion);
    }
}

TEST(ParallelConesIntersection, TraceAcrossTheUSeamStaysContinuous) {
  // The X axes turned through a whole turn, so that each cone's seam falls on the traced stretch
  // for some of the turns: u never jumps by a period, and leaves the range instead.
  int beyond1 = 0, beyond2 = 0;
  for (int k = 0; k < 16; ++k) {
    const double a = 2 * kPi * k / 16;
    const MbVector3D x(std::cos(a), std::sin(a), 0), z(0, 0, 1);
    Held c1(new MbConeSurface(1.0, 0.4, 1.0, Frame(MbCartPoint3D(0, 0, 0), z, x), 0.0, 4.0));
    Held c2(new MbConeSurface(1.0, 0.6, 1.0,
                              Frame(MbCartPoint3D(-1.5, 0, 0), z, MbVector3D(-x.y, x.x, 0), true), 0.0, 4.0));
    Lists l;
    ASSERT_TRUE(ParallelConesIntersection(*c1, l.c1, *c2, l.c2));
    ASSERT_GT(l.c1.Count(), 0u);
    ExpectPaired(*c1, l.c1, *c2, l.c2, 10 * Math3D::metricRegion);
    EXPECT_LT(LargestUStep(l.c1), 1.0) << k;
    EXPECT_LT(LargestUStep(l.c2), 1.0) << k;
    for (int side = 0; side < 2; ++side) {
      const PArray<MbCurve2D>& c = side == 0 ? l.c1 : l.c2;
      const MbSurface& s = side == 0 ? *c1 : *c2;
      bool out = false;
      for (unsigned i = 0; i < c.Count(); ++i)
        for (int j = 0; j <= static_cast<int>(c[i]->GetTMax()); ++j) {
          MbCartPoint q;
          double t = j;
          c[i]->PointOn(t, q);
          out = out || q.x > s.GetUMax() + Math3D::paramRegion || q.x < s.GetUMin() - Math3D::paramRegion;
        }
      (side == 0 ? beyond1 : beyond2) += out;
    }
  }
  EXPECT_GT(beyond1, 0);
  EXPECT_GT(beyond2, 0);
}

// Where the curve of the unbounded cones runs beyond the first cone's end, the angle intervals
// between the split angles have roots at every sample, but not inside the radius range at their
// middle: they are skipped, and no vertex lies outside the ranges. The same pair over a wider
// range shows that those angles do have roots there.
TEST(ParallelConesIntersection, IntervalWithoutAValidMiddleRootIsSkipped) {
  auto vOf = [](const PArray<MbCurve2D>& c, double& lo, double& hi) {
    lo = 1e300;
    hi = -1e300;
    for (unsigned i = 0; i < c.Count(); ++i)
      for (int j = 0; j <= static_cast<int>(c[i]->GetTMax()); ++j) {
        MbCartPoint q;
        double t = j;
        c[i]->PointOn(t, q);
        lo = std::min(lo, q.y);
        hi = std::max(hi, q.y);
      }
  };
  const MbPlacement3D pl2 = Frame(MbCartPoint3D(1.2, 0.3, 0.2), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0));
  Held wide(new MbConeSurface(1.0, 0.4, 1.0, MbPlacement3D(), -1.0, 4.0));
  Held cut(new MbConeSurface(1.0, 0.4, 1.0, MbPlacement3D(), 0.0, 1.0));
  Held c2(new MbConeSurface(1.2, 0.6, 1.0, pl2, 0.0, 4.0));
  Lists all, bounded;
  ASSERT_TRUE(ParallelConesIntersection(*wide, all.c1, *c2, all.c2));
  ASSERT_TRUE(ParallelConesIntersection(*cut, bounded.c1, *c2, bounded.c2));
  double lo = 0, hi = 0;
  vOf(all.c1, lo, hi);
  ASSERT_GT(hi, 1.0 + 0.1); // the curve runs on above the cut cone's top
  ASSERT_GT(bounded.c1.Count(), 0u);
  ExpectPaired(*cut, bounded.c1, *c2, bounded.c2, 10 * Math3D::metricRegion);
  vOf(bounded.c1, lo, hi);
  EXPECT_GE(lo, cut->GetVMin() - Math3D::paramRegion);
  EXPECT_LE(hi, cut->GetVMax() + Math3D::paramRegion);
  double lo2 = 0, hi2 = 0;
  vOf(bounded.c2, lo2, hi2);
  EXPECT_GE(lo2, c2->GetVMin() - Math3D::paramRegion);
  EXPECT_LE(hi2, c2->GetVMax() + Math3D::paramRegion);
  // Fewer vertices than the wide run: whole intervals were left out, not clipped sample by sample.
  EXPECT_LT(Vertices(bounded.c1), Vertices(all.c1));
  ExpectCovered(*cut, bounded.c1, *c2);
}

TEST(ParallelConesIntersection, DisjointHeightsAndDegenerateSetups) {
  Held c1(new MbConeSurface(1.0, 0.4, 1.0, MbPlacement3D(), 0.0, 1.0));
  Held high(new MbConeSurface(1.0, 0.4, 1.0, MbPlacement3D(MbCartPoint3D(1, 0, 5)), 0.0, 1.0));
  Lists l;
  EXPECT_TRUE(ParallelConesIntersection(*c1, l.c1, *high, l.c2));
  EXPECT_EQ(l.c1.Count(), 0u);
  EXPECT_EQ(l.c2.Count(), 0u);

  // Axes on one line, a zero height, a non-finite origin, a surface that is no cone: false, nothing
  // appended.
  Held coaxial(new MbConeSurface(1.0, 0.6, 1.0, MbPlacement3D(MbCartPoint3D(0, 0, 0.5)), 0.0, 1.0));
  Held flat(new MbConeSurface(1.0, 0.6, 0.0, MbPlacement3D(MbCartPoint3D(1, 0, 0)), 0.0, 1.0));
  MbPlacement3D bad(MbCartPoint3D(1, 0, 0));
  bad.origin.y = std::numeric_limits<double>::quiet_NaN();
  Held broken(new MbConeSurface(1.0, 0.6, 1.0, bad, 0.0, 1.0));
  Held plane(new MbPlane(MbPlacement3D()));
  for (MbSurface* s2 : {coaxial.s, flat.s, broken.s, plane.s}) {
    Lists m;
    m.c1.Add(new MbEllipse());
    EXPECT_FALSE(ParallelConesIntersection(*c1, m.c1, *s2, m.c2));
    EXPECT_EQ(m.c1.Count(), 1u);
    EXPECT_EQ(m.c2.Count(), 0u);
  }
}

} // namespace
