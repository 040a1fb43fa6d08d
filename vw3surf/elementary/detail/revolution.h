// Steps the cylinder, cone and sphere share: the angle-and-height parameter correction, the
// cos/sin cache, the polar angle of local coordinates and the correction of a projected foot, the
// counts and chord steps of an angle, the shape letter of a section swept along an axis with its
// folding of axis lengths, the box of a section circle, the placements for a direction, the break
// information of a smooth direction, the relative comparison of their sizes and the parameter map
// between two parameterisations.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/containers/sarray.h"
#include "core/numeric/sincos.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/surface.h"

namespace detail {

constexpr double kTurn = 6.283185307179586; // 2 pi
constexpr double kHalfTurn = 3.141592653589793;
constexpr double kQuarterTurn = 0.5 * kHalfTurn;
// A parameter moved by no more than this keeps its cached cosine and sine.
constexpr double kCacheRounding = 2.220446049250313e-16; // 2^-52

// A u range that spans a whole turn (within Math3D::paramEpsilon) is closed.
inline bool SpansTurn(double umin, double umax) { return umax - umin + Math3D::paramEpsilon > kTurn; }

// u wrapped into [umin, umin + 2 pi) when closed and outside [umin, umax], clamped when open; v
// clamped into [vmin, vmax].
inline void CorrectAngleParam(bool closed, double umin, double umax, double vmin, double vmax, double& u,
                              double& v) {
  if (closed) {
    if (u < umin || u > umax) u -= std::floor((u - umin) / kTurn) * kTurn;
  } else {
    u = std::min(std::max(u, umin), umax);
  }
  v = std::min(std::max(v, vmin), vmax);
}

// Refreshes (t, c, s) with cos and sin of t (SinCos) unless t lies within 2^-52 of the cached value: a t or
// a cache that is no number always recomputes, so NaN in gives NaN out.
inline void UpdateCosSin(double t, double& cached, double& c, double& s) {
  if (!(std::fabs(cached - t) <= kCacheRounding)) {
    SinCos(t, c, s);
    cached = t;
  }
}

// UpdateCosSin of two angles, in one pass when both miss their caches (the same values).
inline void UpdateCosSin2(double a, double& cachedA, double& ca, double& sa, double b, double& cachedB,
                          double& cb, double& sb) {
  const bool missA = !(std::fabs(cachedA - a) <= kCacheRounding);
  const bool missB = !(std::fabs(cachedB - b) <= kCacheRounding);
  if (missA && missB) {
    SinCos2(a, b, ca, sa, cb, sb);
    cachedA = a;
    cachedB = b;
  } else if (missA) {
    SinCos(a, ca, sa);
    cachedA = a;
  } else if (missB) {
    SinCos(b, cb, sb);
    cachedB = b;
  }
}

// The angle of (x, y) in [0, 2 pi); 0 at the origin.
inline double PolarAngle(double x, double y) {
  if (x == 0.0 && y == 0.0) return 0.0;
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + kTurn : a;
}

// p in the coordinates of the placement (units of its axes).
inline MbCartPoint3D LocalPoint(const MbPlacement3D& place, const MbCartPoint3D& p) {
  MbCartPoint3D q(p);
  place.PointInto(q);
  return q;
}

// Sample intervals of an angle range: perTurn for a closed one, else
// max(4, trunc((span - Math3D::paramRegion) perTurn / 2 pi) + 1), never above perTurn.
inline int AngleCount(bool closed, double span, int perTurn) {
  constexpr int kLeast = 4;
  if (closed) return perTurn;
  // Compared as a double first: the conversion of a larger number to int is undefined.
  const double k = std::trunc((span - Math3D::paramRegion) * perTurn / kTurn) + 1.0;
  if (!(k > kLeast)) return kLeast;
  return k < perTurn ? static_cast<int>(k) : perTurn;
}

// The smallest angular step of a surface's tesselation lattice when its chord steps go below
// their usual smallest angle: 2 pi / kMaxSampleCount.
constexpr double kLeastTesselationStep = 6.283185307179586 / double(kMaxSampleCount);

// Fits the steps of a tesselation lattice over [ua, ub] x [va, vb] to whole interval counts: each
// step shortened to span over the count that keeps it (rounded up), then both widened until the
// lattice's nodes fit kMaxSurfacePoints (FitLattice). Steps that are no positive number and spans
// that are no number stay as they are.
inline void FitTesselationSteps(double ua, double ub, double va, double vb, double& stepU, double& stepV) {
  const double spanU = std::fabs(ub - ua), spanV = std::fabs(vb - va);
  if (!(stepU > 0.0 && stepV > 0.0 && spanU > 0.0 && spanV > 0.0 && std::isfinite(spanU) &&
        std::isfinite(spanV)))
    return;
  int nu = std::max(1, TruncCount(std::ceil(spanU / stepU))),
      nv = std::max(1, TruncCount(std::ceil(spanV / stepV)));
  FitLattice(nu, nv);
  stepU = spanU / nu;
  stepV = spanV / nv;
}

// The deviation steps of a tesselation lattice as they are while the lattice's nodes fit
// kMaxSurfacePoints, else widened by FitTesselationSteps: a tiny angle (a default sag) must not
// ask for a lattice without bound. Steps or spans that give no number stay as they are.
inline void CapTesselationSteps(double ua, double ub, double va, double vb, double& stepU, double& stepV) {
  const double nodes = (std::fabs(ub - ua) / stepU + 2.0) * (std::fabs(vb - va) / stepV + 2.0);
  if (nodes > double(kMaxSurfacePoints)) FitTesselationSteps(ua, ub, va, vb, stepU, stepV);
}

// sqrt(8 sag / radius) within [minStep, maxStep]; maxStep for a radius not above
// Math3D::determinantMin or a sag that gives no number.
inline double ChordStep(double radius, double sag, double maxStep, double minStep) {
  if (!(radius > Math3D::determinantMin)) return maxStep;
  const double t = std::sqrt(8.0 * sag / radius);
  if (t > maxStep) return maxStep;
  if (t < minStep) return minStep;
  return std::isfinite(t) ? t : maxStep;
}

// Adds to box the corners of the circle of radius |radius| max(|X|, |Y|) about centre across Z.
inline void AddSectionBox(MbCube& box, const MbPlacement3D& place, const MbCartPoint3D& centre,
                          double radius) {
  const MbVector3D& z = place.axisZ;
  const double lz = z.Length();
  const double f = lz > Math3D::lengthEpsilon ? 1.0 / lz : lz;
  const double scale = std::fabs(radius) * std::max(place.axisX.Length(), place.axisY.Length()) * f;
  // |Z x e| for the unit vectors of the world axes.
  const MbVector3D e(std::hypot(z.y, z.z) * scale, std::hypot(z.x, z.z) * scale,
                     std::hypot(z.x, z.y) * scale);
  box.IncludePoint(centre - e);
  box.IncludePoint(centre + e);
}

// A smooth direction: no breaks; the closed flag, and the span as the period when closed.
inline bool SmoothBreakInfo(MbBreakInfo& info, bool closed, double span) {
  info.Flush();
  info.closed = closed;
  info.period = closed ? span : 0.0;
  return true;
}

// Equal values always agree; otherwise within tol (which may be 0). Sizes of any sign thus match
// their copies.
inline bool Agree(double a, double b, double tol) { return a == b || std::fabs(a - b) < tol; }

// The parameter map from a surface onto g, the surface of other, through g's foot (u0, v0) of this
// surface's point at (0, 0) and the derivatives there: u' = su u + u0, v' = sv v + v0, u0 shifted
// by period towards the ranges of other and g.
inline void ParamMap(const MbSurface& self, const MbSurface& other, const MbSurface& g, double period,
                     MbMatrix& matrix) {
  MbCartPoint3D p0;
  self._PointOn(0.0, 0.0, p0);
  double u0 = g.GetUMin(), v0 = g.GetVMin();
  g.NearPointProjection(p0, u0, v0, true);
  MbVector3D du, dv, du2, dv2;
  self._DeriveU(0.0, 0.0, du);
  self._DeriveV(0.0, 0.0, dv);
  g._DeriveU(u0, v0, du2);
  g._DeriveV(u0, v0, dv2);
  const double lu = du2 * du2, lv = dv2 * dv2;
  const double su = (du2 * du) / (lu == 0.0 ? 1.0 : lu), sv = (dv2 * dv) / (lv == 0.0 ? 1.0 : lv);
  if (du2 * du > 0.0) {
    if (u0 > other.GetUMax() + Math3D::paramRegion || u0 > g.GetUMax() - Math3D::paramRegion) u0 -= period;
  } else if (u0 < other.GetUMin() - Math3D::paramRegion || u0 < g.GetUMin() + Math3D::paramRegion) {
    u0 += period;
  }
  matrix.Init();
  matrix.El(0, 0) = su;
  matrix.El(1, 1) = sv;
  matrix.El(2, 0) = u0;
  matrix.El(2, 1) = v0;
}

// The foot (u, v) of a projection snapped to the limits within the whole-surface regions, u
// brought to its nearest equivalent by whole turns; true when ext or it lies in the rectangle,
// otherwise moved into it and false.
inline bool CorrectFoot(const MbSurface& s, bool closed, double umin, double umax, double vmin, double vmax,
                        bool ext, double& u, double& v) {
  CorrectParameter(true, false, vmin, vmax, v, s.GetVRegion());
  CorrectNearParameter(false, closed, umin, umax, kTurn, u, s.GetURegion());
  if (ext || (u >= umin && u <= umax && v >= vmin && v <= vmax)) return true;
  CorrectAngleParam(closed, umin, umax, vmin, vmax, u, v);
  return false;
}

// The same snapping for a candidate foot; true when ext or it lies in the rectangle (nothing
// moved otherwise).
inline bool CorrectCandidate(const MbSurface& s, bool closed, double umin, double umax, double vmin,
                             double vmax, bool ext, double& u, double& v) {
  CorrectParameter(true, false, vmin, vmax, v, s.GetVRegion());
  CorrectNearParameter(false, closed, umin, umax, kTurn, u, s.GetURegion());
  return ext || (u >= umin && u <= umax && v >= vmin && v <= vmax);
}

// True when x * factor stays a finite double that is zero only where x is.
inline bool FoldKeeps(double x, double factor) {
  const double y = x * factor;
  return std::isfinite(factor) && std::isfinite(y) && (x == 0.0 || std::fabs(y) >= DBL_MIN);
}

// The lengths of Z and X that the fold of a section in X and Y swept along Z (cylinder and cone)
// takes into h, and into r and t: each 1 where that axis is not folded. False (both 1) when the
// axes stay as they are: an axis too short, or a fold whose products leave the doubles (overflow,
// or a length flushed to zero), which would move the surface.
inline bool SweptSectionFold(const MbPlacement3D& p, double r, double h, double t, double& zLength,
                             double& xLength) {
  zLength = 1.0;
  xLength = 1.0;
  const double a = p.axisX.Length();
  const double b = p.axisY.Length();
  const double c = p.axisZ.Length();
  if (!(a >= Math3D::determinantMin) || !(b >= Math3D::determinantMin) || !(c >= Math3D::determinantMin))
    return false;
  const bool foldZ = std::fabs(c - 1.0) > kCacheRounding;
  const bool foldX = std::fabs(a - 1.0) > kCacheRounding;
  if ((foldZ && !FoldKeeps(h, c)) ||
      (foldX && (!FoldKeeps(r, a) || !FoldKeeps(t, a) || !FoldKeeps(b, 1.0 / a))))
    return false;
  if (foldZ) zLength = c;
  if (foldX) xLength = a;
  return true;
}

// The shape letter of a section in X and Y swept along Z (cylinder and cone), settled in place:
// a length of Z other than 1 folded into h, a length of X into r and t (X and Y divided by it), a
// section ratio within Math3D::constDoubleRegion of 1 made exact (SweptSectionFold). rescaled
// tells whether Z or X was folded. No point of the surface moves.
inline char SweptSectionShape(MbPlacement3D& p, double& r, double& h, double& t, bool& rescaled) {
  constexpr double kNearlyRound = 0.01;
  rescaled = false;
  double c = 1.0, a = 1.0;
  if (!SweptSectionFold(p, r, h, t, c, a)) return 'A';
  double b = p.axisY.Length();
  if (c != 1.0) {
    h *= c;
    p.axisZ /= c;
    rescaled = true;
  }
  if (a != 1.0) {
    r *= a;
    t *= a;
    p.axisX /= a;
    p.axisY /= a;
    b /= a;
    rescaled = true;
  }
  const double g = std::fabs(b - 1.0);
  const bool round = g < Math3D::constDoubleRegion;
  if (round && g > kCacheRounding) {
    p.axisY /= b;
    b = 1.0;
  }
  if (!(std::fabs(p.axisX * p.axisY) < Math3D::constDoubleRegion * b)) return 'A';
  const bool upright = std::fabs(p.axisX * p.axisZ) < Math3D::constDoubleRegion &&
                       std::fabs(p.axisY * p.axisZ) < Math3D::constDoubleRegion * b;
  if (upright) return round ? 'N' : (g < kNearlyRound ? 'R' : 'O');
  return round ? 'C' : (g < kNearlyRound ? 'I' : 'E');
}

// What Scale does after scaling the placement of a swept section: Z's length into h, then X's into
// r and t (X and Y divided by it), each unless the axis collapsed to Math3D::determinantMin or less
// (then it stops there). True when anything was folded.
inline bool FoldScaledAxes(MbPlacement3D& p, double& r, double& h, double& t) {
  bool rescaled = false;
  const double c = p.axisZ.Length();
  if (!(c > Math3D::determinantMin)) return rescaled;
  if (std::fabs(c - 1.0) > kCacheRounding) {
    h *= c;
    p.axisZ /= c;
    rescaled = true;
  }
  const double a = p.axisX.Length();
  if (!(a > Math3D::determinantMin)) return rescaled;
  if (std::fabs(a - 1.0) > kCacheRounding) {
    r *= a;
    t *= a;
    p.axisX /= a;
    p.axisY /= a;
    rescaled = true;
  }
  return rescaled;
}

// The chord step of a section whose unit direction curve has first and second derivatives of
// lengths a and b: both bounds shrunk by max(a / b, Math3D::constParamRegion) when a < b, the
// radius r0 times b; least is the smallest step before the shrink.
inline double ExtentChordStep(double r0, double a, double b, double sag,
                              double least = Math3D::higRenderAng) {
  double maxStep = Math3D::lowRenderAng, minStep = least;
  if (a < b) {
    const double k = std::max(a / b, Math3D::constParamRegion);
    maxStep *= k;
    minStep *= k;
  }
  return ChordStep(r0 * b, sag, maxStep, minStep);
}

// The deviation step of the same section: angle times max(a / b, Math3D::constParamRegion) when
// a < b.
inline double ExtentDeviationStep(double angle, double a, double b) {
  return a < b ? angle * std::max(a / b, Math3D::constParamRegion) : angle;
}

// The section is round in the steps' sense (letters 'N', 'R', 'C', 'I').
inline bool RoundSection(char type) { return type == 'N' || type == 'R' || type == 'C' || type == 'I'; }

// Extents of the section at the angle of (c, s) = (cos u, sin u): a along E', b along E (the
// letters 'O' and 'E' from the axis lengths, the rest from the axes themselves).
inline void SectionExtents(char type, const MbPlacement3D& p, double c, double s, double& a, double& b) {
  if (type == 'O' || type == 'E') {
    const double ly = p.axisY.Length();
    a = std::hypot(s, ly * c);
    b = std::hypot(c, ly * s);
  } else {
    a = (p.axisY * c - p.axisX * s).Length();
    b = (p.axisX * -c - p.axisY * s).Length();
  }
}

// The chord step in u of a swept section of radius r0 (shrunk by the axis ratio off the round
// letters) and the deviation step for a tangent turn of angle; least is the smallest step before
// the shrink.
inline double SectionStepU(char type, const MbPlacement3D& p, double c, double s, double r0, double sag,
                           double least = Math3D::higRenderAng) {
  double maxStep = Math3D::lowRenderAng, minStep = least;
  double r = std::fabs(r0);
  if (!RoundSection(type)) {
    double a = 0.0, b = 0.0;
    SectionExtents(type, p, c, s, a, b);
    if (a < b) {
      const double k = std::max(a / b, Math3D::constParamRegion);
      maxStep *= k;
      minStep *= k;
    }
    r *= b;
  }
  return ChordStep(r, sag, maxStep, minStep);
}

inline double SectionDeviationStepU(char type, const MbPlacement3D& p, double c, double s, double angle) {
  if (RoundSection(type)) return angle;
  double a = 0.0, b = 0.0;
  SectionExtents(type, p, c, s, a, b);
  return a < b ? angle * std::max(a / b, Math3D::constParamRegion) : angle;
}

// The angle of dir's part across the axis Z of place, from X towards Y; false for a direction
// along the axis (or with no part along X and Y).
inline bool AcrossAngle(const MbPlacement3D& place, const MbVector3D& dir, double& angle) {
  MbVector3D z = place.axisZ;
  z.Normalize();
  if (dir.Colinear(z)) return false;
  MbVector3D d = dir - z * (dir * z);
  d.Normalize();
  const double x = d * place.axisX, y = d * place.axisY;
  if (x == 0.0 && y == 0.0) return false;
  angle = std::atan2(y, x);
  return true;
}

// One placement through the axis of a swept section: Z along Pu, X along Pv at (phi + angle +
// pi/2, vmin), origin the axis point at v = 0.5 (h the height per unit of v).
inline bool NormalPlacement(const MbSurface& s, const MbPlacement3D& place, double h, const MbVector3D& dir,
                            double angle, SArray<MbPlacement3D>& result) {
  double phi = 0.0;
  if (!AcrossAngle(place, dir, phi)) return false;
  const double u = phi + angle + kQuarterTurn;
  MbVector3D du, dv;
  s._DeriveU(u, s.GetVMin(), du);
  s._DeriveV(u, s.GetVMin(), dv);
  result.Add(MbPlacement3D(place.origin + place.axisZ * (0.5 * h), du, dv, false));
  return true;
}

// The two tangent placements (normal, unit Pv) at (phi + pi/2, the middle of v) and turned by pi
// about the axis.
inline bool TangentPlacements(const MbSurface& s, const MbPlacement3D& place, const MbVector3D& dir,
                              SArray<MbPlacement3D>& result) {
  double phi = 0.0;
  if (!AcrossAngle(place, dir, phi)) return false;
  const double u = phi + kQuarterTurn, v = 0.5 * (s.GetVMin() + s.GetVMax());
  MbVector3D n, t;
  MbCartPoint3D p;
  s._Normal(u, v, n);
  s._TangentV(u, v, t);
  s._PointOn(u, v, p);
  const MbPlacement3D first(p, n, t, false);
  result.Add(first);
  MbPlacement3D turned(first);
  turned.Rotate(MbAxis3D(place.origin, place.axisZ), kHalfTurn);
  result.Add(turned);
  return true;
}

// Weingarten's derivatives of the unit normal n from the first form of (pu, pv) and the second
// (l, m, nn): dN/du = ((F M - G L) Pu + (F L - E M) Pv) / D, dN/dv = ((F N - G M) Pu + (F M - E N)
// Pv) / D, D = E G - F^2. Zero when the second form reaches 1000 times the first (|first| against
// E, |second| against G) or D = 0.
inline MbVector3D NormalDerivative(const MbVector3D& pu, const MbVector3D& pv, double l, double m, double nn,
                                   bool byU) {
  constexpr double kGuard = 1000.0;
  const double e = pu * pu, f = pu * pv, g = pv * pv;
  const double det = e * g - f * f;
  const double first = byU ? l : m, second = byU ? m : nn;
  if (std::fabs(first) >= kGuard * std::fabs(e) || std::fabs(second) >= kGuard * std::fabs(g) || det == 0.0)
    return MbVector3D(0.0, 0.0, 0.0);
  return (pu * (f * second - g * first) + pv * (f * first - e * second)) / det;
}

// |p - PointOn(u, v)| at the foot of the surface's NearPointProjection(p, u, v, false).
inline double FootDistance(const MbSurface& s, const MbCartPoint3D& p) {
  double u = s.GetUMin(), v = s.GetVMin();
  s.NearPointProjection(p, u, v, false);
  MbCartPoint3D q;
  s.PointOn(u, v, q);
  return q.DistanceToPoint(p);
}

// The limits of a parameter rectangle: set in order, or widened to hold (u, v) (true when one
// moved).
struct Limits {
  double& umin;
  double& umax;
  double& vmin;
  double& vmax;

