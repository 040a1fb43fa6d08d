// MbNurbs3D: data model, knot-vector forms, the curve interface, pieces, the plane map, evaluation and
// the stream record. The algorithms are the shared templates of core/nurbs; the sources are split by
// job: nurbs3d.cpp, nurbs3d_init.cpp (the initialisations), nurbs3d_interpolation.cpp (the
// interpolating cubics), nurbs3d_edit.cpp (point edits, through-points forms, C0 breaking, extension),
// nurbs3d_step.cpp (the steps), nurbs3d_knots.cpp (knot insertion and removal, the knot-vector forms,
// decomposition, degree raising, joining).
#include "vw3curve/freeform/nurbs3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/homogeneous.h"
#include "core/nurbs/knot_vector.h"
#include "core/nurbs/representation.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/freeform/curve_recognition.h"

using nurbs_alg::Rep;

namespace {

// SetLimitParam leaves a range whose ends both lie within this of [t1, t2] (2^-52) as it is.
constexpr double kSameLimit = 2.220446049250313e-16;

// The size is set before the loop because the elements are then written by index; the old content
// of the array is replaced, and an empty vector leaves it with no items.
void Assign(SArray<double>& a, const std::vector<double>& v) {
  a.SetCount(unsigned(v.size()));
  for (size_t i = 0; i < v.size(); ++i) a[i] = v[i];
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

MbNurbs3D::MbNurbs3D()
    : MbPolyCurve3D(), order(0), uppKnot(-1), weights(0, 5), knots(0, 5), form(ncf_FreeForm), tMin(0.0),
      tMax(0.0), endIntervals(0, 1), lastSpan(nurbs_alg::kNoSpan), walkAngle_(0.0), walkLimits_{},
      walkNext_(0), paramToUnit_(-1.0) {}

// Gives the same empty state as the default constructor. With order 0 and no points IsUsable
// refuses the curve, so evaluation has nothing to work on until Read has filled it.
MbNurbs3D::MbNurbs3D(TapeInit tag)
    : MbPolyCurve3D(tag), order(0), uppKnot(-1), weights(0, 5), knots(0, 5), form(ncf_FreeForm), tMin(0.0),
      tMax(0.0), endIntervals(0, 1), lastSpan(nurbs_alg::kNoSpan), walkAngle_(0.0), walkLimits_{},
      walkNext_(0), paramToUnit_(-1.0) {}

// The work tables are copied together with lastSpan and spanState, which describe what those
// tables hold. Copying one without the other would let Rows return values that do not belong to
// the copied state.
MbNurbs3D::MbNurbs3D(const MbNurbs3D& other)
    : MbPolyCurve3D(other), order(other.order), uppKnot(other.uppKnot), weights(other.weights),
      knots(other.knots), form(other.form), tMin(other.tMin), tMax(other.tMax),
      endIntervals(other.endIntervals), spanNet(other.spanNet), derivs(other.derivs),
      basisTab(other.basisTab), knotRecip(other.knotRecip), paramDiff(other.paramDiff),
      pointDerivs(other.pointDerivs), spanState(other.spanState), lastSpan(other.lastSpan),
      walkParams_(other.walkParams_), walkSteps_(other.walkSteps_),
      walkAngle_(other.walkAngle_), walkLimits_{other.walkLimits_[0], other.walkLimits_[1]},
      walkNext_(other.walkNext_), paramToUnit_(other.paramToUnit_), sampleParams_(other.sampleParams_),
      samplePoints_(other.samplePoints_), keptSettings_(other.keptSettings_) {}

// Delegates to the default constructor first, so Init starts from a complete empty curve and not
// from unset members.
MbNurbs3D::MbNurbs3D(int ord, const SArray<MbCartPoint3D>& points, bool cls) : MbNurbs3D() {
  Init(ord, points, cls);
}

MbNurbs3D::MbNurbs3D(int ord, const SArray<MbCartPoint3D>& points, const SArray<double>& wts, bool cls)
    : MbNurbs3D() {
  Init(ord, points, wts, cls);
}

MbNurbs3D::MbNurbs3D(const MbNurbs& flat, const MbPlacement3D& place) : MbNurbs3D() { Init(flat, place); }

MbNurbs3D::~MbNurbs3D() = default;

// Copies the evaluation caches as well as the curve data, so a point already held stays valid in
// the copy. Code that changes the copy afterwards has to call Refresh, as with a curve it
// evaluated itself.
void MbNurbs3D::Init(const MbNurbs3D& other) {
  if (this == &other) return;
  uppIndex = other.uppIndex;
  pointList = other.pointList;
  cube = other.cube;
  closed = other.closed;
  metricLength = other.metricLength;
  lastParam = other.lastParam;
  order = other.order;
  uppKnot = other.uppKnot;
  weights = other.weights;
  knots = other.knots;
  form = other.form;
  tMin = other.tMin;
  tMax = other.tMax;
  endIntervals = other.endIntervals;
  spanNet = other.spanNet;
  derivs = other.derivs;
  basisTab = other.basisTab;
  knotRecip = other.knotRecip;
  paramDiff = other.paramDiff;
  pointDerivs = other.pointDerivs;
  spanState = other.spanState;
  lastSpan = other.lastSpan;
  walkParams_ = other.walkParams_;
  walkSteps_ = other.walkSteps_;
  walkAngle_ = other.walkAngle_;
  walkLimits_[0] = other.walkLimits_[0];
  walkLimits_[1] = other.walkLimits_[1];
  walkNext_ = other.walkNext_;
  paramToUnit_ = other.paramToUnit_;
  sampleParams_ = other.sampleParams_;
  samplePoints_ = other.samplePoints_;
  keptSettings_ = other.keptSettings_;
}

// ---------------------------------------------------------------------------------------------
// Knot vector

int MbNurbs3D::DefineKnotsVector() {
  int n = int(pointList.Count()), p = order;
  // The periodic knot form is asked for just when the curve is closed and free-form; a closed
  // curve of another form gets the knots of an open one.
  Assign(knots, nurbs_alg::DefineKnots(n, p, closed && form == ncf_FreeForm));
  uppKnot = int32_t(knots.Count()) - 1;
  endIntervals.Flush();
  // The order - 1 unit intervals, three for order 4, are what CloseKnotsVector later reads when an
  // open curve is closed.
  for (int j = 0; j < p - 1; ++j) endIntervals.Add(1.0);
  return p - 1;
}

// Works on a copy of the knots, so a refusal leaves the members alone. On success the end
// intervals are stored for a later closing. tMin and tMax are not updated here; SetClosed does
// that through SyncCounts.
void MbNurbs3D::OpenKnotsVector() {
  if (knots.Count() == 0 || closed) return;
  std::vector<double> k(knots.begin(), knots.end()), ends;
  if (!nurbs_alg::OpenKnotsVector(k, int(pointList.Count()), order, ends)) return;
  Assign(knots, k);
  Assign(endIntervals, ends);
  uppKnot = int32_t(knots.Count()) - 1;
}

// The reverse of OpenKnotsVector: the stored end intervals supply the spacing of the added knots.
// They are read from a copy and stay in the member unchanged.
void MbNurbs3D::CloseKnotsVector() {
  if (knots.Count() == 0 || !closed) return;
  std::vector<double> k(knots.begin(), knots.end()), ends(endIntervals.begin(), endIntervals.end());
  if (!nurbs_alg::CloseKnotsVector(k, int(pointList.Count()), order, ends)) return;
  Assign(knots, k);
  uppKnot = int32_t(knots.Count()) - 1;
}

void MbNurbs3D::SetClosed(bool cls) {
  if (cls == closed || form != ncf_FreeForm) return;
  // The two forms differ in knot count, n + p against n + 2p - 1. Six points of order 4 have 10
  // knots when clamped and 13 when periodic, so an unchanged count afterwards tells that the
  // conversion was refused.
  int before = int(knots.Count());
  // The flag has to change before the conversion, because CloseKnotsVector returns at once on an
  // open curve and OpenKnotsVector on a closed one.
  closed = cls;
  if (cls)
    CloseKnotsVector();
  else
    OpenKnotsVector();
  if (int(knots.Count()) == before && before > 0) {
    closed = !cls; // the knots refused the other form: the curve stays as it was
    return;
  }
  SyncCounts();
  Refresh();
}

void MbNurbs3D::Rebuild() {
  // Brings weights, order and knots back in line with the current points: missing weights become
  // 1, surplus ones are cut off, and the knots are defined anew, so earlier knot values are lost.
  int n = int(pointList.Count());
  SyncUppIndex();
  while (int(weights.Count()) < n) weights.Add(1.0);
  if (int(weights.Count()) > n) weights.SetCount(unsigned(n));
  if (n >= 2) {
    if (order < 2) order = Math3D::curveDegree;
    order = std::clamp(int(order), 2, nurbs_alg::kMaxOrder);
    bool periodic = closed && form == ncf_FreeForm;
    // A clamped curve needs at least as many points as its order. Three points with order 4 drop
    // to order 3, whereas a periodic curve keeps order 4 because its points are reused around the
    // seam.
    if (!periodic) order = std::min(int(order), n);
    DefineKnotsVector();
  } else {
    // Fewer than two points carry no knots. SyncCounts then sets the range to 0, 0, which makes
    // IsUsable refuse the curve.
    knots.Flush();
    endIntervals.Flush();
  }
  SyncCounts();
  Refresh();
}

// Leaves the curve untouched unless it has the full periodic knot vector; the closed flag alone is
// not enough, since a closed curve may have clamped knots.
void MbNurbs3D::CyclicShift(int k) {
  if (!IsUsable() || !IsPeriodicForm()) return;
  Rep<3> rep = ToRep();
  if (!nurbs_alg::CyclicShift(rep, k)) return;
  FromRep(rep, true);
}

int MbNurbs3D::KnotMultiplicity(int i) const {
  return nurbs_alg::KnotMultiplicity(knots.GetAddr(), int(knots.Count()), i);
}

int MbNurbs3D::Interv(double t) const {
  return nurbs_alg::FindSpan(knots.GetAddr(), int(knots.Count()), order, t, lastSpan);
}

int MbNurbs3D::GetIntervals() const {
  // Six points of order 4 give 3 intervals when open and 6 when closed. The number comes from the
  // counts alone, so a repeated interior knot does not lower it.
  int n = int(pointList.Count());
  return closed ? n : n - order + 1;
}

// Gives the parameter interval on which one control point acts, from knot i to knot i + order.
// Without a sufficient knot vector it answers with the whole range; an index outside the points is
// moved to the nearest one.
void MbNurbs3D::GetRuleInterval(int index, double& t1, double& t2) const {
  int n = int(pointList.Count()), kc = int(knots.Count());
  if (n == 0 || order < 1 || kc < n + order) {
    t1 = tMin;
    t2 = tMax;
    return;
  }
  int i = std::clamp(index, 0, n - 1);
  t1 = knots[unsigned(i)];
  // On a periodic curve the first knots lie before tMin, so the start moves up by one period. With
  // knots -3 .. 9, order 4 and range [0, 6], index 1 gives -2, moved to 4, and t2 = 2: t1 above t2
  // means the interval crosses the seam.
  if (t1 < tMin) t1 += tMax - tMin;
  t2 = knots[unsigned(i + order)];
}

void MbNurbs3D::EvaluateNodes(SArray<double>& nodes) const {
  nodes.Flush();
  Assign(nodes, nurbs_alg::EvaluateNodes(knots.GetAddr(), int(knots.Count()), int(pointList.Count()), order,
                                         closed));
}

void MbNurbs3D::SetWeight(int i, double w) {
  if (i < 0 || i >= int(pointList.Count()) || i >= int(weights.Count())) return;
  weights[unsigned(i)] = w;
  // The held point and derivatives depend on the weights, so they must be dropped even though
  // points and knots are the same.
  Refresh();
}

void MbNurbs3D::SetLimitParam(double t1, double t2) {
  // Written as a negated comparison so that a NaN limit is refused too.
  if (!(t2 - t1 > Math3D::paramRegion)) return;
  if (std::fabs(t1 - tMin) <= kSameLimit && std::fabs(t2 - tMax) <= kSameLimit) return;
  double s = nurbs_alg::MapKnots(knots.GetAddr(), int(knots.Count()), tMin, tMax, t1, t2);
  if (s == 0.0) return;
  // End intervals are lengths in parameter and must grow with the knots: going from [0, 3] to [0,
  // 6], an interval of 1 becomes 2. SyncCounts then reads tMin and tMax back from the mapped
  // knots.
  for (double& e : endIntervals) e *= s;
  SyncCounts();
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// GeometricItem and MbCurve3D

MbCurve3D* MbNurbs3D::Duplicate() const { return new MbNurbs3D(*this); }

// Counts are compared before the loops, which index both curves with the same i. The negated
// tolerance tests make a NaN weight or knot count as a difference.
bool MbNurbs3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbNurbs3D& o = static_cast<const MbNurbs3D&>(other);
  if (o.pointList.Count() != pointList.Count() || o.closed != closed || o.order != order ||
      o.uppKnot != uppKnot || o.form != form || o.knots.Count() != knots.Count() ||
      o.weights.Count() != weights.Count())
    return false;
  for (unsigned i = 0; i < pointList.Count(); ++i)
    if (!(pointList[i] == o.pointList[i])) return false;
  for (unsigned i = 0; i < weights.Count(); ++i)
    if (!(std::fabs(weights[i] - o.weights[i]) <= Math3D::angleEpsilon)) return false;
  for (unsigned i = 0; i < knots.Count(); ++i)
    if (!(std::fabs(knots[i] - o.knots[i]) <= Math3D::angleEpsilon)) return false;
  return true;
}

bool MbNurbs3D::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbNurbs3D&>(other));
  return true;
}

