// The curve projectors (curve, extrusion, revolution) and the curve images of spline, offset,
// extrusion and revolution surfaces, checked against the surfaces' own evaluation: images mapped
// back onto the curves, projections against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/spline_surfaces.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/project/curve_prj.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/swept/revolution_surface.h"
#include "vw3surf/tests/project/curve_image_check.h"

namespace {

using testimage::Image;
using testimage::ImageGap;
using testimage::RunsTheCurvesWay;

const double kPi = Math::PI2 / 2.0;

// A curve or surface owned by the test through its use count.
template <class T>
struct Held {
  explicit Held(T* o) : item(o) { item->useCount++; }
  ~Held() { item->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return item; }
  T& operator*() const { return *item; }
  T* item;
};

// A planar NURBS generatrix in the plane z = 0 (not a conic: a general curve).
MbNurbs3D* WavyCurve(bool closed) {
  SArray<MbCartPoint3D> pts(0, 4);
  const double xy[][2] = {{2, 0}, {3, 1}, {2.5, 2.5}, {1, 3}, {0.5, 1.5}, {1.5, 0.5}};
  for (const auto& q : xy) pts.Add(MbCartPoint3D(q[0], q[1], 0));
  return new MbNurbs3D(4, pts, closed);
}

TEST(CurvePrj, SegmentNeverBuildsNodes) {
  MbLineSegment3D segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0));
  AnCurvePrj prj(segment, false);
  EXPECT_FALSE(prj.IsGeneral());
  MbCartPoint uv(0, 0);
  ASSERT_TRUE(prj.Project(MbCartPoint3D(0.5, 1, 0), uv));
  EXPECT_NEAR(uv.x, 0.25, 1e-12);
  // beyond the end: the segment's own projection with extension
  ASSERT_TRUE(prj.Project(MbCartPoint3D(3.0, 1, 0), uv));
  EXPECT_NEAR(uv.x, 1.5, 1e-12);
  EXPECT_EQ(prj.NodeCount(), 0u);
}

TEST(CurvePrj, GeneralCurveCachesNodesOnce) {
  Held<MbCurve3D> curve(WavyCurve(false));
  AnCurvePrj prj(*curve, false);
  ASSERT_TRUE(prj.IsGeneral());
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> d(curve->GetTMin(), curve->GetTMax());
  for (int i = 0; i < 50; ++i) {
    const double t = d(rng);
    MbCartPoint3D p;
    curve->_PointOn(t, p);
    prj.SetSearchAll(true);
    MbCartPoint uv(0, 0);
    ASSERT_TRUE(prj.Project(p, uv));
    EXPECT_NEAR(uv.x, t, 1e-7);
    if (i == 0) {
      EXPECT_GT(prj.NodeCount(), 2u);
      EXPECT_EQ(prj.CachedNodes(), prj.NodeCount());
    }
    EXPECT_EQ(prj.CachedNodes(), prj.NodeCount()); // no node evaluated twice
  }
}

TEST(CurvePrj, ClosedCurveStaysNextToPreviousPastTheSeam) {
  Held<MbCurve3D> curve(WavyCurve(true));
  ASSERT_TRUE(curve->IsClosed());
  const double tmin = curve->GetTMin(), tmax = curve->GetTMax(), period = tmax - tmin;
  AnCurvePrj prj(*curve, false);
  MbCartPoint3D p;
  curve->_PointOn(tmax - 0.01 * period, p);
  MbCartPoint uv(0, 0);
  ASSERT_TRUE(prj.Project(p, uv));
  curve->_PointOn(tmin + 0.01 * period, p);
  MbCartPoint next = uv;
  ASSERT_TRUE(prj.Project(p, next));
  EXPECT_LT(std::fabs(next.x - uv.x), period / 2);
  EXPECT_NEAR(next.x, tmax + 0.01 * period, 1e-7);
}

TEST(CurvePrj, NonFinitePointChangesNothing) {
  Held<MbCurve3D> curve(WavyCurve(false));
  AnCurvePrj prj(*curve, true);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MbCartPoint uv(0.3, 0.4);
  EXPECT_FALSE(prj.Project(MbCartPoint3D(nan, 0, 0), uv));
  EXPECT_EQ(uv.x, 0.3);
  EXPECT_EQ(prj.NodeCount(), 0u);
  EXPECT_TRUE(prj.IsExact());
}

