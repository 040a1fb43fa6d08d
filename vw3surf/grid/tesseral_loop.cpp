// The front and lattice of curved-surface grids, the region tessellation and the advancing front.
#include "vw3surf/grid/tesseral_loop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/detail/grid_float.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/surface.h"

MbTesseralTolerance::MbTesseralTolerance(const MbSurface& s) {
  const double du = std::min(s.GetUMax() - s.GetUMin(), 1.0);
  const double dv = std::min(s.GetVMax() - s.GetVMin(), 1.0);
  tolU = du * 1e-6;
  tolV = dv * 1e-6;
  tolU2 = du * 1e-4;
  tolV2 = dv * 1e-4;
}

MbTesseralEdge::MbTesseralEdge(MbTesseralVertex* b, MbTesseralVertex* e, const MbTesseralTolerance& tol,
                               bool h)
    : begin(b), end(e), dx(e->uv.x - b->uv.x), dy(e->uv.y - b->uv.y), holds(h) {
  tolerance = 1e-8 * std::max(std::fabs(dx), std::fabs(dy));
  inner = MbRect(b->uv, e->uv);
  inner.left -= tol.tolU;
  inner.right += tol.tolU;
  inner.bottom -= tol.tolV;
  inner.top += tol.tolV;
  outer = MbRect(inner.left - tol.tolU2, inner.bottom - tol.tolV2, inner.right + tol.tolU2,
                 inner.top + tol.tolV2);
  if (holds) {
    ++begin->uses;
    ++end->uses;
  }
}

MbTesseralEdge::~MbTesseralEdge() {
  if (holds) {
    --begin->uses;
    --end->uses;
  }
}

MbTesseralLoop::MbTesseralLoop(unsigned loops)
    : lastVertex(loops, 10), lastEdge(loops, 10), boxes(loops, 10) {}

MbTesseralLoop::~MbTesseralLoop() {
  for (MbTesseralEdge* e : edges) delete e;
  for (MbTesseralVertex* v : vertices) delete v;
}

bool MbTesseralLoop::AddLoop(const MbSurface& surface, MbeGridType type, MbGrid& grid, bool sense,
                             const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space) {
  const size_t n = uv.Count();
  if (n == 0) return false;
  const bool given = space != nullptr && space->Count() == n;
  vertices.reserve(vertices.size() + n);
  edges.reserve(edges.size() + n);
  MbRect box;
  unsigned index = type == grt_PointsNormals ? grid.points.Count() : grid.params.Count();
  const size_t first = vertices.size();
  for (size_t k = 0; k < n; ++k) {
    const MbCartPoint& p = uv[unsigned(k)];
    box.Include(p);
    vertices.push_back(new MbTesseralVertex(p, int(index++)));
    MbCartPoint3D q;
    if (type != grt_Params && !given) surface._PointOn(p.x, p.y, q);
    const MbFloatPoint3D point = given ? (*space)[unsigned(k)] : MbFloatPoint3D(q);
    switch (type) {
    case grt_PointsNormals: {
      grid.points.Add(point);
      MbVector3D nv;
      surface._Normal(p.x, p.y, nv);
      if (!sense) nv = -nv;
      grid.normals.Add(MbFloatPoint3D(nv));
      break;
    }
    case grt_Params:
      grid.params.Add(detail::GridParam(p));
      break;
    case grt_ParamsPoints:
      grid.params.Add(detail::GridParam(p));
      grid.points.Add(point);
      break;
    }
  }
  for (size_t k = 0; k < n; ++k)
    edges.push_back(new MbTesseralEdge(vertices[first + k], vertices[first + (k + 1) % n], tol));
  lastVertex.Add(int(vertices.size()) - 1);
  lastEdge.Add(int(edges.size()) - 1);
  boxes.Add(box);
  return true;
}

namespace {

// The list places the removals from fronts have moved (detail::TesseralFrontShifts).
std::atomic<uint64_t> frontShifts{0};
// The candidates of apexes sorted into front order (detail::TesseralCandidateSorts).
std::atomic<uint64_t> candidateSorts{0};

} // namespace

void MbTesseralLoop::RemoveFrontEdge(size_t i) {
  frontShifts.fetch_add(edges.size() - i - 1, std::memory_order_relaxed);
  for (unsigned g = 0; g < lastEdge.Count(); ++g)
    if (lastEdge[g] >= int(i)) --lastEdge[g];
  delete edges[i];
  edges.erase(edges.begin() + std::ptrdiff_t(i));
}

void MbTesseralLoop::RemoveFrontVertex(size_t i) {
  frontShifts.fetch_add(vertices.size() - i - 1, std::memory_order_relaxed);
  for (unsigned g = 0; g < lastVertex.Count(); ++g)
    if (lastVertex[g] >= int(i)) --lastVertex[g];
  delete vertices[i];
  vertices.erase(vertices.begin() + std::ptrdiff_t(i));
}

size_t MbTesseralLoop::VertexRemainder() const {
  return lastVertex.Count() == 0 ? 0 : size_t(lastVertex[lastVertex.Count() - 1] + 1);
}

size_t MbTesseralLoop::EdgeRemainder() const {
  return lastEdge.Count() == 0 ? 0 : size_t(lastEdge[lastEdge.Count() - 1] + 1);
}

MbTesseralGridiron::~MbTesseralGridiron() {
  for (MbTesseralVertex* v : vertices) delete v;
}

size_t SortCrossings(std::vector<double>& values, std::vector<bool>& directions, double tolerance) {
  const size_t n = values.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    bool swapped = false;
    for (size_t k = n - 1; k > i; --k) {
      if (values[k] < values[k - 1]) {
        std::swap(values[k], values[k - 1]);
        const bool d = directions[k];
        directions[k] = directions[k - 1];
        directions[k - 1] = d;
        swapped = true;
      }
    }
    if (!swapped) break; // already ordered: the remaining passes would swap nothing
  }
  size_t count = n;
  for (size_t i = n; i-- > 1;) {
    if (i < count && directions[i] == directions[i - 1] &&
        std::fabs(values[i] - values[i - 1]) <= tolerance) {
      values.erase(values.begin() + std::ptrdiff_t(i));
      directions.erase(directions.begin() + std::ptrdiff_t(i));
      --count;
    }
  }
  return count;
}

