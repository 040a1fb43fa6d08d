// Text work shared by the file and path utilities: results into callers' buffers, trimming,
// splitting and lexical normalisation of paths ("/" separated, as this system writes them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace detail {

// Sets lastFileError to `code` and returns it.
int32_t Report(int32_t code);
// Report of the module code of errno.
int32_t ReportErrno();

// Copies `text` and a NUL into `buffer` of `size` bytes: 0 when it fits; 2 when it does not, and the
// buffer then holds an empty text (nothing written when size is not positive). Reports nothing.
int32_t CopyResult(std::string_view text, char* buffer, int32_t size);

// The text without leading and trailing blanks (spaces and tabs).
std::string_view TrimBlanks(std::string_view text);
// Equal when equal byte for byte after folding the ASCII letters A to Z to a to z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Something exists at `path` that is not a directory (a file to be found, opened or loaded).
bool IsFile(const std::string& path);
// The current directory; false (errno set) when the system cannot give it.
bool CurrentDirectory(std::string& directory);

// `path` with empty and "." components dropped and each ".." taking away the component before it;
// ".." at the root stays at the root, leading ".." of a relative path are kept. An absolute path
// keeps its "/"; a relative one that comes to nothing is "."; a trailing "/" is kept.
std::string NormalizePath(std::string_view path);
// The absolute, normalised form of `name` (relative names against the current directory); false,
// with errno set, for an empty name or when the current directory cannot be obtained. The file need
// not exist.
bool FullPathOf(std::string_view name, std::string& full);

// The part after the last "/" (all of it without one).
std::string_view FileNamePart(std::string_view path);
// The part up to and including the last "/" (empty without one).
std::string_view DirectoryPart(std::string_view path);
// The extension of a file name: from its last "." on, unless that "." is its first character
// (".profile" has none) or the name is "." or "..".
std::string_view ExtensionPart(std::string_view fileName);
// The file name without its extension.
std::string_view StemPart(std::string_view fileName);

} // namespace detail
