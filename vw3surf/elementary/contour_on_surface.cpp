/*
 * Represents a space curve lying on a surface as a contour of plane segments in the surface's (u,
 * v) parameters. A curve parameter runs through the segments one after another: FindSegment turns
 * it into a segment index and a local parameter, the segment gives (u, v), and the surface gives
 * the space point, with the chain rule supplying derivatives. Steps, projections and conversions
 * work segment by segment in the same way. Surface and contour are shared through use counts. The
 * lazily built caches reach, rects and area follow the contour, so a change of its segments has to
 * be followed by CalculateParamLength.
 */
#include "vw3surf/elementary/contour_on_surface.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve2d/curve2d_area.h"
#include "vw3curve/curve2d/curve2d_contour_correct.h"
#include "vw3curve/curve2d/curve2d_equality.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/detail/param_box.h"
#include "vw3surf/surface/detail/point_surface.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

// s.GetSurface() with its use count raised.
MbSurface* HoldSurface(const MbSurface& s) {
  // The count is raised on the surface that GetSurface() returns, not on s itself, so s may be a
  // mere wrapper. The destructor gives the count back with Release.
  MbSurface* held = const_cast<MbSurface*>(&s.GetSurface());
  ++held->useCount;
  return held;
}

// With same the given object itself is held and stays shared with the caller; otherwise a
// duplicate is. Either way one reference is taken, matching the one Release in the destructor.
MbContour* HoldContour(const MbContour& c, bool same) {
  MbContour* held = same ? const_cast<MbContour*>(&c) : static_cast<MbContour*>(c.Duplicate());
  held->AddRef();
  return held;
}

// The margin lets a flat rectangle, such as that of a horizontal segment with top equal to bottom,
// count as non-empty. The sides must be inverted by more than 2e to make it empty.
bool RectEmpty(const MbRect& r) {
  const double e = Math::LengthEps;
  return r.right + e < r.left - e || r.top + e < r.bottom - e;
}

// Whole periods into [0, L] on a closed contour; clamped on an open one.
double Correct(double t, double L, bool closed) {
  // For L = 10 on a closed contour t = -23 gives ceil(2.3) = 3 periods and becomes 7. A negative
  // multiple of L lands on 0.
  if (t < 0.0) {
    if (closed && L > 0.0 && std::isfinite(L) && std::isfinite(t))
      t += std::ceil(-t / L) * L;
    else
      t = 0.0;
    // Adding a multiple of L can round to just outside the range, so the result is clamped once
    // more.
    if (t < 0.0) t = 0.0;
    if (t > L) t = L;
  }
  // For L = 10 a t of 23 loses ceil(1.3) = 2 periods and becomes 3. A multiple such as 20 loses
  // one period only and lands on L, so the end of the contour is not turned into its start.
  if (t > L) {
    if (closed && L > 0.0 && std::isfinite(L) && std::isfinite(t))
      t -= std::ceil((t - L) / L) * L;
    else
      t = L;
    if (t < 0.0) t = 0.0;
    if (t > L) t = L;
  }
  // A NaN fails both comparisons and comes back unchanged; FindSegment tests for it afterwards.
  return t;
}

} // namespace

// ---- construction --------------------------------------------------------------------------

MbContourOnSurface::MbContourOnSurface(const MbSurface& s, const MbContour& c, bool same)
    : MbCurve3D(), surface(HoldSurface(s)), contour(HoldContour(c, same)), area(0.0), reach() {
  // This writes the length, box and closed flag into the held contour, so with same = true the
  // caller's own contour is updated too.
  CalculateParamLength();
}

// Builds the rectangle of the surface's parameter limits as four line segments: counterclockwise
// in (u, v) for a positive sense, clockwise otherwise. The direction decides the sign of Area().
MbContourOnSurface::MbContourOnSurface(const MbSurface& s, int sense)
    : MbCurve3D(), surface(HoldSurface(s)), contour(HoldContour(*new MbContour(), true)), area(0.0), reach() {
  const double u0 = s.GetUMin(), v0 = s.GetVMin(), u1 = s.GetUMax(), v1 = s.GetVMax();
  MbCartPoint p[5];
  if (sense > 0) {
    p[0].Init(u0, v0), p[1].Init(u1, v0), p[2].Init(u1, v1), p[3].Init(u0, v1);
  } else {
    p[0].Init(u0, v0), p[1].Init(u0, v1), p[2].Init(u1, v1), p[3].Init(u1, v0);
  }
  // Copying the first corner makes the ends coincide exactly, so the closedness test in
  // SetParamLength passes.
  p[4] = p[0];
  for (int i = 0; i < 4; ++i) contour->AddSegment(new MbLineSegment(p[i], p[i + 1]));
  contour->SetClosed(true);
  CalculateParamLength();
}

// Starts with an empty contour to be filled through AddSegment. Until then FindSegment answers -1
// and the evaluation methods leave their output arguments untouched.
MbContourOnSurface::MbContourOnSurface(const MbSurface& s)
    : MbCurve3D(), surface(HoldSurface(s)), contour(HoldContour(*new MbContour(), true)), area(0.0), reach() {
}

// The copy shares the surface but gets a duplicate of the contour. The caches are not copied; they
// are rebuilt from the duplicate when first needed.
MbContourOnSurface::MbContourOnSurface(const MbContourOnSurface& other)
    : MbCurve3D(other), surface(other.surface), contour(HoldContour(*other.contour, false)), area(0.0),
      reach() {
  ++surface->useCount;
  CalculateParamLength();
}

// Both pointers stay null until ReadRecord sets them. Apart from reading and destruction, the
// methods dereference them without a test.
MbContourOnSurface::MbContourOnSurface(TapeInit tag)
    : MbCurve3D(tag), surface(nullptr), contour(nullptr), area(0.0), reach() {}

MbContourOnSurface::~MbContourOnSurface() {
  if (contour != nullptr) contour->Release();
  if (surface != nullptr) surface->Release();
}

// ---- own operations ------------------------------------------------------------------------

bool MbContourOnSurface::IsCurveEqual(const GeometricItem& other) const {
  // Compares the plane contours alone; IsEqual also demands equal surfaces.
  if (other.IsA() != IsA()) return false;
  const MbContourOnSurface* o = dynamic_cast<const MbContourOnSurface*>(&other);
  return o != nullptr && ::IsEqual(contour, o->contour);
}

bool MbContourOnSurface::SetCurveEqual(const GeometricItem& other) {
  if (!IsCurveEqual(other)) return false;
  ::SetEqual(contour, static_cast<const MbContourOnSurface&>(other).contour);
  // The cached area belongs to the former contour data, and zero makes Area() calculate it again.
  area = 0.0;
  return true;
}

// Fills reach with the running ends of the segments and rects with their boxes. Segments of
// parameter lengths 2, 3 and 5 give reach = 2, 5, 10. Staleness is judged by the number of
// segments alone, so a change that keeps this number must clear the caches explicitly, as
// SetParamLength does.
void MbContourOnSurface::CheckReach() const {
  const size_t n = contour->GetSegmentsCount();
  if (reach.size() == n && rects.size() == n) return;
  reach.resize(n);
  rects.assign(n, MbRect());
  double g = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* c = contour->GetSegment(i);
    g += c->GetTMax() - c->GetTMin();
    reach[i] = g;
    c->AddYourGabaritTo(rects[i]);
  }
}

// The curve parameter at which segment i begins: with reach = 2, 5, 10, segment 2 begins at 5 and
// segment 0 at 0. i must not exceed the number of segments.
double MbContourOnSurface::Offset(int i) const {
  CheckReach();
  return i <= 0 ? 0.0 : reach[static_cast<size_t>(i) - 1];
}

