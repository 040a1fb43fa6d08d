/*
 * Holds a user-defined attribute type as a value that can be copied, edited, compared and
 * streamed. Identity rests on the number alone, so a copy equals its source until it is
 * renumbered, however its headers are edited. Copy construction and assignment share one path, and
 * edits of the header list are passed to helpers in detail, which work on the array directly.
 * Reading and writing mirror each other field by field, so a change of order in one must be made
 * in the other.
 */
#include "vrtattr/model/attribute_type.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/vrtsys/system/random.h"
#include "vrtattr/model/detail/header_edits.h"
#include "vrtattr/model/detail/stream_forms.h"

namespace {

constexpr int32_t kDefaultColumnWidth = 120;
// Together 0x0F: the bits that assignment, reading and writing carry over, which leaves the
// temporary bit 0x10 with the object it was set on.
constexpr unsigned char kStreamedFlags = typeInUse | typeStructureMask | typeReserved;

} // namespace

bool CreateNameFromNumber(double number, std::string& text) {
  // Room for every double: the digits of the largest one, sign, point and six decimals.
  std::string out(std::numeric_limits<double>::max_exponent10 + 16, '\0');
  // The largest double needs 309 digits, and with sign, point and six decimals that makes 317
  // characters, within the 324 reserved.
  const std::to_chars_result r =
      std::to_chars(&out[0], &out[0] + out.size(), number, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return false;
  // to_chars writes no terminator, so the end pointer alone tells the length; without the cut the
  // name would keep trailing zero bytes.
  out.resize(static_cast<size_t>(r.ptr - out.data()));
  text = std::move(out);
  return true;
}

AtAttributeType::AtAttributeType()
    : widths_{kDefaultColumnWidth, kDefaultColumnWidth, kDefaultColumnWidth, kDefaultColumnWidth},
      number_(0.0), prevNumber_(-1.0), flags_(typeInUse | (structVariableTable << 1) | typeReserved),
      rowCount_(1), keys_{0, 0, 0, 0} {
  headers_.Add(new StHeader());
  headers_.Add(new StHeader());
  number_ = SetNumbType();
}

// Starting from the stream constructor gives assignment initialised flags to merge with, and
// avoids drawing a number and building two default headers only to replace them.
AtAttributeType::AtAttributeType(const AtAttributeType& other) : AtAttributeType(TapeInit()) {
  *this = other;
}

AtAttributeType::AtAttributeType(TapeInit)
    : widths_{kDefaultColumnWidth, kDefaultColumnWidth, kDefaultColumnWidth, kDefaultColumnWidth},
      number_(0.0), prevNumber_(-1.0), flags_(typeInUse | (structVariableTable << 1) | typeReserved),
      rowCount_(1), keys_{0, 0, 0, 0} {}

AtAttributeType::~AtAttributeType() = default;

AtAttributeType& AtAttributeType::operator=(const AtAttributeType& other) {
  // Without this check, self-assignment would flush the very headers it is about to copy.
  if (this == &other) return *this;
  name_ = other.name_;
  password_ = other.password_;
  for (int i = 0; i < 4; ++i) widths_[i] = other.widths_[i];
  number_ = other.number_;
  prevNumber_ = other.prevNumber_;
  // For example, source flags 0x1D over a target with 0x0F give 0x0D: the source's temporary bit
  // is dropped and the target's, here clear, is kept.
  flags_ = static_cast<unsigned char>((other.flags_ & kStreamedFlags) | (flags_ & typeTemporary));
  rowCount_ = other.rowCount_;
  // The flush must come before ownership is switched on, or headers that belong to another holder
  // would be deleted.
  headers_.Flush(defDelete);
  headers_.SetOwns(true); // the copies are the type's own, whoever held the old headers
  detail::AppendHeaderCopies(other.headers_, headers_);
  for (int i = 0; i < 4; ++i) keys_[i] = other.keys_[i];
  return *this;
}

bool AtAttributeType::ChangeType(int index, unsigned char kind, bool& changed) {
  return detail::ChangeHeaderKind(headers_, index, kind, changed);
}

bool AtAttributeType::Add(StHeader* header, int index, bool& changed) {
  return detail::AddHeader(headers_, header, index, changed);
}

bool AtAttributeType::Del(int index, bool& changed) { return detail::DeleteHeader(headers_, index, changed); }

bool AtAttributeType::Move(int from, int to, bool& changed) {
  return detail::MoveHeader(headers_, from, to, changed);
}

double AtAttributeType::SetNumbType() const { return RandNumber(); }

bool AtAttributeType::CmpPassword(const std::string& typed) const { return password_.Matches(typed); }

bool AtAttributeType::operator==(const AtAttributeType& other) const {
  return std::fabs(number_ - other.number_) < detail::kTypeNumberTolerance;
}

bool AtAttributeType::operator<(const AtAttributeType& other) const { return number_ < other.number_; }

int32_t AtAttributeType::GetColumnWidth(int i) const { return i >= 1 && i <= 4 ? widths_[i - 1] : 0; }

void AtAttributeType::SetColumnWidth(int i, int32_t width) {
  if (i >= 1 && i <= 4) widths_[i - 1] = width;
}

void AtAttributeType::SetStructure(StructureKind kind) {
  // A fixed table (2) set on flags 0x0F gives 0x09 once the mask is cleared, then 0x0D with 2
  // shifted to 0x04.
  flags_ = static_cast<unsigned char>((flags_ & ~typeStructureMask) | ((kind << 1) & typeStructureMask));
}

void AtAttributeType::Read(reader& in, AtAttributeType* type) {
  detail::ReadFinite(in, type->number_);
  detail::ReadFinite(in, type->prevNumber_);
  unsigned char flags = 0;
  int16_t rowCount = 0;
  in >> flags >> rowCount >> type->name_;
  type->flags_ = static_cast<unsigned char>((flags & kStreamedFlags) | (type->flags_ & typeTemporary));
  type->rowCount_ = rowCount;
  type->password_.Read(in);
  // Stored in the order 1, 4, 2, 3.
  static const int order[4] = {0, 3, 1, 2};
  // Stream values 120, 90, 100, 110 therefore land as widths 120, 100, 110, 90.
  for (int i : order) {
    int16_t width = 0;
    in >> width;
    type->widths_[i] = width;
  }
  detail::ReadObjectArray(in, type->headers_);
  // Cleared first so that an older stream, which has no keys, doesn't leave those the object held
  // before.
  for (uint32_t& key : type->keys_) key = 0;
  if (in.Version() >= kTypeKeysVersion)
    for (uint32_t& key : type->keys_) in >> key;
}

void AtAttributeType::Write(writer& out, const AtAttributeType* type) {
  out << type->number_ << type->prevNumber_ << static_cast<unsigned char>(type->flags_ & kStreamedFlags)
      << detail::Int16Form(type->rowCount_) << type->name_;
  type->password_.Write(out);
  static const int order[4] = {0, 3, 1, 2};
  for (int i : order) out << detail::Int16Form(type->widths_[i]);
  detail::WriteObjectArray(out, type->headers_);
  for (uint32_t key : type->keys_) out << key;
}

TAPE_REGISTER(AtAttributeType);
