/*
 * Finds the parameters of the surface point nearest to a given point by Newton iteration on the
 * two perpendicularity conditions. Project first tries LocalSearch from the last answer and, when
 * that fails or is switched off, runs SearchAll over the nodes of the two parameter lists. Both
 * drive the same solver, whose callbacks Evaluate and NewtonOut leave the current point,
 * derivatives and offset in the projector's members, so calls depend on their order and one
 * projector cannot serve two calls at once. The node lists must be filled before the first full
 * search, which copies them and starts the node cache.
 */
#include "vw3surf/project/arbitrary_prj.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3surf/project/detail/prj_angle.h"
#include "vw3surf/surface/surface.h"

namespace {

// A model coefficient below this share of its neighbours is rounding (the bilinear step's tests).
constexpr double kRounding = 0x1p-52;
// The angle for the deviation steps that bound the local search's first step.
constexpr double kLocalAngle = 0.4;
// Iteration limits of the local search and of the node searches (limit, fresh derivatives).
constexpr unsigned int kLocalLimit = 10;
constexpr unsigned int kNodeLimit = 20;
// The cache grows by this many items at a time.
constexpr uint16_t kCacheDelta = 1000;
// Nodes beyond this index are evaluated afresh at every visit instead of being kept (about
// 120 MB of items): the lists are the caller's, the memory is not.
constexpr size_t kMaxCachedNodes = size_t(1) << 20;

bool IsFinite(const MbCartPoint3D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double Norm1(const MbVector3D& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

// Tests a box, not a length: (0.9 t, 0.9 t, 0.9 t) passes although it is about 1.56 t long. A NaN
// component fails.
bool Below(const MbVector3D& v, double t) {
  return std::fabs(v.x) < t && std::fabs(v.y) < t && std::fabs(v.z) < t;
}

// Used only inside an assert, hence maybe_unused. The comparison is bitwise, so 0.0 and -0.0 count
// as different.
[[maybe_unused]] bool SameList(const SArray<double>& a, const SArray<double>& b) {
  return a.Count() == b.Count() &&
         (a.Count() == 0 || std::memcmp(a.GetAddr(), b.GetAddr(), a.Count() * sizeof(double)) == 0);
}

void CopyList(const SArray<double>& from, SArray<double>& to) {
  to.Flush();
  for (unsigned i = 0; i < from.Count(); ++i) to.Add(from[i]);
}

// A closed direction wrapped into [min, min + period); an open one held at a pole border.
void IntoRange(double& t, double min, double max, double period, bool poleMin, bool poleMax) {
  if (period > 0.0) {
    // With min 0 and period 6, t = -1 gives k = -1 and becomes 5, while t = 6 gives k = 1 and
    // becomes 0. An infinite or NaN t gives a k that is not finite and is left alone.
    const double k = std::floor((t - min) / period);
    if (k != 0.0 && std::isfinite(k)) t -= period * k;
  } else if (poleMin && t < min) {
    t = min;
  } else if (poleMax && t > max) {
    t = max;
  }
}

// The cell size at index i of a node list.
double CellSize(const SArray<double>& list, unsigned i) {
  const unsigned m = list.Count();
  if (m < 2) return 1.0;
  // The last node has no cell after it and takes the size of the one before.
  return i + 1 < m ? list[i + 1] - list[i] : list[i] - list[i - 1];
}

} // namespace

// The surface is not copied and must outlive the projector. A period of 0 marks an open direction.
// The periods come from the surface and govern wrapping, whereas uClosed and vClosed start true
// and only decide whether SearchAll tests the range. searchAll starts true because there is no
// earlier answer to begin from.
AnArbitraryPrj::AnArbitraryPrj(const MbSurface& s, bool e, double d)
    : AnBasePrj(), surface(&s), uList(), vList(), searchAll(true), distance(d), exact(e), uClosed(true),
      vClosed(true), solver(), uPeriod(s.IsUClosed() ? s.GetUMax() - s.GetUMin() : 0.0),
      vPeriod(s.IsVClosed() ? s.GetVMax() - s.GetVMin() : 0.0), previous(s.GetUMin(), s.GetVMin()), target(),
      point(), offset(), derU(), derUU(), derV(), derVV(), derUV(), nodeI(0), nodeJ(0), cache(),
      locked(false), lockedU(), lockedV(), rows(), landing() {
  cache.SetDelta(kCacheDelta);
}

AnArbitraryPrj::~AnArbitraryPrj() = default;

bool AnArbitraryPrj::Project(const MbCartPoint3D& p, MbCartPoint& uv) {
  // Nothing that is no number enters the solver, and the state stays as it was.
  if (!IsFinite(p)) return false;
  target = p;
  if (!searchAll) {
    double nearest = Math3D::determinantMax;
    // At a pole one parameter is undefined, so the answer is false with uv already set by
    // PoleCheck; previous keeps its value.
    if (PoleCheck(uv, nearest)) return false;
    // An exact projector demands that the point lie on the surface. Otherwise the local answer
    // only has to beat the nearest pole, and with no pole it stands untested.
    const double tolerance = exact ? Math3D::absEpsilon : nearest;
    MbCartPoint found = uv;
    if (LocalSearch(found)) {
      bool stands = true;
      if (exact || tolerance < Math3D::determinantMax) {
        if (std::fabs(distance) > Math3D::constDoubleRegion) AddDistance();
        stands = Below(offset, tolerance);
      }
      if (stands) {
        uv = found;
        previous = uv;
        return true;
      }
    }
  }
  return SearchAll(uv);
}

// Runs a complete projection, so a success also moves previous and with it the start of the next
// local search. On failure normal is left untouched.
bool AnArbitraryPrj::Normal(const MbCartPoint3D& p, MbVector3D& normal) {
  MbCartPoint uv = previous;
  if (!Project(p, uv)) return false;
  surface->_Normal(uv.x, uv.y, normal);
  return true;
}

// Nothing to do: the searches themselves bring their answers next to previous through
// CorrectAgainstPrevious.
void AnArbitraryPrj::CorrectPeriod(const MbCartPoint&, MbCartPoint&) {}

void AnArbitraryPrj::SetPrevious(const MbCartPoint& uv) { previous = uv; }

bool AnArbitraryPrj::IsExact() const { return exact; }

void AnArbitraryPrj::SetUClosed(bool closed) { uClosed = closed; }

void AnArbitraryPrj::SetVClosed(bool closed) { vClosed = closed; }

// True forces the next Project through the nodes. A successful SearchAll sets it back to false;
// false set before that makes Project start from previous.
void AnArbitraryPrj::SetSearchAll(bool all) { searchAll = all; }

double AnArbitraryPrj::GetDistance() const { return distance; }

// The solver's callback: f is half the gradient of the squared distance, zero where offset is
// perpendicular to both derivatives, and df is its matrix with second derivatives. The offset
// distance is left out because moving the surface along its normal does not move the foot. x is
// wrapped in place, so an iterate may jump by a whole period.
void AnArbitraryPrj::Evaluate(MbIntersector& s) {
  AnArbitraryPrj& self = *static_cast<AnArbitraryPrj*>(s.data);
  self.IntoDomain(s.x[0], s.x[1]);
  self.EvaluateAt(s.x[0], s.x[1], s.recompute);
  s.f[0] = self.offset * self.derU;
  s.f[1] = self.offset * self.derV;
  if (s.recompute) {
    s.df[0][0] = self.derU * self.derU + self.offset * self.derUU;
    s.df[1][0] = s.df[0][1] = self.derU * self.derV + self.offset * self.derUV;
    s.df[1][1] = self.derV * self.derV + self.offset * self.derVV;
  }
}

void AnArbitraryPrj::NewtonOut(MbIntersector& s) {
  const AnArbitraryPrj& self = *static_cast<const AnArbitraryPrj*>(s.data);
  s.success =
      std::fabs(s.dx[0]) < Math3D::constParamEpsilon && std::fabs(s.dx[1]) < Math3D::constParamEpsilon;
  if (s.success) {
    s.recompute = false;
    // A small step alone may just mean a stalled iteration, so f must vanish too. Scaling by the
    // derivative's size makes the test independent of the parametrisation; the strict comparison
    // fails where a derivative is zero.
    s.success = std::fabs(s.f[0]) < Norm1(self.derU) * Math3D::approxEpsilon &&
                std::fabs(s.f[1]) < Norm1(self.derV) * Math3D::approxEpsilon;
  } else if (s.recompute) {
    s.recompute = static_cast<int>(s.count) < static_cast<int>(s.fullCount);
  }
}

// An open direction without a pole is not held, so iterates may leave the range there; SearchAll
// judges such answers by their range error.
void AnArbitraryPrj::IntoDomain(double& u, double& v) const {
  const MbSurface& s = *surface;
  IntoRange(u, s.GetUMin(), s.GetUMax(), uPeriod, s.GetPoleUMin(), s.GetPoleUMax());
  IntoRange(v, s.GetVMin(), s.GetVMax(), vPeriod, s.GetPoleVMin(), s.GetPoleVMax());
}

// Without matrix the second derivatives keep the values of an earlier evaluation.
void AnArbitraryPrj::EvaluateAt(double u, double v, bool matrix) {
  surface->_PointOn(u, v, point);
  surface->_DeriveU(u, v, derU);
  surface->_DeriveV(u, v, derV);
  offset = point - target;
  if (matrix) {
    surface->_DeriveUU(u, v, derUU);
    surface->_DeriveVV(u, v, derVV);
    surface->_DeriveUV(u, v, derUV);
  }
}

// Items lie row by row: with 5 v-nodes, node (2, 3) is item 13. The result refers either to the
// cache or to the caller's fresh, so use it before asking for another node.
const AnArbitraryPrjDataItem& AnArbitraryPrj::NodeItem(unsigned i, unsigned j,
                                                       AnArbitraryPrjDataItem& fresh) {
  const size_t k = size_t(i) * lockedV.Count() + j;
  if (k < cache.Count()) return cache[k];
  const double u = lockedU[i], v = lockedV[j];
  surface->_PointOn(u, v, fresh.point);
  surface->_DeriveU(u, v, fresh.derU);
  surface->_DeriveV(u, v, fresh.derV);
  surface->_DeriveUV(u, v, fresh.derUV);
  fresh.derUU2 = fresh.derU * fresh.derU;
  fresh.derVV2 = fresh.derV * fresh.derV;
  fresh.derUV2 = fresh.derU * fresh.derV;
  // Items are kept in visiting order only: one appended out of turn would answer for another
  // node later.
  if (k == cache.Count() && k < kMaxCachedNodes) {
    try {
      cache.Add(fresh);
    } catch (const std::bad_alloc&) {
      // Not kept: the node is evaluated again at its next visit.
    }
  }
  return fresh;
}

// Returns the squared distance from the target to the node moved by distance along its normal. The
// step is solved first, from the unmoved point, since both surfaces share the foot. Example: unit
// perpendicular derivatives with fu = 0.3, fv = 0 give du = -0.3, which lands if cellU exceeds
// 0.3.
double AnArbitraryPrj::NodeDistance(unsigned i, unsigned j, double cellU, double cellV, bool& lands) {
  AnArbitraryPrjDataItem fresh;
  const size_t k = size_t(i) * lockedV.Count() + j;
  const AnArbitraryPrjDataItem& item = k < cache.Count() ? cache[k] : NodeItem(i, j, fresh);
  MbVector3D d = item.point - target;
  // The node's plain Gauss-Newton step (without the bilinear refinement) and whether it stays
  // within the node's cells.
  const double fu = d * item.derU, fv = d * item.derV;
  const double a = item.derUU2, b = item.derUV2, c = item.derVV2;
  const double det = a * c - b * b;
  lands = false;
  if (det > (a * c + b * b) * kRounding) {
    const double du = (b * fv - c * fu) / det, dv = (b * fu - a * fv) / det;
    lands = std::fabs(du) < cellU && std::fabs(dv) < cellV;
  }
  if (std::fabs(distance) > Math3D::lengthEpsilon) {
    MbVector3D normal = item.derU | item.derV;
    const double len = normal.Length();
    if (len != 0.0) normal /= len;
    d += normal * distance;
  }
  return d * d;
}

// Loads the node into the members and the solver just as Evaluate would, so that FirstStep can
// follow either of them.
void AnArbitraryPrj::EvaluateNode(unsigned i, unsigned j) {
  nodeI = i;
  nodeJ = j;
  AnArbitraryPrjDataItem fresh;
  const AnArbitraryPrjDataItem* item = &NodeItem(i, j, fresh);
  point = item->point;
  derU = item->derU;
  derV = item->derV;
  derUV = item->derUV;
  derUU = MbVector3D(0.0, 0.0, 0.0);
  derVV = MbVector3D(0.0, 0.0, 0.0);
  offset = point - target;
  solver.f[0] = offset * derU;
  solver.f[1] = offset * derV;
  // Gauss-Newton at the nodes: no second derivatives there.
  solver.df[0][0] = item->derUU2;
  solver.df[1][0] = solver.df[0][1] = item->derUV2;
  solver.df[1][1] = item->derVV2;
}

// Solves for the step on the bilinear model P + Su du + Sv dv + Suv du dv. Eliminating dv leaves g
// du^2 + k du + c = 0. Example: a = d = sigma = 1, b = tau = 0, fu = -0.5, fv = 0.3 give g = 1, k
// = 0.5, c = -0.5 and roots 0.5 and -1; the second makes its denominator 0, so du = 0.5 and dv =
// -0.3 / 1.5 = -0.2. The plain Newton step remains wherever the quadratic is of no use.
bool AnArbitraryPrj::FirstStep() {
  MbIntersector& s = solver;
  s.TwoDimNewtonDelta();
  const bool standard = s.deltaOk;
  const double a = s.df[0][0], b = s.df[1][0], d = s.df[1][1];
  const double fu = s.f[0], fv = s.f[1];
  const double tau = derU * derUV, sigma = derV * derUV;
  const double g = a * sigma - b * tau;
  const double k = fu * sigma + a * d - fv * tau - b * b;
  const double c = fu * d - fv * b;
  // The twist is lost in rounding here, and dividing by 2 g would blow that rounding up.
  if (std::fabs(k) * kRounding >= std::fabs(g)) return standard;
  const double disc = k * k - 4.0 * c * g;
  if (!(disc > 0.0) || (std::fabs(4.0 * c * g) + k * k) * kRounding >= disc) return standard;
  const double root = std::sqrt(disc);
  const double du1 = (-k + root) / (2.0 * g), du2 = (-k - root) / (2.0 * g);
  const double den1 = d + sigma * du1, den2 = d + sigma * du2;
  const bool use1 = std::fabs(den1) > (std::fabs(sigma * du1) + std::fabs(d)) * kRounding;
  const bool use2 = !use1 || std::fabs(den2) > (std::fabs(sigma * du2) + std::fabs(d)) * kRounding;
  double du, dv;
  // Both roots solve the model; the one that moves the point less in space is taken.
  if (use1 && use2) {
    const double dv1 = -(b * du1 + fv) / den1, dv2 = -(b * du2 + fv) / den2;
    const double move1 = (derU * du1 + derV * dv1 + derUV * (du1 * dv1)).Length();
    const double move2 = (derU * du2 + derV * dv2 + derUV * (du2 * dv2)).Length();
    if (move2 > move1) {
      du = du1;
      dv = dv1;
    } else {
      du = du2;
      dv = dv2;
    }
  } else if (use1) {
    du = du1;
    dv = -(b * du1 + fv) / den1;
  } else {
    du = du2;
    dv = -(b * du2 + fv) / den2;
  }
  if (!std::isfinite(du) || !std::isfinite(dv)) return standard;
  // The solver subtracts dx, hence the sign.
  s.dx[0] = -du;
  s.dx[1] = -dv;
  return true;
}

// Returns true when the target lies at a pole within tolerance. Each pole border collapses to a
// point, so its middle stands for all of it. nearest receives the smallest pole distance,
// determinantMax without poles.
bool AnArbitraryPrj::PoleCheck(MbCartPoint& uv, double& nearest) {
  const MbSurface& s = *surface;
  nearest = Math3D::determinantMax;
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  const double um = (umin + umax) / 2.0, vm = (vmin + vmax) / 2.0;
  const bool poles[4] = {s.GetPoleUMin(), s.GetPoleUMax(), s.GetPoleVMin(), s.GetPoleVMax()};
  const double pu[4] = {umin, umax, um, um};
  const double pv[4] = {vm, vm, vmin, vmax};
  for (int side = 0; side < 4; ++side) {
    if (!poles[side]) continue;
    MbCartPoint3D pole;
    s._PointOn(pu[side], pv[side], pole);
    const double r = (target - pole).Length();
    if (!(r < nearest)) continue;
    nearest = r;
    const bool uSide = side < 2;
    // Written for each nearer pole even if the tolerance test then fails, so callers must
    // overwrite uv with their own answer.
    uv =
        uSide ? MbCartPoint(pu[side], Math3D::determinantMax) : MbCartPoint(Math3D::determinantMax, pv[side]);
    double tolerance = Math3D::absEpsilon;
    if (!exact) {
      MbVector3D der;
      if (uSide)
        s._DeriveU(pu[side], pv[side], der);
      else
        s._DeriveV(pu[side], pv[side], der);
      // The derivative across the pole border turns the parameter tolerance into a length.
      tolerance = der.Length() * Math3D::constParamEpsilon;
    }
    if (std::fabs(r - distance) < tolerance) return true;
  }
  return false;
}

// Runs Newton from previous and gives up when the first step or the whole move is too long to
// trust. uv is written only on success.
bool AnArbitraryPrj::LocalSearch(MbCartPoint& uv) {
  solver.SetNumber(kLocalLimit, kLocalLimit);
  solver.InitTwo(this, Evaluate, BlankNotDet, NewtonOut);
  solver.x[0] = previous.x;
  solver.x[1] = previous.y;
  Evaluate(solver);
  // Read after Evaluate, which may have wrapped the start into the domain.
  const double u0 = solver.x[0], v0 = solver.x[1];
  if (!FirstStep()) {
    solver.Init();
    return false;
  }
  const double du = -solver.dx[0], dv = -solver.dx[1];
  const double hu = std::fmax(surface->DeviationStepU(u0, v0, kLocalAngle), Math3D::constParamRegion);
  const double hv = std::fmax(surface->DeviationStepV(u0, v0, kLocalAngle), Math3D::constParamRegion);
  // Written as a negated less-than so that a NaN step is refused as well.
  if (!(std::fabs(du) < hu) || !(std::fabs(dv) < hv)) {
    solver.Init();
    return false;
  }
  solver.x[0] -= solver.dx[0];
  solver.x[1] -= solver.dx[1];
  if (!solver.TwoDimIterator()) return false;
  MbCartPoint result(solver.x[0], solver.x[1]);
  // Must precede the comparison with previous: with period 6, a move from 5.9 to a wrapped 0.1
  // becomes 6.1, a move of 0.2 and not 5.8.
  CorrectAgainstPrevious(result);
  if (!exact && !(std::fabs(previous.x - result.x) < hu && std::fabs(previous.y - result.y) < hv))
    return false;
  uv = result;
  return true;
}

// Iterates from every candidate node and keeps the nearest foot, starting from the nearest pole's
// distance as the one to beat. searchAll stays true unless an answer is found, so a failure is
// followed by another full search.
bool AnArbitraryPrj::SearchAll(MbCartPoint& uv) {
  double nearest = Math3D::determinantMax;
  if (PoleCheck(uv, nearest)) return false;
  LockLists();
  const MbSurface& s = *surface;
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  const unsigned m = lockedU.Count(), n = lockedV.Count();
  const bool cacheWasFilled = cache.Count() > 0;
  searchAll = true;
  double best = nearest;
  bool exactHit = false, found = false, lastInRange = false;
  MbCartPoint result;
  // The squared distances of the nodes (of the moved surface), three rows at a time: row i's
  // candidates are known once row i + 1 is. Rows are evaluated in visiting order, so the cache
  // keeps its order.
  if (m > 0 && n > 0) {
    try {
      // Three rows of distances plus a fourth that holds the v cell sizes.
      rows.resize(4 * size_t(n));
      landing.resize(3 * size_t(n));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  double* cellsV = rows.data() + 3 * size_t(n);
  for (unsigned j = 0; j < n; ++j) cellsV[j] = CellSize(lockedV, j);
  // Row i + 1 takes the place of row i - 2, which candidate no longer needs.
  auto row = [&](unsigned i) { return rows.data() + size_t(i % 3) * n; };
  auto fill = [&](unsigned i) {
    double* r = row(i);
    char* l = landing.data() + size_t(i % 3) * n;
    const double cellU = CellSize(lockedU, i);
    for (unsigned j = 0; j < n; ++j) {
      bool lands = false;
      r[j] = NodeDistance(i, j, cellU, cellsV[j], lands);
      l[j] = lands ? 1 : 0;
    }
  };
  // A candidate is a node whose Gauss-Newton step stays within its cells, or a node no farther
  // than any of its (up to eight) neighbours: every basin of the distance wider than a cell has
  // one of those, the global nearest's among them.
  auto candidate = [&](unsigned i, unsigned j) {
    if (landing[size_t(i % 3) * n + j] != 0) return true;
    const double d = row(i)[j];
    if (!(d == d)) return false; // NaN
    for (unsigned a = i > 0 ? i - 1 : 0; a <= i + 1 && a < m; ++a) {
      const double* r = row(a);
      for (unsigned b = j > 0 ? j - 1 : 0; b <= j + 1 && b < n; ++b)
        if (r[b] < d) return false;
    }
    return true;
  };
  if (m > 0 && n > 0) fill(0);
  for (unsigned i = 0; i < m; ++i) {
    if (i + 1 < m) fill(i + 1);
    bool rowEnds = false;
    for (unsigned j = 0; j < n && !rowEnds; ++j) {
      if (!candidate(i, j)) continue;
      solver.SetNumber(kLocalLimit, kLocalLimit);
      solver.InitTwo(this, Evaluate, BlankNotDet, NewtonOut);
      solver.x[0] = lockedU[i];
      solver.x[1] = lockedV[j];
      EvaluateNode(i, j);
      const bool step = FirstStep();
      if (!step || !(std::fabs(solver.dx[0]) < Math3D::lengthMax) ||
          !(std::fabs(solver.dx[1]) < Math3D::lengthMax)) {
        solver.Init();
        continue;
      }
      // Node starts lie farther from the foot than a previous answer, so they get 20 iterations in
      // place of 10.
      solver.SetNumber(kNodeLimit, kNodeLimit);
      solver.x[0] -= solver.dx[0];
      solver.x[1] -= solver.dx[1];
      if (!solver.TwoDimIterator()) continue;
      if (std::fabs(distance) > Math3D::lengthEpsilon) AddDistance();
      const double u = solver.x[0], v = solver.x[1];
      bool inU = uClosed || (umin <= u && u <= umax);
      bool inV = vClosed || (vmin <= v && v <= vmax);
      // The overshoot beyond the border is turned into a length by the derivatives: with umax = 1,
      // u = 1.2 and |Su| = 5 the range error is 1.
      const double deltaU = inU ? 0.0 : (u < umin ? u - umin : u - umax);
      const double deltaV = inV ? 0.0 : (v < vmin ? v - vmin : v - vmax);
      double rangeError = 0.0;
      if (!inU && !inV)
        rangeError = (derU * deltaU + derV * deltaV + derUV * (deltaU * deltaV)).Length();
      else if (!inU)
        rangeError = std::fabs(deltaU) * derU.Length();
      else if (!inV)
        rangeError = std::fabs(deltaV) * derV.Length();
      if (exact && rangeError < Math3D::absEpsilon) inU = inV = true;
      lastInRange = inU && inV;
      if (exact && Below(offset, Math3D::absEpsilon)) {
        exactHit = true;
        // found only where an answer is written: an exact hit beyond the range that loses to the
        // nearest pole gives no answer of its own.
        if (lastInRange) {
          found = true;
          result = MbCartPoint(u, v);
          // Nothing can beat an exact hit within the range, so the row ends here and the outer
          // loop after it.
          rowEnds = true;
        } else if (rangeError < best) {
          found = true;
          best = rangeError;
          result = MbCartPoint(u, v);
        }
      }
      if (!exactHit) {
        double dist = offset.Length();
        // A foot outside the range counts as no nearer than its overshoot: distance 0.1 with range
        // error 1 counts as 1.
        if (!lastInRange && rangeError > dist) dist = rangeError;
        if (dist < best) {
          best = dist;
          found = true;
          result = MbCartPoint(u, v);
        }
      }
    }
    if (exactHit && lastInRange) break;
  }
  if (!found) return false;
  // The point is off the surface, so exact mode is dropped for good and later calls settle for the
  // nearest foot.
  if (exact && !exactHit) exact = false;
  searchAll = false;
  // On the first search there is no earlier answer to stay next to.
  if (cacheWasFilled) CorrectAgainstPrevious(result);
  previous = result;
  uv = result;
  return true;
}

// Turns offset into the vector to the moved surface. Call it once per evaluation, after the
// iteration, since it changes offset in place.
void AnArbitraryPrj::AddDistance() {
  MbVector3D normal = derU | derV;
  const double len = normal.Length();
  if (len != 0.0) normal /= len;
  offset += normal * distance;
}

void AnArbitraryPrj::CorrectAgainstPrevious(MbCartPoint& uv) const {
  if (uPeriod > 0.0) uv.x = detail::CorrectPeriodic(previous.x, uv.x, uPeriod);
  if (vPeriod > 0.0) uv.y = detail::CorrectPeriodic(previous.y, uv.y, vPeriod);
}

// Copies the lists at the first full search; later searches use the copies, whose indices the
// cache relies on.
void AnArbitraryPrj::LockLists() {
  if (locked) {
    // The node cache answers by index: lists edited after the first search are not followed.
    assert(SameList(uList, lockedU) && SameList(vList, lockedV));
    return;
  }
  CopyList(uList, lockedU);
  CopyList(vList, lockedV);
  locked = true;
}

// Returns null when allocation fails, leaving the list pointers unwritten. The lists belong to the
// projector and die with it; the caller fills them before the first projection.
AnArbitraryPrj* CreateArbitraryPrj(const MbSurface& surface, bool exact, double distance,
                                   SArray<double>** uList, SArray<double>** vList) {
  AnArbitraryPrj* prj = new (std::nothrow) AnArbitraryPrj(surface, exact, distance);
  if (prj == nullptr) return nullptr;
  if (uList != nullptr) *uList = &prj->GetUList();
  if (vList != nullptr) *vList = &prj->GetVList();
  return prj;
}
