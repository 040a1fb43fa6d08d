// The queries on a face's border in the parameter plane of its surface: the signed distance to the
// border with the nearest edge and the inward direction there, the nearest curve edge, and a point
// inside the face.
#include <cmath>
#include <memory>
#include <vector>
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_projection.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/detail/edge_image.h"
#include "vw3topo/topology/face.h"

namespace {

// Compared with IsA() of an edge's 3D curve before the static_cast in Distance, so it must match
// the type code of MbSurfaceIntersectionCurve.
constexpr int kSurfaceIntersectionCurve = 37;
constexpr int kPolyline2D = 12;
// The starting best distance, larger than any real one. With no usable edge it survives to the
// result, positive or negative; without a surface the result is -kNone.
constexpr double kNone = 1e300;
// Margin in parameter units around the surface's rectangle; a point must lie further out than this
// to count as outside.
constexpr double kWiden = 0.005;
constexpr double kRefineBand = 0.05;
// Below this cosine between the surface's two derivative directions they are taken as
// perpendicular, which avoids the division by g.
constexpr double kSkew = 1.2566370614359173e-6;

// One oriented edge of a loop seen in the face's parameter plane.
struct Use {
  // Borrowed from the edge or from a Border's images, never released through Use. Null with e set
  // means that the edge exists but has no 2D curve on the face.
  const MbCurve2D* c = nullptr;
  int k = 1; // +1: the loop runs along the curve's parameter
  const MbCurveEdge* e = nullptr;
};

Use UseOf(const MbFace& face, const MbLoop& loop, int j) {
  Use u;
  const MbOrientedEdge* oe = loop.GetOrientedEdge(j);
  if (oe == nullptr || oe->GetCurveEdge() == nullptr) return u;
  u.e = oe->GetCurveEdge();
  u.c = u.e->ChooseCurve(&face, oe->GetOrientation());
  // Two reversals cancel: sense and orientation both false give +1, and only a disagreement gives
  // -1.
  u.k = u.e->GetSense() == oe->GetOrientation() ? 1 : -1;
  return u;
}

// Very short curves are left out as well as missing ones, since they give no dependable direction
// for a normal.
bool Usable(const Use& u) { return u.c != nullptr && !(u.c->GetMetricLength() < Math3D::paramRegion); }

// The inward normal of the border: the unit normal (-n.y, n.x) of the derivative, turned so that it
// points into the face.
MbVector InwardNormal(const MbCurve2D& c, double s, int k, bool faceSense) {
  MbVector d;
  c.FirstDer(s, d);
  const double len = std::hypot(d.x, d.y);
  MbVector n = len > 0.0 ? MbVector(-d.y / len, d.x / len) : MbVector(0.0, 0.0);
  // With derivative (2, 0) the normal starts as (0, 1). For faceSense true it stays so when k is 1
  // and becomes (0, -1) when k is -1. A zero derivative gives a zero normal, which callers must
  // tolerate.
  if ((k < 0) == faceSense) n = MbVector(-n.x, -n.y);
  return n;
}

// The oriented edges of a face's loops as its border takes them. An edge whose curve gives no 2D
// curve of its own on the face (a curve that is no intersection curve: the edges of faces on bare
// surfaces) counts through the image of its curve on the face's surface, followed across periods
// along its loop on a closed surface; the images are made only for such faces and held for one
// query.
class Border {
public:
  explicit Border(const MbFace& f) : face(f) {
    bool missing = false;
    // A first pass only looks for an edge without a 2D curve. If there is none, first and images
    // stay empty and Get returns what UseOf finds.
    for (unsigned i = 0; i < face.GetLoopsCount() && !missing; ++i)
      if (const MbLoop* loop = face.GetLoop(static_cast<int>(i)))
        for (int j = 0; j < static_cast<int>(loop->GetEdgesCount()) && !missing; ++j) {
          const Use u = UseOf(face, *loop, j);
          missing = u.c == nullptr && u.e != nullptr;
        }
    if (!missing || face.GetSurface() == nullptr) return;
    const MbSurface& surface = *face.GetSurface();
    for (unsigned i = 0; i < face.GetLoopsCount(); ++i) {
      // Pushed before the null check so that first stays indexed by loop number. For loops of 4
      // and 3 edges first is {0, 4}, and edge 2 of loop 1 is images[6].
      first.push_back(images.size());
      const MbLoop* loop = face.GetLoop(static_cast<int>(i));
      if (loop == nullptr) continue;
      // Tells whether end holds the end point of the preceding edge; it is false at the loop's
      // start and after an edge that got no curve.
      bool standing = false;
      MbCartPoint end;
      for (int j = 0; j < static_cast<int>(loop->GetEdgesCount()); ++j) {
        Use u = UseOf(face, *loop, j);
        MbCurve2D* image = nullptr;
        if (u.c == nullptr && u.e != nullptr) {
          image = detail::EdgeImage(*u.e, surface, face.IsSameSense(), u.k > 0);
          if (image != nullptr) {
            // The reference taken here is given back by the destructor, so an image lives exactly
            // as long as the Border and a Use must not outlast it.
            image->AddRef();
            // Must come before end is updated below: the image is placed against the point where
            // the preceding edge stopped.
            if (standing) detail::FollowAcrossPeriods(surface.GetSurface(), end, *image, u.k > 0);
            u.c = image;
          }
        }
        // Pushed for every edge, null included, because Get finds an image by its position alone.
        images.push_back(image);
        standing = u.c != nullptr;
        // The end in the loop's direction: limit point 2 when the loop runs along the curve, 1
        // when it runs against it.
        if (standing) u.c->GetLimitPoint(u.k > 0 ? 2 : 1, end);
      }
    }
  }
  // A copy would hold the same pointers and release them a second time.
  Border(const Border&) = delete;
  Border& operator=(const Border&) = delete;
  ~Border() {
    for (MbCurve2D* c : images)
      if (c != nullptr) c->Release();
  }

