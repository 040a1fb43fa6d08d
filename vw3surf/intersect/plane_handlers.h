// The pair handlers of the plane with a plane, cone, cylinder, sphere or torus: the positions in
// which the intersection is made of straight lines, circles or a cylinder's ellipse, built by the
// plane pair builders (plane_pairs.h); every other position (a cone's hyperbola or parabola, a
// sphere's oblique circle, a torus's spiric sections) gives false and is left to the general
// methods. All follow the pair routine contract of elementary_pairs.h: surface 1 is the plane
// side (IsA() of GetSurface() 46), surface 2 of the handler's kind (47 to 50); a wrong kind gives
// false. Geometry is read from the bases, parameter ranges from the arguments themselves. Pieces
// appended before a later false stay in the lists; failed end refinements never fail a handler.
// Except for two planes, surfaces whose box lies wholly on one side of the plane give true with
// nothing appended.
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbSurface;

// The segment of the common line over the means of the two clips of it by the rectangles (the
// entry parameters' mean to the exit parameters' mean), ends refined holding the coordinate along
// which the faster plane's line runs; one clip alone when only one rectangle meets the line.
// Parallel planes: false; rectangles without a common piece: true, nothing appended.
bool PlanePlaneIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                            int orientation);

// A cone of half angle at most Math3D::angleEpsilon as the cylinder of its radius; a plane square
// to the axis: its parallel (nothing beyond the apex); a plane through the axis: the two
// generators; a plane touching the cone along a generator (checked at mid height): that generator.
// A plane parallel to the axis off it, or any other position: false.
bool PlaneConeIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                           const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                           int orientation);

// A plane square to the axis: the parallel; a plane parallel to the axis: the one or two generators
// it holds (nothing beyond the radius); an oblique plane: the ellipse's pair (PlaneCylinderSection)
// trimmed, with every pair in the lists, to both v ranges (TrimCurvePairsByV); false for a
// cylinder whose placement is not orthonormal.
bool PlaneCylinderIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                               const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                               int orientation);

// A plane square to the axis: the parallel at latitude asin(h / R) (nothing when missing or
// touching at a pole); a plane through the centre and the axis: the two half great circles; a
// plane missing the sphere: nothing; any other plane: false.
bool PlaneSphereIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                             const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                             int orientation);

// A plane square to the axis: the outer and inner parallels at asin(h / r) and pi minus it (one
// parallel where it touches the top or bottom circle); a plane through the axis: the two tube
// circles; a plane missing the torus: nothing; any other plane: false.
bool PlaneTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                            int orientation);
