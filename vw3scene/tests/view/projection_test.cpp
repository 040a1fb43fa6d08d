/*
 * Checks the view's projection along two paths that must agree: the matrix computed in software,
 * and the one OpenGL holds after SetScene or SetupViewFrustum. The View helper supplies a valid
 * projection, which the tests then zoom, switch to perspective or spoil. Tests that read a matrix
 * or viewport back from OpenGL keep a Target's context current while they do so. Projecting and
 * unprojecting are held against GLU as the reference. Where a volume or matrix is refused, values
 * put into the outputs beforehand must survive.
 */
#include "vw3scene/view/projection.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "vw3curve/base/math3d.h"
#include "vw3scene/tests/view/target.h"

namespace {

// The distance factor is left at its default. The distance of 3.0 * 40.0 = 120 that the tests
// expect rests on that default, so changing it breaks them.
ViewProjection View(bool perspective, double zoom = 1.0) {
  ViewProjection vp;
  MakeStandartOrts(7, vp.placement);
  vp.placement.SetOrigin(MbCartPoint3D(3.0, -2.0, 5.0));
  vp.halfSize = 40.0;
  vp.depth = 60.0;
  vp.zoom = zoom;
  vp.perspective = perspective;
  return vp;
}

TEST(ViewProjection, PerspectivePlace) {
  ViewProjection vp = View(false);
  MbPlacement3D place;
  // Starts at -1 so that the 0 expected without perspective must have been written by the call.
  double distance = -1.0;
  vp.GetPspPlace(place, distance);
  EXPECT_EQ(distance, 0.0);
  EXPECT_EQ(place.GetOrigin(), vp.placement.GetOrigin());
  EXPECT_EQ(place.GetAxisZ(), vp.placement.GetAxisZ());
  vp.perspective = true;
  vp.GetPspPlace(place, distance);
  EXPECT_DOUBLE_EQ(distance, 3.0 * 40.0);
  // The vector from the view's origin to the perspective place. Along Z it measures 120 + 60 =
  // 180, the distance plus the depth; taking that part away must leave nothing, so the place moved
  // straight along Z.
  const MbVector3D moved(vp.placement.GetOrigin(), place.GetOrigin());
  EXPECT_NEAR(moved * vp.placement.GetAxisZ(), 3.0 * 40.0 + 60.0, Math3D::metricEpsilon);
  EXPECT_NEAR((moved - vp.placement.GetAxisZ() * (moved * vp.placement.GetAxisZ())).Length(), 0.0,
              Math3D::metricEpsilon);
  EXPECT_EQ(place.GetAxisX(), vp.placement.GetAxisX());
}

// The sides of the orthographic volume and the near distance of the perspective one, read back
// from the software matrix.
TEST(ViewProjection, VolumeFollowsTheAspect) {
  // The shorter window side spans 2c and the longer one grows with the aspect, where c is halfSize
  // / zoom. For 32 x 64 at zoom 2, c is 20 and the volume is 40 wide and 80 high.
  struct Case {
    int w, h;
    double width, height; // in units of c
  } cases[] = {{32, 64, 2, 4}, {64, 64, 2, 2}, {128, 64, 4, 2}};
  for (const Case& c : cases)
    for (double zoom : {1.0, 2.0}) {
      const ViewProjection vp = View(false, zoom);
      const double cc = vp.halfSize / zoom;
      MbMatrix3D m;
      ASSERT_TRUE(CalculateProjectionMatrix(c.w, c.h, vp, m));
      EXPECT_NEAR(2.0 / m.El(0, 0), c.width * cc, 1e-12 * cc);
      EXPECT_NEAR(2.0 / m.El(1, 1), c.height * cc, 1e-12 * cc);
      const ViewProjection persp = View(true, zoom);
      ASSERT_TRUE(CalculateProjectionMatrix(c.w, c.h, persp, m));
      // With near n and far f, element (2,2) is -(f + n) / (f - n) and element (3,2) is -2fn / (f
      // - n). Subtracting 1 from the first gives -2f / (f - n), so the quotient is n.
      const double n = m.El(3, 2) / (m.El(2, 2) - 1.0);
      EXPECT_NEAR(n, 3.0 * 40.0, 1e-9) << "the zoom does not enter the near distance";
      // The width of the volume at the near plane. Zooming narrows this width while the near
      // distance stays at 120.
      EXPECT_NEAR(2.0 * n / m.El(0, 0), c.width * cc, 1e-9 * cc);
    }
}

TEST(ViewProjection, SoftwareMatrixIsOpenGLsProjection) {
  viewtest::Target t;
  ASSERT_NE(t.context, nullptr);
  // Declared after the target, so it is destroyed first, while the target's context still exists.
  CurrentContextScope scope(t.dc, t.context);
  ASSERT_TRUE(scope.IsCurrent());
  struct Case {
    int w, h;
  } sizes[] = {{32, 64}, {64, 64}, {128, 64}};
  for (const Case& c : sizes)
    for (bool perspective : {false, true})
      for (double zoom : {1.0, 2.5}) {
        const ViewProjection vp = View(perspective, zoom);
        SetScene(c.w, c.h, vp);
        double gl[16];
        detail::Gl().GetDoublev(GL_PROJECTION_MATRIX, gl);
        MbMatrix3D m;
        ASSERT_TRUE(CalculateProjectionMatrix(c.w, c.h, vp, m));
        // OpenGL keeps its matrices in single precision: equal to the float nearest the double.
        for (int i = 0; i < 16; ++i)
          EXPECT_NEAR(m.El(i / 4, i % 4), gl[i],
                      2.0 * std::numeric_limits<float>::epsilon() * std::fabs(gl[i]))
              << c.w << "x" << c.h << " perspective " << perspective << " element " << i;
        GLint viewport[4];
        detail::Gl().GetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.w);
        EXPECT_EQ(viewport[3], c.h);
      }
}

