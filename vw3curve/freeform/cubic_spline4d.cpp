// MbCubicSpline4D: the weighted spline: both parts solved together, the weighted evaluation, the
// point edits that keep the weights in step, and the record.
#include "vw3curve/freeform/cubic_spline4d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/freeform/detail/spline_system.h"

namespace {

// A point with its weight: the value type of the shared spline system.
struct Weighted {
  // The operators act on coordinates and weight alike, so one solve treats the weight as a fourth
  // coordinate under the same parameters and end conditions.
  MbVector3D v;
  double w;
  Weighted() : v(0.0, 0.0, 0.0), w(0.0) {}
  Weighted(const MbVector3D& vv, double ww) : v(vv), w(ww) {}
  Weighted operator+(const Weighted& o) const { return Weighted(v + o.v, w + o.w); }
  Weighted operator-(const Weighted& o) const { return Weighted(v - o.v, w - o.w); }
  Weighted operator*(double s) const { return Weighted(v * s, w * s); }
};

// One sixth, the factor left by integrating a linearly varying second derivative twice.
constexpr double kSixth = 0.16666666666666666;

// True for an empty array; one NaN or infinity is enough to refuse the whole array.
bool FiniteValues(const SArray<double>& a) {
  for (double x : a)
    if (!std::isfinite(x)) return false;
  return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and solving

MbCubicSpline4D::MbCubicSpline4D() : MbCubicSpline3D(), weights(0, 1), weightDers(0, 1) {}

MbCubicSpline4D::MbCubicSpline4D(const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                                 const SArray<double>& wts, bool cls)
    : MbCubicSpline4D() {
  Init(points, params, wts, cls);
}

MbCubicSpline4D::MbCubicSpline4D(TapeInit tag) : MbCubicSpline3D(tag), weights(0, 1), weightDers(0, 1) {}

MbCubicSpline4D::MbCubicSpline4D(const MbCubicSpline4D& other)
    : MbCubicSpline3D(other), weights(other.weights), weightDers(other.weightDers) {}

MbCubicSpline4D::~MbCubicSpline4D() = default;

// Every check comes before Delete, so refused input returns false and leaves the current spline as
// it was.
bool MbCubicSpline4D::Init(const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                           const SArray<double>& wts, bool cls) {
  const unsigned np = points.Count(), nt = params.Count();
  // A closed spline needs one parameter more than points, the last being where the curve returns
  // to point 0: 4 points take 5 parameters.
  const bool counts = nt >= 2 && (cls ? (nt >= 3 && nt == np + 1) : nt == np) && wts.Count() == np;
  if (!counts || !FiniteValues(wts) || !FiniteValues(params)) return false;
  // Strict increase keeps each segment length positive, and the evaluation divides by that length.
  for (unsigned i = 1; i < nt; ++i)
    if (!(params[i] > params[i - 1])) return false;
  for (const MbCartPoint3D& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  Delete();
  pointList = points;
  paramList = params;
  weights = wts;
  closed = cls;
  SyncCounts();
  CreateWeight();
  return true;
}

// Solves coordinates and weights together from the current points, parameters and weights. Up to
// two points get zero second derivatives, which makes each segment linear. The box and both
// lengths are reset last because they described the former shape.
void MbCubicSpline4D::CreateWeight() {
  SyncCounts();
  FitWeights();
  if (uppIndex < 2) {
    secondDers.Flush();
    weightDers.Flush();
    for (int i = 0; i <= uppIndex; ++i) {
      secondDers.Add(MbVector3D(0.0, 0.0, 0.0));
      weightDers.Add(0.0);
    }
  } else {
    MbVector3D s0(0.0, 0.0, 0.0), sn(0.0, 0.0, 0.0);
    double w0 = 0.0, wn = 0.0;
    if (!closed) CreateWeightEndS(s0, w0, sn, wn);
    CreateWeight(s0, w0, sn, wn, false);
  }
  cube.SetEmpty();
  metricLength = -1.0;
  EmptyLengthEvaluation();
}

// Leaves all four arguments untouched when it returns early, so the caller's initial values then
// serve as the end conditions.
void MbCubicSpline4D::CreateWeightEndS(MbVector3D& s0, double& w0, MbVector3D& sn, double& wn) const {
  if (closed || uppIndex < 2 || weights.Count() != pointList.Count() || int(paramList.Count()) < uppIndex + 1)
    return;
  std::vector<Weighted> p;
  for (unsigned i = 0; i < pointList.Count(); ++i) {
    const MbCartPoint3D& q = pointList[i];
    p.emplace_back(MbVector3D(q.x, q.y, q.z), weights[i]);
  }
  std::vector<double> t(paramList.begin(), paramList.end());
  Weighted a(s0, w0), b(sn, wn);
  detail::SplineEndConditions(p, t, a, b);
  s0 = a.v;
  w0 = a.w;
  sn = b.v;
  wn = b.w;
}

// FitWeights runs first so that weights[i] exists for each point. The end values go to the solver
// as copies and stay unchanged here. A failed solve leaves an empty spline with both weight arrays
// empty, not the old data.
void MbCubicSpline4D::CreateWeight(MbVector3D& s0, double& w0, MbVector3D& sn, double& wn, bool notAKnot) {
  SyncCounts();
  FitWeights();
  std::vector<Weighted> p;
  for (unsigned i = 0; i < pointList.Count(); ++i) {
    const MbCartPoint3D& q = pointList[i];
    p.emplace_back(MbVector3D(q.x, q.y, q.z), weights[i]);
  }
  std::vector<double> t(paramList.begin(), paramList.end());
  std::vector<Weighted> ders;
  detail::NotAKnotRemoved removed;
  if (!detail::SolveSplineSystem(p, t, closed, Weighted(s0, w0), Weighted(sn, wn), notAKnot && !closed, ders,
                                 removed)) {
    Delete();
    weights.Flush();
    weightDers.Flush();
    return;
  }
  // the not-a-knot ends take the weight along with the point and the parameter
  if (removed.start) {
    pointList.RemoveInd(1);
    paramList.RemoveInd(1);
    weights.RemoveInd(1);
  }
  // The counts are read after the start removal. With points 0 to 5, dropping point 1 leaves five,
  // and index 5 - 2 = 3 is then the former point 4.
  if (removed.end) {
    pointList.RemoveInd(pointList.Count() - 2);
    paramList.RemoveInd(paramList.Count() - 2);
    weights.RemoveInd(weights.Count() - 2);
  }
  secondDers.Flush();
  weightDers.Flush();
  for (const Weighted& d : ders) {
    secondDers.Add(d.v);
    weightDers.Add(d.w);
  }
  SyncCounts();
  // Removed parameters renumber the segments, so the old search hint no longer applies.
  searchIndex = -1;
}

// ---------------------------------------------------------------------------------------------
// Weighted evaluation

void MbCubicSpline4D::PointOnW(double& t, double& w) const {
  int i0, i1;
  double h, u;
  w = 0.0;
  if (!WeightSegment(t, i0, i1, h, u)) return;
  const double v = 1.0 - u;
  // u is a fraction of the segment, so the tolerance is relative to its length; close to a knot
  // the stored weight is returned exactly.
  if (u < Math3D::lengthEpsilon) {
    w = weights[unsigned(i0)];
  } else if (v < Math3D::lengthEpsilon) {
    w = weights[unsigned(i1)];
  } else {
    // Linear blend plus the cubic correction, which vanishes at both knots. For weights 1 and 3, h
    // = 2, second derivatives 0 and 6 and u = 0.5: 2 + (4/6) * (-0.375 * 6) = 0.5.
    w = v * weights[unsigned(i0)] + u * weights[unsigned(i1)] +
        (h * h * kSixth) *
            ((v * v * v - v) * weightDers[unsigned(i0)] + (u * u * u - u) * weightDers[unsigned(i1)]);
  }
}

void MbCubicSpline4D::FirstDerW(double& t, double& d) const {
  int i0, i1;
  double h, u;
  d = 0.0;
  if (!WeightSegment(t, i0, i1, h, u)) return;
  // Keeps a fraction slightly outside the segment from extrapolating the slope.
  u = std::clamp(u, 0.0, 1.0);
  const double v = 1.0 - u;
  // The derivative of the PointOnW formula by t; the signs of the two terms differ because v falls
  // as u grows. With the same numbers: 1 + 2 * (0.125 - 1/6) * 6 = 0.5.
  d = (weights[unsigned(i1)] - weights[unsigned(i0)]) / h +
      h * ((kSixth - v * v / 2.0) * weightDers[unsigned(i0)] +
           (u * u / 2.0 - kSixth) * weightDers[unsigned(i1)]);
}

void MbCubicSpline4D::SecondDerW(double& t, double& d) const {
  int i0, i1;
  double h, u;
  d = 0.0;
  if (!WeightSegment(t, i0, i1, h, u)) return;
  const double v = 1.0 - u;
  if (u < Math3D::lengthEpsilon)
    d = weightDers[unsigned(i0)];
  else if (v < Math3D::lengthEpsilon)
    d = weightDers[unsigned(i1)];
  else
    d = v * weightDers[unsigned(i0)] + u * weightDers[unsigned(i1)];
}

void MbCubicSpline4D::ThirdDerW(double& t, double& d) const {
  int i0, i1;
  double h, u;
  d = 0.0;
  if (!WeightSegment(t, i0, i1, h, u)) return;
  // Constant within a segment, so at a knot the value depends on which neighbouring segment Locate
  // picks.
  d = (weightDers[unsigned(i1)] - weightDers[unsigned(i0)]) / h;
}

// The first call corrects t and the second continues from the corrected value. The point is not
// divided by the weight.
void MbCubicSpline4D::PointOn4(double& t, MbCartPoint3D& p, double& w) const {
  PointOn(t, p);
  PointOnW(t, w);
}

void MbCubicSpline4D::FirstDer4(double& t, MbVector3D& v, double& w) const {
  FirstDer(t, v);
  FirstDerW(t, w);
}

void MbCubicSpline4D::SecondDer4(double& t, MbVector3D& v, double& w) const {
  // The exact linear form, not the smoothed SecondDer, so that the vector matches the piecewise
  // linear SecondDerW.
  SecondDerLine(t, v);
  SecondDerW(t, w);
}

void MbCubicSpline4D::ThirdDer4(double& t, MbVector3D& v, double& w) const {
  ThirdDerConst(t, v);
  ThirdDerW(t, w);
}

bool MbCubicSpline4D::SetEqual(const GeometricItem& other) {
  // Equal type codes are what permit the static_cast below.
  if (other.IsA() != IsA()) return false;
  if (&other == this) return true;
  const MbCubicSpline4D& o = static_cast<const MbCubicSpline4D&>(other);
  InitC(o);
  weights = o.weights;
  weightDers = o.weightDers;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Point edits

void MbCubicSpline4D::Rebuild() {
  MbCubicSpline3D::Rebuild();
  // The base rebuild may change the parameters and solves only the coordinates, so both parts are
  // solved again over the final parameters.
  CreateWeight();
}

void MbCubicSpline4D::AddPoint(const MbCartPoint3D& p) {
  FitWeights();
  // Added before the base call so the counts already agree if that call rebuilds; the new point
  // repeats the last weight.
  weights.Add(weights.Count() > 0 ? weights[weights.Count() - 1] : 1.0);
  MbCubicSpline3D::AddPoint(p);
}

void MbCubicSpline4D::InsertPoint(int index, const MbCartPoint3D& p) {
  // The base insertion does nothing in this case, so no weight may be added either.
  if (uppParam <= 0) return;
  FitWeights();
  const int n = int(weights.Count()) - 1;
  const int at = std::clamp(index, 0, n + 1);
  double w = 1.0;
  if (at == 0)
    w = weights[0];
  else if (at > n)
    w = weights[unsigned(n)];
  else
    w = 0.5 * (weights[unsigned(at - 1)] + weights[unsigned(at)]);
  // Must precede the base call, whose Rebuild would otherwise let FitWeights pad at the end and
  // shift weights against points. Weights 1, 2, 4 with index 2 become 1, 2, 3, 4.
  weights.InsertInd(unsigned(at), w);
  MbCubicSpline3D::InsertPoint(index, p);
}

void MbCubicSpline4D::InsertPoint(double t, const MbCartPoint3D& p) {
  if (uppParam <= 0 || !std::isfinite(t)) return;
  FitWeights();
  double x = t, w = 1.0;
  // The weight is taken from the curve before the insertion changes it; x is a copy because
  // PointOnW corrects its argument.
  PointOnW(x, w);
  const SArray<double> before = paramList;
  MbCubicSpline3D::InsertPoint(t, p);
  // The count grows only when a knot was inserted; a replaced point keeps its weight. The first
  // differing parameter gives the position: 0, 1, 2 turned into 0, 1, 1.5, 2 gives 2.
  if (paramList.Count() == before.Count() + 1) {
    unsigned at = 0;
    while (at < before.Count() && paramList[at] == before[at]) ++at;
    weights.InsertInd(std::min(at, weights.Count()), w);
  }
  CreateWeight();
}

void MbCubicSpline4D::RemovePoint(int index) {
  if (pointList.Count() == 0) return;
  FitWeights();
  // Removed at the same index before the base call, since FitWeights could only trim the last
  // weight.
  weights.RemoveInd(unsigned(std::clamp(index, 0, int(weights.Count()) - 1)));
  MbCubicSpline3D::RemovePoint(index);
}

void MbCubicSpline4D::RemovePoints() {
  MbCubicSpline3D::RemovePoints();
  weights.SetMaxCount(0, true);
  weightDers.SetMaxCount(0, true);
}

bool MbCubicSpline4D::ConvertToClosed() {
  if (closed) return true;
  // Matches weights to points while the last point still exists, so the weight dropped below is
  // that point's.
  FitWeights();
  if (!MbCubicSpline3D::ConvertToClosed()) return false;
  if (weights.Count() > 0) weights.RemoveInd(weights.Count() - 1);
  CreateWeight();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Stream

void MbCubicSpline4D::Read(reader& in, MbCubicSpline4D* obj) {
  // Error bits already set before this record are masked out later and do not condemn it.
  const uint32_t before = in.ErrorWord();
  MbCubicSpline3D::Read(in, obj);
  obj->weights.Flush();
  obj->weightDers.Flush();
  const uint32_t n = obj->pointList.Count();
  // The count is checked against the stream before memory is reserved for it.
  bool ok = n == 0 || in.CheckCount(n, sizeof(double));
  if (ok) obj->weights.Reserve(n);
  for (uint32_t i = 0; ok && i < n; ++i) {
    double w = 0.0;
    in >> w;
    ok = detail::WithinStoredMagnitude(w);
    obj->weights.Add(w);
  }
  ok = ok && ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) == 0;
  if (!ok) {
    in.SetError(tapeBadObject);
    obj->Delete();
    obj->closed = false;
    obj->weights.Flush();
    obj->weightDers.Flush();
    return;
  }
  if (n > 0) {
    // CreateWeight resets the box and the length, so the values left by the base read are saved
    // and put back.
    const MbCube box = obj->cube;
    const double length = obj->metricLength;
    obj->CreateWeight();
    obj->cube = box;
    obj->metricLength = length;
  }
}

void MbCubicSpline4D::Write(writer& out, const MbCubicSpline4D* obj) {
  MbCubicSpline3D::Write(out, obj);
  // Exactly one weight per point is written, 1.0 standing in for an absent one, as Read expects.
  // Weight derivatives are not stored; Read solves for them.
  for (unsigned i = 0; i < obj->pointList.Count(); ++i)
    out << (i < obj->weights.Count() ? obj->weights[i] : 1.0);
}

// ---------------------------------------------------------------------------------------------
// Helpers

bool MbCubicSpline4D::WeightsFit() const {
  return weights.Count() == pointList.Count() && weightDers.Count() == pointList.Count();
}

// Trims or pads at the end only, so edits elsewhere must adjust the weights themselves: weights 1,
// 2 for four points become 1, 2, 2, 2. weightDers is left alone.
void MbCubicSpline4D::FitWeights() {
  const unsigned n = pointList.Count();
  while (weights.Count() > n) weights.RemoveInd(weights.Count() - 1);
  while (weights.Count() < n) weights.Add(weights.Count() > 0 ? weights[weights.Count() - 1] : 1.0);
}

// With mismatched counts it fails before Locate, leaving t uncorrected, and the weight evaluations
// return 0.
bool MbCubicSpline4D::WeightSegment(double& t, int& i0, int& i1, double& h, double& u) const {
  if (!WeightsFit()) return false;
  double a = 0.0;
  return Locate(t, i0, i1, a, h, u);
}

TAPE_REGISTER(MbCubicSpline4D);
