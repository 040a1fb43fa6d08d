/*
 * Checks how option texts are parsed and validated, how they are stored in the registry, and how a
 * provider picks them up again. The table tests call the free functions directly. The registry
 * tests write keys, run the code and read the result back with DefaultOf, so a write is not judged
 * by the code that made it. The provider tests follow one path: set the keys, call ReloadSettings
 * or XFSVC_Tuning, then look at the getters and the log of DMS calls. For tuning, a UserScript
 * must be installed and given its steps before the call, because it acts as the user.
 */
#include "odmagate/provider/settings.h"

#include <gtest/gtest.h>

#include "odmagate/provider/messages.h"
#include "odmagate/provider/options_dialogs.h"
#include "odmagate/tests/provider/hosted_provider.h"
#include "platform/dynload/library.h"
#include "platform/winui/classlib/user_script.h"

using odmagate_test::Boxes;
using odmagate_test::HostedProviderTest;
using odmagate_test::HostProviderSinkInterface;
using odmagate_test::ScopedRegistry;
using odmagate_test::WriteDefault;
using odmagate_test::WriteDword;
using odmagate_test::WriteValue;

namespace {

// The default value of `subKey`, or "<missing>".
std::string DefaultOf(const std::string& subKey) {
  // The size goes in as the room available. Any failed query reads as "<missing>", also for a text
  // too long for the 1024 bytes, while a value that exists but is empty gives "". Tests can thus
  // tell "never written" from "written empty".
  char buffer[1024] = {};
  uint32_t size = sizeof buffer;
  if (RegQueryValue(HKEY_CLASSES_ROOT, subKey.c_str(), buffer, &size) != ERROR_SUCCESS) return "<missing>";
  return buffer;
}

// Gives a new object to the caller; the tests hand it to a PArray and do not delete it themselves.
// Only the name and id are set.
AttrTransfer* Link(const std::string& name, int32_t id) {
  auto* link = new AttrTransfer;
  link->name = name;
  link->id = id;
  return link;
}

} // namespace

// The name ends at the first bar and the rest is the number: "a|b|3" gives "a", and "b|3" reads as
// 0, which is still accepted. The largest id is 268435455 (28 bits); one more is refused, as are a
// negative number and a text without a bar.
TEST(SettingsTexts, HostDescriptionsGiveTheAttributesOffered) {
  const struct {
    const char* description;
    bool offered;
    const char* name;
    int32_t id;
  } cases[] = {
      {"Designation|5", true, "Designation", 5},
      {"Name with blanks|77", true, "Name with blanks", 77},
      {"a|b|3", true, "a", 0},
      {"Widest|268435455", true, "Widest", linkIdLimit},
      {"Too wide|268435456", false, "", 0},
      {"Huge|99999999999999999999", false, "", 0},
      {"Negative|-1", false, "", 0},
      {"No bar", false, "", 0},
  };
  for (const auto& c : cases) {
    AttrID attribute;
    EXPECT_EQ(ParseAttrDescription(c.description, &attribute), c.offered) << c.description;
    // A refused text promises nothing about the attribute, so the name and id in those rows are
    // only fillers.
    if (!c.offered) continue;
    EXPECT_EQ(attribute.name, c.name) << c.description;
    EXPECT_EQ(attribute.id, c.id) << c.description;
  }
}

// The whole word must match, so "Enabled" does not enable. An empty value does not either, whereas
// a value that is absent leaves tuning on, as the reload of an empty registry shows further down.
TEST(SettingsTexts, TuningIsEnabledByEnableOrYesInAnyCase) {
  const struct {
    const char* value;
    bool enables;
  } cases[] = {{"yes", true}, {"Enable", true}, {"ENABLE", true}, {"YeS", true},
               {"1", false},  {"", false},      {"no", false},    {"Enabled", false}};
  for (const auto& c : cases) EXPECT_EQ(TuningEnables(c.value), c.enables) << c.value;
}

