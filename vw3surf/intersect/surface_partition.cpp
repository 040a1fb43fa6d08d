/*
 * Picks how finely a rectangle of a surface's parameters is sampled, then builds the node net and
 * the bounding volumes of its patches. Counting goes from PartitionNodeCounts through CountsFor to
 * KindCounts, which asks CurveCount and Curve2DCount about the generating curves; CountsFor then
 * scales the answer to the rectangle. The constructors differ in where the counts and the outer
 * box come from, and all end in PartitionSurface. That call fills the node arrays, the boxes and
 * the solids, which IsBorderPatch and GetPatchRange rely on afterwards.
 */
#include "vw3surf/intersect/surface_partition.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/evolution_surface.h"
#include "vw3surf/swept/exaction_surface.h"
#include "vw3surf/swept/expansion_surface.h"
#include "vw3surf/swept/lofted_surface.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/swept/spine.h"
#include "vw3surf/swept/swept_surface.h"

namespace {

// Chains of curves and surfaces over bases are followed this deep; deeper ones take the default.
constexpr int kMaxBasisDepth = 64;

// A count computed in double, cut towards zero and clamped into [0, kMaxPartitionNodes] (NaN
// gives 0), so that no value outside int reaches the conversion.
int ClampCount(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= double(kMaxPartitionNodes)) return kMaxPartitionNodes;
  return int(x);
}

int ClampCount(int x) { return std::min(std::max(x, 0), kMaxPartitionNodes); }

// Declared ahead because BasisCount2D and Curve2DCount call each other down a chain of basis
// curves.
int Curve2DCount(const MbCurve2D& c, int depth);

// A curve that returns itself as its basis ends the chain and answers with its own count;
// following it would only repeat the same call until the depth limit.
int BasisCount2D(const MbCurve2D& c, int depth) {
  const MbCurve2D& basis = c.GetBasisCurve();
  if (&basis == &c || depth >= kMaxBasisDepth) return ClampCount(c.GetCount());
  return Curve2DCount(basis, depth + 1);
}

int Curve2DCount(const MbCurve2D& c, int depth) {
  const double range = c.GetTMax() - c.GetTMin();
  int count = 8;
  switch (c.IsA()) {
  case mt_Line:
  case mt_LineSeg:
  case mt_LineSegment:
    count = 6;
    break;
  case mt_Circle:
  case mt_Ellipse:
    count = 11;
    break;
  case mt_Polyline:
  case mt_Bezier:
  case mt_Hermit:
  case mt_Nurbs:
  case mt_CubicSpline:
    // The doubling is done in double, so a huge point count cannot overflow int before the clamp.
    count = ClampCount(2.0 * double(c.GetPointsCount()));
    break;
  case mt_OffsetCurve:
  case mt_ReparamCurve:
    count = BasisCount2D(c, depth);
    break;
  case mt_Arc:
    // The range is rounded to a whole number before scaling. With PI2 as 2 pi, a half turn gives
    // floor(3.64) = 3, then 3 * 11 / 6.283 = 5.25, cut to 5. A range below about 0.5 gives 0,
    // which the return raises to 2.
    count = ClampCount(std::floor(range + 0.5 + Math3D::paramEpsilon) * 11.0 / Math::PI2);
    break;
  case mt_EllipseArc:
  case mt_TrimmedCurve: {
    const MbCurve2D& basis = c.GetBasisCurve();
    const int n = BasisCount2D(c, depth);
    const double basisRange = basis.GetTMax() - basis.GetTMin();
    // The basis count is cut to the trimmed share of its range: a quarter of a circle gives 11 *
    // 0.25 = 2.75, cut to 2. The epsilon on both sides keeps the ratio at 1 for equal ranges and
    // avoids 0 / 0 when both are zero.
    count = ClampCount(double(n) * (range + Math3D::paramEpsilon) / (basisRange + Math3D::paramEpsilon));
    break;
  }
  case mt_OffsetExtendedCurve:
    count = ClampCount(BasisCount2D(c, depth) + 2);
    break;
  case mt_Contour: {
    const MbContour& contour = static_cast<const MbContour&>(c);
    double sum = 0.0;
    // Adding stops once the sum reaches the limit, since the clamp would discard the rest. Null
    // segments are skipped.
    for (size_t i = 0; i < contour.GetSegmentsCount() && sum < kMaxPartitionNodes; ++i)
      if (const MbCurve2D* s = contour.GetSegment(i)) sum += Curve2DCount(*s, depth + 1);
    count = ClampCount(sum);
    break;
  }
  default:
    break;
  }
  // A spline without points or a contour without segments arrives here with 0 and still gets two
  // samples.
  return std::max(2, count);
}

