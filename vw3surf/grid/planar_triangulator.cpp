// Ear clipping of planar UV loops. The polygons waiting while a split-off part is finished sit on
// an explicit stack, so a loop of many nested splits (a comb) needs no deep recursion; the stack
// visits them in the order the recursion would. The inner-vertex search of large inputs goes
// through bins of vertices; its answer is the plain walk's, ties included, because each vertex
// carries its place in the cyclic order of its polygon.
#include "vw3surf/grid/planar_triangulator.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/grid/grid_calculator.h"
#include "vw3surf/surface/detail/grid_float.h"
#include "vw3surf/surface/surface.h"

namespace {

// The alternation flag: set when the library loads, flipped by every ear, shared by every face.
bool alternation = true;
bool useIndex = true;
detail::PlanarStats stats;

// Inputs smaller than this are walked: the bins cost more than they save.
constexpr unsigned kIndexMinVertices = 64;
constexpr unsigned kBlockSize = 1024;
constexpr double kTurnEps = 1e-8;

// +1 left, −1 right, 0 straight (|cross| ≤ 1e-8 or not a number).
int Turn(const MbCartPoint& a, const MbCartPoint& b, const MbCartPoint& c) {
  const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (cross > kTurnEps) return 1;
  if (cross < -kTurnEps) return -1;
  return 0;
}

bool Coincide(const MbCartPoint& a, const MbCartPoint& b) {
  return std::fabs(a.x - b.x) < Math::LengthEps && std::fabs(a.y - b.y) < Math::LengthEps;
}

// Inside the counter-clockwise ear (p, h, q), its sides included.
bool InsideEar(const MbCartPoint& p, const MbCartPoint& h, const MbCartPoint& q, const MbCartPoint& s) {
  return Turn(q, p, s) >= 0 && Turn(h, q, s) >= 0 && Turn(p, h, s) >= 0;
}

// Signed distance of s from the diagonal through q along d, positive on the ear's side.
double DiagonalKey(const MbDirection& d, const MbCartPoint& q, const MbCartPoint& s) {
  return d.ax * (s.y - q.y) - d.ay * (s.x - q.x);
}

// The unit direction from q to p; (1, 0) when they coincide.
MbDirection Diagonal(const MbCartPoint& q, const MbCartPoint& p) {
  MbDirection d;
  d.Calculate(q, p);
  if (d.IsZero()) d = MbDirection();
  return d;
}

constexpr uint64_t RankSpacing(uint64_t n) { return std::max<uint64_t>(1, UINT64_MAX / (n + 1)); }

} // namespace

namespace detail {

bool PlanarAlternation() { return alternation; }
void ResetPlanarAlternation() { alternation = true; }
void SetPlanarIndex(bool on) { useIndex = on; }
const PlanarStats& LastPlanarStats() { return stats; }

// A lattice of bins over the box of all vertices, each an intrusive list. Vertices never move, and
// copies sit where their originals do, so the box taken at the start holds every vertex.
class VertexBins {
public:
  // False when the box is not finite or empty of area and length alike.
  bool Build(const PlanarTriangulator& list, const TriPolygon* first) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    uint64_t n = 0;
    auto scan = [&](const TriPolygon* poly) {
      if (poly == nullptr || poly->head == nullptr) return;
      const TriVertex* v = poly->head;
      do {
        x0 = std::min(x0, v->point.x);
        x1 = std::max(x1, v->point.x);
        y0 = std::min(y0, v->point.y);
        y1 = std::max(y1, v->point.y);
        ++n;
        v = v->next;
      } while (v != poly->head);
    };
    scan(first);
    for (unsigned i = 0; i < list.Count(); ++i) scan(list[i]);
    if (n < kIndexMinVertices) return false;
    const double w = x1 - x0, h = y1 - y0;
    if (!std::isfinite(w) || !std::isfinite(h) || (w <= 0.0 && h <= 0.0)) return false;
    magnitude = std::max(std::max(std::fabs(x0), std::fabs(x1)), std::max(std::fabs(y0), std::fabs(y1)));
    // About two vertices a bin, the bins as square as the box allows.
    const double target = std::max(1.0, double(n) / 2.0);
    if (w <= 0.0) {
      nx = 1;
      ny = int(std::min(target, 1e7));
    } else if (h <= 0.0) {
      ny = 1;
      nx = int(std::min(target, 1e7));
    } else {
      const double side = std::sqrt(w * h / target);
      nx = int(std::clamp(std::ceil(w / side), 1.0, target));
      ny = int(std::clamp(std::ceil(h / side), 1.0, target));
    }
    minX = x0;
    minY = y0;
    scaleX = w > 0.0 ? nx / w : 0.0;
    scaleY = h > 0.0 ? ny / h : 0.0;
    heads.assign(size_t(nx) * size_t(ny), nullptr);
    auto fill = [&](const TriPolygon* poly) {
      if (poly == nullptr || poly->head == nullptr) return;
      TriVertex* v = poly->head;
      do {
        Insert(v);
        v = v->next;
      } while (v != poly->head);
    };
    fill(first);
    for (unsigned i = 0; i < list.Count(); ++i) fill(list[i]);
    return true;
  }

