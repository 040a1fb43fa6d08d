#pragma once
// Seeded points near a surface, shared by the surface tests and the benchmarks.

#include <cstdint>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "vw3surf/surface/surface.h"

namespace testkit {

// n points within distance 1 of the surface: point i is S(u, v) + w, with u, v over the rectangle
// and the coordinates of w drawn from SplitMixUnits(5n, seed) (u, v, then 2x - 1 for each
// coordinate of w, w cut to length 1 when longer).
inline std::vector<MbCartPoint3D> PointsNearSurface(const MbSurface& s, size_t n, uint64_t seed) {
  const std::vector<double> r = SplitMixUnits(5 * n, seed);
  std::vector<MbCartPoint3D> points;
  points.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const double* x = &r[5 * i];
    double u = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * x[0];
    double v = s.GetVMin() + (s.GetVMax() - s.GetVMin()) * x[1];
    MbCartPoint3D q;
    s.PointOn(u, v, q);
    MbVector3D w(2 * x[2] - 1, 2 * x[3] - 1, 2 * x[4] - 1);
    if (w.Length() > 1.0) w *= 1.0 / w.Length();
    points.push_back(q + w);
  }
  return points;
}

} // namespace testkit
