// The image of a space curve in the parameter plane of a surface: the surface parameters of the
// curve's points projected onto the surface, to the nearest surface point or along a direction.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"

template <class T>
class PArray;
class MbCurve2D;
class MbCurve3D;
class MbSurface;
class MbSurfaceCurve;
class MbVector3D;

// The UV polyline of c from t1 to t2 on s, written into points (emptied first): the foot of the
// curve point at t1 (NearPointProjection, or NearDirectPointProjection along d, both extended),
// then one foot per step, each refined by Newton (8 iterations, extended) from the one before.
// The steps are c's DeviationStep(t, sag) scaled by how far the curve runs along the surface
// (|(Tu . T, Tv . T)|, the surface tangents taken perpendicular to d when d is given), at least
// Math3D::paramDeltaMin; a step ending within Math3D::paramRegion of t2 ends at t2. A walk whose
// curve step is not finite and positive, or whose refinement does not converge, ends there: the
// points found so far stand. Every foot but the first is wrapped into a closed direction's period
// and then unwrapped by the seam crossings counted so far (TrackPeriodShift), so the list stays
// continuous; the finished list is moved by whole periods so that its first point lies in the
// range (ShiftIntoPeriod) and reduced to its ends when straight (IsStraightPoints). A d that is
// given is normalised in place (when not zero). False, points empty, when fewer than two feet were
// found (the first foot failed, t1 is not below t2 - Math3D::paramRegion, or t1, t2 not finite).
bool CurveProjectionPoints(const MbSurface& s, const MbCurve3D& c, MbVector3D* d, double t1, double t2,
                           double sag, SArray<MbCartPoint>& points);

// A new 2D curve (use count 0, the caller's), the image of c from t1 to t2 on s, or null. An
// intersection curve (type code 37) whose first surface IsSame s, or else whose second does, gives
// CreateCurveSegment of that half's 2D curve from t1 to t2 (null when that is refused), whatever d.
// Otherwise with d null the nearest projection, else the projection along d. On a surface whose GetSurface()
// is a plane, without d: c's GetMap into the plane's own coordinates (origin and axes as the plane evaluates
// them, any length and angle; sag its tolerance) cut to [t1, t2] by CreateCurveSegment, an exact image; null
// when the map or the piece is refused. Otherwise the points of CurveProjectionPoints as an MbLineSegment for
// two points and an MbPolyline else (CreatePolyCurve: its parameter is the vertex index, and a last point on
// the first closes it); null when they fail. The image of a curve that stops projecting part-way covers it
// from t1 to the last foot found. d comes back normalised on the sampled path.
MbCurve2D* CurveProjection(const MbSurface& s, const MbCurve3D& c, double t1, double t2, double sag,
                           MbVector3D* d);

// Appends to result one new surface curve on s.GetSurface() (use count 0, holding its piece) for
// every piece of the image of the whole of c (CurveProjection over [tmin, tmax]) that s's
// CurveClassification gives, each moved by its shift when a component exceeds
// Math3D::paramEpsilon; a piece that cannot be cut is skipped. Nothing is appended when the image
// is null or no piece is given.
void ProjectCurveOnSurface(const MbSurface& s, const MbCurve3D& c, double sag, PArray<MbSurfaceCurve>& result,
                           MbVector3D* d);
