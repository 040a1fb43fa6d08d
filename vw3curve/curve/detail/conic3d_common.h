// What the circle, the arc and the ellipse share: the cosine/sine cache, evaluation on a local
// system, the classification of a circular system, the closed-form steps, the projection angle,
// the systems of pieces, the aligned 2D maps and the repair of stream records.
#pragma once

#include <cmath>

#include "vw3curve/base/placement3d.h"

template <class T>
class SArray;
class MbCurve3D;
class MbCurve2D;
class MbCartPoint;
class MbPlacement;
class reader;

namespace detail {

// 2^-52: the conics take a change of a parameter or of a length below it as none.
constexpr double kConicRound = 2.220446049250313e-16;

// Refreshes (lastT, lastCos, lastSin) when |t - lastT| > 2^-52. Inline, as are the evaluations
// below: the curves' point and derivatives are each little more than one of them.
inline void ConicCalCosSin(double t, double& lastT, double& lastCos, double& lastSin) {
  if (std::fabs(t - lastT) > kConicRound) {
    // Both at once, written in place (the pair std::cos, std::sin becomes this call anyway).
    ::sincos(t, &lastSin, &lastCos);
    lastT = t;
  }
}
// t - floor(t / 2pi) * 2pi; a result that rounds up to 2pi is 0.
double ConicReduce(double t);

// O + a c X + b s Y and its derivatives by t, from c = cos t and s = sin t (axes as they stand).
inline void ConicPoint(const MbPlacement3D& pl, double a, double b, double c, double s, MbCartPoint3D& p) {
  double u = a * c, v = b * s;
  p.Init(pl.origin.x + u * pl.axisX.x + v * pl.axisY.x, pl.origin.y + u * pl.axisX.y + v * pl.axisY.y,
         pl.origin.z + u * pl.axisX.z + v * pl.axisY.z);
}
inline void ConicFirstDer(const MbPlacement3D& pl, double a, double b, double c, double s, MbVector3D& d) {
  d = pl.axisX * (-a * s) + pl.axisY * (b * c);
}
inline void ConicSecondDer(const MbPlacement3D& pl, double a, double b, double c, double s, MbVector3D& d) {
  d = pl.axisX * (-a * c) + pl.axisY * (-b * s);
}
inline void ConicThirdDer(const MbPlacement3D& pl, double a, double b, double c, double s, MbVector3D& d) {
  d = pl.axisX * (a * s) + pl.axisY * (-b * c);
}
// The unit normal of a true circle towards its centre: -(c X + s Y), negated for a negative radius.
void CircleNormal(const MbPlacement3D& pl, double radius, double c, double s, MbVector3D& n);

// The shape mark of a circular system (circle and arc; see circle3d.h), normalising pl and radius;
// 'A', both unchanged, when an axis length, the length of the folded y axis or the normalised
// radius would not be finite.
char CircleCheckType(MbPlacement3D& pl, double& radius);
// The scaling of a circular system: pl scaled, Z made unit, a length of X other than 1 folded
// into the radius (X and Y divided by it).
void CircleScale(MbPlacement3D& pl, double& radius, double sx, double sy, double sz);
// The curvature of a true circle: 1 / radius (signed), 1 / Math3D::lengthEpsilon for a radius
// within it.
double CircleCurvature(double radius);
// Equal origins and Z, Y, X equal coordinate by coordinate within Math3D::epsilon.
bool SameSystem(const MbPlacement3D& a, const MbPlacement3D& b);

// How the closed-form steps see a conic: round (k = |a|), on orthogonal unit axes, or on axes as
// they stand.
enum class ConicShape { round, orthogonal, oblique };
// The shape a circle's mark gives the steps and the semi-axes it takes: 'N' and 'R' round,
// 'E' orthogonal with (R, R |Y|), 'A' oblique with (R, R).
ConicShape CircleShape(char mark, const MbPlacement3D& pl, double radius, double& a, double& b);
// sqrt(8 sag / k) within [Math3D::higRenderAng, Math3D::lowRenderAng] (the maximum when k is
// not above Math3D::determinantMin); k = |a| when round, else |P''|, and the bounds then shrink by
// max(|P'| / |P''|, Math3D::constParamRegion) where |P'| < |P''|.
double ConicStep(ConicShape shape, const MbPlacement3D& pl, double a, double b, double c, double s,
                 double sag);
// The angle, scaled as the bounds of ConicStep are (round: the angle itself).
double ConicDeviationStep(ConicShape shape, const MbPlacement3D& pl, double a, double b, double c, double s,
                          double angle);

// u = (p - O).X and v = (p - O).Y, u negated for flipU and v for flipV.
void ConicLocal(const MbPlacement3D& pl, const MbCartPoint3D& p, bool flipU, bool flipV, double& u,
                double& v);
// The angle of (u, v) in [0, 2pi) by the conics' rule: 0 or pi when |v| is below
// Math3D::lengthEpsilon, pi/2 or 3pi/2 when |u| is.
double ConicAngle(double u, double v);
// Both coordinates below Math3D::lengthEpsilon: the point lies on the axis.
bool OnConicAxis(double u, double v);
// The two feet on a true circle, the nearest (the angle of (u, v)) and the farthest, or 0 and pi
// on the axis; appended unless within region of a value present.
void AppendCircleFeet(const MbCurve3D& curve, double u, double v, SArray<double>& params, double region);

// The system of a piece that starts at the angle a0 of pl's circle and runs forwards, or
// backwards (with Z turned over) when reversed.
MbPlacement3D PieceSystem(const MbPlacement3D& pl, double a0, bool reversed);
// The lengths of X and Y differ by more than Math3D::lengthEpsilon of their sum.
bool UnequalAxes(const MbPlacement3D& pl);
// The piece of the circle (pl, radius) that CheckTrimmedRgn(0, 2pi, true, ...) gave as (start,
// end, whole, seam), run backwards when reversed, other than the whole circle from 0: a new circle
// on the piece's system for a whole turn, else a new arc. For axes of unequal lengths a new trimmed
// curve over a copy of the circle, between the parameters in the caller's order (sense -1 when
// reversed).
MbCurve3D* NewCirclePiece(const MbPlacement3D& pl, double radius, bool reversed, bool whole, bool seam,
                          double start, double end);

// X and Y of pl equal place's coordinate by coordinate within Math3D::epsilon.
bool AxesAligned(const MbPlacement3D& pl, const MbPlacement3D& place);
// The origin of pl in place's local (x, y): (0, 0) when the origins are equal.
MbCartPoint MapCentre(const MbPlacement3D& pl, const MbPlacement3D& place);
// A new 2D conic on the frame S with the semi-axes A and B (both positive): a circle of radius
// (A + B) / 2 when they agree within Math::paramEpsilon of their sum, else an ellipse; the whole
// curve, or with whole false the arc of it from t1 to t2 (S's parameters, counter-clockwise on a
// right frame).
MbCurve2D* NewConicMap(const MbPlacement& S, double A, double B, bool whole, double t1, double t2);
// The map of a circular system aligned with place (AxesAligned): the circle or arc of the radius
// about MapCentre, a negative radius taken by the opposite points.
MbCurve2D* NewAlignedCircleMap(const MbPlacement3D& pl, const MbPlacement3D& place, double radius, bool whole,
                               double t1, double t2);

// X and Y are finite, of finite lengths above Math3D::determinantMin, and not parallel: the sine of
// their angle is above Math3D::constDoubleRegion, whatever their lengths (no product of lengths
// overflows or underflows into the decision).
bool SpanPlane(const MbVector3D& x, const MbVector3D& y);
// Repairs a placement record: a non-finite origin becomes the world origin; axes that do not
// span a plane (SpanPlane) give the world axes; a non-finite Z or one of no length becomes X x Y
// made unit (right-handed). Sets tapeBadObject on in when anything was repaired.
void RepairPlacement(reader& in, MbPlacement3D& pl);
// A value that is not finite becomes `value` and sets tapeBadObject on in.
void RepairFinite(reader& in, double& v, double value);

} // namespace detail
