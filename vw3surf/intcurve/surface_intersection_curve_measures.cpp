// The intersection curve as points and numbers: the polyline of a face loop, the polygon, lengths,
// the weight centre, the walk by a length and the changes between convex and concave.
#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"
#include "core/numeric/distance_along.h"
#include "core/numeric/gauss.h"
#include "core/numeric/newton.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"

namespace {

// The absolute parameter margin before the end of a face loop's polyline, and its coarse step
// bound in parameter units (vertices of a polyline).
constexpr double kPolyEndMargin = 0.0001;
constexpr double kPolyCoarseMax = 5.0;
// A loop step whose chord leaves the curve by more than this many sags is divided (a step rounded
// to whole steps over the range misses the sag by less), at most this often, into at most this
// many parts at a time.
constexpr double kPolySagSlack = 4.0;
constexpr int kPolySagRefinements = 4;
constexpr double kPolySagDivisionMax = 64.0;
// The convex-concave search keeps this far (absolute) inside the range.
constexpr double kConvexoMargin = 0.005;
constexpr int kConvexoNewtonIterations = 12;

// The walk of every measure of the curve: step(t) raised to at least floor, a step that is not
// finite handed on as it is so that the shared walk ends there.
template <class StepFn, class VisitFn>
detail::WalkEnd WalkSteps(double from, double to, double endEps, double floor, StepFn&& step,
                          VisitFn&& visit) {
  detail::WalkRule rule;
  rule.endEps = endEps;
  return detail::Walk(
      from, to, rule,
      [&step, floor](double t) {
        const double h = step(t);
        if (!std::isfinite(h)) return h;
        return h < floor ? floor : h;
      },
      visit);
}

// The mean of the two halves' uncorrected first derivatives.
MbVector3D MeanDer(const MbSurfaceCurve& one, const MbSurfaceCurve& two, double t) {
  MbVector3D d1, d2;
  one._FirstDer(t, d1);
  two._FirstDer(t, d2);
  return 0.5 * (d1 + d2);
}

// What the length walk of core sees of the curve: the speed |D|, steps of 1 for build type 1 and
// the deviation steps otherwise; a curve other than build type 1 counts as closed there, so that
// a step beyond the range is bounded by the step limit as inside it.
struct AlongView {
  const MbSurfaceIntersectionCurve& c;
  double GetTMin() const { return c.GetTMin(); }
  double GetTMax() const { return c.GetTMax(); }
  bool IsClosed() const { return c.GetBuildType() != 1 || c.IsClosed(); }
  void _FirstDer(double t, MbVector3D& d) const { d = MeanDer(c.GetCurveOne(), c.GetCurveTwo(), t); }
  double DeviationStep(double t, double sag) const {
    return c.GetBuildType() == 1 ? 1.0 : c.DeviationStep(t, sag);
  }
};

// The step of the measures: the deviation step, or for build type 1 up to the next vertex index,
// so that no rule spans a vertex of the polylines, where their speed jumps (a whole step of 1
// from a vertex, as the walk from the start takes it).
double MeasureStep(const MbSurfaceIntersectionCurve& c, double t) {
  if (c.GetBuildType() != 1) return c.DeviationStep(t, Math3D::deviateSag);
  const double next = std::floor(t + Math3D::paramRegion) + 1.0;
  return next - t;
}

bool IsSpecialSurface(int type) {
  return type == gt_LoftedSurface || type == gt_RuledSurface || type == gt_ExactionSurface;
}

} // namespace

// ---- polygons, lengths and measures -----------------------------------------------------------

void MbSurfaceIntersectionCurve::CalculatePolygon(double sag, MbPolygon3D& poly) {
  poly.Reserve(100);
  const double t0 = GetTMin(), t1 = GetTMax();
  double t = t0;
  MbCartPoint3D p;
  PointOn(t, p);
  poly.Add(MbFloatPoint3D(p));
  WalkSteps(
      t0, t1, Math3D::paramEpsilon, GetTRegion(), [&](double s) { return Step(s, sag); },
      [&](double, double b) {
        _PointOn(b, p);
        poly.Add(MbFloatPoint3D(p));
      });
  poly.Adjust();
}

bool MbSurfaceIntersectionCurve::IsStraight() const {
  return curveOne.IsStraight() || curveTwo.IsStraight() || MbCurve3D::IsStraight();
}

double MbSurfaceIntersectionCurve::DistanceToPlace(const MbPlacement3D& place, double& t,
                                                   double& angle) const {
  if (curveOne.GetSurface().IsA() == gt_Plane) return curveOne.DistanceToPlace(place, t, angle);
  return curveTwo.DistanceToPlace(place, t, angle);
}

