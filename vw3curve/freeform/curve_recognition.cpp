// Curve-building functions: recognition, flat curves and approximation.
#include "vw3curve/freeform/curve_recognition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/nurbs/band_solvers.h"
#include "core/nurbs/evaluation.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// Chains of trimmed and reparametrised curves deeper than this are not followed (a cycle).
constexpr int kMaxBasisDepth = 1000;
// The smallest arc the recognition accepts, in radians.
constexpr double kMinArcAngle = 0.1;
// Pivot limits of the least-squares solves: 2^-52 (open band) and 2^-23 (closed).
constexpr double kBandPivot = 2.220446049250313e-16;
constexpr double kCyclicPivot = 1.1920928955078125e-07;
// The weight of the end points of an open chain in the least squares: they are all but interpolated.
constexpr double kEndWeight = 1e12;
// Orders the approximation accepts; others are taken as 2.
constexpr int kMaxApproxOrder = 20;

// The operator | is the vector product and * the scalar one, so the length is |a||b| times the
// sine of the angle between them, and zero for parallel vectors.
double Cross(const MbVector3D& a, const MbVector3D& b, double& len) {
  const MbVector3D c = a | b;
  len = std::sqrt(c * c);
  return len;
}

// The circle through three points: false when they are collinear or the circle is out of bounds.
bool Circle3(const MbCartPoint& p1, const MbCartPoint& p2, const MbCartPoint& p3, MbCartPoint& centre,
             double& r) {
  const double ax = p2.x - p1.x, ay = p2.y - p1.y, bx = p3.x - p1.x, by = p3.y - p1.y;
  // D is twice the signed area of the triangle, hence zero for collinear points.
  const double D = ax * by - ay * bx;
  if (!(std::fabs(D) >= Math3D::determinantMin)) return false;
  // Cramer's rule on the two perpendicular bisectors gives N / D as twice the centre's y. For
  // (1,0), (0,1), (-1,0), D is 2 and N is -2 + 2 = 0, so the centre is at y = 0.
  const double N = (p3.x - p2.x) * ax * bx + (p3.y + p1.y) * by * ax - (p2.y + p1.y) * ay * bx;
  if (!(std::fabs(N) <= Math3D::determinantMax)) return false;
  const double cy2 = N / D;
  if (std::fabs(ax) < Math3D::determinantMin && std::fabs(bx) < Math3D::determinantMin) return false;
  double cx2;
  // Either bisector gives the centre's x; the one with the larger x difference is used, so that
  // the divisor is not the near-zero one of a vertical pair.
  if (std::fabs(bx) >= std::fabs(ax))
    cx2 = by / bx * ((p3.y + p1.y) - cy2) + (p3.x + p1.x);
  else
    cx2 = ay / ax * ((p2.y + p1.y) - cy2) + (p2.x + p1.x);
  centre = MbCartPoint(cx2 / 2.0, cy2 / 2.0);
  r = std::hypot(p1.x - centre.x, p1.y - centre.y);
  return std::isfinite(r) && r >= Math3D::paramEpsilon && r <= Math::maxRadius;
}

// The angle of a point of the circle about centre of radius r, in [0, 2 pi).
double CircleAngle(const MbCartPoint& p, const MbCartPoint& centre, double r) {
  const double dx = p.x - centre.x, dy = p.y - centre.y, c = dx / r;
  // Rounding can push c just past 1 or -1, where acos gives NaN, so those cases are set directly.
  // As acos covers only the upper half, points below the centre are mirrored: (0,-1) on the unit
  // circle gives pi/2, then 3pi/2.
  double a = c > 1.0 ? 0.0 : (c < -1.0 ? Math::PI : std::acos(c));
  if (dy < 0.0) a = Math::PI2 - a;
  return a;
}

} // namespace

