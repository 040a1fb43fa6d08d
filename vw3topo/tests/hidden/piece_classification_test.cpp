// Classification of pieces by their faces: ClassifyByNormals row by row over prepared pairs of
// plane faces whose view normals are chosen, the re-take inside the faces when the normals cancel,
// seam pieces on cylinders and cones by height, handedness and sense, the smooth flag, the removal
// and clearing done by ClassifyPieces, and the states of real solids in generic and edge-on views.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/piece_classification.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"
#include "vw3topo/topology/vertex.h"

namespace {

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

// The flags of a detach surface.
struct Flags {
  bool edgeOn = false;
  bool outlines = false;
  bool hot = true;
};

// A plane through the origin with the unit normal n.
MbPlane* PlaneWithNormal(const MbVector3D& n) {
  MbVector3D x(1, 0, 0);
  x = x - n * (x * n);
  if (x.Length() < 0.5) x = MbVector3D(0, 1, 0) - n * n.y;
  x.Normalize();
  const MbVector3D y = n | x;
  const MbCartPoint3D o(0, 0, 0);
  return new MbPlane(o, o + x, o + y);
}

// One detach edge along the x axis from 0 to 1, between a plus and a minus face of the given
// surfaces (each its own face of sense true; they may be the same face), in a parallel view from
// straight above whose X is the world's: view normals are the faces' normals, the piece's
// projected tangent is (1, 0) and its side normal (0, 1) when it runs forward, (0, -1) otherwise.
// The edge's images on both faces are the segment (0, 0) to (1, 0) unless given.
MbPlacement3D TopView() {
  return MbPlacement3D(MbCartPoint3D(0.2, 0.1, 10), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
}

struct Wedge {
  MbDetachMatrix matrix;
  MbCurveEdge* edge;
  MbFace* fp;
  MbFace* fm;
  std::unique_ptr<MbDetachSurface> P, M;
  std::unique_ptr<MbDetachEdge> e;
  std::unique_ptr<MbDetachCurve> piece;

  Wedge(MbSurface* sp, bool senseP, MbSurface* sm, bool senseM, const Flags& flagsP, const Flags& flagsM,
        const MbCartPoint3D& a = MbCartPoint3D(0, 0, 0), const MbCartPoint3D& b = MbCartPoint3D(1, 0, 0),
        MbCurve2D* image = nullptr, const MbPlacement3D& view = TopView())
      : matrix(view, 0.0) {
    edge = new MbCurveEdge(*new MbVertex(a), *new MbVertex(b), *new MbLineSegment3D(a, b), true);
    ++edge->useCount;
    fp = new MbFace(*sp, senseP);
    ++fp->useCount;
    fm = sm == nullptr ? fp : new MbFace(*sm, senseM);
    ++fm->useCount;
    P.reset(new MbDetachSurface(&matrix, fp));
    P->SetSurface(sp);
    MbDetachSurface* minus = P.get();
    if (sm != nullptr) {
      M.reset(new MbDetachSurface(&matrix, fm));
      M->SetSurface(sm);
      minus = M.get();
    }
    Set(*P, flagsP);
    if (sm != nullptr) Set(*M, flagsM);
    e.reset(new MbDetachEdge(&matrix, edge, P.get(), minus));
    MbCurve2D* c = image != nullptr ? image : new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0));
    c->AddRef();
    e->curves2D->plusCurve = c;
    if (sm != nullptr) {
      c->AddRef();
      e->curves2D->minusCurve = c;
    }
    piece.reset(new MbDetachCurve(e.get(), 0.0, 1.0, nullptr, nullptr));
    piece->state = 0;
  }
  ~Wedge() {
    piece.reset();
    e.reset();
    M.reset();
    P.reset();
    fm->Release();
    fp->Release();
    edge->Release();
  }
  Wedge(const Wedge&) = delete;
  Wedge& operator=(const Wedge&) = delete;

  static void Set(MbDetachSurface& s, const Flags& f) {
    s.edgeOn = f.edgeOn;
    s.hasOutlines = f.outlines;
    if (f.hot) s.hotPlaces.Add(new MbHotPlace());
  }
};

