// The host side of the provider's sinks, for the tests: a provider sink and a document sink in both
// forms (served by name, and the interfaces), answering what a test sets and logging every call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "odmagate/provider/document_sink.h"
#include "odmagate/provider/os_provider_sink.h"
#include "platform/automation/auto_class.h"

namespace odmagate_test {

// Counts the instances of a class alive.
template <class T>
int& LiveCount() {
  static int live = 0;
  return live;
}

// What a host's provider sink answers, in either form.
struct ProviderSinkAnswers {
  std::u16string appName = u"Test host";
  int32_t mainWindow = 0;
  std::u16string filter = u"*.*";
  std::u16string docTypes;
  bool preview = false;
  std::vector<std::u16string> attributes; // XFSVCSink_GetAttrDescription by index; empty after
  bool editing = true;
};

// The late-bound provider sink. With `raise` set every method raises an error; `Bare()` serves a
// class without members, so that every name is unknown.
class HostProviderSink : public TAutoBase {
public:
  HostProviderSink() { ++LiveCount<HostProviderSink>(); }
  ~HostProviderSink() override { --LiveCount<HostProviderSink>(); }

  static const TAutoClass& Class();
  static const TAutoClass& Bare();

  ProviderSinkAnswers answers;
  bool raise = false;
  std::vector<std::string> log; // method names, with their arguments in UTF-8
};

// The provider-sink interface.
class HostProviderSinkInterface : public TUnknownImpl<IOSProviderSink> {
public:
  HostProviderSinkInterface() { ++LiveCount<HostProviderSinkInterface>(); }

  const char16_t* XFSVCSink_GetAppName() override;
  int32_t XFSVCSink_GetMainHWnd() override;
  const char16_t* XFSVCSink_GetFilter() override;
  const char16_t* XFSVCSink_GetDocTypes() override;
  int32_t XFSVCSink_GetEnPreview() override;
  const char16_t* XFSVCSink_GetAttrDescription(int32_t index) override;
  int32_t XFSVCSink_IsDocEditing(const char16_t* fileName) override;

  uint32_t Count() const { return UseCount(); }

  ProviderSinkAnswers answers;
  std::vector<std::string> log;

protected:
  ~HostProviderSinkInterface() override { --LiveCount<HostProviderSinkInterface>(); }

private:
  std::u16string returned_; // the text last returned, kept by the host
};

// A host document's attributes by id; an id absent is not supported.
struct DocumentAnswers {
  std::map<int32_t, std::u16string> attributes;
};

// The late-bound document sink; `raise` and `Bare()` as for HostProviderSink.
class HostDocumentSink : public TAutoBase {
public:
  HostDocumentSink() { ++LiveCount<HostDocumentSink>(); }
  ~HostDocumentSink() override { --LiveCount<HostDocumentSink>(); }

  static const TAutoClass& Class();
  static const TAutoClass& Bare();

  DocumentAnswers answers;
  bool raise = false;
  std::vector<std::string> log;
};

// The document-sink interface.
class HostDocumentSinkInterface : public TUnknownImpl<IDocumentSink> {
public:
  HostDocumentSinkInterface() { ++LiveCount<HostDocumentSinkInterface>(); }

  int32_t XFDocSink_IsSupportAttribute(int32_t id) override;
  const char16_t* XFDocSink_GetAttribute(int32_t id) override;
  int32_t XFDocSink_SetAttribute(int32_t id, const char16_t* value) override;
  int32_t XFDocSink_SetDirectAccessMode(int32_t mode) override;

  uint32_t Count() const { return UseCount(); }

  DocumentAnswers answers;
  std::vector<std::string> log;

protected:
  ~HostDocumentSinkInterface() override { --LiveCount<HostDocumentSinkInterface>(); }

private:
  std::u16string returned_;
};

// An object with IUnknown only.
class PlainObject : public TUnknownImpl<IUnknown> {
public:
  PlainObject() { ++LiveCount<PlainObject>(); }

protected:
  ~PlainObject() override { --LiveCount<PlainObject>(); }
};

// The automation object serving `object` through `autoClass`, with one reference for the caller.
IDispatch* Serve(TAutoBase* object, const TAutoClass& autoClass);

} // namespace odmagate_test
