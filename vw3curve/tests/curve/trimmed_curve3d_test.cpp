// Trimmed curves in space and the default trimming of the curve interface, checked against their
// bases, closed forms, finite differences and dense sampling.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "testkit/expect3d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"
#include "vw3curve/tests/curve/stream_check3d.h"

using curve3d_test::At;
using curve3d_test::ExpectSame;

namespace {

const double kPi = 3.141592653589793;
const double kEps = Math3D::metricEpsilon;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A helix over [0, 10] that reports breaks of three kinds, or refuses to report.
using BrokenHelix = curve3d_test::BreaksAsGiven<TestHelix3D>;
BrokenHelix* NewBrokenHelix(bool reports) {
  return new BrokenHelix({{1.0, 1}, {4.0, 3}, {9.0, 2}}, reports, 1.0, 0.2, 0.0, 10.0);
}

// Counts its live objects, so that a test can see a basis freed.
class CountedHelix : public TestHelix3D {
public:
  CountedHelix() : TestHelix3D(1.5, 0.3, 0.0, 10.0) { ++live; }
  CountedHelix(const CountedHelix& o) : TestHelix3D(o) { ++live; }
  ~CountedHelix() override { --live; }
  MbCurve3D* Duplicate() const override { return new CountedHelix(*this); }
  static int live;
};
int CountedHelix::live = 0;

struct TrimCase {
  double t1, t2;
  int sense;
  double trim1, trim2;
  int result;
};

void ExpectTrims(const MbTrimmedCurve3D& c, const TrimCase& k, const char* basis) {
  SCOPED_TRACE(std::string(basis) + " InitParam(" + std::to_string(k.t1) + ", " + std::to_string(k.t2) +
               ", " + std::to_string(k.sense) + ")");
  EXPECT_NEAR(c.GetTrim1(), k.trim1, kEps);
  EXPECT_NEAR(c.GetTrim2(), k.trim2, kEps);
  EXPECT_EQ(c.GetSense(), k.result);
  EXPECT_NEAR(c.GetTMax(), std::fabs(k.trim2 - k.trim1), kEps);
}

} // namespace

// ---- parameters -----------------------------------------------------------------------------

TEST(TrimmedCurve3D, InitParamOnAClosedBasis) {
  MbTrimmedCurve3D c(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 0.0, 1.0, 1, true);
  const TrimCase cases[] = {
      {5.5, 0.5, 1, 5.5, 0.5 + 2 * kPi, 1},
      {1.0, 1.0, 1, 1.0, 1.0 + 2 * kPi, 1},
      {-1.0, 8.0, 1, 2 * kPi - 1.0, 8.0, 1},
      {5.5, 0.5, -1, 5.5, 0.5, -1},
      {0.5, 5.5, -1, 0.5, 5.5 - 2 * kPi, -1},
      {2 * kPi - 1e-9, 1.0, 1, 2 * kPi, 1.0 + 2 * kPi, 1},
      // Ends a whole period apart are the whole loop, in either sense.
      {0.0, 2 * kPi, -1, 0.0, -2 * kPi, -1},
      {2 * kPi, 0.0, 1, 2 * kPi, 4 * kPi, 1},
      {1.0, 1.0 + 2 * kPi, -1, 1.0, 1.0 - 2 * kPi, -1},
      // Far parameters are wrapped at once; values that are not finite give the empty piece.
      {1.0 + 2e6 * kPi, 2.0 - 2e6 * kPi, 1, 1.0, 2.0, 1},
      {kNaN, 2.0, 1, 0.0, 0.0, -1},
      {1.0, kInf, 1, 0.0, 0.0, -1},
      {1.0, 2.0, 0, 0.0, 0.0, -1},
  };
  for (const TrimCase& k : cases) {
    c.InitParam(k.t1, k.t2, k.sense);
    // Far values lose digits to the period: compared at the precision they carry.
    if (std::fabs(k.t1) > 1e6) {
      EXPECT_NEAR(c.GetTrim1(), k.trim1, 1e6 * kPi * 4 * Math3D::constDoubleRegion);
      EXPECT_EQ(c.GetSense(), 1);
      continue;
    }
    ExpectTrims(c, k, "circle");
  }
  c.InitParam(1e300, -1e300, 1);
  EXPECT_TRUE(c.GetTrim1() >= 0.0 && c.GetTrim1() <= 2 * kPi);
  EXPECT_TRUE(std::isfinite(c.GetTrim2()));

  c.InitParam(5.5, 0.5, 1);
  EXPECT_FALSE(c.IsClosed());
  c.InitParam(1.0, 1.0, 1);
  EXPECT_TRUE(c.IsClosed());

  // A closed basis without a period: nothing to wrap by, and nothing hangs.
  MbTrimmedCurve3D flat(*new TestHelix3D(1.0, 0.0, 1.0, 1.0, true), 0.5, 2.0, 1, true);
  EXPECT_TRUE(std::isfinite(flat.GetTrim1()) && std::isfinite(flat.GetTrim2()));
  double t = 5.0;
  flat.ParameterFrom(t);
  flat.ParameterInto(t);
  flat.GetBasisParameter(t);
  MbCartPoint3D p;
  flat.PointOn(t, p);
  EXPECT_TRUE(std::isfinite(p.x));
}