// Takes points as row vectors, with the translation in row 3 of m, and drops the z result. The
// index range is cut to the list, and the images are appended to points2D, which is not emptied
// first.
void Transform3DTo2D(int first, int last, const SArray<MbCartPoint3D>& points, const MbMatrix3D& m,
                     SArray<MbCartPoint>& points2D) {
  first = std::max(first, 0);
  last = std::min(last, int(points.Count()) - 1);
  for (int i = first; i <= last; ++i) {
    const MbCartPoint3D& p = points[unsigned(i)];
    points2D.Add(MbCartPoint(p.x * m.El(0, 0) + p.y * m.El(1, 0) + p.z * m.El(2, 0) + m.El(3, 0),
                             p.x * m.El(0, 1) + p.y * m.El(1, 1) + p.z * m.El(2, 1) + m.El(3, 1)));
  }
}

bool IsPointOnLine(const SArray<MbCartPoint3D>& points) {
  const int n = int(points.Count());
  if (n < 2) return false;
  if (n == 2) return true;
  const MbVector3D v = points[unsigned(n - 1)] - points[0];
  const double L2 = v * v;
  // A chain that returns to its start has no chord to measure against and is refused.
  if (!(std::sqrt(L2) >= Math3D::constParamEpsilon)) return false;
  for (int i = 1; i < n; ++i) {
    double len = 0.0;
    // The cross product divided by |v| is the step's sideways part, so this bounds that part by a
    // fraction of the chord length. Steps that run backwards along the line pass as well.
    if (!(Cross(v, points[unsigned(i)] - points[unsigned(i - 1)], len) <= Math3D::constParamEpsilon * L2))
      return false;
  }
  return true;
}

bool IsPointOnLine(const SArray<MbCartPoint>& points, const SArray<double>& params, double relTol,
                   double absTol) {
  const int n = int(points.Count());
  if (n < 2 || int(params.Count()) != n) return false;
  if (n == 2) return true;
  // With the parameter as third coordinate, a straight chain also means that position is linear in
  // the parameter. Points (0,0), (1,0), (4,0) pass with parameters 0, 1, 4, but with 0, 1, 2 the
  // first cross product has length 2.
  auto lift = [&](int i) {
    return MbVector3D(points[unsigned(i)].x, points[unsigned(i)].y, params[unsigned(i)]);
  };
  const MbVector3D v = lift(n - 1) - lift(0);
  const double L2 = v * v;
  if (!(std::sqrt(L2) >= Math3D::constParamEpsilon)) return false;
  const double tol = std::max(relTol * L2, absTol);
  for (int i = 1; i < n; ++i) {
    double len = 0.0;
    if (!(Cross(v, lift(i) - lift(i - 1), len) <= tol)) return false;
  }
  return true;
}

