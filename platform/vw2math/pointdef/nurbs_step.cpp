// MbNurbs: the sag and angle steps, marching knot span by knot span.
#include "platform/vw2math/pointdef/nurbs.h"

#include <algorithm>
#include <cmath>

#include "core/nurbs/evaluation.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/detail/sur_march.h"
#include "platform/vw2math/pointdef/sur_step.h"

namespace {

// The curve as the two-way march sees it.
class StepView : public detail::NurbsFields<MbNurbs> {
public:
  using Vec = MbVector;
  explicit StepView(const MbNurbs& c) : NurbsFields(c) {}
  void Derivs(double& t, MbVector* d1, MbVector* d2, MbVector* d3) const {
    c_.Evaluate(t, d3 != nullptr ? 3 : d2 != nullptr ? 2 : 1, nullptr, d1, d2, d3);
  }
  MbVector KnotDer(int span, double knot, int der) const {
    double v[2];
    KnotCoords(span, knot, der, v);
    return MbVector(v[0], v[1]);
  }
  static double CrossLength(const MbVector& a, const MbVector& b) { return std::fabs(a.Cross(b)); }
};

// The 2D march goes on over straight knots (no curvature to compare there).
constexpr detail::MarchLimits kLimits{Math::LengthEps, detail::kMinParamStep, true};

} // namespace

double MbNurbs::Step(double t, double sag) const { return StepD(t, sag, true, detail::kSagStepTurnLimit); }
double MbNurbs::DeviationStep(double t, double angle) const { return DeviationStepD(t, angle); }

double MbNurbs::StepD(double t, double sag, bool useTurn, double turnLimit) const {
  if (!IsValid() || IsDegenerate()) return detail::kMinParamStep;
  return detail::NurbsSagMarch(StepView(*this), t, sag, useTurn, turnLimit, true, kLimits);
}

double MbNurbs::DeviationStepD(double t, double angle) const {
  if (!IsValid() || IsDegenerate()) return detail::kMinParamStep;
  return detail::NurbsDeviationMarch(StepView(*this), t, angle, true, kLimits);
}
