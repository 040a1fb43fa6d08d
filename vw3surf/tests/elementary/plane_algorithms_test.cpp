// The plane's closed-form projections (against the default searches of every surface), its
// intersections with curves and with other surfaces' iso-lines, and its box, spline and offset
// forms, iso-lines, grid lines, side tests, meeting test, line clipping and smoothing band.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/extrusion_surface.h"

namespace {

using testkit::ExpectPoint;

const double kPi = Math::PI;

MbPlacement3D Axes(const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y, const MbVector3D& z) {
  MbPlacement3D p;
  p.origin = o;
  p.axisX = x;
  p.axisY = y;
  p.axisZ = z;
  p.left = ((x | y) * z) < 0.0;
  return p;
}

// z = h, unit axes, limits [-5, 5]^2.
MbPlane Horizontal(double h = 0.0) {
  MbPlane p(Axes(MbCartPoint3D(0, 0, h), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  p.SetLimit(-5, -5, 5, 5);
  return p;
}

// Oblique axes of other lengths.
MbPlane Oblique() {
  const MbVector3D x(1.5, 0.2, 0.3), y(0.4, 0.9, -0.2);
  MbPlane p(Axes(MbCartPoint3D(1, -2, 0.5), x, y, (x | y) / (x | y).Length()));
  p.SetLimit(-3, -3, 3, 3);
  return p;
}

// ---- projections ----------------------------------------------------------------------------

TEST(PlaneProjection, AgreesWithTheDefaultSearches) {
  const MbPlane plane = Oblique();
  MbVector3D n;
  plane._Normal(0, 0, n);
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> in(-2.5, 2.5), off(-2.0, 2.0);
  for (int k = 0; k < 40; ++k) {
    const double u = in(rng), v = in(rng), h = off(rng);
    MbCartPoint3D foot;
    plane._PointOn(u, v, foot);
    const MbCartPoint3D p = foot + n * h;
    // the closed forms give the foot they were built from
    double pu = 0, pv = 0;
    EXPECT_TRUE(plane.NearPointProjection(p, pu, pv, false));
    EXPECT_NEAR(pu, u, Math3D::paramRegion);
    EXPECT_NEAR(pv, v, Math3D::paramRegion);
    EXPECT_NEAR(plane.DistanceToPoint(p), std::fabs(h), Math3D::metricRegion);
    // the default search on the same plane finds the same foot
    double du = 0, dv = 0;
    plane.MbSurface::NearPointProjection(p, du, dv, false);
    EXPECT_NEAR(du, pu, Math3D::paramRegion);
    EXPECT_NEAR(dv, pv, Math3D::paramRegion);
    SArray<MbCartPoint> exact, search;
    plane.PointProjection(p, exact, false);
    plane.MbSurface::PointProjection(p, search, false);
    ASSERT_EQ(exact.Count(), 1u);
    ASSERT_EQ(search.Count(), 1u);
    EXPECT_NEAR(exact[0].x, search[0].x, Math3D::paramRegion);
    EXPECT_NEAR(exact[0].y, search[0].y, Math3D::paramRegion);
    // along a slanted direction
    MbVector3D dir = n * 1.0 + MbVector3D(0.3, -0.2, 0.1);
    SArray<MbCartPoint> dExact, dSearch;
    plane.DirectPointProjection(p, dir, dExact, false);
    plane.MbSurface::DirectPointProjection(p, dir, dSearch, false);
    ASSERT_EQ(dExact.Count(), 1u);
    if (dSearch.Count() == 1) {
      EXPECT_NEAR(dExact[0].x, dSearch[0].x, Math3D::paramRegion);
      EXPECT_NEAR(dExact[0].y, dSearch[0].y, Math3D::paramRegion);
    }
    MbCartPoint3D hit;
    plane._PointOn(dExact[0].x, dExact[0].y, hit);
    EXPECT_LT((hit - p).Length() *
                  std::sin(std::acos(
                      std::min(1.0, std::fabs((hit - p) * dir) / ((hit - p).Length() * dir.Length())))),
              Math3D::metricRegion);
  }
}

TEST(PlaneProjection, FarPointAppendsExactlyOne) {
  const MbPlane plane = Horizontal();
  SArray<MbCartPoint> uv;
  plane.PointProjection(MbCartPoint3D(1000, -2000, 7), uv, false);
  ASSERT_EQ(uv.Count(), 1u);
  EXPECT_DOUBLE_EQ(uv[0].x, 1000);
  EXPECT_DOUBLE_EQ(uv[0].y, -2000);
}

TEST(PlaneProjection, DirectionParallelToThePlane) {
  const MbPlane plane = Horizontal();
  MbVector3D dir(1, 1, 0);
  SArray<MbCartPoint> uv;
  plane.DirectPointProjection(MbCartPoint3D(1, 2, 3), dir, uv, true);
  EXPECT_EQ(uv.Count(), 0u);
  double u = 9, v = 9;
  EXPECT_FALSE(plane.NearDirectPointProjection(MbCartPoint3D(1, 2, 3), dir, u, v, true));
  EXPECT_EQ(u, 9);
  EXPECT_EQ(v, 9);
  // a point on the plane has its own foot
  plane.DirectPointProjection(MbCartPoint3D(1, 2, 0), dir, uv, true);
  ASSERT_EQ(uv.Count(), 1u);
  EXPECT_DOUBLE_EQ(uv[0].x, 1);
  EXPECT_DOUBLE_EQ(uv[0].y, 2);
  // a crossing behind the point counts too
  MbVector3D up(0, 0, 1);
  EXPECT_TRUE(plane.NearDirectPointProjection(MbCartPoint3D(4, 5, 3), up, u, v, false));
  EXPECT_DOUBLE_EQ(u, 4);
  EXPECT_DOUBLE_EQ(v, 5);
}

// ---- curve intersection ---------------------------------------------------------------------

TEST(PlaneCurveNewton, LineCrossingAtAnAngle) {
  const MbPlane plane = Horizontal(1.0);
  const MbLine3D line(MbCartPoint3D(0, 0, 0), MbVector3D(1, 2, 2));
  double u = 0, v = 0, t = 0;
  // the line runs at unit speed: z = 2 t / 3
  EXPECT_EQ(plane.CurveIntersectNewton(line, Math3D::metricEpsilon, 1, u, v, t, false, false), 1);
  EXPECT_NEAR(t, 1.5, Math3D::paramEpsilon);
  EXPECT_NEAR(u, 0.5, Math3D::paramRegion);
  EXPECT_NEAR(v, 1.0, Math3D::paramRegion);
  // parallel off the plane: nothing
  const MbLine3D flat(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0));
  t = 0;
  EXPECT_EQ(plane.CurveIntersectNewton(flat, Math3D::metricEpsilon, 8, u, v, t, false, false), 0);
}

struct CurveCase {
  std::string name;
  std::function<MbCurve3D*()> make;
  bool curveExt;
  size_t count;
};

TEST(PlaneCurveIntersection, TableOfCurves) {
  const MbPlane plane = Horizontal(0.3);
  const MbPlacement3D vertical =
      Axes(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1), MbVector3D(0, -1, 0));
  const MbPlacement3D parallel =
      Axes(MbCartPoint3D(0, 0, 2), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  const MbPlacement3D inPlane =
      Axes(MbCartPoint3D(1, 1, 0.3), MbVector3D(0, 1, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, -1));
  // circles about (0, 0, 1.3) touching z = 0.3 from above: at t = 0 (the start) or at pi/2
  const MbPlacement3D touchStart =
      Axes(MbCartPoint3D(0, 0, 1.3), MbVector3D(0, 0, -1), MbVector3D(1, 0, 0), MbVector3D(0, -1, 0));
  const MbPlacement3D touchMiddle =
      Axes(MbCartPoint3D(0, 0, 1.3), MbVector3D(1, 0, 0), MbVector3D(0, 0, -1), MbVector3D(0, 1, 0));
  const std::vector<CurveCase> cases = {
      {"line", [] { return new MbLine3D(MbCartPoint3D(-1, 0, -1), MbVector3D(0.2, 0.1, 1.0)); }, false, 1},
      {"segment", [] { return new MbLineSegment3D(MbCartPoint3D(-1, 0, -1), MbCartPoint3D(1, 1, 2)); }, false,
       1},
      {"circle across", [&] { return new MbCircle3D(vertical, 1.0); }, false, 2},
      {"circle in a parallel plane", [&] { return new MbCircle3D(parallel, 1.0); }, false, 0},
      {"touching circle", [&] { return new MbCircle3D(touchMiddle, 1.0); }, false, 0},
      {"arc touching inside", [&] { return new MbArc3D(touchMiddle, 1.0, kPi); }, false, 0},
      {"arc touching at its end", [&] { return new MbArc3D(touchStart, 1.0, kPi); }, false, 1},
      {"nurbs circle",
       [&] {
         MbNurbs3D* n = new MbNurbs3D();
         MbCircle3D(vertical, 1.0).Nurbs(*n, false);
         return n;
       },
       false, 2},
      {"plane curve across",
       [&] {
         const MbLineSegment seg(MbCartPoint(-1, -1), MbCartPoint(1, 1));
         return new MbPlaneCurve(vertical, seg, false);
       },
       false, 1},
      {"plane curve in the plane",
       [&] {
         const MbLineSegment seg(MbCartPoint(-1, -1), MbCartPoint(1, 1));
         return new MbPlaneCurve(inPlane, seg, false);
       },
       false, 0},
  };
  MbVector3D n;
  plane._Normal(0, 0, n);
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MbCurve3D> curve(c.make());
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    // entries already in the lists stay first
    uv.Add(MbCartPoint(99, 99));
    tt.Add(99);
    plane.CurveIntersection(*curve, uv, tt, false, c.curveExt);
    ASSERT_EQ(uv.Count(), tt.Count());
    EXPECT_EQ(uv[0].x, 99);
    EXPECT_EQ(uv.Count() - 1, c.count);
    for (unsigned k = 1; k < uv.Count(); ++k) {
      MbCartPoint3D a, b;
      plane._PointOn(uv[k].x, uv[k].y, a);
      curve->_PointOn(tt[k], b);
      ExpectPoint(a, b, Math3D::metricRegion);
    }
    // brute force: sign changes of the height along dense samples match the count of crossings
    // (the touching cases have none)
    const int m = 4000;
    size_t changes = 0;
    int lastSign = 0; // of the last sample off the plane
    for (int i = 0; i <= m; ++i) {
      const double t = curve->GetTMin() + (curve->GetTMax() - curve->GetTMin()) * i / m;
      MbCartPoint3D q;
      curve->_PointOn(t, q);
      const double h = plane.GetPlacement().axisZ * (q - plane.GetPlacement().origin);
      if (std::fabs(h) <= Math3D::metricRegion) continue;
      const int sign = h > 0 ? 1 : -1;
      if (lastSign != 0 && sign != lastSign) ++changes;
      lastSign = sign;
    }
    if (c.name.find("touch") == std::string::npos && c.name != "line") {
      EXPECT_EQ(changes, c.count);
    }
  }
}

TEST(PlaneCurveIntersection, EndsOfAPlaneCurve) {
  const MbPlane plane = Horizontal(0.0);
  const MbPlacement3D vertical =
      Axes(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1), MbVector3D(0, -1, 0));
  struct EndCase {
    std::string name;
    std::function<MbCurve2D*()> make;
    size_t withoutExt, withExt;
  };
  const std::vector<EndCase> cases = {
      // the segment ends on the common line (y = 0 of the vertical plane): found once either way
      {"end on the line", [] { return new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(0.5, 0)); }, 1, 1},
      // it stops 0.001 short: only the extended search finds the crossing beyond its end, once
      {"end short of the line", [] { return new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(0.5, 0.001)); },
       0, 1},
      // a quarter arc whose end touches the line tangentially: never added by the end search
      {"tangent end", [] { return new MbArc(MbCartPoint(0, 1), 1.0, -kPi / 2, 0.0, 1); }, 0, 0},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MbCurve2D> flat(c.make());
    for (bool ext : {false, true}) {
      SArray<MbCartPoint> uv;
      SArray<double> tt;
      plane.PlaneCurveIntersection(vertical, *flat, uv, tt, false, ext);
      ASSERT_EQ(uv.Count(), tt.Count());
      const size_t expected = ext ? c.withExt : c.withoutExt;
      if (c.name == "tangent end") {
        // the 2D intersection decides about the touch itself; the end search adds nothing to it
        SArray<MbCartPoint> uv0;
        SArray<double> tt0;
        plane.PlaneCurveIntersection(vertical, *flat, uv0, tt0, false, false);
        EXPECT_EQ(uv.Count(), uv0.Count());
        continue;
      }
      EXPECT_EQ(uv.Count(), expected) << ext;
      for (unsigned k = 0; k < uv.Count(); ++k) {
        MbCartPoint q;
        flat->_PointOn(tt[k], q);
        MbCartPoint3D s, f;
        vertical.PointOn(q, s);
        plane._PointOn(uv[k].x, uv[k].y, f);
        ExpectPoint(s, f, Math3D::metricRegion);
      }
    }
  }
}

