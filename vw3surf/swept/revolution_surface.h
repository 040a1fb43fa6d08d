// The revolution surface: a form curve (the generatrix) turned about an axis.
#pragma once

#include <vector>

#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/swept/detail/curve_scan.h"
#include "vw3surf/swept/swept_surface.h"

class MbPlaneCurve;

// P(u, v) = O + Rot(v) (C(u) - O): C the generatrix, O and A the axis origin and unit direction,
// Rot(v) R = R cos v + (A x R) sin v + A (A . R)(1 - cos v). u is the generatrix's parameter (its
// range and closedness are the surface's), v the angle over [vmin, vmax], closed for a full turn.
// An end of the generatrix on the axis is a pole (poleMin at umin, poleMax at umax): the surface
// never continues past it. Type code 57.
//
// The correcting forms leave u to the generatrix's correction (clamped at a pole) and wrap v by
// whole turns when closed, else clamp it; the extending forms take v as it is. The cosine and sine
// of the last v are cached, so that PointOn, DeriveU and DeriveV at one v turn without
// trigonometry after the first call. The generatrix is held as MbSweptSurface says: Transform,
// Move, Rotate and ChangeCarrier change it in place; they keep the pole marks.
//
// The record holds the axis and vmax only: vmin is not stored, so a surface over [1, 2] reads back
// over [0, 2] (the layout is fixed by stored documents).
class MbRevolutionSurface : public MbSweptSurface {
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
  using MbSurface::Nurbs;
  using MbSurface::PointOn;

  // curve itself (same) or a duplicate; the axis through point along vector (normalised unless
  // zero); then Init(angle).
  MbRevolutionSurface(MbCurve3D& curve, const MbCartPoint3D& point, const MbVector3D& vector, double angle,
                      bool same);
  MbRevolutionSurface(MbCurve3D& curve, const MbAxis3D& axis, double angle, bool same);
  // u from the generatrix, v over [va, vb] as given (no validation: the counts and steps guard
  // themselves), closed when vb - va is within Math3D::paramEpsilon of 2 pi; then CheckPole.
  MbRevolutionSurface(MbCurve3D& curve, const MbAxis3D& axis, double va, double vb, bool same);
  // A duplicate of the other's curve; axis, limits, flags and pole marks copied.
  MbRevolutionSurface(const MbRevolutionSurface& other);
  // The reader's empty surface: the stand-in curve, the default axis, u over [0, 1], a full turn,
  // no poles.
  explicit MbRevolutionSurface(TapeInit tag);
  ~MbRevolutionSurface() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbRevolutionSurface* Duplicate() const override;
  // A revolution whose axis origin and direction agree coordinate by coordinate within
  // Math3D::epsilon, whose vmax within Math3D::paramEpsilon, and whose generatrix IsSame this
  // one's; vmin is not compared.
  bool IsSame(const GeometricItem& other) const override;
  // A revolution whose generatrix IsEqual this one's.
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: the curve takes the other's by its SetEqual; axis, limits, flags, pole marks and
  // box copied; true. Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // The curve and the axis changed alike; box emptied (moved by Move); pole marks kept.
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- evaluation ---------------------------------------------------------------------------
  // CheckParam, the generatrix's correcting form at u (u given back), then turned by v.
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  // As above, the generatrix point taken Math3D::paramRegion inside a pole (within that of it), so
  // that the v derivatives never vanish there.
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  // DeriveU x DeriveV made unit (left as it is when exactly zero); within Math3D::paramEpsilon of
  // a pole DeriveV is taken 0.005 inside it. _Normal likewise on the extending forms.
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // u clamped at a pole only, v as given.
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

