/*
 * Cleans and reverses 2D loops while keeping an optional array of space points in step, index for
 * index. An array of a different length is left untouched.
 */
#include "vw3curve/base/check_poly.h"

#include <cmath>

namespace {
bool Coincide(const MbCartPoint& a, const MbCartPoint& b, double eps) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}
} // namespace

void CheckPoly(SArray<MbCartPoint>& poly, SArray<MbFloatPoint3D>* pts, double eps) {
  // Decided once: the space points follow the loop only when they matched it at entry.
  const bool parallel = pts != nullptr && pts->Count() == poly.Count();
  // Runs i from the last index down to 1. Removing i - 1 shifts the survivor into that place,
  // where the next pass compares it with its new predecessor.
  for (unsigned i = poly.Count(); i-- > 1 && poly.Count() > 2;) {
    if (Coincide(poly[i - 1], poly[i], eps)) {
      poly.RemoveInd(i - 1);
      if (parallel) pts->RemoveInd(i - 1);
    }
  }
  if (poly.Count() > 2 && Coincide(poly[0], poly[poly.Count() - 1], eps)) {
    poly.RemoveInd(poly.Count() - 1);
    if (parallel) pts->RemoveInd(pts->Count() - 1);
  }
}

void InvertPoly(SArray<MbCartPoint>& poly, SArray<MbFloatPoint3D>* pts) {
  const unsigned n = poly.Count();
  // With an odd count the middle vertex stays where it is.
  for (unsigned i = 0; i < n / 2; ++i) {
    MbCartPoint t = poly[i];
    poly[i] = poly[n - 1 - i];
    poly[n - 1 - i] = t;
  }
  if (pts != nullptr && pts->Count() == n) {
    for (unsigned i = 0; i < n / 2; ++i) {
      MbFloatPoint3D t = (*pts)[i];
      (*pts)[i] = (*pts)[n - 1 - i];
      (*pts)[n - 1 - i] = t;
    }
  }
}
