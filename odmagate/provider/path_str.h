// IoPathStr: a growable buffer for building paths.
#pragma once

#include <cstdint>
#include <memory>

// An owned character array with its capacity (in bytes, the final NUL included), always holding a
// NUL-terminated text. Paths are joined with "/".
class IoPathStr {
public:
  // An empty text in a buffer of `capacity` bytes (at least 1).
  explicit IoPathStr(uint32_t capacity = 260);
  IoPathStr(const IoPathStr&) = delete;
  IoPathStr& operator=(const IoPathStr&) = delete;

  const char* Text() const { return text_.get(); }
  operator const char*() const { return text_.get(); }
  uint32_t Length() const { return length_; }
  uint32_t Capacity() const { return capacity_; }

  // The text becomes empty; the capacity stays.
  void Clear();
  // The text becomes `text` (null is empty), growing the buffer when needed.
  void Set(const char* text);
  // Appends `text` (null is empty; it may be a piece of this buffer), growing the buffer when needed.
  void Append(const char* text);
  // Appends `text` joined by exactly one "/": one is inserted when the buffer does not end with "/"
  // and the text is not empty and does not begin with "/" (also when the buffer is empty, which
  // gives "/text"); the buffer's trailing "/" is dropped when the text begins with one. An empty
  // text appends nothing.
  void AppendPath(const char* text);

private:
  // `text` lies in this buffer.
  bool Holds(const char* text) const;
  // Room for `length` bytes of text and the NUL, keeping the text.
  void Grow(uint32_t length);

  std::unique_ptr<char[]> text_;
  uint32_t capacity_;
  uint32_t length_;
};
