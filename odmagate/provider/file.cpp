/*
 * Keeps one logical position and size for an open file and serves reads and writes by copying
 * through a mapped window that Remap slides to wherever position_ lies. Open checks the name and
 * the file kind, fills the members and maps the first view; CopyThroughView and ReadLine then ask
 * ViewAtPosition for a view before each piece. When SetSize cannot map again, mapped_ goes false
 * and TransferBySystem works at the same position_. In write mode the mapped file is longer on
 * disk than size_, so Close has to run to cut it back.
 */
#include "odmagate/provider/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "odmagate/provider/detail/path_text.h"
#include "odmagate/provider/file_error.h"

namespace {

// The whole name must match: Open passes the stem, so COM1.txt is refused while COM5 and COM10
// pass.
bool IsReservedDeviceName(std::string_view baseName) {
  static const char* const names[] = {"PRN",  "AUX",  "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",
                                      "LPT7", "LPT8", "LPT9", "COM1", "COM2", "COM3", "COM4"};
  for (const char* name : names)
    if (detail::EqualIgnoringCase(baseName, name)) return true;
  return false;
}

// errno must still be that of the failed call. The code is only returned, not stored in
// lastFileError; the public methods report it once they are done.
int32_t ErrnoCode() { return FileErrorCode(errno); }

// The module code of a failed mmap: a view that cannot be made is a device fault, unless memory ran
// out.
int32_t MapErrorCode() { return errno == ENOMEM ? fileNoMemory : fileDeviceError; }

} // namespace

uint32_t XFile::ViewSize() {
  // Set once and then constant, as Remap and Unmap must agree on the size of the region. Should
  // sysconf fail with -1, the 64 KiB granularity is used.
  static const uint32_t size = [] {
    const long page = sysconf(_SC_PAGESIZE);
    const uint32_t granularity = page > 65536 ? static_cast<uint32_t>(page) : 65536u;
    return 2 * granularity;
  }();
  return size;
}

XFile::XFile()
    : fd_(-1), flags_(0), position_(0), size_(0), fileLength_(0), mapped_(false), region_(nullptr),
      view_(nullptr), viewOffset_(0), viewLength_(0), device_(0), inode_(0) {}

XFile::~XFile() { Close(); }

