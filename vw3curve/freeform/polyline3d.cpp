// The polyline: construction, evaluation, trimming, the point-curve interface and the record.
#include "vw3curve/freeform/polyline3d.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// The margin of evaluation, steps and Trimm against parameters that sit on a vertex up to rounding.
constexpr double kVertexMargin = 1e-8;
// Radii up to this leave a corner sharp.
constexpr double kRadiusMin = 1e-10;

// Squared lengths below this give no direction to project onto.
constexpr double kSquaredLengthMin = 2.220446e-16;

// Fills nurbs as the open order-2 NURBS of the points over the knots (weights 1, form ncf_Straight).
bool InitOrder2(MbNurbs3D& nurbs, const SArray<MbCartPoint3D>& pts, const SArray<double>& knots) {
  // An order-2 curve needs two knots more than points; the callers provide them by doubling the
  // first and last knot.
  SArray<double> weights(0, 2);
  weights.Reserve(pts.Count());
  for (unsigned i = 0; i < pts.Count(); ++i) weights.Add(1.0);
  return nurbs.Init(2, false, pts, weights, knots, ncf_Straight);
}

// Compares axis by axis, so the tolerance is a box around the point and not a distance.
bool Differs(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return std::fabs(a.x - b.x) > Math3D::absEpsilon || std::fabs(a.y - b.y) > Math3D::absEpsilon ||
         std::fabs(a.z - b.z) > Math3D::absEpsilon;
}

// v made unit; the zero vector stays zero.
MbVector3D Unit(MbVector3D v) {
  const double l = v.Length();
  return l > 0.0 ? v / l : MbVector3D();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

MbPolyline3D::MbPolyline3D() : MbPolyCurve3D(), segmentCount(0) {}

MbPolyline3D::MbPolyline3D(TapeInit tag) : MbPolyCurve3D(tag), segmentCount(0) {}

// Keeps every point given, repeated ones included, unlike the constructor from an array, which
// drops repeats.
MbPolyline3D::MbPolyline3D(const SArray<MbCartPoint3D>& points, bool cls) : MbPolyCurve3D(), segmentCount(0) {
  Init(points, cls);
}

MbPolyline3D::MbPolyline3D(const MbCartPoint3D* points, int count, bool cls)
    : MbPolyCurve3D(), segmentCount(0) {
  closed = cls;
  // A null array or fewer than two points gives an empty polyline. Two points that do not differ
  // leave one point and no segment.
  if (points != nullptr && count > 1) {
    pointList.Reserve(unsigned(count));
    pointList.Add(points[0]);
    // a point is compared with its input predecessor, not with the last point kept
    for (int i = 1; i < count; ++i)
      if (Differs(points[i], points[i - 1])) pointList.Add(points[i]);
    pointList.Adjust();
  }
  SyncUppIndex();
  segmentCount = CountSegments();
}

MbPolyline3D::MbPolyline3D(const MbPolyline& curve, const MbPlacement3D& place)
    : MbPolyCurve3D(), segmentCount(0) {
  Init(curve, place);
  metricLength = -1.0;
}

// Coincident ends are not merged: the polyline then has one segment of length zero. Length and box
// are filled at once instead of on first use.
MbPolyline3D::MbPolyline3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2)
    : MbPolyCurve3D(), segmentCount(1) {
  pointList.Add(p1);
  pointList.Add(p2);
  SyncUppIndex();
  metricLength = p1.DistanceToPoint(p2);
  CalculateGabarit(cube);
}

MbPolyline3D::MbPolyline3D(const MbPolyline3D& other)
    : MbPolyCurve3D(other), segmentCount(other.segmentCount) {}

MbPolyline3D::~MbPolyline3D() = default;

void MbPolyline3D::Init(const SArray<MbCartPoint3D>& points, bool cls) {
  pointList = points;
  closed = cls;
  SyncUppIndex();
  segmentCount = CountSegments();
  Refresh();
}

// The caches are taken over along with the points they belong to; only the last evaluated
// parameter is forgotten.
void MbPolyline3D::Init(const MbPolyline3D& other) {
  if (this == &other) return;
  pointList = other.pointList;
  uppIndex = other.uppIndex;
  closed = other.closed;
  segmentCount = other.segmentCount;
  cube = other.cube;
  metricLength = other.metricLength;
  lastParam = -Math3D::determinantMax;
}

