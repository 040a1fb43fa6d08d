#pragma once
// MbMathCell: the kernel's second Newton solver, for one to four unknowns that may be bounded to
// intervals. Abstract: a problem derives from it and implements Function (the equations and their
// derivatives) and NewtonDelta (the step). The base gives the iterations with interval bounds, the
// escape from singular points and two ready-made step rules for three and four unknowns, whose
// cofactors each cell keeps in itself (two cells never disturb each other).
//
// Orientation: df[i][j] is the derivative of equation j by unknown i (one row per unknown); a step
// dx solves sum_i df[i][j] dx[i] = f[j] and the unknowns are decreased by it.
//
// Calling order: the derived class sets x (and bounds, precision, SetNumber as it needs), calls the
// iterator of its size, then reads success, x and degenerate. No iterator resets the cell.

#include "platform/vw2math/base/rect.h"

class MbMathCell {
public:
  int limit;             // iteration limit
  double precision;      // a run has converged when every |dx[i]| is below it
  double stallPrecision; // 0.1 x the precision at construction: a run stops when x moves less
  double singularStep;   // the shift that leaves a singular point: 10 x Math3D::constParamRegion
  bool success;          // the last run converged
  bool stalled;          // the last two-unknown run stopped because x no longer moved
  bool deltaOk;          // the last step was accepted (set by NewtonDelta)
  bool recompute;        // the current step uses fresh derivatives
  bool degenerate;       // the last run converged at a nearly singular point
  int count;             // iterations done in the current run
  int fullCount;         // iterations with fresh derivatives
  double det;            // set by NewtonDelta: the derivative (one unknown) or 1/determinant (more)
  double x[4];           // unknowns: start values in, result out
  double dx[4];          // the step; the unknowns are decreased by it
  MbRect1D bounds[4];    // interval of each unknown; an empty one leaves the unknown unbounded
  double f[4];           // equation values
  double df[4][4];       // df[i][j]: derivative of equation j by unknown i

  // limit = fullCount = Math3D::newtonCount, precision = Math3D::constParamEpsilon, stallPrecision
  // = 0.1 precision, singularStep = 10 Math3D::constParamRegion, recompute true, the other flags
  // false, count 0, every bound empty, x, dx, f, df and det 0.
  MbMathCell();
  // Virtual: problems derive from the cell and are deleted through it.
  virtual ~MbMathCell();

  // Evaluates f and, at least when recompute is set, df at x.
  virtual void Function() = 0;
  // Computes dx from f and df, sets deltaOk and det.
  virtual void NewtonDelta() = 0;

  // limit := |limit|; fullCount := |full|; recompute := (full != 0). The magnitude of the most
  // negative int is taken as the largest int.
  void SetNumber(int limit, int full);
  // precision := |p|; stallPrecision is left as it is.
  void SetPrecision(double p);
  // x' = x + step; when bounded and x' is above bound's maximum, x' = maximum - |step|; otherwise
  // when bounded and x' is below its minimum, x' = minimum + |step|; x := x'.
  static void GoOutFromSingularity(double& x, MbRect1D& bound, bool bounded, double step);

  // The runs; each returns success. Start: success, stalled false, recompute := (fullCount != 0),
  // count 0. An unknown with a non-empty interval is bounded, and a step of it longer than 10 x the
  // interval's length (unbounded: Math3D::lengthMax), or not finite, counts as wild. Up to limit
  // iterations:
  //  1. Function, NewtonDelta. A refused or wild step moves x off the point and evaluates once
  //     more: one, three and four unknowns shift each unknown with a bad step (all of them when the
  //     step was refused) by +singularStep, or by -singularStep when bounded and the shifted value
  //     would pass its maximum; two unknowns move both by GoOutFromSingularity. A second refused or
  //     wild step in a row ends the run.
  //  2. success := every |dx[i]| < precision; on success the run ends without applying the step.
  //  3. x -= dx, each bounded unknown clamped into its interval.
  //  4. The run ends when every unknown moved less than stallPrecision; two unknowns then set
  //     stalled.
  // At the end degenerate := success and |det| < Math3D::lengthEpsilon (one unknown), or success
  // and |det| > Math3D::lengthMax (more, det being a reciprocal).
  bool OneDimIterator();
  bool TwoDimIterator();
  bool ThreeDimIterator();
  bool FourDimIterator();

  // Newton steps with frozen cofactors, for NewtonDelta of three and four unknowns. With recompute:
  // the cofactors of df are computed and kept in this cell, det := D, deltaOk := |D| >
  // Math3D::determinantMin, det := 1/D when deltaOk, then recompute := (count < fullCount).
  // Always: dx'[i] = sum_j cofactor(i, j) f[j]; deltaOk stays true only when every |dx'[i]| <
  // Math3D::determinantMax; then dx := dx' det. So the steps of count 0 .. fullCount use fresh
  // cofactors and the later ones the kept cofactors and det; Function may then skip df. A cell run
  // with fullCount 0 never computes any: it steps with those of its own last fresh step, and a new
  // cell (deltaOk false, cofactors 0) refuses every step.
  void ThreeDimModNwtnDelta();
  void FourDimModNwtnDelta();

private:
  bool Iterate(int n);
  void ModNwtnDelta(int n);

  double cofactors[16]; // the cofactors of the last fresh step of the ready-made step rules
};
