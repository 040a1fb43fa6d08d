/*
 * Keeps, reads and writes the id lists that name topological objects, and fills them from name
 * makers. A name has one main list and at most one alternative list under another version; access
 * under a requested version goes through Names, which picks, creates or replaces a list even on a
 * const name. Makers write through that same choice, so the version a maker carries decides which
 * list it fills. The readers branch on the document version of the tape, while the writers know
 * only the newest form, so their field order has to match the newest branch of the readers.
 */
#include "vw3topo/topology/name.h"

#include <algorithm>

#include "vw3topo/topology/detail/general_ids.h"

namespace {

// The document versions at which the stored names changed: small id lists above the first,
// general ones up to it; the name version stored from the second on.
constexpr int32_t kSmallListVersion = 0x0580000C;
// Tested with >=, whereas kSmallListVersion is tested with >: a document at 0x0580000C still has
// the general list, one at 0x0590004F already has the version byte.
constexpr int32_t kVersionByteVersion = 0x0590004F;

// The document versions up to which each name version was written (bounds inclusive).
constexpr int32_t kNameVersion0Upto = 0x0580001C;
constexpr int32_t kNameVersion1Upto = 0x058000F4;
constexpr int32_t kNameVersion2Upto = 0x05900019;
constexpr int32_t kNameVersion3Upto = 0x05900022;

// Position of the cut index in a name's ids.
constexpr unsigned kCutIndexPosition = 2;

unsigned char Current(unsigned char version) {
  return version == 255 ? MbNameVersion::GetDefVersion() : version;
}

// Sequence names beyond the end continue from the last id.
template <class List>
unsigned int NameAt(const List& list, unsigned count, unsigned int index) {
  if (index < count) return list[index];
  if (count == 0) return index;
  // With ids {7, 20}, index 2 gives 2 + 20 - 1 = 21 and index 3 gives 22. The empty list has to be
  // handled before this, since count - 1 would wrap.
  return index + list[count - 1] - (count - 1);
}

} // namespace

unsigned char MbNameVersion::GetVersion(int32_t documentVersion) {
  // Has to come before the range tests: as a signed number -1 lies below every bound and would
  // give 0.
  if (documentVersion == -1) return GetDefVersion();
  if (documentVersion <= kNameVersion0Upto) return 0;
  if (documentVersion <= kNameVersion1Upto) return 1;
  if (documentVersion <= kNameVersion2Upto) return 2;
  if (documentVersion <= kNameVersion3Upto) return 3;
  return 4;
}

MbName::MbName() : ids(MbNameVersion::GetDefVersion()), altIds(nullptr) {}

MbName::MbName(const MbName& other)
    : ids(other.ids), altIds(other.altIds ? new MbVerIdArr(*other.altIds) : nullptr) {}

MbName& MbName::operator=(const MbName& other) {
  if (&other == this) return *this;
  // Copied before anything of this name changes, so an allocation that throws leaves the name as
  // it was.
  MbVerIdArr* alt = other.altIds ? new MbVerIdArr(*other.altIds) : nullptr;
  ids = other.ids;
  delete altIds;
  altIds = alt;
  return *this;
}

MbName::~MbName() { delete altIds; }

MbVerIdArr& MbName::Names(unsigned char version) const {
  const unsigned char cur = MbNameVersion::GetDefVersion();
  version = Current(version);
  // Example: ids of version 2 without alternatives, asked for version 4, are first copied to
  // altIds as version 2, then relabelled 4. A later request for 2 finds that copy; a request for 3
  // replaces it with a fresh copy of the ids.
  if (version == ids.GetVersion() || version == cur) {
    if (version != ids.GetVersion() && altIds == nullptr) {
      altIds = new MbVerIdArr(ids);
      altIds->SetVersion(Current(ids.GetVersion()));
    }
    // Only the version changes here; the id values stay and are not converted.
    ids.SetVersion(version);
    return ids;
  }
  if (altIds != nullptr && altIds->GetVersion() != version) {
    delete altIds;
    altIds = nullptr;
  }
  if (altIds == nullptr) {
    altIds = new MbVerIdArr(ids);
    altIds->SetVersion(version);
  }
  return *altIds;
}