namespace {

// The snapped interval [lo, hi] of one axis: the cells holding [a, b] of the lattice list t, with
// a fifth of a cell and margin outside.
// (The cells are found by bisection: k stops at the first line from 1 on, short of the last, that a
// does not pass, and then at the first from there that b does not pass.)
void SnapAxis(double a, double b, const SArray<double>& t, double margin, double& lo, double& hi) {
  const double* first = &t[0];
  const double* last = first + (t.Count() - 1);
  auto below = [](double line, double x) { return x > line; };
  const double* k = std::lower_bound(first + 1, last, a, below);
  lo = k[-1] - (0.2 * (k[0] - k[-1]) + margin);
  k = std::lower_bound(k, last, b, below);
  hi = k[0] + 0.2 * (k[0] - k[-1]) + margin;
}

} // namespace

void SnapEdgeBox(MbTesseralEdge& edge, const SArray<double>& us, const SArray<double>& vs,
                 const MbTesseralTolerance& tol) {
  SnapAxis(edge.inner.bottom, edge.inner.top, vs, tol.tolV2, edge.outer.bottom, edge.outer.top);
  SnapAxis(edge.inner.left, edge.inner.right, us, tol.tolU2, edge.outer.left, edge.outer.right);
}

void DropFlatTriangles(MbGrid& grid) {
  const unsigned n = grid.triangles.Count();
  unsigned kept = 0;
  for (unsigned i = 0; i < n; ++i) {
    MbFloatPoint3D p0, p1, p2;
    bool flat = false;
    if (grid.GetTrianglePoints(int(i), p0, p1, p2)) {
      const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
      const double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
      const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
      flat = std::fabs(cx) < 1e-7 && std::fabs(cy) < 1e-7 && std::fabs(cz) < 1e-7;
    }
    if (!flat) {
      if (kept != i) grid.triangles[kept] = grid.triangles[i];
      ++kept;
    }
  }
  while (grid.triangles.Count() > kept) grid.triangles.RemoveInd(grid.triangles.Count() - 1);
}

