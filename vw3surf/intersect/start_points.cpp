// The start points of the intersection of two surfaces: the default search and scan of the surface
// interface, the plane's search and scan, the bounded surface's dispatcher and the chamfer and
// fillet search.
#include "vw3surf/intersect/start_points.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numeric/newton.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intersect/detail/start_rings.h"
#include "vw3surf/surface/surface_domain.h"
#include "vw3surf/surface/surface_pair_newton.h"
#include "vw3surf/swept/smooth_surface.h"

namespace {

using detail::newton_Found;

// The solver budgets of the default scan, its touch fallback and the blend scan.
constexpr int kScanIterations = 8;
constexpr int kTouchIterations = 12;
constexpr int kSmoothIterations = 16;
// The plane's scan solves with the same budget as the default scan.
constexpr int kPlaneIterations = 8;
// The linear estimate is refused for a segment this near the tangent plane (|m.t| at most this)
// and for derivatives this near parallel (c^2 at least 1 minus this).
constexpr double kEstimateMin = M_PI * 1e-8;
// The estimate is used only within this many steps of the node and the sample.
constexpr double kEstimateWindow = 1.4;
// The half width of a node's box in steps.
constexpr double kBoxShare = 0.6;
// The blend scan's closeness factor.
constexpr double kSmoothCloseness = 1.2;
// The smallest squared distance a candidate starts from.
constexpr double kFar = 1e300;

// The sample of the second surface: Q, T along the segment and C across it, by the extending forms.
bool SampleFrame(const MbSurface& s, int direction, double u, double v, MbCartPoint3D& q, MbVector3D& t,
                 MbVector3D& c) {
  MbVector3D su, sv;
  s._PointOn(u, v, q);
  s._DeriveU(u, v, su);
  s._DeriveV(u, v, sv);
  t = direction == 0 ? su : sv;
  c = direction == 0 ? sv : su;
  return detail::FiniteXYZ(q) && detail::FiniteXYZ(t) && detail::FiniteXYZ(c);
}

// The box of the sample: Q +- h T and Q +- h' C.
void SampleBox(const MbCartPoint3D& q, const MbVector3D& t, const MbVector3D& c, double along, double across,
               MbCartPoint3D& lo, MbCartPoint3D& hi) {
  detail::StartGrid::Box(q, t * along, c * across, lo, hi);
}

// The linear estimate of the node's parameters and the sample's shift where the line Q + tau e
// (e the unit direction of a derivative of length el) meets the tangent plane of the node
// (unit derivatives su, sv of lengths lu, lv, their cosine c and unit normal m; w = Q - P).
// False when the line runs within kEstimateMin of the plane.
bool LineEstimate(const MbVector3D& su, const MbVector3D& sv, double lu, double lv, double c,
                  const MbVector3D& m, const MbVector3D& w, const MbVector3D& e, double el, double& du,
                  double& dv, double& dt) {
  // Both vectors are unit, so me is the sine of the angle between the line and the tangent plane.
  // tau then solves m.(w + tau e) = 0, which puts x in the plane.
  const double me = m * e;
  if (std::fabs(me) <= kEstimateMin) return false;
  const double tau = -(m * w) / me;
  const MbVector3D x = w + e * tau;
  // a and b are the projections of x on the two derivatives, and they mix when these are not
  // perpendicular. With c = 0.5 and x = su + 2 sv, a = 2 and b = 2.5, so (2 - 1.25) / 0.75 = 1 and
  // (2.5 - 1) / 0.75 = 2 come back. Dividing by lu and lv turns lengths into parameters. Callers
  // must have ruled out c^2 = 1 and zero lengths.
  const double a = x * su, b = x * sv, det = 1.0 - c * c;
  du = (a - b * c) / det / lu;
  dv = (b - a * c) / det / lv;
  dt = tau / el;
  return std::isfinite(du) && std::isfinite(dv) && std::isfinite(dt);
}

// Moves (u, v) by dt along the segment's direction.
void Shift(int direction, double dt, double& u, double& v) {
  if (direction == 0)
    u += dt;
  else
    v += dt;
}

} // namespace

