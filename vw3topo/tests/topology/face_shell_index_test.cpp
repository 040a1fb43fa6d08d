// Shell connectivity and edge-face indexes: the pieces of a shell, the faces and edges at each
// vertex and the first use of each edge against brute force over the fixtures, the records of
// edges by positions and their finding again after the shell changed, and the faces by positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "testkit/brep/box.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3topo/tests/topology/shells.h"

using testkit::BrepForm;
using topotest::Fixture;
using topotest::Fixtures;
using topotest::FormName;
using topotest::Held;
using topotest::kForms;

namespace {

// Every fixture in both forms, with the sheet and the two boxes.
std::vector<std::pair<std::string, MbSolid*>> AllSolids() {
  std::vector<std::pair<std::string, MbSolid*>> all;
  for (const Fixture& f : Fixtures())
    for (BrepForm form : kForms) all.emplace_back(std::string(f.name) + ", " + FormName(form), f.make(form));
  all.emplace_back("sheet", testkit::MakeSquareSheet(MbCartPoint3D(0, 0, 0), 2, BrepForm::Bare));
  all.emplace_back("two boxes", testkit::MakeTwoBoxes(MbCartPoint3D(0, 0, 0), 1, BrepForm::Bounded));
  return all;
}

struct Solids {
  std::vector<std::pair<std::string, MbSolid*>> all = AllSolids();
  ~Solids() {
    for (auto& s : all) s.second->Release();
  }
};

// The edges in walk order, by a walk of the test's own over faces, loops and oriented edges.
std::vector<MbCurveEdge*> EdgesByHand(const MbFaceShell& shell) {
  std::vector<MbCurveEdge*> edges;
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
    const MbFace* face = shell.GetFace(static_cast<int>(k));
    for (unsigned j = 0; j < face->GetLoopsCount(); ++j) {
      const MbLoop* loop = face->GetLoop(static_cast<int>(j));
      for (unsigned i = 0; i < loop->GetEdgesCount(); ++i) {
        MbCurveEdge* e = loop->GetOrientedEdge(static_cast<int>(i))->GetCurveEdge();
        if (std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
      }
    }
  }
  return edges;
}

std::vector<MbVertex*> VerticesByHand(const std::vector<MbCurveEdge*>& edges) {
  std::vector<MbVertex*> vertices;
  for (const MbCurveEdge* e : edges)
    for (MbVertex* v : {e->GetBegVertex(), e->GetEndVertex()})
      if (std::find(vertices.begin(), vertices.end(), v) == vertices.end()) vertices.push_back(v);
  return vertices;
}

int FirstFace(const MbFaceShell& shell, const MbFace* face) {
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k)
    if (shell.GetFace(static_cast<int>(k)) == face) return static_cast<int>(k);
  return -1;
}

// The number of pieces by a union of the faces of each edge's two sides.
int PiecesByHand(const MbFaceShell& shell) {
  const int n = static_cast<int>(shell.GetFacesCount());
  std::vector<int> group(n);
  for (int i = 0; i < n; ++i) group[i] = i;
  auto root = [&](int i) {
    while (group[i] != i) i = group[i];
    return i;
  };
  for (const MbCurveEdge* e : EdgesByHand(shell)) {
    const int a = FirstFace(shell, e->GetFacePlus()), b = FirstFace(shell, e->GetFaceMinus());
    if (a >= 0 && b >= 0) group[root(a)] = root(b);
  }
  std::set<int> roots;
  for (int i = 0; i < n; ++i) roots.insert(root(i));
  return static_cast<int>(roots.size());
}

bool FaceLabelsAreZero(const MbFaceShell& shell) {
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k)
    if (shell.GetFace(static_cast<int>(k))->GetLabel() != 0) return false;
  return true;
}

// Two plane faces sharing two edges (a lens: e1 from v0 to v1, e2 back), so that two edges stand
// between one pair of faces.
struct Lens {
  MbCurveEdge* e1 = nullptr;
  MbCurveEdge* e2 = nullptr;
  MbFaceShell* shell = nullptr;

