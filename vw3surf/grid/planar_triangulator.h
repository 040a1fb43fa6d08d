#pragma once
// PlanarTriangulator: ear clipping of planar UV loops into an MbGrid, with holes joined in by
// bridges and the polygon split along a diagonal where an ear is blocked. TriPolygon and
// TriVertex are its circular vertex lists. No vertex is made: every triangle corner is the grid
// index written when its loop was added.
//
// The order of the triangles is part of the contract:
// * a loop is linked in input order, its head the vertex added last;
// * each step works on the head h of the current polygon: FindConvexVertex moves the head
//   forward, in one pass at most, to the first vertex whose turn (previous, it, next) is the
//   wanted one (left with the inverted flag 0, right with 1; |cross| ≤ 1e-8 is straight and
//   never qualifies); without one the polygon is dropped;
// * FindInnerVertex picks, among the vertices inside the ear (sides included), the one farthest
//   from the diagonal on h's side; a strictly greater distance wins, so among equal ones the first
//   found: the polygon's own vertices from h's next's next on (those coinciding with the ear's
//   corners within Math::LengthEps skipped), then each listed hole in list order from its head's
//   next round to its head;
// * no vertex inside: CutEar emits (h, h's next, h's previous) and moves the head to h's former
//   previous, and on to h's former next when the process-wide alternation flag is set; the flag
//   flips after every ear (it starts set when the library loads and carries over between faces);
// * an own vertex: SplitPolygon along the diagonal; the split-off part (h's copy, h's former
//   next, …, the vertex's copy) is finished first, then the kept part (h, the vertex, …);
// * a hole vertex: JoinHole splices that hole in by a bridge and takes it off the list;
// * a polygon of 3 vertices asks about hole vertices only and then emits (h, next, previous)
//   without a turn test.
// Holes that no ear reaches, and holes outside the outer polygon, give nothing. With the inverted
// flag 0 the outer loop must run counter-clockwise and the holes clockwise, with 1 the reverse;
// a loop in the other rotation gives no triangles.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/grid.h"
#include "vw3surf/surface/grid_type.h"

class MbSurface;
class TriPolygon;

namespace detail {
class VertexBins;
}

// One corner of a circular list.
class TriVertex {
public:
  MbCartPoint point;
  TriVertex* next;
  TriVertex* prev;
  int index; // the vertex's data in the grid: points for type 0, parameters for types 1 and 2

  // Bookkeeping of the search index: the polygon the vertex is in, its place in the cyclic order
  // of that polygon (increasing along next but for one wrap), and its bin list.
  TriPolygon* owner;
  uint64_t rank;
  TriVertex* binNext;
  TriVertex* binPrev;
  int bin;
};

// A circular list of vertices; the vertices belong to the triangulator's store.
class TriPolygon {
public:
  TriVertex* head; // null when empty
  int count;
  // Bookkeeping: the place of a hole among the loops added, and whether it is still listed.
  unsigned order;
  bool listed;

  TriPolygon() : head(nullptr), count(0), order(0), listed(false) {}
};

// The polygon list: the outer polygon first, then the holes in the order added. Polygons left
// when the triangulator goes are discarded with it.
class PlanarTriangulator : public PArray<TriPolygon> {
public:
  // inverted: 1 when the face's sense is false, else 0. Room for the given number of loops.
  PlanarTriangulator(MbGrid& grid, int inverted, unsigned int loops);
  ~PlanarTriangulator() override;

  int Inverted() const { return inverted; }

  // For grid type 0 only: appends the surface's _Normal at uv (negated when inverted) to the
  // grid's normals, the one normal of the planar grid. Other types: nothing.
  void AddNormal(const MbSurface& surface, MbeGridType type, const MbCartPoint& uv);
  // Appends one loop's vertex data to the grid and its polygon to the list: type 0 space points,
  // type 1 narrowed parameters, type 2 both; a space point is space[k] when space is given with
  // the loop's length, else _PointOn of the surface. A loop of fewer than 3 points, or holding a
  // coordinate that is not finite, is ignored (no data, no polygon); false then.
  bool AddLoop(const MbSurface& surface, MbeGridType type, const SArray<MbCartPoint>& uv,
               const SArray<MbFloatPoint3D>* space);

  // Triangulates the listed polygons into the grid's triangles (appended) and empties the list.
  // Nothing for an empty list.
  void Triangulate();

private:
  MbGrid& grid;
  int inverted;

  // Vertex store: blocks that live as long as the triangulator.
  std::vector<std::unique_ptr<TriVertex[]>> blocks;
  unsigned blockUsed;
  unsigned loopsAdded;
  // The polygons waiting while a split-off part is finished, innermost last.
  std::vector<TriPolygon*> pending;
  detail::VertexBins* bins; // during Triangulate, when the index pays

  struct Inner {
    TriVertex* vertex; // null: none inside
    int hole;          // list position of its hole, −1 for an own vertex
  };

  TriVertex* NewVertex(const MbCartPoint& p, int index);
  TriVertex* CopyVertex(const TriVertex& v);
  bool FindConvexVertex(TriPolygon& polygon) const;
  Inner FindInnerVertex(const TriPolygon& polygon, bool holesOnly) const;
  Inner WalkInnerVertex(const TriPolygon& polygon, bool holesOnly) const;
  Inner BinInnerVertex(const TriPolygon& polygon, bool holesOnly) const;
  void CutEar(TriPolygon& polygon);
  void SplitPolygon(TriPolygon& polygon, TriVertex* v);
  void JoinHole(TriPolygon& polygon, TriVertex* v, int hole);
  void EmitTriangle(const TriPolygon& polygon);
  void InsertAfter(TriPolygon& polygon, TriVertex* at, TriVertex* v);
  void Renumber(TriPolygon& polygon);
};

namespace detail {

// The process-wide alternation flag of CutEar: its value, and a hook that sets it again as at
// load, so that tests start from a known state.
bool PlanarAlternation();
void ResetPlanarAlternation();
// The search index of FindInnerVertex (on by default) answers exactly as the plain walk over every
// candidate; tests switch it off to compare the two.
void SetPlanarIndex(bool on);

// What the last Triangulate did: its steps (each cuts an ear, joins a hole, splits a polygon in
// two smaller ones or drops a polygon), and the deepest nesting of split-off parts waiting.
struct PlanarStats {
  uint64_t steps = 0, ears = 0, joins = 0, splits = 0, drops = 0;
  uint64_t maxPending = 0;
};
const PlanarStats& LastPlanarStats();

} // namespace detail
