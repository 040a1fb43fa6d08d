/*
 * Finds points common to two surfaces, starting from a curve in each parameter plane. The
 * single-point evaluator solves a 3 x 3 system with one surface held to the line across its curve,
 * and leaves its state in mutable fields that the next call overwrites. The chart builder takes a
 * separate path: it walks the guide curve, hands each position to IntersectionPointNewton with a
 * plane taken from the guide, collects points and unit tangents side by side, and turns the chords
 * into parameters in a final pass.
 */
#include "vw3surf/blend/surf_int.h"

#include <cmath>

#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/blend/intersection_point_on.h"
#include "vw3surf/surface/surface.h"

namespace {

double Norm1(const MbVector3D& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Coincide(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return std::fabs(a.x - b.x) < Math3D::absEpsilon && std::fabs(a.y - b.y) < Math3D::absEpsilon &&
         std::fabs(a.z - b.z) < Math3D::absEpsilon;
}

// The UV curve's point at t (not corrected), in the surface's parameters.
MbCartPoint CurvePoint(const MbCurve2D& c, const MbMatrix* m, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  if (m != nullptr) p.Transform(*m);
  return p;
}

// Whether the surfaces touch at the UV curves' points at t.
bool Touch(const MbSurface& s1, const MbSurface& s2, const MbMatrix* m1, const MbMatrix* m2,
           const MbCurve2D& c1, const MbCurve2D& c2, double t, MbCartPoint& uv1) {
  uv1 = CurvePoint(c1, m1, t);
  const MbCartPoint uv2 = CurvePoint(c2, m2, t);
  MbVector3D du1, dv1, du2, dv2;
  s1._DeriveU(uv1.x, uv1.y, du1);
  s1._DeriveV(uv1.x, uv1.y, dv1);
  s2._DeriveU(uv2.x, uv2.y, du2);
  s2._DeriveV(uv2.x, uv2.y, dv2);
  // The tolerance grows with the derivatives, so it follows the surfaces' parametrisation. Where
  // one surface's normal vanishes, as at a pole, the cross product is zero and the place counts as
  // a touch.
  const double tol = Math3D::constParamEpsilon * (Norm1(du1) + Norm1(dv1) + Norm1(du2) + Norm1(dv2));
  const MbVector3D n1 = du1 | dv1;
  const MbVector3D n2 = du2 | dv2;
  return (n1 | n2).Length() < tol;
}

// The greatest number of chain points the builder makes.
constexpr unsigned kMaxChartPoints = 1000000;

} // namespace

namespace detail {

// With period 2, a delta of 7 becomes 1 and -7 becomes -1; a delta of exactly one period stays as
// it is.
double ReduceByPeriods(double delta, double period) {
  if (period > 0.0 && std::fabs(delta) > period) delta -= period * std::trunc(delta / period);
  return delta;
}

// The factor is the ratio of the cosines of the two chords against t. The length and sign of t
// cancel out: cosines 0.8 and 0.6 take k from 1 to 1.333. The result can be negative, which the
// chart builder rejects.
bool ChordScale(const MbVector3D& r, const MbVector3D& s, const MbVector3D& t, double& k) {
  const double lr = r.Length();
  const double ls = s.Length();
  if (!(lr > 0.0) || !(ls > 0.0)) return false;
  const double den = (s * t) / ls;
  if (den == 0.0 || !std::isfinite(den)) return false;
  const double next = k * ((r * t) / lr) / den;
  if (!std::isfinite(next)) return false;
  k = next;
  return true;
}

} // namespace detail

PsSurfInt::PsSurfInt(const MbSurface& s1, const MbSurface& s2, const MbCurve2D& c1, const MbCurve2D& c2,
                     const MbMatrix* m1, const MbMatrix* m2)
    : surface1(&s1), surface2(&s2), curve1(&c1), curve2(&c2), matrix1(m1), matrix2(m2), determinant(0.0),
      detTolerance(0.0), correction{0.0, 0.0, 0.0, 0.0}, passCount(0) {}

bool PsSurfInt::PointOn(double t) const {
  passCount = 0;
  double tc = t;
  curve1->PointOn(tc, uv1);
  curve1->FirstDer(tc, tangent1);
  if (matrix1 != nullptr) {
    uv1.Transform(*matrix1);
    tangent1.Transform(*matrix1);
  }
  // The second curve starts from t again, whatever the first curve's calls did to tc.
  tc = t;
  curve2->PointOn(tc, uv2);
  if (matrix2 != nullptr) uv2.Transform(*matrix2);

  surface1->_PointOn(uv1.x, uv1.y, point1);
  surface1->_DeriveU(uv1.x, uv1.y, derU1);
  surface1->_DeriveV(uv1.x, uv1.y, derV1);
  surface2->_PointOn(uv2.x, uv2.y, point2);
  surface2->_DeriveU(uv2.x, uv2.y, derU2);
  surface2->_DeriveV(uv2.x, uv2.y, derV2);

  // A UV curve without a direction at t leaves no across direction to move along, so the call ends
  // with passCount still 0.
  const double len = std::hypot(tangent1.x, tangent1.y);
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  tangent1.x /= len;
  tangent1.y /= len;
  across1 = MbVector(-tangent1.y, tangent1.x);

  // Surface 1's derivatives are held negated: the column of the across-step.
  derU1 = -derU1;
  derV1 = -derV1;
  // A correction x0 is subtracted along across1, and w is the negated derivative, so the
  // linearised condition reads w x0 + a x1 + b x2 = point2 - point1.
  const MbVector3D& w = across3D = derU1 * across1.x + derV1 * across1.y;
  const MbVector3D& a = derU2;
  const MbVector3D& b = derV2;
  // Cofactors of the matrix with columns w, a, b.
  const double c00 = a.y * b.z - a.z * b.y, c01 = a.z * b.x - a.x * b.z, c02 = a.x * b.y - a.y * b.x;
  const double c10 = b.y * w.z - b.z * w.y, c11 = b.z * w.x - b.x * w.z, c12 = b.x * w.y - b.y * w.x;
  const double c20 = w.y * a.z - w.z * a.y, c21 = w.z * a.x - w.x * a.z, c22 = w.x * a.y - w.y * a.x;
  determinant = w.x * c00 + w.y * c01 + w.z * c02;
  // The limit is relative to the column sizes, with an absolute floor. The determinant vanishes
  // when the across direction lies in the tangent plane of surface 2, for instance where the
  // surfaces touch.
  detTolerance = std::ldexp(1.0, -52) * Norm1(w) * Norm1(a) * Norm1(b);
  if (detTolerance < Math3D::determinantMin) detTolerance = Math3D::determinantMin;
  if (!std::isfinite(determinant) || std::fabs(determinant) <= detTolerance) return false;

  // An open direction gets period 0, which ReduceByPeriods leaves alone.
  const double periods[4] = {
      surface1->IsUClosed() ? surface1->GetUMax() - surface1->GetUMin() : 0.0,
      surface1->IsVClosed() ? surface1->GetVMax() - surface1->GetVMin() : 0.0,
      surface2->IsUClosed() ? surface2->GetUMax() - surface2->GetUMin() : 0.0,
      surface2->IsVClosed() ? surface2->GetVMax() - surface2->GetVMin() : 0.0,
  };
  // The determinant and cofactors stay those of the start point; a pass renews only the two
  // surface points. The start therefore has to be close to the solution for 5 passes to suffice.
  for (int pass = 1; pass <= 5; ++pass) {
    passCount = pass;
    const MbVector3D d = difference = point2 - point1;
    if (!Finite(d)) return false;
    // x = adj(M) d / det: the rows of the adjugate are the cofactor columns.
    const double x0 = (c00 * d.x + c01 * d.y + c02 * d.z) / determinant;
    const double x1 = (c10 * d.x + c11 * d.y + c12 * d.z) / determinant;
    const double x2 = (c20 * d.x + c21 * d.y + c22 * d.z) / determinant;
    double delta[4] = {x0 * across1.x, x0 * across1.y, x1, x2};
    for (int i = 0; i < 4; ++i) {
      // The negated comparison also stops on NaN.
      if (!(std::fabs(delta[i]) <= Math3D::lengthMax)) return false;
      delta[i] = detail::ReduceByPeriods(delta[i], periods[i]);
      correction[i] = delta[i];
    }
    uv1.x -= delta[0];
    uv1.y -= delta[1];
    uv2.x -= delta[2];
    uv2.y -= delta[3];
    bool small = true;
    for (double v : delta) small = small && std::fabs(v) < Math3D::constParamEpsilon;
    if (small && std::fabs(d.x) < Math3D::absEpsilon && std::fabs(d.y) < Math3D::absEpsilon &&
        std::fabs(d.z) < Math3D::absEpsilon)
      return true;
    if (pass == 5) break;
    surface1->_PointOn(uv1.x, uv1.y, point1);
    surface2->_PointOn(uv2.x, uv2.y, point2);
  }
  return false;
}

bool CreateParasolidChart(const MbSurface& s1, const MbSurface& s2, const MbMatrix* m1, const MbMatrix* m2,
                          const MbCurve3D& guide, const MbCurve2D& c1, const MbCurve2D& c2, double angle,
                          SArray<MbCartPoint3D>& points, SArray<double>& params, double& maxDistance,
                          double& maxAngle, bool& startTouch, MbCartPoint3D& startPoint, bool& endTouch,
                          MbCartPoint3D& endPoint) {
  maxDistance = 0.0;
  maxAngle = 0.0;
  points.Flush();
  params.Flush();
  double tmin = guide.GetTMin();
  double tmax = guide.GetTMax();
  if (!std::isfinite(tmin) || !std::isfinite(tmax) || !(tmax > tmin)) return false;

  MbCartPoint uv;
  startTouch = Touch(s1, s2, m1, m2, c1, c2, tmin, uv);
  if (startTouch) {
    s1._PointOn(uv.x, uv.y, startPoint);
    // At a touch the normals are parallel, so their cross product gives no tangent and the Newton
    // system degenerates; the march has to begin beside it. A range of 10 and a deviation step of
    // 0.5 move tmin by 0.0001 * min(1, 0.5) = 0.00005.
    tmin += 0.0001 * std::min(0.1 * (tmax - tmin), guide.DeviationStep(tmin, angle));
  }
  endTouch = Touch(s1, s2, m1, m2, c1, c2, tmax, uv);
  if (endTouch) {
    s1._PointOn(uv.x, uv.y, endPoint);
    tmax -= 0.0001 * std::min(0.1 * (tmax - tmin), guide.DeviationStep(tmax, angle));
  }

  auto fail = [&]() {
    points.Flush();
    params.Flush();
    return false;
  };

  double tprev = tmin, t = tmin;
  // A position closer to the end than 0.3 of a step is replaced by the end itself, which avoids a
  // tiny last chord: with tmax 10 and step 1, 9.75 becomes 10, while 9.6 is kept and followed by
  // 10.
  const double last = tmax - 0.3 * guide.DeviationStep(tmax, angle);
  bool done = false;
  const bool closed = guide.IsClosed();
  SArray<MbVector3D> tangents(0, 10);
  MbIntersectionPointOn rec(const_cast<MbSurface&>(s1), const_cast<MbSurface&>(s2));
  auto refine = [&](double at) {
    const MbCartPoint a = CurvePoint(c1, m1, at);
    const MbCartPoint b = CurvePoint(c2, m2, at);
    rec.u1 = a.x;
    rec.v1 = a.y;
    rec.u2 = b.x;
    rec.v2 = b.y;
    guide._PointOn(at, rec.planeOrigin);
    guide._FirstDer(at, rec.planeDirection);
    return IntersectionPointNewton(rec);
  };

  for (unsigned steps = 0;; ++steps) {
    if (steps >= kMaxChartPoints) return fail();
    // The end of a closed guide reuses the first point and tangent, so the chain closes exactly
    // instead of to within the solver's tolerance.
    const bool closing = done && closed && points.Count() > 0;
    MbCartPoint3D p;
    MbVector3D tangent;
    if (!closing) {
      if (!refine(t)) {
        // The retry gives up 0.3 of the step: from tprev = 4 and t = 5 it goes to 4.7.
        t -= 0.3 * (t - tprev);
        if (!refine(t)) return fail();
      }
      p = (rec.point1 + rec.point2) * 0.5;
      tangent = (rec.derU1 | rec.derV1) | (rec.derU2 | rec.derV2);
      tangent.Normalize();
    } else {
      p = points[0];
      tangent = tangents[0];
    }
    const MbCartPoint3D& same = closing ? points[0] : rec.point1;
    // Neighbouring duplicates are dropped because ChordScale cannot work with a chord of no
    // length. Points and tangents are added together, so one index serves both arrays.
    if (points.Count() == 0 || !Coincide(points[points.Count() - 1], same)) {
      points.Add(p);
      tangents.Add(tangent);
      const unsigned n = points.Count();
      if (n >= 2) {
        MbCartPoint3D g;
        guide._PointOn(0.5 * (tprev + t), g);
        const MbCartPoint3D mid = (points[n - 1] + points[n - 2]) * 0.5;
        maxDistance = std::max(maxDistance, 1.0001 * g.DistanceToPoint(mid));
        // For unit tangents the cross product's length is the sine of the turn; rounding may lift
        // it above 1, where asin has no value.
        const double s = (tangents[n - 2] | tangents[n - 1]).Length();
        maxAngle = std::max(maxAngle, s >= 1.0 ? M_PI / 2.0 : std::asin(s));
      }
    }
    if (done) break;
    tprev = t;
    const double step = guide.DeviationStep(t, angle);
    if (!(step > 0.0) || !std::isfinite(step)) return fail();
    t += step;
    if (t > last) {
      t = tmax;
      done = true;
    }
  }

  const unsigned n = points.Count();
  if (n < 2) return fail();
  params.Add(0.0);
  params.Add((points[1] - points[0]).Length());
  // The first interval is the plain chord length; k then carries over from chord to chord, so a
  // scale found early affects the parameters after it.
  double k = 1.0;
  for (unsigned i = 2; i < n; ++i) {
    const MbVector3D r = points[i - 1] - points[i - 2];
    const MbVector3D s = points[i] - points[i - 1];
    if (!detail::ChordScale(r, s, tangents[i - 1], k) || !(k > 0.0)) return fail();
    params.Add(params[i - 1] + s.Length() * k);
  }
  return true;
}