TEST(CurvePrj, ExtrusionGivesClosedFormV) {
  Held<MbCurve3D> curve(WavyCurve(false));
  const MbVector3D D(0, 0, 1);
  const double k = 0.25, vMin = 0.5;
  AnExtrusionPrj prj(*curve, D, k, MbCartPoint3D(0, 0, 0), vMin, false, 0.0);
  MbCartPoint3D p;
  curve->_PointOn(0.4, p);
  MbCartPoint uv(0, 0);
  ASSERT_TRUE(prj.Project(p, uv));
  EXPECT_NEAR(uv.y, vMin, 1e-15);
  EXPECT_NEAR(uv.x, 0.4, 1e-7);
  ASSERT_TRUE(prj.Project(p + D * 2.0, uv));
  EXPECT_NEAR(uv.y, vMin + 2 * k, 1e-15);
  EXPECT_NEAR(uv.x, 0.4, 1e-7);
}

TEST(CurvePrj, RevolutionAngleAndAxis) {
  // Generatrix in the xz half-plane, away from the axis (no poles).
  Held<MbCurve3D> generatrix(new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 2)));
  const MbAxis3D axis(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  AnRevolutionPrj prj(axis, *generatrix, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false, 0.0, false, false);
  const double angle = 2.0;
  MbCartPoint3D p(1.5 * std::cos(angle), 1.5 * std::sin(angle), 1.0);
  MbCartPoint uv(0, 0);
  ASSERT_TRUE(prj.Project(p, uv));
  EXPECT_NEAR(uv.x, 0.5, 1e-9);
  EXPECT_NEAR(uv.y, angle, 1e-12);
  // On the axis: the generatrix projection succeeds, the angle is undefined.
  EXPECT_FALSE(prj.Project(MbCartPoint3D(0, 0, 1), uv));
  EXPECT_EQ(uv.y, Math3D::determinantMax);
}

// Seeded random points of the surfaces, projected by the surfaces' own projectors (the whole-range
// search and the local step from the previous answer): the parameters that made each point.
TEST(CurvePrj, SweptProjectorsRecoverRandomParameters) {
  Held<MbCurve3D> wavy(WavyCurve(false));
  // A right extrusion: the projector's model of a generatrix across the direction.
  Held<MbSurface> extrusion(new MbExtrusionSurface(*wavy.item, MbVector3D(0, 0, 2), true));
  Held<MbCurve3D> profile(new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 2)));
  const MbAxis3D axis(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  Held<MbSurface> revolution(new MbRevolutionSurface(*profile.item, axis, 0.0, Math::PI2, true));
  const MbExtrusionSurface& e = static_cast<const MbExtrusionSurface&>(*extrusion);
  MbCartPoint3D q;
  wavy->_PointOn(wavy->GetTMin(), q);
  AnExtrusionPrj ePrj(*wavy.item, e.GetDirection(), (e.GetVMax() - e.GetVMin()) / e.GetDistance(), q,
                      e.GetVMin(), true, 0.0);
  AnRevolutionPrj rPrj(axis, *profile.item, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), true, 0.0, false,
                       false);
  struct Case {
    const MbSurface* surface;
    AnBasePrj* prj;
  } cases[] = {{extrusion.item, &ePrj}, {revolution.item, &rPrj}};
  std::mt19937 rng(17);
  for (const Case& c : cases) {
    std::uniform_real_distribution<double> du(c.surface->GetUMin() + 0.01, c.surface->GetUMax() - 0.01);
    std::uniform_real_distribution<double> dv(c.surface->GetVMin() + 0.01, c.surface->GetVMax() - 0.01);
    for (int i = 0; i < 2000; ++i) {
      const double u = du(rng), v = dv(rng);
      MbCartPoint3D p;
      c.surface->_PointOn(u, v, p);
      if (i % 2 == 0) c.prj->SetSearchAll(true);
      MbCartPoint uv(0, 0);
      ASSERT_TRUE(c.prj->Project(p, uv)) << i;
      EXPECT_NEAR(uv.x, u, 1e-7) << i;
      EXPECT_NEAR(std::remainder(uv.y - v, c.surface->IsVClosed() ? Math::PI2 : 1e300), 0.0, 1e-9) << i;
    }
    EXPECT_TRUE(c.prj->IsExact());
    // A point that is not finite answers false and leaves uv as it was.
    MbCartPoint uv(0.25, 0.5);
    EXPECT_FALSE(c.prj->Project(MbCartPoint3D(std::numeric_limits<double>::quiet_NaN(), 0, 0), uv));
    EXPECT_EQ(uv.x, 0.25);
    EXPECT_EQ(uv.y, 0.5);
  }
}

