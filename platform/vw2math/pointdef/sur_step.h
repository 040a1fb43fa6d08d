#pragma once
// Per-span step routines: how far a parameter may advance inside one span of a piecewise curve (a
// NURBS knot span, a cubic-spline segment) for the allowances it is given. The curve's step
// operations call them repeatedly in each direction, re-evaluating the derivative lengths after
// every positive code, and weigh the jumps of the derivatives at the knots the routines stop at.
//
// Contract of every routine:
// * t (the running parameter) moves in the march direction, never beyond the end of the current
//   span; step grows by the distance moved. A call with allowance left always moves t.
// * The span index (or segment index) comes in as a hint and is corrected from t. When t starts
//   exactly at the end of its span in the march direction (on a knot), t is moved just past the
//   knot into the next span and a positive code is returned with no allowance charged, so that the
//   caller evaluates the derivatives of the span it is entering.
// * Inside a span the step is limited by the allowances, using the derivative lengths at t:
//   - sag allowance S (starts at √(8·sag)): a step h costs h·√(d2 + d3·h), so that h ≤ S/√d2 keeps
//     the chord within sag (the second derivative bounded by d2 + d3·h over the step);
//   - turn allowance L (sag form, with the turn flag; also the angle allowance A of the angle form): a
//     step h costs h·(d2 + d3·h)/d1, the relative change of the first derivative (the turning angle
//     for small turns); not charged where d1 is below Math::LengthEps.
//   The curvature allowance of the angle form is charged by the caller at knots only.
// * When the allowance runs out inside the span: t stops there and the code is 0 (allowance left
//   below its floor). When the span end is reached with allowance left (every allowance at or
//   above its floor):
//   - the end of the knot range in the march direction: t = that end exactly; code −2 (SurStep,
//     SurStepCS, SurDeviationStepCS) or −3 (SurDeviationStep);
//   - an interior knot: t is moved just past it (by at most 1e-10·max(1, |knot|), less than half
//     the next span, but at least to the next double) and the code says what the caller must weigh
//     there, the span index being left at the span just finished (so knots[span + 1] forward,
//     knots[span] backward is that knot):
//     SurStep: −1 where the first derivative may jump (multiplicity ≥ degree), else 1;
//     SurDeviationStep: −2 where the tangent may break (multiplicity ≥ degree), −1 where only the
//     second derivative may jump (multiplicity = degree − 1), else 1;
//     SurStepCS, SurDeviationStepCS (a cubic spline is C2): 2, the segment index advanced.
//   - Reaching the span end exactly when the allowance runs out gives code 0 with t on the knot.
// * Knot ranges: knots[degree] … knots[count] (count = upper knot index − degree; spans degree …
//   count − 1); for the spline forms params[0] … params[m]. Empty spans are skipped. Invalid input
//   (no span, a degree below 1, a null or short array) gives code 0 with nothing changed.

#include "core/containers/sarray.h"

// The codes of SurStep (values as the contract above gives them).
enum SurStepCode : int {
  surStepStop = 0,          // the allowance ran out (or invalid input): the march ends here
  surStepGoOn = 1,          // a span end passed with allowance left, or a knot t started on left
  surStepFirstDerKnot = -1, // stopped just past a knot where the first derivative may jump
  surStepRangeEnd = -2,     // t is the end of the knot range in the march direction
};

// The codes of SurDeviationStep.
enum SurDeviationStepCode : int {
  surDevStop = 0,           // the allowance ran out (or invalid input)
  surDevGoOn = 1,           // a span end passed with allowance left, or a knot t started on left
  surDevSecondDerKnot = -1, // just past a knot where only the second derivative may jump
  surDevTangentKnot = -2,   // just past a knot where the tangent may break
  surDevRangeEnd = -3,      // t is the end of the knot range in the march direction
};

// The codes of the cubic-spline forms SurStepCS and SurDeviationStepCS.
enum SurSplineStepCode : int {
  surSplineStop = 0,        // the allowance ran out (or invalid input)
  surSplineGoOn = 1,        // t started on a knot and was moved into the next segment
  surSplineNextSegment = 2, // a segment end passed with allowance left, the segment advanced
  surSplineRangeEnd = -2,   // t is the end of the parameter range in the march direction
};

// NURBS span step for a chord sag (and, with turnFlag, a turn limit).
int SurStep(bool turnFlag, double& t, double& step, const SArray<double>& knots, int& span, int degree,
            int count, bool forward, double& turnAllowance, double& sagAllowance, double d1, double d2,
            double sqrtD2, double d3, double turnFloor, double sagFloor);

// NURBS span step for a turning angle.
int SurDeviationStep(double& t, double& step, const SArray<double>& knots, int& span, int degree, int count,
                     bool forward, double& angleAllowance, double& curvAllowance, double d1, double d2,
                     double d3, double angleFloor, double curvFloor);

// Cubic-spline segment step for a chord sag (and, with useFirstDer, a length-relative turn limit).
int SurStepCS(double& t, double& step, const SArray<double>& params, int& segment, bool forward,
              bool useFirstDer, double& lengthAllowance, double& sagAllowance, double d1, double d2,
              double sqrtD2, double d3, double lengthFloor, double sagFloor);

// Cubic-spline segment step for a turning angle.
int SurDeviationStepCS(double& t, double& step, const SArray<double>& params, int& segment, bool forward,
                       double& angleAllowance, double& curvAllowance, double d1, double d2, double d3,
                       double angleFloor, double curvFloor);
