// A document's own attribute values, and their entry 99 in the document's catalog.
//
// Entry 99 (a file entry named by the number 99 in the catalog's current directory, at the stream's
// default version): the values as one pointer array (owning flag byte, count (uint32), each value as
// an object pointer of class AtObjAttribute).
#pragma once

#include "core/containers/parray.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/document.h"
#include "vrtattr/model/local_attr_types.h"
#include "vrtattr/model/obj_attribute.h"

// The name of the document attributes' entry.
constexpr int kDocAttrEntry = 99;

// The document attributes (owning).
class MdDocAttrArray : public PArray<AtObjAttribute> {
public:
  MdDocAttrArray();

  // Appends the value (the array takes it), then hands a copy of `type` to `types` with `temporary`
  // (MdLocalAttrTypesArray::Add) and gives that result.
  bool Add(AtObjAttribute& value, bool temporary, const AtAttributeType& type,
           MdLocalAttrTypesContainer& types);

  using PArray<AtObjAttribute>::Add;
};

class MdDocAttrContainer : public AbstractDocAttrContainer {
public:
  // An empty owning array.
  MdDocAttrContainer() = default;
  // Deletes the values.
  ~MdDocAttrContainer() override;

  MdDocAttrArray& GetValues() { return values_; }
  const MdDocAttrArray& GetValues() const { return values_; }

  // The values from a stream, the array emptied first; an item that is not a value fresh from this
  // stream is a null item (given back to the reader, tapeBadObject). True when the stream shows no
  // failure after.
  bool Read(reader& in);
  // The values into a stream; true when it shows no failure after.
  bool Write(writer& out);

private:
  MdDocAttrArray values_;
};

// The document's attribute container when it is one of this class; else null.
MdDocAttrContainer* GetDocAttrContainer(const VertalDocument& doc);
// Its values when the container exists and holds at least one; else null.
PArray<AtObjAttribute>* GetDocAttrContainerIfNotEmpty(const VertalDocument& doc);

// Reads entry 99 of the catalog's current directory into a new container given to the document:
// false when the catalog is in error, or entry 99 is there but cannot be opened or its values do
// not read cleanly (the document keeps what it had, the catalog keeps the error); true without
// entry 99 (nothing set).
bool ReadDocumentAttributes(VertalDocument& doc, Catalog& catalog);
// Writes the document's values into entry 99 of the catalog's current directory: true, nothing
// written, when it has none; false when the catalog is in error or the entry cannot be created,
// opened or written.
bool WriteDocumentAttributes(const VertalDocument& doc, Catalog& catalog);
