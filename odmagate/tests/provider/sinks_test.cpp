/*
 * Checks the proxies through which the provider calls a host's sinks, by name over IDispatch or
 * through an interface. Each test prepares a host object with its answers, drives it through a
 * proxy, and compares the returned values with the host's log of calls. Texts are UTF-16 on the
 * host's side and code page 1251 on the provider's, so both directions of the conversion are
 * covered. The proxies mostly live in inner blocks, because their destructors must give references
 * back before the counts are checked.
 */
#include <gtest/gtest.h>

#include "odmagate/provider/detail/document_channel.h"
#include "odmagate/provider/document_sink.h"
#include "odmagate/provider/os_provider_sink.h"
#include "odmagate/tests/provider/host_sinks.h"
#include "platform/codepage/codepage.h"
#include "platform/winui/window/window.h"

using odmagate_test::HostDocumentSink;
using odmagate_test::HostDocumentSinkInterface;
using odmagate_test::HostProviderSink;
using odmagate_test::LiveCount;
using odmagate_test::PlainObject;
using odmagate_test::Serve;

// The number is unsigned on the way out and signed on the way in, hence the cast; the bits are the
// same, so -2 comes back as 0xFFFFFFFE. Null and 0 stand for each other.
TEST(WindowHandleNumber, AWindowCrossesAsItsFull32BitNumber) {
  HWND window = CreateWindowObject(nullptr, "host");
  const uint32_t number = HandleNumberOfWindow(window);
  // A number that fits in 16 bits would not show whether the upper half gets lost.
  EXPECT_GT(number, 0xFFFFu);
  EXPECT_EQ(WindowOfHandleNumber(static_cast<int32_t>(number)), window);
  EXPECT_EQ(HandleNumberOfWindow(nullptr), 0u);
  EXPECT_EQ(WindowOfHandleNumber(0), nullptr);
  // A number with the top bit set stays unsigned.
  EXPECT_EQ(HandleNumberOfWindow(WindowOfHandleNumber(-2)), 0xFFFFFFFEu);
  DestroyWindow(window);
}

TEST(OSProviderSink, CallsTheHostByNameAndConvertsTheTexts) {
  HostProviderSink* host = new HostProviderSink;
  host->answers.mainWindow = 0x10008;
  host->answers.appName = u"Вертикаль";
  host->answers.docTypes = u"ABT";
  host->answers.preview = true;
  host->answers.attributes = {u"Обозначение|5", u"Ω|6"};
  host->answers.editing = false;
  IDispatch* object = Serve(host, HostProviderSink::Class());
  {
    OSProviderSink sink(object);
    // Gives up the test's reference at once, so from here on only the proxy keeps the host alive.
    // The count of 1 at the end of the block and 0 after it depend on this.
    object->Release(); // the proxy holds it
    EXPECT_TRUE(sink.IsBound());
    EXPECT_EQ(sink.XFSVCSink_GetAppName(), Utf8ToCp1251("Вертикаль"));
    EXPECT_EQ(sink.XFSVCSink_GetMainHWnd(), WindowOfHandleNumber(0x10008));
    EXPECT_EQ(sink.XFSVCSink_GetFilter(), "*.*");
    EXPECT_EQ(sink.XFSVCSink_GetDocTypes(), "ABT");
    EXPECT_TRUE(sink.XFSVCSink_GetEnPreview());
    EXPECT_EQ(sink.XFSVCSink_GetAttrDescription(0), Utf8ToCp1251("Обозначение|5"));
    EXPECT_EQ(sink.XFSVCSink_GetAttrDescription(1), "?|6"); // beyond the code page
    // Only indexes 0 and 1 have an attribute; an index past the end gives an empty text, not an
    // error.
    EXPECT_EQ(sink.XFSVCSink_GetAttrDescription(2), "");
    EXPECT_FALSE(sink.XFSVCSink_IsDocEditing(Utf8ToCp1251("/home/Деталь.cdw")));
    // The whole log is compared, so an extra, missing or reordered call fails. The path was passed
    // in code page 1251 and has reached the host intact.
    EXPECT_EQ(host->log,
              (std::vector<std::string>{"GetAppName", "GetMainHWnd", "GetFilter", "GetDocTypes",
                                        "GetEnPreview", "GetAttrDescription 0", "GetAttrDescription 1",
                                        "GetAttrDescription 2", "IsDocEditing /home/Деталь.cdw"}));
    EXPECT_EQ(LiveCount<HostProviderSink>(), 1);
  }
  EXPECT_EQ(LiveCount<HostProviderSink>(), 0); // the proxy gave the last reference back
}

