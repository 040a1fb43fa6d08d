// MbNurbs: the sag and angle steps, marching knot span by knot span.
#include "platform/vw2math/pointdef/nurbs.h"

#include <algorithm>
#include <cmath>

#include "core/nurbs/evaluation.h"
#include "platform/vw2math/pointdef/detail/sur_march.h"
#include "platform/vw2math/pointdef/sur_step.h"

namespace {

// A march goes on past a knot where the tangent may break only when the tangents on both sides are
// parallel within this sine (the system's fixed test).
constexpr double kTangentBreakSine = 0.01;

struct March {
  double t0, t, step;
  int span, code;
  double turnA, sagA;
  double d1, d2, sd2, d3;
  bool fwd;
};

// Both marches start at t on span with the two allowances and the derivative lengths at t (sd2
// is read by the sag form only).
void StartMarches(March dir[2], double t, int span, double allowA, double allowB, const MbVector& v1,
                  const MbVector& v2, const MbVector& v3) {
  for (int i = 0; i < 2; ++i) {
    March& m = dir[i];
    m.t0 = m.t = t;
    m.step = 0.0;
    m.span = span;
    m.code = surStepGoOn; // surDevGoOn for the angle form: both are 1
    m.turnA = allowA;
    m.sagA = allowB;
    m.d1 = v1.Length();
    m.d2 = v2.Length();
    m.sd2 = std::sqrt(m.d2);
    m.d3 = v3.Length();
    m.fwd = (i == 0);
  }
}

// Derivative der at the knot a march has just reached, one-sided on the span it finished (zero when
// the evaluation fails).
MbVector KnotDer(const MbNurbs& c, const March& m, int deg, int count, int der) {
  int s = std::clamp(m.span, deg, count - 1);
  double te = m.fwd ? c.knots[unsigned(s + 1)] : c.knots[unsigned(s)];
  double out[4][2] = {};
  MbVector v;
  if (nurbs_alg::EvalDerivs(c.order, c.knots.GetAddr(), int(c.knots.Count()), c.pointList.GetAddr(),
                            c.weights.GetAddr(), int(c.pointList.Count()), s, te, der, out))
    v.Init(out[der][0], out[der][1]);
  return v;
}

} // namespace

double MbNurbs::Step(double t, double sag) const { return StepD(t, sag, true, detail::kSagStepTurnLimit); }
double MbNurbs::DeviationStep(double t, double angle) const { return DeviationStepD(t, angle); }

double MbNurbs::StepD(double t, double sag, bool useTurn, double turnLimit) const {
  if (!IsValid() || IsDegenerate()) return detail::kMinParamStep;
  const int deg = order - 1, count = uppKnot - deg;
  const double range = tMax - tMin;
  MbVector v1, v2, v3;
  CorrectT(t);
  Evaluate(t, 3, nullptr, &v1, &v2, &v3);
  double S = 2.0 * std::sqrt(2.0 * std::max(sag, 0.0));
  March dir[2];
  StartMarches(dir, t, lastSpan, turnLimit, S, v1, v2, v3);
  const double turnFloor = detail::kMarchFloorShare * turnLimit, sagFloor = detail::kMarchFloorShare * S;
  int guard = 0;
  while ((dir[0].code >= surStepGoOn || dir[1].code >= surStepGoOn) && ++guard < detail::kMarchRoundLimit) {
    for (March& m : dir) {
      if (m.code < surStepGoOn) continue;
      double st = m.step;
      m.code = SurStep(useTurn, m.t, st, knots, m.span, deg, count, m.fwd, m.turnA, m.sagA, m.d1, m.d2, m.sd2,
                       m.d3, turnFloor, sagFloor);
      // past the seam the march weighs the joint as a knot where the first derivative may jump
      detail::SurMarchMoved(m, range, closed, surStepRangeEnd, surStepFirstDerKnot);
      if (m.code == surStepFirstDerKnot) {
        // the jump of the first derivative at the knot just reached
        MbVector A = KnotDer(*this, m, deg, count, 1);
        double tt = m.t;
        MbVector B;
        Evaluate(tt, 1, nullptr, &B, nullptr, nullptr);
        double k = (B - A).Length();
        m.sagA -= std::sqrt(m.step * k);
        if (m.sagA >= sagFloor) {
          if (!useTurn) {
            m.code = surStepGoOn;
          } else {
            m.d1 = B.Length();
            double mean = (A.Length() + B.Length()) / 2.0;
            if (mean < Math::LengthEps) {
              m.turnA = 0.0;
              m.code = surStepStop;
            } else {
              m.turnA -= k / mean;
              m.code = m.turnA >= turnFloor ? surStepGoOn : surStepStop;
            }
          }
        } else {
          m.code = surStepStop;
        }
      } else if (useTurn && m.code >= surStepGoOn) {
        double tt = m.t;
        MbVector B;
        Evaluate(tt, 1, nullptr, &B, nullptr, nullptr);
        m.d1 = B.Length();
      }
      if (m.code >= surStepGoOn) {
        double tt = m.t;
        MbVector a2, a3;
        Evaluate(tt, 3, nullptr, nullptr, &a2, &a3);
        m.d2 = a2.Length();
        m.sd2 = std::sqrt(m.d2);
        m.d3 = a3.Length();
        m.span = lastSpan;
      }
    }
  }
  return detail::SurMarchStep(dir[0], dir[1], surStepRangeEnd, detail::kMinParamStep);
}

