#pragma once
// Spline surfaces shared by the surface tests and the benchmarks.
//
// BenchSplineSurface: the bicubic with 20 x 20 poles P_ij = (x_i, y_j, sin x_i cos y_j), x_i = 10 i / 19,
//   y_j = 10 j / 19 (i along u, j along v), on the clamped uniform knots k / 17 (end multiplicity 4) in
//   both directions over [0, 1]^2; rational: weights 0.7 where i + j is odd, else 1.
//   S(0.5, 0.5) = (5, 5, -0.247916), Su = (8.947368, 0, 0.656425), Sv = (0, 8.947368, -7.501547).
// QuarterCylinderSurface: the exact rational quarter of the cylinder x^2 + y^2 = r^2 between z = 0 and
//   z = h: order 3 along u (the arc from (r, 0) to (0, r), middle weight sqrt(2)/2), order 2 along v.

#include <vector>

#include "vw3surf/surface/spline_surface.h"

namespace testkit {

// A new spline surface (use count 0, the caller's) from rows of points (row i along u at the i-th v),
// weights of the same shape (all 1 when empty) and the two knot vectors, through the full
// constructor: empty when the constructor refuses the data.
MbSplineSurface* MakeSplineSurface(int uOrder, int vOrder, bool uClosed, bool vClosed,
                                   const std::vector<std::vector<MbCartPoint3D>>& rows,
                                   const std::vector<std::vector<double>>& weights,
                                   const std::vector<double>& uKnots, const std::vector<double>& vKnots);

// Clamped uniform knots of n points and order p over [0, 1]: p zeros, k / (n - p + 1), p ones.
std::vector<double> ClampedUnitKnots(int n, int p);

MbSplineSurface* BenchSplineSurface(bool rational);
MbSplineSurface* QuarterCylinderSurface(double r, double h);

} // namespace testkit
