// The span-cached evaluation against the stateless one (EvalDerivs, which recombines the basis
// derivatives from the control points at every call), and the span search against std::lower_bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"

namespace {

struct P3 {
  double x, y, z;
};

// A curve of the given order and form with random points, random weights (or all 1) and random
// knots (runs allowed inside), and the work storage of the span evaluation.
struct Case {
  int order;
  bool periodic;
  std::vector<P3> pts;
  std::vector<double> w, knots;
  std::vector<nurbs_alg::Hom<3>> net, derivs;
  std::vector<double> recip, basis, diff, points;
  int32_t span = nurbs_alg::kNoSpan;
  double param = 0.0;
  nurbs_alg::SpanState state;

  Case(int p, int n, bool per, bool rational, std::mt19937& gen) : order(p), periodic(per) {
    std::uniform_real_distribution<double> c(-5.0, 5.0), wt(0.4, 2.5), step(0.1, 1.0);
    for (int i = 0; i < n; ++i) {
      pts.push_back({c(gen), c(gen), c(gen)});
      w.push_back(rational ? wt(gen) : 1.0);
    }
    int count = per ? n + 2 * p - 1 : n + p;
    double v = 0.0;
    for (int i = 0; i < count; ++i) {
      if (per || (i >= p && i <= count - p)) v += (gen() % 5 == 0) ? 0.0 : step(gen); // some repeated knots
      knots.push_back(v);
    }
    if (per) {
      // the periodic copies at both ends
      int deg = p - 1;
      double T = knots[n + deg] - knots[deg];
      for (int j = 1; j <= deg; ++j) {
        knots[deg - j] = knots[n + deg - j] - T;
        knots[n + deg + j] = knots[deg + j] + T;
      }
    }
    int size = nurbs_alg::SpanTableSize(p);
    net.resize(size);
    derivs.resize(nurbs_alg::SpanHomSize(p));
    recip.resize(size);
    basis.resize(size);
    diff.resize(nurbs_alg::SpanDiffSize(p));
    points.resize(nurbs_alg::SpanPointSize<3>(p));
    state.capacity = p;
  }
  nurbs_alg::CurveArrays<P3> Arrays() const {
    return {order, knots.data(), int(knots.size()), pts.data(), w.data(), int(pts.size())};
  }
  nurbs_alg::SpanWork<3> Work() {
    return {net.data(),    recip.data(), basis.data(), diff.data(), derivs.data(),
            points.data(), span,         param,        state};
  }
  double TMin() const { return knots[order - 1]; }
  double TMax() const { return knots[knots.size() - order]; }
};

// Largest length of the rational curve's derivative k on [a, b] (sampled), the scale the rounding of
// its value is measured against.
double DerivativeScale(Case& c, int k) {
  double m = 1.0;
  for (int i = 0; i <= 40; ++i) {
    double t = c.TMin() + (c.TMax() - c.TMin()) * i / 40.0;
    int b = nurbs_alg::FindSpan(c.knots.data(), int(c.knots.size()), c.order, t);
    double out[4][3];
    nurbs_alg::EvalDerivs(c.order, c.knots.data(), int(c.knots.size()), c.pts.data(), c.w.data(),
                          int(c.pts.size()), b, t, 3, out);
    m = std::max(m, std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1] + out[k][2] * out[k][2]));
  }
  return m;
}

} // namespace

