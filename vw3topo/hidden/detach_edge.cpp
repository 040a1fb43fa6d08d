#include "vw3topo/hidden/detach_edge.h"

#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/topology/face.h"

MbDetachCurve2D::MbDetachCurve2D(const MbCurveEdge& edge)
    : plusHotRects(1, true), minusHotRects(1, true), plusCurve(nullptr), minusCurve(nullptr) {
  const MbCurve3D* c = edge.GetCurve();
  if (c == nullptr || c->IsA() != gt_SurfaceIntersectionCurve) return;
  const MbSurfaceIntersectionCurve& ic = static_cast<const MbSurfaceIntersectionCurve&>(*c);
  const MbFace* fp = edge.GetFacePlus();
  const MbFace* fm = edge.GetFaceMinus();
  if (fp != nullptr && fp->GetSurface() != nullptr)
    Hold(plusCurve, ic.ChooseCurvePlus(fp->GetSurface()->GetSurface(), fp->IsSameSense(), edge.GetSense()));
  if (fm != nullptr && fm->GetSurface() != nullptr)
    Hold(minusCurve, ic.ChooseCurvePlus(fm->GetSurface()->GetSurface(), fm->IsSameSense(), !edge.GetSense()));
}

MbDetachCurve2D::MbDetachCurve2D(const MbSurfaceCurve& outline)
    : plusHotRects(1, true), minusHotRects(1, true), plusCurve(nullptr), minusCurve(nullptr) {
  const MbCurve2D& c = outline.GetCurve();
  if (c.IsA() == mt_Polyline) {
    const MbPolyline& poly = static_cast<const MbPolyline&>(c);
    MbBezier* bezier = new MbBezier();
    bezier->Init(poly.pointList, poly.closed);
    Hold(plusCurve, bezier);
  } else {
    Hold(plusCurve, const_cast<MbCurve2D*>(&c));
  }
}

MbDetachCurve2D::MbDetachCurve2D(const MbDetachCurve2D& other)
    : plusBox(other.plusBox), plusHotRects(1, true), minusBox(other.minusBox), minusHotRects(1, true),
      plusCurve(nullptr), minusCurve(nullptr) {
  Hold(plusCurve, other.plusCurve);
  Hold(minusCurve, other.minusCurve);
}

MbDetachCurve2D::~MbDetachCurve2D() {
  if (plusCurve != nullptr) plusCurve->Release();
  if (minusCurve != nullptr) minusCurve->Release();
}

void MbDetachCurve2D::Hold(MbCurve2D*& slot, MbCurve2D* c) {
  slot = c;
  if (c != nullptr) c->AddRef();
}

namespace {

MbCurve3D* Counted(MbCurve3D* c) {
  if (c != nullptr) ++c->useCount;
  return c;
}

} // namespace

MbDetachEdge::MbDetachEdge(MbDetachMatrix* m, MbCurveEdge* edge, MbDetachSurface* p, MbDetachSurface* mi)
    : item(edge), matrix(m), state(0), hotCurves(1, true), orientation(edge->GetSense() != m->mirrored),
      smooth(edge->IsSmooth()), outline(false), curve(Counted(edge->GetSpaceCurve())),
      curves2D(new MbDetachCurve2D(*edge)), plus(p), minus(mi) {
  InitialEdgeState(*this);
}

MbDetachEdge::MbDetachEdge(MbCurveEdge* edge, MbDetachSurface* p, MbDetachSurface* mi, MbDetachMatrix* m)
    : item(edge), matrix(m), state(0), hotCurves(1, true), orientation(edge->GetSense() != m->mirrored),
      smooth(false), outline(false), curve(nullptr), curves2D(new MbDetachCurve2D(*edge)), plus(p),
      minus(mi) {}

MbDetachEdge::MbDetachEdge(MbDetachMatrix* m, const MbSurfaceCurve& c, MbDetachSurface* s)
    : item(s->face), matrix(m), state(4), hotCurves(1, true), orientation(true), smooth(false), outline(true),
      curve(Counted(c.MakeCurve(true))), curves2D(new MbDetachCurve2D(c)), plus(s), minus(s) {}

MbDetachEdge::MbDetachEdge(const MbDetachEdge& other)
    : item(other.item), matrix(other.matrix), state(other.state), hotCurves(1, true),
      orientation(other.orientation), smooth(other.smooth), outline(other.outline),
      curve(Counted(other.curve)),
      curves2D(other.curves2D != nullptr ? new MbDetachCurve2D(*other.curves2D) : nullptr), plus(other.plus),
      minus(other.minus) {}

MbDetachEdge::~MbDetachEdge() {
  delete curves2D;
  if (curve != nullptr) curve->Release();
}
