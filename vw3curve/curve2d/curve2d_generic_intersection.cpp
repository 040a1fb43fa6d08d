#include "vw3curve/curve2d/curve2d_generic_intersection.h"

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"

#include <cmath>
#include <vector>

namespace {

// Iterations of each refinement (doubled once by the solver when it is still converging).
constexpr int kGenericNewtonCount = 32;
// The tangent-line estimate is trusted within this many steps on each curve.
constexpr double kEstimateSteps = 2.0;
// More pairs than this on curves lying along each other are one overlap, not crossings.
constexpr unsigned kOverlapPairs = 5;
// Samples reserved for curve2: a typical deviation walk.
constexpr unsigned kReservedSamples = 50;

struct Sample {
  double t;
  MbCartPoint p;
  MbVector d;
  double step;
  double speed;  // |d|
  MbVector unit; // d / |d| where the speed is above Math3D::paramEpsilon
};

} // namespace

void GenericCurveIntersection(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                              SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const unsigned from1 = params1.Count(), from2 = params2.Count();
  const detail::CurveRange r1(curve1, xEpsilon, yEpsilon), r2(curve2, xEpsilon, yEpsilon);
  std::vector<Sample> samples;
  samples.reserve(kReservedSamples);
  detail::WalkSamples(curve2, Math3D::paramEpsilon, [&](double t, double step) {
    Sample s;
    s.t = t;
    s.step = step;
    double u = t;
    curve2.PointOn(u, s.p);
    u = t;
    curve2.FirstDer(u, s.d);
    // Computed once here rather than for every sample of curve1.
    s.speed = s.d.Length();
    if (s.speed > Math3D::paramEpsilon) s.unit = MbVector(s.d.x / s.speed, s.d.y / s.speed);
    samples.push_back(s);
  });
  detail::WalkSamples(curve1, Math3D::paramEpsilon, [&](double t, double step) {
    MbCartPoint p1;
    MbVector d1;
    double u = t;
    curve1.PointOn(u, p1);
    u = t;
    curve1.FirstDer(u, d1);
    const double len1 = d1.Length();
    if (!(len1 > Math3D::paramEpsilon)) return;
    const MbVector normal(-d1.y / len1, d1.x / len1);
    for (const Sample& s : samples) {
      const double len2 = s.speed;
      if (!(len2 > Math3D::paramEpsilon)) continue;
      const MbVector& t2 = s.unit;
      const double a = normal * MbVector(p1, s.p), b = normal * t2;
      if (!(std::fabs(b) > detail::kFixedAngleEpsilon)) continue;
      // Where the two tangent lines meet, and the parameter changes that reach it along each.
      const double along = a / b;
      const MbCartPoint x(s.p.x - along * t2.x, s.p.y - along * t2.y);
      const double e1 = (MbVector(p1, x) * d1) / (len1 * len1), e2 = -along / len2;
      if (!(std::fabs(e1) <= kEstimateSteps * step && std::fabs(e2) <= kEstimateSteps * s.step)) continue;
      double u1 = t + e1, u2 = s.t + e2;
      if (CurvesIntersectNewton(curve1, curve2, xEpsilon, yEpsilon, kGenericNewtonCount, u1, u2, false,
                                false) != detail::newton_Found)
        continue;
      r1.Correct(u1);
      r2.Correct(u2);
      if (detail::RepeatsPair(params1, params2, from1, u1, r1.region, u2, r2.region)) continue;
      if (!touchInclude) {
        const MbVector v1 = detail::UnitTangent(curve1, u1), v2 = detail::UnitTangent(curve2, u2);
        const bool touch = std::fabs(v1.Cross(v2)) <= detail::kFixedAngleRegion;
        if (touch && !((!r1.closed && r1.NearEnd(u1)) || (!r2.closed && r2.NearEnd(u2)))) continue;
      }
      detail::AppendPair(params1, params2, u1, u2);
    }
  });
  if (params1.Count() - from1 > kOverlapPairs &&
      (IsSpaceSame(curve1, curve2, xEpsilon, yEpsilon) || IsSpaceSame(curve2, curve1, xEpsilon, yEpsilon))) {
    // The curves lie along each other: the pairs found are points of the overlap, not crossings.
    params1.SetCount(from1);
    params2.SetCount(from2);
    if (touchInclude) BegEndCross(curve1, curve2, params1, params2, xEpsilon, yEpsilon, false);
  }
}
