#include "vw3curve/curve2d/curve2d_polyline_intersection.h"

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_generic_intersection.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"
#include "vw3curve/curve2d/detail/intersection_roots.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Iterations of each refinement of IntersectPolylineCurve.
constexpr int kPolylineNewtonCount = 8;
// A tangent prediction is trusted up to this many piece lengths from the piece's middle and this
// many steps along the curve.
constexpr double kPredictionLengths = 2.0;
constexpr double kPredictionSteps = 2.0;
// A vertex of a parallel piece lies on the other polyline within this share of the shorter piece.
constexpr double kParallelVertexShare = 0.005;

double Widening(bool touchInclude) {
  return touchInclude ? Math3D::paramAccuracy / Math3D::paramRegion : 1.0;
}

double MaxAbs(const MbVector& v) { return std::max(std::fabs(v.x), std::fabs(v.y)); }

// The pairs this call appended, sorted on each side: the repeat test (a pair within eps1 in its
// first parameter or eps2 in its second) is a lookup instead of a pass over every pair, with the
// same answer, so many crossings do not make the walk quadratic.
class AppendedPairs {
public:
  AppendedPairs(SArray<double>& params1, SArray<double>& params2) : params1_(params1), params2_(params2) {}

  // Appends the pair unless it repeats one appended through this object.
  void AppendNew(double t1, double eps1, double t2, double eps2) {
    if (Near(first_, t1, eps1) || Near(second_, t2, eps2)) return;
    detail::AppendPair(params1_, params2_, t1, t2);
    first_.insert(t1);
    second_.insert(t2);
  }

private:
  static bool Near(const std::multiset<double>& values, double t, double eps) {
    const auto it = values.lower_bound(t - eps);
    return it != values.end() && *it <= t + eps;
  }

  SArray<double>& params1_;
  SArray<double>& params2_;
  std::multiset<double> first_, second_;
};

// The pieces of a polyline: piece m runs from vertex m to vertex (m + 1) mod count.
struct Pieces {
  const SArray<MbCartPoint>& q;
  int count;
  int n;
  explicit Pieces(const MbPolyline& poly)
      : q(poly.pointList), count(int(poly.pointList.Count())),
        n(count < 2 ? 0 : (poly.IsClosed() ? count : count - 1)) {}
  const MbCartPoint& Start(int m) const { return q[unsigned(m)]; }
  const MbCartPoint& End(int m) const { return q[unsigned((m + 1) % count)]; }
};

bool Near(const MbCartPoint& a, const MbCartPoint& b, double ex, double ey) {
  return std::fabs(a.x - b.x) < ex && std::fabs(a.y - b.y) < ey;
}

// The box of piece m grown by margin.
MbRect PieceBox(const Pieces& p, int m, double margin) {
  const MbCartPoint &a = p.Start(m), &b = p.End(m);
  return MbRect(std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin,
                std::max(a.y, b.y) + margin);
}

