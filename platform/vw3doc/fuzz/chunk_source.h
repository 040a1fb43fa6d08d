// A byte source for the object stream's tests and fuzzing: hands a memory block out in chunks of one size,
// so that values and records straddle chunk ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vw3doc/tape.h"

class ChunkSource : public TapeSource {
public:
  ChunkSource(const uint8_t* data, size_t size, size_t chunk) : data_(data), left_(size), chunk_(chunk) {}
  size_t Next(const uint8_t*& data) override {
    size_t n = left_ < chunk_ ? left_ : chunk_;
    data = data_;
    data_ += n;
    left_ -= n;
    return n;
  }
  uint64_t Left() const override { return left_; }

private:
  const uint8_t* data_;
  size_t left_;
  size_t chunk_;
};
