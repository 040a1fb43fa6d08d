/*
 * Holds a weighted B-spline curve and carries its building, evaluation, editing, cutting and
 * streaming. Setup, editing and conversion fill points, weights, knots and order, then call
 * SizeToCounts, which derives the range and the size of the work tables. Larger algorithms take
 * the curve out through ToRep and put the result back through FromRep. Evaluation goes from Rows,
 * which may answer from the last result, to EvaluateRows and the span tables. These tables are
 * state shared by the const evaluation methods, so a change of shape must be followed by Refresh
 * or a span reset.
 */
#include "platform/vw2math/pointdef/nurbs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numeric/thresholds.h"
#include "core/nurbs/evaluation.h"
#include "core/nurbs/homogeneous.h"
#include "core/nurbs/knot_vector.h"
#include "core/nurbs/representation.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/detail/array_ops.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/detail/nurbs_tolerances.h"

using nurbs_alg::Rep;

namespace {

// A record read describes a curve: the counts fit the order, every value is a finite number, the
// knots never decrease, the range is exactly [knot p−1, knot count − p] (where evaluation and the
// steps take it from) and every weight is positive.
bool ValidRecord(const MbNurbs& c) {
  // IsValid comes first because the checks below index the knots: it guarantees at least twice the
  // order of them, so knots p - 1 and kc - p exist.
  if (!c.IsValid() || !detail::AllFinite(c.knots) || !detail::AllFinite(c.weights) ||
      !detail::AllFinite(c.endIntervals) || !detail::FiniteRange(c.tMin, c.tMax))
    return false;
  unsigned kc = c.knots.Count(), p = unsigned(c.order);
  for (unsigned i = 1; i < kc; ++i)
    if (c.knots[i] < c.knots[i - 1]) return false;
  // Compared without a tolerance, since SizeToCounts copies both range ends from these very knots.
  if (c.tMin != c.knots[p - 1] || c.tMax != c.knots[kc - p]) return false;
  for (double w : c.weights)
    if (!(w > 0.0) || !detail::WithinStoredMagnitude(w)) return false;
  // Beyond the stored magnitude a square or a cube of a coordinate (a length, a step, a
  // curvature) is no longer a number: such a curve would walk every measure at its cap.
  for (double k : c.knots)
    if (!detail::WithinStoredMagnitude(k)) return false;
  for (unsigned i = 0; i < c.pointList.Count(); ++i)
    if (!detail::WithinStoredMagnitude(c.pointList[i].x) || !detail::WithinStoredMagnitude(c.pointList[i].y))
      return false;
  return true;
}

SArray<MbCartPoint> Points2(const MbCartPoint& a, const MbCartPoint& b) {
  SArray<MbCartPoint> p;
  p.Add(a);
  p.Add(b);
  return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

MbNurbs::MbNurbs()
    : order(0), uppKnot(-1), weights(0, 5), knots(0, 5), form(0), tMin(0.0), tMax(0.0), endIntervals(0, 1),
      lastSpan(nurbs_alg::kNoSpan), lastParam(0.0) {}

MbNurbs::MbNurbs(TapeInit init)
    : MbPolyCurve(init), order(0), uppKnot(-1), weights(0, 5), knots(0, 5), form(0), tMin(0.0), tMax(0.0),
      endIntervals(0, 1), lastSpan(nurbs_alg::kNoSpan), lastParam(0.0) {}

MbNurbs::MbNurbs(const MbNurbs& other)
    : MbPolyCurve(other), order(other.order), uppKnot(other.uppKnot), weights(0, 5), knots(0, 5),
      form(other.form), tMin(other.tMin), tMax(other.tMax), endIntervals(0, 1), lastSpan(nurbs_alg::kNoSpan),
      lastParam(0.0) {
  detail::ArCopy(weights, other.weights);
  detail::ArCopy(knots, other.knots);
  detail::ArCopy(endIntervals, other.endIntervals);
  // the evaluation tables are this curve's own: they start empty
  SizeWork();
}

MbNurbs& MbNurbs::operator=(const MbNurbs& other) {
  if (this != &other) Init(other);
  return *this;
}

MbNurbs::MbNurbs(int ord, const SArray<MbCartPoint>& points, bool cls) : MbNurbs() { Init(ord, points, cls); }

MbNurbs::MbNurbs(int ord, const SArray<MbCartPoint>& points, const SArray<double>& w, bool cls) : MbNurbs() {
  Init(ord, points, w, cls);
}

// Four points are read as an arc; any other count gives an open curve of order 4, or lower when
// there are fewer points than that.
MbNurbs::MbNurbs(const SArray<MbCartPoint>& points) : MbNurbs() {
  if (points.Count() != 4) {
    Init(4, points, false);
    return;
  }
  // the section arc of a fillet: start, centre, end, middle
  const MbCartPoint &a = points[0], &c = points[1], &b = points[2], &m = points[3];
  double r = a.DistanceToPoint(c);
  double aA = std::atan2(a.y - c.y, a.x - c.x), aB = std::atan2(b.y - c.y, b.x - c.x);
  double aM = std::atan2(m.y - c.y, m.x - c.x);
  auto ccw = [](double from, double to) { // counter-clockwise sweep from one angle to another, in [0, 2π)
    double d = std::fmod(to - from, Math::PI2);
    return d < 0.0 ? d + Math::PI2 : d;
  };
  // The middle point decides which way round the arc goes. With A at angle 0 and B at 90 degrees,
  // a middle at 45 lies on the counter-clockwise way and the sweep stays 90; a middle at 180 does
  // not, and the sweep becomes 270 clockwise.
  double sweep = ccw(aA, aB);
  bool forward = ccw(aA, aM) <= sweep; // the middle point lies on the counter-clockwise arc
  if (!forward) sweep = Math::PI2 - sweep;
  SArray<MbCartPoint> cp;
  SArray<double> w, k;
  // The comparisons are negated so that a NaN radius or sweep also takes this branch, which draws
  // the straight line from start to end.
  if (!(r >= Math::LengthEps) || !(sweep > Math::paramEpsilon) ||
      !CreateNURBS4FromUCircleNPar(cp, w, k, r, 0.0, sweep)) {
    Init(2, Points2(a, b), false);
    // Set after Init, because that overload puts form back to 0.
    form = 1;
    return;
  }
  // the arc of the origin from angle 0 turned onto A's angle, mirrored for a clockwise sweep
  double ca = std::cos(aA), sa = std::sin(aA), sgn = forward ? 1.0 : -1.0;
  for (MbCartPoint& q : cp) q = MbCartPoint(c.x + ca * q.x - sa * sgn * q.y, c.y + sa * q.x + ca * sgn * q.y);
  // The radius comes from the start point alone, so the computed end could miss b. Writing both
  // given points over the end poles makes the curve start and finish exactly on them.
  cp[cp.Count() - 1] = b;
  cp[0] = a;
  if (Init(4, false, cp, w, k, 2)) RemoveAllKnots(detail::kNurbsRemoveRel, detail::kNurbsRemoveAbs);
  form = 2;
}

MbNurbs::~MbNurbs() = default;

// Checks arrays that are already in place and completes what can be derived. For order 4 and 7
// points it accepts 11 knots, or 14 when closed and periodic. The tests all come before the first
// change, so false leaves the curve as it was.
bool MbNurbs::Init() {
  int n = int(pointList.Count());
  if (order < 2 || order > nurbs_alg::kMaxOrder || n < 1) return false;
  int kc = int(knots.Count());
  bool okOpen = kc == n + order && n >= order;
  bool okPer = closed && kc == n + 2 * order - 1;
  if (!okOpen && !okPer) return false;
  for (int i = 1; i < kc; ++i)
    if (knots[i] < knots[i - 1]) return false;
  while (int(weights.Count()) < n) weights.Add(1.0);
  while (int(weights.Count()) > n) detail::ArRemoveAt(weights, int(weights.Count()) - 1);
  SizeToCounts();
  // Intervals of the right number are kept, since they may carry the closing spans that SetClosed
  // stored; another number means they belong to a different order.
  if (int(endIntervals.Count()) != order - 1) DefaultEndIntervals();
  return true;
}

bool MbNurbs::Init(int ord, const SArray<MbCartPoint>& points, bool cls) {
  SArray<double> w;
  return Init(ord, points, w, cls);
}

// Makes its own knots, so the order is adapted to the points instead of refused: order 4 with
// three points becomes 3. Weights that are not supplied count as 1, and surplus ones are ignored.
bool MbNurbs::Init(int ord, const SArray<MbCartPoint>& points, const SArray<double>& w, bool cls) {
  int n = int(points.Count());
  if (n < 2) return false;
  int p = std::clamp(ord, 2, std::min(n, nurbs_alg::kMaxOrder));
  detail::ArCopy(pointList, points);
  weights.Flush();
  for (int i = 0; i < n; ++i) weights.Add(i < int(w.Count()) ? w[unsigned(i)] : 1.0);
  order = p;
  closed = cls;
  form = 0;
  std::vector<double> k = nurbs_alg::DefineKnots(n, p, cls);
  detail::ArAssign(knots, k.data(), k.size());
  SizeToCounts();
  DefaultEndIntervals();
  // An open curve gets unit closing spans here in place of the averages DefaultEndIntervals has
  // just computed.
  if (!cls) {
    endIntervals.Flush();
    for (int j = 0; j < p - 1; ++j) endIntervals.Add(1.0);
  }
  return true;
}

// Takes the knots as given and therefore demands exact counts: n + ord when open, n + 2 * ord - 1
// when closed. The work is done on a local representation, so a false return leaves the present
// curve untouched.
bool MbNurbs::Init(int ord, bool cls, const SArray<MbCartPoint>& points, const SArray<double>& w,
                   const SArray<double>& kn, int frm) {
  int n = int(points.Count());
  if (ord < 2 || ord > nurbs_alg::kMaxOrder) return false;
  if (cls ? n < 3 : n < ord) return false;
  if (int(w.Count()) != n) return false;
  int need = cls ? n + 2 * ord - 1 : n + ord;
  if (int(kn.Count()) != need) return false;
  for (unsigned i = 1; i < kn.Count(); ++i)
    if (kn[i] < kn[i - 1]) return false;
  Rep<2> rep = nurbs_alg::MakeRep(ord, cls, points.GetAddr(), w.GetAddr(), n, kn.GetAddr(), int(kn.Count()));
  if (!rep.Valid()) return false;
  if (!cls) {
    // an unclamped vector is clamped at both ends; the curve on [tMin, tMax] stays
    bool clamped = true;
    // Clamped means that the first ord knots are equal and so are the last ord. For order 4 and 11
    // knots, knots 0 to 2 are compared with knot 3, and knots 10 to 8 with knot 7.
    for (int i = 0; i < ord - 1; ++i)
      if (kn[unsigned(i)] != kn[unsigned(ord - 1)] || kn[unsigned(need - 1 - i)] != kn[unsigned(need - ord)])
        clamped = false;
    if (!clamped && !nurbs_alg::ClampOpen(rep, rep.TMin(), rep.TMax())) return false;
  }
  // FromRep sets the range that DefaultEndIntervals measures, so the intervals come after it.
  FromRep(rep, cls);
  form = frm;
  DefaultEndIntervals();
  return true;
}

void MbNurbs::Init(const MbNurbs& other) {
  if (this == &other) return;
  MbPolyCurve::operator=(other);
  order = other.order;
  uppKnot = other.uppKnot;
  detail::ArCopy(weights, other.weights);
  detail::ArCopy(knots, other.knots);
  form = other.form;
  tMin = other.tMin;
  tMax = other.tMax;
  detail::ArCopy(endIntervals, other.endIntervals);
  // the evaluation tables are this curve's own: they start empty
  SizeWork();
  // The rows held from the previous shape must be dropped, or Rows would return an old point for
  // an unchanged parameter.
  nurbs_alg::SpanWork<2> w = Work();
  nurbs_alg::SpanReset(w);
}

// ---------------------------------------------------------------------------------------------
// Queries

bool MbNurbs::IsPeriodic() const {
  // The closed flag alone is not enough. A closed curve can still have the n + order knots of a
  // clamped one, and is then treated as not periodic.
  return closed && order >= 2 && int(knots.Count()) == int(pointList.Count()) + 2 * order - 1;
}

// Evaluation and conversion rely on this test. A range of zero length fails it, as does a weight
// count that differs from the point count.
bool MbNurbs::IsValid() const {
  int n = int(pointList.Count());
  if (order < 2 || order > nurbs_alg::kMaxOrder || n < 1 || int(weights.Count()) != n) return false;
  int kc = int(knots.Count());
  if (kc == n + order) return n >= order && tMax > tMin;
  return IsPeriodic() && tMax > tMin;
}

int MbNurbs::KnotMultiplicity(int i) const {
  return nurbs_alg::KnotMultiplicity(knots.GetAddr(), int(knots.Count()), i);
}

int MbNurbs::Interv(double t) const {
  if (!IsValid()) return -1;
  return nurbs_alg::FindSpan(knots.GetAddr(), int(knots.Count()), order, t, lastSpan);
}

// ---------------------------------------------------------------------------------------------
// Curve interface

MbCurve2D* MbNurbs::Duplicate() const { return new MbNurbs(*this); }

bool MbNurbs::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbNurbs& o = static_cast<const MbNurbs&>(other);
  return SamePoints(o) && o.order == order && detail::ArSameValues(weights, o.weights, Math::AngleEps) &&
         detail::ArSameValues(knots, o.knots, Math::AngleEps);
}

bool MbNurbs::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbNurbs&>(other));
  metricLength = -100.0;
  return true;
}

