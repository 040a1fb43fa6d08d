// The lofted surface: construction, the Hermite interpolation across the sections, evaluation,
// the surface's answers, steps and tesselation, iso-curves, the spline form with the section
// bases, and the record.
#include "vw3surf/swept/lofted_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/containers/array2.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/detail/parameter_lines.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/detail/break_nodes.h"
#include "vw3surf/swept/detail/swept_param.h"

namespace {

// The type code IsA answers; IsEqual and IsSame compare it before they cast the other item to this
// class.
constexpr int kLoftedTypeCode = 75;
// Marks for an empty cache. Intervals found by LocalCoordinate start at 0, so the negative index
// alone forces a fresh CalculateSurface, even if a caller really passes a u of -999.
constexpr double kEmptyCacheU = -999.0;
constexpr int kEmptyCacheIndex = -999;
// A Hermite weight of the tangent below this is taken as none (the natural end cannot be solved).
constexpr double kTinyWeight = 1e-10;

// The cubic Hermite weights of the values at va, vb and the tangents there for the v derivative of
// order vOrder (0 .. 3; 3 and above the third), at local coordinates a and b.
inline void HermiteWeights(int vOrder, double a, double b, double va, double vb, double w[4]) {
  // Here a is 1 at va and 0 at vb, and b runs the other way, so a + b = 1. The value weights w[0],
  // w[1] are 1 at their own end and 0 at the other; the tangent weights w[2], w[3] vanish at both
  // ends and have slope 1 at their own. Halfway over va = 0, vb = 1 the four are 0.5, 0.5, 0.125
  // and -0.125.
  switch (vOrder) {
  case 0:
    w[0] = 3.0 * a * a - 2.0 * a * a * a;
    w[1] = 3.0 * b * b - 2.0 * b * b * b;
    w[2] = (a * a * a - a * a) * (va - vb);
    w[3] = (b * b * b - b * b) * (vb - va);
    break;
  case 1:
    w[0] = (6.0 * a - 6.0 * a * a) / (va - vb);
    w[1] = (6.0 * b - 6.0 * b * b) / (vb - va);
    w[2] = 3.0 * a * a - 2.0 * a;
    w[3] = 3.0 * b * b - 2.0 * b;
    break;
  case 2: {
    // e is da/dv and f is db/dv, so a second derivative in v carries their square for the values.
    // The tangent weights already hold one interval length, which cancels one of the two factors.
    const double e = 1.0 / (va - vb), f = -e;
    w[0] = e * e * (6.0 - 12.0 * a);
    w[1] = f * f * (6.0 - 12.0 * b);
    w[2] = e * (6.0 * a - 2.0);
    w[3] = f * (6.0 * b - 2.0);
    break;
  }
  default: {
    // The third derivative of a cubic is constant over the interval, so a and b are not used in
    // this case and ParamThird can pass zeros for them.
    const double c = 1.0 / (va - vb), f = -c;
    w[0] = -12.0 * c * c * c;
    w[1] = -12.0 * f * f * f;
    w[2] = 6.0 * c * c;
    w[3] = 6.0 * f * f;
    break;
  }
  }
}
// Refinement rounds of the interpolation parameter lists.
constexpr int kInterpolationRounds = 3;
// The deepest chain of reparametrised and trimmed curves unwrapped to a section's basis.
constexpr int kMaxUnwrap = 1024;
// The most even samples of an exact arc (a piece spans at most a turn: about 45 at the default
// tolerance).
constexpr double kMaxArcSamples = 1e5;
// Stream versions that gate the record's fields.
constexpr int32_t kVersionWithoutCounts = 0x0580000C;
// From this version on the record holds the two end directions; in an older one Read leaves them
// zero, which means a natural end.
constexpr int32_t kVersionWithTangents = 0x0580001D;
// From this version on the record holds the section parameters; for an older one Read numbers the
// sections 0, 1, 2 and so on.
constexpr int32_t kVersionWithParams = 0x05900027;

// A section that has shrunk to a point, seen as a plane curve over a 2D point curve. The type code
// is tested first because the static_cast checks nothing. The pole answers of the surface rest on
// this test.
bool IsPointSection(const MbCurve3D& c) {
  if (c.IsA() != gt_PlaneCurve) return false;
  const MbPlaneCurve& plane = static_cast<const MbPlaneCurve&>(c);
  return plane.GetCurve().IsA() == mt_PointCurve;
}

bool IsFinite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unit of v when longer than Math3D::lengthEpsilon, else v as it is.
void Unit(MbVector3D& v) {
  // A vector no longer than lengthEpsilon stays unscaled, which avoids a division by zero and
  // keeps a zero direction zero.
  const double len = v.Length();
  if (len > Math3D::lengthEpsilon) v /= len;
}

// Raises the use counts of the surface and its sections for the life of a conversion, and lowers
// them again without deleting anything, so that temporary holders never release them to zero.
class CountGuard {
public:
  // The counts are raised directly and lowered directly, not through Release, so a surface whose
  // count is still 0 survives the conversion and ends it with count 0 again.
  CountGuard(GeometricItem& item, const PArray<MbCurve3D>& curves) : item_(item), curves_(curves) {
    ++item_.useCount;
    for (unsigned i = 0; i < curves_.Count(); ++i) ++curves_[i]->useCount;
  }
  ~CountGuard() {
    for (unsigned i = 0; i < curves_.Count(); ++i) --curves_[i]->useCount;
    --item_.useCount;
  }
  CountGuard(const CountGuard&) = delete;
  CountGuard& operator=(const CountGuard&) = delete;

private:
  GeometricItem& item_;
  // Held by reference: the section array must keep the same curves while the guard lives, or the
  // destructor would lower the counts of curves it did not raise.
  const PArray<MbCurve3D>& curves_;
};

// Releases a held curve when the scope ends.
struct Held {
  // A null curve is accepted and ignored at both ends. A new curve with count 0 goes to 1 here, so
  // the Release at the end of the scope gives it up unless another holder has raised the count
  // meanwhile.
  explicit Held(MbCurve3D* c) : curve(c) {
    if (curve != nullptr) ++curve->useCount;
  }
  ~Held() {
    if (curve != nullptr) curve->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  MbCurve3D* curve;
};

// The interpolation parameters of curve rescaled onto [ua, ub]; false when fewer than two come.
bool InterpolationList(const MbCurve3D& curve, double ua, double ub, SArray<double>& list) {
  // The sample points and the closed flag are by-products that are dropped; the callers evaluate
  // the surface themselves at the parameters. On false the list may hold a stray value, which
  // EndsList flushes.
  SArray<MbCartPoint3D> points;
  bool closed = false;
  CrtIntrpltnPr(kInterpolationRounds, Math3D::approxEpsilon, curve, points, list, closed);
  if (list.Count() < 2) return false;
  SetLimitParam(list, ua, ub);
  return true;
}

// The two-value list (ua, ub).
void EndsList(double ua, double ub, SArray<double>& list) {
  list.Flush();
  list.Add(ua);
  list.Add(ub);
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbLoftedSurface::MbLoftedSurface(PArray<MbCurve3D>& given, bool closed, MbVector3D& start, MbVector3D& end,
                                 bool same)
    : MbSurface(), curves(given.Count() > 0 ? given.Count() : 1, 1, false), params(), umin(0.0), vmin(0.0),
      umax(0.0), vmax(0.0), uclosed(false), vclosed(false), startTangentSet(false), endTangentSet(false),
      startTangent(), endTangent() {
  // The cache members are not in the initialiser list, so this call gives them their first values.
  // It has to come before anything that evaluates the surface.
  ResetCache();
  for (unsigned i = 0; i < given.Count(); ++i)
    if (given[i] != nullptr) curves.Add(same ? given[i] : given[i]->Duplicate());
  const unsigned n = curves.Count();
  if (n > 1) {
    // Chord lengths between the weight centres, a closing chord when closure is asked.
    const unsigned count = closed ? n + 1 : n;
    // Spacing by distance keeps the blend from swinging where sections stand unevenly. Centres 1
    // and 3 apart give 0, 1, 4, rescaled below to 0, 0.5, 2, so the range still ends at the number
    // of intervals. The lower bound paramAccuracy keeps the list increasing when two centres
    // coincide.
    SArray<MbCartPoint3D> centres(n, 1);
    for (unsigned j = 0; j < n; ++j) {
      MbCartPoint3D c;
      curves[j]->CalculateWeightCentre(c);
      centres.Add(c);
    }
    params.Reserve(count);
    params.Add(0.0);
    for (unsigned i = 1; i < count; ++i) {
      const double d = (centres[i % n] - centres[i - 1]).Length();
      params.Add(params[i - 1] + std::max(d, Math3D::paramAccuracy));
    }
    SetLimitParam(params, 0.0, double(count - 1));
  }
  // The order matters: the counts are taken once for the final list of sections, Init then settles
  // vclosed and the limits, and TakeEndTangents reads vclosed to decide whether end directions
  // apply.
  AddCurvesRef();
  Init(closed);
  TakeEndTangents(start, end);
}

MbLoftedSurface::MbLoftedSurface(PArray<MbCurve3D>& given, SArray<double>& values, bool closed,
                                 MbVector3D& start, MbVector3D& end, bool same)
    : MbSurface(), curves(given.Count() > 0 ? given.Count() : 1, 1, false), params(), umin(0.0), vmin(0.0),
      umax(0.0), vmax(0.0), uclosed(false), vclosed(false), startTangentSet(false), endTangentSet(false),
      startTangent(), endTangent() {
  ResetCache();
  const unsigned k = std::min(given.Count(), values.Count());
  for (unsigned j = 0; j < k; ++j) {
    // A null section is skipped together with its value, so curves[i] and params[i] stay paired.
    // Curves beyond the shorter of the two arrays are ignored.
    if (given[j] == nullptr) continue;
    curves.Add(same ? given[j] : given[j]->Duplicate());
    params.Add(values[j]);
  }
  const unsigned taken = params.Count();
  // A closed surface needs one parameter more than it has sections, for the return to the first.
  // The caller's extra value is taken when no section was dropped; otherwise the closing interval
  // is the mean of the last and the first. Values 0, 1, 3 give (2 + 1) / 2 = 1.5 and so a closing
  // parameter of 4.5.
  if (closed && taken >= 2) {
    if (values.Count() > k && taken == k)
      params.Add(values[k]);
    else
      params.Add(params[taken - 1] +
                 ((params[taken - 1] - params[taken - 2]) + (params[1] - params[0])) * 0.5);
  }
  AddCurvesRef();
  Init(closed);
  TakeEndTangents(start, end);
}

MbLoftedSurface::MbLoftedSurface(const MbLoftedSurface& other)
    : MbSurface(other), curves(other.curves.Count() > 0 ? other.curves.Count() : 1, 1, false),
      params(other.params), umin(other.umin), vmin(other.vmin), umax(other.umax), vmax(other.vmax),
      uclosed(other.uclosed), vclosed(other.vclosed), startTangentSet(other.startTangentSet),
      endTangentSet(other.endTangentSet), startTangent(other.startTangent), endTangent(other.endTangent) {
  // The cache is emptied and not copied: it is refilled by the first evaluation. The sections are
  // duplicated, so a later change to one surface's sections does not reach the other.
  ResetCache();
  for (unsigned i = 0; i < other.curves.Count(); ++i) curves.Add(other.curves[i]->Duplicate());
  AddCurvesRef();
}

MbLoftedSurface::MbLoftedSurface(TapeInit tag)
    : MbSurface(tag), curves(1, 1, false), params(), umin(0.0), vmin(0.0), umax(0.0), vmax(0.0),
      uclosed(false), vclosed(false), startTangentSet(false), endTangentSet(false), startTangent(),
      endTangent() {
  ResetCache();
}

MbLoftedSurface::~MbLoftedSurface() {
  // Gives back the counts AddCurvesRef took. Flushing the array afterwards drops pointers that may
  // no longer be valid.
  ReleaseCurves();
  curves.Flush();
  params.Flush();
}

// ---- own operations -------------------------------------------------------------------------

void MbLoftedSurface::Init(bool closed) {
  // Brings sections, parameters and limits into agreement. On return an open surface has at least
  // max(n, 2) parameters and a closed one at least n + 1, and the limits are taken from the
  // corrected list.
  const unsigned n = curves.Count();
  // Fewer than three sections cannot close: with two, the way back would run over the same pair.
  // The request is dropped silently, and vclosed tells the caller what was settled.
  if (n < 3) closed = false;
  if (params.Count() == 0) {
    params.Add(0.0);
    params.Add(1.0);
  } else if (params.Count() == 1) {
    params.Add(params[0] + 1.0);
  }
  vclosed = closed;
  const unsigned wanted = closed ? n + 1 : n;
  // Missing parameters repeat the last interval: 0, 2 for four sections becomes 0, 2, 4, 6. The
  // two cases above guarantee the two values this needs.
  while (params.Count() < wanted) {
    const unsigned m = params.Count();
    params.Add(params[m - 1] + (params[m - 1] - params[m - 2]));
  }
  // Intervals shorter than paramAccuracy would make the weights divide by nearly zero. The whole
  // tail is shifted, which leaves the later intervals as they were: 0, 2, 1, 3 becomes 0, 2, 2 +
  // e, 4 + e with e = paramAccuracy.
  for (unsigned i = 1; i < params.Count(); ++i) {
    const double d = params[i] - params[i - 1];
    // A NaN difference is pushed apart too: it does not compare.
    if (!(d >= Math3D::paramAccuracy)) {
      const double shift = std::fabs(d) + Math3D::paramAccuracy;
      for (unsigned j = i; j < params.Count(); ++j) params[j] += shift;
    }
  }
  // Must follow the corrections above, since vmin and vmax are simply the first and last
  // parameter.
  TakeLimits();
  uclosed = true;
  for (unsigned i = 0; i < n; ++i)
    if (!curves[i]->IsClosed()) uclosed = false;
  ResetCache();
}

void MbLoftedSurface::AddCurvesRef() {
  for (unsigned i = 0; i < curves.Count(); ++i) ++curves[i]->useCount;
}

void MbLoftedSurface::ReleaseCurves() {
  // Released from the last to the first. The array keeps its pointers, so the caller has to flush
  // or refill it before the sections are used again.
  for (unsigned i = curves.Count(); i-- > 0;) curves[i]->Release();
}

void MbLoftedSurface::LocalCoordinate(double& v, int& i0, int& i1, double& a, double& b, double& va,
                                      double& vb) const {
  // v is corrected in place first, so the search below works on a value within the range and the
  // caller sees the corrected v.
  detail::CorrectSweptParam(v, vmin, vmax, vclosed);
  const unsigned m = params.Count();
  if (m < 2) {
    // No interval: one of length 1 from the only parameter (or vmin), for the weights alone.
    i0 = 0;
    i1 = 1;
    va = m == 1 ? params[0] : vmin;
    vb = va + 1.0;
  } else {
    // The first parameter above v among all but the last, one back: the interval starting at or
    // below v, the last one for v at vmax.
    // The cached interval first: inside it the search gives its index.
    const double* p = params.begin();
    // Neighbouring evaluations mostly fall into the same interval, so the cached one is tried
    // before the binary search. The index is checked against the current list, and an empty cache
    // fails the test by being negative.
    int i = cacheIndex;
    if (!(i >= 0 && unsigned(i) + 1 < m && p[i] <= v && v < p[i + 1])) {
      // The last parameter is left out of the search so that v = vmax yields the last interval and
      // not one beyond it. With 0, 1, 3 and v = 3 the search stops at index 2 and the step back
      // gives 1, the interval from 1 to 3.
      i = int(std::upper_bound(p, p + (m - 1), v) - p);
      if (i > 0) --i;
    }
    i0 = i;
    i1 = i + 1;
    va = params[unsigned(i0)];
    vb = params[unsigned(i1)];
  }
  a = (v - vb) / (va - vb);
  b = (v - va) / (vb - va);
}

// This and the next three leave their weights in w0 to w3, which are scratch members.
// CalculateSurface reads them after ParamSecond to solve for a natural end tangent.
void MbLoftedSurface::ParamPoint(double a, double b, double va, double vb) const {
  double w[4];
  HermiteWeights(0, a, b, va, vb, w);
  w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
}

void MbLoftedSurface::ParamFirst(double a, double b, double va, double vb) const {
  double w[4];
  HermiteWeights(1, a, b, va, vb, w);
  w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
}

void MbLoftedSurface::ParamSecond(double a, double b, double va, double vb) const {
  double w[4];
  HermiteWeights(2, a, b, va, vb, w);
  w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
}

void MbLoftedSurface::ParamThird(double va, double vb) const {
  double w[4];
  HermiteWeights(3, 0.0, 0.0, va, vb, w);
  w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
}

void MbLoftedSurface::CalculateCurve(int index, double& u, MbVector3D* data, bool ext, int order) const {
  const int n = int(curves.Count());
  if (n == 0) return;
  // The index wraps, so the parameter that closes the surface leads back to section 0. A negative
  // index is brought round as well, since the remainder keeps its sign.
  int j = index % n;
  if (j < 0) j += n;
  const MbCurve3D& c = *curves[unsigned(j)];
  const double tmin = c.GetTMin(), tmax = c.GetTMax(), span = umax - umin;
  // A zero common span (every section of zero range) maps every u to tmin.
  double t = tmin, k = 0.0;
  if (span != 0.0) {
    // Sections have parameter ranges of their own; u runs over a common one and is carried
    // linearly. With u in [0, 5] and a section over [1, 3], u = 2.5 gives t = 2 and k = 0.4.
    t = ((umax - u) * tmin + (u - umin) * tmax) / span;
    k = (tmax - tmin) / span;
  }
  // The first derivative is evaluated even for a point request, so a DeriveU after a PointOn at
  // the same place finds it in the cache.
  order = std::clamp(order, 1, 3);
  MbCartPoint3D p;
  if (ext) {
    if (order >= 3) c._ThirdDer(t, data[3]);
    if (order >= 2) c._SecondDer(t, data[2]);
    c._FirstDer(t, data[1]);
    c._PointOn(t, p);
  } else {
    if (order >= 3) c.ThirdDer(t, data[3]);
    if (order >= 2) c.SecondDer(t, data[2]);
    c.FirstDer(t, data[1]);
    c.PointOn(t, p);
  }
  data[0] = MbVector3D(p);
  // The chain rule for the linear map from u to t: the derivative of order i takes the factor k to
  // the power i. With k = 0.4 the second derivative is scaled by 0.16.
  data[1] *= k;
  if (order >= 2) data[2] *= k * k;
  if (order >= 3) data[3] *= k * k * k;
}

void MbLoftedSurface::CalculateSurface(double& u, int i0, int i1, double va, double vb, bool ext,
                                       int order) const {
  const int n = int(curves.Count());
  // Without two sections there is no interval to blend. The cache is left as it was, so after
  // ResetCache Combine gives a zero vector.
  if (n < 2) return;
  order = std::clamp(order, 1, 3);
  const int terms = order + 1;
  if (!ext) detail::CorrectSweptParam(u, umin, umax, uclosed);
  // The whole key is written together: u, the interval, the way the sections were evaluated and
  // the highest u order held. A request for a higher order at the same place has to recompute,
  // because the arrays beyond that order are not filled.
  cacheU = u;
  cacheIndex = i0;
  cacheExt = ext;
  cacheOrder = order;
  const int s0 = i0, s1 = i1 % n;
  CalculateCurve(s0, u, c0, ext, order);
  CalculateCurve(s1, u, c1, ext, order);
  const int m = int(params.Count());
  // The neighbours on either side of the interval. On a closed surface they wrap: with four
  // sections the one before section 0 is section 3, and the one after section 3 is section 0. On
  // an open surface a missing neighbour marks an end, which is treated separately below.
  int prev = i0 - 1;
  if (prev < 0 && vclosed) prev += n;
  int next = s1 + 1;
  if (next >= n && vclosed) next -= n;
  const bool hasPrev = prev >= 0, hasNext = next < n;
  const double delta = vb - va;
  // The parameter distance from the previous section to vb. Where the previous one lies across the
  // seam, its interval is the last of the list: with 0, 1, 3, 6 closed, the first interval has
  // length 1 and the last 3, so back is 4. ahead is formed the same way at the other end.
  const double back =
      i0 >= 1 ? vb - params[unsigned(i0 - 1)] : delta + params[unsigned(m - 1)] - params[unsigned(m - 2)];
  const double ahead = i1 + 1 < m ? params[unsigned(i1 + 1)] - va : delta + params[1] - params[0];
  MbVector3D before[4], after[4];
  if (hasPrev) CalculateCurve(prev, u, before, ext, order);
  if (hasNext) CalculateCurve(next, u, after, ext, order);
  // The end direction turned along the chord, of the chord's length over the interval. Its u
  // derivatives follow the chord's length L(u) = |C1 - C0|, so that they are those of the point.
  auto endTangent = [&](const MbVector3D& dir, MbVector3D* t) {
    MbVector3D c[4];
    for (int k = 0; k < terms; ++k) c[k] = c1[k] - c0[k];
    // The sign turns the direction along the chord, so a direction given backwards does not fold
    // the surface at its end. It is taken from the chord's value and used for the derivatives too.
    const double sigma = c[0] * dir < 0.0 ? -1.0 : 1.0, l0 = c[0].Length();
    double l1 = 0.0, l2 = 0.0, l3 = 0.0;
    // L1 to L3 come from differentiating L * L = c * c repeatedly. They divide by the chord's
    // length, so where the two sections meet at this u they stay zero and the tangent vanishes
    // with them.
    if (l0 > 0.0) {
      l1 = (c[0] * c[1]) / l0;
      if (order >= 2) l2 = (c[1] * c[1] + c[0] * c[2] - l1 * l1) / l0;
      if (order >= 3) l3 = (3.0 * (c[1] * c[2]) + c[0] * c[3] - 3.0 * l1 * l2) / l0;
    }
    const double lengths[4] = {l0, l1, l2, l3};
    for (int k = 0; k < terms; ++k) t[k] = dir * (sigma * lengths[k] / delta);
  };
  if (hasPrev) {
    // An inner tangent is the chord between the two neighbouring sections over their parameter
    // distance. The interval before this one computes the same quotient as its t1, which makes the
    // surface's v derivative continuous across the section.
    for (int k = 0; k < terms; ++k) t0[k] = (c1[k] - before[k]) / back;
  } else if (startTangentSet) {
    endTangent(startTangent, t0);
  } else if (hasNext) {
    // A zero second derivative at va, with the tangent at the second section from its neighbour.
    ParamSecond(1.0, 0.0, va, vb);
    // The second derivative at va, c0 w0 + c1 w1 + t0 w2 + t1 w3, is set to zero and solved for
    // t0, with mid standing for t1. For values 0, 1, 4 at 0, 1, 2, mid is 2 and t0 comes out as
    // 0.5. The same solution holds for the u derivatives because the weights do not depend on u.
    for (int k = 0; k < terms; ++k) {
      const MbVector3D mid = (after[k] - c0[k]) / ahead;
      t0[k] = std::fabs(w2) > kTinyWeight ? -(c0[k] * w0 + c1[k] * w1 + mid * w3) / w2 : MbVector3D();
    }
  } else {
    // Two sections without a start direction: the tangent is the chord over the interval. If
    // neither end has a direction, both tangents are equal and the v lines are straight.
    for (int k = 0; k < terms; ++k) t0[k] = (c1[k] - c0[k]) / delta;
  }
  if (hasNext) {
    for (int k = 0; k < terms; ++k) t1[k] = (after[k] - c0[k]) / ahead;
  } else if (endTangentSet) {
    // The member is named through this because the local lambda of the same name hides it.
    endTangent(this->endTangent, t1);
  } else if (!hasPrev) {
    for (int k = 0; k < terms; ++k) t1[k] = (c1[k] - c0[k]) / delta;
  } else {
    // The mirror of the start: the second derivative at vb is set to zero and solved for t1, with
    // mid the tangent already used at the section before.
    ParamSecond(0.0, 1.0, va, vb);
    for (int k = 0; k < terms; ++k) {
      const MbVector3D mid = (c1[k] - before[k]) / back;
      t1[k] = std::fabs(w3) > kTinyWeight ? -(c0[k] * w0 + c1[k] * w1 + mid * w2) / w3 : MbVector3D();
    }
  }
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbLoftedSurface::IsA() const { return kLoftedTypeCode; }

MbLoftedSurface* MbLoftedSurface::Duplicate() const { return new MbLoftedSurface(*this); }

bool MbLoftedSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbLoftedSurface& o = static_cast<const MbLoftedSurface&>(other);
  // Compares type, counts and the sections pairwise. Parameter values, limits and end directions
  // are not looked at, because SetEqual overwrites them.
  if (o.curves.Count() != curves.Count() || o.params.Count() != params.Count()) return false;
  for (unsigned i = 0; i < curves.Count(); ++i)
    if (!curves[i]->IsEqual(*o.curves[i])) return false;
  return true;
}

bool MbLoftedSurface::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbLoftedSurface& o = static_cast<const MbLoftedSurface&>(other);
  if (&o == this) return true;
  for (unsigned i = 0; i < curves.Count(); ++i) {
    // The first test covers a section shared by both surfaces, which needs no copying.
    if (curves[i] == o.curves[i] || curves[i]->SetEqual(*o.curves[i])) continue;
    // A section that cannot take the other's shape is replaced by a duplicate of it.
    MbCurve3D* copy = o.curves[i]->Duplicate();
    // The duplicate is counted before it replaces the old section, so the array holds one counted
    // reference per entry throughout.
    ++copy->useCount;
    curves[i]->Release();
    curves[i] = copy;
  }
  params = o.params;
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  uclosed = o.uclosed;
  vclosed = o.vclosed;
  startTangentSet = o.startTangentSet;
  endTangentSet = o.endTangentSet;
  startTangent = o.startTangent;
  endTangent = o.endTangent;
  gabarit = o.gabarit;
  ResetCache();
  return true;
}

bool MbLoftedSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbLoftedSurface& o = static_cast<const MbLoftedSurface&>(other);
  if (o.curves.Count() != curves.Count() || o.startTangentSet != startTangentSet ||
      o.endTangentSet != endTangentSet || o.uclosed != uclosed || o.vclosed != vclosed ||
      o.params.Count() != params.Count())
    return false;
  for (unsigned i = 0; i < curves.Count(); ++i)
    if (!curves[i]->IsSame(*o.curves[i])) return false;
  // The comparisons are written negated so that a NaN on either side makes the surfaces differ.
  for (unsigned i = 0; i < params.Count(); ++i)
    if (!(std::fabs(params[i] - o.params[i]) <= Math3D::paramEpsilon)) return false;
  const MbVector3D* mine[2] = {&startTangent, &endTangent};
  const MbVector3D* theirs[2] = {&o.startTangent, &o.endTangent};
  for (int k = 0; k < 2; ++k)
    if (!(std::fabs(mine[k]->x - theirs[k]->x) < Math3D::epsilon &&
          std::fabs(mine[k]->y - theirs[k]->y) < Math3D::epsilon &&
          std::fabs(mine[k]->z - theirs[k]->z) < Math3D::epsilon))
      return false;
  return true;
}

void MbLoftedSurface::Transform(const MbMatrix3D& matrix) {
  for (unsigned i = 0; i < curves.Count(); ++i) curves[i]->Transform(matrix);
  // The tangents take their length from the chord: a scaled direction would scale them twice.
  startTangent.Transform(matrix);
  endTangent.Transform(matrix);
  // The directions are made unit again after the matrix. CalculateSurface multiplies them by the
  // chord's length, and the chord has already been scaled with the sections.
  Unit(startTangent);
  Unit(endTangent);
  gabarit.SetEmpty();
  ResetCache();
}

void MbLoftedSurface::Move(const MbVector3D& shift) {
  for (unsigned i = 0; i < curves.Count(); ++i) curves[i]->Move(shift);
  // A shift leaves directions unchanged and moves the box without reshaping it, so the box is kept
  // here, while Transform and Rotate empty it.
  detail::MoveGabarit(gabarit, shift);
  ResetCache();
}

void MbLoftedSurface::Rotate(const MbAxis3D& axis, double angle) {
  for (unsigned i = 0; i < curves.Count(); ++i) curves[i]->Rotate(axis, angle);
  startTangent.Rotate(axis, angle);
  endTangent.Rotate(axis, angle);
  gabarit.SetEmpty();
  ResetCache();
}

void MbLoftedSurface::Refresh() {
  MbSurface::Refresh();
  ResetCache();
}

// ---- evaluation -----------------------------------------------------------------------------

void MbLoftedSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  // Evaluate works in vectors, and order (0, 0) gives the position vector of the point. u and v
  // come back corrected to the ranges.
  MbVector3D d;
  Evaluate(u, v, 0, 0, d);
  p = MbCartPoint3D(d.x, d.y, d.z);
}

