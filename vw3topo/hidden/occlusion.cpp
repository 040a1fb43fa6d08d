#include "vw3topo/hidden/occlusion.h"

#include <algorithm>
#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/hidden/detail/loop_region.h"
#include "vw3topo/hidden/view_projection.h"

namespace {

bool InRange(double x, double lo, double hi) { return !(x < lo) && !(x > hi); }

// (x, y) inside the box's x and y ranges, bounds included.
bool InBoxXY(const double* box, const MbCartPoint3D& p) {
  return InRange(p.x, box[0], box[1]) && InRange(p.y, box[2], box[3]);
}

double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// The whole-period shifts of one parameter that can bring x into [lo, hi]: count shifts from first
// upwards (at least one), period 0 for the unshifted candidate alone.
struct Shifts {
  double first = 0.0;
  double period = 0.0;
  int32_t count = 1;
};

Shifts PeriodShifts(bool closed, double period, double lo, double hi, double x) {
  Shifts s;
  if (!closed || !std::isfinite(period) || !(period > 0.0) || !std::isfinite(lo) || !std::isfinite(hi))
    return s;
  const double kLo = std::floor((lo - x) / period) + 1.0;
  const double kHi = std::floor((hi - x) / period);
  const double periods = std::ceil((hi - lo) / period) + 1.0;
  if (!std::isfinite(kLo) || !std::isfinite(kHi) || !std::isfinite(periods)) return s;
  double n = std::min(kHi - kLo + 1.0, std::min(periods, double(detail::kMaxPeriodShifts)));
  s.first = kLo;
  s.period = period;
  s.count = n < 1.0 ? 1 : static_cast<int32_t>(n);
  return s;
}

// The face point under the view point that the surface gives, when one of its hot places (nearest
// first and, with depth, while their boxes reach in front of the point) converges: true with uv and
// the hot place walk stopped.
// Each solve takes one off solvesLeft when there is one (none left: no face point).
bool FirstFacePoint(const MbDetachSurface& s, const MbCartPoint3D& p, bool depth, MbCartPoint& uv,
                    int64_t* solvesLeft) {
  for (const MbHotPlace* h : s.hotPlaces) {
    if (depth && !(h->box[5] > p.z)) break;
    if (!InBoxXY(h->box, p)) continue;
    if (solvesLeft != nullptr && (*solvesLeft)-- <= 0) {
      *solvesLeft = 0;
      return false;
    }
    if (SolveFacePoint(p, s, *h, uv)) return true;
  }
  return false;
}

bool SameParams(const MbCartPoint& a, const MbCartPoint& b) {
  return std::fabs(a.x - b.x) < Math3D::constParamRegion && std::fabs(a.y - b.y) < Math3D::constParamRegion;
}

template <class List>
bool VisibleAmong(const List& surfaces, const MbCartPoint3D& p, const MbCartPoint& plusUV,
                  const MbCartPoint& minusUV, const MbDetachSurface* plus, const MbDetachSurface* minus,
                  int64_t* solvesLeft) {
  for (const MbDetachSurface* s : surfaces) {
    if ((s == plus || s == minus) && !s->hasOutlines) continue;
    if (s->box[5] <= p.z) return true; // this surface and every later one lie behind the point
    if (!InBoxXY(s->box, p)) continue;
    MbCartPoint uv;
    if (!FirstFacePoint(*s, p, true, uv, solvesLeft)) continue;
    // The face point found is the tested point itself.
    if (s->hasOutlines && ((s == plus && SameParams(uv, plusUV)) || (s == minus && SameParams(uv, minusUV))))
      continue;
    // A curve on a face is not hidden by that face.
    if (SurfaceDepth(*s, uv.x, uv.y) < p.z + Math3D::absEpsilon) continue;
    if (IsParamInFace(*s, uv)) return false;
  }
  return true;
}

template <class List>
bool UncoveredAmong(const List& surfaces, const MbCartPoint3D& p, int64_t* solvesLeft) {
  for (const MbDetachSurface* s : surfaces) {
    if (!InBoxXY(s->box, p)) continue;
    MbCartPoint uv;
    if (FirstFacePoint(*s, p, false, uv, solvesLeft) && IsParamInFace(*s, uv)) return false;
  }
  return true;
}

// The grid's cells: about four per surface, shaped by the extent, at most this many a side.
constexpr uint32_t kMaxCellsPerSide = 256;

} // namespace

MbIntersectorTest::MbIntersectorTest(const MbDetachSurface* s, const MbCartPoint3D* t)
    : surface(s), target(t), window{1e300, -1e300, 1e300, -1e300}, range{1e300, -1e300, 1e300, -1e300},
      point(), view(), derU(0.0, 0.0, 0.0), derV(0.0, 0.0, 0.0) {}

bool IsPointVisible(const MbDetachBody& body, const MbCartPoint3D& p, const MbCartPoint& plusUV,
                    const MbCartPoint& minusUV, const MbDetachSurface* plus, const MbDetachSurface* minus) {
  return VisibleAmong(body.depthOrder, p, plusUV, minusUV, plus, minus, nullptr);
}

