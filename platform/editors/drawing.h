// The drawing editor's objects as the channel window sees them: drawing documents and sheets,
// their editors and visual editors, groups and selections. Operations are those of operations.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/editors/implementation.h"
#include "platform/editors/operations.h"

class GrDocument : public EdObject {
public:
  uint32_t flags = 0; // 0x01 and 0x02: changed
  int32_t docType = 0;
  GrSheet* currentSheet = nullptr;
};

class GrSheet : public EdObject {
public:
  SpcVisualDescription* spc = nullptr; // the sheet's parts list
  ED_OPS_GrSheet(ED_DECLARE)
};

class GrDocumentEditor : public EdObject {
public:
  GrDocument* document = nullptr;
  uint32_t flags = 0; // 0x02: changed
  int32_t listCount = 0;
  ED_OPS_GrDocumentEditor(ED_DECLARE)
};

class GrDocumentVisualEditor : public EdObject {
public:
  GrDocumentEditor* editor = nullptr;
  MdBaseGroup* group = nullptr;
  ED_OPS_GrDocumentVisualEditor(ED_DECLARE)
};

class GrSheetEditor : public GrDocumentVisualEditor {
public:
  GrSheet* sheet = nullptr;
  ED_OPS_GrSheetEditor(ED_DECLARE)
};

// A group of drawing objects; kinds 1 and 2 are groups.
class MdBaseGroup : public EdObject {
public:
  int32_t kind = 0;
  ED_OPS_MdBaseGroup(ED_DECLARE)
};

// The group that selecting an object selects, for a document type and a mask of object kinds.
class SelectObjectGroup : public EdObject {
public:
  SelectObjectGroup(int32_t docType, uint32_t mask) : docType(docType), mask(mask) {}
  int32_t docType;
  uint32_t mask;
  ED_OPS_SelectObjectGroup(ED_DECLARE)
};

// The selected groups of a description.
struct SelectGroupsContainer {
  std::vector<MdBaseGroup*> groups;
  ED_OPS_SelectGroupsContainer(ED_DECLARE)
};
