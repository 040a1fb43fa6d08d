/*
 * Moves, measures and compares lines in space, each held as an origin and a direction. Operations
 * that change the direction normalise it last, because point and vector rotation take it as unit.
 * The measuring methods still divide by its length, so they also hold for a direction written
 * directly into the public field.
 */
#include "vw3curve/base/axis3d.h"

#include <cmath>

#include "core/numeric/thresholds.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"

namespace {
// Fixed coplanarity threshold (not the settable Math3D angle).
constexpr double kPlaneCosine = detail::kFixedAngleEpsilon; // pi * 1e-8
} // namespace

void MbAxis3D::Transform(const MbMatrix3D& m) {
  origin.Transform(m);
  direction.Transform(m);
  if (m.IsInvert()) direction = -direction;
  direction.Normalize();
}

void MbAxis3D::Scale(double sx, double sy, double sz) {
  origin.Init(origin.x * sx, origin.y * sy, origin.z * sz);
  direction.Init(direction.x * sx, direction.y * sy, direction.z * sz);
  direction.Normalize();
}

void MbAxis3D::Rotate(const MbAxis3D& axis, double angle) {
  MbAxis3D about(axis); // axis may be this very object
  origin.Rotate(about, angle);
  direction.Rotate(about, angle);
  direction.Normalize();
}

double MbAxis3D::DistanceToPoint(const MbCartPoint3D& p) const {
  double len = direction.Length();
  // An axis whose direction was lost (projected across a plane) is only its origin.
  if (len == 0.0) return origin.DistanceToPoint(p);
  // The cross product has length |origin - p| |direction| sin(angle), so the division leaves the
  // perpendicular distance: origin (0,0,0), direction (0,0,2) and p (3,4,7) give 10 / 2 = 5.
  return ((origin - p) | direction).Length() / len;
}

double MbAxis3D::PointProjection(const MbCartPoint3D& p, MbCartPoint3D& foot) const {
  double t = direction * (p - origin);
  double len2 = direction.Length2();
  if (len2 != 0.0) t /= len2;
  foot = origin + direction * t;
  return t;
}

bool MbAxis3D::Complanar(const MbPlacement3D& pl) const {
  if (!direction.Ortogonal(pl.axisZ)) return false;
  MbVector3D w = origin - pl.origin;
  // Offsets up to 1 are tested as a distance from the plane, longer ones as an angle, so the
  // permitted distance grows with the offset.
  if (w.Length() > 1.0) w.Normalize();
  return std::fabs(pl.axisZ * w) <= kPlaneCosine;
}

bool MbAxis3D::Colinear(const MbAxis3D& a) const {
  if (!direction.Colinear(a.direction)) return false;
  // Nearly equal origins are accepted first, since the tiny vector between them has no dependable
  // direction for the test below.
  if (std::fabs(origin.x - a.origin.x) < Math3D::paramEpsilon &&
      std::fabs(origin.y - a.origin.y) < Math3D::paramEpsilon &&
      std::fabs(origin.z - a.origin.z) < Math3D::paramEpsilon)
    return true;
  return (origin - a.origin).Colinear(direction);
}

void MbAxis3D::SetOnPlacement(const MbPlacement3D& pl) {
  // The second point must be taken before the origin is overwritten by its own projection.
  MbCartPoint3D q = origin + direction;
  pl.PointProjection(origin, origin);
  pl.PointProjection(q, q);
  direction.Init(origin, q);
  direction.Normalize();
}

reader& operator>>(reader& in, MbAxis3D& a) {
  in >> a.origin >> a.direction;
  return in;
}

writer& operator<<(writer& out, const MbAxis3D& a) {
  out << a.origin << a.direction;
  return out;
}
