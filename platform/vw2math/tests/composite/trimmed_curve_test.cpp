// Wrapper kinds: MbTrimmedCurve, MbLenTrimmedCurve, MbReparamCurve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/detail/break_lookup.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "testkit/expect.h"

using namespace testkit;

namespace {

// A held curve: a new object given to the wrapper, which then owns it by its use count.
MbCircle* NewCircle() { return new MbCircle(MbCartPoint(0, 0), 1.0); }
MbLineSegment* NewSegment10() { return new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0)); }

} // namespace

TEST(TrimmedCurve, InitParamOnAClosedBasis) {
  const double P = Math::PI2;
  struct Case {
    double t1, t2;
    int sense;
    double trim1, trim2;
  } cases[] = {
      {5.5, 0.5, 1, 5.5, 0.5 + P},                                // across the seam
      {1.0, 1.0, 1, 1.0, 1.0 + P},                                // a whole loop
      {1.0, 1.0, -1, 1.0, 1.0 - P}, {-1.0, 8.0, 1, P - 1.0, 8.0}, // ends wrapped into the range first
      {0.5, 5.5, -1, 0.5, 5.5 - P}, {2.0, 1.0, -1, 2.0, 1.0},
  };
  for (const Case& c : cases) {
    MbTrimmedCurve t(*NewCircle(), c.t1, c.t2, c.sense);
    EXPECT_NEAR(t.GetTrim1(), c.trim1, 1e-12) << c.t1 << " " << c.t2;
    EXPECT_NEAR(t.GetTrim2(), c.trim2, 1e-12) << c.t1 << " " << c.t2;
    EXPECT_EQ(t.GetSense(), c.trim2 > c.trim1 ? 1 : -1);
  }
  MbTrimmedCurve loop(*NewCircle(), 1.0, 1.0, 1);
  EXPECT_TRUE(loop.IsClosed());
  // A whole loop wraps its own parameter: L + 1 is 1.
  double t = loop.GetTMax() + 1.0;
  MbCartPoint p;
  loop.PointOn(t, p);
  EXPECT_NEAR(t, 1.0, 1e-12);
  ExpectPoint(p, std::cos(2.0), std::sin(2.0), 1e-12);
}

TEST(TrimmedCurve, InitParamOnAnOpenBasis) {
  struct Case {
    double t1, t2;
    int sense;
    double trim1, trim2;
  } cases[] = {
      {0.2, 0.8, 1, 0.2, 0.8},  {0.8, 0.2, -1, 0.8, 0.2},
      {0.2, 0.8, -1, 0.8, 0.2}, // ends exchanged to follow the sense
      {-0.5, 1.5, 1, 0.0, 1.0}, // clamped into the range
      {1e-9, 1.0, 1, 0.0, 1.0}, // snapped onto the end
  };
  for (const Case& c : cases) {
    MbTrimmedCurve t(*NewSegment10(), c.t1, c.t2, c.sense);
    EXPECT_NEAR(t.GetTrim1(), c.trim1, 1e-15) << c.t1 << " " << c.t2 << " " << c.sense;
    EXPECT_NEAR(t.GetTrim2(), c.trim2, 1e-15) << c.t1 << " " << c.t2 << " " << c.sense;
  }
  MbTrimmedCurve t(*NewSegment10(), 0.2, 0.8, 1);
  EXPECT_FALSE(t.IsClosed());
  double u = -1.0;
  MbCartPoint p;
  t.PointOn(u, p);
  EXPECT_EQ(u, 0.0);
  ExpectPoint(p, 2, 0);
}

TEST(TrimmedCurve, ParameterMappingsRoundTrip) {
  MbTrimmedCurve seam(*NewCircle(), 5.5, 0.5, 1);
  MbTrimmedCurve back(*NewCircle(), 2.0, 0.5, -1);
  MbTrimmedCurve open(*NewSegment10(), 0.9, 0.1, -1);
  for (const MbTrimmedCurve* c : {&seam, &back, &open}) {
    for (int i = 0; i <= 10; ++i) {
      double t = c->GetTMax() * i / 10, u = t;
      c->ParameterFrom(u);
      // The basis point at the basis parameter is the curve's point.
      MbCartPoint a = At(*c, t), b = At(c->GetBasisCurve(), u);
      ExpectPoint(a, b.x, b.y, 1e-12);
      c->ParameterInto(u);
      EXPECT_NEAR(u, t, 1e-12) << i;
    }
  }
}

