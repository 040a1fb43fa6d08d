// The space piece of a detach curve.
#include "vw3topo/hidden/space_piece.h"

#include "vw3curve/curve/curve3d.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/detach_vis_lines.h"

bool SpacePiece(const MbDetachVisLines3D& engine, const MbDetachCurve& piece, double t0, double t1,
                MbCurve3D*& curve) {
  curve = nullptr;
  const MbDetachEdge* e = piece.edge;
  if (e == nullptr || e->curve == nullptr) return false;
  curve = e->curve->Trimmed(t0, t1, 1);
  if (curve == nullptr) return false;
  if (engine.lumpMatrices != nullptr && e->matrix != nullptr &&
      e->matrix->index < engine.lumpMatrices->Count()) {
    const MbMatrix3D* m = (*engine.lumpMatrices)[e->matrix->index];
    if (m != nullptr) curve->Transform(*m);
  }
  return true;
}
