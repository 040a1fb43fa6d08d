// MbLump: one placed solid, as a view and the hidden-line functions take it.
#pragma once

#include <type_traits>

#include "vw3curve/base/cube.h"
#include "vw3curve/base/matrix3d.h"

class IfComponent;
class MbSolid;

struct MbLump {
  IfComponent* component; // the component the solid belongs to (no reference held)
  MbSolid* solid;         // no reference held: its part holds it
  MbMatrix3D placement;   // from the solid's coordinates into the top component's
  double precision;       // the part's draw precision (1.7 for a component that is no part)
  MbCube box;             // the solid's box in its own coordinates

  MbLump() : component(nullptr), solid(nullptr), precision(1.7) {}
  MbLump(IfComponent* c, MbSolid* s, const MbMatrix3D& m, double p, const MbCube& b)
      : component(c), solid(s), placement(m), precision(p), box(b) {}
};

static_assert(std::is_trivially_copyable<MbLump>::value, "lumps are kept in value arrays");