void MbNurbs::Transform(const MbMatrix& m) {
  for (MbCartPoint& p : pointList) p.Transform(m);
  Refresh();
}

// The base moves the points; the span tables still hold coordinates from before the shift and are
// reset here.
void MbNurbs::Move(const MbVector& v) {
  MbPolyCurve::Move(v);
  nurbs_alg::SpanWork<2> w = Work();
  nurbs_alg::SpanReset(w);
}

bool MbNurbs::Scale(double sx, double sy, double& k) {
  for (MbCartPoint& p : pointList) p.Scale(sx, sy);
  Refresh();
  k = 1.0;
  return false;
}

void MbNurbs::Inverse() {
  if (!IsValid()) return;
  Rep<2> rep = ToRep();
  nurbs_alg::Reverse(rep);
  // Reversing does not alter the length, so the stored value is saved and put back around FromRep,
  // which refreshes the curve.
  double keepLen = metricLength;
  FromRep(rep, closed);
  metricLength = keepLen;
}

// Resets the held rows along with the base class data. Code that writes to pointList directly has
// to end here, or evaluation may answer from the earlier shape.
void MbNurbs::Refresh() {
  MbPolyCurve::Refresh();
  nurbs_alg::SpanWork<2> w = Work();
  nurbs_alg::SpanReset(w);
}

