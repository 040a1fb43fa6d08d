/*
 * Finds the image of a space curve in a surface's parameter plane by sampling the curve,
 * projecting every sample and joining the (u, v) answers into a line segment, a spline or a
 * polyline. MbProjCrv carries the whole job: the input curve, the params and points work arrays,
 * the result and exactResult. StartCurveImage has to run first, since it clears the record and
 * starts exactResult from the request; the later steps can only lower it. A curve already lying on
 * the surface ends there with a copy of its parameter curve. The step walks at the top serve both
 * the curve samples and the projector's node lists.
 */
#include "vw3surf/project/curve_image.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/arbitrary_prj.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

// No walk over a curve or a surface may grow a list beyond this.
constexpr unsigned kMaxWalk = 1000000;

// Nesting of trimmed and reparametrised curves followed to the innermost basis.
constexpr int kMaxNesting = 64;

// The turn of the tangent one sampling step may take.
constexpr double kStepAngle = 0.3;

// Exact equality is enough because the projectors store the constant itself, not a computed value,
// in the coordinate that a pole leaves undefined.
bool IsPoleMarker(double value) { return value == Math3D::determinantMax; }

// One walk from start to end by the steps that step(t) gives: start appended, then each step
// (floored at floor, a step that is not finite ends the walk) until the limit end - limitGap is
// passed, when end is appended instead. false beyond kMaxWalk values.
template <class Step>
bool WalkSteps(double start, double end, double limitGap, double floor, Step step, SArray<double>& out) {
  // Walked into a vector (growth by doubling: a walk of the largest length allowed stays linear),
  // then copied at once.
  std::vector<double> list;
  const double limit = end - limitGap;
  double t = start;
  list.push_back(t);
  for (;;) {
    double next = end;
    bool done = false;
    const double s = step(t);
    if (!std::isfinite(s)) {
      done = true;
    } else {
      // The floor keeps the walk moving when the step is zero or negative.
      next = t + (s > floor ? s : floor);
      // Snapping to end avoids a sliver as the last interval. From 0 to 1 with limitGap 0.01 and
      // steps of 0.4 the list is 0, 0.4, 0.8, 1. Even when start equals end it holds two values,
      // which FillCurveParams relies on.
      if (next > limit) {
        next = end;
        done = true;
      }
    }
    list.push_back(next);
    // This also stops a walk whose t is so large that adding the step no longer changes it.
    if (list.size() > kMaxWalk) return false;
    if (done) break;
    t = next;
  }
  out.Reserve(static_cast<unsigned>(list.size()));
  for (double value : list) out.Add(value);
  return true;
}

// Lists of a walk across one direction: rows of the other direction taken at the count + 1
// intervals; each row walked by step(row value, t). Merged into out.
template <class Step>
bool MergeRows(double rowMin, double rowMax, int rowCount, double min, double max, Step step,
               SArray<double>& out) {
  out.Flush();
  if (!std::isfinite(rowMin) || !std::isfinite(rowMax) || !std::isfinite(min) || !std::isfinite(max))
    return false;
  // The wider type keeps the + 1 from overflowing at the largest int; a negative count is taken as
  // 0.
  const long long n = static_cast<long long>(rowCount < 0 ? 0 : rowCount) + 1;
  if (n > static_cast<long long>(kMaxWalk)) return false;
  const double d = (rowMax - rowMin) / static_cast<double>(n);
  const double rowLimit = rowMax - Math3D::constParamRegion;
  PArray<SArray<double>> lists(0, 100, true);
  for (long long k = 0; k <= n; ++k) {
    const double row = rowMin + static_cast<double>(k) * d;
    // The row at rowMax itself is left out: from 0 to 4 with rowCount 3, d is 1 and the rows are
    // 0, 1, 2 and 3. The test on k keeps the first row even when the range is narrower than the
    // tolerance, so the merge gets at least one list.
    if (row > rowLimit && k > 0) break;
    SArray<double>* list = new (std::nothrow) SArray<double>(0, 20);
    if (list == nullptr) return false;
    lists.Add(list);
    if (!WalkSteps(
            min, max, Math3D::constParamRegion, Math3D::paramRegion, [&](double t) { return step(row, t); },
            *list))
      return false;
    // An empty or reversed range has no second row to offer.
    if (!(d > 0.0)) break;
  }
  return CreateStepParams(lists, out);
}

} // namespace