TEST(SpanEvaluation, MatchesTheStatelessEvaluationToRounding) {
  std::mt19937 gen(5);
  int checked = 0;
  for (int p : {2, 3, 4, 5, 6, 7, 9}) {
    for (bool per : {false, true}) {
      for (bool rational : {false, true}) {
        Case c(p, 3 * p + 4, per, rational, gen);
        // rounding is measured against the size of the derivatives up to k (beyond the degree of a
        // polynomial curve the stateless form leaves the rounding of its weight sum)
        double scale[4];
        for (int k = 0; k < 4; ++k) scale[k] = std::max(k > 0 ? scale[k - 1] : 0.0, DerivativeScale(c, k));
        std::uniform_real_distribution<double> u(c.TMin(), c.TMax());
        nurbs_alg::SpanWork<3> w = c.Work();
        for (int i = 0; i < 300; ++i) {
          // random parameters, knots themselves and repeats
          double t = (i % 7 == 0) ? c.knots[p - 1 + (i / 7) % (int(c.knots.size()) - 2 * p + 2)] : u(gen);
          int nd = i % 4;
          double got[4][3], ref[4][3];
          ASSERT_TRUE(nurbs_alg::SpanEvaluate(c.Arrays(), t, nd, w, got));
          int b = nurbs_alg::FindSpan(c.knots.data(), int(c.knots.size()), p, t);
          ASSERT_TRUE(nurbs_alg::EvalDerivs(p, c.knots.data(), int(c.knots.size()), c.pts.data(), c.w.data(),
                                            int(c.pts.size()), b, t, nd, ref));
          for (int k = 0; k <= nd; ++k)
            for (int d = 0; d < 3; ++d)
              EXPECT_NEAR(got[k][d], ref[k][d], 1e-14 * scale[k])
                  << "order " << p << " k " << k << " t " << t;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 4000);
}

TEST(SpanEvaluation, CachesTheSpanAndThePoint) {
  std::mt19937 gen(9);
  Case c(4, 12, false, true, gen);
  nurbs_alg::SpanWork<3> w = c.Work();
  double t = 0.5 * (c.TMin() + c.TMax());
  const double* r = nurbs_alg::SpanPointDerivs(c.Arrays(), t, 0, w);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(c.param, t);
  EXPECT_GE(c.state.held, 1); // the first derivative comes with the point
  int span = c.span;
  // the same parameter again: served from the point cache, the tables untouched
  c.net[0].c[0] = 1e300;
  EXPECT_EQ(nurbs_alg::SpanPointDerivs(c.Arrays(), t, 1, w), r);
  EXPECT_EQ(c.net[0].c[0], 1e300);
  // a reset drops everything
  nurbs_alg::SpanReset(w);
  EXPECT_EQ(c.span, nurbs_alg::kNoSpan);
  EXPECT_EQ(c.state.held, -1);
  ASSERT_NE(nurbs_alg::SpanPointDerivs(c.Arrays(), t, 1, w), nullptr);
  EXPECT_EQ(c.span, span);
  EXPECT_NE(c.net[0].c[0], 1e300);
}

TEST(SpanEvaluation, RefusesWhatItCannotEvaluate) {
  std::mt19937 gen(2);
  Case c(4, 8, false, false, gen);
  double out[4][3] = {{7.0}};
  nurbs_alg::SpanWork<3> w = c.Work();
  nurbs_alg::CurveArrays<P3> a = c.Arrays();
  struct Bad {
    const char* what;
    void (*spoil)(nurbs_alg::CurveArrays<P3>&, nurbs_alg::SpanState&);
  } cases[] = {
      {"order 1", [](nurbs_alg::CurveArrays<P3>& x, nurbs_alg::SpanState&) { x.order = 1; }},
      {"order above the storage", [](nurbs_alg::CurveArrays<P3>& x, nurbs_alg::SpanState&) { x.order = 5; }},
      {"order 0 storage", [](nurbs_alg::CurveArrays<P3>&, nurbs_alg::SpanState& s) { s.capacity = 0; }},
      {"no points", [](nurbs_alg::CurveArrays<P3>& x, nurbs_alg::SpanState&) { x.n = 0; }},
      {"null weights", [](nurbs_alg::CurveArrays<P3>& x, nurbs_alg::SpanState&) { x.weights = nullptr; }},
      {"knots without a span", [](nurbs_alg::CurveArrays<P3>& x, nurbs_alg::SpanState&) { x.knotCount = 6; }},
  };
  for (const Bad& bad : cases) {
    nurbs_alg::CurveArrays<P3> x = a;
    nurbs_alg::SpanState keep = c.state;
    bad.spoil(x, c.state);
    EXPECT_FALSE(nurbs_alg::SpanEvaluate(x, 0.5, 1, w, out)) << bad.what;
    EXPECT_EQ(out[0][0], 7.0) << bad.what;
    c.state = keep;
  }
}

TEST(SpanSearch, FindsWhatLowerBoundFinds) {
  std::mt19937 gen(3);
  for (int trial = 0; trial < 200; ++trial) {
    // about uniform knots, knots with long runs, and knots bunched at one end
    int p = 2 + trial % 4, n = p + int(gen() % 40);
    std::vector<double> k;
    double v = 0.0;
    for (int i = 0; i < n + p; ++i) {
      if (i >= p && i <= n) {
        double r = std::uniform_real_distribution<double>(0.0, 1.0)(gen);
        v += (trial % 3 == 0) ? 1.0 : (trial % 3 == 1) ? (r < 0.4 ? 0.0 : r) : r * r * r;
      }
      k.push_back(v);
    }
    if (k[p - 1] == k[n]) continue;
    int count = int(k.size());
    std::uniform_real_distribution<double> u(k[0] - 1.0, k.back() + 1.0);
    for (int i = 0; i < 200; ++i) {
      double t = (i % 5 == 0) ? k[gen() % count] : u(gen);
      // the reference: first knot >= t, minus one, clamped, moved off empty spans
      int lo = p - 1, hi = count - p - 1;
      int b = std::clamp(int(std::lower_bound(k.begin(), k.end(), t) - k.begin()) - 1, lo, hi);
      while (b < hi && !(k[b] < k[b + 1])) ++b;
      while (b > lo && !(k[b] < k[b + 1])) --b;
      int hint = int(gen() % count) - 1;
      EXPECT_EQ(nurbs_alg::FindSpan(k.data(), count, p, t, hint), b) << t;
      EXPECT_EQ(nurbs_alg::FindSpan(k.data(), count, p, t, nurbs_alg::kNoSpan,
                                    nurbs_alg::SpanGuessScale(k.data(), count, p)),
                b);
    }
  }
}

// The hint and its neighbours are tried before the search: with the hint at the answer, next to
// it or farther (and outside the range of spans), the answer is the search's, on uniform knots,
// repeated knots and knots bunched at one end, at knots, range ends, beyond them and for NaN.
TEST(SpanSearch, HintNeighboursGiveTheSearchAnswer) {
  std::mt19937 gen(17);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int checked = 0;
  for (int trial = 0; trial < 120; ++trial) {
    const int p = 1 + trial % 5, n = p + 1 + int(gen() % 12);
    std::vector<double> k;
    double v = 0.0;
    for (int i = 0; i < n + p; ++i) {
      if (i >= p && i <= n) {
        const double r = std::uniform_real_distribution<double>(0.0, 1.0)(gen);
        v += (trial % 3 == 0) ? 1.0 : (trial % 3 == 1) ? (r < 0.4 ? 0.0 : r) : r * r * r;
      }
      k.push_back(v);
    }
    const int count = int(k.size()), lo = p - 1, hi = count - p - 1;
    if (hi < lo || k[lo] == k[hi + 1]) continue;
    std::vector<double> ts = {k[lo],
                              k[hi + 1],
                              k[lo] - 1.0,
                              k[hi + 1] + 1.0,
                              nan,
                              std::nextafter(k[lo], 1e300),
                              std::nextafter(k[hi + 1], -1e300)};
    for (double knot : k) ts.push_back(knot);
    for (int i = 0; i < 40; ++i) ts.push_back(std::uniform_real_distribution<double>(k[lo], k[hi + 1])(gen));
    for (double t : ts) {
      // the reference: first knot >= t (a NaN compares below none), minus one, clamped, moved off empty spans
      int b = std::clamp(int(std::lower_bound(k.begin(), k.end(), t) - k.begin()) - 1, lo, hi);
      while (b < hi && !(k[b] < k[b + 1])) ++b;
      while (b > lo && !(k[b] < k[b + 1])) --b;
      for (int hint : {b - 2, b - 1, b, b + 1, b + 2, lo - 1, hi + 1, nurbs_alg::kNoSpan}) {
        EXPECT_EQ(nurbs_alg::FindSpan(k.data(), count, p, t, hint), b) << "t " << t << " hint " << hint;
        EXPECT_EQ(
            nurbs_alg::FindSpan(k.data(), count, p, t, hint, nurbs_alg::SpanGuessScale(k.data(), count, p)),
            b)
            << "t " << t << " hint " << hint;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 30000);
}