// ---- the default search ------------------------------------------------------------------------

void MbSurface::InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1,
                                 double vmax1, bool uclosed1, bool vclosed1, double umin2, double umax2,
                                 double vmin2, double vmax2, bool uclosed2, bool vclosed2,
                                 SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) const {
  if (!detail::FiniteRectangle(umin1, umax1, vmin1, vmax1) ||
      !detail::FiniteRectangle(umin2, umax2, vmin2, vmax2))
    return;
  // 1, 2. Counts and steps.
  int nu1 = 2, nv1 = 2, nu2 = 2, nv2 = 2;
  detail::StartCounts(*this, umin1, umax1, vmin1, vmax1, nu1, nv1);
  detail::StartCounts(other, umin2, umax2, vmin2, vmax2, nu2, nv2);
  const double du1 = (umax1 - umin1) / nu1, dv1 = (vmax1 - vmin1) / nv1;
  // 3. The grid, the parameters advanced by adding the steps.
  detail::StartGrid grid(static_cast<unsigned>((nu1 + 1) * (nv1 + 1)));
  // The nodes lie on the grid lines, both borders included, so 4 cells give 5 columns. Adding
  // steps lets rounding build up, and the last node can miss umax1 or vmax1 by a little.
  double v = vmin1;
  for (int j = 0; j <= nv1; ++j, v += dv1) {
    double u = umin1;
    for (int i = 0; i <= nu1; ++i, u += du1) {
      MbCartPoint3D p;
      MbVector3D su, sv;
      _PointOn(u, v, p);
      _DeriveU(u, v, su);
      _DeriveV(u, v, sv);
      // The derivatives are stored per unit of parameter, and only the box vectors carry the
      // steps. SurfaceIntersection multiplies by du1 and dv1 itself, so this grid cannot be given
      // to SmoothInitCells, which expects derivatives already scaled.
      grid.Add(u, v, p, su, sv, su * (kBoxShare * du1), sv * (kBoxShare * dv1));
    }
  }
  // 4. The rings, each segment scanned by this surface's SurfaceIntersection.
  detail::WalkStartRings(
      other, umin2, umax2, vmin2, vmax2, uclosed2, vclosed2, nu2, nv2,
      [&](int direction, double u2, double v2, double along, double across, int first, int last) {
        SurfaceIntersection(other, direction, grid.points, grid.derivesU, grid.derivesV, grid.us, grid.vs,
                            grid.boxMin, grid.boxMax, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2,
                            umax2, vmin2, vmax2, uclosed2, vclosed2, du1, dv1, u2, v2, along, across, first,
                            last, list1, list2);
      });
}

