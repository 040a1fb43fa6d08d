// Helpers of the registry tests: temporary directories and comparisons of trees.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/store.h"

namespace registry_check {

// A fresh directory of its own, removed with all it holds.
class TempDir {
public:
  TempDir() {
    char name[] = "/tmp/registry_testXXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// True when `part` is what a reader keeps of `whole` when it stops somewhere in its records:
// values and subkeys are leading runs of the whole's, every subkey but the last complete.
inline bool IsPrefixTree(const RegistryNode& part, const RegistryNode& whole) {
  if (part.name != whole.name || part.values.size() > whole.values.size() ||
      part.subkeys.size() > whole.subkeys.size())
    return false;
  for (size_t i = 0; i < part.values.size(); ++i)
    if (!(part.values[i] == whole.values[i])) return false;
  if (!part.subkeys.empty() && part.values.size() != whole.values.size()) return false;
  for (size_t i = 0; i < part.subkeys.size(); ++i) {
    const bool last = i + 1 == part.subkeys.size();
    if (last ? !IsPrefixTree(part.subkeys[i], whole.subkeys[i]) : part.subkeys[i] != whole.subkeys[i])
      return false;
  }
  return true;
}

// The keys and values of a tree, the root not counted.
inline size_t CountItems(const RegistryNode& node) {
  size_t n = node.values.size();
  for (const RegistryNode& sub : node.subkeys) n += 1 + CountItems(sub);
  return n;
}

} // namespace registry_check
