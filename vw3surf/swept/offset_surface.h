// The offset surface: a basis surface moved along its unit normal by a signed distance.
#pragma once

#include "vw3surf/surface/surface.h"

// P(u, v) = B(u, v) + distance N(u, v): B the basis, N its unit normal (_Normal), so a positive
// distance moves to the side the basis normal points to. The offset shares the basis's
// parameters; its rectangle is the basis's as it was when the basis was set (umin, umax, vmin,
// vmax, uclosed, vclosed copied then and not followed afterwards) widened or narrowed at each end
// by a delta: [umin + deltaUMin, umax + deltaUMax] x [vmin + deltaVMin, vmax + deltaVMax]. Beyond
// the basis's range the basis is evaluated by its extending forms. Type code 69.
//
// The basis is held by one use count and is never null, never itself an offset surface when set
// by a constructor (an offset of an offset folds into one offset of the innermost basis). A basis
// held with `same` true is the caller's surface itself: Transform, Move, Rotate and ChangeCarrier
// change it in place, for all its holders. A copy (copy constructor, Duplicate) holds a duplicate.
// A surface made for the stream holds a stand-in (an empty spline surface) until its record gives
// it a basis, and keeps it when the record has none (tapeBadObject set): BasisRead tells it apart.
//
// The first derivatives carry the distance term (Pu = Bu + distance Nu); the second and third
// derivatives are the basis's own, without it. The normal and its derivatives are the basis's (the
// offset's normal is the basis's normal). GetBasisSurface returns the held basis.
//
// The cached box is emptied by Init, Transform, Rotate, Scale, SetLimit, IncludePoint (when it
// widens the range) and ChangeCarrier, moved by Move and taken from the other by SetEqual and from
// the record by Read.
class MbOffsetSurface : public MbSurface {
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

  // The basis is surface itself, or, for an offset surface, its basis with its distance added to
  // distance (its deltas dropped); held itself (same) or as a duplicate, its count raised. Then
  // Init(distance, 0, 0, 0, 0).
  MbOffsetSurface(MbSurface& surface, double distance, bool same);
  // A duplicate of the other's basis; distance, limits, flags, deltas and box copied.
  MbOffsetSurface(const MbOffsetSurface& other);
  // The reader's empty surface: the stand-in basis, distance 0, its limits, no deltas.
  explicit MbOffsetSurface(TapeInit tag);
  // Releases the basis.
  ~MbOffsetSurface() override;
  MbOffsetSurface& operator=(const MbOffsetSurface&) = delete;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbOffsetSurface* Duplicate() const override;
  // An offset whose basis IsSame this basis and whose distance differs by less than
  // Math3D::lengthEpsilon; the deltas are not compared.
  bool IsSame(const GeometricItem& other) const override;
  // An offset whose basis IsEqual this basis; the distances are not compared.
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: the basis takes the other's by its SetEqual (nothing when they are one), and
  // distance, limits, flags, deltas and box are copied; true. Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // The basis transformed; distance multiplied by the length of the matrix's first row when that
  // differs from 1 by more than Math3D::paramRegion (MbMatrix3D::TransformLength) and negated when
  // the matrix reverses handedness; box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // The basis moved; a filled box moved along.
  void Move(const MbVector3D& shift) override;
  // The basis rotated; box emptied.
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- MbSurface ----------------------------------------------------------------------------
  // distance multiplied by sx, box emptied; the basis and the limits are left as they are; false,
  // ru and rv untouched. The basis is not scaled here: a caller that scales an offset alone scales
  // its basis first (GetBasisSurface) and then the offset, so that the basis is scaled once.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
  double GetUMin() const override;
  double GetVMin() const override;
  double GetUMax() const override;
  double GetVMax() const override;
  // The basis was closed in u when set and the range is not shorter than the basis's (deltaUMax -
  // deltaUMin > -Math3D::paramEpsilon). The same in v.
  bool IsUClosed() const override;
  bool IsVClosed() const override;