TEST(ViewProjection, NoVolumeLeavesTheMatrixAndRaisesNoError) {
  viewtest::Target t;
  CurrentContextScope scope(t.dc, t.context);
  ASSERT_TRUE(scope.IsCurrent());
  struct Case {
    const char* what;
    void (*spoil)(ViewProjection&);
  } cases[] = {
      {"no depth", [](ViewProjection& v) { v.depth = 0.0; }},
      {"no size", [](ViewProjection& v) { v.halfSize = 0.0; }},
      {"zoom 0", [](ViewProjection& v) { v.zoom = 0.0; }},
      {"zoom not a number", [](ViewProjection& v) { v.zoom = std::numeric_limits<double>::quiet_NaN(); }},
      {"perspective without distance",
       [](ViewProjection& v) {
         v.perspective = true;
         v.distanceFactor = 0.0;
       }},
  };
  for (const Case& c : cases) {
    ViewProjection vp = View(false);
    c.spoil(vp);
    // Reading the error also clears it. Without this call an error left from earlier could be
    // blamed on the row under test.
    detail::Gl().GetError();
    // Loads a valid projection first, so the comparison below is with a known matrix and not with
    // whatever the previous row left.
    SetScene(64, 64, View(false));
    double before[16], after[16];
    detail::Gl().GetDoublev(GL_PROJECTION_MATRIX, before);
    SetupViewFrustum(1.0, vp);
    detail::Gl().GetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]) << c.what;
    EXPECT_EQ(detail::Gl().GetError(), GLenum(GL_NO_ERROR)) << c.what;
    MbMatrix3D m;
    // A marker value: a refused calculation must leave the caller's matrix alone, not half filled.
    m.SetEl(0, 0, 7.0);
    EXPECT_FALSE(CalculateProjectionMatrix(64, 64, vp, m)) << c.what;
    EXPECT_EQ(m.El(0, 0), 7.0);
  }
  MbMatrix3D m;
  EXPECT_FALSE(CalculateProjectionMatrix(0, 64, View(false), m));
}

// Model and projection of a view, as OpenGL holds them.
void ViewMatrices(const ViewProjection& vp, double model[16], double projection[16]) {
  // Needs a current context. The 64 x 48 size fixes the aspect of the projection, and the callers
  // pass a viewport of the same size to the projecting functions.
  SetScene(64, 48, vp);
  CalculateOpenGLModelMatrix(vp);
  detail::Gl().GetDoublev(GL_MODELVIEW_MATRIX, model);
  detail::Gl().GetDoublev(GL_PROJECTION_MATRIX, projection);
}

