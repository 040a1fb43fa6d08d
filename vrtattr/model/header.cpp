/*
 * Keeps one column description together with the two arrays it owns, the allowed texts and the
 * nested field headers, through copying, editing and streaming. Copying and reading both drop the
 * old arrays before they build new ones. Edits of a record's fields go to shared functions that
 * work on the nested array. The kind byte decides which parts the stream holds, so Read and Write
 * must branch on it in the same way and order.
 */
#include "vrtattr/model/header.h"

#include "vrtattr/model/detail/header_edits.h"
#include "vrtattr/model/detail/stream_forms.h"

StHeader::StHeader()
    : kind_(colUnsignedInt), maxLength_(0), fieldKey_(0), min_(0.0), max_(0.0), default_("0"),
      rowHeight_(detail::DefaultRowHeight()), valueList_(nullptr), fieldHeaders_(nullptr) {}

// The delegated constructor sets both array pointers to null first; assignment deletes whatever
// they point to, so they must be valid by then.
StHeader::StHeader(const StHeader& other) : StHeader(TapeInit()) { *this = other; }

StHeader::StHeader(TapeInit)
    : kind_(colUnsignedInt), maxLength_(0), fieldKey_(0), min_(0.0), max_(0.0), default_("0"), rowHeight_(0),
      valueList_(nullptr), fieldHeaders_(nullptr) {}

StHeader::~StHeader() {
  DeleteValueList();
  DeleteFieldHeaders();
}

StHeader& StHeader::operator=(const StHeader& other) {
  if (this == &other) return *this;
  if (detail::HeaderTreeHolds(*this, &other)) {
    // One of this header's own fields: deleting the old fields would delete the source.
    const StHeader source(other);
    // The local copy lies outside this header's tree, so the second call passes the check above
    // and does the real work.
    return *this = source;
  }
  // A header that stopped being a record may still hold its field headers: they go as well, so that
  // none is left behind when the source brings new ones.
  DeleteFieldHeaders();
  // The list flag keeps describing the old value list until that is deleted below. A kind byte of
  // 0x18 taking kind 9 becomes 0x19 here, then 0x09, and 0x19 again only if the source has a list.
  kind_ = static_cast<unsigned char>((kind_ & ~columnKindMask) | other.GetKind());
  name_ = other.name_;
  maxLength_ = other.maxLength_;
  fieldKey_ = other.fieldKey_;
  min_ = other.min_;
  max_ = other.max_;
  rowHeight_ = other.rowHeight_;
  default_ = other.default_;
  if (other.IsRecord()) {
    // A record source without an array still gives the copy an empty one, because the edits of a
    // record refuse a null array.
    fieldHeaders_ = new PArray<StHeader>();
    if (other.fieldHeaders_ != nullptr) detail::AppendHeaderCopies(*other.fieldHeaders_, *fieldHeaders_);
  }
  DeleteValueList();
  kind_ &= static_cast<unsigned char>(~columnListFlag);
  if (other.HasValueList()) {
    kind_ |= columnListFlag;
    valueList_ = new PArray<std::string>();
    if (other.valueList_ != nullptr) {
      valueList_->Reserve(other.valueList_->Count());
      // A null text becomes an empty string in the copy, so the count and the positions of the
      // other texts stay the same.
      for (const std::string* text : *other.valueList_)
        valueList_->Add(new std::string(text ? *text : std::string()));
    }
  }
  return *this;
}

bool StHeader::ChangeTypeInRec(int index, unsigned char kind, bool& changed) {
  return fieldHeaders_ != nullptr && detail::ChangeHeaderKind(*fieldHeaders_, index, kind, changed);
}

// When this refuses, the header has not been handed on or deleted, so it is still the caller's.
bool StHeader::AddInRec(StHeader* header, int index, bool& changed) {
  // A header that holds this one would make the record its own field.
  if (fieldHeaders_ == nullptr || header == nullptr || detail::HeaderTreeHolds(*header, this)) return false;
  return detail::AddHeader(*fieldHeaders_, header, index, changed);
}