TEST(CurvePrj, RevolutionPoleEnds) {
  // The generatrix starts on the axis: a pole at its start.
  Held<MbCurve3D> generatrix(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 2)));
  const MbAxis3D axis(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  for (bool exact : {false, true}) {
    AnRevolutionPrj prj(axis, *generatrix, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), exact, 0.0, true, false);
    MbCartPoint uv(0, 0);
    EXPECT_FALSE(prj.Project(MbCartPoint3D(0, 0, 0), uv));
    EXPECT_EQ(uv.x, 0.0);
    EXPECT_EQ(uv.y, Math3D::determinantMax);
    ASSERT_TRUE(prj.Project(MbCartPoint3D(0, 1, 1), uv));
    EXPECT_NEAR(uv.x, 0.5, 1e-9);
    EXPECT_NEAR(uv.y, kPi / 2, 1e-12);
  }
}

TEST(SweptImage, NestedOffsetAddsBothDistancesAndRestores) {
  const double r = 2.0;
  Held<MbSurface> basis(testkit::QuarterCylinderSurface(r, 1.0));
  Held<MbSurface> offset(new MbOffsetSurface(*basis, 2.0, true));
  // The arc at radius r + 2 + 1: on the offset moved by 1 more.
  MbPlacement3D place(MbCartPoint3D(0, 0, 0.5), MbVector3D(0, 0, 1),
                      MbVector3D(std::cos(0.2), std::sin(0.2), 0), false);
  Held<MbCurve3D> arc(new MbArc3D(place, r + 3.0, 1.0));
  MbProjCrv record(arc.item);
  record.distance = 1.0;
  ASSERT_TRUE(offset->GetPrj(record));
  Image image(record.result);
  EXPECT_EQ(record.distance, 1.0); // the caller's value again
  EXPECT_TRUE(record.exactResult); // found at the summed distance
  EXPECT_LT(ImageGap(*basis, *arc.item, *image, 3.0), 1e-6);
  EXPECT_LT(ImageGap(*offset, *arc.item, *image, 1.0), 1e-6);
  EXPECT_TRUE(RunsTheCurvesWay(*basis, *arc.item, *image, 1e-6, 3.0));
}

TEST(SweptImage, SplineSurfaceImageBackOnCurve) {
  const double r = 2.0;
  Held<MbSurface> spline(testkit::QuarterCylinderSurface(r, 1.0));
  // An arc of the cylinder the spline surface is exactly: every lifted point stays on it.
  MbPlacement3D place(MbCartPoint3D(0, 0, 0.5), MbVector3D(0, 0, 1),
                      MbVector3D(std::cos(0.1), std::sin(0.1), 0), false);
  Held<MbCurve3D> arc(new MbArc3D(place, r, 1.3));
  MbProjCrv record(arc.item);
  ASSERT_TRUE(spline->GetPrj(record));
  Image image(record.result);
  EXPECT_LT(ImageGap(*spline, *arc.item, *image), 1e-7);
  EXPECT_TRUE(RunsTheCurvesWay(*spline, *arc.item, *image, 1e-7));
}