double MbSurfaceIntersectionCurve::GetMetricLength() const {
  if (curveOne.GetSurface().IsPlanar()) return curveOne.GetMetricLength();
  if (curveTwo.GetSurface().IsPlanar()) return curveTwo.GetMetricLength();
  return CalculateLength(GetTMin(), GetTMax());
}

double MbSurfaceIntersectionCurve::GetLengthEvaluation() const {
  if (metricLength >= 0.0) return metricLength;
  if (curveOne.GetSurface().IsPlanar()) {
    metricLength = curveOne.GetLengthEvaluation();
  } else if (curveTwo.GetSurface().IsPlanar()) {
    metricLength = curveTwo.GetLengthEvaluation();
  } else {
    double sum = 0.0;
    // GetTRegion stands on this estimate: the floor here is the absolute parameter region.
    WalkSteps(
        GetTMin(), GetTMax(), Math3D::paramEpsilon, Math3D::paramRegion,
        [this](double t) { return MeasureStep(*this, t); },
        [&](double a, double b) {
          double m = 0.5 * (a + b);
          MbVector3D d;
          GetFirstDer(m, d);
          sum += d.Length() * (b - a);
        });
    metricLength = sum;
  }
  return metricLength;
}

double MbSurfaceIntersectionCurve::CalculateLength(double t1, double t2) const {
  if (!std::isfinite(t1) || !std::isfinite(t2)) return 0.0;
  if (t1 > t2) std::swap(t1, t2);
  if (!(t2 - t1 > 0.0)) return 0.0;
  double sum = 0.0;
  auto speed = [this](double s) { return MeanDer(curveOne, curveTwo, s).Length(); };
  WalkSteps(
      t1, t2, Math3D::paramEpsilon, GetTRegion(), [this](double t) { return MeasureStep(*this, t); },
      [&](double a, double b) { sum += std::fabs(detail::GaussIntegral(a, b, speed)); });
  return std::isfinite(sum) ? sum : 0.0;
}

void MbSurfaceIntersectionCurve::CalculateWeightCentre(MbCartPoint3D& centre) {
  centre.Init(0.0, 0.0, 0.0);
  double W = 0.0, cx = 0.0, cy = 0.0, cz = 0.0;
  WalkSteps(
      GetTMin(), GetTMax(), Math3D::paramEpsilon, GetTRegion(),
      [this](double t) { return MeasureStep(*this, t); },
      [&](double a, double b) {
        const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
        for (int i = 0; i < detail::kGaussPoints; ++i) {
          const double s = mid + half * detail::kGaussNode[i];
          const double w = detail::kGaussWeight[i] * half * MeanDer(curveOne, curveTwo, s).Length();
          MbCartPoint3D p1, p2;
          curveOne._PointOn(s, p1);
          curveTwo._PointOn(s, p2);
          W += w;
          cx += w * 0.5 * (p1.x + p2.x);
          cy += w * 0.5 * (p1.y + p2.y);
          cz += w * 0.5 * (p1.z + p2.z);
        }
      });
  if (W != 0.0 && std::isfinite(W)) centre.Init(cx / W, cy / W, cz / W);
}

bool MbSurfaceIntersectionCurve::DistanceAlong(double& t, double length, int direction) {
  detail::DistanceTolerances tol{Math3D::paramRegion, Math3D::paramEpsilon, Math3D::deviateSag};
  tol.keepOnStall = true;
  const AlongView view{*this};
  // The length of a step as CalculateLength gives it, so that the walk and the length agree: a
  // midpoint speed across a vertex of the polylines misses the turn there.
  auto stepLength = [this](double a, double b) { return CalculateLength(a, b); };
  return detail::DistanceAlongWalk<MbVector3D>(view, t, length, direction, tol, stepLength);
}

bool MbSurfaceIntersectionCurve::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  return CreateSpaceCrv() && spaceCurve->Nurbs(nurbs, approx);
}

bool MbSurfaceIntersectionCurve::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  if (!CreateSpaceCrv()) return false;
  return spaceCurve->Nurbs(nurbs, SpaceParameter(t1), SpaceParameter(t2), sense, approx);
}

MbCurve2D* MbSurfaceIntersectionCurve::GetMap(const MbPlacement3D& place, double sag,
                                              MbCartPoint* range) const {
  if (!CreateSpaceCrv()) return nullptr;
  if (range == nullptr) return spaceCurve->GetMap(place, sag, nullptr);
  MbCartPoint onSpace(SpaceParameter(range->x), SpaceParameter(range->y));
  return spaceCurve->GetMap(place, sag, &onSpace);
}

// ---- the polyline of a face loop -------------------------------------------------------------

