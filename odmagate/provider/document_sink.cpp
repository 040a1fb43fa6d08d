/*
 * Forwards each call by name to the bound dispatch object, turning attribute texts from code page
 * 1251 into UTF-16 on the way out and back again on return.
 */
#include "odmagate/provider/document_sink.h"

#include "odmagate/provider/os_provider_sink.h"
#include "platform/codepage/codepage.h"

DocumentSink::DocumentSink(IDispatch* sink) : TAutoProxy(LOCALE_EN_US) { Bind(sink); }

bool DocumentSink::XFDocSink_IsSupportAttribute(int32_t id) {
  return CallBool(u"XFDocSink_IsSupportAttribute", {Variant(id)});
}

std::string DocumentSink::XFDocSink_GetAttribute(int32_t id) {
  // A failed call and an empty attribute look the same here.
  return Utf16ToCp1251(CallText(u"XFDocSink_GetAttribute", {Variant(id)}));
}

bool DocumentSink::XFDocSink_SetAttribute(int32_t id, const std::string& value) {
  return CallBool(u"XFDocSink_SetAttribute", {Variant(id), Variant(Cp1251ToUtf16(value))});
}

bool DocumentSink::XFDocSink_SetDirectAccessMode(int32_t mode) {
  return CallBool(u"XFDocSink_SetDirectAccessMode", {Variant(mode)});
}
