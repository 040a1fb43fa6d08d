// MbCubicSpline3D: construction and solving, evaluation, transformations, editing, pieces,
// conversions, steps and the record.
#include "vw3curve/freeform/cubic_spline3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/detail/sur_march.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/sur_step.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/detail/spline_system.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// The last stream version whose spline records hold the second derivatives (the older layout).
constexpr int32_t kOldSplineLayout = 0x0580001C;

// A single NaN or infinite coordinate would spread through the solved system into the second
// derivatives of other points, so the Init overloads that solve test the points with this before
// storing them.
bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Strictly increasing finite values.
bool Increasing(const SArray<double>& t) {
  // An empty list passes, so callers pair this with ParamCountsFit, which asks for at least two
  // parameters. Strict increase keeps the segment lengths that evaluation divides by above zero.
  for (unsigned i = 0; i < t.Count(); ++i) {
    if (!std::isfinite(t[i])) return false;
    // Written as a negated "greater than" so that two equal neighbours are refused as well as a
    // falling pair.
    if (i > 0 && !(t[i] > t[i - 1])) return false;
  }
  return true;
}

// The parameter counts a spline of np points takes (closed: at least 3 parameters, one more than
// points).
bool ParamCountsFit(unsigned np, unsigned nt, bool closed) {
  // Four points take parameters such as 0, 1, 2, 3 when open and 0, 1, 2, 3, 4 when closed. The
  // extra value ends the segment that runs from the last point back to the first.
  if (nt < 2) return false;
  return closed ? (nt >= 3 && nt == np + 1) : nt == np;
}

// The solver in detail works on plain vectors, so positions are handed over as vectors from the
// origin.
MbVector3D AsVector(const MbCartPoint3D& p) { return MbVector3D(p.x, p.y, p.z); }

// The exact derivatives in segment (i0, i1) of length h at its local parameter u: the first (u
// clamped into [0, 1]), the second (linear in the segment), the third (constant).
MbVector3D SegmentFirstDer(const MbCubicSpline3D& c, int i0, int i1, double h, double u) {
  u = std::clamp(u, 0.0, 1.0);
  const double w = 1.0 - u;
  // This is the derivative of the formula in PointOn. At u = 0 the bracket becomes -M1/6 - M0/3
  // and at u = 1 it becomes M1/3 + M0/6, where M0 and M1 are the second derivatives at the
  // segment's two ends. Nurbs uses the same two end values.
  return (c.pointList[unsigned(i1)] - c.pointList[unsigned(i0)]) / h +
         (c.secondDers[unsigned(i1)] * (u * u / 2.0 - 0.16666666666666666) +
          c.secondDers[unsigned(i0)] * (0.16666666666666666 - w * w / 2.0)) *
             h;
}

// Close to either end the stored value is returned as it is, so that a parameter on a knot gives
// exactly the knot's second derivative with no rounding from the blend.
MbVector3D SegmentSecondDer(const MbCubicSpline3D& c, int i0, int i1, double u) {
  const double w = 1.0 - u;
  if (u < Math3D::lengthEpsilon) return c.secondDers[unsigned(i0)];
  if (w < Math3D::lengthEpsilon) return c.secondDers[unsigned(i1)];
  return c.secondDers[unsigned(i0)] * w + c.secondDers[unsigned(i1)] * u;
}

// The second derivative is linear across the segment, so its slope depends on the segment alone;
// StepD and DeviationStepD rely on this and measure it again just when a march enters another
// segment.
MbVector3D SegmentThirdDer(const MbCubicSpline3D& c, int i0, int i1, double h) {
  return (c.secondDers[unsigned(i1)] - c.secondDers[unsigned(i0)]) / h;
}

