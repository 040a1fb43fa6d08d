// MbFaceShell: where a point lies against the body the shell bounds, the projections of a point onto
// the faces' surfaces and the intersections of a curve with them.
#include <algorithm>
#include <cmath>

#include "core/numeric/thresholds.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face_shell.h"

namespace {

// The direction test of the decision: below this cosine the direction lies in the tangent plane.
constexpr double kNormalThreshold = 1.2566370614359173e-6;
// The share of a parameter step by which a foot off its face is moved towards the point.
constexpr double kNudge = 0.005;
// The Newton refinement of the foot before the border test.
constexpr int kFootIterations = 8;
// Room reserved in each output list of the projections and intersections, at most.
constexpr unsigned kOutputRoom = 10;
// Starting room and growth step of the scratch lists that hold one face's results before they are
// copied to the output.
constexpr unsigned kLocalRoom = 5;
constexpr uint16_t kLocalDelta = 5;
constexpr uint16_t kDistanceDelta = 2;

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The surface's cached box, filled first when it is empty.
MbCube SurfaceBox(MbSurface& surface) {
  MbCube box;
  surface.AddYourGabaritTo(box);
  return box;
}

// One face's foot of the point.
struct Foot {
  double u = 0.0, v = 0.0;
  // A false flag does not discard the foot; it later sends the classification to the edge test.
  bool found = false;
  MbCartPoint3D point;
  double distance = 0.0;
  double cosine = 0.0; // |unit direction from the foot to p . surface normal|
};

Foot FootOn(const MbSurface& surface, const MbCartPoint3D& p) {
  Foot foot;
  // The foot is evaluated at whatever u and v hold afterwards, even when the projection reports
  // failure, so a distance is there to compare in either case.
  foot.found = surface.NearPointProjection(p, foot.u, foot.v, false);
  surface.PointOn(foot.u, foot.v, foot.point);
  MbVector3D d = p - foot.point;
  foot.distance = d.Length();
  // A point lying exactly on its foot leaves d zero, which avoids the division and gives a cosine
  // of 0.
  if (foot.distance > 0.0) d *= 1.0 / foot.distance;
  MbVector3D normal;
  surface.Normal(foot.u, foot.v, normal);
  foot.cosine = std::fabs(d * normal);
  return foot;
}

// The parameter points project(surface, list) gives for each face in order, appended to uv with
// the face's index appended to faceIndices.
template <class Project>
void AppendFeet(const PArray<MbFace>& faces, SArray<int>& faceIndices, SArray<MbCartPoint>& uv,
                Project project) {
  // The outputs are parallel: uv and faceIndices gain one entry each per point. Earlier contents
  // are not cleared here, and the room is only a first estimate, since a face may give several
  // points.
  const unsigned room = std::min(faces.Count(), kOutputRoom);
  faceIndices.Reserve(room);
  uv.Reserve(room);
  SArray<MbCartPoint> local(kLocalRoom, kLocalDelta);
  for (unsigned i = 0; i < faces.Count(); ++i) {
    const MbSurface* surface = faces[i]->GetSurface();
    // A face without a surface gives no points but still uses up its index, so the indices stay
    // valid positions in the shell.
    if (surface == nullptr) continue;
    project(*surface, local);
    for (const MbCartPoint& q : local) {
      uv.Add(q);
      faceIndices.Add(static_cast<int>(i));
    }
    // The scratch list is emptied before the next face, so that this face's points cannot be
    // appended again under another index.
    local.Flush();
  }
}

// The face whose foot project(surface, u, v) lies nearest to p (the first of equals), with the
// flag of its projection; a face whose projection fails is left out when skipFailed.
template <class Project>
bool NearestFoot(const PArray<MbFace>& faces, const MbCartPoint3D& p, int& face, double& u, double& v,
                 bool skipFailed, Project project) {
  // The flag belongs to the winning face alone. With skipFailed off, the result can therefore be
  // false although face, u and v were set; if no face is taken, those three keep the caller's
  // values.
  bool found = false;
  double best = detail::kInfinitelyFar;
  for (unsigned i = 0; i < faces.Count(); ++i) {
    const MbSurface* surface = faces[i]->GetSurface();
    if (surface == nullptr) continue;
    double ui = 0.0, vi = 0.0;
    const bool flag = project(*surface, ui, vi);
    if (skipFailed && !flag) continue;
    MbCartPoint3D q;
    surface->PointOn(ui, vi, q);
    const double d2 = (p - q).Length2();
    // Squared distances order the feet just as distances do. The strict comparison keeps the
    // earlier face on a tie: squares 9, 4, 4 choose index 1.
    if (d2 < best) {
      best = d2;
      face = static_cast<int>(i);
      u = ui;
      v = vi;
      found = flag;
    }
  }
  return found;
}

} // namespace

