// The curve-building functions: deviation parameters, interpolation sampling, chord parameters,
// merged parameter sequences, range fitting and synchronising, basis unwrapping, relative steps,
// parameter restoring and array reversal.
#include "vw3curve/freeform/interpolation_params.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/containers/parray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// The fixed angle of the first sampling of CrtIntrpltnPr.
constexpr double kInterpolationAngle = 0.1256637;
// GetIntKnots gives up beyond this many values.
constexpr unsigned kMaxIntKnots = 1000;
// The samples of a deviation walk that a spline is first fitted to.
constexpr unsigned kMaxDevParams = 4 * kMaxIntKnots;
// The walks of this file are bounded like every curve walk.
constexpr int kMaxSteps = detail::kMaxWalkIntervals;

// A step that can move a walk: finite and positive.
bool UsableStep(double h) { return std::isfinite(h) && h > 0.0; }

// Both ends are clamped to the array, so a range that sticks out reverses only the part that
// exists, and an empty array (last becomes -1) is left alone. For five items a b c d e, first 1
// and last 3 give a d c b e.
template <class T>
void Reverse(int first, int last, SArray<T>& items) {
  first = std::max(first, 0);
  last = std::min(last, int(items.Count()) - 1);
  for (int i = first, j = last; i < j; ++i, --j) std::swap(items[unsigned(i)], items[unsigned(j)]);
}

} // namespace

// Appends to params without emptying it, so earlier values stay in front. Nothing is added when
// the curve's range is not finite or not longer than Math3D::paramRegion; otherwise the first
// value added is tmin and the last tmax.
void CreateDevParam(const MbCurve3D& curve, double angle, SArray<double>& params) {
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  const double range = tmax - tmin;
  if (!std::isfinite(range) || !(range > Math3D::paramRegion)) return;
  // A step is at most a fifth of the range, so a range 0 to 10 is sampled at 0, 2, 4, 6, 8, 10 or
  // more finely. The walk ends paramRegion short of tmax so that its last sample cannot nearly
  // coincide with the tmax added after the loop.
  const double largest = 0.2 * range, end = tmax - Math3D::paramRegion;
  const unsigned first = params.Count();
  double t = tmin;
  for (unsigned k = 0; t < end; ++k) {
    if (k == kMaxDevParams) {
      // Steps so short that the samples would outnumber what a fitted spline keeps: an even
      // spread of that many stands in for the walk.
      params.SetCount(first);
      // The spread stops one step below tmax; the Add after the loop supplies the end itself.
      for (unsigned i = 0; i < kMaxDevParams; ++i) params.Add(tmin + range * i / kMaxDevParams);
      break;
    }
    params.Add(t);
    const double h = curve.DeviationStep(t, angle);
    // Without a usable step t could stand still or turn NaN, so the walk stops and one span covers
    // the rest up to tmax.
    if (!UsableStep(h)) break;
    t += std::min(largest, h);
  }
  params.Add(tmax);
}

// Samples the curve at averaged parameters: the ends are kept and each inner value becomes the
// mean of three neighbours, so 0, 1, 4, 5 gives 0, 5/3, 10/3, 5 and the count stays n. An open
// result has n points. A closed one has n - 1, its last parameter being where the closing segment
// ends. With fewer than two parameters both arrays come back empty and closed keeps the caller's
// value.
void CrtWastePoints(const MbCurve3D& curve, const SArray<double>& params, SArray<MbCartPoint3D>& points,
                    SArray<double>& outParams, bool& closed) {
  points.Flush();
  outParams.Flush();
  const unsigned n = params.Count();
  if (n < 2) return;
  outParams.Reserve(n);
  points.Reserve(n);
  outParams.Add(params[0]);
  for (unsigned k = 2; k < n; ++k) outParams.Add((params[k - 2] + params[k - 1] + params[k]) / 3.0);
  outParams.Add(params[n - 1]);
  for (unsigned i = 0; i + 1 < n; ++i) {
    double t = outParams[i];
    MbCartPoint3D p;
    curve.PointOn(t, p);
    // PointOn takes t by reference and may correct it; storing it back keeps the parameter matched
    // to its point.
    outParams[i] = t;
    points.Add(p);
  }
  // A closed result needs at least three distinct samples, hence n of 4 or more; below that the
  // end point is added and the curve is treated as open.
  closed = curve.IsClosed() && points.Count() > 2;
  if (!closed) {
    double t = outParams[n - 1];
    MbCartPoint3D p;
    curve.PointOn(t, p);
    outParams[n - 1] = t;
    points.Add(p);
  }
}

