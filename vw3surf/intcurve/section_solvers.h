#pragma once
// The sections of a band that replaces the edge where two surfaces meet: a contact point P1 on the
// first surface, a contact point P2 on the second and a centre on the normal of each at its contact
// point (Q1 = P1 + o1 N1 = Q2 = P2 + o2 N2). Free functions without state, offered to hosts; the
// foundations shared by the section solvers come first.
//
// The offsets o1, o2 come from the two signed values r1, r2 a caller gives: as they stand (the
// offset form: the centre at |r1| from surface 1 and |r2| from surface 2), or through
// EdgeDistancesToOffsets (the distance form: for two planes the contact on the first at |r2| from
// their line, the contact on the second at |r1|).

class MbCartPoint;
class MbCartPoint3D;
class MbCurve2D;
class MbCurve3D;
class MbSurfaceIntersectionCurve;
class MbSurface;
class MbVector3D;

// The point, first derivatives, unit normal, the unit normal's derivatives along u and v and the
// second derivatives of s at (u, v), all by the extending forms (no correction, also beyond the
// range). The normal's derivatives follow the Weingarten equations; where su x sv is not longer than
// Math3D::lengthEpsilon (a pole) the surface's own _Normal, _NormalU and _NormalV stand; where the
// first fundamental form is singular but one tangent is not, the derivatives along that tangent
// alone; else zero.
void SurfaceDerivativesAt(const MbSurface& s, double u, double v, MbCartPoint3D& p, MbVector3D& su,
                          MbVector3D& sv, MbVector3D& n, MbVector3D& nu, MbVector3D& nv, MbVector3D& suu,
                          MbVector3D& svv, MbVector3D& suv);

// The offsets (o1, o2) along the unit normals n1, n2 that put the contacts of a band at the signed
// distances c and d from the edge: with phi the angle between the normals (of n1 and -n2 unless
// c d > 0), (c, d) unchanged within pi 1e-8 of a right angle; else phi clamped into
// [4 pi 1e-7, pi - 4 pi 1e-7] and o1 = c / sin phi + copysign(|d|, c) / tan phi,
// o2 = d / sin phi + copysign(|c|, d) / tan phi (a zero distance adds nothing to the other: finite
// offsets for every finite input).
void EdgeDistancesToOffsets(const MbVector3D& n1, const MbVector3D& n2, double c, double d, double& o1,
                            double& o2);

// ---- the free section -------------------------------------------------------------------------
// Results: 1 solved within eps (the centres' coordinates) and the parameter epsilons; 0 the step
// budget spent, the variables at the last iterate; -1 a singular or refused step where the current
// iterate does not solve the section, the variables at it. At most N + 1 steps; a non-finite
// iterate ends a solver with -1. which 0 takes u2 as the third unknown (v2 held), any other v2.

// Q1 = Q2 by Newton in (u1, v1) and u2 or v2 taking turns (which switched after every step), no step
// control. The distance form recomputes the offsets (EdgeDistancesToOffsets) at every iterate; the
// offset form takes o1 = r1, o2 = r2. A step is refused when a numerator of a non-plane's parameter
// reaches |D| 1000/(k + 1) times its step limit (a tenth of the range). On a converged step p1, p2
// receive the contact points and dir N1 x N2 (not unit); the degenerate exit accepts an iterate whose
// centres meet within eps and the surfaces' metric tolerance, and fills them from it as well.
int DistanceSectionAlternateNewton(const MbSurface& s1, const MbSurface& s2, int which, double eps, int N,
                                   double r1, double r2, double& u1, double& v1, double& u2, double& v2,
                                   MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir);
int OffsetSectionAlternateNewton(const MbSurface& s1, const MbSurface& s2, int which, double eps, int N,
                                 double r1, double r2, double& u1, double& v1, double& u2, double& v2,
                                 MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir);
// As above with which fixed, step control (CorrectNewtonParameter) and one doubling of the budget
// when a step was shortened or every step is below 1000 times its epsilon. A converged step is not
// added. Where the step is refused and the iterate is no solution, the start values come back and
// the alternating solver of the same form runs with which inverted and the budget 2N.
int DistanceSectionNewton(const MbSurface& s1, const MbSurface& s2, int which, double eps, int N, double r1,
                          double r2, double& u1, double& v1, double& u2, double& v2, MbCartPoint3D& p1,
                          MbCartPoint3D& p2, MbVector3D& dir);
int OffsetSectionNewton(const MbSurface& s1, const MbSurface& s2, int which, double eps, int N, double r1,
                        double r2, double& u1, double& v1, double& u2, double& v2, MbCartPoint3D& p1,
                        MbCartPoint3D& p2, MbVector3D& dir);

