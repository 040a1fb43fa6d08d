// The composite Hermite curve: construction, parameters, the derivative rule, evaluation, steps,
// editing, pieces, conversion, the plane map and the record.
#include "vw3curve/freeform/hermit3d.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/gauss.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/detail/smooth_stretches.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/detail/curve_sampling.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve_walk.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// Streams up to this version end the record after segmentCount.
constexpr int32_t kOldLayoutVersion = 0x05900053;

// v / d, the zero vector when d is zero (coincident parameters give no derivative).
MbVector3D Div(const MbVector3D& v, double d) { return d != 0.0 ? v / d : MbVector3D(); }

// A chord raised to Math3D::paramAccuracy.
double Chord(double d) { return std::max(d, Math3D::paramAccuracy); }

// Turns a position into the vector from the origin, so that Evaluate can add points and tangents
// with one set of four weights.
MbVector3D AsVector(const MbCartPoint3D& p) { return MbVector3D(p.x, p.y, p.z); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

MbHermit3D::MbHermit3D()
    : MbPolyCurve3D(), segmentCount(0), paramList(0, 2), hasStartTangent(false), hasEndTangent(false) {
  // These weights are scratch values: Evaluate refills all four before it reads them, so zero only
  // gives them a defined start.
  hermiteBasis[0] = hermiteBasis[1] = hermiteBasis[2] = hermiteBasis[3] = 0.0;
}

MbHermit3D::MbHermit3D(TapeInit tag)
    : MbPolyCurve3D(tag), segmentCount(0), paramList(0, 2), hasStartTangent(false), hasEndTangent(false) {
  hermiteBasis[0] = hermiteBasis[1] = hermiteBasis[2] = hermiteBasis[3] = 0.0;
}

MbHermit3D::MbHermit3D(const SArray<MbCartPoint3D>& points, bool cls, const MbVector3D& t1,
                       const MbVector3D& t2)
    : MbHermit3D() {
  Init(points, cls, t1, t2);
}

MbHermit3D::MbHermit3D(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool cls,
                       const MbVector3D& t1, const MbVector3D& t2)
    : MbHermit3D() {
  Init(points, params, cls, t1, t2);
}

MbHermit3D::MbHermit3D(const MbHermit& curve, const MbPlacement3D& place) : MbHermit3D() {
  Init(curve, place);
}

// With two points and no end directions CalculateCurve gives both ends the tangent chord / 1, so
// the curve is a straight segment run at constant speed over [0, 1].
MbHermit3D::MbHermit3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2) : MbHermit3D() {
  pointList.Add(p1);
  pointList.Add(p2);
  paramList.Add(0.0);
  paramList.Add(1.0);
  Rebuild();
}

MbHermit3D::MbHermit3D(const MbHermit3D& other)
    : MbPolyCurve3D(other), segmentCount(other.segmentCount), paramList(other.paramList),
      hasStartTangent(other.hasStartTangent), hasEndTangent(other.hasEndTangent),
      startTangent(other.startTangent), endTangent(other.endTangent) {
  hermiteBasis[0] = hermiteBasis[1] = hermiteBasis[2] = hermiteBasis[3] = 0.0;
  // The cached segment is not taken over. A negative lastParam equals no segment index, so the
  // first evaluation of the copy calls CalculateCurve.
  lastParam = -Math3D::determinantMax;
}

MbHermit3D::~MbHermit3D() = default;

// Builds chord-length parameters and then brings them to the range 0 to the number of segments.
// For the open points (0,0,0), (3,0,0), (3,1,0) the raw parameters are 0, 3, 4 and the final range
// is [0, 2].
void MbHermit3D::Init(const SArray<MbCartPoint3D>& points, bool cls, const MbVector3D& t1,
                      const MbVector3D& t2) {
  pointList = points;
  SyncUppIndex();
  closed = cls;
  const int n = int(pointList.Count());
  paramList.Flush();
  if (n >= 2) {
    // A closed curve has one segment more, from the last point back to the first; the index i % n
    // below reaches point 0 for it. This gives n + 1 parameters when closed and n when open, the
    // counts IsUsable demands.
    const int segs = cls ? n : n - 1;
    paramList.Reserve(unsigned(segs) + 1);
    double t = 0.0;
    paramList.Add(t);
    for (int i = 1; i <= segs; ++i) {
      // Chord keeps a minimum distance, so two coinciding neighbours still get a span of their own
      // instead of equal parameters.
      t += Chord(pointList[unsigned(i % n)].DistanceToPoint(pointList[unsigned(i - 1)]));
      paramList.Add(t);
    }
    SetLimitParam(paramList, 0.0, double(segs));
  }
  // Must come before the directions are set: an object can be initialised again, and a direction
  // from its earlier use would otherwise go on shaping the new curve.
  ClearDirections();
  if (!cls) {
    // A vector no longer than the tolerance means that no direction is given, and CalculateCurve
    // then works out the end itself. Of a longer one only the direction is kept; the speed comes
    // later from the chord.
    if (t1.Length() > Math3D::lengthEpsilon) {
      startTangent = t1;
      startTangent.Normalize();
      hasStartTangent = true;
    }
    if (t2.Length() > Math3D::lengthEpsilon) {
      endTangent = t2;
      endTangent.Normalize();
      hasEndTangent = true;
    }
  }
  Rebuild();
}

void MbHermit3D::Init(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool cls,
                      const MbVector3D& t1, const MbVector3D& t2) {
  // An open curve needs one parameter for each point, a closed one an extra parameter for the
  // return to point 0. With any other count the given parameters are dropped and chord-length ones
  // are built instead.
  const unsigned want = points.Count() + (cls ? 1u : 0u);
  if (params.Count() != want) {
    Init(points, cls, t1, t2);
    return;
  }
  pointList = points;
  // The parameters are kept as given, neither rescaled nor sorted, so the caller must pass them in
  // increasing order. Two equal neighbours form a zero span, for which LocalCoordinate returns
  // false.
  paramList = params;
  SyncUppIndex();
  closed = cls;
  ClearDirections();
  if (!cls) {
    if (t1.Length() > Math3D::paramEpsilon) {
      startTangent = t1;
      startTangent.Normalize();
      hasStartTangent = true;
    }
    if (t2.Length() > Math3D::paramEpsilon) {
      endTangent = t2;
      endTangent.Normalize();
      hasEndTangent = true;
    }
  }
  Rebuild();
}

