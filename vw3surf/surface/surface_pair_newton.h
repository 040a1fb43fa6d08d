// The point solvers of two surfaces that the surface defaults call without building them: the
// common point by a three-unknown Newton whose free parameter of the second surface alternates,
// and the pair of mutually nearest points by a four-unknown Newton. Declared here for the nearest
// points of two surfaces; the surface intersection defines them (with SurfaceToutchNewton, which
// the first falls back to).
//
// Both follow the Newton convention of the surface refinements: 1 converged, 0 the step budget
// spent (the parameters at the last iterate), -1 failed. (u1, v1) lie on s1, (u2, v2) on s2 and hold
// the start on entry; ext1 and ext2 choose the extending forms (_PointOn, ...) for their surface,
// else the correcting ones, which may move a parameter into the range: the solver then goes on
// from the moved value. A non-finite start, point, derivative or step ends the call with -1. The
// budget is clamped to [0, detail::kPairBudgetCap]; every loop is bounded by it.
#pragma once

#include "vw3surf/surface/surface.h"

namespace detail {
// The largest step budget a pair solver takes (larger ones are lowered to it): doubling it stays
// an int.
constexpr int kPairBudgetCap = 1 << 20;
} // namespace detail

// Common point of s1 and s2 from (u1, v1, u2, v2) with u1, v1 and one parameter of s2 unknown:
// free = 0 starts with u2 free (v2 held), any other value with v2; the free parameter alternates
// after every step. Converged when the three steps are below the parameter epsilons at the start,
// the step the held parameter took one iteration earlier is below its epsilon and every
// coordinate of P2 - P1 is below accuracy; the converged step is not applied. The budget is
// doubled once when its end comes near while steps are damped or below 1000 epsilons; when spent
// the answer is 0 (no final test). A singular system or a step beyond 1000 / (k + 1) step limits
// (a tenth of the range; never for a plane) goes to the fallbacks: from the start values unless
// |P1 - P2| is within the gate G = 1000 eps (the largest of |Su1| eu1, |Sv1| ev1, |T2| e2),
// SurfaceToutchNewton with twice the budget, whose 1 is the answer; then, from the start values,
// s1.SurfaceIntersectNewton with the other selector than the failing step's and the current
// budget, whose answer (and parameters) this one returns. -1 for a non-finite value restores the
// start values.
int IntersectNewtonTouch(const MbSurface& s1, const MbSurface& s2, int free, double accuracy, int iterations,
                         double& u1, double& v1, double& u2, double& v2, bool ext1, bool ext2);

// Mutually nearest points of s1 and s2 (a local extremum of their distance, a common point
// included): Newton on r.Su1 = r.Sv1 = r.Su2 = r.Sv2 = 0, r = P2 - P1, all four parameters moving,
// each 4 x 4 system solved by GaussEquation with accuracy as its pivot bound. 1 when the four steps
// fall below the epsilons at the start (the step not applied), or when the system is singular
// while each equation is within |derivative| times its epsilon. A singular system away from that
// is solved again with the matrix of the previous step, and that step is taken like any other
// (the iteration goes on; a second singular solve gives -1). -1 also for a step beyond 10^4 step
// limits (a tenth of each range; a surface without a range, an unbounded plane, has no bound).
// The start values are never restored: on -1 and 0 the parameters hold the last iterate. The
// matrices are sized once per call; a step allocates nothing.
int SurfacesNearestNewton(const MbSurface& s1, const MbSurface& s2, double accuracy, int iterations,
                          double& u1, double& v1, double& u2, double& v2, bool ext1, bool ext2);
