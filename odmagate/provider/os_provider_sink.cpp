/*
 * Calls the host's sink by member name and converts between its UTF-16 texts and 32-bit window
 * numbers and the provider's CP1251 texts and window handles.
 */
#include "odmagate/provider/os_provider_sink.h"

#include "platform/codepage/codepage.h"

HWND WindowOfHandleNumber(int32_t number) {
  // The step through uint32_t keeps the upper half of a 64-bit handle zero: -1 becomes 0xFFFFFFFF,
  // not all ones.
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(number)));
}

uint32_t HandleNumberOfWindow(HWND window) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

OSProviderSink::OSProviderSink(IDispatch* sink) : TAutoProxy(LOCALE_EN_US) { Bind(sink); }

std::string OSProviderSink::XFSVCSink_GetAppName() {
  return Utf16ToCp1251(CallText(u"XFSVCSink_GetAppName"));
}

HWND OSProviderSink::XFSVCSink_GetMainHWnd() {
  return WindowOfHandleNumber(CallLong(u"XFSVCSink_GetMainHWnd"));
}

std::string OSProviderSink::XFSVCSink_GetFilter() { return Utf16ToCp1251(CallText(u"XFSVCSink_GetFilter")); }

std::string OSProviderSink::XFSVCSink_GetDocTypes() {
  return Utf16ToCp1251(CallText(u"XFSVCSink_GetDocTypes"));
}

bool OSProviderSink::XFSVCSink_GetEnPreview() { return CallBool(u"XFSVCSink_GetEnPreview"); }

std::string OSProviderSink::XFSVCSink_GetAttrDescription(int32_t index) {
  return Utf16ToCp1251(CallText(u"XFSVCSink_GetAttrDescription", {Variant(index)}));
}

bool OSProviderSink::XFSVCSink_IsDocEditing(const std::string& fileName) {
  return CallBool(u"XFSVCSink_IsDocEditing", {Variant(Cp1251ToUtf16(fileName))});
}

// Null is caught before the conversion, and the result is a copy, independent of the host's
// buffer.
std::string SinkText(const char16_t* text) { return text ? Utf16ToCp1251(text) : std::string(); }
