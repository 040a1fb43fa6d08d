#pragma once
// The 7-point Gauss–Legendre rule: lengths, areas and centres of curves integrate with it.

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

} // namespace detail
