// The detach items of the hidden-line calculation on the B-rep fixtures: the view transform's
// projection kind and mirroring, the detach edge's four constructors (curves held and shared, the
// images on both faces, outlines' 2D curves), the order of pieces by whole-word edge addresses, and
// what the small records own.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/detach_edge.h"
#include "vw3topo/hidden/detach_matrix.h"
#include "vw3topo/hidden/detach_surface.h"
#include "vw3topo/hidden/lump.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

// Gives back the solid's use at the end of the scope. Copying is deleted because a second holder
// would release the same use again. The tests declare it ahead of the detach items, so it is
// destroyed after them and their faces and edges stay valid.
struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

// The array does not own the edges and the vector copies bare pointers, so the result is usable
// only while the solid is alive.
std::vector<MbCurveEdge*> Edges(const MbSolid& solid) {
  PArray<MbCurveEdge> edges(0, 1, false);
  solid.GetEdgesArray(edges);
  return std::vector<MbCurveEdge*>(edges.begin(), edges.end());
}

// The axes are perpendicular (1 - 1 + 0 = 0) and the view direction is oblique to every face of an
// axis-aligned box. Passing left as true gives a left-handed system, which the detach matrix
// reports as mirrored.
MbPlacement3D View(bool left) {
  return MbPlacement3D(MbCartPoint3D(1, 2, 30), MbVector3D(1, 1, 3), MbVector3D(1, -1, 0), left);
}

TEST(DetachMatrix, CentralOnlyStrictlyBetweenTheLengthBounds) {
  const double eps = Math3D::lengthEpsilon, big = Math3D::lengthMax;
  struct Row {
    double distance;
    bool central;
  };
  const Row rows[] = {{0.0, false}, {eps, false},        {-eps, false}, {eps * 2, true}, {-50.0, true},
                      {50.0, true}, {big * 0.999, true}, {big, false},  {-big, false},   {big * 2, false}};
  for (const Row& r : rows) {
    MbDetachMatrix m(View(false), r.distance);
    EXPECT_EQ(m.central, r.central) << r.distance;
    EXPECT_EQ(m.distance, r.distance);
    EXPECT_EQ(m.index, 0u);
    EXPECT_FALSE(m.mirrored);
    EXPECT_EQ(MbDetachMatrix::IsCentral(r.distance), r.central);
  }
}

TEST(DetachMatrix, MirroredFollowsTheMatrixAndPointsMapAsRows) {
  MbDetachMatrix left(View(true), 10.0);
  EXPECT_TRUE(left.mirrored);
  MbMatrix3D mirror;
  // Scaling x by -1 makes the determinant negative, which is the matrix counterpart of a
  // left-handed placement.
  mirror.ScaleX(-1.0);
  MbDetachMatrix m(mirror, true, 7.0, 3);
  EXPECT_TRUE(m.mirrored);
  EXPECT_TRUE(m.central);
  EXPECT_EQ(m.index, 3u);
  // The view origin maps to the origin of view space.
  const MbPlacement3D place = View(false);
  MbDetachMatrix v(place, 0.0);
  // The origin (1, 2, 30) is far from zero, so a matrix mapping the wrong way round, from view
  // space to model space, would not bring it to (0, 0, 0).
  MbCartPoint3D o = place.origin;
  o.Transform(v.matrix);
  EXPECT_NEAR(o.x, 0.0, 1e-12);
  EXPECT_NEAR(o.y, 0.0, 1e-12);
  EXPECT_NEAR(o.z, 0.0, 1e-12);
}

