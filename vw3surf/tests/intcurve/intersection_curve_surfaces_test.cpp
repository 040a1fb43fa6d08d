// The intersection curve's surfaces: curve choice on a seam, the seam shift, the direction beside
// the curve, replacement of 2D curves and surfaces, and the transformations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/vector.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Curve = MbSurfaceIntersectionCurve;

// Holds one use count on a surface for the length of a test, as the surfaces are counted objects
// that are given back through Release and not deleted. An object that only a Held owns goes away
// when the Held does; one that a curve also uses lives on until the curve lets go.
template <class T>
struct Held {
  explicit Held(T* s) : p(s) { ++p->useCount; }
  ~Held() { p->Release(); }
  // A copy would call Release a second time for a single increment, so copying is ruled out.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  T* p;
};

// Point of the whole curve in space. The tests below rely on it being the mean of the points that
// the two halves give at t, so a change to one half shows up at half its size.
MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// Point of one half's 2D curve, in the parameter plane of its surface. It shows a change in one
// half without the averaging that At brings in.
MbCartPoint At2D(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

// The plane z = 0.5. A circle of radius 2 on it meets the line v = 0.5 on the cylinder of radius 2
// at equal parameters, so both halves give the same point. Each call makes a new object that
// nobody holds yet: the caller must put it in a Held or hand it to a curve.
MbPlane* LevelPlane() {
  return new MbPlane(MbCartPoint3D(0, 0, 0.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
}

// All sixteen inputs are listed. The rows follow one rule: the first curve is chosen when an even
// number of the four flags is true. So flipping any one flag switches the curve, and flipping two
// keeps it.
TEST(IntersectionCurveChoice, OrientationTruthTable) {
  // f, s, faceSense, edgeSense -> the first curve.
  const struct {
    bool f, s, face, edge, first;
  } rows[] = {
      {false, false, false, false, true}, {false, false, false, true, false},
      {false, false, true, false, false}, {false, false, true, true, true},
      {false, true, false, false, false}, {false, true, false, true, true},
      {false, true, true, false, true},   {false, true, true, true, false},
      {true, false, false, false, false}, {true, false, false, true, true},
      {true, false, true, false, true},   {true, false, true, true, false},
      {true, true, false, false, true},   {true, true, false, true, false},
      {true, true, true, false, false},   {true, true, true, true, true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(detail::ChoosesFirstCurve(r.f, r.s, r.face, r.edge), r.first) << r.f << r.s << r.face << r.edge;
}

// The same surface carries both halves, so the surface alone can't tell which 2D curve is meant
// and the two senses must decide.
TEST(IntersectionCurveChoice, SeamEdgeOfACylinder) {
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  // The seam: u = 0 and u = 2 pi, both upwards.
  MbLineSegment low(MbCartPoint(0.0, 0.0), MbCartPoint(0.0, 1.0));
  MbLineSegment high(MbCartPoint(2.0 * kPi, 0.0), MbCartPoint(2.0 * kPi, 1.0));
  Curve c(*cyl, low, *cyl, high, 0, false, false);
  const MbCurve2D* c1 = &c.GetCurveOne().GetCurve();
  const MbCurve2D* c2 = &c.GetCurveTwo().GetCurve();
  // Along v: f = true (upwards), s = (0 > 2 pi) = false.
  const struct {
    bool face, edge;
    bool first;
  } rows[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.face << r.edge);
    EXPECT_EQ(c.ChooseCurve(*cyl, r.face, r.edge), r.first ? c1 : c2);
    EXPECT_EQ(c.ChooseCurvePlus(*cyl, r.face, r.edge), r.first ? c1 : c2);
    // The shift has to agree with the choice above: when the first curve at u = 0 is chosen, the
    // way from the other one is 0 - 2 pi = -2 pi, and the reverse gives +2 pi.
    MbVector v;
    ASSERT_TRUE(c.GetMoveVector(*cyl, r.face, r.edge, v));
    // From the other curve to the chosen one.
    testkit::ExpectVector(v, r.first ? -2.0 * kPi : 2.0 * kPi, 0.0, 1e-12);
  }
  // A surface that carries neither half has no curve to choose and no shift to report.
  Held<MbPlane> other(LevelPlane());
  EXPECT_EQ(c.ChooseCurve(*other, true, true), nullptr);
  MbVector v(7.0, 7.0);
  EXPECT_FALSE(c.GetMoveVector(*other, true, true, v));
  EXPECT_FALSE(c.IsSmooth());
}

TEST(IntersectionCurveChoice, TwoSurfacesAndCurvesThatAreNoIsoLines) {
  Held<MbPlane> plane(LevelPlane());
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0));
  MbCircle circle(MbCartPoint(0.0, 0.0), 2.0);
  MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
  Curve c(*plane, circle, *cyl, line, 0, false, false);
  // Each surface carries just one half here, so the senses must have no influence on the choice.
  for (bool face : {false, true})
    for (bool edge : {false, true}) {
      EXPECT_EQ(c.ChooseCurve(*plane, face, edge), &c.GetCurveOne().GetCurve());
      EXPECT_EQ(c.ChooseCurve(*cyl, face, edge), &c.GetCurveTwo().GetCurve());
    }
  // On one surface but not parallel iso-lines: no shift.
  MbLineSegment a(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 1.0));
  MbLineSegment b(MbCartPoint(0.0, 0.5), MbCartPoint(1.0, 0.2));
  Curve d(*cyl, a, *cyl, b, 0, false, false);
  MbVector v;
  EXPECT_FALSE(d.GetMoveVector(*cyl, true, true, v));
}

TEST(IntersectionCurveChoice, NearDirection) {
  Held<MbPlane> plane(LevelPlane());
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0));
  MbCircle circle(MbCartPoint(0.0, 0.0), 2.0);
  MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
  Curve c(*plane, circle, *cyl, line, 0, false, false);
  double t = 1.0;
  MbVector3D v;
  // The radial direction at t = 1 is (cos 1, sin 1), and a tangent has no part along it. The
  // length of v isn't prescribed, so the tolerances scale with it.
  ASSERT_TRUE(c.NearDirection(t, *cyl, *cyl, v, 0.01));
  // Along the circle's tangent at t = 1.
  EXPECT_NEAR(std::fabs(v.x * std::cos(1.0) + v.y * std::sin(1.0)), 0.0, 1e-2 * v.Length());
  EXPECT_NEAR(v.z, 0.0, 1e-2 * v.Length());

  // The plane x = 2 touching the cylinder, and a face on the plane whose rectangle holds no side
  // point: the curve point itself is used, the normals are parallel, nothing is found.
  Held<MbPlane> touching(new MbPlane(MbCartPoint3D(2, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  MbLineSegment onPlane(MbCartPoint(0.0, 0.0), MbCartPoint(0.0, 1.0));
  MbLineSegment onCyl(MbCartPoint(0.0, 0.0), MbCartPoint(0.0, 1.0));
  Curve e(*touching, onPlane, *cyl, onCyl, 0, false, false);
  t = 0.5;
  EXPECT_FALSE(e.NearDirection(t, *touching, *touching, v, 0.01));
  // v still holds the result of the first call, so the exact zeros check that a failed call clears
  // it.
  testkit::ExpectVector(v, 0.0, 0.0, 0.0, 0.0);
}

TEST(IntersectionCurveReplacement, CurvesAndSurfaces) {
  Held<MbPlane> plane(LevelPlane());
  Held<MbPlane> lower(new MbPlane(MbCartPoint3D(0, 0, -1), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0));
  MbCircle circle(MbCartPoint(0.0, 0.0), 2.0);
  MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
  Curve c(*plane, circle, *cyl, line, 0, false, false);

  // The same surfaces change nothing; another moves the half.
  EXPECT_FALSE(c.ChangeSurfaces(*plane, *cyl));
  EXPECT_TRUE(c.ChangeSurface(*plane, *lower, true, true));
  EXPECT_EQ(c.GetOneSurfacePnt(), lower.p);
  // The first half now lies at z = -1 and the second stays at 0.5, so the mean is -0.25. Had both
  // halves moved, it would be -1.
  EXPECT_NEAR(At(c, 0.0).z, 0.5 * (-1.0 + 0.5), 1e-12);
  EXPECT_FALSE(c.ChangeSurface(*plane, *lower, true, true)); // the plane carries nothing now
  // Puts the plane back under the first half. The checks after this need both halves at z = 0.5
  // again.
  EXPECT_TRUE(c.ChangeSurfaces(*plane, *cyl));
  EXPECT_NEAR(At(c, 0.0).z, 0.5, 1e-12);

  // A 2D curve replaced: the circle of radius 1 on the plane.
  MbCircle* small = new MbCircle(MbCartPoint(0.0, 0.0), 1.0);
  // The curve to replace is found by its address, so it must be asked from c; an equal circle
  // wouldn't do.
  MbCurve2D* old = const_cast<MbCurve2D*>(&c.GetCurveOne().GetCurve());
  EXPECT_TRUE(c.ChangeCurve(old, *small));
  EXPECT_EQ(&c.GetCurveOne().GetCurve(), small);
  // The first half gives (1, 0, 0.5) and the second (2, 0, 0.5), hence x = 1.5.
  testkit::ExpectPoint(At(c, 0.0), 1.5, 0.0, 0.5, 1e-12);
  MbCircle stranger(MbCartPoint(0.0, 0.0), 3.0);
  EXPECT_FALSE(c.ChangeCurve(&stranger, stranger));
}

// Both halves use one and the same 2D curve. If the matrix were applied once for each half, the
// start point would end at x = 2 and not at 1.
TEST(IntersectionCurveReplacement, CarrierBorneTransformsASharedCurveOnce) {
  Held<MbPlane> from(LevelPlane());
  // Same geometry as the first plane but another object: the surfaces are told apart by address,
  // not by shape.
  Held<MbPlane> to(LevelPlane());
  MbLineSegment* line = new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.0));
  Curve c(*from, *line, *from, *line, -1, true, true);
  // Without this sharing the test would prove nothing about transforming once, so it stops here if
  // the halves differ.
  ASSERT_EQ(&c.GetCurveOne().GetCurve(), &c.GetCurveTwo().GetCurve());
  MbMatrix shift;
  shift.SetEl(2, 0, 1.0); // x + 1
  EXPECT_TRUE(c.ChangeCarrierBorne(*from, *to, shift));
  testkit::ExpectPoint(At2D(c.GetCurveOne().GetCurve(), 0.0), 1.0, 0.0, 1e-12);
  EXPECT_EQ(c.GetOneSurfacePnt(), to.p);
  EXPECT_EQ(c.GetTwoSurfacePnt(), to.p);
  EXPECT_FALSE(c.ChangeCarrierBorne(*from, *to, shift));
}