const MbVector3D kUpPlusY(0, 0.6, 0.8), kUpMinusY(0, -0.6, 0.8), kDownPlusY(0, 0.6, -0.8),
    kDownMinusY(0, -0.6, -0.8), kPlusY(0, 1, 0), kMinusY(0, -1, 0), kAlongEdge(1, 0, 0);

struct NormalsRow {
  const char* branch;
  MbVector3D nP, nM;
  Flags fP, fM;
  int state;
  bool forward;
  bool drop;
};

const Flags kHot, kCold{false, false, false}, kEdgeOn{true, false, true}, kEdgeOnCold{true, false, false},
    kOutlines{false, true, true};

const NormalsRow kRows[] = {
    // Neither face seen edge-on.
    {"both turned to the viewer", kUpPlusY, kUpMinusY, kHot, kHot, 2, true, false},
    {"both turned away", kDownPlusY, kDownMinusY, kCold, kCold, 1, false, false},
    {"front and back, the sum along the side normal", kUpPlusY, kDownPlusY, kHot, kCold, 1, true, false},
    {"front and back, the sum against the side normal", kUpMinusY, kDownMinusY, kHot, kCold, 4, true, false},
    {"back and front, the side normal reversed", kDownPlusY, kUpPlusY, kCold, kHot, 4, false, false},
    // The plus face seen edge-on (E = P), the minus face turned to the viewer (f).
    {"k zero", kAlongEdge, kUpPlusY, kHot, kHot, 4, false, false},
    {"f, k < 0, E hot", kPlusY, kUpPlusY, kHot, kHot, 2, false, false},
    {"f, k < 0, E edge-on", kPlusY, kUpPlusY, kEdgeOn, kHot, 4, false, false},
    {"f, k < 0, E with outlines", kPlusY, kUpPlusY, kOutlines, kHot, 4, false, false},
    {"f, k < 0, E not hot", kPlusY, kUpPlusY, kCold, kHot, 4, false, false},
    {"f, k >= 0, E hot", kMinusY, kUpPlusY, kHot, kHot, 2, false, false},
    {"f, k >= 0, E hot and edge-on: dropped", kMinusY, kUpPlusY, kEdgeOn, kHot, 2, false, true},
    {"f, k >= 0, E not hot", kMinusY, kUpPlusY, kCold, kHot, 1, false, false},
    {"not f, k > 0", kPlusY, kDownPlusY, kHot, kCold, 1, true, false},
    {"not f, k <= 0, E hot", kMinusY, kDownPlusY, kHot, kCold, 4, true, false},
    {"not f, k <= 0, E not hot and edge-on: dropped", kMinusY, kDownPlusY, kEdgeOnCold, kCold, 1, true, true},
    // The minus face seen edge-on (E = M).
    {"E = M, f, k < 0, E hot", kUpPlusY, kMinusY, kHot, kHot, 2, true, false},
    {"E = M, f, k >= 0, E hot and edge-on: dropped", kUpPlusY, kPlusY, kHot, kEdgeOn, 2, true, true},
    // Both faces seen edge-on.
    {"both, d zero", kAlongEdge, kPlusY, kHot, kHot, 4, false, false},
    {"both, d < 0, P edge-on: dropped", kMinusY, kPlusY, kEdgeOn, kHot, 4, true, true},
    {"both, d < 0, P not hot", kMinusY, kPlusY, kCold, kHot, 1, true, false},
    {"both, d < 0, M with outlines", kMinusY, kPlusY, kHot, kOutlines, 4, true, false},
    {"both, d < 0, M not hot", kMinusY, kPlusY, kHot, kCold, 4, true, false},
    {"both, d < 0, both hot", kMinusY, kPlusY, kHot, kHot, 2, true, false},
    {"both, d > 0, M edge-on: dropped", kPlusY, kMinusY, kHot, kEdgeOn, 4, false, true},
    {"both, d > 0, M not hot", kPlusY, kMinusY, kHot, kCold, 1, false, false},
    {"both, d > 0, P with outlines", kPlusY, kMinusY, kOutlines, kHot, 4, false, false},
    {"both, d > 0, both hot", kPlusY, kMinusY, kHot, kHot, 2, false, false},
};

} // namespace