// Picks a starting face by box distance, lets the other faces compete by their feet, then reads
// the side from the sign of the direction against a normal. The result is -1 on the side the
// normal points to, 1 on the opposite side, 0 on the shell or in the tangent plane, and 2 when
// undecided.
bool MbFaceShell::PointClassification(const MbCartPoint3D& p, double scale, MbCartPoint3D& nearest,
                                      MbVector3D& normal, int& result) const {
  const unsigned n = faces.Count();
  // Writing the scale test as a negated condition also rejects NaN, which fails every comparison.
  // Nearest and normal are left untouched on this exit.
  if (!Finite(p) || !(scale >= 0.0 && std::isfinite(scale))) {
    result = 2;
    return false;
  }
  // The distance from p to each face's surface box; the first nearest face.
  SArray<double> boxDistance(n, kDistanceDelta);
  MbCube whole;
  int chosen = -1;
  double least = detail::kInfinitelyFar;
  for (unsigned i = 0; i < n; ++i) {
    MbSurface* surface = faces[i]->GetSurface();
    double d = detail::kInfinitelyFar;
    if (surface != nullptr) {
      const MbCube box = SurfaceBox(*surface);
      whole |= box;
      if (!box.IsEmpty()) d = std::fabs(box.DistanceToPoint(p));
    }
    boxDistance.Add(d);
    // The chosen < 0 test lets a face with an empty box be the starting one, since its infinite
    // distance would never pass d < least.
    if (surface != nullptr && (chosen < 0 || d < least)) {
      chosen = static_cast<int>(i);
      least = d;
    }
  }
  // No face has a surface. The result is 0 as for a point on the shell, so the caller has to look
  // at the return value to tell the two apart.
  if (chosen < 0) {
    result = 0;
    return false;
  }
  Foot best = FootOn(*faces[chosen]->GetSurface(), p);
  // The length tolerance grows with the diagonal of the box around all the surfaces and never
  // drops below lengthEpsilon.
  const double lenEps = std::max(whole.GetDiagonal() * Math3D::paramEpsilon, Math3D::lengthEpsilon);
  result = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (static_cast<int>(i) == chosen || faces[i]->GetSurface() == nullptr) continue;
    // Passes over faces whose box is farther than the best foot so far. The bound shrinks as
    // better feet are found, so a good starting face saves projections.
    if (boxDistance[i] - Math3D::paramEpsilon > best.distance) continue;
    const Foot other = FootOn(*faces[i]->GetSurface(), p);
    // Near a shared edge two faces can have practically the same foot distance, and then the face
    // seen more squarely wins. Distances 2.0 and 2.0 with cosines 0.3 and 0.9 take the second; a
    // distance clearly smaller wins whatever the cosine.
    const bool taken = std::fabs(other.distance - best.distance) >= lenEps ? other.distance < best.distance
                                                                           : other.cosine > best.cosine;
    if (taken) {
      chosen = static_cast<int>(i);
      best = other;
    }
  }

  const MbFace& face = *faces[chosen];
  const MbSurface& surface = *face.GetSurface();
  double u = best.u, v = best.v;
  nearest = best.point;
  surface.Normal(u, v, normal);
  // The surface's normal is turned to the face's own sense, because the sign test below is about
  // the face.
  if (!face.IsSameSense()) normal = -normal;
  MbVector3D su, sv;
  surface.DeriveU(u, v, su);
  surface.DeriveV(u, v, sv);

  // On the shell.
  const double tolUV =
      std::min(std::max(su.Length(), sv.Length()) * Math3D::paramEpsilon, Math3D::paramRegion);
  // A point this close counts as on the shell, with nearest and normal already set. This exit
  // comes before d is normalised, as a point on its foot has no direction.
  if (best.distance < tolUV || best.distance < scale * Math3D::paramRegion ||
      (best.distance < lenEps && best.distance < scale * Math3D::paramAccuracy)) {
    result = 0;
    return true;
  }
  MbVector3D d = p - best.point;
  d.Normalize();

  // Near the border the nearest edge's normal decides.
  bool onFace = best.found;
  // The refinement works on copies of u and v and serves only the border test; nearest and normal
  // stay those of the original foot. If the refinement does not return 1, the face is kept.
  if (onFace) {
    double ur = u, vr = v;
    if (surface.PointProjectionNewton(p, kFootIterations, ur, vr, true) == 1) {
      double tol = 0.0;
      const double border = face.DistanceToBorder(MbCartPoint(ur, vr), tol);
      if (border < -tol) onFace = false;
    }
  }
  if (!onFace) {
    const double lu = su.Length(), lv = sv.Length();
    // The dot product over the length is the cosine between d and the derivative, so the parameter
    // moves by at most 0.005; at 60 degrees it moves by 0.0025. A nearly zero derivative is
    // skipped to avoid dividing by it.
    if (lu > Math3D::paramRegion) u += (su * d) * kNudge / lu;
    if (lv > Math3D::paramRegion) v += (sv * d) * kNudge / lv;
    double t = 0.0, dist = 0.0;
    const MbCurveEdge* edge = face.GetNearestEdge(MbCartPoint(u, v), t, dist);
    const bool twoFaces =
        edge != nullptr && edge->GetFacePlus() != nullptr && edge->GetFaceMinus() != nullptr;
    MbVector3D edgeNormal;
    // The face's normal stays in use when the edge lacks a second face or gives no normal.
    if (twoFaces && edge->Normal(t, edgeNormal)) normal = edgeNormal;
    // On an open shell, an edge without two faces is a free border where neither side can be told,
    // so the answer is 2, although the call succeeds and nearest and normal are set.
    if (!closed && !twoFaces) {
      result = 2;
      return true;
    }
  }

  const double dot = d * normal;
  // For example, a dot of 0.7 gives -1 and a dot of -0.7 gives 1.
  if (std::fabs(dot) >= kNormalThreshold)
    result = dot > 0.0 ? -1 : 1;
  else
    result = 0;
  return true;
}

