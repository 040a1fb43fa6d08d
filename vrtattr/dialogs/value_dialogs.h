// The value dialogs: the entry through which a value's content is shown or edited, the dialog of a
// string or number value (ViewBodyStrAtrDlg), of a table value (ViewBodyAtrDlg) and of one record of a
// table's record column (ViewBRecAtrDlg). Texts of the model are code-page (CP1251) text; templates
// and strings are the library module's ("atr.dll").
//
// Every value dialog shares one protocol with its caller (ValueDialogArgs): `next` and `previous`
// point to the caller's two bytes; on entry each tells whether a value follows (precedes), the dialog
// enables ">>" and "<<" by them and clears both, and sets the one the user leaves with. `modified` is
// set whenever the dialog changes anything. The dialog works on the value it is given: cell and text
// edits reach it only through OK, while rows, forbidden columns, field keys, keys and the password
// change it at once, so callers that may discard a change pass a copy. A read-only dialog changes
// nothing. The password button starts with an empty entry: a stored password is never shown.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "platform/vrtsys/dialogs/si_dialog.h"
#include "vrtattr/dialogs/attr_grid.h"
#include "vrtattr/model/attribute_type.h"

class TEdit;
class Column;
class StHeader;
class AtObjAttribute;

enum : uint32_t {
  idStringValueDlg = 16730,
  idNumberValueDlg = 16765,
  idTableValueDlg = 16670,
  idTableValueReadOnlyHelp = 16671,
  idRecordValueDlg = 16690,
  idRecordValueReadOnlyHelp = 16705,
  idsRecordCell = 16102,     // "Запись"
  idsAskStoreChange = 16112, // "Атрибут был изменен.\nЗаписать изменения?"
  idsNumberTitle = 16130,    // "Номер"
  idsTypeNotFound = 16152, // "Тип атрибута в библиотеке не найден.\nПоказывается содержимое атрибута."
  idsShowRecord = 16154,   // "Показать запись"
  idsForbidColumn = 16190, // "Запретить"
  idsAllowColumn = 16192,  // "Разрешить"
  idsForbiddenColumn = 16212, // "Запрещенная колонка"
};

enum : int32_t {
  idValueEdit = 320,
  idValueNext = 304,
  idValuePrevious = 318,
  idValuePassword = 414,
  idValueKeys = 316,
  idTableOk = 341,
  idTableAdd = 348,
  idTableDelete = 350,
  idTableMove = 358,
  idTableGrid = 332,
  idValueForbid = 333,
  idTableFieldKey = 331,
  idRecordValueExit = 335,
  idRecordValueGrid = 396,
  idRecordCellCommand = 16290,
};

// Shows `value` in the dialog of its structure (table, number or string) and lets the user change it.
// True when the user closed with OK and `readOnly` is false; then, when the dialog changed anything,
// TypeCatalogueChanged is set. `next` and `previous` may not be null. `caption` empty: the type name.
bool EditAttributeValue(TWindow* parent, char* next, char* previous, AtObjAttribute* value, bool readOnly,
                        bool passwordEnabled, std::string caption);

// The host's entry: the document's local types become the current type library while the dialog
// runs (the array is emptied and given back). Mode 2 edits a copy and assigns it back on OK; any other
// mode shows a copy read-only (OK disabled): the caller's value never changes.
bool AtViewEditAttrMast(TWindow* parent, AtObjAttribute& value, unsigned char mode,
                        PArray<AtAttributeType>& localTypes);

// What the caller hands every value dialog (see above); `modified` may be null.
struct ValueDialogArgs {
  AtObjAttribute* value = nullptr;
  bool readOnly = false;
  char* next = nullptr;
  char* previous = nullptr;
  bool* modified = nullptr;
  bool passwordEnabled = false;
  std::string caption;
};

// A string (template 16730) or number (16765) value: its text in edit 320, taken from and stored in
// column 1, row 0.
class ViewBodyStrAtrDlg : public SiDialog {
public:
  ViewBodyStrAtrDlg(TWindow* parent, uint32_t resource, const ValueDialogArgs& args);
  ~ViewBodyStrAtrDlg() override;

  // A number is shown as "%.14e" with a -1.7e307..1.7e307 validator; a table value ends the dialog
  // at once with IDCANCEL.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // When anything changed: a number must pass its validator first (refused: nothing stored, the
  // dialog stays); then the modified byte is set and at most 254 characters are stored. IDOK.
  void CmOk() override;
  void CmNext();
  void CmPrevious();
  void CmKeys();
  void CmPassword();

  TEdit* GetEdit() const { return edit_; }

private:
  bool IsNumber() const;
  bool TextChanged() const;
  void Leave(char* byte);

  ValueDialogArgs args_;
  TEdit* edit_;
  char error_ = 0;

  static const TResponseTableEntry table_[];
};

namespace detail {

// The shared body of the table and record dialogs: the value grid over model columns, its cell texts
// by kind, the store back of a grid column, forbidding, the grid's events and the editors' messages.
class ValueGridDialog : public SiDialog {
public:
  ValueGridDialog(TWindow* parent, uint32_t resource, int32_t gridId, bool readOnly, bool* modified);
  ~ValueGridDialog() override;