// One direction of the two-way step march.
struct SplineRun {
  // The start of the march, the parameter reached so far and the step, all in units of the
  // spline's parameter.
  double t0, t, step;
  // A positive code keeps the direction marching, and zero or less stops it. The other field is
  // the segment index passed to the step routine along with the parameter list.
  int code, seg;
  bool fwd;
  // StepD puts the length limit and the sag term here; DeviationStepD puts the angle and 1.0.
  double A, B; // the routine's two allowances
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

MbCubicSpline3D::MbCubicSpline3D()
    : MbPolyCurve3D(), secondDers(5, 5), paramList(5, 5), uppParam(-1), searchIndex(-1) {}

// Builds an empty object for the stream; Read fills the lists and brings the counts in line with
// them.
MbCubicSpline3D::MbCubicSpline3D(TapeInit tag)
    : MbPolyCurve3D(tag), secondDers(0, 2), paramList(0, 2), uppParam(-1), searchIndex(-1) {}

// Delegating to the default constructor first gives Init a complete empty object to clear. Input
// that Init refuses leaves the new spline empty, so a caller can tell by its counts.
MbCubicSpline3D::MbCubicSpline3D(const SArray<MbCartPoint3D>& points, bool cls) : MbCubicSpline3D() {
  Init(points, cls);
}

MbCubicSpline3D::MbCubicSpline3D(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool cls)
    : MbCubicSpline3D() {
  Init(points, params, cls);
}

// The vectors are second derivatives at the points, not tangents, and are taken as given without a
// solve.
MbCubicSpline3D::MbCubicSpline3D(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& ders,
                                 bool cls)
    : MbCubicSpline3D() {
  Init(points, ders, cls);
}

MbCubicSpline3D::MbCubicSpline3D(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& ders,
                                 const SArray<double>& params, bool cls)
    : MbCubicSpline3D() {
  Init(points, ders, params, cls);
}

MbCubicSpline3D::MbCubicSpline3D(const MbCurve3D& curve) : MbCubicSpline3D() { Init(curve); }

MbCubicSpline3D::MbCubicSpline3D(const MbCubicSpline& spline, const MbPlacement3D& place)
    : MbCubicSpline3D() {
  Init(spline, place);
}

// Goes through InitC, so the stored second derivatives are copied and the copy has the same shape
// bit for bit, with no new solve.
MbCubicSpline3D::MbCubicSpline3D(const MbCubicSpline3D& other) : MbCubicSpline3D() { InitC(other); }

MbCubicSpline3D::~MbCubicSpline3D() = default;

// Uses uniform parameters 0, 1, 2 and so on. Three points give 0, 1, 2 when open and 0, 1, 2, 3
// when closed. Fewer than two points, or a coordinate that is not finite, leave the spline empty.
void MbCubicSpline3D::Init(const SArray<MbCartPoint3D>& points, bool cls) {
  // The old content goes before the input is looked at, so refused input leaves no earlier curve
  // behind. It also means that the argument must not be this spline's own pointList.
  Delete();
  if (points.Count() < 2) return;
  for (const MbCartPoint3D& p : points)
    if (!Finite(p)) return;
  pointList = points;
  // Two points cannot enclose anything here, so a request to close them is dropped and the result
  // is a straight open spline.
  closed = cls && points.Count() >= 3;
  const unsigned nt = points.Count() + (closed ? 1 : 0);
  for (unsigned i = 0; i < nt; ++i) paramList.Add(double(i));
  SyncCounts();
  Create();
}

void MbCubicSpline3D::Init(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool cls) {
  Delete();
  // Unlike the overload with uniform parameters, this one does not turn a closed request into an
  // open one: a closed spline must come with one parameter more than it has points, or nothing is
  // built.
  if (!ParamCountsFit(points.Count(), params.Count(), cls) || !Increasing(params)) return;
  for (const MbCartPoint3D& p : points)
    if (!Finite(p)) return;
  pointList = points;
  paramList = params;
  closed = cls;
  SyncCounts();
  Create();
}

// The second derivatives are stored as they come and Create is not called, so the shape is the
// caller's, not that of a solved spline. Both lists must have the same length, because evaluation
// reads them with the same index.
void MbCubicSpline3D::Init(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& ders, bool cls) {
  Delete();
  if (points.Count() < 2 || ders.Count() != points.Count()) return;
  pointList = points;
  secondDers = ders;
  closed = cls && points.Count() >= 3;
  const unsigned nt = points.Count() + (closed ? 1 : 0);
  for (unsigned i = 0; i < nt; ++i) paramList.Add(double(i));
  SyncCounts();
}

// TrimmBreak builds its pieces through this overload. Skipping the solve matters there: solving
// the cut points again could change the end conditions and bend the piece away from the original
// curve.
void MbCubicSpline3D::Init(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& ders,
                           const SArray<double>& params, bool cls) {
  Delete();
  if (!ParamCountsFit(points.Count(), params.Count(), cls) || ders.Count() != points.Count() ||
      !Increasing(params))
    return;
  pointList = points;
  secondDers = ders;
  paramList = params;
  closed = cls;
  SyncCounts();
}

void MbCubicSpline3D::Init(const MbCurve3D& curve) {
  if (&curve == this) return;
  // A segment is fully described by its two ends, and two points give zero second derivatives in
  // Create, so the result is exactly straight.
  if (curve.IsA() == gt_LineSegment3D) {
    MbCartPoint3D a, b;
    curve.GetLimitPoint(1, a);
    curve.GetLimitPoint(2, b);
    SArray<MbCartPoint3D> pts(2, 2);
    pts.Add(a);
    pts.Add(b);
    Init(pts, false);
    return;
  }
  // A spline is copied with its own points and parameters; sampling it as a general curve would
  // replace them with new ones.
  if (curve.IsA() == gt_CubicSpline3D) {
    InitC(static_cast<const MbCubicSpline3D&>(curve));
    return;
  }
  SArray<MbCartPoint3D> pts(0, 2);
  SArray<double> pars(0, 2);
  bool cls = false;
  // For other curves the points, parameters and closed flag are chosen by this call, and the
  // spline then interpolates them. It meets the curve at those points and approximates it in
  // between.
  CrtIntrpltnPr(3, Math3D::approxEpsilon, curve, pts, pars, cls);
  Init(pts, pars, cls);
}

// Lifts the planar spline into space by giving its points and second derivatives z = 0 and taking
// both through the same placement matrix. Parameters stay as they are, so no solve is needed.
void MbCubicSpline3D::Init(const MbCubicSpline& spline, const MbPlacement3D& place) {
  Delete();
  MbMatrix3D from;
  place.GetMatrixFrom(from);
  for (const MbCartPoint& q : spline.pointList) {
    MbCartPoint3D p(q.x, q.y, 0.0);
    p.Transform(from);
    pointList.Add(p);
  }
  for (unsigned i = 0; i < spline.pointList.Count(); ++i) {
    MbVector3D v;
    if (i < spline.secondDers.Count()) v.Init(spline.secondDers[i].x, spline.secondDers[i].y, 0.0);
    v.Transform(from);
    secondDers.Add(v);
  }
  paramList = spline.paramList;
  closed = spline.closed;
  SyncCounts();
}

// Copies the definition together with the cached box, length and search position. The length
// evaluation is dropped rather than copied and will be worked out again on demand.
void MbCubicSpline3D::InitC(const MbCubicSpline3D& other) {
  if (&other == this) return;
  pointList = other.pointList;
  secondDers = other.secondDers;
  paramList = other.paramList;
  uppIndex = other.uppIndex;
  uppParam = other.uppParam;
  searchIndex = other.searchIndex;
  closed = other.closed;
  cube = other.cube;
  metricLength = other.metricLength;
  lastParam = other.lastParam;
  EmptyLengthEvaluation();
}

// With empty lists and counts of -1, IsUsable fails, so evaluation calls on the result give zeros
// instead of reading the arrays.
void MbCubicSpline3D::Delete() {
  Refresh();
  uppParam = -1;
  searchIndex = -1;
  uppIndex = -1;
  pointList.SetMaxCount(0, true);
  secondDers.SetMaxCount(0, true);
  paramList.SetMaxCount(0, true);
}

// Solves for the second derivatives from the current points, parameters and closed flag, which
// must be set before the call. Whatever secondDers held is replaced, and cached values that depend
// on the shape are dropped afterwards.
void MbCubicSpline3D::Create() {
  SyncCounts();
  // With one or two points there is no inner knot to solve for. Zero second derivatives make the
  // segment a straight line.
  if (uppIndex < 2) {
    secondDers.Flush();
    for (int i = 0; i <= uppIndex; ++i) secondDers.Add(MbVector3D(0.0, 0.0, 0.0));
  } else {
    MbVector3D s0(0.0, 0.0, 0.0), sn(0.0, 0.0, 0.0);
    // A closed spline has no free ends, so the end vectors stay zero; an open one gets them
    // estimated from its points and parameters.
    if (!closed) CreateEndS(s0, sn);
    Create(s0, sn, false);
  }
  cube.SetEmpty();
  metricLength = -1.0;
  EmptyLengthEvaluation();
}

// Runs the solver and stores its result. With notAKnot on an open spline the solver may report
// that the second or the second to last point was taken out; pointList and paramList must then
// lose the same entries, or their counts would no longer match the derivatives and IsUsable would
// fail.
void MbCubicSpline3D::Create(MbVector3D& s0, MbVector3D& sn, bool notAKnot) {
  SyncCounts();
  std::vector<MbVector3D> p;
  p.reserve(pointList.Count());
  for (const MbCartPoint3D& q : pointList) p.push_back(AsVector(q));
  std::vector<double> t(paramList.begin(), paramList.end());
  std::vector<MbVector3D> ders;
  detail::NotAKnotRemoved removed;
  if (!detail::SolveSplineSystem(p, t, closed, s0, sn, notAKnot && !closed, ders, removed)) {
    // parameters that do not increase (or counts that do not fit) make no spline
    Delete();
    return;
  }
  if (removed.start) {
    pointList.RemoveInd(1);
    paramList.RemoveInd(1);
  }
  if (removed.end) {
    // The count is read again here because the removal at the start may already have shortened the
    // list. With six points and both removals, index 1 goes first and then index 3 of the
    // remaining five, which was index 4.
    pointList.RemoveInd(pointList.Count() - 2);
    paramList.RemoveInd(paramList.Count() - 2);
  }
  // Sized once: the array's own growth step would copy a long spline's derivatives over and over.
  secondDers.Flush();
  secondDers.Reserve(unsigned(ders.size()));
  for (const MbVector3D& v : ders) secondDers.Add(v);
  SyncCounts();
  // Removing knots shifts the segments, so a remembered search position could point at the wrong
  // one.
  searchIndex = -1;
}

void MbCubicSpline3D::CreateEndS(MbVector3D& s0, MbVector3D& sn) const {
  // For a closed spline, fewer than three points or too few parameters the two vectors keep the
  // values the caller gave them, so the caller should set them beforehand.
  if (closed || uppIndex < 2 || int(paramList.Count()) < uppIndex + 1) return;
  std::vector<MbVector3D> p;
  for (const MbCartPoint3D& q : pointList) p.push_back(AsVector(q));
  std::vector<double> t(paramList.begin(), paramList.end());
  detail::SplineEndConditions(p, t, s0, sn);
}

// ---------------------------------------------------------------------------------------------
// Queries and evaluation

bool MbCubicSpline3D::CheckParam(double& t, int& i0, int& i1, double& a, double& b) const {
  // The gateway for evaluation. It brings t into the spline's range, writes it back to the caller,
  // and gives the segment as point indices i0, i1 and parameters a, b. It returns false, with the
  // outputs not set, when the lists do not fit each other.
  if (!IsUsable()) return false;
  const int m = uppParam, n = uppIndex;
  const double t0 = paramList[0], tm = paramList[unsigned(m)];
  if (!std::isfinite(t)) t = t0;
  if (t < t0 || t > tm) {
    // An open spline is held at its ends: t before the start gives the first segment and t after
    // the end the last one, so evaluation returns the end point. The remembered search position is
    // not touched on this path.
    if (!closed) {
      if (t < t0) {
        t = t0;
        i0 = 0;
        i1 = 1;
      } else {
        t = tm;
        i0 = m - 1;
        i1 = m;
      }
      a = paramList[unsigned(i0)];
      b = paramList[unsigned(i1)];
      return true;
    }
    const double period = tm - t0;
    // Shifts t by whole periods. With parameters from 0 to 4, t = 9.5 loses two periods and
    // becomes 1.5, while t = -1 gives floor(-0.25) = -1 and becomes 3. A t equal to the end
    // parameter does not come here and stays at the end.
    t -= std::floor((t - t0) / period) * period;
    // Rounding in the shift may leave t a hair outside the range, and the search below expects it
    // inside.
    t = std::clamp(t, t0, tm);
  }
  // The last segment found is the starting guess for the search, which helps when neighbouring
  // parameters are evaluated in turn. Even const evaluation therefore changes searchIndex.
  int k = searchIndex;
  ArFind(paramList, t, k);
  // Held to 1..m so that both k - 1 and k index a parameter, including when t lies exactly on the
  // first or the last one.
  if (k > m) k = m;
  if (k < 1) k = 1;
  searchIndex = k;
  i0 = k - 1;
  // The remainder matters on the closing segment of a closed spline. With four points n = 3 and m
  // = 4, so k = 4 gives i0 = 3 and i1 = 0, while the parameter b is still entry 4.
  i1 = k % (n + 1);
  a = paramList[unsigned(k - 1)];
  b = paramList[unsigned(k)];
  return true;
}

// Gives the second derivative of the cubic itself, linear within the segment. SecondDer returns a
// smoothed value instead, so code that cuts or rebuilds the curve has to use this one.
void MbCubicSpline3D::SecondDerLine(double& t, MbVector3D& v) const {
  int i0, i1;
  double a, h, u;
  if (!Locate(t, i0, i1, a, h, u)) {
    v.Init(0.0, 0.0, 0.0);
    return;
  }
  v = SegmentSecondDer(*this, i0, i1, u);
}

void MbCubicSpline3D::ThirdDerConst(double& t, MbVector3D& v) const {
  int i0, i1;
  double a, h, u;
  if (!Locate(t, i0, i1, a, h, u)) {
    v.Init(0.0, 0.0, 0.0);
    return;
  }
  v = SegmentThirdDer(*this, i0, i1, h);
}

void MbCubicSpline3D::FourDer(double& t, MbVector3D& v) const {
  v.Init(0.0, 0.0, 0.0);
  // A quadratic through three knots needs at least two segments. With fewer the result is zero,
  // but t is still brought into range, as the other evaluators do.
  if (uppParam < 2) {
    int i0, i1;
    double a, b;
    CheckParam(t, i0, i1, a, b);
    return;
  }
  Smoothed(t, nullptr, nullptr, &v);
}

MbVector3D MbCubicSpline3D::FourDer(double t) const {
  MbVector3D v;
  FourDer(t, v);
  return v;
}

void MbCubicSpline3D::ChordVector(double& t, MbVector3D& v) const {
  int i0, i1;
  double a, h, u;
  v.Init(0.0, 0.0, 0.0);
  if (!Locate(t, i0, i1, a, h, u)) return;
  const double w = 1.0 - u;
  // The cubic terms vanish at both ends, so the zero set above is already the answer there.
  if (u < Math3D::lengthEpsilon || w < Math3D::lengthEpsilon) return;
  v = (secondDers[unsigned(i1)] * (u * u * u - u) + secondDers[unsigned(i0)] * (w * w * w - w)) *
      (h * h * 0.16666666666666666);
}

// Extends a segment to three neighbouring knots for Smoothed, keeping the parameters increasing
// even when the indices wrap round. It needs at least two segments.
void MbCubicSpline3D::AddKnot(int& i0, double& a0, int& i1, double& a1, int& i2, double& a2) const {
  const int n = uppIndex, m = uppParam;
  // With parameters 0 to 4 and four points, the closing segment 3 to 4 gets point 1 at parameter 4
  // + (1 - 0) = 5. Using its own parameter 1 would put it before the other two.
  if (closed && i0 == n && i1 == 0) {
    // the closing segment: point 1 one period on
    i2 = 1;
    a2 = paramList[unsigned(m)] + (paramList[1] - paramList[0]);
    return;
  }
  i2 = i1 + 1;
  if (i2 <= n) {
    a2 = paramList[unsigned(i2)];
  } else if (closed) {
    // The segment that ends at the last point is followed by the first point, placed at the
    // closing parameter rather than at the start.
    i2 = 0;
    a2 = paramList[unsigned(m)];
  } else {
    // The last segment of an open spline has no knot after it, so the triple moves back by one:
    // for n = 4, segment 3 to 4 uses knots 2, 3 and 4. All three indices and parameters are
    // rewritten for that.
    i0 = n - 2;
    i1 = n - 1;
    i2 = n;
    a0 = paramList[unsigned(i0)];
    a1 = paramList[unsigned(i1)];
    a2 = paramList[unsigned(i2)];
  }
}

// Maps the parameter range linearly onto a to b without moving the curve in space. It returns
// false and changes nothing if the new range is too short or not finite, or if the old one has
// almost no length.
bool MbCubicSpline3D::SetLimitParam(double a, double b) {
  if (!IsUsable() || !(b - a >= Math3D::paramRegion) || !std::isfinite(a) || !std::isfinite(b)) return false;
  const double t0 = paramList[0], e = paramList[unsigned(uppParam)] - t0, d = b - a;
  if (!(e > Math::paramEpsilon)) return false;
  for (int i = 1; i < uppParam; ++i) paramList[unsigned(i)] = a + (paramList[unsigned(i)] - t0) * d / e;
  // The end values are assigned directly, so the new range is exactly a to b without rounding from
  // the formula above.
  paramList[0] = a;
  paramList[unsigned(uppParam)] = b;
  // Second derivatives go with the inverse square of the parameter scale. Squeezing a range of 4
  // into 2 doubles the speed and multiplies them by 4.
  const double f = (e / d) * (e / d);
  for (MbVector3D& v : secondDers) v *= f;
  cube.SetEmpty();
  metricLength = -1.0;
  EmptyLengthEvaluation();
  searchIndex = -1;
  return true;
}

bool MbCubicSpline3D::ConvertToClosed() {
  if (closed) return true;
  // At least four points are needed, because the last one is dropped and three must remain.
  if (!IsUsable() || uppIndex < 3) return false;
  const MbCartPoint3D& a = pointList[0];
  const MbCartPoint3D& b = pointList[unsigned(uppIndex)];
  if (!(std::fabs(a.x - b.x) < Math3D::lengthEpsilon && std::fabs(a.y - b.y) < Math3D::lengthEpsilon &&
        std::fabs(a.z - b.z) < Math3D::lengthEpsilon))
    return false;
  // The last point repeats the first and goes, but its parameter stays and becomes the closing
  // one. Five points with parameters 0 to 4 become four points with the same five parameters.
  pointList.RemoveInd(unsigned(uppIndex));
  secondDers.RemoveInd(unsigned(uppIndex));
  closed = true;
  SyncCounts();
  // The old derivatives came from an open curve. Solving again as a closed one makes the join
  // smooth, which can change the shape slightly between the points.
  Create();
  return true;
}

void MbCubicSpline3D::InsertPoint(double t, const MbCartPoint3D& p) {
  double tc = t;
  int i0, i1;
  double a, b;
  // Tested before CheckParam, which would turn a parameter that is not finite into the start of
  // the range and so overwrite the first point.
  if (!std::isfinite(t) || !CheckParam(tc, i0, i1, a, b)) return;
  // CheckParam has held tc at the ends of an open spline. The caller's value is put back so that a
  // parameter outside the range can extend the curve.
  if (!closed) tc = t;
  // A parameter that nearly matches an existing knot replaces its point. Adding a second knot so
  // close would make a segment of almost no length.
  if (std::fabs(a - tc) < Math3D::paramRegion) {
    pointList[unsigned(i0)] = p;
  } else if (std::fabs(b - tc) < Math3D::paramRegion) {
    pointList[unsigned(i1)] = p;
  } else if (!closed && tc < paramList[0]) {
    pointList.InsertInd(0, p);
    paramList.InsertInd(0, tc);
  } else if (!closed && tc > paramList[unsigned(uppParam)]) {
    pointList.Add(p);
    paramList.Add(tc);
  } else {
    // between the segment's knots; on the closing segment after Pn, before the closing parameter
    pointList.InsertInd(unsigned(i0 + 1), p);
    paramList.InsertInd(unsigned(i0 + 1), tc);
  }
  SyncCounts();
  Create();
}

// ---------------------------------------------------------------------------------------------
// GeometricItem and MbCurve3D

MbCurve3D* MbCubicSpline3D::Duplicate() const { return new MbCubicSpline3D(*this); }

bool MbCubicSpline3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbCubicSpline3D& o = static_cast<const MbCubicSpline3D&>(other);
  if (o.uppIndex != uppIndex || o.closed != closed || o.uppParam != uppParam ||
      o.pointList.Count() != pointList.Count() || o.paramList.Count() != paramList.Count() ||
      o.secondDers.Count() != secondDers.Count())
    return false;
  // The comparisons are written as a negated "within tolerance", so a NaN on either side makes the
  // splines differ.
  for (unsigned i = 0; i < paramList.Count(); ++i)
    if (!(std::fabs(paramList[i] - o.paramList[i]) <= Math3D::paramEpsilon)) return false;
  for (unsigned i = 0; i < pointList.Count(); ++i)
    if (!(pointList[i] == o.pointList[i])) return false;
  for (unsigned i = 0; i < secondDers.Count(); ++i) {
    const MbVector3D& u = secondDers[i];
    const MbVector3D& v = o.secondDers[i];
    if (!(std::fabs(u.x - v.x) < Math3D::epsilon && std::fabs(u.y - v.y) < Math3D::epsilon &&
          std::fabs(u.z - v.z) < Math3D::epsilon))
      return false;
  }
  return true;
}

