// The pair handlers of the cone, sphere and torus rows of the elementary pair table: each
// recognises the positions in which its pair meets in circles (one axis line, a sphere capping a
// boundary parallel, a sphere on a torus's spine, tori sharing a minor circle) and answers them in
// closed form; every other position gives false, nothing appended, and is left to the general
// methods. All follow the pair routine contract of elementary_pairs.h: surface 1 is of the row's
// kind and surface 2 of the column's, judged by IsA() of GetSurface() (cone 47, cylinder 48,
// sphere 49, torus 50); a wrong kind gives false. The flags and orientation are handed on
// unchanged (with their surfaces when a call swaps them). A sphere or torus radius of at most
// Math3D::lengthRegion, or a non-finite placement, gives false. No handler loops.
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbSurface;

// Coaxial cones (unit placement axes, parallel Z axes, origins on one of them): their parallels
// (RevolutionPairIntersection); else false.
bool ConeConeIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                          const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                          int orientation);

// On one axis line (MbAxis3D::Colinear): the parallels; else false.
bool ConeCylinderIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                              const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                              int orientation);

// On one axis line: the parallels; else the sphere's rim circle on a boundary parallel of the cone
// (CentredSphereIntersection with the sphere first: its curves go to curves2, the cone's to
// curves1) and its answer.
bool ConeSphereIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                            int orientation);

// On one axis line: the parallels; else false.
bool ConeTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                           const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                           int orientation);

// On one axis line (the spheres' Z axes, not their centres alone): the parallels; else false.
bool SphereSphereIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                              const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                              int orientation);

// Unless both arguments are closed in u, the contact circle (SphereTorusContact on the bases with
// the arguments' u ranges) when it answers; then, on one axis line, the parallels; else the
// sphere's rim circle on a boundary parallel of the torus (CentredSphereIntersection) and its
// answer.
bool SphereTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                             const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                             int orientation);

// The minor circles the tori share on a bound (detail::CommonMinorCircles) when that stage
// answers, also with nothing appended; then, on one axis line, the parallels; else false.
bool TorusTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                            int orientation);