// Each 2D point is taken at height zero in the placement's own system and carried into space by
// the matrix.
void MbPolyline3D::Init(const MbPolyline& curve, const MbPlacement3D& place) {
  const MbMatrix3D from = place.GetMatrixFrom();
  pointList.Flush();
  pointList.Reserve(curve.pointList.Count());
  for (const MbCartPoint& q : curve.pointList) {
    MbCartPoint3D p(q.x, q.y, 0.0);
    p.Transform(from);
    pointList.Add(p);
  }
  closed = curve.closed;
  SyncUppIndex();
  // the count follows the points (the 2D range agrees with them for any sound 2D polyline)
  segmentCount = CountSegments();
  // Must precede the length copy below, because it sets metricLength back to -1.
  Refresh();
  // a length measured in the plane holds in space only under a placement that keeps lengths
  const MbVector3D &X = place.axisX, &Y = place.axisY;
  // Both axes must have unit length and be perpendicular. With an X axis of length 2, for example,
  // the plane length would be wrong in space, so it stays unknown and is computed on demand.
  if (curve.metricLength >= 0.0 && std::fabs(X.Length() - 1.0) < Math3D::lengthEpsilon &&
      std::fabs(Y.Length() - 1.0) < Math3D::lengthEpsilon && std::fabs(X * Y) < Math3D::angleEpsilon)
    metricLength = curve.metricLength;
}

// ---------------------------------------------------------------------------------------------
// GeometricItem and MbCurve3D

MbCurve3D* MbPolyline3D::Duplicate() const { return new MbPolyline3D(*this); }

// Compares the points in order, so the same closed outline started at another vertex counts as
// different. The caches take no part.
bool MbPolyline3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbPolyline3D& o = static_cast<const MbPolyline3D&>(other);
  if (o.uppIndex != uppIndex || o.closed != closed || o.segmentCount != segmentCount ||
      o.pointList.Count() != pointList.Count())
    return false;
  for (unsigned i = 0; i < pointList.Count(); ++i)
    if (!(pointList[i] == o.pointList[i])) return false;
  return true;
}

bool MbPolyline3D::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbPolyline3D&>(other));
  return true;
}

void MbPolyline3D::Transform(const MbMatrix3D& m) {
  for (MbCartPoint3D& p : pointList) p.Transform(m);
  Refresh();
  metricLength = CalculateMetricLength();
  CalculateGabarit(cube);
}

// A translation changes no distance, so the cached length stays; a known box only has its corners
// moved along.
void MbPolyline3D::Move(const MbVector3D& v) {
  for (MbCartPoint3D& p : pointList) p.Move(v);
  if (!cube.IsEmpty()) {
    cube.pmin.Move(v);
    cube.pmax.Move(v);
  }
}

void MbPolyline3D::Rotate(const MbAxis3D& axis, double angle) {
  for (MbCartPoint3D& p : pointList) p.Rotate(axis, angle);
  // The length survives a rotation, but the box is aligned to the axes and cannot be turned with
  // the points, so it is computed anew on demand.
  cube.SetEmpty();
}

bool MbPolyline3D::Scale(double sx, double sy, double sz, double&) {
  for (MbCartPoint3D& p : pointList) p.Init(p.x * sx, p.y * sy, p.z * sz);
  // Three independent factors stretch segments by different amounts depending on their direction,
  // so the old length cannot be scaled and is dropped.
  metricLength = -1.0;
  if (!cube.IsEmpty()) cube.Scale(sx, sy, sz);
  return false;
}

// The whole part of t selects the segment and the rest the place on it: t = 1.25 lies a quarter of
// the way from vertex 1 to vertex 2. Correct writes the wrapped or clamped t back to the caller.
// Without segments the result is the single point, or the origin when there is none.
void MbPolyline3D::PointOn(double& t, MbCartPoint3D& p) const {
  Correct(t);
  if (segmentCount <= 0) {
    p = Vertex(0);
    return;
  }
  double s = 0.0;
  int64_t i = Segment(t, s);
  const MbCartPoint3D a = Vertex(i), b = Vertex(i + 1);
  p.Init(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s);
}

