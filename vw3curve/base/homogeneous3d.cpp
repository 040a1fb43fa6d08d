#include "vw3curve/base/homogeneous3d.h"

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/matrix3d.h"

void MbHomogeneous3D::GetCartPoint(MbCartPoint3D& p) const {
  // A zero weight is a point at infinity: it has no Cartesian image, so p keeps its value
  // rather than becoming infinities or NaNs.
  if (w == 0.0) return;
  p.Init(x / w, y / w, z / w);
}

void MbHomogeneous3D::Transform(const MbMatrix3D& m) {
  double c[4];
  for (int j = 0; j < 4; ++j) c[j] = x * m.el[0][j] + y * m.el[1][j] + z * m.el[2][j] + w * m.el[3][j];
  x = c[0];
  y = c[1];
  z = c[2];
  w = c[3];
}

reader& operator>>(reader& in, MbHomogeneous3D& h) {
  in >> h.x >> h.y >> h.z >> h.w;
  return in;
}

writer& operator<<(writer& out, const MbHomogeneous3D& h) {
  out << h.x << h.y << h.z << h.w;
  return out;
}