// Scans one isoline segment of the other surface against the node grid and adds at most one point
// per sample. It evaluates the samples first, pairs each with one node, and starts a solver from
// that pair when the two are near enough. The index first is also the ring number: on ring 0 the
// touch solver and the estimate across the segment are left out. du1 and dv1 must be the steps the
// grid was built with.
void MbSurface::SurfaceIntersection(const MbSurface& other, int direction, SArray<MbCartPoint3D>& points,
                                    SArray<MbVector3D>& derivesU, SArray<MbVector3D>& derivesV,
                                    SArray<double>& us, SArray<double>& vs, SArray<MbCartPoint3D>& boxMin,
                                    SArray<MbCartPoint3D>& boxMax, double& umin1, double& umax1,
                                    double& vmin1, double& vmax1, bool uclosed1, bool vclosed1, double& umin2,
                                    double& umax2, double& vmin2, double& vmax2, bool uclosed2, bool vclosed2,
                                    double du1, double dv1, double u2, double v2, double along, double across,
                                    int first, int last, SArray<MbCartPoint>& list1,
                                    SArray<MbCartPoint>& list2) const {
  const double ur1 = GetURegion(), vr1 = GetVRegion(), ur2 = other.GetURegion(), vr2 = other.GetVRegion();
  // Addresses are compared, so equal geometry held in two objects does not count as one base. On
  // one base a sample lies on the first surface too, and the choice of node must avoid the trivial
  // answer with equal parameters.
  const bool sameBase = &GetSurface() == &other.GetSurface();
  const unsigned nodes = points.Count();
  if (derivesU.Count() < nodes || derivesV.Count() < nodes || us.Count() < nodes || vs.Count() < nodes ||
      boxMin.Count() < nodes || boxMax.Count() < nodes)
    return;
  const int sel = direction == 0 ? 0 : 1;
  // 1, 2. The samples and their boxes, all at once: the nodes whose boxes meet the union of the
  // sample boxes are the only candidates of any sample (the same nodes in the same order, so the
  // same choice, at a fraction of the scans).
  struct Sample {
    double u2, v2;
    MbCartPoint3D q, lo, hi;
    MbVector3D t, c;
    bool ok;
  };
  std::vector<Sample> samples;
  if (last >= first) samples.reserve(size_t(std::min(last - first + 1, 1 << 16)));
  MbCartPoint3D unionLo(kFar, kFar, kFar), unionHi(-kFar, -kFar, -kFar);
  for (int index = first; index <= last; ++index, Shift(sel, along, u2, v2)) {
    Sample sm{u2, v2, MbCartPoint3D(), MbCartPoint3D(), MbCartPoint3D(), MbVector3D(), MbVector3D(), false};
    sm.ok = detail::FinitePair(u2, v2) && SampleFrame(other, sel, u2, v2, sm.q, sm.t, sm.c);
    if (sm.ok) {
      SampleBox(sm.q, sm.t, sm.c, along, across, sm.lo, sm.hi);
      unionLo.x = std::min(unionLo.x, sm.lo.x);
      unionLo.y = std::min(unionLo.y, sm.lo.y);
      unionLo.z = std::min(unionLo.z, sm.lo.z);
      unionHi.x = std::max(unionHi.x, sm.hi.x);
      unionHi.y = std::max(unionHi.y, sm.hi.y);
      unionHi.z = std::max(unionHi.z, sm.hi.z);
    }
    samples.push_back(sm);
  }
  std::vector<unsigned> candidates;
  for (unsigned n = 0; n < nodes; ++n)
    if (detail::BoxesOverlap(boxMin[n], boxMax[n], unionLo, unionHi)) candidates.push_back(n);
  for (const Sample& sm : samples) {
    if (!sm.ok) continue;
    // The first loop has run u2 and v2 past the segment, so they are set back to the sample before
    // they serve as its parameters.
    u2 = sm.u2;
    v2 = sm.v2;
    const MbCartPoint3D &q = sm.q, &lo = sm.lo, &hi = sm.hi;
    const MbVector3D &t = sm.t, &c = sm.c;
    // 3. The candidate node.
    int best = -1;
    double bestDp = 0.0, bestDm2 = kFar;
    const double tl = t.Length();
    for (unsigned n : candidates) {
      if (!detail::BoxesOverlap(boxMin[n], boxMax[n], lo, hi)) continue;
      const MbVector3D w = q - points[n];
      const double dm2 = w * w;
      if (sameBase) {
        const double dp = std::hypot(us[n] - u2, vs[n] - v2);
        // On one base the nearest node would be the sample's own place, so the node farthest in
        // parameters wins. Within tl of the sample that alone decides; farther out a node must
        // also be nearer than the best so far. With tl = 1, a node at dp = 3 and distance 0.5
        // replaces one at dp = 0.1, but a node at dp = 4 and distance 2 does not replace it, as 4
        // < 0.25 fails. A node with dp = 0 never wins.
        const bool take = std::sqrt(dm2) < tl ? dp > bestDp : dp > bestDp && dm2 < bestDm2;
        if (take) {
          best = static_cast<int>(n);
          bestDp = dp;
          bestDm2 = dm2;
        }
      } else if (dm2 < bestDm2) {
        best = static_cast<int>(n);
        bestDm2 = dm2;
      }
    }
    if (best < 0) continue;
    // 4. Closeness.
    const MbCartPoint3D& p = points[best];
    const MbVector3D& su = derivesU[best];
    const MbVector3D& sv = derivesV[best];
    const double lu = su.Length(), lv = sv.Length(), cl = c.Length();
    const MbVector3D w = q - p;
    const double d = w.Length();
    // The distance allowed is the longer node step plus the longer sample step, both measured in
    // space. With du1 lu = 2, dv1 lv = 1, along tl = 1 and across cl = 3 the limit is 5.
    const double limit = std::max(du1 * lu, dv1 * lv) + std::max(along * tl, across * cl);
    // Written as negations, the tests also turn away a distance or length that is not a number.
    // The lengths lu, lv and tl are divisors further on and must be above zero.
    if (!(d <= limit) || !(lu > Math3D::lengthEpsilon) || !(lv > Math3D::lengthEpsilon) ||
        !(tl > Math3D::lengthEpsilon))
      continue;
    // 5. The solve.
    double u1 = us[best], v1 = vs[best], a = u2, b = v2;
    int r = -1;
    auto solve = [&](int free, bool touch) {
      // The default solver puts the start values back when it returns newton_Broken but leaves its
      // last iterate on newton_Budget, so the touch solver may begin from either. Both change u1,
      // v1, a and b in place.
      r = SurfaceIntersectNewton(other, free, Math3D::metricEpsilon, kScanIterations, u1, v1, a, b, false,
                                 false);
      if (r != newton_Found && touch && first > 0)
        r = IntersectNewtonTouch(*this, other, free, Math3D::metricEpsilon, kTouchIterations, u1, v1, a, b,
                                 false, false);
    };
    if (d < limit * Math3D::paramRegion) {
      solve(sel, true);
    } else {
      const MbVector3D eu = su / lu, ev = sv / lv, et = t / tl;
      MbVector3D m = eu | ev;
      const double ml = m.Length();
      // Parallel derivatives give a zero cross product and leave m zero; the test on cs below then
      // refuses the estimate before its divisor 1 - c^2 can vanish. The margin of about 3.1e-8
      // asks for an angle of at least some 1.8e-4 radians.
      if (ml > 0.0) m = m / ml;
      const double cs = eu * ev;
      double du = 0.0, dv = 0.0, dt = 0.0;
      if (cs * cs < 1.0 - kEstimateMin && LineEstimate(eu, ev, lu, lv, cs, m, w, et, tl, du, dv, dt)) {
        // The tangent plane describes the surface only near the node, so an estimate farther off
        // is not used. With du1 = 0.5, a shift in u1 of up to 0.7 is accepted.
        if (std::fabs(du) <= kEstimateWindow * du1 && std::fabs(dv) <= kEstimateWindow * dv1 &&
            std::fabs(dt) <= kEstimateWindow * along) {
          u1 += du;
          v1 += dv;
          Shift(sel, dt, a, b);
          solve(sel, true);
        } else if (first > 0 && cl > Math3D::lengthEpsilon &&
                   LineEstimate(eu, ev, lu, lv, cs, m, w, c / cl, cl, du, dv, dt) &&
                   std::fabs(du) <= kEstimateWindow * du1 && std::fabs(dv) <= kEstimateWindow * dv1 &&
                   std::fabs(dt) <= kEstimateWindow * across) {
          // The line along the segment met the plane outside the window, so on inner rings the
          // line across is tried. Its estimate has overwritten du, dv and dt, and the other
          // parameter of the second surface is freed to match. No touch solver follows.
          u1 += du;
          v1 += dv;
          Shift(1 - sel, dt, a, b);
          solve(1 - sel, false);
        }
      }
    }
    if (r != newton_Found || !detail::FinitePair(u1, v1) || !detail::FinitePair(a, b)) continue;
    // 6. Correction, the repeats and the trivial point of one base surface.
    CorrectParameter(false, uclosed1, umin1, umax1, u1, ur1);
    CorrectParameter(false, vclosed1, vmin1, vmax1, v1, vr1);
    CorrectParameter(false, uclosed2, umin2, umax2, a, ur2);
    CorrectParameter(false, vclosed2, vmin2, vmax2, b, vr2);
    // Correction comes before the comparison with the lists, so that repeats are judged on the
    // very values that would be stored.
    if (detail::StartListed(list1, list2, u1, v1, a, b, ur1, vr1, ur2, vr2)) continue;
    // Equal parameters on one base name the same point twice, not a crossing. Both pairs must
    // agree for the drop, so a point with u1 = a but v1 clearly apart from b is kept.
    if (sameBase && std::fabs(u1 - a) <= ur1 && std::fabs(v1 - b) <= vr1) continue;
    detail::StartRecord(list1, list2, u1, v1, a, b, first);
  }
}

