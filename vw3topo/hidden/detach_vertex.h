#pragma once
// MbDetachVertex: a vertex of the hidden-line working model: a topological vertex of a solid (kind
// 0, key the solid's index) or a crossing made by the calculation (kind 1 and the further kinds 2 to
// 5 the crossing and splitting code sets, key a running number), with or without a topological
// vertex. The vertex, when there is one, is held by its use count.

#include <cstdint>

#include "vw3topo/topology/vertex.h"

class MbDetachVertex {
public:
  uint32_t key;
  int32_t kind;
  MbVertex* vertex; // counted; may be null

  // The vertex's use count is raised when there is one.
  MbDetachVertex(MbVertex* v, uint32_t k, int32_t kd);
  MbDetachVertex(const MbDetachVertex&) = delete;
  MbDetachVertex& operator=(const MbDetachVertex&) = delete;
  // Releases the vertex.
  ~MbDetachVertex();
};
