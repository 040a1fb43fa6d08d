// The marching steps along the intersection of two surfaces: the default step, the step of chamfer
// and fillet surfaces, the plane's step and the bounded surface's dispatcher.
#include "vw3surf/intersect/marching.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intersect/detail/pair_evaluation.h"
#include "vw3surf/surface/param_point_list.h"
#include "vw3surf/swept/smooth_surface.h"

namespace {

// The skew basis replaces the projections when the cosine of the derivatives exceeds this and
// its complement to 1 too.
constexpr double kSkewMin = detail::kFixedAngleRegion;
// A coordinate larger than its projection is cut back only when the projection exceeds this.
constexpr double kCutBackMin = 1e-7;
// A component above this counts: it lowers the step length, allows a second Newton call, clips.
constexpr double kComponentMin = 1e-4;
// An increment is divided by its derivative's length only when this many times that length
// exceeds the step length.
constexpr double kDivideFactor = 1000.0;
// Range ends: inside by more than kEndInside, landing within it, farther than kEndFar from it,
// the other component below kAlongEnd of the direction's length.
constexpr double kEndInside = 1e-7;
constexpr double kEndFar = 0.005;
constexpr double kAlongEnd = 0.995;
// The corrector's attempts per candidate and the factor of each.
constexpr int kAttempts = 4;
constexpr double kShrink = 0.25;
// The Newton budget of a corrector call.
constexpr int kCorrectorIterations = 8;
// The new direction: the surfaces touch below this length of N1 x N2; a shorter one is
// lengthened to kMinDirection.
constexpr double kTouchLength = 1e-4;
constexpr double kMinDirection = 0.5;
// The smooth step's u flags need this ratio of the components.
constexpr double kSmoothURatio = 3.0;
// Candidates: the first and at most one for each of the four parameters.
constexpr int kMaxCandidates = 5;

// The components of t along the unit derivatives eu, ev: the projections, replaced by the
// coordinates in the skew basis when the derivatives are neither orthogonal nor parallel, each
// cut back to its projection's magnitude where it exceeds it.
void Components(const MbVector3D& t, const MbVector3D& eu, const MbVector3D& ev, double& a, double& b) {
  const double p = t * eu, q = t * ev, c = eu * ev, w = 1.0 - c * c;
  a = p;
  b = q;
  if (std::fabs(c) > kSkewMin && w > kSkewMin) {
    a = (p - q * c) / w;
    b = (q - p * c) / w;
    if (std::fabs(a) > std::fabs(p) && std::fabs(p) > kCutBackMin) a = std::copysign(std::fabs(p), a);
    if (std::fabs(b) > std::fabs(q) && std::fabs(q) > kCutBackMin) b = std::copysign(std::fabs(q), b);
  }
}

double Increment(double h, double component, double length) {
  return kDivideFactor * length > h ? h * component / length : h * component;
}

// A derivative, its length and its unit vector (zero stays zero).
struct Tangent {
  MbVector3D d, e;
  double length = 0.0;
  void Set(const MbVector3D& v) {
    d = v;
    e = v;
    length = v.Length();
    if (length > 0.0) e = v * (1.0 / length);
  }
};

// One candidate of the corrector: which surface leads, which parameter of each is held.
struct Candidate {
  int surface, u1, u2;
};

// The clipping test of one parameter at its ends (upper first, the lower only when the upper
// fails); true when it clipped, the four increments then scaled so that this one lands on the end.
bool ClipAtEnd(double cur, double& inc, double lo, double hi, double own, double other, double length,
               bool inside, double (&incs)[4]) {
  if (!(std::fabs(own) > kComponentMin && std::fabs(other) < kAlongEnd * length) || inc == 0.0) return false;
  double end = 0.0;
  if ((!inside || hi - kEndInside > cur) && hi - kEndInside < cur + inc && std::fabs(cur - hi) > kEndFar)
    end = hi;
  else if ((!inside || lo + kEndInside < cur) && lo + kEndInside > cur + inc && std::fabs(cur - lo) > kEndFar)
    end = lo;
  else
    return false;
  const double f = std::fabs((end - cur) / inc);
  if (!std::isfinite(f)) return false;
  for (double& i : incs) i *= f;
  return true;
}

// The new direction at the new point: N1 x N2 along the old direction t, or, where the surfaces
// touch, the summed change w at the length of t. False when it is not finite.
bool NewDirection(const MbVector3D& n1, const MbVector3D& n2, MbVector3D w, const MbVector3D& t,
                  MbVector3D& out) {
  MbVector3D c = n1 | n2;
  const double len = c.Length();
  if (len > kTouchLength) {
    if (len < kMinDirection) c = c * (kMinDirection / len);
    out = c * t > 0.0 ? c : -c;
  } else {
    const double wl = w.Length();
    out = wl > 0.0 ? w * (t.Length() / wl) : t;
  }
  return detail::IsFiniteXYZ(out);
}

void NormalOf(const MbSurface& s, bool ext, double& u, double& v, MbVector3D& n) {
  if (ext)
    s._Normal(u, v, n);
  else
    s.Normal(u, v, n);
}

void Derivatives(const MbSurface& s, bool ext, double& u, double& v, MbVector3D& su, MbVector3D& sv) {
  if (ext) {
    s._DeriveU(u, v, su);
    s._DeriveV(u, v, sv);
  } else {
    s.DeriveU(u, v, su);
    s.DeriveV(u, v, sv);
  }
}

bool IsSmooth(const MbSurface& s) {
  const int code = s.GetSurface().IsA();
  return code == gt_ChamferSurface || code == gt_FilletSurface;
}

// The ranges of one step.
struct Ranges {
  double lo[4], hi[4];
  bool closed[4];
};

// The default step (smooth false) and the chamfer and fillet step (smooth true).
bool MarchStep(const MbSurface& s1, const MbSurface& s2, bool smooth, MbVector3D& t, double sag,
               const Ranges& r, double& u1, double& v1, double& u2, double& v2, bool ext1, bool ext2) {
  // 1. The start.
  MbCartPoint3D p1;
  MbVector3D d1u, d1v, d2u, d2v;
  detail::SurfaceFirst(s1, ext1, u1, v1, p1, d1u, d1v);
  Derivatives(s2, ext2, u2, v2, d2u, d2v);
  if (!detail::IsFiniteXYZ(p1) || !detail::IsFiniteXYZ(d1u) || !detail::IsFiniteXYZ(d1v) ||
      !detail::IsFiniteXYZ(d2u) || !detail::IsFiniteXYZ(d2v) || !detail::IsFiniteXYZ(t) ||
      !detail::IsFinitePoint(u1, v1) || !detail::IsFinitePoint(u2, v2) || !std::isfinite(sag))
    return false;
  Tangent tu1, tv1, tu2, tv2;
  tu1.Set(d1u);
  tv1.Set(d1v);
  tu2.Set(d2u);
  tv2.Set(d2v);
  // 2. Components.
  double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
  Components(t, tu1.e, tv1.e, a1, b1);
  Components(t, tu2.e, tv2.e, a2, b2);
  // 3, 4. Metric steps and the step length.
  const double hu1 = s1.DeviationStepU(u1, v1, sag) * tu1.length,
               hv1 = s1.DeviationStepV(u1, v1, sag) * tv1.length;
  const double hu2 = s2.DeviationStepU(u2, v2, sag) * tu2.length,
               hv2 = s2.DeviationStepV(u2, v2, sag) * tv2.length;
  const bool smooth2 = smooth && IsSmooth(s2);
  const double h1 = tu1.length > tv1.length ? hu1 : hv1, h2 = tu2.length > tv2.length ? hu2 : hv2;
  double h = smooth && !smooth2 ? h1 : std::max(h1, h2);
  const double steps[4] = {hu1, hv1, hu2, hv2}, lengths[4] = {tu1.length, tv1.length, tu2.length, tv2.length};
  const double comps[4] = {a1, b1, a2, b2};
  for (int i = 0; i < 4; ++i)
    if (lengths[i] > Math3D::lengthEpsilon && std::fabs(comps[i]) > kComponentMin && h > steps[i])
      h = steps[i];
  if (!std::isfinite(h)) return false;
  // 5. Increments.
  double inc[4];
  for (int i = 0; i < 4; ++i) inc[i] = Increment(h, comps[i], lengths[i]);
  // 6. The first candidate.
  Candidate list[kMaxCandidates];
  int count = 0;
  Candidate first;
  const bool lead = (std::fabs(a1) >= std::fabs(a2) && std::fabs(a1) >= std::fabs(b2)) ||
                    (std::fabs(b1) >= std::fabs(a2) && std::fabs(b1) >= std::fabs(b2));
  if (smooth) {
    first.surface = !smooth2 || lead ? 1 : 0;
    first.u1 = std::fabs(a1) >= kSmoothURatio * std::fabs(b1) ? 1 : 0;
    first.u2 = std::fabs(a2) >= kSmoothURatio * std::fabs(b2) ? 1 : 0;
  } else {
    first.surface = lead ? 1 : 0;
    first.u1 = std::fabs(a1) >= std::fabs(b1) ? 1 : 0;
    first.u2 = std::fabs(a2) >= std::fabs(b2) ? 1 : 0;
  }
  list[count++] = first;
  // 7. Range ends, in the order u1, v1, u2, v2.
  const double cur[4] = {u1, v1, u2, v2};
  const double other[4] = {b1, a1, b2, a2};
  const double tl = t.Length();
  for (int i = 0; i < 4; ++i) {
    if (smooth && i == 0 && !r.closed[0]) continue;
    if (smooth && i == 2 && smooth2 && !r.closed[2]) continue;
    if (!ClipAtEnd(cur[i], inc[i], r.lo[i], r.hi[i], comps[i], other[i], tl, !smooth, inc)) continue;
    Candidate c = first;
    if (i < 2) {
      c.surface = 1;
      c.u1 = i == 0 ? 1 : 0;
    } else {
      c.surface = 0;
      c.u2 = i == 2 ? 1 : 0;
    }
    list[count++] = c;
  }
  // 8. Tiny increments and the regions.
  for (double& i : inc)
    if (std::fabs(i) < Math3D::paramEpsilon) i = 0.0;
  const double reg[4] = {s1.GetURegion(u1, v1), s1.GetVRegion(u1, v1), s2.GetURegion(u2, v2),
                         s2.GetVRegion(u2, v2)};
  // 9. The corrector.
  const bool second1 = std::fabs(a1) > kComponentMin && std::fabs(b1) > kComponentMin;
  const bool second2 = std::fabs(a2) > kComponentMin && std::fabs(b2) > kComponentMin;
  double w[4] = {0.0, 0.0, 0.0, 0.0};
  bool found = false;
  for (int c = count - 1; c >= 0 && !found; --c) {
    Candidate cand = list[c];
    double s = 1.0;
    for (int attempt = 0; attempt < kAttempts && !found; ++attempt) {
      // A: surface two's solver holding a parameter of surface one; B: surface one's holding one
      // of surface two; A', B' the other parameter (selector 1 holds u of the argument surface).
      auto call = [&](int which) {
        for (int i = 0; i < 4; ++i) w[i] = cur[i] + s * inc[i];
        const bool a = which == 0 || which == 2;
        const bool primed = which >= 2;
        if (a && primed && !second1) return false;
        if (!a && primed && !second2) return false;
        const int hold = a ? (primed ? 1 - cand.u1 : cand.u1) : (primed ? 1 - cand.u2 : cand.u2);
        const int r2 = a ? s2.SurfaceIntersectNewton(s1, hold, Math3D::metricEpsilon, kCorrectorIterations,
                                                     w[2], w[3], w[0], w[1], ext2, ext1)
                         : s1.SurfaceIntersectNewton(s2, hold, Math3D::metricEpsilon, kCorrectorIterations,
                                                     w[0], w[1], w[2], w[3], ext1, ext2);
        return r2 == detail::newton_Found;
      };
      const int order[2][4] = {{1, 0, 3, 2}, {0, 1, 2, 3}}; // surface flag 0: B, A, B', A'
      bool solved = false;
      for (int k = 0; k < 4 && !solved; ++k) solved = call(order[cand.surface][k]);
      if (solved) {
        bool moved = attempt > 0;
        for (int i = 0; i < 4 && !moved; ++i) moved = std::fabs(w[i] - cur[i]) > reg[i];
        if (!moved) {
          cand.surface = 1 - cand.surface;
          s /= kShrink;
        } else {
          MbCartPoint3D q;
          double a = w[0], b = w[1];
          detail::SurfacePoint(s1, ext1, a, b, q);
          MbVector3D e = q - p1;
          const double el = e.Length();
          if (el > 0.0) e = e * (1.0 / el);
          if (!(e * t < tl * sag * s)) {
            found = true;
            break;
          }
          cand.surface = 1 - cand.surface;
          if (attempt == 0) s /= kShrink;
        }
      }
      s *= kShrink;
    }
  }
  if (!found) return false;
  // 10. Acceptance, on copies until the new direction is known.
  const bool ext[4] = {ext1, ext1, ext2, ext2};
  double delta[4];
  for (int i = 0; i < 4; ++i) {
    CorrectParameter(ext[i], r.closed[i], r.lo[i], r.hi[i], w[i], reg[i]);
    delta[i] = ParamDelta(r.closed[i], r.lo[i], r.hi[i], cur[i], w[i], false);
  }
  // 11. The new direction.
  MbVector3D n1, n2, e1u, e1v, e2u, e2v;
  NormalOf(s1, ext1, w[0], w[1], n1);
  NormalOf(s2, ext2, w[2], w[3], n2);
  Derivatives(s1, ext1, w[0], w[1], e1u, e1v);
  Derivatives(s2, ext2, w[2], w[3], e2u, e2v);
  MbVector3D dir;
  if (!NewDirection(n1, n2, e1u * delta[0] + e1v * delta[1] + e2u * delta[2] + e2v * delta[3], t, dir))
    return false;
  if (!detail::IsFinitePoint(w[0], w[1]) || !detail::IsFinitePoint(w[2], w[3])) return false;
  u1 = w[0];
  v1 = w[1];
  u2 = w[2];
  v2 = w[3];
  t = dir;
  return true;
}

Ranges MakeRanges(double umin1, double umax1, double vmin1, double vmax1, bool uclosed1, bool vclosed1,
                  double umin2, double umax2, double vmin2, double vmax2, bool uclosed2, bool vclosed2) {
  return Ranges{
      {umin1, vmin1, umin2, vmin2}, {umax1, vmax1, umax2, vmax2}, {uclosed1, vclosed1, uclosed2, vclosed2}};
}

} // namespace