void MbNurbs::Rebuild() {
  // the points changed in number: uniform knots for the new count, weights kept in step
  int n = int(pointList.Count());
  while (int(weights.Count()) < n) weights.Add(1.0);
  while (int(weights.Count()) > n) detail::ArRemoveAt(weights, int(weights.Count()) - 1);
  // An order not yet set starts at 4 and is then limited by the points, so order 0 with three
  // points gives 3.
  int p = std::clamp(order < 2 ? 4 : int(order), 2, std::max(2, n));
  // One point or none cannot carry knots. SizeToCounts then sets an empty range, which makes
  // IsValid false.
  if (n < 2) {
    knots.Flush();
    order = (n == 0) ? 0 : order;
    SizeToCounts();
    return;
  }
  order = p;
  // Only a curve of form 0 with at least three points stays closed; otherwise the flag is cleared
  // to match the open knots made next.
  bool per = closed && form == 0 && n >= 3;
  if (closed && !per) closed = false;
  std::vector<double> k = nurbs_alg::DefineKnots(n, p, per);
  detail::ArAssign(knots, k.data(), k.size());
  SizeToCounts();
  DefaultEndIntervals();
}

// An invalid curve counts as degenerate, and so does one whose points all coincide. A single pair
// of differing neighbours is enough to say no.
bool MbNurbs::IsDegenerate() const {
  int n = int(pointList.Count());
  if (!IsValid()) return true;
  if (n < (closed ? 3 : order)) return true;
  for (int i = n - 1; i > 0; --i)
    if (pointList[unsigned(i)] != pointList[unsigned(i - 1)]) return false;
  return true;
}

