// Evaluation of the spline surface: the parameter corrections, the basis of each direction from the
// span tables of core's NURBS evaluation, the weighted sums of the cache and the rational terms.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/detail/fundamental_forms.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using nurbs_alg::Hom;

// What one fill of the sums reads and writes.
struct SumJob {
  const Hom<3>* net; // the weighted net, row-major
  int rows;
  int cols;
  int fu; // control index of the first u basis function
  int fv;
  const double* Nu; // u basis rows (derivative k at Nu + k * pu)
  const double* Nv;
  Hom<3>* R;            // row sums: R[du * pv + j] = sum over i of Nu(du, i) point(fv + j, fu + i)
  int from;             // first derivative order of the terms to fill
  int level;            // last one
  MbCartPoint3D* terms; // the ten terms A(k), written from order from to level
  double* weights;      // their weights W(k)
  bool polynomial;      // the weights are all 1: W(0) = 1 and the others 0, not the sums
};

// W(k) of a term whose weight sum is w.
inline double TermWeight(const SumJob& j, int k, double w) { return j.polynomial ? (k == 0 ? 1.0 : 0.0) : w; }

// Index into [0, n) of a control index of a closed direction (never beyond n + order - 1 here, but
// an order above the count may pass n more than once).
inline int Wrap(int i, int n) {
  while (i >= n) i -= n;
  return i;
}

// Two doubles of one register: the sums run on the (x, y) and (z, w) halves of a homogeneous
// point, each lane the same products and additions in the same order as one component at a time.
typedef double Pair __attribute__((vector_size(16)));

