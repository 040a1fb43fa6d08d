#pragma once
// MbLump: one solid placed for drawing, as the viewer collects it and the hidden-line functions take
// it (in SArray<MbLump>, read by count and index). The hidden-line code reads the component (copied
// into its results as the owner tag, never dereferenced), the solid and the placement matrix; the
// precision and the box are the viewer's. The component is the viewer's interface, only declared
// here, so that this library includes nothing of the viewer and the viewer passes its lumps as they
// are.

#include <type_traits>

#include "vw3curve/base/cube.h"
#include "vw3curve/base/matrix3d.h"

class IfComponent;
class MbSolid;

struct MbLump {
  IfComponent* component; // the component that placed the solid (no reference held)
  MbSolid* solid;         // no reference held: its part holds it
  MbMatrix3D placement;   // from the solid's coordinates into the model's
  double precision;       // the part's draw precision (1.7 for a component that is no part)
  MbCube box;             // the solid's box in its own coordinates

  // No component, no solid, the unit placement, precision 1.7, an empty box.
  MbLump() : component(nullptr), solid(nullptr), precision(1.7) {}
  MbLump(IfComponent* c, MbSolid* s, const MbMatrix3D& m, double p, const MbCube& b)
      : component(c), solid(s), placement(m), precision(p), box(b) {}
};

static_assert(std::is_trivially_copyable<MbLump>::value, "lumps are kept in value arrays");
