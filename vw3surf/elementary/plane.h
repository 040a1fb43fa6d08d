// The plane: the parameter rectangle mapped linearly onto space by a placement.
#pragma once

#include "vw3surf/elementary/elementary_surface.h"

class MbLine3D;
class MbCurve3D;

// P(u, v) = O + u X + v Y; the axes may have any length and angle (the shape letter classifies
// them: 'N', 'R', 'O' or 'A'). The normal is the unit vector of X x Y. Open in both directions.
// Unlike every other surface, the correcting evaluation does not correct: the plane is evaluated
// anywhere and u and v come back as given. Type code 46.
class MbPlane : public MbElementarySurface {
public:
  using MbSurface::DeriveU;
  using MbSurface::DeriveUU;
  using MbSurface::DeriveUUU;
  using MbSurface::DeriveUUV;
  using MbSurface::DeriveUV;
  using MbSurface::DeriveUVV;
  using MbSurface::DeriveV;
  using MbSurface::DeriveVV;
  using MbSurface::DeriveVVV;
  using MbSurface::GetLimitPoint;
  using MbSurface::GetUParamToUnit;
  using MbSurface::GetVParamToUnit;
  using MbSurface::Normal;
  using MbSurface::NormalU;
  using MbSurface::NormalV;
  using MbSurface::PointOn;