inline Pair LoadPair(const double* p) {
  Pair r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

inline void StorePair(double* p, Pair r) { std::memcpy(p, &r, sizeof r); }

// The sums of the terms of derivative orders from .. level, all four components (on a net whose
// weights are all 1 the weight sums are formed and not read). PU and PV fix the orders where they
// are small (0: run-time values pu, pv), FROM and TO the levels (-1: the run-time levels of the
// job), so that the sums unroll and stay in registers.
template <int PU, int PV, bool WRAP, int FROM = -1, int TO = -1>
void SumTerms(const SumJob& j, int puRun, int pvRun) {
  const int pu = (PU > 0) ? PU : puRun, pv = (PV > 0) ? PV : pvRun;
  const int from = (FROM >= 0) ? FROM : j.from, level = (TO >= 0) ? TO : j.level;
  constexpr int kU = (PU > 0) ? PU : nurbs_alg::kMaxOrder;
  // The u basis values of the new orders, each in both lanes, shared by every row.
  Pair nu[4][kU];
#pragma GCC unroll 4
  for (int du = from; du <= level; ++du)
#pragma GCC unroll 8
    for (int i = 0; i < pu; ++i) nu[du][i] = Pair{j.Nu[du * pu + i], j.Nu[du * pu + i]};
  int colIndex[kU];
#pragma GCC unroll 8
  for (int i = 0; i < pu; ++i) colIndex[i] = WRAP ? Wrap(j.fu + i, j.cols) : j.fu + i;
    // Row sums of the derivative orders along u that the new terms need and that are not held.
#pragma GCC unroll 8
  for (int jv = 0; jv < pv; ++jv) {
    const int r = Wrap(j.fv + jv, j.rows);
    const Hom<3>* row = j.net + size_t(r) * size_t(j.cols);
    Pair acc[4][2];
#pragma GCC unroll 4
    for (int du = from; du <= level; ++du) acc[du][0] = acc[du][1] = Pair{0.0, 0.0};
#pragma GCC unroll 8
    for (int i = 0; i < pu; ++i) {
      const double* h = row[colIndex[i]].c;
      const Pair lo = LoadPair(h), hi = LoadPair(h + 2);
#pragma GCC unroll 4
      for (int du = from; du <= level; ++du) {
        acc[du][0] += nu[du][i] * lo;
        acc[du][1] += nu[du][i] * hi;
      }
    }
#pragma GCC unroll 4
    for (int du = from; du <= level; ++du) {
      double* out = j.R[du * pv + jv].c;
      StorePair(out, acc[du][0]);
      StorePair(out + 2, acc[du][1]);
    }
  }
#pragma GCC unroll 4
  for (int L = from; L <= level; ++L) {
    const int first = L * (L + 1) / 2;
#pragma GCC unroll 4
    for (int du = L; du >= 0; --du) {
      const int dv = L - du;
      const double* N = j.Nv + dv * pv;
      const Hom<3>* R = j.R + du * pv;
      Pair lo = {0.0, 0.0}, hi = {0.0, 0.0};
#pragma GCC unroll 8
      for (int jv = 0; jv < pv; ++jv) {
        const Pair nn = {N[jv], N[jv]};
        lo += nn * LoadPair(R[jv].c);
        hi += nn * LoadPair(R[jv].c + 2);
      }
      const int k = first + (L - du);
      j.terms[k].Init(lo[0], lo[1], hi[0]);
      j.weights[k] = TermWeight(j, k, hi[1]);
    }
  }
}

// SumTerms with the column wrap of a closed u direction only where the span needs it.
template <int PU, int PV, int FROM = -1, int TO = -1>
void SumTermsWrapped(const SumJob& j, int pu, int pv) {
  if (j.fu + pu > j.cols)
    SumTerms<PU, PV, true, FROM, TO>(j, pu, pv);
  else
    SumTerms<PU, PV, false, FROM, TO>(j, pu, pv);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define VW_SPLINE_QUAD_LANES 1

// Four doubles of one register: a whole homogeneous point at a time, each lane again the same
// products and additions in the same order (multiplications and additions only, never fused).
typedef double Quad __attribute__((vector_size(32)));

// SumTerms on processors with four-lane registers, for the fixed orders and levels.
template <int PU, int PV, bool WRAP, int FROM, int TO>
__attribute__((target("avx"))) void SumTermsQuad(const SumJob& j) {
  Quad nu[TO + 1][PU];
#pragma GCC unroll 4
  for (int du = FROM; du <= TO; ++du)
#pragma GCC unroll 8
    for (int i = 0; i < PU; ++i) {
      const double n = j.Nu[du * PU + i];
      nu[du][i] = Quad{n, n, n, n};
    }
  int colIndex[PU];
#pragma GCC unroll 8
  for (int i = 0; i < PU; ++i) colIndex[i] = WRAP ? Wrap(j.fu + i, j.cols) : j.fu + i;
#pragma GCC unroll 8
  for (int jv = 0; jv < PV; ++jv) {
    const int r = Wrap(j.fv + jv, j.rows);
    const Hom<3>* row = j.net + size_t(r) * size_t(j.cols);
    Quad acc[TO + 1];
#pragma GCC unroll 4
    for (int du = FROM; du <= TO; ++du) acc[du] = Quad{0.0, 0.0, 0.0, 0.0};
#pragma GCC unroll 8
    for (int i = 0; i < PU; ++i) {
      Quad h;
      std::memcpy(&h, row[colIndex[i]].c, sizeof h);
#pragma GCC unroll 4
      for (int du = FROM; du <= TO; ++du) acc[du] += nu[du][i] * h;
    }
#pragma GCC unroll 4
    for (int du = FROM; du <= TO; ++du) std::memcpy(j.R[du * PV + jv].c, &acc[du], sizeof acc[du]);
  }
#pragma GCC unroll 4
  for (int L = FROM; L <= TO; ++L) {
    const int first = L * (L + 1) / 2;
#pragma GCC unroll 4
    for (int du = L; du >= 0; --du) {
      const double* N = j.Nv + (L - du) * PV;
      const Hom<3>* R = j.R + du * PV;
      Quad a = {0.0, 0.0, 0.0, 0.0};
#pragma GCC unroll 8
      for (int jv = 0; jv < PV; ++jv) {
        Quad h;
        std::memcpy(&h, R[jv].c, sizeof h);
        a += Quad{N[jv], N[jv], N[jv], N[jv]} * h;
      }
      const int k = first + (L - du);
      j.terms[k].Init(a[0], a[1], a[2]);
      j.weights[k] = TermWeight(j, k, a[3]);
    }
  }
}

// The processor has four-lane registers (asked once).
bool QuadLanes() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return has;
}
#endif

// The sums for fixed orders and levels: four lanes where the processor has them, else two.
template <int PU, int PV, int FROM, int TO>
void SumTermsFixed(const SumJob& j) {
#ifdef VW_SPLINE_QUAD_LANES
  if (QuadLanes()) {
    if (j.fu + PU > j.cols)
      SumTermsQuad<PU, PV, true, FROM, TO>(j);
    else
      SumTermsQuad<PU, PV, false, FROM, TO>(j);
    return;
  }
#endif
  SumTermsWrapped<PU, PV, FROM, TO>(j, PU, PV);
}

// The sums for fixed orders: the levels of a fresh point (0 .. 1, 0 .. 2) and the second level
// added at the cached point fixed too, any other run-time levels.
template <int PU, int PV>
void SumTermsOfOrders(const SumJob& j) {
  const int levels = j.from * 4 + j.level; // (from, level) as one number
  if (levels == 1) return SumTermsFixed<PU, PV, 0, 1>(j);
  if (levels == 2) return SumTermsFixed<PU, PV, 0, 2>(j);
  if (levels == 10) return SumTermsFixed<PU, PV, 2, 2>(j);
  SumTermsWrapped<PU, PV>(j, PU, PV);
}

// The orders of the v direction for a fixed u order.
template <int PU>
void SumTermsOfU(const SumJob& j, int pv) {
  switch (pv) {
  case 2:
    return SumTermsOfOrders<PU, 2>(j);
  case 3:
    return SumTermsOfOrders<PU, 3>(j);
  default:
    return SumTermsOfOrders<PU, 4>(j);
  }
}

// Every pair of orders 2 to 4 (the linear, quadratic and cubic pieces of most surfaces, mixed ones
// included) unrolls; other orders take the run-time loops. The values are the same either way: each
// form makes the same products and sums in the same order.
void SumTermsFor(const SumJob& j, int pu, int pv) {
  if (pu < 2 || pu > 4 || pv < 2 || pv > 4) return SumTermsWrapped<0, 0>(j, pu, pv);
  switch (pu) {
  case 2:
    return SumTermsOfU<2>(j, pv);
  case 3:
    return SumTermsOfU<3>(j, pv);
  default:
    return SumTermsOfU<4>(j, pv);
  }
}

// The basis of one direction at t on span b from the span's reciprocals: the triangle and the
// derivative rows 0 .. level.
template <int P>
NURBS_ALG_INLINE void DirectionBasis(const double* knots, int p, int b, double t, int level,
                                     const double* recip, double* tri, double* scratch, double* basis) {
  nurbs_alg::SpanBasis<P>(knots, p, b, t, recip, tri, scratch);
  nurbs_alg::SpanBasisDerivs<P>(p, level, recip, tri, basis);
}

void Basis(const double* knots, int p, int b, double t, int level, const double* recip, double* tri,
           double* scratch, double* basis) {
  switch (p) {
  case 2:
    DirectionBasis<2>(knots, p, b, t, level, recip, tri, scratch, basis);
    break;
  case 3:
    DirectionBasis<3>(knots, p, b, t, level, recip, tri, scratch, basis);
    break;
  case 4:
    DirectionBasis<4>(knots, p, b, t, level, recip, tri, scratch, basis);
    break;
  default:
    DirectionBasis<0>(knots, p, b, t, level, recip, tri, scratch, basis);
    break;
  }
}

// The derivative rows 0 .. level of one direction from the triangle that Basis left. The level is
// passed on as a constant (2 or 3: only a higher level than the cached one comes here) where the
// order is small, so that the recursion unrolls.
template <int P>
void BasisDerivsOf(int p, int level, const double* recip, const double* tri, double* basis) {
  if (level == 2)
    nurbs_alg::SpanBasisDerivs<P>(p, 2, recip, tri, basis);
  else
    nurbs_alg::SpanBasisDerivs<P>(p, 3, recip, tri, basis);
}

// Row 2 alone of one direction (p >= 3), where rows 0 and 1 are held: the values BasisDerivs gives.
void SecondBasisRow(int p, const double* recip, const double* tri, double* basis) {
  switch (p) {
  case 3:
    nurbs_alg::SpanBasisSecondRow<3>(p, recip, tri, basis);
    break;
  case 4:
    nurbs_alg::SpanBasisSecondRow<4>(p, recip, tri, basis);
    break;
  default:
    nurbs_alg::SpanBasisSecondRow<0>(p, recip, tri, basis);
    break;
  }
}

void BasisDerivs(int p, int level, const double* recip, const double* tri, double* basis) {
  switch (p) {
  case 2:
    BasisDerivsOf<2>(p, level, recip, tri, basis);
    break;
  case 3:
    BasisDerivsOf<3>(p, level, recip, tri, basis);
    break;
  case 4:
    BasisDerivsOf<4>(p, level, recip, tri, basis);
    break;
  default:
    nurbs_alg::SpanBasisDerivs<0>(p, level, recip, tri, basis);
    break;
  }
}

// Span b of the parameter (already clamped into the range): the interval knots[b] < t <= knots[b+1]
// of positive length, the hint tried first.
NURBS_ALG_INLINE int SpanOf(const SArray<double>& knots, int p, double t, int32_t hint, double& guess) {
  if (guess == 0.0) guess = nurbs_alg::SpanGuessScale(knots.GetAddr(), int(knots.Count()), p);
  return nurbs_alg::FindSpan(knots.GetAddr(), int(knots.Count()), p, t, hint, guess);
}

// The correction of the correcting forms on the range [a, b] of a valid direction in one pass:
// wrapped by the period when closed (b included stays), clamped when open, NaN to the start.
inline void CorrectInRange(double& t, double a, double b, bool closed) {
  if (closed && (t < a || t > b)) t -= (b - a) * std::floor((t - a) / (b - a));
  if (t > b)
    t = b;
  else if (!(t > a))
    t = a;
}

// Clamps t into the range of the knots; NaN becomes the range start. False for knots of no range.
bool ClampToKnots(int order, const SArray<double>& knots, double& t) {
  if (order < 1 || knots.Count() < unsigned(2 * order)) return false;
  const double a = knots[unsigned(order - 1)], b = knots[knots.Count() - unsigned(order)];
  if (t > b)
    t = b;
  else if (!(t > a))
    t = a;
  return true;
}

void Zero(MbVector3D& d) { d.Init(0.0, 0.0, 0.0); }

// Pu x Pv made unit; zero stays zero.
inline void UnitNormal(const MbVector3D& pu, const MbVector3D& pv, MbVector3D& n) {
  n = pu | pv;
  const double len = n.Length();
  if (len > 0.0)
    n /= len;
  else
    Zero(n);
}

// The range of a direction of positive order (GetUMin and GetUMax, GetVMin and GetVMax).
inline double RangeStart(const SArray<double>& knots, int order) { return knots[unsigned(order - 1)]; }
inline double RangeEnd(const SArray<double>& knots, int order) {
  return knots[knots.Count() - unsigned(order)];
}

} // namespace

