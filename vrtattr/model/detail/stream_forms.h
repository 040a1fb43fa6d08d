// Stream forms shared by the attribute classes (types, headers, columns, values).
//
// Arrays:
//
//   value array SArray<T>            count (uint32), then each item in T's own form
//   pointer array PArray<T>          owning flag (one byte, 0 or 1), count (uint32), then each item
//                                    as an object pointer (a null item as the null pointer)
//   string array PArray<std::string> owning flag (one byte), count (uint32), then each string
//
// Writers write the items while the stream shows no failure. Readers empty the target first (a
// pointer or string array deletes its items when it owns them), read nothing more once the stream
// has failed, check every count against the bytes left before they reserve storage for it, and stop
// at the first failure with the items read so far (a count the bytes cannot hold leaves the array
// empty, with tapeBadCount).
//
// A pointer or string array always owns what it reads: the objects and strings a reader makes have
// no other owner. Its owning flag byte is read and skipped, and writers write the array's own flag.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"

namespace detail {

// The 16-bit form of a 32-bit field (row heights, row counts, widths): clamped to the range of int16,
// so that a larger value is written as the nearest one the field holds instead of wrapping around.
int16_t Int16Form(int32_t value);
// Reads a double into `value`; one that is not finite is refused as damage (tapeBadObject, `value`
// unchanged).
void ReadFinite(reader& in, double& value);

// Count, then the items (T: char, unsigned char, int32_t, uint32_t, float or double).
template <class T>
void WriteValueArray(writer& out, const SArray<T>& array) {
  out << static_cast<uint32_t>(array.Count());
  for (unsigned i = 0; i < array.Count() && out.Good(); ++i) out << array[i];
}

// The count and the items written by WriteValueArray: the array is emptied first (storage kept) and
// then holds the items read before the stream failed.
template <class T>
void ReadValueArray(reader& in, SArray<T>& array) {
  array.Flush();
  if (!in.Good()) return;
  uint32_t count = 0;
  in >> count;
  if (!in.Good() || count == 0 || !in.CheckCount(count, sizeof(T))) return;
  array.SetMaxCount(count, true);
  while (array.Count() < count && in.Good()) {
    T item{};
    in >> item;
    if (!in.Good()) break;
    array.Add(item);
  }
}

// Owning flag, count, then each item as an object pointer (T derives from TapeBase).
template <class T>
void WriteObjectArray(writer& out, const PArray<T>& array) {
  out << static_cast<unsigned char>(array.Owns() ? 1 : 0) << static_cast<uint32_t>(array.Count());
  for (unsigned i = 0; i < array.Count() && out.Good(); ++i) out.writeObjectPointer(array[i]);
}

// The same form for an array that may be absent: a null array is written as an empty owning one.
template <class T>
void WriteObjectArray(writer& out, const PArray<T>* array) {
  if (array != nullptr) {
    WriteObjectArray(out, *array);
    return;
  }
  out << static_cast<unsigned char>(1) << static_cast<uint32_t>(0);
}

// The items written by WriteObjectArray, into an owning array emptied first. Each item is an object
// this stream makes there and then: null stays a null item; an object of another class, or one the
// stream handed out before (a back reference, which would give the object two owners), becomes a null
// item with tapeBadObject and goes back to the reader (Discard), so reading stops after it.
template <class T>
void ReadObjectArray(reader& in, PArray<T>& array) {
  array.Flush(defDelete);
  array.SetOwns(true);
  if (!in.Good()) return;
  unsigned char owns = 0;
  uint32_t count = 0;
  in >> owns >> count;
  if (!in.Good() || count == 0 || !in.CheckCount(count, 1)) return;
  array.SetMaxCount(count, true);
  while (array.Count() < count && in.Good()) {
    const uint32_t next = in.RegisteredCount();
    TapeBase* got = in.readObjectPointer();
    if (got == nullptr && !in.Good()) break; // no item: the stream failed
    T* item = got != nullptr ? dynamic_cast<T*>(got) : nullptr;
    const bool fresh = got != nullptr && in.RegisteredCount() > next && in.RegisteredObject(next) == got;
    if (got != nullptr && (item == nullptr || !fresh)) {
      in.Discard(got);
      in.SetError(tapeBadObject);
      item = nullptr;
    }
    array.Add(item);
  }
}

// Owning flag, count, then each string (a null item as an empty string).
void WriteStringArray(writer& out, const PArray<std::string>& array);
// The same form for an array that may be absent: a null array is written as an empty owning one.
void WriteStringArray(writer& out, const PArray<std::string>* array);
// The strings written by WriteStringArray, into an owning array emptied first.
void ReadStringArray(reader& in, PArray<std::string>& array);

} // namespace detail
