// The spline surface's knot and shape editing: touching ends, copies, iso-curves, uniform knots, the
// order, weights, knot insertion on core's Boehm plan, clamping and the linear reparametrisation.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/nurbs/homogeneous.h"
#include "core/nurbs/knot_vector.h"
#include "core/nurbs/representation.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using nurbs_alg::Hom;

// The control line l of a direction (a row for u, a column for v) as a strided view of a row-major
// net with cols columns: its first point and the stride between its points.
struct Line {
  size_t first;
  size_t stride;
};

Line LineOf(bool uDirection, int l, int cols) {
  return uDirection ? Line{size_t(l) * size_t(cols), 1} : Line{size_t(l), size_t(cols)};
}

// The multiplicity of t: among all knots (open), within one period (closed).
int Multiplicity(const SArray<double>& k, int order, bool closed, double t) {
  const int count = int(k.Count()), deg = order - 1;
  const int from = closed ? deg : 0, to = closed ? count - order : count; // closed: [deg, deg + n)
  int s = 0;
  for (int i = from; i < to; ++i)
    if (k[unsigned(i)] == t) ++s;
  return s;
}

// Line operations on a net-shaped array: a line is a column for u, a row for v.
template <class T>
void AppendLineCopy(Array2<T>& a, bool u, unsigned from) {
  if (u) {
    a.AddColumn();
    const unsigned last = a.ColumnCount() - 1;
    for (unsigned i = 0; i < a.RowCount(); ++i) a[i][last] = a[i][from];
  } else {
    a.InsertRow(a.RowCount());
    const unsigned last = a.RowCount() - 1;
    for (unsigned j = 0; j < a.ColumnCount(); ++j) a[last][j] = a[from][j];
  }
}

template <class T>
void RemoveLastLine(Array2<T>& a, bool u) {
  if (u)
    a.RemoveColumn(a.ColumnCount() - 1);
  else
    a.RemoveRow(a.RowCount() - 1);
}

std::vector<double> ToVector(const SArray<double>& k) { return std::vector<double>(k.begin(), k.end()); }

void FromVector(const std::vector<double>& v, SArray<double>& k) {
  k.Flush();
  for (double x : v) k.Add(x);
  k.Adjust();
}

} // namespace

bool MbSplineSurface::IsUTouch() const {
  if (uClosed) return true;
  if (uPointCount <= 0) return false;
  const double e = Math3D::paramEpsilon;
  const unsigned last = unsigned(uPointCount - 1);
  for (unsigned i = 0; i < unsigned(vPointCount); ++i) {
    const MbCartPoint3D &a = points[i][0], &b = points[i][last];
    if (std::fabs(a.x - b.x) > e || std::fabs(a.y - b.y) > e || std::fabs(a.z - b.z) > e ||
        std::fabs(weights[i][0] - weights[i][last]) > e)
      return false;
  }
  return true;
}

bool MbSplineSurface::IsVTouch() const {
  if (vClosed) return true;
  if (vPointCount <= 0) return false;
  const double e = Math3D::paramEpsilon;
  const unsigned last = unsigned(vPointCount - 1);
  for (unsigned j = 0; j < unsigned(uPointCount); ++j) {
    const MbCartPoint3D &a = points[0][j], &b = points[last][j];
    if (std::fabs(a.x - b.x) > e || std::fabs(a.y - b.y) > e || std::fabs(a.z - b.z) > e ||
        std::fabs(weights[0][j] - weights[last][j]) > e)
      return false;
  }
  return true;
}

MbSplineSurface* MbSplineSurface::Nurbs(double, double, double, double, bool) {
  return new MbSplineSurface(*this);
}

MbSplineSurface* MbSplineSurface::Nurbs(bool) { return new MbSplineSurface(*this); }

MbCurve3D* MbSplineSurface::CurveU(double v, MbCartPoint* range) { return IsoCurve(true, v, range); }

MbCurve3D* MbSplineSurface::CurveV(double u, MbCartPoint* range) { return IsoCurve(false, u, range); }

void MbSplineSurface::SetUClosed(bool cls) { SetClosedOf(true, cls); }

