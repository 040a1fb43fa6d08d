#include "vw3scene/model/view_projection.h"

#include <cmath>

namespace {

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

ViewProjection::ViewProjection()
    : orientation(1), halfSize(50.0), depth(50.0), zoom(1.0), distanceFactor(3.0), perspective(false),
      mode(renderWireFrame) {
  MakeStandartOrts(1, placement);
}

void ViewProjection::GetPspPlace(MbPlacement3D& place, double& distance) const {
  place = placement;
  if (!perspective) {
    distance = 0.0;
    return;
  }
  distance = distanceFactor * halfSize;
  place.Move(placement.axisZ * (distance + depth));
}

writer& operator<<(writer& out, const ViewProjection& vp) {
  return out << vp.orientation << vp.placement << vp.halfSize << vp.depth << vp.zoom << vp.distanceFactor
             << vp.perspective << vp.mode;
}

reader& operator>>(reader& in, ViewProjection& vp) {
  ViewProjection r;
  in >> r.orientation >> r.placement >> r.halfSize >> r.depth >> r.zoom >> r.distanceFactor >>
      r.perspective >> r.mode;
  if (!in.Good()) return in;
  const MbPlacement3D& pl = r.placement;
  if (!Finite(pl.origin) || !Finite(pl.axisX) || !Finite(pl.axisY) || !Finite(pl.axisZ) ||
      !std::isfinite(r.halfSize) || !std::isfinite(r.depth) || !std::isfinite(r.zoom) ||
      !std::isfinite(r.distanceFactor)) {
    in.SetError(tapeBadObject);
    return in;
  }
  vp = r;
  return in;
}

bool MakeStandartOrts(int n, MbPlacement3D& place) {
  struct Axes {
    double x[3];
    double z[3];
  };
  static const Axes table[7] = {
      {{1, 0, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {0, -1, 0}},
      {{0, 0, 1}, {-1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}},  {{1, 0, -1}, {1, 1, 1}},
  };
  if (n < 1 || n > 7) return false;
  const Axes& a = table[n - 1];
  const MbCartPoint3D origin = place.origin;
  place.InitXZ(origin, MbVector3D(a.x[0], a.x[1], a.x[2]), MbVector3D(a.z[0], a.z[1], a.z[2]));
  return true;
}
