/*
 * Holds intersection results as two parallel arrays, where entry i of both makes one pair, and
 * adds or removes entries only in both at once. A CurveRange reads its curve's range on
 * construction, so it must be built again if the curve changes. A parameter is corrected and
 * tested through it, while the repeat test looks only at pairs from a given index on.
 */
#include "vw3curve/curve2d/detail/intersection_pairs.h"

#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_step.h"

#include <cmath>

namespace detail {

CurveRange::CurveRange(const MbCurve2D& curve, double xEpsilon, double yEpsilon)
    : tmin(curve.GetTMin()), tmax(curve.GetTMax()), region(GetTRegion(curve, xEpsilon, yEpsilon)),
      closed(curve.IsClosed()) {}

void CurveRange::Correct(double& t) const { CorrectParameter(false, closed, tmin, tmax, t, region); }

bool CurveRange::NearEnd(double t) const {
  return std::fabs(t - tmin) <= region || std::fabs(t - tmax) <= region;
}

bool RepeatsPair(const SArray<double>& params1, const SArray<double>& params2, unsigned from, double t1,
                 double eps1, double t2, double eps2) {
  // One close parameter is enough: with tolerances 0.01, (2.0, 7.0) repeats a stored (2.005, 3.0).
  for (unsigned i = from, n = PairCount(params1, params2); i < n; ++i)
    if (std::fabs(t1 - params1[i]) <= eps1 || std::fabs(t2 - params2[i]) <= eps2) return true;
  return false;
}

void AppendPair(SArray<double>& params1, SArray<double>& params2, double t1, double t2) {
  params1.Add(t1);
  params2.Add(t2);
}

bool AppendNewPair(SArray<double>& params1, SArray<double>& params2, unsigned from, double t1, double eps1,
                   double t2, double eps2) {
  if (RepeatsPair(params1, params2, from, t1, eps1, t2, eps2)) return false;
  AppendPair(params1, params2, t1, t2);
  return true;
}

void RemovePair(SArray<double>& params1, SArray<double>& params2, unsigned i) {
  params1.RemoveInd(i);
  params2.RemoveInd(i);
}

MbVector UnitOrZero(const MbVector& v) {
  const double len = v.Length();
  // A length that is not a number also fails this test and gives the zero vector.
  return len > 0.0 ? MbVector(v.x / len, v.y / len) : MbVector();
}

MbVector UnitTangent(const MbCurve2D& curve, double t) {
  MbVector d;
  curve.FirstDer(t, d);
  return UnitOrZero(d);
}

} // namespace detail