bool MbCubicSpline3D::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbCurve3D&>(other));
  return true;
}

// PointOn weighs the points with factors that add up to one and is linear in the second
// derivatives, so transforming the stored data transforms the whole curve and no solve is needed.
void MbCubicSpline3D::Transform(const MbMatrix3D& m) {
  for (MbCartPoint3D& p : pointList) p.Transform(m);
  for (MbVector3D& v : secondDers) v.Transform(m);
  cube.SetEmpty();
  metricLength = -1.0;
  EmptyLengthEvaluation();
}

// Shifting the points leaves the derivatives as they are, so secondDers is not touched, and a box
// that is already known is moved along instead of being found again.
void MbCubicSpline3D::Move(const MbVector3D& v) {
  for (MbCartPoint3D& p : pointList) p.Move(v);
  // the length stays, but a walk over moved points may differ in its last bits
  EmptyLengthEvaluation();
  if (!cube.IsEmpty()) {
    cube.pmin.Move(v);
    cube.pmax.Move(v);
  }
}

// A rotation keeps lengths, so metricLength stays valid. The box is aligned with the axes and has
// to be found again.
void MbCubicSpline3D::Rotate(const MbAxis3D& axis, double angle) {
  for (MbCartPoint3D& p : pointList) p.Rotate(axis, angle);
  for (MbVector3D& v : secondDers) v.Rotate(axis, angle);
  cube.SetEmpty();
  EmptyLengthEvaluation();
}