bool MbSurface::NextIntersection(const MbSurface& other, MbVector3D& direction, double sag, double& umin1,
                                 double& umax1, double& vmin1, double& vmax1, bool uclosed1, bool vclosed1,
                                 double& umin2, double& umax2, double& vmin2, double& vmax2, bool uclosed2,
                                 bool vclosed2, double& u1, double& v1, double& u2, double& v2, bool ext1,
                                 bool ext2) const {
  return MarchStep(*this, other, false, direction, sag,
                   MakeRanges(umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2, umax2, vmin2, vmax2,
                              uclosed2, vclosed2),
                   u1, v1, u2, v2, ext1, ext2);
}

bool SmoothNextIntersection(const MbSurface& s1, const MbSurface& s2, MbVector3D& direction, double sag,
                            double& umin1, double& umax1, double& vmin1, double& vmax1, bool uclosed1,
                            bool vclosed1, double& umin2, double& umax2, double& vmin2, double& vmax2,
                            bool uclosed2, bool vclosed2, double& u1, double& v1, double& u2, double& v2,
                            bool ext1, bool ext2) {
  return MarchStep(s1, s2, true, direction, sag,
                   MakeRanges(umin1, umax1, vmin1, vmax1, uclosed1, vclosed1, umin2, umax2, vmin2, vmax2,
                              uclosed2, vclosed2),
                   u1, v1, u2, v2, ext1, ext2);
}

