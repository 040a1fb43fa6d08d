// The chain of documents being read, from the first one down to the one read now: a document that
// refers to a document already in the chain would be read inside its own reading.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/vw3doc/document/file_or_lib_fragment_name.h"

class MdDocumentOwnerNames {
public:
  // Appends a name.
  void Add(const MdFileOrLibFragmentName& name);
  // Appends the name of a file, or of a fragment of it (null or empty `fragment`: the whole file;
  // a null file name is empty).
  void Add(const char* fileName, const char* fragment);
  // Takes the last name away; nothing when the chain is empty.
  void RemoveLast();
  // True when the chain holds a name equal to `name` (MdFileOrLibFragmentName's equality).
  bool ExistName(const MdFileOrLibFragmentName& name) const;

  size_t Count() const { return names_.size(); }
  const MdFileOrLibFragmentName& operator[](size_t i) const { return names_[i]; }

private:
  std::vector<MdFileOrLibFragmentName> names_;
};
