// Weighted (homogeneous) point of rational curves and surfaces.
#pragma once

#include "vw3curve/base/cart_point3d.h"

// x, y, z hold the Cartesian coordinates already multiplied by the weight w.
class MbHomogeneous3D {
public:
  double x, y, z, w;

  MbHomogeneous3D() : x(0.0), y(0.0), z(0.0), w(0.0) {}
  MbHomogeneous3D(double xx, double yy, double zz, double ww) : x(xx), y(yy), z(zz), w(ww) {}
  MbHomogeneous3D(const MbCartPoint3D& p, double ww) : x(p.x * ww), y(p.y * ww), z(p.z * ww), w(ww) {}
  MbHomogeneous3D(const MbHomogeneous3D&) = default;
  MbHomogeneous3D& operator=(const MbHomogeneous3D&) = default;

  // (p.x w, p.y w, p.z w, w).
  void Set(const MbCartPoint3D& p, double ww) {
    x = p.x * ww;
    y = p.y * ww;
    z = p.z * ww;
    w = ww;
  }
  // Keeps w; x, y, z := the coordinates of p times w.
  void Set(const MbCartPoint3D& p) {
    x = p.x * w;
    y = p.y * w;
    z = p.z * w;
  }
  // p := (x/w, y/w, z/w); p is left unchanged when w is exactly 0 (no Cartesian point).
  void GetCartPoint(MbCartPoint3D& p) const;
  // All four components by the full 4 x 4 matrix: c'_j = x m[0][j] + y m[1][j] + z m[2][j] + w m[3][j].
  void Transform(const MbMatrix3D& m);
};

// Homogeneous record: x, y, z, w as doubles.
reader& operator>>(reader& in, MbHomogeneous3D& h);
writer& operator<<(writer& out, const MbHomogeneous3D& h);
