#pragma once
// The surface projectors: the interface AnBasePrj and its factory CreateSurfacePrj (declared with
// the surface interface, since the curves below this folder make projectors too), the closed-form
// projectors of the elementary surfaces and the numeric projector for any surface.

#include "vw3surf/project/analytic_prj.h"
#include "vw3surf/project/arbitrary_prj.h"
#include "vw3surf/surface/projector.h"