namespace {

// ---- the advancing front ------------------------------------------------------------------------

bool frontIndex = true; // see detail::SetTesseralIndex

bool Overlap(const MbRect& a, const MbRect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The first index k with t[k] > x (upper bound).
unsigned UpperBound(const SArray<double>& t, double x) {
  unsigned lo = 0, hi = t.Count();
  while (lo < hi) {
    const unsigned mid = lo + (hi - lo) / 2;
    if (t[mid] > x)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// The lattice cell (column or row) whose half-open interval holds x, the outer cells taking all
// beyond the lattice; 0 without an inner line. Monotone in x, so that the cells of a box hold the
// cell of every point in it.
int CellOf(const SArray<double>& t, double x) {
  const int n = int(t.Count());
  if (n < 3) return 0;
  return std::clamp(int(UpperBound(t, x)) - 1, 0, n - 2);
}

// The front's vertices and edges in bins of lattice cells (square blocks of cells, no more bins
// than the front has items, and at least 64 when the lattice has them), so that the candidates of
// an edge, the front edges that a test edge may cross and the sides of a new triangle are looked
// for among those near them. An edge lies in every bin its inner box meets. The searches ask the
// same questions as the plain scans over the groups and give the same answers: a vertex keeps its
// place in the front as its order (vertices are only removed while the front advances), and an
// edge of a later input loop or of a block of cell sides keeps its group, whose box decides as in
// the scans.
class FrontIndex {
public:
  struct Vertex {
    MbTesseralVertex* vertex;
    size_t order;
  };
  struct Edge {
    MbTesseralEdge* edge;
    int group;   // a group after the first whose box is tested; -1 for the first loop and the remainder
    size_t slot; // its place in the front's list of edges (FrontSlots)
  };

  FrontIndex(const MbTesseralLoop& front, const SArray<double>& u, const SArray<double>& v) : us(u), vs(v) {
    const int cu = std::max(1, int(us.Count()) - 1), cv = std::max(1, int(vs.Count()) - 1);
    const uint64_t target = std::max<uint64_t>(64, front.vertices.size() + front.edges.size());
    while (uint64_t((cu + block - 1) / block) * uint64_t((cv + block - 1) / block) > target) block *= 2;
    cols = (cu + block - 1) / block;
    rows = (cv + block - 1) / block;
    vertexBins.resize(size_t(cols) * size_t(rows));
    edgeBins.resize(size_t(cols) * size_t(rows));
    for (size_t i = 0; i < front.vertices.size(); ++i) AddVertex(front.vertices[i], i);
    size_t start = 0;
    for (unsigned g = 0; g < front.lastEdge.Count(); ++g) {
      const size_t last = size_t(front.lastEdge[g] + 1);
      for (size_t i = start; i < last; ++i) AddEdge(front.edges[i], g == 0 ? -1 : int(g), i);
      start = std::max(start, last);
    }
    for (size_t i = start; i < front.edges.size(); ++i) AddEdge(front.edges[i], -1, i);
  }

  // Whether every vertex of the front lies at finite parameters: bins hold no other.
  static bool Fits(const MbTesseralLoop& front) {
    for (const MbTesseralVertex* v : front.vertices)
      if (!std::isfinite(v->uv.x) || !std::isfinite(v->uv.y)) return false;
    return true;
  }

  void AddVertex(MbTesseralVertex* v, size_t order) { vertexBins[Bin(v->uv)].push_back({v, order}); }
  void AddEdge(MbTesseralEdge* e, int group, size_t slot) {
    ForBins(e->inner, [&](size_t bin) { edgeBins[bin].push_back({e, group, slot}); });
  }
  void RemoveEdge(const MbTesseralEdge* e) {
    ForBins(e->inner, [&](size_t bin) {
      std::vector<Edge>& list = edgeBins[bin];
      for (size_t k = 0; k < list.size(); ++k)
        if (list[k].edge == e) {
          list[k] = list.back();
          list.pop_back();
          break;
        }
    });
  }
  // Removes the vertex from its bin and gives its order (its place in the front's first list of
  // vertices); false when no bin holds it.
  bool RemoveVertex(const MbTesseralVertex* v, size_t& order) {
    std::vector<Vertex>& list = vertexBins[Bin(v->uv)];
    for (size_t k = 0; k < list.size(); ++k)
      if (list[k].vertex == v) {
        order = list[k].order;
        list[k] = list.back();
        list.pop_back();
        return true;
      }
    return false;
  }

  // visit(vertex entry) for the vertices of the bins the box meets, in no particular order.
  template <class Visit>
  void ForVertices(const MbRect& box, Visit&& visit) const {
    ForBins(box, [&](size_t bin) {
      for (const Vertex& x : vertexBins[bin]) visit(x);
    });
  }
  // Whether test(edge entry) holds for an edge of the bins the box meets.
  template <class Test>
  bool AnyEdge(const MbRect& box, Test&& test) const {
    const int c0 = Column(box.left), c1 = Column(box.right), r0 = Row(box.bottom), r1 = Row(box.top);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        for (const Edge& x : edgeBins[size_t(r) * size_t(cols) + size_t(c)])
          if (test(x)) return true;
    return false;
  }
  // visit(edge entry) for the edges of the bin that holds the point.
  template <class Visit>
  void ForEdgesAt(const MbCartPoint& p, Visit&& visit) const {
    for (const Edge& x : edgeBins[Bin(p)]) visit(x);
  }

private:
  const SArray<double>& us;
  const SArray<double>& vs;
  int block = 1;
  int cols = 1;
  int rows = 1;
  std::vector<std::vector<Vertex>> vertexBins;
  std::vector<std::vector<Edge>> edgeBins;

  int Column(double x) const { return CellOf(us, x) / block; }
  int Row(double y) const { return CellOf(vs, y) / block; }
  size_t Bin(const MbCartPoint& p) const { return size_t(Row(p.y)) * size_t(cols) + size_t(Column(p.x)); }
  template <class Visit>
  void ForBins(const MbRect& box, Visit&& visit) const {
    const int c0 = Column(box.left), c1 = Column(box.right), r0 = Row(box.bottom), r1 = Row(box.top);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) visit(size_t(r) * size_t(cols) + size_t(c));
  }
};

// The places of the front's edges while it advances with bins: a removed edge leaves an empty
// place (null) in front.edges and a new one is appended, so that the places keep the front's order
// and no removal moves the list; a Fenwick tree of the places still held gives the k-th edge of the
// front and the count of edges, each in a logarithmic number of steps. Finish closes the empty
// places of edges and vertices and moves the groups' last indices (lastEdge, lastVertex) as the
// removals one by one would have.
class FrontSlots {
public:
  explicit FrontSlots(size_t n) {
    tree.reserve(2 * n + 1);
    tree.push_back(0);
    for (size_t i = 0; i < n; ++i) Append();
  }

  size_t Count() const { return held; }

  void Append() {
    const size_t i = tree.size(); // 1-based place of the new slot
    // tree[i] sums the slots (i - lowbit(i), i]: the new slot and those before it in its range.
    const size_t low = i & (~i + 1);
    tree.push_back(1 + Prefix(i - 1) - Prefix(i - low));
    ++held;
  }

  void Remove(size_t slot) {
    for (size_t i = slot + 1; i < tree.size(); i += i & (~i + 1)) --tree[i];
    --held;
  }

  // The slot of the k-th held place (k < Count()).
  size_t Select(size_t k) const {
    size_t at = 0, step = 1;
    while (step * 2 < tree.size()) step *= 2;
    for (; step > 0; step /= 2)
      if (at + step < tree.size() && tree[at + step] <= k) {
        at += step;
        k -= tree[at];
      }
    return at;
  }

  // The held places among the slots before slot.
  size_t Prefix(size_t slot) const {
    size_t sum = 0;
    for (size_t i = slot; i > 0; i -= i & (~i + 1)) sum += tree[i];
    return sum;
  }

private:
  std::vector<size_t> tree;
  size_t held = 0;
};

template <class T>
void CloseSlots(std::vector<T*>& list, SArray<int>& last) {
  std::vector<size_t> before(list.size() + 1, 0); // the held places before each slot
  size_t w = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    before[i] = w;
    if (list[i] != nullptr) list[w++] = list[i];
  }
  before[list.size()] = w;
  for (unsigned g = 0; g < last.Count(); ++g)
    if (last[g] >= 0) last[g] = int(before[std::min(size_t(last[g]) + 1, list.size())]) - 1;
  list.resize(w);
}

// The three best candidates of one edge, ordered by increasing key.
struct Candidates {
  double key[3];
  int vertex[3];
  int count;

  size_t rank[3];

  Candidates() : key{1e300, 1e300, 1e300}, vertex{-1, -1, -1}, count(0), rank{0, 0, 0} {}

  // Offered in front order: an equal key goes after those offered before it.
  void Insert(double k, int v) {
    int pos = 0;
    while (pos < count && key[pos] <= k) ++pos;
    Place(pos, k, v, 0);
  }

  // Offered in any order, for keys that are not NaN: the three least by key and then by the
  // front order r, as Insert keeps them when offered in front order.
  void InsertRanked(double k, size_t r, int v) {
    int pos = 0;
    while (pos < count && (key[pos] < k || (key[pos] == k && rank[pos] < r))) ++pos;
    Place(pos, k, v, r);
  }

private:
  void Place(int pos, double k, int v, size_t r) {
    if (pos >= 3) return;
    for (int i = 2; i > pos; --i) {
      key[i] = key[i - 1];
      vertex[i] = vertex[i - 1];
      rank[i] = rank[i - 1];
    }
    key[pos] = k;
    vertex[pos] = v;
    rank[pos] = r;
    if (count < 3) ++count;
  }
};

// Whether the point is a candidate of the edge: in its outer box and strictly on its left, with
// its key, the cotangent of the angle it sees the edge under.
bool CandidateKey(const MbTesseralEdge& edge, const MbCartPoint& p, double& key) {
  if (!edge.outer.Contains(p)) return false;
  const MbCartPoint& b = edge.begin->uv;
  const MbCartPoint& e = edge.end->uv;
  const double c = edge.dx * (p.y - e.y) - edge.dy * (p.x - e.x);
  if (!(c > edge.tolerance)) return false;
  key = ((p.x - b.x) * (p.x - e.x) + (p.y - b.y) * (p.y - e.y)) / c;
  return true;
}

void Consider(const MbTesseralEdge& edge, const MbCartPoint& p, int id, Candidates& slots) {
  double key = 0.0;
  if (CandidateKey(edge, p, key)) slots.Insert(key, id);
}

void CollectCandidates(const MbTesseralLoop& front, const MbTesseralEdge& edge, size_t from, size_t to,
                       Candidates& slots) {
  for (size_t i = from; i < to; ++i) Consider(edge, front.vertices[i]->uv, int(i), slots);
}

// Whether the test edge c properly crosses the front edge f.
bool Crosses(const MbTesseralEdge& c, const MbTesseralEdge& f) {
  if (!Overlap(c.inner, f.inner)) return false;
  const double d = c.dx * f.dy - c.dy * f.dx;
  if (!(std::fabs(d) > std::max(c.tolerance, f.tolerance))) return false;
  const double wu = c.begin->uv.x - f.begin->uv.x;
  const double wv = c.begin->uv.y - f.begin->uv.y;
  const double s = (c.dx * wv - c.dy * wu) / d;
  const double t = (f.dx * wv - f.dy * wu) / d;
  auto near = [](double x) { return x >= -1e-6 && x <= 1.000001; };
  auto inside = [](double x) { return x >= 1e-8 && x <= 0.99999999; };
  return near(s) && near(t) && (inside(s) || inside(t));
}

bool CrossesFront(const MbTesseralLoop& front, const FrontIndex* index, const MbTesseralEdge& c) {
  if (index != nullptr)
    return index->AnyEdge(c.inner, [&](const FrontIndex::Edge& x) {
      return (x.group <= 0 || Overlap(front.boxes[unsigned(x.group)], c.inner)) && Crosses(c, *x.edge);
    });
  size_t start = 0;
  for (unsigned g = 0; g < front.lastEdge.Count(); ++g) {
    const size_t last = size_t(front.lastEdge[g] + 1);
    if (g == 0 || Overlap(front.boxes[g], c.inner))
      for (size_t i = start; i < last; ++i)
        if (Crosses(c, *front.edges[i])) return true;
    start = std::max(start, last);
  }
  for (size_t i = start; i < front.edges.size(); ++i)
    if (Crosses(c, *front.edges[i])) return true;
  return false;
}

// The third corner for the edge, or null. With the index, the candidates in the bins round the
// edge's outer box are offered in their front order, as the scan offers them (a vertex in the box
// lies in the box of its group too).
MbTesseralVertex* ChooseApex(const MbTesseralLoop& front, const FrontIndex* index, const MbTesseralEdge& edge,
                             std::vector<FrontIndex::Vertex>& near) {
  Candidates slots;
  if (index != nullptr) {
    // Only the candidates are kept. Without a NaN key the three best by key and front order need
    // no sort; a NaN key (an overflow) makes the slots depend on the order offered, so then the
    // candidates are sorted into front order and offered as the scan offers them.
    near.clear();
    bool ranked = true;
    index->ForVertices(edge.outer, [&](const FrontIndex::Vertex& x) {
      double key = 0.0;
      if (!CandidateKey(edge, x.vertex->uv, key)) return;
      ranked = ranked && !std::isnan(key);
      near.push_back(x);
    });
    if (ranked) {
      for (size_t i = 0; i < near.size(); ++i) {
        double key = 0.0;
        CandidateKey(edge, near[i].vertex->uv, key);
        slots.InsertRanked(key, near[i].order, int(i));
      }
    } else {
      candidateSorts.fetch_add(near.size(), std::memory_order_relaxed);
      std::sort(near.begin(), near.end(),
                [](const FrontIndex::Vertex& a, const FrontIndex::Vertex& b) { return a.order < b.order; });
      for (size_t i = 0; i < near.size(); ++i) Consider(edge, near[i].vertex->uv, int(i), slots);
    }
  } else {
    size_t start = 0;
    for (unsigned g = 0; g < front.lastVertex.Count(); ++g) {
      const size_t last = size_t(front.lastVertex[g] + 1);
      if (g == 0 || Overlap(edge.outer, front.boxes[g])) CollectCandidates(front, edge, start, last, slots);
      start = std::max(start, last);
    }
    CollectCandidates(front, edge, start, front.vertices.size(), slots);
  }
  for (int k = 0; k < slots.count; ++k) {
    const size_t at = size_t(slots.vertex[k]);
    MbTesseralVertex* r = index != nullptr ? near[at].vertex : front.vertices[at];
    const MbTesseralEdge er(edge.end, r, front.tol, false);
    if (CrossesFront(front, index, er)) continue;
    const MbTesseralEdge rb(r, edge.begin, front.tol, false);
    if (CrossesFront(front, index, rb)) continue;
    return r;
  }
  return nullptr;
}

// Positions of the front edges (e → r) and (r → b), −1 when absent.
void FindFrontSides(const MbTesseralLoop& front, const FrontIndex* index, const MbTesseralVertex* b,
                    const MbTesseralVertex* e, const MbTesseralVertex* r, long& s, long& u) {
  s = -1;
  u = -1;
  const MbRect boxS(e->uv, r->uv);
  const MbRect boxU(r->uv, b->uv);
  auto meets = [](const MbRect& g, const MbRect& box) {
    return std::min(g.right, box.right) - std::max(g.left, box.left) > -Math::LengthEps &&
           std::min(g.top, box.top) - std::max(g.bottom, box.bottom) > -Math::LengthEps;
  };
  if (index != nullptr) {
    // An edge lies in the bin of its begin; the scan takes the first in front order, the least slot.
    auto find = [&](const MbTesseralVertex* from, const MbTesseralVertex* to, const MbRect& box) {
      long best = -1;
      index->ForEdgesAt(from->uv, [&](const FrontIndex::Edge& x) {
        if (x.edge->begin != from || x.edge->end != to) return;
        if (x.group > 0 && !meets(front.boxes[unsigned(x.group)], box)) return;
        if (best < 0 || long(x.slot) < best) best = long(x.slot);
      });
      return best;
    };
    s = find(e, r, boxS);
    u = find(r, b, boxU);
    return;
  }
  auto scan = [&](size_t from, size_t to, bool wantS, bool wantU) {
    for (size_t i = from; i < to && (s < 0 || u < 0); ++i) {
      const MbTesseralEdge* f = front.edges[i];
      if (wantS && s < 0 && f->begin == e && f->end == r) s = long(i);
      if (wantU && u < 0 && f->begin == r && f->end == b) u = long(i);
    }
  };
  size_t start = 0;
  for (unsigned g = 0; g < front.lastEdge.Count() && (s < 0 || u < 0); ++g) {
    const size_t last = size_t(front.lastEdge[g] + 1);
    const bool wantS = g == 0 || meets(front.boxes[g], boxS);
    const bool wantU = g == 0 || meets(front.boxes[g], boxU);
    if (wantS || wantU) scan(start, last, wantS, wantU);
    start = std::max(start, last);
  }
  scan(start, front.edges.size(), true, true);
}

// With bins (slots given), i is a slot and the edges keep their places; without, i is an index of
// the front's list, closed at once.
void AppendEdge(MbTesseralLoop& front, FrontIndex* index, FrontSlots* slots, MbTesseralVertex* b,
                MbTesseralVertex* e, const SArray<double>& us, const SArray<double>& vs) {
  MbTesseralEdge* edge = new MbTesseralEdge(b, e, front.tol);
  if (us.Count() >= 2 && vs.Count() >= 2) SnapEdgeBox(*edge, us, vs, front.tol);
  front.edges.push_back(edge);
  if (index != nullptr) index->AddEdge(edge, -1, front.edges.size() - 1);
  if (slots != nullptr) slots->Append();
}

void RemoveEdgeAt(MbTesseralLoop& front, FrontIndex* index, FrontSlots* slots, size_t i) {
  if (index != nullptr) index->RemoveEdge(front.edges[i]);
  if (slots != nullptr) {
    delete front.edges[i];
    front.edges[i] = nullptr;
    slots->Remove(i);
    return;
  }
  front.RemoveFrontEdge(i);
}

// With bins, the vertex's order is its slot in front.vertices, left empty.
void RemoveIfUnused(MbTesseralLoop& front, FrontIndex* index, MbTesseralVertex* v) {
  if (v->uses >= 1) return;
  if (index != nullptr) {
    size_t order = 0;
    if (index->RemoveVertex(v, order)) {
      delete front.vertices[order];
      front.vertices[order] = nullptr;
    }
    return;
  }
  for (size_t i = front.vertices.size(); i-- > 0;)
    if (front.vertices[i] == v) {
      front.RemoveFrontVertex(i);
      return;
    }
}

// A front of e edges bounds a region that fewer than 2 e triangles on its own vertices cover
// (n + 2 h - 2 for n <= e vertices and h <= e / 2 holes of two edges at least): a front that has made
// more than this many triangles per edge overlaps itself (a loop wound round many times, whose new
// edges pile up over the old ones) and stops there.
constexpr uint64_t kMaxTrianglesPerFrontEdge = 4;

} // namespace

void AdvanceFront(const MbSurface& surface, MbTesseralLoop& front, MbGrid& grid, bool sense,
                  const SArray<double>& us, const SArray<double>& vs) {
  const double threshold = surface.GetParamDelta() * 1e-4;
  const uint64_t e0 = front.edges.size();
  if (e0 == 0) return;
  std::unique_ptr<FrontIndex> bins;
  std::unique_ptr<FrontSlots> places;
  if (frontIndex && FrontIndex::Fits(front)) {
    bins = std::make_unique<FrontIndex>(front, us, vs);
    places = std::make_unique<FrontSlots>(front.edges.size());
  }
  FrontIndex* index = bins.get();
  FrontSlots* slots = places.get();
  // The count of the front's edges and the slot of its l-th.
  auto count = [&] { return slots != nullptr ? slots->Count() : front.edges.size(); };
  auto at = [&](size_t l) { return slots != nullptr ? slots->Select(l) : l; };
  std::vector<FrontIndex::Vertex> near;
  uint64_t total = 0;
  for (;;) {
    const size_t en = count();
    uint64_t made = 0;
    for (size_t l = 0; l < std::min(en, count()); ++l) {
      const size_t slot = at(l);
      MbTesseralEdge* edge = front.edges[slot];
      if (!(std::max(std::fabs(edge->dx), std::fabs(edge->dy)) >= threshold)) continue;
      MbTesseralVertex* r = ChooseApex(front, index, *edge, near);
      if (r == nullptr) continue;
      MbTesseralVertex* b = edge->begin;
      MbTesseralVertex* e = edge->end;
      grid.triangles.Add(MbTriangle(uint32_t(b->index), uint32_t(e->index), uint32_t(r->index), sense));
      RemoveEdgeAt(front, index, slots, slot);
      long s, u;
      FindFrontSides(front, index, b, e, r, s, u);
      if (u >= 0) {
        RemoveEdgeAt(front, index, slots, size_t(u));
        if (s > u && slots == nullptr) --s;
      } else {
        AppendEdge(front, index, slots, b, r, us, vs);
      }
      if (s >= 0)
        RemoveEdgeAt(front, index, slots, size_t(s));
      else
        AppendEdge(front, index, slots, r, e, us, vs);
      RemoveIfUnused(front, index, b);
      RemoveIfUnused(front, index, e);
      RemoveIfUnused(front, index, r);
      ++made;
    }
    total += made;
    if (made == 0 || total > kMaxTrianglesPerFrontEdge * e0) break;
  }
  if (slots != nullptr) {
    CloseSlots(front.edges, front.lastEdge);
    CloseSlots(front.vertices, front.lastVertex);
  }
}

namespace {

// Whether the list is usable as lattice lines: two values or more, finite, strictly ascending.
bool LatticeLines(const SArray<double>& t) {
  if (t.Count() < 2) return false;
  for (unsigned i = 0; i < t.Count(); ++i) {
    if (!std::isfinite(t[i])) return false;
    if (i > 0 && !(t[i] > t[i - 1])) return false;
  }
  return true;
}

// Whether the surface is straight and untwisted along the split direction over [a, b]: at about
// five evenly spread cells of the other direction, the generator's midpoint lies within a tenth
// of the sag of its chord, and the cell's two diagonals meet within a tenth of the sag (a cell
// that is planar, as on cylinders, cones and extrusions, keeps its quadrangle within the other
// direction's chord sag however long it is).
bool StraightCell(const std::function<MbCartPoint3D(double, double)>& point, double a, double b,
                  const SArray<double>& other, double sag) {
  const unsigned cells = other.Count() - 1;
  const unsigned stride = std::max(1u, cells / 4);
  const double allowed = 0.1 * sag;
  for (unsigned j = 0; j < cells; j += stride) {
    const double w0 = other[j], w1 = other[j + 1];
    const MbCartPoint3D p00 = point(a, w0), p10 = point(b, w0), p01 = point(a, w1), p11 = point(b, w1);
    const MbCartPoint3D mid = point((a + b) / 2, w0);
    const MbCartPoint3D chord((p00.x + p10.x) / 2, (p00.y + p10.y) / 2, (p00.z + p10.z) / 2);
    const MbCartPoint3D d1((p00.x + p11.x) / 2, (p00.y + p11.y) / 2, (p00.z + p11.z) / 2);
    const MbCartPoint3D d2((p10.x + p01.x) / 2, (p10.y + p01.y) / 2, (p10.z + p01.z) / 2);
    if (!(mid.DistanceToPoint(chord) <= allowed && d1.DistanceToPoint(d2) <= allowed)) return false;
  }
  return true;
}

// Splits a direction that the surface's lattice leaves as a single interval (a straight
// generator) into even intervals about as long in space as the other direction's first cell at
// the middle, so that inner cells become quadrangles and the front keeps to a strip along the
// loops. Nothing changes when the other direction is a single interval too, or when a length is
// no positive number; at most kMaxSampleCount intervals.
// Away from the loops the even intervals are then joined into longer ones: the intervals that a
// front edge running across the generators touches, and two more on either side, stay as they
// are, so that the front strip along such loops is meshed as on the even lattice; between them
// the joined intervals double in length from both ends while the surface stays straight and
// untwisted over them (StraightCell), so that the inner quadrangles keep the sag. Front edges
// along the generators (a seam) keep nothing: their strip lies within one cell of the other
// direction whatever the cells' length. An even lattice of more than kMaxJoinedEvenVertices
// vertices is not joined.
void SplitSingleInterval(const MbSurface& surface, SArray<double>& single, const SArray<double>& other,
                         bool singleIsU, const MbTesseralLoop& front, double sag) {
  if (single.Count() != 2 || other.Count() < 3) return;
  const std::function<MbCartPoint3D(double, double)> point = [&](double t, double w) {
    MbCartPoint3D q;
    if (singleIsU)
      surface._PointOn(t, w, q);
    else
      surface._PointOn(w, t, q);
    return q;
  };
  const double a = single[0], b = single[1];
  const double wMid = (other[0] + other[other.Count() - 1]) / 2, tMid = (a + b) / 2;
  const double length = point(a, wMid).DistanceToPoint(point(b, wMid));
  const double cell = point(tMid, other[0]).DistanceToPoint(point(tMid, other[1]));
  if (!(length > 0.0 && cell > 0.0) || !std::isfinite(length / cell)) return;
  const int n = std::min(detail::TruncCount(std::ceil(length / cell)), int(detail::kMaxSampleCount));
  if (n < 2) return;
  auto line = [&](int k) { return k >= n ? b : a + (b - a) * k / n; };
  // A lattice too large even before joining stays as it is (and gives no elements): joining must
  // not open the advancing front to loops as dense as such a lattice.
  if (uint64_t(n + 1) * uint64_t(other.Count()) > kMaxJoinedEvenVertices) {
    single.SetCount(0);
    single.Reserve(unsigned(n) + 1);
    for (int k = 0; k <= n; ++k) single.Add(line(k));
    return;
  }

  // The even intervals k (from line(k) to line(k + 1)) that must stay.
  std::vector<char> keep(size_t(n), 0);
  const double along = singleIsU ? front.tol.tolV : front.tol.tolU;
  for (const MbTesseralEdge* e : front.edges) {
    const double across = singleIsU ? e->dy : e->dx;
    if (!(std::fabs(across) > along)) continue; // along the generators
    const double t0 =
        singleIsU ? std::min(e->begin->uv.x, e->end->uv.x) : std::min(e->begin->uv.y, e->end->uv.y);
    const double t1 =
        singleIsU ? std::max(e->begin->uv.x, e->end->uv.x) : std::max(e->begin->uv.y, e->end->uv.y);
    if (!(t0 <= t1)) continue;
    const double f0 = (t0 - a) / (b - a) * n, f1 = (t1 - a) / (b - a) * n;
    const int k0 = int(std::clamp(std::floor(f0) - 2.0, 0.0, double(n - 1)));
    const int k1 = int(std::clamp(std::ceil(f1) + 1.0, 0.0, double(n - 1)));
    for (int k = k0; k <= k1; ++k) keep[size_t(k)] = 1;
  }

  std::vector<double> lines;
  lines.reserve(size_t(n) + 1);
  lines.push_back(a);
  std::vector<double> tail; // the right-hand half of a run, from its end down
  for (int k = 0; k < n;) {
    if (keep[size_t(k)] != 0) {
      lines.push_back(line(++k));
      continue;
    }
    int end = k;
    while (end < n && keep[size_t(end)] == 0) ++end;
    // Run [k, end): from both ends, joined intervals of 1, 2, 4, ... even intervals.
    int lo = k, hi = end, size = 1;
    bool grow = true;
    tail.clear();
    while (hi - lo > 2 * size) {
      lines.push_back(line(lo + size));
      lo += size;
      hi -= size;
      tail.push_back(line(hi));
      if (grow && StraightCell(point, line(lo), line(lo + 2 * size), other, sag) &&
          StraightCell(point, line(hi - 2 * size), line(hi), other, sag))
        size *= 2;
      else
        grow = false;
    }
    // The middle, [lo, hi): one interval, or two halves when the surface is not straight over it.
    if (hi - lo > 1 && !StraightCell(point, line(lo), line(hi), other, sag))
      lines.push_back(line(lo + (hi - lo) / 2));
    for (size_t m = tail.size(); m-- > 0;) lines.push_back(tail[m]);
    lines.push_back(line(end));
    k = end;
  }
  single.SetCount(0);
  single.Reserve(unsigned(lines.size()));
  for (double t : lines) single.Add(t);
}

// The vertex data of one lattice vertex, as a loop vertex without given space point gets it.
void AddVertexData(const MbSurface& surface, MbeGridType type, MbGrid& grid, bool sense,
                   const MbCartPoint& p) {
  MbCartPoint3D q;
  if (type != grt_Params) surface._PointOn(p.x, p.y, q);
  switch (type) {
  case grt_PointsNormals: {
    grid.points.Add(MbFloatPoint3D(q));
    MbVector3D n;
    surface._Normal(p.x, p.y, n);
    if (!sense) n = -n;
    grid.normals.Add(MbFloatPoint3D(n));
    break;
  }
  case grt_Params:
    grid.params.Add(detail::GridParam(p));
    break;
  case grt_ParamsPoints:
    grid.params.Add(detail::GridParam(p));
    grid.points.Add(MbFloatPoint3D(q));
    break;
  }
}

// The cells k (0 .. n − 2) whose closed interval [t_k, t_(k+1)] holds x: first .. last, empty
// (first > last) outside the lattice; two cells when x lies on an inner line.
void CellsHolding(const SArray<double>& t, double x, int& first, int& last) {
  const int n = int(t.Count());
  const int above = int(UpperBound(t, x)); // the lines at or below x
  if (above == 0 || !(x <= t[unsigned(n - 1)])) {
    first = 1;
    last = 0;
    return;
  }
  first = (above >= 2 && t[unsigned(above - 1)] == x) ? above - 2 : above - 1;
  last = std::min(above - 1, n - 2);
  first = std::min(first, last);
}

} // namespace

void TesselateRegion(const MbSurface& surface, double sag, MbeGridType type, MbTesseralLoop& front,
                     MbGrid& grid, bool sense) {
  if (!std::isfinite(sag)) return;
  const MbTesseralTolerance& tol = front.tol;
  SArray<double> us, vs;
  // A sag finer than the lattice's cap allows is coarsened, as the loops' polygons are: a face
  // gets a coarser grid rather than none.
  for (int attempt = 0;; ++attempt, sag *= 2.0) {
    us.SetCount(0);
    vs.SetCount(0);
    surface.GetTesselation(sag / 2, type == grt_Params ? 1 : 0, surface.GetUMin(), surface.GetUMax(),
                           surface.GetVMin(), surface.GetVMax(), us, vs);
    if (!LatticeLines(us) || !LatticeLines(vs)) return;
    SplitSingleInterval(surface, us, vs, true, front, sag);
    SplitSingleInterval(surface, vs, us, false, front, sag);
    if (uint64_t(us.Count()) * uint64_t(vs.Count()) <= kMaxTesseralVertices) break;
    if (attempt >= kMaxLatticeSagDoublings || !std::isfinite(2.0 * sag)) return;
  }
  const int nu = int(us.Count()) - 1;
  const int nv = int(vs.Count()) - 1;
  us[0] -= 2 * tol.tolU2;
  us[unsigned(nu)] += 2 * tol.tolU2;
  vs[0] -= 2 * tol.tolV2;
  vs[unsigned(nv)] += 2 * tol.tolV2;

  MbTesseralGridiron lattice;
  lattice.nu = nu;
  lattice.nv = nv;
  lattice.vertices.reserve(size_t(nu + 1) * size_t(nv + 1));
  for (int i = 0; i <= nv; ++i)
    for (int j = 0; j <= nu; ++j)
      lattice.vertices.push_back(new MbTesseralVertex(MbCartPoint(us[unsigned(j)], vs[unsigned(i)]), -1));
  auto vertex = [&](int j, int i) { return lattice.vertices[size_t(i) * size_t(nu + 1) + size_t(j)]; };
  lattice.cells.reserve(size_t(nu) * size_t(nv));
  for (int i = 0; i < nv; ++i)
    for (int j = 0; j < nu; ++j)
      lattice.cells.push_back(
          {vertex(j, i), vertex(j + 1, i), vertex(j, i + 1), vertex(j + 1, i + 1), -1, 0});
  auto cell = [&](int j, int i) -> MbTesseralCell& {
    return lattice.cells[size_t(i) * size_t(nu) + size_t(j)];
  };

  for (MbTesseralEdge* e : front.edges) SnapEdgeBox(*e, us, vs, tol);

  std::vector<double> values;
  std::vector<bool> directions;
  // Along the inner u lines.
  for (int j = 1; j < nu; ++j) {
    const double u = us[unsigned(j)];
    values.clear();
    directions.clear();
    for (const MbTesseralEdge* e : front.edges) {
      if (e->inner.left <= u && u <= e->inner.right && std::fabs(e->dx) >= e->tolerance && e->dx != 0.0) {
        values.push_back(e->begin->uv.y + (u - e->begin->uv.x) * e->dy / e->dx);
        directions.push_back(e->dx > 0);
      }
    }
    const size_t count = SortCrossings(values, directions, 2 * tol.tolV);
    if (count == 0 || count % 2 != 0) continue;
    int k = 1;
    for (size_t m = 0; m + 1 < count; m += 2) {
      const double entry = values[m] + tol.tolV, exit = values[m + 1] - tol.tolV;
      while (k < nv && vs[unsigned(k)] < entry) ++k;
      cell(j, k - 1).flags |= 1;
      cell(j - 1, k - 1).flags |= 2;
      while (k < nv && vs[unsigned(k)] < exit) {
        vertex(j, k)->index = -2;
        ++k;
      }
      cell(j, k - 1).flags |= 1;
      cell(j - 1, k - 1).flags |= 2;
    }
  }
  // Along the inner v lines.
  for (int i = 1; i < nv; ++i) {
    const double v = vs[unsigned(i)];
    values.clear();
    directions.clear();
    for (const MbTesseralEdge* e : front.edges) {
      if (e->inner.bottom <= v && v <= e->inner.top && std::fabs(e->dy) >= e->tolerance && e->dy != 0.0) {
        values.push_back(e->begin->uv.x + (v - e->begin->uv.y) * e->dx / e->dy);
        directions.push_back(e->dy > 0);
      }
    }
    const size_t count = SortCrossings(values, directions, 2 * tol.tolU);
    if (count == 0 || count % 2 != 0) continue;
    int l = 1;
    for (size_t m = 0; m + 1 < count; m += 2) {
      const double entry = values[m] + tol.tolU, exit = values[m + 1] - tol.tolU;
      while (l < nu && us[unsigned(l)] < entry) ++l;
      cell(l - 1, i).flags |= 4;
      cell(l - 1, i - 1).flags |= 8;
      while (l < nu && us[unsigned(l)] < exit) {
        vertex(l, i)->index = -2;
        ++l;
      }
      cell(l - 1, i).flags |= 4;
      cell(l - 1, i - 1).flags |= 8;
    }
  }

  size_t interior = 0;
  for (MbTesseralCell& c : lattice.cells) {
    const int n = (c.c0->index == -2) + (c.c1->index == -2) + (c.c2->index == -2) + (c.c3->index == -2);
    if (n == 4 && c.flags == 0) {
      c.state = -2;
      ++interior;
    } else if (n > 0) {
      c.state = -3;
    }
  }

  size_t inside = 0;
  for (const MbTesseralVertex* v : lattice.vertices) inside += v->index == -2;
  const unsigned more = unsigned(std::min<size_t>(inside, UINT32_MAX));
  switch (type) {
  case grt_PointsNormals:
    grid.points.ReserveLarge(more);
    grid.normals.ReserveLarge(more);
    break;
  case grt_Params:
    grid.params.ReserveLarge(more);
    break;
  case grt_ParamsPoints:
    grid.params.ReserveLarge(more);
    grid.points.ReserveLarge(more);
    break;
  }
  unsigned next = type == grt_PointsNormals ? grid.points.Count() : grid.params.Count();
  for (MbTesseralVertex* v : lattice.vertices) {
    if (v->index != -2) continue;
    v->index = int(next++);
    AddVertexData(surface, type, grid, sense, v->uv);
  }

  // Holes too small to cross a lattice line: every interior cell whose closed box holds the last
  // vertex of a later loop becomes boundary.
  for (unsigned g = 1; g < front.lastVertex.Count(); ++g) {
    const int last = front.lastVertex[g];
    const int prev = front.lastVertex[g - 1];
    if (last < 0 || last <= prev) continue;
    const MbCartPoint& p = front.vertices[size_t(last)]->uv;
    int j0, j1, i0, i1;
    CellsHolding(us, p.x, j0, j1);
    CellsHolding(vs, p.y, i0, i1);
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        MbTesseralCell& c = cell(j, i);
        if (c.state == -2) {
          c.state = -3;
          --interior;
        }
      }
  }

