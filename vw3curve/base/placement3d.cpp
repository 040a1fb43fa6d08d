/*
 * Builds a local coordinate system in space, moves and turns it, converts between world and local
 * coordinates, and intersects lines and planes. Between two vectors, | is the cross product and *
 * the dot product. Initialisers that orthonormalise finish in CompletePair, while Transform, Scale
 * and Rotate carry the axes as they are and refresh the left flag through CalculateOrientation.
 * Projections onto the plane run through VectorProjection and PointOn. Side and line tests use
 * Normal(), formed from X and Y, which opposes Z in a left-handed orthonormal placement.
 */
#include "vw3curve/base/placement3d.h"

#include <cmath>

#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"

namespace {
// Fixed thresholds of the direction tests (not the settable Math3D angles).
constexpr double kParallelSine = detail::kFixedAngleRegion; // pi * 4e-7
// Compared with the cosine between a line and the normal in DirectPointProjection, but with 1 -
// |cosine| of two normals in AdaptToPlace, where it admits a tilt of about 2.5e-4 radians.
constexpr double kPlaneCosine = detail::kFixedAngleEpsilon; // pi * 1e-8
using detail::kPi;

// w := (a, b, c) with w = a X + b Y + c Z, by Cramer's rule: a = w . (Y x Z) / det and so on, with
// det = X . (Y x Z), the determinant of the rows X, Y, Z that GetMatrixInto inverts. False, w
// untouched, when the axes are singular.
bool ComponentsInto(const MbPlacement3D& pl, MbVector3D& w) {
  // The axes need not be unit. For X = (2, 0, 0), Y = (0, 1, 0), Z = (0, 0, 1) and w = (6, 3, 0)
  // the determinant is 2 and w becomes (3, 3, 0).
  const MbVector3D yz = pl.axisY | pl.axisZ, zx = pl.axisZ | pl.axisX, xy = pl.axisX | pl.axisY;
  const double det = pl.axisX * yz;
  if (!(std::fabs(det) > detail::kSingularDet)) return false;
  const double k = 1.0 / det;
  w.Init((w * yz) * k, (w * zx) * k, (w * xy) * k);
  return true;
}

} // namespace

MbPlacement3D::MbPlacement3D()
    : origin(), axisZ(0.0, 0.0, 1.0), axisX(1.0, 0.0, 0.0), axisY(0.0, 1.0, 0.0), left(false) {}

MbPlacement3D::MbPlacement3D(const MbCartPoint3D& p)
    : origin(p), axisZ(0.0, 0.0, 1.0), axisX(1.0, 0.0, 0.0), axisY(0.0, 1.0, 0.0), left(false) {}

MbPlacement3D::MbPlacement3D(const MbCartPoint3D& p, const MbVector3D& z, const MbVector3D& x, bool l) {
  Init(p, z, x, l);
}

MbPlacement3D::MbPlacement3D(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2,
                             bool l) {
  Init(p0, p1, p2, l);
}

MbPlacement3D::MbPlacement3D(const MbCartPoint3D& p, const MbVector3D& z, bool l) { Init(p, z, l); }

MbPlacement3D::MbPlacement3D(const MbVector3D& x, const MbVector3D& y, const MbCartPoint3D& p) {
  InitXY(p, x, y, true);
}

// The step both ways of orthonormalising share: second loses its part along the unit first and is
// normalised, third := first x second, normalised. From Z and X it runs on (Z, X, Y), from X and Y
// on (X, Y, Z).
static void CompletePair(const MbVector3D& first, MbVector3D& second, MbVector3D& third) {
  // first must already be unit, or the wrong share is taken off; second must not be parallel to
  // it, or nothing is left to normalise. With first = (1, 0, 0) and second = (1, 1, 0), second
  // becomes (0, 1, 0) and third (0, 0, 1).
  second -= first * (second * first);
  second.Normalize();
  third = first | second;
  third.Normalize();
}

// Orthonormalising from Z and X once Z is unit: X made orthogonal to Z, Y completes the system
// (reversed for a left-handed flag).
static void CompleteFromZX(MbPlacement3D& pl) {
  CompletePair(pl.axisZ, pl.axisX, pl.axisY);
  // Only Y is mirrored, so Z and X come out the same for both flags.
  if (pl.left) pl.axisY = -pl.axisY;
}