TEST(TrimmedCurve, SenseAndDerivatives) {
  MbTrimmedCurve back(*NewCircle(), 2.0, 0.5, -1);
  MbVector d, b;
  back._FirstDer(0.5, d);
  back.GetBasisCurve()._FirstDer(1.5, b);
  EXPECT_NEAR(d.x, -b.x, 1e-12);
  back._SecondDer(0.5, d);
  back.GetBasisCurve()._SecondDer(1.5, b);
  EXPECT_NEAR(d.x, b.x, 1e-12);
  ExpectExtendingDerivativesOver(back);
  ExpectFormsAgree(back);
  // Inverse runs the same points the other way.
  MbTrimmedCurve inv(back);
  inv.Inverse();
  for (double t : {0.0, 0.4, 1.5}) {
    MbCartPoint p = At(back, t), q = At(inv, back.GetTMax() - t);
    ExpectPoint(q, p.x, p.y, 1e-12);
  }
}

TEST(TrimmedCurve, OnATrimmedCurveSharesTheInnerBasis) {
  MbCircle* circle = NewCircle();
  // inner shares the basis of the piece it is given and leaves the piece to its owner.
  MbTrimmedCurve outer(*circle, 1.0, 3.0, 1);
  MbTrimmedCurve inner(outer, 1.5, 0.5, -1);
  EXPECT_EQ(outer.GetUseCount(), 0);
  EXPECT_EQ(&inner.GetBasisCurve(), circle);
  EXPECT_EQ(circle->GetUseCount(), 2);
  EXPECT_NEAR(inner.GetTrim1(), 2.5, 1e-12);
  EXPECT_NEAR(inner.GetTrim2(), 1.5, 1e-12);
  EXPECT_EQ(inner.GetSense(), -1);
  // Duplicates deep-copy it.
  std::unique_ptr<MbCurve2D> d(inner.Duplicate());
  EXPECT_NE(&d->GetBasisCurve(), circle);
  EXPECT_EQ(circle->GetUseCount(), 2);
  EXPECT_TRUE(d->IsSame(inner));
}

TEST(TrimmedCurve, PiecesAreTrimmedCurvesOnTheBasis) {
  MbTrimmedCurve seam(*NewCircle(), 5.5, 0.5, 1);
  std::unique_ptr<MbCurve2D> piece(seam.Trimmed(0.2, 1.0, 1));
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->IsA(), mt_TrimmedCurve);
  EXPECT_NEAR(piece->GetTMax(), 0.8, 1e-12);
  MbCartPoint a = At(*piece, 0.0), b = At(seam, 0.2);
  ExpectPoint(a, b.x, b.y, 1e-12);
  EXPECT_EQ(seam.Trimmed(0.5, 0.5, 1), nullptr);
}

TEST(TrimmedCurve, ProjectionStaysInThePiece) {
  MbTrimmedCurve seam(*NewCircle(), 5.5, 0.5, 1);
  double t = 0;
  EXPECT_TRUE(seam.NearPointProjection(At(seam, 0.9), t, false));
  EXPECT_NEAR(t, 0.9, 1e-9);
  // A foot outside the piece becomes the nearer end.
  EXPECT_TRUE(seam.NearPointProjection(MbCartPoint(std::cos(3.0), std::sin(3.0)), t, false));
  EXPECT_TRUE(t == 0.0 || t == seam.GetTMax());
}

TEST(TrimmedCurve, LengthOnAUnitCircleIsTheRange) {
  MbTrimmedCurve seam(*NewCircle(), 5.5, 0.5, 1);
  EXPECT_NEAR(seam.GetMetricLength(), seam.GetTMax(), 1e-9);
  EXPECT_NEAR(seam.GetMetricLength(), 0.5 + Math::PI2 - 5.5, 1e-9);
}