TEST(TrimmedCurve3D, InitParamOnAnOpenBasis) {
  MbTrimmedCurve3D helix(*new TestHelix3D(1.0, 0.5, 0.0, 10.0), 0.0, 1.0, 1, true);
  const TrimCase open[] = {
      {2, 8, 1, 2, 8, 1},
      {8, 2, -1, 8, 2, -1},
      {2, 8, -1, 0, 0, -1},
      {-5, 15, 1, 0, 10, 1},
      {1e-9, 10, 1, 0, 10, 1},
      {15, -5, -1, 10, 0, -1},
      {10 - 1e-9, 3, -1, 10, 3, -1},
      {3, 10 - 1e-9, 1, 3, 10, 1},
      {3, 3, 1, 0, 0, -1},
      {-5, -1, 1, 0, 0, -1},
      {kNaN, 5, 1, 0, 0, -1},
      {-kInf, kInf, 1, 0, 10, 1},
  };
  for (const TrimCase& k : open) {
    helix.InitParam(k.t1, k.t2, k.sense);
    ExpectTrims(helix, k, "helix");
  }
  // A line takes the parameters as they are, in the order of the sense.
  MbTrimmedCurve3D line(*new MbLine3D(), 0.0, 1.0, 1, true);
  const TrimCase straight[] = {{-5, 15, 1, -5, 15, 1},
                               {2000, -3000, -1, 2000, -3000, -1},
                               {15, -5, 1, 0, 0, -1},
                               {1, kInf, 1, 0, 0, -1}};
  for (const TrimCase& k : straight) {
    line.InitParam(k.t1, k.t2, k.sense);
    ExpectTrims(line, k, "line");
  }
}

TEST(TrimmedCurve3D, ParametersGoBothWays) {
  MbTrimmedCurve3D arc(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 5.5, 0.5, 1, true);
  const double L = arc.GetTMax();
  for (double t : {0.0, 0.3, 0.9, L}) {
    double w = t;
    arc.ParameterFrom(w);
    EXPECT_TRUE(w >= 0.0 && w <= 2 * kPi) << t;
    ExpectSame(At(arc.GetBasisCurve(), w), At(arc, t));
    arc.ParameterInto(w);
    EXPECT_NEAR(w, t, kEps);
  }
  // A basis parameter just before the piece comes back as the nearer repetition, just below 0.
  double w = 5.4;
  arc.ParameterInto(w);
  EXPECT_NEAR(w, -0.1, kEps);
  w = 0.6 + 2 * kPi * 3;
  arc.ParameterInto(w);
  EXPECT_NEAR(w, L + 0.1, kEps);
  // Not finite: left alone, no endless wrapping.
  w = kNaN;
  arc.ParameterFrom(w);
  EXPECT_TRUE(std::isnan(w));
  w = kInf;
  arc.ParameterInto(w);
  EXPECT_FALSE(std::isfinite(w));
  double huge = 1e300;
  arc.ParameterFrom(huge);
  EXPECT_TRUE(std::isfinite(huge));

  // GetBasisParameter clamps an open piece (a NaN to its start) and wraps a closed one.
  double t = -1.0;
  EXPECT_NEAR(arc.GetBasisParameter(t), 5.5, kEps);
  EXPECT_EQ(t, 0.0);
  t = kNaN;
  arc.GetBasisParameter(t);
  EXPECT_EQ(t, 0.0);
  t = L + 5.0;
  arc.GetBasisParameter(t);
  EXPECT_EQ(t, L);
  MbTrimmedCurve3D loop(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 1.0, 1.0, 1, true);
  t = loop.GetTMax() + 1.0;
  loop.GetBasisParameter(t);
  EXPECT_NEAR(t, 1.0, kEps);
  t = 1e300;
  loop.GetBasisParameter(t);
  EXPECT_TRUE(t >= 0.0 && t <= loop.GetTMax());
}

// ---- evaluation ------------------------------------------------------------------------------

TEST(TrimmedCurve3D, EvaluatesTheBasisAlongOrAgainstIt) {
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    TestHelix3D* basis = new TestHelix3D(2.0, 0.5, 0.0, 10.0);
    const double t1 = sense > 0 ? 2.0 : 8.0, t2 = sense > 0 ? 8.0 : 2.0;
    MbTrimmedCurve3D c(*basis, t1, t2, sense, true);
    EXPECT_EQ(c.IsA(), gt_TrimmedCurve3D);
    EXPECT_EQ(&c.GetBasisCurve(), basis);
    EXPECT_EQ(c.GetTMin(), 0.0);
    EXPECT_NEAR(c.GetTMax(), 6.0, kEps);
    for (double t : {0.0, 1.3, 4.0, 6.0}) {
      double u = t;
      MbCartPoint3D p;
      c.PointOn(u, p);
      EXPECT_EQ(u, t);
      ExpectSame(p, At(*basis, t1 + sense * t));
      // Derivatives against central differences of the own points.
      const double h = 1e-4;
      MbVector3D d1, d2, d3;
      u = t;
      c.FirstDer(u, d1);
      ExpectSame(d1, (At(c, t + h) - At(c, t - h)) / (2 * h), Math3D::metricPrecision);
      u = t;
      c.SecondDer(u, d2);
      ExpectSame(
          d2, MbVector3D(At(c, t + h) - At(c, t)) / (h * h) + MbVector3D(At(c, t - h) - At(c, t)) / (h * h),
          Math3D::metricNear);
      u = t;
      c.ThirdDer(u, d3);
      MbVector3D b3;
      double w = t1 + sense * t;
      basis->ThirdDer(w, b3);
      ExpectSame(d3, b3 * sense);
      // The normal of the piece is the basis's; the non-correcting forms agree inside.
      MbVector3D n, bn, e;
      u = t;
      c.Normal(u, n);
      w = t1 + sense * t;
      basis->Normal(w, bn);
      ExpectSame(n, bn);
      c._FirstDer(t, e);
      ExpectSame(e, d1);
      c._SecondDer(t, e);
      ExpectSame(e, d2);
      c._ThirdDer(t, e);
      ExpectSame(e, d3);
      c._Normal(t, e);
      ExpectSame(e, n);
      EXPECT_NEAR(c.Curvature(t), 2.0 / (4.0 + 0.25), kEps);
    }
    // Beyond the piece the non-correcting forms run on the basis unclamped.
    ExpectSame(At(c, -1.0), At(*basis, t1 - sense));
    // The correcting forms clamp an open piece.
    double u = -1.0;
    MbCartPoint3D p;
    c.PointOn(u, p);
    EXPECT_EQ(u, 0.0);
    ExpectSame(p, At(*basis, t1));
    u = 7.0;
    c.PointOn(u, p);
    EXPECT_NEAR(u, 6.0, kEps);
    EXPECT_EQ(c.Step(1.0, 0.01), basis->Step(t1 + sense, 0.01));
    EXPECT_EQ(c.DeviationStep(1.0, 0.1), basis->DeviationStep(t1 + sense, 0.1));
    EXPECT_EQ(c.GetCount(), basis->GetCount());
    EXPECT_FALSE(c.IsStraight());
  }
}

