// Curve against curve and against a plane: Newton refinements, intersections, crossings,
// nearest points, distance to a plane.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/break_info.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/curve_refine.h"
#include "vw3curve/curve/curve_walk.h"
#include "vw3curve/curve/detail/pair_budget.h"

using curve_refine::CurveData;
using curve_refine::Evaluate2;
using curve_refine::PointAndDer;

namespace {

// The pair refinements break off when a correction's numerator reaches the determinant times
// this, over i + 1, times the range share: such a correction is no longer Newton's.
constexpr double kPairBreakRatio = 1e4;
// A pair refinement that ran out of iterations still counts as converged when its last
// corrections were within this many tolerances of each curve.
constexpr double kPairNearlyConverged = 10.0;
// Newton steps of a pair started at the middles of two walk intervals: close to their meeting.
constexpr int kPairNewtonBudget = 16;
// Newton steps of the nearest pair, started from the best pair of samples: farther off.
constexpr int kNearestNewtonBudget = 24;
// Rounds of the last polish of the nearest pair; a round that brings nothing nearer ends it.
constexpr int kPolishRounds = 8;
// Newton steps of a point projected from the other curve, and of the plane refinements.
constexpr int kFallbackNewtonBudget = 8;
// The plane refinement breaks off when the height reaches this many times its derivative.
constexpr double kPlaneBreakRatio = 1e4;
// A plane refinement that stops still counts when its height is within this many tolerances.
constexpr double kPlaneNearlyConverged = 10.0;

// The point at t: by the non-correcting form with ext, else by the correcting one, which moves t
// into the range in place (clamps an open curve's, wraps a closed one's), so that a parameter
// reported with a distance names the point that distance was measured at.
void EvalPoint(const MbCurve3D& c, bool ext, double& t, MbCartPoint3D& p) {
  if (ext)
    c._PointOn(t, p);
  else
    c.PointOn(t, p);
}

// One step of the two-parameter refinements: (d1, d2) solves [a b; e g]·(d1, d2) = (−f1, −f2) by
// Cramer's rule. False (no step) when the system is singular or, on iteration i, a step of a curve
// that is not a line is out of proportion to the determinant and the curve's step limit.
bool NewtonStep2(double a, double b, double e, double g, double f1, double f2, int i, const CurveData& c1,
                 const CurveData& c2, double& d1, double& d2) {
  double det = a * g - b * e;
  double m1 = b * f2 - g * f1, m2 = e * f1 - a * f2;
  double bound = std::fabs(kPairBreakRatio * det) / (i + 1);
  if (det == 0.0 || (c1.notLine && std::fabs(m1) >= bound * c1.L) ||
      (c2.notLine && std::fabs(m2) >= bound * c2.L))
    return false;
  d1 = m1 / det;
  d2 = m2 / det;
  return true;
}

// Whether the last steps of a refinement that ran out of iterations were within ten times each
// curve's tolerance (the refinement then counts as converged).
bool NearlyConverged(double d1, double d2, const CurveData& c1, const CurveData& c2) {
  return std::fabs(d1) < kPairNearlyConverged * c1.eps && std::fabs(d2) < kPairNearlyConverged * c2.eps;
}

// Normal part of the second derivative: N = S - lambda D, curvature |N| / |D|^2.
void NormalPart(const MbVector3D& D, const MbVector3D& S, MbVector3D& N, double& lambda, double& kappa) {
  double dd = D.Length2();
  if (dd < Math3D::lengthEpsilon * Math3D::lengthEpsilon) {
    N = S;
    lambda = 0.0;
    kappa = 0.0;
    return;
  }
  lambda = (D * S) / dd;
  N = S - D * lambda;
  kappa = N.Length() / dd;
}

// Derivative of the normal part: N' = T - lambda S - lambda' D.
MbVector3D NormalPartDer(const MbVector3D& D, const MbVector3D& S, const MbVector3D& T, double lambda) {
  double dd = D.Length2();
  double ds = D * S;
  double lambdaD = (S.Length2() + D * T) / dd - 2.0 * ds * ds / (dd * dd);
  return T - S * lambda - D * lambdaD;
}

using Samples = detail::CurveSamples;

// Thins the longer of two curves' samples until their pairs fit what the search may compare.
void FitPairBudget(Samples& a, Samples& b, int64_t allowed) {
  while (int64_t(a.t.size()) * int64_t(b.t.size()) > allowed)
    if (!(a.t.size() >= b.t.size() ? a.Thin() : b.Thin())) break;
}

// The samples q of the other curve (budget.SamplesOf) fitted to one search of the pair budget when
// it may compare fewer pairs than walk and q make: q thinned in place when it is local, else a
// thinned copy of it in local (charged to the budget with the pairs compared).
const Samples& FitOther(detail::PairBudget& budget, const Samples& q, Samples& walk, Samples& local) {
  const int64_t allowed = budget.Pairs();
  const Samples* fitted = &q;
  int64_t copied = 0;
  if (int64_t(walk.t.size()) * int64_t(q.t.size()) > allowed) {
    if (&q != &local) {
      local = q;
      copied = int64_t(q.t.size());
    }
    FitPairBudget(walk, local, allowed);
    fitted = &local;
  }
  budget.SpendPairs(int64_t(walk.t.size()) * int64_t(fitted->t.size()) + copied);
  return *fitted;
}

// The search shared by CurveIntersection and CurveCrossing: every pair of walk intervals whose
// feet may fall inside both is refined from its midpoints; a refined pair that is no duplicate
// of one held (either parameter within the curve's region) is appended, when `onlyMeeting`, only
// if its points coincide within the tolerance. The walks are thinned to the sample pairs the pair
// budget leaves the search, and at most as many pairs are refined as it leaves.
void SearchPairs(MbCurve3D& self, MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s,
                 bool onlyMeeting) {
  const double tmin1 = self.GetTMin(), tmax1 = self.GetTMax();
  const double tmin2 = other.GetTMin(), tmax2 = other.GetTMax();
  const bool closed1 = self.IsClosed(), closed2 = other.IsClosed();

  // The searches of a contour's segments with one curve draw on one budget (and walk and measure
  // that curve once); a search of its own has a fresh one.
  detail::PairScope scope;
  detail::PairBudget& budget = scope.Budget();
  if (budget.Spent()) return;
  const double rho1 = self.GetTRegion(), rho2 = budget.RegionOf(other);
  Samples local;
  const Samples& all = budget.SamplesOf(other, true, local);
  if (all.t.size() < 2) return;
  Samples walk;
  walk.Fill(self, true, budget.Walks());
  const Samples& q = FitOther(budget, all, walk, local);
  // A curve shrunk to one point is searched by its first piece: its other pieces are the same.
  const size_t n =
      walk.AtOnePoint(Math3D::metricEpsilon) ? std::min<size_t>(walk.t.size(), 2) : walk.t.size();
  const size_t m = q.AtOnePoint(Math3D::metricEpsilon) ? std::min<size_t>(q.t.size(), 2) : q.t.size();
  const int maxRefinements = budget.Refinements();
  int refinements = 0;
  struct Spend {
    detail::PairBudget& budget;
    int& n;
    ~Spend() { budget.SpendRefinements(n); }
  } spend{budget, refinements};
  // A pair is a duplicate when either parameter lies within its curve's region of one held (those
  // the caller's arrays held on entry too): each is looked up among its neighbours in value.
  detail::UniqueAppender held1(t1s), held2(t2s);

  for (size_t i = 1; i < n; ++i) {
    const double a = walk.t[i - 1], b = walk.t[i];
    const MbCartPoint3D &P = walk.p[i - 1], &P2 = walk.p[i];
    const MbVector3D &D = walk.d[i - 1], &D2 = walk.d[i];
    for (size_t j = 1; j < m; ++j) {
      double x1 = D * (q.p[j - 1] - P), x2 = D2 * (q.p[j - 1] - P2);
      double y1 = q.d[j - 1] * (q.p[j - 1] - P), y2 = q.d[j] * (q.p[j] - P);
      bool examine = (x1 * x2 < Math3D::angleRegion && y1 * y2 < Math3D::angleRegion) || a == tmin1 ||
                     b == tmax1 || q.t[j - 1] == tmin2 || q.t[j] == tmax2;
      if (!examine) continue;
      if (refinements >= maxRefinements) return;
      ++refinements;
      double t1 = 0.5 * (a + b), t2 = 0.5 * (q.t[j - 1] + q.t[j]);
      if (self.CurveIntersectNewton(other, Math3D::metricEpsilon, kPairNewtonBudget, t1, t2, false, false) !=
          detail::newton_Found)
        continue;
      CorrectParameter(false, closed1, tmin1, tmax1, t1, rho1);
      CorrectParameter(false, closed2, tmin2, tmax2, t2, rho2);
      if (held1.HoldsWithin(t1, rho1) || held2.HoldsWithin(t2, rho2)) continue;
      if (onlyMeeting) {
        MbCartPoint3D p1, p2;
        MbVector3D d1, d2;
        PointAndDer(self, t1, p1, d1);
        PointAndDer(other, t2, p2, d2);
        if (p1.DistanceToPoint(p2) > std::max(d1.Length() * rho1, d2.Length() * rho2)) continue;
      }
      held1.Add(t1);
      held2.Add(t2);
    }
  }
}

// Parameters s, u in [0, 1] of the nearest points of the chords a0 a1 and b0 b1, and their distance.
double ChordsNearest(const MbCartPoint3D& a0, const MbCartPoint3D& a1, const MbCartPoint3D& b0,
                     const MbCartPoint3D& b1, double& s, double& u) {
  const MbVector3D d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
  const double a = d1 * d1, e = d2 * d2, f = d2 * r, tiny = Math3D::lengthEpsilon * Math3D::lengthEpsilon;
  s = 0.0;
  u = 0.0;
  if (a > tiny && e > tiny) {
    const double b = d1 * d2, c = d1 * r, denom = a * e - b * b;
    if (denom > tiny * a * e) s = std::clamp((b * f - c * e) / denom, 0.0, 1.0);
    u = (b * s + f) / e;
    if (u < 0.0) {
      u = 0.0;
      s = std::clamp(-c / a, 0.0, 1.0);
    } else if (u > 1.0) {
      u = 1.0;
      s = std::clamp((b - c) / a, 0.0, 1.0);
    }
  } else if (e > tiny) {
    u = std::clamp(f / e, 0.0, 1.0);
  } else if (a > tiny) {
    s = std::clamp(-(d1 * r) / a, 0.0, 1.0);
  }
  return ((a0 + d1 * s) - (b0 + d2 * u)).Length();
}

// How far each piece of a walk may stray from its chord: twice the farthest of its points at a
// quarter, a half and three quarters of the piece (a piece of a deviation walk turns little, so
// its farthest point is near these), and a metric tolerance.
std::vector<double> ChordSlack(const MbCurve3D& c, const Samples& walk) {
  std::vector<double> slack(walk.t.size() > 0 ? walk.t.size() - 1 : 0);
  for (size_t i = 0; i < slack.size(); ++i) {
    double far = 0.0;
    for (double f : {0.25, 0.5, 0.75}) {
      double m = walk.t[i] + f * (walk.t[i + 1] - walk.t[i]), s = 0.0, u = 0.0;
      MbCartPoint3D pm;
      c.PointOn(m, pm);
      far = std::max(far, ChordsNearest(walk.p[i], walk.p[i + 1], pm, pm, s, u));
    }
    slack[i] = 2.0 * far + Math3D::metricRegion;
  }
  return slack;
}

// Whether the walk's samples and the points within its pieces (their slack) lie within the metric
// tolerance of one point.
bool AtOnePoint(const Samples& walk, const std::vector<double>& slack) {
  if (!walk.AtOnePoint(Math3D::metricEpsilon)) return false;
  for (double s : slack)
    if (!(s <= Math3D::metricRegion + 2.0 * Math3D::metricEpsilon)) return false;
  return true;
}

// A lower bound of the distance from p to the curve of the walk: the nearest chord, less its slack.
double ChordsBound(const MbCartPoint3D& p, const Samples& walk, const std::vector<double>& slack) {
  double bound = detail::kInfinitelyFar;
  for (size_t j = 0; j < slack.size(); ++j) {
    double s = 0.0, u = 0.0;
    bound = std::min(bound, ChordsNearest(walk.p[j], walk.p[j + 1], p, p, s, u) - slack[j]);
  }
  return bound;
}

// The refinement of NearestPoints starts from the best pair of samples and finds the nearest pair
// of its neighbourhood only. The nearest pair of two bounded curves either has an end of one curve,
// or a corner between its pieces (its breaks), with its nearest point on the other, or it lies on
// two pieces of the walks whose chords come nearer than the distance known, give or take their
// slack: such pairs of pieces are refined from the nearest points of their chords. (t1, t2, dist)
// is replaced by any pair nearer by more than the tolerance; every parameter taken is in its
// curve's range.
void NearerElsewhere(MbCurve3D& c1, MbCurve3D& c2, const Samples& walk1, const Samples& walk2, double& t1,
                     double& t2, double& dist, detail::PairBudget& budget) {
  // Nothing is nearer than a distance within the tolerance (a pair that meets).
  if (!(dist > Math3D::paramEpsilon)) return;
  bool moved = false;
  auto offer = [&](double u1, double u2) {
    MbCartPoint3D p1, p2;
    EvalPoint(c1, false, u1, p1);
    EvalPoint(c2, false, u2, p2);
    double d = p1.DistanceToPoint(p2);
    if (d + Math3D::paramEpsilon < dist) {
      t1 = u1;
      t2 = u2;
      dist = d;
      moved = true;
    }
  };
  const std::vector<double> slack1 = ChordSlack(c1, walk1), slack2 = ChordSlack(c2, walk2);
  // The ends and corners, each with its nearest point on the other curve unless the chords of that
  // curve keep it farther than the distance known.
  MbBreakInfo breaks;
  if (c1.GetBreakInfo(breaks))
    for (unsigned k = 0; k < breaks.Count(); ++k) {
      double u1 = breaks.Param(k), u2 = c2.GetTMin();
      MbCartPoint3D p;
      EvalPoint(c1, false, u1, p);
      if (!(ChordsBound(p, walk2, slack2) < dist)) continue;
      c2.NearPointProjection(p, u2, false);
      offer(u1, u2);
    }
  if (c2.GetBreakInfo(breaks))
    for (unsigned k = 0; k < breaks.Count(); ++k) {
      double u1 = c1.GetTMin(), u2 = breaks.Param(k);
      MbCartPoint3D p;
      EvalPoint(c2, false, u2, p);
      if (!(ChordsBound(p, walk1, slack1) < dist)) continue;
      c1.NearPointProjection(p, u1, false);
      offer(u1, u2);
    }
  // The middle of each chord of the other walk and how far the curve reaches from it.
  std::vector<MbCartPoint3D> mid2(slack2.size());
  std::vector<double> reach2(slack2.size());
  for (size_t j = 0; j < slack2.size(); ++j) {
    const MbVector3D half = (walk2.p[j + 1] - walk2.p[j]) * 0.5;
    mid2[j] = walk2.p[j] + half;
    reach2[j] = half.Length() + slack2[j];
  }
  // A curve shrunk to one point (its samples and the points within its pieces) is searched by its
  // first piece: its other pieces are the same.
  const size_t pieces1 = AtOnePoint(walk1, slack1) ? std::min<size_t>(slack1.size(), 1) : slack1.size();
  const size_t pieces2 = AtOnePoint(walk2, slack2) ? std::min<size_t>(slack2.size(), 1) : slack2.size();
  const int maxRefinements = budget.Refinements();
  int refinements = 0;
  for (size_t i = 0; i < pieces1; ++i) {
    const MbCartPoint3D& a0 = walk1.p[i];
    const MbVector3D half1 = (walk1.p[i + 1] - a0) * 0.5;
    const MbCartPoint3D mid1 = a0 + half1;
    const double reach1 = half1.Length() + slack1[i];
    for (size_t j = 0; j < pieces2; ++j) {
      // Pieces whose middles lie farther apart than the distance known and their reaches cannot
      // hold a nearer pair.
      const double r = dist + reach1 + reach2[j];
      if (!((mid2[j] - mid1).Length2() < r * r)) continue;
      double s = 0.0, u = 0.0;
      const double d = ChordsNearest(a0, walk1.p[i + 1], walk2.p[j], walk2.p[j + 1], s, u);
      if (!(d < dist + slack1[i] + slack2[j])) continue;
      // Pieces that all pass (samples that are not numbers, or curves lying within their slack
      // of each other everywhere) are refined up to the budget only.
      if (refinements++ >= maxRefinements) break;
      double u1 = walk1.t[i] + s * (walk1.t[i + 1] - walk1.t[i]);
      double u2 = walk2.t[j] + u * (walk2.t[j + 1] - walk2.t[j]);
      offer(u1, u2);
      if (c1.CurveIntersectNewton(c2, Math3D::metricEpsilon, kNearestNewtonBudget, u1, u2, false, false) !=
          detail::newton_Broken)
        offer(u1, u2);
    }
    if (refinements > maxRefinements) break;
  }
  budget.SpendRefinements(refinements);
  // The pair refined from the best samples stands when nothing nearer was found.
  if (!moved) return;
  // A pair found from the chords may be a few tolerances off (a walk steps a tolerance past a
  // corner): the pair refinement and the nearest point of each point on the other curve polish
  // the best pair until they bring nothing nearer.
  for (int round = 0; round < kPolishRounds; ++round) {
    const double before = dist;
    double u1 = t1, u2 = t2;
    if (c1.CurveIntersectNewton(c2, Math3D::metricEpsilon, kNearestNewtonBudget, u1, u2, false, false) !=
        detail::newton_Broken)
      offer(u1, u2);
    MbCartPoint3D p;
    u1 = t1;
    EvalPoint(c1, false, u1, p);
    u2 = t2;
    c2.NearPointProjection(p, u2, false);
    offer(t1, u2);
    u2 = t2;
    EvalPoint(c2, false, u2, p);
    u1 = t1;
    c1.NearPointProjection(p, u1, false);
    offer(u1, t2);
    if (!(dist < before - Math3D::paramEpsilon)) break;
  }
}

} // namespace

