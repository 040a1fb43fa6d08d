// The placement initialisers that follow a curve: they need the curve interface, which lies one
// layer above the value types.
#include <cmath>

#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"

void MbPlacement3D::Init(const MbCurve3D& c, const MbCartPoint3D& p) {
  double t = c.GetTMin();
  c.NearPointProjection(p, t, false);
  MbCartPoint3D q;
  MbVector3D e;
  c.PointOn(t, q);
  c.FirstDer(t, e);
  // The first candidate off the tangent becomes the x direction: towards p where possible, else
  // one of the placement's own axes.
  const MbVector3D candidates[4] = {p - q, axisX, axisY, axisZ};
  for (const MbVector3D& x : candidates)
    if (!x.Colinear(e)) {
      Init(p, e, x, false);
      return;
    }
}

void MbPlacement3D::Init(const MbCartPoint3D& p, MbCurve3D& c, double t) {
  MbCartPoint3D q;
  MbVector3D e;
  c.PointOn(t, q);
  c.FirstDer(t, e);
  MbVector3D w = p - q;
  if (!e.Colinear(w)) InitXY(q, e, w, true);
}

void MbPlacement3D::Init(const MbPlacement3D& pl, double angle, MbCurve3D& c, double t) {
  MbVector3D n = pl.axisZ; // pl may be this placement
  MbCartPoint3D q;
  MbVector3D e;
  c.PointOn(t, q);
  c.FirstDer(t, e);
  n.Rotate(MbAxis3D(q, e), angle);
  if (!n.Colinear(e)) Init(q, n, e, false);
}
