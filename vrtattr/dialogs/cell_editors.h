// The grid's in-cell editors: an edit, a drop-down list and a button placed over one
// cell, children of the dialog that owns the grid. The arrow keys and Enter move the editing to a
// neighbouring cell by posting the messages below to the parent (Enter in an edit is sent).
#pragma once

#include <cstdint>

#include "platform/winui/controls/button.h"
#include "platform/winui/controls/combo_box.h"
#include "platform/winui/controls/edit.h"

// The private messages of the grid's editors, which the attribute grid handles.
enum : uint32_t {
  wmCellLeft = 1732,
  wmCellRight = 1733,
  wmCellUp = 1734,
  wmCellDown = 1735,
  wmCellEnter = 1736,
  wmCellClose = 1737,
  wmCellOpen = 1737, // a dialog to itself: open the first editor once it is shown
  wmCellButton = 1742,
  wmCellChanged = 1742, // from the grid: the current cell changed (first parameter: its column)
};

class EditTbl : public TEdit {
public:
  // The edit takes at most `maxLength` characters (0: no limit).
  EditTbl(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
          uint32_t maxLength, bool multiline, TModule* module = nullptr);
  ~EditTbl() override;

  // The edit's own check; when it passes the error flag pointer is forgotten.
  bool CanClose() override;
  // Keys: Enter (no Ctrl) sends 1736 and is consumed; an arrow posts its message when Ctrl is held
  // or text is selected, then moves the caret; F2 collapses the selection to the start. Loss of
  // focus with the error flag set takes the focus back unless it goes to control 2.
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

  void SetErrorFlag(char* flag) { errorFlag_ = flag; }
  char* GetErrorFlag() const { return errorFlag_; }

private:
  TWindow* parentWindow_;
  char* errorFlag_ = nullptr;
};

class ComboBoxTbl : public TComboBox {
public:
  ComboBoxTbl(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style,
              uint32_t textLimit, TModule* module = nullptr);
  ~ComboBoxTbl() override;

  // Asks for all keys; with the list closed Enter opens it and the arrows post their messages
  // (consumed); with the list open every key has its normal effect.
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

private:
  TWindow* parentWindow_;
};

class ButtonTbl : public TButton {
public:
  ButtonTbl(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
            bool isDefault, TModule* module = nullptr);
  ~ButtonTbl() override;

  // A default push button that wants the arrows; an arrow has its normal effect, then posts.
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

private:
  TWindow* parentWindow_;
};