int CurveCount(const MbCurve3D& c, int depth);

int SurfaceCurveCount(const MbSurfaceCurve& c, int depth) { return Curve2DCount(c.GetCurve(), depth + 1); }

// Unlike Curve2DCount this can return 0, for example for a very short arc. Where the result
// becomes a surface count, Scaled and CountsFor raise it to 2.
int CurveCount(const MbCurve3D& c, int depth) {
  if (depth >= kMaxBasisDepth) return ClampCount(c.GetCount());
  switch (c.IsA()) {
  case gt_Line3D:
  case gt_LineSegment3D: {
    MbVector3D d;
    // A line's derivative is constant, so parameter 0 serves for the whole line. A direction with
    // a minor coordinate has a box that is thin along that axis, so two nodes do; a line slanted
    // in all three axes fills its box badly and is split by six.
    c._FirstDer(0.0, d);
    return HasMinorCoordinate(d) ? 2 : 6;
  }
  case gt_Circle3D:
  case gt_Ellipse3D:
    return 11;
  case gt_Arc3D:
    return ClampCount(11.0 * c.GetTMax() / Math::PI2);
  case gt_ConeSpiral:
  case gt_CurveSpiral:
    // Eleven samples a turn: two and a half turns give 27.5, cut to 27.
    return ClampCount(11.0 * (c.GetTMax() - c.GetTMin()) / Math::PI2);
  case gt_PlaneCurve:
    return Curve2DCount(static_cast<const MbPlaneCurve&>(c).GetCurve(), depth + 1);
  case gt_TrimmedCurve3D:
  case gt_ReparamCurve3D: {
    // The cast is only needed to call GetBasisCurve; the basis is just read. Here a trimmed curve
    // takes the full count of its basis, so a quarter of a circle still gets 11, whereas
    // Curve2DCount reduces it to the trimmed share.
    const MbCurve3D& basis = const_cast<MbCurve3D&>(c).GetBasisCurve();
    if (&basis == &c) return ClampCount(c.GetCount());
    return CurveCount(basis, depth + 1);
  }
  case gt_ContourOnSurface:
  case gt_ContourOnPlane:
    return Curve2DCount(static_cast<const MbContourOnSurface&>(c).GetContour(), depth + 1);
  case gt_SurfaceCurve:
    return SurfaceCurveCount(static_cast<const MbSurfaceCurve&>(c), depth);
  case gt_SurfaceIntersectionCurve: {
    const auto& ic = static_cast<const MbSurfaceIntersectionCurve&>(c);
    // Both curves describe one space curve, so the more demanding one decides: 6 on one surface
    // and 40 on the other give 40.
    return std::max(SurfaceCurveCount(ic.GetCurveOne(), depth), SurfaceCurveCount(ic.GetCurveTwo(), depth));
  }
  default:
    return ClampCount(c.GetCount());
  }
}

// Declared ahead because KindCounts calls back into CountsFor for offset and bounded surfaces. The
// definition in the second unnamed namespace below is this same function.
void CountsFor(const MbSurface& surface, double umin, double umax, double vmin, double vmax, int& nu, int& nv,
               int depth);