// The row array holds x and y of the point at 0 and 1, of the first derivative at 2 and 3, and so
// on. PointOn and FirstDer read it directly.
void MbNurbs::PointOn(double& t, MbCartPoint& p) const {
  const double* r = Rows(t, 0);
  if (r != nullptr)
    p.Init(r[0], r[1]);
  else
    EvaluateDegenerate(&p, nullptr, nullptr, nullptr);
}

void MbNurbs::FirstDer(double& t, MbVector& d) const {
  const double* r = Rows(t, 1);
  if (r != nullptr)
    d.Init(r[2], r[3]);
  else
    d.Init(0.0, 0.0);
}

void MbNurbs::SecondDer(double& t, MbVector& d) const { Evaluate(t, 2, nullptr, nullptr, &d, nullptr); }
void MbNurbs::ThirdDer(double& t, MbVector& d) const { Evaluate(t, 3, nullptr, nullptr, nullptr, &d); }

void MbNurbs::_PointOn(double t, MbCartPoint& p) const {
  double tc = t;
  if (closed || (t >= tMin && t <= tMax)) {
    Evaluate(tc, 0, &p, nullptr, nullptr, nullptr);
    return;
  }
  // beyond an end of an open curve: along the tangent line at the nearer end
  MbVector d;
  // Evaluate clamps tc to the nearer end, so t - tc is the signed overshoot: on [0, 2] with t =
  // 2.5 the result is the end point plus half the end derivative.
  Evaluate(tc, 1, &p, &d, nullptr, nullptr);
  p += d * (t - tc);
}