// The result is 0 or the id of the message to show, and the last argument receives the index of
// the faulty link, or -1 when no link is to blame. With ids 5 and 7 offered, the links A=5 and B=9
// give 1112 at index 1, because 9 is not offered. An empty name is found before an unknown id, so
// a link with both faults gives 1111.
TEST(SettingsOptions, TheFullDialogsOkChecksEachLinkThenTheFormat) {
  PArray<AttrID> offered;
  offered.Add(new AttrID{"Designation", 5});
  offered.Add(new AttrID{"Name", 7});
  const struct {
    std::vector<std::pair<const char*, int32_t>> links;
    const char* format;
    uint32_t fault;
    int32_t link;
  } cases[] = {
      {{{"A", 5}, {"B", 7}}, "%s=%s", 0, -1},
      {{{"A", 5}, {"", 7}}, "%s=%s", 1111, 1},
      {{{"A", 5}, {"B", 9}}, "%s=%s", 1112, 1},
      {{{"", 9}}, "%s=%s", 1111, 0}, // the first fault of a link
      {{{"A", 5}, {"A", 7}}, "%s=%s", 1113, 1},
      {{{"A", 5}, {"B", 5}}, "%s=%s", 1114, 1},
      {{{"A", 5}, {"a", 7}}, "%s=%s", 0, -1}, // names are compared exactly
      {{{"A", 5}}, "%s", 1115, -1},
      {{{"A", 5}}, "%s=%s=%s", 1115, -1},
      {{{"A", 5}}, "", 1115, -1},
      {{{"A", 5}}, " %s = %s ", 0, -1},
      {{}, "", 0, -1}, // without links an empty format is allowed
      {{}, "%s", 1115, -1},
  };
  for (const auto& c : cases) {
    PArray<AttrTransfer> links;
    for (const auto& link : c.links) links.Add(Link(link.first, link.second));
    // Neither an index used here nor -1, so a check that forgets to set the position fails the
    // comparison.
    int32_t at = 99;
    EXPECT_EQ(CheckFullOptions(links, offered, c.format, &at), c.fault) << c.format << " " << c.links.size();
    EXPECT_EQ(at, c.link) << c.format;
  }
}

// Exactly two "%s" are needed, with any text around them. Unlike the full dialog without links,
// this check refuses an empty format.
TEST(SettingsOptions, TheSimpleDialogsOkNeedsTwoSlots) {
  EXPECT_EQ(CheckSimpleOptions("%s=%s"), 0u);
  EXPECT_EQ(CheckSimpleOptions("%s ; %s"), 0u);
  EXPECT_EQ(CheckSimpleOptions(""), 1115u);
  EXPECT_EQ(CheckSimpleOptions("%s"), 1115u);
  EXPECT_EQ(CheckSimpleOptions("%s%s%s"), 1115u);
}

TEST(SettingsOptions, TheMessagesOfTheDialogsAreTheModules) {
  EXPECT_EQ(odmagate_test::Utf8(ResourceText(1115)),
            "Недопустимый формат передачи атрибута с типом ODM_DMS_DEFINED.");
  EXPECT_EQ(odmagate_test::Utf8(ResourceText(1101)), "Cистема управления документами");
  // The faults returned by the two checks are ids from this range, so a gap here would leave a
  // fault without its text.
  for (uint32_t id = 1101; id <= 1115; ++id) EXPECT_NE(ResourceText(id), nullptr) << id;
}

// WriteOptions takes no tuning argument, yet a successful write stores "Enable" there. An empty
// DMS id and a null list of links both mean "leave what is stored".
TEST(SettingsOptions, AnOkWritesTuningFormatDmsAndLinks) {
  ScopedRegistry registry;
  PArray<AttrTransfer> links;
  links.Add(Link("Designation", 5));
  ASSERT_EQ(WriteOptions("DMS-B", "%s:%s", &links), ERROR_SUCCESS);
  EXPECT_EQ(DefaultOf(tuningKey), "Enable");
  EXPECT_EQ(DefaultOf(formatKey), "%s:%s");
  EXPECT_EQ(DefaultOf(dmsKey), "DMS-B");
  PArray<AttrTransfer> loaded;
  LoadLinks(loaded);
  ASSERT_EQ(loaded.Count(), 1u);
  EXPECT_EQ(loaded[0]->name, "Designation");
  // No DMS chosen: the one stored stays; the simple dialog leaves the links.
  ASSERT_EQ(WriteOptions("", "%s=%s", nullptr), ERROR_SUCCESS);
  EXPECT_EQ(DefaultOf(dmsKey), "DMS-B");
  EXPECT_EQ(DefaultOf(formatKey), "%s=%s");
  // Loads into the array that already holds one link. The count stays 1, so LoadLinks replaces the
  // content instead of adding to it.
  LoadLinks(loaded);
  EXPECT_EQ(loaded.Count(), 1u);
}