// The counts of the table before the scaling; false when the result is final (a bounded surface
// over a bounded one).
bool KindCounts(const MbSurface& surface, const MbSurface& e, int& nu, int& nv, int depth) {
  switch (e.IsA()) {
  case gt_Plane: {
    MbVector3D n;
    // A plane's normal is the same everywhere, so (0, 0) need not lie in the rectangle. Returning
    // false keeps the count whatever the rectangle's size: a quarter of a slanted plane still gets
    // 6 x 6.
    e._Normal(0.0, 0.0, n);
    nu = nv = HasMinorCoordinate(n) ? 2 : 6;
    return false;
  }
  case gt_ConeSurface:
    nu = 11;
    nv = 6;
    return true;
  case gt_CylinderSurface: {
    MbVector3D d;
    e._DeriveV(0.0, 0.0, d);
    nu = 11;
    nv = HasMinorCoordinate(d) ? 2 : 6;
    return true;
  }
  case gt_SphereSurface:
    nu = 11;
    nv = 6;
    return true;
  case gt_TorusSurface:
    nu = 13;
    nv = 11;
    return true;
  case gt_ExtrusionSurface:
    // The curve depth starts at 0 again, since the chain of curves is limited separately from the
    // chain of surfaces.
    nu = CurveCount(static_cast<const MbSweptSurface&>(e).GetCurve(), 0);
    nv = 6;
    return true;
  case gt_RevolutionSurface:
    nu = CurveCount(static_cast<const MbSweptSurface&>(e).GetCurve(), 0);
    nv = 11;
    return true;
  case gt_EvolutionSurface:
    nu = CurveCount(static_cast<const MbSweptSurface&>(e).GetCurve(), 0);
    nv = CurveCount(static_cast<const MbEvolutionSurface&>(e).GetSpine().GetCurve(), 0);
    return true;
  case gt_ExactionSurface:
    nu = CurveCount(static_cast<const MbSweptSurface&>(e).GetCurve(), 0);
    nv = CurveCount(static_cast<const MbExactionSurface&>(e).GetSpine().GetCurve(), 0);
    return true;
  case gt_ExpansionSurface:
    nu = CurveCount(static_cast<const MbSweptSurface&>(e).GetCurve(), 0);
    nv = CurveCount(static_cast<const MbExpansionSurface&>(e).GetGuide(), 0);
    return true;
  case gt_RuledSurface: {
    const auto& r = static_cast<const MbRuledSurface&>(e);
    // Both edge curves are sampled by the same u nodes, so the larger count is taken.
    nu = std::max(CurveCount(r.GetCurve(), 0), CurveCount(r.GetCurve2(), 0));
    nv = 6;
    return true;
  }
  case gt_SplineSurface: {
    const auto& s = static_cast<const MbSplineSurface&>(e);
    // A closed direction needs one more node to return to its start: 8 points give 9 nodes and so
    // 8 patches around.
    nu = ClampCount(s.GetUPointCount() + (s.IsUClosed() ? 1 : 0));
    nv = ClampCount(s.GetVPointCount() + (s.IsVClosed() ? 1 : 0));
    return true;
  }
  case gt_OffsetSurface: {
    const MbSurface& basis = e.GetBasisSurface();
    if (&basis == &e || depth >= kMaxBasisDepth) break;
    // The basis is counted over its whole domain, a share of 1, and the caller then scales the
    // result to the rectangle. An offset of a slanted plane is therefore scaled although the plane
    // itself is not: 6 x 6 over a quarter of u becomes 2 x 6.
    CountsFor(basis, basis.GetUMin(), basis.GetUMax(), basis.GetVMin(), basis.GetVMax(), nu, nv, depth + 1);
    return true;
  }
  case gt_LoftedSurface: {
    const auto& l = static_cast<const MbLoftedSurface&>(e);
    int most = 2;
    for (size_t i = 0; i < l.GetSectionsCount(); ++i) most = std::max(most, CurveCount(l.GetSection(i), 0));
    nu = most;
    nv = ClampCount(e.GetVCount());
    return true;
  }
  case gt_ChamferSurface:
  case gt_FilletSurface:
    nu = ClampCount(e.GetUCount());
    nv = 2;
    return true;
  case gt_CurveBoundedSurface:
    // When GetSurface returns the surface itself, recursing would repeat the same question, so the
    // surface's own counts below are used.
    if (&e == &surface || depth >= kMaxBasisDepth) break;
    CountsFor(e, e.GetUMin(), e.GetUMax(), e.GetVMin(), e.GetVMax(), nu, nv, depth + 1);
    return false;
  default:
    break;
  }
  // Reached by kinds without a rule and by the breaks above.
  nu = ClampCount(surface.GetUCount());
  nv = ClampCount(surface.GetVCount());
  return true;
}

// Rounds to the nearest count: 11 nodes over a share of 0.3 give 3.3 + 0.5 = 3.8, cut to 3. A
// domain of zero width makes the share infinite or NaN, and the count then stays unscaled.
int Scaled(int n, double share) {
  if (!std::isfinite(share)) return std::max(2, n);
  return std::max(2, ClampCount(std::trunc(double(n) * share + 0.5)));
}

} // namespace

