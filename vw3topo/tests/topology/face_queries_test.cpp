// Face queries on the B-rep fixtures against closed forms: placements and normals of the box and
// the cylinder, dihedral angles of convex, flat and concave meetings, region overlap of bounded
// faces, thin-wall feasibility and the replacement of a face's carrier.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Holds one use of a solid and gives it up at scope end. Copying is deleted because a second copy
// would call Release for the same use again. Face hands out a borrowed pointer, good only while
// the solid lives.
struct SolidPtr {
  // No count is added here, unlike in FacePtr: the use that comes with the pointer is the one the
  // destructor releases.
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbFace* Face(int i) const { return p->GetShell()->GetFace(i); }
  MbSolid* p;
};

// Spans x 1 to 5, y 2 to 7 and z 3 to 9. The unequal sides and the offset corner keep a mixed-up
// axis or a forgotten origin from passing unnoticed.
MbSolid* Box() { return testkit::MakeBox(MbCartPoint3D(1, 2, 3), 4, 5, 6, testkit::BrepForm::Bare); }

// Outward normals by face index: bottom, top, then the -y, +y, -x and +x sides. The tests pair
// entry i with Face(i), so this table must follow the fixture's face order.
const MbVector3D kBoxNormals[6] = {MbVector3D(0, 0, -1), MbVector3D(0, 0, 1),  MbVector3D(0, -1, 0),
                                   MbVector3D(0, 1, 0),  MbVector3D(-1, 0, 0), MbVector3D(1, 0, 0)};

void ExpectVector(const MbVector3D& a, const MbVector3D& b) {
  EXPECT_NEAR(a.x, b.x, Math3D::metricAccuracy);
  EXPECT_NEAR(a.y, b.y, Math3D::metricAccuracy);
  EXPECT_NEAR(a.z, b.z, Math3D::metricAccuracy);
}

MbVector3D Neg(const MbVector3D& v) { return MbVector3D(-v.x, -v.y, -v.z); }

// A closed contour of segments through the points, in order.
MbContour* Polygon(std::initializer_list<MbCartPoint> pts) {
  auto* c = new MbContour();
  std::vector<MbCartPoint> p(pts);
  // The modulo joins the last point back to the first: four points give the segments 0-1, 1-2, 2-3
  // and 3-0. The first point must therefore not be repeated at the end of the list.
  for (size_t i = 0; i < p.size(); ++i) c->AddSegment(new MbLineSegment(p[i], p[(i + 1) % p.size()]));
  return c;
}

// A face on a curve-bounded surface over basis with the given contours (outer first), no loops.
MbFace* BoundedFace(MbSurface& basis, std::initializer_list<MbContour*> contours) {
  PArray<MbContour> list(2, 2, false);
  for (MbContour* c : contours) list.Add(c);
  auto* s = new MbCurveBoundedSurface(basis, list, true);
  return new MbFace(*s, true);
}

// Adds a use of its own and releases that same use, so a freshly made face lives exactly as long
// as the holder unless something else counts it too.
struct FacePtr {
  explicit FacePtr(MbFace* f) : p(f) { ++p->useCount; }
  ~FacePtr() { p->Release(); }
  MbFace* p;
};

} // namespace

TEST(FacePlacement, PlanarFacesLookOutwardAndCurvedOnesHaveNone) {
  SolidPtr box(Box());
  for (int i = 0; i < 6; ++i) {
    const MbFace* f = box.Face(i);
    // A null argument asks only whether the face has a placement, without fetching it.
    EXPECT_TRUE(f->GetPlacement(nullptr));
    MbPlacement3D p;
    ASSERT_TRUE(f->GetPlacement(&p));
    ExpectVector(p.GetAxisZ(), kBoxNormals[i]);
    MbPlacement3D q;
    ASSERT_TRUE(f->GetPlanePlacement(q));
    ExpectVector(q.GetAxisZ(), kBoxNormals[i]);
    // Only success is checked here, because this placement follows the surface and ignores the
    // face's sense; its Z axis need not look outward.
    EXPECT_TRUE(f->GetSurfacePlacement(q));
  }
  SolidPtr cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 3, testkit::BrepForm::Bare));
  MbPlacement3D untouched;
  // A frame turned away from the world axes, its X along world y, so that a refused call which
  // still wrote to p would show in the X axis compared at the end.
  untouched.InitXY(MbCartPoint3D(7, 7, 7), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), true);
  MbPlacement3D p = untouched;
  EXPECT_FALSE(cyl.Face(0)->GetPlacement(nullptr));
  EXPECT_FALSE(cyl.Face(0)->GetPlacement(&p));
  EXPECT_FALSE(cyl.Face(0)->GetPlanePlacement(p));
  ExpectVector(p.GetAxisX(), untouched.GetAxisX());
}

