// Helpers of the catalog tests: a temporary directory and whole-file bytes.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vw3doc/fuzz/file_bytes.h"

namespace catalog_check {

// A fresh directory, removed with everything in it (one level of files) at the end.
class TempDir {
public:
  TempDir() {
    std::string pattern = std::string(::testing::TempDir()) + "vw3doc_catalog_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
  }
  ~TempDir() {
    for (const std::string& name : Files()) std::remove((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names in the directory (hidden ones included), sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::string path_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) { return file_bytes::Read(path); }

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return file_bytes::Write(path, bytes.data(), bytes.size());
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

} // namespace catalog_check
