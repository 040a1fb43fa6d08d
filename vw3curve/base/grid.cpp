/*
 * Reads, bounds and changes triangulated grids whose elements refer to vertices by index. The
 * element getters all pass through GetCorners, which copies the addressed entries of one vertex
 * array to the caller's outputs by way of the Indices and Widen overloads. Transform, Move and
 * Rotate change vertex data in place, so the element indices stay valid, and the MbGridiron
 * versions repeat them grid by grid.
 */
#include "vw3curve/base/grid.h"

#include "platform/vw2math/base/rect.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"

namespace {
constexpr uint16_t kGridDelta = 50;

// The vertex indices of a triangle or quadrangle.
void Indices(const MbTriangle& t, uint32_t (&j)[3]) {
  j[0] = t.j0;
  j[1] = t.j1;
  j[2] = t.j2;
}
void Indices(const MbQuadrangle& q, uint32_t (&j)[4]) {
  j[0] = q.j0;
  j[1] = q.j1;
  j[2] = q.j2;
  j[3] = q.j3;
}

void Widen(const MbFloatPoint& f, MbCartPoint& p) { p = f.GetCartPoint(); }
void Widen(const MbFloatPoint3D& f, MbCartPoint3D& p) { p = f.GetCartPoint(); }
void Widen(const MbFloatPoint3D& f, MbFloatPoint3D& p) { p = f; }

// The entries of vertices addressed by element i of elements, written to out in vertex order; false,
// out untouched, when i or one of the element's indices is out of range (every check comes first).
template <class E, class V, class Out, size_t N>
bool GetCorners(const SArray<E>& elements, int i, const SArray<V>& vertices, Out* const (&out)[N]) {
  if (i < 0 || static_cast<unsigned>(i) >= elements.Count()) return false;
  // N comes from the number of output pointers in the caller's list. Indices takes 3 entries only
  // for a triangle and 4 only for a quadrangle, so a list of the wrong length does not compile.
  uint32_t j[N];
  Indices(elements[static_cast<unsigned>(i)], j);
  for (uint32_t k : j)
    if (k >= vertices.Count()) return false;
  for (size_t n = 0; n < N; ++n) Widen(vertices[j[n]], *out[n]);
  return true;
}
} // namespace

MbGrid::MbGrid()
    : params(0, kGridDelta), points(0, kGridDelta), normals(0, kGridDelta), triangles(0, kGridDelta),
      quadrangles(0, kGridDelta) {}

MbGrid::~MbGrid() {}

bool MbGrid::GetTriangleParams(int i, MbCartPoint& a, MbCartPoint& b, MbCartPoint& c) const {
  return GetCorners(triangles, i, params, {&a, &b, &c});
}

bool MbGrid::GetQuadrangleParams(int i, MbCartPoint& a, MbCartPoint& b, MbCartPoint& c,
                                 MbCartPoint& d) const {
  return GetCorners(quadrangles, i, params, {&a, &b, &c, &d});
}

bool MbGrid::GetTrianglePoints(int i, MbCartPoint3D& a, MbCartPoint3D& b, MbCartPoint3D& c) const {
  return GetCorners(triangles, i, points, {&a, &b, &c});
}

bool MbGrid::GetTrianglePoints(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c) const {
  return GetCorners(triangles, i, points, {&a, &b, &c});
}

bool MbGrid::GetQuadranglePoints(int i, MbCartPoint3D& a, MbCartPoint3D& b, MbCartPoint3D& c,
                                 MbCartPoint3D& d) const {
  return GetCorners(quadrangles, i, points, {&a, &b, &c, &d});
}

bool MbGrid::GetQuadranglePoints(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c,
                                 MbFloatPoint3D& d) const {
  return GetCorners(quadrangles, i, points, {&a, &b, &c, &d});
}

// When normals holds a single entry, this succeeds only for a triangle whose three indices are all
// 0; GetSingleNormal serves such a grid.
bool MbGrid::GetTriangleNormals(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c) const {
  return GetCorners(triangles, i, normals, {&a, &b, &c});
}

bool MbGrid::GetQuadrangleNormals(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c,
                                  MbFloatPoint3D& d) const {
  return GetCorners(quadrangles, i, normals, {&a, &b, &c, &d});
}

bool MbGrid::GetSingleNormal(MbFloatPoint3D& n) const {
  // The strict comparison excludes a normal for each point: 1 normal with 4 points gives true, 4
  // with 4 or 1 with 1 gives false.
  if (normals.Count() > 0 && normals.Count() < points.Count()) {
    n = normals[0];
    return true;
  }
  return false;
}

void MbGrid::AddRect(MbRect& r) const {
  for (unsigned i = 0; i < params.Count(); ++i) r.Include(params[i].x, params[i].y);
  // The margin is added even when params is empty, and again on each call, so repeated calls keep
  // widening r.
  const double eps = Math3D::lengthEpsilon;
  r.left -= eps;
  r.bottom -= eps;
  r.right += eps;
  r.top += eps;
}

void MbGrid::AddCube(MbCube& c) const {
  for (unsigned i = 0; i < points.Count(); ++i) c.IncludePoint(points[i].GetCartPoint());
  const double eps = Math3D::lengthEpsilon;
  c.pmin.Init(c.pmin.x - eps, c.pmin.y - eps, c.pmin.z - eps);
  c.pmax.Init(c.pmax.x + eps, c.pmax.y + eps, c.pmax.z + eps);
}

void MbGrid::Transform(const MbMatrix3D& m) {
  // The test reads i before lowering it, so 3 points are visited as 2, 1, 0 and an empty array
  // ends the loop at once.
  for (unsigned i = points.Count(); i-- > 0;) points[i].Transform(m);
  for (unsigned i = normals.Count(); i-- > 0;) normals[i].TransformAsVector(m);
}

void MbGrid::Move(const MbVector3D& v) {
  for (unsigned i = 0; i < points.Count(); ++i) {
    MbFloatPoint3D& p = points[i];
    p = MbFloatPoint3D(p.x + v.x, p.y + v.y, p.z + v.z);
  }
}

void MbGrid::Rotate(const MbAxis3D& axis, double angle) {
  for (unsigned i = points.Count(); i-- > 0;) points[i].Rotate(axis, angle);
  for (unsigned i = normals.Count(); i-- > 0;) normals[i].RotateAsVector(axis, angle);
}

// Splits along the diagonal j1-j3: (0, 1, 2, 3) becomes (0, 1, 3) and (3, 1, 2), which both run
// round in the quadrangle's own direction. The new triangles are appended, so existing triangle
// numbers do not shift.
void MbGrid::ConvertQuadranglesToTriangles() {
  for (unsigned i = 0; i < quadrangles.Count(); ++i) {
    const MbQuadrangle q = quadrangles[i];
    triangles.Add(MbTriangle(q.j0, q.j1, q.j3, true));
    triangles.Add(MbTriangle(q.j3, q.j1, q.j2, true));
  }
  quadrangles.Flush();
}

void MbGridiron::Transform(const MbMatrix3D& m) {
  // Each entry is dereferenced without a test, so it must point to a grid; a grid listed twice is
  // transformed twice.
  for (unsigned i = 0; i < Count(); ++i) (*this)[i]->Transform(m);
}

void MbGridiron::Move(const MbVector3D& v) {
  for (unsigned i = 0; i < Count(); ++i) (*this)[i]->Move(v);
}

void MbGridiron::Rotate(const MbAxis3D& axis, double angle) {
  for (unsigned i = 0; i < Count(); ++i) (*this)[i]->Rotate(axis, angle);
}