void MbHermit3D::Init(const MbHermit3D& other) {
  if (this == &other) return;
  pointList = other.pointList;
  uppIndex = other.uppIndex;
  closed = other.closed;
  segmentCount = other.segmentCount;
  paramList = other.paramList;
  hasStartTangent = other.hasStartTangent;
  hasEndTangent = other.hasEndTangent;
  startTangent = other.startTangent;
  endTangent = other.endTangent;
  cube = other.cube;
  metricLength = other.metricLength;
  // The cached end points and tangents still belong to the points held before, so the segment has
  // to be computed again.
  lastParam = -Math3D::determinantMax;
  EmptyLengthEvaluation();
}

void MbHermit3D::Init(const MbHermit& curve, const MbPlacement3D& place) {
  const MbMatrix3D from = place.GetMatrixFrom();
  pointList.Flush();
  const int nodes = curve.NodeCount();
  pointList.Reserve(unsigned(std::max(nodes, 0)));
  // Each 2D node becomes a point with z = 0 in the placement and is then carried into space. The
  // parameters are taken over unscaled further down.
  for (int i = 0; i < nodes; ++i) {
    const MbCartPoint q = curve.Node(i);
    MbCartPoint3D p(q.x, q.y, 0.0);
    p.Transform(from);
    pointList.Add(p);
  }
  SyncUppIndex();
  closed = curve.closed;
  paramList = curve.paramList;
  ClearDirections();
  // the 2D flags say which directions were given; a closed curve uses neither
  auto place3d = [&](const MbVector& v, MbVector3D& out) {
    out.Init(v.x, v.y, 0.0);
    out.Transform(from);
    // CalculateCurve multiplies a given direction by the chord length and therefore needs a unit
    // vector, whatever the matrix does to lengths.
    out.Normalize();
  };
  hasStartTangent = curve.hasStartTangent;
  hasEndTangent = curve.hasEndTangent;
  if (hasStartTangent) place3d(curve.startTangent, startTangent);
  if (hasEndTangent) place3d(curve.endTangent, endTangent);
  segmentCount = int32_t(paramList.Count()) - 1;
  // An empty parameter list would give -1 segments.
  if (segmentCount < 0) segmentCount = 0;
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// GeometricItem and MbCurve3D

MbCurve3D* MbHermit3D::Duplicate() const { return new MbHermit3D(*this); }

bool MbHermit3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbHermit3D& o = static_cast<const MbHermit3D&>(other);
  if (o.pointList.Count() != pointList.Count() || o.paramList.Count() != paramList.Count() ||
      o.closed != closed || o.segmentCount != segmentCount)
    return false;
  for (unsigned i = 0; i < pointList.Count(); ++i)
    if (!(pointList[i] == o.pointList[i])) return false;
  // Written as a negated comparison so that a NaN parameter counts as a difference.
  for (unsigned i = 0; i < paramList.Count(); ++i)
    if (!(std::fabs(paramList[i] - o.paramList[i]) < Math3D::paramEpsilon)) return false;
  // the end directions shape an open curve as much as its points do
  if (o.hasStartTangent != hasStartTangent || o.hasEndTangent != hasEndTangent) return false;
  // A direction is compared only when its flag is set, because without the flag it has no effect
  // on the shape.
  if (hasStartTangent && !(startTangent == o.startTangent)) return false;
  if (hasEndTangent && !(endTangent == o.endTangent)) return false;
  return true;
}

bool MbHermit3D::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbHermit3D&>(other));
  return true;
}

// The parameters stay as they are, so each node keeps its parameter even when the matrix changes
// the distances. The directions are made unit vectors again because the matrix may stretch them.
void MbHermit3D::Transform(const MbMatrix3D& m) {
  for (MbCartPoint3D& p : pointList) p.Transform(m);
  if (hasStartTangent) {
    startTangent.Transform(m);
    startTangent.Normalize();
  }
  if (hasEndTangent) {
    endTangent.Transform(m);
    endTangent.Normalize();
  }
  Refresh();
}

void MbHermit3D::Move(const MbVector3D& v) {
  for (MbCartPoint3D& p : pointList) p.Move(v);
  // A shift moves the box without changing its size, so its corners are moved rather than computed
  // anew; an empty box has no corners to move. The directions do not depend on position and stay.
  if (!cube.IsEmpty()) {
    cube.pmin.Move(v);
    cube.pmax.Move(v);
  }
  // The cached segment holds copies of the old end points and would give unshifted positions.
  DropSegment();
}

void MbHermit3D::Rotate(const MbAxis3D& axis, double angle) {
  for (MbCartPoint3D& p : pointList) p.Rotate(axis, angle);
  if (hasStartTangent) startTangent.Rotate(axis, angle);
  if (hasEndTangent) endTangent.Rotate(axis, angle);
  // The box is parallel to the axes, and turning its corners would not give the box of the turned
  // curve, so it is emptied.
  cube.SetEmpty();
  DropSegment();
}

bool MbHermit3D::Scale(double sx, double sy, double sz, double&) {
  for (MbCartPoint3D& p : pointList) p.Init(p.x * sx, p.y * sy, p.z * sz);
  if (hasStartTangent) {
    // Unequal factors turn a direction as well as stretch it: (0.6, 0.8, 0) scaled by 2, 1, 1
    // becomes (1.2, 0.8, 0), which is then brought back to unit length.
    startTangent.Init(startTangent.x * sx, startTangent.y * sy, startTangent.z * sz);
    startTangent.Normalize();
  }
  if (hasEndTangent) {
    endTangent.Init(endTangent.x * sx, endTangent.y * sy, endTangent.z * sz);
    endTangent.Normalize();
  }
  Refresh();
  return false;
}

double MbHermit3D::GetTMax() const {
  if (paramList.Count() == 0) return 0.0;
  // The index is clamped into the list, so a segment count that does not match the parameters
  // still yields a stored parameter.
  return paramList[unsigned(std::clamp<int64_t>(segmentCount, 0, int64_t(paramList.Count()) - 1))];
}

double MbHermit3D::GetTMin() const { return paramList.Count() ? paramList[0] : 0.0; }

// t is also an output: Evaluate wraps it into the range of a closed curve or clamps it to the ends
// of an open one. Callers that still need their own value pass a copy.
void MbHermit3D::PointOn(double& t, MbCartPoint3D& p) const {
  MbVector3D v;
  Evaluate(t, 0, v);
  p.Init(v.x, v.y, v.z);
}