  grid.quadrangles.ReserveLarge(unsigned(std::min<size_t>(interior, UINT32_MAX)));
  const uint16_t quarter = uint16_t(std::min<size_t>(interior / 4, UINT16_MAX));
  if (quarter > grid.quadrangles.Delta()) grid.quadrangles.SetDelta(quarter);
  for (const MbTesseralCell& c : lattice.cells)
    if (c.state == -2)
      grid.quadrangles.Add(MbQuadrangle(uint32_t(c.c0->index), uint32_t(c.c1->index), uint32_t(c.c3->index),
                                        uint32_t(c.c2->index), sense));

  // The sides of the boundary cells join the front, one group per 8 × 8 block that added any.
  for (int bi = 0; bi < nv; bi += 8) {
    for (int bj = 0; bj < nu; bj += 8) {
      const size_t before = front.edges.size();
      const int ie = std::min(bi + 8, nv), je = std::min(bj + 8, nu);
      for (int i = bi; i < ie; ++i)
        for (int j = bj; j < je; ++j) {
          const MbTesseralCell& c = cell(j, i);
          if (c.state != -3) continue;
          const MbRect box(us[unsigned(j)] - tol.tolU2, vs[unsigned(i)] - tol.tolV2,
                           us[unsigned(j + 1)] + tol.tolU2, vs[unsigned(i + 1)] + tol.tolV2);
          // Bottom, top, left, right, each with the cell on its left.
          struct Side {
            MbTesseralVertex* b;
            MbTesseralVertex* e;
            uint8_t flag;
          };
          const Side sides[4] = {{c.c0, c.c1, 4}, {c.c3, c.c2, 8}, {c.c2, c.c0, 1}, {c.c1, c.c3, 2}};
          for (const Side& s : sides) {
            if (s.b->index < 0 || s.e->index < 0 || (c.flags & s.flag) != 0) continue;
            MbTesseralEdge* edge = new MbTesseralEdge(s.b, s.e, tol);
            edge->outer.Include(box);
            front.edges.push_back(edge);
          }
        }
      if (front.edges.size() > before) {
        front.lastEdge.Add(int(front.edges.size()) - 1);
        front.boxes.Add(MbRect(us[unsigned(bj)], vs[unsigned(bi)], us[unsigned(je)], vs[unsigned(ie)]));
      }
    }
  }

  for (MbTesseralVertex*& v : lattice.vertices) {
    if (v->uses > 0) {
      front.vertices.push_back(v);
      v = nullptr;
    }
  }
  for (MbTesseralVertex*& v : lattice.vertices) {
    delete v;
    v = nullptr;
  }
  lattice.vertices.clear();

  AdvanceFront(surface, front, grid, sense, us, vs);
}

namespace detail {

void SetTesseralIndex(bool on) { frontIndex = on; }

uint64_t TesseralFrontShifts() { return frontShifts.load(std::memory_order_relaxed); }
uint64_t TesseralCandidateSorts() { return candidateSorts.load(std::memory_order_relaxed); }

} // namespace detail
