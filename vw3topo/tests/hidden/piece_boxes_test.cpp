// Projected samples and boxes of pieces: the single sample and box of straight pieces in a parallel
// view, deviation sampling otherwise, the sample windows of pieces, the bounds of the sampling walk,
// the one sampling the copies of an edge share and the order of pieces by their boxes with many
// equal keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/curve_sampling.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/piece_boxes.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/solid.h"

namespace {

// A segment whose range and deviation step are replaced.
class LongSegment3D : public MbLineSegment3D {
public:
  LongSegment3D(double tmax, double step)
      : MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), tmax_(tmax), step_(step) {}
  double GetTMax() const override { return tmax_; }
  double DeviationStep(double, double) const override { return step_; }

private:
  double tmax_, step_;
};

// An outline edge on a face of a box, its space curve replaced by the given one.
struct Fixture {
  explicit Fixture(MbCurve3D* c, double distance = 0.0)
      : solid(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, testkit::BrepForm::Bare)),
        matrix(MbPlacement3D(MbCartPoint3D(1, 2, 30), MbVector3D(1, 1, 3), MbVector3D(1, -1, 0), false),
               distance) {
    PArray<MbCurveEdge> edges(0, 1, false);
    solid->GetEdgesArray(edges);
    surface = std::make_unique<MbDetachSurface>(&matrix, edges[0]->GetFacePlus());
    plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
    ++plane->useCount;
    segment = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 1));
    {
      MbSurfaceCurve outline(*plane, *segment, true);
      edge = std::make_unique<MbDetachEdge>(&matrix, outline, surface.get());
    }
    if (edge->curve != nullptr) edge->curve->Release();
    edge->curve = c;
    ++c->useCount;
  }
  ~Fixture() {
    edge.reset();
    plane->Release();
    solid->Release();
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  MbSolid* solid;
  MbDetachMatrix matrix;
  std::unique_ptr<MbDetachSurface> surface;
  MbPlane* plane;
  MbLineSegment* segment;
  std::unique_ptr<MbDetachEdge> edge;
};

} // namespace

TEST(PieceBoxes, AStraightPieceInAParallelViewHasOneSampleAndOneBox) {
  Fixture f(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 1, 0.5)));
  const double w = Math3D::constParamRegion, e = Math3D::lengthEpsilon;
  const double ranges[][2] = {{0.0, 1.0}, {0.2, 0.7}, {0.9, 0.95}};
  for (const auto& r : ranges) {
    MbDetachCurve piece(f.edge.get(), r[1], r[0], nullptr, nullptr);
    ASSERT_TRUE(IsStraightPiece(piece));
    piece.MakeHotCurves();
    ASSERT_EQ(f.edge->hotCurves.Count(), 1u);
    EXPECT_EQ(f.edge->hotCurves[0]->parameter, 0.0);
    piece.MakeBox();
    ASSERT_EQ(piece.hotRects.Count(), 1u);
    const MbHotRect& h = *piece.hotRects[0];
    EXPECT_EQ(h.hotCurve, f.edge->hotCurves[0]);
    EXPECT_FALSE(h.ownsCurve);
    EXPECT_DOUBLE_EQ(h.parameter, w + 1.0);
    MbCartPoint p, q;
    double t0 = r[0], t1 = r[1];
    ProjectCurvePoint(piece, t0, p);
    ProjectCurvePoint(piece, t1, q);
    EXPECT_DOUBLE_EQ(h.box.xmin, std::fmin(p.x, q.x) - w);
    EXPECT_DOUBLE_EQ(h.box.xmax, std::fmax(p.x, q.x) + w);
    EXPECT_DOUBLE_EQ(h.box.ymin, std::fmin(p.y, q.y) - w);
    EXPECT_DOUBLE_EQ(h.box.ymax, std::fmax(p.y, q.y) + w);
    EXPECT_DOUBLE_EQ(piece.box.xmin, h.box.xmin - e);
    EXPECT_DOUBLE_EQ(piece.box.ymax, h.box.ymax + e);
  }
}

TEST(PieceBoxes, TheSameSegmentInACentralViewIsSampledByDeviation) {
  Fixture f(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 1, 0.5)), 50.0);
  MbDetachCurve piece(f.edge.get(), 0.0, 1.0, nullptr, nullptr);
  EXPECT_FALSE(IsStraightPiece(piece));
  piece.MakeHotCurves();
  const PArraySort<MbHotCurve>& s = f.edge->hotCurves;
  ASSERT_GE(s.Count(), 2u);
  EXPECT_EQ(s[0]->parameter, 0.0);
  EXPECT_EQ(s[s.Count() - 1]->parameter, 1.0);
  for (unsigned i = 0; i < s.Count(); ++i) { // the projected points and derivatives
    double t = s[i]->parameter;
    MbCartPoint p;
    MbVector d;
    ProjectCurvePoint(piece, t, p);
    ProjectCurveDerivative(piece, t, d);
    EXPECT_EQ(s[i]->point.x, p.x);
    EXPECT_EQ(s[i]->point.y, p.y);
    EXPECT_NEAR(s[i]->vector.x, d.x, 1e-12);
    EXPECT_NEAR(s[i]->vector.y, d.y, 1e-12);
  }
  piece.MakeHotRects(); // the last sample coincides with tmax: the box before it reaches it
  EXPECT_EQ(piece.hotRects.Count(), s.Count() - 1);
}

