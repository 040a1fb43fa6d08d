/*
 * Rewrites the lengths and checksums of a catalog image in place, so that changed bytes agree with
 * each other again. The order matters: lengths first, then the checksums inside the table, then
 * the table's own, and the header's last, as each later sum covers bytes written before it.
 */
#include "platform/vw3doc/fuzz/catalog_checksums.h"

#include <algorithm>
#include <cstring>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/catalog/detail/file_io.h"

namespace {

template <class T>
T Le(const uint8_t* p) {
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(p[i]) << (8 * i);
  return static_cast<T>(v);
}

template <class T>
void SetLe(uint8_t* p, T value) {
  uint64_t v = static_cast<uint64_t>(value);
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

size_t RepairCatalogChecksums(uint8_t* data, size_t size) {
  if (size < catalogHeaderSize || std::memcmp(data, "VWCT", 4) != 0) return size;
  uint64_t room = size - catalogHeaderSize;
  // A table length past the end is cut to what is there: with 100 bytes after the header and 400
  // stored, the table gets 100 and the data area 0.
  uint64_t tableLength = std::min<uint64_t>(Le<uint64_t>(data + 16), room);
  uint64_t dataLength = room - tableLength;
  SetLe<uint64_t>(data + 16, tableLength);
  SetLe<uint64_t>(data + 24, dataLength);
  uint8_t* table = data + catalogHeaderSize;
  const uint8_t* area = table + tableLength;
  size_t n = static_cast<size_t>(tableLength), pos = 0;
  // Walks the records as far as they hold together, giving each file its bytes' checksum.
  auto skipName = [&]() {
    if (pos >= n) return false;
    uint8_t form = table[pos++];
    if (form == EntryName::none) return true;
    if (pos + 2 > n) return false;
    uint16_t len = Le<uint16_t>(table + pos);
    pos += 2;
    // For a number the two bytes just read are the value itself, so no text follows.
    if (form == EntryName::number) return true;
    if (form != EntryName::text || len > n - pos) return false;
    pos += len;
    return true;
  };
  uint32_t count = Le<uint32_t>(data + 12);
  bool ok = skipName();
  for (uint32_t i = 0; ok && i < count && pos + 10 <= n; ++i) {
    uint8_t type = table[pos];
    pos += 10;
    if (!skipName()) break;
    if (type != Entry::file) continue;
    if (pos + 28 > n) break;
    uint64_t offset = Le<uint64_t>(table + pos);
    uint64_t length = Le<uint64_t>(table + pos + 8);
    // Subtracting instead of adding offset and length keeps huge values from wrapping round; a
    // record pointing outside the area keeps its old checksum.
    if (offset <= dataLength && length <= dataLength - offset)
      SetLe<uint32_t>(table + pos + 16, detail::Crc32(area + offset, static_cast<size_t>(length)));
    pos += 28;
  }
  SetLe<uint32_t>(data + 32, detail::Crc32(table, n));
  SetLe<uint32_t>(data + 44, detail::Crc32(data, catalogHeaderSize - 4));
  return size;
}
