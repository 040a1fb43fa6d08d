// The system's string hash, which hosts use too: the image table files each class of model object
// under the low 16 bits of the hash of its class name, and a host asks by the same number.
#pragma once

#include <cstdint>

// FNV-1a over the bytes of the text up to its terminating zero, 32 bits: offset basis 0x811C9DC5,
// prime 0x01000193. A null text hashes as the empty one (0x811C9DC5).
uint32_t hash(const char* text);
