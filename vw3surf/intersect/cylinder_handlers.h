// The pair handlers of the cylinder row of the elementary pair table: a cylinder with a cylinder
// (parallel axes: pairs of generators; crossing axes and equal radii: the two ellipses as
// cosinusoid pieces), with a sphere (coaxial parallels, or the sphere's rim circle) and with a
// torus (coaxial parallels, or the tube circle the cylinder touches on a border). All follow the
// pair routine contract of elementary_pairs.h, judged by IsA() of GetSurface() (cylinder 48, sphere
// 49, torus 50): a wrong kind, a position without a closed form, a non-positive or non-finite
// radius or height, or any non-finite intermediate value gives false with nothing appended.
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbSurface;

// Parallel axes: true with nothing when the cross-sections are apart or touch from outside
// (r1 + r2 <= d) or the v ranges share at most a point; else for each of at most two common points
// of the cross-sections (within both u ranges; an inner touch is one point) one pair of generators over the
// common v range. Crossing axes with radii equal within Math3D::lengthRegion: the two ellipses as cosinusoids
// in both parameter planes, cut where needed so that the pieces pair up at equal parameters, then trimmed to
// both v ranges (TrimCurvePairsByV). Cylinders apart (r1 + r2 + lengthRegion <= d): true, nothing. Skew axes
// or different radii: false.
bool CylinderCylinderIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                  const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                  int orientation);

// On one axis line (MbAxis3D::Colinear): the parallels; else the sphere's rim circle on a
// boundary parallel of the cylinder (CentredSphereIntersection, the sphere first) and its answer.
bool CylinderSphereIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                int orientation);

// On one axis line: the parallels. Else only the cylinder of the tube's radius whose axis is
// tangent to the torus's centre circle, the tube circle lying on a border (the cylinder's vmin or
// vmax, or the torus's umin or umax): one pair, the cylinder's full turn and the torus's meridian
// run the same way. Any other position: false.
bool CylinderTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                               const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                               int orientation);
