/*
 * Keeps one NUL-terminated text in a buffer that grows by doubling. Set and AppendPath put their
 * text in through Append, which has Grow make room before it copies, so that length_ and the final
 * NUL stay in step.
 */
#include "odmagate/provider/path_str.h"

#include <cstring>
#include <functional>
#include <new>
#include <string>

IoPathStr::IoPathStr(uint32_t capacity)
    : text_(new char[capacity ? capacity : 1]), capacity_(capacity ? capacity : 1), length_(0) {
  text_[0] = '\0';
}

void IoPathStr::Clear() {
  length_ = 0;
  text_[0] = '\0';
}

void IoPathStr::Set(const char* text) {
  Clear();
  Append(text);
}

void IoPathStr::Append(const char* text) {
  if (!text) return;
  if (Holds(text)) { // growth would move it
    const std::string copy(text);
    Append(copy.c_str());
    return;
  }
  const size_t n = std::strlen(text);
  // Caps the new length at 0xFFFFFFFE, so that length + 1 in Grow cannot wrap to 0.
  if (n > 0xFFFFFFFEu - length_) throw std::bad_alloc(); // no text of 4 GiB is a path
  Grow(length_ + static_cast<uint32_t>(n));
  std::memcpy(text_.get() + length_, text, n + 1);
  length_ += static_cast<uint32_t>(n);
}

void IoPathStr::AppendPath(const char* text) {
  if (!text || !*text) return;
  if (Holds(text)) { // the separator would change it
    const std::string copy(text);
    AppendPath(copy.c_str());
    return;
  }
  const bool endsWithSlash = length_ > 0 && text_[length_ - 1] == '/';
  if (text[0] == '/') {
    if (endsWithSlash) text_[--length_] = '\0';
  } else if (!endsWithSlash) {
    Append("/");
  }
  Append(text);
}

bool IoPathStr::Holds(const char* text) const {
  // std::less_equal orders even pointers into unrelated arrays, for which the built-in <= promises
  // no consistent answer.
  const std::less_equal<const char*> atOrBefore;
  return atOrBefore(text_.get(), text) && !atOrBefore(text_.get() + capacity_, text);
}

void IoPathStr::Grow(uint32_t length) {
  // An equal length is too long, as the NUL needs a byte: with capacity 260, length 259 stays, 260
  // grows to 520 and 600 to 1040.
  if (length < capacity_) return;
  uint32_t capacity = capacity_;
  while (capacity <= length) capacity = capacity > 0x7FFFFFFFu ? length + 1 : capacity * 2;
  std::unique_ptr<char[]> grown(new char[capacity]);
  std::memcpy(grown.get(), text_.get(), length_ + 1);
  text_ = std::move(grown);
  capacity_ = capacity;
}
