#pragma once
// Crafted stream bodies for the tests of id lists and names: little-endian bytes built field by
// field, read back by a bare-body reader at a chosen version.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vw3topo/topology/id_arr.h"

namespace topotest {

struct Body {
  std::vector<uint8_t> bytes;
  Body& U8(unsigned v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Body& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Body& Ids(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) U32(id);
    return *this;
  }
  // n ids counting up from first.
  Body& Run(uint32_t first, unsigned n) {
    for (unsigned i = 0; i < n; ++i) U32(first + i);
    return *this;
  }
};

// The ids of a list, in order.
template <class List>
std::vector<unsigned int> IdsOf(const List& list) {
  std::vector<unsigned int> out;
  for (unsigned i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

inline std::vector<unsigned int> Range(unsigned first, unsigned n) {
  std::vector<unsigned int> out;
  for (unsigned i = 0; i < n; ++i) out.push_back(first + i);
  return out;
}

// The failure bits of a stream's error word.
inline uint32_t Failure(const iobuf& s) { return s.ErrorWord() & ~tapeNoFailureMask; }

// The body a writer wrote (its header left off).
inline std::vector<uint8_t> BodyOf(const writer& w) {
  return std::vector<uint8_t>(w.Bytes().begin() + tapeHeaderSize, w.Bytes().end());
}

// Runs read over the body at the version, and then reads a sentinel put after the body: the read
// must leave the stream good and take exactly the body's bytes.
template <class Read>
void ExpectReadsExactly(const Body& body, int32_t version, Read read) {
  constexpr uint32_t kSentinel = 0xC0FFEEu;
  Body whole = body;
  whole.U32(kSentinel);
  reader r(whole.bytes.data(), whole.bytes.size(), version);
  read(r);
  uint32_t sentinel = 0;
  r >> sentinel;
  EXPECT_EQ(Failure(r), 0u);
  EXPECT_EQ(sentinel, kSentinel);
}

// The same for the stream operator of obj.
template <class T>
void ExpectReadExactly(const Body& body, int32_t version, T& obj) {
  ExpectReadsExactly(body, version, [&](reader& r) { r >> obj; });
}

} // namespace topotest
