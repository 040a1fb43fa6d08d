/*
 * Edits an array of header pointers in place: change a kind, add, delete, move or copy. Each edit
 * that takes an index checks it first and returns false without touching anything when it does not
 * fit. `changed` is only ever set to true, so a caller can pass one flag through several edits and
 * must clear it itself.
 */
#include "vrtattr/model/detail/header_edits.h"

#include "platform/winui/window/screen.h"
#include "vrtattr/model/header.h"

namespace detail {

namespace {

// Tests the sign before the cast, since a negative index would become a huge unsigned one. The
// item named may still be null.
bool Names(const PArray<StHeader>& headers, int index) {
  return index >= 0 && static_cast<unsigned>(index) < headers.Count();
}

} // namespace

bool ChangeHeaderKind(PArray<StHeader>& headers, int index, unsigned char kind, bool& changed) {
  if (!Names(headers, index)) return false;
  if (StHeader* header = headers[index]) header->SetKind(kind);
  changed = true;
  return true;
}

bool AddHeader(PArray<StHeader>& headers, StHeader* header, int index, bool& changed) {
  if (header == nullptr || !Names(headers, index) || headers.IsExist(header)) return false;
  headers.AddAfter(header, static_cast<unsigned>(index));
  changed = true;
  return true;
}

bool DeleteHeader(PArray<StHeader>& headers, int index, bool& changed) {
  if (!Names(headers, index)) return false;
  headers.RemoveInd(static_cast<unsigned>(index), defDelete);
  changed = true;
  return true;
}

bool MoveHeader(PArray<StHeader>& headers, int from, int to, bool& changed) {
  if (from == to || !Names(headers, from) || !Names(headers, to)) return false;
  // The header itself moves: pointers to it stay valid and nothing is copied or deleted.
  StHeader* header = headers[from];
  // After detaching, `to` is already the final index in both directions. With A B C D, moving 1 to
  // 3 leaves A C D, and inserting at 3 gives A C D B.
  headers.DetachInd(static_cast<unsigned>(from));
  headers.InsertInd(static_cast<unsigned>(to), header);
  changed = true;
  return true;
}

void AppendHeaderCopies(const PArray<StHeader>& source, PArray<StHeader>& target) {
  target.Reserve(source.Count());
  for (unsigned i = 0; i < source.Count(); ++i) target.Add(source[i] ? new StHeader(*source[i]) : nullptr);
}

// Compares addresses, not contents, going depth first through the field headers. A null header is
// never found.
bool HeaderTreeHolds(const StHeader& root, const StHeader* header) {
  if (&root == header) return true;
  const PArray<StHeader>* fields = root.GetFieldHeaders();
  if (fields == nullptr) return false;
  for (unsigned i = 0; i < fields->Count(); ++i)
    if ((*fields)[i] != nullptr && HeaderTreeHolds(*(*fields)[i], header)) return true;
  return false;
}

int32_t DefaultRowHeight() {
  const int32_t h = GetScreenCharHeight();
  // The division is in whole numbers: a height of 16 gives 2 * 15 + 2 = 32, and 18 gives 2 * 13 +
  // 2 = 28. A height of 0 or less would break the division, so it counts as 0 and the result is 2.
  return 2 * (h > 0 ? 240 / h : 0) + 2;
}

} // namespace detail