// Factors may differ by axis, so the length cannot simply be multiplied and is dropped. The last
// argument is left alone.
bool MbCubicSpline3D::Scale(double sx, double sy, double sz, double&) {
  for (MbCartPoint3D& p : pointList) p.Init(p.x * sx, p.y * sy, p.z * sz);
  for (MbVector3D& v : secondDers) v.Init(v.x * sx, v.y * sy, v.z * sz);
  metricLength = -1.0;
  EmptyLengthEvaluation();
  if (!cube.IsEmpty()) cube.Scale(sx, sy, sz);
  return false;
}

double MbCubicSpline3D::GetTMax() const { return uppParam > 0 ? paramList[unsigned(uppParam)] : 0.0; }

double MbCubicSpline3D::GetTMin() const { return uppParam > 0 ? paramList[0] : 0.0; }

// Evaluates the segment as the blend of its end points plus a cubic term from their second
// derivatives. The term is zero at both ends, so the curve passes through the points whatever the
// derivatives are.
void MbCubicSpline3D::PointOn(double& t, MbCartPoint3D& p) const {
  int i0, i1;
  double a, h, u;
  if (!Locate(t, i0, i1, a, h, u)) {
    p.Init(0.0, 0.0, 0.0);
    return;
  }
  const double w = 1.0 - u;
  // On a knot the stored point is returned unchanged, so that neighbouring segments and cut pieces
  // meet in identical coordinates.
  if (u < Math3D::lengthEpsilon) {
    p = pointList[unsigned(i0)];
    return;
  }
  if (w < Math3D::lengthEpsilon) {
    p = pointList[unsigned(i1)];
    return;
  }
  const MbCartPoint3D& P0 = pointList[unsigned(i0)];
  const MbCartPoint3D& P1 = pointList[unsigned(i1)];
  const MbVector3D c =
      (secondDers[unsigned(i1)] * (u * u * u - u) + secondDers[unsigned(i0)] * (w * w * w - w)) *
      (h * h * 0.16666666666666666);
  p.Init(w * P0.x + u * P1.x + c.x, w * P0.y + u * P1.y + c.y, w * P0.z + u * P1.z + c.z);
}

void MbCubicSpline3D::FirstDer(double& t, MbVector3D& v) const {
  int i0, i1;
  double a, h, u;
  if (!Locate(t, i0, i1, a, h, u)) {
    v.Init(0.0, 0.0, 0.0);
    return;
  }
  v = SegmentFirstDer(*this, i0, i1, h, u);
}

// With two or more segments this returns a quadratic blended through the second derivatives of
// three neighbouring knots, so that ThirdDer and FourDer can vary within a segment. It agrees with
// the stored values at those knots but may differ from SecondDerLine between them.
void MbCubicSpline3D::SecondDer(double& t, MbVector3D& v) const {
  if (uppParam < 2) {
    SecondDerLine(t, v);
    return;
  }
  v.Init(0.0, 0.0, 0.0);
  Smoothed(t, &v, nullptr, nullptr);
}

