/*
 * Lifetime and streaming of counted items; each Read and Write here runs its base's part first.
 */
#include "vw3topo/topology/topological_item.h"

TopologicalItem::~TopologicalItem() = default;

int TopologicalItem::Release() {
  const int count = --useCount;
  // The count is kept in a local because no member may be touched after the delete.
  if (count <= 0) delete this;
  return count;
}

void TopologicalItem::Read(reader&, TopologicalItem*) {}

void TopologicalItem::Write(writer&, const TopologicalItem*) {}

TopologicItem::~TopologicItem() = default;

void TopologicItem::Read(reader& in, TopologicItem* obj) {
  TopologicalItem::Read(in, obj);
  obj->useCount = 0;
  obj->changed = true;
  obj->label = 0;
  if (in.Version() >= detail::nameAtFrontVersion) in >> obj->name;
}

void TopologicItem::Write(writer& out, const TopologicItem* obj) {
  TopologicalItem::Write(out, obj);
  out << obj->name;
}