void MbSplineSurface::SetVClosed(bool cls) { SetClosedOf(false, cls); }

void MbSplineSurface::SetKnots(int order, int count, bool closed, SArray<double>& knots) {
  knots.Flush();
  for (double k : nurbs_alg::DefineKnots(count, order, closed)) knots.Add(k);
}

void MbSplineSurface::SetUDegree(int d) { SetDegreeOf(true, d); }

void MbSplineSurface::SetVDegree(int d) { SetDegreeOf(false, d); }

void MbSplineSurface::ChangeWeight(int row, int column, double w) {
  // An index outside the net is the caller's mistake: it must not reach memory.
  if (row < 0 || column < 0 || row >= vPointCount || column >= uPointCount || !std::isfinite(w)) return;
  weights[unsigned(row)][unsigned(column)] = w;
  Refresh();
}

bool MbSplineSurface::KnotInsertionCoefficients(double& t, const SArray<double>& knots, bool closed,
                                                int order, int times,
                                                SArray<nurbs_alg::InsertionStep>& plan) {
  plan.Flush();
  const int count = int(knots.Count()), deg = order - 1;
  if (order < 2 || order > nurbs_alg::kMaxOrder || deg >= count - order || !std::isfinite(t)) return false;
  const int n = closed ? count - 2 * order + 1 : count - order;
  if (n < 1) return false;
  const double a = knots[unsigned(deg)], b = knots[unsigned(count - order)];
  if (!(b > a)) return false;
  double x = t;
  if (closed) {
    if (x < a || x > b) x -= (b - a) * std::floor((x - a) / (b - a));
    if (x >= b) x = a; // the seam is one point of the period
  }
  x = std::clamp(x, a, b);
  // onto the nearest knot within the tolerance
  double best = Math3D::paramEpsilon;
  for (double k : knots)
    if (std::fabs(k - x) < best && k >= a && k <= b) {
      best = std::fabs(k - x);
      x = k;
    }
  t = x;
  const int r = std::min(times, deg - Multiplicity(knots, order, closed, x));
  std::vector<double> work(knots.begin(), knots.end());
  for (int j = 0; j < r; ++j) {
    nurbs_alg::InsertionStep step;
    if (!nurbs_alg::PlanInsertion(work.data(), int(work.size()), order, n + j, closed, x, step)) return false;
    plan.Add(step);
    nurbs_alg::InsertPlannedKnot(step, order, closed, work);
  }
  return true;
}

void MbSplineSurface::InsertUKnots(double& t, int times) { InsertKnotsIn(true, t, times); }

void MbSplineSurface::InsertVKnots(double& t, int times) { InsertKnotsIn(false, t, times); }

void MbSplineSurface::SetClampedU() { ClampDirection(true); }

void MbSplineSurface::SetClampedV() { ClampDirection(false); }

void MbSplineSurface::OpenKnotsVector(int order, int count, SArray<double>& knots) {
  std::vector<double> k = ToVector(knots), ends;
  if (nurbs_alg::OpenKnotsVector(k, count, order, ends)) FromVector(k, knots);
}

void MbSplineSurface::CloseKnotsVector(int order, int count, SArray<double>& knots, double step) {
  const double c = std::fabs(step);
  // a step within the region spreads nothing: the clamped ends stay runs across the seam
  const std::vector<double> ends(size_t(std::max(order - 1, 0)), c > Math3D::paramRegion ? c : 0.0);
  std::vector<double> k = ToVector(knots);
  if (nurbs_alg::CloseKnotsVector(k, count, order, ends, true)) FromVector(k, knots);
}

bool MbSplineSurface::UnClampedU(bool closed) { return UnClamp(true, closed); }

bool MbSplineSurface::UnClampedV(bool closed) { return UnClamp(false, closed); }

double MbSplineSurface::GetMeanUParam(double ua, double ub) const { return MeanParam(true, ua, ub); }

double MbSplineSurface::GetMeanVParam(double va, double vb) const { return MeanParam(false, va, vb); }

double MbSplineSurface::GetUKoef() const { return Koef(true); }

