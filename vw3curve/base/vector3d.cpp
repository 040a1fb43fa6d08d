/*
 * Carries the longer vector operations: weighted sums of points, transformation and rotation,
 * direction tests, and the passage of derivatives and normals through a perspective projection.
 * Rotation is handed to the point class by treating the vector as a point turned about an axis
 * through the origin. The direction tests take their angular limits from constants here, while the
 * short-length limit comes from Math3D. The perspective functions overwrite the vector in place
 * and expect their other arguments unprojected, so lower-order derivatives must be kept in their
 * original form until the higher orders have been computed.
 */
#include "vw3curve/base/vector3d.h"

#include <cmath>

#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"

namespace {
// Fixed direction thresholds: they equal the initial angle settings of Math3D but must not
// follow a change of them (stored decisions depend on these exact values).
constexpr double kParallelSine = detail::kFixedAngleRegion; // pi * 4e-7
constexpr double kRoundParallelCos = 3.1415926535897935e-5; // pi * 1e-5
// Depths below this are refused because the formulas divide by powers of P.z, up to the fourth.
constexpr double kPerspectiveMinDepth = 1e-10;
} // namespace

// The placement's origin is left out because a direction has no position; the length is kept only
// if the axes are unit and perpendicular.
void MbVector3D::Init(const MbVector& v, const MbPlacement3D& pl) {
  x = v.x * pl.axisX.x + v.y * pl.axisY.x;
  y = v.x * pl.axisX.y + v.y * pl.axisY.y;
  z = v.x * pl.axisX.z + v.y * pl.axisY.z;
}

MbVector3D& MbVector3D::Set(const MbCartPoint3D& p1, double a1) {
  x = p1.x * a1;
  y = p1.y * a1;
  z = p1.z * a1;
  return *this;
}

MbVector3D& MbVector3D::Set(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2) {
  // When the weights sum to zero, as with 1 and -1, the result does not depend on where the world
  // origin lies; with other sums it does.
  x = p1.x * a1 + p2.x * a2;
  y = p1.y * a1 + p2.y * a2;
  z = p1.z * a1 + p2.z * a2;
  return *this;
}

MbVector3D& MbVector3D::Set(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2,
                            const MbCartPoint3D& p3, double a3) {
  x = p1.x * a1 + p2.x * a2 + p3.x * a3;
  y = p1.y * a1 + p2.y * a2 + p3.y * a3;
  z = p1.z * a1 + p2.z * a2 + p3.z * a3;
  return *this;
}

MbVector3D& MbVector3D::Set(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2,
                            const MbCartPoint3D& p3, double a3, const MbCartPoint3D& p4, double a4) {
  x = p1.x * a1 + p2.x * a2 + p3.x * a3 + p4.x * a4;
  y = p1.y * a1 + p2.y * a2 + p3.y * a3 + p4.y * a4;
  z = p1.z * a1 + p2.z * a2 + p3.z * a3 + p4.z * a4;
  return *this;
}

MbVector3D& MbVector3D::Add(const MbCartPoint3D& p1, double a1) {
  x += p1.x * a1;
  y += p1.y * a1;
  z += p1.z * a1;
  return *this;
}

MbVector3D& MbVector3D::Add(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2) {
  x += p1.x * a1 + p2.x * a2;
  y += p1.y * a1 + p2.y * a2;
  z += p1.z * a1 + p2.z * a2;
  return *this;
}

MbVector3D& MbVector3D::Add(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2,
                            const MbCartPoint3D& p3, double a3) {
  x += p1.x * a1 + p2.x * a2 + p3.x * a3;
  y += p1.y * a1 + p2.y * a2 + p3.y * a3;
  z += p1.z * a1 + p2.z * a2 + p3.z * a3;
  return *this;
}