// At the cached parameters (corrected ones, which the correction keeps; the empty surface caches
// nothing) nothing is done, inline in each evaluation. A call for the second level marks it asked
// for at this point, after its fill, so that the next point's fill forms it at once.
inline void MbSplineSurface::CalculateSpline(double& u, double& v, int level) const {
  if (!(cacheLevel >= level && u == cacheU && v == cacheV)) CalculateSplineAt(u, v, level);
  if (level >= 2) secondAsked = true;
}

// The cache holds (u, v) itself: a corrected point, inside the ranges, where the extending forms
// are the correcting ones.
inline bool MbSplineSurface::AtCachedPoint(double u, double v) const {
  return cacheLevel > 0 && u == cacheU && v == cacheV;
}

// The cache holds (u, v) itself and InteriorFrame found it interior.
inline bool MbSplineSurface::AtInteriorCachedPoint(double u, double v) const {
  return (quotientsFormed & kInteriorPoint) != 0 && AtCachedPoint(u, v);
}

void MbSplineSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  CalculateSpline(u, v, 1);
  TermPoint(p);
}

void MbSplineSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 1);
  TermVector(1, d);
}

void MbSplineSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 1);
  TermVector(2, d);
}

void MbSplineSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 2);
  TermVector(3, d);
}

void MbSplineSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 2);
  TermVector(5, d);
}

void MbSplineSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 2);
  TermVector(4, d);
}

void MbSplineSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 3);
  TermVector(6, d);
}

void MbSplineSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 3);
  TermVector(7, d);
}

void MbSplineSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 3);
  TermVector(8, d);
}

void MbSplineSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CalculateSpline(u, v, 3);
  TermVector(9, d);
}

void MbSplineSurface::Normal(double& u, double& v, MbVector3D& n) const {
  CorrectUParam(u);
  CorrectVParam(v);
  if (uDegree > 0) {
    ClampToKnots(uDegree, uKnots, u);
    ClampToKnots(vDegree, vKnots, v);
  }
  PoleShiftedNormal(u, v, false, n);
}

void MbSplineSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  if (InsideRanges(u, v)) { // PointOn at (u, v)
    CalculateSpline(u, v, 1);
    return TermPoint(p);
  }
  _CheckParam(u, v);
  MbSurface::_PointOn(u, v, p);
}

void MbSplineSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  if (AtCachedPoint(u, v)) return TermVector(1, d);
  if (InsideRanges(u, v)) return MbSplineSurface::DeriveU(u, v, d);
  _CheckParam(u, v);
  MbSurface::_DeriveU(u, v, d);
}

void MbSplineSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  if (AtCachedPoint(u, v)) return TermVector(2, d);
  if (InsideRanges(u, v)) return MbSplineSurface::DeriveV(u, v, d);
  _CheckParam(u, v);
  MbSurface::_DeriveV(u, v, d);
}

void MbSplineSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  if (InsideRanges(u, v)) {
    CalculateSpline(u, v, 1);
    return MbSplineSurface::DeriveUU(u, v, d);
  }
  _CheckParam(u, v);
  MbSurface::_DeriveUU(u, v, d);
}

void MbSplineSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  if (InsideRanges(u, v)) {
    CalculateSpline(u, v, 1);
    return MbSplineSurface::DeriveVV(u, v, d);
  }
  _CheckParam(u, v);
  MbSurface::_DeriveVV(u, v, d);
}

void MbSplineSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  if (InsideRanges(u, v)) {
    CalculateSpline(u, v, 1);
    return MbSplineSurface::DeriveUV(u, v, d);
  }
  _CheckParam(u, v);
  MbSurface::_DeriveUV(u, v, d);
}

void MbSplineSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  if (InsideRanges(u, v)) {
    CalculateSpline(u, v, 1);
    return MbSplineSurface::DeriveUUU(u, v, d);
  }
  _CheckParam(u, v);
  MbSurface::_DeriveUUU(u, v, d);
}

void MbSplineSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  if (InsideRanges(u, v)) {
    CalculateSpline(u, v, 1);
    return MbSplineSurface::DeriveUUV(u, v, d);
  }
  _CheckParam(u, v);
  MbSurface::_DeriveUUV(u, v, d);
}

void MbSplineSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  if (InsideRanges(u, v)) {
    CalculateSpline(u, v, 1);
    return MbSplineSurface::DeriveUVV(u, v, d);
  }
  _CheckParam(u, v);
  MbSurface::_DeriveUVV(u, v, d);
}

void MbSplineSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  if (InsideRanges(u, v)) {
    CalculateSpline(u, v, 1);
    return MbSplineSurface::DeriveVVV(u, v, d);
  }
  _CheckParam(u, v);
  MbSurface::_DeriveVVV(u, v, d);
}

void MbSplineSurface::_Normal(double u, double v, MbVector3D& n) const {
  if (AtInteriorCachedPoint(u, v) || Interior(u, v)) {
    InteriorFrame(u, v, false);
    n = frameNormal;
    return;
  }
  _CheckParam(u, v);
  PoleShiftedNormal(u, v, true, n);
}

void MbSplineSurface::_NormalU(double u, double v, MbVector3D& d) const {
  if (!AtInteriorCachedPoint(u, v) && !Interior(u, v)) return MbSurface::_NormalU(u, v, d);
  InteriorFrame(u, v, true);
  d = frameNormalU;
}

void MbSplineSurface::_NormalV(double u, double v, MbVector3D& d) const {
  if (!AtInteriorCachedPoint(u, v) && !Interior(u, v)) return MbSurface::_NormalV(u, v, d);
  InteriorFrame(u, v, true);
  d = frameNormalV;
}

