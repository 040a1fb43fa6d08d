/*
 * Checks a contour lying on a plane: evaluation, curvature, length, stepping, inversion, copying,
 * offset builders and streaming. Most tests take a small 2D contour from Polygon or SquareWithArc,
 * carry it into space through a plane, and compare the result with the general contour-on-surface
 * class, with a closed form, or with values recorded before a change. Held keeps the
 * reference-counted planes and surfaces alive while contours refer to them. A contour refers to
 * its plane rather than owning a private one, so several tests compare surface addresses to tell
 * sharing from copying.
 */
#include "vw3surf/elementary/contour_on_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"

namespace {

// An object held by the test for as long as it runs.
template <class T>
struct Held {
  // Takes one count on the object; the destructor gives it back through Release, so the object is
  // not deleted directly while a contour may still count on it. Copying is deleted because a
  // second Held made by a plain copy would release a count it never took.
  explicit Held(T* o) : obj(o) { ++obj->useCount; }
  ~Held() { obj->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return obj; }
  T& operator*() const { return *obj; }
  T* obj;
};

// The closed polygon through the points (back to the first), as line segments.
MbContour* Polygon(std::initializer_list<MbCartPoint> pts) {
  MbContour* c = new MbContour();
  const MbCartPoint* first = pts.begin();
  // n points give n segments: the last iteration has no following point and goes back to *first.
  // For the unit square the fourth segment runs from (0, 1) to (0, 0).
  for (const MbCartPoint* p = pts.begin(); p != pts.end(); ++p)
    c->AddSegment(new MbLineSegment(*p, p + 1 != pts.end() ? *(p + 1) : *first));
  return c;
}

// A square (0, 0)-(1, 1) whose top side is an arc bulging upwards.
MbContour* SquareWithArc() {
  MbContour* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.0)));
  c->AddSegment(new MbLineSegment(MbCartPoint(1.0, 0.0), MbCartPoint(1.0, 1.0)));
  // Centre (0.5, 1) and radius 0.5 swept from 0 to π start at (1, 1), pass (0.5, 1.5) and end at
  // (0, 1), so the arc meets both neighbours. Its parameter is the angle, while each straight side
  // spans 1, which makes the contour's range 1 + 1 + π + 1.
  c->AddSegment(new MbArc(MbCartPoint(0.5, 1.0), 0.5, 0.0, M_PI, 1));
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 1.0), MbCartPoint(0.0, 0.0)));
  return c;
}

MbPlacement3D Oblique() {
  // The X vector is not perpendicular to the Z one (their dot product is 0.3 + 0.08 = 0.38). The
  // lengths and areas expected further down hold only if the placement comes out with
  // perpendicular unit axes.
  return MbPlacement3D(MbCartPoint3D(1.0, -2.0, 0.5), MbVector3D(0.3, 0.4, 1.0), MbVector3D(1.0, 0.2, 0.0),
                       false);
}

TEST(ContourOnPlane, AgreesWithTheGeneralClassOnAnOrthonormalPlane) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  MbContour* c = SquareWithArc();
  MbContourOnPlane onPlane(*plane, *c, false);
  MbContourOnSurface general(*plane, *c, true);
  EXPECT_EQ(onPlane.IsA(), gt_ContourOnPlane);
  // Fatal on a mismatch, because the loop spreads its 41 samples over one range and uses them for
  // both curves.
  ASSERT_EQ(onPlane.GetTMax(), general.GetTMax());
  for (int k = 0; k <= 40; ++k) {
    const double t = onPlane.GetTMax() * k / 40.0;
    // Each curve gets its own variable, so an adjustment one of them made to its parameter could
    // not reach the other.
    double t1 = t, t2 = t;
    MbCartPoint3D p1, p2;
    onPlane.PointOn(t1, p1);
    general.PointOn(t2, p2);
    testkit::ExpectPoint(p1, p2, Math3D::paramEpsilon);
    MbVector3D d1, d2;
    onPlane.FirstDer(t1, d1);
    general.FirstDer(t2, d2);
    EXPECT_NEAR((d1 - d2).Length(), 0.0, Math3D::paramEpsilon);
    onPlane.SecondDer(t1, d1);
    general.SecondDer(t2, d2);
    EXPECT_NEAR((d1 - d2).Length(), 0.0, Math3D::paramEpsilon);
    onPlane.ThirdDer(t1, d1);
    general.ThirdDer(t2, d2);
    EXPECT_NEAR((d1 - d2).Length(), 0.0, Math3D::paramEpsilon);
    onPlane._PointOn(t, p1);
    general._PointOn(t, p2);
    testkit::ExpectPoint(p1, p2, Math3D::paramEpsilon);
  }
  // Three unit sides plus a half circle of radius 0.5. The 2D length carries over to space
  // unchanged because the plane's axes are perpendicular and of unit length.
  const double length = 3.0 + M_PI * 0.5;
  EXPECT_NEAR(onPlane.CalculateMetricLength(), length, Math3D::metricRegion);
  EXPECT_NEAR(general.CalculateMetricLength(), length, Math3D::metricRegion);
  MbCube a, b;
  onPlane.CalculateGabarit(a);
  general.CalculateGabarit(b);
  // The plane's box is that of the parameter rectangle, the general one that of the curve: the
  // rectangle's box holds the curve's.
  const double e = Math3D::metricRegion;
  // Boxes are aligned to the axes, so having both extreme corners of b inside a is enough for all
  // of b to be inside.
  for (const MbCartPoint3D& p : {b.pmin, b.pmax}) {
    EXPECT_TRUE(p.x >= a.pmin.x - e && p.y >= a.pmin.y - e && p.z >= a.pmin.z - e);
    EXPECT_TRUE(p.x <= a.pmax.x + e && p.y <= a.pmax.y + e && p.z <= a.pmax.z + e);
  }
  EXPECT_TRUE(onPlane.IsPlanar());
}

