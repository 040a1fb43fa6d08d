// Intersection handlers of the table row of lines (row 3): curve1 is an MbLine, whose parameters
// are never bounded. Closed forms for lines and segments, the conic solvers for ellipses and arcs,
// and a walk along any other curve with Newton refinement. Contract of the table:
// curve2d_intersection.h. A curve of another class than its kind code says goes to
// GenericCurveIntersection.
#pragma once

template <class T>
class SArray;
class MbCurve2D;

// Two lines (cell (3,3)): their crossing; parallel lines, coincident or not, give nothing whatever
// touchInclude says. The tolerances are not used.
void IntersectLineLine(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                       SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A line and a line segment (cell (3,4)): the crossing when it lies in the segment's window, the
// segment parameter corrected (snapped to 0 or 1 within its region). A parallel segment gives
// nothing, or with touchInclude its ends lying on the line (start first).
void IntersectLineSegment(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                          SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A line and an ellipse (cell (3,6)): both roots of SegmentEllipseParam; a touch only with
// touchInclude.
void IntersectLineEllipse(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                          SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A line and a circular arc (cell (3,7)): the roots on the arc's circle that map into the arc's
// window; a touch without touchInclude only at an end of the arc.
void IntersectLineArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                      SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A line and an elliptic arc (cell (3,8)): as IntersectLineArc on the arc's ellipse.
void IntersectLineEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A line and a polyline or a curve of any other kind (cells (3,5), (3,9)): curve2 is walked from its
// start (compared first with a point one step before it) to its end; where it changes sides of the
// line or comes near it, CurvesIntersectNewton refines the point, and where it changes sides the
// sample before as well. A pair repeating one appended by this call in either parameter is
// dropped. Touches that converge are kept: touchInclude is not used.
void IntersectLineCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                        SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);
