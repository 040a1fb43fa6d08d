#include "vw3topo/hidden/detach_edge.h"

#include <cmath>

#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/proj_crv.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/topology/face.h"

namespace {

// The surface's image of form (GetPrj), a curve with c's points on c's parameter, when it runs over
// c's parameter range and lies on c at the ends and the middle within tolerance; otherwise null.
MbCurve2D* ImageOf(const MbSurface& s, MbCurve3D& form, const MbCurve3D& c, double tolerance) {
  MbProjCrv record(&form);
  if (!s.GetPrj(record) || record.result == nullptr) return nullptr;
  MbCurve2D* image = record.result;
  image->AddRef();
  const double t0 = c.GetTMin(), t1 = c.GetTMax();
  const double region = Math3D::paramRegion;
  bool fits = std::fabs(image->GetTMin() - t0) <= region && std::fabs(image->GetTMax() - t1) <= region;
  for (int k = 0; fits && k <= 2; ++k) {
    double t = t0 + 0.5 * k * (t1 - t0);
    MbCartPoint uv;
    image->PointOn(t, uv);
    MbCartPoint3D onSurface, onCurve;
    s.PointOn(uv.x, uv.y, onSurface);
    t = t0 + 0.5 * k * (t1 - t0);
    c.PointOn(t, onCurve);
    fits = onSurface.DistanceToPoint(onCurve) <= tolerance;
  }
  if (fits) {
    image->DecRef();
    return image;
  }
  image->Release();
  return nullptr;
}

// The curve of c in the parameter plane of the face's surface, on c's own parameter, or null. A
// surface curve on that surface (or on its basis) gives its own 2D curve; a surface curve on another
// surface the image of the exact space form it makes, when that has c's parameter; any other curve,
// or when that fails, the surface's image of c itself.
MbCurve2D* ImageOnFace(MbCurve3D& c, const MbFace* face) {
  if (face == nullptr || face->GetSurface() == nullptr) return nullptr;
  const MbSurface& s = *face->GetSurface();
  const MbSurface& base = s.GetSurface();
  if (c.IsA() == gt_SurfaceCurve) {
    const MbSurfaceCurve& sc = static_cast<const MbSurfaceCurve&>(c);
    const MbSurface* on = &sc.GetSurface();
    if (on == &s || on == &base || &on->GetSurface() == &base) return const_cast<MbCurve2D*>(&sc.GetCurve());
    if (MbCurve3D* exact = sc.MakeCurve(true)) {
      ++exact->useCount;
      MbCurve2D* image = ImageOf(base, *exact, c, Math3D::metricPrecision);
      exact->Release();
      if (image != nullptr) return image;
    }
  }
  // A sampled image: near the curve, not on it.
  return ImageOf(base, c, c, Math3D::metricNear * (1.0 + c.GetLengthEvaluation()));
}

} // namespace

MbDetachCurve2D::MbDetachCurve2D(const MbCurveEdge& edge)
    : plusHotRects(1, true), minusHotRects(1, true), plusCurve(nullptr), minusCurve(nullptr) {
  MbCurve3D* c = edge.GetCurve();
  if (c == nullptr) return;
  if (c->IsA() != gt_SurfaceIntersectionCurve) {
    Hold(plusCurve, ImageOnFace(*c, edge.GetFacePlus()));
    Hold(minusCurve, ImageOnFace(*c, edge.GetFaceMinus()));
    return;
  }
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
      curves2D(new MbDetachCurve2D(*edge)), plus(p), minus(mi), samplesOf(nullptr) {
  InitialEdgeState(*this);
}

MbDetachEdge::MbDetachEdge(MbCurveEdge* edge, MbDetachSurface* p, MbDetachSurface* mi, MbDetachMatrix* m)
    : item(edge), matrix(m), state(0), hotCurves(1, true), orientation(edge->GetSense() != m->mirrored),
      smooth(false), outline(false), curve(nullptr), curves2D(new MbDetachCurve2D(*edge)), plus(p), minus(mi),
      samplesOf(nullptr) {}

MbDetachEdge::MbDetachEdge(MbDetachMatrix* m, const MbSurfaceCurve& c, MbDetachSurface* s)
    : item(s->face), matrix(m), state(4), hotCurves(1, true), orientation(true), smooth(false), outline(true),
      curve(Counted(c.MakeCurve(true))), curves2D(new MbDetachCurve2D(c)), plus(s), minus(s),
      samplesOf(nullptr) {}

MbDetachEdge::MbDetachEdge(const MbDetachEdge& other)
    : item(other.item), matrix(other.matrix), state(other.state), hotCurves(1, true),
      orientation(other.orientation), smooth(other.smooth), outline(other.outline),
      curve(Counted(other.curve)),
      curves2D(other.curves2D != nullptr ? new MbDetachCurve2D(*other.curves2D) : nullptr), plus(other.plus),
      minus(other.minus),
      // The samples are what the walk of the shared curve gives, whichever edge asks for them first.
      samplesOf(other.samplesOf != nullptr ? other.samplesOf : const_cast<MbDetachEdge*>(&other)) {}

MbDetachEdge::~MbDetachEdge() {
  delete curves2D;
  if (curve != nullptr) curve->Release();
}