void MbCubicSpline3D::ThirdDer(double& t, MbVector3D& v) const {
  if (uppParam < 2) {
    ThirdDerConst(t, v);
    return;
  }
  v.Init(0.0, 0.0, 0.0);
  Smoothed(t, nullptr, &v, nullptr);
}

void MbCubicSpline3D::Inverse() {
  if (!IsUsable()) return;
  // A closed spline keeps its first point as the start and reverses the rest: P0, P1, P2, P3
  // becomes P0, P3, P2, P1. An open one is reversed whole.
  const int from = closed ? 1 : 0;
  ArInvert(from, uppIndex, pointList);
  ArInvert(from, uppIndex, secondDers);
  // Mirroring each parameter as sum minus value keeps the range and the increasing order.
  // Parameters 0, 1, 3 become 0, 2, 3. Second derivatives keep their sign, since reversing the
  // direction changes the sign twice.
  const double sum = paramList[0] + paramList[unsigned(uppParam)];
  for (int i = 0, j = uppParam; i <= j; ++i, --j) {
    const double a = paramList[unsigned(i)], b = paramList[unsigned(j)];
    paramList[unsigned(i)] = sum - b;
    paramList[unsigned(j)] = sum - a;
  }
  searchIndex = -1;
  lastParam = -Math3D::determinantMax;
  EmptyLengthEvaluation();
}

bool MbCubicSpline3D::Nurbs(MbNurbs3D& nurbs, bool) const {
  if (!IsUsable()) return false;
  // Each segment is one Bezier piece of the same parameter interval (the cubic of its end points and
  // end second derivatives); the knots of full multiplicity are then thinned back to the spline's
  // continuity, which keeps the curve and its parameters.
  SArray<MbCartPoint3D> pts(0, 2);
  SArray<double> kts(0, 2), wts(0, 2);
  const int m = uppParam, n = uppIndex;
  // An order 4 curve clamped at its ends has four equal knots there and three at each joint. Two
  // segments give 7 points and 4 + 3 + 4 = 11 knots, which is the point count plus the order.
  for (int i = 0; i < 4; ++i) kts.Add(paramList[0]);
  pts.Add(pointList[0]);
  for (int k = 1; k <= m; ++k) {
    const int i0 = k - 1, i1 = k % (n + 1);
    const double h = paramList[unsigned(k)] - paramList[unsigned(k - 1)];
    const MbCartPoint3D& P0 = pointList[unsigned(i0)];
    const MbCartPoint3D& P1 = pointList[unsigned(i1)];
    const MbVector3D& M0 = secondDers[unsigned(i0)];
    const MbVector3D& M1 = secondDers[unsigned(i1)];
    // The two inner Bezier points lie a third of the end derivative, times the segment length,
    // away from the ends. Both derivatives come from the same formula as SegmentFirstDer at u = 0
    // and u = 1.
    const MbVector3D chord = P1 - P0;
    // derivatives at both ends times h / 3
    const MbVector3D d0 = (chord - (M0 * (2.0 * h * h) + M1 * (h * h)) * 0.16666666666666666) / 3.0;
    const MbVector3D d1 = (chord + (M0 * (h * h) + M1 * (2.0 * h * h)) * 0.16666666666666666) / 3.0;
    pts.Add(P0 + d0);
    pts.Add(P1 - d1);
    pts.Add(P1);
    for (int i = 0; i < (k < m ? 3 : 4); ++i) kts.Add(paramList[unsigned(k)]);
  }
  // Equal weights make the curve a plain polynomial one, as the spline is.
  for (unsigned i = 0; i < pts.Count(); ++i) wts.Add(1.0);
  MbNurbs3D r;
  if (!r.Init(4, false, pts, wts, kts, ncf_FreeForm)) return false;
  r.RemoveAllKnots(Math3D::paramRegion, Math3D::lengthEpsilon);
  // a closed spline is C2 at its seam too: the periodic form (kept clamped should that refuse)
  if (closed) r.UnClamped(true);
  nurbs.Init(r);
  nurbs.Refresh();
  return true;
}

// Cuts the piece first and converts that. A range for which TrimmBreak returns a line segment
// gives false here, and the temporary piece is deleted in either case.
bool MbCubicSpline3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool) const {
  MbCurve3D* piece = TrimmBreak(t1, t2, sense);
  if (piece == nullptr) return false;
  bool ok = piece->IsA() == gt_CubicSpline3D && static_cast<MbCubicSpline3D*>(piece)->Nurbs(nurbs, false);
  delete piece;
  return ok;
}

double MbCubicSpline3D::Step(double t, double sag) const { return StepD(t, sag, true, 0.39); }

double MbCubicSpline3D::DeviationStep(double t, double angle) const { return DeviationStepD(t, angle); }

double MbCubicSpline3D::GetLengthEvaluation() const { return CachedLengthEvaluation(); }

bool MbCubicSpline3D::GetBreakInfo(MbBreakInfo& info) const {
  if (uppParam < 1) return false;
  info.Flush();
  info.closed = closed;
  // An open spline reports a period of zero. When there are no segments the function returns false
  // before touching the caller's info.
  info.period = closed ? GetTMax() - GetTMin() : 0.0;
  for (int i = 0; i <= uppParam; ++i) {
    const bool end = i == 0 || i == uppParam;
    info.params.Add(paramList[unsigned(i)]);
    info.items.Add(MbBreakItem(end && !closed ? 2 : 3));
  }
  return true;
}

bool MbCubicSpline3D::IsDegenerate() const {
  if (uppParam <= 0 || !IsUsable()) return true;
  const int n = uppIndex;
  // Compares neighbouring points, including the last with the first on a closed spline. One
  // differing pair is enough for a real curve, and a spline with unusable lists counts as
  // degenerate.
  for (int k = 1; k <= uppParam; ++k)
    if (pointList[unsigned(k % (n + 1))] != pointList[unsigned(k - 1)]) return false;
  return true;
}

