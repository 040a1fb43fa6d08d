/*
 * Checks how links between DMS attributes and host document attributes are stored and how they
 * move values. The plain tests pack a link into one 32-bit number and back, split its name, fill
 * the text format, and save and load lists of links through the registry. The fixture tests write
 * such numbers as registry values, start the provider, open DOC-1, and then compare the DMS
 * attribute, the host's text and the log of DMS calls. Registry settings are put in place before
 * Start, so a test with several cases shuts the provider down and starts it again for each.
 */
#include "odmagate/provider/attr_transfer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "odmagate/provider/detail/document_channel.h"
#include "odmagate/provider/messages.h"
#include "odmagate/tests/provider/hosted_provider.h"
#include "platform/codepage/text_format.h"

using odmagate_test::Boxes;
using odmagate_test::HostDocumentSinkInterface;
using odmagate_test::HostedProviderTest;
using odmagate_test::ScopedRegistry;
using odmagate_test::Utf8;
using odmagate_test::WriteDword;
using odmagate_test::WriteValue;

namespace {

// The two top bits carry the priority, but not as a plain number: bit 31 counts 1 and bit 30
// counts 2. So 0x80000000 decodes to priority 1, 0x40000000 to 2, both together to 3, and neither
// to 0.
constexpr uint32_t mainCode = 0x80000000;
constexpr uint32_t rereadCode = 0x40000000;
constexpr uint32_t overwriteCode = 0xC0000000;
constexpr uint32_t allowEmptyBit = 0x20000000;

// The stored link values of the registry, by name.
std::vector<std::pair<std::string, uint32_t>> StoredLinks(const RegistryNode& root) {
  std::vector<std::pair<std::string, uint32_t>> stored;
  // A missing provider or "Fields" key gives an empty list, so a caller that must tell a deleted
  // key from an empty one has to look the key up itself.
  const RegistryNode* provider = root.FindSubkey("ODMA32.Vertal5");
  const RegistryNode* fields = provider ? provider->FindSubkey("Fields") : nullptr;
  if (!fields) return stored;
  for (const RegistryValue& value : fields->values) {
    uint32_t number = 0;
    // A value that is not a four-byte DWORD is still listed, with the number 0, so a wrong type
    // shows up in a comparison instead of vanishing. The bytes are copied out because the data is
    // a byte buffer, not an aligned integer.
    if (value.type == REG_DWORD && value.data.size() == 4) std::memcpy(&number, value.data.data(), 4);
    stored.emplace_back(value.name, number);
  }
  return stored;
}

// Returns a raw heap object that the caller must take over; each call here hands it straight to a
// PArray.
AttrTransfer* Link(const std::string& name, int32_t id, int32_t priority, bool allowEmpty) {
  auto* link = new AttrTransfer;
  link->name = name;
  link->id = id;
  link->priority = priority;
  link->allowEmpty = allowEmpty;
  return link;
}

} // namespace