void MbPlacement3D::Init(const MbCartPoint3D& p, const MbVector3D& z, const MbVector3D& x, bool l) {
  MbVector3D zz(z), xx(x); // the arguments may be this placement's own axes
  origin = p;
  axisZ = zz;
  axisX = xx;
  left = l;
  Reset();
}

void MbPlacement3D::Init(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2, bool l) {
  MbVector3D x(p0, p1), y(p0, p2);
  origin = p0;
  left = l;
  axisX = x;
  axisX.Normalize();
  axisY = y;
  CompletePair(axisX, axisY, axisZ);
  // Z is mirrored here, not Y, so that Y still points to the side of p2.
  if (left) axisZ = -axisZ;
}

void MbPlacement3D::Init(const MbCartPoint3D& p, const MbVector3D& z, bool l) {
  MbVector3D zz(z);
  origin = p;
  left = l;
  axisZ = zz;
  axisZ.Normalize();
  // The seed for X is the world axis on which Z has the smaller component, so it is not parallel
  // to a nonzero Z. For z = (0, 0, 1), right-handed, the else branch gives X = (0, 1, 0) and Y =
  // (-1, 0, 0), unlike the default constructor.
  if (std::fabs(axisZ.y) > std::fabs(axisZ.x))
    axisX.Init(1.0, 0.0, 0.0);
  else
    axisX.Init(0.0, 1.0, 0.0);
  CompleteFromZX(*this);
}

void MbPlacement3D::InitXY(const MbCartPoint3D& p, const MbVector3D& x, const MbVector3D& y, bool ortho) {
  MbVector3D xx(x), yy(y);
  origin = p;
  axisX = xx;
  axisY = yy;
  if (ortho) {
    axisX.Normalize();
    CompletePair(axisX, axisY, axisZ);
  } else {
    axisZ = axisX | axisY;
    axisZ.Normalize();
  }
  left = false;
}

void MbPlacement3D::InitXZ(const MbCartPoint3D& p, const MbVector3D& x, const MbVector3D& z) {
  MbVector3D xx(x), zz(z);
  origin = p;
  axisX = xx;
  axisX.Normalize();
  axisZ = zz;
  // X leads here, so Z is the axis that gives way when the two are not orthogonal.
  CompletePair(axisX, axisZ, axisY);
  axisY = -axisY; // Z x X, the reverse of the X x Z formed above (negation is exact)
  left = false;
}

void MbPlacement3D::Init(const MbCartPoint3D& p, const MbPlacement3D& pl) {
  Init(p, pl.axisZ, pl.axisX, false);
}

void MbPlacement3D::Init(const MbCartPoint3D& p) { Init(p, axisZ, axisX, false); }

void MbPlacement3D::Init(const MbPlacement3D& pl, double d) {
  MbVector3D n = pl.Normal();
  *this = pl;
  // The shift follows X x Y, so in a left-handed orthonormal placement a positive d moves against
  // Z.
  origin += n * d;
}

void MbPlacement3D::Init(const MbMatrix3D& m) {
  axisX = m.GetRow(0);
  axisY = m.GetRow(1);
  axisZ = m.GetRow(2);
  origin.Init(m.el[3][0], m.el[3][1], m.el[3][2]);
  CalculateOrientation();
}

void MbPlacement3D::Reset() {
  axisZ.Normalize();
  CompleteFromZX(*this);
}

void MbPlacement3D::CalculateOrientation() { left = ((axisX | axisY) * axisZ) < 0.0; }

void MbPlacement3D::SetRight() {
  if (((axisX | axisY) * axisZ) < 0.0) {
    axisZ = -axisZ;
    axisZ.Normalize();
    left = false;
  }
}

void MbPlacement3D::Invert(MbMatrix* m) {
  // Negating two axes flips the sign of the triple product twice, so left stays valid without
  // recalculation.
  axisY = -axisY;
  axisZ = -axisZ;
  if (m != nullptr) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m->el[i][j] = (i == j) ? 1.0 : 0.0;
    m->el[1][1] = -1.0;
  }
}