  Use Get(unsigned i, const MbLoop& loop, int j) const {
    Use u = UseOf(face, loop, j);
    // The edge's own curve takes precedence; the image only fills a gap. The size check covers the
    // case where no images were made.
    if (u.c == nullptr && i < first.size()) u.c = images[first[i] + static_cast<size_t>(j)];
    return u;
  }
  // Every oriented edge of every loop has its 2D curve.
  bool Complete() const {
    for (unsigned i = 0; i < face.GetLoopsCount(); ++i) {
      const MbLoop* loop = face.GetLoop(static_cast<int>(i));
      if (loop == nullptr) return false;
      for (int j = 0; j < static_cast<int>(loop->GetEdgesCount()); ++j)
        if (Get(i, *loop, j).c == nullptr) return false;
    }
    return true;
  }

private:
  // Only referred to, so the face must outlive the Border and keep its loops unchanged meanwhile.
  const MbFace& face;
  std::vector<size_t> first;      // position of each loop's first use in images
  std::vector<MbCurve2D*> images; // held; null where the edge's own 2D curve stands
};

// Newton's method on half the squared parameter-plane distance from uv to the half of x (side one
// or two) on s, from tau. 1 with tau, q and the tangent; 0 when the budget runs out; -1 on a
// failure, a non-finite step or residual included (the caller keeps the point it had).
int Refine(const MbSurfaceIntersectionCurve& x, bool sideOne, const MbSurface& s, const MbCartPoint& uv,
           double rmin, double& tau, MbCartPoint& q, MbVector& tangent) {
  const double dMax = 0.1 * (x.GetTMax() - x.GetTMin());
  const double eps = x.GetTEpsilon(tau);
  const double dBig = eps * 1000.0 * 10.0;
  int budget = 16;
  double du = 0.0, dv = 0.0, gx = 0.0, gy = 0.0;
  for (int i = 0; i <= budget; ++i) {
    MbCartPoint q1, q2;
    if (!std::isfinite(tau) || !x.PointOn(tau, q1, q2)) return -1;
    q = sideOne ? q1 : q2;
    MbVector3D d1, d2, su, sv, nn;
    x._FirstDer(tau, d1);
    x._SecondDer(tau, d2);
    s._DeriveU(q.x, q.y, su);
    s._DeriveV(q.x, q.y, sv);
    s._Normal(q.x, q.y, nn);
    // Drops the part of the second derivative along the surface normal, because only the
    // tangential part can be expressed through the two parameter directions.
    d2 = d2 - nn * (d2 * nn);
    const double lu = su.Length(), lv = sv.Length();
    MbVector3D eu = lu != 0.0 ? su * (1.0 / lu) : su;
    MbVector3D ev = lv != 0.0 ? sv * (1.0 / lv) : sv;
    const double b = eu * ev, g = 1.0 - b * b;
    double ddu, ddv;
    // The directions may be skew, so plain projections would count their shared part twice. With b
    // = 0.5, d1*eu = 1 and d1*ev = 0.5, g is 0.75 and the result is du = 1, dv = 0: d1 lies along
    // eu alone.
    if (std::fabs(b) > kSkew && g > kSkew) {
      du = (d1 * eu - (d1 * ev) * b) / g;
      dv = (d1 * ev - (d1 * eu) * b) / g;
      ddu = (d2 * eu - (d2 * ev) * b) / g;
      ddv = (d2 * ev - (d2 * eu) * b) / g;
    } else {
      du = d1 * eu;
      dv = d1 * ev;
      ddu = d2 * eu;
      ddv = d2 * ev;
    }
    // Turns components along unit vectors into rates of the surface parameters. A derivative of
    // almost no length is left undivided to keep the rates from blowing up.
    if (lu > 1e-7) {
      du /= lu;
      ddu /= lu;
    }
    if (lv > 1e-7) {
      dv /= lv;
      ddv /= lv;
    }
    gx = q.x - uv.x;
    gy = q.y - uv.y;
    // f1 and f2 are the first and second derivatives of half the squared distance, so the Newton
    // step is f1 / f2.
    const double f1 = gx * du + gy * dv;
    const double f2 = gx * ddu + gy * ddv + du * du + dv * dv;
    if (!std::isfinite(f1) || !std::isfinite(f2)) return -1;
    // Stops on a step that is too long. The limit is 1000 * dMax / (i + 1), that is 100 times the
    // parameter range at first and 10 times at i = 9.
    if (f2 == 0.0 || !(std::fabs(f1) < (std::fabs(1000.0 * f2) / (i + 1)) * dMax)) break;
    const double delta = f1 / f2;
    // The last tiny step is not applied, so q and the tangent still belong to the returned tau.
    if (std::fabs(delta) < eps) {
      tangent = MbVector(du, dv);
      return 1;
    }
    // Near the end of the budget, a step already below dBig earns more passes: at i = 14 the
    // budget goes from 16 to 32, and it cannot double again.
    if (i + 2 >= budget && std::fabs(delta) < dBig && budget < 32) budget *= 2;
    tau -= delta;
    // tau has moved on here while q has not, so the two do not match; the caller uses them only on
    // 1.
    if (i == budget) return 0;
  }
  // Reached only through the break above. The point still counts when its distance r is below rmin
  // or eps scaled by the tangent length, which is taken as at least 1.
  const double l = std::max(std::hypot(du, dv), 1.0);
  const double r = std::hypot(gx, gy);
  if (l * rmin > r || l * eps > r) {
    tangent = MbVector(du, dv);
    return 1;
  }
  return -1;
}

} // namespace

