// The NURBS curve's data model: knot-vector forms and their change, knot queries, re-parametrisation,
// transformations, comparison, break information, the stream record and damaged records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/containers/parray.h"
#include "platform/vw2math/base/break_info.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

using namespace nurbs3d_test;

// All four cases use order 4. An open vector on n points has n + 4 knots, so 6 points give 10,
// with the end values repeated four times and the inner knots one apart. A closed vector has n +
// 7, so 5 points give 12 knots from -3 to 8, three of them outside each end of the range [0, 5].
TEST(Nurbs3D, UniformKnotVectorsOfBothForms) {
  struct Case {
    int n;
    bool closed;
    int form;
    std::vector<double> knots;
    double tmin, tmax;
  } cases[] = {
      {4, false, 0, {0, 0, 0, 0, 1, 1, 1, 1}, 0, 1},
      {6, false, 0, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 0, 3},
      {5, true, 0, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 5},
      {5, true, 10, {0, 0, 0, 0, 1, 2, 2, 2, 2}, 0, 2}, // a non-zero form keeps the clamped vector
  };
  for (const Case& k : cases) {
    Curve c = Uniform(4, false, Wave(k.n));
    ASSERT_TRUE(c);
    // The flag and the form are set straight on the fields, which leaves the knots as they were
    // until Rebuild brings them into line with both. This also allows the mix of closed with form
    // 10, where 5 points get 9 clamped knots instead of 12.
    c->closed = k.closed;
    c->form = NurbsCurveForm(k.form);
    c->Rebuild();
    EXPECT_EQ(Knots(*c), k.knots) << k.n << " " << k.closed;
    EXPECT_EQ(c->tMin, k.tmin);
    EXPECT_EQ(c->tMax, k.tmax);
    EXPECT_EQ(c->uppKnot, int(k.knots.size()) - 1);
    // The knots are defined once more after Rebuild, and the count returned is one less than the
    // order. The end intervals must then be exactly three ones: a repeated definition replaces the
    // list and does not add to it.
    EXPECT_EQ(c->DefineKnotsVector(), 3);
    EXPECT_EQ(std::vector<double>(c->endIntervals.begin(), c->endIntervals.end()),
              std::vector<double>(3, 1.0));
  }
}

// PointOn takes the parameter by reference and writes the wrapped value back, so each step checks
// t as well as the point. The range is [0, 5]: -0.5 becomes 4.5, and 23.25 loses four periods to
// become 3.25. The end value 5.0 is kept as it is, although its point is the one at 0.
TEST(Nurbs3D, ClosedCurveWrapsItsParameter) {
  Curve c = Uniform(4, true, Wave(5, true));
  ASSERT_TRUE(c);
  double t = -0.5;
  MbCartPoint3D p;
  c->PointOn(t, p);
  EXPECT_DOUBLE_EQ(t, 4.5);
  EXPECT_LT(p.DistanceToPoint(At(*c, 4.5)), 1e-12);
  t = 5.0;
  c->PointOn(t, p);
  EXPECT_EQ(t, 5.0);
  EXPECT_LT(p.DistanceToPoint(At(*c, 0.0)), 1e-12);
  t = 23.25; // far off: whole periods
  c->PointOn(t, p);
  EXPECT_NEAR(t, 3.25, 1e-12);
}

