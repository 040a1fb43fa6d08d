// The hidden-line engine: its hold on the input solids (raised per occurrence, let go without
// deleting), the detach matrices per solid and their dropping on view changes, the flags of
// Calculate, the results with their lumps' tags and frames, and the queries on piece ends; and
// CalculateHiddenLines in its three forms: outputs emptied by their owning flag, every edge's
// length in exactly one list, lumps in their own place and with their own tags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/lumps.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/hidden/vestige.h"
#include "vw3topo/hidden/visial_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/loop.h"
#include "vw3topo/topology/oriented_edge.h"
#include "vw3topo/topology/solid.h"

namespace {

// Drives the hidden-line engine over small solids whose edge lengths are known, then checks the
// results through sums, such as 12 for a unit box. Most engine runs go placement, solid or lumps,
// take the solids, calculate, collect curves, with CalculateSolid and CalculateLumps standing in
// for the separate calls. Because the engine counts its solids but does not delete them, the
// helpers and scopes here make the engine go before the solid is released. The tests of piece ends
// need no calculation and build detach pieces by hand on a borrowed edge. The view used throughout
// looks along a direction with no zero component, so no axis-parallel edge of a box shrinks to a
// point in it.
MbPlacement3D GenericView() {
  const MbVector3D z(1, 0.8, 0.6);
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
}

// Makes distinct non-null addresses, 0x1000 for 0, 0x1010 for 1 and so on, to serve as lump tags.
// No object stands behind them, so a tag may be compared but must not be dereferenced.
IfComponent* Tag(int i) { return reinterpret_cast<IfComponent*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

double CurveLength(const MbCurve3D& c) { return c.CalculateLength(c.GetTMin(), c.GetTMax()); }

// Sums the distances between neighbouring points. Starting at 1 rather than looping to Count() - 1
// keeps the unsigned index in range, and an empty or one-point polygon gives 0.
double PolygonLength(const MbPolygon3D& p) {
  double s = 0;
  for (unsigned i = 1; i < p.Count(); ++i) s += p[i].GetCartPoint().DistanceToPoint(p[i - 1].GetCartPoint());
  return s;
}

double Total(const PArray<MbPolygon3D>& list) {
  double s = 0;
  for (const MbPolygon3D* p : list) s += PolygonLength(*p);
  return s;
}

// A seam detach edge of a box edge, for pieces that need an edge but no geometry.
struct AnyEdge {
  AnyEdge()
      : solid(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare)),
        matrix(GenericView(), 0) {
    // The array does not own its items, so the edges stay with the solid when the array goes at
    // the end of the constructor.
    PArray<MbCurveEdge> edges(0, 1, false);
    solid->GetEdgesArray(edges);
    // The detach edge keeps no surfaces here, and is given the address of the member matrix. An
    // AnyEdge must therefore stay where it was built: a copied or moved matrix would have another
    // address.
    edge = std::make_unique<MbDetachEdge>(edges[0], nullptr, nullptr, &matrix);
  }
  ~AnyEdge() {
    // The detach edge was built on an edge of the solid, so it goes first; releasing the solid
    // before it would leave it with a dangling edge.
    edge.reset();
    solid->Release();
  }
  MbSolid* solid;
  MbDetachMatrix matrix;
  std::unique_ptr<MbDetachEdge> edge;
};

// Releases the solid when it goes: declared before an engine, it outlives the engine's hold.
struct Held {
  MbSolid* solid;
  ~Held() { solid->Release(); }
};

// The 2 x 1 x 1 box at the origin with its bottom, top, front and back each made of two coplanar
// unit squares, its edges on intersection curves of their faces: the four edges at x = 1 between
// coplanar squares are smooth, the sixteen others are not.
MbSolid* MakeSplitBox() {
  std::map<int, MbVertex*> vertices;
  auto vertex = [&vertices](int x, int y, int z) {
    // Since y and z are 0 or 1 and x is 0 to 2, the key is unique: (1, 0, 1) gives 5 and (2, 1, 1)
    // gives 11. Sharing one vertex per corner is what lets edges be matched by vertex pointers
    // below.
    const int key = x * 4 + y * 2 + z;
    auto found = vertices.find(key);
    if (found != vertices.end()) return found->second;
    return vertices[key] = new MbVertex(MbCartPoint3D(x, y, z), Math3D::metricEpsilon);
  };
  std::vector<std::vector<int>> quads; // corner (x, y, z) triples, counter-clockwise from outside
  // Each of the two steps in x adds a unit square to the bottom, top, front and back, eight faces;
  // the two ends follow, making ten. Forty square sides shared in pairs give the 20 edges the
  // smooth-line test counts.
  for (int x0 = 0; x0 < 2; ++x0) {
    const int x1 = x0 + 1;
    quads.push_back({x0, 0, 0, x0, 1, 0, x1, 1, 0, x1, 0, 0});
    quads.push_back({x0, 0, 1, x1, 0, 1, x1, 1, 1, x0, 1, 1});
    quads.push_back({x0, 0, 0, x1, 0, 0, x1, 0, 1, x0, 0, 1});
    quads.push_back({x0, 1, 0, x0, 1, 1, x1, 1, 1, x1, 1, 0});
  }
  quads.push_back({0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0});
  quads.push_back({2, 0, 0, 2, 1, 0, 2, 1, 1, 2, 0, 1});
  std::map<std::pair<MbVertex*, MbVertex*>, MbCurveEdge*> made;
  RPArray<MbFace> faces;
  for (const std::vector<int>& q : quads) {
    MbVertex* v[4];
    MbCartPoint3D p[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = vertex(q[3 * i], q[3 * i + 1], q[3 * i + 2]);
      p[i] = MbCartPoint3D(q[3 * i], q[3 * i + 1], q[3 * i + 2]);
    }
    auto* plane = new MbPlane(p[0], p[1], p[3]);
    MbVector3D ax = p[1] - p[0], ay = p[3] - p[0];
    // Plane parameters are taken as dot products with the two sides leaving the first corner. This
    // works without dividing by lengths only because the sides of these squares are 1 long and
    // perpendicular.
    auto uv = [&](const MbCartPoint3D& r) { return MbCartPoint((r - p[0]) * ax, (r - p[0]) * ay); };
    auto* loop = new MbLoop();
    for (int i = 0; i < 4; ++i) {
      MbVertex *a = v[i], *b = v[(i + 1) % 4];
      // Two neighbours that both run counter-clockwise from outside pass their common edge in
      // opposite directions, so the lookup uses the reversed pair. The first bottom square goes
      // from (1, 1, 0) to (1, 0, 0), the second from (1, 0, 0) to (1, 1, 0): the second finds the
      // edge and adds it with orientation false. A quad listed in the wrong order would miss the
      // match and create a second edge.
      auto found = made.find({b, a});
      if (found != made.end()) {
        loop->AddEdge(*new MbOrientedEdge(*found->second, false));
        continue;
      }
      const MbLineSegment segment(uv(p[i]), uv(p[(i + 1) % 4]));
      auto* edge = new MbCurveEdge(*a, *b, *new MbSurfaceCurve(*plane, segment, false), true);
      made[{a, b}] = edge;
      loop->AddEdge(*new MbOrientedEdge(*edge, true));
    }
    faces.Add(new MbFace(*loop, *plane, true));
  }
  auto* solid = new MbSolid(new MbFaceShell(faces), nullptr);
  // Gives the solid a count before it is passed on, to match the Release with which a caller ends
  // its use.
  ++solid->useCount;
  return testkit::WithIntersectionEdges(solid);
}

// The unit box taken into an engine in the generic parallel view; the box outlives the engine.
struct TakenBox {
  explicit TakenBox(bool withEdges)
      : held{testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare)} {
    // The view is set before the solids are taken, because setting it later would drop the detach
    // matrices that TakeSolids builds.
    engine.SetPlacement(GenericView());
    engine.SetSolid(*held.solid);
    engine.TakeSolids(withEdges);
  }
  // Members are destroyed in reverse order, so the engine lowers the count before Held releases
  // the box. Swapping these two fields would release the box while the engine still holds it.
  Held held;
  MbDetachVisLines3D engine;
};

