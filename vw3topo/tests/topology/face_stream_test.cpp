// The stored records of faces and face shells: a whole box written and read back with its walk
// order, names, back pointers and counts; the layouts of the face at each version and the bounded
// flag; damaged and hostile records (huge counts, a loop shared by two faces, objects of wrong
// classes, missing surfaces, truncation, cycles), each read without a crash and used afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/brep/box.h"
#include "vw3curve/base/cube.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3topo/tests/topology/id_lists.h"

using testkit::Box;
using topotest::BodyOf;
using topotest::Failure;
using topotest::IdsOf;

namespace {

// Holds what a reader handed out by one use, given back at the end of the scope.
template <class T>
struct Held {
  T* item;
  explicit Held(T* p) : item(p) {
    if (item != nullptr) item->useCount++;
  }
  ~Held() {
    if (item != nullptr) item->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return item; }
};

std::vector<uint8_t> StreamOf(const TapeBase* obj) {
  writer w;
  w.writeObjectPointer(obj);
  EXPECT_EQ(Failure(w), 0u);
  return w.Bytes();
}

// Every collector and query of a shell, so that the address checker sees every item read.
void UseShell(const MbFaceShell& shell) {
  PArray<MbCurveEdge> edges(0, 1, false);
  PArray<MbVertex> vertices(0, 1, false);
  PArray<TopologicItem> items(0, 1, false);
  shell.GetItemsArray(vertices, edges);
  shell.GetTopologicItem(items);
  for (unsigned i = 0; i < edges.Count(); ++i) {
    EXPECT_EQ(shell.GetEdgeIndex(*edges[i]), static_cast<int>(i));
    MbCartPoint3D p;
    edges[i]->Point(0.5, p);
    edges[i]->IsBoundaryFace();
    edges[i]->IsPole();
  }
  for (unsigned i = 0; i < vertices.Count(); ++i)
    EXPECT_EQ(shell.GetVertexIndex(*vertices[i]), static_cast<int>(i));
  MbCube box;
  shell.CalculateGabarit(box);
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
    const MbFace* face = shell.GetFace(static_cast<int>(k));
    face->IsBoundaryFace();
    RPArray<MbCurveEdge> own;
    face->GetEdgesArray(own);
    const MbVertex probe(MbCartPoint3D(0.25, 0.5, 0.75));
    MbCartPoint3D p, q;
    probe.DistanceToFace(*face, p, q);
    double u = 0, v = 0;
    MbVector3D n;
    shell.Normal(static_cast<int>(k), u, v, n);
  }
  // Written back whole.
  writer w;
  w.writeObjectPointer(&shell);
  EXPECT_EQ(w.ErrorWord() & ~tapeNoFailureMask & ~tapeUnknownClass, 0u);
}

// A face record crafted field by field at a version: the name where the version puts it, the
// bounded flag from 0x0580000C on, then the surface, sense, count and loops.
template <class Loops>
void FaceRecord(writer& w, int32_t version, uint8_t bounded, const TapeBase* surface, bool sense,
                uint32_t count, Loops loops) {
  const bool atFront = version >= 0x0580000C;
  // The general form of the older versions; the current one as the name's own operator writes it.
  auto name = [&] {
    if (version == TAPE_CURRENT_VERSION) {
      MbName n;
      n.Ids().Add(31);
      n.Ids().Add(32);
      w << n;
    } else {
      w << uint32_t(2) << uint32_t(31) << uint32_t(32);
    }
  };
  w.BeginRecord("MbFace");
  if (atFront) {
    name();
    w << bounded;
  }
  w.writeObjectPointer(surface);
  w << sense << count;
  loops(w);
  if (!atFront) name();
  w.EndRecord();
}

} // namespace

