// Controls: class-library windows that stand for the standard controls, from a dialog template
// (made with (parent, resource id)) or made at run time (with a rectangle in the parent's client
// pixels). `TControl` carries the owner-draw hooks, which do nothing here, and tells the parent of
// what happened through WM_COMMAND notifications.
#pragma once

#include <cstdint>
#include <string>

#include "platform/winui/classlib/window.h"
#include "platform/winui/window/control_messages.h"

// What an owner-drawn item's hooks get.
struct DRAWITEMSTRUCT {
  uint32_t CtlID = 0;
  uint32_t itemID = 0;
  uint32_t itemAction = 0;
  uint32_t itemState = 0;
  HWND hwndItem = nullptr;
  TDC* dc = nullptr;
  TRect rcItem;
  uintptr_t itemData = 0;
};
struct MEASUREITEMSTRUCT {
  uint32_t CtlID = 0;
  uint32_t itemID = 0;
  uint32_t itemWidth = 0;
  uint32_t itemHeight = 0;
  uintptr_t itemData = 0;
};
struct COMPAREITEMSTRUCT {
  uint32_t CtlID = 0;
  HWND hwndItem = nullptr;
  uint32_t itemID1 = 0;
  uintptr_t itemData1 = 0;
  uint32_t itemID2 = 0;
  uintptr_t itemData2 = 0;
};
struct DELETEITEMSTRUCT {
  uint32_t CtlID = 0;
  uint32_t itemID = 0;
  HWND hwndItem = nullptr;
  uintptr_t itemData = 0;
};

class TControl : public TWindow {
public:
  // A control made at run time at (x, y) of size (w, h), visible, as child `id` of `parent`.
  TControl(TWindow* parent, int32_t id, const char* title, int32_t x, int32_t y, int32_t w, int32_t h,
           TModule* module = nullptr);
  // The object of control `resourceId` of the parent dialog's template.
  TControl(TWindow* parent, int32_t resourceId, TModule* module = nullptr);
  // A plain control of window class `className`, for template controls of classes without one of
  // their own.
  TControl(TWindow* parent, int32_t resourceId, const char* className, TModule* module);

  // The owner-draw hooks, in the class library's order; nothing is done here.
  virtual int32_t CompareItem(COMPAREITEMSTRUCT& compareInfo);
  virtual void DeleteItem(DELETEITEMSTRUCT& deleteInfo);
  virtual void MeasureItem(MEASUREITEMSTRUCT& measureInfo);
  virtual void DrawItem(DRAWITEMSTRUCT& drawInfo);
  virtual void ODADrawEntire(DRAWITEMSTRUCT& drawInfo);
  virtual void ODAFocus(DRAWITEMSTRUCT& drawInfo);
  virtual void ODASelect(DRAWITEMSTRUCT& drawInfo);

  const char* GetClassName() override;

protected:
  // Sends WM_COMMAND with notification `code` to the parent window.
  void NotifyParent(uint32_t code);
  // Sends WM_NOTIFY with header code `code` to the parent window; gives its answer.
  LRESULT NotifyParentNm(int32_t code);

private:
  std::string className_;
};
