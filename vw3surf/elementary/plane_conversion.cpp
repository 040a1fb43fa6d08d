// The plane's box, spline and offset forms, iso-lines, grid lines, side tests, comparison of
// parameter systems, the widening to a box, the meeting test, the clipping of a parameter line
// and the contact lines of a smoothing band between two planes.
#include <algorithm>
#include <cmath>

#include "core/containers/array2.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

// A height (or cosine) not above this lies on the plane.
constexpr double kSideTolerance = 1.2566370614359173e-06; // 4 pi 1e-7
// Direction components not above this impose nothing on a clipped line.
constexpr double kClipComponent = 0.001;
constexpr double kClipUnbounded = 1e300;
// The half-angle tangent of a fillet is kept at least this large.
constexpr double kMinHalfTangent = 3.141592653589793e-08; // pi 1e-8

MbSplineSurface* Bilinear(const MbPlane& plane, double u1, double u2, double v1, double v2, bool correcting) {
  Array2<MbCartPoint3D> net(2, 2);
  Array2<double> wts(2, 2);
  const double us[2] = {u1, u2}, vs[2] = {v1, v2};
  for (unsigned i = 0; i < 2; ++i)
    for (unsigned j = 0; j < 2; ++j) {
      double u = us[j], v = vs[i];
      if (correcting)
        plane.PointOn(u, v, net(i, j));
      else
        plane._PointOn(u, v, net(i, j));
      wts(i, j) = 1.0;
    }
  SArray<double> uk, vk;
  for (double u : {u1, u1, u2, u2}) uk.Add(u);
  for (double v : {v1, v1, v2, v2}) vk.Add(v);
  MbSplineSurface* s = new MbSplineSurface(2, 2, false, false, net, wts, uk, vk);
  if (s->GetUDegree() == 0) { // refused: the surface stayed empty
    delete s;
    return nullptr;
  }
  return s;
}

MbVector3D UnitCross(const MbVector3D& a, const MbVector3D& b) {
  MbVector3D n = a | b;
  const double len = n.Length();
  if (len != 0.0) n = n / len;
  return n;
}

// The direction of the space vector e in the parameters of a plane with axes x, y.
double ParamShare(const MbVector3D& e, const MbVector3D& axis) {
  const double sq = axis * axis;
  const double d = sq != 0.0 ? (e * axis) / sq : 0.0;
  return std::fabs(d) < Math3D::paramEpsilon ? 0.0 : d;
}

} // namespace

void MbPlane::CalculateGabarit(MbCube& box) {
  box.SetEmpty();
  MbCartPoint3D p;
  double u = umin, v = vmin;
  PointOn(u, v, p);
  box |= p;
  u = umax;
  v = vmin;
  PointOn(u, v, p);
  box |= p;
  u = umax;
  v = vmax;
  PointOn(u, v, p);
  box |= p;
  u = umin;
  v = vmax;
  PointOn(u, v, p);
  box |= p;
}

MbSplineSurface* MbPlane::Nurbs(double u1, double u2, double v1, double v2, bool) {
  if (!(u2 - u1 >= Math3D::paramEpsilon) || !(v2 - v1 >= Math3D::paramEpsilon)) return nullptr;
  return Bilinear(*this, u1, u2, v1, v2, false);
}

MbSplineSurface* MbPlane::Nurbs(bool) {
  // the span test too: zero limits would give the knots (0, 0, 0, 0), an empty spline range
  if (!(umax - umin >= Math3D::paramEpsilon) || !(vmax - vmin >= Math3D::paramEpsilon)) return nullptr;
  return Bilinear(*this, umin, umax, vmin, vmax, true);
}

MbSurface* MbPlane::Offset(double d, bool) {
  MbVector3D n;
  _Normal(0.0, 0.0, n);
  MbPlane* copy = new MbPlane(*this);
  copy->Move(n * d);
  return copy;
}