// Moves the control points alone; knots and weights stay, since an affine map of a NURBS curve is
// the map of its control points. The box is recalculated, as it cannot in general be carried over
// from the old one.
void MbNurbs3D::Transform(const MbMatrix3D& m) {
  for (MbCartPoint3D& p : pointList) p.Transform(m);
  Refresh();
  CalculateGabarit(cube);
}

// Does not go through Refresh: the evaluation state and the walk are dropped by hand, and the box
// is shifted with the points instead of being recalculated. An empty box stays empty.
void MbNurbs3D::Move(const MbVector3D& v) {
  for (MbCartPoint3D& p : pointList) p.Move(v);
  nurbs_alg::SpanWork<3> w = Work();
  nurbs_alg::SpanReset(w);
  // Rows compares the asked parameter with lastParam, so it is set to a value far outside ordinary
  // ranges and the next call evaluates the moved points.
  lastParam = -Math3D::determinantMax;
  DropWalk();
  if (!cube.IsEmpty()) {
    cube.pmin.Move(v);
    cube.pmax.Move(v);
  }
}

void MbNurbs3D::Rotate(const MbAxis3D& axis, double angle) {
  for (MbCartPoint3D& p : pointList) p.Rotate(axis, angle);
  Refresh();
  CalculateGabarit(cube);
}

