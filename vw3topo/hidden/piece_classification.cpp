/*
 * Gives each open piece of a body a state for the occlusion passes, from how the two faces beside
 * it are turned at the piece's middle parameter. ClassifyPieces walks the body's pieces and hands
 * each to ClassifyPiece, which leaves settled ones alone and picks the seam rule or the normal
 * rule by whether both sides are the same detach surface. A result of true travels back to the
 * walk, which alone deletes the piece. The one middle point stands for the whole piece.
 */
#include "vw3topo/hidden/piece_classification.h"

#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/view_projection.h"

namespace {

bool IsHot(const MbDetachSurface& s) { return s.hotPlaces.Count() != 0; }

double Middle(const MbDetachCurve& piece) { return 0.5 * (piece.tmin + piece.tmax); }

} // namespace

void MbDetachBody::ClassifyPieces() {
  for (unsigned i = 0; i < edgeCurves.Count();) {
    MbDetachCurve* piece = edgeCurves[i];
    if (ClassifyPiece(*piece)) {
      edgeCurves.RemoveInd(i, defDelete);
      continue; // the next piece now stands at i
    }
    if (piece->state == 1) piece->Clear();
    ++i;
  }
}

bool ClassifyPiece(MbDetachCurve& piece) {
  MbDetachEdge& e = *piece.edge;
  const MbDetachSurface* P = e.plus;
  const MbDetachSurface* M = e.minus;
  if (P == nullptr || M == nullptr) return false;
  const bool open = piece.state == 0 || piece.state == 4 || P->edgeOn || M->edgeOn;
  if (!open) return false;
  const bool drop = P == M ? ClassifySeamPiece(piece) : ClassifyByNormals(piece);
  if (!drop && e.smooth && piece.state == 4) e.smooth = false;
  return drop;
}

bool ClassifyByNormals(MbDetachCurve& piece) {
  MbDetachEdge& e = *piece.edge;
  const MbDetachSurface& P = *e.plus;
  const MbDetachSurface& M = *e.minus;
  const double eps = Math3D::angleEpsilon;
  const double t = Middle(piece);

  MbVector3D nP, nM;
  FaceNormalAtCurve(e, t, nP, true, false);
  FaceNormalAtCurve(e, t, nM, false, false);
  // Opposite normals (a fold or a knife edge): the faces are asked a step inside instead.
  if (std::fabs(nP.x + nM.x) < eps && std::fabs(nP.y + nM.y) < eps && std::fabs(nP.z + nM.z) < eps) {
    FaceNormalAtCurve(e, t, nP, true, true);
    FaceNormalAtCurve(e, t, nM, false, true);
  }
  const bool aP = std::fabs(nP.z) > eps, aM = std::fabs(nM.z) > eps;
  // When only M is not edge-on and nM.z = -0.5, the piece takes the edge's orientation, just as
  // for nP.z = 0.5: the two faces lie on opposite sides of the edge, so their signs count the
  // other way round.
  if (aP || aM) piece.forward = ((aP && nP.z > 0.0) || (!aP && nM.z < 0.0)) ? e.orientation : !e.orientation;

  MbVector s;
  if (aP && aM) {
    if (nP.z > 0.0 && nM.z > 0.0) {
      piece.state = 2;
    } else if (nP.z < 0.0 && nM.z < 0.0) {
      piece.state = 1;
    } else {
      ProjectedCurveNormal(piece, t, s);
      // With nP = (0.6, 0, 0.8), nM = (0.6, 0, -0.8) and s = (1, 0) the product is 1.2 and the
      // piece is hidden; with s = (-1, 0) it is -1.2 and the piece stays a candidate.
      piece.state = (nP.x + nM.x) * s.x + (nP.y + nM.y) * s.y > eps ? 1 : 4;
    }
    return false;
  }

  if (aP || aM) {
    const MbDetachSurface& E = aP ? M : P;
    const MbVector3D& n = aP ? nM : nP;
    const bool f = aP ? nP.z > 0.0 : nM.z > 0.0;
    ProjectedCurveNormal(piece, t, s);
    const double k = s.x * n.x + s.y * n.y;
    if (std::fabs(k) < eps) {
      piece.state = 4;
      return false;
    }
    if (f && k < 0.0) {
      piece.state = (E.edgeOn || E.hasOutlines || !IsHot(E)) ? 4 : 2;
      return false;
    }
    if (f) {
      // Here k is at least angleEpsilon, as the smaller cases have returned. The state set is of
      // use only when the piece is kept.
      piece.state = IsHot(E) ? 2 : 1;
      return E.edgeOn;
    }
    if (k > 0.0) {
      piece.state = 1;
      return false;
    }
    piece.state = IsHot(E) ? 4 : 1;
    return E.edgeOn;
  }

  // Both faces edge-on at the point.
  piece.state = 4;
  piece.forward = e.orientation;
  ProjectedCurveNormal(piece, t, s);
  const double d = s.x * nP.x + s.y * nP.y;
  // A d of exactly 0 turns the direction too, before the return below leaves the state at 4.
  if (d >= 0.0) piece.forward = !piece.forward;
  if (std::fabs(d) < eps) return false;
  const MbDetachSurface& near = d < 0.0 ? P : M; // the face whose drop or hiddenness decides
  const MbDetachSurface& far = d < 0.0 ? M : P;
  if (near.edgeOn) return true;
  if (!IsHot(near))
    piece.state = 1;
  else
    piece.state = (far.hasOutlines || !IsHot(far)) ? 4 : 2;
  return false;
}

bool ClassifySeamPiece(MbDetachCurve& piece) {
  const MbDetachSurface& P = *piece.edge->plus;
  const MbSurface* s = P.surface;
  piece.state = 4;
  if (s != nullptr && P.face != nullptr) {
    bool negative = false, left = false;
    bool axial = true;
    if (s->IsA() == gt_ConeSurface) {
      const auto& c = static_cast<const MbConeSurface&>(*s);
      negative = c.GetHeight() < 0.0;
      left = c.GetPlacement().IsLeft();
    } else if (s->IsA() == gt_CylinderSurface) {
      const auto& c = static_cast<const MbCylinderSurface&>(*s);
      negative = c.GetHeight() < 0.0;
      left = c.GetPlacement().IsLeft();
    } else {
      axial = false;
    }
    // A positive height in a right-handed placement makes negative and left equal, so a face of
    // the same sense is an outer wall and stays 4; the same face in a left-handed placement counts
    // as turned inwards.
    if (axial && ((negative == left) != P.face->IsSameSense())) {
      // The face is turned inwards (a hole): its seam is hidden where the face turns away from
      // the viewer. Where it turns to the viewer the inside is seen through the opening, and the
      // occlusion test decides as for any other piece.
      MbVector3D n;
      FaceNormalAtCurve(*piece.edge, Middle(piece), n, true, false);
      // Written as a negation, so an edge-on face and a NaN normal count as hidden as well.
      if (!(n.z > Math3D::angleEpsilon)) piece.state = 1;
    }
  }
  if (piece.state == 4) {
    const double t = Middle(piece);
    MbVector side, n;
    ProjectedCurveNormal(piece, t, side);
    ProjectedFaceNormal(piece, t, n, true);
    piece.forward = side.x * n.x + side.y * n.y < 0.0;
  }
  return false;
}