void MbLoftedSurface::DeriveU(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 1, 0, d); }
void MbLoftedSurface::DeriveV(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 0, 1, d); }
void MbLoftedSurface::DeriveUU(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 2, 0, d); }
void MbLoftedSurface::DeriveVV(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 0, 2, d); }
void MbLoftedSurface::DeriveUV(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 1, 1, d); }
void MbLoftedSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 3, 0, d); }
void MbLoftedSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 2, 1, d); }
void MbLoftedSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 1, 2, d); }
void MbLoftedSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const { Evaluate(u, v, 0, 3, d); }

void MbLoftedSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  MbVector3D d;
  EvaluateExt(u, v, 0, 0, true, d);
  p = MbCartPoint3D(d.x, d.y, d.z);
}

void MbLoftedSurface::_DeriveU(double u, double v, MbVector3D& d) const { EvaluateExt(u, v, 1, 0, true, d); }
void MbLoftedSurface::_DeriveV(double u, double v, MbVector3D& d) const { EvaluateExt(u, v, 0, 1, false, d); }
void MbLoftedSurface::_DeriveUU(double u, double v, MbVector3D& d) const { EvaluateExt(u, v, 2, 0, true, d); }
void MbLoftedSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  EvaluateExt(u, v, 0, 2, false, d);
}
void MbLoftedSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  EvaluateExt(u, v, 1, 1, false, d);
}
void MbLoftedSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  EvaluateExt(u, v, 3, 0, false, d);
}
void MbLoftedSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  EvaluateExt(u, v, 2, 1, false, d);
}
void MbLoftedSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  EvaluateExt(u, v, 1, 2, false, d);
}
void MbLoftedSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  EvaluateExt(u, v, 0, 3, false, d);
}