// Walks the curve by its deviation steps, then averages each inner value with its neighbours so
// that interval lengths change gradually, and puts one extra value near each end.
bool FillCurveParams(MbProjCrv& record) {
  record.params.Flush();
  const MbCurve3D* curve = record.curve;
  if (curve == nullptr) return false;
  const double tmin = curve->GetTMin(), tmax = curve->GetTMax();
  if (!std::isfinite(tmin) || !std::isfinite(tmax)) return false;
  const int type = curve->IsA();
  SArray<double> raw(0, 20);
  const bool walked = WalkSteps(
      tmin, tmax, Math3D::paramRegion, Math3D::paramRegion,
      [&](double t) {
        // The whole remaining range is one step, so a straight line yields just its two ends here
        // and four params after the smoothing.
        if (type == gt_LineSegment3D) return tmax - t;
        if (type == gt_Nurbs3D)
          return static_cast<const MbNurbs3D*>(curve)->DeviationStepDPlus(t, kStepAngle);
        return curve->DeviationStep(t, kStepAngle);
      },
      raw);
  if (!walked) return false;
  const unsigned n = raw.Count() - 1; // at least 1
  // n intervals give n + 3 params, still ascending: raw 0, 3, 9 becomes 0, 1, 4, 7, 9.
  record.params.Reserve(n + 3);
  record.params.Add(raw[0]);
  record.params.Add((2.0 * raw[0] + raw[1]) / 3.0);
  for (unsigned i = 1; i < n; ++i) record.params.Add((raw[i - 1] + raw[i] + raw[i + 1]) / 3.0);
  record.params.Add((2.0 * raw[n] + raw[n - 1]) / 3.0);
  record.params.Add(raw[n]);
  return true;
}

// Projects the samples in curve order, because pole answers and period correction both lean on the
// point before. Success empties the work arrays; a failure can leave them filled.
bool ProjectCurvePoints(MbProjCrv& record, AnBasePrj& projector) {
  record.result = nullptr;
  if (!FillCurveParams(record)) return false;
  SArray<MbCartPoint>& points = record.points;
  const SArray<double>& params = record.params;
  points.Flush();
  const MbCurve3D& curve = *record.curve;
  const unsigned n = params.Count();
  // Set by a failed projection that carries no pole marker. It costs the record its exactness but
  // does not by itself stop the walk.
  bool failedAway = false;
  MbCartPoint uv(0.0, 0.0);
  for (unsigned i = 0; i < n; ++i) {
    MbCartPoint3D p;
    curve._PointOn(params[i], p);
    if (!projector.Project(p, uv)) {
      const bool uUndefined = IsPoleMarker(uv.x);
      if (!uUndefined && !IsPoleMarker(uv.y)) failedAway = true;
      if (points.Count() > 0) {
        const MbCartPoint& previous = points[points.Count() - 1];
        // At a pole the undefined coordinate is borrowed from the previous point, so the image
        // runs into the pole without a sideways jump: after (1.2, 0.3), a pole answer (0, marker)
        // becomes (0, 0.3).
        if (uUndefined)
          uv.x = previous.x;
        else
          uv.y = previous.y;
      } else {
        // The first point borrows from the second, which is appended as it is.
        if (i + 1 >= n) break;
        MbCartPoint first = uv;
        MbCartPoint3D q;
        curve._PointOn(params[i + 1], q);
        if (!projector.Project(q, uv)) {
          if (!IsPoleMarker(uv.x) && !IsPoleMarker(uv.y)) failedAway = true;
          uv = MbCartPoint(0.0, 0.0);
          break;
        }
        if (uUndefined)
          first.x = uv.x;
        else
          first.y = uv.y;
        points.Add(first);
        projector.CorrectPeriod(first, uv);
        points.Add(uv);
        // Sample i + 1 is already appended; projecting it again would make points longer than
        // params and fail the count check below.
        ++i;
        continue;
      }
    }
    // Keeps the image continuous across a seam: with period 6.28, u = 0.1 after 6.2 becomes 6.38.
    if (points.Count() > 0) projector.CorrectPeriod(points[points.Count() - 1], uv);
    points.Add(uv);
  }
  if (failedAway) record.exactResult = false;
  // The early exits from the loop leave too few points and are caught here.
  if (points.Count() < 2 || points.Count() != params.Count()) return false;

  if (IsPointOnLine(points, params, 1e-4, Math3D::constParamRegion)) {
    record.result = new MbLineSegment(points[0], points[points.Count() - 1]);
  } else {
    const MbCartPoint& a = points[0];
    const MbCartPoint& b = points[points.Count() - 1];
    // A closed space curve may have an open image: a circle round a cylinder ends one full period
    // away in u. The count test leaves at least three distinct points once the repeated one is
    // dropped.
    const bool closed = curve.IsClosed() && std::fabs(a.x - b.x) < Math3D::paramEpsilon &&
                        std::fabs(a.y - b.y) < Math3D::paramEpsilon && points.Count() > 3;
    // Only points is shortened; params keeps its last value, the parameter at which the loop
    // closes.
    if (closed) points.SetCount(points.Count() - 1);
    MbCubicSpline* spline = new MbCubicSpline();
    if (spline != nullptr && !spline->Init(points, params, closed)) {
      delete spline;
      spline = nullptr;
    }
    record.result = spline;
  }
  if (record.result == nullptr) return false;
  record.points.Flush();
  record.params.Flush();
  return true;
}

