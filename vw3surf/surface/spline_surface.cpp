// The spline surface: the model, its construction, likeness, transforms, poles and the record.
// Evaluation is in spline_surface_eval.cpp.
#include "vw3surf/surface/spline_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/numeric/thresholds.h"
#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3surf/surface/spline_surface_data.h"

namespace {

// The first stream version whose records carry the four pole flags.
constexpr int32_t kPoleFlagsVersion = 0x05900023;
// Cap of the pole tolerance, whatever the size of the net.
constexpr double kPoleToleranceMax = 0.01;
// The smallest closed net.
constexpr int kClosedPointsMin = 3;

// Knot count of a direction of order p with n control points.
int64_t KnotCountFor(int p, int n, bool closed) {
  // Order 4 with 5 points needs 9 knots when open and 12 when closed. The sum is formed in 64 bits
  // so that a large point count cannot overflow it.
  return closed ? int64_t(n) + 2 * int64_t(p) - 1 : int64_t(n) + p;
}

// Invariants of one direction: the order, the point count, the knots (count, finite, ascending,
// a range of positive length).
bool DirectionValid(int p, int n, bool closed, const SArray<double>& knots) {
  // The order of these tests matters: the order and the knot count must hold before the last line
  // may index the range ends.
  if (p < 2 || p > nurbs_alg::kMaxOrder) return false;
  if (n < (closed ? kClosedPointsMin : p)) return false;
  if (int64_t(knots.Count()) != KnotCountFor(p, n, closed)) return false;
  const unsigned count = knots.Count();
  for (unsigned i = 0; i < count; ++i) {
    if (!std::isfinite(knots[i])) return false;
    if (i > 0 && knots[i] < knots[i - 1]) return false;
  }
  // For order 4 and 12 knots of a closed direction this compares knots 3 and 8, the two ends of
  // the range. Repeated knots are allowed elsewhere, but these two must differ.
  return knots[unsigned(p - 1)] < knots[count - unsigned(p)];
}

// The weights have the shape of the net and are finite.
bool WeightsValid(const Array2<double>& w, const Array2<MbCartPoint3D>& net) {
  if (w.RowCount() != net.RowCount() || w.ColumnCount() != net.ColumnCount()) return false;
  for (unsigned i = 0; i < w.RowCount(); ++i)
    for (unsigned j = 0; j < w.ColumnCount(); ++j)
      if (!std::isfinite(w[i][j])) return false;
  return true;
}

bool NetFinite(const Array2<MbCartPoint3D>& net) {
  for (unsigned i = 0; i < net.RowCount(); ++i)
    for (unsigned j = 0; j < net.ColumnCount(); ++j)
      if (!detail::IsFinite(net[i][j])) return false;
  return true;
}

// Whether every control point, weight and knot is within the magnitude a read surface may have:
// beyond it its evaluation and every walk over it would overflow.
bool WithinStoredMagnitude(const Array2<MbCartPoint3D>& net, const Array2<double>& w,
                           const SArray<double>& uk, const SArray<double>& vk) {
  for (unsigned i = 0; i < net.RowCount(); ++i)
    for (unsigned j = 0; j < net.ColumnCount(); ++j) {
      const MbCartPoint3D& p = net[i][j];
      if (!detail::WithinStoredMagnitude(p.x) || !detail::WithinStoredMagnitude(p.y) ||
          !detail::WithinStoredMagnitude(p.z))
        return false;
    }
  for (unsigned i = 0; i < w.RowCount(); ++i)
    for (unsigned j = 0; j < w.ColumnCount(); ++j)
      if (!detail::WithinStoredMagnitude(w[i][j])) return false;
  for (double k : uk)
    if (!detail::WithinStoredMagnitude(k)) return false;
  for (double k : vk)
    if (!detail::WithinStoredMagnitude(k)) return false;
  return true;
}

// The invariants of a valid surface on these arrays but the finiteness of the net and the weights:
// u first (the columns), then v (the rows), then the shape of the weights.
bool ShapeValid(int uDeg, int vDeg, bool uCls, bool vCls, const Array2<MbCartPoint3D>& net,
                const Array2<double>& w, const SArray<double>& uk, const SArray<double>& vk) {
  // The counts are cast to int below, so larger ones are refused before the cast could change
  // their value.
  if (net.ColumnCount() > unsigned(std::numeric_limits<int>::max()) ||
      net.RowCount() > unsigned(std::numeric_limits<int>::max()))
    return false;
  // The columns run along u and the rows along v, so the column count goes with the u knots and
  // the row count with the v knots.
  return DirectionValid(uDeg, int(net.ColumnCount()), uCls, uk) &&
         DirectionValid(vDeg, int(net.RowCount()), vCls, vk) && w.RowCount() == net.RowCount() &&
         w.ColumnCount() == net.ColumnCount();
}

// Every invariant of a valid surface on these arrays.
bool ArraysValid(int uDeg, int vDeg, bool uCls, bool vCls, const Array2<MbCartPoint3D>& net,
                 const Array2<double>& w, const SArray<double>& uk, const SArray<double>& vk) {
  // The shape is tested first, so the walks over every weight and point run only on arrays that
  // already fit together.
  return ShapeValid(uDeg, vDeg, uCls, vCls, net, w, uk, vk) && WeightsValid(w, net) && NetFinite(net);
}

// The comparison is strict and gives false when either value is NaN, so such values never count as
// equal.
bool Near(double a, double b) { return std::fabs(a - b) < Math3D::paramEpsilon; }

bool KnotsNear(const SArray<double>& a, const SArray<double>& b) {
  if (a.Count() != b.Count()) return false;
  for (unsigned i = 0; i < a.Count(); ++i)
    if (!Near(a[i], b[i])) return false;
  return true;
}

// Reads count doubles into a (emptied first): false when the count is negative or beyond the bytes
// left, or a value is not finite.
bool ReadDoubles(reader& in, int32_t count, SArray<double>& a) {
  a.Flush();
  if (count < 0) return false;
  if (count == 0) return true;
  // The count comes from the stream, so it is checked against the bytes left before any memory is
  // sized by it.
  if (!in.CheckCount(uint64_t(count), sizeof(double))) return false;
  // Sized at once (the count is bounded by the bytes left), then filled in place.
  a.SetCount(unsigned(count));
  // A value that is not finite does not stop the loop: the whole run is consumed, so the next
  // field is still read from its own place.
  bool finite = true;
  for (double& d : a) {
    in >> d;
    finite = finite && std::isfinite(d);
  }
  return finite;
}

// Whether every coordinate of p and q differs by at most tol.
bool Within(const MbCartPoint3D& p, const MbCartPoint3D& q, double tol) {
  // The tolerance applies per coordinate, not to the distance, and a NaN coordinate makes the
  // result false.
  return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol && std::fabs(p.z - q.z) <= tol;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbSplineSurface::MbSplineSurface()
    : MbPolySurface(Array2<MbCartPoint3D>(), false, false), uDegree(0), vDegree(0), uKnots(0, 4),
      vKnots(0, 4), weights(), data(nullptr), weighted(), polynomial(true), uSpan(nurbs_alg::kNoSpan),
      vSpan(nurbs_alg::kNoSpan), uGuess(0.0), vGuess(0.0), cacheLevel(0), cacheWeight{} {}

// Starts from the empty surface and fills it only after the arguments pass, so a refused call
// leaves the state of the default constructor.
MbSplineSurface::MbSplineSurface(int uDeg, int vDeg, bool uCls, bool vCls, const Array2<MbCartPoint3D>& net,
                                 const Array2<double>& wts, const SArray<double>& uKts,
                                 const SArray<double>& vKts)
    : MbSplineSurface() {
  if (!ArraysValid(uDeg, vDeg, uCls, vCls, net, wts, uKts, vKts)) return;
  uClosed = uCls;
  vClosed = vCls;
  points = net;
  uPointCount = int(net.ColumnCount());
  vPointCount = int(net.RowCount());
  uDegree = uDeg;
  vDegree = vDeg;
  uKnots = uKts;
  uKnots.Adjust();
  vKnots = vKts;
  vKnots.Adjust();
  weights = wts;
  // The orders and point counts must be set by now: CatchMemory sizes the work block from them,
  // and PrepareNet reads them to form the weighted net. CatchMemory goes first because it frees
  // the reciprocal tables that PrepareNet fills.
  CatchMemory();
  PrepareNet();
  SetClampedU();
  SetClampedV();
}

// Copies the defining data and clones the pole record. The weighted net, the reciprocals and the
// work block are not copied but formed again in the body.
MbSplineSurface::MbSplineSurface(const MbSplineSurface& other)
    : MbPolySurface(other), uDegree(other.uDegree), vDegree(other.vDegree), uKnots(other.uKnots),
      vKnots(other.vKnots), weights(other.weights),
      data(other.data != nullptr ? new MbSplineSurfaceData(*other.data) : nullptr), weighted(),
      polynomial(true), uSpan(nurbs_alg::kNoSpan), vSpan(nurbs_alg::kNoSpan), uGuess(0.0), vGuess(0.0),
      cacheLevel(0), cacheWeight{} {
  CatchMemory();
  // Inside a constructor this virtual call runs the version of this class, which rebuilds the
  // weighted net through PrepareNet.
  Refresh();
}

MbSplineSurface::MbSplineSurface(TapeInit tag)
    : MbPolySurface(tag), uDegree(0), vDegree(0), uKnots(0, 4), vKnots(0, 4), weights(), data(nullptr),
      weighted(), polynomial(true), uSpan(nurbs_alg::kNoSpan), vSpan(nurbs_alg::kNoSpan), uGuess(0.0),
      vGuess(0.0), cacheLevel(0), cacheWeight{} {}

MbSplineSurface::~MbSplineSurface() {
  FreeMemory();
  // The record belongs to this object alone, since copying clones it and does not share the
  // pointer.
  delete data;
}

bool MbSplineSurface::Init(int uDeg, int vDeg, bool uCls, bool vCls) {
  // The test runs on the arrays already held, usually filled through FillPoints, FillWeights and
  // the two knot accessors.
  const bool ok = Valid(uDeg, vDeg, uCls, vCls);
  if (ok) {
    uClosed = uCls;
    vClosed = vCls;
    uPointCount = int(points.ColumnCount());
    vPointCount = int(points.RowCount());
    uDegree = uDeg;
    vDegree = vDeg;
    uKnots.Adjust();
    vKnots.Adjust();
    CatchMemory();
  } else {
    Clear();
  }
  // The pole kinds were settled for an earlier net, so success drops them as well; ChkPole decides
  // them anew when next asked.
  delete data;
  data = nullptr;
  Refresh();
  // Clamping edits a complete surface, so it waits until the orders are set and Refresh has formed
  // the derived arrays.
  if (ok) {
    SetClampedU();
    SetClampedV();
  }
  return ok;
}

void MbSplineSurface::Init(const MbSplineSurface& other) {
  // Without this test a copy onto itself would delete its own record below and then read from it.
  if (&other == this) return;
  MbPolySurface::operator=(other);
  uDegree = other.uDegree;
  vDegree = other.vDegree;
  uKnots = other.uKnots;
  vKnots = other.vKnots;
  weights = other.weights;
  delete data;
  data = other.data != nullptr ? new MbSplineSurfaceData(*other.data) : nullptr;
  CatchMemory();
  Refresh();
}

// Works in two stages. The counts are checked and the knots expanded into local vectors, with the
// surface untouched; then the surface is cleared, filled with the vertices and tested by
// ArraysValid. The periodic case rewrites the net size and the knots in between.
bool MbSplineSurface::InitParasolid(bool uPeriodic, bool vPeriodic, bool rational, int uOrder, int vOrder,
                                    int uCount, int vCount, double* vertices, int vertexValues, int* uMults,
                                    int uMultCount, int* vMults, int vMultCount, double* uValues,
                                    int uValueCount, double* vValues, int vValueCount, double scale) {
  // Refusals that change nothing: what the arrays and counts cannot hold.
  if (vertices == nullptr || uMults == nullptr || vMults == nullptr || uValues == nullptr ||
      vValues == nullptr)
    return false;
  if (uOrder < 2 || vOrder < 2 || uOrder > nurbs_alg::kMaxOrder || vOrder > nurbs_alg::kMaxOrder)
    return false;
  if (uCount < uOrder || vCount < vOrder || vertexValues < 0) return false;
  if (uMultCount != uValueCount || uMultCount < 2 || vMultCount != vValueCount || vMultCount < 2)
    return false;
  const int per = rational ? 4 : 3;
  // The product is taken in 64 bits because two valid int counts can exceed an int. A rational net
  // of 5 by 4 vertices must come with exactly 80 values.
  const int64_t vertexCount = int64_t(uCount) * int64_t(vCount);
  if (vertexValues % per != 0 || int64_t(vertexValues / per) != vertexCount) return false;
  // The expansion goes into locals so that a refusal up to this stage leaves the knots of the
  // surface alone.
  SArray<double> uk(0, 4), vk(0, 4);
  const int uTop = ParasolidInitKnots(uOrder, uMults, uValues, uValueCount, uk);
  // The returned top must agree with the vertex count: order 4 with 5 vertices needs a top of 8,
  // since 8 - 3 = 5.
  if (uTop < 0 || uTop - (uOrder - 1) != uCount) return false;
  const int vTop = ParasolidInitKnots(vOrder, vMults, vValues, vValueCount, vk);
  if (vTop < 0 || vTop - (vOrder - 1) != vCount) return false;

  // From here a failure leaves the surface empty, as Init(int, int, bool, bool) leaves it.
  // Net size of a direction: a periodic one drops its repeated vertices and takes back the knots
  // equal to the range start that stand before it, with as many knots appended past the end.
  auto netSize = [](bool periodic, int order, int count, int top, SArray<double>& k) {
    if (!periodic) return count;
    // Take order 4, 5 vertices and knots 0 0 0 0 1 2 2 2 2. The size starts at 2, three knots
    // before the range start equal it, and the range end is 2. The values 3, 4 and 4 are appended
    // and the size becomes 5, which matches the 12 knots a closed direction needs.
    int size = count - (order - 1);
    int j = 0;
    while (j < order - 1 && k[unsigned(order - 2 - j)] == k[unsigned(order - 1)]) ++j;
    if (j > 0) {
      const double e = k[unsigned(top - (order - 1))];
      for (int i = 1; i <= j; ++i) k.Add(e + (k[unsigned(2 * order - 2 - j + i)] - k[unsigned(order - 1)]));
      size += j;
    }
    return size;
  };
  const int uSize = netSize(uPeriodic, uOrder, uCount, uTop, uk);
  const int vSize = netSize(vPeriodic, vOrder, vCount, vTop, vk);
  // The caller's arrays have been reduced to sizes and local knots by now, so the old content can
  // go; from here on every exit passes through Refresh.
  Clear();
  delete data;
  data = nullptr;
  bool ok = uSize > 0 && vSize > 0;
  if (ok) {
    points.SetSize(unsigned(vSize), unsigned(uSize));
    weights.SetSize(unsigned(vSize), unsigned(uSize));
    // The size in a direction is at most its vertex count, because a periodic one takes back no
    // more than the order - 1 vertices it dropped. The reads therefore stay within the input.
    for (int iu = 0; iu < uSize && ok; ++iu)
      for (int iv = 0; iv < vSize && ok; ++iv) {
        // The stride is vCount and not vSize, as vertices dropped from a periodic direction still
        // occupy the input. With vCount 4 and 3 values per vertex, iu = 2 and iv = 1 start at
        // value 27.
        const double* x = vertices + (int64_t(iu) * vCount + iv) * per;
        double w = 1.0;
        if (rational) {
          w = x[3];
          // The weight is tested before it divides the coordinates. A failure leaves the inner
          // loop here and the outer one through its condition.
          ok = std::isfinite(w) && w >= Math3D::determinantMin;
          if (!ok) break;
        }
        // A rational vertex arrives multiplied by its weight, while points holds plain
        // coordinates: an input x of 4 with weight 2 and scale 1 is stored as 2. PrepareNet
        // multiplies the weight in again for the weighted net.
        points[unsigned(iv)][iu] = MbCartPoint3D(scale * x[0] / w, scale * x[1] / w, scale * x[2] / w);
        weights[unsigned(iv)][iu] = w;
      }
  }
  if (ok) {
    uKnots = uk;
    vKnots = vk;
    // The members are tested while the orders are still 0, so the surface counts as empty until
    // everything has passed.
    ok = ArraysValid(uOrder, vOrder, uPeriodic, vPeriodic, points, weights, uKnots, vKnots);
  }
  if (ok) {
    uClosed = uPeriodic;
    vClosed = vPeriodic;
    uPointCount = uSize;
    vPointCount = vSize;
    uDegree = uOrder;
    vDegree = vOrder;
    uKnots.Adjust();
    vKnots.Adjust();
    CatchMemory();
  } else {
    Clear();
  }
  Refresh();
  return ok;
}

// Releases the storage itself, not just the contents. The remembered spans are reset with it, so
// that none refers to tables that are gone.
void MbSplineSurface::FreeMemory() {
  uRecip.SetMaxCount(0, true);
  vRecip.SetMaxCount(0, true);
  work.SetMaxCount(0, true);
  uSpan = vSpan = nurbs_alg::kNoSpan;
}

void MbSplineSurface::CatchMemory() {
  // This also empties the reciprocal tables, which are not refilled here; a caller must go on to
  // PrepareNet, directly or through Refresh, before evaluating.
  FreeMemory();
  if (uDegree <= 0 || vDegree <= 0) return;
  const unsigned pu = unsigned(uDegree), pv = unsigned(vDegree);
  constexpr unsigned hom = sizeof(nurbs_alg::Hom<3>) / sizeof(double);
  static_assert(sizeof(nurbs_alg::Hom<3>) % sizeof(double) == 0 &&
                    alignof(nurbs_alg::Hom<3>) == alignof(double),
                "the row sums share the work block of doubles");
  // The terms follow the slices cut by WorkParts, so the two must change together. With both
  // orders 4 and four doubles per homogeneous point the block holds 16 + 16 + 16 + 16 + 8 + 64 =
  // 136 doubles.
  work.SetCount(4 * pu + 4 * pv + pu * pu + pv * pv + 2 * std::max(pu, pv) + hom * 4 * pv);
  uGuess = vGuess = 0.0;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbSplineSurface::IsA() const { return gt_SplineSurface; }

MbSplineSurface* MbSplineSurface::Duplicate() const { return new MbSplineSurface(*this); }

bool MbSplineSurface::IsSame(const GeometricItem& other) const {
  // Equal type codes are what makes the cast on the next line valid.
  if (other.IsA() != IsA()) return false;
  const MbSplineSurface& s = static_cast<const MbSplineSurface&>(other);
  // Equal sizes are settled before the loops, which index both nets with the counts of this one.
  if (s.uClosed != uClosed || s.vClosed != vClosed || s.uPointCount != uPointCount ||
      s.vPointCount != vPointCount || s.uDegree != uDegree || s.vDegree != vDegree)
    return false;
  for (int i = 0; i < vPointCount; ++i)
    for (int j = 0; j < uPointCount; ++j) {
      if (!(points[unsigned(i)][j] == s.points[unsigned(i)][j])) return false;
      if (!Near(weights[unsigned(i)][j], s.weights[unsigned(i)][j])) return false;
    }
  return KnotsNear(uKnots, s.uKnots) && KnotsNear(vKnots, s.vKnots);
}

bool MbSplineSurface::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbSplineSurface&>(other));
  return true;
}

void MbSplineSurface::Transform(const MbMatrix3D& matrix) {
  MbPolySurface::Transform(matrix);
  // The base class changes the points, but the weighted net derived from them would still describe
  // the old position.
  Refresh();
}

void MbSplineSurface::Move(const MbVector3D& shift) {
  // Taken now because Refresh, needed for the weighted net, empties the box.
  const MbCube box = gabarit;
  MbPolySurface::Move(shift);
  Refresh();
  gabarit = box; // Move keeps a filled box, shifted by the base
  detail::MoveGabarit(gabarit, shift);
}

void MbSplineSurface::Rotate(const MbAxis3D& axis, double angle) {
  MbPolySurface::Rotate(axis, angle);
  Refresh();
}

// Needed after any change to points, weights or knots, because the weighted net, the reciprocal
// tables and the cached terms are all derived from them. On the empty surface PrepareNet only
// releases its array.
void MbSplineSurface::Refresh() {
  MbSurface::Refresh();
  ClearCache();
  cacheLevel = 0;
  PrepareNet();
  DropNets(); // the parameter nets follow the shape, the pole kinds stay
}

// ---- the operations every surface adds ------------------------------------------------------

bool MbSplineSurface::Scale(double sx, double sy, double sz, double&, double&) {
  for (int i = 0; i < vPointCount; ++i)
    for (int j = 0; j < uPointCount; ++j) {
      MbCartPoint3D& p = points[unsigned(i)][j];
      p.x *= sx;
      p.y *= sy;
      p.z *= sz;
    }
  for (MbCartPoint3D& c : cache) {
    c.x *= sx;
    c.y *= sy;
    c.z *= sz;
  }
  quotientsFormed = 0; // formed again from the scaled terms
  // The entries already carry the weight, so the coordinates take the same factors and the weight
  // itself stays. A point with x = 1 and weight 2 is held as 2 and becomes 6 for sx = 3.
  // PrepareNet is therefore not needed.
  for (nurbs_alg::Hom<3>& h : weighted) {
    h.c[0] *= sx;
    h.c[1] *= sy;
    h.c[2] *= sz;
  }
  gabarit.SetEmpty();
  DropNets(); // a scale changes the turns of the iso-curves
  return false;
}

// The range starts at the last of the first order knots: index 3 for order 4. An order of 0 marks
// the empty surface, whose knot array must not be indexed.
double MbSplineSurface::GetUMin() const { return uDegree > 0 ? uKnots[unsigned(uDegree - 1)] : 0.0; }

double MbSplineSurface::GetVMin() const { return vDegree > 0 ? vKnots[unsigned(vDegree - 1)] : 0.0; }

// Counting from the end serves both forms. For order 4 it gives index 5 of the 9 knots of an open
// direction with 5 points, and index 8 of the 12 knots of a closed one.
double MbSplineSurface::GetUMax() const {
  return uDegree > 0 ? uKnots[uKnots.Count() - unsigned(uDegree)] : 0.0;
}

double MbSplineSurface::GetVMax() const {
  return vDegree > 0 ? vKnots[vKnots.Count() - unsigned(vDegree)] : 0.0;
}

bool MbSplineSurface::IsUClosed() const { return uClosed; }

bool MbSplineSurface::IsVClosed() const { return vClosed; }

bool MbSplineSurface::GetBreakInfoU(MbBreakInfo&) const { return false; }

bool MbSplineSurface::GetBreakInfoV(MbBreakInfo&) const { return false; }

// ChkPole must come first: when it returns true the record exists, and when it returns false data
// may still be null.
bool MbSplineSurface::GetPoleUMin() const { return ChkPole() && data->poleKind[0] == 'D'; }

bool MbSplineSurface::GetPoleUMax() const { return ChkPole() && data->poleKind[1] == 'D'; }

bool MbSplineSurface::GetPoleVMin() const { return ChkPole() && data->poleKind[2] == 'D'; }

bool MbSplineSurface::GetPoleVMax() const { return ChkPole() && data->poleKind[3] == 'D'; }

bool MbSplineSurface::IsPole(double u, double v) const {
  // Each test has only an inner bound, so a parameter beyond a pole side counts as being at the
  // pole too.
  const double r = Math3D::paramRegion;
  return (GetPoleUMin() && u <= GetUMin() + r) || (GetPoleUMax() && u >= GetUMax() - r) ||
         (GetPoleVMin() && v <= GetVMin() + r) || (GetPoleVMax() && v >= GetVMax() - r);
}

// ---- the operations of the net --------------------------------------------------------------

void MbSplineSurface::Rebuild() { Refresh(); }

// ---- own operations -------------------------------------------------------------------------

SArray<double>* MbSplineSurface::FillUKnots() { return uDegree == 0 ? &uKnots : nullptr; }

// Testing uDegree is enough for v as well, since both orders are set together and cleared
// together.
SArray<double>* MbSplineSurface::FillVKnots() { return uDegree == 0 ? &vKnots : nullptr; }

Array2<MbCartPoint3D>* MbSplineSurface::FillPoints() { return uDegree == 0 ? &points : nullptr; }

Array2<double>* MbSplineSurface::FillWeights() { return uDegree == 0 ? &weights : nullptr; }

// Settles the kinds on first demand and keeps them in the mutable record, so the pole queries can
// stay const and walk the net once.
bool MbSplineSurface::ChkPole() const {
  if (data != nullptr && data->KindsKnown()) return true;
  if (vPointCount <= 0 || uPointCount <= 0) return false;
  MbSplineSurfaceData& d = Data();
  MbCube box;
  for (int i = 0; i < vPointCount; ++i)
    for (int j = 0; j < uPointCount; ++j) box.IncludePoint(points[unsigned(i)][j]);
  const double edges = (box.pmax.x - box.pmin.x) + (box.pmax.y - box.pmin.y) + (box.pmax.z - box.pmin.z);
  double tol = std::max(std::min(Math3D::approxEpsilon * edges, kPoleToleranceMax), Math3D::lengthEpsilon);
  // The sum grows with the distance from the origin. A small net lying far out has coarser
  // coordinates than its own size suggests, and the tolerance must not fall below that rounding.
  const double s = std::fabs(box.pmin.x) + std::fabs(box.pmin.y) + std::fabs(box.pmin.z) +
                   std::fabs(box.pmax.x) + std::fabs(box.pmax.y) + std::fabs(box.pmax.z);
  tol = std::max(tol, s >= 1.0 ? s * Math3D::constDoubleRegion : Math3D::constDoubleRegion);
  const unsigned rows = unsigned(vPointCount), cols = unsigned(uPointCount);
  // Each point is compared with the first of its line and not with its neighbour, so a side of
  // many tiny steps cannot pass as one point.
  auto column = [&](unsigned c) {
    for (unsigned i = 0; i < rows; ++i)
      if (!Within(points[i][c], points[0][c], tol)) return 'B';
    return 'D';
  };
  auto row = [&](unsigned r) {
    for (unsigned j = 0; j < cols; ++j)
      if (!Within(points[r][j], points[r][0], tol)) return 'B';
    return 'D';
  };
  // Kinds already given by SetOriginal are left alone. The sides at the ends of u are the first
  // and last columns, those at the ends of v the first and last rows.
  if (d.poleKind[0] == '?') d.poleKind[0] = column(0);
  if (d.poleKind[1] == '?') d.poleKind[1] = column(cols - 1);
  if (d.poleKind[2] == '?') d.poleKind[2] = row(0);
  if (d.poleKind[3] == '?') d.poleKind[3] = row(rows - 1);
  return true;
}

void MbSplineSurface::SetOriginal(char uMin, char uMax, char vMin, char vMax) {
  MbSplineSurfaceData& d = Data();
  const char given[4] = {uMin, uMax, vMin, vMax};
  // The getters report a pole for 'D' only; any other letter except '?' settles the side as no
  // pole.
  for (int k = 0; k < 4; ++k)
    if (d.poleKind[k] == '?') d.poleKind[k] = given[k];
}

void MbSplineSurface::GetPoleKinds(char kinds[4]) const {
  // Does not run ChkPole, so a side nobody has asked about yet is reported as '?'.
  for (int k = 0; k < 4; ++k) kinds[k] = data != nullptr ? data->poleKind[k] : '?';
}

void MbSplineSurface::Read(reader& in, MbSplineSurface* obj) {
  // The reader may already carry errors from earlier objects. Masking them out leaves only those
  // raised here: 4 before and 6 after leave 2.
  const uint32_t before = in.ErrorWord();
  MbPolySurface::Read(in, obj);
  bool ok = ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) == 0;
  int32_t uDeg = 0, vDeg = 0;
  in >> uDeg >> vDeg;
  // The weights have no dimensions of their own in the stream; their shape is that of the net just
  // read.
  const unsigned rows = obj->points.RowCount(), cols = obj->points.ColumnCount();
  obj->weights.SetSize(0, 0);
  // Widened before multiplying, so that large row and column counts cannot wrap around in 32 bits.
  const uint64_t count = uint64_t(rows) * cols;
  if (ok && count > 0) {
    ok = in.CheckCount(count, sizeof(double));
    if (ok) {
      obj->weights.SetSize(rows, cols);
      // The rows lie one after another: the weights are read as one run.
      double* const w = obj->weights.GetRow(0);
      for (uint64_t k = 0; k < count; ++k) in >> w[k];
    }
  }
  int32_t n = 0;
  in >> n;
  // ReadDoubles stands to the left of the && so that the knots are consumed even after an earlier
  // failure.
  ok = ReadDoubles(in, n, obj->uKnots) && ok;
  n = 0;
  in >> n;
  ok = ReadDoubles(in, n, obj->vKnots) && ok;
  bool poles[4] = {false, false, false, false};
  // An older record carries no flags; its kinds stay '?' until ChkPole decides them from the net.
  const bool flags = in.Version() >= kPoleFlagsVersion;
  if (flags) in >> poles[0] >> poles[1] >> poles[2] >> poles[3];
  ok = ok && ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) == 0;
  const bool uc = obj->uClosed, vc = obj->vClosed;
  // An empty surface is a legitimate record although it fails ShapeValid, so it is recognised
  // separately and raises no error.
  const bool empty = uDeg == 0 && vDeg == 0 && count == 0 && obj->uKnots.Count() == 0 &&
                     obj->vKnots.Count() == 0 && !uc && !vc;
  delete obj->data;
  obj->data = nullptr;
  // The stored box was written from this net: it stays, as every surface's does.
  const MbCube box = obj->gabarit;
  // Within the stored magnitude is finite too: the shape and the magnitudes are every invariant.
  if (ok && !empty && ShapeValid(uDeg, vDeg, uc, vc, obj->points, obj->weights, obj->uKnots, obj->vKnots) &&
      WithinStoredMagnitude(obj->points, obj->weights, obj->uKnots, obj->vKnots)) {
    // The orders are stored only once the arrays have passed, since a positive order is what lets
    // the other methods index them. CatchMemory needs them, and Refresh then fills the tables.
    obj->uDegree = uDeg;
    obj->vDegree = vDeg;
    obj->CatchMemory();
    obj->Refresh();
    obj->gabarit = box;
  } else {
    obj->Clear();
    obj->Refresh();
    // Only the empty record gets its stored box back; every other case here is a refusal and marks
    // the stream.
    if (ok && empty)
      obj->gabarit = box;
    else
      in.SetError(tapeBadObject);
  }
  // Comes after the old record was deleted, so all four kinds are still '?' and take the stored
  // flags. A refused or empty record has order 0 and gets none.
  if (flags && obj->uDegree > 0)
    obj->SetOriginal(poles[0] ? 'D' : 'B', poles[1] ? 'D' : 'B', poles[2] ? 'D' : 'B', poles[3] ? 'D' : 'B');
}

