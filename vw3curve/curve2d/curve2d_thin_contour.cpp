/*
 * Builds closed bands and offsets from an open contour, optionally with its ends fitted to an axis
 * line. The plain band offsets the contour to both sides, then joins one side forward, a cap, the
 * other side reversed and a second cap into one loop. The axis variants first trim or extend a
 * copy of the contour to the axis, offset that copy, and fit the ends again because the offset can
 * move them off the line. The closed variants build on the open one, and segments move between
 * contours by detaching, so each has one owner. The input contour is not changed, and a null
 * result means that there was nothing to offset or an offset failed.
 */
#include "vw3curve/curve2d/curve2d_thin_contour.h"

#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_duplicate.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/curve2d_offset.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/curve2d/curve2d_step.h"

#include <cmath>

namespace {

// Within this of a right angle a tangent counts as perpendicular to the axis.
constexpr double kPerpendicular = 1.2566370614359173e-6;

// Compares each coordinate by itself, so the tolerance is a square: points 0.9 eps apart in both x
// and y are near, though their distance is about 1.27 eps.
bool Near(const MbCartPoint& a, const MbCartPoint& b, double eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

// A distance below Math3D::lengthEpsilon gives a plain copy instead of an offset. Either way the
// caller gets a new contour to own, or null when the offset fails.
MbContour* Side(const MbContour& contour, double d, double xEpsilon, double yEpsilon) {
  if (std::fabs(d) >= Math3D::lengthEpsilon) return CreateOffsetContour(contour, d, xEpsilon, yEpsilon);
  return ContourDuplicate(contour, false);
}

// Coinciding ends still get a segment, a point curve over [0, 1], so the loop has a cap at both
// ends without a line of zero length.
MbCurve2D* Cap(const MbCartPoint& from, const MbCartPoint& to) {
  if (Near(from, to, Math3D::paramEpsilon)) return new MbPointCurve(from, 0.0, 1.0, false);
  return new MbLineSegment(from, to);
}

// Appends the segments of from to to, last first, each reversed; from is left empty.
void AppendReversed(MbContour& to, MbContour& from) {
  // Counting down keeps the remaining indexes valid while segments are detached. The test comes
  // before the decrement, so an empty contour ends the loop at once and the unsigned index is not
  // used after wrapping.
  for (size_t k = from.GetSegmentsCount(); k-- > 0;) {
    MbCurve2D* segment = from.DetachSegment(k);
    segment->Inverse();
    to.AddSegment(segment);
  }
}

void Finish(MbContour& contour, bool closed) {
  contour.SetClosed(closed);
  contour.ResetCache();
  contour.CalculateParamLength();
}

// The contour held by one use count, so that a piece cut from it can take its place.
class Held {
public:
  explicit Held(MbContour* c) : contour(c) {
    if (contour != nullptr) contour->AddRef();
  }
  // Each holder gives back exactly one use count, so a copied pointer without its own count would
  // be released twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (contour != nullptr) contour->Release();
  }
  MbContour* operator->() const { return contour; }
  MbContour& operator*() const { return *contour; }
  bool Null() const { return contour == nullptr; }
  // Takes the piece (a contour) in the place of the contour, which is released: it may be held
  // elsewhere too. A null piece, or one of another kind, leaves the contour.
  void Replace(MbCurve2D* piece) {
    // The new piece is usually cut from the held contour, so the caller's argument is computed
    // while that contour is still alive, and the old one is released only here.
    if (piece == nullptr) return;
    if (piece->IsA() != mt_Contour) {
      delete piece;
      return;
    }
    contour->Release();
    contour = static_cast<MbContour*>(piece);
    contour->AddRef();
  }
  // Gives the use count back with DecRef and passes the contour to the caller, who then owns it.
  // The holder is null afterwards, so its destructor does nothing. Must not be called on a null
  // holder.
  MbContour* Release() {
    MbContour* c = contour;
    contour = nullptr;
    c->DecRef();
    return c;
  }

private:
  MbContour* contour;
};

struct Axis {
  MbLine line;
  MbVector direction;
  Axis(const MbCartPoint& p1, const MbCartPoint& p2) : line(p1, p2), direction((p2 - p1).Normalized()) {}
  MbCartPoint Foot(const MbCartPoint& p, double& t) const {
    t = line.PointProjection(p);
    MbCartPoint f;
    line.PointOn(t, f);
    return f;
  }
  MbCartPoint At(double t) const {
    MbCartPoint p;
    line.PointOn(t, p);
    return p;
  }
  bool Perpendicular(const MbCurve2D& curve, double t) const {
    MbVector u;
    curve.FirstDer(t, u);
    u.Normalize();
    // Signed angle from the axis to the tangent, from their cross and dot products. With the axis
    // (1, 0) and the tangent (0, -1) it is -PI/2; the absolute value below accepts both senses of
    // crossing.
    double phi = std::atan2(direction.x * u.y - direction.y * u.x, direction.x * u.x + direction.y * u.y);
    return std::fabs(std::fabs(phi) - Math::PI / 2) < kPerpendicular;
  }
};

// Makes one end of the contour reach the axis before the offset; the distance it had from it.
double ReachAxis(Held& c, const Axis& axis, bool start, double xEpsilon, double yEpsilon) {
  double tmin = c->GetTMin(), tmax = c->GetTMax();
  MbCartPoint s = c->GetLimitPoint(start ? 1 : 2);
  double tFoot = 0.0;
  MbCartPoint f = axis.Foot(s, tFoot);
  double dist = (s - f).Length();
  if (dist <= Math3D::paramRegion) return dist;
  // On this side of the axis the contour is cut where it crosses the line, with Newton started
  // from the foot and the end's own parameter. Without a crossing the end stays as it is.
  if (axis.line.PointRelative(s) > 0) {
    double tL = tFoot, tC = start ? tmin : tmax;
    if (CurvesIntersectNewton(axis.line, *c, xEpsilon, yEpsilon, 32, tL, tC, false, false) == 1) {
      double r = GetTRegion(*c, tC, xEpsilon, yEpsilon);
      CorrectParameter(false, c->IsClosed(), tmin, tmax, tC, r);
      // A crossing within r of the opposite end is not used, since the piece left would have
      // almost no length.
      if (start && std::fabs(tC - tmax) > r) c.Replace(CreateCurveSegment(*c, tC, tmax, 1));
      if (!start && std::fabs(tC - tmin) > r) c.Replace(CreateCurveSegment(*c, tmin, tC, 1));
    }
    return dist;
  }
  size_t index = start ? 0 : c->GetSegmentsCount() - 1;
  MbCurve2D* segment = c->GetSegment(index);
  if (axis.Perpendicular(*c, start ? tmin : tmax) && segment->IsA() == mt_LineSegment) {
    auto* line = static_cast<MbLineSegment*>(segment);
    // Moving the end point keeps the segment count, but not when the foot falls on the segment's
    // other end, which would collapse it; then a connecting segment is added instead.
    if (!Near(f, start ? line->GetPoint2() : line->GetPoint1(), Math::LengthEps)) {
      if (start)
        line->SetPoint1(f);
      else
        line->SetPoint2(f);
      c->CalculateParamLength();
      c->ResetCache();
      // Zero makes the caller treat this end as having started on the axis, unlike an end that was
      // cut or got an extra segment, which reports its old distance.
      return 0.0;
    }
  }
  if (start)
    c->AddAtSegment(new MbLineSegment(f, s), 0);
  else
    c->AddSegment(new MbLineSegment(s, f));
  c->CalculateParamLength();
  c->ResetCache();
  return dist;
}

// Makes one end of the offset reach the axis again; onAxis tells that the contour ended on it.
void ReachAxisAgain(Held& o, const Axis& axis, bool start, bool onAxis, double xEpsilon, double yEpsilon) {
  double tmin = o->GetTMin(), tmax = o->GetTMax();
  MbCartPoint s = o->GetLimitPoint(start ? 1 : 2);
  // An end that meets the axis at a right angle is shifted along the axis by the offset, so it
  // needs no fitting.
  if (axis.Perpendicular(*o, start ? tmin : tmax) || axis.line.DistanceToPoint(s) <= Math3D::paramRegion)
    return;
  double tL = axis.line.PointProjection(s), tO = start ? tmin : tmax;
  if (CurvesIntersectNewton(axis.line, *o, xEpsilon, yEpsilon, 32, tL, tO, false, true) != 1) return;
  double r = GetTRegion(*o, tO, xEpsilon, yEpsilon);
  CorrectParameter(true, o->IsClosed(), tmin, tmax, tO, r);
  double tFoot = 0.0;
  // A contour that ended on the axis is extended to the crossing found by Newton; otherwise the
  // end is dropped straight onto its foot.
  MbCartPoint onLine = onAxis ? axis.At(tL) : axis.Foot(s, tFoot);
  // A crossing within r of an end counts as that end and changes nothing. Beyond the end a
  // straight segment is added, and strictly inside the surplus is cut off.
  bool inside = tmin + r < tO && tO < tmax - r;
  if (start && tO < tmin - r) {
    o->AddAtSegment(new MbLineSegment(onLine, s), 0);
  } else if (!start && tO > tmax + r) {
    o->AddSegment(new MbLineSegment(s, onLine));
  } else if (inside && start && std::fabs(tO - tmax) > r) {
    o.Replace(CreateCurveSegment(*o, tO, tmax, 1));
  } else if (inside && !start && std::fabs(tO - tmin) > r) {
    o.Replace(CreateCurveSegment(*o, tmin, tO, 1));
  }
  o->CalculateParamLength();
  o->ResetCache();
}

} // namespace

