#pragma once
// MbIntersector: the kernel's Newton solver for systems of one to four equations in as many
// unknowns. It knows no geometry: the caller gives a problem record (data) and a callback that
// evaluates the equations and their derivatives at x, picks the step rule and may replace the hooks
// that decide convergence and react to a singular system. A plain record with public fields that
// callers read and write directly; no virtual operations.
//
// Orientation: df[i][j] is the derivative of equation j by unknown i (one row per unknown), and a
// Newton step dx solves sum_i df[i][j] dx[i] = f[j]; the unknowns are decreased by dx.
//
// Calling order of a run: an Init form with the problem record; optionally SetNumber and direct
// assignments to PostDelta or Delta; start values in x; the iterator of the matching size; then
// success, x and the other results. Every run that starts ends with the reset Init(), so a solver
// is set up again before each run; x, dx, f, df, det, success and degenerate stay readable.
//
// Each solver keeps the cofactors of its three- and four-unknown Newton steps in itself, so two
// solvers (a callback's inner solve inside an outer one) never disturb each other. Runs allocate
// nothing.

class MbIntersector;

// The hook functions a solver may hold in NewtonOut and NotDet.
//
// Default convergence tests of their size: success := every |dx[i]| < Math3D::constParamEpsilon;
// when recompute is set and success is not, recompute := (count < fullCount), compared as signed
// integers. So the steps of iterations 0 .. fullCount use fresh derivatives and later ones the
// frozen inverse.
void OneDimNewtonOut(MbIntersector& s);
void TwoDimNewtonOut(MbIntersector& s);
void ThreeDimNewtonOut(MbIntersector& s);
void FourDimNewtonOut(MbIntersector& s);
// Default singular hooks of their size: NotDet := BlankNotDet, Delta := the gradient step of the
// size, degenerate := true, then the iterator of the size runs again from the current x (count from
// 0, the current limit); the solver's success is that of this second run. TwoDimIterator never
// calls NotDet: TwoDimNotDet serves callers that call the hook themselves.
void TwoDimNotDet(MbIntersector& s);
void ThreeDimNotDet(MbIntersector& s);
void FourDimNotDet(MbIntersector& s);
// Does nothing: a refused step then ends the run without success.
void BlankNotDet(MbIntersector& s);

class MbIntersector {
public:
  using Hook = void (*)(MbIntersector&);
  using Step = void (MbIntersector::*)();

  void* data;             // the caller's problem record; null: no problem is set
  unsigned int limit;     // iteration limit of a run
  bool success;           // the last run converged
  bool deltaOk;           // the last step computation was accepted
  bool recompute;         // the current step uses fresh derivatives; false: the last inverse is reused
  bool degenerate;        // one unknown: converged where |derivative| < 1e-10; more: the gradient step ran
  unsigned int count;     // iterations done in the current run
  unsigned int fullCount; // iterations after which the default tests clear recompute (SetNumber)
  double det;      // one unknown: derivative of the last fresh step; more: reciprocal of the last accepted
                   // determinant (or of the gradient step's denominator)
  double x[4];     // unknowns: start values in, result out
  double dx[4];    // the last step; the unknowns are decreased by it
  double f[4];     // equation values at x, written by Function
  double df[4][4]; // df[i][j]: derivative of equation j by unknown i, written by Function
  Hook Function;   // evaluates f and, at least when recompute is set, df at x
  Hook NewtonOut;  // convergence test called after each applied step: sets success, manages recompute
  Hook NotDet;     // called by the three- and four-unknown iterators when a step is refused
  Hook PostDelta;  // called by __OneDimNewtonDelta and __TwoDimNewtonDelta after their step
  Step Delta;      // the step rule of the run: one of the delta operations below

  // data null, limit = fullCount = Math3D::newtonCount, recompute true, the other flags false,
  // count 0, the numbers 0, the hooks null and Delta the null member pointer.
  MbIntersector();

  // Stores data, Function, NotDet, NewtonOut and Delta and makes PostDelta the empty hook. With
  // data null (the reset) also limit = fullCount = 8, recompute true, count 0. The numbers and
  // success, deltaOk, degenerate are left alone.
  void Init(void* data, Hook function, Hook notDet, Hook newtonOut, Step delta);
  // The reset: Init(null, null, null, null, null member).
  void Init();

  // The forms of each size: Init with NotDet BlankNotDet (one unknown) or the size's singular hook,
  // the size's convergence test and its Newton step, unless given. The two-argument forms of two to
  // four unknowns clear degenerate first; the others leave it.
  void InitOne(void* data, Hook function);
  void InitOne(void* data, Hook function, Hook newtonOut);
  void InitTwo(void* data, Hook function);
  void InitTwo(void* data, Hook function, Hook notDet);
  void InitTwo(void* data, Hook function, Hook notDet, Hook newtonOut);
  void InitThree(void* data, Hook function);
  void InitThree(void* data, Hook function, Hook notDet);
  void InitThree(void* data, Hook function, Hook notDet, Hook newtonOut);
  void InitFour(void* data, Hook function);
  void InitFour(void* data, Hook function, Hook notDet);
  void InitFour(void* data, Hook function, Hook notDet, Hook newtonOut);