void MbSplineSurface::Write(writer& out, const MbSplineSurface* obj) {
  MbPolySurface::Write(out, obj);
  out << int32_t(obj->uDegree) << int32_t(obj->vDegree);
  // The weights go out row by row without a count, in the same order in which Read fills its
  // single run.
  for (unsigned i = 0; i < obj->weights.RowCount(); ++i)
    for (unsigned j = 0; j < obj->weights.ColumnCount(); ++j) out << obj->weights[i][j];
  out << int32_t(obj->uKnots.Count());
  for (double k : obj->uKnots) out << k;
  out << int32_t(obj->vKnots.Count());
  for (double k : obj->vKnots) out << k;
  // These getters run ChkPole, so writing may create the pole record of a surface that had none.
  // An empty surface writes four false flags.
  out << obj->GetPoleUMin() << obj->GetPoleUMax() << obj->GetPoleVMin() << obj->GetPoleVMax();
}

// ---- private --------------------------------------------------------------------------------

bool MbSplineSurface::Valid(int uDeg, int vDeg, bool uCls, bool vCls) const {
  return ArraysValid(uDeg, vDeg, uCls, vCls, points, weights, uKnots, vKnots);
}

// Orders, counts and arrays are emptied together, because other methods test just one of them to
// recognise the empty surface.
void MbSplineSurface::Clear() {
  uClosed = vClosed = false;
  uPointCount = vPointCount = 0;
  points.SetSize(0, 0);
  weights.SetSize(0, 0);
  uKnots.Flush();
  vKnots.Flush();
  uDegree = vDegree = 0;
  FreeMemory();
  weighted.SetMaxCount(0, true);
  polynomial = true;
  ClearCache();
  cacheLevel = 0;
}