MbCurve3D* MbPlane::CurveU(double v, MbCartPoint* range) {
  const double a = range != nullptr ? range->x : umin, b = range != nullptr ? range->y : umax;
  MbCartPoint3D p, q;
  _PointOn(a, v, p);
  _PointOn(b, v, q);
  return new MbLineSegment3D(p, q);
}

MbCurve3D* MbPlane::CurveV(double u, MbCartPoint* range) {
  const double a = range != nullptr ? range->x : vmin, b = range != nullptr ? range->y : vmax;
  MbCartPoint3D p, q;
  _PointOn(u, a, p);
  _PointOn(u, b, q);
  return new MbLineSegment3D(p, q);
}

int MbPlane::PointRelative(const MbCartPoint3D& p) const {
  MbVector3D n;
  _Normal(0.0, 0.0, n);
  MbVector3D w = p - position.origin;
  const double len = w.Length();
  if (len > 1.0) w = w / len;
  const double d = n * w;
  if (std::fabs(d) <= kSideTolerance) return 0;
  return d > 0.0 ? 1 : -1;
}

bool MbPlane::IsSimilarToSurface(const MbSurface& other) const {
  const MbSurface& s = other.GetSurface();
  if (s.IsA() != gt_Plane) return false;
  return position.Complanar(static_cast<const MbPlane&>(s).GetPlacement());
}

bool MbPlane::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& s = other.GetSurface();
  if (s.IsA() != gt_Plane) return false;
  return position.GetMatrixToPlace(static_cast<const MbPlane&>(s).GetPlacement(), matrix);
}

void MbPlane::GetTesselation(double, int, double ua, double ub, double va, double vb, SArray<double>& us,
                             SArray<double>& vs) const {
  if (ua > ub) std::swap(ua, ub);
  if (va > vb) std::swap(va, vb);
  vs.Add(va);
  vs.Add(vb);
  us.Add(ua);
  us.Add(ub);
}

void MbPlane::IncludeCube(MbCube& box) {
  if (box.IsEmpty()) return;
  for (int k = 0; k < 8; ++k) {
    double u = 0.0, v = 0.0;
    MbCartPoint3D vertex;
    box.GetVertex(k, vertex);
    NearPointProjection(vertex, u, v, true);
    IncludePoint(u, v);
  }
}

bool MbPlane::CubeIntersection(MbSurface& s) const {
  // The answer is the corners' for a planar s and the box's for any other. IsPlanar may walk the
  // whole of a free-form curve, while both tests are cheap once the box is cached: with a cached
  // box IsPlanar is asked only when the two disagree. Without one, the planar test stays first, so
  // that a planar surface's box is not computed (its tolerances read the box as it stands).
  const MbCube& cached = s.gabarit;
  auto finite = [](const MbCartPoint3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  };
  if (!cached.IsEmpty() && finite(cached.pmin) && finite(cached.pmax)) {
    MbCube box;
    box.SetEmpty();
    box.IncludePoint(cached.pmin);
    box.IncludePoint(cached.pmax);
    const bool byBox = box.Intersect(position);
    if (byBox == CornersMeet(s.GetSurface())) return byBox;
  }
  if (!s.IsPlanar()) {
    MbCube box;
    box.SetEmpty();
    s.AddYourGabaritTo(box); // fills the cache of s through its CalculateGabarit when empty
    return box.Intersect(position);
  }
  return CornersMeet(s.GetSurface());
}

bool MbPlane::CornersMeet(const MbSurface& g) const {
  MbVector3D n;
  _Normal(0.0, 0.0, n);
  double z[4];
  for (int k = 0; k < 4; ++k) {
    MbCartPoint3D c;
    g.GetLimitPoint(k + 1, c);
    z[k] = n * (c - position.origin);
  }
  if (std::fabs(z[0]) < Math3D::paramRegion) return true;
  const bool above = z[0] > 0.0;
  for (int k = 1; k < 4; ++k) {
    if (above && z[k] < Math3D::paramRegion) return true;
    if (!above && z[k] > -Math3D::paramRegion) return true;
  }
  return false;
}

