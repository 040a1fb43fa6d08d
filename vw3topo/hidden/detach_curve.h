#pragma once
// MbDetachCurve: a parameter piece [tmin, tmax] of a detach edge's space curve, the unit whose
// visibility the calculation decides, with its projected box, hot boxes and the parameters where it
// is to be split. MbBreakPoint: one such parameter, with two flags of the splitting code and its
// detach vertex (not owned). MbDtchBinary: one end of a piece, as the lists of curve ends at the
// vertices hold it.

#include <cstdint>

#include "vw3topo/hidden/detach_edge.h"
#include "vw3topo/hidden/detach_vertex.h"
#include "vw3topo/hidden/detail/range_box.h"
#include "vw3topo/hidden/hot_rect.h"
#include "vw3topo/hidden/parray_sort.h"

class MbBreakPoint {
public:
  double t;
  bool flag0; // bit 0 of the splitting code's flags
  bool flag1; // bit 1
  MbDetachVertex* vertex;

  MbBreakPoint(MbDetachVertex* v, double tt, bool f0, bool f1) : t(tt), flag0(f0), flag1(f1), vertex(v) {}
};

class MbDetachCurve {
public:
  double tmin, tmax;
  bool forward;                    // the detach edge's orientation
  MbDetachVertex* start;           // at tmin; null when the end is at no vertex
  MbDetachVertex* finish;          // at tmax
  detail::RangeBox box;            // projected box of the piece
  int32_t state;                   // visibility state, initially the edge's
  PArraySort<MbHotRect> hotRects;  // owning, delta 1
  PArraySort<MbBreakPoint> breaks; // owning, delta 1
  MbDetachEdge* edge;              // not owned

  // tmin and tmax the smaller and the larger of t1 and t2; forward and state from the edge; empty box
  // and arrays.
  MbDetachCurve(MbDetachEdge* edge, double t1, double t2, MbDetachVertex* start, MbDetachVertex* finish);
  MbDetachCurve(const MbDetachCurve&) = delete;
  MbDetachCurve& operator=(const MbDetachCurve&) = delete;
  ~MbDetachCurve();

  // Deletes the hot boxes and break points and trims both arrays to no storage.
  void Clear();
  // The box empty again; hot boxes and break points deleted.
  void ResetBoxAndMarks();

  // Projected samples and boxes (piece_boxes.h).
  // The samples of the edge (MbDetachEdge::Samples, which the copies of an edge share), when it has
  // none: one at parameter 0 for a straight piece, else ProjectCurvePoint and ProjectCurveDerivative
  // at every parameter of SampleParams (deviateSag).
  void MakeHotCurves();
  // The hot boxes, when there are none: a straight piece one box around its projected ends, widened
  // by Math3D::constParamRegion, half span Math3D::constParamRegion + 1, on the edge's first sample;
  // otherwise, with at least two samples, the boxes of the samples FirstSampleIndex up to but not
  // including LastSampleIndex (detail::SampleBox), not owning them. Sorted by lowest x.
  void MakeHotRects();
  // When the box is empty: MakeHotRects, then the union of the hot boxes, each side widened by
  // Math3D::lengthEpsilon.
  void MakeBox();
};

// The order of pieces (the items of the lists are MbDetachCurve pointers; a and b are their
// addresses): 1 when a's edge is at the greater address (compared as whole words), -1 when at the
// smaller; for one edge 1 when a's tmin is the greater and -1 otherwise. It never answers 0, so two
// pieces of one edge with equal tmin give -1 either way; PArraySort::Sort orders by it safely.
int CompareCurveKey(const void* a, const void* b);

class MbDtchBinary {
public:
  bool begin;           // the start end of the piece when true, the finish end when false
  MbDetachCurve* curve; // not owned

  MbDtchBinary(MbDetachCurve* c, bool b) : begin(b), curve(c) {}

  // The piece's start vertex at the start end, its finish vertex at the other.
  MbDetachVertex* GetVertex() const { return begin ? curve->start : curve->finish; }
  // The edge's plus surface at the start end, its minus surface at the other.
  MbDetachSurface* GetSurface() const { return begin ? curve->edge->plus : curve->edge->minus; }
};
