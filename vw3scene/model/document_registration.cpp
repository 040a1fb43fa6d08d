/*
 * Keeps the process-wide list of documents and deletes a document when its last user leaves.
 * RegisterDoc and UnRegisterDoc move the count of an entry. UnRegisterDoc leaves the entry of a
 * document it deletes in the list and relies on the document's destructor to remove it through
 * ForgetRegisterDoc. A non-null `deleting` marks a deletion in progress and sends nested ones to
 * `pending`.
 */
#include "vw3scene/model/document_registration.h"

#include "platform/vw3doc/document/smart_file_name.h"
#include "vw3scene/model/document.h"

namespace {

// The index of the first entry of `document`, -1 when none.
int FindEntry(const DocumentRegistration& r, const D3Document& document) {
  for (unsigned i = 0; i < r.entries.Count(); ++i)
    if (r.entries[i]->document == &document) return static_cast<int>(i);
  return -1;
}

InfoDocument* FindByFileName(const char* fileName) {
  DocumentRegistration& r = DocumentRegistration::Instance();
  for (InfoDocument* info : r.entries)
    if (FileNameCompare(info->document->GetFileName().c_str(), fileName)) return info;
  return nullptr;
}

} // namespace

DocumentRegistration::DocumentRegistration() : entries(0, 1, true), pending(0, 1, false), deleting(nullptr) {}

DocumentRegistration::~DocumentRegistration() = default;

DocumentRegistration& DocumentRegistration::Instance() {
  static DocumentRegistration registration;
  return registration;
}

void RegisterDoc(D3Document& document) {
  DocumentRegistration& r = DocumentRegistration::Instance();
  // The first call only lists the document: construction and two more calls give a count of 2, and
  // the second UnRegisterDoc after that deletes it.
  const int at = FindEntry(r, document);
  if (at >= 0)
    ++r.entries[static_cast<unsigned>(at)]->count;
  else
    r.entries.Add(new InfoDocument{&document, 0});
}

namespace {

int FindLastEntry(const DocumentRegistration& r, const D3Document& document) {
  // The test comes before the decrement, so three entries are visited as 2, 1, 0 and an empty list
  // ends at once.
  for (unsigned i = r.entries.Count(); i-- > 0;)
    if (r.entries[i]->document == &document) return static_cast<int>(i);
  return -1;
}

} // namespace

void UnRegisterDoc(D3Document& document) {
  DocumentRegistration& r = DocumentRegistration::Instance();
  const int at = FindLastEntry(r, document);
  if (at < 0) return;
  InfoDocument* info = r.entries[static_cast<unsigned>(at)];
  // With no user to drop, just the entry goes; the document itself stays with its owner.
  if (info->count == 0) {
    r.entries.RemoveInd(static_cast<unsigned>(at), doDelete);
    return;
  }
  if (--info->count > 0) return;
  if (r.deleting != nullptr) {
    r.pending.Add(&document);
    return;
  }
  r.deleting = &document;
  delete &document;
  // A deletion can add to `pending`, so the count is read again on each pass; `deleting` stays
  // non-null throughout, which keeps nested calls from recursing.
  while (r.pending.Count() > 0) {
    D3Document* next = r.pending.RemoveInd(r.pending.Count() - 1, noDelete);
    r.deleting = next;
    delete next;
  }
  r.deleting = nullptr;
}

void detail::ForgetRegisterDoc(D3Document& document) {
  DocumentRegistration& r = DocumentRegistration::Instance();
  const int at = FindLastEntry(r, document);
  if (at >= 0) r.entries.RemoveInd(static_cast<unsigned>(at), doDelete);
  // Repeats until nothing is detached, so that no second copy of the pointer stays queued.
  while (r.pending.DetachObj(&document)) {
  }
}

D3Document* FindRegisterDoc(const char* fileName) {
  InfoDocument* info = FindByFileName(fileName);
  return info ? info->document : nullptr;
}

D3Document* FindRegisterDoc(const MdFileOrLibFragmentName& name, bool* inUse) {
  for (InfoDocument* info : DocumentRegistration::Instance().entries)
    if (info->document->IsYourName(name)) {
      if (inUse) *inUse = info->count != 0;
      return info->document;
    }
  return nullptr;
}

bool DocumetInWork(const char* fileName) {
  InfoDocument* info = FindByFileName(fileName);
  return info && info->count != 0;
}

uint32_t GetReferenceCount(const D3Document& document) {
  DocumentRegistration& r = DocumentRegistration::Instance();
  // A result of 0 means either a listed document without users or no entry; IsRegisterDoc tells
  // them apart.
  const int at = FindEntry(r, document);
  return at >= 0 ? r.entries[static_cast<unsigned>(at)]->count : 0;
}

bool IsRegisterDoc(const char* fileName) { return FindByFileName(fileName) != nullptr; }

bool IsRegisterDoc(D3Document& document) {
  return FindEntry(DocumentRegistration::Instance(), document) >= 0;
}

void ReserveRegisterDoc(unsigned count) {
  PArray<InfoDocument>& entries = DocumentRegistration::Instance().entries;
  entries.Reserve(count);
}

void AdjustRegisterDoc() { DocumentRegistration::Instance().entries.Adjust(); }