// ---- the section in a plane -------------------------------------------------------------------
// Q1 = Q2 with the centres' midpoint M in the plane through p0 across dir (normalised in place
// unless zero): Newton in (u1, v1, u2, v2) through GaussEquation (pivot bound eps). A singular
// system gives 1 when the centres meet within eps and the metric tolerance and M lies in the plane
// (within 4 pi 1e-7 of the scale), else -1; a step longer than 10^4 step limits of a non-plane's
// parameter gives -1 at once. Converged when every step is below its epsilon and the centres meet
// within eps in each coordinate: the step is added (not on the first) and 1. Step control on all
// four, one doubling of the budget when every step is below 1000 times its epsilon.
int DistancePlaneSectionNewton(const MbSurface& s1, const MbSurface& s2, const MbCartPoint3D& p0,
                               MbVector3D& dir, double eps, int N, double r1, double r2, double& u1,
                               double& v1, double& u2, double& v2);
int OffsetPlaneSectionNewton(const MbSurface& s1, const MbSurface& s2, const MbCartPoint3D& p0,
                             MbVector3D& dir, double eps, int N, double r1, double r2, double& u1, double& v1,
                             double& u2, double& v2);

// ---- the second contact on a curve ------------------------------------------------------------
// Q1 = Q2 with the second contact on the 2D curve c of surface 2's parameter plane: Newton in
// (u1, v1, s), no step control. A step is refused (the degenerate exit) when D = 0, a numerator of
// a non-plane's parameter reaches |D| 1000/(k + 1) times its step limit, or one of s does on a curve
// that is not straight (type codes 5, 17, 21 take steps of any length); the offset form also
// refuses when |r1| or |r2| reaches |D| 1000/(k + 1). Converged (the step not added) when every
// step is below its epsilon and the centres meet within eps in each coordinate.
int DistanceCurveSectionNewton(const MbSurface& s1, const MbSurface& s2, const MbCurve2D& c, double eps,
                               int N, double r1, double r2, double& u1, double& v1, double& s);
int OffsetCurveSectionNewton(const MbSurface& s1, const MbSurface& s2, const MbCurve2D& c, double eps, int N,
                             double r1, double r2, double& u1, double& v1, double& s);

// ---- the section at a point -------------------------------------------------------------------
// The centre Q = P + o N of the surface at (u, v) at distance rho from the point c and in the plane
// through c across dir (normalised in place unless zero): Newton in (u, v). The distance form takes
// (o, rho) = EdgeDistancesToOffsets(N, n2, r1, r2), the offset form o = r1 and rho = |r2|. A step is
// refused when D = 0 or, on a non-plane, a numerator reaches |D| 10^4 times its step limit: 1 when
// | |Q - c| - rho | is below eps and the metric tolerance and Q lies in the plane, else -1.
// Converged (the step not added) when both steps are below their epsilons and | |Q - c| - rho | <
// eps (the plane condition is not tested there). Step control and one doubling of the budget.
int DistancePointSectionNewton(const MbSurface& surface, const MbCartPoint3D& c, MbVector3D& dir,
                               const MbVector3D& n2, double eps, int N, double r1, double r2, double& u,
                               double& v);
int OffsetPointSectionNewton(const MbSurface& surface, const MbCartPoint3D& c, MbVector3D& dir, double eps,
                             int N, double r1, double r2, double& u, double& v);

// ---- the section at a spine -------------------------------------------------------------------
// The centre Q = P(c(s)) + o N of the surface, its contact on the 2D curve c of its parameter plane,
// at distance rho from the spine point C(t) and in the spine's normal plane there: Newton in
// (s, t); (u, v) receive c(s). The distance form takes the unit normal n of the spine's first
// carrier surface at its parameter point (the second's when second) and (o, rho) =
// EdgeDistancesToOffsets(N, n, r2, r1); the offset form o = r2 and rho = |r1|. A step is refused when
// D = 0 or a numerator reaches |D| 10^4 times its step limit: 1 when | |Q - C| - rho | is below eps
// and the metric tolerance and Q lies in the normal plane, else -1. Converged (the step not added)
// when both steps are below their epsilons and | |Q - C| - rho | < eps. No step control.
int DistanceSpineSectionNewton(const MbSurfaceIntersectionCurve& spine, bool second, const MbSurface& surface,
                               const MbCurve2D& c, double eps, int N, double r1, double r2, double& t,
                               double& u, double& v, double& s);
int OffsetSpineSectionNewton(const MbCurve3D& spine, const MbSurface& surface, const MbCurve2D& c, double eps,
                             int N, double r1, double r2, double& t, double& u, double& v, double& s);