int32_t XFile::Open(const char* name, uint32_t flags) {
  // The outcome of closing the former file is not returned; lastFileError ends up with the code of
  // this Open.
  Close();
  if (!name) return detail::Report(fileInvalid);
  const std::string trimmed(detail::TrimBlanks(name));
  const std::string_view fileName = detail::FileNamePart(trimmed);
  if (fileName.empty() || fileName == "." || fileName == ".." ||
      IsReservedDeviceName(detail::StemPart(fileName)))
    return detail::Report(fileInvalid);

  const bool write = (flags & readWrite) != 0;
  // Flags 0x20001, for example, give write mode and disposition 2, createAlways; flags 0x1 alone
  // give 0, which becomes openAlways.
  uint32_t disposition = (flags & dispositionMask) >> 16;
  if (disposition == 0) disposition = write ? openAlways : openExisting;
  int openFlags = 0;
  switch (disposition) {
  case createNew:
    openFlags = O_CREAT | O_EXCL;
    break;
  case createAlways:
    openFlags = O_CREAT | O_TRUNC;
    break;
  case openExisting:
    break;
  case openAlways:
    openFlags = O_CREAT;
    break;
  case truncateExisting:
    openFlags = O_TRUNC;
    break;
  default:
    return detail::Report(fileInvalid);
  }
  // POSIX leaves truncation through a read-only descriptor unspecified, so this is refused before
  // open can touch the file.
  if (!write && (openFlags & O_TRUNC)) return detail::Report(fileInvalid);
  // Non-blocking only while opening, so that a pipe's name cannot hang the caller; the file kind is
  // checked before anything else is done with it.
  openFlags |= (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const mode_t mode = write && (flags & temporary) ? 0600 : 0666;
  const int fd = ::open(trimmed.c_str(), openFlags, mode);
  if (fd < 0) return detail::ReportErrno();
  struct stat st;
  int32_t code = fileOk;
  // The checks use the descriptor rather than the name, so they describe the very file that was
  // opened even if the name has since moved to another.
  if (fstat(fd, &st) != 0)
    code = ErrnoCode();
  else if (S_ISDIR(st.st_mode))
    code = fileAccessDenied;
  else if (!S_ISREG(st.st_mode))
    code = fileInvalid;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    code = ErrnoCode();
  // The descriptor is closed directly because fd_ is not set yet and Close would take the object
  // for one that is not open.
  if (code != fileOk) {
    ::close(fd);
    return detail::Report(code);
  }

  // Everything is filled in before Remap, which reads fd_, flags_, position_ and the sizes, and so
  // that Close can undo a failed mapping, including any lengthening of the file.
  fd_ = fd;
  flags_ = flags;
  name_ = trimmed;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  size_ = static_cast<uint64_t>(st.st_size);
  fileLength_ = size_;
  position_ = 0;
  mapped_ = true;
  if (!write) {
    if (size_ == 0)
      code = fileDeviceError; // an empty file has nothing to map
    else
      posix_fadvise(fd_, 0, 0, (flags & randomAccess) ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
  }
  if (code == fileOk) code = Remap();
  if (code != fileOk) {
    Close();
    return detail::Report(code);
  }
  return detail::Report(fileOk);
}

int32_t XFile::Size(uint64_t* size) {
  if (!size) return detail::Report(fileNoMemory);
  if (!IsOpen()) return detail::Report(fileInvalid);
  *size = size_;
  return detail::Report(fileOk);
}

int32_t XFile::Seek(int64_t offset, int32_t origin, uint64_t* position) {
  if (!IsOpen()) return detail::Report(fileInvalid);
  uint64_t base = 0;
  switch (origin) {
  case 0:
    break;
  case 1:
    base = position_;
    break;
  case 2:
    base = size_;
    break;
  default:
    return detail::Report(fileBadPosition);
  }
  uint64_t target = 0;
  if (offset < 0) {
    // Negating in unsigned arithmetic gives the distance for INT64_MIN too, where a signed
    // negation would overflow. From base 3 an offset of -5 gives back = 5 and the target 0.
    const uint64_t back = 0 - static_cast<uint64_t>(offset);
    target = back >= base ? 0 : base - back;
  } else {
    // Subtracting on this side keeps the sum from wrapping and the target within a signed 64-bit
    // file offset.
    if (static_cast<uint64_t>(offset) > static_cast<uint64_t>(INT64_MAX) - base)
      return detail::Report(fileBadPosition);
    target = base + static_cast<uint64_t>(offset);
  }
  // With size 100 and position 90, an offset of 20 from origin 1 gives 110: refused in read mode,
  // accepted in write mode, where a later write raises the size.
  if (target > size_ && (!IsWriteMode() || origin == 0)) return detail::Report(fileBadPosition);
  position_ = target;
  if (position) *position = target;
  return detail::Report(fileOk);
}

int32_t XFile::Read(void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  if (!IsOpen() || (!buffer && count > 0)) return detail::Report(fileInvalid);
  // In write mode the position may lie past the size; the test gives 0 then instead of a wrapped
  // difference.
  const uint64_t left = size_ > position_ ? size_ - position_ : 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, left));
  uint32_t copied = 0;
  int32_t code = fileOk;
  // The count is already cut to the logical size, so a read at the end copies nothing and gives 0
  // without asking for a view, and the spare bytes that write mode keeps behind the end are not
  // handed out.
  if (mapped_) {
    code = CopyThroughView(static_cast<char*>(buffer), n, false, copied);
  } else {
    TransferBySystem(static_cast<char*>(buffer), n, false, copied);
    if (copied < count) code = fileEnd;
  }
  if (done) *done = copied;
  return detail::Report(code);
}

int32_t XFile::Write(const void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  if (!IsOpen() || (!buffer && count > 0)) return detail::Report(fileInvalid);
  if (!IsWriteMode()) return detail::Report(fileAccessDenied);
  // The transfers copy in either direction; this one only reads the caller's bytes.
  char* data = const_cast<char*>(static_cast<const char*>(buffer));
  uint32_t copied = 0;
  int32_t code = fileOk;
  if (mapped_) {
    code = CopyThroughView(data, count, true, copied);
  } else {
    TransferBySystem(data, count, true, copied);
    // A write past the end has lengthened the file itself; Close compares this length with size_
    // to decide whether to cut.
    fileLength_ = std::max(fileLength_, position_);
    if (copied < count) code = fileDeviceError;
  }
  // Done after a failed transfer as well: position_ has moved past the bytes that were copied, and
  // without this Close would cut them off.
  size_ = std::max(size_, position_);
  if (done) *done = copied;
  return detail::Report(code);
}

