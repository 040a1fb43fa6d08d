// Closed-form intersections of elementary surface pairs: the seam shift of a curve built on a closed
// surface, the parallels of coaxial surfaces of revolution, the traced curve of two cones with
// parallel axes, and the common part of two intervals.
//
// The pair routine contract (RevolutionPairIntersection and every closed-form pair handler):
// * The arguments are (surface1, sense1, curves1, surface2, sense2, curves2, orientation). The
//   routine works on GetSurface() of each argument and reads the parameter ranges of both the
//   argument and its basis, as each routine says.
// * False: the configuration is not recognised; nothing is appended and the caller tries another
//   method. True: recognised and answered; zero or more pairs appended (true with nothing appended:
//   no curve to report).
// * Curves are appended pairwise: the i-th curve added to curves1 and the i-th added to curves2 are
//   one space curve seen on the two surfaces, with parameters running the same way along it. The
//   lists are only appended to, never cleared; the curves are new objects handed to the lists.
// * Curves may lie outside the parameter ranges by whole periods; the caller moves them in.
// * sense1, sense2 and orientation are not interpreted; they are handed on only to
//   ElementaryPairDomains.
// * A formula that gives a non-finite value (placements a host left degenerate) makes the routine
//   answer false with nothing appended; no curve ever gets a non-finite point.
#pragma once

#include "core/containers/parray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"

class MbCurve2D;
class MbSurface;
class MbElementarySurface;
class MbPlacement3D;

// Below this |1 - A^2| (A the ratio of the cones' tangents, signed by the sense of their axes) the
// quadratic of ParallelConesIntersection is solved as the linear equation it degenerates to, so
// that cones of equal half-angles get their one root and no far root made of rounding.
constexpr double parallelConesLinearTolerance = 1.0e-8;

// The whole-period move of surface1's curve through point1 (on surface1) and point2 (the same
// space point on surface2) to the other side of a seam of surface1: shift := (du, dv), du in
// {-Pu, 0, +Pu}, dv in {-Pv, 0, +Pv}, Pu and Pv surface1's range lengths. Only a point within
// Math3D::paramRegion of a bound of a closed direction can move; a curve-bounded surface whose
// basis is closed and whose range spans the basis's whole range (within GetUEpsilon(),
// GetVEpsilon() of the basis) counts as closed. surface2's normal is taken as it is when sense2
// differs from (orientation < 0), reversed otherwise; surface1's as it is when sense1 is set. When
// both normals are tangent to the seam direction the side is found by a probe 0.05 in space into
// the range, projected onto surface2 (8 iterations); a probe that does not converge moves nothing.
// A non-finite point or derivative gives a zero shift.
void ElementaryPairDomains(const MbSurface& surface1, const MbSurface& surface2, bool sense1, bool sense2,
                           int orientation, const MbCartPoint& point1, const MbCartPoint& point2,
                           MbVector& shift);

// The meridian of a cone, cylinder, sphere or torus over [vFrom, vTo] in the coordinates of
// placement (x from the axis along its X axis, y along the surface's axis), its parameter
// proportional to v: a cone or cylinder gives the MbLineSegment between its points at (offset,
// vFrom) and (offset, vTo); a sphere (circle of centre (0, 0), radius GetRadius()) or torus (centre
// (R, 0), radius r) gives a full circle as an MbEllipse whose parameter 0 lies at angle vFrom when
// the surface is closed in v and [vFrom, vTo] spans its v range, else the MbArc from angle vFrom
// to vTo, sense 1. New (use count 0); null for any other kind and for non-finite data.
MbCurve2D* MeridianCurve(const MbElementarySurface& surface, const MbPlacement3D& placement, double offset,
                         double vFrom, double vTo);

// Parallels of two coaxial surfaces of revolution (cone, cylinder, sphere, torus on one axis line,
// in the same or opposite sense), by the pair routine contract: every common point of the two
// meridians gives one pair of segments v = const, one period 2 pi long in u, starting at u = 0 on
// surface 1 (the direction of surface 1's X axis) and at its angle on surface 2, each moved by 2 pi
// towards its range; segment 2 is inverted when the u derivatives oppose. A cone whose v range
// crosses its apex has part of its meridian on the far side of the axis: its circles there are met
// against the other surface's opposite meridian too (surface 2's segment then starts at its angle
// plus pi), a circle found from both sides (on the axis) being kept once. A parallel on a v seam of
// a closed meridian is moved to the side ElementaryPairDomains gives. False when the axes are not
// on one line (parallel distinct axes included), a kind has no meridian, or a value is not finite.
bool RevolutionPairIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                int orientation);

// Two cones with parallel distinct axes (their GetSurface()), traced by the angle about the first
// axis with the step Math3D::deviateSag: pairs of open MbPolyline appended to curves1 and curves2,
// the i-th of both with equally many vertices, vertex j of both the same space point; u kept
// continuous across the seam (it may leave the range by a period). The angle is split where the
// section circles of the common height range's ends meet; an interval is traced only when the root
// at its middle lies inside both radius ranges; samples at a cone's apex (|rho| below
// Math3D::lengthRegion) and samples without a root give no vertex; at most (b - a) / deviateSag + 2
// samples per interval [a, b]; a one-point run is carried on to the next traced interval. The
// preconditions (parallel axes, unit axes) are not checked. True, also when nothing is appended
// (disjoint height ranges); false, nothing appended, only when a surface is not a cone or the setup
// is not finite (axes on one line, zero heights or angles).
bool ParallelConesIntersection(const MbSurface& surface1, PArray<MbCurve2D>& curves1,
                               const MbSurface& surface2, PArray<MbCurve2D>& curves2);

// lo := max(min(a1, a2), min(b1, b2)), hi := min(max(a1, a2), max(b1, b2)); true when hi > lo (a
// single common point is empty). lo and hi are written in any case.
bool CommonInterval(double a1, double a2, double b1, double b2, double& lo, double& hi);
