/*
 * Builds curves at a constant distance from given 2D curves and gives curves new parameter ranges.
 * CreateOffsetCurves turns a source curve into loose pieces by its kind, calling itself for
 * contour segments and the basis of a reparametrised curve. CreateOffsetCurve and
 * CreateOffsetContour collect these pieces and pass them to JoinOffsetPieces, which first works
 * out all new piece ends and then applies them through InitOffsetCurve. CreateExtendeCurve stands
 * apart from that path and shares the trim arithmetic and in-place re-limiting with
 * InitOffsetCurve.
 */
#include "vw3curve/curve2d/curve2d_offset.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_duplicate.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/curve2d_step.h"

#include <cmath>
#include <vector>

namespace {

// Offset radii this small are kept at this size, so that the offset stays a usable curve.
constexpr double kMinRadius = 1e-4;
// Turning angles below this are no corner; within this of pi the pieces turn back.
constexpr double kAngleEps = 3.141592653589793e-8;
constexpr double kTurnBack = 3.1415926221738664;

// Radius r raised to kMinRadius; false when it is below Math3D::paramEpsilon (no piece).
bool OffsetRadius(double& r) {
  // The rejection comes first, so a radius driven negative by the distance is dropped and not
  // raised: radius 2 with an inward distance of 3 gives −1 and no piece.
  if (r < Math3D::paramEpsilon) return false;
  if (r < kMinRadius) r = kMinRadius;
  return true;
}

// The tolerance is relative to the radii, so the answer does not depend on the size of the
// ellipse.
bool IsCircular(const MbEllipse& e) {
  double a = e.GetRadiusA(), b = e.GetRadiusB();
  return std::fabs(a - b) < (a + b) * Math::paramEpsilon;
}

// Shifts the side p–q along its left normal (−v.y, v.x) / length. From (0, 0) to (4, 0) with d = 1
// the shift is (0, 1). A side of zero length has no normal and adds no piece, so repeated vertices
// leave fewer pieces than sides.
void AddShiftedSegment(const MbCartPoint& p, const MbCartPoint& q, double d, PArray<MbCurve2D>& pieces) {
  MbVector v = q - p;
  double length = v.Length();
  if (length == 0.0) return;
  MbVector shift(-v.y / length * d, v.x / length * d);
  pieces.Add(new MbLineSegment(p + shift, q + shift));
}

// The piece keeps the parameter range of its source curve.
MbCurve2D* GeneralOffset(const MbCurve2D& curve, double d) {
  return new MbOffsetExtendedCurve(const_cast<MbCurve2D&>(curve), d, curve.GetTMin(), curve.GetTMax(), false);
}

// The basis parameters of a trimmed kind moved by the changes of its own range ends.
void MovedTrims(const MbTrimmedCurve& trimmed, double t1, double t2, double& b1, double& b2, int& sense) {
  // Basis and own parameter are taken to run at the same rate, against each other when sense is
  // −1. Trims 3 and 1 with own range 0 to 2, re-limited to 0 to 2.5, give d2 = 0.5 and move the
  // second trim to 0.5.
  double d1 = t1 - trimmed.GetTMin(), d2 = t2 - trimmed.GetTMax();
  b1 = trimmed.GetTrim1();
  b2 = trimmed.GetTrim2();
  sense = b2 > b1 ? 1 : -1;
  b1 += sense * d1;
  b2 += sense * d2;
}

// Line segments and extended offset curves take a new range, also beyond their ends, in place.
bool ReLimitInPlace(MbCurve2D& curve, double t1, double t2) {
  // Any kind but a line segment is cast unchecked to the extended offset curve, so callers must
  // select these two kinds beforehand, as both do by their case labels.
  if (curve.IsA() == mt_LineSegment)
    static_cast<MbLineSegment&>(curve).Init(t1, t2);
  else
    static_cast<MbOffsetExtendedCurve&>(curve).Init(t1, t2);
  return true;
}

// Joins the pieces at their corners into one contour, or null (the pieces are deleted then).
// The array does not own the pieces.
MbContour* JoinOffsetPieces(PArray<MbCurve2D>& pieces, double d, bool closed, double xEpsilon,
                            double yEpsilon) {
  if (pieces.Count() == 0) return nullptr;
  // The new ends are gathered here while the pieces keep their old ranges, so each corner is
  // solved on unchanged curves. Both lists must stay index for index in step with the array.
  std::vector<double> t1s, t2s;
  for (MbCurve2D* piece : pieces) {
    t1s.push_back(piece->GetTMin());
    t2s.push_back(piece->GetTMax());
  }
  bool failed = false;
  // Each cap makes the count grow by one; a cap per piece at most keeps the loop bounded.
  size_t caps = 0, maxCaps = pieces.Count();
  for (size_t i = 0; i < pieces.Count() && !failed; ++i) {
    // An open chain has no corner before its first piece; in a closed one piece 0 meets the last
    // piece.
    if (i == 0 && !closed) continue;
    size_t n = pieces.Count(), p = (i + n - 1) % n;
    if (p == i) continue;
    const MbCurve2D& a = *pieces[p];
    const MbCurve2D& b = *pieces[i];
    double ta = t2s[p], tb = t1s[i];
    MbVector da, db;
    a.FirstDer(ta, da);
    b.FirstDer(tb, db);
    // The evaluations above may correct the parameter passed to them, so the solver's start values
    // are set again from the lists.
    ta = t2s[p];
    tb = t1s[i];
    double ra = GetTRegion(a, xEpsilon, yEpsilon), rb = GetTRegion(b, xEpsilon, yEpsilon);
    double cross = da.x * db.y - da.y * db.x, dot = da.x * db.x + da.y * db.y;
    // Signed turning angle from a to b, positive for a left turn. A zero tangent gives 0, which
    // counts as no corner below.
    double phi = (cross == 0.0 && dot == 0.0) ? 0.0 : std::atan2(cross, dot);
    // Without a real offset or a real corner the neighbouring ends are left as they are.
    if (std::fabs(d) <= Math3D::lengthEpsilon || std::fabs(phi) < kAngleEps) continue;
    if (CurvesIntersectNewton(a, b, xEpsilon, yEpsilon, 32, ta, tb, true, true) == 1) {
      CorrectParameter(true, a.IsClosed(), a.GetTMin(), a.GetTMax(), ta, ra);
      CorrectParameter(true, b.IsClosed(), b.GetTMin(), b.GetTMax(), tb, rb);
      // A solution within the parameter tolerance of the present end is snapped to it, so that
      // rounding cannot make the order tests below reject the corner.
      if (std::fabs(t2s[p] - ta) < ra) ta = t2s[p];
      if (std::fabs(t1s[i] - tb) < rb) tb = t1s[i];
      // The sign of phi·d tells the side of the corner. A left turn of pi/2 with d = 1 gives
      // +1.57: the pieces overlap on the inner side, and the meeting point must shorten both. With
      // d = −1 it is negative: a gap opens, and the point must lie on the extension of both. A
      // meeting point on the wrong side fails the whole join.
      double e = phi * d, m = std::fabs(d) * kAngleEps;
      bool accepted = true;
      if (e < -m)
        accepted = ta >= t2s[p] && tb <= t1s[i];
      else if (e > m)
        accepted = ta <= t2s[p] && tb >= t1s[i];
      if (!accepted) {
        failed = true;
        break;
      }
      t2s[p] = ta;
      t1s[i] = tb;
    } else if (std::fabs(phi) >= kTurnBack && caps < maxCaps) {
      // The cap stands |d| beyond both ends. With the corner at (0, 0), a arriving along +x and d
      // = 1, pa is (0, 1) and pb is (0, −1), so the cap runs from (1, 1) to (1, −1); a and b are
      // then extended to it as ordinary corners.
      MbCartPoint pa, pb;
      double sa = t2s[p], sb = t1s[i];
      a.PointOn(sa, pa);
      b.PointOn(sb, pb);
      MbCartPoint from = pa + da.Normalized() * std::fabs(d);
      MbCartPoint to = pb - db.Normalized() * std::fabs(d);
      auto* cap = new MbLineSegment(from, to);
      pieces.InsertInd(unsigned(i), cap);
      t1s.insert(t1s.begin() + long(i), cap->GetTMin());
      t2s.insert(t2s.begin() + long(i), cap->GetTMax());
      ++caps;
      // The loop's increment returns to the same index, now the cap's. At i = 0 the unsigned index
      // wraps round and the increment brings it back to 0.
      --i; // the corner between the previous piece and the cap
    } else {
      failed = true;
    }
  }
  // A piece trimmed from both ends may have nothing left: ends moved to 0.7 and 0.4 have crossed.
  // Each range must stay at least Math3D::paramRegion long, or the join fails.
  for (size_t i = 0; i < pieces.Count() && !failed; ++i)
    if (t2s[i] - Math3D::paramRegion < t1s[i]) failed = true;
  if (failed) {
    // On failure the pieces are deleted here, caps included, so callers must not touch them after
    // a null result.
    for (MbCurve2D* piece : pieces) delete piece;
    pieces.Flush(noDelete);
    return nullptr;
  }
  auto* contour = new MbContour();
  for (size_t i = 0; i < pieces.Count(); ++i) {
    InitOffsetCurve(*pieces[i], t1s[i], t2s[i]);
    contour->AddSegment(pieces[i]);
  }
  // The contour holds the pieces now; the array just forgets them.
  pieces.Flush(noDelete);
  contour->CalculateParamLength();
  contour->SetClosed(closed);
  return contour;
}

} // namespace

