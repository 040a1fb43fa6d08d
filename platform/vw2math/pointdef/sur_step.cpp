#include "platform/vw2math/pointdef/sur_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/vw2math/base/mb_math.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The sag reach: Newton rounds on the cubic (it converges from above in a few; the cap only
// bounds degenerate input), the relative change that ends them (a few ulps), the relative excess
// of the cost over the allowance that is tolerated, and the factor that shrinks a reach still
// above it (each shrink a few ulps of the reach at a time, so the reach stays the largest).
constexpr int kReachRounds = 40;
constexpr double kReachConverged = 1e-14;
constexpr double kReachExcess = 1e-12;
constexpr double kReachShrink = 0.999999;
// At most this many shrinks; a reach still above is found by halving and bisection (to the last
// bit of a double).
constexpr int kReachShrinks = 64;
constexpr int kReachBisections = 64;
// How far past a knot a march is put: this much relative to the knot (far below any real span,
// far above the rounding of the knot), but at most kNudgeSpanShare of the span it enters.
constexpr double kNudgeRel = 1e-10;
constexpr double kNudgeSpanShare = 0.25;
// Smallest move of a call with allowance left: relative to the parameter (above its rounding) and
// to the span (so that a march over a long span cannot stall), whichever is larger.
constexpr double kMinMoveRel = 1e-12;
constexpr double kMinMoveSpanShare = 1e-9;

// Largest h ≥ 0 with h²·(d2 + d3·h) ≤ S² (the sag cost h·√(d2 + d3·h) within S).
double SagReach(double S, double d2, double d3) {
  if (!(S > 0.0)) return 0.0;
  d2 = std::max(d2, 0.0);
  d3 = std::max(d3, 0.0);
  if (d2 <= 0.0 && d3 <= 0.0) return kInf;
  double S2 = S * S;
  // Newton on g(h) = d3 h³ + d2 h² − S² from the smaller single-term root, which lies above the root.
  double hs = (d2 > 0.0) ? S / std::sqrt(d2) : kInf;
  double hc = (d3 > 0.0) ? std::cbrt(S2 / d3) : kInf;
  double h = std::min(hs, hc);
  for (int i = 0; i < kReachRounds; ++i) {
    double g = d3 * h * h * h + d2 * h * h - S2;
    double dg = 3.0 * d3 * h * h + 2.0 * d2 * h;
    if (!(dg > 0.0)) break;
    double nh = h - g / dg;
    if (!(nh > 0.0)) nh = 0.5 * h;
    if (std::fabs(nh - h) <= kReachConverged * h) {
      h = nh;
      break;
    }
    h = nh;
  }
  // A start that overflows (derivatives far below the allowance) stays infinite through Newton: the
  // reach lies beyond every double, as for a straight piece.
  if (!std::isfinite(h)) return kInf;
  // Never overshoot the allowance. A few shrinks of a few ulps settle a converged reach; one that
  // Newton left far above (derivatives of extreme sizes) is found by halving, then bisection, so
  // that the work stays bounded whatever the sizes.
  auto over = [&](double x) { return x * x * (d2 + d3 * x) > S2 * (1.0 + kReachExcess); };
  for (int i = 0; i < kReachShrinks && h > 0.0 && over(h); ++i) h *= kReachShrink;
  if (h > 0.0 && over(h)) {
    double hi = h, lo = h;
    do lo *= 0.5;
    while (lo > 0.0 && over(lo));
    for (int i = 0; i < kReachBisections && lo > 0.0; ++i) {
      double mid = 0.5 * (lo + hi);
      if (over(mid))
        hi = mid;
      else
        lo = mid;
    }
    h = lo;
  }
  return h >= 0.0 ? h : 0.0; // NaN derivatives reach nowhere
}

// Largest h ≥ 0 with h·(d2 + d3·h)/d1 ≤ L; unbounded where d1 is (nearly) zero or the curve is straight.
double TurnReach(double L, double d1, double d2, double d3) {
  if (!(L > 0.0)) return 0.0;
  if (!(d1 >= Math::LengthEps)) return kInf;
  d2 = std::max(d2, 0.0);
  d3 = std::max(d3, 0.0);
  double c = L * d1;
  if (d3 <= 0.0) return (d2 > 0.0) ? c / d2 : kInf;
  // d3 h² + d2 h − c = 0, the positive root in a cancellation-free form
  return 2.0 * c / (d2 + std::sqrt(d2 * d2 + 4.0 * d3 * c));
}

double SagCost(double h, double d2, double d3) {
  return h * std::sqrt(std::max(d2, 0.0) + std::max(d3, 0.0) * h);
}
double TurnCost(double h, double d1, double d2, double d3) {
  if (!(d1 >= Math::LengthEps)) return 0.0;
  return h * (std::max(d2, 0.0) + std::max(d3, 0.0) * h) / d1;
}

