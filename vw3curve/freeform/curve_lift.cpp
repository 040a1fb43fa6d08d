// What the curve layer's conversions need of the free-form classes: the space forms of the
// point-defined 2D curves, and the flat image of a space curve.
#include "vw3curve/curve/detail/point_curve_lift.h"

#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/hermit3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"

namespace detail {

// The type code selects the class and dynamic_cast confirms it, so an object whose code and class
// disagree gives null instead of being read as the wrong type. Each match builds a new space curve
// from the flat one and the placement pl, and the caller owns it. Null also stands for the types
// not listed here, so callers must test the result.
MbCurve3D* LiftPointCurve(const MbCurve2D& c, const MbPlacement3D& pl) {
  switch (c.IsA()) {
  case mt_Bezier:
    if (const MbBezier* bezier = dynamic_cast<const MbBezier*>(&c)) return new MbBezier3D(*bezier, pl);
    return nullptr;
  case mt_Nurbs:
    if (const MbNurbs* nurbs = dynamic_cast<const MbNurbs*>(&c)) return new MbNurbs3D(*nurbs, pl);
    return nullptr;
  case mt_CubicSpline:
    if (const MbCubicSpline* spline = dynamic_cast<const MbCubicSpline*>(&c))
      return new MbCubicSpline3D(*spline, pl);
    return nullptr;
  case mt_Polyline:
    if (const MbPolyline* polyline = dynamic_cast<const MbPolyline*>(&c))
      return new MbPolyline3D(*polyline, pl);
    return nullptr;
  case mt_Hermit:
    if (const MbHermit* hermit = dynamic_cast<const MbHermit*>(&c)) return new MbHermit3D(*hermit, pl);
    return nullptr;
  default:
    return nullptr;
  }
}

} // namespace detail

// Forwards to GetFlatCurve, so its result rules hold here too: a line segment comes back as
// MbLineSeg, and null means no flat image.
MbCurve2D* GetMapFlat(const MbCurve3D& c, const MbPlacement3D& pl) { return GetFlatCurve(c, pl); }
