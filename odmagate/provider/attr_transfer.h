// Attribute links: one host attribute tied to one DMS-defined attribute. Texts are code-page
// (CP1251) bytes.
#pragma once

#include <cstdint>
#include <string>

struct AttrTransfer {
  // The DMS attribute's name, or a write name and a read name joined by a "/".
  std::string name;
  int32_t id = 0;          // host attribute id
  int32_t priority = 0;    // 0 subordinate, 1 main, 2 always re-read, 3 always overwritten
  bool allowEmpty = false; // an empty DMS value is still passed to the host on open
};
