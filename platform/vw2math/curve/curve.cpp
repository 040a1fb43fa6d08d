// Default algorithms of MbCurve2D: everything here works through the evaluators alone.

#include "platform/vw2math/curve/curve.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"
#include "core/numeric/distance_along.h"
#include "core/numeric/gauss.h"
#include "core/numeric/param_range.h"
#include "core/numeric/root.h"
#include "core/numeric/step.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/detail/curve_sampling.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/nurbs.h"

namespace {

// The extremes of a box are refined to this share of the parameter tolerance: well below what any
// caller compares them with.
constexpr double kNewtonToleranceShare = 1e-3;
// Newton steps of a box extreme inside one walk interval: the coordinate's derivative turns there
// by at most the walk's angle, so more steps would only chase a stall that is no extreme.
constexpr int kExtremeNewtonBudget = 16;

using detail::WalkCurve;

// Crossings of one coordinate of the curve with a value: coord 0 is x, 1 is y.
void Crossings(const MbCurve2D& c, int coord, double value, SArray<double>& result) {
  double tmin = c.GetTMin(), tmax = c.GetTMax();
  if (!(tmax > tmin)) return;
  auto f = [&](double t, double& g, double& dg) {
    MbCartPoint p;
    MbVector d;
    c._PointOn(t, p);
    c._FirstDer(t, d);
    g = (coord == 0 ? p.x : p.y) - value;
    dg = coord == 0 ? d.x : d.y;
  };
  auto fd = [&](double t, double& g, double& dg) { // derivative of the coordinate and its derivative
    MbVector d, d2;
    c._FirstDer(t, d);
    c._SecondDer(t, d2);
    g = coord == 0 ? d.x : d.y;
    dg = coord == 0 ? d2.x : d2.y;
  };
  unsigned from = result.Count();
  SArray<double> found(0, 8);
  WalkCurve(c, tmin, tmax, [&](double a, double b) {
    double ga, gb, da, db;
    f(a, ga, da);
    f(b, gb, db);
    if ((ga <= 0.0 && gb >= 0.0) || (ga >= 0.0 && gb <= 0.0)) {
      detail::AppendUnique(found, detail::BracketedRoot(f, a, b, ga, gb), Math::paramRegion);
    } else if ((da <= 0.0 && db >= 0.0) || (da >= 0.0 && db <= 0.0)) {
      // An extreme of the coordinate inside: a touching point when it reaches the value.
      double da0, dda, db0, ddb;
      fd(a, da0, dda);
      fd(b, db0, ddb);
      double te = detail::BracketedRoot(fd, a, b, da0, db0);
      double ge, de;
      f(te, ge, de);
      if (std::fabs(ge) <= Math::LengthEps) {
        detail::AppendUnique(found, te, Math::paramRegion);
      } else if ((ga < 0.0) != (ge < 0.0)) {
        // The extreme passes the value between two ends on one side of it (a step longer than
        // the hump): a crossing on each side of the extreme.
        detail::AppendUnique(found, detail::BracketedRoot(f, a, te, ga, ge), Math::paramRegion);
        detail::AppendUnique(found, detail::BracketedRoot(f, te, b, ge, gb), Math::paramRegion);
      }
    }
  });
  std::sort(found.begin(), found.end());
  // On a closed curve the points at tmin and tmax are one point: keep tmin only.
  if (c.IsClosed() && found.Count() > 1 && std::fabs(found[found.Count() - 1] - tmax) < Math::paramRegion &&
      std::fabs(found[0] - tmin) < Math::paramRegion)
    found.RemoveInd(found.Count() - 1);
  for (double t : found) detail::AppendUnique(result, t, Math::paramRegion, from);
}

} // namespace

MbCurve2D::~MbCurve2D() = default;

// ---- identity and copies -------------------------------------------------------------------

MbCurve2D* MbCurve2D::InverseDuplicate() const {
  MbCurve2D* c = Duplicate();
  if (c != nullptr) c->Inverse();
  return c;
}

bool MbCurve2D::IsEqual(const MbCurve2D& other) const { return IsA() == other.IsA(); }

