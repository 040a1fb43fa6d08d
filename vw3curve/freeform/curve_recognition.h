// Curve-building functions: recognition of lines, points and circles in point sets and curves, the
// map of space points into a placement's plane, the unwrapping of trimmed and reparametrised curves,
// flat images of space curves, a 2D cubic spline through points, and the least-squares approximation
// of a point chain by a NURBS curve. The curves returned are new objects owned by the caller.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"

class MbBezier;
class MbCubicSpline;
class MbCurve2D;
class MbCurve3D;
class MbMatrix3D;
class MbNurbs3D;
class MbPlacement3D;

// Appends to points2D the x and y of points first .. last (first raised to 0, last lowered to the
// last index) transformed by matrix as row vectors (GetMatrixInto of a placement gives the local
// coordinates in its plane).
void Transform3DTo2D(int first, int last, const SArray<MbCartPoint3D>& points, const MbMatrix3D& matrix,
                     SArray<MbCartPoint>& points2D);

// The points lie on one line: false for fewer than two, true for two; otherwise false when the chord
// v from the first to the last point is shorter than Math3D::constParamEpsilon, and true when every
// step between neighbours has |v x step| <= Math3D::constParamEpsilon |v|^2.
bool IsPointOnLine(const SArray<MbCartPoint3D>& points);
// The same for the space points (x, y, t) of the points and their parameters (equal counts, at least
// two; two give true), with the tolerance max(relTol |v|^2, absTol): the parameters must grow in
// proportion to the distance along the line too.
bool IsPointOnLine(const SArray<MbCartPoint>& points, const SArray<double>& params, double relTol,
                   double absTol);
// All points coincide: fewer than two points, or the diagonal of their box below Math3D::paramRegion.
bool IsPointConfluent(const SArray<MbCartPoint3D>& points);

// A new MbCircle (closed) or counter-clockwise MbArc through the points, or null: at least three
// points, the circle through the first, the middle (index n/2) and the last one (radius within
// [Math3D::paramEpsilon, Math3D::lengthMax]), every interior point within Math3D::paramRegion times
// the width plus height of the points' box of it, one sense of travel, an arc of 0.1 radian or more.
MbCurve2D* CreateCircle2D(const SArray<MbCartPoint>& points, bool closed);
// The image in place's plane of an order-3 NURBS of three control points that is a circular arc: equal
// legs (within Math3D::lengthEpsilon, relative above length 1) and the middle weight w1 / sqrt(w0 w2)
// equal to the cosine of the angle between leg and chord (within Math3D::paramRegion): the 2D map of
// that space arc; a new MbLineSegment when the middle point lies on the chord; otherwise null.
MbCurve2D* CreateCircle2D(const MbNurbs3D& nurbs, const MbPlacement3D& place);
// The first form applied to the node points of the Bezier curve (indices 1, 4, 7, ...) and its
// closed flag.
MbCurve2D* CreateCircle2D(const MbBezier& bezier);

// The curve, or the basis reached through trimmed and reparametrised curves, when its kind (IsA) is
// type; null otherwise.
const MbCurve2D* GetCurveType(const MbCurve2D& curve, unsigned int type);
const MbCurve3D* GetCurveType(const MbCurve3D& curve, unsigned int type);

// The curve's map onto place's plane (GetMap with Math3D::deviateSag) with a line segment replaced by
// an MbLineSeg and an extended offset curve by its NURBS form (null when that is degenerate); null when
// the curve has no map.
MbCurve2D* GetFlatCurve(const MbCurve3D& curve, const MbPlacement3D& place);

// A new open MbCubicSpline through the points on chord-length parameters mapped onto [t1, t2]; points
// closer than Math3D::paramEpsilon to their neighbour are removed from points first. Null for fewer
// than two points or when the spline refuses them.
MbCubicSpline* CreateSpline(SArray<MbCartPoint>& points, double t1, double t2);

// Least-squares NURBS of the order (2 when outside [2, 20]) through the points: chord-length
// parameters on [0, 1], s = n/4 + 1, s + 1, ... spans up to n - order (uniform in the point sequence;
// the set is closed, s points used cyclically, when its first and last points are equal), the end
// points of an open set weighted 1e12. The first fit whose points lie within tol of the points is
// taken, else the last fit. False, nurbs unchanged, when no span count fits (n - order < n/4 + 1) or
// no fit could be built.
bool CreateApproximateNurbs3D(SArray<MbCartPoint3D>& points, double tol, int order, MbNurbs3D& nurbs);
