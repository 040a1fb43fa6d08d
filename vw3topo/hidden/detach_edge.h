#pragma once
// MbDetachCurve2D: the curves of a detach edge in the parameter planes of its two faces, with the
// range boxes and hot boxes the curve sampling fills for each. MbDetachEdge: an ordinary edge, a
// smooth seam edge or an outline of a face in a hidden-line calculation.
//
// Ownership: a detach edge owns its MbDetachCurve2D and its hot curves and holds its space curve by
// its use count; the 2D curves are held by theirs (a copy shares them). A copy has no hot curves of
// its own: it uses those of the edge it was copied from, which outlives it. The curve edge or face, the
// view transform and the two detach surfaces are only pointed at.

#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/crossing_budget.h"
#include "vw3topo/hidden/detach_matrix.h"
#include "vw3topo/hidden/detach_surface.h"
#include "vw3topo/hidden/detail/range_box.h"
#include "vw3topo/hidden/hot_rect.h"
#include "vw3topo/hidden/parray_sort.h"
#include "vw3topo/topology/curve_edge.h"

class MbDetachCurve2D {
public:
  detail::RangeBox plusBox;
  PArraySort<MbHotRect> plusHotRects; // owning, delta 1
  detail::RangeBox minusBox;
  PArraySort<MbHotRect> minusHotRects; // owning, delta 1
  MbCurve2D* plusCurve;                // counted; may be null
  MbCurve2D* minusCurve;               // counted; may be null

  // The edge's images on its plus and minus faces, on the edge curve's own parameter. A surface
  // intersection curve (type code 37): ChooseCurvePlus on each face's surface by the face's sense and
  // the edge's sense, reversed for the minus face. Another curve: on a face whose surface (or its
  // basis) carries it as a surface curve, that curve's own 2D curve (shared); else the GetPrj image
  // on the face surface's basis of the exact space form a surface curve makes (MakeCurve), or of the
  // curve itself, kept when it covers the curve's parameter range and lies on the curve at its ends
  // and middle (within Math3D::metricPrecision for the exact form, Math3D::metricNear times one plus
  // the curve's length evaluation for the sampled one). No curve for a side without a face or where
  // the image fails.
  explicit MbDetachCurve2D(const MbCurveEdge& edge);
  // plusCurve the outline's 2D curve, a 2D polyline replaced by a new Bézier curve through its points
  // (closed as it is); no minus curve.
  explicit MbDetachCurve2D(const MbSurfaceCurve& outline);
  // The boxes copied, the curves shared, no hot boxes.
  MbDetachCurve2D(const MbDetachCurve2D& other);
  MbDetachCurve2D& operator=(const MbDetachCurve2D&) = delete;
  // Releases both curves, then deletes the hot boxes.
  ~MbDetachCurve2D();

  // SampleCurve2D (curve_sampling.h) of the plus curve into plusHotRects and plusBox, then of the
  // minus curve into the minus ones; a missing curve is skipped. Boxes are made once.
  void MakeHotRects();
  // The crossings of this record's plus curve (plus true) or minus curve (plus false) with the
  // other record's plus curve, appended pairwise to ta and tb (IntersectSampledCurves). Both records
  // are sampled first; nothing when a curve is missing or the two curve boxes do not overlap, or
  // when the budget given is spent (which the sweep draws from, IntersectSampledCurves).
  void IntersectWith(SArray<double>& ta, MbDetachCurve2D& other, SArray<double>& tb, bool plus,
                     MbCrossingBudget* budget = nullptr);

private:
  void Hold(MbCurve2D*& slot, MbCurve2D* c);
};

class MbDetachEdge {
public:
  void* item;                       // the MbCurveEdge (ordinary and seam edges) or the MbFace (outlines)
  MbDetachMatrix* matrix;           // its solid's view transform
  int32_t state;                    // initial visibility state of its pieces
  PArraySort<MbHotCurve> hotCurves; // owning, delta 1; empty while the edge shares another's
  bool orientation;                 // the curve's orientation as this view sees it
  bool smooth;                      // a smooth edge
  bool outline;                     // an outline of a face
  MbCurve3D* curve;                 // counted; null for seam edges (and when an outline gives none)
  MbDetachCurve2D* curves2D;        // owned
  MbDetachSurface* plus;
  MbDetachSurface* minus;
  // The edge whose samples this one uses (the one it was copied from), or null for its own; not
  // owned, and it outlives this edge.
  MbDetachEdge* samplesOf;

  // An ordinary edge: the edge's space curve (counted), smooth as the edge is, orientation the edge's
  // sense exclusive-or the view's mirroring, the state of InitialEdgeState (detach_body.h) from the
  // two surfaces' flags and hot places, the 2D curves from the edge.
  MbDetachEdge(MbDetachMatrix* matrix, MbCurveEdge* edge, MbDetachSurface* plus, MbDetachSurface* minus);
  // A smooth seam edge: as above without a space curve, smooth clear, state 0.
  MbDetachEdge(MbCurveEdge* edge, MbDetachSurface* plus, MbDetachSurface* minus, MbDetachMatrix* matrix);
  // An outline of the surface's face: state 4, orientation and outline set, smooth clear, the space
  // curve MakeCurve(true) of the outline (counted; null when it makes none), the 2D curve from the
  // outline, the surface on both sides.
  MbDetachEdge(MbDetachMatrix* matrix, const MbSurfaceCurve& outline, MbDetachSurface* surface);
  // The same item, view, state, flags and sides; the space curve shared; a copy of the 2D curves when
  // the other has them; no hot curves of its own: the copy samples its curve as the other does, so
  // it uses the other's samples (or those the other uses), which one walk makes for all of them.
  MbDetachEdge(const MbDetachEdge& other);
  MbDetachEdge& operator=(const MbDetachEdge&) = delete;
  // Deletes the 2D curves, releases the space curve, deletes the hot curves.
  ~MbDetachEdge();

  // The samples of the space curve: its own hot curves, or those of the edge it shares them with.
  PArraySort<MbHotCurve>& Samples() { return samplesOf != nullptr ? samplesOf->hotCurves : hotCurves; }
  const PArraySort<MbHotCurve>& Samples() const {
    return samplesOf != nullptr ? samplesOf->hotCurves : hotCurves;
  }

  MbCurveEdge* GetEdge() const { return outline ? nullptr : static_cast<MbCurveEdge*>(item); }
  MbFace* GetFace() const { return outline ? static_cast<MbFace*>(item) : nullptr; }
};
