// Tracing a branch of the intersection of two surfaces: between two known points by the marching
// step of the first surface (MakeCurvesOn, ProlongIntersection), or along a known space curve of
// the branch (MakeCurvesBy), with the common-point solvers behind them.
//
// Conventions of every tracer:
// * The two parameter lists (x = u, y = v) are always of equal length, entry i one point.
// * A tracked parameter (a closed direction of a surface not extended) runs on unwrapped past the
//   seam while tracing (TrackPeriodShift) and the finished list is moved into the range
//   (ShiftIntoPeriod); a start within Math3D::paramRegion of an upper seam is marched from one
//   period lower, while the first list point keeps the given value.
// * A pass ends at its fourth failed or stalled step, counted over the whole pass; a step made while
//   the first list holds more than 5001 points fails the pass; a closed loop (begin = end) cannot
//   end before 10 points. A step giving a non-finite point or direction ends the pass as failed.
// * Results of MakeCurvesOn and MakeCurvesBy: -1 no curves (both null); 0 the closed-form curves
//   of MakeSimpleCurves, or two MbLineSegment between the given points (a touching branch, two
//   planes, a straight pair reduced to its ends); 1 two polylines of the traced lists. The curves
//   are new and owned by the caller.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

class MbCurve2D;
class MbCurve3D;
class MbSurface;

// The branch from (begin1, begin2) to (end1, end2): MakeSimpleCurves first, else the trace with
// the direction scaled by max(0.5, |N1 x N2|) at the beginning (direction holds the last one used).
int MakeCurvesOn(const MbSurface& surface1, const MbCartPoint& begin1, const MbCartPoint& end1,
                 const MbSurface& surface2, const MbCartPoint& begin2, const MbCartPoint& end2,
                 MbVector3D& direction, double sag, MbCurve2D*& curve1, MbCurve2D*& curve2, bool ext1,
                 bool ext2);

// Marches from (point1, point2) until the marching step fails (at once, no retries) or stalls, and
// appends the points to the lists (the given points first). No loop test: a closed loop runs into
// the 5001-point limit and fails. False, lists emptied, with fewer than two points or past the
// limit. kind: 0 for two planes or a straight pair reduced to two points, else 1.
bool ProlongIntersection(const MbSurface& surface1, const MbCartPoint& point1, const MbSurface& surface2,
                         const MbCartPoint& point2, MbVector3D& direction, double sag,
                         SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2, int& kind, bool ext1,
                         bool ext2);

// The branch along curve over [t1, t2] (t1 <= t2): at each curve step the common point whose
// midpoint lies on the plane through the curve point normal to the curve; straight gives the two
// segments between the given points at once. -1 for t1 > t2. The curve's steps are floored at its
// GetTRegion(), a step that is not finite ends the walk, and the walk takes at most 65536 steps;
// the lists always end with the given end points.
int MakeCurvesBy(const MbCurve3D& curve, double t1, double t2, bool straight, const MbSurface& surface1,
                 const MbCartPoint& begin1, const MbCartPoint& end1, const MbSurface& surface2,
                 const MbCartPoint& begin2, const MbCartPoint& end2, double sag, MbCurve2D*& curve1,
                 MbCurve2D*& curve2, bool ext1, bool ext2);

// CurveSurfacesNewton with closed parameters brought into the range first and the answer put back
// next to the caller's values (one period above the range stays above); a failed Newton is run
// again from the mutual nearest projections. The parameters change only on 1.
int SurfacesPointIntersection(const MbSurface& surface1, const MbSurface& surface2,
                              const MbCartPoint3D& point, const MbVector3D& direction, double eps,
                              int iterations, double& u1, double& v1, double& u2, double& v2, bool ext1,
                              bool ext2);

// The curve's start (atStart) or end parameter, refined by the curve's projection of the midpoint
// of the two surface points when both surfaces are given. Always true.
bool GetLimitParam(const MbCurve3D* curve, bool atStart, const MbSurface* surface1, const MbSurface* surface2,
                   MbCartPoint& point1, MbCartPoint& point2, double& t);

namespace detail {

// The trace behind MakeCurvesOn (forward pass, then a backward pass from the end when the forward
// one failed), into the lists.
bool TraceIntersection(const MbSurface& surface1, const MbCartPoint& begin1, const MbCartPoint& end1,
                       const MbSurface& surface2, const MbCartPoint& begin2, const MbCartPoint& end2,
                       MbVector3D& direction, double sag, SArray<MbCartPoint>& list1,
                       SArray<MbCartPoint>& list2, int& kind, bool ext1, bool ext2);
// A direction of the given length along the intersection at (p1, p2) from a second common point
// 0.005 away in one of the eight parameters; false, direction unchanged, when no probe succeeds.
// The solve starts from the probe values and the changes are measured from the given point.
bool FindIntersectionDirection(const MbSurface& surface1, const MbSurface& surface2, double& umin1,
                               double& umax1, double& vmin1, double& vmax1, bool uclosed1, bool vclosed1,
                               double& umin2, double& umax2, double& vmin2, double& vmax2, bool uclosed2,
                               bool vclosed2, const MbCartPoint& p1, const MbCartPoint& p2, double length,
                               MbVector3D& direction);
// The trace behind MakeCurvesBy, into the lists.
bool TraceIntersectionByCurve(const MbCurve3D& curve, double t1, double t2, const MbSurface& surface1,
                              const MbCartPoint& begin1, const MbCartPoint& end1, const MbSurface& surface2,
                              const MbCartPoint& begin2, const MbCartPoint& end2, double sag,
                              SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2, int& kind, bool ext1,
                              bool ext2);
// P1 = P2 with their midpoint on the plane through point normal to direction: 1 converged, 0 the
// budget spent, -1 singular away from a solution or diverging (0 and -1 restore the start).
int CurveSurfacesNewton(const MbSurface& surface1, const MbSurface& surface2, const MbCartPoint3D& point,
                        const MbVector3D& direction, double eps, int iterations, double& u1, double& v1,
                        double& u2, double& v2, bool ext1, bool ext2);
// The common point of three surfaces (two point equalities from the anchor nearest to the other
// two); 0 and -1 leave the last iterate.
int ThreeSurfacesNewton(const MbSurface& surface1, const MbSurface& surface2, const MbSurface& surface3,
                        double eps, int iterations, double& u1, double& v1, double& u2, double& v2,
                        double& u3, double& v3, bool ext1, bool ext2, bool ext3);

} // namespace detail
