// Triangulation of a face or surface: parameters, points, normals, triangles, quadrangles.
#pragma once

#include "core/containers/rparray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/float_point.h"
#include "vw3curve/base/triangle.h"

class MbCube;

// Five arrays, each created empty with growth delta 50. A vertex index addresses the same
// vertex in params, points and normals; a grid whose normals hold exactly one entry is planar
// (that normal for every vertex), otherwise normals run parallel to points. Producers fill the
// arrays directly.
class MbGrid {
public:
  SArray<MbFloatPoint> params;
  SArray<MbFloatPoint3D> points;
  SArray<MbFloatPoint3D> normals;
  SArray<MbTriangle> triangles;
  SArray<MbQuadrangle> quadrangles;

  MbGrid();
  ~MbGrid();
  MbGrid(const MbGrid&) = default;
  MbGrid& operator=(const MbGrid&) = default;

  // The getters return false, outputs untouched, when i is negative or not below the element
  // count, or when a vertex index is not below the count of the array read.
  bool GetTriangleParams(int i, MbCartPoint& a, MbCartPoint& b, MbCartPoint& c) const;
  bool GetQuadrangleParams(int i, MbCartPoint& a, MbCartPoint& b, MbCartPoint& c, MbCartPoint& d) const;
  bool GetTrianglePoints(int i, MbCartPoint3D& a, MbCartPoint3D& b, MbCartPoint3D& c) const;
  bool GetTrianglePoints(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c) const;
  bool GetQuadranglePoints(int i, MbCartPoint3D& a, MbCartPoint3D& b, MbCartPoint3D& c,
                           MbCartPoint3D& d) const;
  bool GetQuadranglePoints(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c,
                           MbFloatPoint3D& d) const;
  bool GetTriangleNormals(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c) const;
  bool GetQuadrangleNormals(int i, MbFloatPoint3D& a, MbFloatPoint3D& b, MbFloatPoint3D& c,
                            MbFloatPoint3D& d) const;
  // True with n := the first normal when 0 < normals count < points count.
  bool GetSingleNormal(MbFloatPoint3D& n) const;

  // Includes every (u, v) into r, then widens all four sides by Math3D::lengthEpsilon.
  void AddRect(MbRect& r) const;
  // Includes every point into c, then widens all six sides by Math3D::lengthEpsilon.
  void AddCube(MbCube& c) const;
  // Points as points, normals as vectors, last to first; params untouched.
  void Transform(const MbMatrix3D& m);
  // v added to every point; normals and params untouched.
  void Move(const MbVector3D& v);
  // Points as points, normals as vectors, last to first.
  void Rotate(const MbAxis3D& axis, double angle);
  // Each quadrangle (j0, j1, j2, j3) appends triangles (j0, j1, j3), (j3, j1, j2); then the
  // quadrangle count is 0 (storage kept).
  void ConvertQuadranglesToTriangles();
};

// A pointer array of grids; the grids are not owned.
class MbGridiron : public RPArray<MbGrid> {
public:
  MbGridiron() : RPArray<MbGrid>() {}
  MbGridiron(unsigned maxCount, uint16_t delta) : RPArray<MbGrid>(maxCount, delta) {}

  // The MbGrid operation of the same name on every grid, in order.
  void Transform(const MbMatrix3D& m);
  void Move(const MbVector3D& v);
  void Rotate(const MbAxis3D& axis, double angle);
};