TEST(FacePlacement, SenseFalseNegatesYAndZAndTheNormal) {
  MbPlacement3D pl;
  // X cross Y points along +z. With sense false the face's frame keeps X and negates both Y and Z,
  // which leaves it right-handed, while the surface's own placement stays as built.
  pl.InitXY(MbCartPoint3D(1, 2, 3), MbVector3D(1, 1, 0), MbVector3D(-1, 1, 0), true);
  auto* plane = new MbPlane(pl);
  FacePtr f(new MbFace(*plane, false));
  MbPlacement3D p, s;
  ASSERT_TRUE(f.p->GetPlacement(&p));
  ASSERT_TRUE(f.p->GetSurfacePlacement(s));
  ExpectVector(p.GetAxisX(), pl.GetAxisX());
  ExpectVector(p.GetAxisY(), Neg(pl.GetAxisY()));
  ExpectVector(p.GetAxisZ(), Neg(pl.GetAxisZ()));
  ExpectVector(s.GetAxisZ(), pl.GetAxisZ());
  ASSERT_TRUE(f.p->GetPlanePlacement(p));
  ExpectVector(p.GetAxisZ(), Neg(pl.GetAxisZ()));
  // Far outside any range: the parameters stay as given.
  double u = 1e4, v = -1e4;
  MbVector3D n;
  // Normal takes u and v by reference and could write them back, hence the exact comparisons after
  // the call.
  f.p->Normal(u, v, n);
  EXPECT_EQ(u, 1e4);
  EXPECT_EQ(v, -1e4);
  ExpectVector(n, Neg(pl.GetAxisZ()));
}

TEST(FaceAngles, FlatConvexAndConcaveMeetings) {
  SolidPtr box(Box());
  double a = 0;
  // A face against itself is the flat case and gives pi, not 0. The convex edges of the box then
  // give +pi/2, and a concave meeting -pi/2.
  ASSERT_TRUE(box.Face(0)->AngleWithFace(*box.Face(0), a));
  EXPECT_NEAR(a, kPi, Math3D::angleEpsilon);
  // Starts at 2 because face 1 is parallel to face 0 and has no edge direction in common with it;
  // the four sides all stand square to the bottom.
  for (int i = 2; i < 6; ++i) {
    ASSERT_TRUE(box.Face(0)->AngleWithFace(*box.Face(i), a));
    EXPECT_NEAR(a, kPi / 2, Math3D::angleEpsilon) << i;
  }
  // An L-shaped meeting: the floor z = 0 looking up, and a wall looking along +x at x = 0 (inside
  // the L, concave) or at x = 10 looking along +x, away from the floor (convex).
  auto face = [](const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y) {
    MbPlacement3D pl;
    pl.InitXY(o, x, y, true);
    // The normal is x cross y, so both walls below look along +x. They differ only in origin,
    // which means the sign of the angle has to come from where the faces lie, not from their
    // normals.
    return new MbFace(*new MbPlane(pl), true);
  };
  FacePtr floor(face(MbCartPoint3D(5, 5, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  FacePtr inner(face(MbCartPoint3D(0, 5, 5), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  FacePtr outer(face(MbCartPoint3D(10, 5, -5), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  ASSERT_TRUE(floor.p->AngleWithFace(*inner.p, a));
  EXPECT_NEAR(a, -kPi / 2, Math3D::angleEpsilon);
  ASSERT_TRUE(floor.p->AngleWithFace(*outer.p, a));
  EXPECT_NEAR(a, kPi / 2, Math3D::angleEpsilon);
  SolidPtr cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 3, testkit::BrepForm::Bare));
  // A marker value: the refused call must leave the angle as it was.
  a = 5;
  EXPECT_FALSE(cyl.Face(0)->AngleWithFace(*cyl.Face(1), a));
  EXPECT_EQ(a, 5);
}

TEST(FaceProjection, PointOnThePlaneAndItsDistance) {
  SolidPtr box(Box());
  MbCartPoint3D q;
  double d = 0;
  // The box starts at z = 3 and is 6 high, so the point drops from 20 to 9 and the distance is 11.
  ASSERT_TRUE(box.Face(1)->PointProjection(MbCartPoint3D(2, 3, 20), q, d)); // top at z = 9
  EXPECT_NEAR(q.z, 9, Math3D::metricAccuracy);
  EXPECT_NEAR(q.x, 2, Math3D::metricAccuracy);
  EXPECT_NEAR(d, 11, Math3D::metricAccuracy);
  SolidPtr cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 3, testkit::BrepForm::Bare));
  // Refused because the carrier is curved, although the point does have a nearest one on the
  // cylinder, at (2, 0, 1).
  EXPECT_FALSE(cyl.Face(0)->PointProjection(MbCartPoint3D(5, 0, 1), q, d));
}

TEST(FaceThin, PlaneAlwaysAndCylinderByRadiusAndSide) {
  SolidPtr box(Box());
  for (double d : {-100.0, -1.0, 0.0, 3.0, 1e6}) EXPECT_TRUE(box.Face(0)->IsPossibleCreateThin(d));
  // A whole-turn cylinder answers no rounding radius; half a turn of radius 5 does.
  SolidPtr cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 5, 3, testkit::BrepForm::Bare));
  EXPECT_TRUE(cyl.Face(0)->IsPossibleCreateThin(7));
  EXPECT_TRUE(cyl.Face(0)->IsPossibleCreateThin(-7));
  MbPlacement3D pl;
  pl.InitXY(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), true);
  auto* half = new MbCylinderSurface(pl, 5, 3);
  half->SetLimit(0, 0, kPi, 1);
  // Without this use, releasing the first face could destroy the surface before the second one is
  // built on it.
  ++half->useCount; // shared by both faces below
  for (bool sense : {true, false}) {
    FacePtr side(new MbFace(*half, sense));
    EXPECT_TRUE(side.p->IsPossibleCreateThin(3));
    EXPECT_TRUE(side.p->IsPossibleCreateThin(-3));
    // An offset of 3 stays short of the axis either way, but 7 exceeds the radius 5, so exactly
    // one direction must be refused. With sense true that is -7, as 5 - 7 lies beyond the axis;
    // sense false swaps the two.
    EXPECT_NE(side.p->IsPossibleCreateThin(7), side.p->IsPossibleCreateThin(-7));
    // The outward side of a convex face may grow; the inner one may not pass the axis.
    EXPECT_EQ(side.p->IsPossibleCreateThin(7), sense);
  }
  half->Release();
}

