// The conversions of 2D curves: into curves in space on a placement (MakeCurve3D), and into the
// kinds the mapping code handles (MapConverter), with the ownership of what they hand out.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/placement.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/expect3d.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/tests/curve/curve_check3d.h"
#include "vw3curve/tests/curve/plane_check3d.h"

using curve3d_test::At;
using curve3d_test::ExpectSame;
using plane3d_test::Image;
using plane3d_test::Oblique;

namespace {

MbHermit* NewHermit() {
  return new MbHermit(testkit::Points({{0, 0}, {1, 2}, {3, 1}, {4, 3}}), false, MbVector(), MbVector());
}

// The curve in space follows the 2D curve: the same points at the same parameters.
void ExpectSameCurve(const MbCurve3D& c3, const MbCurve2D& c2, const MbPlacement3D& pl) {
  EXPECT_NEAR(c3.GetTMin(), c2.GetTMin(), Math3D::paramEpsilon);
  EXPECT_NEAR(c3.GetTMax(), c2.GetTMax(), Math3D::paramEpsilon);
  const double a = c2.GetTMin(), b = c2.GetTMax();
  for (double f : {0.0, 0.25, 0.6, 1.0}) {
    const double t = a + f * (b - a);
    ExpectSame(At(c3, t), Image(pl, testkit::At(c2, t)), 1e-9);
  }
}

} // namespace

// ---- MakeCurve3D ----------------------------------------------------------------------------

TEST(MakeCurve3D, EachKindWithAnAnalogueInSpace) {
  const MbPlacement3D pl = Oblique();
  MbLine line(MbCartPoint(1, 1), MbCartPoint(3, 2));
  MbLineSeg seg(MbCartPoint(1, 1), MbCartPoint(3, 2));
  MbLineSegment twoPoint(MbCartPoint(-1, 0), MbCartPoint(2, 5));
  MbTrimmedCurve forward(*new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 1)), 1.0, 4.0, 1);
  MbTrimmedCurve backward(*new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 1)), 4.0, 1.0, -1);
  MbReparamCurve reparam(*new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(2, 3)), 2.0, 7.0);
  MbOffsetCurve offset(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 0)), 0.5, true);
  MbOffsetExtendedCurve extended(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 0)), 0.5, true);
  const struct {
    const char* what;
    const MbCurve2D* c;
    int kind;
  } cases[] = {
      {"line", &line, gt_Line3D},
      {"line seg", &seg, gt_LineSegment3D},
      {"two-point segment", &twoPoint, gt_LineSegment3D},
      {"trimmed forward", &forward, gt_TrimmedCurve3D},
      {"trimmed backward", &backward, gt_TrimmedCurve3D},
      {"reparametrised", &reparam, gt_ReparamCurve3D},
      {"offset", &offset, gt_PlaneCurve},
      {"extended offset", &extended, gt_PlaneCurve},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<MbCurve3D> c(MakeCurve3D(*k.c, pl));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->IsA(), k.kind);
    if (k.kind == gt_Line3D) {
      // The line takes any parameter: compared at points of the 2D line's.
      for (double t : {-3.0, 0.0, 2.5}) ExpectSame(At(*c, t), Image(pl, testkit::At(*k.c, t)), 1e-9);
    } else if (k.kind == gt_LineSegment3D) {
      ExpectSame(At(*c, 0.0), Image(pl, k.c->GetLimitPoint(1)), 1e-12);
      ExpectSame(At(*c, 1.0), Image(pl, k.c->GetLimitPoint(2)), 1e-12);
    } else {
      ExpectSameCurve(*c, *k.c, pl);
    }
  }
  std::unique_ptr<MbCurve3D> back(MakeCurve3D(backward, pl));
  EXPECT_EQ(static_cast<MbTrimmedCurve3D&>(*back).GetSense(), -1);
}

