/*
 * Fills, streams and derives projection data from a view record. Reading fills a separate record
 * that starts from the constructor's defaults, and the caller's view is replaced only after the
 * stream and then the values have passed their checks. The standard orientations come from a table
 * of X and Z axes, which the constructor also uses for its first placement.
 */
#include "vw3scene/model/view_projection.h"

#include <cmath>

#include "vw3curve/base/math3d.h"

namespace {

// Unit axes at right angles (within Math3D::metricAccuracy) about an origin within
// Math3D::lengthMax of the model's: what the system stores. Any other placement (not finite, scaled,
// flat) gives the view's projections and the page extents numbers that are not finite.
bool IsFrame(const MbPlacement3D& pl) {
  const double tolerance = Math3D::metricAccuracy;
  // The squared length is compared, so a length off by a small e shows as about 2e. A NaN
  // component makes the comparison false and refuses the placement.
  auto unit = [tolerance](const MbVector3D& v) { return std::fabs(v.Length2() - 1.0) < tolerance; };
  auto near = [](double c) { return std::fabs(c) <= Math3D::lengthMax; };
  return unit(pl.axisX) && unit(pl.axisY) && unit(pl.axisZ) && pl.IsOrtogonal(tolerance) &&
         near(pl.origin.x) && near(pl.origin.y) && near(pl.origin.z);
}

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
  // With the default sizes the distance is 3 * 50 = 150 and the origin moves 150 + 50 = 200.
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
  if (!IsFrame(r.placement) || !std::isfinite(r.halfSize) || !std::isfinite(r.depth) ||
      !std::isfinite(r.zoom) || !std::isfinite(r.distanceFactor)) {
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
  // The seventh pair is not of unit length, but its dot product is 1 + 0 - 1 = 0.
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