// Builds the planar image of the spline, or of the piece in range, in the placement's coordinates.
// It tries a line, then a circle, then a NURBS curve, and returns null when there is nothing to
// map. The caller owns the result.
MbCurve2D* MbCubicSpline3D::GetMap(const MbPlacement3D& place, double, MbCartPoint* range) const {
  if (!IsUsable()) return nullptr;
  MbMatrix3D into;
  place.GetMatrixInto(into);
  auto image = [&into](const MbCartPoint3D& p) {
    MbCartPoint3D q = p;
    q.Transform(into);
    return MbCartPoint(q.x, q.y);
  };
  auto vimage = [&into](const MbVector3D& v) {
    MbVector3D q = v;
    q.Transform(into);
    return MbVector(q.x, q.y);
  };
  SArray<MbCartPoint> q(0, 2);
  SArray<double> pars(0, 2);
  bool cls = closed;
  double s = GetTMin(), e = GetTMax();
  if (range == nullptr) {
    for (const MbCartPoint3D& p : pointList) q.Add(image(p));
    pars = paramList;
  } else {
    SArray<MbCartPoint3D> pts(0, 2);
    SArray<MbVector3D> ders(0, 2);
    bool whole = true, refused = false;
    s = range->x;
    e = range->y;
    if (!PieceArrays(s, e, pts, ders, pars, whole, refused)) return nullptr;
    // The caller gets back the range really used. For a piece across the seam the end has been
    // raised by one period, so the two values still increase.
    range->x = s;
    range->y = e;
    cls = whole && closed;
    for (const MbCartPoint3D& p : pts) q.Add(image(p));
  }
  if (IsPointConfluent(q)) return nullptr;
  if (MbCurve2D* line = CreateLine2D(0, int(q.Count()) - 1, q, cls)) return line;
  // The linear second derivative is taken here, not the smoothed one, because it belongs to the
  // actual cubic at the cut. On a closed spline an end beyond the range is wrapped back by
  // CheckParam.
  MbVector3D m0, m1;
  double ts = s, te = e;
  SecondDerLine(ts, m0);
  SecondDerLine(te, m1);
  if (MbCurve2D* circle = CreateCircle2D(q, cls)) {
    // Points on a circle do not make the spline one: its bending at both ends must be the circle's.
    auto sameWay = [](const MbVector& a, const MbVector& b) {
      double dot = a.x * b.x + a.y * b.y, cross = a.x * b.y - a.y * b.x;
      // The vectors must point the same way with a sine of the angle between them under 0.01,
      // about 0.57 degrees. A zero vector fails the first test, so a spline that is straight at an
      // end is not taken for a circle.
      return dot > 0.0 && std::fabs(cross) < 0.01 * a.Length() * b.Length();
    };
    double c0 = circle->GetTMin(), c1 = circle->GetTMax();
    MbVector d0, d1;
    circle->SecondDer(c0, d0);
    circle->SecondDer(c1, d1);
    if (sameWay(d0, vimage(m0)) && sameWay(d1, vimage(m1))) return circle;
    delete circle;
  }
  MbNurbs* nurbs = new MbNurbs();
  if (!nurbs->CreateNURBS4(q, pars, vimage(m0), vimage(m1), cls, false, false)) {
    delete nurbs;
    return nullptr;
  }
  nurbs->RemoveAllKnots(Math3D::approxEpsilon, Math3D::absEpsilon);
  // The image is given a range from 0 to its number of points, so its parameters are not those of
  // the spline.
  nurbs->SetLimitParam(0.0, double(nurbs->GetPointsCount()));
  return nurbs;
}

int MbCubicSpline3D::GetCount() const { return 2 * std::max(uppParam, 0); }

// ---------------------------------------------------------------------------------------------
// MbPolyCurve3D

MbCurve3D* MbCubicSpline3D::TrimmBreak(double t1, double t2, int sense) const {
  if (!IsUsable()) return nullptr;
  double s = sense > 0 ? t1 : t2, e = sense > 0 ? t2 : t1;
  SArray<MbCartPoint3D> pts(0, 2);
  SArray<MbVector3D> ders(0, 2);
  SArray<double> pars(0, 2);
  bool whole = true, refused = false;
  if (!PieceArrays(s, e, pts, ders, pars, whole, refused)) {
    // A range refused by the check still gives a curve, a straight segment between the two points;
    // other failures give null.
    if (!refused) return nullptr;
    MbCartPoint3D a, b;
    PointOn(s, a);
    PointOn(e, b);
    return new MbLineSegment3D(a, b);
  }
  // The full spline from its own start can be copied. A closed spline taken whole from another
  // start has to be built anew, since its first point lies elsewhere.
  if (whole && std::fabs(s - paramList[0]) < Math3D::paramEpsilon)
    return sense > 0 ? Duplicate() : InverseDuplicate();
  MbCubicSpline3D* r = new MbCubicSpline3D(pts, ders, pars, whole && closed);
  if (sense <= 0) r->Inverse();
  return r;
}

// Called after points have been added or changed. It makes the parameter count fit the points,
// then solves again, since in a solved spline one point affects the derivatives of the others.
void MbCubicSpline3D::Rebuild() {
  const int n = int(pointList.Count()) - 1;
  // A closed spline left with fewer than four points becomes open. Three points with parameters 0
  // to 3 then want only three values, and the loop below drops the last.
  if (closed && n < 3) closed = false;
  const int want = closed ? n + 1 : n;
  while (int(paramList.Count()) - 1 > want && paramList.Count() > 0)
    paramList.RemoveInd(paramList.Count() - 1);
  while (int(paramList.Count()) - 1 < want)
    paramList.Add(paramList.Count() > 0 ? paramList[paramList.Count() - 1] + 1.0 : 0.0);
  SyncCounts();
  if (uppParam > 1) {
    Create();
  } else {
    // too few parameters for a solve: a straight spline
    secondDers.Flush();
    for (unsigned i = 0; i < pointList.Count(); ++i) secondDers.Add(MbVector3D(0.0, 0.0, 0.0));
    Refresh();
  }
  searchIndex = -1;
}

// Puts the point before the one at index, or at the end when index is past the last point. The new
// parameter is the middle of its neighbours or, outside the range, one average segment length
// away.
void MbCubicSpline3D::InsertPoint(int index, const MbCartPoint3D& p) {
  const int m = uppParam, n = uppIndex;
  if (m <= 0) return;
  if (index < 0) index = 0;
  const double t0 = paramList[0], tm = paramList[unsigned(m)];
  if (index > n) {
    pointList.Add(p);
    // For an open spline 0, 1, 2, 3 the new end is 3 + 3 / 3 = 4. On a closed one, an index equal
    // to m puts the point halfway along the closing segment and keeps the closing parameter.
    if (index > m)
      paramList.Add(tm + (tm - t0) / m);
    else
      paramList.InsertInd(unsigned(index),
                          (paramList[unsigned(index)] + paramList[unsigned(index - 1)]) / 2.0);
  } else {
    pointList.InsertInd(unsigned(index), p);
    // For parameters 0, 1, 2, 3, index 0 gives -1 and index 2 gives 1.5, so the list keeps
    // increasing.
    const double np =
        index == 0 ? t0 - (tm - t0) / m : (paramList[unsigned(index)] + paramList[unsigned(index - 1)]) / 2.0;
    paramList.InsertInd(unsigned(index), np);
  }
  Rebuild();
}

void MbCubicSpline3D::RemovePoints() { Delete(); }

bool MbCubicSpline3D::ChangePoint(int index, const MbCartPoint3D& p) {
  if (uppParam < 1 || pointList.Count() == 0) return false;
  pointList[unsigned(std::clamp(index, 0, int(pointList.Count()) - 1))] = p;
  Rebuild();
  return true;
}

// Gives the parameters of the two segments that meet at the point. An unusable spline leaves the
// outputs as they were.
void MbCubicSpline3D::GetRuleInterval(int index, double& t1, double& t2) const {
  if (uppParam <= 0 || !IsUsable()) return;
  const int n = uppIndex, i = std::clamp(index, 0, n);
  if (i == 0) {
    // On a closed spline the first point is also where the closing segment ends, so the interval
    // crosses the seam and t1 is greater than t2: with parameters 0 to 4 it is 3 and 1.
    t1 = closed ? paramList[unsigned(n)] : paramList[0];
    t2 = paramList[1];
  } else if (i == n) {
    t1 = paramList[unsigned(n - 1)];
    t2 = paramList[unsigned(uppParam)];
  } else {
    t1 = paramList[unsigned(i - 1)];
    t2 = paramList[unsigned(i + 1)];
  }
}

// ---------------------------------------------------------------------------------------------
// Steps