// Brings t into the curve's range in place, so the caller sees the corrected value, and returns
// the segment index with the local parameter in s. It returns -1 for an empty contour or a NaN;
// callers must test for that before using the index.
int MbContourOnSurface::FindSegment(double& t, double& s) const {
  t = Correct(t, GetTMax() - GetTMin() + GetTMin(), IsClosed());
  const size_t n = contour->GetSegmentsCount();
  // A parameter that is no number lies on no segment (the search would answer the last one).
  if (n == 0 || std::isnan(t)) {
    s = 0.0;
    return -1;
  }
  CheckReach();
  // The first segment whose running end lies strictly beyond t.
  const auto found = std::upper_bound(reach.begin(), reach.end(), t);
  // At the very end of the curve no running end lies beyond t, so the end point of the last
  // segment is the answer.
  if (found == reach.end()) {
    s = contour->GetSegment(n - 1)->GetTMax();
    return static_cast<int>(n) - 1;
  }
  const size_t i = static_cast<size_t>(found - reach.begin());
  // With reach = 2, 5, 10, t = 5 finds index 2 and s at that segment's start: a joint belongs to
  // the segment that follows it. t = 4 finds index 1, two units past its start.
  s = contour->GetSegment(i)->GetTMin() + (t - (i == 0 ? 0.0 : reach[i - 1]));
  return static_cast<int>(i);
}

// A closed contour of n segments has n corners, the starts of its segments. An open one has n + 1,
// the last being the end of the last segment. An index out of range is folded back, and an empty
// contour leaves p as it was.
void MbContourOnSurface::FindCorner(int k, MbCartPoint& p) const {
  const int n = GetSegmentsCount();
  if (n == 0) return;
  // Whole turns by arithmetic: a loop of k += n would run 2^31 / n times for INT_MIN.
  if (k < 0) {
    // The remainder takes the sign of the dividend: for n = 4, k = -5 gives -1, and adding n makes
    // it 3.
    k %= n;
    if (k < 0) k += n;
  }
  if (contour->IsClosed()) {
    const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(k % n));
    c->_PointOn(c->GetTMin(), p);
    return;
  }
  // Folds into 1..n, so the end corner n stays reachable: for n = 4, k = 5 becomes 1 and k = 8
  // becomes 4.
  if (k > n) k = (k - 1) % n + 1;
  if (k == n) {
    const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(n - 1));
    c->_PointOn(c->GetTMax(), p);
  } else {
    const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(k));
    c->_PointOn(c->GetTMin(), p);
  }
}

void MbContourOnSurface::FindCorner(int k, MbCartPoint3D& p) const {
  // Without segments the plane overload would leave uv unset, and the surface would be evaluated
  // at a meaningless place.
  if (GetSegmentsCount() == 0) return;
  MbCartPoint uv;
  FindCorner(k, uv);
  surface->_PointOn(uv.x, uv.y, p);
}

void MbContourOnSurface::AddSegment(MbCurve2D& c) {
  // The segments of a contour are appended one by one instead of nesting the contour as a single
  // segment.
  if (c.IsA() == mt_Contour)
    contour->SegmentsAdd(static_cast<const MbContour&>(c));
  else
    contour->SegmentsAdd(c);
  CalculateParamLength();
}

// Appends the part of c between t1 and t2, run in the direction of sense. When no piece can be
// made the contour and its caches stay as they are.
void MbContourOnSurface::AddSegment(MbCurve2D& c, double t1, double t2, int sense) {
  MbCurve2D* piece = CreateCurveSegment(c, t1, t2, sense);
  if (piece == nullptr) return;
  if (piece->IsA() == mt_Contour) {
    MbContour* pc = static_cast<MbContour*>(piece);
    contour->SegmentsAdd(*pc);
    // The segments now belong to this contour too, so the temporary holder lets go of them before
    // it is deleted.
    pc->DetachSegments();
    delete pc;
  } else {
    contour->AddSegment(piece);
  }
  CalculateParamLength();
}

void MbContourOnSurface::AddSegment(MbSurfaceCurve& c) {
  MbCurve2D* d = c.GetCurve().Duplicate();
  AddSegment(*d);
  // A zero count shows that the contour took no hold of the duplicate itself, as when the segments
  // were taken out of it, so it has to be deleted here.
  if (d->GetUseCount() == 0) delete d;
}

void MbContourOnSurface::AddSegment(MbSurfaceCurve& c, double t1, double t2, int sense) {
  AddSegment(c.SetCurve(), t1, t2, sense);
}

void MbContourOnSurface::NormalizeOrientation() {
  ::NormalizeOrientation(*contour);
  // Turning the contour round flips the sign of its area, which DistanceToBorder relies on to tell
  // inside from outside.
  area = 0.0;
}

void MbContourOnSurface::ChangeContour(MbContour& c) {
  if (&c == contour) return;
  // The new contour is held before the old one is released, in case the old one is what keeps it
  // alive.
  c.AddRef();
  contour->Release();
  contour = &c;
  reach.clear();
  CalculateParamLength();
}

// Evaluates the surface's normal at the curve's point, not a normal of the curve. n keeps its
// value when t lies on no segment.
void MbContourOnSurface::SurfaceNormal(double t, MbVector3D& n) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return;
  MbCartPoint uv;
  contour->GetSegment(static_cast<size_t>(i))->PointOn(s, uv);
  surface->_Normal(uv.x, uv.y, n);
}

void MbContourOnSurface::GetSurfacePar(double& t, double& u, double& v) const {
  MbCartPoint uv(u, v);
  // The caller's u and v survive unchanged when there is nothing to evaluate.
  if (contour->GetSegmentsCount() == 0) return;
  contour->PointOn(t, uv);
  u = uv.x;
  v = uv.y;
}

// ---- queries in the parameter plane --------------------------------------------------------

namespace {

// The unit left normal of the curve at t: the unit tangent turned by +90°; zero where the curve
// does not move.
MbVector LeftNormal(const MbCurve2D& c, double t) {
  MbVector d;
  c.FirstDer(t, d);
  const double l = std::hypot(d.x, d.y);
  // The negated comparison also catches a NaN length, which a plain l <= 0 would let through.
  if (!(l > 0.0) || !std::isfinite(l)) return MbVector(0.0, 0.0);
  return MbVector(-d.y / l, d.x / l);
}

// The normal at a joint of seg (at parameter t) and its neighbour nb (at t2): the mean of the two
// sides' normals, taken a little away from the joint and farther while the two sides face each
// other across a cusp. sense = +1 when the joint is seg's end, −1 when it is seg's start. turn
// receives the cross product of the incoming side's normal with the outgoing one's (positive for
// a left turn).
MbVector JointNormal(const MbCurve2D& seg, double t, const MbCurve2D& nb, double t2, int sense,
                     double& turn) {
  // The normals at the joint itself: where they neither face each other across a cusp nor differ,
  // the tangent runs on through the joint (an arc split in pieces, arcs of two radii meeting
  // tangentially) and the joint is no corner. Normals taken away from such a joint differ by the
  // curve's own turning, which would read as a corner and give the concave side the wrong sign.
  {
    const MbVector nA = LeftNormal(seg, t), nB = LeftNormal(nb, t2);
    const double cross = nA.x * nB.y - nA.y * nB.x, dot = nA * nB;
    // For unit normals the cross product is the sine of the angle between them, so 0.005 is a bend
    // of about 0.29 degrees. The condition on the dot product keeps out cusps, where it is near
    // -1, and zero normals.
    if (std::fabs(cross) < 0.005 && dot >= 0.005) {
      turn = 0.0;
      const MbVector n = nA + nB;
      const double l = std::hypot(n.x, n.y);
      return l > 0.0 ? n / l : nA;
    }
  }
  // One hundredth of the shorter side keeps the samples close to the joint on both segments.
  const double h = 0.01 * std::min(seg.GetMetricLength(), nb.GetMetricLength());
  double a = t, b = t2;
  // The two sides are left in opposite directions: with sense = +1 seg is walked back from its end
  // and nb forward from its start. The distances in a and b then become the parameter steps da and
  // db.
  seg.DistanceAlong(a, h, -sense);
  nb.DistanceAlong(b, h, sense);
  const double da = seg.IsA() == mt_Polyline ? 1.0 : std::max(std::fabs(a - t), Math3D::paramNear);
  const double db = nb.IsA() == mt_Polyline ? 1.0 : std::max(std::fabs(b - t2), Math3D::paramNear);
  MbVector nA, nB;
  // At a cusp the normals are opposite, with cross product 0 and dot product -1, and tell nothing
  // about the turn. Each pass samples one step farther out until they differ usefully; after six
  // passes the last pair is used.
  for (int k = 0; k < 6; ++k) {
    t -= sense * da;
    t2 += sense * db;
    nA = LeftNormal(seg, t);
    nB = LeftNormal(nb, t2);
    if (std::fabs(nA.x * nB.y - nA.y * nB.x) >= 0.005 || nA * nB >= 0.005) break;
  }
  // With sense = -1 seg is the outgoing side and nb the incoming one. The factor swaps the order
  // of the product, so that a left turn is positive in both cases.
  turn = sense * (nA.x * nB.y - nA.y * nB.x);
  MbVector n = nA + nB;
  const double l = std::hypot(n.x, n.y);
  // Exactly opposite normals add up to zero and have no mean direction; seg's own normal stands
  // in.
  return l > 0.0 ? n / l : nA;
}

// Whether a ray from p, the direction dir turned by angle, crosses the contour an odd number of
// times ahead of p (inside); false when the whole line crosses it an odd number of times
// (undecided).
bool RayInside(const MbContour& contour, const MbCartPoint& p, MbDirection dir, double angle, double xEps,
               double yEps, bool& inside) {
  dir.Rotate(MbDirection(angle));
  MbLine line(p, dir);
  SArray<double> onContour(0, 8), onLine(0, 8);
  ContourCurveIntersection(contour, line, onContour, onLine, xEps, yEps, false);
  // A line crosses a closed contour an even number of times. An odd count means that a corner or a
  // touching point was counted once, so the parity says nothing.
  if (onLine.Count() % 2 != 0) return false;
  // Line parameters start at p, so negative ones lie behind it. Crossings at -3 and 2 leave one
  // ahead, which is odd: p is inside. The tolerance counts a crossing at p itself as ahead.
  unsigned ahead = 0;
  for (double t : onLine)
    if (t > -Math3D::paramEpsilon) ++ahead;
  inside = ahead % 2 != 0;
  return true;
}

} // namespace

