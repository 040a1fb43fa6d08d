// The points where a straight line meets a cylinder, with their parameters on both, and the
// generators of two cylinders that may touch. All append to their outputs and never empty them;
// none keeps state between calls (each call has its own work array), so all are reentrant.
#pragma once

#include "core/containers/sarray.h"

class MbCartPoint;
class MbCartPoint3D;
class MbCylinderSurface;
class MbSurface;
class MbVector3D;

// The common points of the line P + s D with cylinder (the argument itself): (u, v) of each on the
// cylinder to uv, its line parameter s to params, in pairs. The cross-section circle is met by the
// line projected into the placement plane (within the cylinder's u and v epsilons); each angle is
// brought into the u range (wrapped by whole periods when closed, snapped within GetURegion()),
// and v is where the line crosses the generator at that angle. A line along the axis (its
// projection shorter than Math3D::lengthRegion), a miss or a non-finite value: false, nothing
// appended. A touching line gives one point. A negative radius turns the angle by pi.
bool LineCylinderPoints(const MbCylinderSurface& cylinder, const MbCartPoint3D& P, const MbVector3D& D,
                        SArray<MbCartPoint>& uv, SArray<double>& params);

// The straight v-line of other at u (through other's point at (u, 0) along its v-derivative there;
// always v = 0, whatever v the caller means) met with cylinder: u is first snapped and, when
// closed, wrapped into [lo, hi] (other's GetURegion()); the cylinder's points go to uvCylinder and
// (u, s) to uvOther for each, s in derivative lengths along the line. True when points were found.
bool GeneratorCylinderPoints(const MbCylinderSurface& cylinder, const MbSurface& other, double& u, double lo,
                             double hi, bool closed, SArray<MbCartPoint>& uvCylinder,
                             SArray<MbCartPoint>& uvOther);

// The candidate touching points of two cylinders (the arguments themselves): the generators of
// each at the angles of the common perpendicular of the axes (and half a turn on) met with the
// other cylinder, points on cylinder1 to points1 and on cylinder2 to points2. True when points1
// grew; false also when either is not a cylinder.
bool CylinderExtremeGeneratorPoints(const MbSurface& cylinder1, const MbSurface& cylinder2,
                                    SArray<MbCartPoint>& points1, SArray<MbCartPoint>& points2);
