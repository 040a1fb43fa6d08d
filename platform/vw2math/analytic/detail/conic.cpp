#include "platform/vw2math/analytic/detail/conic.h"

#include <cmath>
#include <utility>

#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/nurbs.h"

namespace detail {

void EllipseFromConjugate(const MbCartPoint& o, const MbVector& A, const MbVector& B, MbPlacement& place,
                          double& a, double& b, double& s) {
  // The principal directions of M = [A B] are the eigenvectors of MᵀM: rotating the parameter
  // by s = ½·atan2(2A·B, A·A − B·B) makes M·(cos s, sin s) and M·(−sin s, cos s) orthogonal.
  s = 0.5 * std::atan2(2.0 * (A * B), A * A - B * B);
  double cs = std::cos(s), sn = std::sin(s);
  MbVector u = A * cs + B * sn;
  MbVector v = B * cs - A * sn;
  a = u.Length();
  b = v.Length();
  place.origin = o;
  if (a >= Math::FineEps) {
    place.axisX.Init(u);
  } else if (b >= Math::FineEps) {
    place.axisX.Init(-v.Perpendicular());
  } else {
    place.axisX = MbDirection();
  }
  // The frame's handedness follows the orientation of the image: A × B < 0 is a mirror.
  place.left = A.Cross(B) < 0.0;
  place.CalculateAxisY();
}

void EllipseArcBox(const MbPlacement& place, double a, double b, double t1, double t2, MbRect& r) {
  if (t1 > t2) std::swap(t1, t2);
  auto include = [&](double t) { r.Include(place.PointFrom(MbCartPoint(a * std::cos(t), b * std::sin(t)))); };
  include(t1);
  include(t2);
  const MbVector X = place.axisX.Vector(), Y = place.axisY.Vector();
  // x(t) is extreme where −a·sin t·X.x + b·cos t·Y.x = 0, y(t) likewise; each twice a turn. Each
  // extreme is taken once, where it lies within the span from t1 (seen from t1's place in the
  // turn): no walk over the turns, so that trims of any size cost the same.
  double roots[2] = {std::atan2(b * Y.x, a * X.x), std::atan2(b * Y.y, a * X.y)};
  double span = t2 - t1;
  bool whole = !(span < Math::PI2); // a NaN span too
  double start = std::fmod(t1, Math::PI2);
  for (double r0 : roots) {
    for (int h = 0; h < 2; ++h) {
      double t = r0 + h * Math::PI;
      double ahead = std::fmod(t - start, Math::PI2);
      if (ahead < 0.0) ahead += Math::PI2;
      if (whole || ahead <= span) include(t);
    }
  }
}

bool ConicNurbs(MbNurbs& nurbs, const MbPlacement& place, double a, double b, double t1, double t2,
                int sense) {
  if (a < Math::LengthEps || b < Math::LengthEps) return false;
  double lo = t1, hi = t2;
  if (sense > 0) {
    if (hi <= lo + Math::paramEpsilon)
      hi += Math::PI2 * std::ceil((lo + Math::paramEpsilon - hi) / Math::PI2);
  } else {
    lo = t2;
    hi = t1;
    if (hi <= lo + Math::paramEpsilon)
      lo -= Math::PI2 * std::ceil((lo + Math::paramEpsilon - hi) / Math::PI2);
  }
  if (hi - lo > Math::PI2) hi = lo + Math::PI2;
  MbNurbs unit;
  if (!CreateNURBS4FromUCircleNPar(unit, 1.0, lo, hi)) return false;
  // The unit circle's image under (x, y) → O + a·x·X + b·y·Y is the ellipse at the same angles.
  MbMatrix m;
  m.Set(place.origin, place.axisX.Vector() * a, place.axisY.Vector() * b);
  unit.Transform(m);
  if (sense <= 0) unit.Inverse();
  nurbs.Init(unit);
  return true;
}

} // namespace detail
