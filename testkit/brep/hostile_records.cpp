#include "testkit/brep/hostile_records.h"

#include <cmath>
#include <functional>
#include <limits>

#include "platform/vw3doc/tape.h"
#include "testkit/brep/box.h"
#include "vw3surf/elementary/plane.h"
#include "vw3topo/topology/name.h"
#include "vw3topo/topology/vertex.h"

namespace testkit {

namespace {

using Fill = std::function<void(writer&)>;

// A reference back to the object at this index of the stream's table (0: the top object).
void BackRef(writer& w, uint32_t index) {
  const uint8_t bytes[] = {1, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                           static_cast<uint8_t>(index >> 16), static_cast<uint8_t>(index >> 24)};
  w.putln(bytes, sizeof bytes);
}

void ShellRecord(writer& w, uint32_t count, const Fill& faces) {
  w.BeginRecord("MbFaceShell");
  w << uint8_t(0) << count;
  faces(w);
  w.EndRecord();
}

// A face of the current layout: no name, not bounded.
void FaceRecord(writer& w, const Fill& surface, uint32_t count, const Fill& loops) {
  w.BeginRecord("MbFace");
  w << MbName() << uint8_t(0);
  surface(w);
  w << true << count;
  loops(w);
  w.EndRecord();
}

void LoopRecord(writer& w, int32_t count, const Fill& entries) {
  w.BeginRecord("MbLoop");
  w << count;
  entries(w);
  w.EndRecord();
}

void EdgeRecord(writer& w, const Fill& curve, const Fill& begin, const Fill& end) {
  w.BeginRecord("MbCurveEdge");
  w << MbName();
  curve(w);
  w << true;
  begin(w);
  end(w);
  w.EndRecord();
}

void VertexRecord(writer& w, double x, double y, double z) {
  w.BeginRecord("MbVertex");
  w << MbName() << x << y << z;
  w.EndRecord();
}

Fill Pointer(const TapeBase* obj) {
  return [obj](writer& w) { w.writeObjectPointer(obj); };
}

std::vector<uint8_t> Stream(const Fill& top) {
  writer w;
  top(w);
  return w.Bytes();
}

} // namespace

std::vector<HostileRecord> HostileTopologyRecords() {
  constexpr uint32_t kHuge = 0xFFFFFFFFu;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Box box;
  MbPlane plane;
  MbVertex vertex(MbCartPoint3D(1, 2, 3));
  MbFace* face = box.faces[0];
  MbLoop* loop = face->GetLoop(0);
  // Shared in the stream: written once, then referred back to.
  face->SetFlag(1);
  loop->SetFlag(1);
  plane.SetFlag(1);
  const Fill onePlaneFace = [&](writer& w) { FaceRecord(w, Pointer(&plane), 1, Pointer(loop)); };
  // A face on the plane whose one loop holds the edge the caller writes.
  const auto faceOfEdge = [&](const Fill& edge) {
    return [&plane, edge](writer& w) {
      FaceRecord(w, Pointer(&plane), 1, [&](writer& out) {
        LoopRecord(out, 1, [&](writer& entries) {
          edge(entries);
          entries << true;
        });
      });
    };
  };
  std::vector<HostileRecord> records;
  const auto add = [&](const char* name, uint32_t failure, unsigned faces, const Fill& top) {
    records.push_back(HostileRecord{name, Stream(top), failure, faces});
  };

  // Loops are owned: the second face to name one gets none.
  add("hostile-loop-in-two-faces", tapeBadObject, 2, [&](writer& w) {
    ShellRecord(w, 2, [&](writer& faces) {
      onePlaneFace(faces);
      onePlaneFace(faces);
    });
  });
  add("hostile-vertex-in-face-list", tapeBadObject, 1, [&](writer& w) {
    ShellRecord(w, 2, [&](writer& faces) {
      faces.writeObjectPointer(face);
      faces.writeObjectPointer(&vertex);
    });
  });
  add("hostile-same-face-twice", 0, 2, [&](writer& w) {
    ShellRecord(w, 2, [&](writer& faces) {
      faces.writeObjectPointer(face);
      faces.writeObjectPointer(face);
    });
  });
  add("hostile-face-without-surface", 0, 1, [&](writer& w) {
    ShellRecord(w, 1, [&](writer& faces) { FaceRecord(faces, Pointer(nullptr), 1, Pointer(loop)); });
  });
  add("hostile-huge-face-count", tapeBadCount, 0,
      [&](writer& w) { ShellRecord(w, kHuge, [&](writer& faces) { faces.writeObjectPointer(face); }); });
  add("hostile-face-count-beyond-the-bytes", tapeBadCount, 0,
      [&](writer& w) { ShellRecord(w, 1000, [&](writer& faces) { faces.writeObjectPointer(face); }); });
  add("hostile-huge-loop-count", tapeBadCount, 1, [&](writer& w) {
    ShellRecord(w, 1, [&](writer& faces) { FaceRecord(faces, Pointer(&plane), kHuge, Pointer(loop)); });
  });
  add("hostile-loop-count-beyond-the-bytes", tapeBadCount, 1, [&](writer& w) {
    ShellRecord(w, 1, [&](writer& faces) { FaceRecord(faces, Pointer(&plane), 1000, Pointer(loop)); });
  });
  add("hostile-edge-count-beyond-the-bytes", tapeBadCount, 1, [&](writer& w) {
    ShellRecord(w, 1, [&](writer& faces) {
      FaceRecord(faces, Pointer(&plane), 1, [&](writer& loops) {
        LoopRecord(loops, std::numeric_limits<int32_t>::max(), [&](writer& entries) {
          entries.writeObjectPointer(box.edges[0]);
          entries << true;
        });
      });
    });
  });
  // The curve slot of an edge holds a surface: the edge has no curve.
  add("hostile-edge-curve-is-a-surface", 0, 1, [&](writer& w) {
    ShellRecord(w, 1, faceOfEdge([&](writer& out) {
                  EdgeRecord(out, Pointer(&plane), Pointer(&vertex), Pointer(&vertex));
                }));
  });
  // Vertices at points that are no numbers: read at the origin, as damage.
  add("hostile-vertex-not-finite", tapeBadObject, 1, [&](writer& w) {
    ShellRecord(w, 1, faceOfEdge([&](writer& out) {
                  EdgeRecord(
                      out, Pointer(box.edges[0]->GetCurve()), [&](writer& v) { VertexRecord(v, nan, 0, 0); },
                      [&](writer& v) { VertexRecord(v, 0, inf, -inf); });
                }));
  });
  // A loop entry of an oriented edge whose edge is itself (the shell 0, the face 1, the plane 2,
  // the loop 3, the oriented edge 4): a cycle, and an entry of another class.
  add("hostile-oriented-edge-to-itself", tapeCycle, 1, [&](writer& w) {
    ShellRecord(w, 1, faceOfEdge([&](writer& out) {
                  out.BeginRecord("MbOrientedEdge");
                  BackRef(out, 4);
                  out << true;
                  out.EndRecord();
                }));
  });
  // A face whose surface slot holds a solid whose construction step and shell both refer back to
  // the shell being read (the top object): cycles through the step, and a surface of another class.
  add("hostile-creator-cycle", tapeCycle, 1, [&](writer& w) {
    ShellRecord(w, 1, [&](writer& faces) {
      FaceRecord(
          faces,
          [&](writer& s) {
            s.BeginRecord("MbSolid");
            s.BeginRecord("TopologyTestCreator");
            BackRef(s, 0);
            s << MbSNameMaker() << int32_t(0); // the maker, then the step's number
            s.EndRecord();
            BackRef(s, 0);
            s << uint32_t(0);
            s.EndRecord();
          },
          1, Pointer(loop));
    });
  });
  face->SetFlag(0);
  loop->SetFlag(0);
  plane.SetFlag(0);
  return records;
}

} // namespace testkit
