/*
 * Follows the intersection branch of two surfaces and returns it as a pair of 2D curves, one in
 * the parameters of each surface. The curve makers first try a closed-form answer through
 * MakeSimpleCurves, then trace two point lists and build segments or polylines from them. A trace
 * either marches step by step from one end to the other, with a second march from the far end when
 * the first falls short, or walks along a given 3D curve and solves for the common point in each
 * normal plane. Both lists grow together, so equal indices are the same space point. Side carries
 * the seam state of one surface: StartSeams must come first, and Advance must then see the
 * accepted points in path order.
 */
#include "vw3surf/intersect/tracing.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix_nn.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/intersect/detail/pair_evaluation.h"
#include "vw3surf/intersect/simple_curves.h"
#include "vw3surf/surface/param_point_list.h"
#include "vw3surf/surface/surface.h"

namespace {

// A step made while the first list holds more points than this fails the pass.
constexpr unsigned kMaxTracePoints = 5001;
// A pass ends at this many failed or stalled steps.
constexpr int kMaxTraceFailures = 4;
// A closed loop cannot end before the first list holds this many points.
constexpr unsigned kMinLoopPoints = 10;
// The most curve steps of one trace along a given curve: a curve whose steps are floored at its
// parameter region over a long range ends there, with the given end points.
constexpr int kMaxCurveSteps = 1 << 16;
// The sine below which two directions count as parallel in the curve-plane equation.
constexpr double kCurveAngle = 1.2566370614359173e-6;

// The type is asked of what GetSurface() returns, while the Newton solvers below ask IsA() of the
// surface itself, so the two tests are not interchangeable.
bool IsPlaneKind(const MbSurface& s) { return s.GetSurface().IsA() == gt_Plane; }

bool Finite(const MbCartPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// One closed parameter's seam state (TrackPeriodShift).
struct Seam {
  bool inFirst = false, inLast = false;
  double shift = 0.0;
  // Records whether the start lies in the first third, the last third or neither: over 0 to 6 the
  // bounds are 2 and 4, so 1 sets inFirst, 5 sets inLast and 3 sets neither. The shift begins at
  // zero, so the start point is stored with its given value.
  void Start(double tmin, double tmax, double t) {
    inFirst = t < (2.0 * tmin + tmax) / 3.0;
    inLast = t > (tmin + 2.0 * tmax) / 3.0;
    shift = 0.0;
  }
  // Changes the state, so it must be called once for each accepted point and in path order; a
  // point that is only being tried goes through StoredAfter.
  void Advance(double tmin, double tmax, double t) {
    TrackPeriodShift(tmin, tmax, inFirst, inLast, shift, t);
  }
};

// One surface of a trace: its range, closedness, tracking and seam states.
struct Side {
  // Held by reference: the surface must outlive the Side. A Side can be copied, as StoredAfter
  // does, but not assigned.
  const MbSurface& s;
  bool ext;
  double umin, umax, vmin, vmax;
  bool uc, vc;
  // Seams are followed only on a closed parameter of a surface that is not extended. uc and vc
  // keep the plain closedness, which Coincide and CorrectParameter need on an extended surface
  // too.
  bool trackU, trackV;
  Seam seamU, seamV;

  // trackU and trackV read uc and vc, which works because members are initialised in the order of
  // their declaration; keep uc and vc declared first.
  Side(const MbSurface& surface, bool extend)
      : s(surface), ext(extend), umin(surface.GetUMin()), umax(surface.GetUMax()), vmin(surface.GetVMin()),
        vmax(surface.GetVMax()), uc(surface.IsUClosed()), vc(surface.IsVClosed()), trackU(!extend && uc),
        trackV(!extend && vc) {}
  // Zero stands for "no seam to look across": NearEnd then makes only the direct comparison.
  double PeriodU() const { return trackU ? umax - umin : 0.0; }
  double PeriodV() const { return trackV ? vmax - vmin : 0.0; }
  void StartSeams(const MbCartPoint& p) {
    seamU.Start(umin, umax, p.x);
    seamV.Start(vmin, vmax, p.y);
  }
  void Advance(double u, double v) {
    if (trackU) seamU.Advance(umin, umax, u);
    if (trackV) seamV.Advance(vmin, vmax, v);
  }
  // Puts the raw parameter on the unrolled branch: with a shift of 6, a raw value of 0.1 is stored
  // as 6.1, so a polyline that crosses the seam of a 0 to 6 range does not jump back.
  MbCartPoint Stored(double u, double v) const {
    return MbCartPoint(trackU ? u + seamU.shift : u, trackV ? v + seamV.shift : v);
  }
  // The stored point of (u, v) with the shifts TrackPeriodShift gives for it, the states kept.
  MbCartPoint StoredAfter(double u, double v) const {
    Side copy(*this);
    copy.Advance(u, v);
    return copy.Stored(u, v);
  }
  // A tracked start within paramRegion of its maximum is taken one period lower.
  void LowerFromSeam(double& u, double& v) const {
    if (trackU && u > umax - Math3D::paramRegion) u -= umax - umin;
    if (trackV && v > vmax - Math3D::paramRegion) v -= vmax - vmin;
  }
  MbVector3D NormalAt(const MbCartPoint& p) const {
    MbVector3D n;
    s._Normal(p.x, p.y, n);
    return n;
  }
  MbCartPoint3D PointAt(const MbCartPoint& p) const {
    MbCartPoint3D q;
    s._PointOn(p.x, p.y, q);
    return q;
  }
};

// Besides direct equality, one closed parameter may differ by a whole period while the other
// agrees: over 0 to 6, u = 0 and u = 6 with equal v coincide. Points a period apart in both
// parameters at once do not count as equal.
bool Coincide(const Side& side, const MbCartPoint& a, const MbCartPoint& b, double eps) {
  if (std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps) return true;
  const double pu = side.umax - side.umin, pv = side.vmax - side.vmin;
  if (side.uc && std::fabs(a.y - b.y) < eps && std::fabs(std::fabs(a.x - b.x) - pu) < eps) return true;
  if (side.vc && std::fabs(a.x - b.x) < eps && std::fabs(std::fabs(a.y - b.y) - pv) < eps) return true;
  return false;
}

bool Parallel(const MbVector3D& a, const MbVector3D& b) { return a.RoundColinear(b); }

// Within tol of the end directly or one period away.
bool NearEnd(double t, double end, double period, double tol) {
  if (std::fabs(t - end) <= tol) return true;
  return period > 0.0 && (std::fabs(t + period - end) <= tol || std::fabs(t - period - end) <= tol);
}

// One point of the branch in the parameters of both surfaces: u1, v1 on the first and u2, v2 on
// the second.
struct Params {
  double u1, v1, u2, v2;
};

// The caller treats these differently: after a failed forward pass the points gathered so far are
// kept and the far end is tried, while a stalled or overflowing pass is thrown away.
enum class PassEnd { reached, failed, stalled, overflow };

enum class StepResult { moved, refused, damaged };

// One marching step of surface one from cur along direction (both untouched unless it moves, and
// then direction holds the new one): refused when the step fails, damaged when it gives a
// parameter or direction that is not finite.
StepResult MarchStep(const Side& a, const Side& b, MbVector3D& direction, double sag, const Params& cur,
                     Params& next) {
  // The ranges go in as local copies, so the two const sides keep theirs whatever the call does
  // with its arguments.
  double umin1 = a.umin, umax1 = a.umax, vmin1 = a.vmin, vmax1 = a.vmax;
  double umin2 = b.umin, umax2 = b.umax, vmin2 = b.vmin, vmax2 = b.vmax;
  next = cur;
  MbVector3D dir = direction;
  if (!a.s.NextIntersection(b.s, dir, sag, umin1, umax1, vmin1, vmax1, a.uc, a.vc, umin2, umax2, vmin2, vmax2,
                            b.uc, b.vc, next.u1, next.v1, next.u2, next.v2, a.ext, b.ext))
    return StepResult::refused;
  // The caller's direction is written only after this test, so a value that is not finite never
  // reaches the next step through it.
  if (!(std::isfinite(next.u1) && std::isfinite(next.v1) && std::isfinite(next.u2) &&
        std::isfinite(next.v2) && detail::IsFiniteXYZ(dir)))
    return StepResult::damaged;
  direction = dir;
  return StepResult::moved;
}

// One marching pass of the trace from cur towards the target (t1, t2), appending to the lists.
PassEnd MarchPass(Side& a, Side& b, MbVector3D& direction, double sag, Params& cur,
                  const MbCartPoint& target1, const MbCartPoint& target2, bool loop,
                  SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) {
  const double eps = Math3D::paramNear;
  Params prev = cur;
  // Refused and stalled steps share this count, and a good step does not reset it. The kind of the
  // fourth one decides the result: three refusals and then a stall end as stalled.
  int failures = 0;
  const bool plane1 = IsPlaneKind(a.s), plane2 = IsPlaneKind(b.s);
  for (;;) {
    Params next;
    const StepResult step = MarchStep(a, b, direction, sag, cur, next);
    if (step == StepResult::damaged) return PassEnd::failed;
    if (step == StepResult::refused) {
      if (++failures >= kMaxTraceFailures) return PassEnd::failed;
      continue;
    }
    cur = next;
    // The tests below compare these changes with eps without taking fabs, so they are needed as
    // magnitudes; Probe passes false instead and takes fabs itself.
    const double d1u = ParamDelta(a.trackU, a.umin, a.umax, prev.u1, cur.u1, true);
    const double d1v = ParamDelta(a.trackV, a.vmin, a.vmax, prev.v1, cur.v1, true);
    const double d2u = ParamDelta(b.trackU, b.umin, b.umax, prev.u2, cur.u2, true);
    const double d2v = ParamDelta(b.trackV, b.vmin, b.vmax, prev.v2, cur.v2, true);
    if (list1.Count() > kMaxTracePoints) return PassEnd::overflow;
    // A step that moves no parameter by eps adds no point. The position goes back to the last
    // accepted one, but the direction keeps the value MarchStep has just given, so the next try
    // differs from this one.
    if (d1u < eps && d1v < eps && d2u < eps && d2v < eps) {
      cur = prev;
      if (++failures >= kMaxTraceFailures) return PassEnd::stalled;
      continue;
    }
    // The target counts as near when it lies within one and a half of the last step, before or
    // behind: a change of 0.2 allows 0.3 plus eps. A parameter that stood still must match its
    // target to within eps.
    const double tol1u = 1.5 * d1u + eps, tol1v = 1.5 * d1v + eps, tol2u = 1.5 * d2u + eps,
                 tol2v = 1.5 * d2v + eps;
    // A plane's parameters are not tested, so the other surface decides alone. With two planes the
    // first accepted step already ends the pass, and the target is taken as its last point.
    bool end = plane1 || (NearEnd(cur.u1, target1.x, a.PeriodU(), tol1u) &&
                          NearEnd(cur.v1, target1.y, a.PeriodV(), tol1v));
    end = end && (plane2 || (NearEnd(cur.u2, target2.x, b.PeriodU(), tol2u) &&
                             NearEnd(cur.v2, target2.y, b.PeriodV(), tol2v)));
    // The target of a loop is its own start, so the first steps would pass the nearness test and
    // end the pass at once.
    if (loop && list1.Count() < kMinLoopPoints) end = false;
    if (end) {
      // The marched point may be kept as an extra point before the target, but only if CheckPoint
      // agrees on both surfaces; otherwise the target simply takes its place.
      const bool ahead1 = CheckPoint(a.s, prev.u1, prev.v1, cur.u1, cur.v1, target1.x, target1.y);
      const bool ahead2 = CheckPoint(b.s, prev.u2, prev.v2, cur.u2, cur.v2, target2.x, target2.y);
      if (ahead1 && ahead2) {
        // Tells whether the step covered at least four fifths of the way to the target. From 1
        // towards 2, a point at 1.9 leaves 0.1 against a bound of 0.2 and is close, so no extra
        // point is kept; 1.5 leaves 0.5 and is not. A parameter that already equals its target
        // gives 0 <= 0 and does not stand in the way.
        auto close = [](double p, double c, double e) { return std::fabs(c - e) <= 0.2 * std::fabs(p - e); };
        const bool near1 = close(prev.u1, cur.u1, target1.x) && close(prev.v1, cur.v1, target1.y);
        const bool near2 = close(prev.u2, cur.u2, target2.x) && close(prev.v2, cur.v2, target2.y);
        if (!near1 && !near2) {
          // The seam state has to pass through this point before the target is advanced below, or
          // the target's shift would be judged from the wrong third.
          a.Advance(cur.u1, cur.v1);
          b.Advance(cur.u2, cur.v2);
          list1.Add(a.Stored(cur.u1, cur.v1));
          list2.Add(b.Stored(cur.u2, cur.v2));
        }
      }
      // The given end values replace the marched ones, so no marching error stays in the last
      // point; a seam shift may still be added when it is stored.
      cur = Params{target1.x, target1.y, target2.x, target2.y};
    }
    prev = cur;
    a.Advance(cur.u1, cur.v1);
    b.Advance(cur.u2, cur.v2);
    list1.Add(a.Stored(cur.u1, cur.v1));
    list2.Add(b.Stored(cur.u2, cur.v2));
    if (end) return PassEnd::reached;
  }
}

// Brings the finished lists back to the base period and lets CheckLinePoints thin them. Both lists
// must be complete, since the shift is applied to a list as a whole.
void Finish(Side& a, Side& b, SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2, int& kind) {
  if (!a.ext && (a.uc || a.vc)) ShiftIntoPeriod(a.umin, a.umax, a.vmin, a.vmax, a.uc, a.vc, list1);
  if (!b.ext && (b.uc || b.vc)) ShiftIntoPeriod(b.umin, b.umax, b.vmin, b.vmax, b.uc, b.vc, list2);
  const unsigned before = list1.Count();
  CheckLinePoints(list1, list2);
  // Lists that were thinned down to two points describe a straight branch, and kind 0 lets
  // MakeCurves build segments. Lists that had two points from the start keep their kind.
  if (list1.Count() != before && list1.Count() == 2 && list2.Count() == 2) kind = 0;
}

bool SamePoint(const MbCartPoint& p, const MbCartPoint& q) {
  return std::fabs(p.x - q.x) < Math::LengthEps && std::fabs(p.y - q.y) < Math::LengthEps;
}

// The segment is a new object that passes to whoever receives the pointer.
MbCurve2D* Segment(const MbCartPoint& a, const MbCartPoint& b) { return new MbLineSegment(a, b); }

// The polylines of a finished pair, or the segments between the given points.
int MakeCurves(SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2, int kind, const MbCartPoint& begin1,
               const MbCartPoint& end1, const MbCartPoint& begin2, const MbCartPoint& end2,
               MbCurve2D*& curve1, MbCurve2D*& curve2) {
  // The segments run between the given points, not the listed ones, which may carry a seam shift.
  // The result is 0 for segments, 1 for polylines and -1 with both pointers null.
  if (list1.Count() == 2 && list2.Count() == 2 && kind != 1) {
    curve1 = Segment(begin1, end1);
    curve2 = Segment(begin2, end2);
    return 0;
  }
  curve1 = CreatePolyCurve(list1, mt_Polyline);
  curve2 = CreatePolyCurve(list2, mt_Polyline);
  // The caller gets both curves or neither: if one could not be made the other is deleted, and
  // deleting a null pointer does nothing.
  if (curve1 == nullptr || curve2 == nullptr) {
    delete curve1;
    delete curve2;
    curve1 = curve2 = nullptr;
    return -1;
  }
  return 1;
}

} // namespace

namespace detail {

// Marches from the beginning to the end and, if that falls short, from the end back to where the
// first pass stopped, then joins both parts. Points are appended, so the lists should come in
// empty; a failed march flushes them. A true result can still contain a straight jump between the
// two parts when the second pass gave nothing usable.
bool TraceIntersection(const MbSurface& s1, const MbCartPoint& begin1, const MbCartPoint& end1,
                       const MbSurface& s2, const MbCartPoint& begin2, const MbCartPoint& end2,
                       MbVector3D& direction, double sag, SArray<MbCartPoint>& list1,
                       SArray<MbCartPoint>& list2, int& kind, bool ext1, bool ext2) {
  // Set before the input checks, so kind has a value even when the trace is refused.
  kind = IsPlaneKind(s1) && IsPlaneKind(s2) ? 0 : 1;
  if (!Finite(begin1) || !Finite(begin2) || !Finite(end1) || !Finite(end2) ||
      !detail::IsFiniteXYZ(direction) || !std::isfinite(sag))
    return false;
  Side a(s1, ext1), b(s2, ext2);
  const double eps = Math3D::paramNear;
  // Both surfaces must agree: a branch that returns to the same parameters on one surface but not
  // on the other is not a loop.
  const bool loop = Coincide(a, begin1, end1, eps) && Coincide(b, begin2, end2, eps);
  Params cur{begin1.x, begin1.y, begin2.x, begin2.y};
  // Only the marching values are lowered. The seam states and the first list points below use the
  // given begin values, so a start at 6 in a 0 to 6 range marches from 0 but is listed as 6.
  a.LowerFromSeam(cur.u1, cur.v1);
  b.LowerFromSeam(cur.u2, cur.v2);
  a.StartSeams(begin1);
  b.StartSeams(begin2);
  list1.Add(begin1);
  list2.Add(begin2);
  // MarchPass overwrites direction, and the backward pass may need the original as a fallback.
  const MbVector3D given = direction;

  // The surfaces touching along the whole branch: normals parallel at the beginning, at the
  // refined middle and at the end.
  if (Parallel(a.NormalAt(begin1), b.NormalAt(begin2))) {
    MbCartPoint m1((begin1.x + end1.x) * 0.5, (begin1.y + end1.y) * 0.5);
    MbCartPoint m2((begin2.x + end2.x) * 0.5, (begin2.y + end2.y) * 0.5);
    if (Parallel(a.NormalAt(m1), b.NormalAt(m2))) {
      // Both space points are taken before either middle moves, so each middle becomes the foot of
      // the other surface's original point. The projection codes are not looked at; the finite and
      // parallel tests that follow decide.
      const MbCartPoint3D q1 = a.PointAt(m1), q2 = b.PointAt(m2);
      s2.PointProjectionNewton(q1, 8, m2.x, m2.y, ext2);
      s1.PointProjectionNewton(q2, 8, m1.x, m1.y, ext1);
      if (Finite(m1) && Finite(m2) && Parallel(a.NormalAt(m1), b.NormalAt(m2)) &&
          Parallel(a.NormalAt(end1), b.NormalAt(end2))) {
        // No march has advanced the seam states here, so the end gets its shift as if reached in
        // one step from the beginning. Two points with kind 0 make MakeCurves return segments.
        list1.Add(a.StoredAfter(end1.x, end1.y));
        list2.Add(b.StoredAfter(end2.x, end2.y));
        kind = 0;
        return true;
      }
    }
  }

  const PassEnd forward = MarchPass(a, b, direction, sag, cur, end1, end2, loop, list1, list2);
  // A failed pass is not in this list: its points are still a valid first part, provided there is
  // at least one beyond the beginning.
  if (forward == PassEnd::overflow || forward == PassEnd::stalled || list1.Count() < 2) {
    list1.Flush();
    list2.Flush();
    return false;
  }
  // The last stored point includes its seam shift and so may lie a period away from the given end
  // on a surface whose seam was crossed; a match on one surface is therefore enough.
  const bool finished = forward == PassEnd::reached && (SamePoint(list1[list1.Count() - 1], end1) ||
                                                        SamePoint(list2[list2.Count() - 1], end2));
  if (!finished) {
    // The backward pass aims at the point where the forward one stopped. It gets its own sides,
    // because a and b hold the forward seam states and are still needed by Finish.
    const MbCartPoint target1 = list1[list1.Count() - 1], target2 = list2[list2.Count() - 1];
    Side ba(s1, ext1), bb(s2, ext2);
    ba.StartSeams(end1);
    bb.StartSeams(end2);
    // A point half a percent of the way from the end to the stopping point, in parameters: with
    // the end at 1 and the target at 0 it is 0.995. The chord c from the end to this point shows
    // which way leads back along the branch.
    const MbCartPoint p1(0.995 * end1.x + 0.005 * target1.x, 0.995 * end1.y + 0.005 * target1.y);
    const MbCartPoint p2(0.995 * end2.x + 0.005 * target2.x, 0.995 * end2.y + 0.005 * target2.y);
    const MbVector3D c = ba.PointAt(p1) - ba.PointAt(end1);
    const MbVector3D n1 = ba.NormalAt(p1), n2 = bb.NormalAt(p2);
    MbVector3D back;
    // The cross product of the normals is the tangent of the branch, but vanishes for parallel
    // normals. Then the chord is used, or the reversed given direction when the chord is too short
    // to trust its direction.
    if (Parallel(n1, n2))
      back = c.Length() > Math3D::paramRegion ? c : -given;
    else
      back = n1 | n2;
    // The cross product has no preferred sign; this turns it from the end into the branch instead
    // of out of it.
    if (back * c < 0.0) back = -back;
    back.Normalize();
    SArray<MbCartPoint> back1(std::max(1u, list1.Count() - 1), 4), back2(std::max(1u, list1.Count() - 1), 4);
    back1.Add(end1);
    back2.Add(end2);
    Params bcur{end1.x, end1.y, end2.x, end2.y};
    const PassEnd backward = MarchPass(ba, bb, back, sag, bcur, target1, target2, false, back1, back2);
    // An overflowing backward pass is dropped, but the forward part survives: the lists are then
    // closed by a straight piece to the end.
    if (backward == PassEnd::overflow) {
      back1.Flush();
      back2.Flush();
    }
    // Index 0 is the end, which is added after the loop, and the last index is the target already
    // present in the list, or the last point of a failed pass. With five points, 3, 2 and 1 are
    // appended in that order. More than two points are needed so that Count() - 2 starts at 1 or
    // above, and the unsigned index stops at 0 without wrapping.
    if (back1.Count() > 2 && backward != PassEnd::stalled && backward != PassEnd::overflow) {
      for (unsigned k = back1.Count() - 2; k >= 1; --k) {
        list1.Add(back1[k]);
        list2.Add(back2[k]);
      }
    }
    list1.Add(end1);
    list2.Add(end2);
  }
  Finish(a, b, list1, list2, kind);
  return true;
}

namespace {

// Moves one parameter by delta, solves for the other three so that the surfaces meet again, and
// turns the parameter changes into a space direction through the first derivatives. direction is
// written only on success.
bool Probe(const MbSurface& s1, const MbSurface& s2, const Side& a, const Side& b, const MbCartPoint& p1,
           const MbCartPoint& p2, bool onOne, bool inU, double delta, double length, MbVector3D& direction) {
  // The solve starts from the probe values; the changes are measured from the given point.
  double w[4] = {p1.x, p1.y, p2.x, p2.y};
  // Index of the moved parameter in the order u1, v1, u2, v2: V of the second surface gives 2 + 1
  // = 3.
  const int held = (onOne ? 0 : 2) + (inU ? 0 : 1);
  w[held] += delta;
  double probe[4] = {w[0], w[1], w[2], w[3]};
  int m;
  // The solve is called on the other surface with the one holding the moved parameter as its
  // argument, so the pairs of w are passed in the order of that call and not in index order.
  if (onOne)
    m = s2.SurfaceIntersectNewton(s1, inU ? 1 : 0, Math3D::metricEpsilon, 8, w[2], w[3], w[0], w[1], true,
                                  true);
  else
    m = s1.SurfaceIntersectNewton(s2, inU ? 1 : 0, Math3D::metricEpsilon, 8, w[0], w[1], w[2], w[3], true,
                                  true);
  if (m != 1) return false;
  CorrectParameter(true, a.uc, a.umin, a.umax, w[0], s1.GetURegion());
  CorrectParameter(true, a.vc, a.vmin, a.vmax, w[1], s1.GetVRegion());
  CorrectParameter(true, b.uc, b.umin, b.umax, w[2], s2.GetURegion());
  CorrectParameter(true, b.vc, b.vmin, b.vmax, w[3], s2.GetVRegion());
  const double given[4] = {p1.x, p1.y, p2.x, p2.y};
  const bool closed[4] = {a.uc, a.vc, b.uc, b.vc};
  const double lo[4] = {a.umin, a.vmin, b.umin, b.vmin}, hi[4] = {a.umax, a.vmax, b.umax, b.vmax};
  double d[4];
  // Signed changes from the given point to the solved one, measured with the closed ranges so that
  // a seam crossing is not mistaken for a long move.
  for (int k = 0; k < 4; ++k) {
    d[k] = ParamDelta(closed[k], lo[k], hi[k], given[k], w[k], false);
    if (!std::isfinite(d[k])) return false;
    // Another parameter moving as far as the held one (two planes at equal speeds) is no jump.
    if (k != held && std::fabs(d[k]) > std::fabs(delta) + Math3D::paramRegion) return false;
  }
  MbVector3D s1u, s1v, s2u, s2v;
  s1._DeriveU(probe[0], probe[1], s1u);
  s1._DeriveV(probe[0], probe[1], s1v);
  s2._DeriveU(probe[2], probe[3], s2u);
  s2._DeriveV(probe[2], probe[3], s2v);
  // Both surfaces move along the same branch, so their two displacements add up instead of
  // cancelling; the common factor vanishes in the normalisation.
  MbVector3D dir = s1u * d[0] + s1v * d[1] + s2u * d[2] + s2v * d[3];
  // Written as a negated comparison so that a length that is not a number is refused as well.
  if (!(dir.Length() >= 1e-4)) return false;
  dir.Normalize();
  direction = dir * length;
  return true;
}

} // namespace

// Looks for a branch through the point by probing each of the four parameters both ways; the first
// probe that succeeds wins. The sign of the result therefore depends on that probe, and a caller
// who needs an orientation must choose it. When all eight fail, direction is unchanged.
bool FindIntersectionDirection(const MbSurface& s1, const MbSurface& s2, double& umin1, double& umax1,
                               double& vmin1, double& vmax1, bool uclosed1, bool vclosed1, double& umin2,
                               double& umax2, double& vmin2, double& vmax2, bool uclosed2, bool vclosed2,
                               const MbCartPoint& p1, const MbCartPoint& p2, double length,
                               MbVector3D& direction) {
  // The caller's ranges and closedness replace those read from the surfaces, so the probes can be
  // confined to part of a surface.
  Side a(s1, false), b(s2, false);
  a.umin = umin1, a.umax = umax1, a.vmin = vmin1, a.vmax = vmax1, a.uc = uclosed1, a.vc = vclosed1;
  b.umin = umin2, b.umax = umax2, b.vmin = vmin2, b.vmax = vmax2, b.uc = uclosed2, b.vc = vclosed2;
  const double delta = 0.005;
  struct Try {
    bool onOne, inU;
    double sign;
  };
  const Try tries[8] = {{true, true, 1},  {true, true, -1},  {true, false, 1},  {true, false, -1},
                        {false, true, 1}, {false, true, -1}, {false, false, 1}, {false, false, -1}};
  for (const Try& t : tries) {
    const Side& side = t.onOne ? a : b;
    const MbCartPoint& p = t.onOne ? p1 : p2;
    const bool closed = t.inU ? side.uc : side.vc;
    const double value = t.inU ? p.x : p.y;
    // An open parameter is probed only if the step stays inside the range: with a maximum of 1 and
    // a value of 0.996 the upward try is skipped, as 0.996 is not below 0.995. A closed parameter
    // can step over its seam.
    const double bound = t.sign > 0 ? (t.inU ? side.umax : side.vmax) : (t.inU ? side.umin : side.vmin);
    const bool room = t.sign > 0 ? value < bound - delta : value > bound + delta;
    if (!closed && !room) continue;
    if (Probe(s1, s2, a, b, p1, p2, t.onOne, t.inU, t.sign * delta, length, direction)) return true;
  }
  return false;
}

} // namespace detail

// Returns 0 for closed-form curves or segments, 1 for polylines and -1 when the trace fails, with
// both pointers null. direction is also an output: it is scaled here and then overwritten by the
// march.
int MakeCurvesOn(const MbSurface& s1, const MbCartPoint& begin1, const MbCartPoint& end1, const MbSurface& s2,
                 const MbCartPoint& begin2, const MbCartPoint& end2, MbVector3D& direction, double sag,
                 MbCurve2D*& curve1, MbCurve2D*& curve2, bool ext1, bool ext2) {
  curve1 = curve2 = nullptr;
  if (MakeSimpleCurves(s1, begin1, end1, s2, begin2, end2, direction, curve1, curve2)) return 0;
  // Cleared again so that a failure below returns null pointers whatever the attempt above left in
  // them.
  curve1 = curve2 = nullptr;
  MbVector3D n1, n2;
  s1._Normal(begin1.x, begin1.y, n1);
  s2._Normal(begin2.x, begin2.y, n2);
  // For unit normals the cross product's length is the sine of the angle between them, so the
  // direction is shortened where the surfaces meet flatly, but never below half: a right angle
  // gives 1, a sine of 0.2 gives 0.5.
  direction *= n1.RoundColinear(n2) ? 0.5 : std::max(0.5, (n1 | n2).Length());
  SArray<MbCartPoint> list1(50, 50), list2(50, 50);
  int kind = 1;
  if (!detail::TraceIntersection(s1, begin1, end1, s2, begin2, end2, direction, sag, list1, list2, kind, ext1,
                                 ext2))
    return -1;
  return MakeCurves(list1, list2, kind, begin1, end1, begin2, end2, curve1, curve2);
}

// Marches without a target until a step is refused, is not finite or no longer moves. These are
// the normal ends and the points are kept; too many points, bad input or no step at all empties
// the lists and returns false.
bool ProlongIntersection(const MbSurface& s1, const MbCartPoint& point1, const MbSurface& s2,
                         const MbCartPoint& point2, MbVector3D& direction, double sag,
                         SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2, int& kind, bool ext1,
                         bool ext2) {
  kind = IsPlaneKind(s1) && IsPlaneKind(s2) ? 0 : 1;
  Side a(s1, ext1), b(s2, ext2);
  auto fail = [&] {
    list1.Flush();
    list2.Flush();
    return false;
  };
  if (!Finite(point1) || !Finite(point2) || !detail::IsFiniteXYZ(direction)) return fail();
  Params cur{point1.x, point1.y, point2.x, point2.y};
  a.LowerFromSeam(cur.u1, cur.v1);
  b.LowerFromSeam(cur.u2, cur.v2);
  a.StartSeams(point1);
  b.StartSeams(point2);
  list1.Add(point1);
  list2.Add(point2);
  Params prev = cur;
  const double eps = Math3D::paramNear;
  for (;;) {
    Params next;
    // The step works on a copy, so when the march ends direction still belongs to the last
    // accepted point.
    MbVector3D dir = direction;
    if (MarchStep(a, b, dir, sag, cur, next) != StepResult::moved) break;
    if (list1.Count() > kMaxTracePoints) return fail();
    const double d1u = ParamDelta(a.trackU, a.umin, a.umax, prev.u1, next.u1, true);
    const double d1v = ParamDelta(a.trackV, a.vmin, a.vmax, prev.v1, next.v1, true);
    const double d2u = ParamDelta(b.trackU, b.umin, b.umax, prev.u2, next.u2, true);
    const double d2v = ParamDelta(b.trackV, b.vmin, b.vmax, prev.v2, next.v2, true);
    if (d1u < eps && d1v < eps && d2u < eps && d2v < eps) break;
    direction = dir;
    cur = next;
    prev = cur;
    a.Advance(cur.u1, cur.v1);
    b.Advance(cur.u2, cur.v2);
    list1.Add(a.Stored(cur.u1, cur.v1));
    list2.Add(b.Stored(cur.u2, cur.v2));
  }
  // Only the start point is there, so the branch could not be continued at all.
  if (list1.Count() < 2) return fail();
  Finish(a, b, list1, list2, kind);
  return true;
}

namespace detail {

// Solves P1 = P2 together with the condition that the midpoint of P1 and P2 lies in the plane
// through h with normal d. Returns 1 on success, 0 when the budget runs out and -1 on a singular
// or diverging solve; for 0 and -1 the start values are put back.
int CurveSurfacesNewton(const MbSurface& s1, const MbSurface& s2, const MbCartPoint3D& h, const MbVector3D& d,
                        double eps, int iterations, double& u1, double& v1, double& u2, double& v2, bool ext1,
                        bool ext2) {
  const bool plane1 = s1.IsA() == gt_Plane, plane2 = s2.IsA() == gt_Plane;
  const PairStart start(u1, v1, u2, v2);
  if (!start.Finite() || !IsFiniteXYZ(h) || !IsFiniteXYZ(d)) return -1;
  const double limit[4] = {
      kPairStepShare * (s1.GetUMax() - s1.GetUMin()), kPairStepShare * (s1.GetVMax() - s1.GetVMin()),
      kPairStepShare * (s2.GetUMax() - s2.GetUMin()), kPairStepShare * (s2.GetVMax() - s2.GetVMin())};
  // The parameter epsilons are taken once at the start values and stay fixed during the iteration.
  const double e[4] = {s1.GetUEpsilon(u1, v1), s1.GetVEpsilon(u1, v1), s2.GetUEpsilon(u2, v2),
                       s2.GetVEpsilon(u2, v2)};
  const bool notPlane[4] = {!plane1, !plane1, !plane2, !plane2};
  double previous[4] = {0, 0, 0, 0};
  bool changed = false;
  int n = PairBudget(iterations);
  MatrixNN m(4);
  for (int i = 0;; ++i) {
    MbCartPoint3D p1, p2;
    MbVector3D s1u, s1v, s2u, s2v;
    SurfaceFirst(s1, ext1, u1, v1, p1, s1u, s1v);
    SurfaceFirst(s2, ext2, u2, v2, p2, s2u, s2v);
    if (!IsFiniteXYZ(p1) || !IsFiniteXYZ(p2) || !IsFiniteXYZ(s1u) || !IsFiniteXYZ(s1v) || !IsFiniteXYZ(s2u) ||
        !IsFiniteXYZ(s2v)) {
      start.Restore(u1, v1, u2, v2);
      return -1;
    }
    // The plane condition is applied to the midpoint, so neither surface is preferred while the
    // two points are still apart.
    const MbVector3D w = h - MbCartPoint3D((p1.x + p2.x) * 0.5, (p1.y + p2.y) * 0.5, (p1.z + p2.z) * 0.5);
    const MbVector3D r = p2 - p1;
    double f[4] = {r.x, r.y, r.z, w * d};
    // The second surface's columns are negative because the steps must satisfy s1u*du1 + s1v*dv1 -
    // s2u*du2 - s2v*dv2 = P2 - P1.
    const MbVector3D cols[4] = {s1u, s1v, -s2u, -s2v};
    for (int c = 0; c < 4; ++c) {
      m(0, c) = cols[c].x;
      m(1, c) = cols[c].y;
      m(2, c) = cols[c].z;
    }
    // The midpoint moves by half the sum of both displacements, hence the factor and the positive
    // signs. If it lies 2 short of the plane along a unit d, moving both points by 2 gives 0.5 *
    // (2 + 2) = 2.
    m(3, 0) = 0.5 * (s1u * d);
    m(3, 1) = 0.5 * (s1v * d);
    m(3, 2) = 0.5 * (s2u * d);
    m(3, 3) = 0.5 * (s2v * d);
    // The right-hand side f comes back as the parameter step. The system is singular where the
    // surfaces touch or the branch runs inside the plane; the current point is then accepted only
    // if it already meets all conditions.
    if (GaussEquation(m, f, eps) != 1) {
      // The largest space distance that one parameter epsilon stands for, so the gap has to be
      // negligible in parameters as well as in length.
      const double tol =
          std::max({s1u.Length() * e[0], s1v.Length() * e[1], s2u.Length() * e[2], s2v.Length() * e[3]});
      const double dist = r.Length();
      // The lower bound of 1 on both lengths keeps the plane test usable close to h: for a unit d
      // and a w shorter than 1 it is an absolute distance of about 1.26e-6.
      if (dist < eps && dist < tol &&
          std::fabs(w * d) <= std::max(w.Length(), 1.0) * std::max(d.Length(), 1.0) * kCurveAngle)
        return 1;
      start.Restore(u1, v1, u2, v2);
      return -1;
    }
    for (int k = 0; k < 4; ++k)
      if (!std::isfinite(f[k]) || std::fabs(f[k]) > 10000.0 * limit[k]) {
        start.Restore(u1, v1, u2, v2);
        return -1;
      }
    // The gap belongs to the point before the step, so the tiny step is not applied and the
    // returned parameters are the ones that were tested.
    if (std::fabs(f[0]) < e[0] && std::fabs(f[1]) < e[1] && std::fabs(f[2]) < e[2] &&
        std::fabs(f[3]) < e[3] && r.Length() < eps)
      return 1;
    // The step may be altered here, and the altered value is what gets added. changed stays set
    // for the rest of the solve and later counts as a reason for more iterations.
    for (int k = 0; k < 4; ++k)
      if (CorrectNewtonParameter(f[k], previous[k], limit[k], i, notPlane[k], 1.0)) changed = true;
    u1 += f[0];
    v1 += f[1];
    u2 += f[2];
    v2 += f[3];
    // Shortly before the budget ends it is doubled if steps were corrected or are already small.
    // Starting at 8 with iterations = 8 it can become 16 and then 32, where n < 4 * iterations
    // stops it, unless the cap does so earlier.
    if (i + 2 >= n) {
      bool small = true;
      for (int k = 0; k < 4; ++k) small = small && std::fabs(f[k]) < 1000.0 * e[k];
      if ((changed || small) && n < 4 * iterations) n = std::min(2 * n, kPairBudgetCap);
    }
    if (i >= n) {
      start.Restore(u1, v1, u2, v2);
      return 0;
    }
  }
}

// Finds the common point of three surfaces in six unknowns. Unlike CurveSurfacesNewton it does not
// restore the start values: after 0 or -1 the parameters hold the last iterate, so a caller who
// needs the start must keep a copy.
int ThreeSurfacesNewton(const MbSurface& s1, const MbSurface& s2, const MbSurface& s3, double eps,
                        int iterations, double& u1, double& v1, double& u2, double& v2, double& u3,
                        double& v3, bool ext1, bool ext2, bool ext3) {
  const MbSurface* s[3] = {&s1, &s2, &s3};
  double* uv[6] = {&u1, &v1, &u2, &v2, &u3, &v3};
  const bool ext[3] = {ext1, ext2, ext3};
  for (double* p : uv)
    if (!std::isfinite(*p)) return -1;
  double limit[6], e[6];
  bool notPlane[6];
  for (int k = 0; k < 3; ++k) {
    limit[2 * k] = kPairStepShare * (s[k]->GetUMax() - s[k]->GetUMin());
    limit[2 * k + 1] = kPairStepShare * (s[k]->GetVMax() - s[k]->GetVMin());
    e[2 * k] = s[k]->GetUEpsilon();
    e[2 * k + 1] = s[k]->GetVEpsilon();
    notPlane[2 * k] = notPlane[2 * k + 1] = s[k]->IsA() != gt_Plane;
  }
  double previous[6] = {0, 0, 0, 0, 0, 0};
  int n = PairBudget(iterations);
  MatrixNN m(6);
  for (int i = 0;; ++i) {
    MbCartPoint3D p[3];
    MbVector3D su[3], sv[3];
    for (int k = 0; k < 3; ++k) {
      SurfaceFirst(*s[k], ext[k], *uv[2 * k], *uv[2 * k + 1], p[k], su[k], sv[k]);
      if (!IsFiniteXYZ(p[k]) || !IsFiniteXYZ(su[k]) || !IsFiniteXYZ(sv[k])) return -1;
    }
    // The point with the smallest sum of distances to the other two becomes the anchor that both
    // are matched to. Distances d01 = 1, d02 = 2 and d12 = 4 give sums 3, 5 and 6, so the first
    // surface is taken; a tie for the smallest sum falls to the third.
    const double d01 = (p[0] - p[1]).Length(), d02 = (p[0] - p[2]).Length(), d12 = (p[1] - p[2]).Length();
    const double sum[3] = {d01 + d02, d01 + d12, d02 + d12};
    int anchor = 2;
    if (sum[0] < sum[1] && sum[0] < sum[2])
      anchor = 0;
    else if (sum[1] < sum[0] && sum[1] < sum[2])
      anchor = 1;
    double f[6];
    // Each block of three rows fills the columns of the anchor and of one other surface; the
    // remaining two columns must be zero, and the matrix may still hold the previous elimination.
    m.SetZero();
    int row = 0;
    for (int k = 0; k < 3; ++k) {
      if (k == anchor) continue;
      const MbVector3D r = p[k] - p[anchor];
      const double rc[3] = {r.x, r.y, r.z};
      for (int c = 0; c < 3; ++c, ++row) {
        f[row] = rc[c];
        auto comp = [c](const MbVector3D& v) { return c == 0 ? v.x : c == 1 ? v.y : v.z; };
        m(size_t(row), size_t(2 * anchor)) = comp(su[anchor]);
        m(size_t(row), size_t(2 * anchor + 1)) = comp(sv[anchor]);
        m(size_t(row), size_t(2 * k)) = -comp(su[k]);
        m(size_t(row), size_t(2 * k + 1)) = -comp(sv[k]);
      }
    }
    if (GaussEquation(m, f, eps) != 1) {
      double tol = 0.0;
      // The mean over the three surfaces of the larger space length of a parameter epsilon; on a
      // singular system all three gaps must be below it and below eps.
      for (int k = 0; k < 3; ++k) tol += std::max(su[k].Length() * e[2 * k], sv[k].Length() * e[2 * k + 1]);
      tol /= 3.0;
      return d01 < eps && d02 < eps && d12 < eps && d01 < tol && d02 < tol && d12 < tol ? 1 : -1;
    }
    // The step limit is skipped for planes here, whereas CurveSurfacesNewton applies it to both
    // surfaces whatever their kind.
    for (int k = 0; k < 6; ++k)
      if (!std::isfinite(f[k]) || (notPlane[k] && std::fabs(f[k]) > 10000.0 * limit[k])) return -1;
    // Judged on the raw steps, before CorrectNewtonParameter can change them.
    bool small = true;
    for (int k = 0; k < 6; ++k) small = small && std::fabs(f[k]) < e[k];
    const MbVector3D r1 = p[1] - p[0], r2 = p[2] - p[0];
    if (small && std::fabs(r1.x) < eps && std::fabs(r1.y) < eps && std::fabs(r1.z) < eps &&
        std::fabs(r2.x) < eps && std::fabs(r2.y) < eps && std::fabs(r2.z) < eps)
      return 1;
    for (int k = 0; k < 6; ++k) {
      CorrectNewtonParameter(f[k], previous[k], limit[k], i, notPlane[k], 1.0);
      *uv[k] += f[k];
    }
    if (i + 2 >= n) {
      bool tiny = true;
      for (int k = 0; k < 6; ++k) tiny = tiny && std::fabs(f[k]) < 1000.0 * e[k];
      // Extended only while the steps are small, and less far than in CurveSurfacesNewton: a
      // budget of 8 with iterations = 8 can become 16 but no more.
      if (tiny && n < 2 * iterations) n = std::min(2 * n, kPairBudgetCap);
    }
    if (i >= n) return 0;
  }
}

} // namespace detail

namespace detail {

namespace {

// The curve's parameter advance of the by-curve trace: onto tmin or tmax exactly when a step would
// cross it, else by the smaller of dt and the step at t + dt. False for a step that is not finite.
bool AdvanceT(const MbCurve3D& curve, double tmin, double tmax, double sag, double& t, double dt) {
  const double eps = Math3D::paramEpsilon;
  if (!std::isfinite(dt)) return false;
  // With a range of 0 to 1, a step of 0.3 from 0.9 lands on 1 and a step of 0.5 from -0.2 lands on
  // 0, so the ends of the curve's own range are not jumped over.
  if (t < tmin - eps && t + dt > tmin + eps) {
    t = tmin;
  } else if (t < tmax - eps && t + dt > tmax + eps) {
    t = tmax;
  } else {
    // Looking ahead shortens the step before a strongly bent stretch: from 0.3 with dt = 0.2 and a
    // step of 0.1 at 0.5, t becomes 0.4. The floor keeps the walk from creeping.
    double next = curve.DeviationStep(t + dt, sag);
    if (!std::isfinite(next)) return false;
    next = std::max(next, curve.GetTRegion());
    t += std::min(dt, next);
  }
  return std::isfinite(t);
}

// A step that is not finite is returned unfloored, because std::max could hide it from the
// callers' checks.
double FlooredStep(const MbCurve3D& curve, double t, double sag) {
  const double dt = curve.DeviationStep(t, sag);
  return std::isfinite(dt) ? std::max(dt, curve.GetTRegion()) : dt;
}

} // namespace

// Walks along the curve and at each parameter solves for the point where both surfaces meet the
// curve's normal plane. The curve only guides: listed points come from the surfaces, except where
// an intersection curve has no direction and its own parameters are used. Single failed points are
// skipped, and the given end points always close a completed walk.
bool TraceIntersectionByCurve(const MbCurve3D& curve, double t1, double t2, const MbSurface& s1,
                              const MbCartPoint& begin1, const MbCartPoint& end1, const MbSurface& s2,
                              const MbCartPoint& begin2, const MbCartPoint& end2, double sag,
                              SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2, int& kind, bool ext1,
                              bool ext2) {
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  // The negated comparison also refuses parameters that are not numbers.
  if (!(t1 <= t2) || !std::isfinite(t1) || !std::isfinite(t2)) return false;
  kind = IsPlaneKind(s1) && IsPlaneKind(s2) ? 0 : 1;
  if (!Finite(begin1) || !Finite(begin2) || !Finite(end1) || !Finite(end2)) return false;

  const MbSurfaceIntersectionCurve* ic = curve.IsA() == gt_SurfaceIntersectionCurve
                                             ? static_cast<const MbSurfaceIntersectionCurve*>(&curve)
                                             : nullptr;
  // same tells whether the curve's first surface corresponds to s1. It is decided by which given
  // begin point each of the curve's parameter points lies closer to; if the beginning is
  // ambiguous, the end decides.
  bool same = true, noDirection = false;
  if (ic != nullptr) {
    auto dist = [](const MbCartPoint& p, const MbCartPoint& q) { return std::hypot(p.x - q.x, p.y - q.y); };
    MbCartPoint a, b;
    ic->PointOn(t1, a, b);
    if (dist(a, begin1) < dist(a, begin2) && dist(b, begin1) > dist(b, begin2)) {
      same = true;
    } else if (dist(a, begin1) > dist(a, begin2) && dist(b, begin1) < dist(b, begin2)) {
      same = false;
    } else {
      ic->PointOn(t2, a, b);
      same = dist(a, end1) < dist(a, end2) && dist(b, end1) > dist(b, end2);
    }
    MbVector3D dv;
    double ta = tmin, tb = tmax;
    noDirection = !ic->Direction(ta, dv) && !ic->Direction(tb, dv);
  }
  // Uses ic without a check, so it may be called only where ic is not null, as at both places
  // below.
  auto fromCurve = [&](double t, Params& p) {
    MbCartPoint a, b;
    ic->PointOn(t, a, b);
    if (!same) std::swap(a, b);
    p = Params{a.x, a.y, b.x, b.y};
  };

  Side sa(s1, ext1), sb(s2, ext2);
  sa.StartSeams(begin1);
  sb.StartSeams(begin2);
  list1.Add(begin1);
  list2.Add(begin2);
  Params cur{begin1.x, begin1.y, begin2.x, begin2.y};
  auto mid = [&](const Params& p) {
    MbCartPoint3D a, b;
    s1._PointOn(p.u1, p.v1, a);
    s2._PointOn(p.u2, p.v2, b);
    return MbCartPoint3D((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5);
  };
  MbCartPoint3D previousMid = mid(cur);

  double dt = FlooredStep(curve, t1, sag);
  if (!std::isfinite(dt)) return false;
  // The whole interval fits into one step, so the two end points with kind 0 are the result.
  if (t1 + dt > t2 - Math3D::paramEpsilon) {
    list1.Add(end1);
    list2.Add(end2);
    kind = 0;
    return true;
  }
  // The first step goes at most to the middle, which gives at least one trial between the ends:
  // for 0 to 1 a step of 0.8 becomes 0.5.
  dt = std::min(dt, (t1 + t2) * 0.5 - t1);
  double t = t1;
  if (!AdvanceT(curve, tmin, tmax, sag, t, dt)) return false;
  // Zero ends the walk, 1 means the last point was accepted, and larger values count failures in a
  // row, so i > 5 is reached after five of them.
  int i = t <= t2 - Math3D::paramRegion ? 1 : 0;
  // The walk: at most one point per floored step over [t1, t2], and at most kMaxCurveSteps.
  const double region = std::max(curve.GetTRegion(), Math3D::paramEpsilon);
  const double maxSteps = std::min((t2 - t1) / region + 2.0, double(kMaxCurveSteps));
  for (double steps = 0; i >= 1 && steps < maxSteps; ++steps) {
    MbCartPoint3D h;
    MbVector3D tangent;
    curve._PointOn(t, h);
    curve._FirstDer(t, tangent);
    // The unit length matters: the solver's plane test and the advance test below both use the
    // tangent's dot product.
    tangent.Normalize();
    bool solved = false;
    double tt = t;
    MbVector3D dv;
    // Without a usable direction there is no reliable normal plane, so the curve's own surface
    // parameters are taken unsolved. tt is a copy, which keeps the call away from the walk's own
    // t.
    if (ic != nullptr && (noDirection || !ic->Direction(tt, dv))) {
      fromCurve(t, cur);
      solved = true;
    } else {
      // After five failures in a row the last parameters are too old to start from; new ones come
      // from the intersection curve itself or from projecting h onto each surface.
      if (i > 5) {
        if (ic != nullptr) {
          fromCurve(t, cur);
        } else {
          auto fresh = [&h](const MbSurface& s, double& u, double& v) {
            double a = u, b = v;
            if (s.PointProjectionNewton(h, 8, a, b, true) != 1) {
              // The failed Newton projection may have moved a and b, so the second attempt starts
              // from the old values again. If both fail, u and v stay as they were.
              a = u;
              b = v;
              if (!s.NearPointProjection(h, a, b, true)) return;
            }
            u = a;
            v = b;
          };
          fresh(s1, cur.u1, cur.v1);
          fresh(s2, cur.u2, cur.v2);
        }
      }
      // Solved on the extended surfaces whatever ext1 and ext2 say, so that a point just over an
      // edge does not fail; CorrectParameter applies the real setting afterwards.
      int m = CurveSurfacesNewton(s1, s2, h, tangent, Math3D::metricEpsilon, 8, cur.u1, cur.v1, cur.u2,
                                  cur.v2, true, true);
      // Better starts are tried in order of cost: local projections first, then general ones, each
      // with a doubled budget. With i > 5 this is skipped, since the start was already refreshed
      // above.
      if (m != 1 && i <= 5) {
        Params q = cur;
        if (s1.PointProjectionNewton(h, 8, q.u1, q.v1, true) == 1 &&
            s2.PointProjectionNewton(h, 8, q.u2, q.v2, true) == 1) {
          cur = q;
          m = CurveSurfacesNewton(s1, s2, h, tangent, Math3D::metricEpsilon, 16, cur.u1, cur.v1, cur.u2,
                                  cur.v2, true, true);
        }
        if (m != 1) {
          Params r = cur;
          if (s1.NearPointProjection(h, r.u1, r.v1, true) && s2.NearPointProjection(h, r.u2, r.v2, true)) {
            cur = r;
            m = CurveSurfacesNewton(s1, s2, h, tangent, Math3D::metricEpsilon, 16, cur.u1, cur.v1, cur.u2,
                                    cur.v2, true, true);
          }
        }
      }
      solved = m == 1;
    }
    if (solved && std::isfinite(cur.u1) && std::isfinite(cur.v1) && std::isfinite(cur.u2) &&
        std::isfinite(cur.v2)) {
      CorrectParameter(ext1, sa.uc, sa.umin, sa.umax, cur.u1, s1.GetURegion());
      CorrectParameter(ext1, sa.vc, sa.vmin, sa.vmax, cur.v1, s1.GetVRegion());
      CorrectParameter(ext2, sb.uc, sb.umin, sb.umax, cur.u2, s2.GetURegion());
      CorrectParameter(ext2, sb.vc, sb.vmin, sb.vmax, cur.v2, s2.GetVRegion());
      const MbCartPoint3D m2 = mid(cur);
      // A point is kept only if it lies ahead of the last kept one along the tangent; this refuses
      // duplicates and jumps back to an earlier part of the branch, which count as failures.
      if (tangent * (m2 - previousMid) > 0.0) {
        sa.Advance(cur.u1, cur.v1);
        sb.Advance(cur.u2, cur.v2);
        list1.Add(sa.Stored(cur.u1, cur.v1));
        list2.Add(sb.Stored(cur.u2, cur.v2));
        previousMid = m2;
        i = 1;
      } else {
        ++i;
      }
    } else {
      ++i;
    }
    dt = FlooredStep(curve, t, sag);
    // A step that is not finite ends the walk here without failing it; the end points are still
    // added below.
    if (!AdvanceT(curve, tmin, tmax, sag, t, dt)) break;
    // Stops just short of the end so that no point crowds the given one: with t2 = 1, reaching
    // 0.996 ends the walk.
    if (t > t2 - 0.005) i = 0;
  }
  list1.Add(sa.StoredAfter(end1.x, end1.y));
  list2.Add(sb.StoredAfter(end2.x, end2.y));
  if (list1.Count() < 2) {
    list1.Flush();
    list2.Flush();
    return false;
  }
  Finish(sa, sb, list1, list2, kind);
  return true;
}

} // namespace detail

// Same results as MakeCurvesOn: 0, 1 or -1 with null pointers. The tangent at t1 serves only the
// closed-form attempt; the trace takes its directions from the curve.
int MakeCurvesBy(const MbCurve3D& curve, double t1, double t2, bool straight, const MbSurface& s1,
                 const MbCartPoint& begin1, const MbCartPoint& end1, const MbSurface& s2,
                 const MbCartPoint& begin2, const MbCartPoint& end2, double sag, MbCurve2D*& curve1,
                 MbCurve2D*& curve2, bool ext1, bool ext2) {
  curve1 = curve2 = nullptr;
  if (straight) {
    curve1 = Segment(begin1, end1);
    curve2 = Segment(begin2, end2);
    return 0;
  }
  MbVector3D direction;
  double t = t1;
  curve.Tangent(t, direction);
  if (MakeSimpleCurves(s1, begin1, end1, s2, begin2, end2, direction, curve1, curve2)) return 0;
  curve1 = curve2 = nullptr;
  SArray<MbCartPoint> list1(50, 50), list2(50, 50);
  int kind = 1;
  if (!detail::TraceIntersectionByCurve(curve, t1, t2, s1, begin1, end1, s2, begin2, end2, sag, list1, list2,
                                        kind, ext1, ext2))
    return -1;
  return MakeCurves(list1, list2, kind, begin1, end1, begin2, end2, curve1, curve2);
}

// Finds the common point of both surfaces in the plane through point with normal direction,
// keeping tracked parameters on the caller's turn of the period. The four parameters are written
// only when the result is 1.
int SurfacesPointIntersection(const MbSurface& s1, const MbSurface& s2, const MbCartPoint3D& point,
                              const MbVector3D& direction, double eps, int iterations, double& u1, double& v1,
                              double& u2, double& v2, bool ext1, bool ext2) {
  Side a(s1, ext1), b(s2, ext2);
  double w[4] = {u1, v1, u2, v2};
  double shift[4] = {0, 0, 0, 0};
  // The solve runs inside the base period, and what was taken off is remembered. The seam states
  // must start from these moved values, not from the caller's.
  if (a.trackU) shift[0] = ShiftParamIntoPeriod(w[0], a.umin, a.umax, s1.GetURegion());
  if (a.trackV) shift[1] = ShiftParamIntoPeriod(w[1], a.vmin, a.vmax, s1.GetVRegion());
  if (b.trackU) shift[2] = ShiftParamIntoPeriod(w[2], b.umin, b.umax, s2.GetURegion());
  if (b.trackV) shift[3] = ShiftParamIntoPeriod(w[3], b.vmin, b.vmax, s2.GetVRegion());
  a.StartSeams(MbCartPoint(w[0], w[1]));
  b.StartSeams(MbCartPoint(w[2], w[3]));
  int code = detail::CurveSurfacesNewton(s1, s2, point, direction, eps, iterations, w[0], w[1], w[2], w[3],
                                         ext1, ext2);
  if (code != 1) {
    // The second attempt starts again from the caller's values. Both space points are computed
    // before either projection, so each surface gets the foot of the other's original point; if a
    // projection fails, the first solve's code stands.
    double r[4] = {u1, v1, u2, v2};
    MbCartPoint3D p1, p2;
    s1._PointOn(r[0], r[1], p1);
    s2._PointOn(r[2], r[3], p2);
    if (s1.NearPointProjection(p2, r[0], r[1], ext1) && s2.NearPointProjection(p1, r[2], r[3], ext2)) {
      std::copy(r, r + 4, w);
      code = detail::CurveSurfacesNewton(s1, s2, point, direction, eps, iterations, w[0], w[1], w[2], w[3],
                                         ext1, ext2);
    }
  }
  if (code != 1) return code;
  CorrectParameter(ext1, a.uc, a.umin, a.umax, w[0], s1.GetURegion());
  CorrectParameter(ext1, a.vc, a.vmin, a.vmax, w[1], s1.GetVRegion());
  CorrectParameter(ext2, b.uc, b.umin, b.umax, w[2], s2.GetURegion());
  CorrectParameter(ext2, b.vc, b.vmin, b.vmax, w[3], s2.GetVRegion());
  // Registers a seam crossed by the solve. With a period of 6, u1 = 13 is solved from 1 with 12
  // taken off; a result of 5.9 reached backwards over the seam has a shift of -6 and returns as
  // 5.9 - 6 + 12 = 11.9, close to the start.
  a.Advance(w[0], w[1]);
  b.Advance(w[2], w[3]);
  // The seam shifts taken off when moving in come back on top of those the solve crossed.
  u1 = a.trackU ? w[0] + a.seamU.shift + shift[0] : w[0];
  v1 = a.trackV ? w[1] + a.seamV.shift + shift[1] : w[1];
  u2 = b.trackU ? w[2] + b.seamU.shift + shift[2] : w[2];
  v2 = b.trackV ? w[3] + b.seamV.shift + shift[3] : w[3];
  return code;
}

// Gives the curve parameter near one end that belongs to the midpoint of the two surface points.
// Each path returns true: a null curve leaves t untouched, a null surface gives the end itself,
// and so does a failure of both projections.
bool GetLimitParam(const MbCurve3D* curve, bool atStart, const MbSurface* s1, const MbSurface* s2,
                   MbCartPoint& point1, MbCartPoint& point2, double& t) {
  if (curve == nullptr) return true;
  const double end = atStart ? curve->GetTMin() : curve->GetTMax();
  t = end;
  if (s1 == nullptr || s2 == nullptr) return true;
  MbCartPoint3D a, b;
  s1->_PointOn(point1.x, point1.y, a);
  s2->_PointOn(point2.x, point2.y, b);
  const MbCartPoint3D m((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5);
  // Starting at the end makes the Newton projection look for the foot nearby, and the extension
  // lets it lie beyond the end.
  if (curve->PointProjectionNewton(m, 32, t, true) == 1) return true;
  // The failed projection may have moved t, so the general one needs the end as its start again.
  t = end;
  if (curve->NearPointProjection(m, t, true) && std::isfinite(t)) return true;
  t = end;
  return true;
}