bool MbCurve2D::SetEqual(const MbCurve2D&) { return false; }

// ---- changes of shape ----------------------------------------------------------------------

void MbCurve2D::Move(const MbVector& v) {
  MbMatrix m;
  m.Move(v);
  Transform(m);
}

void MbCurve2D::Rotate(const MbCartPoint& centre, double angle) {
  MbMatrix m;
  m.Rotate(centre, angle);
  Transform(m);
}

bool MbCurve2D::Scale(double sx, double sy, double& k) {
  MbMatrix m;
  m.Scale(sx, sy);
  Transform(m);
  k = 1.0;
  return false;
}

void MbCurve2D::Refresh() {}

// ---- box and distance ----------------------------------------------------------------------

void MbCurve2D::AddYourGabaritTo(MbRect& r) const {
  MbRect own;
  CalculateGabarit(own);
  if (!own.IsEmpty()) r.Include(own);
}

void MbCurve2D::CalculateGabarit(MbRect& r) const {
  r.SetEmpty();
  double tmin = GetTMin(), tmax = GetTMax();
  MbCartPoint p;
  _PointOn(tmin, p);
  r.Include(p);
  _PointOn(tmax, p);
  r.Include(p);
  if (!(tmax > tmin)) return;
  MbVector dPrev;
  _FirstDer(tmin, dPrev);
  WalkCurve(*this, tmin, tmax, [&](double a, double b) {
    MbCartPoint q;
    MbVector d;
    _PointOn(b, q);
    r.Include(q);
    _FirstDer(b, d);
    for (int axis = 0; axis < 2; ++axis) {
      double pa = axis == 0 ? dPrev.x : dPrev.y, pb = axis == 0 ? d.x : d.y;
      if (pa * pb >= detail::kFixedAngleRegion) continue;
      // The coordinate has an extreme in [a, b] (or nearly stalls): refine where its derivative
      // vanishes. Any point found lies on the curve, so including it never overstates the box.
      auto g = [&](double t, double& v, double& dv) {
        MbVector d1, d2;
        _FirstDer(t, d1);
        _SecondDer(t, d2);
        v = axis == 0 ? d1.x : d1.y;
        dv = axis == 0 ? d2.x : d2.y;
      };
      double m;
      if ((pa <= 0.0 && pb >= 0.0) || (pa >= 0.0 && pb <= 0.0)) {
        m = detail::BracketedRoot(g, a, b, pa, pb);
      } else {
        m = 0.5 * (a + b);
        detail::ConfinedNewton(g, m, a, b, kExtremeNewtonBudget, kNewtonToleranceShare * Math::paramEpsilon);
      }
      _PointOn(m, q);
      r.Include(q);
    }
    dPrev = d;
  });
}

double MbCurve2D::DistanceToPoint(const MbCartPoint& p) const {
  double t = PointProjection(p);
  MbCartPoint q;
  PointOn(t, q);
  return q.DistanceToPoint(p);
}

// ---- parameter range -----------------------------------------------------------------------

double MbCurve2D::GetPeriod() const { return IsClosed() ? GetTMax() - GetTMin() : 0.0; }

void MbCurve2D::CorrectParameter(double& t) const {
  double tmin = GetTMin();
  if (!detail::PutIntoRange(t, tmin, GetTMax(), IsClosed(), Math::paramEpsilon) && !std::isfinite(t))
    t = tmin;
}

bool MbCurve2D::IsStraight() const {
  double tmin = GetTMin(), tmax = GetTMax();
  if (!(tmax > tmin)) return false;
  SArray<MbCartPoint> pts(0, 32);
  MbCartPoint p;
  _PointOn(tmin, p);
  pts.Add(p);
  WalkCurve(*this, tmin, tmax, [&](double a, double b) {
    MbCartPoint q;
    _PointOn(0.5 * (a + b), q);
    pts.Add(q);
    _PointOn(b, q);
    pts.Add(q);
  });
  // The line through the start and the sample farthest from it.
  const MbCartPoint& s = pts[0];
  unsigned far = 0;
  double best = 0.0;
  for (unsigned i = 1; i < pts.Count(); ++i) {
    double d = s.DistanceToPoint(pts[i]);
    if (d > best) {
      best = d;
      far = i;
    }
  }
  if (!(best >= Math::LengthEps)) return false;
  MbVector e(s, pts[far]);
  double tol = std::max(Math::LengthEps, Math::AngleEps * best);
  for (unsigned i = 1; i < pts.Count(); ++i)
    if (std::fabs(e.Cross(MbVector(s, pts[i]))) / best > tol) return false;
  return true;
}

