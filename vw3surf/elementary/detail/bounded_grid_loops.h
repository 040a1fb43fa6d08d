// The parameter-plane loops of a bounded surface's region, prepared for a triangulation.
#pragma once

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3surf/surface/grid_type.h"

class MbCurveBoundedSurface;

namespace detail {

// The tolerance below which neighbouring loop vertices are merged: Math3D::metricAccuracy times
// the limits' span sum (u and v) over the diagonal of the cached box (filled first when empty; a
// diagonal below 1 taken as 1), never below 1e-7.
double BoundedGridTolerance(MbCurveBoundedSurface& s);

// Appends to loops one new polygon per contour, in contour order: the contour's UV polygon
// (CreatePoly, stepped by turning angle for grt_Params, by sag otherwise) cleaned by CheckPoly
// with BoundedGridTolerance; the outer contour made counter-clockwise and every hole clockwise.
// A hole reduced to 2 points or fewer is left out. When the outer contour's polygon is reduced so,
// the region has no inside: nothing is appended. Answers the count of loops appended.
int BoundedGridLoops(MbCurveBoundedSurface& s, double sag, MbeGridType type,
                     PArray<SArray<MbCartPoint>>& loops);

} // namespace detail
