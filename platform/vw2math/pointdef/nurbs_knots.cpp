// MbNurbs: the knot-vector operations.
#include "platform/vw2math/pointdef/nurbs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/parray.h"
#include "core/nurbs/knot_vector.h"
#include "core/nurbs/representation.h"
#include "platform/vw2math/pointdef/detail/nurbs_tolerances.h"

using nurbs_alg::Rep;

namespace {

// ThroughPoints makes at most 8n + 1 passes (the bound of the 3D curve's ThroughPoints too), and a
// curve that did not converge still passes within this factor of the tolerance.
constexpr int kThroughPassesPerPoint = 8;
constexpr double kThroughAcceptFactor = 10.0;
// SetLimitParam leaves a range whose ends are both within this of [t1, t2] (2^-52, the spacing of
// doubles near 1) as it is.
constexpr double kSameLimit = 2.220446049250313e-16;

} // namespace

int MbNurbs::InsertKnots(double& t, int mult, double eps) {
  if (!IsValid()) return 0;
  Rep<2> rep = ToRep();
  if (!rep.periodic && (t < tMin || t > tMax)) return 0;
  int made = nurbs_alg::InsertKnots(rep, t, mult, eps);
  if (made > 0) FromRep(rep, closed);
  return made;
}

int MbNurbs::RemoveKnot(int index, int num, double relTol, double absTol) {
  if (!IsValid()) return 0;
  Rep<2> rep = ToRep();
  int got = 0;
  if (rep.periodic) {
    if (index < 0 || index >= rep.K()) return 0;
    got = nurbs_alg::RemoveKnotPeriodic(rep, rep.knots[index], num, relTol, absTol);
  } else {
    got = nurbs_alg::RemoveKnotOpen(rep, index, num, relTol, absTol);
  }
  if (got > 0) FromRep(rep, closed);
  return got;
}

void MbNurbs::RemoveAllKnots(double relTol, double absTol) {
  if (!IsValid()) return;
  Rep<2> rep = ToRep();
  if (rep.periodic) {
    // each distinct value of the period once; the removal keeps the range start a knot
    std::vector<double> vals;
    int n = rep.N(), deg = rep.Deg();
    for (int i = deg; i < deg + n; ++i)
      if (vals.empty() || rep.knots[i] != vals.back()) vals.push_back(rep.knots[i]);
    for (double v : vals) nurbs_alg::RemoveKnotPeriodic(rep, v, rep.order, relTol, absTol);
  } else {
    nurbs_alg::RemoveAllKnotsOpen(rep, relTol, absTol);
  }
  FromRep(rep, closed);
}

bool MbNurbs::UnClamped(bool periodic) {
  if (!IsValid()) return false;
  if (periodic == IsPeriodic()) return false;
  Rep<2> rep = ToRep();
  if (periodic) {
    if (!nurbs_alg::ClampedToPeriodic(rep, Math::LengthEps, detail::kNurbsRemoveRel, detail::kNurbsRemoveAbs))
      return false;
    FromRep(rep, true);
  } else {
    if (!nurbs_alg::PeriodicToClamped(rep)) return false;
    FromRep(rep, false);
  }
  DefaultEndIntervals();
  return true;
}

void MbNurbs::SetLimitParam(double t1, double t2) {
  if (!(t2 - t1 > Math::paramRegion) || knots.Count() == 0 || order < 1) return;
  if (std::fabs(t1 - tMin) <= kSameLimit && std::fabs(t2 - tMax) <= kSameLimit) return;
  if (!(tMax > tMin)) return;
  double s = (t2 - t1) / (tMax - tMin);
  double a = tMin, b = tMax;
  // runs of equal knots map to one value, so multiplicities survive exactly; the ends map exactly
  unsigned i = 0;
  while (i < knots.Count()) {
    double v = knots[i];
    double nv = (v == a) ? t1 : (v == b) ? t2 : t1 + s * (v - a);
    unsigned j = i;
    // The run of v; at least knot i, so that a NaN knot (equal to nothing) cannot hold the loop.
    do knots[j++] = nv;
    while (j < knots.Count() && knots[j] == v);
    i = j;
  }
  for (double& e : endIntervals) e *= s;
  SizeToCounts();
}

