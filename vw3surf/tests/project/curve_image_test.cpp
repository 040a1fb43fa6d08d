// Parameter-plane images of curves by the default route: sampling, the pole and failure rules of the
// point-by-point projection, the surface-curve shortcut, bounded walks, and IsPole. Images are
// checked by mapping them back through the surface onto the space curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/curve.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/surface/projector.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/tests/project/curve_image_check.h"

namespace {

// Math::PI2 is the full turn, so half of it is pi; the latitude and tube angles in the pole tables
// below are built from it.
const double kPi = Math::PI2 / 2.0;

using testimage::Image;
using testimage::ImageGap;
using testimage::RunsTheCurvesWay;

// Maps (x, y, z) to (x, y); fails without a pole marker at the calls listed in failAt (counted
// from 0), or with u at the pole marker at the calls in poleAt.
class ScriptedPrj : public AnBasePrj {
public:
  // Each call takes the next number, so failAt and poleAt pick a projection by its order, not by
  // its point. A plain failure leaves uv untouched. A pole also returns false but marks u with
  // determinantMax and still gives a real v, and that marker is all the caller has to tell the two
  // apart. Each index matches one call only, so a repeated try after a scripted pole succeeds.
  bool Project(const MbCartPoint3D& p, MbCartPoint& uv) override {
    const int call = calls++;
    if (call == failAt) return false;
    if (call == poleAt) {
      uv = MbCartPoint(Math3D::determinantMax, p.y);
      return false;
    }
    uv = MbCartPoint(p.x, p.y);
    return true;
  }
  // Does nothing, so the points in the image are exactly the scripted ones, with no shift by a
  // period.
  void CorrectPeriod(const MbCartPoint&, MbCartPoint&) override {}
  int calls = 0;
  int failAt = -1;
  int poleAt = -1;
};

TEST(CurveImageSampling, SegmentGivesFourThirds) {
  MbLineSegment3D segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 1, 0));
  MbProjCrv record(&segment);
  ASSERT_TRUE(FillCurveParams(record));
  ASSERT_EQ(record.params.Count(), 4u);
  const double expected[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
  for (unsigned i = 0; i < 4; ++i) EXPECT_NEAR(record.params[i], expected[i], 1e-15);
}

TEST(CurveImageSampling, SmoothedListOfRawSteps) {
  TestHelix3D helix(2.0, 0.5, 0.0, 6.0);
  MbProjCrv record(&helix);
  ASSERT_TRUE(FillCurveParams(record));
  const SArray<double>& p = record.params;
  ASSERT_GE(p.Count(), 5u);
  // The ends are compared without tolerance: smoothing may move the inner parameters but must keep
  // the curve's own limits.
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[p.Count() - 1], 6.0);
  for (unsigned i = 1; i < p.Count(); ++i) EXPECT_GT(p[i], p[i - 1]);
}

// Steps that are not finite, minus infinity included, still give a usable list ending exactly at
// 1. Finite steps of zero or less are refused, and so is 1e-300, which is positive but could not
// cover the range in any practical number of steps. A refusal leaves the list empty.
TEST(CurveImageSampling, BadStepsStayBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double step;
    bool ok;
  } cases[] = {{nan, true},   {inf, true},     {-inf, true}, {0.0, false},
               {-1.0, false}, {1e-300, false}, {0.25, true}};
  for (const Case& c : cases) {
    BadStepStraight3D curve(c.step);
    MbProjCrv record(&curve);
    EXPECT_EQ(FillCurveParams(record), c.ok) << c.step;
    if (c.ok) {
      ASSERT_GE(record.params.Count(), 4u);
      EXPECT_EQ(record.params[record.params.Count() - 1], 1.0) << c.step;
    } else {
      EXPECT_EQ(record.params.Count(), 0u);
    }
  }
}

TEST(CurveImageDefault, HelixOnCylinderIsSegmentBackOnCurve) {
  const double r = 2.0, h = 3.0, c = 0.5;
  MbCylinderSurface cylinder(MbPlacement3D(), r, h);
  TestHelix3D helix(r, c, 0.3, 4.0);
  MbProjCrv record(&helix);
  // The qualified call bypasses virtual dispatch, so the default route of the base class runs even
  // if the cylinder has its own.
  ASSERT_TRUE(cylinder.MbSurface::GetPrj(record));
  Image image(record.result);
  // Angle and height both grow linearly along the helix, so the samples lie on one straight line
  // in the parameter plane and a segment can replace the spline.
  ASSERT_EQ(image->IsA(), mt_LineSegment);
  EXPECT_LT(ImageGap(cylinder, helix, *image), 1e-7);
  // The gap check alone would accept an image that is reversed or covers just part of the helix,
  // since it only measures from image to curve; comparing the ends rules that out.
  EXPECT_TRUE(RunsTheCurvesWay(cylinder, helix, *image, 1e-7));
  MbCartPoint a, b;
  image->_PointOn(image->GetTMin(), a);
  image->_PointOn(image->GetTMax(), b);
  EXPECT_NEAR(a.x, 0.3, 1e-7);
  EXPECT_NEAR(b.x, 4.0, 1e-7); // past the seam's period nothing wraps back
  // v is a share of the cylinder's height: at t = 4 the helix has risen 0.5 * 4 = 2, and 2 / 3 of
  // the height is the expected v.
  EXPECT_NEAR(b.y, c * 4.0 / h, 1e-7);
  EXPECT_EQ(record.points.Count(), 0u);
}

