// MbPolyCurve3D: the abstract base of every 3D curve defined by an ordered list of points (polyline,
// Bezier, Hermite, cubic spline, NURBS): the points, the closed flag, the cached box and metric length,
// the parameter of the last evaluation, the point-editing interface and the base stream record.
#pragma once

#include <cstdint>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/settings_cache.h"

// Data (public, read directly by the libraries built on the curves):
//   uppIndex      index of the last point, -1 without points; equal to the point count - 1 once the
//                 subclass has rebuilt itself after an edit (Rebuild)
//   pointList     the points in curve order (the control points of NURBS and Bezier curves)
//   cube          cached box; empty = not computed
//   closed        closed flag
//   metricLength  cached metric length; negative = not computed (-1 after construction and Refresh)
//   lastParam     parameter of the last evaluation, for the subclasses that cache evaluation results;
//                 -Math3D::determinantMax = none
// Every point edit ends in the subclass's Rebuild; indices out of range are clamped into it (an
// insertion beyond the last point appends). No operation reports an error.
//
// The kinds that walk for their length estimate (Bezier, Hermite and cubic spline curves) keep it
// besides (CachedLengthEvaluation): Refresh, Read and every operation that changes such a curve's
// data empty it, it is taken again when the Math3D settings differ from those it was taken with,
// copies start without it, and it is never stored.
class MbPolyCurve3D : public MbCurve3D {
public:
  int32_t uppIndex;
  SArray<MbCartPoint3D> pointList;
  MbCube cube;
  bool closed;
  mutable double metricLength;
  mutable double lastParam;

protected:
  // No points, open, caches empty.
  MbPolyCurve3D();
  explicit MbPolyCurve3D(TapeInit tag);
  // Every field, the caches included.
  MbPolyCurve3D(const MbPolyCurve3D& other);

public:
  ~MbPolyCurve3D() override;

  // ---- MbCurve3D ----------------------------------------------------------------------------
  // metricLength = -1, lastParam = -Math3D::determinantMax, the box emptied.
  void Refresh() override;
  // closed.
  bool IsClosed() const override { return closed; }
  // The cached length, computed by CalculateMetricLength when it is negative.
  double GetMetricLength() const override;
  // out = the cached box, computed by CalculateGabarit when it is empty.
  void GetGabarit(MbCube& out) override;
  // The point count.
  int GetCount() const override;
  // The interface's polyline, its storage reserved by the point count: room for 5 points per
  // point and a growth step of at least the point count.
  void CalculatePolygon(double sag, MbPolygon3D& poly) override;

  // ---- the point-curve interface, in its order ------------------------------------------------
  // A new curve of the same kind over [t1, t2] (run backwards for sense < 1), owned by the caller;
  // null when none is made.
  virtual MbCurve3D* TrimmBreak(double t1, double t2, int sense) const = 0;
  // Re-derives everything that depends on the points (knots, parameters, uppIndex) and drops the
  // caches.
  virtual void Rebuild() = 0;
  // Nothing when c equals closed; otherwise closed = c, then Rebuild.
  virtual void SetClosed(bool c);
  // Index of the point nearest to p (the first of equally near ones); -1 without points.
  virtual int GetNearPointIndex(const MbCartPoint3D& p) const;
  // Appends p, then Rebuild.
  virtual void AddPoint(const MbCartPoint3D& p);
  // Inserts p before index (a negative index counts as 0; one at or beyond the count appends),
  // then Rebuild.
  virtual void InsertPoint(int index, const MbCartPoint3D& p);
  // Removes point index (clamped into the points), then Rebuild; nothing without points.
  virtual void RemovePoint(int index);
  // Empties the points, then Rebuild.
  virtual void RemovePoints();
  // Replaces point index (clamped), then Rebuild; false, nothing changed, without points.
  virtual bool ChangePoint(int index, const MbCartPoint3D& p);
  // p = point index (clamped); p untouched without points.
  virtual void GetPoint(int index, MbCartPoint3D& p) const;
  // The point count.
  virtual int GetPointsCount() const;
  // The parameter interval [t1, t2] that point index governs.
  virtual void GetRuleInterval(int index, double& t1, double& t2) const = 0;

  // Appends a new line segment (owned by the caller) from each point to the next along the points,
  // and from the last to the first when IsClosed(); a pair of equal points (MbCartPoint3D equality)
  // gives none. Room for all the pairs is reserved first; the entries already there are kept.
  void GetLineSegments(PArray<MbCurve3D>& segments) const;

  // Base record: uppIndex, the points, metricLength, the box corners, closed (one char). The reader
  // bounds the point count by the bytes left and refuses non-finite values (tapeBadObject, no
  // points); lastParam is never read. The writer writes a length or box that is not finite as not
  // yet known (-1, the empty box), so that what it writes reads back.
  static void Read(reader& in, MbPolyCurve3D* obj);
  static void Write(writer& out, const MbPolyCurve3D* obj);

protected:
  // uppIndex from the point count.
  void SyncUppIndex() { uppIndex = int32_t(pointList.Count()) - 1; }
  // MbCurve3D::GetLengthEvaluation(), kept (see the class comment).
  double CachedLengthEvaluation() const;
  // Forgets the kept length estimate.
  void EmptyLengthEvaluation() const { lengthEvaluation_.Empty(); }

private:
  // The projections and tolerances ask for the estimate on every call: without it each walked the
  // whole curve once more.
  detail::SettingsCache lengthEvaluation_;
};