// Appends behind whatever the array already holds and counts from there, which lets the recursive
// calls share one array.
int CreateOffsetCurves(const MbCurve2D& curve, double d, PArray<MbCurve2D>& pieces) {
  unsigned before = pieces.Count();
  switch (curve.IsA()) {
  case mt_Circle: {
    const auto& circle = static_cast<const MbCircle&>(curve);
    if (circle.IsLeft()) {
      // A clockwise circle grows to the left of its travel: the general offset keeps its sense.
      pieces.Add(GeneralOffset(curve, d));
      break;
    }
    // Left of a circle travelled this way is its inside, so a positive distance shrinks it: radius
    // 5 with d = 2 gives 3, with d = −2 gives 7.
    double r = circle.GetRadius() - d;
    if (OffsetRadius(r)) pieces.Add(new MbEllipse(r, r, circle.GetCentre(), 0.0));
    break;
  }
  case mt_Ellipse: {
    const auto& ellipse = static_cast<const MbEllipse&>(curve);
    // The equidistant of a true ellipse is not an ellipse, so changing the radii serves only for
    // equal ones.
    if (!IsCircular(ellipse)) {
      pieces.Add(GeneralOffset(curve, d));
      break;
    }
    double half = (ellipse.GetRadiusA() + ellipse.GetRadiusB()) / 2.0;
    double r = ellipse.IsLeft() ? half + d : half - d;
    if (!OffsetRadius(r)) break;
    auto* copy = static_cast<MbEllipse*>(ellipse.Duplicate());
    copy->SetRadiusA(r);
    copy->SetRadiusB(r);
    copy->Refresh();
    pieces.Add(copy);
    break;
  }
  case mt_Polyline: {
    const auto& poly = static_cast<const MbPolyline&>(curve);
    unsigned n = poly.pointList.Count();
    if (n < 2) break;
    // A closed polyline has one side more, from the last vertex back to the first: four vertices
    // give 4 sides closed and 3 open.
    unsigned segments = poly.closed ? n : n - 1;
    for (unsigned m = 0; m < segments; ++m)
      AddShiftedSegment(poly.pointList[m], poly.pointList[(m + 1) % n], d, pieces);
    break;
  }
  case mt_OffsetCurve: {
    const auto& offset = static_cast<const MbOffsetCurve&>(curve);
    // Distances add up on the common basis instead of nesting offsets: 2 on top of an offset of 3
    // becomes one offset of 5.
    pieces.Add(new MbOffsetExtendedCurve(const_cast<MbCurve2D&>(offset.GetBasisCurve()),
                                         offset.GetDistance() + d, curve.GetTMin(), curve.GetTMax(), false));
    break;
  }
  case mt_LineSeg:
  case mt_LineSegment:
    AddShiftedSegment(curve.GetLimitPoint(1), curve.GetLimitPoint(2), d, pieces);
    break;
  case mt_Arc: {
    const auto& arc = static_cast<const MbArc&>(curve);
    if (arc.GetCircle().IsLeft()) {
      pieces.Add(GeneralOffset(curve, d));
      break;
    }
    // Running the arc against its circle swaps left and right. Radius 5 with d = 1 gives 4 for s =
    // 1 and 6 for s = −1. The trims are passed on unchanged.
    int s = arc.GetTrim2() > arc.GetTrim1() ? 1 : -1;
    double r = arc.GetCircle().GetRadius() - s * d;
    if (OffsetRadius(r))
      pieces.Add(new MbArc(arc.GetCircle().GetCentre(), r, arc.GetTrim1(), arc.GetTrim2(), s));
    break;
  }
  case mt_EllipseArc: {
    const auto& arc = static_cast<const MbEllipseArc&>(curve);
    const MbEllipse& e = arc.GetEllipse();
    if (!IsCircular(e)) {
      pieces.Add(GeneralOffset(curve, d));
      break;
    }
    int s = arc.GetTrim2() > arc.GetTrim1() ? 1 : -1;
    double half = (e.GetRadiusA() + e.GetRadiusB()) / 2.0;
    // The ellipse's own direction and the sense of the trims each swap the side. With half = 5 and
    // d = 1, a left ellipse gives 6 for s = 1 and 4 for s = −1; otherwise it is the reverse.
    double r = e.IsLeft() ? half + s * d : half - s * d;
    if (!OffsetRadius(r)) break;
    auto* copy = static_cast<MbEllipseArc*>(arc.Duplicate());
    copy->SetEllipse().SetRadiusA(r);
    copy->SetEllipse().SetRadiusB(r);
    copy->SetEllipse().Refresh();
    copy->Refresh();
    pieces.Add(copy);
    break;
  }
  case mt_ReparamCurve: {
    // Marks where the pieces of the basis begin, so that entries added by earlier calls are not
    // wrapped again.
    unsigned first = pieces.Count();
    CreateOffsetCurves(curve.GetBasisCurve(), d, pieces);
    for (unsigned k = first; k < pieces.Count(); ++k) {
      MbCurve2D* piece = pieces[k];
      pieces[k] = new MbReparamCurve(*piece, curve.GetTMin(), curve.GetTMax());
      if (piece->GetUseCount() == 0) delete piece; // a reparametrised piece: its basis was taken
    }
    break;
  }
  case mt_PointCurve:
    // A point has no direction to be offset from, so it is copied whatever the distance.
    pieces.Add(curve.Duplicate());
    break;
  case mt_Contour: {
    const auto& contour = static_cast<const MbContour&>(curve);
    for (size_t k = 0; k < contour.GetSegmentsCount(); ++k)
      CreateOffsetCurves(*contour.GetSegment(k), d, pieces);
    break;
  }
  default:
    pieces.Add(GeneralOffset(curve, d));
    break;
  }
  return int(pieces.Count() - before);
}

