/*
 * Converts points of a drawing plane in space to device coordinates. CalcCurrentMatrix multiplies
 * the top of the matrix stack by the model and projection matrices, then derives the annotation
 * and geometry matrices from the result; the conversions send points through one of these three
 * and the viewport. The matrices come from a derived class: one keeps copies given at
 * construction, the other reads them from an OpenGL context. The products are stored, so
 * CalcCurrentMatrix has to run again after a matrix changes and before the next conversion.
 */
#include "vw3scene/view/d3draw.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vwprint/pr_child_client.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"

// The tool in use at present: D3DrawGDI installs itself here, and a tool that is destroyed removes
// only itself.
D3Draw* D3Draw::D3Tool = nullptr;

namespace detail {

int32_t DeviceCoordinate(double v) {
  constexpr double limit = 1073741824.0;
  // Only NaN differs from itself. It is caught first because neither clamp nor the cast can deal
  // with it. Converting a double beyond the int32_t range is undefined, so 5e9 becomes 1073741824.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -limit, limit));
}

} // namespace detail

namespace {

// The two work matrices that receive the model and projection matrices while the current matrix is
// calculated.
MbMatrix3D& WorkModel() {
  static MbMatrix3D m;
  return m;
}
MbMatrix3D& WorkProjection() {
  static MbMatrix3D m;
  return m;
}

} // namespace

// The stack starts with one matrix because the calculations read element Count() - 1 without
// checking for an empty stack.
D3Draw::D3Draw() : GrDraw(), viewport{0, 0, 0, 0} { matrixStack.Add(MbMatrix3D()); }

D3Draw::~D3Draw() {
  if (D3Tool == this) D3Tool = nullptr;
}

void D3Draw::PPtoLP(const MbCartPoint& p, Point_<int32_t>& out) const {
  double x = p.x, y = p.y, z = 0.0;
  // A plane point has z = 0, so it lies in the drawing plane that the matrix then places in space.
  TransformCoords(x, y, z, currentMatrix);
  out.x = detail::DeviceCoordinate(x);
  out.y = detail::DeviceCoordinate(y);
}

Point_<int32_t> D3Draw::PPtoLP(const MbCartPoint& p) const {
  Point_<int32_t> out{0, 0};
  PPtoLP(p, out);
  return out;
}

void D3Draw::PPtoLP(double x, double y, double& outX, double& outY) const {
  double z = 0.0;
  TransformCoords(x, y, z, currentMatrix);
  outX = x;
  outY = y;
}

void D3Draw::LPtoPP(MbCartPoint&) const {}

void D3Draw::LPtoPP(double x, double y, double& outX, double& outY) const {
  outX = x;
  outY = y;
}

void D3Draw::APtoLP(double x, double y, double& outX, double& outY) {
  double z = 0.0;
  TransformCoords(x, y, z, annMatrix);
  outX = x;
  outY = y;
}

void D3Draw::GPtoLP(double x, double y, double& outX, double& outY) {
  double z = 0.0;
  TransformCoords(x, y, z, geoMatrix);
  outX = x;
  outY = y;
}

void D3Draw::CalcCurrentAnnMatrix() {
  annMatrix.Init();
  if (AnnMatrixCount() > 0) annMatrix.Init(GetAnnMatrix());
  // TransformCoords multiplies a row vector by the matrix, so the left factor acts first:
  // annotation coordinates, then the current matrix. With an empty annotation stack only the
  // current matrix acts.
  annMatrix = annMatrix * currentMatrix;
}

void D3Draw::CalcCurrentGeoMatrix() {
  geoMatrix.Init();
  if (GeoMatrixCount() > 0) geoMatrix.Init(GetGeoMatrix());
  geoMatrix = geoMatrix * currentMatrix;
}

// Converts the origin and a point 1000 units along the direction, then takes the direction between
// them, which cancels any translation. A direction seen end on shrinks to nearly one point and
// comes back as (0, 0).
void D3Draw::GDirtoLDir(MbDirection& d) {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  GPtoLP(0.0, 0.0, x0, y0);
  GPtoLP(1000.0 * d.ax, 1000.0 * d.ay, x1, y1);
  if (std::fabs(x1 - x0) >= Math::LengthEps || std::fabs(y1 - y0) >= Math::LengthEps) {
    d.Calculate(MbCartPoint(x0, y0), MbCartPoint(x1, y1));
  } else {
    d.ax = 0.0;
    d.ay = 0.0;
  }
}