// ---- surface intersection -------------------------------------------------------------------

TEST(PlaneSurfaceNewton, ParallelIsoLineAndTheSwitch) {
  const MbPlane plane = Horizontal(1.0);
  const MbCylinderSurface cyl(MbPlacement3D(), 1.0, 2.0); // P = (cos u, sin u, 2 v)
  // the u iso-line at v = 0.2 is a circle at z = 0.4, parallel to the plane and off it
  double u1 = 7, v1 = 8, u2 = 0.3, v2 = 0.2;
  EXPECT_EQ(plane.SurfaceIntersectNewton(cyl, 0, Math3D::metricEpsilon, 8, u1, v1, u2, v2, true, false), -1);
  EXPECT_EQ(u1, 7);
  EXPECT_EQ(v1, 8);
  EXPECT_EQ(u2, 0.3);
  EXPECT_EQ(v2, 0.2);
  // along v it meets the plane at v = 0.5
  EXPECT_EQ(plane.SurfaceIntersectNewton(cyl, 1, Math3D::metricEpsilon, 8, u1, v1, u2, v2, true, false), 1);
  EXPECT_NEAR(v2, 0.5, Math3D::paramRegion);
  EXPECT_NEAR(u1, std::cos(0.3), Math3D::paramRegion);
  EXPECT_NEAR(v1, std::sin(0.3), Math3D::paramRegion);
  // the switching form from the parallel position carries on along v
  u1 = 7;
  v1 = 8;
  u2 = 0.3;
  v2 = 0.2;
  EXPECT_EQ(plane.SwitchSurface(cyl, 0, Math3D::metricEpsilon, 8, u1, v1, u2, v2, true, false), 1);
  EXPECT_NEAR(u2, 0.3, Math3D::paramRegion);
  EXPECT_NEAR(v2, 0.5, Math3D::paramRegion);
  EXPECT_NEAR(u1, std::cos(0.3), Math3D::paramRegion);
  EXPECT_NEAR(v1, std::sin(0.3), Math3D::paramRegion);
  // an oblique plane: both parameters take part
  const MbPlane slanted(Axes(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0.2), MbVector3D(0, 1, 0.1),
                             MbVector3D(-0.2, -0.1, 1) / MbVector3D(-0.2, -0.1, 1).Length()));
  u1 = 0;
  v1 = 0;
  u2 = 0.5;
  v2 = 0.3;
  ASSERT_EQ(slanted.SwitchSurface(cyl, 1, Math3D::metricEpsilon, 8, u1, v1, u2, v2, true, false), 1);
  MbCartPoint3D a, b;
  slanted._PointOn(u1, v1, a);
  cyl._PointOn(u2, v2, b);
  ExpectPoint(a, b, Math3D::metricRegion);
}

