#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/pair_table.h"
#include "vw3surf/intersect/simple_curves.h"
#include "vw3surf/intersect/simple_pairs.h"
#include "vw3surf/intersect/tracing.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/evolution_surface.h"
#include "vw3surf/swept/exaction_surface.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/lofted_surface.h"
#include "vw3surf/swept/revolution_surface.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/swept/spine.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

constexpr double kPi = 3.141592653589793;

const MbCartPoint3D O(0, 0, 0);
const MbVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

MbCartPoint3D At(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

MbCartPoint PlaneUV(const MbPlane& plane, const MbCartPoint3D& p) {
  MbCartPoint uv;
  plane.GetPlacement().PointProjection(p, uv.x, uv.y);
  return uv;
}

struct Pair {
  MbCurve2D* c1 = nullptr;
  MbCurve2D* c2 = nullptr;
  ~Pair() {
    delete c1;
    delete c2;
  }
};

// Both curves join the given points and their surface points agree at 100 common parameters.
void ExpectJoined(const MbSurface& s1, const MbCartPoint& a1, const MbCartPoint& b1, const MbSurface& s2,
                  const MbCartPoint& a2, const MbCartPoint& b2, const Pair& p, const char* name) {
  ASSERT_NE(p.c1, nullptr) << name;
  ASSERT_NE(p.c2, nullptr) << name;
  EXPECT_LT(p.c1->GetLimitPoint(1).DistanceToPoint(a1), 1e-9) << name;
  EXPECT_LT(p.c1->GetLimitPoint(2).DistanceToPoint(b1), 1e-9) << name;
  EXPECT_LT(p.c2->GetLimitPoint(1).DistanceToPoint(a2), 1e-9) << name;
  EXPECT_LT(p.c2->GetLimitPoint(2).DistanceToPoint(b2), 1e-9) << name;
  EXPECT_NEAR(p.c1->GetTMin(), p.c2->GetTMin(), 1e-9) << name;
  EXPECT_NEAR(p.c1->GetTMax(), p.c2->GetTMax(), 1e-9) << name;
  double worst = 0;
  for (int i = 0; i <= 100; ++i) {
    const double t = p.c1->GetTMin() + (p.c1->GetTMax() - p.c1->GetTMin()) * i / 100;
    MbCartPoint q1, q2;
    p.c1->_PointOn(t, q1);
    p.c2->_PointOn(t, q2);
    worst = std::max(worst, At(s1, q1).DistanceToPoint(At(s2, q2)));
  }
  EXPECT_LT(worst, 1e-9) << name;
}

TEST(SimpleCurves, TheTableFillsTheListedCellsOnly) {
  // Row and column as ElementaryPairIndex numbers them (extrusion 5, revolution 6).
  const std::vector<std::pair<int, int>> filled = {
      {0, 0},  {0, 1},  {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8},  {0, 9}, {0, 11},
      {0, 12}, {0, 13}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 6}, {2, 2}, {2, 3},  {2, 4}, {2, 5},
      {2, 6},  {3, 3},  {3, 4}, {3, 6}, {4, 4}, {4, 6}, {5, 5}, {6, 6}, {12, 12}};
  EXPECT_EQ(filled.size(), 31u);
  for (int r = 0; r < elementaryPairKinds; ++r)
    for (int c = 0; c < elementaryPairKinds; ++c) {
      bool expected = false;
      for (const auto& f : filled) expected = expected || (f.first == r && f.second == c);
      EXPECT_EQ(SegmentPairTable(r, c) != nullptr, expected) << r << " " << c;
    }
  // The sector row and column are empty; indices out of the table answer null.
  for (int k = 0; k < elementaryPairKinds; ++k) {
    EXPECT_EQ(SegmentPairTable(10, k), nullptr);
    EXPECT_EQ(SegmentPairTable(k, 10), nullptr);
  }
  EXPECT_EQ(SegmentPairTable(-1, 0), nullptr);
  EXPECT_EQ(SegmentPairTable(0, elementaryPairKinds), nullptr);
}

TEST(SimpleCurves, FindSegmentPairSwapsByRow) {
  MbPlane plane(O, X, Y);
  MbCylinderSurface cylinder(O, Z, 2.0, false);
  SegmentPairHandler h = nullptr;
  EXPECT_FALSE(FindSegmentPair(plane, cylinder, h));
  EXPECT_EQ(h, SegmentPairTable(0, 2));
  EXPECT_TRUE(FindSegmentPair(cylinder, plane, h));
  EXPECT_EQ(h, SegmentPairTable(0, 2));
  EXPECT_FALSE(FindSegmentPair(cylinder, cylinder, h));
  EXPECT_EQ(h, SegmentPairTable(2, 2));
}

// A plane square to a cylinder: its parallel circle through the points at u = ua and ub.
struct ArcCase {
  const char* name;
  double ua, ub;    // cylinder u of the ends
  double radiusOff; // the plane's end point moved away from the circle by this
  double dirSign;   // +1 along the cylinder's growing u
  bool swapped;     // cylinder given first
  bool expected;
  int sense; // of the plane's circle, when expected: +1 counter-clockwise
};