void MbHermit3D::FirstDer(double& t, MbVector3D& d) const { Evaluate(t, 1, d); }

void MbHermit3D::SecondDer(double& t, MbVector3D& d) const { Evaluate(t, 2, d); }

void MbHermit3D::ThirdDer(double& t, MbVector3D& d) const { Evaluate(t, 3, d); }

void MbHermit3D::Inverse() {
  if (uppIndex <= 0 || int(pointList.Count()) < 2) return;
  // A closed curve keeps point 0 in place and reverses the rest, so it still starts at the same
  // point: P0, P1, P2 becomes P0, P2, P1.
  ArInvert(closed ? 1 : 0, uppIndex, pointList);
  const int m = int(paramList.Count());
  if (m >= 2) {
    const double tmin = paramList[0], tmax = paramList[unsigned(m - 1)];
    SArray<double> rev(0, 2);
    rev.Reserve(unsigned(m));
    rev.Add(tmin);
    // Rebuilds the parameters by adding the spans from last to first: 0, 1, 3, 6 has the spans 1,
    // 2, 3 and becomes 0, 3, 5, 6.
    for (int i = 1; i < m; ++i)
      rev.Add(rev[unsigned(i - 1)] + std::fabs(paramList[unsigned(m - i)] - paramList[unsigned(m - i - 1)]));
    // The sums carry rounding errors; this sets the ends to the old limits again, so the range of
    // the curve does not drift.
    SetLimitParam(rev, tmin, tmax);
    paramList = rev;
  }
  // The old end is the new start, and since travel runs the other way each direction also changes
  // its sign.
  std::swap(hasStartTangent, hasEndTangent);
  std::swap(startTangent, endTangent);
  startTangent = -startTangent;
  endTangent = -endTangent;
  DropSegment();
}

// Samples the point and first derivative at each node and hands them over with the node
// parameters. A closed curve passes n points but n + 1 parameters; the last parameter belongs to
// point 0 again.
bool MbHermit3D::Nurbs(MbNurbs3D& nurbs, bool) const {
  if (uppIndex <= 0 || !IsUsable()) return false;
  const int n = int(pointList.Count());
  SArray<MbCartPoint3D> pts(0, 2);
  SArray<MbVector3D> ders(0, 2);
  pts.Reserve(unsigned(n));
  ders.Reserve(unsigned(n));
  for (int i = 0; i < n; ++i) {
    double t = paramList[unsigned(i)];
    MbCartPoint3D p;
    MbVector3D d;
    PointOn(t, p);
    // PointOn may have changed t, so the node's parameter is loaded again before the derivative is
    // taken.
    t = paramList[unsigned(i)];
    FirstDer(t, d);
    pts.Add(p);
    ders.Add(d);
  }
  return nurbs.CreateNURBS4(pts, ders, paramList, closed);
}

bool MbHermit3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  if (uppIndex <= 0 || segmentCount <= 0 || !IsUsable()) return false;
  const double tmin = GetTMin(), tmax = GetTMax(), period = tmax - tmin;
  // The range is put in the curve's own direction first. For a sense of zero or less the ends are
  // swapped here and the finished NURBS is reversed at the end.
  MbCartPoint range = sense > 0 ? MbCartPoint(t1, t2) : MbCartPoint(t2, t1);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(tmin, tmax, closed, range, whole, seam)) return false;
  double w1 = range.x, w2 = range.y;
  // The whole curve from its own start needs no cutting and goes through the full conversion. A
  // whole closed curve that starts elsewhere continues below.
  if (whole && std::fabs(w1 - tmin) < Math3D::paramEpsilon) {
    if (!Nurbs(nurbs, approx)) return false;
    if (sense <= 0) nurbs.Inverse();
    return true;
  }
  const int pc = int(paramList.Count());
  int s = 0, e = 0;
  ArFind(paramList, w1, s);
  ArFind(paramList, w2, e);
  e -= 1;
  if (s < pc && e < segmentCount) {
    // The ends w1 and w2 are sampled separately, so a node that coincides with one of them is left
    // out; taking it twice would make a span of almost zero length.
    if (std::fabs(paramList[unsigned(s)] - w1) < Math3D::paramEpsilon) ++s;
    if (e >= 0 && std::fabs(paramList[unsigned(e)] - w2) < Math3D::paramEpsilon) --e;
    if (seam) {
      // Indices from pc on mean a second pass through the list after the seam. For a closed curve
      // with parameters 0, 1, 2, 3 cut from 2.5 to 1.5, s = 3 and e = 1 become 3 .. 5 and w2
      // becomes 4.5; the parameters passed on are 2.5, 3, 4, 4.5.
      e += pc;
      w2 += period;
    }
  } else {
    s = 0;
    e = -1;
  }
  const bool resultClosed = whole && closed;
  SArray<MbCartPoint3D> pts(0, 2);
  SArray<MbVector3D> ders(0, 2);
  SArray<double> params(0, 2);
  auto take = [&](double t) {
    double u = t;
    MbCartPoint3D p;
    MbVector3D d;
    PointOn(u, p);
    u = t;
    FirstDer(u, d);
    pts.Add(p);
    ders.Add(d);
  };
  take(w1);
  params.Add(w1);
  for (int i = s; i <= e; ++i) {
    if (i == pc) continue; // the seam: point 0 is already there as the closing end
    double t = paramList[unsigned(i % pc)];
    // Nodes behind the seam are raised by one period to keep the list increasing; Evaluate wraps
    // them back when the point is computed.
    if (seam && t < w1) t += period;
    take(t);
    params.Add(t);
  }
  // On a closed result the end point is the start point, so only its parameter is added, which
  // leaves one parameter more than points.
  if (!resultClosed) take(w2);
  params.Add(w2);
  if (!nurbs.CreateNURBS4(pts, ders, params, resultClosed)) return false;
  if (sense <= 0) nurbs.Inverse();
  return true;
}

MbCurve3D* MbHermit3D::Trimmed(double t1, double t2, int sense) const {
  // The caller owns the piece. When Break refuses the range, the result is an empty curve and not
  // null.
  MbHermit3D* piece = new MbHermit3D();
  if (sense < 0) {
    // Break cuts in the direction of growing parameters, so for a negative sense the limits are
    // passed in exchanged order and the piece is reversed afterwards.
    if (Break(*piece, t2, t1)) piece->Inverse();
  } else {
    Break(*piece, t1, t2);
  }
  return piece;
}