// Each segment spans one unit of parameter, so the derivative is the full vector between its
// vertices, not a unit direction. At an inner vertex it is that of the segment arriving there, by
// the rule in Segment.
void MbPolyline3D::FirstDer(double& t, MbVector3D& d) const {
  Correct(t);
  if (segmentCount <= 0) {
    d.Init(0.0, 0.0, 0.0);
    return;
  }
  double s = 0.0;
  int64_t i = Segment(t, s);
  d.Init(Vertex(i), Vertex(i + 1));
}

void MbPolyline3D::SecondDer(double& t, MbVector3D& d) const {
  // Still needed although the result is zero, since callers get the corrected parameter back as
  // from the other evaluations.
  Correct(t);
  d.Init(0.0, 0.0, 0.0);
}

void MbPolyline3D::ThirdDer(double& t, MbVector3D& d) const {
  Correct(t);
  d.Init(0.0, 0.0, 0.0);
}

// Open A, B, C becomes C, B, A, while closed A, B, C, D becomes A, D, C, B. Neither changes length
// or box, so the caches are kept.
void MbPolyline3D::Inverse() {
  if (pointList.Count() < 2) return;
  // a closed polyline keeps its first point and runs its cycle the other way
  ArInvert(closed ? 1 : 0, uppIndex, pointList);
}

// Gives an open NURBS even for a closed polyline, whose first point is repeated at the end because
// Vertex wraps. Three segments give four points and the knots 0, 0, 1, 2, 3, 3, so parameters
// agree with those of the polyline.
bool MbPolyline3D::Nurbs(MbNurbs3D& nurbs, bool) const {
  if (segmentCount <= 0) return false;
  SArray<MbCartPoint3D> pts(0, 2);
  SArray<double> knots(0, 2);
  pts.Reserve(unsigned(segmentCount) + 1);
  knots.Reserve(unsigned(segmentCount) + 3);
  knots.Add(0.0);
  for (int64_t i = 0; i <= int64_t(segmentCount); ++i) {
    pts.Add(Vertex(i));
    knots.Add(double(i));
  }
  knots.Add(double(segmentCount));
  return InitOrder2(nurbs, pts, knots);
}

bool MbPolyline3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  if (uppIndex <= 0 || segmentCount <= 0) return false;
  // The range is put in forward order here, and the finished curve is reversed at the end; a sense
  // of 0 counts as backwards.
  MbCartPoint range = sense > 0 ? MbCartPoint(t1, t2) : MbCartPoint(t2, t1);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(0.0, double(segmentCount), closed, range, whole, seam)) return false;
  bool done = false;
  // A whole turn of a closed polyline that starts elsewhere than at 0 takes the other branch, so
  // that it begins at the point asked for.
  if (whole && std::fabs(range.x) < Math3D::paramEpsilon) {
    done = Nurbs(nurbs, approx);
  } else {
    SArray<MbCartPoint3D> pts(0, 2);
    SArray<double> knots(0, 2);
    GatherPiece(range.x, range.y, seam, pts, &knots);
    done = InitOrder2(nurbs, pts, knots);
  }
  if (done && sense <= 0) nurbs.Inverse();
  return done;
}

double MbPolyline3D::Step(double t, double) const {
  // The sag does not matter on straight segments; the step lands just past the next vertex. From
  // 1.25 it is 0.75 plus the margin. A parameter lying less than the margin below vertex 1 counts
  // as being on it, so the step goes on to vertex 2 instead of being vanishingly small.
  return std::max(std::floor(t + kVertexMargin) + 1.0 - t + kVertexMargin, Math3D::paramDeltaMin);
}

double MbPolyline3D::DeviationStep(double t, double) const {
  return std::max(std::floor(t + Math3D::paramRegion) + 1.0 - t + Math3D::paramRegion, Math3D::paramDeltaMin);
}

// Each vertex is a break at its own index. A closed polyline lists its seam once, at 0, and the
// period tells where it recurs.
bool MbPolyline3D::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  info.period = closed ? GetTMax() - GetTMin() : 0.0;
  info.Reserve(pointList.Count());
  for (int i = 0; i <= uppIndex; ++i) {
    info.params.Add(double(i));
    info.items.Add(MbBreakItem(1));
  }
  return true;
}