TEST(CurveImageDefault, ClosedCurveGivesClosedSpline) {
  MbPlane plane{MbPlacement3D()};
  // The circle spans -1.5 to 2.5 in x and -2.25 to 1.75 in y, well inside these limits.
  plane.SetLimit(-5, -5, 5, 5);
  MbCircle3D circle(MbPlacement3D(MbCartPoint3D(0.5, -0.25, 0)), 2.0);
  MbProjCrv record(&circle);
  ASSERT_TRUE(plane.MbSurface::GetPrj(record));
  Image image(record.result);
  ASSERT_EQ(image->IsA(), mt_CubicSpline);
  EXPECT_TRUE(image->IsClosed());
  EXPECT_LT(ImageGap(plane, circle, *image), 1e-3); // a spline through the samples
  // The flag stays true although the spline only approximates the circle between samples, so it
  // does not promise an exact image.
  EXPECT_TRUE(record.exactResult);
}

TEST(CurveImageDefault, SurfaceCurveShortcutDuplicates) {
  // The surface curve holds its surface by its use count.
  MbCylinderSurface* cylinder = new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0);
  // The test's own count keeps the cylinder alive after the surface curve has let go of it; the
  // Release at the end gives it back.
  cylinder->useCount++;
  MbCylinderSurface same(*cylinder);
  MbLineSegment line(MbCartPoint(0.2, 0.1), MbCartPoint(1.5, 0.9));
  MbSurfaceCurve* onSurface = new MbSurfaceCurve(*cylinder, line, false);
  onSurface->useCount++;
  // The second surface is a separate object with equal geometry, so the shortcut must not depend
  // on the address of the surface.
  for (const MbSurface* s : {static_cast<const MbSurface*>(cylinder), static_cast<const MbSurface*>(&same)}) {
    MbProjCrv record(onSurface, false);
    // The flag and the point list are filled with stale values on purpose, so the checks below
    // show that GetPrj resets both.
    record.exactResult = true;
    record.points.Add(MbCartPoint(7, 7));
    ASSERT_TRUE(s->GetPrj(record));
    Image image(record.result);
    // Image releases what it holds, so the result has to be a curve of its own and not the one
    // inside the surface curve.
    EXPECT_NE(image.get(), &onSurface->GetCurve());
    EXPECT_TRUE(image->IsSame(line));
    EXPECT_FALSE(record.exactResult); // set to exact on entry
    EXPECT_EQ(record.points.Count(), 0u);
  }
  onSurface->Release();
  cylinder->Release();
}

// The good samples map to (0, 0), (1, 1/3), (2, 2/3) and (3, 1), which are collinear and give a
// segment. Any repeated or borrowed coordinate bends that row, so the result becomes a spline.
// Only a plain failure clears exactResult; a pole keeps it, because v is still known there. The
// call count shows that no sample is projected twice.
TEST(CurveImagePoints, FailureAwayFromPoleClearsExact) {
  MbLineSegment3D segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 1, 0));
  struct Case {
    int failAt, poleAt;
    bool exact;
    int calls;
    int kind;
  } cases[] = {
      {-1, -1, true, 4, mt_LineSegment}, // four samples, one projection each
      {2, -1, false, 4, mt_CubicSpline}, // a middle point repeats its neighbour after a plain failure
      {-1, 2, true, 4, mt_CubicSpline},  // a middle pole borrows its u
      {-1, 0, true, 4, mt_CubicSpline},  // the first pole borrows from the second, projected once
  };
  for (const Case& c : cases) {
    ScriptedPrj prj;
    prj.failAt = c.failAt;
    prj.poleAt = c.poleAt;
    MbProjCrv record(&segment);
    ASSERT_TRUE(ProjectCurvePoints(record, prj));
    Image image(record.result);
    EXPECT_EQ(record.exactResult, c.exact) << c.failAt << " " << c.poleAt;
    EXPECT_EQ(prj.calls, c.calls);
    ASSERT_EQ(image->IsA(), c.kind);
  }
}

TEST(CurveImagePoints, FirstPoleTakesSecondsCoordinate) {
  MbLineSegment3D segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 3, 0));
  ScriptedPrj prj;
  prj.poleAt = 0;
  MbProjCrv record(&segment);
  // Keep the points: a spline-free check of what was appended.
  ASSERT_TRUE(FillCurveParams(record));
  // The parameters are already filled here, while the test above passes an empty record; the
  // function accepts both.
  ASSERT_TRUE(ProjectCurvePoints(record, prj));
  Image image(record.result);
  MbCartPoint a;
  image->_PointOn(image->GetTMin(), a);
  EXPECT_NEAR(a.x, 1.0, 1e-12); // u of the sample at 1/3
  EXPECT_NEAR(a.y, 0.0, 1e-12);
}

