// The chart curve in the parameter planes of its surfaces: (u, v) at a parameter, UV polylines
// through the chart's nodes, UV cubic NURBS curves through them (projected onto a surface that is
// not the chart's own) and the intersection curve built from either.
#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/intersection_point_on.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/proj_crv.h"
#include "vw3surf/surface/surface.h"

namespace {

// Expresses a chart curve as (u, v) data on its two surfaces. Queries at one parameter orient it,
// find the segment that holds it, then reuse a node or cache, compute an exact point or
// interpolate linearly. The list builders first turn the request into ascending chart parameters,
// refine the chart, collect the ordered nodes inside the range, shift them by whole periods where
// the range runs through the seam, and reverse the result at the end if needed. Though const,
// these methods work through mutable state of the curve (its sense, its chart and the exact-node
// caches), so calls on one curve depend on each other's changes.
const double kRound = 2.220446049250313e-16; // 2^-52

MbCartPoint First(const MbHeptaVector& n) { return MbCartPoint(n.firstU, n.firstV); }
MbCartPoint Second(const MbHeptaVector& n) { return MbCartPoint(n.secondU, n.secondV); }

// Interpolates linearly in the parameter: between nodes at 2 and 4, tt = 3 gives w = 0.5. A
// segment of zero or non-finite length answers a's values instead of dividing. w is not clamped,
// and the values are taken as stored, with no shift by a period.
void Lerp(const MbHeptaVector& a, const MbHeptaVector& b, double tt, MbCartPoint& uv1, MbCartPoint& uv2) {
  const double h = b.parameter - a.parameter;
  const double w = h != 0.0 && std::isfinite(h) ? (tt - a.parameter) / h : 0.0;
  uv1 = MbCartPoint(a.firstU + (b.firstU - a.firstU) * w, a.firstV + (b.firstV - a.firstV) * w);
  uv2 = MbCartPoint(a.secondU + (b.secondU - a.secondU) * w, a.secondV + (b.secondV - a.secondV) * w);
}

// Sets the curve's sense for a scope and restores it on every exit.
class SenseScope {
public:
  SenseScope(char& sense, char value) : ref(sense), saved(sense) { ref = value; }
  ~SenseScope() { ref = saved; }
  SenseScope(const SenseScope&) = delete;
  SenseScope& operator=(const SenseScope&) = delete;

private:
  char& ref;
  char saved;
};

// Spines are compared by address, so an equal copy of the spine does not match.
bool IsEdgeOnSpine(const MbSurface& s, const MbCurve3D* spine) {
  return s.IsA() == gt_BlendedEdge && static_cast<const MbBlendedEdge&>(s).GetSpine() == spine;
}

bool SameBasis(const MbSurface& basis, const MbSurface& chartSurface) {
  const MbSurface& own = chartSurface.GetBasisSurface();
  return &basis == &own || basis.IsSame(own);
}

// Side of a target surface: +1 for the first chart surface (or the blended edge that it bounds), -1
// for the second, 0 otherwise.
int SideOf(const MbSurface& target, const MbSurface& s1, const MbSurface& s2) {
  // Matching is by address alone. An equal but separate surface gets side 0, and CreateParamSpline
  // then projects onto it instead of reading the chart's values.
  auto matches = [&target](const MbSurface& s) {
    if (&target == &s) return true;
    return s.IsA() == gt_BlendBound && &static_cast<const MbBlendBound&>(s).GetBlendedEdge() == &target;
  };
  if (matches(s1)) return 1;
  if (matches(s2)) return -1;
  return 0;
}

} // namespace

// t is a local copy, so the correction by CheckParam does not reach the caller. A failed exact
// computation is not reported: the linear estimate is returned with true.
bool MbChartIntersection::ParmPoints(double t, MbCartPoint& uv1, MbCartPoint& uv2) const {
  if (!IsBuilt() || !std::isfinite(t)) return false;
  CheckParam(t);
  const double tt = Oriented(t);
  const MbHeptaVector* n0 = nullptr;
  const MbHeptaVector* n1 = nullptr;
  int p0 = 0;
  int p1 = 0;
  if (!SegmentFor(tt, n0, n1, p0, p1)) return false;
  // Order positions of -1 mark a limit's own segment, which lies outside the ordered chart nodes
  // and is interpolated without trying an exact point.
  if (p0 < 0) {
    Lerp(*n0, *n1, tt, uv1, uv2);
    return true;
  }
  for (const MbHeptaVector* n :
       {n0, n1, static_cast<const MbHeptaVector*>(&exactNode), static_cast<const MbHeptaVector*>(&auxNode)}) {
    // The tolerance is absolute. Above 2 neighbouring doubles are farther apart than this, so
    // there the test amounts to equality.
    if (std::fabs(n->parameter - tt) <= kRound) {
      uv1 = First(*n);
      uv2 = Second(*n);
      return true;
    }
  }
  // CalFun leaves its answer in the pointOn record, so the values must be read before another
  // computation reuses it.
  if (CalFun(*n0, *n1, tt)) {
    uv1 = MbCartPoint(pointOn->u1, pointOn->v1);
    uv2 = MbCartPoint(pointOn->u2, pointOn->v2);
  } else {
    Lerp(*n0, *n1, tt, uv1, uv2);
  }
  return true;
}

