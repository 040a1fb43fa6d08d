// The four-unknown touch solver of two surfaces, exported for hosts; the nearest-point solver and
// the alternating common-point solver beside it are declared with the surface defaults
// (surface_pair_newton.h).
#pragma once

#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_pair_newton.h"

// A point where s1 and s2 touch: P1 = P2 and N1.N2 = sigma, sigma = +1 while the current unit
// normals make N1.N2 >= 0, else -1 (spheres touching from outside end at -1, one inside the other
// at +1). All four parameters move; each 4 x 4 system is solved by GaussEquation with accuracy as
// its pivot bound. Matrices are rebuilt at the first two steps and then only when a step or a
// right-hand side changes sign against the previous one; between rebuilds the kept matrix gives
// chord steps, and a step component that goes on like the previous one is doubled. 1 when the
// four steps fall below the epsilons at the start (the step not applied; there is no test of the
// residual), or, on a singular system (as at the touch point itself, where the equations have a
// zero gradient), when every coordinate of P1 - P2 is below accuracy, or when the foot of P2 on s1
// or then of P1 on s2 (PointProjectionNewton with the budget) meets within accuracy from the
// start values. -1 when those feet do not meet, for a step beyond 10^4 step limits (a tenth of
// each range, every kind of surface alike; none for a surface without a range, an unbounded
// plane) and for a non-finite value. The start values are never restored: after the feet failed
// (u1, v1) hold the start and (u2, v2) what the last foot left; otherwise the last iterate. The
// budget (clamped as for the other pair solvers) allows at most its value + 1 steps.
int SurfaceToutchNewton(const MbSurface& s1, const MbSurface& s2, double accuracy, int iterations, double& u1,
                        double& v1, double& u2, double& v2, bool ext1, bool ext2);