MbMatrix3D Shift(double dx) {
  MbMatrix3D m;
  m.Move(dx, 0, 0);
  return m;
}

} // namespace

TEST(MbDetachVisLines3D, HoldsEachOccurrenceAndLetsGoWithoutDeleting) {
  MbSolid* solid = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare);
  --solid->useCount; // nobody counts it, as a lump's solid or a caller's unheld one
  {
    MbDetachVisLines3D engine;
    engine.SetSolid(*solid);
    EXPECT_EQ(solid->GetUseCount(), 1);
    SArray<MbLump> lumps(2, 1);
    lumps.Add(MbLump(Tag(0), solid, MbMatrix3D(), 1.7, MbCube()));
    lumps.Add(MbLump(Tag(1), solid, Shift(3), 1.7, MbCube()));
    // The new input replaces the old one: the hold from SetSolid is let go and one is taken per
    // lump, so the count is 2 and not 3. Going back to SetSolid then lets both go and takes one.
    engine.SetLumps(lumps);
    EXPECT_EQ(solid->GetUseCount(), 2);
    engine.SetSolid(*solid);
    EXPECT_EQ(solid->GetUseCount(), 1);
  }
  EXPECT_EQ(solid->GetUseCount(), 0); // alive: the engine lowered the count without deleting
  // The count is put back to 1 so that Release has a count to give up and can delete the solid.
  ++solid->useCount;
  solid->Release();
}