TEST(SimpleCurves, PlaneSquareToACylinderGivesArcsAndCircles) {
  // Height 1: the cylinder's v is the height.
  const double h = 0.5;
  MbPlane plane(MbCartPoint3D(0, 0, h), X, Y);
  MbCylinderSurface cylinder(MbPlacement3D(O, Z, X, false), 2.0, 1.0);
  const ArcCase cases[] = {
      {"quarter arc", 0.3, 0.3 + kPi / 2, 0, 1, false, true, 1},
      {"clockwise arc", 0.3 + kPi / 2, 0.3, 0, -1, false, true, -1},
      {"full circle", 0.7, 0.7, 0, 1, false, true, 1},
      {"full circle clockwise", 0.7, 0.7, 0, -1, false, true, -1},
      {"against the segment", 0.3, 0.3 + kPi / 2, 0, -1, false, false, 0},
      {"radii differ by paramRegion", 0.3, 1.3, Math3D::paramRegion, 1, false, false, 0},
      {"radii differ a little", 0.3, 1.3, 0.1 * Math3D::paramRegion, 1, false, true, 1},
      {"swapped", 0.3, 2.0, 0, 1, true, true, 1},
  };
  for (const ArcCase& k : cases) {
    const MbCartPoint a2(k.ua, h), b2(k.ub, h);
    const MbCartPoint a1 = PlaneUV(plane, At(cylinder, a2));
    MbCartPoint b1 = PlaneUV(plane, At(cylinder, b2));
    const double len = std::hypot(b1.x, b1.y);
    b1.x *= (len + k.radiusOff) / len;
    b1.y *= (len + k.radiusOff) / len;
    MbVector3D du;
    cylinder._DeriveU(a2.x, a2.y, du);
    const MbVector3D d = du * k.dirSign;
    Pair p;
    const bool got = k.swapped ? MakeSimpleCurves(cylinder, a2, b2, plane, a1, b1, d, p.c2, p.c1)
                               : MakeSimpleCurves(plane, a1, b1, cylinder, a2, b2, d, p.c1, p.c2);
    ASSERT_EQ(got, k.expected) << k.name;
    if (!got) {
      EXPECT_EQ(p.c1, nullptr) << k.name;
      EXPECT_EQ(p.c2, nullptr) << k.name;
      continue;
    }
    const bool whole = k.ua == k.ub;
    // A whole circle runs one period along the cylinder's u.
    const MbCartPoint end2 = whole ? MbCartPoint(k.ua + k.dirSign * 2 * kPi, h) : b2;
    if (k.radiusOff == 0) {
      ExpectJoined(plane, a1, b1, cylinder, a2, end2, p, k.name);
    }
    // The plane's curve is the circle of radius 2 about the axis, turning with the sense.
    MbCartPoint q0, q1;
    p.c1->_PointOn(p.c1->GetTMin(), q0);
    p.c1->_PointOn(p.c1->GetTMin() + 1e-3 * (p.c1->GetTMax() - p.c1->GetTMin()), q1);
    const double cross = q0.x * (q1.y - q0.y) - q0.y * (q1.x - q0.x);
    EXPECT_EQ(cross > 0 ? 1 : -1, k.sense) << k.name;
    EXPECT_NEAR(std::hypot(q1.x, q1.y), 2.0, 1e-6) << k.name;
    if (whole) {
      EXPECT_NEAR(std::fabs(p.c1->GetTMax() - p.c1->GetTMin()), 2 * kPi, 1e-9) << k.name;
    }
  }
}

struct SegmentCase {
  const char* name;
  std::shared_ptr<MbSurface> s1, s2;
  MbCartPoint a1, b1, a2, b2;
  bool expected;
};

std::shared_ptr<MbSurface> Cyl(const MbCartPoint3D& o, const MbVector3D& z, const MbVector3D& x, double r) {
  return std::make_shared<MbCylinderSurface>(MbPlacement3D(o, z, x, false), r, 4.0);
}
std::shared_ptr<MbSurface> Sph(const MbVector3D& z, const MbVector3D& x, double r) {
  return std::make_shared<MbSphereSurface>(MbPlacement3D(O, z, x, false), r);
}

TEST(SimpleCurves, SegmentPairsOfParallelAndCoaxialSurfaces) {
  const double s = std::sqrt(0.5);
  // Cylinders of radius 1 about x = 0 and x = 1.5 (parallel): the generator through their
  // common point at angle acos(0.75).
  const double g = std::acos(0.75);
  std::vector<SegmentCase> cases = {
      {"parallel cylinders",
       Cyl(O, Z, X, 1.0),
       Cyl(MbCartPoint3D(1.5, 0, 0), Z, X, 1.0),
       {g, 0.5},
       {g, 3.0},
       {kPi - g, 0.5},
       {kPi - g, 3.0},
       true},
      {"crossing cylinders",
       Cyl(O, Z, X, 1.0),
       Cyl(MbCartPoint3D(0, 0, 2), X, Y, 1.0),
       {0, 1},
       {0, 2},
       {0, 1},
       {0, 2},
       false},
      // The first one's equator is the second one's meridian u = 0.
      {"one sphere at right angles",
       Sph(Z, X, 2.0),
       Sph(X, Y, 2.0),
       {0.2, 0},
       {1.2, 0},
       {0, kPi / 2 - 0.2},
       {0, kPi / 2 - 1.2},
       true},
      {"one sphere at 45 degrees",
       Sph(Z, X, 2.0),
       Sph(MbVector3D(s, 0, s), Y, 2.0),
       {0, 0},
       {0, 0.5},
       {0, 0},
       {0, 0.5},
       false},
      {"coaxial cylinder and sphere",
       Cyl(O, Z, X, 2.0),
       Sph(Z, X, 2.0),
       {0.2, 0},
       {1.2, 0},
       {0.2, 0},
       {1.2, 0},
       true},
      {"cone coaxial with a cylinder",
       std::make_shared<MbConeSurface>(MbPlacement3D(O, Z, X, false), 1.0, kPi / 6, 3.0),
       Cyl(O, Z, X, 1.5),
       {0.1, 0},
       {1.1, 0},
       {0.1, 0},
       {1.1, 0},
       false},
  };
  // The cone of radius 1 and half angle 30 degrees meets the cylinder of radius 1.5 at height
  // 0.5 / tan 30 degrees: both points there, on the coaxial pair.
  {
    auto cone = std::make_shared<MbConeSurface>(MbPlacement3D(O, Z, X, false), 1.0, kPi / 6, 3.0);
    auto cyl = Cyl(O, Z, X, 1.5);
    MbCartPoint a1(0.1, 0), b1(1.1, 0), a2(0.1, 0), b2(1.1, 0);
    // v on each surface of the common parallel, by projection of the space point.
    MbCartPoint3D p(1.5 * std::cos(0.1), 1.5 * std::sin(0.1), 0.5 / std::tan(kPi / 6));
    double u = 0, v = 0;
    cone->NearPointProjection(p, u, v, true);
    a1 = {0.1, v};
    b1 = {1.1, v};
    cyl->NearPointProjection(p, u, v, true);
    a2 = {0.1, v};
    b2 = {1.1, v};
    cases.push_back({"cone coaxial with a cylinder", cone, cyl, a1, b1, a2, b2, true});
    cases.erase(cases.begin() + 5);
  }
  for (const SegmentCase& k : cases) {
    Pair p;
    const MbVector3D d(0, 0, 0);
    const bool got = MakeSimpleCurves(*k.s1, k.a1, k.b1, *k.s2, k.a2, k.b2, d, p.c1, p.c2);
    ASSERT_EQ(got, k.expected) << k.name;
    if (got) {
      ExpectJoined(*k.s1, k.a1, k.b1, *k.s2, k.a2, k.b2, p, k.name);
    } else {
      EXPECT_EQ(p.c1, nullptr) << k.name;
      EXPECT_EQ(p.c2, nullptr) << k.name;
    }
  }
}