double MbHermit3D::Step(double t, double sag) const {
  double d = MbCurve3D::Step(t, sag);
  const int k = GetIndex(t);
  // A step must not jump over a node, where the curve's formula changes. With nodes 0, 1, 2 and t
  // = 0.8 a step of 0.5 is cut to 0.2 plus a small excess. The excess carries the walk past the
  // node, because GetIndex counts the node itself to the segment before it.
  if (k + 1 < int(paramList.Count()) && t + d > paramList[unsigned(k + 1)])
    d = paramList[unsigned(k + 1)] - t + Math::paramDeltaMin;
  return std::max(d, Math3D::paramDeltaMin);
}

double MbHermit3D::DeviationStep(double t, double angle) const {
  double d = MbCurve3D::DeviationStep(t, angle);
  const int k = GetIndex(t);
  if (k + 1 < int(paramList.Count()) && t + d > paramList[unsigned(k + 1)])
    d = paramList[unsigned(k + 1)] - t + Math::paramDeltaMin;
  const int n = int(pointList.Count());
  // The step is capped at half the average parameter range per point: a range of 4 with 4 points
  // gives at most 0.5.
  const double q = n > 0 ? (GetTMax() - GetTMin()) / (2.0 * n) : GetTMax() - GetTMin();
  if (d > q) d = q;
  if (d < q * Math3D::paramDeltaMin) d = q * Math3D::paramDeltaMin;
  return std::max(d, Math3D::paramDeltaMin);
}

double MbHermit3D::GetLengthEvaluation() const { return CachedLengthEvaluation(); }

double MbHermit3D::CalculateLength(double t1, double t2) const {
  if (t1 > t2) std::swap(t1, t2);
  // The negated test also returns zero length when a limit is NaN.
  if (!(t2 - t1 > 0.0)) return 0.0;
  SArray<double> bounds(0, 8);
  // The range is first divided into smooth stretches and the speed is integrated over each of
  // them, so that one integral does not run across a break of the curve.
  detail::SmoothStretches(*this, t1, t2, bounds, Math3D::paramEpsilon);
  detail::WalkBudget walk;
  int splits = detail::kAdaptiveGaussWalkSplits;
  MbVector3D d;
  auto speed = [&](double u) {
    _FirstDer(u, d);
    return d.Length();
  };
  double sum = 0.0;
  for (unsigned i = 0; i + 1 < bounds.Count(); ++i)
    curve_walk::WalkCurve(*this, bounds[i], bounds[i + 1], walk, [&](double a, double b) {
      sum += std::fabs(detail::AdaptiveGaussIntegral(a, b, speed, detail::kLengthAccuracy, 0.0, splits));
    });
  return sum;
}

bool MbHermit3D::GetBreakInfo(MbBreakInfo& info) const {
  // every node is a break, as for the 2D Hermite curve, so a curve and its plane image agree
  info.Flush();
  info.closed = closed;
  // An open curve reports period 0. A closed one lists its seam twice below, as the first and as
  // the last parameter.
  info.period = closed ? GetTMax() - GetTMin() : 0.0;
  info.Reserve(paramList.Count());
  for (double t : paramList) {
    info.params.Add(t);
    info.items.Add(MbBreakItem(2));
  }
  return true;
}

MbCurve2D* MbHermit3D::GetMap(const MbPlacement3D& place, double, MbCartPoint* range) const {
  MbNurbs3D nurbs;
  if (range != nullptr) {
    if (!Nurbs(nurbs, range->x, range->y, 1, false)) return nullptr;
  } else if (!Nurbs(nurbs, false)) {
    return nullptr;
  }
  SArray<MbCartPoint> flat(0, 2);
  // The map into the plane is affine, so moving the control points and keeping weights and knots
  // gives the image of the NURBS itself, without sampling. This is why the sag argument is not
  // used.
  Transform3DTo2D(0, int(nurbs.pointList.Count()) - 1, nurbs.pointList, place.GetMatrixInto(), flat);
  // A curve seen end-on shrinks to a point and has no map. This is tested before the line, and the
  // line before the general NURBS, so the simplest form is returned.
  if (IsPointConfluent(flat)) return nullptr;
  if (MbCurve2D* line = CreateLine2D(0, int(flat.Count()) - 1, flat, false)) return line;
  MbNurbs* result = new MbNurbs();
  if (!result->Init(nurbs.order, nurbs.closed, flat, nurbs.weights, nurbs.knots, int(nurbs.form))) {
    delete result;
    return nullptr;
  }
  return result;
}

int MbHermit3D::GetCount() const { return 2 * int(pointList.Count()); }

// ---------------------------------------------------------------------------------------------
// The point-curve interface

MbCurve3D* MbHermit3D::TrimmBreak(double t1, double t2, int sense) const { return Trimmed(t1, t2, sense); }

// Has to follow every change to the points or parameters: it brings uppIndex and segmentCount back
// in step with the two lists before the curve is refreshed.
void MbHermit3D::Rebuild() {
  SyncUppIndex();
  segmentCount = std::max(int32_t(paramList.Count()) - 1, 0);
  Refresh();
}

void MbHermit3D::SetClosed(bool c) {
  if (c == closed) return;
  const int n = int(pointList.Count());
  const int pc = int(paramList.Count());
  if (c) {
    // the closing segment gets a span of its own, so the parameters stay one more than the points
    if (n >= 2 && pc == n) {
      const MbCartPoint3D& last = pointList[unsigned(n - 1)];
      const double span = paramList[unsigned(n - 1)] - paramList[unsigned(n - 2)];
      const double ratio =
          Chord(last.DistanceToPoint(pointList[0])) / Chord(last.DistanceToPoint(pointList[unsigned(n - 2)]));
      // The closing span keeps the parameter rate of the last segment: a span of 1 over length 2
      // and a closing length of 3 give a new span of 1.5.
      paramList.Add(paramList[unsigned(n - 1)] + std::max(span * ratio, Math3D::paramAccuracy));
    }
  } else if (pc == n + 1 && pc > 0) {
    // Opening the curve drops only the parameter of the return to point 0; all points stay.
    paramList.RemoveInd(unsigned(pc - 1));
  }
  closed = c;
  Rebuild();
}