// ---- estimates of a section at a curve parameter ----------------------------------------------
// At t of the intersection curve: tangent the unit tangent, uv1, uv2 the curve's parameter points,
// mid the midpoint of its two surface points; then each contact moved across the curve in its
// surface's tangent plane (b1 = T x N1 turned towards N2, b2 likewise; N negated for a negative r)
// by half the displacement |r2| b1 and |r1| b2 (distance form) or (|r1| / k) b1 and (|r2| / k) b2
// with the wedge factor k = tan(acos(b1 . b2) / 2) >= pi 1e-8 (offset form), cut to half the
// period in a closed direction. At a pole of either surface the projection estimate answers. False
// when a surface's parameter directions are degenerate or nearly parallel.
bool DistanceSectionEstimate(const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                             MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2);
bool OffsetSectionEstimate(const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                           MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2);
// As above, the contacts the nearest points (extended) of the targets P2 + r2 b1 on surface 1 and
// P1 + r1 b2 on surface 2 (b unit; distance form) or P2 + r2 N2 and P1 + r1 N1 (offset form), from
// the curve's parameter points brought into the period and moved back by the seam crossings, so
// the answers stay next to the curve's points. False when a projection fails.
bool DistanceSectionProjection(const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                               MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2);
bool OffsetSectionProjection(const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                             MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2);

// ---- the search for a first section -----------------------------------------------------------
// The domain box of a surface: umin, umax, vmin, vmax, whether closed in u and in v. A solved
// parameter is wrapped into a closed range, else snapped to a bound within the surface's region.

// Walks the intersection curve from GetTMin() by DeviationStep(t, angle) (at least GetTRegion();
// a quarter step on a curve shorter than one step; the last trial at GetTMax()) until the free
// section solver of the same form (budget 16, Math3D::metricEpsilon), started at the curve's
// parameter points each moved across the curve by the whole displacement of the estimate and
// snapped to the boxes, converges; failing that, with the surfaces swapped. True with the solver's
// contacts p1, p2, dir = N1 x N2 turned along the curve, the solved uv1, uv2 and t where found.
// False when no trial converges or a step is not finite; uv1, uv2 then hold the curve's parameter
// points at the last t tried.
bool DistanceSectionStartAlong(const MbSurfaceIntersectionCurve& curve, double r1, double r2, double angle,
                               const double& u1min, const double& u1max, const double& v1min,
                               const double& v1max, bool u1Closed, bool v1Closed, const double& u2min,
                               const double& u2max, const double& v2min, const double& v2max, bool u2Closed,
                               bool v2Closed, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                               MbCartPoint& uv1, MbCartPoint& uv2, double& t);
bool OffsetSectionStartAlong(const MbSurfaceIntersectionCurve& curve, double r1, double r2, double angle,
                             const double& u1min, const double& u1max, const double& v1min,
                             const double& v1max, bool u1Closed, bool v1Closed, const double& u2min,
                             const double& u2max, const double& v2min, const double& v2max, bool u2Closed,
                             bool v2Closed, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                             MbCartPoint& uv1, MbCartPoint& uv2, double& t);

// From the nearest points of s1 and s2 (NearestPoints, both extended; false unless it answers 1),
// snapped to the boxes: each parameter moved by r / |S| (the signed value of its surface over the
// derivative's length; no move along a derivative not longer than 1e-7) in the eight sign patterns
// (+,+,+,+), (-,+,+,+), (-,-,+,+), (-,-,-,+), (-,-,-,-), (+,-,-,-), (+,+,-,-), (+,+,+,-) in turn,
// the parameter of each surface more across N1 x N2 solved by the alternating free section solver
// of the same form (budget 16, Math3D::metricEpsilon); failing that, with the surfaces swapped.
// True with the solver's contacts, dir and the solved parameters; false when no pattern converges.
bool DistanceSectionStartNear(const MbSurface& s1, const MbSurface& s2, double r1, double r2,
                              const double& u1min, const double& u1max, const double& v1min,
                              const double& v1max, bool u1Closed, bool v1Closed, const double& u2min,
                              const double& u2max, const double& v2min, const double& v2max, bool u2Closed,
                              bool v2Closed, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                              MbCartPoint& uv1, MbCartPoint& uv2);
bool OffsetSectionStartNear(const MbSurface& s1, const MbSurface& s2, double r1, double r2,
                            const double& u1min, const double& u1max, const double& v1min,
                            const double& v1max, bool u1Closed, bool v1Closed, const double& u2min,
                            const double& u2max, const double& v2min, const double& v2max, bool u2Closed,
                            bool v2Closed, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                            MbCartPoint& uv1, MbCartPoint& uv2);
