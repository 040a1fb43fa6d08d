// Occlusion of view points: placeholder answers until the depth-ordered search lands.
#include "vw3topo/hidden/occlusion.h"

bool IsPointVisible(const MbDetachBody&, const MbCartPoint3D&, const MbCartPoint&, const MbCartPoint&,
                    const MbDetachSurface*, const MbDetachSurface*) {
  return true;
}

bool IsPointUncovered(const MbDetachBody&, const MbCartPoint3D&) { return true; }