void CrtWasteSpline(const MbCurve3D& curve, const SArray<double>& params, MbCubicSpline3D& spline) {
  SArray<MbCartPoint3D> points(0, 2);
  SArray<double> pars(0, 2);
  // The initial value matters: CrtWastePoints does not set closed when it gets fewer than two
  // parameters.
  bool closed = false;
  CrtWastePoints(curve, params, points, pars, closed);
  spline.Init(points, pars, closed);
}

// Returns true when there is nothing to refine with, and false when params holds a complete
// sequence from tmin to tmax. After true, params may be empty or cut off without tmax, so a caller
// must not fit to it.
bool GetIntKnots(double eps, const MbCubicSpline3D& spline, SArray<double>& params) {
  params.Flush();
  if (spline.uppParam < 4) return true;
  // The step h = c / m solves h^4 * |fourth derivative| / 384 = 0.2 * eps, m being the fourth root
  // of that derivative's length. An eps 16 times smaller therefore only halves the step.
  const double c = std::pow(eps * 384.0 * 0.2, 0.25);
  const double tmin = spline.GetTMin(), tmax = spline.GetTMax();
  const double end = tmax - Math3D::paramRegion;
  const double largest = 0.2 * (end - tmin);
  if (end < tmin || !std::isfinite(c)) return true;
  double t = tmin;
  while (t < end) {
    params.Add(t);
    const double m = std::pow(spline.FourDer(t).Length(), 0.25);
    double h = m > Math3D::paramEpsilon ? c / m : largest;
    if (!std::isfinite(h)) h = largest;
    // The lower bound keeps the walk moving. The upper bound is raised to paramRegion because
    // std::clamp requires low <= high, and a fifth of a very short range can be less than that.
    h = std::clamp(h, Math3D::paramRegion, std::max(largest, Math3D::paramRegion));
    t += h;
    if (params.Count() > kMaxIntKnots) return true;
  }
  params.Add(tmax);
  return false;
}

// Fits a spline to deviation samples, then refits it for up to rounds passes (at least one), each
// time taking new parameters from the previous spline's fourth derivative. The results are the
// nodes, parameters and closed flag of the last spline fitted.
void CrtIntrpltnPr(int rounds, double eps, const MbCurve3D& curve, SArray<MbCartPoint3D>& points,
                   SArray<double>& params, bool& closed) {
  points.Flush();
  params.Flush();
  SArray<double> local(0, 2);
  CreateDevParam(curve, kInterpolationAngle, local);
  MbCubicSpline3D spline;
  CrtWasteSpline(curve, local, spline);
  MbCube box;
  for (const MbCartPoint3D& p : spline.pointList) box.IncludePoint(p);
  const double size =
      box.IsEmpty() ? 0.0 : (box.pmax.x - box.pmin.x) + (box.pmax.y - box.pmin.y) + (box.pmax.z - box.pmin.z);
  // The tolerance is relative to the sum of the box sides: eps 0.001 on a 3 x 4 x 5 box gives
  // 0.012. Without a measurable size there is nothing to scale by, and the first fit stands.
  if (size > Math3D::absEpsilon) {
    const double e = std::max(eps * size, Math3D::absEpsilon);
    for (int i = 0; i < std::max(rounds, 1); ++i) {
      // On a stop, local may be incomplete, but spline is still the last full fit because it is
      // rebuilt only afterwards.
      if (GetIntKnots(e, spline, local)) break;
      CrtWasteSpline(curve, local, spline);
    }
  }
  points = spline.pointList;
  params = spline.paramList;
  closed = spline.IsClosed();
}

