// The pieces of which a plane's closed-form intersections are made, each built as one pair of
// parameter-plane curves appended to two lists (the plane's, or the first surface's, curve to
// curves1, the other surface's to curves2), by the pair routine contract of elementary_pairs.h:
// * a straight generator u = const of a cone or cylinder lying on the first surface;
// * a parallel v = const of a surface of revolution lying in a plane square to its axis;
// * a meridian u = const of a sphere or torus lying in a plane through its axis;
// * the ellipse of a plane oblique to a cylinder;
// and the operations the swept-surface pairs share: the circle of a plane and a sphere, a basis
// parameter brought into a surface's range, and an iso-line pair stretched over the surface's
// range.
// A builder appends one curve to each list and never reorders or removes. Both curves of a pair
// have one parameter range (a segment over another range is wrapped in MbReparamCurve over its
// partner's). Ends are refined by 8 SurfaceIntersectNewton steps with one coordinate held; a
// failed refinement keeps the projected values. A curve lying on the seam of a closed direction is
// moved by the whole period ElementaryPairDomains gives from the senses and orientation. A
// non-finite intermediate value gives false (or, for a void builder, nothing) with nothing
// appended. Periodic parameters are brought into ranges with SetInParamRgn (tolerance 1e-8).
#pragma once

#include "core/containers/parray.h"
#include "core/containers/sarray.h"

class MbCartPoint;
class MbCurve2D;
class MbCylinderSurface;
class MbPlane;
class MbSurface;

// The generator u of surface2 (GetSurface() a cone or cylinder) over surface2's v range, paired
// with its image on surface1 (ends projected with extension, then refined holding the generator's
// v). u is snapped onto surface2's u range ends (GetURegion()) and brought into [0, 2 pi] when
// whole, else into surface2's u range; when that fails nothing is appended.
void AddGeneratorPair(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                      const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2, int orientation,
                      double& u, bool whole);

// The parallel v of surface2 (GetSurface() a surface of revolution), a circle of the given radius
// about its axis lying in plane: the full circle (or the arc over surface2's u range) in the plane's
// parameters paired with the segment v = const over the same turn. whole: over [0, 2 pi]. A v
// outside the range of a v-closed surface or a radius not above Math3D::lengthEpsilon: true,
// nothing appended. Placements not coplanar (after the plane is moved to the basis's origin
// level): false.
bool AddParallelPair(const MbPlane& plane, bool sense1, PArray<MbCurve2D>& curves1, const MbSurface& surface2,
                     bool sense2, const double& radius, PArray<MbCurve2D>& curves2, int orientation,
                     double& v, bool whole);

// The meridian u of surface2 (a sphere: radius R, centreX 0; a torus: radius r, centreX R), lying
// in plane: the circle (or the arc over surface2's v range) paired with the segment u = const. A u
// outside the u range: true, nothing appended; placements not coplanar: false.
bool AddMeridianPair(const MbPlane& plane, bool sense1, PArray<MbCurve2D>& curves1, const MbSurface& surface2,
                     bool sense2, double radius, double centreX, PArray<MbCurve2D>& curves2, int orientation,
                     double& u);

// The whole ellipse in which plane cuts cylinder (its own placement, the axis oblique): to curves1
// the ellipse in the plane's parameters from the point of the generator u = 0, run with u; to
// curves2 the cosinusoid v = vc + A cos(u + phi) over one period from u = 0, vc the v of the
// ellipse's centre. Not trimmed to any v range. False, nothing appended, for an axis square to the
// plane (within Math3D::angleRegion), placements not coplanar or a non-finite value.
bool PlaneCylinderSection(const MbPlane& plane, PArray<MbCurve2D>& curves1, const MbCylinderSurface& cylinder,
                          PArray<MbCurve2D>& curves2);

// The circle in which plane cuts sphere (GetSurface() a sphere): centre in the plane's parameters
// and radius. False, outputs untouched, when the plane misses or touches the sphere (within
// Math3D::lengthRegion max(R, 1)) or a value is not finite.
bool SpherePlaneCircle(const MbSurface& sphere, const MbPlane& plane, MbCartPoint& centre, double& radius);

// t (u when isV is false, else v), found on the basis, made a parameter of surface: true when it
// lies within Math3D::paramRegion of the surface's range, or does after one period of a closed
// basis on the side where the surface reaches beyond the basis; else false, t unchanged.
bool ParameterInSurfaceRange(const MbSurface& surface, double& t, bool isV);

// An iso-line pair built over the basis's u range [basisMin, basisMax] stretched over the
// surface's [surfaceMin, surfaceMax] where that reaches beyond (by Math3D::paramEpsilon; the upper
// end only for an open plane curve): both curves extended over the same parameters, found along
// the surface curve by length; the surface curve then takes the plane curve's range. The old
// curves are released (a new curve replaces them). Nothing changes when a length cannot be walked
// or a curve cannot be extended.
void ExtendCurvePair(MbCurve2D*& surfaceCurve, MbCurve2D*& planeCurve, double basisMin, double basisMax,
                     double surfaceMin, double surfaceMax);

// Sample points of the circle in which two spheres (GetSurface() spheres) meet: eight points of
// it, 45 degrees apart, projected onto both (extension allowed), those at a pole of neither
// appended pairwise to points1 and points2. Nothing unless the centres lie more than
// Math3D::metricEpsilon apart and the spheres overlap by more than that. True when a pair was
// appended.
bool SphereSphereCirclePoints(const MbSurface& sphere1, const MbSurface& sphere2,
                              SArray<MbCartPoint>& points1, SArray<MbCartPoint>& points2);

namespace detail {

// AddParallelPair for a surface whose point at u lies at the polar angle u + turn about its axis
// (turn pi: a cylinder of negative radius, given here by its length).
bool AddTurnedParallelPair(const MbPlane& plane, bool sense1, PArray<MbCurve2D>& curves1,
                           const MbSurface& surface2, bool sense2, double radius, double turn,
                           PArray<MbCurve2D>& curves2, int orientation, double& v, bool whole);

} // namespace detail
