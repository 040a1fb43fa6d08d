// The extrusion surface: a form curve moved along a straight vector.
#pragma once

#include <vector>

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/swept/detail/curve_scan.h"
#include "vw3surf/swept/swept_surface.h"

class MbLine3D;

// P(u, v) = C(u) + s(v) direction, s(v) = (v - vmin) distance / (vmax - vmin): u is the form
// curve's parameter (its range and closedness are the surface's), v runs over [0, 1]. direction
// is unit, or zero for a surface built from a zero vector (the line constructor keeps the line's
// direction as it is); distance is the length of the motion. Type code 56.
//
// The correcting forms let the form curve correct u by its own rule and clamp v; the extending
// forms evaluate the formula anywhere (s extended linearly in v). The form curve is held as
// MbSweptSurface says: Transform, Move, Rotate and ChangeCarrier change it in place, so a curve
// held with `same` true changes for all its holders.
//
// The cached box is emptied by Transform, Rotate and ChangeCarrier, moved by Move, taken from the
// other by SetEqual and from the record by Read; each of these drops the start grid of the point
// projections. The other holders of a shared curve see it change but keep their boxes as they
// were: a caller that changes a shared curve refreshes them (Refresh).
class MbExtrusionSurface : public MbSweptSurface {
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
  using MbSurface::Normal;
  using MbSurface::NormalU;
  using MbSurface::NormalV;
  using MbSurface::Nurbs;
  using MbSurface::PointOn;

  // Every constructor: umin, umax the form curve's range, uclosed its IsClosed, v over [0, 1],
  // open in v, box empty.
  // curve itself (same) or a duplicate; distance |vector|, direction vector / |vector|, or zero
  // for a vector of length exactly zero.
  MbExtrusionSurface(MbCurve3D& curve, const MbVector3D& vector, bool same);
  // curve itself (same) or a duplicate, moved by line's origin - point (the limits taken first);
  // direction the line's direction vector as it is and distance its length, or distance 1 (the
  // direction kept unnormalised) when that length is not above Math3D::determinantMin.
  MbExtrusionSurface(const MbLine3D& line, const MbCartPoint3D& point, MbCurve3D& curve, bool same);
  // A duplicate of the other's curve; vector, limits, flags and box copied.
  MbExtrusionSurface(const MbExtrusionSurface& other);
  // The reader's empty surface: the stand-in curve, zero vector.
  explicit MbExtrusionSurface(TapeInit tag);
  ~MbExtrusionSurface() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbExtrusionSurface* Duplicate() const override;
  // An extrusion whose direction agrees coordinate by coordinate within Math3D::epsilon, whose
  // length differs by at most 1e-10 distance (so a zero vector is the same as its copy), and
  // whose form curve IsSame this one's.
  bool IsSame(const GeometricItem& other) const override;
  // An extrusion whose form curve IsEqual this one's; the vectors are not compared.
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: the held curve takes the other's by its SetEqual, and vector, limits, flags
  // and box are copied; true. Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // The curve transformed; the vector distance direction transformed, then split into its length
  // and direction (kept as is for a zero length); box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // The curve moved; a filled box moved along (detail::MoveGabarit); the vector kept.
  void Move(const MbVector3D& shift) override;
  // The curve and the direction rotated; box emptied.
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- evaluation ---------------------------------------------------------------------------
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  // The form curve's derivatives at u (corrected by the curve); v clamped.
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  // CheckParam, then distance / (vmax - vmin) times direction.
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  // CheckParam, then zero.
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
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
  void _NormalV(double u, double v, MbVector3D& d) const override;

  // ---- the surface's answers ----------------------------------------------------------------
  // The form curve's IsStraight.
  bool IsPlanar() const override;
  // The axis of a plane curve's 2D curve (MbPlaneCurve::GetPlaneCurveAxis) and true; false,
  // axis untouched, for any other form curve.
  bool GetCylinderAxis(MbAxis3D& axis) const override;
  // The form curve's GetCount; 8.
  int GetUCount() const override;
  int GetVCount() const override;
  // The form curve's Step (DeviationStep) at u; vmax - vmin (a line spans the surface) and half of
  // it.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // The form curve's break information; v is smooth (no breaks, open).
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // The form curve's Curvature at u; 0.
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // Forwarded to the form curve; box emptied.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;