// Every edge of the box is tried in a plain and in a mirrored view. The detach edge lives in an
// inner block so that its hold on the space curve can be counted both while it exists and after it
// has gone.
TEST(DetachEdge, OrdinaryEdgeOnIntersectionCurvesTakesTheImagesOnBothFaces) {
  SolidPtr box(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 3, 4, 5, testkit::BrepForm::Bare)));
  for (bool mirrored : {false, true}) {
    MbDetachMatrix m(View(mirrored), 0.0);
    for (MbCurveEdge* edge : Edges(*box.p)) {
      MbCurve3D* space = edge->GetSpaceCurve();
      const int before = space->GetUseCount();
      MbDetachSurface plus(&m, edge->GetFacePlus()), minus(&m, edge->GetFaceMinus());
      {
        MbDetachEdge e(&m, edge, &plus, &minus);
        EXPECT_EQ(e.curve, space);
        EXPECT_EQ(space->GetUseCount(), before + 1);
        // Mirroring flips the edge's sense: a sense of true gives orientation true in a plain view
        // and false in a mirrored one.
        EXPECT_EQ(e.orientation, edge->GetSense() != mirrored);
        EXPECT_EQ(e.smooth, edge->IsSmooth());
        EXPECT_FALSE(e.outline);
        // Unprepared surfaces are edge-on without hot places: the edge starts hidden.
        EXPECT_EQ(e.state, 1);
        EXPECT_EQ(e.GetEdge(), edge);
        ASSERT_NE(e.curves2D, nullptr);
        ASSERT_NE(e.curves2D->plusCurve, nullptr);
        ASSERT_NE(e.curves2D->minusCurve, nullptr);
        // Each image lies on its own face's surface at the edge's points.
        const MbCurve2D* images[2] = {e.curves2D->plusCurve, e.curves2D->minusCurve};
        const MbFace* faces[2] = {edge->GetFacePlus(), edge->GetFaceMinus()};
        for (int side = 0; side < 2; ++side) {
          const MbCurve2D& c = *images[side];
          for (int k = 0; k <= 4; ++k) {
            // The samples are spread over the image's own range, and the resulting point is
            // measured against the whole space curve. This checks where the image lies, not that
            // it shares the space curve's parameter.
            double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * k / 4.0;
            MbCartPoint uv;
            c.PointOn(t, uv);
            MbCartPoint3D onFace;
            faces[side]->GetSurface()->PointOn(uv.x, uv.y, onFace);
            EXPECT_LT(space->DistanceToPoint(onFace), Math3D::metricPrecision);
          }
        }
      }
      // The use taken by the detach edge has been returned, so repeated passes over the same edge
      // do not raise the count.
      EXPECT_EQ(space->GetUseCount(), before);
    }
  }
}

// An edge on a surface curve (as a modeller building a solid face by face leaves it) has an image on
// each face all the same, on the space curve's own parameter: its own 2D curve on the face that
// carries it, the projection onto the other face's surface.
TEST(DetachEdge, EdgesOfSurfaceCurvesGetImagesOnTheirOwnParameterAndSeamsNoSpaceCurve) {
  const testkit::BrepForm form = testkit::BrepForm::Bare;
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 5, form));
  SolidPtr cylinder(testkit::MakeCylinder(MbCartPoint3D(1, -2, 0.5), 1.5, 4, form));
  MbDetachMatrix m(View(false), 0.0);
  int edges = 0;
  for (MbSolid* solid : {box.p, cylinder.p})
    for (MbCurveEdge* edge : Edges(*solid)) {
      ++edges;
      MbDetachSurface plus(&m, edge->GetFacePlus()), minus(&m, edge->GetFaceMinus());
      MbDetachEdge e(&m, edge, &plus, &minus);
      ASSERT_EQ(edge->GetCurve()->IsA(), gt_SurfaceCurve);
      // The cast holds only because the assertion above has established the curve's type.
      const auto& onSurface = static_cast<const MbSurfaceCurve&>(*edge->GetCurve());
      ASSERT_NE(e.curves2D, nullptr);
      const MbCurve2D* images[2] = {e.curves2D->plusCurve, e.curves2D->minusCurve};
      const MbFace* faces[2] = {edge->GetFacePlus(), edge->GetFaceMinus()};
      int own = 0;
      for (int side = 0; side < 2; ++side) {
        ASSERT_NE(images[side], nullptr) << side;
        // Addresses are compared, so an equal but duplicated 2D curve would not count as the
        // edge's own.
        if (images[side] == &onSurface.GetCurve()) ++own;
        const MbCurve3D& space = *edge->GetCurve();
        for (int k = 0; k <= 8; ++k) {
          // Image and space curve are evaluated at the same t, nine values from end to end, so an
          // image of the right shape with a different parametrisation fails here.
          const double t = space.GetTMin() + (space.GetTMax() - space.GetTMin()) * k / 8.0;
          double tt = t;
          MbCartPoint uv;
          images[side]->PointOn(tt, uv);
          MbCartPoint3D onFace, onCurve;
          faces[side]->GetSurface()->PointOn(uv.x, uv.y, onFace);
          // tt is set back to t first, so both points belong to one parameter even if the call
          // before has changed its argument.
          space.PointOn(tt = t, onCurve);
          EXPECT_LT(onFace.DistanceToPoint(onCurve), Math3D::metricPrecision) << side << " " << k;
        }
      }
      // The carrying face shares the curve's own 2D curve (both sides on a seam of one face).
      EXPECT_GE(own, 1);
      // With the matrix as last argument another constructor is chosen, the one for seams. It
      // takes no space curve, leaves smooth unset and starts in state 0, where the ordinary
      // constructor gives these unprepared surfaces state 1.
      MbDetachEdge seam(edge, &plus, &minus, &m);
      EXPECT_EQ(seam.curve, nullptr);
      EXPECT_FALSE(seam.smooth);
      EXPECT_EQ(seam.state, 0);
      EXPECT_EQ(seam.orientation, edge->GetSense());
      EXPECT_EQ(seam.plus, &plus);
      EXPECT_EQ(seam.minus, &minus);
    }
  // The box alone has 12 edges, so a larger number proves that the cylinder's edges went through
  // the loop too.
  EXPECT_GT(edges, 12);
}