void MbHermit3D::AddPoint(const MbCartPoint3D& p) {
  const int n = int(pointList.Count());
  const int u = n - 1;
  const int pc = int(paramList.Count());
  if (n <= 1 || pc < n) {
    pointList.Add(p);
    if (n <= 1 && pc <= n)
      paramList.Add(1.0);
    else
      paramList.Add(pc > 0 ? paramList[unsigned(pc - 1)] + 1.0 : 1.0);
  } else if (closed && pc == n + 1) {
    // On a closed curve the new point comes between the last one and point 0, so the closing span
    // is divided by the two distances and the range stays the same. With tu = 2, te = 3 and
    // distances 1 and 3 the new parameter is 2.25.
    const double r1 = Chord(p.DistanceToPoint(pointList[unsigned(u)]));
    const double r2 = Chord(p.DistanceToPoint(pointList[0]));
    const double tu = paramList[unsigned(u)], te = paramList[unsigned(u + 1)];
    pointList.Add(p);
    paramList.InsertInd(unsigned(u + 1), tu + (te - tu) * r1 / (r1 + r2));
  } else {
    // On an open curve the range grows at the rate of the last segment: a span of 1 over length 2
    // and a new point 4 away add 2.
    const double tu = paramList[unsigned(u)], tv = paramList[unsigned(u - 1)];
    double g = (tu - tv) * Chord(p.DistanceToPoint(pointList[unsigned(u)])) /
               Chord(pointList[unsigned(u)].DistanceToPoint(pointList[unsigned(u - 1)]));
    // Keeps the new parameter above the last one when the new point lies almost on it.
    if (g < Math3D::paramAccuracy) g = Math3D::paramAccuracy;
    pointList.Add(p);
    paramList.Add(tu + g);
  }
  Rebuild();
}

void MbHermit3D::InsertPoint(int index, const MbCartPoint3D& p) {
  const int n = int(pointList.Count());
  if (index > uppIndex || index >= n) {
    AddPoint(p);
    return;
  }
  if (index < 0) index = 0;
  const int pc = int(paramList.Count());
  double t = 0.0;
  if (n == 1) {
    t = pc > 0 ? paramList[0] - 1.0 : 0.0;
  } else if (pc < n) {
    t = index < pc ? paramList[unsigned(index)] - 1.0 : 0.0; // inconsistent counts: any parameter keeps it
  } else if (index > 0) {
    // Between two points the span is divided in the ratio of the distances to them, so the
    // parameters of the other points do not move.
    const double h = paramList[unsigned(index)] - paramList[unsigned(index - 1)];
    const double r1 = Chord(p.DistanceToPoint(pointList[unsigned(index - 1)]));
    const double r2 = Chord(p.DistanceToPoint(pointList[unsigned(index)]));
    t = paramList[unsigned(index - 1)] + h * r1 / (r1 + r2);
  } else if (closed && pc == n + 1) {
    const double h = paramList[unsigned(n)] - paramList[unsigned(n - 1)];
    const double r1 = Chord(p.DistanceToPoint(pointList[unsigned(n - 1)]));
    const double r2 = Chord(p.DistanceToPoint(pointList[0]));
    t = paramList[0] - h * r2 / (r1 + r2);
  } else {
    // The mirror image of the open case in AddPoint: the first segment's rate is continued
    // backwards, and the new start parameter lies below the old one.
    double g = (paramList[1] - paramList[0]) * Chord(p.DistanceToPoint(pointList[0])) /
               Chord(pointList[1].DistanceToPoint(pointList[0]));
    if (g < Math3D::paramAccuracy) g = Math3D::paramAccuracy;
    t = paramList[0] - g;
  }
  pointList.InsertInd(unsigned(index), p);
  paramList.InsertInd(unsigned(std::min(index, int(paramList.Count()))), t);
  Rebuild();
}

void MbHermit3D::RemovePoint(int index) {
  if (index < 0 || index >= int(pointList.Count())) return;
  pointList.RemoveInd(unsigned(index));
  // Point and parameter go together, so the counts stay in step for open and closed curves. For an
  // interior point the two spans beside it merge into one.
  if (index < int(paramList.Count())) paramList.RemoveInd(unsigned(index));
  Rebuild();
}

void MbHermit3D::RemovePoints() {
  pointList.Flush();
  paramList.Flush();
  Rebuild();
}

bool MbHermit3D::ChangePoint(int index, const MbCartPoint3D& p) {
  if (index < 0 || index >= int(pointList.Count())) return false;
  // Only the position changes. The parameters keep their values, even if they no longer match the
  // new chord lengths.
  pointList[unsigned(index)] = p;
  Rebuild();
  return true;
}

void MbHermit3D::GetPoint(int index, MbCartPoint3D& p) const {
  // For an index outside the list p keeps the value the caller gave it.
  if (index >= 0 && index < int(pointList.Count())) p = pointList[unsigned(index)];
}

void MbHermit3D::GetRuleInterval(int index, double& t1, double& t2) const {
  const int m = int(paramList.Count());
  if (m == 0) {
    t1 = t2 = 0.0;
    return;
  }
  auto at = [&](int i) { return paramList[unsigned(std::clamp(i, 0, m - 1))]; };
  if (closed) {
    if (m >= 1) {
      // The index wraps by the number of parameters, not points, so the closing end counts as an
      // index of its own.
      index %= m;
      if (index < 0) index += m;
    }
    if (segmentCount < 3 || m < 3) {
      t1 = GetTMin();
      t2 = GetTMax();
      return;
    }
    // At the seam the neighbouring span is continued beyond the range. With parameters 0, 1, 3, 6
    // index 0 gives [-3, 1] and index 3 gives [3, 7].
    t1 = index == 0 ? at(0) - (at(m - 1) - at(m - 2)) : at(index - 1);
    t2 = index >= m - 1 ? at(m - 1) + (at(1) - at(0)) : at(index + 1);
    return;
  }
  index = std::clamp(index, 0, m);
  t1 = index == 0 ? at(0) : at(index - 1);
  t2 = index >= m - 1 ? at(m - 1) : at(index + 1);
}