TEST(TrimmedCurve3D, AWholeLoopWrapsItsParameter) {
  MbTrimmedCurve3D loop(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 1.0, 1.0, 1, true);
  ASSERT_TRUE(loop.IsClosed());
  const double L = loop.GetTMax();
  EXPECT_NEAR(L, 2 * kPi, kEps);
  double t = L + 1.0;
  MbCartPoint3D p;
  loop.PointOn(t, p);
  EXPECT_NEAR(t, 1.0, kEps);
  curve3d_test::ExpectXYZ(p, std::cos(2.0), std::sin(2.0), 0.0, kEps);
  EXPECT_FALSE(loop.IsDegenerate());
}

TEST(TrimmedCurve3D, InverseRunsThePieceBackwards) {
  const MbTrimmedCurve3D pieces[] = {
      MbTrimmedCurve3D(*new TestHelix3D(1.0, 0.3, 0.0, 10.0), 2.0, 7.0, 1, true),
      MbTrimmedCurve3D(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 5.5, 0.5, 1, true),
      MbTrimmedCurve3D(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 2.0, 2.0, -1, true),
  };
  for (const MbTrimmedCurve3D& c : pieces) {
    std::unique_ptr<MbCurve3D> inv(c.InverseDuplicate());
    const double L = c.GetTMax();
    EXPECT_NEAR(inv->GetTMax(), L, kEps);
    for (double t : {0.0, 0.4, L}) ExpectSame(At(*inv, t), At(c, L - t));
  }
  // A piece shorter than the tolerance (as a record may hold it) stays that piece, not a loop.
  writer w;
  w.BeginRecord("MbTrimmedCurve3D");
  const TestHelix3D unregistered(1.0, 0.0, 0.0, 2 * kPi, true);
  MbLineSegment3D chord(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  w.writeObjectPointer(&chord);
  w << 0.5 << 0.5 + 0.1 * Math3D::paramEpsilon << int32_t(1);
  w.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
  MbTrimmedCurve3D* tiny = dynamic_cast<MbTrimmedCurve3D*>(got.get());
  ASSERT_NE(tiny, nullptr);
  ASSERT_TRUE(tiny->SetBasisCurve(*unregistered.Duplicate()));
  tiny->Inverse();
  EXPECT_NEAR(tiny->GetTMax(), 0.1 * Math3D::paramEpsilon, Math3D::constDoubleRegion);
  EXPECT_EQ(tiny->GetSense(), -1);

  // The empty piece stays empty.
  MbTrimmedCurve3D empty(*new TestHelix3D(1.0, 0.3, 0.0, 10.0), 5.0, 5.0, 1, true);
  empty.Inverse();
  EXPECT_EQ(empty.GetTMax(), 0.0);
  EXPECT_EQ(empty.GetSense(), -1);
  EXPECT_TRUE(empty.IsDegenerate());
}

// ---- holding the basis -----------------------------------------------------------------------

TEST(TrimmedCurve3D, APieceOfAPieceHoldsTheInnerBasis) {
  ASSERT_EQ(CountedHelix::live, 0);
  {
    CountedHelix* helix = new CountedHelix();
    // The inner piece runs against the basis from 8 to 2; the outer one along the inner piece.
    MbTrimmedCurve3D* inner = new MbTrimmedCurve3D(*helix, 8.0, 2.0, -1, true);
    MbCurve3D* outer = new MbTrimmedCurve3D(*inner, 1.0, 4.0, 1, true);
    MbTrimmedCurve3D& o = static_cast<MbTrimmedCurve3D&>(*outer);
    EXPECT_EQ(&o.GetBasisCurve(), helix);
    EXPECT_EQ(helix->GetUseCount(), 2);
    EXPECT_EQ(inner->GetUseCount(), 0); // the piece given stays the caller's
    EXPECT_NEAR(o.GetTrim1(), 7.0, kEps);
    EXPECT_NEAR(o.GetTrim2(), 4.0, kEps);
    EXPECT_EQ(o.GetSense(), -1);
    for (double t : {0.0, 1.5, 3.0}) ExpectSame(At(o, t), At(*helix, 7.0 - t));

    // Without `same` the outer piece holds a copy of the inner basis and leaves the piece given.
    MbTrimmedCurve3D copy(*inner, 4.0, 1.0, -1, false);
    EXPECT_NE(&copy.GetBasisCurve(), helix);
    EXPECT_EQ(inner->GetUseCount(), 0);
    EXPECT_EQ(helix->GetUseCount(), 2);
    EXPECT_NEAR(copy.GetTrim1(), 4.0, kEps);
    EXPECT_NEAR(copy.GetTrim2(), 7.0, kEps);
    EXPECT_EQ(copy.GetSense(), 1);
    EXPECT_EQ(CountedHelix::live, 2);
    delete outer; // the helix stays with the inner piece
    EXPECT_EQ(helix->GetUseCount(), 1);
    EXPECT_EQ(CountedHelix::live, 2);
    delete inner; // and goes with it
    EXPECT_EQ(CountedHelix::live, 1);
  }
  EXPECT_EQ(CountedHelix::live, 0);

  // A chain of wrappings, each intermediate released by its owner once the next is built: only the
  // last piece holds the basis (LeakSanitizer and AddressSanitizer watch).
  MbCurve3D* c = new MbTrimmedCurve3D(*new CountedHelix(), 1.0, 9.0, 1, true);
  for (int i = 0; i < 5; ++i) {
    MbCurve3D* next = new MbTrimmedCurve3D(*c, 0.5, c->GetTMax() - 0.5, 1, true);
    EXPECT_EQ(c->GetUseCount(), 0);
    EXPECT_EQ(next->GetBasisCurve().GetUseCount(), 2);
    delete c;
    c = next;
  }
  EXPECT_NEAR(c->GetTMax(), 3.0, kEps);
  EXPECT_EQ(c->GetBasisCurve().GetUseCount(), 1);
  ExpectSame(At(*c, 0.0), At(CountedHelix(), 3.5));
  delete c;
  EXPECT_EQ(CountedHelix::live, 0);
}

// A trimmed curve of a caller's trimmed curve on a segment: deleting the outer and then the
// intermediate (the caller's own, use count 0) frees each once.
TEST(TrimmedCurve3D, TheCallersIntermediateIsNeverHeld) {
  auto* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
  auto* mid = new MbTrimmedCurve3D(*seg, 2, 8, 1, true);
  auto* out = new MbTrimmedCurve3D(*mid, 1, 3, 1, true);
  EXPECT_EQ(mid->GetUseCount(), 0);
  EXPECT_EQ(seg->GetUseCount(), 2);
  EXPECT_EQ(&out->GetBasisCurve(), seg);
  delete out;
  EXPECT_EQ(seg->GetUseCount(), 1);
  delete mid; // frees the segment
  // The same inside the segment's range [0, 1]: the outer piece runs over the composed trims.
  seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
  mid = new MbTrimmedCurve3D(*seg, 0.2, 0.8, 1, true);
  out = new MbTrimmedCurve3D(*mid, 0.1, 0.3, 1, true);
  EXPECT_EQ(mid->GetUseCount(), 0);
  delete mid; // the caller's: the outer piece keeps the segment
  EXPECT_EQ(seg->GetUseCount(), 1);
  ExpectSame(At(*out, 0.0), MbCartPoint3D(3, 0, 0));
  ExpectSame(At(*out, 0.2), MbCartPoint3D(5, 0, 0));
  delete out;
  // An intermediate on the stack is left alone too (deleting it would free a stack object).
  auto* line = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
  MbTrimmedCurve3D onStack(*line, 0.2, 0.8, 1, true);
  {
    MbTrimmedCurve3D r(onStack, 0.3, 0.1, -1, true);
    EXPECT_EQ(line->GetUseCount(), 2);
  }
  EXPECT_EQ(onStack.GetUseCount(), 0);
  EXPECT_EQ(line->GetUseCount(), 1);
}

TEST(TrimmedCurve3D, BuiltFromTwoPointsOnTheBasis) {
  TestHelix3D helix(1.0, 0.4, 0.0, 10.0);
  MbTrimmedCurve3D c(helix, At(helix, 2.0), At(helix, 7.0));
  EXPECT_NE(&c.GetBasisCurve(), &helix); // always a copy
  EXPECT_EQ(helix.GetUseCount(), 0);
  EXPECT_NEAR(c.GetTrim1(), 2.0, Math3D::metricRegion);
  EXPECT_NEAR(c.GetTrim2(), 7.0, Math3D::metricRegion);
  // Points given against the basis run against the sense +1 and leave the empty piece.
  MbTrimmedCurve3D back(helix, At(helix, 7.0), At(helix, 2.0));
  EXPECT_EQ(back.GetTMax(), 0.0);
  // On a trimmed basis the parameters and the sense are taken over.
  MbTrimmedCurve3D piece(helix, 8.0, 1.0, -1, false);
  MbTrimmedCurve3D sub(piece, At(helix, 6.0), At(helix, 3.0));
  EXPECT_NEAR(sub.GetTrim1(), 6.0, Math3D::metricRegion);
  EXPECT_NEAR(sub.GetTrim2(), 3.0, Math3D::metricRegion);
  EXPECT_EQ(sub.GetSense(), -1);
}

TEST(TrimmedCurve3D, SharedBasisChangesForEveryHolder) {
  MbLine3D* line = new MbLine3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0));
  MbTrimmedCurve3D a(*line, 1.0, 3.0, 1, true), b(*line, 5.0, 2.0, -1, true);
  EXPECT_EQ(line->GetUseCount(), 2);
  a.Move(MbVector3D(0, 0, 4));
  curve3d_test::ExpectXYZ(At(b, 0.0), 5.0, 0.0, 4.0);
  // Scaling a line basis scales its parameter: the trims follow.
  double f = 0.0;
  EXPECT_TRUE(a.Scale(2, 2, 2, f));
  EXPECT_EQ(f, 2.0);
  EXPECT_NEAR(a.GetTrim1(), 2.0, kEps);
  EXPECT_NEAR(a.GetTrim2(), 6.0, kEps);
  curve3d_test::ExpectXYZ(At(a, 0.0), 2.0, 0.0, 8.0);
  curve3d_test::ExpectXYZ(At(a, a.GetTMax()), 6.0, 0.0, 8.0);
  // A basis whose Scale reports false leaves the trims.
  MbTrimmedCurve3D seg(*new MbLineSegment3D(MbCartPoint3D(), MbCartPoint3D(1, 0, 0)), 0.2, 0.6, 1, true);
  EXPECT_FALSE(seg.Scale(3, 3, 3, f));
  EXPECT_NEAR(seg.GetTrim1(), 0.2, kEps);
  curve3d_test::ExpectXYZ(At(seg, 0.0), 0.6, 0.0, 0.0);
  MbMatrix3D m;
  m.Move(1, 2, 3);
  seg.Transform(m);
  curve3d_test::ExpectXYZ(At(seg, 0.0), 1.6, 2.0, 3.0);
  EXPECT_TRUE(seg.IsStraight());
  EXPECT_TRUE(seg.IsPlanar());
}