// Measures the diagonal of the bounding box, so a slow drift over many close points still counts
// as spread. Fewer than two points are confluent.
bool IsPointConfluent(const SArray<MbCartPoint3D>& points) {
  if (points.Count() < 2) return true;
  MbCartPoint3D lo = points[0], hi = points[0];
  for (const MbCartPoint3D& p : points) {
    lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  const MbVector3D d = hi - lo;
  return std::sqrt(d * d) < Math3D::paramRegion;
}

// Fits the circle to the first, middle and last points, then checks the points between for
// distance and a steady turning direction. A closed chain must not repeat its first point at the
// end, as the three points would then fix no circle. The caller owns the result.
MbCurve2D* CreateCircle2D(const SArray<MbCartPoint>& points, bool closed) {
  const int n = int(points.Count());
  if (n < 3) return nullptr;
  MbCartPoint c;
  double r = 0.0;
  if (!Circle3(points[0], points[unsigned(n / 2)], points[unsigned(n - 1)], c, r)) return nullptr;
  if (r < Math3D::paramEpsilon || r > Math3D::lengthMax) return nullptr;
  double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const MbCartPoint& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const double size = (x1 - x0) + (y1 - y0);
  // A chain tiny beside its radius is nearly straight and its fitted circle unreliable, so it is
  // refused. The tolerance below scales with the chain's size, not the radius.
  if (!(size >= Math3D::paramRegion * r)) return nullptr;
  const double tol = Math3D::paramRegion * size;
  int sense = 0;
  MbCartPoint last = points[0];
  for (int i = 1; i <= n - 2; ++i) {
    const MbCartPoint& p = points[unsigned(i)];
    if (!(std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r) <= tol)) return nullptr;
    // Steps below the tolerance have no dependable direction. They leave last where it was, so
    // several small steps add up until one can be judged.
    if (std::fabs(p.x - last.x) >= tol || std::fabs(p.y - last.y) >= tol) {
      const double cr = (p.x - c.x) * (p.y - last.y) - (p.y - c.y) * (p.x - last.x);
      const int s = cr > 0.0 ? 1 : -1;
      if (sense == 0) sense = s;
      if (s != sense) return nullptr;
      last = p;
    }
  }
  if (sense == 0) return nullptr;
  if (closed) return new MbCircle(c, r);
  const double a0 = CircleAngle(points[0], c, r), a1 = CircleAngle(points[unsigned(n - 1)], c, r);
  // A clockwise chain has its ends swapped, since the arc is always built with sense 1: points at
  // 90, 45 and 0 degrees give the range 0 to 90.
  MbCartPoint range = sense > 0 ? MbCartPoint(a0, a1) : MbCartPoint(a1, a0);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(0.0, Math::PI2, true, range, whole, seam)) return nullptr;
  if (whole) return new MbCircle(c, r);
  double extent = range.y - range.x;
  // A range across the zero angle ends below its start: 350 to 10 degrees gives -340, and a full
  // turn makes it 20.
  if (extent <= 0.0) extent += Math::PI2;
  if (extent < kMinArcAngle) return nullptr;
  return new MbArc(c, r, range.x, range.y, 1);
}

// Recognises a single rational quadratic piece as an arc. Equal legs make the angle between leg
// and chord half the sweep. For (1,0), (1,1), (0,1), cosA is 1 / sqrt(2), so the sweep is a
// quarter turn.
MbCurve2D* CreateCircle2D(const MbNurbs3D& nurbs, const MbPlacement3D& place) {
  if (nurbs.order != 3 || nurbs.pointList.Count() != 3 || nurbs.weights.Count() != 3) return nullptr;
  const MbCartPoint3D &P0 = nurbs.pointList[0], &P1 = nurbs.pointList[1], &P2 = nurbs.pointList[2];
  const MbVector3D e = P1 - P0, g = P2 - P1;
  const double le = std::sqrt(e * e), lg = std::sqrt(g * g);
  if (!(le >= Math3D::lengthEpsilon)) return nullptr;
  // The leg tolerance is absolute up to length one and relative beyond it.
  const double legTol = Math3D::lengthEpsilon * (le > 1.0 ? le : 1.0);
  if (!(std::fabs(le - lg) <= legTol)) return nullptr;
  const MbVector3D u = e / le, chord = P2 - P0;
  const double uc = u * chord, lc = std::sqrt(chord * chord);
  if (uc < 0.0 || !(lc > 0.0)) return nullptr;
  const double cosA = uc / lc;
  const double s2 = cosA >= 1.0 ? 0.0 : 1.0 - cosA * cosA;
  const MbMatrix3D into = place.GetMatrixInto();
  // The three points are practically in line, so the segment between the ends is returned; going
  // on would divide by a vanishing s2 below.
  if (s2 < Math3D::angleEpsilon * Math3D::angleEpsilon) {
    SArray<MbCartPoint3D> ends;
    ends.Add(P0);
    ends.Add(P2);
    SArray<MbCartPoint> flat;
    Transform3DTo2D(0, 1, ends, into, flat);
    return new MbLineSegment(flat[0], flat[1]);
  }
  // a circular arc needs the middle weight of one: a plain parabola has the same points
  const double w0 = nurbs.weights[0], w1 = nurbs.weights[1], w2 = nurbs.weights[2];
  // Both end weights must be positive for the root. The ratio w1 / sqrt(w0 * w2) is compared
  // because it fixes the shape whatever the scale of the weights; the quarter turn needs about
  // 0.7071.
  if (!(w0 > 0.0 && w2 > 0.0)) return nullptr;
  if (!(std::fabs(w1 / std::sqrt(w0 * w2) - cosA) <= Math3D::paramRegion)) return nullptr;
  // The part of the chord square to the first leg points at the centre and is 2 r s2 long, so this
  // factor leaves a vector of length r. In the quarter turn it is (-1,0), which takes (1,0) to the
  // origin.
  const MbVector3D w = (chord - u * uc) * (0.5 / s2);
  const double radius = std::sqrt(w * w);
  const MbCartPoint3D centre = P0 + w;
  MbArc3D arc(MbPlacement3D(centre, P0, P2, false), radius, 2.0 * std::acos(std::min(cosA, 1.0)));
  return arc.GetMap(place, 0.0, nullptr);
}

