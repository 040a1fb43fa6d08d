#pragma once
// Topological names: MbName (the name of a vertex, edge or face), MbNameMaker and MbSNameMaker
// (which make names: a main name, one id per element of a sequence, an offset for end faces) and
// MbNameVersion (the name version of a document version).
//
// Name versions run from 0 to 4, 4 being current; 255 stands for the current one wherever a version
// is copied or compared as a request. Positions in a name's ids, by convention of the operations
// below: 0 the main name, 2 the cut index, from 3 on the copy indices (the newest at 3), those
// between given by the name maker.
//
// Stream forms (document versions compared as signed 32-bit numbers):
//   MbName        above 0x0580000C the ids as a small list (uint8 count); at 0x0580000C and below
//                 a general list (uint32 count) whose ids are appended to the ids the name holds;
//                 then from 0x0590004F on the name version as uint8 (before: GetVersion of the
//                 document version). The alternative ids and the tag are not stored.
//   MbNameMaker   main name (uint32); from 0x0590004F on the version (uint8), before it nothing
//                 (GetVersion of the document version).
//   MbSNameMaker  above 0x0580000C: the sequence ids as a general list, the MbNameMaker, the
//                 end-face offset (uint32). At 0x0580000C and below: one general list whose first
//                 id is the main name (0 for an empty list), taken out of the list; offset 0, the
//                 version left as it was.
// Writers always write the newest form (small list and version byte; the new maker form).

#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vw3topo/topology/id_arr.h"

class MbNameVersion {
public:
  // The name version of a document version (signed, bounds inclusive): -1 gives 4; up to
  // 0x0580001C 0; up to 0x058000F4 1; up to 0x05900019 2; up to 0x05900022 3; above 4.
  static unsigned char GetVersion(int32_t documentVersion);
  // The current name version, 4.
  static unsigned char GetDefVersion() { return 4; }
};

class MbName {
public:
  // No ids, the current name version (4), tag 0, no alternative ids.
  MbName();
  // The ids with their version and tag, and a copy of the alternative ids.
  MbName(const MbName& other);
  MbName& operator=(const MbName& other);
  // Deletes the alternative ids and frees the ids.
  virtual ~MbName();

  // The ids, with their version and tag.
  const MbVerIdArr& Ids() const { return ids; }
  MbVerIdArr& Ids() { return ids; }
  // The alternative ids (a second list under another name version), or null.
  const MbVerIdArr* AltIds() const { return altIds; }

  // The list to read or write under a name version (255: the current one). When it is the ids'
  // version or the current one: the ids, which take that version; if that changed their version
  // and there are no alternative ids yet, the ids as they were (their version, 255 as 4, and tag)
  // first become the alternative ids. Otherwise the alternative ids, made anew as a copy of the ids
  // with that version and the ids' tag unless they are of that version already.
  // Although const, it may so create, replace or keep the alternative ids and change the version of
  // the ids (mutable members): a name must not be read on two threads while one may call it. The
  // list returned stays valid until the next call of Names or a change of the name.
  MbVerIdArr& Names(unsigned char version) const;
  // In Names(version): the id at index below the count; beyond it index + last id − (count − 1)
  // (in wrapping 32-bit arithmetic), so that names continue from the last id; for an empty list
  // index itself.
  unsigned int GetName(unsigned int index, unsigned char version) const;
  // The first of the ids; without ids the first alternative id; else 0.
  unsigned int GetMainName() const;
  // Sets position 0 of the ids (appended when they are empty), and of the alternative ids when
  // there are any. A full list keeps what it holds.
  void SetMainName(unsigned int name);
  // Appends every id of Names(version) to out, in order.
  void AddNames(SArray<unsigned int>& out, unsigned char version) const;
  // In Names(version): zeros appended up to 3 ids, then position 2 set to index.
  void SetCutIndex(unsigned int index, unsigned char version);
  // MbIdArr::SetCopyIndex on the ids and on the alternative ids when there are any.
  void SetCopyIndex(unsigned int index);

private:
  mutable MbVerIdArr ids;
  mutable MbVerIdArr* altIds; // owned
};

// Reads a name in the form of the reader's version (see above); its alternative ids and tag stay.
// A damaged id list fails the read as the list readers do (id_arr.h); in the old form an id beyond
// what a small list holds fails it with tapeBadObject, the ids read before it kept.
reader& operator>>(reader& in, MbName& name);
// Writes the ids as a small list, then their version.
writer& operator<<(writer& out, const MbName& name);

