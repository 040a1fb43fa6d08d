/*
 * Works out which type of document a catalog holds and leaves the making of it to CreateAndRead.
 * ReadDocument runs Read, which checks the catalog, enters its root if asked and picks the type.
 * The result waits in document_ until ReadDocument hands it out or the destructor deletes it.
 */
#include "platform/vw3doc/document/doc_reader.h"

#include "platform/vw3doc/system/messages.h"

VertalDocReader::VertalDocReader(bool fromRoot, Catalog& catalog, SysDocumentType type, bool reportErrors)
    : catalog_(&catalog), document_(nullptr), fileName_(catalog.Path()), docType_(type),
      reportErrors_(reportErrors), fromRoot_(fromRoot) {}

VertalDocReader::VertalDocReader(const char* fileName, SysDocumentType type, bool reportErrors)
    : catalog_(nullptr), document_(nullptr), fileName_(fileName ? fileName : ""), docType_(type),
      reportErrors_(reportErrors), fromRoot_(true),
      ownCatalog_(std::make_unique<Catalog>(fileName_.c_str(), catalogRead)) {
  // Set here because catalog_ is declared, and so initialised, before ownCatalog_.
  catalog_ = ownCatalog_.get();
}

VertalDocReader::~VertalDocReader() { delete document_; }

VertalDocument* VertalDocReader::ReadDocument() {
  if (!Read()) {
    delete document_;
    document_ = nullptr;
    return nullptr;
  }
  VertalDocument* document = document_;
  // Cleared so that the destructor does not delete what the caller now owns.
  document_ = nullptr;
  return document;
}

bool VertalDocReader::Read() {
  Catalog& catalog = *catalog_;
  if (catalog.IsError() || (catalog.Flags() & catalogCanRead) == 0) {
    if (reportErrors_)
      FileErrorStrMessage((catalog.StreamError() & tapeBadFormat) != 0 ? fileErrorFormat : fileErrorRead,
                          fileName_.c_str());
    return false;
  }
  if (fromRoot_) catalog.Enter(catalog.Root());
  const EntryName& name = catalog.Name();
  // Asked for type 4, a catalog named 4 is read as 4, one named 6 becomes docTypeAny and fails
  // below, and one without a number is read as 4.
  SysDocumentType type = docType_;
  if (name.IsNumber() && (docType_ == docTypeAny || docType_ == name.Number()))
    type = name.Number();
  else if (name.IsNumber())
    type = docTypeAny; // a document of another type than asked for
  const bool read = type != docTypeAny && CreateAndRead(type) && document_ != nullptr;
  if (!read && reportErrors_) FileErrorStrMessage(fileErrorRead, fileName_.c_str());
  return read;
}
