// Tools that the closed-form pair handlers share on paired curve lists (the k-th curves of both
// lists one piece of intersection over one common parameter range).
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbSurface;

// Cuts every pair of the lists at the lines v = vmin and v = vmax of both surfaces (their own v
// ranges, s1's for curves1 and s2's for curves2) and drops the pieces outside either range, last
// pair first: a piece is outside when its sample at 0.5641895835477563 of the way along is (no
// tolerance), or, when that sample lies within Math3D::lengthEpsilon of a border, when both its
// ends are. Pieces shorter than Math3D::paramEpsilon are not made. A pair without crossings is
// removed when its samples at 0.345345345 and 0.746746746 of its range are both outside. Removed
// curves are released (held elsewhere, they stay alive). Lists of different lengths are left as
// they are.
void TrimCurvePairsByV(const MbSurface& s1, PArray<MbCurve2D>& curves1, const MbSurface& s2,
                       PArray<MbCurve2D>& curves2);

// 0 when either pointer is null; -1 when *a < *b; 0 when |*a - *b| < Math3D::paramEpsilon (and
// *a >= *b); 1 otherwise.
int CompareParameters(const double* a, const double* b);

namespace detail {

// A curve taken out of a list or never handed to one: released when something else holds it,
// destroyed otherwise. Null is ignored.
void DropCurve(MbCurve2D* curve);

// The pieces of a pair between the common parameters a and b (CreateCurveSegment, sense +1), the
// second over the first's parameter range (wrapped in MbReparamCurve when its own differs by more
// than Math3D::paramEpsilon, as the pieces of different kinds are numbered differently), so that
// the pieces stay paired at equal parameters. False, both null, when either piece cannot be made.
bool PairPieces(const MbCurve2D& curve1, const MbCurve2D& curve2, double a, double b, MbCurve2D*& piece1,
                MbCurve2D*& piece2);

} // namespace detail