bool MbCurve2D::IsDegenerate() const {
  if (!(GetTMax() - GetTMin() >= Math::paramEpsilon)) return true;
  return !(GetMetricLength() >= Math::LengthEps);
}

bool MbCurve2D::HasLength(double& length) const {
  length = GetMetricLength();
  return length >= Math::LengthEps;
}

double MbCurve2D::GetMetricLength() const { return CalculateMetricLength(); }

double MbCurve2D::CalculateMetricLength() const { return CalculateLength(GetTMin(), GetTMax()); }

double MbCurve2D::CalculateLength(double t1, double t2) const {
  if (t1 > t2) std::swap(t1, t2);
  // A closed curve repeats itself every period: whole turns are measured once, so a range of many
  // turns costs what one turn does.
  const double period = GetPeriod();
  double turns = 0.0;
  if (period > 0.0 && std::isfinite(period) && std::isfinite(t2 - t1) && t2 - t1 > period) {
    turns = std::floor((t2 - t1) / period);
    t2 = t1 + std::fmod(t2 - t1, period);
  }
  double sum = turns > 0.0 ? turns * CalculateLength(GetTMin(), GetTMax()) : 0.0;
  int budget = detail::kAdaptiveGaussWalkSplits;
  // No quadrature interval crosses a break: the speed may jump there.
  detail::WalkStretches(*this, t1, t2,
                        [&](double a, double b) { sum += detail::PieceLength(*this, a, b, budget); });
  return sum;
}

double MbCurve2D::GetLengthEvaluation() const {
  double sum = 0.0;
  WalkCurve(*this, GetTMin(), GetTMax(), [&](double a, double b) {
    MbVector d;
    _FirstDer(0.5 * (a + b), d);
    sum += d.Length() * (b - a);
  });
  return sum;
}

// ---- evaluation ----------------------------------------------------------------------------

void MbCurve2D::Tangent(double& t, MbVector& d) const {
  FirstDer(t, d);
  double l = d.Length();
  if (l != 0.0) d /= l;
}

void MbCurve2D::Normal(double& t, MbVector& d) const {
  Tangent(t, d);
  d = d.Perpendicular();
}

void MbCurve2D::_PointOn(double t, MbCartPoint& p) const {
  double tc = t;
  PointOn(tc, p);
  if (IsClosed() || (t >= GetTMin() && t <= GetTMax())) return;
  // Beyond an end of an open curve: along the tangent line at the nearer end.
  MbVector d;
  FirstDer(tc, d);
  p += d * (t - tc);
}

void MbCurve2D::_FirstDer(double t, MbVector& d) const { FirstDer(t, d); }

void MbCurve2D::_SecondDer(double t, MbVector& d) const {
  if (!IsClosed() && (t < GetTMin() || t > GetTMax())) {
    d.Init(0.0, 0.0);
    return;
  }
  SecondDer(t, d);
}

void MbCurve2D::_ThirdDer(double t, MbVector& d) const {
  if (!IsClosed() && (t < GetTMin() || t > GetTMax())) {
    d.Init(0.0, 0.0);
    return;
  }
  ThirdDer(t, d);
}

void MbCurve2D::_PointAndDerivatives(double t, MbCartPoint& p, MbVector& d1, MbVector& d2) const {
  _PointOn(t, p);
  _FirstDer(t, d1);
  _SecondDer(t, d2);
}

void MbCurve2D::_Tangent(double t, MbVector& d) const {
  _FirstDer(t, d);
  double l = d.Length();
  if (l != 0.0) d /= l;
}