// ---- box, conversions -----------------------------------------------------------------------

TEST(PlaneConversion, BoxOfTheUnitSquare) {
  MbPlane plane;
  plane.SetLimit(0, 0, 1, 1);
  MbCube box;
  plane.CalculateGabarit(box);
  ExpectPoint(box.pmin, MbCartPoint3D(0, 0, 0), 0.0);
  ExpectPoint(box.pmax, MbCartPoint3D(1, 1, 0), 0.0);
}

TEST(PlaneConversion, BilinearSpline) {
  MbPlane plane = Oblique();
  EXPECT_EQ(plane.Nurbs(0, 1, 0, 0, false), nullptr);
  EXPECT_EQ(plane.Nurbs(1, 0, 0, 1, false), nullptr);
  std::unique_ptr<MbSplineSurface> s(plane.Nurbs(0, 1, 0, 1, false));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetUDegree(), 2);
  EXPECT_EQ(s->GetVDegree(), 2);
  MbCartPoint3D a, b;
  s->_PointOn(0.3, 0.7, a);
  plane._PointOn(0.3, 0.7, b);
  ExpectPoint(a, b, Math3D::lengthEpsilon);
  // the whole form over the limits
  std::unique_ptr<MbSplineSurface> w(plane.Nurbs(false));
  ASSERT_NE(w, nullptr);
  w->_PointOn(-2.5, 1.5, a);
  plane._PointOn(-2.5, 1.5, b);
  ExpectPoint(a, b, Math3D::lengthEpsilon);
}