  void Order(double ua, double va, double ub, double vb) {
    umin = std::min(ua, ub);
    umax = std::max(ua, ub);
    vmin = std::min(va, vb);
    vmax = std::max(va, vb);
  }

  bool Include(double u, double v) {
    bool changed = false;
    if (u < umin) umin = u, changed = true;
    if (u > umax) umax = u, changed = true;
    if (v < vmin) vmin = v, changed = true;
    if (v > vmax) vmax = v, changed = true;
    return changed;
  }
};

// Streams after this version carry the limits of the cylinder, cone and sphere.
constexpr int32_t kLimitsVersion = 0x0580001C;

// The limits of a record: umin, umax, vmin, vmax from streams after kLimitsVersion, the default
// domain (u in [0, 2 pi], v from v1 to v2) otherwise and for limits that are not finite, beyond
// the magnitude a stored surface may have, or not ordered (which also set tapeBadObject).
inline void ReadLimits(reader& in, double v1, double v2, Limits limits) {
  limits.umin = 0.0;
  limits.umax = kTurn;
  limits.vmin = v1;
  limits.vmax = v2;
  if (!(in.Version() > kLimitsVersion)) return;
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
  in >> a >> b >> c >> d;
  if (WithinStoredMagnitude(a) && WithinStoredMagnitude(b) && WithinStoredMagnitude(c) &&
      WithinStoredMagnitude(d) && a <= b && c <= d) {
    limits.umin = a;
    limits.umax = b;
    limits.vmin = c;
    limits.vmax = d;
  } else {
    in.SetError(tapeBadObject);
  }
}

// The limits written after kLimitsVersion. Real documents are always written at the current
// version; older ones serve the tests of readers.
inline void WriteLimits(writer& out, double umin, double umax, double vmin, double vmax) {
  if (out.Version() > kLimitsVersion) out << umin << umax << vmin << vmax;
}

} // namespace detail
