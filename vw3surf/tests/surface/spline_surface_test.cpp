// The spline surface's model: the full constructor and its refusals, both Init forms, the outside
// kernel's arrays, copies and likeness, pole kinds, Scale, and the control-net base (the list
// constructor, the closed flags, Move of the cached box).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/nurbs/knot_vector.h"
#include "platform/vw2math/base/break_info.h"
#include "testkit/expect3d.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/poly_surface.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using Rows = std::vector<std::vector<MbCartPoint3D>>;
using testkit::ExpectPoint;

// The testkit factories hand back a bare pointer that the caller must delete; wrapping it at once
// keeps a failed ASSERT, which returns early, from leaking the surface.
std::unique_ptr<MbSplineSurface> Own(MbSplineSurface* s) { return std::unique_ptr<MbSplineSurface>(s); }

// The first index is the row and runs along v, the second is the column and runs along u, so
// net[2][3] is (3, 2, 0.6). The product term in z twists the net out of a plane.
Rows Grid(int rows, int cols) {
  Rows net(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) net[size_t(i)].push_back(MbCartPoint3D(j, i, 0.1 * i * j));
  return net;
}

// Uniform knots one apart: Range(-3, 12) gives -3 to 8. The values rise strictly, so a refusal of
// a surface built on them comes from a count or an order and not from the knots' values.
std::vector<double> Range(double from, int count) {
  std::vector<double> k;
  for (int i = 0; i < count; ++i) k.push_back(from + i);
  return k;
}