TEST(ContourOnPlane, CurvatureDividedByTheMeanAxisLength) {
  MbPlacement3D pl;
  // X has length 2 and Y length 1, so the mean axis length is 1.5 and the arc's 2D curvature 2 is
  // expected as 2 / 1.5 = 1.333. This mean is the class's convention, not the exact curvature of
  // the stretched arc, which varies from point to point.
  pl.InitXY(MbCartPoint3D(0.0, 0.0, 0.0), MbVector3D(2.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0), false);
  Held<MbPlane> plane(new MbPlane(pl));
  MbContourOnPlane c(*plane, *SquareWithArc(), true);
  // On the arc (segment 2, contour parameters [2, 2 + π]) the 2D curvature is 1 / 0.5 = 2.
  EXPECT_NEAR(c.Curvature(2.0 + 1.0), 2.0 / 1.5, Math3D::paramEpsilon);
  // Parameter 0.5 is the middle of the straight bottom side.
  EXPECT_NEAR(c.Curvature(0.5), 0.0, Math3D::paramEpsilon);
  // The axes differ in length: the length comes from integration through the placement. The
  // bottom and top sides double, the arc becomes half an ellipse with semi-axes 1 and 0.5.
  const double a = 1.0, b = 0.5;
  const double h = (a - b) * (a - b) / ((a + b) * (a + b));
  // Ramanujan's approximation of an ellipse's perimeter, halved. With a = 1 and b = 0.5, h is 0.25
  // / 2.25 = 0.111 and the half perimeter about 2.422, so the whole contour measures about 6.422.
  const double halfEllipse = M_PI * (a + b) * (1.0 + 3.0 * h / (10.0 + std::sqrt(4.0 - 3.0 * h))) * 0.5;
  EXPECT_NEAR(c.CalculateMetricLength(), 2.0 + 1.0 + 1.0 + halfEllipse, 1e-4);
}

TEST(ContourOnPlane, ChangeSurfaceRefusesAnythingButAPlane) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  Held<MbCylinderSurface> cylinder(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  MbContourOnPlane c(*plane, *SquareWithArc(), true);
  EXPECT_FALSE(c.ChangeSurface(*cylinder));
  // Compared by address: a refused change must leave the very same plane in place, not an equal
  // one.
  EXPECT_EQ(&c.GetSurface(), plane.obj);
  Held<MbPlane> other(new MbPlane());
  EXPECT_TRUE(c.ChangeSurface(*other));
  EXPECT_EQ(&c.GetSurface(), other.obj);
  // The contour does lie on the carrier named first, so the replacement is turned down for being a
  // cylinder, not for failing to match. The call's outcome shows only in the surface kept.
  c.ChangeCarrier(*other, *cylinder);
  EXPECT_EQ(&c.GetSurface(), other.obj);
}

