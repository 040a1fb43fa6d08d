// Free functions of the 2D library.

#include "platform/vw2math/curve/functions.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/curve/curve.h"

// Works on the copies a and b of the two ends, so range keeps its input values on each path that
// returns false.
bool CheckTrimmedRgn(double tmin, double tmax, bool closed, MbCartPoint& range, bool& whole, bool& seam) {
  whole = false;
  seam = false;
  const double eps = Math::paramEpsilon;
  double a = range.x, b = range.y;
  if (!std::isfinite(tmin) || !std::isfinite(tmax) || !(tmax - tmin >= eps) || !std::isfinite(a) ||
      !std::isfinite(b))
    return false;
  if (closed) {
    double P = tmax - tmin;
    auto wrap = [&](double t) {
      // fmod keeps the sign of its first argument, so a t below tmin stays below it and needs one
      // period added: on [0, 10] the value -3 stays -3 here and then becomes 7.
      t = tmin + std::fmod(t - tmin, P);
      if (t < tmin) t += P;
      // An end at (or rounding to) tmax is the seam point tmin.
      if (t >= tmax - eps) t = tmin;
      if (t < tmin + eps) t = tmin;
      return t;
    };
    a = wrap(a);
    b = wrap(b);
    double d = std::fabs(a - b);
    if (d < eps || d > P - eps) {
      whole = true;
      if (a == tmin) { // wrap() has snapped an end near tmin or tmax onto tmin
        range.x = tmin;
        range.y = tmax;
        seam = false;
      } else {
        range.x = a;
        range.y = a;
        seam = true;
      }
      return true;
    }
    // On [0, 10] the pair (8, 13) wraps to (8, 3): the start now exceeds the end, which marks the
    // passage through the seam, and range receives 3, not 13.
    seam = a > b;
    range.x = a;
    range.y = b;
    return true;
  }
  // Open curve: a pair running against the curve cannot be taken along it.
  if (b < a - eps) return false;
  a = std::min(std::max(a, tmin), tmax);
  b = std::min(std::max(b, tmin), tmax);
  // Tested after the clamping, so that a pair wholly outside the range fails here: on [0, 10] the
  // pair (12, 15) collapses to (10, 10).
  if (b - a < eps) return false;
  whole = (a - tmin) < eps && (tmax - b) < eps;
  range.x = a;
  range.y = b;
  return true;
}

bool ArFind(const SArray<double>& array, double t, int& i) {
  int n = static_cast<int>(array.Count());
  if (n == 0) {
    i = 0;
    return false;
  }
  // The hint is kept when it already names the first element ≥ t.
  bool hintOk = i >= 0 && i <= n && (i == n || array[i] >= t) && (i == 0 || array[i - 1] < t);
  if (!hintOk) {
    const double* first = array.GetAddr();
    // In a run of equal values this finds the first of them: for 0, 1, 1, 2 and t = 1 the index is
    // 1.
    i = static_cast<int>(std::lower_bound(first, first + n, t) - first);
  }
  // The result concerns t alone: a t past the last value gives false with i = n, a t below the
  // first gives false with i = 0.
  return t >= array[0] && t <= array[n - 1];
}

void SetLimitParam(SArray<double>& array, double t1, double t2) {
  unsigned n = array.Count();
  if (n < 2) return;
  double a = array[0], b = array[n - 1];
  // The negated comparison also returns for a NaN difference, before the division below.
  if (!(std::fabs(b - a) >= Math::paramEpsilon)) return;
  double k = (t2 - t1) / (b - a);
  // The inner values are mapped with the old first value a, read before the array changes, and the
  // ends are then assigned directly so that no rounding reaches them. Mapping 0, 1, 4 onto [0, 1]
  // has k = 0.25 and gives 0, 0.25, 1. A t2 below t1 makes k negative and turns an ascending array
  // into a descending one.
  for (unsigned i = 1; i + 1 < n; ++i) array[i] = t1 + (array[i] - a) * k;
  array[0] = t1;
  array[n - 1] = t2;
}

void CreateChordParam(const SArray<MbCartPoint>& points, SArray<double>& params, bool closed) {
  params.Flush();
  unsigned n = points.Count();
  if (n == 0) return;
  params.Reserve(n + 1);
  double s = 0.0;
  params.Add(s);
  for (unsigned i = 1; i < n; ++i) {
    // The points (0, 0), (3, 0), (3, 4) get the parameters 0, 3, 7; closing the chain adds the
    // chord of length 5 and the value 12.
    s += points[i - 1].DistanceToPoint(points[i]);
    params.Add(s);
  }
  if (closed && n > 1) {
    s += points[n - 1].DistanceToPoint(points[0]);
    params.Add(s);
  }
}