MbVector3D& MbVector3D::Add(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2,
                            const MbCartPoint3D& p3, double a3, const MbCartPoint3D& p4, double a4) {
  x += p1.x * a1 + p2.x * a2 + p3.x * a3 + p4.x * a4;
  y += p1.y * a1 + p2.y * a2 + p3.y * a3 + p4.y * a4;
  z += p1.z * a1 + p2.z * a2 + p3.z * a3 + p4.z * a4;
  return *this;
}

MbMatrix3D MbVector3D::operator&(const MbVector3D& b) const {
  MbMatrix3D m;
  const double a[3] = {x, y, z};
  const double c[3] = {b.x, b.y, b.z};
  // With the row-vector convention of Transform, a vector u times this block gives (u . this) * b.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.el[i][j] = a[i] * c[j];
  return m;
}

// Being a tolerance test, this is not transitive: a may equal b and b equal c while a differs from
// c. A coordinate that is not a number makes it false.
bool MbVector3D::operator==(const MbVector3D& v) const {
  return std::fabs(x - v.x) < Math3D::epsilon && std::fabs(y - v.y) < Math3D::epsilon &&
         std::fabs(z - v.z) < Math3D::epsilon;
}

void MbVector3D::Transform(const MbMatrix3D& m) {
  // All three sums are formed before any member is stored, since each one needs the old x, y and
  // z.
  double xx = x * m.el[0][0] + y * m.el[1][0] + z * m.el[2][0];
  double yy = x * m.el[0][1] + y * m.el[1][1] + z * m.el[2][1];
  double zz = x * m.el[0][2] + y * m.el[1][2] + z * m.el[2][2];
  x = xx;
  y = yy;
  z = zz;
}

void MbVector3D::Rotate(const MbAxis3D& axis, double angle) {
  // The rotation of the tip about the axis direction placed at the world origin.
  MbAxis3D atZero;
  atZero.direction = axis.direction;
  MbCartPoint3D tip(x, y, z);
  tip.Rotate(atZero, angle);
  x = tip.x;
  y = tip.y;
  z = tip.z;
}

void MbVector3D::RotateXYZ(int k, double angle) {
  MbAxis3D a;
  if (k == 1)
    a.direction.Init(0.0, 1.0, 0.0);
  else if (k == 2)
    a.direction.Init(0.0, 0.0, 1.0);
  else
    a.direction.Init(1.0, 0.0, 0.0);
  Rotate(a, angle);
}

bool MbVector3D::Colinear(const MbVector3D& b) const {
  double la = Length(), lb = b.Length();
  // Very short vectors have no reliable direction and count as parallel to anything; this also
  // comes before the division by the lengths.
  if (la <= Math3D::lengthRegion || lb <= Math3D::lengthRegion) return true;
  // This is the sine of the angle, without sign, so opposite senses pass too. For (1, 0, 0), the
  // vector (1, 1e-6, 0) passes and (1, 2e-6, 0) does not, the limit being about 1.26e-6.
  return (*this | b).Length() / (la * lb) <= kParallelSine;
}

bool MbVector3D::RoundColinear(const MbVector3D& b) const {
  double la = Length(), lb = b.Length();
  if (la <= Math3D::lengthRegion || lb <= Math3D::lengthRegion) return true;
  // For (1, 0, 0) and (1, 0.005, 0) the value is about 1.25e-5 and passes, though Colinear rejects
  // that pair; at 0.01 it is about 5e-5 and fails.
  return std::fabs(1.0 - std::fabs(*this * b) / (la * lb)) < kRoundParallelCos;
}

bool MbVector3D::Ortogonal(const MbVector3D& b) const {
  double la = Length(), lb = b.Length();
  // Only an exact zero is exempt here, so a vector short enough for Colinear to accept outright is
  // still measured.
  if (la == 0.0 || lb == 0.0) return true;
  return std::fabs(*this * b) / (la * lb) <= kParallelSine;
}

