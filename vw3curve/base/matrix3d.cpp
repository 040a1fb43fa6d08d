/*
 * Builds and combines 4 x 4 transforms that act on row vectors, so a later step is multiplied in
 * on the right. Rotations fill a separate matrix and pass it with the current one through Product,
 * while moves and scalings edit elements in place. Det and Delta call each other on shrinking
 * blocks, and Div turns their values into the inverse, which Symmetry needs to enter a local
 * frame. Methods returning a reference give back this matrix, so chained calls read in the order
 * the steps apply.
 */
#include "vw3curve/base/matrix3d.h"

#include <cmath>

#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"

namespace {
using detail::kSingularDet;
// Fixed element tolerance of the unit-matrix test.
constexpr double kUnitEps = 1e-8;

MbMatrix3D Product(const MbMatrix3D& a, const MbMatrix3D& b) {
  MbMatrix3D r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a.el[i][k] * b.el[k][j];
      r.el[i][j] = s;
    }
  return r;
}
} // namespace

MbMatrix3D& MbMatrix3D::Init() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) el[i][j] = (i == j) ? 1.0 : 0.0;
  return *this;
}

// The unit matrix has to come first: SetRow with three coordinates leaves column 3 alone, and that
// column must end up as (0, 0, 0, 1).
MbMatrix3D& MbMatrix3D::Init(const MbPlacement3D& pl) {
  Init();
  SetRow(0, pl.axisX);
  SetRow(1, pl.axisY);
  SetRow(2, pl.axisZ);
  SetRow(3, pl.origin);
  return *this;
}

MbMatrix3D& MbMatrix3D::Init(const MbMatrix& m2) {
  Init();
  // For example, m2.el[2][0], the 2D X offset, lands in el[3][0], the 3D X offset.
  static const int map[3] = {0, 1, 3};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) el[map[r]][map[c]] = m2.el[r][c];
  return *this;
}

MbMatrix3D& MbMatrix3D::Init(const MbMatrix3D& a, const MbMatrix3D& b) {
  // Into a temporary: writing each element at once would read already overwritten ones when a
  // or b is this matrix (m.Init(m, x)).
  *this = Product(b, a);
  return *this;
}

MbMatrix3D MbMatrix3D::operator*(const MbMatrix3D& b) const { return Product(*this, b); }

MbMatrix3D& MbMatrix3D::operator+=(const MbMatrix3D& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) el[i][j] += b.el[i][j];
  return *this;
}

MbMatrix3D& MbMatrix3D::operator-=(const MbMatrix3D& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) el[i][j] -= b.el[i][j];
  return *this;
}

MbMatrix3D& MbMatrix3D::operator*=(double s) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) el[i][j] *= s;
  return *this;
}

MbMatrix3D& MbMatrix3D::operator/=(double s) {
  if (s == 0.0) return *this;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) el[i][j] /= s;
  return *this;
}

MbMatrix3D& MbMatrix3D::Move(double dx, double dy, double dz) {
  el[3][0] += dx;
  el[3][1] += dy;
  el[3][2] += dz;
  return *this;
}

MbMatrix3D& MbMatrix3D::MoveZero() {
  el[3][0] = el[3][1] = el[3][2] = 0.0;
  return *this;
}

// Scaling columns equals multiplying by a diagonal matrix on the right, so it acts in world axes
// after the transform already held.
MbMatrix3D& MbMatrix3D::Scale(double s) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) el[i][j] *= s;
  return *this;
}

MbMatrix3D& MbMatrix3D::ScaleX(double s) {
  for (int i = 0; i < 4; ++i) el[i][0] *= s;
  return *this;
}

MbMatrix3D& MbMatrix3D::ScaleY(double s) {
  for (int i = 0; i < 4; ++i) el[i][1] *= s;
  return *this;
}

MbMatrix3D& MbMatrix3D::ScaleZ(double s) {
  for (int i = 0; i < 4; ++i) el[i][2] *= s;
  return *this;
}

