// Curve edges on surface intersection curves: seams, split edges and poles, the boundary of an
// open shell, the comparison of edges, the space curve, the change of surfaces and the 2D curve
// an oriented edge has on a surface, each checked against the surfaces' closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/matrix.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/oriented_edge.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Curve = MbSurfaceIntersectionCurve;

template <class T>
struct Held {
  explicit Held(T* s) : p(s) { ++p->useCount; }
  ~Held() { p->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  T* p;
};

using FacePtr = std::unique_ptr<MbFace>;

MbPlane* LevelPlane(double z) {
  return new MbPlane(MbCartPoint3D(0, 0, z), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
}

// The unit cylinder of height 1 about the z axis: (cos u, sin u, v).
MbCylinderSurface* UnitCylinder() { return new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0); }

MbCartPoint3D EdgePoint(const MbCurveEdge& e, double w) {
  MbCartPoint3D p;
  e.Point(w, p);
  return p;
}

// The point of the surface at the 2D curve's point at t.
MbCartPoint3D OnSurface(const MbSurface& s, const MbCurve2D& c, double t) {
  MbCartPoint uv;
  c.PointOn(t, uv);
  MbCartPoint3D p;
  s.PointOn(uv.x, uv.y, p);
  return p;
}

// The seam of the unit cylinder: u = 0 as image one and u = 2 pi as image two, both upwards.
Curve* CylinderSeam(const MbCylinderSurface& cyl) {
  MbLineSegment low(MbCartPoint(0.0, 0.0), MbCartPoint(0.0, 1.0));
  MbLineSegment high(MbCartPoint(2.0 * kPi, 0.0), MbCartPoint(2.0 * kPi, 1.0));
  return new Curve(cyl, low, cyl, high, 0, false, false);
}

// The unit circle at height z: a circle on the plane and the line v = z on the unit cylinder.
Curve* PlaneCylinderCircle(const MbPlane& plane, const MbCylinderSurface& cyl, double z, int buildType) {
  MbCircle circle(MbCartPoint(0.0, 0.0), 1.0);
  MbLineSegment line(MbCartPoint(0.0, z), MbCartPoint(2.0 * kPi, z));
  return new Curve(plane, circle, cyl, line, buildType, false, false);
}

} // namespace

TEST(CurveEdgeOnIntersection, SeamOfACylinderFace) {
  Held<MbCylinderSurface> cyl(UnitCylinder());
  FacePtr face(new MbFace(*cyl, true));
  MbCurveEdge edge(*CylinderSeam(*cyl), true);
  for (double w : {0.0, 0.25, 0.5, 1.0}) testkit::ExpectPoint(EdgePoint(edge, w), 1.0, 0.0, w, 1e-9);

  // One face: no seam yet.
  edge.SetFacePlus(face.get());
  EXPECT_FALSE(edge.IsSeam());
  EXPECT_FALSE(edge.IsAdvancedSeam());
  EXPECT_FALSE(edge.IsBoundaryFace()); // build type 0
  EXPECT_FALSE(edge.IsPole());         // a cylinder
  // The same face on both sides, two images apart by a period.
  edge.SetFaceMinus(face.get());
  EXPECT_TRUE(edge.IsSeam());
  EXPECT_TRUE(edge.IsAdvancedSeam());
  EXPECT_FALSE(edge.IsSplit());
  // The face's normals on both sides of the seam are one: a smooth seam.
  EXPECT_TRUE(edge.IsSmooth());
  EXPECT_FALSE(edge.IsBoundaryFace());

  // Each orientation takes its own image, and both run through the edge's points.
  MbOrientedEdge forward(*new MbCurveEdge(*CylinderSeam(*cyl), true), true);
  MbOrientedEdge backward(*forward.GetCurveEdge(), false);
  const Curve& c = static_cast<const Curve&>(*forward.GetCurveEdge()->GetCurve());
  MbCurve2D* chosen[2] = {nullptr, nullptr};
  bool same[2] = {false, true};
  forward.GetFin(*cyl, true, chosen[0], same[0]);
  backward.GetFin(*cyl, true, chosen[1], same[1]);
  EXPECT_TRUE(same[0]);
  EXPECT_FALSE(same[1]);
  EXPECT_EQ(chosen[0], &c.GetCurveTwo().GetCurve());
  EXPECT_EQ(chosen[1], &c.GetCurveOne().GetCurve());
  for (MbCurve2D* image : chosen) {
    ASSERT_NE(image, nullptr);
    for (double t : {0.0, 0.5, 1.0})
      testkit::ExpectPoint(OnSurface(*cyl, *image, t), EdgePoint(*forward.GetCurveEdge(), t), 1e-9);
  }
}

