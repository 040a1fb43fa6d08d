/*
 * Keeps a registry tree in one file with a copy in memory. Reads go through Load, which decodes
 * the file again only when its identity has changed. An update locks a neighbouring file, loads
 * the newest tree, changes a copy, writes that to a temporary file and renames it over the old
 * one, so a reader that takes no lock opens either the old file or the new one whole. The tree,
 * its identity and the loaded and damaged flags describe one state and are set together.
 */
#include "platform/registry/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/registry/detail/format.h"

namespace {

// The path must name a file: "/", a relative path or a trailing slash is refused. The constructor
// then leaves directory_ empty, which Load and Update answer with ERROR_ACCESS_DENIED.
bool IsAbsoluteFilePath(const std::string& path) {
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
  const std::string name = path.substr(path.rfind('/') + 1);
  return name != "." && name != "..";
}

// Only the user may write what the store trusts.
bool SafeOwnerAndMode(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int64_t ModifiedNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now; false when closing reported an error (a write may not have reached the file).
  bool Close() {
    const int fd = fd_;
    // Cleared before closing, so that the destructor does not close the same number again after it
    // may have been given to another file.
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

private:
  int fd_;
};

// Makes each prefix in turn: "/a/b" gives "/a", then "/a/b" when no slash is left. EEXIST also
// covers a name that is no directory; CheckDirectory finds that out afterwards.
bool MakeDirectories(const std::string& directory) {
  for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    const std::string prefix = directory.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

} // namespace

bool RegistryFileStore::FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modifiedNs == other.modifiedNs;
}

RegistryFileStore::RegistryFileStore(std::string path) : path_(std::move(path)) {
  if (IsAbsoluteFilePath(path_)) {
    const size_t slash = path_.rfind('/');
    directory_ = slash == 0 ? std::string("/") : path_.substr(0, slash);
  }
}

RegistryFileStore::~RegistryFileStore() = default;

int32_t RegistryFileStore::Read(const Reader& read) {
  const int32_t loaded = Load();
  return loaded == ERROR_SUCCESS ? read(tree_) : loaded;
}

int32_t RegistryFileStore::Update(const Changer& change) {
  if (directory_.empty()) return ERROR_ACCESS_DENIED;
  const int32_t checked = CheckDirectory(true);
  if (checked != ERROR_SUCCESS) return checked;

  // The lock lives in a file of its own because the rename replaces the store's file, and a lock
  // on that would stay with the replaced one. It is released when the descriptor closes, on every
  // return.
  const std::string lockPath = path_ + ".lock";
  Descriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.Get() < 0) return errno == ELOOP ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
  int locked;
  do locked = flock(lock.Get(), LOCK_EX);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) return ERROR_CANTWRITE;

  // Loaded only once the lock is held, so the change builds on what the previous updater wrote.
  const int32_t loaded = Load();
  if (loaded != ERROR_SUCCESS) return loaded;
  // Must run under the lock, as it would otherwise delete the temporary file another updater is
  // still writing.
  RemoveLeftovers();

  RegistryNode changed;
  // The change works on a copy, so a failure here or in the writing below leaves tree_ as it was
  // loaded.
  const int32_t result = ChangeCopy(tree_, change, changed);
  if (result != ERROR_SUCCESS) return result;
  const std::string bytes = detail::EncodeTree(changed);

  // In the same directory as the store's file, since rename cannot cross file systems.
  std::string tempPath = path_ + ".tmp-XXXXXX";
  std::vector<char> name(tempPath.begin(), tempPath.end());
  name.push_back('\0');
  Descriptor temp(mkostemp(name.data(), O_CLOEXEC));
  if (temp.Get() < 0) return ERROR_CANTWRITE;
  tempPath = name.data();
  struct stat st;
  // The bytes are synced before the rename, so that the final name does not come to stand for
  // contents still missing from the disk. fstat comes after the writing because its size and time
  // become the new identity.
  const bool written = fchmod(temp.Get(), 0600) == 0 && WriteAll(temp.Get(), bytes) &&
                       fsync(temp.Get()) == 0 && fstat(temp.Get(), &st) == 0;
  const bool closed = temp.Close();
  if (!written || !closed || rename(tempPath.c_str(), path_.c_str()) != 0) {
    unlink(tempPath.c_str());
    return ERROR_CANTWRITE;
  }
  // The rename itself reaches the disk with the directory.
  Descriptor dir(open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) fsync(dir.Get());

  tree_ = std::move(changed);
  // The rename keeps the inode, size and modification time, so the next Load recognises this file
  // and does not decode it again.
  identity_ = FileIdentity{st.st_dev, st.st_ino, st.st_size, ModifiedNs(st)};
  loaded_ = true;
  damaged_ = false;
  return ERROR_SUCCESS;
}