// Columns are measured because ScaleX, ScaleY and ScaleZ multiply columns. The sign is lost: a
// unit matrix after ScaleX(-2) reports 2.
double MbMatrix3D::GetScaleX() const { return GetColumn(0).Length(); }
double MbMatrix3D::GetScaleY() const { return GetColumn(1).Length(); }
double MbMatrix3D::GetScaleZ() const { return GetColumn(2).Length(); }

MbMatrix3D& MbMatrix3D::MouldCavityScale(MbCartPoint3D& p, double sx, double sy, double sz) {
  Init();
  el[0][0] = 1.0 + sx;
  el[1][1] = 1.0 + sy;
  el[2][2] = 1.0 + sz;
  // The offset keeps p in place: with p.x = 10 and sx = 0.02, x = 10 gives 10 * 1.02 - 0.2 = 10,
  // while x = 20 gives 20.2.
  el[3][0] = -sx * p.x;
  el[3][1] = -sy * p.y;
  el[3][2] = -sz * p.z;
  return *this;
}

// This is a sign flip of one row, not the inverse matrix; Div computes that.
MbMatrix3D& MbMatrix3D::Invert(int k) {
  if (k < 0 || k > 3) return *this;
  for (int j = 0; j < 4; ++j) el[k][j] = -el[k][j];
  return *this;
}

MbMatrix3D& MbMatrix3D::Rotate(int k, double angle) {
  MbMatrix3D r;
  double c = std::cos(angle), s = std::sin(angle);
  switch (k) {
  // Row 1 is the image of Y, here (0, c, s), so a quarter turn takes Y to Z. The other two cases
  // follow the same cycle: Z to X, then X to Y.
  case 0:
    r.el[1][1] = c;
    r.el[1][2] = s;
    r.el[2][1] = -s;
    r.el[2][2] = c;
    break;
  case 1:
    r.el[0][0] = c;
    r.el[0][2] = -s;
    r.el[2][0] = s;
    r.el[2][2] = c;
    break;
  case 2:
    r.el[0][0] = c;
    r.el[0][1] = s;
    r.el[1][0] = -s;
    r.el[1][1] = c;
    break;
  default:
    break;
  }
  *this = Product(*this, r);
  return *this;
}

// The elements form a rotation only if the direction has unit length. For e = (0, 0, 1) they
// reduce to the k = 2 matrix of the other Rotate.
MbMatrix3D& MbMatrix3D::Rotate(const MbAxis3D& axis, double angle) {
  const MbVector3D& e = axis.direction;
  double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  MbMatrix3D r;
  r.el[0][0] = e.x * e.x + (1.0 - e.x * e.x) * c;
  r.el[0][1] = e.x * e.y * t + e.z * s;
  r.el[0][2] = e.x * e.z * t - e.y * s;
  r.el[1][0] = e.x * e.y * t - e.z * s;
  r.el[1][1] = e.y * e.y + (1.0 - e.y * e.y) * c;
  r.el[1][2] = e.y * e.z * t + e.x * s;
  r.el[2][0] = e.x * e.z * t + e.y * s;
  r.el[2][1] = e.y * e.z * t - e.x * s;
  r.el[2][2] = e.z * e.z + (1.0 - e.z * e.z) * c;
  *this = Product(*this, r);
  return *this;
}

MbMatrix3D& MbMatrix3D::Transform(const MbVector3D& v, const MbAxis3D& axis, double angle) {
  // The move must precede the rotation: Rotate multiplies the whole matrix, so the offset
  // including v is turned as well.
  Move(v);
  return Rotate(axis, angle);
}

MbMatrix3D& MbMatrix3D::Symmetry(const MbCartPoint3D& p, const MbVector3D& e1, const MbVector3D& e2) {
  MbPlacement3D pl(MbCartPoint3D(), e1 | e2, e1, false);
  MbMatrix3D s;
  s.el[2][2] = -1.0;
  // from maps the local frame to the world and into is its inverse. The product enters the frame,
  // flips local Z, the plane normal, and returns.
  MbMatrix3D from(pl), into;
  from.Div(into);
  *this = into * s * from;
  MbCartPoint3D q(p);
  q.Transform(*this); // the offset row is still zero here
  // Shifting by p - q makes p a fixed point. For the plane z = 5 with p = (0, 0, 5), q.z is -5 and
  // the offset 10, so z = 7 goes to 3.
  el[3][0] = p.x - q.x;
  el[3][1] = p.y - q.y;
  el[3][2] = p.z - q.z;
  return *this;
}

