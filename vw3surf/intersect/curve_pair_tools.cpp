/*
 * Cuts and shifts the paired curves of an intersection in the parameter planes of its two
 * surfaces, relying on the k-th curves of both lists giving the same point at equal parameters.
 * The functions that cut whole lists append the new pieces at the end and then take the old pair
 * out. They get their pieces from detail::PairPieces, which restores the common parameter range,
 * and curves leaving a list go through detail::DropCurve so that shared ones survive. Two further
 * functions build the straight and cosine curves that go into such lists.
 */
#include "vw3surf/intersect/curve_pair_tools.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/intersect/elementary_pairs.h"
#include "vw3surf/surface/surface.h"

namespace {

using detail::DropCurve;

double YAt(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  return p.y;
}

struct VRanges {
  double lo1, hi1, lo2, hi2;
  bool Outside(const MbCurve2D& c1, const MbCurve2D& c2, double t) const {
    const double y1 = YAt(c1, t), y2 = YAt(c2, t);
    // Written as a negated conjunction so that a NaN height counts as outside.
    return !(y1 >= lo1 && y1 <= hi1 && y2 >= lo2 && y2 <= hi2);
  }
  bool NearBorder(const MbCurve2D& c1, const MbCurve2D& c2, double t) const {
    const double y1 = YAt(c1, t), y2 = YAt(c2, t), e = Math3D::lengthEpsilon;
    return std::fabs(y1 - lo1) < e || std::fabs(y1 - hi1) < e || std::fabs(y2 - lo2) < e ||
           std::fabs(y2 - hi2) < e;
  }
};

} // namespace

void TrimCurvePairsByV(const MbSurface& s1, PArray<MbCurve2D>& curves1, const MbSurface& s2,
                       PArray<MbCurve2D>& curves2) {
  if (curves1.Count() != curves2.Count()) return;
  const VRanges r{s1.GetVMin(), s1.GetVMax(), s2.GetVMin(), s2.GetVMax()};
  SArray<double> params(2 * curves1.Count() + 2, 20);
  // Going down keeps the indices still to come valid: removing k moves just the entries above it,
  // and the pieces appended there are not visited again.
  for (unsigned k = curves1.Count(); k-- > 0;) {
    MbCurve2D* c1 = curves1[k];
    MbCurve2D* c2 = curves2[k];
    if (c1 == nullptr || c2 == nullptr) continue;
    const double tmin = c1->GetTMin(), tmax = c1->GetTMax();
    params.Flush();
    // Crossings of both curves go into one list, since a cut in either must be made in both at the
    // same parameter.
    c1->IntersectHorizontal(r.lo1, params);
    c1->IntersectHorizontal(r.hi1, params);
    c2->IntersectHorizontal(r.lo2, params);
    c2->IntersectHorizontal(r.hi2, params);
    bool remove = false;
    if (params.Count() > 0) {
      // The ends turn the crossings into intervals: crossings at 1 and 2 on the range 0 to 3 give
      // 0, 1, 2, 3 and so three pieces.
      params.Add(tmin);
      params.Add(tmax);
      std::stable_sort(params.begin(), params.end());
      for (unsigned i = 0; i + 1 < params.Count(); ++i) {
        const double a = params[i], b = params[i + 1];
        // Equal neighbours occur when both curves cross at one parameter or a crossing falls on an
        // end.
        if (!(std::fabs(a - b) > Math3D::paramEpsilon)) continue;
        MbCurve2D *p1 = nullptr, *p2 = nullptr;
        if (!detail::PairPieces(*c1, *c2, a, b, p1, p2)) continue;
        // Set only once a pair of pieces exists, so a pair that cannot be cut stays in the lists
        // whole.
        remove = true;
        // The weights add up to 1, so the sample lies between the cuts but off the middle: for a =
        // 0 and b = 1 it is at 0.4358.
        const double t = 0.5641895835477563 * a + 0.4358104164522437 * b;
        bool outside = r.Outside(*c1, *c2, t);
        // On a piece running along a border, rounding would settle the plain test, so both ends
        // have to agree before it is dropped.
        if (outside && r.NearBorder(*c1, *c2, t)) outside = r.Outside(*c1, *c2, a) && r.Outside(*c1, *c2, b);
        if (outside) {
          DropCurve(p1);
          DropCurve(p2);
        } else {
          curves1.Add(p1);
          curves2.Add(p2);
        }
      }
    } else {
      remove = r.Outside(*c1, *c2, tmin + 0.345345345 * (tmax - tmin)) &&
               r.Outside(*c1, *c2, tmin + 0.746746746 * (tmax - tmin));
    }
    if (remove) {
      DropCurve(curves1.RemoveInd(k, noDelete));
      DropCurve(curves2.RemoveInd(k, noDelete));
    }
  }
}

