/*
 * Builds, edits, evaluates, trims and stores a 2D cubic spline held as points, parameters and one
 * second derivative per point. Inserting, closing and rebuilding first bring the array counts into
 * agreement and then call Solve, which derives the second derivatives from a tridiagonal system,
 * cyclic for a closed spline. Trimming, reversal, reparametrisation, transformation and reading
 * carry the second derivatives along instead, so the shape survives. Evaluation goes through
 * CheckParam, which corrects the parameter and finds the segment, and then Evaluate; the step
 * operations repeat it while marching. They share searchIndex, a hint that const calls update too.
 */
#include "platform/vw2math/pointdef/cubic_spline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numeric/thresholds.h"
#include "core/nurbs/band_solvers.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/detail/array_ops.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/detail/sur_march.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/sur_step.h"

namespace {
// One direction of the two-way march of the step routines.
struct SplineRun {
  // step is the distance from t0 to t; when a closed spline's seam is crossed, t0 and t shift
  // together so that this distance is kept.
  double t0, t, step, A, B; // A, B: the two allowances of the routine
  int code, seg;
  // Lengths of the first three derivatives at t, to be recomputed whenever t moves.
  double d1, d2, d3;
  bool fwd;
};
} // namespace

MbCubicSpline::MbCubicSpline() : paramList(0, 2), secondDers(0, 2), searchIndex(0) {}
MbCubicSpline::MbCubicSpline(TapeInit init)
    : MbPolyCurve(init), paramList(0, 2), secondDers(0, 2), searchIndex(0) {}
MbCubicSpline::MbCubicSpline(const MbCubicSpline& other)
    : MbPolyCurve(other), paramList(0, 2), secondDers(0, 2), searchIndex(0) {
  detail::ArCopy(paramList, other.paramList);
  detail::ArCopy(secondDers, other.secondDers);
}
MbCubicSpline::~MbCubicSpline() = default;

bool MbCubicSpline::Init(const SArray<MbCartPoint>& points, const SArray<double>& params, bool cls) {
  int n = int(points.Count());
  if (int(params.Count()) != n + (cls ? 1 : 0) || n < (cls ? 3 : 2)) return false;
  // The negated comparison also turns away NaN, for which no ordering holds.
  for (unsigned i = 1; i < params.Count(); ++i)
    if (!(params[i] > params[i - 1])) return false;
  // Solving happens in a temporary, so a singular system leaves this spline untouched.
  MbCubicSpline tmp;
  detail::ArCopy(tmp.pointList, points);
  detail::ArCopy(tmp.paramList, params);
  tmp.closed = cls;
  if (!tmp.Solve()) return false;
  Init(tmp);
  SyncUppIndex();
  Refresh();
  return true;
}

// Only the counts are checked here. Evaluate divides by parameter differences, so the caller must
// pass strictly increasing parameters.
bool MbCubicSpline::Init(const SArray<MbCartPoint>& points, const SArray<MbVector>& seconds,
                         const SArray<double>& params, bool cls) {
  int n = int(points.Count());
  if (int(seconds.Count()) != n || int(params.Count()) != n + (cls ? 1 : 0) || n < 1) return false;
  detail::ArCopy(pointList, points);
  detail::ArCopy(secondDers, seconds);
  detail::ArCopy(paramList, params);
  closed = cls;
  SyncUppIndex();
  Refresh();
  return true;
}

void MbCubicSpline::Init(const MbCubicSpline& other) {
  if (this == &other) return;
  MbPolyCurve::operator=(other);
  detail::ArCopy(paramList, other.paramList);
  detail::ArCopy(secondDers, other.secondDers);
  searchIndex = 0;
}