TEST(SimpleCurves, PlaneCutsOfSphereAndTorus) {
  MbSphereSurface sphere(MbPlacement3D(O, Z, X, false), 3.0);
  MbTorusSurface torus(MbPlacement3D(O, Z, X, false), 6.0, 2.0);
  // The plane x = 0 through the sphere's centre: a meridian at u = pi / 2; the plane y = 0
  // through the torus's axis: the meridian circle at u = 0; the plane z = 1 a parallel of each.
  MbPlane meridian(O, Y, Z);
  MbPlane through(O, X, Z);
  MbPlane level(MbCartPoint3D(0, 0, 1), X, Y);
  struct Case {
    const char* name;
    const MbPlane* plane;
    const MbSurface* s;
    MbCartPoint a2, b2;
    MbVector3D dir;
  };
  const double v1 = std::asin(1.0 / 3.0);
  const double w1 = std::asin(0.5);
  const Case cases[] = {
      {"sphere meridian", &meridian, &sphere, {kPi / 2, -0.4}, {kPi / 2, 0.9}, Z},
      {"sphere parallel", &level, &sphere, {0.2, v1}, {2.5, v1}, Y},
      {"torus meridian", &through, &torus, {0, 0.2}, {0, 1.7}, Z},
      {"torus parallel", &level, &torus, {0.4, w1}, {3.0, w1}, Y},
  };
  for (const Case& k : cases) {
    MbVector3D du, dv;
    k.s->_DeriveU(k.a2.x, k.a2.y, du);
    k.s->_DeriveV(k.a2.x, k.a2.y, dv);
    // The travel along the segment from a2 to b2 in space.
    const MbVector3D d = du * (k.b2.x - k.a2.x) + dv * (k.b2.y - k.a2.y);
    const MbCartPoint a1 = PlaneUV(*k.plane, At(*k.s, k.a2));
    const MbCartPoint b1 = PlaneUV(*k.plane, At(*k.s, k.b2));
    Pair p;
    ASSERT_TRUE(MakeSimpleCurves(*k.plane, a1, b1, *k.s, k.a2, k.b2, d, p.c1, p.c2)) << k.name;
    ExpectJoined(*k.plane, a1, b1, *k.s, k.a2, k.b2, p, k.name);
    // 1e-3 off the meridian plane: no longer recognised as a meridian (or not a same-u pair).
  }
  // The plane x = 0.001 misses the sphere's centre by more than its radius times paramRegion.
  MbPlane off(MbCartPoint3D(1e-3, 0, 0), Y, Z);
  const MbCartPoint a2(kPi / 2, -0.4), b2(kPi / 2, 0.9);
  Pair p;
  EXPECT_FALSE(MakeSimpleCurves(off, PlaneUV(off, At(sphere, a2)), PlaneUV(off, At(sphere, b2)), sphere, a2,
                                b2, Z, p.c1, p.c2));
  EXPECT_EQ(p.c1, nullptr);
}

TEST(SimpleCurves, NonFiniteInputGivesFalseAndKeepsTheOutputs) {
  MbPlane plane(MbCartPoint3D(0, 0, 1), X, Y);
  MbCylinderSurface cylinder(MbPlacement3D(O, Z, X, false), 2.0, 5.0);
  const double nan = std::nan("");
  MbLineSegment keep1, keep2;
  MbCurve2D* c1 = &keep1;
  MbCurve2D* c2 = &keep2;
  EXPECT_FALSE(MakeSimpleCurves(plane, {2, 0}, {nan, 2}, cylinder, {0, 1}, {kPi / 2, 1}, Y, c1, c2));
  EXPECT_FALSE(
      MakeSimpleCurves(plane, {2, 0}, {0, 2}, cylinder, {0, 1}, {kPi / 2, 1}, MbVector3D(nan, 1, 0), c1, c2));
  EXPECT_FALSE(MakeSimpleCurves(plane, {0, 0}, {1, 0}, plane, {0, 0}, {nan, 0}, Y, c1, c2));
  EXPECT_EQ(c1, &keep1);
  EXPECT_EQ(c2, &keep2);
}

TEST(SimpleCurves, MakeCurvesOnAnswersTheClosedFormWhereTracingAgrees) {
  // A plane square to a cylinder: result 0 with the arc; the trace of the same branch lies on it.
  MbPlane plane(MbCartPoint3D(0, 0, 0.5), X, Y);
  plane.SetLimit(-5, -5, 5, 5);
  MbCylinderSurface cylinder(MbPlacement3D(O, Z, X, false), 2.0, 1.0);
  const MbCartPoint a2(0.2, 0.5), b2(1.7, 0.5);
  const MbCartPoint a1 = PlaneUV(plane, At(cylinder, a2)), b1 = PlaneUV(plane, At(cylinder, b2));
  MbVector3D du;
  cylinder._DeriveU(a2.x, a2.y, du);
  MbVector3D d = du;
  Pair p;
  ASSERT_EQ(MakeCurvesOn(plane, a1, b1, cylinder, a2, b2, d, Math3D::deviateSag, p.c1, p.c2, false, false),
            0);
  ExpectJoined(plane, a1, b1, cylinder, a2, b2, p, "arc");
  SArray<MbCartPoint> l1, l2;
  int kind = 0;
  MbVector3D d2 = du;
  ASSERT_TRUE(detail::TraceIntersection(plane, a1, b1, cylinder, a2, b2, d2, Math3D::deviateSag, l1, l2, kind,
                                        false, false));
  ASSERT_GE(l1.Count(), 2u);
  for (unsigned i = 0; i < l1.Count(); ++i) {
    // Every traced point on the arc: radius 2 about the axis, between the arc's ends.
    EXPECT_NEAR(std::hypot(l1[i].x, l1[i].y), 2.0, 1e-6);
    const double a = std::atan2(l1[i].y, l1[i].x);
    EXPECT_GE(a, 0.2 - 1e-6);
    EXPECT_LE(a, 1.7 + 1e-6);
  }
  // Crossing cylinders are no closed-form pair: the closed forms decline and the caller traces.
  MbCylinderSurface c1(MbPlacement3D(O, Z, X, false), 1.0, 4.0);
  MbCylinderSurface c2(MbPlacement3D(MbCartPoint3D(0, -2, 2), Y, Z, false), 0.6, 4.0);
  MbCartPoint3D q0(0.6, 0.0, 2.0);
  double u = 0, v = 0;
  c1.NearPointProjection(q0, u, v, true);
  const MbCartPoint e1(u, v);
  c2.NearPointProjection(q0, u, v, true);
  const MbCartPoint e2(u, v);
  SegmentPairHandler h = nullptr;
  FindSegmentPair(c1, c2, h);
  ASSERT_NE(h, nullptr);
  Pair q;
  EXPECT_FALSE(MakeSimpleCurves(c1, e1, e1, c2, e2, e2, Y, q.c1, q.c2));
}