int MbCurve3D::CurveIntersectNewton(MbCurve3D& other, double eps, int n, double& t1, double& t2, bool ext1,
                                    bool ext2) {
  const double start1 = t1, start2 = t2;
  const CurveData c1(*this, t1), c2(other, t2);
  const double B1 = detail::kNewtonNearFactor * c1.eps, B2 = detail::kNewtonNearFactor * c2.eps;
  const int n0 = n;
  double prev1 = 0.0, prev2 = 0.0;
  bool limited = false;
  MbCartPoint3D P1, P2;
  MbVector3D D1, S1, D2, S2;
  double f1 = 0.0, f2 = 0.0;
  for (int i = 0;; ++i) {
    Evaluate2(*this, ext1, t1, P1, D1, S1);
    Evaluate2(other, ext2, t2, P2, D2, S2);
    MbVector3D r = P1 - P2;
    // The connecting vector orthogonal to both tangents: a stationary pair of the distance.
    f1 = r * D1;
    f2 = r * D2;
    double a = r * S1 + D1.Length2(), b = -(D1 * D2), e = D1 * D2, g = r * S2 - D2.Length2();
    double d1 = 0.0, d2 = 0.0;
    if (!NewtonStep2(a, b, e, g, f1, f2, i, c1, c2, d1, d2)) break;
    if (std::fabs(d1) < c1.eps && std::fabs(d2) < c2.eps && std::fabs(r.x) < eps && std::fabs(r.y) < eps &&
        std::fabs(r.z) < eps)
      return detail::newton_Found;
    bool l1 = CorrectNewtonParameter(d1, prev1, c1.L, i, c1.notLine, 1.0);
    bool l2 = CorrectNewtonParameter(d2, prev2, c2.L, i, c2.notLine, 1.0);
    if (l1 || l2) limited = true;
    t1 += d1;
    t2 += d2;
    if (i + 2 >= n && (limited || (std::fabs(d1) < B1 && std::fabs(d2) < B2)) && n < 2 * n0) n *= 2;
    if (i >= n) return NearlyConverged(d1, d2, c1, c2) ? detail::newton_Found : detail::newton_Budget;
  }
  double s1 = std::max(D1.Length(), 1.0), s2 = std::max(D2.Length(), 1.0);
  if (P1.DistanceToPoint(P2) < eps && std::fabs(f1) < s1 * c1.eps && std::fabs(f2) < s2 * c2.eps)
    return detail::newton_Found;
  t1 = start1;
  t2 = start2;
  return CurveTangentNewton(other, eps, n, t1, t2, ext1, ext2);
}