  bool Find(TEventInfo& info) override;
  // Cancel and the close box: the editor closes forced and nothing is stored.
  void CmCancel() override;
  // Forbids or allows the current column: stored back first when allowed, the flag inverted, the
  // column shown again.
  void CmForbid();

  AtVbxGrid* GetGrid() const { return grid_; }
  bool IsReadOnly() const { return readOnly_; }
  PArray<ControlColumnDescrib>& GetDescriptions() { return columns_; }

protected:
  // The model column of grid column `col` (null for none), and the model row of grid row `row`.
  virtual Column* ModelColumn(int32_t col) const = 0;
  virtual int32_t ModelRow(int32_t row) const = 0;
  // Completes a pending row move; nothing here.
  virtual void CompleteMove() {}

  // The description of a value column: its header (null: the type is missing), forbidden when the
  // column is not allowed, a list, a record button (`recordButton`) or an edit field by kind.
  static ControlColumnDescrib* Describe(const StHeader* header, const Column& column, bool recordButton);
  // The text of one cell (`col`, `row` in the grid) from the model.
  std::string CellText(int32_t col, int32_t row) const;
  void FillCell(int32_t col, int32_t row);
  void FillColumn(int32_t col);
  // The grid column's texts back into its model column (allowed columns of kinds 1 to 8 only); a cell
  // whose text is still the one its value shows keeps its exact value.
  void StoreColumn(int32_t col);
  void SetModified();
  bool Modified() const { return modified_ && *modified_; }
  // The row heights and the scroll bars: none on the NT family, both on the other.
  void SetScrollBars();

  PArray<ControlColumnDescrib> columns_;
  AtVbxGrid* grid_;
  bool readOnly_;
  bool* modified_;
  int32_t gridId_;
  bool upDown_ = true; // the table moves up and down; a single record does not

private:
  LRESULT EvLeft(WPARAM, LPARAM);
  LRESULT EvRight(WPARAM, LPARAM);
  LRESULT EvUp(WPARAM, LPARAM);
  LRESULT EvDown(WPARAM, LPARAM);
  LRESULT EvEnter(WPARAM, LPARAM);
  LRESULT EvOpen(WPARAM, LPARAM);
  LRESULT EvCellChanged(WPARAM wParam, LPARAM);
  LRESULT EvGridNotify(NMHDR& header);

  static const TResponseTableEntry table_[];
};

} // namespace detail

// A table value (structure 2 or 3) in the grid on control 332 (template 16670).
class ViewBodyAtrDlg : public detail::ValueGridDialog {
public:
  // Looks the type up: found, columns without a field key (255) take their header's (modified set;
  // not when read only); missing, message 16152 and the dialog is read only.
  ViewBodyAtrDlg(TWindow* parent, const ValueDialogArgs& args);
  ~ViewBodyAtrDlg() override;

  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  uint32_t GetDlgHelpID() override;

  // OK: the editor closes (a refused text keeps the dialog); row heights and column widths go into
  // the value and, when anything changed, every column is stored back. IDOK.
  void CmTableOk();
  void CmNext();
  void CmPrevious();
  // Row commands of a variable table (editable only). "&Добавить" on a table without rows appends
  // its first row; "&Удалить" refuses the only row; "Пе&реместить" on no rows does nothing.
  void CmAdd();
  void CmDelete();
  void CmMove();
  void CmKeys();
  void CmFieldKey();
  void CmPassword();
  // The record of the current cell in ViewBRecAtrDlg (read only when this dialog is).
  void CmRecord();

  bool TypeFound() const { return typeFound_; }

protected:
  Column* ModelColumn(int32_t col) const override;
  int32_t ModelRow(int32_t row) const override { return row - 1; }
  void CompleteMove() override;

private:
  bool IsVariable() const;
  void FillRows();
  void ShowRowButtons();
  void FitToGrid();
  void Leave(char* byte);

  ValueDialogArgs args_;
  AtAttributeType type_;
  bool typeFound_;
  bool nextOnEntry_;
  bool previousOnEntry_;
  int32_t moveFrom_ = 0;

  static const TResponseTableEntry table_[];
};

// One record of a table's record column (template 16690): field i in grid column i, one data row.
class ViewBRecAtrDlg : public detail::ValueGridDialog {
public:
  // `headers` are the record column's field headers, `subColumns` the value's sub-columns (neither
  // owned); `row` is the value row shown.
  ViewBRecAtrDlg(TWindow* parent, PArray<StHeader>& headers, PArray<Column>& subColumns, int32_t row,
                 std::string typeName, std::string columnName, bool* modified, bool readOnly);
  ~ViewBRecAtrDlg() override;

  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  uint32_t GetDlgHelpID() override;
  // "&Выход": editable, the row height and widths go into the sub-columns and, when anything
  // changed, the allowed fields are stored back. IDOK.
  void CmExit();

  int32_t GetCaptionWidth() const { return captionWidth_; }

protected:
  Column* ModelColumn(int32_t col) const override;
  int32_t ModelRow(int32_t) const override { return row_; }

private:
  PArray<StHeader>& headers_;
  PArray<Column>& subColumns_;
  int32_t row_;
  std::string typeName_;
  std::string columnName_;
  int32_t captionWidth_ = 0;

  static const TResponseTableEntry table_[];
};
