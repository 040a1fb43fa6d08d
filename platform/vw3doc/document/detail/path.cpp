/*
 * Splits, joins and normalises paths as text. BareName cuts the extension from what LastComponent
 * returns. NormalisedPath builds one absolute string, cuts it at the slashes and rebuilds it from
 * the parts it keeps, asking the system for the current directory only when neither the path nor
 * its base begins with "/".
 */
#include "platform/vw3doc/document/detail/path.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace detail {

namespace {

// The current directory; empty when the system cannot tell.
std::string CurrentDirectory() {
  std::vector<char> buf(256);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    // ERANGE alone means the buffer was too small. Doubling starts at 256 bytes, and 2 MiB is the
    // last size tried.
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
}

} // namespace

std::string DirectoryPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view LastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string BareName(std::string_view path) {
  const std::string_view name = LastComponent(path);
  const size_t dot = name.rfind('.');
  // "a.tar.gz" gives "a.tar", since only the last dot counts.
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string out(directory);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string NormalisedPath(std::string_view path, std::string_view base) {
  if (path.empty()) return std::string();
  std::string whole;
  if (path.front() != '/') {
    if (base.empty() || base.front() != '/') whole = CurrentDirectory() + '/';
    whole += base;
    whole += '/';
  }
  whole += path;
  std::vector<std::string_view> parts;
  // The parts are views into `whole`, which must stay unchanged until `out` is built.
  std::string_view rest(whole);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With nothing left to remove, ".." is dropped: "/a/../../b" gives "/b".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return "/";
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out;
}

} // namespace detail
