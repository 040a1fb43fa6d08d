// Projection of a point onto any surface, and along a direction: the Newton refinements, the
// searches over the start grid, and the border helpers of the nearest-foot search.
#include "vw3surf/surface/surface_projection.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/root.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

// A Newton step is refused when it would move a parameter by more than this many spans
// (kProjectionSpanShare of them per limit), over i + 1 for the foot search.
constexpr double kFootStepBound = 10000.0;
// The one-parameter refinement refuses a correction of this many parameter units or more.
constexpr double kIsoLineStepBound = 1000.0;
// The nearest-foot search accepts a refined foot at no less than this speed: a stationary point
// still measures its tolerance.
constexpr double kAcceptSpeedFloor = 1e-4;
// The knot lines (with the middles of narrow strips) of one direction merged into the sample
// values of a search, at most.
constexpr unsigned kMaxKnotSeeds = 256;

bool IsPlaneSurface(const MbSurface& s) { return s.IsA() == gt_Plane; }

// Whether (u, v) lies within the regions of an entry of list.
bool IsListed(const SArray<MbCartPoint>& list, double u, double v, double ru, double rv) {
  for (const MbCartPoint& q : list)
    if (std::fabs(u - q.x) < ru && std::fabs(v - q.y) < rv) return true;
  return false;
}

// Corrects a foot of a search into the rectangle (wrapping a closed direction, snapping to a
// bound within the region) and appends it unless the list already holds it.
void AddFoot(const MbSurface& s, bool ext, double u, double v, SArray<MbCartPoint>& result) {
  const bool uc = s.IsUClosed(), vc = s.IsVClosed();
  const double ru = s.GetURegion(), rv = s.GetVRegion();
  CorrectParameter(ext && !uc, uc, s.GetUMin(), s.GetUMax(), u, ru);
  CorrectParameter(ext && !vc, vc, s.GetVMin(), s.GetVMax(), v, rv);
  if (!IsListed(result, u, v, ru, rv)) result.Add(MbCartPoint(u, v));
}

// The derivative of the distance (along the tangents, or their parts across the direction d)
// changes sign across node (i, j) of the lattice, or nearly vanishes on both sides.
bool IsStartNode(const detail::ProjectionLattice& grid, const MbCartPoint3D& p, const MbVector3D* d, int i,
                 int j) {
  auto g = [&](const detail::ProjectionLattice::Sample& s, bool alongV) {
    MbVector3D t = alongV ? s.tv : s.tu;
    if (d != nullptr) t -= (*d) * (t * (*d));
    return (s.p - p) * t;
  };
  if (g(grid.At(i - 1, j), false) * g(grid.At(i + 1, j), false) < detail::kFixedAngleRegion) return true;
  return g(grid.At(i, j - 1), true) * g(grid.At(i, j + 1), true) < detail::kFixedAngleRegion;
}

// The valleys of the node distances: nodes that no neighbour (of the eight, across the seam of a
// closed direction) undercuts, each node of a plateau counted; at most two are counted.
int Valleys(const detail::ProjectionLattice& grid, const MbCartPoint3D& p) {
  const int nu = grid.NodesU(), nv = grid.NodesV();
  int count = 0;
  for (int j = 0; j < nv && count < 2; ++j)
    for (int i = 0; i < nu && count < 2; ++i) {
      const double d = grid.Node(i, j).DistanceToPoint(p);
      bool low = true;
      for (int dj = -1; dj <= 1 && low; ++dj)
        for (int di = -1; di <= 1 && low; ++di) {
          int a = i + di, b = j + dj;
          if (grid.key.uClosed) a = (a + nu) % nu;
          if (grid.key.vClosed) b = (b + nv) % nv;
          if (a < 0 || a >= nu || b < 0 || b >= nv || (a == i && b == j)) continue;
          if (grid.Node(a, b).DistanceToPoint(p) < d) low = false;
        }
      if (low) ++count;
    }
  return count;
}

// The spline surface whose evaluation inside its ranges is this surface's own at the same
// parameters: the spline itself, or the one a bounded surface is cut from. Null for any other.
const MbSplineSurface* LatticeSpline(const MbSurface& s) {
  if (s.IsA() == gt_SplineSurface) return static_cast<const MbSplineSurface*>(&s);
  if (s.IsA() == gt_CurveBoundedSurface && s.GetSurface().IsA() == gt_SplineSurface)
    return static_cast<const MbSplineSurface*>(&s.GetSurface());
  return nullptr;
}

