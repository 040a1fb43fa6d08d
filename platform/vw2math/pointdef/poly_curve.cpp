/*
 * Holds what the point-defined curves share: the points, the closed flag, and the box, length,
 * projection sampling and straightness answer that are worked out on demand. Most edits change
 * pointList and then call Rebuild, which each kind supplies; Move instead shifts or drops the
 * caches itself. Const queries fill a cache on first use and reuse it, so code that edits the
 * public fields directly must call Rebuild before the next query. Read and Write carry only the
 * points and the closed flag, and the upper index is derived again from the points kept.
 */
#include "platform/vw2math/pointdef/poly_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/curve/detail/curve_sampling.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/detail/array_ops.h"
#include "platform/vw3doc/tape.h"

MbPolyCurve::MbPolyCurve() : uppIndex(-1), pointList(0, 2), closed(false), metricLength(-100.0) {}

MbPolyCurve::MbPolyCurve(TapeInit init)
    : MbCurve2D(init), uppIndex(-1), pointList(0, 2), closed(false), metricLength(-100.0) {}

// The box and length stay valid for the copy because its points are equal; the projection sampling
// and straightness start unset and are worked out again when first asked for.
MbPolyCurve::MbPolyCurve(const MbPolyCurve& other)
    : MbCurve2D(other), uppIndex(other.uppIndex), pointList(0, 2), closed(other.closed), rect(other.rect),
      metricLength(other.metricLength) {
  detail::ArCopy(pointList, other.pointList);
}

MbPolyCurve& MbPolyCurve::operator=(const MbPolyCurve& other) {
  if (this != &other) {
    uppIndex = other.uppIndex;
    detail::ArCopy(pointList, other.pointList);
    closed = other.closed;
    rect = other.rect;
    metricLength = other.metricLength;
    // A sampling built from the previous points would answer projections for the old shape.
    projection.reset();
    straightness = -1;
  }
  return *this;
}

MbPolyCurve::~MbPolyCurve() = default;

void MbPolyCurve::Refresh() {
  rect.SetEmpty();
  metricLength = -100.0;
  projection.reset();
  straightness = -1;
}

double MbPolyCurve::GetMetricLength() const {
  // Any negative value means not computed, so a curve of zero length is cached as well.
  if (metricLength < 0.0) metricLength = CalculateMetricLength();
  return metricLength;
}

void MbPolyCurve::AddYourGabaritTo(MbRect& r) const {
  // An empty box doubles as the "not computed" mark. A curve without points stays empty here and
  // leaves r as it was.
  if (rect.IsEmpty()) CalculateGabarit(rect);
  if (!rect.IsEmpty()) r.Include(rect);
}

void MbPolyCurve::CalculateGabarit(MbRect& r) const {
  // Without points, evaluation falls back to the origin (SafePoint), which must not end up in the
  // box.
  if (pointList.Count() == 0) {
    r.SetEmpty();
    return;
  }
  MbCurve2D::CalculateGabarit(r);
}

bool MbPolyCurve::NearPointProjection(const MbCartPoint& p, double& t, bool ext) const {
  if (!projection) {
    projection = std::make_unique<detail::ProjectionSampling>();
    projection->Build(*this);
  }
  return detail::NearestPoint(*this, *projection, p, t, ext);
}

bool MbPolyCurve::IsStraight() const {
  if (straightness < 0) straightness = MbCurve2D::IsStraight() ? 1 : 0;
  return straightness == 1;
}

bool MbPolyCurve::GetPoint(int index, MbCartPoint& p) const {
  if (index < 0 || unsigned(index) >= pointList.Count()) return false;
  p = pointList[unsigned(index)];
  return true;
}

bool MbPolyCurve::ChangePoint(int index, const MbCartPoint& p) {
  if (index < 0 || unsigned(index) >= pointList.Count()) return false;
  pointList[unsigned(index)] = p;
  Rebuild();
  return true;
}

void MbPolyCurve::InsertPoint(int index, const MbCartPoint& p) {
  detail::ArInsertAt(pointList, index, p);
  Rebuild();
}

void MbPolyCurve::AddPoint(const MbCartPoint& p) {
  pointList.Add(p);
  Rebuild();
}

void MbPolyCurve::RemovePoint(int index) {
  if (index < 0 || unsigned(index) >= pointList.Count()) return;
  detail::ArRemoveAt(pointList, index);
  Rebuild();
}

