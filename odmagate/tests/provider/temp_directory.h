// A fresh directory for one test, removed with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace odmagate_test {

class TempDirectory {
public:
  TempDirectory() {
    std::string pattern = std::string(::testing::TempDir()) + "odmagate_XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // The directory, without a trailing "/".
  const std::string& Path() const { return path_; }
  // The path of `name` inside it.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes a file of `content` and gives its path.
  std::string Write(std::string_view name, std::string_view content) const {
    const std::string path = *this / name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    return path;
  }

private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
inline std::string ReadWhole(const std::string& path) {
  std::string content;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) content.append(block, n);
    std::fclose(f);
  }
  return content;
}

// Sets the current directory for its lifetime and restores the one before.
class InDirectory {
public:
  explicit InDirectory(const std::string& directory) {
    old_ = std::filesystem::current_path(error_);
    std::filesystem::current_path(directory, error_);
  }
  ~InDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  bool Ok() const { return !error_; }

private:
  std::filesystem::path old_;
  std::error_code error_;
};

} // namespace odmagate_test
