/*
 * Turns a file name and a string of one-character location codes into the path of an existing
 * file. A name with a slash is only made absolute and tested; any other name is joined to the
 * directory or directories each code stands for, and the first hit ends the search. The code loop
 * and the PATH walk both probe through FoundIn, which sets its output only on a hit.
 */
#include "odmagate/provider/find_file.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "odmagate/provider/detail/path_text.h"
#include "odmagate/provider/file_error.h"
#include "odmagate/provider/path_str.h"
#include "platform/dynload/library.h"

namespace {

// The directory joined with the name when a file exists there.
bool FoundIn(const std::string& directory, const char* name, std::string& path) {
  IoPathStr joined;
  joined.Set(directory.c_str());
  joined.AppendPath(name);
  if (!detail::IsFile(joined.Text())) return false;
  path = joined.Text();
  return true;
}

// The current directory, then the directories of PATH.
bool SearchProgramPath(const char* name, std::string& path) {
  std::string current;
  const bool haveCurrent = detail::CurrentDirectory(current);
  if (haveCurrent && FoundIn(current, name, path)) return true;
  const char* list = std::getenv("PATH");
  if (!list) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    // Without a further colon the rest becomes empty and ends the loop: "a:b" gives "a", then "b".
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (entry.empty()) continue; // the current directory, searched already
    std::string directory(entry);
    if (directory[0] != '/') {
      if (!haveCurrent) continue;
      directory = current + "/" + directory;
    }
    if (FoundIn(detail::NormalizePath(directory), name, path)) return true;
  }
  return false;
}

} // namespace

int32_t FindFileByLocations(const char* name, char* result, int32_t size, const char* locations) {
  if (!name || !*name || !result) return detail::Report(fileInvalid);
  const std::string wanted(name); // the name may lie in the result buffer
  name = wanted.c_str();
  // Must follow the copy above, since clearing first would empty a name that starts in this
  // buffer.
  if (size > 0) result[0] = '\0';
  if (wanted.find('/') != std::string::npos) {
    std::string full;
    if (!detail::FullPathOf(wanted, full)) return detail::Report(fileInvalid);
    const bool exists = detail::IsFile(full);
    const int32_t copied = detail::CopyResult(full, result, size);
    if (copied != fileOk) return detail::Report(copied);
    return detail::Report(exists ? fileOk : filePathMissing);
  }
  for (const char* code = locations ? locations : ""; *code; ++code) {
    std::string path;
    bool found = false;
    switch (*code) {
    case '1': {
      const std::string host = GetHostProgramPath();
      const std::string_view directory = detail::DirectoryPart(host);
      // Ends the whole search, so with "16" PATH is not tried when the host's directory is
      // unknown.
      if (directory.empty()) return detail::Report(fileNoMemory);
      found = FoundIn(std::string(directory), name, path);
      break;
    }
    case '2': {
      std::string current;
      if (!detail::CurrentDirectory(current)) return detail::Report(fileNoMemory);
      found = FoundIn(current, name, path);
      break;
    }
    case '3':
      found = FoundIn("/etc", name, path);
      break;
    case '4':
      found = FoundIn("/usr/lib", name, path);
      break;
    case '5':
    case '6':
      found = SearchProgramPath(name, path);
      break;
    default:
      // Goes on with the for loop, passing over the test of `found` below.
      continue;
    }
    // A hit that does not fit the buffer also ends the search; later codes are not tried for a
    // shorter path.
    if (found) return detail::Report(detail::CopyResult(path, result, size));
  }
  return detail::Report(fileNotFound);
}
