// Independent space curves of curves lying on surfaces: the defining points of a 2D curve carried
// onto its surface and joined again as a space curve of the matching kind.
#pragma once

#include "core/containers/sarray.h"
#include "vw3curve/base/cart_point3d.h"

class MbCurve2D;
class MbCurve3D;
class MbSurface;
class MbSurfaceCurve;
class MbSurfaceIntersectionCurve;

// Two planes: the segment from the curve's start point to its end point. Otherwise the space curve
// of the half on a plane (the first first), or of the first half. New (count 0), or null.
MbCurve3D* SpaceCurveOfIntersection(const MbSurfaceIntersectionCurve& curve);
// A polyline, Bezier or Hermite 2D curve: CurveThroughPoints of its carried points (every point;
// indices 1, 4, 7, ...; indices 0, 2, 4, ...), closed as the 2D curve is. A NURBS: a space NURBS of
// its order, closedness, weights and knots over its carried control points (when that is refused,
// MakeCurve(true)). A trimmed or reparametrised 2D curve: the trimmed (sense +1 when trim2 >
// trim1, else -1) or reparametrised space curve of its basis, null when the basis gives none. Any
// other kind: MakeCurve(true) of the surface curve. New (count 0), or null.
MbCurve3D* SpaceCurveOfSurfaceCurve(const MbSurfaceCurve& curve);
// Null below 2 points; 2: the order-2 NURBS segment; not approximate: a Bezier curve through them.
// Approximate: a closed array whose last point is not its first gets the first appended (and keeps
// it on success); a NURBS of order 4 within 1e-5, else (the appended point removed) the Bezier.
MbCurve3D* CurveThroughPoints(SArray<MbCartPoint3D>& points, bool closed, bool approximate);
// Appends surface._PointOn of the 2D curve's defining points first, first + step, ... (none for
// a curve without them, or a step of 0); the growth step of out is set to the count to come,
// clamped to its 16 bits, so that it grows once.
void MapPointsOntoSurface(const MbCurve2D& curve, const MbSurface& surface, unsigned first, unsigned step,
                          SArray<MbCartPoint3D>& out);