TEST(PlaneConversion, ZeroLimitsGiveNoSpline) {
  // a plane with its default zero limits once built the knots (0, 0, 0, 0)
  MbPlane plane;
  EXPECT_EQ(plane.Nurbs(false), nullptr);
  plane.SetLimit(0, 0, 1, 0);
  EXPECT_EQ(plane.Nurbs(true), nullptr);
}

TEST(PlaneConversion, OffsetAndIsoLines) {
  MbPlane plane = Horizontal(1.0);
  std::unique_ptr<MbSurface> off(plane.Offset(2.0, false));
  ASSERT_NE(off, nullptr);
  MbCartPoint3D p;
  off->_PointOn(1, 2, p);
  ExpectPoint(p, MbCartPoint3D(1, 2, 3));
  EXPECT_EQ(off->GetUMin(), -5);

  MbPlane line;
  line.SetLimit(-1, 0, 1, 3);
  std::unique_ptr<MbCurve3D> cu(line.CurveU(2, nullptr));
  ASSERT_NE(cu, nullptr);
  MbCartPoint3D a, b;
  cu->_PointOn(cu->GetTMin(), a);
  cu->_PointOn(cu->GetTMax(), b);
  ExpectPoint(a, MbCartPoint3D(-1, 2, 0));
  ExpectPoint(b, MbCartPoint3D(1, 2, 0));
  MbCartPoint range(0.5, 2.5);
  std::unique_ptr<MbCurve3D> cv(line.CurveV(0.25, &range));
  cv->_PointOn(cv->GetTMin(), a);
  cv->_PointOn(cv->GetTMax(), b);
  ExpectPoint(a, MbCartPoint3D(0.25, 0.5, 0));
  ExpectPoint(b, MbCartPoint3D(0.25, 2.5, 0));
}

