/*
 * Turns the roots of a straight curve with a line or a conic into result pairs. Both parameters of
 * a root are corrected into their ranges before the window tests, and the touch rule sees the
 * corrected values. A root that fails a test is skipped without affecting the other one.
 */
#include "vw3curve/curve2d/detail/intersection_roots.h"

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/functions.h"

#include <cmath>

namespace detail {

bool LineCrossing(const MbCartPoint& p1, const MbVector& u1, const MbCartPoint& p2, const MbVector& u2,
                  double threshold, double& t1, double& t2) {
  const double c = u1.y * u2.x - u1.x * u2.y;
  // Negated so that a cross product that is not a number counts as parallel too.
  if (!(std::fabs(c) > threshold)) return false;
  const MbVector d(p1, p2);
  // With p1 (0, 0), u1 (1, 0), p2 (3, -2), u2 (0, 1): c = -1 and d = (3, -2), so t1 = 3 and t2 =
  // 2.
  t1 = (u2.x * d.y - u2.y * d.x) / c;
  t2 = (u1.x * d.y - u1.y * d.x) / c;
  return true;
}

double CircleParameter(const MbCircle& circle, double polarAngle) {
  const MbPlacement& frame = circle.GetPlacement();
  const double start = frame.axisX.DirectionAngle();
  if (start == 0.0 && !frame.left) return polarAngle;
  // With start π/2 and polar angle 0, a mirrored frame gives π/2 and an unmirrored one 3π/2 after
  // normalising.
  double t = frame.left ? start - polarAngle : polarAngle - start;
  NormalizeAngle(t);
  return t;
}

void AppendConicRoots(const ConicRoots& roots, const CurveRange* straight, const MbTrimmedCurve* arc,
                      const CurveRange* arcRange, bool touchInclude, SArray<double>& params1,
                      SArray<double>& params2) {
  for (int i = 0; i < roots.count && i < 2; ++i) {
    double s = roots.s[i], c = roots.c[i];
    if (straight != nullptr) {
      straight->Correct(s);
      if (!straight->InWindow(s)) continue;
    }
    if (arc != nullptr && arcRange != nullptr) {
      arc->ParameterInto(c);
      arcRange->Correct(c);
      if (!arcRange->InWindow(c)) continue;
    }
    if (roots.count == 1 && !touchInclude) {
      const bool atEnd = (straight != nullptr && straight->NearEnd(s)) ||
                         (arc != nullptr && arcRange != nullptr && arcRange->NearEnd(c));
      if (!atEnd) continue;
    }
    AppendPair(params1, params2, s, c);
  }
}

} // namespace detail
