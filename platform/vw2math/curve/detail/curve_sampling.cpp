#include "platform/vw2math/curve/detail/curve_sampling.h"

#include <cfloat>
#include <cmath>

#include "core/numeric/gauss.h"
#include "core/numeric/root.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/break_info.h"

namespace detail {

namespace {

// A projection interval whose tangent turns by more than this is halved (at most
// kProjectionHalvings times): within it the distance's derivative changes sign at most once
// between its ends, or shows its turn at them. The walk's smallest step can leave far larger
// turns where the curvature is high.
constexpr double kProjectionTurn = 2.0 * Math::deviateSag;
constexpr int kProjectionHalvings = 12;
// The halvings stop adding nodes beyond this many in all: a curve that turns wildly everywhere
// keeps a sampling of bounded size.
constexpr size_t kMaxProjectionNodes = 4 * size_t(kMaxWalkIntervals);
// A node next to an interior break is evaluated this many rounding units of the parameter's
// size inside its stretch: there every kind evaluates the stretch's own side of the break.
constexpr double kInsideUnits = 16.0;
// The bound on how near an interval can come uses its arc length enlarged by this share: the
// 7-point rule's arc length of one interval may err by far less.
constexpr double kArcMargin = 0.01;
// Newton steps of a foot on the continuation of an open curve: a straight line, on which Newton
// converges at once unless the foot lies far out.
constexpr int kExtensionNewtonBudget = 64;
// The feet on the continuations are refined to this share of the parameter tolerance.
constexpr double kNewtonToleranceShare = 1e-3;

ProjectionNode Node(const MbCurve2D& c, double t, double u, bool candidate) {
  ProjectionNode n;
  n.t = t;
  n.u = u;
  c._PointAndDerivatives(u, n.p, n.d1, n.d2);
  n.arc = -1.0;
  n.candidate = candidate;
  n.last = false;
  return n;
}

double Turn(const MbVector& a, const MbVector& b) { return std::atan2(std::fabs(a.Cross(b)), a.Dot(b)); }

// Appends the nodes strictly between a and b (already evaluated), halving while the turn is large.
void Halve(const MbCurve2D& c, const ProjectionNode& a, const ProjectionNode& b, int depth,
           std::vector<ProjectionNode>& out) {
  if (depth >= kProjectionHalvings || out.size() >= kMaxProjectionNodes ||
      !(Turn(a.d1, b.d1) > kProjectionTurn))
    return;
  const double m = 0.5 * (a.u + b.u);
  if (!(m > a.u && m < b.u)) return;
  ProjectionNode mid = Node(c, m, m, false);
  Halve(c, a, mid, depth + 1, out);
  out.push_back(mid);
  Halve(c, mid, b, depth + 1, out);
}

} // namespace

double PieceLength(const MbCurve2D& c, double a, double b) {
  int budget = kAdaptiveGaussSplits;
  return PieceLength(c, a, b, budget);
}

double PieceLength(const MbCurve2D& c, double a, double b, int& budget) {
  if (!c.IsClosed()) {
    const double lo = c.GetTMin(), hi = c.GetTMax();
    if (a < lo && lo < b) return PieceLength(c, a, lo, budget) + PieceLength(c, lo, b, budget);
    if (a < hi && hi < b) return PieceLength(c, a, hi, budget) + PieceLength(c, hi, b, budget);
  }
  MbVector d;
  return std::fabs(AdaptiveGaussIntegral(
      a, b,
      [&](double u) {
        c._FirstDer(u, d);
        return d.Length();
      },
      kLengthAccuracy, 0.0, budget));
}

double PieceLength(const MbCurve2D& c, double a, double b, const SArray<double>& bounds, int& budget) {
  double sum = 0.0, from = a;
  for (double v : bounds) {
    if (!(v > from)) continue;
    if (!(v < b)) break;
    sum += PieceLength(c, from, v, budget);
    from = v;
  }
  return sum + PieceLength(c, from, b, budget);
}

void ProjectionSampling::Build(const MbCurve2D& c) {
  nodes.clear();
  built = true;
  const double tmin = c.GetTMin(), tmax = c.GetTMax();
  SArray<double> bounds(0, 8);
  SmoothStretches(c, tmin, tmax, bounds);
  if (bounds.Count() < 2) {
    // No range to walk (or none that is finite): the start is the only point there is.
    ProjectionNode n = Node(c, tmin, tmin, true);
    n.last = true;
    nodes.push_back(n);
    return;
  }
  const double size = std::fabs(tmin) + std::fabs(tmax);
  const unsigned last = bounds.Count() - 1;
  SArray<double> ts(0, 16);
  for (unsigned k = 0; k < last; ++k) {
    const double s0 = bounds[k], s1 = bounds[k + 1];
    const double inside = kInsideUnits * DBL_EPSILON * (size + std::fabs(s0) + std::fabs(s1));
    // The ends of the range are evaluated as they stand; a break from inside its stretch.
    const double u0 = (k == 0 || !(s0 + inside < s1)) ? s0 : s0 + inside;
    const double u1 = (k + 1 == last || !(s1 - inside > s0)) ? s1 : s1 - inside;
    ts.Flush();
    ts.Add(s0);
    WalkCurve(c, s0, s1, [&](double, double b) { ts.Add(b); });
    ProjectionNode prev = Node(c, s0, u0, true);
    for (unsigned i = 1; i < ts.Count(); ++i) {
      const bool end = i + 1 == ts.Count();
      ProjectionNode next = end ? Node(c, s1, u1, true) : Node(c, ts[i], ts[i], false);
      nodes.push_back(prev);
      Halve(c, prev, next, 0, nodes);
      prev = next;
    }
    prev.last = true;
    nodes.push_back(prev);
  }
}

bool NearestPoint(const MbCurve2D& c, const ProjectionSampling& s, const MbCartPoint& p, double& t,
                  bool ext) {
  const std::vector<ProjectionNode>& nodes = s.Nodes();
  const double tmin = c.GetTMin(), tmax = c.GetTMax();
  t = tmin;
  if (nodes.empty()) return false;
  std::vector<double>& dist = s.Distances();
  const size_t n = nodes.size();
  dist.resize(n);
  // Every node is a point of the curve: the nearest of them bounds the answer from above.
  double bound = kInfinitelyFar;
  for (size_t i = 0; i < n; ++i) {
    dist[i] = std::sqrt(MbVector(p, nodes[i].p).Length2());
    if (dist[i] < bound) bound = dist[i];
  }
  double best = kInfinitelyFar;
  bool isFoot = false;
  auto consider = [&](double u, double d, bool foot) {
    if (d < best) {
      best = d;
      t = u;
      isFoot = foot;
    }
  };
  // g = (P − p)·P', the half derivative of the squared distance, and its derivative.
  auto g = [&](double u, double& v, double& dv) {
    MbCartPoint q;
    MbVector d1, d2;
    c._PointAndDerivatives(u, q, d1, d2);
    MbVector r(p, q);
    v = r.Dot(d1);
    dv = d1.Length2() + r.Dot(d2);
  };
  // g' and g'', for an extreme of g inside an interval.
  auto h = [&](double u, double& v, double& dv) {
    MbCartPoint q;
    MbVector d1, d2, d3;
    c._PointOn(u, q);
    c._FirstDer(u, d1);
    c._SecondDer(u, d2);
    c._ThirdDer(u, d3);
    MbVector r(p, q);
    v = d1.Length2() + r.Dot(d2);
    dv = 3.0 * d1.Dot(d2) + r.Dot(d3);
  };
  auto foot = [&](double lo, double hi, double glo, double ghi) {
    const double u = BracketedRoot(g, lo, hi, glo, ghi);
    MbCartPoint q;
    c._PointOn(u, q);
    consider(u, std::sqrt(MbVector(p, q).Length2()), true);
  };
  for (size_t i = 0; i < n; ++i) {
    const ProjectionNode& a = nodes[i];
    const double ga = MbVector(p, a.p).Dot(a.d1);
    if (a.candidate) consider(a.t, dist[i], ga == 0.0);
    if (a.last || i + 1 == n) continue;
    const ProjectionNode& b = nodes[i + 1];
    if (a.arc < 0.0) {
      MbVector d;
      a.arc = std::fabs(GaussIntegral(a.u, b.u, [&](double u) {
        c._FirstDer(u, d);
        return d.Length();
      }));
    }
    // Every point Q of the interval has |Q − A| + |Q − B| ≤ arc, so |p − Q| is at least this.
    const double lower = 0.5 * (dist[i] + dist[i + 1] - (1.0 + kArcMargin) * a.arc) - Math::LengthEps;
    if (!(lower <= std::min(bound, best))) continue;
    const double gb = MbVector(p, b.p).Dot(b.d1);
    // Only a change from falling to rising distance is a nearest point of its neighbourhood.
    if (ga <= 0.0 && gb >= 0.0) {
      foot(a.u, b.u, ga, gb);
      continue;
    }
    const MbVector ra(p, a.p), rb(p, b.p);
    const double ha = a.d1.Length2() + ra.Dot(a.d2), hb = b.d1.Length2() + rb.Dot(b.d2);
    // g keeps its sign at the ends but turns inside: it may cross zero twice.
    const bool dip = ga > 0.0 && gb > 0.0 && ha < 0.0 && hb > 0.0;
    const bool rise = ga < 0.0 && gb < 0.0 && ha > 0.0 && hb < 0.0;
    if (!dip && !rise) continue;
    const double te = BracketedRoot(h, a.u, b.u, ha, hb);
    double ge = 0.0, de = 0.0;
    g(te, ge, de);
    if (dip && ge <= 0.0) foot(te, b.u, ge, gb);
    if (rise && ge >= 0.0) foot(a.u, te, ga, ge);
  }
  if (ext && !c.IsClosed()) {
    // Beyond the ends: Newton on the extended curve from each end, kept only outside the range.
    const double big = kInfinitelyFar, tol = kNewtonToleranceShare * Math::paramEpsilon;
    for (int side = 0; side < 2; ++side) {
      double u = side == 0 ? tmin : tmax;
      const bool ok = side == 0 ? ConfinedNewton(g, u, -big, tmin, kExtensionNewtonBudget, tol) && u < tmin
                                : ConfinedNewton(g, u, tmax, big, kExtensionNewtonBudget, tol) && u > tmax;
      if (!ok) continue;
      MbCartPoint q;
      c._PointOn(u, q);
      consider(u, q.DistanceToPoint(p), true);
    }
  }
  return isFoot;
}

} // namespace detail
