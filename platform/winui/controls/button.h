// Buttons: push buttons (the default one included), check boxes, radio buttons and group boxes.
// One class does the work of every kind by its style (BS_*), so that a template control of any
// kind behaves as its style says whatever object stands for it.
//
// A push button sends BN_CLICKED when it is released after a press while it still has the focus
// (a window that keeps the focus from it cancels the click), on Space, on BM_CLICK. Automatic
// check boxes toggle and automatic radio buttons check themselves (clearing the other radio
// buttons of their group, which starts at a WS_GROUP control) before they send it.
#pragma once

#include <cstdint>

#include "platform/winui/controls/control.h"

class TButton : public TControl {
public:
  // A push button (a default push button with `isDefault`) at run time, a tab stop.
  TButton(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
          bool isDefault = false, TModule* module = nullptr);
  TButton(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  // Presses the button as a user would: toggles or checks it as its style says, then BN_CLICKED.
  void Click();
  bool IsDefault() const;

  const char* GetClassName() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

protected:
  uint32_t Kind() const { return GetStyle() & BS_TYPEMASK; }
  bool IsCheckKind() const;
  bool IsRadioKind() const;
  bool IsGroupBox() const { return Kind() == BS_GROUPBOX; }

  int32_t check_ = BST_UNCHECKED;

private:
  // Checks this radio button and clears the others of its group.
  void CheckInGroup();

  bool pressed_ = false;
};

class TCheckBox : public TButton {
public:
  // An automatic check box at run time, a tab stop.
  TCheckBox(TWindow* parent, int32_t id, const char* title, int32_t x, int32_t y, int32_t w, int32_t h,
            TModule* module = nullptr);
  TCheckBox(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
  int32_t GetCheck() const { return check_; }
  // Sets the check without a notification (a radio button leaves its group alone).
  void SetCheck(int32_t check);
  void Check() { SetCheck(BST_CHECKED); }
  void Uncheck() { SetCheck(BST_UNCHECKED); }
  void Toggle();
};

class TRadioButton : public TCheckBox {
public:
  // An automatic radio button at run time; `group` starts a group (WS_GROUP, a tab stop).
  TRadioButton(TWindow* parent, int32_t id, const char* title, int32_t x, int32_t y, int32_t w, int32_t h,
               bool group = false, TModule* module = nullptr);
  TRadioButton(TWindow* parent, int32_t resourceId, TModule* module = nullptr);
};

class TGroupBox : public TControl {
public:
  TGroupBox(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
            TModule* module = nullptr);
  TGroupBox(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  const char* GetClassName() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;
};
