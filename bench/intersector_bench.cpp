// The Newton solvers on smooth systems: a two-unknown run (circle and line) and a four-unknown run
// (a common tangent of two circles), each from 1,000 starts around the root. The four-unknown steps
// keep their cofactors in the solver object.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vw3surf/surface/intersector.h"

namespace {

// x^2 + y^2 = 25 and y = 2x - 5, root (4, 3).
void CircleLine(MbIntersector& s) {
  const double x = s.x[0], y = s.x[1];
  s.f[0] = x * x + y * y - 25.0;
  s.f[1] = y - 2.0 * x + 5.0;
  if (s.recompute) {
    s.df[0][0] = 2.0 * x, s.df[0][1] = -2.0; // by x
    s.df[1][0] = 2.0 * y, s.df[1][1] = 1.0;  // by y
  }
}

// P on the circle of radius 5 about the origin, Q on the circle of radius 3 about (10, 0), PQ
// perpendicular to both radii.
void CommonTangent(MbIntersector& s) {
  const double px = s.x[0], py = s.x[1], qx = s.x[2], qy = s.x[3];
  const double bx = qx - 10.0, by = qy, ex = qx - px, ey = qy - py;
  s.f[0] = px * px + py * py - 25.0;
  s.f[1] = bx * bx + by * by - 9.0;
  s.f[2] = ex * px + ey * py;
  s.f[3] = ex * bx + ey * by;
  if (s.recompute) {
    const double jac[4][4] = {{2 * px, 2 * py, 0.0, 0.0},
                              {0.0, 0.0, 2 * bx, 2 * by},
                              {qx - 2 * px, qy - 2 * py, px, py},
                              {-bx, -by, bx + ex, by + ey}};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) s.df[i][j] = jac[j][i];
  }
}

std::vector<double> Offsets(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = 0.3 * std::sin(0.7 * i);
  return v;
}

void BM_IntersectorTwoUnknowns(benchmark::State& state) {
  const std::vector<double> d = Offsets(1000);
  MbIntersector s;
  int data = 0;
  for (auto _ : state) {
    int converged = 0;
    for (size_t k = 0; k < d.size(); ++k) {
      s.InitTwo(&data, CircleLine);
      s.x[0] = 4.0 + d[k];
      s.x[1] = 3.0 - d[d.size() - 1 - k];
      converged += s.TwoDimIterator() ? 1 : 0;
    }
    benchmark::DoNotOptimize(converged);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_IntersectorTwoUnknowns)->Unit(benchmark::kMicrosecond);

void BM_IntersectorFourUnknowns(benchmark::State& state) {
  const std::vector<double> d = Offsets(1000);
  const double c = 0.2, sn = std::sqrt(1.0 - c * c);
  MbIntersector s;
  int data = 0;
  for (auto _ : state) {
    int converged = 0;
    for (size_t k = 0; k < d.size(); ++k) {
      s.InitFour(&data, CommonTangent);
      s.SetNumber(16, 3); // three fresh steps, then the kept cofactors
      s.x[0] = 5.0 * c + d[k];
      s.x[1] = 5.0 * sn - d[d.size() - 1 - k];
      s.x[2] = 10.0 + 3.0 * c + 0.5 * d[k];
      s.x[3] = 3.0 * sn + 0.5 * d[(k + 7) % d.size()];
      converged += s.FourDimIterator() ? 1 : 0;
    }
    benchmark::DoNotOptimize(converged);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_IntersectorFourUnknowns)->Unit(benchmark::kMicrosecond);

} // namespace