int32_t XFile::Close() {
  if (!IsOpen()) return fileOk;
  int32_t code = fileOk;
  // The view goes first, since touching mapped pages beyond the end of a shortened file faults.
  // Bytes written through the shared mapping stay in the file after unmapping.
  Unmap();
  if (IsWriteMode()) {
    // A 10-byte file opened for writing with a view of 131072 bytes was lengthened to 131082 and
    // is cut back to 10 here. This comes before fdatasync so that the final length is synchronized
    // too.
    if (fileLength_ != size_ && ftruncate(fd_, static_cast<off_t>(size_)) != 0) code = ErrnoCode();
    if (flags_ & temporary) {
      struct stat st;
      if (stat(name_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_ &&
          unlink(name_.c_str()) != 0 && code == fileOk)
        code = ErrnoCode();
    } else if (fdatasync(fd_) != 0 && code == fileOk) { // the write-through the mode promises
      code = ErrnoCode();
    }
  }
  // The descriptor is given up whatever failed before, and a later failure does not replace the
  // first code.
  if (::close(fd_) != 0 && code == fileOk) code = ErrnoCode();
  fd_ = -1;
  flags_ = 0;
  position_ = size_ = fileLength_ = 0;
  mapped_ = false;
  name_.clear();
  device_ = 0;
  inode_ = 0;
  return code == fileOk ? fileOk : detail::Report(code);
}

int32_t XFile::ReadByte(uint8_t& value) { return ReadExactly(&value, 1); }

int32_t XFile::ReadWord(uint16_t& value) { return ReadExactly(&value, 2); }

int32_t XFile::ReadDword(uint32_t& value) { return ReadExactly(&value, 4); }

int32_t XFile::ReadQword(uint64_t& value) { return ReadExactly(&value, 8); }

int32_t XFile::WriteByte(uint8_t value) { return WriteExactly(&value, 1, fileDiskFull); }

int32_t XFile::WriteWord(uint16_t value) { return WriteExactly(&value, 2, fileEnd); }

int32_t XFile::WriteDword(uint32_t value) { return WriteExactly(&value, 4, fileEnd); }

int32_t XFile::WriteQword(uint64_t value) { return WriteExactly(&value, 8, fileEnd); }

// Gathers the line in pieces, each ending at a line feed, the edge of the view or block, the end
// of the file or the end of the buffer. With "ab\ncd" and size 3, the first call gives "ab" and
// the next one the line feed alone. With size 1 only the NUL fits: the call succeeds with count 0
// and the position does not move.
int32_t XFile::ReadLine(char* buffer, uint32_t size, uint32_t* count) {
  if (count) *count = 0;
  if (!IsOpen() || !buffer || size == 0) return detail::Report(fileInvalid);
  buffer[0] = '\0';
  if (position_ >= size_) return detail::Report(fileEnd);
  uint32_t stored = 0;
  int32_t code = fileOk;
  bool ended = false;
  while (!ended && stored + 1 < size && position_ < size_) {
    // The limit by size_ matters in write mode, where the view also covers bytes beyond the
    // logical end.
    const uint64_t room = std::min<uint64_t>(size - 1 - stored, size_ - position_);
    const char* from = nullptr;
    uint64_t avail = 0;
    char block[512];
    if (mapped_) {
      code = ViewAtPosition();
      // Leaving the loop rather than returning keeps the pieces already stored: they are still
      // ended with a NUL and counted.
      if (code != fileOk) break;
      from = view_ + (position_ - viewOffset_);
      avail = std::min(room, viewOffset_ + viewLength_ - position_);
    } else {
      const ssize_t r =
          pread(fd_, block, std::min<uint64_t>(room, sizeof block), static_cast<off_t>(position_));
      if (r < 0 && errno == EINTR) continue;
      // Zero bytes before size_ is reached means that the file has become shorter than this object
      // takes it to be.
      if (r <= 0) {
        code = r < 0 ? ErrnoCode() : fileEnd;
        break;
      }
      from = block;
      avail = static_cast<uint64_t>(r);
    }
    const void* feed = std::memchr(from, '\n', avail);
    const uint64_t take = feed ? static_cast<uint64_t>(static_cast<const char*>(feed) - from) + 1 : avail;
    std::memcpy(buffer + stored, from, take);
    stored += static_cast<uint32_t>(take);
    // Only the bytes taken count, so whatever a block holds after the line feed is read again by
    // the next call.
    position_ += take;
    ended = feed != nullptr;
  }
  buffer[stored] = '\0';
  if (count) *count = stored;
  return detail::Report(code);
}

int32_t XFile::WriteText(const char* text) {
  if (!text) return detail::Report(fileInvalid);
  const size_t n = std::strlen(text);
  if (n > UINT32_MAX) return detail::Report(fileInvalid);
  uint32_t done = 0;
  const int32_t code = Write(text, static_cast<uint32_t>(n), &done);
  if (code != fileOk) return code;
  return detail::Report(done < n ? fileDeviceError : fileOk);
}

int32_t XFile::SetSize(uint64_t size) {
  if (!IsOpen()) return detail::Report(fileInvalid);
  if (!IsWriteMode()) return detail::Report(fileAccessDenied);
  if (size > static_cast<uint64_t>(INT64_MAX)) return detail::Report(fileInvalid);
  // Besides avoiding pages beyond a shortened end, this clears view_, so that Remap cannot return
  // early with the old view. If ftruncate then fails, the next transfer maps a view again.
  Unmap();
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return detail::ReportErrno();
  fileLength_ = size;
  size_ = size;
  position_ = std::min(position_, size);
  // Remap lengthens the file once more: after SetSize(1000) with a view of 131072 bytes the file
  // is 132072 bytes long until Close cuts it to 1000.
  if (mapped_) {
    const int32_t code = Remap();
    if (code != fileOk) {
      mapped_ = false; // the system's reads and writes serve from here on
      return detail::Report(code);
    }
  }
  return detail::Report(fileOk);
}

int32_t XFile::SetTimes(const timespec* /*creation*/, const timespec* access, const timespec* write) {
  if (!IsOpen()) return detail::Report(fileInvalid);
  timespec times[2];
  // UTIME_OMIT leaves that time as it is, so two null pointers succeed and change nothing.
  times[0] = access ? *access : timespec{0, UTIME_OMIT};
  times[1] = write ? *write : timespec{0, UTIME_OMIT};
  if (futimens(fd_, times) != 0) return detail::ReportErrno();
  return detail::Report(fileOk);
}

int32_t XFile::Remap() {
  if (ViewHolds(position_)) return fileOk;
  // Cleared before anything can fail, so that an early return leaves no view that ViewHolds would
  // accept; the region stays reserved for the next try.
  view_ = nullptr;
  const uint64_t view = ViewSize();
  // Rounds down to a multiple of the view, which also meets mmap's demand for a page-aligned
  // offset: position 300000 with a view of 131072 gives 262144.
  const uint64_t offset = position_ / view * view;
  uint64_t length = view;
  int protection = PROT_READ;
  if (IsWriteMode()) {
    // Room for the view and for one view beyond the logical size; the blocks under the view are
    // reserved now, so that a full disk is a result here and never a fault of a write to the view.
    const uint64_t need = std::max(size_, offset) + view;
    if (fileLength_ < need) {
      if (ftruncate(fd_, static_cast<off_t>(need)) != 0) return ErrnoCode();
      fileLength_ = need;
    }
    const int reserved = posix_fallocate(fd_, static_cast<off_t>(offset), static_cast<off_t>(view));
    // posix_fallocate returns its error instead of setting errno. EOPNOTSUPP and EINVAL are taken
    // as a file system that cannot reserve, and the mapping goes on without it.
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) return FileErrorCode(reserved);
    protection |= PROT_WRITE;
  } else {
    // A file cut by someone else under the view would fault on reading: see that it still holds
    // what this file takes it to hold.
    struct stat st;
    if (fstat(fd_, &st) != 0) return ErrnoCode();
    if (static_cast<uint64_t>(st.st_size) < size_) return fileDeviceError;
    // Success without a view: ViewAtPosition turns this into fileDeviceError for callers that need
    // bytes.
    if (offset >= size_) return fileOk; // at the end: nothing to map
    length = std::min(view, size_ - offset);
  }
  // Each view takes the place of the one before in a region kept for the purpose: one call moves it.
  if (!region_) {
    void* reserved = mmap(nullptr, view, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) return MapErrorCode();
    region_ = static_cast<char*>(reserved);
  }
  // A view read in order is read whole: mapping its pages at once costs less than a fault for each.
  const int populate = !IsWriteMode() && !(flags_ & randomAccess) ? MAP_POPULATE : 0;
  // MAP_FIXED replaces the former pages in place. A last view may be short, 37856 bytes for a file
  // of 300000; pages of the region behind it can still belong to the view before, and viewLength_
  // keeps accesses away from them.
  if (mmap(region_, length, protection, MAP_SHARED | MAP_FIXED | populate, fd_, static_cast<off_t>(offset)) ==
      MAP_FAILED) {
    const int32_t code = MapErrorCode();
    Unmap(); // what a failed call left in the region is unknown
    return code;
  }
  view_ = region_;
  viewOffset_ = offset;
  viewLength_ = length;
  return fileOk;
}