double MbNurbs::DeviationStepD(double t, double angle) const {
  if (!IsValid() || IsDegenerate()) return detail::kMinParamStep;
  const int deg = order - 1, count = uppKnot - deg;
  const double range = tMax - tMin;
  MbVector v1, v2, v3;
  CorrectT(t);
  Evaluate(t, 3, nullptr, &v1, &v2, &v3);
  March dir[2];
  StartMarches(dir, t, lastSpan, angle, detail::kCurvatureAllowance, v1, v2, v3);
  const double angleFloor = detail::kMarchFloorShare * angle,
               curvFloor = detail::kMarchFloorShare * detail::kCurvatureAllowance;
  int guard = 0;
  while ((dir[0].code >= surDevGoOn || dir[1].code >= surDevGoOn) && ++guard < detail::kMarchRoundLimit) {
    for (March& m : dir) {
      if (m.code < surDevGoOn) continue;
      double st = m.step;
      m.code = SurDeviationStep(m.t, st, knots, m.span, deg, count, m.fwd, m.turnA, m.sagA, m.d1, m.d2, m.d3,
                                angleFloor, curvFloor);
      // past the seam the march weighs the joint as a knot where the tangent may break
      detail::SurMarchMoved(m, range, closed, surDevRangeEnd, surDevTangentKnot);
      if (m.code >= surDevGoOn) {
        double tt = m.t;
        Evaluate(tt, 3, nullptr, &v1, &v2, &v3);
        m.d1 = v1.Length();
        m.d2 = v2.Length();
        m.d3 = v3.Length();
        m.span = lastSpan;
      } else if (m.code == surDevTangentKnot) {
        MbVector A1 = KnotDer(*this, m, deg, count, 1), A2 = KnotDer(*this, m, deg, count, 2);
        double tt = m.t;
        MbVector B1, B2, B3;
        Evaluate(tt, 3, nullptr, &B1, &B2, &B3);
        m.d1 = B1.Length();
        bool go = B1.Length() > Math::LengthEps && A1.Length() > Math::LengthEps &&
                  std::fabs(B1.Cross(A1)) < kTangentBreakSine * B1.Length() * A1.Length();
        // a straight span (zero second derivatives) has no curvature to compare
        bool straight = B2.Length() <= Math::LengthEps && A2.Length() <= Math::LengthEps;
        if (go && !straight) go = A2 * B2 > Math::LengthEps;
        if (go) {
          m.turnA -= 2.0 * (A1 - B1).Length() / (B1.Length() + A1.Length());
          go = m.turnA > angleFloor;
        }
        if (go && !straight) {
          go = B2.Length() > Math::LengthEps && A2.Length() > Math::LengthEps;
          if (go) {
            m.d2 = B2.Length();
            m.sagA -= 2.0 * (A2 - B2).Length() / (B2.Length() + A2.Length());
            go = m.sagA > curvFloor;
          }
        }
        if (go) {
          m.d2 = B2.Length();
          m.d3 = B3.Length();
          m.span = lastSpan;
          m.code = surDevGoOn;
        } else {
          m.code = surDevStop;
        }
      } else if (m.code == surDevSecondDerKnot) {
        MbVector A2 = KnotDer(*this, m, deg, count, 2);
        double tt = m.t;
        MbVector B1, B2, B3;
        Evaluate(tt, 3, nullptr, &B1, &B2, &B3);
        bool straight = B2.Length() <= Math::LengthEps && A2.Length() <= Math::LengthEps;
        bool go = straight;
        if (!straight && A2 * B2 > Math::LengthEps && B2.Length() > Math::LengthEps &&
            A2.Length() > Math::LengthEps) {
          m.sagA -= 2.0 * (A2 - B2).Length() / (B2.Length() + A2.Length());
          go = m.sagA > curvFloor;
        }
        if (go) {
          m.d1 = B1.Length();
          m.d2 = B2.Length();
          m.d3 = B3.Length();
          m.span = lastSpan;
          m.code = surDevGoOn;
        } else {
          m.code = surDevStop;
        }
      }
    }
  }
  return detail::SurMarchStep(dir[0], dir[1], surDevRangeEnd, detail::kMinParamStep);
}
