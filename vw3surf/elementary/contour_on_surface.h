// A curve given by a 2D contour in the parameter plane of a surface (its carrier): the point at t
// is the carrier's point at the (u, v) the contour gives at t. Type code 33.
#pragma once

#include <vector>

#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/curve/curve3d.h"

class MbSurface;
class MbSurfaceCurve;
class MbMatrix;
class MbRect;
class MbVector3D;
class MbCartPoint;
template <class T>
class SArray;

// The carrier and the contour are held by use counts and never null once made: an object made
// for the stream holds neither until its record is read, and the reader gives it stand-ins (an
// empty spline surface, an empty contour) for what the record lacks or gives wrongly (tapeBadObject
// set): a missing one, or a carrier that is not one (a curve-bounded surface whose GetSurface()
// does not lead to its basis: it may hold this contour). A contour without segments answers thus:
// FindSegment −1, DistanceToPoint 1e150, false from the projections and conversions; its
// evaluations leave the outputs unchanged.
//
// The segment search runs on a prefix sum of the segment spans (reach[i] = the sum of the spans of
// segments 0..i), cached with each segment's rectangle (which lets DistanceToBorder skip segments
// that cannot be nearer) at the first use after CalculateParamLength, which sets the contour's own
// data and empties the cache. A change to the shared contour made by another holder reaches the
// cache at the next Refresh; a change of the segment count is noticed by the search itself.
class MbContourOnSurface : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // The carrier s.GetSurface(); the contour c itself (same) or its Duplicate; CalculateParamLength.
  MbContourOnSurface(const MbSurface& s, const MbContour& c, bool same);
  // The border rectangle of s's limits: counterclockwise for sense > 0, clockwise otherwise; closed.
  MbContourOnSurface(const MbSurface& s, int sense);
  // An empty contour on s.GetSurface(); nothing recomputed.
  explicit MbContourOnSurface(const MbSurface& s);
  // The other's carrier shared, its contour duplicated; CalculateParamLength.
  MbContourOnSurface(const MbContourOnSurface& other);
  // The object of the stream: no carrier and no contour until Read gives them.
  explicit MbContourOnSurface(TapeInit tag);
  ~MbContourOnSurface() override;
  MbContourOnSurface& operator=(const MbContourOnSurface&) = delete;

  // ---- own operations -----------------------------------------------------------------------
  bool SetCurveEqual(const GeometricItem& other);
  bool IsCurveEqual(const GeometricItem& other) const;
  // The segment of t (t corrected: clamped on an open contour, shifted by whole periods on a
  // closed one) and the segment parameter s. A joint belongs to the later segment, tmax to the
  // last one. −1 and s = 0 without segments or for a t that is no number.
  int FindSegment(double& t, double& s) const;
  // Corner k: the start of segment k (cyclic on a closed contour; on an open one n is the end of
  // the last segment); nothing written without segments.
  void FindCorner(int k, MbCartPoint& p) const;
  void FindCorner(int k, MbCartPoint3D& p) const;
  int GetSegmentsCount() const { return static_cast<int>(contour->GetSegmentsCount()); }
  const MbCurve2D* GetSegment(int i) const {
    return i < 0 ? nullptr : contour->GetSegment(static_cast<size_t>(i));
  }
  void AddSegment(MbCurve2D& c);
  void AddSegment(MbCurve2D& c, double t1, double t2, int sense);
  void AddSegment(MbSurfaceCurve& c);
  void AddSegment(MbSurfaceCurve& c, double t1, double t2, int sense);
  void NormalizeOrientation();
  void ChangeContour(MbContour& c);
  // The carrier's _Normal under the point at t; nothing without segments.
  void SurfaceNormal(double t, MbVector3D& n) const;
  void GetSurfacePar(double& t, double& u, double& v) const;
  const MbSurface& GetSurface() const { return *surface; }
  const MbContour& GetContour() const { return *contour; }
  MbContour& SetContour() { return *contour; }
  // The area cache (0: not computed).
  double GetAreaCache() const { return area; }

  // ---- queries in the parameter plane --------------------------------------------------------
  // Classification answers −1 outside, 0 on the border, +1 inside; the answer follows the sign
  // of the contour's area, so a clockwise contour (a hole) classifies its own inside as +1 too.

  // Appends the crossings of the contour with the line v = const as points (u, v), each crossing
  // once (a vertex, the closing point of a closed contour), then sorts the WHOLE array by u,
  // points that were in it before the call included: callers append contour after contour into
  // one array and take its points two by two as the intervals inside. Equal u keep their order.
  // A touching line is kept when met before any other crossing of this call and dropped after
  // one. Nothing appended and the array left unsorted when the contour's rectangle does not
  // reach the line.
  void GetUPairs(double v, SArray<MbCartPoint>& pairs) const;
  // The same for the line u = const, sorted by v.
  void GetVPairs(double u, SArray<MbCartPoint>& pairs) const;
  // The signed area in the parameter plane (positive counterclockwise); 0 for an open contour.
  // Cached until a change made through this class (a cache below Math3D::paramEpsilon in
  // magnitude is recomputed, so a contour of area 0 is recomputed each time).
  double Area() const;
  // −1 for a point outside the contour's rectangle grown by Math3D::paramAccuracy (every point
  // when there are no segments); otherwise 0 within the carrier's larger region of the border,
  // else the sign of DistanceToBorder.
  int PointClassification(const MbCartPoint& p) const;
  // The distance of p to the contour, positive inside (the sign follows the area); 0 within the
  // carrier's larger region of it; unsigned for an open contour; 1e300 when no segment could be
  // measured. Near a corner the side is judged by the mean of the two edges' normals (taken
  // farther from a cusp); a tie between two sides is settled by rays.
  double DistanceToBorder(const MbCartPoint& p) const;
  // Where other lies against this contour: 0 when crossings is set and they cross; else the
  // first non-zero PointClassification of two probes per segment of other; 0 when every probe
  // lies on the border; −1 when other has no segments.
  int ContourClassification(MbContourOnSurface& other, bool crossings) const;
  // The crossings with a 2D curve (with the curve of a surface curve, whose surface is not
  // compared; with another contour), appended to params1 (on this contour) and params2 (on the
  // other) as the 2D intersection drivers give them with the carrier's epsilons; the arrays are
  // not emptied. The answer is the count of params1 after the call.
  int SegmentIntersection(MbCurve2D& curve, SArray<double>& params1, SArray<double>& params2) const;
  int SurfaceCurveIntersection(MbSurfaceCurve& curve, SArray<double>& params1, SArray<double>& params2) const;
  int ContourOnSurfaceIntersection(MbContourOnSurface& other, SArray<double>& params1,
                                   SArray<double>& params2) const;
  // Appends the polygon of the contour walked by this object's own steps (DeviationStep with sag
  // as the angle for mode > 0, Step with the sag otherwise), from GetTMin on, leaving out the
  // point at GetTMax; answers twice the signed area of the closed polygon. The walk is bounded and
  // a step that does not move ends it at GetTMax. Nothing appended without segments (answer 0).
  double CreatePoly(double sag, int mode, SArray<MbCartPoint>& poly) const;

  static void Read(reader& in, MbContourOnSurface* obj);
  static void Write(writer& out, const MbContourOnSurface* obj);

  // ---- virtual operations added ---------------------------------------------------------------
  virtual void CalculateParamLength() const;
  virtual void CalculateUVLimits(MbRect& r);
  virtual bool ChangeCarrierBorne(MbSurface& oldSurface, MbSurface& replacement, MbMatrix& m);
  virtual bool ChangeSurface(MbSurface& s);

  // ---- GeometricItem and MbCurve3D ------------------------------------------------------------
  int IsA() const override;
  MbContourOnSurface* Duplicate() const override;
  MbCurve3D* CurveDuplicate() const override;
  bool IsSame(const GeometricItem& other) const override;
  bool IsEqual(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override;
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  bool Scale(double sx, double sy, double sz, double& factor) override;
  void Refresh() override;
  void Inverse() override;
  double GetTMin() const override;
  double GetTMax() const override;
  bool IsClosed() const override;
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  bool GetBreakInfo(MbBreakInfo& info) const override;
  void CalculateGabarit(MbCube& cube) override;
  double CalculateMetricLength() const override;
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  bool IsPlanar() const override;
  // One polygon per segment from its temporary surface curve; item this curve, type mit_Contour3D.
  void CalculateMesh(double sag, MbMesh& mesh) override;
  // The GetMap of a temporary 3D contour of the segments' surface curves.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  void ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier) override;
  void PointProjection(const MbCartPoint3D& p, SArray<double>& ts, bool ext) const override;
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;

protected:
  // The segment a sag step at t walks on and the segment parameter s: the next segment when t lies
  // at the very end of one that has a successor; null (s = 0) without segments.
  const MbCurve2D* StepSegment(double t, double& s) const;
  // The record's reading; with planeOnly a carrier that is not a plane is refused like a missing
  // one (tapeBadObject set; what obj held is kept, an object of the stream is given a stand-in, a
  // plane with planeOnly), and so is a contour reaching beyond the stored magnitude (1e100) in
  // either parameter. The contour's box, taken once, serves the check and SetParamLength.
  static void ReadRecord(reader& in, MbContourOnSurface* obj, bool planeOnly);
  // GetUPairs (alongU, the line v = value) and GetVPairs (the line u = value).
  void Pairs(bool alongU, double value, SArray<MbCartPoint>& pairs) const;
  // The contour parameter of segment i's start (the sum of the spans before it).
  double Offset(int i) const;
  // Rebuilds reach when it does not match the segments.
  void CheckReach() const;
  // CalculateParamLength with the union of the segments' rectangles already known.
  void SetParamLength(const MbRect& box) const;
  // The chain rule at (u, v) with the 2D derivatives d1 (d2, d3).
  void Chain1(const MbCartPoint& uv, const MbVector& d1, MbVector3D& d) const;
  void Chain2(const MbCartPoint& uv, const MbVector& d1, const MbVector& d2, MbVector3D& d) const;
  void Chain3(const MbCartPoint& uv, const MbVector& d1, const MbVector& d2, const MbVector& d3,
              MbVector3D& d) const;

  MbSurface* surface;
  MbContour* contour;
  mutable double area;
  mutable std::vector<double> reach;
  // Each segment's rectangle, cached with reach.
  mutable std::vector<MbRect> rects;
};
