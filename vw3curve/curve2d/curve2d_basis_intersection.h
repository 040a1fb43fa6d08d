// Intersection handlers of the table rows of reparametrised curves (row 1) and trimmed curves
// (row 2): the basis curve is intersected again through the dispatch, into arrays of the call's
// own, and the results are carried back into the curve's parameter. The pair handlers treat both
// curves, the others only curve1 (curve2's parameters come from its own handler). A mapped
// parameter is corrected into its curve's range; a pair outside a treated curve's window is
// dropped; the rest is appended in the order the basis call found it. Contract of the table:
// curve2d_intersection.h. A curve of another class than its kind code says goes to
// GenericCurveIntersection.
#pragma once

template <class T>
class SArray;
class MbCurve2D;

// Two reparametrised curves (cell (1,1)).
void IntersectReparamReparam(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A reparametrised curve and a curve of a later row (cells (1,2) to (1,9)).
void IntersectReparamCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                           SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// Two trimmed curves (cell (2,2)); when the two bases are the same curve (IsSame), BegEndCross then
// adds the ends of each curve lying on the other.
void IntersectTrimmedTrimmed(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A trimmed curve and a curve of a later row (cells (2,3) to (2,9)); when curve1's basis is curve2
// (IsSame), BegEndCross then adds the ends of each curve lying on the other.
void IntersectTrimmedCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                           SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);