// The negated test also returns false for a NaN length. For (1, 1, 0.05) the limit is about 0.071,
// so z is minor; for (1, 1, 1) it is about 0.087 and no coordinate is.
bool HasMinorCoordinate(const MbVector3D& v) {
  const double length = v.Length();
  if (!(length >= Math3D::lengthEpsilon)) return false;
  const double small = 0.05 * length;
  return std::fabs(v.x) < small || std::fabs(v.y) < small || std::fabs(v.z) < small;
}

int CurveSampleCount(const MbCurve3D& curve) { return CurveCount(curve, 0); }

int Curve2DSampleCount(const MbCurve2D& curve) { return Curve2DCount(curve, 0); }

namespace {

void CountsFor(const MbSurface& surface, double umin, double umax, double vmin, double vmax, int& nu, int& nv,
               int depth) {
  const MbSurface& e = surface.GetSurface();
  int cu = 2, cv = 2;
  const bool scale = KindCounts(surface, e, cu, cv, depth);
  if (scale) {
    cu = Scaled(cu, (umax - umin) / (e.GetUMax() - e.GetUMin()));
    cv = Scaled(cv, (vmax - vmin) / (e.GetVMax() - e.GetVMin()));
  }
  // Unscaled counts bypass Scaled, so the lower and upper limits are applied once more for them.
  nu = std::min(std::max(cu, 2), kMaxPartitionNodes);
  nv = std::min(std::max(cv, 2), kMaxPartitionNodes);
}

} // namespace

void PartitionNodeCounts(const MbSurface& surface, double umin, double umax, double vmin, double vmax,
                         int& nu, int& nv) {
  CountsFor(surface, umin, umax, vmin, vmax, nu, nv, 0);
}

void PartitionNodeCounts(const MbSurface& surface, int& nu, int& nv) {
  PartitionNodeCounts(surface, surface.GetUMin(), surface.GetUMax(), surface.GetVMin(), surface.GetVMax(), nu,
                      nv);
}

MbSurfacePartition::MbSurfacePartition(const MbSurface& surface, int nu_, int nv_)
    : nu(nu_), nv(nv_), nodes(nullptr), nodeU(nullptr), nodeV(nullptr), boxes(0, 8), solids(0, 8),
      thickness(1e-8), box(), du(0.0), dv(0.0), umin(surface.GetUMin()), vmin(surface.GetVMin()),
      umax(surface.GetUMax()), vmax(surface.GetVMax()) {
  PartitionSurface(surface, false, nullptr);
}

MbSurfacePartition::MbSurfacePartition(const MbSurface& surface, const MbCube* given, double umin_,
                                       double umax_, int nu_, double vmin_, double vmax_, int nv_)
    : nu(nu_), nv(nv_), nodes(nullptr), nodeU(nullptr), nodeV(nullptr), boxes(0, 8), solids(0, 8),
      thickness(1e-8), box(), du(0.0), dv(0.0), umin(umin_), vmin(vmin_), umax(umax_), vmax(vmax_) {
  PartitionSurface(surface, false, given);
}

MbSurfacePartition::MbSurfacePartition(const MbSurface& surface, double umin_, double umax_, double vmin_,
                                       double vmax_)
    : nu(2), nv(2), nodes(nullptr), nodeU(nullptr), nodeV(nullptr), boxes(0, 8), solids(0, 8),
      thickness(1e-8), box(), du(0.0), dv(0.0), umin(umin_), vmin(vmin_), umax(umax_), vmax(vmax_) {
  // The counts of 2 set above are placeholders; the real ones must be known before
  // PartitionSurface sizes the arrays.
  PartitionNodeCounts(surface, umin, umax, vmin, vmax, nu, nv);
  PartitionSurface(surface, true, nullptr);
}

MbSurfacePartition::~MbSurfacePartition() {
  delete[] nodes;
  delete[] nodeU;
  delete[] nodeV;
}