// The parameters are running chord sums from 0. The corners of a unit square give 0, 1, 2, 3, and
// a closed one adds 4 for the chord back to point 0. Coincident neighbours repeat a value, so the
// sequence need not strictly increase. With fewer than two points params is left as it was, not
// emptied.
void CrtChordParam(const SArray<MbCartPoint3D>& points, SArray<double>& params, bool closed) {
  const unsigned n = points.Count();
  if (n < 2) return;
  params.Flush();
  params.Reserve(n + 1);
  double s = 0.0;
  params.Add(s);
  for (unsigned i = 1; i < n; ++i) {
    s += points[i].DistanceToPoint(points[i - 1]);
    params.Add(s);
  }
  if (closed) params.Add(s + points[0].DistanceToPoint(points[n - 1]));
}

// Thins out parameters closer than minStep together with their points. The first and last values
// survive: with minStep 0.5, 0, 1, 1.1, 2 becomes 0, 1.1, 2. Nothing happens when the counts do
// not fit the closed flag.
void RemoveDivisible(SArray<MbCartPoint>& points, SArray<double>& params, bool closed, double minStep) {
  if (params.Count() != points.Count() + (closed ? 1u : 0u) || params.Count() <= 2) return;
  unsigned prev = 0, i = 1;
  // every round either moves on or removes a value, so the walk ends within 2 count rounds; with two
  // values left nothing more can go and the walk moves on
  while (i < params.Count()) {
    if (params[i] - params[prev] >= minStep || params.Count() <= 2) {
      prev = i;
      ++i;
      continue;
    }
    // of the close pair the earlier one goes, unless it is the first: the walk goes on at i
    const unsigned drop = prev != 0 ? prev : i;
    params.RemoveInd(drop);
    if (drop < points.Count()) points.RemoveInd(drop);
  }
}

// Merges several ascending sequences into one whose steps follow the finest local spacing among
// them; the range is that of the first array. Arrays 0, 1, 3 and 0, 3 give 0, 1, 2, 3. A single
// array is copied unchanged. Returns false with params empty when there is no array, one is null
// or has fewer than two values, or the range is not finite.
bool CreateStepParams(PArray<SArray<double>>& arrays, SArray<double>& params) {
  params.Flush();
  const unsigned count = arrays.Count();
  if (count == 0) return false;
  for (unsigned k = 0; k < count; ++k)
    if (arrays[k] == nullptr || arrays[k]->Count() < 2) return false;
  if (count == 1) {
    params = *arrays[0];
    return params.Count() > 1;
  }
  const SArray<double>& a0 = *arrays[0];
  const double first = a0[0], last = a0[a0.Count() - 1];
  const double end = last - Math3D::constParamRegion;
  if (!std::isfinite(first) || !std::isfinite(last)) return false;
  double t = first;
  // t only grows, so each array's place of the last step is the hint of the next: ArFind then
  // moves it without a search while it still names the first value not below t.
  std::vector<int> at(count, 0);
  for (int guard = 0; guard < kMaxSteps; ++guard) {
    params.Add(t);
    // Starting from the whole range means that, if no array sets a bound, the result is just first
    // and last.
    double step = last - first;
    for (unsigned k = 0; k < count; ++k) {
      const SArray<double>& a = *arrays[k];
      // Two values around the whole walk bound no step below the walk's range, where it starts.
      if (a.Count() == 2 && a[0] <= first && a[1] >= last) continue;
      int i = at[k];
      while (unsigned(i) < a.Count() && a[unsigned(i)] < t) ++i;
      at[k] = i;
      if (!ArFind(a, t, i)) continue;
      // At or before an array's first value its first span is the one that counts.
      if (i == 0) i = 1;
      if (unsigned(i) >= a.Count()) continue;
      const double h = a[unsigned(i)] - a[unsigned(i - 1)];
      // Besides the span ending at i, the distances from t back to the value before that span and
      // on to the value after it limit the step, so a short neighbouring span is felt early. At
      // either end of the array h stands in for the missing neighbour.
      const double before = i < 2 ? h : t - a[unsigned(i - 2)];
      const double after = unsigned(i + 1) == a.Count() ? h : a[unsigned(i + 1)] - t;
      step = std::min({step, h, before, after});
    }
    // The negated comparison also catches NaN. Repeated values give a zero span, and this floor
    // keeps t growing.
    if (!(step >= Math3D::constParamEpsilon)) step = Math3D::constParamEpsilon;
    t += step;
    if (t > end) break;
  }
  params.Add(last);
  return true;
}