TEST(Nurbs3D, KnotQueries) {
  Curve c = Make(4, false, Wave(7), {}, {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3});
  ASSERT_TRUE(c);
  // The multiplicity is that of the whole run an index lies in, whichever member is asked: indices
  // 0 to 3 all belong to the four zeros. Indices outside the vector answer 0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c->KnotMultiplicity(i), 4);
  EXPECT_EQ(c->KnotMultiplicity(5), 2);
  EXPECT_EQ(c->KnotMultiplicity(-1), 0);
  EXPECT_EQ(c->KnotMultiplicity(c->uppKnot + 1), 0);
  // spans: a knot gets the span on its left; ends and beyond clamp
  struct Span {
    double t;
    int b;
  } spans[] = {{-1.0, 3}, {0.0, 3}, {0.5, 3}, {1.0, 3}, {1.5, 4}, {2.0, 4}, {2.5, 6}, {3.0, 6}, {9.0, 6}};
  // Interv returns the index b with knots[b] < t <= knots[b + 1]. For t = 2.0 that is 4, from
  // knots[4] = 1 and knots[5] = 2. For t = 2.5 it is 6, as the empty span 5 between the two equal
  // knots is never the answer. At or below 0 the first real span 3 is given, and above 3 the last
  // one, 6.
  for (const Span& s : spans) EXPECT_EQ(c->Interv(s.t), s.b) << s.t;
  // The empty span at the double knot is counted too: 7 points of order 4 give 7 - 4 + 1 = 4
  // intervals, of which three have a length.
  EXPECT_EQ(c->GetIntervals(), 4);
  double t1, t2;
  // The interval of index i runs from knot i to knot i + 4, the stretch where control point i has
  // influence. For i = 1 these are knots[1] = 0 and knots[5] = 2.
  c->GetRuleInterval(1, t1, t2);
  EXPECT_EQ(t1, 0.0);
  EXPECT_EQ(t2, 2.0);
  Curve cl = Uniform(4, true, Wave(5, true));
  EXPECT_EQ(cl->GetIntervals(), 5);
  // The interval is knots -3 to 1, and only its start is shifted, to -3 + 5 = 2. A closed curve
  // can therefore return t1 greater than t2, which means that the interval runs through the seam.
  cl->GetRuleInterval(0, t1, t2); // knot 0 = -3 lies before the range: moved on by the period
  EXPECT_EQ(t1, 2.0);
  EXPECT_EQ(t2, 1.0);
}

TEST(Nurbs3D, NodesOfBothForms) {
  Curve cl = Uniform(4, true, Wave(5, true));
  SArray<double> nodes;
  // The leftover value shows that EvaluateNodes replaces the contents of the array. The second
  // call reuses the filled array for the same reason.
  nodes.Add(42.0);
  cl->EvaluateNodes(nodes);
  EXPECT_EQ(std::vector<double>(nodes.begin(), nodes.end()), (std::vector<double>{0, 1, 2, 3, 4}));
  Curve op = Uniform(4, false, Wave(6));
  op->EvaluateNodes(nodes);
  ASSERT_EQ(nodes.Count(), 6u);
  // Each node of the open curve is the mean of the three knots that follow its index. With knots 0
  // 0 0 0 1 2 3 3 3 3, node 1 is (0 + 0 + 1) / 3, node 2 is (0 + 1 + 2) / 3 = 1 and node 4 is (2 +
  // 3 + 3) / 3.
  const double expect[6] = {0, 1.0 / 3, 1, 2, 8.0 / 3, 3};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(nodes[i], expect[i]);
}

TEST(Nurbs3D, SetLimitParamKeepsRunsAndShape) {
  Curve c = Make(4, false, Wave(7), VariedWeights(7), {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3});
  ASSERT_TRUE(c);
  // The stored end intervals are lengths in the parameter, so they must be scaled with the knots.
  // The range grows from 3 to 10, and 1.5 * 10 / 3 = 5.
  c->endIntervals.Add(1.5);
  Curve before(static_cast<MbNurbs3D*>(c->Duplicate()));
  c->SetLimitParam(10, 20);
  EXPECT_EQ(c->tMin, 10.0);
  EXPECT_EQ(c->tMax, 20.0);
  EXPECT_DOUBLE_EQ(c->knots[4], 10.0 + 10.0 / 3);
  // Compared exactly, not nearly: the double knot has to stay one repeated value after scaling, or
  // the run of two would fall apart into two simple knots.
  EXPECT_EQ(c->knots[5], c->knots[6]);
  EXPECT_DOUBLE_EQ(c->knots[5], 10.0 + 20.0 / 3);
  EXPECT_EQ(c->KnotMultiplicity(5), 2);
  EXPECT_DOUBLE_EQ(c->endIntervals[0], 5.0);
  // The old parameter s corresponds to 10 + s * 10 / 3 in the new range, and the points there must
  // agree, since the change touches only the parameter and not the shape.
  for (int i = 0; i <= 30; ++i) {
    double s = 3.0 * i / 30;
    EXPECT_LT(At(*c, 10.0 + s * 10.0 / 3).DistanceToPoint(At(*before, s)), 1e-12);
  }
  // the same range and a range too short change nothing
  std::vector<double> k = Knots(*c);
  c->SetLimitParam(10, 20);
  EXPECT_EQ(Knots(*c), k);
  c->SetLimitParam(1, 1 + 1e-7);
  EXPECT_EQ(Knots(*c), k);
}

