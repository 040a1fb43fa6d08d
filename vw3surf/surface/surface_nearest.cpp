// Nearest points of any surface and a curve or another surface, and the distances built on them:
// the closest pair of samples, refined as an intersection, as a closest approach and by the two
// one-sided projections (for two surfaces by the pair solvers of the surface intersection).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/pair_budget.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_pair_newton.h"
#include "vw3surf/surface/surface_projection.h"

namespace {

// Thins the start grids of two surfaces until the pairs of their nodes fit kMaxSurfacePairs: the
// grid with more nodes is halved first.
void FitPairBudget(detail::StartGrid& a, detail::StartGrid& b) {
  while (a.Nodes() * b.Nodes() > detail::kMaxSurfacePairs)
    if (!(a.Nodes() >= b.Nodes() ? a : b).Halve()) break;
}

// The points of one side of a pair search, in blocks of consecutive points with their boxes. The
// scan of the pairs goes on to a later pair only when it is nearer than the best so far by more
// than paramEpsilon (in the square), and the best only falls: a block whose box lies no nearer
// than that cannot hold such a pair, so skipping it finds the same pairs in the same order.
class PointBlocks {
public:
  explicit PointBlocks(const SArray<MbCartPoint3D>& points)
      : points_(points.GetAddr()), count_(points.Count()) {
    for (size_t s = 0; s < count_; s += kBlock) {
      MbCube box(points_[s], points_[s]);
      for (size_t k = s + 1; k < std::min(count_, s + kBlock); ++k) box.IncludePoint(points_[k]);
      boxes_.push_back(box);
    }
  }
  // improve(k, d2) for the points k in order that may come nearer to q than best by more than
  // paramEpsilon in the square, d2 their square distance; improve lowers best when it takes one.
  template <class Improve>
  void Scan(const MbCartPoint3D& q, const double& best, Improve&& improve) const {
    for (size_t b = 0; b < boxes_.size(); ++b) {
      // The square distance of q to the box never exceeds that of a point in it, also as rounded.
      if (BoxDistance2(q, boxes_[b]) >= best - Math3D::paramEpsilon) continue;
      const size_t end = std::min(count_, (b + 1) * kBlock);
      for (size_t k = b * kBlock; k < end; ++k) {
        const double dx = q.x - points_[k].x, dy = q.y - points_[k].y, dz = q.z - points_[k].z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (best - Math3D::paramEpsilon > d2) improve(k, d2);
      }
    }
  }

private:
  static constexpr size_t kBlock = 64;
  static double Gap(double x, double lo, double hi) { return x < lo ? lo - x : x > hi ? x - hi : 0.0; }
  static double BoxDistance2(const MbCartPoint3D& q, const MbCube& box) {
    const double gx = Gap(q.x, box.pmin.x, box.pmax.x), gy = Gap(q.y, box.pmin.y, box.pmax.y),
                 gz = Gap(q.z, box.pmin.z, box.pmax.z);
    return gx * gx + gy * gy + gz * gz;
  }
  const MbCartPoint3D* points_;
  size_t count_;
  std::vector<MbCube> boxes_;
};

// Iterations of the intersection and closest-approach refinements from the best pair of samples.
constexpr int kNearestIterations = 24;
// Rounds of the nearest-point polish at most: each brings the pair nearer by more than the
// metric tolerance, or the polish ends.
constexpr int kPolishRounds = 100;

// Corrects (u, v) into the rectangle: wrapped in a closed direction unless ext, snapped to a bound
// within the region. Without ext the pair is also the one the correcting forms evaluate: a
// refinement that ran out of iterations leaves its last iterate, which may lie beyond an open
// border although every evaluation was made at the border.
void CorrectPair(const MbSurface& s, bool ext, double& u, double& v) {
  CorrectParameter(ext, s.IsUClosed(), s.GetUMin(), s.GetUMax(), u, s.GetURegion());
  CorrectParameter(ext, s.IsVClosed(), s.GetVMin(), s.GetVMax(), v, s.GetVRegion());
  if (!ext) {
    MbCartPoint3D p;
    s.PointOn(u, v, p);
  }
}

void CorrectCurve(const MbCurve3D& c, bool ext, double& t) {
  CorrectParameter(ext, c.IsClosed(), c.GetTMin(), c.GetTMax(), t, c.GetTRegion());
  if (!ext) {
    MbCartPoint3D p;
    c.PointOn(t, p);
  }
}

MbCartPoint3D SurfaceAt(const MbSurface& s, bool ext, double u, double v) {
  MbCartPoint3D p;
  detail::SurfacePoint(s, ext, u, v, p);
  return p;
}

MbCartPoint3D CurveAt(const MbCurve3D& c, bool ext, double t) {
  MbCartPoint3D p;
  if (ext)
    c._PointOn(t, p);
  else
    c.PointOn(t, p);
  return p;
}

// The polish of the surface side: the foot of q on s from (u, v) replaces (u, v) when nearer.
void PolishOnSurface(const MbSurface& s, bool ext, const MbCartPoint3D& q, double& u, double& v,
                     double& dist) {
  double a = u, b = v;
  if (s.PointProjectionNewton(q, detail::kProjectionIterations, a, b, ext) == detail::newton_Broken) return;
  CorrectPair(s, ext, a, b);
  const double d = SurfaceAt(s, ext, a, b).DistanceToPoint(q);
  if (d < dist) {
    u = a;
    v = b;
    dist = d;
  }
}

} // namespace

