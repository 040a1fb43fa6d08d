#pragma once
// TopologicalItem: the root of every object of the boundary representation, which adds a use count
// to the stream base; TopologicItem: what the named items (vertices, curve edges, faces) share, a
// topological name, a changed flag and a label.
//
// Ownership: a holder that keeps a pointer to an item raises its use count by adding 1 to it (there
// is no function for it) and gives it back with Release, which deletes the item when the count
// falls to 0 or below. A new item, and one the stream has just made, has count 0. Counts are plain
// integers: an item must not be shared between threads.
//
// Type codes (IsA): vertex 0, curve edge 1, oriented edge 2, loop 3, face 4, face shell 5.

#include <cstdint>

#include "platform/vw3doc/tape.h"
#include "vw3topo/topology/name.h"

class TopologicalItem : public TapeBase {
public:
  int32_t useCount;

  // Use count 0.
  TopologicalItem() : TapeBase(), useCount(0) {}
  explicit TopologicalItem(TapeInit) : TapeBase(), useCount(0) {}
  TopologicalItem(const TopologicalItem&) = delete;
  TopologicalItem& operator=(const TopologicalItem&) = delete;
  ~TopologicalItem() override;

  virtual int IsA() const = 0;

  // Lowers the use count by one and deletes the item when the new count is 0 or below (so an item
  // nobody counted goes at once, answering -1). Returns the new count.
  int Release();
  int32_t GetUseCount() const { return useCount; }

  // The base record is empty; every derived class's Read and Write call these first.
  static void Read(reader& in, TopologicalItem* obj);
  static void Write(writer& out, const TopologicalItem* obj);
};

class TopologicItem : public TopologicalItem {
public:
  // An empty name of the current name version, changed flag set, label 0.
  TopologicItem() : TopologicalItem(), name(), changed(true), label(0) {}
  explicit TopologicItem(TapeInit init) : TopologicalItem(init), name(), changed(true), label(0) {}
  ~TopologicItem() override;

  // The topological name.
  const MbName& GetName() const { return name; }
  MbName& SetName() { return name; }
  // Set when built, after reading and by the items' SetChanged; the shell clears it.
  bool IsChanged() const { return changed; }
  void SetChangedFlag(bool c) { changed = c; }
  // Scratch mark of the walks over a shell and of the label operations; 0 when built and read.
  signed char GetLabel() const { return label; }
  void SetLabel(signed char l) const { label = l; }

  // After the base: use count 0, changed flag set, label 0; then, from document version 0x0580000C
  // on, the name (older documents carry it at the end of the item's own record).
  static void Read(reader& in, TopologicItem* obj);
  // After the base, the name.
  static void Write(writer& out, const TopologicItem* obj);

protected:
  MbName name;
  bool changed;
  mutable signed char label; // the label operations mark items they only look through
};

namespace detail {
// The document versions below which the named items carry their names at the end of their records.
constexpr int32_t nameAtFrontVersion = 0x0580000C;
} // namespace detail