  void Insert(TriVertex* v) {
    const int b = Column(BinX(v->point.x)) + nx * Column(BinY(v->point.y), ny);
    v->bin = b;
    v->binPrev = nullptr;
    v->binNext = heads[size_t(b)];
    if (v->binNext != nullptr) v->binNext->binPrev = v;
    heads[size_t(b)] = v;
  }

  void Remove(TriVertex* v) {
    if (v->bin < 0) return;
    if (v->binPrev != nullptr)
      v->binPrev->binNext = v->binNext;
    else
      heads[size_t(v->bin)] = v->binNext;
    if (v->binNext != nullptr) v->binNext->binPrev = v->binPrev;
    v->bin = -1;
    v->binNext = v->binPrev = nullptr;
  }

  // The region in which a vertex may pass the ear test of the counter-clockwise ear (p, h, q):
  // the ear grown by the turn tolerance and by the rounding of the tests. A point passes when each
  // of its three crosses is at least −1e-8 as computed, so at least −tau exactly; its barycentric
  // coordinates in the ear are then at least −tau / (2·area), which puts it in the ear grown to
  // the corners c. False when that bounds nothing (an ear of no area): then every bin is near.
  bool GrownEar(const MbCartPoint& p, const MbCartPoint& h, const MbCartPoint& q, MbCartPoint c[3],
                double& growth) const {
    const double rounding = 32.0 * DBL_EPSILON * magnitude * magnitude;
    const double tau = kTurnEps + rounding;
    const double twice = (h.x - p.x) * (q.y - p.y) - (h.y - p.y) * (q.x - p.x) - rounding;
    if (!(twice > 0.0)) return false;
    const double e = tau / twice;
    if (!(e < 1e6)) return false;
    const MbCartPoint* corner[3] = {&p, &h, &q};
    for (int i = 0; i < 3; ++i) {
      const MbCartPoint& a = *corner[i];
      const MbCartPoint& b = *corner[(i + 1) % 3];
      const MbCartPoint& d = *corner[(i + 2) % 3];
      c[i].x = a.x + e * ((a.x - b.x) + (a.x - d.x));
      c[i].y = a.y + e * ((a.y - b.y) + (a.y - d.y));
      if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y)) return false;
    }
    growth = e;
    return true;
  }

  // How far the rounding of the grown corners, of clipping and of a key may move a point.
  double Slack(double growth) const { return 64.0 * DBL_EPSILON * magnitude * (1.0 + 3.0 * growth) + 1e-300; }

  // Calls f for every vertex of every bin.
  template <class F>
  void ForEach(F f) const {
    for (TriVertex* head : heads)
      for (TriVertex* v = head; v != nullptr;) {
        TriVertex* next = v->binNext;
        f(v);
        v = next;
      }
  }

  // Calls f for every vertex of the bins that the convex polygon c[0..n) touches, the polygon
  // widened by pad on every side.
  template <class F>
  void ForEachIn(const MbCartPoint* c, int n, double pad, F f) const {
    if (n < 1) return;
    double X[8], Y[8];
    for (int i = 0; i < n; ++i) {
      X[i] = (c[i].x - minX) * scaleX;
      Y[i] = (c[i].y - minY) * scaleY;
    }
    const double padX = pad * scaleX + 1e-6, padY = pad * scaleY + 1e-6;
    double yLow = Y[0], yHigh = Y[0];
    for (int i = 1; i < n; ++i) {
      yLow = std::min(yLow, Y[i]);
      yHigh = std::max(yHigh, Y[i]);
    }
    const int row0 = Column(yLow - padY, ny), row1 = Column(yHigh + padY, ny);
    for (int row = row0; row <= row1; ++row) {
      // The polygon's x extent within the row's band; the first and the last row also hold what
      // the mapping's rounding puts beyond the box.
      const double a = row == 0 ? -std::numeric_limits<double>::infinity() : row - padY;
      const double b = row == ny - 1 ? std::numeric_limits<double>::infinity() : row + 1 + padY;
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        double ya = Y[i], yb = Y[j], xa = X[i], xb = X[j];
        if (ya > yb) {
          std::swap(ya, yb);
          std::swap(xa, xb);
        }
        if (yb < a || ya > b) continue;
        if (yb - ya <= 0.0) {
          lo = std::min({lo, xa, xb});
          hi = std::max({hi, xa, xb});
          continue;
        }
        const double ta = std::max(0.0, (a - ya) / (yb - ya)), tb = std::min(1.0, (b - ya) / (yb - ya));
        const double xs = xa + (xb - xa) * ta, xe = xa + (xb - xa) * tb;
        lo = std::min({lo, xs, xe});
        hi = std::max({hi, xs, xe});
      }
      if (!(lo <= hi)) continue;
      const int col0 = Column(lo - padX, nx), col1 = Column(hi + padX, nx);
      for (int col = col0; col <= col1; ++col)
        for (TriVertex* v = heads[size_t(row) * size_t(nx) + size_t(col)]; v != nullptr;) {
          TriVertex* next = v->binNext;
          f(v);
          v = next;
        }
    }
  }