void MbMatrix3D::TransformLength(double& len, int k) const {
  if (k < 1 || k > 3) k = 1;
  double l = GetRow(k - 1).Length();
  // The dead band keeps len bit for bit the same under a rotation whose row length is off 1 by
  // rounding alone.
  if (std::fabs(l - 1.0) > Math3D::paramRegion) len *= l;
}

double MbMatrix3D::Det(int n) const {
  // Outside the defined sizes 2..4: a 1 x 1 block is its element, larger blocks are the whole.
  if (n <= 1) return el[0][0];
  if (n > 4) n = 4;
  double d = 0.0;
  // Expansion along row 0; Delta calls Det on the next smaller block until n reaches 2.
  for (int i = 0; i < n; ++i) d += el[0][i] * Delta(0, i, n);
  return d;
}

double MbMatrix3D::Delta(int r, int c, int n) const {
  double sign = ((r + c) % 2 == 0) ? 1.0 : -1.0;
  // Ends the recursion. In a 2 x 2 block the minor is the opposite element, so r and c must be 0
  // or 1: Delta(0, 1, 2) is -el[1][0].
  if (n <= 2) return sign * el[1 - r][1 - c];
  // Only the upper-left n - 1 block is filled, and Det(n - 1) reads nothing beyond it.
  MbMatrix3D minor;
  for (int i = 0, mi = 0; i < n; ++i) {
    if (i == r) continue;
    for (int j = 0, mj = 0; j < n; ++j) {
      if (j == c) continue;
      minor.el[mi][mj] = el[i][j];
      ++mj;
    }
    ++mi;
  }
  return sign * minor.Det(n - 1);
}

// Cofactors are stored transposed and divided by the determinant. A singular matrix is not
// reported, so a caller who must know has to test Det(4) itself.
void MbMatrix3D::Div(MbMatrix3D& inv) const {
  double d = Det(4);
  MbMatrix3D r; // inv may be this matrix
  if (std::fabs(d) > kSingularDet) {
    double k = 1.0 / d;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r.el[j][i] = Delta(i, j, 4) * k;
  }
  inv = r;
}

void MbMatrix3D::Adj() {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      double t = el[i][j];
      el[i][j] = el[j][i];
      el[j][i] = t;
    }
}

// The triple product of the transformed axes carries the sign of the determinant. A flattened
// block gives 0 and counts as not reversed.
bool MbMatrix3D::IsInvert() const {
  MbVector3D x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0), z(0.0, 0.0, 1.0);
  x.Transform(*this);
  y.Transform(*this);
  z.Transform(*this);
  return ((x | y) * z) < 0.0;
}

bool MbMatrix3D::IsSingle() const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double want = (i == j) ? 1.0 : 0.0;
      // The negated comparison also rejects a NaN element, which a plain >= test would let
      // through.
      if (!(std::fabs(el[i][j] - want) < kUnitEps)) return false;
    }
  return true;
}

// Equality within a tolerance is not transitive, so it cannot serve as a key for hashing or
// sorting.
bool MbMatrix3D::operator==(const MbMatrix3D& b) const {
  return IsEqualMatrices(*this, b, Math3D::lengthEpsilon);
}

bool IsEqualMatrices(const MbMatrix3D& a, const MbMatrix3D& b, double eps) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(a.el[i][j] - b.el[i][j]) <= eps)) return false;
  return true;
}

// The element order must stay the same as in the writer below, or stored matrices come back
// scrambled.
reader& operator>>(reader& in, MbMatrix3D& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) in >> m.el[i][j];
  return in;
}

writer& operator<<(writer& out, const MbMatrix3D& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out << m.el[i][j];
  return out;
}