void MbHermit3D::InsertPoint(double t, MbCartPoint3D& p) {
  const int n = int(pointList.Count());
  const int pc = int(paramList.Count());
  if (!std::isfinite(t)) return;
  if (n == 0 || pc == 0) {
    pointList.Add(p);
    paramList.Add(t);
    Rebuild();
    return;
  }
  const int k = GetIndex(t);
  // A parameter that practically hits a node replaces that node's point instead of adding a second
  // one next to it. This comes before the tests for the ends, so a t barely outside the range also
  // replaces the end point.
  if (k < pc && std::fabs(paramList[unsigned(k)] - t) < Math3D::paramRegion) {
    pointList[unsigned(k % n)] = p;
  } else if (k + 1 < pc && std::fabs(paramList[unsigned(k + 1)] - t) < Math3D::paramRegion) {
    // The modulo matters at the seam: with three points and parameters 0, 1, 2, 3, t = 3 gives k +
    // 1 = 3, which is point 0.
    pointList[unsigned((k + 1) % n)] = p;
  } else if (!closed && t < paramList[0]) {
    pointList.InsertInd(0, p);
    paramList.InsertInd(0, t);
  } else if (!closed && t > paramList[unsigned(pc - 1)]) {
    pointList.Add(p);
    paramList.Add(t);
  } else {
    // Both lists receive the new entry directly after the start of the segment: with nodes 0, 1, 2
    // and t = 1.5, k is 1 and both insertions happen at index 2.
    paramList.InsertInd(unsigned(std::min(k + 1, pc)), t);
    pointList.InsertInd(unsigned(std::min(k % n + 1, n)), p);
  }
  Rebuild();
}

// ---------------------------------------------------------------------------------------------
// Own operations

int MbHermit3D::GetIndex(double t) const {
  const int segs = std::min<int>(segmentCount, int(paramList.Count()));
  if (segs <= 0) return 0;
  // the first parameter of [0, segmentCount) at or above t
  const double* b = paramList.GetAddr();
  const int i = int(std::lower_bound(b, b + segs, t) - b);
  // A node's parameter counts to the segment that ends there: with 0, 1, 2, t = 1 gives 0, while
  // LocalCoordinate chooses segment 1. The last parameter is not searched, so a t at or beyond the
  // end gives the last segment.
  return std::max(i - 1, 0);
}

bool MbHermit3D::LocalCoordinate(double& t, int& i0, int& i1, double& u0, double& u1, double& t0,
                                 double& t1) const {
  i0 = i1 = 0;
  u0 = u1 = t0 = t1 = 0.0;
  if (!IsUsable()) {
    t = GetTMin();
    return false;
  }
  const double tmin = paramList[0], tmax = paramList[unsigned(segmentCount)];
  const double period = tmax - tmin;
  if (!std::isfinite(t)) t = tmin;
  if (closed && period > 0.0) {
    // fmod in place of repeated steps: the same wrap, bounded for any t
    if (t < tmin || t > tmax) {
      // fmod keeps the sign of its first argument, so a negative remainder is raised by one
      // period: in the range [0, 3], t = 7 becomes 1 and t = -1 becomes 2. A t equal to tmax is
      // not wrapped and stays at the end of the last segment.
      t = tmin + std::fmod(t - tmin, period);
      if (t < tmin) t += period;
    }
  } else {
    t = std::clamp(t, tmin, tmax);
  }
  // the first parameter of [0, segmentCount) above t: an interior point's parameter starts a segment
  const double* b = paramList.GetAddr();
  // The last parameter is left out of the search so that i1 stays a valid index: with 0, 1, 2,
  // both t = 1 and t = 2 give segment 1.
  const int i = int(std::upper_bound(b, b + segmentCount, t) - b);
  i0 = std::max(i - 1, 0);
  i1 = i0 + 1;
  t0 = paramList[unsigned(i0)];
  t1 = paramList[unsigned(i1)];
  // A zero span would divide by zero below. i0 is already set by now, and Evaluate uses it to
  // return that point.
  if (t0 == t1) return false;
  // u0 falls from 1 at t0 to 0 at t1 while u1 rises from 0 to 1; their sum is 1.
  u0 = (t - t1) / (t0 - t1);
  u1 = (t - t0) / (t1 - t0);
  return true;
}

// Sets the weights of start point, end point, start tangent and end tangent, in this order. The
// factor h turns tangents per unit of t into lengths. At mid-segment with h = 2 the weights are
// 0.5, 0.5, 0.25, -0.25.
void MbHermit3D::ParamPoint(double u0, double u1, double t0, double t1) const {
  const double s = u1, h = t1 - t0;
  hermiteBasis[0] = 3.0 * u0 * u0 - 2.0 * u0 * u0 * u0;
  hermiteBasis[1] = 3.0 * s * s - 2.0 * s * s * s;
  hermiteBasis[2] = u0 * u0 * s * h;
  hermiteBasis[3] = -s * s * u0 * h;
}

// Derivatives of the ParamPoint weights by t, not by u, hence the divisions by the span. At t0
// they are 0, 0, 1, 0 and at t1 they are 0, 0, 0, 1, so the curve takes the two tangents exactly.
void MbHermit3D::ParamFirst(double u0, double u1, double t0, double t1) const {
  const double s = u1;
  hermiteBasis[0] = (6.0 * u0 - 6.0 * u0 * u0) / (t0 - t1);
  hermiteBasis[1] = (6.0 * s - 6.0 * s * s) / (t1 - t0);
  hermiteBasis[2] = 3.0 * u0 * u0 - 2.0 * u0;
  hermiteBasis[3] = 3.0 * s * s - 2.0 * s;
}

void MbHermit3D::ParamSecond(double u0, double u1, double t0, double t1) const {
  const double s = u1, h = t1 - t0;
  hermiteBasis[0] = (6.0 - 12.0 * u0) / (h * h);
  hermiteBasis[1] = (6.0 - 12.0 * s) / (h * h);
  hermiteBasis[2] = (6.0 * u0 - 2.0) / (t0 - t1);
  hermiteBasis[3] = (6.0 * s - 2.0) / (t1 - t0);
}

// The third derivative of a cubic is constant, so no local coordinate is needed; it can change
// only from one segment to the next.
void MbHermit3D::ParamThird(double t0, double t1) const {
  const double a = t0 - t1, b = t1 - t0;
  hermiteBasis[0] = -12.0 / (a * a * a);
  hermiteBasis[1] = -12.0 / (b * b * b);
  hermiteBasis[2] = 6.0 / (a * a);
  hermiteBasis[3] = 6.0 / (b * b);
}