MbContour* CreateThinClosedContour(const MbContour& contour, double w1, double w2, double xEpsilon,
                                   double yEpsilon) {
  MbContour* a = Side(contour, -w1, xEpsilon, yEpsilon);
  if (a == nullptr) return nullptr;
  MbContour* b = Side(contour, w2, xEpsilon, yEpsilon);
  if (b == nullptr) {
    delete a;
    return nullptr;
  }
  // The limit points are read before any segment is added or moved, because a grows and b is
  // emptied below.
  MbCartPoint aEnd = a->GetLimitPoint(2), aStart = a->GetLimitPoint(1);
  MbCartPoint bEnd = b->GetLimitPoint(2), bStart = b->GetLimitPoint(1);
  a->AddSegment(Cap(aEnd, bEnd));
  AppendReversed(*a, *b);
  delete b;
  a->AddSegment(Cap(bStart, aStart));
  Finish(*a, true);
  return a;
}

MbContour* CreateAxisOffsetOpenContour(const MbContour& contour, const MbCartPoint& p1, const MbCartPoint& p2,
                                       double d, double xEpsilon, double yEpsilon) {
  if (contour.GetSegmentsCount() == 0) return nullptr;
  Axis axis(p1, p2);
  // All fitting is done on a copy. Both ends reach the axis before the offset, and their former
  // distances decide later how each end of the offset is extended.
  Held c(ContourDuplicate(contour, false));
  double ds = ReachAxis(c, axis, true, xEpsilon, yEpsilon);
  double de = ReachAxis(c, axis, false, xEpsilon, yEpsilon);
  c->SetClosed(false);
  if (std::fabs(d) < Math3D::lengthEpsilon) {
    c->CalculateParamLength();
    c->ResetCache();
    return c.Release();
  }
  Held o(CreateOffsetContour(*c, d, xEpsilon, yEpsilon));
  if (o.Null()) return nullptr;
  ReachAxisAgain(o, axis, true, ds <= Math3D::paramRegion, xEpsilon, yEpsilon);
  ReachAxisAgain(o, axis, false, de <= Math3D::paramRegion, xEpsilon, yEpsilon);
  Finish(*o, false);
  return o.Release();
}