// A wrapper whose basis is a wrapper of its kind (as SetBasisCurve or a stream makes it): the curve
// in space holds the innermost basis, and the intermediate converted on the way goes (LeakSanitizer
// watches).
TEST(MakeCurve3D, AWrapperOverAWrapperHoldsTheInnermostBasis) {
  const MbPlacement3D pl = Oblique();
  MbTrimmedCurve outer(*new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 1)), 0.5, 1.5, 1);
  ASSERT_TRUE(outer.SetBasisCurve(
      *new MbTrimmedCurve(*new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 0)), 1.0, 4.0, 1)));
  outer.Refresh();
  std::unique_ptr<MbCurve3D> c(MakeCurve3D(outer, pl));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->IsA(), gt_TrimmedCurve3D);
  EXPECT_EQ(c->GetBasisCurve().IsA(), gt_Line3D);
  EXPECT_EQ(c->GetBasisCurve().GetUseCount(), 1);
  ExpectSameCurve(*c, outer, pl);

  MbReparamCurve reparam(*new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(2, 3)), 2.0, 7.0);
  ASSERT_TRUE(reparam.SetBasisCurve(
      *new MbReparamCurve(*new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(2, 3)), 0.0, 1.0)));
  std::unique_ptr<MbCurve3D> r(MakeCurve3D(reparam, pl));
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->IsA(), gt_ReparamCurve3D);
  EXPECT_EQ(r->GetBasisCurve().IsA(), gt_LineSegment3D);
  EXPECT_EQ(r->GetBasisCurve().GetUseCount(), 1);
  ExpectSameCurve(*r, reparam, pl);
}

TEST(MakeCurve3D, ContoursSegmentBySegment) {
  const MbPlacement3D pl = Oblique();
  // Segments of the two-point kind, so that the parameters agree in 2D and in space (a segment in
  // space runs over [0, 1] whatever the 2D segment kind's range).
  MbContour contour;
  contour.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0)));
  contour.AddSegment(new MbLineSegment(MbCartPoint(2, 0), MbCartPoint(2, 3)));
  contour.AddSegment(new MbLineSegment(MbCartPoint(2, 3), MbCartPoint(0, 0)));
  contour.Calculate();
  std::unique_ptr<MbCurve3D> c(MakeCurve3D(contour, pl));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->IsA(), gt_Contour3D);
  EXPECT_EQ(static_cast<MbContour3D&>(*c).GetSegmentsCount(), 3u);
  EXPECT_TRUE(c->IsClosed());
  ExpectSameCurve(*c, contour, pl);
  // Pieces that do not convert are left out; a contour left with none is no curve.
  MbContour partly;
  partly.AddSegment(new MbPointCurve(MbCartPoint(0, 0), 0.0, 1.0, false));
  partly.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0)));
  std::unique_ptr<MbCurve3D> rest(MakeCurve3D(partly, pl));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(static_cast<MbContour3D&>(*rest).GetSegmentsCount(), 1u);
  MbContour none;
  none.AddSegment(new MbPointCurve(MbCartPoint(0, 0), 0.0, 1.0, false));
  EXPECT_EQ(MakeCurve3D(none, pl), nullptr);
  EXPECT_EQ(MakeCurve3D(MbContour(), pl), nullptr);
}

TEST(MakeCurve3D, KindsWithoutAnAnalogueGiveNull) {
  const MbPlacement3D pl = Oblique();
  EXPECT_EQ(MakeCurve3D(MbPointCurve(MbCartPoint(1, 1), 0.0, 1.0, false), pl), nullptr);
  EXPECT_EQ(MakeCurve3D(MbCosinusoid(1.0, 0.0, false), pl), nullptr);
  // A wrapper whose basis gives null gives null.
  MbTrimmedCurve onPoint(*new MbPointCurve(MbCartPoint(1, 1), 0.0, 4.0, false), 1.0, 3.0, 1);
  EXPECT_EQ(MakeCurve3D(onPoint, pl), nullptr);
  MbReparamCurve reparam(*new MbPointCurve(MbCartPoint(1, 1), 0.0, 4.0, false), 0.0, 1.0);
  EXPECT_EQ(MakeCurve3D(reparam, pl), nullptr);
}

