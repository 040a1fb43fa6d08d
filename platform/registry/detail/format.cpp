/*
 * Turns a tree of keys and values into one string of bytes and back. The bytes are the magic, a
 * checked record for each value and key in depth-first order, and an end record; the root has no
 * key record, so its values follow the magic directly. A value record does not name its key: it
 * belongs to the last key read, which is why the encoder writes a key's values before its subkeys.
 * The size count repeats the encoder's layout, so the two must change together.
 */
#include "platform/registry/detail/format.h"

#include <array>
#include <unordered_set>
#include <vector>

#include "platform/registry/detail/rules.h"

namespace detail {

namespace {

constexpr std::string_view magic("VWREG\x1A\x01\x00", 8);
constexpr char keyRecord = 'K';
constexpr char valueRecord = 'V';
constexpr char endRecord = 'E';
constexpr size_t recordFrame = 1 + 4 + 4; // kind, length, check
constexpr uint64_t maxKeyBody = 2 + regMaxKeyName;
// The body holds a 4-byte type and a 2-byte name length ahead of the name and the data; the data
// has no length of its own and takes what is left.
constexpr uint64_t maxValueBody = 4 + 2 + uint64_t{regMaxValueName} + regMaxData;

void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU16(std::string_view in, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(in[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(in[at + 1])) << 8;
}

uint32_t GetU32(std::string_view in, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

// The check covers the kind and length bytes as well as the body. An empty body still makes a
// record of 9 bytes.
void PutRecord(std::string& out, char kind, std::string_view body) {
  const size_t start = out.size();
  out.push_back(kind);
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.append(body.data(), body.size());
  PutU32(out, Crc32(std::string_view(out).substr(start)));
}

std::string ValueBody(const RegistryValue& value) {
  std::string body;
  PutU32(body, value.type);
  PutU16(body, static_cast<uint32_t>(value.name.size()));
  body += value.name;
  body += value.data;
  return body;
}

void EncodeValues(std::string& out, const RegistryNode& node) {
  for (const RegistryValue& value : node.values) PutRecord(out, valueRecord, ValueBody(value));
}

// Writes the key, its values, then its subkeys. The depth alone tells the reader where a key
// hangs: A holding B, followed by a sibling C, gives the depths 1, 2, 1.
void EncodeKey(std::string& out, const RegistryNode& node, uint32_t depth) {
  std::string body;
  PutU16(body, depth);
  body += node.name;
  PutRecord(out, keyRecord, body);
  EncodeValues(out, node);
  for (const RegistryNode& sub : node.subkeys) EncodeKey(out, sub, depth + 1);
}

uint64_t NodeSize(const RegistryNode& node, bool root) {
  uint64_t size = root ? 0 : recordFrame + 2 + node.name.size();
  for (const RegistryValue& value : node.values)
    size += recordFrame + 4 + 2 + value.name.size() + value.data.size();
  for (const RegistryNode& sub : node.subkeys) size += NodeSize(sub, false);
  return size;
}

} // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The complement here undoes the one on return, so Crc32(b, Crc32(a)) equals the check of a and
  // b joined.
  crc = ~crc;
  for (char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint64_t EncodedSize(const RegistryNode& root) { return magic.size() + NodeSize(root, true) + recordFrame; }

std::string EncodeTree(const RegistryNode& root) {
  std::string out(magic);
  EncodeValues(out, root);
  for (const RegistryNode& sub : root.subkeys) EncodeKey(out, sub, 1);
  PutRecord(out, endRecord, std::string_view());
  return out;
}

bool DecodeTree(std::string_view bytes, RegistryNode& root) {
  root = RegistryNode();
  bool whole = true;
  // An oversized input is still read up to the bound, but can no longer count as whole.
  if (bytes.size() > regMaxStoreSize) {
    bytes = bytes.substr(0, regMaxStoreSize);
    whole = false;
  }
  if (bytes.substr(0, magic.size()) != magic) return false;

  // The keys from the root to the last key read: only they can still receive keys and values.
  struct Level {
    RegistryNode* node;
    std::unordered_set<std::string> subkeyNames;
  };
  std::vector<Level> path;
  path.push_back(Level{&root, {}});
  std::unordered_set<std::string> valueNames; // of the last key read

  size_t pos = magic.size();
  for (;;) {
    // pos never passes the end, because the length is tested against the remaining bytes before
    // pos moves; so these subtractions cannot wrap.
    if (bytes.size() - pos < recordFrame) return false;
    const char kind = bytes[pos];
    const uint64_t length = GetU32(bytes, pos + 1);
    if (length > bytes.size() - pos - recordFrame) return false;
    // An end record or an unknown kind gets the value bound here and is judged by its kind further
    // down.
    if (kind == keyRecord ? length > maxKeyBody : length > maxValueBody) return false;
    const std::string_view record = bytes.substr(pos, 5 + length);
    if (Crc32(record) != GetU32(bytes, pos + 5 + length)) return false;
    const std::string_view body = record.substr(5);
    pos += recordFrame + length;

    if (kind == endRecord) return body.empty() && pos == bytes.size() && whole;
    if (kind == keyRecord) {
      if (body.size() < 2) return false;
      const uint32_t depth = GetU16(body, 0);
      const std::string_view name = body.substr(2);
      // With the path root, A (size 2), depth 2 makes a child of A, depth 1 drops A and makes its
      // sibling, and depth 3 is refused because it would skip a level.
      if (depth < 1 || depth > path.size() || depth > regMaxDepth || !ValidKeyName(name)) return false;
      path.erase(path.begin() + depth, path.end());
      Level& parent = path.back();
      if (!parent.subkeyNames.insert(FoldName(name)).second) return false;
      // Earlier siblings have just left the path, so no pointer in it goes stale if the subkeys
      // move as their container grows.
      parent.node->subkeys.emplace_back();
      RegistryNode* child = &parent.node->subkeys.back();
      child->name = std::string(name);
      // Growing the path may move its levels, so parent must not be used after this.
      path.push_back(Level{child, {}});
      // Names need to be unique only within one key. The root's values, read before the first key,
      // use the same set.
      valueNames.clear();
    } else if (kind == valueRecord) {
      if (body.size() < 6) return false;
      const uint32_t type = GetU32(body, 0);
      const size_t nameLength = GetU16(body, 4);
      if (nameLength > body.size() - 6) return false;
      const std::string_view name = body.substr(6, nameLength);
      const std::string_view data = body.substr(6 + nameLength);
      if (!ValidValueName(name) || !IsStoredData(type, data)) return false;
      // A second value of the same name, letter case aside, ends the reading; what was added
      // before it stays in root.
      if (!valueNames.insert(FoldName(name)).second) return false;
      path.back().node->values.push_back(RegistryValue{std::string(name), type, std::string(data)});
    } else {
      return false;
    }
  }
}

} // namespace detail
