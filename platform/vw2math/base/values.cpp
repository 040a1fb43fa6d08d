// Value types of the 2D library: points, vectors, directions, matrices, rectangles, frames.

#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/placement.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw3doc/tape.h"

namespace {

// A matrix whose determinant is smaller in magnitude has no inverse worth the name: its entries
// would overflow or lose every digit.
constexpr double kSingularDeterminant = 1e-300;

} // namespace

// ---- MbCartPoint ---------------------------------------------------------------------------

double MbCartPoint::DistanceToLineSeg(const MbCartPoint& p1, const MbCartPoint& p2) const {
  MbVector e(p1, p2);
  double l2 = e.Length2();
  // Guards the division below; the negated test also catches NaN. A segment so short that its
  // squared length underflows to 0 counts as a point too.
  if (!(l2 > 0.0)) return DistanceToPoint(p1);
  // s is the fraction of the segment at which the perpendicular from this point lands. From (1, 3)
  // to the segment (0, 0)–(4, 0): s = 4 / 16 = 0.25, foot (1, 0), distance 3. Outside 0..1 the
  // nearer end decides.
  double s = MbVector(p1, *this).Dot(e) / l2;
  if (s <= 0.0) return DistanceToPoint(p1);
  if (s >= 1.0) return DistanceToPoint(p2);
  MbCartPoint foot(p1.x + e.x * s, p1.y + e.y * s);
  return DistanceToPoint(foot);
}

void MbCartPoint::Transform(const MbMatrix& m) { *this = m.Apply(*this); }

void MbCartPoint::Rotate(const MbCartPoint& centre, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  // Both offsets are taken before x is overwritten, since the new y needs the old x. Turning (2,
  // 0) about (1, 0) by π/2 gives dx = 1, dy = 0 and the point (1, 1), up to rounding.
  double dx = x - centre.x, dy = y - centre.y;
  x = centre.x + dx * c - dy * s;
  y = centre.y + dx * s + dy * c;
}

reader& operator>>(reader& in, MbCartPoint& p) { return in >> p.x >> p.y; }
writer& operator<<(writer& out, const MbCartPoint& p) { return out << p.x << p.y; }

// ---- MbVector ------------------------------------------------------------------------------

MbVector::MbVector(const MbDirection& d) : x(d.ax), y(d.ay) {}

bool MbVector::Colinear(const MbVector& v, double angleEps) const {
  double l1 = Length(), l2 = v.Length();
  // A vector of negligible or NaN length has no direction, so it is colinear with nothing.
  if (!(l1 >= Math::LengthEps) || !(l2 >= Math::LengthEps)) return false;
  // The cross product is l1·l2·sin of the angle between, so the bound is angular whatever the
  // lengths; opposite vectors pass as well.
  return std::fabs(Cross(v)) <= angleEps * l1 * l2;
}

bool MbVector::Orthogonal(const MbVector& v, double angleEps) const {
  double l1 = Length(), l2 = v.Length();
  if (!(l1 >= Math::LengthEps) || !(l2 >= Math::LengthEps)) return false;
  // The dot product is l1·l2·cos, and near a right angle the cosine is about the deviation from
  // 90° in radians.
  return std::fabs(Dot(v)) <= angleEps * l1 * l2;
}

void MbVector::Transform(const MbMatrix& m) { *this = m.Apply(*this); }

void MbVector::Rotate(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  // Held aside because the next line still needs the old x.
  double nx = x * c - y * s;
  y = x * s + y * c;
  x = nx;
}

reader& operator>>(reader& in, MbVector& v) { return in >> v.x >> v.y; }
writer& operator<<(writer& out, const MbVector& v) { return out << v.x << v.y; }

// ---- MbDirection ---------------------------------------------------------------------------

double MbDirection::DirectionAngle() const {
  if (IsZero()) return 0.0;
  double a = std::atan2(ay, ax);
  // atan2 gives −π to π; (0, −1) yields −π/2 and becomes 3π/2.
  if (a < 0.0) a += Math::PI2;
  if (a >= Math::PI2) a = 0.0; // atan2 of a tiny negative ay rounds up to 2π
  return a;
}