bool MbCubicSpline::ConvertToClosed() {
  if (closed) return true;
  int n = int(pointList.Count());
  // One point is about to be dropped, and a closed spline needs three.
  if (n < 4) return false;
  const MbCartPoint& a = pointList[0];
  const MbCartPoint& b = pointList[unsigned(n - 1)];
  if (!(std::fabs(a.x - b.x) < Math::LengthEps && std::fabs(a.y - b.y) < Math::LengthEps)) return false;
  // The n parameters are now one more than the points, as the closed form requires: 4 points at 0,
  // 1, 2, 3 become 3 points, and the segment from 2 to 3 returns to point 0.
  detail::ArRemoveAt(pointList, n - 1);
  closed = true;
  SyncUppIndex();
  if (!Solve()) {
    pointList.Add(b);
    closed = false;
    SyncUppIndex();
    Solve();
    return false;
  }
  Refresh();
  return true;
}

void MbCubicSpline::InsertPoint(int index, const MbCartPoint& p) {
  int m = SegmentCount();
  if (m <= 0) return;
  int n = int(pointList.Count());
  if (index < 0) index = 0;
  double t0 = paramList[0], tm = paramList[unsigned(m)];
  if (index > n - 1) {
    pointList.Add(p);
    // Beyond the last parameter the range grows by one mean segment: 0, 1, 3 gain 4.5. Index equal
    // to m arises here only for a closed spline, where the new point splits the closing segment
    // halfway.
    if (index > m)
      paramList.Add(tm + (tm - t0) / m);
    else
      detail::ArInsertAt(paramList, index,
                         (paramList[unsigned(index)] + paramList[unsigned(index - 1)]) / 2.0);
  } else {
    detail::ArInsertAt(pointList, index, p);
    // Before point 0 the range grows downwards by one mean segment (0, 1, 3 gain -1.5); elsewhere
    // the new parameter lies midway between its neighbours. Either way the order stays strict.
    double np = (index == 0) ? t0 - (tm - t0) / m
                             : (paramList[unsigned(index)] + paramList[unsigned(index - 1)]) / 2.0;
    detail::ArInsertAt(paramList, index, np);
  }
  Rebuild();
}

void MbCubicSpline::InsertPoint(double t, const MbCartPoint& p) {
  double tc = t;
  int i0, i1;
  double t0, t1;
  if (!CheckParam(tc, i0, i1, t0, t1)) return;
  // CheckParam clamps t on an open spline. The caller's value is restored so that a t outside the
  // range extends the spline below instead of replacing an end point.
  if (!closed) tc = t;
  if (std::fabs(t0 - tc) < Math::paramRegion) {
    pointList[unsigned(i0)] = p;
  } else if (std::fabs(t1 - tc) < Math::paramRegion) {
    // On the closing segment i1 is 0, so a t close to the end of a closed range replaces point 0.
    pointList[unsigned(i1)] = p;
  } else if (!closed && tc < GetTMin()) {
    detail::ArInsertAt(pointList, 0, p);
    detail::ArInsertAt(paramList, 0, tc);
  } else if (!closed && tc > GetTMax()) {
    pointList.Add(p);
    paramList.Add(tc);
  } else {
    // between the segment's two knots (on the closing segment: after the last point)
    detail::ArInsertAt(pointList, i0 + 1, p);
    detail::ArInsertAt(paramList, i0 + 1, tc);
  }
  SyncUppIndex();
  Solve();
  Refresh();
}

