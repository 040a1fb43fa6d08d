/*
 * Strings space curves together into one curve whose parameter runs from 0 to the sum of the
 * segments' parameter ranges. A query at T goes through FindSegment, which picks the segment and
 * turns T into that segment's own parameter. The offsets it searches, `starts` and `reach`, are
 * caches beside `paramLength` and `closed`; a negative `paramLength` marks the last two as stale,
 * and cleared tables are rebuilt on demand. Code that edits the segment list must therefore call
 * Changed or CalculateParamLengthAndClosed. Segments are counted references: Take or HoldBasis
 * acquires one, and Release or a bare decrement gives it up.
 */
#include "vw3curve/curve/contour3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <utility>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/detail/held_basis3d.h"
#include "vw3curve/curve/detail/pair_budget.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/reparam_curve3d.h"

namespace {

double Range(const MbCurve3D& c) { return c.GetTMax() - c.GetTMin(); }

// Applies change (a map, a scaling or a reversal) to every segment so that each curve the segments
// are made of undergoes it once. A segment whose chain (itself and its GetBasisCurve chain) meets
// the chain of an earlier segment would apply it once more to the shared curve: such a segment
// undergoes the change on a deep duplicate made beforehand and then takes that duplicate's state
// by SetEqual, which sets the shared curves to the state they have reached already; a kind that
// cannot copy so gets the duplicate in its place (the contour's count moves to it).
template <class Change>
void ChangeEachOnce(PArray<MbCurve3D>& segments, Change change) {
  const unsigned n = segments.Count();
  std::unordered_set<const MbCurve3D*> seen;
  std::vector<MbCurve3D*> changed(n, nullptr);
  std::vector<const MbCurve3D*> chain;
  // Duplicates are made in this pass, while the segments themselves are still unchanged. A
  // duplicate made later could copy a shared curve that had already changed and would then get the
  // change twice.
  for (unsigned i = 0; i < n; ++i) {
    chain.clear();
    bool shared = false;
    MbCurve3D* c = segments[i];
    // A chain that runs back into itself is walked once round.
    while (std::find(chain.begin(), chain.end(), c) == chain.end() && chain.size() < 1024) {
      chain.push_back(c);
      shared = shared || seen.count(c) != 0;
      c = &c->GetBasisCurve();
    }
    seen.insert(chain.begin(), chain.end());
    // The same curve listed twice also ends here: for the list A, A the second entry finds A
    // already seen, so A itself changes once and the second entry works on a duplicate.
    if (shared) {
      changed[i] = detail::HoldBasis(*segments[i], false);
      change(*changed[i]);
    }
  }
  for (unsigned i = 0; i < n; ++i)
    if (changed[i] == nullptr) change(*segments[i]);
  for (unsigned i = 0; i < n; ++i) {
    if (changed[i] == nullptr) continue;
    // Has to follow the pass above. SetEqual writes the changed state into shared curves, and a
    // direct change made after it would come on top.
    if (segments[i]->SetEqual(*changed[i])) {
      changed[i]->Release();
    } else {
      segments[i]->Release();
      segments[i] = changed[i];
    }
  }
}

// Brings T into [0, L] by whole periods L, or clamps it when there is no period.
double CorrectOnContour(double T, double L, bool closed) {
  // Without a finite, positive L the division below has no meaning, so T is clamped instead. A T
  // that is not a number fails both comparisons and comes back as it is.
  const bool period = closed && L > 0.0 && std::isfinite(L) && std::isfinite(T);
  if (T < 0.0) {
    // With L = 10 and T = -13, ceil(1.3) = 2 periods are added, giving 7. The two clamps after it
    // catch rounding at the ends.
    T = period ? T + std::ceil(-T / L) * L : 0.0;
    if (T < 0.0) T = 0.0;
    if (T > L) T = L;
  }
  if (T > L) {
    // With L = 10, T = 23 loses two periods and becomes 3, while T = 20 loses one and becomes 10.
    // A multiple of the period from above thus lands on the end, not on the start.
    T = period ? T - std::ceil((T - L) / L) * L : L;
    if (T < 0.0) T = 0.0;
    if (T > L) T = L;
  }
  return T;
}

} // namespace

MbContour3D::MbContour3D() : MbCurve3D(), segments(0, 2, false), closed(false), paramLength(-1.0) {}

// Null entries are skipped, and so are curves that Take refuses, so the contour may hold fewer
// segments than the list has.
MbContour3D::MbContour3D(const PArray<MbCurve3D>& list, bool same)
    : MbCurve3D(), segments(0, 2, false), closed(false), paramLength(-1.0) {
  segments.Reserve(list.Count());
  for (MbCurve3D* c : list)
    if (c != nullptr)
      if (MbCurve3D* h = Take(*c, same)) segments.Add(h);
  CalculateParamLengthAndClosed();
}

// Every segment is duplicated, so changing the copy leaves the source's segments alone. The
// recalculation at the end replaces the copied length and flag with values taken from the
// duplicates.
MbContour3D::MbContour3D(const MbContour3D& other)
    : MbCurve3D(other), segments(0, 2, false), closed(other.closed), paramLength(other.paramLength) {
  segments.Reserve(other.segments.Count());
  for (MbCurve3D* c : other.segments) segments.Add(detail::HoldBasis(*c, false));
  CalculateParamLengthAndClosed();
}

