// Local coordinate system in space (origin and three axes, right- or left-handed).
#pragma once

#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"

class MbCartPoint;
class MbVector;
class MbDirection;
class MbMatrix;
class MbCurve3D;
class MbLine3D;

// Normal state: unit, mutually orthogonal axes with Y = Z x X (right-handed) or Y = -(Z x X)
// (left-handed). The initialisers reach it in one of two ways:
// * from Z and X: Z is normalised; X loses its part along Z and is normalised; Y := Z x X,
//   normalised, and negated when the flag is left-handed;
// * from X and Y: X is normalised; Y loses its part along X and is normalised; Z := X x Y,
//   normalised, and negated when the flag is left-handed.
// InitXY without orthogonalisation, Init(const MbMatrix3D&), Transform, Scale and Rotate carry the
// axes as they are and recompute the flag. The point (u, v) of the plane is origin + u X + v Y;
// the local-to-world matrix has the rows X, Y, Z, origin.
// The fields are read and written directly by curves and surfaces.
class MbPlacement3D {
public:
  MbCartPoint3D origin;
  MbVector3D axisZ; // normal of the plane
  MbVector3D axisX;
  MbVector3D axisY;
  bool left; // true when (X x Y) . Z < 0

  // Origin (0, 0, 0), X (1, 0, 0), Y (0, 1, 0), Z (0, 0, 1), right-handed.
  MbPlacement3D();
  // The same axes at origin p.
  explicit MbPlacement3D(const MbCartPoint3D& p);
  MbPlacement3D(const MbPlacement3D&) = default;
  // Origin p, Z := z, X := x, flag := l, then orthonormalised from Z and X.
  MbPlacement3D(const MbCartPoint3D& p, const MbVector3D& z, const MbVector3D& x, bool l);
  // Origin p0, X := p1 - p0, Y := p2 - p0, flag := l, then orthonormalised from X and Y.
  MbPlacement3D(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2, bool l);
  // Origin p, Z := z, X := (1,0,0) when |z.y| > |z.x|, else (0,1,0), flag := l, then orthonormalised
  // from Z and X.
  MbPlacement3D(const MbCartPoint3D& p, const MbVector3D& z, bool l);
  // InitXY(p, x, y, true).
  MbPlacement3D(const MbVector3D& x, const MbVector3D& y, const MbCartPoint3D& p);

  MbPlacement3D& operator=(const MbPlacement3D&) = default;

  void Init(const MbPlacement3D& pl) { *this = pl; }
  void Init(const MbCartPoint3D& p, const MbVector3D& z, const MbVector3D& x, bool l);
  void Init(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2, bool l);
  void Init(const MbCartPoint3D& p, const MbVector3D& z, bool l);
  // Origin p, X := x, Y := y, right-handed; with ortho orthonormalised from X and Y, without it
  // X and Y keep their lengths and angle and Z := X x Y normalised.
  void InitXY(const MbCartPoint3D& p, const MbVector3D& x, const MbVector3D& y, bool ortho);
  // Origin p; X := x normalised; Z := z made orthogonal to X, normalised; Y := Z x X; right-handed.
  void InitXZ(const MbCartPoint3D& p, const MbVector3D& x, const MbVector3D& z);
  // Init(p, pl's Z, pl's X, false).
  void Init(const MbCartPoint3D& p, const MbPlacement3D& pl);
  // Init(p, own Z, own X, false): moves the origin, orthonormalises again, becomes right-handed.
  void Init(const MbCartPoint3D& p);
  // Copy of pl moved by d along pl.Normal(): the parallel placement at signed distance d.
  void Init(const MbPlacement3D& pl, double d);
  // X, Y, Z, origin := rows 0, 1, 2, 3 of m as they are; then CalculateOrientation.
  void Init(const MbMatrix3D& m);
  // The three initialisers that follow a curve are defined with the curve interface, in
  // vw3curve/curve/placement3d_curve.cpp.
  // Placement at p normal to the curve (Z along the tangent at p's nearest point, X towards p
  // where possible); unchanged when no candidate axis is off the tangent.
  void Init(const MbCurve3D& c, const MbCartPoint3D& p);
  // Origin on the curve at t, X along the tangent, Y towards p (t may be corrected by the
  // curve); unchanged when tangent and p - q are Colinear.
  void Init(const MbCartPoint3D& p, MbCurve3D& c, double t);
  // Origin on the curve at t, Z := pl's Z turned by angle about the tangent, X along the tangent;
  // unchanged when the turned normal is Colinear with the tangent.
  void Init(const MbPlacement3D& pl, double angle, MbCurve3D& c, double t);
  // Plane through the line and a point, a vector, or the direction of a second line: origin on
  // the line, X along it, Y across towards the other element; unchanged when that is Colinear.
  // Defined with the other curve initialisers in vw3curve/curve/placement3d_curve.cpp.
  void Init(const MbLine3D& line, const MbCartPoint3D& p);
  void Init(const MbLine3D& line, const MbVector3D& v);
  void Init(const MbLine3D& line, const MbLine3D& line2);