MbContour* CreateOffsetContour(const MbContour& contour, double d, double xEpsilon, double yEpsilon) {
  if (contour.GetSegmentsCount() == 0) return nullptr;
  if (std::fabs(d) < Math3D::lengthEpsilon) return ContourDuplicate(contour, false);
  // The array must not own the pieces, since JoinOffsetPieces either puts them into the contour or
  // deletes them.
  PArray<MbCurve2D> pieces(unsigned(contour.GetSegmentsCount() * 5), 1, false);
  for (size_t k = 0; k < contour.GetSegmentsCount(); ++k)
    CreateOffsetCurves(*contour.GetSegment(k), d, pieces);
  return JoinOffsetPieces(pieces, d, contour.IsClosed(), xEpsilon, yEpsilon);
}

MbCurve2D* CreateOffsetCurve(const MbCurve2D& curve, double d, double xEpsilon, double yEpsilon) {
  if (curve.IsA() == mt_Contour)
    return CreateOffsetContour(static_cast<const MbContour&>(curve), d, xEpsilon, yEpsilon);
  PArray<MbCurve2D> pieces(5, 1, false);
  CreateOffsetCurves(curve, d, pieces);
  if (pieces.Count() == 0) return nullptr;
  // A single piece skips the join and keeps its full range; it is released from the array and
  // passes to the caller.
  if (pieces.Count() == 1) {
    MbCurve2D* only = pieces[0];
    pieces.Flush(noDelete);
    return only;
  }
  return JoinOffsetPieces(pieces, d, curve.IsClosed(), xEpsilon, yEpsilon);
}

