// MbNurbs3D: knot insertion and removal, the knot-vector forms, decomposition, degree raising and
// joining, all through the shared representation of core/nurbs.
#include "vw3curve/freeform/nurbs3d.h"

#include <cmath>

#include "core/containers/parray.h"
#include "core/nurbs/representation.h"
#include "vw3curve/base/math3d.h"

using nurbs_alg::Rep;

// Works on a copy: ToRep makes it, the shared algorithm edits it, and FromRep writes it back only
// when at least one knot went in. The other edits here follow the same pattern, so a refused edit
// never reaches FromRep.
void MbNurbs3D::InsertKnots(double& t, int mult, double eps) {
  if (!IsUsable()) return;
  Rep<3> rep = ToRep();
  if (nurbs_alg::InsertKnots(rep, t, mult, eps) > 0) FromRep(rep, closed);
}

int MbNurbs3D::RemoveKnot(int index, int num, double relTol, double absTol) {
  if (!IsUsable()) return 0;
  Rep<3> rep = ToRep();
  int got = nurbs_alg::RemoveKnot(rep, index, num, relTol, absTol);
  if (got > 0) FromRep(rep, closed);
  return got;
}

void MbNurbs3D::RemoveAllKnots(double relTol, double absTol) {
  if (!IsUsable()) return;
  Rep<3> rep = ToRep();
  // The knot count before and after tells whether anything was removed; an equal count skips the
  // write-back.
  size_t before = rep.knots.size();
  nurbs_alg::RemoveAllKnots(rep, relTol, absTol);
  if (rep.knots.size() != before) FromRep(rep, closed);
}

// The argument names the form wanted. False covers both a curve already in that form and a refused
// conversion, so callers that need the clamped form test rep.periodic afterwards.
bool MbNurbs3D::UnClamped(bool periodic) {
  if (periodic == closed || !IsUsable()) return false;
  Rep<3> rep = ToRep();
  if (!periodic) {
    // periodic to clamped: a closed curve whose knots are already clamped is refused
    if (!rep.periodic || !nurbs_alg::PeriodicToClamped(rep)) return false;
    FromRep(rep, false);
  } else {
    const unsigned last = pointList.Count() - 1;
    // The ends must meet in point and weight before the knots may become periodic. Writing the
    // weight test as a negated <= also refuses a weight that is not a number.
    if (!(pointList[0] == pointList[last]) ||
        !(std::fabs(weights[0] - weights[last]) <= Math3D::paramEpsilon))
      return false;
    if (!nurbs_alg::ClampedToPeriodic(rep, Math3D::epsilon, Math3D::paramEpsilon, Math3D::lengthEpsilon))
      return false;
    FromRep(rep, true);
  }
  DefaultEndIntervals();
  return true;
}

void MbNurbs3D::CyclicShift(double t) {
  if (!IsUsable() || !IsPeriodicForm()) return;
  Rep<3> rep = ToRep();
  if (!nurbs_alg::CyclicShift(rep, t, Math3D::paramEpsilon)) return;
  FromRep(rep, true);
  DefaultEndIntervals();
}

bool MbNurbs3D::DecomposeCurve() {
  UnClamped(false);
  if (!IsUsable()) return false;
  Rep<3> rep = ToRep();
  if (rep.periodic) return false; // a closed curve the clamping refused
  bool ok = nurbs_alg::Decompose(rep, Math3D::lengthEpsilon);
  if (ok) FromRep(rep, closed);
  // Runs on failure too, because UnClamped may already have changed the form.
  Refresh();
  return ok;
}

bool MbNurbs3D::RaiseDegree(int newOrder, double tol) {
  // Tested before UnClamped, so an order that is refused leaves the curve in its present form.
  if (order < 2 || order >= newOrder || newOrder > nurbs_alg::kMaxOrder) return false;
  UnClamped(false);
  if (!IsUsable()) return false;
  Rep<3> rep = ToRep();
  if (rep.periodic || !nurbs_alg::RaiseDegree(rep, newOrder, tol)) return false;
  FromRep(rep, closed);
  endIntervals.Flush();
  // One interval per degree: order 4 gets three.
  for (int j = 0; j < newOrder - 1; ++j) endIntervals.Add(1.0);
  return true;
}

bool MbNurbs3D::ReductionDegree(int, double) { return false; }

// Clamps both curves, so other may change form as well, even when Join then refuses. An unusable
// curve simply becomes a copy of other.
void MbNurbs3D::AddCurve(MbNurbs3D& other, bool smooth) {
  if (!other.IsUsable()) return;
  if (!IsUsable()) {
    Init(other);
    Refresh();
    return;
  }
  UnClamped(false);
  other.UnClamped(false);
  Rep<3> a = ToRep(), b = other.ToRep();
  if (!nurbs_alg::Join(a, b, smooth, Math3D::paramEpsilon, Math3D::lengthEpsilon)) return;
  form = ncf_FreeForm;
  FromRep(a, false);
  DefaultEndIntervals();
}

// Each curve is joined to the result so far, so the order of the array matters; one that Join
// refuses is passed over and the next is tried against the same result.
void MbNurbs3D::AddCurves(const PArray<MbNurbs3D>& curves) {
  for (size_t i = 0; i < curves.Count(); ++i)
    if (curves[i] != nullptr) AddCurve(*curves[i], true);
}

int MbNurbs3D::ConvertToConic() { return 0; }

int MbNurbs3D::BreakC0(PArray<MbCurve3D>&) const { return 0; }