// Drops a foot onto each segment and keeps the nearest, the first of equals. The fraction f places
// it on the segment: 0 is the start, 1 the end. Only the outer ends of an open polyline let f
// leave that range, which is how t can come out negative or above segmentCount.
bool MbPolyline3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  t = 0.0;
  double best = Math3D::determinantMax;
  for (int64_t i = 1; i <= int64_t(segmentCount); ++i) {
    const MbCartPoint3D a = Vertex(i - 1), b = Vertex(i);
    const MbVector3D d = b - a;
    MbVector3D s = p - a;
    const double dd = d * d;
    // A segment too short to give a direction competes with its start point.
    double f = dd > kSquaredLengthMin ? (s * d) / dd : 0.0;
    const bool lastOpen = !closed && i == segmentCount, firstOpen = !closed && i == 1;
    // A foot past the end is left to the next segment, which starts at that vertex; after the last
    // segment of a closed polyline that is the first one.
    if (f > 1.0 && !lastOpen) continue;
    if (f > 0.0 || firstOpen)
      s = s - d * f;
    else
      f = 0.0;
    // A foot on the extension beyond an end is what the curve gives there only with ext: without
    // it the end itself competes with the other feet, though t keeps the foot's place beyond it.
    double l = s.Length();
    if (!ext && (f < 0.0 || f > 1.0)) l = p.DistanceToPoint(f < 0.0 ? a : b);
    if (l < best) {
      best = l;
      t = double(i - 1) + f;
    }
  }
  // Without ext the result is false when the nearest place lies beyond an end: t = -0.4 is still
  // handed back, but reported as off the curve.
  return ext || (-Math3D::paramEpsilon < t && t < segmentCount + Math3D::paramEpsilon);
}

// Appends the foot on every segment that has one and keeps what params already holds. Corners that
// are no foot of a perpendicular are not reported. A foot exactly on the vertex between two
// collinear segments is found by both and appended twice.
void MbPolyline3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  for (int64_t i = 0; i < int64_t(segmentCount); ++i) {
    const MbCartPoint3D a = Vertex(i), b = Vertex(i + 1);
    const double len = a.DistanceToPoint(b);
    const double q = len > 0.0 ? ((p - a) * (b - a)) / len : 0.0;
    bool take = 0.0 <= q && q <= len;
    // Only the outer ends of an open polyline extend: the first segment takes feet before its
    // start, giving negative parameters, and the last takes feet beyond its end.
    if (ext && !closed) take = take || (i == 0 && q <= len) || (i == segmentCount - 1 && q >= 0.0);
    if (take) params.Add(len > 0.0 ? double(i) + q / len : double(i));
  }
}

// Clamping f to [0, 1] makes corners and ends count where no perpendicular foot exists. Without
// segments the result is 1e300.
double MbPolyline3D::DistanceToPoint(const MbCartPoint3D& p) const {
  double best = 1e300;
  for (int64_t i = 0; i < int64_t(segmentCount); ++i) {
    const MbCartPoint3D a = Vertex(i), b = Vertex(i + 1);
    const MbVector3D d = b - a;
    const double dd = d * d;
    const double f = dd > 0.0 ? std::clamp(((p - a) * d) / dd, 0.0, 1.0) : 0.0;
    best = std::min(best, (a + d * f).DistanceToPoint(p));
  }
  return best;
}

// Projects the vertices onto the placement's plane and builds a 2D curve through them. The result
// is null when the range is refused or the projected points fall together, as for a segment seen
// end on; CreateLine2D is tried before a polyline is made.
MbCurve2D* MbPolyline3D::GetMap(const MbPlacement3D& place, double, MbCartPoint* range) const {
  if (pointList.Count() < 2 || segmentCount <= 0) return nullptr;
  SArray<MbCartPoint3D> pts(0, 2);
  bool cls = closed;
  if (range != nullptr) {
    MbCartPoint r = *range;
    bool whole = false, seam = false;
    if (!CheckTrimmedRgn(0.0, double(segmentCount), closed, r, whole, seam)) return nullptr;
    if (whole && std::fabs(r.x) < Math3D::paramEpsilon) {
      pts = pointList;
    } else {
      // A gathered piece holds both its end points itself, so it is always open, even a full turn
      // begun away from vertex 0.
      GatherPiece(r.x, r.y, seam, pts, nullptr);
      cls = false;
    }
  } else {
    pts = pointList;
  }
  SArray<MbCartPoint> flat(0, 2);
  Transform3DTo2D(0, int(pts.Count()) - 1, pts, place.GetMatrixInto(), flat);
  if (IsPointConfluent(flat)) return nullptr;
  if (MbCurve2D* line = CreateLine2D(0, int(flat.Count()) - 1, flat, cls)) return line;
  return new MbPolyline(flat, cls);
}

