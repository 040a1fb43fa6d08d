// Steps the cylinder, cone and sphere share: the angle-and-height parameter correction, the
// cos/sin cache, the polar angle of local coordinates, the counts and chord steps of an angle,
// the box of a section circle, the break information of a smooth direction and the relative
// comparison of their sizes.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/surface/surface.h"

namespace detail {

constexpr double kTurn = 6.283185307179586; // 2 pi
// A parameter moved by no more than this keeps its cached cosine and sine.
constexpr double kCacheRounding = 2.220446049250313e-16; // 2^-52

// A u range that spans a whole turn (within Math3D::paramEpsilon) is closed.
inline bool SpansTurn(double umin, double umax) { return umax - umin + Math3D::paramEpsilon > kTurn; }

// u wrapped into [umin, umin + 2 pi) when closed and outside [umin, umax], clamped when open; v
// clamped into [vmin, vmax].
inline void CorrectAngleParam(bool closed, double umin, double umax, double vmin, double vmax, double& u,
                              double& v) {
  if (closed) {
    if (u < umin || u > umax) u -= std::floor((u - umin) / kTurn) * kTurn;
  } else {
    u = std::min(std::max(u, umin), umax);
  }
  v = std::min(std::max(v, vmin), vmax);
}

// Refreshes (t, c, s) with cos and sin of t when t moved by more than 2^-52 (or the cache holds no
// number).
inline void UpdateCosSin(double t, double& cached, double& c, double& s) {
  if (std::fabs(cached - t) > kCacheRounding || !(cached == cached)) {
    c = std::cos(t);
    s = std::sin(t);
    cached = t;
  }
}

// The angle of (x, y) in [0, 2 pi); 0 at the origin.
inline double PolarAngle(double x, double y) {
  if (x == 0.0 && y == 0.0) return 0.0;
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + kTurn : a;
}

// p in the coordinates of the placement (units of its axes).
inline MbCartPoint3D LocalPoint(const MbPlacement3D& place, const MbCartPoint3D& p) {
  MbCartPoint3D q(p);
  q.Transform(place.GetMatrixInto());
  return q;
}

// Sample intervals of an angle range: perTurn for a closed one, else
// max(4, trunc((span - Math3D::paramRegion) perTurn / 2 pi) + 1), never above perTurn.
inline int AngleCount(bool closed, double span, int perTurn) {
  constexpr int kLeast = 4;
  if (closed) return perTurn;
  // Compared as a double first: the conversion of a larger number to int is undefined.
  const double k = std::trunc((span - Math3D::paramRegion) * perTurn / kTurn) + 1.0;
  if (!(k > kLeast)) return kLeast;
  return k < perTurn ? static_cast<int>(k) : perTurn;
}

// sqrt(8 sag / radius) within [minStep, maxStep]; maxStep for a radius not above
// Math3D::determinantMin or a sag that gives no number.
inline double ChordStep(double radius, double sag, double maxStep, double minStep) {
  if (!(radius > Math3D::determinantMin)) return maxStep;
  const double t = std::sqrt(8.0 * sag / radius);
  if (t > maxStep) return maxStep;
  if (t < minStep) return minStep;
  return std::isfinite(t) ? t : maxStep;
}

// Adds to box the corners of the circle of radius |radius| max(|X|, |Y|) about centre across Z.
inline void AddSectionBox(MbCube& box, const MbPlacement3D& place, const MbCartPoint3D& centre,
                          double radius) {
  const MbVector3D& z = place.axisZ;
  const double lz = z.Length();
  const double f = lz > Math3D::lengthEpsilon ? 1.0 / lz : lz;
  const double scale = std::fabs(radius) * std::max(place.axisX.Length(), place.axisY.Length()) * f;
  // |Z x e| for the unit vectors of the world axes.
  const MbVector3D e(std::hypot(z.y, z.z) * scale, std::hypot(z.x, z.z) * scale,
                     std::hypot(z.x, z.y) * scale);
  box.IncludePoint(centre - e);
  box.IncludePoint(centre + e);
}

// A smooth direction: no breaks; the closed flag, and the span as the period when closed.
inline bool SmoothBreakInfo(MbBreakInfo& info, bool closed, double span) {
  info.Flush();
  info.closed = closed;
  info.period = closed ? span : 0.0;
  return true;
}

// Equal values always agree; otherwise within tol (which may be 0). Sizes of any sign thus match
// their copies.
inline bool Agree(double a, double b, double tol) { return a == b || std::fabs(a - b) < tol; }

// The parameter map from a surface onto g, the surface of other, through g's foot (u0, v0) of this
// surface's point at (0, 0) and the derivatives there: u' = su u + u0, v' = sv v + v0, u0 shifted
// by period towards the ranges of other and g.
inline void ParamMap(const MbSurface& self, const MbSurface& other, const MbSurface& g, double period,
                     MbMatrix& matrix) {
  MbCartPoint3D p0;
  self._PointOn(0.0, 0.0, p0);
  double u0 = g.GetUMin(), v0 = g.GetVMin();
  g.NearPointProjection(p0, u0, v0, true);
  MbVector3D du, dv, du2, dv2;
  self._DeriveU(0.0, 0.0, du);
  self._DeriveV(0.0, 0.0, dv);
  g._DeriveU(u0, v0, du2);
  g._DeriveV(u0, v0, dv2);
  const double lu = du2 * du2, lv = dv2 * dv2;
  const double su = (du2 * du) / (lu == 0.0 ? 1.0 : lu), sv = (dv2 * dv) / (lv == 0.0 ? 1.0 : lv);
  if (du2 * du > 0.0) {
    if (u0 > other.GetUMax() + Math3D::paramRegion || u0 > g.GetUMax() - Math3D::paramRegion) u0 -= period;
  } else if (u0 < other.GetUMin() - Math3D::paramRegion || u0 < g.GetUMin() + Math3D::paramRegion) {
    u0 += period;
  }
  matrix.Init();
  matrix.El(0, 0) = su;
  matrix.El(1, 1) = sv;
  matrix.El(2, 0) = u0;
  matrix.El(2, 1) = v0;
}

} // namespace detail