double MbVector3D::Angle(const MbVector3D& b) const {
  double yy = (*this | b).Length();
  double xx = *this * b;
  // Using both sine and cosine parts keeps precision near 0 and pi, where an arc cosine would lose
  // digits. The angle has no sign, so swapping the vectors gives the same value.
  if (xx != 0.0 || yy != 0.0) return std::atan2(yy, xx);
  // Lies outside the normal range, so a caller can tell an undefined angle from a real one.
  return -Math::PI2;
}

// In the perspective functions x, y, w = -P.z are the unprojected coordinates; the derivatives of
// w are the negated z components of the derivative vectors.

void MbVector3D::PspDerivative(double d, const MbCartPoint3D& P) {
  if (std::fabs(P.z) < kPerspectiveMinDepth) return;
  // From here z holds the derivative of w, which is also the third component of the result. The
  // early return above leaves even the sign of z unchanged.
  z = -z;
  double w = -P.z, r = 1.0 / w;
  double k = d * (r * r);
  double w1 = z;
  // Quotient rule for x / w. With d = 4, P = (1, 0, -2) and derivative (3, 0, 1): w = 2, w1 = -1,
  // k = 1, so x = 3 * 2 + 1 = 7.
  x = k * (x * w - P.x * w1);
  y = k * (y * w - P.y * w1);
}

void MbVector3D::PspDerivative2(double d, const MbCartPoint3D& P, const MbVector3D& D1) {
  if (std::fabs(P.z) < kPerspectiveMinDepth) return;
  z = -z;
  double w = -P.z, r = 1.0 / w;
  double k = d * (r * r * r);
  // D1 must be the original first derivative of P; one already passed through PspDerivative has
  // its z negated and its x and y projected.
  double w1 = -D1.z, w2 = z;
  double ww = w * w;
  x = k * (x * ww + 2.0 * P.x * w1 * w1 - w * (P.x * w2 + 2.0 * w1 * D1.x));
  y = k * (y * ww + 2.0 * P.y * w1 * w1 - w * (P.y * w2 + 2.0 * w1 * D1.y));
}

void MbVector3D::PspDerivative2Mix(double d, const MbCartPoint3D& P, const MbVector3D& Du,
                                   const MbVector3D& Dv) {
  if (std::fabs(P.z) < kPerspectiveMinDepth) return;
  z = -z;
  double w = -P.z, r = 1.0 / w;
  double k = d * (r * r * r);
  double wu = -Du.z, wv = -Dv.z, wuv = z;
  double ww = w * w;
  // The mixed form of the second derivative: with Du equal to Dv it reduces to the PspDerivative2
  // expression.
  x = k * (x * ww + 2.0 * P.x * wu * wv - w * (P.x * wuv + wv * Du.x + wu * Dv.x));
  y = k * (y * ww + 2.0 * P.y * wu * wv - w * (P.y * wuv + wv * Du.y + wu * Dv.y));
}

void MbVector3D::PspDerivative3(double d, const MbCartPoint3D& P, const MbVector3D& D1,
                                const MbVector3D& D2) {
  if (std::fabs(P.z) < kPerspectiveMinDepth) return;
  z = -z;
  double w = -P.z, r = 1.0 / w;
  // The bracket below is the third derivative of x / w multiplied through by w^4, hence the fourth
  // power here.
  double k = d * (r * r * r * r);
  double w1 = -D1.z, w2 = -D2.z, w3 = z;
  double ww = w * w, www = ww * w;
  x = k * (x * www - 6.0 * P.x * w1 * w1 * w1 - ww * (P.x * w3 + 3.0 * (w2 * D1.x + w1 * D2.x)) +
           6.0 * w * (P.x * w1 * w2 + w1 * w1 * D1.x));
  y = k * (y * www - 6.0 * P.y * w1 * w1 * w1 - ww * (P.y * w3 + 3.0 * (w2 * D1.y + w1 * D2.y)) +
           6.0 * w * (P.y * w1 * w2 + w1 * w1 * D1.y));
}

