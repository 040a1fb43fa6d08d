#include "platform/vw2math/analytic/detail/crossings.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"
#include "platform/vw2math/base/mb_math.h"

namespace detail {

void AppendCrossings(SArray<double>& result, unsigned from, SArray<double>& found) {
  std::sort(found.begin(), found.end());
  for (double t : found) detail::AppendUnique(result, t, Math::paramRegion, from);
}

void ConicCrossings(const MbPlacement& place, double a, double b, int coord, double value,
                    SArray<double>& found) {
  // The coordinate along the line's normal is O + P·cos t + Q·sin t = O + R·cos(t − φ).
  double P = a * (coord == 0 ? place.axisX.ax : place.axisX.ay);
  double Q = b * (coord == 0 ? place.axisY.ax : place.axisY.ay);
  double c = value - (coord == 0 ? place.origin.x : place.origin.y);
  double R = std::hypot(P, Q);
  if (R < Math::LengthEps || std::fabs(c) > R + Math::LengthEps) return;
  double phi = std::atan2(Q, P);
  auto add = [&](double t) {
    t = std::fmod(t, Math::PI2);
    if (t < 0.0) t += Math::PI2;
    // The closed conic's end is its start.
    if (t >= Math::PI2 - Math::paramRegion) t = 0.0;
    found.Add(t);
  };
  if (std::fabs(c) >= R) {
    add(c > 0.0 ? phi : phi + Math::PI); // the line touches the conic
    return;
  }
  // atan2 rather than acos: well conditioned near the touching point too.
  double delta = std::atan2(std::sqrt((R - c) * (R + c)), c);
  add(phi - delta);
  add(phi + delta);
}

void StraightCrossing(const MbCartPoint& p, const MbVector& d, int coord, double value,
                      SArray<double>& found) {
  double dc = coord == 0 ? d.x : d.y;
  if (std::fabs(dc) < Math::FineEps) return;
  found.Add((value - (coord == 0 ? p.x : p.y)) / dc);
}

} // namespace detail