TEST(FaceStream, ABoxRoundTripKeepsTheWalkTheNamesAndTheCounts) {
  Box box;
  for (int i = 0; i < 8; ++i) box.vertices[i]->SetName().Ids().Add(100 + i);
  for (int j = 0; j < 12; ++j) box.edges[j]->SetName().Ids().Add(200 + j);
  for (int k = 0; k < 6; ++k) box.faces[k]->SetName().Ids().Add(300 + k);
  box.faces[4]->Reverse();
  box.faces[4]->Reverse(); // the sense back, the loop back: the same box
  const std::vector<uint8_t> bytes = StreamOf(box.shell);
  reader r(bytes.data(), bytes.size());
  auto* read = dynamic_cast<MbFaceShell*>(r.readObjectPointer());
  ASSERT_NE(read, nullptr);
  Held<MbFaceShell> shell(read);
  EXPECT_EQ(Failure(r), 0u);
  ASSERT_EQ(shell->GetFacesCount(), 6u);
  EXPECT_TRUE(shell->IsClosed());
  PArray<MbCurveEdge> edges(0, 1, false);
  PArray<MbVertex> vertices(0, 1, false);
  shell->GetItemsArray(vertices, edges);
  ASSERT_EQ(edges.Count(), 12u);
  ASSERT_EQ(vertices.Count(), 8u);
  for (int j = 0; j < 12; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(IdsOf(edges[j]->GetName().Ids()), (std::vector<unsigned int>{200u + j}));
    EXPECT_EQ(edges[j]->GetUseCount(), 2);
    EXPECT_TRUE(edges[j]->GetBegVertex()->GetCartPoint() == box.edges[j]->GetBegVertex()->GetCartPoint());
    // Plus face and minus face by their positions in the shell.
    for (bool plus : {true, false}) {
      const MbFace* side = plus ? edges[j]->GetFacePlus() : edges[j]->GetFaceMinus();
      const MbFace* was = plus ? box.edges[j]->GetFacePlus() : box.edges[j]->GetFaceMinus();
      int at = -1, wasAt = -1;
      for (int k = 0; k < 6; ++k) {
        if (shell->GetFace(k) == side) at = k;
        if (box.faces[k] == was) wasAt = k;
      }
      EXPECT_EQ(at, wasAt);
      EXPECT_GE(at, 0);
    }
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(IdsOf(vertices[i]->GetName().Ids()),
              (std::vector<unsigned int>{100u + testkit::kBoxVertexOrder[i]}));
    EXPECT_EQ(vertices[i]->GetUseCount(), 3);
  }
  for (int k = 0; k < 6; ++k) {
    const MbFace* face = shell->GetFace(k);
    EXPECT_EQ(IdsOf(face->GetName().Ids()), (std::vector<unsigned int>{300u + k}));
    EXPECT_EQ(face->GetUseCount(), 1);
    ASSERT_NE(face->GetSurface(), nullptr);
    EXPECT_EQ(face->GetSurface()->GetUseCount(), 1);
    EXPECT_TRUE(face->IsSame(*box.faces[k]));
    EXPECT_TRUE(face->IsChanged());
  }
  // Written again, the bytes are the same (before the boxes of the surfaces are cached).
  const std::vector<uint8_t> again = StreamOf(shell.item);
  ASSERT_EQ(again.size(), bytes.size());
  size_t firstDiff = 0;
  while (firstDiff < bytes.size() && again[firstDiff] == bytes[firstDiff]) ++firstDiff;
  EXPECT_EQ(firstDiff, bytes.size());
  UseShell(*shell.item);
}

TEST(FaceStream, TheLayoutOfEachVersion) {
  // Below 0x0580000C no bounded flag and the name at the end; from 0x0580000C on the flag and the
  // name at the front. A sentinel after the record shows that exactly its bytes were read.
  for (int32_t version : {0x0580000B, 0x0580000C}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    writer w(version);
    FaceRecord(w, version, 0, nullptr, false, 0, [](writer&) {});
    w << uint32_t(0xC0FFEE);
    const std::vector<uint8_t> bytes = w.Bytes();
    reader r(bytes.data(), bytes.size());
    ASSERT_EQ(r.Version(), version);
    auto* face = dynamic_cast<MbFace*>(r.readObjectPointer());
    ASSERT_NE(face, nullptr);
    Held<MbFace> hold(face);
    uint32_t sentinel = 0;
    r >> sentinel;
    EXPECT_EQ(sentinel, 0xC0FFEEu);
    EXPECT_EQ(Failure(r), 0u);
    EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u);
    EXPECT_FALSE(face->IsSameSense());
    EXPECT_EQ(face->GetSurface(), nullptr);
    EXPECT_EQ(IdsOf(face->GetName().Ids()), (std::vector<unsigned int>{31, 32}));
  }
}

namespace {

// A triangle contour of the parameter plane.
MbContour* Triangle() {
  auto* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  c->AddSegment(new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(0, 1)));
  c->AddSegment(new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(0, 0)));
  c->SetClosed(true);
  return c;
}

} // namespace