TEST(SimpleCurves, ChamferBorderFallback) {
  // The wavy chamfer has no straight contact curve: the plane and chamfer handler declines and
  // the fallback gives the chamfer's border v = vmin and the contact curve in the floor plane.
  blend::Held<MbChamferSurface> chamfer(blend::WavyChamfer());
  blend::Held<MbPlane> floor(new MbPlane(O, X, Y));
  const MbSurface& ch = *chamfer;
  const MbPlane& fl = *floor;
  const double vmin = ch.GetVMin();
  const MbCartPoint a2(ch.GetUMin() + 0.2 * (ch.GetUMax() - ch.GetUMin()), vmin);
  const MbCartPoint b2(ch.GetUMin() + 0.7 * (ch.GetUMax() - ch.GetUMin()), vmin);
  const MbCartPoint a1 = PlaneUV(fl, At(ch, a2)), b1 = PlaneUV(fl, At(ch, b2));
  MbVector3D du;
  ch._DeriveU(a2.x, a2.y, du);
  for (double sign : {1.0, -1.0}) {
    Pair p;
    // Travel against the contact curve: the pieces run from the end points back to the start.
    ASSERT_TRUE(MakeSimpleCurves(fl, a1, b1, ch, a2, b2, du * sign, p.c1, p.c2));
    const MbCartPoint& s1 = sign > 0 ? a1 : b1;
    const MbCartPoint& e1 = sign > 0 ? b1 : a1;
    const MbCartPoint& s2 = sign > 0 ? a2 : b2;
    const MbCartPoint& e2 = sign > 0 ? b2 : a2;
    EXPECT_LT(p.c1->GetLimitPoint(1).DistanceToPoint(s1), 1e-7);
    EXPECT_LT(p.c1->GetLimitPoint(2).DistanceToPoint(e1), 1e-7);
    EXPECT_LT(p.c2->GetLimitPoint(1).DistanceToPoint(s2), 1e-7);
    EXPECT_LT(p.c2->GetLimitPoint(2).DistanceToPoint(e2), 1e-7);
    for (int i = 0; i <= 100; ++i) {
      MbCartPoint q;
      p.c2->_PointOn(p.c2->GetTMin() + (p.c2->GetTMax() - p.c2->GetTMin()) * i / 100, q);
      EXPECT_NEAR(q.y, vmin, 1e-12);
      EXPECT_NEAR(At(ch, q).z, 0.0, 1e-9);
    }
  }
  // Equal end points on the open border: no piece can be made, so no answer (the caller traces)
  // rather than a success with no curves.
  Pair p;
  EXPECT_FALSE(MakeSimpleCurves(fl, a1, a1, ch, a2, a2, du, p.c1, p.c2));
  EXPECT_EQ(p.c1, nullptr);
  EXPECT_EQ(p.c2, nullptr);
  // The corner chamfer's contact curves are straight: a segment pair from the handler.
  blend::Held<MbChamferSurface> corner(blend::CornerChamfer());
  const MbSurface& cc = *corner;
  const MbCartPoint c2a(0.1, cc.GetVMin()), c2b(0.9, cc.GetVMin());
  const MbCartPoint c1a = PlaneUV(fl, At(cc, c2a)), c1b = PlaneUV(fl, At(cc, c2b));
  Pair q;
  ASSERT_TRUE(MakeSimpleCurves(cc, c2a, c2b, fl, c1a, c1b, Y, q.c2, q.c1));
  ExpectJoined(fl, c1a, c1b, cc, c2a, c2b, q, "corner chamfer");
}

// The same curve kind and range, and the same coordinates to the bit at 257 parameters.
void ExpectSameCurve(const MbCurve2D* a, const MbCurve2D* b, const std::string& name) {
  ASSERT_EQ(a == nullptr, b == nullptr) << name;
  if (a == nullptr) return;
  ASSERT_EQ(a->IsA(), b->IsA()) << name;
  ASSERT_EQ(a->GetTMin(), b->GetTMin()) << name;
  ASSERT_EQ(a->GetTMax(), b->GetTMax()) << name;
  for (int i = 0; i <= 256; ++i) {
    const double t = a->GetTMin() + (a->GetTMax() - a->GetTMin()) * i / 256;
    MbCartPoint p, q;
    a->_PointOn(t, p);
    b->_PointOn(t, q);
    ASSERT_EQ(p.x, q.x) << name << " at " << t;
    ASSERT_EQ(p.y, q.y) << name << " at " << t;
  }
}