  Lens() {
    auto* v0 = new MbVertex(MbCartPoint3D(0, 0, 0));
    auto* v1 = new MbVertex(MbCartPoint3D(1, 0, 0));
    e1 = new MbCurveEdge(*v0, *v1, *new MbLineSegment3D(v0->GetCartPoint(), v1->GetCartPoint()), true);
    e2 = new MbCurveEdge(*v1, *v0, *new MbLineSegment3D(v1->GetCartPoint(), v0->GetCartPoint()), true);
    auto* a = new MbLoop();
    a->AddEdge(*new MbOrientedEdge(*e1, true));
    a->AddEdge(*new MbOrientedEdge(*e2, true));
    auto* b = new MbLoop();
    b->AddEdge(*new MbOrientedEdge(*e2, false));
    b->AddEdge(*new MbOrientedEdge(*e1, false));
    shell = new MbFaceShell();
    ++shell->useCount;
    shell->AddFace(*new MbFace(*a, *new MbPlane(), true));
    shell->AddFace(*new MbFace(*b, *new MbPlane(), false));
  }
  ~Lens() { shell->Release(); }
  Lens(const Lens&) = delete;
  Lens& operator=(const Lens&) = delete;
};

} // namespace

TEST(ShellConnectivity, PiecesCountedAsByHand) {
  MbFaceShell empty;
  EXPECT_EQ(empty.GetShellCount(), 0);
  Solids solids;
  for (const auto& s : solids.all) {
    SCOPED_TRACE(s.first);
    const MbFaceShell& shell = *s.second->GetShell();
    for (unsigned k = 0; k < shell.GetFacesCount(); ++k) shell.GetFace(static_cast<int>(k))->SetLabel(5);
    EXPECT_EQ(shell.GetShellCount(), PiecesByHand(shell));
    EXPECT_TRUE(FaceLabelsAreZero(shell));
    EXPECT_EQ(s.second->GetShellCount(), shell.GetShellCount());
  }
  // One box: 1; two boxes: 2; a box with one face taken out: still 1 (its neighbours' edges point
  // to the face that left, whose own edges lead back).
  testkit::Box box;
  EXPECT_EQ(box.shell->GetShellCount(), 1);
  MbFace* top = box.shell->DetachFace(1);
  EXPECT_EQ(box.shell->GetShellCount(), 1);
  EXPECT_TRUE(FaceLabelsAreZero(*box.shell));
  box.shell->AddFace(*top);
  Held two(testkit::MakeTwoBoxes(MbCartPoint3D(0, 0, 0), 1, BrepForm::Bare));
  EXPECT_EQ(two.shell().GetShellCount(), 2);
}

TEST(ShellConnectivity, FacesAndEdgesAtEachVertexAsByHand) {
  Solids solids;
  for (const auto& s : solids.all) {
    SCOPED_TRACE(s.first);
    const MbFaceShell& shell = *s.second->GetShell();
    const std::vector<MbCurveEdge*> edges = EdgesByHand(shell);
    for (MbVertex* v : VerticesByHand(edges)) {
      std::vector<MbCurveEdge*> atVertex;
      for (MbCurveEdge* e : edges)
        if (e->GetBegVertex() == v || e->GetEndVertex() == v) atVertex.push_back(e);
      PArray<MbCurveEdge> found(0, 4, true);
      found.Add(nullptr); // appended to, owning flag left as it is
      s.second->FindEdgesForVertex(*v, found);
      EXPECT_TRUE(found.Owns());
      ASSERT_EQ(found.Count(), atVertex.size() + 1);
      for (size_t i = 0; i < atVertex.size(); ++i) EXPECT_EQ(found[i + 1], atVertex[i]);
      found.SetOwns(false);
      for (const MbCurveEdge* e : edges) EXPECT_EQ(e->GetLabel(), 0);
      std::vector<MbFace*> faces;
      for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
        MbFace* face = shell.GetFace(static_cast<int>(k));
        bool on = false;
        for (unsigned j = 0; j < face->GetLoopsCount() && !on; ++j) {
          const MbLoop* loop = face->GetLoop(static_cast<int>(j));
          for (unsigned i = 0; i < loop->GetEdgesCount() && !on; ++i) {
            const MbOrientedEdge* use = loop->GetOrientedEdge(static_cast<int>(i));
            on = use->GetBegVertex() == v || use->GetEndVertex() == v;
          }
        }
        if (on) faces.push_back(face);
      }
      PArray<MbFace> faceList(0, 4, false);
      s.second->FindFacesForVertex(*v, faceList);
      ASSERT_EQ(faceList.Count(), faces.size());
      for (size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(faceList[i], faces[i]);
    }
  }
}