void MbPolyCurve::SetClosed(bool cls) {
  // An unchanged flag returns early, which keeps the caches and saves a rebuild.
  if (cls == closed) return;
  closed = cls;
  Rebuild();
}

int MbPolyCurve::GetNearPointIndex(const MbCartPoint& p) const {
  int best = -1;
  double bd = 0.0;
  for (unsigned i = 0; i < pointList.Count(); ++i) {
    double d = pointList[i].DistanceToPoint2(p);
    // The test best < 0 takes the first point whatever its distance, so the starting value of bd
    // is never compared.
    if (best < 0 || d < bd) {
      best = int(i);
      bd = d;
    }
  }
  return best;
}

// A matrix may change lengths as well as positions, so everything derived is rebuilt, unlike in
// Move.
void MbPolyCurve::Transform(const MbMatrix& m) {
  for (MbCartPoint& q : pointList) q.Transform(m);
  Rebuild();
}

void MbPolyCurve::Move(const MbVector& v) {
  for (MbCartPoint& q : pointList) q.Move(v);
  // A translation keeps the length, so metricLength stays. The box is shifted only if it was
  // computed.
  if (!rect.IsEmpty()) rect.Move(v.x, v.y);
  DropProjection();
}

void MbPolyCurve::Read(reader& in, MbPolyCurve* obj) {
  MbCurve2D::Read(in, obj);
  int32_t upp = -1;
  in >> upp;
  obj->pointList.Flush();
  // Widened before adding, so the largest 32-bit index cannot overflow; an index of -1 gives 0
  // points.
  int64_t count = int64_t(upp) + 1;
  if (count < 0 || !in.CheckCount(uint64_t(count), 16)) count = 0;
  obj->pointList.Reserve(unsigned(count));
  for (int64_t i = 0; i < count; ++i) {
    MbCartPoint p;
    in >> p;
    obj->pointList.Add(p);
  }
  char c = 0;
  in >> c;
  obj->closed = c != 0;
  if (!detail::AllStored(obj->pointList)) {
    // A point that is not a number, or beyond the stored magnitude, makes no curve: the kind
    // starts from no points.
    obj->pointList.Flush();
    in.SetError(tapeBadObject);
  }
  // Taken from the points actually kept, not from the index read, which may have been refused
  // above.
  obj->SyncUppIndex();
  obj->rect.SetEmpty();
  obj->metricLength = -100.0;
}

void MbPolyCurve::Write(writer& out, const MbPolyCurve* obj) {
  MbCurve2D::Write(out, obj);
  // Counted from the points rather than taken from uppIndex, so the record matches them even if
  // that field is out of step.
  int32_t upp = int32_t(obj->pointList.Count()) - 1;
  out << upp;
  for (const MbCartPoint& p : obj->pointList) out << p;
  out << char(obj->closed ? 1 : 0);
}

void MbPolyCurve::EvaluateDegenerate(MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const {
  if (p != nullptr) *p = SafePoint(0);
  if (d1 != nullptr) d1->Init(0.0, 0.0);
  if (d2 != nullptr) d2->Init(0.0, 0.0);
  if (d3 != nullptr) d3->Init(0.0, 0.0);
}

void MbPolyCurve::DropProjection() const {
  projection.reset();
  straightness = -1;
}

// Order counts too: closed curves through the same points but starting at different ones are not
// the same.
bool MbPolyCurve::SamePoints(const MbPolyCurve& other) const {
  if (other.closed != closed || other.pointList.Count() != pointList.Count()) return false;
  for (unsigned i = 0; i < pointList.Count(); ++i)
    if (pointList[i] != other.pointList[i]) return false;
  return true;
}

bool MbPolyCurve::TrimmedRange(double t1, double t2, int sense, double& a, double& b, bool& whole,
                               bool& seam) const {
  // The pair travels as a point, x the start and y the end. For t1 = 3, t2 = 1, an open curve
  // gives (1, 3), while a closed one gives (3, 1) for sense > 0 and (1, 3) otherwise.
  MbCartPoint range(closed ? (sense > 0 ? t1 : t2) : std::min(t1, t2),
                    closed ? (sense > 0 ? t2 : t1) : std::max(t1, t2));
  whole = seam = false;
  if (!CheckTrimmedRgn(GetTMin(), GetTMax(), closed, range, whole, seam)) return false;
  a = range.x;
  b = range.y;
  return true;
}
