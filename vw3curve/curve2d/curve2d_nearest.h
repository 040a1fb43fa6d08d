// Nearest points of two 2D curves: sampling of both curves along their deviation walks (a step
// that is not finite or does not advance ends a walk), then rounds of refinement from the best
// pair: CurvesCrossNewton, and where it does not converge to a nearer pair the feet of each best
// point on the other curve; the rounds (at most eight) go on while they come nearer. xEpsilon, yEpsilon are
// metric tolerances along x and y. Neither function changes a curve.
#pragma once

class MbCurve2D;

// The nearest pair: t1 on curve1, t2 on curve2 and their distance dist, always set (the best
// sampled pair when no refinement comes nearer). With ext1 (ext2) the refinements may leave the
// curve's range for its extension, evaluated unclamped. Returns the result of the Newton
// refinement of the last round: 1 converged, 0 budget used up, -1 failed (the pair is still the
// best found). Without an extension flag the reported parameter lies in the curve's range.
int NearestPoints(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                  double& t1, double& t2, bool ext1, bool ext2, double& dist);

// The distance of NearestPoints without extensions; t1, t2 receive the pair.
double DistanceToCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                       double& t1, double& t2);
