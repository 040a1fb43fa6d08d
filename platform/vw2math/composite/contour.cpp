/*
 * Strings an ordered list of plane curves into one curve whose parameter runs from 0 to the sum of
 * the segments' ranges. A call with a contour parameter goes through FindSegment or FindSegmentExt
 * to a segment and its own parameter, and results travel back by adding the ranges of the segments
 * before it. The contour holds one counted reference per list slot. Edits keep paramLength in step
 * and drop the cached length and box, which are worked out again when asked for. The closed flag
 * is settled by Calculate, so a caller that builds or edits the list must call it before relying
 * on wrapping.
 */
#include "platform/vw2math/composite/contour.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/detail/crossings.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"

namespace {

double Range(const MbCurve2D& c) { return c.GetTMax() - c.GetTMin(); }

// Fraction of a segment's range below its end at which a walk counts as arrived at the joint.
constexpr double jointFraction = 1e-6;

// The winding walk of IsPointInside: at least this many steps per segment (so a segment's own
// turns are followed), each moving the curve by at most kWindingReach of its distance from the
// point (each angle well under π), and never shorter than kWindingFloorShare of the range (so the
// walk ends even near the point).
constexpr double kWindingSteps = 32.0;
constexpr double kWindingReach = 0.25;
constexpr double kWindingFloorShare = 1e-9;

// Applies change (a map or a reversal) to every segment so that each curve the segments are made
// of undergoes it once. A segment whose chain (itself and its GetBasisCurve chain) meets the chain
// of an earlier segment (two wrappers on one basis, one segment held twice, a segment that is
// another's basis) would apply it once more to the shared curve. Such a segment undergoes the
// change on a deep duplicate made beforehand and takes that duplicate's state by SetEqual, which
// sets the shared curves to the state they have reached already; a kind that cannot copy so gets
// the duplicate in its place.
template <class Change>
void ChangeEachOnce(std::vector<MbCurve2D*>& segments, Change change) {
  // Holds the chains of the earlier segments. The current chain joins it only after its own walk,
  // so a segment is never taken as shared with itself.
  std::unordered_set<const MbCurve2D*> seen;
  std::vector<MbCurve2D*> changed(segments.size(), nullptr);
  std::vector<const MbCurve2D*> chain;
  for (size_t i = 0; i < segments.size(); ++i) {
    chain.clear();
    bool shared = false;
    const MbCurve2D* c = segments[i];
    // A chain that runs back into itself (a damaged record) is walked once round.
    while (std::find(chain.begin(), chain.end(), c) == chain.end()) {
      chain.push_back(c);
      shared = shared || seen.count(c) != 0;
      // The walk ends as soon as GetBasisCurve gives a curve already in the chain, for instance a
      // curve that answers with itself.
      c = &c->GetBasisCurve();
    }
    seen.insert(chain.begin(), chain.end());
    if (shared) {
      // Duplicates are taken in this first pass, before any original changes. A later copy would
      // start from a shared curve already changed and get the change twice. With segments A and W,
      // where W is built on A, only W is duplicated: A changes directly and W then takes the state
      // of its changed copy.
      changed[i] = segments[i]->Duplicate();
      changed[i]->AddRef();
      change(*changed[i]);
    }
  }
  for (size_t i = 0; i < segments.size(); ++i)
    if (changed[i] == nullptr) change(*segments[i]);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (changed[i] == nullptr) continue;
    // On success the original object stays in the list, so outside pointers to it remain valid,
    // and the duplicate's reference is dropped. Otherwise the slot gives up its reference to the
    // original and takes over the one held on the duplicate.
    if (segments[i]->SetEqual(*changed[i])) {
      changed[i]->Release();
    } else {
      segments[i]->Release();
      segments[i] = changed[i];
    }
  }
}

} // namespace

// A metricLength of -1 and an empty rect both mean "not worked out yet".
MbContour::MbContour() : paramLength(0.0), metricLength(-1.0), closed(false), rect() {}