// Makes t2 exceed t1 by at least paramRegion, moving only t2 and only on a closed curve. With
// range 0 to 10, the pair 8, 3 becomes 8, 13. An open curve with a pair that does not increase
// returns false with both values unchanged.
bool CheckExParamRgn(double tmin, double tmax, bool closed, double& t1, double& t2) {
  if (t2 - t1 >= Math3D::paramRegion) return true;
  const double period = tmax - tmin;
  if (!closed || !(period > 0.0) || !std::isfinite(period) || !std::isfinite(t1) || !std::isfinite(t2))
    return false;
  // whole periods at once: the same result as adding the period until the pair increases
  const double need = Math3D::paramRegion - (t2 - t1);
  t2 += std::ceil(need / period) * period;
  // rounding may leave the pair a hair short: a few more periods at most
  for (int k = 0; k < 4 && t2 - t1 < Math3D::paramRegion; ++k) t2 += period;
  return t2 - t1 >= Math3D::paramRegion;
}

// Gives the curve the range [t1, t2]. The two spline kinds are changed in place, while any other
// curve is wrapped and the caller's pointer replaced; the old object may be deleted, so other
// unowned pointers to it must not be used afterwards.
void SynchronizeParam(double t1, double t2, MbCurve3D*& curve) {
  if (curve == nullptr) return;
  // This is an absolute tolerance, so for limits above 2 in size only equal values count as
  // already matching.
  const double eps = 2.220446049250313e-16;
  if (std::fabs(t1 - curve->GetTMin()) <= eps && std::fabs(t2 - curve->GetTMax()) <= eps) return;
  if (curve->IsA() == gt_Nurbs3D) {
    static_cast<MbNurbs3D*>(curve)->SetLimitParam(t1, t2);
  } else if (curve->IsA() == gt_CubicSpline3D) {
    static_cast<MbCubicSpline3D*>(curve)->SetLimitParam(t1, t2);
  } else {
    MbCurve3D* old = curve;
    curve = new MbReparamCurve3D(*old, t1, t2);
    if (old->GetUseCount() == 0) delete old; // a reparametrised curve: its basis was taken
  }
}

// Plane counterpart of the function above, with the same replacement of the pointer and the same
// ownership rule.
void SynchronizeParam(double t1, double t2, MbCurve2D*& curve) {
  if (curve == nullptr) return;
  const double eps = 2.220446049250313e-16;
  if (std::fabs(t1 - curve->GetTMin()) <= eps && std::fabs(t2 - curve->GetTMax()) <= eps) return;
  if (curve->IsA() == mt_Nurbs) {
    static_cast<MbNurbs*>(curve)->SetLimitParam(t1, t2);
  } else if (curve->IsA() == mt_CubicSpline) {
    static_cast<MbCubicSpline*>(curve)->SetLimitParam(t1, t2);
  } else {
    MbCurve2D* old = curve;
    curve = new MbReparamCurve(*old, t1, t2);
    if (old->GetUseCount() == 0) delete old; // a reparametrised curve: its basis was taken
  }
}

