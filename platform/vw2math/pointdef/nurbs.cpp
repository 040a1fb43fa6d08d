#include "platform/vw2math/pointdef/nurbs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/sur_step.h"
#include "core/containers/parray.h"

using nurbs_alg::Rep;

namespace {

// Smallest step the step functions return (the 3D kernel's fixed parameter region).
constexpr double kMinStep = 1e-5;
// Tolerances of the exact representation changes (insertion, removal of knots inserted before).
constexpr double kRemoveRel = 1e-10;
constexpr double kRemoveAbs = 1e-10;

// Solves a banded system without pivoting (collocation matrices of B-splines do not need it).
// rows[i] holds the entries of row i for columns i-3 .. i+3; rhs holds two coordinates per row.
bool SolveBand(int n, std::vector<std::array<double, 7>>& rows, std::vector<MbCartPoint>& rhs) {
  const int kl = 3, ku = 3;
  auto at = [&](int i, int j) -> double& { return rows[i][j - i + kl]; };
  for (int k = 0; k < n; ++k) {
    double piv = at(k, k);
    if (!(std::fabs(piv) > 1e-300)) return false;
    for (int i = k + 1; i <= std::min(n - 1, k + kl); ++i) {
      double f = at(i, k) / piv;
      if (f == 0.0) continue;
      for (int j = k; j <= std::min(n - 1, k + ku); ++j)
        if (j - i + kl >= 0 && j - i + kl < 7) at(i, j) -= f * at(k, j);
      rhs[i].x -= f * rhs[k].x;
      rhs[i].y -= f * rhs[k].y;
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    double sx = rhs[i].x, sy = rhs[i].y;
    for (int j = i + 1; j <= std::min(n - 1, i + ku); ++j) {
      sx -= at(i, j) * rhs[j].x;
      sy -= at(i, j) * rhs[j].y;
    }
    rhs[i].x = sx / at(i, i);
    rhs[i].y = sy / at(i, i);
  }
  for (const MbCartPoint& p : rhs)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

bool StrictlyIncreasing(const SArray<double>& v) {
  for (unsigned i = 1; i < v.Count(); ++i)
    if (!(v[i] > v[i - 1])) return false;
  return true;
}

// The open cubic of the interpolations: control points cp with unit weights on the knots kn, form
// 0, end intervals 1. False when Init refuses them.
SArray<MbCartPoint> Points2(const MbCartPoint& a, const MbCartPoint& b) {
  SArray<MbCartPoint> p;
  p.Add(a);
  p.Add(b);
  return p;
}

bool InitOpenCubic(MbNurbs& c, const std::vector<MbCartPoint>& cp, const std::vector<double>& kn) {
  SArray<MbCartPoint> points;
  ArAssign(points, cp.data(), cp.size());
  SArray<double> w;
  for (size_t i = 0; i < cp.size(); ++i) w.Add(1.0);
  SArray<double> k;
  ArAssign(k, kn.data(), kn.size());
  if (!c.Init(4, false, points, w, k, 0)) return false;
  c.endIntervals.Flush();
  for (int j = 0; j < 3; ++j) c.endIntervals.Add(1.0);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

MbNurbs::MbNurbs()
    : order(0), uppKnot(-1), weights(0, 5), knots(0, 5), form(0), tMin(0.0), tMax(0.0), endIntervals(0, 1),
      lastSpan(-999) {}

MbNurbs::MbNurbs(TapeInit init)
    : MbPolyCurve(init), order(0), uppKnot(-1), weights(0, 5), knots(0, 5), form(0), tMin(0.0), tMax(0.0),
      endIntervals(0, 1), lastSpan(-999) {}

MbNurbs::MbNurbs(const MbNurbs& other)
    : MbPolyCurve(other), order(other.order), uppKnot(other.uppKnot), weights(0, 5), knots(0, 5),
      form(other.form), tMin(other.tMin), tMax(other.tMax), endIntervals(0, 1), lastSpan(-999) {
  ArCopy(weights, other.weights);
  ArCopy(knots, other.knots);
  ArCopy(endIntervals, other.endIntervals);
}

MbNurbs& MbNurbs::operator=(const MbNurbs& other) {
  if (this != &other) Init(other);
  return *this;
}

MbNurbs::MbNurbs(int ord, const SArray<MbCartPoint>& points, bool cls) : MbNurbs() { Init(ord, points, cls); }

MbNurbs::MbNurbs(int ord, const SArray<MbCartPoint>& points, const SArray<double>& w, bool cls) : MbNurbs() {
  Init(ord, points, w, cls);
}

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
  auto ccw = [](double from, double to) {  // counter-clockwise sweep from one angle to another, in [0, 2π)
    double d = std::fmod(to - from, Math::PI2);
    return d < 0.0 ? d + Math::PI2 : d;
  };
  double sweep = ccw(aA, aB);
  bool forward = ccw(aA, aM) <= sweep;  // the middle point lies on the counter-clockwise arc
  if (!forward) sweep = Math::PI2 - sweep;
  SArray<MbCartPoint> cp;
  SArray<double> w, k;
  if (!(r >= Math::LengthEps) || !(sweep > Math::paramEpsilon) ||
      !CreateNURBS4FromUCircleNPar(cp, w, k, r, 0.0, sweep)) {
    Init(2, Points2(a, b), false);
    form = 1;
    return;
  }
  // the arc of the origin from angle 0 turned onto A's angle, mirrored for a clockwise sweep
  double ca = std::cos(aA), sa = std::sin(aA), sgn = forward ? 1.0 : -1.0;
  for (MbCartPoint& q : cp) q = MbCartPoint(c.x + ca * q.x - sa * sgn * q.y, c.y + sa * q.x + ca * sgn * q.y);
  cp[cp.Count() - 1] = b;
  cp[0] = a;
  if (Init(4, false, cp, w, k, 2)) RemoveAllKnots(kRemoveRel, kRemoveAbs);
  form = 2;
}

MbNurbs::~MbNurbs() = default;

void MbNurbs::DefaultEndIntervals() {
  endIntervals.Flush();
  int n = int(pointList.Count());
  if (order < 2) return;
  if (IsPeriodic()) {
    for (int j = 0; j < order - 1; ++j) endIntervals.Add(knots[n + j + 1] - knots[n + j]);
  } else {
    // one span's length per interval, so that closing a uniform curve keeps it uniform
    int spans = std::max(1, n - order + 1);
    double len = (tMax - tMin) / spans;
    if (!(len > 0.0)) len = 1.0;
    for (int j = 0; j < order - 1; ++j) endIntervals.Add(len);
  }
}

void MbNurbs::SizeToCounts() {
  SyncUppIndex();
  uppKnot = int32_t(knots.Count()) - 1;
  if (order >= 1 && int(knots.Count()) >= 2 * order) {
    tMin = knots[order - 1];
    tMax = knots[knots.Count() - order];
  } else {
    tMin = tMax = 0.0;
  }
  lastSpan = -999;
  Refresh();
}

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
  while (int(weights.Count()) > n) ArRemoveAt(weights, int(weights.Count()) - 1);
  SizeToCounts();
  if (int(endIntervals.Count()) != order - 1) DefaultEndIntervals();
  return true;
}

bool MbNurbs::Init(int ord, const SArray<MbCartPoint>& points, bool cls) {
  SArray<double> w;
  return Init(ord, points, w, cls);
}

bool MbNurbs::Init(int ord, const SArray<MbCartPoint>& points, const SArray<double>& w, bool cls) {
  int n = int(points.Count());
  if (n < 2) return false;
  int p = std::clamp(ord, 2, std::min(n, nurbs_alg::kMaxOrder));
  ArCopy(pointList, points);
  weights.Flush();
  for (int i = 0; i < n; ++i) weights.Add(i < int(w.Count()) ? w[unsigned(i)] : 1.0);
  order = p;
  closed = cls;
  form = 0;
  std::vector<double> k = nurbs_alg::DefineKnots(n, p, cls);
  ArAssign(knots, k.data(), k.size());
  SizeToCounts();
  DefaultEndIntervals();
  if (!cls) {
    endIntervals.Flush();
    for (int j = 0; j < p - 1; ++j) endIntervals.Add(1.0);
  }
  return true;
}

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
    for (int i = 0; i < ord - 1; ++i)
      if (kn[unsigned(i)] != kn[unsigned(ord - 1)] || kn[unsigned(need - 1 - i)] != kn[unsigned(need - ord)])
        clamped = false;
    if (!clamped && !nurbs_alg::ClampOpen(rep, rep.TMin(), rep.TMax())) return false;
  }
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
  ArCopy(weights, other.weights);
  ArCopy(knots, other.knots);
  form = other.form;
  tMin = other.tMin;
  tMax = other.tMax;
  ArCopy(endIntervals, other.endIntervals);
  lastSpan = other.lastSpan;
}