bool RegistryFileStore::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int32_t RegistryFileStore::Load() {
  if (directory_.empty()) return ERROR_ACCESS_DENIED;
  const int32_t checked = CheckDirectory(false);
  if (checked == ERROR_ACCESS_DENIED) return checked;

  // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG test then refuses. A
  // symbolic link fails to open and ends as ERROR_ACCESS_DENIED.
  Descriptor file(
      checked == ERROR_SUCCESS ? open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1);
  // A missing directory or file is an empty registry, not an error. errno is looked at only when
  // open was really tried.
  if (file.Get() < 0) {
    if (checked == ERROR_SUCCESS && errno != ENOENT) return ERROR_ACCESS_DENIED;
    tree_ = RegistryNode();
    identity_ = FileIdentity();
    loaded_ = true;
    damaged_ = false;
    return ERROR_SUCCESS;
  }
  struct stat st;
  // Asked of the open descriptor, so the answer concerns the very file whose bytes are read below.
  if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !SafeOwnerAndMode(st))
    return ERROR_ACCESS_DENIED;
  const FileIdentity identity{st.st_dev, st.st_ino, st.st_size, ModifiedNs(st)};
  if (loaded_ && identity == identity_) return ERROR_SUCCESS;

  // One byte past the bound tells the decoder that the file was longer than it may be.
  std::string bytes;
  const size_t limit = size_t{regMaxStoreSize} + 1;
  char chunk[65536];
  while (bytes.size() < limit) {
    const ssize_t n = read(file.Get(), chunk, std::min(sizeof chunk, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  // A damaged file still loads with success: tree_ then holds the records before the first bad
  // one, and damaged_ records the loss.
  damaged_ = !detail::DecodeTree(bytes, tree_);
  identity_ = identity;
  loaded_ = true;
  return ERROR_SUCCESS;
}

// Without create, a missing directory gives ERROR_FILE_NOT_FOUND, which Load takes as an empty
// registry.
int32_t RegistryFileStore::CheckDirectory(bool create) const {
  if (create && !MakeDirectories(directory_)) return ERROR_CANTWRITE;
  struct stat st;
  if (stat(directory_.c_str(), &st) != 0)
    return !create && errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
  return S_ISDIR(st.st_mode) && SafeOwnerAndMode(st) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

void RegistryFileStore::RemoveLeftovers() const {
  const std::string prefix = path_.substr(path_.rfind('/') + 1) + ".tmp-";
  DIR* dir = opendir(directory_.c_str());
  if (!dir) return;
  while (const struct dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    // For a store named "registry" this matches "registry.tmp-" followed by at least one
    // character, and leaves "registry.lock" alone.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// A relative XDG_CONFIG_HOME or HOME is passed over. When no home is found the empty path makes a
// store that refuses reads and updates.
std::string DefaultRegistryPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/vertal/registry";
  std::string home;
  if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
    home = env;
  } else {
    struct passwd entry;
    struct passwd* found = nullptr;
    // pw_dir points into this buffer, so it is copied into home before the buffer goes.
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.config/vertal/registry";
}

RegistryFileStore& UserRegistryStore() {
  // Made at the first call and shared by the whole process; later changes of the environment do
  // not move it.
  static RegistryFileStore store(DefaultRegistryPath());
  return store;
}
