#pragma once
// The reading of a general id list (count as uint32, then each id as uint32), shared by the lists
// that keep the ids in an SArray and by the old names, which append them to their small lists.

#include <cstdint>

#include "platform/vw3doc/tape.h"

namespace detail {

// Ids of a general list reserved before the first id is read: a stored count may be larger than
// the list proves to be, and the storage grows as the ids arrive.
constexpr unsigned idReserveBound = 1024;

// Reads the count and checks it against the bytes left (4 bytes an id; a larger count fails with
// tapeBadCount, see reader::CheckCount); then calls reserve(min(count, idReserveBound)) and reads
// the ids one by one, handing each to add (which returns false to stop), while the stream has not
// failed. An id whose read failed is not handed on. Nothing is read when the stream has failed
// before. Returns the count read (0 on failure).
template <class Reserve, class Add>
uint32_t ReadGeneralIds(reader& in, Reserve reserve, Add add) {
  if (!in.Good()) return 0;
  uint32_t count = 0;
  in >> count;
  if (!in.Good() || !in.CheckCount(count, sizeof(uint32_t))) return 0;
  reserve(count < idReserveBound ? count : idReserveBound);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    in >> id;
    if (!in.Good() || !add(id)) break;
  }
  return count;
}

} // namespace detail