TEST(PlaneConversion, TesselationAppendsTheBounds) {
  const MbPlane plane = Horizontal();
  SArray<double> us, vs;
  us.Add(-7);
  plane.GetTesselation(0.1, 0, 3, 1, -1, -2, us, vs);
  ASSERT_EQ(us.Count(), 3u);
  EXPECT_EQ(us[1], 1);
  EXPECT_EQ(us[2], 3);
  ASSERT_EQ(vs.Count(), 2u);
  EXPECT_EQ(vs[0], -2);
  EXPECT_EQ(vs[1], -1);
}

// ---- side tests and comparison --------------------------------------------------------------

TEST(PlaneSides, PointRelative) {
  const MbPlane plane = Horizontal();
  struct SideCase {
    MbCartPoint3D p;
    int side;
  };
  const std::vector<SideCase> cases = {
      {MbCartPoint3D(0, 0, 0.5e-6), 0},  {MbCartPoint3D(0, 0, 1e-5), 1},    {MbCartPoint3D(0, 0, -1e-5), -1},
      {MbCartPoint3D(1000, 0, 1e-4), 0}, {MbCartPoint3D(1000, 0, 0.01), 1}, {MbCartPoint3D(3, 4, -2), -1},
  };
  for (const SideCase& c : cases) EXPECT_EQ(plane.PointRelative(c.p), c.side) << c.p.x << " " << c.p.z;
}

TEST(PlaneSides, SimilarityAndParameterMap) {
  const MbPlane a = Horizontal();
  // the same plane with turned, shifted axes
  MbPlane b(Axes(MbCartPoint3D(2, 1, 0), MbVector3D(0, 1, 0), MbVector3D(-1, 0, 0), MbVector3D(0, 0, 1)));
  EXPECT_TRUE(a.IsSimilarToSurface(b));
  MbMatrix m;
  ASSERT_TRUE(a.GetMatrixToSurface(b, m));
  // (u, v) of a into b: b's parameters of the point a(u, v)
  MbCartPoint q(1.5, -0.5);
  q.Transform(m);
  MbCartPoint3D pa, pb;
  a._PointOn(1.5, -0.5, pa);
  b._PointOn(q.x, q.y, pb);
  ExpectPoint(pa, pb);
  const MbPlane c = Horizontal(1.0);
  EXPECT_FALSE(a.IsSimilarToSurface(c));
  const MbCylinderSurface cyl(MbPlacement3D(), 1.0, 1.0);
  EXPECT_FALSE(a.IsSimilarToSurface(cyl));
  MbMatrix untouched;
  untouched.el[0][0] = 5;
  EXPECT_FALSE(a.GetMatrixToSurface(cyl, untouched));
  EXPECT_EQ(untouched.el[0][0], 5);
}

