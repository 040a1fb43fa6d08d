// The documents the provider has opened for the host: one record per DMS document, with the local
// file the connection manager handed out. Texts are code-page (CP1251) bytes.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"

// The value a linked host attribute had at the last exchange with the DMS.
struct AttributeValue {
  int32_t id = 0;    // host attribute id
  std::string value; // its text
};

struct DocIdAndFileName {
  std::string docId;             // DMS document id
  std::string fileName;          // local file name the connection manager gave
  std::string title;             // title text, or empty
  int32_t readOnly = 0;          // 1: opened in view mode; 0: for modification
  int32_t useCount = 0;          // host opens not yet closed; 0 for a new record
  PArray<AttributeValue> values; // owning: one per linked host attribute exchanged
};
