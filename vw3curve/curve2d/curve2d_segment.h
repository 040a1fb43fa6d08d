// Pieces of 2D curves, curves through points, and small questions about 2D curves.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"

// Sorts ascending, then removes every value closer than tolerance (strictly) to the value before
// it, so that a chain of close values collapses onto its first value.
void SortArray(SArray<double>& params, double tolerance);

// A new curve over the curve from t1 to t2, along it for sense > 0 and against it otherwise, or
// null (a parameter that is not finite, an open curve and coincident parameters, an empty
// contour, a refused basis piece). On a closed curve t2 below t1 (for sense > 0) runs across the
// seam and t1 = t2 is a whole turn from t1; on an open curve the pair is first ordered to follow
// the sense, and a piece reaching beyond the range is an extended curve over a copy of the curve.
MbCurve2D* CreateCurveSegment(const MbCurve2D& curve, double t1, double t2, int sense);

// CreateCurveSegment with polyline pieces replaced by cubic splines through their points; a
// contour piece of a single segment is that segment.
MbCurve2D* CreateSmoothSegment(const MbCurve2D& curve, double t1, double t2, int sense);

// The distance tolerance near parameter t: Math3D::paramRegion, larger between the vertices of a
// polyline and the nodes of a cubic spline (seen through trimmed, offset and reparametrised kinds).
double GetDistanceEpsilon(const MbCurve2D& curve, double t);

// A new curve of the kind (polyline, Bezier, Hermite, NURBS, line segment, cubic spline; any
// other kind a polyline) through the points, or null for fewer than two. A last point on the
// first closes the curve and is removed; a cubic spline drops points that repeat.
MbCurve2D* CreatePolyCurve(SArray<MbCartPoint>& points, MbeObjType kind);

// Signed distance of the curve's centre from the line directed from p1 to p2 (positive on its
// left); 0 when p1 = p2 or the curve has no centre.
double CurveRelative(const MbCurve2D& curve, const MbCartPoint& p1, const MbCartPoint& p2);

// Signed area of the curve closed by the path end, foot of the end on the line p1 p2, foot of
// the start, start (a closed curve: its own area); positive counter-clockwise. angle goes to
// AreaSign.
double ContourRelative(const MbCurve2D& curve, const MbCartPoint& p1, const MbCartPoint& p2, double angle);
