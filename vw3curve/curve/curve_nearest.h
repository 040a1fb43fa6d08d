// The nearest point of a curve from a sampling of it: the default of the curve interface, and
// the point-defined curves that keep their samples (internal to vw3curve).
#pragma once

#include <algorithm>

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"

namespace curve_nearest {

// Newton steps from a start that may lie farther from its foot (a best sample, a point beyond
// an end).
constexpr int kFarFootBudget = 16;
// A refined foot is accepted against the best sample at no less than this speed: a stationary
// point still measures its tolerance.
constexpr double kAcceptSpeedFloor = 1e-4;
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
double DistanceSlope(const MbCurve3D& c, const MbCartPoint3D& p, double u);

// The foot of a local minimum of the distance from p next to the sample mid, between its
// neighbouring samples lo <= mid <= hi: on a side where the distance falls from mid and its slope
// turns positive by the neighbour. Each side is taken with its own slopes, just inside it, so that
// a knot where the one-sided derivatives disagree brackets the feet on both its sides; the nearer
// of two is s. False when there is none (the distance rises from an end of the curve) or the slope
// does not bracket it.
bool FootBetweenSamples(const MbCurve3D& c, const MbCartPoint3D& p, double lo, double mid, double hi,
                        double& s);

// t := the parameter of the point of c nearest to p (see MbCurve3D::NearPointProjection), from
// the samples that samples(visit) gives, visit(w, point at w) in ascending order from tmin to
// tmax; getRegion() is the curve's GetTRegion(), asked only when needed.
template <class Samples, class Region>
bool NearestOnSamples(const MbCurve3D& c, const MbCartPoint3D& p, double& t, bool ext, Samples&& samples,
                      Region&& getRegion) {
  const double tmin = c.GetTMin(), tmax = c.GetTMax();
  const bool closed = c.IsClosed();
  double best = detail::kInfinitelyFar;
  // t is always an answer, even when no sample distance can be compared.
  t = tmin;
  SampledDips dips;
  // The last two samples: distances d0 and d1 at the points q0 and q1 of w0 and w1. The distance
  // within a step is at least the mean of its ends' distances less half its arc.
  double d0 = 0.0, d1 = 0.0, w0 = tmin, w1 = tmin;
  MbCartPoint3D q0, q1;
  int count = 0;
  // The samples next to the best one: its foot lies between them.
  double bestLo = tmin, bestHi = tmin;
  bool bestIsLast = false;
  auto sample = [&](double w, const MbCartPoint3D& q) {
    double d = q.DistanceToPoint(p);
    if (bestIsLast) bestHi = w;
    bestIsLast = d < best;
    if (bestIsLast) {
      best = d;
      t = w;
      bestLo = count > 0 ? w1 : w;
      bestHi = w;
    }
    if (count > 1 && d1 <= d0 && d1 <= d) {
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
    ++count;
  };
  // The first interval, for the dip at the start (below).
  double firstW = tmin, firstBound = detail::kInfinitelyFar;
  samples([&](double w, const MbCartPoint3D& q) {
    sample(w, q);
    if (count == 2) {
      firstW = w1;
      firstBound = 0.5 * (d0 + d1 - kArcPerChord * q1.DistanceToPoint(q0));
    }
  });
  // An end has no sample beyond it, so the sampled distance cannot show a dip there: the distance
  // can fall from the end to a foot inside the first (or last) interval and rise again by its
  // other sample, as beside a fast end of a helix-like spline whose best sample lies a turn away.
  // Each end is a dip of its interval.
  if (count > 1) {
    dips.Offer(tmin, tmin, firstW, firstBound);
    dips.Offer(w1, w0, w1, 0.5 * (d0 + d1 - kArcPerChord * q1.DistanceToPoint(q0)));
  }
  // Where the refinement from the best sample does not confirm it (a tie of samples at an end can
  // start it beside the wrong foot), the feet of the full search compete: the nearest of them
  // nearer than the best sample is the answer.
  auto nearerFoot = [&]() {
    SArray<double> feet(0, 8);
    c.PointProjection(p, feet, ext);
    bool found = false;
    for (double f : feet) {
      MbCartPoint3D q;
      c._PointOn(f, q);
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
    if (region < 0.0) region = getRegion();
    return region;
  };
  const double sampled = t, sampledBest = best;
  // Whether the refinement of the best sample was accepted.
  bool refined = false;
  double refinedAt = t;
  bool result = false;
  double u = t;
  if (c.PointProjectionNewton(p, kFarFootBudget, u, ext) == detail::newton_Found) {
    CorrectParameter(ext, closed, tmin, tmax, u, tRegion());
    MbCartPoint3D P;
    MbVector3D der;
    c._PointOn(u, P);
    c._FirstDer(u, der);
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
    c._PointOn(t, P);
    c._FirstDer(t, der);
    double v = std::max(der.Length(), 1.0);
    result = v * Math3D::paramRegion > P.DistanceToPoint(p);
  }
  auto distanceAt = [&](double w) {
    MbCartPoint3D Q;
    c._PointOn(w, Q);
    return Q.DistanceToPoint(p);
  };
  double dt = distanceAt(t);
  // Newton from the best sample can fail beside a foot that lies between its neighbouring samples
  // (on a cubic spline its step follows the smoothed second derivative, uphill at times): the
  // bracketed search finds that foot, and it wins unless the answer is as near. On a closed
  // curve a best sample at the start also neighbours the last samples, across the seam.
  if (!refined) {
    double s = sampled;
    bool foot = FootBetweenSamples(c, p, bestLo, sampled, bestHi, s);
    if (!foot && closed && sampled == tmin) foot = FootBetweenSamples(c, p, w0, tmax, tmax, s);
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
  // the answer only when it is nearer beyond round-off; where Newton fails in the dip, or leaves
  // it for a foot of a neighbouring turn, the bracketed search between its neighbouring samples
  // looks for it.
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
    bool inside = s == sampled && (!refined || (refinedAt >= lo && refinedAt <= hi));
    if (s != sampled) {
      inside = false;
      if (c.PointProjectionNewton(p, kFarFootBudget, s, ext) == detail::newton_Found) {
        inside = s >= lo && s <= hi;
        offer(s);
      }
    }
    s = dips.t[i];
    if (!inside && FootBetweenSamples(c, p, lo, dips.t[i], hi, s)) offer(s);
  }
  return result;
}

} // namespace curve_nearest
