/*
 * Turns a view's size, zoom, depth and perspective settings into a clipping volume, and that
 * volume into OpenGL calls or a matrix in memory. SetupViewFrustum and CalculateProjectionMatrix
 * both take their bounds from GetVolume, so they agree on the volume and on what is rejected.
 * CalculateOpenGLModelMatrix supplies the model-view matrix that goes with it. glu_Project and
 * glu_UnProject stand apart: they use only the arrays they are given.
 */
#include "vw3scene/view/projection.h"

#include <cmath>

#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"

namespace {

struct Volume {
  double l, r, b, t, n, f;
  bool perspective;
};

// The shorter side of the target spans 2c whichever way the window is stretched. With half size 50
// and zoom 2, c is 25: aspect 2 gives a volume 100 wide and 50 high, aspect 0.5 one 50 wide and
// 100 high.
bool GetVolume(double aspect, const ViewProjection& vp, Volume& v) {
  const double c = vp.halfSize / vp.zoom;
  double w = c, h = c;
  if (aspect >= 1.0)
    w = aspect * c;
  else
    h = c / aspect;
  v.l = -w;
  v.r = w;
  v.b = -h;
  v.t = h;
  v.perspective = vp.perspective;
  if (vp.perspective) {
    v.n = vp.halfSize * vp.distanceFactor;
    v.f = 2.0 * vp.depth + v.n;
  } else {
    v.n = -vp.depth;
    v.f = vp.depth;
  }
  // A zero zoom or aspect shows up here as an infinity or NaN. The differences are tested as well,
  // since two finite bounds can overflow when subtracted, and the test precedes the zero
  // comparisons because NaN would pass them.
  for (double x : {aspect, v.l, v.r, v.b, v.t, v.n, v.f, v.r - v.l, v.t - v.b, v.f - v.n})
    if (!std::isfinite(x)) return false;
  if (v.r - v.l == 0.0 || v.t - v.b == 0.0 || v.f - v.n == 0.0) return false;
  return !v.perspective || (v.n > 0.0 && v.f > 0.0);
}

void ToArray(const MbMatrix3D& m, double a[16]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[4 * i + j] = m.El(i, j);
}

MbMatrix3D FromArray(const double a[16]) {
  MbMatrix3D m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.SetEl(i, j, a[4 * i + j]);
  return m;
}

// The row vector in times m.
void Transform(const double in[4], const double m[16], double out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + in[3] * m[12 + j];
}

} // namespace

void SetupViewFrustum(double aspect, const ViewProjection& vp) {
  Volume v;
  if (!GetVolume(aspect, vp, v)) return;
  FloatingPointGuard guard;
  if (v.perspective)
    detail::Gl().Frustum(v.l, v.r, v.b, v.t, v.n, v.f);
  else
    detail::Gl().Ortho(v.l, v.r, v.b, v.t, v.n, v.f);
}

void SetScene(int width, int height, const ViewProjection& vp) {
  if (width <= 0 || height <= 0) return;
  FloatingPointGuard guard;
  const detail::GLCalls& gl = detail::Gl();
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // Without a volume this adds nothing, so the identity just loaded stays as the projection while
  // the viewport is still set.
  SetupViewFrustum(static_cast<double>(width) / static_cast<double>(height), vp);
  gl.Viewport(0, 0, width, height);
}

void CalculateOpenGLModelMatrix(const ViewProjection& vp) {
  FloatingPointGuard guard;
  MbMatrix3D into;
  vp.placement.GetMatrixInto(into);
  double m[16];
  ToArray(into, m);
  const detail::GLCalls& gl = detail::Gl();
  gl.MatrixMode(GL_MODELVIEW);
  if (!vp.perspective) {
    gl.LoadMatrixd(m);
    return;
  }
  gl.LoadIdentity();
  // Puts the view's origin midway between GetVolume's near and far planes: half size 50, factor 2
  // and depth 60 give near 100, far 220 and a shift of -160. Issued before the placement matrix,
  // the move applies to points after it.
  gl.Translated(0.0, 0.0, -(vp.distanceFactor * vp.halfSize + vp.depth));
  gl.MultMatrixd(m);
}

