// The placement initialisers that follow a curve: they need the curve interface, which lies one
// layer above the value types.
#include <cmath>

#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/line3d.h"

namespace {

// The plane through the line and across it towards w: origin on the line, X along it, Y along the
// part of w across the line, right-handed; unchanged when w is Colinear with the line.
void PlaneThroughLine(MbPlacement3D& pl, const MbLine3D& line, const MbVector3D& w) {
  const MbVector3D& d = line.GetDirection();
  if (w.Colinear(d)) return;
  MbVector3D unit = d;
  unit.Normalize();
  MbVector3D r = w - unit * (unit * w);
  r.Normalize();
  pl.Init(line.GetOrigin(), d | r, d, false);
}

} // namespace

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

void MbPlacement3D::Init(const MbLine3D& line, const MbCartPoint3D& p) {
  PlaneThroughLine(*this, line, p - line.GetOrigin());
}

void MbPlacement3D::Init(const MbLine3D& line, const MbVector3D& v) { PlaneThroughLine(*this, line, v); }

void MbPlacement3D::Init(const MbLine3D& line, const MbLine3D& line2) {
  PlaneThroughLine(*this, line, line2.GetDirection());
}