bool MbNurbs::RaiseDegree(int newOrder, double tol) {
  if (!IsValid() || newOrder <= order) return false;
  Rep<2> rep = ToRep();
  if (rep.periodic && !nurbs_alg::PeriodicToClamped(rep)) return false;
  if (!nurbs_alg::RaiseDegree(rep, newOrder, tol)) return false;
  FromRep(rep, false);
  DefaultEndIntervals();
  return true;
}

void MbNurbs::AddCurve(MbNurbs& other, bool smooth) {
  if (!other.IsValid()) return;
  if (!IsValid()) {
    Init(other);
    return;
  }
  if (IsPeriodic()) UnClamped(false);
  if (other.IsPeriodic()) other.UnClamped(false);
  Rep<2> a = ToRep(), b = other.ToRep();
  if (!nurbs_alg::Join(a, b, smooth, detail::kNurbsRemoveRel)) return;
  FromRep(a, false);
  form = 0;
  DefaultEndIntervals();
}

int MbNurbs::BreakC0(PArray<MbCurve2D>& pieces) const {
  if (IsDegenerate()) return 0;
  Rep<2> rep = ToRep();
  if (rep.periodic && !nurbs_alg::PeriodicToClamped(rep)) return 0;
  std::vector<double> cuts = nurbs_alg::C0Knots(rep);
  std::vector<double> ends;
  ends.push_back(rep.TMin());
  for (double c : cuts) ends.push_back(c);
  ends.push_back(rep.TMax());
  int added = 0;
  for (size_t i = 0; i + 1 < ends.size(); ++i) {
    Rep<2> piece = rep;
    if (!nurbs_alg::ClampOpen(piece, ends[i], ends[i + 1])) continue;
    MbNurbs* c = new MbNurbs(*this);
    c->FromRep(piece, false);
    c->DefaultEndIntervals();
    if (cuts.empty()) c->closed = closed && c->UnClamped(true);
    pieces.Add(c);
    ++added;
  }
  return added;
}

bool MbNurbs::ThroughPoints() {
  if (IsDegenerate()) return false;
  int n = int(pointList.Count());
  std::vector<MbCartPoint> target(pointList.begin(), pointList.end());
  // node of each control point: the mean of its p-1 inner knots
  std::vector<double> nodes =
      nurbs_alg::EvaluateNodes(knots.GetAddr(), int(knots.Count()), n, order, IsPeriodic());
  MbRect box;
  for (const MbCartPoint& q : target) box.Include(q);
  double tol = Math::LengthEps * std::max(1.0, box.GetDiagonal());
  double dev = 0.0;
  for (int pass = 0; pass < kThroughPassesPerPoint * n + 1; ++pass) {
    dev = 0.0;
    std::vector<MbVector> corr(n);
    for (int i = 0; i < n; ++i) {
      double t = nodes[i];
      MbCartPoint c;
      PointOn(t, c);
      corr[i] = target[i] - c;
      dev = std::max(dev, corr[i].Length());
    }
    if (dev < tol) break;
    for (int i = 0; i < n; ++i) pointList[unsigned(i)] += corr[i];
    Refresh();
  }
  Refresh();
  return dev < tol * kThroughAcceptFactor;
}

bool MbNurbs::NurbsPlus(MbNurbs& piece, double t1, double t2) const {
  if (!IsValid() || !(t2 - t1 > Math::paramEpsilon)) return false;
  Rep<2> rep = ToRep();
  if (rep.periodic && !nurbs_alg::PeriodicToClamped(rep)) return false;
  t1 = std::max(t1, rep.TMin());
  t2 = std::min(t2, rep.TMax());
  if (!(t2 - t1 > Math::paramEpsilon)) return false;
  if (!nurbs_alg::ClampOpen(rep, t1, t2)) return false;
  piece.Init(*this);
  piece.FromRep(rep, false);
  piece.DefaultEndIntervals();
  return true;
}
