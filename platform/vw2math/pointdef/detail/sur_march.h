#pragma once
// The step operations of the point-defined curves: the fixed values they share, and the two-way
// march of the NURBS and the cubic spline over the per-span routines of sur_step.h.

#include <algorithm>
#include <cmath>

#include "core/nurbs/evaluation.h"
#include "platform/vw2math/pointdef/sur_step.h"

namespace detail {

// Smallest step the step operations return: the 3D kernel's fixed parameter region
// (Math3D::constParamRegion), which this layer cannot read.
constexpr double kMinParamStep = 1e-5;
// The turn limit of the sag step (Step is StepD with the turn flag and this limit): fixed by the
// system, about 22 degrees of tangent turn per step.
constexpr double kSagStepTurnLimit = 0.39;
// A march stops when an allowance falls below this share of its start (the floors passed to the
// per-span routines): the system's fixed floor, the same for the NURBS and the spline steps.
constexpr double kMarchFloorShare = 0.1;
// The curvature allowance an angle step starts with (the relative change of the second derivative
// it may accumulate at knots).
constexpr double kCurvatureAllowance = 1.0;
// Upper bound of the rounds of a two-way march: every round moves a running march, so only a
// parameter stuck at a rounding limit reaches it.
constexpr int kMarchRoundLimit = 100000;
// A march goes on past a knot where the tangent may break only when the tangents on both sides are
// parallel within this sine (the system's fixed test).
constexpr double kTangentBreakSine = 0.01;

// A march (Run) keeps its start t0, its running t, the distance step marched, the last code and its
// direction fwd. After each routine call: step is the distance marched; a march longer than the
// range stops there with endCode; on a closed curve a march that reached the end of the range
// (endCode) goes on from the other end (t0 and t moved by the range) with wrapCode.
template <class Run>
void SurMarchMoved(Run& r, double range, bool closed, int endCode, int wrapCode) {
  r.step = std::fabs(r.t - r.t0);
  if (r.step > range) {
    r.step = range;
    r.code = endCode;
  } else if (closed && r.code == endCode) {
    double sh = r.fwd ? -range : range;
    r.t0 += sh;
    r.t += sh;
    r.code = wrapCode;
  }
}

// The step the two marches give (at least minStep): the sum when both reached the end of the range
// (endCode), the other one's when one did, else the shorter.
template <class Run>
double SurMarchStep(const Run& forward, const Run& backward, int endCode, double minStep) {
  double r;
  if (forward.code == endCode && backward.code == endCode)
    r = forward.step + backward.step;
  else if (forward.code == endCode)
    r = backward.step;
  else if (backward.code == endCode)
    r = forward.step;
  else
    r = std::min(forward.step, backward.step);
  return std::max(r, minStep);
}

// ---- the two-way march of the NURBS steps ----------------------------------------------------------
//
// A NURBS sag or angle step marches knot span by knot span from t, forward and backward, through the
// per-span routines SurStep and SurDeviationStep, evaluates the derivatives afresh where a march
// enters a span, weighs the jumps of the derivatives at the knots the routines stop at and at the seam
// of a closed curve, and combines the two directions into one step. The curve classes of both layers
// (the 2D MbNurbs, the 3D MbNurbs3D) run it through an adapter Curve:
//   using Vec = …;  vectors with Length(), a - b and the dot product a * b;
//   void Derivs(double& t, Vec* d1, Vec* d2, Vec* d3) const;  t corrected into the range, the
//       derivatives asked for (null ones skipped); the evaluation's span becomes LastSpan();
//   Vec KnotDer(int span, double knot, int der) const;  derivative der at the knot, one-sided on span;
//   int LastSpan() const;  const SArray<double>& Knots() const;  int Degree() const;
//   int Count() const (the upper knot index minus the degree);  double Range() const;  bool Closed() const;
//   static double CrossLength(const Vec& a, const Vec& b);  |a × b|.

// The parts of a march adapter that read the public fields every NURBS class has (order, uppKnot,
// knots, points, weights, the range, closed, lastSpan); a curve class's adapter adds Vec, Derivs and
// CrossLength. KnotCoords gives derivative der at the knot, one-sided on span, as D coordinates (zero
// when the stateless evaluation refuses).
template <class Curve>
class NurbsFields {
public:
  explicit NurbsFields(const Curve& c) : c_(c) {}
  int LastSpan() const { return c_.lastSpan; }
  const SArray<double>& Knots() const { return c_.knots; }
  int Degree() const { return c_.order - 1; }
  int Count() const { return c_.uppKnot - (c_.order - 1); }
  double Range() const { return c_.tMax - c_.tMin; }
  bool Closed() const { return c_.closed; }
  template <int D>
  void KnotCoords(int span, double knot, int der, double (&v)[D]) const {
    double out[4][D] = {};
    nurbs_alg::EvalDerivs(c_.order, c_.knots.GetAddr(), int(c_.knots.Count()), c_.pointList.GetAddr(),
                          c_.weights.GetAddr(), int(c_.pointList.Count()), span, knot, der, out);
    for (int d = 0; d < D; ++d) v[d] = out[der][d];
  }

protected:
  const Curve& c_;
};

// What the march takes from its layer.
struct MarchLimits {
  double lengthEps; // a derivative shorter than this is zero
  double minStep;   // the smallest step returned
  // At a knot where the second derivatives on both sides vanish (a straight stretch), the angle march
  // of the 2D library goes on (there is no curvature to compare); the 3D curve's ends there.
  bool straightKnotsPass;
};

// The state of one march direction.
struct NurbsMarch {
  double t0, t, step;
  int span, code;
  double allowA, allowB; // sag form: turn and sag allowances; angle form: angle and curvature ones
  double d1, d2, sd2, d3;
  bool fwd;
};

// The derivative der at the knot the march has just reached (the end of its span in its direction),
// one-sided on the span it finished.
template <class Curve>
typename Curve::Vec MarchKnotDer(const Curve& c, const NurbsMarch& m, int der) {
  const SArray<double>& k = c.Knots();
  int s = std::clamp(m.span, c.Degree(), c.Count() - 1);
  return c.KnotDer(s, m.fwd ? k[unsigned(s + 1)] : k[unsigned(s)], der);
}

// Both marches (or the forward one alone when twoWay is false) start at the corrected t on its span
// with the two allowances and the derivative lengths there.
template <class Curve>
void StartNurbsMarches(const Curve& c, double& t, double allowA, double allowB, bool twoWay,
                       NurbsMarch dir[2]) {
  typename Curve::Vec v1, v2, v3;
  c.Derivs(t, &v1, &v2, &v3);
  for (int i = 0; i < 2; ++i) {
    NurbsMarch& m = dir[i];
    m.t0 = m.t = t;
    m.step = 0.0;
    m.span = c.LastSpan();
    m.code = (i == 0 || twoWay) ? surStepGoOn : surStepStop; // surDevGoOn and surDevStop are the same
    m.allowA = allowA;
    m.allowB = allowB;
    m.d1 = v1.Length();
    m.d2 = v2.Length();
    m.sd2 = std::sqrt(m.d2);
    m.d3 = v3.Length();
    m.fwd = (i == 0);
  }
}

// The relative jump 2 |a - b| / (|b| + |a|) of a derivative across a knot.
template <class Vec>
double RelativeJump(const Vec& a, const Vec& b) {
  return 2.0 * (a - b).Length() / (b.Length() + a.Length());
}

// A march that goes on past a knot: the derivative lengths on its far side and the span there.
template <class Curve, class Vec>
void ResumeMarch(const Curve& c, NurbsMarch& m, const Vec& d1, const Vec& d2, const Vec& d3) {
  m.d1 = d1.Length();
  m.d2 = d2.Length();
  m.d3 = d3.Length();
  m.span = c.LastSpan();
  m.code = surDevGoOn;
}

// The step the marches give: both directions combined (SurMarchStep), or the forward one's.
inline double NurbsMarchResult(const NurbsMarch dir[2], bool twoWay, int endCode, double minStep) {
  if (!twoWay) return std::max(dir[0].step, minStep);
  return SurMarchStep(dir[0], dir[1], endCode, minStep);
}

// Sag step: the chord within sag (sag allowance √(8·sag)); with useTurn the relative change of the
// first derivative along the step within turnLimit too. twoWay false: the forward march alone.
template <class Curve>
double NurbsSagMarch(const Curve& c, double t, double sag, bool useTurn, double turnLimit, bool twoWay,
                     const MarchLimits& lim) {
  using Vec = typename Curve::Vec;
  const int deg = c.Degree(), count = c.Count();
  const double range = c.Range();
  const bool closed = c.Closed();
  const SArray<double>& knots = c.Knots();
  double S = 2.0 * std::sqrt(2.0 * std::max(sag, 0.0));
  NurbsMarch dir[2];
  StartNurbsMarches(c, t, turnLimit, S, twoWay, dir);
  const double turnFloor = kMarchFloorShare * turnLimit, sagFloor = kMarchFloorShare * S;
  int guard = 0;
  while ((dir[0].code >= surStepGoOn || dir[1].code >= surStepGoOn) && ++guard < kMarchRoundLimit) {
    for (NurbsMarch& m : dir) {
      if (m.code < surStepGoOn) continue;
      double st = m.step;
      m.code = SurStep(useTurn, m.t, st, knots, m.span, deg, count, m.fwd, m.allowA, m.allowB, m.d1, m.d2,
                       m.sd2, m.d3, turnFloor, sagFloor);
      // past the seam the march weighs the joint as a knot where the first derivative may jump
      SurMarchMoved(m, range, closed, surStepRangeEnd, surStepFirstDerKnot);
      if (m.code == surStepFirstDerKnot) {
        // the jump of the first derivative at the knot just reached
        Vec A = MarchKnotDer(c, m, 1);
        double tt = m.t;
        Vec B;
        c.Derivs(tt, &B, nullptr, nullptr);
        double k = (B - A).Length();
        m.allowB -= std::sqrt(m.step * k);
        if (m.allowB >= sagFloor) {
          if (!useTurn) {
            m.code = surStepGoOn;
          } else {
            m.d1 = B.Length();
            double mean = (A.Length() + B.Length()) / 2.0;
            if (mean < lim.lengthEps) {
              m.allowA = 0.0;
              m.code = surStepStop;
            } else {
              m.allowA -= k / mean;
              m.code = m.allowA >= turnFloor ? surStepGoOn : surStepStop;
            }
          }
        } else {
          m.code = surStepStop;
        }
      } else if (useTurn && m.code >= surStepGoOn) {
        double tt = m.t;
        Vec B;
        c.Derivs(tt, &B, nullptr, nullptr);
        m.d1 = B.Length();
      }
      if (m.code >= surStepGoOn) {
        double tt = m.t;
        Vec a2, a3;
        c.Derivs(tt, nullptr, &a2, &a3);
        m.d2 = a2.Length();
        m.sd2 = std::sqrt(m.d2);
        m.d3 = a3.Length();
        m.span = c.LastSpan();
      }
    }
  }
  return NurbsMarchResult(dir, twoWay, surStepRangeEnd, lim.minStep);
}

// Angle step: the tangent turns by at most angle (angle allowance), the relative jumps of the second
// derivative at knots within the curvature allowance 1. twoWay false: the forward march alone.
template <class Curve>
double NurbsDeviationMarch(const Curve& c, double t, double angle, bool twoWay, const MarchLimits& lim) {
  using Vec = typename Curve::Vec;
  const int deg = c.Degree(), count = c.Count();
  const double range = c.Range();
  const bool closed = c.Closed();
  const SArray<double>& knots = c.Knots();
  NurbsMarch dir[2];
  StartNurbsMarches(c, t, angle, kCurvatureAllowance, twoWay, dir);
  const double angleFloor = kMarchFloorShare * angle, curvFloor = kMarchFloorShare * kCurvatureAllowance;
  const double eps = lim.lengthEps;
  int guard = 0;
  while ((dir[0].code >= surDevGoOn || dir[1].code >= surDevGoOn) && ++guard < kMarchRoundLimit) {
    for (NurbsMarch& m : dir) {
      if (m.code < surDevGoOn) continue;
      double st = m.step;
      m.code = SurDeviationStep(m.t, st, knots, m.span, deg, count, m.fwd, m.allowA, m.allowB, m.d1, m.d2,
                                m.d3, angleFloor, curvFloor);
      // past the seam the march weighs the joint as a knot where the tangent may break
      SurMarchMoved(m, range, closed, surDevRangeEnd, surDevTangentKnot);
      if (m.code >= surDevGoOn) {
        double tt = m.t;
        Vec v1, v2, v3;
        c.Derivs(tt, &v1, &v2, &v3);
        m.d1 = v1.Length();
        m.d2 = v2.Length();
        m.d3 = v3.Length();
        m.span = c.LastSpan();
      } else if (m.code == surDevTangentKnot) {
        Vec A1 = MarchKnotDer(c, m, 1), A2 = MarchKnotDer(c, m, 2);
        double tt = m.t;
        Vec B1, B2, B3;
        c.Derivs(tt, &B1, &B2, &B3);
        m.d1 = B1.Length();
        bool go = B1.Length() > eps && A1.Length() > eps &&
                  Curve::CrossLength(B1, A1) < kTangentBreakSine * B1.Length() * A1.Length();
        bool straight = lim.straightKnotsPass && B2.Length() <= eps && A2.Length() <= eps;
        if (go && !straight) go = A2 * B2 > eps;
        if (go) {
          m.allowA -= RelativeJump(A1, B1);
          go = m.allowA > angleFloor;
        }
        if (go && !straight) {
          go = B2.Length() > eps && A2.Length() > eps;
          if (go) {
            m.allowB -= RelativeJump(A2, B2);
            go = m.allowB > curvFloor;
          }
        }
        if (go)
          ResumeMarch(c, m, B1, B2, B3);
        else
          m.code = surDevStop;
      } else if (m.code == surDevSecondDerKnot) {
        Vec A2 = MarchKnotDer(c, m, 2);
        double tt = m.t;
        Vec B1, B2, B3;
        c.Derivs(tt, &B1, &B2, &B3);
        bool straight = lim.straightKnotsPass && B2.Length() <= eps && A2.Length() <= eps;
        bool go = straight;
        if (!straight && A2 * B2 > eps && B2.Length() > eps && A2.Length() > eps) {
          m.allowB -= RelativeJump(A2, B2);
          go = m.allowB > curvFloor;
        }
        if (go)
          ResumeMarch(c, m, B1, B2, B3);
        else
          m.code = surDevStop;
      }
    }
  }
  return NurbsMarchResult(dir, twoWay, surDevRangeEnd, lim.minStep);
}

} // namespace detail
