// The curved-surface grid calculator and the one-call curved grid.
#include "vw3surf/grid/curve_grid_calculator.h"

#include <algorithm>
#include <cstdint>

#include "vw3curve/base/geometric_item.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/detail/bounded_grid_loops.h"
#include "vw3surf/surface/surface.h"

namespace {

// Whether the surface's triangles flat in space are dropped: a sphere or fillet basis, and not a
// parameter-only grid.
bool DropsFlat(const MbSurface& surface, MbeGridType type) {
  // A parameter-only grid is given no space points, so there is nothing to measure flatness in
  // space by.
  if (type == grt_Params) return false;
  const int code = surface.GetSurface().IsA();
  return code == gt_SphereSurface || code == gt_FilletSurface;
}

} // namespace

MbCurveGridCalculator::MbCurveGridCalculator(const MbSurface& s, double sg, MbeGridType t, MbGrid& g,
                                             bool sense, unsigned int loops)
    : MbGridCalculator(s, t, g, sense, loops), front(loops), sag(sg) {
  front.tol = MbTesseralTolerance(s);
}

MbCurveGridCalculator::~MbCurveGridCalculator() {}

void MbCurveGridCalculator::Reserve(unsigned int n) {
  MbGridCalculator::Reserve(n);
  // The base call may add nothing when its estimate is already covered, but this line still asks
  // for n normals for each loop that reaches Reserve.
  grid.normals.ReserveLarge(n);
}

bool MbCurveGridCalculator::JustAdd(const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space) {
  // Add counts the points only if this result is true, so a refused loop leaves pointsAdded as it
  // was.
  return front.AddLoop(surface, type, grid, GetSense(), uv, space);
}

void MbCurveGridCalculator::JustCalculateGrid() {
  grid.normals.ReserveLarge(pointsAdded);
  TesselateRegion(surface, sag, type, front, grid, GetSense());
  // Works on finished triangles, so it follows the tesselation; the base trims the arrays after
  // this returns.
  if (DropsFlat(surface, type)) DropFlatTriangles(grid);
}

namespace {

// Makes room for n more elements and raises the growth step to a quarter of total, never lowering
// it. Both values are clamped before the narrowing casts: a total of 1000 gives a step of 250,
// while 300000 would give 75000 and is held at 65535 instead of wrapping to 9464.
template <class T>
void Presize(SArray<T>& a, uint64_t n, uint64_t total) {
  a.ReserveLarge(static_cast<unsigned>(std::min<uint64_t>(n, UINT32_MAX)));
  const uint16_t quarter = static_cast<uint16_t>(std::min<uint64_t>(total / 4, UINT16_MAX));
  if (quarter > a.Delta()) a.SetDelta(quarter);
}

} // namespace

void CalculateGrid(const MbSurface& surface, double sag, MbeGridType type, PArray<SArray<MbCartPoint>>& loops,
                   PArray<SArray<MbFloatPoint3D>>& points, MbGrid& grid, bool sense) {
  // The null test must stand before the count and the coordinate scan, which both dereference the
  // first loop.
  if (loops.Count() == 0 || loops[0] == nullptr || loops[0]->Count() < 3 || !detail::FiniteLoop(*loops[0]))
    return;
  // Space points are used for all the loops or for none: one missing or mismatched list clears the
  // flag, and no loop then gets its space points from the caller.
  bool given = points.Count() == loops.Count();
  uint64_t total = 0;
  for (unsigned i = 0; i < loops.Count(); ++i) {
    const unsigned n = loops[i] != nullptr ? loops[i]->Count() : 0;
    total += n;
    if (given && (points[i] == nullptr || points[i]->Count() != n)) given = false;
  }
  switch (type) {
  case grt_PointsNormals:
    Presize(grid.points, total, total);
    Presize(grid.normals, total, total);
    break;
  case grt_Params:
    Presize(grid.params, total, total);
    break;
  case grt_ParamsPoints:
    Presize(grid.params, total, total);
    Presize(grid.points, total, total);
    break;
  }
  // The room is twice the points but the growth step still comes from the points: 100 points give
  // room for 200 triangles and a step of 25.
  Presize(grid.triangles, 2 * total, total);
  {
    MbTesseralLoop front(loops.Count());
    front.tol = MbTesseralTolerance(surface);
    for (unsigned i = 0; i < loops.Count(); ++i) {
      const SArray<MbCartPoint>* loop = loops[i];
      if (loop == nullptr || loop->Count() == 0 || !detail::FiniteLoop(*loop)) continue;
      front.AddLoop(surface, type, grid, sense, *loop, given ? points[i] : nullptr);
    }
    // The loops are in the front and their vertex data in the grid by now, so the input arrays can
    // go before the tesselation. Nothing below may read loops or points.
    loops.HardFlush();
    points.HardFlush();
    TesselateRegion(surface, sag, type, front, grid, sense);
  }
  if (DropsFlat(surface, type)) DropFlatTriangles(grid);
  if (type == grt_PointsNormals) detail::TrimGrid(grid);
}

// Without boundary curves the sense is passed on unchanged; with them it becomes a bool in which 0
// counts as agreeing and only a negative value reverses the grid.
void MbCurveBoundedSurface::CalculateGrid(double sag, MbeGridType type, MbGrid& grid, int sense) {
  if (GetCurvesCount() == 0) {
    MbSurface::CalculateGrid(sag, type, grid, sense); // no region: the limits' quadrangle grid
    return;
  }
  PArray<SArray<MbCartPoint>> loops;
  if (detail::BoundedGridLoops(*this, sag, type, loops) < 1) return;
  // Left empty on purpose: its count differs from that of a filled loop list, so the call below
  // works without given space points.
  PArray<SArray<MbFloatPoint3D>> points;
  ::CalculateGrid(*this, sag, type, loops, points, grid, sense >= 0);
}
