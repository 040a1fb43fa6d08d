// The provider sink: what the host tells the provider about itself. The host offers it in one of two
// forms: a dispatch object called late-bound by name (OSProviderSink), or the interface
// IOSProviderSink with a fixed identifier and order of operations.
//
// Texts the provider receives become code-page (CP1251) text, "?" for a character the code page
// cannot hold; texts it sends are converted to UTF-16.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/proxy.h"
#include "platform/automation/unknown.h"
#include "platform/winui/base/handles.h"

// A window handle as a 32-bit number, the form in which sinks pass it, and back.
HWND WindowOfHandleNumber(int32_t number);
uint32_t HandleNumberOfWindow(HWND window);

// The provider-sink interface. Texts are UTF-16, returned texts stay the host's (the provider reads
// them without freeing them; null is an empty text); booleans and the window handle are 32-bit
// numbers.
class IOSProviderSink : public IUnknown {
public:
  static constexpr IID iid{0x8409195D, 0x6E87, 0x4641, {0xA1, 0x87, 0xA7, 0x06, 0x05, 0x5C, 0x64, 0x8D}};

  virtual const char16_t* XFSVCSink_GetAppName() = 0;
  // The host's main window.
  virtual int32_t XFSVCSink_GetMainHWnd() = 0;
  virtual const char16_t* XFSVCSink_GetFilter() = 0;
  // One letter per kind of document the host handles.
  virtual const char16_t* XFSVCSink_GetDocTypes() = 0;
  virtual int32_t XFSVCSink_GetEnPreview() = 0;
  // "name|id" of host attribute `index` (from 0); an empty text after the last.
  virtual const char16_t* XFSVCSink_GetAttrDescription(int32_t index) = 0;
  // Whether the host still edits the file.
  virtual int32_t XFSVCSink_IsDocEditing(const char16_t* fileName) = 0;

protected:
  ~IOSProviderSink() = default;
};

// The late-bound form: a proxy bound to the host's dispatch object, holding one reference to it
// while it lives. A call that fails gives an empty text, 0, null or false.
class OSProviderSink : public TAutoProxy {
public:
  explicit OSProviderSink(IDispatch* sink);

  std::string XFSVCSink_GetAppName();
  HWND XFSVCSink_GetMainHWnd();
  std::string XFSVCSink_GetFilter();
  std::string XFSVCSink_GetDocTypes();
  bool XFSVCSink_GetEnPreview();
  std::string XFSVCSink_GetAttrDescription(int32_t index);
  bool XFSVCSink_IsDocEditing(const std::string& fileName);
};

// A text an interface returned, as code-page text; null is empty.
std::string SinkText(const char16_t* text);