void MbDirection::Transform(const MbMatrix& m) {
  // Applied as a vector, so the shift row has no effect. A matrix that flattens this direction
  // leaves (0, 0) after Normalize.
  MbVector v = m.Apply(MbVector(ax, ay));
  ax = v.x;
  ay = v.y;
  Normalize();
}

reader& operator>>(reader& in, MbDirection& d) { return in >> d.ax >> d.ay; }
writer& operator<<(writer& out, const MbDirection& d) { return out << d.ax << d.ay; }

// ---- MbMatrix ------------------------------------------------------------------------------

void MbMatrix::Init() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) el[i][j] = (i == j) ? 1.0 : 0.0;
}

// The axes are stored as given, neither normalised nor made perpendicular, so a scaled or skewed
// frame keeps its shape in the matrix.
void MbMatrix::Set(const MbCartPoint& origin, const MbVector& ax, const MbVector& ay) {
  el[0][0] = ax.x;
  el[0][1] = ax.y;
  el[0][2] = 0.0;
  el[1][0] = ay.x;
  el[1][1] = ay.y;
  el[1][2] = 0.0;
  el[2][0] = origin.x;
  el[2][1] = origin.y;
  el[2][2] = 1.0;
}

void MbMatrix::Set(const MbCartPoint& origin, const MbDirection& ax, const MbDirection& ay) {
  Set(origin, MbVector(ax.ax, ax.ay), MbVector(ay.ax, ay.ay));
}

bool MbMatrix::Div(MbMatrix& m) const {
  // Affine inverse: the third column is taken as (0, 0, 1), as in every matrix made here.
  double det = Determinant();
  // Negated so that a NaN determinant also counts as singular.
  if (!(std::fabs(det) >= kSingularDeterminant)) {
    m.Init();
    return false;
  }
  double a = el[0][0], b = el[0][1], c = el[1][0], d = el[1][1];
  double tx = el[2][0], ty = el[2][1];
  // Built in a local and copied at the end, so m may be this very matrix.
  MbMatrix r;
  r.el[0][0] = d / det;
  r.el[0][1] = -b / det;
  r.el[1][0] = -c / det;
  r.el[1][1] = a / det;
  // The inverse shift is the old one negated and taken through the inverse linear part. For a
  // scale of 2 with shift (4, 6), det = 4, the diagonal becomes 0.5 and the shift (−2, −3), which
  // brings (4, 6) back to (0, 0).
  r.el[2][0] = -(tx * r.el[0][0] + ty * r.el[1][0]);
  r.el[2][1] = -(tx * r.el[0][1] + ty * r.el[1][1]);
  m = r;
  return true;
}

bool MbMatrix::Invert() {
  MbMatrix r;
  // On failure Div has put the identity in r, so r is assigned either way.
  bool ok = Div(r);
  *this = r;
  return ok;
}

void MbMatrix::Symmetry(const MbCartPoint& p, const MbVector& dir) {
  // Must come first: the early return relies on it, and the lines below do not write the third
  // column.
  Init();
  double l = dir.Length();
  if (!(l >= Math::FineEps)) return;
  double ux = dir.x / l, uy = dir.y / l;
  // Reflection across the line: R = 2·u·uᵀ − I, applied about p.
  double a = 2.0 * ux * ux - 1.0, b = 2.0 * ux * uy, d = 2.0 * uy * uy - 1.0;
  el[0][0] = a;
  el[0][1] = b;
  el[1][0] = b;
  el[1][1] = d;
  // The shift is p − p·R, which keeps p in place. For the line through (0, 1) along x: a = 1, b =
  // 0, d = −1, shift (0, 2), so (3, 5) goes to (3, −3).
  el[2][0] = p.x - (p.x * a + p.y * b);
  el[2][1] = p.y - (p.x * b + p.y * d);
}

bool MbMatrix::IsSingle(double eps) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(el[i][j] - ((i == j) ? 1.0 : 0.0)) > eps) return false;
  return true;
}

bool MbMatrix::IsSame(const MbMatrix& m, double eps) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(el[i][j] - m.el[i][j]) > eps) return false;
  return true;
}

void MbMatrix::Rotate(double angle) {
  MbMatrix r;
  double c = std::cos(angle), s = std::sin(angle);
  // Rows are the images of the axes: x goes to (c, s) and y to (−s, c), a counter-clockwise turn
  // for row vectors.
  r.el[0][0] = c;
  r.el[0][1] = s;
  r.el[1][0] = -s;
  r.el[1][1] = c;
  *this = *this * r;
}