bool BoxesMeet(const MbRect& a, const MbRect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// How far a result of a piece may lie outside its box: the tolerances, the widened window and the
// end snapping along the piece, and the vertex share of parallel pieces.
double PieceMargin(const Pieces& p, int m, double widened, double xEpsilon, double yEpsilon) {
  const double len = MaxAbs(MbVector(p.Start(m), p.End(m)));
  return std::max(xEpsilon, yEpsilon) +
         (Math3D::paramNear + widened + kParallelVertexShare + Math3D::paramRegion) * len;
}

// Parallel pieces g of P1 and t of P2: visit(t1, t2) for each of their vertices (in the order P1's
// start, P1's end, P2's start, P2's end; the inner ones only with touchInclude) lying on the other
// polyline. Every such vertex counts, so both ends of an overlapping stretch are found.
template <class Visit>
void ParallelVertexHits(const MbPolyline& p1, const Pieces& s1, int g, const MbPolyline& p2, const Pieces& s2,
                        int t, double xEpsilon, double yEpsilon, bool touchInclude, Visit&& visit) {
  const MbVector e1(s1.Start(g), s1.End(g)), e2(s2.Start(t), s2.End(t));
  const double delta = kParallelVertexShare * std::min(e1.Length(), e2.Length());
  const double ex = std::max(delta, xEpsilon), ey = std::max(delta, yEpsilon);
  auto on = [&](const MbCurve2D& other, const MbCartPoint& vertex, double& u) {
    u = other.PointProjection(vertex);
    MbCartPoint x;
    other.PointOn(u, x);
    return Near(x, vertex, ex, ey);
  };
  double u = 0.0;
  if ((touchInclude || g == 0) && on(p2, s1.Start(g), u)) visit(double(g), u);
  if ((touchInclude || g == s1.n - 1) && on(p2, s1.End(g), u)) visit(double(g + 1), u);
  if ((touchInclude || t == 0) && on(p1, s2.Start(t), u)) visit(u, double(t));
  if ((touchInclude || t == s2.n - 1) && on(p1, s2.End(t), u)) visit(u, double(t + 1));
}

// The straight pieces of the polyline against a conic through solve(q0, q1, u, tc), which gives
// the roots' local piece parameters u and the conic's basis parameters tc; arc (may be null) maps
// them into the reported curve.
template <class Solve>
void PolylineConic(const MbPolyline& poly, const MbCurve2D& curve2, const MbTrimmedCurve* arc,
                   SArray<double>& params1, SArray<double>& params2, double xEpsilon, double yEpsilon,
                   bool touchInclude, Solve&& solve) {
  const unsigned from = params1.Count();
  const detail::CurveRange rp(poly, xEpsilon, yEpsilon), rc(curve2, xEpsilon, yEpsilon);
  const double wp = rp.region * Widening(touchInclude);
  // The ellipse takes the polyline's region as its window; an arc its own and the polyline's
  // parameter tolerances.
  const double uEps = arc != nullptr ? GetTEpsilon(poly, xEpsilon, yEpsilon) : rp.region;
  const double cEps = arc != nullptr ? GetTEpsilon(curve2, xEpsilon, yEpsilon) : 0.0;
  auto inWindows = [&](double u, double tc) {
    if (!(-uEps < u && u < 1.0 + uEps)) return false;
    return arc == nullptr || (rc.tmin - cEps < tc && tc < rc.tmax + cEps);
  };
  const Pieces p(poly);
  AppendedPairs appended(params1, params2);
  for (int m = 0; m < p.n; ++m) {
    const MbCartPoint &q0 = p.Start(m), &q1 = p.End(m);
    double u[2] = {0.0, 0.0}, tc[2] = {0.0, 0.0};
    int n = solve(q0, q1, u, tc);
    if (n < 1 || n > 2) continue;
    for (int i = 0; i < n; ++i)
      if (arc != nullptr) arc->ParameterInto(tc[i]);
    int kept = 0;
    double ku[2] = {0.0, 0.0}, kc[2] = {0.0, 0.0};
    for (int i = n - 1; i >= 0; --i) {
      double ui = u[i];
      const double ci = tc[i];
      if (n == 2 && touchInclude) {
        MbCartPoint x;
        curve2._PointOn(ci, x);
        const bool arcOk = arc == nullptr || (rc.tmin - cEps < ci && ci < rc.tmax + cEps);
        const double ex = std::max(wp, xEpsilon), ey = std::max(wp, yEpsilon);
        if (arcOk && m == 0 && -Math3D::paramNear <= ui && ui < -wp && Near(x, q0, ex, ey)) ui = 0.0;
        if (arcOk && m == p.n - 1 && 1.0 + wp < ui && ui <= 1.0 + Math3D::paramNear && Near(x, q1, ex, ey))
          ui = 1.0;
      }
      if (!inWindows(ui, ci)) continue;
      if (n == 1 && !touchInclude) {
        // A touch stays only at a vertex or at an end of an arc; the seam of a closed conic is no end.
        const bool atVertex = std::fabs(ui) < wp || std::fabs(ui - 1.0) < wp;
        const bool atEnd =
            !rc.closed && (std::fabs(ci - rc.tmin) < rc.region || std::fabs(ci - rc.tmax) < rc.region);
        if (!atVertex && !atEnd) continue;
      }
      // Kept roots go back into their found order.
      ku[kept] = m + ui;
      kc[kept] = ci;
      ++kept;
    }
    for (int i = kept - 1; i >= 0; --i) {
      double tp = ku[i], c = kc[i];
      rp.Correct(tp);
      rc.Correct(c);
      appended.AppendNew(tp, wp, c, rc.region);
    }
  }
  FilterTouchPoints(poly, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude, from);
}

} // namespace