// A pole at a vertex is projected again from a point a tenth of the way along an adjoining edge,
// and only u is taken from it. Vertex 2 moves from (2, 1) towards (3, 3), giving u = 2.1 while v
// stays 1. The last vertex has no next edge and moves back towards vertex 2, giving 3 - 0.1 = 2.9.
TEST(CurveImagePoints, PolylinePoleVertexUsesNudgedPoint) {
  MbCartPoint3D pts[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}};
  MbPolyline3D polyline(pts, 4, false);
  struct Case {
    int poleAt;
    double u;
  } cases[] = {{0, 0.1}, {2, 2.1}, {3, 2.9}};
  for (const Case& c : cases) {
    ScriptedPrj prj;
    prj.poleAt = c.poleAt;
    MbProjCrv record(&polyline);
    ASSERT_TRUE(ProjectPolylinePoints(record, prj));
    Image image(record.result);
    ASSERT_EQ(record.points.Count(), 4u);
    EXPECT_NEAR(record.points[c.poleAt].x, c.u, 1e-12);
    // v comes from the vertex itself; the nudged point of vertex 2 would have given 1.2.
    EXPECT_NEAR(record.points[c.poleAt].y, pts[c.poleAt].y, 1e-12);
    // Four vertices and one extra projection for the nudged point.
    EXPECT_EQ(prj.calls, 5);
  }
}

TEST(CurveImageLists, SurfaceStepListsCoverTheDomain) {
  MbCylinderSurface cylinder(MbPlacement3D(), 1.0, 2.0);
  SArray<double> u, v;
  ASSERT_TRUE(FillSurfaceStepLists(cylinder, u, v));
  ASSERT_GE(u.Count(), 2u);
  ASSERT_GE(v.Count(), 2u);
  // The limits are compared exactly, so the lists leave no strip of the domain uncovered at either
  // end.
  EXPECT_EQ(u[0], cylinder.GetUMin());
  EXPECT_EQ(u[u.Count() - 1], cylinder.GetUMax());
  EXPECT_EQ(v[0], cylinder.GetVMin());
  EXPECT_EQ(v[v.Count() - 1], cylinder.GetVMax());
  for (unsigned i = 1; i < u.Count(); ++i) EXPECT_GT(u[i], u[i - 1]);
}

// A point of the tube lies R + r * cos(v) from the axis, and a pole is where that is zero. With R
// = 0.5 and r = 1 this needs cos(v) = -0.5, so v = 2 * pi / 3 on either side; with R = -0.5 it
// moves to pi / 3. With R = 2 the distance never falls below 1, so there is no pole.
TEST(IsPoleTest, TorusTable) {
  struct Case {
    double R, r, v;
    bool pole;
  } cases[] = {
      {0.5, 1.0, 2 * kPi / 3, true},   {0.5, 1.0, -2 * kPi / 3, true}, {0.5, 1.0, kPi / 3, false},
      {0.5, 1.0, -kPi / 3, false},     {-0.5, 1.0, kPi / 3, true},     {-0.5, 1.0, -kPi / 3, true},
      {-0.5, 1.0, 2 * kPi / 3, false}, {2.0, 1.0, kPi, false},         {2.0, 1.0, 0.0, false},
      {1.0, 1.0, kPi, true}, // the horn torus's singular point
      {1.0, 1.0, kPi / 2, false},
  };
  for (const Case& c : cases) {
    MbTorusSurface torus(MbPlacement3D(), c.R, c.r);
    EXPECT_EQ(IsPole(torus, MbCartPoint(0.7, c.v)), c.pole) << c.R << " " << c.v;
  }
}

TEST(IsPoleTest, SphereAndCone) {
  MbSphereSurface sphere(MbPlacement3D(), 2.0);
  const double e = Math3D::paramRegion;
  // The poles are caught within paramRegion of v = pi / 2 and -pi / 2: half the tolerance away
  // counts as a pole, twice the tolerance does not. u plays no part, as the differing values show.
  EXPECT_TRUE(IsPole(sphere, MbCartPoint(1.0, kPi / 2 - 0.5 * e)));
  EXPECT_TRUE(IsPole(sphere, MbCartPoint(4.0, -kPi / 2 + 0.5 * e)));
  EXPECT_FALSE(IsPole(sphere, MbCartPoint(1.0, kPi / 2 - 2.0 * e)));
  EXPECT_FALSE(IsPole(sphere, MbCartPoint(1.0, 0.0)));
  // The radius at v = 0 is zero, which puts the apex there; at v = 0.5 the cone has already
  // opened.
  MbConeSurface cone(MbPlacement3D(), 0.0, kPi / 6, 2.0);
  EXPECT_TRUE(IsPole(cone, MbCartPoint(1.0, 0.0)));
  EXPECT_FALSE(IsPole(cone, MbCartPoint(1.0, 0.5)));
}

} // namespace