void MbSurfacePartition::PartitionSurface(const MbSurface& surface, bool accumulate, const MbCube* given) {
  // A second run would leak the arrays and append a second set of patches to boxes and solids.
  if (nodes != nullptr || nodeU != nullptr || nodeV != nullptr) return;
  nu = std::min(std::max(nu, 2), kMaxPartitionNodes);
  nv = std::min(std::max(nv, 2), kMaxPartitionNodes);
  // From 4096 x 4096 the counts go to 2048 x 4096, 2048 x 2048, 1024 x 2048 and 1024 x 1024, which
  // is exactly the limit and stops the loop.
  while (size_t(nu) * size_t(nv) > kMaxPartitionNodeTotal) {
    if (nu >= nv)
      nu = std::max(2, nu / 2);
    else
      nv = std::max(2, nv / 2);
  }
  // Both counts are at least 2 by now, so neither divisor is zero.
  dv = (vmax - vmin) / double(nv - 1);
  du = (umax - umin) / double(nu - 1);
  const size_t count = size_t(nu) * size_t(nv);
  nodes = new MbCartPoint3D[count];
  nodeU = new double[count];
  nodeV = new double[count];
  boxes.Reserve(unsigned((nu - 1) * (nv - 1)));
  solids.Reserve(unsigned((nu - 1) * (nv - 1)));
  double v = vmin;
  // Rounding in the repeated addition can leave the last node slightly off umax or vmax. The
  // arrays keep the parameters really evaluated, and neighbouring patches read the same entries,
  // so they share their edges exactly.
  for (int iv = 0; iv < nv; ++iv, v += dv) {
    double u = umin;
    for (int iu = 0; iu < nu; ++iu, u += du) {
      const size_t i = size_t(iu) + size_t(iv) * size_t(nu);
      surface._PointOn(u, v, nodes[i]);
      nodeU[i] = u;
      nodeV[i] = v;
    }
  }
  if (accumulate) box.SetEmpty();
  double largest = 0.0;
  // Lives outside the loop so that a patch the builder leaves alone repeats the previous solid;
  // boxes and solids thus stay in step, one entry for each patch.
  MbIntfParallelEpiped solid;
  const int patches = (nu - 1) * (nv - 1);
  for (int k = 0; k < patches; ++k) {
    // Each row has one patch fewer than nodes, so patch and node indices drift apart. With nu = 4,
    // patch 5 is column 2, row 1, so l = 6 and the corners are 6, 7, 10 and 11.
    const int l = k % (nu - 1) + (k / (nu - 1)) * nu;
    MbCube patchBox;
    double deviation = 0.0;
    // The corners go in with v varying first: l, l + nu, l + 1, l + nu + 1.
    PatchParallelEpiped(surface, nodeU[l], nodeU[l + nu + 1], nodeV[l], nodeV[l + nu + 1], nodes[l],
                        nodes[l + nu], nodes[l + 1], nodes[l + nu + 1], solid, patchBox, deviation,
                        accumulate ? &box : nullptr);
    if (deviation > largest) largest = deviation;
    boxes.Add(patchBox);
    solids.Add(solid);
  }
  double thick = 1e-8;
  for (const MbIntfParallelEpiped& s : solids) thick = std::max(thick, s.C.Length());
  thickness = thick * 1.05;
  // A given box wins even when the patches were accumulated.
  if (given != nullptr) {
    box = *given;
  } else if (!accumulate) {
    box.SetEmpty();
    const_cast<MbSurface&>(surface).AddYourGabaritTo(box);
  }
  // An empty box is left empty instead of being widened into one that encloses something.
  if (!box.IsEmpty()) WidenBox(box, largest);
}

bool MbSurfacePartition::IsBorderPatch(int k) const {
  // Guards the division by nu - 1 below. With nu = 2 the single column is both first and last, so
  // every patch is a border patch.
  if (nu < 2 || nv < 2) return false;
  const int column = k % (nu - 1), row = k / (nu - 1);
  return column == 0 || column == nu - 2 || row == 0 || row == nv - 2;
}

void MbSurfacePartition::GetPatchRange(int k, double& u0, double& u1, double& v0, double& v1) const {
  // k must be a valid patch index, as nothing checks it here. Node l + nu + 1 is the opposite
  // corner and supplies both upper limits.
  const int l = k % (nu - 1) + (k / (nu - 1)) * nu;
  u0 = nodeU[l];
  u1 = nodeU[l + nu + 1];
  v0 = nodeV[l];
  v1 = nodeV[l + nu + 1];
}