// Peels off reparametrised and trimmed layers until another kind of curve remains, carrying the
// range along in the parameters of each basis. The curve pointer ends up inside the original
// object, which must therefore outlive its use. Returns true only if a trimmed layer was passed.
// For null it returns false and sets no outputs.
bool AddCrvGetBasisCurve(MbCurve3D*& curve, double& t1, double& t2, int& sense) {
  if (curve == nullptr) return false;
  t1 = curve->GetTMin();
  t2 = curve->GetTMax();
  sense = 1;
  bool trimmed = false;
  // each level holds a different curve, so the chain ends; the cap guards a damaged one
  for (int depth = 0; depth < 1000; ++depth) {
    if (curve->IsA() == gt_ReparamCurve3D) {
      MbReparamCurve3D* r = static_cast<MbReparamCurve3D*>(curve);
      t1 = r->BasisParameter(t1);
      t2 = r->BasisParameter(t2);
      curve = &r->GetBasisCurve();
    } else if (curve->IsA() == gt_TrimmedCurve3D) {
      MbTrimmedCurve3D* c = static_cast<MbTrimmedCurve3D*>(curve);
      const double a = c->GetTrim1();
      const int s = c->GetSense() >= 0 ? 1 : -1;
      // A trimmed curve's parameter counts from its first trim in the direction of its sense. With
      // trim 5 and sense -1, the range 0, 2 becomes 5, 3, so t1 may exceed t2; two reversed layers
      // cancel in sense.
      t1 = a + s * t1;
      t2 = a + s * t2;
      sense *= s;
      curve = &c->GetBasisCurve();
      trimmed = true;
    } else {
      break;
    }
  }
  return trimmed;
}

bool AddCrvGetBasisCurve(MbCurve2D*& curve, double& t1, double& t2, int& sense) {
  if (curve == nullptr) return false;
  t1 = curve->GetTMin();
  t2 = curve->GetTMax();
  sense = 1;
  bool trimmed = false;
  for (int depth = 0; depth < 1000; ++depth) {
    if (curve->IsA() == mt_ReparamCurve) {
      MbReparamCurve* r = static_cast<MbReparamCurve*>(curve);
      t1 = r->BasisParameter(t1);
      t2 = r->BasisParameter(t2);
      curve = const_cast<MbCurve2D*>(&r->GetBasisCurve());
    } else if (curve->IsA() == mt_TrimmedCurve) {
      MbTrimmedCurve* c = static_cast<MbTrimmedCurve*>(curve);
      const double a = c->GetTrim1();
      // The direction is read from the order of the trims here, not from a stored sense: trims 7
      // and 4 give -1.
      const int s = c->GetTrim2() > a ? 1 : -1;
      t1 = a + s * t1;
      t2 = a + s * t2;
      sense *= s;
      curve = const_cast<MbCurve2D*>(&c->GetBasisCurve());
      trimmed = true;
    } else {
      break;
    }
  }
  return trimmed;
}

// Derives a step from ratios of derivative lengths, which have the dimension of the parameter.
// Lengths 8 for the first and 2 for the third derivative give r = 2, and factor 0.5 gives a step
// of 1. ok turns false when both higher derivatives vanish or the step would cover the whole
// range; deltaMin is returned then.
double GetRelStep(MbCurve3D& curve, double t, double factor, bool& ok) {
  ok = true;
  MbVector3D d1, d2, d3;
  curve._FirstDer(t, d1);
  curve._SecondDer(t, d2);
  curve._ThirdDer(t, d3);
  const double m1 = d1.Length(), m2 = d2.Length(), m3 = d3.Length();
  double r;
  if (m3 >= Math3D::paramEpsilon) {
    r = std::sqrt(m1 / m3);
  } else if (m2 > Math3D::paramEpsilon) {
    r = m1 / m2;
  } else {
    ok = false;
    return Math3D::deltaMin;
  }
  // Written as a negation so that NaN also ends here; ok stays true in this case.
  if (!(r >= Math3D::deltaMin)) return Math3D::deltaMin;
  const double h = factor * r;
  ok = h < curve.GetTMax() - curve.GetTMin();
  return ok ? h : Math3D::deltaMin;
}