TEST(TrimmedCurve3D, SetBasisCurveRefusesItself) {
  MbTrimmedCurve3D* c = new MbTrimmedCurve3D(*new TestHelix3D(1.0, 0.3, 0.0, 10.0), 2.0, 5.0, 1, true);
  MbReparamCurve3D around(*c, 0.0, 1.0); // holds c, and frees it at the end
  EXPECT_FALSE(c->SetBasisCurve(*c));
  EXPECT_FALSE(c->SetBasisCurve(around));
  EXPECT_TRUE(c->SetBasisCurve(c->GetBasisCurve()));
  TestHelix3D* other = new TestHelix3D(2.0, 0.0, 0.0, 10.0);
  EXPECT_TRUE(c->SetBasisCurve(*other));
  EXPECT_EQ(other->GetUseCount(), 1);
  EXPECT_NEAR(c->GetTrim1(), 2.0, kEps); // the parameters stay
  curve3d_test::ExpectXYZ(At(*c, 0.0), 2.0 * std::cos(2.0), 2.0 * std::sin(2.0), 0.0, kEps);
}

TEST(TrimmedCurve3D, SameEqualAndPiecesOfIt) {
  TestHelix3D helix(1.0, 0.3, 0.0, 10.0);
  MbTrimmedCurve3D a(helix, 2.0, 6.0, 1, false), b(helix, 2.0, 6.0, 1, false), c(helix, 6.0, 2.0, -1, false);
  EXPECT_TRUE(a.IsSame(b));
  EXPECT_FALSE(a.IsSame(c));
  EXPECT_TRUE(a.IsEqual(c));
  EXPECT_FALSE(a.IsEqual(helix));
  EXPECT_TRUE(c.SetEqual(a));
  EXPECT_TRUE(c.IsSame(a));
  EXPECT_FALSE(c.SetEqual(helix));
  MbTrimmedCurve3D onLine(*new MbLine3D(), 0.0, 1.0, 1, true);
  EXPECT_FALSE(onLine.IsEqual(a));
  EXPECT_FALSE(onLine.SetEqual(a));
  EXPECT_NEAR(onLine.GetTrim2(), 1.0, kEps);

  std::unique_ptr<MbTrimmedCurve3D> dup(a.Duplicate());
  EXPECT_TRUE(dup->IsSame(a));
  EXPECT_NE(&dup->GetBasisCurve(), &a.GetBasisCurve());
  // A piece of the piece, between own parameters, over a copy of the basis.
  for (int s : {1, 0, -1}) {
    std::unique_ptr<MbCurve3D> sub(c.Trimmed(s > 0 ? 1.0 : 3.0, s > 0 ? 3.0 : 1.0, s));
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->IsA(), gt_TrimmedCurve3D);
    EXPECT_NE(&sub->GetBasisCurve(), &c.GetBasisCurve());
    EXPECT_NEAR(sub->GetTMax(), 2.0, kEps);
    ExpectSame(At(*sub, 0.0), At(c, s > 0 ? 1.0 : 3.0));
    ExpectSame(At(*sub, 2.0), At(c, s > 0 ? 3.0 : 1.0));
  }
}

