// MbFaceShell: connected pieces, the faces and edges at a vertex, and the translation of edges and
// faces into positions and back.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vw3topo/topology/face_shell.h"

namespace {

constexpr uint16_t kComponentDelta = 2;
constexpr uint16_t kEdgesDelta = 20;

// The first position of each face of the array.
std::unordered_map<const MbFace*, int> FacePositions(const RPArray<MbFace>& faces) {
  std::unordered_map<const MbFace*, int> at;
  at.reserve(faces.Count());
  // emplace leaves an existing key alone, so a face listed twice keeps its lower position.
  for (unsigned i = 0; i < faces.Count(); ++i) at.emplace(faces[i], static_cast<int>(i));
  return at;
}

int PositionOf(const std::unordered_map<const MbFace*, int>& at, const MbFace* face) {
  if (face == nullptr) return -1;
  auto found = at.find(face);
  return found == at.end() ? -1 : found->second;
}

} // namespace

// Counts connected pieces by flooding from one face at a time across shared edges. Face labels
// serve as visited marks, so labels set earlier are lost and the listed faces end at 0. With
// pieces of three and two faces, total goes to 3, then 5, and the result is 2.
int MbFaceShell::GetShellCount() const {
  const unsigned n = faces.Count();
  if (n == 0) return 0;
  for (const MbFace* face : faces) face->SetLabel(0);
  PArray<MbFace> component(n, kComponentDelta, false);
  // The neighbours are marked with label 1 as they are appended, so that a face enters once.
  auto grow = [&]() {
    // component is queue and result at once: Count is read again on each pass, so faces appended
    // during the walk are visited by the same loop.
    for (unsigned c = 0; c < component.Count(); ++c) {
      const MbFace* face = component[c];
      face->SetLabel(1);
      const int loopCount = static_cast<int>(face->GetLoopsCount());
      for (int j = 0; j < loopCount; ++j) {
        const MbLoop* loop = face->GetLoop(j);
        if (loop == nullptr) continue;
        const int edgeCount = static_cast<int>(loop->GetEdgesCount());
        for (int k = 0; k < edgeCount; ++k) {
          const MbOrientedEdge* use = loop->GetOrientedEdge(k);
          const MbCurveEdge* edge = use != nullptr ? use->GetCurveEdge() : nullptr;
          if (edge == nullptr) continue;
          // This list names the face across the edge. An edge with the same face on both sides
          // yields that face itself, rejected by its label 1.
          for (MbFace* neighbour : {edge->GetFacePlus() == face ? edge->GetFaceMinus() : nullptr,
                                    edge->GetFaceMinus() == face ? edge->GetFacePlus() : nullptr}) {
            if (neighbour == nullptr || neighbour->GetLabel() == 1) continue;
            neighbour->SetLabel(1);
            component.Add(neighbour);
          }
        }
      }
    }
  };
  component.Add(faces[0]);
  grow();
  unsigned total = component.Count();
  int count = 0;
  unsigned next = 0;
  for (;;) {
    ++count;
    if (total >= n) break;
    component.Flush(noDelete);
    while (next < n && faces[next]->GetLabel() != 0) ++next;
    if (next == n) break;
    component.Add(faces[next]);
    grow();
    total += component.Count();
  }
  for (const MbFace* face : faces) face->SetLabel(0);
  return count;
}

// True needs both sides found. On false one output may still hold a position and the other -1, as
// for an edge on the open border of a shell.
bool MbFaceShell::FindFacesIndexByEdge(const MbCurveEdge& edge, int& plus, int& minus) const {
  plus = minus = -1;
  const MbFace* p = edge.GetFacePlus();
  const MbFace* m = edge.GetFaceMinus();
  for (unsigned i = 0; i < faces.Count(); ++i) {
    if (plus < 0 && faces[i] == p) plus = static_cast<int>(i);
    if (minus < 0 && faces[i] == m) minus = static_cast<int>(i);
    if (plus >= 0 && minus >= 0) return true;
  }
  return false;
}

