// Classification of parameter points against a parameter rectangle given explicitly.
#pragma once

#include "platform/vw2math/base/cart_point.h"

// +1 inside, 0 on the border, -1 outside [umin, umax] x [vmin, vmax]. Per direction: 0 within ueps
// (veps) of either bound, -1 beyond a bound by more than that in an open direction, else +1; the
// answer is the smaller of the two. A closed direction never answers -1, but its seam counts as
// border. A point with a coordinate that is no finite number lies nowhere: -1.
int PointClassification(const MbCartPoint& uv, double umin, double umax, double vmin, double vmax,
                        bool uclosed, bool vclosed, double ueps, double veps);