// The first surface is tested first, so when both match, first comes back true. A false first
// means the second surface only together with a true return.
bool MbChartIntersection::IsSameNormal(const MbSurface* s, bool& first) const {
  first = false;
  if (s == nullptr || surface1 == nullptr || surface2 == nullptr) return false;
  // A blended edge is decided by its spine alone; its basis surface is not compared.
  if (s->IsA() == gt_BlendedEdge) {
    const MbCurve3D* spine = static_cast<const MbBlendedEdge*>(s)->GetSpine();
    first = IsEdgeOnSpine(*surface1, spine);
    return first || IsEdgeOnSpine(*surface2, spine);
  }
  const MbSurface& b = s->GetBasisSurface();
  first = SameBasis(b, *surface1);
  return first || SameBasis(b, *surface2);
}

// Takes the same route as ParmPoints but replaces the exact computation by interpolation, so it
// leaves the pointOn record alone and costs less where an estimate will do.
bool MbChartIntersection::GetNearPoint(double t, MbCartPoint& uv, const MbSurface* s) const {
  bool first = false;
  if (!IsBuilt() || !std::isfinite(t) || !IsSameNormal(s, first) || chart->orderLast < 1) return false;
  CheckParam(t);
  const double tt = Oriented(t);
  const MbHeptaVector* n0 = nullptr;
  const MbHeptaVector* n1 = nullptr;
  int p0 = 0;
  int p1 = 0;
  if (!SegmentFor(tt, n0, n1, p0, p1)) return false;
  MbCartPoint uv1;
  MbCartPoint uv2;
  bool done = false;
  if (p0 >= 0) {
    for (const MbHeptaVector* n : {n0, n1, static_cast<const MbHeptaVector*>(&exactNode),
                                   static_cast<const MbHeptaVector*>(&auxNode)}) {
      if (std::fabs(n->parameter - tt) <= kRound) {
        uv1 = First(*n);
        uv2 = Second(*n);
        done = true;
        break;
      }
    }
  }
  // Reached for limit segments as well as for chart parameters that hit neither a segment end nor
  // a cache.
  if (!done) Lerp(*n0, *n1, tt, uv1, uv2);
  uv = first ? uv1 : uv2;
  return true;
}

// The zeros left for an open direction make AdjustToPeriod skip that coordinate.
MbChartIntersection::Periods MbChartIntersection::SurfacePeriods(const MbSurface& s) {
  Periods p;
  if (s.IsUClosed()) {
    p.u = s.GetUMax() - s.GetUMin();
    p.halfU = 0.5 * p.u;
  }
  if (s.IsVClosed()) {
    p.v = s.GetVMax() - s.GetVMin();
    p.halfV = 0.5 * p.v;
  }
  return p;
}

void MbChartIntersection::AdjustToPeriod(const Periods& periods, const MbCartPoint& previous,
                                         MbCartPoint& uv) {
  auto adjust = [](double period, double half, double prev, double& x) {
    // The negated comparisons also return on NaN. A difference of exactly half a period is left as
    // it is.
    if (!(period > 0.0) || !(std::fabs(x - prev) > half)) return;
    double d = x - prev;
    // Brings d into one period from 0, and the next step picks the shorter way round. With period
    // 10, previous 9.5 and x = 0.5, d goes from -9 to 1 and x becomes 10.5. The result may
    // therefore leave the surface's own range, which keeps the image continuous.
    d -= period * std::floor(d / period);
    if (d > half)
      d -= period;
    else if (d < -half)
      d += period;
    if (std::isfinite(d)) x = prev + d;
  };
  adjust(periods.u, periods.halfU, previous.x, uv.x);
  adjust(periods.v, periods.halfV, previous.y, uv.y);
}