double MbSplineSurface::GetVKoef() const { return Koef(false); }

double MbSplineSurface::MeanControlDistance(const MbCurve3D* a, const MbCurve3D* b) {
  const auto* na = dynamic_cast<const MbNurbs3D*>(a);
  const auto* nb = dynamic_cast<const MbNurbs3D*>(b);
  if (na == nullptr || nb == nullptr || a->IsA() != gt_Nurbs3D || b->IsA() != gt_Nurbs3D) return 0.0;
  const unsigned m =
      std::min({na->pointList.Count(), nb->pointList.Count(), na->weights.Count(), nb->weights.Count()});
  if (m == 0) return 0.0;
  double sum = 0.0;
  for (unsigned i = 0; i < m; ++i) {
    const MbCartPoint3D &p = na->pointList[i], &q = nb->pointList[i];
    const double dw = na->weights[i] - nb->weights[i];
    sum += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z) +
                     dw * dw);
  }
  return sum / m;
}

MbMatrix MbSplineSurface::SetLimitParam(double ua, double ub, double va, double vb) {
  MbMatrix m;
  if (uDegree <= 0) return m;
  bool changed = false;
  const double r = Math3D::paramRegion;
  auto map = [&](SArray<double>& k, double lo, double hi, double a, double b, int axis) {
    if (!(b - a > r) || !(std::fabs(a - lo) > r || std::fabs(b - hi) > r)) return;
    const double s = (b - a) / (hi - lo);
    for (double& x : k) x = a + (x - lo) * s;
    m.el[axis][axis] = s;
    m.el[2][axis] = a - lo * s;
    changed = true;
  };
  map(uKnots, GetUMin(), GetUMax(), ua, ub, 0);
  map(vKnots, GetVMin(), GetVMax(), va, vb, 1);
  if (changed) Refresh();
  return m;
}

int MbSplineSurface::BreakUSurface(double, double, int) { return 0; }

int MbSplineSurface::BreakVSurface(double, double, int) { return 0; }

int MbSplineSurface::DecomposeUSurface() { return 0; }

int MbSplineSurface::DecomposeVSurface() { return 0; }

int MbSplineSurface::RemoveUKnot(int, int, double) { return 0; }

int MbSplineSurface::RemoveVKnot(int, int, double) { return 0; }

int MbSplineSurface::RaiseUDegree(int, double) { return 0; }

int MbSplineSurface::RaiseVDegree(int, double) { return 0; }

int MbSplineSurface::ReductionUDegree(int, double) { return 0; }

int MbSplineSurface::ReductionVDegree(int, double) { return 0; }

void MbSplineSurface::RemoveAllUKnots(double) {}

void MbSplineSurface::RemoveAllVKnots(double) {}

void MbSplineSurface::InsertKnotsIn(bool uDirection, double& t, int times) {
  if (uDegree <= 0 || times <= 0) return;
  SArray<double>& knots = uDirection ? uKnots : vKnots;
  const int order = uDirection ? uDegree : vDegree;
  const bool closed = uDirection ? uClosed : vClosed;
  SArray<nurbs_alg::InsertionStep> plan;
  double x = t;
  if (!KnotInsertionCoefficients(x, knots, closed, order, times, plan)) return;
  t = x;
  const int r = int(plan.Count());
  if (r == 0) return;
  const int rows = vPointCount, cols = uPointCount;
  const int n = uDirection ? cols : rows, lines = uDirection ? rows : cols;
  const int newCols = uDirection ? cols + r : cols, newRows = uDirection ? rows : rows + r;
  std::vector<Hom<3>> net(size_t(newRows) * size_t(newCols));
  std::vector<Hom<3>> a(size_t(n + r)), b(size_t(n + r));
  for (int l = 0; l < lines; ++l) {
    const Line in = LineOf(uDirection, l, cols), out = LineOf(uDirection, l, newCols);
    for (int i = 0; i < n; ++i) a[size_t(i)] = weighted[unsigned(in.first + size_t(i) * in.stride)];
    for (int j = 0; j < r; ++j) {
      nurbs_alg::ApplyInsertion<3>(plan[unsigned(j)], order, n + j, closed, a.data(), 1, b.data(), 1);
      std::swap(a, b);
    }
    for (int i = 0; i < n + r; ++i) net[out.first + size_t(i) * out.stride] = a[size_t(i)];
  }
  std::vector<double> k(knots.begin(), knots.end());
  for (int j = 0; j < r; ++j) nurbs_alg::InsertPlannedKnot(plan[unsigned(j)], order, closed, k);
  knots.Flush();
  for (double v : k) knots.Add(v);
  knots.Adjust();
  points.SetSize(unsigned(newRows), unsigned(newCols));
  weights.SetSize(unsigned(newRows), unsigned(newCols));
  for (unsigned i = 0; i < unsigned(newRows); ++i)
    for (unsigned j = 0; j < unsigned(newCols); ++j) {
      const Hom<3>& h = net[size_t(i) * size_t(newCols) + j];
      points[i][j] = nurbs_alg::PointOf<MbCartPoint3D>(h);
      weights[i][j] = h.W();
    }
  uPointCount = newCols;
  vPointCount = newRows;
  Refresh();
}

