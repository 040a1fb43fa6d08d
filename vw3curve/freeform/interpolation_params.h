// Curve-building functions: parameter sequences that follow a curve's deviation, interpolation
// points and parameters of a curve refined by the fourth derivative of a cubic spline through them,
// chord-length parameters, the merging of parameter sequences, the fitting of a parameter pair into
// a range, the change of a curve's parameter range, the unwrapping of trimmed and reparametrised
// curves, a relative step, the restoring of a point's parameter and the reversal of arrays. None of
// them keeps state; the arrays they fill belong to the caller. Every walk over parameters is bounded
// and stops on a step that is not finite and positive.
#pragma once

#include "core/containers/sarray.h"
#include "vw3curve/base/cart_point3d.h"

template <class T>
class PArray;
class MbCurve3D;
class MbCurve2D;
class MbCubicSpline3D;
class MbCartPoint;

// Appends tmin, then t += min(0.2 (tmax - tmin), DeviationStep(t, angle)) while t < tmax -
// Math3D::paramRegion, then tmax. Nothing for a range not above Math3D::paramRegion; params is not
// emptied first. A step that is not finite and positive ends the walk (tmax still appended); the
// walk is capped at 4,000 samples: a walk that would take more gives 4,000 evenly spread instead.
void CreateDevParam(const MbCurve3D& curve, double angle, SArray<double>& params);

// Empties points and outParams. With n >= 2 parameters p: outParams = p[0], the means
// (p[k-2] + p[k-1] + p[k]) / 3 for k = 2 .. n-1, p[n-1]; points = PointOn at each of them but the last
// (the corrected parameter stored); closed = curve.IsClosed() and more than two points; the point at
// p[n-1] appended only when not closed. Fewer than two parameters: closed untouched.
void CrtWastePoints(const MbCurve3D& curve, const SArray<double>& params, SArray<MbCartPoint3D>& points,
                    SArray<double>& outParams, bool& closed);

// CrtWastePoints, then spline.Init(points, parameters, closed).
void CrtWasteSpline(const MbCurve3D& curve, const SArray<double>& params, MbCubicSpline3D& spline);

// Empties params and fills it with a knot sequence whose steps follow |FourDer|^(-1/4) of the spline
// (c = (eps 384 0.2)^(1/4)). True (refinement stops) for a spline of fewer than five parameters, an
// empty range or more than 1000 values; false after a complete walk (tmax appended).
bool GetIntKnots(double eps, const MbCubicSpline3D& spline, SArray<double>& params);

// Empties points and params and fills them with the points and parameters of a cubic spline fitted
// to the curve: sampled by CreateDevParam (angle 0.1256637), then refined up to max(rounds, 1) times
// by GetIntKnots with eps times the size of the points' box (at least Math3D::absEpsilon); no
// refinement when the size is not above Math3D::absEpsilon. closed is that spline's. The counts fit
// MbCubicSpline3D::Init(points, params, closed).
void CrtIntrpltnPr(int rounds, double eps, const MbCurve3D& curve, SArray<MbCartPoint3D>& points,
                   SArray<double>& params, bool& closed);

// With fewer than two points params is unchanged. Otherwise params = 0 and the running sum of the
// chord lengths, with one more value for the closing chord when closed (not normalised).
void CrtChordParam(const SArray<MbCartPoint3D>& points, SArray<double>& params, bool closed);

// Thins both arrays so that consecutive parameters differ by at least minStep, keeping at least two
// values: of a pair too close the earlier one goes (the later one when the earlier is the first).
// Nothing unless params holds as many values as points (one more when closed) and more than two.
void RemoveDivisible(SArray<MbCartPoint>& points, SArray<double>& params, bool closed, double minStep);

// Empties params. One array: params = a copy, true when it holds more than one value. No array, or
// an array of fewer than two values: false. Otherwise a walk from the first to the last value of
// arrays[0] whose step is the smallest neighbouring interval of t in every array (at least
// Math3D::constParamEpsilon), the last value appended; true.
bool CreateStepParams(PArray<SArray<double>>& arrays, SArray<double>& params);

// True when t2 - t1 >= Math3D::paramRegion. Otherwise a closed curve (tmax > tmin) gets t2 raised by
// whole periods until it is, true; an open one is left unchanged, false.
bool CheckExParamRgn(double tmin, double tmax, bool closed, double& t1, double& t2);

// Gives the curve the parameter range [t1, t2]: nothing for a null curve or a range already equal
// within 2^-52 at both ends; a NURBS or a cubic spline is changed in place (SetLimitParam); any other
// curve is replaced in the pointer by a new reparametrised curve over it (holding it by its count;
// a reparametrised curve nobody else holds is deleted, the new one holding its basis instead).
void SynchronizeParam(double t1, double t2, MbCurve3D*& curve);
// The same for 2D curves (MbNurbs, MbCubicSpline in place; MbReparamCurve otherwise).
void SynchronizeParam(double t1, double t2, MbCurve2D*& curve);

// Walks reparametrised and trimmed curves down to their basis: t1, t2 start as the curve's range and
// are mapped at each level, sense multiplied by each trimmed curve's sense, the pointer replaced by
// the basis. True when a trimmed curve was passed; false (nothing set) for null.
bool AddCrvGetBasisCurve(MbCurve3D*& curve, double& t1, double& t2, int& sense);
bool AddCrvGetBasisCurve(MbCurve2D*& curve, double& t1, double& t2, int& sense);

// factor * sqrt(|D1| / |D3|) (or |D1| / |D2| without a third derivative) at t; Math3D::deltaMin with
// ok false when the curve has neither, or when the step is not below the range.
double GetRelStep(MbCurve3D& curve, double t, double factor, bool& ok);

// Refines t to the parameter of point on the curve (Newton with 8 iterations, then
// NearPointProjection); 1 when found within eps in every coordinate, -1 (or the projection's code)
// otherwise. t keeps the new value only on 1 and a move of at least the curve's parameter tolerance.
int RestoreCurveParameter(MbCurve3D& curve, const MbCartPoint3D& point, double& t, bool ext, double eps);

// Reverses the items first .. last in place (first raised to 0, last lowered to count - 1).
void ArInvert(int first, int last, SArray<MbCartPoint3D>& points);
void ArInvert(int first, int last, SArray<MbVector3D>& vectors);

// Samples the curve for a model spline, appending (room for 100 more first): from tmin while
// t < tmax - 0.01 the point at t; without unitStep also t, the step min(DeviationStep(t, 0.04),
// 0.01 (tmax - tmin)); with unitStep the step 1 and no parameters. Without unitStep tmax is appended
// to params. closed = more than two points and the curve closed; when not closed the point at tmax is
// appended. A step that is not finite and positive ends the sampling.
void CreateModelCurve(const MbCurve3D& curve, bool unitStep, SArray<MbCartPoint3D>& points,
                      SArray<double>& params, bool& closed);
