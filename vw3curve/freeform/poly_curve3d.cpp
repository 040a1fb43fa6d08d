// The point-defined curve base: points, caches, point editing, the base record.
#include "vw3curve/freeform/poly_curve3d.h"

#include <algorithm>
#include <cmath>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/line_segment3d.h"

namespace {

// Index clamped into [0, count - 1] (count > 0).
int ClampIndex(int index, int count) { return std::clamp(index, 0, count - 1); }

// A point counts as finite only when none of its coordinates is infinite or not a number; Read
// uses this to refuse a damaged box and Write to hold back an overflowed one.
bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Bytes of a stored point at the stream's version (three leading chars before 0x05700000).
size_t PointBytes(const reader& in) { return in.Version() < 0x05700000 ? 27 : 24; }

} // namespace

MbPolyCurve3D::MbPolyCurve3D()
    : MbCurve3D(), uppIndex(-1), pointList(0, 2), cube(), closed(false), metricLength(-1.0),
      lastParam(-Math3D::determinantMax) {}

MbPolyCurve3D::MbPolyCurve3D(TapeInit tag)
    : MbCurve3D(tag), uppIndex(-1), pointList(0, 2), cube(), closed(false), metricLength(-1.0),
      lastParam(-Math3D::determinantMax) {}

MbPolyCurve3D::MbPolyCurve3D(const MbPolyCurve3D& other)
    : MbCurve3D(other), uppIndex(other.uppIndex), pointList(other.pointList), cube(other.cube),
      closed(other.closed), metricLength(other.metricLength), lastParam(other.lastParam) {}

MbPolyCurve3D::~MbPolyCurve3D() = default;

void MbPolyCurve3D::Refresh() {
  EmptyLengthEvaluation();
  metricLength = -1.0;
  lastParam = -Math3D::determinantMax;
  cube.SetEmpty();
}

double MbPolyCurve3D::GetMetricLength() const {
  // The negated comparison also recomputes a length that is not a number, while an infinite one is
  // kept as computed.
  if (!(metricLength >= 0.0)) metricLength = CalculateMetricLength();
  return metricLength;
}

void MbPolyCurve3D::GetGabarit(MbCube& out) {
  // The box is reused until something empties it, so code that moves points must empty or update
  // cube itself.
  if (cube.IsEmpty()) CalculateGabarit(cube);
  out = cube;
}

int MbPolyCurve3D::GetCount() const { return int(pointList.Count()); }

void MbPolyCurve3D::CalculatePolygon(double sag, MbPolygon3D& poly) {
  unsigned n = unsigned(std::max(GetPointsCount(), 0));
  // The growth step has 16 bits, so the count is capped before the cast: 70000 points would
  // otherwise wrap to a step of 4464.
  if (poly.Delta() < n) poly.SetDelta(uint16_t(std::min(n, 65535u)));
  poly.ReserveLarge(5 * n);
  AppendPolygon(sag, poly);
}

void MbPolyCurve3D::SetClosed(bool c) {
  if (c == closed) return;
  closed = c;
  Rebuild();
}