TEST(PieceClassification, ByNormalsBranchByBranch) {
  for (const NormalsRow& row : kRows) {
    Wedge w(PlaneWithNormal(row.nP), true, PlaneWithNormal(row.nM), true, row.fP, row.fM);
    // The prepared normals are what the faces show along the edge.
    MbVector3D nP, nM;
    FaceNormalAtCurve(*w.e, 0.5, nP, true, false);
    FaceNormalAtCurve(*w.e, 0.5, nM, false, false);
    ASSERT_LT((nP - row.nP).Length(), 1e-12) << row.branch;
    ASSERT_LT((nM - row.nM).Length(), 1e-12) << row.branch;
    // The start orientation must not leak into the result.
    for (bool start : {true, false}) {
      w.piece->forward = start;
      w.piece->state = 0;
      EXPECT_EQ(ClassifyByNormals(*w.piece), row.drop) << row.branch;
      EXPECT_EQ(w.piece->state, row.state) << row.branch;
      EXPECT_EQ(w.piece->forward, row.forward) << row.branch;
    }
  }
}

TEST(PieceClassification, OppositeNormalsAreTakenAgainInsideTheFaces) {
  // Plus: the strip z = -0.5 v^2 along the edge (normal +z on the edge, tilting to +y inside the
  // face at v > 0); minus: the plane z = 0 of sense false (normal -z). On the edge they cancel;
  // a step inside, the plus normal leans along the side normal: front and back with the sum along
  // it, state 1. Without the re-take the sum would vanish: state 4.
  Wedge w(new TestParaboloid(0, -0.5, 0, -1, 2, -1, 1), true, PlaneWithNormal(MbVector3D(0, 0, 1)), false,
          kHot, kCold);
  MbVector3D nP, nM, iP;
  FaceNormalAtCurve(*w.e, 0.5, nP, true, false);
  FaceNormalAtCurve(*w.e, 0.5, nM, false, false);
  ASSERT_LT((nP + nM).Length(), 1e-12);
  FaceNormalAtCurve(*w.e, 0.5, iP, true, true);
  ASSERT_GT(iP.y, Math3D::angleEpsilon);
  EXPECT_FALSE(ClassifyByNormals(*w.piece));
  EXPECT_EQ(w.piece->state, 1);
  EXPECT_TRUE(w.piece->forward);
}

namespace {

struct SeamRow {
  int kind; // 0 cylinder, 1 cone, 2 sphere, 3 plane
  double height;
  bool left;
  bool sense;
  int state;
};

const SeamRow kSeams[] = {
    {0, 1.5, false, true, 4},  {0, 1.5, false, false, 1}, {0, 1.5, true, true, 1},
    {0, 1.5, true, false, 4},  {0, -1.5, false, true, 1}, {0, -1.5, false, false, 4},
    {0, -1.5, true, true, 4},  {0, -1.5, true, false, 1}, {1, 1.5, false, true, 4},
    {1, 1.5, false, false, 1}, {1, -1.5, false, true, 1}, {1, -1.5, true, true, 4},
    {2, 1.5, false, true, 4},  {2, 1.5, false, false, 4}, {3, 1.5, false, false, 4},
    {3, 1.5, true, true, 4},
};

// The row's upright surface about the z axis (radius r), its placement's X the world's x.
MbSurface* SeamSurface(const SeamRow& row, double r) {
  const MbPlacement3D place(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), row.left);
  switch (row.kind) {
  case 0:
    return new MbCylinderSurface(r, row.height, place);
  case 1:
    return new MbConeSurface(r, 0.3, row.height, place, 0.0, 1.0);
  case 2:
    return new MbSphereSurface(place, r);
  default:
    return new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 0, 1));
  }
}

} // namespace