void MbSplineSurface::ClampDirection(bool uDirection) {
  if (uDegree <= 0 || (uDirection ? uClosed : vClosed)) return;
  SArray<double>& k = uDirection ? uKnots : vKnots;
  const int order = uDirection ? uDegree : vDegree, deg = order - 1;
  auto removeLine = [&](bool first) {
    if (uDirection) {
      const unsigned c = first ? 0u : unsigned(uPointCount - 1);
      points.RemoveColumn(c);
      weights.RemoveColumn(c);
      --uPointCount;
    } else {
      const unsigned r = first ? 0u : unsigned(vPointCount - 1);
      points.RemoveRow(r);
      weights.RemoveRow(r);
      --vPointCount;
    }
    k.RemoveInd(first ? 0u : k.Count() - 1);
  };
  // Start: the range start gets order copies; the lines before it no longer reach the range.
  double a = k[unsigned(deg)];
  int i = deg - 1;
  while (i >= 0 && k[unsigned(i)] == a) --i;
  if (deg - i < order) {
    InsertKnotsIn(uDirection, a, deg);
    for (int m = 0; m < i; ++m) removeLine(true);
    k[0] = a;
    Refresh(); // the weighted net follows the lines left
  }
  // End: the same after the last copy of the range end.
  const double e = k[k.Count() - unsigned(order)];
  int last = int(k.Count()) - order;
  while (last + 1 < int(k.Count()) && k[unsigned(last + 1)] == e) ++last;
  if (last + 1 < int(k.Count())) {
    double x = e;
    InsertKnotsIn(uDirection, x, deg);
    int runEnd = int(k.Count()) - 1;
    while (runEnd >= 0 && k[unsigned(runEnd)] != e) --runEnd;
    const int after = int(k.Count()) - 1 - runEnd; // knots after the run of e
    for (int m = 0; m + 1 < after; ++m) removeLine(false);
    k[k.Count() - 1] = e;
  }
  k.Adjust();
  Refresh();
}

void MbSplineSurface::SetDegreeOf(bool uDirection, int d) {
  if (uDegree <= 0) return;
  int& order = uDirection ? uDegree : vDegree;
  const int n = uDirection ? uPointCount : vPointCount;
  if (d > 1 && n >= d && d <= nurbs_alg::kMaxOrder) order = d;
  SetKnots(order, n, uDirection ? uClosed : vClosed, uDirection ? uKnots : vKnots);
  CatchMemory();
  Refresh();
}

void MbSplineSurface::SetClosedOf(bool uDirection, bool cls) {
  bool& flag = uDirection ? uClosed : vClosed;
  if (uDegree <= 0 || flag == cls) return;
  SArray<double>& k = uDirection ? uKnots : vKnots;
  const int order = uDirection ? uDegree : vDegree, n = uDirection ? uPointCount : vPointCount;
  const unsigned before = k.Count();
  if (cls) {
    // the step across the closing gap: the end iso-curves' distance in parameter length
    const double step = Koef(uDirection) * MeanParam(uDirection, k[unsigned(order - 1)], k[unsigned(n)]);
    CloseKnotsVector(order, n, k, step);
  } else {
    OpenKnotsVector(order, n, k);
  }
  // A vector the other form cannot take stays as it was, and so does the flag.
  if (k.Count() == before) return;
  flag = cls;
  Refresh();
}

