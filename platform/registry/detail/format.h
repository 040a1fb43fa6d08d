// The file format of registry trees (described for readers of the file in file_store.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/store.h"

namespace detail {

// The CRC-32 (IEEE 802.3, reflected) of `bytes`, continuing `crc` (0 to start).
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

// The bytes EncodeTree makes of `root`, counted without making them.
uint64_t EncodedSize(const RegistryNode& root);
// The whole file for `root`.
std::string EncodeTree(const RegistryNode& root);

// Reads a file's bytes into `root` (emptied first) as far as they are sound: every record up to
// the first one that is cut short, fails its check, breaks a rule or a bound. True when the whole
// file was sound up to its end record and nothing followed it.
bool DecodeTree(std::string_view bytes, RegistryNode& root);

} // namespace detail