bool MbCubicSpline::CheckParam(double& t, int& i0, int& i1, double& t0, double& t1) const {
  int m = SegmentCount();
  int n = int(pointList.Count());
  // Evaluate indexes points and second derivatives with the results, so disagreeing counts are
  // refused like an empty spline.
  if (m < 1 || n < 1 || int(secondDers.Count()) != n || m != n - (closed ? 0 : 1)) return false;
  double a = GetTMin(), b = GetTMax();
  if (!std::isfinite(t)) t = a; // no segment of its own: the start, as CorrectParameter takes it
  if (closed) {
    double T = b - a;
    // Whole periods are taken off: on [0, 4], t = -0.5 has floor -1 and becomes 3.5, while t = 4
    // stays at the end.
    if (t < a || t > b) t -= std::floor((t - a) / T) * T;
  }
  t = std::clamp(t, a, b);
  int k = std::clamp(int(searchIndex), 0, m - 1);
  // The segment found last is tried first, which saves the search for neighbouring evaluations.
  // Both of its ends count as inside, so at an inner knot the hint decides which neighbour
  // answers; their third derivatives may differ.
  if (!(paramList[unsigned(k)] <= t && t <= paramList[unsigned(k + 1)])) {
    const double* p = paramList.GetAddr();
    // upper_bound finds the first knot beyond t, and the segment starts one before it: with knots
    // 0, 1, 2, 4, t = 1.5 gives 2 - 1 = 1. At the range end this would give m, hence the clamp to
    // m - 1.
    k = std::clamp(int(std::upper_bound(p, p + m + 1, t) - p) - 1, 0, m - 1);
  }
  searchIndex = k;
  i0 = k;
  i1 = (k + 1) % n;
  t0 = paramList[unsigned(k)];
  t1 = paramList[unsigned(k + 1)];
  return true;
}

void MbCubicSpline::SetLimitParam(double t1, double t2) {
  if (!(t2 - t1 > Math::paramRegion) || SegmentCount() < 1) return;
  double a = GetTMin(), b = GetTMax();
  if (!(b > a)) return;
  // The stretch factor must be taken before the parameters are remapped. Going from [0, 1] to [0,
  // 2] gives s = 2, so the second derivatives shrink to a quarter.
  double s = (t2 - t1) / (b - a);
  ::SetLimitParam(paramList, t1, t2);
  // d²/dt'² = d²/dt² / s²
  for (MbVector& m : secondDers) m /= (s * s);
  Refresh();
}

MbCubicSpline* MbCubicSpline::TrimmedBreak(double t1, double t2, int sense) const {
  int m = SegmentCount();
  if (m < 1) return nullptr;
  double s = 0.0, e = 0.0;
  bool whole = false, seam = false;
  if (!TrimmedRange(t1, t2, sense, s, e, whole, seam)) return nullptr;
  // A copy keeps the closed flag, whereas the pieces built further down are open.
  if (whole && !seam) {
    MbCubicSpline* c = new MbCubicSpline(*this);
    if (sense <= 0) c->Inverse();
    return c;
  }
  double period = GetTMax() - GetTMin();
  // Over the seam the end moves up one period so that parameters keep rising: on [0, 4], s = 3.5
  // and e = 0.5 become 3.5 and 4.5, and knot 0 is collected below as 4.
  if (closed && seam) e += period;
  int n = int(pointList.Count());
  SArray<MbCartPoint> pts;
  SArray<MbVector> sec;
  SArray<double> par;
  auto addAt = [&](double t) {
    // Evaluate writes the corrected parameter back, so it gets a copy; par keeps the unwrapped s
    // and e.
    double tt = t;
    MbCartPoint p;
    MbVector d2;
    Evaluate(tt, &p, nullptr, &d2, nullptr);
    pts.Add(p);
    sec.Add(d2);
  };
  addAt(s);
  par.Add(s);
  double tol = Math::paramRegion;
  // every stored knot strictly inside (s, e), running over the seam by whole periods
  for (int rep = 0; rep < 2; ++rep) {
    double shift = rep * period;
    if (rep == 1 && !closed) break;
    for (int i = 0; i < n; ++i) {
      double ti = paramList[unsigned(i)] + shift;
      // A knot within tol of an end is left out, as it would form an almost empty segment there.
      if (ti > s + tol && ti < e - tol) {
        pts.Add(pointList[unsigned(i)]);
        sec.Add(secondDers[unsigned(i)]);
        par.Add(ti);
      }
    }
  }
  addAt(e);
  par.Add(e);
  MbCubicSpline* c = new MbCubicSpline();
  // This overload does not solve. The second derivative is linear within a segment, so its values
  // at s and e describe the same cubic, whereas solving would force natural ends. The caller owns
  // the result.
  if (!c->Init(pts, sec, par, false)) {
    delete c;
    return nullptr;
  }
  if (sense <= 0) c->Inverse();
  return c;
}

