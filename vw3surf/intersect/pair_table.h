// The exact route of a surface pair: the kinds of elementary, swept and blend surfaces mapped to
// the rows of a table of closed-form pair handlers, the dispatcher that asks the handler of a pair
// and brings its curves into both parameter domains (domain_moves.h), and the contact curve of a
// chamfer or fillet taken as its intersection with a support surface.
//
// A handler follows the pair routine contract of elementary_pairs.h, with the table's order: the
// surface of the lower index first. The dispatcher hands each list and each sense on with its own
// surface and the orientation unchanged, whichever order the table asks for. Status of the
// dispatcher: -1 no result; 0 exact curves; 1 when the first curve of either list is a 2D polyline
// (the build types of the intersection curve).
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbSurface;
class MbSmoothSurface;

// (surface1, sense1, curves1, surface2, sense2, curves2, orientation) -> recognised.
using ElementaryPairHandler = bool (*)(const MbSurface&, bool, PArray<MbCurve2D>&, const MbSurface&, bool,
                                       PArray<MbCurve2D>&, int);

// The number of rows (and columns) of the pair table; an index of that value marks "no row".
constexpr int elementaryPairKinds = 14;

// The row of a type code: plane 0, cone 1, cylinder 2, sphere 3, torus 4, extrusion 5, revolution
// 6, evolution 7, exaction 8, ruled 9, sector 10, lofted 11, chamfer 12, fillet 13. Any other code
// (spline, offset, curve-bounded, blended edge and every non-surface code): false, index 15.
bool ElementaryPairIndex(int typeCode, int& index);

// The handler of the table cell [row][column], read only with row <= column; null for an empty
// cell or an index out of the table.
ElementaryPairHandler ElementaryPairTable(int row, int column);

// handler := the cell of the kinds of s1 and s2 (IsA of the arguments themselves), null when either
// kind has no row or the cell is empty. True (swapped) when s1's index is greater than s2's: the
// cell is then read at [s2's][s1's]. Equal indices are not swapped.
bool FindElementaryPair(const MbSurface& s1, const MbSurface& s2, ElementaryPairHandler& handler);

// The exact intersection of s1 and s2: curves1 receives curves in s1's parameter plane, curves2 in
// s2's, appended (the lists are never emptied). status := -1, then the handler of the kinds of
// GetSurface() of each runs in table order; when it answers, status 0 and, unless curves1 is empty,
// the curves are moved into s1's domain, then s2's (MoveCurvesInto), and status 1 when the first
// curve of either list is a polyline; true. Otherwise (no handler, or it declined, its appends
// left in place) a chamfer or fillet among the bases is met by its contact curves
// (SmoothBoundIntersection, s1's blend first), whose curves are not moved; that answer is the
// result.
bool ElementarySurfacesIntersection(const MbSurface& s1, const MbSurface& s2, bool sense1, bool sense2,
                                    int orientation, PArray<MbCurve2D>& curves1, PArray<MbCurve2D>& curves2,
                                    int& status);

// For each contact curve of blend (the first, then the second) whose support surface maps into
// other's parameters (GetMatrixToSurface, the matrix carried over from one test to the next and
// never reset): the blend's border on that side (GetBound) to blendCurves, a duplicate of the
// contact curve's 2D curve mapped into other's parameters to otherCurves, status 0. True when a
// contact curve was met; both may be.
bool SmoothBoundIntersection(const MbSmoothSurface& blend, const MbSurface& other,
                             PArray<MbCurve2D>& blendCurves, PArray<MbCurve2D>& otherCurves, int& status);

namespace detail {

// Test hook: cell [row][column] answers handler instead of its own while handler is not null
// (null restores the table). Returns the override it replaces. Not for use outside tests: the
// overrides are shared by every thread.
ElementaryPairHandler OverrideElementaryPair(int row, int column, ElementaryPairHandler handler);

} // namespace detail