// Two outlines on one plane take different ways: the polyline is replaced by a Bezier curve
// through its points, while the segment is shared as it is. Both detach edges name the same
// surface on both sides and have no 2D curve for the minus side.
TEST(DetachEdge, OutlinesTurnPolylinesIntoBezierCurvesAndShareOtherCurves) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, testkit::BrepForm::Bare));
  MbFace* face = box.p->GetShell() != nullptr ? Edges(*box.p)[0]->GetFacePlus() : nullptr;
  ASSERT_NE(face, nullptr);
  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  // The test takes a use of its own, so the plane outlives the surface curves of the inner block
  // and is let go by the Release at the end.
  ++plane->useCount;
  SArray<MbCartPoint> points;
  for (MbCartPoint p : {MbCartPoint(0, 0), MbCartPoint(1, 0.5), MbCartPoint(2, 0), MbCartPoint(3, 1)})
    points.Add(p);
  MbPolyline* polyline = new MbPolyline(points, false); // held by the surface curves below
  MbLineSegment* segment = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 1));
  MbDetachMatrix m(View(true), 0.0); // mirrored: an outline's orientation stays set
  MbDetachSurface surface(&m, face);
  {
    MbSurfaceCurve poly(*plane, *polyline, true), line(*plane, *segment, true);
    MbDetachEdge a(&m, poly, &surface), b(&m, line, &surface);
    for (const MbDetachEdge* e : {&a, &b}) {
      EXPECT_TRUE(e->orientation);
      EXPECT_TRUE(e->outline);
      EXPECT_FALSE(e->smooth);
      EXPECT_EQ(e->state, 4);
      EXPECT_EQ(e->item, face);
      EXPECT_EQ(e->GetFace(), face);
      EXPECT_EQ(e->plus, &surface);
      EXPECT_EQ(e->minus, &surface);
      ASSERT_NE(e->curve, nullptr);
      // The detach edge is the only holder of its space curve, which therefore does not depend on
      // the local surface curve it was built from.
      EXPECT_EQ(e->curve->GetUseCount(), 1);
      ASSERT_NE(e->curves2D, nullptr);
      EXPECT_EQ(e->curves2D->minusCurve, nullptr);
    }
    const MbCurve2D* bez = a.curves2D->plusCurve;
    ASSERT_EQ(bez->IsA(), mt_Bezier);
    // A count of 1 shows that the Bezier curve was made for this detach edge and is shared with
    // nobody.
    EXPECT_EQ(bez->GetUseCount(), 1);
    // Node k is reached at parameter k, so t = 2 has to give the third point, (2, 0).
    for (unsigned k = 0; k < points.Count(); ++k) { // through the polyline's points, node k at k
      double t = k;
      MbCartPoint q;
      bez->PointOn(t, q);
      EXPECT_NEAR(q.x, points[k].x, Math::LengthEps);
      EXPECT_NEAR(q.y, points[k].y, Math::LengthEps);
    }
    EXPECT_EQ(b.curves2D->plusCurve, &line.GetCurve());
    EXPECT_EQ(b.curves2D->plusCurve->GetUseCount(), 2); // the surface curve's and the detach edge's
  }
  plane->Release();
}

