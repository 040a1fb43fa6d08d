/*
 * Computes table-driven CRC-32 checksums, reads exact byte ranges, and replaces a file through a
 * temporary sibling. A ReplacingFile gathers bytes from Write and CopyFrom in one buffer, Drain
 * empties that buffer into the temporary file, and Commit drains, syncs, closes and renames. The
 * ok_ flag is sticky: after one failure later writes store nothing and Commit refuses.
 */
#include "platform/vw3doc/catalog/detail/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace detail {

namespace {

// Eight tables, so that the checksum takes eight bytes per step.
struct CrcTables {
  std::array<std::array<uint32_t, 256>, 8> t{};
  constexpr CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Eight shifts, one per bit of the index: 0x80 shifts down to 1 in seven, and the eighth
      // gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    // t[s][i] is the effect of byte i followed by s zero bytes, so each table is derived from the
    // one before it.
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};
constexpr CrcTables kCrc;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // "x" gives ".", "/x" gives "/" and "/a/x" gives "/a".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

} // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // This undoes the final complement of an earlier call, so the checksum of one block passed as
  // crc continues into the next; n of 0 returns crc unchanged.
  uint32_t c = ~crc;
  const auto& t = kCrc.t;
  while (n >= 8) {
    // Shifts assemble the word, so neither host byte order nor alignment matters. The first byte
    // has seven after it and uses t[7]; the last uses t[0].
    uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
        t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

bool ReadAt(int fd, uint64_t offset, void* data, size_t n) {
  uint8_t* out = static_cast<uint8_t*>(data);
  while (n > 0) {
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended early. Bytes already read stay in the caller's buffer.
    if (got <= 0) return false;
    out += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

std::string ResolvedPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

bool CanReplace(const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    // A rename needs write permission on the directory only, so the file's own permission must be
    // tested here.
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  return ::access(DirectoryOf(target).c_str(), W_OK | X_OK) == 0;
}

ReplacingFile::ReplacingFile(const std::string& target) : target_(target), fd_(-1), ok_(false), used_(0) {
  std::string dir = DirectoryOf(target);
  size_t slash = target.find_last_of('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    // The counter rises on each attempt, so a name that exists (EEXIST) is followed by a fresh
    // one.
    temp_ = dir + "/." + base + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) return;
  ok_ = true;
  struct stat st;
  // The umask may have trimmed the mode given to open, hence fchmod. If it fails the file stays
  // open but ok_ blocks Commit.
  if (::stat(target.c_str(), &st) == 0 && ::fchmod(fd_, st.st_mode & 07777) != 0) ok_ = false;
  buf_.resize(size_t(1) << 20);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

bool ReplacingFile::Drain() {
  size_t done = 0;
  while (ok_ && done < used_) {
    // write may take only part of the bytes; done marks where the next call resumes.
    ssize_t put = ::write(fd_, buf_.data() + done, used_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      ok_ = false;
    else
      done += static_cast<size_t>(put);
  }
  used_ = 0;
  return ok_;
}

bool ReplacingFile::Write(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (ok_ && n > 0) {
    if (used_ == buf_.size() && !Drain()) break;
    size_t step = std::min(n, buf_.size() - used_);
    std::memcpy(buf_.data() + used_, p, step);
    used_ += step;
    p += step;
    n -= step;
  }
  return ok_;
}

bool ReplacingFile::CopyFrom(int fd, uint64_t offset, uint64_t n) {
  while (ok_ && n > 0) {
    if (used_ == buf_.size() && !Drain()) break;
    // The minimum is taken in 64 bits, before narrowing, so a large n cannot be cut short.
    size_t step = static_cast<size_t>(std::min<uint64_t>(n, buf_.size() - used_));
    if (!ReadAt(fd, offset, buf_.data() + used_, step)) {
      ok_ = false;
      break;
    }
    used_ += step;
    offset += step;
    n -= step;
  }
  return ok_;
}

bool ReplacingFile::Commit() {
  // On this return fd_ stays open, if it was, and the destructor removes the temporary file.
  if (fd_ < 0 || !Drain()) return false;
  // The sync must precede the rename, or a crash could leave the target's name on incomplete data.
  bool ok = ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  // From here the destructor does nothing, so a failure below must unlink the temporary file
  // itself.
  fd_ = -1;
  if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    return false;
  }
  // The rename itself reaches the disk with the directory.
  int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

} // namespace detail