// How far past a knot the running parameter is put, into a span of length next.
double Nudge(double knot, double next) {
  return std::min(kNudgeRel * std::max(1.0, std::fabs(knot)), kNudgeSpanShare * next);
}

// The parameter just past a knot in the march direction, into a span of length next: at least the
// next double, so that a march over spans as short as the rounding of their knots still moves.
double PastKnot(double knot, double next, bool forward) {
  double t = forward ? knot + Nudge(knot, next) : knot - Nudge(knot, next);
  if (t == knot) t = std::nextafter(knot, forward ? kInf : -kInf);
  return t;
}

struct Spans {
  const double* k;
  int lo; // first span
  int hi; // last span
  int Multiplicity(int i, int n) const {
    double v = k[i];
    int a = i, b = i;
    while (a > 0 && k[a - 1] == v) --a;
    while (b + 1 < n && k[b + 1] == v) ++b;
    return b - a + 1;
  }
};

// Corrects span from t: forward prefers the span that t ends (a knot gets the span on its left),
// backward the span that t starts. Empty spans are skipped. Returns false when there is no span.
bool LocateSpan(const double* k, int lo, int hi, double t, bool forward, int& span) {
  if (hi < lo) return false;
  if (span >= lo && span <= hi && k[span] <= t && t <= k[span + 1] && k[span] < k[span + 1]) return true;
  // upper bound of the last span end
  int b;
  if (forward) {
    const double* it = std::lower_bound(k + lo, k + hi + 2, t);
    b = int(it - k) - 1;
  } else {
    const double* it = std::upper_bound(k + lo, k + hi + 2, t);
    b = int(it - k) - 1;
  }
  b = std::clamp(b, lo, hi);
  while (b < hi && !(k[b] < k[b + 1])) ++b;
  while (b > lo && !(k[b] < k[b + 1])) --b;
  if (!(k[b] < k[b + 1])) return false;
  span = b;
  return true;
}

// The common march of one call. mode: 0 sag, 1 angle. knotCode(span) gives the code for crossing the
// interior knot that ends span in the march direction; endCode the code at the range end.
// The two codes that mean the same in every form: the allowance ran out (surStepStop, surDevStop,
// surSplineStop) and go on (surStepGoOn, surDevGoOn, surSplineGoOn).
constexpr int kStop = 0;
constexpr int kGoOn = 1;
static_assert(surStepStop == kStop && surDevStop == kStop && surSplineStop == kStop, "stop codes differ");
static_assert(surStepGoOn == kGoOn && surDevGoOn == kGoOn && surSplineGoOn == kGoOn, "go-on codes differ");

template <class KnotCode>
int March(double& t, double& step, const double* k, int lo, int hi, int& span, bool forward, bool useTurn,
          double& turnA, double& sagA, double d1, double d2, double d3, double turnFloor, double sagFloor,
          bool sagForm, int endCode, KnotCode knotCode) {
  if (!LocateSpan(k, lo, hi, t, forward, span)) return kStop;
  const double rangeLo = k[lo], rangeHi = k[hi + 1];
  double a = k[span], b = k[span + 1];
  double remain = forward ? b - t : t - a;
  // The span ends where the range does (empty spans may follow it: a periodic knot vector can end
  // in a knot of full multiplicity), so that a march on that end stops rather than stepping by 0.
  bool atRangeEnd = forward ? !(b < rangeHi) : !(a > rangeLo);
  if (remain <= 0.0) {
    // on the knot that ends this span: enter the next span without charging anything
    if (atRangeEnd) {
      t = forward ? rangeHi : rangeLo;
      return endCode;
    }
    int next = span;
    if (forward) {
      double v = b;
      while (next < hi && k[next + 1] <= v) ++next;
      double nt = PastKnot(v, k[next + 1] - v, true);
      step += std::fabs(nt - t);
      t = nt;
    } else {
      double v = a;
      while (next > lo && k[next] >= v) --next;
      double nt = PastKnot(v, v - k[next], false);
      step += std::fabs(nt - t);
      t = nt;
    }
    span = next;
    return kGoOn;
  }
  // Reach inside the span.
  double hSag = sagForm ? SagReach(sagA, d2, d3) : kInf;
  double hTurn = useTurn ? TurnReach(turnA, d1, d2, d3) : kInf;
  double h = std::min(hSag, hTurn);
  if (h < remain) {
    // allowance runs out inside the span; a call with allowance left always moves t
    double minMove = std::max(kMinMoveRel * std::max(1.0, std::fabs(t)), kMinMoveSpanShare * (b - a));
    if (h < minMove) h = std::min(minMove, remain);
    t = forward ? t + h : t - h;
    step += h;
    if (sagForm) sagA = std::max(0.0, sagA - SagCost(h, d2, d3));
    if (useTurn) turnA = std::max(0.0, turnA - TurnCost(h, d1, d2, d3));
    // the step used the whole allowance that limited it
    if (hSag <= hTurn)
      sagA = std::min(sagA, 0.0);
    else
      turnA = std::min(turnA, 0.0);
    return kStop;
  }
  // The span end is reached.
  if (sagForm) sagA -= SagCost(remain, d2, d3);
  if (useTurn) turnA -= TurnCost(remain, d1, d2, d3);
  double knot = forward ? b : a;
  step += remain;
  t = knot;
  bool left = (!sagForm || sagA >= sagFloor) && (!useTurn || turnA >= turnFloor);
  if (!left) return kStop;
  if (atRangeEnd) return endCode;
  int code = knotCode(span);
  int next = span;
  if (forward) {
    while (next < hi && k[next + 1] <= knot) ++next;
    double nt = PastKnot(knot, k[next + 1] - knot, true);
    step += nt - t;
    t = nt;
  } else {
    while (next > lo && k[next] >= knot) --next;
    double nt = PastKnot(knot, knot - k[next], false);
    step += t - nt;
    t = nt;
  }
  // a knot the caller must weigh keeps the span just finished; a smooth one moves on
  if (code >= kGoOn) span = next;
  return code;
}

} // namespace

