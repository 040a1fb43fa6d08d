// The document reader: reads one document of a catalog, opened by the caller or by the reader from
// a file name, and hands it out. Subclasses make the document of a type (CreateAndRead); the base
// finds the type and reports files it cannot read.
#pragma once

#include <memory>
#include <string>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/document.h"

class VertalDocReader {
public:
  // A reader of the document in the caller's open catalog, who keeps it open while the reader
  // lives. With `fromRoot` the document is the catalog's whole content (its root becomes the
  // current directory when reading starts); otherwise it is the catalog's current directory, as
  // for a fragment of a library. `type` is the type asked for (docTypeAny: any); with
  // `reportErrors` a file that cannot be read is reported by a file-error message. The file name
  // is the catalog's path (empty for a catalog in memory).
  VertalDocReader(bool fromRoot, Catalog& catalog, SysDocumentType type, bool reportErrors);
  // A reader of the document in the file `fileName`, which it opens for reading (mode 1) and
  // closes when it is destroyed.
  VertalDocReader(const char* fileName, SysDocumentType type, bool reportErrors);
  // Deletes a document not handed out.
  virtual ~VertalDocReader();
  VertalDocReader(const VertalDocReader&) = delete;
  VertalDocReader& operator=(const VertalDocReader&) = delete;

  // Runs Read and hands out the document made, which then belongs to the caller; null (and the
  // document made, if any, deleted) when Read fails.
  virtual VertalDocument* ReadDocument();
  // Finds the document's type and reads it with CreateAndRead: a catalog named by a number is read
  // as a document of that type when the type asked for is docTypeAny or that number; a catalog
  // named otherwise is read as the type asked for, unless that is docTypeAny. True when a document
  // was read. With reportErrors a failure shows a file-error message: fileErrorFormat for a file
  // of another format (the stream's error word holds tapeBadFormat), otherwise fileErrorRead.
  virtual bool Read();
  // Makes a document of `type` in `document_`, reads it from the catalog and keeps it there when
  // that succeeds (deleting it and leaving `document_` null otherwise); true when a document was
  // read.
  virtual bool CreateAndRead(SysDocumentType type) = 0;

  Catalog& GetCatalog() const { return *catalog_; }
  // The document made and not yet handed out, or null.
  VertalDocument* GetDocument() const { return document_; }
  const std::string& GetFileName() const { return fileName_; }
  SysDocumentType GetRequestedType() const { return docType_; }
  bool ReportsErrors() const { return reportErrors_; }

protected:
  Catalog* catalog_;
  VertalDocument* document_;
  std::string fileName_;
  SysDocumentType docType_;
  bool reportErrors_;

private:
  bool fromRoot_;
  std::unique_ptr<Catalog> ownCatalog_;
};