bool MbSplineSurface::UnClamp(bool u, bool closed) {
  bool& flag = u ? uClosed : vClosed;
  if (uDegree <= 0 || closed == flag) return false;
  SArray<double>& k = u ? uKnots : vKnots;
  const int order = u ? uDegree : vDegree, p = order - 1;
  int& n = u ? uPointCount : vPointCount;
  auto appendCopy = [&](unsigned from) {
    AppendLineCopy(points, u, from);
    AppendLineCopy(weights, u, from);
    ++n;
  };
  auto removeLast = [&]() {
    RemoveLastLine(points, u);
    RemoveLastLine(weights, u);
    --n;
  };
  if (!closed) {
    if (int(k.Count()) != n + 2 * order - 1) return false;
    flag = false;
    const int c = int(k.Count()) - order;
    const double E = k[unsigned(c)];
    bool clampStart = u; // the v twin clamps the start only after appending the wrap
    if (k[unsigned(c - p)] == E) {
      k.SetCount(unsigned(c + 1));
    } else if (k[unsigned(c + 1 - p)] == E) {
      k.SetCount(unsigned(c + 2));
      k[k.Count() - 1] = E;
      appendCopy(0);
    } else {
      // The wrap appended and the ends clamped by insertion: the curve's periodic-to-clamped step on
      // every line, planned from the knots alone, so that every line gets the same knots.
      const int rows = vPointCount, cols = uPointCount, lines = u ? rows : cols;
      std::vector<nurbs_alg::Rep<3>> reps(static_cast<size_t>(lines));
      for (int l = 0; l < lines; ++l) {
        nurbs_alg::Rep<3>& r = reps[size_t(l)];
        r.order = order;
        r.periodic = true;
        r.knots = ToVector(k);
        const Line in = LineOf(u, l, cols);
        for (int i = 0; i < n; ++i) r.cp.push_back(weighted[unsigned(in.first + size_t(i) * in.stride)]);
        if (!nurbs_alg::PeriodicToClamped(r) || r.knots != reps[0].knots || r.N() != reps[0].N()) {
          flag = true;
          return false;
        }
      }
      const int m = reps.empty() ? n : reps[0].N();
      const unsigned newRows = unsigned(u ? rows : m), newCols = unsigned(u ? m : cols);
      points.SetSize(newRows, newCols);
      weights.SetSize(newRows, newCols);
      for (int l = 0; l < lines; ++l)
        for (int i = 0; i < m; ++i) {
          const Hom<3>& h = reps[size_t(l)].cp[size_t(i)];
          const unsigned row = unsigned(u ? l : i), col = unsigned(u ? i : l);
          points[row][col] = nurbs_alg::PointOf<MbCartPoint3D>(h);
          weights[row][col] = h.W();
        }
      n = m;
      FromVector(reps.empty() ? ToVector(k) : reps[0].knots, k);
      clampStart = false; // clamped at both ends already
    }
    // The start clamped. In a vector whose start knots are the periodic copies of its end this
    // moves no point: after a run of p or more copies of the end those copies are the range start
    // already.
    if (clampStart)
      for (int i = 0; i < p; ++i) k[unsigned(i)] = k[unsigned(p)];
    k.Adjust();
    Refresh();
    return true;
  }
  if (!(u ? IsUTouch() : IsVTouch())) return false;
  flag = true;
  k.RemoveInd(k.Count() - 1);
  const double T = k[k.Count() - 1] - k[unsigned(p)];
  for (int i = 0; i < p; ++i) k.Add(k[unsigned(order + i)] + T);
  removeLast();
  for (int l = 0; l < p; ++l) k[unsigned(l)] = k[unsigned(l + n)] - T;
  k.Adjust();
  Refresh();
  return true;
}