void MbPlacement3D::Transform(const MbMatrix3D& m) {
  origin.Transform(m);
  axisX.Transform(m);
  axisY.Transform(m);
  axisZ.Transform(m);
  CalculateOrientation();
}

void MbPlacement3D::Scale(double sx, double sy, double sz) {
  origin.Init(origin.x * sx, origin.y * sy, origin.z * sz);
  axisX.Init(axisX.x * sx, axisX.y * sy, axisX.z * sz);
  axisY.Init(axisY.x * sx, axisY.y * sy, axisY.z * sz);
  // With unequal factors Z may stop being normal to the plane: (1, 0, 1) and (1, 0, -1), scaled by
  // 2 in x, have dot product 3 instead of 0. Normal() still fits, as it uses X and Y.
  axisZ.Init(axisZ.x * sx, axisZ.y * sy, axisZ.z * sz);
  CalculateOrientation();
}

void MbPlacement3D::Rotate(const MbAxis3D& axis, double angle) {
  MbAxis3D about(axis);
  origin.Rotate(about, angle);
  axisX.Rotate(about, angle);
  axisY.Rotate(about, angle);
  axisZ.Rotate(about, angle);
  CalculateOrientation();
}

void MbPlacement3D::Update(const MbPlacement3D& pl) {
  MbPlacement3D other(pl); // pl may be this placement
  MbCartPoint3D newOrigin;
  PointProjection(other.origin, newOrigin);
  axisZ.Normalize();
  MbVector3D x;
  // The part of the other X lying in this plane becomes the new X. When that X runs along Z
  // nothing is left of it, and Z x other Y supplies the direction.
  if (!axisZ.Colinear(other.axisX))
    x = other.axisX - axisZ * (other.axisX * axisZ);
  else
    x = axisZ | other.axisY;
  if (axisZ * other.axisZ < 0.0) x = -x;
  origin = newOrigin;
  axisX = x;
  CompleteFromZX(*this);
}

void MbPlacement3D::Update(const MbPlacement3D& a, const MbPlacement3D& b) {
  MbPlacement3D pa(a), pb(b); // either may be this placement
  MbCartPoint3D newOrigin;
  pb.PointProjection(pa.origin, newOrigin);
  MbVector3D n = axisZ;
  n.Normalize();
  double c = (n * pb.axisZ) / pb.axisZ.Length();
  if (std::fabs(1.0 - std::fabs(c)) >= kParallelSine) {
    // X turns about L, the direction common to both planes: its part h along L stays, and the
    // rest, of length r, becomes R c + S s, where s is the sine for a unit Z of b. With Z = (0, 0,
    // 1), X = (1, 0, 0) and b's Z = (1, 0, 0): L = (0, 1, 0), c = 0, s = 1, S = (0, 0, -1), and X
    // becomes (0, 0, -1).
    MbVector3D L = axisZ | pb.axisZ;
    L.Normalize();
    MbVector3D M = L | n;
    M.Normalize();
    double s = M * pb.axisZ;
    double h = axisX * L;
    MbVector3D R = axisX - L * h;
    double r = R.Length();
    R.Normalize();
    MbVector3D S = L | R;
    S.Normalize();
    axisX = L * h + (R * c + S * s) * r;
  } else if (c < 0.0) {
    // Opposed planes give no usable turning axis, so X is taken from b, reversed; with normals in
    // the same sense X is kept.
    axisX = -pb.axisX;
  }
  origin = newOrigin;
  axisZ = pb.axisZ;
  Reset();
}

void MbPlacement3D::AdaptToPlace(const MbPlacement3D& pl) {
  MbPlacement3D target(pl); // pl may be this placement
  MbVector3D na = Normal(), nb = target.Normal();
  double c = na * nb;
  if (std::fabs(std::fabs(c) - 1.0) < kPlaneCosine) {
    if (c < 0.0) Rotate(MbAxis3D(origin, axisX), kPi);
  } else {
    MbVector3D L = na | nb;
    double angle = std::atan2(L.Length(), c);
    double z2 = axisZ.Length2();
    // Takes any part along Z out of the turning axis, so that the turn does not spin the placement
    // about its own Z.
    if (z2 != 0.0) L -= axisZ * ((L * axisZ) / z2);
    Rotate(MbAxis3D(origin, L), angle);
  }
  // The foot is first worked out as (u, v), so origin can be both argument and result.
  target.PointProjection(origin, origin);
}

