// The start points of the intersection of two surfaces: the default search (a sample grid of the
// first surface against rings of isoline segments of the second), the plane's search by the sign
// of its distance, the bounded surface's dispatcher and the search of chamfer and fillet surfaces.
//
// Every search only adds to the two lists (list1 (u1, v1) on the first surface, list2 (u2, v2) on
// the second, entry i of both one point): points of the outermost ring are inserted at index 0 of
// both lists, the last found first; points of inner rings are appended in the order found. A point
// within the regions (GetURegion, GetVRegion) of an entry in all four parameters, entries present
// on entry included, is not added. A rectangle with a non-finite bound gives nothing; the counts of
// a rectangle are at least 2 and at most 4096 per direction (65536 cells in all), so an absurd
// rectangle stays bounded. A node or sample whose evaluation is not finite is skipped. The rings
// stop at the middle of the shorter direction of the second surface: a small closed loop that
// crosses no scanned isoline gives no start point. Trimming contours are not consulted.
#pragma once

#include "core/containers/sarray.h"
#include "vw3surf/surface/surface.h"

// The chamfer and fillet search with s1 the blend (or a bounded surface over one): a grid of 3
// rows (v = vmin1, the middle, vmax1) by nU1 cell centres in u, evaluated by the clamping forms,
// derivatives scaled by the steps; each isoline sample of s2 near a node (d <= 1.2 L) is solved by
// s1.SurfaceIntersectNewton from the node (16 steps), on inner rings then by IntersectNewtonTouch.
void SmoothInitIntersection(const MbSurface& s1, const MbSurface& s2, double umin1, double umax1,
                            double vmin1, double vmax1, bool uclosed1, bool vclosed1, double umin2,
                            double umax2, double vmin2, double vmax2, bool uclosed2, bool vclosed2,
                            SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2);

// One isoline segment of s2 (direction 0 along u2, 1 along v2) from (u2, v2), steps along and
// across, sample indices first to last (first the ring number), against the blend grid.
void SmoothInitCells(const MbSurface& s1, const MbSurface& s2, int direction, SArray<MbCartPoint3D>& points,
                     SArray<MbVector3D>& derivesU, SArray<MbVector3D>& derivesV, SArray<double>& us,
                     SArray<double>& vs, SArray<MbCartPoint3D>& boxMin, SArray<MbCartPoint3D>& boxMax,
                     double umin1, double umax1, double vmin1, double vmax1, bool uclosed1, bool vclosed1,
                     double umin2, double umax2, double vmin2, double vmax2, bool uclosed2, bool vclosed2,
                     double u2, double v2, double along, double across, int first, int last,
                     SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2);