bool IsPointUncovered(const MbDetachBody& body, const MbCartPoint3D& p) {
  return UncoveredAmong(body.depthOrder, p, nullptr);
}

MbOcclusionIndex::MbOcclusionIndex(const MbDetachBody& b)
    : body(b), x0(0.0), y0(0.0), dx(0.0), dy(0.0), nx(1), ny(1), ordered(true),
      solvesLeft(detail::kMaxFacePointSolves +
                 detail::kFacePointSolvesPerSurface * static_cast<int64_t>(b.depthOrder.Count())) {
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  auto finite = [](const MbDetachSurface* s) {
    return std::isfinite(s->box[0]) && std::isfinite(s->box[1]) && std::isfinite(s->box[2]) &&
           std::isfinite(s->box[3]) && s->box[0] <= s->box[1] && s->box[2] <= s->box[3];
  };
  unsigned n = 0;
  double last = HUGE_VAL;
  for (const MbDetachSurface* s : body.depthOrder) {
    if (!(s->box[5] <= last)) ordered = false;
    last = s->box[5];
    if (!finite(s)) continue;
    ++n;
    lo[0] = std::min(lo[0], s->box[0]);
    hi[0] = std::max(hi[0], s->box[1]);
    lo[1] = std::min(lo[1], s->box[2]);
    hi[1] = std::max(hi[1], s->box[3]);
  }
  if (n != 0) {
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    // About 4 n cells, as square as the extent allows.
    const double cellsWanted = 4.0 * n;
    double cx = 1.0, cy = 1.0;
    if (w > 0.0 && h > 0.0) {
      cx = std::sqrt(cellsWanted * w / h);
      cy = cellsWanted / std::max(cx, 1.0);
    } else if (w > 0.0) {
      cx = cellsWanted;
    } else if (h > 0.0) {
      cy = cellsWanted;
    }
    auto side = [](double c) {
      return static_cast<uint32_t>(std::min(std::max(std::floor(c), 1.0), double(kMaxCellsPerSide)));
    };
    nx = std::isfinite(w) && w > 0.0 ? side(cx) : 1;
    ny = std::isfinite(h) && h > 0.0 ? side(cy) : 1;
    x0 = lo[0];
    y0 = lo[1];
    dx = nx > 1 ? w / nx : 0.0;
    dy = ny > 1 ? h / ny : 0.0;
  }
  cells.resize(size_t(nx) * ny);
  // Surfaces go in in depth order, so that every list keeps it.
  for (const MbDetachSurface* s : body.depthOrder) {
    if (!finite(s)) {
      for (auto& cell : cells) cell.push_back(s);
      continue;
    }
    const uint32_t i0 = Cell(s->box[0], x0, dx, nx), i1 = Cell(s->box[1], x0, dx, nx);
    const uint32_t j0 = Cell(s->box[2], y0, dy, ny), j1 = Cell(s->box[3], y0, dy, ny);
    for (uint32_t j = j0; j <= j1; ++j)
      for (uint32_t i = i0; i <= i1; ++i) cells[size_t(j) * nx + i].push_back(s);
  }
}

// The cell of t: floor((t - t0) / step) within [0, n - 1]. It never decreases as t grows, so a
// coordinate inside a box (bounds included) falls in a cell between the cells of its bounds.
uint32_t MbOcclusionIndex::Cell(double t, double t0, double step, uint32_t n) const {
  if (n <= 1 || !(step > 0.0)) return 0;
  const double k = std::floor((t - t0) / step);
  if (!(k > 0.0)) return 0;
  if (k >= double(n - 1)) return n - 1;
  return static_cast<uint32_t>(k);
}

const std::vector<const MbDetachSurface*>* MbOcclusionIndex::Candidates(double x, double y) const {
  // A coordinate that is not a number lies in every box: the full walk answers.
  if (std::isnan(x) || std::isnan(y)) return nullptr;
  // The walk may stop at the first surface behind the point only over depths that never rise.
  if (!ordered) return nullptr;
  // A point beyond the extent of the boxes falls in a cell on its border, whose surfaces are
  // tested by their boxes like all others.
  return &cells[size_t(Cell(y, y0, dy, ny)) * nx + Cell(x, x0, dx, nx)];
}

size_t MbOcclusionIndex::CandidateCount(double x, double y) const {
  const std::vector<const MbDetachSurface*>* list = Candidates(x, y);
  return list != nullptr ? list->size() : body.depthOrder.Count();
}

bool MbOcclusionIndex::IsPointVisible(const MbCartPoint3D& p, const MbCartPoint& plusUV,
                                      const MbCartPoint& minusUV, const MbDetachSurface* plus,
                                      const MbDetachSurface* minus) const {
  const std::vector<const MbDetachSurface*>* list = Candidates(p.x, p.y);
  if (list == nullptr) return VisibleAmong(body.depthOrder, p, plusUV, minusUV, plus, minus, &solvesLeft);
  return VisibleAmong(*list, p, plusUV, minusUV, plus, minus, &solvesLeft);
}

