/*
 * Rewrites curves into other kinds while copying them. The first CurveDuplicate gives one curve
 * for one, the second breaks a curve into pieces appended to an array, and both recurse through
 * contours. ContourDuplicate gathers the pieces of its segments in a temporary array, optionally
 * merges neighbours there with JoinSegments and JoinTrimmed, and then hands the survivors to a new
 * contour. During merging the array owns the pieces, so an absorbed one is deleted at once; after
 * the handover the array must be emptied without deleting.
 */
#include "vw3curve/curve2d/curve2d_duplicate.h"

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"

#include <cmath>

namespace {

// Compares per axis, limits included, so points apart by eps in both x and y still count as near
// although their distance is about 1.41 eps.
bool Near(const MbCartPoint& a, const MbCartPoint& b, double eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

MbCartPoint Start(const MbCurve2D& c) {
  double t = c.GetTMin();
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

MbCartPoint End(const MbCurve2D& c) {
  double t = c.GetTMax();
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

MbCurve2D* CircleAsEllipse(const MbCircle& circle) {
  return new MbEllipse(circle.GetRadius(), circle.GetRadius(), circle.GetCentre(), 0.0);
}

// Merges A (at i) into B (at j) when they are collinear line segments, A ending where B starts.
bool JoinSegments(PArray<MbCurve2D>& items, unsigned i, unsigned j) {
  // The cast is unchecked: the caller must have seen mt_LineSegment on both items.
  auto* a = static_cast<MbLineSegment*>(items[i]);
  auto* b = static_cast<MbLineSegment*>(items[j]);
  if (!Near(a->GetPoint2(), b->GetPoint1(), Math::LengthEps)) return false;
  // A pair that goes out and comes back to its starting point would merge into a segment of no
  // length.
  if (Near(a->GetPoint1(), b->GetPoint2(), Math::LengthEps)) return false;
  MbVector da = a->GetPoint2() - a->GetPoint1();
  MbVector db = b->GetPoint2() - b->GetPoint1();
  double la = da.Length(), lb = db.Length();
  // The length tests come first so that the division never meets a tiny product; the quotient is
  // the sine of the angle between the directions.
  bool parallel = la < Math::LengthEps || lb < Math::LengthEps ||
                  std::fabs(da.x * db.y - da.y * db.x) / (la * lb) < Math::AngleEps;
  // The dot product rejects a segment that doubles back: (3, 0) followed by (-1, 0) is parallel
  // but gives -3, while (3, 0) followed by (4, 0) gives 12 and merges.
  if (!parallel || da.x * db.x + da.y * db.y <= 0.0) return false;
  b->SetPoint1(a->GetPoint1());
  // This deletes A, so its start had to be copied into B first, and items after i move down one
  // place.
  items.RemoveInd(i, doDelete);
  return true;
}

// Extends B (at j) backwards over A (at i) when both trim one basis and A ends where B starts.
bool JoinTrimmed(PArray<MbCurve2D>& items, unsigned i, unsigned j) {
  auto* a = static_cast<MbTrimmedCurve*>(items[i]);
  auto* b = static_cast<MbTrimmedCurve*>(items[j]);
  if (!a->GetBasisCurve().IsSame(b->GetBasisCurve())) return false;
  if (!Near(End(*a), Start(*b), Math::LengthEps)) return false;
  double length = a->GetTMax() - a->GetTMin();
  double b1 = b->GetTrim1(), b2 = b->GetTrim2();
  int sense = b2 > b1 ? 1 : -1;
  // Moves B's first trim back against its direction by the span of A. With a span of 1.5, trims 2
  // and 5 become 0.5 and 5, while trims 5 and 2 become 6.5 and 2.
  b1 = sense > 0 ? b1 - length : b1 + length;
  b->InitParam(b1, b2, sense, Math3D::paramRegion);
  b->Refresh();
  items.RemoveInd(i, doDelete);
  // Removing A shifts B only when B came later: for i = 2 and j = 3 B is now at 2, but for the
  // wrapped pair i = 4 and j = 0 it stays at 0.
  if (j > i) --j;
  const MbCurve2D& basis = b->GetBasisCurve();
  // Read back from B rather than reused, so the test below sees the trims as InitParam left them.
  double nb1 = b->GetTrim1(), nb2 = b->GetTrim2();
  bool fromMin = std::fabs(nb1 - basis.GetTMin()) < Math3D::paramEpsilon;
  bool toMax = std::fabs(nb2 - basis.GetTMax()) < Math3D::paramEpsilon;
  // On a closed basis the end of a full turn may be expressed as the minimum parameter instead of
  // the maximum.
  bool toMinClosed = basis.IsClosed() && std::fabs(nb2 - basis.GetTMin()) < Math3D::paramEpsilon;
  if (fromMin && (toMax || toMinClosed)) {
    // The basis is reached through B, so it must be duplicated before B is deleted.
    MbCurve2D* whole = CurveDuplicate(basis);
    items[j] = whole;
    delete b;
  }
  return true;
}

bool IsTrimmedKind(int kind) { return kind == mt_Arc || kind == mt_EllipseArc || kind == mt_TrimmedCurve; }

} // namespace

MbCurve2D* CurveDuplicate(const MbCurve2D& curve) {
  switch (curve.IsA()) {
  case mt_Circle:
    return CircleAsEllipse(static_cast<const MbCircle&>(curve));
  case mt_Bezier: {
    auto* nurbs = new MbNurbs();
    // When the conversion fails, the half-made object is dropped and the result stays a Bezier
    // curve.
    if (nurbs->CreateNURBS4(static_cast<const MbBezier&>(curve))) return nurbs;
    delete nurbs;
    return curve.Duplicate();
  }
  case mt_OffsetCurve: {
    const auto& offset = static_cast<const MbOffsetCurve&>(curve);
    // same = false: the new curve holds a copy of the basis, never the caller's own.
    return new MbOffsetExtendedCurve(const_cast<MbCurve2D&>(offset.GetBasisCurve()), offset.GetDistance(),
                                     false);
  }
  case mt_LineSeg:
    return new MbLineSegment(Start(curve), End(curve));
  case mt_Contour: {
    const auto& contour = static_cast<const MbContour&>(curve);
    auto* copy = new MbContour();
    for (size_t i = 0; i < contour.GetSegmentsCount(); ++i)
      copy->AddSegment(CurveDuplicate(*contour.GetSegment(i)));
    return copy;
  }
  default:
    return curve.Duplicate();
  }
}

void CurveDuplicate(const MbCurve2D& curve, PArray<MbCurve2D>& pieces) {
  switch (curve.IsA()) {
  case mt_Circle:
    if (std::fabs(curve.GetRadius()) > Math3D::paramRegion)
      pieces.Add(CircleAsEllipse(static_cast<const MbCircle&>(curve)));
    return;
  case mt_Polyline: {
    const auto& poly = static_cast<const MbPolyline&>(curve);
    unsigned n = poly.pointList.Count();
    if (n < 2) return;
    // A closed polyline has one side more: 4 points give 4 sides, the last running from point 3 to
    // point 0, against 3 when open.
    unsigned segments = poly.closed ? n : n - 1;
    for (unsigned m = 0; m < segments; ++m) {
      const MbCartPoint& p = poly.pointList[m];
      const MbCartPoint& q = poly.pointList[(m + 1) % n];
      if (!Near(p, q, Math3D::paramRegion)) pieces.Add(new MbLineSegment(p, q));
    }
    return;
  }
  case mt_Bezier:
    CreateSmoothFromBezier(static_cast<const MbBezier&>(curve), pieces, true);
    return;
  case mt_Nurbs:
    static_cast<const MbNurbs&>(curve).BreakC0(pieces);
    return;
  case mt_OffsetCurve:
    pieces.Add(CurveDuplicate(curve));
    return;
  case mt_LineSeg: {
    MbCartPoint p = Start(curve), q = End(curve);
    if (!Near(p, q, Math3D::paramRegion)) pieces.Add(new MbLineSegment(p, q));
    return;
  }
  case mt_Contour: {
    const auto& contour = static_cast<const MbContour&>(curve);
    for (size_t i = 0; i < contour.GetSegmentsCount(); ++i) CurveDuplicate(*contour.GetSegment(i), pieces);
    return;
  }
  default:
    if (!curve.IsDegenerate()) pieces.Add(curve.Duplicate());
    return;
  }
}

MbContour* ContourDuplicate(const MbContour& contour, bool join) {
  auto* result = new MbContour();
  size_t count = contour.GetSegmentsCount();
  PArray<MbCurve2D> items(unsigned(count * 5 + 1), 1, false);
  for (size_t k = 0; k < count; ++k) CurveDuplicate(*contour.GetSegment(k), items);

  if (join) {
    // Runs backwards so that a removal at i leaves the indices still to be visited in place. The
    // first step pairs the last item with item 0, and the index is signed so that the loop can
    // pass below 0.
    for (int i = int(items.Count()) - 1; i >= 0; --i) {
      if (unsigned(i) >= items.Count()) continue;
      unsigned j = (unsigned(i) + 1) % items.Count();
      // A single remaining piece would otherwise be paired with itself.
      if (unsigned(i) == j) continue;
      int ka = items[unsigned(i)]->IsA(), kb = items[j]->IsA();
      // These kind tests are what make the unchecked casts in the two join functions valid.
      if (ka == mt_LineSegment && kb == mt_LineSegment)
        JoinSegments(items, unsigned(i), j);
      else if (ka == kb && IsTrimmedKind(ka))
        JoinTrimmed(items, unsigned(i), j);
    }
  }

  for (MbCurve2D* item : items) result->AddSegment(item);
  // The result holds these pointers now; deleting them here would leave it with dangling segments.
  items.Flush(noDelete);
  // Recomputed rather than copied, since the pieces need not have the parameter ranges of the
  // source segments.
  result->CalculateParamLength();
  result->SetMetricLength(contour.GetMetricLengthCache());
  result->SetClosed(contour.IsClosed());
  result->SetRect(contour.GetRect());
  return result;
}
