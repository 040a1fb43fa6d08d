// Intersection of two 2D curves: one entry point that picks a handler from a 10 × 10 table over
// pairs of kind rows, and the drivers that take contours apart segment by segment.
//
// Shared contract of the entry points and of every handler:
// * The results are pairs: params1[i] on the first curve and params2[i] on the second are one
//   common point. Pairs are appended in the order found, never sorted; a call that finds nothing
//   leaves the arrays as they were.
// * The pairs the arrays held on entry are never changed, removed or compared with: a handler
//   that drops repeats or touches, or empties its result when the curves coincide, does so only
//   among the pairs it appended itself. The arrays are expected to hold equally many entries; no
//   entry past the shorter one is read.
// * xEpsilon, yEpsilon are metric tolerances along x and y; each curve's parameter region is
//   GetTRegion of them. touchInclude adds touching points and the ends of coincident stretches to
//   the crossings (each handler states how it uses it).
// * None changes the curves.
#pragma once

template <class T>
class SArray;
class MbCurve2D;
class MbContour;

// A cell of the table: (curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude),
// curve1 being the curve of the smaller row and params1 its array.
using IntersectionHandler = void (*)(const MbCurve2D& curve1, const MbCurve2D& curve2,
                                     SArray<double>& params1, SArray<double>& params2, double xEpsilon,
                                     double yEpsilon, bool touchInclude);

// Appends the common points of the two curves: IntersectCurvesByKind.
void CurveCurveIntersection(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                            SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// The contour–curve driver: every segment whose rectangle meets the curve's (every segment when
// the curve is a line) is intersected with the curve, its parameters shifted onto the contour
// (params1); the closing point of a closed contour is reported at its start. A pair that repeats,
// in either parameter within the region of the segment or of the curve, a pair appended by this
// call is dropped, so a crossing at a joint is reported once.
void ContourCurveIntersection(const MbContour& contour, const MbCurve2D& curve, SArray<double>& params1,
                              SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// The contour–contour driver: every segment of contour2 (outer loop) against every segment of
// contour1 whose rectangle meets it, both parameters shifted onto their contours and repeats
// dropped as in ContourCurveIntersection. Each segment's rectangle and region are computed once per
// call.
void ContourContourIntersection(const MbContour& contour1, const MbContour& contour2, SArray<double>& params1,
                                SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// The row of a kind code (IsA) in row: 0 contour, 1 reparametrised curve, 2 trimmed curve, 3 line,
// 4 line segment, 5 polyline, 6 ellipse, 7 circular arc, 8 elliptic arc, 9 every other kind (the
// circle, the trimmed line, the point-defined kinds, ...). True when the kind has a row of its own
// (false for row 9).
bool IntersectionKindIndex(int kind, int& row);

// The cell for the pair: the handler of table[min row][max row] in handler, null for an empty
// cell. True when the pair must be swapped for the handler (the first curve's row is the larger).
bool FindIntersectionHandler(const MbCurve2D& curve1, const MbCurve2D& curve2, IntersectionHandler& handler);

// The dispatch: a filled cell is called with the curves in the table's order, each array
// travelling with its curve (so the results land in the caller's order); an empty cell calls
// GenericCurveIntersection in the caller's order.
void IntersectCurvesByKind(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                           SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);