private:
  double minX = 0.0, minY = 0.0, scaleX = 0.0, scaleY = 0.0, magnitude = 0.0;
  int nx = 1, ny = 1;
  std::vector<TriVertex*> heads;

  double BinX(double x) const { return (x - minX) * scaleX; }
  double BinY(double y) const { return (y - minY) * scaleY; }
  int Column(double t) const { return Column(t, nx); }
  static int Column(double t, int n) {
    if (!(t >= 0.0)) return 0;
    if (t >= n - 1) return n - 1;
    return int(t);
  }
};

} // namespace detail

// ---- PlanarTriangulator ------------------------------------------------------------------------

PlanarTriangulator::PlanarTriangulator(MbGrid& g, int inv, unsigned int loops)
    : PArray<TriPolygon>(std::min(loops, 4096u), 1, true), grid(g), inverted(inv), blockUsed(kBlockSize),
      loopsAdded(0), bins(nullptr) {}

PlanarTriangulator::~PlanarTriangulator() {}

TriVertex* PlanarTriangulator::NewVertex(const MbCartPoint& p, int index) {
  if (blockUsed == kBlockSize) {
    blocks.emplace_back(new TriVertex[kBlockSize]);
    blockUsed = 0;
  }
  TriVertex* v = &blocks.back()[blockUsed++];
  v->point = p;
  v->next = v->prev = nullptr;
  v->index = index;
  v->owner = nullptr;
  v->rank = 0;
  v->binNext = v->binPrev = nullptr;
  v->bin = -1;
  return v;
}

TriVertex* PlanarTriangulator::CopyVertex(const TriVertex& v) {
  TriVertex* c = NewVertex(v.point, v.index);
  c->owner = v.owner;
  if (bins != nullptr) bins->Insert(c);
  return c;
}

void PlanarTriangulator::AddNormal(const MbSurface& surface, MbeGridType type, const MbCartPoint& uv) {
  if (type != grt_PointsNormals) return;
  MbVector3D n;
  surface._Normal(uv.x, uv.y, n);
  if (inverted == 1) n = -n;
  grid.normals.Add(MbFloatPoint3D(n));
}

