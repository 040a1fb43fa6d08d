// Writing objects of the attribute model to the object stream and reading them back, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"

namespace vrtattr_test {

// The whole stream (header included) of one object pointer.
inline std::vector<uint8_t> WriteOne(const TapeBase* object) {
  writer out;
  out.writeObjectPointer(object);
  EXPECT_TRUE(out.Good()) << std::hex << out.ErrorWord();
  return out.Bytes();
}

// The object of class T that the stream's first object pointer gives, owned by the caller (null when
// it gives none or one of another class); `error` receives the reader's error word.
template <class T>
std::unique_ptr<T> ReadOne(const std::vector<uint8_t>& bytes, uint32_t& error) {
  reader in(bytes.data(), bytes.size());
  TapeBase* got = in.readObjectPointer();
  T* object = dynamic_cast<T*>(got);
  if (object == nullptr) in.Discard(got);
  error = in.ErrorWord();
  return std::unique_ptr<T>(object);
}

// The same from a bare body read at `version`.
template <class T>
std::unique_ptr<T> ReadOneAt(const std::vector<uint8_t>& body, int32_t version, uint32_t& error) {
  reader in(body.data(), body.size(), version);
  TapeBase* got = in.readObjectPointer();
  T* object = dynamic_cast<T*>(got);
  if (object == nullptr) in.Discard(got);
  error = in.ErrorWord();
  return std::unique_ptr<T>(object);
}

// Write then read back; the reader must report no failure.
template <class T>
std::unique_ptr<T> RoundTrip(const T& object) {
  uint32_t error = 0;
  std::unique_ptr<T> back = ReadOne<T>(WriteOne(&object), error);
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u) << std::hex << error;
  return back;
}

// The body of a memory writer's stream: its bytes without the stream header.
inline std::vector<uint8_t> Body(const writer& out) {
  const std::vector<uint8_t>& all = out.Bytes();
  return std::vector<uint8_t>(all.begin() + tapeHeaderSize, all.end());
}

// True when `bytes` hold `text` somewhere.
inline bool Holds(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

} // namespace vrtattr_test
