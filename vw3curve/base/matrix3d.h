// 4 x 4 transformation matrix of row vectors.
#pragma once

#include "vw3curve/base/homogeneous3d.h"
#include "vw3curve/base/vector3d.h"

class MbMatrix;

// Points and vectors are row vectors multiplied on the left: (x, y, z, 1) * M. Rows 0 to 2 are the
// images of the axes X, Y, Z, row 3 holds the offset; column 3 is (0, 0, 0, 1) in affine matrices.
// A product A * B transforms by A first, then by B. Row and column indices are not validated:
// callers pass 0 to 3. The default is the unit matrix.
class MbMatrix3D {
public:
  double el[4][4]; // el[row][column], stored row by row

  MbMatrix3D() { Init(); }
  MbMatrix3D(const MbMatrix3D& m) = default;
  // Local-to-world matrix of pl: rows X, Y, Z, origin.
  explicit MbMatrix3D(const MbPlacement3D& pl) { Init(pl); }
  // The 2D 3 x 3 matrix spread over rows and columns 0, 1, 3 (2D index 2 goes to 3); row and
  // column 2 those of the unit matrix.
  explicit MbMatrix3D(const MbMatrix& m2) { Init(m2); }
  // this := b * a: transforms by b first, then by a. Either argument may be this matrix.
  MbMatrix3D(const MbMatrix3D& a, const MbMatrix3D& b) { Init(a, b); }

  MbMatrix3D& operator=(const MbMatrix3D& m) = default;

  // Unit matrix.
  MbMatrix3D& Init();
  MbMatrix3D& Init(const MbMatrix3D& m) {
    *this = m;
    return *this;
  }
  MbMatrix3D& Init(const MbPlacement3D& pl);
  MbMatrix3D& Init(const MbMatrix& m2);
  // this := b * a (b first, then a), computed into a temporary so that a or b may be this.
  MbMatrix3D& Init(const MbMatrix3D& a, const MbMatrix3D& b);

  double El(int i, int j) const { return el[i][j]; }
  double& El(int i, int j) { return el[i][j]; }
  void SetEl(int i, int j, double v) { el[i][j] = v; }

  // this * b (this first, then b).
  MbMatrix3D operator*(const MbMatrix3D& b) const;
  MbMatrix3D& operator+=(const MbMatrix3D& b);
  MbMatrix3D& operator-=(const MbMatrix3D& b);
  MbMatrix3D& operator*=(double s);
  // Nothing when s is exactly 0.
  MbMatrix3D& operator/=(double s);

  // Offset row m[3][0..2] += (dx, dy, dz).
  MbMatrix3D& Move(double dx, double dy, double dz);
  MbMatrix3D& Move(const MbVector3D& v) { return Move(v.x, v.y, v.z); }
  // m[3][0..2] := 0 (m[3][3] untouched).
  MbMatrix3D& MoveZero();
  void SetOffset(const MbCartPoint3D& p) {
    el[3][0] = p.x;
    el[3][1] = p.y;
    el[3][2] = p.z;
  }
  void GetOffset(MbCartPoint3D& p) const { p.Init(el[3][0], el[3][1], el[3][2]); }
  // Columns 0 to 2 of all four rows multiplied by s (the offset is scaled too).
  MbMatrix3D& Scale(double s);
  // Column 0, 1 or 2 of all four rows multiplied by s.
  MbMatrix3D& ScaleX(double s);
  MbMatrix3D& ScaleY(double s);
  MbMatrix3D& ScaleZ(double s);
  // Length of column 0, 1 or 2 over rows 0 to 2.
  double GetScaleX() const;
  double GetScaleY() const;
  double GetScaleZ() const;
  // Becomes the scaling about p by 1 + sx, 1 + sy, 1 + sz (previous content discarded).
  MbMatrix3D& MouldCavityScale(MbCartPoint3D& p, double sx, double sy, double sz);
  // For 0 <= k <= 3 the four elements of row k change sign; any other k does nothing.
  MbMatrix3D& Invert(int k);
  // this := this * R, R the right-handed rotation about world X (k 0), Y (1), Z (2); other k: no change.
  MbMatrix3D& Rotate(int k, double angle);
  // this := this * R, R the rotation about a line through the world origin along axis's
  // direction (the axis origin does not enter).
  MbMatrix3D& Rotate(const MbAxis3D& axis, double angle);
  // Move(v), then Rotate(axis, angle).
  MbMatrix3D& Transform(const MbVector3D& v, const MbAxis3D& axis, double angle);
  // Becomes the mirror in the plane through p spanned by e1, e2 (not parallel); previous content
  // discarded.
  MbMatrix3D& Symmetry(const MbCartPoint3D& p, const MbVector3D& e1, const MbVector3D& e2);