bool MbFaceShell::PointClassification(int face, int mode, const MbCartPoint& uv, const MbCartPoint3D& p,
                                      const MbVector3D& dir, MbCartPoint3D& nearest, MbVector3D& normal,
                                      int& result) const {
  // With mode 1 and a usable face, the point on the surface is already known by uv, so no search
  // is made and only dir is tested. p is not read in this branch, hence not checked.
  if (mode == 1 && InRange(face) && faces[face]->GetSurface() != nullptr) {
    if (!Finite(dir) || !std::isfinite(uv.x) || !std::isfinite(uv.y)) {
      result = 2;
      return false;
    }
    const MbFace& f = *faces[face];
    f.GetSurface()->_Normal(uv.x, uv.y, normal);
    if (!f.IsSameSense()) normal = -normal;
    f.GetSurface()->_PointOn(uv.x, uv.y, nearest);
    const double dot = dir * normal;
    // Since dir is not normalised, the threshold is multiplied by its length: a dir of length 100
    // needs a dot of about 1.26e-4 to count as leaving the tangent plane.
    if (std::fabs(dot) < kNormalThreshold * dir.Length())
      result = 0;
    else
      result = dot > 0.0 ? -1 : 1;
    return true;
  }
  if (!Finite(p) || !Finite(dir)) {
    result = 2;
    return false;
  }
  // Otherwise the end of dir is classified, and its length becomes the scale, so the on-shell
  // tolerance widens with the step.
  return PointClassification(p + dir, dir.Length(), nearest, normal, result);
}