void MbSurfaceIntersectionCurve::CreatePoly(const MbSurface& surface, bool faceSense, bool edgeSense,
                                            double sag, int stepMode, SArray<MbCartPoint>& params,
                                            SArray<MbFloatPoint3D>* space) const {
  const MbCurve2D* uv = ChooseCurve(surface, faceSense, edgeSense);
  if (uv == nullptr) return;
  const bool poly =
      buildType == 1 || curveOne.GetCurve().IsA() == mt_Polyline || curveTwo.GetCurve().IsA() == mt_Polyline;
  const double t0 = GetTMin(), t1 = GetTMax();
  if (!std::isfinite(t0) || !std::isfinite(t1)) return;
  double n = IsClosed() ? 64.0 : 16.0;
  if (poly && stepMode == 0) {
    const double q = GetLengthEvaluation() / (t1 - t0) / sag;
    if (q <= 20.0) n = q > 10.0 ? n / 2.0 : n / 4.0;
  }
  const double c = std::min(std::floor((t1 - t0) / n) + 1.0, kPolyCoarseMax);
  const unsigned k = params.Count();
  const unsigned ks = space != nullptr ? space->Count() : 0;
  if (poly) {
    // In double and bounded before it becomes a count: an absurd range must not allocate.
    double room = (t1 - t0) / c + 2.0;
    if (!(room > 0.0)) room = 0.0;
    room = std::min(room, static_cast<double>(detail::kMaxWalkIntervals) + 2.0);
    const unsigned r = static_cast<unsigned>(room);
    params.Reserve(r);
    if (space != nullptr) space->Reserve(r);
  }
  MbCartPoint3D P;
  const bool chord = poly || space != nullptr;
  auto put = [&](double t) {
    MbCartPoint uvp;
    double tu = t;
    uv->PointOn(tu, uvp);
    params.Add(uvp);
    if (!chord) return;
    double tp = t;
    GetPointOn(tp, P);
    if (space != nullptr) space->Add(MbFloatPoint3D(P));
  };
  auto step = [&](double t) {
    const double s = stepMode > 0 ? DeviationStep(t, sag) : Step(t, sag);
    if (!(poly && c > s)) return s;
    MbCartPoint3D Q, M;
    double tq = t + c;
    GetPointOn(tq, Q);
    MbVector3D d = Q - P;
    if (!(5.0 * sag > d.Length())) return s;
    d.Normalize();
    double tm = t + 0.5 * c;
    GetPointOn(tm, M);
    MbVector3D m = M - P;
    if (stepMode > 0 && m.Length() > 0.0) m.Normalize();
    return 2.0 * sag > (d | m).Length() ? c : s;
  };
  // A step whose chord leaves the curve by several sags (a circle's step held at its smallest
  // angle, at sags finer than that angle allows) is divided evenly so that the chord keeps the sag:
  // the surface's lattice keeps it for the same sag, and the strip of triangles between a coarser
  // loop and that lattice leans off the surface and comes out larger than the face.
  auto keepSag = [&](double t, double s) {
    if (stepMode > 0 || poly || !(sag > 0.0) || !(s > 0.0) || !std::isfinite(s)) return s;
    MbCartPoint3D A, B, M;
    double ta = t;
    GetPointOn(ta, A);
    for (int i = 0; i < kPolySagRefinements; ++i) {
      double tb = std::min(t + s, t1), tm = t + 0.5 * (std::min(t + s, t1) - t);
      GetPointOn(tb, B);
      GetPointOn(tm, M);
      const MbCartPoint3D mid(0.5 * (A.x + B.x), 0.5 * (A.y + B.y), 0.5 * (A.z + B.z));
      const double off = M.DistanceToPoint(mid);
      if (!(off > kPolySagSlack * sag)) break;
      // The chord's sag falls with the square of the step.
      s /= std::min(std::max(std::ceil(std::sqrt(off / sag)), 2.0), kPolySagDivisionMax);
    }
    return s;
  };
  put(t0);
  WalkSteps(
      t0, t1, kPolyEndMargin, GetTRegion(), [&](double t) { return keepSag(t, step(t)); },
      [&](double, double b) { put(b); });
  // Against the edge the points of this call stand in decreasing order behind what was there: the
  // order of inserting each at the entry count, made by one reversal instead of a move per point.
  if (!edgeSense) {
    std::reverse(&params[0] + k, &params[0] + params.Count());
    if (space != nullptr && space->Count() > ks)
      std::reverse(&(*space)[0] + ks, &(*space)[0] + space->Count());
  }
}

// ---- the convex-concave changes ---------------------------------------------------------------