void D3Draw::PRectToLRect(MbRect&) {}

double D3Draw::PrecisionAnnScale() { return commonScale * annScale; }

double D3Draw::PrecisionGeoScale() { return commonScale * geoScale; }

bool D3Draw::IsDrawPlaneDegenerate(double tolerance) const {
  // Element (2, 2) is the depth part of the plane's normal after the model matrix. Near 0 the
  // plane is seen edge on, as after a quarter turn about x.
  return std::fabs(StackTopTimesModel().El(2, 2)) < tolerance;
}

void D3Draw::APtoLP(double x, double y, double z, double& outX, double& outY) {
  TransformCoords(x, y, z, annMatrix);
  outX = x;
  outY = y;
}

void D3Draw::TransformCoords(double& x, double& y, double& z, const MbMatrix3D& m) const {
  const double px = x, py = y, pz = z;
  double tx = px * m.El(0, 0) + py * m.El(1, 0) + pz * m.El(2, 0) + m.El(3, 0);
  double ty = px * m.El(0, 1) + py * m.El(1, 1) + pz * m.El(2, 1) + m.El(3, 1);
  const double w = px * m.El(0, 3) + py * m.El(1, 3) + pz * m.El(2, 3) + m.El(3, 3);
  // Perspective division. With w = 0 the coordinates go on undivided.
  if (w != 0.0) {
    tx /= w;
    ty /= w;
  }
  x = viewport[2] / 2.0 * (tx + 1.0) + viewport[0];
  // Device y runs downwards, hence 1 - ty. In a viewport of 800 by 600 at the origin, (0.5, 0.5)
  // becomes x = 400 * 1.5 = 600 and y = 300 * 0.5 = 150.
  y = viewport[3] / 2.0 * (1.0 - ty) - viewport[1];
}

void D3Draw::CalcCurrentMatrix() {
  MbMatrix3D& model = WorkModel();
  MbMatrix3D& projection = WorkProjection();
  // When the matrices cannot be had, all three stored products keep their earlier values.
  if (!GetMatrices(model, projection)) return;
  currentMatrix = matrixStack[matrixStack.Count() - 1] * model;
  currentMatrix = currentMatrix * projection;
  // Both calls build on currentMatrix, so it must be complete by now.
  CalcCurrentAnnMatrix();
  CalcCurrentGeoMatrix();
}

bool D3Draw::IsDrawAxisOrtogonal(const MbAxis3D& axis) const {
  // Row 2 is the normal of the drawing plane after the model matrix, so the axis has to be given
  // in those same coordinates.
  return StackTopTimesModel().GetRow(2).Ortogonal(axis.direction);
}

bool D3Draw::IsDrawAxisColinear(const MbAxis3D& axis) const {
  return StackTopTimesModel().GetRow(2).Colinear(axis.direction);
}

void D3Draw::TextOutA(const char* text, uint32_t colour, double x, double y, double z) {
  // Only the anchor point goes through the matrix.
  TransformCoords(x, y, z, currentMatrix);
  SetDeviceColor(colour);
  DeviceTextOut(detail::DeviceCoordinate(x), detail::DeviceCoordinate(y), text, -1);
}

// The viewport is read at each conversion, so changing it needs no CalcCurrentMatrix.
void D3Draw::SetViewport(int32_t x0, int32_t y0, int32_t width, int32_t height) {
  viewport[0] = x0;
  viewport[1] = y0;
  viewport[2] = width;
  viewport[3] = height;
}

MbMatrix3D D3Draw::StackTopTimesModel() const {
  MbMatrix3D model;
  // The result is not checked: if D3DrawOGL cannot read its context, model stays as constructed.
  GetModelMatrix(model);
  return matrixStack[matrixStack.Count() - 1] * model;
}

