// Projection of a point onto a curve and the tests built on it.
#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/root.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/curve_refine.h"
#include "vw3curve/curve/curve_walk.h"

using curve_refine::Evaluate2;

namespace {

// The foot refinement breaks off when |f| reaches |f'| times this, over i + 1, times the range
// share: such a correction is no longer Newton's.
constexpr double kFootBreakRatio = 1e4;
// Newton steps from a start at a sign change of the distance's derivative: close to its foot.
constexpr int kNearFootBudget = 8;
// Newton steps from a start that may lie farther from its foot (a best sample, a point beyond
// an end).
constexpr int kFarFootBudget = 16;
// The searches on the continuations of an open curve start this many deviation steps beyond
// each end, out of reach of the foot at the end itself.
constexpr double kExtensionStartSteps = 2.0;
// A refined foot is accepted against the best sample at no less than this speed: a stationary
// point still measures its tolerance.
constexpr double kAcceptSpeedFloor = 1e-4;
// IsSpaceSame walks five times coarser than the default walk: it checks coincidence, it does not
// measure.
constexpr double kSpaceSameSagFactor = 5.0;
// IsSpaceSame's last sample before the end is skipped when it comes this close: the end itself
// is tested instead.
constexpr double kSpaceSameEndGap = 1e-4;
// The nearest-point search keeps this many sampled dips of the distance besides its best sample.
constexpr int kDipCount = 8;
// The arc between two samples of the walk is taken as at most this many times their chord: a
// walk's step turns the tangent by a small angle only.
constexpr double kArcPerChord = 1.5;

// The interior local minima of the sampled distance, each with its neighbouring samples and a
// lower bound of the distance within one step of it; the kDipCount lowest bounds are kept. A foot
// nearer than the refined best sample can lie only in such a dip: the samples between two dips
// fall or rise, and on a step whose tangent turns little the distance has no second minimum.
struct SampledDips {
  double t[kDipCount];
  double lo[kDipCount];
  double hi[kDipCount];
  double bound[kDipCount];
  int count = 0;
  void Offer(double w, double before, double after, double b) {
    int at = count;
    if (count < kDipCount) {
      ++count;
    } else {
      at = 0;
      for (int i = 1; i < kDipCount; ++i)
        if (bound[i] > bound[at]) at = i;
      if (!(b < bound[at])) return;
    }
    t[at] = w;
    lo[at] = before;
    hi[at] = after;
    bound[at] = b;
  }
};

// The derivative of half the squared distance from p along the curve at u: (P(u) − p)·P'(u).
double DistanceSlope(const MbCurve3D& c, const MbCartPoint3D& p, double u) {
  MbCartPoint3D P;
  MbVector3D d1;
  c._PointOn(u, P);
  c._FirstDer(u, d1);
  return (P - p) * d1;
}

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
    g = DistanceSlope(c, p, u);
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
  const double gl = DistanceSlope(c, p, lo), gh = DistanceSlope(c, p, hi);
  return gl * gh < 0.0 && BracketedFoot(c, p, lo, hi, gl, gh, c.GetTEpsilon(0.5 * (lo + hi)), s);
}

// The foot of a local minimum of the distance from p next to the sample mid, between its
// neighbouring samples lo <= mid <= hi: on the side where the distance falls from mid and its
// slope turns positive by the neighbour. False when there is none (the distance rises from an end
// of the curve) or the slope does not bracket it.
bool FootBetweenSamples(const MbCurve3D& c, const MbCartPoint3D& p, double lo, double mid, double hi,
                        double& s) {
  const double eps = c.GetTEpsilon(mid);
  const double gm = DistanceSlope(c, p, mid);
  if (gm < 0.0 && mid < hi) {
    const double gh = DistanceSlope(c, p, hi);
    return gh > 0.0 && BracketedFoot(c, p, mid, hi, gm, gh, eps, s);
  }
  if (gm > 0.0 && lo < mid) {
    const double gl = DistanceSlope(c, p, lo);
    return gl < 0.0 && BracketedFoot(c, p, lo, mid, gl, gm, eps, s);
  }
  s = mid;
  return gm == 0.0;
}

} // namespace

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
      const double gl = lo == t - h ? ga : DistanceSlope(*this, p, lo);
      const double gh = hi == t + h ? gb : DistanceSlope(*this, p, hi);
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
        CheckParameter(params, u, region);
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
      if (PointProjectionNewton(p, kFarFootBudget, u, ext) == detail::newton_Found) {
        CorrectParameter(true, closed, tmin, tmax, u, region);
        CheckParameter(params, u, region);
      }
    }
  }
}

