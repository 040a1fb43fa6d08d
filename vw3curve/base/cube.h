// Axis-aligned bounding box.
#pragma once

#include "vw3curve/base/cart_point3d.h"

template <class T>
class SArray;
class MbRect;
class MbPlacement3D;
class MbMatrix3D;

// Two corners and nothing else. Empty when on some axis the minimum exceeds the maximum; the
// canonical empty box has pmin = (+1e300, +1e300, +1e300) and pmax = (-1e300, -1e300, -1e300).
// A box of zero thickness on an axis is not empty. Read and written directly by every library.
class MbCube {
public:
  MbCartPoint3D pmin;
  MbCartPoint3D pmax;

  // The canonical empty box.
  MbCube() : pmin(1e300, 1e300, 1e300), pmax(-1e300, -1e300, -1e300) {}
  MbCube(const MbCartPoint3D& p0, const MbCartPoint3D& p1) : pmin(p0), pmax(p1) {}
  MbCube(const MbCube&) = default;
  MbCube& operator=(const MbCube&) = default;

  void SetEmpty() {
    pmin.Init(1e300, 1e300, 1e300);
    pmax.Init(-1e300, -1e300, -1e300);
  }
  bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
  // Per axis minimum := min(minimum, coordinate), maximum := max(maximum, coordinate).
  void IncludePoint(const MbCartPoint3D& p) {
    if (p.x < pmin.x) pmin.x = p.x;
    if (p.x > pmax.x) pmax.x = p.x;
    if (p.y < pmin.y) pmin.y = p.y;
    if (p.y > pmax.y) pmax.y = p.y;
    if (p.z < pmin.z) pmin.z = p.z;
    if (p.z > pmax.z) pmax.z = p.z;
  }
  // Union with c; an empty c changes nothing.
  void IncludeCube(const MbCube& c) {
    if (c.IsEmpty()) return;
    IncludePoint(c.pmin);
    IncludePoint(c.pmax);
  }
  MbCube& operator|=(const MbCartPoint3D& p) {
    IncludePoint(p);
    return *this;
  }
  MbCube& operator|=(const MbCube& c) {
    IncludeCube(c);
    return *this;
  }

  // Overlap with a margin: apart when on some axis (greater minimum - 1e-4) > (lesser maximum
  // + 1e-4). An empty box never intersects.
  bool Intersect(const MbCube& c) const;
  // The plane through pl's origin with normal pl's Z (any length) cuts the box within a band of
  // 1e-7 |Z|. The box is not tested for emptiness.
  bool Intersect(const MbPlacement3D& pl) const;
  // The infinite line through p along dir meets a face (within Math3D::metricRegion); false for
  // an empty box.
  bool Intersect(const MbCartPoint3D& p, const MbVector3D& dir) const;
  // The same, appending the line parameters t (p + t dir on a face) of the hit faces to params
  // (never emptied). Both faces of each pair are tried; true as soon as a pair has made this call
  // append two or more values; false after the third pair otherwise (also with one hit). An empty
  // box gives false and appends nothing.
  bool Intersect(const MbCartPoint3D& p, const MbVector3D& dir, SArray<double>& params) const;
  // Includes the rectangle's corners mapped by pl (origin + x X + y Y); nothing for a rectangle
  // empty beyond Math::LengthEps.
  void AddRect(const MbRect& r, const MbPlacement3D& pl);
  // Extends r (not emptied first) by the local (x, y) of the eight vertices in pl; an empty box
  // sets r to the empty rectangle.
  void ProjectionRect(const MbPlacement3D& pl, MbRect& r) const;
  // Box of the eight transformed vertices; an empty box is unchanged.
  void Transform(const MbMatrix3D& m);
  // Both corners scaled per axis; no emptiness test, no reordering.
  void Scale(double sx, double sy, double sz);
  // Vertex 0..3 round the lower face from pmin (min/max x, y: (0,0) (1,0) (1,1) (0,1)), 4..7 the
  // upper face; a negative index gives pmin, an index above 7 gives (min x, min y, max z).
  void GetVertex(int index, MbCartPoint3D& p) const;
  // Middle point; p untouched for an empty box.
  void GetCentre(MbCartPoint3D& p) const;
  // |dx dy dz|; 0 for an empty box.
  double GetVolume() const;
  // |pmax - pmin|; 0 for an empty box.
  double GetDiagonal() const;
  // Signed distance to the box surface: minus the distance to the nearest face inside, the
  // distance to the box outside.
  double DistanceToPoint(const MbCartPoint3D& p) const;
};
