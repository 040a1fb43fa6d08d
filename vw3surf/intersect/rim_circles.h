// Whole circles in which a sphere or a torus meets another surface of revolution, answered in
// closed form as two halves, each a pair of straight segments in the two parameter planes:
// * the rim circle of a sphere centred on another surface's axis, its own axis perpendicular to
//   it, along a boundary parallel of the other surface;
// * the contact circle of a sphere of a torus's minor radius centred on the torus's spine;
// * a minor circle shared by two tori of one minor radius.
// All follow the pair routine contract of elementary_pairs.h: pairs appended (the i-th curves of
// both lists one space curve, run the same way), lists never cleared, false with nothing appended
// when the position is not recognised. A sphere radius or a torus radius of at most
// Math3D::lengthRegion, or a non-finite placement, is not recognised.
#pragma once

#include "core/containers/parray.h"
#include "vw3curve/base/cart_point3d.h"

class MbCurve2D;
class MbSurface;
class MbSphereSurface;
class MbTorusSurface;

// The rim circle. sphere (GetSurface() a sphere) is centred on the axis of other (GetSurface() a
// cone, cylinder, sphere or torus), its Z axis orthogonal to the other's, and its equator points at
// its two u bounds lie on a boundary parallel v = vmin or vmax of other (within
// Math3D::lengthRegion in space and Math3D::paramRegion in v), the sphere spanning a whole number
// of half turns in u. Appends two pairs: the sphere's boundary meridians (pole to pole, u at a
// bound and half a period from it) to curves1, the two half parallels of other to curves2; the
// first pair starts at the sphere's pole in the direction of its Z axis, and the other's half
// parallel turns from there towards the equator point of the first meridian (for a half sphere as
// for a whole one). The meridians run over
// the whole latitude range [-pi/2, pi/2], beyond a sphere cut in v, so that each pair is one half
// circle. The flags and orientation are not used. False, nothing appended, in any other position.
bool CentredSphereIntersection(const MbSurface& sphere, bool sense1, PArray<MbCurve2D>& curves1,
                               const MbSurface& other, bool sense2, PArray<MbCurve2D>& curves2,
                               int orientation);

// The contact circle of sphere (radius equal to the torus's minor radius within
// Math3D::lengthRegion) centred on the spine circle of torus (in the torus's plane, at the major
// radius, off its axis), its Z axis in the torus's meridian plane through its centre
// (Math3D::angleRegion). The u ranges are the callers' (the surfaces' own are not read for them).
// Both full turns in u: true, nothing appended (the circle lies inside both faces). The circle not
// on a u bound of either (Math3D::paramRegion, by whole turns): true, nothing appended. Otherwise
// appends, in this order, torus half A to curvesT, sphere half A to curvesS, torus half B, sphere
// half B: the torus's minor circle at the centre's u from the sphere's pole opposite its Z axis,
// and the sphere's meridian through the circle from that pole; a half on a seam is moved by the
// whole period ElementaryPairDomains gives. True then; false, nothing appended, when the position
// is not this one.
bool SphereTorusContact(const MbSphereSurface& sphere, double uminS, double umaxS, bool senseS,
                        PArray<MbCurve2D>& curvesS, const MbTorusSurface& torus, double uminT, double umaxT,
                        bool senseT, PArray<MbCurve2D>& curvesT, int orientation);

// Appends the one pair of the minor circle of centre centre shared by torus1 at u1 and torus2 at
// u2: segment (u1, -pi) -> (u1, pi) to curves1 and the segment of torus2 over one v period from the
// same space point, run the same way, to curves2, each moved by the whole period that
// ElementaryPairDomains gives for it. Cannot fail.
void AddCommonMeridianPair(const MbTorusSurface& torus1, double u1, bool sense1, PArray<MbCurve2D>& curves1,
                           const MbTorusSurface& torus2, double u2, bool sense2, PArray<MbCurve2D>& curves2,
                           const MbCartPoint3D& centre, int orientation);

namespace detail {

// The stage that opens the torus pair: the minor circles two tori of one minor radius share on a
// u bound of either. Coplanar tori whose spine circles touch (centres |R1 + R2| or |R1 - R2| apart)
// have their four bound circles matched against the other torus (a bound circle already appended
// from the other side is not matched again); the stage then answers whether or not a pair was
// appended. Tori in planes that meet on a line answer when both spine circles touch the line at
// one point whose minor circle lies on a u bound of either. Tolerance (|r1| + |r2|)
// Math3D::paramRegion. True when answered; false, nothing appended, when the stage does not apply.
bool CommonMinorCircles(const MbSurface& torus1, bool sense1, PArray<MbCurve2D>& curves1,
                        const MbSurface& torus2, bool sense2, PArray<MbCurve2D>& curves2, int orientation);

// The radius of a sphere, and both radii of a torus, exceed Math3D::lengthRegion, and the
// placement and radii are finite; other kinds: the placement is finite.
bool UsableRevolution(const MbSurface& surface);

} // namespace detail