namespace {

// Walks all usable edges and keeps the best one in the output arguments. If no edge is taken,
// loopIndex and edgeIndex stay -1 and dir and t are left unwritten. vertexSide is 1 at the use's
// end in loop direction, -1 at its start and 0 between.
double Distance(const MbFace& face, const Border& border, const MbCartPoint& uv, MbVector& dir,
                int& loopIndex, int& edgeIndex, int& vertexSide, double& t, double& tol) {
  double best = kNone, bestCos = 0.0;
  loopIndex = -1;
  edgeIndex = -1;
  vertexSide = 0;
  if (face.GetSurface() == nullptr) {
    tol = 0.0;
    return -kNone;
  }
  const double ru = face.GetSurface()->GetURegion(), rv = face.GetSurface()->GetVRegion();
  const double rmin = std::min(ru, rv);
  tol = std::max(ru, rv);
  // A non-finite point is outside every rectangle.
  const bool outside =
      !(uv.x >= face.GetSurface()->GetUMin() - kWiden && uv.x <= face.GetSurface()->GetUMax() + kWiden &&
        uv.y >= face.GetSurface()->GetVMin() - kWiden && uv.y <= face.GetSurface()->GetVMax() + kWiden);
  for (unsigned i = 0; i < face.GetLoopsCount(); ++i) {
    const MbLoop* loop = face.GetLoop(static_cast<int>(i));
    if (loop == nullptr) continue;
    const int n = static_cast<int>(loop->GetEdgesCount());
    for (int j = 0; j < n; ++j) {
      const Use use = border.Get(i, *loop, j);
      if (!Usable(use)) continue;
      const MbCurve2D& c = *use.c;
      const int k = use.k;
      const double tmin = c.GetTMin(), tmax = c.GetTMax();
      double s = c.PointProjection(uv);
      double e = GetDistanceEpsilon(c, s);
      int side = 0;
      MbCartPoint f;
      c.PointOn(s, f);
      MbVector nrm = InwardNormal(c, s, k, face.IsSameSense());
      double d = std::hypot(f.x - uv.x, f.y - uv.y);
      const MbCurve3D* curve = use.e->GetCurve();
      // Refinement is tried only for a point close to the border but not on it, and only when the
      // offset is within about 26 degrees of the normal (cosine above 0.9), so a projection
      // stopped at a curve's end is mostly passed over.
      if (rmin < d && d < kRefineBand && curve != nullptr && curve->IsA() == kSurfaceIntersectionCurve &&
          static_cast<const MbSurfaceIntersectionCurve*>(curve)->GetBuildType() == 1 &&
          std::fabs(((uv.x - f.x) * nrm.x + (uv.y - f.y) * nrm.y) / d) > 0.9) {
        const auto* x = static_cast<const MbSurfaceIntersectionCurve*>(curve);
        const bool one = &x->GetCurveOne().GetCurve() == &c;
        double tau = s;
        MbCartPoint q;
        MbVector tg;
        // tau, q and tg are local, so any result other than 1 leaves the projected s, f, d and
        // normal in force.
        if (Refine(*x, one, face.GetSurface()->GetSurface(), uv, rmin, tau, q, tg) == 1) {
          s = tau;
          // Snaps to the exact end of the range, so that a refined point at a vertex is reported
          // with the end parameter itself.
          if (std::fabs(s - tmax) < rmin) s = tmax;
          if (std::fabs(s - tmin) < rmin) s = tmin;
          f = q;
          d = std::hypot(f.x - uv.x, f.y - uv.y);
          const double len = std::hypot(tg.x, tg.y);
          nrm = len > 0.0 ? MbVector(-tg.y / len, tg.x / len) : MbVector(0.0, 0.0);
          if ((k < 0) == face.IsSameSense()) nrm = MbVector(-nrm.x, -nrm.y);
          e = std::max(ru, rv);
        }
      }
      // A point on the border ends the search at once, so the first such edge in loop order is
      // reported, with vertexSide 0 even at a vertex.
      if (d < rmin && !outside) {
        dir = nrm;
        loopIndex = static_cast<int>(i);
        edgeIndex = j;
        vertexSide = 0;
        t = s;
        tol = e;
        return 0.0;
      }
      // Such an edge can neither win nor tie below, so the vertex work is spared.
      if (d - rmin > best) continue;
      // The nearest point at a vertex of the use: the bisector of the two edges' inward normals
      // a short way from it.
      int nb = -1;
      const bool atMax = std::fabs(s - tmax) < rmin, atMin = std::fabs(s - tmin) < rmin;
      if ((atMax && k > 0) || (atMin && k < 0)) {
        side = 1;
        // Wraps round the loop and steps over one unusable edge: with n = 4 and j = 3 it tries 0,
        // then 1. In a loop of one edge the neighbour is the edge itself, seen from its other end.
        nb = (j + 1) % n;
        if (!Usable(border.Get(i, *loop, nb))) nb = (j + 2) % n;
      } else if ((atMin && k > 0) || (atMax && k < 0)) {
        side = -1;
        nb = (j + n - 1) % n;
        if (!Usable(border.Get(i, *loop, nb))) nb = (j + 2 * n - 2) % n;
      }
      if (side != 0) {
        const Use other = border.Get(i, *loop, nb);
        if (other.c != nullptr) {
          const MbCurve2D& c2 = *other.c;
          const int kn = other.k;
          // One hundredth of the shorter curve, so that the probes stay near the vertex on both
          // edges.
          const double delta = 0.01 * std::min(c.GetMetricLength(), c2.GetMetricLength());
          // The neighbour's parameter at the shared vertex: where it begins in loop direction if
          // the vertex ends this use, otherwise where it finishes.
          double s2 =
              side > 0 ? (kn > 0 ? c2.GetTMin() : c2.GetTMax()) : (kn > 0 ? c2.GetTMax() : c2.GetTMin());
          double sa = s, sb = s2;
          c.DistanceAlong(sa, delta, side > 0 ? -k : k);
          c2.DistanceAlong(sb, delta, side > 0 ? kn : -kn);
          // DistanceAlong serves only to turn the length delta into a parameter step; the
          // positions are reset below and advanced by this step instead.
          double da = std::max(std::fabs(sa - s), Math3D::paramNear);
          double db = std::max(std::fabs(sb - s2), Math3D::paramNear);
          if (c.IsA() == kPolyline2D) da = 1.0;
          if (c2.IsA() == kPolyline2D) db = 1.0;
          sa = s;
          sb = s2;
          MbVector n1, n2;
          // Moves both probes away from the vertex until the normals no longer oppose each other.
          // For (0, 1) and (0, -1) the sum has no direction, so it goes on; for (1, 0) and (0, 1)
          // it stops at once and the bisector is (0.707, 0.707).
          for (int step = 0; step < 6; ++step) {
            if (side > 0) {
              sa -= k * da;
              sb += kn * db;
            } else {
              sa += k * da;
              sb -= kn * db;
            }
            n1 = InwardNormal(c, sa, k, face.IsSameSense());
            n2 = InwardNormal(c2, sb, kn, face.IsSameSense());
            const bool opposite =
                std::fabs(n1.x * n2.y - n1.y * n2.x) < 0.005 && n1.x * n2.x + n1.y * n2.y < 0.005;
            if (!opposite) break;
          }
          const double sx = n1.x + n2.x, sy = n1.y + n2.y, sl = std::hypot(sx, sy);
          nrm = sl > 0.0 ? MbVector(sx / sl, sy / sl) : n1;
        }
      }
      double wx = uv.x - f.x, wy = uv.y - f.y;
      const double wl = std::hypot(wx, wy);
      if (wl != 0.0) {
        wx /= wl;
        wy /= wl;
      }
      // Positive when uv lies on the inward side of the border, negative on the other side, and 0
      // when uv coincides with the foot point.
      const double cosv = wx * nrm.x + wy * nrm.y;
      // Two edges equally near and equally square to an outside point but disagreeing on the side:
      // the negative cosine is kept, so 0.8 gives way to -0.8.
      if (std::fabs(d - best) < std::max(tol, e) &&
          std::fabs(std::fabs(cosv) - std::fabs(bestCos)) < 0.0001 && cosv * bestCos < 0.0 && outside) {
        best = std::min(d, best);
        if (cosv < bestCos) {
          dir = nrm;
          loopIndex = static_cast<int>(i);
          edgeIndex = j;
          vertexSide = side;
          t = s;
          bestCos = cosv;
        }
        tol = std::max(tol, e);
        continue;
      }
      // Among distances equal within rmin the edge met more squarely decides, since its normal
      // tells the side more clearly: -1 replaces 0.7.
      if (d + rmin < best || (std::fabs(d - best) < rmin && std::fabs(bestCos) < std::fabs(cosv))) {
        dir = nrm;
        loopIndex = static_cast<int>(i);
        edgeIndex = j;
        vertexSide = side;
        t = s;
        tol = e;
        best = d;
        bestCos = cosv;
      }
    }
  }
  // The sign comes from the winning edge alone, except that a point outside the widened rectangle
  // is negative whatever the cosine says.
  return (bestCos >= 0.0 && !outside) ? best : -best;
}

} // namespace

