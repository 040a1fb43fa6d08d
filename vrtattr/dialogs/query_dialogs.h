// The condition dialogs of the selection by attribute values: the comparisons of a numeric query,
// the substrings of a text query, and the conditions per column of a table type (its structure shown
// read-only, column 4 holding each column's condition) and per field of a record column. All four
// edit in place; callers give them copies and keep the copies on OK. Texts of the model are
// code-page (CP1251) text; templates and strings are the library module's ("atr.dll").
#pragma once

#include <cstdint>
#include <string>

#include "platform/vrtsys/dialogs/si_dialog.h"
#include "vrtattr/dialogs/record_structure_dialog.h"
#include "vrtattr/dialogs/type_structure_dialogs.h"

class AtAttrQuery;
class AtTypeAndQuery;
class TComboBox;
class TEdit;
class TListBox;

enum : uint32_t {
  idEditQueryNumDlg = 16775,
  idEditQueryStrDlg = 16770,
  idsConditionColumn = 16067, // "Условие выбора"
  idsShowCondition = 16159,   // "Показать условие"
};

enum : int32_t {
  idQueryTitle = 436,
  idQueryList = 518,
  idQueryRelation = 512,
  idQueryValue = 510,
  idQuerySubstring = 516,
  idQueryCase = 494,
  idQueryAdd = 508,
  idQueryRemove = 504,
  idQueryAnd = 531,
  idQueryOr = 532,
  idQueryShowCondition = 529,      // the table dialog's cell button
  idQueryShowFieldCondition = 530, // the record dialog's cell button
};

// The comparisons of a query of kind 1 (integer) or 2 (real).
class EditQueryNumDlg : public SiDialog {
public:
  // Edits `query` (not owned) in place; `title` (code-page text) is shown over the list.
  EditQueryNumDlg(TWindow* parent, AtAttrQuery* query, const std::string& title);
  ~EditQueryNumDlg() override;

  // The six relations, the conditions' texts, the value box's range validator (integer queries
  // ±2147483647, others ±1e300, also without conditions), the first condition shown ("%ld" truncated
  // for integer queries, "%g" otherwise), the first item selected, the joiner checked.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // Closes with IDOK; a value typed but not added is not taken.
  void CmOk() override;

  // Empty box: nothing. A text the validator refuses: its message, nothing added. Otherwise a new
  // condition (the value by atof, the chosen relation) is appended and becomes the one selection.
  void CmAdd();
  // The selected conditions go, last first; the first item is selected and shown.
  void CmRemove();
  void CmAnd();
  void CmOr();

private:
  void ShowCondition(int32_t index);

  AtAttrQuery* query_;
  std::string title_;
  TListBox* list_;
  TComboBox* relation_;
  TEdit* value_;

  static const TResponseTableEntry table_[];
};

// The substrings of a query of kind 3.
class EditQueryStrDlg : public SiDialog {
public:
  // Edits `query` (not owned) in place; `title` (code-page text) is shown over the list.
  EditQueryStrDlg(TWindow* parent, AtAttrQuery* query, const std::string& title);
  ~EditQueryStrDlg() override;

  // The substrings, the first in the edit box, the first item selected, the joiner and the case flag.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // The edit box's text is added as by CmAdd; IDOK.
  void CmOk() override;

  // Empty box or a text the query holds already: nothing; otherwise appended and selected.
  void CmAdd();
  // The selected substrings go, last first; the first item is selected.
  void CmRemove();
  void CmAnd();
  void CmOr();
  // The case flag follows the check box.
  void CmCase();

private:
  void Add();

  AtAttrQuery* query_;
  std::string title_;
  TListBox* list_;

  static const TResponseTableEntry table_[];
};

// The conditions per column of a table type: the type-structure dialog read-only, column 4 showing
// QueryText of each column's query and, for all but record columns, opening the numeric or substring
// dialog through the cell button "Показать условие"; a record column's "Показать запись" opens
// QueryValRecAtrDlg on its field queries.
class QueryValAttrDlg : public ViewTypeAtrDlg {
public:
  // `queries` (not owned) is edited in place; `changed` as ViewTypeAtrDlg's.
  QueryValAttrDlg(TWindow* parent, uint32_t resource, AtAttributeType& type, AtTypeAndQuery* queries,
                  bool* changed);
  ~QueryValAttrDlg() override;

  // The base's read-only set-up; queries whose count differs from the headers' are rebuilt as the
  // headers' default queries; column 4 shows the conditions; OK is enabled.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  void EndCellEdit(bool keepMove = false) override;

  // Query r of the current row edited on a copy in the dialog of its kind (none for other kinds),
  // the copy kept on OK; the cell shows the query's text again.
  void CmShowCondition();
  bool IsConditionButtonAlive() const { return conditionButton_; }

protected:
  bool OpenReadOnlyValueCell(int32_t row, const TRect& cell) override;
  void ShowRecordStructure(int32_t row) override;

private:
  AtAttributeType& type_;
  AtTypeAndQuery* queries_;
  bool conditionButton_ = false;

  static const TResponseTableEntry table_[];
};

// The conditions per field of a record column: the record-structure dialog read-only, column 4
// showing QueryText of each field's query. A field without a query (the field queries missing or
// fewer than the fields) shows an empty condition and its button opens nothing; nothing is read or
// written past the field queries.
class QueryValRecAtrDlg : public ViewTRecAtrDlg {
public:
  // `fieldQueries` (not owned, may be null) is edited in place; the rest as ViewTRecAtrDlg's.
  QueryValRecAtrDlg(TWindow* parent, uint32_t resource, TModule* module, StHeader& record,
                    PArray<AtAttrQuery>* fieldQueries, std::string typeName, bool* structureChanged,
                    bool* changed, int32_t* size1, int32_t* size2, int32_t* size3, int32_t* size4);
  ~QueryValRecAtrDlg() override;

  // The base's read-only set-up; column 4 shows the conditions; the current cell is column 4, row 1.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  void EndCellEdit(bool keepMove = false) override;

  // As QueryValAttrDlg::CmShowCondition, on field query r with the field's name as the title.
  void CmShowCondition();
  bool IsConditionButtonAlive() const { return conditionButton_; }

protected:
  bool OpenReadOnlyValueCell(int32_t row, const TRect& cell) override;

private:
  AtAttrQuery* FieldQuery(int32_t row) const;

  PArray<AtAttrQuery>* fieldQueries_;
  bool conditionButton_ = false;

  static const TResponseTableEntry table_[];
};

namespace detail {
// Runs the numeric or substring dialog on a copy of `query` by its kind (nothing for other kinds)
// and assigns the copy back on OK; true when it was assigned.
bool EditQueryOfKind(TWindow* parent, AtAttrQuery& query, const std::string& title);
} // namespace detail