// Appends the points where the contour crosses the line v = value (alongU) or u = value. Hits are
// gathered segment by segment, repeated and merely touching ones are dropped, and the array is
// ordered along the line. Entries already in pairs stay, but the final sort runs over them as
// well.
void MbContourOnSurface::Pairs(bool alongU, double value, SArray<MbCartPoint>& pairs) const {
  const double e = Math::LengthEps;
  // The line's own coordinate (v for the line v = const) is the across one.
  auto across = [alongU](const MbVector& d) { return alongU ? d.y : d.x; };
  // The box test is widened by e on both sides, so a contour that just touches the line at its
  // extreme is still examined.
  auto reaches = [&](const MbRect& r) {
    if (RectEmpty(r)) return false;
    return alongU ? r.bottom - e < value && value < r.top + e : r.left - e < value && value < r.right + e;
  };
  MbRect rect;
  contour->AddYourGabaritTo(rect);
  if (!reaches(rect)) return;
  const unsigned base = pairs.Count();
  const bool closed = IsClosed();
  const double tmin = GetTMin(), tmax = GetTMax();
  const double region = Math3D::paramRegion;
  auto derivative = [this](double t) {
    MbVector d;
    contour->FirstDer(t, d);
    return d;
  };
  std::vector<double> accepted;
  SArray<double> found(0, 4);
  double g = 0.0;
  const size_t n = contour->GetSegmentsCount();
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* c = contour->GetSegment(i);
    MbRect own;
    c->AddYourGabaritTo(own);
    if (reaches(own)) {
      found.Flush();
      if (alongU)
        c->IntersectHorizontal(value, found);
      else
        c->IntersectVertical(value, found);
      for (unsigned k = 0; k < found.Count(); ++k) {
        double s = found[k];
        // Converts the segment's own parameter into the curve's, so that hits on different
        // segments can be compared.
        double tc = g + s - c->GetTMin();
        // On a closed contour the end is the same point as the start. Renaming the hit lets the
        // comparison below recognise it when the start was found already.
        if (closed && k + 1 == found.Count() && std::fabs(tc - tmax) < region) tc = tmin;
        bool taken = false;
        // A crossing at a joint is found twice, as the end of one segment and the start of the
        // next, with the same curve parameter.
        for (double a : accepted) taken = taken || std::fabs(tc - a) < region;
        if (taken) continue;
        if (!accepted.empty()) {
          // The slopes of the across coordinate just before and just after the hit: equal signs
          // mean that the contour passes through the line, opposite signs that it returns to the
          // side it came from. The first accepted hit is not put to this test.
          const double dB = across(derivative(tc - region)), dA = across(derivative(tc + region));
          if (dB * dA < -region) continue; // the contour turns back: it touches the line
          // Both slopes vanish where the contour runs along the line instead of crossing it.
          if (std::fabs(dB) < Math3D::angleEpsilon && std::fabs(dA) < Math3D::angleEpsilon) continue;
        }
        // accepted and pairs grow together, so accepted[k] belongs to pairs[base + k]. The removal
        // of an end hit below depends on this.
        accepted.push_back(tc);
        MbCartPoint p;
        c->PointOn(s, p);
        // The coordinate fixed by the line is set to value exactly, without the rounding of the
        // intersection.
        pairs.Add(alongU ? MbCartPoint(p.x, value) : MbCartPoint(value, p.y));
      }
    }
    g += c->GetTMax() - c->GetTMin();
  }
  // The two ends of the contour on the line at one point: one of them goes when they touch.
  size_t first = accepted.size(), second = accepted.size();
  // An index equal to accepted.size() means that no hit lies at that end of the contour.
  for (size_t k = accepted.size(); k-- > 0;) {
    if (std::fabs(accepted[k] - tmin) < region) first = k;
    if (std::fabs(accepted[k] - tmax) < region) second = k;
  }
  if (first < accepted.size() && second < accepted.size() && first != second) {
    const MbCartPoint& a = pairs[base + first];
    const MbCartPoint& b = pairs[base + second];
    // The parameters differ by the whole length, so the earlier comparison could not match these
    // two hits; their positions along the line are compared instead.
    if (std::fabs(alongU ? a.x - b.x : a.y - b.y) < region) {
      const double dB = across(derivative(tmax - region)), dA = across(derivative(tmin + region));
      if (dB * dA < -region || (std::fabs(dB) < Math3D::angleEpsilon && std::fabs(dA) < Math3D::angleEpsilon))
        pairs.RemoveInd(static_cast<unsigned>(base + second));
    }
  }
  // A strict order on the coordinate, kept stable for equal ones.
  if (alongU)
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const MbCartPoint& a, const MbCartPoint& b) { return a.x < b.x; });
  else
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const MbCartPoint& a, const MbCartPoint& b) { return a.y < b.y; });
}

// Crossings with the line v = const, ordered by u.
void MbContourOnSurface::GetUPairs(double v, SArray<MbCartPoint>& pairs) const { Pairs(true, v, pairs); }

// Crossings with the line u = const, ordered by v.
void MbContourOnSurface::GetVPairs(double u, SArray<MbCartPoint>& pairs) const { Pairs(false, u, pairs); }

// Signed area in the (u, v) plane, positive for a counterclockwise contour; an open contour has
// none. It is calculated at first use, with zero standing for not yet known, so a contour whose
// area is practically zero is measured again at each call.
double MbContourOnSurface::Area() const {
  if (!IsClosed()) return 0.0;
  if (std::fabs(area) < Math3D::paramEpsilon) area = AreaSign(*contour, Math3D::deviateSag, true);
  return area;
}

// Returns 1 for inside, 0 for on the border and -1 for outside. The contour's box settles far
// points cheaply before the exact distance is taken.
int MbContourOnSurface::PointClassification(const MbCartPoint& p) const {
  MbRect r;
  contour->AddYourGabaritTo(r);
  const double acc = Math3D::paramAccuracy;
  // The comparison is negated so that a point with a NaN coordinate counts as outside.
  if (!(p.x >= r.left - acc && p.x <= r.right + acc && p.y >= r.bottom - acc && p.y <= r.top + acc))
    return -1;
  const double d = DistanceToBorder(p);
  const double tol = std::max(surface->GetURegion(), surface->GetVRegion());
  if (std::fabs(d) < tol) return 0;
  return d >= 0.0 ? 1 : -1;
}