// A seam along the generatrix u = 0 of an upright cylinder or cone (axis z, X the world's x), in
// a view from -y with view x the world's x and view y the world's z.
TEST(PieceClassification, SeamPiecesBySurfaceHeightHandednessAndSense) {
  const double r = 0.7;
  for (const SeamRow& row : kSeams) {
    MbSurface* s = SeamSurface(row, r);
    MbCartPoint3D a, b;
    s->_PointOn(0.0, 0.0, a);
    s->_PointOn(0.0, 1.0, b);
    Wedge w(s, row.sense, nullptr, true, kHot, kHot, a, b,
            new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(0, 1)),
            MbPlacement3D(MbCartPoint3D(0, -10, 0), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false));
    w.piece->forward = true;
    EXPECT_FALSE(ClassifySeamPiece(*w.piece)) << &row - kSeams;
    EXPECT_EQ(w.piece->state, row.state) << &row - kSeams;
    if (row.kind <= 1 && row.state == 4) {
      // The truth: the outward normal at u = 0 is +x for a positive height, a right-handed placement
      // and sense true, each of the three reversing it; the side normal of the generatrix running
      // up (down for a negative height) is -x (+x). forward: the two point apart.
      const double sign = (row.height > 0 ? 1 : -1) * (row.left ? -1 : 1) * (row.sense ? 1 : -1);
      const double side = row.height > 0 ? -1.0 : 1.0;
      EXPECT_EQ(w.piece->forward, side * sign < 0.0) << &row - kSeams;
    }
  }
}

// The same seams seen from either side of the generatrix, along x (towards the eye +x or -x): the
// face at u = 0 has the outward normal sign x (as above) and turns to the viewer when sign and the
// view agree. A seam the rule takes as hidden (a face turned inwards, as a hole's wall) is hidden
// only where the face turns away; where it turns to the viewer, the inside is seen through the
// opening and the seam is a candidate of the occlusion test. The other seams stay candidates.
TEST(PieceClassification, AnInwardSeamIsACandidateWhereItsFaceTurnsToTheViewer) {
  const double r = 0.7;
  for (const SeamRow& row : kSeams) {
    for (double eye : {1.0, -1.0}) {
      MbSurface* s = SeamSurface(row, r);
      MbCartPoint3D a, b;
      s->_PointOn(0.0, 0.0, a);
      s->_PointOn(0.0, 1.0, b);
      Wedge w(
          s, row.sense, nullptr, true, kHot, kHot, a, b,
          new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(0, 1)),
          MbPlacement3D(MbCartPoint3D(10 * eye, 0, 0), MbVector3D(eye, 0, 0), MbVector3D(0, 1, 0), false));
      EXPECT_FALSE(ClassifySeamPiece(*w.piece)) << &row - kSeams;
      int expected = 4;
      if (row.kind <= 1 && row.state == 1) {
        const double sign = (row.height > 0 ? 1 : -1) * (row.left ? -1 : 1) * (row.sense ? 1 : -1);
        expected = sign * eye > 0 ? 4 : 1;
      }
      EXPECT_EQ(w.piece->state, expected) << &row - kSeams << " eye " << eye;
    }
  }
}

