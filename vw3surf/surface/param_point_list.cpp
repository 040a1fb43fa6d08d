#include "vw3surf/surface/param_point_list.h"

#include <algorithm>
#include <cmath>

#include <vector>

#include "core/numeric/param_range.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/curve2d_nearest.h"
#include "vw3surf/surface/surface.h"

namespace {

// How near a seam or a bound a list end counts as lying on it.
constexpr double kSeamNear = 1e-4;

// The shift by whole periods that brings t to at least lo (moving up) or to at most hi (moving
// down); 0 when t lies between. Counted at once, then corrected by one period for the rounding of
// k P, so that the result is the smallest such shift, as adding P one at a time would find it.
double WholePeriodShift(double t, double lo, double hi, double period) {
  if (t < lo) {
    double k = std::ceil((lo - t) / period);
    if (t + k * period < lo) k += 1.0;
    if (k > 1.0 && t + (k - 1.0) * period >= lo) k -= 1.0;
    return k * period;
  }
  if (t > hi) {
    double k = std::ceil((t - hi) / period);
    if (t - k * period > hi) k += 1.0;
    if (k > 1.0 && t - (k - 1.0) * period <= hi) k -= 1.0;
    return -k * period;
  }
  return 0.0;
}

// One closed direction of ShiftIntoPeriod: coordinate c (0 for u, 1 for v) of every point.
void ShiftDirection(double lo, double hi, int c, SArray<MbCartPoint>& points) {
  const double period = hi - lo;
  auto at = [c](MbCartPoint& p) -> double& { return c == 0 ? p.x : p.y; };
  const double first = at(points[0]);
  if (!detail::IsPositivePeriod(period) || !std::isfinite(first)) return;
  const double shift = WholePeriodShift(first, lo, hi, period);
  if (shift != 0.0)
    for (MbCartPoint& p : points) at(p) += shift;
  // A list that starts on a seam and runs out of the range belongs on the other side of it.
  const double t0 = at(points[0]), d = at(points[1]) - t0;
  double again = 0.0;
  if (std::fabs(t0 - lo) <= kSeamNear && d < -kSeamNear)
    again = period;
  else if (std::fabs(t0 - hi) <= kSeamNear && d > kSeamNear)
    again = -period;
  if (again != 0.0)
    for (MbCartPoint& p : points) at(p) += again;
}

// Which third of a closed range t lies in: -1 the first, 1 the last, 0 the middle (bounds
// included).
int Third(double tmin, double tmax, double t) {
  if (t < (2.0 * tmin + tmax) / 3.0) return -1;
  if (t > (tmin + 2.0 * tmax) / 3.0) return 1;
  return 0;
}

// How near CheckLinePoints takes two points of a list as one.
constexpr double kDuplicateNear = 1e-4;
// CheckPoint's threshold: the product of the two steps must exceed it.
constexpr double kAheadMin = 3.141592653589793e-8;
// RemoveCoveredPointPairs: a two-point branch counts with a segment of at most this length, and a
// point is on a segment closer than this share of its length.
constexpr double kCoveredSegmentCap = 0.05;
constexpr double kCoveredShare = 0.1;

double SegmentLength(const SArray<MbCartPoint>& p, unsigned j) {
  return std::hypot(p[j + 1].x - p[j].x, p[j + 1].y - p[j].y);
}

bool StraightAt(const SArray<MbCartPoint>& p, unsigned i) {
  const double ax = p[i].x - p[i - 1].x, ay = p[i].y - p[i - 1].y;
  const double bx = p[i + 1].x - p[i].x, by = p[i + 1].y - p[i].y;
  // Written so that a value that is not finite fails the test.
  return std::fabs(ax * by - ay * bx) <= detail::kFixedAngleRegion * std::hypot(ax, ay) * std::hypot(bx, by);
}

// CurveLiesAlongCurve: distances and derivative lengths above this count.
constexpr double kAlongMin = 0.005;
// A deviation step of 0 is raised to this share of the range.
constexpr double kAlongStepFloor = 1e-6;
// RemoveDuplicateCurvePairs: the enlargement of the boxes and the distance of duplicates.
constexpr double kDuplicateBox = 0.005;
constexpr double kDuplicateDistance = 1e-4;

void SnapToBounds(double lo, double hi, double& t) {
  if (std::fabs(t - lo) <= kSeamNear)
    t = lo;
  else if (std::fabs(t - hi) <= kSeamNear)
    t = hi;
}

} // namespace

