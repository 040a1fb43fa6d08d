#include "platform/vw2math/base/break_info.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/walk.h"

bool MbBreakInfo::Add(double t, int32_t kind) {
  unsigned n = params.Count();
  if (n > 0 && std::fabs(params[n - 1] - t) < Math::paramRegion) return false;
  params.Add(t);
  items.Add(MbBreakItem(kind));
  return true;
}

void MbBreakInfo::Add(const MbBreakInfo& other) {
  unsigned n = std::min(other.params.Count(), other.items.Count());
  if (&other == this) { // appending to itself: take a copy first
    MbBreakInfo copy(1);
    copy.Add(other);
    Add(copy);
    return;
  }
  for (unsigned i = 0; i < n; ++i) Add(other.params[i], other.items[i].kind);
}

void MbBreakInfo::Trimmed(double t1, double t2) {
  if (t1 > t2) std::swap(t1, t2);
  double lo = t1 - Math::paramRegion, hi = t2 + Math::paramRegion;
  unsigned n = std::min(params.Count(), items.Count());
  SArray<double> p(n, 0); // automatic growth: the repetitions of a long interval are many
  SArray<MbBreakItem> k(n, 0);
  bool periodic = closed && period > Math::paramRegion && std::isfinite(period);
  if (periodic && n > 0) {
    // Every repetition of the breaks inside [lo, hi], in ascending order. The period count is
    // bounded so that an interval of many periods cannot run away.
    double base = params[0];
    double kFirst = std::floor((lo - base) / period) - 1.0;
    double kLast = std::ceil((hi - base) / period) + 1.0;
    // The periods are counted by an integer: at large magnitudes r + 1 == r, and an infinite
    // end has no first period, so a double counter would never reach its end. An infinite end
    // is counted from the finite one.
    // The repetitions listed are bounded as a whole too, about one walk's cap in all, since each
    // is a stretch that a length or a sampling walks; never fewer periods than a piece one period
    // long spans with the margins above.
    const double kMaxPeriods = 1e4, kMinPeriods = 5.0;
    const double maxPeriods =
        std::max(kMinPeriods, std::min(kMaxPeriods, double(detail::kMaxWalkIntervals) / double(n)));
    if (std::isnan(lo) || std::isnan(hi)) kFirst = kLast = std::nan("");
    if (!std::isfinite(kFirst) && std::isfinite(kLast)) kFirst = kLast - maxPeriods;
    if (!std::isfinite(kLast) && std::isfinite(kFirst)) kLast = kFirst + maxPeriods;
    int periods = -1; // none when neither end is finite (or the interval is NaN)
    if (std::isfinite(kFirst) && std::isfinite(kLast) && kLast >= kFirst)
      periods = static_cast<int>(std::min(kLast - kFirst, maxPeriods));
    for (int j = 0; j <= periods; ++j)
      for (unsigned i = 0; i < n; ++i) {
        double v = params[i] + (kFirst + j) * period;
        if (v < lo || v > hi) continue;
        // A closed list may hold both ends of the period: one of them is a repetition.
        if (p.Count() > 0 && std::fabs(p[p.Count() - 1] - v) < Math::paramRegion) continue;
        p.Add(v);
        k.Add(items[i]);
      }
  } else {
    for (unsigned i = 0; i < n; ++i)
      if (params[i] >= lo && params[i] <= hi) {
        p.Add(params[i]);
        k.Add(items[i]);
      }
  }
  params.Flush();
  items.Flush();
  for (unsigned i = 0; i < p.Count(); ++i) {
    params.Add(p[i]);
    items.Add(k[i]);
  }
  bool stillClosed = periodic && std::fabs((t2 - t1) - period) < Math::paramRegion;
  closed = stillClosed;
  if (!stillClosed) period = 0.0;
}

double MbBreakInfo::FindBound(double t, int& hint, int& index) const {
  int n = static_cast<int>(params.Count());
  index = -1;
  if (n == 0) {
    hint = 0;
    return t;
  }
  double lim = t - Math::paramEpsilon;
  int i = (hint >= 0 && hint < n) ? hint : 0;
  // Move from the hint to the first break ≥ lim: back while the one before still qualifies,
  // forward while this one does not.
  while (i > 0 && params[i - 1] >= lim) --i;
  while (i < n && params[i] < lim) ++i;
  hint = i < n ? i : n - 1;
  if (i >= n) return t;
  index = i;
  return params[i];
}
