// Projection of a point onto a curve and the tests built on it.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"
#include "core/numeric/newton.h"
#include "core/numeric/root.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/curve_nearest.h"
#include "vw3curve/curve/curve_refine.h"
#include "vw3curve/curve/curve_walk.h"

using curve_refine::Evaluate2;

namespace {

// The foot refinement breaks off when |f| reaches |f'| times this, over i + 1, times the range
// share: such a correction is no longer Newton's.
constexpr double kFootBreakRatio = 1e4;
// Newton steps from a start at a sign change of the distance's derivative: close to its foot.
constexpr int kNearFootBudget = 8;
// The searches on the continuations of an open curve start this many deviation steps beyond
// each end, out of reach of the foot at the end itself.
constexpr double kExtensionStartSteps = 2.0;
// IsSpaceSame walks five times coarser than the default walk: it checks coincidence, it does not
// measure.
constexpr double kSpaceSameSagFactor = 5.0;
// IsSpaceSame's last sample before the end is skipped when it comes this close: the end itself
// is tested instead.
constexpr double kSpaceSameEndGap = 1e-4;
// Each side of a sample is evaluated this many rounding units of the parameters' size inside it:
// at a knot, its own span answers.
constexpr double kInsideUnits = 16.0;

// The foot of p where the distance's slope changes sign between lo and hi (fl and fh its values
// there). The root is kept in its bracket by bisection and stepped by the secant of the last two
// slopes: no second derivative is used, so a curve whose second derivative is not the derivative
// of its first (the smoothed one of the cubic splines) converges all the same, where Newton's step
// can climb away from the foot. True, s the foot, when the final foot test holds there (a jump of
// the slope at a corner is no foot).
bool BracketedFoot(const MbCurve3D& c, const MbCartPoint3D& p, double lo, double hi, double fl, double fh,
                   double eps, double& s) {
  double last = lo, gLast = fl;
  auto slope = [&](double u, double& g, double& dg) {
    g = curve_nearest::DistanceSlope(c, p, u);
    dg = u != last ? (g - gLast) / (u - last) : 0.0;
    last = u;
    gLast = g;
  };
  s = detail::BracketedRoot(slope, lo, hi, fl, fh);
  MbCartPoint3D P;
  MbVector3D d1;
  c._PointOn(s, P);
  c._FirstDer(s, d1);
  const MbVector3D r = P - p;
  return detail::IsFootAt(r * d1, d1.Length(), r.Length(), eps);
}

// The foot of p between lo < hi when the distance's slope differs in sign at the two (see
// BracketedFoot); false when it does not.
bool FootInBracket(const MbCurve3D& c, const MbCartPoint3D& p, double lo, double hi, double& s) {
  const double gl = curve_nearest::DistanceSlope(c, p, lo), gh = curve_nearest::DistanceSlope(c, p, hi);
  return gl * gh < 0.0 && BracketedFoot(c, p, lo, hi, gl, gh, c.GetTEpsilon(0.5 * (lo + hi)), s);
}

} // namespace

