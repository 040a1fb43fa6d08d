#pragma once
// MbProjCrv: the request record of MbSurface::GetPrj, which maps a space curve lying on a surface
// into the surface's parameter plane. The routines that GetPrj and its overrides share live in
// vw3surf/project/ (chief header vw3surf/project/curve_image.h); the curves below that folder fill
// this record and call the virtual GetPrj of their surfaces.

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"

class MbCurve2D;
class MbCurve3D;

// curve is the space curve to map; it is not owned and its use count is not touched (an override
// may put another curve in its place for a while, and always puts it back before it returns).
// distance: the curve lies on the surface moved by this distance along its normal. exactResult:
// whether the image was made exactly (set to exact on entry; the numeric routes lower it to the
// projector's IsExact). result: the new 2D curve, the caller's after a successful call. The
// destructor frees the work lists and leaves curve and result alone.
class MbProjCrv {
public:
  MbCurve3D* curve;
  double distance;
  bool exact;
  bool exactResult;
  SArray<MbCartPoint> points;
  SArray<double> params;
  MbCurve2D* result;

  explicit MbProjCrv(MbCurve3D* c = nullptr, bool ex = true)
      : curve(c), distance(0.0), exact(ex), exactResult(true), points(0, 10), params(0, 10), result(nullptr) {
  }
  MbProjCrv(const MbProjCrv&) = delete;
  MbProjCrv& operator=(const MbProjCrv&) = delete;
};
