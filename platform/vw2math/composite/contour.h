#pragma once
// MbContour: a chain of 2D curves (segments) run one after the other as one curve. Type code 26.
//
// Parameter: from 0 through the segments' ranges laid end to end; segment i covers
// [a_i, a_i + r_i) (r_i its range, a_i the sum of the ranges before it), the last one also its
// end; contour T on segment i is the segment parameter s_i + (T − a_i) (s_i its GetTMin).
//
// Segments are held by one use count each: AddSegment and AddAtSegment take over a new curve,
// SegmentsAdd and SegmentsInsert share a curve held elsewhere (both raise the count); removal
// lowers it (DeleteSegment releases, DetachSegment hands the curve back without deleting it).
// The destructor releases every segment still held.
//
// Cached data, which the contour's holder may also set directly: the parameter length (kept up
// to date by the segment operations; CalculateParamLength recomputes it), the metric length
// (−1 = not yet computed), the bounding rectangle (empty = not yet computed) and the closed
// flag. The closed flag is the holder's: the segment operations leave it alone; Calculate sets
// it from the geometry.

#include <cstddef>
#include <vector>

#include "platform/vw2math/curve/curve.h"

class MbContour : public MbCurve2D {
public:
  MbContour();
  explicit MbContour(TapeInit init);
  // Duplicates of every segment; caches and the closed flag copied.
  MbContour(const MbContour& other);
  MbContour& operator=(const MbContour&) = delete;
  ~MbContour() override;

  size_t GetSegmentsCount() const { return segments.size(); }
  // The segment at index, null when out of range.
  MbCurve2D* GetSegment(size_t index) const { return index < segments.size() ? segments[index] : nullptr; }
  MbCurve2D* operator[](size_t index) const { return GetSegment(index); }

  // Appends a new curve and holds it (null: nothing).
  void AddSegment(MbCurve2D* segment);
  // Inserts a new curve before index (appends when index ≥ count) and holds it (null: nothing).
  void AddAtSegment(MbCurve2D* segment, size_t index);
  // Appends a curve held elsewhere too (shared).
  void SegmentsAdd(MbCurve2D& segment);
  // Appends every segment of other, shared.
  void SegmentsAdd(const MbContour& other);
  // Inserts a shared curve before index (appends when index ≥ count).
  void SegmentsInsert(MbCurve2D& segment, size_t index);
  // Releases the segment at index and takes it out; nothing when out of range.
  void DeleteSegment(size_t index);
  // Takes the segment at index out and returns it with its count lowered, never deleted (the
  // caller owns it when nobody else holds it); null when out of range.
  MbCurve2D* DetachSegment(size_t index);
  // Takes every segment out with its count lowered, deleting none; the contour becomes empty,
  // open, of parameter length 0.
  void DetachSegments();
  // Releases every segment (last to first); empty, open, parameter length 0.
  void DeleteSegments();

  // Segment of contour parameter t (corrected in place: clamped into [0, L] when open, wrapped
  // when closed) and the segment parameter tSeg on it; a joint belongs to the later segment, the
  // end of the contour to the last one. −1, t and tSeg untouched, without segments.
  int FindSegment(double& t, double& tSeg) const;
  // Recomputes and returns the parameter length (sum of the segment ranges).
  double CalculateParamLength();
  // Parameter length, closed flag from the geometry (the last end on the first start within
  // Math::LengthEps), caches reset.
  void Calculate();
  // The contour's cached data, as its holder sets them.
  double GetParamLength() const { return paramLength; }
  void SetParamLength(double l) { paramLength = l; }
  void SetMetricLength(double l) { metricLength = l; }
  double GetMetricLengthCache() const { return metricLength; }
  void SetClosed(bool c) { closed = c; }
  const MbRect& GetRect() const { return rect; }
  void SetRect(const MbRect& r) { rect = r; }
  // Metric length unknown (−1) and rectangle empty.
  void ResetCache();