bool MbPlane::PlanesSmooth(int mode, MbCurve3D& curve, MbPlane& other, double dist1, double dist2,
                           SArray<MbCartPoint>& uv1, SArray<MbCartPoint>& uv2) {
  const MbPlacement3D& p1 = position;
  const MbPlacement3D& p2 = other.GetPlacement();
  const MbVector3D n1 = UnitCross(p1.axisX, p1.axisY), n2 = UnitCross(p2.axisX, p2.axisY);
  MbCartPoint3D m;
  MbVector3D e;
  if (!p1.PlanesIntersection(p2, m, e)) return false;
  MbVector3D tangent;
  double t0 = curve.GetTMin();
  curve.Tangent(t0, tangent);
  if (e * tangent < 0.0) e = -e;
  double r1 = std::fabs(dist1), r2 = std::fabs(dist2);
  MbVector3D b1 = UnitCross(e, n1), b2 = UnitCross(e, n2);
  if ((b1 * n2) * dist2 < 0.0) b1 = -b1;
  if ((b2 * n1) * dist1 < 0.0) b2 = -b2;
  if (mode == 0) {
    const double c = std::max(-1.0, std::min(1.0, b1 * b2));
    const double h = std::max(std::tan(0.5 * std::acos(c)), kMinHalfTangent);
    r1 /= h;
    r2 /= h;
  }
  double u1 = 0.0, v1 = 0.0, u2 = 0.0, v2 = 0.0;
  NearPointProjection(m + b1 * r1, u1, v1, false);
  other.NearPointProjection(m + b2 * r2, u2, v2, true);
  const double du1 = ParamShare(e, p1.axisX), dv1 = ParamShare(e, p1.axisY);
  const double du2 = ParamShare(e, p2.axisX), dv2 = ParamShare(e, p2.axisY);
  double lo1 = 0.0, hi1 = 0.0, lo2 = 0.0, hi2 = 0.0;
  if (!LineClassification(MbCartPoint(u1, v1), MbVector(du1, dv1), umin, vmin, umax, vmax, lo1, hi1) ||
      !LineClassification(MbCartPoint(u2, v2), MbVector(du2, dv2), other.GetUMin(), other.GetVMin(),
                          other.GetUMax(), other.GetVMax(), lo2, hi2))
    return false;
  const double reach = std::fabs(dist1) + std::fabs(dist2);
  const double s = std::min(lo1, lo2) - reach, f = std::max(hi1, hi2) + reach;
  uv1.Add(MbCartPoint(u1 + s * du1, v1 + s * dv1));
  uv1.Add(MbCartPoint(u1 + f * du1, v1 + f * dv1));
  uv2.Add(MbCartPoint(u2 + s * du2, v2 + s * dv2));
  uv2.Add(MbCartPoint(u2 + f * du2, v2 + f * dv2));
  return true;
}

bool LineClassification(const MbCartPoint& p, const MbVector& dir, double umin, double vmin, double umax,
                        double vmax, double& t1, double& t2) {
  t1 = -kClipUnbounded;
  t2 = kClipUnbounded;
  bool result = false;
  if (std::fabs(dir.x) > kClipComponent) {
    const double a = (umin - p.x) / dir.x, b = (umax - p.x) / dir.x;
    t1 = std::max(t1, std::min(a, b));
    t2 = std::min(t2, std::max(a, b));
    result = true;
  }
  if (std::fabs(dir.y) > kClipComponent) {
    const double a = (vmin - p.y) / dir.y, b = (vmax - p.y) / dir.y;
    t1 = std::max(t1, std::min(a, b));
    t2 = std::min(t2, std::max(a, b));
    result = true;
  }
  if (!(t2 - Math3D::paramRegion > t1)) result = false;
  return result;
}