double MbSurface::DistanceToCurve(MbCurve3D& curve, double& u, double& v, double& t) {
  double dist = detail::kInfinitelyFar;
  NearestPoints(curve, u, v, t, false, false, dist);
  return dist;
}

double MbSurface::DistanceToSurface(MbSurface& other, double& ua, double& va, double& ub, double& vb) {
  double dist = detail::kInfinitelyFar;
  NearestPoints(other, ua, va, ub, vb, false, false, dist);
  return dist;
}

int MbSurface::NearestPoints(MbCurve3D& curve, double& u, double& v, double& t, bool ext, bool curveExt,
                             double& dist) {
  // The searches of a bounded surface's base and contours, of one surface with many contours,
  // draw on one budget; a search of its own has a fresh one. Past a spent budget there is no pair.
  detail::PairScope scope;
  detail::PairBudget& budget = scope.Budget();
  if (budget.Spent()) {
    dist = detail::kInfinitelyFar;
    return detail::newton_Broken;
  }
  // The curve's samples: from tmin by the deviation step to exactly tmax.
  SArray<double> ts(0, 1);
  SArray<MbCartPoint3D> cs(0, 1);
  auto sample = [&](double w) {
    double a = w;
    MbCartPoint3D c;
    curve.PointOn(a, c);
    ts.Add(w);
    cs.Add(c);
  };
  detail::WalkRule rule;
  rule.endEps = Math3D::paramEpsilon;
  bool first = true;
  budget.Walks().Walk(
      curve.GetTMin(), curve.GetTMax(), rule,
      [&](double w) { return curve.DeviationStep(w, Math3D::deviateSag); },
      [&](double a, double b) {
        if (first) sample(a);
        first = false;
        sample(b);
      });
  // The closest pair of samples; a later pair wins only when nearer by more than paramEpsilon (in
  // the square). Grid and samples are thinned to the budget of a pair search.
  double best = detail::kInfinitelyFar;
  detail::StartGrid grid(*this, false);
  detail::FitCurvePairs(grid, ts, cs, nullptr, budget.Pairs());
  budget.SpendPairs(grid.Nodes() * int64_t(ts.Count()));
  const PointBlocks samples(cs);
  std::vector<MbCartPoint3D> points;
  detail::GridPoints(*this, grid, points);
  size_t node = 0;
  grid.ForEach([&](double a, double b) {
    const MbCartPoint3D& P = points[node++];
    samples.Scan(P, best, [&](size_t k, double d2) {
      best = d2;
      u = a;
      v = b;
      t = ts[k];
    });
  });
  if (best == detail::kInfinitelyFar) {
    // Nothing to compare (a curve or a rectangle that cannot be sampled): no pair at all.
    dist = detail::kInfinitelyFar;
    return detail::newton_Broken;
  }
  dist = std::sqrt(best);

  double a = u, b = v, c = t;
  if (CurveIntersectNewton(curve, Math3D::metricEpsilon, kNearestIterations, a, b, c, ext, curveExt) ==
      detail::newton_Found) {
    CorrectPair(*this, ext, a, b);
    CorrectCurve(curve, curveExt, c);
    u = a;
    v = b;
    t = c;
    dist = 0.0;
    return detail::newton_Found;
  }
  a = u;
  b = v;
  c = t;
  const int result =
      CurveTangentNewton(curve, Math3D::metricEpsilon, kNearestIterations, a, b, c, ext, curveExt);
  if (result != detail::newton_Broken) {
    CorrectPair(*this, ext, a, b);
    CorrectCurve(curve, curveExt, c);
    const double d = SurfaceAt(*this, ext, a, b).DistanceToPoint(CurveAt(curve, curveExt, c));
    if (dist + Math3D::paramEpsilon > d) {
      u = a;
      v = b;
      t = c;
      dist = d;
      if (result == detail::newton_Found) return result;
    }
  }
  // The polish: the foot of the surface point on the curve, then the foot of the curve point on
  // the surface.
  const MbCartPoint3D P = SurfaceAt(*this, ext, u, v);
  c = t;
  if (curve.PointProjectionNewton(P, detail::kProjectionIterations, c, curveExt) != detail::newton_Broken) {
    CorrectCurve(curve, curveExt, c);
    const double d = CurveAt(curve, curveExt, c).DistanceToPoint(P);
    if (d < dist) {
      t = c;
      dist = d;
    }
  }
  PolishOnSurface(*this, ext, CurveAt(curve, curveExt, t), u, v, dist);
  if (result != detail::newton_Found) {
    // Where the nearest pair lies on a border or a curve end, no refinement converges there and
    // the one polish only starts towards it: the nearest points of each side to the other follow
    // in turn while they bring the pair nearer.
    for (int round = 0; round < kPolishRounds; ++round) {
      const double before = dist;
      const MbCartPoint3D S = SurfaceAt(*this, ext, u, v);
      c = t;
      curve.NearPointProjection(S, c, curveExt);
      const double dc = CurveAt(curve, curveExt, c).DistanceToPoint(S);
      if (dc < dist) {
        t = c;
        dist = dc;
      }
      const MbCartPoint3D C = CurveAt(curve, curveExt, t);
      a = u;
      b = v;
      NearPointProjection(C, a, b, ext);
      const double ds = SurfaceAt(*this, ext, a, b).DistanceToPoint(C);
      if (ds < dist) {
        u = a;
        v = b;
        dist = ds;
      }
      if (!(dist < before - Math3D::metricEpsilon)) break;
    }
  }
  return result;
}