TEST(PieceClassification, OnlyOpenPiecesAreClassifiedAndSmoothCandidatesTurnSharp) {
  // Both faces turned to the viewer (state 2 when classified).
  Wedge w(PlaneWithNormal(kUpPlusY), true, PlaneWithNormal(kUpMinusY), true, kHot, kHot);
  for (int state : {1, 2, 3, 5, 7}) {
    w.piece->state = state;
    EXPECT_FALSE(ClassifyPiece(*w.piece));
    EXPECT_EQ(w.piece->state, state); // not open: left alone
  }
  for (int state : {0, 4}) {
    w.piece->state = state;
    EXPECT_FALSE(ClassifyPiece(*w.piece));
    EXPECT_EQ(w.piece->state, 2);
  }
  // Beside an edge-on face every piece is open.
  w.P->edgeOn = true;
  w.piece->state = 1;
  ClassifyPiece(*w.piece);
  EXPECT_EQ(w.piece->state, 2);
  // A smooth edge keeps its flag for a state 2 piece and loses it for a state 4 one.
  Wedge smooth(PlaneWithNormal(kUpPlusY), true, PlaneWithNormal(kUpMinusY), true, kHot, kHot);
  smooth.e->smooth = true;
  EXPECT_FALSE(ClassifyPiece(*smooth.piece));
  EXPECT_TRUE(smooth.e->smooth);
  Wedge silhouette(PlaneWithNormal(kUpMinusY), true, PlaneWithNormal(kDownMinusY), true, kHot, kCold);
  silhouette.e->smooth = true;
  EXPECT_FALSE(ClassifyPiece(*silhouette.piece));
  EXPECT_EQ(silhouette.piece->state, 4);
  EXPECT_FALSE(silhouette.e->smooth);
  // A dropped piece leaves the flag alone.
  Wedge dropped(PlaneWithNormal(kMinusY), true, PlaneWithNormal(kUpPlusY), true, kEdgeOn, kHot);
  dropped.e->smooth = true;
  EXPECT_TRUE(ClassifyPiece(*dropped.piece));
  EXPECT_TRUE(dropped.e->smooth);
  // One surface on both sides goes to the seam rules: a cylinder seen with the other sense is 1.
  const MbPlacement3D place(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
  Wedge seam(new MbCylinderSurface(0.7, 1.5, place), false, nullptr, true, kHot, kHot);
  EXPECT_FALSE(ClassifyPiece(*seam.piece));
  EXPECT_EQ(seam.piece->state, 1);
}

TEST(PieceClassification, ClassifyPiecesDeletesDroppedPiecesAndClearsHiddenOnes) {
  Wedge away(PlaneWithNormal(kDownPlusY), true, PlaneWithNormal(kDownMinusY), true, kCold, kCold);
  Wedge front(PlaneWithNormal(kUpPlusY), true, PlaneWithNormal(kUpMinusY), true, kHot, kHot);
  Wedge drop(PlaneWithNormal(kMinusY), true, PlaneWithNormal(kUpPlusY), true, kEdgeOn, kHot);
  MbDetachBody body;
  auto add = [&](Wedge& w, int state) {
    auto* c = new MbDetachCurve(w.e.get(), 0.0, 1.0, nullptr, nullptr);
    c->state = state;
    c->hotRects.Add(new MbHotRect(nullptr, false, detail::RangeBox(), 0.5));
    c->breaks.Add(new MbBreakPoint(nullptr, 0.5, true, true));
    body.edgeCurves.Add(c);
    return c;
  };
  add(drop, 0);
  add(drop, 2); // open beside the edge-on face, dropped too
  MbDetachCurve* hidden = add(away, 0);
  add(drop, 4);
  MbDetachCurve* visible = add(front, 0);
  MbDetachCurve* kept = add(front, 2);
  MbDetachCurve* already = add(away, 1);
  body.ClassifyPieces();
  ASSERT_EQ(body.edgeCurves.Count(), 4u);
  EXPECT_EQ(body.edgeCurves[0], hidden);
  EXPECT_EQ(body.edgeCurves[1], visible);
  EXPECT_EQ(body.edgeCurves[2], kept);
  EXPECT_EQ(body.edgeCurves[3], already);
  EXPECT_EQ(hidden->state, 1);
  EXPECT_EQ(visible->state, 2);
  EXPECT_EQ(kept->state, 2);
  EXPECT_EQ(already->state, 1);
  // Hidden pieces lose their hot boxes and break points; the others keep them.
  EXPECT_EQ(hidden->hotRects.Count(), 0u);
  EXPECT_EQ(hidden->breaks.Count(), 0u);
  EXPECT_EQ(already->hotRects.Count(), 0u);
  EXPECT_EQ(visible->hotRects.Count(), 1u);
  EXPECT_EQ(kept->breaks.Count(), 1u);
}

namespace {

// The unit box seen from the direction dir: every edge's piece classified. Returns, per piece, the
// state (-1 dropped), together with the truth of its two faces: turned to the viewer (+1), away
// (-1) or edge-on (0) by the outward normal against dir.
struct BoxStates {
  std::vector<int> initial, state, plus, minus;
};

BoxStates ClassifyBox(MbVector3D dir) {
  SolidPtr solid(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare)));
  PArray<MbFace> faces(0, 1, false);
  PArray<MbCurveEdge> edges(0, 1, false);
  solid.p->GetFacesArray(faces);
  solid.p->GetEdgesArray(edges);
  dir.Normalize();
  MbCartPoint3D o(0.5, 0.5, 0.5);
  o.Move(dir * 10.0);
  MbDetachMatrix m(MbPlacement3D(o, dir, MbVector3D(0, 1, 0), false), 0.0);
  MbDetachBody body;
  body.AddFaces(&m, faces);
  PrepareAllSurfaces(body, true);
  body.AddEdges(&m, edges);
  auto facing = [&](const MbFace* f) {
    MbPlacement3D place;
    f->GetPlacement(&place);
    const double z = place.axisZ * dir;
    return std::fabs(z) < 1e-12 ? 0 : (z > 0 ? 1 : -1);
  };
  std::vector<MbDetachCurve*> pieces(body.edgeCurves.begin(), body.edgeCurves.end());
  BoxStates out;
  for (MbDetachCurve* c : pieces) {
    out.initial.push_back(c->state);
    out.plus.push_back(facing(c->edge->GetEdge()->GetFacePlus()));
    out.minus.push_back(facing(c->edge->GetEdge()->GetFaceMinus()));
  }
  body.ClassifyPieces();
  for (MbDetachCurve* c : pieces) {
    int state = -1;
    for (const MbDetachCurve* k : body.edgeCurves)
      if (k == c) state = c->state;
    out.state.push_back(state);
  }
  return out;
}

} // namespace

