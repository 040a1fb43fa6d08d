#pragma once
// Checks of parameter-plane images: an image mapped back through the surface (moved by a distance
// along its unit normal) must lie on the space curve, and must run the curve's way.
#include <cmath>
#include <memory>

#include "platform/vw2math/curve/curve.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/surface/surface.h"

namespace testimage {

struct ImageDeleter {
  void operator()(MbCurve2D* c) const {
    if (c != nullptr) c->Release();
  }
};
using Image = std::unique_ptr<MbCurve2D, ImageDeleter>;

// The surface point of the image at its parameter t, moved by distance along the unit normal.
inline MbCartPoint3D Lifted(const MbSurface& s, const MbCurve2D& image, double t, double distance) {
  MbCartPoint uv;
  image._PointOn(t, uv);
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  if (distance != 0.0) {
    MbVector3D n;
    s._Normal(uv.x, uv.y, n);
    p = p + n * distance;
  }
  return p;
}

// Largest distance from the lifted image, at 201 parameters over its range, to the space curve (its
// nearest point, the curve's own projection).
inline double ImageGap(const MbSurface& s, const MbCurve3D& c, const MbCurve2D& image,
                       double distance = 0.0) {
  double worst = 0.0;
  for (int i = 0; i <= 200; ++i) {
    const double ti = image.GetTMin() + (image.GetTMax() - image.GetTMin()) * i / 200.0;
    const MbCartPoint3D p = Lifted(s, image, ti, distance);
    double t = c.GetTMin();
    c.NearPointProjection(p, t, false);
    MbCartPoint3D q;
    c._PointOn(t, q);
    worst = std::fmax(worst, p.DistanceToPoint(q));
  }
  return worst;
}

// The image's start and end map onto the curve's start and end (within tol).
inline bool RunsTheCurvesWay(const MbSurface& s, const MbCurve3D& c, const MbCurve2D& image, double tol,
                             double distance = 0.0) {
  MbCartPoint3D a, b;
  c._PointOn(c.GetTMin(), a);
  c._PointOn(c.GetTMax(), b);
  return Lifted(s, image, image.GetTMin(), distance).DistanceToPoint(a) < tol &&
         Lifted(s, image, image.GetTMax(), distance).DistanceToPoint(b) < tol;
}

} // namespace testimage
