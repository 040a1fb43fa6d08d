// Reads any bytes as a stored body: one face shell, wrapped as the viewer wraps it in a solid
// without a construction step, and used as a host would with bounded effort: the walk of its
// vertices, edges and faces, the boxes, one face grid, a few point classifications and the hidden
// lines from (1, 1, 1). Nothing may crash, hang or leak; what was read must write again, and that
// stream must read back to a shell of the same counts that writes the same bytes, before the use
// and after it; a second use must not change what the shell writes.
#include "vw3topo/fuzz/body_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"
#include "vw3topo/topology/vertex.h"

namespace {

// Beyond these sizes the body is only walked and written: the grid and the hidden lines of a large
// body are the benchmarks' business, not the fuzzer's.
constexpr unsigned kMaxFacesForViews = 12;
constexpr unsigned kMaxEdgesForViews = 40;

std::vector<uint8_t> Bytes(const MbFaceShell& shell) {
  writer out;
  out.writeObjectPointer(&shell);
  return out.Bytes();
}

// The shell of the top object of the bytes, counted once, or null (the rest discarded).
MbFaceShell* ReadShell(const uint8_t* data, size_t size) {
  reader in(data, size);
  TapeBase* top = in.readObjectPointer();
  MbFaceShell* shell = dynamic_cast<MbFaceShell*>(top);
  if (shell == nullptr) {
    in.Discard(top);
    return nullptr;
  }
  ++shell->useCount;
  return shell;
}

void Use(MbSolid& solid) {
  PArray<MbVertex> vertices(0, 1, false);
  PArray<MbCurveEdge> edges(0, 1, false);
  PArray<MbFace> faces(0, 1, false);
  solid.GetVerticesArray(vertices);
  solid.GetEdgesArray(edges);
  solid.GetFacesArray(faces);
  MbCube box;
  solid.CalculateGabarit(box);
  if (faces.Count() > kMaxFacesForViews || edges.Count() > kMaxEdgesForViews) return;
  if (faces.Count() != 0 && faces[0] != nullptr) {
    MbGrid grid;
    faces[0]->CalculateGrid(0.01, grt_PointsNormals, true, grid);
  }
  if (!box.IsEmpty()) {
    const MbCartPoint3D c((box.pmin.x + box.pmax.x) / 2, (box.pmin.y + box.pmax.y) / 2,
                          (box.pmin.z + box.pmax.z) / 2);
    solid.PointClassification(c);
    solid.PointClassification(box.pmin);
    solid.PointClassification(MbCartPoint3D(box.pmax.x + 1, box.pmax.y, box.pmax.z));
  }
  const MbVector3D z(1, 1, 1);
  const MbPlacement3D view(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
  PArray<MbPolygon3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
  CalculateHiddenLines(solid, view, 0, 0.01, v, h, sv, sh);
}

// Null when the shell writes, the stream reads back to as many faces, and that writes the same
// bytes again; otherwise what failed.
const char* CheckRoundTrip(const MbFaceShell& shell, const std::vector<uint8_t>& bytes) {
  MbFaceShell* back = ReadShell(bytes.data(), bytes.size());
  const char* failed = nullptr;
  if (back == nullptr)
    failed = "the shell written does not read back";
  else if (back->GetFacesCount() != shell.GetFacesCount())
    failed = "the shell read back has other faces";
  else if (Bytes(*back) != bytes)
    failed = "the shell read back writes other bytes";
  if (back != nullptr) back->Release();
  return failed;
}

} // namespace

const char* CheckBodyFuzzInput(const uint8_t* data, size_t size) {
  MbFaceShell* shell = ReadShell(data, size);
  if (shell == nullptr) return nullptr;
  MbSolid* solid = new MbSolid(shell, nullptr);
  ++solid->useCount;
  shell->Release(); // the solid holds it now
  // What was read writes a stream that reads back to itself, before the use and after it. A use
  // may settle what a surface keeps and stores once computed (its box, the form an elementary
  // surface folds its axis lengths into at the first evaluation): a second use changes nothing.
  const char* failed = CheckRoundTrip(*solid->GetShell(), Bytes(*solid->GetShell()));
  if (failed == nullptr) {
    Use(*solid);
    const std::vector<uint8_t> used = Bytes(*solid->GetShell());
    failed = CheckRoundTrip(*solid->GetShell(), used);
    if (failed == nullptr) {
      Use(*solid);
      if (Bytes(*solid->GetShell()) != used) failed = "a second use changes what the shell writes";
    }
  }
  solid->Release();
  return failed;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const char* failed = CheckBodyFuzzInput(data, size)) {
    std::fprintf(stderr, "body_fuzz: %s\n", failed);
    std::abort();
  }
  return 0;
}