void MbCurve2D::_Normal(double t, MbVector& d) const {
  _Tangent(t, d);
  d = d.Perpendicular();
}

double MbCurve2D::Curvature(double t) const {
  MbVector d1, d2;
  _FirstDer(t, d1);
  _SecondDer(t, d2);
  double s = d1.Length2();
  if (Math::LengthEps * Math::LengthEps > s) return 0.0;
  return std::fabs(d1.Cross(d2)) / (s * std::sqrt(s));
}

// ---- steps ---------------------------------------------------------------------------------

namespace {

// Shared start of both step functions. Returns true when the result is already known (res).
bool StepStart(const MbCurve2D& c, double t, double& S, double& s, double& tt, double& res) {
  double tmin = c.GetTMin(), tmax = c.GetTMax();
  if (!(tmax - tmin > 0.0)) {
    res = Math::paramDeltaMin;
    return true;
  }
  if (detail::StepRange(tmin, tmax, c.IsClosed(), Math::paramDeltaMin, t, S, s, res)) return true;
  tt = t + s;
  return false;
}

// Stationary point at tt: probe once more by s.
double StationaryStep(const MbCurve2D& c, double tt, double S, double s) {
  return detail::StationaryStep<MbVector>(c, tt, S, s, Math::LengthEps);
}

} // namespace

double MbCurve2D::Step(double t, double sag) const {
  double S = 0, s = 0, tt = t, res = 0;
  if (StepStart(*this, t, S, s, tt, res)) return res;
  MbVector d1, d2;
  FirstDer(tt, d1);
  double v = d1.Length();
  if (!(v > Math::LengthEps)) return StationaryStep(*this, tt, S, s);
  SecondDer(tt, d2);
  double k = std::fabs(d1.Cross(d2)) / (v * v * v);
  res = S;
  if (k > Math::LengthEps) {
    double g = std::fabs(sag);
    double h = (g > 0.0 && 0.5 / g > k) ? std::sqrt(2.0 * g / k - g * g) : 0.5 * g;
    res = h / v;
  }
  if (!(res <= S)) res = S; // NaN too
  if (res < s) res = s;
  return res;
}

double MbCurve2D::DeviationStep(double t, double angle) const {
  double S = 0, s = 0, tt = t, res = 0;
  if (StepStart(*this, t, S, s, tt, res)) return res;
  MbVector d1, d2;
  FirstDer(tt, d1);
  double v = d1.Length();
  if (!(v > Math::LengthEps)) return StationaryStep(*this, tt, S, s);
  SecondDer(tt, d2);
  double w = std::fabs(d1.Cross(d2)) / (v * v);
  res = S;
  if (w > Math::LengthEps * v) res = std::fabs(angle) / w;
  if (!(res <= S)) res = S;
  if (res < s) res = s;
  return res;
}

// ---- projection, distance along, crossings -------------------------------------------------

double MbCurve2D::PointProjection(const MbCartPoint& p) const {
  double t = GetTMin();
  NearPointProjection(p, t, false);
  return t;
}

bool MbCurve2D::NearPointProjection(const MbCartPoint& p, double& t, bool ext) const {
  detail::ProjectionSampling sampling;
  sampling.Build(*this);
  return detail::NearestPoint(*this, sampling, p, t, ext);
}

bool MbCurve2D::DistanceAlong(double& t, double len, int sense) const {
  const detail::DistanceTolerances tol{Math::paramRegion, Math::paramEpsilon, Math::deviateSag};
  SArray<double> bounds(0, 8);
  int budget = detail::kAdaptiveGaussWalkSplits;
  auto length = [&](double a, double b) {
    detail::SmoothStretches(*this, a, b, bounds);
    return detail::PieceLength(*this, a, b, bounds, budget);
  };
  return detail::DistanceAlongWalk<MbVector>(*this, t, len, sense, tol, length);
}

void MbCurve2D::IntersectHorizontal(double y, SArray<double>& result) const {
  Crossings(*this, 1, y, result);
}

void MbCurve2D::IntersectVertical(double x, SArray<double>& result) const { Crossings(*this, 0, x, result); }

