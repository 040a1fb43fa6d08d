#pragma once
// The ranged conversions to NURBS and their pieces, shared by the curve kinds that convert exactly
// (sense as in Trimmed).

class MbCurve2D;
class MbNurbs;

namespace detail {

// The convention of the ranged conversions (Nurbs(nurbs, t1, t2, sense, approx)): when converted,
// nurbs is given the range [min(t1, t2), max(t1, t2)] (SetLimitParam). Returns converted.
bool RangedNurbs(bool converted, MbNurbs& nurbs, double t1, double t2);
// A new NURBS of curve's piece from t1 to t2, by curve.Nurbs(…, t1, t2, sense, false); null when it
// does not convert.
MbNurbs* NurbsTrimmed(const MbCurve2D& curve, double t1, double t2, int sense);
// curve's whole NURBS (curve.Nurbs(…, false)) cut to the piece from t1 to t2 by MbNurbs::Nurbs.
bool NurbsOfWhole(const MbCurve2D& curve, MbNurbs& nurbs, double t1, double t2, int sense);
// The NURBS of curve.Trimmed(t1, t2, sense), parametrised as that piece (the piece is deleted).
bool NurbsOfPiece(const MbCurve2D& curve, MbNurbs& nurbs, double t1, double t2, int sense);

} // namespace detail