TEST(FaceSimilar, SameSurfaceAndOpposedFaces) {
  SolidPtr box(Box());
  bool same = false, planes = false;
  ASSERT_TRUE(box.Face(1)->IsSimilarToFace(*box.Face(1), same, planes));
  EXPECT_TRUE(same);
  EXPECT_TRUE(planes);
  // Same surface, opposite sense: the faces still count as similar, and only the same flag turns
  // false.
  FacePtr back(new MbFace(*box.Face(1)->GetSurface(), false));
  ASSERT_TRUE(box.Face(1)->IsSimilarToFace(*back.p, same, planes));
  EXPECT_FALSE(same);
  // Preset to true so that the last check can tell an untouched flag from one written as false.
  same = true;
  EXPECT_FALSE(box.Face(0)->IsSimilarToFace(*box.Face(1), same, planes)); // parallel, apart
  EXPECT_TRUE(same);
}

TEST(FaceCorrelate, RegionsOnOneSurface) {
  MbPlacement3D pl;
  pl.InitXY(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), true);
  auto* plane = new MbPlane(pl);
  // Keeps the plane alive while the faces come and go; it is released only after the inner block
  // has destroyed them all.
  ++plane->useCount;
  auto square = [](double x, double y, double a) {
    return Polygon(
        {MbCartPoint(x, y), MbCartPoint(x + a, y), MbCartPoint(x + a, y + a), MbCartPoint(x, y + a)});
  };
  // Runs clockwise where square runs counter-clockwise, giving the inner contour the opposite turn
  // to the outer one.
  auto hole = [](double x, double y, double a) {
    return Polygon(
        {MbCartPoint(x, y), MbCartPoint(x, y + a), MbCartPoint(x + a, y + a), MbCartPoint(x + a, y)});
  };
  {
    FacePtr a(BoundedFace(*plane, {square(0, 0, 1)}));
    FacePtr b(BoundedFace(*plane, {square(5, 0, 1)}));
    // Covers 0.5 to 1.5 both ways, so its border crosses that of a. The next square, 0.2 to 0.5,
    // lies wholly within a and meets no border, which leaves containment as the only evidence of
    // overlap.
    FacePtr c(BoundedFace(*plane, {square(0.5, 0.5, 1)}));
    FacePtr d(BoundedFace(*plane, {square(0.2, 0.2, 0.3)}));
    // The hole covers 2 to 6. The square from 3 to 4 fits inside it and shares nothing with the
    // face, while the one from 5 to 7 reaches past the hole's border at 6.
    FacePtr holed(BoundedFace(*plane, {square(0, 0, 10), hole(2, 2, 4)}));
    FacePtr inHole(BoundedFace(*plane, {square(3, 3, 1)}));
    FacePtr crossingHole(BoundedFace(*plane, {square(5, 5, 2)}));
    EXPECT_FALSE(a.p->IsCorrelate(*b.p));
    EXPECT_FALSE(b.p->IsCorrelate(*a.p));
    EXPECT_TRUE(a.p->IsCorrelate(*c.p));
    EXPECT_TRUE(a.p->IsCorrelate(*d.p)); // d inside a
    EXPECT_TRUE(d.p->IsCorrelate(*a.p)); // a around d
    EXPECT_FALSE(holed.p->IsCorrelate(*inHole.p));
    EXPECT_TRUE(holed.p->IsCorrelate(*crossingHole.p));
    // Faces without contours take in the whole plane and overlap, even with opposite senses.
    FacePtr whole(new MbFace(*plane, true));
    FacePtr whole2(new MbFace(*plane, false));
    EXPECT_TRUE(whole.p->IsCorrelate(*whole2.p));
  }
  plane->Release();
  SolidPtr box(Box());
  EXPECT_FALSE(box.Face(0)->IsCorrelate(*box.Face(1))); // the matrix fails: other planes
}