double MbCubicSpline::StepD(double t, double sag, bool useFirstDer, double length) const {
  // A chord over dt departs from the curve by about |r''|·dt²/8, so dt·sqrt(|r''|) may reach
  // 2·sqrt(2·sag); that is why sqrt(d2) is passed below. A sag of 0.02 gives 0.4, and a negative
  // sag counts as 0.
  double S = 2.0 * std::sqrt(2.0 * std::max(sag, 0.0));
  return MarchSteps(t, length, S, [&](auto& r, double& st) {
    return SurStepCS(r.t, st, paramList, r.seg, r.fwd, useFirstDer, r.A, r.B, r.d1, r.d2, std::sqrt(r.d2),
                     r.d3, detail::kMarchFloorShare * length, detail::kMarchFloorShare * S);
  });
}

double MbCubicSpline::DeviationStepD(double t, double angle) const {
  // The angle and a curvature allowance take the places of length and S, and each floor is the
  // same share of its starting allowance.
  return MarchSteps(t, angle, detail::kCurvatureAllowance, [&](auto& r, double& st) {
    return SurDeviationStepCS(r.t, st, paramList, r.seg, r.fwd, r.A, r.B, r.d1, r.d2, r.d3,
                              detail::kMarchFloorShare * angle,
                              detail::kMarchFloorShare * detail::kCurvatureAllowance);
  });
}

MbCurve2D* MbCubicSpline::Duplicate() const { return new MbCubicSpline(*this); }

bool MbCubicSpline::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbCubicSpline& o = static_cast<const MbCubicSpline&>(other);
  return SamePoints(o) && detail::ArSameValues(paramList, o.paramList, Math::paramEpsilon);
}

bool MbCubicSpline::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbCubicSpline&>(other));
  metricLength = -100.0;
  return true;
}

void MbCubicSpline::Inverse() {
  if (SegmentCount() < 1) return;
  detail::ArReverseParams(paramList);
  // a closed spline keeps point 0 first (at the new tmin, as the old tmax was point 0 too)
  int from = closed ? 1 : 0;
  std::reverse(pointList.begin() + from, pointList.end());
  // Reordered but not negated, because reversing the parameter flips the sign twice. For a closed
  // spline, parameters 0, 1, 3, 6 become 0, 3, 5, 6 and the points run 0, 2, 1.
  std::reverse(secondDers.begin() + from, secondDers.end());
  rect.SetEmpty();
  DropProjection();
  searchIndex = 0;
}

void MbCubicSpline::Rebuild() {
  int n = int(pointList.Count());
  // This has to precede want, which depends on the flag.
  if (closed && n < 3) closed = false;
  int want = closed ? n + 1 : n;
  while (int(paramList.Count()) > want) detail::ArRemoveAt(paramList, int(paramList.Count()) - 1);
  // Missing parameters continue at unit spacing: 0, 1 for four open points becomes 0, 1, 2, 3.
  while (int(paramList.Count()) < want)
    paramList.Add(paramList.Count() ? paramList[paramList.Count() - 1] + 1.0 : 0.0);
  SyncUppIndex();
  if (!Solve()) {
    // Zero second derivatives make the segments straight and keep one vector per point, as
    // CheckParam demands.
    secondDers.Flush();
    for (int i = 0; i < n; ++i) secondDers.Add(MbVector());
  }
  Refresh();
}

double MbCubicSpline::GetTMin() const { return paramList.Count() > 0 ? paramList[0] : 0.0; }
double MbCubicSpline::GetTMax() const {
  return paramList.Count() > 0 ? paramList[paramList.Count() - 1] : 0.0;
}

bool MbCubicSpline::IsDegenerate() const {
  if (SegmentCount() < 1 || pointList.Count() < 2) return true;
  for (unsigned i = 1; i < pointList.Count(); ++i)
    if (pointList[i] != pointList[0]) return false;
  return true;
}