TEST(FaceStream, TheBoundedFlag) {
  for (bool sharedElsewhere : {false, true}) {
    SCOPED_TRACE(sharedElsewhere);
    auto* basis = new MbPlane();
    PArray<MbContour> contours(1, 1, false);
    contours.Add(Triangle());
    auto* bounded = new MbCurveBoundedSurface(*basis, contours, true);
    Held<MbCurveBoundedSurface> other(sharedElsewhere ? bounded : nullptr);
    MbFace face(*bounded, true);
    writer w;
    MbFace::Write(w, &face);
    const std::vector<uint8_t> body = BodyOf(w);
    // After the name (an empty list of the current form: one count), the flag.
    writer nameOnly;
    nameOnly << MbName();
    const size_t flagAt = BodyOf(nameOnly).size();
    ASSERT_GT(body.size(), flagAt);
    EXPECT_EQ(body[flagAt], sharedElsewhere ? 0 : 1);
    reader r(body.data(), body.size(), TAPE_CURRENT_VERSION);
    MbFace back{TapeInit()};
    MbFace::Read(r, &back);
    EXPECT_EQ(Failure(r), 0u);
    ASSERT_NE(back.GetSurface(), nullptr);
    // Held only by the face, the basis is stored and kept (the bounded surface is rebuilt from the
    // loops once they give their contours); shared, the bounded surface is stored whole.
    EXPECT_EQ(back.GetSurface()->IsA(), sharedElsewhere ? gt_CurveBoundedSurface : gt_Plane);
    EXPECT_EQ(back.GetSurface()->GetUseCount(), 1);
    EXPECT_TRUE(back.GetSurface()->GetSurface().IsSame(*basis));
  }
}

TEST(FaceStream, AFailureAfterTheLoopsKeepsTheReadSurface) {
  // Two loops promised, one there: the read fails after the loops, with the flag set.
  MbPlane plane;
  Box box;
  writer w;
  FaceRecord(w, TAPE_CURRENT_VERSION, 1, &plane, true, 2,
             [&](writer& out) { out.writeObjectPointer(box.faces[0]->GetLoop(0)); });
  std::vector<uint8_t> bytes = w.Bytes();
  reader r(bytes.data(), bytes.size());
  auto* face = dynamic_cast<MbFace*>(r.readObjectPointer());
  ASSERT_NE(face, nullptr);
  Held<MbFace> hold(face);
  EXPECT_NE(Failure(r), 0u);
  ASSERT_NE(face->GetSurface(), nullptr);
  EXPECT_EQ(face->GetSurface()->IsA(), gt_Plane);
  EXPECT_EQ(face->GetLoopsCount(), 1u);
  EXPECT_EQ(face->GetLoop(0)->GetEdgesCount(), 4u);
  EXPECT_EQ(face->GetLoop(0)->GetOrientedEdge(0)->GetCurveEdge()->GetFacePlus(), face);
}

