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

// The straight segment u = const from (u, vStart) to (u, vEnd) in S's parameter plane, appended to
// list; when S is closed in u and u lies within Math3D::paramRegion of its umin or umax, moved by
// the nonzero shift ElementaryPairDomains (S, T, senseS, senseT, n) gives for (u, vStart) on S and
// (uT, vT) on T. Nothing is appended for a non-finite value.
void AddGeneratorSegment(const MbSurface& S, double u, double vStart, double vEnd, bool senseS,
                         const MbSurface& T, double uT, double vT, bool senseT, int n,
                         PArray<MbCurve2D>& list);

// One elliptic section on a cylinder of a pair with crossing axes: the cosinusoid v = vBase +
// amplitude cos(t + phase) over t in [0, 2 pi], run with sense +1 when side is 0 or flag is set,
// else -1. With s = (flag ? otherPhase : -otherPhase) - phase brought into [0, 2 pi], the curve is cut
// at s into the pieces [0, s] and [s, 2 pi] (appended in that order when s <= pi - angleRegion, else
// the other way, ambiguous := 1 when s < pi + angleRegion); when s lies within angleRegion of 0 or
// 2 pi the whole curve is appended, inverted for the sense -1. Nothing for a non-finite value.
void AddCosinusoidPieces(int side, double amplitude, double phase, double otherPhase, double vBase,
                         PArray<MbCurve2D>& list, bool flag, int& ambiguous);

// Moves the curve by one period hi - lo along x when the x of its middle point lies below lo or
// above hi: true then, false otherwise. At most one period per call.
bool ShiftCurveOnePeriod(MbCurve2D& curve, double lo, double hi);

// Nothing unless surface is closed in u. Each curve k (last first) that crosses x = umin or
// x = umax is cut there with its partner (partners[k]) into pieces at equal parameters; each piece
// of the curve is moved one period towards [umin, umax] and the pieces replace the pair. A curve
// without crossings is moved by the whole number of periods that brings its middle into the range,
// in one step (a curve far away costs no more than a near one). Non-finite positions are left.
void FitCurvesIntoUPeriod(PArray<MbCurve2D>& partners, const MbSurface& surface, PArray<MbCurve2D>& curves);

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
