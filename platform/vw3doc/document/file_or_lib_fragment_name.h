// The name of a document: a file, and for a fragment of a library the fragment's path in it (its
// sections from the library's root joined by "|", code-page text).
//
// Stored form: the file name in OpSmartFileName's stored form (smart_file_name.h), then the fragment
// path as a string of the stream (uint32 byte count, then its bytes as they stand). A fragment path
// holding a zero byte is damage (tapeBadObject); a name read from a damaged or failed stream is
// empty in both parts.
#pragma once

#include <string>

#include "platform/vw3doc/tape.h"

class MdFileOrLibFragmentName {
public:
  MdFileOrLibFragmentName() = default;
  explicit MdFileOrLibFragmentName(std::string fileName, std::string fragment = std::string())
      : fileName_(std::move(fileName)), fragment_(std::move(fragment)) {}

  const std::string& GetFileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
  const std::string& GetFragment() const { return fragment_; }
  void SetFragment(std::string fragment) { fragment_ = std::move(fragment); }
  bool HasFragment() const { return !fragment_.empty(); }

  // True when `fileName` is this name's file (FileNameCompare).
  bool IsEqualFileName(const char* fileName) const;
  // Equal: the same fragment path (bytes) and the same file (FileNameCompare), or both without a
  // file name.
  bool operator==(const MdFileOrLibFragmentName& other) const;
  bool operator!=(const MdFileOrLibFragmentName& other) const { return !(*this == other); }

private:
  std::string fileName_;
  std::string fragment_;
};

writer& operator<<(writer& out, const MdFileOrLibFragmentName& name);
// Both parts empty on damage or a stream failure; the file name resolved as OpSmartFileName's is.
reader& operator>>(reader& in, MdFileOrLibFragmentName& name);