// The first index of the ascending values ts within [lo, hi] (any, when closed), and in last the
// last one: the indices between them hold the values inside. last < first when none is.
int InsideFrom(const std::vector<double>& ts, double lo, double hi, bool closed, int& last) {
  const int n = static_cast<int>(ts.size());
  auto inside = [&](int k) {
    return closed || (ts[static_cast<size_t>(k)] >= lo && ts[static_cast<size_t>(k)] <= hi);
  };
  int first = 0;
  while (first < n && !inside(first)) ++first;
  last = first - 1;
  while (last + 1 < n && inside(last + 1)) ++last;
  return first;
}

// The distance's second form at a foot over the first form: (1 - d k1)(1 - d k2) for the
// principal curvatures k1, k2 bending towards p. Below this share the foot lies near a centre of
// curvature, where the distance is nearly flat and another foot may lie close by.
constexpr double kFocalShare = 0.5;

} // namespace

// ---- one-parameter refinement and the border --------------------------------------------------

int IsoLinePointProjectionNewton(const MbSurface& surface, const MbCartPoint3D& p, bool alongV,
                                 int iterations, double& u, double& v) {
  const double e = alongV ? surface.GetVEpsilon(u, v) : surface.GetUEpsilon(u, v);
  for (int i = 0; i <= iterations; ++i) {
    MbCartPoint3D S;
    MbVector3D D, D2;
    surface.PointOn(u, v, S);
    if (alongV) {
      surface.DeriveV(u, v, D);
      surface.DeriveVV(u, v, D2);
    } else {
      surface.DeriveU(u, v, D);
      surface.DeriveUU(u, v, D2);
    }
    const MbVector3D r = S - p;
    const double g = D * r, gd = D * D + r * D2;
    if (!std::isfinite(g) || !std::isfinite(gd) || gd == 0.0 ||
        std::fabs(g) >= kIsoLineStepBound * std::fabs(gd))
      return detail::newton_Broken;
    const double delta = g / gd;
    if (std::fabs(delta) < e) return detail::newton_Found;
    (alongV ? v : u) -= delta;
  }
  return detail::newton_Budget;
}

double BorderPointProjection(const MbSurface& surface, int side, const MbCartPoint3D& p, double& u,
                             double& v) {
  const bool alongV = side == 2 || side > 3 || side < 1;
  double fixed = 0.0;
  switch (side) {
  case 1:
    fixed = surface.GetVMin();
    break;
  case 2:
    fixed = surface.GetUMax();
    break;
  case 3:
    fixed = surface.GetVMax();
    break;
  default:
    fixed = surface.GetUMin();
    break;
  }
  return detail::IsoLineNearest(surface, alongV, fixed, p, u, v);
}