void MbChartIntersection::FinishParamPolyline(MbPolyline& poly, bool closedCurve, bool closeHint) {
  const int n = poly.GetPointsCount();
  bool closed = false;
  // Closing needs at least three points, a closed curve and ends that meet in both u and v. A
  // curve that runs once round a periodic surface has ends a full period apart after adjustment,
  // so its image stays open.
  if (n - 1 > 1 && closedCurve && closeHint) {
    const MbCartPoint& a = poly.pointList[0];
    const MbCartPoint& b = poly.pointList[static_cast<size_t>(n - 1)];
    closed =
        std::fabs(a.x - b.x) < Math3D::constParamEpsilon && std::fabs(a.y - b.y) < Math3D::constParamEpsilon;
  }
  if (closed) poly.RemovePoint(n - 1);
  poly.SetClosed(closed);
  poly.pointList.Adjust();
}

// With nodes at 0, 1, 2, 3, 4, a range from 0.5 to 2.5 gives positions 1 to 2. A range with no
// node inside, such as 1.2 to 1.8, gives first = 2 and last = 1, so the callers' loops do nothing.
bool MbChartIntersection::ImageNodes(double start, double end, bool wraps, int& first, int& last) const {
  int a0 = 0;
  int a1 = 0;
  int b0 = 0;
  int b1 = 0;
  // The search clamps its argument, so copies are passed and the tests below still compare with
  // the requested ends.
  double s = start;
  double e = end;
  if (!chart->FindOrderedSegment(s, a0, a1) || !chart->FindOrderedSegment(e, b0, b1)) return false;
  first = a1;
  // A node that coincides with an end is skipped, because the callers add the end points
  // themselves and would otherwise get a duplicate.
  if (std::fabs(chart->Ordered(a1).parameter - start) < Math3D::constParamRegion) ++first;
  last = b0;
  if (std::fabs(chart->Ordered(b0).parameter - end) < Math3D::constParamRegion) --last;
  // Positions past orderLast stand for a second pass over the chart. With orderLast = 4, a range
  // from 3.5 wrapping to 1.5 gives positions 4 to 5, where 5 means node 1; node 0 is left out
  // because it is the same seam point as node 4.
  if (wraps) last += chart->orderLast;
  return true;
}

// Points are added to whatever the two polylines already hold. If the range check rejects the
// request, just the end points are added.
void MbChartIntersection::CreateParamPoly(MbPolyline& poly1, MbPolyline& poly2, double, double t1, double t2,
                                          bool forward) const {
  if (!IsBuilt()) return;
  const char own = sense;
  // Mirrors the request into chart parameters. On a range of 0 to 10, a reversed curve asked for 2
  // to 5 forward becomes 8 to 5 backward, so nodes are collected from 5 to 8 and the lists
  // reversed at the end.
  if (own == '-') {
    const double T = GetTMax() + GetTMin();
    t1 = T - t1;
    t2 = T - t2;
    forward = !forward;
  }
  // With the sense at '+', Oriented returns its argument unchanged, so the calls below share one
  // parameter with the chart nodes; without this the mirroring would be applied twice.
  SenseScope scope(sense, own == '-' ? '+' : own);
  double start = forward ? t1 : t2;
  double end = forward ? t2 : t1;
  const Periods per1 = SurfacePeriods(*surface1);
  const Periods per2 = SurfacePeriods(*surface2);
  MbCartPoint uv1;
  MbCartPoint uv2;
  if (ParmPoints(start, uv1, uv2)) {
    poly1.AddPoint(uv1);
    poly2.AddPoint(uv2);
  }
  MbCartPoint range(start, end);
  bool closeHint = false;
  bool wraps = false;
  double endX = end;
  if (CheckTrimmedRgn(GetTMin(), GetTMax(), IsClosed(), range, closeHint, wraps)) {
    start = range.x;
    end = range.y;
    endX = wraps ? end + (GetTMax() - GetTMin()) : end;
    // Refinement must precede ImageNodes, since each inserted node moves the later order positions
    // up.
    ExtChartDeviation(start, endX, Math3D::deviateSag);
    int first = 0;
    int last = -1;
    if (ImageNodes(start, end, wraps, first, last)) {
      for (int p = first; p <= last; ++p) {
        if (p <= chart->orderLast) {
          poly1.AddPoint(First(chart->Ordered(p)));
          poly2.AddPoint(Second(chart->Ordered(p)));
        } else {
          const MbHeptaVector& n = chart->Ordered(p - chart->orderLast);
          MbCartPoint a = First(n);
          MbCartPoint b = Second(n);
          // Past the seam the stored values may jump by a period, so each point is moved next to
          // the one added before it.
          AdjustToPeriod(per1, poly1.pointList[poly1.pointList.Count() - 1], a);
          AdjustToPeriod(per2, poly2.pointList[poly2.pointList.Count() - 1], b);
          poly1.AddPoint(a);
          poly2.AddPoint(b);
        }
      }
    }
  }
  if (ParmPoints(endX, uv1, uv2)) {
    if (poly1.pointList.Count() > 0) AdjustToPeriod(per1, poly1.pointList[poly1.pointList.Count() - 1], uv1);
    if (poly2.pointList.Count() > 0) AdjustToPeriod(per2, poly2.pointList[poly2.pointList.Count() - 1], uv2);
    poly1.AddPoint(uv1);
    poly2.AddPoint(uv2);
  }
  FinishParamPolyline(poly1, IsClosed(), closeHint);
  FinishParamPolyline(poly2, IsClosed(), closeHint);
  // Reversal comes last because the closing test and the period shifts rely on the ascending
  // order.
  if (!forward) {
    poly1.Inverse();
    poly2.Inverse();
  }
}