bool MbOcclusionIndex::IsPointUncovered(const MbCartPoint3D& p) const {
  const std::vector<const MbDetachSurface*>* list = Candidates(p.x, p.y);
  if (list == nullptr) return UncoveredAmong(body.depthOrder, p, &solvesLeft);
  return UncoveredAmong(*list, p, &solvesLeft);
}

bool SolveFacePoint(const MbCartPoint3D& viewPoint, const MbDetachSurface& s, const MbHotPlace& hot,
                    MbCartPoint& uv) {
  if (s.surface == nullptr || s.face == nullptr || s.face->GetSurface() == nullptr || s.matrix == nullptr ||
      hot.node == nullptr)
    return false;
  MbIntersectorTest test(&s, &viewPoint);
  const MbSurface& fs = *s.face->GetSurface();
  test.range[0] = fs.GetUMin();
  test.range[1] = fs.GetUMax();
  test.range[2] = fs.GetVMin();
  test.range[3] = fs.GetVMax();
  const MbCartPoint seed = hot.node->uv;
  SetSearchWindow(test, seed);
  MbIntersector& solver = s.matrix->solver;
  solver.x[0] = seed.x;
  solver.x[1] = seed.y;
  solver.SetNumber(16, 10);
  solver.InitTwo(&test, FacePointFunc);
  if (!solver.TwoDimIterator()) return false;
  // A run that ends on non-finite values found no point.
  if (!std::isfinite(solver.x[0]) || !std::isfinite(solver.x[1]) || !std::isfinite(solver.f[0]) ||
      !std::isfinite(solver.f[1]))
    return false;
  // The last step is not evaluated by the run: a result where the surface gives no finite point is
  // no answer either.
  MbCartPoint3D q;
  ProjectSurfacePoint(s, solver.x[0], solver.x[1], q);
  if (!std::isfinite(q.x - viewPoint.x) || !std::isfinite(q.y - viewPoint.y)) return false;
  uv = MbCartPoint(solver.x[0], solver.x[1]);
  return true;
}

void SetSearchWindow(MbIntersectorTest& test, const MbCartPoint& seed) {
  const double du = test.surface->uStep, dv = test.surface->vStep;
  const double* r = test.range;
  test.window[0] = Clamp(seed.x - du, r[0], r[1]);
  test.window[1] = Clamp(seed.x + du, r[0], r[1]);
  test.window[2] = Clamp(seed.y - dv, r[2], r[3]);
  test.window[3] = Clamp(seed.y + dv, r[2], r[3]);
}

void FacePointFunc(MbIntersector& solver) {
  MbIntersectorTest& test = *static_cast<MbIntersectorTest*>(solver.data);
  const MbDetachSurface& s = *test.surface;
  const double u = Clamp(solver.x[0], test.window[0], test.window[1]);
  const double v = Clamp(solver.x[1], test.window[2], test.window[3]);
  solver.x[0] = u;
  solver.x[1] = v;
  const bool central = s.matrix->central;
  ProjectSurfacePoint(s, u, v, test.point, central ? &test.view : nullptr);
  solver.f[0] = test.point.x - test.target->x;
  solver.f[1] = test.point.y - test.target->y;
  if (!solver.recompute) return;
  ProjectSurfaceDerivativeU(s, u, v, test.derU, central ? &test.view : nullptr);
  ProjectSurfaceDerivativeV(s, u, v, test.derV, central ? &test.view : nullptr);
  solver.df[0][0] = test.derU.x;
  solver.df[0][1] = test.derU.y;
  solver.df[1][0] = test.derV.x;
  solver.df[1][1] = test.derV.y;
}

bool IsParamInFace(const MbDetachSurface& s, const MbCartPoint& uv) {
  if (s.face == nullptr || s.face->GetSurface() == nullptr) return false;
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return false;
  const MbSurface& fs = *s.face->GetSurface();
  const MbSurface* e = s.surface;
  const Shifts su = e != nullptr ? PeriodShifts(e->IsUClosed(), e->GetUMax() - e->GetUMin(), fs.GetUMin(),
                                                fs.GetUMax(), uv.x)
                                 : Shifts();
  const Shifts sv = e != nullptr ? PeriodShifts(e->IsVClosed(), e->GetVMax() - e->GetVMin(), fs.GetVMin(),
                                                fs.GetVMax(), uv.y)
                                 : Shifts();
  // A surface that does not bound its face (a plane holding the face's holes in its loops) knows
  // no holes: the candidate must lie inside the loops too.
  const detail::LoopRegion& loops = s.GetLoopRegion();
  for (int32_t j = 0; j < sv.count; ++j) {
    const double kv = sv.first + j;
    const double v = kv != 0.0 ? uv.y + kv * sv.period : uv.y;
    for (int32_t i = 0; i < su.count; ++i) {
      const double ku = su.first + i;
      const double u = ku != 0.0 ? uv.x + ku * su.period : uv.x;
      double eps = 0.0;
      if (fs.DistanceToBorder(MbCartPoint(u, v), eps) >= 0.0 && loops.Contains(MbCartPoint(u, v)))
        return true;
    }
  }
  return false;
}