TEST(MakeCurve3D, ConicsBecomeTheirSpaceKinds) {
  const MbPlacement3D pl = Oblique();
  const MbPlacement turned(MbCartPoint(1.0, -2.0), 0.7);
  MbCircle circle(turned, 1.5);
  MbEllipse ellipse(2.0, 0.5, turned);
  MbEllipseArc ellipseArc(ellipse, 0.5, 2.5, 1);
  std::unique_ptr<MbCurve3D> c(MakeCurve3D(circle, pl));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->IsA(), gt_Circle3D);
  {
    SCOPED_TRACE("circle");
    ExpectSameCurve(*c, circle, pl);
  }
  // A clockwise (mirrored) 2D circle keeps its sense and parameters in space.
  MbCircle mirrored(MbPlacement(MbCartPoint(1.0, -2.0), MbVector(0.6, 0.8), MbVector(0.8, -0.6)), 1.5);
  std::unique_ptr<MbCurve3D> m(MakeCurve3D(mirrored, pl));
  ASSERT_NE(m, nullptr);
  {
    SCOPED_TRACE("mirrored circle");
    ExpectSameCurve(*m, mirrored, pl);
  }
  std::unique_ptr<MbCurve3D> e(MakeCurve3D(ellipse, pl));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->IsA(), gt_Ellipse3D);
  {
    SCOPED_TRACE("ellipse");
    ExpectSameCurve(*e, ellipse, pl);
  }
  std::unique_ptr<MbCurve3D> ea(MakeCurve3D(ellipseArc, pl));
  ASSERT_NE(ea, nullptr);
  EXPECT_EQ(ea->IsA(), gt_TrimmedCurve3D);
  {
    SCOPED_TRACE("elliptic arc");
    ExpectSameCurve(*ea, ellipseArc, pl);
  }
  // Arcs run over their own angle in space: the same ends and the same middle point.
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    MbArc arc(MbCartPoint(1.0, -2.0), 1.5, 0.4, 2.2, sense);
    std::unique_ptr<MbCurve3D> a(MakeCurve3D(arc, pl));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->IsA(), gt_Arc3D);
    ExpectSame(a->GetLimitPoint(1), Image(pl, testkit::At(arc, arc.GetTMin())), 1e-9);
    ExpectSame(a->GetLimitPoint(2), Image(pl, testkit::At(arc, arc.GetTMax())), 1e-9);
    const double mid3 = 0.5 * (a->GetTMin() + a->GetTMax()), mid2 = 0.5 * (arc.GetTMin() + arc.GetTMax());
    ExpectSame(At(*a, mid3), Image(pl, testkit::At(arc, mid2)), 1e-9);
  }
}

SArray<MbCartPoint> PlanePoints() {
  SArray<MbCartPoint> p;
  for (int i = 0; i < 7; ++i) p.Add(MbCartPoint(1.5 * i, std::sin(0.8 * i) + 0.1 * i * i));
  return p;
}

SArray<double> Spacing(unsigned n) {
  SArray<double> t;
  for (unsigned i = 0; i < n; ++i) t.Add(0.5 * i + 0.05 * i * i);
  return t;
}

TEST(MakeCurve3D, PointDefinedKindsGiveTheirSpaceClasses) {
  const MbPlacement3D pl(MbCartPoint3D(1, -2, 3), MbVector3D(1, 1, 1), MbVector3D(1, -1, 0), false);
  const struct {
    const char* what;
    std::function<MbCurve2D*()> make;
    int kind;
  } cases[] = {
      {"Bezier", [] { return new MbBezier(PlanePoints(), false); }, gt_Bezier3D},
      {"NURBS",
       [] {
         auto* n = new MbNurbs();
         n->CreateNURBS4(PlanePoints(), Spacing(PlanePoints().Count()), false);
         return n;
       },
       gt_Nurbs3D},
      {"cubic spline",
       [] {
         auto* c = new MbCubicSpline();
         c->Init(PlanePoints(), Spacing(PlanePoints().Count()), false);
         return c;
       },
       gt_CubicSpline3D},
      {"open polyline", [] { return new MbPolyline(PlanePoints(), false); }, gt_Polyline3D},
      {"closed polyline", [] { return new MbPolyline(PlanePoints(), true); }, gt_Polyline3D},
      {"Hermite", [] { return NewHermit(); }, gt_Hermit3D},
      {"Hermite with end tangents",
       [] { return new MbHermit(PlanePoints(), false, MbVector(1.0, -2.0), MbVector(0.5, 3.0)); },
       gt_Hermit3D},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<MbCurve2D> flat(k.make());
    std::unique_ptr<MbCurve3D> c(MakeCurve3D(*flat, pl));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->IsA(), k.kind);
    EXPECT_EQ(c->GetUseCount(), 0);
    // The same curve carried into space: the point at each parameter is the image of the flat one.
    ASSERT_NEAR(c->GetTMin(), flat->GetTMin(), Math3D::paramEpsilon);
    ASSERT_NEAR(c->GetTMax(), flat->GetTMax(), Math3D::paramEpsilon);
    for (int i = 0; i <= 20; ++i) {
      double t = flat->GetTMin() + (flat->GetTMax() - flat->GetTMin()) * i / 20;
      ExpectSame(At(*c, t), Image(pl, testkit::At(*flat, t)), 1e-9);
    }
  }
}