// Four points and order 4 in both directions need 4 + 4 = 8 knots. The end values are repeated
// four times and nothing lies between them, so the patch has a single span.
TEST(SplineSurfaceModel, FullConstructorOfABezierPatch) {
  auto s = Own(testkit::MakeSplineSurface(4, 4, false, false, Grid(4, 4), {}, {0, 0, 0, 0, 1, 1, 1, 1},
                                          {0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(s->IsA(), gt_SplineSurface);
  // The "degree" the surface reports is its order: this patch is cubic and answers 4. The knot
  // counts in these tests follow from that reading.
  EXPECT_EQ(s->GetUDegree(), 4);
  EXPECT_EQ(s->GetVDegree(), 4);
  EXPECT_EQ(s->GetUMin(), 0.0);
  EXPECT_EQ(s->GetUMax(), 1.0);
  EXPECT_EQ(s->GetVMin(), 0.0);
  EXPECT_EQ(s->GetVMax(), 1.0);
  EXPECT_EQ(s->GetUKnots().Capacity(), s->GetUKnots().Count());
  MbBreakInfo info;
  EXPECT_FALSE(s->GetBreakInfoU(info));
  EXPECT_FALSE(s->GetBreakInfoV(info));
  // The Fill accessors give out the arrays for writing only while the surface is empty. On a built
  // surface they return null, so its net and knots cannot be changed behind its back.
  EXPECT_EQ(s->FillUKnots(), nullptr);
  EXPECT_EQ(s->FillPoints(), nullptr);
}

// An open direction needs points + order knots (5 + 4 = 9), a closed one points + 2 * order - 1 (5
// + 8 - 1 = 12). The rows keep to this except where the count itself is under test: 2 closed
// columns of order 4 come with 2 + 8 - 1 = 9 knots, so the column count alone is at fault. Keep
// one fault to a row when adding cases, or a refusal no longer shows which check made it.
TEST(SplineSurfaceModel, FullConstructorRefusals) {
  struct Case {
    const char* what;
    int pu, pv;
    bool uc;
    int rows, cols;
    int uKnots;
    int weightCols; // -1: as many as the net
    bool ok;
  } cases[] = {
      {"closed, order 4, 5 columns, 12 knots", 4, 2, true, 3, 5, 12, -1, true},
      {"closed with 9 knots", 4, 2, true, 3, 5, 9, -1, false},
      {"closed with 11 knots", 4, 2, true, 3, 5, 11, -1, false},
      {"closed, 2 columns with a matching count", 4, 2, true, 3, 2, 9, -1, false},
      {"weights one column short", 4, 2, false, 3, 5, 9, 4, false},
      {"order 1", 1, 2, false, 3, 5, 6, -1, false},
      {"fewer points than the order", 4, 2, false, 3, 3, 7, -1, false},
      {"order above the largest", 40, 2, false, 3, 40, 80, -1, false},
  };
  for (const Case& c : cases) {
    // All weights are 1, so a weight table can be refused here for its shape alone, not for its
    // values.
    std::vector<std::vector<double>> w(
        size_t(c.rows), std::vector<double>(size_t(c.weightCols < 0 ? c.cols : c.weightCols), 1.0));
    auto s =
        Own(testkit::MakeSplineSurface(c.pu, c.pv, c.uc, false, Grid(c.rows, c.cols), w, Range(-3, c.uKnots),
                                       nurbs_alg::DefineKnots(c.rows, c.pv, false)));
    // A constructor cannot return a failure, so order 0 is the mark of a refused surface. The
    // other order, the counts and the closed flag must be reset with it, even where the caller
    // asked for a closed surface.
    EXPECT_EQ(s->GetUDegree() != 0, c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(s->GetVDegree(), 0) << c.what;
      EXPECT_EQ(s->GetUPointCount(), 0) << c.what;
      EXPECT_FALSE(s->IsUClosed()) << c.what;
      double u = 0.5, v = 0.5;
      // The point starts away from the origin, so the check shows that evaluating an empty surface
      // writes zeros rather than leaving its argument alone.
      MbCartPoint3D p(1, 1, 1);
      s->PointOn(u, v, p);
      ExpectPoint(p, 0, 0, 0);
    }
  }
  // knots that decrease or are not numbers, and an empty range
  const std::vector<std::vector<double>> badKnots = {
      {0, 0, 0, 2, 1, 3, 3, 3},
      {0, 0, 0, std::numeric_limits<double>::quiet_NaN(), 2, 2, 2, 2},
      {1, 1, 1, 1, 1, 1, 1, 1}};
  // Each list has the 5 + 3 = 8 knots that five columns of order 3 need, so the count passes and
  // the values decide. Comparisons with NaN are false, so a test for "next less than previous"
  // alone would let the second list through. In the third the range from knot 2 to knot 5 is 1 to
  // 1.
  for (const auto& k : badKnots) {
    auto s = Own(testkit::MakeSplineSurface(3, 2, false, false, Grid(2, 5), {}, k, {0, 0, 1, 1}));
    EXPECT_EQ(s->GetUDegree(), 0);
  }
}

// The two-step way to build a surface: fill the arrays of an empty one through the Fill accessors,
// then call Init with the orders and closed flags, which checks what is held and either takes it
// or empties the surface.
TEST(SplineSurfaceModel, InitAdoptsTheHeldArraysOrClears) {
  MbSplineSurface s;
  ASSERT_NE(s.FillPoints(), nullptr);
  Array2<MbCartPoint3D>& net = *s.FillPoints();
  net.SetSize(3, 4);
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 4; ++j) net[i][j] = MbCartPoint3D(j, i, 0);
  Array2<double>& w = *s.FillWeights();
  w.SetSize(3, 4);
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 4; ++j) w[i][j] = 1.0;
  // DefineKnots takes the point count before the order. The u knots go with the 4 columns and the
  // v knots with the 3 rows; swapping them would give counts that do not fit the net.
  for (double k : nurbs_alg::DefineKnots(4, 3, false)) s.FillUKnots()->Add(k);
  for (double k : nurbs_alg::DefineKnots(3, 2, false)) s.FillVKnots()->Add(k);
  // Kinds recorded before Init describe whatever net was there before, so Init has to forget them.
  // Otherwise a later pole query would answer for the wrong points.
  s.SetOriginal('B', 'B', 'B', 'B');
  ASSERT_TRUE(s.Init(3, 2, false, false));
  char kinds[4];
  s.GetPoleKinds(kinds);
  EXPECT_EQ(kinds[0], '?'); // the record was dropped
  EXPECT_EQ(s.GetUPointCount(), 4);
  EXPECT_EQ(s.GetVPointCount(), 3);
  double u = 2.0, v = 2.0;
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  // The far end of both ranges gives the last net point, row 2 and column 3, which also confirms
  // that columns run along u.
  ExpectPoint(p, 3, 2, 0);
  EXPECT_EQ(s.FillPoints(), nullptr);
  // the same arrays with an order that does not fit: cleared to empty
  EXPECT_FALSE(s.Init(5, 2, false, false));
  // Order 5 needs at least 5 columns and the net has 4. A failed Init does not go back to the
  // surface that was valid a moment ago, so a caller who needs it must keep a copy.
  EXPECT_EQ(s.GetUDegree(), 0);
  EXPECT_EQ(s.GetUPointCount(), 0);
  EXPECT_EQ(s.GetUKnots().Count(), 0u);
  EXPECT_EQ(s.GetWeights().RowCount(), 0u);
}

// Likeness is checked from both sides, then one copy is moved. If the copy shared its points with
// the source, both would move together and still compare equal, so the later EXPECT_FALSE is what
// proves them independent.
TEST(SplineSurfaceModel, CopiesAreTheSameAndIndependent) {
  auto s = Own(testkit::BenchSplineSurface(true));
  s->SetOriginal('D', 'B', 'B', 'B');
  std::unique_ptr<MbSplineSurface> c(s->Duplicate());
  EXPECT_TRUE(c->IsSame(*s));
  EXPECT_TRUE(s->IsSame(*c));
  char kinds[4];
  c->GetPoleKinds(kinds);
  EXPECT_EQ(kinds[0], 'D');
  MbSplineSurface other;
  EXPECT_TRUE(other.SetEqual(*s));
  EXPECT_TRUE(other.IsSame(*s));
  // The shift is small but must count as a difference, so the tolerance of IsSame has to stay
  // below 1e-3.
  c->Move(MbVector3D(0, 0, 1e-3));
  EXPECT_FALSE(c->IsSame(*s));
  MbSplineSurface e1, e2;
  EXPECT_TRUE(e1.IsSame(e2));
  EXPECT_FALSE(e1.IsSame(*s));
  auto weights = Own(testkit::BenchSplineSurface(false));
  EXPECT_FALSE(weights->IsSame(*s));
}

// SetOriginal fills in kinds that are still unknown and does not overwrite known ones. The order
// of the calls matters: the pole query on s settles its kinds first, so the 'D' that follows is
// ignored.
TEST(SplineSurfaceModel, SetOriginalKeepsKnownKinds) {
  auto s = Own(testkit::BenchSplineSurface(false));
  EXPECT_FALSE(s->GetPoleUMin()); // decided from the net: 'B' everywhere
  s->SetOriginal('D', 'B', 'B', 'B');
  char kinds[4];
  s->GetPoleKinds(kinds);
  EXPECT_EQ(kinds[0], 'B');
  EXPECT_FALSE(s->GetPoleUMin());
  auto t = Own(testkit::BenchSplineSurface(false));
  // The arguments stand for u min, u max, v min and v max. On a fresh surface the two 'D' entries
  // are kept even though the same net was judged pole-free above, while '?' leaves u max to be
  // decided from the net.
  t->SetOriginal('D', '?', 'B', 'D');
  EXPECT_TRUE(t->GetPoleUMin());
  EXPECT_FALSE(t->GetPoleUMax());
  EXPECT_TRUE(t->GetPoleVMax());
}

TEST(SplineSurfaceModel, PoleToleranceIsCapped) {
  // A large net whose u-min column spreads by 0.02: above the cap of 0.01, so not a pole, though
  // 1e-6 of the box's edges would allow it.
  Rows net;
  for (int i = 0; i < 3; ++i)
    net.push_back({MbCartPoint3D(0, 0.01 * i, 0), MbCartPoint3D(5000, 1000.0 * i, 0),
                   MbCartPoint3D(10000, 2000.0 * i, 3000)});
  auto s = Own(testkit::MakeSplineSurface(2, 2, false, false, net, {}, {0, 0, 1, 2, 2}, {0, 0, 1, 2, 2}));
  EXPECT_FALSE(s->GetPoleUMin());
  Rows tight = net;
  // Column 0 of every row is the u-min edge. Its y values become 0, 0.004 and 0.008, a spread of
  // 0.008 and so under the cap; the other columns are unchanged, so the spread alone turns the
  // edge into a pole.
  for (int i = 0; i < 3; ++i) tight[size_t(i)][0] = MbCartPoint3D(0, 0.004 * i, 0);
  auto t = Own(testkit::MakeSplineSurface(2, 2, false, false, tight, {}, {0, 0, 1, 2, 2}, {0, 0, 1, 2, 2}));
  EXPECT_TRUE(t->GetPoleUMin());
}

TEST(SplineSurfaceModel, ScaleKeepsTheParametersAndTheCache) {
  auto s = Own(testkit::BenchSplineSurface(true));
  double u = 0.3, v = 0.8;
  MbCartPoint3D p, q;
  s->PointOn(u, v, p);
  double ru = 5, rv = 6;
  // False with ru and rv still 5 and 6 tells the caller that scaling leaves the parametrisation as
  // it was, so parameters held elsewhere stay valid.
  EXPECT_FALSE(s->Scale(2, 1, 1, ru, rv));
  EXPECT_EQ(ru, 5);
  EXPECT_EQ(rv, 6);
  // Exact equality works because doubling a double does not round. With a factor such as 3 this
  // check would need a tolerance.
  EXPECT_EQ(s->GetPoints()[3][4].x, 2 * 10.0 * 4 / 19);
  // Asking again at the same u and v would expose a point or work array kept from before the
  // scaling. The scaled net must give the scaled point even with weights, so x doubles while y and
  // z stay.
  s->PointOn(u, v, q);
  ExpectPoint(q, 2 * p.x, p.y, p.z, Math3D::metricEpsilon);
  EXPECT_TRUE(s->gabarit.IsEmpty());
}

// The outside kernel's arrays of a biquadratic patch, 3 x 4 vertices, u outermost.
struct ParasolidArrays {
  std::vector<double> vertices;
  // Knots come as distinct values with multiplicities: 3 + 3 = 6 along u for 3 vertices of order
  // 3, and 3 + 1 + 3 = 7 along v for 4 vertices.
  std::vector<int> uMults{3, 3}, vMults{3, 1, 3};
  std::vector<double> uValues{0, 1}, vValues{0, 0.5, 1};
  bool rational;
  // zeroWeightAt is a flat vertex index, iu * 4 + iv, so 5 means iu = 1, iv = 1; the default -1
  // matches no vertex.
  explicit ParasolidArrays(bool r, double zeroWeightAt = -1) : rational(r) {
    for (int iu = 0; iu < 3; ++iu)
      for (int iv = 0; iv < 4; ++iv) {
        const double w = (iu * 4 + iv == zeroWeightAt) ? 0.0 : (r ? 1.0 + 0.1 * iv : 1.0);
        // Rational vertices are stored with the coordinates already multiplied by the weight, then
        // the weight itself, four numbers instead of three. Vertex (2, 3) has weight 1.3 and is
        // stored as 2.6, 3.9, 6.5, 1.3, which InitParasolid must divide back to (2, 3, 5).
        vertices.insert(vertices.end(), {iu * w, iv * w, (iu + iv) * w});
        if (r) vertices.push_back(w);
      }
  }
  bool Apply(MbSplineSurface& s, double scale = 1.0) {
    return s.InitParasolid(false, false, rational, 3, 3, 3, 4, vertices.data(), int(vertices.size()),
                           uMults.data(), int(uMults.size()), vMults.data(), int(vMults.size()),
                           uValues.data(), int(uValues.size()), vValues.data(), int(vValues.size()), scale);
  }
};

TEST(SplineSurfaceModel, InitParasolidBuildsTheNet) {
  for (bool rational : {false, true}) {
    ParasolidArrays a(rational);
    MbSplineSurface s;
    ASSERT_TRUE(a.Apply(s, 2.0));
    EXPECT_EQ(s.GetUPointCount(), 3);
    EXPECT_EQ(s.GetVPointCount(), 4);
    EXPECT_EQ(s.GetUKnots().Count(), 6u);
    EXPECT_EQ(s.GetVKnots().Count(), 7u);
    // The input runs with u outermost while the net has v rows first, so vertex iu = 2, iv = 3
    // lands at [3][2]. The scale of 2 turns (2, 3, 5) into (4, 6, 10) but must not touch the
    // weight, which stays 1.3 in the rational case.
    ExpectPoint(s.GetPoints()[3][2], 4, 6, 10);
    EXPECT_NEAR(s.GetWeights()[3][2], rational ? 1.3 : 1.0, Math3D::paramEpsilon);
    double u = 1, v = 1;
    MbCartPoint3D p;
    s.PointOn(u, v, p);
    ExpectPoint(p, 4, 6, 10, Math3D::metricEpsilon);
  }
}

// Failure has two outcomes here: arguments found bad at the start leave the old surface as it was,
// while a bad vertex value leaves it empty. A caller cannot tell which from the returned false.
TEST(SplineSurfaceModel, InitParasolidRefusals) {
  auto s = Own(testkit::BenchSplineSurface(false));
  ParasolidArrays a(false);
  // null arrays and bad counts: nothing changed
  EXPECT_FALSE(s->InitParasolid(false, false, false, 3, 3, 3, 4, nullptr, 36, a.uMults.data(), 2,
                                a.vMults.data(), 3, a.uValues.data(), 2, a.vValues.data(), 3, 1.0));
  EXPECT_FALSE(s->InitParasolid(false, false, false, 3, 3, 3, 4, a.vertices.data(), -36, a.uMults.data(), 2,
                                a.vMults.data(), 3, a.uValues.data(), 2, a.vValues.data(), 3, 1.0));
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the vertex count has to be checked
  // without forming that product in an int.
  EXPECT_FALSE(s->InitParasolid(false, false, false, 3, 3, 65536, 65536, a.vertices.data(), 36,
                                a.uMults.data(), 2, a.vMults.data(), 3, a.uValues.data(), 2, a.vValues.data(),
                                3, 1.0));
  // Both u counts are -2, so comparing them with each other is not enough; the sign has to be
  // checked too.
  EXPECT_FALSE(s->InitParasolid(false, false, false, 3, 3, 3, 4, a.vertices.data(), 36, a.uMults.data(), -2,
                                a.vMults.data(), 3, a.uValues.data(), -2, a.vValues.data(), 3, 1.0));
  // 3 * 4 vertices of three coordinates need 36 numbers; 35 is one short and would be read past
  // its end.
  EXPECT_FALSE(s->InitParasolid(false, false, false, 3, 3, 3, 4, a.vertices.data(), 35, a.uMults.data(), 2,
                                a.vMults.data(), 3, a.uValues.data(), 2, a.vValues.data(), 3, 1.0));
  EXPECT_EQ(s->GetUDegree(), 4);
  EXPECT_EQ(s->GetUPointCount(), 20);
  // a rational vertex of weight 0: false, the surface empty
  ParasolidArrays z(true, 5);
  // Dividing the stored coordinates by a zero weight has no meaning, so the whole input is refused
  // and the bench surface that was held is gone.
  EXPECT_FALSE(z.Apply(*s));
  EXPECT_EQ(s->GetUDegree(), 0);
  EXPECT_EQ(s->GetUPointCount(), 0);
}

TEST(SplineSurfaceModel, InitParasolidPeriodicDropsTheRepeatedVertices) {
  // periodic in u, order 3: 6 vertices of which the last 2 repeat the first 2, uniform knots
  std::vector<double> vertices;
  for (int iu = 0; iu < 6; ++iu)
    for (int iv = 0; iv < 3; ++iv) {
      // The remainder by 4 makes vertices 4 and 5 fall on vertices 0 and 1, at 0 and 90 degrees,
      // which is the overlap of order - 1 = 2 that a periodic input carries.
      const double a = 2 * M_PI * (iu % 4) / 4;
      vertices.insert(vertices.end(), {std::cos(a), std::sin(a), double(iv)});
    }
  std::vector<int> uMults(9, 1), vMults{3, 3};
  std::vector<double> uValues, vValues{0, 1};
  // The values run from -2 to 6. With order 3 the range starts at knot 2, value 0, and ends at
  // knot 6, value 4: one unit for each of the 4 distinct columns.
  for (int i = 0; i < 9; ++i) uValues.push_back(i - 2);
  MbSplineSurface s;
  ASSERT_TRUE(s.InitParasolid(true, false, false, 3, 3, 6, 3, vertices.data(), int(vertices.size()),
                              uMults.data(), 9, vMults.data(), 2, uValues.data(), 9, vValues.data(), 2, 1.0));
  EXPECT_TRUE(s.IsUClosed());
  EXPECT_EQ(s.GetUPointCount(), 4);
  EXPECT_EQ(s.GetUKnots().Count(), 4u + 2 * 3 - 1);
  // the period closes: the seam agrees from both sides
  double u0 = s.GetUMin(), u1 = s.GetUMax(), v = 0.5;
  MbCartPoint3D a, b;
  s.PointOn(u0, v, a);
  s.PointOn(u1, v, b);
  ExpectPoint(a, b, Math3D::metricEpsilon);
}

// A control-net surface that answers nothing but its net, for the base's own behaviour.
class NetProbe : public MbPolySurface {
public:
  // The column count comes before the row count, the reverse of the [row][column] indexing used by
  // At.
  NetProbe(int cols, int rows, const SArray<MbCartPoint3D>& list)
      : MbPolySurface(cols, rows, list, false, false) {}
  // Members are initialised after the base constructor has run, so the count starts at 0 whatever
  // the base does while building its net.
  int rebuilds = 0;
  int IsA() const override { return gt_SplineSurface; }
  MbSurface* Duplicate() const override { return nullptr; }
  bool IsSame(const GeometricItem&) const override { return false; }
  bool SetEqual(const GeometricItem&) override { return false; }
  double GetUMin() const override { return 0; }
  double GetVMin() const override { return 0; }
  double GetUMax() const override { return 1; }
  double GetVMax() const override { return 1; }
  // Reads the first net point without a check, so it needs a surface with a non-empty net.
  void PointOn(double&, double&, MbCartPoint3D& p) const override { p = points[0][0]; }
  void DeriveU(double&, double&, MbVector3D&) const override {}
  void DeriveV(double&, double&, MbVector3D&) const override {}
  void DeriveUU(double&, double&, MbVector3D&) const override {}
  void DeriveVV(double&, double&, MbVector3D&) const override {}
  void DeriveUV(double&, double&, MbVector3D&) const override {}
  void DeriveUUU(double&, double&, MbVector3D&) const override {}
  void DeriveUUV(double&, double&, MbVector3D&) const override {}
  void DeriveUVV(double&, double&, MbVector3D&) const override {}
  void DeriveVVV(double&, double&, MbVector3D&) const override {}
  void Rebuild() override { ++rebuilds; }
  const MbCartPoint3D& At(unsigned r, unsigned c) const { return points[r][c]; }
};

TEST(PolySurface, ListConstructorReusesTheList) {
  SArray<MbCartPoint3D> list;
  for (int k = 0; k < 4; ++k) list.Add(MbCartPoint3D(k, 0, 0));
  NetProbe s(2, 3, list);
  EXPECT_EQ(s.GetUPointCount(), 2);
  EXPECT_EQ(s.GetVPointCount(), 3);
  // Six places are filled from four points row by row, each with list[(i * 2 + j) % 4], so the
  // last row starts over at 0 and 1.
  const double expect[3][2] = {{0, 1}, {2, 3}, {0, 1}};
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 2; ++j) EXPECT_EQ(s.At(i, j).x, expect[i][j]);
  // an empty list leaves an empty net instead of dividing by zero
  NetProbe e(2, 3, SArray<MbCartPoint3D>());
  // The counts drop to 0 together with the net, although 2 and 3 were asked for, so loops over the
  // counts stay inside it.
  EXPECT_EQ(e.GetUPointCount(), 0);
  EXPECT_EQ(e.GetVPointCount(), 0);
  EXPECT_EQ(e.GetPoints().RowCount(), 0u);
}