TEST(LenTrimmedCurve, CachesBoxAndLengthUntilChanged) {
  MbLenTrimmedCurve c(*NewCircle(), 0.0, M_PI, 1);
  EXPECT_EQ(c.IsA(), mt_TrimmedCurve);
  EXPECT_NEAR(c.GetMetricLength(), M_PI, 1e-9);
  MbRect r;
  c.AddYourGabaritTo(r);
  EXPECT_NEAR(r.top, 1.0, 1e-9);
  EXPECT_NEAR(r.bottom, 0.0, 1e-9);
  c.Move(MbVector(0, 2));
  MbRect s;
  c.AddYourGabaritTo(s);
  EXPECT_NEAR(s.top, 3.0, 1e-9);
  double k = 0;
  c.Scale(2, 2, k);
  EXPECT_NEAR(c.GetMetricLength(), 2 * M_PI, 1e-8);
}

TEST(ReparamCurve, MapsTheBasisRangeLinearly) {
  // Basis on [0, 1] over [10, 20].
  MbReparamCurve r(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 2)), 20, 10);
  EXPECT_EQ(r.IsA(), mt_ReparamCurve);
  EXPECT_EQ(r.GetTMin(), 10.0);
  EXPECT_NEAR(r.GetTMax(), 20.0, 1e-12);
  EXPECT_NEAR(r.GetScale(), 0.1, 1e-15);
  ExpectPoint(At(r, 15), 2, 1, 1e-12);
  MbVector d;
  r._FirstDer(15, d);
  EXPECT_NEAR(d.x, 0.4, 1e-12);
  double t = 25;
  MbCartPoint p;
  r.PointOn(t, p);
  EXPECT_NEAR(t, 20.0, 1e-12);
  ExpectExtendingDerivativesOver(r);
}

TEST(ReparamCurve, ProjectionAndStepInTheOwnParameter) {
  MbReparamCurve r(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 2)), 20, 10);
  EXPECT_NEAR(r.PointProjection(MbCartPoint(1, 0.5)), 12.5, 1e-12);
  EXPECT_NEAR(r.Step(12, 0.01), 10.0, 1e-9); // the whole straight basis
}

TEST(ReparamCurve, ChangesOfTheBasisShowThrough) {
  MbLineSegment* seg = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 2));
  MbReparamCurve r(*seg, 20, 10);
  seg->SetPoint2(MbCartPoint(8, 4));
  ExpectPoint(At(r, 15), 4, 2, 1e-12);
}

TEST(ReparamCurve, OfAReparamCurveHoldsTheInnermostBasis) {
  MbLineSegment* seg = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(8, 4));
  // rr holds only the innermost basis: r stays its owner's (here the stack's).
  MbReparamCurve r(*seg, 20, 10);
  {
    MbReparamCurve rr(r, 0, 1);
    EXPECT_EQ(&rr.GetBasisCurve(), seg);
    EXPECT_EQ(r.GetUseCount(), 0);
    EXPECT_EQ(seg->GetUseCount(), 2);
    ExpectPoint(At(rr, 0.5), 4, 2, 1e-12);
  }
  EXPECT_EQ(seg->GetUseCount(), 1);
  ExpectPoint(At(r, 15), 4, 2, 1e-12);
}

TEST(ReparamCurve, ScaleKeepsTheOwnRange) {
  MbCircle* c = NewCircle();
  MbReparamCurve r(*c, 0, 1);
  double before = r.GetTMax(), k = 0;
  EXPECT_FALSE(r.Scale(2, 2, k));
  EXPECT_NEAR(r.GetTMax(), before, 1e-15);
  EXPECT_NEAR(r.GetMetricLength(), 4 * M_PI, 1e-9);
  std::unique_ptr<MbCurve2D> d(r.Duplicate());
  EXPECT_NE(&d->GetBasisCurve(), c);
  EXPECT_TRUE(d->IsSame(r));
}

TEST(ReparamCurve, PieceIsAPieceOfTheBasis) {
  MbReparamCurve r(*NewCircle(), 0, 1);
  std::unique_ptr<MbCurve2D> piece(r.Trimmed(0.25, 0.5, 1));
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->IsA(), mt_Arc);
  ExpectPoint(At(*piece, 0.0), At(r, 0.25), 1e-12);
  ExpectPoint(At(*piece, piece->GetTMax()), At(r, 0.5), 1e-12);
}

