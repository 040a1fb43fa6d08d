/*
 * Answers questions about OS paths. The existence and writability checks ask the file system, the
 * two extractors work on the path's text alone, and GetDocType opens the file as a catalog to read
 * its name.
 */
#include "platform/vrtsys/files/file_names.h"

#include <sys/stat.h>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/catalog/detail/file_io.h"
#include "platform/vw3doc/document/detail/path.h"

bool IsFileExist(const char* name) {
  struct stat st;
  return name != nullptr && *name != '\0' && ::stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

int32_t IOSCheckWritableFile(const std::string& path, bool mustExist) {
  if (path.empty()) return iosBadName;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (mustExist) return iosMissing;
    struct stat dir;
    const std::string directory = detail::DirectoryPart(path);
    // A bare name such as "c.qla" has an empty directory part, so "." is checked instead; stat on
    // an empty path would fail.
    if (::stat(directory.empty() ? "." : directory.c_str(), &dir) != 0) return iosMissing;
  }
  return detail::CanReplace(detail::ResolvedPath(path)) ? iosOk : iosDenied;
}

int32_t IOSDirExtract(const std::string& path, std::string& directory) {
  if (path.empty() || path.back() == '/') return iosBadName;
  const std::string part = detail::DirectoryPart(path);
  // "/a/b/c.qla" gives "/a/b", "c.qla" gives ".".
  directory = part.empty() ? "." : part;
  return iosOk;
}

int32_t IOSPureFileExtract(const std::string& path, std::string& bareName) {
  if (path.empty() || path.back() == '/') return iosBadName;
  bareName = detail::BareName(path);
  return iosOk;
}

SysDocumentType GetDocType(const char* name, bool) {
  if (name == nullptr || *name == '\0') return docTypeAny;
  Catalog catalog(name, catalogRead);
  // A catalog named by a text has no number to give as a type.
  if (catalog.IsError() || !catalog.Name().IsNumber()) return docTypeAny;
  return catalog.Name().Number();
}
