#pragma once
// Parameter-plane images of space curves lying on a surface: the routines that the default
// MbSurface::GetPrj and the overrides of the particular surfaces share (sampling of the curve,
// point-by-point projection with the pole and seam rules, the choice between a line segment, a
// polyline and an interpolating spline), and IsPole. The request record MbProjCrv is declared in
// vw3surf/surface/proj_crv.h, where the curves below this folder reach it.

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3surf/surface/proj_crv.h"

class AnBasePrj;
class MbCurve2D;
class MbCurve3D;
class MbSurface;

// Empties params and fills it with the sample parameters of the record's curve: the raw walk by
// deviation steps for 0.3 rad from GetTMin to GetTMax (a segment jumps to its end; a step that is
// 0, negative or below Math3D::paramRegion is taken as paramRegion, a step that is not finite ends
// the walk at GetTMax), then the smoothed list of n + 3 values (a segment: 0, 1/3, 2/3, 1 of its
// range). false, params empty, for a null curve, a range that is not finite, or a walk of more
// than 10^6 values.
bool FillCurveParams(MbProjCrv& record);

// Samples the record's curve (FillCurveParams), projects each sample, borrows the undefined
// coordinate of a failed projection from the previous point (the first from the second sample),
// keeps consecutive answers next to each other by CorrectPeriod and builds result: a line segment
// when the points and parameters lie on one line, else a cubic spline on the curve's parameters,
// closed (one point fewer) when the curve is closed and its end images coincide. A projection that
// fails without a pole marker clears exactResult (the point appended is not an exact image). true
// with both lists emptied; false, result null, with fewer than two points or when the spline
// cannot be built.
bool ProjectCurvePoints(MbProjCrv& record, AnBasePrj& projector);

// The record's curve is an MbPolyline3D: projects its vertices (a failed vertex takes its
// undefined coordinate from the point at i + 0.1, the last vertex from n - 0.1) into a 2D
// MbPolyline closed as the curve. false, nothing built, when a vertex and its nudged point both
// fail or the polyline has fewer than two vertices. The vertices' images stay in points.
bool ProjectPolylinePoints(MbProjCrv& record, AnBasePrj& projector);

// The u and v node lists of the numeric projector: GetVCount() + 1 rows across v, each walked in u
// by DeviationStepU for 0.3 rad (floored at Math3D::paramRegion, ended at umax by a step that is
// not finite), merged by CreateStepParams; the v list the same way across u. Both lists are
// emptied first. false when a merge fails or a walk exceeds 10^6 values.
bool FillSurfaceStepLists(const MbSurface& surface, SArray<double>& uList, SArray<double>& vList);

// Whether the parameter point is a pole of the surface (its GetSurface() decides): the apex of a
// cone, the poles of a sphere, the points of a torus where R + r cos v = 0 (none when |R / r| > 1;
// the horn torus R = r has its point at v = pi), the pole ends of a revolution or spline surface,
// else the surface's own IsPole. Near means within Math3D::paramRegion.
bool IsPole(const MbSurface& surface, const MbCartPoint& uv);

namespace detail {

// Steps 1 and 2 of every GetPrj: both lists emptied, result null, exactResult = exact; then the
// surface-curve shortcut (the record's curve lies on this surface, or on one IsSame with it:
// result a duplicate of its 2D curve). true when the call is answered, with answer its result
// (false for a null curve).
bool StartCurveImage(const MbSurface& surface, MbProjCrv& record, bool& answer);

// list := the walk along u at v from GetUMin by DeviationStepU for 0.3 rad (a step below floor taken
// as floor, one that is not finite ending the walk) until it passes GetUMax() -
// Math3D::constParamRegion, then GetUMax(). false beyond 10^6 values.
bool StepListU(const MbSurface& surface, double v, double floor, SArray<double>& list);

// ProjectPolylinePoints for a polyline, else ProjectCurvePoints; then exactResult lowered to the
// projector's IsExact.
bool ProjectByKind(MbProjCrv& record, AnBasePrj& projector);

// The numeric route: a new AnArbitraryPrj for the surface with the record's exact and distance,
// its node lists filled by fill (uList, vList, projector; false ends the call with false), then
// ProjectByKind.
template <class Fill>
bool NumericImage(const MbSurface& surface, MbProjCrv& record, Fill fill);

// The curve under trimmed and reparametrised curves (a bounded walk).
MbCurve3D* InnermostBasis(MbCurve3D* curve);

// Puts the record's curve back when it goes out of scope.
class CurveRestore {
public:
  explicit CurveRestore(MbProjCrv& r) : record(r), saved(r.curve) {}
  ~CurveRestore() { record.curve = saved; }
  CurveRestore(const CurveRestore&) = delete;
  CurveRestore& operator=(const CurveRestore&) = delete;

private:
  MbProjCrv& record;
  MbCurve3D* saved;
};

} // namespace detail

#include "vw3surf/project/detail/numeric_image.h"

class MbCartPoint3D;
class MbVector3D;

// Whether the curve lies in the plane through point perpendicular to direction: a segment by its
// tangent, a circle, ellipse, arc or plane curve by its placement (tolerance Math3D::absEpsilon when
// exact, else relative to the distance from point), a NURBS curve by its control points, trimmed
// and reparametrised curves by their basis; false for any other curve.
bool IsCurveInNormalPlane(const MbCurve3D& curve, const MbCartPoint3D& point, const MbVector3D& direction,
                          bool exact);
