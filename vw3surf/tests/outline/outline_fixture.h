// What the outline tests share: views built from an eye and a direction, the silhouette function
// written out in model coordinates (the truth the searches are checked against), and the reading
// of generators back from an outline list.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/outline/out_data.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace outline_fixture {

// A view frame: eye, and unit axes ex, ey, ez (the view looks along -ez).
struct View {
  MbCartPoint3D eye;
  MbVector3D ex, ey, ez;
  bool perspective = false;
  double distance = 1.0;

  // Model to view coordinates: p' = ((p - eye) . ex, (p - eye) . ey, (p - eye) . ez).
  MbMatrix3D Matrix() const {
    MbMatrix3D m;
    const MbVector3D axes[3] = {ex, ey, ez};
    const MbVector3D e(eye.x, eye.y, eye.z);
    for (int j = 0; j < 3; ++j) {
      m.el[0][j] = axes[j].x;
      m.el[1][j] = axes[j].y;
      m.el[2][j] = axes[j].z;
      m.el[3][j] = -(e * axes[j]);
      m.el[j][3] = 0.0;
    }
    m.el[3][3] = 1.0;
    return m;
  }
};

// The view from eye towards target (ez = unit(eye - target)).
inline View Looking(const MbCartPoint3D& eye, const MbCartPoint3D& target, bool perspective) {
  View w;
  w.eye = eye;
  w.ez = MbVector3D(eye.x - target.x, eye.y - target.y, eye.z - target.z);
  w.ez.Normalize();
  MbVector3D up = std::fabs(w.ez.z) < 0.9 ? MbVector3D(0, 0, 1) : MbVector3D(1, 0, 0);
  w.ex = up | w.ez;
  w.ex.Normalize();
  w.ey = w.ez | w.ex;
  w.perspective = perspective;
  w.distance = 3.0;
  return w;
}

// A random unit vector of the generator.
inline MbVector3D RandomUnit(std::mt19937& rng) {
  std::normal_distribution<double> n(0.0, 1.0);
  MbVector3D d(n(rng), n(rng), n(rng));
  return d / d.Length();
}

// The silhouette function in model coordinates: (Su x Sv) . ez in a parallel view, (Su x Sv) .
// (P - eye) in perspective; scaled by |Su| |Sv| (|P - eye|) so that zero tests are relative.
inline double Silhouette(const MbSurface& s, const View& w, double u, double v, double* scale = nullptr) {
  MbVector3D su, sv;
  s._DeriveU(u, v, su);
  s._DeriveV(u, v, sv);
  const MbVector3D n = su | sv;
  MbVector3D ray = w.ez;
  if (w.perspective) {
    MbCartPoint3D p;
    s._PointOn(u, v, p);
    ray = MbVector3D(p.x - w.eye.x, p.y - w.eye.y, p.z - w.eye.z);
  }
  if (scale != nullptr) *scale = su.Length() * sv.Length() * ray.Length();
  return n * ray;
}

// The roots of the silhouette on the line v: sign changes over n samples of [ua, ub], each refined
// by bisection.
inline std::vector<double> BruteRoots(const MbSurface& s, const View& w, double v, double ua, double ub,
                                      int n = 10000) {
  std::vector<double> roots;
  double a = ua, fa = Silhouette(s, w, a, v);
  for (int i = 1; i <= n; ++i) {
    const double b = ua + (ub - ua) * i / n, fb = Silhouette(s, w, b, v);
    if ((fa < 0.0) != (fb < 0.0) && fa != 0.0) {
      double lo = a, hi = b, flo = fa;
      for (int k = 0; k < 80; ++k) {
        const double m = 0.5 * (lo + hi), fm = Silhouette(s, w, m, v);
        if ((fm < 0.0) == (flo < 0.0)) {
          lo = m;
          flo = fm;
        } else {
          hi = m;
        }
      }
      roots.push_back(0.5 * (lo + hi));
    }
    a = b;
    fa = fb;
  }
  return roots;
}

// A request over the window for the view, its matrix kept with it.
struct Request {
  MbMatrix3D matrix;
  PArray<MbSurfaceCurve> curves{0, 4, true};
  MbOutData data;

  Request(const View& w, double umin, double umax, double vmin, double vmax) : matrix(w.Matrix()) {
    data.umin = umin;
    data.umax = umax;
    data.vmin = vmin;
    data.vmax = vmax;
    data.matrix = &matrix;
    data.perspective = w.perspective;
    data.distance = w.distance;
    data.curves = &curves;
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
};

// The u of every generator in the list, in list order; a curve that is not a generator of the
// window (a segment from (u, vmin) to (u, vmax) on surface) gives NaN.
inline std::vector<double> GeneratorsOf(const Request& r, const MbSurface& surface) {
  std::vector<double> us;
  for (unsigned i = 0; i < r.curves.Count(); ++i) {
    const MbSurfaceCurve* c = r.curves[i];
    const MbCurve2D& g = c->GetCurve();
    double t0 = g.GetTMin(), t1 = g.GetTMax();
    MbCartPoint a, b;
    g.PointOn(t0, a);
    g.PointOn(t1, b);
    const bool ok = &c->GetSurface() == &surface && g.IsA() == mt_LineSegment && a.x == b.x &&
                    a.y == r.data.vmin && b.y == r.data.vmax;
    us.push_back(ok ? a.x : NAN);
  }
  return us;
}

} // namespace outline_fixture
