/*
 * Streams id lists in two forms and places a copy index among a name's ids. The small form has a
 * one-byte count and fills slots made beforehand; the general form has a four-byte count and
 * appends ids as they arrive. Both readers keep the ids that came before a failure.
 */
#include "vw3topo/topology/id_arr.h"

#include "vw3topo/topology/detail/general_ids.h"

namespace {
// Position of the newest copy index in a name's ids.
constexpr unsigned kCopyIndexPosition = 3;
} // namespace

MbIdArr::~MbIdArr() = default;

bool MbIdArr::SetCopyIndex(unsigned int index) {
  if (Count() < kCopyIndexPosition) {
    // Growing fills the new slots with zeros, so 5 alone becomes 5, 0, 0, index.
    SetCount(kCopyIndexPosition + 1);
    (*this)[kCopyIndexPosition] = index;
    return true;
  }
  return InsertInd(kCopyIndexPosition, index);
}

MbVerIdArr::~MbVerIdArr() = default;

MbIdArrBuff_2 MbIdArrBuff_2::buffer_;

MbIdArrBuff_2::MbIdArrBuff_2() { SetCount(2); }

MbIdArrBuff_2::~MbIdArrBuff_2() = default;

reader& operator>>(reader& in, LiSArray<unsigned int>& list) {
  list.Flush();
  if (!in.Good()) return in;
  unsigned char count = 0;
  in >> count;
  if (!in.Good()) return in;
  if (count > LiSArray<unsigned int>::maxCount) {
    // One byte holds a count the list cannot: the record is damaged.
    in.SetError(tapeBadObject);
    return in;
  }
  list.SetCount(count);
  unsigned got = 0;
  while (got < count) {
    uint32_t id = 0;
    in >> id;
    if (!in.Good()) break;
    list[got++] = id;
  }
  // Drops the zero slots that got no id: when the stream fails at the fourth of five ids, three
  // remain.
  list.SetCount(got);
  return in;
}

writer& operator<<(writer& out, const LiSArray<unsigned int>& list) {
  out << static_cast<unsigned char>(list.Count());
  for (unsigned int id : list) {
    if (!out.Good()) break;
    out << static_cast<uint32_t>(id);
  }
  return out;
}

reader& operator>>(reader& in, SArray<unsigned int>& list) {
  list.Flush();
  detail::ReadGeneralIds(
      in, [&](unsigned n) { list.Reserve(n); },
      [&](uint32_t id) {
        list.Add(id);
        return true;
      });
  return in;
}

writer& operator<<(writer& out, const SArray<unsigned int>& list) {
  out << static_cast<uint32_t>(list.Count());
  for (unsigned int id : list) {
    if (!out.Good()) break;
    out << static_cast<uint32_t>(id);
  }
  return out;
}
