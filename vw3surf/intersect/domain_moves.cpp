/*
 * Fits parameter curves to the rectangle of a surface while keeping each one matched with its
 * partner at the same index. For a curve-bounded surface over a periodic basis, curves are first
 * shifted by whole periods and copied where they overhang; then, unless the basis is a plane, they
 * are split at the u borders and after that at the v borders. Shifts touch only the first array,
 * while copies, cuts and removals act on both.
 */
#include "vw3surf/intersect/domain_moves.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/intersect/curve_pair_tools.h"
#include "vw3surf/surface/surface.h"

namespace {

// Copies of one curve by whole periods in one direction are at most this many: a wider set means
// a box or period the curve cannot stand for.
constexpr double maxPeriodCopies = 65536.0;

// The curve's rectangle in the coordinate of the pass (x for u, y for v); false when not finite.
bool Extent(const MbCurve2D& curve, bool isV, double& lo, double& hi) {
  MbRect box;
  curve.AddYourGabaritTo(box);
  lo = isV ? box.bottom : box.left;
  hi = isV ? box.top : box.right;
  return std::isfinite(lo) && std::isfinite(hi) && lo <= hi;
}

MbVector Along(bool isV, double d) { return isV ? MbVector(0.0, d) : MbVector(d, 0.0); }

using detail::DropCurve;

// Both arrays lose index k together, otherwise all later pairs would be mismatched.
void RemovePair(PArray<MbCurve2D>& curves, PArray<MbCurve2D>& partners, unsigned k) {
  DropCurve(curves.RemoveInd(k, noDelete));
  DropCurve(partners.RemoveInd(k, noDelete));
}

// Takes over both curves: if either is null, neither is added and the other is dropped, so the
// counts stay equal.
void Append(PArray<MbCurve2D>& curves, PArray<MbCurve2D>& partners, MbCurve2D* curve, MbCurve2D* partner) {
  if (curve == nullptr || partner == nullptr) {
    DropCurve(curve);
    DropCurve(partner);
    return;
  }
  curves.Add(curve);
  partners.Add(partner);
}

// The number of whole moves m >= 0 for which the loop "while (reach > m P) move" runs: the least
// m with m P >= reach.
double WholeMoves(double reach, double period) { return reach > 0.0 ? std::ceil(reach / period) : 0.0; }

// Example with range 0 to 10 and period 10: a curve over 23 to 25 has a reach of about 13, so it
// moves down twice to 3 to 5. A curve over 8 to 23 stays and gets copies over -2 to 13 and -12 to
// 3.
void PeriodPass(PArray<MbCurve2D>& curves, PArray<MbCurve2D>& partners, bool isV, double lo, double hi,
                double period) {
  const double tol = Math3D::paramRegion;
  // Whole moves of curves lying wholly beyond a border.
  for (unsigned k = curves.Count(); k-- > 0;) {
    MbCurve2D* c = curves[k];
    double cmin = 0, cmax = 0;
    if (c == nullptr || partners[k] == nullptr || !Extent(*c, isV, cmin, cmax)) continue;
    // The cmin term asks whether the curve overlaps the range by less than tol. The cmax term
    // matters for curves narrower than twice tol: one lying on the border itself, such as an
    // isoline at hi, is not moved.
    const double down = WholeMoves(std::min(cmax - tol - hi, cmin + tol - hi), period);
    if (down > 0.0) {
      c->Move(Along(isV, -down * period));
      if (!Extent(*c, isV, cmin, cmax)) continue;
    }
    // If the range is shorter than the period, a curve in the gap may come straight back: with
    // range 0 to 4 and period 10, one over 5 to 6 goes down to -5 to -4 and up again.
    const double up = WholeMoves(std::min(lo - cmin - tol, lo - cmax + tol), period);
    if (up > 0.0) c->Move(Along(isV, up * period));
  }
  // Copies of curves overhanging a border.
  for (unsigned k = curves.Count(); k-- > 0;) {
    const MbCurve2D* c = curves[k];
    const MbCurve2D* partner = partners[k];
    double cmin = 0, cmax = 0;
    if (c == nullptr || partner == nullptr || !Extent(*c, isV, cmin, cmax)) continue;
    const double limit = std::floor((cmax - cmin) / period) + 2.0;
    // The negated comparison also skips a limit that is NaN.
    if (!(limit <= maxPeriodCopies)) continue;
    for (int sense : {-1, +1}) {
      const MbCurve2D* from = c;
      double fmin = cmin, fmax = cmax;
      for (double copies = 0; copies < limit; ++copies) {
        // A further copy is made only while it would still overlap the range by more than tol.
        const bool reaches = sense < 0 ? (fmax - period) - tol > lo : (fmin + period) + tol < hi;
        if (!reaches) break;
        MbCurve2D* copy = from->Duplicate();
        MbCurve2D* partnerCopy = partner->Duplicate();
        if (copy == nullptr || partnerCopy == nullptr) {
          DropCurve(copy);
          DropCurve(partnerCopy);
          break;
        }
        copy->Move(Along(isV, sense * period));
        Append(curves, partners, copy, partnerCopy);
        // The next copy starts from this one, so each step shifts by a single period; the partner
        // is always duplicated unshifted.
        from = copy;
        if (!Extent(*copy, isV, fmin, fmax)) break;
      }
    }
  }
}

// Splits curves at the borders but discards no side: pieces outside the range stay in the arrays
// too, and a curve that meets neither border line is left whole wherever it lies.
void CutPass(PArray<MbCurve2D>& curves, PArray<MbCurve2D>& partners, bool isV, double lo, double hi) {
  const double tol = Math3D::paramRegion;
  SArray<double> params(8, 8);
  for (unsigned k = curves.Count(); k-- > 0;) {
    MbCurve2D* c = curves[k];
    MbCurve2D* partner = partners[k];
    double cmin = 0, cmax = 0;
    if (c == nullptr || partner == nullptr || !Extent(*c, isV, cmin, cmax)) continue;
    params.Flush();
    if (cmin + Math3D::paramDeltaMin < lo)
      isV ? c->IntersectHorizontal(lo, params) : c->IntersectVertical(lo, params);
    if (cmax - Math3D::paramDeltaMin > hi)
      isV ? c->IntersectHorizontal(hi, params) : c->IntersectVertical(hi, params);
    const double tmin = c->GetTMin(), tmax = c->GetTMax();
    if (!PairCutParameters(params, tmin, tmax)) continue;
    // Two parameters at the curve's own ends mean the border is met only there, so the curve stays
    // as it is.
    if (params.Count() == 2 && std::fabs(params[0] - tmin) < tol && std::fabs(params[1] - tmax) < tol)
      continue;
    // The parameters come as start and end of each piece, hence the step of two. Repeated
    // crossings give pieces of no length, which the tol test drops.
    for (unsigned i = 0; i + 1 < params.Count(); i += 2) {
      if (!(params[i] + tol < params[i + 1])) continue;
      MbCurve2D *piece = nullptr, *partnerPiece = nullptr;
      if (detail::PairPieces(*c, *partner, params[i], params[i + 1], piece, partnerPiece))
        Append(curves, partners, piece, partnerPiece);
    }
    // The pieces were appended behind k, so k still names the original pair, and removing it
    // shifts only entries this pass need not visit.
    RemovePair(curves, partners, k);
  }
}

} // namespace