double MbFace::DistanceToBorder(const MbCartPoint& uv, double& tol) const {
  if (surface == nullptr) {
    tol = 0.0;
    return -kNone;
  }
  if (loops.Count() > 0) {
    // A curve-bounded surface is bounded by the face's loops; another surface only by its own
    // rectangle, so there the loops are the border when every edge has its curve on the face.
    const Border border(*this);
    if (surface->IsA() == gt_CurveBoundedSurface || border.Complete()) {
      MbVector dir;
      int li = -1, ei = -1, side = 0;
      double t = 0.0;
      return Distance(*this, border, uv, dir, li, ei, side, t, tol);
    }
  }
  // Also taken by a face without loops, whose border is then the surface's own.
  return surface->DistanceToBorder(uv, tol);
}

double MbFace::DistanceToBorder(const MbCartPoint& uv, MbVector& dir, int& loopIndex, int& edgeIndex,
                                int& vertexSide, double& t, double& tol) const {
  // Unlike the shorter overload, this one does not turn to the surface's own border; edges without
  // a usable curve are simply passed over.
  const Border border(*this);
  return Distance(*this, border, uv, dir, loopIndex, edgeIndex, vertexSide, t, tol);
}

namespace {

// Examines c for e: e wins when nearer, or equally near and uv more square to c.
void Examine(const MbCurve2D& c, const MbCurveEdge& e, const MbCartPoint& uv, double eu, double ev,
             double tol, const MbCurveEdge*& nearest, double& t, double& dist, double& bestCos) {
  double s = c.GetTMin();
  NearPointProjection(c, uv, eu, ev, s, false);
  MbCartPoint f;
  c.PointOn(s, f);
  const double d = std::hypot(f.x - uv.x, f.y - uv.y);
  MbVector der;
  c.FirstDer(s, der);
  const double dl = std::hypot(der.x, der.y);
  const MbVector m = dl > 0.0 ? MbVector(-der.y / dl, der.x / dl) : MbVector(0.0, 0.0);
  double wx = uv.x - f.x, wy = uv.y - f.y;
  const double wl = std::hypot(wx, wy);
  // A shorter offset is left unscaled, so its cosine stays close to 0 rather than resting on a
  // badly defined direction.
  if (wl > 0.0001) {
    wx /= wl;
    wy /= wl;
  }
  const double cosv = std::fabs(wx * m.x + wy * m.y);
  // Within tol the cosine decides, beyond it the distance. The first edge wins by distance because
  // dist starts at kNone.
  const bool wins = std::fabs(d - dist) < tol ? cosv > bestCos : d < dist;
  if (!wins) return;
  dist = d;
  nearest = &e;
  bestCos = cosv;
  const double tmin = c.GetTMin(), tmax = c.GetTMax();
  // Rescales to 0..1 in the edge's own sense: on a range 2..6, s = 3 gives 0.25 for a true sense
  // and 0.75 for a false one.
  t = e.GetSense() ? (s - tmin) / (tmax - tmin) : (s - tmax) / (tmin - tmax);
}

} // namespace