void AddGeneratorSegment(const MbSurface& S, double u, double vStart, double vEnd, bool senseS,
                         const MbSurface& T, double uT, double vT, bool senseT, int n,
                         PArray<MbCurve2D>& list) {
  if (!std::isfinite(u) || !std::isfinite(vStart) || !std::isfinite(vEnd)) return;
  auto* segment = new MbLineSegment(MbCartPoint(u, vStart), MbCartPoint(u, vEnd));
  // Both ends of a closed u range are the same line on the surface, so the shift settles which
  // copy the segment uses.
  if (S.IsUClosed() && (std::fabs(u - S.GetUMin()) < Math3D::paramRegion ||
                        std::fabs(u - S.GetUMax()) < Math3D::paramRegion)) {
    MbVector shift(0.0, 0.0);
    ElementaryPairDomains(S, T, senseS, senseT, n, MbCartPoint(u, vStart), MbCartPoint(uT, vT), shift);
    if (std::hypot(shift.x, shift.y) > 0.0) segment->Move(shift);
  }
  list.Add(segment);
}

void AddCosinusoidPieces(int side, double amplitude, double phase, double otherPhase, double vBase,
                         PArray<MbCurve2D>& list, bool flag, int& ambiguous) {
  const int sense = (side == 0 || flag) ? 1 : -1;
  double s = (flag ? otherPhase : -otherPhase) - phase;
  if (!std::isfinite(amplitude) || !std::isfinite(s) || !std::isfinite(vBase) || !std::isfinite(phase))
    return;
  auto* whole = new MbCosinusoid(amplitude, phase, false);
  whole->Move(MbVector(0.0, vBase));
  const double turn = 2.0 * M_PI;
  if (std::fabs(s) > Math3D::angleRegion && std::fabs(std::fabs(s) - turn) > Math3D::angleRegion) {
    // One step by whole turns (the same place as turning one at a time).
    s -= std::floor(s / turn) * turn;
    if (s > turn) s -= turn;
    MbCurve2D* first = CreateCurveSegment(*whole, 0.0, s, sense);
    MbCurve2D* second = CreateCurveSegment(*whole, s, turn, sense);
    DropCurve(whole);
    if (first == nullptr || second == nullptr) {
      DropCurve(first);
      DropCurve(second);
      return;
    }
    // The shorter piece goes first, which lets the lists of the two cylinders match without
    // comparing points. For s = 3 pi / 2 the piece from s to 2 pi is a quarter turn and leads.
    // Around pi the lengths are too close to tell, so ambiguous warns the caller.
    if (s <= M_PI - Math3D::angleRegion) {
      list.Add(first);
      list.Add(second);
    } else {
      list.Add(second);
      list.Add(first);
      if (s < M_PI + Math3D::angleRegion) ambiguous = 1;
    }
    return;
  }
  if (sense == -1) whole->Inverse();
  list.Add(whole);
}

bool ShiftCurveOnePeriod(MbCurve2D& curve, double lo, double hi) {
  double t = 0.5 * (curve.GetTMin() + curve.GetTMax());
  MbCartPoint p;
  curve.PointOn(t, p);
  if (p.x < lo) {
    curve.Move(MbVector(hi - lo, 0.0));
    return true;
  }
  if (p.x > hi) {
    curve.Move(MbVector(lo - hi, 0.0));
    return true;
  }
  return false;
}