MbCurve2D* CreateCircle2D(const MbBezier& bezier) {
  SArray<MbCartPoint> nodes;
  // Points 1, 4, 7 and so on are taken as the nodes and those between are skipped, so nine points
  // give the three nodes the circle test needs at least.
  for (unsigned i = 1; i < bezier.pointList.Count(); i += 3) nodes.Add(bezier.pointList[i]);
  return CreateCircle2D(nodes, bezier.closed);
}

// Follows basis curves through the trimmed and reparametrised wrappers and compares the type found
// at the end. The pointer refers to a curve held by the argument, so it must not be deleted or
// outlive it, and the wrappers' trims and parameters are not carried over.
const MbCurve2D* GetCurveType(const MbCurve2D& curve, unsigned int type) {
  const MbCurve2D* c = &curve;
  for (int depth = 0; depth < kMaxBasisDepth && (c->IsA() == mt_TrimmedCurve || c->IsA() == mt_ReparamCurve);
       ++depth) {
    const MbCurve2D* b = &c->GetBasisCurve();
    if (b == c) break;
    c = b;
  }
  return unsigned(c->IsA()) == type ? c : nullptr;
}

const MbCurve3D* GetCurveType(const MbCurve3D& curve, unsigned int type) {
  MbCurve3D* c = const_cast<MbCurve3D*>(&curve); // GetBasisCurve only reads
  for (int depth = 0;
       depth < kMaxBasisDepth && (c->IsA() == gt_TrimmedCurve3D || c->IsA() == gt_ReparamCurve3D); ++depth) {
    MbCurve3D* b = &c->GetBasisCurve();
    if (b == c) break;
    c = b;
  }
  return unsigned(c->IsA()) == type ? c : nullptr;
}

// Each path returns null or one object the caller owns; a replaced map is deleted here.
MbCurve2D* GetFlatCurve(const MbCurve3D& curve, const MbPlacement3D& place) {
  MbCurve2D* m = curve.GetMap(place, Math3D::deviateSag, nullptr);
  if (m == nullptr) return nullptr;
  if (m->IsA() == mt_LineSegment) {
    const MbLineSegment* seg = static_cast<const MbLineSegment*>(m);
    MbCurve2D* line = new MbLineSeg(seg->GetPoint1(), seg->GetPoint2());
    delete m;
    return line;
  }
  if (m->IsA() == mt_OffsetExtendedCurve) {
    MbNurbs* nurbs = new MbNurbs();
    // The offset curve is exchanged for its NURBS form, asked for with approx false; a failed or
    // degenerate conversion gives null.
    const bool ok = m->Nurbs(*nurbs, false);
    delete m;
    if (!ok || nurbs->IsDegenerate()) {
      delete nurbs;
      return nullptr;
    }
    return nurbs;
  }
  return m;
}