namespace detail {

bool KnotLines(const MbSurface& s, bool uDirection, MbBreakInfo& info) {
  info.Flush();
  const MbSurface& g = s.GetSurface();
  const double lo = uDirection ? g.GetUMin() : g.GetVMin(), hi = uDirection ? g.GetUMax() : g.GetVMax();
  auto inside = [&](double t) { return t > lo + Math3D::paramRegion && t < hi - Math3D::paramRegion; };
  if (g.IsA() == gt_SplineSurface) {
    const MbSplineSurface& spline = static_cast<const MbSplineSurface&>(g);
    const SArray<double>& knots = uDirection ? spline.GetUKnots() : spline.GetVKnots();
    const int order = uDirection ? spline.GetUDegree() : spline.GetVDegree();
    for (unsigned i = 0; i < knots.Count();) {
      unsigned j = i + 1;
      while (j < knots.Count() && knots[j] == knots[i]) ++j;
      if (inside(knots[i])) info.Add(knots[i], std::max(order - static_cast<int>(j - i), 1));
      i = j;
    }
    return info.Count() > 0;
  }
  MbBreakInfo all;
  if (!(uDirection ? g.GetBreakInfoU(all) : g.GetBreakInfoV(all))) return false;
  for (unsigned i = 0; i < all.Count(); ++i)
    if (inside(all.Param(i))) info.Add(all.Param(i), all.Kind(i));
  return info.Count() > 0;
}

bool HasCreases(const MbSurface& s) {
  const MbSurface& g = s.GetSurface();
  if (g.IsA() == gt_SplineSurface) {
    // Without building the lists: a distinct inner knot of multiplicity order - 1 or more.
    const MbSplineSurface& spline = static_cast<const MbSplineSurface&>(g);
    for (const bool uDirection : {true, false}) {
      const SArray<double>& knots = uDirection ? spline.GetUKnots() : spline.GetVKnots();
      const int order = uDirection ? spline.GetUDegree() : spline.GetVDegree();
      const double lo = uDirection ? g.GetUMin() : g.GetVMin(), hi = uDirection ? g.GetUMax() : g.GetVMax();
      for (unsigned i = 0; i < knots.Count();) {
        unsigned j = i + 1;
        while (j < knots.Count() && knots[j] == knots[i]) ++j;
        if (knots[i] > lo + Math3D::paramRegion && knots[i] < hi - Math3D::paramRegion &&
            order - static_cast<int>(j - i) <= 1)
          return true;
        i = j;
      }
    }
    return false;
  }
  for (const bool uDirection : {true, false}) {
    MbBreakInfo lines;
    if (!KnotLines(g, uDirection, lines)) continue;
    for (unsigned k = 0; k < lines.Count(); ++k)
      if (lines.Kind(k) <= 1) return true;
  }
  return false;
}

void SeedParams(const MbSurface& s, bool uDirection, int count, std::vector<double>& values) {
  values.clear();
  const double lo = uDirection ? s.GetUMin() : s.GetVMin();
  const double hi = uDirection ? s.GetUMax() : s.GetVMax();
  const int n = SampleCount(count);
  const double h = (hi - lo) / n;
  values.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; ++i) values.push_back(lo + i * h);
  values.push_back(hi);
  MbBreakInfo lines;
  if (!KnotLines(s, uDirection, lines) || !(h > 0.0) || !std::isfinite(h)) return;
  // A stored surface may hold any number of knots: the lines merged are bounded.
  const unsigned m = std::min(lines.Count(), kMaxKnotSeeds);
  std::vector<double> extra;
  extra.reserve(2 * static_cast<size_t>(m));
  for (unsigned k = 0; k < m && extra.size() < kMaxKnotSeeds; ++k) {
    const double t = lines.Param(k);
    extra.push_back(t);
    if (k + 1 < m && lines.Param(k + 1) - t < h) extra.push_back(0.5 * (t + lines.Param(k + 1)));
  }
  std::vector<double> merged;
  merged.reserve(values.size() + extra.size());
  std::merge(values.begin(), values.end(), extra.begin(), extra.end(), std::back_inserter(merged));
  // Values closer than Math3D::paramRegion are one node.
  values.clear();
  for (double t : merged)
    if (values.empty() || t - values.back() > Math3D::paramRegion) values.push_back(t);
  if (values.back() != hi) values.back() = hi;
}

double IsoLineNearest(const MbSurface& surface, bool alongV, double fixed, const MbCartPoint3D& p, double& u,
                      double& v) {
  std::vector<double> samples;
  SeedParams(surface, !alongV, alongV ? surface.GetVCount() : surface.GetUCount(), samples);
  // The derivative of half the squared distance along the line, and its own derivative.
  auto slope = [&](double s, double& g, double& gd) {
    double a = alongV ? fixed : s, b = alongV ? s : fixed;
    MbCartPoint3D S;
    MbVector3D D, D2;
    surface.PointOn(a, b, S);
    if (alongV) {
      surface.DeriveV(a, b, D);
      surface.DeriveVV(a, b, D2);
    } else {
      surface.DeriveU(a, b, D);
      surface.DeriveUU(a, b, D2);
    }
    g = (S - p) * D;
    gd = D * D + (S - p) * D2;
  };
  auto g = [&](double s) {
    double a = alongV ? fixed : s, b = alongV ? s : fixed;
    MbCartPoint3D S;
    MbVector3D D;
    surface.PointOn(a, b, S);
    if (alongV)
      surface.DeriveV(a, b, D);
    else
      surface.DeriveU(a, b, D);
    return (S - p) * D;
  };
  double best = kInfinitelyFar;
  auto offer = [&](double uu, double vv) {
    MbCartPoint3D S;
    surface.PointOn(uu, vv, S);
    const double d = S.DistanceToPoint(p);
    if (d < best) {
      best = d;
      u = uu;
      v = vv;
    }
  };
  double prev = g(samples[0]);
  for (size_t k = 1; k < samples.size(); ++k) {
    const double a = samples[k - 1], b = samples[k];
    const double gb = g(b);
    if (!std::isfinite(gb)) break;
    if (prev * gb <= kFixedAngleRegion) {
      const double mid = 0.5 * (a + b);
      double uu = alongV ? fixed : mid, vv = alongV ? mid : fixed;
      bool held = false;
      if (IsoLinePointProjectionNewton(surface, p, alongV, kProjectionIterations, uu, vv) == newton_Found) {
        offer(uu, vv);
        const double s = alongV ? vv : uu;
        held = s >= a && s <= b;
      }
      // Newton may climb away where the line bends sharply, leave the step for a foot beyond it,
      // and cannot settle on a kink (the slope jumps across it): the bracket of the sign change
      // holds the point.
      if (!held && (prev <= 0.0) != (gb <= 0.0) && std::isfinite(prev)) {
        const double s = BracketedRoot(slope, a, b, prev, gb);
        offer(alongV ? fixed : s, alongV ? s : fixed);
      }
    }
    prev = gb;
  }
  return best;
}