TEST(Nurbs3D, OpeningAndClosingTheKnotsRestoresThemExactly) {
  Curve c = Uniform(4, true, Wave(6, true));
  std::vector<double> periodic = Knots(*c);
  // The flag is set by hand before each conversion because the knot methods change only the
  // vector. The last step below shows that CloseKnotsVector does nothing on a curve not flagged
  // closed.
  c->closed = false;
  c->OpenKnotsVector();
  // the closing spans are dropped: the range [knot p-1, knot N] = [0, 3]
  EXPECT_EQ(Knots(*c), (std::vector<double>{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
  EXPECT_EQ(c->uppKnot, 9);
  // The three dropped spans [3, 4], [4, 5] and [5, 6] each had length 1. Together with the
  // remaining range of 3 they make up the period of 6 that closing has to restore.
  EXPECT_EQ(std::vector<double>(c->endIntervals.begin(), c->endIntervals.end()),
            (std::vector<double>{1, 1, 1}));
  c->closed = true;
  c->CloseKnotsVector();
  EXPECT_EQ(Knots(*c), periodic);
  // flagged the wrong way: nothing
  c->closed = false;
  c->CloseKnotsVector();
  EXPECT_EQ(Knots(*c), periodic);
}

TEST(Nurbs3D, SetClosedSwitchesTheFormKeepingThePoints) {
  Curve c = Uniform(4, false, Wave(6, true));
  std::vector<MbCartPoint3D> pts(c->pointList.begin(), c->pointList.end());
  c->SetClosed(true);
  EXPECT_TRUE(c->IsClosed());
  // The six points stay and only the knot count changes: 6 + 7 = 13 when closed, 6 + 4 = 10 when
  // open. The range also grows from 3 to 6, one span for each point, so parameters held from
  // before the switch no longer fit.
  EXPECT_EQ(int(c->knots.Count()), 6 + 7);
  EXPECT_EQ(c->tMax - c->tMin, 6.0);
  c->SetClosed(false);
  EXPECT_FALSE(c->IsClosed());
  EXPECT_EQ(int(c->knots.Count()), 6 + 4);
  for (size_t i = 0; i < pts.size(); ++i) EXPECT_TRUE(c->pointList[i] == pts[i]);
  // a non-zero form leaves the curve alone
  c->form = ncf_Bezier;
  c->SetClosed(true);
  EXPECT_FALSE(c->IsClosed());
  // knots that cannot take the other form: the flag stays
  Curve two = Uniform(2, false, Points({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)}));
  two->SetClosed(true);
  EXPECT_FALSE(two->IsClosed());
}

TEST(Nurbs3D, CyclicShiftMakesAnotherPointTheFirst) {
  Curve c = Uniform(4, true, Wave(5, true), VariedWeights(5));
  Curve before(static_cast<MbNurbs3D*>(c->Duplicate()));
  c->CyclicShift(2);
  EXPECT_TRUE(c->pointList[0] == before->pointList[2]);
  EXPECT_EQ(c->weights[0], before->weights[2]);
  EXPECT_EQ(c->tMin, 0.0);
  EXPECT_EQ(c->tMax, 5.0);
  // the same curve, its parameter shifted by two spans
  EXPECT_LT(MaxDistance(*c, *before, 0.0, 5.0, 2.0), 1e-12);
  // After the shift the range is still [0, 5], so 0 and a full turn of 5 change nothing. A
  // negative count is ignored and not taken as a turn backwards; the varied weights would reveal
  // such a turn.
  for (int k : {0, 5, -2}) {
    Curve d(static_cast<MbNurbs3D*>(c->Duplicate()));
    d->CyclicShift(k);
    EXPECT_TRUE(d->IsSame(*c)) << k;
  }
  Curve open = Uniform(4, false, Wave(6));
  Curve o2(static_cast<MbNurbs3D*>(open->Duplicate()));
  open->CyclicShift(2);
  EXPECT_TRUE(open->IsSame(*o2));
}

TEST(Nurbs3D, SetWeightIgnoresIndicesOutside) {
  Curve c = Uniform(3, false, Wave(5));
  c->SetWeight(2, 3.0);
  EXPECT_EQ(c->weights[2], 3.0);
  // With five points the valid indices are 0 to 4, so these are the nearest ones outside. The
  // value 9.0 must appear nowhere, which also rules out clamping to the first or last weight.
  for (int i : {-1, 5}) c->SetWeight(i, 9.0);
  for (double w : c->weights) EXPECT_NE(w, 9.0);
}

TEST(Nurbs3D, TransformationsMoveThePointsAndTheCaches) {
  Curve c = Uniform(4, false, Wave(7), VariedWeights(7));
  // The box, the length and the last point are all requested before the curve is changed. Without
  // this the caches would be empty and stale values could not show up in the checks below.
  MbCube box;
  c->GetGabarit(box);
  double len = c->GetMetricLength();
  MbCartPoint3D mid = At(*c, 2.0);
  MbVector3D v(1, -2, 3);
  c->Move(v);
  EXPECT_EQ(c->metricLength, len);                              // a move keeps the length
  EXPECT_LT(c->cube.pmin.DistanceToPoint(box.pmin + v), 1e-12); // and moves the box
  EXPECT_LT(At(*c, 2.0).DistanceToPoint(mid + v), 1e-12);       // the cached point is not reused
  MbMatrix3D m;
  m.el[0][0] = 2.0;
  m.el[3][2] = 1.0;
  c->Transform(m);
  EXPECT_FALSE(c->cube.IsEmpty()); // recomputed at once
  // A negative length marks it as not computed. Doubling one axis changes lengths in a way that
  // depends on direction, so the old value cannot be carried over as it is after a move.
  EXPECT_LT(c->metricLength, 0.0);
  MbCartPoint3D q = mid + v;
  q.Transform(m);
  EXPECT_LT(At(*c, 2.0).DistanceToPoint(q), 1e-12);
  c->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 3.141592653589793 / 2);
  // A quarter turn about the z axis takes (x, y, z) to (-y, x, z).
  EXPECT_LT(At(*c, 2.0).DistanceToPoint(MbCartPoint3D(-q.y, q.x, q.z)), 1e-12);
  double f = 0.0;
  // The false result goes with the unequal factors and does not mean a refusal: the next check
  // finds the curve scaled by 1, 2 and 3 along the axes.
  EXPECT_FALSE(c->Scale(1, 2, 3, f));
  EXPECT_LT(At(*c, 2.0).DistanceToPoint(MbCartPoint3D(-q.y, 2 * q.x, 3 * q.z)), 1e-12);
}

TEST(Nurbs3D, SameCopyAndEqual) {
  Curve c = Uniform(4, true, Wave(6, true), VariedWeights(6));
  Curve d(static_cast<MbNurbs3D*>(c->Duplicate()));
  EXPECT_TRUE(d->IsSame(*c));
  // IsSame compares weights with a tolerance: a difference of twice angleEpsilon counts, half of
  // it does not. The second value is set from the weight of c, so that the first offset is not
  // carried along.
  d->weights[1] += 2.0 * Math3D::angleEpsilon;
  EXPECT_FALSE(d->IsSame(*c));
  d->weights[1] = c->weights[1] + 0.5 * Math3D::angleEpsilon;
  EXPECT_TRUE(d->IsSame(*c));
  MbNurbs3D e;
  EXPECT_TRUE(e.SetEqual(*c));
  EXPECT_TRUE(e.IsSame(*c));
  EXPECT_EQ(e.lastSpan, c->lastSpan);
  Curve open = Uniform(4, false, Wave(6));
  EXPECT_FALSE(open->IsSame(*c));
}

TEST(Nurbs3D, BreaksFollowTheKnotMultiplicities) {
  Curve c = Make(4, false, Wave(7), {}, {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3});
  MbBreakInfo info;
  ASSERT_TRUE(c->GetBreakInfo(info));
  ASSERT_EQ(info.Count(), 4u);
  const double params[4] = {0, 1, 2, 3};
  // The kind of an inner break is the order less the multiplicity of its knot: 4 - 1 = 3 at the
  // simple knot 1 and 4 - 2 = 2 at the double knot 2. The open ends, with four equal knots, are
  // given as 2.
  const int kinds[4] = {2, 3, 2, 2};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(info.Param(i), params[i]);
    EXPECT_EQ(info.Kind(i), kinds[i]);
  }
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
  Curve cl = Uniform(4, true, Wave(5, true));
  ASSERT_TRUE(cl->GetBreakInfo(info));
  EXPECT_TRUE(info.closed);
  EXPECT_EQ(info.period, 5.0);
  // simple knots of a cubic are of kind 3, the seam too
  ASSERT_EQ(info.Count(), 6u);
  for (unsigned i = 0; i < 6; ++i) {
    EXPECT_EQ(info.Param(i), double(i));
    EXPECT_EQ(info.Kind(i), 3);
  }
  // a quintic's simple knots (kind 5) are smooth enough to be left out; its open ends are not
  Curve q = Uniform(6, false, Wave(9));
  ASSERT_TRUE(q->GetBreakInfo(info));
  ASSERT_EQ(info.Count(), 2u);
  EXPECT_EQ(info.Kind(0), 2);
  EXPECT_EQ(info.Param(1), q->tMax);
  MbNurbs3D empty;
  // A marker value: when GetBreakInfo fails it must leave the caller's data as it was.
  info.period = 7.0;
  EXPECT_FALSE(empty.GetBreakInfo(info));
  EXPECT_EQ(info.period, 7.0);
}