bool StHeader::DelInRec(int index, bool& changed) {
  return fieldHeaders_ != nullptr && detail::DeleteHeader(*fieldHeaders_, index, changed);
}

bool StHeader::MoveInRec(int from, int to, bool& changed) {
  return fieldHeaders_ != nullptr && detail::MoveHeader(*fieldHeaders_, from, to, changed);
}

void StHeader::SetKind(unsigned char kind) {
  kind_ = static_cast<unsigned char>((kind_ & ~columnKindMask) | (kind & columnKindMask));
}

void StHeader::SetValueList(PArray<std::string>* list) {
  // Passing the list already held must not delete it, or the member would point to freed memory.
  if (list != valueList_) DeleteValueList();
  valueList_ = list;
  if (list != nullptr) {
    list->SetOwns(true);
    kind_ |= columnListFlag;
  } else {
    kind_ &= static_cast<unsigned char>(~columnListFlag);
  }
}

void StHeader::SetFieldHeaders(PArray<StHeader>* headers) {
  if (headers == fieldHeaders_) return;
  DeleteFieldHeaders();
  if (headers != nullptr) headers->SetOwns(true);
  fieldHeaders_ = headers;
}

void StHeader::Read(reader& in, StHeader* header) {
  int16_t rowHeight = 0;
  unsigned char kind = 0;
  in >> header->name_ >> rowHeight >> header->default_ >> kind;
  header->rowHeight_ = rowHeight;
  // Bits 5-7 are dropped: 0xF9 is kept as 0x19, a record with the list flag.
  header->kind_ = static_cast<unsigned char>(kind & (columnKindMask | columnListFlag));
  // Each kind reads only its own part, so all the optional parts are reset first. Otherwise a
  // header read a second time as a text column would keep its old range.
  header->min_ = 0.0;
  header->max_ = 0.0;
  header->maxLength_ = 0;
  header->DeleteValueList();
  header->DeleteFieldHeaders();
  const unsigned char k = header->GetKind();
  // Relies on the numeric kinds being contiguous, 1 to 7. A kind with no part of its own, such as
  // 0 or 10, goes straight on to the field key.
  if (k >= colChar && k <= colDouble) {
    detail::ReadFinite(in, header->min_);
    detail::ReadFinite(in, header->max_);
  } else if (k == colString) {
    in >> header->maxLength_;
  } else if (k == colRecord) {
    header->fieldHeaders_ = new PArray<StHeader>();
    detail::ReadObjectArray(in, *header->fieldHeaders_);
  }
  in >> header->fieldKey_;
  if (header->HasValueList()) {
    header->valueList_ = new PArray<std::string>();
    detail::ReadStringArray(in, *header->valueList_);
  }
}

void StHeader::Write(writer& out, const StHeader* header) {
  out << header->name_ << detail::Int16Form(header->rowHeight_) << header->default_
      << static_cast<unsigned char>(header->kind_ & (columnKindMask | columnListFlag));
  const unsigned char k = header->GetKind();
  if (k >= colChar && k <= colDouble)
    out << header->min_ << header->max_;
  else if (k == colString)
    out << header->maxLength_;
  else if (k == colRecord)
    detail::WriteObjectArray(out, header->fieldHeaders_);
  out << header->fieldKey_;
  // A null list is written as an empty array, so the bytes still match what the flag announces to
  // the reader.
  if (header->HasValueList()) detail::WriteStringArray(out, header->valueList_);
}

// Leaves the list flag alone: each caller that keeps the header sets the flag itself, before or
// after this call.
void StHeader::DeleteValueList() {
  PArray<std::string>* list = valueList_;
  valueList_ = nullptr;
  delete list;
}

// Field headers delete their own fields in turn, so one call removes the whole nested tree.
void StHeader::DeleteFieldHeaders() {
  PArray<StHeader>* headers = fieldHeaders_;
  fieldHeaders_ = nullptr;
  delete headers;
}

TAPE_REGISTER(StHeader);