// Beyond an open end the clamped parameter yields the end derivative, which is the constant slope
// of the line _PointOn follows there.
void MbNurbs::_FirstDer(double t, MbVector& d) const { Evaluate(t, 1, nullptr, &d, nullptr, nullptr); }

void MbNurbs::_SecondDer(double t, MbVector& d) const {
  // The extension beyond an end is straight, so its second derivative is zero; the third is
  // handled likewise below.
  if (!closed && (t < tMin || t > tMax)) {
    d.Init(0.0, 0.0);
    return;
  }
  Evaluate(t, 2, nullptr, nullptr, &d, nullptr);
}

void MbNurbs::_ThirdDer(double t, MbVector& d) const {
  if (!closed && (t < tMin || t > tMax)) {
    d.Init(0.0, 0.0);
    return;
  }
  Evaluate(t, 3, nullptr, nullptr, nullptr, &d);
}

void MbNurbs::PointAndFirstDer(double& t, MbCartPoint& p, MbVector& d) const {
  Evaluate(t, 1, &p, &d, nullptr, nullptr);
}
void MbNurbs::_PointAndDerivatives(double t, MbCartPoint& p, MbVector& d1, MbVector& d2) const {
  // Written as a negated range test so that NaN, too, goes to the base class.
  if (!closed && !(t >= tMin && t <= tMax)) {
    MbCurve2D::_PointAndDerivatives(t, p, d1, d2);
    return;
  }
  Evaluate(t, 2, &p, &d1, &d2, nullptr);
}

// Computes up to nd derivatives and hands out those asked for; null outputs are skipped. With nd =
// 1 a requested second derivative comes back as zero, not as a computed value. t returns corrected
// to the range.
void MbNurbs::Evaluate(double& t, int nd, MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const {
  nd = std::clamp(nd, 0, 3);
  const double* r = Rows(t, nd);
  if (r == nullptr) {
    EvaluateDegenerate(p, d1, d2, d3);
    return;
  }
  // derivatives beyond what was asked for are zero vectors
  if (p != nullptr) p->Init(r[0], r[1]);
  MbVector* d[3] = {d1, d2, d3};
  for (int k = 1; k <= 3; ++k)
    if (d[k - 1] != nullptr) {
      if (k <= nd)
        d[k - 1]->Init(r[2 * k], r[2 * k + 1]);
      else
        d[k - 1]->Init(0.0, 0.0);
    }
}

bool MbNurbs::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  info.period = closed ? tMax - tMin : 0.0;
  // An invalid curve still reports success, with no breaks listed.
  if (!IsValid()) return true;
  if (!closed) info.Add(tMin, 2);
  int kc = int(knots.Count());
  // Visits each run of equal inner knots once. Multiplicity m leaves derivative order - m as the
  // first that can jump: for order 4 a single knot gives 3 and a double one 2, while a four-fold
  // knot is raised from 0 to 1.
  for (int i = order; i < kc - order;) {
    int m = KnotMultiplicity(i);
    double v = knots[unsigned(i)];
    if (v > tMin && v < tMax) info.Add(v, std::max(1, int(order) - m));
    // Past the run; at least one knot, so that a NaN knot (equal to nothing) cannot hold the loop.
    do ++i;
    while (i < kc && knots[unsigned(i)] == v);
  }
  if (!closed) info.Add(tMax, 2);
  return true;
}