  const MbCartPoint3D& GetOrigin() const { return origin; }
  const MbVector3D& GetAxisX() const { return axisX; }
  const MbVector3D& GetAxisY() const { return axisY; }
  const MbVector3D& GetAxisZ() const { return axisZ; }
  bool IsLeft() const { return left; }

  // Orthonormalised from Z and X with the current flag.
  void Reset();
  // flag := ((X x Y) . Z < 0).
  void CalculateOrientation();
  // When (X x Y) . Z < 0: Z := -Z normalised and flag := false; otherwise nothing (flag untouched).
  void SetRight();
  // Y := -Y, Z := -Z (X, handedness and flag unchanged); m, when given, becomes the 2D unit
  // matrix with its second row negated (2D coordinates of the old placement into the new one).
  void Invert(MbMatrix* m = nullptr);
  void SetOrigin(const MbCartPoint3D& p) { origin = p; }
  void Move(const MbVector3D& v) { origin += v; }
  // Origin as a point, axes as vectors (not normalised), then CalculateOrientation.
  void Transform(const MbMatrix3D& m);
  // Origin and axes multiplied coordinate by coordinate, then CalculateOrientation.
  void Scale(double sx, double sy, double sz);
  // Origin as a point, axes as vectors, then CalculateOrientation.
  void Rotate(const MbAxis3D& axis, double angle);
  // Keeps the plane; takes the origin (its foot) and the x direction from pl.
  void Update(const MbPlacement3D& pl);
  // Moves the placement from plane a to plane b (turning X with the plane), Z := b's Z.
  void Update(const MbPlacement3D& a, const MbPlacement3D& b);
  // Rigid turn into the plane of pl (normal in pl's sense), origin moved to its foot there.
  void AdaptToPlace(const MbPlacement3D& pl);

