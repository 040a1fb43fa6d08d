// Numeric kernels shared by the curve, surface and 2D-curve algorithms: parameter correction
// for Newton iterations, Newton solvers for one to three unknowns driven by a callback,
// dense Gaussian elimination, the roots of a cubic with real roots and the null vector of a
// singular 3x3 matrix. Free functions without state.
#pragma once

class MbVector3D;

// Records the callbacks of the Newton solvers fill at every iteration.
struct Newton0Param {
  double value;      // f(t)
  double derivative; // f'(t)
};

struct Newton1Param {
  double value1, value2;   // F1, F2
  double deriv11, deriv12; // dF1/dt1, dF1/dt2
  double deriv21, deriv22; // dF2/dt1, dF2/dt2
};

struct Newton3Param {
  double value1, value2, value3;    // F1, F2, F3
  double deriv11, deriv12, deriv13; // dF1 by the first, second, third unknown
  double deriv21, deriv22, deriv23;
  double deriv31, deriv32, deriv33;
};

// ---- parameter correction ------------------------------------------------------------------

// Wrapping (noWrap false, closed true): t is shifted by whole periods tmax - tmin into
// [tmin, tmax - eps], so a t at or within eps below tmax lands near tmin. Otherwise t is only
// snapped to tmax when within eps of it. Then, always, snapped to tmin when within eps of it.
// An open curve's t outside the range stays outside. No wrapping happens when tmax - tmin is
// not a positive finite number; a NaN or infinite t is left as it is.
void CorrectParameter(bool noWrap, bool closed, double tmin, double tmax, double& t, double eps);

// For an open range whose parameter comes from a periodic construction (an angle): when closed
// is false, t is shifted by the period towards the range while a shift brings it nearer (to
// tmin, or to tmax as near as it is now to tmin), then CorrectParameter snaps it (no wrapping).
// A closed range goes straight to CorrectParameter with the flags given. No shifting for a
// period that is not positive and finite, nor for a NaN or infinite t.
void CorrectNearParameter(bool noWrap, bool closed, double tmin, double tmax, double period, double& t,
                          double eps);

// Keeps a walk along a closed curve continuous across its seam: the caller uses t + shift.
// Entering the first third of [tmin, tmax] straight from the last adds the period to shift;
// entering the last third straight from the first subtracts it. The flags remember the third.
void CorrectCycleParameter(double tmin, double tmax, bool& inFirstThird, bool& inLastThird, double& shift,
                           double t);

// Damps a proposed Newton step dt given the previous step prev (in/out), the iteration number,
// the limit limit1, the limiting flag and the second limit limit2. True when the step was
// limited (only with the flag set and |dt| > min(limit1, limit2)); otherwise a step that turns
// back on the previous one is halved. prev becomes the corrected dt.
bool CorrectNewtonParameter(double& dt, double& prev, double limit1, int iteration, bool limit,
                            double limit2);

// ---- Newton solvers ------------------------------------------------------------------------
// Each allows count + 1 callback evaluations. The callback gets the current unknowns by
// reference (it may clamp or wrap them) and fills the record; data is passed through.
// Result (detail::NewtonResult) 1: converged (every correction below eps), the results hold the
// solution. 0: budget used up; -1: a correction of 1000 or more (a singular Jacobian included).
// On 0 and -1 the results hold the start values, never a partial iterate.

int Newton0(double t, void (*func)(double&, Newton0Param*, void*), void* data, double eps, int count,
            double& result);

int Newton1(double t1, double t2, void (*func)(double&, double&, Newton1Param*, void*), void* data,
            double eps, int count, double& result1, double& result2);

int Newton3(double t1, double t2, double t3, void (*func)(double&, double&, double&, Newton3Param*, void*),
            void* data, double eps, int count, double& result1, double& result2, double& result3);

// As Newton3 on (t1, t2, and t3 when select is 0, else t4); the callback also gets select.
// On success all four results are written.
int Newton4(int select, double t1, double t2, double t3, double t4,
            void (*func)(int, double&, double&, double&, double&, Newton3Param*, void*), void* data,
            double eps, int count, double& result1, double& result2, double& result3, double& result4);

// ---- linear algebra ------------------------------------------------------------------------

// Solves a x = b for the n x n matrix a stored row by row (element (r, c) at a[r * n + c]) by
// elimination with partial pivoting. 1: the solution replaces b. 0: a pivot below eps (a and b
// are then partly eliminated). a is overwritten in both cases. 0 for n < 1 or null arrays.
int GaussN(int n, double* a, double* b, double eps);

// Roots of x^3 - a x^2 + b x - c = 0, assumed real, written to roots[0..2] in decreasing order.
// Result: 1 triple root, 2 a double root (also every cubic whose discriminant shows a single
// real root), 3 three distinct roots, 0 for the near-degenerate case, roots untouched.
int CubicEquation(double a, double b, double c, double* roots, double eps);

// Unit vector v with M v = 0 for a singular 3x3 matrix M (rows m[0..2]) whose null space is one
// line. Components below Math3D::paramRegion are zeroed; one near +-1 is snapped to it. The
// output is left unchanged when the chosen 2x2 minor is exactly 0.
void EigenVector(double (*m)[3], MbVector3D& v);
