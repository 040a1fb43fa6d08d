/*
 * Evaluates a chain of straight segments in which vertex k sits at parameter k, so the whole part
 * of a parameter picks the segment and the fraction is the position along it. Locate makes that
 * split, and corrects the parameter, for the point and derivative members; Trimmed cuts its pieces
 * through PointOn. A closed polyline has one more segment, from the last point back to point 0,
 * and its point count is its period. Nothing is stored beyond the base's points and caches, so
 * Rebuild only syncs the upper index and drops the caches. The conversions to splines use the same
 * vertex numbering for their parameters.
 */
#include "platform/vw2math/pointdef/polyline.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/detail/array_ops.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/detail/sur_march.h"
#include "platform/vw2math/pointdef/nurbs.h"

namespace {

// A parameter this close below a vertex counts as on it, so that the step reaches the next vertex
// rather than the one rounding left just ahead.
constexpr double kVertexSnap = 1e-9;

} // namespace

MbPolyline::MbPolyline() = default;
MbPolyline::MbPolyline(TapeInit init) : MbPolyCurve(init) {}
MbPolyline::MbPolyline(const SArray<MbCartPoint>& points, bool cls) { Init(points, cls); }
MbPolyline::MbPolyline(const MbPolyline& other) : MbPolyCurve(other) {}
MbPolyline::~MbPolyline() = default;

void MbPolyline::Init(const SArray<MbCartPoint>& points, bool cls) {
  detail::ArCopy(pointList, points);
  closed = cls;
  Rebuild();
}

// The base assignment brings the upper index and the cached box and length along with the points,
// so no Rebuild is needed.
void MbPolyline::Init(const MbPolyline& other) { MbPolyCurve::operator=(other); }

// Hands the points to a cubic spline with the vertex numbers as parameters. A closed curve needs
// at least 3 points and gets one extra parameter for the return to point 0: 4 points give 0 to 4
// closed, 0 to 3 open. The caller owns the result; null means too few points or a failed Init.
MbCubicSpline* MbPolyline::CubicSpline() const {
  int n = int(pointList.Count());
  if (n < 2 || (closed && n < 3)) return nullptr;
  SArray<double> params;
  for (int i = 0; i < (closed ? n + 1 : n); ++i) params.Add(double(i));
  MbCubicSpline* s = new MbCubicSpline();
  if (!s->Init(pointList, params, closed)) {
    delete s;
    return nullptr;
  }
  return s;
}

// Uses the same limits, parameters and ownership as CubicSpline, but builds the curve with
// CreateNURBS4.
MbNurbs* MbPolyline::SmoothNurbs() const {
  int n = int(pointList.Count());
  if (n < 2 || (closed && n < 3)) return nullptr;
  SArray<double> params;
  for (int i = 0; i < (closed ? n + 1 : n); ++i) params.Add(double(i));
  MbNurbs* c = new MbNurbs();
  if (!c->CreateNURBS4(pointList, params, closed)) {
    delete c;
    return nullptr;
  }
  return c;
}

MbCurve2D* MbPolyline::Duplicate() const { return new MbPolyline(*this); }

bool MbPolyline::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  return SamePoints(static_cast<const MbPolyline&>(other));
}

bool MbPolyline::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbPolyline&>(other));
  // Init copied the other curve's cached length; dropping it makes the next query measure the
  // points.
  metricLength = -100.0;
  return true;
}

void MbPolyline::Inverse() {
  int n = int(pointList.Count());
  if (n < 2) return;
  // a closed polyline keeps point 0 at parameter 0
  int from = closed ? 1 : 0;
  // Points 0 1 2 3 become 3 2 1 0 when open and 0 3 2 1 when closed. The length is the same in
  // both directions, so metricLength is kept.
  std::reverse(pointList.begin() + from, pointList.end());
  rect.SetEmpty();
  DropProjection();
}

void MbPolyline::Rebuild() {
  SyncUppIndex();
  Refresh();
}

double MbPolyline::GetTMax() const {
  int n = int(pointList.Count());
  if (n < 2) return 0.0;
  return closed ? double(n) : double(n - 1);
}

// Degenerate means fewer than two points or all of them exactly equal; no tolerance is applied.
bool MbPolyline::IsDegenerate() const {
  if (pointList.Count() < 2) return true;
  for (unsigned i = 1; i < pointList.Count(); ++i)
    if (pointList[i] != pointList[0]) return false;
  return true;
}

bool MbPolyline::IsStraight() const {
  if (closed || pointList.Count() < 2) return false;
  return IsPointOnLine(pointList);
}

void MbPolyline::PointOn(double& t, MbCartPoint& p) const {
  int k;
  double u;
  if (!Locate(t, k, u)) {
    p = SafePoint(0);
    return;
  }
  int n = int(pointList.Count());
  const MbCartPoint& a = pointList[unsigned(k)];
  // The modulo matters only for the closing segment: with 4 points and k = 3 the end is point 0.
  // On an open polyline k + 1 stays below n.
  const MbCartPoint& b = pointList[unsigned((k + 1) % n)];
  p.Init(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u);
}

void MbPolyline::FirstDer(double& t, MbVector& d) const {
  int k;
  double u;
  if (!Locate(t, k, u)) {
    d.Init(0.0, 0.0);
    return;
  }
  int n = int(pointList.Count());
  // A segment spans one unit of parameter, so the derivative is its full chord, not a unit vector.
  // At an inner vertex it belongs to the segment that starts there.
  d = pointList[unsigned((k + 1) % n)] - pointList[unsigned(k)];
}

void MbPolyline::SecondDer(double& t, MbVector& d) const {
  int k;
  double u;
  // Called only for its correction of t, so the caller gets the parameter back in range as from
  // PointOn.
  Locate(t, k, u);
  d.Init(0.0, 0.0);
}

