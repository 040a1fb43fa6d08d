// The frame services of the outside editors: the MDI child base, the parts list edit window
// and the frame's windows.
#pragma once

#include "platform/editors/operations.h"
#include "platform/winui/classlib/window.h"

// The frame library's MDI child window.
class ItChild : public TWindow {
public:
  ItChild(TWindow* parent, const char* title = nullptr, TModule* module = nullptr);
  const char* GetClassName() override;
};

// The frame's work window of a parts list document.
class ApSpcEdit : public TWindow {
public:
  explicit ApSpcEdit(TWindow* parent = nullptr, const char* title = nullptr);
};

ED_OPS_FrameFunctions(ED_DECLARE)