// ---- the surface's answers ------------------------------------------------------------------

bool MbLoftedSurface::IsPlanar() const { return false; }

bool MbLoftedSurface::GetCylinderAxis(MbAxis3D& axis) const {
  // The first planar section that can name an axis decides; the other sections are not compared
  // with it.
  for (unsigned i = 0; i < curves.Count(); ++i) {
    if (curves[i]->IsA() != gt_PlaneCurve) continue;
    if (static_cast<const MbPlaneCurve*>(curves[i])->GetPlaneCurveAxis(axis)) return true;
  }
  return false;
}

void MbLoftedSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  for (unsigned i = 0; i < curves.Count(); ++i) curves[i]->ChangeCarrier(old, replacement);
  ResetCache();
}

bool MbLoftedSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                             SArray<MbPlacement3D>& result) {
  // Refused unless there are exactly two sections, the case in which the v lines can be straight.
  if (curves.Count() != 2) return false;
  return CreateUconstPlacements(dir, angle, true, result);
}

bool MbLoftedSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  if (curves.Count() != 2) return false;
  return CreateUconstPlacements(dir, 0.0, false, result);
}

bool MbLoftedSurface::GetPoleVMin() const { return curves.Count() > 0 && IsPointSection(*curves[0]); }

bool MbLoftedSurface::GetPoleVMax() const {
  return curves.Count() > 0 && IsPointSection(*curves[curves.Count() - 1]);
}

