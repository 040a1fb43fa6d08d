// MbPolyline3D: the 3D curve of straight segments between stored points; vertex i lies at parameter i.
#pragma once

#include <cstdint>

#include "vw3curve/freeform/poly_curve3d.h"

class MbContour3D;
class MbPlacement3D;
class MbPolyline;

// Data: segmentCount, the number of segments and the upper end of the range [0, segmentCount]; 0 with
// fewer than 2 points, else the point count - 1 open and the point count closed (a closed polyline does
// not repeat its first point: segment i joins point i and point (i + 1) mod count).
class MbPolyline3D : public MbPolyCurve3D {
public:
  int32_t segmentCount;

  // The empty polyline, range [0, 0].
  MbPolyline3D();
  explicit MbPolyline3D(TapeInit tag);
  // As Init(points, closed).
  MbPolyline3D(const SArray<MbCartPoint3D>& points, bool closed);
  // From a plain array: the first point, then every point that differs from its predecessor in the
  // input by more than Math3D::absEpsilon in a coordinate; empty (range [0, 0]) for fewer than two.
  MbPolyline3D(const MbCartPoint3D* points, int count, bool closed);
  // The 2D polyline's points (x, y, 0) placed by place's matrix, its closed flag; the box empty and the
  // length not computed.
  MbPolyline3D(const MbPolyline& curve, const MbPlacement3D& place);
  // The open polyline p1 p2, its box and length computed at once.
  MbPolyline3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // The points, closed, segmentCount, the box and the length.
  MbPolyline3D(const MbPolyline3D& other);
  ~MbPolyline3D() override;

  using MbCurve3D::FirstDer;
  using MbCurve3D::Nurbs;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // Takes every point unchanged, the closed flag and segmentCount from them, then Refresh.
  void Init(const SArray<MbCartPoint3D>& points, bool closed);
  // Copies the points, closed, segmentCount, the box and the length.
  void Init(const MbPolyline3D& other);
  // As the constructor from a 2D polyline, but the 2D cached length is taken over when it is computed
  // and place's X and Y axes are unit and orthogonal (any other placement changes lengths).
  void Init(const MbPolyline& curve, const MbPlacement3D& place);

  // ---- GeometricItem and MbCurve3D ------------------------------------------------------------
  int IsA() const override { return gt_Polyline3D; }
  MbCurve3D* Duplicate() const override;
  // Same kind, same uppIndex, closed and segmentCount, and equal points pair by pair.
  bool IsSame(const GeometricItem& other) const override;
  // False unless other is a polyline; else Init from it.
  bool SetEqual(const GeometricItem& other) override;
  // The points moved; the length and the box recomputed at once.
  void Transform(const MbMatrix3D& m) override;
  // The points and a computed box moved; the length kept.
  void Move(const MbVector3D& v) override;
  // The points rotated; the box emptied, the length kept.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Coordinates multiplied by the factors, a computed box scaled, the length not computed; false.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  double GetTMax() const override { return double(segmentCount); }
  double GetTMin() const override { return 0.0; }
  // Corrected evaluation: a closed polyline wraps t into [0, segmentCount], an open one clamps it;
  // the range [0, 0] sets t = 0 (the point of a single stored point, the origin without points).
  void PointOn(double& t, MbCartPoint3D& p) const override;
  // The segment's chord at t: segment floor(t - 1e-8) (at least 0), so a vertex k >= 1 takes the
  // segment ending there.
  void FirstDer(double& t, MbVector3D& d) const override;
  // Zero.
  void SecondDer(double& t, MbVector3D& d) const override;
  // Zero.
  void ThirdDer(double& t, MbVector3D& d) const override;
  // Reverses the order of the points (a closed polyline keeps point 0 first); the caches kept.
  void Inverse() override;
  // segmentCount.
  int GetCount() const override { return segmentCount; }
  // The open NURBS curve of order 2 through point (i mod count), i = 0 .. segmentCount (a closed
  // polyline repeats its first point), knots 0, 0, 1, .., segmentCount, segmentCount, form
  // ncf_Straight; false, nurbs untouched, without segments. approx is not used.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The piece from t1 to t2 (backwards for sense < 1) as an open order-2 NURBS: the point at the
  // start, the vertices between, the point at the end, knots their parameters (the ends doubled).
  // False for fewer than two points or a pair CheckTrimmedRgn refuses.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The increment that carries t just past the next vertex: floor(t + 1e-8) + 1 - t + 1e-8, at least
  // Math3D::paramDeltaMin; sag is not used.
  double Step(double t, double sag) const override;
  // The same with Math3D::paramRegion in place of 1e-8; angle is not used.
  double DeviationStep(double t, double angle) const override;
  // Every vertex parameter 0 .. uppIndex, kind 1; closed and period as the polyline.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // The nearest foot over the segments (an open polyline's first and last segments extended); t is
  // written always; true when ext or t lies in the range (within Math3D::paramEpsilon). Without ext
  // a foot on an extension is measured at the end it extends, so that it never wins against a
  // nearer point of the polyline.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  // Appends, segment by segment, every foot on a segment (ext: an open polyline's end segments
  // extended).
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // The least distance to the segments; 1e300 without segments.
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // A new 2D curve, the polyline (or the piece range, when given) in place's plane: a 2D line when
  // straight, else an MbPolyline (closed only for the whole closed polyline); null for fewer than two
  // points, a refused range or confluent points. sag is not used.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // c = the box of the points (empty without points).
  void CalculateGabarit(MbCube& c) override;
  // The sum of the segment lengths (the closing one included when closed).
  double CalculateMetricLength() const override;

