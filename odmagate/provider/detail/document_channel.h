// The document sink of one provider call, in either form.
#pragma once

#include <cstdint>
#include <string>

#include "odmagate/provider/document_sink.h"

namespace detail {

// The document sink of one provider call in whichever form the host gave it: a DocumentSink proxy
// over a dispatch object, made for the call, or the document-sink interface of an object, queried
// for the call; both are given back when the channel goes. Unusable (every operation empty, false,
// nothing done) for a null object or one that lacks the interface.
class DocumentChannel {
public:
  explicit DocumentChannel(IDispatch* sink);
  explicit DocumentChannel(IUnknown* sink);
  ~DocumentChannel();
  DocumentChannel(const DocumentChannel&) = delete;
  DocumentChannel& operator=(const DocumentChannel&) = delete;

  bool IsUsable() const { return proxy_ != nullptr || interface_ != nullptr; }

  bool IsSupportAttribute(int32_t id);
  std::string GetAttribute(int32_t id);
  void SetAttribute(int32_t id, const std::string& value);
  void SetDirectAccessMode(int32_t mode);

private:
  DocumentSink* proxy_ = nullptr;
  IDocumentSink* interface_ = nullptr;
};

} // namespace detail