// Signed distance in the (u, v) plane: positive inside, negative outside, 0 within eps0 of the
// border. The nearest segment decides. On a counterclockwise unit square p = (0.5, 0.1) has its
// foot at (0.5, 0), where the left normal (0, 1) agrees with the direction to p, so the result is
// +0.1.
double MbContourOnSurface::DistanceToBorder(const MbCartPoint& p) const {
  const double eps0 = std::max(surface->GetURegion(), surface->GetVRegion());
  const double xEps = surface->GetUEpsilon(), yEps = surface->GetVEpsilon();
  const bool closed = IsClosed();
  double epsBest = eps0, best = 1e300, side = 0.0;
  const size_t n = contour->GetSegmentsCount();
  CheckReach();
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* c = contour->GetSegment(i);
    // A segment this short has no dependable direction; its neighbours cover the place.
    if (c->GetMetricLength() < Math3D::paramRegion) continue;
    // The segment lies in its rectangle: one whose rectangle is farther than best (with a margin
    // for the rectangle's own accuracy) would be passed over below anyway.
    const MbRect& r = rects[i];
    // Distance from p to the rectangle along each axis, zero while p lies within its extent.
    const double rx = std::max({r.left - p.x, p.x - r.right, 0.0}),
                 ry = std::max({r.bottom - p.y, p.y - r.top, 0.0});
    if (std::hypot(rx, ry) - 2.0 * eps0 > best) continue;
    double t = c->PointProjection(p);
    MbCartPoint q;
    c->PointOn(t, q);
    const double d = std::hypot(p.x - q.x, p.y - q.y);
    if (d < eps0) return 0.0;
    if (d - eps0 > best) continue;
    const double de = GetDistanceEpsilon(*c, t);
    // The side's normal at the foot point; at a joint the mean of both sides'.
    MbVector nrm;
    double turn = 0.0;
    // The foot is the segment's end, so the following segment shares in the normal, with
    // wrap-around from last to first. One neighbour too short to have a direction is passed over.
    if (std::fabs(t - c->GetTMax()) < eps0) {
      size_t j = (i + 1) % n;
      if (contour->GetSegment(j)->GetMetricLength() < Math3D::paramRegion) j = (i + 2) % n;
      const MbCurve2D* nb = contour->GetSegment(j);
      nrm = JointNormal(*c, t, *nb, nb->GetTMin(), 1, turn);
    } else if (std::fabs(t - c->GetTMin()) < eps0) {
      // n is added before subtracting because the indices are unsigned: for n = 4 and i = 0 the
      // previous segment is 3 and the one before it (0 + 8 - 2) % 4 = 2.
      size_t j = (i + n - 1) % n;
      if (contour->GetSegment(j)->GetMetricLength() < Math3D::paramRegion) j = (i + 2 * n - 2) % n;
      const MbCurve2D* nb = contour->GetSegment(j);
      nrm = JointNormal(*c, t, *nb, nb->GetTMax(), -1, turn);
    } else {
      nrm = LeftNormal(*c, t);
    }
    MbVector w(p.x - q.x, p.y - q.y);
    const double wl = std::hypot(w.x, w.y);
    if (wl > 0.0) w = w / wl;
    // The cosine between the direction from foot to p and the left normal: positive when p lies to
    // the left of the contour. At a corner the turn fixes the sign below, and the floor of 0.0001
    // keeps that sign from vanishing when the cosine is near zero.
    double s = w * nrm;
    // A point whose nearest point is a corner lies in the corner's normal cone: outside at a left
    // turn, inside at a right one. The mean normal says the same wherever it is well defined, but
    // at a cusp, taken away from the corner, it can tilt across w: the turn decides the side.
    if (std::fabs(turn) >= 0.005)
      s = turn > 0.0 ? -std::max(std::fabs(s), 0.0001) : std::max(std::fabs(s), 0.0001);
    bool settled = false;
    if (std::fabs(d - best) < std::max(epsBest, de) && std::fabs(std::fabs(s) - std::fabs(side)) < 0.0001 &&
        s * side < 0.0 && closed) {
      // Two sides as near and facing opposite ways: rays a little to either side of the foot
      // point tell whether p lies inside.
      const MbDirection dir(p, q);
      bool in1 = false, in2 = false;
      // Both rays must be decided and must agree. Otherwise settled stays false and the ordinary
      // comparison below chooses between the two sides.
      if (RayInside(*contour, p, dir, 0.1, xEps, yEps, in1) &&
          RayInside(*contour, p, dir, -0.1, xEps, yEps, in2) && in1 == in2) {
        best = std::min(d, best);
        side = in1 ? std::fabs(std::min(s, side)) : -std::fabs(std::max(s, side));
        epsBest = std::max(de, epsBest);
        settled = true;
      }
    }
    // A clearly nearer segment wins. Among equally near ones the larger cosine does, because there
    // p is seen more squarely and the sign is more dependable.
    if (!settled && (d + eps0 < best || (std::fabs(d - best) < eps0 && std::fabs(side) < std::fabs(s)))) {
      best = d;
      side = s;
      epsBest = de;
    }
  }
  if (closed) {
    // Left of the contour is the inside only when it runs counterclockwise; a negative area
    // reverses the sign.
    if (Area() < 0.0) side = -side;
  } else {
    // An open contour has no inside, so its distance comes out non-negative.
    side = 0.0;
  }
  return side >= 0.0 ? best : -best;
}

// Returns 1 when other lies inside this contour, -1 when outside, and 0 when they cross or every
// sampled point is on the border. With crossings false the first sample off the border speaks for
// the whole of other, which holds only if the caller knows that they do not cross.
int MbContourOnSurface::ContourClassification(MbContourOnSurface& other, bool crossings) const {
  if (crossings) {
    SArray<double> params1(0, 4), params2(0, 4);
    if (ContourOnSurfaceIntersection(other, params1, params2) > 0) return 0;
  }
  // Each segment is sampled at two places either side of its middle: on the range 0..1 at about
  // 0.456 and 0.544. Joints, where contours are likely to meet, are thereby avoided.
  const double k = 0.543656365691809;
  const size_t n = other.contour->GetSegmentsCount();
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* c = other.contour->GetSegment(i);
    const double a = c->GetTMin(), b = c->GetTMax();
    for (double t : {a * k + b * (1.0 - k), a * (1.0 - k) + b * k}) {
      MbCartPoint p;
      c->PointOn(t, p);
      const int answer = PointClassification(p);
      if (answer != 0) return answer;
    }
  }
  return n == 0 ? -1 : 0;
}

// params1 receives the parameters on this contour, params2 those on the curve. The curve must be
// given in the parameter plane of this surface, whose epsilons serve as tolerances.
int MbContourOnSurface::SegmentIntersection(MbCurve2D& curve, SArray<double>& params1,
                                            SArray<double>& params2) const {
  ContourCurveIntersection(*contour, curve, params1, params2, surface->GetUEpsilon(), surface->GetVEpsilon(),
                           false);
  return static_cast<int>(params1.Count());
}

int MbContourOnSurface::SurfaceCurveIntersection(MbSurfaceCurve& curve, SArray<double>& params1,
                                                 SArray<double>& params2) const {
  return SegmentIntersection(curve.SetCurve(), params1, params2);
}

int MbContourOnSurface::ContourOnSurfaceIntersection(MbContourOnSurface& other, SArray<double>& params1,
                                                     SArray<double>& params2) const {
  // The two plane contours are intersected directly. The surface of other is not consulted, so
  // both must be laid out in the same parameters.
  ContourContourIntersection(*contour, *other.contour, params1, params2, surface->GetUEpsilon(),
                             surface->GetVEpsilon(), false);
  return static_cast<int>(params1.Count());
}

