/*
 * Works on contours as chains of segments joined end to start. SetCurveEndPoint is the basic move,
 * choosing by kind how an end can be placed and reporting whether it was; ContourCorrect walks the
 * joints with it and then refreshes the contour's derived data. NormalizeOrientation builds on
 * that, since the closed flag must match the geometry before the area's sign means anything. The
 * containment test stands apart: it rules out crossings segment by segment, then classifies sample
 * points.
 */
#include "vw3curve/curve2d/curve2d_contour_correct.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_area.h"
#include "vw3curve/curve2d/curve2d_intersection.h"

#include <algorithm>
#include <cmath>

namespace {

// The tolerance is added to the upper sides, so boxes that merely touch still overlap: with one
// ending at x = 10 and the other starting there, 10 < 10 + LengthEps holds.
bool Overlap(const MbRect& a, const MbRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) + Math::LengthEps &&
         std::max(a.bottom, b.bottom) < std::min(a.top, b.top) + Math::LengthEps;
}

MbRect Box(const MbCurve2D& c) {
  MbRect r;
  c.AddYourGabaritTo(r);
  return r;
}

} // namespace

bool SetCurveEndPoint(MbCurve2D& curve, const MbCartPoint& p, bool start) {
  int n = curve.GetPointsCount();
  switch (curve.IsA()) {
  case mt_Polyline:
  case mt_Nurbs:
  case mt_CubicSpline:
    return n > 0 && curve.ChangePoint(start ? 0 : n - 1, p);
  // The ends of a Bezier curve sit one place in from both ends of its point list: with 6 points
  // the start is index 1 and the end index 4.
  case mt_Bezier:
    return n > 1 && curve.ChangePoint(start ? 1 : n - 2, p);
  case mt_Hermit:
    return n > 1 && curve.ChangePoint(start ? 0 : n - 2, p);
  case mt_Arc:
    return static_cast<MbArc&>(curve).SetLimitPoint(start ? 1 : 2, p);
  case mt_LineSegment:
    if (start)
      static_cast<MbLineSegment&>(curve).SetPoint1(p);
    else
      static_cast<MbLineSegment&>(curve).SetPoint2(p);
    return true;
  case mt_ReparamCurve:
    return SetCurveEndPoint(curve.SetBasisCurve(), p, start);
  case mt_Contour: {
    auto& contour = static_cast<MbContour&>(curve);
    size_t count = contour.GetSegmentsCount();
    if (count == 0) return false;
    bool moved = SetCurveEndPoint(*contour.GetSegment(start ? 0 : count - 1), p, start);
    // An arc's range follows its ends.
    if (moved) contour.CalculateParamLength();
    return moved;
  }
  // Refusal is a normal answer: ContourCorrect then tries the other side of the joint.
  default:
    return false;
  }
}

void ContourCorrect(MbContour& contour, bool closeGap) {
  size_t n = contour.GetSegmentsCount();
  if (n == 0) return;
  bool closedOnEntry = contour.IsClosed();
  MbRect rect;
  for (size_t i = 0; i < n; ++i) {
    // Wraps at the last segment: with n = 4, i = 3 pairs with segment 0.
    size_t j = (i + 1) % n;
    MbCurve2D& current = *contour.GetSegment(i);
    MbCurve2D& next = *contour.GetSegment(j);
    current.AddYourGabaritTo(rect);
    if (j == 0 && !closedOnEntry && !closeGap) continue;
    MbCartPoint e = current.GetLimitPoint(2), s = next.GetLimitPoint(1);
    double dx = std::fabs(e.x - s.x), dy = std::fabs(e.y - s.y);
    // Only a gap small in both directions is closed: moving an end by a large offset in one
    // direction would change the shape, not repair it.
    bool small = dx <= Math3D::paramNear && dy <= Math3D::paramNear;
    bool open = dx >= Math3D::paramRegion || dy >= Math3D::paramRegion;
    if (!small || !open) continue;
    // Moving the next start is tried first because the joint before current, already treated, does
    // not involve that point.
    if (SetCurveEndPoint(next, e, true)) continue;
    if (SetCurveEndPoint(current, s, false)) continue;
    // A shift carries the far end of next along, so the gap passes to the following joint, which
    // the loop has yet to visit. At the last joint, next is segment 0, and shifting it would
    // reopen the first joint.
    if (i + 1 < n) next.Move(e - s);
  }
  contour.SetRect(rect);
  contour.CalculateParamLength();
  MbCartPoint end = contour.GetSegment(n - 1)->GetLimitPoint(2),
              begin = contour.GetSegment(0)->GetLimitPoint(1);
  contour.SetClosed(std::fabs(end.x - begin.x) <= Math3D::paramRegion &&
                    std::fabs(end.y - begin.y) <= Math3D::paramRegion);
}

void NormalizeOrientation(MbContour& contour) {
  ContourCorrect(contour, false);
  if (contour.IsClosed() && AreaSign(contour, Math3D::deviateSag, true) < 0.0) contour.Inverse();
}

int IsContourContainContour(MbContour& outer, MbContour& inner, double xEpsilon, double yEpsilon) {
  if (!Overlap(Box(outer), Box(inner))) return -1;
  if (outer.IsSame(inner)) return 0;
  for (size_t i = 0; i < inner.GetSegmentsCount(); ++i) {
    const MbCurve2D& a = *inner.GetSegment(i);
    MbRect ra = Box(a);
    for (size_t k = 0; k < outer.GetSegmentsCount(); ++k) {
      const MbCurve2D& b = *outer.GetSegment(k);
      if (!Overlap(ra, Box(b))) continue;
      SArray<double> params1, params2;
      CurveCurveIntersection(b, a, params1, params2, xEpsilon, yEpsilon, false);
      if (params1.Count() > 0) return 0;
    }
  }
  // Two points either side of the middle of inner, off any joint of a symmetric contour.
  const double w = 0.4942330597198264;
  // Over a range of 0 to 4 the samples fall at about 1.977 and 2.023.
  double tmin = inner.GetTMin(), tmax = inner.GetTMax();
  double ta = tmin * (1 - w) + tmax * w, tb = tmin * w + tmax * (1 - w);
  MbCartPoint pa, pb;
  inner.PointOn(ta, pa);
  inner.PointOn(tb, pb);
  // No crossing was found above, so one sample strictly inside settles the answer; a 0 from either
  // sample counts only when neither gives 1.
  int first = outer.IsPointInside(pa);
  if (first == 1) return 1;
  int second = outer.IsPointInside(pb);
  if (second == 1) return 1;
  if (first == 0 || second == 0) return 0;
  return -1;
}