void IntersectPolylinePolyline(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                               SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbPolyline* p1 = dynamic_cast<const MbPolyline*>(&curve1);
  const MbPolyline* p2 = dynamic_cast<const MbPolyline*>(&curve2);
  if (p1 == nullptr || p2 == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const unsigned from = params1.Count();
  if (IsSpaceSame(*p1, *p2, xEpsilon, yEpsilon) || IsSpaceSame(*p2, *p1, xEpsilon, yEpsilon)) {
    if (touchInclude) BegEndCross(*p1, *p2, params1, params2, xEpsilon, yEpsilon, false, from);
    return;
  }
  const detail::CurveRange r1(*p1, xEpsilon, yEpsilon), r2(*p2, xEpsilon, yEpsilon);
  const double w = Widening(touchInclude);
  const double w1 = r1.region * w, w2 = r2.region * w;
  const Pieces s1(*p1), s2(*p2);
  // Each piece of P2 gets its box once; a piece of P1 is tested only against the pieces whose box
  // meets its own, and not at all when its box misses the whole of P2. Every result of a pair of
  // pieces lies within both grown boxes, so the results are those of the full double walk.
  std::vector<MbRect> boxes2(size_t(std::max(s2.n, 0)));
  MbRect all2;
  for (int t = 0; t < s2.n; ++t) {
    boxes2[size_t(t)] = PieceBox(s2, t, PieceMargin(s2, t, w2, xEpsilon, yEpsilon));
    all2.Include(boxes2[size_t(t)]);
  }
  AppendedPairs appended(params1, params2);
  auto append = [&](double t1, double t2) {
    r1.Correct(t1);
    r2.Correct(t2);
    appended.AppendNew(t1, w1, t2, w2);
  };
  for (int g = 0; g < s1.n; ++g) {
    const MbCartPoint &a0 = s1.Start(g), &a1 = s1.End(g);
    if (std::fabs(a0.x - a1.x) < Math::LengthEps && std::fabs(a0.y - a1.y) < Math::LengthEps) continue;
    const MbRect box1 = PieceBox(s1, g, PieceMargin(s1, g, w1, xEpsilon, yEpsilon));
    if (!BoxesMeet(box1, all2)) continue;
    const MbVector e1(a0, a1);
    for (int t = 0; t < s2.n; ++t) {
      if (!BoxesMeet(box1, boxes2[size_t(t)])) continue;
      const MbCartPoint &b0 = s2.Start(t), &b1 = s2.End(t);
      if (std::fabs(b0.x - b1.x) < Math::LengthEps && std::fabs(b0.y - b1.y) < Math::LengthEps) continue;
      const MbVector e2(b0, b1);
      const double cr = e1.x * e2.y - e1.y * e2.x;
      if (std::fabs(cr) <= detail::kFixedAngleRegion * MaxAbs(e1) * MaxAbs(e2)) {
        ParallelVertexHits(
            *p1, s1, g, *p2, s2, t, xEpsilon, yEpsilon, touchInclude, [&](double t1, double t2) {
              if (!(r1.tmin - w1 <= t1 && t1 <= r1.tmax + w1 && r2.tmin - w2 <= t2 && t2 <= r2.tmax + w2))
                return;
              if (t1 <= r1.tmin + w1) t1 = r1.tmin;
              if (t1 >= r1.tmax - w1) t1 = r1.tmax;
              if (t2 <= r2.tmin + w2) t2 = r2.tmin;
              if (t2 >= r2.tmax - w2) t2 = r2.tmax;
              append(t1, t2);
            });
        continue;
      }
      // The crossing of the two lines, located along each piece by its larger coordinate.
      const double along = MbVector(a0, b0).Cross(e2) / cr;
      const MbCartPoint x(a0.x + along * e1.x, a0.y + along * e1.y);
      double u = std::fabs(e1.x) > std::fabs(e1.y) ? (x.x - a0.x) / e1.x : (x.y - a0.y) / e1.y;
      double v = std::fabs(e2.x) > std::fabs(e2.y) ? (x.x - b0.x) / e2.x : (x.y - b0.y) / e2.y;
      if (touchInclude) {
        MbCartPoint y;
        const double ex1 = std::max(w1, xEpsilon), ey1 = std::max(w1, yEpsilon);
        const double ex2 = std::max(w2, xEpsilon), ey2 = std::max(w2, yEpsilon);
        if (-w2 <= v && v <= 1.0 + w2) {
          p2->_PointOn(t + v, y);
          if (g == 0 && -Math3D::paramNear <= u && u < -w1 && Near(y, a0, ex1, ey1)) u = 0.0;
          if (g == s1.n - 1 && 1.0 + w1 < u && u <= 1.0 + Math3D::paramNear && Near(y, a1, ex1, ey1)) u = 1.0;
        }
        if (-w1 <= u && u <= 1.0 + w1) {
          p1->_PointOn(g + u, y);
          if (t == 0 && -Math3D::paramNear <= v && v < -w2 && Near(y, b0, ex2, ey2)) v = 0.0;
          if (t == s2.n - 1 && 1.0 + w2 < v && v <= 1.0 + Math3D::paramNear && Near(y, b1, ex2, ey2)) v = 1.0;
        }
      }
      if (!(-w1 <= u && u <= 1.0 + w1 && -w2 <= v && v <= 1.0 + w2)) continue;
      if (u <= w1) u = 0.0;
      if (u >= 1.0 - w1) u = 1.0;
      if (v <= w2) v = 0.0;
      if (v >= 1.0 - w2) v = 1.0;
      append(g + u, t + v);
    }
  }
  FilterTouchPoints(*p1, *p2, params1, params2, xEpsilon, yEpsilon, touchInclude, from);
  FilterTouchPoints(*p2, *p1, params2, params1, xEpsilon, yEpsilon, touchInclude, from);
}

void IntersectPolylineEllipse(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                              SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbPolyline* poly = dynamic_cast<const MbPolyline*>(&curve1);
  const MbEllipse* ellipse = dynamic_cast<const MbEllipse*>(&curve2);
  if (poly == nullptr || ellipse == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  PolylineConic(*poly, *ellipse, nullptr, params1, params2, xEpsilon, yEpsilon, touchInclude,
                [&](const MbCartPoint& q0, const MbCartPoint& q1, double* u, double* tc) {
                  return SegmentEllipseParam(q0, q1, *ellipse, xEpsilon, yEpsilon, u, tc);
                });
}

void IntersectPolylineArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                          SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbPolyline* poly = dynamic_cast<const MbPolyline*>(&curve1);
  const MbArc* arc = dynamic_cast<const MbArc*>(&curve2);
  if (poly == nullptr || arc == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const MbCircle& circle = arc->GetCircle();
  PolylineConic(*poly, *arc, arc, params1, params2, xEpsilon, yEpsilon, touchInclude,
                [&](const MbCartPoint& q0, const MbCartPoint& q1, double* u, double* tc) {
                  const int n = SegmentCircleParam(q0, q1, circle.GetCentre(), circle.GetRadius(), xEpsilon,
                                                   yEpsilon, u, tc);
                  for (int i = 0; i < n && i < 2; ++i) tc[i] = detail::CircleParameter(circle, tc[i]);
                  return n;
                });
}

void IntersectPolylineEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                                 SArray<double>& params2, double xEpsilon, double yEpsilon,
                                 bool touchInclude) {
  const MbPolyline* poly = dynamic_cast<const MbPolyline*>(&curve1);
  const MbEllipseArc* arc = dynamic_cast<const MbEllipseArc*>(&curve2);
  if (poly == nullptr || arc == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  PolylineConic(*poly, *arc, arc, params1, params2, xEpsilon, yEpsilon, touchInclude,
                [&](const MbCartPoint& q0, const MbCartPoint& q1, double* u, double* tc) {
                  return SegmentEllipseParam(q0, q1, arc->GetEllipse(), xEpsilon, yEpsilon, u, tc);
                });
}

void IntersectPolylineCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                            SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbPolyline* poly = dynamic_cast<const MbPolyline*>(&curve1);
  if (poly == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const unsigned from = params1.Count();
  const detail::CurveRange rp(*poly, xEpsilon, yEpsilon), rc(curve2, xEpsilon, yEpsilon);
  const double epsP = GetTEpsilon(*poly, xEpsilon, yEpsilon);
  const double wp = rp.region * Widening(touchInclude);
  struct Sample {
    double t, step, speed;
    MbCartPoint p;
    MbVector unit;
  };
  std::vector<Sample> samples;
  detail::WalkSamples(curve2, Math3D::paramEpsilon, [&](double t, double step) {
    Sample s;
    s.t = t;
    s.step = step;
    double e = t;
    curve2.PointOn(e, s.p);
    MbVector d;
    e = t;
    curve2.FirstDer(e, d);
    s.speed = d.Length();
    s.unit = s.speed > Math3D::paramEpsilon ? MbVector(d.x / s.speed, d.y / s.speed) : MbVector();
    samples.push_back(s);
  });
  const Pieces p(*poly);
  AppendedPairs appended(params1, params2);
  for (int m = 0; m < p.n; ++m) {
    const MbCartPoint &q0 = p.Start(m), &q1 = p.End(m);
    const double len = q0.DistanceToPoint(q1);
    if (!(len > Math3D::paramEpsilon)) continue;
    const MbCartPoint mid(0.5 * (q0.x + q1.x), 0.5 * (q0.y + q1.y));
    const MbVector dir(q1.x - q0.x, q1.y - q0.y);
    const MbVector u(dir.x / len, dir.y / len), normal(-u.y, u.x);
    const MbLine line(mid, MbDirection(u.x, u.y));
    for (const Sample& s : samples) {
      if (!(s.speed > Math3D::paramEpsilon)) continue;
      const double h = normal * MbVector(mid, s.p), c = normal * s.unit;
      if (!(std::fabs(c) > detail::kFixedAngleEpsilon)) continue;
      const MbCartPoint meet(s.p.x - (h / c) * s.unit.x, s.p.y - (h / c) * s.unit.y);
      const double dt = -h / (c * s.speed);
      if (!(meet.DistanceToPoint(mid) <= kPredictionLengths * len &&
            std::fabs(dt) <= kPredictionSteps * s.step))
        continue;
      double tl = MbVector(mid, meet) * u, tc = s.t + dt;
      if (CurvesIntersectNewton(line, curve2, xEpsilon, yEpsilon, kPolylineNewtonCount, tl, tc, false,
                                false) != detail::newton_Found)
        continue;
      if (touchInclude) {
        MbCartPoint x;
        curve2._PointOn(tc, x);
        const double ex = std::max(wp, xEpsilon), ey = std::max(wp, yEpsilon);
        if (m == 0 && (-Math3D::paramNear - 0.5) * len <= tl && tl < (-Math3D::paramEpsilon - 0.5) * len &&
            Near(x, q0, ex, ey))
          tl = -0.5 * len;
        if (m == p.n - 1 && (Math3D::paramEpsilon + 0.5) * len < tl &&
            tl <= (Math3D::paramNear + 0.5) * len && Near(x, q1, ex, ey))
          tl = 0.5 * len;
      }
      if (!((-epsP - 0.5) * len < tl && tl < (epsP + 0.5) * len)) continue;
      double tp = m + 0.5 + tl / len;
      rp.Correct(tp);
      rc.Correct(tc);
      appended.AppendNew(tp, rp.region, tc, rc.region);
    }
  }
  FilterTouchPoints(*poly, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude, from);
}