// Covers each priority, the empty flag and the edges of the id. A number with only the flag set
// still decodes, with id 0, since only a number that is zero as a whole is refused. 0xFFFFFFFF
// gives id 0x0FFFFFFF, priority 3 and the flag, and is written back as 0xEFFFFFFF.
TEST(AttrTransferForm, StoredValuesDecodeByTheirBits) {
  const struct {
    uint32_t stored;
    int32_t id, priority;
    bool allowEmpty;
  } cases[] = {
      {mainCode | 5, 5, 1, false},       {rereadCode | allowEmptyBit | 7, 7, 2, true},
      {overwriteCode | 1, 1, 3, false},  {9, 9, 0, false},
      {allowEmptyBit, 0, 0, true},       {0x1FFFFFFF, 0x0FFFFFFF, 0, false}, // bit 28 is not used
      {0xFFFFFFFF, 0x0FFFFFFF, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    AttrTransfer link;
    ASSERT_TRUE(DecodeLink(c.stored, &link));
    EXPECT_EQ(link.id, c.id);
    EXPECT_EQ(link.priority, c.priority);
    EXPECT_EQ(link.allowEmpty, c.allowEmpty);
    // Written again, the value comes back without bit 28.
    EXPECT_EQ(EncodeLink(link), c.stored & ~0x10000000u);
  }
  AttrTransfer none;
  EXPECT_FALSE(DecodeLink(0, &none));
}

// Runs 4 priorities, 2 flags and 3 ids, 24 links in all. Id, flag and priority share one number,
// so an id spilling into the upper bits would come back with another priority or flag.
TEST(AttrTransferForm, EveryLinkSurvivesEncodingAndDecoding) {
  for (int32_t priority = 0; priority <= 3; ++priority) {
    for (const bool allowEmpty : {false, true}) {
      for (const int32_t id : {1, 77, linkIdLimit}) {
        AttrTransfer link;
        link.id = id;
        link.priority = priority;
        link.allowEmpty = allowEmpty;
        AttrTransfer back;
        ASSERT_TRUE(DecodeLink(EncodeLink(link), &back));
        EXPECT_EQ(back.id, id);
        EXPECT_EQ(back.priority, priority);
        EXPECT_EQ(back.allowEmpty, allowEmpty);
      }
    }
  }
}

// The part before the slash is the name to write, the rest the name to read, further slashes
// included. Without a slash one name serves both ways. An empty half stays empty and does not fall
// back to the other.
TEST(AttrTransferForm, NamesSplitAtTheFirstSlash) {
  const struct {
    const char* name;
    const char* write;
    const char* read;
  } cases[] = {
      {"Designation/DesignationRead", "Designation", "DesignationRead"},
      {"Name", "Name", "Name"},
      {"a/b/c", "a", "b/c"},
      {"/x", "", "x"},
      {"x/", "x", ""},
  };
  for (const auto& c : cases) {
    AttrTransfer link;
    link.name = c.name;
    EXPECT_EQ(link.WriteName(), c.write) << c.name;
    EXPECT_EQ(link.ReadName(), c.read) << c.name;
  }
}

// The first "%s" takes the name and the second the value; everything else is copied as it is, so
// "%d" or "%n" in a format never reaches for an argument. A third "%s" stays in the text yet still
// counts as a slot, which is why that case expects 3.
TEST(AttrTransferForm, TheFormatTakesTheNameAndTheValueByHand) {
  const struct {
    const char* format;
    const char* text;
    int32_t slots;
  } cases[] = {
      {"%s=%s", "Name=Value", 2},
      {"%s='%s'", "Name='Value'", 2},
      {"%s=\"%s\"", "Name=\"Value\"", 2},
      {" %s : %s ", " Name : Value ", 2},
      {"%s", "Name", 1},
      {"%s=%s=%s", "Name=Value=%s", 3}, // a third "%s" as it stands
      {"%d %n %s %s %x", "%d %n Name Value %x", 2},
      {"", "", 0},
      {"%", "%", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplyFormat(c.format, "Name", "Value"), c.text) << c.format;
    EXPECT_EQ(CountFormatSlots(c.format), c.slots) << c.format;
  }
  // Substituted texts are not formats themselves.
  EXPECT_EQ(ApplyFormat("%s=%s", "%s", "%s%d"), "%s=%s%d");
}

TEST(AttrTransferStore, LinksAreWrittenAndReadBackInOrder) {
  ScopedRegistry registry;
  PArray<AttrTransfer> links;
  links.Add(Link("Designation/DesignationRead", 5, 1, false));
  links.Add(Link("Name", 7, 2, true));
  links.Add(Link("Mass", 9, 0, false));
  links.Add(Link("Stamp", 11, 3, true));
  ASSERT_EQ(SaveLinks(links), ERROR_SUCCESS);
  // The comparison is by position, so it checks the order as well as the numbers. The name is
  // stored whole, slash included, and split only when used.
  EXPECT_EQ(StoredLinks(registry.Root()),
            (std::vector<std::pair<std::string, uint32_t>>{{"Designation/DesignationRead", mainCode | 5},
                                                           {"Name", rereadCode | allowEmptyBit | 7},
                                                           {"Mass", 9},
                                                           {"Stamp", overwriteCode | allowEmptyBit | 11}}));
  PArray<AttrTransfer> loaded;
  // The array starts with a foreign entry to show that loading replaces its content: appending
  // would give five links, not four.
  loaded.Add(Link("old", 1, 0, false));
  LoadLinks(loaded);
  // Stops the test on a mismatch, because the loop below indexes both arrays by the count of one.
  ASSERT_EQ(loaded.Count(), links.Count());
  for (unsigned i = 0; i < links.Count(); ++i) {
    EXPECT_EQ(loaded[i]->name, links[i]->name);
    EXPECT_EQ(loaded[i]->id, links[i]->id);
    EXPECT_EQ(loaded[i]->priority, links[i]->priority);
    EXPECT_EQ(loaded[i]->allowEmpty, links[i]->allowEmpty);
  }
  // Saving fewer links replaces them all; none deletes the key.
  links.RemoveInd(0);
  ASSERT_EQ(SaveLinks(links), ERROR_SUCCESS);
  EXPECT_EQ(StoredLinks(registry.Root()).size(), 3u);
  links.Flush(defDelete);
  ASSERT_EQ(SaveLinks(links), ERROR_SUCCESS);
  EXPECT_EQ(registry.Root().FindSubkey("ODMA32.Vertal5")->FindSubkey("Fields"), nullptr);
  // The array still holds the four links loaded before, so this shows that a missing key empties
  // it.
  LoadLinks(loaded);
  EXPECT_EQ(loaded.Count(), 0u);
}

TEST(AttrTransferStore, AFailedSaveKeepsTheStoredLinks) {
  ScopedRegistry registry;
  PArray<AttrTransfer> links;
  links.Add(Link("Name", 7, 1, false));
  ASSERT_EQ(SaveLinks(links), ERROR_SUCCESS);
  // A copy of the whole tree, not a reference, so the failed save cannot change it. Comparing
  // whole trees also catches a half-written key left anywhere else.
  const RegistryNode before = registry.Root();
  // Two links of one name (letter case aside) cannot both be stored.
  PArray<AttrTransfer> clash;
  clash.Add(Link("Mass", 1, 0, false));
  clash.Add(Link("MASS", 2, 0, false));
  EXPECT_NE(SaveLinks(clash), ERROR_SUCCESS);
  EXPECT_TRUE(registry.Root() == before);
}

TEST(AttrTransferStore, TextNumbersAreReadAndZerosAndOtherTypesAreNoLinks) {
  ScopedRegistry registry;
  WriteDword(linksKey, "A", mainCode | 3);
  // The same kind of number as decimal text with its closing zero byte: 0x40000004 is written as
  // "1073741828" and decodes to priority 2, id 4.
  WriteValue(linksKey, "B", REG_SZ, std::to_string(rereadCode | 4) + std::string(1, '\0'));
  WriteDword(linksKey, "C", 0);
  WriteValue(linksKey, "D", REG_BINARY, "\x01\x02");
  WriteDword(linksKey, "E", 6);
  PArray<AttrTransfer> links;
  LoadLinks(links);
  // Five values are stored and three become links, in stored order: the zero "C" and the binary
  // "D" are passed over without ending the reading.
  ASSERT_EQ(links.Count(), 3u);
  EXPECT_EQ(links[0]->name, "A");
  EXPECT_EQ(links[0]->priority, 1);
  EXPECT_EQ(links[1]->name, "B");
  EXPECT_EQ(links[1]->id, 4);
  EXPECT_EQ(links[1]->priority, 2);
  EXPECT_EQ(links[2]->name, "E");
}

TEST(AttrTransferStore, AValueTooLongForTheBuffersHidesNoLinkAfterIt) {
  ScopedRegistry registry;
  WriteDword(linksKey, "A", mainCode | 3);
  WriteDword(linksKey, std::string(1100, 'n'), mainCode | 4);                             // its name
  // Read in full, these digits would be the number 5, a valid link. The value is left out all the
  // same, and "C" behind it must still be found.
  WriteValue(linksKey, "B", REG_SZ, std::string(1100, '0') + "5" + std::string(1, '\0')); // its data
  WriteDword(linksKey, "C", rereadCode | 6);
  PArray<AttrTransfer> links;
  LoadLinks(links);
  ASSERT_EQ(links.Count(), 2u);
  EXPECT_EQ(links[0]->name, "A");
  EXPECT_EQ(links[0]->id, 3);
  EXPECT_EQ(links[1]->name, "C");
  EXPECT_EQ(links[1]->id, 6);
}

namespace {

// A provider with links and a document DOC-1 open through the host's open command, the host
// document holding attribute 5.
class AttributeTransferTest : public HostedProviderTest {
protected:
  AttributeTransferTest() {
    // Without a working DMS there is nothing to add the document to, and a constructor cannot use
    // a fatal assertion to stop the test.
    if (!dms_->Ok()) return;
    Dms().AddDocument("DOC-1", "Title", "content");
  }
  // One link `name` to host attribute 5.
  void StartWithLink(const std::string& name, uint32_t code) {
    // `code` brings only the upper bits and the id 5 is added here, so mainCode is stored as
    // 0x80000005.
    WriteDword(linksKey, name, code | 5);
    Start();
    file_ = Open("DOC-1");
  }
  std::string Host() { return Utf8(Utf16ToCp1251(documentSink_->answers.attributes[5])); }
  void SetHost(const std::string& text) { documentSink_->answers.attributes[5] = Cp1251ToUtf16(text); }
  bool JustOpen() { return provider_->XFSVC_JustOpen(file_, documentObject_); }
  bool JustSave() { return provider_->XFSVC_JustSave(file_, documentObject_); }

  // The name Open returned, by which the provider finds the document. It must be set before
  // JustOpen or JustSave is called.
  std::string file_;
};

} // namespace

TEST_F(AttributeTransferTest, AnOpenReadsTheReadNameAndASaveWritesTheWriteName) {
  SetHost("old");
  Dms().SetAttribute("DOC-1", "DesignationRead", "X-1");
  StartWithLink("Designation/DesignationRead", mainCode);
  EXPECT_TRUE(JustOpen());
  EXPECT_EQ(Host(), "X-1");
  // The 5 in the logged call is not the host attribute's id: a link to attribute 6 logs the same
  // 5, as the first-save test shows.
  EXPECT_EQ(Calls("ODMGetDocInfo DOC-1 5"),
            std::vector<std::string>{"ODMGetDocInfo DOC-1 5 DesignationRead"});
  SetHost("X-2");
  EXPECT_TRUE(JustSave());
  EXPECT_EQ(Calls("ODMSetDocInfo"), std::vector<std::string>{"ODMSetDocInfo DOC-1 5 Designation=X-2"});
  EXPECT_EQ(Dms().GetAttribute("DOC-1", "Designation"), "X-2");
  EXPECT_TRUE(Boxes().empty());
}

// Priority 0 lets the host's change through only if the DMS value stayed the same; 1 lets the
// host's change win even over one in the DMS; 2 takes the DMS value and never writes; 3 writes the
// host's value even when unchanged. Knowing which side changed takes the value both had at the
// open.
TEST_F(AttributeTransferTest, ASaveDecidesTheDirectionByPriority) {
  // Opened with "S" on both sides; then the DMS and the host may change to "D" and "H".
  const struct {
    uint32_t code;
    bool dmsChanged, hostChanged;
    const char *dms, *host;
    size_t writes;
  } cases[] = {
      {0, false, false, "S", "S", 0},
      {0, false, true, "H", "H", 1},
      {0, true, false, "D", "D", 0},
      {0, true, true, "D", "D", 0},
      {mainCode, false, false, "S", "S", 0},
      {mainCode, false, true, "H", "H", 1},
      {mainCode, true, false, "D", "D", 0},
      {mainCode, true, true, "H", "H", 1},
      {rereadCode, false, false, "S", "S", 0},
      {rereadCode, false, true, "S", "S", 0},
      {rereadCode, true, false, "D", "D", 0},
      {rereadCode, true, true, "D", "D", 0},
      {overwriteCode, false, false, "S", "S", 1},
      {overwriteCode, false, true, "H", "H", 1},
      {overwriteCode, true, false, "S", "S", 1},
      {overwriteCode, true, true, "H", "H", 1},
  };
  for (const auto& c : cases) {
    // The trace shows the raw top bits, not the decoded priority: mainCode prints 2 and rereadCode
    // prints 1.
    SCOPED_TRACE(std::to_string(c.code >> 30) + (c.dmsChanged ? " dms" : "") +
                 (c.hostChanged ? " host" : ""));
    RegDeleteKey(HKEY_CLASSES_ROOT, linksKey);
    Dms().SetAttribute("DOC-1", "F", "S");
    // Emptied so that the "S" checked after the open can only have come from the DMS.
    SetHost("");
    StartWithLink("F", c.code);
    ASSERT_TRUE(JustOpen());
    ASSERT_EQ(Host(), "S");
    if (c.dmsChanged) Dms().SetAttribute("DOC-1", "F", "D");
    if (c.hostChanged) SetHost("H");
    // Drops the calls made by the open, so that the count below covers the save alone.
    Dms().ClearLog();
    EXPECT_TRUE(JustSave());
    EXPECT_EQ(Dms().GetAttribute("DOC-1", "F"), c.dms);
    EXPECT_EQ(Host(), c.host);
    EXPECT_EQ(Calls("ODMSetDocInfo").size(), c.writes);
    provider_->XFSVC_Shutdown();
  }
}

TEST_F(AttributeTransferTest, AnEmptyDmsValueReachesTheHostOnlyWhenAllowed) {
  for (const bool allowEmpty : {false, true}) {
    SCOPED_TRACE(allowEmpty);
    RegDeleteKey(HKEY_CLASSES_ROOT, linksKey);
    Dms().SetAttribute("DOC-1", "F", "");
    SetHost("kept");
    // Both links have priority 0 and differ only in the flag: 5 keeps the host's text, 0x20000005
    // replaces it with the empty one.
    StartWithLink("F", allowEmpty ? allowEmptyBit : 0);
    EXPECT_TRUE(JustOpen());
    EXPECT_EQ(Host(), allowEmpty ? "" : "kept");
    provider_->XFSVC_Shutdown();
  }
}

TEST_F(AttributeTransferTest, ItemErrorsNameTheAttributeAndGoOnOtherErrorsStop) {
  // The failing link is stored first, so that "K" arriving for the second one proves the transfer
  // went on after the error.
  WriteDword(linksKey, "Unknown", 6);
  WriteDword(linksKey, "Known", 5);
  documentSink_->answers.attributes[5] = u"";
  documentSink_->answers.attributes[6] = u"six";
  Dms().SetAttribute("DOC-1", "Known", "K");
  Start();
  file_ = Open("DOC-1");
  EXPECT_TRUE(JustOpen());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, Utf8(FormatText(ResourceText(1010), {"Unknown"})));
  EXPECT_EQ(Host(), "K");
  EXPECT_EQ(Utf16ToCp1251(documentSink_->answers.attributes[6]), "six"); // a failed read passes nothing
  // Another code ends the transfer after its link.
  SetHost("");
  Dms().Inject("ODMGetDocInfo", {ODM_E_FAIL});
  EXPECT_TRUE(JustOpen());
  EXPECT_EQ(Boxes().back().text, Utf8(ResourceText(1006)));
  EXPECT_EQ(Host(), "");
  EXPECT_EQ(Utf16ToCp1251(documentSink_->answers.attributes[6]), "six");
}

