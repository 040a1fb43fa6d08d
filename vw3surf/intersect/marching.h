// The marching step along the intersection of two surfaces: the default of NextIntersection, its
// variant for chamfer and fillet surfaces, and (defined with them) the overrides of the plane and the
// blends and the dispatcher of the bounded surface.
//
// One step from a common point (u1, v1) on surface one and (u2, v2) on surface two along the
// direction t (whose length scales the step): the step length comes from the isoline deviation of
// both surfaces (DeviationStepU/V with sag, in metric units), not from the curve's curvature; it is
// clipped so that it lands on a range end it would cross; then the corrector tries the candidates
// (which parameter SurfaceIntersectNewton holds) from the last appended to the first, each in at
// most four attempts at a quarter of the step each time, with a chord test e.t < |t| sag s that
// accepts turns of up to about 83 degrees. The step works on copies: on success u1, v1, u2, v2
// hold the new point (corrected into the ranges unless extended, ParamDelta counting a seam
// crossing) and t the new tangent N1 x N2 (oriented along the old t, lengthened to 0.5 when
// shorter; where the surfaces touch, the summed parameter changes at the old length). On false
// nothing is committed after the evaluation of the start (which, without extension, may have
// moved a parameter into its range); a non-finite direction or derivative gives false. At most
// 5 candidates x 4 attempts x 4 Newton calls of 8 steps each.
//
// At the branch points of two crossing cylinders of equal radius (where the two branches meet at
// a point with N1 x N2 = 0) the step takes the summed parameter changes as its direction and may go
// on along the other branch: the tracer, not the step, keeps a branch.
#pragma once

#include "vw3surf/surface/surface.h"

// The step with surface one a chamfer or fillet surface (or a bounded surface over one): u flags
// only when u carries three times the component of v, surface one leads unless surface two is
// smooth too (type 77 or 78 under GetSurface), whose metric step then enters the step length;
// the range ends clip without the "inside by 1e-7" condition, u1 only on a u-closed surface one,
// u2 only when surface two is not smooth or is u-closed.
bool SmoothNextIntersection(const MbSurface& s1, const MbSurface& s2, MbVector3D& direction, double sag,
                            double& umin1, double& umax1, double& vmin1, double& vmax1, bool uclosed1,
                            bool vclosed1, double& umin2, double& umax2, double& vmin2, double& vmax2,
                            bool uclosed2, bool vclosed2, double& u1, double& v1, double& u2, double& v2,
                            bool ext1, bool ext2);
