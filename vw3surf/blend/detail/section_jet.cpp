/*
 * Orients a plane's normal by radius sign and handedness, and differentiates a section's second
 * direction by building derivatives of sin(angle) and its reciprocal, then combining them with
 * those of e2 - x e1.
 */
#include "vw3surf/blend/detail/section_jet.h"

#include <cmath>

#include "vw3surf/elementary/plane.h"

namespace detail {

MbVector3D PlaneContactDir(const MbPlane& plane, double radius) {
  const MbPlacement3D& place = plane.GetPlacement();
  MbVector3D n = place.GetAxisZ();
  if ((radius > 0.0) != place.IsLeft()) n = -n;
  return n;
}

namespace {

constexpr double kBinomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};

} // namespace

// invSin must not be 0, since s is its reciprocal; DirBDerivative returns the zero vector before
// calling here in that case. The four-entry arrays limit order to 3.
MbVector3D DirBHigherDerivative(int order, const MbVector3D* e1, const MbVector3D* e2, const double* x,
                                const double* phi, double invSin) {
  // s = sin(angle) and w = 1 / s with their derivatives.
  const double c = x[0], s = 1.0 / invSin, w = invSin;
  double sd[4] = {s, 0.0, 0.0, 0.0};
  if (order >= 1) sd[1] = c * phi[1];
  if (order >= 2) sd[2] = -s * phi[1] * phi[1] + c * phi[2];
  if (order >= 3) sd[3] = -c * phi[1] * phi[1] * phi[1] - 3.0 * s * phi[1] * phi[2] + c * phi[3];
  double wd[4] = {w, 0.0, 0.0, 0.0};
  if (order >= 1) wd[1] = -sd[1] * w * w;
  if (order >= 2) wd[2] = -sd[2] * w * w + 2.0 * sd[1] * sd[1] * w * w * w;
  if (order >= 3)
    wd[3] = -sd[3] * w * w + 6.0 * sd[1] * sd[2] * w * w * w - 6.0 * sd[1] * sd[1] * sd[1] * w * w * w * w;
  // u = e2 - x e1 with its derivatives, then b = u w by Leibniz.
  MbVector3D result;
  for (int j = 0; j <= order; ++j) {
    MbVector3D u = e2[j];
    for (int i = 0; i <= j; ++i) u -= e1[j - i] * (kBinomial[j][i] * x[i]);
    // For order 2 the sum is u w'' + 2 u' w' + u'' w.
    result += u * (kBinomial[order][j] * wd[order - j]);
  }
  return result;
}

} // namespace detail