// The result is false and the unnamed last argument keeps its value, whatever the factors are.
bool MbNurbs3D::Scale(double sx, double sy, double sz, double&) {
  for (MbCartPoint3D& p : pointList) p.Init(p.x * sx, p.y * sy, p.z * sz);
  Refresh();
  return false;
}

// Has to follow a change of points, weights or knots. Otherwise Rows would find the same parameter
// in lastParam and return the point of the curve as it was before.
void MbNurbs3D::Refresh() {
  MbPolyCurve3D::Refresh();
  nurbs_alg::SpanWork<3> w = Work();
  nurbs_alg::SpanReset(w);
  DropWalk();
}

// Judges by geometry, not by the closed flag: the end points must coincide and the end tangents
// must be collinear. a and b are set again before the derivatives because PointOn may write a
// corrected parameter back.
bool MbNurbs3D::IsPeriodic() const {
  double a = tMin, b = tMax;
  MbCartPoint3D pa, pb;
  PointOn(a, pa);
  PointOn(b, pb);
  if (!(pa == pb)) return false;
  a = tMin;
  b = tMax;
  MbVector3D da, db;
  FirstDer(a, da);
  FirstDer(b, db);
  return da.Colinear(db);
}

// Writes the parameter moved into the range back to t. A curve that cannot be evaluated leaves t
// alone and gives its first point, or the origin when it has none.
void MbNurbs3D::PointOn(double& t, MbCartPoint3D& p) const {
  const double* r = Rows(t, 0);
  if (r != nullptr)
    p.Init(r[0], r[1], r[2]);
  else if (pointList.Count() > 0)
    p = pointList[0];
  else
    p.Init(0.0, 0.0, 0.0);
}