bool MbPlane::NextIntersection(const MbSurface& other, MbVector3D& t, double sag, double&, double&, double&,
                               double&, bool, bool, double& umin2, double& umax2, double& vmin2,
                               double& vmax2, bool uclosed2, bool vclosed2, double& u1, double& v1,
                               double& u2, double& v2, bool ext1, bool ext2) const {
  // 1. The start: the plane's point by PointOn, surface two's derivatives.
  MbCartPoint3D p;
  PointOn(u1, v1, p);
  MbVector3D d2u, d2v;
  Derivatives(other, ext2, u2, v2, d2u, d2v);
  if (!detail::IsFiniteXYZ(p) || !detail::IsFiniteXYZ(d2u) || !detail::IsFiniteXYZ(d2v) ||
      !detail::IsFiniteXYZ(t) || !detail::IsFinitePoint(u2, v2) || !std::isfinite(sag))
    return false;
  Tangent tu, tv;
  tu.Set(d2u);
  tv.Set(d2v);
  // 2 to 4. Components, step length and increments on surface two alone.
  double a2 = 0.0, b2 = 0.0;
  Components(t, tu.e, tv.e, a2, b2);
  const double hu = other.DeviationStepU(u2, v2, sag) * tu.length,
               hv = other.DeviationStepV(u2, v2, sag) * tv.length;
  double h = tu.length > tv.length ? hu : hv;
  if (tu.length > Math3D::lengthEpsilon && std::fabs(a2) > kComponentMin && h > hu) h = hu;
  if (tv.length > Math3D::lengthEpsilon && std::fabs(b2) > kComponentMin && h > hv) h = hv;
  if (!std::isfinite(h)) return false;
  double inc[4] = {Increment(h, a2, tu.length), Increment(h, b2, tv.length), 0.0, 0.0};
  // 5, 6. The first candidate and the range ends of surface two.
  int list[3];
  int count = 0;
  const int first = std::fabs(a2) >= std::fabs(b2) ? 1 : 0;
  list[count++] = first;
  const double tl = t.Length();
  const double cur[2] = {u2, v2}, lo[2] = {umin2, vmin2}, hi[2] = {umax2, vmax2};
  const double comps[2] = {a2, b2}, others[2] = {b2, a2};
  for (int i = 0; i < 2; ++i)
    if (ClipAtEnd(cur[i], inc[i], lo[i], hi[i], comps[i], others[i], tl, true, inc))
      list[count++] = i == 0 ? 1 : 0;
  // 7. Tiny increments and the regions.
  for (double& i : inc)
    if (std::fabs(i) < Math3D::paramEpsilon) i = 0.0;
  const double ru = other.GetURegion(u2, v2), rv = other.GetVRegion(u2, v2);
  // 8. The corrector; the plane's parameters follow every successful call.
  double nu = u2, nv = v2;
  bool found = false;
  for (int c = count - 1; c >= 0 && !found; --c) {
    int cand = list[c];
    double s = 1.0;
    for (int attempt = 0; attempt < kAttempts && !found; ++attempt) {
      nu = u2 + s * inc[0];
      nv = v2 + s * inc[1];
      bool solved = SurfaceIntersectNewton(other, cand, Math3D::metricEpsilon, kCorrectorIterations, u1, v1,
                                           nu, nv, ext1, ext2) == detail::newton_Found;
      if (!solved && std::fabs(a2) > kComponentMin && std::fabs(b2) > kComponentMin) {
        nu = u2 + s * inc[0];
        nv = v2 + s * inc[1];
        solved = SurfaceIntersectNewton(other, 1 - cand, Math3D::metricEpsilon, kCorrectorIterations, u1, v1,
                                        nu, nv, ext1, ext2) == detail::newton_Found;
      }
      if (solved) {
        const bool moved = attempt > 0 || std::fabs(u2 - nu) > ru || std::fabs(v2 - nv) > rv;
        if (!moved) {
          cand = 1 - cand;
          s /= kShrink;
        } else {
          MbCartPoint3D q;
          PointOn(u1, v1, q);
          MbVector3D e = q - p;
          const double el = e.Length();
          if (el > 0.0) e = e * (1.0 / el);
          if (!(e * t < tl * sag * s)) {
            found = true;
            break;
          }
          cand = 1 - cand;
          if (attempt == 0) s /= kShrink;
        }
      }
      s *= kShrink;
    }
  }
  if (!found) return false;
  // 9. Acceptance of surface two's parameters (the plane's are not corrected).
  CorrectParameter(ext2, uclosed2, umin2, umax2, nu, ru);
  CorrectParameter(ext2, vclosed2, vmin2, vmax2, nv, rv);
  const double du = ParamDelta(uclosed2, umin2, umax2, u2, nu, false);
  const double dv = ParamDelta(vclosed2, vmin2, vmax2, v2, nv, false);
  // 10. The new direction; at a touch the summed change in the plane.
  MbVector3D n1, n2, e2u, e2v;
  NormalOf(*this, ext1, u1, v1, n1);
  NormalOf(other, ext2, nu, nv, n2);
  Derivatives(other, ext2, nu, nv, e2u, e2v);
  MbVector3D wsum = e2u * du + e2v * dv;
  wsum = wsum - n1 * (wsum * n1);
  MbVector3D dir;
  if (!NewDirection(n1, n2, wsum, t, dir) || !detail::IsFinitePoint(nu, nv)) return false;
  u2 = nu;
  v2 = nv;
  t = dir;
  return true;
}