// Turns the contour into points in the parameter plane and returns the sum of their cross
// products, twice the signed area for a closed contour (2 for a counterclockwise unit square).
// With a positive mode sag is handed to DeviationStep as an angle.
double MbContourOnSurface::CreatePoly(double sag, int mode, SArray<MbCartPoint>& poly) const {
  if (contour->GetSegmentsCount() == 0) return 0.0;
  const double tmin = GetTMin(), tmax = GetTMax();
  double sum = 0.0;
  MbCartPoint c;
  double t0 = tmin;
  contour->PointOn(t0, c);
  detail::WalkRule rule;
  rule.endEps = Math3D::paramEpsilon;
  // A step that does not move (a contour that has shrunk to a point) ends the walk at tmax.
  detail::Walk(
      tmin, tmax, rule, [&](double t) { return mode > 0 ? DeviationStep(t, sag) : Step(t, sag); },
      [&](double, double b) {
        // Each step adds the point it starts from. The end point of the walk is therefore not in
        // poly; on a closed contour it repeats the first.
        poly.Add(c);
        const MbCartPoint o = c;
        double tb = b;
        contour->PointOn(tb, c);
        sum += o.x * c.y - o.y * c.x;
      });
  return sum;
}

// ---- caches --------------------------------------------------------------------------------

void MbContourOnSurface::CalculateParamLength() const {
  // The box is gathered afresh from the segments, since the one stored in the contour may be out
  // of date after a change.
  MbRect box;
  for (size_t i = 0, n = contour->GetSegmentsCount(); i < n; ++i)
    contour->GetSegment(i)->AddYourGabaritTo(box);
  SetParamLength(box);
}

// Brings everything derived from the segments into line with them: parameter length, box, closed
// flag and the emptied caches. ReadRecord calls it directly because it has the box already.
void MbContourOnSurface::SetParamLength(const MbRect& box) const {
  area = 0.0;
  const size_t n = contour->GetSegmentsCount();
  double g = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* c = contour->GetSegment(i);
    g += c->GetTMax() - c->GetTMin();
  }
  // The segment search's caches are built at their first use (CheckReach).
  reach.clear();
  rects.clear();
  contour->SetParamLength(g);
  contour->SetMetricLength(-1.0);
  contour->SetRect(box);
  MbRect r;
  contour->AddYourGabaritTo(r);
  // A plane is made to take in the contour's box by its two opposite corners; other surfaces keep
  // their limits.
  if (!RectEmpty(r) && surface->IsA() == gt_Plane) {
    surface->IncludePoint(r.left, r.bottom);
    surface->IncludePoint(r.right, r.top);
  }
  bool closed = false;
  if (n > 0) {
    const MbCurve2D* last = contour->GetSegment(n - 1);
    const MbCurve2D* first = contour->GetSegment(0);
    double te = last->GetTMax(), ts = first->GetTMin();
    MbCartPoint pe, ps;
    last->PointOn(te, pe);
    first->PointOn(ts, ps);
    // The gap allowed is 0.0005 of the box's size, with a size below 1 counted as 1: a width of 40
    // allows 0.02, a width of 0.1 allows 0.0005.
    const double tolU = std::max(r.right - r.left, 1.0) * 0.005 * 0.1;
    const double tolV = std::max(r.top - r.bottom, 1.0) * 0.005 * 0.1;
    // Ends are compared in (u, v), not in space. A contour that runs once round a periodic surface
    // stays open here although its space ends meet.
    closed = !(std::fabs(pe.x - ps.x) > tolU || std::fabs(pe.y - ps.y) > tolV);
  }
  contour->SetClosed(closed);
}

void MbContourOnSurface::CalculateUVLimits(MbRect& r) {
  MbRect c;
  contour->AddYourGabaritTo(c);
  // A contour without segments leaves r untouched.
  if (RectEmpty(c)) return;
  r.Include(c.left, c.bottom);
  r.Include(c.right, c.top);
  if (surface->IsA() == gt_Plane) {
    surface->IncludePoint(c.left, c.bottom);
    surface->IncludePoint(c.right, c.top);
  }
}

// ---- carriers ------------------------------------------------------------------------------

bool MbContourOnSurface::ChangeSurface(MbSurface& s) {
  // Surfaces are compared by what GetSurface() returns, so another wrapper of the carrier already
  // held changes nothing and gives false.
  MbSurface* next = const_cast<MbSurface*>(&s.GetSurface());
  if (next == surface) return false;
  ++next->useCount; // before the release: next may be held only through the old carrier
  surface->Release();
  surface = next;
  // A plane that has just become the carrier still has to take in the contour's box.
  CalculateParamLength();
  return true;
}

void MbContourOnSurface::ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier) {
  if (!oldCarrier.IsASurface() || !newCarrier.IsASurface()) return;
  const MbSurface& o = static_cast<const MbSurface&>(oldCarrier);
  // The request may concern a carrier that this curve does not use; it is then ignored.
  if (&o.GetSurface() != surface) return;
  ChangeSurface(static_cast<MbSurface&>(newCarrier));
}

bool MbContourOnSurface::ChangeCarrierBorne(MbSurface& oldSurface, MbSurface& replacement, MbMatrix& m) {
  // The contour is transformed only after the surface has really been exchanged. Applying m while
  // the old carrier stays would shift the curve on it.
  if (&oldSurface.GetSurface() != surface || !ChangeSurface(replacement)) return false;
  contour->Transform(m);
  CalculateParamLength();
  return true;
}

// ---- GeometricItem -------------------------------------------------------------------------

int MbContourOnSurface::IsA() const { return gt_ContourOnSurface; }

// The duplicate shares the surface with this curve; CurveDuplicate copies the surface too.
MbContourOnSurface* MbContourOnSurface::Duplicate() const { return new MbContourOnSurface(*this); }

// Since the copy does not share this curve's surface, the use-count rule in Transform, Move and
// Rotate need not hold it back on account of this curve.
MbCurve3D* MbContourOnSurface::CurveDuplicate() const {
  MbSurface* s = surface->Duplicate();
  ++s->useCount; // held across the constructor, which holds the GetSurface() of the copy
  MbContourOnSurface* c = new MbContourOnSurface(*s, *contour, false);
  s->Release();
  return c;
}

bool MbContourOnSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbContourOnSurface* o = dynamic_cast<const MbContourOnSurface*>(&other);
  return o != nullptr && surface->IsSame(*o->surface) && contour->IsSame(*o->contour);
}

bool MbContourOnSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbContourOnSurface* o = dynamic_cast<const MbContourOnSurface*>(&other);
  return o != nullptr && ::IsEqual(contour, o->contour) && surface->IsEqual(*o->surface);
}

bool MbContourOnSurface::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  ::SetEqual(contour, static_cast<const MbContourOnSurface&>(other).contour);
  area = 0.0;
  // Emptying reach is enough: CheckReach rebuilds both caches as soon as either size disagrees
  // with the number of segments.
  reach.clear();
  return true;
}

// The contour lies in surface parameters, so moving the surface moves the curve. A surface held
// elsewhere as well is left alone, because its other holders would move too; the call then does
// nothing. Move and Rotate keep the same rule.
void MbContourOnSurface::Transform(const MbMatrix3D& m) {
  if (surface->GetUseCount() < 2) surface->Transform(m);
}

void MbContourOnSurface::Move(const MbVector3D& v) {
  if (surface->GetUseCount() < 2) surface->Move(v);
}

void MbContourOnSurface::Rotate(const MbAxis3D& axis, double angle) {
  if (surface->GetUseCount() < 2) surface->Rotate(axis, angle);
}

bool MbContourOnSurface::Scale(double sx, double sy, double sz, double& factor) {
  if (surface->GetUseCount() > 1) return false;
  double su = 1.0, sv = 1.0;
  // The surface reports in su and sv how its parameters were stretched, and the contour is scaled
  // by the same factors to stay at the same place on it.
  if (!surface->Scale(sx, sy, sz, su, sv)) return false;
  const bool result = contour->Scale(su, sv, factor);
  CalculateParamLength();
  return result;
}

void MbContourOnSurface::Refresh() { CalculateParamLength(); }

