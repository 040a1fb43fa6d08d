// A chain of curves in space followed one after the other as one curve.
#pragma once

#include <vector>

#include "core/containers/parray.h"
#include "vw3curve/curve/curve3d.h"

// The segments keep their own parameterisations; the contour's parameter runs from 0 through
// their ranges laid end to end. Segment i covers [a_i, a_i + r_i), r_i = its GetTMax() -
// GetTMin() and a_i = r_0 + ... + r_(i-1); the last one also covers its end. Contour T on segment
// i is the segment parameter s_i + (T - a_i), s_i its GetTMin(). The contour does not check that
// the segments meet; it is closed when the last segment ends on the first one's start (CheckClosed).
// Type code 32.
//
// Each segment is held by one use count of the contour (a segment may be shared, also by several
// contours, or appear twice in one). A curve is not added when holding it would make the contour
// hold itself (the contour itself, or a curve whose chain of bases reaches it).
//
// paramLength (-1 until calculated) and closed are calculated together (CalculateParamLengthAndClosed)
// whenever paramLength is negative and the range, IsClosed, FindSegment or the projections need them;
// adding and inserting segments, the flushes, Inverse, Refresh and ChangeCarrier set it to -1;
// SetSegment, DetachSegment and DeleteSegment recalculate at once. The offsets a_i are cached with
// it, so that FindSegment searches them in logarithmic time: a segment whose range is changed other
// than through the contour needs the contour's Refresh, as paramLength does.
//
// The changes of shape (Transform, Move, Rotate, Scale) and Inverse act on every segment so that
// each curve the segments are made of changes once, however many segments share it (two trimmed
// pieces of one circle, a segment held twice): a segment that shares with an earlier one takes the
// state of a changed duplicate by SetEqual, or the duplicate itself in its place when it cannot.
class MbContour3D : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // No segments, open, paramLength -1.
  MbContour3D();
  // Each curve of list in order, itself when same, else its Duplicate(), held; then
  // CalculateParamLengthAndClosed().
  MbContour3D(const PArray<MbCurve3D>& list, bool same);
  // closed and paramLength copied, a Duplicate() of every segment held in order, then
  // CalculateParamLengthAndClosed().
  MbContour3D(const MbContour3D& other);
  // The contour of the stream: as the empty one.
  explicit MbContour3D(TapeInit tag);
  // DeleteSegments().
  ~MbContour3D() override;
  MbContour3D& operator=(const MbContour3D&) = delete;

  // False, nothing changed, for an empty list. Otherwise DeleteSegments(), the list taken as by the
  // constructor, CalculateParamLengthAndClosed(), and then closed := the argument; true.
  bool Init(const PArray<MbCurve3D>& list, bool same, bool closed);
  // Every segment is an MbLineSegment3D or an MbArc3D (true for an empty contour).
  bool IsSimple() const;
  // paramLength := the sum of the segment ranges (the offsets cached with it); then CheckClosed().
  void CalculateParamLengthAndClosed() const;
  // No segments: open. One: its IsClosed(). Several: the last segment's end lies within
  // Math3D::paramRegion max(g0, g1) of the first one's start, g0 and g1 the speeds there.
  void CheckClosed() const;
  // Segment index of the contour parameter T and the segment parameter t. T is corrected in place
  // first: below 0 raised by whole multiples of paramLength into [0, paramLength] when closed, set
  // to 0 when open; above paramLength likewise. A closed contour of parameter length 0 (or not
  // finite) has no period: T is clamped into [0, paramLength] as on an open one. A T at a joint
  // belongs to the later segment (at its start); only the end of the contour to the last segment
  // (at its end). -1, T and t untouched, without segments.
  int FindSegment(double& T, double& t) const;

  unsigned GetSegmentsCount() const { return segments.Count(); }
  // The segment at index; null beyond the count.
  MbCurve3D* GetSegment(unsigned index) const { return index < segments.Count() ? segments[index] : nullptr; }

  // c (or its Duplicate() when not same) appended and held; paramLength -1.
  void AddSegment(MbCurve3D& c, bool same);
  // The piece c.Trimmed(t1, t2, sense) appended and held, and returned; null (nothing added) when
  // c gives none. paramLength -1.
  MbCurve3D* AddSegment(MbCurve3D& c, double t1, double t2, int sense);
  // Inserted before index, or appended when index >= the count; held; paramLength -1.
  void AddAtSegment(MbCurve3D& c, unsigned index, bool same);
  // Inserted after index, or appended when the contour is empty or index >= count - 1; held;
  // paramLength -1.
  void AddAfterSegment(MbCurve3D& c, unsigned index, bool same);
  // Nothing when index >= the count. Otherwise, unless same is set and c is that segment already,
  // the segment is released and replaced by c (or its duplicate), held; then
  // CalculateParamLengthAndClosed().
  void SetSegment(MbCurve3D& c, unsigned index, bool same);
  // The segment at index taken out with its use count lowered by one, never deleted (the caller
  // owns it when nobody else holds it), the later ones moved down, CalculateParamLengthAndClosed();
  // returned. Null when index >= the count.
  MbCurve3D* DetachSegment(unsigned index);
  // The segment at index released and taken out, CalculateParamLengthAndClosed(); nothing when
  // index >= the count.
  void DeleteSegment(unsigned index);
  // Every segment's use count lowered by one (none deleted); no segments, open, paramLength -1.
  void DetachSegments();
  // Every segment released, from the last to the first; no segments, open, paramLength -1.
  void DeleteSegments();
  // doDelete: DeleteSegments(). defDelete and noDelete: every segment's use count lowered by one and
  // the segments taken out without deleting any; paramLength -1.
  void FlushSegments(DelType del);
  // The corner at the start of segment i mod count, between the end of the segment before it and
  // the start of that segment. p: the corner point (the mean of the two ends); D1, D2 the first
  // derivatives of the two ends; n = D1 x D2 and m = (D1 + D2) / 2, both made unit; angle =
  // atan2(|D1 x D2|, D1 . D2). True when n and m are not zero and |angle| > 4 pi 1e-7. At the
  // start of an open contour: p the start, n = m = D2 made unit, angle 0, false. A zero D1 or D2:
  // n = m = D2, angle 0, false. No segments: false, outputs untouched.
  bool GetCornerAngle(int i, MbCartPoint3D& p, MbVector3D& n, MbVector3D& m, double& angle) const;

  int IsA() const override;
  MbContour3D* Duplicate() const override;
  // Same IsA, same count, and for some shift s every segment j of other IsSame segment
  // (s + j) mod count of this one.
  bool IsSame(const GeometricItem& other) const override;
  // Same IsA, same count, and every pair of segments at one index IsEqual.
  bool IsEqual(const GeometricItem& other) const override;
  // For an IsEqual contour: every segment SetEqual to the other's at its index, then paramLength
  // and closed copied; true. False, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The least DistanceToPoint of the segments; 1e300 without segments.
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // One polygon per segment (its CalculatePolygon); item = this contour, itemType mit_Contour3D.
  void CalculateMesh(double sag, MbMesh& mesh) override;
  // Every segment refreshed; paramLength -1.
  void Refresh() override;
  // Every segment scaled, then brought back to the range it had (a segment whose range changed is
  // replaced by a reparametrised curve over it). False: the contour's parameter is unchanged.
  bool Scale(double sx, double sy, double sz, double& factor) override;

  // paramLength (calculated first when negative), 0, closed (likewise).
  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;

  // FindSegment(T, t), then the segment's form at t; nothing without segments. T is written back
  // as FindSegment corrected it.
  void PointOn(double& T, MbCartPoint3D& p) const override;
  void FirstDer(double& T, MbVector3D& d) const override;
  void SecondDer(double& T, MbVector3D& d) const override;
  void ThirdDer(double& T, MbVector3D& d) const override;
  // The segment order reversed and every segment reversed once; paramLength -1.
  void Inverse() override;

  // The segments' NURBS joined in order: the first segment that converts fills nurbs, each later one
  // that converts is appended (MbNurbs3D::AddCurve, smooth), those that do not are left out; the
  // range then [0, its length]. False, nurbs untouched, when no segment converts.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The piece from t1 to t2 (run backwards for sense < 1; across the seam of a closed contour as
  // CheckTrimmedRgn reports it) as one NURBS: within one segment that segment's piece (over its
  // own parameters), else the pieces of the end segments and the whole segments between them
  // joined as above (pieces shorter than Math3D::paramRegion left out), over [T1, T1 + length]
  // with T1 the lower end. False for no segments, a range CheckTrimmedRgn refuses or nothing
  // converted.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The piece from t1 to t2 (run backwards for sense < 1; on a closed contour across the seam as
  // CheckTrimmedRgn reports it): null without segments; an MbLineSegment3D between the points of a
  // pair CheckTrimmedRgn refuses; a Duplicate (InverseDuplicate) for the whole contour from its
  // start; otherwise a new contour of the pieces of the end segments (pieces shorter than
  // Math3D::paramRegion left out) and Duplicates of the whole segments between them, reversed for
  // sense < 1; null when nothing could be made.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The step of the segment at T: just below a joint (within Math3D::paramDeltaMin of its range)
  // the next segment's; a step that would pass a joint ends just past it (by Math3D::paramEpsilon).
  // Without segments (GetTMax() - GetTMin()) Math3D::paramDeltaMin.
  double Step(double T, double sag) const override;
  double DeviationStep(double T, double angle) const override;
  // The joints at the segment offsets (kind 1; the two ends kind 2 when open) and each segment's
  // own breaks within its range moved to its offset. False, info untouched, without segments.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // The union of the segments' boxes (empty ones left out).
  void CalculateGabarit(MbCube& cube) override;
  // The sum of the segments' GetMetricLength().
  double CalculateMetricLength() const override;
  // Every segment's; paramLength -1.
  void ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier) override;
  // The segments' feet as contour parameters, each appended unless params holds one within
  // GetTRegion(). Only the free ends of an open contour are extended with ext (the first segment
  // drops feet beyond its end, the last those before its start, when there are several).
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // The nearest of the segments' nearest points (the earlier segment on a tie), extended with ext
  // at the free ends only; the result is that segment's (false where an extension was cut back).
  bool NearPointProjection(const MbCartPoint3D& p, double& T, bool ext) const override;
  // The segments' pairs with contour parameters, each appended unless a pair held lies within the
  // two curves' GetTRegion() in both parameters; returns the number appended. The segments'
  // searches are one pair search: they share one pair budget and walk other once.
  int CurveIntersection(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) override;
  // The same with the segments' CurveCrossing; the pairs appended are then ordered by the
  // distance of their points (stable).
  int CurveCrossing(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) override;
  // The only segment's radius; 0 otherwise.
  double GetRadius() const override;
  // A new 2D curve, the map of the contour (or of the piece of the range, checked by
  // CheckTrimmedRgn and written back corrected) built from the segments' own GetMap: one
  // segment's map, or an MbContour of the maps (null ones left out); null without segments, for a
  // range refused, or when no map could be made.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // The sum of the segments' GetCount() (at most the largest int).
  int GetCount() const override;

  // The segment count (int32), each segment as an object pointer (written as shared), paramLength,
  // closed. Reading bounds the count by the bytes left, leaves out null segments and objects that
  // are no curve (tapeBadObject), and then recalculates paramLength and closed when any was left
  // out or the stored length is not a finite number; otherwise both are taken as stored.
  static void Read(reader& in, MbContour3D* obj);
  static void Write(writer& out, const MbContour3D* obj);

