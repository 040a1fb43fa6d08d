/*
 * Sets up the view transform of one solid and decides from the perspective distance whether its
 * projection is central.
 */
#include "vw3topo/hidden/detach_matrix.h"

#include <cmath>

#include "vw3curve/base/math3d.h"

// The class declares matrix before mirrored, so IsInvert already reads the finished matrix.
MbDetachMatrix::MbDetachMatrix(const MbPlacement3D& place, double d)
    : solver(), matrix(place.GetMatrixInto()), distance(d), index(0), mirrored(matrix.IsInvert()),
      central(IsCentral(d)) {}

MbDetachMatrix::MbDetachMatrix(const MbMatrix3D& m, bool c, double d, uint32_t i)
    : solver(), matrix(m), distance(d), index(i), mirrored(matrix.IsInvert()), central(c) {}

bool MbDetachMatrix::IsCentral(double d) {
  const double a = std::fabs(d);
  return Math3D::lengthEpsilon < a && a < Math3D::lengthMax;
}
