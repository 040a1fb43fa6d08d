#include "testkit/brep/visibility_oracle.h"

#include <cmath>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"

namespace testkit {

namespace {

// The axes of the placement are unit vectors at right angles (so that the closed forms hold).
bool IsOrthonormal(const MbPlacement3D& p) {
  const double e = 1e-12;
  return std::fabs(p.axisX.Length() - 1.0) < e && std::fabs(p.axisY.Length() - 1.0) < e &&
         std::fabs(p.axisZ.Length() - 1.0) < e && std::fabs(p.axisX * p.axisY) < e &&
         std::fabs(p.axisX * p.axisZ) < e && std::fabs(p.axisY * p.axisZ) < e;
}

// The roots s of a s^2 + 2 b s + c = 0 where the line crosses (not touches) the quadric.
void CrossingRoots(double a, double b, double c, std::vector<double>& s) {
  if (!(a > 0.0)) return;
  const double disc = b * b - a * c;
  if (!(disc > 0.0)) return;
  const double w = std::sqrt(disc);
  s.push_back((-b - w) / a);
  s.push_back((-b + w) / a);
}

// The parameters s of the line p + s d on the surface, in closed form where the surface allows;
// false when it does not.
bool ClosedFormHits(const MbSurface& surface, const MbCartPoint3D& p, const MbVector3D& d,
                    std::vector<double>& s) {
  switch (surface.IsA()) {
  case gt_Plane: {
    const MbPlacement3D& pl = static_cast<const MbPlane&>(surface).GetPlacement();
    MbVector3D n = pl.axisX | pl.axisY;
    if (!(n.Length() > 0.0)) return false;
    n.Normalize();
    const double dn = d * n;
    // A ray along the plane meets it nowhere or everywhere: neither hides.
    if (std::fabs(dn) < 1e-14 * d.Length()) return true;
    s.push_back(((pl.origin - p) * n) / dn);
    return true;
  }
  case gt_CylinderSurface: {
    const auto& c = static_cast<const MbCylinderSurface&>(surface);
    const MbPlacement3D& pl = c.GetPlacement();
    if (!IsOrthonormal(pl)) return false;
    const MbVector3D q = p - pl.origin;
    const double qx = q * pl.axisX, qy = q * pl.axisY, dx = d * pl.axisX, dy = d * pl.axisY;
    const double r = c.GetRadius();
    CrossingRoots(dx * dx + dy * dy, qx * dx + qy * dy, qx * qx + qy * qy - r * r, s);
    return true;
  }
  case gt_SphereSurface: {
    const auto& c = static_cast<const MbSphereSurface&>(surface);
    const MbPlacement3D& pl = c.GetPlacement();
    if (!IsOrthonormal(pl)) return false;
    const MbVector3D q = p - pl.origin;
    const double r = c.GetRadius();
    CrossingRoots(d * d, q * d, q * q - r * r, s);
    return true;
  }
  default:
    return false;
  }
}

// Inside the face (its DistanceToBorder at least 0), also a period away on a closed carrier.
bool InsideFace(const MbFace& face, const MbSurface& carrier, const MbCartPoint& uv) {
  double tol = 0.0;
  if (face.DistanceToBorder(uv, tol) >= 0.0) return true;
  const double tu = carrier.IsUClosed() ? carrier.GetUPeriod() : 0.0;
  const double tv = carrier.IsVClosed() ? carrier.GetVPeriod() : 0.0;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) {
      if ((i == 0 && j == 0) || (i != 0 && !(tu > 0.0)) || (j != 0 && !(tv > 0.0))) continue;
      if (face.DistanceToBorder(MbCartPoint(uv.x + i * tu, uv.y + j * tv), tol) >= 0.0) return true;
    }
  return false;
}

} // namespace

bool OracleView::IsCentral() const {
  const double a = std::fabs(distance);
  return Math3D::lengthEpsilon < a && a < Math3D::lengthMax;
}

MbVector3D OracleView::TowardsEye(const MbCartPoint3D& p) const {
  MbVector3D d = IsCentral() ? MbVector3D(place.origin - p) : MbVector3D(place.axisZ);
  const double len = d.Length();
  if (len > 0.0) d = d * (1.0 / len);
  return d;
}

