// The point projection of any surface: the two border helpers that the nearest-foot search and
// the offset surface share, and what the projection, the curve intersection and the nearest
// points of a surface have in common (the start grid, the evaluation by the extension flag, the
// Newton budget with its one doubling).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/surface.h"

// One-parameter Newton foot of p on the parameter line through (u, v): v moves when alongV, else
// u; the other stays. Correcting forms; the tolerance is the local one at the start. 1 when a
// correction falls below it (not applied), 0 after iterations + 1 evaluations, -1 on a zero (or not
// finite) second derivative of the distance or a correction of 1000 or more; (u, v) at the last
// iterate either way.
int IsoLinePointProjectionNewton(const MbSurface& surface, const MbCartPoint3D& p, bool alongV,
                                 int iterations, double& u, double& v);

// Nearest foot of p on one side of the border: 1 v = vmin, 2 u = umax, 3 v = vmax, any other
// u = umin, by detail::IsoLineNearest along that side. Returns the distance of the best foot and
// writes it to (u, v); detail::kInfinitelyFar, (u, v) untouched, when no search succeeded.
double BorderPointProjection(const MbSurface& surface, int side, const MbCartPoint3D& p, double& u,
                             double& v);

namespace detail {

// The lines inside the rectangle across which a surface is not smooth, for the direction u
// (lines u = const) or v: the inner knots of a spline surface (each distinct value once, kind
// order - multiplicity, so 1 or less on a crease), or the breaks the surface's GetBreakInfoU
// (GetBreakInfoV) reports; of the surface's GetSurface(), which shares its parameters. info is
// emptied first; only values farther than Math3D::paramRegion inside the limits are kept. True
// when there is at least one.
bool KnotLines(const MbSurface& s, bool uDirection, MbBreakInfo& info);

// Whether a knot line of either direction is a crease (kind 1 or less: the surface is only
// continuous across it); for a spline without building the lists.
bool HasCreases(const MbSurface& s);

// Nearest point of p on the parameter line u = fixed (v runs, alongV) or v = fixed over the whole
// range of the running parameter, sampled by SeedParams with its GetVCount() (GetUCount()) steps
// and knot lines: each sign change
// (or near vanishing) of the distance's derivative starts IsoLinePointProjectionNewton at the
// middle of its step, and where that fails across a sign change a bracketed search of the
// derivative's root (which also finds a kink of the line) takes over. Returns the best distance
// and writes its (u, v); kInfinitelyFar, (u, v) untouched, when nothing was found.
double IsoLineNearest(const MbSurface& surface, bool alongV, double fixed, const MbCartPoint3D& p, double& u,
                      double& v);

// The sample values of a direction for the searches: from its minimum in `count` equal steps to
// its maximum, with the knot lines of the direction (KnotLines) merged in and, between two knot
// lines closer than a step, the middle of their strip, so that a piece narrower than a step has
// samples of its own. values is emptied first; ascending.
void SeedParams(const MbSurface& s, bool uDirection, int count, std::vector<double>& values);

// Iterations of the refinement from a start point of a search.
constexpr int kProjectionIterations = 8;
// The refinements may move a parameter by this share of its span per step.
constexpr double kProjectionSpanShare = 0.1;
// A damped step is never longer than this, whatever the span.
constexpr double kProjectionStepCap = 1.0;
// A step close to converging: below this many tolerances near the end of the budget it earns the
// one doubling.
constexpr double kProjectionNearFactor = 1000.0;

// The start grid of the searches: GetUCount() (GetVCount()) intervals (lowered to the budget of
// a surface's points, see FitLattice), nodes (umin + i du, vmin + j dv), with the knot lines and
// the middles of narrow strips between them as nodes too (SeedParams); a closed direction leaves
// out the node on its seam unless `seam` is asked for. du and dv are the equal steps.
struct StartGrid {
  double du, dv;
  int nu, nv; // node counts
  std::vector<double> us, vs;
  StartGrid(const MbSurface& s, bool seam) {
    int cu = s.GetUCount(), cv = s.GetVCount();
    FitLattice(cu, cv);
    du = (s.GetUMax() - s.GetUMin()) / cu;
    dv = (s.GetVMax() - s.GetVMin()) / cv;
    SeedParams(s, true, cu, us);
    SeedParams(s, false, cv, vs);
    nu = static_cast<int>(us.size()) - ((s.IsUClosed() && !seam) ? 1 : 0);
    nv = static_cast<int>(vs.size()) - ((s.IsVClosed() && !seam) ? 1 : 0);
  }
  int64_t Nodes() const { return int64_t(nu) * int64_t(nv); }
  // Every other line of the direction with more nodes, its first and last kept (a pair search
  // thinning the grid to its budget); false when neither direction has two nodes.
  bool Halve() {
    if (nu < 2 && nv < 2) return false;
    std::vector<double>& ts = nu >= nv ? us : vs;
    int& n = nu >= nv ? nu : nv;
    const int dropped = static_cast<int>(ts.size()) - n;
    std::vector<double> kept;
    kept.reserve(ts.size() / 2 + 2);
    for (size_t i = 0; i + 1 < ts.size(); i += 2) kept.push_back(ts[i]);
    kept.push_back(ts.back());
    ts.swap(kept);
    n = std::max(1, static_cast<int>(ts.size()) - dropped);
    return true;
  }
  double U(int i) const { return us[static_cast<size_t>(i)]; }
  double V(int j) const { return vs[static_cast<size_t>(j)]; }
  // visit(u, v) for every node, rows (v) outer, columns (u) inner.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) visit(U(i), V(j));
  }
};

