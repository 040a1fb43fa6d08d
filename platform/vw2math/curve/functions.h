#pragma once
// Free functions of the 2D library: parameter ranges and arrays, equations, angles, point
// chains, simple recognitions on curves.

#include <cstdint>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"

template <class T>
class SArray;
class MbCurve2D;

// Checks and corrects a parameter pair (range.x = start, range.y = end, travel from start to
// end) against a curve's range [tmin, tmax]. Always writes whole and seam.
// * false: the range is degenerate (tmax − tmin < Math::paramEpsilon, or not finite), or, for
//   an open curve, the pair is degenerate or reversed (below); range is unchanged then.
// * Closed curve (period P = tmax − tmin): both ends are moved by whole periods into
//   [tmin, tmax); an end within Math::paramEpsilon of tmax is taken as tmin.
//   - whole: the ends coincide modulo the period (within Math::paramEpsilon). Then, when the
//     start is at tmin, range = (tmin, tmax) and seam = false; otherwise range = (s, s) and
//     seam = true (the piece runs from s through the seam back to s).
//   - otherwise seam = (start > end): the piece passes the seam; the caller adds P to the end.
// * Open curve: both ends are clamped into [tmin, tmax]; seam = false. A pair whose end lies
//   below its start (by more than Math::paramEpsilon), or whose ends are closer than
//   Math::paramEpsilon after clamping, gives false. whole = the pair covers [tmin, tmax]
//   within Math::paramEpsilon at both ends.
bool CheckTrimmedRgn(double tmin, double tmax, bool closed, MbCartPoint& range, bool& whole, bool& seam);

// Binary search in an ascending array. i comes in as a hint and goes out as the index of the
// first element ≥ t (Count() when none is). True when t lies within [first, last] element
// (an empty array: false, i = 0). MbNurbs3D::Interv takes i − 1, so an interior knot equal to
// t gets the span on its left.
bool ArFind(const SArray<double>& array, double t, int& i);

// Maps the values linearly from [first, last] onto [t1, t2] (runs of equal values stay equal,
// the ends become exactly t1 and t2). Nothing when the array holds fewer than 2 values or its
// first and last values differ by less than Math::paramEpsilon (no range to map from).
void SetLimitParam(SArray<double>& array, double t1, double t2);

// Empties params and fills it with chord-length parameters of the points: 0, then the running
// sum of the distances between neighbours; closed adds the closing chord (one more value).
// A duplicate point adds a zero step.
void CreateChordParam(const SArray<MbCartPoint>& points, SArray<double>& params, bool closed);

// Real roots of a·x² + b·x + c = 0: the count 0, 1 or 2, written to x1 and x2 (x1 ≤ x2; for
// one root both get it); outputs untouched for count 0. Only a = 0 exactly solves the linear
// equation (count 0 when b = 0 too): a tiny a keeps its far root, computed without cancellation.
// A discriminant within eps·max(b², |4ac|) of 0 gives one double root, −b/(2a).
int QuadraticEquation(double a, double b, double c, double& x1, double& x2, double eps);

// Brings the angle into [0, 2π) (a value that would round to 2π becomes 0).
void NormalizeAngle(double& angle);

// A new MbLineSegment from point first to point last when the points first … last lie on one
// line in order (each within Math::LengthEps of the line, their projections non-decreasing
// along it) and the two ends differ; otherwise null. first is raised to 0 and last lowered to
// the last index; closed curves (closed = true) never form a segment: null.
MbCurve2D* CreateLine2D(int first, int last, const SArray<MbCartPoint>& points, bool closed);

// All points coincide: fewer than two points, or the diagonal of their box below
// Math::paramRegion.
bool IsPointConfluent(const SArray<MbCartPoint>& points);
// The points of the chain lie on one straight line: fewer than two false, two true when they
// differ; otherwise, with the chord e from the first to the last point (false when
// |e| < Math::LengthEps), every point lies within Math::LengthEps·max(1, |e|) of the chord's
// line. (The form with parameters, points taken as (x, y, t), belongs to the 3D kernel.)
bool IsPointOnLine(const SArray<MbCartPoint>& points);

// Sample count of a curve: its GetCount().
int GetCount(const MbCurve2D& curve);
// Point of the plane about which the curve is a circle: the centre of a circle or arc (also
// behind a basis curve or for a contour whose segments all share one centre); false otherwise.
bool GetAxisPoint(const MbCurve2D& curve, MbCartPoint& p);
// The two curves, given in one frame, are the same point set: a.IsSame(b), or their metric
// lengths agree and every sample point of each (its deviation walk and the ends) lies on the
// other, all within tol = Math::paramRegion·max(1, diagonal of a's box). The parametrisations
// may differ (shifted, scaled or reversed).
bool IsSimilar(const MbCurve2D& a, const MbCurve2D& b);

// Indices of the ascending values strictly inside (t1, t2), ends within eps excluded:
// first = index of the first value > t1 + eps, last = index of the last value < t2 − eps;
// last < first when there is none (also for fewer than 2 values on a closed list).
// Closed: values[0 … m] is one period, values[m] = values[0] + P (P = values[m] − values[0]).
// t1 and t2 are expected within [values[0], values[m]]; when t2 ≤ t1 + eps the interval runs
// across the seam to t2 + P (t2 = t1: a full turn). Indices then run on past m, index i > m
// standing for values[i − m] + P (index m itself is the seam value values[m]).
void TrimmedKnots(double eps, const SArray<double>& values, double t1, double t2, bool closed, int& first,
                  int& last);

// Expands count distinct knot values with their multiplicities into a full knot vector:
// knots is emptied and receives values[i] mults[i] times, in order. Returns the upper index
// of knots (knot count − 1; for a B-curve poles + order − 1). −1, knots empty, when the
// input is invalid: a null array, count < 1 or order < 1, a multiplicity < 1, or values not
// strictly increasing.
int ParasolidInitKnots(int order, const int* mults, const double* values, int count, SArray<double>& knots);