TEST(CurveEdgeOnIntersection, PlaneCylinderEdge) {
  Held<MbPlane> plane(LevelPlane(0.5));
  Held<MbCylinderSurface> cyl(UnitCylinder());
  FacePtr top(new MbFace(*plane, true));
  FacePtr side(new MbFace(*cyl, true));
  MbOrientedEdge use(*new MbCurveEdge(*PlaneCylinderCircle(*plane, *cyl, 0.5, 0), true), true);
  MbCurveEdge& edge = *use.GetCurveEdge();
  for (double w : {0.0, 0.125, 0.5, 0.75}) {
    const double a = 2.0 * kPi * w;
    testkit::ExpectPoint(EdgePoint(edge, w), std::cos(a), std::sin(a), 0.5, 1e-9);
  }
  edge.SetFacePlus(top.get());
  edge.SetFaceMinus(side.get());
  EXPECT_FALSE(edge.IsSeam());
  EXPECT_FALSE(edge.IsAdvancedSeam());
  EXPECT_FALSE(edge.IsSplit());
  EXPECT_FALSE(edge.IsPole());
  EXPECT_FALSE(edge.IsBoundaryFace());

  // The image on each surface, running through the edge's points; none on a third surface.
  const Curve& c = static_cast<const Curve&>(*edge.GetCurve());
  const struct {
    const MbSurface* s;
    const MbCurve2D* image;
  } rows[] = {{plane.p, &c.GetCurveOne().GetCurve()}, {cyl.p, &c.GetCurveTwo().GetCurve()}};
  for (const auto& r : rows) {
    for (bool orientation : {true, false}) {
      MbOrientedEdge oriented(edge, orientation);
      MbCurve2D* image = nullptr;
      bool same = !orientation;
      oriented.GetFin(*r.s, true, image, same);
      EXPECT_EQ(same, orientation);
      ASSERT_EQ(image, r.image);
      for (double t : {0.0, 1.0, 3.0}) {
        MbCartPoint3D p;
        c.PointOn(t, p);
        testkit::ExpectPoint(OnSurface(*r.s, *image, t), p, 1e-9);
      }
    }
  }
  Held<MbPlane> elsewhere(LevelPlane(3.0));
  MbCurve2D* image = c.GetCurveOne().GetCurve().Duplicate();
  MbCurve2D* kept = image;
  bool same = false;
  use.GetFin(*elsewhere, true, image, same);
  EXPECT_EQ(image, nullptr);
  delete kept;

  // On a plain curve: no image, and the sense flag is left alone.
  MbOrientedEdge plain(*new MbCurveEdge(*new MbLineSegment3D(MbCartPoint3D(), MbCartPoint3D(1, 0, 0)), true),
                       true);
  same = false;
  plain.GetFin(*plane, true, image, same);
  EXPECT_EQ(image, nullptr);
  EXPECT_FALSE(same);
}

