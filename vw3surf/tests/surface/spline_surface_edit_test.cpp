// The spline surface's editing: uniform knots, the order, weights, knot insertion that keeps every point,
// clamping (also by the full constructor), iso-curves against the surface, the reparametrisation, copies,
// touching ends and the operations that do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/nurbs/knot_vector.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix.h"
#include "testkit/expect3d.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using Rows = std::vector<std::vector<MbCartPoint3D>>;
using Weights = std::vector<std::vector<double>>;
using testkit::ExpectPoint;

// Base tolerance for points that should agree up to rounding. Comparisons of evaluated points
// mostly allow ten times this.
const double kSame = 1e4 * Math3D::constDoubleRegion;

std::unique_ptr<MbSplineSurface> Own(MbSplineSurface* s) { return std::unique_ptr<MbSplineSurface>(s); }

// Control points indexed [row][column]: rows run along v and columns along u, so Wavy(5, 10) needs
// u knots for 10 points. The first and last columns lie apart, which makes the surface a case that
// does not touch itself in u.
Rows Wavy(int rows, int cols) {
  Rows net(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      net[size_t(i)].push_back(MbCartPoint3D(j + 0.2 * i, i, std::sin(0.8 * j + 0.3 * i)));
  return net;
}

// Columns go round the z axis at steps of 2 pi / cols, so the last one stops a step short of the
// first and the closed direction has no repeated column. The radius varies between 1.7 and 2.3, so
// the columns are not rotated copies of one another.
Rows Ring(int rows, int cols) {
  Rows net(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const double a = 2 * M_PI * j / cols, r = 2 + 0.3 * std::cos(1.7 * i + j);
      net[size_t(i)].push_back(MbCartPoint3D(r * std::cos(a), r * std::sin(a), i));
    }
  return net;
}

// The weights stay between 0.5 and 1.5: positive, so the rational denominator cannot vanish, and
// unequal, so an edit that ignored them would move points.
Weights Unequal(int rows, int cols) {
  Weights w(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) w[size_t(i)][size_t(j)] = 0.5 + std::fabs(std::cos(0.9 * i + 1.3 * j));
  return w;
}

// An open bicubic in u with the double knot 2 and the triple knot 3 (10 columns), cubic in v.
std::unique_ptr<MbSplineSurface> Knotty(bool rational) {
  return Own(testkit::MakeSplineSurface(
      4, 4, false, false, Wavy(5, 10), rational ? Unequal(5, 10) : Weights(),
      {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4}, nurbs_alg::DefineKnots(5, 4, false)));
}

// Periodic of order 4 in u over six columns, open of order 3 in v over four rows. In the closed
// direction the knot count is points + 2 * order - 1, here 6 + 8 - 1 = 13.
std::unique_ptr<MbSplineSurface> Closed(bool rational) {
  return Own(testkit::MakeSplineSurface(4, 3, true, false, Ring(4, 6), rational ? Unequal(4, 6) : Weights(),
                                        nurbs_alg::DefineKnots(6, 4, true),
                                        nurbs_alg::DefineKnots(4, 3, false)));
}

// The points of s on a grid of its rectangle.
std::vector<MbCartPoint3D> Sample(const MbSplineSurface& s, int n = 9) {
  // Takes (n + 1)^2 points, both ends of each direction included, at fixed fractions of the
  // current rectangle. Two samples are therefore comparable point by point only when the edit
  // between them keeps the parameter range.
  std::vector<MbCartPoint3D> out;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      double u = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n;
      double v = s.GetVMin() + (s.GetVMax() - s.GetVMin()) * j / n;
      MbCartPoint3D p;
      s.PointOn(u, v, p);
      out.push_back(p);
    }
  return out;
}

// The size check protects the indexing below. An ASSERT in a helper returns from the helper alone,
// so the calling test goes on after a failure here.
void ExpectSamePoints(const std::vector<MbCartPoint3D>& a, const std::vector<MbCartPoint3D>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ExpectPoint(a[i], b[i], kSame * 10);
}

// Copies the knots, so a list taken before an edit stays as it was and can be compared afterwards.
std::vector<double> Knots(const SArray<double>& k) { return std::vector<double>(k.begin(), k.end()); }