TEST(ContourOnPlane, InvertKeepsEveryPoint) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  MbContourOnPlane c(*plane, *SquareWithArc(), true);
  std::vector<MbCartPoint3D> before;
  for (int k = 0; k <= 20; ++k) {
    double t = c.GetTMax() * k / 20.0;
    MbCartPoint3D p;
    c.PointOn(t, p);
    before.push_back(p);
  }
  // Taken by value before Invert, which turns the normal round; the sum of the old and new normals
  // is zero only when they are exactly opposite.
  const MbVector3D z = c.GetPlacement().Normal();
  c.Invert();
  EXPECT_NEAR((c.GetPlacement().Normal() + z).Length(), 0.0, Math3D::paramEpsilon);
  for (int k = 0; k <= 20; ++k) {
    double t = c.GetTMax() * k / 20.0;
    MbCartPoint3D p;
    c.PointOn(t, p);
    // Equal points at equal parameters mean that Invert leaves the direction of travel alone and
    // reverses only the side the normal points to.
    testkit::ExpectPoint(p, before[static_cast<size_t>(k)], Math3D::paramEpsilon);
  }
}

TEST(ContourOnPlane, BorderRectangleAndCopies) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  // The limits must be set before the contour is built, since this constructor makes its four
  // sides from the plane's border.
  plane->SetLimit(-1.0, -2.0, 3.0, 4.0);
  MbContourOnPlane c(*plane, 1);
  EXPECT_EQ(c.GetSegmentsCount(), 4);
  EXPECT_TRUE(c.IsClosed());
  // Duplicate keeps the contour on the same plane object, whereas CurveDuplicate below gives the
  // copy a plane of its own. IsSame holds for both, so it compares geometry and not surface
  // addresses.
  Held<MbContourOnPlane> copy(c.Duplicate());
  EXPECT_EQ(copy->IsA(), gt_ContourOnPlane);
  EXPECT_EQ(&copy->GetSurface(), plane.obj);
  EXPECT_TRUE(copy->IsSame(c));
  Held<MbCurve3D> deep(c.CurveDuplicate());
  // Must be fatal: the static_cast on the next line relies on this type.
  ASSERT_EQ(deep->IsA(), gt_ContourOnPlane);
  EXPECT_NE(&static_cast<MbContourOnPlane&>(*deep).GetSurface(), plane.obj);
  EXPECT_TRUE(deep->IsSame(c));
  MbContourOnSurface general(*plane, 1);
  // Both are built from the same plane in the same way, yet they differ in class, and that alone
  // makes them not the same.
  EXPECT_FALSE(c.IsSame(general));
  MbContourOnPlane empty(*plane);
  EXPECT_EQ(empty.GetSegmentsCount(), 0);
  EXPECT_EQ(empty.Curvature(0.0), 0.0);
}

TEST(ContourOnPlane, StepOfALineSegmentIsNotCutToItsSpan) {
  Held<MbPlane> plane(new MbPlane());
  // The last side is short against the contour's diagonal (about 10): its step is limited by the
  // diagonal over its length, not by its span.
  MbContour* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(10.0, 0.0)));
  // Both sides span 1 in the parameter whatever their length, so this one covers [1, 2]. The
  // diagonal is √101, about 10.05, and over a length of 1 it allows a step of about 10 in a side
  // whose span is 1.
  c->AddSegment(new MbLineSegment(MbCartPoint(10.0, 0.0), MbCartPoint(10.0, 1.0)));
  MbContourOnPlane onPlane(*plane, *c, false);
  MbContourOnSurface general(*plane, *c, true);
  // Inside the side the step reaches just past its end.
  EXPECT_NEAR(onPlane.Step(1.5, 0.01), 0.5 + Math3D::paramEpsilon, 1e-12);
  // Within paramNear of its end the end rule leaves the side's own step: far past the end.
  const double nearEnd = 2.0 - 0.5 * Math3D::paramNear;
  EXPECT_GT(onPlane.Step(nearEnd, 0.01), 100.0 * Math3D::paramNear);
  EXPECT_EQ(onPlane.Step(nearEnd, 0.01), general.Step(nearEnd, 0.01));
  // Without segments: the share of the (empty) range.
  MbContourOnPlane empty(*plane);
  // A contour without segments must answer 0 instead of reaching for a segment.
  EXPECT_EQ(empty.Step(0.0, 0.01), 0.0);
  // The angle step is the 2D contour's.
  MbContourOnPlane arc(*plane, *SquareWithArc(), true);
  EXPECT_EQ(arc.DeviationStep(2.5, Math3D::deviateSag),
            arc.GetContour().DeviationStep(2.5, Math3D::deviateSag));
}

