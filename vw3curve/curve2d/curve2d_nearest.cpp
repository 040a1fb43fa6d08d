#include "vw3curve/curve2d/curve2d_nearest.h"

#include "core/numeric/newton.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/curve2d_projection.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"

#include <cmath>
#include <vector>

namespace {

// Iterations of the Newton refinement and of each projection.
constexpr int kCrossNewtonCount = 24;
constexpr int kProjectionCount = 8;
// Rounds of the refinement: Newton from the best pair, then the feet of each best point on the
// other curve; a round that brings nothing nearer ends it.
constexpr int kRefineRounds = 8;
// Larger than any squared distance of two curves.
constexpr double kFarSquared = 1e300;
// Samples reserved: a typical deviation walk.
constexpr size_t kReservedSamples = 50;

struct Sample {
  double t;
  MbCartPoint p;
};

// The deviation walk of the curve with endEps, its end included.
std::vector<Sample> SampleCurve(const MbCurve2D& curve, double endEps) {
  std::vector<Sample> samples;
  samples.reserve(kReservedSamples);
  auto add = [&](double t) {
    Sample s;
    s.t = t;
    double u = t;
    curve.PointOn(u, s.p);
    samples.push_back(s);
  };
  if (detail::WalkSamples(curve, endEps, [&](double t, double) { add(t); })) add(curve.GetTMax());
  return samples;
}

// The curve's own data for the refinements.
struct Side {
  const MbCurve2D& curve;
  bool ext;
  double region;

  void Correct(double& t) const {
    CorrectParameter(ext, curve.IsClosed(), curve.GetTMin(), curve.GetTMax(), t, region);
  }
  // The point at t; without the extension t is clamped (or wrapped) into the range in place, so
  // that a reported parameter always names the point measured.
  MbCartPoint At(double& t) const {
    MbCartPoint p;
    if (ext)
      curve._PointOn(t, p);
    else
      curve.PointOn(t, p);
    return p;
  }
};

} // namespace

int NearestPoints(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                  double& t1, double& t2, bool ext1, bool ext2, double& dist) {
  const Side s1{curve1, ext1, GetTRegion(curve1, xEpsilon, yEpsilon)};
  const Side s2{curve2, ext2, GetTRegion(curve2, xEpsilon, yEpsilon)};
  t1 = curve1.GetTMin();
  t2 = curve2.GetTMin();
  double best = kFarSquared;
  const std::vector<Sample> samples2 = SampleCurve(curve2, Math3D::paramEpsilon);
  const std::vector<Sample> samples1 = SampleCurve(curve1, Math3D::paramRegion);
  for (const Sample& a : samples1)
    for (const Sample& b : samples2) {
      const double d2 = a.p.DistanceToPoint2(b.p);
      if (d2 < best - Math3D::paramEpsilon) {
        best = d2;
        t1 = a.t;
        t2 = b.t;
      }
    }
  if (best == kFarSquared) {
    // Nothing sampled (a range that is not finite): the pair of the starts.
    dist = s1.At(t1).DistanceToPoint(s2.At(t2));
    return detail::newton_Broken;
  }
  dist = std::sqrt(best);
  int r = detail::newton_Broken;
  for (int round = 0; round < kRefineRounds; ++round) {
    const double before = dist;
    double u = t1, g = t2;
    r = CurvesCrossNewton(curve1, curve2, xEpsilon, yEpsilon, kCrossNewtonCount, u, g, ext1, ext2);
    bool taken = false;
    if (r != detail::newton_Broken) {
      s1.Correct(u);
      s2.Correct(g);
      const double e = s1.At(u).DistanceToPoint(s2.At(g));
      if (std::isfinite(e) && e <= dist + Math3D::paramEpsilon) {
        t1 = u;
        t2 = g;
        dist = e;
        taken = true;
      }
    }
    if (taken && r == detail::newton_Found) break;
    // The foot of each best point on the other curve.
    const MbCartPoint p1 = s1.At(t1);
    g = t2;
    if (CurvePointProjectionNewton(curve2, p1, xEpsilon, yEpsilon, kProjectionCount, g, ext2) !=
        detail::newton_Broken) {
      s2.Correct(g);
      const double e = p1.DistanceToPoint(s2.At(g));
      if (e < dist) {
        t2 = g;
        dist = e;
      }
    }
    const MbCartPoint p2 = s2.At(t2);
    u = t1;
    if (CurvePointProjectionNewton(curve1, p2, xEpsilon, yEpsilon, kProjectionCount, u, ext1) !=
        detail::newton_Broken) {
      s1.Correct(u);
      const double e = p2.DistanceToPoint(s1.At(u));
      if (e < dist) {
        t1 = u;
        dist = e;
      }
    }
    if (!(dist < before - Math3D::paramEpsilon)) break;
  }
  return r;
}

double DistanceToCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                       double& t1, double& t2) {
  double dist = 0.0;
  NearestPoints(curve1, curve2, xEpsilon, yEpsilon, t1, t2, false, false, dist);
  return dist;
}
