// Intersection handlers of the table row of polylines (row 5): curve1 is an MbPolyline (parameter
// m + u on piece m, from vertex m to the next). Every handler takes each piece as a straight
// segment and ends with FilterTouchPoints over the pairs it appended, which removes touches (at a
// vertex above all) unless touchInclude and, where the curves lie along each other, keeps only the
// ends. With touchInclude the windows and end tolerances on the polyline widen by
// Math3D::paramAccuracy / Math3D::paramRegion, and a crossing on the extension of the first piece
// just before its start (of the last piece just after its end) moves onto that vertex when the
// other curve passes the vertex within the tolerances. A pair repeating, in either parameter
// within its tolerance, a pair this call appended is dropped. Contract of the table:
// curve2d_intersection.h. A curve of another class than its kind code says goes to
// GenericCurveIntersection.
#pragma once

template <class T>
class SArray;
class MbCurve2D;

// Two polylines (cell (5,5)). Polylines lying along each other give, with touchInclude, the ends
// of each lying on the other and otherwise nothing. Otherwise every piece of curve1 against every
// piece of curve2 whose rectangle meets its own: the crossing of crossing pieces, and for parallel
// pieces each of their vertices found on the other polyline (only the polylines' own ends
// without touchInclude). FilterTouchPoints runs with each polyline first.
void IntersectPolylinePolyline(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                               SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A polyline and an ellipse (cell (5,6)): the roots of SegmentEllipseParam on each piece. A single
// root (a touch) is kept without touchInclude only at a vertex, or at an end of an arc.
void IntersectPolylineEllipse(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                              SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A polyline and a circular arc (cell (5,7)): as IntersectPolylineEllipse on the arc's circle, the
// roots mapped into the arc and kept within its range (widened by its GetTEpsilon).
void IntersectPolylineArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                          SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);

// A polyline and an elliptic arc (cell (5,8)): as IntersectPolylineArc on the arc's ellipse.
void IntersectPolylineEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                                 SArray<double>& params2, double xEpsilon, double yEpsilon,
                                 bool touchInclude);

// A polyline and a curve of any other kind (cell (5,9)): curve2 is sampled once along its
// deviation walk; where the tangent at a sample meets a piece's line near the piece within two
// steps, CurvesIntersectNewton refines the crossing with the piece's line.
void IntersectPolylineCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                            SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude);