TEST(ShellConnectivity, FirstUseOfEachEdgeAsByHand) {
  Solids solids;
  for (const auto& s : solids.all) {
    SCOPED_TRACE(s.first);
    const MbFaceShell& shell = *s.second->GetShell();
    for (const MbCurveEdge* e : EdgesByHand(shell)) {
      int face = -1, loop = -1, index = -1;
      ASSERT_TRUE(s.second->FindEdgeNumbers(*e, face, loop, index));
      // No earlier use: the face is the first that uses the edge, the use the first in it.
      const MbFace* f = shell.GetFace(face);
      EXPECT_EQ(f->GetLoop(loop)->GetOrientedEdge(index)->GetCurveEdge(), e);
      for (int k = 0; k < face; ++k) {
        const MbFace* earlier = shell.GetFace(k);
        for (unsigned j = 0; j < earlier->GetLoopsCount(); ++j)
          for (unsigned i = 0; i < earlier->GetLoop(static_cast<int>(j))->GetEdgesCount(); ++i)
            EXPECT_NE(
                earlier->GetLoop(static_cast<int>(j))->GetOrientedEdge(static_cast<int>(i))->GetCurveEdge(),
                e);
      }
      for (int j = 0; j <= loop; ++j)
        for (int i = 0; i < (j == loop ? index : static_cast<int>(f->GetLoop(j)->GetEdgesCount())); ++i)
          EXPECT_NE(f->GetLoop(j)->GetOrientedEdge(i)->GetCurveEdge(), e);
      // The faces of the edge by their first positions.
      int plus = -2, minus = -2;
      const bool both = shell.FindFacesIndexByEdge(*e, plus, minus);
      EXPECT_EQ(plus, FirstFace(shell, e->GetFacePlus()));
      EXPECT_EQ(minus, FirstFace(shell, e->GetFaceMinus()));
      EXPECT_EQ(both, plus >= 0 && minus >= 0);
    }
  }
  // An edge of another shell: false, the outputs untouched.
  testkit::Box box, other;
  int face = 7, loop = 7, index = 7;
  EXPECT_FALSE(box.shell->FindEdgeNumbers(*other.edges[0], face, loop, index));
  EXPECT_EQ(face + loop + index, 21);
  // The box's edge 8 (from 1 to 5) is used by the front face (2) first, then by the right face (5).
  ASSERT_TRUE(box.shell->FindEdgeNumbers(*box.edges[8], face, loop, index));
  EXPECT_EQ(face, 2);
  EXPECT_EQ(loop, 0);
}

