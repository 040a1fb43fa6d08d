// The closed-form curves of an intersection branch between two known points, for the pairs whose
// branch a formula gives (segments, arcs, ellipse arcs in the parameter planes). The tracers try
// it before they march.
#pragma once

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/vector3d.h"

class MbCurve2D;
class MbSurface;

// True with the two new curves (owned by the caller) when the pair and the branch have a closed
// form; false, curve1 and curve2 left as they are, otherwise. The pair is looked up by the kinds of
// GetSurface() of both (simple_pairs.h); a swapped pair exchanges the points and the outputs.
bool MakeSimpleCurves(const MbSurface& surface1, const MbCartPoint& begin1, const MbCartPoint& end1,
                      const MbSurface& surface2, const MbCartPoint& begin2, const MbCartPoint& end2,
                      const MbVector3D& direction, MbCurve2D*& curve1, MbCurve2D*& curve2);
