/*
 * Converts file names between in-memory UTF-8 paths and their stored code-page forms, and decides
 * when two paths are one file. Reading goes from raw bytes through a zero-byte check and
 * conversion to ResolveStoredName, which joins relative names to the directory of the main file
 * name. That name is one process-wide value, so it has to be set, usually through
 * MainFileNameScope, before names are read. Writing never consults it and stores the path as
 * given.
 */
#include "platform/vw3doc/document/smart_file_name.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/vw3doc/document/detail/path.h"

namespace {

std::string& MainFileName() {
  static std::string name;
  return name;
}

// True unless the name begins with "/" or "\" or a drive letter and ":".
bool IsRelativeName(std::string_view name) {
  // An empty name counts as not relative; otherwise "no name" would be joined to the main
  // directory and come back as a path.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  const char c = name.front();
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // "C:a.txt" is not relative although no separator follows the drive; "ab:c" is, because its
  // colon is not the second character.
  return !(name.size() >= 2 && letter && name[1] == ':');
}

// The stored text of a path: its code-page text, or the marker and its own bytes.
std::string StoredText(const std::string& path) {
  std::string text;
  // Converting back and comparing catches input that the conversion accepts but does not reproduce
  // byte for byte. Text that would begin with the marker is turned down too, since the reader
  // would take its first byte off.
  if (Utf8ToCp1251(path, text) && Cp1251ToUtf8(text) == path &&
      (text.empty() || text.front() != smartNameUtf8Marker))
    return text;
  text.assign(1, smartNameUtf8Marker);
  text += path;
  return text;
}

// The path of a stored text, resolved; empty with tapeBadObject for a text holding a zero byte.
std::string PathOfStoredText(reader& in, const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    in.SetError(tapeBadObject);
    return std::string();
  }
  if (!text.empty() && text.front() == smartNameUtf8Marker) return detail::ResolveStoredName(text.substr(1));
  return detail::ResolveStoredName(Cp1251ToUtf8(text));
}

// Reads the seven signature bytes; false with tapeBadObject when they are not `signature`'s.
bool ReadSignature(reader& in, const char* signature) {
  char stored[smartNameSignatureBytes];
  if (!in.getln(stored, sizeof stored)) return false;
  // The length test comes first so that memcmp never reads past the end of a short signature.
  const bool same = signature != nullptr && std::strlen(signature) >= smartNameSignatureBytes &&
                    std::memcmp(stored, signature, smartNameSignatureBytes) == 0;
  if (!same) in.SetError(tapeBadObject);
  return same;
}

void WriteSignature(writer& out, const char* signature) {
  char bytes[smartNameSignatureBytes] = {};
  // A signature shorter than seven bytes is padded with zeros, and the reader refuses it because
  // it wants at least seven characters.
  if (signature != nullptr) std::memcpy(bytes, signature, std::min(std::strlen(signature), sizeof bytes));
  out.putln(bytes, sizeof bytes);
}

// The code-page text of a name to be crafted; false when "?" had to stand for something.
bool CodePageText(std::string_view name, std::string& text) { return Utf8ToCp1251(name, text); }

std::string Finish(const std::string& text, bool resolve) {
  std::string path = Cp1251ToUtf8(text);
  return resolve ? detail::ResolveStoredName(std::move(path)) : path;
}

} // namespace

const std::string& OpSmartFileName::GetMainFileName() { return MainFileName(); }

void OpSmartFileName::SetMainFileName(const char* name) { MainFileName() = name ? name : ""; }

std::string OpSmartFileName::GetReadAndCheckedOldStringFileName(reader& in, const char* signature,
                                                                bool resolve) {
  if (!ReadSignature(in, signature)) return std::string();
  std::string text;
  for (;;) {
    char c = 0;
    in >> c;
    if (!in.Good()) return std::string();
    if (c == '\0') break;
    // The terminator is tested before the limit, so 4095 bytes followed by a zero are accepted,
    // while a 4096th byte that is not zero is damage.
    if (text.size() == smartNameOldMaxBytes) {
      in.SetError(tapeBadObject);
      return std::string();
    }
    text += c;
  }
  return Finish(text, resolve);
}

std::string OpSmartFileName::GetReadAndCheckedStringFileName(reader& in, const char* signature,
                                                             bool resolve) {
  if (!ReadSignature(in, signature)) return std::string();
  uint16_t count = 0;
  in >> count;
  // The count is checked before it sizes the buffer.
  if (!in.Good() || !in.CheckCount(count, 1)) return std::string();
  std::string text(count, '\0');
  if (count != 0 && !in.getln(&text[0], count)) return std::string();
  if (text.find('\0') != std::string::npos) {
    in.SetError(tapeBadObject);
    return std::string();
  }
  return Finish(text, resolve);
}

bool OpSmartFileName::WriteOldStringFileName(writer& out, std::string_view name, const char* signature) {
  std::string text;
  bool exact = CodePageText(name, text);
  const size_t zero = text.find('\0');
  // The old form ends at its first zero byte, so anything after one would be read as the next item
  // of the stream.
  if (zero != std::string::npos) {
    text.resize(zero);
    exact = false;
  }
  if (text.size() > smartNameOldMaxBytes) {
    text.resize(smartNameOldMaxBytes);
    exact = false;
  }
  WriteSignature(out, signature);
  out.putln(text.data(), text.size());
  out << '\0';
  return exact;
}

bool OpSmartFileName::WriteStringFileName(writer& out, std::string_view name, const char* signature) {
  std::string text;
  bool exact = CodePageText(name, text);
  // The count field has 16 bits; a longer text is cut so that count and bytes still agree.
  if (text.size() > 0xFFFF) {
    text.resize(0xFFFF);
    exact = false;
  }
  WriteSignature(out, signature);
  out << static_cast<uint16_t>(text.size());
  out.putln(text.data(), text.size());
  return exact;
}

writer& operator<<(writer& out, const OpSmartFileName& name) { return out << StoredText(name.GetName()); }

reader& operator>>(reader& in, OpSmartFileName& name) {
  std::string text;
  in >> text;
  name.SetName(in.Good() ? PathOfStoredText(in, text) : std::string());
  return in;
}

// The earlier name is saved even when the new one is empty, so scopes may nest and each puts back
// what it found.
MainFileNameScope::MainFileNameScope(const std::string& fileName) : saved_(MainFileName()) {
  if (!fileName.empty()) MainFileName() = fileName;
}

MainFileNameScope::~MainFileNameScope() { MainFileName() = saved_; }

bool FileNameCompare(const char* a, const char* b) {
  if (a == nullptr || b == nullptr || *a == '\0' || *b == '\0') return false;
  struct stat sa;
  struct stat sb;
  // stat follows symbolic links, so a link and its target match, as do two hard links. If either
  // file is missing, only the path texts are compared.
  if (::stat(a, &sa) == 0 && ::stat(b, &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return detail::NormalisedPath(a) == detail::NormalisedPath(b);
}

namespace detail {

std::string ResolveStoredName(std::string name) {
  if (!IsRelativeName(name)) return name;
  const std::string directory = DirectoryPart(MainFileName());
  // A main file name without a directory gives nothing to join to, so the name stays relative.
  if (directory.empty()) return name;
  return JoinPath(directory, name);
}

} // namespace detail