TEST_F(AttributeTransferTest, UnsupportedAttributesAndVersion100ExchangeNothing) {
  Dms().SetAttribute("DOC-1", "F", "D");
  StartWithLink("F", mainCode);
  documentSink_->answers.attributes.clear(); // attribute 5 not supported
  EXPECT_TRUE(JustOpen());
  EXPECT_TRUE(Calls("ODMGetDocInfo DOC-1 5").empty());
  provider_->XFSVC_Shutdown();
  Dms().AcceptVersions(false, true);
  // Attribute 5 exists again and differs from the DMS's "D", so an exchange in either direction
  // would show.
  SetHost("H");
  Start();
  file_ = Open("DOC-1");
  EXPECT_TRUE(JustOpen());
  EXPECT_TRUE(JustSave());
  EXPECT_EQ(Host(), "H");
  EXPECT_TRUE(Calls("ODMGetDocInfo DOC-1 5").empty());
  EXPECT_TRUE(Calls("ODMSetDocInfo").empty());
}

TEST_F(AttributeTransferTest, TheInterfaceSinkExchangesAsTheDispatchOne) {
  Dms().SetAttribute("DOC-1", "F", "D");
  StartWithLink("F", mainCode);
  auto* sink = new HostDocumentSinkInterface;
  sink->AddRef();
  // An empty text makes the attribute one the host supports; a missing entry would stop the
  // exchange.
  sink->answers.attributes[5] = u"";
  EXPECT_TRUE(provider_->XFSVC_JustOpen2(file_, sink));
  EXPECT_EQ(Utf16ToCp1251(sink->answers.attributes[5]), "D");
  sink->answers.attributes[5] = u"H";
  EXPECT_TRUE(provider_->XFSVC_JustSave2(file_, sink));
  EXPECT_EQ(Dms().GetAttribute("DOC-1", "F"), "H");
  // The count is back to this test's own reference, which the Release below gives up.
  EXPECT_EQ(sink->Count(), 1u); // the query's reference given back
  sink->Release();
}