void MbPlacement3D::PointOn(double u, double v, MbCartPoint3D& p) const {
  p.Init(origin.x + u * axisX.x + v * axisY.x, origin.y + u * axisX.y + v * axisY.y,
         origin.z + u * axisX.z + v * axisY.z);
}

void MbPlacement3D::PointOn(const MbCartPoint& q, MbCartPoint3D& p) const { PointOn(q.x, q.y, p); }

void MbPlacement3D::VectorOn(const MbVector& w, MbVector3D& r) const { r = axisX * w.x + axisY * w.y; }

void MbPlacement3D::VectorOn(const MbDirection& w, MbVector3D& r) const { r = axisX * w.ax + axisY * w.ay; }

void MbPlacement3D::VectorProjection(const MbVector3D& w, double& u, double& v) const {
  double uu = axisX * w, vv = axisY * w;
  double a = axisX.Length2(), b = axisY.Length2();
  // Dividing by the squared length gives the component along an axis of any nonzero length; a zero
  // axis is left undivided.
  if (a != 0.0) uu /= a;
  if (b != 0.0) vv /= b;
  double k = (a != 0.0 && b != 0.0) ? (axisX * axisY) / (a * b) : 0.0;
  if (std::fabs(k) > kParallelSine) {
    // Oblique axes: solve for the components along X and Y (exact for unit axes).
    double den = 1.0 - k * k;
    // For unit axes at 60 degrees and w = X: k = 0.5, uu = 1, vv = 0.5 and den = 0.75, giving u =
    // 1 and v = 0.
    double u2 = (uu - k * vv) / den;
    double v2 = (vv - k * uu) / den;
    uu = u2;
    vv = v2;
  }
  u = uu;
  v = vv;
}

void MbPlacement3D::PointProjection(const MbCartPoint3D& p, double& u, double& v) const {
  VectorProjection(p - origin, u, v);
}

void MbPlacement3D::PointProjection(const MbCartPoint3D& p, MbCartPoint3D& q) const {
  double u, v;
  PointProjection(p, u, v);
  PointOn(u, v, q);
}

bool MbPlacement3D::DirectPointProjection(const MbCartPoint3D& p, const MbVector3D& dir, double& u,
                                          double& v) const {
  MbVector3D d(dir);
  VectorInto(d);
  // Equality is included so that a zero dir is refused before the division below.
  if (std::fabs(d.z) <= d.Length() * kPlaneCosine) return false;
  MbCartPoint3D q(p);
  PointInto(q);
  // In local coordinates the plane is z = 0. From q = (0, 0, 2) along d = (1, 0, -1), s = 2 and
  // the hit is (2, 0).
  double s = -q.z / d.z;
  u = q.x + s * d.x;
  v = q.y + s * d.y;
  return true;
}

double MbPlacement3D::DistanceToPoint(const MbCartPoint3D& p) const {
  MbCartPoint3D q;
  PointProjection(p, q);
  return p.DistanceToPoint(q);
}

void MbPlacement3D::Normal(MbVector3D& n) const {
  n = axisX | axisY;
  n.Normalize();
}

MbVector3D MbPlacement3D::Normal() const {
  MbVector3D n;
  Normal(n);
  return n;
}

void MbPlacement3D::GetMatrixFrom(MbMatrix3D& m) const { m.Init(*this); }

MbMatrix3D MbPlacement3D::GetMatrixFrom() const { return MbMatrix3D(*this); }

void MbPlacement3D::GetMatrixInto(MbMatrix3D& m) const { MbMatrix3D(*this).Div(m); }

MbMatrix3D MbPlacement3D::GetMatrixInto() const {
  MbMatrix3D m;
  GetMatrixInto(m);
  return m;
}