void MbVector3D::PspDerivative3Mix(double d, const MbCartPoint3D& P, const MbVector3D& Du,
                                   const MbVector3D& Dv, const MbVector3D& Duv, const MbVector3D& Duu) {
  if (std::fabs(P.z) < kPerspectiveMinDepth) return;
  z = -z;
  double w = -P.z, r = 1.0 / w;
  double k = d * (r * r * r * r);
  // The derivative is taken twice along u and once along v, so the arguments are not symmetric.
  // For the u, v, v derivative, swap Du and Dv and pass the second v derivative as Duu.
  double wu = -Du.z, wv = -Dv.z, wuv = -Duv.z, wuu = -Duu.z, wuuv = z;
  double ww = w * w, www = ww * w;
  x = k * (x * www - 6.0 * P.x * wu * wu * wv -
           ww * (P.x * wuuv + 2.0 * (wuv * Du.x + wu * Duv.x) + wuu * Dv.x + wv * Duu.x) +
           w * (4.0 * (P.x * wu * wuv + Du.x * wu * wv) + 2.0 * (wu * wu * Dv.x + P.x * wv * wuu)));
  y = k * (y * www - 6.0 * P.y * wu * wu * wv -
           ww * (P.y * wuuv + 2.0 * (wuv * Du.y + wu * Duv.y) + wuu * Dv.y + wv * Duu.y) +
           w * (4.0 * (P.y * wu * wuv + Du.y * wu * wv) + 2.0 * (wu * wu * Dv.y + P.y * wv * wuu)));
}

void MbVector3D::PspNormal(double d, const MbCartPoint3D& P) {
  if (std::fabs(P.z) < kPerspectiveMinDepth) return;
  // Needs the incoming z, so it must be taken before z is replaced. For d = 3, N = (4, 0, 5), P =
  // (1, 0, -1): np = -1, z becomes 3, and the result is (0.8, 0, 0.6).
  double np = x * P.x + y * P.y + z * P.z;
  z = -d * np / (P.z * P.z);
  Normalize();
}

void MbVector3D::PspNormalDerivative(double d, const MbCartPoint3D& P, const MbVector3D& N,
                                     const MbVector3D& dP) {
  if (std::fabs(P.z) < kPerspectiveMinDepth) return;
  // M = (N.x, N.y, -d (N.P) / P.z^2) is the unnormalised image normal of PspNormal; this vector
  // becomes the derivative of M / |M|, that is (dM - m (m.dM)) / |M| with m = M / |M|.
  double pz2 = P.z * P.z;
  // N is the original surface normal, not the output of PspNormal, because the image normal is
  // rebuilt from it here.
  double np = N.x * P.x + N.y * P.y + N.z * P.z;
  // Product rule for N . P; x, y and z still hold dN at this point.
  double dnp = x * P.x + y * P.y + z * P.z + N.x * dP.x + N.y * dP.y + N.z * dP.z;
  MbVector3D M(N.x, N.y, -d * np / pz2);
  // The z part is the quotient rule on np / P.z^2; pz2 * P.z is the cube, which keeps the sign of
  // P.z.
  MbVector3D dM(x, y, -d * (dnp / pz2 - 2.0 * np * dP.z / (pz2 * P.z)));
  double len = M.Length();
  // Happens when N.x, N.y and N . P all vanish: there is no direction to normalise, so the raw
  // derivative is returned instead of dividing by zero.
  if (len == 0.0) {
    *this = dM;
    return;
  }
  // Removing the part of dM along m leaves a vector perpendicular to m, as the derivative of a
  // unit vector must be.
  MbVector3D m = M / len;
  *this = (dM - m * (m * dM)) / len;
}

// Values are taken as read, with no check that they are finite; the order must match the writer
// below.
reader& operator>>(reader& in, MbVector3D& v) {
  in >> v.x >> v.y >> v.z;
  return in;
}

writer& operator<<(writer& out, const MbVector3D& v) {
  // This order is the stored layout, so changing it would make existing records read back with
  // swapped coordinates.
  out << v.x << v.y << v.z;
  return out;
}
