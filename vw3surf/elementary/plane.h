// The plane: the parameter rectangle mapped linearly onto space by a placement.
#pragma once

#include "vw3surf/elementary/elementary_surface.h"

class MbLine3D;
class MbCurve3D;
class MbCurve2D;
class MbCube;
class MbVector;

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

  // ---- projections and intersections (plane_projection.cpp) ----------------------------------
  // |(p - O) . N|, N the unit X x Y computed directly (the letter not settled).
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // Appends the one foot (u, v) of p (MbPlacement3D::PointProjection), wherever it lies; ext unused.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& uv, bool ext) const override;
  // (u, v) := the foot of p; true.
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // Appends (u, v) of the point where the line p + t dir meets the plane (t of any sign): the
  // crossing when |N . dir| > pi 1e-8; for a parallel line p's own foot when p lies within pi 1e-8
  // of the plane, else nothing. ext unused; dir not changed.
  void DirectPointProjection(const MbCartPoint3D& p, MbVector3D& dir, SArray<MbCartPoint>& uv,
                             bool ext) const override;
  // That point's (u, v) and true; false, u and v untouched, when there is none.
  bool NearDirectPointProjection(const MbCartPoint3D& p, MbVector3D& dir, double& u, double& v,
                                 bool ext) const override;
  // Newton on the curve parameter alone for N . (C(t) - O) = 0 from t (extending forms of the curve
  // with curveExt): 1 with (u, v) the foot of the common point, 0 otherwise (a curve running
  // parallel off the plane, or iterations used up); t keeps its last value either way. The plane is
  // unbounded: ext is not looked at.
  int CurveIntersectNewton(const MbCurve3D& curve, double metricEps, int iterations, double& u, double& v,
                           double& t, bool ext, bool curveExt) const override;
  // Appends every crossing, (u, v) to uv and the curve parameter to tt in step. A plane curve (and a
  // surface curve on a plane) goes through PlaneCurveIntersection; any other curve is sampled by its
  // deviation steps, each sample near the plane refined by CurveIntersectNewton, and a point is kept
  // unless it repeats an entry of the lists (all three regions) or is a touch inside an open curve
  // or anywhere on a closed one (a touch at an open curve's end is kept). A curve lying in the plane
  // or in a parallel one gives nothing. ext is not looked at.
  void CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext,
                         bool curveExt) const override;
  // The same Newton with the other surface's iso-line along its u (free 0) or v (free != 0) from
  // (u2, v2): 1 found ((u1, v1) the foot); 0 not converged and -1 when that iso-line runs parallel
  // to the plane off it, both with the four parameters restored.
  int SurfaceIntersectNewton(const MbSurface& other, int free, double metricEps, int iterations, double& u1,
                             double& v1, double& u2, double& v2, bool ext1, bool ext2) const override;
  // As SurfaceIntersectNewton, the free parameter of the other surface alternating from step to
  // step from the given one; where a step along the current one is refused (parallel), the search
  // goes on by SurfaceIntersectNewton along the other parameter with the iteration limit reached.
  int SwitchSurface(const MbSurface& other, int free, double metricEps, int iterations, double& u1,
                    double& v1, double& u2, double& v2, bool ext1, bool ext2) const;
  // The crossings of the 2D curve lying in the plane of place with this plane, appended as by
  // CurveIntersection; nothing when the two planes are parallel. With curveExt an open curve's
  // ends are searched for a transversal crossing the 2D intersection missed (added once; a tangent
  // end is not added).
  void PlaneCurveIntersection(const MbPlacement3D& place, const MbCurve2D& curve, SArray<MbCartPoint>& uv,
                              SArray<double>& tt, bool ext, bool curveExt) const;

  // ---- box, conversions, side tests (plane_conversion.cpp) -----------------------------------
  // box := the four corners' box (emptied first).
  void CalculateGabarit(MbCube& box) override;
  // New bilinear spline surface (orders 2, 2, open) of [u1, u2] x [v1, v2] with the plane's
  // parametrisation; null when a span is below Math3D::paramEpsilon (a reversed one included).
  MbSplineSurface* Nurbs(double u1, double u2, double v1, double v2, bool flag) override;
  // The same over the limits, with the same null for a span below Math3D::paramEpsilon (the default
  // zero limits give null).
  MbSplineSurface* Nurbs(bool flag) override;
  // New copy (limits and letter) moved by d along the unit normal.
  MbSurface* Offset(double d, bool same) override;
  // New MbLineSegment3D along u at v from range.x to range.y (umin to umax); along v at u.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // +1 on the side the normal points to, -1 on the other, 0 when within 4 pi 1e-7: of the height
  // within unit distance of the origin, of the cosine to the plane farther away.
  int PointRelative(const MbCartPoint3D& p) const override;
  // For a surface standing for a plane: whether the placements are Complanar; else false.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  // For a surface standing for a plane: matrix := the map of (u, v) into the other's parameters,
  // answer Complanar; else false, matrix untouched.
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;
  // No inner lines: appends va, vb to vs and ua, ub to us, each pair ascending.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // Widens the limits by IncludePoint to hold the feet of the box's eight vertices; nothing for an
  // empty box.
  void IncludeCube(MbCube& box);
  // Whether s may meet the plane: for a non-planar s its box (filled from s when empty: this writes
  // into s) cut by the plane; for a planar one whether its corners lie on both sides or one of them
  // within Math3D::paramRegion of the plane (so a surface touching it counts as meeting).
  // With the box of s already cached, IsPlanar is asked only when the two tests differ.
  bool CubeIntersection(MbSurface& s) const;
  // The contact lines of a fillet (mode 0, radius |dist|) or chamfer (other modes, distances) band
  // between this plane and other: appends two points to uv1 (this plane's parameters) and two to
  // uv2 (other's), the ends of segments parallel to the common line (oriented by the curve's
  // tangent at its start) covering both rectangles along it and |dist1| + |dist2| beyond each end.
  // The signs of dist1 and dist2 choose the side of the other plane. False, nothing appended, for
  // parallel planes or a line missing a rectangle.
  bool PlanesSmooth(int mode, MbCurve3D& curve, MbPlane& other, double dist1, double dist2,
                    SArray<MbCartPoint>& uv1, SArray<MbCartPoint>& uv2);

  // ---- operations of other subsystems -------------------------------------------------------
  // A plane has no outline: adds nothing, true.
  bool GetOut(MbOutData& data) const override;
  // The curve image (vw3surf/project/curve_image.h) in the plane's coordinates: segments, conics,
  // NURBS, polylines, plane curves, trimmed and reparametrised curves and contours mapped in closed
  // form; other curves point by point.
  bool GetPrj(MbProjCrv& record) const override;
  // The start points of the intersection with other (vw3surf/intersect/start_points.h), the plane
  // first: the rings of other's isoline segments, each scanned by ElementIntersection.
  void InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1, double vmax1,
                        bool uclosed1, bool vclosed1, double umin2, double umax2, double vmin2, double vmax2,
                        bool uclosed2, bool vclosed2, SArray<MbCartPoint>& list1,
                        SArray<MbCartPoint>& list2) const override;
  // The plane's marching step (vw3surf/intersect/marching.h): predicted and clipped on other alone
  // (the plane's rectangle and closedness are not read), corrected by the plane's own
  // SurfaceIntersectNewton from the caller's (u1, v1), which follow every successful call, also one
  // whose point the step discards, and are never corrected into a range. On false (u2, v2) and the
  // direction are untouched (after the evaluation of the start). Where the surfaces touch the new
  // direction is the change on other with its component along the plane's normal removed.
  bool NextIntersection(const MbSurface& other, MbVector3D& direction, double sag, double& umin1,
                        double& umax1, double& vmin1, double& vmax1, bool uclosed1, bool vclosed1,
                        double& umin2, double& umax2, double& vmin2, double& vmax2, bool uclosed2,
                        bool vclosed2, double& u1, double& v1, double& u2, double& v2, bool ext1,
                        bool ext2) const override;
  // One segment of other's isoline (direction 0 along u2, 1 along v2) from (u2, v2), steps along and
  // across, indices first to last (first the ring number): where the signed distance of two
  // neighbouring samples is within Math3D::angleRegion or changes sign, the plane's
  // SurfaceIntersectNewton from the sample (SwitchSurface and a probe across only on inner rings);
  // a point outside the plane's rectangle is not recorded.
  virtual void ElementIntersection(const MbSurface& other, int direction, double& umin1, double& umax1,
                                   double& vmin1, double& vmax1, bool uclosed1, bool vclosed1, double& umin2,
                                   double& umax2, double& vmin2, double& vmax2, bool uclosed2, bool vclosed2,
                                   double u2, double v2, double along, double across, int first, int last,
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
  // The planar test of CubeIntersection on the corners of g (GetLimitPoint 1 to 4).
  bool CornersMeet(const MbSurface& g) const;

  // Assignment only through Init and SetEqual.
  MbPlane& operator=(const MbPlane&) = default;

  mutable char shapeType;
};

// The line common to the two planes (new, use count 0, the caller's), through the point and along
// the direction MbPlacement3D::PlanesIntersection gives; null for parallel planes.
MbLine3D* PlanesIntersection(const MbPlane& a, const MbPlane& b);
// The parameter interval [t1, t2] of the 2D line p + t dir inside the rectangle: each coordinate
// whose direction component exceeds 0.001 in magnitude narrows it (a smaller one imposes nothing,
// wherever p lies). False when no component counts or the interval is not longer than
// Math3D::paramRegion (the line misses the rectangle or grazes it); t1, t2 written either way.
bool LineClassification(const MbCartPoint& p, const MbVector& dir, double umin, double vmin, double umax,
                        double vmax, double& t1, double& t2);