// In these four queries t is corrected in place, so the caller gets back the parameter actually
// used.
void MbCubicSpline::PointOn(double& t, MbCartPoint& p) const { Evaluate(t, &p, nullptr, nullptr, nullptr); }
void MbCubicSpline::FirstDer(double& t, MbVector& d) const { Evaluate(t, nullptr, &d, nullptr, nullptr); }
void MbCubicSpline::SecondDer(double& t, MbVector& d) const { Evaluate(t, nullptr, nullptr, &d, nullptr); }
void MbCubicSpline::ThirdDer(double& t, MbVector& d) const { Evaluate(t, nullptr, nullptr, nullptr, &d); }

double MbCubicSpline::Step(double t, double sag) const {
  return StepD(t, sag, true, detail::kSagStepTurnLimit);
}
double MbCubicSpline::DeviationStep(double t, double angle) const { return DeviationStepD(t, angle); }

bool MbCubicSpline::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  info.period = closed ? GetTMax() - GetTMin() : 0.0;
  int m = SegmentCount();
  for (int i = 0; i <= m; ++i) {
    // The closing knot is knot 0 one period later and is not listed twice.
    if (closed && i == m) break;
    bool end = !closed && (i == 0 || i == m);
    info.Add(paramList[unsigned(i)], end ? 2 : 3);
  }
  return true;
}

// An empty spline has -1 segments; the lower limit of 2 absorbs that.
int MbCubicSpline::GetCount() const { return std::max(2, 2 * SegmentCount()); }

bool MbCubicSpline::ChangePoint(int index, const MbCartPoint& p) {
  if (SegmentCount() < 1) return false;
  return MbPolyCurve::ChangePoint(std::clamp(index, 0, int(pointList.Count()) - 1), p);
}

void MbCubicSpline::Transform(const MbMatrix& m) {
  for (MbCartPoint& q : pointList) q.Transform(m);
  for (MbVector& v : secondDers) v.Transform(m);
  Refresh();
}

bool MbCubicSpline::Nurbs(MbNurbs& nurbs, bool) const {
  if (SegmentCount() < 1) return false;
  if (closed) return nurbs.CreateNURBS4(pointList, paramList, true);
  // The end second derivatives are handed over because those of a trimmed piece need not be zero.
  const MbVector& m0 = secondDers[0];
  const MbVector& mn = secondDers[secondDers.Count() - 1];
  return nurbs.CreateNURBS4(pointList, paramList, m0, mn, false, false, false);
}

bool MbCubicSpline::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  return detail::NurbsOfPiece(*this, nurbs, t1, t2, sense);
}

MbCurve2D* MbCubicSpline::Trimmed(double t1, double t2, int sense) const {
  return TrimmedBreak(t1, t2, sense);
}

void MbCubicSpline::Read(reader& in, MbCubicSpline* obj) {
  MbPolyCurve::Read(in, obj);
  int32_t count = 0;
  in >> count;
  detail::ArRead(in, obj->paramList, count);
  // the second derivatives are stored, not re-solved: a piece or a spline with given end
  // conditions is not the natural spline through its points
  int n = int(obj->pointList.Count());
  obj->secondDers.Flush();
  // No separate count is stored: there is one vector of 16 bytes per point. If too few bytes are
  // left, the list stays empty and the count test below fails.
  if (n > 0 && in.CheckCount(uint64_t(n), 16)) {
    for (int i = 0; i < n; ++i) {
      MbVector v;
      in >> v;
      obj->secondDers.Add(v);
    }
  }
  obj->searchIndex = 0;
  bool ok = int(obj->paramList.Count()) == n + (obj->closed ? 1 : 0) && n >= (obj->closed ? 3 : 2) &&
            int(obj->secondDers.Count()) == n && detail::AllFinite(obj->paramList) &&
            detail::AllFinite(obj->secondDers) && detail::FiniteRange(obj->GetTMin(), obj->GetTMax());
  // Evaluate and Solve divide by parameter differences, so equal neighbours are refused.
  for (unsigned i = 1; ok && i < obj->paramList.Count(); ++i) ok = obj->paramList[i] > obj->paramList[i - 1];
  // Beyond the stored magnitude a square or a cube of a value (a length, a step, a curvature) is no
  // longer a number: such a spline would walk every measure at its cap.
  for (unsigned i = 0; ok && i < obj->paramList.Count(); ++i)
    ok = detail::WithinStoredMagnitude(obj->paramList[i]);
  for (int i = 0; ok && i < n; ++i)
    ok = detail::WithinStoredMagnitude(obj->pointList[unsigned(i)].x) &&
         detail::WithinStoredMagnitude(obj->pointList[unsigned(i)].y) &&
         detail::WithinStoredMagnitude(obj->secondDers[unsigned(i)].x) &&
         detail::WithinStoredMagnitude(obj->secondDers[unsigned(i)].y);
  // An object without points and parameters passes as an empty spline; a rejected one is emptied
  // to that same state.
  if (!ok && (n > 0 || obj->paramList.Count() > 0)) {
    in.SetError(tapeBadObject);
    obj->pointList.Flush();
    obj->paramList.Flush();
    obj->secondDers.Flush();
    obj->closed = false;
    obj->SyncUppIndex();
  }
  obj->Refresh();
}