MbContour3D::MbContour3D(TapeInit tag)
    : MbCurve3D(tag), segments(0, 2, false), closed(false), paramLength(-1.0) {}

MbContour3D::~MbContour3D() { DeleteSegments(); }

// An empty list returns false and leaves the contour as it was. Null entries are passed over.
bool MbContour3D::Init(const PArray<MbCurve3D>& list, bool same, bool c) {
  if (list.Count() == 0) return false;
  // The new segments are held before the old ones go: the list may hold them.
  std::vector<MbCurve3D*> taken;
  taken.reserve(list.Count());
  for (MbCurve3D* s : list)
    if (s != nullptr)
      if (MbCurve3D* h = Take(*s, same)) taken.push_back(h);
  DeleteSegments();
  segments.Reserve(static_cast<unsigned>(taken.size()));
  for (MbCurve3D* h : taken) segments.Add(h);
  CalculateParamLengthAndClosed();
  // Set last, because the calculation above derives its own flag from the end points. The caller's
  // value holds until the next recalculation.
  closed = c;
  return true;
}

// Looks at the type code of the segment itself, not at its basis curve. An empty contour counts as
// simple.
bool MbContour3D::IsSimple() const {
  for (MbCurve3D* c : segments) {
    int code = c->IsA();
    if (code != gt_LineSegment3D && code != gt_Arc3D) return false;
  }
  return true;
}

// Const because it fills only mutable caches, which lets the getters call it lazily. BuildOffsets
// refills both tables on the way to the sum.
void MbContour3D::CalculateParamLengthAndClosed() const {
  paramLength = BuildOffsets();
  CheckClosed();
}

void MbContour3D::CheckClosed() const {
  const unsigned n = segments.Count();
  if (n == 0) {
    closed = false;
    return;
  }
  // A single segment answers for itself.
  if (n == 1) {
    closed = segments[0]->IsClosed();
    return;
  }
  const MbCurve3D& first = *segments[0];
  const MbCurve3D& last = *segments[n - 1];
  // The parameters are kept in variables because the evaluators take them by reference and may
  // correct them.
  double t0 = first.GetTMin(), t1 = last.GetTMax();
  MbCartPoint3D p0, p1;
  MbVector3D d0, d1;
  first.PointOn(t0, p0);
  first.FirstDer(t0, d0);
  last.PointOn(t1, p1);
  last.FirstDer(t1, d1);
  // The gap in space is compared with a small parameter step turned into a distance by the faster
  // end speed: with derivative lengths 10 and 4 the gap may be 10 * paramRegion. When both
  // derivatives vanish, only coinciding points count as closed.
  closed = p1.DistanceToPoint(p0) <= Math3D::paramRegion * std::max(d0.Length(), d1.Length());
}

// Corrects T in place and returns the segment's index with its own parameter in t. For ranges 2
// and 3, `starts` is 0, 2, 5 and `reach` is 2, 5: T = 2 gives segment 1 at its start, so a joint
// belongs to the later segment. An empty contour gives -1 and leaves T and t alone.
int MbContour3D::FindSegment(double& T, double& t) const {
  const unsigned n = segments.Count();
  if (n == 0) return -1;
  if (paramLength < 0.0) CalculateParamLengthAndClosed();
  // Needed besides the length check: Transform, SetEqual and Read clear the tables while
  // `paramLength` stays valid.
  CacheOffsets();
  T = CorrectOnContour(T, paramLength, closed);
  // The first segment whose end a_i + r_i lies strictly beyond T.
  const auto found = std::upper_bound(reach.begin(), reach.end(), T);
  // T at the very end of the contour lies strictly below no entry, so it is given the end of the
  // last segment. A T that is not a number lands here too.
  if (found == reach.end()) {
    t = segments[n - 1]->GetTMax();
    return static_cast<int>(n) - 1;
  }
  const unsigned i = static_cast<unsigned>(found - reach.begin());
  t = segments[i]->GetTMin() + (T - starts[i]);
  return static_cast<int>(i);
}

// With same set the contour shares c, otherwise it takes a duplicate. A refused curve is left out
// without notice.
void MbContour3D::AddSegment(MbCurve3D& c, bool same) {
  MbCurve3D* h = Take(c, same);
  if (h == nullptr) return;
  segments.Add(h);
  Changed();
}

// Adds the part of c between t1 and t2. The returned piece is held by the contour; null means
// nothing was added.
MbCurve3D* MbContour3D::AddSegment(MbCurve3D& c, double t1, double t2, int sense) {
  MbCurve3D* piece = c.Trimmed(t1, t2, sense);
  if (piece == nullptr) return nullptr;
  segments.Add(detail::HoldBasis(*piece, true));
  Changed();
  return piece;
}

// An index at or past the end appends.
void MbContour3D::AddAtSegment(MbCurve3D& c, unsigned index, bool same) {
  if (index >= segments.Count()) {
    AddSegment(c, same);
    return;
  }
  MbCurve3D* h = Take(c, same);
  if (h == nullptr) return;
  segments.InsertInd(index, h);
  Changed();
}

