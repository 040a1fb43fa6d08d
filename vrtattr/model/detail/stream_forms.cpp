/*
 * Turns integers, doubles and string arrays into their stream forms and back. The readers report
 * damage through the stream's error state, not a return value, so a caller has to check the reader
 * afterwards.
 */
#include "vrtattr/model/detail/stream_forms.h"

#include <cmath>
#include <limits>

namespace detail {

int16_t Int16Form(int32_t value) {
  // Clamping comes before the cast: 40000 gives 32767, where a bare cast would wrap it to -25536.
  if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(value);
}

void ReadFinite(reader& in, double& value) {
  double read = 0.0;
  in >> read;
  if (std::isfinite(read))
    value = read;
  else
    in.SetError(tapeBadObject);
}

void WriteStringArray(writer& out, const PArray<std::string>& array) {
  out << static_cast<unsigned char>(array.Owns() ? 1 : 0) << static_cast<uint32_t>(array.Count());
  for (unsigned i = 0; i < array.Count() && out.Good(); ++i) out << array[i];
}

void WriteStringArray(writer& out, const PArray<std::string>* array) {
  if (array != nullptr) {
    WriteStringArray(out, *array);
    return;
  }
  // An absent array reads back as an empty one, since the stream keeps no difference between them.
  out << static_cast<unsigned char>(1) << static_cast<uint32_t>(0);
}

void ReadStringArray(reader& in, PArray<std::string>& array) {
  array.Flush(defDelete);
  array.SetOwns(true);
  // Checked after the flush, so a stream that has already failed leaves an empty array.
  if (!in.Good()) return;
  unsigned char owns = 0;
  uint32_t count = 0;
  in >> owns >> count;
  // Each string takes at least its four-byte length.
  if (!in.Good() || count == 0 || !in.CheckCount(count, sizeof(uint32_t))) return;
  array.SetMaxCount(count, true);
  while (array.Count() < count && in.Good()) {
    std::string text;
    in >> text;
    if (!in.Good()) break;
    array.Add(new std::string(std::move(text)));
  }
}

} // namespace detail
