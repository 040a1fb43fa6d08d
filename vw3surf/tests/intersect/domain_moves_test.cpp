// Paired curves moved into a parameter rectangle: the cut parameters, the period moves and copies
// of curve-bounded surfaces, the cuts at the borders and what they leave alone, and random curve
// sets on shifted cylinders and tori checked by sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/domain_moves.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

using pairtest::At;
using pairtest::CurveAt;
using pairtest::Held;

constexpr double kPi = 3.141592653589793;

MbCurve2D* Seg(double x1, double y1, double x2, double y2) {
  return new MbLineSegment(MbCartPoint(x1, y1), MbCartPoint(x2, y2));
}

struct Lists {
  PArray<MbCurve2D> c, p;
  void Add(MbCurve2D* curve, MbCurve2D* partner) {
    c.Add(curve);
    p.Add(partner);
  }
};

std::vector<double> Values(const SArray<double>& a) { return std::vector<double>(a.begin(), a.end()); }

TEST(PairCutParameters, MakesConsecutivePiecesOverTheRange) {
  SArray<double> params;
  EXPECT_FALSE(PairCutParameters(params, 0, 1));
  params.Add(0.7);
  params.Add(0.2);
  ASSERT_TRUE(PairCutParameters(params, 0, 1));
  EXPECT_EQ(Values(params), (std::vector<double>{0, 0.2, 0.2, 0.7, 0.7, 1}));
  // Ends already there are not added again; equal values stay doubled pieces of no length.
  params.Flush();
  for (double t : {1.0, 0.5, 0.0, 0.5}) params.Add(t);
  ASSERT_TRUE(PairCutParameters(params, 0, 1));
  EXPECT_EQ(Values(params), (std::vector<double>{0, 0.5, 0.5, 0.5, 0.5, 1}));
}

TEST(MoveCurvesInto, PlanesAreNeverCut) {
  Held plane(new MbPlane(MbPlacement3D()));
  static_cast<MbPlane&>(*plane).SetLimit(0, 0, 1, 1);
  Held bounded(new MbCurveBoundedSurface(*plane, 0, 1, 0, 1));
  for (const MbSurface* s : {&*plane, &*bounded}) {
    Lists l;
    l.Add(Seg(-2, 0.5, 3, 0.5), Seg(0, 0, 5, 0));
    MoveCurvesInto(*s, l.c, l.p);
    ASSERT_EQ(l.c.Count(), 1u);
    EXPECT_DOUBLE_EQ(CurveAt(*l.c[0], 0).x, -2);
  }
}

TEST(MoveCurvesInto, HalfCylinderCutsAFullTurnAtItsBorder) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  cyl->SetLimit(0, 0, kPi, 1);
  Lists l;
  l.Add(Seg(0, 0.5, 2 * kPi, 0.5), Seg(10, 0, 10 + 2 * kPi, 1));
  MoveCurvesInto(*cyl, l.c, l.p);
  ASSERT_EQ(l.c.Count(), 2u);
  ASSERT_EQ(l.p.Count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    // Each piece and its partner over the same parameters.
    EXPECT_NEAR(l.c[i]->GetTMin(), l.p[i]->GetTMin(), 1e-12);
    EXPECT_NEAR(l.c[i]->GetTMax(), l.p[i]->GetTMax(), 1e-12);
    EXPECT_NEAR(CurveAt(*l.p[i], 0).x - 10, CurveAt(*l.c[i], 0).x, 1e-9);
  }
  EXPECT_NEAR(CurveAt(*l.c[0], 0).x, 0, 1e-12);
  EXPECT_NEAR(CurveAt(*l.c[0], 1).x, kPi, 1e-9);
  EXPECT_NEAR(CurveAt(*l.c[1], 1).x, 2 * kPi, 1e-9);
}