TEST(SimpleCurves, ChamferFallbackAnswersAsOnTheMappedCopy) {
  // Seeded wavy NURBS chamfers on a corner, the floor plane given as itself, as an equal plane,
  // moved in its plane and turned about its normal (the map of parameters then is no identity).
  // The fallback answers exactly as BoundSegmentPair on a copy of the contact curve mapped into
  // the other plane, again and again, and its answers lie on the border and on the floor.
  std::mt19937 rng(118);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int answered = 0;
  for (int n = 0; n < 6; ++n) {
    SArray<MbCartPoint> w1, w2;
    const int count = 6 + n;
    const double a = 0.1 + 0.2 * unit(rng), f = 0.5 + unit(rng), phase = 6 * unit(rng);
    for (int i = 0; i < count; ++i) {
      w1.Add(MbCartPoint(-1.0 + a * std::sin(f * i + phase), 0.5 * i));
      w2.Add(MbCartPoint(0.5 * i, -1.2 + a * std::cos(f * i)));
    }
    const double turn = n % 2 == 0 ? 0.0 : 0.3 * n;
    const MbVector3D ax(std::cos(turn), std::sin(turn), 0), ay(-std::sin(turn), std::cos(turn), 0);
    MbPlane* floor = new MbPlane(O, ax, ay);
    blend::Held<MbChamferSurface> chamfer(new MbChamferSurface(*floor, *new MbNurbs(3 + n % 3, w1, false),
                                                               *new MbPlane(O, ay, Z),
                                                               *new MbNurbs(4, w2, false), 1.0, 1.2));
    const MbSurface& ch = *chamfer;
    const MbSurfaceCurve& contact = chamfer->GetCurve1();
    const double c = std::cos(0.4), sn = std::sin(0.4);
    blend::Held<MbPlane> equal(new MbPlane(O, ax, ay));
    blend::Held<MbPlane> moved(new MbPlane(O + ax * 0.37 - ay * 1.3, ax, ay));
    blend::Held<MbPlane> turned(new MbPlane(O, ax * c + ay * sn, ay * c - ax * sn));
    for (const MbSurface* other :
         {static_cast<const MbSurface*>(floor), static_cast<const MbSurface*>(&*equal),
          static_cast<const MbSurface*>(&*moved), static_cast<const MbSurface*>(&*turned)}) {
      MbMatrix matrix;
      ASSERT_TRUE(contact.GetSurface().GetMatrixToSurface(*other, matrix));
      std::unique_ptr<MbCurve2D> mapped(contact.GetCurve().Duplicate());
      mapped->Transform(matrix);
      for (int k = 0; k < 12; ++k) {
        const double vmin = ch.GetVMin(), u0 = ch.GetUMin(), du = ch.GetUMax() - u0;
        const MbCartPoint b1(u0 + unit(rng) * du, vmin), b2(u0 + unit(rng) * du, vmin);
        double x = 0, y = 0;
        other->NearPointProjection(At(ch, b1), x, y, true);
        const MbCartPoint o1(x, y);
        other->NearPointProjection(At(ch, b2), x, y, true);
        const MbCartPoint o2(x, y);
        MbVector3D d;
        ch._DeriveU(b1.x, b1.y, d);
        const std::string name = "chamfer " + std::to_string(n) + " pair " + std::to_string(k);
        for (const MbVector3D& dir : {d, d * -1.0}) {
          Pair expected;
          const bool found = BoundSegmentPair(*chamfer, contact, *mapped, true, b1, b2, o1, o2, dir,
                                              expected.c1, expected.c2);
          for (int repeat = 0; repeat < 2; ++repeat) {
            Pair p;
            ASSERT_EQ(SmoothBoundSegmentPair(*chamfer, b1, b2, *other, o1, o2, dir, p.c1, p.c2), found)
                << name;
            ExpectSameCurve(p.c1, expected.c1, name);
            ExpectSameCurve(p.c2, expected.c2, name);
          }
          if (!found) continue;
          ++answered;
          for (int i = 0; i <= 20; ++i) {
            MbCartPoint q1, q2;
            expected.c1->_PointOn(
                expected.c1->GetTMin() + (expected.c1->GetTMax() - expected.c1->GetTMin()) * i / 20, q1);
            expected.c2->_PointOn(
                expected.c2->GetTMin() + (expected.c2->GetTMax() - expected.c2->GetTMin()) * i / 20, q2);
            EXPECT_NEAR(q1.y, vmin, 1e-12) << name;
            EXPECT_NEAR(At(*other, q2).z, 0.0, 1e-12) << name;
          }
        }
      }
    }
  }
  // Most pairs lie apart far enough for a piece.
  EXPECT_GT(answered, 400);
}

// ---- the plane curve pairs of surfaces made from curves ----------------------------------------

template <class T>
T* Keep(T* s) {
  ++s->useCount;
  return s;
}
struct Release {
  void operator()(MbSurface* s) const { s->Release(); }
};
using HeldSurface = std::unique_ptr<MbSurface, Release>;

MbPlane* PlaneThrough(const MbCartPoint3D& o, const MbVector3D& z) {
  MbVector3D x = std::fabs(z.x) < 0.9 ? X : Y;
  x = x - z * ((x * z) / (z * z));
  return new MbPlane(MbPlacement3D(o, z, x, false));
}

double HeightOver(const MbPlane& plane, const MbCartPoint3D& p) {
  const MbVector3D& z = plane.GetPlacement().GetAxisZ();
  return ((p - plane.GetPlacement().GetOrigin()) * z) / z.Length();
}