TEST_F(AttributeTransferTest, AReadOnlyDocumentIsToldToTheHost) {
  Start();
  file_ = Open("DOC-1", true);
  EXPECT_TRUE(JustOpen());
  // Only the last sink call is looked at, so the access mode must be told after anything else
  // JustOpen does with the sink.
  EXPECT_EQ(documentSink_->log.back(), "SetDirectAccessMode 1");
}

TEST_F(AttributeTransferTest, AFirstSaveOfANewDocumentWritesEveryLinkedValue) {
  WriteDword(linksKey, "Sub", 5);
  // A link of this priority writes nothing on an ordinary save. A new document has no DMS value to
  // read again, so its first save sends the host's value too.
  WriteDword(linksKey, "Read", rereadCode | 6);
  documentSink_->answers.attributes[5] = u"five";
  documentSink_->answers.attributes[6] = u"six";
  Start();
  provider_->XFSVC_Name("/home/user/new.cdw");
  EXPECT_EQ(provider_->XFSVC_SaveNameDoc(documentObject_), 1);
  EXPECT_EQ(Calls("ODMSetDocInfo"),
            (std::vector<std::string>{"ODMSetDocInfo NEW-1 5 Sub=five", "ODMSetDocInfo NEW-1 5 Read=six"}));
}

