// The representation edits added for the curve classes of both layers: cyclic shifts, the knot map,
// the degree-elevation table and the removal on either form.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"
#include "core/nurbs/representation.h"

namespace {

struct P3 {
  double x, y, z;
};

// A closed periodic cubic on n points round a wavy ring, weights varied.
nurbs_alg::Rep<3> Ring(int n, int p = 4) {
  std::vector<P3> pts;
  std::vector<double> w;
  for (int i = 0; i < n; ++i) {
    double a = 6.283185307179586 * i / n;
    // The height grows with i, so the ring has no rotational symmetry that could hide a shift by
    // the wrong number of points.
    pts.push_back({std::cos(a) * (2.0 + 0.3 * std::sin(3 * a)), std::sin(a), 0.2 * i});
    // The weights cycle through 1.0, 1.25 and 1.5, which keeps the curve rational and makes a
    // weight that lost its point show up.
    w.push_back(1.0 + 0.25 * (i % 3));
  }
  std::vector<double> k = nurbs_alg::DefineKnots(n, p, true);
  return nurbs_alg::MakeRep(p, true, pts.data(), w.data(), n, k.data(), int(k.size()));
}

// The point of a representation at t (through the stateless evaluation).
P3 At(const nurbs_alg::Rep<3>& r, double t) {
  // The representation holds homogeneous points while EvalDerivs takes points and weights apart,
  // so each control point is split first.
  std::vector<P3> pts;
  std::vector<double> w;
  for (const auto& h : r.cp) {
    pts.push_back(nurbs_alg::PointOf<P3>(h));
    w.push_back(h.W());
  }
  int b = nurbs_alg::FindSpan(r.knots.data(), r.K(), r.order, t);
  // There is room for derivatives 0 to 3, but the count passed below is 0, so only row 0 is read.
  double out[4][3] = {};
  nurbs_alg::EvalDerivs(r.order, r.knots.data(), r.K(), pts.data(), w.data(), r.N(), b, t, 0, out);
  return {out[0][0], out[0][1], out[0][2]};
}

double Dist(const P3& a, const P3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

} // namespace

TEST(NurbsRepresentation, CyclicShiftByIndexKeepsTheCurve) {
  nurbs_alg::Rep<3> r = Ring(5), s = r;
  ASSERT_TRUE(nurbs_alg::CyclicShift(s, 2));
  EXPECT_EQ(s.TMin(), 0.0);
  EXPECT_DOUBLE_EQ(s.Period(), r.Period());
  // the former third point comes first; the curve is the same, its parameter shifted by knot 2 + p-1
  EXPECT_EQ(nurbs_alg::PointOf<P3>(s.cp[0]).x, nurbs_alg::PointOf<P3>(r.cp[2]).x);
  // Index 3 is p - 1 for order 4, where the range begins, so this is the length of the first two
  // spans: the parameter of r at which s starts.
  double shift = r.knots[2 + 3] - r.knots[3];
  for (int i = 0; i <= 20; ++i) {
    double t = s.TMin() + s.Period() * i / 20.0;
    // The wrap takes the range of r to begin at 0; at t = Period the sum passes the end and comes
    // back to shift.
    double u = std::fmod(t + shift, r.Period());
    EXPECT_LT(Dist(At(s, t), At(r, u)), 1e-12) << t;
  }
  // An index shift must lie in 1 to n - 1: with five points, 0, the full turn 5 and a negative
  // index are all refused.
  for (int k : {0, 5, -1}) EXPECT_FALSE(nurbs_alg::CyclicShift(s, k)) << k;
}

TEST(NurbsRepresentation, CyclicShiftAtAParameterStartsThere) {
  nurbs_alg::Rep<3> r = Ring(7);
  for (double t : {2.3, 4.0, -0.5, 9.25}) {
    nurbs_alg::Rep<3> s = r;
    ASSERT_TRUE(nurbs_alg::CyclicShift(s, t, 1e-8)) << t;
    EXPECT_EQ(s.TMin(), 0.0);
    EXPECT_NEAR(s.Period(), r.Period(), 1e-12);
    // Brings t into one period T, also from below: for -0.5 the floor is -1, which gives T - 0.5.
    double tw = t - std::floor(t / r.Period()) * r.Period();
    EXPECT_LT(Dist(At(s, 0.0), At(r, tw)), 1e-12) << t;
    // A second point away from the start shows that direction and speed are kept, not just the
    // starting point.
    EXPECT_LT(Dist(At(s, 1.7), At(r, std::fmod(tw + 1.7, r.Period()))), 1e-12) << t;
  }
}

TEST(NurbsRepresentation, MapKnotsKeepsRunsAndEnds) {
  std::vector<double> k = {0, 0, 0, 0, 1, 1, 2, 3, 3, 3, 3};
  // The call rewrites the knots in place and returns the scale, here (20 - 10) / (3 - 0).
  double s = nurbs_alg::MapKnots(k.data(), int(k.size()), 0.0, 3.0, 10.0, 20.0);
  EXPECT_DOUBLE_EQ(s, 10.0 / 3.0);
  // The ends are compared exactly, because a rounded end knot would no longer equal the requested
  // range end.
  EXPECT_EQ(k[0], 10.0);
  EXPECT_EQ(k[10], 20.0);
  // Equal knots must stay equal to the bit, or the double knot would split into two with a tiny
  // span between.
  EXPECT_EQ(k[4], k[5]);
  EXPECT_DOUBLE_EQ(k[6], 10.0 + 20.0 / 3.0);
  std::vector<double> flat = {1, 1, 1};
  // A source range of zero length has no scale: the result is 0 and the knots stay as they were.
  EXPECT_EQ(nurbs_alg::MapKnots(flat.data(), 3, 1.0, 1.0, 0.0, 5.0), 0.0);
  EXPECT_EQ(flat[0], 1.0);
}

TEST(NurbsRepresentation, ElevationRowsAreTheBezierCoefficients) {
  // rows sum to 1; row i of the cubic raised by one: C(3, j) C(1, i-j) / C(4, i)
  std::vector<double> rows;
  // The arguments are orders, not degrees, so 4 to 5 raises a cubic to a quartic. Row 1 has C(3,0)
  // C(1,1) / C(4,1) = 1/4 and C(3,1) C(1,0) / C(4,1) = 3/4.
  ASSERT_TRUE(nurbs_alg::ElevationRows(4, 5, rows));
  ASSERT_EQ(rows.size(), 5u * 4u);
  const double expect[5][4] = {
      {1, 0, 0, 0}, {0.25, 0.75, 0, 0}, {0, 0.5, 0.5, 0}, {0, 0, 0.75, 0.25}, {0, 0, 0, 1}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(rows[i * 4 + j], expect[i][j]) << i << " " << j;
  ASSERT_TRUE(nurbs_alg::ElevationRows(3, 7, rows));
  for (int i = 0; i < 7; ++i) {
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) sum += rows[i * 3 + j];
    EXPECT_NEAR(sum, 1.0, 1e-15);
  }
  for (auto pr : {std::pair<int, int>{4, 4}, {4, 3}, {0, 3}, {4, 33}}) {
    // The single marker element shows that a refused call does not resize the caller's table.
    rows.assign(1, 9.0);
    EXPECT_FALSE(nurbs_alg::ElevationRows(pr.first, pr.second, rows));
    EXPECT_EQ(rows.size(), 1u);
  }
}

TEST(NurbsRepresentation, RemovalOnEitherFormUndoesAnInsertion) {
  for (bool periodic : {false, true}) {
    nurbs_alg::Rep<3> r = Ring(8);
    if (!periodic) {
      ASSERT_TRUE(nurbs_alg::PeriodicToClamped(r));
    }
    nurbs_alg::Rep<3> before = r;
    double t = r.TMin() + 0.37 * r.Period();
    ASSERT_EQ(nurbs_alg::InsertKnots(r, t, 2, 0.0), 2);
    // Finds the first of the two equal copies by exact comparison. The loop has no bound of its
    // own and relies on the insertion asserted above having stored t unchanged.
    int idx = 0;
    while (r.knots[idx] != t) ++idx;
    EXPECT_EQ(nurbs_alg::RemoveKnot(r, idx, 2, 1e-10, 1e-10), 2) << periodic;
    EXPECT_EQ(r.N(), before.N());
    for (int i = 0; i <= 30; ++i) {
      double s = r.TMin() + r.Period() * i / 30.0;
      EXPECT_LT(Dist(At(r, s), At(before, s)), 1e-10);
    }
    // This may also take out knots the ring had from the start, so only the form and validity are
    // checked, not a count.
    nurbs_alg::RemoveAllKnots(r, 1e-10, 1e-10);
    EXPECT_EQ(r.periodic, periodic);
    EXPECT_TRUE(r.Valid());
  }
}
