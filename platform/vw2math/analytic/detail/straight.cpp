/*
 * Builds order-2 NURBS and boxes for straight curves from two evaluated points. The curve form of
 * StraightNurbs picks its ends with _PointOn, passes them to the point form, which builds over [0,
 * 1], and RangedNurbs then receives the range [lo, hi].
 */
#include "platform/vw2math/analytic/detail/straight.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/nurbs.h"

namespace detail {

bool StraightNurbs(MbNurbs& nurbs, const MbCartPoint& a, const MbCartPoint& b) {
  if (a.DistanceToPoint(b) < Math::LengthEps) return false;
  SArray<MbCartPoint> points(2);
  points.Add(a);
  points.Add(b);
  SArray<double> weights(2), knots(4);
  weights.Add(1.0);
  weights.Add(1.0);
  // Two points of order 2 need four knots; the doubled ends make the curve start at a and finish
  // at b.
  for (double k : {0.0, 0.0, 1.0, 1.0}) knots.Add(k);
  return nurbs.Init(2, false, points, weights, knots, 1);
}

bool StraightNurbs(const MbCurve2D& straight, MbNurbs& nurbs, double t1, double t2, int sense) {
  if (std::fabs(t1 - t2) < Math::paramEpsilon) return false;
  double lo = std::min(t1, t2), hi = std::max(t1, t2);
  MbCartPoint a, b;
  // With t1 = 5, t2 = 2 and sense −1, a is the point at 5 and b the point at 2.
  straight._PointOn(sense > 0 ? lo : hi, a);
  straight._PointOn(sense > 0 ? hi : lo, b);
  return detail::RangedNurbs(StraightNurbs(nurbs, a, b), nurbs, lo, hi);
}

void StraightGabarit(const MbCurve2D& straight, MbRect& r) {
  r.SetEmpty();
  MbCartPoint p;
  straight._PointOn(straight.GetTMin(), p);
  r.Include(p);
  straight._PointOn(straight.GetTMax(), p);
  r.Include(p);
}

} // namespace detail