void GridPoints(const MbSurface& s, const StartGrid& grid, std::vector<MbCartPoint3D>& points) {
  const int nu = std::max(grid.nu, 0), nv = std::max(grid.nv, 0);
  points.resize(static_cast<size_t>(nu) * static_cast<size_t>(nv));
  if (points.empty()) return;
  const MbSplineSurface* spline = LatticeSpline(s);
  if (spline != nullptr && spline->LatticeTerms(grid.us.data(), nu, grid.vs.data(), nv, size_t(nu),
                                                points.data(), nullptr, nullptr))
    return;
  size_t k = 0;
  grid.ForEach([&](double a, double b) {
    double x = a, y = b;
    s.PointOn(x, y, points[k++]);
  });
}

void FitCurvePairs(StartGrid& grid, SArray<double>& ts, SArray<MbCartPoint3D>& cs, SArray<MbVector3D>* ds,
                   int64_t allowed) {
  while (grid.Nodes() * int64_t(ts.Count()) > allowed) {
    if (grid.Nodes() >= int64_t(ts.Count()) && grid.Halve()) continue;
    if (ts.Count() < 3) break;
    unsigned k = 0;
    for (unsigned i = 0; i + 1 < ts.Count(); i += 2, ++k) {
      ts[k] = ts[i];
      cs[k] = cs[i];
      if (ds != nullptr) (*ds)[k] = (*ds)[i];
    }
    ts[k] = ts[ts.Count() - 1];
    cs[k] = cs[cs.Count() - 1];
    if (ds != nullptr) (*ds)[k] = (*ds)[ds->Count() - 1];
    ts.SetCount(k + 1);
    cs.SetCount(k + 1);
    if (ds != nullptr) ds->SetCount(k + 1);
  }
}

} // namespace detail

// ---- the kept start grid ------------------------------------------------------------------

void MbSurface::ClearShapeCaches() {
  lattice_.Clear();
  memo_.Clear();
}

