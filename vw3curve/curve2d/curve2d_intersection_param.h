// Closed-form parameters of the common points of simple 2D curves (lines, segments, circles,
// ellipses), and the checks the intersection handlers run after a search: whether one curve lies
// along another, which ends of each lie on the other, and the touching-point filter of the
// handlers with a polyline. xEpsilon, yEpsilon are metric tolerances along x and y. None changes a
// curve; the array forms touch only the pairs appended from the index they are given.
#pragma once

template <class T>
class SArray;
class MbCartPoint;
class MbVector;
class MbCurve2D;
class MbEllipse;

// The crossing p1 + t1·u1 = p2 + t2·u2 of two straight lines, in units of the vectors given (which
// need not be unit vectors). False, t1 and t2 untouched, when |u1 × u2| ≤ Math3D::angleEpsilon.
bool LineLineIntersect(const MbCartPoint& p1, const MbVector& u1, const MbCartPoint& p2, const MbVector& u2,
                       double& t1, double& t2);

// Common points of the straight line p1 + s·(p2 − p1) and the circle (centre, radius): the count 0,
// 1 or 2, with s[i] the line parameters (values outside [0, 1] kept, within Math3D::paramEpsilon of
// 0 or 1 snapped there) and a[i] the polar angles about the centre in [0, 2π). Two roots less than
// 0.005 apart in angle (across the angle 0 too) whose mean points agree within the tolerances are
// one touching point: count 1, both entries the means. 0, nothing written, for a radius below
// min(xEpsilon, yEpsilon) or points p1, p2 that coincide within the tolerances.
int SegmentCircleParam(const MbCartPoint& p1, const MbCartPoint& p2, const MbCartPoint& centre, double radius,
                       double xEpsilon, double yEpsilon, double* s, double* a);

// As SegmentCircleParam for an ellipse, a[i] being its eccentric angles (snapped to 0 within the
// ellipse's GetTEpsilon). 0 for a semi-axis below min(xEpsilon, yEpsilon).
int SegmentEllipseParam(const MbCartPoint& p1, const MbCartPoint& p2, const MbEllipse& ellipse,
                        double xEpsilon, double yEpsilon, double* s, double* a);

// Common points of two circles (centre, radius, the polar angle a of the circle's parameter 0 and
// whether the circle runs clockwise): par1[i], par2[i] the parameters on each, in [0, 2π). The count
// 0, 1 (a touch: the double root of QuadraticEquation) or 2; −1 for concentric circles of different
// radii, −2 for one and the same circle; nothing written for 0 and the negative codes. No two roots
// are merged.
int CircleCircleParam(const MbCartPoint& c1, double r1, double a1, bool left1, const MbCartPoint& c2,
                      double r2, double a2, bool left2, double xEpsilon, double yEpsilon, double* par1,
                      double* par2);

// Whether curve1 lies along curve2: every sample of curve1's deviation walk (five times the default
// angle), its end included, projects onto curve2 within a tolerance that grows with the speeds
// (a two-hundredth of them) and with curve2's length. One-sided: curve1 may be a part of curve2.
bool IsSpaceSame(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon);

// Appends the ends of each open curve that lie on the other: the start and then the end of curve2
// with their feet on curve1 (foot in params1), then those of curve1 with their feet on curve2. An
// end counts when its foot lies in the other curve's window and, unless noDistanceCheck, the foot's
// point lies within the tolerances (widened by the curves' lengths); an end whose pair repeats, in
// either parameter within its region, a pair appended by this call is skipped. The pairs held on
// entry are neither compared nor changed.
void BegEndCross(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                 SArray<double>& params2, double xEpsilon, double yEpsilon, bool noDistanceCheck);
// The same, with the repeats compared against every pair from index `from` on: a handler that
// found crossings from `from` on adds the ends without repeating them.
void BegEndCross(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                 SArray<double>& params2, double xEpsilon, double yEpsilon, bool noDistanceCheck,
                 unsigned from);

// Filters the pairs from index `from` on that a handler with a polyline found: curve1 is the
// polyline (params1 its parameters). A pair away from the curves' ends is a touch when the pieces
// on both sides of the polyline's nearest vertex do not cross curve2 in one sense and that vertex
// lies on curve2 (curve2 a polyline: the same with the roles swapped); touches are removed unless
// touchInclude. When a touch was seen and the curves lie along each other (or more than half of
// more than three pairs were touches), every pair away from the ends is removed and BegEndCross
// adds the ends of each curve lying on the other. The pairs before `from` are neither examined nor
// changed.
void FilterTouchPoints(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                       SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude,
                       unsigned from);
