#pragma once
// Fixed low-order rules over a triangle and a square, for integrals over the cells of a face's
// triangulation. Unlike the Gauss–Legendre rule of gauss.h, whose nodes are written to full
// precision, these tables are the rules exactly as the area and volume integration stores them, to
// fifteen digits: the sums they give are defined by these very numbers.

namespace detail {

// The seven-point rule of degree 5 on a triangle: barycentric coordinates (a, b, c) of the three
// corners and the weight w; the weights sum to 1.
struct TrianglePoint {
  double a, b, c, w;
};
constexpr int kTrianglePoints = 7;
constexpr TrianglePoint kTriangleRule[kTrianglePoints] = {
    {0.333333333333333, 0.333333333333333, 0.333333333333333, 0.225},
    {0.059715871789774, 0.470142064105112, 0.470142064105112, 0.132394152788511},
    {0.470142064105112, 0.059715871789774, 0.470142064105112, 0.132394152788511},
    {0.470142064105112, 0.470142064105112, 0.059715871789774, 0.132394152788511},
    {0.797426985353088, 0.101286507323456, 0.101286507323456, 0.125939180544826},
    {0.101286507323456, 0.797426985353088, 0.101286507323456, 0.125939180544826},
    {0.101286507323456, 0.101286507323456, 0.797426985353088, 0.125939180544826},
};

// The three-point Gauss–Legendre rule on [-1, 1], used in both directions of a square.
constexpr int kSquareRulePoints = 3;
constexpr double kSquareRuleNode[kSquareRulePoints] = {-0.7745966692414834, 0.0, 0.7745966692414834};
constexpr double kSquareRuleWeight[kSquareRulePoints] = {0.5555555555555556, 0.8888888888888888,
                                                         0.5555555555555556};

} // namespace detail
