/*
 * Keeps names as a stack, adding and removing only at the end, while the lookup scans every entry
 * with the names' own equality, so two spellings of one existing file match.
 */
#include "platform/vw3doc/document/document_owner_names.h"

#include <algorithm>

void MdDocumentOwnerNames::Add(const MdFileOrLibFragmentName& name) { names_.push_back(name); }

void MdDocumentOwnerNames::Add(const char* fileName, const char* fragment) {
  names_.emplace_back(fileName ? fileName : "", fragment ? fragment : "");
}

void MdDocumentOwnerNames::RemoveLast() {
  if (!names_.empty()) names_.pop_back();
}

bool MdDocumentOwnerNames::ExistName(const MdFileOrLibFragmentName& name) const {
  return std::any_of(names_.begin(), names_.end(),
                     [&](const MdFileOrLibFragmentName& n) { return n == name; });
}