// ---- MapConverter ---------------------------------------------------------------------------

TEST(MapConverter, InPlaceByKind) {
  const struct {
    const char* what;
    std::function<MbCurve2D*()> make;
    bool converts;
    int kind; // after the conversion
  } cases[] = {
      {"two-point segment", [] { return new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(3, 2)); }, true,
       mt_LineSeg},
      {"Hermite", [] { return NewHermit(); }, true, mt_Nurbs},
      {"polyline",
       [] {
         return new MbPolyline(testkit::Points({{0, 0}, {1, 2}, {3, 1}, {4, 3}}), false);
       },
       true, mt_Nurbs},
      {"cosinusoid", [] { return new MbCosinusoid(1.0, 0.0, false); }, true, mt_Nurbs},
      {"line", [] { return new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 1)); }, false, mt_Line},
      {"circle", [] { return new MbCircle(MbCartPoint(0, 0), 1.0); }, false, mt_Circle},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<MbCurve2D> original(k.make());
    MbCurve2D* c = original.get();
    EXPECT_EQ(MapConverter(c), k.converts);
    EXPECT_EQ(c->IsA(), k.kind);
    if (!k.converts) {
      EXPECT_EQ(c, original.get());
      continue;
    }
    std::unique_ptr<MbCurve2D> converted(c);
    EXPECT_NE(c, original.get());
    // The NURBS keep the range; the segment becomes one over its own length.
    if (k.kind == mt_Nurbs) {
      EXPECT_NEAR(c->GetTMin(), original->GetTMin(), Math3D::paramEpsilon);
      EXPECT_NEAR(c->GetTMax(), original->GetTMax(), Math3D::paramEpsilon);
    }
    // The same points at the ends (an interpolation in between).
    testkit::ExpectPoint(c->GetLimitPoint(1), original->GetLimitPoint(1), 1e-9);
    testkit::ExpectPoint(c->GetLimitPoint(2), original->GetLimitPoint(2), 1e-9);
  }
  MbCurve2D* none = nullptr;
  EXPECT_FALSE(MapConverter(none));
}

TEST(MapConverter, WrappersInPlace) {
  // A reparametrised curve over a line: the pointer becomes the line it holds.
  MbLine* line = new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 1));
  MbReparamCurve reparam(*line, 0.0, 5.0);
  MbCurve2D* c = &reparam;
  EXPECT_TRUE(MapConverter(c));
  EXPECT_EQ(c, line);
  // Over a Hermite curve: a new NURBS of the basis over the reparametrised range.
  MbReparamCurve overHermit(*NewHermit(), 0.0, 5.0);
  c = &overHermit;
  EXPECT_TRUE(MapConverter(c));
  std::unique_ptr<MbCurve2D> nurbs(c);
  EXPECT_EQ(c->IsA(), mt_Nurbs);
  EXPECT_NEAR(c->GetTMax(), 5.0, Math3D::paramEpsilon);
  // A trimmed curve over a Hermite curve keeps its pointer and takes a NURBS basis over the old
  // basis's range.
  MbHermit* hermit = NewHermit();
  const double bmax = hermit->GetTMax();
  MbTrimmedCurve trimmed(*hermit, 0.5, 2.5, 1);
  const MbCartPoint before = testkit::At(trimmed, 1.0);
  c = &trimmed;
  EXPECT_TRUE(MapConverter(c));
  EXPECT_EQ(c, &trimmed);
  EXPECT_EQ(trimmed.GetBasisCurve().IsA(), mt_Nurbs);
  EXPECT_NEAR(trimmed.GetBasisCurve().GetTMax(), bmax, Math3D::paramEpsilon);
  testkit::ExpectPoint(testkit::At(trimmed, 1.0), before, 1e-3);
  // A trimmed curve over a kind that does not convert: false, nothing changed.
  MbTrimmedCurve onCircle(*new MbCircle(MbCartPoint(0, 0), 1.0), 0.5, 2.5, 1);
  c = &onCircle;
  EXPECT_FALSE(MapConverter(c));
  EXPECT_EQ(onCircle.GetBasisCurve().IsA(), mt_Circle);
}