void TrackPeriodShift(double tmin, double tmax, bool& inFirst, bool& inLast, double& shift, double t) {
  if (!std::isfinite(t) || !detail::IsPositivePeriod(tmax - tmin)) return;
  CorrectCycleParameter(tmin, tmax, inFirst, inLast, shift, t);
}

double ParamDelta(bool closed, double tmin, double tmax, double from, double to, bool absolute) {
  double adjust = 0.0;
  if (closed) {
    const int f = Third(tmin, tmax, from), t = Third(tmin, tmax, to);
    if (t < 0 && f > 0)
      adjust = tmax - tmin;
    else if (t > 0 && f < 0)
      adjust = -(tmax - tmin);
  }
  const double d = to + adjust - from;
  return absolute ? std::fabs(d) : d;
}

double ShiftParamIntoPeriod(double& t, double tmin, double tmax, double eps) {
  const double period = tmax - tmin;
  if (!std::isfinite(t) || !detail::IsPositivePeriod(period)) return 0.0;
  if (t < tmin) {
    const double up = WholePeriodShift(t, tmin, tmax, period);
    t += up;
    return -up;
  }
  if (t < tmax - eps) return 0.0;
  double s = 0.0;
  if (t >= tmax) {
    // The periods a loop of "t -= P while t >= tmax" takes: the smallest k with t - k P < tmax.
    double k = std::floor((t - tmax) / period) + 1.0;
    if (t - k * period >= tmax) k += 1.0;
    if (k > 1.0 && t - (k - 1.0) * period < tmax) k -= 1.0;
    t -= k * period;
    s = k * period;
  }
  if (std::fabs(t - tmin) < eps) t = tmin;
  return s;
}

void ShiftIntoPeriod(double umin, double umax, double vmin, double vmax, bool uClosed, bool vClosed,
                     SArray<MbCartPoint>& points) {
  const unsigned n = points.Count();
  if (n < 2) return;
  if (uClosed) ShiftDirection(umin, umax, 0, points);
  if (vClosed) ShiftDirection(vmin, vmax, 1, points);
  for (unsigned i : {0u, n - 1}) {
    SnapToBounds(umin, umax, points[i].x);
    SnapToBounds(vmin, vmax, points[i].y);
  }
}

bool IsStraightPoints(SArray<MbCartPoint>& points, bool reduce) {
  const unsigned n = points.Count();
  if (n < 2) return false;
  for (unsigned i = 1; i + 1 < n; ++i)
    if (!StraightAt(points, i)) return false;
  if (reduce && n > 2) {
    points[1] = points[n - 1];
    points.SetCount(2);
  }
  return true;
}

void CheckLinePoints(SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) {
  const unsigned n = list1.Count();
  if (n < 2 || list2.Count() != n) return;
  bool straight = true;
  for (unsigned i = 1; i + 1 < n && straight; ++i) {
    const double l1a = SegmentLength(list1, i - 1), l1b = SegmentLength(list1, i);
    const double l2a = SegmentLength(list2, i - 1), l2b = SegmentLength(list2, i);
    straight = StraightAt(list1, i) && StraightAt(list2, i) &&
               std::fabs(l1a * l2b - l2a * l1b) <= Math3D::paramRegion;
  }
  if (straight) {
    if (n > 2) {
      list1[1] = list1[n - 1];
      list2[1] = list2[n - 1];
      list1.SetCount(2);
      list2.SetCount(2);
    }
    return;
  }
  auto same = [](const MbCartPoint& p, const MbCartPoint& q) {
    return std::fabs(p.x - q.x) < kDuplicateNear && std::fabs(p.y - q.y) < kDuplicateNear;
  };
  for (unsigned j = n - 1; j-- > 0;) {
    if (j + 1 >= list1.Count()) continue;
    if (!(same(list1[j], list1[j + 1]) || same(list2[j], list2[j + 1])) || list1.Count() <= 2) continue;
    // The first and the last point stay: at the front the second one goes.
    const unsigned gone = j == 0 ? 1 : j;
    if (gone + 1 >= list1.Count()) continue;
    list1.RemoveInd(gone);
    list2.RemoveInd(gone);
  }
}