TEST(IntersectionCurveTransform, SharedSurfacesStayAndOwnSurfacesMove) {
  MbCircle circle(MbCartPoint(0.0, 0.0), 2.0);
  MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
  {
    // The curve is the sole holder: its surfaces move with it.
    Curve c(*LevelPlane(), circle, *new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0), line, 0, false, false);
    const MbCartPoint3D before = At(c, 1.0);
    c.Move(MbVector3D(0, 0, 1));
    testkit::ExpectPoint(At(c, 1.0), before.x, before.y, before.z + 1.0, 1e-12);
  }
  Held<MbPlane> plane(LevelPlane());
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0));
  Curve c(*plane, circle, *cyl, line, 0, false, false);
  // One use by the Held and one by the curve. The second user is what makes the surface shared, so
  // Move and Scale must not touch it.
  EXPECT_EQ(plane->GetUseCount(), 2);
  const MbCartPoint3D before = At(c, 1.0);
  c.Move(MbVector3D(0, 0, 1));
  // The tolerance is zero because nothing may be recomputed: the point has to be the very same,
  // not just close.
  testkit::ExpectPoint(At(c, 1.0), before, 0.0);
  double factor = 1.0;
  EXPECT_FALSE(c.Scale(2.0, 2.0, 2.0, factor));
  testkit::ExpectPoint(At(c, 1.0), before, 0.0);
}

