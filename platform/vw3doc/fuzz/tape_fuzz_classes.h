// Persistent classes of the object stream's fuzz target and of its seed writer: together they use
// every kind of record content (each primitive width, both string kinds, a checked count,
// object pointers and an embedded object).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"

// A record of primitives and strings.
class FuzzLeaf : public TapeBase {
public:
  FuzzLeaf() = default;
  explicit FuzzLeaf(TapeInit) {}
  static void Read(reader& r, FuzzLeaf* p);
  static void Write(writer& w, const FuzzLeaf* p);

  bool flag = false;
  int16_t small = 0;
  int32_t value = 0;
  float single = 0;
  double real = 0;
  std::string name;
  std::u16string text;
};

// Counted values, then counted object pointers (not owned: whoever reads a node gives its kids
// back to the reader), then an embedded leaf.
class FuzzNode : public TapeBase {
public:
  FuzzNode() = default;
  explicit FuzzNode(TapeInit) {}
  static void Read(reader& r, FuzzNode* p);
  static void Write(writer& w, const FuzzNode* p);

  std::vector<double> data;
  std::vector<TapeBase*> kids;
  FuzzLeaf inner;
};