bool CheckPoint(const MbSurface& surface, double u0, double v0, double u1, double v1, double u2, double v2) {
  MbCartPoint3D p0, p1, p2;
  surface._PointOn(u0, v0, p0);
  surface._PointOn(u1, v1, p1);
  surface._PointOn(u2, v2, p2);
  return (p1 - p0) * (p2 - p1) > kAheadMin;
}

double SurfaceNormalCurvature(const MbSurface& surface, double u, double v, double du, double dv) {
  MbVector3D su, sv, suu, suv, svv;
  surface._DeriveU(u, v, su);
  surface._DeriveV(u, v, sv);
  MbVector3D n = su | sv;
  if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) return 0.0;
  n.Normalize();
  const double first = (su * su) * du * du + 2.0 * (su * sv) * du * dv + (sv * sv) * dv * dv;
  if (first == 0.0) return 0.0;
  surface._DeriveUU(u, v, suu);
  surface._DeriveUV(u, v, suv);
  surface._DeriveVV(u, v, svv);
  const double k = ((suu * n) * du * du + 2.0 * (suv * n) * du * dv + (svv * n) * dv * dv) / first;
  return std::isfinite(k) ? k : 0.0;
}

void RemoveCoveredPointPairs(SArray<MbCartPoint>& a, SArray<MbCartPoint>& b, const SArray<MbCartPoint>& c,
                             const SArray<MbCartPoint>& d) {
  const unsigned nc = c.Count();
  if (nc < 2 || d.Count() < nc) return;
  for (unsigned i = std::min(a.Count(), b.Count()); i-- > 0;) {
    unsigned best = 0;
    double bestDist = 0.0;
    for (unsigned j = 1; j < nc; ++j) {
      const double dist = a[i].DistanceToLineSeg(c[j - 1], c[j]);
      if (best == 0 || dist < bestDist) {
        best = j;
        bestDist = dist;
      }
    }
    const MbCartPoint &c0 = c[best - 1], &c1 = c[best];
    if (std::fabs(c1.x - c0.x) < Math::LengthEps && std::fabs(c1.y - c0.y) < Math::LengthEps) continue;
    const double ex = c1.x - c0.x, ey = c1.y - c0.y, len2 = ex * ex + ey * ey;
    double t = ((a[i].x - c0.x) * ex + (a[i].y - c0.y) * ey) / len2;
    t = std::min(std::max(t, 0.0), 1.0);
    double len = std::sqrt(len2);
    if (nc == 2) len = std::min(len, kCoveredSegmentCap);
    const double dist = std::hypot(a[i].x - (c0.x + t * ex), a[i].y - (c0.y + t * ey));
    if (!(kCoveredShare * len > dist)) continue;
    const MbCartPoint &d0 = d[best - 1], &d1 = d[best];
    const double fx = d0.x + t * (d1.x - d0.x), fy = d0.y + t * (d1.y - d0.y);
    if (std::hypot(b[i].x - fx, b[i].y - fy) < std::hypot(d1.x - d0.x, d1.y - d0.y)) {
      a.RemoveInd(i);
      b.RemoveInd(i);
    }
  }
}