TEST(ViewProjection, ProjectAndUnprojectAgreeWithGLU) {
  viewtest::Target t;
  CurrentContextScope scope(t.dc, t.context);
  ASSERT_TRUE(scope.IsCurrent());
  // A fixed seed gives the same sequence of points on each run, so a failure can be repeated.
  std::mt19937 random(137);
  std::uniform_real_distribution<double> coordinate(-30.0, 30.0), window(0.0, 1.0);
  // The origin (3, 5) is not zero, so a function that forgot the viewport's offset would disagree
  // with GLU. The second array holds the same numbers in GLU's own integer type.
  const int32_t viewport[4] = {3, 5, 64, 48};
  const GLint gluViewport[4] = {3, 5, 64, 48};
  for (bool perspective : {false, true}) {
    double model[16], projection[16];
    ViewMatrices(View(perspective), model, projection);
    // The placement's origin comes back.
    double wx, wy, wz, x, y, z;
    const MbCartPoint3D o = View(perspective).placement.GetOrigin();
    ASSERT_TRUE(glu_Project(o.x, o.y, o.z, model, projection, viewport, &wx, &wy, &wz));
    ASSERT_TRUE(glu_UnProject(wx, wy, wz, model, projection, viewport, &x, &y, &z));
    EXPECT_NEAR(x, o.x, 1e-9);
    EXPECT_NEAR(y, o.y, 1e-9);
    EXPECT_NEAR(z, o.z, 1e-9);
    for (int k = 0; k < 50; ++k) {
      const double px = coordinate(random), py = coordinate(random), pz = coordinate(random);
      double gx, gy, gz;
      ASSERT_EQ(gluProject(px, py, pz, model, projection, gluViewport, &gx, &gy, &gz), GL_TRUE);
      ASSERT_TRUE(glu_Project(px, py, pz, model, projection, viewport, &wx, &wy, &wz));
      EXPECT_NEAR(wx, gx, 1e-9);
      EXPECT_NEAR(wy, gy, 1e-9);
      EXPECT_NEAR(wz, gz, 1e-12);
      // Window points inside the viewport: x from 3 to 67, y from 5 to 53, depth from 0 to 1.
      const double sx = 3 + 64 * window(random), sy = 5 + 48 * window(random), sz = window(random);
      ASSERT_EQ(gluUnProject(sx, sy, sz, model, projection, gluViewport, &gx, &gy, &gz), GL_TRUE);
      ASSERT_TRUE(glu_UnProject(sx, sy, sz, model, projection, viewport, &x, &y, &z));
      // The tolerance is absolute up to a size of 1 and relative above it: a coordinate of 500 is
      // allowed an error of 5e-7.
      const double scale = std::max({1.0, std::fabs(gx), std::fabs(gy), std::fabs(gz)});
      EXPECT_NEAR(x, gx, 1e-9 * scale);
      EXPECT_NEAR(y, gy, 1e-9 * scale);
      EXPECT_NEAR(z, gz, 1e-9 * scale);
    }
  }
}

// The flat matrix maps every depth to 0, so it has no inverse and the point cannot be recovered.
// GLU refuses the same input, which makes the refusal agreed behaviour.
TEST(ViewProjection, UnprojectRefusesASingularMatrix) {
  double model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}; // no depth
  const int32_t viewport[4] = {0, 0, 10, 10};
  const GLint gluViewport[4] = {0, 0, 10, 10};
  double x = 7, y = 7, z = 7;
  EXPECT_FALSE(glu_UnProject(5, 5, 0.5, model, flat, viewport, &x, &y, &z));
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(gluUnProject(5, 5, 0.5, model, flat, gluViewport, &x, &y, &z), GL_FALSE);
  // The last element is 0, so w comes out 0 for any point and the division by w is impossible.
  double w0[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  EXPECT_FALSE(glu_Project(0, 0, 0, model, w0, viewport, &x, &y, &z)) << "w 0";
}

} // namespace
