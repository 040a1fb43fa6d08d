/*
 * Takes apart, joins and compares slash-separated paths for callers that supply their own result
 * buffer. The functions refuse null pointers with fileInvalid, and those that produce a path build
 * it as a separate string and pass it through Give, which copies it out and yields the status.
 * Apart from the stat call in IoExists, the work shown here is on the text, so a result does not
 * prove that a file exists.
 */
#include "odmagate/provider/path_names.h"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "odmagate/provider/detail/path_text.h"
#include "odmagate/provider/file_error.h"
#include "odmagate/provider/path_str.h"

namespace {

// Copies a result (made before the buffer is written, which may hold an argument) and reports it.
int32_t Give(std::string_view text, char* buffer, int32_t size) {
  return detail::Report(detail::CopyResult(text, buffer, size));
}

// The components of a normalised path.
std::vector<std::string_view> Components(std::string_view path) {
  // Empty parts and "." are dropped while ".." is kept: "/a//./b" gives "a" and "b". The views
  // point into the caller's string, which must outlive them.
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos && path.substr(pos, end - pos) != ".") parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

} // namespace

int32_t IoExists(const char* path) {
  if (!path) return detail::Report(fileInvalid);
  struct stat st;
  // stat follows symbolic links, so a link whose target is gone is reported as an error; a
  // directory counts as existing.
  if (stat(path, &st) != 0) return detail::ReportErrno();
  return detail::Report(fileOk);
}

int32_t IoFullPath(const char* path, char* buffer, int32_t size) {
  if (!path || !buffer) return detail::Report(fileInvalid);
  std::string full;
  if (!detail::FullPathOf(path, full)) return detail::Report(fileInvalid);
  return Give(full, buffer, size);
}

int32_t IoDirectoryOf(const char* path, char* buffer, int32_t size) {
  if (!path || !buffer) return detail::Report(fileInvalid);
  return Give(std::string(detail::DirectoryPart(path)), buffer, size);
}

int32_t IoRootOf(const char* path, char* buffer, int32_t size) {
  if (!path || !buffer) return detail::Report(fileInvalid);
  return Give(path[0] == '/' ? "/" : "", buffer, size);
}

int32_t IoFileNameOf(const char* path, char* buffer, int32_t size) {
  if (!path || !buffer) return detail::Report(fileInvalid);
  return Give(std::string(detail::FileNamePart(path)), buffer, size);
}

int32_t IoBaseNameOf(const char* path, char* buffer, int32_t size) {
  if (!path || !buffer) return detail::Report(fileInvalid);
  // The file name is separated first, so that a dot in a directory name is not taken for the start
  // of an extension.
  return Give(std::string(detail::StemPart(detail::FileNamePart(path))), buffer, size);
}

int32_t IoExtensionOf(const char* path, char* buffer, int32_t size) {
  if (!path || !buffer) return detail::Report(fileInvalid);
  return Give(std::string(detail::ExtensionPart(detail::FileNamePart(path))), buffer, size);
}

int32_t IoRelativePath(const char* target, const char* base, char* buffer, int32_t size) {
  if (!target || !base || !buffer) return detail::Report(fileInvalid);
  const std::string asGiven(target);
  const bool targetAbsolute = target[0] == '/';
  // No relative path can be formed between an absolute and a relative one, so the target goes back
  // as given, not normalised.
  if (targetAbsolute != (base[0] == '/')) return Give(asGiven, buffer, size);
  const std::string normalTarget = detail::NormalizePath(target);
  const std::string normalBase = detail::NormalizePath(base);
  const std::vector<std::string_view> to = Components(normalTarget);
  const std::vector<std::string_view> from = Components(normalBase);
  size_t common = 0;
  while (common < to.size() && common < from.size() && to[common] == from[common]) ++common;
  for (size_t i = common; i < from.size(); ++i)
    if (from[i] == "..") return Give(asGiven, buffer, size); // no way back out of a leading ".."
  std::string out;
  // One step up for each base component past the common part, then down the rest of the target:
  // "/a/b/c" from "/a/d" gives "../b/c". The base counts as a directory. A target above the base
  // keeps the trailing slash: "/a" from "/a/b" gives "../".
  for (size_t i = common; i < from.size(); ++i) out += "../";
  for (size_t i = common; i < to.size(); ++i) {
    out.append(to[i]);
    if (i + 1 < to.size()) out += '/';
  }
  // Nothing is left to climb or descend when both paths name the same place.
  if (out.empty()) out = ".";
  return Give(out, buffer, size);
}

int32_t IoAbsolutePath(const char* path, const char* base, char* buffer, int32_t size) {
  if (!path || !base || !buffer) return detail::Report(fileInvalid);
  if (path[0] == '/') return Give(detail::NormalizePath(path), buffer, size);
  if (!*path) return Give(detail::NormalizePath(base), buffer, size);
  std::string joined(base);
  joined += '/';
  joined += path;
  return Give(detail::NormalizePath(joined), buffer, size);
}

int32_t IoUniversalName(const char* path, char* buffer, int32_t size) {
  if (!path || !buffer) return detail::Report(fileInvalid);
  return Give(std::string(path), buffer, size);
}

int32_t IoLongPathName(const char* path, char* buffer, int32_t size) {
  if (!path || !buffer) return detail::Report(fileInvalid);
  return Give(std::string(path), buffer, size);
}

int32_t IoPrefixToMacro(const char* path, const char* directory, const char* macro, char* buffer,
                        int32_t size) {
  if (!path || !directory || !macro || !buffer) return detail::Report(fileInvalid);
  const std::string_view text(path);
  std::string_view prefix(directory);
  // Dropping the slash lets "/home/u" and "/home/u/" work alike. It also turns "/" into an empty
  // prefix, which the next test tells from an empty directory by looking at directory[0].
  if (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
  // The prefix must end at a component boundary: with "/home/u", the path "/home/u/x" becomes
  // "<M>/x" for macro "M", but "/home/user" stays unchanged.
  const bool leads = (!prefix.empty() || directory[0] == '/') && text.substr(0, prefix.size()) == prefix &&
                     (text.size() == prefix.size() || text[prefix.size()] == '/');
  if (!leads) return Give(std::string(text), buffer, size);
  std::string out = "<";
  out += macro;
  out += '>';
  out.append(text.substr(prefix.size()));
  return Give(out, buffer, size);
}

int32_t IoMacroToPath(const char* path, const char* macro, const char* directory, char* buffer,
                      int32_t size) {
  if (!path || !macro || !directory || !buffer) return detail::Report(fileInvalid);
  const std::string_view text(path);
  const std::string_view name(macro);
  // The added 2 is for the angle brackets: for "HOME" the text needs at least 6 characters, with
  // ">" at index 5 and the remainder from index 6. The length test comes first and guards the
  // indexing. The macro name matches in either case.
  const bool leads = text.size() >= name.size() + 2 && text[0] == '<' && text[name.size() + 1] == '>' &&
                     detail::EqualIgnoringCase(text.substr(1, name.size()), name);
  if (!leads) return Give(std::string(text), buffer, size);
  IoPathStr joined;
  joined.Set(directory);
  joined.AppendPath(std::string(text.substr(name.size() + 2)).c_str());
  return Give(std::string(joined.Text()), buffer, size);
}

int32_t IoSameShortName(const char* first, const char* second, bool* same) {
  // On a null argument the function returns before writing the answer, so the caller must check
  // the status before reading it.
  if (!first || !second || !same) return detail::Report(fileInvalid);
  *same = detail::EqualIgnoringCase(first, second);
  return detail::Report(fileOk);
}