private:
  // True when holding c itself would make this contour hold itself.
  bool Refuses(MbCurve3D& c) const;
  // c itself (same) or a new duplicate, with its use count raised; null when refused.
  MbCurve3D* Take(MbCurve3D& c, bool same) const;
  // paramLength := -1 and the offsets forgotten.
  void Changed();
  // The offsets a_0 .. a_n and their running maxima, built when they are not cached.
  void CacheOffsets() const;
  // Builds them from the segment ranges; returns a_n.
  double BuildOffsets() const;
  // One correcting form of the segment at T (nothing without segments).
  template <class V>
  void OnSegment(double& T, V& v, void (MbCurve3D::*eval)(double&, V&) const) const;
  // Step or DeviationStep of the segment at T.
  double SegmentStep(double T, double value, double (MbCurve3D::*step)(double, double) const) const;
  // CurveIntersection or CurveCrossing of the segments.
  int SegmentPairs(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s,
                   int (MbCurve3D::*pairs)(MbCurve3D&, SArray<double>&, SArray<double>&));

  PArray<MbCurve3D> segments;
  mutable bool closed;
  mutable double paramLength;
  // a_0 = 0, a_1, ..., a_n (n + 1 values, empty when not cached), and reach[i] = max(a_1 .. a_(i+1)):
  // the first segment i with a_i + r_i > T is the first with reach[i] > T.
  mutable std::vector<double> starts;
  mutable std::vector<double> reach;
};
