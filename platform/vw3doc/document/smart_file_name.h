// File names: the process's main file name, the stored forms of a file name in object streams, and
// the comparison that tells whether two names are one file.
//
// In memory a file name is an OS path (bytes, UTF-8 on this system). Stored text is code-page text
// (CP1251), so a name is stored in the code page when it can be, and otherwise as its own bytes
// behind a marker that begins no code-page name:
//
// Stored form (writer << OpSmartFileName, reader >> OpSmartFileName): one string of the stream
// (uint32 byte count, then the bytes):
//   - empty: no name;
//   - the byte 0x01 (smartNameUtf8Marker) and then the path's bytes as they stand: a path that the
//     code page cannot hold (a name in another script, bytes that are not UTF-8), or one whose
//     code-page text would itself begin with 0x01;
//   - otherwise: the path in the code page.
//   So every name reads back exactly as written; none is refused or altered.
// Reading resolves a relative name against the directory of the main file name (a document being
// read sets it to its own file, so that the names it holds may be relative to it). A name is
// relative unless it begins with "/" or "\" or a drive ("C:"), so that names written on another
// system keep their meaning. A stored name holding a zero byte is damage: the stream's error word
// gets tapeBadObject and the name is empty.
//
// Older forms (read by GetReadAndCheckedOldStringFileName and GetReadAndCheckedStringFileName,
// written only by the crafting functions, for tests and converters): both begin with a signature
// of seven bytes, the decimal digits the reader is given; then
//   - old string form: the name in the code page, ended by a zero byte, at most
//     smartNameOldMaxBytes bytes before it;
//   - string form: a uint16 byte count and the name in the code page.
// A signature other than the reader's, a missing end or a short stream is damage: tapeBadObject
// (or the stream's own bits), an empty name, and nothing further of the record is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/vw3doc/tape.h"

constexpr char smartNameUtf8Marker = '\x01';
constexpr size_t smartNameSignatureBytes = 7;
constexpr size_t smartNameOldMaxBytes = 4095;

class OpSmartFileName {
public:
  OpSmartFileName() = default;
  // A null name is empty.
  OpSmartFileName(const char* name) : name_(name ? name : "") {}
  OpSmartFileName(std::string name) : name_(std::move(name)) {}

  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool IsEmpty() const { return name_.empty(); }

  // The process's main file name: the file whose relative names are being read (empty: none).
  static const std::string& GetMainFileName();
  // Sets it (null: none).
  static void SetMainFileName(const char* name);

  // A name of the stream in the old string form, or the string form, under `signature` (seven
  // digits); with `resolve` a relative name is resolved against the main file's directory. Empty,
  // with the damage in the stream's error word, as the forms above say.
  static std::string GetReadAndCheckedOldStringFileName(reader& in, const char* signature, bool resolve);
  static std::string GetReadAndCheckedStringFileName(reader& in, const char* signature, bool resolve);
  // Crafting: write a name in the old string form or the string form under the first seven bytes
  // of `signature`. True when the code page holds the name exactly (otherwise "?" stands for what
  // it cannot hold) and, for the old string form, it has no zero byte and at most
  // smartNameOldMaxBytes bytes (otherwise it is cut), for the string form at most 0xFFFF bytes.
  static bool WriteOldStringFileName(writer& out, std::string_view name, const char* signature);
  static bool WriteStringFileName(writer& out, std::string_view name, const char* signature);

private:
  std::string name_;
};

// Writes the name in the stored form above.
writer& operator<<(writer& out, const OpSmartFileName& name);
// Reads a name of the stored form above, resolving a relative one; empty on a stream failure.
reader& operator>>(reader& in, OpSmartFileName& name);

// Sets the main file name for as long as the object lives and then puts the earlier one back.
class MainFileNameScope {
public:
  // An empty name leaves the main file name as it is (and still restores it at the end).
  explicit MainFileNameScope(const std::string& fileName);
  ~MainFileNameScope();
  MainFileNameScope(const MainFileNameScope&) = delete;
  MainFileNameScope& operator=(const MainFileNameScope&) = delete;

private:
  std::string saved_;
};

// True when the two names are one file: the same device and inode when both name existing files,
// otherwise equal paths once both are made absolute and normalised (detail::NormalisedPath; letter
// case counts). An empty or null name is no file and equals nothing, not even another empty one.
bool FileNameCompare(const char* a, const char* b);

namespace detail {
// A stored name resolved: joined to the main file's directory when it is relative and the main file
// name has a directory; otherwise as it stands.
std::string ResolveStoredName(std::string name);
} // namespace detail
