#pragma once
// MbDetachMatrix: the view transform of one solid in a hidden-line calculation. Points map into
// view space as row vectors (a point times `matrix`): x and y lie in the view plane and the depth
// z grows towards the eye. The projection is central (perspective, MbCartPoint3D::Perspective of
// `distance`) exactly when Math3D::lengthEpsilon < |distance| < Math3D::lengthMax, parallel
// otherwise. `solver` is the Newton cell of the seed and occlusion solves that run for this solid;
// it holds the state of one solve at a time, so no two calculations may share a matrix.

#include <cstdint>

#include "core/numeric/walk.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/surface/intersector.h"

class MbDetachMatrix {
public:
  MbIntersector solver; // empty until a solve sets it up
  MbMatrix3D matrix;    // the solid's coordinates into view coordinates
  double distance;      // perspective distance
  uint32_t index;       // the solid's position among those of the calculation
  bool mirrored;        // matrix.IsInvert(): the view reverses handedness
  bool central;         // central projection; otherwise parallel
  // The intervals the sampling walks of this solid's pieces share (SampleParams): one walk's cap in
  // all, so that no count of damaged edges multiplies it.
  detail::WalkBudget sampleWalks;

  // matrix := place.GetMatrixInto(); index 0; central by the rule above.
  MbDetachMatrix(const MbPlacement3D& place, double distance);
  // The matrix copied; central and index as given.
  MbDetachMatrix(const MbMatrix3D& matrix, bool central, double distance, uint32_t index);
  MbDetachMatrix(const MbDetachMatrix&) = delete;
  MbDetachMatrix& operator=(const MbDetachMatrix&) = delete;

  // Lengths strictly between Math3D::lengthEpsilon and Math3D::lengthMax give a central projection.
  static bool IsCentral(double distance);
};