Rep<2> MbNurbs::ToRep() const {
  int n = int(pointList.Count());
  std::vector<double> w(n, 1.0);
  for (int i = 0; i < n && i < int(weights.Count()); ++i) w[i] = weights[unsigned(i)];
  return nurbs_alg::MakeRep(order, IsPeriodic(), pointList.GetAddr(), w.data(), n, knots.GetAddr(),
                            int(knots.Count()));
}

void MbNurbs::FromRep(const Rep<2>& rep, bool closedFlag) {
  pointList.Flush();
  weights.Flush();
  for (const auto& h : rep.cp) {
    pointList.Add(nurbs_alg::PointOf<MbCartPoint>(h));
    weights.Add(h.W());
  }
  ArAssign(knots, rep.knots.data(), rep.knots.size());
  order = rep.order;
  closed = closedFlag && rep.periodic;
  SizeToCounts();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool MbNurbs::IsPeriodic() const {
  return closed && order >= 2 && int(knots.Count()) == int(pointList.Count()) + 2 * order - 1;
}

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
  int b = nurbs_alg::FindSpan(knots.GetAddr(), int(knots.Count()), order, t, lastSpan);
  lastSpan = b;
  return b;
}

bool MbNurbs::IsDegenerate() const {
  int n = int(pointList.Count());
  if (!IsValid()) return true;
  if (n < (closed ? 3 : order)) return true;
  for (int i = n - 1; i > 0; --i)
    if (pointList[unsigned(i)] != pointList[unsigned(i - 1)]) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

void MbNurbs::CorrectT(double& t) const {
  if (!(tMax > tMin)) return;
  if (closed) {
    double T = tMax - tMin;
    if (t < tMin || t > tMax) t -= std::floor((t - tMin) / T) * T;
    if (t > tMax) t = tMax;
    if (t < tMin) t = tMin;
  } else {
    t = std::clamp(t, tMin, tMax);
  }
}

void MbNurbs::Evaluate(double& t, int nd, MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const {
  // An invalid curve (t left as it is) and a failed evaluation give the degenerate result.
  bool ok = IsValid();
  double out[4][2] = {};
  if (ok) {
    CorrectT(t);
    int b = Interv(t);
    ok = b >= 0 && nurbs_alg::EvalDerivs(order, knots.GetAddr(), int(knots.Count()), pointList.GetAddr(),
                                         weights.GetAddr(), int(pointList.Count()), b, t, nd, out);
  }
  if (!ok) {
    EvaluateDegenerate(p, d1, d2, d3);
    return;
  }
  if (p != nullptr) p->Init(out[0][0], out[0][1]);
  if (d1 != nullptr) d1->Init(out[1][0], out[1][1]);
  if (d2 != nullptr) d2->Init(out[2][0], out[2][1]);
  if (d3 != nullptr) d3->Init(out[3][0], out[3][1]);
}

void MbNurbs::PointOn(double& t, MbCartPoint& p) const { Evaluate(t, 0, &p, nullptr, nullptr, nullptr); }
void MbNurbs::FirstDer(double& t, MbVector& d) const { Evaluate(t, 1, nullptr, &d, nullptr, nullptr); }
void MbNurbs::SecondDer(double& t, MbVector& d) const { Evaluate(t, 2, nullptr, nullptr, &d, nullptr); }
void MbNurbs::ThirdDer(double& t, MbVector& d) const { Evaluate(t, 3, nullptr, nullptr, nullptr, &d); }
void MbNurbs::PointAndFirstDer(double& t, MbCartPoint& p, MbVector& d) const {
  Evaluate(t, 1, &p, &d, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Knot-vector operations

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
    if (!nurbs_alg::ClampedToPeriodic(rep, Math::LengthEps, kRemoveRel, kRemoveAbs)) return false;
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
  if (std::fabs(t1 - tMin) <= 2.220446049250313e-16 && std::fabs(t2 - tMax) <= 2.220446049250313e-16) return;
  if (!(tMax > tMin)) return;
  double s = (t2 - t1) / (tMax - tMin);
  double a = tMin, b = tMax;
  // runs of equal knots map to one value, so multiplicities survive exactly; the ends map exactly
  unsigned i = 0;
  while (i < knots.Count()) {
    double v = knots[i];
    double nv = (v == a) ? t1 : (v == b) ? t2 : t1 + s * (v - a);
    unsigned j = i;
    while (j < knots.Count() && knots[j] == v) knots[j++] = nv;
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
  if (!nurbs_alg::Join(a, b, smooth, kRemoveRel)) return;
  FromRep(a, false);
  form = 0;
  DefaultEndIntervals();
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
  std::vector<double> nodes = nurbs_alg::EvaluateNodes(knots.GetAddr(), int(knots.Count()), n, order, IsPeriodic());
  MbRect box;
  for (const MbCartPoint& q : target) box.Include(q);
  double tol = Math::LengthEps * std::max(1.0, box.GetDiagonal());
  double dev = 0.0;
  for (int pass = 0; pass < 8 * n + 1; ++pass) {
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
  return dev < tol * 10.0;
}

// ---------------------------------------------------------------------------------------------
// Interpolation

bool MbNurbs::CreateNURBS4(const SArray<MbCartPoint>& points, const SArray<double>& params, bool cls) {
  int np = int(points.Count()), nt = int(params.Count());
  if (nt < 2 || nt != np + (cls ? 1 : 0) || !StrictlyIncreasing(params)) return false;
  if (!cls) {
    if (np == 2) {
      MbVector v = (points[1] - points[0]) / (params[1] - params[0]);
      return CreateNURBS4(points, params, v, v, false, true, true);
    }
    if (np == 3) {
      double h01 = params[1] - params[0], h02 = params[2] - params[0], h12 = params[2] - params[1];
      MbVector q0(points[0]), q1(points[1]), q2(points[2]);
      MbVector vs = q0 * (-(h01 + h02) / (h01 * h02)) + q1 * (h02 / (h01 * h12)) - q2 * (h01 / (h02 * h12));
      MbVector ve = q0 * (h12 / (h01 * h02)) - q1 * (h02 / (h01 * h12)) + q2 * ((h02 + h12) / (h02 * h12));
      return CreateNURBS4(points, params, vs, ve, false, true, true);
    }
    // not-a-knot ends: knots t0 ×4, t2 … t[n-3], t[n-1] ×4
    int n = np;
    std::vector<double> kn;
    for (int i = 0; i < 4; ++i) kn.push_back(params[0]);
    for (int i = 2; i <= n - 3; ++i) kn.push_back(params[unsigned(i)]);
    for (int i = 0; i < 4; ++i) kn.push_back(params[unsigned(n - 1)]);
    std::vector<std::array<double, 7>> rows(n);
    for (auto& r : rows) r.fill(0.0);
    std::vector<MbCartPoint> rhs(points.begin(), points.end());
    for (int i = 0; i < n; ++i) {
      double t = params[unsigned(i)];
      int b = nurbs_alg::FindSpan(kn.data(), int(kn.size()), 4, t);
      double ders[4][nurbs_alg::kMaxOrder];
      nurbs_alg::BasisDerivs(kn.data(), 4, b, t, 0, ders);
      for (int j = 0; j < 4; ++j) {
        int col = b - 3 + j;
        int off = col - i + 3;
        if (off < 0 || off > 6) {
          if (ders[0][j] != 0.0) return false;
          continue;
        }
        rows[i][off] = ders[0][j];
      }
    }
    return SolveBand(n, rows, rhs) && InitOpenCubic(*this, rhs, kn);
  }
  // closed: periodic cubic with a knot at every parameter, interpolating at the knots
  int n = np;
  if (n < 3) return false;
  Rep<2> rep;
  rep.order = 4;
  rep.periodic = true;
  rep.cp.resize(n);
  rep.knots.assign(n + 7, 0.0);
  for (int i = 0; i <= n; ++i) rep.knots[3 + i] = params[unsigned(i)];
  nurbs_alg::RenewPeriodicCopies(rep);
  std::vector<double> a(n), b(n), c(n);
  std::vector<MbCartPoint> r(points.begin(), points.end());
  for (int k = 0; k < n; ++k) {
    double ders[4][nurbs_alg::kMaxOrder];
    nurbs_alg::BasisDerivs(rep.knots.data(), 4, k + 3, params[unsigned(k)], 0, ders);
    // row k touches points k, k+1, k+2; unknown y[j] = x[j+1] makes it tridiagonal
    a[k] = ders[0][0];
    b[k] = ders[0][1];
    c[k] = ders[0][2];
  }
  if (!nurbs_alg::SolveCyclicTridiagonal(a, b, c, r)) return false;
  SArray<MbCartPoint> cp;
  for (int j = 0; j < n; ++j) cp.Add(r[unsigned((j - 1 + n) % n)]);
  SArray<double> w;
  for (int i = 0; i < n; ++i) w.Add(1.0);
  SArray<double> k;
  ArAssign(k, rep.knots.data(), rep.knots.size());
  return Init(4, true, cp, w, k, 0);
}

bool MbNurbs::CreateNURBS4(const SArray<MbCartPoint>& points, const SArray<double>& params, const MbVector& v1,
                           const MbVector& v2, bool cls, bool startIsFirst, bool endIsFirst) {
  int np = int(points.Count()), nt = int(params.Count());
  if (nt < 2 || nt != np + (cls ? 1 : 0) || !StrictlyIncreasing(params)) return false;
  std::vector<MbCartPoint> q(points.begin(), points.end());
  if (cls) q.push_back(points[0]);
  int N = nt, M = N + 2;
  std::vector<double> kn;
  for (int i = 0; i < 3; ++i) kn.push_back(params[0]);
  for (int i = 0; i < N; ++i) kn.push_back(params[unsigned(i)]);
  for (int i = 0; i < 3; ++i) kn.push_back(params[unsigned(N - 1)]);
  std::vector<std::array<double, 7>> rows(M);
  for (auto& r : rows) r.fill(0.0);
  std::vector<MbCartPoint> rhs(M);
  auto setRow = [&](int row, double t, int der, const MbCartPoint& value) {
    int b = nurbs_alg::FindSpan(kn.data(), int(kn.size()), 4, t);
    double ders[4][nurbs_alg::kMaxOrder];
    nurbs_alg::BasisDerivs(kn.data(), 4, b, t, der, ders);
    for (int j = 0; j < 4; ++j) {
      int off = (b - 3 + j) - row + 3;
      if (off >= 0 && off <= 6) rows[row][off] = ders[der][j];
    }
    rhs[row] = value;
  };
  setRow(0, params[0], 0, q[0]);
  setRow(1, params[0], startIsFirst ? 1 : 2, MbCartPoint(v1.x, v1.y));
  for (int i = 1; i <= N - 2; ++i) setRow(i + 1, params[unsigned(i)], 0, q[unsigned(i)]);
  setRow(M - 2, params[unsigned(N - 1)], endIsFirst ? 1 : 2, MbCartPoint(v2.x, v2.y));
  setRow(M - 1, params[unsigned(N - 1)], 0, q[unsigned(N - 1)]);
  return SolveBand(M, rows, rhs) && InitOpenCubic(*this, rhs, kn);
}

bool CreateNURBS4FromUCircleNPar(SArray<MbCartPoint>& points, SArray<double>& weights, SArray<double>& knots,
                                 double radius, double t1, double t2) {
  if (!(radius >= Math::LengthEps) || !(t2 - t1 > Math::paramEpsilon)) return false;
  double sweep = std::min(t2 - t1, Math::PI2);
  int pieces = std::max(1, int(std::ceil(sweep / (Math::PI_2) - 1e-12)));
  double da = sweep / pieces;
  double wm = std::cos(da / 2.0);
  points.Flush();
  weights.Flush();
  knots.Flush();
  for (int i = 0; i < 4; ++i) knots.Add(t1);
  for (int k = 0; k < pieces; ++k) {
    double a0 = t1 + k * da, a1 = a0 + da, am = a0 + da / 2.0;
    MbCartPoint p0(radius * std::cos(a0), radius * std::sin(a0));
    MbCartPoint p2(radius * std::cos(a1), radius * std::sin(a1));
    MbCartPoint pm(radius * std::cos(am) / wm, radius * std::sin(am) / wm);
    // the quadratic (p0, 1), (pm, wm), (p2, 1) raised to order 4, in homogeneous coordinates
    double w1 = (1.0 + 2.0 * wm) / 3.0;
    MbCartPoint q1 = (p0 * (1.0 / 3.0) + pm * (2.0 * wm / 3.0)) / w1;
    MbCartPoint q2 = (pm * (2.0 * wm / 3.0) + p2 * (1.0 / 3.0)) / w1;
    if (k == 0) {
      points.Add(p0);
      weights.Add(1.0);
    }
    points.Add(q1);
    weights.Add(w1);
    points.Add(q2);
    weights.Add(w1);
    points.Add(p2);
    weights.Add(1.0);
    if (k + 1 < pieces) {
      // the joint's parameter is its angle; RemoveAllKnots thins the joint (the arc is C1 there)
      knots.Add(a1);
      knots.Add(a1);
      knots.Add(a1);
    }
  }
  for (int i = 0; i < 4; ++i) knots.Add(t1 + sweep);
  return true;
}

bool CreateNURBS4FromUCircleNPar(MbNurbs& nurbs, double radius, double t1, double t2) {
  SArray<MbCartPoint> pts;
  SArray<double> w, k;
  if (!CreateNURBS4FromUCircleNPar(pts, w, k, radius, t1, t2)) return false;
  int frm = nurbs.form != 0 ? nurbs.form : 2;
  if (!nurbs.Init(4, false, pts, w, k, frm)) return false;
  // the joints are tangent-continuous in the parameter too: thin them to double knots
  nurbs.RemoveAllKnots(kRemoveRel, kRemoveAbs);
  nurbs.form = frm;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Steps

namespace {

struct March {
  double t0, t, step;
  int span, code;
  double turnA, sagA;
  double d1, d2, sd2, d3;
  bool fwd;
};

// Both marches start at t on span with the two allowances and the derivative lengths at t (sd2
// is read by the sag form only).
void StartMarches(March dir[2], double t, int span, double allowA, double allowB, const MbVector& v1,
                  const MbVector& v2, const MbVector& v3) {
  for (int i = 0; i < 2; ++i) {
    March& m = dir[i];
    m.t0 = m.t = t;
    m.step = 0.0;
    m.span = span;
    m.code = 1;
    m.turnA = allowA;
    m.sagA = allowB;
    m.d1 = v1.Length();
    m.d2 = v2.Length();
    m.sd2 = std::sqrt(m.d2);
    m.d3 = v3.Length();
    m.fwd = (i == 0);
  }
}

// Derivative der at the knot a march has just reached, one-sided on the span it finished (zero when
// the evaluation fails).
MbVector KnotDer(const MbNurbs& c, const March& m, int deg, int count, int der) {
  int s = std::clamp(m.span, deg, count - 1);
  double te = m.fwd ? c.knots[unsigned(s + 1)] : c.knots[unsigned(s)];
  double out[4][2] = {};
  MbVector v;
  if (nurbs_alg::EvalDerivs(c.order, c.knots.GetAddr(), int(c.knots.Count()), c.pointList.GetAddr(),
                            c.weights.GetAddr(), int(c.pointList.Count()), s, te, der, out))
    v.Init(out[der][0], out[der][1]);
  return v;
}

}  // namespace

double MbNurbs::StepD(double t, double sag, bool useTurn, double turnLimit) const {
  if (!IsValid() || IsDegenerate()) return kMinStep;
  const int deg = order - 1, count = uppKnot - deg;
  const double range = tMax - tMin;
  MbVector v1, v2, v3;
  CorrectT(t);
  Evaluate(t, 3, nullptr, &v1, &v2, &v3);
  double S = 2.0 * std::sqrt(2.0 * std::max(sag, 0.0));
  March dir[2];
  StartMarches(dir, t, lastSpan, turnLimit, S, v1, v2, v3);
  const double turnFloor = 0.1 * turnLimit, sagFloor = 0.1 * S;
  int guard = 0;
  while ((dir[0].code >= 1 || dir[1].code >= 1) && ++guard < 100000) {
    for (March& m : dir) {
      if (m.code < 1) continue;
      double st = m.step;
      m.code = SurStep(useTurn, m.t, st, knots, m.span, deg, count, m.fwd, m.turnA, m.sagA, m.d1, m.d2, m.sd2, m.d3,
                       turnFloor, sagFloor);
      SurMarchMoved(m, range, closed, -2, -1);
      if (m.code == -1) {
        // the jump of the first derivative at the knot just reached
        MbVector A = KnotDer(*this, m, deg, count, 1);
        double tt = m.t;
        MbVector B;
        Evaluate(tt, 1, nullptr, &B, nullptr, nullptr);
        double k = (B - A).Length();
        m.sagA -= std::sqrt(m.step * k);
        if (m.sagA >= sagFloor) {
          if (!useTurn) {
            m.code = 1;
          } else {
            m.d1 = B.Length();
            double mean = (A.Length() + B.Length()) / 2.0;
            if (mean < Math::LengthEps) {
              m.turnA = 0.0;
              m.code = 0;
            } else {
              m.turnA -= k / mean;
              m.code = m.turnA >= turnFloor ? 1 : 0;
            }
          }
        } else {
          m.code = 0;
        }
      } else if (useTurn && m.code > 0) {
        double tt = m.t;
        MbVector B;
        Evaluate(tt, 1, nullptr, &B, nullptr, nullptr);
        m.d1 = B.Length();
      }
      if (m.code > 0) {
        double tt = m.t;
        MbVector a2, a3;
        Evaluate(tt, 3, nullptr, nullptr, &a2, &a3);
        m.d2 = a2.Length();
        m.sd2 = std::sqrt(m.d2);
        m.d3 = a3.Length();
        m.span = lastSpan;
      }
    }
  }
  return SurMarchStep(dir[0], dir[1], -2, kMinStep);
}

double MbNurbs::DeviationStepD(double t, double angle) const {
  if (!IsValid() || IsDegenerate()) return kMinStep;
  const int deg = order - 1, count = uppKnot - deg;
  const double range = tMax - tMin;
  MbVector v1, v2, v3;
  CorrectT(t);
  Evaluate(t, 3, nullptr, &v1, &v2, &v3);
  March dir[2];
  StartMarches(dir, t, lastSpan, angle, 1.0, v1, v2, v3);  // the angle and the curvature allowance
  const double angleFloor = 0.1 * angle, curvFloor = 0.1;
  int guard = 0;
  while ((dir[0].code >= 1 || dir[1].code >= 1) && ++guard < 100000) {
    for (March& m : dir) {
      if (m.code < 1) continue;
      double st = m.step;
      m.code = SurDeviationStep(m.t, st, knots, m.span, deg, count, m.fwd, m.turnA, m.sagA, m.d1, m.d2, m.d3,
                                angleFloor, curvFloor);
      SurMarchMoved(m, range, closed, -3, -2);
      if (m.code >= 1) {
        double tt = m.t;
        Evaluate(tt, 3, nullptr, &v1, &v2, &v3);
        m.d1 = v1.Length();
        m.d2 = v2.Length();
        m.d3 = v3.Length();
        m.span = lastSpan;
      } else if (m.code == -2) {
        MbVector A1 = KnotDer(*this, m, deg, count, 1), A2 = KnotDer(*this, m, deg, count, 2);
        double tt = m.t;
        MbVector B1, B2, B3;
        Evaluate(tt, 3, nullptr, &B1, &B2, &B3);
        m.d1 = B1.Length();
        bool go = B1.Length() > Math::LengthEps && A1.Length() > Math::LengthEps &&
                  std::fabs(B1.Cross(A1)) < 0.01 * B1.Length() * A1.Length();
        // a straight span (zero second derivatives) has no curvature to compare
        bool straight = B2.Length() <= Math::LengthEps && A2.Length() <= Math::LengthEps;
        if (go && !straight) go = A2 * B2 > Math::LengthEps;
        if (go) {
          m.turnA -= 2.0 * (A1 - B1).Length() / (B1.Length() + A1.Length());
          go = m.turnA > angleFloor;
        }
        if (go && !straight) {
          go = B2.Length() > Math::LengthEps && A2.Length() > Math::LengthEps;
          if (go) {
            m.d2 = B2.Length();
            m.sagA -= 2.0 * (A2 - B2).Length() / (B2.Length() + A2.Length());
            go = m.sagA > curvFloor;
          }
        }
        if (go) {
          m.d2 = B2.Length();
          m.d3 = B3.Length();
          m.span = lastSpan;
          m.code = 1;
        } else {
          m.code = 0;
        }
      } else if (m.code == -1) {
        MbVector A2 = KnotDer(*this, m, deg, count, 2);
        double tt = m.t;
        MbVector B1, B2, B3;
        Evaluate(tt, 3, nullptr, &B1, &B2, &B3);
        bool straight = B2.Length() <= Math::LengthEps && A2.Length() <= Math::LengthEps;
        bool go = straight;
        if (!straight && A2 * B2 > Math::LengthEps && B2.Length() > Math::LengthEps && A2.Length() > Math::LengthEps) {
          m.sagA -= 2.0 * (A2 - B2).Length() / (B2.Length() + A2.Length());
          go = m.sagA > curvFloor;
        }
        if (go) {
          m.d1 = B1.Length();
          m.d2 = B2.Length();
          m.d3 = B3.Length();
          m.span = lastSpan;
          m.code = 1;
        } else {
          m.code = 0;
        }
      }
    }
  }
  return SurMarchStep(dir[0], dir[1], -3, kMinStep);
}

double MbNurbs::Step(double t, double sag) const { return StepD(t, sag, true, 0.39); }
double MbNurbs::DeviationStep(double t, double angle) const { return DeviationStepD(t, angle); }

// ---------------------------------------------------------------------------------------------
// Object operations

MbCurve2D* MbNurbs::Duplicate() const { return new MbNurbs(*this); }

bool MbNurbs::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbNurbs& o = static_cast<const MbNurbs&>(other);
  return SamePoints(o) && o.order == order && ArSameValues(weights, o.weights, Math::AngleEps) &&
         ArSameValues(knots, o.knots, Math::AngleEps);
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

void MbNurbs::Move(const MbVector& v) {
  MbPolyCurve::Move(v);
  lastSpan = -999;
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
  double keepLen = metricLength;
  FromRep(rep, closed);
  metricLength = keepLen;
}

void MbNurbs::Refresh() {
  MbPolyCurve::Refresh();
  lastSpan = -999;
}

void MbNurbs::Rebuild() {
  // the points changed in number: uniform knots for the new count, weights kept in step
  int n = int(pointList.Count());
  while (int(weights.Count()) < n) weights.Add(1.0);
  while (int(weights.Count()) > n) ArRemoveAt(weights, int(weights.Count()) - 1);
  int p = std::clamp(order < 2 ? 4 : int(order), 2, std::max(2, n));
  if (n < 2) {
    knots.Flush();
    order = (n == 0) ? 0 : order;
    SizeToCounts();
    return;
  }
  order = p;
  bool per = closed && form == 0 && n >= 3;
  if (closed && !per) closed = false;
  std::vector<double> k = nurbs_alg::DefineKnots(n, p, per);
  ArAssign(knots, k.data(), k.size());
  SizeToCounts();
  DefaultEndIntervals();
}

bool MbNurbs::ChangePoint(int index, const MbCartPoint& p) {
  if (index < 0 || unsigned(index) >= pointList.Count()) return false;
  pointList[unsigned(index)] = p;  // the knots stay: only the shape changes
  Refresh();
  return true;
}

void MbNurbs::InsertPoint(int index, const MbCartPoint& p) {
  ArInsertAt(pointList, index, p);
  ArInsertAt(weights, index, 1.0);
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
  ArRemoveAt(pointList, index);
  ArRemoveAt(weights, index);
  form = 0;
  Rebuild();
}

void MbNurbs::SetClosed(bool cls) {
  if (cls == closed || form != 0) return;
  if (!IsValid()) {
    closed = cls;
    return;
  }
  // switches the knot form, keeping the points: the end intervals give the closing spans
  int n = int(pointList.Count());
  std::vector<double> k(knots.begin(), knots.end());
  if (cls) {
    std::vector<double> ends(endIntervals.begin(), endIntervals.end());
    if (!nurbs_alg::CloseKnotsVector(k, n, order, ends)) return;
    ArAssign(knots, k.data(), k.size());
    closed = true;
  } else {
    if (!IsPeriodic()) {
      closed = false;
      return;
    }
    std::vector<double> ends;
    nurbs_alg::OpenKnotsVector(k, n, order, ends);
    ArAssign(knots, k.data(), k.size());
    ArAssign(endIntervals, ends.data(), ends.size());
    closed = false;
  }
  SizeToCounts();
}

bool MbNurbs::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  info.period = closed ? tMax - tMin : 0.0;
  if (!IsValid()) return true;
  if (!closed) info.Add(tMin, 2);
  int kc = int(knots.Count());
  for (int i = order; i < kc - order;) {
    int m = KnotMultiplicity(i);
    double v = knots[unsigned(i)];
    if (v > tMin && v < tMax) info.Add(v, std::max(1, int(order) - m));
    while (i < kc && knots[unsigned(i)] == v) ++i;
  }
  if (!closed) info.Add(tMax, 2);
  return true;
}

int MbNurbs::GetCount() const { return std::max(8, 2 * int(pointList.Count())); }

bool MbNurbs::Nurbs(MbNurbs& nurbs, bool) const {
  if (!IsValid()) return false;
  nurbs.Init(*this);
  return true;
}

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
  if (sense < 0) piece.Inverse();
  nurbs.Init(piece);
  return true;
}

MbCurve2D* MbNurbs::Trimmed(double t1, double t2, int sense) const {
  return NurbsTrimmed(*this, t1, t2, sense);
}

bool RangedNurbs(bool converted, MbNurbs& nurbs, double t1, double t2) {
  if (converted) nurbs.SetLimitParam(std::min(t1, t2), std::max(t1, t2));
  return converted;
}

MbNurbs* NurbsTrimmed(const MbCurve2D& curve, double t1, double t2, int sense) {
  MbNurbs* n = new MbNurbs();
  if (!curve.Nurbs(*n, t1, t2, sense, false)) {
    delete n;
    return nullptr;
  }
  return n;
}

bool NurbsOfWhole(const MbCurve2D& curve, MbNurbs& nurbs, double t1, double t2, int sense) {
  MbNurbs whole;
  if (!curve.Nurbs(whole, false)) return false;
  return whole.Nurbs(nurbs, t1, t2, sense, false);
}

bool NurbsOfPiece(const MbCurve2D& curve, MbNurbs& nurbs, double t1, double t2, int sense) {
  MbCurve2D* piece = curve.Trimmed(t1, t2, sense);
  if (piece == nullptr) return false;
  bool ok = piece->Nurbs(nurbs, false);
  delete piece;
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Stream

void MbNurbs::Read(reader& in, MbNurbs* obj) {
  MbPolyCurve::Read(in, obj);
  int32_t ord = 0, upk = -1;
  int16_t frm = 0;
  double a = 0.0, b = 0.0;
  in >> ord >> upk >> frm >> a >> b;
  obj->order = ord;
  obj->form = frm;
  obj->tMin = a;
  obj->tMax = b;
  ArRead(in, obj->weights, int64_t(obj->pointList.Count()));
  ArRead(in, obj->knots, int64_t(upk) + 1);
  int32_t ne = 0;
  in >> ne;
  ArRead(in, obj->endIntervals, ne);
  obj->uppKnot = int32_t(obj->knots.Count()) - 1;
  obj->lastSpan = -999;
  bool empty = obj->pointList.Count() == 0 && obj->knots.Count() == 0;
  if (!empty && (!obj->IsValid() || obj->tMin != obj->knots[unsigned(ord - 1)])) {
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
  obj->Refresh();
}

void MbNurbs::Write(writer& out, const MbNurbs* obj) {
  MbPolyCurve::Write(out, obj);
  out << int32_t(obj->order) << int32_t(int32_t(obj->knots.Count()) - 1) << int16_t(obj->form) << obj->tMin
      << obj->tMax;
  for (unsigned i = 0; i < obj->pointList.Count(); ++i)
    out << (i < obj->weights.Count() ? obj->weights[i] : 1.0);
  for (double k : obj->knots) out << k;
  out << int32_t(obj->endIntervals.Count());
  for (double e : obj->endIntervals) out << e;
}

TAPE_REGISTER(MbNurbs);