void MbCubicSpline::Write(writer& out, const MbCubicSpline* obj) {
  MbPolyCurve::Write(out, obj);
  out << int32_t(obj->paramList.Count());
  for (double t : obj->paramList) out << t;
  for (unsigned i = 0; i < obj->pointList.Count(); ++i) {
    // Read expects exactly one vector per point, so missing ones are written as zero.
    out << (i < obj->secondDers.Count() ? obj->secondDers[i] : MbVector());
  }
}

bool MbCubicSpline::Solve() {
  int n = int(pointList.Count());
  secondDers.Flush();
  // Zeros go in first, so the count matches the points even when solving fails.
  for (int i = 0; i < n; ++i) secondDers.Add(MbVector());
  if (n < 2) return n >= 1;
  const SArray<double>& t = paramList;
  if (!closed) {
    // With both ends natural, two points give a straight segment.
    if (n == 2) return true;
    // natural ends: M0 = Mn-1 = 0; rows 1 .. n-2
    int m = n - 2;
    std::vector<double> a(m), b(m), c(m);
    std::vector<MbCartPoint> r(m);
    for (int k = 0; k < m; ++k) {
      int i = k + 1;
      double h0 = t[unsigned(i)] - t[unsigned(i - 1)], h1 = t[unsigned(i + 1)] - t[unsigned(i)];
      a[k] = h0;
      // Equal first derivatives on both sides of point i give h0·M[i-1] + 2(h0 + h1)·M[i] +
      // h1·M[i+1] = 6·(slope after - slope before). Increasing parameters make the diagonal twice
      // the sum of its neighbours, so the system is well conditioned for elimination.
      b[k] = 2.0 * (h0 + h1);
      c[k] = h1;
      MbVector s = (pointList[unsigned(i + 1)] - pointList[unsigned(i)]) / h1 -
                   (pointList[unsigned(i)] - pointList[unsigned(i - 1)]) / h0;
      // For values 0, 1, 0 at parameters 0, 1, 2 the slopes are 1 and -1, so the row reads 4·M1 =
      // -12 and M1 = -3.
      r[k] = MbCartPoint(6.0 * s.x, 6.0 * s.y);
    }
    if (!nurbs_alg::SolveTridiagonal(a, b, c, r)) return false;
    for (int k = 0; k < m; ++k) secondDers[unsigned(k + 1)] = MbVector(r[k].x, r[k].y);
    return true;
  }
  // periodic: every point has the same row, indices cyclic, the closing segment ends at t[n]
  std::vector<double> a(n), b(n), c(n);
  std::vector<MbCartPoint> r(n);
  for (int i = 0; i < n; ++i) {
    // The segment before point 0 is the closing one: with parameters 0, 1, 3, 6 its length is 6 -
    // 3 = 3.
    double h0 = (i == 0) ? t[unsigned(n)] - t[unsigned(n - 1)] : t[unsigned(i)] - t[unsigned(i - 1)];
    double h1 = t[unsigned(i + 1)] - t[unsigned(i)];
    const MbCartPoint& pm = pointList[unsigned((i - 1 + n) % n)];
    const MbCartPoint& p0 = pointList[unsigned(i)];
    const MbCartPoint& pp = pointList[unsigned((i + 1) % n)];
    a[i] = h0;
    b[i] = 2.0 * (h0 + h1);
    c[i] = h1;
    MbVector s = (pp - p0) / h1 - (p0 - pm) / h0;
    r[i] = MbCartPoint(6.0 * s.x, 6.0 * s.y);
  }
  if (!nurbs_alg::SolveCyclicTridiagonal(a, b, c, r)) return false;
  for (int i = 0; i < n; ++i) secondDers[unsigned(i)] = MbVector(r[i].x, r[i].y);
  return true;
}