// ---- the default trimming of the curve interface -------------------------------------------

TEST(TrimmedCurve3D, DefaultTrimmingOfAHelix) {
  const TestHelix3D helix(1.0, 0.4, 0.0, 10.0);
  struct Case {
    const char* what;
    double t1, t2;
    int sense;
    int kind;          // of the result
    double start, end; // helix parameters of its ends
  };
  const Case cases[] = {
      {"piece", 2.0, 8.0, 1, gt_TrimmedCurve3D, 2.0, 8.0},
      {"piece backwards", 8.0, 2.0, -1, gt_TrimmedCurve3D, 8.0, 2.0},
      {"piece backwards, sense 0", 8.0, 2.0, 0, gt_TrimmedCurve3D, 8.0, 2.0},
      {"clamped piece", -3.0, 4.0, 1, gt_TrimmedCurve3D, 0.0, 4.0},
      {"degenerate", 3.0, 3.0, 1, gt_LineSegment3D, 3.0, 3.0},
      {"against the sense", 8.0, 2.0, 1, gt_LineSegment3D, 8.0, 2.0},
      {"whole", -1.0, 12.0, 1, tc_Helix3D, 0.0, 10.0},
      {"whole backwards", 12.0, -1.0, -1, tc_Helix3D, 10.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MbCurve3D> piece(helix.Trimmed(c.t1, c.t2, c.sense));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->IsA(), c.kind);
    EXPECT_EQ(piece->GetUseCount(), 0);
    EXPECT_NE(&piece->GetBasisCurve(), &helix);
    ExpectSame(piece->GetLimitPoint(1), At(helix, c.start));
    ExpectSame(piece->GetLimitPoint(2), At(helix, c.end));
    if (c.kind == gt_TrimmedCurve3D) {
      const double mid = 0.5 * piece->GetTMax();
      ExpectSame(At(*piece, mid), At(helix, 0.5 * (c.start + c.end)));
    }
  }
}