// Fills the cached segment with its end points and tangents. At an inner node the tangent is the
// difference of the two neighbouring points over the difference of their parameters. Both
// adjoining segments arrive at the same value, which makes the first derivative continuous there.
void MbHermit3D::CalculateCurve(int i0, int i1, double t0, double t1) const {
  if (!IsUsable() || i0 < 0 || i1 > segmentCount) return;
  const int n = int(pointList.Count());
  lastParam = i0;
  const MbCartPoint3D& P0 = pointList[unsigned(i0)];
  const MbCartPoint3D& P1 = pointList[unsigned(i1 % n)];
  segStart = P0;
  segEnd = P1;
  const double A = t1 - t0;
  const MbVector3D chord = P1 - P0;
  // o and m are the points before and after the segment. On an open curve o = -1 or m = n means
  // there is none; a closed curve wraps around. With three closed points the segment 2 to 3 ends
  // at point 0 and has o = 1 and m = 1.
  int o = i0 - 1;
  int m = i1 % n + 1;
  if (closed) {
    if (o < 0) o = n - 1;
    if (m >= n) m -= n;
  }
  const bool hasPrev = o >= 0;
  const bool hasNext = closed || m < n;
  double tp = 0.0, tn = 0.0;
  if (hasPrev)
    tp = i0 > 0 ? paramList[unsigned(i0 - 1)]
                : t0 - (paramList[unsigned(segmentCount)] - paramList[unsigned(segmentCount - 1)]);
  // Behind the seam the first span is laid after the end: with parameters 0, 1, 3, 6 the neighbour
  // of the last segment gets 6 + 1 = 7.
  if (hasNext) tn = i1 < segmentCount ? paramList[unsigned(i1 + 1)] : t1 + (paramList[1] - paramList[0]);

  // the end of a given direction scaled to the chord's speed, turned along the chord
  auto given = [&](MbVector3D d) {
    // A direction and its opposite therefore give the same end: for the chord (2,0,0) over a span
    // of 1, (-1,0,0) yields the tangent (2,0,0).
    if (chord * d < 0.0) d = -d;
    return Div(d * chord.Length(), A);
  };
  if (hasPrev) {
    segStartTangent = Div(P1 - pointList[unsigned(o)], t1 - tp);
  } else if (hasStartTangent) {
    segStartTangent = given(startTangent);
  } else if (n >= 3) {
    // natural start: zero second derivative at t0 against the central difference at P1
    auxPoint = pointList[2];
    auxTangent = Div(auxPoint - P0, paramList[2] - paramList[0]);
    const double c0 = A != 0.0 ? -4.0 / A : 0.0;
    // Setting 6 chord / A^2 - 4 T0 / A - 2 T1 / A to zero gives T0 = 1.5 chord / A - T1 / 2. When
    // the factor 4 / A is negligible, on a very long span, the equation cannot be solved reliably
    // and the tangent is zero.
    segStartTangent =
        std::fabs(c0) <= Math3D::paramEpsilon ? MbVector3D() : Div(chord * 3.0, 2.0 * A) - auxTangent * 0.5;
  } else {
    segStartTangent = Div(chord, A);
  }
  if (hasNext) {
    segEndTangent = Div(pointList[unsigned(m)] - P0, tn - t0);
  } else if (hasEndTangent) {
    segEndTangent = given(endTangent);
  } else if (hasPrev) {
    // The natural end, built like the natural start: zero second derivative at t1 against the
    // central difference at P0.
    auxPoint = pointList[unsigned(o)];
    auxTangent = Div(P1 - auxPoint, t1 - tp);
    const double c1 = A != 0.0 ? 4.0 / A : 0.0;
    segEndTangent =
        std::fabs(c1) <= Math3D::paramEpsilon ? MbVector3D() : Div(chord * 3.0, 2.0 * A) - auxTangent * 0.5;
  } else {
    segEndTangent = Div(chord, A);
  }
}

