/*
 * Finds the parameter pairs at which two curves, each an ellipse, a circular arc or an elliptic
 * arc, meet. The entry points all forward to ConicPair, which reduces both curves to a Conic,
 * solves two circles in closed form and hands most other pairs to the generic solver. Roots arrive
 * as parameters of the full circles, so IntoArc converts and filters them before a pair is
 * appended. Nothing is kept between calls.
 */
#include "vw3curve/curve2d/curve2d_arc_intersection.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_generic_intersection.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"

#include <cmath>

namespace {

// What the handlers need of one curve of the pair: the ellipse it lies on (if any), its circle
// when it is circular, and the trimmed curve whose parameter is reported (null for an ellipse).
struct Conic {
  // Stays null for a circular arc, which therefore never enters the test for two curves on one
  // ellipse. It points into the curve described, so a Conic must not outlive that curve.
  const MbEllipse* ellipse = nullptr;
  const MbTrimmedCurve* arc = nullptr;
  bool circular = false;
  MbCartPoint centre;
  double radius = 0.0;
  double angle = 0.0; // polar angle of the circle's parameter 0
  bool left = false;

  void SetCircle(const MbPlacement& frame, double r) {
    circular = true;
    centre = frame.origin;
    radius = r;
    angle = frame.axisX.DirectionAngle();
    left = frame.left;
  }
  void SetEllipse(const MbEllipse& e) {
    ellipse = &e;
    // The mean radius splits the error: semi-axes 5 and 5 + d give 5 + d/2, off by d/2 from
    // either. The ellipse pointer stays set, because the partner may not be circular.
    if (std::fabs(e.GetRadiusA() - e.GetRadiusB()) < Math3D::paramRegion)
      SetCircle(e.GetPlacement(), 0.5 * (e.GetRadiusA() + e.GetRadiusB()));
  }
};

// False when the curve is not of the class its kind code says.
bool Describe(const MbCurve2D& curve, Conic& conic) {
  switch (curve.IsA()) {
  case mt_Ellipse:
    if (const MbEllipse* e = dynamic_cast<const MbEllipse*>(&curve)) {
      conic.SetEllipse(*e);
      return true;
    }
    return false;
  case mt_Arc:
    if (const MbArc* a = dynamic_cast<const MbArc*>(&curve)) {
      conic.arc = a;
      conic.SetCircle(a->GetCircle().GetPlacement(), a->GetCircle().GetRadius());
      return true;
    }
    return false;
  case mt_EllipseArc:
    if (const MbEllipseArc* a = dynamic_cast<const MbEllipseArc*>(&curve)) {
      conic.arc = a;
      conic.SetEllipse(a->GetEllipse());
      return true;
    }
    return false;
  default:
    return false;
  }
}

// The basis parameter t of the conic turned into the reported one: mapped into the arc, corrected
// and tested against its window. False when it falls outside the arc.
bool IntoArc(const Conic& conic, const detail::CurveRange& range, double& t) {
  if (conic.arc == nullptr) return true;
  // ParameterInto comes first because the range is that of the arc, not of its circle. The value
  // is changed even when the answer is false, so callers pass a copy.
  conic.arc->ParameterInto(t);
  range.Correct(t);
  return range.InWindow(t);
}

void ConicPair(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
               SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  Conic c1, c2;
  if (!Describe(curve1, c1) || !Describe(curve2, c2)) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  // Taken before anything is appended, so that BegEndCross is told where this call's results
  // begin.
  const unsigned from = params1.Count();
  if (!c1.circular || !c2.circular) {
    // Two curves on one ellipse are an overlap, never a set of crossings.
    if (c1.ellipse != nullptr && c2.ellipse != nullptr &&
        IsSpaceSame(*c1.ellipse, *c2.ellipse, xEpsilon, yEpsilon) &&
        IsSpaceSame(*c2.ellipse, *c1.ellipse, xEpsilon, yEpsilon)) {
      if (touchInclude) BegEndCross(curve1, curve2, params1, params2, xEpsilon, yEpsilon, false, from);
      return;
    }
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  double t1[2] = {0.0, 0.0}, t2[2] = {0.0, 0.0};
  // Equal indices of t1 and t2 belong to one point. Circles of radius 5 centred at (0, 0) and (6,
  // 0) cross at (3, 4) and (3, -4); with both angles 0 and neither frame left, (3, 4) has
  // parameter 0.927 on the first and 2.214 on the second.
  const int n = CircleCircleParam(c1.centre, c1.radius, c1.angle, c1.left, c2.centre, c2.radius, c2.angle,
                                  c2.left, xEpsilon, yEpsilon, t1, t2);
  if (n == -2) {
    if (c1.arc != nullptr || c2.arc != nullptr)
      BegEndCross(curve1, curve2, params1, params2, xEpsilon, yEpsilon, false, from);
    return;
  }
  // Other codes add nothing, and the loop below stays within the two-element arrays.
  if (n != 1 && n != 2) return;
  const detail::CurveRange r1(curve1, xEpsilon, yEpsilon), r2(curve2, xEpsilon, yEpsilon);
  for (int i = 0; i < n; ++i) {
    double u1 = t1[i], u2 = t2[i];
    // A point must lie on both pieces: if either arc covers only the upper half of its circle, (3,
    // 4) may stay but (3, -4) is dropped.
    if (!IntoArc(c1, r1, u1) || !IntoArc(c2, r2, u2)) continue;
    // The test is on the roots of the full circles, so a crossing whose other root was trimmed
    // away is not mistaken for a touch.
    if (n == 1 && !touchInclude) {
      const bool atEnd = (c1.arc != nullptr && r1.NearEnd(u1)) || (c2.arc != nullptr && r2.NearEnd(u2));
      if (!atEnd) continue;
    }
    detail::AppendPair(params1, params2, u1, u2);
  }
}

} // namespace

void IntersectEllipseEllipse(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  ConicPair(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

void IntersectEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                         SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  ConicPair(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

void IntersectEllipseEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                                SArray<double>& params2, double xEpsilon, double yEpsilon,
                                bool touchInclude) {
  ConicPair(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

void IntersectArcArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                     SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  ConicPair(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

// Only a nearly circular elliptic arc reaches the closed form here; any other goes straight to the
// generic solver.
void IntersectArcEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                            SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  ConicPair(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

void IntersectEllipseArcEllipseArc(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                                   SArray<double>& params2, double xEpsilon, double yEpsilon,
                                   bool touchInclude) {
  ConicPair(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}
