/*
 * Checks the proxy that calls an object's members by name through IDispatch. One group of tests
 * runs against a real sink and covers conversion of results, failed calls and references. The
 * other uses a recorder that answers lookups and calls itself, to show what the proxy really
 * sends: how often it looks a name up, in which locale, and with which flags and arguments.
 */
#include "platform/automation/proxy.h"

#include <gtest/gtest.h>

#include "platform/automation/tests/automation_check.h"

using automation_check::Plain;
using automation_check::Sink;

namespace {

// A sink served by name, bound to a proxy that holds the only reference.
class ProxyOfSink : public ::testing::Test {
protected:
  void SetUp() override {
    sink_ = new Sink;
    // The new object goes straight to Bind without an AddRef here, so sink_ is a plain pointer
    // that is valid only until the proxy lets go.
    proxy_.Bind(CreateAutoObject(sink_, Sink::Class()));
  }
  void TearDown() override {
    // Must come before the count: proxy_ is a member and would otherwise release the sink only
    // after this check, when the test object is destroyed.
    proxy_.Unbind();
    EXPECT_EQ(Sink::Live(), 0);
  }
  Sink* sink_ = nullptr;
  TAutoProxy proxy_;
};

// An IDispatch of its own that records what it is asked.
class Recorder : public TUnknownImpl<IDispatch> {
public:
  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t, uint32_t locale, int32_t* ids) override {
    lookups.emplace_back(names[0]);
    locales.push_back(locale);
    // Knows one name, in this exact spelling; other names fail with DISPID_UNKNOWN in the id, as
    // IDispatch lays down.
    ids[0] = std::u16string(names[0]) == u"Known" ? 42 : DISPID_UNKNOWN;
    return ids[0] == 42 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(int32_t id, uint32_t locale, uint16_t flags, const DispParams& params, Variant* result,
                 ExcepInfo*, uint32_t*) override {
    calls.push_back(id);
    locales.push_back(locale);
    lastFlags = flags;
    lastArgs = params.args;
    if (result) *result = Variant(u"answer");
    return S_OK;
  }
  std::vector<std::u16string> lookups;
  std::vector<int32_t> calls;
  std::vector<uint32_t> locales;
  uint16_t lastFlags = 0;
  std::vector<Variant> lastArgs;
};

} // namespace

TEST_F(ProxyOfSink, CallsMembersByName) {
  EXPECT_EQ(proxy_.CallText(u"Echo", {Variant(u"hi")}), u"echo:hi");
  EXPECT_TRUE(proxy_.CallBool(u"IsSupported", {Variant(5)}));
  EXPECT_FALSE(proxy_.CallBool(u"IsSupported", {Variant(6)}));
  // Automation's true is -1, with all bits set, so it doesn't turn into 1.
  EXPECT_EQ(proxy_.CallLong(u"IsSupported", {Variant(5)}), -1); // a BOOL as a number
  // The lower-case name still finds Count. One Echo and three IsSupported calls make 4, and since
  // reading isn't logged, the next line gets 4 as well.
  EXPECT_EQ(LongOf(proxy_.GetProperty(u"count")), 4);
  EXPECT_EQ(proxy_.CallShort(u"Count"), 4); // a property read as a call
  EXPECT_EQ(sink_->log,
            (std::vector<std::u16string>{u"Echo hi", u"IsSupported", u"IsSupported", u"IsSupported"}));
}

TEST_F(ProxyOfSink, AFailedCallGivesEmptyZeroOrFalse) {
  // Sends the same failing call through Invoke and each typed helper. The result starts with text
  // in it, so it is empty afterwards only if the proxy clears it on failure.
  const auto check = [&](HRESULT expected, const char16_t* name, std::initializer_list<Variant> args) {
    Variant result(u"untouched");
    EXPECT_EQ(proxy_.Invoke(name, DISPATCH_METHOD, args, &result), expected);
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_EQ(proxy_.CallText(name, args), u"");
    EXPECT_EQ(proxy_.CallLong(name, args), 0);
    EXPECT_EQ(proxy_.CallShort(name, args), 0);
    EXPECT_FALSE(proxy_.CallBool(name, args));
    EXPECT_TRUE(proxy_.Call(name, args).IsEmpty());
  };
  check(DISP_E_UNKNOWNNAME, u"Missing", {});
  check(DISP_E_EXCEPTION, u"Raise", {});
  check(DISP_E_BADPARAMCOUNT, u"Echo", {});
  check(DISP_E_TYPEMISMATCH, u"IsSupported", {Variant(u"not a number")});
  EXPECT_FALSE(proxy_.SetProperty(u"Count", Variant(3))); // read only
  EXPECT_TRUE(proxy_.GetProperty(u"Missing").IsEmpty());
}