void MbContour3D::AddAfterSegment(MbCurve3D& c, unsigned index, bool same) {
  const unsigned n = segments.Count();
  // The test for zero comes first, since n - 1 would wrap round for an empty contour.
  if (n == 0 || index >= n - 1) {
    AddSegment(c, same);
    return;
  }
  MbCurve3D* h = Take(c, same);
  if (h == nullptr) return;
  segments.InsertInd(index + 1, h);
  Changed();
}

void MbContour3D::SetSegment(MbCurve3D& c, unsigned index, bool same) {
  if (index >= segments.Count()) return;
  // Sharing a curve that already sits in this place changes nothing, so the caches may stay.
  if (same && segments[index] == &c) return;
  MbCurve3D* h = Take(c, same);
  if (h == nullptr) return;
  // Held before the old segment goes, which may be all that holds c.
  segments[index]->Release();
  segments[index] = h;
  CalculateParamLengthAndClosed();
}

MbCurve3D* MbContour3D::DetachSegment(unsigned index) {
  if (index >= segments.Count()) return nullptr;
  MbCurve3D* c = segments[index];
  segments.DetachInd(index);
  // The count is lowered without Release, which could destroy the curve being returned. The count
  // may now be 0, and the caller takes over the curve.
  --c->useCount;
  CalculateParamLengthAndClosed();
  return c;
}

void MbContour3D::DeleteSegment(unsigned index) {
  if (index >= segments.Count()) return;
  MbCurve3D* c = segments[index];
  // Taken out of the list before the release, for the same reason as in DeleteSegments.
  segments.DetachInd(index);
  c->Release();
  CalculateParamLengthAndClosed();
}

// Gives up the holds but destroys nothing: the curves live on, even those whose count falls to 0.
void MbContour3D::DetachSegments() {
  for (MbCurve3D* c : segments) --c->useCount;
  segments.Flush();
  closed = false;
  Changed();
}

void MbContour3D::DeleteSegments() {
  // Taken out before they are released: a segment's destructor must find no dangling entries.
  const unsigned n = segments.Count();
  std::vector<MbCurve3D*> gone(segments.begin(), segments.end());
  segments.Flush();
  for (unsigned i = n; i-- > 0;) gone[i]->Release();
  closed = false;
  Changed();
}

void MbContour3D::FlushSegments(DelType del) {
  if (del == doDelete) {
    DeleteSegments();
    return;
  }
  // `closed` needs no reset here: Changed makes `paramLength` negative, and IsClosed recalculates
  // before it answers.
  for (MbCurve3D* c : segments) --c->useCount;
  segments.Flush();
  Changed();
}

bool MbContour3D::GetCornerAngle(int i, MbCartPoint3D& p, MbVector3D& n, MbVector3D& m, double& angle) const {
  const int count = static_cast<int>(segments.Count());
  if (count == 0) return false;
  // Wraps any index, negative ones included: with 4 segments, -1 gives 3 and 4 gives 0. Corner k
  // lies between segment k - 1 and segment k, and corner 0 between the last and the first.
  const int k = ((i % count) + count) % count;
  const MbCurve3D& prev = *segments[static_cast<unsigned>((k + count - 1) % count)];
  const MbCurve3D& cur = *segments[static_cast<unsigned>(k)];
  double a = prev.GetTMax(), b = cur.GetTMin();
  MbCartPoint3D P1, P2;
  MbVector3D D1, D2;
  prev.PointOn(a, P1);
  prev.FirstDer(a, D1);
  cur.PointOn(b, P2);
  cur.FirstDer(b, D2);
  // The start of an open contour has no segment before it, so its point and unit tangent are
  // handed back with a zero angle and false.
  if (k == 0 && !IsClosed()) {
    p = P2;
    D2.Normalize();
    n = m = D2;
    angle = 0.0;
    return false;
  }
  // The two ends may be slightly apart within the closing tolerance or at a loose joint, so the
  // corner is put midway.
  p = MbCartPoint3D((P1.x + P2.x) * 0.5, (P1.y + P2.y) * 0.5, (P1.z + P2.z) * 0.5);
  if (D1.Length() == 0.0 || D2.Length() == 0.0) {
    n = m = D2;
    angle = 0.0;
    return false;
  }
  D1.Normalize();
  D2.Normalize();
  // n is the cross product of the unit tangents, the axis of the turn, and m is the direction
  // halfway between them. For a right angle sn = 1 and cs = 0, which makes the angle pi / 2; it
  // always lies between 0 and pi.
  n = D1 | D2;
  m = (D1 + D2) * 0.5;
  double sn = n.Length(), cs = D1 * D2;
  angle = (sn == 0.0 && cs == 0.0) ? 0.0 : std::atan2(sn, cs);
  n.Normalize();
  m.Normalize();
  // A straight joint leaves n without length and an exact turn back leaves m without length, so
  // both return false, though p and the angle have been set.
  return n.Length() != 0.0 && m.Length() != 0.0 && std::fabs(angle) > 1.2566370614359173e-6;
}

int MbContour3D::IsA() const { return gt_Contour3D; }

MbContour3D* MbContour3D::Duplicate() const { return new MbContour3D(*this); }