bool MbLoftedSurface::IsPole(double, double v) const {
  // v counts as being on a pole when it is within paramRegion of an end whose section is a point;
  // u plays no part, as the whole border is that point.
  return (v <= vmin + Math3D::paramRegion && GetPoleVMin()) ||
         (v >= vmax - Math3D::paramRegion && GetPoleVMax());
}

bool MbLoftedSurface::GetBreakInfoU(MbBreakInfo&) const { return false; }

bool MbLoftedSurface::GetBreakInfoV(MbBreakInfo&) const { return false; }

// ---- counts, steps, tesselation -------------------------------------------------------------

int MbLoftedSurface::GetUCount() const {
  if (curves.Count() == 0) return MbSurface::GetUCount();
  int count = 0;
  // The section that needs the most pieces sets the count, since they share one u parameter.
  for (unsigned i = 0; i < curves.Count(); ++i) count = std::max(count, curves[i]->GetCount());
  return count;
}

int MbLoftedSurface::GetVCount() const { return int(2 * curves.Count() + 1); }

double MbLoftedSurface::StepU(double u, double v, double sag) const { return BlendedStepU(u, v, sag, false); }

double MbLoftedSurface::DeviationStepU(double u, double v, double angle) const {
  return BlendedStepU(u, v, angle, true);
}

