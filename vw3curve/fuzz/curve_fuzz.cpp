// Reads any bytes as a document of 2D curves and as a run of value records, and uses everything
// read as a host would (testkit/stream_use.h). Nothing may crash, hang, leak or blow up the memory;
// what the reader hands out a writer must write again, that stream must read back cleanly, every
// top-level curve must come back with the same points, and every value record with the same bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "testkit/stream_use.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::StreamUse use = testkit::UseStream(data, size);
  if (!use.written) std::abort();    // the writer refused what the reader handed out
  if (!use.readBack) std::abort();   // our own output does not read back cleanly
  if (!use.samePoints) std::abort(); // the copy has other points than what was read
  if (!testkit::UseValueRecords(data, size)) std::abort();
  return 0;
}