int MbPolyCurve3D::GetNearPointIndex(const MbCartPoint3D& p) const {
  int best = -1;
  double bestDist = 1e300;
  // Both bounds are tested because uppIndex follows the points only after Rebuild; an older,
  // larger value must not run past the list.
  for (int i = 0; i <= uppIndex && i < int(pointList.Count()); ++i) {
    double d = pointList[unsigned(i)].DistanceToPoint(p);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

void MbPolyCurve3D::AddPoint(const MbCartPoint3D& p) {
  pointList.Add(p);
  Rebuild();
}

void MbPolyCurve3D::InsertPoint(int index, const MbCartPoint3D& p) {
  // A negative index is raised to 0 before the cast, since as unsigned it would become a huge
  // index and append instead.
  pointList.InsertInd(unsigned(std::max(index, 0)), p); // an index beyond the count appends
  Rebuild();
}

void MbPolyCurve3D::RemovePoint(int index) {
  int count = GetPointsCount();
  // Comes before ClampIndex, whose range [0, count - 1] is invalid for an empty list.
  if (count == 0) return;
  pointList.RemoveInd(unsigned(ClampIndex(index, count)));
  Rebuild();
}

void MbPolyCurve3D::RemovePoints() {
  pointList.Flush();
  Rebuild();
}

bool MbPolyCurve3D::ChangePoint(int index, const MbCartPoint3D& p) {
  int count = GetPointsCount();
  if (count == 0) return false;
  pointList[unsigned(ClampIndex(index, count))] = p;
  Rebuild();
  return true;
}

void MbPolyCurve3D::GetPoint(int index, MbCartPoint3D& p) const {
  int count = int(pointList.Count());
  if (count == 0) return;
  p = pointList[unsigned(ClampIndex(index, count))];
}

int MbPolyCurve3D::GetPointsCount() const { return int(pointList.Count()); }

void MbPolyCurve3D::GetLineSegments(PArray<MbCurve3D>& segments) const {
  const unsigned n = pointList.Count();
  if (n == 0) return;
  // Four points give four pairs when closed, the last from point 3 back to point 0 by the modulo
  // below, and three when open.
  const unsigned m = IsClosed() ? n : n - 1;
  segments.Reserve(m);
  for (unsigned i = 0; i < m; ++i) {
    const MbCartPoint3D& a = pointList[i];
    const MbCartPoint3D& b = pointList[(i + 1) % n];
    if (!(a == b)) segments.Add(new MbLineSegment3D(a, b));
  }
}

// Takes the fields in the order Write puts them. Damage is collected in ok and handled once at the
// end, after the closing fields have been read.
void MbPolyCurve3D::Read(reader& in, MbPolyCurve3D* obj) {
  MbCurve3D::Read(in, obj);
  obj->EmptyLengthEvaluation();
  int32_t upp = -1;
  in >> upp;
  obj->pointList.Flush();
  // Widened to 64 bits so that the largest stored index cannot overflow on adding 1. An index of
  // -1 means no points; -2 gives a count of -1 and is refused.
  int64_t count = int64_t(upp) + 1;
  bool ok = count >= 0 && (count == 0 || in.CheckCount(uint64_t(count), PointBytes(in)));
  if (ok) {
    // Reserved only after CheckCount has held the count against the stream, so a damaged count
    // does not decide the allocation.
    obj->pointList.Reserve(unsigned(count));
    for (int64_t i = 0; i < count; ++i) {
      MbCartPoint3D p;
      in >> p;
      // beyond the stored magnitude a point's products are no numbers: damage too
      ok = ok && detail::IsStored(p);
      obj->pointList.Add(p);
    }
  }
  double length = -1.0;
  MbCartPoint3D lo, hi;
  char c = 0;
  in >> length >> lo >> hi >> c;
  // the caches are taken as stored; values that are not numbers are damage
  ok = ok && std::isfinite(length) && Finite(lo) && Finite(hi);
  // A damaged record leaves no points, an unknown length and inverted box corners, the lower above
  // the upper.
  if (!ok) {
    in.SetError(tapeBadObject);
    obj->pointList.Flush();
    length = -1.0;
    lo.Init(1e300, 1e300, 1e300);
    hi.Init(-1e300, -1e300, -1e300);
  }
  obj->SyncUppIndex();
  obj->metricLength = length;
  obj->cube = MbCube(lo, hi);
  obj->closed = c != 0;
  // An evaluation remembered for the object's earlier points must not be taken for the new ones.
  obj->lastParam = -Math3D::determinantMax;
}

void MbPolyCurve3D::Write(writer& out, const MbPolyCurve3D* obj) {
  MbCurve3D::Write(out, obj);
  out << int32_t(int32_t(obj->pointList.Count()) - 1);
  for (const MbCartPoint3D& p : obj->pointList) out << p;
  // Caches filled by use may overflow (a curve too large for doubles has an infinite length); they
  // are written as not yet known, which a reader takes, since it refuses values that are not finite.
  const bool cubeKnown = Finite(obj->cube.pmin) && Finite(obj->cube.pmax);
  const MbCube cube = cubeKnown ? obj->cube : MbCube();
  out << (std::isfinite(obj->metricLength) ? obj->metricLength : -1.0) << cube.pmin << cube.pmax
      << char(obj->closed ? 1 : 0);
}

double MbPolyCurve3D::CachedLengthEvaluation() const {
  // The qualified call bypasses virtual dispatch, so a subclass whose GetLengthEvaluation returns
  // this cached value does not call itself.
  return lengthEvaluation_.Get([this] { return MbCurve3D::GetLengthEvaluation(); });
}