// ---- structure -----------------------------------------------------------------------------

bool MbCurve2D::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = IsClosed();
  info.period = info.closed ? GetTMax() - GetTMin() : 0.0;
  info.Reserve(2);
  if (!info.closed) {
    info.Add(GetTMin(), 2);
    info.Add(GetTMax(), 2);
  }
  return true;
}

bool MbCurve2D::IsNodePoint(double t, double eps) const {
  MbBreakInfo info;
  if (!GetBreakInfo(info)) {
    info.Flush();
    info.Add(GetTMin(), 2);
    info.Add(GetTMax(), 2);
  }
  double P = info.closed ? info.period : 0.0;
  for (unsigned i = 0; i < info.Count(); ++i) {
    double d = std::fabs(info.Param(i) - t);
    if (P > 0.0) d = std::fabs(std::remainder(info.Param(i) - t, P));
    if (d <= eps) return true;
  }
  return false;
}

int MbCurve2D::GetCount() const { return 8; }
int MbCurve2D::GetPointsCount() const { return 0; }
bool MbCurve2D::ChangePoint(int, const MbCartPoint&) { return false; }
bool MbCurve2D::GetCentre(MbCartPoint&) const { return false; }
double MbCurve2D::GetRadius() const { return 0.0; }
const MbCurve2D& MbCurve2D::GetBasisCurve() const { return *this; }
MbCurve2D& MbCurve2D::SetBasisCurve() { return *this; }

// ---- conversion and pieces -----------------------------------------------------------------

namespace {

// The curve over [a, b] (b may run past tmax on a closed curve) as an interpolating cubic NURBS
// with the curve's own parameters at its nodes: whole period and periodic when periodic is set,
// else open with the curve's first derivatives at both ends. The nodes start at the deviation
// walk; every interval whose middle lies farther than Math::approxEpsilon·size from the curve is
// split there, for a few passes. False, out unchanged, when no curve can be made.
bool SampledNurbs(const MbCurve2D& c, double a, double b, bool periodic, MbNurbs& out) {
  if (!(b - a > Math::paramEpsilon) || !std::isfinite(a) || !std::isfinite(b)) return false;
  SArray<double> ts(0, 0);
  ts.Add(a);
  WalkCurve(c, a, b, [&](double, double y) { ts.Add(y); });
  // A straight piece walks in one step: it still gets this many equal intervals, enough for the
  // cubic to follow its parameter.
  const int kMinIntervals = 4;
  if (ts.Count() < kMinIntervals + 1) {
    ts.Flush();
    for (int i = 0; i <= kMinIntervals; ++i)
      ts.Add(i == kMinIntervals ? b : a + (b - a) * i / double(kMinIntervals));
  }
  MbVector d1, d2;
  c._FirstDer(a, d1);
  c._FirstDer(b, d2);
  const unsigned kMaxNodes = 20000; // bounds the work on a curve the cubic cannot follow
  const int kPasses = 8;            // each pass halves the intervals still off the curve
  MbNurbs n;
  SArray<MbCartPoint> pts(0, 0);
  SArray<double> next(0, 0);
  for (int pass = 0;; ++pass) {
    pts.Flush();
    MbRect box;
    unsigned count = periodic ? ts.Count() - 1 : ts.Count();
    for (unsigned i = 0; i < count; ++i) {
      MbCartPoint p;
      c._PointOn(ts[i], p);
      pts.Add(p);
      box.Include(p);
    }
    bool built =
        periodic ? n.CreateNURBS4(pts, ts, true) : n.CreateNURBS4(pts, ts, d1, d2, false, true, true);
    if (!built) return false;
    if (pass == kPasses) break;
    double tol = std::max(Math::LengthEps, Math::approxEpsilon * box.GetDiagonal());
    next.Flush();
    bool split = false;
    for (unsigned i = 0; i + 1 < ts.Count(); ++i) {
      next.Add(ts[i]);
      double tm = 0.5 * (ts[i] + ts[i + 1]);
      MbCartPoint p, q;
      double tq = tm;
      c._PointOn(tm, p);
      n.PointOn(tq, q);
      if (p.DistanceToPoint(q) > tol && ts.Count() + next.Count() < kMaxNodes && tm > ts[i] &&
          tm < ts[i + 1]) {
        next.Add(tm);
        split = true;
      }
    }
    next.Add(ts[ts.Count() - 1]);
    if (!split) break;
    ts = next;
  }
  out.Init(n);
  return true;
}

} // namespace

