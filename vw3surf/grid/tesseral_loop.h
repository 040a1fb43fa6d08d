#pragma once
// The data of curved-surface grids: MbTesseralVertex and MbTesseralEdge (a directed front edge with
// the region still to be triangulated on its left), MbTesseralLoop (the front: boundary loops, cell
// sides and the edges the advancing front makes, in groups with boxes), MbTesseralCell and
// MbTesseralGridiron (the parameter lattice); and TesselateRegion, which lays the lattice over a
// front, turns the interior cells into quadrangles and closes the rest by the advancing front.

#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/rect.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/grid.h"
#include "vw3surf/surface/grid_type.h"

class MbSurface;

// The four parameter tolerances of one surface: tolU = min(umax − umin, 1) × 1e-6, tolU2 the same
// × 1e-4, and tolV, tolV2 likewise along v. Each calculation keeps its own.
struct MbTesseralTolerance {
  double tolU = 0.0;
  double tolV = 0.0;
  double tolU2 = 0.0;
  double tolV2 = 0.0;

  MbTesseralTolerance() = default;
  // From the surface's ranges (GetUMin .. GetVMax).
  explicit MbTesseralTolerance(const MbSurface& surface);
};

// One point of the front or of the lattice. uses counts the front edges that refer to it; index
// is its place in the grid's points (type 0) or parameters (types 1 and 2): −1 a lattice vertex
// outside, −2 one marked inside and not yet numbered.
class MbTesseralVertex {
public:
  MbCartPoint uv;
  int uses;
  int index;

  MbTesseralVertex(const MbCartPoint& p, int i) : uv(p), uses(0), index(i) {}
};

// A directed edge from begin to end. A front edge holds one use of both vertices (released when it
// is destroyed); a test edge holds none. inner is the edge's box widened by tolU and tolV; outer
// is inner widened by tolU2 and tolV2 (later snapped to lattice cells or enlarged to a cell).
class MbTesseralEdge {
public:
  MbTesseralVertex* begin;
  MbTesseralVertex* end;
  double dx;
  double dy;
  double tolerance; // 1e-8 × max(|dx|, |dy|)
  MbRect inner;
  MbRect outer;

  MbTesseralEdge(MbTesseralVertex* b, MbTesseralVertex* e, const MbTesseralTolerance& tol, bool holds = true);
  ~MbTesseralEdge();
  MbTesseralEdge(const MbTesseralEdge&) = delete;
  MbTesseralEdge& operator=(const MbTesseralEdge&) = delete;

private:
  bool holds;
};

// The front. Vertex group k (one per input loop) runs from the previous group's last index + 1 to
// its own; edge groups are the input loops and then the blocks of cells that added sides, each with
// its box. Items after the last group are the remainder: lattice vertices moved into the front,
// and the edges the advancing front makes. Owns its vertices and edges.
class MbTesseralLoop {
public:
  MbTesseralTolerance tol;
  std::vector<MbTesseralVertex*> vertices;
  std::vector<MbTesseralEdge*> edges;
  SArray<int> lastVertex; // per input loop
  SArray<int> lastEdge;   // per group
  SArray<MbRect> boxes;   // per group, parallel to lastEdge

  explicit MbTesseralLoop(unsigned loops = 0);
  ~MbTesseralLoop();
  MbTesseralLoop(const MbTesseralLoop&) = delete;
  MbTesseralLoop& operator=(const MbTesseralLoop&) = delete;

  // Appends one loop of n > 0 vertices: their data appended to the grid (type 0: the given space
  // point or _PointOn, then _Normal, negated for sense false; type 1: the narrowed parameter;
  // type 2: both parameter and space point), the edges from each vertex to the next and from the
  // last to the first, and the loop's group (its UV box). False, nothing appended, for n = 0.
  bool AddLoop(const MbSurface& surface, MbeGridType type, MbGrid& grid, bool sense,
               const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space);

  // Removes the edge at position i (its vertices lose one use); group last indices at or after i
  // move down by one.
  void RemoveFrontEdge(size_t i);
  // Removes the vertex at position i (destroyed); the loops' last indices at or after i move down.
  void RemoveFrontVertex(size_t i);
  // First index after the last vertex (edge) group: where the remainder starts.
  size_t VertexRemainder() const;
  size_t EdgeRemainder() const;
};

// One lattice cell: corners c0 = (j, i), c1 = (j + 1, i), c2 = (j, i + 1), c3 = (j + 1, i + 1);
// state −1 outside, −2 interior, −3 boundary; flags 1 left side crossed, 2 right, 4 bottom, 8 top.
struct MbTesseralCell {
  MbTesseralVertex* c0;
  MbTesseralVertex* c1;
  MbTesseralVertex* c2;
  MbTesseralVertex* c3;
  signed char state;
  uint8_t flags;
};