TEST(SplineSurfaceEdit, UniformKnots) {
  SArray<double> k;
  // A leftover value in the array shows that SetKnots replaces the contents instead of appending.
  k.Add(42);
  MbSplineSurface::SetKnots(4, 6, false, k);
  EXPECT_EQ(Knots(k), (std::vector<double>{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
  // Closed, order 4 with 6 points: 6 + 2 * 4 - 1 = 13 knots from -3 to 9, three of them on each
  // side of the range [0, 6].
  MbSplineSurface::SetKnots(4, 6, true, k);
  std::vector<double> closed;
  for (int i = -3; i <= 9; ++i) closed.push_back(i);
  EXPECT_EQ(Knots(k), closed);
}

// What these methods call a degree is the order: the cubic surface reports 4. An order that is too
// low or exceeds the number of points is refused, but the call with 1 still replaces the knots 1,
// 2, 2, 3, 3, 3 inside the range by uniform ones.
TEST(SplineSurfaceEdit, SetDegree) {
  auto s = Knotty(false);
  s->SetUDegree(1); // the order stays, the knots become uniform
  EXPECT_EQ(s->GetUDegree(), 4);
  EXPECT_EQ(Knots(s->GetUKnots()), (std::vector<double>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}));
  s->SetUDegree(3);
  EXPECT_EQ(s->GetUDegree(), 3);
  // An open direction has points + order knots, so lowering the order from 4 to 3 with the 10
  // columns kept gives 13.
  EXPECT_EQ(s->GetUKnots().Count(), 10u + 3);
  s->SetVDegree(6); // more than the rows: the order stays
  EXPECT_EQ(s->GetVDegree(), 4);
  double u = 0.5, v = 0.5;
  MbCartPoint3D p;
  s->PointOn(u, v, p); // still evaluable
  MbSplineSurface empty;
  empty.SetUDegree(3);
  EXPECT_EQ(empty.GetUDegree(), 0);
  EXPECT_EQ(empty.GetUKnots().Count(), 0u);
}

TEST(SplineSurfaceEdit, InsertionCountsAndKeepsEveryPoint) {
  struct Case {
    double t;
    int added;
    double used;
  } cases[] = {
      {0.5, 3, 0.5},                              // a plain parameter: three times
      {1.0, 2, 1.0},                              // a simple knot: up to multiplicity 3
      {2.0, 1, 2.0},                              // a double knot: once
      {3.0, 0, 3.0},                              // a triple knot: not at all
      {2.0 + 0.5 * Math3D::paramEpsilon, 1, 2.0}, // within the tolerance of a knot: that knot
  };
  for (bool rational : {false, true})
    for (const Case& c : cases) {
      auto s = Knotty(rational);
      const std::vector<MbCartPoint3D> before = Sample(*s);
      const unsigned knots = s->GetUKnots().Count();
      double t = c.t;
      // Five copies are asked for, but the multiplicity stops at order - 1 = 3, so a knot already
      // present m times gains 3 - m. The parameter is written back: a value close to a knot
      // returns as that knot exactly.
      s->InsertUKnots(t, 5);
      EXPECT_EQ(t, c.used);
      EXPECT_EQ(s->GetUKnots().Count(), knots + unsigned(c.added)) << c.t;
      EXPECT_EQ(s->GetUPointCount(), 10 + c.added);
      EXPECT_EQ(s->GetWeights().ColumnCount(), unsigned(10 + c.added));
      ExpectSamePoints(before, Sample(*s));
      // The v insertion runs on the surface already refined in u, and must keep the same points: 5
      // rows plus 2 give 7.
      double tv = 0.7;
      s->InsertVKnots(tv, 2);
      EXPECT_EQ(s->GetVPointCount(), 7);
      ExpectSamePoints(before, Sample(*s));
    }
}

TEST(SplineSurfaceEdit, InsertionInAClosedDirection) {
  for (bool rational : {false, true}) {
    auto s = Closed(rational);
    const std::vector<MbCartPoint3D> before = Sample(*s);
    // The insertions pile up on one surface, so later ones meet knots that are already raised. 0.0
    // is the seam, and -1.0 lies before the start of the range: such values must come back moved
    // into the half-open range, since the two ends of a closed direction are the same place.
    for (double t : {0.0, 1.5, 5.25, 6.0, -1.0}) {
      double x = t;
      s->InsertUKnots(x, 2);
      EXPECT_GE(x, s->GetUMin());
      EXPECT_LT(x, s->GetUMax());
      ExpectSamePoints(before, Sample(*s));
      // The periodic count has to hold after each insertion, with the knots outside the range
      // renewed along with the new columns.
      EXPECT_EQ(int(s->GetUKnots().Count()), s->GetUPointCount() + 2 * 4 - 1);
    }
  }
}

TEST(SplineSurfaceEdit, FullConstructorClampsOpenDirections) {
  // 0 .. 9 with order 4 and 6 columns: the surface over [3, 6], as the outside kernel's arrays
  // (which are not clamped) give it.
  std::vector<double> vertices;
  const Rows net = Wavy(4, 6);
  // The flat array runs with u outside and v inside, three coordinates per point, while the net is
  // indexed [v][u]; hence the swapped indices.
  for (int iu = 0; iu < 6; ++iu)
    for (int iv = 0; iv < 4; ++iv) {
      const MbCartPoint3D& p = net[size_t(iv)][size_t(iu)];
      vertices.insert(vertices.end(), {p.x, p.y, p.z});
    }
  // Knots are given here as distinct values with multiplicities: {3, 1, 3} over {0, 1, 2} stands
  // for 0, 0, 0, 1, 2, 2, 2.
  std::vector<int> uMults(10, 1), vMults{3, 1, 3};
  std::vector<double> uValues, vValues{0, 1, 2};
  for (int i = 0; i < 10; ++i) uValues.push_back(i);
  MbSplineSurface raw;
  ASSERT_TRUE(raw.InitParasolid(false, false, false, 4, 3, 6, 4, vertices.data(), int(vertices.size()),
                                uMults.data(), 10, vMults.data(), 3, uValues.data(), 10, vValues.data(), 3,
                                1.0));
  EXPECT_EQ(Knots(raw.GetUKnots()), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  auto s = Own(testkit::MakeSplineSurface(4, 3, false, false, net, {}, uValues, {0, 0, 0, 1, 2, 2, 2}));
  // With order 4 and 6 columns the range runs from knot[3] = 3 to knot[6] = 6. Clamping repeats
  // these two values four times and drops what lay outside, so the 10 knots and 6 columns keep
  // their number while the end columns move.
  EXPECT_EQ(Knots(s->GetUKnots()), (std::vector<double>{3, 3, 3, 3, 4, 5, 6, 6, 6, 6}));
  EXPECT_EQ(s->GetUPointCount(), 6);
  EXPECT_EQ(s->GetUMin(), 3.0);
  EXPECT_EQ(s->GetUMax(), 6.0);
  ExpectSamePoints(Sample(raw), Sample(*s));
  // clamping again, or a closed direction: nothing
  const std::vector<double> k = Knots(s->GetUKnots());
  s->SetClampedU();
  EXPECT_EQ(Knots(s->GetUKnots()), k);
  auto c = Closed(false);
  const std::vector<double> ck = Knots(c->GetUKnots());
  c->SetClampedU();
  EXPECT_EQ(Knots(c->GetUKnots()), ck);
  // unequal weights and unclamped v too
  auto r = Own(testkit::MakeSplineSurface(3, 3, false, false, Wavy(5, 5), Unequal(5, 5),
                                          {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0.5, 1, 2, 3, 3.5, 4.5, 5}));
  // Order 3 with 5 points: the range goes from knot[2] to knot[5], which is [2, 5] in u and [1,
  // 3.5] in v. The second shows that uneven inner knots are left as they are.
  EXPECT_EQ(Knots(r->GetUKnots()), (std::vector<double>{2, 2, 2, 3, 4, 5, 5, 5}));
  EXPECT_EQ(Knots(r->GetVKnots()), (std::vector<double>{1, 1, 1, 2, 3, 3.5, 3.5, 3.5}));
}

TEST(SplineSurfaceEdit, IsoCurvesAreTheSurfaceAlongTheirLines) {
  std::vector<std::unique_ptr<MbSplineSurface>> all;
  all.push_back(Knotty(false));
  all.push_back(Knotty(true));
  all.push_back(Closed(true));
  all.push_back(Own(testkit::BenchSplineSurface(true)));
  for (auto& s : all) {
    for (double fu : {0.0, 0.13, 0.5, 0.77, 1.0}) {
      const double u = s->GetUMin() + fu * (s->GetUMax() - s->GetUMin());
      // CurveV holds u and runs along v; CurveU holds v and runs along u. A null range asks for
      // the whole length, and the curve takes the surface's own parameter, so both can be
      // evaluated at the same value.
      std::unique_ptr<MbCurve3D> cv(s->CurveV(u, nullptr));
      const double v0 = s->GetVMin() + fu * (s->GetVMax() - s->GetVMin());
      std::unique_ptr<MbCurve3D> cu(s->CurveU(v0, nullptr));
      ASSERT_TRUE(cv && cu);
      for (int j = 0; j <= 8; ++j) {
        const double v = s->GetVMin() + (s->GetVMax() - s->GetVMin()) * j / 8;
        // PointOn gets copies, so u, v and v0 keep their values for the rest of the loop whatever
        // the call does with its arguments.
        double a = u, b = v, t = v;
        MbCartPoint3D ps, pc;
        s->PointOn(a, b, ps);
        cv->PointOn(t, pc);
        ExpectPoint(pc, ps, kSame * 10);
        const double w = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * j / 8;
        a = w;
        b = v0;
        t = w;
        s->PointOn(a, b, ps);
        cu->PointOn(t, pc);
        ExpectPoint(pc, ps, kSame * 10);
      }
    }
  }
}

// The curve of the control line of the copy of s with t inserted across to multiplicity order - 1:
// the row (along u) or the column (along v) of that copy whose knot run ends at t.
std::unique_ptr<MbNurbs3D> InsertedLine(const MbSplineSurface& s, bool alongU, double t) {
  // Works on a copy, since the insertion changes the net. The insertion may also rewrite t,
  // snapping it to a knot or moving it into the range, and the search below must use that value to
  // find the run.
  MbSplineSurface copy(s);
  if (alongU)
    copy.InsertVKnots(t, copy.GetVDegree());
  else
    copy.InsertUKnots(t, copy.GetUDegree());
  const SArray<double>& k = alongU ? copy.GetVKnots() : copy.GetUKnots();
  const int n = int(alongU ? copy.GetPoints().RowCount() : copy.GetPoints().ColumnCount());
  int last = int(std::upper_bound(k.begin(), k.end(), t) - k.begin()) - 1;
  last = std::clamp(last, 0, int(k.Count()) - 1);
  // A run of order - 1 knots puts one control line on the surface, at the run's last index less
  // its length. In the u knots of Knotty the triple 3 ends at index 9, so the line is 9 - 3 = 6.
  int line = last - int(std::count(k.begin(), k.end(), t));
  if (line < 0) line = 0;
  while (line >= n) line -= n;
  const int count = int(alongU ? copy.GetPoints().ColumnCount() : copy.GetPoints().RowCount());
  SArray<MbCartPoint3D> pts;
  SArray<double> wts;
  for (int i = 0; i < count; ++i) {
    const unsigned r = unsigned(alongU ? line : i), c = unsigned(alongU ? i : line);
    pts.Add(copy.GetPoints()[r][c]);
    wts.Add(copy.GetWeights()[r][c]);
  }
  auto curve = std::make_unique<MbNurbs3D>();
  // The curve takes the knots of s itself, because an insertion across its direction leaves the
  // knots along it unchanged.
  const bool ok =
      curve->Init(alongU ? s.GetUDegree() : s.GetVDegree(), alongU ? s.IsUClosed() : s.IsVClosed(), pts, wts,
                  alongU ? s.GetUKnots() : s.GetVKnots(), ncf_FreeForm);
  return ok ? std::move(curve) : nullptr;
}

// An iso-curve's poles and weights are those of the line its knot makes in a copy with the knot
// inserted across, to the bit, on seeded nets: rational or not, open or closed, orders 2 to 5, at
// knots, between them and at the ends.
TEST(SplineSurfaceEdit, IsoCurveIsTheLineOfItsKnotInsertedAcross) {
  // The fixed seed makes a failing trial repeatable; the trial number and parameter in the
  // messages identify it.
  std::mt19937 gen(41);
  std::uniform_real_distribution<double> c(-4.0, 4.0), w(0.3, 3.0), f(0.0, 1.0);
  int checked = 0;
  for (int trial = 0; trial < 24; ++trial) {
    // The first 16 trials run through all pairs of orders from 2 to 5. The remainders 3, 5 and 2
    // mix closing and weights into that: trial 7 is closed both ways without weights, trial 22
    // closed both ways with them.
    const int uOrder = 2 + trial % 4, vOrder = 2 + (trial / 4) % 4;
    const bool uClosed = trial % 3 == 1, vClosed = trial % 5 == 2, rational = trial % 2 == 0;
    const int rows = vOrder + 2 + trial % 5, cols = uOrder + 3 + trial % 4;
    Rows net(static_cast<size_t>(rows), std::vector<MbCartPoint3D>(static_cast<size_t>(cols)));
    Weights wt;
    for (auto& row : net)
      for (auto& q : row) q = MbCartPoint3D(c(gen), c(gen), c(gen));
    if (rational) {
      wt.assign(size_t(rows), std::vector<double>(size_t(cols)));
      for (auto& row : wt)
        for (double& x : row) x = w(gen);
    }
    auto s = Own(testkit::MakeSplineSurface(uOrder, vOrder, uClosed, vClosed, net, wt,
                                            nurbs_alg::DefineKnots(cols, uOrder, uClosed),
                                            nurbs_alg::DefineKnots(rows, vOrder, vClosed)));
    // A surface that could not be built reports 0, as the empty one does, and would make the
    // comparisons below meaningless.
    ASSERT_GT(s->GetUDegree(), 0) << trial;
    for (bool alongU : {true, false}) {
      const double a = alongU ? s->GetVMin() : s->GetUMin(), b = alongU ? s->GetVMax() : s->GetUMax();
      std::vector<double> ts = {a, b, a + 0.5 * (b - a), std::floor(a + 1.0)};
      for (int i = 0; i < 4; ++i) ts.push_back(a + f(gen) * (b - a));
      for (double t : ts) {
        std::unique_ptr<MbCurve3D> curve(alongU ? s->CurveU(t, nullptr) : s->CurveV(t, nullptr));
        auto* nurbs = dynamic_cast<MbNurbs3D*>(curve.get());
        ASSERT_NE(nurbs, nullptr) << trial << " " << t;
        std::unique_ptr<MbNurbs3D> line = InsertedLine(*s, alongU, t);
        ASSERT_NE(line, nullptr) << trial << " " << t;
        ASSERT_EQ(nurbs->GetPointsCount(), line->GetPointsCount()) << trial << " " << t;
        // Exact comparison is intended here and for the poles and weights: both ways must carry
        // out the same arithmetic, not merely agree within a tolerance.
        EXPECT_EQ(Knots(nurbs->knots), Knots(line->knots)) << trial << " " << t;
        for (unsigned i = 0; i < unsigned(line->GetPointsCount()); ++i) {
          EXPECT_EQ(nurbs->pointList[i].x, line->pointList[i].x) << trial << " " << t << " " << i;
          EXPECT_EQ(nurbs->pointList[i].y, line->pointList[i].y) << trial << " " << t << " " << i;
          EXPECT_EQ(nurbs->pointList[i].z, line->pointList[i].z) << trial << " " << t << " " << i;
          EXPECT_EQ(nurbs->weights[i], line->weights[i]) << trial << " " << t << " " << i;
        }
        ++checked;
      }
    }
  }
  // 24 trials, two directions and 8 parameters (four fixed, four random) give 384, so a loop that
  // silently ran short would show.
  EXPECT_EQ(checked, 24 * 2 * 8);
}

TEST(SplineSurfaceEdit, IsoCurveAtAFullKnotIsTheNetColumn) {
  auto s = Knotty(true);
  std::unique_ptr<MbCurve3D> c(s->CurveV(3.0, nullptr)); // 3 is a triple knot: column 6 is on the surface
  auto* n = dynamic_cast<MbNurbs3D*>(c.get());
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->GetPointsCount(), 5);
  for (unsigned i = 0; i < 5; ++i) {
    ExpectPoint(n->pointList[i], s->GetPoints()[i][6]);
    EXPECT_EQ(n->weights[i], s->GetWeights()[i][6]);
  }
  // At the clamped start the first column itself lies on the surface, so the iso-curve's poles are
  // column 0.
  std::unique_ptr<MbCurve3D> first(s->CurveV(s->GetUMin(), nullptr));
  n = dynamic_cast<MbNurbs3D*>(first.get());
  ASSERT_NE(n, nullptr);
  for (unsigned i = 0; i < 5; ++i) ExpectPoint(n->pointList[i], s->GetPoints()[i][0]);
  // a range gives the piece
  MbCartPoint range(0.25, 0.75);
  std::unique_ptr<MbCurve3D> piece(s->CurveV(1.5, &range));
  ASSERT_TRUE(piece);
  for (double v : {0.25, 0.75}) {
    // The piece is asked for its own ends, so the test relies only on their matching v = 0.25 and
    // v = 0.75, not on how the piece is parametrised between them.
    double a = 1.5, b = v, t = v == 0.25 ? piece->GetTMin() : piece->GetTMax();
    MbCartPoint3D ps, pc;
    s->PointOn(a, b, ps);
    piece->PointOn(t, pc);
    ExpectPoint(pc, ps, kSame * 10);
  }
  MbSplineSurface empty;
  EXPECT_EQ(empty.CurveU(0.5, nullptr), nullptr);
}

TEST(SplineSurfaceEdit, SetLimitParam) {
  auto s = Own(testkit::BenchSplineSurface(false));
  // Doubling the u range sends 0.3 to 0.6 and leaves v alone, so (u2, v2) after the change must
  // hit the same point as (u, v) before it.
  double u = 0.3, v = 0.6, u2 = 0.6, v2 = 0.6;
  MbCartPoint3D p, q;
  s->PointOn(u, v, p);
  MbMatrix same = s->SetLimitParam(0, 1, 0, 1);
  EXPECT_EQ(same.el[0][0], 1.0);
  EXPECT_EQ(same.el[1][1], 1.0);
  EXPECT_EQ(same.el[2][0], 0.0);
  const std::vector<double> before = Knots(s->GetUKnots());
  // The returned matrix takes old parameters to new ones: the scales stand on the diagonal and the
  // offsets in row 2. From [0, 1] to [0, 2] that is scale 2 and offset 0 in u, and no change in v.
  MbMatrix m = s->SetLimitParam(0, 2, 0, 1);
  EXPECT_EQ(m.el[0][0], 2.0);
  EXPECT_EQ(m.el[1][1], 1.0);
  EXPECT_EQ(m.el[2][0], 0.0);
  EXPECT_EQ(m.el[2][1], 0.0);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(s->GetUKnots()[unsigned(i)], 2 * before[i]);
  s->PointOn(u2, v2, q);
  ExpectPoint(q, p, kSame * 10);
  MbSplineSurface empty;
  MbMatrix e = empty.SetLimitParam(0, 2, 0, 1);
  EXPECT_EQ(e.el[0][0], 1.0);
}

TEST(SplineSurfaceEdit, ChangeWeightInsideOnly) {
  auto s = Knotty(false);
  double u = 1.5, v = 0.5;
  MbCartPoint3D p, q;
  s->PointOn(u, v, p);
  // The arguments are row, then column. With 5 rows and 10 columns these three lie just outside
  // the net, and each must be ignored.
  s->ChangeWeight(-1, 0, 2.0);
  s->ChangeWeight(0, 10, 2.0);
  s->ChangeWeight(5, 0, 2.0);
  s->PointOn(u, v, q);
  ExpectPoint(q, p);
  // At u = 1.5, between the knots 1 and 2, columns 1 to 4 carry the point, so a new weight in
  // column 4 has to move it.
  s->ChangeWeight(2, 4, 3.0);
  EXPECT_EQ(s->GetWeights()[2][4], 3.0);
  s->PointOn(u, v, q);
  EXPECT_GT(q.DistanceToPoint(p), Math3D::metricEpsilon); // the cache was refreshed
}

TEST(SplineSurfaceEdit, CopiesTouchingAndTheEmptyOperations) {
  auto s = Knotty(true);
  // The range arguments do not trim anything: the result equals the whole surface. Moving it shows
  // that it shares no points with the original.
  std::unique_ptr<MbSplineSurface> c(s->Nurbs(0.2, 0.3, 0.4, 0.5, true));
  EXPECT_TRUE(c->IsSame(*s));
  c->Move(MbVector3D(1, 0, 0));
  EXPECT_FALSE(c->IsSame(*s));
  std::unique_ptr<MbSplineSurface> d(s->Nurbs(false));
  EXPECT_TRUE(d->IsSame(*s));
  EXPECT_FALSE(s->IsUTouch());
  EXPECT_TRUE(Closed(false)->IsUTouch());
  EXPECT_FALSE(Closed(false)->IsVTouch());
  // Touching is about geometry, not about the closed flag: an open surface whose last column
  // repeats the first counts as touching.
  Rows net = Wavy(3, 4);
  for (auto& row : net) row.back() = row.front();
  auto t = Own(testkit::MakeSplineSurface(3, 2, false, false, net, {}, nurbs_alg::DefineKnots(4, 3, false),
                                          nurbs_alg::DefineKnots(3, 2, false)));
  EXPECT_TRUE(t->IsUTouch());
  // These operations report 0 and must leave the surface as it was; d, copied before them, is the
  // reference for the final comparison.
  EXPECT_EQ(s->BreakUSurface(0.1, 0.2, 1), 0);
  EXPECT_EQ(s->DecomposeVSurface(), 0);
  EXPECT_EQ(s->RemoveUKnot(5, 1, 0.1), 0);
  EXPECT_EQ(s->RaiseVDegree(1, 0.1), 0);
  EXPECT_EQ(s->ReductionUDegree(1, 0.1), 0);
  s->RemoveAllUKnots(1.0);
  s->RemoveAllVKnots(1.0);
  EXPECT_TRUE(s->IsSame(*d));
}

} // namespace

namespace {

// A clamped open surface whose first and last columns coincide (a closed ring of control points with
// the first repeated), rational.
std::unique_ptr<MbSplineSurface> TouchingRing() {
  Rows net = Ring(4, 7);
  Weights w = Unequal(4, 7);
  for (size_t i = 0; i < net.size(); ++i) {
    // The weight is repeated with the point. If the weights differed, the two end curves would run
    // through the same poles yet separate between them.
    net[i].push_back(net[i].front());
    w[i].push_back(w[i].front());
  }
  return Own(testkit::MakeSplineSurface(4, 3, false, false, net, w, nurbs_alg::DefineKnots(8, 4, false),
                                        nurbs_alg::DefineKnots(4, 3, false)));
}

TEST(SplineSurfaceEdit, ClosingByKnotsAndBack) {
  auto s = TouchingRing();
  const std::vector<double> open = Knots(s->GetUKnots());
  EXPECT_GT(s->GetUKoef(), 0.0);
  EXPECT_NEAR(s->GetMeanUParam(s->GetUMin(), s->GetUMax()), 0.0, Math3D::metricEpsilon);
  s->SetUClosed(true);
  EXPECT_TRUE(s->IsUClosed());
  // Closing changes the knots and the flag: the count goes from points + 4 to points + 7, and
  // opening again must bring back the saved knots exactly.
  EXPECT_EQ(int(s->GetUKnots().Count()), s->GetUPointCount() + 2 * 4 - 1);
  // the end iso-curves coincide: the step is zero and the seam keeps its runs
  EXPECT_EQ(s->GetUKnots()[unsigned(s->GetUPointCount())], s->GetUMax());
  double u = 1.3, v = 0.4;
  MbCartPoint3D p;
  s->PointOn(u, v, p);
  s->SetUClosed(false);
  EXPECT_FALSE(s->IsUClosed());
  EXPECT_EQ(Knots(s->GetUKnots()), open);
  // apart ends: closing spreads the end knots by the measured step
  auto k = Knotty(false);
  k->SetUClosed(true);
  ASSERT_TRUE(k->IsUClosed());
  const SArray<double>& c = k->GetUKnots();
  const unsigned n = unsigned(k->GetUPointCount());
  // Beyond the end of the range the new knots must increase in equal steps, where the touching
  // ring above had a step of zero.
  EXPECT_GT(c[n + 1], c[n]);
  EXPECT_NEAR(c[n + 2] - c[n + 1], c[n + 1] - c[n], kSame);
  // a direction too short to close stays open
  auto t = Own(testkit::MakeSplineSurface(2, 2, false, false, Wavy(2, 2), {}, {0, 0, 1, 1}, {0, 0, 1, 1}));
  t->SetUClosed(true);
  EXPECT_FALSE(t->IsUClosed());
}

TEST(SplineSurfaceEdit, UnclampingKeepsEveryPoint) {
  // open and touching -> closed -> open, u and v
  for (bool u : {true, false}) {
    auto s = TouchingRing();
    if (!u) {
      // the same shape with the directions exchanged
      Rows net = Ring(4, 7);
      Weights w = Unequal(4, 7);
      for (size_t i = 0; i < net.size(); ++i) {
        net[i].push_back(net[i].front());
        w[i].push_back(w[i].front());
      }
      Rows t(8);
      Weights tw(8);
      for (size_t i = 0; i < 8; ++i)
        for (size_t j = 0; j < 4; ++j) {
          // Transposes points and weights together; the orders and knot vectors are exchanged in
          // the call below to match.
          t[i].push_back(net[j][i]);
          tw[i].push_back(w[j][i]);
        }
      s = Own(testkit::MakeSplineSurface(3, 4, false, false, t, tw, nurbs_alg::DefineKnots(4, 3, false),
                                         nurbs_alg::DefineKnots(8, 4, false)));
    }
    SCOPED_TRACE(u ? "u" : "v");
    const std::vector<MbCartPoint3D> before = Sample(*s);
    // The argument is the closed state wanted. The surface is already open, so asking for that
    // does nothing and returns false.
    EXPECT_FALSE(u ? s->UnClampedU(false) : s->UnClampedV(false));
    ASSERT_TRUE(u ? s->UnClampedU(true) : s->UnClampedV(true));
    EXPECT_TRUE(u ? s->IsUClosed() : s->IsVClosed());
    // Closing merges the repeated last line with the first, so 8 becomes 7, and the shape has to
    // survive both this and the way back.
    EXPECT_EQ(u ? s->GetUPointCount() : s->GetVPointCount(), 7);
    ExpectSamePoints(before, Sample(*s));
    ASSERT_TRUE(u ? s->UnClampedU(false) : s->UnClampedV(false));
    EXPECT_FALSE(u ? s->IsUClosed() : s->IsVClosed());
    ExpectSamePoints(before, Sample(*s));
  }
  // a periodic surface to the clamped form: the wrap appended (seam of multiplicity 1) and after
  // an insertion at the seam (p copies)
  for (bool rational : {false, true})
    for (int seam : {0, 3}) {
      SCOPED_TRACE(seam);
      auto s = Closed(rational);
      double t = 0.0;
      s->InsertUKnots(t, seam);
      // The reference is taken after the seam insertion, so this part checks the unclamping and
      // the clamping that follows, not the insertion.
      const std::vector<MbCartPoint3D> before = Sample(*s);
      ASSERT_TRUE(s->UnClampedU(false));
      EXPECT_EQ(int(s->GetUKnots().Count()), s->GetUPointCount() + 4);
      ExpectSamePoints(before, Sample(*s));
      s->SetClampedU();
      ExpectSamePoints(before, Sample(*s));
    }
  // the end knot with a full run (order copies): only knots dropped
  auto r = Own(testkit::MakeSplineSurface(3, 2, true, false, Ring(3, 4), Unequal(3, 4),
                                          {0, 0, 0, 1, 2, 2, 2, 3, 4}, {0, 0, 1, 2, 2}));
  ASSERT_EQ(r->GetUDegree(), 3);
  const std::vector<MbCartPoint3D> before = Sample(*r);
  ASSERT_TRUE(r->UnClampedU(false));
  // The range is [0, 2] and the end knot 2 already has 3 copies, the order. Only the trailing 3
  // and 4 go, which leaves 4 + 3 = 7 knots for the same 4 columns.
  EXPECT_EQ(Knots(r->GetUKnots()), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
  ExpectSamePoints(before, Sample(*r));
  // ends apart: no closing
  auto k = Knotty(false);
  // Merging the end columns would change the shape when they do not coincide, so the call must
  // refuse and leave the surface open.
  EXPECT_FALSE(k->UnClampedU(true));
  EXPECT_FALSE(k->IsUClosed());
}

} // namespace
