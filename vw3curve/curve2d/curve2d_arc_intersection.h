// Intersection handlers of the table cells where both curves are ellipses, circular arcs or
// elliptic arcs (rows 6 to 8): curve1 is of the smaller row. A pair of circular curves (an ellipse
// or elliptic arc is circular when its semi-axes differ by less than Math3D::paramRegion, and is
// then taken as the circle of the mean radius) is solved in closed form by CircleCircleParam;
// any other pair goes to GenericCurveIntersection, after a coincidence test where both curves lie
// on ellipses. Contract of the table: curve2d_intersection.h. A curve of another class than its
// kind code says goes to GenericCurveIntersection.
//
// Shared rules of the circular case: each arc's parameter is mapped from its circle's, corrected
// into the arc's range and must lie strictly within its region of the range; a single point (a
// touch) is kept without touchInclude only at an end of an arc (never for two ellipses); circles
// that coincide give the ends of each arc lying on the other (BegEndCross), whatever touchInclude
// says, and nothing for two ellipses. Two non-circular curves on one ellipse (each lying along the
// other) give, with touchInclude, the ends of each lying on the other and otherwise nothing.
#pragma once

template <class T>
class SArray;
class MbCurve2D;

// An ellipse and an ellipse (cell (6,6)).
void IntersectEllipseEllipse(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// An ellipse and a circular arc (cell (6,7)).
void IntersectEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                         SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// An ellipse and an elliptic arc (cell (6,8)).
void IntersectEllipseEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                                SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// Two circular arcs (cell (7,7)).
void IntersectArcArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                     SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A circular arc and an elliptic arc (cell (7,8)).
void IntersectArcEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                            SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// Two elliptic arcs (cell (8,8)).
void IntersectEllipseArcEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                                   SArray<double>& params2, double xEpsilon, double yEpsilon,
                                   bool touchInclude);