TEST(CurveEdgeOnIntersection, SplitEdges) {
  Held<MbCylinderSurface> cyl(UnitCylinder());
  Held<MbCylinderSurface> twin(UnitCylinder());
  FacePtr left(new MbFace(*cyl, true));
  FacePtr right(new MbFace(*cyl, true));
  // The generator u = 0.5, one 2D curve for both halves.
  auto generator = [](const MbSurface& s1, const MbSurface& s2) {
    MbLineSegment* line = new MbLineSegment(MbCartPoint(0.5, 0.0), MbCartPoint(0.5, 1.0));
    return new Curve(s1, *line, s2, *line, -1, true, true);
  };
  auto degenerate = [](const MbSurface& s) {
    MbPointCurve* dot = new MbPointCurve(MbCartPoint(0.5, 0.5), 0.0, 1.0, false);
    return new Curve(s, *dot, s, *dot, -1, true, true);
  };
  const struct {
    const char* what;
    Curve* curve;
    MbFace* minus;
    bool split, seam;
  } rows[] = {
      {"one surface", generator(*cyl, *cyl), right.get(), true, true},
      {"equal surfaces", generator(*cyl, *twin), right.get(), true, false},
      {"one face", generator(*cyl, *cyl), nullptr, false, false},
      {"a point", degenerate(*cyl), right.get(), false, true},
      {"seam images", CylinderSeam(*cyl), right.get(), false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    MbCurveEdge edge(*r.curve, true);
    edge.SetFacePlus(left.get());
    edge.SetFaceMinus(r.minus);
    EXPECT_EQ(edge.IsSplit(), r.split);
    EXPECT_EQ(edge.IsSeam(), r.seam);
    EXPECT_FALSE(edge.IsAdvancedSeam());
    if (r.split) {
      for (double w : {0.0, 0.5, 1.0})
        testkit::ExpectPoint(EdgePoint(edge, w), std::cos(0.5), std::sin(0.5), w, 1e-9);
    }
    // One face and the build type -1 of one 2D curve: the boundary of an open shell.
    EXPECT_EQ(edge.IsBoundaryFace(), r.minus == nullptr);
  }
}

TEST(CurveEdgeOnIntersection, PolesOfASphereFace) {
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbPlacement3D(), 1.0));
  Held<MbCylinderSurface> cyl(UnitCylinder());
  FacePtr cap(new MbFace(*sphere, true));
  FacePtr side(new MbFace(*cyl, true));
  auto along = [](const MbSurface& s, double v, int buildType) {
    MbLineSegment line(MbCartPoint(0.0, v), MbCartPoint(2.0 * kPi, v));
    return new Curve(s, line, s, line, buildType, false, false);
  };
  auto point = [](const MbSurface& s) {
    MbPointCurve dot(MbCartPoint(0.0, 0.5 * kPi), 0.0, 1.0, false);
    MbLineSegment line(MbCartPoint(0.0, 0.5 * kPi), MbCartPoint(2.0 * kPi, 0.5 * kPi));
    return new Curve(s, dot, s, line, 0, false, false);
  };
  const struct {
    const char* what;
    Curve* curve;
    MbFace* face;
    bool pole;
    double z; // of every point of the edge
  } rows[] = {
      {"the pole line", along(*sphere, 0.5 * kPi, 0), cap.get(), true, 1.0},
      {"a point image", point(*sphere), cap.get(), true, 1.0},
      {"the equator", along(*sphere, 0.0, 0), cap.get(), false, 0.0},
      {"build type -1", along(*sphere, 0.5 * kPi, -1), cap.get(), false, 1.0},
      {"a cylinder face", along(*sphere, 0.5 * kPi, 0), side.get(), false, 1.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    MbCurveEdge edge(*r.curve, true);
    for (double w : {0.0, 0.5, 1.0}) EXPECT_NEAR(EdgePoint(edge, w).z, r.z, 1e-9);
    edge.SetFaceMinus(r.face);
    EXPECT_EQ(edge.IsPole(), r.pole);
    EXPECT_EQ(edge.IsBoundaryFace(), r.curve->GetBuildType() == -1);
    edge.SetFacePlus(r.face);
    EXPECT_FALSE(edge.IsPole()); // two faces
  }
}