bool MbContour3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_Contour3D) return false;
  const MbContour3D* o = dynamic_cast<const MbContour3D*>(&other);
  if (o == nullptr) return false;
  const unsigned n = segments.Count();
  if (o->segments.Count() != n) return false;
  if (n == 0) return true;
  // Tries each cyclic shift s, so a loop A, B, C matches B, C, A. The order itself must agree.
  for (unsigned s = 0; s < n; ++s) {
    bool all = true;
    for (unsigned j = 0; j < n && all; ++j) all = o->segments[j]->IsSame(*segments[(s + j) % n]);
    if (all) return true;
  }
  return false;
}

// Unlike IsSame, compares segments place by place without any shift. SetEqual relies on that
// pairing.
bool MbContour3D::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != gt_Contour3D) return false;
  const MbContour3D* o = dynamic_cast<const MbContour3D*>(&other);
  if (o == nullptr || o->segments.Count() != segments.Count()) return false;
  for (unsigned i = 0; i < segments.Count(); ++i)
    if (!segments[i]->IsEqual(*o->segments[i])) return false;
  return true;
}

bool MbContour3D::SetEqual(const GeometricItem& other) {
  // Also proves the type and the equal count, on which the cast and the loop below depend.
  if (!IsEqual(other)) return false;
  const MbContour3D& o = static_cast<const MbContour3D&>(other);
  for (unsigned i = 0; i < segments.Count(); ++i) segments[i]->SetEqual(*o.segments[i]);
  // The length and flag are copied, so only the offset tables are left for CacheOffsets to
  // rebuild.
  starts.clear();
  reach.clear();
  paramLength = o.paramLength;
  closed = o.closed;
  return true;
}

void MbContour3D::Transform(const MbMatrix3D& m) {
  // `paramLength` and `closed` are kept through this change, as in Move and Rotate; only the
  // tables are dropped.
  ChangeEachOnce(segments, [&m](MbCurve3D& c) { c.Transform(m); });
  starts.clear();
  reach.clear();
}

void MbContour3D::Move(const MbVector3D& v) {
  ChangeEachOnce(segments, [&v](MbCurve3D& c) { c.Move(v); });
  starts.clear();
  reach.clear();
}

void MbContour3D::Rotate(const MbAxis3D& axis, double angle) {
  ChangeEachOnce(segments, [&axis, angle](MbCurve3D& c) { c.Rotate(axis, angle); });
  starts.clear();
  reach.clear();
}

double MbContour3D::DistanceToPoint(const MbCartPoint3D& p) const {
  // Also the answer for an empty contour.
  double best = 1e300;
  for (MbCurve3D* c : segments) {
    double d = c->DistanceToPoint(p);
    if (d < best) best = d;
  }
  return best;
}

// Each segment gets its own polygon, so a joint shows as the end of one and the start of the next.
// The mesh names the contour, not the segments, as its source.
void MbContour3D::CalculateMesh(double sag, MbMesh& mesh) {
  mesh.polygons.Reserve(segments.Count());
  for (MbCurve3D* c : segments) c->CalculatePolygon(sag, *mesh.AddPolygon());
  mesh.item = this;
  mesh.itemType = mit_Contour3D;
}

void MbContour3D::Refresh() {
  for (MbCurve3D* c : segments) c->Refresh();
  Changed();
}

bool MbContour3D::Scale(double sx, double sy, double sz, double& factor) {
  const unsigned n = segments.Count();
  // Noted before the change, because scaling may alter a segment's parameter range, and the
  // contour's parameters should keep their meaning.
  std::vector<std::pair<double, double>> ranges(n);
  for (unsigned i = 0; i < n; ++i) ranges[i] = {segments[i]->GetTMin(), segments[i]->GetTMax()};
  ChangeEachOnce(segments, [sx, sy, sz, &factor](MbCurve3D& c) { c.Scale(sx, sy, sz, factor); });
  // Each segment is brought back to its range as SynchronizeParam does for every kind but NURBS
  // and cubic splines (which set their range in place): that function and those classes are not in
  // the library yet.
  for (unsigned i = 0; i < n; ++i) {
    MbCurve3D* c = segments[i];
    const double s0 = ranges[i].first, s1 = ranges[i].second;
    // 2^-52 is the spacing of doubles just above 1, so bounds of 2 and more pass only when exactly
    // equal.
    if (std::fabs(c->GetTMin() - s0) <= std::ldexp(1.0, -52) &&
        std::fabs(c->GetTMax() - s1) <= std::ldexp(1.0, -52))
      continue;
    // The wrapper is built on c and held before the contour gives up its own hold on c.
    MbCurve3D* r = detail::HoldBasis(*new MbReparamCurve3D(*c, s0, s1), true);
    c->Release();
    segments[i] = r;
  }
  Changed();
  return false;
}

// An empty contour settles at 0, which is not negative, so it is not recalculated at each call.
double MbContour3D::GetTMax() const {
  if (paramLength < 0.0) CalculateParamLengthAndClosed();
  return paramLength;
}

double MbContour3D::GetTMin() const { return 0.0; }

bool MbContour3D::IsClosed() const {
  if (paramLength < 0.0) CalculateParamLengthAndClosed();
  return closed;
}

