/*
 * Fetches a point-by-point projector for the surface, lets the caller's fill supply its u and v
 * parameter lists, then projects the curve by kind; a missing projector or a refusing fill gives
 * false.
 */
#pragma once
// The body of detail::NumericImage (declared in vw3surf/project/curve_image.h).

#include <memory>

#include "vw3surf/project/arbitrary_prj.h"

template <class Fill>
bool detail::NumericImage(const MbSurface& surface, MbProjCrv& record, Fill fill) {
  SArray<double>* uList = nullptr;
  SArray<double>* vList = nullptr;
  std::unique_ptr<AnArbitraryPrj> projector(
      CreateArbitraryPrj(surface, record.exact, record.distance, &uList, &vList));
  if (projector == nullptr) return false;
  if (!fill(*uList, *vList, *projector)) return false;
  return ProjectByKind(record, *projector);
}