// The copy has to survive its original. Curves are shared through their use counts, the record
// holding the 2D images is the copy's own, and the hot curves are not taken over. The inner block
// destroys the original and the local surface curve before the copy is used again.
TEST(DetachEdge, ACopyKeepsTheCurveAliveAndSharesTheImages) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, testkit::BrepForm::Bare));
  MbFace* face = Edges(*box.p)[0]->GetFacePlus();
  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  ++plane->useCount;
  MbLineSegment* segment = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 2));
  MbDetachMatrix m(View(false), 0.0);
  MbDetachSurface surface(&m, face);
  std::unique_ptr<MbDetachEdge> copy;
  {
    MbSurfaceCurve line(*plane, *segment, true);
    MbDetachEdge original(&m, line, &surface);
    // The original gets one hot curve, so the empty list found in the copy below means that the
    // list was left out and not that there was nothing to copy.
    original.hotCurves.Add(new MbHotCurve(MbCartPoint(0, 0), MbVector(1, 0), 0.5));
    copy.reset(new MbDetachEdge(original));
    EXPECT_EQ(copy->curve, original.curve);
    EXPECT_EQ(copy->curve->GetUseCount(), 2);
    EXPECT_EQ(copy->curves2D->plusCurve, original.curves2D->plusCurve);
    // Only the record is separate. The 2D curve inside it is the same object, as the line above
    // shows, so each record can be destroyed without ending the other's image.
    EXPECT_NE(copy->curves2D, original.curves2D);
    EXPECT_EQ(copy->hotCurves.Count(), 0u);
    EXPECT_EQ(copy->state, 4);
    EXPECT_TRUE(copy->outline && copy->orientation);
  }
  EXPECT_EQ(copy->curve->GetUseCount(), 1);
  double t = 0.5 * (copy->curve->GetTMin() + copy->curve->GetTMax());
  MbCartPoint3D p;
  copy->curve->PointOn(t, p); // alive (the sanitizer watches)
  // The plane has its origin at zero and unit axes along x and y, so the middle of the segment
  // from (0, 0) to (1, 2) appears in space as (0.5, 1).
  EXPECT_NEAR(p.x, 0.5, Math3D::metricPrecision);
  EXPECT_NEAR(p.y, 1.0, Math3D::metricPrecision);
  EXPECT_EQ(copy->curves2D->plusCurve->GetUseCount(), 1);
  // The copy goes before the test's use of the plane, because its curve may still refer to that
  // plane.
  copy.reset();
  plane->Release();
}

