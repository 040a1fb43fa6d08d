#pragma once
// MbHotPlace: a view-space box around a front-facing node of a face's sample net. The box is six
// doubles (x minimum, x maximum, y minimum, y maximum, z minimum, z maximum; empty as
// (1e300, -1e300) per range); the node is the face's (not owned). Nothing to release.

#include "vw3curve/base/cart_point3d.h"
#include "vw3topo/topology/net_data.h"

class MbHotPlace {
public:
  double box[6] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
  MbNetData* node = nullptr;

  MbHotPlace() = default;
  explicit MbHotPlace(MbNetData* n) : node(n) {}

  // Every range that the point leaves is widened to the coordinate plus (maximum) or minus
  // (minimum) margin.
  void AddPoint(const MbCartPoint3D& p, double margin) {
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      if (c[k] > box[2 * k + 1]) box[2 * k + 1] = c[k] + margin;
      if (c[k] < box[2 * k]) box[2 * k] = c[k] - margin;
    }
  }
};