// The name comes from the value FullName, else from the default of a subkey spelled exactly
// FullName, else it is the id itself. DMS-E has both, and the value wins; DMS-C differs in case
// and DMS-D has only a default of its own, so both show their ids.
TEST(SettingsInstalled, TheInstalledSystemsAreShownByTheirFullNames) {
  ScopedRegistry registry;
  // The length 9 counts the eight characters and the closing zero, as registry strings are stored;
  // the zero must not end up in the displayed name. The same holds for the 12 of "Value first".
  WriteValue("ODMA32\\DMS-A", "FullName", REG_SZ, std::string("System A", 9));
  WriteDefault("ODMA32\\DMS-B\\FullName", "System B");
  WriteDefault("ODMA32\\DMS-C\\fullname", "Not exactly");
  WriteDefault("ODMA32\\DMS-D", "default");
  WriteValue("ODMA32\\DMS-E", "FullName", REG_SZ, std::string("Value first", 12));
  WriteDefault("ODMA32\\DMS-E\\FullName", "Subkey second");
  PArray<ItemDMS> list;
  InstalledDms(list);
  const std::vector<std::pair<std::string, std::string>> expected = {{"DMS-A", "System A"},
                                                                     {"DMS-B", "System B"},
                                                                     {"DMS-C", "DMS-C"},
                                                                     {"DMS-D", "DMS-D"},
                                                                     {"DMS-E", "Value first"}};
  ASSERT_EQ(list.Count(), expected.size());
  for (unsigned i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list[i]->id, expected[i].first);
    EXPECT_EQ(list[i]->displayName, expected[i].second);
  }
}

// The answer depends on what is loaded at the moment of the call, so the first check must come
// before LoadLibrary.
TEST(SettingsInstalled, TheFullOptionsNeedTheHostsDocumentLibrary) {
  EXPECT_FALSE(UseFullOptions());
  HMODULE library = LoadLibrary(VW3DOC_LIBRARY);
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(UseFullOptions());
  FreeLibrary(library);
}

// The loader opens a library that a host links by its versioned name; a host may load it by its
// link name too. Each is the document library. (Once loaded, the library stays in the process: in
// a run of several tests in one process only the first that loads it can tell.)
namespace {
// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The path is what LoadLibrary gets.
struct LibraryName {
  const char* name;
  const char* path;
};
// GoogleTest finds this by the argument's namespace, so it must stay beside LibraryName. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const LibraryName& library, std::ostream* out) { *out << library.path; }
} // namespace

class DocumentLibraryName : public testing::TestWithParam<LibraryName> {};

TEST_P(DocumentLibraryName, CountsForTheFullOptions) {
  HMODULE library = LoadLibrary(GetParam().path);
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(IsModuleLoaded(GetLibraryPath(library)));
  EXPECT_TRUE(UseFullOptions());
  FreeLibrary(library);
}

// The lambda names the instances, for example
// SettingsInstalled/DocumentLibraryName.CountsForTheFullOptions/VersionedName.
INSTANTIATE_TEST_SUITE_P(SettingsInstalled, DocumentLibraryName,
                         testing::Values(LibraryName{"VersionedName", VW3DOC_LIBRARY_SONAME},
                                         LibraryName{"LinkName", VW3DOC_LIBRARY_LINK}),
                         [](const testing::TestParamInfo<LibraryName>& param) { return param.param.name; });

namespace {

class SettingsTest : public HostedProviderTest {};

} // namespace

// With no DMS stored, the reload takes the installed one, stores it and returns true. The second
// finds the same id and returns false. An empty default value on the key is enough to count as
// installed, and the provider's id is the fixed GUID followed by the DMS id.
TEST_F(SettingsTest, TheFirstReloadChoosesTheInstalledSystemAndWritesIt) {
  WriteDefault("ODMA32\\DMS-A", "");
  EXPECT_TRUE(provider_->ReloadSettings());
  EXPECT_EQ(provider_->GetDmsId(), "DMS-A");
  EXPECT_EQ(DefaultOf(dmsKey), "DMS-A");
  EXPECT_FALSE(provider_->ReloadSettings());
  EXPECT_EQ(provider_->XFSVC_GetProviderID(), "{03E6F600-59A9-11D4-A30E-00C026EE094F}DMS-A");
}

// With no DMS to choose, the reload returns false and the id stays empty, but the key is still
// created.
TEST_F(SettingsTest, AReloadOfNothingCreatesTheDmsKeyAndTakesTheDefaults) {
  EXPECT_FALSE(provider_->ReloadSettings());
  EXPECT_EQ(provider_->GetDmsId(), "");
  EXPECT_NE(registry_.Root().FindSubkey("ODMA32.Vertal5")->FindSubkey("ODMA32"), nullptr);
  EXPECT_TRUE(provider_->XFSVC_IsEnableTuning());
  EXPECT_EQ(provider_->GetFormat(), "%s=%s");
  EXPECT_EQ(provider_->GetLinks().Count(), 0u);
}