bool MbCurveBoundedSurface::NextIntersection(const MbSurface& other, MbVector3D& direction, double sag,
                                             double& umin1, double& umax1, double& vmin1, double& vmax1,
                                             bool uclosed1, bool vclosed1, double& umin2, double& umax2,
                                             double& vmin2, double& vmax2, bool uclosed2, bool vclosed2,
                                             double& u1, double& v1, double& u2, double& v2, bool ext1,
                                             bool ext2) const {
  const MbSurface& basis = GetSurface();
  const int code = basis.IsA();
  if (code == gt_Plane)
    return basis.NextIntersection(other, direction, sag, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1,
                                  umin2, umax2, vmin2, vmax2, uclosed2, vclosed2, u1, v1, u2, v2, ext1, ext2);
  if (code == gt_ChamferSurface || code == gt_FilletSurface)
    return SmoothNextIntersection(*this, other, direction, sag, umin1, umax1, vmin1, vmax1, uclosed1,
                                  vclosed1, umin2, umax2, vmin2, vmax2, uclosed2, vclosed2, u1, v1, u2, v2,
                                  ext1, ext2);
  return MbSurface::NextIntersection(other, direction, sag, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1,
                                     umin2, umax2, vmin2, vmax2, uclosed2, vclosed2, u1, v1, u2, v2, ext1,
                                     ext2);
}

bool MbSmoothSurface::NextIntersection(const MbSurface& other, MbVector3D& direction, double sag,
                                       double& umin1, double& umax1, double& vmin1, double& vmax1,
                                       bool uclosed1, bool vclosed1, double& umin2, double& umax2,
                                       double& vmin2, double& vmax2, bool uclosed2, bool vclosed2, double& u1,
                                       double& v1, double& u2, double& v2, bool ext1, bool ext2) const {
  return SmoothNextIntersection(*this, other, direction, sag, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1,
                                umin2, umax2, vmin2, vmax2, uclosed2, vclosed2, u1, v1, u2, v2, ext1, ext2);
}
