#include "vw3curve/base/grid.h"

#include "platform/vw2math/rect.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"

namespace {
constexpr uint16_t kGridDelta = 50;

// Element i, when i is in range.
template <class E> bool Element(const SArray<E>& elements, int i, E& e) {
  if (i < 0 || static_cast<unsigned>(i) >= elements.Count()) return false;
  e = elements[static_cast<unsigned>(i)];
  return true;
}

bool InRange(const MbTriangle& t, unsigned n) { return t.j0 < n && t.j1 < n && t.j2 < n; }
bool InRange(const MbQuadrangle& q, unsigned n) { return q.j0 < n && q.j1 < n && q.j2 < n && q.j3 < n; }
} // namespace

MbGrid::MbGrid()
    : params(0, kGridDelta), points(0, kGridDelta), normals(0, kGridDelta), triangles(0, kGridDelta),
      quadrangles(0, kGridDelta) {}

MbGrid::~MbGrid() {}

bool MbGrid::GetTriangleParams(int i, MbCartPoint& a, MbCartPoint& b, MbCartPoint& c) const {
  MbTriangle t;
  if (!Element(triangles, i, t) || !InRange(t, params.Count())) return false;
  a = params[t.j0].GetCartPoint();
  b = params[t.j1].GetCartPoint();
  c = params[t.j2].GetCartPoint();
  return true;
}

bool MbGrid::GetQuadrangleParams(int i, MbCartPoint& a, MbCartPoint& b, MbCartPoint& c, MbCartPoint& d) const {
  MbQuadrangle q;
  if (!Element(quadrangles, i, q) || !InRange(q, params.Count())) return false;
  a = params[q.j0].GetCartPoint();
  b = params[q.j1].GetCartPoint();
  c = params[q.j2].GetCartPoint();
  d = params[q.j3].GetCartPoint();
  return true;
}

bool MbGrid::GetTrianglePoints(int i, MbCartPoint3D& a, MbCartPoint3D& b, MbCartPoint3D& c) const {
  MbTriangle t;
  if (!Element(triangles, i, t) || !InRange(t, points.Count())) return false;
  a = points[t.j0].GetCartPoint();
  b = points[t.j1].GetCartPoint();
  c = points[t.j2].GetCartPoint();
  return true;
}

bool MbGrid::GetTrianglePoints(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c) const {
  MbTriangle t;
  if (!Element(triangles, i, t) || !InRange(t, points.Count())) return false;
  a = points[t.j0];
  b = points[t.j1];
  c = points[t.j2];
  return true;
}

bool MbGrid::GetQuadranglePoints(int i, MbCartPoint3D& a, MbCartPoint3D& b, MbCartPoint3D& c,
                                 MbCartPoint3D& d) const {
  MbQuadrangle q;
  if (!Element(quadrangles, i, q) || !InRange(q, points.Count())) return false;
  a = points[q.j0].GetCartPoint();
  b = points[q.j1].GetCartPoint();
  c = points[q.j2].GetCartPoint();
  d = points[q.j3].GetCartPoint();
  return true;
}

bool MbGrid::GetQuadranglePoints(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c,
                                 MbFloatPoint3D& d) const {
  MbQuadrangle q;
  if (!Element(quadrangles, i, q) || !InRange(q, points.Count())) return false;
  a = points[q.j0];
  b = points[q.j1];
  c = points[q.j2];
  d = points[q.j3];
  return true;
}

bool MbGrid::GetTriangleNormals(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c) const {
  MbTriangle t;
  if (!Element(triangles, i, t) || !InRange(t, normals.Count())) return false;
  a = normals[t.j0];
  b = normals[t.j1];
  c = normals[t.j2];
  return true;
}

bool MbGrid::GetQuadrangleNormals(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c,
                                  MbFloatPoint3D& d) const {
  MbQuadrangle q;
  if (!Element(quadrangles, i, q) || !InRange(q, normals.Count())) return false;
  a = normals[q.j0];
  b = normals[q.j1];
  c = normals[q.j2];
  d = normals[q.j3];
  return true;
}

bool MbGrid::GetSingleNormal(MbFloatPoint3D& n) const {
  if (normals.Count() > 0 && normals.Count() < points.Count()) {
    n = normals[0];
    return true;
  }
  return false;
}

void MbGrid::AddRect(MbRect& r) const {
  for (unsigned i = 0; i < params.Count(); ++i) r.Include(params[i].x, params[i].y);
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

void MbGrid::ConvertQuadranglesToTriangles() {
  for (unsigned i = 0; i < quadrangles.Count(); ++i) {
    const MbQuadrangle q = quadrangles[i];
    triangles.Add(MbTriangle(q.j0, q.j1, q.j3, true));
    triangles.Add(MbTriangle(q.j3, q.j1, q.j2, true));
  }
  quadrangles.Flush();
}

void MbGridiron::Transform(const MbMatrix3D& m) {
  for (unsigned i = 0; i < Count(); ++i) (*this)[i]->Transform(m);
}

void MbGridiron::Move(const MbVector3D& v) {
  for (unsigned i = 0; i < Count(); ++i) (*this)[i]->Move(v);
}

void MbGridiron::Rotate(const MbAxis3D& axis, double angle) {
  for (unsigned i = 0; i < Count(); ++i) (*this)[i]->Rotate(axis, angle);
}
