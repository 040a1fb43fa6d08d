/*
 * Implements the commands behind the sink that the tests call by name. Sink::Class() ties each
 * name to a builder that makes a command over the sink and the call's arguments. A command reads
 * its arguments in its constructor, does its work in Execute and hands over its value in Return.
 * The commands share the sink's log, which the tests read back.
 */
#include "platform/automation/tests/automation_check.h"

namespace automation_check {

namespace {

class SinkCommand : public TAutoCommand {
public:
  SinkCommand(Sink& sink, uint32_t attributes) : TAutoCommand(attributes), sink_(sink) {}

protected:
  Sink& sink_;
};

class Echo : public SinkCommand {
public:
  Echo(Sink& sink, uint32_t attributes, TAutoStack& args)
      : SinkCommand(sink, attributes), text_(args.GetString(0)) {}
  HRESULT Execute() override {
    sink_.log.push_back(u"Echo " + text_);
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(u"echo:" + text_); }

private:
  std::u16string text_;
};

class IsSupported : public SinkCommand {
public:
  IsSupported(Sink& sink, uint32_t attributes, TAutoStack& args)
      : SinkCommand(sink, attributes), id_(args.GetLong(0)) {}
  HRESULT Execute() override {
    sink_.log.push_back(u"IsSupported");
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(id_ == 5); }

private:
  int32_t id_;
};

// Has no Execute of its own, so reading the count adds no log entry and a second read gives the
// same number.
class Count : public SinkCommand {
public:
  Count(Sink& sink, uint32_t attributes, TAutoStack&) : SinkCommand(sink, attributes) {}
  void Return(Variant& result) override { result = Variant(static_cast<int32_t>(sink_.log.size())); }
};

class Raise : public SinkCommand {
public:
  Raise(Sink& sink, uint32_t attributes, TAutoStack&) : SinkCommand(sink, attributes) {}
  // Logs before it fails, so a failed Raise still adds one to Count.
  HRESULT Execute() override {
    sink_.log.push_back(u"Raise");
    return E_UNEXPECTED;
  }
};

} // namespace

const TAutoClass& Sink::Class() {
  static TAutoClass description(u"Sink", u"A host's sink");
  // The lambda runs only when this static is first initialised, so repeated calls of Class() don't
  // list the members twice.
  static const bool listed = [] {
    description.Method(u"Echo", VT_BSTR, {{u"text", VT_BSTR}}, &TAutoBuild<Echo, Sink>)
        .Method(u"IsSupported", VT_BOOL, {{u"id", VT_I4}}, &TAutoBuild<IsSupported, Sink>)
        .Property(u"Count", VT_I4, &TAutoBuild<Count, Sink>, false)
        .Method(u"Raise", VT_BOOL, {}, &TAutoBuild<Raise, Sink>);
    return true;
  }();
  (void)listed;
  return description;
}

} // namespace automation_check
