// A surface trimmed by closed contours in the parameter plane of another surface, its basis.
// Type code 86.
#pragma once

#include "core/containers/parray.h"
#include "vw3surf/surface/surface.h"

class MbContourOnSurface;
class MbContour;
class MbLine;
class MbLineSegment;
class MbCurve2D;
class MbCube;
class MbMesh;

// The basis is GetSurface() of the surface given to a constructor or carrier change (so never a
// bounded surface), held by a use count and never null once made: an object made for the stream
// holds none until its record is read, and the reader gives it a stand-in (an empty spline surface,
// tapeBadObject set) when the record's basis is missing, of another class or leads back to this
// surface.
//
// Contour 0 is the outer border of the region, every further contour a hole; each is held by a
// use count. Orientation is the caller's until NormalizeCurvesOrientation: the region lies on the
// left of every contour once the outer contour runs counter-clockwise and the holes clockwise.
// The constructors, AddContour and the reader accept contours as they come: an empty contour
// contributes nothing to the limits or the classification; one whose carrier is not this basis is
// kept on its own carrier (only the constructors that say so rebase it). CalculateUVLimits marks
// every contour closed, so a contour with a gap between its last and first segment is measured
// as closed (the gap itself is no border); a contour not marked closed (given by AddCurve or
// read) counts by its unsigned distance: it has no inside.
//
// Limits: the rectangle of CalculateUVLimits (the contours' box snapped onto the basis limits
// within the regions) or, without contours, the basis limits; CalculateUVLimits pushes them to
// the basis (SetBasisSurfaceUVLimits), which widens a shared plane, cylinder or cone for all its
// holders. SetLimit, IncludePoint, Scale(su, sv), the limits constructor, the copies and the
// reader set them directly. Evaluation, derivatives, steps, curvatures and the conversion to a
// spline surface are the basis's (Nurbs ignores the region); the correcting forms clamp into the
// limits first. The surface is never closed; IsUTouch tells when the region spans a closed
// basis's whole u range.
//
// Every operation that changes the basis, the contours or the limits empties the cached box,
// except IncludePoint of a point already inside and Move (which moves a filled box).
class MbCurveBoundedSurface : public MbSurface {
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
  using MbSurface::GetUParamToUnit;
  using MbSurface::GetVParamToUnit;
  using MbSurface::Normal;
  using MbSurface::NormalU;
  using MbSurface::NormalV;
  using MbSurface::Nurbs;
  using MbSurface::PointOn;
  using MbSurface::Scale;
  using MbSurface::TangentU;
  using MbSurface::TangentV;

  // Every constructor raises the basis's use count once and that of every contour it adds.
  // No contours; the basis limits, pushed back to the basis (CalculateUVLimits).
  explicit MbCurveBoundedSurface(const MbSurface& s);
  // No contours; the limits exactly as passed (neither ordered nor pushed to the basis).
  MbCurveBoundedSurface(const MbSurface& s, double umin, double umax, double vmin, double vmax);
  // Each contour itself (same) or its Duplicate, rebased onto the basis, in order; limits computed.
  MbCurveBoundedSurface(const MbSurface& s, PArray<MbContourOnSurface>& contours, bool same);
  // Each 2D contour (itself when same, else a copy) wrapped on the basis (an MbContourOnPlane on a
  // plane) and marked closed, in order; limits computed.
  MbCurveBoundedSurface(const MbSurface& s, PArray<MbContour>& contours, bool same);
  // Basis of the outer contour's carrier; outer kept as it is, the hole (when given) rebased onto
  // the basis; limits computed.
  MbCurveBoundedSurface(MbContourOnSurface& outer, MbContourOnSurface* hole);
  // The region of other on s: duplicates of its contours rebased onto s.GetSurface(); the limits
  // and the cached box copied (the box emptied when the basis differs).
  MbCurveBoundedSurface(const MbCurveBoundedSurface& other, MbSurface& s);
  // Deep copy: a private Duplicate of the basis, duplicates of the contours on it, limits and box.
  MbCurveBoundedSurface(const MbCurveBoundedSurface& other);
  // For the reader: no basis until Read gives it one, no contours.
  explicit MbCurveBoundedSurface(TapeInit tag);
  // Releases the basis, then the contours (DeleteCurves).
  ~MbCurveBoundedSurface() override;
  MbCurveBoundedSurface& operator=(const MbCurveBoundedSurface&) = delete;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbCurveBoundedSurface* Duplicate() const override;
  // Both bounded, the bases IsSame; the contours are not compared.
  bool IsSame(const GeometricItem& other) const override;
  // Both bounded, as many contours, each IsEqual its counterpart, the bases IsEqual.
  bool IsEqual(const GeometricItem& other) const override;
  // After the IsEqual checks: basis and contours SetEqual, limits and box copied; false, nothing
  // changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // The basis transformed, rotated (for all its holders); the contours untouched; box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // The basis moved; a filled box moved too.
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The basis foot of p (NearPointProjection with ext); inside the region or on its border the
  // distance to PointOn there, else the nearest contour's distance (without contours the
  // default's).
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // The surface's refresh (box emptied), then CalculateUVLimits.
  void Refresh() override;