void MbPlacement3D::PointInto(MbCartPoint3D& p) const {
  MbVector3D w = p - origin;
  // p is written only on success, so with singular axes it keeps its world coordinates, not the
  // offset from origin.
  if (ComponentsInto(*this, w)) p.Init(w.x, w.y, w.z);
}

void MbPlacement3D::VectorInto(MbVector3D& w) const { ComponentsInto(*this, w); }

void MbPlacement3D::GetMatrixToPlace(const MbPlacement3D& pl, MbMatrix3D& m) const {
  m = GetMatrixFrom() * pl.GetMatrixInto();
}

bool MbPlacement3D::GetMatrixToPlace(const MbPlacement3D& pl, MbMatrix& m) const {
  MbVector3D w = origin - pl.origin;
  double x2 = pl.axisX.Length2(), y2 = pl.axisY.Length2();
  // These factors turn dot products into components along pl's X and Y when those are orthogonal.
  // With pl.axisX = (2, 0, 0) and axisX = (1, 0, 0) the first entry is 0.25 * 2 = 0.5.
  double gx = (x2 != 0.0) ? 1.0 / x2 : 1.0;
  double gy = (y2 != 0.0) ? 1.0 / y2 : 1.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.el[i][j] = (i == j) ? 1.0 : 0.0;
  m.el[0][0] = gx * (pl.axisX * axisX);
  m.el[0][1] = gy * (pl.axisY * axisX);
  m.el[1][0] = gx * (pl.axisX * axisY);
  m.el[1][1] = gy * (pl.axisY * axisY);
  m.el[2][0] = gx * (pl.axisX * w);
  m.el[2][1] = gy * (pl.axisY * w);
  return Complanar(pl);
}

void MbPlacement3D::Symmetry(MbMatrix3D& m) const { m.Symmetry(origin, axisX, axisY); }

double MbPlacement3D::GetXEpsilon() const {
  double len = axisX.Length();
  // A step of this size in u moves the point by metricEpsilon. Very short axes are not divided by,
  // as the tolerance would grow without bound.
  return (len > Math3D::metricRegion) ? Math3D::metricEpsilon / len : Math3D::metricEpsilon;
}

double MbPlacement3D::GetYEpsilon() const {
  double len = axisY.Length();
  return (len > Math3D::metricRegion) ? Math3D::metricEpsilon / len : Math3D::metricEpsilon;
}

int MbPlacement3D::PointRelative(const MbCartPoint3D& p) const {
  MbVector3D w = p - origin;
  // Near the origin the height decides; far away the cosine of the angle to the plane.
  if (w.Length() > 1.0) w.Normalize();
  // A point 1e-4 above the plane gives 1 within distance 1 of the origin, but at distance 1000 d
  // is 1e-7, below pi * 4e-7, and the result is 0.
  double d = Normal() * w;
  if (std::fabs(d) > kParallelSine) return d > 0.0 ? 1 : -1;
  return 0;
}

bool MbPlacement3D::IsUnit(double& xx, double& yy, double& zz) const {
  xx = axisX.Length2();
  yy = axisY.Length2();
  zz = axisZ.Length2();
  return std::fabs(1.0 - xx) < Math3D::lengthEpsilon && std::fabs(1.0 - yy) < Math3D::lengthEpsilon &&
         std::fabs(1.0 - zz) < Math3D::lengthEpsilon;
}

bool MbPlacement3D::IsUnit() const {
  double xx, yy, zz;
  return IsUnit(xx, yy, zz);
}

bool MbPlacement3D::IsOrtogonal(double eps) const {
  return std::fabs(axisX * axisY) < eps && std::fabs(axisX * axisZ) < eps && std::fabs(axisY * axisZ) < eps;
}

// The origins lie in one plane of the two: their offset (made unit when longer than 1) is
// orthogonal to either normal within pi * 1e-8.
static bool OriginsInPlane(const MbPlacement3D& a, const MbPlacement3D& b) {
  MbVector3D w = a.origin - b.origin;
  if (w.Length() > 1.0) w.Normalize();
  return std::fabs(a.axisZ * w) <= kPlaneCosine || std::fabs(b.axisZ * w) <= kPlaneCosine;
}