double MbLoftedSurface::StepV(double u, double v, double sag) const {
  double step = MbSurface::StepV(u, v, sag);
  // The step is cut just past the next whole number. From v = 1.3 a step of 1 becomes 0.7 +
  // paramDeltaMin, which lands a little beyond 2 and not on it, so the next step starts in the
  // following unit.
  const double g = std::floor(v) + 1.0;
  if (v + step > g) step = g - v + Math3D::paramDeltaMin;
  return std::min(step, 0.5 * Math3D::paramDeltaMax);
}

double MbLoftedSurface::DeviationStepV(double u, double v, double angle) const {
  // Measured slightly ahead of v, so that at a section the interval in front decides. The result
  // is then kept between 0.2 and 1 times the mean v range per section.
  double step = MbSurface::DeviationStepV(u, v + Math3D::paramDeltaMin, angle);
  if (curves.Count() > 0) {
    const double l = (GetVMax() - GetVMin()) / curves.Count();
    if (step > l) step = l;
    if (step < 0.2 * l) step = 0.2 * l;
  }
  return std::min(step, 0.5 * Math3D::paramDeltaMax);
}

void MbLoftedSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                     SArray<double>& us, SArray<double>& vs) const {
  if (ub < ua) std::swap(ua, ub);
  if (vb < va) std::swap(va, vb);
  const bool angular = kind > 0;
  // The lists may already hold values of the caller; the start positions let FitLines tell the new
  // lines from those.
  const unsigned usStart = us.Count(), vsStart = vs.Count();
  // G + 1 samples along u for every v step, one per section for every u step: each walk takes at
  // most as many steps as the grid's budget has evaluations for them.
  const int g = detail::SampleCount(GetUCount());
  // The v step at w is the smallest over g + 1 even samples along u, because one v line has to
  // serve the whole width. fmin passes over a NaN step instead of letting it win.
  const double du = (ub - ua) / g;
  detail::AddLines(
      va, vb, int(detail::kMaxSurfacePoints / (g + 1)),
      [&](double w) {
        double h = std::numeric_limits<double>::infinity();
        for (int i = 0; i <= g; ++i) {
          const double u = ua + i * du;
          h = std::fmin(h, angular ? DeviationStepV(u, w, sag) : StepV(u, w, sag));
        }
        return h;
      },
      vs);
  const int n = int(curves.Count());
  // Along u the sections themselves set the step, the finest one deciding. The divisor n + 1 also
  // stays above zero when there are no sections.
  detail::AddLines(
      ua, ub, int(detail::kMaxSurfacePoints / (n + 1)),
      [&](double w) {
        double h = umax - umin;
        for (int j = 0; j < n; ++j) h = std::fmin(h, SectionStep(j, w, sag, angular));
        return h;
      },
      us);
  detail::FitLines(us, usStart, vs, vsStart);
}

// ---- iso-curves, conversions ----------------------------------------------------------------

MbCurve3D* MbLoftedSurface::CurveU(double v, MbCartPoint* range) {
  const unsigned n = curves.Count(), m = params.Count();
  if (vclosed) SetInParamRgn(v, vmin, vmax, vmax - vmin, Math3D::paramEpsilon);
  int i = 0;
  int match = -1;
  if (n > 0 && ArFind(params, v, i)) {
    // The index ArFind gives may be on either side of the wanted parameter, so its neighbours are
    // tried as well. Beyond paramEpsilon of a section there is no ready curve, and the base class
    // makes the iso-curve.
    const int candidates[3] = {i, i - 1, i + 1};
    for (int c : candidates) {
      if (c < 0 || c >= int(m)) continue;
      if (std::fabs(params[unsigned(c)] - v) < Math3D::paramEpsilon) {
        match = c;
        break;
      }
    }
  }
  if (match < 0) return MbSurface::CurveU(v, range);
  const double r1 = range != nullptr ? range->x : umin;
  const double r2 = range != nullptr ? range->y : umax;
  // The remainder sends the closing parameter back to section 0. A duplicate is used so that the
  // result does not share the section, and it is carried onto [umin, umax] because callers count
  // in the surface's u. The two holders keep the temporaries counted while Trimmed runs.
  Held copy(curves[unsigned(match) % n]->Duplicate());
  MbReparamCurve3D* carried = new MbReparamCurve3D(*copy.curve, umin, umax);
  Held hold(carried);
  return carried->Trimmed(r1, r2, 1);
}

MbCurve3D* MbLoftedSurface::CurveV(double u, MbCartPoint* range) {
  double va = range != nullptr ? range->x : vmin;
  double vb = range != nullptr ? range->y : vmax;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  const double period = vmax - vmin;
  double w1 = va, w2 = vb;
  if (vclosed && period > 0.0) {
    // Both ends are brought into the base period to find the knots, and va - w1 carries those
    // back. With the period 4 from 0, the range 5 to 7 becomes 1 to 3 and the knots found get 4
    // added.
    w1 = va - std::floor((va - vmin) / period) * period;
    w2 = vb - std::floor((vb - vmin) / period) * period;
  }
  int i1 = 0, i2 = -1;
  TrimmedKnots(Math3D::paramEpsilon, params, w1, w2, vclosed, i1, i2);
  const int m = int(params.Count());
  SArray<double> vs;
  vs.Add(va);
  for (int i = i1; i <= i2; ++i) {
    // Index m would be parameter 0 again, the same place as index m - 1 one period on, and a
    // repeated value would make an empty interval. With 0, 1, 2, 3, 4 and a range of 3.5 to 5.5,
    // index 4 gives 4, index 5 is skipped and index 6 gives 1 + 4 = 5.
    if (i == m) continue;
    if (i < m)
      vs.Add(params[unsigned(i)] + (va - w1));
    else
      vs.Add(params[unsigned(i - m)] + (va - w1) + (vclosed ? period : 0.0));
  }
  vs.Add(vb);
  SArray<MbCartPoint3D> points(vs.Count(), 1);
  SArray<MbVector3D> tangents(vs.Count(), 1);
  for (unsigned l = 0; l < vs.Count(); ++l) {
    MbCartPoint3D p;
    MbVector3D t;
    // Each v line is one cubic between neighbouring section parameters, so points and tangents at
    // all of these determine it fully. Leaving a parameter out would make one cubic stand for two.
    // The extending forms keep values beyond the base range from being folded back.
    _PointOn(u, vs[l], p);
    _DeriveV(u, vs[l], t);
    points.Add(p);
    tangents.Add(t);
  }
  MbNurbs3D* curve = new MbNurbs3D();
  if (!curve->CreateNURBS4(points, tangents, vs, false)) {
    delete curve;
    return nullptr;
  }
  curve->UnClamped(vclosed);
  return curve;
}