// The rows lie one after another, three numbers each, so derivative k starts at index 3k: the
// first at 3, the second at 6, the third at 9.
void MbNurbs3D::FirstDer(double& t, MbVector3D& v) const {
  const double* r = Rows(t, 1);
  if (r != nullptr)
    v.Init(r[3], r[4], r[5]);
  else
    v.Init(0.0, 0.0, 0.0);
}

void MbNurbs3D::SecondDer(double& t, MbVector3D& v) const {
  // below order 3 the caller's t stays as it is; a rational curve still has the derivative
  double s = t;
  const double* r = Rows(order >= 3 ? t : s, 2);
  if (r != nullptr)
    v.Init(r[6], r[7], r[8]);
  else
    v.Init(0.0, 0.0, 0.0);
}

// Follows SecondDer with the limit at order 4: for lower orders the corrected parameter goes to s
// and the caller's t is not touched.
void MbNurbs3D::ThirdDer(double& t, MbVector3D& v) const {
  double s = t;
  const double* r = Rows(order >= 4 ? t : s, 3);
  if (r != nullptr)
    v.Init(r[9], r[10], r[11]);
  else
    v.Init(0.0, 0.0, 0.0);
}

void MbNurbs3D::_PointOn(double t, MbCartPoint3D& p) const {
  double tc = t;
  PointOn(tc, p);
  if (closed || (t >= tMin && t <= tMax)) return;
  // beyond an end of an open curve: along the tangent line at the nearer end (from the point cache)
  MbVector3D d;
  FirstDer(tc, d);
  // PointOn has moved tc to the nearer end, so t - tc is the signed distance beyond it. On the
  // range [0, 1], t = 1.25 gives tc = 1 and adds a quarter of the end derivative.
  p += d * (t - tc);
}

// Needs no case of its own beyond the ends of an open curve: FirstDer clamps its copy of t, and
// the derivative at the end is also that of the tangent line used by _PointOn.
void MbNurbs3D::_FirstDer(double t, MbVector3D& v) const { FirstDer(t, v); }

// Beyond the ends _PointOn continues an open curve as a straight line, so its higher derivatives
// are zero there.
void MbNurbs3D::_SecondDer(double t, MbVector3D& v) const {
  if (!closed && (t < tMin || t > tMax)) {
    v.Init(0.0, 0.0, 0.0);
    return;
  }
  SecondDer(t, v);
}

void MbNurbs3D::_ThirdDer(double t, MbVector3D& v) const {
  if (!closed && (t < tMin || t > tMax)) {
    v.Init(0.0, 0.0, 0.0);
    return;
  }
  ThirdDer(t, v);
}

void MbNurbs3D::Inverse() {
  if (!IsUsable()) return;
  Rep<3> rep = ToRep();
  nurbs_alg::Reverse(rep);
  FromRep(rep, closed);
}

bool MbNurbs3D::IsDegenerate() const {
  const int n = int(pointList.Count());
  // An open curve with fewer points than its order has no valid span and counts as degenerate,
  // even when its points differ.
  const int minCount = closed ? 3 : int(order);
  // with at most one point the curve is a point whatever its range says
  if (n < minCount || n <= 1) return true;
  for (int i = n - 1; i > 0; --i)
    if (!(pointList[unsigned(i)] == pointList[unsigned(i - 1)])) return false;
  return true;
}

// Knots, order and range stay as they were, because SyncUppIndex is called and not SyncCounts.
// Having no points is what makes IsUsable and IsDegenerate treat the curve as empty.
void MbNurbs3D::SetDegenerate() {
  pointList.Flush();
  weights.Flush();
  SyncUppIndex();
  Refresh();
}

