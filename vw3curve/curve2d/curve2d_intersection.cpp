/*
 * Finds the common points of two 2D curves by dispatching on their kinds. IntersectCurvesByKind
 * turns each kind code into a row, looks up a handler in a constant table and calls it, falling
 * back to GenericCurveIntersection for an empty cell. The contour cells lead to drivers that split
 * a contour into segments and send each segment back through IntersectCurvesByKind, so a segment
 * that is itself a contour is taken apart in turn. The drivers collect each segment's results in
 * local arrays, shift them onto the contour and only then append them to the caller's arrays.
 */
#include "vw3curve/curve2d/curve2d_intersection.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/curve2d/curve2d_basis_intersection.h"
#include "vw3curve/curve2d/curve2d_generic_intersection.h"
#include "vw3curve/curve2d/curve2d_line_intersection.h"
#include "vw3curve/curve2d/curve2d_segment_intersection.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The rows returned by IntersectionKindIndex index kTable directly, so a new kind needs this size,
// that switch and the table changed together; the catch-all must stay last.
constexpr int kRows = 10;
constexpr int kOtherRow = kRows - 1;

// The rectangles overlap, touching within Math::LengthEps included.
bool RectsMeet(const MbRect& a, const MbRect& b) {
  // The added tolerance also keeps flat rectangles alive: a horizontal segment at y = 1 against a
  // box from 0 to 2 compares 1 with 1, which the strict test alone would reject.
  return std::max(a.left, b.left) < std::min(a.right, b.right) + Math::LengthEps &&
         std::max(a.bottom, b.bottom) < std::min(a.top, b.top) + Math::LengthEps;
}

MbRect Box(const MbCurve2D& curve) {
  MbRect r;
  curve.AddYourGabaritTo(r);
  return r;
}

// A segment of a contour as the drivers walk it: its range, its offset on the contour, its
// rectangle and (when first needed) its region.
struct Piece {
  const MbCurve2D* curve = nullptr;
  double tmin = 0.0;
  // Sum of the parameter lengths of the segments before this one.
  double offset = 0.0;
  // Negative means not computed yet.
  double region = -1.0;
  MbRect rect;

  // The first result is kept, so later calls must pass the same tolerances. Segments that yield no
  // pair never pay for GetTRegion.
  double Region(double xEpsilon, double yEpsilon) {
    if (region < 0.0) region = GetTRegion(*curve, xEpsilon, yEpsilon);
    return region;
  }
};

// The pieces of a contour in order, with their rectangles.
std::vector<Piece> Pieces(const MbContour& contour) {
  std::vector<Piece> pieces;
  pieces.reserve(contour.GetSegmentsCount());
  double offset = 0.0;
  for (size_t k = 0, n = contour.GetSegmentsCount(); k < n; ++k) {
    const MbCurve2D* seg = contour.GetSegment(k);
    // A skipped null segment adds nothing to the offset, so the pieces after it close up.
    if (seg == nullptr) continue;
    Piece p;
    p.curve = seg;
    p.tmin = seg->GetTMin();
    p.offset = offset;
    p.rect = Box(*seg);
    pieces.push_back(p);
    // Segments with ranges [0, 2] and [1, 4] get offsets 0 and 2, and the running total ends at 5.
    offset += seg->GetTMax() - p.tmin;
  }
  return pieces;
}

// A segment parameter s shifted onto the contour; on the last segment of a closed contour its end
// is the contour's start.
double OnContour(const MbContour& contour, const Piece& piece, bool last, double s, double region) {
  // With offset 2 and tmin 1, the segment parameter 2.5 becomes 3.5. Offsets are counted from 0,
  // so the contour's own range is taken to start there.
  double t = piece.offset + s - piece.tmin;
  // Without this the closing joint would be found at both ends of the range, and the repeat test,
  // which compares parameters, would see two different points.
  if (last && contour.IsClosed() && std::fabs(t - contour.GetTMax()) < region) t = contour.GetTMin();
  return t;
}