double MbCubicSpline3D::StepD(double t, double sag, bool useFirstDer, double length) const {
  if (!IsUsable() || !std::isfinite(t)) return Math3D::constParamRegion;
  const double R = GetTMax() - GetTMin();
  // A parameter step h with second derivative of length D leaves its chord by about D * h * h / 8,
  // so h = sigma / sqrt(D). A sag of 0.02 gives sigma = 0.4, and D = 4 allows h = 0.2. A negative
  // sag counts as zero.
  const double sigma = 2.0 * std::sqrt(2.0 * std::max(sag, 0.0));
  double d1 = 0.0, d2 = 0.0, d3 = 0.0;
  auto measure = [&](double at, bool third) {
    MbVector3D v1, v2, v3;
    LineDerivatives(at, useFirstDer ? &v1 : nullptr, v2, third ? &v3 : nullptr);
    if (useFirstDer) d1 = v1.Length();
    d2 = v2.Length();
    if (third) d3 = v3.Length();
  };
  measure(t, true);
  struct Run : SplineRun {
    double d1, d2, d3;
  } run[2];
  for (int i = 0; i < 2; ++i) {
    run[i].t0 = run[i].t = t;
    run[i].step = 0.0;
    run[i].code = 1;
    // The measurement above went through CheckParam, which normally leaves the segment of t in
    // searchIndex; a value of -1 from a spline not searched yet becomes 0.
    run[i].seg = std::max(int(searchIndex), 0);
    run[i].fwd = i == 0;
    run[i].A = length;
    run[i].B = sigma;
    run[i].d1 = d1;
    run[i].d2 = d2;
    run[i].d3 = d3;
  }
  // The round limit ends the march even when neither direction reports that it has finished.
  for (int round = 0; (run[0].code > 0 || run[1].code > 0) && round < detail::kMarchRoundLimit; ++round) {
    for (Run& r : run) {
      if (r.code <= 0) continue;
      double st = r.step;
      r.code = SurStepCS(r.t, st, paramList, r.seg, r.fwd, useFirstDer, r.A, r.B, r.d1, r.d2, std::sqrt(r.d2),
                         r.d3, length / 10.0, sigma / 10.0);
      // A parameter that is no longer a number stops this direction before it can reach the
      // comparisons and the next measurement.
      if (!std::isfinite(r.t)) r.code = 0;
      detail::SurMarchMoved(r, R, closed, surSplineRangeEnd, surSplineGoOn);
      if (r.code > 0) {
        // Both directions share d1, d2 and d3, and measure may leave d1 or d3 untouched. Loading
        // this direction's values first keeps those of the other from slipping in.
        d1 = r.d1;
        d3 = r.d3;
        measure(r.t, r.code == surSplineNextSegment);
        r.d1 = d1;
        r.d2 = d2;
        r.d3 = d3;
      }
    }
  }
  return detail::SurMarchStep(run[0], run[1], surSplineRangeEnd, Math3D::constParamRegion);
}

// The same two-way march as StepD, but limited by the turn of the direction instead of the sag, so
// the first derivative is measured at each stop.
double MbCubicSpline3D::DeviationStepD(double t, double angle) const {
  if (!IsUsable() || !std::isfinite(t)) return Math3D::constParamRegion;
  const double R = GetTMax() - GetTMin();
  double d1 = 0.0, d2 = 0.0, d3 = 0.0;
  auto measure = [&](double at, bool third) {
    MbVector3D v1, v2, v3;
    LineDerivatives(at, &v1, v2, third ? &v3 : nullptr);
    d1 = v1.Length();
    d2 = v2.Length();
    if (third) d3 = v3.Length();
  };
  measure(t, true);
  struct Run : SplineRun {
    double d1, d2, d3;
  } run[2];
  for (int i = 0; i < 2; ++i) {
    run[i].t0 = run[i].t = t;
    run[i].step = 0.0;
    run[i].code = 1;
    run[i].seg = std::max(int(searchIndex), 0);
    run[i].fwd = i == 0;
    run[i].A = angle;
    run[i].B = 1.0;
    run[i].d1 = d1;
    run[i].d2 = d2;
    run[i].d3 = d3;
  }
  for (int round = 0; (run[0].code > 0 || run[1].code > 0) && round < detail::kMarchRoundLimit; ++round) {
    for (Run& r : run) {
      if (r.code <= 0) continue;
      double st = r.step;
      r.code =
          SurDeviationStepCS(r.t, st, paramList, r.seg, r.fwd, r.A, r.B, r.d1, r.d2, r.d3, angle / 10.0, 0.1);
      if (!std::isfinite(r.t)) r.code = 0;
      detail::SurMarchMoved(r, R, closed, surSplineRangeEnd, surSplineGoOn);
      if (r.code > 0) {
        // The third derivative is not measured again inside a segment, so this direction's own
        // value has to be restored first.
        d3 = r.d3;
        measure(r.t, r.code == surSplineNextSegment);
        r.d1 = d1;
        r.d2 = d2;
        r.d3 = d3;
      }
    }
  }
  return detail::SurMarchStep(run[0], run[1], surSplineRangeEnd, Math3D::constParamRegion);
}

// ---------------------------------------------------------------------------------------------
// Stream

void MbCubicSpline3D::Read(reader& in, MbCubicSpline3D* obj) {
  // Remembers errors already present, so that the test further down reacts just to those raised
  // while this record is read.
  const uint32_t before = in.ErrorWord();
  MbPolyCurve3D::Read(in, obj);
  obj->secondDers.Flush();
  obj->paramList.Flush();
  const int64_t points = int64_t(obj->pointList.Count());
  bool ok = true;
  int32_t m = -1;
  const bool old = in.Version() <= kOldSplineLayout;
  if (old) {
    // The count is checked against the size of three doubles per vector before the loop, so a
    // damaged count cannot start a long run of reads and additions.
    ok = points == 0 || in.CheckCount(uint64_t(points), 24);
    for (int64_t i = 0; ok && i < points; ++i) {
      MbVector3D v;
      in >> v;
      ok = detail::IsStored(v);
      obj->secondDers.Add(v);
    }
    in >> m;
    // The older layout holds a parameter count but no values, so uniform parameters are built. The
    // upper bound keeps the loop in proportion to the points.
    ok = ok && m >= -1 && int64_t(m) <= points + 1;
    for (int32_t i = 0; ok && i <= m; ++i) obj->paramList.Add(double(i));
  } else {
    in >> m;
    ok = m >= -1 && (m < 0 || in.CheckCount(uint64_t(m) + 1, 8));
    if (ok) obj->paramList.Reserve(unsigned(m + 1));
    for (int32_t i = 0; ok && i <= m; ++i) {
      double t = 0.0;
      in >> t;
      ok = detail::WithinStoredMagnitude(t);
      obj->paramList.Add(t);
    }
  }
  ok = ok && ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) == 0;
  // an empty spline, or one whose counts fit its points and whose parameters increase
  const bool empty = points == 0 && m == -1;
  if (ok && !empty) {
    ok = points >= 2 && ParamCountsFit(unsigned(points), obj->paramList.Count(), obj->closed) &&
         Increasing(obj->paramList);
  }
  // Leaves an empty but consistent object along with the error, so later calls on it find matching
  // counts instead of half-filled lists.
  auto refuse = [&in, obj] {
    in.SetError(tapeBadObject);
    obj->pointList.Flush();
    obj->secondDers.Flush();
    obj->paramList.Flush();
    obj->closed = false;
    obj->SyncCounts();
    obj->Refresh();
  };
  if (!ok) {
    refuse();
    return;
  }
  obj->SyncCounts();
  obj->searchIndex = -1;
  // The newer layout leaves out the second derivatives, so they are solved here. The older one has
  // already supplied them, and an empty spline has nothing to solve.
  if (!old && !empty) {
    // the record holds the cached box and length; keep them across the solve
    const MbCube box = obj->cube;
    const double length = obj->metricLength;
    obj->Create();
    // Create clears the box and the length because it normally follows a change of shape. Here the
    // shape is the one that was stored, so both are put back.
    obj->cube = box;
    obj->metricLength = length;
    // Points far out or parameters close together may solve to derivatives that are no numbers,
    // with which the spline is not even the same as its own copy: damage as well.
    for (const MbVector3D& v : obj->secondDers)
      if (!Finite(v)) {
        refuse();
        return;
      }
  }
}