  // ---- MbSurface ----------------------------------------------------------------------------
  // The basis's Scale; when it rescaled its parameters, Scale(ru, rv) follows. Box emptied; the
  // basis's answer.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
  double GetUMin() const override;
  double GetVMin() const override;
  double GetUMax() const override;
  double GetVMax() const override;
  // false.
  bool IsUClosed() const override;
  bool IsVClosed() const override;
  // The basis is closed in u and the region spans its u range within Math3D::paramRegion.
  bool IsUTouch() const override;
  bool IsVTouch() const override;

  // The correcting forms clamp (u, v) into the limits, then call the basis's extending form; the
  // extending forms call the basis's as they are.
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
  void TangentU(double& u, double& v, MbVector3D& t) const override;
  void TangentV(double& u, double& v, MbVector3D& t) const override;
  void Normal(double& u, double& v, MbVector3D& n) const override;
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

  // On a plane basis 10, 20, 30 or 40 by the region's aspect (5 for a region more than four times
  // taller than wide); else the basis's count in proportion to the region's share of its range,
  // plus 1. Never below 4. GetVCount the same with u and v exchanged.
  int GetUCount() const override;
  int GetVCount() const override;
  // The region's span on a planar basis, else the basis's step.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  // Half of max(span, Math3D::paramDeltaMax) on a planar basis, else the basis's step.
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // The basis's information trimmed to the limits of the direction; false, info untouched, when
  // the basis gives none.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // Of another bounded surface: the bases IsSame; else the basis IsSame other.
  bool IsSameBase(const MbSurface& other) const override;
  bool IsPlanar() const override;
  double GetRadius() const override;
  double GetFilletRadius() const override;
  bool GetCylinderAxis(MbAxis3D& axis) const override;
  // Both items surfaces: old leads to the basis (and replacement is not this surface):
  // ChangeSurface(replacement); otherwise, when replacement does not lead to the basis, the
  // basis's own ChangeCarrier (a carrier may lie inside it).
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;
  // As ChangeCarrier; on a change here every contour's 2D contour is transformed by matrix and the
  // limits are computed from the moved contours; true. False, nothing changed, when the change is
  // refused.
  bool ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix) override;
  // The basis.
  const MbSurface& GetSurface() const override;
  const MbSurface& GetBasisSurface() const override;
  // The basis's spline surface (not cut to the region).
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A new bounded surface with this region on the basis's offset; null when the basis gives none.
  MbSurface* Offset(double distance, bool same) override;

  // Without contours the rectangle forms of the limits. Otherwise:
  // -1 beyond the limits by more than Math3D::paramAccuracy; else from DistanceToBorder: 0 within
  // max(eps, GetURegion(), GetVRegion()) of the border, +1 inside, -1 outside. -1 for a
  // non-finite uv.
  int PointClassification(const MbCartPoint& uv) const override;
  // Signed distance to the nearest contour segment, positive on the region's side (the left of
  // the segment; at a joint the bisector of the two normals); 0 for a point within the region
  // tolerance of a contour unless it lies more than 0.005 outside the limits ("far"), where the
  // answer is always negative. Nearly equal candidates on opposite sides are settled by two rays
  // turned 0.1 radian either way from the nearest point. eps receives the tolerance of the answer.
  // ±1e300 when no segment could be measured; -1e300 for a non-finite uv.
  double DistanceToBorder(const MbCartPoint& uv, double& eps) const override;
  // Appends, sorted among themselves, the parameters of curve at its crossings with the contours
  // and each end that lies inside (or on the border going inside), and one zero shift per
  // parameter appended; entries held before are left as they were. Answers the count of params.
  int CurveClassification(MbCurve2D& curve, SArray<double>& params, SArray<MbVector>& shifts) const override;

  // Point projection: the basis's, kept to the region. A foot the basis gives outside the region
  // on a basis closed in u (v) is tried once more a period away (P = the basis's u (v) span) when
  // the region reaches across that seam (its umin below the basis's umin: u - P; its umax above
  // the basis's umax: u + P), u before v; the first copy not classified outside stands.
  // (u, v) := the nearest foot. The basis's foot (extended) when it is found and ext is set or it
  // is not outside the region; with ext as well the period copy of a foot outside, when that lies
  // inside, so that an image started here stays in the region's parameters. When the basis finds
  // none: the default search of this surface (extended) in the same way. Else, without contours,
  // the default search with the caller's ext; with contours, the nearest point of the nearest
  // contour (its parameter point) and false. True when an accepted foot was found.
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // Appends the basis's feet (extended). Without ext, then every entry of result (those held
  // before the call included), from the last to the first: its period copies that are not outside
  // appended behind the walk, and the entry removed when it is outside.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const override;
  // Appends the basis's meeting points (extended); without ext every entry of result (those held
  // before included) that is outside the region is removed. No period copies.
  void DirectPointProjection(const MbCartPoint3D& p, MbVector3D& direction, SArray<MbCartPoint>& result,
                             bool ext) const override;

  // Against a surface whose GetSurface() is an offset surface (of another basis) the offset
  // surface's answer seen from this one (the matrix inverted); otherwise the basis's.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;
  bool Salient() const override;
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  bool IsPole(double u, double v) const override;
  // The basis's lines.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // The basis's iso-line at v (at u) over range when given, else over the region's (umin, umax)
  // ((vmin, vmax)).
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // ---- box, mesh, border pieces, curve intersections and distances of the region ------------
  // Without contours each of these is the base's default over the limits, except
  // CalculateHideMesh (the basis's). CalculateMesh stays the base's (it calls CalculateHideMesh);
  // GetAreaVolume stays the base's (false with zeros).
  // The region's grid: the loops of detail::BoundedGridLoops (outer counter-clockwise, holes
  // clockwise) through the curved grid's one-call form, so holes and the border are cut out; sense
  // < 0 negates the normals and reverses the winding. Nothing is appended when the region has no
  // inside; without contours the base's quadrangle grid over the limits.
  void CalculateGrid(double sag, MbeGridType type, MbGrid& grid, int sense) override;

  // Every contour's polylines (MbContourOnSurface::CalculateMesh) appended; item this surface,
  // type mit_Surface.
  void CalculateHideMesh(double sag, MbMesh& mesh) override;
  // Corner k of contour 0: the start of its segment k - 1, k taken cyclically over the n segments
  // (0 is the start of the last segment, n + 1 that of segment 0). The rectangle corners of the
  // base when there are no contours or contour 0 has no segments.
  void GetLimitPoint(int k, MbCartPoint3D& p) const override;
  void GetLimitPoint(int k, MbCartPoint& uv) const override;
  using MbSurface::GetLimitPoint;
  // Appends the intersection points with curve as the base search (on a plane basis the plane's
  // exact one, unlimited in the plane) finds them; with ext false the points this call appended
  // that lie outside the region (PointClassification -1) are removed again, pairs kept aligned.
  // Entries held before the call are never touched. With ext true points in holes are kept.
  void CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext,
                         bool curveExt) const override;
  // The start points by the trimmed surface (vw3surf/intersect/start_points.h): a plane's own
  // search (the plane's parameters are this surface's), the chamfer and fillet search with this
  // surface first, or the default search. The contours are not consulted.
  void InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1, double vmax1,
                        bool uclosed1, bool vclosed1, double umin2, double umax2, double vmin2, double vmax2,
                        bool uclosed2, bool vclosed2, SArray<MbCartPoint>& list1,
                        SArray<MbCartPoint>& list2) const override;
  // The marching step by the trimmed surface: a plane's own step on the plane itself, the chamfer
  // and fillet step (SmoothNextIntersection) or the default step with this surface as surface one.
  bool NextIntersection(const MbSurface& other, MbVector3D& direction, double sag, double& umin1,
                        double& umax1, double& vmin1, double& vmax1, bool uclosed1, bool vclosed1,
                        double& umin2, double& umax2, double& vmin2, double& vmax2, bool uclosed2,
                        bool vclosed2, double& u1, double& v1, double& u2, double& v2, bool ext1,
                        bool ext2) const override;
  // The base's nearest pair, replaced by the nearest pair of a contour when that is nearer or
  // the base's foot (u, v) lies outside the region; answers the distance of the pair kept. The
  // searches share one pair budget (detail::PairScope): a contour past it is left out.
  double DistanceToCurve(MbCurve3D& curve, double& u, double& v, double& t) override;
  // The same with other: the base's pair (sampled, refined as a common point and as mutually
  // nearest points, polished by the feet), replaced by other's DistanceToCurve to a contour when
  // nearer or when either foot lies outside its surface's region; the searches with the contours
  // share one pair budget.
  double DistanceToSurface(MbSurface& other, double& ua, double& va, double& ub, double& vb) override;
  // Replaces box: on a plane the box of contour 0 (holes do not change it); on another basis the
  // union of the contours' boxes, with the basis's cached box (filled when empty) when the region
  // spans the whole basis, else with a lattice over the limits and the isoclinal extremes that
  // lie in the region.
  void CalculateGabarit(MbCube& box) override;
  // A new copy of contour 0's 2D contour, reversed when sense is false; the base's rectangle
  // when there are no contours or contour 0 has no segments.
  MbContour* MakeContour(bool sense) const override;
  // A new copy of segment k (taken cyclically) of contour 0 when that segment is a line segment,
  // reversed when sense is false; null for a segment of another kind (MakeSegment(0, k, sense)
  // copies any kind). The base's side k when there are no contours or contour 0 has no segments.
  MbLineSegment* MakeSegment(int k, bool sense) const override;
  // The basis's outline (vw3surf/outline/out_data.h): without contours its answer as it stands;
  // with contours its curves gathered in a list of the call's own, and the pieces inside the
  // region (CurvesClassification) appended to data.curves, the untrimmed ones deleted. The
  // basis's result.
  bool GetOut(MbOutData& data) const override;
  // A new copy of segment k (taken cyclically) of contour i, reversed when sense is false; the
  // base's side k for i out of range or a contour without segments.
  MbCurve2D* MakeSegment(int i, int k, bool sense) const;
  // Segment k of contour i themselves (owned by the contour), both indices taken cyclically
  // (negative ones too); null without contours or when that contour has no segments.
  MbCurve2D* GetSegment(int i, int k) const;

  // Limits ordered; pushed to the basis; box emptied.
  void SetLimit(double ua, double va, double ub, double vb) override;
  // The limits widened to hold (u, v); only when one moved: pushed to the basis, box emptied.
  void IncludePoint(double u, double v) override;
  double GetParamDelta() const override;
  double GetParamPrice() const override;
  double GetUParamToUnit() const override;
  double GetVParamToUnit() const override;

  // ---- own operations -----------------------------------------------------------------------
  // Both bounded, as many contours, each IsCurveEqual its counterpart (the bases not compared).
  bool IsCurveEqual(const GeometricItem& other) const;
  // After the IsCurveEqual checks: each contour SetCurveEqual its counterpart, limits copied, box
  // emptied; false, nothing changed, otherwise.
  bool SetCurveEqual(const GeometricItem& other);
  // The same value as PointClassification.
  int PairsPointClassification(const MbCartPoint& uv) const;
  // Appends the crossings of the line v = const (u = const) with each contour in order, each
  // contour's pairs sorted along the line; without contours (umin, v), (umax, v) ((u, vmin),
  // (u, vmax)). Answers the count of pairs, earlier entries included.
  int GetUPairs(double v, SArray<MbCartPoint>& pairs) const;
  int GetVPairs(double u, SArray<MbCartPoint>& pairs) const;

  // The limits from the contours' box (Refresh, the constructors from contours and the editing
  // operations that say so run it); the 2D contours are marked closed.
  void CalculateUVLimits();
  // Widens the basis to hold the limits: a plane or offset surface both corners, a cylinder or
  // cone only in v; any other basis is left alone.
  void SetBasisSurfaceUVLimits();
  // Not virtual: every contour's 2D contour scaled by (su, sv) and the limits with it; nothing when
  // a factor is 0. The basis and the box are left as they are.
  void Scale(double su, double sv);

  // Contour editing. DeleteCurves releases every contour (last first); AddCurve appends c as it
  // is. Neither recomputes the limits; both empty the box.
  void DeleteCurves();
  void AddCurve(MbContourOnSurface& c);
  // c itself wrapped on the basis (MbContourOnPlane on a plane) and appended; limits computed.
  void AddContour(MbContour& c);
  // The counter-clockwise rectangle of the limits inserted first; limits computed.
  void AddOuterContour();
  // c taken out (the others keep their order) and released; limits computed. Nothing when c is
  // null or not held here.
  void DeleteContour(MbContourOnSurface* c);
  // c in place of contour i (c may be contour i); limits computed; true. False, nothing changed,
  // for a null c, a c on another carrier or i out of range.
  bool ChangeContour(int i, MbContourOnSurface* c);
  // Contour i moved first, the others keeping their order; nothing for i out of range.
  void ReplaceCurve(int i);
  // The first segment (contours in order, their segments in order) IsSame old replaced by neu at
  // its index; true. False, nothing changed, when none matches, neu is null, or neu is the segment
  // it would replace. Limits and box are left as they were.
  bool ChangeCurve2D(MbCurve2D& old, MbCurve2D* neu);
  // Segments of contour i; -1 for i out of range.
  int GetSegmentsCount(int i) const;
  // The contour of largest absolute area first and counter-clockwise, every other clockwise (a
  // contour of area 0 is never reversed); box emptied, limits kept.
  void NormalizeCurvesOrientation();
  // Every contour moved onto s.GetSurface(), the basis replaced by it, limits computed; true.
  // False, nothing changed, when s already leads to the basis.
  bool ChangeSurface(MbSurface& s);
  // ChangeSurface onto a private Duplicate of the basis.
  void NewBasisSurface();
  // A new bounded surface with this region on s.
  MbCurveBoundedSurface* DuplicateSurface(MbSurface& s) const;

  int GetCurvesCount() const { return static_cast<int>(curves.Count()); }
  // Contour i; null for i out of range.
  MbContourOnSurface* GetCurve(int i) const;

  // The surface part, then the basis, the count of contours, the contours, umin, umax, vmin, vmax.
  // The reader bounds the count by the bytes left, keeps the stored limits as they are, refuses a
  // missing basis, one of another class and one that leads back to this surface (the basis held
  // before kept, or a stand-in given; tapeBadObject), and skips null contours and refuses contours
  // of another class or on a carrier that leads back to this surface (tapeBadObject).
  static void Read(reader& in, MbCurveBoundedSurface* obj);
  static void Write(writer& out, const MbCurveBoundedSurface* obj);

private:
  // (u, v) clamped into the limits.
  void CheckParam(double& u, double& v) const;
  // A new contour (count 0) of c on the basis: an MbContourOnPlane on a plane.
  MbContourOnSurface* Wrap(MbContour& c, bool same) const;
  // The parity of the contours' crossings ahead of the ray's origin: 1 odd, 0 even, -1 when the
  // crossings along the whole line do not pair up.
  int RayInside(MbLine& ray) const;

  MbSurface* basisSurface;
  PArray<MbContourOnSurface> curves;
  double umin;
  double vmin;
  double umax;
  double vmax;
};
