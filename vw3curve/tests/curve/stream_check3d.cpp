/*
 * Passes objects through an in-memory writer and reader, handing back what was read together with
 * the reader's error word.
 */
#include "vw3curve/tests/curve/stream_check3d.h"

namespace stream3d_test {

int StrayObject::live = 0;

std::vector<TapeBase*> RoundTrip(std::initializer_list<const TapeBase*> objects, uint32_t* error) {
  writer w;
  for (const TapeBase* o : objects) w.writeObjectPointer(o);
  reader r(w.Bytes().data(), w.Bytes().size());
  std::vector<TapeBase*> back;
  // One read per pointer written, so back[i] answers the i-th object given.
  for (size_t i = 0; i < objects.size(); ++i) back.push_back(r.readObjectPointer());
  if (error != nullptr) *error = r.ErrorWord();
  return back;
}

TapeBase* ReadFirst(const std::vector<uint8_t>& bytes, uint32_t& error) {
  reader r(bytes.data(), bytes.size());
  TapeBase* got = r.readObjectPointer();
  // Taken only after the read, which may set it.
  error = r.ErrorWord();
  return got;
}

} // namespace stream3d_test

TAPE_REGISTER_NAMED(stream3d_test::StrayObject, "Stray3DObject", Stray3DObject);
