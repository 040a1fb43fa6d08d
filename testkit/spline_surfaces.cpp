// Spline surfaces shared by the surface tests and the benchmarks.
#include "testkit/spline_surfaces.h"

#include <cmath>

#include "core/containers/array2.h"
#include "core/containers/sarray.h"

namespace testkit {

MbSplineSurface* MakeSplineSurface(int uOrder, int vOrder, bool uClosed, bool vClosed,
                                   const std::vector<std::vector<MbCartPoint3D>>& rows,
                                   const std::vector<std::vector<double>>& weights,
                                   const std::vector<double>& uKnots, const std::vector<double>& vKnots) {
  // Rows run along v and the points within a row along u. The width comes from the first row, so
  // the other rows need at least as many points.
  const unsigned nr = unsigned(rows.size()), nc = rows.empty() ? 0u : unsigned(rows[0].size());
  Array2<MbCartPoint3D> net(nr, nc);
  Array2<double> w;
  if (weights.empty()) {
    w.SetSize(nr, nc);
    for (unsigned i = 0; i < nr; ++i)
      for (unsigned j = 0; j < nc; ++j) w[i][j] = 1.0;
  } else {
    // The weights keep their own size instead of being fitted to the net, so a mismatch in shape
    // reaches the constructor.
    w.SetSize(unsigned(weights.size()), weights.empty() ? 0u : unsigned(weights[0].size()));
    for (unsigned i = 0; i < w.RowCount(); ++i)
      for (unsigned j = 0; j < w.ColumnCount(); ++j) w[i][j] = weights[i][j];
  }
  for (unsigned i = 0; i < nr; ++i)
    for (unsigned j = 0; j < nc; ++j) net[i][j] = rows[i][j];
  SArray<double> uk, vk;
  for (double k : uKnots) uk.Add(k);
  for (double k : vKnots) vk.Add(k);
  return new MbSplineSurface(uOrder, vOrder, uClosed, vClosed, net, w, uk, vk);
}

std::vector<double> ClampedUnitKnots(int n, int p) {
  std::vector<double> k;
  // There are spans - 1 inner knots, which makes n + p knots in all: n = 20 and p = 4 give 17
  // spans, 16 inner knots and 24 knots. With n = p there is one span and no inner knot.
  const int spans = n - p + 1;
  for (int i = 0; i < p; ++i) k.push_back(0.0);
  for (int i = 1; i < spans; ++i) k.push_back(double(i) / spans);
  for (int i = 0; i < p; ++i) k.push_back(1.0);
  return k;
}

MbSplineSurface* BenchSplineSurface(bool rational) {
  constexpr int n = 20, p = 4;
  std::vector<std::vector<MbCartPoint3D>> rows(n);
  std::vector<std::vector<double>> weights(n, std::vector<double>(n, 1.0));
  for (int j = 0; j < n; ++j) // row j: the j-th point along v
    for (int i = 0; i < n; ++i) {
      const double x = 10.0 * i / 19.0, y = 10.0 * j / 19.0;
      rows[unsigned(j)].push_back(MbCartPoint3D(x, y, std::sin(x) * std::cos(y)));
      if (rational && (i + j) % 2 == 1) weights[unsigned(j)][unsigned(i)] = 0.7;
    }
  const std::vector<double> k = ClampedUnitKnots(n, p);
  return MakeSplineSurface(p, p, false, false, rows, weights, k, k);
}

MbSplineSurface* QuarterCylinderSurface(double r, double h) {
  // This middle weight, cos 45 degrees, makes the quadratic arc an exact circle. At u = 0.5, x = r
  // (0.25 + 0.5 c) / (0.5 + 0.5 c) = 0.60355 r / 0.85355 = 0.70711 r, and y is the same, so x^2 +
  // y^2 = r^2.
  const double c = std::sqrt(0.5);
  std::vector<std::vector<MbCartPoint3D>> rows;
  std::vector<std::vector<double>> weights;
  for (double z : {0.0, h}) {
    rows.push_back({MbCartPoint3D(r, 0, z), MbCartPoint3D(r, r, z), MbCartPoint3D(0, r, z)});
    weights.push_back({1.0, c, 1.0});
  }
  return MakeSplineSurface(3, 2, false, false, rows, weights, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1});
}

} // namespace testkit