// A call can fail in two ways: the host raises an error, or it does not know the method's name.
// The caller sees the same result for both.
TEST(OSProviderSink, FailedCallsGiveEmptyZeroOrFalse) {
  for (bool bare : {false, true}) {
    SCOPED_TRACE(bare ? "unknown names" : "raised errors");
    HostProviderSink* host = new HostProviderSink;
    host->raise = true;
    // The answers are deliberately not empty, so that one slipping through despite the failure
    // would be noticed.
    host->answers.mainWindow = 0x10008;
    host->answers.docTypes = u"A";
    host->answers.preview = true;
    host->answers.attributes = {u"a|1"};
    IDispatch* object = Serve(host, bare ? HostProviderSink::Bare() : HostProviderSink::Class());
    OSProviderSink sink(object);
    object->Release();
    EXPECT_EQ(sink.XFSVCSink_GetAppName(), "");
    EXPECT_EQ(sink.XFSVCSink_GetMainHWnd(), nullptr);
    EXPECT_EQ(sink.XFSVCSink_GetFilter(), "");
    EXPECT_EQ(sink.XFSVCSink_GetDocTypes(), "");
    EXPECT_FALSE(sink.XFSVCSink_GetEnPreview());
    EXPECT_EQ(sink.XFSVCSink_GetAttrDescription(0), "");
    EXPECT_FALSE(sink.XFSVCSink_IsDocEditing("a"));
  }
  // A proxy over a null object may be called like any other; IsBound is what tells the difference.
  OSProviderSink unbound(nullptr);
  EXPECT_FALSE(unbound.IsBound());
  EXPECT_EQ(unbound.XFSVCSink_GetMainHWnd(), nullptr);
  EXPECT_FALSE(unbound.XFSVCSink_IsDocEditing("a"));
  EXPECT_EQ(LiveCount<HostProviderSink>(), 0);
}

// The texts passed here are literals, which must not be freed, so SinkText may only read them.
// Null gives an empty text, and a character outside code page 1251 becomes "?".
TEST(SinkText, AnInterfacesTextIsReadWithoutTakingIt) {
  EXPECT_EQ(SinkText(nullptr), "");
  EXPECT_EQ(SinkText(u""), "");
  EXPECT_EQ(SinkText(u"Деталь ✓"), Utf8ToCp1251("Деталь ?"));
}

// An attribute counts as supported when it is present, even if its text is empty: 7 is supported,
// 6 is not.
TEST(DocumentSink, CallsTheHostDocumentByName) {
  HostDocumentSink* host = new HostDocumentSink;
  host->answers.attributes = {{5, u"АБВГ.123"}, {7, u""}};
  IDispatch* object = Serve(host, HostDocumentSink::Class());
  {
    DocumentSink sink(object);
    object->Release();
    EXPECT_TRUE(sink.XFDocSink_IsSupportAttribute(5));
    EXPECT_TRUE(sink.XFDocSink_IsSupportAttribute(7));
    EXPECT_FALSE(sink.XFDocSink_IsSupportAttribute(6));
    EXPECT_EQ(sink.XFDocSink_GetAttribute(5), Utf8ToCp1251("АБВГ.123"));
    EXPECT_TRUE(sink.XFDocSink_SetAttribute(7, Utf8ToCp1251("Вал")));
    EXPECT_EQ(host->answers.attributes[7], u"Вал");
    EXPECT_TRUE(sink.XFDocSink_SetDirectAccessMode(1));
    EXPECT_EQ(host->log.back(), "SetDirectAccessMode 1");
  }
  EXPECT_EQ(LiveCount<HostDocumentSink>(), 0);
}