TEST_F(AttributeTransferTest, AttributesAreReadAndWrittenByName) {
  Dms().SetAttribute("DOC-1", "Name", "N-1");
  Start();
  file_ = Open("DOC-1");
  EXPECT_EQ(provider_->XFSVC_GetDocAttrByName(file_, "Name"), "N-1");
  EXPECT_TRUE(provider_->XFSVC_SetDocAttrByName(file_, "Name", "N-2"));
  EXPECT_EQ(Dms().GetAttribute("DOC-1", "Name"), "N-2");
  EXPECT_TRUE(Boxes().empty());
  // An attribute the DMS does not have gives an empty text and a message. A file the provider has
  // not opened gives the same empty text, so the result alone does not tell an error from an empty
  // value.
  EXPECT_EQ(provider_->XFSVC_GetDocAttrByName(file_, "Missing"), "");
  EXPECT_EQ(Boxes().back().text, Utf8(FormatText(ResourceText(1010), {"Missing"})));
  EXPECT_EQ(provider_->XFSVC_GetDocAttrByName("/other", "Name"), "");
  EXPECT_FALSE(provider_->XFSVC_SetDocAttrByName("/other", "Name", "x"));
  EXPECT_FALSE(provider_->XFSVC_SetDocAttrByName(file_, "", "x"));
  Dms().Inject("ODMSetDocInfo", {ODM_E_NOSUPPORT});
  EXPECT_FALSE(provider_->XFSVC_SetDocAttrByName(file_, "Name", "x"));
  EXPECT_EQ(Boxes().back().text, Utf8(FormatText(ResourceText(1011), {"Name"})));
  // The format of the settings shapes the text.
  provider_->XFSVC_Shutdown();
  // Written between Shutdown and Start so that the new session works with it; "%s:%s" then turns
  // the name and value into "Name:N-3".
  odmagate_test::WriteDefault("ODMA32.Vertal5\\Format", "%s:%s");
  Start();
  file_ = Open("DOC-1");
  Dms().ClearLog();
  EXPECT_TRUE(provider_->XFSVC_SetDocAttrByName(file_, "Name", "N-3"));
  EXPECT_EQ(Calls("ODMSetDocInfo"), std::vector<std::string>{"ODMSetDocInfo DOC-1 5 Name:N-3"});
}