int QuadraticEquation(double a, double b, double c, double& x1, double& x2, double eps) {
  if (a == 0.0) {
    if (b == 0.0) return 0;
    x1 = x2 = -c / b;
    return 1;
  }
  double D = b * b - 4.0 * a * c;
  // The tolerance grows with the terms that D is the difference of, so multiplying the whole
  // equation by a factor does not change which case is chosen.
  double tol = std::fabs(eps) * std::max(b * b, std::fabs(4.0 * a * c));
  if (D < -tol) return 0;
  if (D <= tol) {
    x1 = x2 = -b / (2.0 * a);
    return 1;
  }
  // Cancellation-free form: q has the sign of b, the roots are q/a and c/q.
  double q = -0.5 * (b + (b >= 0.0 ? std::sqrt(D) : -std::sqrt(D)));
  // q is not 0 here, since D > tol ≥ 0 and the square root is added with the sign of b. For x² −
  // 3x + 2, D = 1 and q = 2, so the quotients are 2 and 1, which min and max then put in order.
  double r1 = q / a, r2 = c / q;
  x1 = std::min(r1, r2);
  x2 = std::max(r1, r2);
  return 2;
}

void NormalizeAngle(double& angle) {
  if (!std::isfinite(angle)) {
    angle = 0.0;
    return;
  }
  double a = std::fmod(angle, Math::PI2);
  // A negative remainder moves up one turn: −π/2 becomes 3π/2. For a tiny negative angle this sum
  // can round to the full turn, hence the test that follows.
  if (a < 0.0) a += Math::PI2;
  if (a >= Math::PI2) a = 0.0;
  angle = a;
}

MbCurve2D* CreateLine2D(int first, int last, const SArray<MbCartPoint>& points, bool closed) {
  int n = static_cast<int>(points.Count());
  if (closed || n < 2) return nullptr;
  first = std::max(first, 0);
  last = std::min(last, n - 1);
  if (last <= first) return nullptr;
  const MbCartPoint& p1 = points[first];
  const MbCartPoint& p2 = points[last];
  MbVector e(p1, p2);
  double len = e.Length();
  if (!(len >= Math::LengthEps)) return nullptr;
  // The tolerance is absolute for chords up to length 1 and proportional to the chord beyond that.
  double tol = Math::LengthEps * std::max(1.0, len);
  double prev = 0.0;
  for (int i = first + 1; i < last; ++i) {
    MbVector r(p1, points[i]);
    if (std::fabs(e.Cross(r)) / len > tol) return nullptr;
    double along = e.Dot(r) / len; // distance along the chord
    if (along < prev - tol || along > len + tol) return nullptr;
    // prev holds the furthest position reached, not the latest one, so small steps back that each
    // pass within tol cannot add up to a real reversal.
    prev = std::max(prev, along);
  }
  return new MbLineSegment(p1, p2);
}

bool IsPointConfluent(const SArray<MbCartPoint>& points) {
  if (points.Count() < 2) return true;
  MbRect r;
  for (const MbCartPoint& p : points) r.Include(p);
  return r.GetDiagonal() < Math::paramRegion;
}

bool IsPointOnLine(const SArray<MbCartPoint>& points) {
  unsigned n = points.Count();
  if (n < 2) return false;
  MbVector e(points[0], points[n - 1]);
  double len = e.Length();
  if (!(len >= Math::LengthEps)) return false;
  if (n == 2) return true;
  double tol = Math::LengthEps * std::max(1.0, len);
  // Unlike CreateLine2D, this tests the distance from the line and not the order, so points that
  // double back or lie beyond the ends still pass.
  for (unsigned i = 1; i + 1 < n; ++i)
    if (std::fabs(e.Cross(MbVector(points[0], points[i]))) / len > tol) return false;
  return true;
}

int GetCount(const MbCurve2D& curve) { return curve.GetCount(); }

bool GetAxisPoint(const MbCurve2D& curve, MbCartPoint& p) {
  const MbCurve2D* c = &curve;
  // A few levels of basis curves at most: a basis chain never loops, but stay bounded anyway.
  constexpr int kMaxBasisLevels = 16;
  for (int level = 0; level < kMaxBasisLevels; ++level) {
    MbCartPoint centre;
    // The centre goes into a local first, so p stays untouched when the function returns false.
    if (c->GetRadius() > 0.0 && c->GetCentre(centre)) {
      p = centre;
      return true;
    }
    // A curve that returns itself as its basis ends the chain.
    const MbCurve2D* b = &c->GetBasisCurve();
    if (b == c) break;
    c = b;
  }
  return false;
}