TEST(Nurbs3D, StreamRoundTrip) {
  for (bool closed : {false, true}) {
    Curve c = Uniform(5, closed, Wave(8, closed), VariedWeights(8));
    c->form = NurbsCurveForm(-2); // the low half of the word, sign-extended on reading
    // The end intervals do not go into the record, so the curve read back has none, and IsSame
    // must still find the two equal. The last span is likewise reset and not restored.
    c->endIntervals.Add(2.0);
    uint32_t err = 0;
    std::unique_ptr<MbNurbs3D> r(RoundTrip(*c, &err));
    ASSERT_TRUE(r);
    // Bits inside the mask are not failures, so only the others have to be zero.
    EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
    EXPECT_TRUE(r->IsSame(*c));
    EXPECT_EQ(r->form, -2);
    EXPECT_EQ(r->tMin, c->tMin);
    EXPECT_EQ(r->tMax, c->tMax);
    EXPECT_EQ(r->endIntervals.Count(), 0u);
    EXPECT_EQ(r->lastSpan, nurbs_alg::kNoSpan);
    EXPECT_LT(MaxDistance(*r, *c, c->tMin, c->tMax), 1e-15);
  }
  MbNurbs3D empty;
  uint32_t err = 0;
  std::unique_ptr<MbNurbs3D> r(RoundTrip(empty, &err));
  ASSERT_TRUE(r);
  EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
  EXPECT_EQ(r->order, 0);
}

