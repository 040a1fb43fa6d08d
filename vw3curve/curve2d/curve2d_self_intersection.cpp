#include "vw3curve/curve2d/curve2d_self_intersection.h"

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Iterations of each refinement.
constexpr int kSelfNewtonCount = 8;
// Samples reserved: a typical deviation walk.
constexpr size_t kReservedSamples = 50;
// The tangent-line estimate is trusted within this many steps on each side.
constexpr double kEstimateSteps = 2.0;

// Kinds that cannot cross themselves: straight curves and conics.
bool NeverSelfCrossing(int kind) {
  switch (kind) {
  case mt_Line:
  case mt_Circle:
  case mt_Ellipse:
  case 9:
  case 10:
  case mt_LineSeg:
  case mt_Arc:
  case mt_EllipseArc:
  case mt_LineSegment:
    return true;
  default:
    return false;
  }
}

struct Sample {
  double t;
  MbCartPoint p;
  MbVector d;
  double step;
};

// The samples of the curve's deviation walk; an open curve's end is sampled too, a closed one's is
// its start.
std::vector<Sample> SampleCurve(const MbCurve2D& curve) {
  std::vector<Sample> samples;
  samples.reserve(kReservedSamples);
  auto add = [&](double t, double step) {
    Sample s;
    s.t = t;
    s.step = step;
    double u = t;
    curve.PointOn(u, s.p);
    u = t;
    curve.FirstDer(u, s.d);
    samples.push_back(s);
  };
  const bool walked = detail::WalkSamples(curve, Math3D::paramRegion, add);
  if (walked && !curve.IsClosed()) {
    const double tmax = curve.GetTMax();
    add(tmax, curve.DeviationStep(tmax, Math3D::deviateSag));
  }
  return samples;
}

// Refines a start pair by Newton on the curve against itself; true with r1, r2 corrected into the
// range when they meet as two different parameters (not the seam of a closed curve).
bool Confirm(const MbCurve2D& curve, double xEpsilon, double yEpsilon, double& r1, double& r2) {
  if (CurvesIntersectNewton(curve, curve, xEpsilon, yEpsilon, kSelfNewtonCount, r1, r2, false, false) !=
      detail::newton_Found)
    return false;
  const double region = GetTRegion(curve, xEpsilon, yEpsilon);
  const double reg = std::max(region, Math3D::paramNear);
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  CorrectParameter(false, curve.IsClosed(), tmin, tmax, r1, region);
  CorrectParameter(false, curve.IsClosed(), tmin, tmax, r2, region);
  const double gap = std::fabs(r1 - r2);
  return gap > reg && std::fabs(gap - (tmax - tmin)) > reg;
}

// The search from the tangents: found(r1, r2) is called for every self-intersection and returns
// false to stop. With stopWhenStraight the search ends at the first sample with a tangent that no
// later sample has turned away from by more than a right angle.
template <class Found>
void SearchTurns(const MbCurve2D& curve, const std::vector<Sample>& samples, double xEpsilon, double yEpsilon,
                 bool stopWhenStraight, Found&& found) {
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& si = samples[i];
    const double li = si.d.Length();
    if (!(li > Math3D::paramEpsilon)) continue;
    const MbVector ti(si.d.x / li, si.d.y / li), ni(-ti.y, ti.x);
    MbVector q = ti;
    double angle = 0.0;
    bool turned = false;
    for (size_t j = i + 1; j < samples.size(); ++j) {
      const Sample& sj = samples[j];
      const double cr = q.Cross(sj.d), dt = q * sj.d;
      if (cr != 0.0 || dt != 0.0) angle += std::atan2(cr, dt);
      const double lj = sj.d.Length();
      if (!(lj > Math3D::paramEpsilon)) continue;
      const MbVector tj(sj.d.x / lj, sj.d.y / lj);
      q = tj;
      if (!(std::fabs(angle) > 0.5 * Math::PI)) continue;
      turned = true;
      const MbVector d(si.p, sj.p);
      const double a = ni * d, b = ni * tj;
      if (!(std::fabs(b) > detail::kFixedAngleEpsilon)) continue;
      const double s = a / b;
      const MbCartPoint x(sj.p.x - s * tj.x, sj.p.y - s * tj.y);
      const double ei = (MbVector(si.p, x) * si.d) / (li * li), ej = -s / lj;
      if (!(std::fabs(ei) <= kEstimateSteps * si.step && std::fabs(ej) <= kEstimateSteps * sj.step)) continue;
      double r1 = si.t + ei, r2 = sj.t + ej;
      if (Confirm(curve, xEpsilon, yEpsilon, r1, r2) && !found(r1, r2)) return;
    }
    if (stopWhenStraight && !turned) return;
  }
}