bool MbCurve2D::Nurbs(MbNurbs& nurbs, bool) const {
  double tmin = GetTMin(), tmax = GetTMax();
  return SampledNurbs(*this, tmin, tmax, IsClosed(), nurbs);
}

bool MbCurve2D::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  MbCartPoint range = sense > 0 ? MbCartPoint(t1, t2) : MbCartPoint(t2, t1);
  bool closed = IsClosed();
  if (!closed && range.x > range.y) std::swap(range.x, range.y); // open: an interval, the sense its direction
  bool whole = false, seam = false;
  double tmin = GetTMin(), tmax = GetTMax();
  if (!CheckTrimmedRgn(tmin, tmax, closed, range, whole, seam)) return false;
  double a = range.x, b = range.y;
  if (closed && seam) b += tmax - tmin;
  bool periodic = closed && whole;
  MbNurbs piece;
  if (!SampledNurbs(*this, a, b, periodic, piece)) return false;
  if (sense <= 0) piece.Inverse();
  nurbs.Init(piece);
  return true;
}

MbCurve2D* MbCurve2D::Trimmed(double t1, double t2, int sense) const {
  bool closed = IsClosed();
  double tmin = GetTMin(), tmax = GetTMax();
  // Travel runs from s to e. On an open curve the pair is an interval and the sense its
  // direction, as the trimmed curve takes it.
  double s = t1, e = t2;
  if (!closed && (sense > 0 ? s > e : s < e)) std::swap(s, e);
  MbCartPoint range = sense > 0 ? MbCartPoint(s, e) : MbCartPoint(e, s);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(tmin, tmax, closed, range, whole, seam)) {
    MbCartPoint p1, p2;
    PointOn(s, p1);
    PointOn(e, p2);
    return new MbLineSegment(p1, p2);
  }
  if (whole && std::fabs(range.x - tmin) < Math::paramRegion)
    return sense > 0 ? Duplicate() : InverseDuplicate();
  // The trimmed curve holds its basis: a copy, so that the piece does not depend on this curve's
  // lifetime (which may be a temporary or an object nobody counts).
  MbCurve2D* copy = Duplicate();
  if (copy == nullptr) return nullptr;
  double a = sense > 0 ? range.x : range.y, b = sense > 0 ? range.y : range.x;
  MbCurve2D* piece = new MbTrimmedCurve(*copy, a, b, sense > 0 ? 1 : -1);
  if (copy->GetUseCount() == 0) delete copy; // a basis of its own was taken instead
  return piece;
}

int MbCurve2D::DeletePart(double, double, MbCurve2D*& part) {
  part = nullptr;
  return 0;
}

int MbCurve2D::TrimmPart(double, double, MbCurve2D*& part) {
  part = nullptr;
  return 0;
}

// ---- helpers -------------------------------------------------------------------------------

void MbCurve2D::GetLimitPoint(int n, MbCartPoint& p) const {
  double t = n > 1 ? GetTMax() : GetTMin();
  PointOn(t, p);
}

double MbCurve2D::GetParamToUnit() const {
  double L = GetLengthEvaluation();
  return L > Math::LengthEps ? (GetTMax() - GetTMin()) / L : 1.0;
}

double MbCurve2D::GetParamToUnit(double t) const {
  MbVector d;
  FirstDer(t, d);
  double v = d.Length();
  return v > Math::LengthEps ? 1.0 / v : 1.0;
}

void MbCurve2D::Read(reader& in, MbCurve2D* obj) { MatObj::Read(in, obj); }
void MbCurve2D::Write(writer& out, const MbCurve2D* obj) { MatObj::Write(out, obj); }