int MbNurbs::GetCount() const { return std::max(8, 2 * int(pointList.Count())); }

bool MbNurbs::ChangePoint(int index, const MbCartPoint& p) {
  if (index < 0 || unsigned(index) >= pointList.Count()) return false;
  pointList[unsigned(index)] = p; // the knots stay: only the shape changes
  Refresh();
  return true;
}

void MbNurbs::InsertPoint(int index, const MbCartPoint& p) {
  detail::ArInsertAt(pointList, index, p);
  // The weight goes in at the same index as its point, so later pairs stay together. form is
  // cleared before Rebuild, which would otherwise open a closed curve.
  detail::ArInsertAt(weights, index, 1.0);
  form = 0;
  Rebuild();
}

void MbNurbs::AddPoint(const MbCartPoint& p) {
  pointList.Add(p);
  weights.Add(1.0);
  form = 0;
  Rebuild();
}

void MbNurbs::RemovePoint(int index) {
  if (index < 0 || unsigned(index) >= pointList.Count()) return;
  // Point and weight leave together; letting Rebuild trim the weights would drop the last one
  // instead of the one at index.
  detail::ArRemoveAt(pointList, index);
  detail::ArRemoveAt(weights, index);
  form = 0;
  Rebuild();
}

// Curves with a special form are left as they are. For an invalid curve only the flag changes, as
// there are no usable knots to convert.
void MbNurbs::SetClosed(bool cls) {
  if (cls == closed || form != 0) return;
  if (!IsValid()) {
    closed = cls;
    return;
  }
  // switches the knot form, keeping the points: the end intervals give the closing spans
  int n = int(pointList.Count());
  // Works on a copy of the knots, so a refused closing returns with the curve unchanged.
  std::vector<double> k(knots.begin(), knots.end());
  if (cls) {
    std::vector<double> ends(endIntervals.begin(), endIntervals.end());
    if (!nurbs_alg::CloseKnotsVector(k, n, order, ends)) return;
    detail::ArAssign(knots, k.data(), k.size());
    closed = true;
  } else {
    if (!IsPeriodic()) {
      closed = false;
      return;
    }
    std::vector<double> ends;
    // The closing spans that opening removes are kept in endIntervals, where a later closing takes
    // them from.
    nurbs_alg::OpenKnotsVector(k, n, order, ends);
    detail::ArAssign(knots, k.data(), k.size());
    detail::ArAssign(endIntervals, ends.data(), ends.size());
    closed = false;
  }
  // The knot count has changed, so the range, the tables and the held rows are all derived again.
  SizeToCounts();
}

bool MbNurbs::Nurbs(MbNurbs& nurbs, bool) const {
  if (!IsValid()) return false;
  nurbs.Init(*this);
  return true;
}

// Cuts the piece between two parameters. It is assembled in a local curve and copied out at the
// end, so the output is unchanged on failure.
bool MbNurbs::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  if (!IsValid()) return false;
  // an open curve takes the pair in either order; a closed one reads it in the direction of travel
  double a = closed ? (sense >= 0 ? t1 : t2) : std::min(t1, t2);
  double b = closed ? (sense >= 0 ? t2 : t1) : std::max(t1, t2);
  MbCartPoint range(a, b);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(tMin, tMax, closed, range, whole, seam)) return false;
  a = range.x;
  b = range.y;
  MbNurbs piece;
  if (whole && !seam) {
    piece.Init(*this);
  } else if (closed && seam) {
    MbNurbs head, tail;
    // A piece across the seam is cut as two, from a to the end and from the start to b. A part no
    // longer than Math::paramEpsilon is left out, and if both are, there is no piece.
    bool hasHead = tMax - a > Math::paramEpsilon && NurbsPlus(head, a, tMax);
    bool hasTail = b - tMin > Math::paramEpsilon && NurbsPlus(tail, tMin, b);
    if (hasHead && hasTail) {
      head.AddCurve(tail, true);
      piece.Init(head);
    } else if (hasHead) {
      piece.Init(head);
    } else if (hasTail) {
      piece.Init(tail);
    } else {
      return false;
    }
    if (whole) piece.UnClamped(true);
  } else {
    if (!NurbsPlus(piece, a, b)) return false;
  }
  // The piece was cut in the direction of growing parameter and is turned only now.
  if (sense < 0) piece.Inverse();
  nurbs.Init(piece);
  return true;
}