  // ---- the point-curve interface ----------------------------------------------------------------
  // Appends the point at t1 (uncorrected, so outside the range along the end segments), the vertices
  // floor(t1 + 1e-8) + 1 .. floor(t2 - 1e-8) taken modulo the point count, then the point at t2.
  void Trimm(SArray<MbCartPoint3D>& out, double t1, double t2) const;
  // A new curve for the piece from t1 to t2 (backwards for sense < 1): null for fewer than two points;
  // an MbLineSegment3D between the points at the ends for a pair CheckTrimmedRgn refuses; a copy (a
  // reversed copy) for the whole closed polyline from 0; an order-2 NURBS when an end lies inside a
  // segment; otherwise a polyline of the vertices between (closed for a whole closed turn).
  MbCurve3D* TrimmBreak(double t1, double t2, int sense) const override;
  // segmentCount from the points and the closed flag, uppIndex, Refresh.
  void Rebuild() override;
  // [index - 1, index + 1] clamped into the range (index clamped into the points); on a closed polyline
  // point 0 governs [segmentCount - 1, 1].
  void GetRuleInterval(int index, double& t1, double& t2) const override;

  // The corners rounded by arcs of radius |radii[i]| as a new contour of segments and arcs: corner i
  // is vertex i + 1 (mod the count when closed; an open polyline has count - 2 corners, a closed one
  // count, so vertex 0 takes the last radius). A corner stays sharp for a radius up to 1e-10, legs
  // that run straight through, or an arc that would pass the end of a leg; null for too few radii or
  // corners, or a leg that turns straight back. A closed contour starts and ends at the end of the
  // arc at vertex 0.
  MbContour3D* MakeFilletCurve(SArray<double> radii) const;
  // Switches between open and closed: closing needs four points or more whose last repeats the first
  // (Math3D::absEpsilon) and drops it; opening appends a copy of the first point. The range and the
  // caches stay. False, nothing changed, when closed already is the flag or there is no segment.
  bool UnClamped(bool closed);

  // Record: the base record, then segmentCount (int32), which the reader recomputes from the points and
  // the closed flag; a stored count that disagrees is damage (tapeBadObject, an empty polyline).
  static void Read(reader& in, MbPolyline3D* obj);
  static void Write(writer& out, const MbPolyline3D* obj);

private:
  // The segment count the points and the closed flag call for.
  int32_t CountSegments() const;
  // Point i (taken modulo the point count); the origin without points.
  MbCartPoint3D Vertex(int64_t i) const;
  // Segment index for a t in [0, segmentCount] (segmentCount > 0) and the local parameter in [0, 1].
  int64_t Segment(double t, double& local) const;
  // t corrected into the range as PointOn describes.
  void Correct(double& t) const;
  // The piece's points (and order-2 knots when knots is given) between the checked ends w1 and w2:
  // the point at w1, the vertices between, the point at w2 (raised by the range when seam).
  void GatherPiece(double w1, double w2, bool seam, SArray<MbCartPoint3D>& pts, SArray<double>* knots) const;
};