void MbContour3D::PointOn(double& T, MbCartPoint3D& p) const { OnSegment(T, p, &MbCurve3D::PointOn); }

void MbContour3D::FirstDer(double& T, MbVector3D& d) const { OnSegment(T, d, &MbCurve3D::FirstDer); }

void MbContour3D::SecondDer(double& T, MbVector3D& d) const { OnSegment(T, d, &MbCurve3D::SecondDer); }

void MbContour3D::ThirdDer(double& T, MbVector3D& d) const { OnSegment(T, d, &MbCurve3D::ThirdDer); }

void MbContour3D::Inverse() {
  const unsigned n = segments.Count();
  if (n == 0) return;
  // Reversing the curves and reversing their order belong together: A, B, C becomes C', B', A',
  // and the ends that met still meet.
  ChangeEachOnce(segments, [](MbCurve3D& c) { c.Inverse(); });
  std::reverse(segments.begin(), segments.end());
  Changed();
}

// Nurbs (both forms) is defined with the NURBS class (vw3curve/freeform/curve_nurbs.cpp).

MbCurve3D* MbContour3D::Trimmed(double t1, double t2, int sense) const {
  const unsigned n = segments.Count();
  if (n == 0) return nullptr;
  // With sense below 1 the limits come in backward order; they are swapped so that the work below
  // runs forward.
  double T1 = sense < 1 ? t2 : t1, T2 = sense < 1 ? t1 : t2;
  MbCartPoint range(T1, T2);
  bool whole = false, seam = false;
  // When the limits give no usable range, the result is the straight segment between the two
  // points.
  if (!CheckTrimmedRgn(0.0, GetTMax(), IsClosed(), range, whole, seam)) {
    MbCartPoint3D p1, p2;
    PointOn(T1, p1);
    PointOn(T2, p2);
    return new MbLineSegment3D(p1, p2);
  }
  T1 = range.x;
  T2 = range.y;
  // A full turn that starts elsewhere than at 0 is not a plain copy and has to be assembled below.
  if (whole && std::fabs(T1 - GetTMin()) < Math3D::paramRegion)
    return sense < 1 ? InverseDuplicate() : Duplicate();
  double u1 = 0.0, u2 = 0.0;
  const int i = FindSegment(T1, u1), j = FindSegment(T2, u2);
  if (i < 0 || j < 0) return nullptr;
  MbContour3D* piece = new MbContour3D();
  const MbCurve3D& si = *segments[static_cast<unsigned>(i)];
  const MbCurve3D& sj = *segments[static_cast<unsigned>(j)];
  // Within one segment the reversal is left to that segment, with the limits swapped back.
  if (!seam && i == j) {
    MbCurve3D* p = sense < 1 ? si.Trimmed(u2, u1, -1) : si.Trimmed(u1, u2, 1);
    if (p != nullptr) piece->AddSegment(*p, true);
  } else {
    const double hi = si.GetTMax();
    // A remainder no longer than paramRegion is dropped, here and at the far end, so the piece
    // gets no sliver segments.
    if (hi - u1 > Math3D::paramRegion)
      if (MbCurve3D* p = si.Trimmed(u1, hi, 1)) piece->AddSegment(*p, true);
    // For a closed contour of 4 segments cut from segment 2 across the seam to segment 1, the
    // piece is the tail of 2, all of 3, all of 0 and the head of 1.
    const unsigned end = seam ? n : static_cast<unsigned>(j);
    // Whole segments go in as duplicates, because the Inverse below would otherwise turn this
    // contour's own segments round.
    for (unsigned k = static_cast<unsigned>(i) + 1; k < end; ++k) piece->AddSegment(*segments[k], false);
    if (seam)
      for (unsigned k = 0; k < static_cast<unsigned>(j); ++k) piece->AddSegment(*segments[k], false);
    const double lo = sj.GetTMin();
    if (u2 - lo > Math3D::paramRegion)
      if (MbCurve3D* p = sj.Trimmed(lo, u2, 1)) piece->AddSegment(*p, true);
    if (sense < 1) piece->Inverse();
  }
  // Happens when both remainders were too short and no whole segment lay between them.
  if (piece->GetSegmentsCount() == 0) {
    delete piece;
    return nullptr;
  }
  return piece;
}

double MbContour3D::Step(double T, double sag) const { return SegmentStep(T, sag, &MbCurve3D::Step); }

double MbContour3D::DeviationStep(double T, double angle) const {
  return SegmentStep(T, angle, &MbCurve3D::DeviationStep);
}