// Changes its input as well: repeats are detached from it. Edges that are null, not in this shell,
// or without a listed face on either side stay in input but give no record.
bool MbFaceShell::FindFacesIndexByEdges(PArray<MbCurveEdge>& input,
                                        SArray<MbEdgeFacesIndexes>& indexes) const {
  // Repeated pointers out, the earliest kept, from the last entry to the first.
  {
    std::unordered_map<const MbCurveEdge*, unsigned> first;
    first.reserve(input.Count());
    for (unsigned i = 0; i < input.Count(); ++i) first.emplace(input[i], i);
    // Going backwards keeps the positions stored in first valid, because a removal moves only
    // entries already examined. For A, B, A the entry at 2 is detached, since A is first at 0.
    for (unsigned i = input.Count(); i-- > 0;)
      if (first[input[i]] != i) input.DetachInd(i);
  }
  PArray<MbCurveEdge> edges(0, kEdgesDelta, false);
  GetEdgesArray(edges);
  std::unordered_map<const MbCurveEdge*, int> edgeAt;
  edgeAt.reserve(edges.Count());
  for (unsigned i = 0; i < edges.Count(); ++i) edgeAt.emplace(edges[i], static_cast<int>(i));
  const auto faceAt = FacePositions(faces);
  int appended = 0;
  for (const MbCurveEdge* edge : input) {
    if (edge == nullptr) continue;
    auto found = edgeAt.find(edge);
    if (found == edgeAt.end()) continue;
    const int plus = PositionOf(faceAt, edge->GetFacePlus());
    const int minus = PositionOf(faceAt, edge->GetFaceMinus());
    if (plus < 0 || minus < 0) continue;
    MbEdgeFacesIndexes record;
    record.edgeIndex = found->second;
    record.plusIndex = plus;
    record.minusIndex = minus;
    indexes.Add(record);
    ++appended;
  }
  // Records present before the call are sorted along with the new ones, while the result tells
  // only whether this call appended some.
  if (indexes.Count() > 1)
    std::sort(
        &indexes[0], &indexes[0] + indexes.Count(),
        [](const MbEdgeFacesIndexes& a, const MbEdgeFacesIndexes& b) { return a.edgeIndex < b.edgeIndex; });
  return appended > 0;
}

// Turns records back into edges. The stored edge position is used while the edge there still has
// the stored faces; otherwise the face pair decides, so a record can survive a changed edge
// numbering but not a changed face numbering.
bool MbFaceShell::FindEdgesByFacesIndex(const SArray<MbEdgeFacesIndexes>& records,
                                        PArray<MbCurveEdge>& out) const {
  PArray<MbCurveEdge> edges(0, kEdgesDelta, false);
  GetEdgesArray(edges);
  const auto faceAt = FacePositions(faces);
  const unsigned n = edges.Count();
  std::vector<int> plusAt(n), minusAt(n);
  // The edges between each pair of faces, in list order, so that the fallback looks at those only.
  std::unordered_map<uint64_t, std::vector<unsigned>> byPair;
  // The casts to 32 bits keep -1 in its own half: 1 and -1 give 0x00000001FFFFFFFF. Without them a
  // negative minus would overwrite the bits of plus.
  auto pairKey = [](int plus, int minus) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(plus)) << 32) | static_cast<uint32_t>(minus);
  };
  for (unsigned i = 0; i < n; ++i) {
    plusAt[i] = PositionOf(faceAt, edges[i]->GetFacePlus());
    minusAt[i] = PositionOf(faceAt, edges[i]->GetFaceMinus());
    byPair[pairKey(plusAt[i], minusAt[i])].push_back(i);
  }
  // Seeded with the edges already in out, so neither those nor an edge found for an earlier record
  // is appended again.
  std::unordered_set<const MbCurveEdge*> taken(out.begin(), out.end());
  auto append = [&](MbCurveEdge* edge) {
    out.Add(edge);
    taken.insert(edge);
  };
  std::unordered_map<uint64_t, unsigned> asked; // records per face pair, counted on first need
  for (unsigned r = 0; r < records.Count(); ++r) {
    const MbEdgeFacesIndexes& record = records[r];
    const int at = record.edgeIndex;
    if (at >= 0 && static_cast<unsigned>(at) < n && plusAt[at] == record.plusIndex &&
        minusAt[at] == record.minusIndex && taken.count(edges[at]) == 0) {
      append(edges[at]);
      continue;
    }
    // Otherwise the whole list is looked through: k counts the edges between the stored faces
    // (taken ones too), and the last of them not taken yet is the candidate.
    auto between = byPair.find(pairKey(record.plusIndex, record.minusIndex));
    if (between == byPair.end()) continue;
    const std::vector<unsigned>& list = between->second;
    MbCurveEdge* candidate = nullptr;
    unsigned k = 0;
    for (unsigned i : list) {
      ++k;
      if (taken.count(edges[i]) == 0) candidate = edges[i];
    }
    if (candidate == nullptr) continue;
    if (k == 1) {
      append(candidate);
      continue;
    }
    const uint64_t key = pairKey(record.plusIndex, record.minusIndex);
    auto counted = asked.find(key);
    if (counted == asked.end()) {
      unsigned same = 0;
      for (unsigned q = 0; q < records.Count(); ++q)
        if (records[q].plusIndex == record.plusIndex && records[q].minusIndex == record.minusIndex) ++same;
      counted = asked.emplace(key, same).first;
    }
    // Several edges between the same faces are handed out only when exactly as many records ask
    // for that pair. With edges at 4 and 7 and two records that miss by position, the first takes
    // 7 and the second 4; a lone record would be ambiguous and adds nothing.
    if (counted->second == k) append(candidate);
  }
  return out.Count() != 0;
}