TEST(CurveEdgeOnIntersection, SameEdges) {
  Held<MbPlane> plane(LevelPlane(0.5));
  Held<MbPlane> lower(LevelPlane(0.25));
  Held<MbCylinderSurface> cyl(UnitCylinder());
  MbCurveEdge edge(*PlaneCylinderCircle(*plane, *cyl, 0.5, 0), true);
  auto swapped = [&] {
    MbCircle circle(MbCartPoint(0.0, 0.0), 1.0);
    MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
    return new Curve(*cyl, line, *plane, circle, 0, false, false);
  };
  const struct {
    const char* what;
    MbCurve3D* curve;
    bool sense, same;
  } rows[] = {
      {"a duplicate", edge.GetCurve()->Duplicate(), true, true},
      {"the halves swapped", swapped(), true, true},
      {"the other sense", edge.GetCurve()->Duplicate(), false, false},
      {"another plane", PlaneCylinderCircle(*lower, *cyl, 0.25, 0), true, false},
      {"a plain curve", new MbLineSegment3D(MbCartPoint3D(1, 0, 0.5), MbCartPoint3D(0, 1, 0.5)), true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    MbCurveEdge other(*r.curve, r.sense);
    EXPECT_EQ(edge.IsSame(other), r.same);
    EXPECT_EQ(other.IsSame(edge), r.same);
  }
}

TEST(CurveEdgeOnIntersection, SpaceCurveAndNewCurve) {
  Held<MbPlane> plane(LevelPlane(0.5));
  Held<MbCylinderSurface> cyl(UnitCylinder());
  MbCurveEdge edge(*PlaneCylinderCircle(*plane, *cyl, 0.5, 0), true);
  // Without a space form the intersection curve serves in space.
  EXPECT_EQ(edge.GetSpaceCurve(), edge.GetCurve());
  edge.DelSpaceCurve();
  EXPECT_EQ(static_cast<const Curve*>(edge.GetCurve())->GetSpaceCurve(), nullptr);
  MbCurve3D* made = edge.MakeCurve();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, edge.GetCurve());
  EXPECT_EQ(made->GetUseCount(), 0);
  for (double t : {0.0, 1.0, 2.5, 6.0}) {
    MbCartPoint3D p, q;
    made->PointOn(t, p);
    edge.GetCurve()->PointOn(t, q);
    testkit::ExpectPoint(p, q, 1e-12);
    testkit::ExpectPoint(p, std::cos(t), std::sin(t), 0.5, 1e-9);
  }
  delete made;
}

TEST(CurveEdgeOnIntersection, ChangedSurfacesMarkTheEdge) {
  Held<MbPlane> plane(LevelPlane(0.5));
  Held<MbPlane> lower(LevelPlane(-1.0));
  Held<MbCylinderSurface> cyl(UnitCylinder());
  FacePtr top(new MbFace(*plane, true));
  for (bool sense : {true, false}) {
    SCOPED_TRACE(sense);
    MbCurveEdge edge(*PlaneCylinderCircle(*plane, *cyl, 0.5, 0), sense);
    edge.SetFacePlus(top.get());
    edge.SetChangedFlag(false);
    top->SetChangedFlag(false);
    // The plane's half moves to the lower plane; the curve runs between the two surfaces' points.
    edge.ChangeSurface(*plane, *lower, true, sense);
    EXPECT_TRUE(edge.IsChanged());
    EXPECT_TRUE(top->IsChanged());
    const Curve& c = static_cast<const Curve&>(*edge.GetCurve());
    EXPECT_EQ(c.GetOneSurfacePnt(), lower.p);
    EXPECT_NEAR(EdgePoint(edge, 0.0).z, 0.5 * (-1.0 + 0.5), 1e-12);
    // Nothing left on the plane: no change, no mark.
    edge.SetChangedFlag(false);
    edge.ChangeSurface(*plane, *lower, true, sense);
    EXPECT_FALSE(edge.IsChanged());
  }

  // The carrier of a shared 2D curve moved by x + 1.
  Held<MbPlane> from(LevelPlane(0.5));
  Held<MbPlane> to(LevelPlane(0.5));
  MbLineSegment* line = new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.0));
  MbCurveEdge edge(*new Curve(*from, *line, *from, *line, -1, true, true), true);
  MbMatrix shift;
  shift.SetEl(2, 0, 1.0);
  edge.SetChangedFlag(false);
  EXPECT_TRUE(edge.ChangeCarrierBorne(*from, *to, shift));
  EXPECT_TRUE(edge.IsChanged());
  testkit::ExpectPoint(EdgePoint(edge, 0.0), 1.0, 0.0, 0.5, 1e-12);
  testkit::ExpectPoint(EdgePoint(edge, 1.0), 2.0, 0.0, 0.5, 1e-12);
  edge.SetChangedFlag(false);
  EXPECT_FALSE(edge.ChangeCarrierBorne(*from, *to, shift));
  EXPECT_FALSE(edge.IsChanged());

  // A plain curve changes nothing.
  MbCurveEdge plain(*new MbLineSegment3D(MbCartPoint3D(), MbCartPoint3D(1, 0, 0)), true);
  plain.SetChangedFlag(false);
  plain.ChangeSurface(*plane, *lower, true, true);
  EXPECT_FALSE(plain.ChangeCarrierBorne(*plane, *lower, shift));
  EXPECT_FALSE(plain.IsChanged());
  EXPECT_EQ(plain.GetSpaceCurve(), plain.GetCurve());
}