MbContour::MbContour(TapeInit init)
    : MbCurve2D(init), paramLength(0.0), metricLength(-1.0), closed(false), rect() {}

// Deep copy: each slot gets its own duplicate and a reference on it, so later changes to the copy
// leave the source's segments alone. The cached values can be taken over because the geometry is
// the same.
MbContour::MbContour(const MbContour& other)
    : MbCurve2D(other), paramLength(other.paramLength), metricLength(other.metricLength),
      closed(other.closed), rect(other.rect) {
  segments.reserve(other.segments.size());
  for (MbCurve2D* s : other.segments) {
    MbCurve2D* d = s->Duplicate();
    d->AddRef();
    segments.push_back(d);
  }
}

MbContour::~MbContour() { DeleteSegments(); }

// Takes a shared reference, not a copy. Null is ignored, which lets Trimmed pass on a failed piece
// directly, and the contour itself is refused because it would then contain itself. The closed
// flag keeps its old value here.
void MbContour::AddSegment(MbCurve2D* segment) {
  if (segment == nullptr || segment == this) return;
  segment->AddRef();
  segments.push_back(segment);
  paramLength += Range(*segment);
  Changed();
}

void MbContour::AddAtSegment(MbCurve2D* segment, size_t index) {
  if (segment == nullptr || segment == this) return;
  segment->AddRef();
  // An index at or past the end appends, so no index is out of range.
  if (index >= segments.size()) {
    segments.push_back(segment);
  } else {
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(index), segment);
  }
  paramLength += Range(*segment);
  Changed();
}

void MbContour::SegmentsAdd(MbCurve2D& segment) { AddSegment(&segment); }

void MbContour::SegmentsAdd(const MbContour& other) {
  // Adding a contour to itself would grow the vector while the loop below walks it. Otherwise the
  // two contours end up sharing the same segment objects.
  if (&other == this) return;
  for (MbCurve2D* s : other.segments) AddSegment(s);
}

void MbContour::SegmentsInsert(MbCurve2D& segment, size_t index) { AddAtSegment(&segment, index); }

void MbContour::DeleteSegment(size_t index) {
  if (index >= segments.size()) return;
  MbCurve2D* s = segments[index];
  segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(index));
  s->Release();
  // The length is summed afresh rather than reduced by the removed range, so rounding errors do
  // not build up over many edits.
  CalculateParamLength();
  Changed();
}

MbCurve2D* MbContour::DetachSegment(size_t index) {
  if (index >= segments.size()) return nullptr;
  MbCurve2D* s = segments[index];
  segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(index));
  // DecRef gives up the contour's reference without the Release used in DeleteSegment, because the
  // curve is handed to the caller, who becomes responsible for it.
  s->DecRef();
  CalculateParamLength();
  Changed();
  return s;
}

// Nothing is returned, so the caller must already hold pointers to the segments, or they can no
// longer be reached.
void MbContour::DetachSegments() {
  for (MbCurve2D* s : segments) s->DecRef();
  segments.clear();
  closed = false;
  paramLength = 0.0;
  Changed();
}

void MbContour::DeleteSegments() {
  for (size_t i = segments.size(); i-- > 0;) segments[i]->Release();
  segments.clear();
  closed = false;
  paramLength = 0.0;
  Changed();
}

