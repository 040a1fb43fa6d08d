/*
 * Keeps the process-wide gate in an atomic; each check loads it once, so its null test and call
 * use one pointer.
 */
#include "platform/vw3doc/file_reading.h"

#include <atomic>

namespace vw3doc {

namespace {
std::atomic<FileReadGate> installed{nullptr};
} // namespace

FileReadGate SetFileReadGate(FileReadGate gate) { return installed.exchange(gate); }

bool MayReadFile(const char* path) {
  const FileReadGate gate = installed.load();
  return path != nullptr && (gate == nullptr || gate(path));
}

} // namespace vw3doc
