// The column dialogs of the structure grids: the value kind of a column, its value range (or text
// length) and its list of allowed values. Each edits one column header (or its value list) in place,
// is placed at the cell that opened it and leaves the caller's changed flag to the caller. Texts of
// the model are code-page (CP1251) text. Templates and strings are the library module's ("atr.dll").
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "platform/vrtsys/dialogs/si_dialog.h"

class StHeader;
class TEdit;
class TListBox;

enum : uint32_t {
  idTypeColAtrDlg = 16665,
  idRangeValColAtrDlg = 16660,
  idLstStringDlg = 16740,
  idsCTypeName = 16228, // "Соответствует в языке С - \"%s\""
  idsDestroyValueList = 16164, // "Список значений будет уничтожен! Уничтожить ?"
};

enum : int32_t {
  // TypeColAtrDlg
  idKindInteger = 444,
  idKindReal = 446,
  idKindString = 448,
  idKindRecord = 450,
  idKindFromList = 454,
  idKindFieldKey = 377,
  idKindCType = 535,
  // RangeValColAtrDlg
  idRangeMinLabel = 470,
  idRangeMaxLabel = 468,
  idRangeMin = 466,
  idRangeMax = 464,
  idRangeLengthLabel = 458,
  idRangeLength = 462,
  // LstString
  idListAdd = 348,
  idListDelete = 350,
  idListOk = 335,
  idListBox = 356,
  idListEntry = 354,
};

class TypeColAtrDlg : public SiDialog {
public:
  // `header` is edited in place (the callers give a copy); `allowRecord` offers the record kind.
  TypeColAtrDlg(TWindow* parent, StHeader& header, int32_t x, int32_t y, bool allowRecord);
  ~TypeColAtrDlg() override;

  // Shows the header's list flag, kind, field key (255 shown and kept as 0) and C type; placed at the
  // point; the kinds enabled only without a list, the record kind only when allowed.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // A refused key shows its message again; otherwise key and kind go into the header (a header that
  // stops being a record loses its fields, one that becomes a record gets two default fields), IDOK.
  void CmOk() override;

  void CmInteger();  // bounds of a string or record cleared; "int"
  void CmReal();     // bounds of a string or record cleared; "float"
  void CmString();   // length of a non-string cleared; "string"
  void CmRecord();   // no list possible; "record"
  void CmFromList(); // checked: a fresh empty list; unchecked: asks before the list goes

private:
  void ShowCType(unsigned char kind);
  void EnableKinds(bool enable);

  int32_t x_;
  int32_t y_;
  bool allowRecord_;
  StHeader& header_;
  TEdit* keyEdit_;
  char keyError_ = 0;

  static const TResponseTableEntry table_[];
};

class RangeValColAtrDlg : public SiDialog {
public:
  // `header` is edited in place.
  RangeValColAtrDlg(TWindow* parent, uint32_t resource, StHeader& header, int32_t x, int32_t y);
  ~RangeValColAtrDlg() override;

  // Whole kinds: "%ld" bounds with signed 32-bit validators; real kinds: "%g" bounds within
  // -1.7e307..1.7e307; text: the length within 1..4000; any other kind cancels the dialog.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // Refused edits show their messages and keep the dialog open. Otherwise the bounds (swapped when
  // disordered) go into the header and a numeric kind that cannot hold them becomes the narrowest
  // that can (FitKindToRange); a text takes its length; IDOK.
  void CmOk() override;

  // After the default set-up the length edit (text and record kinds) or the minimum edit takes the
  // focus.
  bool EvInitDialog(HWND focus) override;

private:
  int32_t x_;
  int32_t y_;
  StHeader& header_;
  TEdit* minEdit_;
  TEdit* maxEdit_;
  TEdit* lengthEdit_;
  char minError_ = 0;
  char maxError_ = 0;
  char lengthError_ = 0;
};

class LstString : public SiDialog {
public:
  // `list` is refilled on OK only; `kind` picks the entry's validator.
  LstString(TWindow* parent, uint32_t resource, bool readOnly, PArray<std::string>& list, unsigned char kind,
            int32_t x, int32_t y);
  ~LstString() override;

  // The list's texts in order, the entry's validator by kind, placed at the point; read-only
  // disables the entry, "&Добавить" and "&Удалить".
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // The list takes the list box's lines in order; IDOK. Cancel leaves it as it was.
  void CmOk() override;

  // A refused entry shows its message again; a non-empty entry goes before the selected line (or
  // last), and the entry is emptied.
  void CmAdd();
  // The selected line, if any, goes.
  void CmDelete();

private:
  TListBox* listBox_;
  TEdit* entry_;
  PArray<std::string>& list_;
  unsigned char kind_;
  int32_t x_;
  int32_t y_;
  bool readOnly_;
  char entryError_ = 0;

  static const TResponseTableEntry table_[];
};
