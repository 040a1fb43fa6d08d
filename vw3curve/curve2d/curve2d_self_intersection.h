// Self-intersection of a 2D curve: whether and where the curve crosses itself. The curve is sampled
// along its deviation walk (a step that is not finite or does not advance ends the walk); where the
// tangent has turned by more than a right angle between two samples, the crossing of their tangent
// lines starts CurvesIntersectNewton on the curve against itself; where the chords between
// consecutive samples cross, so does the crossing of the chords (small loops whose tangent lines
// meet far from the samples). Two parameters count as a
// self-intersection when they neither coincide nor are the two ends of a closed curve (its seam),
// each within the curve's region (at least Math3D::paramNear). xEpsilon, yEpsilon are metric
// tolerances along x and y. Neither changes the curve.
#pragma once

template <class T>
class SArray;
class MbCurve2D;

// True when the curve crosses itself. Lines, circles, ellipses, trimmed lines, arcs and segments
// are false at once; a reparametrised curve answers for its basis. A contour is true when a
// segment crosses itself, when two adjacent segments meet away from their shared ends, or when
// two segments that are not adjacent meet at all (crossings by CurveCurveIntersection without
// touches).
bool IsSelfIntersect(const MbCurve2D& curve, double xEpsilon, double yEpsilon);

// Appends one pair (params1[i] < or > params2[i], the two parameters meeting) per
// self-intersection found, in the order found; a pair repeating, in both parameters within the
// region (in either order), a pair this call appended is not added again. Lines, circles, ellipses, trimmed
// lines, arcs and segments give nothing; a reparametrised curve runs on its basis, the pairs mapped to its
// own parameters; a contour is sampled as one curve. The pairs held on entry stay as they were.
void CurveSelfIntersect(const MbCurve2D& curve, SArray<double>& params1, SArray<double>& params2,
                        double xEpsilon, double yEpsilon);
