// The edits of a header array, shared by the columns of a type and the fields of a record header.
#pragma once

#include <cstdint>

#include "core/containers/parray.h"

class StHeader;

namespace detail {

// Sets the kind bits of header `index` to the low four bits of `kind`, keeping its list flag.
// True, and `changed` set, when the index names a header; else nothing.
bool ChangeHeaderKind(PArray<StHeader>& headers, int index, unsigned char kind, bool& changed);
// Inserts `header` directly after header `index`; the array takes it. True, and `changed` set, when
// the index names a header; else nothing and the header stays the caller's. A null header, or one
// the array holds already, is refused the same way.
bool AddHeader(PArray<StHeader>& headers, StHeader* header, int index, bool& changed);
// Removes header `index`, deleting it when the array owns its items. True, and `changed` set, when
// the index names a header.
bool DeleteHeader(PArray<StHeader>& headers, int index, bool& changed);
// Moves header `from` so that it ends at index `to`, the headers between shifting by one. True, and
// `changed` set, when both indices name headers and differ.
bool MoveHeader(PArray<StHeader>& headers, int from, int to, bool& changed);
// Appends deep copies of the source's headers (null items stay null).
void AppendHeaderCopies(const PArray<StHeader>& source, PArray<StHeader>& target);
// True when `header` is `root` or lies among its field headers, at any depth.
bool HeaderTreeHolds(const StHeader& root, const StHeader* header);

// The row height of a new header: 2 × (240 div H) + 2 for the screen's character height H.
int32_t DefaultRowHeight();

} // namespace detail