  // m[i][0..2] := the coordinates; m[i][3] untouched.
  void SetRow(int i, const MbVector3D& v) {
    el[i][0] = v.x;
    el[i][1] = v.y;
    el[i][2] = v.z;
  }
  void SetRow(int i, const MbCartPoint3D& p) {
    el[i][0] = p.x;
    el[i][1] = p.y;
    el[i][2] = p.z;
  }
  void SetRow(int i, const MbHomogeneous3D& h) {
    el[i][0] = h.x;
    el[i][1] = h.y;
    el[i][2] = h.z;
    el[i][3] = h.w;
  }
  // m[0..2][j] := the coordinates; m[3][j] untouched.
  void SetColumn(int j, const MbVector3D& v) {
    el[0][j] = v.x;
    el[1][j] = v.y;
    el[2][j] = v.z;
  }
  void SetColumn(int j, const MbCartPoint3D& p) {
    el[0][j] = p.x;
    el[1][j] = p.y;
    el[2][j] = p.z;
  }
  void SetColumn(int j, const MbHomogeneous3D& h) {
    el[0][j] = h.x;
    el[1][j] = h.y;
    el[2][j] = h.z;
    el[3][j] = h.w;
  }
  MbVector3D GetRow(int i) const { return MbVector3D(el[i][0], el[i][1], el[i][2]); }
  MbVector3D GetColumn(int j) const { return MbVector3D(el[0][j], el[1][j], el[2][j]); }
  MbHomogeneous3D GetFullRow(int i) const { return MbHomogeneous3D(el[i][0], el[i][1], el[i][2], el[i][3]); }
  MbHomogeneous3D GetFullColumn(int j) const {
    return MbHomogeneous3D(el[0][j], el[1][j], el[2][j], el[3][j]);
  }

  // len multiplied by the length L of row k - 1 (k outside 1..3 counts as 1) when
  // |L - 1| > Math3D::paramRegion; otherwise unchanged.
  void TransformLength(double& len, int k) const;
  // Determinant of the upper-left n x n block, n = 2 to 4.
  double Det(int n) const;
  // Cofactor of element (r, c) within the upper-left n x n block.
  double Delta(int r, int c, int n) const;
  // inv := the inverse; the unit matrix when |Det(4)| <= 1e-40. This matrix is unchanged.
  void Div(MbMatrix3D& inv) const;
  // Transposes in place.
  void Adj();
  // True when the 3 x 3 block reverses handedness (negative determinant).
  bool IsInvert() const;
  // True when the matrix is the unit matrix within a fixed 1e-8 per element.
  bool IsSingle() const;
  // All sixteen |m[i][j] - b[i][j]| <= Math3D::lengthEpsilon.
  bool operator==(const MbMatrix3D& b) const;
  bool operator!=(const MbMatrix3D& b) const { return !(*this == b); }
};

// All sixteen |a[i][j] - b[i][j]| <= eps.
bool IsEqualMatrices(const MbMatrix3D& a, const MbMatrix3D& b, double eps);

// Matrix record: the sixteen doubles row by row (row 0 first).
reader& operator>>(reader& in, MbMatrix3D& m);
writer& operator<<(writer& out, const MbMatrix3D& m);