void MbFaceShell::PointProjection(const MbCartPoint3D& p, SArray<int>& faceIndices,
                                  SArray<MbCartPoint>& uv) const {
  if (!Finite(p)) return;
  AppendFeet(faces, faceIndices, uv,
             [&](const MbSurface& s, SArray<MbCartPoint>& list) { s.PointProjection(p, list, false); });
}

void MbFaceShell::DirectPointProjection(const MbCartPoint3D& p, MbVector3D& dir, SArray<int>& faceIndices,
                                        SArray<MbCartPoint>& uv) const {
  if (!Finite(p) || !Finite(dir)) return;
  AppendFeet(faces, faceIndices, uv, [&](const MbSurface& s, SArray<MbCartPoint>& list) {
    s.DirectPointProjection(p, dir, list, false);
  });
}

bool MbFaceShell::NearPointProjection(const MbCartPoint3D& p, int& face, double& u, double& v) const {
  if (!Finite(p)) return false;
  // Faces whose projection fails still compete here, with the parameters the failed call left.
  return NearestFoot(faces, p, face, u, v, false, [&](const MbSurface& s, double& ui, double& vi) {
    return s.NearPointProjection(p, ui, vi, false);
  });
}

bool MbFaceShell::NearDirectPointProjection(const MbCartPoint3D& p, int& face, MbVector3D& dir, double& u,
                                            double& v) const {
  if (!Finite(p) || !Finite(dir)) return false;
  // Here a face that the direction misses is left out, so a true result means some face was hit.
  return NearestFoot(faces, p, face, u, v, true, [&](const MbSurface& s, double& ui, double& vi) {
    return s.NearDirectPointProjection(p, dir, ui, vi, false);
  });
}

void MbFaceShell::CurveIntersection(const MbCurve3D& curve, SArray<int>& faceIndices, SArray<MbCartPoint>& uv,
                                    SArray<double>& t) const {
  const unsigned room = std::min(faces.Count(), kOutputRoom);
  faceIndices.Reserve(room);
  uv.Reserve(room);
  t.Reserve(room);
  SArray<MbCartPoint> localUv(kLocalRoom, kLocalDelta);
  SArray<double> localT(kLocalRoom, kLocalDelta);
  const auto* line = curve.IsA() == gt_Line3D ? dynamic_cast<const MbLine3D*>(&curve) : nullptr;
  MbCube curveBox;
  // A line is tested against each surface box by its origin and direction, so only other curves
  // need a box of their own.
  if (line == nullptr) {
    const_cast<MbCurve3D&>(curve).GetGabarit(curveBox);
    if (curveBox.IsEmpty()) return;
  } else if (!Finite(line->GetOrigin()) || !Finite(line->GetDirection())) {
    return;
  }
  for (unsigned i = 0; i < faces.Count(); ++i) {
    MbSurface* surface = faces[i]->GetSurface();
    if (surface == nullptr) continue;
    const MbCube box = SurfaceBox(*surface);
    if (line != nullptr) {
      if (!box.Intersect(line->GetOrigin(), line->GetDirection())) continue;
      surface->CurveIntersection(curve, localUv, localT, false, true);
    } else {
      if (!curveBox.Intersect(box)) continue;
      surface->CurveIntersection(curve, localUv, localT, false, false);
    }
    // Taking the shorter count keeps faceIndices, uv and t in step, one entry in each per
    // intersection.
    const unsigned k = std::min(localUv.Count(), localT.Count());
    for (unsigned j = 0; j < k; ++j) {
      faceIndices.Add(static_cast<int>(i));
      uv.Add(localUv[j]);
      t.Add(localT[j]);
    }
    localUv.Flush();
    localT.Flush();
  }
}