// Shortens the caller's own point list while dropping points whose parameters lie too close. The
// caller owns the spline.
MbCubicSpline* CreateSpline(SArray<MbCartPoint>& points, double t1, double t2) {
  if (points.Count() < 2) return nullptr;
  SArray<double> params;
  CreateChordParam(points, params, false);
  // After a removal j stays, because the next point has moved into its place: 0, 1, 1, 2 becomes
  // 0, 1, 2 and the new pair is tested.
  for (unsigned j = 1; j < params.Count() && params.Count() == points.Count();) {
    if (!(params[j] - params[j - 1] < Math3D::paramEpsilon)) {
      ++j;
      continue;
    }
    unsigned at = j;
    // The last point is kept and its neighbour dropped instead, so the spline still reaches the
    // end. If only the two ends are left, neither goes and Init decides.
    if (j + 1 == params.Count()) {
      if (j - 1 == 0) break;
      at = j - 1;
    }
    params.RemoveInd(at);
    points.RemoveInd(at);
  }
  // Limits are set after the thinning, so the gap test does not depend on t1 and t2.
  SetLimitParam(params, t1, t2);
  MbCubicSpline* spline = new MbCubicSpline();
  if (!spline->Init(points, params, false)) {
    delete spline;
    return nullptr;
  }
  return spline;
}

