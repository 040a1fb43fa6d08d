#pragma once
// Helpers shared by the straight kinds (line, line segment, trimmed line): their NURBS and box.

#include "platform/vw2math/base/rect.h"

class MbCurve2D;
class MbNurbs;

namespace detail {

// The order-2 NURBS from a to b over [0, 1] (form 1); false, nurbs unchanged, when a and b lie
// within Math::LengthEps.
bool StraightNurbs(MbNurbs& nurbs, const MbCartPoint& a, const MbCartPoint& b);
// The order-2 NURBS of the straight curve's piece over [min(t1, t2), max(t1, t2)] (its extended
// points), reversed for sense ≤ 0, parametrised over that range; false, nurbs unchanged, when the
// parameters coincide within Math::paramEpsilon or the ends within Math::LengthEps.
bool StraightNurbs(const MbCurve2D& straight, MbNurbs& nurbs, double t1, double t2, int sense);
// r emptied, then the points of the straight curve at its GetTMin and GetTMax (extended forms).
void StraightGabarit(const MbCurve2D& straight, MbRect& r);

} // namespace detail