// Brings t into the contour's range, writing the result back, and gives the segment index and its
// own parameter; -1 when there are no segments. With ranges 2 and 3 on a closed contour, t = -1
// becomes 4 and lies 2 into segment 1, while t = 12 becomes 2. An open contour clamps to 0 or 5
// instead.
int MbContour::FindSegment(double& t, double& tSeg) const {
  if (segments.empty()) return -1;
  double len = paramLength;
  if (!std::isfinite(t)) t = 0.0; // no segment of its own: the start, as CorrectParameter takes it
  if (t < 0.0) {
    t = (closed && len > 0.0) ? t + std::ceil(-t / len) * len : 0.0;
  }
  if (t > len) {
    t = (closed && len > 0.0) ? t - std::ceil((t - len) / len) * len : len;
  }
  double a = 0.0;
  for (size_t i = 0; i < segments.size(); ++i) {
    double r = Range(*segments[i]);
    // The strict comparison gives a joint to the segment that starts there: with ranges 2 and 3, t
    // = 2 is the start of segment 1. Segments of zero range are passed over.
    if (a + r > t) {
      tSeg = segments[i]->GetTMin() + (t - a);
      return static_cast<int>(i);
    }
    a += r;
  }
  // Reached when t equals the whole length, or rounding carries it past the last sum: the answer
  // is the end of the last segment.
  tSeg = segments.back()->GetTMax();
  return static_cast<int>(segments.size()) - 1;
}

double MbContour::CalculateParamLength() {
  double a = 0.0;
  for (MbCurve2D* s : segments) a += Range(*s);
  paramLength = a;
  return a;
}

void MbContour::Calculate() {
  CalculateParamLength();
  Changed();
  if (segments.empty()) {
    closed = false;
    return;
  }
  MbCartPoint p0, p1;
  segments.front()->GetLimitPoint(1, p0);
  segments.back()->GetLimitPoint(2, p1);
  // Only the gap between the end of the last segment and the start of the first is tested; joints
  // in between are taken as they are. A single segment is compared with itself, so a full circle
  // counts as closed.
  closed = p0.DistanceToPoint(p1) <= Math::LengthEps;
}

void MbContour::ResetCache() { Changed(); }

// Returns 0 on the border within eps, 1 inside and -1 outside or when empty. The border test must
// come first: the angle walk needs a point at some distance from the curve.
int MbContour::IsPointInside(const MbCartPoint& p, double eps) const {
  if (segments.empty()) return -1;
  for (MbCurve2D* s : segments)
    if (s->DistanceToPoint(p) <= eps) return 0;
  MbCartPoint first, last;
  segments.front()->GetLimitPoint(1, first);
  segments.back()->GetLimitPoint(2, last);
  // For an open chain the closing chord is part of the border too, matching the chord added to the
  // angle sum below.
  if (!closed && p.DistanceToLineSeg(last, first) <= eps) return 0;
  // Winding number by the angle the boundary sweeps around p. Every step moves the curve by at
  // most a quarter of its distance from p, so each step turns by well under π and the sum is
  // exact; the steps shrink only logarithmically near p, which lies off the border here.
  double total = 0.0;
  for (MbCurve2D* s : segments) {
    double t = s->GetTMin(), tmax = s->GetTMax();
    double range = tmax - t;
    if (!(range > 0.0)) continue;
    double cap = range / kWindingSteps, floorStep = range * kWindingFloorShare;
    MbCartPoint q;
    s->_PointOn(t, q);
    MbVector w0(p, q);
    auto step = [&](double u) {
      MbVector d;
      s->_FirstDer(u, d);
      double speed = d.Length();
      double dt = cap;
      // Speed times step estimates the distance moved, so the step shrinks as the curve nears p or
      // runs faster. A move of a quarter of the distance turns the direction by about 14.5° at
      // most. Zero speed would divide by zero, so the cap stands.
      if (speed > 0.0) dt = std::min(cap, kWindingReach * w0.Length() / speed);
      return std::max(dt, floorStep);
    };
    detail::Walk(t, tmax, detail::WalkRule(), step, [&](double, double b) {
      s->_PointOn(b, q);
      MbVector w1(p, q);
      total += w0.Angle(w1);
      // Carries the direction on to the next angle, and also gives the step function its distance
      // at the new position.
      w0 = w1;
    });
  }
  // An open chain is closed by the straight chord from its end to its start.
  total += MbVector(p, last).Angle(MbVector(p, first));
  long winding = std::lround(total / Math::PI2);
  // The direction of travel does not matter: a sum near -2π gives -1, which is inside just like
  // +1. A region circled twice is inside too.
  return winding != 0 ? 1 : -1;
}

