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

// The parameters s of the ray p + s d (d a unit vector) on the surface, in closed form where the
// surface allows; false when it does not.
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
    if (std::fabs(dn) < 1e-14) return true;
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

unsigned OracleHits(const MbSolid& solid, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance, std::vector<OracleHit>& hits) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return 0;
  const MbFaceShell* shell = solid.GetShell();
  if (shell == nullptr) return 0;
  MbCube box;
  shell->CalculateGabarit(box);
  if (box.IsEmpty()) return 0;
  const MbVector3D d = view.TowardsEye(point);
  if (!(d.Length() > 0.0)) return 0;
  double end = 2.0 * box.pmin.DistanceToPoint(box.pmax) + box.pmin.DistanceToPoint(point) + 1.0;
  if (view.IsCentral()) end = view.place.origin.DistanceToPoint(point);

  PArray<MbFace> faces(0, 8, false);
  solid.GetFacesArray(faces);
  const size_t before = hits.size();
  std::vector<double> s;
  for (unsigned k = 0; k < faces.Count(); ++k) {
    const MbFace& face = *faces[k];
    if (face.GetSurface() == nullptr) continue;
    const MbSurface& carrier = face.GetSurface()->GetSurface();
    s.clear();
    if (!ClosedFormHits(carrier, point, d, s)) {
      const MbLineSegment3D ray(point, point + d * end);
      SArray<MbCartPoint> uv(0, 4);
      SArray<double> tt(0, 4);
      carrier.CurveIntersection(ray, uv, tt, true, false);
      for (unsigned i = 0; i < tt.Count(); ++i) {
        double t = tt[i];
        MbCartPoint3D x;
        ray.PointOn(t, x);
        s.push_back(x.DistanceToPoint(point));
      }
    }
    for (double si : s) {
      if (!(si > tolerance) || !(si < end)) continue;
      const MbCartPoint3D x = point + d * si;
      double u = carrier.GetUMin(), v = carrier.GetVMin();
      carrier.NearPointProjection(x, u, v, true);
      const MbCartPoint uv(u, v);
      if (!InsideFace(face, carrier, uv)) continue;
      hits.push_back(OracleHit{k, uv, x, si});
    }
  }
  return static_cast<unsigned>(hits.size() - before);
}

bool OracleIsHidden(const MbSolid& solid, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance) {
  std::vector<OracleHit> hits;
  return OracleHits(solid, point, view, tolerance, hits) != 0;
}

} // namespace testkit
