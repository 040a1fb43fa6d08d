// Intersection handlers of the table row of line segments (row 4): curve1 is an MbLineSegment
// (parameter 0 at its first point, 1 at its second). Closed forms for segments and polylines, the
// conic solvers for ellipses and arcs, and a walk along any other curve with Newton refinement.
// With touchInclude the segment–segment and segment–polyline handlers widen their windows and end
// tolerances by Math3D::paramAccuracy / Math3D::paramRegion. Contract of the table:
// curve2d_intersection.h. A curve of another class than its kind code says goes to
// GenericCurveIntersection.
#pragma once

template <class T>
class SArray;
class MbCurve2D;

// Two segments (cell (4,4)): the crossing when it lies in both windows, both parameters corrected.
// Parallel segments give the ends of each lying on the other (within the tolerances), whatever
// touchInclude says, each point once: of the pairs this call appended, a later one repeating an
// earlier one in either parameter within its region is removed.
void IntersectSegmentSegment(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A segment and a polyline (cell (4,5)), piece by piece: crossings inside both (a crossing just
// before the polyline's start or after its end moved onto that vertex with touchInclude), and for a
// piece along the segment its vertices on the segment (only the polyline's first and last without
// touchInclude). Repeats of this call's pairs are dropped; then FilterTouchPoints (the polyline
// first) filters this call's pairs.
void IntersectSegmentPolyline(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                              SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A segment and an ellipse (cell (4,6)): the roots of SegmentEllipseParam in the segment's window; a
// touch without touchInclude only at an end of the segment.
void IntersectSegmentEllipse(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A segment and a circular arc (cell (4,7)): the roots on the arc's circle in both windows; a touch
// without touchInclude only at an end of either curve.
void IntersectSegmentArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                         SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A segment and an elliptic arc (cell (4,8)): as IntersectSegmentArc on the arc's ellipse.
void IntersectSegmentEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                                SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A segment and a curve of any other kind (cell (4,9)): curve2 is walked from its start; where the
// tangent at a sample meets the segment's line near the segment within two steps,
// CurvesIntersectNewton refines the point. Repeats of this call's pairs are dropped, and without
// touchInclude so are touches inside both curves. A degenerate segment gives nothing.
void IntersectSegmentCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                           SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);