bool MbCurve3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  const double tmin = GetTMin(), tmax = GetTMax();
  const bool closed = IsClosed();
  double best = detail::kInfinitelyFar;
  // t is always an answer, even when no sample distance can be compared.
  t = tmin;
  SampledDips dips;
  // The last two samples: distances d0 and d1 at the points q0 and q1 of w0 and w1. The distance
  // within a step is at least the mean of its ends' distances less half its arc.
  double d0 = 0.0, d1 = 0.0, w0 = tmin, w1 = tmin;
  MbCartPoint3D q0, q1;
  int samples = 0;
  // The samples next to the best one: its foot lies between them.
  double bestLo = tmin, bestHi = tmin;
  bool bestIsLast = false;
  auto sample = [&](double w) {
    MbCartPoint3D q;
    _PointOn(w, q);
    double d = q.DistanceToPoint(p);
    if (bestIsLast) bestHi = w;
    bestIsLast = d < best;
    if (bestIsLast) {
      best = d;
      t = w;
      bestLo = samples > 0 ? w1 : w;
      bestHi = w;
    }
    if (samples > 1 && d1 <= d0 && d1 <= d) {
      const double before = 0.5 * (d0 + d1 - kArcPerChord * q1.DistanceToPoint(q0));
      const double after = 0.5 * (d1 + d - kArcPerChord * q.DistanceToPoint(q1));
      dips.Offer(w1, w0, w, std::min(before, after));
    }
    d0 = d1;
    d1 = d;
    w0 = w1;
    w1 = w;
    q0 = q1;
    q1 = q;
    ++samples;
  };
  sample(tmin);
  // The first interval, for the dip at the start (below).
  double firstW = tmin, firstBound = detail::kInfinitelyFar;
  // Samples up to and at tmax; a sample within Math3D::paramRegion of it is the last.
  auto step = [this](double w) { return DeviationStep(w, Math3D::deviateSag); };
  detail::Walk(tmin, tmax, curve_walk::EndRule(0.0), step, [&](double a, double b) {
    if (a > tmax - Math3D::paramRegion) return false;
    sample(b);
    if (samples == 2) {
      firstW = w1;
      firstBound = 0.5 * (d0 + d1 - kArcPerChord * q1.DistanceToPoint(q0));
    }
    return true;
  });
  // An end has no sample beyond it, so the sampled distance cannot show a dip there: the distance
  // can fall from the end to a foot inside the first (or last) interval and rise again by its
  // other sample, as beside a fast end of a helix-like spline whose best sample lies a turn away.
  // Each end is a dip of its interval.
  if (samples > 1) {
    dips.Offer(tmin, tmin, firstW, firstBound);
    dips.Offer(w1, w0, w1, 0.5 * (d0 + d1 - kArcPerChord * q1.DistanceToPoint(q0)));
  }
  // Where the refinement from the best sample does not confirm it (a tie of samples at an end can
  // start it beside the wrong foot), the feet of the full search compete: the nearest of them
  // nearer than the best sample is the answer.
  auto nearerFoot = [&]() {
    SArray<double> feet(0, 8);
    PointProjection(p, feet, ext);
    bool found = false;
    for (double f : feet) {
      MbCartPoint3D q;
      _PointOn(f, q);
      double d = q.DistanceToPoint(p);
      if (d < best) {
        best = d;
        t = f;
        found = true;
      }
    }
    return found;
  };
  // The region needs a walk of its own along the curve: taken only when it is used.
  double region = -1.0;
  auto tRegion = [&]() {
    if (region < 0.0) region = GetTRegion();
    return region;
  };
  const double sampled = t, sampledBest = best;
  // Whether the refinement of the best sample was accepted.
  bool refined = false;
  double refinedAt = t;
  bool result = false;
  double u = t;
  if (PointProjectionNewton(p, kFarFootBudget, u, ext) == detail::newton_Found) {
    CorrectParameter(ext, closed, tmin, tmax, u, tRegion());
    MbCartPoint3D P;
    MbVector3D der;
    _PointOn(u, P);
    _FirstDer(u, der);
    double v = std::max(der.Length(), kAcceptSpeedFloor);
    double d = P.DistanceToPoint(p);
    if ((1.0 + Math3D::paramRegion) * best >= d || v * Math3D::paramRegion > d) {
      t = u;
      result = true;
      refined = true;
      refinedAt = u;
    } else {
      result = nearerFoot();
    }
  } else if (nearerFoot()) {
    result = true;
  } else {
    MbCartPoint3D P;
    MbVector3D der;
    _PointOn(t, P);
    _FirstDer(t, der);
    double v = std::max(der.Length(), 1.0);
    result = v * Math3D::paramRegion > P.DistanceToPoint(p);
  }
  auto distanceAt = [&](double w) {
    MbCartPoint3D Q;
    _PointOn(w, Q);
    return Q.DistanceToPoint(p);
  };
  double dt = distanceAt(t);
  // Newton from the best sample can fail beside a foot that lies between its neighbouring samples
  // (on a cubic spline its step follows the smoothed second derivative, uphill at times): the
  // bracketed search finds that foot, and it wins unless the answer is as near. On a closed
  // curve a best sample at the start also neighbours the last samples, across the seam.
  if (!refined) {
    double s = sampled;
    bool foot = FootBetweenSamples(*this, p, bestLo, sampled, bestHi, s);
    if (!foot && closed && sampled == tmin) foot = FootBetweenSamples(*this, p, w0, tmax, tmax, s);
    if (foot) {
      CorrectParameter(ext, closed, tmin, tmax, s, tRegion());
      const double ds = distanceAt(s);
      if ((1.0 + Math3D::paramRegion) * sampledBest >= ds &&
          (!result || ds < (1.0 - Math3D::paramRegion) * dt)) {
        t = s;
        dt = ds;
        result = true;
      }
    }
  }
  // The refinement of the best sample finds the foot of its own dip; a dip whose samples all lie
  // farther can still hold a nearer foot (a coarse walk over a wide curve). Such a foot replaces
  // the answer only when it is nearer beyond round-off; where Newton fails in the dip, the
  // bracketed search between its neighbouring samples looks for it.
  // Newton may also leave the dip for a foot of a neighbouring turn: then the bracketed search
  // looks in the dip all the same.
  auto offer = [&](double s) {
    CorrectParameter(ext, closed, tmin, tmax, s, tRegion());
    const double ds = distanceAt(s);
    if (!(ds < (1.0 - Math3D::paramRegion) * dt)) return false;
    t = s;
    dt = ds;
    result = true;
    return true;
  };
  for (int i = 0; i < dips.count; ++i) {
    if (!(dips.bound[i] < dt)) continue;
    const double lo = dips.lo[i], hi = dips.hi[i];
    double s = dips.t[i];
    // The best sample's dip was refined above: by the bracketed search when Newton failed there.
    bool inside = !refined || (refinedAt >= lo && refinedAt <= hi);
    if (s != sampled) {
      inside = false;
      if (PointProjectionNewton(p, kFarFootBudget, s, ext) == detail::newton_Found) {
        inside = s >= lo && s <= hi;
        offer(s);
      }
    }
    s = dips.t[i];
    if (!inside && FootBetweenSamples(*this, p, lo, dips.t[i], hi, s)) offer(s);
  }
  return result;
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
