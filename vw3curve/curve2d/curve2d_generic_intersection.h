// The intersection of two 2D curves of any kinds by sampling and Newton refinement: the handler of
// the cells of the intersection table that have no handler of their own, and the last resort of
// the handlers that meet a pair without a formula.
#pragma once

template <class T>
class SArray;
class MbCurve2D;

// Appends the common points of the two curves in pairs (curve1's parameter to params1, curve2's to
// params2), in the order found. Both curves are sampled along their deviation walks; where the
// tangent lines at a sample of each meet within two steps on both curves, CurvesIntersectNewton
// refines the pair. A refined pair is corrected into the ranges and dropped when it repeats, in
// either parameter within its region, a pair appended by this call; without touchInclude a touch
// (parallel tangents) is kept only at an end of an open curve. When more than five pairs were found
// and one curve lies along the other, the pairs of this call are removed again and, with
// touchInclude, the ends of each curve lying on the other are appended (BegEndCross). The pairs
// held on entry are neither compared nor changed.
void GenericCurveIntersection(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                              SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);
