/*
 * Finds the foot of a point on a curve as the zero of f(t) = (C(t) - P) . C'(t), and builds the
 * sweep, revolution and blend projections on that one search. The first call runs a whole-range
 * search. A success clears searchAll, so later calls start from the previous parameter and return
 * to the full range only when that local attempt fails. Solver callbacks and acceptance tests
 * communicate through target, offset and der1, which hold the last evaluation, so a test must
 * directly follow the evaluation it judges. Subclasses first reduce the point to the curve's
 * setting, then add their own second coordinate.
 */
#include "vw3surf/project/curve_prj.h"

#include <cmath>
#include <new>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/project/detail/prj_angle.h"

namespace {

// A node walk never grows beyond this.
constexpr unsigned kMaxNodes = 1000000;

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Lines, segments, chart curves and regular conics have projections of their own.
bool IsGeneralCurve(const MbCurve3D& c) {
  // The cast only satisfies InnermostBasis, which takes a non-const pointer; the curve is merely
  // read here.
  const MbCurve3D* curve = detail::InnermostBasis(const_cast<MbCurve3D*>(&c));
  switch (curve->IsA()) {
  case gt_Line3D:
  case gt_LineSegment3D:
  case gt_ChartIntersection:
    return false;
  case gt_Circle3D:
    return static_cast<const MbCircle3D*>(curve)->CheckType() == 'A';
  case gt_Ellipse3D:
    return static_cast<const MbEllipse3D*>(curve)->CheckType() == 'A';
  case gt_Arc3D:
    return static_cast<const MbArc3D*>(curve)->CheckType() == 'A';
  default:
    return true;
  }
}

const double kHalfPi = 1.5707963267948966;
const double kUlp = 2.220446049250313e-16; // 2^-52

// Sum of the absolute components: a scale for the tolerances that needs no square root. It is
// never below the Euclidean length and at most sqrt(3) times it.
double L1(const MbVector3D& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

} // namespace

// ---- AnCurvePrj ---------------------------------------------------------------------------------

AnCurvePrj::AnCurvePrj(const MbCurve3D& c, bool ex)
    : distance(0.0), solver(), curve(&c), tList(0, 10), pointCache(0, 10), derCache(0, 10), der2Cache(0, 10),
      derSquares(0, 10), nodeIndex(0), general(IsGeneralCurve(c)), searchAll(true), previousKnown(false),
      exact(ex), offset(), der1(), der2(), target(), point(),
      period(c.IsClosed() ? c.GetTMax() - c.GetTMin() : 0.0), previous(0.0, 0.0) {}

AnCurvePrj::~AnCurvePrj() = default;

bool AnCurvePrj::Project(const MbCartPoint3D& p, MbCartPoint& uv) { return CurveProject(p, uv); }

void AnCurvePrj::CorrectPeriod(const MbCartPoint&, MbCartPoint&) {}

// Besides seeding the local search, this turns on the period shift, so even the first answer after
// it lands next to uv.x.
void AnCurvePrj::SetPrevious(const MbCartPoint& uv) {
  previous = uv;
  previousKnown = true;
}

bool AnCurvePrj::IsExact() const { return exact; }

void AnCurvePrj::SetSearchAll(bool all) { searchAll = all; }

double AnCurvePrj::GetDistance() const { return distance; }

// The result may leave the curve's range on purpose, so that consecutive answers stay continuous.
// With period 10 and previous 9.5, t = 0.3 gives a = -9.2, then 0.8, and the answer is 10.3.
double AnCurvePrj::Periodic(double t) const {
  if (!(period > 0.0)) return t;
  double a = t - previous.x;
  if (std::fabs(a) > period / 2.0) {
    // floor leaves a in [0, period), so a second step is needed for the upper half: period 10,
    // previous 1, t = 9 gives a = 8, then -2, and the answer is -1.
    a -= period * std::floor(a / period);
    if (std::fabs(a) > period / 2.0) a -= period;
  }
  return previous.x + a;
}

// Reads the offset of the last evaluation; a caller that did not get its foot from the solver must
// set offset first.
bool AnCurvePrj::AtDistance() const {
  return std::fabs(offset.Length() - std::fabs(distance)) < Math3D::absEpsilon;
}

void AnCurvePrj::Evaluate(MbIntersector& s) {
  AnCurvePrj& prj = *static_cast<AnCurvePrj*>(s.data);
  const MbCurve3D& c = *prj.curve;
  double t = s.x[0];
  // On a closed curve the iterate is wrapped into the range and written back, so Newton may step
  // across the seam: with range 0 to 10, t = -0.5 becomes 9.5. tmax itself becomes tmin.
  if (prj.period > 0.0) {
    const double turns = std::floor((t - c.GetTMin()) / prj.period);
    if (turns != 0.0 && std::isfinite(turns)) {
      t -= prj.period * turns;
      s.x[0] = t;
    }
  }
  c._PointOn(t, prj.point);
  c._FirstDer(t, prj.der1);
  prj.offset = prj.point - prj.target;
  s.f[0] = prj.offset * prj.der1;
  // The slope f' = C' . C' + offset . C'' costs a second derivative; with recompute off the solver
  // goes on with the slope it already has.
  if (s.recompute) {
    c._SecondDer(t, prj.der2);
    s.df[0][0] = prj.der1 * prj.der1 + prj.offset * prj.der2;
  }
}

// Same f and f' as Evaluate, but from cached curve data. Position and derivatives at a node do not
// depend on the target, so later searches pay only for the dot products.
void AnCurvePrj::EvaluateNode(MbIntersector& s) {
  AnCurvePrj& prj = *static_cast<AnCurvePrj*>(s.data);
  const unsigned i = prj.nodeIndex;
  // Entries are appended, so nodes must be first visited in order from 0. A search that stops
  // early leaves a valid prefix, which the next one extends.
  if (i >= prj.pointCache.Count()) {
    double t = prj.tList[i];
    MbCartPoint3D p;
    MbVector3D d1, d2;
    prj.curve->PointOn(t, p);
    // t is loaded afresh before each call, so a call that alters its argument cannot shift the
    // next evaluation.
    t = prj.tList[i];
    prj.curve->FirstDer(t, d1);
    t = prj.tList[i];
    prj.curve->SecondDer(t, d2);
    prj.pointCache.Add(p);
    prj.derCache.Add(d1);
    prj.der2Cache.Add(d2);
    prj.derSquares.Add(d1 * d1);
  }
  prj.point = prj.pointCache[i];
  prj.der1 = prj.derCache[i];
  prj.der2 = prj.der2Cache[i];
  prj.offset = prj.point - prj.target;
  s.f[0] = prj.offset * prj.der1;
  s.df[0][0] = prj.derSquares[i] + prj.offset * prj.der2;
}

void AnCurvePrj::NewtonOut(MbIntersector& s) {
  AnCurvePrj& prj = *static_cast<AnCurvePrj*>(s.data);
  // A small step alone is not convergence. The residual divided by the length of C' is the part of
  // offset along the tangent, so the second test scales with der1 and does not depend on the speed
  // of the parametrisation.
  s.success = std::fabs(s.dx[0]) < Math3D::constParamEpsilon;
  if (s.success) {
    s.recompute = false;
    s.success = std::fabs(prj.offset * prj.der1) < L1(prj.der1) * Math3D::approxEpsilon;
  } else if (s.recompute) {
    // Once count reaches fullCount the slope is frozen, and the remaining iterations are the
    // cheaper ones.
    s.recompute = static_cast<int>(s.count) < static_cast<int>(s.fullCount);
  }
}

bool AnCurvePrj::BuildNodes() {
  // A filled list also tells CurveProject to use the Newton solver instead of the curve's own
  // projection.
  if (tList.Count() > 0) return true;
  const double tmin = curve->GetTMin(), tmax = curve->GetTMax();
  if (!std::isfinite(tmin) || !std::isfinite(tmax)) return false;
  // Stopping short of tmax keeps the last walked node from nearly coinciding with tmax, which is
  // added after the loop. A range 0 to 1 with steps of 0.3 gives 0, 0.3, 0.6, 0.9, 1.
  const double limit = tmax - Math3D::constParamRegion;
  // Walked into a vector (growth by doubling), then copied at once.
  std::vector<double> nodes;
  double t = tmin;
  nodes.push_back(t);
  for (;;) {
    const double step = curve->DeviationStep(t, 0.3);
    if (!std::isfinite(step)) break;
    // The floor guarantees progress when the curve returns a zero, negative or tiny step.
    t += step > Math3D::constParamRegion ? step : Math3D::constParamRegion;
    if (!(t <= limit)) break;
    nodes.push_back(t);
    // Even when the cap ends the walk, tmax is still appended, so the list spans the whole range
    // with one long last cell.
    if (nodes.size() >= kMaxNodes) break;
  }
  nodes.push_back(tmax);
  tList.Reserve(static_cast<unsigned>(nodes.size()));
  for (double value : nodes) tList.Add(value);
  return true;
}

bool AnCurvePrj::SearchAll(const MbCartPoint3D& p, MbCartPoint& uv) {
  // Set first, so that a failed search leaves the flag on and the next call searches the whole
  // range again.
  searchAll = true;
  target = p;
  bool found = false, exactHit = false;
  double u = uv.x;
  if (general) {
    if (!BuildNodes()) return false;
    double best = Math3D::determinantMax;
    const unsigned m = tList.Count();
    bool memValue = false, memStep = false;
    for (unsigned i = 0; i < m; ++i) {
      const double cell = i + 1 < m ? tList[i + 1] - tList[i] : (m > 1 ? tList[i] - tList[i - 1] : 0.0);
      // InitOne must precede EvaluateNode, which reaches this projector through the solver's data
      // pointer.
      solver.InitOne(this, Evaluate, NewtonOut);
      solver.x[0] = tList[i];
      nodeIndex = i;
      EvaluateNode(solver);
      solver.recompute = true;
      solver.OneDimNewtonDelta();
      // Without a usable Newton step dt is 0, which passes the cell test below, so the node itself
      // becomes a starting value.
      const double dt = solver.deltaOk ? solver.dx[0] : 0.0;
      const bool sValue = solver.f[0] > 0.0, sStep = dt > 0.0;
      if (i == 0) {
        memValue = sValue;
        memStep = sStep;
      }
      // A node is worth iterating when its step stays within a cell, when the sign of f or of the
      // step changed since the last node, or when an end node points out of the range. On a
      // unit-speed line with the foot at 0.5, node 0.3 has f = -0.2 and dt = -0.2, within a cell
      // of 0.3, so Newton starts at 0.5.
      const bool candidate = (i == 0 && dt > 0.0) || (i + 1 == m && dt < 0.0) || sValue != memValue ||
                             sStep != memStep || std::fabs(dt) < cell;
      memValue = sValue;
      memStep = sStep;
      if (!candidate) continue;
      solver.InitOne(this, Evaluate, NewtonOut);
      solver.SetNumber(10, 8);
      solver.x[0] = tList[i] - dt;
      if (!solver.OneDimIterator()) continue;
      const double dist = offset.Length();
      // In exact mode the first foot at the required distance wins at once, even if a nearer foot
      // was already found. Otherwise the nearest stands, and the first among equals.
      if (exact && std::fabs(dist - std::fabs(distance)) < Math3D::absEpsilon) {
        exactHit = found = true;
        u = solver.x[0];
        break;
      }
      if (dist < best) {
        best = dist;
        found = true;
        u = solver.x[0];
      }
    }
  } else {
    double t = uv.x;
    found = curve->NearPointProjection(p, t, true);
    if (found) {
      u = t;
      if (exact) {
        // The curve's own projection leaves offset stale, so it is computed here for AtDistance.
        curve->_PointOn(t, point);
        offset = point - target;
        exactHit = AtDistance();
      }
    }
  }
  if (!found) return false;
  // Nothing sets exact again: from here on this projector accepts nearest feet without the
  // distance test.
  if (exact && !exactHit) exact = false;
  searchAll = false;
  uv.x = u;
  // Periodic measures from the old previous, so it must run before previous is overwritten below.
  // A first answer has no neighbour and stays as found.
  if (previousKnown)
    uv.x = Periodic(uv.x);
  else
    previousKnown = true;
  previous = uv;
  return true;
}

bool AnCurvePrj::CurveProject(const MbCartPoint3D& p, MbCartPoint& uv) {
  if (!Finite(p)) return false;
  if (searchAll) return SearchAll(p, uv);
  target = p;
  bool ok = false;
  double t = previous.x;
  if (tList.Count() > 0) {
    solver.InitOne(this, Evaluate, NewtonOut);
    // Smaller limits than in the whole-range search: the start is expected to be close, and a
    // failure still has SearchAll behind it.
    solver.SetNumber(8, 6);
    solver.x[0] = previous.x;
    ok = solver.OneDimIterator();
    t = solver.x[0];
  } else {
    ok = curve->NearPointProjection(p, t, true);
    if (ok && exact) {
      curve->_PointOn(t, point);
      offset = point - target;
    }
  }
  // Newton may settle on a foot of another branch. In exact mode the distance exposes that, and
  // the whole range is searched before exactness is given up.
  if (ok && exact) ok = AtDistance();
  if (!ok || !std::isfinite(t)) return SearchAll(p, uv);
  uv.x = t;
  if (previousKnown) uv.x = Periodic(uv.x);
  previous = uv;
  return true;
}

// ---- AnExtrusionPrj -----------------------------------------------------------------------------

AnExtrusionPrj::AnExtrusionPrj(const MbCurve3D& generatrix, const MbVector3D& d, double k,
                               const MbCartPoint3D& q, double vmin, bool ex, double dist)
    : AnCurvePrj(generatrix, ex), direction(d), scale(k), origin(q), vMin(vmin) {
  distance = dist;
}

bool AnExtrusionPrj::Project(const MbCartPoint3D& p, MbCartPoint& uv) {
  if (!Finite(p)) return false;
  // direction must have unit length for p - direction * s to land in the plane through origin.
  // With direction (0,0,1), origin 0, scale 2 and vMin 1, the point (3,4,5) gives s = 5, v = 11
  // and the curve point (3,4,0).
  const double s = (p - origin) * direction;
  MbCartPoint answer = uv;
  answer.y = scale * s + vMin;
  const bool ok = CurveProject(p - direction * s, answer);
  // Copied back on failure too: v is then already the new value while u is still the caller's.
  uv = answer;
  return ok;
}

// ---- AnRevolutionPrj ----------------------------------------------------------------------------

AnRevolutionPrj::AnRevolutionPrj(const MbAxis3D& a, const MbCurve3D& generatrix, const MbVector3D& x,
                                 const MbVector3D& y, bool ex, double dist, bool poleMin, bool poleMax)
    : AnCurvePrj(generatrix, ex), axis(a), e1(x), e2(y), poleAtTMin(poleMin), poleAtTMax(poleMax) {
  distance = dist;
}

bool AnRevolutionPrj::Project(const MbCartPoint3D& p, MbCartPoint& uv) {
  if (!Finite(p)) return false;
  const MbVector3D w = p - axis.origin;
  const double x = w * e1, y = w * e2;
  const double rho = std::hypot(x, y);
  const double z = w * axis.direction;
  // Turning about the axis keeps height and radius, so the foot on the generatrix gives u for any
  // angle. About the z axis with e1 along x, (0,2,5) becomes (2,0,5).
  const MbCartPoint3D turned = axis.origin + axis.direction * z + e1 * rho;
  if (!CurveProject(turned, uv)) return false;
  const MbCurve3D& c = Curve();
  const double tmin = c.GetTMin(), tmax = c.GetTMax();
  bool ok;
  if (poleAtTMin || poleAtTMax) {
    if (IsExact()) {
      // In exact mode the radius alone decides whether the angle exists; u is then snapped to a
      // range end it nearly touches. The other mode below goes by u first, and a foot at a pole
      // end has no angle even if the point is off the axis.
      ok = rho >= Math3D::absEpsilon;
      if (!ok) {
        if (std::fabs(uv.x - tmin) < Math3D::constParamEpsilon)
          uv.x = tmin;
        else if (std::fabs(uv.x - tmax) < Math3D::constParamEpsilon)
          uv.x = tmax;
      }
    } else if (poleAtTMin && std::fabs(uv.x - tmin) <= Math3D::constParamEpsilon) {
      uv.x = tmin;
      ok = false;
    } else if (poleAtTMax && std::fabs(uv.x - tmax) <= Math3D::constParamEpsilon) {
      uv.x = tmax;
      ok = false;
    } else {
      ok = rho > Math3D::determinantMin;
    }
  } else {
    ok = rho > Math3D::lengthEpsilon;
  }
  // determinantMax marks v as undefined while u is valid. A failed curve projection returned
  // earlier without this marker, so callers can tell the two cases apart.
  uv.y = ok ? detail::PrjAngle(x, y) : Math3D::determinantMax;
  return ok;
}

void AnRevolutionPrj::CorrectPeriod(const MbCartPoint& prev, MbCartPoint& uv) {
  uv.y = detail::CorrectPeriodic(prev.y, uv.y, Math::PI2);
}

// ---- AnBlendPrj ---------------------------------------------------------------------------------

AnBlendPrj::AnBlendPrj(const MbBlendedEdge& e, bool ex, double dist)
    : AnCurvePrj(*e.GetSpine(), ex), edge(&e), a(), b(), phi(0.0) {
  // The offset is added after the absolute value, so its sign matters: radius -3 with dist 1 gives
  // 4, with dist -1 gives 2.
  distance = std::fabs(e.GetRadiusOne()) + dist;
}

bool AnBlendPrj::SpineProject(const MbCartPoint3D& p, MbCartPoint& uv) {
  if (!CurveProject(p, uv)) return false;
  const MbCurve3D& spine = Curve();
  if (!edge->IsUClosed() && spine.IsClosed()) {
    const double L = spine.GetTMax() - spine.GetTMin();
    // Wraps u into [UMin, UMin + L): with UMin = 2 and L = 10, 13 becomes 3 and 11.5 stays.
    // previous keeps the unwrapped value that CurveProject stored, so the next search remains
    // continuous.
    if (L > 0.0) uv.x -= L * std::floor((uv.x - edge->GetUMin()) / L);
  }
  return true;
}

bool AnBlendPrj::Project(const MbCartPoint3D& p, MbCartPoint& uv) {
  if (!Finite(p)) return false;
  if (!SpineProject(p, uv)) return false;
  edge->GetFun(uv.x, a, b, phi);
  // The larger of angle and arc length is tested, so a big radius can keep a small angle valid.
  // The negated comparison also rejects a phi that is not a number.
  const double arc = distance > 1.0 ? distance * phi : phi;
  if (!(arc > Math3D::absEpsilon)) {
    uv.y = Math3D::determinantMax;
    return false;
  }
  MbCartPoint3D c;
  Curve()._PointOn(uv.x, c);
  const MbVector3D w = p - c;
  const double beta = w * a;
  double theta = kHalfPi;
  // theta is measured from a towards b. A beta negligible against w counts as a quarter turn,
  // which avoids dividing by zero.
  if (std::fabs(beta) > L1(w) * kUlp) theta = std::atan((w * b) / std::fabs(beta));
  // The reflection covers the side facing away from a and lets theta run past pi without a jump: w
  // = -a + b gives atan(1) = pi/4, then 3 pi/4. v is not clamped to 0..1.
  if (beta < 0.0) theta = 2.0 * kHalfPi - theta;
  uv.y = theta / phi;
  return true;
}

bool AnBlendPrj::Normal(const MbCartPoint3D& p, MbVector3D& normal) {
  MbCartPoint uv(0.0, 0.0);
  // This moves previous just as Project does, so a call between projections changes where the next
  // local search starts.
  if (!CurveProject(p, uv)) return false;
  MbCartPoint3D c;
  Curve()._PointOn(uv.x, c);
  normal = p - c;
  const double l = normal.Length();
  // A point on the spine itself has no direction: normal stays the zero vector and the answer is
  // still true.
  if (l > 0.0) normal = normal * (1.0 / l);
  return true;
}

// ---- AnBoundPrj ---------------------------------------------------------------------------------

AnBoundPrj::AnBoundPrj(const MbBlendBound& bnd, bool ex, double dist)
    : inner(new (std::nothrow) AnBlendPrj(bnd.GetBlendedEdge(), ex, dist)), bound(&bnd) {}

// Only inner is owned; the bound belongs to the caller.
AnBoundPrj::~AnBoundPrj() { delete inner; }

bool AnBoundPrj::Project(const MbCartPoint3D& p, MbCartPoint& uv) {
  if (inner == nullptr || !Finite(p)) return false;
  if (!inner->SpineProject(p, uv)) return false;
  // v is fixed by the side, so no arc is evaluated and a degenerate section gives no marker here,
  // unlike in the blend projector.
  uv.y = bound->GetSide() == 0 ? 1.0 : 0.0;
  return true;
}

void AnBoundPrj::CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) {
  if (inner != nullptr) inner->CorrectPeriod(previous, uv);
}