// The points (PointOn) of every node of the grid, rows (v) outer as ForEach visits them; a spline
// surface's, and a bounded surface's over one, from rows shared by the nodes (the same values).
void GridPoints(const MbSurface& s, const StartGrid& grid, std::vector<MbCartPoint3D>& points);

// Thins the start grid and a curve's samples (parameters ts, points cs and, when given, first
// derivatives ds, of one count) until every node meeting every sample fits allowed pairs: the
// more numerous first, every other line of the grid (Halve) or every other sample with both ends
// kept.
void FitCurvePairs(StartGrid& grid, SArray<double>& ts, SArray<MbCartPoint3D>& cs, SArray<MbVector3D>* ds,
                   int64_t allowed = kMaxSurfacePairs);

// Point and first derivatives at (u, v): the extending forms with ext, else the correcting ones,
// which correct u and v in place.
inline void SurfacePoint(const MbSurface& s, bool ext, double& u, double& v, MbCartPoint3D& p) {
  if (ext)
    s._PointOn(u, v, p);
  else
    s.PointOn(u, v, p);
}

inline void SurfaceFirst(const MbSurface& s, bool ext, double& u, double& v, MbCartPoint3D& p, MbVector3D& su,
                         MbVector3D& sv) {
  if (ext) {
    s._PointOn(u, v, p);
    s._DeriveU(u, v, su);
    s._DeriveV(u, v, sv);
  } else {
    s.PointOn(u, v, p);
    s.DeriveU(u, v, su);
    s.DeriveV(u, v, sv);
  }
}

inline void SurfaceSecond(const MbSurface& s, bool ext, double& u, double& v, MbVector3D& suu,
                          MbVector3D& suv, MbVector3D& svv) {
  if (ext) {
    s._DeriveUU(u, v, suu);
    s._DeriveUV(u, v, suv);
    s._DeriveVV(u, v, svv);
  } else {
    s.DeriveUU(u, v, suu);
    s.DeriveUV(u, v, suv);
    s.DeriveVV(u, v, svv);
  }
}

// The iteration budget of the surface refinements: iterations run for i = 0 ... n (n + 1 of
// them); once a step has been damped, or when every step is close to converging, a budget that is
// about to run out (i + 2 >= n) is doubled, once.
class NewtonBudget {
public:
  explicit NewtonBudget(int n) : n_(n), max_(2 * n) {}
  // After the step of iteration i; true when the budget is used up.
  bool Spent(int i, bool damped, bool near) {
    if (i + 2 >= n_ && n_ < max_ && (damped || near)) n_ *= 2;
    return i >= n_;
  }
  // The budget as it stands (doubled or not).
  int Current() const { return n_; }

private:
  int n_, max_;
};

// The determinant of the columns a, b, c.
inline double Det3(const MbVector3D& a, const MbVector3D& b, const MbVector3D& c) { return (a | b) * c; }

inline bool IsFinitePoint(double u, double v) { return std::isfinite(u) && std::isfinite(v); }

} // namespace detail