int MbCurve3D::CurveTangentNewton(MbCurve3D& other, double eps, int n, double& t1, double& t2, bool ext1,
                                  bool ext2) {
  const CurveData c1(*this, t1), c2(other, t2);
  double prev1 = 0.0, prev2 = 0.0;
  MbCartPoint3D P1, P2;
  MbVector3D D1, S1, D2, S2;
  double f1 = 0.0, f2 = 0.0;
  for (int i = 0;; ++i) {
    Evaluate2(*this, ext1, t1, P1, D1, S1);
    Evaluate2(other, ext2, t2, P2, D2, S2);
    MbVector3D r = P1 - P2;
    MbVector3D N1, N2;
    double lambda1, lambda2, kappa1, kappa2;
    NormalPart(D1, S1, N1, lambda1, kappa1);
    NormalPart(D2, S2, N2, lambda2, kappa2);
    // Two straight pieces cannot be refined to a tangency.
    if (kappa1 == 0.0 && kappa2 == 0.0) return detail::newton_Broken;
    double a, b, e, g;
    if (kappa1 > kappa2) {
      MbVector3D T1;
      _ThirdDer(t1, T1);
      MbVector3D N1d = NormalPartDer(D1, S1, T1, lambda1);
      f1 = D1 * r;
      f2 = D2 * N1;
      a = r * S1 + D1.Length2();
      b = -(D1 * D2);
      e = D2 * N1d;
      g = N1 * S2;
    } else {
      MbVector3D T2;
      other._ThirdDer(t2, T2);
      MbVector3D N2d = NormalPartDer(D2, S2, T2, lambda2);
      f1 = D1 * N2;
      f2 = D2 * r;
      a = S1 * N2;
      b = D1 * N2d;
      e = D1 * D2;
      g = r * S2 - D2.Length2();
    }
    double d1 = 0.0, d2 = 0.0;
    if (!NewtonStep2(a, b, e, g, f1, f2, i, c1, c2, d1, d2)) break;
    if (std::fabs(d1) < c1.eps && std::fabs(d2) < c2.eps && (std::fabs(f1) < eps || std::fabs(f2) < eps))
      return detail::newton_Found;
    bool limited = CorrectNewtonParameter(d1, prev1, c1.L, i, c1.notLine, 1.0);
    if (!limited) limited = CorrectNewtonParameter(d2, prev2, c2.L, i, c2.notLine, 1.0);
    if (limited && i == 2) n *= 2;
    t1 += d1;
    t2 += d2;
    if (i >= n) return NearlyConverged(d1, d2, c1, c2) ? detail::newton_Found : detail::newton_Budget;
  }
  const bool found = std::fabs(f1) < D1.Length() * c1.eps && std::fabs(f2) < D2.Length() * c2.eps;
  return found ? detail::newton_Found : detail::newton_Broken;
}

