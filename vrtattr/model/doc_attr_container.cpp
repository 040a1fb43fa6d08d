/*
 * Moves a document's attribute values between the container the document holds and one entry of
 * its catalog. Loading fills a new container and hands it over only after a clean read, so a
 * failed load leaves the document as it was. Saving skips a document that has no values. Once an
 * opening has been tried, both directions close the catalog's stream on every path.
 */
#include "vrtattr/model/doc_attr_container.h"

#include <memory>

#include "vrtattr/model/detail/stream_forms.h"

MdDocAttrArray::MdDocAttrArray() : PArray<AtObjAttribute>(0, 1, true) {}

// The value is appended before the type copy is tried, so it stays in the array even when the
// result is false.
bool MdDocAttrArray::Add(AtObjAttribute& value, bool temporary, const AtAttributeType& type,
                         MdLocalAttrTypesContainer& types) {
  PArray<AtObjAttribute>::Add(&value);
  return types.GetTypes().Add(*new AtAttributeType(type), temporary);
}

MdDocAttrContainer::~MdDocAttrContainer() = default;

bool MdDocAttrContainer::Read(reader& in) {
  detail::ReadObjectArray(in, static_cast<PArray<AtObjAttribute>&>(values_));
  return IsStreamGood(in);
}

bool MdDocAttrContainer::Write(writer& out) {
  detail::WriteObjectArray(out, static_cast<const PArray<AtObjAttribute>&>(values_));
  return IsStreamGood(out);
}

MdDocAttrContainer* GetDocAttrContainer(const VertalDocument& doc) {
  return dynamic_cast<MdDocAttrContainer*>(doc.GetDocAttrContainer());
}

PArray<AtObjAttribute>* GetDocAttrContainerIfNotEmpty(const VertalDocument& doc) {
  MdDocAttrContainer* container = GetDocAttrContainer(doc);
  if (container == nullptr || container->GetValues().Count() == 0) return nullptr;
  return &container->GetValues();
}

bool ReadDocumentAttributes(VertalDocument& doc, Catalog& catalog) {
  if (catalog.IsError()) return false;
  // A catalog without the read flag counts as one without attributes: success, with the document
  // untouched.
  if ((catalog.Flags() & catalogCanRead) == 0) return true;
  FileEntry* entry = catalog.FindFile(EntryName(kDocAttrEntry));
  if (entry == nullptr) return true;
  // An entry that is there but cannot be opened (its bytes fail their checksum, the file cannot be
  // read) is damage, not a document without attributes: read as none, they would be lost at the
  // next save. The refused opening leaves its error in the catalog.
  if (!catalog.Open(entry, entryRead)) {
    catalog.CloseStream();
    return false;
  }
  std::unique_ptr<MdDocAttrContainer> container(new MdDocAttrContainer());
  const bool ok = container->Read(catalog.In()) && !catalog.IsError();
  catalog.CloseStream();
  // Returning here deletes the partly read container through its unique_ptr.
  if (!ok) return false;
  doc.SetDocAttrContainer(container.release());
  return true;
}

bool WriteDocumentAttributes(const VertalDocument& doc, Catalog& catalog) {
  if (catalog.IsError()) return false;
  MdDocAttrContainer* container = GetDocAttrContainer(doc);
  // A container of another class also arrives here as null, so it counts as having no values and
  // no entry is created.
  if (container == nullptr || container->GetValues().Count() == 0) return true;
  FileEntry* entry = catalog.create(EntryName(kDocAttrEntry), 0, iobuf::defaultVersion());
  if (entry == nullptr || !catalog.Open(entry, entryWrite)) {
    catalog.CloseStream();
    return false;
  }
  bool ok = container->Write(catalog.Out());
  catalog.CloseStream();
  // The stream is looked at again after closing, so that a failure showing only then still counts.
  ok = ok && IsStreamGood(catalog.Out());
  return ok;
}