// Tries growing numbers of spans and stops at the first least-squares fit within tol. If none is,
// the last fit built is returned, so true does not mean that tol was met. On false nurbs is
// untouched.
bool CreateApproximateNurbs3D(SArray<MbCartPoint3D>& points, double tol, int order, MbNurbs3D& nurbs) {
  if (order < 2 || order > kMaxApproxOrder) order = 2;
  const int n = int(points.Count());
  if (n < 2 || !std::isfinite(tol)) return false;
  const bool closed = points[0] == points[unsigned(n - 1)];
  // chord-length parameters on [0, 1]
  std::vector<double> u(static_cast<size_t>(n), 0.0);
  for (int i = 1; i < n; ++i) {
    const MbVector3D d = points[unsigned(i)] - points[unsigned(i - 1)];
    u[size_t(i)] = u[size_t(i - 1)] + std::sqrt(d * d);
  }
  const double total = u[size_t(n - 1)];
  if (!(total > 0.0) || !std::isfinite(total)) return false;
  for (double& x : u) x /= total;
  std::vector<double> w(static_cast<size_t>(n), 0.0);
  // An inner point weighs half the parameter distance between its neighbours, so that densely
  // sampled stretches do not dominate.
  for (int i = 1; i + 1 < n; ++i) w[size_t(i)] = (u[size_t(i + 1)] - u[size_t(i - 1)]) / 2.0;
  w[0] = closed ? u[1] - u[0] : kEndWeight;
  w[size_t(n - 1)] = closed ? u[size_t(n - 1)] - u[size_t(n - 2)] : kEndWeight;

  const int p = order, k = order - 1;
  MbNurbs3D fit;
  bool built = false;
  for (int s = n / 4 + 1; s <= n - order; ++s) {
    // For order 4 and three spans an open curve has 6 control points and 10 knots. A closed one
    // has as many control points as spans, and fewer than the order would make one span use a
    // point twice.
    const int cpCount = closed ? s : s + order - 1, kc = s + 2 * order - 1;
    if (closed && s < order) continue;
    std::vector<double> kn(static_cast<size_t>(kc), 0.0);
    kn[size_t(p - 1)] = u[0];
    kn[size_t(s + p - 1)] = u[size_t(n - 1)];
    for (int j = 1; j < s; ++j) {
      // Knots are spread evenly over the point indices, not the parameters, so spans hold similar
      // numbers of points. With n = 10 and s = 4 the first falls at index 2.25, a quarter of the
      // way from u[2] to u[3].
      const double x = double(j) * double(n - 1) / double(s);
      const int i0 = std::min(int(std::floor(x)), n - 2);
      kn[size_t(p - 1 + j)] = u[size_t(i0)] + (x - i0) * (u[size_t(i0 + 1)] - u[size_t(i0)]);
    }
    for (int j = 1; j <= p - 1; ++j) {
      // Closed curves continue the knot spacing periodically past both ends, while open ones
      // repeat the end values so that the curve starts and ends at its outer control points.
      if (closed) {
        kn[size_t(p - 1 - j)] = kn[size_t(p - 1)] - (kn[size_t(s + p - 1)] - kn[size_t(s + p - 1 - j)]);
        kn[size_t(s + p - 1 + j)] = kn[size_t(p - 1 + j)] - kn[size_t(p - 1)] + kn[size_t(s + p - 1)];
      } else {
        kn[size_t(p - 1 - j)] = u[0];
        kn[size_t(s + p - 1 + j)] = u[size_t(n - 1)];
      }
    }
    // the weighted normal equations, banded (open) or cyclic banded (closed)
    std::vector<double> low;
    nurbs_alg::CyclicBandMatrix cyc(closed ? cpCount : 1, closed ? k : 0);
    if (!closed) low.assign(size_t(cpCount) * size_t(k + 1), 0.0);
    std::vector<MbCartPoint3D> rhs(static_cast<size_t>(cpCount), MbCartPoint3D(0.0, 0.0, 0.0));
    for (int i = 0; i < n; ++i) {
      const double t = u[size_t(i)];
      // The limit keeps the last parameter, which equals the end knot, in the last real span.
      int span = p - 1;
      while (span + 1 <= kc - p - 1 && kn[size_t(span + 1)] <= t) ++span;
      double ders[1][nurbs_alg::kMaxOrder];
      nurbs_alg::BasisDerivs(kn.data(), p, span, t, 0, ders);
      for (int a = 0; a < p; ++a) {
        // The remainder wraps indices only for closed curves; an open curve's highest index is
        // cpCount - 1.
        const int ia = (span - p + 1 + a) % cpCount;
        const double c = ders[0][a] * w[size_t(i)];
        if (c == 0.0) continue;
        const MbCartPoint3D& q = points[unsigned(i)];
        MbCartPoint3D& r = rhs[size_t(ia)];
        r.Init(r.x + c * q.x, r.y + c * q.y, r.z + c * q.z);
        for (int b = 0; b < p; ++b) {
          const int ib = (span - p + 1 + b) % cpCount;
          if (closed)
            cyc.Add(ia, ib, c * ders[0][b]);
          else if (ib <= ia)
            low[size_t(ia) * size_t(k + 1) + size_t(ia - ib)] += c * ders[0][b];
        }
      }
    }
    std::vector<MbCartPoint3D> x;
    bool solved;
    if (closed) {
      solved = nurbs_alg::SolveCyclicBand(cyc, rhs, x, kCyclicPivot);
    } else {
      solved = nurbs_alg::SolveSymmetricBand(cpCount, k, low, rhs, kBandPivot);
      x.swap(rhs);
    }
    // A system that cannot be solved only rules out this span count.
    if (!solved) continue;
    std::vector<double> coords(3 * size_t(cpCount));
    for (int i = 0; i < cpCount; ++i) {
      // Init gets the coordinates grouped by axis: with 6 control points, x fills 0 to 5, y 6 to
      // 11 and z 12 to 17.
      coords[size_t(i)] = x[size_t(i)].x;
      coords[size_t(cpCount + i)] = x[size_t(i)].y;
      coords[size_t(2 * cpCount + i)] = x[size_t(i)].z;
    }
    MbNurbs3D trial;
    if (!trial.Init(p, closed, coords.data(), kn.data(), cpCount, kc)) continue;
    fit.Init(trial);
    built = true;
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
      double t = u[size_t(i)];
      MbCartPoint3D c;
      trial.PointOn(t, c);
      const MbVector3D d = c - points[unsigned(i)];
      // The error is taken at each point's own parameter, so it is at least the true distance to
      // the curve. Squares are compared to save the roots.
      worst = std::max(worst, d * d);
    }
    if (worst <= tol * tol) break;
  }
  if (!built) return false;
  nurbs.Init(fit);
  nurbs.Refresh();
  return true;
}
