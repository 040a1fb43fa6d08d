/*
 * Cuts a piece out of a 2D curve between two parameters and returns it as a new curve, running the
 * way sense asks. CreateCurveSegment settles the parameters first (finite, order, whole turn),
 * then picks a rule by kind. Wrapping kinds map the parameters to their basis and call it again,
 * and a contour passes it to ContourPiece as the cut for its end segments. CreateSmoothSegment
 * goes the same way but turns polyline pieces into cubic splines. The remaining functions merge
 * sorted parameters, give a distance tolerance at a parameter, build a curve from points and
 * measure on which side of a line a curve lies.
 */
#include "vw3curve/curve2d/curve2d_segment.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_area.h"

#include <algorithm>
#include <cmath>

namespace {

// Vertices of a polyline lie at whole parameters; this keeps a parameter at a vertex out of the
// vertices between the ends.
constexpr double kVertexGap = 1e-8;

bool Near(double a, double b) { return std::fabs(a - b) < Math3D::paramEpsilon; }

// Own parameter of a trimmed kind to the parameter of its basis.
double TrimmedToBasis(const MbTrimmedCurve& trimmed, double t) {
  // The own parameter counts from 0 at the first trim, towards the second. With trims 5 and 2, t =
  // 1 is 4 on the basis, so a growing t runs backwards there.
  double b1 = trimmed.GetTrim1(), b2 = trimmed.GetTrim2();
  return b2 > b1 ? b1 + t : b1 - t;
}

// A whole turn of a circular curve from the point at t1: an ellipse of radius r starting there,
// running the way the sense asks on a curve whose frame is left (clockwise) or not.
MbCurve2D* FullTurn(const MbCurve2D& curve, double r, const MbCartPoint& centre, double t1, int sense,
                    bool left) {
  MbCartPoint start;
  curve._PointOn(t1, start);
  // The direction from the centre to the start point becomes the axis angle of the new ellipse.
  // Both radii are equal, so turning the axis moves only the start and not the shape.
  double angle = std::atan2(start.y - centre.y, start.x - centre.x);
  auto* ellipse = new MbEllipse(r, r, centre, angle);
  // A forward turn on a left frame and a backward turn on a right one are both clockwise. Just
  // these two cases need the inversion.
  if ((sense > 0) == left) ellipse->Inverse();
  return ellipse;
}

// A vertex index of a parameter, kept within the range of int.
long long Index(double t) { return (long long)std::max(-1e15, std::min(1e15, t)); }

// Calls vertex for the indices from first to last (step +1 or -1): on an open polyline only the
// existing vertices, on a closed one at most one turn and a vertex.
template <class Vertex>
void Vertices(long long first, long long last, int step, int n, bool closed, Vertex vertex) {
  // The clamp goes one step past each end, to -1 and n, so a range wholly outside the polyline
  // still stays outside. The callback of PolylinePiece drops these two indices.
  if (!closed) {
    first = std::max(-1ll, std::min((long long)n, first));
    last = std::max(-1ll, std::min((long long)n, last));
  }
  // The count is zero or negative when no vertex lies between the ends, and the loop then does not
  // run. From 1.2 to 1.7 first is 2 and last is 1, which gives 0.
  long long count = step > 0 ? last - first + 1 : first - last + 1;
  count = std::min(count, (long long)n + 1);
  for (long long k = 0; k < count; ++k) vertex(first + step * k);
}

// Builds an open polyline from the point at t1, the vertices strictly between and the point at t2.
// The two ends are evaluated on the curve, so they need not be vertices.
MbCurve2D* PolylinePiece(const MbPolyline& poly, double t1, double t2, int sense) {
  int n = int(poly.pointList.Count());
  if (n < 1) return nullptr;
  double period = poly.GetTMax() - poly.GetTMin();
  SArray<MbCartPoint> points(unsigned(n) + 2, 4);
  auto vertex = [&](long long i) {
    if (poly.closed)
      points.Add(poly.pointList[unsigned(((i % n) + n) % n)]);
    else if (i >= 0 && i < n)
      points.Add(poly.pointList[unsigned(i)]);
  };
  if (sense > 0) {
    // Past the seam the end moves up one period, so that the indices keep growing. With 4
    // vertices, 3.5 to 0.5 becomes 3.5 to 4.5, and index 4 wraps to vertex 0.
    if (poly.closed && t1 > t2) t2 += period;
    MbCartPoint p;
    poly._PointOn(t1, p);
    points.Add(p);
    // The gap keeps an end that lies on a vertex from being added twice. From 1 to 3 only vertex 2
    // is added here, since 1 and 3 come from _PointOn. Index bounds the value before the cast, as
    // casting a double too large for the integer type is undefined.
    Vertices(Index(std::floor(t1 + kVertexGap)) + 1, Index(std::floor(t2 - kVertexGap)), 1, n, poly.closed,
             vertex);
  } else {
    if (poly.closed && t1 < t2) t1 += period;
    MbCartPoint p;
    poly._PointOn(t1, p);
    points.Add(p);
    Vertices(Index(std::floor(t1 - kVertexGap)), Index(std::floor(t2 + kVertexGap)) + 1, -1, n, poly.closed,
             vertex);
  }
  MbCartPoint q;
  poly._PointOn(t2, q);
  points.Add(q);
  return new MbPolyline(points, false);
}

// Cuts the basis only where it exists and rebuilds the extension around the cut with the same
// distance. The limits t1 and t2 are restated in the piece's own parameter, which need not start
// where the basis did.
MbCurve2D* ExtendedOffsetPiece(const MbOffsetExtendedCurve& curve, double t1, double t2, int sense) {
  const MbCurve2D& basis = curve.GetBasisCurve();
  double bmin = basis.GetTMin(), bmax = basis.GetTMax(), r = Math::paramRegion;
  // From here on the work is done forwards; the Inverse at the end restores the direction.
  if (sense <= 0) std::swap(t1, t2);
  bool open = !basis.IsClosed();
  MbCurve2D* piece = nullptr;
  if (open && t1 < bmin - r && t2 > bmax + r) {
    piece = basis.Duplicate();
  } else if (open && t1 < bmin - r) {
    // The overhang d is negative and is carried over to the new piece. On a basis from 0 to 10, a
    // piece from -2 to 6 cuts 0 to 6 and starts 2 before the start of that cut.
    double d = t1 - bmin;
    piece = CreateCurveSegment(basis, bmin, t2, 1);
    if (piece != nullptr) {
      t1 = piece->GetTMin() + d;
      t2 = piece->GetTMax();
    }
  } else if (open && t2 > bmax + r) {
    double d = t2 - bmax;
    piece = CreateCurveSegment(basis, t1, bmax, 1);
    if (piece != nullptr) {
      t1 = piece->GetTMin();
      t2 = piece->GetTMax() + d;
    }
  } else {
    piece = CreateCurveSegment(basis, t1, t2, 1);
    if (piece != nullptr) {
      t1 = piece->GetTMin();
      t2 = piece->GetTMax();
    }
  }
  if (piece == nullptr) return nullptr;
  auto* result = new MbOffsetExtendedCurve(*piece, curve.GetDistance(), t1, t2, true);
  if (sense <= 0) result->Inverse();
  return result;
}

// The contour's piece from t1 to t2; first and last pieces by cut, the segments between them
// duplicated (inverted against the contour).
template <class Cut>
MbContour* ContourPiece(const MbContour& contour, double t1, double t2, int sense, Cut cut) {
  int n = int(contour.GetSegmentsCount());
  if (n == 0) return nullptr;
  double u1 = 0.0, u2 = 0.0;
  int k1 = contour.FindSegment(t1, u1);
  int k2 = contour.FindSegment(t2, u2);
  const double r = Math3D::paramRegion;
  // Indices may run past n once the seam is crossed, so each access folds them back into 0 to n -
  // 1.
  auto seg = [&](int k) -> const MbCurve2D& { return *contour.GetSegment(size_t(((k % n) + n) % n)); };
  auto* result = new MbContour();
  bool closed = contour.IsClosed();
  if (sense > 0) {
    // The same segment with the end at or before the start runs round the seam (or is a whole
    // turn): the end lies on that segment's next repetition.
    if (closed && (k2 < k1 || (k2 == k1 && u2 <= u1))) k2 += n;
    // A start at the very end of its segment would give an empty first piece, so it moves to the
    // start of the next segment. The test k2 > k1 keeps at least one segment. The end is treated
    // likewise below.
    if (u1 + r >= seg(k1).GetTMax() && k2 > k1) {
      ++k1;
      u1 = seg(k1).GetTMin();
    }
    if (u2 - r <= seg(k2).GetTMin() && k2 > k1) {
      --k2;
      u2 = seg(k2).GetTMax();
    }
    if (k1 == k2) {
      result->AddSegment(cut(seg(k1), u1, u2, sense));
    } else {
      // With 4 segments, k1 = 3 and k2 = 1 raised to 5, this cuts the tail of segment 3, copies
      // segment 0 whole and cuts the head of segment 1.
      result->AddSegment(cut(seg(k1), u1, seg(k1).GetTMax(), sense));
      for (int k = k1 + 1; k < k2; ++k) result->AddSegment(seg(k).Duplicate());
      result->AddSegment(cut(seg(k2), seg(k2).GetTMin(), u2, sense));
    }
  } else {
    // Mirror of the forward case: the start is raised by n, so that the walk goes down from k1 to
    // k2 across the seam.
    if (closed && (k2 > k1 || (k2 == k1 && u2 >= u1))) k1 += n;
    if (u1 - r <= seg(k1).GetTMin() && k2 < k1) {
      --k1;
      u1 = seg(k1).GetTMax();
    }
    if (u2 + r >= seg(k2).GetTMax() && k2 < k1) {
      ++k2;
      u2 = seg(k2).GetTMin();
    }
    if (k1 == k2) {
      result->AddSegment(cut(seg(k1), u1, u2, sense));
    } else {
      result->AddSegment(cut(seg(k1), u1, seg(k1).GetTMin(), sense));
      for (int k = k1 - 1; k > k2; --k) result->AddSegment(seg(k).InverseDuplicate());
      result->AddSegment(cut(seg(k2), seg(k2).GetTMax(), u2, sense));
    }
  }
  return result;
}

// Kinds without a rule of their own: an extended curve beyond the ends of an open curve,
// a trimmed copy within them.
MbCurve2D* GeneralPiece(const MbCurve2D& curve, double t1, double t2, int sense) {
  // A closed curve has no end to run past, so it goes straight to the trimmed copy.
  if (!curve.IsClosed()) {
    double lo = std::min(t1, t2), hi = std::max(t1, t2);
    if (lo + Math3D::paramEpsilon <= curve.GetTMin() || hi - Math3D::paramEpsilon >= curve.GetTMax()) {
      // The wrapper holds a copy (same = false): holding the caller's const curve by a use
      // count would delete a curve it does not own.
      auto* result = new MbOffsetExtendedCurve(const_cast<MbCurve2D&>(curve), 0.0, lo, hi, false);
      if (sense <= 0) result->Inverse();
      return result;
    }
  }
  MbCurve2D* copy = curve.Duplicate();
  MbCurve2D* piece = new MbLenTrimmedCurve(*copy, t1, t2, sense, Math::paramEpsilon);
  if (copy->GetUseCount() == 0) delete copy; // a trimmed copy: its basis was taken
  return piece;
}

} // namespace