TEST(TrimmedCurve3D, DefaultTrimmingOfAClosedCurve) {
  const TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  // Across the seam.
  std::unique_ptr<MbCurve3D> seam(circle.Trimmed(5.5, 0.5, 1));
  ASSERT_NE(seam, nullptr);
  ASSERT_EQ(seam->IsA(), gt_TrimmedCurve3D);
  EXPECT_NEAR(seam->GetTMax(), 0.5 + 2 * kPi - 5.5, kEps);
  ExpectSame(At(*seam, 0.5), At(circle, 6.0));
  // A whole loop from another start.
  std::unique_ptr<MbCurve3D> loop(circle.Trimmed(1.0, 1.0 + 2 * kPi, 1));
  ASSERT_NE(loop, nullptr);
  ASSERT_EQ(loop->IsA(), gt_TrimmedCurve3D);
  EXPECT_TRUE(loop->IsClosed());
  ExpectSame(loop->GetLimitPoint(1), At(circle, 1.0));
  // The whole loop from the start, backwards: a reversed duplicate.
  std::unique_ptr<MbCurve3D> back(circle.Trimmed(0.0, 2 * kPi, -1));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->IsA(), tc_Helix3D);
  ExpectSame(At(*back, 1.0), At(circle, 2 * kPi - 1.0));
}

// ---- projection and breaks ------------------------------------------------------------------

TEST(TrimmedCurve3D, NearestPointMatchesDenseSampling) {
  std::mt19937 gen(14);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  MbTrimmedCurve3D pieces[] = {
      MbTrimmedCurve3D(*new TestHelix3D(1.0, 0.3, 0.0, 10.0), 8.5, 1.5, -1, true),
      MbTrimmedCurve3D(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 5.0, 1.0, 1, true),
  };
  for (MbTrimmedCurve3D& c : pieces) {
    const double L = c.GetTMax();
    for (int trial = 0; trial < 25; ++trial) {
      MbCartPoint3D p(u(gen), u(gen), u(gen) + 1.5);
      double t = 0.0;
      bool found = c.NearPointProjection(p, t, false);
      double tb = 0.0;
      EXPECT_EQ(found, c.GetBasisCurve().NearPointProjection(p, tb, false)) << trial;
      if (!found) continue;
      EXPECT_TRUE(t >= 0.0 && t <= L) << t;
      double best = 1e300;
      const int n = 4000;
      for (int i = 0; i <= n; ++i) best = std::min(best, At(c, L * i / n).DistanceToPoint(p));
      EXPECT_LE(At(c, t).DistanceToPoint(p), best + kEps) << trial;
    }
  }
  // The basis's nearest point lies on the next turn, off the piece; the piece's own nearest point
  // is a foot on the turn before, nearer than either end.
  MbTrimmedCurve3D turns(*new TestHelix3D(1.0, 0.05, 0.0, 20.0), 2.0, 12.0, 1, true);
  const MbCartPoint3D q(1.3 * std::cos(15.0), 1.3 * std::sin(15.0), 0.75);
  double tq = 0.0;
  ASSERT_TRUE(turns.NearPointProjection(q, tq, false));
  double best = 1e300;
  for (int i = 0; i <= 10000; ++i) best = std::min(best, At(turns, 10.0 * i / 10000).DistanceToPoint(q));
  EXPECT_LE(At(turns, tq).DistanceToPoint(q), best + kEps);
  EXPECT_LT(best, std::min(At(turns, 0.0).DistanceToPoint(q), At(turns, 10.0).DistanceToPoint(q)));

  // With extension the foot may lie beyond the ends; without, the nearer end is taken.
  MbTrimmedCurve3D onLine(*new MbLine3D(MbCartPoint3D(), MbVector3D(1, 0, 0)), 5.0, 2.0, -1, true);
  double t = 0.0;
  EXPECT_TRUE(onLine.NearPointProjection(MbCartPoint3D(10, 1, 0), t, true));
  EXPECT_NEAR(t, -5.0, kEps);
  EXPECT_TRUE(onLine.NearPointProjection(MbCartPoint3D(10, 1, 0), t, false));
  EXPECT_EQ(t, 0.0);
  EXPECT_TRUE(onLine.NearPointProjection(MbCartPoint3D(-10, 1, 0), t, false));
  EXPECT_NEAR(t, 3.0, kEps);
}

