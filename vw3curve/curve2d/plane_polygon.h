// Display data of 2D curves that lie in the XY plane of a placement: the polygon of one curve
// within a sag, and the mesh of a curve or of a contour (one polygon per segment). A 2D point
// curve is drawn as a small octagon so that it stays visible.
#pragma once

class MbCurve2D;
class MatObj;
class MbPlacement3D;
class MbPolygon3D;
class MbMesh;

// Appends to polygon (not emptied first) the points of the curve from tmin to exactly tmax, taken
// by the steps of Step(curve, t, sag), each 2D point (x, y) mapped as the local point (x, y, 0)
// of place; a closed curve's polygon ends on its start point. A point curve appends the closed
// octagon of side 0.3 around its point (9 points). A step that is not finite and positive, or
// the walk's cap (detail::kMaxWalkIntervals steps), ends the walk with the point at tmax; a range
// that is not finite gives the start point alone. The polygon's capacity is trimmed to its
// count. Point-defined kinds are refreshed first (their caches dropped).
void CalculatePolygon(const MbCurve2D& curve, const MbPlacement3D& place, double sag, MbPolygon3D& polygon);

// A 2D curve (kinds 4 to 25) appends one polygon to mesh (itemType 15); a contour (kind 26) one
// polygon per segment in order (itemType 16); item becomes obj. Any other object, or a null
// argument, leaves the mesh untouched.
void CalculateMesh(MatObj* obj, const MbPlacement3D& place, double sag, MbMesh* mesh);