bool MbNurbs3D::GetBreakInfo(MbBreakInfo& info) const {
  const int k = order, c = int(knots.Count());
  // no knots to read (an empty curve reaches here with order 0 and no knots)
  if (k < 2 || k - 1 >= c - k) return false;
  info.Flush();
  info.closed = closed;
  info.period = closed ? tMax - tMin : 0.0;
  info.Reserve(unsigned(c));
  const int e = c - k;
  // The walk starts at the knot of tMin, then steps back to the first knot equal to it, so that
  // the whole multiplicity of the start is counted.
  int p = k - 1;
  while (p > 0 && knots[unsigned(p)] == knots[unsigned(p - 1)]) --p;
  while (p <= e) {
    int i = p + 1;
    while (i < c && knots[unsigned(i)] == knots[unsigned(i - 1)]) ++i;
    // The kind is the order less the multiplicity, at least 1. For order 4 a simple knot gives 3,
    // a double one 2, a triple one 1, and a clamped end with four equal knots 0, raised to 1. For
    // order 6 a simple knot gives 5 and is not recorded.
    int kind = std::max(k - (i - p), 1);
    if (kind <= 3) {
      info.params.Add(knots[unsigned(p)]);
      info.items.Add(MbBreakItem(kind));
    }
    p = i;
  }
  // On an open curve the first and last recorded items get kind 2 in place of the 1 that a clamped
  // end yields from its multiplicity.
  if (!closed && info.items.Count() > 0) {
    info.items[0].kind = 2;
    info.items[info.items.Count() - 1].kind = 2;
  }
  return true;
}

double MbNurbs3D::GetParamToUnit() const {
  HoldSettings();
  return KeptParamToUnit();
}

// ---------------------------------------------------------------------------------------------
// MbPolyCurve3D

bool MbNurbs3D::NurbsPlus(MbNurbs3D& piece, double t1, double t2) const {
  if (!IsUsable() || !(t2 - t1 > Math3D::paramEpsilon)) return false;
  // values outside the range would disorder the knots: a range end within tolerance is taken as it
  if (t1 < tMin - Math3D::paramEpsilon || t2 > tMax + Math3D::paramEpsilon) return false;
  t1 = std::max(t1, tMin);
  t2 = std::min(t2, tMax);
  // Tested again because moving the ends into the range can shorten an interval that was just long
  // enough before.
  if (!(t2 - t1 > Math3D::paramEpsilon)) return false;
  Rep<3> rep = ToRep();
  // ClampOpen needs an open knot vector, so a periodic one is converted first. Both steps change
  // the local rep, and a refusal leaves piece untouched.
  if (rep.periodic && !nurbs_alg::PeriodicToClamped(rep)) return false;
  if (!nurbs_alg::ClampOpen(rep, t1, t2)) return false;
  const NurbsCurveForm frm = form;
  // From here on the data needed from this curve is in rep and frm, so piece may be this curve
  // itself.
  if (&piece != this) piece.Init(*this);
  piece.Refresh();
  piece.form = frm;
  piece.FromRep(rep, false);
  // Has to come after FromRep, since the default intervals are worked out from the new range and
  // point count.
  piece.DefaultEndIntervals();
  return true;
}

bool MbNurbs3D::Nurbs(MbNurbs3D& copy, bool) const {
  if (&copy != this) copy.Init(*this);
  return true;
}

bool MbNurbs3D::Nurbs(MbNurbs3D& piece, double t1, double t2, int sense, bool) const {
  if (!IsUsable()) return false;
  // For a negative sense the ends are swapped, the piece is cut in the forward direction and then
  // reversed at the end.
  MbCartPoint range = sense >= 0 ? MbCartPoint(t1, t2) : MbCartPoint(t2, t1);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(tMin, tMax, closed, range, whole, seam)) return false;
  const double a = range.x, b = range.y;
  // A full turn that starts at the curve's own start, or at tMax through the seam, needs no
  // cutting and is a plain copy. A full turn from another parameter goes on to the cuts below.
  if (whole && (std::fabs(a - tMin) <= Math3D::paramEpsilon ||
                (seam && std::fabs(a - tMax) <= Math3D::paramEpsilon))) {
    if (&piece != this) piece.Init(*this);
    piece.Refresh();
    if (sense < 0) piece.Inverse();
    return true;
  }
  if (seam) {
    // both cuts come from this (const) curve; the result is assembled in a temporary so that a piece
    // that is this curve itself is never read after it changed
    MbNurbs3D head, tail;
    // The range runs past tMax and goes on from tMin. On [0, 6] with a = 5 and b = 1, head is [5,
    // 6] and tail is [0, 1].
    const bool first = NurbsPlus(head, a, tMax);
    const bool second = NurbsPlus(tail, tMin, b);
    // One part may be too short for NurbsPlus, for instance when a lies at tMax; the other part
    // alone is then the result. It fails when neither could be cut.
    if (!first && !second) return false;
    if (first && second)
      head.AddCurve(tail, true);
    else if (!first)
      head.Init(tail);
    piece.Init(head);
    piece.Refresh();
  } else {
    if (!(b - a > Math3D::paramEpsilon)) return false;
    if (!NurbsPlus(piece, std::max(a, tMin), std::min(b, tMax))) return false;
  }
  if (sense < 0) piece.Inverse();
  // NurbsPlus delivers clamped, open pieces, so a full turn of a closed curve is passed to
  // UnClamped with the closed flag set.
  if (whole && closed) piece.UnClamped(true);
  return true;
}