TEST(Proxy, HoldsOneReferenceWhileBound) {
  Sink* sink = new Sink;
  IDispatch* object = CreateAutoObject(sink, Sink::Class());
  // The object starts without references, so this one is the test's own. After the Release below,
  // the proxy holds the last one and its destructor deletes the sink.
  object->AddRef();
  {
    TAutoProxy proxy;
    proxy.Bind(object);
    object->Release(); // the proxy's reference keeps the sink
    EXPECT_EQ(Sink::Live(), 1);
    EXPECT_TRUE(proxy.IsBound());
    EXPECT_EQ(proxy.GetDispatch(), object);
    EXPECT_EQ(proxy.CallText(u"Echo", {Variant(u"x")}), u"echo:x");
  }
  EXPECT_EQ(Sink::Live(), 0);
}

TEST(Proxy, AnUnboundProxyAnswersNothing) {
  TAutoProxy proxy;
  Variant result(u"untouched");
  EXPECT_EQ(proxy.Invoke(u"Echo", DISPATCH_METHOD, {Variant(u"x")}, &result), E_POINTER);
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(proxy.CallText(u"Echo", {Variant(u"x")}), u"");
  // An object without IDispatch cannot be bound.
  Plain* plain = new Plain;
  plain->AddRef();
  EXPECT_FALSE(proxy.BindUnknown(plain));
  EXPECT_FALSE(proxy.IsBound());
  // Still only the test's reference: the refused binding left none behind.
  EXPECT_EQ(plain->Count(), 1u);
  plain->Release();
  EXPECT_FALSE(proxy.BindUnknown(nullptr));
  // Through its IUnknown, an object with IDispatch is bound to that.
  Sink* sink = new Sink;
  IDispatch* object = CreateAutoObject(sink, Sink::Class());
  object->AddRef();
  EXPECT_TRUE(proxy.BindUnknown(object));
  object->Release();
  EXPECT_EQ(proxy.CallText(u"Echo", {Variant(u"y")}), u"echo:y");
  proxy.Unbind();
  EXPECT_EQ(Sink::Live(), 0);
}

TEST(Proxy, LooksEachNameUpOnceInItsLocale) {
  Recorder* recorder = new Recorder;
  // Keeps the recorder alive through the second Bind and until both proxies are gone, so its
  // records stay readable.
  recorder->AddRef();
  {
    TAutoProxy proxy;
    proxy.Bind(recorder);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(proxy.CallText(u"Known", {Variant(i), Variant(u"two")}), u"answer");
    EXPECT_EQ(proxy.CallText(u"Unknown"), u"");
    // The failed lookup is remembered too: two calls give one entry in lookups and none in calls.
    EXPECT_EQ(proxy.CallText(u"Unknown"), u"");
    EXPECT_EQ(recorder->lookups, (std::vector<std::u16string>{u"Known", u"Unknown"}));
    EXPECT_EQ(recorder->calls, (std::vector<int32_t>{42, 42, 42}));
    EXPECT_EQ(recorder->lastFlags, uint16_t{DISPATCH_METHOD});
    // The last round of the loop had i = 2, hence the 2.
    EXPECT_EQ(recorder->lastArgs, (std::vector<Variant>{Variant(2), Variant(u"two")})); // in order
    // A proxy made without a locale uses 1033, for lookups and calls alike.
    for (uint32_t locale : recorder->locales) EXPECT_EQ(locale, 1033u);
    EXPECT_TRUE(proxy.SetProperty(u"Known", Variant(true)));
    EXPECT_EQ(recorder->lastFlags, uint16_t{DISPATCH_PROPERTYPUT});
    // A new binding looks names up again.
    proxy.Bind(recorder);
    proxy.Call(u"Known");
    // Known, Unknown, then Known again: binding drops the remembered names even when the object is
    // the same.
    EXPECT_EQ(recorder->lookups.size(), 3u);
    TAutoProxy other(1049);
    other.Bind(recorder);
    other.Call(u"Known");
    EXPECT_EQ(recorder->locales.back(), 1049u);
  }
  recorder->Release();
}