TEST(CalculateHiddenLines, LeavesUncountedAndStackSolidsAlive) {
  PArray<MbPolygon3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
  // A heap solid at count 0.
  MbSolid* solid = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare);
  --solid->useCount;
  CalculateHiddenLines(*solid, GenericView(), 0, 0.01, v, h, sv, sh);
  EXPECT_EQ(solid->GetUseCount(), 0);
  EXPECT_GT(v.Count() + h.Count(), 0u);
  ++solid->useCount;
  solid->Release();
  // A solid on the stack over a shell taken from a fixture.
  MbSolid* made = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare);
  // The shell is taken out before its first solid is released, so it lives on to be given to the
  // solid on the stack.
  MbFaceShell* shell = made->DetachShell();
  made->Release();
  {
    MbSolid onStack(shell, nullptr);
    // Deleting a solid when its count falls back to 0 would here mean deleting a stack object. The
    // lists still hold the polygons of the first call, so the total of 12, twelve edges of length
    // 1, also shows that they were emptied first.
    CalculateHiddenLines(onStack, GenericView(), 0, 0.01, v, h, sv, sh);
    EXPECT_EQ(onStack.GetUseCount(), 0);
    EXPECT_NEAR(Total(v) + Total(h), 12.0, 1e-9);
  }
  // Lumps of a solid nobody counts.
  SArray<MbLump> lumps(2, 1);
  MbSolid* placed =
      testkit::MakeTwoLumps(1, MbMatrix3D(), Shift(3), testkit::BrepForm::Bare, lumps, Tag(0), Tag(1));
  --placed->useCount;
  PArray<MbPolygon3DSolid> tv(0, 4, true), th(0, 4, true), tsv(0, 4, true), tsh(0, 4, true);
  // Both lump forms run over the same uncounted solid, which the lumps name twice; its count must
  // be back at 0 after both.
  CalculateHiddenLines(lumps, GenericView(), 0, 0.01, tv, th, tsv, tsh);
  CalculateHiddenLines(lumps, GenericView(), 0, 0.01, v, h, sv, sh);
  EXPECT_EQ(placed->GetUseCount(), 0);
  ++placed->useCount;
  placed->Release();
}

TEST(MbDetachVisLines3D, ViewChangesDropTheDetachMatrices) {
  TakenBox box(false);
  MbDetachVisLines3D& engine = box.engine;
  ASSERT_NE(engine.matrices, nullptr);
  EXPECT_FALSE((*engine.matrices)[0]->central);
  engine.SetDistance(10.0);
  EXPECT_EQ(engine.matrices, nullptr);
  engine.TakeSolids(false);
  ASSERT_NE(engine.matrices, nullptr);
  EXPECT_TRUE((*engine.matrices)[0]->central);
  // The placement equals the one already set, yet the matrices are dropped: any call of the setter
  // counts as a view change, whatever its value.
  engine.SetPlacement(GenericView());
  EXPECT_EQ(engine.matrices, nullptr);
  // Distances at the bounds give parallel views.
  for (double d : {Math3D::lengthEpsilon, -Math3D::lengthMax, 0.0}) {
    engine.SetDistance(d);
    EXPECT_FALSE(engine.central) << d;
  }
}