// Gathers the segments' breaks on the contour's parameter and adds one at each joint. The ends of
// an open contour get kind 2; joints and the ends of a closed one get kind 1. An empty contour
// returns false with info untouched.
bool MbContour3D::GetBreakInfo(MbBreakInfo& info) const {
  const unsigned n = segments.Count();
  if (n == 0) return false;
  const bool c = IsClosed();
  info.Flush();
  info.closed = c;
  info.period = c ? GetTMax() - GetTMin() : 0.0;
  info.Reserve(n);
  info.params.Add(0.0);
  info.items.Add(MbBreakItem(c ? 1 : 2));
  MbBreakInfo own(10);
  double o = 0.0;
  for (MbCurve3D* s : segments) {
    // A segment that reports nothing must not hand on the breaks of the one before.
    own.Flush();
    own.closed = false;
    own.period = 0.0;
    const double lo = s->GetTMin(), hi = s->GetTMax();
    s->GetBreakInfo(own);
    own.Trimmed(lo, hi);
    // Moves a break from the segment's range to the contour's: for a segment over 5 to 8 that
    // starts at 2, a break at 6 is recorded at 3.
    for (unsigned k = 0; k < own.Count(); ++k) info.Add(own.Param(k) - lo + o, own.Kind(k));
    o += hi - lo;
    const unsigned last = info.Count() - 1;
    // A break already recorded at the segment's end is moved exactly onto the joint rather than
    // followed by a near twin.
    if (std::fabs(info.params[last] - o) >= Math::paramRegion) {
      info.params.Add(o);
      info.items.Add(MbBreakItem(1));
    } else {
      info.params[last] = o;
      info.items[last].kind = 1;
    }
  }
  if (!c) info.items[info.Count() - 1].kind = 2;
  return true;
}

void MbContour3D::CalculateGabarit(MbCube& cube) {
  cube.SetEmpty();
  for (MbCurve3D* c : segments) {
    MbCube box;
    c->GetGabarit(box);
    cube.IncludeCube(box);
  }
}

double MbContour3D::CalculateMetricLength() const {
  double sum = 0.0;
  for (MbCurve3D* c : segments) sum += c->GetMetricLength();
  return sum;
}

void MbContour3D::ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier) {
  for (MbCurve3D* c : segments) c->ChangeCarrier(oldCarrier, newCarrier);
  Changed();
}

void MbContour3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  if (paramLength < 0.0) CalculateParamLengthAndClosed();
  CacheOffsets();
  const unsigned n = segments.Count();
  const double tr = GetTRegion();
  SArray<double> own(0, 4);
  // The rule of CheckParameter, each foot compared with its neighbours in value only.
  detail::UniqueAppender feet(params);
  for (unsigned i = 0; i < n; ++i) {
    const MbCurve3D& s = *segments[i];
    // Only the outer segments of an open contour have a free end along which ext can reach
    // outward.
    const bool free = !closed && (i == 0 || i == n - 1);
    const bool e = ext && free;
    own.Flush();
    s.PointProjection(p, own, e);
    const double lo = s.GetTMin(), hi = s.GetTMax();
    for (double t : own) {
      // Feet beyond the inner end of an outer segment are dropped, since the neighbouring segment
      // carries on there. A lone segment has no inner end and keeps both sides.
      if (e && n > 1 && i == 0 && t > hi) continue;
      if (e && n > 1 && i == n - 1 && t < lo) continue;
      // A foot on the extension before the first segment gives a negative T, and one after the
      // last gives a T beyond the length.
      feet.Append(starts[i] + (t - lo), tr);
    }
  }
}

// Keeps the nearest foot over all segments and returns that segment's own verdict. On equal
// distances the earlier segment wins; an empty contour leaves T alone.
bool MbContour3D::NearPointProjection(const MbCartPoint3D& p, double& T, bool ext) const {
  if (paramLength < 0.0) CalculateParamLengthAndClosed();
  CacheOffsets();
  const unsigned n = segments.Count();
  double best = 1e300;
  bool result = false;
  for (unsigned i = 0; i < n; ++i) {
    const MbCurve3D& s = *segments[i];
    const bool e = ext && !closed && (i == 0 || i == n - 1);
    const double lo = s.GetTMin(), hi = s.GetTMax();
    double t = lo;
    bool ok = s.NearPointProjection(p, t, e);
    // A foot past the inner end is pulled back to the joint. It still competes by distance, but no
    // longer counts as a true projection.
    if (ext && n > 1) {
      if (i == 0 && t > hi) {
        t = hi;
        ok = false;
      } else if (i == n - 1 && t < lo) {
        t = lo;
        ok = false;
      }
    }
    // An extended parameter is measured on the extension, not at the end it would be clamped to.
    MbCartPoint3D q;
    if (e)
      s._PointOn(t, q);
    else
      s.PointOn(t, q);
    // Squared distances give the same order without a root.
    const double d = (p - q).Length2();
    if (d < best) {
      best = d;
      T = starts[i] + (t - lo);
      result = ok;
    }
  }
  return result;
}

int MbContour3D::CurveIntersection(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) {
  return SegmentPairs(other, t1s, t2s, &MbCurve3D::CurveIntersection);
}

int MbContour3D::CurveCrossing(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) {
  // Pairs the caller already had lie before this index and are neither moved nor measured.
  const unsigned from = t1s.Count();
  const int added = SegmentPairs(other, t1s, t2s, &MbCurve3D::CurveCrossing);
  struct Pair {
    double d, t1, t2;
  };
  std::vector<Pair> pairs;
  pairs.reserve(static_cast<size_t>(added));
  for (unsigned k = from; k < t1s.Count(); ++k) {
    // Evaluated through copies, because PointOn may correct its argument and the stored parameters
    // must stay as found.
    double a = t1s[k], b = t2s[k];
    MbCartPoint3D p, q;
    PointOn(a, p);
    other.PointOn(b, q);
    pairs.push_back({p.DistanceToPoint(q), t1s[k], t2s[k]});
  }
  // Puts the pairs with the smallest gap between the curves first; equal gaps keep the order in
  // which they were found.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d < b.d; });
  for (size_t k = 0; k < pairs.size(); ++k) {
    t1s[from + static_cast<unsigned>(k)] = pairs[k].t1;
    t2s[from + static_cast<unsigned>(k)] = pairs[k].t2;
  }
  return added;
}