class MbNameMaker {
public:
  // Main name 0xFFFFFFFF (none given), the current name version.
  MbNameMaker() : mainName(0xFFFFFFFFu), version(MbNameVersion::GetDefVersion()) {}
  explicit MbNameMaker(unsigned int name, unsigned char ver = MbNameVersion::GetDefVersion())
      : mainName(name), version(ver) {}

  unsigned int GetMainName() const { return mainName; }
  void SetMainName(unsigned int name) { mainName = name; }
  unsigned char GetVersion() const { return version; }
  void SetVersion(unsigned char ver) { version = ver; }

  // Makes name's list Names(version) the main name followed by the ids of extra, whatever it held
  // (its storage freed first). Ids beyond what a list holds are left out. extra may be a list of
  // the name itself.
  void MakeName(const MbIdArr& extra, MbName& name) const;
  // Makes name's list Names(version) the main name and id, through the library's two-slot list
  // (MbIdArrBuff_2): not reentrant, and never to be run on two threads at once.
  void MakeName(unsigned int id, MbName& name) const;

private:
  unsigned int mainName;
  unsigned char version;
};

reader& operator>>(reader& in, MbNameMaker& maker);
writer& operator<<(writer& out, const MbNameMaker& maker);

// The items are the sequence ids, one per element of a sequence (growth delta 2 in a new maker).
class MbSNameMaker : public SArray<unsigned int> {
public:
  // No ids; main name 0xFFFFFFFF, the current version, flag byte 0, end-face offset 0.
  MbSNameMaker();
  // No ids; the given main name and version, flag byte 0, end-face offset 0.
  explicit MbSNameMaker(unsigned int mainName, unsigned char version = MbNameVersion::GetDefVersion());
  // Ids, main name, version, flag byte and offset as they are.
  MbSNameMaker(const MbSNameMaker& other) = default;
  MbSNameMaker& operator=(const MbSNameMaker& other) = default;
  // Frees the ids.
  ~MbSNameMaker() override;

  const MbNameMaker& GetNameMaker() const { return maker; }
  MbNameMaker& SetNameMaker() { return maker; }
  unsigned int GetMainName() const { return maker.GetMainName(); }
  void SetMainName(unsigned int name) { maker.SetMainName(name); }
  unsigned char GetVersion() const { return maker.GetVersion(); }
  void SetVersion(unsigned char version) { maker.SetVersion(version); }
  // Flag bits copied with the maker, never stored; 0 in a new maker.
  unsigned char GetFlag() const { return flag; }
  void SetFlag(unsigned char f) { flag = f; }
  // Added to the main name to name the end faces.
  unsigned int GetEndFaceOffset() const { return endFaceOffset; }
  void SetEndFaceOffset(unsigned int offset) { endFaceOffset = offset; }

  // The sequence id at index below the count; beyond it index + last id − (count − 1) (wrapping
  // 32-bit arithmetic); without ids index itself.
  unsigned int GetName(unsigned int index) const;
  // Names an end face: MakeName(unsigned int, MbName&) with (main name + offset) · k in wrapping
  // 32-bit arithmetic (so not reentrant either). When the maker's version is not the current one
  // (255 counting as current), and the name's ids are then empty or begin with 0, and the name has
  // alternative ids, its ids (count, ids, version, tag) become a copy of them, which stay.
  void SetButtFaceName(MbName& name, int k) const;
  // Reverses the order of the sequence ids.
  void Inverse();
  // Appends other's sequence ids (room for all made at once); main name, version, flag and offset
  // stay. other may be this maker.
  void AddSNameMaker(const MbSNameMaker& other);
  // A new maker the caller owns: main name, flag byte and offset copied, the version too (255
  // becoming 4); its ids GetName(from), then GetName(i) for i from from + 1 while i is below both
  // to and count − 1, compared as signed 32-bit numbers. The first id is always there, also when
  // from lies beyond the ids.
  MbSNameMaker* GetSNameMakerFrom(unsigned int from, unsigned int to) const;

private:
  MbNameMaker maker;
  unsigned char flag;
  unsigned int endFaceOffset;
};

reader& operator>>(reader& in, MbSNameMaker& maker);
writer& operator<<(writer& out, const MbSNameMaker& maker);