TEST(PieceClassification, BoxEdgesInAGenericView) {
  const BoxStates b = ClassifyBox(MbVector3D(0.62, 0.83, 1.31));
  ASSERT_EQ(b.state.size(), 12u);
  int counts[5] = {};
  for (size_t k = 0; k < b.state.size(); ++k) {
    const int sum = b.plus[k] + b.minus[k];
    // Two front faces: second-pass candidate; two back faces: hidden; a silhouette: first pass.
    EXPECT_EQ(b.state[k], sum == 2 ? 2 : sum == -2 ? 1 : 4) << k;
    if (b.state[k] >= 0) ++counts[b.state[k]];
  }
  EXPECT_EQ(counts[2], 3);
  EXPECT_EQ(counts[4], 6);
  EXPECT_EQ(counts[1], 3);
}

TEST(PieceClassification, BoxEdgesBesideFacesSeenEdgeOn) {
  // The faces y = 0 and y = 1 lie along the view: each projects to a line, on which the edges to
  // the top and the right face (turned to the viewer) stay as first-pass candidates and those to
  // the bottom and the left face (turned away) are dropped as their duplicates.
  const BoxStates b = ClassifyBox(MbVector3D(0.6, 0, 0.8));
  int dropped = 0, edgeOn = 0;
  for (size_t k = 0; k < b.state.size(); ++k) {
    const int other = b.plus[k] == 0 ? b.minus[k] : b.plus[k];
    if (b.plus[k] == 0 || b.minus[k] == 0) {
      ++edgeOn;
      // Taken in as a first-pass candidate beside a face with hot places, hidden beside one without.
      EXPECT_EQ(b.initial[k], other > 0 ? 4 : 1) << k;
      EXPECT_EQ(b.state[k], other > 0 ? 4 : -1) << k;
      if (b.state[k] < 0) ++dropped;
      continue;
    }
    const int sum = b.plus[k] + b.minus[k];
    EXPECT_EQ(b.state[k], sum == 2 ? 2 : sum == -2 ? 1 : 4) << k;
  }
  EXPECT_EQ(edgeOn, 8);
  EXPECT_EQ(dropped, 4);
}
