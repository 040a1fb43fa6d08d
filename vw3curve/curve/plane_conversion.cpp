#include "vw3curve/curve/plane_conversion.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/detail/point_curve_lift.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"

namespace {

// The image on pl of c's point at its parameter t.
MbCartPoint3D ImageAt(const MbCurve2D& c, double t, const MbPlacement3D& pl) {
  MbCartPoint p;
  c.PointOn(t, p);
  MbCartPoint3D q;
  pl.PointOn(p, q);
  return q;
}

// A new duplicate of c converted as MapConverter does when it can: the new curve (count 0), and
// whether it was converted. Neither c nor anything it holds is changed or handed out.
MbCurve2D* ConvertedDuplicate(const MbCurve2D& c, bool& converted) {
  MbCurve2D* copy = c.Duplicate();
  copy->AddRef();
  MbCurve2D* result = copy;
  converted = MapConverter(result);
  // The result may be held by the copy (a reparametrised curve's basis): held here before the copy
  // goes, and handed on with its count back where it was.
  result->AddRef();
  copy->Release();
  result->DecRef();
  return result;
}

} // namespace

MbCurve3D* MakeCurve3D(const MbCurve2D& c, const MbPlacement3D& pl) {
  switch (c.IsA()) {
  case mt_Line: {
    MbLine3D* line = new MbLine3D();
    line->Init(pl, static_cast<const MbLine&>(c));
    return line;
  }
  case mt_Circle:
    if (const MbCircle* circle = dynamic_cast<const MbCircle*>(&c)) return new MbCircle3D(*circle, pl);
    return nullptr;
  case mt_Ellipse:
    if (const MbEllipse* ellipse = dynamic_cast<const MbEllipse*>(&c)) return new MbEllipse3D(*ellipse, pl);
    return nullptr;
  case mt_Arc:
    if (const MbArc* arc = dynamic_cast<const MbArc*>(&c)) return new MbArc3D(*arc, pl);
    return nullptr;
  case mt_Bezier:
  case mt_Nurbs:
  case mt_CubicSpline:
  case mt_Polyline:
  case mt_Hermit:
    return detail::LiftPointCurve(c, pl);
  case mt_OffsetCurve:
  case mt_OffsetExtendedCurve:
    return new MbPlaneCurve(pl, c, false);
  case mt_LineSeg:
  case mt_LineSegment:
    return new MbLineSegment3D(ImageAt(c, c.GetTMin(), pl), ImageAt(c, c.GetTMax(), pl));
  case mt_EllipseArc:
  case mt_TrimmedCurve: {
    const MbTrimmedCurve* trimmed = dynamic_cast<const MbTrimmedCurve*>(&c);
    if (trimmed == nullptr) return nullptr;
    MbCurve3D* basis = MakeCurve3D(c.GetBasisCurve(), pl);
    if (basis == nullptr) return nullptr;
    const double t1 = trimmed->GetTrim1(), t2 = trimmed->GetTrim2();
    MbCurve3D* result = new MbTrimmedCurve3D(*basis, t1, t2, t2 > t1 ? 1 : -1, true);
    if (basis->GetUseCount() == 0) delete basis; // a trimmed basis: its own basis was taken
    return result;
  }
  case mt_ReparamCurve: {
    MbCurve3D* basis = MakeCurve3D(c.GetBasisCurve(), pl);
    if (basis == nullptr) return nullptr;
    MbCurve3D* result = new MbReparamCurve3D(*basis, c.GetTMin(), c.GetTMax());
    if (basis->GetUseCount() == 0) delete basis; // a reparametrised basis: its own basis was taken
    return result;
  }
  case mt_Contour: {
    const MbContour* contour = dynamic_cast<const MbContour*>(&c);
    if (contour == nullptr) return nullptr;
    MbContour3D* result = new MbContour3D();
    for (size_t i = 0; i < contour->GetSegmentsCount(); ++i)
      if (MbCurve3D* piece = MakeCurve3D(*contour->GetSegment(i), pl)) result->AddSegment(*piece, true);
    if (result->GetSegmentsCount() == 0) {
      delete result;
      return nullptr;
    }
    return result;
  }
  default:
    return nullptr;
  }
}

bool MapConverter(MbCurve2D*& c) {
  if (c == nullptr) return false;
  switch (c->IsA()) {
  case mt_Cosinusoid:
  case mt_Hermit:
  case mt_OffsetExtendedCurve:
  case mt_CubicSpline: {
    MbNurbs* nurbs = new MbNurbs();
    if (!c->Nurbs(*nurbs, false)) {
      delete nurbs;
      return false;
    }
    nurbs->SetLimitParam(c->GetTMin(), c->GetTMax());
    c = nurbs;
    return true;
  }
  case mt_Polyline: {
    const MbPolyline* polyline = dynamic_cast<const MbPolyline*>(c);
    MbNurbs* nurbs = polyline != nullptr ? polyline->SmoothNurbs() : nullptr;
    if (nurbs == nullptr) return false;
    c = nurbs;
    return true;
  }
  case mt_TrimmedCurve: {
    MbTrimmedCurve* trimmed = dynamic_cast<MbTrimmedCurve*>(c);
    if (trimmed == nullptr) return false;
    MbCurve2D* old = &trimmed->SetBasisCurve();
    const double bmin = old->GetTMin(), bmax = old->GetTMax();
    MbCurve2D* basis = old;
    if (!MapConverter(basis)) return false;
    if (basis->IsA() == mt_Nurbs) static_cast<MbNurbs*>(basis)->SetLimitParam(bmin, bmax);
    if (!trimmed->SetBasisCurve(*basis)) {
      // Refused: a new curve nobody holds goes again, and c stays as it was.
      if (basis->GetUseCount() == 0) delete basis;
      return false;
    }
    return true;
  }
  case mt_LineSegment: {
    MbCartPoint p1, p2;
    c->GetLimitPoint(1, p1);
    c->GetLimitPoint(2, p2);
    c = new MbLineSeg(p1, p2);
    return true;
  }
  case mt_ReparamCurve: {
    MbCurve2D* basis = &c->SetBasisCurve();
    if (MapConverter(basis) && basis->IsA() == mt_Nurbs)
      static_cast<MbNurbs*>(basis)->SetLimitParam(c->GetTMin(), c->GetTMax());
    c = basis;
    return true;
  }
  default:
    return false;
  }
}

void MapConverter(const MbCurve2D& c, PArray<MbCurve2D>& list) {
  bool converted = false;
  // A contour never converts as a whole: its segments do.
  if (c.IsA() != mt_Contour) {
    list.Add(ConvertedDuplicate(c, converted));
    return;
  }
  const MbContour* contour = dynamic_cast<const MbContour*>(&c);
  if (contour == nullptr) return;
  for (size_t i = 0; i < contour->GetSegmentsCount(); ++i)
    list.Add(ConvertedDuplicate(*contour->GetSegment(i), converted));
}

// GetMapFlat is defined with the curve-building functions it forwards to
// (vw3curve/freeform/curve_lift.cpp).