bool InitOffsetCurve(MbCurve2D& curve, double t1, double t2) {
  switch (curve.IsA()) {
  case mt_Arc:
  case mt_EllipseArc: {
    auto& trimmed = static_cast<MbTrimmedCurve&>(curve);
    double b1 = 0.0, b2 = 0.0;
    int sense = 1;
    MovedTrims(trimmed, t1, t2, b1, b2, sense);
    trimmed.InitParam(b1, b2, sense, Math3D::paramRegion);
    trimmed.Refresh();
    return true;
  }
  case mt_LineSegment:
  case mt_OffsetExtendedCurve:
    return ReLimitInPlace(curve, t1, t2);
  case mt_ReparamCurve: {
    auto& reparam = static_cast<MbReparamCurve&>(curve);
    // The limits are mapped to the basis before Init replaces the range they are mapped through.
    InitOffsetCurve(reparam.SetBasisCurve(), reparam.BasisParameter(t1), reparam.BasisParameter(t2));
    reparam.Init(t1, t2);
    return true;
  }
  case mt_PointCurve:
    static_cast<MbPointCurve&>(curve).Init(t1, t2, curve.IsClosed());
    return true;
  default:
    // Other kinds, such as a full circle, cannot be re-limited here, so this only reports whether
    // the wanted range is the present one.
    return std::fabs(t1 - curve.GetTMin()) < Math3D::paramEpsilon &&
           std::fabs(t2 - curve.GetTMax()) < Math3D::paramEpsilon;
  }
}