// After fileOk, view_ is set and position_ lies inside it, so the loops that call this have at
// least one byte to copy and always advance.
int32_t XFile::ViewAtPosition() {
  if (ViewHolds(position_)) return fileOk;
  const int32_t code = Remap();
  if (code != fileOk) return code;
  return view_ ? fileOk : fileDeviceError;
}

void XFile::Unmap() {
  // The whole region is released, not just viewLength_ bytes, because the reservation is larger
  // than a short last view.
  if (region_) munmap(region_, ViewSize());
  region_ = nullptr;
  view_ = nullptr;
  viewOffset_ = 0;
  viewLength_ = 0;
}

// With a view of 131072 bytes, 200 bytes at position 131000 go as 72 bytes up to the edge and 128
// from the next view. On failure `copied` and position_ agree on how far it got.
int32_t XFile::CopyThroughView(char* data, uint32_t count, bool toView, uint32_t& copied) {
  copied = 0;
  while (copied < count) {
    const int32_t code = ViewAtPosition();
    if (code != fileOk) return code;
    const uint64_t inView = viewOffset_ + viewLength_ - position_;
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(count - copied, inView));
    char* at = view_ + (position_ - viewOffset_);
    if (toView)
      std::memcpy(at, data + copied, chunk);
    else
      std::memcpy(data + copied, at, chunk);
    copied += chunk;
    position_ += chunk;
  }
  return fileOk;
}