MbSplineSurface* MbLoftedSurface::Nurbs(double ua, double ub, double va, double vb, bool) {
  const unsigned n = curves.Count();
  if (n == 0) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  // The iso-lines built below hold this surface and release it again. Without the raised counts a
  // surface nobody holds yet could be deleted in the middle of its own conversion.
  CountGuard guard(*this, curves);
  const double period = vmax - vmin;
  const int m = int(params.Count());
  double wa = va, wb = vb;
  if (vclosed && period > 0.0) {
    wa = va - std::floor((va - vmin) / period) * period;
    wb = vb - std::floor((vb - vmin) / period) * period;
  }
  int i1 = 0, i2 = -1;
  TrimmedKnots(Math3D::paramEpsilon, params, wa, wb, vclosed, i1, i2);

  // The v values and, beside each, the u list that samples the surface there.
  SArray<double> vs;
  PArray<SArray<double>> lists(unsigned(std::max(i2 - i1 + 3, 2)), 1, true);
  // The parameters needed to follow one section, taken from its underlying curve. If none can be
  // found the two ends stand in, so the merged list still covers the range.
  auto sectionList = [&](unsigned index) {
    SArray<double>* list = new SArray<double>();
    lists.Add(list);
    NbGetBasisCurve basis(*curves[index % n], umin, umax, ua, ub);
    if (!basis.GetParams(ua, ub, *list)) EndsList(ua, ub, *list);
  };
  auto isoList = [&](double v) {
    SArray<double>* list = new SArray<double>();
    lists.Add(list);
    // A horizontal segment in (u, v) laid on the surface gives the iso-line as a space curve,
    // which can then be sampled like a section.
    MbLineSegment segment(MbCartPoint(ua, v), MbCartPoint(ub, v));
    MbSurfaceCurve* iso = new MbSurfaceCurve(*this, segment, false);
    Held hold(iso);
    if (!InterpolationList(*iso, ua, ub, *list)) EndsList(ua, ub, *list);
    // Between the sections the surface has the breaks of all that blend there: those of every
    // section, carried onto u.
    std::vector<double> breaks;
    const double span = umax - umin;
    for (unsigned j = 0; j < n && span != 0.0; ++j) {
      const MbCurve3D& c = *curves[j];
      const double tmin = c.GetTMin(), scale = (c.GetTMax() - tmin) / span;
      detail::AddMappedBreaks(c, tmin + (ua - umin) * scale, tmin + (ub - umin) * scale, ua, ub, breaks);
    }
    detail::MergeBreaks(breaks, *list);
  };
  vs.Add(va);
  // When the range starts on the first section its own list suffices; elsewhere the surface is a
  // blend there and has to be sampled as an iso-line.
  if (std::fabs(wa - params[0]) >= Math3D::paramEpsilon)
    isoList(va);
  else
    sectionList(0);
  for (int i = i1; i <= i2; ++i) {
    if (i == m) continue;
    if (i < m) {
      vs.Add(params[unsigned(i)] + (va - wa));
      sectionList(unsigned(i));
    } else {
      // Past the seam: the value and the section of index i - m one period on.
      vs.Add(params[unsigned(i - m)] + (va - wa) + (vclosed ? period : 0.0));
      sectionList(unsigned(i - m));
    }
  }
  vs.Add(vb);
  if (std::fabs(wb - params[unsigned(m - 1)]) >= Math3D::paramEpsilon)
    isoList(vb);
  else
    sectionList(unsigned(m - 1));

  // An end direction's tangent takes the chord's length, which no section's list follows: the
  // iso-line in the middle of each end interval with one adds its samples.
  if (m >= 2 && startTangentSet && va < params[1]) isoList(0.5 * (va + std::min(vb, params[1])));
  if (m >= 2 && endTangentSet && vb > params[unsigned(m - 2)])
    isoList(0.5 * (std::max(va, params[unsigned(m - 2)]) + vb));

  SArray<double> us;
  // One u list has to serve the rows at every v value, so the separate lists are merged. Fewer
  // than two values cannot carry a row.
  if (!CreateStepParams(lists, us) || us.Count() < 2) return nullptr;
  const unsigned nu = us.Count(), kv = vs.Count();

  // Columns: the Hermite cubic in v through the points and v tangents at every v value.
  Array2<MbCartPoint3D> net(2 * kv, nu + 2);
  SArray<double> vKnots;
  {
    SArray<MbCartPoint3D> points(kv, 1);
    SArray<MbVector3D> tangents(kv, 1);
    MbNurbs3D column;
    for (unsigned k = 0; k < nu; ++k) {
      points.Flush();
      tangents.Flush();
      for (unsigned l = 0; l < kv; ++l) {
        MbCartPoint3D p;
        MbVector3D t;
        _PointOn(us[k], vs[l], p);
        _DeriveV(us[k], vs[l], t);
        points.Add(p);
        tangents.Add(t);
      }
      // The count is checked before copying because the net was sized for exactly 2 kv rows. The
      // columns share the same v values, so the knots of the first serve for the rest.
      if (!column.CreateNURBS4(points, tangents, vs, false) || column.pointList.Count() != 2 * kv)
        return nullptr;
      for (unsigned r = 0; r < 2 * kv; ++r) net(r, k) = column.pointList[r];
      if (k == 0) vKnots = column.knots;
    }
  }
  // Rows: the column control points interpolated in u, with the u derivatives of the control
  // points at the ends.
  SArray<double> uKnots;
  {
    SArray<MbCartPoint3D> points(nu, 1);
    MbNurbs3D row;
    MbVector3D su[2], suv[2];
    for (unsigned r = 0; r < 2 * kv; ++r) {
      // Row 0 is the first point and the last row the last point. Between them each v value owns
      // two rows: the point minus a third of the interval before times its tangent, and the point
      // plus a third of the interval after. So rows 1 and 2 belong to v values 0 and 1.
      const unsigned j = r / 2;
      if (r % 2 == 0 || r == 2 * kv - 1) {
        // Even rows evaluate; the odd row after one reuses them (the last row is the last point's).
        const double ends[2] = {ua, ub};
        for (int e = 0; e < 2; ++e) {
          _DeriveU(ends[e], vs[j], su[e]);
          _DeriveUV(ends[e], vs[j], suv[e]);
        }
      }
      // A control point is a fixed combination of a point and its v tangent, so its u derivative
      // is the same combination of DeriveU and DeriveUV. Row 2, with v values 0 and 3 around its
      // interval, takes su - suv * 1.
      MbVector3D d[2];
      for (int e = 0; e < 2; ++e) {
        if (r == 0 || r == 2 * kv - 1)
          d[e] = su[e];
        else if (r % 2 == 0)
          d[e] = su[e] - suv[e] * ((vs[j] - vs[j - 1]) / 3.0);
        else
          d[e] = su[e] + suv[e] * ((vs[j + 1] - vs[j]) / 3.0);
      }
      // The first nu entries of the row are copied out before they are overwritten by the nu + 2
      // control points of the interpolating cubic.
      points.Flush();
      for (unsigned k = 0; k < nu; ++k) points.Add(net(r, k));
      if (!row.CreateNURBS4(points, us, d[0], d[1], false, true, true) || row.pointList.Count() != nu + 2)
        return nullptr;
      for (unsigned k = 0; k < nu + 2; ++k) net(r, k) = row.pointList[k];
      if (r == 0) uKnots = row.knots;
    }
  }
  // Unit weights throughout: both directions were built as plain cubics, so circular sections are
  // approximated, not represented exactly.
  Array2<double> weights(2 * kv, nu + 2);
  for (unsigned r = 0; r < 2 * kv; ++r)
    for (unsigned k = 0; k < nu + 2; ++k) weights(r, k) = 1.0;
  MbSplineSurface* result = new MbSplineSurface(4, 4, false, false, net, weights, uKnots, vKnots);
  if (result->GetUDegree() == 0) { // refused: the surface stayed empty
    delete result;
    return nullptr;
  }
  return result;
}

MbSplineSurface* MbLoftedSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

// ---- the record -----------------------------------------------------------------------------