TEST(ContourOnPlane, BuildersMakeContoursOnCopiesOfThePlacement) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  MbContourOnPlane square(*plane, *Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), true);
  // Removes a shift along a's normal from the offset between the origins; what remains must
  // vanish, and the X and Y axes must agree.
  auto samePlacement = [](const MbPlacement3D& a, const MbPlacement3D& b, double shift) {
    MbVector3D moved = (b.origin - a.origin) - a.Normal() * shift;
    EXPECT_NEAR(moved.Length(), 0.0, Math3D::paramEpsilon);
    EXPECT_NEAR((a.GetAxisX() - b.GetAxisX()).Length(), 0.0, Math3D::paramEpsilon);
    EXPECT_NEAR((a.GetAxisY() - b.GetAxisY()).Length(), 0.0, Math3D::paramEpsilon);
  };
  for (double shift : {0.0, 0.75}) {
    SCOPED_TRACE(shift);
    Held<MbContourOnPlane> moved(square.CreateMovedOffsetContour(shift, 0.1));
    ASSERT_NE(moved.obj, nullptr);
    // Even with a shift of 0 the result lies on a new plane, so later changes to it do not move
    // the source contour's plane.
    EXPECT_NE(&moved->GetSurface(), plane.obj);
    samePlacement(square.GetPlacement(), moved->GetPlacement(), shift);
    // Inwards by 0.1 (a positive distance is to the left, inside a counterclockwise contour).
    EXPECT_NEAR(std::fabs(moved->Area()), 0.64, Math3D::paramEpsilon);
  }
  MbContour* open = new MbContour();
  open->AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.0)));
  MbContourOnPlane line(*plane, *open, true);
  Held<MbContourOnPlane> thin(line.CreateThinClosedContour(0.1, 0.2));
  ASSERT_NE(thin.obj, nullptr);
  samePlacement(line.GetPlacement(), thin->GetPlacement(), 0.0);
  EXPECT_TRUE(thin->IsClosed());
  // The unit segment is widened by 0.1 on one side and 0.2 on the other: 1 × 0.3, with nothing
  // added at the ends.
  EXPECT_NEAR(std::fabs(thin->Area()), 0.3, 1e-6);
  // Builders that fail give null: an empty contour has no offset.
  MbContourOnPlane empty(*plane);
  EXPECT_EQ(empty.CreateMovedOffsetContour(0.0, 0.1), nullptr);
  MbCartPoint p1(0.0, -1.0), p2(1.0, -1.0);
  EXPECT_EQ(empty.CreateAxisOpenContour(p1, p2, 0.1), nullptr);
}

TEST(ContourOnPlane, PlacementChangesActOnThePlane) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  MbContourOnPlane c(*plane, *SquareWithArc(), true);
  MbPlacement3D other(MbCartPoint3D(5.0, 0.0, 0.0), MbVector3D(0.0, 0.0, 1.0), MbVector3D(0.0, 1.0, 0.0),
                      false);
  c.SetPlacement(other);
  // The address is compared: the contour hands out the plane's own placement, so SetPlacement has
  // changed the plane for everything else that lies on it.
  EXPECT_EQ(&c.GetPlacement(), &plane->GetPlacement());
  double t = 0.0;
  MbCartPoint3D p;
  c.PointOn(t, p);
  testkit::ExpectPoint(p, 5.0, 0.0, 0.0);
  t = 1.0; // (1, 0) in the parameters: along the new X, (0, 1, 0)
  c.PointOn(t, p);
  testkit::ExpectPoint(p, 5.0, 1.0, 0.0);
  const double before = c.CalculateMetricLength();
  c.AdaptToPlace(MbPlacement3D(MbCartPoint3D(0.0, 0.0, 2.0), MbVector3D(0.0, 0.0, 1.0), false));
  EXPECT_NEAR(c.GetPlacement().origin.z, 2.0, Math3D::paramEpsilon);
  EXPECT_NEAR(c.CalculateMetricLength(), before, Math3D::metricRegion);
  c.SetRightPlacement();
  EXPECT_FALSE(c.GetPlacement().left);
}

TEST(ContourOnPlane, WeightCentreOfTheWire) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  MbContourOnPlane square(*plane, *Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true);
  MbCartPoint3D c, want;
  square.CalculateWeightCentre(c);
  // By symmetry the centre of the square's wire is (1, 1) in the plane's parameters; the placement
  // carries it into space.
  square.GetPlacement().PointOn(1.0, 1.0, want);
  testkit::ExpectPoint(c, want, 1e-6);
}