void AnBoundPrj::SetPrevious(const MbCartPoint& uv) {
  if (inner != nullptr) inner->SetPrevious(uv);
}

bool AnBoundPrj::IsExact() const { return inner != nullptr && inner->IsExact(); }

void AnBoundPrj::SetSearchAll(bool all) {
  if (inner != nullptr) inner->SetSearchAll(all);
}

double AnBoundPrj::GetDistance() const { return inner != nullptr ? inner->GetDistance() : 0.0; }

AnBasePrj* CreateExtrusionPrj(const MbCurve3D& generatrix, const MbVector3D& direction, double scale,
                              const MbCartPoint3D& origin, double vMin, bool exact, double distance) {
  return new (std::nothrow) AnExtrusionPrj(generatrix, direction, scale, origin, vMin, exact, distance);
}

AnBasePrj* CreateRevolutionPrj(const MbAxis3D& axis, const MbCurve3D& generatrix, const MbVector3D& e1,
                               const MbVector3D& e2, bool exact, double distance, bool poleAtTMin,
                               bool poleAtTMax) {
  return new (std::nothrow)
      AnRevolutionPrj(axis, generatrix, e1, e2, exact, distance, poleAtTMin, poleAtTMax);
}

AnBasePrj* CreateBlendPrj(const MbBlendedEdge& edge, bool exact, double distance) {
  // Checked before construction because the constructor dereferences the spine.
  if (edge.GetSpine() == nullptr) return nullptr;
  return new (std::nothrow) AnBlendPrj(edge, exact, distance);
}

AnBasePrj* CreateBoundPrj(const MbBlendBound& bound, bool exact, double distance) {
  if (bound.GetBlendedEdge().GetSpine() == nullptr) return nullptr;
  AnBoundPrj* prj = new (std::nothrow) AnBoundPrj(bound, exact, distance);
  // A bound projector without its inner one would answer false to every point, so it is dropped
  // and the caller sees a plain allocation failure.
  if (prj != nullptr && !prj->HasInner()) {
    delete prj;
    prj = nullptr;
  }
  return prj;
}