TEST(MoveCurvesInto, PiecesOfDifferentKindsKeepOneParameterRange) {
  // A wave over [0, 2 pi] paired with a whole ellipse arc (also [0, 2 pi]): the pieces of a trimmed
  // curve count from 0, the wave's from the cut, yet each pair must share its range.
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  cyl->SetLimit(0, 0, kPi, 1);
  Lists l;
  MbCurve2D* wave = new MbCosinusoid(0.1, 0.0, false);
  wave->Move(MbVector(0, 0.5));
  l.Add(wave, new MbEllipseArc(MbEllipse(2, 1, MbCartPoint(0, 0), 0), 0, 0, 1));
  MoveCurvesInto(*cyl, l.c, l.p);
  ASSERT_EQ(l.c.Count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_NEAR(l.c[i]->GetTMin(), l.p[i]->GetTMin(), 1e-12);
    EXPECT_NEAR(l.c[i]->GetTMax(), l.p[i]->GetTMax(), 1e-12);
    // The ellipse's point at the wave's u: (2 cos u, sin u).
    for (double f : {0.0, 0.4, 1.0}) {
      const MbCartPoint q = CurveAt(*l.c[i], f), p = CurveAt(*l.p[i], f);
      EXPECT_NEAR(p.x, 2 * std::cos(q.x), 1e-9);
      EXPECT_NEAR(p.y, std::sin(q.x), 1e-9);
    }
  }
}

TEST(MoveCurvesInto, BordersTouchedAtTheEndsOrBarelyPassedCutNothing) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  cyl->SetLimit(0, 0, kPi, 1);
  Lists l;
  // The right half circle about (pi, 0.5): beyond u = pi, crossing it only at its ends.
  l.Add(new MbArc(MbCartPoint(kPi, 0.5), 0.2, -kPi / 2, kPi / 2, 1),
        new MbArc(MbCartPoint(0, 0), 0.2, -kPi / 2, kPi / 2, 1));
  // Reaching 0.004 beyond u = 0.
  l.Add(Seg(-0.004, 0.2, 1, 0.2), Seg(-0.004, 0.2, 1, 0.2));
  MbCurve2D* first = l.c[0];
  MoveCurvesInto(*cyl, l.c, l.p);
  ASSERT_EQ(l.c.Count(), 2u);
  EXPECT_EQ(l.c[0], first);
}

TEST(MoveCurvesInto, BoundedSurfaceMovesAWholeCurveByOnePeriod) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held bounded(new MbCurveBoundedSurface(*cyl, 2 * kPi, 4 * kPi, 0, 1));
  ASSERT_NEAR(bounded->GetUMin(), 2 * kPi, 1e-12);
  Lists l;
  l.Add(Seg(0.5, 0.2, 1.5, 0.8), Seg(0, 0, 1, 1));
  MoveCurvesInto(*bounded, l.c, l.p);
  ASSERT_EQ(l.c.Count(), 1u);
  EXPECT_NEAR(CurveAt(*l.c[0], 0).x, 0.5 + 2 * kPi, 1e-12);
  EXPECT_NEAR(CurveAt(*l.p[0], 0).x, 0.0, 0.0);
}

TEST(MoveCurvesInto, OverhangingCurveGetsACopyOnePeriodLower) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held bounded(new MbCurveBoundedSurface(*cyl, 2 * kPi, 4 * kPi, 0, 1));
  Lists l;
  l.Add(Seg(3 * kPi, 0.5, 5 * kPi, 0.5), Seg(0, 0, 2 * kPi, 0));
  MoveCurvesInto(*bounded, l.c, l.p);
  // The original cut at 4 pi, its copy [pi, 3 pi] at 2 pi: four pieces, two inside.
  ASSERT_EQ(l.c.Count(), 4u);
  double inside = 0;
  for (unsigned i = 0; i < l.c.Count(); ++i) {
    const double a = CurveAt(*l.c[i], 0).x, b = CurveAt(*l.c[i], 1).x;
    if (a > 2 * kPi - 1e-9 && b < 4 * kPi + 1e-9) inside += b - a;
    EXPECT_NEAR(std::fmod(a - CurveAt(*l.p[i], 0).x + 8 * kPi, 2 * kPi), kPi, 1e-9);
  }
  EXPECT_NEAR(inside, 2 * kPi, 1e-9);
}

TEST(MoveCurvesInto, ListsOfDifferentLengthsAndHugeOrNonFiniteBoxesAreLeftAlone) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held bounded(new MbCurveBoundedSurface(*cyl, 2 * kPi, 4 * kPi, 0, 1));
  Lists l;
  l.Add(Seg(0.5, 0.2, 1.5, 0.8), Seg(0, 0, 1, 1));
  l.c.Add(Seg(0.5, 0.2, 1.5, 0.8));
  MoveCurvesInto(*bounded, l.c, l.p);
  EXPECT_EQ(l.c.Count(), 2u);
  EXPECT_EQ(l.p.Count(), 1u);
  EXPECT_DOUBLE_EQ(CurveAt(*l.c[0], 0).x, 0.5);
  // A curve far away comes back in one step; a curve over 1e300 is not copied without end.
  Lists far;
  far.Add(Seg(1e12, 0.5, 1e12 + 1, 0.5), Seg(0, 0, 1, 0));
  far.Add(Seg(-1e300, 0.5, 1e300, 0.5), Seg(0, 0, 1, 0));
  MoveCurvesInto(*bounded, far.c, far.p);
  EXPECT_EQ(far.c.Count(), far.p.Count());
  EXPECT_LE(far.c.Count(), 8u);
}

