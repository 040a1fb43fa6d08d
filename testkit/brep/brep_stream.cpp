/*
 * Writes a solid to bytes, reads one back, and lists where two shells differ. SolidBytes and
 * ReadSolid are the two halves of the round trip; CompareWalks then goes through the faces with
 * their loops, the edges and the vertices of both shells. It pairs objects by their position in
 * the walk, so a changed order shows up as differences.
 */
#include "testkit/brep/brep_stream.h"

#include <cstring>

#include "platform/vw3doc/tape.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/solid.h"

namespace testkit {

namespace {

// Compares the stored bytes, not the numbers: 0.0 and -0.0 differ here, while two NaNs of the same
// bits agree.
bool SameBits(const MbCartPoint3D& a, const MbCartPoint3D& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Point(const MbCartPoint3D& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Adds a line only on a difference. A bool goes through std::to_string as an int, so a flipped
// sense reads "face 0 sense: 1 / 0".
template <class T>
void Differ(std::vector<std::string>& out, const std::string& what, const T& a, const T& b) {
  if (!(a == b)) out.push_back(what + ": " + std::to_string(a) + " / " + std::to_string(b));
}

int BasisClass(const MbFace& f) {
  return f.GetSurface() == nullptr ? -1 : f.GetSurface()->GetSurface().IsA();
}

} // namespace

std::vector<uint8_t> SolidBytes(const MbSolid& solid) {
  writer out;
  out.writeObjectPointer(&solid);
  return out.Bytes();
}

MbSolid* ReadSolid(const std::vector<uint8_t>& bytes, uint32_t& failure) {
  reader in(bytes.data(), bytes.size());
  TapeBase* top = in.readObjectPointer();
  // Set before the class check, so that the caller has the error word also when null comes back.
  failure = in.ErrorWord() & ~tapeNoFailureMask;
  auto* solid = dynamic_cast<MbSolid*>(top);
  // A null top lands here too, as dynamic_cast of null gives null; a top of another class goes
  // back to the reader to discard.
  if (solid == nullptr) {
    in.Discard(top);
    return nullptr;
  }
  ++solid->useCount;
  return solid;
}

std::vector<std::string> CompareWalks(const MbFaceShell& a, const MbFaceShell& b) {
  std::vector<std::string> out;
  Differ(out, "faces", a.GetFacesCount(), b.GetFacesCount());
  // Stops at the shorter count: with 6 and 5 faces the count line is already out and faces 0 to 4
  // are still compared.
  for (unsigned i = 0; i < a.GetFacesCount() && i < b.GetFacesCount(); ++i) {
    const MbFace& fa = *a.GetFace(static_cast<int>(i));
    const MbFace& fb = *b.GetFace(static_cast<int>(i));
    const std::string at = "face " + std::to_string(i);
    Differ(out, at + " sense", fa.IsSameSense(), fb.IsSameSense());
    Differ(out, at + " surface class", BasisClass(fa), BasisClass(fb));
    Differ(out, at + " main name", fa.GetName().GetMainName(), fb.GetName().GetMainName());
    Differ(out, at + " loops", fa.GetLoopsCount(), fb.GetLoopsCount());
    for (unsigned j = 0; j < fa.GetLoopsCount() && j < fb.GetLoopsCount(); ++j) {
      const MbLoop& la = *fa.GetLoop(static_cast<int>(j));
      const MbLoop& lb = *fb.GetLoop(static_cast<int>(j));
      const std::string loop = at + " loop " + std::to_string(j);
      Differ(out, loop + " edges", la.GetEdgesCount(), lb.GetEdgesCount());
      for (unsigned k = 0; k < la.GetEdgesCount() && k < lb.GetEdgesCount(); ++k)
        Differ(out, loop + " edge " + std::to_string(k) + " orientation",
               la.GetOrientedEdge(static_cast<int>(k))->GetOrientation(),
               lb.GetOrientedEdge(static_cast<int>(k))->GetOrientation());
    }
  }
  PArray<MbCurveEdge> ea(0, 1, false), eb(0, 1, false);
  a.GetEdgesArray(ea);
  b.GetEdgesArray(eb);
  Differ(out, "edges", ea.Count(), eb.Count());
  for (unsigned i = 0; i < ea.Count() && i < eb.Count(); ++i) {
    const MbCurveEdge& x = *ea[i];
    const MbCurveEdge& y = *eb[i];
    const std::string at = "edge " + std::to_string(i);
    // Two missing curves agree and add no line; either way the rest of this edge is skipped, since
    // class and points need a curve on both sides.
    if (x.GetCurve() == nullptr || y.GetCurve() == nullptr) {
      Differ(out, at + " has a curve", x.GetCurve() != nullptr, y.GetCurve() != nullptr);
      continue;
    }
    Differ(out, at + " curve class", x.GetCurve()->IsA(), y.GetCurve()->IsA());
    Differ(out, at + " sense", x.GetSense(), y.GetSense());
    Differ(out, at + " main name", x.GetName().GetMainName(), y.GetName().GetMainName());
    // The middle is taken too, so that curves sharing both ends but apart at the middle are told
    // apart.
    for (double w : {0.0, 0.5, 1.0}) {
      MbCartPoint3D p, q;
      x.Point(w, p);
      y.Point(w, q);
      if (!SameBits(p, q))
        out.push_back(at + " point at " + std::to_string(w) + ": " + Point(p) + " / " + Point(q));
    }
  }
  PArray<MbVertex> va(0, 1, false), vb(0, 1, false);
  a.GetVerticesArray(va);
  b.GetVerticesArray(vb);
  Differ(out, "vertices", va.Count(), vb.Count());
  for (unsigned i = 0; i < va.Count() && i < vb.Count(); ++i) {
    const std::string at = "vertex " + std::to_string(i);
    Differ(out, at + " main name", va[i]->GetName().GetMainName(), vb[i]->GetName().GetMainName());
    if (!SameBits(va[i]->GetCartPoint(), vb[i]->GetCartPoint()))
      out.push_back(at + ": " + Point(va[i]->GetCartPoint()) + " / " + Point(vb[i]->GetCartPoint()));
  }
  return out;
}

} // namespace testkit