bool glu_Project(double x, double y, double z, const double* model, const double* projection,
                 const int32_t* viewport, double* winX, double* winY, double* winZ) {
  const double in[4] = {x, y, z, 1.0};
  double eye[4], clip[4];
  Transform(in, model, eye);
  Transform(eye, projection, clip);
  if (clip[3] == 0.0) return false;
  // Dividing by w gives coordinates from -1 to 1 inside the volume, which are then mapped to the
  // viewport: nx = 0.5 with x origin 0 and width 800 gives 600.
  const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
  *winX = viewport[0] + viewport[2] * (nx * 0.5 + 0.5);
  *winY = viewport[1] + viewport[3] * (ny * 0.5 + 0.5);
  *winZ = nz * 0.5 + 0.5;
  return true;
}

bool glu_UnProject(double winX, double winY, double winZ, const double* model, const double* projection,
                   const int32_t* viewport, double* x, double* y, double* z) {
  // Row vectors meet the model matrix first, so it stands on the left, and one inverse undoes both
  // steps.
  const MbMatrix3D both = FromArray(model) * FromArray(projection);
  if (std::fabs(both.Det(4)) <= 1e-40) return false;
  MbMatrix3D inverse;
  both.Div(inverse);
  double inv[16];
  ToArray(inverse, inv);
  // Reverses the viewport mapping: 600 in a width of 800 from 0 returns to 0.5. The viewport's
  // width and height must not be zero.
  const double in[4] = {(winX - viewport[0]) * 2.0 / viewport[2] - 1.0,
                        (winY - viewport[1]) * 2.0 / viewport[3] - 1.0, 2.0 * winZ - 1.0, 1.0};
  double out[4];
  Transform(in, inv, out);
  if (out[3] == 0.0) return false;
  *x = out[0] / out[3];
  *y = out[1] / out[3];
  *z = out[2] / out[3];
  return true;
}

bool CalculateProjectionMatrix(int width, int height, const ViewProjection& vp, MbMatrix3D& matrix) {
  if (width < 1 || height < 1) return false;
  Volume v;
  if (!GetVolume(static_cast<double>(width) / static_cast<double>(height), vp, v)) return false;
  const double w = v.r - v.l, h = v.t - v.b, d = v.f - v.n;
  MbMatrix3D m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.SetEl(i, j, 0.0);
  if (v.perspective) {
    m.SetEl(0, 0, 2.0 * v.n / w);
    m.SetEl(1, 1, 2.0 * v.n / h);
    m.SetEl(2, 0, (v.r + v.l) / w);
    m.SetEl(2, 1, (v.t + v.b) / h);
    m.SetEl(2, 2, -(v.f + v.n) / d);
    // Column 3 produces the clip w, so -1 makes w equal to -z, the distance in front of the eye.
    // With near 100 and far 220, a point at z = -100 gets clip z -100 and w 100, hence depth -1.
    m.SetEl(2, 3, -1.0);
    m.SetEl(3, 2, -2.0 * v.f * v.n / d);
  } else {
    m.SetEl(0, 0, 2.0 / w);
    m.SetEl(1, 1, 2.0 / h);
    m.SetEl(2, 2, -2.0 / d);
    // GetVolume's bounds are symmetric about zero in the orthographic case, so the three offsets
    // in this row come to zero.
    m.SetEl(3, 0, -(v.r + v.l) / w);
    m.SetEl(3, 1, -(v.t + v.b) / h);
    m.SetEl(3, 2, -(v.f + v.n) / d);
    m.SetEl(3, 3, 1.0);
  }
  matrix = m;
  return true;
}