TEST(TrimmedCurve, BreakInfoKeepsTheBasisJointsInside) {
  // A contour of three unit segments; the piece from 0.5 to 2.5 passes both joints.
  MbContour* chain = new MbContour();
  chain->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  chain->AddSegment(new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(1, 1)));
  chain->AddSegment(new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(0, 1)));
  MbTrimmedCurve piece(*chain, 2.5, 0.5, -1);
  MbBreakInfo info;
  ASSERT_TRUE(piece.GetBreakInfo(info));
  ASSERT_EQ(info.Count(), 4u);
  EXPECT_NEAR(info.Param(1), 0.5, 1e-12);
  EXPECT_NEAR(info.Param(2), 1.5, 1e-12);
  EXPECT_EQ(info.Kind(1), 1);
  EXPECT_EQ(info.Kind(0), 2);
  MbReparamCurve r(*new MbContour(*chain), 0, 6);
  ASSERT_TRUE(r.GetBreakInfo(info));
  ASSERT_EQ(info.Count(), 4u);
  EXPECT_NEAR(info.Param(1), 2.0, 1e-12);
}

namespace {

// The break list of a piece by the rule written out plainly: every repetition of a basis break that
// falls inside, sorted, each kind looked up again by a walk over the basis's breaks.
MbBreakInfo PlainBreaks(const MbTrimmedCurve& piece) {
  const MbCurve2D& basis = piece.GetBasisCurve();
  MbBreakInfo b;
  const bool has = basis.GetBreakInfo(b);
  const double len = piece.GetTMax(), trim1 = piece.GetTrim1();
  const int sense = piece.GetSense();
  const double per = basis.IsClosed() ? basis.GetTMax() - basis.GetTMin() : 0.0;
  std::vector<double> inside;
  for (unsigned i = 0; has && i < b.Count(); ++i)
    for (int k = -1; k <= (per > 0.0 ? 2 : -1); ++k) {
      const double w = b.Param(i) + k * per, t = sense > 0 ? w - trim1 : trim1 - w;
      if (t > Math::paramRegion && t < len - Math::paramRegion) inside.push_back(t);
    }
  std::sort(inside.begin(), inside.end());
  MbBreakInfo info;
  info.closed = piece.IsClosed();
  info.period = info.closed ? len : 0.0;
  const int32_t endKind = info.closed ? 1 : 2;
  info.Add(0.0, endKind);
  for (double t : inside) {
    int32_t kind = 2;
    const double w = trim1 + sense * t;
    for (unsigned i = 0; i < b.Count(); ++i) {
      double d = w - b.Param(i);
      if (per > 0.0) d -= std::round(d / per) * per;
      if (std::fabs(d) <= Math::paramRegion) {
        kind = b.Kind(i);
        break;
      }
    }
    info.Add(t, kind);
  }
  info.Add(len, endKind);
  return info;
}

} // namespace

// The merged runs and the searched kinds give the plain rule's list, bit for bit, on seeded random
// contours (open and closed, smooth and cornered joints, joints closer than Math::paramRegion) and
// random pieces of either sense, whole loops among them.
TEST(TrimmedCurve, BreakInfoIsThePlainRulesList) {
  std::mt19937 rng(145);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 300; ++round) {
    MbContour* contour = new MbContour();
    const int count = 2 + int(unit(rng) * 40);
    MbCartPoint p(0, 0);
    double heading = 0.0;
    for (int i = 0; i < count; ++i) {
      // Now and then a joint without a turn, or a segment shorter than the region.
      if (unit(rng) > 0.3) heading += unit(rng) * 2.0 - 1.0;
      const double len = unit(rng) < 0.15 ? Math::paramRegion * unit(rng) * 0.9 : 0.1 + unit(rng);
      const MbCartPoint q(p.x + len * std::cos(heading), p.y + len * std::sin(heading));
      contour->AddSegment(new MbLineSegment(p, q));
      p = q;
    }
    if (round % 3 == 0) contour->AddSegment(new MbLineSegment(p, MbCartPoint(0, 0))); // closed
    const double tmin = contour->GetTMin(), tmax = contour->GetTMax(), span = tmax - tmin;
    const double a = tmin + span * (1.4 * unit(rng) - 0.2), b = tmin + span * (1.4 * unit(rng) - 0.2);
    const int sense = unit(rng) < 0.5 ? 1 : -1;
    MbTrimmedCurve piece(*contour, a, round % 7 == 0 ? a : b, sense);
    MbBreakInfo got;
    ASSERT_TRUE(piece.GetBreakInfo(got));
    const MbBreakInfo want = PlainBreaks(piece);
    ASSERT_EQ(got.Count(), want.Count()) << round;
    EXPECT_EQ(got.closed, want.closed) << round;
    EXPECT_EQ(got.period, want.period) << round;
    for (unsigned i = 0; i < want.Count(); ++i) {
      EXPECT_EQ(got.Param(i), want.Param(i)) << round << " " << i;
      EXPECT_EQ(got.Kind(i), want.Kind(i)) << round << " " << i;
    }
  }
}