// Writes the base record, the highest parameter index and then the values. An empty list is
// written as -1, which Read accepts. The order must stay in step with the newer branch of Read.
void MbCubicSpline3D::Write(writer& out, const MbCubicSpline3D* obj) {
  MbPolyCurve3D::Write(out, obj);
  out << int32_t(int32_t(obj->paramList.Count()) - 1);
  for (double t : obj->paramList) out << t;
}

// ---------------------------------------------------------------------------------------------
// Helpers

void MbCubicSpline3D::SyncCounts() {
  SyncUppIndex();
  uppParam = int32_t(paramList.Count()) - 1;
  EmptyLengthEvaluation();
}

// Holds when points, second derivatives and parameters fit together: as many derivatives as
// points, and one parameter more than points when closed. Evaluation relies on this before
// indexing the lists without further checks.
bool MbCubicSpline3D::IsUsable() const {
  const int np = int(pointList.Count());
  const int nt = int(paramList.Count());
  return nt >= 2 && int(secondDers.Count()) == np && uppParam == nt - 1 && uppIndex == np - 1 &&
         nt == np + (closed ? 1 : 0) && (!closed || np >= 2);
}

// Adds to CheckParam the segment length h and the local parameter u, which runs from 0 at a to 1
// at b. The division is sound because the parameters increase strictly.
bool MbCubicSpline3D::Locate(double& t, int& i0, int& i1, double& a, double& h, double& u) const {
  double b = 0.0;
  if (!CheckParam(t, i0, i1, a, b)) return false;
  h = b - a;
  u = (t - a) / h;
  return true;
}

// Gives the exact derivatives for the step marches from one segment search. The parameter comes by
// value, so wrapping it into the range does not disturb the march's own position.
void MbCubicSpline3D::LineDerivatives(double t, MbVector3D* d1, MbVector3D& d2, MbVector3D* d3) const {
  int i0, i1;
  double a, h, u;
  if (!Locate(t, i0, i1, a, h, u)) {
    if (d1 != nullptr) d1->Init(0.0, 0.0, 0.0);
    d2.Init(0.0, 0.0, 0.0);
    if (d3 != nullptr) d3->Init(0.0, 0.0, 0.0);
    return;
  }
  if (d1 != nullptr) *d1 = SegmentFirstDer(*this, i0, i1, h, u);
  d2 = SegmentSecondDer(*this, i0, i1, u);
  if (d3 != nullptr) *d3 = SegmentThirdDer(*this, i0, i1, h);
}

// Puts a quadratic through the second derivatives at three knots and returns its value, slope and
// curvature, which serve as the second, third and fourth derivatives of the spline. Null outputs
// are skipped.
bool MbCubicSpline3D::Smoothed(double& t, MbVector3D* v0, MbVector3D* v1, MbVector3D* v2) const {
  int i0, i1, i2;
  double a0, a1, a2;
  if (!CheckParam(t, i0, i1, a0, a1)) return false;
  AddKnot(i0, a0, i1, a1, i2, a2);
  const int idx[3] = {i0, i1, i2};
  const double tau[3] = {a0, a1, a2};
  MbVector3D r0(0.0, 0.0, 0.0), r1(0.0, 0.0, 0.0), r2(0.0, 0.0, 0.0);
  for (int j = 0; j < 3; ++j) {
    const double ta = tau[(j + 1) % 3], tb = tau[(j + 2) % 3];
    // The Lagrange factors add up to one. For knots 0, 1, 2 and t = 0.5 they are 0.375, 0.75 and
    // -0.125. Strictly increasing knots keep the divisor away from zero.
    const double den = (tau[j] - ta) * (tau[j] - tb);
    const MbVector3D& M = secondDers[unsigned(idx[j])];
    r0 += M * ((t - ta) * (t - tb) / den);
    r1 += M * (((t - ta) + (t - tb)) / den);
    r2 += M * (2.0 / den);
  }
  if (v0 != nullptr) *v0 = r0;
  if (v1 != nullptr) *v1 = r1;
  if (v2 != nullptr) *v2 = r2;
  return true;
}

// Collects the points, second derivatives and parameters of the piece from s to e. The cut ends
// are evaluated and the knots between them copied, so the piece follows the same cubics. On
// success s and e hold the range used.
bool MbCubicSpline3D::PieceArrays(double& s, double& e, SArray<MbCartPoint3D>& pts, SArray<MbVector3D>& ders,
                                  SArray<double>& pars, bool& whole, bool& refused) const {
  refused = false;
  const double tmin = GetTMin(), tmax = GetTMax();
  MbCartPoint range(s, e);
  bool seam = false;
  whole = true;
  if (!std::isfinite(s) || !std::isfinite(e) || !CheckTrimmedRgn(tmin, tmax, closed, range, whole, seam)) {
    refused = true;
    return false;
  }
  s = range.x;
  e = range.y;
  const int n = uppIndex;
  int i0, i1;
  double a, b;
  double sc = s;
  if (!CheckParam(sc, i0, i1, a, b)) return false;
  int first = i0 + 1;
  // A start that lies on or just before the next knot skips that knot, since its point would
  // repeat the start point. With parameters 0 to 5, s = 1.3 gives first = 2 and s = 2 gives first
  // = 3.
  if (b - s < Math3D::lengthEpsilon || b - s < (b - a) * Math3D::paramRegion) first = i0 + 2;
  double ec = e;
  if (!CheckParam(ec, i0, i1, a, b)) return false;
  int last = i0;
  // The same rule at the end: e = 3.6 gives last = 3. Together with s = 1.3 the piece gets the
  // parameters 1.3, 2, 3, 3.6.
  if (e - a < Math3D::lengthEpsilon || e - a < (b - a) * Math3D::paramRegion) last = i0 - 1;
  const double period = tmax - tmin;
  MbCartPoint3D p;
  MbVector3D d;
  double x = s;
  PointOn(x, p);
  // The evaluators may rewrite their parameter, so it is set again before the second call.
  x = s;
  SecondDerLine(x, d);
  pts.Add(p);
  ders.Add(d);
  pars.Add(s);
  auto keep = [&](int k, double shift) {
    const unsigned i = unsigned(k % (n + 1));
    pts.Add(pointList[i]);
    ders.Add(secondDers[i]);
    pars.Add(paramList[unsigned(k)] + shift);
  };
  if (seam) {
    for (int k = first; k <= n; ++k) keep(k, 0.0);
    // Past the seam the count starts again at point 0, with parameters raised by one period. For
    // parameters 0 to 4, s = 2.5 and e = 1.5 the piece has 2.5, 3, 4, 5, 5.5. A start beside the
    // seam has already skipped point 0, which the lower bound takes into account.
    for (int k = std::max(0, first - (n + 1)); k <= last; ++k) keep(k, period);
    e += period;
  } else {
    for (int k = first; k <= last; ++k) keep(k, 0.0);
  }
  pars.Add(e);
  // A whole closed piece returns to its start, so it gets the closing parameter but no repeated
  // point, which gives the counts that a closed spline needs.
  if (!(whole && closed)) {
    x = e;
    PointOn(x, p);
    x = e;
    SecondDerLine(x, d);
    pts.Add(p);
    ders.Add(d);
  }
  return true;
}

TAPE_REGISTER(MbCubicSpline3D);
