#pragma once
// MbPolyCurve: common base of the point-defined 2D curves (polyline, Bézier, Hermite, cubic spline,
// NURBS). Holds the defining points, the closed flag and the cached box and length.
//
// The fields are public: callers edit the points, the upper index and the closed flag directly and
// then call Rebuild, which re-derives what each kind builds from them. uppIndex is the index of the
// last point (−1 when there is none); metricLength −100 means not computed.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/curve/curve.h"

namespace detail {
class ProjectionSampling;
}

class MbPolyCurve : public MbCurve2D {
public:
  int32_t uppIndex;              // index of the last point, −1 when empty
  SArray<MbCartPoint> pointList; // the defining points
  bool closed;
  mutable MbRect rect;         // cached box; empty = not computed
  mutable double metricLength; // cached length; −100 = not computed

protected:
  MbPolyCurve();
  explicit MbPolyCurve(TapeInit init);
  MbPolyCurve(const MbPolyCurve& other);
  MbPolyCurve& operator=(const MbPolyCurve& other);

public:
  ~MbPolyCurve() override;

  // Re-derives the kind's data from the points (counts, parameters, knots, slopes) and drops the
  // caches. Every editing member ends with it.
  virtual void Rebuild() = 0;

  bool IsClosed() const override { return closed; }
  void Refresh() override;
  double GetMetricLength() const override;
  void AddYourGabaritTo(MbRect& r) const override;
  void CalculateGabarit(MbRect& r) const override;
  // The projection of MbCurve2D, from a sampling of the curve kept until the next Refresh.
  bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const override;
  // The answer of MbCurve2D (a walk over the whole curve), kept like the projection sampling: until
  // the next Refresh or change of parametrisation or place.
  bool IsStraight() const override;

  int GetPointsCount() const override { return int(pointList.Count()); }
  // Copies point index into p; false (p unchanged) for an index out of range.
  bool GetPoint(int index, MbCartPoint& p) const;
  // Replaces point index and rebuilds; false (nothing changed) for an index out of range.
  bool ChangePoint(int index, const MbCartPoint& p) override;
  // Replaces pole index (a vertex, a control point; a node of the kinds that store handles or
  // tangents beside their nodes) and rebuilds; false (nothing changed) for an index out of range.
  virtual bool ChangePole(int index, const MbCartPoint& p) { return ChangePoint(index, p); }
  // Inserts p before index (a negative index counts as 0, one beyond the last appends), then Rebuild.
  virtual void InsertPoint(int index, const MbCartPoint& p);
  // Appends p, then Rebuild.
  virtual void AddPoint(const MbCartPoint& p);
  // Removes point index (nothing for an index out of range), then Rebuild.
  virtual void RemovePoint(int index);
  // Sets the closed flag and rebuilds when it changes.
  virtual void SetClosed(bool cls);
  // Index of the nearest point (the first of equals), −1 when there are none.
  int GetNearPointIndex(const MbCartPoint& p) const;

  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;

  // Base record: uppIndex, the points, closed. Readers bound the count by the bytes left; a point
  // that is not finite leaves no points and tapeBadObject.
  static void Read(reader& in, MbPolyCurve* obj);
  static void Write(writer& out, const MbPolyCurve* obj);

protected:
  // uppIndex from the point count.
  void SyncUppIndex() { uppIndex = int32_t(pointList.Count()) - 1; }
  // Point i, or (0, 0) when there is none: evaluation never indexes missing data.
  MbCartPoint SafePoint(int i) const {
    unsigned n = pointList.Count();
    if (n == 0) return MbCartPoint();
    if (i < 0) i = 0;
    if (unsigned(i) >= n) i = int(n) - 1;
    return pointList[unsigned(i)];
  }
  // Evaluation without the data it needs: the first point (or the origin), zero derivatives (null
  // outputs skipped).
  void EvaluateDegenerate(MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const;
  // Drops the projection sampling: for the changes of parametrisation or place that keep the
  // other caches (Inverse, Move) and so do not call Refresh.
  void DropProjection() const;
  // Same closed flag and the same points, exactly.
  bool SamePoints(const MbPolyCurve& other) const;
  // The range of the piece Trimmed(t1, t2, sense) takes: an open curve the pair in either order, a
  // closed one read in the direction of travel (from t1 for sense > 0, from t2 otherwise), then
  // checked by CheckTrimmedRgn over [GetTMin(), GetTMax()] into [a, b] with its whole and seam
  // flags. False when the range is rejected.
  bool TrimmedRange(double t1, double t2, int sense, double& a, double& b, bool& whole, bool& seam) const;

private:
  // The projection sampling of the current shape; null = not built. Neither copied nor assigned.
  mutable std::unique_ptr<detail::ProjectionSampling> projection;
  // IsStraight's answer: -1 not known, else 0 or 1. Neither copied nor assigned.
  mutable int straightness = -1;
};
