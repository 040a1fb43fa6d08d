// Trimming curves by a bounded surface: the kept pieces against dense point classification of the
// curve, the merging of close breaks, the curves of other surfaces, and the bounded surface's
// outline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/ssarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/outline/curves_classification.h"
#include "vw3surf/tests/elementary/bounded_region_fixture.h"
#include "vw3surf/tests/outline/outline_fixture.h"

namespace {

using bounded_fixture::Bounded;
using bounded_fixture::Held;
using bounded_fixture::Rect;

// The parameter stretches of the 2D curve that classify inside (>= 0), by dense sampling.
std::vector<std::pair<double, double>> InsideStretches(const MbCurveBoundedSurface& s, const MbCurve2D& c) {
  std::vector<std::pair<double, double>> out;
  const int n = 4000;
  const double a = c.GetTMin(), b = c.GetTMax();
  bool in = false;
  double start = a;
  for (int i = 0; i <= n; ++i) {
    double t = a + (b - a) * i / n;
    MbCartPoint p;
    c.PointOn(t, p);
    const bool now = s.PairsPointClassification(p) >= 0;
    if (now && !in) start = t;
    if (!now && in) out.push_back({start, a + (b - a) * (i - 1) / n});
    in = now;
  }
  if (in) out.push_back({start, b});
  // a single sample on the border (a touch) is no stretch
  std::vector<std::pair<double, double>> kept;
  for (const auto& st : out)
    if (st.second - st.first > 1.5 * (b - a) / n) kept.push_back(st);
  return kept;
}

// The pieces' parameter ranges on the input's 2D curve (their 2D curves' ends mapped back).
std::vector<std::pair<double, double>> PieceRanges(const RPArray<MbSurfaceCurve>& pieces,
                                                   const MbCurve2D& c) {
  std::vector<std::pair<double, double>> out;
  for (unsigned i = 0; i < pieces.Count(); ++i) {
    const MbCurve2D& g = pieces[i]->GetCurve();
    double t0 = g.GetTMin(), t1 = g.GetTMax();
    MbCartPoint a, b;
    g.PointOn(t0, a);
    g.PointOn(t1, b);
    double ta = 0, tb = 0;
    c.NearPointProjection(a, ta, false);
    c.NearPointProjection(b, tb, false);
    out.push_back({ta, tb});
  }
  return out;
}

TEST(CurvesClassification, PiecesAreTheInsideStretches) {
  Held<MbSurface> plane(new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0)));
  // the square [0, 4]^2 with the hole [1.5, 2.5]^2
  Held<MbCurveBoundedSurface> region(
      Bounded(*plane, {Rect(0, 0, 4, 4, true), Rect(1.5, 1.5, 2.5, 2.5, false)}));
  const struct {
    const char* name;
    MbCartPoint a, b;
    size_t pieces;
  } cases[] = {
      {"inside", {0.5, 0.5}, {3.5, 1.0}, 1},
      {"outside", {5, 0}, {6, 5}, 0},
      {"entering", {-1, 1}, {3, 1.2}, 1},
      {"leaving", {3, 3.2}, {5, 3.5}, 1},
      {"across", {-1, 0.7}, {5, 0.9}, 1},
      {"across the hole", {-1, 2.1}, {5, 1.9}, 2},
      {"inside, into the hole", {0.5, 1.8}, {2.0, 2.2}, 1},
      {"diagonal", {-0.5, -0.5}, {4.5, 4.5}, 2},
      // through the corner (0, 0) from outside to outside: leaving one side and entering the other
      // at one parameter make one touching break, decided by the middle points
      {"touching a corner", {-1, 1}, {1, -1}, 0},
      {"ending on the border", {0.5, 3.5}, {0.5, 4.0}, 1},
  };
  for (const auto& c : cases) {
    MbLineSegment* seg = new MbLineSegment(c.a, c.b);
    PArray<MbSurfaceCurve> input(0, 1, true), result(0, 1, true);
    input.Add(new MbSurfaceCurve(*plane, *seg, true));
    CurvesClassification(*region, input, result);
    ASSERT_EQ(result.Count(), c.pieces) << c.name;
    const auto truth = InsideStretches(*region, *seg);
    const auto got = PieceRanges(result, *seg);
    ASSERT_EQ(got.size(), truth.size()) << c.name;
    const double dt = (seg->GetTMax() - seg->GetTMin()) / 4000.0;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, truth[i].first, 1.01 * dt) << c.name;
      EXPECT_NEAR(got[i].second, truth[i].second, 1.01 * dt) << c.name;
    }
    if (std::string(c.name) == "inside") {
      EXPECT_EQ(&result[0]->GetCurve(), seg); // shared, not copied
    }
    EXPECT_EQ(input.Count(), 1u);
  }
}