TEST(ShellIndexes, RecordsRoundTripInRecordOrder) {
  Solids solids;
  for (const auto& s : solids.all) {
    SCOPED_TRACE(s.first);
    const MbFaceShell& shell = *s.second->GetShell();
    const std::vector<MbCurveEdge*> edges = EdgesByHand(shell);
    // Every third edge from the back, the first one twice.
    PArray<MbCurveEdge> input(0, 4, false);
    for (size_t i = edges.size(); i-- > 0;)
      if (i % 3 == 0) input.Add(edges[i]);
    input.Add(input[0]);
    const unsigned distinct = input.Count() - 1;
    SArray<MbEdgeFacesIndexes> records(0, 4);
    MbEdgeFacesIndexes earlier; // no shell here has 98 faces: this record is told apart
    earlier.edgeIndex = 1;
    earlier.plusIndex = 99;
    earlier.minusIndex = 98;
    records.Add(earlier);
    const bool any = s.second->FindFacesIndexByEdges(input, records);
    EXPECT_EQ(input.Count(), distinct); // the repeat left the caller's array
    unsigned expected = 0;
    for (const MbCurveEdge* e : input)
      if (FirstFace(shell, e->GetFacePlus()) >= 0 && FirstFace(shell, e->GetFaceMinus()) >= 0) ++expected;
    EXPECT_EQ(any, expected > 0);
    ASSERT_EQ(records.Count(), expected + 1);
    for (unsigned i = 1; i < records.Count(); ++i) EXPECT_LE(records[i - 1].edgeIndex, records[i].edgeIndex);
    // The earlier record sorted in with the others, then taken out again.
    SArray<MbEdgeFacesIndexes> mine(0, 4);
    for (unsigned i = 0; i < records.Count(); ++i)
      if (records[i].plusIndex != 99) mine.Add(records[i]);
    ASSERT_EQ(mine.Count(), expected);
    for (unsigned i = 0; i < mine.Count(); ++i) {
      ASSERT_LT(static_cast<size_t>(mine[i].edgeIndex), edges.size());
      EXPECT_NE(std::find(input.begin(), input.end(), edges[mine[i].edgeIndex]), input.end());
      EXPECT_EQ(mine[i].plusIndex, FirstFace(shell, edges[mine[i].edgeIndex]->GetFacePlus()));
      EXPECT_EQ(mine[i].minusIndex, FirstFace(shell, edges[mine[i].edgeIndex]->GetFaceMinus()));
    }
    PArray<MbCurveEdge> back(0, 4, false);
    EXPECT_EQ(shell.FindEdgesByFacesIndex(mine, back), mine.Count() != 0);
    ASSERT_EQ(back.Count(), mine.Count());
    for (unsigned i = 0; i < mine.Count(); ++i) EXPECT_EQ(back[i], edges[mine[i].edgeIndex]);
  }
}

TEST(ShellIndexes, RenumberedEdgeIsFoundByItsFacePair) {
  Held held(testkit::MakeHoledBox(BrepForm::Bare));
  MbFaceShell& shell = held.shell();
  const std::vector<MbCurveEdge*> before = EdgesByHand(shell);
  // The circle between the bottom (face 0) and the second hole's face (7) ...
  MbCurveEdge* circle = nullptr;
  for (MbCurveEdge* e : before)
    if ((FirstFace(shell, e->GetFacePlus()) == 7 && FirstFace(shell, e->GetFaceMinus()) == 0) ||
        (FirstFace(shell, e->GetFacePlus()) == 0 && FirstFace(shell, e->GetFaceMinus()) == 7)) {
      circle = e;
      break;
    }
  ASSERT_NE(circle, nullptr);
  PArray<MbCurveEdge> input(0, 1, false);
  input.Add(circle);
  SArray<MbEdgeFacesIndexes> records(0, 1);
  ASSERT_TRUE(shell.FindFacesIndexByEdges(input, records));
  // ... moves in the walk when the bottom's first two holes change places; the faces stay.
  shell.GetFace(0)->ExchangeLoops(1, 2);
  const std::vector<MbCurveEdge*> after = EdgesByHand(shell);
  ASSERT_NE(after[records[0].edgeIndex], circle);
  PArray<MbCurveEdge> found(0, 1, false);
  EXPECT_TRUE(shell.FindEdgesByFacesIndex(records, found));
  ASSERT_EQ(found.Count(), 1u);
  EXPECT_EQ(found[0], circle);
  // A record of faces no edge joins finds nothing; the output stays empty.
  MbEdgeFacesIndexes none;
  none.edgeIndex = 3;
  none.plusIndex = 2;
  none.minusIndex = 3;
  SArray<MbEdgeFacesIndexes> lonely(0, 1);
  lonely.Add(none);
  PArray<MbCurveEdge> nothing(0, 1, false);
  EXPECT_FALSE(shell.FindEdgesByFacesIndex(lonely, nothing));
}