// Sorts ascending and merges values closer than tolerance to their lower neighbour. A chain of
// close values shrinks to its smallest: 0, 0.6 and 1.2 with tolerance 1 leave only 0. Values that
// are not numbers are never merged, as the comparison fails for them.
void SortArray(SArray<double>& params, double tolerance) {
  // Values that are not numbers go last: the order stays strict and weak for std::sort.
  std::sort(params.begin(), params.end(),
            [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  // Running from the back, a removal shifts only entries already visited. An empty array ends the
  // loop at its first test.
  for (unsigned i = params.Count(); i-- > 1;)
    if (std::fabs(params[i] - params[i - 1]) < tolerance) params.RemoveInd(i);
}

// The caller owns the returned curve. Null comes back for parameters that are not finite, for an
// empty range on an open curve, and where a kind's own rule yields no piece.
MbCurve2D* CreateCurveSegment(const MbCurve2D& curve, double t1, double t2, int sense) {
  if (!std::isfinite(t1) || !std::isfinite(t2)) return nullptr;
  double tmin = curve.GetTMin(), tmax = curve.GetTMax(), period = tmax - tmin;
  bool closed = curve.IsClosed();
  // Equal parameters on a closed curve ask for a turn, not for nothing: with period 4 and sense 1,
  // t1 = t2 = 1 becomes 1 to 5. On an open curve they give null, but the tolerance shrinks with a
  // parameter range below 1, so short ranges can still be cut.
  if (std::fabs(t1 - t2) < Math3D::paramEpsilon) {
    if (closed) {
      if (sense > 0)
        t2 = t1 + period;
      else
        t1 = t2 - period;
    } else if (std::fabs(t1 - t2) < Math3D::paramEpsilon * std::min(1.0, std::fabs(period))) {
      return nullptr;
    }
  }
  // On an open curve the order carries no information and is made to agree with sense. On a closed
  // one it must stay, because t1 > t2 going forwards means crossing the seam.
  if (!closed && ((sense > 0 && t1 > t2) || (sense <= 0 && t1 < t2))) std::swap(t1, t2);
  if (sense > 0) {
    if ((Near(t1, tmin) && Near(t2, tmax)) || (closed && Near(t1, tmax) && Near(t2, tmin)))
      return curve.Duplicate();
  } else if ((Near(t1, tmax) && Near(t2, tmin)) || (closed && Near(t1, tmin) && Near(t2, tmax))) {
    return curve.InverseDuplicate();
  }

  switch (curve.IsA()) {
  case mt_Line:
    return new MbLineSegment(static_cast<const MbLine&>(curve), t1, t2, 1);
  case mt_Circle: {
    const auto& circle = static_cast<const MbCircle&>(curve);
    if (std::fabs(std::fabs(t2 - t1) - period) < Math3D::paramEpsilon)
      return FullTurn(circle, circle.GetRadius(), circle.GetCentre(), t1, sense, circle.IsLeft());
    return new MbArc(circle, t1, t2, sense);
  }
  case mt_Ellipse: {
    const auto& ellipse = static_cast<const MbEllipse&>(curve);
    double a = ellipse.GetRadiusA(), b = ellipse.GetRadiusB();
    // FullTurn knows a single radius, so a whole turn takes that way only when the radii agree
    // relative to their size. Otherwise the turn stays an elliptic arc.
    if (std::fabs(std::fabs(t2 - t1) - period) < Math3D::paramEpsilon &&
        std::fabs(a - b) < Math3D::paramEpsilon * std::fabs(a + b))
      return FullTurn(ellipse, (a + b) / 2.0, ellipse.GetCentre(), t1, sense, ellipse.IsLeft());
    return new MbEllipseArc(ellipse, t1, t2, sense);
  }
  case mt_Polyline:
    return PolylinePiece(static_cast<const MbPolyline&>(curve), t1, t2, sense);
  case mt_LineSeg: {
    MbCartPoint p, q;
    curve._PointOn(t1, p);
    curve._PointOn(t2, q);
    return new MbLineSegment(p, q);
  }
  case mt_Arc:
  case mt_EllipseArc:
  case mt_TrimmedCurve: {
    const auto& trimmed = static_cast<const MbTrimmedCurve&>(curve);
    bool along = trimmed.GetTrim2() > trimmed.GetTrim1();
    // Cutting the basis directly avoids a trimmed curve on top of a trimmed curve. When the trims
    // run down, the mapped parameters run down too, so sense is flipped to match.
    return CreateCurveSegment(trimmed.GetBasisCurve(), TrimmedToBasis(trimmed, t1),
                              TrimmedToBasis(trimmed, t2), along ? sense : -sense);
  }
  case mt_OffsetExtendedCurve:
    return ExtendedOffsetPiece(static_cast<const MbOffsetExtendedCurve&>(curve), t1, t2, sense);
  case mt_ReparamCurve: {
    const auto& reparam = static_cast<const MbReparamCurve&>(curve);
    MbCurve2D* piece = CreateCurveSegment(reparam.GetBasisCurve(), reparam.BasisParameter(t1),
                                          reparam.BasisParameter(t2), sense);
    if (piece == nullptr) return nullptr;
    // The piece gets a range from 0 to the span of the outer parameters, so a cut from 2 to 5 runs
    // from 0 to 3 whatever range the basis piece has.
    MbCurve2D* result = new MbReparamCurve(*piece, 0.0, std::fabs(t1 - t2));
    if (piece->GetUseCount() == 0) delete piece; // a reparametrised piece: its basis was taken
    return result;
  }
  case mt_Contour:
    return ContourPiece(static_cast<const MbContour&>(curve), t1, t2, sense, CreateCurveSegment);
  case mt_Cosinusoid:
  case mt_LineSegment:
  case mt_PointCurve:
  case mt_ProjCurve:
    return curve.Trimmed(t1, t2, sense);
  default:
    return GeneralPiece(curve, t1, t2, sense);
  }
}

MbCurve2D* CreateSmoothSegment(const MbCurve2D& curve, double t1, double t2, int sense) {
  if (curve.IsA() == mt_Polyline) {
    MbCurve2D* piece = CreateCurveSegment(curve, t1, t2, sense);
    // Null and other kinds go back as they are; the check also guards the cast below.
    if (piece == nullptr || piece->IsA() != mt_Polyline) return piece;
    MbCurve2D* spline = static_cast<MbPolyline*>(piece)->CubicSpline();
    if (piece->GetUseCount() < 1) delete piece;
    return spline;
  }
  if (curve.IsA() == mt_Contour) {
    MbContour* contour =
        ContourPiece(static_cast<const MbContour&>(curve), t1, t2, sense, CreateSmoothSegment);
    if (contour == nullptr || contour->GetSegmentsCount() != 1) return contour;
    // A single segment is returned without its contour. It has to be detached before the contour
    // is deleted.
    MbCurve2D* only = contour->DetachSegment(0);
    delete contour;
    return only;
  }
  return CreateCurveSegment(curve, t1, t2, sense);
}

// Gives the tight paramRegion at a vertex or knot and a looser distance between them, largest
// halfway. Wrapping kinds ask their basis, and kinds without a rule get paramRegion.
double GetDistanceEpsilon(const MbCurve2D& curve, double t) {
  const double region = Math3D::paramRegion;
  switch (curve.IsA()) {
  case mt_Polyline: {
    if (std::fabs(t - std::floor(t + 1e-7)) < region) return region;
    // f is the distance to the nearest vertex, from 0 to 0.5. At t = 2.25 it is 0.25, which gives
    // 0.000625 plus 0.75 of paramRegion.
    double f = std::fabs(t - std::floor(t + 0.5));
    return std::max(region, 0.5 * f * 0.005 + (1.0 - f) * region);
  }
  case mt_CubicSpline: {
    int i0 = 0, i1 = 0;
    double ta = 0.0, tb = 0.0, tc = t;
    if (!static_cast<const MbCubicSpline&>(curve).CheckParam(tc, i0, i1, ta, tb)) return 0.002;
    double da = std::fabs(t - ta), db = std::fabs(t - tb);
    if (da < region || db < region) return region;
    double length = std::fabs(tb - ta);
    if (length == 0.0) return 0.002;
    // m is the share of the span to the nearer knot, at most 0.5. For t = 1 in a span from 0 to 4
    // it is 0.25, giving 0.0005 plus 0.75 of paramRegion.
    double m = std::min(da, db) / length;
    return std::max(region, m * 0.4 * 0.005 + (1.0 - m) * region);
  }
  case mt_TrimmedCurve: {
    const auto& trimmed = static_cast<const MbTrimmedCurve&>(curve);
    return GetDistanceEpsilon(trimmed.GetBasisCurve(), TrimmedToBasis(trimmed, t));
  }
  case mt_OffsetExtendedCurve:
    return GetDistanceEpsilon(curve.GetBasisCurve(), t);
  case mt_ReparamCurve: {
    const auto& reparam = static_cast<const MbReparamCurve&>(curve);
    return GetDistanceEpsilon(reparam.GetBasisCurve(), reparam.BasisParameter(t));
  }
  default:
    return region;
  }
}

// Changes the caller's array: a last point repeating the first is removed and makes the curve
// closed, and the cubic spline also drops coincident neighbours. Null comes back when fewer than
// two points remain.
MbCurve2D* CreatePolyCurve(SArray<MbCartPoint>& points, MbeObjType kind) {
  int n = int(points.Count());
  if (n < 1) return nullptr;
  int last = n - 1;
  bool closed = false;
  if (n >= 3 && std::fabs(points[0].x - points[unsigned(last)].x) <= Math3D::paramRegion &&
      std::fabs(points[0].y - points[unsigned(last)].y) <= Math3D::paramRegion) {
    points.RemoveInd(unsigned(last));
    closed = true;
    // last is the index of the last point left: of 4 points with the fourth on the first, 3 remain
    // and last is 2.
    last = n - 2;
  }
  if (last < 1) return nullptr;
  MbCurve2D* result = nullptr;
  switch (kind) {
  case mt_Polyline:
    result = new MbPolyline(points, closed);
    break;
  case mt_Bezier: {
    auto* bezier = new MbBezier();
    bezier->Init(points, closed);
    result = bezier;
    break;
  }
  case mt_Hermit:
    result = new MbHermit(points, closed, MbVector(), MbVector());
    break;
  case mt_Nurbs:
    // With fewer points than curveDegree no NURBS is built, and the polyline at the end takes its
    // place.
    if (last + 1 >= Math3D::curveDegree) {
      auto* nurbs = new MbNurbs(Math3D::curveDegree, points, closed);
      // One unit of parameter per span; a closed curve has one span more, back to the first point.
      // Three points give 0 to 2 when open and 0 to 3 when closed.
      nurbs->SetLimitParam(0.0, closed ? last + 1 : last);
      nurbs->ThroughPoints();
      result = nurbs;
    }
    break;
  case mt_LineSegment:
    result = new MbLineSegment(points[0], points[unsigned(last)]);
    break;
  // Parameters are the summed chord lengths, so they must grow from point to point. Points at x =
  // 0, 3, 3, 7 lose one of the two equal points and get 0, 3, 7.
  case mt_CubicSpline: {
    SArray<double> params(points.Count(), 4);
    params.Add(0.0);
    double sum = 0.0;
    unsigned previous = 0;
    for (int i = 1; i <= last;) {
      double d = (points[unsigned(i)] - points[previous]).Length();
      if (d < Math3D::paramRegion) {
        if (i < last) {
          points.RemoveInd(unsigned(i));
          --last;
          continue;
        }
        // Dropping the earlier point keeps the true end of the curve. params already holds one
        // value for each point left, so nothing is added. With only two points left both stay.
        if (i - 1 > 0) {
          // The last point takes the place and the parameter of the one before it.
          points.RemoveInd(unsigned(i - 1));
          break;
        }
      }
      sum += d;
      params.Add(sum);
      previous = unsigned(i);
      ++i;
    }
    auto* spline = new MbCubicSpline();
    spline->Init(points, params, closed);
    result = spline;
    break;
  }
  default:
    break;
  }
  if (result == nullptr) result = new MbPolyline(points, closed);
  return result;
}

// Signed distance of the curve's centre from the line p1 to p2, positive on the left. For (0,0),
// (2,0) and centre (1,3) it is 3. Zero also stands for coincident points and for a curve without a
// centre.
double CurveRelative(const MbCurve2D& curve, const MbCartPoint& p1, const MbCartPoint& p2) {
  MbVector v = p2 - p1;
  double length = v.Length();
  if (length == 0.0) return 0.0;
  v = v / length;
  MbCartPoint centre;
  if (!curve.GetCentre(centre)) return 0.0;
  MbVector w = centre - p1;
  return v.x * w.y - v.y * w.x;
}

// Signed area of a closed curve, or for an open one of the region between it and the line through
// p1 and p2. The sum is kept doubled until the return, because each cross product is twice a
// triangle's area.
double ContourRelative(const MbCurve2D& curve, const MbCartPoint& p1, const MbCartPoint& p2, double angle) {
  double area = 2.0 * AreaSign(curve, angle, false);
  if (!curve.IsClosed()) {
    MbLine line(p1, p2);
    auto cross = [](const MbCartPoint& u, const MbCartPoint& v) { return u.x * v.y - u.y * v.x; };
    auto foot = [&](const MbCartPoint& p) {
      double t = line.PointProjection(p);
      MbCartPoint f;
      line.PointOn(t, f);
      return f;
    };
    MbCartPoint e = curve.GetLimitPoint(2), s = curve.GetLimitPoint(1);
    MbCartPoint fe = foot(e), fs = foot(s);
    // Closes the outline from the curve's end to its foot, along the line, and up to the start. On
    // the x axis with start (0,1) and end (4,1) these terms are -4, 0 and 0.
    area += cross(e, fe) + cross(fe, fs) + cross(fs, s);
  }
  return area / 2.0;
}