MbCurve2D* MbNurbs::Trimmed(double t1, double t2, int sense) const {
  return detail::NurbsTrimmed(*this, t1, t2, sense);
}

// ---------------------------------------------------------------------------------------------
// Stream

void MbNurbs::Read(reader& in, MbNurbs* obj) {
  // The field order matches Write. There is no count for the weights: one per point is read, so
  // the points must come first.
  MbPolyCurve::Read(in, obj);
  int32_t ord = 0, upk = -1;
  int16_t frm = 0;
  double a = 0.0, b = 0.0;
  in >> ord >> upk >> frm >> a >> b;
  obj->order = ord;
  obj->form = frm;
  obj->tMin = a;
  obj->tMax = b;
  detail::ArRead(in, obj->weights, int64_t(obj->pointList.Count()));
  // The stream holds the last knot index, so -1 means no knots. The addition is done in 64 bits to
  // keep the largest index from overflowing.
  detail::ArRead(in, obj->knots, int64_t(upk) + 1);
  int32_t ne = 0;
  in >> ne;
  detail::ArRead(in, obj->endIntervals, ne);
  // Taken from the knots actually read, not from the number in the record.
  obj->uppKnot = int32_t(obj->knots.Count()) - 1;
  bool empty = obj->pointList.Count() == 0 && obj->knots.Count() == 0;
  // An empty curve evaluates nothing, but its order still sizes its work tables.
  bool emptyOk = detail::Finite(obj->tMin, obj->tMax) && ord >= 0 && ord <= nurbs_alg::kMaxOrder;
  if (empty ? !emptyOk : !ValidRecord(*obj)) {
    // a record that does not describe a curve: keep nothing that could be evaluated wrongly
    in.SetError(tapeBadObject);
    obj->order = 0;
    obj->pointList.Flush();
    obj->weights.Flush();
    obj->knots.Flush();
    obj->endIntervals.Flush();
    obj->SyncUppIndex();
    obj->uppKnot = -1;
    obj->tMin = obj->tMax = 0.0;
  }
  // Sizing depends on order and therefore waits until the record is accepted or its order reset to
  // 0.
  obj->SizeWork();
  obj->Refresh();
}

void MbNurbs::Write(writer& out, const MbNurbs* obj) {
  MbPolyCurve::Write(out, obj);
  out << int32_t(obj->order) << int32_t(int32_t(obj->knots.Count()) - 1) << int16_t(obj->form) << obj->tMin
      << obj->tMax;
  // Fills in 1 for a missing weight, because Read expects exactly one for each point.
  for (unsigned i = 0; i < obj->pointList.Count(); ++i)
    out << (i < obj->weights.Count() ? obj->weights[i] : 1.0);
  for (double k : obj->knots) out << k;
  out << int32_t(obj->endIntervals.Count());
  for (double e : obj->endIntervals) out << e;
}

// ---------------------------------------------------------------------------------------------
// Representation, evaluation and counts

Rep<2> MbNurbs::ToRep() const {
  int n = int(pointList.Count());
  // Missing weights become 1, so the representation gets as many weights as points.
  std::vector<double> w(n, 1.0);
  for (int i = 0; i < n && i < int(weights.Count()); ++i) w[i] = weights[unsigned(i)];
  return nurbs_alg::MakeRep(order, IsPeriodic(), pointList.GetAddr(), w.data(), n, knots.GetAddr(),
                            int(knots.Count()));
}

// Replaces points, weights, knots and order; form is left to the caller. The curve becomes closed
// only if the representation is periodic as well.
void MbNurbs::FromRep(const Rep<2>& rep, bool closedFlag) {
  pointList.Flush();
  weights.Flush();
  for (const auto& h : rep.cp) {
    pointList.Add(nurbs_alg::PointOf<MbCartPoint>(h));
    weights.Add(h.W());
  }
  detail::ArAssign(knots, rep.knots.data(), rep.knots.size());
  order = rep.order;
  closed = closedFlag && rep.periodic;
  SizeToCounts();
}

