// A document's local attribute types: the types of the values attached to the document and its
// objects, kept with it so that it reads without the type libraries.
//
// Stream form of the container: one pointer array (owning flag byte, count (uint32), each type as an
// object pointer). The discard list and the temporary flags are not written.
#pragma once

#include "core/containers/parray.h"
#include "platform/vw3doc/document/document.h"
#include "platform/vw3doc/tape.h"
#include "vrtattr/model/attribute_type.h"

// The local types (owning), no two of exactly the same number, and a discard list (owning) of types
// handed over that duplicate a local type, deleted at the next StoreTmpStyles or RemoveTmpStyles.
class MdLocalAttrTypesArray : public PArray<AtAttributeType> {
public:
  MdLocalAttrTypesArray();
  // Deletes the local types and the discard list.
  ~MdLocalAttrTypesArray() override;

  // Takes the type over in every case; the caller never deletes it. False when the very object is
  // held already (nothing changes) or a local type has exactly its number (the object goes to the
  // discard list); true when it was appended, its temporary flag set to `temporary`.
  bool Add(AtAttributeType& type, bool temporary);
  // Clears every temporary flag and deletes the discard list; true when some flag was set.
  bool StoreTmpStyles();
  // Removes and deletes every temporary type (the others keep their order) and the discard list.
  void RemoveTmpStyles();

  // True when `type` is a local type or in the discard list.
  bool Holds(const AtAttributeType* type) const;
  // The first local type whose number is exactly `number`, or null.
  AtAttributeType* FindNumber(double number) const;
  const PArray<AtAttributeType>& GetDiscardList() const { return discard_; }

  using PArray<AtAttributeType>::Add;

private:
  PArray<AtAttributeType> discard_;
};

class MdLocalAttrTypesContainer : public AbstracAttrTypesContainer {
public:
  MdLocalAttrTypesContainer() = default;
  ~MdLocalAttrTypesContainer() override;

  MdLocalAttrTypesArray& GetTypes() { return types_; }
  const MdLocalAttrTypesArray& GetTypes() const { return types_; }

  // The local types from a stream, the array emptied first; each type read is added as permanent
  // (Add: a duplicate number goes to the discard list). An item that is not a type fresh from this
  // stream is given back to the reader (tapeBadObject). True when the stream shows no failure after.
  bool Read(reader& in);
  // The local types into a stream; true when it shows no failure after.
  bool Write(writer& out);

private:
  MdLocalAttrTypesArray types_;
};

// The document's types container when it is one of this class; else null.
MdLocalAttrTypesContainer* GetDocAttrTYPESContainer(const VertalDocument& doc);
// Gives the document a new empty container and returns its local types (null when the document
// does not hold it afterwards).
PArray<AtAttributeType>* CreateContainerAndGetDocAttrTYPESArray(VertalDocument& doc);
