#pragma once
// Planar UV loops for the triangulation tests and benchmarks: seeded star-shaped polygons with
// star-shaped holes, combs and thick spirals, all simple, the outer loop counter-clockwise and the
// holes clockwise; and the shoelace area as the truth their triangles must add up to.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"

namespace testkit {

using PlanarLoop = std::vector<MbCartPoint>;
using PlanarLoops = std::vector<PlanarLoop>; // the outer loop first, then the holes

// Twice the signed area of the loop (shoelace), positive counter-clockwise.
inline double TwiceSignedArea(const PlanarLoop& loop) {
  double s = 0.0;
  for (size_t i = 0, n = loop.size(); i < n; ++i) {
    const MbCartPoint& a = loop[i];
    const MbCartPoint& b = loop[(i + 1) % n];
    s += a.x * b.y - b.x * a.y;
  }
  return s;
}

// The outer area less the holes' areas.
inline double RegionArea(const PlanarLoops& loops) {
  double a = 0.0;
  for (size_t i = 0; i < loops.size(); ++i)
    a += 0.5 * std::fabs(TwiceSignedArea(loops[i])) * (i == 0 ? 1 : -1);
  return a;
}

// n points at increasing angles round (cx, cy), each at a radius drawn from [rmin, rmax]:
// a simple star-shaped loop, clockwise when ccw is false.
inline PlanarLoop StarLoop(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int n,
                           bool ccw) {
  std::uniform_real_distribution<double> radius(rmin, rmax), jitter(-0.3, 0.3);
  PlanarLoop loop;
  loop.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * (i + 0.5 + jitter(rng)) / n;
    const double r = radius(rng);
    loop.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  if (!ccw) loop = PlanarLoop(loop.rbegin(), loop.rend());
  return loop;
}

// A star of radius about r round the origin with holes: star-shaped holes of holePoints points
// on a square lattice inside the radius 0.45 r (never touching the outer loop or each other).
inline PlanarLoops StarWithHoles(uint32_t seed, double r, int points, int holes, int holePoints) {
  std::mt19937 rng(seed);
  PlanarLoops loops;
  loops.push_back(StarLoop(rng, 0.0, 0.0, 0.5 * r, r, points, true));
  const int side = int(std::ceil(std::sqrt(double(holes))));
  const double cell = 0.6 * r / side; // the lattice spans the square of half side 0.3 r
  for (int k = 0; k < holes; ++k) {
    const double cx = -0.3 * r + (k % side + 0.5) * cell, cy = -0.3 * r + (k / side + 0.5) * cell;
    loops.push_back(StarLoop(rng, cx, cy, 0.15 * cell, 0.4 * cell, holePoints, false));
  }
  return loops;
}

// A comb: a base of height 1 along x from 0 to 2·teeth − 1, with teeth of width 1 and the given
// height standing on it at every even x, gaps of width 1 between them. 4·teeth points.
inline PlanarLoop Comb(int teeth, double height) {
  PlanarLoop loop;
  loop.reserve(size_t(4) * size_t(teeth));
  const double right = 2.0 * teeth - 1.0;
  loop.emplace_back(0.0, 0.0);
  loop.emplace_back(right, 0.0);
  // Up the last tooth, then back along the tops and the gaps.
  for (int t = teeth - 1; t >= 0; --t) {
    const double x0 = 2.0 * t, x1 = x0 + 1.0;
    loop.emplace_back(x1, 1.0 + height);
    loop.emplace_back(x0, 1.0 + height);
    if (t > 0) {
      loop.emplace_back(x0, 1.0);
      loop.emplace_back(x0 - 1.0, 1.0);
    }
  }
  // The first tooth's left side runs down to (0, 0), the first point; the last's right side up
  // from (right, 0): both implied by the order.
  return loop;
}

// A comb whose back follows its teeth: a strip of width 1 round the square wave that rises to
// the given height at x = 4t, runs across to 4t + 2 and falls back to 0 for t = 0 .. teeth − 1.
// Every side is short, so that no ear spans the comb. 8·teeth + 4 points.
inline PlanarLoop ToothedStrip(int teeth, double height) {
  std::vector<MbCartPoint> centre;
  centre.reserve(size_t(4) * size_t(teeth) + 2);
  centre.emplace_back(-2.0, 0.0);
  for (int t = 0; t < teeth; ++t) {
    const double x = 4.0 * t;
    centre.emplace_back(x, 0.0);
    centre.emplace_back(x, height);
    centre.emplace_back(x + 2.0, height);
    centre.emplace_back(x + 2.0, 0.0);
  }
  centre.emplace_back(4.0 * teeth, 0.0);
  // Offsets by half the width: at a right-angle corner the sum of both sides' normals.
  const size_t n = centre.size();
  std::vector<MbCartPoint> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    double nx = 0.0, ny = 0.0;
    for (size_t k : {i, i + 1}) {
      if (k == 0 || k >= n) continue;
      const double dx = centre[k].x - centre[k - 1].x, dy = centre[k].y - centre[k - 1].y;
      const double l = std::hypot(dx, dy);
      nx += -dy / l;
      ny += dx / l;
    }
    left[i] = MbCartPoint(centre[i].x + 0.5 * nx, centre[i].y + 0.5 * ny);
    right[i] = MbCartPoint(centre[i].x - 0.5 * nx, centre[i].y - 0.5 * ny);
  }
  PlanarLoop loop(right.begin(), right.end());
  loop.insert(loop.end(), left.rbegin(), left.rend());
  return loop;
}