// Returns null with dist at kNone and t unwritten when no edge could be examined.
MbCurveEdge* MbFace::GetNearestEdge(const MbCartPoint& uv, double& t, double& dist) const {
  dist = kNone;
  if (surface == nullptr) return nullptr;
  const double tol =
      std::max(surface->GetUMax() - surface->GetUMin(), surface->GetVMax() - surface->GetVMin()) *
      Math3D::paramEpsilon;
  const double eu = surface->GetUEpsilon(), ev = surface->GetVEpsilon();
  const MbCurveEdge* nearest = nullptr;
  double bestCos = 0.0;
  for (unsigned i = 0; i < loops.Count(); ++i) {
    const MbLoop* loop = loops[i];
    for (unsigned j = 0; loop != nullptr && j < loop->GetEdgesCount(); ++j) {
      const MbOrientedEdge* oe = loop->GetOrientedEdge(static_cast<int>(j));
      if (oe == nullptr || oe->GetCurveEdge() == nullptr) continue;
      const MbCurveEdge& e = *oe->GetCurveEdge();
      if (const MbCurve2D* c = e.ChooseCurve(this, oe->GetOrientation())) {
        Examine(*c, e, uv, eu, ev, tol, nearest, t, dist, bestCos);
        continue;
      }
      // With no curve on this face, the curve on a face adjoining the edge is used instead,
      // provided a matrix links the two surfaces' parameter planes. Both sides are tried.
      for (int k = 0; k < 2; ++k) {
        const MbFace* other = k == 0 ? e.GetFacePlus() : e.GetFaceMinus();
        if (other == nullptr || other->surface == nullptr) continue;
        MbMatrix m;
        if (!surface->GetMatrixToSurface(*other->surface, m)) continue;
        const MbCurve2D* c2 = e.ChooseCurve(other, k == 0);
        if (c2 == nullptr) continue;
        MbMatrix back;
        if (!m.Div(back)) continue;
        // The curve belongs to the edge and must not be transformed itself. Examine keeps the edge
        // but not the curve, so the copy can go at the end of the pass.
        std::unique_ptr<MbCurve2D> copy(c2->Duplicate());
        copy->Transform(back);
        Examine(*copy, e, uv, eu, ev, tol, nearest, t, dist, bestCos);
      }
    }
  }
  return const_cast<MbCurveEdge*>(nearest);
}