bool MbNurbs3D::Break(MbNurbs3D& piece, double t1, double t2) const { return Nurbs(piece, t1, t2, 1, false); }

bool MbNurbs3D::Trimm(MbNurbs3D& piece, double t1, double t2, int sense) const {
  return Nurbs(piece, t1, t2, sense, false);
}

MbCurve3D* MbNurbs3D::TrimmBreak(double t1, double t2, int sense) const {
  // The new piece goes to the caller on success; on a refusal it is deleted here and null is
  // returned.
  MbNurbs3D* piece = new MbNurbs3D();
  if (Nurbs(*piece, t1, t2, sense, false)) return piece;
  delete piece;
  return nullptr;
}

int MbNurbs3D::GetCount() const { return 2 * int(pointList.Count()); }

MbCurve2D* MbNurbs3D::GetMap(const MbPlacement3D& place, double, MbCartPoint* range) const {
  // Tries the simplest result first: an arc, then a line, then a general NURBS. Null is returned
  // for a degenerate curve, a refused range, points that coincide in the plane or knots that the
  // 2D curve refuses.
  if (IsDegenerate()) return nullptr;
  MbNurbs3D copy;
  if (range != nullptr) {
    if (!Nurbs(copy, range->x, range->y, 1, false)) return nullptr;
  } else {
    copy.Init(*this);
    copy.Refresh();
  }
  // The arc test and the projection work on this local copy, so the change of its knot form does
  // not reach the curve itself.
  copy.UnClamped(false);
  if (MbCurve2D* arc = CreateCircle2D(copy, place)) return arc;
  SArray<MbCartPoint> flat(0, 1);
  Transform3DTo2D(0, int(copy.pointList.Count()) - 1, copy.pointList, place.GetMatrixInto(), flat);
  if (IsPointConfluent(flat)) return nullptr;
  if (MbCurve2D* line = CreateLine2D(0, int(flat.Count()) - 1, flat, copy.closed)) return line;
  MbNurbs* nurbs = new MbNurbs();
  // Mapping the control points into the plane leaves weights and knots valid, so they are handed
  // over unchanged. Until it is returned the new curve is owned here and must be deleted on
  // failure.
  if (!nurbs->Init(copy.order, copy.closed, flat, copy.weights, copy.knots, int(copy.form))) {
    delete nurbs;
    return nullptr;
  }
  nurbs->endIntervals = copy.endIntervals;
  nurbs->UnClamped(closed);
  nurbs->RemoveAllKnots(Math3D::paramRegion, Math::FineEps);
  return nurbs;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

void MbNurbs3D::Bsplvb(double x, int b, SArray<double>& out) const {
  const int p = order, kc = int(knots.Count());
  // The span b needs order knots on either side, which gives the limits p - 1 and kc - p - 1. out
  // must already hold at least order values; when a condition fails it is left as it was.
  if (p < 1 || p > nurbs_alg::kMaxOrder || b < p - 1 || b > kc - p - 1 || int(out.Count()) < p) return;
  double ders[1][nurbs_alg::kMaxOrder];
  nurbs_alg::BasisDerivs(knots.GetAddr(), p, b, x, 0, ders);
  for (int j = 0; j < p; ++j) out[unsigned(j)] = ders[0][j];
}

int MbNurbs3D::WeightFunctions(double& t, double* values) const {
  // values needs room for 2 * order numbers: the basis functions, then their first derivatives
  // from index order on. The weights of the curve are not applied. The result is the index of the
  // first function, or -1.
  if (!IsUsable() || values == nullptr) return -1;
  const int p = order, kc = int(knots.Count());
  CorrectT(t);
  // the span on the left of an interior knot: first index from p on with knot >= t, minus one
  int i = p;
  while (i < kc - p && knots[unsigned(i)] < t) ++i;
  int b = std::clamp(i - 1, p - 1, kc - p - 1);
  while (b > p - 1 && !(knots[unsigned(b)] < knots[unsigned(b + 1)])) --b;
  double ders[2][nurbs_alg::kMaxOrder];
  nurbs_alg::BasisDerivs(knots.GetAddr(), p, b, t, 1, ders);
  for (int j = 0; j < p; ++j) {
    values[j] = ders[0][j];
    values[p + j] = ders[1][j];
  }
  // On a periodic curve the functions can run past the last point: with 6 points of order 4 the
  // last span is 8, the result is 5, and the four functions are 5 to 8.
  return b - p + 1;
}

// Asks for the derivatives up to order - 1 in one evaluation, so that later calls at the same t
// can be answered from the held rows.
void MbNurbs3D::Vvalue(double& t) const { Rows(t, order - 1); }

void MbNurbs3D::GetDerive(double& t, int k, MbVector3D& v) const {
  // A derivative of order k or higher than the curve order allows is answered with zero without an
  // evaluation, so t is not corrected in that case.
  const double* r = (k >= 0 && k < order) ? Rows(t, k) : nullptr;
  if (r != nullptr)
    v.Init(r[3 * k], r[3 * k + 1], r[3 * k + 2]);
  else if (k == 0 && pointList.Count() > 0)
    v.Init(pointList[0].x, pointList[0].y, pointList[0].z);
  else
    v.Init(0.0, 0.0, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Stream

void MbNurbs3D::Read(reader& in, MbNurbs3D* obj) {
  // failures of this record: error bits it sets (those of earlier objects are not its own)
  const uint32_t before = in.ErrorWord();
  auto failed = [&in, before]() { return ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) != 0; };
  MbPolyCurve3D::Read(in, obj);
  bool ok = !failed();
  int32_t ord = 0, upk = -1;
  int16_t frm = 0;
  double a = 0.0, b = 0.0;
  in >> ord >> upk >> frm >> a >> b;
  // The record holds the index of the last knot, so the count is one more. 64-bit arithmetic keeps
  // the addition from overflowing at the largest stored index.
  const int64_t n = int64_t(obj->pointList.Count()), kc = int64_t(upk) + 1;
  obj->weights.Flush();
  obj->knots.Flush();
  obj->endIntervals.Flush();
  // The counts are tested before memory is reserved for them, so a damaged count is not turned
  // into a huge allocation.
  ok = ok && kc >= 0 && (n == 0 || in.CheckCount(uint64_t(n), sizeof(double)));
  if (ok) {
    obj->weights.Reserve(unsigned(n));
    for (int64_t i = 0; i < n; ++i) {
      double w = 0.0;
      in >> w;
      // A bad value clears ok but does not leave the loop, so the n stored weights are still read.
      // The knots are then skipped, because their block needs ok.
      ok = ok && detail::WithinStoredMagnitude(w);
      obj->weights.Add(w);
    }
  }
  ok = ok && (kc == 0 || in.CheckCount(uint64_t(kc), sizeof(double)));
  if (ok) {
    obj->knots.Reserve(unsigned(kc));
    for (int64_t i = 0; i < kc; ++i) {
      double k = 0.0;
      in >> k;
      // Knots may repeat but must not decrease, since the span search and the basis functions rely
      // on their order.
      ok = ok && detail::WithinStoredMagnitude(k) && (i == 0 || !(k < obj->knots[unsigned(i - 1)]));
      obj->knots.Add(k);
    }
  }
  obj->order = ord;
  obj->form = NurbsCurveForm(int32_t(frm));
  obj->tMin = a;
  obj->tMax = b;
  // A record with no points, no knots and order 0 is a valid empty curve and passes without the
  // checks below.
  bool empty = n == 0 && kc == 0 && ord == 0;
  if (ok && !empty) {
    const int64_t p = ord;
    // Six points of order 4 must come with 10 knots, or 13 if the curve is closed. The stored
    // range must equal the knots at p - 1 and kc - p exactly, because SyncCounts takes the range
    // from them.
    ok = p >= 2 && p <= nurbs_alg::kMaxOrder && p <= n &&
         (kc == n + p || (obj->closed && kc == n + 2 * p - 1)) && a == obj->knots[unsigned(p - 1)] &&
         b == obj->knots[unsigned(kc - p)] && b > a;
  }
  ok = ok && !failed();
  if (!ok) {
    // a record that does not describe a curve: keep nothing that could be evaluated wrongly
    in.SetError(tapeBadObject);
    obj->MakeEmpty();
  }
  obj->SyncCounts();
  // the box and the length stay as stored; the evaluation starts afresh
  nurbs_alg::SpanWork<3> w = obj->Work();
  nurbs_alg::SpanReset(w);
  obj->DropWalk();
}

void MbNurbs3D::Write(writer& out, const MbNurbs3D* obj) {
  MbPolyCurve3D::Write(out, obj);
  // The last knot index is taken from the array itself, so it agrees with the number of knots
  // written below.
  out << int32_t(obj->order) << int32_t(int32_t(obj->knots.Count()) - 1) << int16_t(obj->form) << obj->tMin
      << obj->tMax;
  // One weight is written per point, with 1 for a missing one. The record has no count for the
  // weights, and Read expects as many as there are points.
  for (unsigned i = 0; i < obj->pointList.Count(); ++i)
    out << (i < obj->weights.Count() ? obj->weights[i] : 1.0);
  for (double k : obj->knots) out << k;
}

// ---------------------------------------------------------------------------------------------
// Private helpers

bool MbNurbs3D::IsUsable() const {
  const int n = int(pointList.Count()), p = order, kc = int(knots.Count());
  if (p < 2 || p > nurbs_alg::kMaxOrder || n < 1 || int(weights.Count()) != n) return false;
  // The clamped form needs at least order points. The periodic form below has no such limit, as
  // its points repeat around the seam.
  if (kc == n + p) return n >= p && tMax > tMin;
  return closed && kc == n + 2 * p - 1 && tMax > tMin;
}

bool MbNurbs3D::IsPeriodicForm() const {
  return closed && order >= 2 && int(knots.Count()) == int(pointList.Count()) + 2 * order - 1;
}

// Wraps a closed curve's parameter and clamps an open one's. On [0, 6], 7.5 becomes 1.5 and -1
// becomes 5, while 6 stays 6 and is not turned into 0. The callers check IsUsable first, which
// keeps the period above zero.
void MbNurbs3D::CorrectT(double& t) const {
  if (closed) {
    const double T = tMax - tMin;
    if (t < tMin || t > tMax) t -= std::floor((t - tMin) / T) * T;
    // rounding of the shift may leave t a hair outside
    if (t > tMax) t = tMax;
    if (t < tMin) t = tMin;
  } else {
    t = std::clamp(t, tMin, tMax);
  }
}

const double* MbNurbs3D::Rows(double& t, int nd) const {
  // the point cache: a held parameter is in the range and the curve has not changed since
  if (t == lastParam && spanState.held >= nd) return pointDerivs.GetAddr();
  return EvaluateRows(t, nd);
}

const double* MbNurbs3D::EvaluateRows(double& t, int nd) const {
  if (!IsUsable()) return nullptr; // t as it is
  // The corrected value goes back to the caller, so a second call with the same variable, such as
  // for a derivative after the point, can match the held parameter.
  CorrectT(t);
  // The tables must be large enough before Work takes their addresses, since resizing them
  // afterwards could leave those pointers invalid.
  if (spanState.capacity < order) SizeWork();
  nurbs_alg::CurveArrays<MbCartPoint3D> c{order,
                                          knots.GetAddr(),
                                          int(knots.Count()),
                                          pointList.GetAddr(),
                                          weights.GetAddr(),
                                          int(pointList.Count())};
  nurbs_alg::SpanWork<3> w = Work();
  return nurbs_alg::SpanPointDerivs(c, t, nd, w);
}

void MbNurbs3D::SizeWork() const {
  nurbs_alg::SizeSpanTables(order, spanNet, knotRecip, basisTab, paramDiff, derivs, pointDerivs, lastSpan,
                            spanState);
}

nurbs_alg::SpanWork<3> MbNurbs3D::Work() const {
  return nurbs_alg::SpanWork<3>{
      spanNet.GetAddr(), knotRecip.GetAddr(),   basisTab.GetAddr(), paramDiff.GetAddr(),
      derivs.GetAddr(),  pointDerivs.GetAddr(), lastSpan,           lastParam,
      spanState};
}

Rep<3> MbNurbs3D::ToRep() const {
  int n = int(pointList.Count());
  return nurbs_alg::MakeRep(order, IsPeriodicForm(), pointList.GetAddr(), weights.GetAddr(), n,
                            knots.GetAddr(), int(knots.Count()));
}

// Turns the homogeneous points back into points and weights. The closed flag is passed separately
// because a clamped representation may also belong to a closed curve. End intervals are not
// touched.
void MbNurbs3D::FromRep(const Rep<3>& rep, bool closedFlag) {
  pointList.Flush();
  weights.Flush();
  pointList.Reserve(unsigned(rep.cp.size()));
  weights.Reserve(unsigned(rep.cp.size()));
  for (const auto& h : rep.cp) {
    pointList.Add(nurbs_alg::PointOf<MbCartPoint3D>(h));
    weights.Add(h.W());
  }
  Assign(knots, rep.knots);
  order = rep.order;
  closed = closedFlag;
  SyncCounts();
  Refresh();
}

void MbNurbs3D::SyncCounts() {
  SyncUppIndex();
  uppKnot = int32_t(knots.Count()) - 1;
  // With order 4 the range is knots[3] to knots[6] for 10 knots and knots[3] to knots[9] for 13.
  // Fewer than 2 * order knots give an empty range, which IsUsable refuses.
  if (order >= 1 && int(knots.Count()) >= 2 * order) {
    tMin = knots[unsigned(order - 1)];
    tMax = knots[knots.Count() - unsigned(order)];
  } else {
    tMin = tMax = 0.0;
  }
  SizeWork();
}

void MbNurbs3D::DefaultEndIntervals() {
  endIntervals.Flush();
  const int n = int(pointList.Count()), p = order;
  if (p < 2) return;
  if (IsPeriodicForm()) {
    // In the periodic form these are the last order - 1 intervals of the range: with 6 points of
    // order 4, those between knots 6 and 9.
    for (int j = 0; j < p - 1; ++j) endIntervals.Add(knots[unsigned(n + j + 1)] - knots[unsigned(n + j)]);
    return;
  }
  // one span's length per interval, so that closing a uniform curve keeps it uniform
  int spans = std::max(1, n - p + 1);
  // Six points of order 4 on [0, 6] have 3 spans, so the interval is 2. An empty range falls back
  // to 1, which keeps the intervals positive.
  double len = (tMax - tMin) / spans;
  if (!(len > 0.0)) len = 1.0;
  for (int j = 0; j < p - 1; ++j) endIntervals.Add(len);
}

// Used by Read for a rejected record. SyncCounts follows there and brings the index members into
// line with the emptied arrays.
void MbNurbs3D::MakeEmpty() {
  pointList.Flush();
  weights.Flush();
  knots.Flush();
  endIntervals.Flush();
  order = 0;
  tMin = tMax = 0.0;
  metricLength = -1.0;
  cube.SetEmpty();
}

TAPE_REGISTER(MbNurbs3D);