TEST(PlaneSides, IncludeCube) {
  MbPlane plane = Horizontal();
  plane.SetLimit(0, 0, 1, 1);
  MbCube empty;
  empty.SetEmpty();
  plane.IncludeCube(empty);
  EXPECT_EQ(plane.GetUMax(), 1);
  MbCube box(MbCartPoint3D(-2, 0.5, 3), MbCartPoint3D(0.5, 4, 5));
  plane.IncludeCube(box);
  EXPECT_EQ(plane.GetUMin(), -2);
  EXPECT_EQ(plane.GetUMax(), 1);
  EXPECT_EQ(plane.GetVMin(), 0);
  EXPECT_EQ(plane.GetVMax(), 4);
}

TEST(PlaneSides, CubeIntersection) {
  const MbPlane plane = Horizontal();
  // corners one unit above
  MbPlane above = Horizontal(1.0);
  above.SetLimit(0, 0, 1, 1);
  EXPECT_FALSE(plane.CubeIntersection(above));
  // tilted so that corners 3 and 4 come down onto the plane (corner 1 stays 1 above)
  MbPlane lowered(
      Axes(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), MbVector3D(0, 1, -1), MbVector3D(0, 0, 1)));
  lowered.SetLimit(0, 0, 1, 1);
  EXPECT_TRUE(plane.CubeIntersection(lowered));
  // tilted but still above everywhere
  MbPlane tilted(
      Axes(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), MbVector3D(0, 1, -0.5), MbVector3D(0, 0, 1)));
  tilted.SetLimit(0, 0, 1, 1);
  EXPECT_FALSE(plane.CubeIntersection(tilted));
  // a surface whose box only touches the plane counts as meeting it; one clear of it does not
  MbPlacement3D lying =
      Axes(MbCartPoint3D(0, 0, 1), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0));
  MbCylinderSurface touching(lying, 1.0, 1.0);
  EXPECT_TRUE(plane.CubeIntersection(touching));
  lying.origin.z = 1.5;
  MbCylinderSurface clear(lying, 1.0, 1.0);
  EXPECT_FALSE(plane.CubeIntersection(clear));
}

// The answer of CubeIntersection is the corners' test for a planar surface and the box's for any
// other, whatever the box cache held before; a planar surface's box is not computed for it.
TEST(PlaneSides, CubeIntersectionIsTheCornersOrTheBoxByPlanarity) {
  SArray<MbCartPoint> wave, line;
  for (int i = 0; i < 12; ++i) {
    wave.Add(MbCartPoint(0.4 * i, std::sin(0.9 * i)));
    line.Add(MbCartPoint(0.4 * i, 0.1 * i));
  }
  auto extrusion = [](const SArray<MbCartPoint>& poles) {
    return std::make_unique<MbExtrusionSurface>(
        *new MbPlaneCurve(MbPlacement3D(), *new MbNurbs(4, poles, false), true), MbVector3D(0.2, 0.3, 2.0),
        true);
  };
  auto corners = [](const MbPlane& plane, const MbSurface& s) {
    double z[4];
    const MbVector3D n = plane.GetPlacement().GetAxisZ() / plane.GetPlacement().GetAxisZ().Length();
    for (int k = 0; k < 4; ++k) {
      MbCartPoint3D c;
      s.GetLimitPoint(k + 1, c);
      z[k] = n * (c - plane.GetPlacement().GetOrigin());
    }
    bool below = false, above = false;
    for (double h : z) {
      if (std::fabs(h) < Math3D::paramRegion) return true;
      (h > 0 ? above : below) = true;
    }
    return above && below;
  };
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int differ = 0;
  for (const SArray<MbCartPoint>* poles : {&wave, &line}) {
    auto s = extrusion(*poles);
    const bool planar = s->IsPlanar();
    EXPECT_EQ(planar, poles == &line);
    for (int i = 0; i < 400; ++i) {
      const MbVector3D z(unit(rng), unit(rng), unit(rng));
      if (z.Length() < 0.1) continue;
      MbVector3D x = std::fabs(z.x) < 0.5 * z.Length() ? MbVector3D(1, 0, 0) : MbVector3D(0, 1, 0);
      x = x - z * ((x * z) / (z * z));
      const MbPlane plane(
          MbPlacement3D(MbCartPoint3D(2 + 2 * unit(rng), 2 * unit(rng), 1 + 2 * unit(rng)), z, x, false));
      const bool cachedBefore = !s->gabarit.IsEmpty();
      const bool got = plane.CubeIntersection(*s);
      EXPECT_EQ(s->gabarit.IsEmpty(), planar && !cachedBefore);
      MbCube box;
      box.SetEmpty();
      s->AddYourGabaritTo(box); // from here on the box is cached for both kinds
      const bool byBox = box.Intersect(plane.GetPlacement());
      const bool byCorners = corners(plane, *s);
      differ += byBox != byCorners;
      EXPECT_EQ(got, planar ? byCorners : byBox) << i;
      EXPECT_EQ(plane.CubeIntersection(*s), got) << i;
    }
  }
  EXPECT_GT(differ, 0); // the planarity decided some of them
}