bool MbFace::GetAnyPointOn(MbCartPoint3D& p) const {
  if (surface == nullptr) return false;
  const double du = surface->GetUMax() - surface->GetUMin();
  const double dv = surface->GetVMax() - surface->GetVMin();
  // The first pass tries clear steps inward from the middle of each edge; the second goes only
  // 0.0001 inward, for faces too narrow for the first.
  for (int pass = 0; pass < 2; ++pass) {
    for (unsigned i = 0; i < loops.Count(); ++i) {
      const MbLoop* loop = loops[i];
      for (unsigned j = 0; loop != nullptr && j < loop->GetEdgesCount(); ++j) {
        const MbOrientedEdge* oe = loop->GetOrientedEdge(static_cast<int>(j));
        if (oe == nullptr || oe->GetCurveEdge() == nullptr) continue;
        MbVector dir;
        MbCartPoint q0;
        if (!oe->GetCurveEdge()->Transversal(0.5, dir, q0, oe->GetOrientation())) continue;
        // A twentieth of the surface's extent, weighted by direction: with du = 10, dv = 4 and dir
        // = (1, 0) the step is 0.5, and the points tried lie 0.5 to 2.5 from the edge.
        const double step = (std::fabs(dir.x) * du + std::fabs(dir.y) * dv) * 0.05;
        for (int k = 1; k <= (pass == 0 ? 5 : 1); ++k) {
          const double a = pass == 0 ? k * step : 0.0001;
          const MbCartPoint q(q0.x + dir.x * a, q0.y + dir.y * a);
          // The first point accepted ends the search; p is written only then.
          if (surface->PointClassification(q) == 1) {
            surface->_PointOn(q.x, q.y, p);
            return true;
          }
        }
      }
    }
  }
  return false;
}
