// The lofted surface's spline form: the section bases and their u lists, the net against the
// surface at its nodes and between them, the ranges inside one interval, beyond the sections and
// across the closure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "testkit/expect3d.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/lofted_fixture.h"

namespace {

using lofted::Held;

MbCartPoint3D Ext(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p;
}

double Size(MbSurface& s) {
  MbCube box;
  s.AddYourGabaritTo(box);
  return box.GetDiagonal();
}

// The spline form over [ua, ub] x [va, vb]: orders 4 and 4, weights 1, open, over the range; at
// its nodes (the inner u knots and the v values of its columns) the surface's points within
// 1e-10 of the size, and at seeded samples between them within approxEpsilon of the size.
void ExpectNurbsFollows(MbLoftedSurface& s, double ua, double ub, double va, double vb,
                        const std::vector<double>& vNodes) {
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(ua, ub, va, vb, false));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetUDegree(), 4);
  EXPECT_EQ(n->GetVDegree(), 4);
  EXPECT_FALSE(n->IsUClosed());
  EXPECT_FALSE(n->IsVClosed());
  const Array2<double>& w = n->GetWeights();
  for (unsigned j = 0; j < w.RowCount(); ++j)
    for (unsigned i = 0; i < w.ColumnCount(); ++i) ASSERT_EQ(w(j, i), 1.0);
  const SArray<double>& uk = n->GetUKnots();
  const SArray<double>& vk = n->GetVKnots();
  EXPECT_NEAR(uk[0], ua, 1e-12);
  EXPECT_NEAR(uk[uk.Count() - 1], ub, 1e-12);
  EXPECT_NEAR(vk[0], va, 1e-12);
  EXPECT_NEAR(vk[vk.Count() - 1], vb, 1e-12);
  EXPECT_EQ(w.RowCount(), 2 * vNodes.size());
  const double size = Size(s);
  for (unsigned k = 3; k + 3 < uk.Count(); ++k)
    for (double v : vNodes) {
      MbCartPoint3D q;
      n->_PointOn(uk[k], v, q);
      EXPECT_LT((q - Ext(s, uk[k], v)).Length(), 1e-10 * size) << uk[k] << " " << v;
    }
  const std::vector<double> r = SplitMixUnits(600, 17);
  double worst = 0.0;
  for (size_t i = 0; i < r.size(); i += 2) {
    const double u = ua + (ub - ua) * r[i], v = va + (vb - va) * r[i + 1];
    MbCartPoint3D q;
    n->_PointOn(u, v, q);
    worst = std::max(worst, (q - Ext(s, u, v)).Length());
  }

  EXPECT_LT(worst, Math3D::approxEpsilon * size);
}

std::vector<double> Params(const MbLoftedSurface& s) {
  return std::vector<double>(s.GetParams().begin(), s.GetParams().end());
}

TEST(LoftedNurbs, FollowsTheSurfaceOverItsWholeRectangle) {
  for (MbLoftedSurface* made : {lofted::ThreeOpen(), lofted::FiveOpen(), lofted::PointStart(),
                                lofted::ThreeOpen(MbVector3D(0, 0.5, 1), MbVector3D(1, 0, 1))}) {
    Held<MbLoftedSurface> s(made);
    SCOPED_TRACE(s->GetSectionsCount());
    ExpectNurbsFollows(*s, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), Params(*s));
    std::unique_ptr<MbSplineSurface> whole(s->Nurbs(true));
    EXPECT_NE(whole, nullptr);
  }
}

TEST(LoftedNurbs, ClosedSurfaceTakesTheFirstSectionAndAnIsoLineAtTheEnd) {
  Held<MbLoftedSurface> s(lofted::FourClosed());
  // K = m: va, the three inner sections and vb.
  ExpectNurbsFollows(*s, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), Params(*s));
  // Across the seam: from the middle of the last interval to the middle of the first one after it.
  const SArray<double>& p = s->GetParams();
  const double va = 0.5 * (p[3] + p[4]), vb = p[4] + 0.5 * (p[1] - p[0]);
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(0.0, s->GetUMax(), va, vb, false));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetWeights().RowCount(), 6u); // va, the seam, vb
  for (double v : {va, p[4], 0.5 * (p[4] + vb), vb}) {
    MbCartPoint3D q;
    n->_PointOn(1.0, v, q);
    EXPECT_LT((q - Ext(*s, 1.0, v)).Length(), Math3D::approxEpsilon * Size(*s)) << v;
  }
}

TEST(LoftedNurbs, ARangeInsideOneIntervalHasTwoColumnsOfIsoLines) {
  Held<MbLoftedSurface> s(lofted::FiveOpen());
  const SArray<double>& p = s->GetParams();
  const double va = p[1] + 0.2 * (p[2] - p[1]), vb = p[1] + 0.7 * (p[2] - p[1]);
  ExpectNurbsFollows(*s, 0.1, 0.9 * s->GetUMax(), va, vb, {va, vb});
  // Too short a range is refused.
  EXPECT_EQ(s->Nurbs(0.1, 0.1, va, vb, false), nullptr);
  EXPECT_EQ(s->Nurbs(0.1, 0.5, va, va, false), nullptr);
}

