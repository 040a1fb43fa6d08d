// The polyline: construction, evaluation, trimming, the point-curve interface and the record.
#include "vw3curve/freeform/polyline3d.h"

#include <algorithm>
#include <cmath>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// Trimm's margin against parameters that sit on a vertex up to rounding.
constexpr double kVertexMargin = 1e-8;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

MbPolyline3D::MbPolyline3D() : MbPolyCurve3D(), segmentCount(0) {}

MbPolyline3D::MbPolyline3D(TapeInit tag) : MbPolyCurve3D(tag), segmentCount(0) {}

MbPolyline3D::MbPolyline3D(const SArray<MbCartPoint3D>& points, bool cls) : MbPolyCurve3D(), segmentCount(0) {
  Init(points, cls);
}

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

// ---------------------------------------------------------------------------------------------
// GeometricItem and MbCurve3D

MbCurve3D* MbPolyline3D::Duplicate() const { return new MbPolyline3D(*this); }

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
  CalculateGabarit(cube);
}

void MbPolyline3D::Move(const MbVector3D& v) {
  for (MbCartPoint3D& p : pointList) p.Move(v);
  if (!cube.IsEmpty()) {
    cube.pmin.Move(v);
    cube.pmax.Move(v);
  }
}

void MbPolyline3D::Rotate(const MbAxis3D& axis, double angle) {
  for (MbCartPoint3D& p : pointList) p.Rotate(axis, angle);
  Refresh();
  CalculateGabarit(cube);
}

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
  Correct(t);
  d.Init(0.0, 0.0, 0.0);
}

void MbPolyline3D::ThirdDer(double& t, MbVector3D& d) const {
  Correct(t);
  d.Init(0.0, 0.0, 0.0);
}

void MbPolyline3D::Inverse() {
  const unsigned n = pointList.Count();
  for (unsigned i = 0, j = n == 0 ? 0 : n - 1; i < j; ++i, --j) std::swap(pointList[i], pointList[j]);
  Refresh();
}

bool MbPolyline3D::Nurbs(MbNurbs3D& nurbs, bool) const {
  if (segmentCount <= 0) return false;
  SArray<MbCartPoint3D> pts(0, 2);
  pts.Reserve(unsigned(segmentCount) + 1);
  for (int64_t i = 0; i <= int64_t(segmentCount); ++i) pts.Add(Vertex(i));
  // the uniform clamped knots of order 2 over these points are the vertex parameters, ends doubled
  nurbs.pointList = pts;
  nurbs.closed = false;
  nurbs.order = 2;
  nurbs.form = ncf_Straight;
  nurbs.weights.Flush();
  nurbs.Rebuild();
  return true;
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
    const double limit = lo + double(std::max<int64_t>(segmentCount, 1));
    for (double k = lo; k <= hi && k <= limit; k += 1.0) out.Add(Vertex(int64_t(k)));
  }
  _PointOn(t2, p);
  out.Add(p);
}

MbCurve3D* MbPolyline3D::TrimmBreak(double t1, double t2, int sense) const {
  if (segmentCount <= 0 || !std::isfinite(t1) || !std::isfinite(t2)) return nullptr;
  if (closed) {
    while (t2 < t1) t2 += segmentCount;
  }
  if (!(t2 - t1 > Math3D::paramRegion)) return nullptr;
  SArray<MbCartPoint3D> pts(0, 2);
  Trimm(pts, t1, t2);
  MbPolyline3D* r = new MbPolyline3D(pts, false);
  if (sense < 1) r->Inverse();
  return r;
}

void MbPolyline3D::Rebuild() {
  SyncUppIndex();
  segmentCount = CountSegments();
  Refresh();
}

void MbPolyline3D::GetRuleInterval(int index, double& t1, double& t2) const {
  const int count = int(pointList.Count());
  const int i = count == 0 ? 0 : std::clamp(index, 0, count - 1);
  if (closed && i == 0 && segmentCount > 0) {
    t1 = segmentCount - 1.0;
    t2 = 1.0;
    return;
  }
  t1 = std::max(0.0, i - 1.0);
  t2 = std::min(double(segmentCount), i + 1.0);
}

// ---------------------------------------------------------------------------------------------
// Helpers

int32_t MbPolyline3D::CountSegments() const {
  const int32_t n = int32_t(pointList.Count());
  if (n < 2) return 0;
  return closed ? n : n - 1;
}

MbCartPoint3D MbPolyline3D::Vertex(int64_t i) const {
  const int64_t n = int64_t(pointList.Count());
  if (n == 0) return MbCartPoint3D(0.0, 0.0, 0.0);
  i %= n;
  if (i < 0) i += n;
  return pointList[unsigned(i)];
}

int64_t MbPolyline3D::Segment(double t, double& local) const {
  double f = std::floor(t);
  int64_t i = std::isfinite(f) ? int64_t(std::clamp(f, 0.0, double(segmentCount - 1))) : 0;
  local = std::isfinite(t) ? t - double(i) : 0.0;
  return i;
}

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

// ---------------------------------------------------------------------------------------------
// Stream

void MbPolyline3D::Read(reader& in, MbPolyline3D* obj) {
  const uint32_t before = in.ErrorWord();
  MbPolyCurve3D::Read(in, obj);
  int32_t stored = 0;
  in >> stored;
  const bool failed = ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) != 0;
  obj->segmentCount = obj->CountSegments();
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
  out << obj->segmentCount;
}

TAPE_REGISTER(MbPolyline3D);
