// Conversions between 2D curves on a placement and curves in space, and of 2D curves into the
// kinds the mapping code handles.
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbCurve3D;
class MbPlacement3D;

// A new 3D curve (use count 0) analogous to c on pl, or null. By c's kind: a line gives an
// MbLine3D; the two segment kinds an MbLineSegment3D between the images of c's end points;
// trimmed curves and elliptic arcs an MbTrimmedCurve3D over MakeCurve3D of the basis with c's trim
// parameters (sense +1 when they ascend, else -1); a reparametrised curve an MbReparamCurve3D over
// MakeCurve3D of the basis with c's range; a contour an MbContour3D of MakeCurve3D of each segment
// (pieces that fail are left out; null when none is left); the offset kinds an MbPlaneCurve over a
// copy of c. Null for any other kind, and for wrappers whose basis gives null.
//
// Circles, ellipses and arcs give MbCircle3D, MbEllipse3D and MbArc3D; Bezier, NURBS and cubic
// spline curves MbBezier3D, MbNurbs3D and MbCubicSpline3D by their constructors from a 2D curve on
// a placement. Not in the library yet, so null today: polylines and Hermite curves.
MbCurve3D* MakeCurve3D(const MbCurve2D& c, const MbPlacement3D& pl);

// Replaces the curve behind c by one that the mapping code handles; true when it did (the curve c
// pointed to is left as it was, and stays the caller's), false, c unchanged, otherwise:
// * cosinusoids, Hermite curves, extended offset curves and cubic splines: a new MbNurbs of c over
//   c's range (false when the conversion fails);
// * polylines: the polyline's SmoothNurbs (false when null);
// * a trimmed curve: its basis converted as here (false when that fails; a NURBS basis gets the old
//   basis's range) and held by the trimmed curve in place of the old one, which changes c's curve
//   itself; c keeps pointing at it;
// * a two-point segment: a new MbLineSeg through its points;
// * a reparametrised curve: c points at its basis converted as here (a NURBS basis gets c's range),
//   or at the unconverted basis when that fails, which stays held by the reparametrised curve;
//   true;
// * any other kind, or a null c: false.
bool MapConverter(MbCurve2D*& c);

// Appends to list new curves (use count 0) that stand for c in the kinds the mapping code handles:
// c converted as by MapConverter when that succeeds; otherwise, for a contour, each segment
// converted, or duplicated when it does not convert; otherwise a Duplicate of c. c and its
// segments are never changed and nothing they hold is appended: the conversions work on
// duplicates.
void MapConverter(const MbCurve2D& c, PArray<MbCurve2D>& list);

// The flat image of c on pl's plane as the curve-building function GetFlatCurve makes it, returned
// unchanged (new, use count 0, or null).
MbCurve2D* GetMapFlat(const MbCurve3D& c, const MbPlacement3D& pl);