TEST(CurveDuplicate, BreaksSpaceCurvesIntoSimpleOnes) {
  SArray<MbCartPoint3D> pts;
  for (const MbCartPoint3D& p :
       {MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(0, 1, 1)})
    pts.Add(p);
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed);
    MbPolyline3D poly(pts, closed);
    PArray<MbCurve3D> pieces;
    CurveDuplicate(poly, pieces);
    // Four points make four pieces when closed, the last running back to the first point, and
    // three when open.
    ASSERT_EQ(pieces.Count(), closed ? 4u : 3u);
    for (unsigned i = 0; i < pieces.Count(); ++i) {
      ASSERT_EQ(pieces[i]->IsA(), gt_LineSegment3D);
      double a = pieces[i]->GetTMin(), b = pieces[i]->GetTMax();
      MbCartPoint3D pa, pb;
      pieces[i]->PointOn(a, pa);
      pieces[i]->PointOn(b, pb);
      testkit::ExpectPoint(pa, pts[i]);
      // The remainder matters only for the closing piece: i = 3 ends at point 0.
      testkit::ExpectPoint(pb, pts[(i + 1) % 4]);
    }
  }
  MbLine3D line(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1));
  // This overload returns a new curve that the caller owns, hence the unique_ptr; the source here
  // lives on the stack and must not be the object returned.
  std::unique_ptr<MbCurve3D> one(CurveDuplicate(line));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->IsA(), gt_Line3D);
  EXPECT_NE(one.get(), &line);
  EXPECT_TRUE(one->IsSame(line));

  // A contour on a plane: its 2D pieces mapped into space, as one 3D contour.
  Held<MbPlane> plane(new MbPlane(Oblique()));
  MbContourOnPlane square(*plane, *Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), true);
  std::unique_ptr<MbCurve3D> traced(CurveDuplicate(square));
  ASSERT_NE(traced, nullptr);
  ASSERT_EQ(traced->IsA(), gt_Contour3D);
  EXPECT_EQ(static_cast<MbContour3D&>(*traced).GetSegmentsCount(), 4u);
  for (int k = 0; k <= 8; ++k) {
    // Steps of 0.5 over [0, 4] visit each corner and each side's middle. Matching at equal
    // parameters shows that the 3D contour keeps the parametrisation, not just the shape.
    double t1 = 0.5 * k, t2 = 0.5 * k;
    MbCartPoint3D a, b;
    traced->PointOn(t1, a);
    square.PointOn(t2, b);
    testkit::ExpectPoint(a, b, Math3D::paramEpsilon);
  }
  // A 3D contour: the pieces of each of its segments.
  PArray<MbCurve3D> again;
  CurveDuplicate(*traced, again);
  EXPECT_EQ(again.Count(), 4u);
}

TEST(ContourOnPlane, StreamKeepsThePlaneAndRefusesAnyOtherCarrier) {
  Held<MbPlane> plane(new MbPlane(Oblique()));
  Held<MbCylinderSurface> cylinder(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  MbContour* contour = SquareWithArc();
  // An extra count, since the contour on the plane in the block below takes this contour and is
  // gone by the block's end, while the second record still has to write it. The Release at the end
  // of the test pairs with it.
  contour->AddRef();
  {
    MbContourOnPlane c(*plane, *contour, true);
    writer w;
    w.writeObjectPointer(&c);
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* back = dynamic_cast<MbContourOnPlane*>(got.get());
    ASSERT_NE(back, nullptr);
    // Bits inside the mask do not count as failures, so only the others have to be clear.
    EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
    EXPECT_TRUE(back->IsSame(c));
    // One parameter on the bottom side and two on the arc, which covers [2, 2 + π].
    for (double t : {0.3, 2.5, 4.0}) {
      double t1 = t, t2 = t;
      MbCartPoint3D a, b;
      back->PointOn(t1, a);
      c.PointOn(t2, b);
      testkit::ExpectPoint(a, b);
    }
  }
  // A crafted record whose carrier is a cylinder: refused, a plane kept in its place.
  writer w;
  w.BeginRecord("MbContourOnPlane");
  // The record holds the 2D contour first and the carrier second, the order in which the class
  // reads them back.
  w.writeObjectPointer(contour);
  w.writeObjectPointer(cylinder.obj);
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  auto* c = dynamic_cast<MbContourOnPlane*>(got.get());
  ASSERT_NE(c, nullptr);
  // A wrong carrier does not make the read return null: the error word carries the report and the
  // object is still usable, so a caller has to look at the error word as well as the pointer.
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  EXPECT_EQ(c->GetSurface().IsA(), gt_Plane);
  double t = 0.5;
  MbCartPoint3D p;
  c->PointOn(t, p);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  contour->Release();
}

} // namespace