// ---- the plane -------------------------------------------------------------------------------

void MbPlane::InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1, double vmax1,
                               bool uclosed1, bool vclosed1, double umin2, double umax2, double vmin2,
                               double vmax2, bool uclosed2, bool vclosed2, SArray<MbCartPoint>& list1,
                               SArray<MbCartPoint>& list2) const {
  if (!detail::FiniteRectangle(umin1, umax1, vmin1, vmax1) ||
      !detail::FiniteRectangle(umin2, umax2, vmin2, vmax2))
    return;
  int nu2 = 2, nv2 = 2;
  detail::StartCounts(other, umin2, umax2, vmin2, vmax2, nu2, nv2);
  detail::WalkStartRings(
      other, umin2, umax2, vmin2, vmax2, uclosed2, vclosed2, nu2, nv2,
      [&](int direction, double u2, double v2, double along, double across, int first, int last) {
        ElementIntersection(other, direction, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2, umax2,
                            vmin2, vmax2, uclosed2, vclosed2, u2, v2, along, across, first, last, list1,
                            list2);
      });
}

// Walks the segment by intervals, not by samples, and adds at most one point for each: indices 0
// to 3 mean 4 intervals and 5 samples along the isoline. An interval is tried at its ends when
// they lie near the plane, then at its middle when the ends are not clearly on one side, and
// otherwise, on inner rings, by a step across.
void MbPlane::ElementIntersection(const MbSurface& other, int direction, double& umin1, double& umax1,
                                  double& vmin1, double& vmax1, bool uclosed1, bool vclosed1, double& umin2,
                                  double& umax2, double& vmin2, double& vmax2, bool uclosed2, bool vclosed2,
                                  double u2, double v2, double along, double across, int first, int last,
                                  SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) const {
  const double ur1 = GetURegion(), vr1 = GetVRegion(), ur2 = other.GetURegion(), vr2 = other.GetVRegion();
  const double band = Math3D::angleRegion;
  MbVector3D n = position.GetAxisZ();
  const double nl = n.Length();
  if (!(nl > 0.0) || !std::isfinite(nl)) return;
  n = n / nl;
  const MbCartPoint3D& o = position.GetOrigin();
  auto delta = [&](double a, double b) {
    MbCartPoint3D q;
    other._PointOn(a, b, q);
    return n * (q - o);
  };
  // Clearly on one side: both at most -band or both at least band (a non-finite value never is).
  auto oneSide = [&](double x, double y) { return (x <= -band && y <= -band) || (x >= band && y >= band); };
  const int sel = direction == 0 ? 0 : 1;
  double dp = delta(u2, v2);
  for (int index = first; index <= last; ++index) {
    double nu = u2, nv = v2;
    Shift(sel, along, nu, nv);
    const double dn = delta(nu, nv);
    // The plane's parameters carry no prepared value into the first solve.
    double p = 0.0, q = 0.0, a = nu, b = nv;
    // The solve lambda reads s by reference, so step 5 changes the free parameter by setting s
    // before it calls.
    int s = sel, r = -1;
    auto solve = [&](bool sw) {
      r = SurfaceIntersectNewton(other, s, Math3D::metricEpsilon, kPlaneIterations, p, q, a, b, false, false);
      if (r != newton_Found && sw && first != 0)
        r = SwitchSurface(other, s, Math3D::metricEpsilon, kPlaneIterations, p, q, a, b, false, false);
    };
    if (std::isfinite(dn) && detail::FinitePair(nu, nv) && detail::FinitePair(u2, v2)) {
      // 3, 4. The samples within the band.
      if (std::fabs(dn) < band) solve(true);
      // The earlier sample is tried after the next one. A sample near the plane can thus be solved
      // from in two neighbouring intervals, and StartListed drops the second find.
      if (r != newton_Found && std::fabs(dp) < band) {
        a = u2;
        b = v2;
        solve(true);
      }
      // 5. A crossing between the samples, else the probe across on inner rings.
      if (r != newton_Found) {
        // A value inside the band belongs to no side, so distances of 2 and 0.5 bands also count
        // as a possible crossing, while 2 and 1 do not.
        if (!oneSide(dp, dn)) {
          // With no earlier solve, a and b still hold the next sample and this is the middle of
          // the interval: u2 = 1 and a next value of 1.5 give 1.25.
          a = 0.5 * (u2 + a);
          b = 0.5 * (v2 + b);
          solve(true);
        } else if (first != 0) {
          // The probe looks one step across from the earlier sample. A change of side there starts
          // a solve from the probe with the crossing parameter free and no SwitchSurface after it.
          s = 1 - sel;
          a = u2;
          b = v2;
          Shift(s, across, a, b);
          const double dx = delta(a, b);
          if (std::isfinite(dx) && !oneSide(dp, dx)) solve(false);
        }
      }
      // 6. The record.
      if (r == newton_Found && detail::FinitePair(p, q) && detail::FinitePair(a, b)) {
        // Only the second surface's parameters are corrected. The plane's p and q are left as
        // solved and are instead classified against the first rectangle, where -1 drops the point.
        CorrectParameter(false, uclosed2, umin2, umax2, a, ur2);
        CorrectParameter(false, vclosed2, vmin2, vmax2, b, vr2);
        if (!detail::StartListed(list1, list2, p, q, a, b, ur1, vr1, ur2, vr2) &&
            ::PointClassification(MbCartPoint(p, q), umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, ur1,
                                  vr1) != -1)
          detail::StartRecord(list1, list2, p, q, a, b, first);
      }
    }
    // 7. The next sample, whatever the solvers did.
    u2 = nu;
    v2 = nv;
    dp = dn;
  }
}

