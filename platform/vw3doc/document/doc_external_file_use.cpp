/*
 * Orders file uses by kind and then name, and adds one to a sorted list unless an equal use is
 * held.
 */
#include "platform/vw3doc/document/doc_external_file_use.h"

#include "platform/vw3doc/system/letter_case.h"

bool VrtDocExternalFileUse::operator<(const VrtDocExternalFileUse& other) const {
  if (kind_ != other.kind_) return kind_ < other.kind_;
  return CompareFileNamesNoCase(fileName_, other.fileName_) < 0;
}

bool VrtDocExternalFileUse::operator==(const VrtDocExternalFileUse& other) const {
  return kind_ == other.kind_ && CompareFileNamesNoCase(fileName_, other.fileName_) == 0;
}

bool AddFileNameWithCheck(SPArray<VrtDocExternalFileUse>& list, int32_t kind, const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return false;
  VrtDocExternalFileUse* use = new VrtDocExternalFileUse(kind, fileName);
  if (list.Add(use) != nullptr) return true;
  // Add returned null, so the list did not take the object and it is still owned here.
  delete use;
  return false;
}