void MbPolyline3D::CalculateGabarit(MbCube& c) {
  // a polyline lies within the hull of its vertices, so their box is exact
  c.SetEmpty();
  for (const MbCartPoint3D& p : pointList) c.IncludePoint(p);
}

double MbPolyline3D::CalculateMetricLength() const {
  double sum = 0.0;
  for (int64_t i = 0; i < int64_t(segmentCount); ++i) sum += Vertex(i).DistanceToPoint(Vertex(i + 1));
  return sum;
}

// ---------------------------------------------------------------------------------------------
// The point-curve interface

void MbPolyline3D::Trimm(SArray<MbCartPoint3D>& out, double t1, double t2) const {
  MbCartPoint3D p;
  _PointOn(t1, p);
  out.Add(p);
  const int64_t count = int64_t(pointList.Count());
  if (count > 0 && std::isfinite(t1) && std::isfinite(t2)) {
    // bounded: at most one pass round the points between two vertices of the range
    const double lo = std::floor(t1 + kVertexMargin) + 1.0, hi = std::floor(t2 - kVertexMargin);
    // From 0.5 to 2.5 the vertices 1 and 2 go between the two end points. A range from 1 to 3 adds
    // only vertex 2, since the end points already stand on vertices 1 and 3. Indices past the last
    // point wrap in Vertex.
    const double limit = lo + double(std::max<int64_t>(segmentCount, 1));
    for (double k = lo; k <= hi && k <= limit; k += 1.0) out.Add(Vertex(int64_t(k)));
  }
  _PointOn(t2, p);
  out.Add(p);
}

// The kind of the result depends on the range: a line segment when it is refused, a copy for the
// whole curve, a polyline when both ends sit on vertices, and otherwise an order-2 NURBS, whose
// knots can start and end between whole numbers.
MbCurve3D* MbPolyline3D::TrimmBreak(double t1, double t2, int sense) const {
  const int count = int(pointList.Count());
  if (count < 2 || segmentCount <= 0) return nullptr;
  double w1 = sense > 0 ? t1 : t2, w2 = sense > 0 ? t2 : t1;
  MbCartPoint range(w1, w2);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(0.0, double(segmentCount), closed, range, whole, seam)) {
    // a piece the range refuses still joins its two ends
    MbCartPoint3D a, b;
    PointOn(w1, a);
    PointOn(w2, b);
    return new MbLineSegment3D(a, b);
  }
  w1 = range.x;
  w2 = range.y;
  if (whole && std::fabs(w1) < Math3D::paramEpsilon) return sense > 0 ? Duplicate() : InverseDuplicate();
  // Adding the tolerance before rounding down lets a value just under 2 count as vertex 2, while
  // 1.4 leaves a remainder of 0.4 and leads to the NURBS.
  const double e1 = std::floor(w1 + Math3D::paramEpsilon), e2 = std::floor(w2 + Math3D::paramEpsilon);
  if (std::fabs(w1 - e1) > Math3D::paramEpsilon || std::fabs(w2 - e2) > Math3D::paramEpsilon) {
    MbNurbs3D* nurbs = new MbNurbs3D();
    if (!Nurbs(*nurbs, t1, t2, sense, false)) {
      delete nurbs;
      return nullptr;
    }
    return nurbs;
  }
  const int64_t v1 = int64_t(e1), v2 = int64_t(e2);
  // The number of segments in the piece. With five points closed, going from vertex 4 over the
  // seam to vertex 1 gives 5 + 1 - 4 = 2 segments, through the points 4, 0, 1.
  const int64_t k = seam ? count + v2 - v1 : v2 - v1;
  if (k <= 0 || k > 2 * int64_t(count)) return nullptr;
  const bool cls = whole && closed;
  // A full turn that stays closed must not repeat its starting vertex: four points begun at vertex
  // 1 give 1, 2, 3, 0.
  const int64_t last = cls ? v2 - 1 : v2;
  SArray<MbCartPoint3D> pts(0, 2);
  pts.Reserve(unsigned(k) + 1);
  if (seam) {
    for (int64_t i = v1; i <= int64_t(uppIndex); ++i) pts.Add(Vertex(i));
    for (int64_t i = 0; i <= last; ++i) pts.Add(Vertex(i));
  } else {
    for (int64_t i = v1; i <= last; ++i) pts.Add(Vertex(i));
  }
  MbPolyline3D* r = new MbPolyline3D(pts, cls);
  if (sense <= 0) r->Inverse();
  return r;
}

