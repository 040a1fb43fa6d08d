// The document base: a document of the host read from (and written to) a catalog, with its file
// name, its change stamp and the two attribute containers it owns.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/sarray.h"
#include "platform/vw3doc/containers/sparray.h"
#include "platform/vw3doc/document/doc_external_file_use.h"
#include "platform/winui/window/geometry.h"

class Catalog;
class GDC;

// Document types; a catalog named by a number below 0x10000 holds a document of that type.
using SysDocumentType = int32_t;
enum : SysDocumentType {
  docTypeAny = 0, // a reader that asks for this type takes any
  docTypeDrawing = 1,
  docTypePart = 4,
  docTypePartsList = 5,
  docTypeAssembly = 6,
};

// What the document information dialog shows of a document.
struct VertalDocInfo {
  std::string fileName; // OS path; empty for a document without a file
  SysDocumentType docType = docTypeAny;
  uint32_t changeStamp = 0;
  int32_t pageCount = 0;
};

// The containers of a document's attribute types and of its own attribute values: abstract here,
// made concrete by the attribute library. A document deletes the containers it holds.
class AbstracAttrTypesContainer {
public:
  virtual ~AbstracAttrTypesContainer() = 0;
  AbstracAttrTypesContainer(const AbstracAttrTypesContainer&) = delete;
  AbstracAttrTypesContainer& operator=(const AbstracAttrTypesContainer&) = delete;

protected:
  AbstracAttrTypesContainer() = default;
};

class AbstractDocAttrContainer {
public:
  virtual ~AbstractDocAttrContainer() = 0;
  AbstractDocAttrContainer(const AbstractDocAttrContainer&) = delete;
  AbstractDocAttrContainer& operator=(const AbstractDocAttrContainer&) = delete;

protected:
  AbstractDocAttrContainer() = default;
};

class VertalDocument {
public:
  // No file name, change stamp 0, no containers.
  VertalDocument();
  // Deletes the containers it holds.
  virtual ~VertalDocument();
  VertalDocument(const VertalDocument&) = delete;
  VertalDocument& operator=(const VertalDocument&) = delete;

  // The operations of every document, in this order.
  virtual SysDocumentType GetDocType() const = 0;
  // Fills the record: file name, type, change stamp and page count of this document.
  virtual void FillInformation(VertalDocInfo& info) const;
  // Appends the files the document uses to the list (AddFileNameWithCheck); the base uses none.
  virtual void GetExternalFilesNames(SPArray<VrtDocExternalFileUse>& list) const;
  // Brings the system cells of the document's title block up to date; the base has none.
  virtual void UpdateSystemCellOfStamp();
  // Page output, through which a print view draws the document. The extents of page `page` in
  // model units, as seen through the view projection `view` (null: the document's own); the base
  // gives zeros.
  virtual void GabRect(int32_t page, double& left, double& top, double& right, double& bottom, void* view);
  // 2 when the page holds raster pictures, 0 when not (the base); the arrays are not used.
  virtual int32_t IsExistRasterObjects(void* view, SArray<uint32_t>* first, SArray<uint32_t>* second);
  // The pens for the screen and for paper, and the end of output: the base does nothing.
  virtual void SetScreenPenMode();
  virtual void SetPaperPenMode(float width, bool colour, bool thin);
  virtual void Out();
  // Draws page `page` on the device at `scale` (device units per device unit of the picture), the
  // picture's top left corner at -origin; true when something was drawn. The base draws nothing.
  virtual bool OutPage(int32_t page, GDC* dc, double scale, int32_t flags, TPoint& origin, void* view);
  // The kind of the document's pages for the print view; the base: 0.
  virtual int32_t GetDocumentType2() const;
  // 1.
  virtual int32_t CountPageInDocument() const;
  // Writes the document into the catalog; the base writes nothing of its own and is true when the
  // catalog is open for writing and without error.
  virtual bool Write(Catalog& catalog);
  // Reads the document from the catalog's current directory; subclasses call the base first. The
  // base reads nothing of its own and is true when the catalog is open for reading and without
  // error (Catalog::IsError).
  virtual bool Read(Catalog& catalog);

  // The file name (an OS path; null is empty).
  const std::string& GetFileName() const { return fileName_; }
  void ChangeFileName(const char* fileName);
  // The change stamp, changed whenever the document is saved changed.
  uint32_t GetChangeStamp() const { return changeStamp_; }
  void SetChangeStamp(uint32_t stamp) { changeStamp_ = stamp; }
  // Where the change stamp is kept, for the objects that compare it later.
  const uint32_t* GetChangeStampAddress() const { return &changeStamp_; }

  // The attribute containers (null: none). A setter takes the container given and deletes the one
  // it replaces (nothing when it is given the one it holds).
  AbstracAttrTypesContainer* GetAttrTypesContainer() const { return attrTypes_; }
  void SetAttrTypesContainer(AbstracAttrTypesContainer* container);
  AbstractDocAttrContainer* GetDocAttrContainer() const { return docAttrs_; }
  void SetDocAttrContainer(AbstractDocAttrContainer* container);

private:
  std::string fileName_;
  uint32_t changeStamp_;
  AbstracAttrTypesContainer* attrTypes_;
  AbstractDocAttrContainer* docAttrs_;
};