double MbSplineSurface::MeanParam(bool uDirection, double a, double b) const {
  // u parameters give the iso-curves along v, and the other way round
  std::unique_ptr<MbCurve3D> ca(IsoCurve(!uDirection, a, nullptr)), cb(IsoCurve(!uDirection, b, nullptr));
  return MeanControlDistance(ca.get(), cb.get());
}

double MbSplineSurface::Koef(bool uDirection) const {
  const SArray<double>& k = uDirection ? uKnots : vKnots;
  const int order = uDirection ? uDegree : vDegree, count = int(k.Count());
  if (order <= 0) return 0.0;
  double total = 0.0, sum = 0.0;
  int j = 0;
  for (int i = order; i <= count - order && j < 2; ++i) {
    total += MeanParam(uDirection, k[unsigned(i - 1)], k[unsigned(i)]);
    sum += std::fabs(k[unsigned(i)] - k[unsigned(i - 1)]);
    if (total > Math3D::lengthEpsilon) ++j;
  }
  return j > 0 ? sum / total : 0.0;
}

MbCurve3D* MbSplineSurface::IsoCurve(bool alongU, double t, MbCartPoint* range) const {
  if (uDegree <= 0 || !std::isfinite(t)) return nullptr;
  // Inserting t across (v for a curve along u) to multiplicity order - 1 makes the line there the
  // curve's control polygon. Each point of that line comes from the few points around it in its
  // line across, so only those are combined (as InsertKnotsIn would combine them, to the same bits):
  // the work is linear in the size of the net.
  const bool across = !alongU; // the direction of the insertion: u when the curve runs along v
  const int order = across ? uDegree : vDegree;
  const bool closed = across ? uClosed : vClosed;
  const SArray<double>& knots = across ? uKnots : vKnots;
  SArray<nurbs_alg::InsertionStep> plan;
  std::vector<double> k(knots.begin(), knots.end());
  double x = t;
  if (order > 0 && KnotInsertionCoefficients(x, knots, closed, order, order, plan)) {
    t = x;
    for (const nurbs_alg::InsertionStep& step : plan) nurbs_alg::InsertPlannedKnot(step, order, closed, k);
  } else {
    plan.Flush();
  }
  const int r = int(plan.Count());
  const int n = (across ? uPointCount : vPointCount) + r;
  int last = int(std::upper_bound(k.begin(), k.end(), t) - k.begin()) - 1;
  last = std::clamp(last, 0, int(k.size()) - 1);
  int s = 0;
  for (double v : k)
    if (v == t) ++s;
  int line = last - s;
  if (line < 0) line = 0;
  while (line >= n) line -= n;
  nurbs_alg::PlannedPoint<3> rule;
  if (r > 0 && !rule.Init(plan.GetAddr(), r, order, n - r, closed, line)) return nullptr;
  SArray<MbCartPoint3D> pts;
  SArray<double> wts;
  const int count = alongU ? uPointCount : vPointCount;
  for (int i = 0; i < count; ++i) {
    if (r == 0) {
      const unsigned row = unsigned(alongU ? line : i), col = unsigned(alongU ? i : line);
      pts.Add(points[row][col]);
      wts.Add(weights[row][col]);
      continue;
    }
    // the line across through the curve's pole i: a column for a curve along u, a row along v
    auto at = [&](int j) {
      const unsigned row = unsigned(alongU ? j : i), col = unsigned(alongU ? i : j);
      return nurbs_alg::ToHom(points[row][col], weights[row][col]);
    };
    const nurbs_alg::Hom<3> h = rule.Of(at);
    pts.Add(nurbs_alg::PointOf<MbCartPoint3D>(h));
    wts.Add(h.W());
  }
  MbNurbs3D* curve = new MbNurbs3D();
  if (!curve->Init(alongU ? uDegree : vDegree, alongU ? uClosed : vClosed, pts, wts, alongU ? uKnots : vKnots,
                   ncf_FreeForm)) {
    delete curve;
    return nullptr;
  }
  if (range == nullptr) return curve;
  MbCurve3D* piece = curve->Trimmed(range->x, range->y, 1);
  delete curve;
  return piece;
}
