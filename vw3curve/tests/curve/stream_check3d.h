#pragma once
// Stream helpers of the 3D curve tests: round trips through one stream, and a persistent object
// that is no curve, for the slots of damaged records.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/vw3doc/tape.h"

namespace stream3d_test {

// Writes the objects as object pointers into one stream (shared objects once) and reads them back
// in order; the objects read belong to the caller. The reader's error word goes to *error.
std::vector<TapeBase*> RoundTrip(std::initializer_list<const TapeBase*> objects, uint32_t* error = nullptr);

// Reads the first object of the bytes; the reader's error word goes to error. The object belongs
// to the caller.
TapeBase* ReadFirst(const std::vector<uint8_t>& bytes, uint32_t& error);

// A persistent object that is not a curve; counts its live objects.
class StrayObject : public TapeBase {
public:
  StrayObject() { ++live; }
  explicit StrayObject(TapeInit) { ++live; }
  StrayObject(const StrayObject&) = delete;
  ~StrayObject() override { --live; }
  static void Read(reader& in, StrayObject* obj) { in >> obj->value; }
  static void Write(writer& out, const StrayObject* obj) { out << obj->value; }
  int32_t value = 0;
  static int live;
};

} // namespace stream3d_test