// A fan that opens in a zigzag: the origin, then points c_j, j = 1 .. m, at radius 1 + 2j/m and at
// angles ±0.6·j/m from the y axis, alternately right and left. Each ear at the last point holds
// the point two before it as the farthest from its diagonal, so the triangulator splits off the
// rest again and again, one part inside the other, about m / 4 deep.
inline PlanarLoop ZigzagFan(int m) {
  PlanarLoop loop;
  loop.reserve(size_t(m) + 1);
  loop.emplace_back(0.0, 0.0);
  for (int j = 1; j <= m; ++j) {
    const double angle = (j % 2 != 0 ? 0.6 : -0.6) * j / m, r = 1.0 + 2.0 * j / m;
    loop.emplace_back(r * std::sin(angle), r * std::cos(angle));
  }
  return loop;
}

// A thick spiral arm of the given turns: outward along r = 1 + a·θ + w, back along r = 1 + a·θ − w,
// n points each way; simple since the arms lie 2π·a apart and 2·w < 2π·a.
inline PlanarLoop Spiral(double turns, int n) {
  const double a = 1.0 / (2.0 * M_PI), w = 0.3;
  const double end = 2.0 * M_PI * turns;
  PlanarLoop loop;
  loop.reserve(size_t(2) * size_t(n));
  for (int i = 0; i < n; ++i) {
    const double t = end * i / (n - 1), r = 1.0 + a * t + w;
    loop.emplace_back(r * std::cos(t), r * std::sin(t));
  }
  for (int i = n - 1; i >= 0; --i) {
    const double t = end * i / (n - 1), r = 1.0 + a * t - w;
    loop.emplace_back(r * std::cos(t), r * std::sin(t));
  }
  return loop;
}

// The loop as the array a grid calculator takes.
inline SArray<MbCartPoint> LoopArray(const PlanarLoop& loop) {
  SArray<MbCartPoint> a(static_cast<unsigned>(loop.size()), 1);
  for (const MbCartPoint& p : loop) a.Add(p);
  return a;
}

// Every loop as a new array of the list.
inline void LoopArrays(const PlanarLoops& loops, PArray<SArray<MbCartPoint>>& list) {
  for (const PlanarLoop& loop : loops) list.Add(new SArray<MbCartPoint>(LoopArray(loop)));
}

} // namespace testkit