// The lattice: (nu + 1) × (nv + 1) vertices row by row, vertex (j, i) at i × (nu + 1) + j, and
// nu × nv cells row by row, cell (j, i) at i × nu + j. Owns the vertices it still lists.
class MbTesseralGridiron {
public:
  int nu;
  int nv;
  std::vector<MbTesseralVertex*> vertices;
  std::vector<MbTesseralCell> cells;

  MbTesseralGridiron() : nu(0), nv(0) {}
  ~MbTesseralGridiron();
  MbTesseralGridiron(const MbTesseralGridiron&) = delete;
  MbTesseralGridiron& operator=(const MbTesseralGridiron&) = delete;
};

// The largest lattice TesselateRegion lays: three times the walk's cap, so that with the points of
// its loops (at most one walk's cap) a face's grid stays within four times that cap.
constexpr uint64_t kMaxTesseralVertices = 3 * uint64_t(detail::kMaxWalkIntervals);
// The largest even lattice whose single-interval direction is joined into longer cells.
constexpr uint64_t kMaxJoinedEvenVertices = uint64_t(1) << 22;
// How many times the lattice's sag is doubled at most to bring it within kMaxTesseralVertices.
constexpr int kMaxLatticeSagDoublings = 64;

// Grids the region bounded by the front's loops (each with the region on its left: the outer loop
// counter-clockwise, holes clockwise). The surface's GetTesselation at half the sag gives the
// lattice lines (kind 1 for grid type 1, else 0), so that a cell's centre, off by about the sum of
// both directions' chord sags, keeps the sag; a direction left as a single interval (a straight
// generator) is split evenly into cells about as long in space as the other direction's first
// cell, at most detail::kMaxSampleCount, and away from the loops that run across the generators
// those cells are joined into cells doubling in length while the surface stays straight and
// untwisted over them (the front strip along such loops keeps the even cells). Where the lines make a
// lattice of more than kMaxTesseralVertices vertices, they are made again at twice the sag, at most
// kMaxLatticeSagDoublings times, so that the face still gets elements, coarser than the sag asks. Nothing
// more happens, the loops' vertex data kept, when either list has fewer than two values, holds a value that
// is not finite or is not strictly ascending, when no doubling brings the lattice within the cap, or when
// the sag is not finite. Otherwise the inside lattice vertices get vertex data, the interior cells become
// quadrangles ((c0, c1, c3, c2), for sense false (c2, c3, c1, c0)) and the advancing front closes the rest
// with triangles ((b, e, R), for sense false (R, e, b)); parts the front cannot close stay uncovered.
void TesselateRegion(const MbSurface& surface, double sag, MbeGridType type, MbTesseralLoop& front,
                     MbGrid& grid, bool sense);

// A stable bubble sort of the values ascending, directions carried along; then, from the last down
// to the second, a crossing with the direction of the one before it and within tolerance of its
// value is removed. Returns the count left (the first entries of both lists).
size_t SortCrossings(std::vector<double>& values, std::vector<bool>& directions, double tolerance);

// The edge's outer box replaced by whole lattice cells round its inner box with margins of a fifth
// of a cell and tolU2 (tolV2). us and vs hold at least two ascending values.
void SnapEdgeBox(MbTesseralEdge& edge, const SArray<double>& us, const SArray<double>& vs,
                 const MbTesseralTolerance& tol);

// Triangles whose three float space points span a cross product with every component below 1e-7
// in magnitude are removed; the survivors keep their order (one pass). Triangles whose corners
// cannot be fetched are kept. Quadrangles are not tested.
void DropFlatTriangles(MbGrid& grid);

// The advancing front over what is left of the front (the last step of TesselateRegion, open to tests):
// us and vs are the lattice lines used to snap the boxes of new edges. The searches of the front
// (the candidates of an edge, the front edges a test edge may cross, the sides of a new triangle)
// look among the vertices and edges in bins of lattice cells round them, and find what the scans
// over the groups find, in the same order. With the bins, removed edges and vertices leave their
// places in the front's lists empty while it advances (the k-th edge of the front is found in a
// tree of the places held), and the lists and the groups' last indices are closed up at the end as
// removing them one by one would have left them. The passes stop once they have made more than four
// triangles per edge of the front they started with: a sound front needs fewer than two, only a
// front overlapping itself (a loop wound round many times) makes more.
void AdvanceFront(const MbSurface& surface, MbTesseralLoop& front, MbGrid& grid, bool sense,
                  const SArray<double>& us, const SArray<double>& vs);

namespace detail {

// The bins of the advancing front's searches (on by default) give the triangles of the plain scans
// over the groups; tests and benchmarks switch them off to compare the two.
void SetTesseralIndex(bool on);

// The list places that removals from fronts have moved so far, all fronts together: the plain scans
// close each removed edge's and vertex's place at once, moving those after it; with the bins a
// removed place stays empty until the front is done, and nothing moves.
uint64_t TesseralFrontShifts();

// The candidates of apexes that the bins have sorted into front order so far, all fronts together:
// only an edge with a candidate whose key is NaN sorts them; otherwise the best three are ranked by
// key and then by front order as they come.
uint64_t TesseralCandidateSorts();

} // namespace detail