TEST(TrimmedCurve3D, ProjectionsAscendWithTheEnds) {
  // A helix piece over several turns: a point near the axis has a foot on every turn.
  MbTrimmedCurve3D c(*new TestHelix3D(1.0, 0.1, 0.0, 30.0), 28.0, 3.0, -1, true);
  const double L = c.GetTMax();
  const MbCartPoint3D p(0.3, 0.2, 1.5);
  SArray<double> params;
  params.Add(-7.0);
  c.PointProjection(p, params, false);
  ASSERT_GE(params.Count(), 4u);
  EXPECT_EQ(params[0], -7.0);
  EXPECT_EQ(params[1], 0.0);
  EXPECT_EQ(params[params.Count() - 1], L);
  for (unsigned i = 2; i < params.Count(); ++i) EXPECT_GT(params[i], params[i - 1] + Math3D::paramEpsilon);
  // Every local minimum of the distance inside the piece (dense sampling) is among them.
  const int n = 30000;
  std::vector<double> d(n + 1);
  for (int i = 0; i <= n; ++i) d[i] = At(c, L * i / n).DistanceToPoint(p);
  for (int i = 1; i < n; ++i) {
    if (!(d[i] < d[i - 1] && d[i] <= d[i + 1])) continue;
    double s = L * i / n, nearest = 1e300;
    for (unsigned k = 1; k < params.Count(); ++k) nearest = std::min(nearest, std::fabs(params[k] - s));
    EXPECT_LT(nearest, 2 * L / n) << s;
  }
  // The feet in between are stationary points of the distance.
  for (unsigned k = 2; k + 1 < params.Count(); ++k) {
    MbVector3D dd;
    c._FirstDer(params[k], dd);
    EXPECT_NEAR((At(c, params[k]) - p) * dd, 0.0, Math3D::metricRegion) << params[k];
  }
  // A value held before that equals a basis parameter of a foot does not hide that foot.
  SArray<double> held;
  held.Add(28.0 - params[3]);
  c.PointProjection(p, held, false);
  ASSERT_EQ(held.Count(), params.Count());
  EXPECT_EQ(held[3], params[3]);

  // A closed piece takes the extension: the ends are no feet of their own.
  MbTrimmedCurve3D loop(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 1.0, 1.0, 1, true);
  SArray<double> feet;
  loop.PointProjection(MbCartPoint3D(2, 0, 0), feet, false);
  ASSERT_EQ(feet.Count(), 2u);
  EXPECT_NEAR(feet[0], kPi - 1.0, Math3D::metricRegion);
  EXPECT_NEAR(feet[1], 2 * kPi - 1.0, Math3D::metricRegion);
}

TEST(TrimmedCurve3D, BreaksOfTheBasisMapped) {
  struct Case {
    double t1, t2;
    int sense;
    std::vector<double> params;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {2.0, 8.0, 1, {-1.0, 2.0, 7.0}, {1, 3, 2}},
      {8.0, 2.0, -1, {-1.0, 4.0, 7.0}, {2, 3, 1}}, // 8 - 9, 8 - 4, 8 - 1, ascending
  };
  for (const Case& k : cases) {
    MbTrimmedCurve3D c(*NewBrokenHelix(true), k.t1, k.t2, k.sense, true);
    MbBreakInfo info;
    ASSERT_TRUE(c.GetBreakInfo(info));
    ASSERT_EQ(info.Count(), k.params.size());
    for (unsigned i = 0; i < info.Count(); ++i) {
      EXPECT_NEAR(info.Param(i), k.params[i], kEps);
      EXPECT_EQ(info.Kind(i), k.kinds[i]);
    }
    EXPECT_FALSE(info.closed);
  }
  MbTrimmedCurve3D refused(*NewBrokenHelix(false), 2.0, 8.0, 1, true);
  MbBreakInfo info;
  EXPECT_FALSE(refused.GetBreakInfo(info));
  // A closed basis reports its closedness and period through the piece.
  MbTrimmedCurve3D loop(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 1.0, 1.0, 1, true);
  ASSERT_TRUE(loop.GetBreakInfo(info));
  EXPECT_TRUE(info.closed);
  EXPECT_NEAR(info.period, 2 * kPi, kEps);
  EXPECT_EQ(info.Count(), 0u);
}

// ---- maps into a plane -----------------------------------------------------------------------

TEST(TrimmedCurve3D, MapsThePieceOfTheBasis) {
  MbPlacement3D pl(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    MbTrimmedCurve3D c(*new MbLine3D(MbCartPoint3D(0, 1, 2), MbVector3D(1, 0, 0)), sense > 0 ? 2.0 : 5.0,
                       sense > 0 ? 5.0 : 2.0, sense, true);
    std::unique_ptr<MbCurve2D> map(c.GetMap(pl, 0.1, nullptr));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->IsA(), mt_LineSeg);
    MbCartPoint a = map->GetLimitPoint(1), b = map->GetLimitPoint(2);
    EXPECT_NEAR(a.x, At(c, 0.0).x, kEps);
    EXPECT_NEAR(a.y, 1.0, kEps);
    EXPECT_NEAR(b.x, At(c, 3.0).x, kEps);
    // An own range is checked and mapped.
    MbCartPoint range(1.0, 2.0);
    std::unique_ptr<MbCurve2D> part(c.GetMap(pl, 0.1, &range));
    ASSERT_NE(part, nullptr);
    EXPECT_NEAR(part->GetLimitPoint(1).x, At(c, 1.0).x, kEps);
    EXPECT_NEAR(part->GetLimitPoint(2).x, At(c, 2.0).x, kEps);
    MbCartPoint wide(-1.0, 9.0);
    std::unique_ptr<MbCurve2D> clamped(c.GetMap(pl, 0.1, &wide));
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(wide.x, 0.0);
    EXPECT_NEAR(wide.y, 3.0, kEps);
    MbCartPoint reversed(2.0, 1.0);
    EXPECT_EQ(std::unique_ptr<MbCurve2D>(c.GetMap(pl, 0.1, &reversed)), nullptr);
  }
  // A piece of a line along the placement's normal has no map.
  MbTrimmedCurve3D up(*new MbLine3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), 0.0, 1.0, 1, true);
  EXPECT_EQ(std::unique_ptr<MbCurve2D>(up.GetMap(pl, 0.1, nullptr)), nullptr);
}

// ---- stream ----------------------------------------------------------------------------------