TEST_F(AttributeTransferTest, AValueTheDmsCouldNotGiveNeverClearsTheHosts) {
  // On open with empty values passed, and on save for a link that re-reads or is subordinate.
  const struct {
    // Each code allows empty values, so a failed read mistaken for an empty text would clear the
    // host's.
    uint32_t code;
    bool onSave;
  } cases[] = {{allowEmptyBit, false}, {rereadCode | allowEmptyBit, true}, {allowEmptyBit, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code >> 29) + (c.onSave ? " save" : " open"));
    RegDeleteKey(HKEY_CLASSES_ROOT, linksKey);
    Dms().SetAttribute("DOC-1", "F", "S");
    SetHost("");
    StartWithLink("F", c.code);
    if (c.onSave) {
      ASSERT_TRUE(JustOpen());
    }
    // For a save the host keeps the opened "S", so it counts as unchanged and the link turns to
    // the DMS value, whose reading then fails.
    SetHost(c.onSave ? "S" : "kept");
    // Set only after the preparing open, so that the error meets the call under test and not that
    // open.
    Dms().Inject("ODMGetDocInfo", {ODM_E_ITEM});
    EXPECT_TRUE(c.onSave ? JustSave() : JustOpen());
    EXPECT_EQ(Host(), c.onSave ? "S" : "kept");
    provider_->XFSVC_Shutdown();
  }
}
