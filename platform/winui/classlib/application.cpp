#include "platform/winui/classlib/application.h"

#include "platform/winui/classlib/window.h"

TApplication::TApplication(const char* name, HINSTANCE instance) : TModule(name, instance) {}

void TApplication::SetMainWindow(TWindow* window) {
  mainWindow_ = window;
  SetAppMainWindow(window ? window->GetHandle() : nullptr);
}

TApplication* GetApplicationObject() {
  static TApplication* application = new TApplication(); // never deleted: windows ask for it as they die
  return application;
}