// The base's point edits end here. The segment count must follow both the points and the closed
// flag, because it is the upper end of the parameter range used by every evaluation.
void MbPolyline3D::Rebuild() {
  SyncUppIndex();
  segmentCount = CountSegments();
  Refresh();
}

void MbPolyline3D::GetRuleInterval(int index, double& t1, double& t2) const {
  const int count = int(pointList.Count());
  const int i = count == 0 ? 0 : std::clamp(index, 0, count - 1);
  // Vertex 0 of a closed polyline governs the segments on both sides of the seam, so t1 exceeds
  // t2: with five points the interval runs from 4 to 1.
  if (closed && i == 0 && segmentCount > 0) {
    t1 = segmentCount - 1.0;
    t2 = 1.0;
    return;
  }
  t1 = std::max(0.0, i - 1.0);
  t2 = std::min(double(segmentCount), i + 1.0);
}

// Walks the corners in order, with c as the point the path has reached, and adds a straight piece
// up to each arc and then the arc. radii[i] belongs to vertex i + 1, so an open polyline needs
// count - 2 radii and a closed one count, the last for vertex 0. Too few radii give null; spare
// ones are ignored and signs dropped.
MbContour3D* MbPolyline3D::MakeFilletCurve(SArray<double> radii) const {
  const int count = int(pointList.Count());
  const int n = closed ? count : count - 2;
  if (n <= 0 || n > int(radii.Count())) return nullptr;

  // One corner at B between the legs from A and to C: its tangent points and its arc, if any. start
  // is where the leg towards B begins. False when the polyline turns straight back at B.
  struct Corner {
    MbCartPoint3D t1, t2;
    MbArc3D* arc = nullptr;
  };
  auto round = [&](const MbCartPoint3D& A, const MbCartPoint3D& B, const MbCartPoint3D& C,
                   const MbCartPoint3D& start, double r, Corner& out) {
    const double e = A.DistanceToPoint(B) * Math3D::paramRegion;
    out.t1 = out.t2 = B;
    out.arc = nullptr;
    if (!(r > kRadiusMin)) return true;
    const MbVector3D u = Unit(A - B), v = Unit(C - B);
    const double k = u * v;
    // k is the cosine of the angle between the legs, so an absolute value near 1 means they lie in
    // one line and have no bisector to place a centre on.
    if (std::fabs(1.0 - std::fabs(k)) >= Math3D::angleRegion) {
      const MbVector3D m = Unit((u | v) | u);
      // h is half the angle between the legs, d the distance from the corner to the arc's centre
      // along the bisector, and g the distance to each tangent point. A right angle with radius 1
      // gives h = 45 degrees, d = 1.414 and g = 1.
      const double h = std::atan2(m * v, u * v) / 2.0;
      const MbVector3D b = Unit(u + v);
      const double d = std::fabs(r / std::sin(h)), g = std::fabs(std::cos(h) * d);
      // An arc that does not fit leaves the corner sharp. The incoming leg is measured from start,
      // not from A, because the previous arc may have used part of it: on a shared leg of length
      // 2, two right angles of radius 1.5 leave only 0.5 for the second, which stays sharp.
      if (B.DistanceToPoint(start) - g <= -e || B.DistanceToPoint(C) - g <= -e) return true;
      out.t1 = B + u * g;
      out.t2 = B + v * g;
      out.arc = new MbArc3D(B + b * d, out.t1, out.t2, 0);
      return true;
    }
    return k < 0.0; // legs in one line: straight through stays sharp, straight back fails
  };

  PArray<MbCurve3D> pieces(0, 2, false);
  auto fail = [&]() {
    for (MbCurve3D* c : pieces) delete c;
    return nullptr;
  };
  // A closed polyline starts at the end of the arc at vertex 0, which it rounds last (radius n - 1);
  // the indices run modulo the count so that its closing corners read no point past the end.
  Corner first;
  MbCartPoint3D c = pointList[0];
  if (closed) {
    if (!round(Vertex(count - 1), Vertex(0), Vertex(1), Vertex(count - 1), std::fabs(radii[unsigned(n - 1)]),
               first))
      return fail();
    c = first.t2;
  }
  MbCartPoint3D B, C;
  for (int i = 0; i < n; ++i) {
    const MbCartPoint3D A = Vertex(i);
    B = Vertex(i + 1);
    C = Vertex(i + 2);
    Corner corner;
    if (closed && i == n - 1) {
      // Reuses the corner computed before the loop, so the path ends exactly where it began and
      // the arc is built once.
      corner = first;
    } else if (!round(A, B, C, c, std::fabs(radii[unsigned(i)]), corner)) {
      return fail();
    }
    const double e = A.DistanceToPoint(B) * Math3D::paramRegion;
    // When two arcs meet on a leg, the gap is within tolerance and no tiny segment is put between
    // them.
    if (c.DistanceToPoint(corner.t1) > e) pieces.Add(new MbLineSegment3D(c, corner.t1));
    c = corner.t2;
    if (corner.arc != nullptr) pieces.Add(corner.arc);
  }
  // B and C still hold the last corner and the final vertex, which is why they are declared
  // outside the loop; an open polyline finishes with the rest of that leg.
  if (!closed && c.DistanceToPoint(C) > C.DistanceToPoint(B) * Math3D::paramRegion)
    pieces.Add(new MbLineSegment3D(c, C));
  if (pieces.Count() == 0) return nullptr;
  return new MbContour3D(pieces, true);
}

