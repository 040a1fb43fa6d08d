// Newton solvers for pairs of 2D curves: a common point, a touching point or closest approach, the
// foot of a point curve's point. Shared contract:
// * t1, t2 come in as the start parameters on curve1 and curve2 and hold the solution on 1;
//   after 0 or −1 they hold whatever the last attempt left.
// * Result 1 found, 0 the iteration budget ran out, −1 failed. The budget is count iterations
//   (count + 1 evaluations), doubled once when the run is still converging near its end.
// * With ext1 (ext2) the curve is evaluated on its extension beyond its ends (the forms that take t
//   by value); otherwise the correcting forms clamp or wrap the parameter in place.
// * xEpsilon, yEpsilon are metric tolerances along x and y; the parameter tolerances come from
//   GetTEpsilon of each curve at its start parameter. Lines, trimmed lines and (with their
//   extension flag) line segments count as straight: their steps are never limited.
// * None changes the curves.
#pragma once

class MbCurve2D;

// A common point of the two curves: Newton on P1(t1) = P2(t2), converged when both steps are below
// the parameter tolerances and the points coincide within xEpsilon, yEpsilon. A point curve is
// handed to CurvePointNewton. Where the tangents turn parallel without a common point (a touch),
// fallbacks from the start pair follow: the closest-approach solver, the mutual projections of the
// start points, four starts a fifth of the ranges away, a start moved towards the farther ends;
// each counts only when its points coincide. 0 when only a closest approach that is no common
// point was found.
int CurvesIntersectNewton(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                          int count, double& t1, double& t2, bool ext1, bool ext2);

// A pair whose connecting vector is perpendicular to both tangents (a touching point or a point of
// closest approach): Newton on the gradient of |P1 − P2|² / 2, switching once to alternating
// projections when the points come close. Converged on steps below the parameter tolerances; the
// points need not coincide.
int CurvesIsolineNewton(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                        int count, double& t1, double& t2, bool ext1, bool ext2);

// The solver of the nearest-points search: Newton on P1(t1) = P2(t2) with wider step bounds,
// converged on steps below the parameter tolerances; where it breaks off on nearly parallel
// tangents or runs out of budget, the closest-approach solver from the start pair and from the
// four starts of CurvesIntersectNewton, whose first success is returned without asking the points
// to coincide.
// A point curve's point is projected onto the other curve (CurvePointProjectionNewton).
int CurvesCrossNewton(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                      int count, double& t1, double& t2, bool ext1, bool ext2);

// The foot on curve (parameter t) of pointCurve's point at tPoint (which stays): Newton on
// (C(t) − P)·C′(t) = 0. 1 only when the foot lies on the point within xEpsilon, yEpsilon; a foot
// off the point gives −1.
int CurvePointNewton(const MbCurve2D& curve, const MbCurve2D& pointCurve, double xEpsilon, double yEpsilon,
                     int count, double& t, double& tPoint, bool ext, bool extPoint);

// The Newton iteration of CurvesIntersectNewton without its fallbacks: where it breaks off, 1 only
// for parallel tangents at coinciding points.
int CurvesSimpleNewton(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                       int count, double& t1, double& t2, bool ext1, bool ext2);
