#pragma once
// CutLimitCurve: the parts of a 2D curve of the view plane that the faces of lumps cover in the view.

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cross_point.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/placement3d.h"
#include "vw3topo/hidden/lump.h"

// Appends to covered a new curve for every maximal run of the limit curve's intervals, between its
// ends and the parameters of the cross points that lie on it, whose middle point some face of the
// lumps covers in the view of place (perspective distance as the engine takes it). Cross points
// within Math3D::constParamRegion of an end, and non-finite parameters, are dropped. A closed curve
// covered across its seam gives one trimmed curve passing the seam; wholly covered, one duplicate.
// The limit curve is held by a use count for the call and never deleted; nothing is appended for a
// curve of empty range. covered is never emptied.
void CutLimitCurve(const MbPlacement3D& place, SArray<MbLump>& lumps, double distance,
                   const MbCurve2D& limitCurve, const SArray<MbCrossPoint>& crossPoints,
                   PArray<MbCurve2D>& covered);