bool MbPlacement3D::Colinear(const MbPlacement3D& pl) const {
  if (left != pl.left) return false;
  // Z is not compared: in orthonormal placements X, Y and the flag fix it.
  if (!(axisX == pl.axisX) || !(axisY == pl.axisY)) return false;
  return OriginsInPlane(*this, pl);
}

bool MbPlacement3D::Complanar(const MbPlacement3D& pl) const {
  if (!axisZ.Colinear(pl.axisZ)) return false;
  return OriginsInPlane(*this, pl);
}

bool MbPlacement3D::Ortogonal(const MbAxis3D& a, double& u, double& v) const {
  if (!a.direction.Colinear(axisZ)) return false;
  PointProjection(a.origin, u, v);
  return true;
}

double MbPlacement3D::GetNormalAngle(const MbVector3D& w) const {
  double len = w.Length();
  if (len == 0.0) return 0.0;
  return (w * axisZ) / len;
}

double MbPlacement3D::Angle(const MbPlacement3D& pl) const {
  double cr = (axisZ | pl.axisZ).Length();
  double dt = axisZ * pl.axisZ;
  if (cr == 0.0 && dt == 0.0) return -kPi;
  // Both arguments carry the same product of axis lengths, so the axes need not be unit, and the
  // angle stays accurate near 0 and pi.
  return std::atan2(cr, dt);
}

bool MbPlacement3D::LineIntersectionPoint(const MbCartPoint3D& p, MbVector3D& dir, MbCartPoint3D& q,
                                          double& t, bool) const {
  MbVector3D w = p - origin;
  MbVector3D n = Normal();
  double g = n * dir;
  double h = n * w;
  // g is the height gained per unit of t; dir is not normalised, so its length counts in this
  // test.
  if (std::fabs(g) > kPlaneCosine) {
    t = -h / g;
    // p + t dir assembled from its parts in the plane, so that q lies in the plane exactly.
    q = origin + (w - n * h) + (dir - n * g) * t;
    return true;
  }
  if (std::fabs(h) >= kPlaneCosine) return false;
  q = p;
  t = 0.0;
  return true;
}

bool MbPlacement3D::PlanesIntersection(const MbPlacement3D& pl, MbCartPoint3D& p, MbVector3D& dir) const {
  if (axisZ.Colinear(pl.axisZ)) return false;
  MbVector3D d = axisZ | pl.axisZ;
  d.Normalize();
  dir = d;

  // Takes the axis of pl that leans more out of this plane; the other may run along the common
  // line and vanish once its part along d is removed.
  MbVector3D r = (std::fabs(axisZ * pl.axisX) >= std::fabs(axisZ * pl.axisY)) ? pl.axisX : pl.axisY;
  r -= d * (r * d);
  r.Normalize();
  MbCartPoint3D p1, p2;
  double t = 0.0;
  // r lies in pl's plane, across the common line, so its hit with this plane belongs to both.
  bool found1 = LineIntersectionPoint(pl.origin, r, p1, t);

  MbVector3D r2 = (std::fabs(pl.axisZ * axisX) >= std::fabs(pl.axisZ * axisY)) ? axisX : axisY;
  r2 -= d * (r2 * d);
  r2.Normalize();
  bool found2 = pl.LineIntersectionPoint(origin, r2, p2, t);

  // The two hits may differ along the line, and their midpoint lies on it too. For this plane z =
  // 0 at (0, 0, 0) and pl the plane x = 3 at (3, 4, 0): p1 = (3, 4, 0), p2 = (3, 0, 0), p = (3, 2,
  // 0).
  if (found1 && found2)
    p = p1 * 0.5 + p2 * 0.5;
  else if (found1)
    p = p1;
  else if (found2)
    p = p2;
  else
    return false;
  return true;
}

reader& operator>>(reader& in, MbPlacement3D& pl) {
  in >> pl.origin >> pl.axisX >> pl.axisY >> pl.axisZ;
  pl.CalculateOrientation();
  return in;
}

writer& operator<<(writer& out, const MbPlacement3D& pl) {
  // This order must match operator>>; it differs from the order of the fields, where Z comes
  // before X.
  out << pl.origin << pl.axisX << pl.axisY << pl.axisZ;
  return out;
}
