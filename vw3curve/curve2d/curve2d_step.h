// Parameter tolerances, length estimates and steps of 2D curves: the bridge between the metric
// tolerances of the 2D algorithms and the parameters of the curve kinds (an angle for circles, a
// vertex index for polylines, any range for splines). Pure functions: they change neither the
// curve nor any global state (SetInParamRgn changes only its reference argument).
#pragma once

class MbCurve2D;

// Cheap estimate of the length of the whole curve: closed forms where the kind has one (circle,
// ellipse, arcs, polyline, segments), sums over the parts of composite kinds, otherwise midpoint
// sums over the curve's deviation walk. 0 for an empty polyline or contour.
double GetLengthEvaluation(const MbCurve2D& curve);

// Estimate of the length between t1 and t2, in either order: on a closed curve t1 > t2 runs
// through the end of the curve, on an open one the two are swapped. Parameters beyond the ends of
// an open curve measure along its extension.
double GetLengthEvaluation(const MbCurve2D& curve, double t1, double t2);

// Parameter per unit of length over the whole curve, (tmax - tmin) / length; 1 when the length is
// not above Math3D::metricRegion.
double GetParamToUnit(const MbCurve2D& curve);
// Parameter per unit of length at t, 1 / |FirstDer(t)|; 1 where the speed is not above
// Math3D::metricRegion.
double GetParamToUnit(const MbCurve2D& curve, double t);

// Parameter tolerance of the metric tolerances eps1, eps2: GetParamToUnit * min(eps1, eps2).
double GetTEpsilon(const MbCurve2D& curve, double eps1, double eps2);
double GetTEpsilon(const MbCurve2D& curve, double t, double eps1, double eps2);

// Parameter region: GetParamToUnit * (Math3D::metricRegion / Math3D::metricEpsilon) *
// max(eps1, eps2).
double GetTRegion(const MbCurve2D& curve, double eps1, double eps2);
double GetTRegion(const MbCurve2D& curve, double t, double eps1, double eps2);

// Parameter step from t whose chord stays within sag. Circles (and nearly circular ellipses) step
// by the angle 2 acos(1 - sag / r), bounded to [Math3D::higRenderAng, Math3D::lowRenderAng] and
// evened out so that a whole number of steps covers the range; trimmed, reparametrised, offset and
// contour curves take the step of the curve or segment under them; other kinds their own Step.
// Positive for every curve whose own steps are.
double Step(const MbCurve2D& curve, double t, double sag);

// Shifts t by whole periods towards [tmin - eps, tmax + eps], always in the direction first
// chosen. True when t lies (now) in it; false when it crossed to the other side (t left where it
// stopped). A t inside is returned unchanged (true); a NaN or infinite t, or a period that is not
// positive and finite, is left alone (false unless already inside).
bool SetInParamRgn(double& t, double tmin, double tmax, double period, double eps);

// Internal helper beside Step: the step from t for a sag from the curvature at t, within
// [Math3D::paramDeltaMin * range, 0.05 * range (closed) or 0.25 * range (open)].
double CurvatureStep(const MbCurve2D& curve, double t, double sag);
