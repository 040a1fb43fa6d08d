/*
 * Performs file and directory operations by path straight on the system calls, without XFile. Each
 * entry point refuses null arguments, does its work and passes the outcome through detail::Report
 * or detail::ReportErrno. The helpers above them only return codes, which lets IoCopyFile and the
 * cross-device branch of IoMoveFile share one copy routine and report once. The two write tests
 * try the real operation and then remove the file they made.
 */
#include "odmagate/provider/file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "odmagate/provider/detail/path_text.h"
#include "odmagate/provider/file_error.h"

namespace {

// Writes all of `data`; false (errno set) on a failure.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of zero bytes sets no errno; ENOSPC makes the caller report fileDiskFull instead
      // of some stale error.
      if (w == 0) errno = ENOSPC;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The copy of IoCopyFile; errno is kept for the caller.
int32_t CopyRegularFile(const char* from, const char* to, bool failIfExists) {
  // Non-blocking so that the name of a pipe cannot hang the open; the kind is checked right after.
  const int in = open(from, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) return FileErrorCode(errno);
  struct stat source;
  if (fstat(in, &source) != 0) {
    // The code is taken before close, which may change errno.
    const int32_t code = FileErrorCode(errno);
    close(in);
    return code;
  }
  if (!S_ISREG(source.st_mode)) {
    const int32_t code = S_ISDIR(source.st_mode) ? fileAccessDenied : fileInvalid;
    close(in);
    return code;
  }
  struct stat target;
  // Device and inode also match when the two names are hard links or a symbolic link to one file,
  // which comparing the paths would miss.
  if (stat(to, &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
    close(in);
    return fileShared; // the same file: truncating the target would destroy the source
  }
  const int out = open(to, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (failIfExists ? O_EXCL : O_TRUNC),
                       source.st_mode & 07777);
  if (out < 0) {
    const int32_t code = errno == EEXIST ? fileSystemError : FileErrorCode(errno);
    close(in);
    return code;
  }
  char block[65536];
  bool ok = true;
  for (;;) {
    const ssize_t r = read(in, block, sizeof block);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ok = false;
    // Ends at the end of the file, on a failed read or on a failed write; in the failing cases
    // nothing runs in between, so errno is still right for the code below.
    if (r <= 0 || !(ok = WriteAll(out, block, static_cast<size_t>(r)))) break;
  }
  int32_t code = ok ? fileOk : FileErrorCode(errno);
  if (code == fileOk) {
    // Set after the last write, which would otherwise stamp the current time. The result is
    // ignored: a copy whose time cannot be kept still counts as done.
    const timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    futimens(out, times);
  }
  // Some file systems report a failed write only on close, so its result decides too.
  if (close(out) != 0 && code == fileOk) code = FileErrorCode(errno);
  close(in);
  // Removes a partial copy. The returns above come before this, so a target that O_EXCL refused is
  // not deleted.
  if (code != fileOk) unlink(to);
  return code;
}

} // namespace

int32_t IoGetFileInfo(const char* name, IoFileInfo* info) {
  if (!name || !info) return detail::Report(fileInvalid);
  struct stat st;
  // Follows symbolic links; on failure `info` is left as it was.
  if (stat(name, &st) != 0) return detail::ReportErrno();
  info->size = static_cast<uint64_t>(st.st_size);
  info->writeTime = st.st_mtim;
  return detail::Report(fileOk);
}

int32_t IoIsDirectory(const char* path) {
  if (!path) return detail::Report(fileInvalid);
  struct stat st;
  if (stat(path, &st) != 0) return detail::ReportErrno();
  // An existing path that is no directory gives the same code, 6, as a missing one.
  return detail::Report(S_ISDIR(st.st_mode) ? fileOk : fileNotFound);
}

int32_t IoCopyFile(const char* from, const char* to, bool failIfExists) {
  if (!from || !to) return detail::Report(fileInvalid);
  return detail::Report(CopyRegularFile(from, to, failIfExists));
}

int32_t IoDeleteFile(const char* name) {
  if (!name) return detail::Report(fileInvalid);
  struct stat st;
  // lstat does not follow links, so a symbolic link to a directory is removed as a link. If lstat
  // fails, unlink fails in turn and supplies the error.
  if (lstat(name, &st) == 0 && S_ISDIR(st.st_mode)) return detail::Report(fileAccessDenied);
  if (unlink(name) != 0) return detail::ReportErrno();
  return detail::Report(fileOk);
}

int32_t IoMoveFile(const char* from, const char* to) {
  if (!from || !to) return detail::Report(fileInvalid);
  // The system checks for an existing target and renames in one step, so no file that appears in
  // between is replaced.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return detail::Report(fileOk);
  if (errno == EINVAL || errno == ENOSYS) { // a file system that cannot refuse to replace by itself
    struct stat st;
    if (lstat(to, &st) == 0) return detail::Report(fileSystemError);
    if (rename(from, to) == 0) return detail::Report(fileOk);
  }
  if (errno == EEXIST) return detail::Report(fileSystemError);
  // Only a move between file systems, which rename cannot do, goes on to copy and delete.
  if (errno != EXDEV) return detail::ReportErrno();
  struct stat source;
  // Checked without following links: a symbolic link would otherwise be replaced by a copy of its
  // target.
  if (lstat(from, &source) != 0 || !S_ISREG(source.st_mode)) return detail::Report(fileSystemError);
  const int32_t code = CopyRegularFile(from, to, true);
  if (code != fileOk) return detail::Report(code);
  // The source goes only after the copy is complete; if it cannot be removed, both files remain.
  if (unlink(from) != 0) return detail::ReportErrno();
  return detail::Report(fileOk);
}

int32_t IoCreateDirectories(const char* path) {
  if (!path) return detail::Report(fileInvalid);
  std::string target(detail::TrimBlanks(path));
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  if (target.empty()) return detail::Report(fileInvalid);
  struct stat st;
  if (stat(target.c_str(), &st) == 0) return detail::Report(S_ISDIR(st.st_mode) ? fileOk : fileSystemError);
  // The deepest ancestor that exists, then each missing level below it.
  size_t existing = 0; // length of the prefix that exists (0: the current directory)
  // Searches from the longest prefix down. For "a/b/c/d" with "a/b" present it tries "a/b/c", then
  // "a/b", and sets `existing` to 3. The slash of an absolute path at index 0 ends the search.
  for (size_t end = target.rfind('/'); end != std::string::npos && end > 0;
       end = target.rfind('/', end - 1)) {
    if (stat(target.substr(0, end).c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return detail::Report(fileInvalid);
      existing = end;
      break;
    }
  }
  // Continues the example by making "a/b/c" and then, when no slash is left, the whole "a/b/c/d".
  // Starting one past `existing` skips the slash that ends the prefix, or the leading one.
  for (size_t end = target.find('/', existing + 1);; end = target.find('/', end + 1)) {
    const std::string level = target.substr(0, end);
    // A directory that is already there is accepted: another process may have just made it, or a
    // doubled slash names the same level twice.
    if (mkdir(level.c_str(), 0777) != 0 &&
        !(errno == EEXIST && stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
      return detail::ReportErrno();
    if (end == std::string::npos) break;
  }
  return detail::Report(fileOk);
}

int32_t IoRemoveDirectory(const char* path) {
  if (!path) return detail::Report(fileInvalid);
  // rmdir removes only an empty directory; nothing inside is deleted.
  if (rmdir(path) != 0) return detail::ReportErrno();
  return detail::Report(fileOk);
}

int32_t IoGetCurrentDirectory(char* buffer, int32_t size) {
  if (!buffer) return detail::Report(fileNoBuffer);
  std::string current;
  if (!detail::CurrentDirectory(current)) {
    const int32_t code = detail::ReportErrno();
    if (size > 0) buffer[0] = '\0';
    return code;
  }
  return detail::Report(detail::CopyResult(current, buffer, size));
}

int32_t IoSetCurrentDirectory(const char* path) {
  if (!path) return detail::Report(fileInvalid);
  // The current directory belongs to the whole process, so relative paths in every thread change
  // with it.
  if (chdir(path) != 0) return detail::ReportErrno();
  return detail::Report(fileOk);
}

int32_t IoTestWritable(const char* name, bool tryCreate) {
  if (!name) return detail::Report(fileInvalid);
  struct stat st;
  if (stat(name, &st) == 0) {
    // access alone would let a privileged user pass on a file that has no write bit at all.
    if (!S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0) return detail::Report(fileAccessDenied);
    if (access(name, W_OK) != 0) return detail::ReportErrno();
  } else if (errno != ENOENT) {
    return detail::ReportErrno();
  }
  // Without tryCreate a missing name passes as well; the directory is not tested then.
  if (!tryCreate) return detail::Report(fileOk);
  std::string directory(detail::DirectoryPart(name));
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // The names of one minute: seconds 0 to 59 and milliseconds 0 to 999.
  uint32_t tick =
      static_cast<uint32_t>(now.tv_sec % 60) * 1000 + static_cast<uint32_t>(now.tv_nsec / 1000000);
  // Starts at the current time and wraps within 60000 ticks: tick 12345 is 12 and 345, giving
  // "c159.tmp". O_EXCL skips names in use, so the file deleted below is one created here.
  for (uint32_t tries = 0; tries < 60000; ++tries, tick = (tick + 1) % 60000) {
    char leaf[32];
    snprintf(leaf, sizeof leaf, "%x%x.tmp", tick / 1000, tick % 1000);
    const std::string path = directory + leaf;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return detail::ReportErrno();
    }
    close(fd);
    unlink(path.c_str());
    return detail::Report(fileOk);
  }
  return detail::Report(fileSystemError);
}

int32_t IoTouchTest(const char* name) {
  if (!name) return detail::Report(fileInvalid);
  struct stat before;
  const bool existed = stat(name, &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) return detail::Report(fileAccessDenied);
  // An existing file is opened without truncation and keeps its content. O_EXCL makes the open
  // fail if a missing name appears meanwhile, so the unlink at the end concerns a file made here.
  const int fd = existed ? open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                         : open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return detail::ReportErrno();
  if (existed) {
    struct stat after;
    if (fstat(fd, &after) == 0 &&
        (after.st_atim.tv_sec != before.st_atim.tv_sec || after.st_atim.tv_nsec != before.st_atim.tv_nsec ||
         after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)) {
      // Puts back both times from before the open, and only when they differ, as setting them
      // would itself change the file's status time.
      const timespec times[2] = {before.st_atim, before.st_mtim};
      futimens(fd, times);
    }
  }
  close(fd);
  if (!existed) unlink(name);
  return detail::Report(fileOk);
}
