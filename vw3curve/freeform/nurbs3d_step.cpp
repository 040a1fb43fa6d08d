// MbNurbs3D: the sag and angle steps, marching knot span by knot span, and the kept steps of the
// default walk.
#include "vw3curve/freeform/nurbs3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numeric/walk.h"
#include "core/nurbs/evaluation.h"
#include "platform/vw2math/pointdef/detail/sur_march.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve_nearest.h"

namespace {

// The curve as the two-way march sees it.
class StepView : public detail::NurbsFields<MbNurbs3D> {
public:
  using Vec = MbVector3D;
  explicit StepView(const MbNurbs3D& c) : NurbsFields(c) {}
  void Derivs(double& t, MbVector3D* d1, MbVector3D* d2, MbVector3D* d3) const {
    // one evaluation serves all three (the point cache)
    c_.Vvalue(t);
    if (d1 != nullptr) c_.FirstDer(t, *d1);
    if (d2 != nullptr) c_.SecondDer(t, *d2);
    if (d3 != nullptr) c_.ThirdDer(t, *d3);
  }
  MbVector3D KnotDer(int span, double knot, int der) const {
    double v[3];
    KnotCoords(span, knot, der, v);
    return MbVector3D(v[0], v[1], v[2]);
  }
  static double CrossLength(const MbVector3D& a, const MbVector3D& b) { return (a | b).Length(); }
};

// The 3D curve's march ends at a knot where both second derivatives vanish.
detail::MarchLimits Limits() {
  return detail::MarchLimits{Math3D::lengthEpsilon, Math3D::constParamRegion, false};
}

} // namespace

double MbNurbs3D::Step(double t, double sag) const { return StepD(t, sag, true, detail::kSagStepTurnLimit); }

double MbNurbs3D::DeviationStep(double t, double angle) const {
  double h = 0.0;
  if (WalkStep(t, angle, h)) return h;
  h = DeviationStepD(t, angle);
  KeepWalkStep(t, angle, h);
  return h;
}

bool MbNurbs3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  HoldSettings();
  MakeSamples();
  t = tMin;
  if (sampleParams_.empty()) return false;
  auto samples = [this](auto&& visit) {
    for (size_t i = 0; i < sampleParams_.size(); ++i) visit(sampleParams_[i], samplePoints_[i]);
  };
  // GetTRegion(), kept
  return curve_nearest::NearestOnSamples(*this, p, t, ext, samples,
                                         [this]() { return KeptParamToUnit() * Math3D::metricRegion; });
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
  if (angle != Math3D::deviateSag || walkParams_.empty() || angle != walkAngle_ || !WalkLimitsHold())
    return false;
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
  if (walkParams_.empty() || angle != walkAngle_ || !WalkLimitsHold()) {
    if (t != tMin) return;
    walkParams_.clear();
    walkSteps_.clear();
    walkAngle_ = angle;
    walkLimits_[0] = Math3D::lengthEpsilon;
    walkLimits_[1] = Math3D::constParamRegion;
  } else if (t != walkParams_.back() + walkSteps_.back()) {
    return; // not where the walk stands
  }
  walkParams_.push_back(t);
  walkSteps_.push_back(h);
  walkNext_ = walkParams_.size();
}

bool MbNurbs3D::WalkLimitsHold() const {
  return walkLimits_[0] == Math3D::lengthEpsilon && walkLimits_[1] == Math3D::constParamRegion;
}

void MbNurbs3D::DropWalk() const {
  walkParams_.clear();
  walkSteps_.clear();
  walkNext_ = 0;
  paramToUnit_ = -1.0;
  sampleParams_.clear();
  samplePoints_.clear();
}

void MbNurbs3D::MakeSamples() const {
  if (!sampleParams_.empty()) return;
  // the walk of the default projection: from tMin by DeviationStep(w, Math3D::deviateSag), the end
  // tested before the step is taken; within the cap of every walk, whose last interval runs to
  // the end
  double w = tMin;
  for (int k = 1;; ++k) {
    MbCartPoint3D q;
    _PointOn(w, q);
    sampleParams_.push_back(w);
    samplePoints_.push_back(q);
    if (w > tMax - Math3D::paramRegion) break;
    double h = DeviationStep(w, Math3D::deviateSag);
    double next = w + h;
    if (next > tMax || k >= detail::kMaxWalkIntervals) next = tMax;
    if (!std::isfinite(h) || !(next > w)) break;
    w = next;
  }
}

void MbNurbs3D::HoldSettings() const {
  if (keptSettings_.IsCurrent()) return;
  // the walk's angle, its end rule and the length estimate's walk all read them
  sampleParams_.clear();
  samplePoints_.clear();
  paramToUnit_ = -1.0;
  keptSettings_ = detail::Math3DSettings::Current();
}

double MbNurbs3D::KeptParamToUnit() const {
  if (!(paramToUnit_ >= 0.0)) paramToUnit_ = MbCurve3D::GetParamToUnit();
  return paramToUnit_;
}