namespace {

// The box of the solid in the model's coordinates (its corners carried by into); empty without one.
MbCube ModelBox(const MbSolid& solid, const MbMatrix3D& into) {
  MbCube out;
  const MbFaceShell* shell = solid.GetShell();
  if (shell == nullptr) return out;
  MbCube box;
  shell->CalculateGabarit(box);
  if (box.IsEmpty()) return out;
  for (int i = 0; i < 8; ++i) {
    MbCartPoint3D c((i & 1) ? box.pmax.x : box.pmin.x, (i & 2) ? box.pmax.y : box.pmin.y,
                    (i & 4) ? box.pmax.z : box.pmin.z);
    c.Transform(into);
    out |= c;
  }
  return out;
}

// The hits of the segment from a to b (model coordinates, length length) with the faces of the
// solid placed by into (inverse the way back), kept when their distance from a exceeds tolerance
// and they lie before b.
void SegmentHits(const MbSolid& solid, unsigned lump, const MbMatrix3D& into, const MbMatrix3D& inverse,
                 const MbCartPoint3D& a, const MbCartPoint3D& b, double tolerance,
                 std::vector<OracleHit>& hits) {
  MbCartPoint3D sa = a, sb = b;
  sa.Transform(inverse);
  sb.Transform(inverse);
  const MbVector3D d = sb - sa;
  const double length = a.DistanceToPoint(b), solidLength = d.Length();
  if (!(length > 0.0) || !(solidLength > 0.0)) return;
  PArray<MbFace> faces(0, 8, false);
  solid.GetFacesArray(faces);
  std::vector<double> s;
  for (unsigned k = 0; k < faces.Count(); ++k) {
    const MbFace& face = *faces[k];
    if (face.GetSurface() == nullptr) continue;
    const MbSurface& carrier = face.GetSurface()->GetSurface();
    s.clear();
    if (!ClosedFormHits(carrier, sa, d, s)) {
      const MbLineSegment3D ray(sa, sb);
      SArray<MbCartPoint> uv(0, 4);
      SArray<double> tt(0, 4);
      carrier.CurveIntersection(ray, uv, tt, true, false);
      for (unsigned i = 0; i < tt.Count(); ++i) {
        double t = tt[i];
        MbCartPoint3D x;
        ray.PointOn(t, x);
        s.push_back(x.DistanceToPoint(sa) / solidLength);
      }
    }
    for (double f : s) {
      // Along a line the fraction of the way is the same in both coordinate systems.
      const double distance = f * length;
      if (!(distance > tolerance) || !(f < 1.0)) continue;
      const MbCartPoint3D x = sa + d * f;
      double u = carrier.GetUMin(), v = carrier.GetVMin();
      carrier.NearPointProjection(x, u, v, true);
      const MbCartPoint uv(u, v);
      if (!InsideFace(face, carrier, uv)) continue;
      MbCartPoint3D m = x;
      m.Transform(into);
      hits.push_back(OracleHit{lump, k, uv, m, distance});
    }
  }
}

unsigned LumpHits(const MbLump* lumps, unsigned count, const MbSolid* single, const MbCartPoint3D& point,
                  const OracleView& view, double tolerance, std::vector<OracleHit>& hits) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return 0;
  const MbVector3D d = view.TowardsEye(point);
  if (!(d.Length() > 0.0)) return 0;
  const MbMatrix3D unit;
  MbCube box;
  if (single != nullptr) box = ModelBox(*single, unit);
  for (unsigned i = 0; i < count; ++i)
    if (lumps[i].solid != nullptr) box |= ModelBox(*lumps[i].solid, lumps[i].placement);
  if (box.IsEmpty()) return 0;
  double end = 2.0 * box.pmin.DistanceToPoint(box.pmax) + box.pmin.DistanceToPoint(point) + 1.0;
  if (view.IsCentral()) end = view.place.origin.DistanceToPoint(point);
  const MbCartPoint3D far = point + d * end;
  const size_t before = hits.size();
  if (single != nullptr) SegmentHits(*single, 0, unit, unit, point, far, tolerance, hits);
  for (unsigned i = 0; i < count; ++i) {
    if (lumps[i].solid == nullptr) continue;
    MbMatrix3D inverse;
    lumps[i].placement.Div(inverse);
    SegmentHits(*lumps[i].solid, i, lumps[i].placement, inverse, point, far, tolerance, hits);
  }
  return static_cast<unsigned>(hits.size() - before);
}

} // namespace

unsigned OracleHits(const MbSolid& solid, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance, std::vector<OracleHit>& hits) {
  return LumpHits(nullptr, 0, &solid, point, view, tolerance, hits);
}

bool OracleIsHidden(const MbSolid& solid, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance) {
  std::vector<OracleHit> hits;
  return OracleHits(solid, point, view, tolerance, hits) != 0;
}

} // namespace testkit

namespace testkit {

unsigned OracleHits(const SArray<MbLump>& lumps, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance, std::vector<OracleHit>& hits) {
  return LumpHits(lumps.Count() != 0 ? &lumps[0] : nullptr, lumps.Count(), nullptr, point, view, tolerance,
                  hits);
}

bool OracleIsHidden(const SArray<MbLump>& lumps, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance) {
  std::vector<OracleHit> hits;
  return OracleHits(lumps, point, view, tolerance, hits) != 0;
}

} // namespace testkit