// The piece is a new open curve through the two cut points and the nodes between them. It keeps
// their parameters and takes the curve's directions at the cuts. Its other tangents are worked out
// again from its own points.
bool MbHermit3D::Break(MbHermit3D& out, double t1, double t2) const {
  if (!IsUsable() || !std::isfinite(t1) || !std::isfinite(t2)) return false;
  const double tmin = GetTMin(), tmax = GetTMax(), period = tmax - tmin;
  if (!(period > 0.0)) return false;
  if (!closed) {
    if (std::fabs(t2 - t1) < Math3D::paramEpsilon) return false;
    if (t2 < t1) std::swap(t1, t2);
    t1 = std::clamp(t1, tmin, tmax);
    t2 = std::clamp(t2, tmin, tmax);
    if (std::fabs(t2 - t1) < Math3D::paramEpsilon) return false; // both ends beyond one end
  } else {
    // The start is wrapped into [tmin, tmax) and the end into (tmin, tmax]. The seam thus counts
    // as the beginning for t1 and as the end for t2, and equal limits give a full turn.
    t1 = tmin + std::fmod(t1 - tmin, period);
    if (t1 < tmin) t1 += period;
    if (t1 >= tmax) t1 = tmin;
    t2 = tmin + std::fmod(t2 - tmin, period);
    if (t2 <= tmin) t2 += period;
    if (t2 > tmax) t2 = tmax;
  }
  SArray<double> params(0, 2);
  params.Reserve(paramList.Count() + 2);
  params.Add(t1);
  const int pc = int(paramList.Count());
  if (closed && t2 <= t1) {
    // The piece crosses the seam. With parameters 0, 1, 2, 3 and a cut from 2.5 to 1.5, t2 becomes
    // 4.5 and the list is 2.5, 3, 4, 4.5. The second loop starts at 1 because parameter 0 plus the
    // period is the seam, already added.
    t2 += period;
    for (int i = 0; i < pc; ++i)
      if (paramList[unsigned(i)] > t1) params.Add(paramList[unsigned(i)]);
    for (int i = 1; i < pc; ++i) {
      const double t = paramList[unsigned(i)] + period;
      if (!(t < t2)) break;
      params.Add(t);
    }
  } else {
    for (int i = 0; i < pc; ++i) {
      const double t = paramList[unsigned(i)];
      if (t > t1 && t < t2) params.Add(t);
    }
  }
  params.Add(t2);
  SArray<MbCartPoint3D> pts(0, 2);
  pts.Reserve(params.Count());
  for (double t : params) {
    double u = t;
    MbCartPoint3D p;
    PointOn(u, p);
    pts.Add(p);
  }
  MbVector3D d1, d2;
  double u = t1;
  FirstDer(u, d1);
  u = t2;
  FirstDer(u, d2);
  // There is one parameter for each point, so Init takes them unchanged. The piece therefore
  // starts at parameter t1, not at 0, and after a seam its parameters run beyond the range of this
  // curve.
  out.Init(pts, params, false, d1, d2);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Helpers

bool MbHermit3D::IsUsable() const {
  const int n = int(pointList.Count());
  if (n < 2) return false;
  // n points make n - 1 segments when open and n when closed, with one parameter more than
  // segments. Evaluation indexes the lists on the strength of this test.
  const int want = closed ? n : n - 1;
  return segmentCount == want && int(paramList.Count()) == want + 1;
}

void MbHermit3D::ClearDirections() {
  EmptyLengthEvaluation();
  hasStartTangent = hasEndTangent = false;
  // The vectors must be zero and not just unflagged: the stream stores no flags, and Read decides
  // from the length whether a direction was given.
  startTangent.Init(0.0, 0.0, 0.0);
  endTangent.Init(0.0, 0.0, 0.0);
}

// Common path of position and derivatives: find the segment, make sure its ends and tangents are
// cached, compute the weights for order k, and add up. The cache is written by const calls too, so
// one object must not be evaluated by two threads at once.
void MbHermit3D::Evaluate(double& t, int k, MbVector3D& out) const {
  int i0 = 0, i1 = 0;
  double u0 = 0.0, u1 = 0.0, t0 = 0.0, t1 = 0.0;
  if (!LocalCoordinate(t, i0, i1, u0, u1, t0, t1)) {
    // degenerate: the first point (or a point of a zero span) with no derivatives
    const unsigned at =
        unsigned(std::clamp<int64_t>(i0, 0, std::max<int64_t>(int64_t(pointList.Count()) - 1, 0)));
    out = k == 0 && pointList.Count() > 0 ? AsVector(pointList[at]) : MbVector3D();
    return;
  }
  // Successive evaluations in one segment reuse its end points and tangents. Any code that changes
  // points, parameters or directions must therefore reset lastParam.
  if (lastParam != double(i0)) CalculateCurve(i0, i1, t0, t1);
  switch (k) {
  case 0:
    ParamPoint(u0, u1, t0, t1);
    break;
  case 1:
    ParamFirst(u0, u1, t0, t1);
    break;
  case 2:
    ParamSecond(u0, u1, t0, t1);
    break;
  default:
    ParamThird(t0, t1);
    break;
  }
  out = AsVector(segStart) * hermiteBasis[0] + AsVector(segEnd) * hermiteBasis[1] +
        segStartTangent * hermiteBasis[2] + segEndTangent * hermiteBasis[3];
}

// ---------------------------------------------------------------------------------------------
// Stream

void MbHermit3D::Read(reader& in, MbHermit3D* obj) {
  // Remembered so that only errors raised while this object is read count against it, not those
  // already present in the stream.
  const uint32_t before = in.ErrorWord();
  MbPolyCurve3D::Read(in, obj);
  int32_t segs = 0;
  in >> segs;
  obj->paramList.Flush();
  obj->ClearDirections();
  const int n = int(obj->pointList.Count());
  bool ok = ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) == 0 && segs >= 0;
  if (ok && in.Version() > kOldLayoutVersion) {
    // The count is checked before memory is reserved, and in 64 bits, where segs + 1 cannot
    // overflow.
    ok = in.CheckCount(uint64_t(segs) + 1, 8);
    if (ok) {
      obj->paramList.Reserve(unsigned(segs) + 1);
      for (int64_t i = 0; i <= int64_t(segs) && ok; ++i) {
        double t = 0.0;
        in >> t;
        // Parameters may repeat but not fall; the segment search relies on a sorted list, while
        // zero spans are handled during evaluation.
        ok = detail::WithinStoredMagnitude(t) && (i == 0 || t >= obj->paramList[unsigned(i - 1)]);
        obj->paramList.Add(t);
      }
    }
    in >> obj->startTangent >> obj->endTangent;
    ok = ok && detail::IsStored(obj->startTangent) && detail::IsStored(obj->endTangent);
  } else if (ok) {
    // the old layout held every second point only for the curve
    for (int i = n - 1; i > 0; i -= 2) obj->pointList.RemoveInd(unsigned(i));
    obj->SyncUppIndex();
    // Limits the count before memory is reserved; whether it really fits the points is tested
    // below for both layouts.
    ok = segs <= int32_t(obj->pointList.Count()) + 1;
    if (ok) {
      obj->paramList.Reserve(unsigned(segs) + 1);
      // This layout holds no parameters, so the nodes are numbered evenly 0, 1, 2 and so on.
      for (int32_t i = 0; i <= segs; ++i) obj->paramList.Add(double(i));
    }
  }
  const int kept = int(obj->pointList.Count());
  const int want = obj->closed ? kept : kept - 1;
  // The segments must fit the points, except that a curve of fewer than two points may have none.
  ok = ok && (segs == want || (kept < 2 && segs == 0)) && (kept > 0 || segs == 0) &&
       in.ErrorWord() == (in.ErrorWord() & (before | tapeNoFailureMask));
  if (!ok) {
    in.SetError(tapeBadObject);
    // A failed read leaves an empty open curve instead of half-filled lists, so the later count
    // tests see a consistent object.
    obj->pointList.Flush();
    obj->paramList.Flush();
    obj->closed = false;
    obj->ClearDirections();
    obj->SyncUppIndex();
    segs = 0;
    obj->metricLength = -1.0;
    obj->cube.SetEmpty();
  }
  // Write stores one parameter even for a curve without points; it is dropped here to keep both
  // lists empty.
  if (kept == 0 || !ok) obj->paramList.Flush();
  obj->segmentCount = segs;
  if (!obj->closed) {
    // The flags are derived from the stored vectors. On a closed curve they stay false, as
    // ClearDirections left them.
    obj->hasStartTangent = obj->startTangent.Length() > Math3D::lengthEpsilon;
    obj->hasEndTangent = obj->endTangent.Length() > Math3D::lengthEpsilon;
  }
  obj->lastParam = -999.0;
}

// The order has to match Read: the base part, the segment count, the parameters, then both
// directions.
void MbHermit3D::Write(writer& out, const MbHermit3D* obj) {
  MbPolyCurve3D::Write(out, obj);
  out << obj->segmentCount;
  // Exactly segmentCount + 1 values are written, with 0.0 for any the list lacks, because Read
  // takes that number from the count alone.
  for (int64_t i = 0; i <= int64_t(obj->segmentCount); ++i)
    out << (i < int64_t(obj->paramList.Count()) ? obj->paramList[unsigned(i)] : 0.0);
  out << obj->startTangent << obj->endTangent;
}

TAPE_REGISTER(MbHermit3D);