unsigned int MbName::GetName(unsigned int index, unsigned char version) const {
  const MbVerIdArr& list = Names(version);
  return NameAt(list, list.Count(), index);
}

unsigned int MbName::GetMainName() const {
  if (!ids.IsEmpty()) return ids[0];
  if (altIds != nullptr && !altIds->IsEmpty()) return (*altIds)[0];
  return 0;
}

void MbName::SetMainName(unsigned int name) {
  // Goes to both lists directly instead of through Names, so no version changes and no alternative
  // list is created.
  for (MbVerIdArr* list : {&ids, altIds}) {
    if (list == nullptr) continue;
    if (list->IsEmpty())
      list->Add(name);
    else
      (*list)[0] = name;
  }
}

void MbName::AddNames(SArray<unsigned int>& out, unsigned char version) const {
  const MbVerIdArr& list = Names(version);
  out.Reserve(list.Count());
  for (unsigned int id : list) out.Add(id);
}

void MbName::SetCutIndex(unsigned int index, unsigned char version) {
  MbVerIdArr& list = Names(version);
  if (list.Count() <= kCutIndexPosition) list.SetCount(kCutIndexPosition + 1);
  list[kCutIndexPosition] = index;
}

void MbName::SetCopyIndex(unsigned int index) {
  ids.SetCopyIndex(index);
  if (altIds != nullptr) altIds->SetCopyIndex(index);
}

reader& operator>>(reader& in, MbName& name) {
  const int32_t version = in.Version();
  MbVerIdArr& ids = name.Ids();
  if (version > kSmallListVersion) {
    in >> static_cast<LiSArray<unsigned int>&>(ids);
  } else {
    detail::ReadGeneralIds(
        in, [](unsigned) {},
        [&](uint32_t id) {
          if (ids.Add(id)) return true;
          in.SetError(tapeBadObject); // more ids than a name holds
          return false;
        });
  }
  if (version >= kVersionByteVersion) {
    unsigned char nameVersion = MbNameVersion::GetDefVersion();
    in >> nameVersion;
    // After a failed read the ids keep the version they had.
    if (in.Good()) ids.SetVersion(nameVersion);
  } else {
    ids.SetVersion(MbNameVersion::GetVersion(version));
  }
  return in;
}

writer& operator<<(writer& out, const MbName& name) {
  out << static_cast<const LiSArray<unsigned int>&>(name.Ids());
  out << name.Ids().GetVersion();
  return out;
}

void MbNameMaker::MakeName(const MbIdArr& extra, MbName& name) const {
  MbVerIdArr& list = name.Names(version);
  // Happens when a name is remade from its own list: {5, 9} with main name 1 has to become {1, 5,
  // 9}, but Flush would leave nothing to append. The copy has another address, so the nested call
  // does not come back here.
  if (&list == &extra) {
    const MbIdArr copy(extra); // the list is emptied first
    MakeName(copy, name);
    return;
  }
  list.Flush();
  list.Add(mainName);
  for (unsigned int id : extra)
    if (!list.Add(id)) break;
}

void MbNameMaker::MakeName(unsigned int id, MbName& name) const {
  MbIdArrBuff_2& buffer = MbIdArrBuff_2::Buffer();
  buffer[0] = mainName;
  buffer[1] = id;
  // The cast limits the assignment to the MbIdArr part, so the list stays under the version Names
  // has just selected.
  static_cast<MbIdArr&>(name.Names(version)) = buffer;
}