int MbCurve3D::CurveIntersection(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) {
  SearchPairs(*this, other, t1s, t2s, true);
  return static_cast<int>(t1s.Count());
}

int MbCurve3D::CurveCrossing(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) {
  SearchPairs(*this, other, t1s, t2s, false);
  const unsigned count = std::min(t1s.Count(), t2s.Count());
  std::vector<double> dist(count);
  for (unsigned k = 0; k < count; ++k) {
    double u1 = t1s[k], u2 = t2s[k];
    MbCartPoint3D p1, p2;
    PointOn(u1, p1);
    other.PointOn(u2, p2);
    dist[k] = p1.DistanceToPoint(p2);
  }
  std::vector<unsigned> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&dist](unsigned x, unsigned y) { return dist[x] < dist[y]; });
  std::vector<double> a(count), b(count);
  for (unsigned k = 0; k < count; ++k) {
    a[k] = t1s[order[k]];
    b[k] = t2s[order[k]];
  }
  for (unsigned k = 0; k < count; ++k) {
    t1s[k] = a[k];
    t2s[k] = b[k];
  }
  return static_cast<int>(t1s.Count());
}

double MbCurve3D::DistanceToCurve(MbCurve3D& other, double& t1, double& t2) {
  double dist = 0.0;
  NearestPoints(other, t1, t2, false, false, dist);
  return dist;
}

