// The basis of a span from its reciprocals (SpanReciprocals, SpanBasis, SpanBasisDerivs) against the
// stateless BasisDerivs, for fixed and run-time orders and every derivative count; and the Boehm plan
// (PlanInsertion, ApplyInsertion) applied to strided rows against the one-step insertion of a
// representation; one point of several plans (PlannedPoint) against the plans applied to the whole row.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"
#include "core/nurbs/representation.h"

namespace {

// Random ascending knots for n points of order p, with runs inside.
std::vector<double> RandomKnots(int n, int p, std::mt19937& gen) {
  std::uniform_real_distribution<double> step(0.1, 1.0);
  std::uniform_int_distribution<int> run(0, 3);
  std::vector<double> k;
  double v = 0.0;
  while (int(k.size()) < n + p) {
    k.push_back(v);
    if (run(gen) != 0) v += step(gen);
  }
  return k;
}

template <int P>
void CheckBasis(int p, std::mt19937& gen) {
  const std::vector<double> k = RandomKnots(3 * p, p, gen);
  const int count = int(k.size());
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 50; ++round) {
    const double t = k[p - 1] + (k[count - p] - k[p - 1]) * unit(gen);
    const int b = nurbs_alg::FindSpan(k.data(), count, p, t);
    ASSERT_GE(b, 0);
    std::vector<double> recip(p * p), tri(p * p), scratch(2 * p), ders(4 * p);
    nurbs_alg::SpanReciprocals<P>(k.data(), p, b, recip.data());
    nurbs_alg::SpanBasis<P>(k.data(), p, b, t, recip.data(), tri.data(), scratch.data());
    double expect[4][nurbs_alg::kMaxOrder] = {};
    nurbs_alg::BasisDerivs(k.data(), p, b, t, 3, expect);
    for (int nd = 0; nd <= 3; ++nd) {
      nurbs_alg::SpanBasisDerivs<P>(p, nd, recip.data(), tri.data(), ders.data());
      for (int d = 0; d <= nd; ++d)
        for (int r = 0; r < p; ++r) {
          const double e = d < p ? expect[d][r] : 0.0;
          EXPECT_NEAR(ders[d * p + r], e, 1e-9 * (1.0 + std::fabs(e)))
              << "p " << p << " nd " << nd << " d " << d;
        }
    }
  }
}

TEST(SpanBasis, MatchesTheStatelessBasis) {
  std::mt19937 gen(7);
  CheckBasis<2>(2, gen);
  CheckBasis<3>(3, gen);
  CheckBasis<4>(4, gen);
  for (int p : {2, 3, 4, 5, 7, 9}) CheckBasis<0>(p, gen);
}

TEST(InsertionPlan, OnePlanServesStridedRows) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> c(-3.0, 3.0), w(0.5, 2.0);
  for (bool periodic : {false, true})
    for (int p : {2, 3, 4}) {
      const int n = 6;
      std::vector<double> knots = nurbs_alg::DefineKnots(n, p, periodic);
      // three rows of a net stored column-major (stride 3)
      std::vector<nurbs_alg::Hom<3>> net(3 * n);
      for (auto& h : net) {
        h.c[3] = w(gen);
        for (int d = 0; d < 3; ++d) h.c[d] = h.c[3] * c(gen);
      }
      const double t = knots[p - 1] + 0.37 * (knots[knots.size() - p] - knots[p - 1]);
      nurbs_alg::InsertionStep step;
      ASSERT_TRUE(nurbs_alg::PlanInsertion(knots.data(), int(knots.size()), p, n, periodic, t, step));
      std::vector<nurbs_alg::Hom<3>> out(3 * (n + 1));
      for (int row = 0; row < 3; ++row) {
        nurbs_alg::ApplyInsertion<3>(step, p, n, periodic, net.data() + row, 3, out.data() + row, 3);
        nurbs_alg::Rep<3> r;
        r.order = p;
        r.periodic = periodic;
        r.knots = knots;
        for (int i = 0; i < n; ++i) r.cp.push_back(net[size_t(3 * i + row)]);
        ASSERT_TRUE(nurbs_alg::InsertKnotOnce(r, t));
        ASSERT_EQ(r.N(), n + 1);
        for (int i = 0; i <= n; ++i)
          for (int d = 0; d < 4; ++d) EXPECT_EQ(out[size_t(3 * i + row)].c[d], r.cp[size_t(i)].c[d]);
      }
      std::vector<double> k2 = knots;
      nurbs_alg::InsertPlannedKnot(step, p, periodic, k2);
      nurbs_alg::Rep<3> r;
      r.order = p;
      r.periodic = periodic;
      r.knots = knots;
      r.cp.assign(size_t(n), nurbs_alg::Hom<3>{});
      for (auto& h : r.cp) h.c[3] = 1.0;
      ASSERT_TRUE(nurbs_alg::InsertKnotOnce(r, t));
      EXPECT_EQ(k2, r.knots);
    }
  // refusals: outside an open range, a full multiplicity, knots that do not fit
  std::vector<double> k = {0, 0, 0, 1, 1, 1};
  nurbs_alg::InsertionStep step;
  EXPECT_FALSE(nurbs_alg::PlanInsertion(k.data(), 6, 3, 3, false, 1.5, step));
  EXPECT_FALSE(nurbs_alg::PlanInsertion(k.data(), 6, 3, 3, false, 0.0, step));
  EXPECT_FALSE(nurbs_alg::PlanInsertion(k.data(), 6, 3, 4, false, 0.5, step));
  EXPECT_FALSE(nurbs_alg::PlanInsertion(k.data(), 6, 3, 3, false, std::nan(""), step));
}

