/*
 * Keeps a document's own attribute types, at most one for each exact number, and moves them to and
 * from streams. Every type handed to the array passes through one check, which either appends it
 * or parks it on a second list until the temporary flags are next settled. Reading a stream uses
 * that same check, so the stored types obey the same rule.
 */
#include "vrtattr/model/local_attr_types.h"

#include "platform/vw3doc/catalog/catalog.h"
#include "vrtattr/model/detail/stream_forms.h"

MdLocalAttrTypesArray::MdLocalAttrTypesArray() : PArray<AtAttributeType>(0, 1, true), discard_(0, 1, true) {}

MdLocalAttrTypesArray::~MdLocalAttrTypesArray() {
  discard_.HardFlush();
  HardFlush();
}

bool MdLocalAttrTypesArray::Add(AtAttributeType& type, bool temporary) {
  // This test must come first: a local type added again would otherwise match its own number
  // below, land in the discard list too and be owned twice.
  if (Holds(&type)) return false;
  if (FindNumber(type.GetNumber()) != nullptr) {
    discard_.Add(&type);
    return false;
  }
  type.SetTemporary(temporary);
  PArray<AtAttributeType>::Add(&type);
  return true;
}

bool MdLocalAttrTypesArray::StoreTmpStyles() {
  bool any = false;
  for (AtAttributeType* type : *this) {
    if (type != nullptr && type->IsTemporary()) {
      type->SetTemporary(false);
      any = true;
    }
  }
  discard_.HardFlush();
  return any;
}

void MdLocalAttrTypesArray::RemoveTmpStyles() {
  // Runs from the end so that a removal does not shift the indexes still to be visited.
  for (unsigned i = Count(); i-- > 0;) {
    AtAttributeType* type = (*this)[i];
    if (type != nullptr && type->IsTemporary()) RemoveInd(i, doDelete);
  }
  discard_.HardFlush();
}

bool MdLocalAttrTypesArray::Holds(const AtAttributeType* type) const {
  return type != nullptr && (Find(type) >= 0 || discard_.Find(type) >= 0);
}

AtAttributeType* MdLocalAttrTypesArray::FindNumber(double number) const {
  for (AtAttributeType* type : *this)
    if (type != nullptr && type->GetNumber() == number) return type;
  return nullptr;
}

MdLocalAttrTypesContainer::~MdLocalAttrTypesContainer() = default;

bool MdLocalAttrTypesContainer::Read(reader& in) {
  types_.StoreTmpStyles(); // the discard list goes with the types it duplicated
  types_.Flush(defDelete);
  PArray<AtAttributeType> read;
  detail::ReadObjectArray(in, read);
  // Ownership moves before the first Add, which takes over each object, duplicates included;
  // otherwise `read` would delete them when it goes out of scope.
  read.SetOwns(false);
  for (AtAttributeType* type : read)
    if (type != nullptr) types_.Add(*type, false);
  return IsStreamGood(in);
}

bool MdLocalAttrTypesContainer::Write(writer& out) {
  detail::WriteObjectArray(out, static_cast<const PArray<AtAttributeType>&>(types_));
  return IsStreamGood(out);
}

MdLocalAttrTypesContainer* GetDocAttrTYPESContainer(const VertalDocument& doc) {
  return dynamic_cast<MdLocalAttrTypesContainer*>(doc.GetAttrTypesContainer());
}

PArray<AtAttributeType>* CreateContainerAndGetDocAttrTYPESArray(VertalDocument& doc) {
  auto* container = new MdLocalAttrTypesContainer();
  doc.SetAttrTypesContainer(container);
  if (doc.GetAttrTypesContainer() != container) return nullptr;
  return &container->GetTypes();
}