TEST(ShellIndexes, TwoEdgesBetweenOneFacePairAreEachFoundOnce) {
  Lens lens;
  PArray<MbCurveEdge> input(0, 2, false);
  input.Add(lens.e2);
  input.Add(lens.e1);
  SArray<MbEdgeFacesIndexes> records(0, 2);
  ASSERT_TRUE(lens.shell->FindFacesIndexByEdges(input, records));
  ASSERT_EQ(records.Count(), 2u);
  EXPECT_EQ(records[0].edgeIndex, 0);
  EXPECT_EQ(records[1].edgeIndex, 1);
  // Stored positions that no longer match: the face pair with as many records as edges finds both.
  records[0].edgeIndex = 5;
  records[1].edgeIndex = 9;
  PArray<MbCurveEdge> found(0, 2, false);
  EXPECT_TRUE(lens.shell->FindEdgesByFacesIndex(records, found));
  ASSERT_EQ(found.Count(), 2u);
  EXPECT_NE(found[0], found[1]);
  EXPECT_EQ(std::set<MbCurveEdge*>({found[0], found[1]}), std::set<MbCurveEdge*>({lens.e1, lens.e2}));
  // One record for the pair of two edges: ambiguous, nothing found.
  SArray<MbEdgeFacesIndexes> one(0, 1);
  one.Add(records[0]);
  PArray<MbCurveEdge> none(0, 1, false);
  EXPECT_FALSE(lens.shell->FindEdgesByFacesIndex(one, none));
  // At the stored position the edge is found even when another shares its faces.
  one[0].edgeIndex = 1;
  EXPECT_TRUE(lens.shell->FindEdgesByFacesIndex(one, none));
  ASSERT_EQ(none.Count(), 1u);
  EXPECT_EQ(none[0], lens.e2);
}

TEST(ShellIndexes, FacesByPositionsAndBack) {
  testkit::Box box, other;
  PArray<MbFace> faces(0, 4, false);
  faces.Add(box.faces[4]);
  faces.Add(other.faces[0]); // of another shell: skipped
  faces.Add(box.faces[1]);
  SArray<int> indexes(0, 4);
  EXPECT_TRUE(box.shell->FindFacesIndexByFaces(faces, indexes));
  ASSERT_EQ(indexes.Count(), 2u);
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[1], 4);
  PArray<MbFace> foreign(0, 1, false);
  foreign.Add(other.faces[2]);
  SArray<int> none(0, 1);
  EXPECT_FALSE(box.shell->FindFacesIndexByFaces(foreign, none));
  EXPECT_EQ(none.Count(), 0u);
  indexes.Add(-1);
  indexes.Add(6);
  indexes.Add(0);
  PArray<MbFace> back(0, 4, false);
  EXPECT_TRUE(box.shell->FindFacesByFacesIndex(indexes, back));
  ASSERT_EQ(back.Count(), 3u); // out of range skipped, no sorting
  EXPECT_EQ(back[0], box.faces[1]);
  EXPECT_EQ(back[1], box.faces[4]);
  EXPECT_EQ(back[2], box.faces[0]);
  SArray<int> outside(0, 1);
  outside.Add(9);
  PArray<MbFace> empty(0, 1, false);
  EXPECT_FALSE(box.shell->FindFacesByFacesIndex(outside, empty));
  // The solid and the step forward the finds; without a shell they answer false and nothing.
  MbSolid solid(box.shell, nullptr);
  SArray<int> viaSolid(0, 2);
  EXPECT_TRUE(solid.FindFacesIndexByFaces(faces, viaSolid));
  EXPECT_EQ(viaSolid.Count(), 2u);
  MbSolid bare(nullptr, nullptr);
  EXPECT_FALSE(bare.FindFacesIndexByFaces(faces, viaSolid));
  PArray<MbCurveEdge> edges(0, 1, false);
  edges.Add(box.edges[0]);
  SArray<MbEdgeFacesIndexes> records(0, 1);
  EXPECT_FALSE(bare.FindFacesIndexByEdges(edges, records));
  bare.FindEdgesForVertex(*box.vertices[0], edges);
  EXPECT_EQ(edges.Count(), 1u);
  PArray<MbFace> noFaces(0, 1, false);
  bare.FindFacesForVertex(*box.vertices[0], noFaces);
  EXPECT_EQ(noFaces.Count(), 0u);
  int f = 0, l = 0, e = 0;
  EXPECT_FALSE(bare.FindEdgeNumbers(*box.edges[0], f, l, e));
}
