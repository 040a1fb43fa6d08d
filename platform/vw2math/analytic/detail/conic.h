#pragma once
// Helpers shared by the conic kinds (circle, ellipse and their arcs): the principal axes of an
// ellipse given by conjugate diameters, the box of an elliptic arc and the exact NURBS of a piece.

#include "platform/vw2math/base/placement.h"
#include "platform/vw2math/base/rect.h"

class MbNurbs;

namespace detail {

// The image of the ellipse O + A·cos t + B·sin t (A, B conjugate semi-diameters) on its
// principal axes: place, semi-axes a and b, and the shift s with which the point of parameter
// t is found at t − s. Degenerate diameters give place's X axis along A (or (1, 0)).
void EllipseFromConjugate(const MbCartPoint& o, const MbVector& A, const MbVector& B, MbPlacement& place,
                          double& a, double& b, double& s);

// Includes into r the points of the ellipse (place, semi-axes a, b) between the parameters t1
// and t2 (either order; any span, a full turn or more gives the whole ellipse): the two ends
// and the extremes of x and y that lie between them.
void EllipseArcBox(const MbPlacement& place, double a, double b, double t1, double t2, MbRect& r);

// The piece of the ellipse (place, semi-axes a, b) from t1 to t2 in the sense (on the closed
// ellipse t2 is moved by whole turns to lie beyond t1 in the sense; at most one turn) as the exact
// rational NURBS of order 4, over the eccentric angles it runs; reversed for sense ≤ 0. False,
// nurbs unchanged, for a degenerate ellipse or piece.
bool ConicNurbs(MbNurbs& nurbs, const MbPlacement& place, double a, double b, double t1, double t2,
                int sense);

} // namespace detail
