// The open-document registry: every 3D document in memory, with the count of its users.
//
// A document enters the registry at count 0 when it is constructed (RegisterDoc from its
// constructor); each later RegisterDoc adds a user. When the last user unregisters, the registry
// deletes the document, whose destructor removes its entry (whatever its count, so that a document
// its owner deletes while it is registered is not deleted again). A
// document nobody registered stays listed at count 0 until its owner deletes it. Documents whose
// count falls to 0 while another document is being deleted (the components of an assembly being
// deleted) wait in a pending list and are deleted afterwards, the last one first, so that the
// deletions run as a loop rather than a recursion. At unload the entries go; the documents still
// listed are not deleted. The registry is unguarded process-wide state: the host's thread only.
#pragma once

#include <cstdint>

#include "core/containers/parray.h"

class D3Document;
class MdFileOrLibFragmentName;

// One entry: the document (not owned) and its count of users.
struct InfoDocument {
  D3Document* document;
  uint32_t count;
};

class DocumentRegistration {
public:
  DocumentRegistration();
  ~DocumentRegistration();
  DocumentRegistration(const DocumentRegistration&) = delete;
  DocumentRegistration& operator=(const DocumentRegistration&) = delete;

  // The process's one registry.
  static DocumentRegistration& Instance();

  PArray<InfoDocument> entries; // owns its entries, in registration order
  PArray<D3Document> pending;   // owns nothing: documents waiting to be deleted
  D3Document* deleting;         // the document being deleted now, or null
};

// A document with an entry gains a user; one without gets an entry at count 0.
void RegisterDoc(D3Document& document);
// Searching from the last entry: an entry at count 0 is removed; otherwise the count falls by one
// and at 0 the document is deleted (see above). Nothing for a document without an entry.
void UnRegisterDoc(D3Document& document);
// The first entry's document whose file name is `fileName` (FileNameCompare), or null.
D3Document* FindRegisterDoc(const char* fileName);
// The first entry's document whose IsYourName accepts `name`, or null; `inUse`, when given and a
// document is found, receives whether its count is not 0 (left as it was otherwise).
D3Document* FindRegisterDoc(const MdFileOrLibFragmentName& name, bool* inUse);
// Whether the first entry of that file name has users; false when there is none.
bool DocumetInWork(const char* fileName);
// The count of the document's entry; 0 without one.
uint32_t GetReferenceCount(const D3Document& document);
bool IsRegisterDoc(const char* fileName);
bool IsRegisterDoc(D3Document& document);
namespace detail {
// What a document's destructor does: its entry goes whatever its count (the last one, searching
// from the end), and it leaves the pending deletions, so that a document its owner deletes while
// it is still registered is never deleted a second time by the registry.
void ForgetRegisterDoc(D3Document& document);
} // namespace detail

// Room for `count` further entries, before the components of an assembly are loaded.
void ReserveRegisterDoc(unsigned count);
// The entries' storage trimmed to their count, once they are loaded.
void AdjustRegisterDoc();