// ---- the bounded surface --------------------------------------------------------------------

void MbCurveBoundedSurface::InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1,
                                             double vmax1, bool uclosed1, bool vclosed1, double umin2,
                                             double umax2, double vmin2, double vmax2, bool uclosed2,
                                             bool vclosed2, SArray<MbCartPoint>& list1,
                                             SArray<MbCartPoint>& list2) const {
  // The kind of the basis picks the search, and the object passed on differs. A plane searches as
  // itself, whereas the blend search gets this bounded surface as its first surface. The qualified
  // MbSurface call in the last branch bypasses virtual dispatch; a plain call would come back to
  // this method without end.
  const MbSurface& basis = GetSurface();
  const int code = basis.IsA();
  if (code == gt_Plane)
    basis.InitIntersection(other, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2, umax2, vmin2, vmax2,
                           uclosed2, vclosed2, list1, list2);
  else if (code == gt_ChamferSurface || code == gt_FilletSurface)
    SmoothInitIntersection(*this, other, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2, umax2, vmin2,
                           vmax2, uclosed2, vclosed2, list1, list2);
  else
    MbSurface::InitIntersection(other, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2, umax2, vmin2,
                                vmax2, uclosed2, vclosed2, list1, list2);
}

// ---- chamfer and fillet surfaces ------------------------------------------------------------