  // ---- the surface's answers ----------------------------------------------------------------
  // The generatrix's GetCount; trunc(vmax 20 / pi) + 4, vmax taken within [0, 2 pi] first (44 for
  // a full turn).
  int GetUCount() const override;
  int GetVCount() const override;
  // The generatrix's Step at u; the chord step of the parallel circle at u
  // (detail::ChordStep within [higRenderAng, lowRenderAng]), lowRenderAng on the axis
  // (radius not above Math3D::absEpsilon).
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  // The generatrix's DeviationStep at u; angle itself.
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // The generatrix's break information; v smooth.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // The generatrix's Curvature at u; 1 / r, r the distance of C(u) from the axis, at least
  // Math3D::lengthEpsilon.
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // Forwarded to the generatrix; box emptied.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;
  bool GetPoleUMin() const override { return poleMin; }
  bool GetPoleUMax() const override { return poleMax; }
  // poleMin and u <= umin + Math3D::paramRegion, or poleMax and u >= umax - Math3D::paramRegion;
  // v plays no part.
  bool IsPole(double u, double v) const override;

  // ---- iso-curves, conversions --------------------------------------------------------------
  // New curve: the generatrix (the 3D curve of its kind for a plane curve) trimmed to range or
  // [umin, umax], sense 1, turned by v; null when it cannot be trimmed.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New arc of the parallel circle at u over range or [vmin, vmax], parameter 0 at C(u) (radius 0
  // at a pole).
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // The exact rational form: the generatrix's NURBS over [ua, ub] (extended, clamped, given that
  // range) swept by the NURBS circle over [va, vb]: column i holds c_i + a_k X_i + b_k Y_i, c_i the
  // foot of control point G_i on the axis, X_i = G_i - c_i, Y_i = A x X_i, (a_k, b_k) the control
  // points of the unit circle, weights w_i q_k; a control point on the axis gives a column of
  // coincident points with the circle's weights. Orders (the curve's, the circle's), both closed
  // flags false. New; null without a generatrix, for a range CheckExParamRgn refuses, or when the
  // generatrix has no NURBS form there.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A plane generatrix in a plane through the axis: the revolution (angle vmax) of its 2D offset
  // (CreateOffsetCurves, exactly one piece) on the same placement; a positive distance moves to
  // the side of DeriveU x DeriveV. Otherwise, and when the 2D offset gives no piece or several,
  // the generic offset of MbSurface.
  MbSurface* Offset(double distance, bool same) override;
  // S = other.GetSurface() a revolution that IsSame this one, or whose plane generatrix in a plane
  // through its axis, on the same axis line, is IsSimilar to this one's turned into S's half-plane
  // (or the opposite one).
  bool IsSimilarToSurface(const MbSurface& other) const override;
  // When similar: matrix maps (u, v) to (a u + t, b v + v'), (um, 0) going to the foot (u', v')
  // of _PointOn(um, 0) on S, um the middle of u, a and b the ratios of the derivatives there, t
  // moved by a period of a closed S toward its range; the identity when IsSame. False, matrix
  // untouched, otherwise.
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;
  // For a straight generatrix: CreateUconstPlacements(dir, angle, true) and (dir, 0, false);
  // otherwise false, nothing added.
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // Appends: vs from va to vb in m equal intervals, m from the least v step at GetUCount() + 1
  // points of the row v = va, at least 1 and at most kMaxTesselationIntervals; us walked from ua by
  // the u step at v = va (core's guarded walk: a step that is zero, negative or no number ends it
  // at ub, as does its cap), the last interval shortened below a quarter step merged into the one
  // before.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;

