#pragma once
// Occlusion of a view point by the faces of a detach body.

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3topo/hidden/detach_body.h"

// True when no face of the body's depth order hides the point (x, y in the view plane, z the
// depth). plusUV and minusUV are the point's parameters on the plus and minus faces, read only
// when that face has outlines; for an outline plus and minus are the same surface.
bool IsPointVisible(const MbDetachBody& body, const MbCartPoint3D& viewPoint, const MbCartPoint& plusUV,
                    const MbCartPoint& minusUV, const MbDetachSurface* plus, const MbDetachSurface* minus);
// True when no face covers the point's view position (x, y); the depth is not read.
bool IsPointUncovered(const MbDetachBody& body, const MbCartPoint3D& viewPoint);