void MbContourOnSurface::Inverse() {
  // Reversal changes the order of the segments, so running ends and boxes kept from before would
  // belong to the wrong ones.
  contour->Inverse();
  CalculateParamLength();
}

double MbContourOnSurface::GetTMin() const { return contour->GetTMin(); }

double MbContourOnSurface::GetTMax() const { return contour->GetTMax(); }

bool MbContourOnSurface::IsClosed() const { return contour->IsClosed(); }

// ---- evaluation ----------------------------------------------------------------------------

void MbContourOnSurface::Chain1(const MbCartPoint& uv, const MbVector& d1, MbVector3D& d) const {
  MbVector3D su, sv;
  surface->_DeriveU(uv.x, uv.y, su);
  surface->_DeriveV(uv.x, uv.y, sv);
  // Chain rule for S(u(t), v(t)): the surface's partial derivatives weighted by the speed of (u,
  // v).
  d = su * d1.x + sv * d1.y;
}

void MbContourOnSurface::Chain2(const MbCartPoint& uv, const MbVector& d1, const MbVector& d2,
                                MbVector3D& d) const {
  MbVector3D su, sv, suu, suv, svv;
  surface->_DeriveU(uv.x, uv.y, su);
  surface->_DeriveV(uv.x, uv.y, sv);
  surface->_DeriveUU(uv.x, uv.y, suu);
  surface->_DeriveUV(uv.x, uv.y, suv);
  surface->_DeriveVV(uv.x, uv.y, svv);
  const double a = d1.x, b = d1.y;
  // The terms with d2 come from the bending of the plane curve, the others from the surface. A
  // straight segment along u with speed 1 has a = 1, b = 0 and d2 = 0, which leaves suu alone.
  d = su * d2.x + sv * d2.y + suu * (a * a) + suv * (2.0 * a * b) + svv * (b * b);
}

void MbContourOnSurface::Chain3(const MbCartPoint& uv, const MbVector& d1, const MbVector& d2,
                                const MbVector& d3, MbVector3D& d) const {
  MbVector3D su, sv, suu, suv, svv, suuu, suuv, suvv, svvv;
  surface->_DeriveU(uv.x, uv.y, su);
  surface->_DeriveV(uv.x, uv.y, sv);
  surface->_DeriveUU(uv.x, uv.y, suu);
  surface->_DeriveUV(uv.x, uv.y, suv);
  surface->_DeriveVV(uv.x, uv.y, svv);
  surface->_DeriveUUU(uv.x, uv.y, suuu);
  surface->_DeriveUUV(uv.x, uv.y, suuv);
  surface->_DeriveUVV(uv.x, uv.y, suvv);
  surface->_DeriveVVV(uv.x, uv.y, svvv);
  const double a = d1.x, b = d1.y;
  // The factors 1, 3, 3, 1 are those of (a + b) cubed, as the mixed derivatives arise in three
  // orders each. The next statement adds the products of first and second derivatives of the plane
  // curve.
  d = su * d3.x + sv * d3.y + suuu * (a * a * a) + suuv * (3.0 * a * a * b) + suvv * (3.0 * a * b * b) +
      svvv * (b * b * b);
  d += suu * (3.0 * a * d2.x) + suv * (3.0 * (a * d2.y + d2.x * b)) + svv * (3.0 * b * d2.y);
}

// t is brought into range in place by FindSegment. An empty contour or a NaN leaves p unchanged;
// the derivative methods below behave alike.
void MbContourOnSurface::PointOn(double& t, MbCartPoint3D& p) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return;
  MbCartPoint uv;
  contour->GetSegment(static_cast<size_t>(i))->PointOn(s, uv);
  surface->_PointOn(uv.x, uv.y, p);
}

void MbContourOnSurface::FirstDer(double& t, MbVector3D& d) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  // At a joint the derivative is that of the segment that begins there, following FindSegment.
  if (i < 0) return;
  const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(i));
  MbCartPoint uv;
  MbVector d1;
  c->PointOn(s, uv);
  c->FirstDer(s, d1);
  Chain1(uv, d1, d);
}

void MbContourOnSurface::SecondDer(double& t, MbVector3D& d) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return;
  const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(i));
  MbCartPoint uv;
  MbVector d1, d2;
  c->PointOn(s, uv);
  c->FirstDer(s, d1);
  c->SecondDer(s, d2);
  Chain2(uv, d1, d2, d);
}

void MbContourOnSurface::ThirdDer(double& t, MbVector3D& d) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return;
  const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(i));
  MbCartPoint uv;
  MbVector d1, d2, d3;
  c->PointOn(s, uv);
  c->FirstDer(s, d1);
  c->SecondDer(s, d2);
  c->ThirdDer(s, d3);
  Chain3(uv, d1, d2, d3, d);
}

// Unlike PointOn this passes t on to the contour's own _PointOn without correcting it; the other
// methods with a leading underscore do the same.
void MbContourOnSurface::_PointOn(double t, MbCartPoint3D& p) const {
  if (contour->GetSegmentsCount() == 0) return;
  MbCartPoint uv;
  contour->_PointOn(t, uv);
  surface->_PointOn(uv.x, uv.y, p);
}

void MbContourOnSurface::_FirstDer(double t, MbVector3D& d) const {
  if (contour->GetSegmentsCount() == 0) return;
  MbCartPoint uv;
  MbVector d1;
  contour->_PointOn(t, uv);
  contour->_FirstDer(t, d1);
  Chain1(uv, d1, d);
}

void MbContourOnSurface::_SecondDer(double t, MbVector3D& d) const {
  if (contour->GetSegmentsCount() == 0) return;
  MbCartPoint uv;
  MbVector d1, d2;
  contour->_PointOn(t, uv);
  contour->_FirstDer(t, d1);
  contour->_SecondDer(t, d2);
  Chain2(uv, d1, d2, d);
}

void MbContourOnSurface::_ThirdDer(double t, MbVector3D& d) const {
  if (contour->GetSegmentsCount() == 0) return;
  MbCartPoint uv;
  MbVector d1, d2, d3;
  contour->_PointOn(t, uv);
  contour->_FirstDer(t, d1);
  contour->_SecondDer(t, d2);
  contour->_ThirdDer(t, d3);
  Chain3(uv, d1, d2, d3, d);
}

// ---- steps ---------------------------------------------------------------------------------

const MbCurve2D* MbContourOnSurface::StepSegment(double t, double& s) const {
  int i = FindSegment(t, s);
  if (i < 0) return nullptr;
  const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(i));
  const double a = c->GetTMin(), b = c->GetTMax();
  // Within the last small fraction of a segment the next one is used from its start. Otherwise the
  // step would be measured on a remainder of almost nothing. The last segment has no successor and
  // is kept.
  if (s > b - (b - a) * Math3D::paramDeltaMin && i + 1 < GetSegmentsCount()) {
    c = contour->GetSegment(static_cast<size_t>(i + 1));
    s = c->GetTMin();
  }
  return c;
}