TEST(FaceStream, HostileFaceRecords) {
  MbPlane plane;
  MbVertex vertex(MbCartPoint3D(1, 2, 3));
  Box box;
  MbLoop* loop = box.faces[0]->GetLoop(0);
  const struct {
    const char* what;
    const TapeBase* surface;
    uint32_t count;
    std::vector<const TapeBase*> loops;
    bool hasSurface;
    unsigned loopsRead;
    uint32_t failure; // 0: none
  } cases[] = {
      {"a huge count", &plane, 0xFFFFFFFFu, {loop}, true, 0, tapeBadCount},
      {"a count beyond the bytes", &plane, 1000, {loop, loop}, true, 0, tapeBadCount},
      {"a surface of another class", &vertex, 1, {loop}, false, 1, 0},
      {"a missing surface", nullptr, 1, {loop}, false, 1, 0},
      {"a loop of another class dropped silently", &plane, 2, {&vertex, loop}, true, 1, 0},
      {"a null loop dropped silently", &plane, 2, {nullptr, loop}, true, 1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    writer w;
    FaceRecord(w, TAPE_CURRENT_VERSION, 0, k.surface, true, k.count, [&](writer& out) {
      for (const TapeBase* l : k.loops) out.writeObjectPointer(l);
    });
    const std::vector<uint8_t> bytes = w.Bytes();
    reader r(bytes.data(), bytes.size());
    auto* face = dynamic_cast<MbFace*>(r.readObjectPointer());
    ASSERT_NE(face, nullptr);
    MbFaceShell shell(*face); // a face without surface keeps its place and is used like any other
    EXPECT_EQ(face->GetSurface() != nullptr, k.hasSurface);
    EXPECT_EQ(face->GetLoopsCount(), k.loopsRead);
    if (k.failure == 0) {
      EXPECT_EQ(Failure(r), 0u);
    } else {
      EXPECT_NE(Failure(r) & k.failure, 0u);
    }
    UseShell(shell);
  }
}

TEST(FaceStream, ALoopSharedByTwoFacesHasOneOwner) {
  // The stream holds one loop object referred to by two faces, or twice by one face: loops are
  // owned, so the second reference is refused (tapeBadObject) rather than deleted twice.
  MbPlane plane;
  Box box;
  MbLoop* loop = box.faces[0]->GetLoop(0);
  for (bool twiceInOne : {false, true}) {
    SCOPED_TRACE(twiceInOne);
    loop->SetFlag(1); // shared in the stream: written once, referred back to
    writer w;
    w.BeginRecord("MbFaceShell");
    w << uint8_t(0) << uint32_t(twiceInOne ? 1 : 2);
    for (int f = 0; f < (twiceInOne ? 1 : 2); ++f)
      FaceRecord(w, TAPE_CURRENT_VERSION, 0, &plane, true, twiceInOne ? 2 : 1, [&](writer& out) {
        out.writeObjectPointer(loop);
        if (twiceInOne) out.writeObjectPointer(loop);
      });
    w.EndRecord();
    loop->SetFlag(0);
    const std::vector<uint8_t> bytes = w.Bytes();
    reader r(bytes.data(), bytes.size());
    auto* read = dynamic_cast<MbFaceShell*>(r.readObjectPointer());
    ASSERT_NE(read, nullptr);
    Held<MbFaceShell> shell(read);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    ASSERT_EQ(shell->GetFacesCount(), twiceInOne ? 1u : 2u);
    const MbFace* owner = shell->GetFace(0);
    EXPECT_EQ(owner->GetLoopsCount(), 1u);
    if (!twiceInOne) {
      EXPECT_EQ(shell->GetFace(1)->GetLoopsCount(), 0u);
    }
    EXPECT_EQ(owner->GetLoop(0)->GetOrientedEdge(0)->GetCurveEdge()->GetFacePlus(), owner);
    UseShell(*shell.item);
  }
}

TEST(FaceStream, HostileShellRecords) {
  Box box;
  MbVertex vertex(MbCartPoint3D(1, 2, 3));
  const struct {
    const char* what;
    uint32_t count;
    std::vector<const TapeBase*> faces;
    unsigned facesRead;
    uint32_t failure;
  } cases[] = {
      {"two faces", 2, {box.faces[0], box.faces[1]}, 2, 0},
      {"a face list holding a vertex", 2, {box.faces[0], &vertex}, 1, tapeBadObject},
      {"a missing face", 3, {box.faces[0], nullptr, box.faces[1]}, 2, tapeBadObject},
      {"a huge count", 0xFFFFFFFFu, {box.faces[0]}, 0, tapeBadCount},
      {"a count beyond the faces there", 3, {box.faces[0]}, 1, tapeTruncated},
      {"the same face twice", 2, {box.faces[2], box.faces[2]}, 2, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (const MbFace* f : box.faces) const_cast<MbFace*>(f)->SetFlag(1);
    writer w;
    w.BeginRecord("MbFaceShell");
    w << uint8_t(1) << k.count; // an owning byte of 1 is ignored
    for (const TapeBase* f : k.faces) w.writeObjectPointer(f);
    w.EndRecord();
    const std::vector<uint8_t> bytes = w.Bytes();
    reader r(bytes.data(), bytes.size());
    auto* read = dynamic_cast<MbFaceShell*>(r.readObjectPointer());
    ASSERT_NE(read, nullptr);
    Held<MbFaceShell> shell(read);
    EXPECT_EQ(shell->GetFacesCount(), k.facesRead);
    if (k.failure == 0) {
      EXPECT_EQ(Failure(r), 0u);
    } else {
      EXPECT_NE(r.ErrorWord() & k.failure, 0u);
    }
    if (k.facesRead == 2 && k.faces[0] == k.faces[1]) {
      EXPECT_EQ(shell->GetFace(0)->GetUseCount(), 2);
    }
    UseShell(*shell.item);
  }
}

TEST(FaceStream, TruncatedAndCyclicShells) {
  Box box;
  const std::vector<uint8_t> whole = StreamOf(box.shell);
  // Every cut of the stream reads without a crash and gives a usable shell or none.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    reader r(whole.data(), cut);
    TapeBase* got = r.readObjectPointer();
    auto* shell = dynamic_cast<MbFaceShell*>(got);
    if (shell == nullptr) {
      r.Discard(got);
      continue;
    }
    Held<MbFaceShell> hold(shell);
    EXPECT_NE(Failure(r), 0u);
    UseShell(*shell);
  }
  // A face whose surface slot refers back to the shell being read: null, tapeCycle.
  writer w;
  w.BeginRecord("MbFaceShell");
  w << uint8_t(0) << uint32_t(1);
  w.BeginRecord("MbFace");
  w << MbName() << uint8_t(0);
  const uint8_t backToTheShell[] = {1, 0, 0, 0, 0};
  w.putln(backToTheShell, sizeof backToTheShell);
  w << true << uint32_t(0);
  w.EndRecord();
  w.EndRecord();
  const std::vector<uint8_t> bytes = w.Bytes();
  reader r(bytes.data(), bytes.size());
  auto* read = dynamic_cast<MbFaceShell*>(r.readObjectPointer());
  ASSERT_NE(read, nullptr);
  Held<MbFaceShell> shell(read);
  EXPECT_NE(r.ErrorWord() & tapeCycle, 0u);
  ASSERT_EQ(shell->GetFacesCount(), 1u);
  EXPECT_EQ(shell->GetFace(0)->GetSurface(), nullptr);
  UseShell(*shell.item);
}
