// A server library for the automation tests: one automation class driven by name, with a sink it
// calls back, registered, made and unloaded as a host does. Built a second time with a
// registration that cannot make a registrar (TEST_SERVER_REFUSES), whose attach is refused.
#include <memory>
#include <string>

#include "platform/automation/auto_class.h"
#include "platform/automation/message_loop.h"
#include "platform/automation/proxy.h"
#include "platform/automation/registrar.h"
#include "platform/automation/tests/server_callback.h"
#include "platform/automation/tests/test_server.h"

namespace {

// liveServers follows constructors and destructors, while destructorRequests counts runs of the
// destructor command. The tests compare both to see that objects went and by which way.
int32_t liveServers = 0;
int32_t destructorRequests = 0;
// Filled by TRegistrar::Create when it makes no registrar, and read through test_server_refusal.
std::string refusal;

class TestServer : public TAutoBase {
public:
  TestServer() { ++liveServers; }
  ~TestServer() override { --liveServers; }

  std::u16string name;
  // Destroying the server destroys this proxy too, which lets go of the sink.
  TAutoProxy sink; // bound by SetSink
};

// Common base of the commands below. A command reads its arguments in the constructor, does its
// work in Execute and hands over the answer in Return, so values pass between these steps in its
// fields. It refers to the server without owning it, so the server has to live as long as the
// command uses it.
class TThisCommand : public TAutoCommand {
protected:
  TThisCommand(TestServer& server, uint32_t attributes) : TAutoCommand(attributes), This(server) {}
  TestServer& This;
};

// Name: a read-write text property.
class TCommand_Name : public TThisCommand {
public:
  TCommand_Name(TestServer& server, uint32_t attributes, TAutoStack& args)
      : TThisCommand(server, attributes) {
    // Only a put carries a value; a get comes without arguments, so there is nothing to read at
    // index 0.
    if (IsPropertyPut()) value_ = args.GetString(0);
  }
  // One command serves both directions. After a put value_ still holds the text just stored, and
  // after a get the current name, so Return can give value_ in either case.
  HRESULT Execute() override {
    if (IsPropertyPut())
      This.name = value_;
    else
      value_ = This.name;
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(value_); }

private:
  std::u16string value_;
};

// Add(a: long, b: long): long.
class TCommand_Add : public TThisCommand {
public:
  TCommand_Add(TestServer& server, uint32_t attributes, TAutoStack& args)
      : TThisCommand(server, attributes), a_(args.GetLong(0)), b_(args.GetLong(1)) {}
  HRESULT Execute() override {
    sum_ = a_ + b_;
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(sum_); }

private:
  int32_t a_, b_, sum_ = 0;
};

// Repeat(text: BSTR, times: short, loud: BOOL): BSTR.
class TCommand_Repeat : public TThisCommand {
public:
  TCommand_Repeat(TestServer& server, uint32_t attributes, TAutoStack& args)
      : TThisCommand(server, attributes), text_(args.GetString(0)), times_(args.GetShort(1)),
        loud_(args.GetBool(2)) {}
  HRESULT Execute() override {
    // Zero or negative times adds nothing. For "ab", 3 and true the loop builds "ababab" and the
    // mark makes it "ababab!"; with times 0 and loud the answer is "!" alone.
    for (int16_t i = 0; i < times_; ++i) result_ += text_;
    if (loud_) result_ += u"!";
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(result_); }

private:
  std::u16string text_, result_;
  int16_t times_;
  bool loud_;
};

// SetSink(sink: IDispatch): BOOL. Keeps a proxy bound to the sink.
class TCommand_SetSink : public TThisCommand {
public:
  TCommand_SetSink(TestServer& server, uint32_t attributes, TAutoStack& args)
      : TThisCommand(server, attributes), sink_(args.GetDispatch(0)) {}
  HRESULT Execute() override {
    // The new binding takes the place of an earlier sink. The raw pointer in this command is only
    // for the length of the call; the server's proxy is what lasts.
    This.sink.Bind(sink_);
    return S_OK;
  }
  // True when a sink was given, false for a null one.
  void Return(Variant& result) override { result = Variant(sink_ != nullptr); }

private:
  IDispatch* sink_;
};

// Ping(text: BSTR): BSTR. The sink's Echo(text), or empty.
class TCommand_Ping : public TThisCommand {
public:
  TCommand_Ping(TestServer& server, uint32_t attributes, TAutoStack& args)
      : TThisCommand(server, attributes), text_(args.GetString(0)) {}
  HRESULT Execute() override {
    // While no sink is bound, or when its call fails, CallText gives empty text, so Ping itself
    // still succeeds.
    answer_ = This.sink.CallText(u"Echo", {Variant(text_)});
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(answer_); }

private:
  std::u16string text_, answer_;
};

// Ask(id: long): BOOL. The sink's IsSupported(id), or false.
class TCommand_Ask : public TThisCommand {
public:
  TCommand_Ask(TestServer& server, uint32_t attributes, TAutoStack& args)
      : TThisCommand(server, attributes), id_(args.GetLong(0)) {}
  HRESULT Execute() override {
    // As in Ping, an unbound sink is no error here: the answer is simply false.
    answer_ = This.sink.CallBool(u"IsSupported", {Variant(id_)});
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(answer_); }

private:
  int32_t id_;
  bool answer_ = false;
};

// Fail(): BOOL. Raises an error.
class TCommand_Fail : public TThisCommand {
public:
  TCommand_Fail(TestServer& server, uint32_t attributes, TAutoStack&) : TThisCommand(server, attributes) {}
  // The failure code is returned without a result being set; a caller using Invoke gets
  // DISP_E_EXCEPTION, and CallBool gives false.
  HRESULT Execute() override { return E_FAIL; }
};

// Destructor: deletes the server, or ends the run's loop.
class TCommand_dtr : public TThisCommand {
public:
  TCommand_dtr(TestServer& server, uint32_t attributes, TAutoStack&) : TThisCommand(server, attributes) {}
  HRESULT Execute() override {
    ++destructorRequests;
    // With autoQuit the server is left alive and only the loop is told to end. ServeObject deletes
    // a run-mode object itself once RunMessageLoop returns, so deleting it here too would free it
    // twice.
    if (GetAttributes() & autoQuit)
      PostQuitMessage(0);
    else
      delete &This;
    return S_OK;
  }
};

const TAutoClass& TestServerClass() {
  // Built on the first call and shared by all later ones, so objects can refer to it for as long
  // as the library is loaded.
  static TAutoClass description(u"TestServer", u"Automation test server",
                                &TAutoBuild<TCommand_dtr, TestServer>);
  // A static initializer runs once, which is what keeps the members from being added again at
  // every call. The types listed here must agree with the getters the commands use: "times" is
  // VT_I2 and is read with GetShort.
  static const bool listed = [] {
    description.Property(u"Name", VT_BSTR, &TAutoBuild<TCommand_Name, TestServer>)
        .Method(u"Add", VT_I4, {{u"a", VT_I4}, {u"b", VT_I4}}, &TAutoBuild<TCommand_Add, TestServer>)
        .Method(u"Repeat", VT_BSTR, {{u"text", VT_BSTR}, {u"times", VT_I2}, {u"loud", VT_BOOL}},
                &TAutoBuild<TCommand_Repeat, TestServer>)
        .Method(u"SetSink", VT_BOOL, {{u"sink", VT_DISPATCH}}, &TAutoBuild<TCommand_SetSink, TestServer>)
        .Method(u"Ping", VT_BSTR, {{u"text", VT_BSTR}}, &TAutoBuild<TCommand_Ping, TestServer>)
        .Method(u"Ask", VT_BOOL, {{u"id", VT_I4}}, &TAutoBuild<TCommand_Ask, TestServer>)
        .Method(u"Fail", VT_BOOL, {}, &TAutoBuild<TCommand_Fail, TestServer>);
    return true;
  }();
  (void)listed;
  return description;
}

// Null until ServeObject is asked for automation without a served application; it then stores the
// new object here, and a later automation request for a served application gets that one instead
// of another new one.
TestServer* kept = nullptr;

IUnknown* ServerCallback(IUnknown* object, uint32_t mode) {
  return automation_check::ServeObject(object, mode, kept, TestServerClass());
}

const TRegList& RegistrationData() {
#ifdef TEST_SERVER_REFUSES
  // The text does not parse as a class id, so TRegistrar::Create gives null and the attach answers
  // 0.
  static const TRegList data = {{"appname", "VwTest"}, {"clsid", "not a class id"}};
#else
  static const TRegList data = {{"appname", "VwTest"},
                                {"clsid", TEST_SERVER_CLSID},
                                {"progid", TEST_SERVER_PROGID},
                                {"description", TEST_SERVER_DESCRIPTION}};
#endif
  return data;
}

// Set by a successful attach and emptied on detach. It stays null after a refused attach, and the
// exported server functions then have no registrar to work with.
std::unique_ptr<TRegistrar> registrar;

} // namespace