// Projects the vertices alone, so each edge becomes a straight piece in the parameter plane.
// Unlike the sampled walk, it leaves the vertices in record.points on success.
bool ProjectPolylinePoints(MbProjCrv& record, AnBasePrj& projector) {
  record.result = nullptr;
  if (record.curve == nullptr || record.curve->IsA() != gt_Polyline3D) return false;
  const MbPolyline3D& polyline = static_cast<const MbPolyline3D&>(*record.curve);
  const int count = polyline.GetPointsCount();
  SArray<MbCartPoint>& points = record.points;
  points.Flush();
  if (count < 2) return false;
  bool failedAway = false;
  MbCartPoint uv(0.0, 0.0);
  for (int i = 0; i < count; ++i) {
    MbCartPoint3D p;
    polyline.GetPoint(i, p);
    if (!projector.Project(p, uv)) {
      const bool uUndefined = IsPoleMarker(uv.x);
      if (!uUndefined && !IsPoleMarker(uv.y)) failedAway = true;
      const double kept = uUndefined ? uv.y : uv.x;
      // At a pole vertex the missing coordinate comes from a point a tenth of the way along an
      // adjacent edge. The last vertex has to look back: with 5 vertices, vertex 4 uses t = 3.9.
      double t = i == count - 1 ? i - 0.1 : i + 0.1;
      MbCartPoint3D q;
      polyline.PointOn(t, q);
      if (!projector.Project(q, uv)) {
        record.exactResult = record.exactResult && !failedAway;
        return false;
      }
      if (uUndefined)
        uv.y = kept;
      else
        uv.x = kept;
    }
    if (points.Count() > 0) projector.CorrectPeriod(points[points.Count() - 1], uv);
    points.Add(uv);
  }
  if (failedAway) record.exactResult = false;
  record.result = new MbPolyline(points, polyline.IsClosed());
  return record.result != nullptr;
}

// The u values merge walks along several rows of constant v, and the v values the reverse, so a
// bend seen on one row only still refines the list. If the second merge fails, uList stays filled.
bool FillSurfaceStepLists(const MbSurface& surface, SArray<double>& uList, SArray<double>& vList) {
  uList.Flush();
  vList.Flush();
  const double umin = surface.GetUMin(), umax = surface.GetUMax();
  const double vmin = surface.GetVMin(), vmax = surface.GetVMax();
  if (!MergeRows(
          vmin, vmax, surface.GetVCount(), umin, umax,
          [&](double v, double u) { return surface.DeviationStepU(u, v, kStepAngle); }, uList))
    return false;
  return MergeRows(
      umin, umax, surface.GetUCount(), vmin, vmax,
      [&](double u, double v) { return surface.DeviationStepV(u, v, kStepAngle); }, vList);
}