TEST(MapConverter, ListGetsNewCurvesOnly) {
  // Every kind of the pointer form, and a contour of them: each appended curve is new (count 0,
  // not the curve given nor anything it holds), and the curve given is left as it was. The list
  // owns what it gets; LeakSanitizer sees what is left over or freed twice.
  MbContour contour;
  contour.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0)));
  contour.AddSegment(new MbTrimmedCurve(*NewHermit(), 0.5, 2.5, 1));
  contour.AddSegment(new MbReparamCurve(*new MbLineSeg(MbCartPoint(2, 0), MbCartPoint(2, 3)), 0.0, 1.0));
  contour.AddSegment(new MbLineSeg(MbCartPoint(2, 3), MbCartPoint(0, 0)));
  MbLine* line = new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 1));
  MbReparamCurve overLine(*line, 0.0, 5.0);
  MbTrimmedCurve overHermit(*NewHermit(), 0.5, 2.5, 1);
  MbLineSegment twoPoint(MbCartPoint(0, 1), MbCartPoint(3, 2));
  MbCircle circle(MbCartPoint(0, 0), 1.0);
  const struct {
    const char* what;
    const MbCurve2D* c;
    std::vector<int> kinds;
  } cases[] = {
      {"reparametrised over a line", &overLine, {mt_Line}},
      {"trimmed over a Hermite curve", &overHermit, {mt_TrimmedCurve}},
      {"two-point segment", &twoPoint, {mt_LineSeg}},
      {"circle", &circle, {mt_Circle}},
      {"contour", &contour, {mt_LineSeg, mt_TrimmedCurve, mt_LineSeg, mt_LineSeg}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<MbCurve2D> copy(k.c->Duplicate());
    std::vector<const MbCurve2D*> held = {k.c, &k.c->GetBasisCurve()};
    if (const MbContour* parts = dynamic_cast<const MbContour*>(k.c))
      for (size_t i = 0; i < parts->GetSegmentsCount(); ++i) {
        held.push_back(parts->GetSegment(i));
        held.push_back(&parts->GetSegment(i)->GetBasisCurve());
      }
    PArray<MbCurve2D> list(0, 2, true);
    list.Add(new MbLine()); // what the list held stays
    MapConverter(*k.c, list);
    ASSERT_EQ(list.Count(), k.kinds.size() + 1);
    EXPECT_EQ(list[0]->IsA(), mt_Line);
    for (size_t i = 0; i < k.kinds.size(); ++i) {
      const MbCurve2D* got = list[static_cast<unsigned>(i + 1)];
      EXPECT_EQ(got->IsA(), k.kinds[i]) << i;
      EXPECT_EQ(got->GetUseCount(), 0) << i;
      for (const MbCurve2D* h : held) {
        EXPECT_NE(got, h) << i;
        EXPECT_NE(&got->GetBasisCurve(), h) << i;
      }
    }
    EXPECT_TRUE(k.c->IsSame(*copy));
  }
  EXPECT_EQ(overHermit.GetBasisCurve().IsA(), mt_Hermit);
  EXPECT_EQ(&overLine.GetBasisCurve(), line);
}

TEST(GetMapFlat, IsTheFlatCurveOfTheCurveBuildingFunctions) {
  const MbPlacement3D pl(MbCartPoint3D(1, -2, 3), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
  // A segment in the plane: a flat MbLineSeg between the local images of its ends.
  MbLineSegment3D seg(MbCartPoint3D(2, -2, 3), MbCartPoint3D(4, 1, 3));
  std::unique_ptr<MbCurve2D> a(GetMapFlat(seg, pl)), b(GetFlatCurve(seg, pl));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->IsA(), mt_LineSeg);
  EXPECT_TRUE(a->IsSame(*b));
  MbCartPoint p;
  double t0 = a->GetTMin();
  a->PointOn(t0, p);
  EXPECT_NEAR(p.x, 1.0, Math3D::metricEpsilon);
  EXPECT_NEAR(p.y, 0.0, Math3D::metricEpsilon);
  // A curve of a NURBS in space: whatever GetFlatCurve makes, GetMapFlat hands on unchanged.
  std::unique_ptr<MbCurve2D> flat(new MbBezier(PlanePoints(), false));
  std::unique_ptr<MbCurve3D> c(MakeCurve3D(*flat, pl));
  ASSERT_NE(c, nullptr);
  std::unique_ptr<MbCurve2D> m(GetMapFlat(*c, pl)), n(GetFlatCurve(*c, pl));
  ASSERT_EQ(m == nullptr, n == nullptr);
  if (m) {
    EXPECT_TRUE(m->IsSame(*n));
  }
}
