#pragma once
// Id lists of topological names: MbIdArr (a list of unsigned 32-bit ids), MbVerIdArr (with the
// name version under which its ids were made), MbIdArrBuff_2 (the library's one two-slot scratch
// list), and the two stream forms of id lists.
//
// Stream forms (little-endian):
//   small list (LiSArray<unsigned int>):  count as uint8, then each id as uint32
//   general list (SArray<unsigned int>):  count as uint32, then each id as uint32

#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vw3topo/topology/lisarray.h"

class MbIdArr : public LiSArray<unsigned int> {
public:
  MbIdArr() = default;
  MbIdArr(const MbIdArr&) = default;
  MbIdArr& operator=(const MbIdArr&) = default;
  ~MbIdArr() override;

  // Puts a copy index at position 3: a list of fewer than 3 ids is first filled up with zeros to
  // 4 ids and its position 3 set (5, 6 gives 5, 6, 0, index); from 3 ids on the index is inserted
  // at position 3, later ids moving up (5, 6, 8, 9 gives 5, 6, 8, index, 9). False, the list
  // unchanged, when it is full (LiSArray::maxCount ids).
  bool SetCopyIndex(unsigned int index);
};

// An id list with its name version and its tag. The version 255 stands for the current name
// version wherever a version is copied from it; the tag is flag bits that travel with the ids
// (copied with them, never streamed; bit 0 marks the names of both pieces of a cut edge). Both are
// copied and compared with the ids.
class MbVerIdArr : public MbIdArr {
public:
  // Version 255 (current), tag 0.
  MbVerIdArr() : version(255), tag(0) {}
  explicit MbVerIdArr(unsigned char ver, unsigned char t = 0) : version(ver), tag(t) {}
  MbVerIdArr(const MbVerIdArr&) = default;
  MbVerIdArr& operator=(const MbVerIdArr&) = default;
  ~MbVerIdArr() override;

  unsigned char GetVersion() const { return version; }
  void SetVersion(unsigned char v) { version = v; }
  unsigned char GetTag() const { return tag; }
  void SetTag(unsigned char t) { tag = t; }

  // Same ids, version and tag.
  bool IsSame(const MbVerIdArr& other) const {
    return version == other.version && tag == other.tag && LiSArray<unsigned int>::operator==(other);
  }

private:
  unsigned char version;
  unsigned char tag;
};

// The two-slot scratch list of MbNameMaker::MakeName(unsigned int, MbName&): one object of the
// library, built at its load with two ids, both 0, and freed at its unload. Its slots are written
// by every such call, so that call is not reentrant (nor may it run on two threads at once).
class MbIdArrBuff_2 : public MbIdArr {
public:
  // The library's one list.
  static MbIdArrBuff_2& Buffer() { return buffer_; }
  ~MbIdArrBuff_2() override;

private:
  MbIdArrBuff_2();
  MbIdArrBuff_2(const MbIdArrBuff_2&) = delete;
  MbIdArrBuff_2& operator=(const MbIdArrBuff_2&) = delete;
  static MbIdArrBuff_2 buffer_;
};

// Reads a small id list: the list is emptied (storage freed) first and stays empty when the stream
// has failed before. A stored count of 255, more than a list holds, fails the read (tapeBadObject)
// with the list empty. A failure in the middle leaves the ids read before it.
reader& operator>>(reader& in, LiSArray<unsigned int>& list);
// Writes a small id list; stops before an id when the stream has failed (the count stays written).
writer& operator<<(writer& out, const LiSArray<unsigned int>& list);

// Reads a general id list: the array is emptied (count 0, storage kept) first and stays empty when
// the stream has failed before. A count larger than the bytes left can hold fails the read
// (tapeBadCount, see reader::CheckCount) with the array empty; otherwise the storage grows with the
// ids as they arrive, from a bounded first reservation. A failure in the middle leaves the ids read
// before it.
reader& operator>>(reader& in, SArray<unsigned int>& list);
// Writes a general id list; stops before an id when the stream has failed (the count stays written).
writer& operator<<(writer& out, const SArray<unsigned int>& list);
