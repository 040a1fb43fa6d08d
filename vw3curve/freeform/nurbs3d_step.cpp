// MbNurbs3D: the sag and angle steps, marching knot span by knot span, and the kept steps of the
// default walk.
#include "vw3curve/freeform/nurbs3d.h"

#include <algorithm>
#include <cmath>

#include "core/nurbs/evaluation.h"
#include "platform/vw2math/pointdef/detail/sur_march.h"
#include "vw3curve/base/math3d.h"

namespace {

// The curve as the two-way march sees it.
class StepView {
public:
  using Vec = MbVector3D;
  explicit StepView(const MbNurbs3D& c) : c_(c) {}
  void Derivs(double& t, MbVector3D* d1, MbVector3D* d2, MbVector3D* d3) const {
    // one evaluation serves all three (the point cache)
    c_.Vvalue(t);
    if (d1 != nullptr) c_.FirstDer(t, *d1);
    if (d2 != nullptr) c_.SecondDer(t, *d2);
    if (d3 != nullptr) c_.ThirdDer(t, *d3);
  }
  MbVector3D KnotDer(int span, double knot, int der) const {
    double out[4][3] = {};
    MbVector3D v;
    if (nurbs_alg::EvalDerivs(c_.order, c_.knots.GetAddr(), int(c_.knots.Count()), c_.pointList.GetAddr(),
                              c_.weights.GetAddr(), int(c_.pointList.Count()), span, knot, der, out))
      v.Init(out[der][0], out[der][1], out[der][2]);
    return v;
  }
  int LastSpan() const { return c_.lastSpan; }
  const SArray<double>& Knots() const { return c_.knots; }
  int Degree() const { return c_.order - 1; }
  int Count() const { return c_.uppKnot - (c_.order - 1); }
  double Range() const { return c_.tMax - c_.tMin; }
  bool Closed() const { return c_.closed; }
  static double CrossLength(const MbVector3D& a, const MbVector3D& b) { return (a | b).Length(); }

private:
  const MbNurbs3D& c_;
};

// The 3D curve's march ends at a knot where both second derivatives vanish.
detail::MarchLimits Limits() { return detail::MarchLimits{Math3D::lengthEpsilon, Math3D::constParamRegion, false}; }

}  // namespace

double MbNurbs3D::Step(double t, double sag) const { return StepD(t, sag, true, detail::kSagStepTurnLimit); }

double MbNurbs3D::DeviationStep(double t, double angle) const {
  double h = 0.0;
  if (WalkStep(t, angle, h)) return h;
  h = DeviationStepD(t, angle);
  KeepWalkStep(t, angle, h);
  return h;
}

double MbNurbs3D::StepD(double t, double sag, bool useTurn, double turnLimit) const {
  if (!IsUsable()) return Math3D::constParamRegion;
  return detail::NurbsSagMarch(StepView(*this), t, sag, useTurn, turnLimit, true, Limits());
}

double MbNurbs3D::StepDPlus(double t, double sag, bool useTurn, double turnLimit) const {
  if (!IsUsable()) return Math3D::constParamRegion;
  return detail::NurbsSagMarch(StepView(*this), t, sag, useTurn, turnLimit, false, Limits());
}

double MbNurbs3D::DeviationStepD(double t, double angle) const {
  if (!IsUsable()) return Math3D::constParamRegion;
  return detail::NurbsDeviationMarch(StepView(*this), t, angle, true, Limits());
}

double MbNurbs3D::DeviationStepDPlus(double t, double angle) const {
  if (!IsUsable()) return Math3D::constParamRegion;
  return detail::NurbsDeviationMarch(StepView(*this), t, angle, false, Limits());
}

// The default walk (NearPointProjection, the box, the lengths) asks for the steps at tMin and then
// at each point it reached, the same for every point projected: they are kept in order, and a walk
// that asks again is answered from them.
bool MbNurbs3D::WalkStep(double t, double angle, double& h) const {
  if (angle != Math3D::deviateSag || walkParams_.empty() || angle != walkAngle_) return false;
  if (walkNext_ < walkParams_.size() && walkParams_[walkNext_] == t) {
    h = walkSteps_[walkNext_++];
    return true;
  }
  auto it = std::lower_bound(walkParams_.begin(), walkParams_.end(), t);
  if (it == walkParams_.end() || *it != t) return false;
  walkNext_ = size_t(it - walkParams_.begin());
  h = walkSteps_[walkNext_++];
  return true;
}

void MbNurbs3D::KeepWalkStep(double t, double angle, double h) const {
  if (angle != Math3D::deviateSag || !std::isfinite(h) || !(h > 0.0)) return;
  if (walkParams_.empty() || angle != walkAngle_) {
    if (t != tMin) return;
    DropWalk();
    walkAngle_ = angle;
  } else if (t != walkParams_.back() + walkSteps_.back()) {
    return;  // not where the walk stands
  }
  walkParams_.push_back(t);
  walkSteps_.push_back(h);
  walkNext_ = walkParams_.size();
}

void MbNurbs3D::DropWalk() const {
  walkParams_.clear();
  walkSteps_.clear();
  walkNext_ = 0;
  paramToUnit_ = -1.0;
}