void MbSplineSurface::CalculateSplineAt(double& u, double& v, int level) const {
  if (uDegree <= 0 || vDegree <= 0) { // the empty surface indexes nothing
    CorrectUParam(u);
    CorrectVParam(v);
    return;
  }
  const int pu = uDegree, pv = vDegree;
  const SArray<double>& uk = uKnots;
  const SArray<double>& vk = vKnots;
  CorrectInRange(u, uk[unsigned(pu - 1)], uk[uk.Count() - unsigned(pu)], uClosed);
  CorrectInRange(v, vk[unsigned(pv - 1)], vk[vk.Count() - unsigned(pv)], vClosed);
  level = std::clamp(level, 1, 3);
  const double near = Math3D::constDoubleRegion;
  const int held = cacheLevel;
  const double cu = cacheU, cv = cacheV;
  const bool here = held > 0 && std::fabs(u - cu) < near && std::fabs(v - cv) < near;
  if (here && held >= level) return;
  FillCache(here ? cu : u, here ? cv : v, level);
}

bool MbSplineSurface::LatticeTerms(const double* us, int nu, const double* vs, int nv, size_t stride,
                                   MbCartPoint3D* points, MbVector3D* tu, MbVector3D* tv) const {
  const int pu = uDegree, pv = vDegree;
  if (pu <= 0 || pv <= 0 || nu <= 0 || nv <= 0) return false;
  const double u0 = RangeStart(uKnots, pu), u1 = RangeEnd(uKnots, pu);
  const double v0 = RangeStart(vKnots, pv), v1 = RangeEnd(vKnots, pv);
  for (int i = 0; i < nu; ++i)
    if (!uClosed && !(us[i] >= u0 && us[i] <= u1)) return false;
  for (int j = 0; j < nv; ++j)
    if (!vClosed && !(vs[j] >= v0 && vs[j] <= v1)) return false;
  const bool tangents = tu != nullptr && tv != nullptr;
  const int rows = vPointCount, cols = uPointCount;
  const nurbs_alg::Hom<3>* net = weighted.GetAddr();
  double recipScratch[2 * nurbs_alg::kMaxOrder], basis[4 * nurbs_alg::kMaxOrder];
  double tri[nurbs_alg::kMaxOrder * nurbs_alg::kMaxOrder];
  // Every u value: its first control column and basis rows 0 and 1, as a fill at it forms them.
  std::vector<int> firstColumn(static_cast<size_t>(nu));
  std::vector<double> uBasis(static_cast<size_t>(nu) * 2 * size_t(pu));
  double guess = 0.0;
  int32_t hint = nurbs_alg::kNoSpan;
  for (int i = 0; i < nu; ++i) {
    double u = us[i];
    CorrectInRange(u, u0, u1, uClosed);
    const int b = SpanOf(uKnots, pu, u, hint, guess);
    if (b < 0) return false;
    hint = b;
    Basis(uKnots.GetAddr(), pu, b, u, 1, uRecip.GetAddr() + size_t(b) * size_t(pu * pu), tri, recipScratch,
          basis);
    std::copy(basis, basis + 2 * pu,
              uBasis.begin() + static_cast<std::ptrdiff_t>(size_t(i) * 2 * size_t(pu)));
    firstColumn[static_cast<size_t>(i)] = b - (pu - 1);
  }
  // The row sums of the u values over the rows of one v span (values and u derivatives), formed
  // again where the span changes: R[(i * 2 + du) * pv + jv].
  std::vector<nurbs_alg::Hom<3>> sums(static_cast<size_t>(nu) * 2 * size_t(pv));
  int heldSpan = -1;
  guess = 0.0;
  hint = nurbs_alg::kNoSpan;
  for (int j = 0; j < nv; ++j) {
    double v = vs[j];
    CorrectInRange(v, v0, v1, vClosed);
    const int bv = SpanOf(vKnots, pv, v, hint, guess);
    if (bv < 0) return false; // not met on valid knots, before anything is written
    hint = bv;
    Basis(vKnots.GetAddr(), pv, bv, v, 1, vRecip.GetAddr() + size_t(bv) * size_t(pv * pv), tri, recipScratch,
          basis);
    const int fv = bv - (pv - 1);
    if (bv != heldSpan) {
      heldSpan = bv;
      for (int i = 0; i < nu; ++i) {
        const double* Nu = uBasis.data() + size_t(i) * 2 * size_t(pu);
        const int fu = firstColumn[static_cast<size_t>(i)];
        for (int jv = 0; jv < pv; ++jv) {
          const nurbs_alg::Hom<3>* row = net + size_t(Wrap(fv + jv, rows)) * size_t(cols);
          double v0x = 0.0, v0y = 0.0, v0z = 0.0, v0w = 0.0, v1x = 0.0, v1y = 0.0, v1z = 0.0, v1w = 0.0;
          for (int ii = 0; ii < pu; ++ii) {
            const double n0 = Nu[ii], n1 = Nu[pu + ii];
            const double* h = row[Wrap(fu + ii, cols)].c;
            v0x += n0 * h[0];
            v0y += n0 * h[1];
            v0z += n0 * h[2];
            v0w += n0 * h[3];
            v1x += n1 * h[0];
            v1y += n1 * h[1];
            v1z += n1 * h[2];
            v1w += n1 * h[3];
          }
          nurbs_alg::Hom<3>* out = sums.data() + size_t(i) * 2 * size_t(pv) + size_t(jv);
          out[0].c[0] = v0x;
          out[0].c[1] = v0y;
          out[0].c[2] = v0z;
          out[0].c[3] = v0w;
          out[pv].c[0] = v1x;
          out[pv].c[1] = v1y;
          out[pv].c[2] = v1z;
          out[pv].c[3] = v1w;
        }
      }
    }
    for (int i = 0; i < nu; ++i) {
      const nurbs_alg::Hom<3>* R0 = sums.data() + size_t(i) * 2 * size_t(pv);
      const nurbs_alg::Hom<3>* R1 = R0 + pv;
      // The terms point, u and v of the fill: sums along v of the row sums, in the order of the fill.
      double a0[4] = {0.0, 0.0, 0.0, 0.0}, a1[4] = {0.0, 0.0, 0.0, 0.0}, a2[4] = {0.0, 0.0, 0.0, 0.0};
      for (int jv = 0; jv < pv; ++jv) {
        const double n0 = basis[jv], n1 = basis[pv + jv];
        const double *r0 = R0[jv].c, *r1 = R1[jv].c;
        a0[0] += n0 * r0[0];
        a0[1] += n0 * r0[1];
        a0[2] += n0 * r0[2];
        a0[3] += n0 * r0[3];
        if (!tangents) continue;
        a1[0] += n0 * r1[0];
        a1[1] += n0 * r1[1];
        a1[2] += n0 * r1[2];
        a1[3] += n0 * r1[3];
        a2[0] += n1 * r0[0];
        a2[1] += n1 * r0[1];
        a2[2] += n1 * r0[2];
        a2[3] += n1 * r0[3];
      }
      const size_t at = size_t(j) * stride + size_t(i);
      MbVector3D P0(a0[0], a0[1], a0[2]), P1(a1[0], a1[1], a1[2]), P2(a2[0], a2[1], a2[2]);
      if (!polynomial) { // the quotients of FormQuotients
        const double inv = (a0[3] != 0.0) ? 1.0 / a0[3] : 1.0;
        P0 = P0 * inv;
        P1 = (P1 - P0 * a1[3]) * inv;
        P2 = (P2 - P0 * a2[3]) * inv;
      }
      points[at].Init(P0.x, P0.y, P0.z);
      if (!tangents) continue;
      tu[at] = P1;
      tu[at].Normalize();
      tv[at] = P2;
      tv[at].Normalize();
    }
  }
  cacheLevel = 0;
  secondAsked = false;
  return true;
}