int MbSurface::NearestPoints(MbSurface& other, double& ua, double& va, double& ub, double& vb, bool ext1,
                             bool ext2, double& dist) {
  detail::StartGrid mine(*this, false), theirs(other, false);
  FitPairBudget(mine, theirs);
  SArray<MbCartPoint> uv(static_cast<unsigned>(mine.nu) * static_cast<unsigned>(mine.nv), 2);
  SArray<MbCartPoint3D> ps(static_cast<unsigned>(mine.nu) * static_cast<unsigned>(mine.nv), 2);
  std::vector<MbCartPoint3D> points;
  detail::GridPoints(*this, mine, points);
  size_t node = 0;
  mine.ForEach([&](double a, double b) {
    uv.Add(MbCartPoint(a, b));
    ps.Add(points[node++]);
  });
  double best = detail::kInfinitelyFar;
  const PointBlocks nodes(ps);
  detail::GridPoints(other, theirs, points);
  node = 0;
  theirs.ForEach([&](double a, double b) {
    const MbCartPoint3D& Q = points[node++];
    nodes.Scan(Q, best, [&](size_t k, double d2) {
      best = d2;
      ua = uv[k].x;
      va = uv[k].y;
      ub = a;
      vb = b;
    });
  });
  if (best == detail::kInfinitelyFar) {
    dist = detail::kInfinitelyFar;
    return detail::newton_Broken;
  }
  dist = std::sqrt(best);
  double a = ua, b = va, c = ub, d = vb;
  if (IntersectNewtonTouch(*this, other, 0, Math3D::metricEpsilon, kNearestIterations, a, b, c, d, ext1,
                           ext2) == detail::newton_Found) {
    CorrectPair(*this, ext1, a, b);
    CorrectPair(other, ext2, c, d);
    ua = a;
    va = b;
    ub = c;
    vb = d;
    dist = 0.0;
    return detail::newton_Found;
  }
  a = ua;
  b = va;
  c = ub;
  d = vb;
  const int result =
      SurfacesNearestNewton(*this, other, Math3D::metricEpsilon, kNearestIterations, a, b, c, d, ext1, ext2);
  if (result != detail::newton_Broken) {
    CorrectPair(*this, ext1, a, b);
    CorrectPair(other, ext2, c, d);
    const double e = SurfaceAt(*this, ext1, a, b).DistanceToPoint(SurfaceAt(other, ext2, c, d));
    if (dist + Math3D::paramEpsilon > e) {
      ua = a;
      va = b;
      ub = c;
      vb = d;
      dist = e;
      if (result == detail::newton_Found) return result;
    }
  }
  PolishOnSurface(*this, ext1, SurfaceAt(other, ext2, ub, vb), ua, va, dist);
  PolishOnSurface(other, ext2, SurfaceAt(*this, ext1, ua, va), ub, vb, dist);
  return result;
}