// Switches between a closed A, B, C and an open A, B, C, A. The outline is the same in both, so
// the length and box are kept. False means nothing was changed.
bool MbPolyline3D::UnClamped(bool cls) {
  if (cls == closed || uppIndex < 1) return false;
  if (cls) {
    // Closing takes at least four points, so that three remain after the repeated one is dropped.
    if (uppIndex < 3 || Differs(pointList[unsigned(uppIndex)], pointList[0])) return false;
    closed = true;
    pointList.RemoveInd(unsigned(uppIndex));
  } else {
    closed = false;
    // Copied out first, because Add may move the list's storage and a reference into it would then
    // be lost.
    const MbCartPoint3D first = pointList[0];
    pointList.Add(first);
  }
  // count - 1 open equals the count closed: segmentCount holds either way
  SyncUppIndex();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Helpers

int32_t MbPolyline3D::CountSegments() const {
  // Two points closed count as two segments, out and back; fewer than two points have none.
  const int32_t n = int32_t(pointList.Count());
  if (n < 2) return 0;
  return closed ? n : n - 1;
}

// Indices wrap both ways: with five points, 5 is point 0 and -1 is point 4. An empty list gives
// the origin, so callers need no test of their own.
MbCartPoint3D MbPolyline3D::Vertex(int64_t i) const {
  const int64_t n = int64_t(pointList.Count());
  if (n == 0) return MbCartPoint3D(0.0, 0.0, 0.0);
  i %= n;
  // The remainder of a negative index is negative or zero in C++, hence the correction.
  if (i < 0) i += n;
  return pointList[unsigned(i)];
}

int64_t MbPolyline3D::Segment(double t, double& local) const {
  // a vertex k >= 1 belongs to the end of segment k - 1
  double f = std::floor(t - kVertexMargin);
  // Needs at least one segment, which the evaluations test first. With three segments t = 3 gives
  // segment 2 and a local value of 1, while t = 0 rounds down to -1 and is clamped to segment 0.
  int64_t i = std::isfinite(f) ? int64_t(std::clamp(f, 0.0, double(segmentCount - 1))) : 0;
  local = std::isfinite(t) ? t - double(i) : 0.0;
  return i;
}

// Brings t into [0, segmentCount]. A closed polyline of four segments turns 4.5 into 0.5 and -1
// into 3 but leaves 4 alone, so the end stays distinct from the start. An open one is clamped, and
// a value that is not finite becomes 0.
void MbPolyline3D::Correct(double& t) const {
  if (segmentCount <= 0 || !std::isfinite(t)) {
    t = 0.0;
    return;
  }
  const double n = double(segmentCount);
  if (closed) {
    // fmod instead of repeated steps: the same result, bounded for any t
    if (t < 0.0 || t > n) {
      t = std::fmod(t, n);
      if (t < 0.0) t += n;
    }
  } else {
    t = std::clamp(t, 0.0, n);
  }
}

// Collects the two end points and the vertices strictly between them. From 1.5 to 3.5 without the
// seam that is four points with the knots 1.5, 1.5, 2, 3, 3.5, 3.5. The end knots are doubled as
// InitOrder2 needs; a null knots collects points only.
void MbPolyline3D::GatherPiece(double w1, double w2, bool seam, SArray<MbCartPoint3D>& pts,
                               SArray<double>* knots) const {
  const int64_t count = int64_t(pointList.Count());
  const int64_t first = int64_t(std::floor(w1 + Math3D::paramRegion)) + 1;
  const int64_t last = int64_t(std::floor(w2 - Math3D::paramRegion));
  auto add = [&](const MbCartPoint3D& p, double knot) {
    pts.Add(p);
    if (knots != nullptr) knots->Add(knot);
  };
  MbCartPoint3D p;
  // PointOn corrects its argument in place, so it gets a scratch copy and the knot keeps the value
  // of w1.
  double u = w1;
  PointOn(u, p);
  add(p, w1);
  if (knots != nullptr) knots->Add(w1);
  if (seam) {
    for (int64_t i = first; i <= count - 1; ++i) add(Vertex(i), double(i));
    // Past the seam the knots must go on rising, so the vertex indices are shifted by the segment
    // count. Five points closed, from 3.5 to 1.5, give vertex 4 at knot 4, vertex 0 at 5, vertex 1
    // at 6 and the end at 6.5. A start already on the seam has vertex 0 as its first point, so the
    // loop then begins at vertex 1.
    const int64_t s = first > count ? 1 : 0;
    const double a = first > count ? segmentCount + 1.0 : double(segmentCount);
    for (int64_t i = s; i <= last && i < count; ++i) add(Vertex(i), a + double(i - s));
    w2 += segmentCount;
  } else {
    for (int64_t i = first; i <= last && i - first <= count; ++i) add(Vertex(i), double(i));
  }
  u = w2;
  PointOn(u, p);
  add(p, w2);
  if (knots != nullptr) knots->Add(w2);
}

// ---------------------------------------------------------------------------------------------
// Stream

void MbPolyline3D::Read(reader& in, MbPolyline3D* obj) {
  // Kept so that only errors raised while reading this object count against it, not those already
  // on the stream.
  const uint32_t before = in.ErrorWord();
  MbPolyCurve3D::Read(in, obj);
  int32_t stored = 0;
  in >> stored;
  const bool failed = ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) != 0;
  obj->segmentCount = obj->CountSegments();
  // The stored count serves only as a check; the one used is derived from the points. A mismatch
  // or a failed read leaves an empty, open polyline and marks the stream.
  if (failed || stored != obj->segmentCount) {
    in.SetError(tapeBadObject);
    obj->pointList.Flush();
    obj->closed = false;
    obj->SyncUppIndex();
    obj->segmentCount = 0;
    obj->Refresh();
  }
}

void MbPolyline3D::Write(writer& out, const MbPolyline3D* obj) {
  MbPolyCurve3D::Write(out, obj);
  // Follows the base record, where Read expects it, and must agree with the points and the closed
  // flag or the record is refused on reading.
  out << obj->segmentCount;
}

TAPE_REGISTER(MbPolyline3D);