MbCurve2D* MbContour::Duplicate() const { return new MbContour(*this); }

// Compares geometry. For closed contours each starting segment is tried: with three segments and s
// = 1, segments 1, 2, 0 are set against the other's 0, 1, 2. The direction of travel must agree,
// as no reversed order is tried.
bool MbContour::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbContour& o = static_cast<const MbContour&>(other);
  size_t n = segments.size();
  if (o.segments.size() != n || o.closed != closed) return false;
  if (n == 0) return true;
  for (size_t s = 0; s < n; ++s) {
    bool all = true;
    for (size_t j = 0; j < n && all; ++j) all = segments[(s + j) % n]->IsSame(*o.segments[j]);
    if (all) return true;
    if (!closed) break; // an open chain has one start only
  }
  return false;
}

// Asks whether the structure matches, kind by kind and slot by slot, so that SetEqual can copy;
// the contours' own lengths and closed flags are not compared.
bool MbContour::IsEqual(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbContour& o = static_cast<const MbContour&>(other);
  if (o.segments.size() != segments.size()) return false;
  for (size_t i = 0; i < segments.size(); ++i)
    if (!segments[i]->IsEqual(*o.segments[i])) return false;
  return true;
}

bool MbContour::SetEqual(const MbCurve2D& other) {
  // The whole structure is checked before anything is written, so a mismatch leaves this contour
  // untouched. False also comes back for the contour itself.
  if (!IsEqual(other) || &other == this) return false;
  const MbContour& o = static_cast<const MbContour&>(other);
  for (size_t i = 0; i < segments.size(); ++i) segments[i]->SetEqual(*o.segments[i]);
  paramLength = o.paramLength;
  metricLength = o.metricLength;
  closed = o.closed;
  rect = o.rect;
  return true;
}

void MbContour::Transform(const MbMatrix& m) {
  ChangeEachOnce(segments, [&m](MbCurve2D& s) { s.Transform(m); });
  // A map may alter the segments' parameter ranges, so the total is taken again. Move skips this,
  // as a shift leaves ranges alone.
  CalculateParamLength();
  Changed();
}

void MbContour::Move(const MbVector& v) {
  ChangeEachOnce(segments, [&v](MbCurve2D& s) { s.Move(v); });
  Changed();
}

void MbContour::Rotate(const MbCartPoint& centre, double angle) {
  ChangeEachOnce(segments, [&centre, angle](MbCurve2D& s) { s.Rotate(centre, angle); });
  CalculateParamLength();
  Changed();
}

// Each segment reports a factor of its own, which is dropped; the contour reports 1 and sums its
// parameter length again instead.
bool MbContour::Scale(double sx, double sy, double& k) {
  ChangeEachOnce(segments, [sx, sy](MbCurve2D& s) {
    double f = 1.0;
    s.Scale(sx, sy, f);
  });
  CalculateParamLength();
  Changed();
  k = 1.0;
  return false;
}

void MbContour::Inverse() {
  // Both reversals are needed to keep the chain joined: A from 0 to 1 followed by B from 1 to 2
  // becomes B from 2 to 1, then A from 1 to 0.
  std::reverse(segments.begin(), segments.end());
  ChangeEachOnce(segments, [](MbCurve2D& s) { s.Inverse(); });
  CalculateParamLength();
  Changed();
}

void MbContour::Refresh() {
  for (MbCurve2D* s : segments) s->Refresh();
  CalculateParamLength();
  Changed();
}

void MbContour::AddYourGabaritTo(MbRect& r) const {
  // The box is a cache filled on first use, and an empty one means it must be computed.
  if (rect.IsEmpty()) CalculateGabarit(rect);
  r.Include(rect);
}

