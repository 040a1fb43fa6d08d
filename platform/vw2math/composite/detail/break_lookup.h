#pragma once
// The lookup of a break by its parameter that a piece of a curve makes for each break inside it:
// by binary search over the basis's ascending breaks, or by a walk when they are not in order.

namespace detail {

// The n parameters are numbers in ascending order (equal neighbours allowed; no NaN).
bool Ascending(const double* params, unsigned n);

// The first index i, in array order, of a break within Math::paramRegion of w: |w - params[i]| not
// above it, the difference reduced by whole periods first when period > 0. -1 when there is none.
// ordered says that the parameters are Ascending: the answer is then found by binary search (in a
// few windows, one per period shift, on a periodic direction); otherwise by a walk over all.
int FirstBreakAt(const double* params, unsigned n, bool ordered, double w, double period);

} // namespace detail
