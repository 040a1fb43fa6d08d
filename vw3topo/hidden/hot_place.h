#pragma once
// MbHotPlace: a view-space box around a front-facing node of a face's sample net. The box is six
// doubles (x minimum, x maximum, y minimum, y maximum, z minimum, z maximum; empty as
// (1e300, -1e300) per range); the node is the face's (not owned). Nothing to release.

#include "vw3topo/topology/net_data.h"

class MbHotPlace {
public:
  double box[6] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
  MbNetData* node = nullptr;

  MbHotPlace() = default;
  explicit MbHotPlace(MbNetData* n) : node(n) {}
};
