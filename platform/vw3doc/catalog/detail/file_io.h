// File helpers of the catalog: checksums, positioned reads and files replaced whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace detail {

// CRC-32 (the reflected IEEE polynomial 0xEDB88320, as zlib and PNG compute it) of n bytes,
// continuing from `crc` (0 to start).
uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);

// Reads exactly n bytes at `offset`; false on an error or a short file.
bool ReadAt(int fd, uint64_t offset, void* data, size_t n);

// The path with symbolic links resolved when it names an existing file, else the path itself: the
// file to replace is the one the link points to, in its own directory.
std::string ResolvedPath(const std::string& path);

// True when a new file may be put in place of `target`: its directory is writable and the file,
// when it exists, is a writable regular file.
bool CanReplace(const std::string& target);

// A new file written beside `target` (a temporary name in the same directory) and put in its place
// by Commit, after its bytes reached the disk: until then `target` is untouched. The new file
// keeps the permission bits of the file it replaces (a new one gets 0666 less the umask). A file
// not committed is removed.
class ReplacingFile {
public:
  explicit ReplacingFile(const std::string& target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Appends bytes; false once anything failed.
  bool Write(const void* data, size_t n);
  // Appends n bytes read from `fd` at `offset`.
  bool CopyFrom(int fd, uint64_t offset, uint64_t n);
  // Flushes, syncs, renames over the target and syncs the directory; false when any step failed
  // (the target then is as it was).
  bool Commit();

private:
  bool Drain();

  std::string target_;
  std::string temp_;
  int fd_;
  bool ok_;
  std::vector<uint8_t> buf_;
  size_t used_;
};

} // namespace detail