double MbContour3D::GetRadius() const { return segments.Count() == 1 ? segments[0]->GetRadius() : 0.0; }

MbCurve2D* MbContour3D::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  const unsigned n = segments.Count();
  if (n == 0) return nullptr;
  bool whole = true, seam = false;
  double T1 = 0.0, T2 = GetTMax();
  if (range != nullptr) {
    MbCartPoint r = *range;
    // The checked range is written back, so the caller sees the limits actually used.
    if (!CheckTrimmedRgn(0.0, GetTMax(), IsClosed(), r, whole, seam)) return nullptr;
    *range = r;
    T1 = r.x;
    T2 = r.y;
  }
  double u1 = 0.0, u2 = 0.0;
  // A single segment needs no contour around its map.
  if (n == 1) {
    FindSegment(T1, u1);
    FindSegment(T2, u2);
    MbCartPoint own(u1, u2);
    return segments[0]->GetMap(place, sag, whole ? nullptr : &own);
  }
  MbContour* map = new MbContour();
  if (whole) {
    for (MbCurve3D* c : segments) map->AddSegment(c->GetMap(place, sag, nullptr));
  } else {
    const int i = FindSegment(T1, u1), j = FindSegment(T2, u2);
    if (i < 0 || j < 0) {
      delete map;
      return nullptr;
    }
    const MbCurve3D& si = *segments[static_cast<unsigned>(i)];
    const MbCurve3D& sj = *segments[static_cast<unsigned>(j)];
    // Both limits lie in one segment, so its own map is the answer and the empty contour is given
    // up.
    if (!seam && i == j) {
      delete map;
      MbCartPoint own(u1, u2);
      return si.GetMap(place, sag, &own);
    }
    // From here the pieces follow the order used in Trimmed: tail of the first, whole ones (round
    // the seam if need be), head of the last.
    MbCartPoint first(u1, si.GetTMax());
    map->AddSegment(si.GetMap(place, sag, &first));
    const unsigned end = seam ? n : static_cast<unsigned>(j);
    for (unsigned k = static_cast<unsigned>(i) + 1; k < end; ++k)
      map->AddSegment(segments[k]->GetMap(place, sag, nullptr));
    if (seam)
      for (unsigned k = 0; k < static_cast<unsigned>(j); ++k)
        map->AddSegment(segments[k]->GetMap(place, sag, nullptr));
    MbCartPoint last(sj.GetTMin(), u2);
    map->AddSegment(sj.GetMap(place, sag, &last));
  }
  if (map->GetSegmentsCount() == 0) {
    delete map;
    return nullptr;
  }
  map->Calculate();
  return map;
}