TEST(LoftedNurbs, LineSectionsGiveTheirEndsOnly) {
  std::vector<MbCurve3D*> segments;
  for (int k = 0; k < 3; ++k)
    segments.push_back(
        new MbLineSegment3D(MbCartPoint3D(0, k * k, 2.0 * k), MbCartPoint3D(3, k, 2.0 * k + 1)));
  Held<MbLoftedSurface> s(lofted::Loft(segments, false));
  SArray<double> list;
  NbGetBasisCurve basis(*segments[1], s->GetUMin(), s->GetUMax(), 0.2, 0.8);
  EXPECT_FALSE(basis.HasPiece());
  ASSERT_TRUE(basis.GetParams(0.2, 0.8, list));
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[0], 0.2);
  EXPECT_EQ(list[1], 0.8);
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  ASSERT_NE(n, nullptr);
  // Two u values: four poles, knots 0 x 4, 1 x 4.
  EXPECT_EQ(n->GetUKnots().Count(), 8u);
  ExpectNurbsFollows(*s, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), Params(*s));
}

TEST(LoftedNurbs, AnExactQuarterArcIsSampledEvenly) {
  // h = (384 eps)^(1/4) = 0.13998...: floor((pi / 2) / h) + 1 = 12 intervals, 13 values.
  MbPlacement3D place;
  MbCircle3D* circle = new MbCircle3D(place, 2.0);
  MbTrimmedCurve3D* quarter = new MbTrimmedCurve3D(*circle, 0.0, M_PI / 2, 1, true);
  MbArc3D* arc = new MbArc3D(place, 3.0, M_PI / 2);
  for (MbCurve3D* c : std::vector<MbCurve3D*>{quarter, arc}) {
    Held<MbCurve3D> held(c);
    NbGetBasisCurve basis(*c, 0.0, M_PI / 2, 0.0, M_PI / 2);
    EXPECT_TRUE(basis.IsExactArc());
    SArray<double> list;
    ASSERT_TRUE(basis.GetParams(0.0, 1.0, list));
    ASSERT_EQ(list.Count(), 13u);
    for (unsigned i = 0; i < list.Count(); ++i) EXPECT_NEAR(list[i], i / 12.0, 1e-15);
  }
  // The trimmed curve is unwrapped to its circle, the range carried onto it.
  Held<MbCurve3D> again(new MbTrimmedCurve3D(*new MbCircle3D(place, 2.0), 1.0, 0.2, -1, true));
  NbGetBasisCurve back(*again, 0.0, 0.8, 0.1, 0.5);
  EXPECT_EQ(back.GetBasis()->IsA(), gt_Circle3D);
  EXPECT_NEAR(back.GetT1(), 0.9, 1e-15);
  EXPECT_NEAR(back.GetT2(), 0.5, 1e-15);
  EXPECT_EQ(back.GetSense(), -1);
}

TEST(LoftedNurbs, ARangeBeyondOpenSectionsGetsOneValuePerEnd) {
  Held<MbLoftedSurface> s(lofted::ThreeOpen());
  const double ua = -0.4, ub = s->GetUMax() + 0.3;
  // The section of the full common range: its own range starts at u = 0 and ends at umax.
  const MbCurve3D& middle = s->GetSection(1);
  NbGetBasisCurve basis(const_cast<MbCurve3D&>(middle), s->GetUMin(), s->GetUMax(), ua, ub);
  ASSERT_TRUE(basis.HasPiece());
  SArray<double> list;
  ASSERT_TRUE(basis.GetParams(ua, ub, list));
  ASSERT_GE(list.Count(), 4u);
  EXPECT_EQ(list[0], ua);
  EXPECT_EQ(list[list.Count() - 1], ub);
  // The values next to the ends stand for the section's ends.
  EXPECT_NEAR(list[1], s->GetUMin(), 1e-12);
  EXPECT_NEAR(list[list.Count() - 2], s->GetUMax(), 1e-12);
  for (unsigned i = 1; i < list.Count(); ++i) EXPECT_GT(list[i], list[i - 1]);
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(ua, ub, s->GetVMin(), s->GetVMax(), false));
  ASSERT_NE(n, nullptr);
  for (double v : Params(*s))
    for (double u : {ua, ub}) {
      MbCartPoint3D q;
      n->_PointOn(u, v, q);
      EXPECT_LT((q - Ext(*s, u, v)).Length(), 1e-10 * Size(*s));
    }
  // An open basis touched only beyond one end takes no piece: (ua, ub).
  NbGetBasisCurve outside(const_cast<MbCurve3D&>(middle), s->GetUMin(), s->GetUMax(), ub, ub + 1.0);
  EXPECT_FALSE(outside.HasPiece());
}

TEST(LoftedNurbs, AConversionOfASurfaceNobodyHoldsLeavesItAndItsSectionsAlone) {
  MbLoftedSurface* s = lofted::ThreeOpen();
  std::vector<int> counts;
  for (size_t i = 0; i < s->GetSectionsCount(); ++i) counts.push_back(s->GetSection(i).GetUseCount());
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  EXPECT_NE(n, nullptr);
  EXPECT_EQ(s->GetUseCount(), 0);
  for (size_t i = 0; i < s->GetSectionsCount(); ++i) EXPECT_EQ(s->GetSection(i).GetUseCount(), counts[i]);
  delete s;
}

} // namespace
