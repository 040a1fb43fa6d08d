// The guided intersection curve's images of its guide polyline, made beside the other curve images.
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/blend/intersection.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/surface/surface.h"

MbCurve2D* MbIntersection::GuideImage(const MbSurface& surface, MbPolyline3D& poly) {
  MbProjCrv request(&poly, true);
  if (surface.GetPrj(request) && request.result != nullptr) return request.result;
  delete request.result;
  return nullptr;
}
