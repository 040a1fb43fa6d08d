/*
 * Mixes each byte in by xor before multiplying, reading bytes unsigned whatever char's signedness.
 */
#include "platform/vw3doc/system/hash.h"

uint32_t hash(const char* text) {
  uint32_t h = 0x811C9DC5u;
  if (text == nullptr) return h;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    h ^= *p;
    h *= 0x01000193u;
  }
  return h;
}