namespace {

// The key of the start grid and of the answers of s as it stands.
detail::ProjectionKey KeyOf(const MbSurface& s) {
  detail::ProjectionKey k;
  int cu = s.GetUCount(), cv = s.GetVCount();
  detail::FitLattice(cu, cv);
  k.changes = s.gabarit.Changes();
  k.box = s.gabarit;
  k.umin = s.GetUMin();
  k.vmin = s.GetVMin();
  k.du = (s.GetUMax() - k.umin) / cu;
  k.dv = (s.GetVMax() - k.vmin) / cv;
  k.countU = cu;
  k.countV = cv;
  k.uClosed = s.IsUClosed();
  k.vClosed = s.IsVClosed();
  return k;
}

bool SamePoint(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

const detail::ProjectionLattice& MbSurface::StartLattice(bool ring, detail::ProjectionLattice& local) const {
  const detail::ProjectionKey key = KeyOf(*this);
  const int cu = key.countU, cv = key.countV;
  const double umin = key.umin, vmin = key.vmin, du = key.du, dv = key.dv;
  // A grid that is not finite never compares equal and is built anew each time. The knot lines
  // change only with the shape, which empties the kept grid.
  const bool same = lattice_.built && lattice_.key == key;
  detail::ProjectionLattice* kept = &lattice_;
  if (!same) {
    std::vector<double> su, sv;
    detail::SeedParams(*this, true, cu, su);
    detail::SeedParams(*this, false, cv, sv);
    const size_t samples = (su.size() + 2) * (sv.size() + 2);
    kept = samples <= detail::kKeptLatticeSamples ? &lattice_ : &local;
    detail::ProjectionLattice& g = *kept;
    g.Clear();
    g.key = key;
    g.cu = static_cast<int>(su.size()) - 1;
    g.cv = static_cast<int>(sv.size()) - 1;
    g.us.assign(1, umin - du);
    g.us.insert(g.us.end(), su.begin(), su.end());
    g.us.push_back(GetUMax() + du);
    g.vs.assign(1, vmin - dv);
    g.vs.insert(g.vs.end(), sv.begin(), sv.end());
    g.vs.push_back(GetVMax() + dv);
    // A lattice used once is not marked built: it is never compared again.
    g.built = kept == &lattice_;
  }
  detail::ProjectionLattice& grid = *kept;
  const MbSplineSurface* spline = LatticeSpline(*this);
  if (grid.nodes.empty()) {
    const int nu = grid.NodesU(), nv = grid.NodesV();
    grid.nodes.resize(static_cast<size_t>(nu) * static_cast<size_t>(nv));
    // The nodes lie inside the rectangle, where a spline's lattice shares its rows.
    if (spline == nullptr || !spline->LatticeTerms(&grid.us[1], nu, &grid.vs[1], nv, size_t(nu),
                                                   grid.nodes.data(), nullptr, nullptr))
      for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
          double u = grid.U(i), v = grid.V(j);
          PointOn(u, v, grid.nodes[static_cast<size_t>(j) * nu + i]);
        }
  }
  if (ring && grid.ring.empty()) {
    const int cols = grid.cu + 3, rows = grid.cv + 3;
    grid.ring.resize(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    // The block of the ring inside a spline's ranges shares its rows; the samples beyond an open
    // side continue the surface one at a time.
    int i0 = 0, i1 = -1, j0 = 0, j1 = -1;
    if (spline != nullptr) {
      i0 = InsideFrom(grid.us, spline->GetUMin(), spline->GetUMax(), spline->IsUClosed(), i1);
      j0 = InsideFrom(grid.vs, spline->GetVMin(), spline->GetVMax(), spline->IsVClosed(), j1);
      std::vector<MbCartPoint3D> p(static_cast<size_t>(cols) * static_cast<size_t>(rows));
      std::vector<MbVector3D> tu(p.size()), tv(p.size());
      const size_t first = static_cast<size_t>(j0) * cols + i0;
      if (i1 < i0 || j1 < j0 ||
          !spline->LatticeTerms(&grid.us[i0], i1 - i0 + 1, &grid.vs[j0], j1 - j0 + 1, size_t(cols), &p[first],
                                &tu[first], &tv[first])) {
        i1 = -1;
        j1 = -1;
      }
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          const size_t k = static_cast<size_t>(j) * cols + i;
          grid.ring[k] = detail::ProjectionLattice::Sample{p[k], tu[k], tv[k]};
        }
    }
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < cols; ++i) {
        if (i >= i0 && i <= i1 && j >= j0 && j <= j1) continue;
        detail::ProjectionLattice::Sample& s = grid.ring[static_cast<size_t>(j) * cols + i];
        const double u = grid.us[static_cast<size_t>(i)], v = grid.vs[static_cast<size_t>(j)];
        _PointOn(u, v, s.p);
        _TangentU(u, v, s.tu);
        _TangentV(u, v, s.tv);
      }
  }
  return grid;
}

// ---- the virtual operations ----------------------------------------------------------------

int MbSurface::PointProjectionNewton(const MbCartPoint3D& p, int iterations, double& u, double& v,
                                     bool ext) const {
  const double us = u, vs = v;
  const bool plane = IsPlaneSurface(*this);
  const double lu = detail::kProjectionSpanShare * (GetUMax() - GetUMin());
  const double lv = detail::kProjectionSpanShare * (GetVMax() - GetVMin());
  const double eu = GetUEpsilon(u, v), ev = GetVEpsilon(u, v);
  double pu = 0.0, pv = 0.0;
  bool damped = false;
  detail::NewtonBudget budget(iterations);
  MbCartPoint3D S;
  MbVector3D Su, Sv;
  for (int i = 0;; ++i) {
    MbVector3D Suu, Suv, Svv;
    detail::SurfaceFirst(*this, ext, u, v, S, Su, Sv);
    detail::SurfaceSecond(*this, ext, u, v, Suu, Suv, Svv);
    const MbVector3D r = S - p;
    const double gu = Su * r, gv = Sv * r;
    const double a11 = Su * Su + Suu * r, a12 = Su * Sv + Suv * r, a22 = Sv * Sv + Svv * r;
    const double det = a11 * a22 - a12 * a12;
    const double nu = a12 * gv - a22 * gu, nv = a12 * gu - a11 * gv;
    // A value that is not finite ends the search as a singular system does.
    if (det == 0.0 || !std::isfinite(det) || !std::isfinite(nu) || !std::isfinite(nv)) break;
    if (!plane) {
      const double s = std::fabs(det) * kFootStepBound / (i + 1);
      if (std::fabs(nu) >= s * lu || std::fabs(nv) >= s * lv) break;
    }
    double du = nu / det, dv = nv / det;
    if (std::fabs(du) < eu && std::fabs(dv) < ev) return detail::newton_Found;
    if (CorrectNewtonParameter(du, pu, lu, i, !plane, detail::kProjectionStepCap)) damped = true;
    if (CorrectNewtonParameter(dv, pv, lv, i, !plane, detail::kProjectionStepCap)) damped = true;
    u += du;
    v += dv;
    const bool near = std::fabs(du) < detail::kProjectionNearFactor * eu &&
                      std::fabs(dv) < detail::kProjectionNearFactor * ev;
    if (budget.Spent(i, damped, near)) return detail::newton_Budget;
  }
  // A singular or refused step: p may still lie on the surface where the search stands.
  const double tol = std::max(eu * std::max(Su.Length(), 1.0), ev * std::max(Sv.Length(), 1.0));
  if (p.DistanceToPoint(S) < tol) return detail::newton_Found;
  u = us;
  v = vs;
  return detail::newton_Broken;
}

void MbSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const {
  // Into an empty list the answer is the memo's when it was found for this point and key.
  const bool fresh = result.Count() == 0;
  detail::ProjectionMemo::Feet& memo = memo_.feet[ext ? 1 : 0];
  detail::ProjectionKey key;
  if (fresh) {
    key = KeyOf(*this);
    if (memo.held && memo.key == key && SamePoint(memo.p, p)) {
      for (const MbCartPoint& f : memo.feet) result.Add(f);
      return;
    }
  }
  PointProjectionSearch(p, result, ext);
  if (!fresh) return;
  memo.held = true;
  memo.key = key;
  memo.p = p;
  memo.feet.assign(result.begin(), result.end());
}

void MbSurface::PointProjectionSearch(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const {
  detail::ProjectionLattice local;
  const detail::ProjectionLattice& grid = StartLattice(true, local);
  auto refine = [&](double u, double v) {
    if (PointProjectionNewton(p, detail::kProjectionIterations, u, v, ext) == detail::newton_Found)
      AddFoot(*this, ext, u, v, result);
  };
  for (int j = 0; j < grid.NodesV(); ++j)
    for (int i = 0; i < grid.NodesU(); ++i)
      if (IsStartNode(grid, p, nullptr, i, j)) refine(grid.U(i), grid.V(j));
  // On the extended surface a foot may lie where the coarse sign test sees none.
  if (ext && result.Count() == 0)
    for (int j = 0; j < grid.NodesV(); ++j)
      for (int i = 0; i < grid.NodesU(); ++i) refine(grid.U(i), grid.V(j));
}

namespace {

// Whether a foot (u, v) of p that the refinement from the nearest node found may not be the
// nearest: the node distances show a second valley, or the foot lies near a centre of curvature.
bool MayHideNearerFoot(const MbSurface& s, const MbCartPoint3D& p, double u, double v, int valleys) {
  if (valleys > 1) return true;
  MbCartPoint3D S;
  MbVector3D Su, Sv, Suu, Suv, Svv;
  detail::SurfaceFirst(s, true, u, v, S, Su, Sv);
  detail::SurfaceSecond(s, true, u, v, Suu, Suv, Svv);
  const MbVector3D r = S - p;
  const double g11 = Su * Su, g12 = Su * Sv, g22 = Sv * Sv;
  const double a11 = g11 + Suu * r, a12 = g12 + Suv * r, a22 = g22 + Svv * r;
  const double share = (a11 * a22 - a12 * a12) / (g11 * g22 - g12 * g12);
  return !(share >= kFocalShare);
}

} // namespace

bool MbSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const {
  detail::ProjectionMemo::Nearest& memo = memo_.nearest[ext ? 1 : 0];
  const detail::ProjectionKey key = KeyOf(*this);
  if (memo.held && memo.key == key && SamePoint(memo.p, p) &&
      (!memo.fromStart || (memo.u0 == u && memo.v0 == v))) {
    u = memo.u;
    v = memo.v;
    return memo.found;
  }
  const double u0 = u, v0 = v;
  bool fromStart = false;
  const bool found = NearPointProjectionSearch(p, u, v, ext, fromStart);
  memo.held = true;
  memo.key = key;
  memo.p = p;
  memo.fromStart = fromStart;
  memo.u0 = u0;
  memo.v0 = v0;
  memo.u = u;
  memo.v = v;
  memo.found = found;
  return found;
}

bool MbSurface::NearPointProjectionSearch(const MbCartPoint3D& p, double& u, double& v, bool ext,
                                          bool& fromStart) const {
  const double umin = GetUMin(), umax = GetUMax(), vmin = GetVMin(), vmax = GetVMax();
  const bool uc = IsUClosed(), vc = IsVClosed();
  double best = detail::kInfinitelyFar;
  int valleys = 0;
  {
    detail::ProjectionLattice local;
    const detail::ProjectionLattice& grid = StartLattice(false, local);
    valleys = Valleys(grid, p);
    for (int j = 0; j < grid.NodesV(); ++j)
      for (int i = 0; i < grid.NodesU(); ++i) {
        const double d = grid.Node(i, j).DistanceToPoint(p);
        if (d < best) {
          best = d;
          u = grid.U(i);
          v = grid.V(j);
        }
      }
  }
  // Without a node at a finite distance the search goes on from the start it was given.
  fromStart = !(best < detail::kInfinitelyFar);
  auto speed = [this](double a, double b, double floor) {
    MbVector3D su, sv;
    _DeriveU(a, b, su);
    _DeriveV(a, b, sv);
    return std::max(std::max(su.Length(), sv.Length()), floor);
  };
  // On a crease of a surface pieced along knot lines the nearest point is no foot, and the
  // distance may have a valley on each side that the nodes do not tell apart.
  const bool creased = detail::HasCreases(*this);
  // The nearest point of the lines that are no feet's: without ext the border (its four sides
  // and corners), and the creases. (u, v) and dist take a point strictly nearer than dist by
  // Math3D::metricEpsilon (any not farther when `loose`); true when one did.
  auto nearerOnLines = [&](double& dist, bool loose) {
    bool found = false;
    auto offer = [&](double d, double a, double b) {
      if (loose ? d <= dist : d + Math3D::metricEpsilon < dist) {
        dist = d;
        u = a;
        v = b;
        found = true;
      }
    };
    if (!ext) {
      for (int side = 1; side <= 4; ++side) {
        double bu = u, bv = v;
        const double d = BorderPointProjection(*this, side, p, bu, bv);
        offer(d, bu, bv);
      }
      for (int k = 1; k <= 4; ++k) {
        const double a = k == 2 || k == 3 ? umax : umin, b = k >= 3 ? vmax : vmin;
        MbCartPoint3D S;
        _PointOn(a, b, S);
        offer(p.DistanceToPoint(S), a, b);
      }
    }
    if (!creased) return found;
    MbBreakInfo uLines, vLines;
    detail::KnotLines(*this, true, uLines);
    detail::KnotLines(*this, false, vLines);
    for (unsigned k = 0; k < uLines.Count(); ++k)
      if (uLines.Kind(k) <= 1) {
        double bu = u, bv = v;
        const double d = detail::IsoLineNearest(*this, true, uLines.Param(k), p, bu, bv);
        offer(d, bu, bv);
      }
    for (unsigned k = 0; k < vLines.Count(); ++k)
      if (vLines.Kind(k) <= 1) {
        double bu = u, bv = v;
        const double d = detail::IsoLineNearest(*this, false, vLines.Param(k), p, bu, bv);
        offer(d, bu, bv);
      }
    return found;
  };
  // The refinement from the nearest node finds the foot of that node's valley; where the grid
  // holds another valley, its foot may be nearer. Wherever the answer would stand on a candidate
  // farther than dist, the feet of the full search compete: a strictly nearer one wins.
  auto nearerFoot = [&](double& dist) {
    SArray<MbCartPoint> feet(0, 8);
    PointProjection(p, feet, ext);
    bool found = false;
    for (const MbCartPoint& f : feet) {
      MbCartPoint3D S;
      _PointOn(f.x, f.y, S);
      const double e = p.DistanceToPoint(S);
      if (e + Math3D::metricEpsilon < dist) {
        dist = e;
        u = f.x;
        v = f.y;
        found = true;
      }
    }
    return found;
  };
  double fu = u, fv = v;
  const double ru = GetURegion(u, v), rv = GetVRegion(u, v);
  if (PointProjectionNewton(p, detail::kProjectionIterations, fu, fv, ext) == detail::newton_Found) {
    CorrectParameter(ext, uc, umin, umax, fu, ru);
    CorrectParameter(ext, vc, vmin, vmax, fv, rv);
    MbCartPoint3D S;
    _PointOn(fu, fv, S);
    double d = p.DistanceToPoint(S);
    if (d <= (1.0 + Math3D::paramRegion) * best ||
        d < speed(fu, fv, kAcceptSpeedFloor) * Math3D::paramRegion) {
      u = fu;
      v = fv;
      if (d > Math3D::metricEpsilon && (creased || MayHideNearerFoot(*this, p, fu, fv, valleys))) {
        // Every candidate competes: another foot may be nearer, and the border or a crease
        // nearer still, where the answer is no foot.
        nearerFoot(d);
        if (nearerOnLines(d, false)) return d < speed(u, v, 1.0) * Math3D::paramRegion;
      }
      return true;
    }
  }
  nearerOnLines(best, true);
  MbCartPoint3D S;
  _PointOn(u, v, S);
  double d = p.DistanceToPoint(S);
  if (d < speed(u, v, 1.0) * Math3D::paramRegion) return true;
  return nearerFoot(d);
}

int MbSurface::DirectPointProjectionNewton(const MbCartPoint3D& p, MbVector3D& d, int iterations, double& u,
                                           double& v, double& t, bool ext) const {
  const double us = u, vs = v;
  const bool plane = IsPlaneSurface(*this);
  const double lu = detail::kProjectionSpanShare * (GetUMax() - GetUMin());
  const double lv = detail::kProjectionSpanShare * (GetVMax() - GetVMin());
  const double eu = GetUEpsilon(u, v), ev = GetVEpsilon(u, v), et = Math3D::paramEpsilon;
  const MbVector3D back = -d;
  double pu = 0.0, pv = 0.0;
  bool damped = false;
  detail::NewtonBudget budget(iterations);
  MbCartPoint3D S, Q;
  MbVector3D Su, Sv;
  for (int i = 0;; ++i) {
    detail::SurfaceFirst(*this, ext, u, v, S, Su, Sv);
    Q = p + d * t;
    const MbVector3D F = Q - S;
    const double D = detail::Det3(Su, Sv, back);
    const double nu = detail::Det3(F, Sv, back), nv = detail::Det3(Su, F, back), nt = detail::Det3(Su, Sv, F);
    if (D == 0.0 || !std::isfinite(D) || !std::isfinite(nu) || !std::isfinite(nv) || !std::isfinite(nt))
      break;
    // Unlike the foot search, this bound does not shrink with the iterations.
    if (!plane && (std::fabs(nu) >= std::fabs(D) * kFootStepBound * lu ||
                   std::fabs(nv) >= std::fabs(D) * kFootStepBound * lv))
      break;
    double du = nu / D, dv = nv / D;
    const double dt = nt / D;
    if (std::fabs(du) < eu && std::fabs(dv) < ev && std::fabs(dt) < et) return detail::newton_Found;
    if (CorrectNewtonParameter(du, pu, lu, i, !plane, detail::kProjectionStepCap)) damped = true;
    if (CorrectNewtonParameter(dv, pv, lv, i, !plane, detail::kProjectionStepCap)) damped = true;
    u += du;
    v += dv;
    t += dt;
    const bool near = std::fabs(du) < detail::kProjectionNearFactor * eu &&
                      std::fabs(dv) < detail::kProjectionNearFactor * ev;
    if (budget.Spent(i, damped, near)) return detail::newton_Budget;
  }
  const double tol = std::max(eu * std::max(Su.Length(), 1.0), ev * std::max(Sv.Length(), 1.0));
  if (S.DistanceToPoint(Q) < tol) return detail::newton_Found;
  u = us;
  v = vs;
  return detail::newton_Broken;
}

void MbSurface::DirectPointProjection(const MbCartPoint3D& p, MbVector3D& d, SArray<MbCartPoint>& result,
                                      bool ext) const {
  // A zero direction stays zero: only starts on p itself can then succeed.
  MbVector3D dir = d;
  const double len = dir.Length();
  if (len != 0.0) dir /= len;
  detail::ProjectionLattice local;
  const detail::ProjectionLattice& grid = StartLattice(true, local);
  for (int j = 0; j < grid.NodesV(); ++j)
    for (int i = 0; i < grid.NodesU(); ++i) {
      if (!IsStartNode(grid, p, &dir, i, j)) continue;
      double u = grid.U(i), v = grid.V(j), t = 0.0;
      if (DirectPointProjectionNewton(p, dir, detail::kProjectionIterations, u, v, t, ext) ==
          detail::newton_Found)
        AddFoot(*this, ext, u, v, result);
    }
}

bool MbSurface::NearDirectPointProjection(const MbCartPoint3D& p, MbVector3D& d, double& u, double& v,
                                          bool ext) const {
  SArray<MbCartPoint> list(0, 4);
  DirectPointProjection(p, d, list, ext);
  double best = detail::kInfinitelyFar;
  for (const MbCartPoint& q : list) {
    MbCartPoint3D S;
    _PointOn(q.x, q.y, S);
    const double e = p.DistanceToPoint(S);
    if (e < best) {
      best = e;
      u = q.x;
      v = q.y;
    }
  }
  return list.Count() > 0;
}
