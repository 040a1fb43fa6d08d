/*
 * Supplies the defaults a document type inherits: output calls that draw nothing, and Read and
 * Write that only test the catalog's flags and error state. FillInformation takes the type and
 * page count through virtual calls, so a subclass's own values reach the record. The two attribute
 * containers belong to the document, which deletes them when they are replaced or when it is
 * destroyed.
 */
#include "platform/vw3doc/document/document.h"

#include "platform/vw3doc/catalog/catalog.h"

// A pure virtual destructor still needs a body, as every derived destructor calls it.
AbstracAttrTypesContainer::~AbstracAttrTypesContainer() = default;

AbstractDocAttrContainer::~AbstractDocAttrContainer() = default;

VertalDocument::VertalDocument() : changeStamp_(0), attrTypes_(nullptr), docAttrs_(nullptr) {}

VertalDocument::~VertalDocument() {
  delete docAttrs_;
  delete attrTypes_;
}

void VertalDocument::FillInformation(VertalDocInfo& info) const {
  info.fileName = fileName_;
  info.docType = GetDocType();
  info.changeStamp = changeStamp_;
  info.pageCount = CountPageInDocument();
}

void VertalDocument::GetExternalFilesNames(SPArray<VrtDocExternalFileUse>&) const {}

void VertalDocument::UpdateSystemCellOfStamp() {}

void VertalDocument::GabRect(int32_t, double& left, double& top, double& right, double& bottom, void*) {
  left = top = right = bottom = 0.0;
}

int32_t VertalDocument::IsExistRasterObjects(void*, SArray<uint32_t>*, SArray<uint32_t>*) { return 0; }

void VertalDocument::SetScreenPenMode() {}

void VertalDocument::SetPaperPenMode(float, bool, bool) {}

void VertalDocument::Out() {}

bool VertalDocument::OutPage(int32_t, GDC*, double, int32_t, TPoint&, void*) { return false; }

int32_t VertalDocument::GetDocumentType2() const { return 0; }

int32_t VertalDocument::CountPageInDocument() const { return 1; }

bool VertalDocument::Write(Catalog& catalog) {
  return (catalog.Flags() & catalogCanWrite) != 0 && !catalog.IsError();
}

bool VertalDocument::Read(Catalog& catalog) {
  return (catalog.Flags() & catalogCanRead) != 0 && !catalog.IsError();
}

// Assigning a null pointer to a std::string is undefined, hence the test.
void VertalDocument::ChangeFileName(const char* fileName) { fileName_ = fileName ? fileName : ""; }

void VertalDocument::SetAttrTypesContainer(AbstracAttrTypesContainer* container) {
  // Without this test, setting the container already held would delete it and leave attrTypes_
  // dangling.
  if (container == attrTypes_) return;
  AbstracAttrTypesContainer* old = attrTypes_;
  attrTypes_ = container;
  delete old;
}

void VertalDocument::SetDocAttrContainer(AbstractDocAttrContainer* container) {
  if (container == docAttrs_) return;
  AbstractDocAttrContainer* old = docAttrs_;
  // Stored before the delete, so docAttrs_ does not point at an object being destroyed.
  docAttrs_ = container;
  delete old;
}
