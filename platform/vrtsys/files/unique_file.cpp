#include "platform/vrtsys/files/unique_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/vrtsys/system/detail/random_bytes.h"

namespace {

// The names given and not released; the files are deleted with it, at unload.
class HeldNames {
public:
  ~HeldNames() {
    for (const std::string& name : names_) ::unlink(name.c_str());
  }
  void Add(const std::string& name) { names_.insert(name); }
  bool Remove(const std::string& name) { return names_.erase(name) != 0; }

private:
  std::set<std::string> names_;
};

HeldNames held;

// The user's directory, opened; -1 when it cannot be made or is not the user's own.
int OpenOwnDirectory(std::string& path) {
  const char* base = std::getenv("TMPDIR");
  path = base != nullptr && base[0] == '/' ? base : "/tmp";
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  path += "/vertal-" + std::to_string(::geteuid());
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // The umask may have taken more than 077 off a directory made just now: it gets 0700 exactly.
  const bool own = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                   ((st.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
  if (!own) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string RandomName() {
  unsigned char bytes[12];
  detail::RandomBytes(bytes, sizeof bytes);
  static const char digits[] = "0123456789abcdef";
  std::string name = "vrt";
  for (unsigned char b : bytes) {
    name += digits[b >> 4];
    name += digits[b & 0x0F];
  }
  return name + ".tmp";
}

} // namespace

std::string GetUniqueSystemFileName(bool) {
  std::string directory;
  const int dir = OpenOwnDirectory(directory);
  if (dir < 0) return std::string();
  std::string path;
  for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
    const std::string name = RandomName();
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    const bool exact = ::fchmod(fd, 0600) == 0; // whatever the umask left
    ::close(fd);
    if (!exact) {
      ::unlinkat(dir, name.c_str(), 0);
      break;
    }
    path = directory + "/" + name;
    held.Add(path);
  }
  ::close(dir);
  return path;
}

bool ReleaseUniqueFileName(const std::string& name) {
  if (!held.Remove(name)) return false;
  ::unlink(name.c_str());
  return true;
}