void MbContour::CalculateGabarit(MbRect& r) const {
  r.SetEmpty();
  for (MbCurve2D* s : segments) s->AddYourGabaritTo(r);
}

double MbContour::DistanceToPoint(const MbCartPoint& p) const {
  // With no segments this large value is returned, so an empty contour is far from every point.
  double best = 1e300;
  for (MbCurve2D* s : segments) best = std::min(best, s->DistanceToPoint(p));
  return best;
}

bool MbContour::IsDegenerate() const {
  for (MbCurve2D* s : segments)
    if (!s->IsDegenerate()) return false;
  return true;
}

double MbContour::GetMetricLength() const {
  if (metricLength < 0.0) metricLength = CalculateMetricLength();
  return metricLength;
}

double MbContour::CalculateMetricLength() const {
  double l = 0.0;
  for (MbCurve2D* s : segments) l += s->GetMetricLength();
  return l;
}

// The plain forms bring t into range and write it back; the underscored ones below take t by value
// and let an open contour run on past its ends.
void MbContour::PointOn(double& t, MbCartPoint& p) const { EvaluateOn(t, p, &MbCurve2D::PointOn); }
void MbContour::FirstDer(double& t, MbVector& d) const { EvaluateOn(t, d, &MbCurve2D::FirstDer); }
void MbContour::SecondDer(double& t, MbVector& d) const { EvaluateOn(t, d, &MbCurve2D::SecondDer); }
void MbContour::ThirdDer(double& t, MbVector& d) const { EvaluateOn(t, d, &MbCurve2D::ThirdDer); }
void MbContour::_PointOn(double t, MbCartPoint& p) const { EvaluateExt(t, p, &MbCurve2D::_PointOn); }
void MbContour::_FirstDer(double t, MbVector& d) const { EvaluateExt(t, d, &MbCurve2D::_FirstDer); }
void MbContour::_SecondDer(double t, MbVector& d) const { EvaluateExt(t, d, &MbCurve2D::_SecondDer); }
void MbContour::_ThirdDer(double t, MbVector& d) const { EvaluateExt(t, d, &MbCurve2D::_ThirdDer); }

double MbContour::Step(double t, double sag) const { return SegmentStep(t, sag, &MbCurve2D::Step); }

double MbContour::DeviationStep(double t, double angle) const {
  return SegmentStep(t, angle, &MbCurve2D::DeviationStep);
}

double MbContour::PointProjection(const MbCartPoint& p) const {
  double best = 1e300, result = 0.0, a = 0.0;
  for (MbCurve2D* s : segments) {
    double u = s->PointProjection(p);
    // Each segment offers its nearest point, and squared distances suffice for choosing among
    // them. On a tie the earlier segment wins, and an empty contour gives 0.
    MbCartPoint q;
    s->_PointOn(u, q);
    double d = p.DistanceToPoint2(q);
    if (d < best) {
      best = d;
      result = a + (u - s->GetTMin());
    }
    a += Range(*s);
  }
  return result;
}

bool MbContour::NearPointProjection(const MbCartPoint& p, double& t, bool ext) const {
  double best = 1e300, a = 0.0;
  bool result = false;
  size_t n = segments.size();
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* s = segments[i];
    // A lone open segment may extend both ways. In a longer chain the first may extend only before
    // its start and the last only beyond its end, so a foot past the inner end is pulled back to
    // the joint and marked as not a true projection.
    bool free = ext && !closed && (i == 0 || i + 1 == n);
    double u = s->GetTMin();
    bool ok = s->NearPointProjection(p, u, free);
    // Only the free ends of an open chain extend.
    if (free && n > 1) {
      if (i == 0 && u > s->GetTMax()) {
        u = s->GetTMax();
        ok = false;
      }
      if (i + 1 == n && u < s->GetTMin()) {
        u = s->GetTMin();
        ok = false;
      }
    }
    MbCartPoint q;
    s->_PointOn(u, q);
    double d = p.DistanceToPoint2(q);
    if (d < best) {
      best = d;
      t = a + (u - s->GetTMin());
      result = ok;
    }
    a += Range(*s);
  }
  return result;
}