TEST(MoveCurvesInto, RemovedCurvesHeldElsewhereStayAlive) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  cyl->SetLimit(0, 0, kPi, 1);
  Lists l;
  MbCurve2D* held = Seg(0, 0.5, 2 * kPi, 0.5);
  held->AddRef();
  l.Add(held, Seg(0, 0, 2 * kPi, 0));
  MoveCurvesInto(*cyl, l.c, l.p);
  ASSERT_EQ(l.c.Count(), 2u);
  EXPECT_EQ(held->GetUseCount(), 1); // still ours, the sanitizer watches the rest
  EXPECT_NEAR(CurveAt(*held, 1).x, 2 * kPi, 1e-12);
  held->Release();
}

// Random segments across the borders of curve-bounded cylinders and tori with shifted ranges, their
// partners the same segments on the basis: afterwards no piece crosses a border, and every pair
// gives one space point at 50 common parameters.
TEST(MoveCurvesInto, RandomCurvesOnShiftedSurfacesStayPairedAndInsideTheirCells) {
  std::mt19937 random(114);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.5, 2.0));
  Held torus(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  for (int trial = 0; trial < 40; ++trial) {
    const bool onTorus = trial % 2 == 1;
    const MbSurface& basis = onTorus ? *torus : *cyl;
    const double u0 = basis.GetUMin() + (unit(random) * 4 - 2) * kPi;
    const double uSpan = (0.3 + 0.7 * unit(random)) * 2 * kPi;
    const double v0 = onTorus ? basis.GetVMin() + (unit(random) * 2 - 1) * kPi : 0.2 * unit(random);
    const double vSpan = onTorus ? (0.3 + 0.7 * unit(random)) * 2 * kPi : 0.5;
    Held bounded(new MbCurveBoundedSurface(basis, u0, u0 + uSpan, v0, v0 + vSpan));
    const double umin = bounded->GetUMin(), umax = bounded->GetUMax();
    const double vmin = bounded->GetVMin(), vmax = bounded->GetVMax();
    Lists l;
    for (int k = 0; k < 5; ++k) {
      const double x1 = umin - 8 + 16 * unit(random), x2 = umin - 8 + 16 * unit(random);
      const double y1 = vmin - 0.5 * vSpan + 2 * vSpan * unit(random),
                   y2 = vmin - 0.5 * vSpan + 2 * vSpan * unit(random);
      l.Add(Seg(x1, y1, x2, y2), Seg(x1, y1, x2, y2));
    }
    MoveCurvesInto(*bounded, l.c, l.p);
    ASSERT_EQ(l.c.Count(), l.p.Count());
    for (unsigned i = 0; i < l.c.Count(); ++i) {
      // A piece lies on one side of every border (within the 0.005 the cut allows).
      double xs[2] = {1e300, -1e300}, ys[2] = {1e300, -1e300};
      for (int j = 0; j < 50; ++j) {
        const double f = j / 49.0;
        const MbCartPoint q = CurveAt(*l.c[i], f), r = CurveAt(*l.p[i], f);
        xs[0] = std::min(xs[0], q.x), xs[1] = std::max(xs[1], q.x);
        ys[0] = std::min(ys[0], q.y), ys[1] = std::max(ys[1], q.y);
        const MbCartPoint3D a = At(basis, q), b = At(basis, r);
        if (!onTorus && (q.y < vmin - 1e-9 || q.y > vmax + 1e-9)) continue; // the cylinder's v is open
        EXPECT_LE((a - b).Length(), 1e-9) << trial << " " << i << " " << f;
      }
      for (double border : {umin, umax})
        EXPECT_FALSE(xs[0] < border - 0.005 && xs[1] > border + 0.005) << trial << " " << i;
      for (double border : {vmin, vmax})
        EXPECT_FALSE(ys[0] < border - 0.005 && ys[1] > border + 0.005) << trial << " " << i;
    }
  }
}

} // namespace