TEST(PieceBoxes, PiecesTakeTheWindowOfSamplesOverTheirRange) {
  // Samples at 0, 0.25, 0.5, 0.75 and 1 of an arc; a piece starting on a sample starts its boxes at
  // the one before it, a piece ending on a sample ends them at the one before that sample.
  Fixture f(new MbArc3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 1.0, 1.0));
  struct Case {
    double tmin, tmax;
    int first, last;
  };
  const Case cases[] = {{0.0, 1.0, 0, 4},  {0.25, 0.75, 0, 3}, {0.3, 0.6, 1, 3}, {0.1, 0.2, 0, 1},
                        {0.75, 1.0, 2, 4}, {0.8, 2.0, 3, 5},   {-1.0, 0.0, 0, 0}};
  {
    MbDetachCurve none(f.edge.get(), 0.2, 0.6, nullptr, nullptr);
    EXPECT_EQ(FirstSampleIndex(none), 0);
    EXPECT_EQ(LastSampleIndex(none), 0);
  }
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
    f.edge->hotCurves.Add(new MbHotCurve(MbCartPoint(t, t * t), MbVector(1, 2 * t), t));
  for (const Case& c : cases) {
    MbDetachCurve piece(f.edge.get(), c.tmin, c.tmax, nullptr, nullptr);
    EXPECT_EQ(FirstSampleIndex(piece), c.first) << c.tmin << " " << c.tmax;
    EXPECT_EQ(LastSampleIndex(piece), c.last) << c.tmin << " " << c.tmax;
    piece.MakeHotRects();
    std::vector<double> params;
    for (const MbHotRect* r : piece.hotRects) {
      EXPECT_FALSE(r->ownsCurve);
      params.push_back(r->hotCurve->parameter);
    }
    std::sort(params.begin(), params.end());
    std::vector<double> expected;
    for (int i = c.first; i < c.last; ++i) expected.push_back(0.25 * i);
    EXPECT_EQ(params, expected) << c.tmin << " " << c.tmax;
  }
  const double t = 0.5;
  EXPECT_EQ(CompareSampleParam(&t, f.edge->hotCurves[2]), 2);
  EXPECT_EQ(CompareSampleParam(&t, f.edge->hotCurves[3]), 1);
  EXPECT_EQ(CompareSampleParam(&t, f.edge->hotCurves[1]), 0);
}

TEST(SampleParams, TheWalkIsBoundedAndReservesWithinTheCap) {
  // A range of 10^9 with a zero step would never end and would reserve 25 x 10^9 places.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double tmax, step;
    unsigned count;
  };
  const Case cases[] = {
      {1e9, 0.0, kMaxCurveSamples}, {1e9, nan, 2}, {1e9, 1e12, 2}, {0.004, 1e-4, 2}, {1.0, 0.25, 5}};
  for (const Case& c : cases) {
    Fixture f(new LongSegment3D(c.tmax, c.step));
    MbDetachCurve piece(f.edge.get(), 0.0, c.tmax, nullptr, nullptr);
    SArray<double> out;
    SampleParams(piece, out, Math3D::deviateSag);
    ASSERT_EQ(out.Count(), c.count) << c.tmax << " " << c.step;
    EXPECT_EQ(out.Capacity(), out.Count());
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[out.Count() - 1], c.tmax);
    for (unsigned i = 1; i < out.Count(); ++i) ASSERT_LT(out[i - 1], out[i]);
  }
}

// The pieces of one solid share one walk cap for their samples: of many pieces whose steps never
// end the walk (a damaged edge split into many), the first takes the cap and each later one little
// more than its own allowance, where each once walked to the cap anew.
TEST(SampleParams, ThePiecesOfOneSolidShareOneWalk) {
  Fixture f(new LongSegment3D(1e9, 0.0));
  // The first piece takes a walk's cap of samples; what is left of the budget and its allowance go
  // to the second, each later one its allowance alone.
  const unsigned a = static_cast<unsigned>(detail::kSampleIntervalsPerPiece);
  const unsigned counts[] = {kMaxCurveSamples, 2 * a + 2, a + 1, a + 1, a + 1};
  for (unsigned expected : counts) {
    MbDetachCurve piece(f.edge.get(), 0.0, 1e9, nullptr, nullptr);
    SArray<double> out;
    SampleParams(piece, out, Math3D::deviateSag);
    ASSERT_EQ(out.Count(), expected);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[out.Count() - 1], 1e9);
  }
}

