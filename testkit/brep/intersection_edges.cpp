#include "testkit/brep/intersection_edges.h"

#include <cmath>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/topology/face.h"

namespace testkit {

namespace {

// The parameters of the point p on s (its projection).
MbCartPoint Uv(const MbSurface& s, const MbCartPoint3D& p) {
  double u = s.GetUMin(), v = s.GetVMin();
  s.NearPointProjection(p, u, v, false);
  return MbCartPoint(u, v);
}

// The point of the surface curve at its parameter t.
MbCartPoint3D At(const MbSurfaceCurve& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// The intersection curve of the edge's surface curve with the other face's surface.
MbSurfaceIntersectionCurve* Intersection(const MbSurfaceCurve& c, const MbSurface& other) {
  const MbSurface& own = c.GetSurface();
  const MbCurve2D& segment = c.GetCurve();
  const double t1 = c.GetTMin(), t2 = c.GetTMax();
  MbCartPoint a, b;
  double ta = segment.GetTMin(), tb = segment.GetTMax();
  segment.PointOn(ta, a);
  segment.PointOn(tb, b);
  if (&own == &other) {
    // A seam: the same line a period further along u.
    const double period = own.GetUPeriod();
    const double shift = a.x < own.GetUMin() + 0.5 * period ? period : -period;
    return new MbSurfaceIntersectionCurve(own, segment, other, MbCartPoint(a.x + shift, a.y),
                                          MbCartPoint(b.x + shift, b.y), 0);
  }
  const MbCartPoint3D p1 = At(c, t1), p2 = At(c, t2);
  if (p1.DistanceToPoint(p2) > 1e-9)
    return new MbSurfaceIntersectionCurve(own, segment, other, Uv(other, p1), Uv(other, p2), 0);
  // A whole circle: its arc on the other surface (a plane) from the image of its start, turning
  // as the images of its quarter points turn.
  const MbCartPoint q0 = Uv(other, p1), q1 = Uv(other, At(c, t1 + 0.25 * (t2 - t1))),
                    q2 = Uv(other, At(c, t1 + 0.5 * (t2 - t1)));
  const MbCartPoint centre((q0.x + q2.x) * 0.5, (q0.y + q2.y) * 0.5);
  const double cross = (q0.x - centre.x) * (q1.y - centre.y) - (q0.y - centre.y) * (q1.x - centre.x);
  const double r = std::hypot(q0.x - centre.x, q0.y - centre.y);
  const double a0 = std::atan2(q0.y - centre.y, q0.x - centre.x);
  const MbArc arc(centre, r, a0, a0, cross > 0.0 ? 1 : -1);
  return new MbSurfaceIntersectionCurve(own, segment, other, arc, 0, false, false);
}

} // namespace

MbSolid* WithIntersectionEdges(MbSolid* solid) {
  PArray<MbCurveEdge> edges(0, 8, false);
  solid->GetEdgesArray(edges);
  for (MbCurveEdge* edge : edges) {
    const auto* c = dynamic_cast<const MbSurfaceCurve*>(edge->GetCurve());
    if (c == nullptr || edge->GetFacePlus() == nullptr || edge->GetFaceMinus() == nullptr) continue;
    const MbSurface& own = c->GetSurface();
    const MbSurface& plus = edge->GetFacePlus()->GetSurface()->GetSurface();
    const MbSurface& minus = edge->GetFaceMinus()->GetSurface()->GetSurface();
    const MbSurface& other = &plus == &own ? minus : plus;
    edge->ChangeCurve(*Intersection(*c, other));
  }
  return solid;
}

} // namespace testkit
