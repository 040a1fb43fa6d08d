/*
 * Splits, completes and normalises slash-separated paths, and hands results back through caller
 * buffers and the shared lastFileError. The helpers that return a string_view give a piece of the
 * caller's text, valid only while that text lives. FullPathOf rests on CurrentDirectory and
 * NormalizePath and leaves its failure reason in errno, so ReportErrno has to run before another
 * call changes it.
 */
#include "odmagate/provider/detail/path_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "odmagate/provider/file_error.h"

namespace detail {

int32_t Report(int32_t code) {
  lastFileError = code;
  return code;
}

int32_t ReportErrno() { return Report(FileErrorCode(errno)); }

// The terminator needs a byte too: size 4 takes "abc", but "abcd" leaves an empty string and
// returns fileNoMemory. lastFileError is not set here.
int32_t CopyResult(std::string_view text, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return fileNoMemory;
  if (text.size() >= static_cast<size_t>(size)) {
    buffer[0] = '\0';
    return fileNoMemory;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return fileOk;
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string_view();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Folds ASCII letters only; other bytes, such as CP1251 Cyrillic, must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool CurrentDirectory(std::string& directory) {
  std::vector<char> buf(256);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) {
      directory = buf.data();
      return true;
    }
    // Only ERANGE means the buffer was too small; it doubles from 256 bytes up to 1 MiB before
    // giving up.
    if (errno != ERANGE || buf.size() >= (size_t(1) << 20)) return false;
    buf.resize(buf.size() * 2);
  }
}

// Works on text alone, without resolving symbolic links: "/a/./b/../c/" becomes "/a/c/", and an
// empty path becomes ".".
std::string NormalizePath(std::string_view path) {
  const bool absolute = !path.empty() && path[0] == '/';
  const bool trailing = path.size() > 1 && path.back() == '/';
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A relative path keeps leading ".." parts, so "../../x" is unchanged, while "/../x" becomes
      // "/x".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out.append(parts[i]);
  }
  if (out.empty()) return ".";
  if (trailing && out != "/") out += '/';
  return out;
}

bool FullPathOf(std::string_view name, std::string& full) {
  if (name.empty()) {
    errno = EINVAL;
    return false;
  }
  if (name[0] == '/') {
    full = NormalizePath(name);
    return true;
  }
  std::string base;
  if (!CurrentDirectory(base)) return false;
  base += '/';
  base.append(name);
  full = NormalizePath(base);
  return true;
}

std::string_view FileNamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Keeps the final slash, so this part followed by FileNamePart gives the path back.
std::string_view DirectoryPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The dot is included: "a.tar.gz" gives ".gz". A leading dot starts no extension, so ".profile"
// gives none.
std::string_view ExtensionPart(std::string_view fileName) {
  if (fileName == "." || fileName == "..") return std::string_view();
  const size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string_view();
  return fileName.substr(dot);
}

std::string_view StemPart(std::string_view fileName) {
  return fileName.substr(0, fileName.size() - ExtensionPart(fileName).size());
}

} // namespace detail