void MbCubicSpline::Evaluate(double& t, MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const {
  int i0, i1;
  double t0, t1;
  if (!CheckParam(t, i0, i1, t0, t1)) {
    EvaluateDegenerate(p, d1, d2, d3);
    return;
  }
  // A and B are the weights of the two ends and add up to 1. At a knot one is 1 and the other 0,
  // so the cubic terms vanish and the curve meets its point exactly.
  double h = t1 - t0, A = (t1 - t) / h, B = (t - t0) / h;
  MbVector P0(pointList[unsigned(i0)]), P1(pointList[unsigned(i1)]);
  const MbVector& M0 = secondDers[unsigned(i0)];
  const MbVector& M1 = secondDers[unsigned(i1)];
  if (p) {
    // With values 0 and 1, M0 = 0, M1 = -3 and h = 1, the middle (A = B = 0.5) gives 0.5 +
    // (-3)(0.125 - 0.5)/6 = 0.6875.
    MbVector v = P0 * A + P1 * B + (M0 * (A * A * A - A) + M1 * (B * B * B - B)) * (h * h / 6.0);
    p->Init(v.x, v.y);
  }
  if (d1) *d1 = (P1 - P0) / h + (M1 * (3.0 * B * B - 1.0) - M0 * (3.0 * A * A - 1.0)) * (h / 6.0);
  if (d2) *d2 = M0 * A + M1 * B;
  if (d3) *d3 = (M1 - M0) / h;
}

template <class Call>
double MbCubicSpline::MarchSteps(double t, double allowA, double allowB, Call call) const {
  if (IsDegenerate()) return detail::kMinParamStep;
  double R = GetTMax() - GetTMin();
  MbVector v1, v2, v3;
  // This must precede the set-up of the runs: it corrects t and sets searchIndex, and both are
  // copied into them.
  Evaluate(t, nullptr, &v1, &v2, &v3);
  SplineRun run[2];
  for (int i = 0; i < 2; ++i)
    run[i] = {t, t, 0.0, allowA, allowB, 1, searchIndex, v1.Length(), v2.Length(), v3.Length(), i == 0};
  int guard = 0;
  while ((run[0].code > 0 || run[1].code > 0) && ++guard < detail::kMarchRoundLimit) {
    for (SplineRun& r : run) {
      if (r.code <= 0) continue;
      double st = r.step;
      r.code = call(r, st);
      detail::SurMarchMoved(r, R, closed, surSplineRangeEnd, surSplineGoOn);
      if (r.code > 0) {
        // The copy keeps a wrap or clamp in Evaluate from altering the march's own position, from
        // which its distance is measured.
        double tt = r.t;
        Evaluate(tt, nullptr, &v1, &v2, &v3);
        r.d1 = v1.Length();
        r.d2 = v2.Length();
        r.d3 = v3.Length();
      }
    }
  }
  // If forward reached the range end after 0.3 and backward stopped at 0.8, the result is 0.8.
  return detail::SurMarchStep(run[0], run[1], surSplineRangeEnd, detail::kMinParamStep);
}

TAPE_REGISTER(MbCubicSpline);