// v of the u-line of s where it crosses the plane (bisection over s's v range, which must bracket
// one crossing).
double CrossingV(const MbSurface& s, const MbPlane& plane, double u) {
  double lo = s.GetVMin(), hi = s.GetVMax();
  double hlo = HeightOver(plane, At(s, {u, lo}));
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double hm = HeightOver(plane, At(s, {u, mid}));
    if ((hm < 0) == (hlo < 0)) {
      lo = mid;
      hlo = hm;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

MbPlaneCurve* WavyPlaneCurve() {
  SArray<MbCartPoint> p;
  for (int i = 0; i <= 8; ++i) p.Add(MbCartPoint(0.5 * i, std::sin(1.3 * i)));
  return new MbPlaneCurve(MbPlacement3D(), *new MbNurbs(4, p, false), true);
}

MbPlacement3D XZ() { return MbPlacement3D(O, MbVector3D(0, -1, 0), X, false); }

MbPlaneCurve* Profile() {
  SArray<MbCartPoint> p;
  for (const MbCartPoint& q : {MbCartPoint(2, 0), MbCartPoint(3, 2), MbCartPoint(1, 2), MbCartPoint(1, 0.2)})
    p.Add(q);
  return new MbPlaneCurve(XZ(), *new MbPolyline(p, false), true);
}

MbPlaneCurve* CircleAt(const MbCartPoint3D& origin, double r = 1.0) {
  return new MbPlaneCurve(MbPlacement3D(origin, Z, X, false),
                          *new MbArc(MbCartPoint(0, 0), r, 0.0, 2 * kPi, 1), true);
}

MbSurface* Lofted() {
  PArray<MbCurve3D> list(4, 1, false);
  list.Add(CircleAt(MbCartPoint3D(0, 0, 0), 1.0));
  list.Add(CircleAt(MbCartPoint3D(0.2, 0, 1), 1.5));
  list.Add(CircleAt(MbCartPoint3D(0, 0.3, 2), 1.0));
  SArray<double> params;
  for (double v : {0.0, 1.0, 2.0}) params.Add(v);
  MbVector3D a, b;
  return new MbLoftedSurface(list, params, false, a, b, true);
}

MbSurface* Evolution(const std::vector<MbCartPoint3D>& spine) {
  SArray<MbCartPoint3D> pts;
  for (const MbCartPoint3D& q : spine) pts.Add(q);
  return new MbEvolutionSurface(*CircleAt(O, 0.5), *new MbPolyline3D(pts, false), true, MbVector3D(), true,
                                true);
}

MbSurface* Exaction(const MbVector3D& t0, double angle0) {
  MbSpine spine(*new MbLineSegment3D(O, MbCartPoint3D(0, 0, 4)), false, true);
  auto* e = new MbExactionSurface(*CircleAt(O, 0.5), spine, true, MbVector3D(), t0, Z, angle0, 0.0, true);
  EXPECT_EQ(e->UseCorrection0() || e->UseCorrection1(), angle0 != 0.0);
  return e;
}

// A plane and a surface made from curves; the ends on s2 at u = ua and ub (v where that u-line
// crosses the plane, unless fixed), travel from the first to the second.
struct CurveCase {
  const char* name;
  std::function<MbSurface*()> surface;
  MbCartPoint3D origin;
  MbVector3D normal;
  double fa, fb; // u of the ends as fractions of s2's u range
  double va, vb; // v of the ends; NaN: where the u-line crosses the plane
  bool along;    // the travel runs from the first end to the second
  bool expected;
};

TEST(SimpleCurves, PlaneCurvePairsOfSurfacesMadeFromCurves) {
  const double nan = std::nan("");
  const double a40 = 2 * kPi / 9;
  auto extrusion = [] { return new MbExtrusionSurface(*WavyPlaneCurve(), MbVector3D(0, 0, 2), true); };
  auto oblique = [] { return new MbExtrusionSurface(*WavyPlaneCurve(), MbVector3D(0.3, 0.2, 2), true); };
  auto revolution = [] { return new MbRevolutionSurface(*Profile(), MbAxis3D(O, Z), 0.0, 2 * kPi, true); };
  auto ruled = [] {
    return new MbRuledSurface(*CircleAt(MbCartPoint3D(0, 0, 0)), *CircleAt(MbCartPoint3D(0.5, 0.2, 2)), true);
  };
  auto evolution = [] { return Evolution({O, MbCartPoint3D(0, 0, 4)}); };
  auto oblique2 = [] { return Evolution({O, MbCartPoint3D(0, 0, 2), MbCartPoint3D(2, 0, 0)}); };
  const CurveCase cases[] = {
      {"extrusion cut parallel", extrusion, {0, 0, 0.6}, Z, 0.2, 0.7, nan, nan, true, true},
      {"extrusion cut parallel, travel back", extrusion, {0, 0, 0.6}, Z, 0.7, 0.2, nan, nan, true, true},
      {"extrusion against the travel", extrusion, {0, 0, 0.6}, Z, 0.2, 0.7, nan, nan, false, false},
      {"extrusion cut 1e-3 off parallel",
       extrusion,
       {0, 0, 0.6},
       {1e-3, 0, 1},
       0.2,
       0.7,
       nan,
       nan,
       true,
       false},
      {"oblique extrusion cut parallel", oblique, {0, 0, 0.6}, Z, 0.2, 0.7, nan, nan, true, false},
      {"revolution in the form's plane", revolution, O, {0, -1, 0}, 0.1, 0.6, 0, 0, true, true},
      {"revolution, the mirrored half", revolution, O, {0, -1, 0}, 0.1, 0.6, kPi, kPi, true, true},
      {"revolution 40 degrees through the axis",
       revolution,
       O,
       {std::sin(a40), -std::cos(a40), 0},
       0.1,
       0.6,
       a40,
       a40,
       true,
       true},
      {"revolution 40 degrees, far half",
       revolution,
       O,
       {std::sin(a40), -std::cos(a40), 0},
       0.6,
       0.1,
       a40 + kPi,
       a40 + kPi,
       true,
       true},
      {"revolution 1e-3 off its axis plane",
       revolution,
       {0, 1e-3, 0},
       {0, -1, 0},
       0.1,
       0.6,
       0,
       0,
       true,
       false},
      // u = 0.5 of the profile's range [0, 3] is (2.5, 0, 1).
      {"revolution parallel arc", revolution, {0, 0, 1}, Z, 1.0 / 6, 1.0 / 6, 0.3, 2.0, true, true},
      {"evolution", evolution, {0, 0, 1}, Z, 0.1, 0.6, nan, nan, true, true},
      {"evolution, oblique crossing first", oblique2, {0, 0, 1}, Z, 0.1, 0.6, nan, nan, true, true},
      {"evolution 1e-3 off", evolution, {0, 0, 1}, {1e-3, 0, 1}, 0.1, 0.6, nan, nan, true, false},
      {"exaction", [] { return Exaction(Z, 0.0); }, {0, 0, 1}, Z, 0.1, 0.6, nan, nan, true, true},
      {"exaction with a tangent correction",
       [] { return Exaction(MbVector3D(0.4, 0, 1), 0.3); },
       {0, 0, 1},
       Z,
       0.1,
       0.6,
       nan,
       nan,
       true,
       false},
      {"ruled, first curve", ruled, O, Z, 0.1, 0.6, 0, 0, true, true},
      {"ruled, second curve", ruled, {0, 0, 2}, Z, 0.1, 0.6, nan, nan, true, true},
      {"ruled, parallel section", ruled, {0, 0, 0.5}, Z, 0.1, 0.6, nan, nan, true, true},
      {"ruled 1e-3 off parallel", ruled, {0, 0, 0.5}, {1e-3, 0, 1}, 0.1, 0.6, nan, nan, true, false},
      {"lofted, second section", Lofted, {0, 0, 1}, Z, 0.1, 0.6, 1, 1, true, true},
      {"lofted between sections", Lofted, {0, 0, 1.5}, Z, 0.1, 0.6, nan, nan, true, false},
  };
  for (const CurveCase& k : cases) {
    HeldSurface s2(Keep(k.surface()));
    HeldSurface plane(Keep(PlaneThrough(k.origin, k.normal)));
    const MbPlane& pl = static_cast<const MbPlane&>(*plane);
    const double u0 = s2->GetUMin(), du = s2->GetUMax() - u0;
    const double ua = u0 + k.fa * du, ub = u0 + k.fb * du;
    const MbCartPoint a2(ua, std::isnan(k.va) ? CrossingV(*s2, pl, ua) : k.va);
    const MbCartPoint b2(ub, std::isnan(k.vb) ? CrossingV(*s2, pl, ub) : k.vb);
    const MbCartPoint a1 = PlaneUV(pl, At(*s2, a2)), b1 = PlaneUV(pl, At(*s2, b2));
    // The travel: the surface's own tangent at the start along the branch in the plane.
    MbVector3D tu, tv;
    s2->_DeriveU(a2.x, a2.y, tu);
    s2->_DeriveV(a2.x, a2.y, tv);
    const MbVector3D& n = pl.GetPlacement().GetAxisZ();
    const MbVector3D branch = n | (tu | tv);
    const MbVector3D chord = At(*s2, b2) - At(*s2, a2);
    MbVector3D d = (branch * chord >= 0 ? branch : branch * -1.0);
    if (!k.along) d = d * -1.0;
    Pair p;
    const bool got = MakeSimpleCurves(pl, a1, b1, *s2, a2, b2, d, p.c1, p.c2);
    ASSERT_EQ(got, k.expected) << k.name;
    if (!got) {
      EXPECT_EQ(p.c1, nullptr) << k.name;
      EXPECT_EQ(p.c2, nullptr) << k.name;
      continue;
    }
    ExpectJoined(pl, a1, b1, *s2, a2, b2, p, k.name);
    // Every point of the plane's curve lies on the plane and the surface.
    for (int i = 0; i <= 20; ++i) {
      MbCartPoint q;
      p.c2->_PointOn(p.c2->GetTMin() + (p.c2->GetTMax() - p.c2->GetTMin()) * i / 20, q);
      EXPECT_NEAR(HeightOver(pl, At(*s2, q)), 0.0, 1e-9) << k.name;
    }
  }
}

TEST(SimpleCurves, AClosedFormCircleCoversOnePeriod) {
  // The revolution of a whole circle cut by its form's plane: from the point back to it, along or
  // against the circle as the travel runs.
  auto* circle = new MbPlaneCurve(XZ(), *new MbArc(MbCartPoint(3, 1), 1.0, 0.0, 2 * kPi, 1), true);
  HeldSurface s2(Keep(new MbRevolutionSurface(*circle, MbAxis3D(O, Z), 0.0, 2 * kPi, true)));
  HeldSurface plane(Keep(PlaneThrough(O, MbVector3D(0, -1, 0))));
  const MbPlane& pl = static_cast<const MbPlane&>(*plane);
  for (double sign : {1.0, -1.0}) {
    const MbCartPoint a2(0.8, 0.0);
    const MbCartPoint b2(0.8 + sign * 2 * kPi, 0.0);
    const MbCartPoint a1 = PlaneUV(pl, At(*s2, a2));
    MbVector3D tu;
    s2->_DeriveU(a2.x, a2.y, tu);
    Pair p;
    ASSERT_TRUE(MakeSimpleCurves(pl, a1, a1, *s2, a2, b2, tu * sign, p.c1, p.c2)) << sign;
    ExpectJoined(pl, a1, a1, *s2, a2, b2, p, sign > 0 ? "along" : "against");
    EXPECT_NEAR(std::fabs(p.c1->GetTMax() - p.c1->GetTMin()), 2 * kPi, 1e-9);
  }
}

// MakePlaneCurvePair deletes the caller's curve on every failure and never touches curve2 then.
TEST(SimpleCurves, MakePlaneCurvePairTakesTheCurveBackOnFailure) {
  MbPlane plane(O, X, Y);
  const MbCartPoint a(0, 0), b(1, 0), off(0.5, 10 * Math3D::paramRegion);
  struct Case {
    MbCartPoint end;
    MbVector3D dir;
    bool expected;
  } cases[] = {{b, X, true}, {off, X, false}, {b, X * -1.0, false}, {MbCartPoint(std::nan(""), 0), X, false}};
  for (const Case& k : cases) {
    MbCurve2D* c1 = new MbLineSegment(MbCartPoint(-1, 0), MbCartPoint(2, 0));
    MbLineSegment keep;
    MbCurve2D* c2 = &keep;
    const bool got = MakePlaneCurvePair(k.dir, plane, a, k.end, {5, 5}, {6, 5}, c1, c2);
    ASSERT_EQ(got, k.expected);
    if (got) {
      EXPECT_LT(c1->GetLimitPoint(1).DistanceToPoint(a), 1e-12);
      EXPECT_LT(c1->GetLimitPoint(2).DistanceToPoint(b), 1e-12);
      EXPECT_NE(c2, &keep);
      delete c1;
      delete c2;
    } else {
      EXPECT_EQ(c1, nullptr);
      EXPECT_EQ(c2, &keep);
    }
  }
  MbCurve2D* none = nullptr;
  MbCurve2D* c2 = nullptr;
  EXPECT_FALSE(MakePlaneCurvePair(X, plane, a, b, a, b, none, c2));
}

MbFilletSurface* CornerFillet(double r) {
  return new MbFilletSurface(*new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(r, 0, r, 3), true),
                             *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, r, 3, r), true), r,
                             r);
}

