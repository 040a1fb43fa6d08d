// Preparation of a face's 2D loops before triangulation.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/float_point3d.h"

// Removes repeated vertices (both coordinates within eps) of the loop, going from the last
// towards the first while more than 2 remain (the later of two survives), then the closing
// vertex when it repeats the first. pts, when given with as many entries as poly had at entry,
// loses the same entries.
void CheckPoly(SArray<MbCartPoint>& poly, SArray<MbFloatPoint3D>* pts, double eps);
// Reverses poly in place, and pts when given with the same count.
void InvertPoly(SArray<MbCartPoint>& poly, SArray<MbFloatPoint3D>* pts);