namespace {

// Every sample of a (ends, the deviation walk and its midpoints) lies within tol of b.
bool SamplesLieOn(const MbCurve2D& a, const MbCurve2D& b, double tol) {
  double tmin = a.GetTMin(), tmax = a.GetTMax();
  SArray<double> ts(0, 32);
  ts.Add(tmin);
  detail::WalkRule rule;
  rule.minStep = Math::paramDeltaMin * (tmax - tmin);
  detail::Walk(
      tmin, tmax, rule, [&a](double t) { return a.DeviationStep(t, Math::deviateSag); },
      [&ts](double t, double next) {
        // Between two walk points a can still stray from b, so the midpoint is tested as well as
        // the interval's end.
        ts.Add(0.5 * (t + next));
        ts.Add(next);
      });
  for (double u : ts) {
    MbCartPoint p;
    a._PointOn(u, p);
    if (b.DistanceToPoint(p) > tol) return false;
  }
  return true;
}

} // namespace

bool IsSimilar(const MbCurve2D& a, const MbCurve2D& b) {
  if (&a == &b || a.IsSame(b)) return true;
  // SamplesLieOn walks the range with a smallest step proportional to its length, so both ranges
  // must be positive.
  if (!(a.GetTMax() > a.GetTMin()) || !(b.GetTMax() > b.GetTMin())) return false;
  if (a.IsClosed() != b.IsClosed()) return false;
  MbRect box;
  a.CalculateGabarit(box);
  double tol = Math::paramRegion * std::max(1.0, box.GetDiagonal());
  double la = a.GetMetricLength(), lb = b.GetMetricLength();
  if (std::fabs(la - lb) > tol) return false;
  // The first call shows that a runs along b; the second catches parts of b that a does not reach.
  return SamplesLieOn(a, b, tol) && SamplesLieOn(b, a, tol);
}

void TrimmedKnots(double eps, const SArray<double>& values, double t1, double t2, bool closed, int& first,
                  int& last) {
  int n = static_cast<int>(values.Count());
  first = 0;
  last = -1;
  if (n == 0) return;
  if (closed && n >= 2) {
    int m = n - 1;
    double P = values[m] - values[0];
    if (t2 <= t1 + eps) t2 += P;
    // Extended sequence: index i ≤ m is values[i], i > m is values[i − m] + P, up to 2m.
    auto value = [&](int i) { return i <= m ? values[i] : values[i - m] + P; };
    // With the values 0, 1, 2, 3 (m = 3, P = 3), t1 = 2.5 and t2 = 1.5, t2 has become 4.5. The
    // search up stops at index 3 (value 3), the search down at index 4, which stands for values[1]
    // + 3 = 4.
    int i = 0;
    while (i <= 2 * m && !(value(i) > t1 + eps)) ++i;
    int j = 2 * m;
    while (j >= 0 && !(value(j) < t2 - eps)) --j;
    if (i > 2 * m || j < i) {
      first = 0;
      last = -1;
      return;
    }
    first = i;
    last = j;
    return;
  }
  if (closed) return; // a single value cannot describe a period
  // Repeated values count one by one: for 0, 0, 1, 1, 2, 2 between 0 and 2 the result is first = 2
  // and last = 3.
  int i = 0;
  while (i < n && !(values[i] > t1 + eps)) ++i;
  int j = n - 1;
  while (j >= 0 && !(values[j] < t2 - eps)) --j;
  if (i >= n || j < i) return;
  first = i;
  last = j;
}

int ParasolidInitKnots(int order, const int* mults, const double* values, int count, SArray<double>& knots) {
  knots.Flush();
  if (mults == nullptr || values == nullptr || count < 1 || order < 1) return -1;
  long total = 0;
  // The whole input is checked before the first knot is added, so a rejected input leaves knots
  // empty.
  for (int i = 0; i < count; ++i) {
    if (mults[i] < 1) return -1;
    if (i > 0 && !(values[i] > values[i - 1])) return -1;
    total += mults[i];
    if (total > 1000000L) return -1; // no sane knot vector is this long
  }
  knots.Reserve(static_cast<unsigned>(total));
  // The multiplicities 4, 1, 4 give nine knots and the return value 8.
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < mults[i]; ++k) knots.Add(values[i]);
  return static_cast<int>(knots.Count()) - 1;
}