TEST(SimpleCurves, PlaneSquareToAFilletGivesItsSectionArc) {
  HeldSurface f(Keep(CornerFillet(1.0)));
  const MbFilletSurface& fillet = static_cast<const MbFilletSurface&>(*f);
  HeldSurface plane(Keep(PlaneThrough(MbCartPoint3D(0, 1.2, 0), Y)));
  const MbPlane& pl = static_cast<const MbPlane&>(*plane);
  // u of the section in the plane y = 1.2.
  double lo = f->GetUMin(), hi = f->GetUMax();
  for (int i = 0; i < 200; ++i) {
    MbCartPoint3D c;
    fillet.GetCentrePoint(0.5 * (lo + hi), c);
    (c.y < 1.2 ? lo : hi) = 0.5 * (lo + hi);
  }
  const double u = 0.5 * (lo + hi);
  MbCartPoint3D centre;
  fillet.GetCentrePoint(u, centre);
  for (bool up : {true, false}) {
    const MbCartPoint a2(u, up ? f->GetVMin() : f->GetVMax()), b2(u, up ? f->GetVMax() : f->GetVMin());
    const MbCartPoint a1 = PlaneUV(pl, At(*f, a2)), b1 = PlaneUV(pl, At(*f, b2));
    Pair p;
    ASSERT_TRUE(MakeSimpleCurves(pl, a1, b1, *f, a2, b2, Z, p.c1, p.c2));
    EXPECT_EQ(p.c1->IsA(), mt_Nurbs);
    EXPECT_LT(p.c1->GetLimitPoint(1).DistanceToPoint(a1), 1e-9);
    EXPECT_LT(p.c1->GetLimitPoint(2).DistanceToPoint(b1), 1e-9);
    EXPECT_LT(p.c2->GetLimitPoint(1).DistanceToPoint(a2), 1e-12);
    EXPECT_LT(p.c2->GetLimitPoint(2).DistanceToPoint(b2), 1e-12);
    for (int i = 0; i <= 100; ++i) {
      MbCartPoint q;
      p.c1->_PointOn(p.c1->GetTMin() + (p.c1->GetTMax() - p.c1->GetTMin()) * i / 100, q);
      const MbCartPoint3D s = At(pl, q);
      EXPECT_NEAR((s - centre).Length(), 1.0, 1e-9);
      double fu = 0, fv = 0;
      f->NearPointProjection(s, fu, fv, false);
      EXPECT_LT(At(*f, {fu, fv}).DistanceToPoint(s), 1e-7);
    }
  }
  // Cut obliquely: no section arc; a ruling of the fillet in a plane along the axis: segments.
  HeldSurface oblique(Keep(PlaneThrough(MbCartPoint3D(0, 1.2, 0), MbVector3D(0.1, 1, 0))));
  const MbCartPoint a2(u, f->GetVMin()), b2(u, f->GetVMax());
  Pair q;
  EXPECT_FALSE(MakeSimpleCurves(*oblique, PlaneUV(static_cast<const MbPlane&>(*oblique), At(*f, a2)),
                                PlaneUV(static_cast<const MbPlane&>(*oblique), At(*f, b2)), *f, a2, b2, Z,
                                q.c1, q.c2));
  EXPECT_EQ(q.c1, nullptr);
  const MbCartPoint g1(f->GetUMin() + 0.1, f->GetVMin()), g2(f->GetUMin() + 0.9, f->GetVMin());
  const MbCartPoint3D gp = At(*f, g1);
  HeldSurface along(Keep(PlaneThrough(gp, Z)));
  const MbPlane& al = static_cast<const MbPlane&>(*along);
  Pair r;
  ASSERT_TRUE(MakeSimpleCurves(al, PlaneUV(al, gp), PlaneUV(al, At(*f, g2)), *f, g1, g2, Y, r.c1, r.c2));
  ExpectJoined(al, PlaneUV(al, gp), PlaneUV(al, At(*f, g2)), *f, g1, g2, r, "fillet ruling");
}