void MbLoftedSurface::Read(reader& in, MbLoftedSurface* obj) {
  MbSurface::Read(in, obj);
  const int32_t version = in.Version();
  int32_t n = 0;
  in >> n;
  // Every object pointer takes at least its tag byte.
  if (n < 0 || !in.CheckCount(uint64_t(n), 1)) {
    if (n < 0) in.SetError(tapeBadCount);
    n = 0;
  }
  // Whatever the object held is given up before reading. The new sections are added uncounted and
  // get their counts in one go near the end.
  obj->ReleaseCurves();
  obj->curves.Flush();
  bool dropped = false;
  for (int32_t i = 0; i < n; ++i) {
    TapeBase* got = in.readObjectPointer();
    MbCurve3D* c = in.As<MbCurve3D>(got);
    if (c != nullptr) {
      obj->curves.Add(c);
    } else {
      // A pointer to something else than a curve is discarded and flagged, and reading goes on,
      // since the fields after it must still be taken in order.
      in.Discard(got);
      in.SetError(tapeBadObject);
      dropped = true;
    }
  }
  // Old records carry one number per section here. They are read by the stored n and not by the
  // sections kept, or the fields behind them would shift.
  if (version < kVersionWithoutCounts) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t count = 0;
      in >> count;
    }
  }
  in >> obj->umin >> obj->vmin >> obj->umax >> obj->vmax;
  unsigned char uc = 0, vc = 0;
  in >> uc >> vc;
  obj->uclosed = uc != 0;
  obj->vclosed = vc != 0;
  obj->startTangent = MbVector3D();
  obj->endTangent = MbVector3D();
  if (version >= kVersionWithTangents) {
    in >> obj->startTangent >> obj->endTangent;
    // One bad direction clears both, so the surface falls back to natural ends.
    if (!IsFinite(obj->startTangent) || !IsFinite(obj->endTangent)) {
      obj->startTangent = MbVector3D();
      obj->endTangent = MbVector3D();
      in.SetError(tapeBadObject);
    }
  }
  const unsigned kept = obj->curves.Count();
  obj->params.Flush();
  // The stored parameters and limits of a record that lost a section belong to sections it no
  // longer has.
  bool sound = !dropped && std::isfinite(obj->umin) && std::isfinite(obj->vmin) && std::isfinite(obj->umax) &&
               std::isfinite(obj->vmax);
  if (version >= kVersionWithParams) {
    int32_t m = 0;
    in >> m;
    if (m < 0 || !in.CheckCount(uint64_t(m), sizeof(double))) {
      sound = false;
    } else {
      obj->params.Reserve(unsigned(m));
      for (int32_t i = 0; i < m; ++i) {
        double p = 0.0;
        in >> p;
        obj->params.Add(p);
      }
      // As many parameters as the sections need: n' + 1 closed; n' open, never fewer than two,
      // or three for two sections whose closing parameter stayed.
      const unsigned count = obj->params.Count();
      const bool fits =
          obj->vclosed ? count == kept + 1 : count == std::max(kept, 2u) || (kept == 2 && count == 3);
      // A stored list is accepted when its length suits the sections and its values are finite and
      // strictly increasing. The interval search and the division by the interval length depend on
      // that.
      sound = sound && count >= 2 && fits;
      for (unsigned i = 0; sound && i < count; ++i)
        if (!std::isfinite(obj->params[i]) || (i > 0 && !(obj->params[i] > obj->params[i - 1])))
          sound = false;
    }
    if (!sound) in.SetError(tapeBadObject);
  } else if (!sound) {
    in.SetError(tapeBadObject);
  }
  // Sections are numbered instead: three kept sections give 0, 1, 2, and a closed surface gets 3
  // as well. An old but sound record keeps its stored limits; a damaged one has them taken anew,
  // which must follow the filling of the list.
  if (version < kVersionWithParams || !sound) {
    obj->params.Flush();
    const unsigned count = obj->vclosed ? kept + 1 : kept;
    for (unsigned i = 0; i < count; ++i) obj->params.Add(double(i));
    if (!sound) obj->TakeLimits();
  }
  // The flags are not part of the record. They follow from the stored directions by the rule
  // TakeEndTangents uses: a closed surface has no ends, and a direction too short to have a length
  // means a natural end.
  obj->startTangentSet = !obj->vclosed && obj->startTangent.Length() > Math3D::lengthEpsilon;
  obj->endTangentSet = !obj->vclosed && obj->endTangent.Length() > Math3D::lengthEpsilon;
  obj->AddCurvesRef();
  obj->ResetCache();
}

void MbLoftedSurface::Write(writer& out, const MbLoftedSurface* obj) {
  MbSurface::Write(out, obj);
  const unsigned n = obj->curves.Count();
  // The order of the fields has to match the newest branch of Read. The parameter list comes last.
  out << int32_t(n);
  for (unsigned i = 0; i < n; ++i) {
    obj->curves[i]->SetFlag(1);
    out.writeObjectPointer(obj->curves[i]);
  }
  out << obj->umin << obj->vmin << obj->umax << obj->vmax;
  out << static_cast<unsigned char>(obj->uclosed ? 1 : 0) << static_cast<unsigned char>(obj->vclosed ? 1 : 0);
  out << obj->startTangent << obj->endTangent;
  out << int32_t(obj->params.Count());
  for (unsigned i = 0; i < obj->params.Count(); ++i) out << obj->params[i];
}

// ---- helpers --------------------------------------------------------------------------------

void MbLoftedSurface::ResetCache() const {
  cacheU = kEmptyCacheU;
  cacheIndex = kEmptyCacheIndex;
  cacheExt = false;
  cacheOrder = 0;
  // The arrays are zeroed as well, so a surface with fewer than two sections, for which
  // CalculateSurface returns early, evaluates to zero and not to values of an earlier shape.
  for (int k = 0; k < 4; ++k) c0[k] = c1[k] = t0[k] = t1[k] = MbVector3D();
  w0 = w1 = w2 = w3 = 0.0;
}

void MbLoftedSurface::TakeEndTangents(const MbVector3D& start, const MbVector3D& end) {
  startTangent = endTangent = MbVector3D();
  startTangentSet = endTangentSet = false;
  // A closed surface has no end section, so given directions are dropped. On an open one each end
  // is judged alone: a direction that is too short or not finite leaves that end natural.
  if (vclosed) return;
  const double ls = start.Length(), le = end.Length();
  if (ls > Math3D::lengthEpsilon && std::isfinite(ls)) {
    startTangent = start / ls;
    startTangentSet = true;
  }
  if (le > Math3D::lengthEpsilon && std::isfinite(le)) {
    endTangent = end / le;
    endTangentSet = true;
  }
}

void MbLoftedSurface::Evaluate(double& u, double& v, int uOrder, int vOrder, MbVector3D& d) const {
  int i0, i1;
  double a, b, va, vb;
  // v is settled first because the interval index is part of the cache key.
  LocalCoordinate(v, i0, i1, a, b, va, vb);
  // The key is the u the sections were evaluated at: the corrected one, by the correcting forms.
  detail::CorrectSweptParam(u, umin, umax, uclosed);
  // Recomputed when u or the interval changed, when the last use went through the extending forms,
  // or when more u derivatives are wanted than are held. A change of v inside one interval only
  // needs new weights.
  if (u != cacheU || i0 != cacheIndex || cacheExt || cacheOrder < uOrder)
    CalculateSurface(u, i0, i1, va, vb, false, uOrder);
  d = Combine(vOrder, uOrder, a, b, va, vb);
}

void MbLoftedSurface::EvaluateExt(double u, double v, int uOrder, int vOrder, bool linear,
                                  MbVector3D& d) const {
  int i0, i1;
  // The interval is found from a corrected copy, while the caller's v is kept to measure how far
  // it lies outside.
  double a, b, va, vb, vc = v;
  LocalCoordinate(vc, i0, i1, a, b, va, vb);
  if (u != cacheU || i0 != cacheIndex || !cacheExt || cacheOrder < uOrder)
    CalculateSurface(u, i0, i1, va, vb, true, uOrder);
  d = Combine(vOrder, uOrder, a, b, va, vb);
  // Beyond an open end the value continues along its v derivative: at vmax = 2 and v = 2.5 half of
  // that derivative is added. _PointOn, _DeriveU and _DeriveUU ask for this. A closed surface has
  // v folded into its range instead.
  if (linear && !vclosed && v != vc && std::isfinite(v)) d += Combine(1, uOrder, a, b, va, vb) * (v - vc);
}

MbVector3D MbLoftedSurface::Combine(int vOrder, int k, double a, double b, double va, double vb) const {
  double w[4];
  HermiteWeights(vOrder, a, b, va, vb, w);
  w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
  // The u order k picks the rows of the cached arrays and the v order picks the weights, so mixed
  // derivatives need nothing else. The cache must already hold order k for the interval of a and
  // b.
  return c0[k] * w[0] + c1[k] * w[1] + t0[k] * w[2] + t1[k] * w[3];
}

void MbLoftedSurface::TakeLimits() {
  umin = 0.0;
  umax = 0.0;
  // The common u range starts at 0 and is as long as the longest section range: sections over [1,
  // 3] and [0, 5] give [0, 5]. The section with the longest range keeps its own speed and the
  // others are stretched.
  for (unsigned i = 0; i < curves.Count(); ++i)
    umax = std::max(umax, std::fabs(curves[i]->GetTMax() - curves[i]->GetTMin()));
  const unsigned m = params.Count();
  vmin = m > 0 ? params[0] : 0.0;
  vmax = m > 0 ? params[m - 1] : 0.0;
}