// The search from the chords: where the chords between consecutive samples cross (chords that are
// not neighbours), Newton starts from the crossing of the chords. It finds the small loops whose
// tangent lines meet too far from the samples for the search from the tangents.
template <class Found>
void SearchChords(const MbCurve2D& curve, const std::vector<Sample>& samples, double xEpsilon,
                  double yEpsilon, Found&& found) {
  auto side = [](const MbCartPoint& a, const MbCartPoint& b, const MbCartPoint& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  };
  for (size_t i = 0; i + 1 < samples.size(); ++i) {
    const MbCartPoint &a0 = samples[i].p, &a1 = samples[i + 1].p;
    for (size_t j = i + 2; j + 1 < samples.size(); ++j) {
      const MbCartPoint &b0 = samples[j].p, &b1 = samples[j + 1].p;
      const double s0 = side(a0, a1, b0), s1 = side(a0, a1, b1);
      const double u0 = side(b0, b1, a0), u1 = side(b0, b1, a1);
      if (!((s0 < 0.0) != (s1 < 0.0)) || !((u0 < 0.0) != (u1 < 0.0))) continue;
      const double alpha = u0 / (u0 - u1), beta = s0 / (s0 - s1);
      double r1 = samples[i].t + alpha * (samples[i + 1].t - samples[i].t);
      double r2 = samples[j].t + beta * (samples[j + 1].t - samples[j].t);
      if (Confirm(curve, xEpsilon, yEpsilon, r1, r2) && !found(r1, r2)) return;
    }
  }
}

// A contour crosses itself: a segment crosses itself, adjacent segments meet away from their
// shared ends, or segments that are not adjacent meet.
bool ContourSelfIntersect(const MbContour& contour, double xEpsilon, double yEpsilon) {
  const size_t n = contour.GetSegmentsCount();
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* s = contour.GetSegment(i);
    if (s != nullptr && IsSelfIntersect(*s, xEpsilon, yEpsilon)) return true;
  }
  const bool closed = contour.IsClosed();
  SArray<double> pi, pk;
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* si = contour.GetSegment(i);
    if (si == nullptr) continue;
    const detail::CurveRange ri(*si, xEpsilon, yEpsilon);
    const double regi = std::max(ri.region, Math3D::paramNear);
    for (size_t k = i + 1; k < n; ++k) {
      const MbCurve2D* sk = contour.GetSegment(k);
      if (sk == nullptr) continue;
      pi.Flush();
      pk.Flush();
      CurveCurveIntersection(*si, *sk, pi, pk, xEpsilon, yEpsilon, false);
      const unsigned count = detail::PairCount(pi, pk);
      if (count == 0) continue;
      const bool adjacent = k == i + 1 || (closed && i == 0 && k == n - 1);
      if (!adjacent) return true;
      const detail::CurveRange rk(*sk, xEpsilon, yEpsilon);
      const double regk = std::max(rk.region, Math3D::paramNear);
      auto inside = [](const detail::CurveRange& r, double reg, double t) {
        return std::fabs(t - r.tmin) > reg && std::fabs(t - r.tmax) > reg;
      };
      for (unsigned m = 0; m < count; ++m)
        if (inside(ri, regi, pi[m]) || inside(rk, regk, pk[m])) return true;
    }
  }
  return false;
}

} // namespace

bool IsSelfIntersect(const MbCurve2D& curve, double xEpsilon, double yEpsilon) {
  const int kind = curve.IsA();
  if (NeverSelfCrossing(kind)) return false;
  if (kind == mt_ReparamCurve) return IsSelfIntersect(curve.GetBasisCurve(), xEpsilon, yEpsilon);
  if (kind == mt_Contour)
    if (const MbContour* contour = dynamic_cast<const MbContour*>(&curve))
      return ContourSelfIntersect(*contour, xEpsilon, yEpsilon);
  const std::vector<Sample> samples = SampleCurve(curve);
  bool hit = false;
  auto stop = [&](double, double) {
    hit = true;
    return false;
  };
  SearchTurns(curve, samples, xEpsilon, yEpsilon, true, stop);
  if (!hit) SearchChords(curve, samples, xEpsilon, yEpsilon, stop);
  return hit;
}

void CurveSelfIntersect(const MbCurve2D& curve, SArray<double>& params1, SArray<double>& params2,
                        double xEpsilon, double yEpsilon) {
  const int kind = curve.IsA();
  if (NeverSelfCrossing(kind)) return;
  if (kind == mt_ReparamCurve) {
    if (const MbReparamCurve* reparam = dynamic_cast<const MbReparamCurve*>(&curve)) {
      const unsigned from = params1.Count();
      CurveSelfIntersect(reparam->GetBasisCurve(), params1, params2, xEpsilon, yEpsilon);
      for (unsigned i = from, n = detail::PairCount(params1, params2); i < n; ++i) {
        params1[i] = reparam->OwnParameter(params1[i]);
        params2[i] = reparam->OwnParameter(params2[i]);
      }
      return;
    }
  }
  const unsigned from = detail::PairCount(params1, params2);
  const double reg = std::max(GetTRegion(curve, xEpsilon, yEpsilon), Math3D::paramNear);
  const std::vector<Sample> samples = SampleCurve(curve);
  auto add = [&](double r1, double r2) {
    for (unsigned k = from, n = detail::PairCount(params1, params2); k < n; ++k)
      if ((std::fabs(r1 - params1[k]) <= reg && std::fabs(r2 - params2[k]) <= reg) ||
          (std::fabs(r2 - params1[k]) <= reg && std::fabs(r1 - params2[k]) <= reg))
        return true;
    detail::AppendPair(params1, params2, r1, r2);
    return true;
  };
  SearchTurns(curve, samples, xEpsilon, yEpsilon, false, add);
  SearchChords(curve, samples, xEpsilon, yEpsilon, add);
}
