/*
 * Compares and streams two-part document names, leaving the question of whether two paths are one
 * file to FileNameCompare and path resolution on reading to OpSmartFileName.
 */
#include "platform/vw3doc/document/file_or_lib_fragment_name.h"

#include "platform/vw3doc/document/smart_file_name.h"

bool MdFileOrLibFragmentName::IsEqualFileName(const char* fileName) const {
  return FileNameCompare(fileName_.c_str(), fileName);
}

bool MdFileOrLibFragmentName::operator==(const MdFileOrLibFragmentName& other) const {
  if (fragment_ != other.fragment_) return false;
  // FileNameCompare never matches an empty name, so two nameless values have to be found equal
  // here.
  if (fileName_.empty() || other.fileName_.empty()) return fileName_.empty() && other.fileName_.empty();
  return FileNameCompare(fileName_.c_str(), other.fileName_.c_str());
}

writer& operator<<(writer& out, const MdFileOrLibFragmentName& name) {
  return out << OpSmartFileName(name.GetFileName()) << name.GetFragment();
}

reader& operator>>(reader& in, MdFileOrLibFragmentName& name) {
  OpSmartFileName file;
  std::string fragment;
  in >> file >> fragment;
  if (in.Good() && fragment.find('\0') != std::string::npos) in.SetError(tapeBadObject);
  // Rebuilding the whole name keeps a failed read from leaving a file without its fragment.
  name = in.Good() ? MdFileOrLibFragmentName(file.GetName(), fragment) : MdFileOrLibFragmentName();
  return in;
}