void MbContour::IntersectHorizontal(double y, SArray<double>& result) const { Crossings(1, y, result); }
void MbContour::IntersectVertical(double x, SArray<double>& result) const { Crossings(0, x, result); }

bool MbContour::Nurbs(MbNurbs& nurbs, bool approx) const {
  MbNurbs joined, piece;
  bool any = false;
  for (MbCurve2D* s : segments) {
    if (!any) {
      any = s->Nurbs(joined, approx);
    } else if (s->Nurbs(piece, approx)) {
      joined.AddCurve(piece, true);
    }
  }
  if (!any) return false;
  // Shifts the spline's parameter to start at 0, as the contour's does, keeping its width. The
  // caller's nurbs is written only after that, so a failure leaves it alone.
  joined.SetLimitParam(0.0, joined.GetTMax() - joined.GetTMin());
  nurbs.Init(joined);
  return true;
}

bool MbContour::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const {
  // Trimmed gives a new curve with no reference taken, so the unique_ptr can own and delete it. A
  // null piece counts as a failed conversion.
  std::unique_ptr<MbCurve2D> piece(Trimmed(t1, t2, sense));
  return detail::RangedNurbs(piece && piece->Nurbs(nurbs, approx), nurbs, t1, t2);
}

bool MbContour::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  info.period = closed ? paramLength : 0.0;
  double a = 0.0;
  MbBreakInfo inner;
  for (size_t i = 0; i < segments.size(); ++i) {
    const MbCurve2D* s = segments[i];
    // Free ends of an open contour get kind 2, joints kind 1. With ranges 2 and 3, an open contour
    // records 0 as 2, 2 as 1 and 5 as 2; a closed one records all three as 1.
    info.Add(a, (i == 0 && !closed) ? 2 : 1);
    double lo = s->GetTMin(), hi = s->GetTMax();
    if (s->GetBreakInfo(inner)) {
      // The segment's own breaks inside it; its ends are this contour's joints.
      for (unsigned k = 0; k < inner.Count(); ++k) {
        double u = inner.Param(k);
        if (u > lo + Math::paramRegion && u < hi - Math::paramRegion) info.Add(a + (u - lo), inner.Kind(k));
      }
    }
    a += hi - lo;
  }
  if (!segments.empty()) info.Add(a, closed ? 1 : 2);
  return true;
}

double MbContour::GetRadius() const { return segments.size() == 1 ? segments[0]->GetRadius() : 0.0; }

int MbContour::GetCount() const {
  int c = 0;
  for (MbCurve2D* s : segments) c += s->GetCount();
  return std::max(c, 1);
}