bool PlanarTriangulator::AddLoop(const MbSurface& surface, MbeGridType type, const SArray<MbCartPoint>& uv,
                                 const SArray<MbFloatPoint3D>* space) {
  const unsigned n = uv.Count();
  if (n < 3 || !detail::FiniteLoop(uv)) return false;
  const bool given = space != nullptr && space->Count() == n;
  const unsigned base = type == grt_PointsNormals ? grid.points.Count() : grid.params.Count();
  auto spacePoint = [&](unsigned k) {
    if (given) return (*space)[k];
    MbCartPoint3D p;
    surface._PointOn(uv[k].x, uv[k].y, p);
    return MbFloatPoint3D(p);
  };
  TriPolygon* polygon = new TriPolygon;
  polygon->order = loopsAdded++;
  polygon->listed = true;
  const uint64_t spacing = RankSpacing(n);
  TriVertex* first = nullptr;
  TriVertex* last = nullptr;
  for (unsigned k = 0; k < n; ++k) {
    if (type == grt_PointsNormals) grid.points.Add(spacePoint(k));
    if (type == grt_Params || type == grt_ParamsPoints) grid.params.Add(detail::GridParam(uv[k]));
    if (type == grt_ParamsPoints) grid.points.Add(spacePoint(k));
    TriVertex* v = NewVertex(uv[k], static_cast<int>(base + k));
    v->owner = polygon;
    v->rank = (k + 1) * spacing;
    if (last == nullptr) {
      first = v;
    } else {
      last->next = v;
      v->prev = last;
    }
    last = v;
  }
  last->next = first;
  first->prev = last;
  polygon->head = last;
  polygon->count = static_cast<int>(n);
  Add(polygon);
  return true;
}

void PlanarTriangulator::Triangulate() {
  if (Count() == 0) return;
  stats = detail::PlanarStats();
  TriPolygon* outer = (*this)[0];
  DetachInd(0);
  outer->listed = false;
  detail::VertexBins index;
  bins = useIndex && index.Build(*this, outer) ? &index : nullptr;
  pending.clear();
  pending.push_back(outer);
  // A polygon leaves the stack finished; its vertices leave the bins with it, so that no search
  // meets them again.
  auto finish = [&]() {
    TriPolygon* done = pending.back();
    pending.pop_back();
    if (bins != nullptr && done->head != nullptr) {
      TriVertex* v = done->head;
      do {
        bins->Remove(v);
        v = v->next;
      } while (v != done->head);
    }
    delete done;
  };
  while (!pending.empty()) {
    TriPolygon& polygon = *pending.back();
    ++stats.steps;
    if (polygon.head == nullptr || polygon.count < 3) {
      ++stats.drops;
      finish();
      continue;
    }
    const int before = polygon.count;
    const unsigned holes = Count();
    if (polygon.count == 3) {
      const Inner inner = holes != 0 ? FindInnerVertex(polygon, true) : Inner{nullptr, -1};
      if (inner.vertex != nullptr) {
        JoinHole(polygon, inner.vertex, inner.hole);
        ++stats.joins;
        assert(Count() < holes);
        continue;
      }
      EmitTriangle(polygon);
      ++stats.ears;
      finish();
      continue;
    }
    if (!FindConvexVertex(polygon)) {
      ++stats.drops;
      finish();
      continue;
    }
    const Inner inner = FindInnerVertex(polygon, false);
    if (inner.vertex == nullptr) {
      CutEar(polygon);
      ++stats.ears;
      assert(polygon.count == before - 1);
    } else if (inner.hole < 0) {
      const size_t depth = pending.size();
      SplitPolygon(polygon, inner.vertex);
      ++stats.splits;
      assert(pending.size() == depth + 1);
      assert(pending[depth - 1]->count < before && pending[depth]->count < before);
      stats.maxPending = std::max<uint64_t>(stats.maxPending, pending.size());
      (void)depth;
    } else {
      JoinHole(polygon, inner.vertex, inner.hole);
      ++stats.joins;
      assert(Count() < holes);
    }
    (void)before;
  }
  // Holes no ear reached give nothing.
  HardFlush();
  bins = nullptr;
}

bool PlanarTriangulator::FindConvexVertex(TriPolygon& polygon) const {
  const int wanted = inverted == 1 ? -1 : 1;
  TriVertex* v = polygon.head;
  do {
    if (Turn(v->prev->point, v->point, v->next->point) == wanted) {
      polygon.head = v;
      return true;
    }
    v = v->next;
  } while (v != polygon.head);
  return false;
}