TEST(MbDetachVisLines3D, WithoutOcclusionEveryPieceIsVisible) {
  MbSolid* solid = testkit::MakeBox(MbCartPoint3D(1, 2, 3), 2, 1, 1.5, testkit::BrepForm::Bare);
  Held held{solid};
  MbDetachVisLines3D engine;
  // The two flags ask for no occlusion and for smooth lines to be kept. With no occlusion there is
  // nothing to hide a piece, so the twelve edges end in state 3, visible.
  CalculateSolid(engine, GenericView(), 0, *solid, false, true);
  ASSERT_EQ(engine.body.edgeCurves.Count(), 12u);
  for (const MbDetachCurve* c : engine.body.edgeCurves) EXPECT_EQ(c->state, 3);
  PArray<MbCurve3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
  engine.GetCurves(&v, &h, &sv, &sh);
  EXPECT_EQ(v.Count(), 12u);
  EXPECT_EQ(h.Count() + sv.Count() + sh.Count(), 0u);
  double total = 0;
  for (const MbCurve3D* c : v) total += CurveLength(*c);
  // A box has four edges in each direction, so the sum is 4 * (2 + 1 + 1.5) = 18.
  EXPECT_NEAR(total, 4 * (2 + 1 + 1.5), 1e-9);
  // The scratch data is gone; the pieces stay.
  for (const MbDetachCurve* c : engine.body.edgeCurves) {
    EXPECT_EQ(c->hotRects.Count(), 0u);
    EXPECT_EQ(c->breaks.Count(), 0u);
  }
  for (const MbDetachEdge* e : engine.body.edges) {
    EXPECT_EQ(e->curves2D, nullptr);
    EXPECT_EQ(e->hotCurves.Count(), 0u);
  }
  EXPECT_EQ(engine.body.depthOrder.Count(), 0u);
  // A null list gets nothing and costs no curve.
  PArray<MbCurve3D> again(0, 4, true);
  // Only the hidden list is passed, and the box has no hidden pieces; its twelve visible ones have
  // no list to go to and must not spill into this one.
  engine.GetCurves(nullptr, &again, nullptr, nullptr);
  EXPECT_EQ(again.Count(), 0u);
}

TEST(MbDetachVisLines3D, WithOcclusionEveryPieceEndsDecided) {
  for (double distance : {0.0, 40.0}) {
    MbSolid* solid = testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, 2, testkit::BrepForm::Bare);
    MbPlacement3D view = GenericView();
    MbVector3D z = view.axisZ;
    // Moves the view origin along its own Z axis before both the parallel run and the central one
    // at distance 40.
    view.origin = view.origin + z * 20.0;
    {
      MbDetachVisLines3D engine;
      CalculateSolid(engine, view, distance, *solid, true, true);
      for (const MbDetachCurve* c : engine.body.edgeCurves)
        EXPECT_TRUE(c->state == 1 || c->state == 3 || c->state == 5) << c->state;
      EXPECT_EQ(engine.body.outlineCurves.Count() + engine.body.outlineSideCurves.Count(), 0u);
    }
    solid->Release();
  }
}

TEST(MbDetachVisLines3D, WithoutSmoothLinesSmoothPiecesAreDeleted) {
  MbSolid* solid = MakeSplitBox();
  Held held{solid};
  PArray<MbCurveEdge> edges(0, 4, false);
  solid->GetEdgesArray(edges);
  int smooth = 0;
  // Adds 1 for each smooth edge. The count is asserted before the engine runs, so that a change in
  // the fixture is not taken for a change in the engine.
  for (const MbCurveEdge* e : edges) smooth += e->IsSmooth();
  ASSERT_EQ(edges.Count(), 20u);
  ASSERT_EQ(smooth, 4);
  for (bool keep : {true, false}) {
    MbDetachVisLines3D engine;
    CalculateSolid(engine, GenericView(), 0, *solid, false, keep);
    // The smooth pieces leave the body itself when they are not wanted, 20 becoming 16, rather
    // than being held back when the curves are collected.
    EXPECT_EQ(engine.body.edgeCurves.Count(), keep ? 20u : 16u);
    PArray<MbCurve3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
    engine.GetCurves(&v, &h, &sv, &sh);
    EXPECT_EQ(v.Count(), 16u);
    EXPECT_EQ(sv.Count(), keep ? 4u : 0u);
    EXPECT_EQ(h.Count() + sh.Count(), 0u);
    double total = 0;
    for (const MbCurve3D* c : sv) total += CurveLength(*c);
    EXPECT_NEAR(total, keep ? 4.0 : 0.0, 1e-9);
  }
}