MbCurve2D* MbContour::Trimmed(double t1, double t2, int sense) const {
  if (segments.empty()) return nullptr;
  // On an open contour the two parameters are put in the order that fits sense, since there is no
  // way round through the seam.
  if (!closed && ((sense > 0 && t1 > t2) || (sense <= 0 && t1 < t2))) std::swap(t1, t2);
  // The range is held in forward order whatever the sense; a backward piece is built forward and
  // reversed at the end.
  MbCartPoint range = sense > 0 ? MbCartPoint(t1, t2) : MbCartPoint(t2, t1);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(0.0, paramLength, closed, range, whole, seam)) return nullptr;
  double T1 = range.x, T2 = range.y;
  // A full turn starting at the contour's own start is simply a copy. One starting elsewhere on a
  // closed contour goes on, to be cut at its new start.
  if (whole && std::fabs(T1) < Math::paramRegion) return sense > 0 ? Duplicate() : InverseDuplicate();
  double u1 = 0.0, u2 = 0.0;
  int i = FindSegment(T1, u1), j = FindSegment(T2, u2);
  if (i < 0 || j < 0) return nullptr;
  MbContour* c = new MbContour();
  if (!seam && i == j) {
    c->AddSegment(segments[i]->Trimmed(u1, u2, 1));
  } else {
    size_t n = segments.size();
    const MbCurve2D* si = segments[i];
    const MbCurve2D* sj = segments[j];
    // A remainder no longer than paramRegion is left out, so a cut at a joint yields no sliver
    // segment; the same goes for the last piece.
    if (si->GetTMax() - u1 > Math::paramRegion) c->AddSegment(si->Trimmed(u1, si->GetTMax(), 1));
    size_t k = static_cast<size_t>(i) + 1;
    // Across the seam the index runs on past n and is folded back by the modulo. With three
    // segments, i = 1 and j = 0, k takes only the value 2, so segment 2 is copied whole between
    // the two end pieces.
    size_t stop = static_cast<size_t>(j) + (seam ? n : 0);
    for (; k < stop; ++k) c->AddSegment(segments[k % n]->Duplicate());
    if (u2 - sj->GetTMin() > Math::paramRegion) c->AddSegment(sj->Trimmed(sj->GetTMin(), u2, 1));
  }
  if (c->segments.empty()) {
    // The new contour has no references yet, so it is deleted directly; its destructor releases
    // whatever it holds.
    delete c;
    return nullptr;
  }
  if (sense <= 0) c->Inverse();
  return c;
}

// Reads in the exact order used by Write. Existing segments go first, so reading into a filled
// contour replaces its contents.
void MbContour::Read(reader& in, MbContour* obj) {
  MbCurve2D::Read(in, obj);
  obj->DeleteSegments();
  int32_t count = 0;
  in >> count;
  // Each segment takes at least its one tag byte.
  if (count < 0 || !in.CheckCount(static_cast<uint64_t>(count), 1)) {
    in.SetError(tapeBadCount);
    count = 0;
  }
  obj->segments.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TapeBase* got = in.readObjectPointer();
    MbCurve2D* s = in.As<MbCurve2D>(got);
    // An object that is not a plane curve, or is this contour itself, is discarded with an error.
    // The loop carries on so that the remaining records are still consumed in order.
    if (s == nullptr || s == obj) {
      in.Discard(got);
      in.SetError(tapeBadObject);
      continue;
    }
    s->AddRef();
    obj->segments.push_back(s);
  }
  double storedLength = 0.0;
  in >> storedLength >> obj->metricLength >> obj->closed;
  in >> obj->rect.left >> obj->rect.bottom >> obj->rect.right >> obj->rect.top;
  // The parameter length must agree with the segments actually read (the stored one is not used).
  obj->CalculateParamLength();
  if (!detail::Finite(obj->metricLength, obj->rect.left, obj->rect.bottom, obj->rect.right, obj->rect.top)) {
    // Cached values that are not numbers: computed again when asked for.
    obj->Changed();
    in.SetError(tapeBadObject);
  } else if (!(obj->metricLength >= 0.0)) {
    obj->metricLength = -1.0;
  }
}

void MbContour::Write(writer& out, const MbContour* obj) {
  MbCurve2D::Write(out, obj);
  out << static_cast<int32_t>(obj->segments.size());
  for (MbCurve2D* s : obj->segments) {
    // The flag is set before the pointer is written, since a segment may also be held by other
    // owners.
    s->SetSharedFlag();
    out.writeObjectPointer(s);
  }
  // Caches that are not numbers (of a curve too large for doubles) are written as not yet known,
  // which a reader takes: it refuses values that are not finite.
  const MbRect& r = obj->rect;
  bool rectKnown = detail::Finite(r.left, r.bottom, r.right, r.top);
  out << obj->paramLength << (detail::Finite(obj->metricLength) ? obj->metricLength : -1.0) << obj->closed;
  if (rectKnown)
    out << r.left << r.bottom << r.right << r.top;
  else
    out << MbRect().left << MbRect().bottom << MbRect().right << MbRect().top;
}

