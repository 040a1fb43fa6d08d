#pragma once
// MbPlanarGridCalculator: the grid calculator of faces on planar surfaces, whose UV loops are
// triangulated directly by ear clipping (PlanarTriangulator); the grid carries one normal. And
// CalculatePlanarGrid, the same triangulation of a list of loops in one call.

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3surf/grid/grid_calculator.h"
#include "vw3surf/grid/planar_triangulator.h"

class MbPlanarGridCalculator : public MbGridCalculator {
  PlanarTriangulator* triangulator; // owned; made by the first JustAdd

public:
  MbPlanarGridCalculator(const MbSurface& surface, MbeGridType type, MbGrid& grid, bool sense,
                         unsigned int loops);
  // Deletes the triangulator with the polygons it still lists.
  ~MbPlanarGridCalculator() override;

  // The base reservation, then room for one more normal.
  void Reserve(unsigned int n) override;

protected:
  // The first call makes the triangulator (inverted when the sense is false; room for the
  // expected loops) and, for grid type 0, writes the grid's one normal: the surface's _Normal at
  // the first UV point, negated for an inverted face. Then the loop's vertex data and polygon:
  // given space points, or _PointOn of the surface when space is null. Always true (a loop the
  // triangulator cannot take is left out of the grid).
  bool JustAdd(const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space) override;
  // Triangulates what was added (once: the triangulator keeps no polygons afterwards).
  void JustCalculateGrid() override;
};

// The planar triangulation of loops (the outer loop first) in one call. Nothing happens, the lists
// left as they are, without loops or when the first loop has fewer than 3 points or a coordinate
// that is not finite. Otherwise the given space points are used when both lists have as many
// entries and every space list as many points as its loop, else every space point is computed on
// the surface; the grid is pre-sized for all points and twice as many triangles; later loops of
// fewer than 3 points or with a coordinate that is not finite are left out; both lists are emptied
// (their arrays deleted); the triangles are appended, and for grid type 0 the five arrays trimmed.
void CalculatePlanarGrid(const MbSurface& surface, MbeGridType type, PArray<SArray<MbCartPoint>>& loops,
                         PArray<SArray<MbFloatPoint3D>>& points, MbGrid& grid, bool sense);