extern "C" int32_t DllEntryPoint(uint32_t reason) {
  // Reasons other than attach and detach need no work and still answer 1.
  if (reason != DLL_PROCESS_ATTACH) {
    if (reason == DLL_PROCESS_DETACH) registrar.reset();
    return 1;
  }
  TRegistrar* made =
      TRegistrar::Create(RegistrationData(), &ServerCallback, GetProcessCommandLine(), refusal);
  // A 0 tells the loader that the library refuses; the reason is already in refusal.
  if (!made) return 0;
  // The templates are filled from the registration data. "CLSID\\<clsid>\\ProgID = <progid>"
  // becomes a ProgID key under the server's class id, holding TEST_SERVER_PROGID. Items with no
  // value drop out, so the server line comes down to the library's path. They are added before the
  // registrar is put in place for the exports.
  if (FindRegItem(made->GetData(), "progid"))
    made->AddTemplates(
        {{"progid", "CLSID\\<clsid> = <description>"},
         {"progid", "CLSID\\<clsid>\\<serverctx>Server32 = <debugger> <path> <cmdline><extraopt>"},
         {"progid", "CLSID\\<clsid>\\ProgID = <progid>"},
         {"progid", "CLSID\\<clsid>\\InprocHandler32 = <handler>"},
         {"progid", "CLSID\\<clsid>\\TestServerMark = <description>"},
         {"progid", "<progid> = <description>"},
         {"progid", "<progid>\\CLSID = <clsid>"}});
  registrar.reset(made);
  return 1;
}

AUTOMATION_SERVER_EXPORTS(registrar.get())

extern "C" int32_t test_server_live() { return liveServers; }

extern "C" int32_t test_server_destructor_requests() { return destructorRequests; }

// The pointer reaches into this library's own string, so it is good only until the text changes or
// the library is unloaded.
extern "C" const char* test_server_refusal() { return refusal.c_str(); }
