#pragma once
// The scan of a swept surface's nearest point along its form curve: samples of the curve, each
// interval bounded below by its nearer end's distance less a share of its chord, the intervals
// visited nearest bound first while they may still hold a nearer point, and the least distance
// inside an interval found where the distance's slope changes sign. What a sample is (the point
// of the generatrix or circle nearest to the projected point) is the surface's own.

#include <algorithm>
#include <vector>

#include "core/numeric/root.h"
#include "vw3curve/base/math3d.h"

namespace detail {

// An interval of the scan: no point of it lies nearer than bound; i is its end sample.
struct ScanInterval {
  double bound;
  int i;
};

// The work arrays of a scan, kept by a surface between calls (copies start empty).
template <class Sample>
struct ScanWork {
  std::vector<Sample> samples;
  std::vector<ScanInterval> intervals;
  ScanWork() = default;
  ScanWork(const ScanWork&) {}
  ScanWork& operator=(const ScanWork&) { return *this; }
};

// The share of an interval's chord within which each of its points lies from its nearer end
// (half the arc, with room for the chord's shortfall: the distance changes no faster than the
// curve point moves).
constexpr double kScanChordShare = 0.75;

// Scans n intervals of the curve parameter over [t0, t1]. at(t, sample, second, dg) fills sample
// at t (its u, its distance d and g, the derivative of half the squared distance along the curve),
// and with second also dg, the derivative of g; chord(sample) is the curve point that sample
// stands on. offer(sample, foot) offers a candidate (foot: a root of g inside an interval) and may
// lower best, which the scan reads anew before each interval: intervals whose bound is not below
// (1 - paramEpsilon) best are left.
template <class Sample, class At, class Chord, class Offer>
void ScanNearest(double t0, double t1, int n, ScanWork<Sample>& work, const double& best, At&& at,
                 Chord&& chord, Offer&& offer) {
  std::vector<Sample>& samples = work.samples;
  std::vector<ScanInterval>& intervals = work.intervals;
  const double dt = (t1 - t0) / n;
  samples.resize(static_cast<size_t>(n) + 1);
  intervals.clear();
  double unused = 0.0;
  for (int i = 0; i <= n; ++i) {
    Sample& a = samples[static_cast<size_t>(i)];
    at(i == n ? t1 : t0 + i * dt, a, false, unused);
    if (i > 0) {
      const Sample& b = samples[static_cast<size_t>(i) - 1];
      const double reach = kScanChordShare * (chord(a) - chord(b)).Length();
      intervals.push_back(ScanInterval{std::min(a.d, b.d) - reach, i});
    }
  }
  std::sort(intervals.begin(), intervals.end(),
            [](const ScanInterval& a, const ScanInterval& b) { return a.bound < b.bound; });
  const double limit = 1.0 - Math3D::paramEpsilon;
  for (const ScanInterval& in : intervals) {
    if (!(in.bound < limit * best)) break;
    const Sample& a = samples[static_cast<size_t>(in.i) - 1];
    const Sample& b = samples[static_cast<size_t>(in.i)];
    offer(a.d <= b.d ? a : b, false);
    // The distance falls into the interval from its start and rises out of it at its end: its
    // least value inside is where g changes sign.
    if (!(a.g < 0.0 && b.g > 0.0)) continue;
    auto gd = [&](double t, double& g, double& dg) {
      Sample c;
      at(t, c, true, dg);
      g = c.g;
    };
    Sample m;
    at(detail::BracketedRoot(gd, a.u, b.u, a.g, b.g), m, false, unused);
    offer(m, true);
  }
}

} // namespace detail
