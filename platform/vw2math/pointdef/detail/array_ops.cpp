/*
 * Refills an array of doubles from a stream; a zero or negative count leaves it empty unchecked.
 */
#include "platform/vw2math/pointdef/detail/array_ops.h"

#include "platform/vw3doc/tape.h"

namespace detail {

void ArRead(reader& in, SArray<double>& a, int64_t count) {
  a.Flush();
  if (count <= 0 || !in.CheckCount(uint64_t(count), 8)) return;
  for (int64_t i = 0; i < count; ++i) {
    double v = 0.0;
    in >> v;
    a.Add(v);
  }
}

} // namespace detail