TEST(CurvesClassification, TouchesAndOtherSurfaces) {
  Held<MbSurface> plane(new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0)));
  Held<MbSurface> twin(new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0)));
  Held<MbCurveBoundedSurface> region(Bounded(*plane, {Rect(0, 0, 4, 4, true)}));
  PArray<MbSurfaceCurve> input(0, 1, true), result(0, 1, true);
  // on an equal plane that is another object: skipped
  input.Add(new MbSurfaceCurve(*twin, *new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(2, 2)), true));
  // through the corner (0, 0): two crossings there merge into one undecided break, the middle
  // points decide
  input.Add(new MbSurfaceCurve(*plane, *new MbLineSegment(MbCartPoint(-1, -1), MbCartPoint(2, 2)), true));
  // along the border y = 0 and out through the side x = 4: the piece up to the exit
  input.Add(new MbSurfaceCurve(*plane, *new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(6, 0)), true));
  CurvesClassification(*region, input, result);
  ASSERT_EQ(result.Count(), 2u);
  for (unsigned i = 0; i < result.Count(); ++i) {
    const MbCurve2D& g = result[i]->GetCurve();
    double tm = 0.5 * (g.GetTMin() + g.GetTMax());
    MbCartPoint p;
    g.PointOn(tm, p);
    EXPECT_GE(region->PairsPointClassification(p), 0);
    EXPECT_EQ(&result[i]->GetSurface(), &*plane);
  }
  // the corner piece runs from the corner on
  double t0 = result[0]->GetCurve().GetTMin();
  MbCartPoint a;
  result[0]->GetCurve().PointOn(t0, a);
  EXPECT_NEAR(a.x, 0.0, Math3D::paramRegion);
  EXPECT_NEAR(a.y, 0.0, Math3D::paramRegion);
}

TEST(SortOutBreak, CloseBreaksAreOne) {
  SSArray<SortOutBreak> breaks(0, 4);
  unsigned index = 0;
  EXPECT_NE(breaks.Add(SortOutBreak{0.5, 4}, index), nullptr);
  EXPECT_NE(breaks.Add(SortOutBreak{0.2, 3}, index), nullptr);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(breaks.Add(SortOutBreak{0.5 + 0.5 * Math3D::paramRegion, 3}, index), nullptr);
  EXPECT_EQ(index, 1u);
  EXPECT_NE(breaks.Add(SortOutBreak{0.5 + 2 * Math3D::paramRegion, 3}, index), nullptr);
  EXPECT_EQ(breaks.Count(), 3u);
}

TEST(CurveBoundedOutline, TheBasisGeneratorsTrimmedByTheContours) {
  Held<MbSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  // seen along x: the generators u = pi/2 and 3 pi/2; the region keeps u in [1, 2], v in [0.25,
  // 0.75] (and a hole that cuts nothing)
  Held<MbCurveBoundedSurface> region(Bounded(*cyl, {Rect(1.0, 0.25, 2.0, 0.75, true)}));
  Held<MbCurveBoundedSurface> whole(new MbCurveBoundedSurface(*cyl));
  const outline_fixture::View w =
      outline_fixture::Looking(MbCartPoint3D(10, 0, 1), MbCartPoint3D(0, 0, 1), false);
  {
    outline_fixture::Request r(w, 0.0, Math::PI2, 0.0, 1.0);
    ASSERT_TRUE(region->GetOut(r.data));
    ASSERT_EQ(r.curves.Count(), 1u);
    const MbCurve2D& g = r.curves[0]->GetCurve();
    double t0 = g.GetTMin(), t1 = g.GetTMax();
    MbCartPoint a, b;
    g.PointOn(t0, a);
    g.PointOn(t1, b);
    EXPECT_NEAR(a.x, 0.5 * Math::PI, 1e-12);
    EXPECT_NEAR(a.y, 0.25, 1e-9);
    EXPECT_NEAR(b.y, 0.75, 1e-9);
  }
  {
    // without contours the basis's answer as it stands
    outline_fixture::Request r(w, 0.0, Math::PI2, 0.0, 1.0);
    ASSERT_TRUE(whole->GetOut(r.data));
    EXPECT_EQ(r.curves.Count(), 2u);
  }
  {
    // a basis that answers false: nothing
    Held<MbSurface> sphere(new MbSphereSurface(MbPlacement3D(), 1.0));
    Held<MbCurveBoundedSurface> cap(Bounded(*sphere, {Rect(0.5, -0.5, 2.0, 0.5, true)}));
    outline_fixture::Request r(w, 0.0, Math::PI2, -1.0, 1.0);
    EXPECT_FALSE(cap->GetOut(r.data));
    EXPECT_EQ(r.curves.Count(), 0u);
  }
}

} // namespace