// Positions come out ascending, not in input order, and a face given twice gives its position
// twice.
bool MbFaceShell::FindFacesIndexByFaces(PArray<MbFace>& input, SArray<int>& indexes) const {
  const auto faceAt = FacePositions(faces);
  for (const MbFace* face : input) {
    const int at = PositionOf(faceAt, face);
    if (at >= 0) indexes.Add(at);
  }
  if (indexes.Count() > 1) std::sort(&indexes[0], &indexes[0] + indexes.Count());
  return indexes.Count() != 0;
}

bool MbFaceShell::FindFacesByFacesIndex(SArray<int>& indexes, PArray<MbFace>& out) const {
  for (unsigned i = 0; i < indexes.Count(); ++i)
    if (MbFace* face = GetFace(indexes[i])) out.Add(face);
  return out.Count() != 0;
}

void MbFaceShell::FindEdgesForVertex(const MbVertex& vertex, PArray<MbCurveEdge>& out) const {
  PArray<MbCurveEdge> edges(0, kEdgesDelta, false);
  GetEdgesArray(edges); // the labelled walk: every edge label ends at 0
  // Both ends are tested in one condition so that a closed edge, starting and ending at the
  // vertex, is added once.
  for (MbCurveEdge* edge : edges)
    if (edge->GetBegVertex() == &vertex || edge->GetEndVertex() == &vertex) out.Add(edge);
}

void MbFaceShell::FindFacesForVertex(const MbVertex& vertex, PArray<MbFace>& out) const {
  for (MbFace* face : faces)
    if (face->IsVertexOn(&vertex, nullptr, nullptr)) out.Add(face);
}

// Finds the first use of the edge by face, then loop, then position, so an edge shared by faces 1
// and 4 is reported at face 1. The outputs stay untouched on false. Null loops and entries are
// skipped but keep their number.
bool MbFaceShell::FindEdgeNumbers(const MbCurveEdge& target, int& faceIndex, int& loopIndex,
                                  int& edgeIndex) const {
  for (unsigned i = 0; i < faces.Count(); ++i) {
    const MbFace* face = faces[i];
    const int loopCount = static_cast<int>(face->GetLoopsCount());
    for (int j = 0; j < loopCount; ++j) {
      const MbLoop* loop = face->GetLoop(j);
      if (loop == nullptr) continue;
      const int edgeCount = static_cast<int>(loop->GetEdgesCount());
      for (int k = 0; k < edgeCount; ++k) {
        const MbOrientedEdge* use = loop->GetOrientedEdge(k);
        if (use != nullptr && use->GetCurveEdge() == &target) {
          faceIndex = static_cast<int>(i);
          loopIndex = j;
          edgeIndex = k;
          return true;
        }
      }
    }
  }
  return false;
}