  // ---- point projection ---------------------------------------------------------------------
  // The nearest foot. A plane generatrix in a plane through the axis first takes the foot in p's
  // half-plane and in the opposite one (the angle of p snapped to vmin or vmax within the angular
  // tolerance Math3D::angleRegion, whatever the generatrix's parameter scale), refined by Newton.
  // Either way the distance is then scanned along the generatrix (GetUCount() intervals, at least
  // 16, each parallel circle at its nearest point within the angle range in closed form), and every
  // interval that may hold a nearer point gives its nearer end and, where the distance falls into
  // it and rises out of it, its least distance: the answer is never farther than any point of the
  // parallel circles of an interval the distance enters falling. True when the answer is a foot
  // (a converged search, or a scanned least distance inside the angle range) or p lies on the
  // surface (within Math3D::metricRegion).
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // A plane generatrix in a plane through the axis: appends (t, angle) for every generatrix foot t
  // in p's half-plane when ext or its angle lies within the v range widened by GetVRegion(), then
  // those of the opposite half-plane likewise; a point on the axis gives every foot at vmin and
  // again at vmax. No duplicate test. Any other generatrix: the default search of MbSurface.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const override;
  // The curve image (vw3surf/project/curve_image.h): with a generatrix in a meridian half-plane
  // the revolution projector; otherwise the numeric projector over steps along the generatrix and
  // trunc(span 10 / 3 + 1) rows of v.
  bool GetPrj(MbProjCrv& record) const override;

  // ---- own operations -----------------------------------------------------------------------
  // umin, umax, uclosed from the generatrix; v over [0, |angle|], a full turn for |angle| above
  // 2 pi - Math3D::paramEpsilon or below Math3D::paramEpsilon (Init(0), Init(7) a full turn,
  // Init(-1) the angle 1); then CheckPole.
  void Init(double angle);
  // A generatrix end within |C'| Math3D::paramRegion of the axis is a pole.
  void CheckPole();
  // v wrapped by whole periods when closed (detail::CorrectSweptParam), else clamped; u clamped at
  // a pole only.
  void CheckParam(double& u, double& v) const;
  void _CheckParam(double& u) const;
  const MbAxis3D& GetAxis() const { return axis; }

  // The swept record, then the axis, the dropped int (streams below 0x0580000C) or byte (from
  // 0x0580000C below 0x05900000), and the angle as vmax, used unchanged. With a generatrix u comes
  // from it, v from 0, closed within Math3D::paramEpsilon of a full turn, and the poles are
  // checked; without one u is [0, 1] and no pole. An axis with a coordinate that is no number, a
  // zero direction, or an angle that is no number is damage: tapeBadObject, the default axis, a
  // full turn.
  static void Read(reader& in, MbRevolutionSurface* obj);
  static void Write(writer& out, const MbRevolutionSurface* obj);

private:
  // The cosine and sine of v (cached).
  void CosSin(double v, double& c, double& s) const;
  // The generatrix point's offset from O at u by the correcting form (u given back) or as is.
  MbVector3D Radial(double& u, bool correcting) const;
  // Moves a copy of u off a pole by delta (when within near of it).
  double OffPole(double u, double near, double delta) const;
  // The generatrix is a plane curve in a plane through the axis.
  const MbPlaneCurve* CoplanarProfile() const;
  // The side vector of the profile's plane pointing from the axis to the curve, in space.
  bool ProfileSide(const MbPlaneCurve& plane, MbVector3D& side) const;
  // The scan of NearPointProjection.
  bool ScanNearest(const MbCartPoint3D& p, bool ext, double& u, double& v, double& best, bool& found) const;
  // The angle in the range nearest to the angle phi of p about the axis (any angle with ext).
  double NearestAngle(double phi, bool ext, bool& inside) const;
  // The Newton refinement: accepted within bound of p.
  bool Refine(const MbCartPoint3D& p, bool ext, double bound, double& u, double& v, bool& converged) const;

  // One sample of the scan: the generatrix's parameter and the parallel circle's nearest point.
  struct ScanSample {
    double u;
    double v;    // the angle of the circle's point nearest to the projected point
    double d;    // the distance from there to the projected point
    double g;    // the derivative of half its square along the generatrix
    bool inside; // the angle lies inside the range (or the direction extends)
    MbCartPoint3D c;
    MbCartPoint3D raw; // the generatrix point
  };
  using ScanWork = detail::ScanWork<ScanSample>;

  MbAxis3D axis;
  bool poleMin;
  bool poleMax;
  mutable double cacheV;
  mutable double cosV;
  mutable double sinV;
  mutable ScanWork scan;
};
