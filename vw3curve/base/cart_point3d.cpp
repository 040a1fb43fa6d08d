/*
 * Implements the point arithmetic on which axes and single-precision points build: mapping from a
 * plane, matrix transforms, projection, rotation, tolerant comparison and the stream record.
 * Methods change the point in place, so those whose results mix coordinates compute from the old
 * values before storing any. Lengths and equality depend on the Math3D tolerances in force at the
 * time of the call.
 */
#include "vw3curve/base/cart_point3d.h"

#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/homogeneous3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"

namespace {
// Point records of streams before this version carry three leading bytes.
constexpr int32_t kPointBytesVersion = 0x05700000;
// Below this depth the central projection has no defined image.
constexpr double kPerspectiveMinDepth = 1e-10;
} // namespace

MbCartPoint3D::MbCartPoint3D(const MbCartPoint3D& p, const MbMatrix3D& m) : x(p.x), y(p.y), z(p.z) {
  Transform(m);
}

MbCartPoint3D::MbCartPoint3D(const MbCartPoint& p, const MbPlacement3D& pl) { Init(p, pl); }

MbCartPoint3D& MbCartPoint3D::operator=(const MbHomogeneous3D& h) {
  x = h.x;
  y = h.y;
  z = h.z;
  return *this;
}

void MbCartPoint3D::Init(const MbCartPoint& p, const MbPlacement3D& pl) {
  x = pl.origin.x + p.x * pl.axisX.x + p.y * pl.axisY.x;
  y = pl.origin.y + p.x * pl.axisX.y + p.y * pl.axisY.y;
  z = pl.origin.z + p.x * pl.axisX.z + p.y * pl.axisY.z;
}

double MbCartPoint3D::DistanceToPoint(const MbCartPoint3D& q) const {
  double dx = x - q.x, dy = y - q.y, dz = z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void MbCartPoint3D::Transform(const MbMatrix3D& m) {
  // All three sums need the old x, y and z, hence the temporaries.
  double xx = x * m.el[0][0] + y * m.el[1][0] + z * m.el[2][0] + m.el[3][0];
  double yy = x * m.el[0][1] + y * m.el[1][1] + z * m.el[2][1] + m.el[3][1];
  double zz = x * m.el[0][2] + y * m.el[1][2] + z * m.el[2][2] + m.el[3][2];
  x = xx;
  y = yy;
  z = zz;
}

void MbCartPoint3D::Perspective(double d) {
  if (std::fabs(z) < kPerspectiveMinDepth) return;
  // The sign changes before the division, so k uses the new depth: z = -5 with d = 10 gives z = 5,
  // k = 2, and x = 3 becomes 6.
  z = -z;
  double k = d / z;
  x *= k;
  y *= k;
}

void MbCartPoint3D::Move(const MbVector3D& v) {
  x += v.x;
  y += v.y;
  z += v.z;
}

void MbCartPoint3D::Rotate(const MbAxis3D& axis, double angle) {
  const MbCartPoint3D& o = axis.origin;
  const MbVector3D& e = axis.direction; // kept unit by the axis
  MbVector3D v(o, *this);
  // Splits the offset into a part along the axis, which stays, and a part r across it, which turns
  // in the plane of u1 and u2. For the Z axis through zero, a quarter turn of (2,0,5) keeps a =
  // (0,0,5), has len = 2, and ends at (0,2,5). A point on the axis has len 0 and stays put.
  MbVector3D a = e * (e * v);
  MbVector3D r = v - a;
  double len = r.Length();
  MbVector3D u1 = r;
  u1.Normalize();
  MbVector3D u2 = e | u1;
  u2.Normalize();
  double c = len * std::cos(angle), s = len * std::sin(angle);
  x = o.x + a.x + c * u1.x + s * u2.x;
  y = o.y + a.y + c * u1.y + s * u2.y;
  z = o.z + a.z + c * u1.z + s * u2.z;
}

void MbCartPoint3D::MoveAlongLine(const MbCartPoint3D& q, double dist) {
  double len = DistanceToPoint(q);
  if (len > Math3D::lengthEpsilon) {
    // The step is a fraction of the way to q: at distance 10, dist = 5 gives k = 0.5, the
    // midpoint.
    double k = dist / len;
    x += (q.x - x) * k;
    y += (q.y - y) * k;
    z += (q.z - z) * k;
  }
}

bool MbCartPoint3D::operator==(const MbCartPoint3D& q) const {
  // Closeness is not transitive: two points can each equal a third and still differ from one
  // another.
  return std::fabs(x - q.x) < Math3D::epsilon && std::fabs(y - q.y) < Math3D::epsilon &&
         std::fabs(z - q.z) < Math3D::epsilon;
}

reader& operator>>(reader& in, MbCartPoint3D& p) {
  if (in.Version() < kPointBytesVersion) {
    char skipped;
    in >> skipped >> skipped >> skipped;
  }
  in >> p.x >> p.y >> p.z;
  return in;
}

writer& operator<<(writer& out, const MbCartPoint3D& p) {
  out << p.x << p.y << p.z;
  return out;
}
