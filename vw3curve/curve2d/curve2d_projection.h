// Feet of a point on a 2D curve: the Newton search from a start parameter and the nearest foot
// with rules by kind. Neither changes the curve.
#pragma once

class MbCurve2D;
class MbCartPoint;

// Newton search from t for the parameter whose point has its tangent perpendicular to the
// direction to point (with ext the extension of the curve beyond its ends is searched, by the
// unclamped evaluators). The parameter tolerance comes from GetTEpsilon at t with xEpsilon,
// yEpsilon; the budget of iterations may double once. 1: a foot (or point on the curve) at t;
// 0: budget used up; -1: the iteration broke off without a foot. t holds the last iterate.
int CurvePointProjectionNewton(const MbCurve2D& curve, const MbCartPoint& point, double xEpsilon,
                               double yEpsilon, int iterations, double& t, bool ext);

// Parameter t of the foot of point on the curve nearest to it. True when t is a foot within the
// curve (or on its extension with ext set); false with t at the nearer end of the kinds with
// ends (tmax on a tie), or with t unchanged when the Newton search of a general kind fails.
bool NearPointProjection(const MbCurve2D& curve, const MbCartPoint& point, double xEpsilon, double yEpsilon,
                         double& t, bool ext);