TEST(MbDetachVisLines3D, TwoLumpsOfOneSolidComeBackTwiceWithTheirTags) {
  SArray<MbLump> lumps(2, 1);
  MbSolid* solid =
      testkit::MakeTwoLumps(1, MbMatrix3D(), Shift(5), testkit::BrepForm::Bare, lumps, Tag(0), Tag(1));
  {
    MbDetachVisLines3D engine;
    CalculateLumps(engine, GenericView(), 0, lumps, false, true);
    // One count belongs to the test and two to the engine, one for each occurrence of the same
    // solid.
    EXPECT_EQ(solid->GetUseCount(), 3);
    ASSERT_NE(engine.matrices, nullptr);
    ASSERT_EQ(engine.matrices->Count(), 2u);
    EXPECT_EQ((*engine.matrices)[0]->index, 0u);
    EXPECT_EQ((*engine.matrices)[1]->index, 1u);
    // The second matrix applies the lump's shift first, then the view.
    MbCartPoint3D p(0, 0, 0), q(5, 0, 0);
    p.Transform((*engine.matrices)[1]->matrix);
    q.Transform((*engine.matrices)[0]->matrix);
    // The origin shifted by 5 and then viewed must land where (5, 0, 0) lands when only viewed.
    // Applying the view first would move the point along a view axis instead, since the view's
    // axes are not the world's.
    EXPECT_LT(p.DistanceToPoint(q), 1e-12);
    PArray<MbCurve3DSolid> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
    engine.GetSolidCurves(&v, &h, &sv, &sh);
    ASSERT_EQ(v.Count(), 24u);
    int count[2] = {0, 0};
    double xmin[2] = {1e300, 1e300}, xmax[2] = {-1e300, -1e300};
    for (const MbCurve3DSolid* c : v) {
      const int i = c->tag == Tag(0) ? 0 : c->tag == Tag(1) ? 1 : -1;
      // An unknown tag gives -1, and the assertion leaves the test before that value is used as an
      // array index.
      ASSERT_GE(i, 0);
      ++count[i];
      // The result object is the sole holder of its curve, so deleting the result frees the curve
      // too.
      EXPECT_EQ(c->curve->GetUseCount(), 1);
      for (double t : {c->curve->GetTMin(), c->curve->GetTMax()}) {
        MbCartPoint3D e;
        // The edges are straight, so their end points are enough to find the extent in x.
        c->curve->PointOn(t, e);
        xmin[i] = std::fmin(xmin[i], e.x);
        xmax[i] = std::fmax(xmax[i], e.x);
      }
    }
    EXPECT_EQ(count[0], 12);
    EXPECT_EQ(count[1], 12);
    EXPECT_NEAR(xmin[0], 0, 1e-12);
    EXPECT_NEAR(xmax[0], 1, 1e-12);
    // The curves come back in model space with the lump's shift applied: the second unit box spans
    // 5 to 6, not 0 to 1 and not view coordinates.
    EXPECT_NEAR(xmin[1], 5, 1e-12);
    EXPECT_NEAR(xmax[1], 6, 1e-12);
  }
  EXPECT_EQ(solid->GetUseCount(), 1);
  solid->Release();
}

TEST(MbDetachVisLines3D, SolidCurvesAfterSetSolidHaveNoTag) {
  MbSolid* solid = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare);
  Held held{solid};
  MbDetachVisLines3D engine;
  CalculateSolid(engine, GenericView(), 0, *solid, false, true);
  PArray<MbCurve3DSolid> v(0, 4, true), h(0, 4, true);
  engine.GetSolidCurves(&v, &h, nullptr, nullptr);
  ASSERT_EQ(v.Count(), 12u);
  for (const MbCurve3DSolid* c : v) EXPECT_EQ(c->tag, nullptr);
}