// The cell was chosen by kind code alone; should the cast fail, the pair goes to sampling directly
// rather than back through the table, which would choose this cell again.
void ContourCurveCell(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                      SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbContour* contour = dynamic_cast<const MbContour*>(&curve1);
  if (contour == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  ContourCurveIntersection(*contour, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

void ContourContourCell(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                        SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbContour* c1 = dynamic_cast<const MbContour*>(&curve1);
  const MbContour* c2 = dynamic_cast<const MbContour*>(&curve2);
  if (c1 == nullptr || c2 == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  ContourContourIntersection(*c1, *c2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

// The upper triangle of the table; empty cells (null) go to GenericCurveIntersection unswapped.
// The polyline, ellipse and arc rows have no handlers of their own yet.
constexpr IntersectionHandler CC = ContourContourCell, CK = ContourCurveCell;
constexpr IntersectionHandler RR = IntersectReparamReparam, RK = IntersectReparamCurve;
constexpr IntersectionHandler TT = IntersectTrimmedTrimmed, TK = IntersectTrimmedCurve;
constexpr IntersectionHandler LL = IntersectLineLine, LS = IntersectLineSegment, LK = IntersectLineCurve,
                              LE = IntersectLineEllipse, LA = IntersectLineArc, LEA = IntersectLineEllipseArc;
constexpr IntersectionHandler SS = IntersectSegmentSegment, SP = IntersectSegmentPolyline,
                              SE = IntersectSegmentEllipse, SA = IntersectSegmentArc,
                              SEA = IntersectSegmentEllipseArc, SK = IntersectSegmentCurve;
constexpr IntersectionHandler no = nullptr;

// Read only on and above the diagonal, because FindIntersectionHandler puts the smaller row first;
// a handler entered below it would never run. A segment (row 4) with a line (row 3) reads
// kTable[3][4], which is LS.
constexpr IntersectionHandler kTable[kRows][kRows] = {
    {CC, CK, CK, CK, CK, CK, CK, CK, CK, CK},  // contour
    {no, RR, RK, RK, RK, RK, RK, RK, RK, RK},  // reparametrised curve
    {no, no, TT, TK, TK, TK, TK, TK, TK, TK},  // trimmed curve
    {no, no, no, LL, LS, LK, LE, LA, LEA, LK}, // line
    {no, no, no, no, SS, SP, SE, SA, SEA, SK}, // line segment
    {no, no, no, no, no, no, no, no, no, no},  // polyline
    {no, no, no, no, no, no, no, no, no, no},  // ellipse
    {no, no, no, no, no, no, no, no, no, no},  // circular arc
    {no, no, no, no, no, no, no, no, no, no},  // elliptic arc
    {no, no, no, no, no, no, no, no, no, no},  // any other kind
};

} // namespace

void CurveCurveIntersection(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                            SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  IntersectCurvesByKind(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

void ContourCurveIntersection(const MbContour& contour, const MbCurve2D& curve, SArray<double>& params1,
                              SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const unsigned from = params1.Count();
  // A line's rectangle says nothing about where it runs: every segment is tried.
  const bool line = curve.IsA() == mt_Line;
  // For a line the empty rectangle is never looked at, since the test in the loop checks the flag
  // first.
  const MbRect rect = line ? MbRect() : Box(curve);
  const double region = GetTRegion(curve, xEpsilon, yEpsilon);
  SArray<double> local1, local2;
  Piece piece;
  for (size_t k = 0, count = contour.GetSegmentsCount(); k < count; ++k) {
    // Adds the length of the previous segment, so it must run before the piece moves on, and ahead
    // of the rectangle test so that rejected segments still count. The null check covers the first
    // pass.
    piece.offset += piece.curve != nullptr ? piece.curve->GetTMax() - piece.tmin : 0.0;
    piece.curve = contour.GetSegment(k);
    piece.tmin = piece.curve->GetTMin();
    // The piece is reused for every segment; a region left from the previous one would otherwise
    // be taken for this one.
    piece.region = -1.0;
    if (!line && !RectsMeet(Box(*piece.curve), rect)) continue;
    // Handlers append, so pairs left from the previous segment would be shifted and reported again
    // with this segment's offset.
    local1.Flush();
    local2.Flush();
    IntersectCurvesByKind(*piece.curve, curve, local1, local2, xEpsilon, yEpsilon, touchInclude);
    const bool last = k + 1 == count;
    for (unsigned i = 0, n = detail::PairCount(local1, local2); i < n; ++i) {
      const double segRegion = piece.Region(xEpsilon, yEpsilon);
      // Only the segment's parameter needs shifting; local2 already holds parameters of the whole
      // curve.
      const double t = OnContour(contour, piece, last, local1[i], segRegion);
      detail::AppendNewPair(params1, params2, from, t, segRegion, local2[i], region);
    }
  }
}

void ContourContourIntersection(const MbContour& contour1, const MbContour& contour2, SArray<double>& params1,
                                SArray<double>& params2, double xEpsilon, double yEpsilon,
                                bool touchInclude) {
  const unsigned from = params1.Count();
  // Each rectangle once per call: the inner loop meets every segment of contour1 again for every
  // segment of contour2.
  std::vector<Piece> pieces1 = Pieces(contour1), pieces2 = Pieces(contour2);
  SArray<double> local1, local2;
  for (size_t k2 = 0; k2 < pieces2.size(); ++k2) {
    // Taken by reference so that the region computed for one partner is still there for the next.
    Piece& piece2 = pieces2[k2];
    // Counted over the pieces, so null segments at the end of the contour do not hide the last
    // real one.
    const bool last2 = k2 + 1 == pieces2.size();
    for (size_t k1 = 0; k1 < pieces1.size(); ++k1) {
      Piece& piece1 = pieces1[k1];
      if (!RectsMeet(piece1.rect, piece2.rect)) continue;
      local1.Flush();
      local2.Flush();
      IntersectCurvesByKind(*piece1.curve, *piece2.curve, local1, local2, xEpsilon, yEpsilon, touchInclude);
      const bool last1 = k1 + 1 == pieces1.size();
      for (unsigned i = 0, n = detail::PairCount(local1, local2); i < n; ++i) {
        const double region1 = piece1.Region(xEpsilon, yEpsilon), region2 = piece2.Region(xEpsilon, yEpsilon);
        const double t1 = OnContour(contour1, piece1, last1, local1[i], region1);
        const double t2 = OnContour(contour2, piece2, last2, local2[i], region2);
        detail::AppendNewPair(params1, params2, from, t1, region1, t2, region2);
      }
    }
  }
}

// The row is set even when the result is false, which lets FindIntersectionHandler ignore the
// result.
bool IntersectionKindIndex(int kind, int& row) {
  switch (kind) {
  case mt_Contour:
    row = 0;
    break;
  case mt_ReparamCurve:
    row = 1;
    break;
  case mt_TrimmedCurve:
    row = 2;
    break;
  case mt_Line:
    row = 3;
    break;
  case mt_LineSegment:
    row = 4;
    break;
  case mt_Polyline:
    row = 5;
    break;
  case mt_Ellipse:
    row = 6;
    break;
  case mt_Arc:
    row = 7;
    break;
  case mt_EllipseArc:
    row = 8;
    break;
  default:
    row = kOtherRow;
    return false;
  }
  return true;
}

bool FindIntersectionHandler(const MbCurve2D& curve1, const MbCurve2D& curve2, IntersectionHandler& handler) {
  int r1 = kOtherRow, r2 = kOtherRow;
  IntersectionKindIndex(curve1.IsA(), r1);
  IntersectionKindIndex(curve2.IsA(), r2);
  // Equal rows are not swapped, so two curves of one kind keep the caller's order.
  const bool swapped = r1 > r2;
  handler = swapped ? kTable[r2][r1] : kTable[r1][r2];
  return swapped;
}

void IntersectCurvesByKind(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                           SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  IntersectionHandler handler = nullptr;
  const bool swapped = FindIntersectionHandler(curve1, curve2, handler);
  // Tested before the swap flag, which can be true for an empty cell too: an arc (7) with a
  // polyline (5) is swapped yet has no handler, and sampling takes the curves as the caller gave
  // them.
  if (handler == nullptr)
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
  else if (swapped)
    handler(curve2, curve1, params2, params1, xEpsilon, yEpsilon, touchInclude);
  else
    handler(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}