  // CheckParam, then the extending form.
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  void Normal(double& u, double& v, MbVector3D& n) const override;
  void NormalU(double& u, double& v, MbVector3D& d) const override;
  void NormalV(double& u, double& v, MbVector3D& d) const override;
  // B + distance N; Bu + distance Nu; Bv + distance Nv; Buv + distance Nuv (_NormalUV). The second
  // and third derivatives are the basis's. The normal and its derivatives (_NormalD included) are
  // the basis's. All on the basis's extending forms.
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
  void _NormalD(double u, double v, double du, double dv, MbVector3D& d) const override;

  // The basis's count times the share of the basis's span the offset covers (1 + (deltaUMax -
  // deltaUMin) / (umax - umin)), truncated toward zero; the basis's count itself for a basis span
  // of 0 or a share that is no number; at most detail::kMaxSampleCount.
  int GetUCount() const override;
  int GetVCount() const override;
  // The basis's, with the same arguments; the whole span of the offset in a direction in which
  // the basis had no span when it was set (an empty basis: its steps do not measure the deltas).
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // false, info untouched.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // The basis's curvature k of the iso-line, its radius moved by the distance: 1 / (1 / k -
  // distance) where the iso-line bends toward the basis normal (Buu . N >= 0), else 1 / (1 / k +
  // distance); k itself when |k| or |distance| is at most Math3D::lengthEpsilon, and
  // 1 / Math3D::lengthEpsilon where the moved radius is not longer than lengthEpsilon.
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // The basis's.
  bool IsPlanar() const override;
  bool GetCylinderAxis(MbAxis3D& axis) const override;
  // Both surfaces and the replacement R neither the basis (its GetSurface()) nor this surface nor
  // reaching this surface (its GetSurface(), GetBasisSurface() or AddCarriers, followed through
  // theirs): when old's GetSurface() is the basis, R's GetSurface() is held in its place (limits,
  // flags and distance kept); otherwise the call goes on to the basis. Box emptied. Otherwise
  // nothing is done.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;
  // The same refusals (false, nothing changed); the basis's answer when old's GetSurface() is not
  // the basis; otherwise the basis replaced as above, distance negated for a left-handed matrix,
  // true.
  bool ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix) override;
  const MbSurface& GetBasisSurface() const override;
  // Null without a basis (the stand-in) or for a range that CheckExParamRgn refuses on the basis's
  // stored limits and flags. Otherwise the case chosen by the kind of the basis's GetSurface() K:
  // plane CasePlane, cone CaseCone, cylinder CaseCylinder, sphere CaseSphere, torus CaseTorus,
  // extrusion CaseExtrusion, revolution CaseRevolution, evolution, exaction and expansion
  // CaseSwept, ruled, sector and chamfer CaseLine, spline CaseSpline, lofted CaseLofted, fillet
  // CaseFillets; every other kind the generic conversion of MbSurface on the offset itself. A new
  // surface (use count 0), open in both directions, or null. flag goes unchanged to every Nurbs a
  // case calls on another surface.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A new offset of the basis at distance + d, holding the basis itself (same) or a duplicate.
  MbSurface* Offset(double d, bool same) override;
  // With S = other.GetSurface(): an offset S at the same distance (within Math3D::lengthEpsilon)
  // on a similar basis; or at the opposite distance on a similar basis whose parameter matrix
  // (GetMatrixToSurface of the bases) is left-handed; or, at a distance within lengthEpsilon of
  // 0, an S of the basis's kind similar to the basis. GetMatrixToSurface writes the bases' matrix
  // (also when the answer is then false for a right-handed one); false, matrix untouched, where no
  // case applies.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;
  // IsPole at GetUMin() (GetUMax()) and the middle of v; false in v.
  bool GetPoleUMin() const override;
  bool GetPoleUMax() const override;
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  // Only a revolution basis gives poles: true when the offset of its form curve at u reaches the
  // axis (within Math3D::absEpsilon), the curve point and tangent not degenerate there; v unused.
  bool IsPole(double u, double v) const override;
  // The basis's, with the same arguments.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // The deltas set so that the range is [min(ua, ub), max(ua, ub)] x [min(va, vb), max(va, vb)]
  // (no tolerance applied). Where the basis is now closed in a direction and the new span is
  // wider than its span, the direction takes the basis's current range, closed, with both deltas
  // 0. Box emptied.
  void SetLimit(double ua, double va, double ub, double vb) override;
  // Each bound moved out to (u, v) where it lies inside; then the closed rule of SetLimit and the
  // box emptied. A point inside the range changes nothing, the box included.
  void IncludePoint(double u, double v) override;

  // ---- point projection ---------------------------------------------------------------------
  // The basis's nearest point (NearPointProjection with the same ext), taken where it is provably
  // the offset's too: the offset's point over it lies |distance| nearer to p than the basis's (p
  // beyond the offset on its side), and without ext it lies in the rectangle and the rectangle
  // within the basis's. Otherwise the search of MbSurface on the offset itself (its feet are the
  // basis's feet, its border and corners compete without ext), with the basis's candidate kept
  // when nearer. With ext true when a search succeeded; without ext true only when p lies on the
  // offset at the answer (within max(|Pu|, |Pv|, 1) Math3D::paramRegion).
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // The basis's feet (with ext) appended as the offset's parameters; without ext, of what was
  // appended (from the last to the first) each entry is removed whose u lies farther than
  // Math3D::paramRegion outside the range while the offset is open in u, or whose v does so in v.
  // Entries the list held before are left as they were.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const override;
  // The curve image (vw3surf/project/curve_image.h) of the basis surface, asked with the record's
  // distance plus this offset's own; the record's distance is the caller's again afterwards.
  bool GetPrj(MbProjCrv& record) const override;

  // ---- conversion cases ----------------------------------------------------------------------
  // Each takes the range as given (the dispatch has checked it) and K = the basis's GetSurface();
  // a new spline surface or null. The cases that sample the offset hold it by one use count for
  // their run and give it back without deleting it, so that a fresh offset (count 0) survives.
  // The plane's spline moved by distance times the basis normal at (ua, va).
  MbSplineSurface* CasePlane(double ua, double ub, double va, double vb, bool flag);
  // The elementary cases convert a copy of K resized (the cone's origin moved along its axis) so
  // that it is basis + distance N: the radius (the torus's minor one) changes by distance times
  // the basis normal's component away from the axis, centre or tube centre (so a left-handed
  // placement, whose normal points inwards, shrinks). Only an orthonormal placement (letter 'N')
  // whose copy agrees with the offset's points takes this way; any other gives the generic
  // conversion. A radius that would cross the axis or centre (below Math3D::lengthEpsilon on its
  // side) gives null, as the elementary classes' own Offset do; the cone passes its apex.
  MbSplineSurface* CaseCone(double ua, double ub, double va, double vb, bool flag);
  MbSplineSurface* CaseCylinder(double ua, double ub, double va, double vb, bool flag);
  MbSplineSurface* CaseSphere(double ua, double ub, double va, double vb, bool flag);
  MbSplineSurface* CaseTorus(double ua, double ub, double va, double vb, bool flag);
  // The offset's row at K's v minimum interpolated (cubic, the offset's end derivatives) and
  // translated along the extrusion to va and vb: orders (4, 2), v knots (va, va, vb, vb).
  MbSplineSurface* CaseExtrusion(double ua, double ub, double va, double vb, bool flag);
  // A revolution of the offset's interpolated row at v = 0 about K's axis over K's v range,
  // converted by its own Nurbs.
  MbSplineSurface* CaseRevolution(double ua, double ub, double va, double vb, bool flag);
  // Rows at the u parameters of the iso-line at va, at the v parameters merged from the iso-lines
  // at every eighth of them and the last (the last but one when the stored u is closed); the rows'
  // control points interpolated along v.
  MbSplineSurface* CaseSwept(double ua, double ub, double va, double vb, bool flag);
  // The rows at va and vb on the u parameters merged from both: orders (4, 2).
  MbSplineSurface* CaseLine(double ua, double ub, double va, double vb, bool flag);
  // u and v parameters merged from the iso-lines at K's knots in each direction; rows and columns
  // as in CaseSwept.
  MbSplineSurface* CaseSpline(double ua, double ub, double va, double vb, bool flag);
  // u parameters from the iso-lines at va, at K's section parameters inside the range and at vb;
  // v parameters from every eighth u; columns along v with the end v derivatives, rows along u
  // with the cross derivatives at both ends (sampled with Math3D::approxEpsilon).
  MbSplineSurface* CaseLofted(double ua, double ub, double va, double vb, bool flag);
  // A new fillet between the offset's iso-lines at v = 0 and v = 1, each side's distance its own
  // |distance| moved by the offset's distance (negated, grown, when the basis normal points away
  // from the ball centre), converted by its own Nurbs.
  MbSplineSurface* CaseFillets(double ua, double ub, double va, double vb, bool flag);

  // ---- own operations -----------------------------------------------------------------------
  // distance stored; the limits and flags taken from the basis; each delta stored, 0 where its
  // absolute value is below Math3D::paramRegion; box emptied.
  void Init(double distance, double dUMin, double dUMax, double dVMin, double dVMax);
  // u wrapped by whole periods (hi - lo) while outside [lo, hi] when IsUClosed(), else clamped
  // into it (lo, hi the offset's own u bounds); v the same.
  void CheckParam(double& u, double& v) const;
  // The mixed second derivative of the basis's unit normal n / |n|, n = Bu x Bv, with buv the
  // basis's mixed derivative at (u, v); zero where |n| < Math3D::lengthEpsilonByTwo.
  void _NormalUV(double u, double v, const MbVector3D& buv, MbVector3D& result) const;
  double GetDistance() const { return distance; }
  // What Transform does to the offset itself, without the basis: the distance scaled and turned
  // for a mirror, the box emptied. For a holder of several surfaces that moves a shared basis
  // once through another of its holders.
  void TransformDistance(const MbMatrix3D& matrix);
  double GetDeltaUMin() const { return deltaUMin; }
  double GetDeltaUMax() const { return deltaUMax; }
  double GetDeltaVMin() const { return deltaVMin; }
  double GetDeltaVMax() const { return deltaVMax; }
  // False while the surface holds the stand-in of a record that gave no basis.
  bool BasisRead() const { return !standIn; }

  // The surface part, the basis as an object pointer (written once when shared), distance and the
  // four deltas (min u, max u, min v, max v). The reader takes the limits and flags from the basis
  // read and the deltas as they are, but for a range wider than the period of a direction in which
  // the basis is closed: that direction takes the basis's range, as SetLimit would leave it. A missing basis,
  // or an object that is no surface, keeps the stand-in (tapeBadObject, the object given back to the reader);
  // a distance or delta that is not finite is damage: tapeBadObject, stored as 0.
  static void Read(reader& in, MbOffsetSurface* obj);
  static void Write(writer& out, const MbOffsetSurface* obj);