TEST(CompareEnds, OrdersByTheVertexAtEachEnd) {
  AnyEdge any;
  MbDetachEdge* e = any.edge.get();
  MbDetachVertex v1(nullptr, 1, 0), v2(nullptr, 2, 0);
  // The three pieces form a ring of shared ends: a ends where b begins, at v2, c ends where a
  // begins, at v1, and b and c meet only in having no vertex at one end.
  MbDetachCurve a(e, 0, 1, &v1, &v2), b(e, 0, 1, &v2, nullptr), c(e, 0, 1, nullptr, &v1);
  MbDtchBinary aBegin(&a, true), aEnd(&a, false), bBegin(&b, true), bEnd(&b, false), cBegin(&c, true),
      cEnd(&c, false);
  // CompareEnds is also the sorting function for arrays of pointers, so it takes the address of
  // each pointer rather than the pointer.
  auto cmp = [](MbDtchBinary* x, MbDtchBinary* y) { return CompareEnds(&x, &y); };
  EXPECT_EQ(cmp(&aEnd, &bBegin), 0);
  EXPECT_EQ(cmp(&aBegin, &cEnd), 0);
  EXPECT_EQ(cmp(&bEnd, &cBegin), 0); // two ends without a vertex
  // Different vertices are ordered by address, not by their keys 1 and 2. The addresses of locals
  // may fall either way, so the expected sign is worked out at run time.
  const int sign = reinterpret_cast<uintptr_t>(&v1) > reinterpret_cast<uintptr_t>(&v2) ? 1 : -1;
  EXPECT_EQ(cmp(&aBegin, &aEnd), sign);
  EXPECT_EQ(cmp(&aEnd, &aBegin), -sign);
}

TEST(SetVertexVisibility, AVertexIsVisibleWhenOneNonHiddenPieceMeetsIt) {
  AnyEdge any;
  MbDetachEdge* e = any.edge.get();
  MbDetachVertex v(nullptr, 1, 0), w(nullptr, 2, 0), lone(nullptr, 3, 0);
  // Both hidden pieces run between v and w, so v meets only hidden ones, while w also meets the
  // open one. The open piece has no vertex at its far end, and no piece in the list touches lone.
  MbDetachCurve hidden1(e, 0, 1, &v, &w), hidden2(e, 0, 1, &w, &v), open(e, 0, 1, &w, nullptr);
  hidden1.state = 1;
  hidden2.state = 1;
  open.state = 3;
  MbDetachCurve probe(e, 0, 1, &lone, nullptr);
  RPArray<MbDetachCurve> curves(3, 1);
  curves.Add(&hidden1);
  curves.Add(&hidden2);
  curves.Add(&open);
  PArraySort<MbDtchBinary> ends(1, true);
  MakeCurveEnds(curves, ends);
  // Sorting puts ends at the same vertex next to each other. It uses the same comparison that
  // defines which ends match, so the order and the match cannot disagree.
  ends.Sort(CompareEnds);
  MbVestigeVertex r;
  r.visible = true;
  // The flag is set to true beforehand, so the false that follows must have been written by the
  // call.
  SetVertexVisibility(ends, MbDtchBinary(&hidden1, true), r); // only hidden pieces meet v
  EXPECT_FALSE(r.visible);
  r.visible = true;
  SetVertexVisibility(ends, MbDtchBinary(&hidden1, false), r); // open meets w
  EXPECT_TRUE(r.visible);
  r.visible = true;
  SetVertexVisibility(ends, MbDtchBinary(&probe, true), r); // no end at that vertex
  EXPECT_FALSE(r.visible);
  r.visible = true;
  // The piece itself is visible, but an end without a vertex has no vertex to show, so the answer
  // is still false.
  SetVertexVisibility(ends, MbDtchBinary(&open, false), r); // no vertex
  EXPECT_FALSE(r.visible);
  // By the detach vertex itself: w has the open piece, v only hidden ones, null none.
  SetVertexVisibility(ends, &w, r);
  EXPECT_TRUE(r.visible);
  SetVertexVisibility(ends, &v, r);
  EXPECT_FALSE(r.visible);
  r.visible = true;
  // The cast picks the overload that takes a detach vertex, which must accept null and answer
  // false.
  SetVertexVisibility(ends, static_cast<const MbDetachVertex*>(nullptr), r);
  EXPECT_FALSE(r.visible);
}