// Like FindSegment, but parameters outside an open contour run on along the end segments. With
// length 5, t = -1 is 1 before the first segment's start and t = 6 is 1 beyond the last one's end.
int MbContour::FindSegmentExt(double t, double& tSeg) const {
  if (segments.empty()) return -1;
  if (closed || !std::isfinite(t) || (t >= 0.0 && t <= paramLength)) {
    double c = t;
    return FindSegment(c, tSeg);
  }
  if (t < 0.0) {
    tSeg = segments.front()->GetTMin() + t;
    return 0;
  }
  tSeg = segments.back()->GetTMax() + (t - paramLength);
  return static_cast<int>(segments.size()) - 1;
}

template <class V>
void MbContour::EvaluateOn(double& t, V& v, void (MbCurve2D::*eval)(double&, V&) const) const {
  double u = 0.0;
  int i = FindSegment(t, u);
  if (i < 0) return;
  double u0 = u;
  (segments[i]->*eval)(u, v);
  // The segment may correct its own parameter; the same shift is applied to t so that both still
  // name one point. An empty contour leaves t and v untouched.
  t += u - u0;
}

template <class V>
void MbContour::EvaluateExt(double t, V& v, void (MbCurve2D::*eval)(double, V&) const) const {
  double u = 0.0;
  int i = FindSegmentExt(t, u);
  if (i >= 0) (segments[i]->*eval)(u, v);
}

double MbContour::SegmentStep(double t, double value, double (MbCurve2D::*step)(double, double) const) const {
  double u = 0.0;
  int i = FindSegment(t, u);
  if (i < 0) return Math::paramDeltaMin;
  const MbCurve2D* s = segments[i];
  double lo = s->GetTMin(), hi = s->GetTMax();
  // Within the last millionth of a segment the step is taken from the start of the next one, whose
  // shape governs what follows. The last segment has no successor here, even when closed.
  if (u > hi - (hi - lo) * jointFraction && static_cast<size_t>(i) + 1 < segments.size()) {
    s = segments[++i];
    lo = s->GetTMin();
    hi = s->GetTMax();
    u = lo;
  }
  double h = (s->*step)(u, value);
  // A step that would jump over the joint is cut to land just past it, so the next segment is not
  // entered with a step sized for this one. With hi = 2, u = 1.5 and h = 0.8, the step becomes 0.5
  // plus paramEpsilon.
  if (u + h > hi && u < hi - (hi - lo) * jointFraction) h = hi - u + Math::paramEpsilon;
  return h;
}

void MbContour::Crossings(int coord, double value, SArray<double>& result) const {
  SArray<double> onSegment(2, 2), found(2, 2);
  double a = 0.0;
  for (MbCurve2D* s : segments) {
    onSegment.Flush();
    if (coord == 0)
      s->IntersectVertical(value, onSegment);
    else
      s->IntersectHorizontal(value, onSegment);
    for (double u : onSegment) {
      double t = a + (u - s->GetTMin());
      // On a closed contour the end is the same point as the start, so a crossing there is
      // recorded as 0 and the seam has a single parameter.
      if (closed && t >= paramLength - Math::paramRegion) t = 0.0;
      found.Add(t);
    }
    a += Range(*s);
  }
  detail::AppendCrossings(result, result.Count(), found);
}

// Must follow each change of geometry. It sets the marks that GetMetricLength and AddYourGabaritTo
// test for; paramLength and closed are left to the caller.
void MbContour::Changed() {
  metricLength = -1.0;
  rect.SetEmpty();
}

TAPE_REGISTER(MbContour);
