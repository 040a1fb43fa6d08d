#include "platform/vw3doc/document/document.h"

#include "platform/vw3doc/catalog/catalog.h"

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

int32_t VertalDocument::CountPageInDocument() const { return 1; }

bool VertalDocument::Write(Catalog& catalog) {
  return (catalog.Flags() & catalogCanWrite) != 0 && !catalog.IsError();
}

bool VertalDocument::Read(Catalog& catalog) {
  return (catalog.Flags() & catalogCanRead) != 0 && !catalog.IsError();
}

void VertalDocument::ChangeFileName(const char* fileName) { fileName_ = fileName ? fileName : ""; }

void VertalDocument::SetAttrTypesContainer(AbstracAttrTypesContainer* container) {
  if (container == attrTypes_) return;
  AbstracAttrTypesContainer* old = attrTypes_;
  attrTypes_ = container;
  delete old;
}

void VertalDocument::SetDocAttrContainer(AbstractDocAttrContainer* container) {
  if (container == docAttrs_) return;
  AbstractDocAttrContainer* old = docAttrs_;
  docAttrs_ = container;
  delete old;
}