// Setting a flag to the value it already has must cost nothing, while a real change of either
// direction calls Rebuild once, since the knots depend on whether the direction is closed.
TEST(PolySurface, SetClosedRebuildsOnlyOnAChange) {
  SArray<MbCartPoint3D> list;
  list.Add(MbCartPoint3D(1, 2, 3));
  NetProbe s(3, 3, list);
  s.SetUClosed(false);
  s.SetVClosed(false);
  EXPECT_EQ(s.rebuilds, 0);
  s.SetUClosed(true);
  EXPECT_EQ(s.rebuilds, 1);
  EXPECT_TRUE(s.IsUClosed());
  s.SetVClosed(true);
  EXPECT_EQ(s.rebuilds, 2);
}

TEST(PolySurface, MoveShiftsAFilledBoxAndKeepsAnEmptyOne) {
  SArray<MbCartPoint3D> list;
  list.Add(MbCartPoint3D(1, 2, 3));
  NetProbe s(2, 2, list);
  s.Move(MbVector3D(1, 1, 1));
  EXPECT_TRUE(s.gabarit.IsEmpty());
  // The single list point fills the whole net, so every place held (1, 2, 3) before the move.
  ExpectPoint(s.At(1, 1), 2, 3, 4);
  // This box is set by hand and does not fit the net, which lies at (3, 5, 7) after the next move.
  // Corners at (1, 2, 3) and (2, 3, 4) therefore show that the box was shifted and not computed
  // again.
  s.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  s.Move(MbVector3D(1, 2, 3));
  ExpectPoint(s.gabarit.pmin, 1, 2, 3);
  ExpectPoint(s.gabarit.pmax, 2, 3, 4);
  // a spline surface moves its filled box too
  auto sp = Own(testkit::BenchSplineSurface(false));
  sp->gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  sp->Move(MbVector3D(1, 2, 3));
  ExpectPoint(sp->gabarit.pmin, 1, 2, 3);
}

} // namespace