bool IsPole(const MbSurface& surface, const MbCartPoint& uv) {
  const MbSurface& s = surface.GetSurface();
  const double eps = Math3D::paramRegion;
  const double u = uv.x, v = uv.y;
  switch (s.IsA()) {
  case gt_ConeSurface: {
    const MbConeSurface& cone = static_cast<const MbConeSurface&>(s);
    // The tolerance applies to the radius at height v, not to v: radius 10 with slope -0.5
    // vanishes at v = 20.
    return std::fabs(cone.GetRadius() + v * cone.GetHeightTan()) < eps;
  }
  case gt_SphereSurface: {
    const double halfPi = 1.5707963267948966;
    return std::fabs(v - halfPi) < eps || std::fabs(v + halfPi) < eps;
  }
  case gt_TorusSurface: {
    const MbTorusSurface& torus = static_cast<const MbTorusSurface&>(s);
    const double R = torus.GetMajorRadius(), r = torus.GetMinorRadius();
    const double x = std::fabs(R / r);
    // The horn torus (x = 1) keeps its singular point at v = pi.
    if (!(x <= 1.0)) return false;
    // The tube meets the axis where R + r cos v = 0. For R = 1, r = 2, x is 0.5 and alpha is 2 pi
    // / 3; for R = -1 it is pi / 3. Comparing the absolute value of v covers both crossings.
    const double alpha = R >= 0.0 ? Math::PI2 / 2.0 - std::acos(x) : std::acos(x);
    return std::fabs(std::fabs(v) - alpha) < eps;
  }
  case gt_RevolutionSurface:
    return (s.GetPoleUMin() && std::fabs(u - s.GetUMin()) < eps) ||
           (s.GetPoleUMax() && std::fabs(u - s.GetUMax()) < eps);
  case gt_SplineSurface:
    return (s.GetPoleUMin() && std::fabs(u - s.GetUMin()) < eps) ||
           (s.GetPoleUMax() && std::fabs(u - s.GetUMax()) < eps) ||
           (s.GetPoleVMin() && std::fabs(v - s.GetVMin()) < eps) ||
           (s.GetPoleVMax() && std::fabs(v - s.GetVMax()) < eps);
  default:
    return s.IsPole(u, v);
  }
}

namespace detail {

// Walks a single row at the given v, with the caller's own least step in place of the fixed one
// used for the merged lists.
bool StepListU(const MbSurface& surface, double v, double floor, SArray<double>& list) {
  list.Flush();
  const double umin = surface.GetUMin(), umax = surface.GetUMax();
  if (!std::isfinite(umin) || !std::isfinite(umax) || !std::isfinite(v)) return false;
  return WalkSteps(
      umin, umax, Math3D::constParamRegion, floor,
      [&](double u) { return surface.DeviationStepU(u, v, kStepAngle); }, list);
}

bool ProjectByKind(MbProjCrv& record, AnBasePrj& projector) {
  const bool ok = record.curve->IsA() == gt_Polyline3D ? ProjectPolylinePoints(record, projector)
                                                       : ProjectCurvePoints(record, projector);
  // Read after the projection, because a whole-domain search may turn the projector's exactness
  // off on the way.
  record.exactResult = record.exactResult && projector.IsExact();
  return ok;
}

// Peels trimmed and reparametrised layers. Null passes through, and a curve that is its own basis
// ends the descent.
MbCurve3D* InnermostBasis(MbCurve3D* curve) {
  for (int depth = 0; depth < kMaxNesting && curve != nullptr; ++depth) {
    const int type = curve->IsA();
    if (type != gt_TrimmedCurve3D && type != gt_ReparamCurve3D) return curve;
    MbCurve3D* basis = &curve->GetBasisCurve();
    if (basis == curve) return curve;
    curve = basis;
  }
  return curve;
}

// The return value says whether the job is finished, and answer is then the caller's result: a
// null curve returns true with answer false. false means the curve still has to be projected, as
// for one lying on a different surface.
bool StartCurveImage(const MbSurface& surface, MbProjCrv& record, bool& answer) {
  record.points.Flush();
  record.params.Flush();
  record.result = nullptr;
  record.exactResult = record.exact;
  answer = false;
  if (record.curve == nullptr) return true;
  if (record.curve->IsA() != gt_SurfaceCurve) return false;
  const MbSurfaceCurve& onSurface = static_cast<const MbSurfaceCurve&>(*record.curve);
  const MbSurface& carrier = onSurface.GetSurface();
  if (&carrier != &surface && !surface.IsSame(carrier)) return false;
  record.result = onSurface.GetCurve().Duplicate();
  answer = record.result != nullptr;
  return true;
}

} // namespace detail

bool MbSurface::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  // The node lists must be filled before the first projection, since the projector's first
  // whole-domain search locks them.
  return detail::NumericImage(*this, record, [this](SArray<double>& u, SArray<double>& v, AnArbitraryPrj&) {
    return FillSurfaceStepLists(*this, u, v);
  });
}