D3DrawGDI::D3DrawGDI(GDC* gdc, const TRect& rect, const MbMatrix3D& model, const MbMatrix3D& projection)
    : D3Draw(), modelMatrix(model), projectionMatrix(projection) {
  SetDrawDC(gdc, false);
  // The top goes in negated because TransformCoords subtracts viewport[1]: a top of 20 moves y
  // down by 20.
  SetViewport(rect.left, -rect.top, rect.Width(), rect.Height());
  SwitchDrawTo(gdc != nullptr ? gdc->GetHDC() : nullptr);
  GrDraw::Tool = this;
  D3Draw::D3Tool = this;
  // Must wait until here: in the base constructor the virtual GetMatrices would not yet be this
  // class's, nor the matrices set.
  CalcCurrentMatrix();
}

D3DrawGDI::~D3DrawGDI() = default;

bool D3DrawGDI::GetModelMatrix(MbMatrix3D& model) const {
  model = modelMatrix;
  return true;
}

bool D3DrawGDI::GetMatrices(MbMatrix3D& model, MbMatrix3D& projection) const {
  model = modelMatrix;
  projection = projectionMatrix;
  return true;
}

// Until a context is set, WithContext refuses and the matrices cannot be read.
D3DrawOGL::D3DrawOGL(PrChildClient* c) : D3Draw(), reserved(0), client(c), glContext(nullptr) {}

D3DrawOGL::~D3DrawOGL() = default;

void D3DrawOGL::LPtoPP(MbCartPoint& p) const {
  if (client == nullptr) return;
  // The page conversion takes whole device units, so 10.7 goes in as 10.
  client->DeviceToPage(detail::DeviceCoordinate(p.x), detail::DeviceCoordinate(p.y), p.x, p.y);
}

void D3DrawOGL::LPtoPP(double x, double y, double& outX, double& outY) const {
  if (client == nullptr) {
    D3Draw::LPtoPP(x, y, outX, outY);
    return;
  }
  client->DeviceToPage(detail::DeviceCoordinate(x), detail::DeviceCoordinate(y), outX, outY);
}

// Runs read with glContext current and then restores the caller's context. made tells whether read
// ran; the result is true only if the restoring worked as well, so data may be valid although the
// result is false.
template <class Read>
bool D3DrawOGL::WithContext(Read read, bool& made) const {
  made = false;
  if (glContext == nullptr) return false;
  HGLRC savedContext = wglGetCurrentContext();
  HDC savedDC = wglGetCurrentDC();
  HDC dc = GetDrawDC() != nullptr ? GetDrawDC()->GetHDC() : nullptr;
  {
    FloatingPointGuard guard;
    made = wglMakeCurrent(dc, glContext);
    if (made) read();
  }
  FloatingPointGuard guard;
  // Done even when the switch failed, since a failed wglMakeCurrent can leave the thread with no
  // current context.
  const bool back = wglMakeCurrent(savedDC, savedContext);
  return made && back;
}

namespace {

void ToMatrix(const double* a, MbMatrix3D& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.SetEl(i, j, a[4 * i + j]);
}

} // namespace

bool D3DrawOGL::GetModelMatrix(MbMatrix3D& model) const {
  double m[16];
  bool read = false;
  const bool ok = WithContext([&] { detail::Gl().GetDoublev(GL_MODELVIEW_MATRIX, m); }, read);
  // A read that did not run leaves the argument as it was.
  if (read) ToMatrix(m, model);
  return ok;
}

bool D3DrawOGL::GetMatrices(MbMatrix3D& model, MbMatrix3D& projection) const {
  double m[16], p[16];
  bool read = false;
  // Both matrices are read in one switch of context, so they belong to the same state.
  const bool ok = WithContext(
      [&] {
        detail::Gl().GetDoublev(GL_MODELVIEW_MATRIX, m);
        detail::Gl().GetDoublev(GL_PROJECTION_MATRIX, p);
      },
      read);
  if (read) {
    ToMatrix(m, model);
    ToMatrix(p, projection);
  }
  return ok;
}

bool D3DrawOGL::DeleteOpenGLList(uint32_t list) {
  bool ran = false;
  // List names are valid only within their context, so the deletion runs with glContext current.
  return WithContext([&] { detail::Gl().DeleteLists(list, 1); }, ran);
}