// Gives the parameter step from t that keeps within sag, as the smallest of what the plane
// segment, the surface and the segment's own span allow.
double MbContourOnSurface::Step(double t, double sag) const {
  double s = 0.0;
  const MbCurve2D* c = StepSegment(t, s);
  if (c == nullptr) return (GetTMax() - GetTMin()) * Math3D::paramDeltaMin;
  const double a = c->GetTMin(), b = c->GetTMax();
  const double span = b - a;
  MbVector duv;
  c->FirstDer(s, duv);
  const double L = std::hypot(duv.x, duv.y);
  // duv becomes a unit direction in (u, v), while L keeps the speed that converts between plane
  // length and parameter.
  if (L != 0.0) duv = duv / L;
  MbRect r;
  contour->AddYourGabaritTo(r);
  double step;
  if (detail::PointSurface(*surface)) {
    // One place: nothing of the surface bounds the step, the segment's own does.
    step = std::min(::Step(*c, s, sag), span);
  } else if (L > Math3D::lengthEpsilon) {
    double D;
    if (surface->IsPlanar()) {
      // A flat surface adds no curvature of its own, so just the size of the contour bounds the
      // step.
      D = r.GetDiagonal();
    } else {
      MbCartPoint uv;
      c->PointOn(s, uv);
      const double su = surface->StepU(uv.x, uv.y, sag), sv = surface->StepV(uv.x, uv.y, sag);
      // The surface's steps in u and v weighted by the direction of travel: steps 4 and 3 give 4
      // along u, and about 3.39 in the direction (0.6, 0.8).
      D = std::sqrt((su * duv.x) * (su * duv.x) + (sv * duv.y) * (sv * duv.y));
    }
    // sag is a length in space, the segment is measured in parameters. The smaller of the two
    // conversion factors gives the stricter tolerance.
    const double sag2 = sag * std::min(surface->GetUParamToUnit(), surface->GetVParamToUnit());
    step = ::Step(*c, s, sag2);
    // step * L is the distance covered in the plane: with D = 2 and L = 4 the step is held to 0.5.
    if (step * L > D) step = D / L;
    if (step > span) step = span;
  } else {
    // The segment hardly moves here and gives no direction, so a fifth of the contour's diagonal
    // is used.
    step = std::min(0.2 * r.GetDiagonal(), span);
  }
  // A step must not jump over a joint. With b = 1, s = 0.9 and step = 0.3 it becomes 0.1 plus a
  // tiny excess, which carries the next call into the following segment.
  if (s + step > b && s < b - Math3D::paramNear) step = b - s + Math3D::paramEpsilon;
  return step;
}

double MbContourOnSurface::DeviationStep(double t, double angle) const {
  double s = 0.0;
  int i = FindSegment(t, s);
  if (i < 0) return (GetTMax() - GetTMin()) * Math3D::paramDeltaMin;
  const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(i));
  double a = c->GetTMin(), b = c->GetTMax();
  if (s >= b - Math3D::paramNear && i + 1 < GetSegmentsCount()) {
    c = contour->GetSegment(static_cast<size_t>(++i));
    a = c->GetTMin();
    b = c->GetTMax();
    s = a;
    // t has to move with s, because the base class's fallback below works with the curve
    // parameter.
    t = Offset(i);
  }
  MbVector duv;
  c->FirstDer(s, duv);
  const double L = std::hypot(duv.x, duv.y);
  if (L != 0.0) duv = duv / L;
  double step;
  if (detail::PointSurface(*surface)) {
    step = c->DeviationStep(s, angle);
  } else if (L > Math3D::paramRegion) {
    step = c->DeviationStep(s, angle);
    MbCartPoint uv;
    c->PointOn(s, uv);
    const double du = surface->DeviationStepU(uv.x, uv.y, angle);
    const double dv = surface->DeviationStepV(uv.x, uv.y, angle);
    // The surface's bound is a length in the (u, v) plane, and division by L turns it into a
    // parameter step: du = 0.3 along u with L = 2 gives 2 * 0.3 / 2 = 0.3.
    const double limit = 2.0 * std::sqrt((du * duv.x) * (du * duv.x) + (dv * duv.y) * (dv * duv.y)) / L;
    step = std::min(step, limit);
  } else {
    // The call is qualified so that the base implementation runs; a virtual call would come back
    // here without end.
    step = MbCurve3D::DeviationStep(t, angle);
  }
  // Short of the end the step stops just past the joint. At the end itself nothing remains, and
  // the whole span is returned instead of a step near zero.
  if (s + step > b) step = s < b - Math3D::paramNear ? b - s + Math3D::paramEpsilon : b - a;
  return step;
}

// ---- conversions ---------------------------------------------------------------------------

bool MbContourOnSurface::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  // The first segment converted goes into nurbs directly; later ones go through a scratch curve
  // and are joined to it.
  bool written = false;
  const size_t n = contour->GetSegmentsCount();
  for (size_t i = 0; i < n; ++i) {
    const MbCurve2D* c = contour->GetSegment(i);
    if (c == nullptr) continue;
    MbSurfaceCurve sc(*surface, *c, true);
    if (!written) {
      written = sc.Nurbs(nurbs, approx);
    } else {
      MbNurbs3D scratch;
      if (sc.Nurbs(scratch, approx)) nurbs.AddCurve(scratch, true);
    }
  }
  // Joining leaves a parameter range of its own, so the result is given this curve's range.
  if (written) nurbs.SetLimitParam(GetTMin(), GetTMax());
  return written;
}

bool MbContourOnSurface::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  if (contour->GetSegmentsCount() == 0) return false;
  // For a sense that is not positive the ends are exchanged: the piece is built forwards and
  // turned round at the end.
  double a = sense > 0 ? t1 : t2, b = sense > 0 ? t2 : t1;
  MbCartPoint range(a, b);
  bool whole = true, wraps = false;
  if (!CheckTrimmedRgn(GetTMin(), GetTMax(), IsClosed(), range, whole, wraps)) return false;
  a = range.x;
  b = range.y;
  double s1 = 0.0, s2 = 0.0;
  const int i1 = FindSegment(a, s1), i2 = FindSegment(b, s2);
  if (i1 < 0 || i2 < 0) return false;
  bool written = false;
  if (!wraps && i1 == i2) {
    MbSurfaceCurve sc(*surface, *contour->GetSegment(static_cast<size_t>(i1)), true);
    written = sc.Nurbs(nurbs, s1, s2, 1, approx);
  } else {
    std::vector<int> order;
    const int n = GetSegmentsCount();
    // A piece that passes the closing point takes the tail of the contour, then its beginning. For
    // n = 4, i1 = 3 and i2 = 1 the order is 3, 0, 1. With i1 = i2 = 1 it is 1, 2, 3, 0, 1, the
    // same segment serving for both ends.
    if (wraps) {
      for (int k = i1; k < n; ++k) order.push_back(k);
      for (int k = 0; k < i2; ++k) order.push_back(k);
    } else {
      for (int k = i1; k < i2; ++k) order.push_back(k);
    }
    order.push_back(i2);
    for (size_t j = 0; j < order.size(); ++j) {
      const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(order[j]));
      if (c == nullptr) continue;
      double from = c->GetTMin(), to = c->GetTMax();
      // Just the first and the last piece are cut, at s1 and s2; those between are taken whole.
      if (j == 0) from = s1;
      if (j + 1 == order.size()) to = s2;
      MbSurfaceCurve sc(*surface, *c, true);
      if (!written) {
        written = sc.Nurbs(nurbs, from, to, 1, approx);
      } else {
        MbNurbs3D scratch;
        if (sc.Nurbs(scratch, from, to, 1, approx)) nurbs.AddCurve(scratch, true);
      }
    }
  }
  if (written) {
    nurbs.SetLimitParam(a, a + (nurbs.GetTMax() - nurbs.GetTMin()));
    // Inversion comes last, after the joined curve has received its parameter range.
    if (sense <= 0) nurbs.Inverse();
  }
  return written;
}

MbCurve3D* MbContourOnSurface::Trimmed(double t1, double t2, int sense) const {
  MbCurve2D* p = CreateCurveSegment(*contour, t1, t2, sense);
  // When the plane contour cannot be cut, the base class makes the trimmed curve by its general
  // method.
  if (p == nullptr) return MbCurve3D::Trimmed(t1, t2, sense);
  // The constructor needs a contour, so a single plain segment is wrapped in one. Passing true
  // hands over the new object without another copy.
  if (p->IsA() != mt_Contour) {
    MbContour* c = new MbContour();
    c->AddSegment(p);
    p = c;
  }
  return new MbContourOnSurface(surface->GetSurface(), *static_cast<MbContour*>(p), true);
}

bool MbContourOnSurface::GetBreakInfo(MbBreakInfo&) const { return false; }

void MbContourOnSurface::CalculateGabarit(MbCube& cube) {
  cube.SetEmpty();
  const size_t n = contour->GetSegmentsCount();
  for (size_t i = 0; i < n; ++i) {
    MbSurfaceCurve sc(*surface, *contour->GetSegment(i), true);
    sc.Refresh();
    MbCube c;
    sc.CalculateGabarit(c);
    // Empty boxes are left out of the union, so a segment without extent data cannot disturb the
    // result.
    if (!c.IsEmpty()) cube |= c;
  }
}