TEST(SweptImage, RightExtrusionSectionIsSegment) {
  const double R = 2.0, L = 3.0;
  MbCircle3D* generatrix = new MbCircle3D(MbPlacement3D(), R);
  Held<MbSurface> extrusion(new MbExtrusionSurface(*generatrix, MbVector3D(0, 0, L), true));
  ASSERT_TRUE(extrusion->IsUClosed());
  for (bool inverse : {false, true}) {
    Held<MbCurve3D> section(new MbCircle3D(MbPlacement3D(MbCartPoint3D(0, 0, 1.2)), R));
    if (inverse) section->Inverse();
    MbProjCrv record(section.item);
    ASSERT_TRUE(extrusion->GetPrj(record));
    Image image(record.result);
    ASSERT_EQ(image->IsA(), mt_LineSegment);
    const MbLineSegment& s = static_cast<const MbLineSegment&>(*image);
    EXPECT_NEAR(std::fabs(s.GetPoint2().x - s.GetPoint1().x), extrusion->GetUMax() - extrusion->GetUMin(),
                1e-9);
    EXPECT_NEAR(s.GetPoint1().y, 1.2 / L, 1e-12);
    EXPECT_LT(ImageGap(*extrusion, *section.item, *image), 1e-7) << inverse;
    EXPECT_TRUE(RunsTheCurvesWay(*extrusion, *section.item, *image, 1e-7));
  }
  // A helix-like curve on the extrusion: points back on the curve.
  Held<MbCurve3D> helix(new TestHelix3D(R, 0.3, 0.2, 5.0));
  MbProjCrv record(helix.item);
  ASSERT_TRUE(extrusion->GetPrj(record));
  Image image(record.result);
  EXPECT_LT(ImageGap(*extrusion, *helix.item, *image), 1e-7);
}

TEST(SweptImage, GeneralExtrusionAndRevolutionImages) {
  Held<MbCurve3D> wavy(WavyCurve(false));
  Held<MbSurface> extrusion(new MbExtrusionSurface(*wavy.item, MbVector3D(0, 0, 2), true));
  // A curve on the extrusion: the generatrix moved up by a varying amount, through points.
  SArray<MbCartPoint3D> pts(0, 8);
  for (int i = 0; i <= 12; ++i) {
    const double u = wavy->GetTMin() + (wavy->GetTMax() - wavy->GetTMin()) * (0.05 + 0.9 * i / 12.0);
    MbCartPoint3D p;
    extrusion->_PointOn(u, 0.3 + 0.4 * i / 12.0, p);
    pts.Add(p);
  }
  Held<MbCurve3D> onExtrusion(new MbNurbs3D(4, pts, false));
  MbProjCrv record(onExtrusion.item, false);
  ASSERT_TRUE(extrusion->GetPrj(record));
  Image image(record.result);
  EXPECT_TRUE(RunsTheCurvesWay(*extrusion, *onExtrusion.item, *image, 1e-6));

  // The revolution of a profile in the xz half-plane; a parallel maps to a constant u.
  Held<MbCurve3D> profile(new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 2)));
  Held<MbSurface> revolution(new MbRevolutionSurface(
      *profile.item, MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.0, Math::PI2, true));
  Held<MbCurve3D> parallel(new MbArc3D(MbPlacement3D(MbCartPoint3D(0, 0, 1)), 1.5, 2.0));
  MbProjCrv r2(parallel.item);
  ASSERT_TRUE(revolution->GetPrj(r2));
  Image pImage(r2.result);
  EXPECT_LT(ImageGap(*revolution, *parallel.item, *pImage), 1e-6);
  EXPECT_TRUE(RunsTheCurvesWay(*revolution, *parallel.item, *pImage, 1e-6));
}

TEST(SweptImage, CurveInNormalPlane) {
  const MbCartPoint3D P(0, 0, 1);
  const MbVector3D D(0, 0, 1);
  MbLineSegment3D across(MbCartPoint3D(0, 0, 1), MbCartPoint3D(1, 1, 1));
  MbLineSegment3D along(MbCartPoint3D(0, 0, 1), MbCartPoint3D(0, 0, 2));
  MbCircle3D level(MbPlacement3D(MbCartPoint3D(1, 1, 1)), 1.0);
  MbCircle3D low(MbPlacement3D(MbCartPoint3D(1, 1, 0.5)), 1.0);
  EXPECT_TRUE(IsCurveInNormalPlane(across, P, D, true));
  EXPECT_FALSE(IsCurveInNormalPlane(along, P, D, true));
  EXPECT_TRUE(IsCurveInNormalPlane(level, P, D, true));
  EXPECT_FALSE(IsCurveInNormalPlane(low, P, D, true));
  TestHelix3D helix(1.0, 0.0, 0.0, 1.0);
  EXPECT_FALSE(IsCurveInNormalPlane(helix, P, D, true));
}

} // namespace
