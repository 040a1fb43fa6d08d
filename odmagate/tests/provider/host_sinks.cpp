#include "odmagate/tests/provider/host_sinks.h"

#include "platform/codepage/codepage.h"

namespace odmagate_test {

namespace {

// The text passes through code page 1251, so characters outside it do not reach the log unchanged.
std::string Utf8(const std::u16string& text) { return Cp1251ToUtf8(Utf16ToCp1251(text)); }

// One call of a method of a host sink: `Method` makes the result from the call's arguments, unless
// the sink raises errors.
template <class Sink, Variant (*Method)(Sink&, const TAutoStack&)>
class SinkCommand : public TAutoCommand {
public:
  SinkCommand(Sink& sink, uint32_t attributes, TAutoStack& args)
      : TAutoCommand(attributes), sink_(sink), args_(args) {}
  // The check for raise comes first, so a call that fails this way leaves no log entry and does
  // not touch the answers.
  HRESULT Execute() override {
    if (sink_.raise) return E_FAIL;
    result_ = Method(sink_, args_);
    return S_OK;
  }
  // Hands over what Execute stored, so it has a meaningful value only after Execute has returned
  // S_OK.
  void Return(Variant& result) override { result = result_; }

private:
  // Only a reference is held, so the sink must outlive the command.
  Sink& sink_;
  TAutoStack args_;
  Variant result_;
};

// Each Method gives a separate function with the same signature, whose address can be listed in a
// TAutoClass. The cast is not checked at run time, so these builders belong only in the
// description of a HostProviderSink.
template <Variant (*Method)(HostProviderSink&, const TAutoStack&)>
TAutoCommand* BuildProvider(TAutoBase& object, uint32_t attributes, TAutoStack& args) {
  return new SinkCommand<HostProviderSink, Method>(static_cast<HostProviderSink&>(object), attributes, args);
}

// Does the same for document sinks, and its cast needs a HostDocumentSink.
template <Variant (*Method)(HostDocumentSink&, const TAutoStack&)>
TAutoCommand* BuildDocument(TAutoBase& object, uint32_t attributes, TAutoStack& args) {
  return new SinkCommand<HostDocumentSink, Method>(static_cast<HostDocumentSink&>(object), attributes, args);
}

Variant AppName(HostProviderSink& sink, const TAutoStack&) {
  sink.log.push_back("GetAppName");
  return Variant(sink.answers.appName);
}
Variant MainHWnd(HostProviderSink& sink, const TAutoStack&) {
  sink.log.push_back("GetMainHWnd");
  return Variant(sink.answers.mainWindow);
}
Variant Filter(HostProviderSink& sink, const TAutoStack&) {
  sink.log.push_back("GetFilter");
  return Variant(sink.answers.filter);
}
Variant DocTypes(HostProviderSink& sink, const TAutoStack&) {
  sink.log.push_back("GetDocTypes");
  return Variant(sink.answers.docTypes);
}
Variant EnPreview(HostProviderSink& sink, const TAutoStack&) {
  sink.log.push_back("GetEnPreview");
  return Variant(sink.answers.preview);
}
Variant AttrDescription(HostProviderSink& sink, const TAutoStack& args) {
  const int32_t index = args.GetLong(0);
  sink.log.push_back("GetAttrDescription " + std::to_string(index));
  const auto& attributes = sink.answers.attributes;
  // The sign is tested before the cast, which would turn -1 into a huge number. With three
  // attributes, index 2 gives the last one and index 3 an empty string.
  return Variant(index >= 0 && static_cast<size_t>(index) < attributes.size() ? attributes[index] : u"");
}
Variant DocEditing(HostProviderSink& sink, const TAutoStack& args) {
  sink.log.push_back("IsDocEditing " + Utf8(args.GetString(0)));
  return Variant(sink.answers.editing);
}

Variant IsSupport(HostDocumentSink& sink, const TAutoStack& args) {
  const int32_t id = args.GetLong(0);
  sink.log.push_back("IsSupportAttribute " + std::to_string(id));
  // An id counts as supported when it has an entry, even one with empty text.
  return Variant(sink.answers.attributes.count(id) != 0);
}
Variant GetAttribute(HostDocumentSink& sink, const TAutoStack& args) {
  const int32_t id = args.GetLong(0);
  sink.log.push_back("GetAttribute " + std::to_string(id));
  // find is used because operator[] would add the missing id, and IsSupport would then answer true
  // for it.
  auto it = sink.answers.attributes.find(id);
  return Variant(it == sink.answers.attributes.end() ? std::u16string() : it->second);
}
Variant SetAttribute(HostDocumentSink& sink, const TAutoStack& args) {
  const int32_t id = args.GetLong(0);
  sink.log.push_back("SetAttribute " + std::to_string(id) + " " + Utf8(args.GetString(1)));
  // The value goes into the answers, so later GetAttribute and IsSupport calls see it.
  sink.answers.attributes[id] = args.GetString(1);
  return Variant(true);
}
Variant DirectAccess(HostDocumentSink& sink, const TAutoStack& args) {
  sink.log.push_back("SetDirectAccessMode " + std::to_string(args.GetLong(0)));
  return Variant(true);
}

} // namespace

const TAutoClass& HostProviderSink::Class() {
  static TAutoClass description(u"HostProviderSink", u"A host's provider sink");
  // A static local is initialised once, on the first call, so the methods are not listed again
  // each time Class is called.
  static const bool listed = [] {
    description.Method(u"XFSVCSink_GetAppName", VT_BSTR, {}, &BuildProvider<AppName>)
        .Method(u"XFSVCSink_GetMainHWnd", VT_I4, {}, &BuildProvider<MainHWnd>)
        .Method(u"XFSVCSink_GetFilter", VT_BSTR, {}, &BuildProvider<Filter>)
        .Method(u"XFSVCSink_GetDocTypes", VT_BSTR, {}, &BuildProvider<DocTypes>)
        .Method(u"XFSVCSink_GetEnPreview", VT_BOOL, {}, &BuildProvider<EnPreview>)
        .Method(u"XFSVCSink_GetAttrDescription", VT_BSTR, {{u"index", VT_I4}},
                &BuildProvider<AttrDescription>)
        .Method(u"XFSVCSink_IsDocEditing", VT_BOOL, {{u"fileName", VT_BSTR}}, &BuildProvider<DocEditing>);
    return true;
  }();
  (void)listed;
  return description;
}

// Has the same class name as Class() but lists no methods, for the case of a host whose sink
// offers none of them.
const TAutoClass& HostProviderSink::Bare() {
  static TAutoClass description(u"HostProviderSink", u"A host's provider sink without methods");
  return description;
}

const char16_t* HostProviderSinkInterface::XFSVCSink_GetAppName() {
  log.push_back("GetAppName");
  // The text is kept in a member so that the pointer stays valid after the return. The next call
  // that stores text in returned_ replaces it, so a caller must copy the text before then.
  returned_ = answers.appName;
  return returned_.c_str();
}

int32_t HostProviderSinkInterface::XFSVCSink_GetMainHWnd() {
  log.push_back("GetMainHWnd");
  return answers.mainWindow;
}

const char16_t* HostProviderSinkInterface::XFSVCSink_GetFilter() {
  log.push_back("GetFilter");
  returned_ = answers.filter;
  return returned_.c_str();
}

const char16_t* HostProviderSinkInterface::XFSVCSink_GetDocTypes() {
  log.push_back("GetDocTypes");
  returned_ = answers.docTypes;
  return returned_.c_str();
}

int32_t HostProviderSinkInterface::XFSVCSink_GetEnPreview() {
  log.push_back("GetEnPreview");
  return answers.preview ? 1 : 0;
}

const char16_t* HostProviderSinkInterface::XFSVCSink_GetAttrDescription(int32_t index) {
  log.push_back("GetAttrDescription " + std::to_string(index));
  // The automation route answers an empty string for the same index, so callers have to treat null
  // and empty alike.
  if (index < 0 || static_cast<size_t>(index) >= answers.attributes.size()) return nullptr; // null is empty
  returned_ = answers.attributes[static_cast<size_t>(index)];
  return returned_.c_str();
}

int32_t HostProviderSinkInterface::XFSVCSink_IsDocEditing(const char16_t* fileName) {
  // A null name is logged as an empty one, since a string cannot be built from a null pointer.
  log.push_back("IsDocEditing " + Utf8(fileName ? fileName : u""));
  return answers.editing ? 1 : 0;
}

const TAutoClass& HostDocumentSink::Class() {
  static TAutoClass description(u"HostDocumentSink", u"A host document's sink");
  // As in the provider sink, the list is filled only on the first call.
  static const bool listed = [] {
    description.Method(u"XFDocSink_IsSupportAttribute", VT_BOOL, {{u"id", VT_I4}}, &BuildDocument<IsSupport>)
        .Method(u"XFDocSink_GetAttribute", VT_BSTR, {{u"id", VT_I4}}, &BuildDocument<GetAttribute>)
        .Method(u"XFDocSink_SetAttribute", VT_BOOL, {{u"id", VT_I4}, {u"value", VT_BSTR}},
                &BuildDocument<SetAttribute>)
        .Method(u"XFDocSink_SetDirectAccessMode", VT_BOOL, {{u"mode", VT_I4}}, &BuildDocument<DirectAccess>);
    return true;
  }();
  (void)listed;
  return description;
}

const TAutoClass& HostDocumentSink::Bare() {
  static TAutoClass description(u"HostDocumentSink", u"A host document's sink without methods");
  return description;
}

int32_t HostDocumentSinkInterface::XFDocSink_IsSupportAttribute(int32_t id) {
  log.push_back("IsSupportAttribute " + std::to_string(id));
  return answers.attributes.count(id) != 0 ? 1 : 0;
}

const char16_t* HostDocumentSinkInterface::XFDocSink_GetAttribute(int32_t id) {
  log.push_back("GetAttribute " + std::to_string(id));
  auto it = answers.attributes.find(id);
  // An unknown id gives null and is not added to the answers, so it stays unsupported.
  if (it == answers.attributes.end()) return nullptr;
  returned_ = it->second;
  return returned_.c_str();
}

int32_t HostDocumentSinkInterface::XFDocSink_SetAttribute(int32_t id, const char16_t* value) {
  const std::u16string text = value ? value : u"";
  log.push_back("SetAttribute " + std::to_string(id) + " " + Utf8(text));
  // A null value is stored as empty text, after which the id counts as supported.
  answers.attributes[id] = text;
  return 1;
}

int32_t HostDocumentSinkInterface::XFDocSink_SetDirectAccessMode(int32_t mode) {
  log.push_back("SetDirectAccessMode " + std::to_string(mode));
  return 1;
}

IDispatch* Serve(TAutoBase* object, const TAutoClass& autoClass) {
  IDispatch* served = CreateAutoObject(object, autoClass);
  // The caller receives a reference of its own and must end it with Release.
  served->AddRef();
  return served;
}

} // namespace odmagate_test
