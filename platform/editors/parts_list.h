// The parts list editor's objects as the channel window sees them: descriptions (the
// parts list table of a drawing sheet or of a parts list document) with their exchange
// area, parts list documents and their editors, styles, and the parts list library's
// services (SpcBlindArr and free functions). Fields are plain: the editors fill them before they
// send a message and read them afterwards. Operations are those of operations.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/editors/drawing.h"
#include "platform/editors/implementation.h"
#include "platform/editors/operations.h"

// A parts list style: its name, value and kind (its lowest three bits are the style's type).
struct SpcStyle {
  std::string name;
  double value = 0.0;
  int32_t kind = 0;
};

// One section of a tuning style.
struct SpcTuningSection {
  int32_t number = 0;
  std::string text;
  ED_OPS_SpcTuningSection(ED_DECLARE)
};

// The tuning of a parts list's table: an option byte (0x04: keep positions and zones), a column
// value, and the change mark its dialog sets.
struct SpcTuningStyle {
  uint8_t options = 0;
  int32_t columns = 0;
  bool changed = false;
  ED_OPS_SpcTuningStyle(ED_DECLARE)
};

// A description's buffer style: the name of its parts list document, a style name and value,
// the edit request, and the visual parts list editor of the document.
struct SpcBufferStyle {
  std::string name;
  std::string styleName;
  double value = 0.0;
  bool editRequest = false;
  SpcDocumentEditor* visualEditor = nullptr;
};

// The options record a parts list document is edited with.
struct SpcEditOptions {
  std::string text;
  int32_t first = 0;
  int32_t second = 0;
};

// Lists and linkers that the channel window only passes on.
struct SpcTextList {
  std::vector<std::string> texts;
};
struct SpcDocumentLinker {
  std::string name;
};

// Message 0x687's record: the container and the window it is for.
struct SpcDialogRecord {
  void* container = nullptr;
  void* window = nullptr;
};

// One entry of message 0x69C's array: a link identifier and the names to unlink.
struct SpcRemoval {
  double identifier = 0.0;
  std::vector<std::string> names;
};

// Message 0x69E's record: a sheet and the parts list documents to remove it from.
struct SpcSheetRecord {
  std::string sheetName;
  std::vector<std::string> documents;
};

class SpcAbstractElmContainer : public EdObject {
public:
  ED_OPS_SpcAbstractElmContainer(ED_DECLARE)
};

class SpcDescription : public SpcAbstractElmContainer {
public:
  ED_OPS_SpcDescription(ED_DECLARE)
};

// The fields a description carries; the exchange area follows the state.
class SpcVisualDescription : public SpcDescription {
public:
  // state
  GrDocument* grDocument = nullptr;   // the drawing it lies in
  SpcDocument* spcDocument = nullptr; // the parts list document
  SpcObject* currentObject = nullptr;
  int32_t currentKind = 0;
  bool selectFlag = false;
  double identifier = 0.0; // the selected object's
  SelectGroupsContainer* selectGroups = nullptr;
  int32_t blockCount = 0;
  bool copied = false;
  bool columns = false;
  bool visual = false;
  bool equal = false;
  bool locked = false; // objects are not redrawn after their parameters change
  SpcTuningStyle* tuning = nullptr;
  SpcSortContainer* sortContainer = nullptr;
  SpcObject* nameObject = nullptr; // its text is the sheet name
  std::string documentName;
  bool columnResult1 = false;
  bool columnResult2 = false;
  // exchange area
  int32_t exchange = 0;
  uint8_t code = 0;
  uint16_t value16 = 0;
  std::string partnerText;
  SpcObject* foundObject = nullptr;
  double identifierSlot = 0.0;
  SpcTuningSection tuningSection;

  ED_OPS_SpcVisualDescription(ED_DECLARE)
};

class GrSpcDescription : public SpcVisualDescription {};

class CmSpcDescription : public SpcVisualDescription {
public:
  SpcEditWindow* editWindow = nullptr;
  ED_OPS_CmSpcDescription(ED_DECLARE)
};

class DocSpcDescription : public SpcVisualDescription {};

// The edit window of a description.
class SpcEditWindow : public EdObject {
public:
  ED_OPS_SpcEditWindow(ED_DECLARE)
};

class SpcSortContainer : public EdObject {
public:
  ED_OPS_SpcSortContainer(ED_DECLARE)
};

class SpcObject : public EdObject {
public:
  double identifier = 0.0;
  int32_t number = 0;
  MdBaseGroup* group = nullptr;
  bool flag = false;
  bool rebuild = false; // its inserted fragment is rebuilt when it is selected
  SpcVisualDescription* description = nullptr;
  ED_OPS_SpcObject(ED_DECLARE)
};

class SpcGraphObject : public SpcObject {};

// A link of a drawing object to a parts list document.
class SpcLinkObject : public EdObject {
public:
  std::string name;
  double identifier = 0.0;
  ED_OPS_SpcLinkObject(ED_DECLARE)
};

class SpcDocument : public EdObject {
public:
  SpcDocument() = default;
  // A new document of `description`, after `style` (may be null).
  SpcDocument(SpcVisualDescription* description, const SpcBufferStyle* style);

  std::string name;
  uint32_t flags = 0;  // 0x01 redraw, 0x10 kept unsaved
  uint32_t flags2 = 0; // 0x01 attribute types changed
  uint8_t state = 0;
  int32_t sortMode = 0;
  bool columns = false;
  SpcVisualDescription* description = nullptr;
  const SpcBufferStyle* bufferStyle = nullptr;
  SpcTuningStyle tuning;
  PArray<AtAttributeType>* types = nullptr;
  ED_OPS_SpcDocument(ED_DECLARE)
};

// The editor of a parts list document; it deletes the document when it owns it. Its end is
// recorded ("delete editor").
class SpcDocumentEditor : public EdObject {
public:
  SpcDocumentEditor() = default;
  explicit SpcDocumentEditor(SpcDocument* document, bool owns = false) : document(document), owns(owns) {}
  ~SpcDocumentEditor() override;
  SpcDocumentEditor(const SpcDocumentEditor&) = delete;
  SpcDocumentEditor& operator=(const SpcDocumentEditor&) = delete;

  SpcDocument* document = nullptr;
  bool owns = false;
  ED_OPS_SpcDocumentEditor(ED_DECLARE)
};

// The editor of the description in a parts list document's window.
class DocSpcDescriptionEditor : public EdObject {
public:
  ED_OPS_DocSpcDescriptionEditor(ED_DECLARE)
};

// The parts list style dialog; its end is recorded.
class SpcStyleDlg : public EdObject {
public:
  ~SpcStyleDlg() override;
  ED_OPS_SpcStyleDlg(ED_DECLARE)
};

class SpcBlindArr {
public:
  ED_OPS_SpcBlindArr(ED_DECLARE)
};

ED_OPS_SpcFunctions(ED_DECLARE)
