// The intersection curve's own space curve: the shortcuts to exact forms (a projection curve's
// space curve, iso-curves, segments, plane curves, the ellipse of a cylinder section), the
// non-smooth construction over contours, the implicit splines of approximate curves and their
// refinement, and the independent exact curves made for an edge of its own.
#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/detail/intersection_point_newton.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"

namespace {

// No construction samples more than this (a range of 10^9 units must not allocate without bound).
constexpr unsigned kMaxSamples = 1000000;
// The intermediate samples of the first and of the last step, and how well inside a step they
// must lie in both parameter planes.
constexpr double kFirstIntermediate = 0.67;
constexpr double kLastIntermediate = 0.33;
constexpr double kInside = 0.9;
constexpr int kRefinePasses = 3;
// The snap of refined parameters to their surface's bounds.
constexpr double kBoundSnap = 1e-7;
// The empty evaluation caches.
constexpr double kNoParam = -1e300;
constexpr double kNoLength = -1.0;

bool Finite(const MbCartPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

MbCartPoint3D At(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

MbCartPoint3D Mid(const MbCartPoint3D& a, const MbCartPoint3D& b) { return (a + b) * 0.5; }

MbVector3D Unit(MbVector3D v) {
  if (v.Length() != 0.0) v.Normalize();
  return v;
}

template <class Curve>
void Hold(Curve* c);
template <>
void Hold(MbCurve3D* c) {
  if (c != nullptr) ++c->useCount;
}
template <>
void Hold(MbCurve2D* c) {
  if (c != nullptr) c->AddRef();
}

// A curve not held by anyone (count 0) is deleted.
void DeleteFree(MbCurve3D* c) {
  if (c != nullptr && c->GetUseCount() == 0) delete c;
}

// A 2D spline whose points lie on one straight line, evenly in their parameters, as a new segment
// from its first to its last point (the spline deleted); any other left as it is.
MbCurve2D* StraightImage(MbCubicSpline* spline) {
  const SArray<MbCartPoint>& points = spline->pointList;
  if (points.Count() < 2 || spline->IsClosed()) return spline;
  SArray<double> params;
  for (unsigned i = 0; i < points.Count(); ++i) params.Add(spline->paramList[i]);
  if (!IsPointOnLine(points, params, Math3D::constParamEpsilon, Math3D::absEpsilon)) return spline;
  MbCurve2D* segment = new MbLineSegment(points[0], points[points.Count() - 1]);
  delete spline;
  return segment;
}

// The ellipse of a plane section of a right circular cylinder whose 2D curve is an unturned cosine
// wave of frequency 1 (itself or under a reparametrisation), over the half's range; null when any
// of that does not hold. The point of the wave at t lies at u = x0 + t, v = level + A cos(t + phi):
// the ellipse C + cos w (P0 - C) + sin w (P1 - C) passes through it at w = t + phi, with P0 at
// t = -phi (an end of the major axis) and P1 at pi/2 - phi (on the minor axis, at the level).
MbCurve3D* CylinderSectionEllipse(const MbSurfaceCurve& half) {
  if (half.GetSurface().IsA() != gt_CylinderSurface) return nullptr;
  const MbCylinderSurface& cylinder = static_cast<const MbCylinderSurface&>(half.GetSurface());
  if (cylinder.CheckType() != 'N') return nullptr;
  const MbCurve2D* c = &half.GetCurve();
  if (c->IsA() == mt_ReparamCurve) c = &c->GetBasisCurve();
  if (c->IsA() != mt_Cosinusoid) return nullptr;
  const MbCosinusoid& wave = static_cast<const MbCosinusoid&>(*c);
  // Another frequency is no plane section.
  if (!wave.IsAlongX(Math3D::lengthEpsilon) ||
      !(std::fabs(wave.GetFrequency() - 1.0) < Math3D::lengthEpsilon))
    return nullptr;
  const double phi = wave.GetPhase();
  if (!std::isfinite(phi)) return nullptr;
  MbCartPoint q0, q1;
  wave._PointOn(-phi, q0);
  wave._PointOn(M_PI / 2.0 - phi, q1);
  const MbCartPoint3D p0 = At(cylinder, q0), p1 = At(cylinder, q1);
  const MbPlacement3D& frame = cylinder.GetPlacement();
  const MbCartPoint3D centre = frame.origin + frame.axisZ * (wave.GetLevel() * cylinder.GetHeight());
  const double a = (p0 - centre).Length(), b = (p1 - centre).Length();
  if (!(a > Math3D::lengthEpsilon) || !(b > Math3D::lengthEpsilon) || !std::isfinite(a) || !std::isfinite(b))
    return nullptr;
  MbEllipse3D* ellipse = new MbEllipse3D(MbPlacement3D(centre, p0, p1, false), a, b);
  MbCurve3D* piece = ellipse->Trimmed(wave.GetTMin() + phi, wave.GetTMax() + phi, 1);
  DeleteFree(ellipse);
  if (piece == nullptr) return nullptr;
  SynchronizeParam(half.GetTMin(), half.GetTMax(), piece);
  return piece;
}

// The cap of the implicit samples: two bare polylines take one sample per vertex, with the two
// intermediates; anything else at most kMaxSamples.
unsigned SampleCap(const MbCurve2D& c1, const MbCurve2D& c2) {
  if (c1.IsA() != mt_Polyline || c2.IsA() != mt_Polyline) return kMaxSamples;
  const unsigned n = unsigned(std::max(c1.GetPointsCount(), c2.GetPointsCount()));
  return std::min(n + 2u, kMaxSamples);
}

// The image spline through points at params with the end conditions of the space spline on the
// same parameters (the points lifted into z = 0 solve the same system), so that an image on a plane
// is the space spline's own trace there; two points make the straight spline. An open image of a
// closed space spline (one running across a period) takes the periodic second derivatives of its
// points less the linear drift from its first to its last point, which leaves them unchanged
// inside: it follows the closed space spline across its ends as well.
bool InitImage(MbCubicSpline& image, const SArray<MbCartPoint>& points, const SArray<double>& params,
               bool closed, bool periodic) {
  const unsigned n = points.Count();
  if (n < 3) return image.Init(points, params, closed);
  SArray<MbCartPoint3D> lifted;
  const bool drift = periodic && !closed && n >= 4;
  const unsigned m = drift ? n - 1 : n;
  lifted.Reserve(m);
  const MbVector w = points[n - 1] - points[0];
  const double s0 = params[0], span = params[params.Count() - 1] - s0;
  for (unsigned i = 0; i < m; ++i) {
    MbCartPoint p = points[i];
    if (drift) p = p - w * ((params[i] - s0) / span);
    lifted.Add(MbCartPoint3D(p.x, p.y, 0.0));
  }
  const MbCubicSpline3D lift(lifted, params, closed || drift);
  if (lift.uppParam < 1 || lift.secondDers.Count() != m) return false;
  SArray<MbVector> seconds;
  seconds.Reserve(n);
  for (const MbVector3D& v : lift.secondDers) seconds.Add(MbVector(v.x, v.y));
  if (drift) seconds.Add(seconds[0]);
  return image.Init(points, seconds, params, closed);
}

// Shares of the chord sums: a sum of zero leaves its term out.
double Share(double part, double sum) { return sum > 0.0 ? part / sum : 0.0; }

} // namespace

// ---- the space curve and its exact forms -------------------------------------------------------

bool MbSurfaceIntersectionCurve::CreateSpaceCrv() const {
  if (spaceCurve != nullptr) return true;
  // Images are never held without their space curve.
  DropSpaceCurve();
  // The evaluation caches start afresh (the halves keep theirs: nothing of them changed).
  cacheT = kNoParam;
  metricLength = kNoLength;
  // The projection curve's space curve comes held already.
  const_cast<MbSurfaceIntersectionCurve*>(this)->SpaceCurveFromProjection();
  if (spaceCurve != nullptr) return true;
  spaceCurve = curveOne.CreateUV();
  if (spaceCurve == nullptr) spaceCurve = curveTwo.CreateUV();
  if (spaceCurve == nullptr) {
    const MbCurve2D& c1 = curveOne.GetCurve();
    const MbCurve2D& c2 = curveTwo.GetCurve();
    if (buildType == 1 || GetCurveType(c1, mt_Polyline) != nullptr ||
        GetCurveType(c2, mt_Polyline) != nullptr)
      MkCrvImplictInt();
    else
      MkCrvExplictInt();
  }
  if (spaceCurve == nullptr) {
    // Images without their space curve are kept by no construction.
    DropSpaceCurve();
    return false;
  }
  Hold(spaceCurve);
  Hold(spaceUVOne);
  Hold(spaceUVTwo);
  return true;
}

void MbSurfaceIntersectionCurve::MkCrvExplictInt() const {
  DropSpaceCurve();
  for (const MbSurfaceCurve* half : {&curveOne, &curveTwo}) {
    const MbCurve2D& c = half->GetCurve();
    if (GetCurveType(c, mt_Bezier) != nullptr || GetCurveType(c, mt_Contour) != nullptr) {
      MkCrvNFluentInt();
      return;
    }
  }
  MbCurve3D* space = MakeCurvePlane();
  if (space == nullptr) space = CylinderSectionEllipse(curveOne);
  if (space == nullptr) space = CylinderSectionEllipse(curveTwo);
  if (space == nullptr) {
    MbCubicSpline3D* spline = new MbCubicSpline3D(curveOne);
    // A spline the samples could not make is empty, and one through points that are not finite
    // (a damaged 2D curve) is none either: no space curve.
    bool finite = spline->uppParam >= 1;
    for (const MbCartPoint3D& p : spline->pointList) finite = finite && Finite(p);
    if (!finite) {
      delete spline;
      spline = nullptr;
    }
    space = spline;
  }
  spaceCurve = space;
}

void MbSurfaceIntersectionCurve::MkCrvNFluentInt() const {
  DropSpaceCurve();
  const double t0 = GetTMin(), t1 = GetTMax();
  if (!std::isfinite(t0) || !std::isfinite(t1)) return;
  const double te = t1 - Math3D::deltaMin;
  const double floor = GetTRegion();
  const MbCurve2D& c1 = curveOne.GetCurve();
  const MbCurve2D& c2 = curveTwo.GetCurve();
  const MbSurface& s1 = *GetOneSurfacePnt();
  const MbSurface& s2 = *GetTwoSurfacePnt();
  SArray<MbCartPoint> one, two;
  SArray<MbCartPoint3D> points;
  double t = t0;
  for (bool last = false;;) {
    if (one.Count() >= kMaxSamples) return;
    MbCartPoint uv1, uv2;
    PointOn(t, uv1, uv2);
    const MbCartPoint3D p = Mid(At(s1, uv1), At(s2, uv2));
    if (!Finite(uv1) || !Finite(uv2) || !Finite(p)) return;
    one.Add(uv1);
    two.Add(uv2);
    points.Add(p);
    if (last) break;
    double step = std::min(c1.DeviationStep(t, Math3D::deviateSag), c2.DeviationStep(t, Math3D::deviateSag));
    if (!std::isfinite(step)) {
      // A step that is not finite ends the walk at the end.
      t = t1;
      last = true;
      continue;
    }
    if (!(step >= floor)) step = floor;
    t += step;
    if (!(t <= te)) {
      t = t1;
      last = true;
    }
  }
  SArray<double> params;
  CrtChordParam(points, params, false);
  if (params.Count() != points.Count()) return;
  // Thinning in one pass: an interior entry too near the last kept one goes.
  const unsigned n = points.Count();
  unsigned kept = 1;
  for (unsigned i = 1; i + 1 < n; ++i) {
    if (params[i] - params[kept - 1] < Math3D::paramEpsilon) continue;
    params[kept] = params[i];
    points[kept] = points[i];
    one[kept] = one[i];
    two[kept] = two[i];
    ++kept;
  }
  params[kept] = params[n - 1];
  points[kept] = points[n - 1];
  one[kept] = one[n - 1];
  two[kept] = two[n - 1];
  ++kept;
  if (kept > 2 && params[kept - 1] - params[kept - 2] < Math3D::paramEpsilon) {
    params[kept - 2] = params[kept - 1];
    points[kept - 2] = points[kept - 1];
    one[kept - 2] = one[kept - 1];
    two[kept - 2] = two[kept - 1];
    --kept;
  }
  params.SetCount(kept);
  points.SetCount(kept);
  one.SetCount(kept);
  two.SetCount(kept);
  // Fewer than two distinct parameters make no spline.
  if (kept < 2 || !(params[kept - 1] - params[kept - 2] >= Math3D::paramEpsilon)) return;
  MbCubicSpline3D* space = new MbCubicSpline3D(points, params, false);
  MbCubicSpline* image1 = new MbCubicSpline();
  MbCubicSpline* image2 = new MbCubicSpline();
  if (space->uppParam < 1 || !InitImage(*image1, one, params, false, false) ||
      !InitImage(*image2, two, params, false, false)) {
    delete space;
    delete image1;
    delete image2;
    return;
  }
  const double end = double(image1->GetPointsCount()) * Math3D::deviateSag + 1.0;
  if (IsClosed()) space->ConvertToClosed();
  MbCurve3D* curve = space;
  MbCurve2D* uv1 = StraightImage(image1);
  MbCurve2D* uv2 = StraightImage(image2);
  SynchronizeParam(0.0, end, curve);
  SynchronizeParam(0.0, end, uv1);
  SynchronizeParam(0.0, end, uv2);
  spaceCurve = curve;
  spaceUVOne = uv1;
  spaceUVTwo = uv2;
}

MbCurve3D* MbSurfaceIntersectionCurve::MakeCurvePlane() const {
  const bool plane1 = curveOne.GetSurface().IsA() == gt_Plane;
  const bool plane2 = curveTwo.GetSurface().IsA() == gt_Plane;
  MbCurve3D* c = nullptr;
  if (plane1 && plane2 && GetCurveType(curveOne.GetCurve(), mt_LineSegment) != nullptr) {
    MbCartPoint3D a, b;
    double t = GetTMin();
    PointOn(t, a);
    t = GetTMax();
    PointOn(t, b);
    c = new MbLineSegment3D(a, b);
  } else if (plane1) {
    c = curveOne.MakeCurve(true);
  } else if (plane2) {
    c = curveTwo.MakeCurve(true);
  }
  if (c != nullptr) SynchronizeParam(GetTMin(), GetTMax(), c);
  return c;
}

MbCurve3D* MbSurfaceIntersectionCurve::MakeCurve() const {
  MbCurve3D* c = nullptr;
  if (buildType != 1) {
    const MbSurface* s1 = GetOneSurfacePnt();
    const MbSurface* s2 = GetTwoSurfacePnt();
    if (IsStraight()) {
      c = new MbLineSegment3D(GetLimitPoint(1), GetLimitPoint(2));
    } else if (s1->IsA() == gt_Plane) {
      c = new MbPlaneCurve(static_cast<const MbPlane*>(s1)->GetPlacement(), curveOne.GetCurve(), false);
    } else if (s2->IsA() == gt_Plane) {
      c = new MbPlaneCurve(static_cast<const MbPlane*>(s2)->GetPlacement(), curveTwo.GetCurve(), false);
    } else {
      const MbSurfaceCurve& half = s1->IsA() < s2->IsA() ? curveOne : curveTwo;
      c = half.CurveDuplicate();
    }
  }
  if (c == nullptr)
    c = GetOneSurfacePnt() == GetTwoSurfacePnt() ? curveOne.CurveDuplicate() : CurveDuplicate();
  return c;
}

MbCurve3D* MbSurfaceIntersectionCurve::MakeCurve(double t1, double t2) const {
  MbCurve3D* c = MakeCurve();
  if (c == nullptr) return nullptr;
  MbCurve3D* piece = c->Trimmed(t1, t2, 1);
  DeleteFree(c);
  return piece;
}

// ---- the implicit construction -----------------------------------------------------------------

void MbSurfaceIntersectionCurve::MkCrvImplictInt() const {
  DropSpaceCurve();
  MbCubicSpline3D* space = nullptr;
  MbCubicSpline* one = nullptr;
  MbCubicSpline* two = nullptr;
  if (!IntImplictInt(space, one, two)) return;
  const int n = one->GetPointsCount();
  const double end = double(n) * Math3D::deviateSag + 1.0;
  if (n > 2) {
    MbCube box;
    for (const MbCartPoint3D& p : space->pointList) box.IncludePoint(p);
    const double d = (box.pmax - box.pmin).Length();
    const double tolerance = std::max(Math3D::approxEpsilon * d, Math3D::lengthEpsilon);
    for (int pass = 0; pass < kRefinePasses; ++pass)
      if (NextApproximation(tolerance, space, one, two)) break;
  }
  MbCurve3D* curve = space;
  MbCurve2D* uv1 = StraightImage(one);
  MbCurve2D* uv2 = StraightImage(two);
  SynchronizeParam(0.0, end, curve);
  SynchronizeParam(0.0, end, uv1);
  SynchronizeParam(0.0, end, uv2);
  spaceCurve = curve;
  spaceUVOne = uv1;
  spaceUVTwo = uv2;
}

bool MbSurfaceIntersectionCurve::IntImplictInt(MbCubicSpline3D*& space, MbCubicSpline*& one,
                                               MbCubicSpline*& two) const {
  const double t0 = GetTMin(), t1 = GetTMax(), r = t1 - t0;
  if (!std::isfinite(t0) || !std::isfinite(t1) || !(r > Math3D::paramEpsilon)) return false;
  const double h = r <= 1.0 ? r : 1.0;
  const double te = t1 - Math3D::deltaMin;
  const bool closed = IsClosed();
  // More unit steps than the cap fail before anything is sampled.
  const unsigned cap = SampleCap(curveOne.GetCurve(), curveTwo.GetCurve());
  if (!(r / h < double(cap))) return false;
  const MbSurface& s1 = *GetOneSurfacePnt();
  SArray<MbCartPoint3D> P;
  SArray<MbCartPoint> U1, U2;
  SArray<double> L, A, B;
  double sumL = 0.0, sumA = 0.0, sumB = 0.0;
  auto append = [&](const MbCartPoint3D& p, const MbCartPoint& a, const MbCartPoint& b, double l, double da,
                    double db) {
    P.Add(p);
    U1.Add(a);
    U2.Add(b);
    L.Add(l);
    A.Add(da);
    B.Add(db);
    sumL += l;
    sumA += da;
    sumB += db;
  };
  MbCartPoint uv1, uv2;
  PointOn(t0, uv1, uv2);
  MbCartPoint3D p = At(s1, uv1);
  if (!Finite(uv1) || !Finite(uv2) || !Finite(p)) return false;
  append(p, uv1, uv2, 0.0, 0.0, 0.0);
  unsigned i = 0;
  double t = t0 + h;
  bool skippedLast = false;
  for (unsigned trial = 0;; ++trial) {
    // Every trial is one step of h: the cap bounds skipped samples too.
    if (trial > cap) return false;
    bool last = false;
    if (!(t < te)) {
      t = t1;
      last = true;
    }
    PointOn(t, uv1, uv2);
    if (!Finite(uv1) || !Finite(uv2)) return false;
    double p1 = uv1.DistanceToPoint(U1[i]), p2 = uv2.DistanceToPoint(U2[i]);
    if (p1 < Math3D::paramEpsilon || p2 < Math3D::paramEpsilon) {
      if (last) {
        skippedLast = true;
        break;
      }
      t += h;
      continue;
    }
    if (i == 0 || last) {
      const double tm = last ? t - kLastIntermediate * h : t - kFirstIntermediate * h;
      MbCartPoint m1, m2;
      PointOn(tm, m1, m2);
      const double e1 = m1.DistanceToPoint(U1[i]), e2 = m2.DistanceToPoint(U2[i]);
      const double g1 = uv1.DistanceToPoint(m1), g2 = uv2.DistanceToPoint(m2);
      const double eps = Math3D::paramEpsilon;
      if (e1 > eps && e2 > eps && g1 > eps && g2 > eps && e1 < kInside * p1 && g1 < kInside * p1 &&
          e2 < kInside * p2 && g2 < kInside * p2) {
        const MbCartPoint3D pm = At(s1, m1);
        if (!Finite(pm)) return false;
        append(pm, m1, m2, pm.DistanceToPoint(P[i]), e1, e2);
        ++i;
        p1 = g1;
        p2 = g2;
      }
    }
    p = At(s1, uv1);
    if (!Finite(p)) return false;
    append(p, uv1, uv2, p.DistanceToPoint(P[i]), p1, p2);
    ++i;
    if (last) break;
    t += h;
  }
  if (skippedLast) {
    // The previous entry moves to the end rather than a near-duplicate joining it.
    p = At(s1, uv1);
    if (!Finite(p)) return false;
    const double l = p.DistanceToPoint(P[i]);
    const double da = uv1.DistanceToPoint(U1[i]), db = uv2.DistanceToPoint(U2[i]);
    P[i] = p;
    U1[i] = uv1;
    U2[i] = uv2;
    L[i] += l;
    A[i] += da;
    B[i] += db;
    sumL += l;
    sumA += da;
    sumB += db;
  }
  // A curve constant in space has no chord parameters.
  if (i < 1 || !(sumL > 0.0) || !std::isfinite(sumL) || !std::isfinite(sumA) || !std::isfinite(sumB))
    return false;
  const unsigned count = P.Count();
  SArray<double> par;
  if (count == 2) {
    par.Add(0.0);
    par.Add(1.0);
  } else {
    par.Add(0.0);
    for (unsigned k = 1; k < count; ++k) {
      double planes;
      if (sumA > 0.0 && sumB > 0.0)
        planes = std::min(A[k] / sumA, B[k] / sumB);
      else
        planes = Share(A[k], sumA) + Share(B[k], sumB);
      par.Add(par[k - 1] + Share(L[k], sumL) + planes);
    }
  }
  for (unsigned k = 1; k < count; ++k)
    if (!(par[k] > par[k - 1])) return false;
  MbCubicSpline3D* s = new MbCubicSpline3D();
  MbCubicSpline* a = new MbCubicSpline();
  MbCubicSpline* b = new MbCubicSpline();
  bool made = true;
  // A closed spline needs three points besides the repeated one.
  if (closed && count >= 4) {
    P.SetCount(count - 1);
    s->Init(P, par, true);
    // An image closes only where its ends agree: across a period it stays open.
    auto image = [&](SArray<MbCartPoint>& list, MbCubicSpline& spline) {
      const MbCartPoint f = list[0], e = list[count - 1];
      if (std::fabs(f.x - e.x) < Math3D::paramEpsilon && std::fabs(f.y - e.y) < Math3D::paramEpsilon) {
        list.SetCount(count - 1);
        return InitImage(spline, list, par, true, true);
      }
      return InitImage(spline, list, par, false, true);
    };
    made = image(U1, *a);
    made = image(U2, *b) && made;
  } else {
    s->Init(P, par, false);
    made = InitImage(*a, U1, par, false, false) && InitImage(*b, U2, par, false, false);
  }
  if (!made || s->uppParam < 1) {
    delete s;
    delete a;
    delete b;
    return false;
  }
  space = s;
  one = a;
  two = b;
  return true;
}

bool MbSurfaceIntersectionCurve::NextApproximation(double tolerance, MbCubicSpline3D*& space,
                                                   MbCubicSpline*& one, MbCubicSpline*& two) const {
  const SArray<double>& par = one->paramList;
  if (par.Count() < 2) return true;
  const MbSurface& s1 = *GetOneSurfacePnt();
  const MbSurface& s2 = *GetTwoSurfacePnt();
  SArray<double> q;
  q.Add(par[0]);
  bool good = true;
  for (unsigned k = 1; k < par.Count(); ++k) {
    double tm = 0.5 * (par[k - 1] + par[k]);
    MbCartPoint a1, a2;
    MbCartPoint3D s, e;
    MbVector3D d;
    double tc = tm;
    one->PointOn(tc, a1);
    tc = tm;
    two->PointOn(tc, a2);
    tc = tm;
    space->PointOn(tc, s);
    tc = tm;
    space->FirstDer(tc, d);
    // The images must carry the point there too, not only the space spline.
    const MbCartPoint3D on1 = At(s1, a1), on2 = At(s2, a2);
    if (FineConstruct(s, d, a1, a2, e) &&
        (e.DistanceToPoint(s) > tolerance || e.DistanceToPoint(on1) > tolerance ||
         e.DistanceToPoint(on2) > tolerance)) {
      good = false;
      q.Add(tm);
    }
    q.Add(par[k]);
  }
  if (good) return true;
  SArray<MbCartPoint3D> points;
  SArray<MbCartPoint> list1, list2;
  SArray<double> params;
  list1.Add(one->pointList[0]);
  list2.Add(two->pointList[0]);
  points.Add(space->pointList[0]);
  params.Add(one->GetTMin());
  for (unsigned k = 2; k < q.Count(); ++k) {
    const double tm = (q[k - 2] + q[k - 1] + q[k]) / 3.0;
    MbCartPoint a1, a2;
    MbCartPoint3D s, e;
    MbVector3D d;
    double tc = tm;
    one->PointOn(tc, a1);
    tc = tm;
    two->PointOn(tc, a2);
    tc = tm;
    space->PointOn(tc, s);
    tc = tm;
    space->FirstDer(tc, d);
    if (!FineConstruct(s, d, a1, a2, e) || !Finite(e)) continue;
    list1.Add(a1);
    list2.Add(a2);
    points.Add(e);
    params.Add(tm);
  }
  if (!one->IsClosed()) list1.Add(one->pointList[one->pointList.Count() - 1]);
  if (!two->IsClosed()) list2.Add(two->pointList[two->pointList.Count() - 1]);
  if (!space->IsClosed()) points.Add(space->pointList[space->pointList.Count() - 1]);
  params.Add(one->GetTMax());
  // The new splines replace the old ones only when all three can be made.
  MbCubicSpline3D* s = new MbCubicSpline3D(points, params, space->IsClosed());
  MbCubicSpline* a = new MbCubicSpline();
  MbCubicSpline* b = new MbCubicSpline();
  if (s->uppParam < 1 || !InitImage(*a, list1, params, one->IsClosed(), s->IsClosed()) ||
      !InitImage(*b, list2, params, two->IsClosed(), s->IsClosed())) {
    delete s;
    delete a;
    delete b;
    return true;
  }
  delete space;
  delete one;
  delete two;
  space = s;
  one = a;
  two = b;
  return false;
}

bool MbSurfaceIntersectionCurve::FineConstruct(const MbCartPoint3D& p, const MbVector3D& d, MbCartPoint& uv1,
                                               MbCartPoint& uv2, MbCartPoint3D& result) const {
  const MbSurface& s1 = *GetOneSurfacePnt();
  const MbSurface& s2 = *GetTwoSurfacePnt();
  if (!Finite(p) || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || !Finite(uv1) ||
      !Finite(uv2))
    return false;
  if (s1.IsA() != gt_FilletSurface && s2.IsA() != gt_FilletSurface) {
    detail::IntersectionPointOn record;
    record.surface1 = &s1;
    record.surface2 = &s2;
    record.planeOrigin = p;
    record.planeDirection = Unit(d);
    record.u1 = uv1.x;
    record.v1 = uv1.y;
    record.u2 = uv2.x;
    record.v2 = uv2.y;
    if (detail::IntersectionPointNewton(record)) {
      result = Mid(record.point1, record.point2);
      uv1.Init(record.u1, record.v1);
      uv2.Init(record.u2, record.v2);
      return true;
    }
  }
  MbVector3D n1, n2;
  s1._Normal(uv1.x, uv1.y, n1);
  s2._Normal(uv2.x, uv2.y, n2);
  const MbCartPoint saved1 = uv1, saved2 = uv2;
  MbVector3D a, b;
  if (!n1.RoundColinear(n2)) {
    a = Unit(n1);
    b = Unit(n2 - a * (n2 * a));
  } else {
    a = Unit(n2 - d * (n2 * d));
    b = Unit(d | a);
  }
  if (PlaneNewton(p, a, b, uv1, uv2) != 1) {
    uv1 = saved1;
    uv2 = saved2;
    return false;
  }
  CorrectParameter(true, s1.IsUClosed(), s1.GetUMin(), s1.GetUMax(), uv1.x, kBoundSnap);
  CorrectParameter(true, s1.IsVClosed(), s1.GetVMin(), s1.GetVMax(), uv1.y, kBoundSnap);
  CorrectParameter(true, s2.IsUClosed(), s2.GetUMin(), s2.GetUMax(), uv2.x, kBoundSnap);
  CorrectParameter(true, s2.IsVClosed(), s2.GetVMin(), s2.GetVMax(), uv2.y, kBoundSnap);
  result = Mid(At(s1, uv1), At(s2, uv2));
  return Finite(result);
}

// ---- private -----------------------------------------------------------------------------------

void MbSurfaceIntersectionCurve::DropSpaceCurve() const {
  const_cast<MbSurfaceIntersectionCurve*>(this)->ReleaseSpaceCurve();
}

double MbSurfaceIntersectionCurve::SpaceParameter(double t) const {
  const double a = GetTMin(), b = GetTMax();
  const double c = spaceCurve->GetTMin(), e = spaceCurve->GetTMax();
  if (std::fabs(a - c) <= Math3D::paramRegion && std::fabs(b - e) <= Math3D::paramRegion) return t;
  // The ends are the ends (a closed space curve would answer either for both).
  double tc = t;
  CheckParam(tc);
  if (!(tc > a)) return c;
  if (!(tc < b)) return e;
  MbCartPoint3D p;
  PointOn(tc, p);
  double s = c + (tc - a) / (b - a) * (e - c);
  spaceCurve->NearPointProjection(p, s, false);
  return s;
}