int MbSplineSurface::KnotIndex(int order, const SArray<double>& knots, double& t) {
  if (order < 2 || order > nurbs_alg::kMaxOrder || !ClampToKnots(order, knots, t)) return -1;
  double guess = 0.0;
  const int b = SpanOf(knots, order, t, -1, guess);
  return b < 0 ? -1 : b + 1;
}

int MbSplineSurface::CalculateFunctions(int order, const SArray<double>& knots, double& t, double* out) {
  const int i = KnotIndex(order, knots, t);
  if (i < 0 || out == nullptr) return -1;
  double recip[nurbs_alg::kMaxOrder * nurbs_alg::kMaxOrder], tri[nurbs_alg::kMaxOrder * nurbs_alg::kMaxOrder];
  double scratch[2 * nurbs_alg::kMaxOrder];
  nurbs_alg::SpanReciprocals<0>(knots.GetAddr(), order, i - 1, recip);
  Basis(knots.GetAddr(), order, i - 1, t, 3, recip, tri, scratch, out);
  return i - order;
}

int MbSplineSurface::DeriveFunctions(int order, const SArray<double>& knots, double& t, double* out) {
  double all[4 * nurbs_alg::kMaxOrder];
  const int first = CalculateFunctions(order, knots, t, all);
  if (first >= 0 && out != nullptr) std::copy(all, all + 2 * order, out);
  return first;
}

int MbSplineSurface::PointFunctions(int order, const SArray<double>& knots, double& t, double* out) {
  double all[4 * nurbs_alg::kMaxOrder];
  const int first = CalculateFunctions(order, knots, t, all);
  if (first >= 0 && out != nullptr) std::copy(all, all + order, out);
  return first;
}

void MbSplineSurface::_CheckParam(double& u, double& v) const {
  if (uDegree <= 0) return;
  const double u0 = RangeStart(uKnots, uDegree), u1 = RangeEnd(uKnots, uDegree);
  const double v0 = RangeStart(vKnots, vDegree), v1 = RangeEnd(vKnots, vDegree);
  if (u < u0 && GetPoleUMin()) u = u0;
  if (u > u1 && GetPoleUMax()) u = u1;
  if (v < v0 && GetPoleVMin()) v = v0;
  if (v > v1 && GetPoleVMax()) v = v1;
}

inline bool MbSplineSurface::InsideRanges(double u, double v) const {
  if (uDegree <= 0 || vDegree <= 0) return false;
  return (uClosed || (u >= RangeStart(uKnots, uDegree) && u <= RangeEnd(uKnots, uDegree))) &&
         (vClosed || (v >= RangeStart(vKnots, vDegree) && v <= RangeEnd(vKnots, vDegree)));
}

