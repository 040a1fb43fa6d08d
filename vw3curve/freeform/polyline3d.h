// MbPolyline3D: the 3D curve of straight segments between stored points; vertex i lies at parameter i.
#pragma once

#include <cstdint>

#include "vw3curve/freeform/poly_curve3d.h"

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

  // ---- GeometricItem and MbCurve3D ------------------------------------------------------------
  int IsA() const override { return gt_Polyline3D; }
  MbCurve3D* Duplicate() const override;
  // Same kind, same uppIndex, closed and segmentCount, and equal points pair by pair.
  bool IsSame(const GeometricItem& other) const override;
  // False unless other is a polyline; else Init from it.
  bool SetEqual(const GeometricItem& other) override;
  // The points moved; the caches dropped and the box recomputed.
  void Transform(const MbMatrix3D& m) override;
  // The points and a computed box moved; the length kept.
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  double GetTMax() const override { return double(segmentCount); }
  double GetTMin() const override { return 0.0; }
  // Corrected evaluation: a closed polyline wraps t into [0, segmentCount], an open one clamps it;
  // the range [0, 0] sets t = 0 (the point of a single stored point, the origin without points).
  void PointOn(double& t, MbCartPoint3D& p) const override;
  // The segment's chord at t (the segment after an interior vertex, the last one at the end).
  void FirstDer(double& t, MbVector3D& d) const override;
  // Zero.
  void SecondDer(double& t, MbVector3D& d) const override;
  // Zero.
  void ThirdDer(double& t, MbVector3D& d) const override;
  // Reverses the order of the points.
  void Inverse() override;
  // segmentCount.
  int GetCount() const override { return segmentCount; }
  // The open NURBS curve of order 2 through point (i mod count), i = 0 .. segmentCount (a closed
  // polyline repeats its first point), knots 0, 0, 1, .., segmentCount, segmentCount, form
  // ncf_Straight; false, nurbs untouched, without segments. approx is not used.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // c = the box of the points (empty without points).
  void CalculateGabarit(MbCube& c) override;
  // The sum of the segment lengths (the closing one included when closed).
  double CalculateMetricLength() const override;

  // ---- the point-curve interface ----------------------------------------------------------------
  // Appends the point at t1 (uncorrected, so outside the range along the end segments), the vertices
  // floor(t1 + 1e-8) + 1 .. floor(t2 - 1e-8) taken modulo the point count, then the point at t2.
  void Trimm(SArray<MbCartPoint3D>& out, double t1, double t2) const;
  // A new open polyline over [t1, t2] (reversed for sense < 1); null without segments or for t1 >= t2
  // on an open polyline.
  MbCurve3D* TrimmBreak(double t1, double t2, int sense) const override;
  // segmentCount from the points and the closed flag, uppIndex, Refresh.
  void Rebuild() override;
  // [index - 1, index + 1] clamped into the range (index clamped into the points); on a closed polyline
  // point 0 governs [segmentCount - 1, 1].
  void GetRuleInterval(int index, double& t1, double& t2) const override;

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
};