double MbLoftedSurface::SectionStep(int index, double u, double value, bool deviation) const {
  const int n = int(curves.Count());
  const MbCurve3D& c = *curves[unsigned(index % n)];
  const double tmin = c.GetTMin(), tmax = c.GetTMax(), span = umax - umin, own = tmax - tmin;
  const double t = span != 0.0 ? ((umax - u) * tmin + (u - umin) * tmax) / span : tmin;
  const double step = deviation ? c.DeviationStep(t, value) : c.Step(t, value);
  // A section of zero span has no parameter to carry: its step stands as it is.
  return own > 0.0 ? step * span / own : step;
}

double MbLoftedSurface::BlendedStepU(double u, double v, double value, bool deviation) const {
  const int n = int(curves.Count());
  if (n == 0) return deviation ? MbSurface::DeviationStepU(u, v, value) : MbSurface::StepU(u, v, value);
  int i0, i1;
  double a, b, va, vb;
  LocalCoordinate(v, i0, i1, a, b, va, vb);
  // a and b add up to 1, so the step slides linearly from that of the section at va to that of the
  // section at vb. The remainder leads the closing interval back to section 0.
  return a * SectionStep(i0, u, value, deviation) + b * SectionStep(i1 % n, u, value, deviation);
}

// ---- the basis of a section -----------------------------------------------------------------

NbGetBasisCurve::NbGetBasisCurve(MbCurve3D& section, double umin, double umax, double ua, double ub)
    : basis(nullptr), made(nullptr), piece(nullptr), t1(0.0), t2(0.0), sense(1), exactArc(false) {
  // Follows a section down to the curve it is built on, carrying the ends t1, t2 and the sense
  // along at each level, because sampling the underlying curve lets its own knots and exact arcs
  // be recognised.
  const double tmin = section.GetTMin(), tmax = section.GetTMax(), span = umax - umin;
  t1 = t2 = tmin;
  if (span != 0.0) {
    t1 = tmin + (ua - umin) * (tmax - tmin) / span;
    t2 = tmin + (ub - umin) * (tmax - tmin) / span;
  }
  MbCurve3D* c = &section;
  if (section.IsA() == gt_PlaneCurve) {
    // A plane curve is first turned into a space curve. That curve is new and belongs to this
    // object, so it is counted here and released in the destructor.
    made = static_cast<MbPlaneCurve&>(section).MakeCurve();
    if (made != nullptr) {
      ++made->useCount;
      c = made;
    }
  }
  for (int depth = 0; depth < kMaxUnwrap; ++depth) {
    if (c->IsA() == gt_ReparamCurve3D) {
      const MbReparamCurve3D& r = static_cast<const MbReparamCurve3D&>(*c);
      t1 = r.BasisParameter(t1);
      t2 = r.BasisParameter(t2);
    } else if (c->IsA() == gt_TrimmedCurve3D) {
      const MbTrimmedCurve3D& tc = static_cast<const MbTrimmedCurve3D&>(*c);
      const double s = tc.GetTrim1();
      const int sigma = tc.GetSense();
      // A trimmed curve counts from its first trim, forwards or backwards. With a trim at 5 and
      // reversed sense, 1 and 2 become 4 and 3, and the overall sense flips.
      t1 = sigma >= 1 ? s + t1 : s - t1;
      t2 = sigma >= 1 ? s + t2 : s - t2;
      sense *= sigma >= 1 ? 1 : -1;
    } else {
      break;
    }
    MbCurve3D* next = &c->GetBasisCurve();
    // A curve that names itself as its basis ends the chain; without this the loop would run to
    // its limit.
    if (next == c) break;
    c = next;
  }
  basis = c;
  // The count is raised directly because the basis usually belongs to a section; the destructor
  // lowers it without Release for the same reason.
  ++basis->useCount;
  const int type = basis->IsA();
  // Straight curves get no piece, which GetParams answers with the two ends alone. The same goes
  // for a range that lies wholly beyond one end of an open basis.
  if (type == gt_Line3D || type == gt_LineSegment3D) return;
  const double bmin = basis->GetTMin(), bmax = basis->GetTMax(), region = Math3D::constParamRegion;
  if (!basis->IsClosed() &&
      ((t1 <= bmin + region && t2 <= bmin + region) || (t1 >= bmax - region && t2 >= bmax - region)))
    return;
  if (!std::isfinite(t1) || !std::isfinite(t2)) return;
  piece = new MbTrimmedCurve3D(*basis, t1, t2, sense, true);
  ++piece->useCount;
  if (type == gt_Circle3D) {
    const char mark = static_cast<const MbCircle3D&>(*basis).CheckType();
    exactArc = mark == 'N' || mark == 'R';
  } else if (type == gt_Arc3D) {
    const char mark = static_cast<const MbArc3D&>(*basis).CheckType();
    exactArc = mark == 'N' || mark == 'R';
  } else if (type == gt_Ellipse3D) {
    const char mark = static_cast<const MbEllipse3D&>(*basis).CheckType();
    exactArc = mark == 'C' || mark == 'E';
  }
}

NbGetBasisCurve::~NbGetBasisCurve() {
  // The piece refers to the basis, so it goes first, and the curve made from a plane section goes
  // last because the basis may be that very curve.
  if (piece != nullptr) piece->Release();
  --basis->useCount;
  if (made != nullptr) made->Release();
}

bool NbGetBasisCurve::GetParams(double ua, double ub, SArray<double>& list) const {
  list.Flush();
  if (piece == nullptr) {
    EndsList(ua, ub, list);
    return true;
  }
  const double own = piece->GetTMax() - piece->GetTMin();
  if (exactArc) {
    // A cubic matching points and tangents over a step h errs by at most h^4 / 384 times the
    // fourth derivative. Setting h^4 / 384 to the tolerance gives this step, for a curve whose
    // fourth derivative has length 1, such as a unit circle by angle.
    const double h = std::sqrt(std::sqrt(384.0 * Math3D::approxEpsilon));
    // The count is rounded up past the quotient: a piece of length 1 with h = 0.3 gives 4 steps
    // and 5 values. It is checked as a double, since converting an infinite or huge value to
    // unsigned is undefined.
    const double count = std::floor(own / h) + 1.0;
    if (!std::isfinite(count) || count < 1.0 || count > kMaxArcSamples) return false;
    const unsigned c = unsigned(count);
    const double step = (ub - ua) / c;
    list.Reserve(c + 1);
    double u = ua;
    for (unsigned i = 0; i < c; ++i) {
      list.Add(u);
      u += step;
    }
    // The last value is ub itself and not the running sum, so rounding cannot leave the list short
    // of the end.
    list.Add(ub);
    return true;
  }
  SArray<MbCartPoint3D> points;
  bool closed = false;
  CrtIntrpltnPr(kInterpolationRounds, Math3D::approxEpsilon, *piece, points, list, closed);
  if (list.Count() < 2) {
    list.Flush();
    return false;
  }
  if (!basis->IsClosed()) {
    // The range beyond an open basis: one parameter for each end it passes, as far beyond the
    // piece's end as the range reaches past it, so the rescaled list keeps u's proportions.
    const MbTrimmedCurve3D& tc = static_cast<const MbTrimmedCurve3D&>(*piece);
    const double along = tc.GetSense() >= 1 ? 1.0 : -1.0;
    // How far the wanted range reaches past the piece, measured along its sense. With the range
    // starting at -2 and the piece at 0, before is 2 and a value 2 below the first is inserted.
    const double before = along * (tc.GetTrim1() - t1), after = along * (t2 - tc.GetTrim2());
    if (before > Math3D::constParamRegion) list.InsertInd(0, list[0] - before);
    if (after > Math3D::constParamRegion) list.Add(list[list.Count() - 1] + after);
  }
  // Rescaling comes after the extra ends are added and before the breaks are merged, because the
  // breaks are already given in [ua, ub].
  SetLimitParam(list, ua, ub);
  // The basis's knots and joints become nodes: a cubic row cannot follow the jump of a derivative
  // between two nodes.
  std::vector<double> breaks;
  detail::AddMappedBreaks(*basis, t1, t2, ua, ub, breaks);
  detail::MergeBreaks(breaks, list);
  return true;
}

TAPE_REGISTER(MbLoftedSurface);