  // Default placement, limits 0.
  MbPlane();
  // The placement copied; limits 0.
  explicit MbPlane(const MbPlacement3D& placement);
  // The placement moved by d along its normal; limits 0.
  MbPlane(const MbPlacement3D& placement, double d);
  // Origin p0, unit X towards p1, unit Y across towards p2, right-handed. With w = p2 - p0,
  // r = w.X, s = w.Y, d = |p1 - p0|: u in [-max(d, r), max(d, r)], v in [-|s|, |s|].
  MbPlane(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // Origin p0, unit normal along n, X the unit part of p1 - p0 orthogonal to it; limits 0.
  MbPlane(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbVector3D& n);
  // Origin p, X along a, in the plane of a and b, orthonormalised; limits 0.
  MbPlane(const MbCartPoint3D& p, const MbVector3D& a, const MbVector3D& b);
  // Everything copied, the letter too.
  MbPlane(const MbPlane& other);
  // Empty plane for the reader.
  explicit MbPlane(TapeInit tag);
  ~MbPlane() override;

  // ---- re-initialisation: the letter '?', box emptied, limits kept unless said --------------
  // Placement moved by d along the unit normal of p.
  void Init(const MbPlacement3D& p, double d);
  // Axes of p at origin o (orthonormalised, right-handed).
  void Init(const MbCartPoint3D& o, const MbPlacement3D& p);
  // Origin moved to o, the axes orthonormalised, right-handed.
  void Init(const MbCartPoint3D& o);
  // Copy of p.
  void Init(const MbPlacement3D& p);
  // Through the line: origin on it, X along it, Y towards q, along v, or along line2's direction
  // (placement unchanged where that is colinear with the line).
  void Init(const MbLine3D& line, const MbCartPoint3D& q);
  void Init(const MbLine3D& line, const MbVector3D& v);
  void Init(const MbLine3D& line, const MbLine3D& line2);
  // Keeps the plane in place; origin p's projected into it, X after p's X.
  void Update(const MbPlacement3D& p);
  // Origin at the curve point P at t, X along the tangent, Z p's Z turned by angle about it.
  // u in [0, e], v in [-e/2, e/2], e the distance from P to the curve's end (to its start when t is
  // within Math3D::paramRegion of tmax or beyond).
  void Init(const MbPlacement3D& p, double angle, MbCurve3D& curve, double t);
  // Origin at the curve point P at t, X along the tangent T, Y towards q. When q - P is not colinear
  // with T: with e the distance from P to the curve's end, r and s the coordinates of q,
  // u in [min(0, r), max(e, r)], v in [min(0, s), max(0, s)]; otherwise the limits stay.
  void Init(const MbCartPoint3D& q, MbCurve3D& curve, double t);
  // Origin q, normal along the curve's tangent at its point P nearest to q, X towards q. When q - P
  // is not colinear with the tangent, u and v in [-|q - P|, |q - P|]; otherwise the limits stay.
  void Init(const MbCurve3D& curve, const MbCartPoint3D& q);
  // Placement MbPlacement3D(p0, p1, p2, false) and the tight rectangle round the three points:
  // u in [min(0, r), max(d, r)], v in [min(0, s), max(0, s)] (r, s, d as for the constructor).
  // Colinear points change nothing but the letter (placement, limits and box stay).
  void Init(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // Copies the letter, the placement, the limits and the box.
  void Init(const MbPlane& other);

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbPlane* Duplicate() const override;
  // Type 46, equal origins (point equality) and the components of Z, Y and X each within
  // Math3D::epsilon. Limits and handedness are not compared.
  bool IsSame(const GeometricItem& other) const override;
  // Init(other) and true for a plane; false, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // The placement transformed; a matrix that reverses orientation has Z negated and the flag
  // recomputed. Letter '?', box emptied, limits kept.
  void Transform(const MbMatrix3D& matrix) override;
  // The base's rotation; letter '?'.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The placement (and a filled box) scaled, Z made unit, X and Y renormalised and their limits
  // multiplied by ru = |X| and rv = |Y|. True when a length changed (curves in the parameter plane
  // must then be scaled by ru and rv). When the scaling would bring X or Y to a length of
  // Math3D::determinantMin or less: false, with the plane, ru and rv unchanged.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;

  // ---- limits -------------------------------------------------------------------------------
  double GetUMin() const override;
  double GetVMin() const override;
  double GetUMax() const override;
  double GetVMax() const override;
  // false: the plane is open in both directions.
  bool IsUClosed() const override;
  bool IsVClosed() const override;
  // The limits ordered; box emptied.
  void SetLimit(double u1, double v1, double u2, double v2) override;
  // Widens the limits to hold (u, v); box emptied when a limit changed.
  void IncludePoint(double u, double v) override;
  // Corner k (1 (umin, vmin), 2 (umax, vmin), 3 (umax, vmax), 4 (umin, vmax), any k cyclically).
  void GetLimitPoint(int k, MbCartPoint3D& p) const override;
  void GetLimitPoint(int k, MbCartPoint& uv) const override;

  // ---- evaluation: both forms evaluate the formula anywhere, and u, v are never changed -----
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  // X, Y; the higher derivatives zero.
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  // Settles the letter, then the unit vector of X x Y (zero when an axis is zero).
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // Zero.
  void NormalU(double& u, double& v, MbVector3D& d) const override;
  void NormalV(double& u, double& v, MbVector3D& d) const override;
  void _PointOn(double u, double v, MbCartPoint3D& p) const override;
  void _DeriveU(double u, double v, MbVector3D& d) const override;
  void _DeriveV(double u, double v, MbVector3D& d) const override;
  void _DeriveUU(double u, double v, MbVector3D& d) const override;
  void _DeriveVV(double u, double v, MbVector3D& d) const override;
  void _DeriveUV(double u, double v, MbVector3D& d) const override;
  void _DeriveUUU(double u, double v, MbVector3D& d) const override;
  void _DeriveUUV(double u, double v, MbVector3D& d) const override;
  void _DeriveUVV(double u, double v, MbVector3D& d) const override;
  void _DeriveVVV(double u, double v, MbVector3D& d) const override;
  void _Normal(double u, double v, MbVector3D& n) const override;
  void _NormalU(double u, double v, MbVector3D& d) const override;
  void _NormalV(double u, double v, MbVector3D& d) const override;
  // 0.
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // true.
  bool IsPlanar() const override;

  // ---- counts and steps ---------------------------------------------------------------------
  // With du, dv the spans: 10 when dv <= 1e-4; 10 min(k, 4) when k = trunc(du / dv) > 1; 5 when
  // du > 1e-4 and trunc(dv / du) > 4; else 10. GetVCount with u and v exchanged.
  int GetUCount() const override;
  int GetVCount() const override;
  // max(span, Math3D::paramDeltaMax) of the direction, wherever asked; the deviation steps half
  // of that.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // Open and smooth: no breaks, not closed, period 0; true.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // 0.4 and 0.005, whatever the limits.
  double GetParamDelta() const override;
  double GetParamPrice() const override;
  // 1 when the letter is 'N'; otherwise 1 / |X| (|Y|) when that length exceeds
  // Math3D::metricRegion, else 1. Reads the letter without settling it.
  double GetUParamToUnit() const override;
  double GetVParamToUnit() const override;

  // ---- operations of other subsystems -------------------------------------------------------
  // A plane has no outline: adds nothing, true.
  bool GetOut(MbOutData& data) const override;
  // The analytic surface intersection. Pending (the surface intersection): finds nothing,
  // arguments untouched.
  void InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1, double vmax1,
                        bool uclosed1, bool vclosed1, double umin2, double umax2, double vmin2, double vmax2,
                        bool uclosed2, bool vclosed2, SArray<MbCartPoint>& list1,
                        SArray<MbCartPoint>& list2) const override;
  bool NextIntersection(const MbSurface& other, MbVector3D& direction, double sag, double& umin1,
                        double& umax1, double& vmin1, double& vmax1, bool uclosed1, bool vclosed1,
                        double& umin2, double& umax2, double& vmin2, double& vmax2, bool uclosed2,
                        bool vclosed2, double& u1, double& v1, double& u2, double& v2, bool ext1,
                        bool ext2) const override;
  virtual void ElementIntersection(const MbSurface& other, int direction, double& umin1, double& umax1,
                                   double& vmin1, double& vmax1, bool uclosed1, bool vclosed1, double& umin2,
                                   double& umax2, double& vmin2, double& vmax2, bool uclosed2, bool vclosed2,
                                   double du1, double dv1, double u2, double v2, int first, int last,
                                   SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) const;

  // ---- own operations -----------------------------------------------------------------------
  // Reverses the plane's side: v in [-vmax, -vmin], Y and Z negated; box emptied; the letter kept.
  // matrix, when given, receives the map of the old parameters to the new ones, (u, v) -> (u, -v).
  void Invert(MbMatrix* matrix = nullptr);
  // The shape letter, settled on the first call after a reset: 'A' for an axis not longer than
  // Math3D::determinantMin (Z then untouched); otherwise Z := the unit X x Y (Y x X when
  // left-handed), and 'A' when |X.Y| >= Math3D::constDoubleRegion |X| |Y|; an axis within
  // constDoubleRegion of unit length counts as unit (and is made so); both unit 'N', both within
  // 0.01 'R', else 'O'.
  char CheckType() const;
  // (d . Z) / |d| for the line's direction d; 0 for a zero direction.
  double GetNormalAngle(MbLine3D& line) const;
  // Whether the box meets the plane (MbCube::Intersect with the placement).
  bool Intersect(MbCube& box) const;

  // The elementary part, then umin, umax, vmin, vmax. Limits that are not finite or not ordered
  // read as 0 and set tapeBadObject. The letter reads as '?'.
  static void Read(reader& in, MbPlane* obj);
  static void Write(writer& out, const MbPlane* obj);

private:
  // Assignment only through Init and SetEqual.
  MbPlane& operator=(const MbPlane&) = default;

  mutable char shapeType;
};

// The line common to the two planes (new, use count 0, the caller's), through the point and along
// the direction MbPlacement3D::PlanesIntersection gives; null for parallel planes.
MbLine3D* PlanesIntersection(const MbPlane& a, const MbPlane& b);