bool MbSurfaceIntersectionCurve::IsConvexoConcave(SArray<double>& params) const {
  const int a = GetOneSurfacePnt()->IsA(), b = GetTwoSurfacePnt()->IsA();
  if (!(IsSpecialSurface(a) || IsSpecialSurface(b) || (a == gt_CylinderSurface && b == gt_CylinderSurface)))
    return params.Count() > 0;
  const double t0 = GetTMin(), t1 = GetTMax();
  const double tEnd = t1 - kConvexoMargin;
  if (!std::isfinite(t0) || !std::isfinite(t1)) return params.Count() > 0;
  const double floor = GetTRegion();
  auto stepAt = [&](double t) {
    const double h = buildType == 1 ? 1.0 : DeviationStep(t, Math3D::deviateSag);
    return std::isfinite(h) && h < floor ? floor : h;
  };
  MbVector3D n1, n2, T;
  auto normals = [&](double t) {
    MbCartPoint p1, p2;
    double tt = t;
    curveOne.GetCurve().PointOn(tt, p1);
    tt = t;
    curveTwo.GetCurve().PointOn(tt, p2);
    curveOne.GetSurface()._Normal(p1.x, p1.y, n1);
    curveTwo.GetSurface()._Normal(p2.x, p2.y, n2);
  };
  auto mixed = [&](double t) {
    double tt = t;
    GetFirstDer(tt, T);
    return T * (n1 | n2);
  };
  double t = t0 + kConvexoMargin;
  normals(t);
  int count = 0;
  while (n1.Colinear(n2)) {
    const double h = stepAt(t);
    t += h;
    if (!std::isfinite(h) || !(t <= tEnd) || ++count >= detail::kMaxWalkIntervals) return false;
    normals(t);
  }
  double m0 = mixed(t);
  bool last = false;
  for (; !last && count < detail::kMaxWalkIntervals; ++count) {
    const double h = stepAt(t);
    if (!std::isfinite(h)) break;
    t += h;
    if (t > tEnd) {
      t = tEnd;
      last = true;
    }
    normals(t);
    if (n1.Colinear(n2)) continue;
    const double m = mixed(t);
    if (m0 * m < 0.0) {
      double tc = t - 0.5 * h;
      if (ConvexoConcaveNewton(kConvexoNewtonIterations, tc) == 1 && tc > t0 + Math3D::paramNear &&
          tc < t1 - Math3D::paramNear)
        detail::AppendUnique(params, tc, Math3D::paramNear);
      m0 = m;
    }
  }
  return params.Count() > 0;
}

int MbSurfaceIntersectionCurve::ConvexoConcaveNewton(int iterations, double& t) const {
  if (!std::isfinite(t)) return -1;
  const double maxStep = detail::kNewtonRangeShare * (GetTMax() - GetTMin());
  const double e = GetTEpsilon();
  const double e2 = detail::kNewtonNearFactor * e;
  const int n0 = iterations;
  int n = iterations;
  double prev = 0.0;
  bool limited = false, stopped = false;
  MbVector3D n1, n2;
  auto normals = [&](double s) {
    MbCartPoint uv1, uv2;
    PointOn(s, uv1, uv2);
    curveOne.GetSurface()._Normal(uv1.x, uv1.y, n1);
    curveTwo.GetSurface()._Normal(uv2.x, uv2.y, n2);
    return std::make_pair(uv1, uv2);
  };
  for (int i = 0;; ++i) {
    const auto uv = normals(t);
    MbVector d1, d2;
    curveOne.GetCurve()._FirstDer(t, d1);
    curveTwo.GetCurve()._FirstDer(t, d2);
    MbVector3D n1d, n2d;
    curveOne.GetSurface()._NormalD(uv.first.x, uv.first.y, d1.x, d1.y, n1d);
    curveTwo.GetSurface()._NormalD(uv.second.x, uv.second.y, d2.x, d2.y, n2d);
    const MbVector3D C = n1 | n2;
    const MbVector3D Cd = (n1d | n2) + (n1 | n2d);
    const double c2 = C * C;
    double f, fd;
    if (c2 > 0.0) {
      f = std::sqrt(c2);
      fd = (C * Cd) / f;
    } else {
      f = 0.0;
      fd = 2.0 * (C * Cd);
    }
    if (!(fd != 0.0) || std::fabs(f) >= (10000.0 * std::fabs(fd) / (i + 1)) * maxStep) {
      stopped = true;
      break;
    }
    double dt = f / fd;
    if (std::fabs(dt) < e) return detail::newton_Found;
    if (CorrectNewtonParameter(dt, prev, maxStep, i, true, 1.0)) limited = true;
    if (i + 2 >= n && (limited || std::fabs(dt) < e2) && n < 2 * n0) n *= 2;
    const double next = t - dt;
    if (!std::isfinite(next)) {
      stopped = true;
      break;
    }
    t = next;
    if (i >= n) break;
  }
  normals(t);
  const bool parallel = n1.RoundColinear(n2);
  if (parallel) return detail::newton_Found;
  return stopped ? detail::newton_Broken : detail::newton_Budget;
}
