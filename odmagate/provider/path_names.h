// Paths and their pieces. Paths are "/" separated; every function works on the text alone unless
// it says that it looks at the disk.
//
// Each function returns a module code (file_error.h), also kept in lastFileError: 7 for a missing
// (null) argument, 2 when a result does not fit `buffer` of `size` bytes (the buffer then holds an
// empty text). A result fits when it and its NUL do. The buffer may be one of the texts given.
#pragma once

#include <cstdint>

// 0 when something (a file, a directory, ...) exists at `path`; else the code of the failure, 6 when
// nothing is there. Looks at the disk.
int32_t IoExists(const char* path);
// The absolute, normalised form of `path` (relative paths against the current directory; "." and
// ".." resolved as text, links not followed); the file need not exist. 7 when it cannot be formed
// (an empty path, or no current directory to resolve a relative one).
int32_t IoFullPath(const char* path, char* buffer, int32_t size);

// The directory of a path, up to and including its last "/" ("/a/b/c.txt" gives "/a/b/", a bare
// name gives an empty text).
int32_t IoDirectoryOf(const char* path, char* buffer, int32_t size);
// The root of a path: "/" for an absolute path, an empty text for a relative one.
int32_t IoRootOf(const char* path, char* buffer, int32_t size);
// The file name: the part after the last "/".
int32_t IoFileNameOf(const char* path, char* buffer, int32_t size);
// The file name without its extension.
int32_t IoBaseNameOf(const char* path, char* buffer, int32_t size);
// The extension of the file name, with its "." ("a.tar.gz" gives ".gz"); a file name whose only "."
// is its first character (".profile") has none.
int32_t IoExtensionOf(const char* path, char* buffer, int32_t size);

// `target` relative to the directory `base`: "../" for each directory of the base left over after
// the directories both share, then the rest of the target ("." when they are the same). Both are
// normalised first; a target on another root than the base (one absolute, the other relative), or
// a base that would have to climb out of a leading "..", gives the target as it stands.
int32_t IoRelativePath(const char* target, const char* base, char* buffer, int32_t size);
// `path` resolved against the directory `base`, its ".." climbing the base (never above its root),
// normalised; a path beginning with "/" is taken from the base's root, that is as it stands.
int32_t IoAbsolutePath(const char* path, const char* base, char* buffer, int32_t size);

// The universal (network) name of a path. There are no mapped network drives here: the path as it
// stands.
int32_t IoUniversalName(const char* path, char* buffer, int32_t size);
// The path with each component in its long form. There are no short forms here: the path as it
// stands.
int32_t IoLongPathName(const char* path, char* buffer, int32_t size);

// Replaces a leading `directory` of `path` (ending there or at a "/" of the path; a trailing "/" of
// the directory is not needed) by "<macro>", the rest kept as it stands: "/opt/cad/lib/x.so" with
// "/opt/cad" and "CAD" gives "<CAD>/lib/x.so". A path that does not begin with the directory is
// copied as it stands.
int32_t IoPrefixToMacro(const char* path, const char* directory, const char* macro, char* buffer,
                        int32_t size);
// Replaces a leading "<macro>" of `path` (the macro's letters in any case) by `directory`, joined to
// the rest by IoPathStr::AppendPath. A path without that macro is copied as it stands.
int32_t IoMacroToPath(const char* path, const char* macro, const char* directory, char* buffer, int32_t size);

// Whether two paths name the same file by their short names. There are no short names here: `same`
// receives whether they are equal ignoring the case of the ASCII letters.
int32_t IoSameShortName(const char* first, const char* second, bool* same);