void MbSplineSurface::CorrectUParam(double& u) const {
  const double a = MbSplineSurface::GetUMin(), b = MbSplineSurface::GetUMax();
  if (uClosed) {
    if ((u < a || u > b) && b > a) u -= (b - a) * std::floor((u - a) / (b - a));
  } else if (u < a) {
    u = a;
  } else if (u > b) {
    u = b;
  }
}

void MbSplineSurface::CorrectVParam(double& v) const {
  const double a = MbSplineSurface::GetVMin(), b = MbSplineSurface::GetVMax();
  if (vClosed) {
    if ((v < a || v > b) && b > a) v -= (b - a) * std::floor((v - a) / (b - a));
  } else if (v < a) {
    v = a;
  } else if (v > b) {
    v = b;
  }
}

void MbSplineSurface::FillCache(double u, double v, int level) const {
  // The members are read once: every access of one through the surface is checked in the
  // instrumented builds.
  const int pu = uDegree, pv = vDegree, held = cacheLevel;
  const bool fresh = !(held > 0 && u == cacheU && v == cacheV);
  const int from = fresh ? 0 : held + 1;
  // Where the last point asked for the second level, this one forms it in the same pass: the
  // values are those of the fill of the first level and then the second (the same basis rows and
  // sums, each formed in the same order), for orders of at least 3, whose basis rows are formed by
  // one rule at either level.
  if (fresh) {
    if (level < 2 && secondAsked && pu >= 3 && pv >= 3) level = 2;
    secondAsked = false;
  }
  const SArray<double>& uk = uKnots;
  const SArray<double>& vk = vKnots;
  const int bu = fresh ? SpanOf(uk, pu, u, uSpan, uGuess) : uSpan;
  const int bv = fresh ? SpanOf(vk, pv, v, vSpan, vGuess) : vSpan;
  if (bu < 0 || bv < 0) return; // valid knots always hold a span
  // At the cached parameters the triangles still hold the basis of the lower terms: only the
  // derivative rows are formed again, up to the new level.
  const double* ru = uRecip.GetAddr() + size_t(bu) * size_t(pu * pu);
  const double* rv = vRecip.GetAddr() + size_t(bv) * size_t(pv * pv);
  const WorkParts w = Parts();
  if (fresh) {
    Basis(uk.GetAddr(), pu, bu, u, level, ru, w.uTriangle, w.scratch, w.uBasis);
    Basis(vk.GetAddr(), pv, bv, v, level, rv, w.vTriangle, w.scratch, w.vBasis);
  } else if (from == 2 && level == 2) {
    // rows 0 and 1 are those of the first level
    if (pu >= 3)
      SecondBasisRow(pu, ru, w.uTriangle, w.uBasis);
    else
      BasisDerivs(pu, level, ru, w.uTriangle, w.uBasis);
    if (pv >= 3)
      SecondBasisRow(pv, rv, w.vTriangle, w.vBasis);
    else
      BasisDerivs(pv, level, rv, w.vTriangle, w.vBasis);
  } else {
    BasisDerivs(pu, level, ru, w.uTriangle, w.uBasis);
    BasisDerivs(pv, level, rv, w.vTriangle, w.vBasis);
  }
  uSpan = bu;
  vSpan = bv;
  // Only the terms of orders from .. level are filled and read.
  const SumJob job{weighted.GetAddr(), vPointCount, uPointCount, bu - (pu - 1), bv - (pv - 1), w.uBasis,
                   w.vBasis,           w.rowSums,   from,        level,         cache,         cacheWeight,
                   polynomial};
  SumTermsFor(job, pu, pv);
  if (fresh) quotientsFormed = 0;
  cacheU = u;
  cacheV = v;
  cacheLevel = level;
}

// Inline in each evaluation: a polynomial net's terms and formed quotients are read as they are.
inline void MbSplineSurface::TermPoint(MbCartPoint3D& p) const {
  if (uDegree <= 0 || vDegree <= 0) {
    p.Init(0.0, 0.0, 0.0);
    return;
  }
  if (polynomial) {
    p = cache[0];
    return;
  }
  MbVector3D d;
  TermVector(0, d);
  p.Init(d.x, d.y, d.z);
}

inline void MbSplineSurface::TermVector(int k, MbVector3D& d) const {
  if (uDegree <= 0 || vDegree <= 0) {
    Zero(d);
    return;
  }
  if (polynomial) {
    d.Init(cache[k].x, cache[k].y, cache[k].z);
    return;
  }
  if ((quotientsFormed & (1u << k)) == 0) FormQuotients(k);
  d = quotients[k];
}