void MbSmoothSurface::InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1,
                                       double vmax1, bool uclosed1, bool vclosed1, double umin2, double umax2,
                                       double vmin2, double vmax2, bool uclosed2, bool vclosed2,
                                       SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) const {
  SmoothInitIntersection(*this, other, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2, umax2, vmin2,
                         vmax2, uclosed2, vclosed2, list1, list2);
}

// Builds the blend's node grid and hands each ring segment of s2 to SmoothInitCells. Only u asks
// the surface for a count: the three rows and dv1 rely on exactly two cells in v.
void SmoothInitIntersection(const MbSurface& s1, const MbSurface& s2, double umin1, double umax1,
                            double vmin1, double vmax1, bool uclosed1, bool vclosed1, double umin2,
                            double umax2, double vmin2, double vmax2, bool uclosed2, bool vclosed2,
                            SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) {
  if (!detail::FiniteRectangle(umin1, umax1, vmin1, vmax1) ||
      !detail::FiniteRectangle(umin2, umax2, vmin2, vmax2))
    return;
  // 1. Counts and steps: two cells across the blend always.
  int nu1 = detail::StartCount(umin1, umax1, s1.GetUCount(), s1.GetUMin(), s1.GetUMax()), nv1 = 2;
  detail::CapStartCells(nu1, nv1);
  int nu2 = 2, nv2 = 2;
  detail::StartCounts(s2, umin2, umax2, vmin2, vmax2, nu2, nv2);
  const double du1 = (umax1 - umin1) / nu1, dv1 = (vmax1 - vmin1) / 2.0;
  // 2. Three rows of cell centres, by the clamping forms, derivatives scaled by the steps.
  detail::StartGrid grid(static_cast<unsigned>(3 * nu1));
  for (int j = 0; j <= 2; ++j) {
    const double v = vmin1 + j * dv1;
    for (int i = 0; i < nu1; ++i) {
      // Nodes sit at cell centres in u: from 0 to 8 with nu1 = 4 they are 1, 3, 5 and 7. The
      // clamping forms may move their arguments, so u and w are set anew before each evaluation
      // and the grid stores the value as planned.
      double u = umin1 + (i + 0.5) * du1, w = v;
      MbCartPoint3D p;
      MbVector3D su, sv;
      s1.PointOn(u, w, p);
      u = umin1 + (i + 0.5) * du1;
      w = v;
      s1.DeriveU(u, w, su);
      u = umin1 + (i + 0.5) * du1;
      w = v;
      s1.DeriveV(u, w, sv);
      const MbVector3D a = su * du1, b = sv * dv1;
      // The stored derivatives are vectors of one whole step, so SmoothInitCells reads their
      // lengths as step lengths in space and needs neither du1 nor dv1.
      grid.Add(umin1 + (i + 0.5) * du1, v, p, a, b, a * kBoxShare, b * kBoxShare);
    }
  }
  // 3. The rings.
  detail::WalkStartRings(
      s2, umin2, umax2, vmin2, vmax2, uclosed2, vclosed2, nu2, nv2,
      [&](int direction, double u2, double v2, double along, double across, int first, int last) {
        SmoothInitCells(s1, s2, direction, grid.points, grid.derivesU, grid.derivesV, grid.us, grid.vs,
                        grid.boxMin, grid.boxMax, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2,
                        umax2, vmin2, vmax2, uclosed2, vclosed2, u2, v2, along, across, first, last, list1,
                        list2);
      });
}