// One point after several insertions, from the few points around it, is the point of the whole row
// with every insertion applied, to the bit; it reads at most 2 r + 1 points of a long row.
TEST(InsertionPlan, OnePointOfSeveralPlansReadsOnlyItsNeighbours) {
  std::mt19937 gen(23);
  std::uniform_real_distribution<double> c(-3.0, 3.0), w(0.5, 2.0), f(0.0, 1.0);
  for (bool periodic : {false, true})
    for (int p : {2, 3, 4, 6}) {
      const int n = 40;
      std::vector<double> knots = nurbs_alg::DefineKnots(n, p, periodic);
      std::vector<nurbs_alg::Hom<3>> row(static_cast<size_t>(n));
      for (auto& h : row) {
        h.c[3] = w(gen);
        for (int d = 0; d < 3; ++d) h.c[d] = h.c[3] * c(gen);
      }
      for (int trial = 0; trial < 6; ++trial) {
        const double t =
            knots[size_t(p - 1)] + f(gen) * (knots[knots.size() - size_t(p)] - knots[size_t(p - 1)]);
        // the plans of p - 1 insertions of t, and the row they make
        std::vector<nurbs_alg::InsertionStep> plan;
        std::vector<double> k = knots;
        std::vector<nurbs_alg::Hom<3>> a = row, b;
        for (int j = 0; j + 1 < p; ++j) {
          nurbs_alg::InsertionStep step;
          ASSERT_TRUE(nurbs_alg::PlanInsertion(k.data(), int(k.size()), p, n + j, periodic, t, step));
          plan.push_back(step);
          nurbs_alg::InsertPlannedKnot(step, p, periodic, k);
          b.assign(a.size() + 1, nurbs_alg::Hom<3>());
          nurbs_alg::ApplyInsertion<3>(step, p, int(a.size()), periodic, a.data(), 1, b.data(), 1);
          a.swap(b);
        }
        const int r = int(plan.size());
        for (int index = 0; index < n + r; ++index) {
          nurbs_alg::PlannedPoint<3> rule;
          ASSERT_TRUE(rule.Init(plan.data(), r, p, n, periodic, index));
          int reads = 0;
          const nurbs_alg::Hom<3> h = rule.Of([&](int i) {
            ++reads;
            return row[size_t(i)];
          });
          EXPECT_LE(reads, 2 * r + 1);
          for (int d = 0; d < 4; ++d) EXPECT_EQ(h.c[d], a[size_t(index)].c[d]) << index;
        }
        nurbs_alg::PlannedPoint<3> rule;
        EXPECT_FALSE(rule.Init(plan.data(), r, p, n, periodic, n + r));
        EXPECT_FALSE(rule.Init(plan.data(), r, p, n, periodic, -1));
      }
    }
}

} // namespace
