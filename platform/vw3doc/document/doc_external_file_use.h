// The files a document uses, for the document information dialog: a kind and a file name each, in
// an SPArray ordered by kind and then by name without regard to letter case.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vw3doc/containers/sparray.h"

// Kinds of external file use.
enum : int32_t {
  externalPartFile = 11,     // a part document
  externalAssemblyFile = 16, // an assembly document
  externalFragmentFile = 17, // a library of which the document uses a fragment
};

class VrtDocExternalFileUse {
public:
  VrtDocExternalFileUse(int32_t kind, std::string fileName) : kind_(kind), fileName_(std::move(fileName)) {}

  int32_t GetKind() const { return kind_; }
  const std::string& GetFileName() const { return fileName_; }

  // By kind, then by file name letter case ignored (CompareFileNamesNoCase).
  bool operator<(const VrtDocExternalFileUse& other) const;
  // The same kind and the same file name letter case ignored.
  bool operator==(const VrtDocExternalFileUse& other) const;

private:
  int32_t kind_;
  std::string fileName_;
};

// Adds a new use of `fileName` of `kind` to the list unless the name is null or empty or the list
// holds an equal use already; true when it was added. An owning list (as callers make it) deletes
// it with its other items; a list that owns none leaves that to the caller.
bool AddFileNameWithCheck(SPArray<VrtDocExternalFileUse>& list, int32_t kind, const char* fileName);