// The parts of a cut outline lie on copies of its edge: a copy uses the samples of the edge it was
// copied from (a copy of a copy those of the first), which one walk makes for all of them whichever
// part asks first, and each part gets the boxes a separately sampled edge of its curve gives it.
TEST(SampleParams, TheCopiesOfAnEdgeShareOneSamplingWalk) {
  auto arc = [] {
    return new MbArc3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 2.0, 3.0);
  };
  Fixture f(arc());
  MbDetachEdge copy(*f.edge);
  MbDetachEdge copyOfCopy(copy);
  const double t0 = f.edge->curve->GetTMin(), t1 = f.edge->curve->GetTMax();
  const double cuts[] = {t0, t0 + 0.3 * (t1 - t0), t0 + 0.55 * (t1 - t0), t1};
  MbDetachEdge* owners[] = {&copyOfCopy, &copy, f.edge.get()}; // a copy's part asks first
  std::vector<std::unique_ptr<MbDetachCurve>> parts;
  for (unsigned k = 0; k < 3; ++k) {
    parts.push_back(std::make_unique<MbDetachCurve>(owners[k], cuts[k], cuts[k + 1], nullptr, nullptr));
    parts.back()->MakeHotCurves();
  }
  const unsigned n = f.edge->hotCurves.Count();
  ASSERT_GE(n, 8u);
  EXPECT_EQ(copy.hotCurves.Count(), 0u);
  EXPECT_EQ(copyOfCopy.hotCurves.Count(), 0u);
  // One walk of n - 1 intervals drawn against one piece's allowance.
  EXPECT_EQ(f.matrix.sampleWalks.Left(),
            detail::kMaxWalkIntervals + detail::kSampleIntervalsPerPiece - static_cast<int>(n - 1));
  for (unsigned k = 0; k < 3; ++k) {
    Fixture alone(arc());
    MbDetachCurve own(alone.edge.get(), cuts[k], cuts[k + 1], nullptr, nullptr);
    own.MakeHotCurves();
    ASSERT_EQ(alone.edge->hotCurves.Count(), n);
    own.MakeHotRects();
    MbDetachCurve& part = *parts[k];
    part.MakeHotRects();
    ASSERT_EQ(part.hotRects.Count(), own.hotRects.Count()) << k;
    ASSERT_GE(part.hotRects.Count(), 2u) << k;
    for (unsigned i = 0; i < part.hotRects.Count(); ++i) {
      const MbHotRect& a = *part.hotRects[i];
      const MbHotRect& b = *own.hotRects[i];
      EXPECT_EQ(a.hotCurve->parameter, b.hotCurve->parameter) << k << " " << i;
      EXPECT_EQ(a.parameter, b.parameter) << k << " " << i;
      EXPECT_EQ(a.box.xmin, b.box.xmin) << k << " " << i;
      EXPECT_EQ(a.box.xmax, b.box.xmax) << k << " " << i;
      EXPECT_EQ(a.box.ymin, b.box.ymin) << k << " " << i;
      EXPECT_EQ(a.box.ymax, b.box.ymax) << k << " " << i;
    }
  }
}

TEST(PieceBoxes, PiecesSortByTheLowestXOfTheirBoxesWithManyEqualKeys) {
  Fixture f(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  MbDetachBody body;
  std::vector<std::unique_ptr<MbDetachCurve>> pieces;
  for (int i = 0; i < 300; ++i) {
    pieces.push_back(std::make_unique<MbDetachCurve>(f.edge.get(), 0.0, 1.0, nullptr, nullptr));
    pieces.back()->box.Add((i * 7) % 5, 0.0); // five keys, sixty pieces each; boxes made already
    body.outlineSideCurves.Add(pieces.back().get());
  }
  body.SortOutlineSideCurvesByBox();
  ASSERT_EQ(body.outlineSideCurves.Count(), 300u);
  std::vector<const MbDetachCurve*> seen;
  for (unsigned i = 0; i < 300; ++i) {
    if (i > 0) {
      EXPECT_LE(body.outlineSideCurves[i - 1]->box.xmin, body.outlineSideCurves[i]->box.xmin);
    }
    EXPECT_EQ(body.outlineSideCurves[i]->hotRects.Count(), 0u); // MakeBox kept the boxes it had
    seen.push_back(body.outlineSideCurves[i]);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  body.outlineSideCurves.Flush(noDelete);
}
