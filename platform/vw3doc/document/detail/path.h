// Lexical work on OS paths ("/"-separated bytes), shared by the file-name classes of the document
// library and the file-name functions of the system library.
#pragma once

#include <string>
#include <string_view>

namespace detail {

// The directory part of a path: everything before its last "/" ("/" itself for a file at the root);
// empty when the path has no "/".
std::string DirectoryPart(std::string_view path);
// The last component of a path (after its last "/"); empty when the path ends with "/".
std::string_view LastComponent(std::string_view path);
// The last component without its extension: without the last "." and what follows, unless that
// "." begins the component (".profile" is a name, not an extension).
std::string BareName(std::string_view path);
// `name` joined to `directory` with one "/" between; the name alone when the directory is empty.
std::string JoinPath(std::string_view directory, std::string_view name);
// The path made absolute against `base` when relative (a relative or empty base lies in the
// current directory), with "." and empty components dropped and each ".." taking away the
// component before it (none above the root); no trailing "/" but for the root itself. An empty path stays
// empty. Symbolic links are not followed: this is the spelling of a path, not the file it names.
std::string NormalisedPath(std::string_view path, std::string_view base = std::string_view());

} // namespace detail