// Cylinder and extrusion, two extrusions and two revolutions: their own cells (extrusion row 5,
// revolution row 6), generators or common parallels.
TEST(SimpleCurves, SweptPairsAlongOneAxis) {
  auto square = [](const MbCartPoint3D& o) {
    return new MbExtrusionSurface(*new MbPlaneCurve(MbPlacement3D(o, Z, X, false),
                                                    *new MbArc(MbCartPoint(0, 0), 1.5, 0.0, 2 * kPi, 1),
                                                    true),
                                  MbVector3D(0, 0, 4), true);
  };
  HeldSurface cylinder(Keep(new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 1.0, 4.0)));
  HeldSurface tilted(Keep(new MbCylinderSurface(MbPlacement3D(O, X, Y, false), 1.0, 4.0)));
  HeldSurface e1(Keep(square(MbCartPoint3D(1.0, 0, 0))));
  HeldSurface e2(Keep(square(MbCartPoint3D(-0.5, 0.8, 0))));
  HeldSurface skew(Keep(new MbExtrusionSurface(*CircleAt(O, 1.5), MbVector3D(0.5, 0, 4), true)));
  HeldSurface r1(Keep(new MbRevolutionSurface(*Profile(), MbAxis3D(O, Z), 0.0, 2 * kPi, true)));
  auto* circle = new MbPlaneCurve(XZ(), *new MbArc(MbCartPoint(2.5, 1), 0.7, 0.0, 2 * kPi, 1), true);
  HeldSurface r2(
      Keep(new MbRevolutionSurface(*circle, MbAxis3D(MbCartPoint3D(0, 0, 3), Z), 0.0, 2 * kPi, true)));
  HeldSurface r3(
      Keep(new MbRevolutionSurface(*Profile(), MbAxis3D(MbCartPoint3D(0.2, 0, 0), Z), 0.0, 2 * kPi, true)));
  struct Case {
    const char* name;
    const MbSurface* s1;
    const MbSurface* s2;
    int row, column;
    bool expected;
  } cases[] = {
      {"cylinder and square extrusion", &*cylinder, &*e1, 2, 5, true},
      {"square extrusion and cylinder", &*e1, &*cylinder, 2, 5, true},
      {"tilted cylinder and extrusion", &*tilted, &*e1, 2, 5, false},
      {"two square extrusions", &*e1, &*e2, 5, 5, true},
      {"square and skew extrusion", &*e1, &*skew, 5, 5, false},
      {"coaxial revolutions", &*r1, &*r2, 6, 6, true},
      {"revolutions on parallel axes", &*r1, &*r3, 6, 6, false},
      {"cylinder and coaxial revolution", &*cylinder, &*r1, 2, 6, true},
  };
  for (const Case& k : cases) {
    SegmentPairHandler h = nullptr;
    FindSegmentPair(*k.s1, *k.s2, h);
    EXPECT_EQ(h, SegmentPairTable(k.row, k.column)) << k.name;
    const MbCartPoint a(0.3, 0.5), b(0.3, 1.5);
    Pair p;
    ASSERT_EQ(MakeSimpleCurves(*k.s1, a, b, *k.s2, a, b, Z, p.c1, p.c2), k.expected) << k.name;
    if (!k.expected) {
      EXPECT_EQ(p.c1, nullptr) << k.name;
    }
  }
  // The revolution row is 6 and the extrusion row 5: the pair tables agree on both.
  int index = -1;
  ASSERT_TRUE(ElementaryPairIndex(r1->IsA(), index));
  EXPECT_EQ(index, 6);
  ASSERT_TRUE(ElementaryPairIndex(e1->IsA(), index));
  EXPECT_EQ(index, 5);
  EXPECT_NE(SegmentPairTable(5, 5), SegmentPairTable(6, 6));
}

// MakeCurvesOn answers the plane curve pair of an extrusion cut parallel to its form with result 0.
TEST(SimpleCurves, MakeCurvesOnAnswersThePlaneCurvePair) {
  HeldSurface e(Keep(new MbExtrusionSurface(*WavyPlaneCurve(), MbVector3D(0, 0, 2), true)));
  HeldSurface plane(Keep(PlaneThrough(MbCartPoint3D(0, 0, 0.6), Z)));
  const MbPlane& pl = static_cast<const MbPlane&>(*plane);
  const double u0 = e->GetUMin(), du = e->GetUMax() - u0;
  const MbCartPoint a2(u0 + 0.3 * du, CrossingV(*e, pl, u0 + 0.3 * du));
  const MbCartPoint b2(u0 + 0.6 * du, CrossingV(*e, pl, u0 + 0.6 * du));
  const MbCartPoint a1 = PlaneUV(pl, At(*e, a2)), b1 = PlaneUV(pl, At(*e, b2));
  MbVector3D d;
  e->_DeriveU(a2.x, a2.y, d);
  Pair p;
  ASSERT_EQ(MakeCurvesOn(pl, a1, b1, *e, a2, b2, d, Math3D::deviateSag, p.c1, p.c2, false, false), 0);
  ExpectJoined(pl, a1, b1, *e, a2, b2, p, "extrusion level");
}

} // namespace