void MbPolyline::ThirdDer(double& t, MbVector& d) const {
  int k;
  double u;
  Locate(t, k, u);
  d.Init(0.0, 0.0);
}

// The sag is ignored because a straight segment has none; the step runs to the next vertex.
double MbPolyline::Step(double t, double) const {
  if (pointList.Count() < 2) return detail::kMinParamStep;
  double tmax = GetTMax();
  if (!std::isfinite(t)) t = 0.0;
  if (closed) t -= std::floor(t / tmax) * tmax;
  t = std::clamp(t, 0.0, tmax);
  // At t = 1.9999999995 the snap counts vertex 2 as reached, so next is 3 and the step is about 1
  // instead of 5e-10.
  double next = std::floor(t + kVertexSnap) + 1.0;
  return std::max(next - t, detail::kMinParamStep);
}

double MbPolyline::DeviationStep(double t, double angle) const { return Step(t, angle); }

double MbPolyline::CalculateMetricLength() const {
  int n = int(pointList.Count());
  double len = 0.0;
  for (int i = 1; i < n; ++i) len += pointList[unsigned(i)].DistanceToPoint(pointList[unsigned(i - 1)]);
  // A closed pair of points counts its segment twice, out and back.
  if (closed && n > 1) len += pointList[unsigned(n - 1)].DistanceToPoint(pointList[0]);
  return len;
}

bool MbPolyline::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  info.period = closed ? GetTMax() : 0.0;
  int segs = int(GetTMax());
  for (int k = 0; k <= segs; ++k) {
    // The vertex at the period is point 0 again, already added at k = 0.
    if (closed && k == segs) break;
    info.Add(double(k), (k == 0 || k == segs) && !closed ? 2 : 1);
  }
  return true;
}

int MbPolyline::GetCount() const { return std::max(2, int(pointList.Count())); }

bool MbPolyline::Nurbs(MbNurbs& nurbs, bool) const {
  int n = int(pointList.Count());
  if (n < 2 || (closed && n < 3)) return false;
  SArray<double> w, k;
  for (int i = 0; i < n; ++i) w.Add(1.0);
  if (closed) {
    // Order 2 with unit weights reproduces the segments. For 4 points the closed knots are -1 to
    // 5, with the period from 0 to 4; the open ones are 0 0 1 2 3 3. Either way point i falls at
    // parameter i.
    for (int i = 0; i < n + 3; ++i) k.Add(double(i - 1));
  } else {
    k.Add(0.0);
    for (int i = 0; i < n; ++i) k.Add(double(i));
    k.Add(double(n - 1));
  }
  return nurbs.Init(2, closed, pointList, w, k, 1);
}

bool MbPolyline::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  return detail::NurbsOfWhole(*this, nurbs, t1, t2, sense);
}

MbCurve2D* MbPolyline::Trimmed(double t1, double t2, int sense) const {
  int n = int(pointList.Count());
  if (n < 2) return nullptr;
  double a = 0.0, b = 0.0;
  bool whole = false, seam = false;
  if (!TrimmedRange(t1, t2, sense, a, b, whole, seam)) return nullptr;
  double period = GetTMax();
  // Lifting b by a period keeps the walk increasing across the seam: with 4 points, a = 3.5 and b
  // = 1.5 become 3.5 and 5.5, and the loop below takes i = 4 and 5, which are points 0 and 1.
  if (closed && (seam || (whole && b <= a))) b += period;
  if (whole && !seam) {
    MbCurve2D* c = Duplicate();
    if (sense <= 0) c->Inverse();
    return c;
  }
  SArray<MbCartPoint> pts;
  MbCartPoint p;
  // PointOn may rewrite its argument, so it works on a copy and a stays usable for the loop.
  double ta = a;
  PointOn(ta, p);
  pts.Add(p);
  // The epsilons leave out vertices that coincide with the cut ends, which are added separately: a
  // = 1 and b = 3 add only vertex 2 here.
  for (int i = int(std::floor(a + Math::paramEpsilon)) + 1; i <= int(std::floor(b - Math::paramEpsilon)); ++i)
    pts.Add(pointList[unsigned(i % n)]);
  double tb = b;
  PointOn(tb, p);
  pts.Add(p);
  MbPolyline* piece = new MbPolyline(pts, false);
  // The points were gathered in increasing parameter, so a backward trim is turned round at the
  // end.
  if (sense <= 0) piece->Inverse();
  return piece;
}

void MbPolyline::Read(reader& in, MbPolyline* obj) { MbPolyCurve::Read(in, obj); }
void MbPolyline::Write(writer& out, const MbPolyline* obj) { MbPolyCurve::Write(out, obj); }

bool MbPolyline::Locate(double& t, int& k, double& u) const {
  int n = int(pointList.Count());
  if (n < 2) return false;
  double tmax = GetTMax();
  // A parameter that is not a number names no segment: the start, as CorrectParameter takes it.
  if (!std::isfinite(t)) t = 0.0;
  if (closed) {
    // A t equal to tmax is not wrapped, so the end of a closed curve stays distinct from its
    // start. With 4 points, -0.5 becomes 3.5.
    if (t < 0.0 || t > tmax) t -= std::floor(t / tmax) * tmax;
    t = std::clamp(t, 0.0, tmax);
  } else {
    t = std::clamp(t, 0.0, tmax);
  }
  int segs = closed ? n : n - 1;
  // At t = tmax the floor would name a segment past the last one; the minimum gives the last
  // segment with u = 1, for 4 open points k = 2 at t = 3.
  k = std::min(int(std::floor(t)), segs - 1);
  u = t - k;
  return true;
}

TAPE_REGISTER(MbPolyline);