// Finds the parameter of point on the curve, starting from t: Newton first, then the general
// projection if that fails. A result of 1 means found. t changes only on success, and otherwise
// keeps the caller's value.
int RestoreCurveParameter(MbCurve3D& curve, const MbCartPoint3D& point, double& t, bool ext, double eps) {
  const double t0 = t;
  double tEps = curve.GetTEpsilon();
  // Closeness is tested per coordinate, so the accepted region is a cube of half side eps, not a
  // ball.
  auto near = [&](const MbCartPoint3D& q) {
    return std::fabs(q.x - point.x) < eps && std::fabs(q.y - point.y) < eps && std::fabs(q.z - point.z) < eps;
  };
  int r = curve.PointProjectionNewton(point, 8, t, ext);
  if (r != 1) r = curve.NearPointProjection(point, t, ext) ? 1 : -1;
  if (r == 1) {
    MbCartPoint3D q;
    curve._PointOn(t, q);
    if (!near(q)) {
      MbVector3D d;
      curve._FirstDer(t, d);
      const double len = d.Length();
      // eps / len is the parameter change that moves the point by eps. A zero len takes the first
      // branch, which avoids the division. The new value is always smaller and serves only the
      // final test of whether t moved.
      tEps = eps / tEps >= len ? tEps * 0.01 : 0.9 * eps / len;
      r = curve.PointProjectionNewton(point, 8, t, ext);
      if (r == 1) {
        curve._PointOn(t, q);
        r = near(q) ? 1 : -1;
      }
    }
  }
  // A correction below tEps is discarded, so repeated calls do not make a good parameter drift.
  if (!(r == 1 && std::fabs(t - t0) >= tEps)) t = t0;
  return r;
}

void ArInvert(int first, int last, SArray<MbCartPoint3D>& points) { Reverse(first, last, points); }

void ArInvert(int first, int last, SArray<MbVector3D>& vectors) { Reverse(first, last, vectors); }

// Appends samples of the curve to what the arrays already hold. With unitStep the step is 1 and
// params is untouched: an open range 0 to 3 gives points at 0, 1, 2, 3. Otherwise each step is at
// most a hundredth of the range. A closed result leaves out the end point, so params gains one
// value more than points.
void CreateModelCurve(const MbCurve3D& curve, bool unitStep, SArray<MbCartPoint3D>& points,
                      SArray<double>& params, bool& closed) {
  points.Reserve(points.Count() + 100);
  if (!unitStep) params.Reserve(params.Count() + 100);
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  const double largest = 0.01 * (tmax - tmin);
  const unsigned before = points.Count();
  double t = tmin;
  for (int k = 0; t < tmax - 0.01 && k < kMaxSteps; ++k) {
    MbCartPoint3D p;
    // PointOn may correct its argument; working on a copy keeps the walk's own t from being
    // changed.
    double x = t;
    curve.PointOn(x, p);
    points.Add(p);
    double h = 1.0;
    if (!unitStep) {
      params.Add(t);
      h = std::min(curve.DeviationStep(t, 0.04), largest);
    }
    if (!UsableStep(h)) break;
    t += h;
  }
  if (!unitStep) params.Add(tmax);
  // Only the points added by this call count, since the array may have held others before.
  closed = points.Count() - before > 2 && curve.IsClosed();
  if (!closed) {
    MbCartPoint3D p;
    double x = tmax;
    curve.PointOn(x, p);
    points.Add(p);
  }
}
