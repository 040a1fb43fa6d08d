#pragma once
// The 7-point Gauss–Legendre rule: lengths, areas and centres of curves integrate with it; and
// its adaptive form, which halves an interval until the rule agrees with itself.

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace detail {

// Nodes on [-1, 1], ascending, and their weights (exact for polynomials up to degree 13). Written
// to 25 digits: the compiler rounds each to the nearest double.
constexpr int kGaussPoints = 7;
constexpr double kGaussNode[kGaussPoints] = {
    -0.9491079123427585245261897, -0.7415311855993944398638648, -0.4058451513773971669066064, 0.0,
    0.4058451513773971669066064,  0.7415311855993944398638648,  0.9491079123427585245261897};
constexpr double kGaussWeight[kGaussPoints] = {0.1294849661688696932706114, 0.2797053914892766679014678,
                                               0.3818300505051189449503698, 0.4179591836734693877551020,
                                               0.3818300505051189449503698, 0.2797053914892766679014678,
                                               0.1294849661688696932706114};

// The rule applied to f over [a, b]: (b − a)/2 · Σ wᵢ f((a + b)/2 + (b − a)/2 · xᵢ), the sum taken
// in node order. Negative for b < a when f is positive; f is called exactly seven times.
template <class F>
double GaussIntegral(double a, double b, F&& f) {
  const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
  double sum = 0.0;
  for (int i = 0; i < kGaussPoints; ++i) sum += kGaussWeight[i] * f(mid + half * kGaussNode[i]);
  return half * sum;
}

// The adaptive rule splits an interval at most this deep and this many times in all: a kink or a
// wild integrand costs a bounded amount of work and then takes the last sum.
constexpr int kAdaptiveGaussDepth = 40;
constexpr int kAdaptiveGaussSplits = 100;
// Nor is an interval split that spans no more than this many rounding units of its position: the
// nodes inside it sample the rounding of the parameter, not the integrand (a curve evaluated at
// 1e15, where neighbouring parameters lie 0.125 apart, would split every interval to the limit).
constexpr double kAdaptiveGaussResolution = 256.0;

namespace gauss_detail {
template <class F>
double Refine(double a, double b, double whole, F& f, double relTol, double absTol, int depth, int& splits) {
  const double m = 0.5 * (a + b);
  if (!(m > a && m < b) || splits <= 0) return whole;
  if (!(b - a > kAdaptiveGaussResolution * DBL_EPSILON * std::max(std::fabs(a), std::fabs(b)))) return whole;
  --splits;
  const double l = GaussIntegral(a, m, f), r = GaussIntegral(m, b, f), s = l + r;
  // A NaN difference fails the test and is taken as it stands: splitting cannot mend it.
  if (!(std::fabs(s - whole) > relTol * std::fabs(s) + absTol) || depth <= 0) return s;
  return Refine(a, m, l, f, relTol, 0.5 * absTol, depth - 1, splits) +
         Refine(m, b, r, f, relTol, 0.5 * absTol, depth - 1, splits);
}
} // namespace gauss_detail

// The integral of f over [a, b] by the 7-point rule, each interval halved while the rule over it
// and the sum over its halves differ by more than relTol·|sum| + tol, where tol starts at absTol +
// relTol·|the rule over [a, b]| and halves with each interval (so that the rounding of f in small
// pieces, far below that share of the whole, does not keep them splitting); within
// kAdaptiveGaussDepth levels and kAdaptiveGaussSplits splits. The accepted sums are those of the
// halves, whose error lies far below the difference tested. At least 21 calls of f (7 on an
// interval of kAdaptiveGaussResolution rounding units or less); a NaN from f gives NaN.
template <class F>
double AdaptiveGaussIntegral(double a, double b, F&& f, double relTol, double absTol = 0.0) {
  int splits = kAdaptiveGaussSplits;
  const double whole = GaussIntegral(a, b, f);
  return gauss_detail::Refine(a, b, whole, f, relTol, absTol + relTol * std::fabs(whole), kAdaptiveGaussDepth,
                              splits);
}

// The splits that all the intervals of one walk may take together (each interval's first check is
// one): a walk of up to kMaxWalkIntervals intervals over an integrand that is noise everywhere
// then costs a bounded multiple of the walk. Past them an interval takes the 7-point rule alone,
// which on one interval of a deviation walk of a smooth piece errs far below the accuracy asked.
constexpr int kAdaptiveGaussWalkSplits = 20000;

// As above, the splits drawn from budget, shared by the integrals of one walk (each still takes
// at most kAdaptiveGaussSplits); the splits taken are subtracted from it. An empty budget gives
// the 7-point rule over [a, b] with one check against its halves no more.
template <class F>
double AdaptiveGaussIntegral(double a, double b, F&& f, double relTol, double absTol, int& budget) {
  int splits = std::max(0, std::min(budget, kAdaptiveGaussSplits));
  const int given = splits;
  const double whole = GaussIntegral(a, b, f);
  const double sum = gauss_detail::Refine(a, b, whole, f, relTol, absTol + relTol * std::fabs(whole),
                                          kAdaptiveGaussDepth, splits);
  budget -= given - splits;
  return sum;
}

} // namespace detail
