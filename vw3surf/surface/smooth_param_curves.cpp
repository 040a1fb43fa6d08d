/*
 * Builds one 2D curve per UV list on parameters common to both, taken from the 3D points halfway
 * between the two surfaces. The main routine walks both lists in step, thins them in place and
 * gathers chord lengths. SetLimitParam then rescales those lengths, and only after that does the
 * helper pick a segment or a spline for each list. Both lists must stay equal in count with the
 * parameters until that point.
 */
#include "vw3surf/surface/smooth_param_curves.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"

namespace {

MbCartPoint3D Midpoint(const MbSurface& s1, const MbCartPoint& a, const MbSurface& s2, const MbCartPoint& b) {
  MbCartPoint3D p, q;
  s1._PointOn(a.x, a.y, p);
  s2._PointOn(b.x, b.y, q);
  return MbCartPoint3D(0.5 * p.x + 0.5 * q.x, 0.5 * p.y + 0.5 * q.y, 0.5 * p.z + 0.5 * q.z);
}

// The curve of one list over the shared parameters (which run over [0, end]).
MbCurve2D* CurveOf(SArray<MbCartPoint>& pts, const SArray<double>& params, bool straight, double end) {
  const unsigned last = pts.Count() - 1;
  if (params.Count() < 2) return new MbLineSegment(pts[0], pts[last]); // every pair collapsed
  if (straight) {
    MbCurve2D* line = new MbLineSegment(pts[0], pts[last]);
    // With two pairs given, end is 1 and a segment over [0, 1] needs no wrapper; a longer list
    // needs one.
    if (std::fabs(line->GetTMin()) > Math3D::paramEpsilon ||
        std::fabs(end - line->GetTMax()) > Math3D::paramEpsilon)
      line = new MbReparamCurve(*line, 0.0, end);
    return line;
  }
  const bool closed = last >= 3 && std::fabs(pts[0].x - pts[last].x) < Math3D::paramRegion &&
                      std::fabs(pts[0].y - pts[last].y) < Math3D::paramRegion;
  // params keeps its last value, which closes the period: five points with coinciding ends leave
  // four points and five parameters.
  if (closed) pts.RemoveInd(last);
  MbCubicSpline* spline = new MbCubicSpline();
  if (!spline->Init(pts, params, closed)) {
    delete spline; // an empty spline is no curve to hand out
    return nullptr;
  }
  return spline;
}

} // namespace

void CreateSmoothParamCurves(const MbSurface& s1, SArray<MbCartPoint>& a, MbCurve2D*& c1, const MbSurface& s2,
                             SArray<MbCartPoint>& b, MbCurve2D*& c2) {
  c1 = c2 = nullptr;
  const unsigned n = a.Count();
  if (b.Count() != n || n < 2) return;
  SArray<double> params;
  params.Reserve(n);
  double length = 0.0;
  params.Add(0.0);
  MbCartPoint3D previous = Midpoint(s1, a[0], s2, b[0]);
  bool straightA = true, straightB = true;
  unsigned last = n - 1, k = 1;
  while (k <= last) {
    const MbCartPoint3D m = Midpoint(s1, a[k], s2, b[k]);
    const double d = m.DistanceToPoint(previous);
    if (a[k].DistanceToPoint(a[k - 1]) > Math3D::paramEpsilon) straightA = false;
    if (b[k].DistanceToPoint(b[k - 1]) > Math3D::paramEpsilon) straightB = false;
    // The distance is measured from the last kept midpoint, so small drifts add up until a pair is
    // kept.
    if (d >= Math3D::paramEpsilon) {
      length += d;
      params.Add(length);
      previous = m;
      ++k;
    } else if (k == last) {
      // The last pair keeps the end: the one before it goes.
      if (k - 1 > 0) {
        // params stays as it is, its last value passing to the last pair: midpoints at 0, 1, 2, 2
        // leave three pairs and the values 0, 1, 2.
        a.RemoveInd(k - 1);
        b.RemoveInd(k - 1);
      }
      break;
    } else {
      a.RemoveInd(k);
      b.RemoveInd(k);
      --last;
    }
  }
  const double end = double(n - 1);
  SetLimitParam(params, 0.0, end);
  c1 = CurveOf(a, params, straightA, end);
  c2 = CurveOf(b, params, straightB, end);
}
