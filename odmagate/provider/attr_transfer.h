// Attribute links: one host attribute tied to one DMS-defined attribute, and their stored form
// under HKEY_CLASSES_ROOT, key "ODMA32.Vertal5\Fields": one REG_DWORD value per link, named by the
// link name (a REG_SZ decimal text is also read). Texts are code-page (CP1251) bytes.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"

struct AttrTransfer {
  // The DMS attribute's name, or a write name and a read name joined by a "/".
  std::string name;
  int32_t id = 0;          // host attribute id
  int32_t priority = 0;    // 0 subordinate, 1 main, 2 always re-read, 3 always overwritten
  bool allowEmpty = false; // an empty DMS value is still passed to the host on open

  // The name written on save: the part before the first "/", else the whole name.
  std::string WriteName() const;
  // The name read on open: the part after the first "/", else the whole name.
  std::string ReadName() const;
};

// The key of the links below HKEY_CLASSES_ROOT.
extern const char* const linksKey; // "ODMA32.Vertal5\Fields"
// The widest host id a link can hold: bits 0 to 27 of the stored form.
constexpr int32_t linkIdLimit = 0x0FFFFFFF;

// The stored form of a link: id in bits 0 to 27 (bit 28 left 0), bit 29 allowEmpty, bits 31-30 the
// priority code (10 main, 01 always re-read, 11 always overwritten, 00 subordinate).
uint32_t EncodeLink(const AttrTransfer& link);
// The link of stored value `stored` (its name left alone); false for 0, which is no link.
bool DecodeLink(uint32_t stored, AttrTransfer* link);

// `format` with its first "%s" replaced by `name` and its second by `value`; every other character,
// a third "%s" too, copied as it stands. The format never reaches a printf.
std::string ApplyFormat(const std::string& format, const std::string& name, const std::string& value);
// How many times "%s" stands in `format`.
int32_t CountFormatSlots(const std::string& format);

// Replaces `links` by the stored links in registry order; none when the key is missing. A value
// whose name or data is over 1023 bytes is no link and is passed over; enumeration stops at the
// first value that cannot be read otherwise.
void LoadLinks(PArray<AttrTransfer>& links);
// Replaces the stored links by `links` in one step: either all are written or the stored ones stay.
// Without links the key is deleted. ERROR_SUCCESS or the registry's failure.
int32_t SaveLinks(const PArray<AttrTransfer>& links);