int MbCurve3D::NearestPoints(MbCurve3D& other, double& t1, double& t2, bool ext1, bool ext2, double& dist) {
  const double tmin1 = GetTMin(), tmax1 = GetTMax(), tmin2 = other.GetTMin(), tmax2 = other.GetTMax();
  const bool closed1 = IsClosed(), closed2 = other.IsClosed();

  // Every output is set, also when no sample distance can be compared.
  t1 = tmin1;
  t2 = tmin2;
  // The searches of a bounded surface's contours with one curve draw on one budget (and walk that
  // curve once); a search of its own has a fresh one. Past a spent budget there is no pair.
  detail::PairScope scope;
  detail::PairBudget& budget = scope.Budget();
  if (budget.Spent()) {
    dist = detail::kInfinitelyFar;
    return detail::newton_Broken;
  }
  Samples local;
  const Samples& all = budget.SamplesOf(other, false, local);
  double best = detail::kInfinitelyFar;
  Samples walk1;
  walk1.t.push_back(tmin1);
  budget.Walks().Walk(
      tmin1, tmax1, curve_walk::EndRule(Math3D::paramRegion),
      [this](double t) { return DeviationStep(t, Math3D::deviateSag); },
      [&](double, double b) { walk1.t.push_back(b); });
  walk1.Evaluate(*this, false);
  const Samples& q = FitOther(budget, all, walk1, local);
  for (size_t i = 0; i < walk1.t.size(); ++i) {
    const MbCartPoint3D& P = walk1.p[i];
    for (size_t j = 0; j < q.t.size(); ++j) {
      double d2 = (P - q.p[j]).Length2();
      if (d2 < best - Math3D::paramEpsilon) {
        best = d2;
        t1 = walk1.t[i];
        t2 = q.t[j];
      }
    }
  }
  dist = std::sqrt(best);

  double u1 = t1, u2 = t2;
  bool refined = false;
  int result = CurveIntersectNewton(other, Math3D::metricEpsilon, kNearestNewtonBudget, u1, u2, ext1, ext2);
  if (result != detail::newton_Broken) {
    CorrectParameter(ext1, closed1, tmin1, tmax1, u1, GetTRegion(t1));
    CorrectParameter(ext2, closed2, tmin2, tmax2, u2, other.GetTRegion(t2));
    MbCartPoint3D p1, p2;
    EvalPoint(*this, ext1, u1, p1);
    EvalPoint(other, ext2, u2, p2);
    double C = p1.DistanceToPoint(p2);
    if (C <= dist + Math3D::paramEpsilon) {
      t1 = u1;
      t2 = u2;
      dist = C;
      refined = result != detail::newton_Budget;
    }
  }

  if (!refined) {
    // The pair refinement failed, found a worse pair or ran out: project each point on the other.
    MbCartPoint3D p1, p2;
    EvalPoint(*this, ext1, t1, p1);
    u2 = t2;
    if (other.PointProjectionNewton(p1, kFallbackNewtonBudget, u2, ext2) != detail::newton_Broken) {
      CorrectParameter(ext2, closed2, tmin2, tmax2, u2, other.GetTRegion(t2));
      EvalPoint(other, ext2, u2, p2);
      double d = p1.DistanceToPoint(p2);
      if (d < dist) {
        t2 = u2;
        dist = d;
      }
    }
    EvalPoint(other, ext2, t2, p2);
    u1 = t1;
    if (PointProjectionNewton(p2, kFallbackNewtonBudget, u1, ext1) != detail::newton_Broken) {
      CorrectParameter(ext1, closed1, tmin1, tmax1, u1, GetTRegion(t1));
      EvalPoint(*this, ext1, u1, p1);
      double d = p1.DistanceToPoint(p2);
      if (d < dist) {
        t1 = u1;
        dist = d;
      }
    }
  }
  if (!ext1 && !ext2) NearerElsewhere(*this, other, walk1, q, t1, t2, dist, budget);
  return result;
}

