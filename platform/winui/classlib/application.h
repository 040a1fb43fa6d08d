// The application object: the class library's module of the host program, with its main window
// and a state number that hosts set (0 unless set).
#pragma once

#include <cstdint>

#include "platform/winui/base/module.h"

class TWindow;

class TApplication : public TModule {
public:
  explicit TApplication(const char* name = "application", HINSTANCE instance = nullptr);

  // The main window object; null until set, and again once that object is deleted.
  TWindow* GetMainWindow() const { return mainWindow_; }
  // Sets the main window object (null: none); its handle, when it has one, becomes the handle
  // side's main window.
  void SetMainWindow(TWindow* window);
  int32_t GetState() const { return state_; }
  void SetState(int32_t state) { state_ = state; }

private:
  TWindow* mainWindow_ = nullptr;
  int32_t state_ = 0;
};

// The process's application object; it lives as long as the process.
TApplication* GetApplicationObject();
