// The space piece of a detach curve.
#include "vw3topo/hidden/space_piece.h"

#include "vw3curve/curve/curve3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/smooth_surface.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/detach_vis_lines.h"

namespace {

// A curve on a surface is moved with its surface only when nobody else holds the surface: for a
// lump the piece goes onto a copy of the surface of its own, so that the transform reaches it.
MbCurve3D* SurfaceCurvePiece(const MbSurfaceCurve& c, double t0, double t1) {
  MbCurve2D* piece = c.GetCurve().Trimmed(t0, t1, 1);
  if (piece == nullptr) return nullptr;
  const MbSurface& s = c.GetSurface();
  const int type = s.IsA();
  MbSurface* copy = type == gt_ChamferSurface || type == gt_FilletSurface
                        ? static_cast<const MbSmoothSurface&>(s).TotalDuplicate()
                        : s.Duplicate();
  if (copy == nullptr) {
    delete piece;
    return nullptr;
  }
  ++copy->useCount;
  piece->AddRef();
  MbCurve3D* result = new MbSurfaceCurve(*copy, *piece, true);
  piece->Release();
  copy->Release();
  return result;
}

} // namespace

bool SpacePiece(const MbDetachVisLines3D& engine, const MbDetachCurve& piece, double t0, double t1,
                MbCurve3D*& curve) {
  curve = nullptr;
  const MbDetachEdge* e = piece.edge;
  if (e == nullptr || e->curve == nullptr) return false;
  const bool lumps = engine.lumpMatrices != nullptr;
  if (lumps && e->curve->IsA() == gt_SurfaceCurve)
    curve = SurfaceCurvePiece(static_cast<const MbSurfaceCurve&>(*e->curve), t0, t1);
  else
    curve = e->curve->Trimmed(t0, t1, 1);
  if (curve == nullptr) return false;
  if (lumps && e->matrix != nullptr && e->matrix->index < engine.lumpMatrices->Count()) {
    const MbMatrix3D* m = (*engine.lumpMatrices)[e->matrix->index];
    if (m != nullptr) curve->Transform(*m);
  }
  return true;
}