double MbContourOnSurface::CalculateMetricLength() const {
  double len = 0.0;
  const size_t n = contour->GetSegmentsCount();
  for (size_t i = 0; i < n; ++i) {
    MbSurfaceCurve sc(*surface, *contour->GetSegment(i), true);
    sc.Refresh();
    // The length is summed in space over the segments, not in the parameter plane.
    len += std::fabs(sc.CalculateMetricLength());
  }
  return len;
}

double MbContourOnSurface::DistanceToPoint(const MbCartPoint3D& p) const {
  const size_t n = contour->GetSegmentsCount();
  // An empty contour answers with a huge distance, so it loses every comparison for the nearest
  // curve.
  if (n == 0) return 1e150;
  double best = 1e300;
  for (size_t i = 0; i < n; ++i) {
    MbSurfaceCurve sc(*surface, *contour->GetSegment(i), true);
    double r = sc.GetTMin();
    sc.NearPointProjection(p, r, false);
    MbCartPoint3D q;
    sc.PointOn(r, q);
    // Squared distances are compared, and a single root is taken at the end.
    best = std::min(best, q.DistanceToPoint(p) * q.DistanceToPoint(p));
  }
  return std::sqrt(best);
}

bool MbContourOnSurface::IsPlanar() const { return surface->IsPlanar(); }

void MbContourOnSurface::CalculateMesh(double sag, MbMesh& mesh) {
  const size_t n = contour->GetSegmentsCount();
  // One polygon is appended for each segment; those already in the mesh stay.
  mesh.polygons.Reserve(mesh.polygons.Count() + n);
  for (size_t i = 0; i < n; ++i) {
    MbSurfaceCurve sc(*surface, *contour->GetSegment(i), true);
    sc.CalculatePolygon(sag, *mesh.AddPolygon());
  }
  mesh.item = this;
  mesh.itemType = mit_Contour3D;
}

MbCurve2D* MbContourOnSurface::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  MbContour3D c3;
  const size_t n = contour->GetSegmentsCount();
  for (size_t i = 0; i < n; ++i)
    c3.AddSegment(*new MbSurfaceCurve(*surface, *contour->GetSegment(i), true), true);
  // The segments are gathered as surface curves in a temporary space contour, which then does the
  // projection onto the placement.
  return c3.GetMap(place, sag, range);
}

// ---- projections ---------------------------------------------------------------------------

void MbContourOnSurface::PointProjection(const MbCartPoint3D& p, SArray<double>& ts, bool ext) const {
  const int n = GetSegmentsCount();
  const bool closed = IsClosed();
  // A contour may have many feet: each is compared with its neighbours in value only.
  detail::UniqueAppender feet(ts);
  for (int i = 0; i < n; ++i) {
    const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(i));
    const double g = Offset(i);
    // Extension beyond the ends makes sense on an open contour only, and there just for its first
    // and last segments.
    const bool e = ext && !closed && (i == 0 || i == n - 1);
    MbSurfaceCurve sc(*surface, *c, true);
    SArray<double> own(0, 4);
    sc.PointProjection(p, own, e);
    // A local foot becomes a curve parameter: a segment that begins at 5 and has its own start at
    // 1 turns a foot of 1.5 into 5.5. A foot at a joint, found from both sides, is merged within
    // paramRegion.
    for (size_t k = 0; k < own.Count(); ++k)
      feet.AppendWithin(g + own[k] - c->GetTMin(), Math3D::paramRegion);
  }
}

// Finds the nearest foot over the segments and returns the success flag of the segment that won.
// An empty contour gives false and leaves t alone.
bool MbContourOnSurface::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  const int n = GetSegmentsCount();
  const bool closed = IsClosed();
  bool result = false, found = false;
  double best = 0.0;
  for (int i = 0; i < n; ++i) {
    const MbCurve2D* c = contour->GetSegment(static_cast<size_t>(i));
    const double g = Offset(i);
    const bool e = ext && !closed && (i == 0 || i == n - 1);
    MbSurfaceCurve sc(*surface, *c, true);
    double r = c->GetTMin();
    bool ok = sc.NearPointProjection(p, r, e);
    if (n > 1 && ext) {
      // The first segment may be extended before its start but not past its end, where the next
      // segment takes over. Such a foot is put back on the joint and marked as no true projection;
      // the last segment is treated likewise at its start.
      if (i == 0 && r > c->GetTMax()) {
        r = c->GetTMax();
        ok = false;
      }
      if (i == n - 1 && r < c->GetTMin()) {
        r = c->GetTMin();
        ok = false;
      }
    }
    MbCartPoint3D q;
    sc.PointOn(r, q);
    const double d2 = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z);
    // The strict comparison keeps the earlier segment when two are equally near, as at a shared
    // joint.
    if (!found || d2 < best) {
      found = true;
      best = d2;
      t = g + r - c->GetTMin();
      result = ok;
    }
  }
  return result;
}

// ---- the record ----------------------------------------------------------------------------

void MbContourOnSurface::Read(reader& in, MbContourOnSurface* obj) { ReadRecord(in, obj, false); }

// Reads the base part, the contour and the surface, in the order in which Write puts them.
// Whatever fails is reported and replaced by a default, so that afterwards neither pointer is
// null. planeOnly narrows the accepted carriers to planes.
void MbContourOnSurface::ReadRecord(reader& in, MbContourOnSurface* obj, bool planeOnly) {
  MbCurve3D::Read(in, obj);
  TapeBase* got = in.readObjectPointer();
  MbContour* c = in.As<MbContour>(got);
  // The box of the contour read serves both the magnitude check and the cached data.
  MbRect box;
  if (c != nullptr) c->CalculateGabarit(box);
  const bool taken = c != nullptr && detail::BoxWithinStoredMagnitude(box);
  if (taken) {
    c->AddRef();
    if (obj->contour != nullptr) obj->contour->Release();
    obj->contour = c;
  } else {
    in.Discard(got);
    in.SetError(tapeBadObject);
    // An empty contour keeps the object usable by the code below and by the destructor.
    if (obj->contour == nullptr) obj->contour = HoldContour(*new MbContour(), true);
  }
  got = in.readObjectPointer();
  MbSurface* s = in.As<MbSurface>(got);
  MbSurface* carrier = s != nullptr ? const_cast<MbSurface*>(&s->GetSurface()) : nullptr;
  // A carrier that does not lead to a basis (a curve-bounded surface, which may hold this
  // contour) would recurse in evaluation: refused.
  if (carrier != nullptr && carrier->IsA() != gt_CurveBoundedSurface &&
      (!planeOnly || carrier->IsA() == gt_Plane)) {
    // The carrier is counted before the wrapper it was read through is discarded, since the
    // wrapper may be its only holder.
    ++carrier->useCount;
    if (obj->surface != nullptr) obj->surface->Release();
    obj->surface = carrier;
    if (carrier != s) in.Discard(s);
  } else {
    in.Discard(got);
    in.SetError(tapeBadObject);
    if (obj->surface == nullptr) {
      // A default surface of the kind demanded takes the place of the refused one, held like any
      // other.
      obj->surface = planeOnly ? static_cast<MbSurface*>(new MbPlane()) : new MbSplineSurface();
      ++obj->surface->useCount;
    }
  }
  // The stored closed flag and length are what the segments bear out, as for every copy.
  if (taken)
    obj->SetParamLength(box);
  else
    obj->CalculateParamLength();
}

void MbContourOnSurface::Write(writer& out, const MbContourOnSurface* obj) {
  MbCurve3D::Write(out, obj);
  // The flags note whether anyone besides this curve holds the two objects; they are set before
  // the pointers are written.
  obj->contour->SetFlag(obj->contour->GetUseCount() > 1);
  obj->surface->SetFlag(obj->surface->GetUseCount() > 1);
  out.writeObjectPointer(obj->contour);
  out.writeObjectPointer(obj->surface);
}

TAPE_REGISTER(MbContourOnSurface);
