// One node of a curve of intersection between two surfaces: the space point, its parameters on
// both surfaces, the tangent and the curve parameter.
#pragma once

#include <type_traits>

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

// A plain value, copied byte for byte (the node arrays hold it). The tangent is the derivative of
// the point by the curve parameter: scaling the parameter scales it inversely. For a limit of a
// blended edge the parameter is the spine parameter of the limit.
struct MbHeptaVector {
  MbCartPoint3D point;
  double firstU = 0.0;
  double firstV = 0.0;
  double secondU = 0.0;
  double secondV = 0.0;
  MbVector3D tangent;
  double parameter = 0.0;
};

// The node of the guided intersection curve: the same layout under its own name.
using PsHeptaVector = MbHeptaVector;

static_assert(std::is_trivially_copyable<MbHeptaVector>::value, "nodes are copied byte for byte");