int MbContour3D::GetCount() const {
  // Summed in 64 bits and checked after each addition, so the total stops at the largest int
  // instead of overflowing.
  int64_t sum = 0;
  for (MbCurve3D* c : segments) {
    sum += c->GetCount();
    if (sum >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  }
  return static_cast<int>(sum);
}

void MbContour3D::Read(reader& in, MbContour3D* obj) {
  MbCurve3D::Read(in, obj);
  int32_t count = 0;
  in >> count;
  bool dropped = false;
  // A count that is negative or fails the check becomes 0 before it can reach Reserve.
  if (count < 0 || !in.CheckCount(static_cast<uint64_t>(count), 1)) {
    count = 0;
    dropped = true;
    in.SetError(tapeBadObject);
  }
  obj->segments.Reserve(static_cast<unsigned>(count));
  for (int32_t i = 0; i < count; ++i) {
    TapeBase* got = in.readObjectPointer();
    MbCurve3D* c = in.As<MbCurve3D>(got);
    // Besides objects of another kind, this turns away a curve that leads back to the contour
    // being read.
    if (c == nullptr || obj->Refuses(*c)) {
      in.Discard(got);
      in.SetError(tapeBadObject);
      dropped = true;
      continue;
    }
    obj->segments.Add(detail::HoldBasis(*c, true));
  }
  double length = -1.0;
  bool c = false;
  in >> length >> c;
  obj->starts.clear();
  obj->reach.clear();
  if (!std::isfinite(length)) {
    in.SetError(tapeBadObject);
    dropped = true;
  }
  // With a segment missing or a bad length the stored values no longer fit, so they are worked out
  // afresh. Otherwise they are kept as read, including a flag given to Init; a negative length is
  // recalculated at first use.
  if (dropped) {
    obj->CalculateParamLengthAndClosed();
  } else {
    obj->paramLength = length;
    obj->closed = c;
  }
}

void MbContour3D::Write(writer& out, const MbContour3D* obj) {
  MbCurve3D::Write(out, obj);
  out << static_cast<int32_t>(obj->segments.Count());
  for (MbCurve3D* c : obj->segments) {
    c->SetFlag(1);
    out.writeObjectPointer(c);
  }
  // Written as it stands, so a stale length goes out negative.
  out << obj->paramLength << obj->closed;
}

bool MbContour3D::Refuses(MbCurve3D& c) const { return detail::ReachesHolder(c, *this); }

// The check is needed only for sharing, where c may lead back to this contour and form a loop; a
// duplicate is a separate curve. The result is already held, so whoever takes it owes one release.
MbCurve3D* MbContour3D::Take(MbCurve3D& c, bool same) const {
  if (same && Refuses(c)) return nullptr;
  return detail::HoldBasis(c, same);
}

void MbContour3D::Changed() {
  paramLength = -1.0;
  starts.clear();
  reach.clear();
}

void MbContour3D::CacheOffsets() const {
  // A built table has one entry more than there are segments, so a cleared one never matches, even
  // for an empty contour. A swap of segments keeps the size and goes unnoticed here; the editing
  // code must refresh the tables itself.
  if (starts.size() != segments.Count() + 1) BuildOffsets();
}

// `starts` holds the plain running sums, and `reach` their maximum so far. Ranges 2, -1, 3 give
// `starts` 0, 2, 1, 4 and `reach` 2, 2, 4: the maximum never falls, as the binary search in
// FindSegment requires.
double MbContour3D::BuildOffsets() const {
  const unsigned n = segments.Count();
  starts.assign(n + 1, 0.0);
  reach.assign(n, 0.0);
  double a = 0.0, m = -std::numeric_limits<double>::infinity();
  for (unsigned i = 0; i < n; ++i) {
    a += Range(*segments[i]);
    starts[i + 1] = a;
    // A range that is not a number never satisfies the search: it leaves the maximum as it was.
    if (a > m) m = a;
    reach[i] = m;
  }
  return a;
}

// Shared by the point and the derivatives. T comes back corrected, and v is left untouched when
// there are no segments.
template <class V>
void MbContour3D::OnSegment(double& T, V& v, void (MbCurve3D::*eval)(double&, V&) const) const {
  double t = 0.0;
  const int i = FindSegment(T, t);
  if (i >= 0) (segments[static_cast<unsigned>(i)]->*eval)(t, v);
}

double MbContour3D::SegmentStep(double T, double value,
                                double (MbCurve3D::*step)(double, double) const) const {
  double t = 0.0;
  int i = FindSegment(T, t);
  if (i < 0) return (GetTMax() - GetTMin()) * Math3D::paramDeltaMin;
  const unsigned n = segments.Count();
  unsigned k = static_cast<unsigned>(i);
  double lo = segments[k]->GetTMin(), hi = segments[k]->GetTMax();
  double limit = hi - (hi - lo) * Math3D::paramDeltaMin;
  // A point almost at the end of its segment is treated as the start of the next one, so the step
  // is measured on the curve that lies ahead.
  if (t > limit && k + 1 < n) {
    ++k;
    lo = segments[k]->GetTMin();
    hi = segments[k]->GetTMax();
    t = lo;
    limit = hi - (hi - lo) * Math3D::paramDeltaMin;
  }
  double s = (segments[k]->*step)(t, value);
  // A step that would overrun the segment is cut to end just past the joint: with t = 2.5, hi = 3
  // and s = 1 it becomes 0.5 + paramEpsilon. The next call then starts on the following segment.
  if (t + s > hi && t < limit) s = hi - t + Math3D::paramEpsilon;
  return s;
}

// Runs the given pair search on each segment, moves the results to the contour's parameter and
// returns how many pairs were added.
int MbContour3D::SegmentPairs(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s,
                              int (MbCurve3D::*pairs)(MbCurve3D&, SArray<double>&, SArray<double>&)) {
  if (paramLength < 0.0) CalculateParamLengthAndClosed();
  CacheOffsets();
  const double tr1 = GetTRegion(), tr2 = other.GetTRegion();
  const unsigned from = t1s.Count();
  // The segments' searches with other are one pair search: they share its budget and walk other
  // once.
  detail::PairScope scope(&other);
  SArray<double> s1(0, 4), s2(0, 4);
  for (unsigned i = 0; i < segments.Count(); ++i) {
    MbCurve3D& s = *segments[i];
    s1.Flush();
    s2.Flush();
    (s.*pairs)(other, s1, s2);
    const double lo = s.GetTMin();
    for (unsigned k = 0; k < s1.Count() && k < s2.Count(); ++k) {
      const double T = starts[i] + (s1[k] - lo), u = s2[k];
      bool present = false;
      // A crossing at a joint may be reported by both neighbours, and the second report is
      // dropped. Both parameters must agree, so a place that other passes twice keeps both pairs.
      // Pairs already in the caller's lists are compared too.
      for (unsigned m = 0; m < t1s.Count() && !present; ++m)
        present = std::fabs(T - t1s[m]) <= tr1 && std::fabs(u - t2s[m]) <= tr2;
      if (present) continue;
      t1s.Add(T);
      t2s.Add(u);
    }
  }
  return static_cast<int>(t1s.Count() - from);
}

TAPE_REGISTER(MbContour3D);