reader& operator>>(reader& in, MbNameMaker& maker) {
  uint32_t mainName = 0;
  in >> mainName;
  maker.SetMainName(mainName);
  if (in.Version() >= kVersionByteVersion) {
    unsigned char version = MbNameVersion::GetDefVersion();
    in >> version;
    maker.SetVersion(version);
  } else {
    maker.SetVersion(MbNameVersion::GetVersion(in.Version()));
  }
  return in;
}

writer& operator<<(writer& out, const MbNameMaker& maker) {
  out << static_cast<uint32_t>(maker.GetMainName());
  out << maker.GetVersion();
  return out;
}

MbSNameMaker::MbSNameMaker() : SArray<unsigned int>(0, 2), maker(), flag(0), endFaceOffset(0) {}

MbSNameMaker::MbSNameMaker(unsigned int mainName, unsigned char version)
    : SArray<unsigned int>(0, 2), maker(mainName, version), flag(0), endFaceOffset(0) {}

MbSNameMaker::~MbSNameMaker() = default;

unsigned int MbSNameMaker::GetName(unsigned int index) const { return NameAt(*this, Count(), index); }

void MbSNameMaker::SetButtFaceName(MbName& name, int k) const {
  // Main name 10, offset 3 and k = 2 give 26; k = -1 converts to 0xFFFFFFFF and gives 0xFFFFFFF3,
  // which is -13 in wrapping arithmetic.
  const uint32_t id = (maker.GetMainName() + endFaceOffset) * static_cast<uint32_t>(k);
  maker.MakeName(id, name);
  if (Current(maker.GetVersion()) == MbNameVersion::GetDefVersion()) return;
  MbVerIdArr& ids = name.Ids();
  const MbVerIdArr* alt = name.AltIds();
  // A new name has empty ids of version 4, so a maker of version 2 fills only the alternative
  // list. Copying it back gives the name usable ids, now of version 2.
  if ((ids.IsEmpty() || ids[0] == 0) && alt != nullptr) ids = *alt;
}

void MbSNameMaker::Inverse() { std::reverse(begin(), end()); }

void MbSNameMaker::AddSNameMaker(const MbSNameMaker& other) { *this += other; }

MbSNameMaker* MbSNameMaker::GetSNameMakerFrom(unsigned int from, unsigned int to) const {
  auto* made = new MbSNameMaker(maker.GetMainName(), Current(maker.GetVersion()));
  made->flag = flag;
  made->endFaceOffset = endFaceOffset;
  made->Add(GetName(from));
  // Signed, as the sequence positions were counted: the loop ends below count − 1.
  const int32_t last = static_cast<int32_t>(Count()) - 1;
  const int32_t end = static_cast<int32_t>(to);
  // With ids {4, 5, 6, 7}, from 1 and to 3 give {5, 6}; to 10 gives the same, as i stops below 3.
  // Without ids, last is -1 and only the id added above remains.
  for (int32_t i = static_cast<int32_t>(from + 1u); i < end && i < last; ++i)
    made->Add(GetName(static_cast<unsigned int>(i)));
  return made;
}

reader& operator>>(reader& in, MbSNameMaker& maker) {
  in >> static_cast<SArray<unsigned int>&>(maker);
  if (in.Version() > kSmallListVersion) {
    in >> maker.SetNameMaker();
    uint32_t offset = 0;
    in >> offset;
    maker.SetEndFaceOffset(offset);
  } else {
    if (maker.Count() == 0) {
      maker.SetMainName(0);
    } else {
      // An old list {12, 3, 4} yields main name 12 and ids {3, 4}; the first id must be taken
      // before it is removed.
      maker.SetMainName(maker[0]);
      maker.RemoveInd(0);
    }
    maker.SetEndFaceOffset(0);
  }
  return in;
}

writer& operator<<(writer& out, const MbSNameMaker& maker) {
  out << static_cast<const SArray<unsigned int>&>(maker);
  out << maker.GetNameMaker();
  out << static_cast<uint32_t>(maker.GetEndFaceOffset());
  return out;
}