TEST_F(SettingsTest, TuningFormatAndLinksComeFromTheRegistry) {
  const struct {
    const char* tuning;
    bool enabled;
  } cases[] = {{"yes", true}, {"Enable", true}, {"1", false}};
  for (const auto& c : cases) {
    WriteDefault(tuningKey, c.tuning);
    provider_->ReloadSettings();
    EXPECT_EQ(provider_->XFSVC_IsEnableTuning(), c.enabled) << c.tuning;
  }
  WriteDefault(formatKey, "%s='%s'");
  // The top bit lies above the 28 bits that an id can fill; the link is read back with priority 1.
  WriteDword(linksKey, "Designation", 0x80000005);
  provider_->ReloadSettings();
  EXPECT_EQ(provider_->GetFormat(), "%s='%s'");
  ASSERT_EQ(provider_->GetLinks().Count(), 1u);
  EXPECT_EQ(provider_->GetLinks()[0]->priority, 1);
  // A format as it stands, also an empty one.
  WriteDefault(formatKey, "");
  provider_->ReloadSettings();
  EXPECT_EQ(provider_->GetFormat(), "");
}

// Two systems are installed and the start takes DMS-A; item 1 of the dialog's list, counted from
// 0, is DMS-B. XFSVC_Tuning returns false even though the settings have changed.
TEST_F(SettingsTest, TuningWithANewDmsConfirmedRegistersAgain) {
  WriteDefault("ODMA32\\DMS-A", "");
  WriteDefault("ODMA32\\DMS-B", "");
  hostSink_->answers.attributes = {u"Designation|5", u"No bar", u"Name|7"};
  // This number returns in the registration call below in decimal: 0x1234 is 4660.
  hostSink_->answers.mainWindow = 0x1234;
  Start();
  EXPECT_EQ(provider_->GetDmsId(), "DMS-A");
  UserScript script;
  script.Install();
  std::string caption;
  script.In(simpleOptionsDialogId)
      .Inspect([&](TDialog& d) { caption = d.GetWindowText(); })
      .ChooseItem(optDmsId, 1)
      .SetText(optFormatId, "%s=%s")
      .Click(IDOK);
  // Drops the calls made by the start, so that the log compared below holds only those of the
  // tuning.
  Dms().ClearLog();
  EXPECT_FALSE(provider_->XFSVC_Tuning(0));
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(caption, "Vertal.ODMA Connection Manager");
  EXPECT_EQ(provider_->GetDmsId(), "DMS-B");
  // The order matters: the old registration is given up before the new one is made.
  EXPECT_EQ(Dms().Log(),
            (std::vector<std::string>{"ODMUnRegisterApp", "ODMRegisterApp 200 ODMA32.Vertal5 4660"}));
  EXPECT_TRUE(provider_->IsRegistered());
  // The same DMS confirmed again: settings reread, the registration kept.
  script.In(simpleOptionsDialogId).Click(IDOK);
  Dms().ClearLog();
  EXPECT_FALSE(provider_->XFSVC_Tuning(0x99));
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_TRUE(Dms().Log().empty());
  script.Uninstall();
}

TEST_F(SettingsTest, TuningCancelledOrWithoutASinkChangesNothing) {
  UserScript script;
  script.Install();
  EXPECT_FALSE(provider_->XFSVC_Tuning(0)); // no sink: no dialog
  EXPECT_TRUE(script.Record().Dialogs.empty());
  auto* sink = new HostProviderSinkInterface;
  // The test's own reference keeps the sink alive until after XFSVC_Shutdown; it is released only
  // then.
  sink->AddRef();
  ASSERT_TRUE(provider_->XFSVC_SetSink2(sink));
  script.In(simpleOptionsDialogId).SetText(optFormatId, "%s:%s").Click(IDCANCEL);
  Dms().ClearLog();
  EXPECT_FALSE(provider_->XFSVC_Tuning(0));
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_TRUE(Dms().Log().empty());
  // The format typed before the cancel was not stored, not even as an empty value.
  EXPECT_EQ(DefaultOf(formatKey), "<missing>");
  provider_->XFSVC_Shutdown();
  sink->Release();
  script.Uninstall();
  EXPECT_TRUE(Boxes().empty());
}