// The static type of the pointer chooses the form: an IDispatch is called by name, an IUnknown is
// queried for the interface. Both halves make nearly the same calls and expect the same answers.
TEST(DocumentChannel, ServesEitherFormOfTheDocumentSink) {
  // The late-bound form: a proxy for the channel's lifetime.
  HostDocumentSink* host = new HostDocumentSink;
  host->answers.attributes = {{5, u"A.1"}};
  IDispatch* object = Serve(host, HostDocumentSink::Class());
  {
    detail::DocumentChannel channel(object);
    EXPECT_TRUE(channel.IsUsable());
    EXPECT_TRUE(channel.IsSupportAttribute(5));
    EXPECT_FALSE(channel.IsSupportAttribute(6));
    EXPECT_EQ(channel.GetAttribute(5), "A.1");
    channel.SetAttribute(5, Utf8ToCp1251("Б.2"));
    channel.SetDirectAccessMode(1);
    EXPECT_EQ(host->log,
              (std::vector<std::string>{"IsSupportAttribute 5", "IsSupportAttribute 6", "GetAttribute 5",
                                        "SetAttribute 5 Б.2", "SetDirectAccessMode 1"}));
  }
  object->AddRef();
  // Release returns the references that remain, so the pair reads the count without changing it.
  // The 1 is the test's own reference.
  EXPECT_EQ(object->Release(), 1u); // the channel gave its reference back
  object->Release();
  EXPECT_EQ(LiveCount<HostDocumentSink>(), 0);

  // The interface form: queried for the channel's lifetime.
  HostDocumentSinkInterface* sinkInterface = new HostDocumentSinkInterface;
  sinkInterface->answers.attributes = {{5, u"A.1"}};
  // A new object starts without references. This one belongs to the test, so the count is 2 while
  // the channel lives and 1 again after it.
  sinkInterface->AddRef();
  {
    detail::DocumentChannel channel(static_cast<IUnknown*>(sinkInterface));
    EXPECT_TRUE(channel.IsUsable());
    EXPECT_EQ(sinkInterface->Count(), 2u);
    EXPECT_TRUE(channel.IsSupportAttribute(5));
    EXPECT_FALSE(channel.IsSupportAttribute(6));
    EXPECT_EQ(channel.GetAttribute(5), "A.1");
    EXPECT_EQ(channel.GetAttribute(6), ""); // a null text is empty
    channel.SetAttribute(5, Utf8ToCp1251("Б.2"));
    channel.SetDirectAccessMode(1);
    EXPECT_EQ(sinkInterface->answers.attributes[5], u"Б.2");
    EXPECT_EQ(sinkInterface->log.back(), "SetDirectAccessMode 1");
  }
  EXPECT_EQ(sinkInterface->Count(), 1u);
  sinkInterface->Release();
  EXPECT_EQ(LiveCount<HostDocumentSinkInterface>(), 0);
}

// An unusable channel can still be called: questions give false or an empty text, and setters do
// nothing.
TEST(DocumentChannel, IsUnusableWithoutASinkOrWithoutTheInterface) {
  PlainObject* plain = new PlainObject;
  plain->AddRef();
  HostDocumentSink* host = new HostDocumentSink;
  IDispatch* object = Serve(host, HostDocumentSink::Class());
  // Typed null pointers, because a bare nullptr would not say which of the two forms is meant.
  IDispatch* noDispatch = nullptr;
  IUnknown* noUnknown = nullptr;
  detail::DocumentChannel none(noDispatch);
  detail::DocumentChannel nothing(noUnknown);
  detail::DocumentChannel lacking(static_cast<IUnknown*>(plain));
  detail::DocumentChannel dispatchOnly(static_cast<IUnknown*>(object)); // a dispatch object is no interface
  for (detail::DocumentChannel* channel : {&none, &nothing, &lacking, &dispatchOnly}) {
    EXPECT_FALSE(channel->IsUsable());
    EXPECT_FALSE(channel->IsSupportAttribute(5));
    EXPECT_EQ(channel->GetAttribute(5), "");
    channel->SetAttribute(5, "x"); // nothing done
    channel->SetDirectAccessMode(1);
  }
  // The channel over the dispatch object did not fall back to calls by name.
  EXPECT_TRUE(host->log.empty());
  object->Release();
  // The channels are still in scope here, yet this must destroy the object: a channel that failed
  // to get the interface may not keep a reference.
  plain->Release();
  EXPECT_EQ(LiveCount<PlainObject>(), 0);
}

// IsUsable tells whether there is a sink to call, not whether its calls succeed. A failed
// SetAttribute is not reported to the caller; it shows only in the host's text, which stays "A.1".
TEST(DocumentChannel, AFailingLateBoundSinkGivesEmptyOrFalse) {
  HostDocumentSink* host = new HostDocumentSink;
  host->answers.attributes = {{5, u"A.1"}};
  host->raise = true;
  IDispatch* object = Serve(host, HostDocumentSink::Class());
  {
    detail::DocumentChannel channel(object);
    EXPECT_TRUE(channel.IsUsable());
    EXPECT_FALSE(channel.IsSupportAttribute(5));
    EXPECT_EQ(channel.GetAttribute(5), "");
    channel.SetAttribute(5, "B");
  }
  // The host can still be read after the channel has gone, because the test has not yet released
  // its own reference.
  EXPECT_EQ(host->answers.attributes[5], u"A.1");
  object->Release();
}
