/*
 * Converts parts of curves to NURBS by two routes: cutting the finished NURBS of the whole curve,
 * or trimming the curve first and converting the piece.
 */
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"

#include <algorithm>

#include "platform/vw2math/pointdef/nurbs.h"

namespace detail {

bool RangedNurbs(bool converted, MbNurbs& nurbs, double t1, double t2) {
  if (converted) nurbs.SetLimitParam(std::min(t1, t2), std::max(t1, t2));
  return converted;
}

MbNurbs* NurbsTrimmed(const MbCurve2D& curve, double t1, double t2, int sense) {
  MbNurbs* n = new MbNurbs();
  if (!curve.Nurbs(*n, t1, t2, sense, false)) {
    delete n;
    return nullptr;
  }
  return n;
}

bool NurbsOfWhole(const MbCurve2D& curve, MbNurbs& nurbs, double t1, double t2, int sense) {
  MbNurbs whole;
  if (!curve.Nurbs(whole, false)) return false;
  return whole.Nurbs(nurbs, t1, t2, sense, false);
}

// Trimmed hands over a new curve, deleted here whether or not it converts; a null piece leaves
// nurbs untouched.
bool NurbsOfPiece(const MbCurve2D& curve, MbNurbs& nurbs, double t1, double t2, int sense) {
  MbCurve2D* piece = curve.Trimmed(t1, t2, sense);
  if (piece == nullptr) return false;
  bool ok = piece->Nurbs(nurbs, false);
  delete piece;
  return ok;
}

} // namespace detail
