#pragma once
// The corner join of a loop polygon: where the last segment A -> B of one edge's polyline and the
// first segment C -> D of the next cross within one of the two segments, both corner points move
// to the crossing.

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/cart_point.h"

namespace detail {

// The corner point X of (A, B, C, D): nothing (false) when A and B, C and D, or B and C coincide
// (both coordinates within Math::LengthEps), when the segments are parallel (|det| not above
// max|r| max|q| pi 1e-8), or when the crossing lies within neither segment (by 1e-7, strictly);
// else the mean of the crossing taken on both lines.
inline bool CornerJoin(const MbCartPoint& a, const MbCartPoint& b, const MbCartPoint& c, const MbCartPoint& d,
                       MbCartPoint& x) {
  // MbCartPoint's equality: both coordinates within Math::LengthEps.
  if (a == b || c == d || b == c) return false;
  const double ru = b.x - a.x, rv = b.y - a.y, qu = d.x - c.x, qv = d.y - c.y;
  const double det = rv * qu - ru * qv;
  const double tol =
      std::max(std::fabs(ru), std::fabs(rv)) * std::max(std::fabs(qu), std::fabs(qv)) * 3.141592653589793e-8;
  if (!(std::fabs(det) > tol)) return false;
  const double wu = c.x - a.x, wv = c.y - a.y;
  const double s = (qu * wv - qv * wu) / det;
  const double t = (ru * wv - rv * wu) / det;
  constexpr double eps = 1e-7;
  if (!((-eps < s && s < 1.0 + eps) || (-eps < t && t < 1.0 + eps))) return false;
  x.x = ((1.0 - s) * a.x + s * b.x + (1.0 - t) * c.x + t * d.x) * 0.5;
  x.y = ((1.0 - s) * a.y + s * b.y + (1.0 - t) * c.y + t * d.y) * 0.5;
  return true;
}

} // namespace detail