  // p := origin + u X + v Y.
  void PointOn(double u, double v, MbCartPoint3D& p) const;
  void PointOn(const MbCartPoint& q, MbCartPoint3D& p) const;
  // r := w.x X + w.y Y.
  void VectorOn(const MbVector& w, MbVector3D& r) const;
  void VectorOn(const MbDirection& w, MbVector3D& r) const;
  // Local components of w in the plane (exact for unit oblique axes).
  void VectorProjection(const MbVector3D& w, double& u, double& v) const;
  // VectorProjection(p - origin, u, v).
  void PointProjection(const MbCartPoint3D& p, double& u, double& v) const;
  // q := the foot of p in the plane.
  void PointProjection(const MbCartPoint3D& p, MbCartPoint3D& q) const;
  // Local (u, v) where the line through p along dir meets the plane; false, u and v untouched,
  // when dir lies in the plane within pi * 1e-8.
  bool DirectPointProjection(const MbCartPoint3D& p, const MbVector3D& dir, double& u, double& v) const;
  // Distance from p to its foot in the plane.
  double DistanceToPoint(const MbCartPoint3D& p) const;
  // n := X x Y normalised (-Z for a left-handed orthonormal placement).
  void Normal(MbVector3D& n) const;
  MbVector3D Normal() const;
  // Local-to-world matrix: rows X, Y, Z, origin.
  void GetMatrixFrom(MbMatrix3D& m) const;
  MbMatrix3D GetMatrixFrom() const;
  // World-to-local matrix (the inverse by MbMatrix3D::Div; the unit matrix when singular).
  void GetMatrixInto(MbMatrix3D& m) const;
  MbMatrix3D GetMatrixInto() const;
  // p (w) into this placement's coordinates: the map of GetMatrixInto, without forming or
  // inverting a matrix (the components along Y x Z, Z x X and X x Y over the determinant of the
  // axes, which for orthonormal axes are the axes themselves). Left as it is when the axes are
  // singular, as the unit matrix of GetMatrixInto leaves it.
  void PointInto(MbCartPoint3D& p) const;
  void VectorInto(MbVector3D& w) const;
  // m := GetMatrixFrom() * pl.GetMatrixInto(): this placement's local coordinates into pl's.
  void GetMatrixToPlace(const MbPlacement3D& pl, MbMatrix3D& m) const;
  // 2D matrix from this plane's (u, v) into pl's; filled in any case; returns Complanar(pl).
  bool GetMatrixToPlace(const MbPlacement3D& pl, MbMatrix& m) const;
  // m := the mirror in the plane (MbMatrix3D::Symmetry(origin, X, Y)).
  void Symmetry(MbMatrix3D& m) const;
  // Math3D::metricEpsilon / |X| (or |Y|) when that length exceeds Math3D::metricRegion, else
  // Math3D::metricEpsilon.
  double GetXEpsilon() const;
  double GetYEpsilon() const;

  // Side of the plane: +1, -1 or 0 (height within pi * 4e-7 near the origin, the cosine far away).
  int PointRelative(const MbCartPoint3D& p) const;
  // xx, yy, zz := squared axis lengths; true when each is within Math3D::lengthEpsilon of 1.
  bool IsUnit(double& xx, double& yy, double& zz) const;
  bool IsUnit() const;
  // |X.Y|, |X.Z|, |Y.Z| each below eps.
  bool IsOrtogonal(double eps) const;
  // Same flag, equal X and Y (Math3D::epsilon), and the origins in one plane within pi * 1e-8.
  bool Colinear(const MbPlacement3D& pl) const;
  // Colinear Z axes (either sense) and the origins in one plane within pi * 1e-8.
  bool Complanar(const MbPlacement3D& pl) const;
  // When a's direction is Colinear with Z: (u, v) := the projection of a's origin, true;
  // otherwise false, u and v untouched.
  bool Ortogonal(const MbAxis3D& a, double& u, double& v) const;
  // (w . Z) / |w|; 0 for a zero w.
  double GetNormalAngle(const MbVector3D& w) const;
  // atan2(|Z x pl.Z|, Z . pl.Z) in [0, pi]; -pi when both are exactly 0.
  double Angle(const MbPlacement3D& pl) const;
  // Meeting point q = p + t dir of the line with the plane; a line in the plane gives q = p,
  // t = 0; false (q, t untouched) for a parallel line off the plane. The bool has no effect.
  bool LineIntersectionPoint(const MbCartPoint3D& p, MbVector3D& dir, MbCartPoint3D& q, double& t,
                             bool ext = true) const;
  // Line common to the two planes: dir := unit Z x pl.Z and p a point of both; false when the
  // Z axes are Colinear (p, dir untouched) or no point was found (dir already set).
  bool PlanesIntersection(const MbPlacement3D& pl, MbCartPoint3D& p, MbVector3D& dir) const;
};

// Placement record: origin as a point record, then X, Y, Z as vector records. The flag is not
// stored: it is recomputed by CalculateOrientation on reading.
reader& operator>>(reader& in, MbPlacement3D& pl);
writer& operator<<(writer& out, const MbPlacement3D& pl);