  // 1 when p lies inside, 0 on the border (within eps of a segment), −1 outside. An open
  // contour is taken as closed by the chord from its end to its start; an empty one gives −1.
  int IsPointInside(const MbCartPoint& p, double eps = Math::LengthEps) const;

  int IsA() const override { return mt_Contour; }
  MbCurve2D* Duplicate() const override;
  // Same segment count and, for some cyclic shift s, every segment j of other IsSame segment
  // (s + j) mod count (a closed contour may start elsewhere), and the same closed flag.
  bool IsSame(const MbCurve2D& other) const override;
  bool IsEqual(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  // The changes of shape and Inverse act on every segment so that each curve the segments are
  // made of changes once, however many segments share it (wrappers on one basis, a segment held
  // twice); the shared curves stay shared. A segment sharing with an earlier one takes the state
  // of a changed duplicate by SetEqual (a kind that cannot gets the duplicate in its place).
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  void Rotate(const MbCartPoint& centre, double angle) override;
  // Every segment scaled; the parameter length recomputed. False, k = 1.
  bool Scale(double sx, double sy, double& k) override;
  // Segment order reversed and every segment reversed once.
  void Inverse() override;
  // Every segment refreshed, caches reset, parameter length recomputed.
  void Refresh() override;

  void AddYourGabaritTo(MbRect& r) const override;
  void CalculateGabarit(MbRect& r) const override;
  double DistanceToPoint(const MbCartPoint& p) const override;

  double GetTMin() const override { return 0.0; }
  double GetTMax() const override { return paramLength; }
  bool IsClosed() const override { return closed; }
  bool IsDegenerate() const override;
  double GetMetricLength() const override;
  double CalculateMetricLength() const override;

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  // Beyond the ends of an open contour, the first or last segment's own extension.
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;

  // The step of the segment at t; just below a joint the next segment's, and a step that would
  // pass a joint ends just past it.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;

  double PointProjection(const MbCartPoint& p) const override;
  bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const override;
  // The segments' crossings at contour parameters, in order; a crossing at a joint once (the two
  // segments meeting there report it both), the end of a closed contour as its start.
  void IntersectHorizontal(double y, SArray<double>& result) const override;
  void IntersectVertical(double x, SArray<double>& result) const override;

  // The segments' NURBS joined in order (segments that cannot convert are left out), over
  // [0, length of the joined curve]; false when none converts. The ranged form converts the
  // piece Trimmed(t1, t2, sense) and gives it the range [min(t1, t2), max(t1, t2)].
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // The only segment's radius; 0 otherwise.
  double GetRadius() const override;
  int GetCount() const override;

  // A new contour of the pieces from t1 to t2 (reversed for sense ≤ 0; on a closed contour t2
  // below t1 runs across the seam): a whole range gives a duplicate (inverse duplicate); null
  // without segments or for a degenerate range.
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbContour* obj);
  static void Write(writer& out, const MbContour* obj);

private:
  // Segment and segment parameter of t without correcting t: beyond the ends of an open
  // contour the first or last segment, at its extended parameter. −1 without segments.
  int FindSegmentExt(double t, double& tSeg) const;
  // One evaluation form of the segment at t: the correcting form (t corrected, and moved by what
  // the segment's own correction moved its parameter), or the extending form (see FindSegmentExt).
  template <class V>
  void EvaluateOn(double& t, V& v, void (MbCurve2D::*eval)(double&, V&) const) const;
  template <class V>
  void EvaluateExt(double t, V& v, void (MbCurve2D::*eval)(double, V&) const) const;
  // Step (or DeviationStep) of the segment at t, crossing joints as Step describes.
  double SegmentStep(double t, double value, double (MbCurve2D::*step)(double, double) const) const;
  // IntersectVertical (coord 0) or IntersectHorizontal (coord 1).
  void Crossings(int coord, double value, SArray<double>& result) const;
  void Changed();

  std::vector<MbCurve2D*> segments;
  double paramLength;
  mutable double metricLength;
  bool closed;
  mutable MbRect rect;
};