void MbMatrix::Rotate(const MbCartPoint& centre, double angle) {
  // Each call composes after the previous one, so the order matters: centre to the origin, turn,
  // then back.
  Move(-centre.x, -centre.y);
  Rotate(angle);
  Move(centre.x, centre.y);
}

void MbMatrix::Scale(double sx, double sy) {
  MbMatrix r;
  // As the right-hand factor this scales the shift row too: a shift of (1, 1) scaled by (2, 3)
  // becomes (2, 3).
  r.el[0][0] = sx;
  r.el[1][1] = sy;
  *this = *this * r;
}

MbMatrix MbMatrix::operator*(const MbMatrix& m) const {
  MbMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      // Row i of this times column j of m; the third column takes part here, whereas Apply ignores
      // it.
      for (int k = 0; k < 3; ++k) s += el[i][k] * m.el[k][j];
      r.el[i][j] = s;
    }
  return r;
}

// ---- MbRect --------------------------------------------------------------------------------

void MbRect::Transform(const MbMatrix& m) {
  if (IsEmpty()) return;
  // The corners are saved before SetEmpty wipes the sides. Under a rotation the new box can be
  // larger than the turned rectangle: a unit square turned by 45° gets a box about 1.414 wide.
  MbCartPoint c[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
  SetEmpty();
  for (const MbCartPoint& p : c) Include(m.Apply(p));
}

// ---- MbPlacement ---------------------------------------------------------------------------

void MbPlacement::Init(const MbCartPoint& o, const MbVector& u, const MbVector& v) {
  origin = o;
  axisX.Init(u);
  if (axisX.IsZero()) axisX = MbDirection();
  // v only picks the side and need not be perpendicular to u. With u = (0, 2) and v = (1, 0) the
  // cross product is −2, so the frame is left and Y becomes (1, 0).
  left = u.Cross(v) < 0.0;
  CalculateAxisY();
}

void MbPlacement::Init(const MbCartPoint& o, double a) {
  origin = o;
  axisX = MbDirection(a);
  left = false;
  CalculateAxisY();
}

void MbPlacement::Init(const MbCartPoint& o, const MbDirection& x, bool isLeft) {
  origin = o;
  axisX = x;
  // The components of a direction are public and a stored one is read unnormalised, so unit length
  // is enforced here.
  if (!axisX.Normalize()) axisX = MbDirection();
  left = isLeft;
  CalculateAxisY();
}

void MbPlacement::CalculateAxisY() {
  axisY = axisX.Perpendicular();
  if (left) axisY.Invert();
}

void MbPlacement::GetMatrixInto(MbMatrix& m) const {
  MbMatrix from;
  GetMatrixFrom(from);
  // Unit perpendicular axes give a determinant of 1 or −1, far from the singular case.
  from.Div(m);
}

void MbPlacement::Rotate(const MbCartPoint& centre, double angle) {
  origin.Rotate(centre, angle);
  // The axes are free directions, so the centre matters only to the origin; a rotation keeps
  // orientation, so left stays as it is.
  axisX.Rotate(angle);
  axisY.Rotate(angle);
}

void MbPlacement::Transform(const MbMatrix& m) {
  // All three images are taken from the old frame before Init overwrites it. Scaling reaches the
  // origin but is lost from the axes.
  MbVector x = m.Apply(axisX.Vector());
  MbVector y = m.Apply(axisY.Vector());
  MbCartPoint o = m.Apply(origin);
  // The frame stays orthonormal: X follows the image of X, Y the side of the image of Y.
  Init(o, x, y);
}

bool MbPlacement::IsSame(const MbPlacement& p, double eps) const {
  // The comparisons are strict, so with eps = 0 a frame differs even from itself.
  return origin.IsSame(p.origin, eps) && std::fabs(axisX.ax - p.axisX.ax) < eps &&
         std::fabs(axisX.ay - p.axisX.ay) < eps && std::fabs(axisY.ax - p.axisY.ax) < eps &&
         std::fabs(axisY.ay - p.axisY.ay) < eps && left == p.left;
}