namespace curve_nearest {

double DistanceSlope(const MbCurve3D& c, const MbCartPoint3D& p, double u) {
  MbCartPoint3D P;
  MbVector3D d1;
  c._PointOn(u, P);
  c._FirstDer(u, d1);
  return (P - p) * d1;
}

bool FootBetweenSamples(const MbCurve3D& c, const MbCartPoint3D& p, double lo, double mid, double hi,
                        double& s) {
  const double eps = c.GetTEpsilon(mid);
  // A side is evaluated this far inside it from mid: at a knot, its own span answers.
  const double inside = kInsideUnits * DBL_EPSILON * (std::fabs(lo) + std::fabs(mid) + std::fabs(hi));
  // The slope at mid itself, taken only when a side has no room inside it or nothing is found.
  double gmid = 0.0;
  bool gmidKnown = false;
  auto gm = [&]() {
    if (!gmidKnown) gmid = DistanceSlope(c, p, mid), gmidKnown = true;
    return gmid;
  };
  double best = detail::kInfinitelyFar;
  bool found = false;
  auto side = [&](double a, double b, double ga, double gb) {
    double u = a;
    if (!(ga < 0.0 && gb > 0.0) || !BracketedFoot(c, p, a, b, ga, gb, eps, u)) return;
    MbCartPoint3D q;
    c._PointOn(u, q);
    const double d = q.DistanceToPoint(p);
    if (d < best) best = d, s = u, found = true;
  };
  // Each side's bracket runs from just inside mid to just inside its neighbour: the neighbour may
  // be a knot as well.
  auto in = [inside](double from, double to) {
    const double x = from < to ? from + inside : from - inside;
    return (from < to ? x < to : x > to) ? x : from;
  };
  if (mid < hi) {
    const double a = in(mid, hi), b = in(hi, a);
    const double ga = a == mid ? gm() : DistanceSlope(c, p, a);
    if (ga < 0.0) side(a, b, ga, DistanceSlope(c, p, b));
  }
  if (lo < mid) {
    const double b = in(mid, lo), a = in(lo, b);
    const double gb = b == mid ? gm() : DistanceSlope(c, p, b);
    if (gb > 0.0) side(a, b, DistanceSlope(c, p, a), gb);
  }
  if (found) return true;
  s = mid;
  return gm() == 0.0;
}

} // namespace curve_nearest

double MbCurve3D::DistanceToPoint(const MbCartPoint3D& p) const {
  double t = GetTMin();
  NearPointProjection(p, t, false);
  MbCartPoint3D q;
  PointOn(t, q);
  return q.DistanceToPoint(p);
}

int MbCurve3D::PointProjectionNewton(const MbCartPoint3D& p, int n, double& t, bool ext) const {
  const curve_refine::CurveData c(*this, t);
  const detail::FootRule rule{c.eps, c.L, c.notLine, kFootBreakRatio, n};
  auto eval = [&](double& u, double& f, double& fd, double& speed, double& dist) {
    MbCartPoint3D P;
    MbVector3D d1, d2;
    Evaluate2(*this, ext, u, P, d1, d2);
    MbVector3D r = P - p;
    f = r * d1;
    fd = r * d2 + d1.Length2();
    speed = d1.Length();
    dist = r.Length();
  };
  return detail::ProjectionNewton(eval, t, rule);
}