MbContour* CreateAxisOffsetClosedContour(const MbContour& contour, const MbCartPoint& p1,
                                         const MbCartPoint& p2, double d, double xEpsilon, double yEpsilon) {
  MbContour* r = CreateAxisOffsetOpenContour(contour, p1, p2, d, xEpsilon, yEpsilon);
  if (r == nullptr) return nullptr;
  MbCartPoint end = r->GetLimitPoint(2), start = r->GetLimitPoint(1);
  // The closing segment is added only when the ends differ by at least Math::LengthEps in x or y,
  // so no degenerate segment appears.
  if (std::fabs(end.x - start.x) >= Math::LengthEps || std::fabs(end.y - start.y) >= Math::LengthEps)
    r->AddSegment(new MbLineSegment(end, start));
  r->SetClosed(true);
  return r;
}

// The loop runs along a, across to the end of b, back along b and across to the start of a. The
// two indexes are written only on success.
MbContour* CreateAxisThinClosedContour(const MbContour& contour, const MbCartPoint& p1, const MbCartPoint& p2,
                                       double w1, double w2, int& firstStart, int& secondStart,
                                       double xEpsilon, double yEpsilon) {
  MbContour* a = CreateAxisOffsetOpenContour(contour, p1, p2, -w1, xEpsilon, yEpsilon);
  MbContour* b = CreateAxisOffsetOpenContour(contour, p1, p2, w2, xEpsilon, yEpsilon);
  // Either side may have failed alone; deleting a null pointer does nothing, so both can be
  // deleted here.
  if (a == nullptr || b == nullptr) {
    delete a;
    delete b;
    return nullptr;
  }
  MbCartPoint aEnd = a->GetLimitPoint(2), aStart = a->GetLimitPoint(1);
  MbCartPoint bEnd = b->GetLimitPoint(2), bStart = b->GetLimitPoint(1);
  auto* r = new MbContour();
  firstStart = 0;
  r->SegmentsAdd(*a);
  // The segments now belong to r, so a must let go of them before it is deleted.
  a->DetachSegments();
  r->AddSegment(new MbLineSegment(aEnd, bEnd));
  // Index of the first reversed segment of b: with three segments from a at 0 to 2 and the joint
  // at 3, it is 4.
  secondStart = int(r->GetSegmentsCount());
  AppendReversed(*r, *b);
  r->AddSegment(new MbLineSegment(bStart, aStart));
  delete a;
  delete b;
  Finish(*r, true);
  return r;
}
