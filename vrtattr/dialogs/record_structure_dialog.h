// The record structure dialog: the field headers of one record column as the rows of a grid, with
// the twin commands of the type structure dialog applied to the record. Every change goes into the
// record header at once; OK only writes back the row heights and the column widths. Texts of the
// model are code-page (CP1251) text; template and strings are the library module's ("atr.dll").
#pragma once

#include <cstdint>
#include <string>

#include "vrtattr/dialogs/detail/structure_grid_dialog.h"

enum : uint32_t {
  idViewTRecAtrDlg = 16691,
  idsRecordCaption = 16124, // "Запись в типе \"%s\" колонка \"%s\""
};

enum : int32_t {
  idRecordOk = 335,
  idRecordGrid = 438,
  idRecordCellType = 525,
  idRecordCellRange = 526,
  idRecordCellList = 527,
  idRecordCellCombo = 528,
};

class ViewTRecAtrDlg : public detail::StructureGridDialog {
public:
  // `record` is the record header (kind 9) whose fields are shown; `typeName` the name of its type;
  // the two bytes are the caller's (either may be null); the sizes are the type's four stored widths
  // of grid columns 1 to 4, read at set-up and written on OK (none may be null).
  ViewTRecAtrDlg(TWindow* parent, uint32_t resource, TModule* module, StHeader& record, std::string typeName,
                 bool* structureChanged, bool* changed, bool readOnly, int32_t* size1, int32_t* size2,
                 int32_t* size3, int32_t* size4);
  ~ViewTRecAtrDlg() override;

  // Caption with the type's and the record's names, the fields in the grid, the dialog fitted to it;
  // read-only hides the row commands; the first cell opens once shown.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // Refused while the cell edit holds a refused number; otherwise the cell edit ends, the fields take
  // their rows' heights and the sizes the columns' widths, IDOK.
  void CmOk() override;

protected:
  PArray<StHeader>* Headers() const override;
  bool AddHeader(StHeader* header, int32_t after) override;
  bool DeleteHeader(int32_t index) override;
  bool MoveHeader(int32_t from, int32_t to) override;
  void RecordKind(int32_t index, unsigned char kind) override;
  int32_t ColumnSize(int32_t i) const override;
  void SetColumnSize(int32_t i, int32_t width) override;

private:
  bool& StructureChanged() { return structureChanged_ ? *structureChanged_ : ownStructureChanged_; }

  StHeader& record_;
  std::string typeName_;
  bool* structureChanged_;
  bool ownStructureChanged_ = false;
  int32_t* sizes_[4];

  static const TResponseTableEntry table_[];
};