TEST(TrimmedCurve3D, StreamKeepsASharedBasisShared) {
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 0, 0));
  MbTrimmedCurve3D a(*seg, 0.1, 0.5, 1, true), b(*seg, 0.9, 0.2, -1, true);
  // A piece of a reparametrised line travels with its nested basis.
  MbTrimmedCurve3D c(
      *new MbReparamCurve3D(*new MbLine3D(MbCartPoint3D(1, 1, 1), MbVector3D(0, 1, 0)), 0.0, 10.0), 2.0, 7.0,
      1, true);
  uint32_t error = 0;
  std::vector<TapeBase*> back = stream3d_test::RoundTrip({&a, &b, &c}, &error);
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  std::unique_ptr<TapeBase> ra(back[0]), rb(back[1]), rc(back[2]);
  MbTrimmedCurve3D* ta = dynamic_cast<MbTrimmedCurve3D*>(ra.get());
  MbTrimmedCurve3D* tb = dynamic_cast<MbTrimmedCurve3D*>(rb.get());
  MbTrimmedCurve3D* tc = dynamic_cast<MbTrimmedCurve3D*>(rc.get());
  ASSERT_TRUE(ta != nullptr && tb != nullptr && tc != nullptr);
  EXPECT_EQ(&ta->GetBasisCurve(), &tb->GetBasisCurve());
  EXPECT_EQ(ta->GetBasisCurve().GetUseCount(), 2);
  EXPECT_TRUE(ta->IsSame(a));
  EXPECT_TRUE(tb->IsSame(b));
  EXPECT_TRUE(tc->IsSame(c));
  EXPECT_EQ(tb->GetTrim1(), b.GetTrim1());
  EXPECT_EQ(tb->GetSense(), -1);
  ExpectSame(At(*tc, 1.0), At(c, 1.0), 0.0);
}

TEST(TrimmedCurve3D, StreamRecordWithoutItsBasisKeepsAStandIn) {
  const MbLine3D line;
  struct Case {
    const char* what;
    const MbCurve3D* basis;
    double t1, t2;
  };
  const Case cases[] = {{"null basis", nullptr, 0.0, 1.0}, {"trims not finite", &line, kNaN, kInf}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    writer w;
    w.BeginRecord("MbTrimmedCurve3D");
    w.writeObjectPointer(k.basis);
    w << k.t1 << k.t2 << int32_t(7);
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    MbTrimmedCurve3D* c = dynamic_cast<MbTrimmedCurve3D*>(got.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
    EXPECT_EQ(c->GetBasisCurve().IsA(), k.basis == nullptr ? gt_LineSegment3D : gt_Line3D);
    EXPECT_TRUE(std::isfinite(c->GetTrim1()) && std::isfinite(c->GetTrim2()));
    MbCartPoint3D p;
    c->_PointOn(0.5 * c->GetTMax(), p);
    EXPECT_TRUE(std::isfinite(p.x));
    MbCube box;
    c->AddYourGabaritTo(box);
  }
}

TEST(TrimmedCurve3D, StreamRefusesAnObjectThatIsNoCurve) {
  stream3d_test::StrayObject stray;
  stray.value = 5;
  stray.SetFlag(1); // shared: the second reference is a back reference
  for (const char* kind : {"MbTrimmedCurve3D", "MbReparamCurve3D"}) {
    for (bool takeAgain : {false, true}) {
      SCOPED_TRACE(std::string(kind) + (takeAgain ? " taken again" : " alone"));
      writer w;
      w.BeginRecord(kind);
      w.writeObjectPointer(&stray);
      w << 0.0 << 1.0;
      if (std::string(kind) == "MbTrimmedCurve3D") w << int32_t(1);
      w.EndRecord();
      w.writeObjectPointer(&stray);
      ASSERT_TRUE(w.Good());
      const int strays = stream3d_test::StrayObject::live;
      std::unique_ptr<TapeBase> kept;
      {
        reader r(w.Bytes().data(), w.Bytes().size());
        std::unique_ptr<TapeBase> got(r.readObjectPointer());
        MbCurve3D* curve = dynamic_cast<MbCurve3D*>(got.get());
        ASSERT_NE(curve, nullptr);
        EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
        EXPECT_EQ(curve->GetBasisCurve().IsA(), gt_LineSegment3D); // the stand-in
        MbCartPoint3D p;
        curve->_PointOn(0.5, p);
        EXPECT_TRUE(std::isfinite(p.x));
        if (takeAgain) kept.reset(r.readObjectPointer());
      }
      EXPECT_EQ(stream3d_test::StrayObject::live, strays + (takeAgain ? 1 : 0)); // freed unless kept
      if (takeAgain) {
        EXPECT_NE(dynamic_cast<stream3d_test::StrayObject*>(kept.get()), nullptr);
      }
    }
  }
}

TEST(TrimmedCurve3D, TruncatedStreamsNeverCrash) {
  MbTrimmedCurve3D c(
      *new MbReparamCurve3D(*new MbLineSegment3D(MbCartPoint3D(), MbCartPoint3D(1, 2, 3)), 0, 5), 1.0, 4.0, 1,
      true);
  writer w;
  w.writeObjectPointer(&c);
  const std::vector<uint8_t>& bytes = w.Bytes();
  for (size_t n = 0; n < bytes.size(); ++n) {
    reader r(bytes.data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (MbCurve3D* curve = dynamic_cast<MbCurve3D*>(got.get())) {
      MbCartPoint3D p;
      curve->_PointOn(0.5 * (curve->GetTMin() + curve->GetTMax()), p);
      MbCube box;
      curve->AddYourGabaritTo(box);
      EXPECT_TRUE(std::isfinite(curve->GetTMax()));
    }
    EXPECT_FALSE(r.Good()) << n;
  }
}