// Reads (u, v) from the chart for a target that is a chart surface and projects the 3D nodes for
// one that is not. The curves in na and nb may already have been changed when false is returned.
bool MbChartIntersection::CreateParamSpline(MbSurface& a, MbNurbs& na, MbSurface& b, MbNurbs& nb, double,
                                            double t1, double t2, bool forward) const {
  if (!IsBuilt()) return false;
  const char own = sense;
  if (own == '-') {
    const double T = GetTMax() + GetTMin();
    t1 = T - t1;
    t2 = T - t2;
    forward = !forward;
  }
  SenseScope scope(sense, own == '-' ? '+' : own);
  MbCartPoint range(forward ? t1 : t2, forward ? t2 : t1);
  bool closeHint = false;
  bool wraps = false;
  if (!CheckTrimmedRgn(GetTMin(), GetTMax(), IsClosed(), range, closeHint, wraps)) return false;
  const double period = GetTMax() - GetTMin();
  const double start = range.x;
  const double end = range.y;
  const double endX = wraps ? end + period : end;
  double deviation = 0.0;
  ExtChartAbs(start, endX, Math3D::lengthMax, deviation);

  int sideA = SideOf(a, *surface1, *surface2);
  int sideB = SideOf(b, *surface1, *surface2);
  // Two targets on the same side cannot both use that side's values as a pair, so b is projected:
  // sides 1 and 1 become 1 and 0.
  if (sideA == sideB && sideA != 0) sideB = 0;
  const bool collect = !(sideA != 0 && sideB != 0);
  const Periods perA = SurfacePeriods(a);
  const Periods perB = SurfacePeriods(b);
  SArray<double> params(0, 1);
  SArray<MbCartPoint3D> points(0, 1);
  SArray<MbCartPoint> uvA(0, 1);
  SArray<MbCartPoint> uvB(0, 1);
  auto sideUV = [](const MbHeptaVector& n, int side) { return side > 0 ? First(n) : Second(n); };
  // Adds one entry to each list in use, so that an index names the same node in the parameters,
  // the 3D points and both (u, v) lists.
  auto append = [&](const MbHeptaVector& n, double parameter, bool adjust) {
    params.Add(parameter);
    if (collect) points.Add(n.point);
    if (sideA != 0) {
      MbCartPoint uv = sideUV(n, sideA);
      if (adjust && uvA.Count() > 0) AdjustToPeriod(perA, uvA[uvA.Count() - 1], uv);
      uvA.Add(uv);
    }
    if (sideB != 0) {
      MbCartPoint uv = sideUV(n, sideB);
      if (adjust && uvB.Count() > 0) AdjustToPeriod(perB, uvB[uvB.Count() - 1], uv);
      uvB.Add(uv);
    }
  };
  MbHeptaVector node = exactNode;
  double t = start;
  PointOn(t, node);
  append(node, node.parameter, false);
  int first = 0;
  int last = -1;
  if (ImageNodes(start, end, wraps, first, last)) {
    for (int p = first; p <= last; ++p) {
      if (p <= chart->orderLast) {
        const MbHeptaVector& n = chart->Ordered(p);
        append(n, n.parameter, false);
      } else {
        const MbHeptaVector& n = chart->Ordered(p - chart->orderLast);
        // Adding the period keeps the parameters increasing through the seam: on 0 to 10, a node
        // at 1 is stored as 11.
        append(n, n.parameter + period, true);
      }
    }
  }
  t = end;
  PointOn(t, node);
  // The point is evaluated at end but stored under endX, which follows the shifted parameters when
  // the range wraps.
  append(node, endX, true);

  // On failure uv stays empty, which the count check after the projections turns into a false
  // return.
  auto project = [&points](const MbSurface& s, SArray<MbCartPoint>& uv) {
    MbPolyline3D* line = new MbPolyline3D(points, false);
    ++line->useCount;
    MbProjCrv record(line, true);
    record.distance = 0.0;
    record.exactResult = true;
    if (s.GetPrj(record) && record.result != nullptr && record.result->IsA() == mt_Polyline) {
      const auto* poly = static_cast<const MbPolyline*>(record.result);
      // The points are copied out here because the release of the result below may free it.
      uv.Flush();
      for (unsigned i = 0; i < poly->pointList.Count(); ++i) uv.Add(poly->pointList[i]);
    }
    if (record.result != nullptr) {
      record.result->AddRef();
      record.result->Release();
    }
    line->Release();
  };
  if (collect && sideA == 0) project(a, uvA);
  if (collect && sideB == 0) project(b, uvB);
  // Each parameter needs its own (u, v) point, so a projection that dropped or added points is
  // rejected.
  if (uvA.Count() != params.Count() || uvB.Count() != params.Count() || uvA.Count() < 2) return false;

  auto closeList = [this](const SArray<MbCartPoint>& uv) {
    const unsigned n = uv.Count();
    if (!IsClosed() || n <= 2) return false;
    const MbCartPoint& f = uv[0];
    const MbCartPoint& l = uv[n - 1];
    if (!(std::fabs(f.x - l.x) < Math::paramEpsilon && std::fabs(f.y - l.y) < Math::paramEpsilon))
      return false;
    return true;
  };
  const bool closedA = closeList(uvA);
  const bool closedB = closeList(uvB);
  SArray<MbCartPoint> listA(uvA);
  SArray<MbCartPoint> listB(uvB);
  // The duplicate end point goes but its parameter stays: five nodes give four points and five
  // parameters, the last one closing the period.
  if (closedA) listA.RemoveInd(listA.Count() - 1);
  if (closedB) listB.RemoveInd(listB.Count() - 1);
  const bool okA = na.CreateNURBS4(closedA ? listA : uvA, params, closedA);
  const bool okB = nb.CreateNURBS4(closedB ? listB : uvB, params, closedB);
  if (!forward) {
    na.Inverse();
    nb.Inverse();
  }
  return okA && okB && na.GetPointsCount() > 1 && nb.GetPointsCount() > 1;
}