void MbCurve3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  const double tmin = GetTMin(), tmax = GetTMax();
  const bool closed = IsClosed();
  const double region = GetTRegion();
  const double pr = Math3D::paramRegion;
  // The rule of CheckParameter, each foot compared with its neighbours in value only.
  detail::UniqueAppender feet(params);
  // A start point is where the distance's derivative changes sign (or vanishes) between t - h and
  // t + h, h the deviation step at t.
  auto examine = [&](double t, double h) {
    MbCartPoint3D pa, pb;
    MbVector3D ta, tb;
    _PointOn(t - h, pa);
    _Tangent(t - h, ta);
    _PointOn(t + h, pb);
    _Tangent(t + h, tb);
    MbVector3D ra = pa - p, rb = pb - p;
    double ga = ra * ta, gb = rb * tb;
    double la = ra.Length(), lb = rb.Length();
    bool start = ga * gb < detail::kFixedAngleRegion * la * lb || la < pr || lb < pr ||
                 (ext && (std::fabs(t - tmin) < pr || std::fabs(t - tmax) < pr));
    // Without ext a probe beyond an end of an open curve looks at the continuation: the slope at
    // the end itself tells whether a foot lies between the end and the other probe.
    double lo = t - h, hi = t + h;
    bool change = ga * gb < 0.0;
    if (!ext && !closed && (lo < tmin || hi > tmax)) {
      lo = std::max(lo, tmin);
      hi = std::min(hi, tmax);
      const double gl = lo == t - h ? ga : curve_nearest::DistanceSlope(*this, p, lo);
      const double gh = hi == t + h ? gb : curve_nearest::DistanceSlope(*this, p, hi);
      change = gl * gh < 0.0;
      start = start || change;
    }
    if (start) {
      double u = t;
      // Where Newton fails beside a change of the slope's sign, the bracketed search between the
      // probes finds its foot.
      if (PointProjectionNewton(p, kNearFootBudget, u, ext) == detail::newton_Found ||
          (change && FootInBracket(*this, p, lo, hi, u))) {
        CorrectParameter(ext && !closed, closed, tmin, tmax, u, region);
        feet.Append(u, region);
      }
    }
  };
  // A step that is not finite and positive cannot carry the probes of its point.
  auto usable = [](double h) { return std::isfinite(h) && h > 0.0; };
  double h = 0.0;
  auto step = [&](double t) { return h = DeviationStep(t, Math3D::deviateSag); };
  detail::WalkEnd end = detail::Walk(tmin, tmax, curve_walk::EndRule(0.0), step, [&](double a, double) {
    if (usable(h)) examine(a, h);
    return !(a > tmax - region);
  });
  // The walk's last interval ends at tmax, which is examined in its turn.
  if (end != detail::WalkEnd::Stopped && end != detail::WalkEnd::BadRange && usable(step(tmax)))
    examine(tmax, h);
  if (ext && !closed) {
    double ends[2] = {tmin - kExtensionStartSteps * DeviationStep(tmin, Math3D::deviateSag),
                      tmax + kExtensionStartSteps * DeviationStep(tmax, Math3D::deviateSag)};
    for (double u : ends) {
      if (PointProjectionNewton(p, curve_nearest::kFarFootBudget, u, ext) == detail::newton_Found) {
        CorrectParameter(true, closed, tmin, tmax, u, region);
        feet.Append(u, region);
      }
    }
  }
}

bool MbCurve3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  const double tmin = GetTMin(), tmax = GetTMax();
  // Samples up to and at tmax; a sample within Math3D::paramRegion of it is the last.
  auto samples = [&](auto&& visit) {
    MbCartPoint3D q;
    _PointOn(tmin, q);
    visit(tmin, q);
    auto step = [this](double w) { return DeviationStep(w, Math3D::deviateSag); };
    detail::Walk(tmin, tmax, curve_walk::EndRule(0.0), step, [&](double a, double b) {
      if (a > tmax - Math3D::paramRegion) return false;
      _PointOn(b, q);
      visit(b, q);
      return true;
    });
  };
  return curve_nearest::NearestOnSamples(*this, p, t, ext, samples, [this]() { return GetTRegion(); });
}

bool MbCurve3D::IsPointOn(const MbCartPoint3D& p) const {
  double t = GetTMin();
  if (!NearPointProjection(p, t, false)) return false;
  MbCartPoint3D q;
  PointOn(t, q);
  MbVector3D d;
  FirstDer(t, d);
  return q.DistanceToPoint(p) <= d.Length() * Math3D::paramRegion;
}

bool MbCurve3D::IsSpaceSame(const MbCurve3D& other, bool ext) const {
  const double region = GetTRegion();
  auto lies = [&](double t) {
    MbCartPoint3D P;
    MbVector3D d1;
    curve_refine::PointAndDer(*this, t, P, d1);
    double u = other.GetTMin();
    other.NearPointProjection(P, u, ext);
    MbCartPoint3D Q;
    MbVector3D d2;
    other._PointOn(u, Q);
    other._FirstDer(u, d2);
    return !(P.DistanceToPoint(Q) > region * (d1.Length() + d2.Length()));
  };
  const double tmin = GetTMin();
  if (!lies(tmin)) return false;
  // A step that cannot carry the walk on leaves only the end to be tested.
  detail::WalkEnd end = detail::Walk(
      tmin, GetTMax(), curve_walk::EndRule(kSpaceSameEndGap),
      [this](double t) { return DeviationStep(t, kSpaceSameSagFactor * Math3D::deviateSag); },
      [&](double, double b) { return lies(b); });
  return end != detail::WalkEnd::Stopped;
}
