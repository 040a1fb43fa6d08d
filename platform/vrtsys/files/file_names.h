// File-name functions of the system library over OS paths ("/"-separated, UTF-8). The IOS
// functions answer 0 (iosOk) on success and a code of IOSResult otherwise, leaving their output
// unchanged then.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vw3doc/document/document.h"

enum IOSResult : int32_t {
  iosOk = 0,
  iosBadName = 1, // an empty path, or one without the part asked for
  iosMissing = 2, // no file at the path (or no directory for it)
  iosDenied = 3,  // the file, or its directory, may not be written
};

// True when something other than a directory exists at the path (links followed).
bool IsFileExist(const char* name);

// Whether the file at `path` may be written and replaced: it is a regular file this process may
// write (or missing, unless `mustExist`) in a directory it may write, so that it can be rewritten,
// renamed over or deleted.
int32_t IOSCheckWritableFile(const std::string& path, bool mustExist);
// The directory part of the path: everything before its last "/" ("/" for a file at the root, "."
// for a bare name). iosBadName for an empty path or one that ends with "/".
int32_t IOSDirExtract(const std::string& path, std::string& directory);
// The bare name: the last component without its extension ("/a/b/c.qla" gives "c"; ".profile"
// has none). iosBadName for an empty path or one that ends with "/".
int32_t IOSPureFileExtract(const std::string& path, std::string& bareName);

// The type of the document in the file `name`: the number that names its catalog (docTypeDrawing,
// docTypePartsList, ...), docTypeAny (0) when the file does not open as a catalog or its
// catalog is named by a text. The file is always read, whatever `checkFile` says: this system
// knows a document's type only from its catalog.
SysDocumentType GetDocType(const char* name, bool checkFile);