  // ---- iso-curves, conversions --------------------------------------------------------------
  // New curve: the form curve (the 3D curve of its kind for a plane curve, MakeCurve3D) trimmed
  // to range (x, y) or [umin, umax] with sense 1 and moved by s(v) direction; null when it
  // cannot be trimmed.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New MbLineSegment3D from _PointOn(u, va) to _PointOn(u, vb), (va, vb) the range or (vmin,
  // vmax).
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // The exact form: the form curve's NURBS over [ua, ub] (extended, clamped, given that range)
  // as row 0 moved by s(va) direction and row 1 moved by s(vb) direction (a move whose every
  // coordinate is within Math3D::lengthEpsilon of zero is left out), the curve's weights in both,
  // its knots in u, (va, va, vb, vb) in v, orders (the curve's, 2). New (use count 0). Null while
  // the record gave no form curve, for a range CheckExParamRgn refuses, or when the form curve
  // has no NURBS form there.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // For a plane form curve extruded along its placement's normal: the extrusion of the plane
  // curve's offset (CreateOffsetCurves, exactly one piece) with the same vector, new; a positive
  // distance moves toward the normal C'(u) x direction. Otherwise, and when the 2D offset gives no
  // piece or several, the generic offset of MbSurface at the caller's distance.
  MbSurface* Offset(double distance, bool same) override;
  // S = other.GetSurface() an extrusion that IsSame this one, or whose plane form curve, extruded
  // along its normal, is IsSimilar to this one's taken into S's plane; the lengths are not
  // compared.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  // When similar: matrix maps (u, v) here to (a u + u', b v + v') on S, (u', v') the foot of
  // _PointOn(0, 0) on S, a and b the ratios of the derivatives there (u' moved by a period of a
  // closed S toward its range); the identity when IsSame. False, matrix untouched, otherwise.
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;
  // CreateVconstPlacements(dir, angle, true); CreateVconstPlacements(dir, 0, false).
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // AddTesselation(sag, 0, kind, ...): v from its bounds, u walked at v = va.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // The form curve's box united with itself moved by distance direction; empty when the curve's
  // box is.
  void CalculateGabarit(MbCube& box) override;

  // ---- point projection ---------------------------------------------------------------------
  // The foot on the form curve lifted along the direction and refined by Newton from it and from
  // the two ends of its generatrix; the default search of MbSurface when the curve gives no foot.
  // A zero vector puts the lifted foot at vmin. That foot is a local answer: the distance to the
  // surface is then scanned along the form curve (GetUCount() intervals, each generatrix at its
  // nearest point in closed form), and every interval that may hold a nearer point gives its
  // nearer end and, where the distance falls into it and rises out of it, its least distance
  // (a bracketed root of the distance's derivative); a strictly nearer point found there replaces
  // the answer, so that it is never farther than any point of the surface's generatrices in an
  // interval the distance enters falling. True when the answer is a foot found by a converged
  // search off the ends of the generatrices, or p lies on the surface there (within
  // Math3D::metricRegion).
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // A right prism (a plane form curve extruded along its placement's normal): appends (t, v) for
  // every foot t of the form curve, v the height of p, in order and without a duplicate test; with
  // ext false only for a p between the two end planes or on one. Any other extrusion, and one of
  // a zero vector, the default search of MbSurface.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const override;
  // The outline generators (vw3surf/outline/out_data.h): one at each root of ScanOutParamsU on
  // the middle v line, ascending, not repeated. True at once without a list; always true, nothing
  // appended for an empty v window or a window or matrix that is not finite.
  bool GetOut(MbOutData& data) const override;
  // The curve image (vw3surf/project/curve_image.h): on a right extrusion (the generatrix in a
  // plane across the direction) the extrusion projector, a curve in one section plane giving a
  // segment; otherwise the numeric projector over steps along the generatrix.
  bool GetPrj(MbProjCrv& record) const override;

  // ---- own operations -----------------------------------------------------------------------
  // u wrapped by whole periods when closed, else clamped (detail::CorrectSweptParam); v clamped.
  void CheckParam(double& u, double& v) const;
  const MbVector3D& GetDirection() const { return direction; }
  double GetDistance() const { return distance; }

  // The swept record, then the vector distance direction. The reader splits it into length and
  // direction and sets the limits from the form curve ([0, 1] without one) and v to [0, 1]. A
  // vector with a coordinate that is not finite is damage: tapeBadObject, zero vector.
  static void Read(reader& in, MbExtrusionSurface* obj);
  static void Write(writer& out, const MbExtrusionSurface* obj);

private:
  // s(v) and the speed of the motion.
  double Lift(double v) const;
  double Speed() const;
  // umin, umax, uclosed from the form curve; v over [0, 1], open.
  void TakeLimits();
  // The scan of NearPointProjection: (u, v) and best replaced by a foot nearer than best; true
  // when one was found by a converged refinement.
  bool ScanNearest(const MbCartPoint3D& p, bool ext, double& u, double& v, double& best, bool& found) const;

  // One sample of the scan: the curve's parameter and the generatrix's nearest point.
  struct ScanSample {
    double u;
    double lift; // the share of the generatrix at its point nearest to the projected point
    double d;    // the distance from there to the projected point
    double g;    // the derivative of half its square along the curve
    MbCartPoint3D c;
  };

  MbVector3D direction;
  double distance;
  // Work arrays of the scan, kept between calls (copies start empty).
  using ScanWork = detail::ScanWork<ScanSample>;
  mutable ScanWork scan;
};
