// Steps the exact spline forms of the cylinder, cone and sphere share: the check of a requested
// parameter interval, the NURBS of a section circle and the ruled net between two sections.
#pragma once

#include <functional>

class MbCartPoint3D;
class MbNurbs3D;
class MbPlacement3D;
class MbSplineSurface;

namespace detail {

// The exact rational form of the circle of the given (signed) radius on place over [t1, t2], sense
// 1, made non-periodic (UnClamped(false)); false, nurbs in an unspecified state, when the circle
// cannot be converted.
bool SectionNurbs(const MbPlacement3D& place, double radius, double t1, double t2, bool flag,
                  MbNurbs3D& nurbs);

// The surface ruled linearly in v over [va, vb] between two sections of one knot vector and one set
// of weights: row 0 the points of a, row 1 those of b, the weights of a in both rows, u knots of a,
// v knots (va, va, vb, vb). New (use count 0, the caller's); null when the counts of a and b differ
// or the spline surface refuses the data.
MbSplineSurface* RuledSections(const MbNurbs3D& a, const MbNurbs3D& b, double va, double vb);

// The tensor product of a meridian spline (rows, v) and the parallels through its control points
// (columns, u): parallel(point, place, radius) gives the placement and signed radius of the
// circle through each control point, converted over [ua, ub] by SectionNurbs with flag; weights
// multiplied; the meridian's knots rescaled onto [va, vb] (SetLimitParam), the parallels' onto
// [ua, ub]. New (use count 0, the caller's); null when a circle cannot be converted or the spline
// surface refuses the data.
MbSplineSurface* RevolvedSections(
    MbNurbs3D& meridian, double ua, double ub, double va, double vb, bool flag,
    const std::function<void(const MbCartPoint3D& point, MbPlacement3D& place, double& radius)>& parallel);

} // namespace detail