TEST(CalculateHiddenLines, EmptiesOutputsByTheirOwningFlag) {
  MbSolid* solid = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare);
  PArray<MbPolygon3D> owning(0, 4, true), borrowed(0, 4, false), sv(0, 4, true), sh(0, 4, true);
  owning.Add(new MbPolygon3D());
  auto* kept = new MbPolygon3D();
  borrowed.Add(kept);
  CalculateHiddenLines(*solid, GenericView(), 0, 0.01, owning, borrowed, sv, sh);
  // The borrowed list must have dropped the old polygon without deleting it. That is checked
  // before the delete, after which the test has freed its own polygon exactly once.
  for (const MbPolygon3D* p : borrowed) EXPECT_NE(p, kept);
  delete kept;
  // The new polygons in this list were made by the call and nobody else frees them. Turning
  // ownership on lets the next call or the list's destructor delete them.
  borrowed.SetOwns(true);
  EXPECT_NEAR(Total(owning) + Total(borrowed) + Total(sv) + Total(sh), 12.0, 1e-9);
  EXPECT_EQ(sv.Count() + sh.Count(), 0u);
  // A view that cannot be calculated leaves the outputs empty.
  MbPlacement3D bad = GenericView();
  bad.origin.x = std::numeric_limits<double>::quiet_NaN();
  // The lists are full from the first call, so finding them empty shows that they are cleared even
  // when the view is refused. The next call does the same with an infinite distance.
  CalculateHiddenLines(*solid, bad, 0, 0.01, owning, borrowed, sv, sh);
  EXPECT_EQ(owning.Count() + borrowed.Count(), 0u);
  CalculateHiddenLines(*solid, GenericView(), std::numeric_limits<double>::infinity(), 0.01, owning, borrowed,
                       sv, sh);
  EXPECT_EQ(owning.Count() + borrowed.Count(), 0u);
  solid->Release();
}

TEST(CalculateHiddenLines, LumpFormsPlaceAndTagEveryLump) {
  SArray<MbLump> lumps(2, 1);
  MbSolid* solid =
      testkit::MakeTwoLumps(2, MbMatrix3D(), Shift(10), testkit::BrepForm::Bare, lumps, Tag(0), Tag(1));
  lumps.Add(MbLump()); // a lump without a solid draws nothing
  PArray<MbPolygon3DSolid> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
  CalculateHiddenLines(lumps, GenericView(), 0, 0.01, v, h, sv, sh);
  double perTag[2] = {0, 0};
  for (const PArray<MbPolygon3DSolid>* list : {&v, &h}) {
    for (const MbPolygon3DSolid* p : *list) {
      const int i = p->GetTag() == Tag(0) ? 0 : 1;
      perTag[i] += PolygonLength(p->GetPolygon());
      // One point is enough to tell the lumps apart: boxes of side 2 cover 0 to 2 and 10 to 12,
      // and the tolerance only allows for rounding.
      const double x = p->GetPolygon()[0].GetCartPoint().x;
      EXPECT_TRUE(i == 0 ? (x > -1e-9 && x < 2 + 1e-9) : (x > 10 - 1e-9 && x < 12 + 1e-9)) << x;
    }
  }
  // Twelve edges of length 2 give 24 per lump. A piece reported twice or lost would change the
  // sum, whichever of the two lists it belongs to.
  EXPECT_NEAR(perTag[0], 24.0, 1e-9);
  EXPECT_NEAR(perTag[1], 24.0, 1e-9);
  PArray<MbPolygon3D> pv(0, 4, true), ph(0, 4, true), psv(0, 4, true), psh(0, 4, true);
  CalculateHiddenLines(lumps, GenericView(), 0, 0.01, pv, ph, psv, psh);
  EXPECT_NEAR(Total(pv) + Total(ph), 48.0, 1e-9);
  // The untagged form must cut the edges into the same number of pieces as the tagged one, not
  // merely reach the same total length of 48.
  EXPECT_EQ(pv.Count() + ph.Count(), v.Count() + h.Count());
  solid->Release();
}

TEST(SolidCurvesToPolygons, TagsEachKeptPolygonAndDropsDegenerateCurves) {
  PArray<MbCurve3DSolid> curves(0, 4, true);
  curves.Add(new MbCurve3DSolid(Tag(3), new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0))));
  // Both ends are the same point, so this curve has no length and yields no polygon. It sits
  // between two good ones to show that the later tag stays with its own polygon.
  curves.Add(new MbCurve3DSolid(Tag(4), new MbLineSegment3D(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 1))));
  curves.Add(new MbCurve3DSolid(Tag(5), new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 2, 0))));
  PArray<MbPolygon3DSolid> out(0, 4, true);
  SolidCurvesToPolygons(curves, 0.01, out);
  // The input list is used up: its curves are gone and its storage is given back as well.
  EXPECT_EQ(curves.Count(), 0u);
  EXPECT_EQ(curves.Capacity(), 0u);
  ASSERT_EQ(out.Count(), 2u);
  EXPECT_EQ(out[0]->GetTag(), Tag(3));
  EXPECT_EQ(out[1]->GetTag(), Tag(5));
  EXPECT_NEAR(PolygonLength(out[1]->GetPolygon()), 2.0, 1e-12);
}