// Gives no code: callers compare `copied` with what they asked for. The offset is passed
// explicitly, so position_ remains the only position and the descriptor's own is not used.
void XFile::TransferBySystem(char* data, uint32_t count, bool toFile, uint32_t& copied) {
  copied = 0;
  while (copied < count) {
    const off_t at = static_cast<off_t>(position_);
    const ssize_t r = toFile ? pwrite(fd_, data + copied, count - copied, at)
                             : pread(fd_, data + copied, count - copied, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    copied += static_cast<uint32_t>(r);
    position_ += static_cast<uint64_t>(r);
  }
}

int32_t XFile::ReadExactly(void* value, uint32_t count) {
  // Room for the widest value read, 8 bytes; `count` must not exceed it. Reading here first leaves
  // the caller's value untouched on a short read, though the position has moved past the bytes
  // that did come.
  unsigned char bytes[8];
  uint32_t done = 0;
  const int32_t code = Read(bytes, count, &done);
  if (code != fileOk) return code;
  if (done < count) return detail::Report(fileEnd);
  std::memcpy(value, bytes, count);
  return fileOk;
}

int32_t XFile::WriteExactly(const void* value, uint32_t count, int32_t shortCode) {
  uint32_t done = 0;
  const int32_t code = Write(value, count, &done);
  if (code != fileOk) return code;
  return done < count ? detail::Report(shortCode) : fileOk;
}
