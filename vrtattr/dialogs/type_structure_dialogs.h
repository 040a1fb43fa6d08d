// The type structure dialogs: the structure of a table type (its columns as the rows of a grid,
// with commands to add, delete and move columns, set the password and the keys) and the name,
// number and keys of a string or number type, with the entry points that pick one by the type's
// structure. Every accepted edit changes the type at once; OK decides what is reported and whether
// the type gets a new number. Texts of the model are code-page (CP1251) text; templates and strings
// are the library module's ("atr.dll").
#pragma once

#include <cstdint>
#include <string>

#include "vrtattr/dialogs/detail/structure_grid_dialog.h"

class AtAttributeType;
class TEdit;
class TWindow;

enum : uint32_t {
  idViewTypeAtrDlg = 16655,
  idViewSimpleTypeAtrDlg = 16780,
  idsExit = 16044,              // "Выход"
  idsStringTypeCaption = 16225, // "Тип атрибута - строка"
  idsNumberTypeCaption = 16226, // "Тип атрибута - число"
};

enum : int32_t {
  idTypeName = 400,
  idTypeNumber = 441,
  idTypePassword = 414,
  idTypeKeys = 316,
  idTypeFixed = 426,
  idTypeVariable = 428,
  idTypeRowCount = 430,
  idTypeRowCountLabel = 432,
  idTypeGrid = 440,
  idTypeCellType = 520,
  idTypeCellRange = 521,
  idTypeCellRecord = 522,
  idTypeCellList = 523,
  idTypeCellCombo = 524,
};

class ViewTypeAtrDlg : public detail::StructureGridDialog {
public:
  // `changed` (may be null) is cleared here; a string or number type gets the caption 16225 or 16226.
  ViewTypeAtrDlg(TWindow* parent, uint32_t resource, AtAttributeType& type, bool readOnly, bool* changed);
  ~ViewTypeAtrDlg() override;

  // Name, "%.14e" number, the columns in the grid, the dialog fitted to it, the table kind and row
  // count (1..100); a type that is not a table cancels the dialog; the first cell opens once shown.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // Refuses while the cell edit holds a refused number or the shown row count is refused; otherwise
  // ends the cell edit.
  bool CanClose() override;
  // When CanClose agrees, and only then: name and row count (when anything changed or the name was
  // edited), row heights and column widths go into the type, a changed structure renumbers it (the
  // old number becoming the previous one), and the dialog ends with IDOK.
  void CmOk() override;

  void CmPassword();
  void CmKeys();
  void CmFixed();
  void CmVariable();

  bool IsStructureChanged() const { return structureChanged_; }

protected:
  PArray<StHeader>* Headers() const override;
  bool AddHeader(StHeader* header, int32_t after) override;
  bool DeleteHeader(int32_t index) override;
  bool MoveHeader(int32_t from, int32_t to) override;
  void RecordKind(int32_t index, unsigned char kind) override;
  int32_t ColumnSize(int32_t i) const override;
  void SetColumnSize(int32_t i, int32_t width) override;
  // The record structure dialog for the record column of `row`.
  void ShowRecordStructure(int32_t row) override;

private:
  void ShowRowCount(bool show);

  AtAttributeType& type_;
  TEdit* nameEdit_;
  TEdit* rowCountEdit_;
  bool structureChanged_ = false;

  static const TResponseTableEntry table_[];
};

class ViewSimpleTypeAtrDlg : public SiDialog {
public:
  ViewSimpleTypeAtrDlg(TWindow* parent, AtAttributeType& type, bool readOnly, bool* changed);
  ~ViewSimpleTypeAtrDlg() override;

  // Name, "%f" number; OK only when not read-only.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // An edited name goes into the type and sets the changed byte; IDOK.
  void CmOk() override;
  void CmKeys();

private:
  bool readOnly_;
  bool* changed_;
  AtAttributeType& type_;
  TEdit* nameEdit_;

  static const TResponseTableEntry table_[];
};

// Shows `type` read-only (a table in the structure grid, a string or number by name and number).
void ViewOwnType(TWindow* parent, AtAttributeType& type);

// Edits `type` in place. True when OK closed the dialog with something changed (a table type always
// counts as changed, its first cell being opened for editing); a changed structure then has a fresh
// number and its old number as the previous number. Edits applied before a Cancel stay in the type.
bool ChangeNewType(TWindow* parent, AtAttributeType& type);