namespace {

// Newton on the signed height of the curve over the plane (correcting forms).
int PlaneNewton(const MbCurve3D& c, const MbPlacement3D& place, const MbVector3D& normal, double& t, double e,
                int k) {
  const CurveData cd(c, t);
  const int cap = 2 * k;
  double prev = 0.0;
  const MbCartPoint3D& origin = place.GetOrigin();
  MbCartPoint3D P;
  double h = 0.0;
  for (int i = 0;; ++i) {
    MbVector3D D;
    c.PointOn(t, P);
    c.FirstDer(t, D);
    h = normal * (P - origin);
    double g = normal * D;
    if (std::fabs(h) >= kPlaneBreakRatio * std::fabs(g) ||
        detail::kFixedAngleRegion * D.Length() >= std::fabs(g))
      break;
    double delta = h / g;
    if (std::fabs(delta) < cd.eps && place.DistanceToPoint(P) < e) return detail::newton_Found;
    bool limited = CorrectNewtonParameter(delta, prev, cd.L, i, cd.notLine, 1.0);
    t -= delta;
    if (i + 2 >= k && k < cap && (limited || std::fabs(delta) < detail::kNewtonNearFactor * cd.eps)) k *= 2;
    if (i >= k) return detail::newton_Budget;
  }
  return (place.DistanceToPoint(P) < e && std::fabs(h) < kPlaneNearlyConverged * e) ? detail::newton_Found
                                                                                    : detail::newton_Broken;
}

} // namespace