PlanarTriangulator::Inner PlanarTriangulator::FindInnerVertex(const TriPolygon& polygon,
                                                              bool holesOnly) const {
  return bins != nullptr ? BinInnerVertex(polygon, holesOnly) : WalkInnerVertex(polygon, holesOnly);
}

PlanarTriangulator::Inner PlanarTriangulator::WalkInnerVertex(const TriPolygon& polygon,
                                                              bool holesOnly) const {
  const TriVertex* h = polygon.head;
  const TriVertex* p = h->prev;
  const TriVertex* q = h->next;
  if (inverted == 1) std::swap(p, q);
  const MbDirection d = Diagonal(q->point, p->point);
  double best = -1.0;
  Inner result{nullptr, -1};
  auto consider = [&](TriVertex* s, int hole) {
    if (!InsideEar(p->point, h->point, q->point, s->point)) return;
    const double key = DiagonalKey(d, q->point, s->point);
    if (key > best) {
      best = key;
      result = Inner{s, hole};
    }
  };
  if (!holesOnly) {
    for (TriVertex* s = h->next->next; s != h->prev; s = s->next) {
      if (Coincide(s->point, p->point) || Coincide(s->point, h->point) || Coincide(s->point, q->point))
        continue;
      consider(s, -1);
    }
  }
  for (unsigned i = 0; i < Count(); ++i) {
    const TriPolygon* hole = (*this)[i];
    if (hole == nullptr || hole->head == nullptr) continue;
    TriVertex* s = hole->head->next;
    for (;;) {
      consider(s, static_cast<int>(i));
      if (s == hole->head) break;
      s = s->next;
    }
  }
  return result;
}

PlanarTriangulator::Inner PlanarTriangulator::BinInnerVertex(const TriPolygon& polygon,
                                                             bool holesOnly) const {
  const TriVertex* h = polygon.head;
  const TriVertex* p = h->prev;
  const TriVertex* q = h->next;
  const TriVertex* p1 = p;
  const TriVertex* n1 = q;
  if (inverted == 1) std::swap(p, q);
  const MbDirection d = Diagonal(q->point, p->point);
  // The walk meets the own vertices from h's next's next on, then the holes in list order, each
  // from its head's next round to its head: that order, by rank, settles equal keys.
  const uint64_t start = n1->next->rank;
  double best = -1.0;
  TriVertex* found = nullptr;
  auto earlier = [&](const TriVertex* a, const TriVertex* b) {
    const bool ownA = a->owner == &polygon, ownB = b->owner == &polygon;
    if (ownA != ownB) return ownA;
    if (ownA) return a->rank - start < b->rank - start;
    if (a->owner != b->owner) return a->owner->order < b->owner->order;
    return a->rank < b->rank;
  };
  auto consider = [&](TriVertex* s) {
    if (s == h || s == p1 || s == n1) return;
    if (s->owner == &polygon) {
      if (holesOnly) return;
      if (Coincide(s->point, p->point) || Coincide(s->point, h->point) || Coincide(s->point, q->point))
        return;
    } else if (s->owner == nullptr || !s->owner->listed) {
      return;
    }
    if (!InsideEar(p->point, h->point, q->point, s->point)) return;
    const double key = DiagonalKey(d, q->point, s->point);
    if (!(key > -1.0)) return;
    if (found == nullptr || key > best || (key == best && earlier(s, found))) {
      best = key;
      found = s;
    }
  };
  MbCartPoint ear[3];
  double growth = 0.0;
  if (!bins->GrownEar(p->point, h->point, q->point, ear, growth)) {
    bins->ForEach(consider);
  } else {
    bins->ForEachIn(ear, 3, bins->Slack(growth), consider);
  }
  if (found == nullptr || found->owner == &polygon) return Inner{found, -1};
  for (unsigned i = 0; i < Count(); ++i)
    if ((*this)[i] == found->owner) return Inner{found, static_cast<int>(i)};
  return Inner{nullptr, -1};
}

void PlanarTriangulator::EmitTriangle(const TriPolygon& polygon) {
  const TriVertex* h = polygon.head;
  grid.triangles.Add(MbTriangle(static_cast<uint32_t>(h->index), static_cast<uint32_t>(h->next->index),
                                static_cast<uint32_t>(h->prev->index), true));
}