TEST(FindOrAddVertex, BatchedIntakeGivesTheSortedListOfSingleInserts) {
  MbSolid* solid = testkit::MakeHoledBox(testkit::BrepForm::Bare);
  PArraySort<MbFace> faces(1, false);
  CollectFaces(*solid, faces);
  PArray<MbCurveEdge> edges(0, 10, false);
  solid->GetEdgesArray(edges);
  MbDetachMatrix matrix(GenericView(), 0);
  MbDetachBody batched, single;
  for (MbDetachBody* body : {&batched, &single}) {
    // Faces come before edges in both bodies, because adding a single edge looks up the surfaces
    // of its two faces, and those must already be there.
    body->AddFaces(&matrix, faces);
    PrepareAllSurfaces(*body, true);
  }
  batched.AddEdges(&matrix, edges);
  for (MbCurveEdge* e : edges)
    single.AddEdge(&matrix, e, single.FindSurface(e->GetFacePlus(), &matrix),
                   single.FindSurface(e->GetFaceMinus(), &matrix));
  ASSERT_EQ(batched.vertices.Count(), 128u);
  ASSERT_EQ(single.vertices.Count(), batched.vertices.Count());
  for (unsigned i = 0; i < batched.vertices.Count(); ++i) {
    // Entries are compared place by place, so the two ways of adding must agree on the order as
    // well as on the content.
    EXPECT_EQ(batched.vertices[i]->vertex, single.vertices[i]->vertex);
    EXPECT_EQ(batched.vertices[i]->key, single.vertices[i]->key);
  }
  ASSERT_EQ(batched.edgeCurves.Count(), single.edgeCurves.Count());
  for (unsigned i = 0; i < batched.edgeCurves.Count(); ++i) {
    const MbDetachCurve *a = batched.edgeCurves[i], *b = single.edgeCurves[i];
    // Each body makes its own detach vertices, so their addresses differ between the two. The
    // comparison goes through to the solid's vertex they stand for, and null must match null.
    EXPECT_EQ(a->start != nullptr ? a->start->vertex : nullptr,
              b->start != nullptr ? b->start->vertex : nullptr);
    EXPECT_EQ(a->finish != nullptr ? a->finish->vertex : nullptr,
              b->finish != nullptr ? b->finish->vertex : nullptr);
  }
  // A vertex asked for again after the intake is found, not made.
  MbVertex* first = batched.vertices[0]->vertex;
  EXPECT_EQ(batched.FindOrAddVertex(&matrix, first), batched.vertices[0]);
  EXPECT_EQ(batched.vertices.Count(), 128u);
  solid->Release();
}

TEST(MbDetachVisLines3D, TestPieceDecidesOnlyThePassesCandidates) {
  // The occlusion answer is the body's; these pieces of a box in a parallel view are all in the
  // open, so the test finds them visible.
  struct Case {
    int state;
    bool firstPass;
    int after;
  };
  // The first pass decides only state 4, turning it into 5 here, and the second only state 2,
  // turning it into 3. The other rows must come out unchanged: 2 waits through the first pass, 4
  // is not touched by the second, and 1 and 5 are already decided.
  const Case cases[] = {{4, true, 5},  {2, false, 3}, {2, true, 2},
                        {4, false, 4}, {1, true, 1},  {5, false, 5}};
  TakenBox box(true);
  MbDetachVisLines3D& engine = box.engine;
  ASSERT_GT(engine.body.edgeCurves.Count(), 0u);
  MbDetachCurve& piece = *engine.body.edgeCurves[0];
  for (const Case& c : cases) {
    // One piece serves every case, so its state is set anew each time; the test before may have
    // changed it.
    piece.state = c.state;
    engine.TestPiece(piece, c.firstPass);
    EXPECT_EQ(piece.state, c.after) << c.state << " " << c.firstPass;
  }
}
