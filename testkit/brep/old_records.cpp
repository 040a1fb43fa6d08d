/*
 * Writes a solid's records field by field in the layouts of earlier stream versions. SolidBytesAt
 * checks the version and runs a Crafter, which descends from the solid to the vertices and picks
 * each layout by comparing the version with the constants. Objects below the solid pass through
 * Pointer, which keeps the table for back references, except surfaces and curves, which the writer
 * stores itself. Both take indices from one writer, so the order of writing matters.
 */
#include "testkit/brep/old_records.h"

#include <map>

#include "platform/vw3doc/tape.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/solid.h"

namespace testkit {

namespace {

// The first versions of the newer layouts (see the header).
constexpr int32_t kNameAtFront = 0x0580000C;
// Equal to kNameAtFront, but tested with <= where that one is tested with >=: at exactly
// 0x0580000C a name stands at the front and still has the 32-bit count.
constexpr int32_t kSmallIdList = 0x0580000C; // the general list up to this version, inclusive
constexpr int32_t kNameVersionByte = 0x0590004F;
constexpr int32_t kShellRecord = 0x05900017;

// Object pointer tags of the stream's framing.
constexpr uint8_t kNullTag = 0;
constexpr uint8_t kBackReference = 1;

class Crafter {
public:
  Crafter(writer& out, int32_t version) : w(out), v(version) {}

  void Solid(const MbSolid& solid) {
    w.BeginRecord("MbSolid");
    w << kNullTag; // no construction step
    const MbFaceShell* shell = solid.GetShell();
    if (v >= kShellRecord) {
      Shell(shell);
      w << solid.GetAttributes();
    } else {
      // Before kShellRecord the faces stand directly in the solid's record, without a shell or
      // attributes; a missing shell counts as zero faces.
      const unsigned count = shell != nullptr ? shell->GetFacesCount() : 0;
      w << static_cast<int32_t>(count);
      for (unsigned i = 0; i < count; ++i) Face(shell->GetFace(static_cast<int>(i)));
    }
    w.EndRecord();
  }

private:
  // A back reference when the object was written before; otherwise its record by body, which
  // takes the next index of the object table.
  template <class Body>
  void Pointer(const void* obj, const char* className, Body body) {
    if (obj == nullptr) {
      w << kNullTag;
      return;
    }
    const auto known = index.find(obj);
    if (known != index.end()) {
      w << kBackReference << known->second;
      return;
    }
    // Taken before BeginRecord and stored before the body runs, because the body registers further
    // objects. The writer's count is used, not the map's size, since surfaces and curves take
    // indices without entering the map.
    index[obj] = w.RegisteredCount();
    w.BeginRecord(className);
    body();
    w.EndRecord();
  }

  void Name(const MbName& name) {
    const MbVerIdArr& ids = name.Ids();
    if (v <= kSmallIdList) {
      w << static_cast<uint32_t>(ids.Count());
      for (unsigned int id : ids) w << static_cast<uint32_t>(id);
      return;
    }
    w << static_cast<unsigned char>(ids.Count());
    for (unsigned int id : ids) w << static_cast<uint32_t>(id);
    if (v >= kNameVersionByte) w << ids.GetVersion();
  }

  void Shell(const MbFaceShell* shell) {
    Pointer(shell, "MbFaceShell", [&] {
      w << static_cast<uint8_t>(0) << static_cast<uint32_t>(shell->GetFacesCount());
      for (unsigned i = 0; i < shell->GetFacesCount(); ++i) Face(shell->GetFace(static_cast<int>(i)));
    });
  }

  void Face(const MbFace* face) {
    Pointer(face, "MbFace", [&] {
      const bool front = v >= kNameAtFront;
      MbSurface* s = face->GetSurface();
      const MbSurface* written = s;
      uint8_t bounded = 0;
      // Only the layouts with the flag store a bounded surface by its basis.
      if (front && s != nullptr && s->IsA() == gt_CurveBoundedSurface && s->GetUseCount() < 2) {
        // A bounded surface with a use count of 2 or more skips this branch and is written whole,
        // with the flag at 0.
        bounded = 1;
        written = &s->GetSurface();
      }
      if (front) {
        Name(face->GetName());
        w << bounded;
      }
      // Flag 1 has the writer store a shared object once and refer back to it afterwards.
      if (written != nullptr) const_cast<MbSurface*>(written)->SetFlag(written->GetUseCount() > 1 ? 1 : 0);
      w.writeObjectPointer(written);
      w << face->IsSameSense() << static_cast<uint32_t>(face->GetLoopsCount());
      for (unsigned i = 0; i < face->GetLoopsCount(); ++i) Loop(face->GetLoop(static_cast<int>(i)));
      if (!front) Name(face->GetName());
    });
  }

  void Loop(const MbLoop* loop) {
    Pointer(loop, "MbLoop", [&] {
      w << static_cast<int32_t>(loop->GetEdgesCount());
      for (unsigned i = 0; i < loop->GetEdgesCount(); ++i) {
        const MbOrientedEdge* use = loop->GetOrientedEdge(static_cast<int>(i));
        // The oriented edge gets no record of its own. An edge used by two loops is a full record
        // the first time and a back reference the second.
        Edge(use->GetCurveEdge());
        w << use->GetOrientation();
      }
    });
  }

  void Edge(const MbCurveEdge* edge) {
    Pointer(edge, "MbCurveEdge", [&] {
      const bool front = v >= kNameAtFront;
      if (front) Name(edge->GetName());
      MbCurve3D* curve = edge->GetCurve();
      if (curve != nullptr) curve->SetFlag(curve->GetUseCount() > 1 ? 1 : 0);
      w.writeObjectPointer(curve);
      w << edge->GetSense();
      Vertex(edge->GetBegVertex());
      // On a closed edge with one vertex this is a back reference to the vertex just written.
      Vertex(edge->GetEndVertex());
      if (!front) Name(edge->GetName());
    });
  }

  void Vertex(const MbVertex* vertex) {
    Pointer(vertex, "MbVertex", [&] {
      const bool front = v >= kNameAtFront;
      if (front) Name(vertex->GetName());
      w << vertex->GetCartPoint();
      if (!front) Name(vertex->GetName());
    });
  }

  writer& w;
  const int32_t v;
  std::map<const void*, uint32_t> index;
};

} // namespace

// Gives no bytes for a version out of range or for a solid with a construction step, as Solid
// writes only a null step.
std::vector<uint8_t> SolidBytesAt(const MbSolid& solid, int32_t version) {
  if (version < oldestCraftedVersion || version > TAPE_CURRENT_VERSION || solid.GetCreator() != nullptr)
    return {};
  writer out(version);
  Crafter(out, version).Solid(solid);
  return out.Bytes();
}

} // namespace testkit