// Pieces are ordered by edge address first and by tmin only within one edge. Equal keys give -1 in
// both directions, and so does a piece compared with itself, so a search that waits for 0 from
// this function would never find anything.
TEST(DetachCurve, CompareCurveKeyGroupsByTheWholeEdgeAddress) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, testkit::BrepForm::Bare));
  MbCurveEdge* edge = Edges(*box.p)[0];
  MbDetachMatrix m(View(false), 0.0);
  MbDetachSurface plus(&m, edge->GetFacePlus()), minus(&m, edge->GetFaceMinus());
  MbDetachEdge e1(&m, edge, &plus, &minus), e2(&m, edge, &plus, &minus);
  // Which of two local objects has the lower address is up to the compiler, so the names are
  // assigned by comparison and the expected signs hold either way.
  MbDetachEdge* lo = &e1 < &e2 ? &e1 : &e2;
  MbDetachEdge* hi = &e1 < &e2 ? &e2 : &e1;
  struct Row {
    MbDetachEdge *ea, *eb;
    double ta, tb;
    int ab, ba; // cmp(a, b), cmp(b, a)
  };
  // Addresses that agree in their low 32 bits: cut to 32 bits they would compare equal and the pieces
  // be ordered by tmin across the two edges.
  MbDetachEdge* far1 = reinterpret_cast<MbDetachEdge*>(uintptr_t(0x100000000ull) + 0x1000);
  // The two made-up addresses serve only as values to compare and must never be dereferenced. In
  // their row far1 with tmin 9 still has to precede far2 with tmin 1.
  MbDetachEdge* far2 = reinterpret_cast<MbDetachEdge*>(uintptr_t(0x200000000ull) + 0x1000);
  const Row rows[] = {
      {lo, hi, 5.0, 1.0, -1, 1},  {hi, lo, 1.0, 5.0, 1, -1},     {lo, lo, 2.0, 1.0, 1, -1},
      {lo, lo, 1.0, 1.0, -1, -1}, {far1, far2, 9.0, 1.0, -1, 1},
  };
  for (const Row& r : rows) {
    // The pieces are built on a real edge, because the constructor reads the edge's orientation
    // and state. Only afterwards is the edge pointer replaced by the one from the row.
    MbDetachCurve a(lo, r.ta, r.ta + 1, nullptr, nullptr), b(lo, r.tb, r.tb + 1, nullptr, nullptr);
    a.edge = r.ea;
    b.edge = r.eb;
    const MbDetachCurve *pa = &a, *pb = &b;
    EXPECT_EQ(CompareCurveKey(&pa, &pb), r.ab);
    EXPECT_EQ(CompareCurveKey(&pb, &pa), r.ba);
    EXPECT_EQ(CompareCurveKey(&pa, &pa), -1); // never 0
  }
  // Sorted by it, the pieces group by edge with tmin rising, equal tmin included.
  PArraySort<MbDetachCurve> pieces(1, true);
  // The values of tmin run 0, 2, 4, 1, 3 and repeat while the edges alternate, so each of the ten
  // pairs of edge and tmin occurs six times. The sort thus meets many equal keys, for which the
  // comparison never answers 0.
  for (int i = 0; i < 60; ++i)
    pieces.Add(new MbDetachCurve(i % 2 == 0 ? &e1 : &e2, (i * 7) % 5, 10.0, nullptr, nullptr));
  pieces.Sort(CompareCurveKey);
  for (unsigned i = 1; i < pieces.Count(); ++i) {
    const MbDetachCurve &p = *pieces[i - 1], &q = *pieces[i];
    EXPECT_LE(reinterpret_cast<uintptr_t>(p.edge), reinterpret_cast<uintptr_t>(q.edge));
    if (p.edge == q.edge) {
      EXPECT_LE(p.tmin, q.tmin);
    }
  }
}