void MoveCurvesInto(const MbSurface& surface, PArray<MbCurve2D>& curves, PArray<MbCurve2D>& partners) {
  if (curves.Count() != partners.Count()) return;
  const double umin = surface.GetUMin(), umax = surface.GetUMax();
  const double vmin = surface.GetVMin(), vmax = surface.GetVMax();
  if (surface.IsA() == gt_CurveBoundedSurface) {
    const MbSurface& basis = surface.GetSurface();
    const double pu = basis.GetUPeriod(), pv = basis.GetVPeriod();
    // The period is a divisor in PeriodPass, so a zero, tiny or non-finite one skips the pass.
    if (pu > Math3D::paramRegion && std::isfinite(pu)) PeriodPass(curves, partners, false, umin, umax, pu);
    if (pv > Math3D::paramRegion && std::isfinite(pv)) PeriodPass(curves, partners, true, vmin, vmax, pv);
  }
  if (surface.GetSurface().IsA() != gt_Plane) {
    CutPass(curves, partners, false, umin, umax);
    // The v pass also sees the pieces the u pass appended, so a curve leaving past a corner is
    // split at both borders.
    CutPass(curves, partners, true, vmin, vmax);
  }
}

// Turns crossings into start and end pairs: 7 and 3 on a curve from 0 to 10 become 0, 3, 3, 7, 7,
// 10. With no crossing it returns false and the caller leaves the curve alone.
bool PairCutParameters(SArray<double>& params, double tmin, double tmax) {
  if (params.Count() == 0) return false;
  std::stable_sort(params.begin(), params.end());
  const double tol = Math3D::paramRegion;
  // A crossing within tol of an end stands for that end, which avoids a sliver piece there.
  if (std::fabs(params[0] - tmin) > tol) params.InsertInd(0, tmin);
  if (std::fabs(params[params.Count() - 1] - tmax) > tol) params.Add(tmax);
  SArray<double> pieces(2 * params.Count(), 8);
  for (unsigned i = 0; i < params.Count(); ++i) {
    pieces.Add(params[i]);
    if (i != 0 && i + 1 != params.Count()) pieces.Add(params[i]);
  }
  params.Flush();
  for (double t : pieces) params.Add(t);
  return true;
}