  // limit := limit; recompute := (full != 0); fullCount := full - 1, or 0 when full is 0. With the
  // default tests the first `full` iterations use fresh derivatives and later ones the last inverse.
  // Pass full >= 1: with 0 the first step reuses whatever inverse the solver holds. An Init with
  // non-null data keeps limit and fullCount, so this may come before or after it, once per run.
  void SetNumber(unsigned int limit, unsigned int full);

  // The runs; each returns success. success := false; a run with data null, or with Function,
  // Delta or NewtonOut null, ends there and changes nothing else (no reset). Otherwise, with count
  // from 0 while count < limit:
  //  1. Function; the run stops when no unknown moved by 2^-52 since the last iteration.
  //  2. Delta. A refused step (deltaOk false) stops the run. Two unknowns stop at once and never
  //     call NotDet, not even TwoDimNotDet that InitTwo installs; three and four unknowns call
  //     NotDet first (null counts as BlankNotDet), and what it did, a run of its own included,
  //     stands. One unknown also stops on |dx| > Math3D::deltaMax; any size stops on a step with a
  //     non-finite part. Such steps are not applied.
  //  3. x[i] -= dx[i] (no bound on the step beyond the above); NewtonOut; stop on success. One
  //     unknown then sets degenerate := |det| < 1e-10 (it clears degenerate at the start).
  // Every run that got past the checks ends with Init(). The unknowns keep the last applied step.
  bool OneDimIterator();
  bool TwoDimIterator();
  bool ThreeDimIterator();
  bool FourDimIterator();

  // The step rules; they may be stored in Delta, and callers call them directly for a first step.
  // Without recompute they take the kept inverse with the current f; a Function that skips df
  // leaves the derivatives of the last fresh step, which the two-unknown step reads again.
  //
  // One unknown: with recompute, det := df[0][0] and deltaOk := |det| > Math3D::determinantMin and
  // |f[0]| < Math3D::determinantMax; without it the previous det and deltaOk stand. When deltaOk,
  // dx[0] := f[0] / det.
  void OneDimNewtonDelta();
  // OneDimNewtonDelta, then PostDelta(*this) (which may inspect or alter the step).
  void __OneDimNewtonDelta();
  // Two unknowns by Cramer's rule: dx' = (f1 df[1][0] - f0 df[1][1], f0 df[0][1] - f1 df[0][0]).
  // With recompute: D = df[1][0] df[0][1] - df[0][0] df[1][1] goes to det; deltaOk := |D| above
  // max((|df00| + |df01|)(|df10| + |df11|) 2^-52, Math3D::determinantMin) and both |dx'| below
  // Math3D::determinantMax; refused, dx := dx' and det stays D; accepted, det := 1/D. Then (and
  // always without recompute, deltaOk unchanged) dx := dx' det.
  void TwoDimNewtonDelta();
  // TwoDimNewtonDelta, then PostDelta(*this).
  void __TwoDimNewtonDelta();
  // Gradient steps (TwoDimGradntDelta, ThreeDimGradntDelta, FourDimGradntDelta), from the current
  // derivatives whatever recompute says: g[i] = sum_j f[j] df[i][j], h[j] = sum_i df[i][j] g[i],
  // dx' = (f.h) g; det := |h|^2; deltaOk := det > Math3D::determinantMin and every |dx'[i]| <
  // Math3D::determinantMax; when deltaOk, det := 1/det and dx := dx' det (the move along g that
  // minimises the linearised residual); refused, dx is left alone. A zero residual is refused.
  void TwoDimGradntDelta();
  // Three and four unknowns by cofactors: with recompute the cofactors of df are computed and kept
  // in this solver, det := D, deltaOk := |D| > Math3D::determinantMin and then each |dx'[i]| <
  // Math3D::determinantMax, and det := 1/D when deltaOk; without it the kept cofactors, det and
  // deltaOk of the last fresh step are used. When deltaOk, dx := dx' det with dx'[i] = sum_j
  // cofactor(i, j) f[j]; refused, dx is left alone.
  void ThreeDimNewtonDelta();
  void ThreeDimGradntDelta();
  void FourDimNewtonDelta();
  void FourDimGradntDelta();

private:
  bool Iterate(int n);
  void NewtonDeltaByCofactors(int n);
  void GradntDelta(int n);

  double cofactors[16]; // the cofactors of the last fresh three- or four-unknown Newton step
};
