// The point projection of any surface: the two border helpers that the nearest-foot search and
// the offset surface share, and what the projection, the curve intersection and the nearest
// points of a surface have in common (the start grid, the evaluation by the extension flag, the
// Newton budget with its one doubling).
#pragma once

#include <algorithm>
#include <cmath>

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
// u = umin. The running parameter is sampled in GetUCount() (GetVCount()) steps through the
// guarded walk; each sign change (or near vanishing) of the distance's derivative starts
// IsoLinePointProjectionNewton at the middle of its step. Returns the distance of the best foot
// and writes it to (u, v); detail::kInfinitelyFar, (u, v) untouched, when no search succeeded.
double BorderPointProjection(const MbSurface& surface, int side, const MbCartPoint3D& p, double& u,
                             double& v);

namespace detail {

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
// a surface's points, see FitLattice), nodes
// (umin + i du, vmin + j dv); a closed direction leaves out the node on its seam unless `seam` is
// asked for.
struct StartGrid {
  double umin, vmin, du, dv;
  int nu, nv; // node counts
  StartGrid(const MbSurface& s, bool seam) {
    int cu = s.GetUCount(), cv = s.GetVCount();
    FitLattice(cu, cv);
    umin = s.GetUMin();
    vmin = s.GetVMin();
    du = (s.GetUMax() - umin) / cu;
    dv = (s.GetVMax() - vmin) / cv;
    nu = (s.IsUClosed() && !seam) ? cu : cu + 1;
    nv = (s.IsVClosed() && !seam) ? cv : cv + 1;
  }
  double U(int i) const { return umin + i * du; }
  double V(int j) const { return vmin + j * dv; }
  // visit(u, v) for every node, rows (v) outer, columns (u) inner.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) visit(U(i), V(j));
  }
};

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

private:
  int n_, max_;
};

// The determinant of the columns a, b, c.
inline double Det3(const MbVector3D& a, const MbVector3D& b, const MbVector3D& c) { return (a | b) * c; }

inline bool IsFinitePoint(double u, double v) { return std::isfinite(u) && std::isfinite(v); }

} // namespace detail