private:
  // Holds s in place of the basis: s's count raised before the old basis is released.
  void ReplaceBasis(MbSurface& s);
  // The limits and flags from the basis.
  void TakeLimits();
  // The basis had no span in u (in v) when it was set (NaN limits included).
  bool DegenerateU() const;
  bool DegenerateV() const;
  // The replacement of a carrier change may be held: it leads away from this surface.
  bool MayCarry(MbSurface& replacement) const;
  // The closed rule of SetLimit and IncludePoint (TakeOnePeriod), then the box emptied.
  void CloseWiderRange();
  // Each direction in which the basis is closed and the range is wider than its span takes the
  // basis's range, closed, without deltas; true when one did.
  bool TakeOnePeriod();
  // The offset's point at (u, v) is as near to p as any point of the offset can be when the
  // basis's point there is the basis's nearest: that distance less |distance|. Without ext (u, v)
  // must lie in the rectangle, and the rectangle within the basis's.
  bool OnLowerBound(const MbCartPoint3D& p, double u, double v, bool ext) const;
  // p lies on the offset at (u, v): within max(|Pu|, |Pv|, 1) Math3D::paramRegion.
  bool OnSurface(const MbCartPoint3D& p, double u, double v) const;

  MbSurface* basis;
  double distance;
  double umin;
  double umax;
  double vmin;
  double vmax;
  bool uclosed;
  bool vclosed;
  double deltaUMin;
  double deltaUMax;
  double deltaVMin;
  double deltaVMax;
  // The stand-in of a record without a basis is held.
  bool standIn;
};
