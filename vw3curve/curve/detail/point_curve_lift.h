#pragma once
// The space forms of the point-defined 2D curves, which the curve layer needs (MakeCurve3D) but
// cannot build: their classes are the free-form layer's, where this is defined
// (vw3curve/freeform/curve_lift.cpp).

class MbCurve2D;
class MbCurve3D;
class MbPlacement3D;

namespace detail {

// A new space curve (use count 0) of the point-defined 2D curve c on pl: a Bezier curve gives an
// MbBezier3D, a NURBS an MbNurbs3D, a cubic spline an MbCubicSpline3D, a polyline an MbPolyline3D,
// a Hermite curve an MbHermit3D, each by its class's constructor from a 2D curve and a placement;
// null for any other kind.
MbCurve3D* LiftPointCurve(const MbCurve2D& c, const MbPlacement3D& pl);

} // namespace detail