// The search of a break by parameter gives the walk's first index on seeded random ascending lists
// with clusters and repeats, open and periodic, for parameters near breaks, between them, a period
// or more away, and not finite.
TEST(TrimmedCurve, BreakLookupFindsTheWalksFirstIndex) {
  std::mt19937 rng(1451);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto walk = [](const std::vector<double>& p, double w, double period) {
    for (size_t i = 0; i < p.size(); ++i) {
      double d = w - p[i];
      if (period > 0.0) d -= std::round(d / period) * period;
      if (std::fabs(d) <= Math::paramRegion) return int(i);
    }
    return -1;
  };
  const double r = Math::paramRegion;
  for (int round = 0; round < 400; ++round) {
    const double scale = round % 4 == 0 ? 1e6 : 1.0;
    std::vector<double> p;
    double x = scale * (unit(rng) * 4.0 - 2.0);
    const int n = int(unit(rng) * 30);
    for (int i = 0; i < n; ++i) {
      const double step = unit(rng);
      x += step < 0.2 ? 0.0 : (step < 0.5 ? r * 2.0 * unit(rng) : scale * unit(rng));
      p.push_back(x);
    }
    ASSERT_TRUE(::detail::Ascending(p.data(), unsigned(p.size())));
    const double period = round % 2 == 0 ? 0.0 : (p.empty() ? 1.0 : p.back() - p.front() + r * unit(rng));
    for (int q = 0; q < 40; ++q) {
      double w;
      if (p.empty() || q % 5 == 0)
        w = scale * (unit(rng) * 8.0 - 4.0);
      else
        w = p[size_t(unit(rng) * double(p.size()))] + r * (unit(rng) * 2.4 - 1.2) +
            (q % 3 == 0 ? period * std::floor(unit(rng) * 5.0 - 2.0) : 0.0);
      EXPECT_EQ(::detail::FirstBreakAt(p.data(), unsigned(p.size()), true, w, period), walk(p, w, period))
          << round << " " << q;
    }
    for (double w :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
      EXPECT_EQ(::detail::FirstBreakAt(p.data(), unsigned(p.size()), true, w, period), walk(p, w, period));
  }
  const double unordered[] = {1.0, 0.0, 1.0 + 0.5 * r};
  EXPECT_FALSE(::detail::Ascending(unordered, 3));
  EXPECT_EQ(::detail::FirstBreakAt(unordered, 3, false, 1.0 + r, 0.0), 0);
}

TEST(TrimmedCurve, WrappersOfWrappersLeaveTheIntermediateToItsOwner) {
  // A trimmed piece of a trimmed piece and a reparametrised reparametrised curve take the inner
  // basis and raise only its count: the intermediate (a new curve, use count 0) stays the caller's,
  // who deletes it without freeing the basis under the outer curve (the sanitizers watch).
  MbTrimmedCurve* mid = new MbTrimmedCurve(*NewCircle(), 1.0, 3.0, 1);
  MbTrimmedCurve* piece = new MbLenTrimmedCurve(*mid, 0.5, 1.5, 1);
  EXPECT_EQ(mid->GetUseCount(), 0);
  EXPECT_EQ(piece->GetBasisCurve().GetUseCount(), 2);
  delete mid;
  ExpectPoint(At(*piece, 0.0), std::cos(1.5), std::sin(1.5), 1e-12);
  delete piece;
  MbReparamCurve* inner = new MbReparamCurve(*NewCircle(), 0.0, 1.0);
  MbReparamCurve* re = new MbReparamCurve(*inner, 5.0, 6.0);
  EXPECT_EQ(inner->GetUseCount(), 0);
  delete re; // the circle stays with inner
  ExpectPoint(At(*inner, 0.5), -1.0, 0.0, 1e-12);
  delete inner;
}

// A chain of plain pieces (a piece whose basis is a plain piece, as a stream can make it) whose trims
// leave their basis's range: each level clamps (or wraps, when it is a whole loop) its parameter, and
// the chain gives what that level-by-level rule gives, by the correcting forms and the steps, at
// every depth.
TEST(TrimmedCurve, ChainOfPiecesClampsAsItsLevels) {
  std::mt19937 rng(68);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int leafKind = 0; leafKind < 2; ++leafKind) {
    for (int round = 0; round < 20; ++round) {
      MbCurve2D* leaf = leafKind == 0 ? static_cast<MbCurve2D*>(NewSegment10()) : NewCircle();
      // Over the circle the first level is now and then a whole loop, so that the levels over it wrap.
      const bool loop = leafKind == 1 && round % 3 == 0;
      std::vector<MbTrimmedCurve*> levels;
      levels.push_back(loop ? new MbTrimmedCurve(*leaf, 1.0, 1.0, 1)
                            : new MbTrimmedCurve(*leaf, 0.2, 0.9, 1));
      levels.back()->AddRef();
      ASSERT_EQ(levels.back()->IsClosed(), loop);
      const int depth = 1 + round * 3;
      for (int k = 0; k < depth; ++k) {
        MbTrimmedCurve* below = levels.back();
        const double len = below->GetTMax();
        // Ends anywhere in [-len, 2 len]: most levels reach beyond the one below.
        double a = len * (3.0 * unit(rng) - 1.0), b = len * (3.0 * unit(rng) - 1.0);
        const int s = b >= a ? 1 : -1;
        // A line basis takes the trims as they are; the piece then moves onto the level below.
        MbTrimmedCurve* piece =
            new MbTrimmedCurve(*new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 0)), a, b, s);
        piece->AddRef();
        ASSERT_TRUE(piece->SetBasisCurve(*below));
        ASSERT_EQ(piece->GetTrim1(), a);
        levels.push_back(piece);
      }
      // The rule level by level, from the top piece down to the leaf.
      auto leafParameter = [&](size_t top, double t) {
        for (size_t k = top + 1; k-- > 0;) {
          const MbTrimmedCurve* c = levels[k];
          const double len = c->GetTMax();
          if (c->IsClosed())
            t -= std::floor(t / len) * len;
          else
            t = std::min(std::max(t, 0.0), len);
          t = c->GetTrim1() + c->GetSense() * t;
        }
        return t;
      };
      for (size_t k = 0; k < levels.size(); ++k) {
        const MbTrimmedCurve* c = levels[k];
        int sign = 1;
        for (size_t j = 0; j <= k; ++j) sign *= levels[j]->GetSense();
        const double len = c->GetTMax();
        for (double f : {-0.5, 0.0, 0.1, 0.5, 0.77, 1.0, 1.5}) {
          double t = f * len;
          const double w = leafParameter(k, t);
          MbCartPoint p, q;
          MbVector d, e;
          c->PointOn(t, p);
          double u = w;
          leaf->PointOn(u, q);
          EXPECT_NEAR(p.x, q.x, 1e-9) << leafKind << " " << round << " " << k << " " << f;
          EXPECT_NEAR(p.y, q.y, 1e-9) << leafKind << " " << round << " " << k << " " << f;
          t = f * len;
          c->FirstDer(t, d);
          u = w;
          leaf->FirstDer(u, e);
          EXPECT_NEAR(d.x, sign * e.x, 1e-9) << leafKind << " " << round << " " << k << " " << f;
          EXPECT_NEAR(d.y, sign * e.y, 1e-9) << leafKind << " " << round << " " << k << " " << f;
          // The step is at least the leaf's, and the tangent turns by no more than the angle over it
          // (a stretch where a level clamps stands still and is crossed at once).
          const double t0 = std::min(std::max(f * len, 0.0), len);
          const double step = c->DeviationStep(t0, 0.1);
          EXPECT_GE(step, leaf->DeviationStep(w, 0.1) - 1e-12);
          MbVector d0;
          double s0 = t0;
          c->FirstDer(s0, d0);
          for (int i = 1; i <= 50; ++i) {
            double s1 = std::min(t0 + step * i / 50.0, len);
            MbVector d1;
            c->FirstDer(s1, d1);
            EXPECT_LE(std::fabs(d0.Angle(d1)), 0.1 + 1e-9)
                << leafKind << " " << round << " " << k << " " << f;
          }
        }
      }
      for (MbTrimmedCurve* c : levels) c->Release();
    }
  }
}