// Follows one piece and its small records from construction through reset and clearing to
// destruction, and checks that the topological vertex ends with the use count it began with.
TEST(DetachCurve, PiecesAndTheirRecords) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, testkit::BrepForm::Bare));
  MbCurveEdge* edge = Edges(*box.p)[0];
  MbVertex* vertex = edge->GetBegVertex();
  const int before = vertex->GetUseCount();
  MbDetachMatrix m(View(true), 0.0);
  MbDetachSurface plus(&m, edge->GetFacePlus()), minus(&m, edge->GetFaceMinus());
  EXPECT_TRUE(plus.edgeOn);
  EXPECT_FALSE(plus.hasOutlines);
  EXPECT_EQ(plus.surface, nullptr);
  EXPECT_EQ(plus.uStep, 0.0);
  // The box starts inverted, with its lower bound far above its upper one, so the first values
  // merged in by minimum and maximum replace both.
  EXPECT_EQ(plus.box[0], 1e300);
  EXPECT_EQ(plus.box[5], -1e300);
  plus.seeds.Add(new MbCartPoint(1, 2));
  plus.hotPlaces.Add(new MbHotPlace());
  plus.ResetSeedsAndHotPlaces();
  // The counts are unsigned, so a sum of zero means that both lists are empty.
  EXPECT_EQ(plus.seeds.Count() + plus.hotPlaces.Count(), 0u);
  MbDetachEdge e(&m, edge, &plus, &minus);
  // The state is changed from its initial value before the piece is made, so the 2 read below can
  // only have come from the edge.
  e.state = 2;
  {
    // A detach vertex holds a use of its topological vertex. The crossing vertex is given none, so
    // the count rises by one and not by two.
    MbDetachVertex start(vertex, 0, 0), crossing(nullptr, 17, 1);
    EXPECT_EQ(vertex->GetUseCount(), before + 1);
    // The range is given backwards. The constructor orders the parameters into 1 and 3 but leaves
    // the two vertices in the order they were passed, which the curve ends confirm below.
    MbDetachCurve c(&e, 3.0, 1.0, &start, &crossing);
    EXPECT_EQ(c.tmin, 1.0);
    EXPECT_EQ(c.tmax, 3.0);
    EXPECT_EQ(c.forward, e.orientation);
    EXPECT_EQ(c.state, 2);
    EXPECT_TRUE(c.box.IsEmpty());
    detail::RangeBox r;
    r.Add(1, 2);
    c.hotRects.Add(new MbHotRect(new MbHotCurve(MbCartPoint(1, 2), MbVector(0, 1), 1.5), true, r, 1.5));
    // One rect carries a hot curve and the other a null pointer, so emptying the list has to cope
    // with both.
    c.hotRects.Add(new MbHotRect(nullptr, false, r, 2.0));
    c.breaks.Add(new MbBreakPoint(&crossing, 2.5, true, false));
    c.box = r;
    c.ResetBoxAndMarks();
    EXPECT_TRUE(c.box.IsEmpty());
    EXPECT_EQ(c.hotRects.Count() + c.breaks.Count(), 0u);
    // A break is added again so that the list has storage to give up. Clear must bring the
    // capacity to 0, whereas after the reset above only the counts are checked.
    c.breaks.Add(new MbBreakPoint(&crossing, 2.5, false, true));
    c.Clear();
    EXPECT_EQ(c.breaks.Capacity(), 0u);
    EXPECT_EQ(c.hotRects.Capacity(), 0u);
    MbDtchBinary atStart(&c, true), atEnd(&c, false);
    EXPECT_EQ(atStart.GetVertex(), &start);
    EXPECT_EQ(atEnd.GetVertex(), &crossing);
    EXPECT_EQ(atStart.GetSurface(), &plus);
    EXPECT_EQ(atEnd.GetSurface(), &minus);
  }
  // The piece and both detach vertices have gone out of scope, and the use taken by start must
  // have gone with them.
  EXPECT_EQ(vertex->GetUseCount(), before);
}

TEST(Lump, KeepsItsFiveFieldsAsValues) {
  MbMatrix3D shift;
  shift.SetOffset(MbCartPoint3D(1, 2, 3));
  MbCube box(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  SArray<MbLump> lumps;
  // The component pointer is an arbitrary address that is only stored and compared, never
  // followed. The solid is null, so no topology is needed.
  lumps.Add(MbLump(reinterpret_cast<IfComponent*>(uintptr_t(0x40)), nullptr, shift, 0.5, box));
  lumps.Add(MbLump());
  EXPECT_EQ(lumps[0].component, reinterpret_cast<IfComponent*>(uintptr_t(0x40)));
  // Row 3 holds the offset and column 1 is y, hence 2 from the offset (1, 2, 3).
  EXPECT_EQ(lumps[0].placement.El(3, 1), 2.0);
  EXPECT_EQ(lumps[0].precision, 0.5);
  EXPECT_EQ(lumps[0].box.pmax.x, 1.0);
  // A default lump has precision 1.7 and a null component.
  EXPECT_EQ(lumps[1].precision, 1.7);
  EXPECT_EQ(lumps[1].component, nullptr);
}

} // namespace
