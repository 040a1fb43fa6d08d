/*
 * Meets straight lines with a cylinder by solving two plane problems: the cross-section circle
 * gives the angle, and a plane parallel to the axis gives the position along it.
 * GeneratorCylinderPoints feeds this with a v-line of another surface, and
 * CylinderExtremeGeneratorPoints uses that for two opposite generators of each cylinder. Points
 * are appended in matching pairs, so output arrays that enter with equal counts stay aligned by
 * index.
 */
#include "vw3surf/intersect/cylinder_points.h"

#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3surf/elementary/cylinder.h"

namespace {

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// With the placement at the world origin, radius 5, height 10, P = (-10, 0, 0) and D = (20, 0,
// 10), the circle is met at lambda 0.25 and 0.75; there z is 2.5 and 7.5, so v, counted in
// heights, is 0.25 and 0.75, and so is s.
bool LineCylinderPoints(const MbCylinderSurface& cylinder, const MbCartPoint3D& P, const MbVector3D& D,
                        SArray<MbCartPoint>& uv, SArray<double>& params) {
  if (!Finite(P) || !Finite(D)) return false;
  const MbPlacement3D& place = cylinder.GetPlacement();
  const double radius = cylinder.GetRadius(), height = cylinder.GetHeight();
  if (!std::isfinite(radius) || !std::isfinite(height)) return false;
  MbCartPoint a, b;
  place.PointProjection(P, a.x, a.y);
  place.PointProjection(P + D, b.x, b.y);
  // A line along the axis projects to a point and would give the frame below no X direction; the
  // negated test also refuses a NaN length.
  if (!(std::hypot(b.x - a.x, b.y - a.y) > Math3D::lengthRegion)) return false;
  double lambda[2] = {0.0, 0.0}, alpha[2] = {0.0, 0.0};
  const int m = SegmentCircleParam(a, b, MbCartPoint(0.0, 0.0), std::fabs(radius), cylinder.GetUEpsilon(),
                                   cylinder.GetVEpsilon(), lambda, alpha);
  if (m <= 0) return false;
  // The axial frame: X along the projected line, Y the cylinder's axis as stored.
  MbCartPoint3D a3, b3;
  place.PointOn(a, a3);
  place.PointOn(b, b3);
  MbVector3D dir = b3 - a3;
  if (dir.Length() > 0.0) dir.Normalize();
  MbPlacement3D frame;
  // The line may pass beside the axis; projecting into this frame drops the sideways offset, so
  // that line and generator cross in one plane.
  frame.InitXY(place.GetOrigin(), dir, place.GetAxisZ(), false);
  MbCartPoint p0, p1;
  frame.PointProjection(P, p0.x, p0.y);
  frame.PointProjection(P + D, p1.x, p1.y);
  const MbVector e(p1.x - p0.x, p1.y - p0.y);
  const MbVector g(0.0, height);
  bool found = false;
  for (int i = 0; i < m && i < 2; ++i) {
    // The circle was solved with the absolute radius; a negative one puts the surface point on the
    // opposite side.
    double angle = alpha[i] + (radius < 0.0 ? M_PI : 0.0);
    CorrectParameter(false, cylinder.IsUClosed(), cylinder.GetUMin(), cylinder.GetUMax(), angle,
                     cylinder.GetURegion());
    const MbCartPoint c((1.0 - lambda[i]) * a.x + lambda[i] * b.x, (1.0 - lambda[i]) * a.y + lambda[i] * b.y);
    MbCartPoint3D c3;
    place.PointOn(c, c3);
    MbCartPoint q;
    frame.PointProjection(c3, q.x, q.y);
    double s = 0.0, w = 0.0;
    if (!LineLineIntersect(p0, e, q, g, s, w)) continue;
    if (!std::isfinite(angle) || !std::isfinite(s) || !std::isfinite(w)) continue;
    // w is not compared with the v range, so a point may lie beyond the cylinder's ends.
    uv.Add(MbCartPoint(angle, w));
    params.Add(s);
    found = true;
  }
  return found;
}

bool GeneratorCylinderPoints(const MbCylinderSurface& cylinder, const MbSurface& other, double& u, double lo,
                             double hi, bool closed, SArray<MbCartPoint>& uvCylinder,
                             SArray<MbCartPoint>& uvOther) {
  // A work array of this call alone: the search may run on several threads at once.
  SArray<double> params(4, 4);
  CorrectParameter(false, closed, lo, hi, u, other.GetURegion());
  if (!std::isfinite(u)) return false;
  MbVector3D D;
  MbCartPoint3D P;
  other._DeriveV(u, 0.0, D);
  other._PointOn(u, 0.0, P);
  if (!LineCylinderPoints(cylinder, P, D, uvCylinder, params)) return false;
  // params began empty in this call, so its count is just the number of points added to
  // uvCylinder.
  for (unsigned i = 0; i < params.Count(); ++i) uvOther.Add(MbCartPoint(u, params[i]));
  return true;
}

namespace {

// The generators of cylinder `from` at the angles of n in its placement (and half a turn on) met
// with cylinder `to`.
void ExtremeGenerators(const MbCylinderSurface& to, const MbCylinderSurface& from, const MbVector3D& n,
                       SArray<MbCartPoint>& pointsTo, SArray<MbCartPoint>& pointsFrom) {
  double x = 0.0, y = 0.0;
  from.GetPlacement().VectorProjection(n, x, y);
  const double base = std::atan2(y, x);
  // Each u is a copy, because GeneratorCylinderPoints writes the corrected angle back. For exactly
  // parallel axes n is zero and the angles are 0 and pi, but those generators run along the other
  // axis and give nothing.
  for (double u : {base, base + M_PI})
    GeneratorCylinderPoints(to, from, u, from.GetUMin(), from.GetUMax(), from.IsUClosed(), pointsTo,
                            pointsFrom);
}

} // namespace

bool CylinderExtremeGeneratorPoints(const MbSurface& cylinder1, const MbSurface& cylinder2,
                                    SArray<MbCartPoint>& points1, SArray<MbCartPoint>& points2) {
  if (cylinder1.IsA() != gt_CylinderSurface || cylinder2.IsA() != gt_CylinderSurface) return false;
  const auto& c1 = static_cast<const MbCylinderSurface&>(cylinder1);
  const auto& c2 = static_cast<const MbCylinderSurface&>(cylinder2);
  const unsigned before = points1.Count();
  MbVector3D n = c1.GetPlacement().GetAxisZ() | c2.GetPlacement().GetAxisZ();
  if (!Finite(n)) return false;
  if (n.Length() > 0.0) n.Normalize();
  ExtremeGenerators(c1, c2, n, points1, points2);
  // The outputs swap along with the cylinders, so points1 stays on cylinder1. A touching point can
  // be found by both calls and is then listed twice.
  ExtremeGenerators(c2, c1, n, points2, points1);
  return points1.Count() > before;
}