// Brings t into the range, by whole periods for a closed curve: on [0, 4] the value 9 becomes 1
// and -1 becomes 3. tMax itself is not wrapped to tMin, and the two tests after the wrap catch
// rounding. Without a positive range t is left alone.
void MbNurbs::CorrectT(double& t) const {
  if (!(tMax > tMin)) return;
  if (!std::isfinite(t)) t = tMin; // no span of its own: the start, as CorrectParameter takes it
  if (closed) {
    double T = tMax - tMin;
    if (t < tMin || t > tMax) t -= std::floor((t - tMin) / T) * T;
    if (t > tMax) t = tMax;
    if (t < tMin) t = tMin;
  } else {
    t = std::clamp(t, tMin, tMax);
  }
}

// Rows held for a higher derivative also serve a lower request, so asking for the point after the
// tangent at the same t costs nothing. The pointer leads into the curve's own table and is good
// only until the next evaluation, so callers copy the values at once.
const double* MbNurbs::Rows(double& t, int nd) const {
  // the point cache: a held parameter is in the range and the curve has not changed since
  if (t == lastParam && spanState.held >= nd) return pointDerivs.GetAddr();
  return EvaluateRows(t, nd);
}

const double* MbNurbs::EvaluateRows(double& t, int nd) const {
  // an invalid curve leaves t as it is
  if (!IsValid()) return nullptr;
  CorrectT(t);
  // Tables sized for a lower order are enlarged here, before Work takes their addresses.
  if (spanState.capacity < order) SizeWork();
  nurbs_alg::CurveArrays<MbCartPoint> c{order,
                                        knots.GetAddr(),
                                        int(knots.Count()),
                                        pointList.GetAddr(),
                                        weights.GetAddr(),
                                        int(pointList.Count())};
  nurbs_alg::SpanWork<2> w = Work();
  return nurbs_alg::SpanPointDerivs(c, t, nd, w);
}

void MbNurbs::SizeWork() const {
  nurbs_alg::SizeSpanTables(order, spanNet, knotRecip, basisTab, paramDiff, derivs, pointDerivs, lastSpan,
                            spanState);
}

// Bundles the current addresses of the tables. Take it after SizeWork, since resizing an array may
// move it.
nurbs_alg::SpanWork<2> MbNurbs::Work() const {
  return nurbs_alg::SpanWork<2>{
      spanNet.GetAddr(), knotRecip.GetAddr(),   basisTab.GetAddr(), paramDiff.GetAddr(),
      derivs.GetAddr(),  pointDerivs.GetAddr(), lastSpan,           lastParam,
      spanState};
}

void MbNurbs::SizeToCounts() {
  SyncUppIndex();
  uppKnot = int32_t(knots.Count()) - 1;
  // The usable range leaves out order - 1 knots at each side. For order 4 with knots 0, 0, 0, 0,
  // 1, 1, 1, 2, 2, 2, 2 it runs from knot 3 to knot 7, which is [0, 2]. Too few knots give an
  // empty range.
  if (order >= 1 && int(knots.Count()) >= 2 * order) {
    tMin = knots[order - 1];
    tMax = knots[knots.Count() - order];
  } else {
    tMin = tMax = 0.0;
  }
  SizeWork();
  Refresh();
}

// Provides the order - 1 spans used for closing. It reads tMin and tMax, so SizeToCounts must have
// run.
void MbNurbs::DefaultEndIntervals() {
  endIntervals.Flush();
  int n = int(pointList.Count());
  if (order < 2) return;
  if (IsPeriodic()) {
    // These are the last order - 1 spans before tMax: for order 4 and 7 points, the ones between
    // knots 7 and 10.
    for (int j = 0; j < order - 1; ++j) endIntervals.Add(knots[n + j + 1] - knots[n + j]);
  } else {
    // one span's length per interval, so that closing a uniform curve keeps it uniform
    int spans = std::max(1, n - order + 1);
    // Seven points of order 4 have four spans, so a range of length 2 gives 0.5 each. An empty
    // range falls back to 1 to keep the lengths positive.
    double len = (tMax - tMin) / spans;
    if (!(len > 0.0)) len = 1.0;
    for (int j = 0; j < order - 1; ++j) endIntervals.Add(len);
  }
}

TAPE_REGISTER(MbNurbs);
