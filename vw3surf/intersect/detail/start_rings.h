#pragma once
// What the start-point searches share: the node counts of a parameter rectangle, the seven-array
// sample grid and the walk of the rings of isoline segments of the second surface.

#include <cmath>

#include "core/containers/sarray.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/surface.h"

namespace detail {

// No direction of a search gets more cells than this, whatever its rectangle.
constexpr int kStartCountMax = 4096;
// Nor a grid (or a walk) more cells than this in all: an absurd rectangle stays bounded in memory
// and time; the grids of real surfaces stay far below it.
constexpr int kStartCellsMax = 65536;

// floor((hi - lo) count / (rangeMax - rangeMin)) + 1, at least 2 and at most kStartCountMax; a
// ratio that is no positive finite number (a zero range, a reversed or non-finite rectangle)
// gives 2. Computed in double before any conversion.
inline int StartCount(double lo, double hi, int count, double rangeMin, double rangeMax) {
  const double ratio = (hi - lo) * static_cast<double>(count) / (rangeMax - rangeMin);
  if (!std::isfinite(ratio) || !(ratio > 0.0)) return 2;
  const double n = std::floor(ratio) + 1.0;
  if (n < 2.0) return 2;
  if (n > kStartCountMax) return kStartCountMax;
  return static_cast<int>(n);
}

// Lowers the larger of two counts so that nu nv <= kStartCellsMax (each count at most
// kStartCountMax, so the smaller one is left as it is and the larger stays above 2).
inline void CapStartCells(int& nu, int& nv) {
  if (static_cast<long long>(nu) * nv <= kStartCellsMax) return;
  if (nu >= nv)
    nu = kStartCellsMax / nv;
  else
    nv = kStartCellsMax / nu;
}

// The counts of one surface over its rectangle, capped.
inline void StartCounts(const MbSurface& s, double umin, double umax, double vmin, double vmax, int& nu,
                        int& nv) {
  nu = StartCount(umin, umax, s.GetUCount(), s.GetUMin(), s.GetUMax());
  nv = StartCount(vmin, vmax, s.GetVCount(), s.GetVMin(), s.GetVMax());
  CapStartCells(nu, nv);
}

inline bool FiniteRectangle(double umin, double umax, double vmin, double vmax) {
  return std::isfinite(umin) && std::isfinite(umax) && std::isfinite(vmin) && std::isfinite(vmax);
}

inline bool FinitePair(double u, double v) { return std::isfinite(u) && std::isfinite(v); }

template <class V>
bool FiniteXYZ(const V& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// The sample grid of the first surface: one entry per node in each of the seven arrays. A node
// whose point or derivatives are not finite is left out.
struct StartGrid {
  SArray<MbCartPoint3D> points;
  SArray<MbVector3D> derivesU, derivesV;
  SArray<double> us, vs;
  SArray<MbCartPoint3D> boxMin, boxMax;

  explicit StartGrid(unsigned nodes)
      : points(nodes, 2), derivesU(nodes, 2), derivesV(nodes, 2), us(nodes, 2), vs(nodes, 2),
        boxMin(nodes, 2), boxMax(nodes, 2) {}

  // Adds the node; its box is that of p +- a +- b.
  void Add(double u, double v, const MbCartPoint3D& p, const MbVector3D& su, const MbVector3D& sv,
           const MbVector3D& a, const MbVector3D& b) {
    if (!FiniteXYZ(p) || !FiniteXYZ(su) || !FiniteXYZ(sv) || !FiniteXYZ(a) || !FiniteXYZ(b)) return;
    MbCartPoint3D lo, hi;
    Box(p, a, b, lo, hi);
    points.Add(p);
    derivesU.Add(su);
    derivesV.Add(sv);
    us.Add(u);
    vs.Add(v);
    boxMin.Add(lo);
    boxMax.Add(hi);
  }

  // The box of p +- a +- b.
  static void Box(const MbCartPoint3D& p, const MbVector3D& a, const MbVector3D& b, MbCartPoint3D& lo,
                  MbCartPoint3D& hi) {
    const double ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
    const double bx = std::fabs(b.x), by = std::fabs(b.y), bz = std::fabs(b.z);
    lo = MbCartPoint3D(p.x - ax - bx, p.y - ay - by, p.z - az - bz);
    hi = MbCartPoint3D(p.x + ax + bx, p.y + ay + by, p.z + az + bz);
  }
};

// Whether the boxes [lo1, hi1] and [lo2, hi2] overlap strictly in all three coordinates.
inline bool BoxesOverlap(const MbCartPoint3D& lo1, const MbCartPoint3D& hi1, const MbCartPoint3D& lo2,
                         const MbCartPoint3D& hi2) {
  return lo1.x < hi2.x && hi1.x > lo2.x && lo1.y < hi2.y && hi1.y > lo2.y && lo1.z < hi2.z && hi1.z > lo2.z;
}

// The rings of isoline segments of the second surface, from its rectangle's boundary inwards:
// for k = 0, 1, ... while k <= nv - k and k <= nu - k, the segments bottom, top, left, right,
// each given to segment(direction, u2, v2, h, across, first, last) with direction 0 along u (v
// fixed) and 1 along v, the first sample (bound +- k step, not accumulated), the step along and
// the step across it and the index range k to n - k. On the outermost ring a boundary that is a
// pole is left out; a closed direction's second boundary (top when v-closed, right when
// u-closed) is scanned only for 0 < k < n - k, since it coincides with the first.
template <class Segment>
void WalkStartRings(const MbSurface& s2, double umin2, double umax2, double vmin2, double vmax2,
                    bool uclosed2, bool vclosed2, int nu2, int nv2, Segment&& segment) {
  const double du2 = (umax2 - umin2) / nu2, dv2 = (vmax2 - vmin2) / nv2;
  const bool poleVMin = s2.GetPoleVMin(), poleVMax = s2.GetPoleVMax();
  const bool poleUMin = s2.GetPoleUMin(), poleUMax = s2.GetPoleUMax();
  for (int k = 0; k <= nv2 - k && k <= nu2 - k; ++k) {
    const double left = umin2 + k * du2, right = umax2 - k * du2;
    const double bottom = vmin2 + k * dv2, top = vmax2 - k * dv2;
    if (k > 0 || !poleVMin) segment(0, left, bottom, du2, dv2, k, nu2 - k);
    if ((k > 0 || !poleVMax) && (!vclosed2 || (0 < k && k < nv2 - k)))
      segment(0, left, top, du2, dv2, k, nu2 - k);
    if (k > 0 || !poleUMin) segment(1, left, bottom, dv2, du2, k, nv2 - k);
    if ((k > 0 || !poleUMax) && (!uclosed2 || (0 < k && k < nu2 - k)))
      segment(1, right, bottom, dv2, du2, k, nv2 - k);
  }
}

// Whether an entry of the lists lies within the regions of (u1, v1, u2, v2) in all four
// parameters.
inline bool StartListed(const SArray<MbCartPoint>& list1, const SArray<MbCartPoint>& list2, double u1,
                        double v1, double u2, double v2, double ur1, double vr1, double ur2, double vr2) {
  const unsigned n = list1.Count() < list2.Count() ? list1.Count() : list2.Count();
  for (unsigned i = 0; i < n; ++i)
    if (std::fabs(u1 - list1[i].x) <= ur1 && std::fabs(v1 - list1[i].y) <= vr1 &&
        std::fabs(u2 - list2[i].x) <= ur2 && std::fabs(v2 - list2[i].y) <= vr2)
      return true;
  return false;
}

// Records a start point: at index 0 of both lists on the outermost ring, else appended.
inline void StartRecord(SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2, double u1, double v1,
                        double u2, double v2, int first) {
  if (first == 0) {
    list1.InsertInd(0, MbCartPoint(u1, v1));
    list2.InsertInd(0, MbCartPoint(u2, v2));
  } else {
    list1.Add(MbCartPoint(u1, v1));
    list2.Add(MbCartPoint(u2, v2));
  }
}

} // namespace detail
