#pragma once
// The flat results of a hidden-line calculation: the pieces of detach curves as 2D curves of the
// view plane, grouped piece by piece into flat groups (MbDetachFlat), joined edge by edge, their
// ends snapped together at vertices, and merged into single curves where the pieces allow it.
//
// Ownership: a flat group owns its curves until it hands them to another list (then it stops
// owning them); it points at its piece without owning it. Every curve made here is new, at use
// count 0.

#include "core/containers/parray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3topo/hidden/parray_sort.h"

class MbDetachCurve;
class MbDetachVisLines3D;

class MbDetachFlat {
public:
  PArray<MbCurve2D> curves; // owning, delta 2: the group's curves in order along the edge
  MbDetachCurve* piece;     // the piece the group was made from; not owned

  explicit MbDetachFlat(MbDetachCurve* p) : curves(0, 2, true), piece(p) {}
  MbDetachFlat(const MbDetachFlat&) = delete;
  MbDetachFlat& operator=(const MbDetachFlat&) = delete;
  // Deletes the curves while the group owns them.
  ~MbDetachFlat() = default;

  // True when the group's piece is hidden (state 1).
  bool IsHidden() const;
  // Appends the curves to the target list and leaves this group empty and not owning.
  void MoveCurvesTo(PArray<MbCurve2D>& target);
};

// The 2D curves of the piece between t0 and t1, appended to target (nothing when target is null or
// no curve can be made): a straight MbLineSeg between the projected ends when a side of the edge is
// an edge-on face on a plane (the plus side when both are edge-on); otherwise the flat image of the
// space piece in the engine's placement, a contour given as its segments one by one.
void PieceToFlat(const MbDetachVisLines3D& engine, const MbDetachCurve& piece, double t0, double t1,
                 PArray<MbCurve2D>* target);

// Appends to groups one group per piece of the body's edge curves, each oriented along its edge,
// the ends that meet at a vertex snapped to one point, sorted by detach edge (address) and then by
// the piece's tmin; contiguous groups of one visibility (equal parameters) are joined into the
// first of them, a closed edge across its seam; the others stay in the list, empty. Rebuilds the
// engine's ends, sorted by CompareEnds.
void MakeFlatGroups(MbDetachVisLines3D& engine, PArraySort<MbDetachFlat>& groups);

// Moves the start (begin true) or the end of the curve onto p: only an MbNurbs (its first or last
// control point) and an MbLineSeg (keeping its other end) move; any other curve keeps its ends, and
// a non-finite point moves nothing.
void SnapCurveEnd(MbCurve2D& curve, const MbCartPoint& p, bool begin);

// One new curve replacing all curves of the list, or null: null for fewer than two curves and for
// any curve with a non-finite end or parameter. Collinear segments give one segment, arcs of one
// circle an arc or the whole circle, elliptic arcs of one ellipse an elliptic arc or the whole
// ellipse; anything else a NURBS of the curves that convert (null when none does). The list is
// not changed.
MbCurve2D* MergeCurves(const RPArray<MbCurve2D>& curves);