double MbCurve3D::DistanceToPlace(const MbPlacement3D& place, double& t, double& angle) const {
  MbVector3D normal = place.GetAxisZ();
  normal.Normalize();
  const double tmin = GetTMin();
  MbCartPoint3D P;
  t = tmin;
  double u = tmin;
  PointOn(u, P);
  double best = place.DistanceToPoint(P);
  if (best < Math3D::lengthEpsilon) {
    best = 0.0;
  } else {
    curve_walk::WalkCurve(*this, tmin, GetTMax(), [&](double, double b) {
      MbCartPoint3D Q;
      double tb = b;
      PointOn(tb, Q);
      double d = place.DistanceToPoint(Q);
      if (d < best) {
        best = d;
        t = b;
      }
      if (best < Math3D::lengthEpsilon) {
        best = 0.0;
        return false;
      }
      return true;
    });
  }
  if (best > 0.0) {
    double v = t;
    int r = PlaneNewton(*this, place, normal, v, Math3D::metricEpsilon, kFallbackNewtonBudget);
    if (r != detail::newton_Found) {
      v = t;
      r = IsoclinalNewton(normal, kFallbackNewtonBudget, v);
    }
    if (r == detail::newton_Found) {
      MbCartPoint3D Q;
      double tv = v;
      PointOn(tv, Q);
      double d = place.DistanceToPoint(Q);
      if (d < best) {
        best = d;
        t = v;
      }
    }
    if (best < Math3D::lengthEpsilon) best = 0.0;
  }
  MbVector3D D;
  double tc = t;
  FirstDer(tc, D);
  angle = normal.Angle(D) - 0.5 * detail::kPi;
  return best;
}