void FitCurvesIntoUPeriod(PArray<MbCurve2D>& partners, const MbSurface& surface, PArray<MbCurve2D>& curves) {
  if (!surface.IsUClosed()) return;
  const double umin = surface.GetUMin(), umax = surface.GetUMax(), period = umax - umin;
  if (!(period > 0.0) || !std::isfinite(period)) return;
  SArray<double> params(8, 8);
  for (unsigned k = std::min(curves.Count(), partners.Count()); k-- > 0;) {
    MbCurve2D* curve = curves[k];
    MbCurve2D* partner = partners[k];
    if (curve == nullptr || partner == nullptr) continue;
    params.Flush();
    curve->IntersectVertical(umin, params);
    curve->IntersectVertical(umax, params);
    if (params.Count() == 0) {
      double t = 0.5 * (curve->GetTMin() + curve->GetTMax());
      MbCartPoint p;
      curve->PointOn(t, p);
      if (!std::isfinite(p.x)) continue;
      // The number of periods a one-period-at-a-time loop would take, moved at once; a last
      // single step mends rounding of the product.
      double periods = 0.0;
      // With a range of 0 to 6.283 and a middle at -7, ceil(7 / 6.283) is 2, and the curve moves
      // by 12.566 to 5.566.
      if (p.x < umin)
        periods = std::ceil((umin - p.x) / period);
      else if (p.x > umax)
        periods = -std::ceil((p.x - umax) / period);
      if (periods != 0.0 && std::isfinite(periods * period)) curve->Move(MbVector(periods * period, 0.0));
      for (int i = 0; i < 2 && ShiftCurveOnePeriod(*curve, umin, umax); ++i) {
      }
      continue;
    }
    params.Add(curve->GetTMin());
    params.Add(curve->GetTMax());
    std::stable_sort(params.begin(), params.end());
    bool made = false;
    for (unsigned i = 0; i + 1 < params.Count(); ++i) {
      const double a = params[i], b = params[i + 1];
      if (!(std::fabs(a - b) > Math3D::paramEpsilon)) continue;
      MbCurve2D *piece = nullptr, *partnerPiece = nullptr;
      if (!detail::PairPieces(*curve, *partner, a, b, piece, partnerPiece)) continue;
      made = true;
      // Between neighbouring crossings a piece stays on one side of each limit, so its middle
      // speaks for all of it. The partner is cut at the same parameters but not moved, as the
      // period belongs to this surface alone.
      ShiftCurveOnePeriod(*piece, umin, umax);
      partners.Add(partnerPiece);
      curves.Add(piece);
    }
    if (made) {
      DropCurve(curves.RemoveInd(k, noDelete));
      DropCurve(partners.RemoveInd(k, noDelete));
    }
  }
}

int CompareParameters(const double* a, const double* b) {
  if (a == nullptr || b == nullptr) return 0;
  if (*a < *b) return -1;
  if (std::fabs(*a - *b) < Math3D::paramEpsilon) return 0;
  return 1;
}

namespace detail {

void DropCurve(MbCurve2D* curve) {
  if (curve == nullptr) return;
  // A curve nobody holds goes from a count of 0 to 1 and back, and that release destroys it; with
  // other holders the count just returns to its old value.
  curve->AddRef();
  curve->Release();
}

bool PairPieces(const MbCurve2D& curve1, const MbCurve2D& curve2, double a, double b, MbCurve2D*& piece1,
                MbCurve2D*& piece2) {
  piece1 = CreateCurveSegment(curve1, a, b, 1);
  piece2 = CreateCurveSegment(curve2, a, b, 1);
  if (piece1 == nullptr || piece2 == nullptr) {
    DropCurve(piece1);
    DropCurve(piece2);
    piece1 = piece2 = nullptr;
    return false;
  }
  const double t1 = piece1->GetTMin(), t2 = piece1->GetTMax();
  if (std::fabs(piece2->GetTMin() - t1) > Math3D::paramEpsilon ||
      std::fabs(piece2->GetTMax() - t2) > Math3D::paramEpsilon) {
    // A reparametrised piece gives its basis to the new one and is held by nothing: it goes.
    MbCurve2D* own = piece2;
    piece2 = new MbReparamCurve(*own, t1, t2);
    DropCurve(own);
  }
  return true;
}

} // namespace detail