TEST(FaceCarrier, OwnSurfaceMovesFaceCountsAndHalves) {
  // Intersection edges are needed because the loop below casts each edge's curve to
  // MbSurfaceIntersectionCurve without checking its type.
  SolidPtr box(testkit::WithIntersectionEdges(Box()));
  MbFace* top = box.Face(1);
  MbSurface* old = top->GetSurface();
  // Taken before the caller's extra use. Afterwards the old surface has gained that one and lost
  // the face's and one per edge: oldCount + 1 - 1 - moved.
  const int oldCount = old->GetUseCount();
  MbPlacement3D pl;
  ASSERT_TRUE(top->GetSurfacePlacement(pl));
  // Built on the old surface's own placement, so the carrier is exchanged without moving any
  // geometry.
  auto* repl = new MbPlane(pl);
  ++repl->useCount;
  ++old->useCount; // the caller keeps the old carrier alive through the call
  ASSERT_TRUE(top->ChangeCarrier(*old, *repl));
  EXPECT_EQ(top->GetSurface(), repl);
  const MbLoop* loop = top->GetLoop(0);
  // The face and each of its edges' halves on the old plane moved their use.
  const int moved = static_cast<int>(loop->GetEdgesCount());
  // One use by this test, one by the face and one per edge: 6 for a top face with four edges.
  EXPECT_EQ(repl->GetUseCount(), 2 + moved);
  EXPECT_EQ(old->GetUseCount(), oldCount - moved);
  for (unsigned j = 0; j < loop->GetEdgesCount(); ++j) {
    const MbCurveEdge* e = loop->GetOrientedEdge(static_cast<int>(j))->GetCurveEdge();
    const auto* x = static_cast<const MbSurfaceIntersectionCurve*>(e->GetCurve());
    const MbSurface& s1 = x->GetCurveOne().GetSurface();
    const MbSurface& s2 = x->GetCurveTwo().GetSurface();
    // Either half of the curve may be the one on the top face, so both are looked at.
    EXPECT_TRUE(&s1 == repl || &s2 == repl) << j;
    EXPECT_FALSE(&s1 == old || &s2 == old) << j;
    EXPECT_FALSE(&s1 == repl && &s2 == repl) << j; // the other face's half stays
  }
  old->Release();
  repl->Release();
}

TEST(FaceCarrier, BorneInvertsTheSenseOnlyForAMirror) {
  for (bool mirror : {false, true}) {
    MbPlacement3D pl;
    pl.InitXY(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), true);
    auto* plane = new MbPlane(pl);
    auto* repl = new MbPlane(pl);
    FacePtr f(new MbFace(*plane, true));
    // Both planes need a use held here: the face drops the old one during the exchange, and both
    // are passed by reference.
    ++plane->useCount;
    ++repl->useCount;
    MbMatrix m;
    // Scaling one axis by -1 gives determinant -1 and turns the parameter plane over, so the face
    // must invert its sense to keep looking the same way.
    if (mirror) m.Scale(-1, 1);
    ASSERT_TRUE(f.p->ChangeCarrierBorne(*plane, *repl, m));
    EXPECT_EQ(f.p->GetSurface(), repl);
    EXPECT_EQ(f.p->IsSameSense(), !mirror);
    plane->Release();
    repl->Release();
  }
}