TEST(Nurbs3D, DamagedRecordsGiveAnEmptyCurve) {
  // a good open cubic on 5 points: order 4, 9 knots
  std::vector<MbCartPoint3D> pts = Wave(5);
  struct Case {
    const char* what;
    // Counts are written as last indices: 4 means five points and 8 means nine knots. Five points
    // of order 4 need 9 knots when open or 12 when closed, which is why a last knot index of 7
    // fits neither form.
    int32_t upp, order, uppKnot;
    double tmin, tmax;
    std::vector<double> weights, knots;
    bool truncate;
  } cases[] = {
      {"a point count beyond the bytes", 0x7ffffff0, 4, 8, 0, 2, {}, {}, false},
      {"a knot count beyond the bytes", 4, 4, 0x7ffffff0, 0, 2, {1, 1, 1, 1, 1}, {}, false},
      {"a negative knot count", 4, 4, -7, 0, 2, {1, 1, 1, 1, 1}, {}, false},
      {"order 1", 4, 1, 5, 0, 5, {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}, false},
      {"order above the points", 4, 6, 10, 0, 0, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"a knot count for no form", 4, 4, 7, 0, 1, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, false},
      {"decreasing knots", 4, 4, 8, 0, 2, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 1.5, 1, 2, 2, 2}, false},
      {"a knot not a number", 4, 4, 8, 0, 2, {1, 1, 1, 1, 1}, {0, 0, 0, 0, NAN, 2, 2, 2, 2}, false},
      {"a weight not a number", 4, 4, 8, 0, 2, {1, 1, NAN, 1, 1}, {0, 0, 0, 0, 1, 2, 2, 2, 2}, false},
      {"a range that is not the knots'", 4, 4, 8, 0, 3, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 2, 2, 2, 2}, false},
      {"an empty range", 4, 4, 8, 0, 0, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"a truncated record", 4, 4, 8, 0, 2, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 2, 2, 2, 2}, true},
  };
  for (const Case& k : cases) {
    writer w;
    w.BeginRecord("MbNurbs3D");
    w << k.upp;
    // For the huge count no point is written, which both avoids indexing past pts and leaves the
    // record with far fewer bytes than the count asks for.
    if (k.upp < 100)
      for (int i = 0; i <= k.upp; ++i) w << pts[size_t(i)];
    w << -1.0 << MbCartPoint3D(1e300, 1e300, 1e300) << MbCartPoint3D(-1e300, -1e300, -1e300) << char(0);
    w << k.order << k.uppKnot << int16_t(0) << k.tmin << k.tmax;
    // Weights and knots follow with no counts of their own; the reader has to derive them from the
    // point and knot indices above, so wrong indices shift or overrun everything after them.
    for (double v : k.weights) w << v;
    // The truncated case leaves out the last three knots, yet the record is still ended properly.
    size_t nk = k.truncate ? k.knots.size() - 3 : k.knots.size();
    for (size_t i = 0; i < nk; ++i) w << k.knots[i];
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    TapeBase* b = r.readObjectPointer();
    std::unique_ptr<MbNurbs3D> c(dynamic_cast<MbNurbs3D*>(b));
    // A damaged record still yields an object, owned by the caller. The failure shows in the state
    // of the reader, and the curve is left fully empty, with order 0 and last indices of -1, not
    // half filled.
    ASSERT_TRUE(c) << k.what;
    EXPECT_FALSE(r.Good()) << k.what;
    EXPECT_TRUE((r.ErrorWord() & (tapeBadObject | tapeBadCount)) != 0) << k.what;
    EXPECT_EQ(c->order, 0) << k.what;
    EXPECT_EQ(c->GetPointsCount(), 0) << k.what;
    EXPECT_EQ(c->uppIndex, -1) << k.what;
    EXPECT_EQ(c->uppKnot, -1) << k.what;
    // the empty curve evaluates, steps and boxes without touching missing data
    double t = 0.5;
    // The point starts away from the origin, so the zero result shows that PointOn writes its
    // output even for an empty curve, while t comes back unchanged.
    MbCartPoint3D p(1, 1, 1);
    MbVector3D d;
    c->PointOn(t, p);
    c->ThirdDer(t, d);
    EXPECT_TRUE(p == MbCartPoint3D(0, 0, 0)) << k.what;
    EXPECT_EQ(t, 0.5) << k.what;
    EXPECT_EQ(c->Step(0.5, 0.01), Math3D::constParamRegion) << k.what;
    MbBreakInfo info;
    EXPECT_FALSE(c->GetBreakInfo(info)) << k.what;
  }
}