// This scan finishes one sample before it evaluates the next. It has no linear estimate, no
// attempt across and no special choice of node for one base surface; the nearest node with an
// overlapping box is the start.
void SmoothInitCells(const MbSurface& s1, const MbSurface& s2, int direction, SArray<MbCartPoint3D>& points,
                     SArray<MbVector3D>& derivesU, SArray<MbVector3D>& derivesV, SArray<double>& us,
                     SArray<double>& vs, SArray<MbCartPoint3D>& boxMin, SArray<MbCartPoint3D>& boxMax,
                     double umin1, double umax1, double vmin1, double vmax1, bool uclosed1, bool vclosed1,
                     double umin2, double umax2, double vmin2, double vmax2, bool uclosed2, bool vclosed2,
                     double u2, double v2, double along, double across, int first, int last,
                     SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) {
  const double ur1 = s1.GetURegion(), vr1 = s1.GetVRegion(), ur2 = s2.GetURegion(), vr2 = s2.GetVRegion();
  const unsigned nodes = points.Count();
  if (derivesU.Count() < nodes || derivesV.Count() < nodes || us.Count() < nodes || vs.Count() < nodes ||
      boxMin.Count() < nodes || boxMax.Count() < nodes)
    return;
  const int sel = direction == 0 ? 0 : 1;
  // The shift stands in the loop header so that a sample skipped by continue still advances the
  // position and later samples keep their places.
  for (int index = first; index <= last; ++index, Shift(sel, along, u2, v2)) {
    MbCartPoint3D q;
    MbVector3D t, c;
    if (!detail::FinitePair(u2, v2) || !SampleFrame(s2, sel, u2, v2, q, t, c)) continue;
    MbCartPoint3D lo, hi;
    SampleBox(q, t, c, along, across, lo, hi);
    int best = -1;
    double bestDm2 = kFar;
    for (unsigned n = 0; n < nodes; ++n) {
      if (!detail::BoxesOverlap(boxMin[n], boxMax[n], lo, hi)) continue;
      const MbVector3D w = q - points[n];
      const double dm2 = w * w;
      if (dm2 < bestDm2) {
        best = static_cast<int>(n);
        bestDm2 = dm2;
      }
    }
    if (best < 0) continue;
    const double la = derivesU[best].Length(), lb = derivesV[best].Length(), tl = t.Length();
    double limit = std::max(la, lb);
    // The limit is the smaller of the longer node step and the sample's reach, where the default
    // scan adds the two. With la = 2, lb = 0.5, along tl = 1 and across |C| = 1.5, ring 0 ignores
    // the step across and accepts distances up to 1.2, while inner rings accept up to 1.2 times
    // 1.5, or 1.8.
    const double reach = first == 0 ? along * tl : std::max(along * tl, across * c.Length());
    if (reach < limit) limit = reach;
    if (!(std::sqrt(bestDm2) <= kSmoothCloseness * limit) || !(la > Math3D::lengthEpsilon) ||
        !(lb > Math3D::lengthEpsilon) || !(tl > Math3D::lengthEpsilon))
      continue;
    double u1 = us[best], v1 = vs[best], a = u2, b = v2;
    int r = s1.SurfaceIntersectNewton(s2, sel, Math3D::metricEpsilon, kSmoothIterations, u1, v1, a, b, false,
                                      false);
    if (r != newton_Found && first > 0)
      r = IntersectNewtonTouch(s1, s2, sel, Math3D::metricEpsilon, kSmoothIterations, u1, v1, a, b, false,
                               false);
    if (r != newton_Found || !detail::FinitePair(u1, v1) || !detail::FinitePair(a, b)) continue;
    CorrectParameter(false, uclosed1, umin1, umax1, u1, ur1);
    CorrectParameter(false, vclosed1, vmin1, vmax1, v1, vr1);
    CorrectParameter(false, uclosed2, umin2, umax2, a, ur2);
    CorrectParameter(false, vclosed2, vmin2, vmax2, b, vr2);
    if (detail::StartListed(list1, list2, u1, v1, a, b, ur1, vr1, ur2, vr2)) continue;
    detail::StartRecord(list1, list2, u1, v1, a, b, first);
  }
}