// The result may be the argument itself, also for an unchanged range or a trimmed curve that can
// be moved in place. Callers must compare the two pointers before deleting either.
MbCurve2D* CreateExtendeCurve(MbCurve2D& curve, double t1, double t2) {
  double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  if (std::fabs(t1 - tmin) < Math3D::paramEpsilon && std::fabs(t2 - tmax) < Math3D::paramEpsilon)
    return &curve;
  switch (curve.IsA()) {
  case mt_LineSegment:
  case mt_OffsetExtendedCurve:
    ReLimitInPlace(curve, t1, t2);
    return &curve;
  case mt_ReparamCurve: {
    auto& reparam = static_cast<MbReparamCurve&>(curve);
    MbCurve2D& basis = reparam.SetBasisCurve();
    double w1 = reparam.BasisParameter(t1), w2 = reparam.BasisParameter(t2);
    MbCurve2D* extended = CreateExtendeCurve(basis, w1, w2);
    // A basis changed in place is already held; a newly made one has to be put in its stead.
    if (extended != &basis) reparam.SetBasisCurve(*extended);
    reparam.Init(t1, t2);
    return &curve;
  }
  case mt_Arc:
  case mt_EllipseArc: {
    auto& trimmed = static_cast<MbTrimmedCurve&>(curve);
    double b1 = 0.0, b2 = 0.0;
    int sense = 1;
    MovedTrims(trimmed, t1, t2, b1, b2, sense);
    NormalizeAngle(b1);
    NormalizeAngle(b2);
    const MbCurve2D& basis = trimmed.GetBasisCurve();
    // Normalising can bring the ends of a full turn together, which would leave an empty arc. On a
    // closed basis the second end is then put one period further: with a range of 0 to 6.28 and b1
    // = 1, b2 becomes 7.28.
    if (std::fabs(b1 - b2) < Math3D::paramRegion && basis.IsClosed())
      b2 = basis.GetTMax() + b1 - basis.GetTMin();
    trimmed.InitParam(b1, b2, sense, Math3D::paramRegion);
    trimmed.Refresh();
    return &curve;
  }
  case mt_TrimmedCurve: {
    auto& trimmed = static_cast<MbTrimmedCurve&>(curve);
    double b1 = 0.0, b2 = 0.0;
    int sense = 1;
    MovedTrims(trimmed, t1, t2, b1, b2, sense);
    const MbCurve2D& basis = trimmed.GetBasisCurve();
    // Trims in rising order whatever the sense, for comparison with the basis range. A closed
    // basis takes any range; an open one must contain it within Math3D::paramEpsilon, otherwise a
    // new curve is made below.
    double lo = sense > 0 ? b1 : b2, hi = sense > 0 ? b2 : b1;
    if (basis.IsClosed() ||
        (lo + Math3D::paramEpsilon > basis.GetTMin() && hi - Math3D::paramEpsilon < basis.GetTMax())) {
      trimmed.InitParam(b1, b2, sense, Math3D::paramRegion);
      trimmed.Refresh();
      return &curve;
    }
    break;
  }
  default:
    break;
  }
  // The new curve holds a copy: holding the argument by a use count would delete it with the
  // result, and the caller still owns it.
  if (!curve.IsClosed() && (t1 + Math3D::paramEpsilon <= tmin || t2 - Math3D::paramEpsilon >= tmax))
    return new MbOffsetExtendedCurve(curve, 0.0, t1, t2, false);
  // The curve is closed or the range stays within its ends, so trimming a copy is enough. An open
  // curve reaching further became an offset of distance 0 above, a kind that can run beyond its
  // ends.
  MbCurve2D* copy = curve.Duplicate();
  MbCurve2D* piece = new MbLenTrimmedCurve(*copy, t1, t2, 1, Math::paramEpsilon);
  if (copy->GetUseCount() == 0) delete copy; // a trimmed copy: its basis was taken
  return piece;
}