// Uses polylines when a and b are the chart's two surfaces in either order, and splines otherwise.
// The result is null if the curve is not built or the splines fail.
MbSurfaceIntersectionCurve* MbChartIntersection::CreateGlue(MbSurface& a, MbSurface& b, double t1, double t2,
                                                            bool forward) const {
  if (!IsBuilt()) return nullptr;
  bool aFirst = false;
  bool aMatches = false;
  // Identity is tested before equality, so that when the two chart surfaces are geometrically
  // equal the address decides the side.
  if (&a == surface1 || &a == surface2) {
    aMatches = true;
    aFirst = &a == surface1;
  } else if (a.IsSame(*surface1)) {
    aMatches = aFirst = true;
  } else if (a.IsSame(*surface2)) {
    aMatches = true;
  }
  const MbSurface* other = aFirst ? surface2 : surface1;
  if (aMatches && (&b == other || b.IsSame(*other))) {
    auto* p1 = new MbPolyline();
    auto* p2 = new MbPolyline();
    CreateParamPoly(*p1, *p2, Math3D::deviateSag, t1, t2, forward);
    // CreateParamPoly fills its first polyline for surface1, so the two are swapped when a is the
    // second surface.
    MbPolyline& pa = aFirst ? *p1 : *p2;
    MbPolyline& pb = aFirst ? *p2 : *p1;
    // These references keep the polylines alive while the intersection curve is constructed and
    // are given back right after.
    p1->AddRef();
    p2->AddRef();
    auto* glue = new MbSurfaceIntersectionCurve(a, pa, b, pb, 1, true, true);
    p1->Release();
    p2->Release();
    return glue;
  }
  auto* na = new MbNurbs();
  auto* nb = new MbNurbs();
  na->AddRef();
  nb->AddRef();
  MbSurfaceIntersectionCurve* glue = nullptr;
  if (CreateParamSpline(a, *na, b, *nb, 0.0001, t1, t2, forward))
    glue = new MbSurfaceIntersectionCurve(a, *na, b, *nb, 0, true, true);
  // Runs on both outcomes, so the splines are given up here even when no curve was made from them.
  na->Release();
  nb->Release();
  return glue;
}
