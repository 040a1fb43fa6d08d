// The document sink: the attribute values of one open host document. The host offers it in one of
// two forms: a dispatch object called late-bound by name (DocumentSink), or the interface
// IDocumentSink with a fixed identifier and order of operations. Texts as for the provider sink
// (os_provider_sink.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/proxy.h"
#include "platform/automation/unknown.h"

// The document-sink interface; texts UTF-16 (returned ones stay the host's, null is empty),
// booleans 32-bit numbers.
class IDocumentSink : public IUnknown {
public:
  static constexpr IID iid{0xEA16E248, 0x1208, 0x4DCC, {0xA7, 0xEA, 0x50, 0x93, 0x96, 0xCF, 0x59, 0xE2}};

  // Whether the document has host attribute `id`.
  virtual int32_t XFDocSink_IsSupportAttribute(int32_t id) = 0;
  virtual const char16_t* XFDocSink_GetAttribute(int32_t id) = 0;
  virtual int32_t XFDocSink_SetAttribute(int32_t id, const char16_t* value) = 0;
  // Mode 1: the document was opened read-only.
  virtual int32_t XFDocSink_SetDirectAccessMode(int32_t mode) = 0;

protected:
  ~IDocumentSink() = default;
};

// The late-bound form: a proxy bound to the host's dispatch object, holding one reference to it
// while it lives. A call that fails gives an empty text or false.
class DocumentSink : public TAutoProxy {
public:
  explicit DocumentSink(IDispatch* sink);

  bool XFDocSink_IsSupportAttribute(int32_t id);
  std::string XFDocSink_GetAttribute(int32_t id);
  bool XFDocSink_SetAttribute(int32_t id, const std::string& value);
  bool XFDocSink_SetDirectAccessMode(int32_t mode);
};
