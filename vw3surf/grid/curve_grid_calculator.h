#pragma once
// MbCurveGridCalculator: the grid calculator of faces on curved surfaces. The surface's lattice
// lines for the sag cut the face into cells; cells wholly inside become quadrangles, and the rest
// (the strip along the boundary loops) is closed with triangles by an advancing front over the
// loop vertices and the lattice vertices. Every vertex gets its own space point and, for display
// grids, its own normal. And CalculateGrid, the same for a list of loops in one call.

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3surf/grid/grid_calculator.h"
#include "vw3surf/grid/tesseral_loop.h"

class MbCurveGridCalculator : public MbGridCalculator {
  MbTesseralLoop front; // the loops taken, with this surface's tolerances
  double sag;

public:
  // The front empty (room for the expected loops' groups), the tolerances from the surface's
  // ranges.
  MbCurveGridCalculator(const MbSurface& surface, double sag, MbeGridType type, MbGrid& grid, bool sense,
                        unsigned int loops);
  ~MbCurveGridCalculator() override;

  // The base reservation, then room for n more normals (whatever the grid type).
  void Reserve(unsigned int n) override;

protected:
  // Takes the loop into the front and writes its vertex data (given space points, else _PointOn;
  // normals for grid type 0, negated for sense false). The region lies on the loop's left: the
  // outer loop counter-clockwise, holes clockwise, whatever the sense. False for a loop without
  // points.
  bool JustAdd(const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space) override;
  // The lattice, quadrangles and front over the loops taken (TesselateRegion); then, unless the
  // grid type is 1, on a sphere or fillet basis, the triangles flat in space are dropped. Each call
  // grids the loops again.
  void JustCalculateGrid() override;
};

// The curved grid of loops (the outer loop first) in one call. Nothing happens, the lists left as
// they are, without loops or when the first loop has fewer than 3 points or a coordinate that is
// not finite. Otherwise the given space points are used when both lists have as many entries and
// every space list as many points as its loop; the grid is pre-sized for all points; loops
// without points or with a coordinate that is not finite are left out; both lists are emptied
// (their arrays deleted); the region is gridded as the calculator grids it, and for grid type 0
// the five arrays are trimmed.
void CalculateGrid(const MbSurface& surface, double sag, MbeGridType type, PArray<SArray<MbCartPoint>>& loops,
                   PArray<SArray<MbFloatPoint3D>>& points, MbGrid& grid, bool sense);
