/*
 * Relays document-sink calls to the one backend its constructor set up: a heap-allocated proxy
 * over a dispatch object, or an interface obtained by query. Each operation tries the proxy first,
 * then the interface, and otherwise gives false, empty text or no action. Text for the interface
 * is converted to UTF-16 here, while the proxy receives it in the code page.
 */
#include "odmagate/provider/detail/document_channel.h"

#include "odmagate/provider/os_provider_sink.h"
#include "platform/codepage/codepage.h"

namespace detail {

DocumentChannel::DocumentChannel(IDispatch* sink) {
  if (sink) proxy_ = new DocumentSink(sink);
}

// A successful QueryInterface already adds the reference that the destructor releases, so no
// AddRef belongs here.
DocumentChannel::DocumentChannel(IUnknown* sink) {
  void* found = nullptr;
  if (sink && SUCCEEDED(sink->QueryInterface(IDocumentSink::iid, &found)))
    interface_ = static_cast<IDocumentSink*>(found);
}

DocumentChannel::~DocumentChannel() {
  delete proxy_;
  if (interface_) interface_->Release();
}

bool DocumentChannel::IsSupportAttribute(int32_t id) {
  if (proxy_) return proxy_->XFDocSink_IsSupportAttribute(id);
  return interface_ && interface_->XFDocSink_IsSupportAttribute(id) != 0;
}

std::string DocumentChannel::GetAttribute(int32_t id) {
  if (proxy_) return proxy_->XFDocSink_GetAttribute(id);
  return interface_ ? SinkText(interface_->XFDocSink_GetAttribute(id)) : std::string();
}

void DocumentChannel::SetAttribute(int32_t id, const std::string& value) {
  if (proxy_)
    proxy_->XFDocSink_SetAttribute(id, value);
  else if (interface_)
    interface_->XFDocSink_SetAttribute(id, Cp1251ToUtf16(value).c_str());
}

void DocumentChannel::SetDirectAccessMode(int32_t mode) {
  if (proxy_)
    proxy_->XFDocSink_SetDirectAccessMode(mode);
  else if (interface_)
    interface_->XFDocSink_SetDirectAccessMode(mode);
}

} // namespace detail