TEST(IntersectionCurveTransform, ScalePlusScalesTheCurveOfOneFace) {
  Held<MbPlane> plane(LevelPlane());
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0));
  MbCircle circle(MbCartPoint(0.0, 0.0), 2.0);
  MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
  Curve c(*plane, circle, *cyl, line, 0, false, false);
  const double t1 = c.GetTMin(), t2 = c.GetTMax();
  Held<MbPlane> neither(new MbPlane(MbCartPoint3D(0, 0, 3), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  // A surface that carries neither half must leave the 2D curves alone, so the circle keeps its
  // radius of 2.
  c.ScalePlus(2.0, 2.0, *neither, true, true);
  testkit::ExpectPoint(At2D(c.GetCurveOne().GetCurve(), 1.0), 2.0 * std::cos(1.0), 2.0 * std::sin(1.0),
                       1e-12);
  // Only the half on the plane is scaled: its radius goes from 2 to 4 while the parameter range
  // stays. The line on the cylinder still gives (1, 0.5) at t = 1; scaled as well, it would give
  // (2, 1).
  c.ScalePlus(2.0, 2.0, *plane, true, true);
  EXPECT_NEAR(c.GetTMin(), t1, 1e-12);
  EXPECT_NEAR(c.GetTMax(), t2, 1e-12);
  testkit::ExpectPoint(At2D(c.GetCurveOne().GetCurve(), 1.0), 4.0 * std::cos(1.0), 4.0 * std::sin(1.0),
                       1e-12);
  testkit::ExpectPoint(At2D(c.GetCurveTwo().GetCurve(), 1.0), 1.0, 0.5, 1e-12);
}

} // namespace