int SurStep(bool turnFlag, double& t, double& step, const SArray<double>& knots, int& span, int degree,
            int count, bool forward, double& turnAllowance, double& sagAllowance, double d1, double d2,
            double sqrtD2, double d3, double turnFloor, double sagFloor) {
  (void)sqrtD2; // the reach is solved from d2 itself
  int n = int(knots.Count());
  if (degree < 1 || count <= degree || count >= n || knots.GetAddr() == nullptr) return surStepStop;
  if (sagAllowance < sagFloor || (turnFlag && turnAllowance < turnFloor)) return surStepStop;
  const double* k = knots.GetAddr();
  Spans sp{k, degree, count - 1};
  auto knotCode = [&](int s) {
    int idx = forward ? s + 1 : s;
    return sp.Multiplicity(idx, n) >= degree ? surStepFirstDerKnot : surStepGoOn;
  };
  return March(t, step, k, degree, count - 1, span, forward, turnFlag, turnAllowance, sagAllowance, d1, d2,
               d3, turnFloor, sagFloor, true, surStepRangeEnd, knotCode);
}

int SurDeviationStep(double& t, double& step, const SArray<double>& knots, int& span, int degree, int count,
                     bool forward, double& angleAllowance, double& curvAllowance, double d1, double d2,
                     double d3, double angleFloor, double curvFloor) {
  int n = int(knots.Count());
  if (degree < 1 || count <= degree || count >= n || knots.GetAddr() == nullptr) return surDevStop;
  if (angleAllowance < angleFloor || curvAllowance < curvFloor) return surDevStop;
  const double* k = knots.GetAddr();
  Spans sp{k, degree, count - 1};
  auto knotCode = [&](int s) {
    int idx = forward ? s + 1 : s;
    int m = sp.Multiplicity(idx, n);
    if (m >= degree) return surDevTangentKnot;
    if (m == degree - 1) return surDevSecondDerKnot;
    return surDevGoOn;
  };
  double unusedSag = 0.0;
  return March(t, step, k, degree, count - 1, span, forward, true, angleAllowance, unusedSag, d1, d2, d3,
               angleFloor, 0.0, false, surDevRangeEnd, knotCode);
}

int SurStepCS(double& t, double& step, const SArray<double>& params, int& segment, bool forward,
              bool useFirstDer, double& lengthAllowance, double& sagAllowance, double d1, double d2,
              double sqrtD2, double d3, double lengthFloor, double sagFloor) {
  (void)sqrtD2;
  int n = int(params.Count());
  if (n < 2 || params.GetAddr() == nullptr) return surSplineStop;
  if (sagAllowance < sagFloor || (useFirstDer && lengthAllowance < lengthFloor)) return surSplineStop;
  auto knotCode = [](int) { return surSplineNextSegment; };
  return March(t, step, params.GetAddr(), 0, n - 2, segment, forward, useFirstDer, lengthAllowance,
               sagAllowance, d1, d2, d3, lengthFloor, sagFloor, true, surSplineRangeEnd, knotCode);
}

int SurDeviationStepCS(double& t, double& step, const SArray<double>& params, int& segment, bool forward,
                       double& angleAllowance, double& curvAllowance, double d1, double d2, double d3,
                       double angleFloor, double curvFloor) {
  int n = int(params.Count());
  if (n < 2 || params.GetAddr() == nullptr) return surSplineStop;
  if (angleAllowance < angleFloor || curvAllowance < curvFloor) return surSplineStop;
  auto knotCode = [](int) { return surSplineNextSegment; };
  double unusedSag = 0.0;
  return March(t, step, params.GetAddr(), 0, n - 2, segment, forward, true, angleAllowance, unusedSag, d1, d2,
               d3, angleFloor, 0.0, false, surSplineRangeEnd, knotCode);
}
