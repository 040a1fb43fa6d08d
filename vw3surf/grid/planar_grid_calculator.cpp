// The planar grid calculator and the one-call planar grid.
#include "vw3surf/grid/planar_grid_calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Turns the UV loops of a planar face into grid triangles by two routes that share
// PlanarTriangulator. The calculator gathers loops one call at a time, JustAdd writing vertex data
// to the grid at once and JustCalculateGrid clipping ears afterwards, so the outer loop must come
// first and every loop before the calculation. CalculatePlanarGrid runs the same sequence over
// complete lists, with a local triangulator.
MbPlanarGridCalculator::MbPlanarGridCalculator(const MbSurface& s, MbeGridType t, MbGrid& g, bool sense,
                                               unsigned int loops)
    : MbGridCalculator(s, t, g, sense, loops), triangulator(nullptr) {}

MbPlanarGridCalculator::~MbPlanarGridCalculator() { delete triangulator; }

void MbPlanarGridCalculator::Reserve(unsigned int n) {
  MbGridCalculator::Reserve(n);
  grid.normals.ReserveLarge(1);
}

bool MbPlanarGridCalculator::JustAdd(const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space) {
  if (triangulator == nullptr) {
    triangulator = new PlanarTriangulator(grid, GetSense() ? 0 : 1, loopCount);
    if (uv.Count() != 0) triangulator->AddNormal(surface, type, uv[0]);
  }
  triangulator->AddLoop(surface, type, uv, space);
  return true;
}

void MbPlanarGridCalculator::JustCalculateGrid() {
  if (triangulator != nullptr) triangulator->Triangulate();
}

namespace {

bool UsableLoop(const SArray<MbCartPoint>* loop) {
  return loop != nullptr && loop->Count() >= 3 && detail::FiniteLoop(*loop);
}

// Room for n more items by the reserve rule, and the growth delta raised to a quarter of the
// loops' points (16 bits) when larger.
template <class T>
void Presize(SArray<T>& a, uint64_t n, uint64_t total) {
  // Clamped first, since narrowing a larger 64-bit count would wrap to a small one.
  a.ReserveLarge(static_cast<unsigned>(std::min<uint64_t>(n, UINT32_MAX)));
  const uint16_t quarter = static_cast<uint16_t>(total / 4);
  if (quarter > a.Delta()) a.SetDelta(quarter);
}

} // namespace

void CalculatePlanarGrid(const MbSurface& surface, MbeGridType type, PArray<SArray<MbCartPoint>>& loops,
                         PArray<SArray<MbFloatPoint3D>>& points, MbGrid& grid, bool sense) {
  // Triangulate takes list entry 0 as the outer polygon, so skipping a bad first loop would
  // promote a hole.
  if (loops.Count() == 0 || !UsableLoop(loops[0])) return;
  bool given = points.Count() == loops.Count();
  uint64_t total = 0;
  for (unsigned i = 0; i < loops.Count(); ++i) {
    const SArray<MbCartPoint>* loop = loops[i];
    const unsigned n = loop != nullptr ? loop->Count() : 0;
    total += n;
    // One mismatch drops the space points of every loop; testing given first also keeps i within
    // points.
    if (given && (points[i] == nullptr || points[i]->Count() != n)) given = false;
  }
  switch (type) {
  case grt_PointsNormals:
    Presize(grid.points, total, total);
    grid.normals.ReserveLarge(1);
    break;
  case grt_Params:
    Presize(grid.params, total, total);
    break;
  case grt_ParamsPoints:
    Presize(grid.params, total, total);
    Presize(grid.points, total, total);
    break;
  }
  // A joined hole adds two corners: an outer square with a square hole makes 4 + 4 + 2 = 10
  // corners, hence 8 triangles, within the 16 reserved.
  Presize(grid.triangles, 2 * total, total);
  {
    PlanarTriangulator triangulator(grid, sense ? 0 : 1, loops.Count());
    triangulator.AddNormal(surface, type, (*loops[0])[0]);
    for (unsigned i = 0; i < loops.Count(); ++i) {
      if (!UsableLoop(loops[i])) continue;
      triangulator.AddLoop(surface, type, *loops[i], given ? points[i] : nullptr);
    }
    // AddLoop has copied the coordinates into its own vertices, so the input can go before
    // clipping starts.
    loops.HardFlush();
    points.HardFlush();
    triangulator.Triangulate();
  }
  if (type == grt_PointsNormals) detail::TrimGrid(grid);
}