TEST(Nurbs3D, DegenerateCurvesStayInBounds) {
  // an empty curve given points: no knots while it has one, then the default order within the points
  MbNurbs3D c;
  c.AddPoint(MbCartPoint3D(0, 0, 0));
  double t = 0.3;
  MbCartPoint3D p(5, 5, 5);
  c.PointOn(t, p);
  EXPECT_TRUE(p == MbCartPoint3D(0, 0, 0));
  EXPECT_EQ(t, 0.3);
  EXPECT_EQ(c.knots.Count(), 0u);
  // Two points are enough for order 2, a straight segment over [0, 1], so the parameter 0.25 lies
  // a quarter of the way along it.
  c.AddPoint(MbCartPoint3D(1, 0, 0));
  EXPECT_EQ(c.order, 2);
  EXPECT_EQ(Knots(c), (std::vector<double>{0, 0, 1, 1}));
  t = 0.25;
  c.PointOn(t, p);
  EXPECT_LT(p.DistanceToPoint(MbCartPoint3D(0.25, 0, 0)), 1e-12);
  // an open curve cannot keep an order above its points
  Curve d = Uniform(4, false, Wave(5));
  // Going from five points to four still allows order 4. At three points the order drops to 3, and
  // the knots become three zeros and three ones, 3 + 3 in all.
  d->RemovePoint(0);
  EXPECT_EQ(d->order, 4);
  d->RemovePoint(0);
  EXPECT_EQ(d->order, 3);
  EXPECT_EQ(d->weights.Count(), 3u);
  EXPECT_EQ(Knots(*d), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  d->RemovePoints();
  EXPECT_EQ(d->knots.Count(), 0u);
  t = 2.0;
  d->PointOn(t, p);
  EXPECT_TRUE(p == MbCartPoint3D(0, 0, 0));
  MbBreakInfo info;
  EXPECT_FALSE(d->GetBreakInfo(info));
}
