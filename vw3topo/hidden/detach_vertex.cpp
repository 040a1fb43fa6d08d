/*
 * Holds a topological vertex, when given one, by its use count.
 */
#include "vw3topo/hidden/detach_vertex.h"

MbDetachVertex::MbDetachVertex(MbVertex* v, uint32_t k, int32_t kd) : key(k), kind(kd), vertex(v) {
  if (vertex != nullptr) ++vertex->useCount;
}

MbDetachVertex::~MbDetachVertex() {
  if (vertex != nullptr) vertex->Release();
}