void PlanarTriangulator::CutEar(TriPolygon& polygon) {
  EmitTriangle(polygon);
  TriVertex* h = polygon.head;
  TriVertex* prev = h->prev;
  TriVertex* next = h->next;
  prev->next = next;
  next->prev = prev;
  if (bins != nullptr) bins->Remove(h);
  h->owner = nullptr;
  --polygon.count;
  polygon.head = alternation ? next : prev;
  alternation = !alternation;
}

void PlanarTriangulator::InsertAfter(TriPolygon& polygon, TriVertex* at, TriVertex* v) {
  TriVertex* next = at->next;
  v->prev = at;
  v->next = next;
  at->next = v;
  next->prev = v;
  v->owner = &polygon;
  ++polygon.count;
  const uint64_t gap = next->rank - at->rank;
  if (gap >= 2)
    v->rank = at->rank + gap / 2;
  else
    Renumber(polygon);
}

void PlanarTriangulator::Renumber(TriPolygon& polygon) {
  uint64_t n = 0;
  TriVertex* v = polygon.head;
  do {
    ++n;
    v = v->next;
  } while (v != polygon.head);
  const uint64_t spacing = RankSpacing(n);
  uint64_t rank = spacing;
  do {
    v->rank = rank;
    rank += spacing;
    v = v->next;
  } while (v != polygon.head);
}

void PlanarTriangulator::SplitPolygon(TriPolygon& polygon, TriVertex* v) {
  TriVertex* h = polygon.head;
  TriVertex* vc = CopyVertex(*v);
  InsertAfter(polygon, v->prev, vc);
  TriVertex* hc = CopyVertex(*h);
  InsertAfter(polygon, h, hc);
  h->next = v;
  v->prev = h;
  vc->next = hc;
  hc->prev = vc;
  // Both parts counted by walking them side by side until the shorter one ends; the shorter one
  // takes the new polygon object, so that each split relabels the smaller part only.
  const int total = polygon.count;
  TriVertex* a = h;
  TriVertex* b = vc;
  int na = 0, nb = 0;
  for (;;) {
    ++na;
    a = a->next;
    ++nb;
    b = b->next;
    if (a == h || b == vc) break;
  }
  TriPolygon* fresh = new TriPolygon;
  const bool keptShorter = a == h;
  if (keptShorter)
    nb = total - na;
  else
    na = total - nb;
  TriVertex* relabel = keptShorter ? h : vc;
  TriVertex* s = relabel;
  do {
    s->owner = fresh;
    s = s->next;
  } while (s != relabel);
  TriPolygon* kept = keptShorter ? fresh : &polygon;
  TriPolygon* split = keptShorter ? &polygon : fresh;
  kept->head = h;
  kept->count = na;
  split->head = vc;
  split->count = nb;
  pending.back() = kept;
  pending.push_back(split);
}

void PlanarTriangulator::JoinHole(TriPolygon& polygon, TriVertex* v, int holeIndex) {
  TriPolygon* hole = (*this)[static_cast<unsigned>(holeIndex)];
  TriVertex* h = polygon.head;
  TriVertex* oldNext = h->next;
  TriVertex* vc = CopyVertex(*v);
  TriVertex* vp = v->prev;
  vc->prev = vp;
  vc->next = v;
  vp->next = vc;
  v->prev = vc;
  TriVertex* hc = CopyVertex(*h);
  hc->prev = h;
  hc->next = oldNext;
  h->next = hc;
  oldNext->prev = hc;
  h->next = v;
  v->prev = h;
  vc->next = hc;
  hc->prev = vc;
  const uint64_t added = uint64_t(hole->count) + 2;
  polygon.count += static_cast<int>(added);
  // The hole's vertices and both copies take places between h and its former next.
  const uint64_t step = (oldNext->rank - h->rank) / (added + 1);
  uint64_t rank = h->rank;
  for (TriVertex* s = h->next; s != oldNext; s = s->next) {
    s->owner = &polygon;
    rank += step;
    s->rank = rank;
  }
  if (step == 0) Renumber(polygon);
  hole->listed = false;
  RemoveInd(static_cast<unsigned>(holeIndex));
}