void MbSplineSurface::FormQuotients(int k) const {
  // P(k) from A = W P by the Leibniz rule, lower terms first: term k needs only the terms below it
  // whose orders it holds, and only those not formed since the cache was filled are formed (the
  // family of evaluations at one point forms each once).
  // Which terms term k is made of: bit i for term i (0 point, 1 u, 2 v, 3 uu, 4 uv, 5 vv, ...).
  static constexpr unsigned kNeeds[kCacheTerms] = {0x001, 0x003, 0x005, 0x00b, 0x017,
                                                   0x025, 0x04b, 0x09f, 0x137, 0x225};
  // A second derivative forms the three of its level at once: callers ask for them together.
  const unsigned want = (k >= 3 && k <= 5) ? (kNeeds[3] | kNeeds[4] | kNeeds[5]) : kNeeds[k];
  const unsigned missing = want & ~quotientsFormed;
  if (missing != 0) {
    const double* W = cacheWeight;
    MbVector3D* P = quotients;
    auto A = [this](int i) { return MbVector3D(cache[i].x, cache[i].y, cache[i].z); };
    if (missing & 0x001) {
      quotientInverse = (W[0] != 0.0) ? 1.0 / W[0] : 1.0;
      P[0] = A(0) * quotientInverse;
    }
    const double inv = quotientInverse;
    if (missing & 0x002) P[1] = (A(1) - P[0] * W[1]) * inv;
    if (missing & 0x004) P[2] = (A(2) - P[0] * W[2]) * inv;
    if (missing & 0x008) P[3] = (A(3) - P[1] * (2.0 * W[1]) - P[0] * W[3]) * inv;
    if (missing & 0x010) P[4] = (A(4) - P[2] * W[1] - P[1] * W[2] - P[0] * W[4]) * inv;
    if (missing & 0x020) P[5] = (A(5) - P[2] * (2.0 * W[2]) - P[0] * W[5]) * inv;
    if (missing & 0x040) P[6] = (A(6) - P[3] * (3.0 * W[1]) - P[1] * (3.0 * W[3]) - P[0] * W[6]) * inv;
    if (missing & 0x080)
      P[7] =
          (A(7) - P[3] * W[2] - P[4] * (2.0 * W[1]) - P[1] * (2.0 * W[4]) - P[2] * W[3] - P[0] * W[7]) * inv;
    if (missing & 0x100)
      P[8] =
          (A(8) - P[5] * W[1] - P[4] * (2.0 * W[2]) - P[2] * (2.0 * W[4]) - P[1] * W[5] - P[0] * W[8]) * inv;
    if (missing & 0x200) P[9] = (A(9) - P[5] * (3.0 * W[2]) - P[2] * (3.0 * W[5]) - P[0] * W[9]) * inv;
    quotientsFormed |= missing;
  }
}

void MbSplineSurface::PoleShiftedNormal(double u, double v, bool extending, MbVector3D& n) const {
  const double e = Math3D::paramEpsilon;
  double uForV = u, vForU = v;
  if (uDegree > 0) {
    if (GetPoleUMin() && std::fabs(u - GetUMin()) < e)
      uForV = GetUMin() + e;
    else if (GetPoleUMax() && std::fabs(u - GetUMax()) < e)
      uForV = GetUMax() - e;
    if (GetPoleVMin() && std::fabs(v - GetVMin()) < e)
      vForU = GetVMin() + e;
    else if (GetPoleVMax() && std::fabs(v - GetVMax()) < e)
      vForU = GetVMax() - e;
  }
  MbVector3D du, dv;
  if (extending) {
    _DeriveU(u, vForU, du);
    _DeriveV(uForV, v, dv);
  } else {
    double a = u, b = vForU;
    DeriveU(a, b, du);
    a = uForV;
    b = v;
    DeriveV(a, b, dv);
  }
  UnitNormal(du, dv, n);
}

inline bool MbSplineSurface::Interior(double u, double v) const {
  if (uDegree <= 0 || vDegree <= 0) return false;
  const double e = Math3D::paramEpsilon;
  return u > RangeStart(uKnots, uDegree) + e && u < RangeEnd(uKnots, uDegree) - e &&
         v > RangeStart(vKnots, vDegree) + e && v < RangeEnd(vKnots, vDegree) - e;
}

void MbSplineSurface::InteriorFrame(double u, double v, bool derivs) const {
  const uint32_t want = derivs ? kNormalFormed | kNormalDerivsFormed : kNormalFormed;
  if ((quotientsFormed & want) == want && AtCachedPoint(u, v)) return; // formed at this very point
  CalculateSpline(u, v, 1);
  if (derivs) CalculateSpline(u, v, 2);
  // (u, v) is interior; where it is the cached point itself, that point is known to be interior
  if (u == cacheU && v == cacheV) quotientsFormed |= kInteriorPoint;
  // A fill at a new point clears the bits; the second level added to the first keeps the normal.
  if ((quotientsFormed & want) == want) return;
  MbVector3D pu, pv;
  TermVector(1, pu);
  TermVector(2, pv);
  if (!(quotientsFormed & kNormalFormed)) {
    UnitNormal(pu, pv, frameNormal);
    quotientsFormed |= kNormalFormed;
  }
  if (!derivs) return;
  MbVector3D puu, puv, pvv;
  TermVector(3, puu);
  TermVector(4, puv);
  TermVector(5, pvv);
  const MbVector3D& n = frameNormal;
  const detail::Forms f(pu, pv);
  const double M = puv * n;
  frameNormalU = f.NormalU(puu * n, M, pu, pv);
  frameNormalV = f.NormalV(M, pvv * n, pu, pv);
  quotientsFormed |= kNormalDerivsFormed;
}