bool CurveLiesAlongCurve(const MbCurve2D& c1, const MbCurve2D& c2) {
  const double tmin = c1.GetTMin(), tmax = c1.GetTMax();
  const bool closed = c1.IsClosed();
  double worst = -1e300, tAt = tmin, sAt = c2.GetTMin();
  auto speed = [&]() {
    MbVector d1, d2;
    double a = tAt, b = sAt;
    c1.FirstDer(a, d1);
    c2.FirstDer(b, d2);
    return std::max(d1.Length(), d2.Length());
  };
  bool apart = false;
  auto sample = [&](double t) {
    MbCartPoint p, q;
    double a = t;
    c1.PointOn(a, p);
    double s = c2.PointProjection(p), b = s;
    c2.PointOn(b, q);
    const double d = p.DistanceToPoint(q);
    if (d > worst) {
      worst = d;
      tAt = t;
      sAt = s;
      if (d > kAlongMin) {
        const double q2 = speed();
        if (worst > q2 && q2 > kAlongMin) apart = true;
      }
    }
    return !apart;
  };
  const double floor = kAlongStepFloor * (tmax - tmin);
  detail::WalkRule rule;
  rule.endEps = Math3D::paramEpsilon;
  bool first = true;
  detail::Walk(
      tmin, tmax, rule,
      [&](double t) {
        const double step = c1.DeviationStep(t, Math3D::deviateSag);
        return std::isfinite(step) && step <= 0.0 ? floor : step;
      },
      [&](double a, double b) {
        if (first && !sample(a)) return false;
        first = false;
        if (closed && b >= tmax) return true;
        return sample(b);
      });
  if (apart) return false;
  return worst <= speed();
}

void RemoveDuplicateCurvePairs(PArray<MbCurve2D>& list1, double xEps1, double yEps1, PArray<MbCurve2D>& list2,
                               double xEps2, double yEps2) {
  if (list1.Count() != list2.Count() || list1.Count() < 2) return;
  // The boxes, once per curve: the inner loop tests them before any solver runs.
  auto boxOf = [](const MbCurve2D* c) {
    MbRect r;
    r.SetEmpty();
    if (c != nullptr) c->AddYourGabaritTo(r);
    return r;
  };
  std::vector<MbRect> boxes1, boxes2;
  for (unsigned i = 0; i < list1.Count(); ++i) {
    boxes1.push_back(boxOf(list1[i]));
    boxes2.push_back(boxOf(list2[i]));
  }
  auto inside = [](const MbRect& inner, const MbRect& outer) {
    if (outer.IsEmpty()) return false;
    const double e = kDuplicateBox + Math::LengthEps;
    const double xl = outer.left - e, xh = outer.right + e, yl = outer.bottom - e, yh = outer.top + e;
    return xl < inner.left && inner.left < xh && xl < inner.right && inner.right < xh && yl < inner.bottom &&
           inner.bottom < yh && yl < inner.top && inner.top < yh;
  };
  auto near = [](const MbCurve2D& a, const MbCurve2D& b, double xe, double ye) {
    double t1 = a.GetTMin(), t2 = b.GetTMin(), dist = 1e300;
    NearestPoints(a, b, xe, ye, t1, t2, false, false, dist);
    return dist < kDuplicateDistance;
  };
  auto along = [](const MbCurve2D& a, const MbCurve2D& b) {
    return CurveLiesAlongCurve(a, b) || CurveLiesAlongCurve(b, a);
  };
  for (unsigned k = list1.Count() - 1; k >= 1 && k < list1.Count(); --k) {
    for (unsigned i = k; i-- > 0;) {
      const MbCurve2D *a1 = list1[k], *b1 = list1[i], *a2 = list2[k], *b2 = list2[i];
      if (a1 == nullptr || b1 == nullptr || a2 == nullptr || b2 == nullptr) continue;
      if (!inside(boxes1[i], boxes1[k]) || !near(*a1, *b1, xEps1, yEps1)) continue;
      if (!inside(boxes2[i], boxes2[k]) || !near(*a2, *b2, xEps2, yEps2)) continue;
      SArray<double> p1(0, 2), p2(0, 2), q1(0, 2), q2(0, 2);
      BegEndCross(*a1, *b1, p1, p2, xEps1, yEps1, false);
      BegEndCross(*a2, *b2, q1, q2, xEps2, yEps2, false);
      if (p1.Count() > 1 && q1.Count() > 1 && along(*a1, *b1) && along(*a2, *b2)) {
        list1.RemoveInd(i);
        list2.RemoveInd(i);
        boxes1.erase(boxes1.begin() + i);
        boxes2.erase(boxes2.begin() + i);
        --k; // the current pair has moved down
      }
    }
    if (k == 0) break;
  }
}