TEST(PlaneSides, LineClassification) {
  double t1 = 0, t2 = 0;
  EXPECT_TRUE(LineClassification(MbCartPoint(0.5, 0.5), MbVector(1, 0), 0, 0, 1, 1, t1, t2));
  EXPECT_DOUBLE_EQ(t1, -0.5);
  EXPECT_DOUBLE_EQ(t2, 0.5);
  // the y component imposes nothing, wherever p lies
  EXPECT_TRUE(LineClassification(MbCartPoint(0.5, 5), MbVector(1, 0), 0, 0, 1, 1, t1, t2));
  EXPECT_FALSE(LineClassification(MbCartPoint(0.5, 0.5), MbVector(0.0005, 0.0005), 0, 0, 1, 1, t1, t2));
  // a diagonal through the corner only grazes the rectangle
  EXPECT_FALSE(LineClassification(MbCartPoint(2, 0), MbVector(-1, 1), 0, 0, 1, 1, t1, t2));
  EXPECT_TRUE(LineClassification(MbCartPoint(0, 0), MbVector(1, 1), 0, 0, 1, 1, t1, t2));
  EXPECT_DOUBLE_EQ(t1, 0);
  EXPECT_DOUBLE_EQ(t2, 1);
}

TEST(PlaneSides, SmoothingBandAtRightAngles) {
  MbPlane floor(Axes(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  floor.SetLimit(0, 0, 10, 10);
  MbPlane wall(Axes(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0)));
  wall.SetLimit(0, 0, 10, 10);
  MbLineSegment3D edge(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 10, 0));
  SArray<MbCartPoint> uv1, uv2;
  ASSERT_TRUE(floor.PlanesSmooth(0, edge, wall, 1.0, 1.0, uv1, uv2));
  ASSERT_EQ(uv1.Count(), 2u);
  ASSERT_EQ(uv2.Count(), 2u);
  // distance 1 / tan(45 degrees) = 1 from the common line, 2 beyond the spans at each end
  const double tol = Math3D::paramRegion;
  EXPECT_NEAR(uv1[0].x, 1, tol);
  EXPECT_NEAR(uv1[0].y, -2, tol);
  EXPECT_NEAR(uv1[1].x, 1, tol);
  EXPECT_NEAR(uv1[1].y, 12, tol);
  EXPECT_NEAR(uv2[0].x, -2, tol);
  EXPECT_NEAR(uv2[0].y, 1, tol);
  EXPECT_NEAR(uv2[1].x, 12, tol);
  EXPECT_NEAR(uv2[1].y, 1, tol);
  // parallel planes: nothing
  MbPlane lid = Horizontal(3.0);
  SArray<MbCartPoint> a, b;
  EXPECT_FALSE(floor.PlanesSmooth(0, edge, lid, 1.0, 1.0, a, b));
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(b.Count(), 0u);
}

} // namespace
