// The user's registry file.
//
// One file per user, never machine-wide. Its default place is $XDG_CONFIG_HOME/vertal/registry
// ($HOME/.config/vertal/registry when XDG_CONFIG_HOME is unset or not an absolute path); a host
// or a test may use a store at a path of its own instead.
//
// Safety:
// - Missing directories of the path are made with mode 0700; the file is made with mode 0600. The
//   store refuses (ERROR_ACCESS_DENIED) a directory or file that is not the user's or that group
//   or others may write, and never follows a symbolic link at the file's own name: what is read
//   from the registry (library paths among it) is trusted, so no one else may write it.
// - A change is written to a new file in the same directory, flushed to the disk (fsync) and
//   renamed over the old one, while the lock file "<path>.lock" is held with an exclusive
//   advisory lock (flock). The change is made to the tree as the file holds it under the lock, so
//   changes of several processes never lose one another. Readers take no lock: the rename makes
//   them see the old file or the new one, never a mixture. A write stopped at any byte leaves the
//   old file whole; its temporary file is removed at the next change.
// - Names, data, depth and the file's size are bounded (store.h). A damaged file is read as far as
//   it is sound and never fails the read; the next change writes the sound part back.
//
// The file format (ours; all numbers little-endian):
//   file    := magic record* end
//   magic   := "VWREG" 0x1A 0x01 0x00                    (format 1)
//   record  := kind:u8 length:u32 body[length] check:u32
//              check is the CRC-32 (IEEE) of kind, length and body.
//   kind 'K', a key: depth:u16 name[length - 2]
//              depth 1 is a key of the root; a key is at most one level below the key before it
//              and belongs to the last key one level above it.
//   kind 'V', a value of the last key ('V' before any 'K': of the root):
//              type:u32 nameLength:u16 name[nameLength] data[the rest]
//   end     := kind 'E' with an empty body, the last bytes of the file.
// Keys are written depth first, each key's values before its subkeys, in their stored order. A
// reader stops at the first record that is cut short, fails its check, has an unknown kind, breaks
// a name or data rule or a bound, or repeats a name among its siblings; all before it is kept.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/store.h"

class RegistryFileStore : public RegistryStore {
public:
  // A store over the file at `path` (absolute; a store with an empty or relative path refuses
  // every read and change with ERROR_ACCESS_DENIED). Nothing is touched until first use.
  explicit RegistryFileStore(std::string path);
  ~RegistryFileStore() override;

  const std::string& Path() const { return path_; }

  // A missing file is an empty tree.
  int32_t Read(const Reader& read) override;
  // ERROR_CANTWRITE when the new file could not be made, written, flushed or renamed: the old
  // file then stays as it was.
  int32_t Update(const Changer& change) override;

  // True when the file last read was damaged or cut short (read as far as it was sound).
  bool Damaged() const { return damaged_; }

protected:
  // Writes all of `bytes` to the open file `fd`; false on failure. Every byte of a change passes
  // here, so that tests can stop a write at any byte.
  virtual bool WriteAll(int fd, std::string_view bytes);

private:
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity& other) const;
  };

  // Brings the cached tree up to the file; ERROR_SUCCESS or ERROR_ACCESS_DENIED.
  int32_t Load();
  int32_t CheckDirectory(bool create) const;
  void RemoveLeftovers() const;

  std::string path_;
  std::string directory_;
  RegistryNode tree_;
  FileIdentity identity_; // of the file the tree was read from; size -1: no file
  bool loaded_ = false;
  bool damaged_ = false;
};

// The place of the user's registry file as described above; empty when neither variable is set.
std::string DefaultRegistryPath();
// The store over the user's registry file, made at first use.
RegistryFileStore& UserRegistryStore();