MbSplineSurfaceData& MbSplineSurface::Data() const {
  // The record is made on first use through the mutable pointer, so a surface never asked about
  // poles or nets need not carry one.
  if (data == nullptr) data = new MbSplineSurfaceData();
  return *data;
}

// Forms everything evaluation needs beyond the raw arrays: the weighted net, the flag for unit
// weights and the reciprocals per knot span. The counts, orders and knots must already agree.
void MbSplineSurface::PrepareNet() {
  if (uDegree <= 0 || vDegree <= 0) {
    weighted.SetMaxCount(0, true);
    polynomial = true;
    return;
  }
  const unsigned rows = unsigned(vPointCount), cols = unsigned(uPointCount);
  weighted.SetCount(rows * cols);
  bool ones = true;
  for (unsigned i = 0; i < rows; ++i)
    for (unsigned j = 0; j < cols; ++j) {
      const double w = weights[i][j];
      // The comparison is exact: a weight even slightly off 1 keeps the weight sums in use.
      ones = ones && w == 1.0;
      weighted[i * cols + j] = nurbs_alg::ToHom(points[i][j], w);
    }
  polynomial = ones;
  // The reciprocals of the knot differences of every span, so that evaluation divides by nothing:
  // a table per span index up to the last span FindSpan gives (count - p - 1).
  auto tables = [](const SArray<double>& knots, int p, SArray<double>& recip) {
    const unsigned count = knots.Count(), size = unsigned(p * p);
    // The tables are addressed by the span index itself, so room is kept for the unused spans
    // below p - 1. Order 4 with 9 knots gives 5 tables of 16 values, of which spans 3 and 4 can be
    // filled.
    recip.SetCount(count > unsigned(p) ? (count - unsigned(p)) * size : 0);
    // A span of zero length is skipped, as its knot difference would be a divisor of 0.
    for (int b = p - 1; b + p < int(count); ++b)
      if (knots[unsigned(b)] < knots[unsigned(b + 1)])
        nurbs_alg::SpanReciprocals<0>(knots.GetAddr(), p, b, recip.GetAddr() + size_t(b) * size);
  };
  tables(uKnots, uDegree, uRecip);
  tables(vKnots, vDegree, vRecip);
  // The knots may have changed, so the remembered spans and guesses no longer apply to them.
  uSpan = vSpan = nurbs_alg::kNoSpan;
  uGuess = vGuess = 0.0;
}

TAPE_REGISTER(MbSplineSurface);
