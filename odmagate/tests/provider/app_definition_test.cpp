/*
 * Tests the binding between the provider and an ODMA connection manager: reading the registered
 * path, loading the library or taking one already loaded, resolving its entry points and calling
 * them through wrappers. A test registers a path first, then lets an AppDefinition of its own or
 * the shared one bind, either by Bind or by the first wrapper called. Where a LoadedDms is held,
 * the test connection manager is in the process before the binding looks for it, and the test
 * scripts its answers and reads its call log. Message boxes, cursor changes and the list of loaded
 * modules show the side effects.
 */
#include "odmagate/provider/app_definition.h"

#include <gtest/gtest.h>

#include "odmagate/provider/messages.h"
#include "odmagate/tests/provider/provider_check.h"
#include "odmagate/tests/provider/temp_directory.h"

using odmagate_test::Boxes;
using odmagate_test::DmsControl;
using odmagate_test::dmsPath;
using odmagate_test::FileNameOf;
using odmagate_test::LoadedDms;
using odmagate_test::minimalDmsPath;
using odmagate_test::notAManagerPath;
using odmagate_test::RegisterConnectionManager;
using odmagate_test::TempDirectory;

namespace {

// Adds nothing to the base fixture. The tests count on starting without a registered path, a
// shared binding or recorded boxes; some check this first.
class AppDefinitionTest : public odmagate_test::ProviderTest {};

// The text message 1120 shows for a library that could not be loaded.
std::string LoadFailure(const std::string& path, int32_t code, const std::string& reason) {
  // The finished text is converted from Cp1251 as a whole, so path and reason must be in Cp1251
  // before they are put in; left in UTF-8 they would come out garbled.
  return Cp1251ToUtf8(FormatText(ResourceText(1120), {Utf8ToCp1251(path), code, Utf8ToCp1251(reason)}));
}

} // namespace

// The index of a name here is the number by which GetEntry finds the entry point, so a changed
// order would bind calls to the wrong function.
TEST(OdmaEntryName, TheEntryPointsInTheOrderTheyAreResolved) {
  const char* expected[] = {"ODMRegisterApp",
                            "ODMUnRegisterApp",
                            "ODMSelectDoc",
                            "ODMOpenDoc",
                            "ODMSaveDoc",
                            "ODMCloseDoc",
                            "ODMNewDoc",
                            "ODMSaveAs",
                            "ODMActivate",
                            "ODMGetDocInfo",
                            "ODMSetDocInfo",
                            "ODMCloseDocEx",
                            "ODMSaveAsEx",
                            "ODMSaveDocEx",
                            "ODMSelectDocEx",
                            "ODMQueryCapability",
                            "ODMSetDocEvent",
                            "ODMGetAlternateContent",
                            "ODMSetAlternateContent",
                            "ODMGetDocRelation",
                            "ODMSetDocRelation"};
  // Must stop the test on a mismatch, as the loop below indexes the array up to odmEntryCount.
  ASSERT_EQ(std::size(expected), size_t{odmEntryCount});
  for (int32_t i = 0; i < odmEntryCount; ++i) EXPECT_STREQ(OdmaEntryName(i), expected[i]) << i;
  // The nearest numbers outside the range on both sides give null rather than a name.
  EXPECT_EQ(OdmaEntryName(-1), nullptr);
  EXPECT_EQ(OdmaEntryName(odmEntryCount), nullptr);
}

// For each kind of bad path, checks the load code, the message shown and that a failure is not
// remembered: each further try loads and reports again.
TEST_F(AppDefinitionTest, ALibraryThatCannotBeLoadedIsReportedOnEveryTry) {
  TempDirectory dir;
  // A file that exists but holds plain text, so the failure is about its content and not about a
  // missing file.
  const std::string notALibrary = dir.Write("odma32.so", "not a library");
  struct Case {
    const char* label;
    std::string registered; // empty: nothing registered
    // The path the message names; it differs from `registered` only where nothing is registered
    // and the default name is used.
    std::string shown;
    int32_t code;
  };
  // The row without a registration has to come first: the loop does not take a registered path
  // back, so any later row would still find the one before it.
  const Case cases[] = {
      {"nothing registered", "", connectionManagerName, loadRelativePath},
      {"a bare name", "libodma_test_dms.so", "libodma_test_dms.so", loadRelativePath},
      {"a relative path", "./" + FileNameOf(dmsPath), "./" + FileNameOf(dmsPath), loadRelativePath},
      {"a missing file", dir / "missing.so", dir / "missing.so", loadFileMissing},
      {"not a library", notALibrary, notALibrary, loadNotLoadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.registered.empty()) RegisterConnectionManager(c.registered);
    // Starts the count afresh for each row, so the two tries below account for exactly two boxes.
    TheMessageBoxRecorder().Clear();
    AppDefinition binding;
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(binding.Bind());
      EXPECT_EQ(binding.GetFlags(), 0); // unbound: the next call tries again
      EXPECT_EQ(binding.GetModule(), nullptr);
    }
    // Has to hold before Boxes()[0] is read below.
    ASSERT_EQ(Boxes().size(), 2u);
    for (const MessageBoxRecord& box : Boxes()) {
      EXPECT_EQ(box.owner, nullptr);
      EXPECT_EQ(box.caption, "ODMA Connection Manager");
      EXPECT_EQ(box.flags, uint32_t{MB_OK | MB_ICONERROR});
    }
    // The reason is the loader's own text for the code.
    LoadLibrary(c.shown);
    // The direct load just before repeats the failure, so the last error and its text belong to
    // this path; both are read before anything else loads.
    ASSERT_EQ(GetLastLoadError(), c.code);
    EXPECT_EQ(Boxes()[0].text, LoadFailure(c.shown, c.code, GetLastLoadErrorText()));
    EXPECT_NE(Boxes()[0].text.find(std::to_string(c.code)), std::string::npos);
    // Every wrapper answers its code for an absent entry point.
    EXPECT_EQ(binding.ODMOpenDoc(nullptr, ODM_MODIFYMODE, "DOC", nullptr), ODM_E_NOSUPPORT);
    // The wrapper tried to bind once more before it gave up, which adds one box to the two from
    // the loop.
    EXPECT_EQ(Boxes().size(), 3u);
  }
}

// The case where the binding does the loading itself and therefore has to unload.
TEST_F(AppDefinitionTest, TheBindingLoadsTheRegisteredLibraryAndResolvesEveryEntryPoint) {
  RegisterConnectionManager(dmsPath);
  // Were the library already in the process, the binding would find it instead of loading it, and
  // the flags and cursor checks below would fail.
  ASSERT_FALSE(IsModuleLoaded(FileNameOf(dmsPath)));
  {
    // The inner block ends the binding's life before the last check, which looks at what its
    // destructor did.
    AppDefinition binding;
    EXPECT_EQ(binding.GetEntry(odmRegisterApp), nullptr);
    ASSERT_TRUE(binding.Bind());
    // Two bits: the module is known, and this binding was the one to load it.
    EXPECT_EQ(binding.GetFlags(), AppDefinition::moduleKnown | AppDefinition::moduleLoaded);
    EXPECT_TRUE(IsModuleLoaded(FileNameOf(dmsPath)));
    for (int32_t i = 0; i < odmEntryCount; ++i) EXPECT_NE(binding.GetEntry(i), nullptr) << OdmaEntryName(i);
    EXPECT_EQ(binding.GetEntry(odmEntryCount), nullptr);
    // The search ran under the wait cursor, which was given back.
    ASSERT_EQ(CursorHistory().size(), 2u);
    EXPECT_EQ(CursorHistory()[0], LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    // Bound once: no second load.
    EXPECT_TRUE(binding.Bind());
    // Still 2, so the second Bind did not search again.
    EXPECT_EQ(CursorHistory().size(), 2u);
    EXPECT_TRUE(Boxes().empty());
  }
  // The binding loaded it, and its end unloads it.
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(dmsPath)));
}

// The case where the library is already in the process: the binding must neither search for it nor
// unload it.
TEST_F(AppDefinitionTest, ALibraryTheHostLoadedIsTakenAsItIsAndStaysLoaded) {
  RegisterConnectionManager(dmsPath);
  {
    // Declared outside the binding's block, so the binding ends first and the host's reference can
    // be seen to outlast it.
    LoadedDms host;
    ASSERT_TRUE(host.Ok());
    {
      AppDefinition binding;
      ASSERT_TRUE(binding.Bind());
      EXPECT_EQ(binding.GetFlags(), AppDefinition::moduleKnown); // found, not loaded by the binding
      EXPECT_TRUE(CursorHistory().empty());                      // no search
      for (int32_t i = 0; i < odmEntryCount; ++i) EXPECT_NE(binding.GetEntry(i), nullptr) << OdmaEntryName(i);
      ODMHANDLE handle = nullptr;
      // The first free argument, 7, has to come out as the last number in the log line.
      EXPECT_EQ(binding.ODMRegisterApp(&handle, ODM_API_VERSION, "app", 7), ODM_SUCCESS);
      binding.ODMUnRegisterApp(handle);
      // The second line has no " (invalid)", which shows that the handle reached the library
      // unchanged.
      EXPECT_EQ(host->Log(), (std::vector<std::string>{"ODMRegisterApp 200 app 7", "ODMUnRegisterApp"}));
    }
    // The binding's end gave back its own reference only.
    EXPECT_TRUE(IsModuleLoaded(FileNameOf(dmsPath)));
    EXPECT_NE(DmsControl(), nullptr);
  }
  // With the host's reference gone too, nothing holds the library any longer.
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(dmsPath)));
}

// Runs a document through the wrappers and compares results, the manager's state and finally the
// log, which shows the arguments as they arrived, including those the wrappers fill in.
TEST_F(AppDefinitionTest, WrappersPassThePublishedArguments) {
  RegisterConnectionManager(dmsPath);
  LoadedDms dms;
  ASSERT_TRUE(dms.Ok());
  TempDirectory dir;
  // Names the directory for local files; without one ODMOpenDoc would answer ODM_E_FAIL.
  dms->Reset(dir.Path());
  dms->AddDocument("DOC-1", "Title", "content");
  dms->SetAttribute("DOC-1", "Designation", "A.1");
  AppDefinition& binding = TheAppDefinition();
  ODMHANDLE handle = nullptr;
  ASSERT_EQ(binding.ODMRegisterApp(&handle, ODM_API_VERSION, "ODMA32.Vertal5", 0x12345678), ODM_SUCCESS);
  // Drops the registration line, so the expected log below starts with ODMOpenDoc.
  dms->ClearLog();

  char file[ODM_FILENAME_MAX + 1] = {};
  EXPECT_EQ(binding.ODMOpenDoc(handle, ODM_VIEWMODE, "DOC-1", file), ODM_SUCCESS);
  EXPECT_EQ(std::string(file), dms->FileOf("DOC-1"));
  // The file was written by this first open, from the content given to AddDocument.
  EXPECT_EQ(odmagate_test::ReadWhole(file), "content");
  EXPECT_EQ(dms->OpenMode("DOC-1"), "view");
  // The buffer carries the attribute's name in and its value out.
  char data[1024] = "Designation";
  EXPECT_EQ(binding.ODMGetDocInfo(handle, "DOC-1", ODM_DMS_DEFINED, data, sizeof data), ODM_SUCCESS);
  EXPECT_STREQ(data, "A.1");
  char title[128] = {};
  EXPECT_EQ(binding.ODMGetDocInfo(handle, "DOC-1", ODM_TITLETEXT, title, sizeof title), ODM_SUCCESS);
  EXPECT_STREQ(title, "Title");
  EXPECT_EQ(binding.ODMSetDocInfo(handle, "DOC-1", ODM_DMS_DEFINED, "Designation=B.2"), ODM_SUCCESS);
  EXPECT_EQ(dms->GetAttribute("DOC-1", "Designation"), "B.2");
  char newId[ODM_DOCID_MAX + 1] = {};
  EXPECT_EQ(binding.ODMSaveDoc(handle, "DOC-1", newId), ODM_SUCCESS);
  EXPECT_STREQ(newId, "DOC-1");
  // Time and pages are left to the wrapper's defaults, which the log below shows as 4294967295,
  // all 32 bits set, with a data length of 0.
  EXPECT_EQ(binding.ODMCloseDoc(handle, "DOC-1"), ODM_SUCCESS);
  EXPECT_EQ(dms->OpenMode("DOC-1"), "closed");
  char created[ODM_DOCID_MAX + 1] = {};
  EXPECT_EQ(binding.ODMNewDoc(handle, created, ODM_SILENT, "QAS"), ODM_SUCCESS);
  // The manager numbers new and saved documents separately, so both this id and the one from
  // ODMSaveAs end in 1.
  EXPECT_STREQ(created, "NEW-1");
  EXPECT_EQ(binding.ODMSaveAs(handle, created, newId, "QAS"), ODM_SUCCESS);
  EXPECT_STREQ(newId, "SAVED-1");
  dms->ScriptSelection({"DOC-1"}, ODM_VIEWMODE);
  char selected[ODM_DOCID_MAX + 1] = {};
  uint32_t flags = 0;
  EXPECT_EQ(binding.ODMSelectDoc(handle, selected, &flags), ODM_SUCCESS);
  EXPECT_STREQ(selected, "DOC-1");
  EXPECT_EQ(flags, ODM_VIEWMODE);
  dms->ScriptSelection({"DOC-1", "SAVED-1"}, 0);
  // Room for 10 ids of 256 bytes and one byte more; `length` passes 2560, without the extra byte.
  char several[10 * 256 + 1] = {};
  uint16_t length = sizeof several - 1;
  uint16_t count = 10;
  // The literal's own closing NUL follows the one written after BMP and forms the empty name that
  // ends the list.
  const char formats[] = "QAS\0BMP\0";
  EXPECT_EQ(binding.ODMSelectDocEx(handle, several, &length, &count, &flags, formats), ODM_SUCCESS);
  EXPECT_EQ(count, 2);
  // 14 bytes: "DOC-1" and "SAVED-1" with a NUL each, 6 + 8. The explicit length is needed because
  // a plain C string would stop after the first id.
  EXPECT_EQ(std::string(several, 14), std::string("DOC-1\0SAVED-1\0", 14));
  // The order is the order of the calls above. Outputs are not logged, so ODMSelectDoc stands
  // alone.
  EXPECT_EQ(dms->Log(), (std::vector<std::string>{
                            "ODMOpenDoc 2 DOC-1",
                            "ODMGetDocInfo DOC-1 5 Designation",
                            "ODMGetDocInfo DOC-1 4",
                            "ODMSetDocInfo DOC-1 5 Designation=B.2",
                            "ODMSaveDoc DOC-1",
                            "ODMCloseDoc DOC-1 4294967295 4294967295 0",
                            "ODMNewDoc 16 QAS",
                            "ODMSaveAs NEW-1 QAS",
                            "ODMSelectDoc",
                            "ODMSelectDocEx 2560 10 QAS|BMP",
                        }));
  // Codes of the connection manager come back as they are.
  dms->Inject("ODMOpenDoc", {ODM_E_INUSE});
  // The injected code serves this one call; the next runs as usual and fails on its own, for the
  // unknown id.
  EXPECT_EQ(binding.ODMOpenDoc(handle, ODM_MODIFYMODE, "DOC-1", file), ODM_E_INUSE);
  EXPECT_EQ(binding.ODMOpenDoc(handle, ODM_MODIFYMODE, "NO-SUCH", file), ODM_E_DOCID);
  // A new version on save, and a save-as in place.
  dms->SetNewIdOnSave("DOC-1", true);
  EXPECT_EQ(binding.ODMSaveDoc(handle, "DOC-1", newId), ODM_SUCCESS);
  // The first version made from "DOC-1" gets the suffix 1.
  EXPECT_STREQ(newId, "DOC-1.1");
  EXPECT_TRUE(dms->HasDocument("DOC-1.1"));
  dms->SetSaveAsInPlace(true);
  EXPECT_EQ(binding.ODMSaveAs(handle, "DOC-1", newId, "QAS"), ODM_SUCCESS);
  // An empty id stands for a document saved in place; it also has to replace the "DOC-1.1" left in
  // the buffer.
  EXPECT_STREQ(newId, "");
  binding.ODMUnRegisterApp(handle);
  EXPECT_EQ(dms->Registrations(), 0);
  // A handle that is no registration.
  EXPECT_EQ(binding.ODMOpenDoc(handle, ODM_MODIFYMODE, "DOC-1", file), ODM_E_HANDLE);
  EXPECT_TRUE(Boxes().empty());
}

// The careless manager fills whole buffers with "x", so each NUL found here was put there by the
// wrapper.
TEST_F(AppDefinitionTest, BuffersEndWithANulWhateverTheConnectionManagerWrote) {
  RegisterConnectionManager(dmsPath);
  LoadedDms dms;
  ASSERT_TRUE(dms.Ok());
  TempDirectory dir;
  dms->Reset(dir.Path());
  dms->AddDocument("DOC-1", "Title", "");
  dms->SetAttribute("DOC-1", "A", "value");
  AppDefinition& binding = TheAppDefinition();
  ODMHANDLE handle = nullptr;
  ASSERT_EQ(binding.ODMRegisterApp(&handle, ODM_API_VERSION, "ODMA32.Vertal5", 0), ODM_SUCCESS);
  dms->SetCareless(true);
  // The longest id that leaves room for a NUL in a buffer of ODM_DOCID_MAX + 1 bytes.
  const std::string idFull(ODM_DOCID_MAX, 'x');
  // Left without an initial value on purpose of the check: a zeroed buffer could hide a missing
  // NUL. The same goes for the buffers below.
  char file[ODM_FILENAME_MAX + 1];
  EXPECT_EQ(binding.ODMOpenDoc(handle, ODM_MODIFYMODE, "DOC-1", file), ODM_SUCCESS);
  EXPECT_EQ(std::string(file), std::string(ODM_FILENAME_MAX, 'x'));
  char id[ODM_DOCID_MAX + 1];
  EXPECT_EQ(binding.ODMSaveDoc(handle, "DOC-1", id), ODM_SUCCESS);
  EXPECT_EQ(std::string(id), idFull);
  EXPECT_EQ(binding.ODMNewDoc(handle, id, ODM_SILENT, "QAS"), ODM_SUCCESS);
  EXPECT_EQ(std::string(id), idFull);
  EXPECT_EQ(binding.ODMSaveAs(handle, "DOC-1", id, "QAS"), ODM_SUCCESS);
  EXPECT_EQ(std::string(id), idFull);
  // Even a careless selection needs a script; without one the call would be cancelled. Each script
  // serves one call, hence the second one further down.
  dms->ScriptSelection({"DOC-1"}, 0);
  uint32_t flags = 0;
  EXPECT_EQ(binding.ODMSelectDoc(handle, id, &flags), ODM_SUCCESS);
  EXPECT_EQ(std::string(id), idFull);
  char title[128];
  EXPECT_EQ(binding.ODMGetDocInfo(handle, "DOC-1", ODM_TITLETEXT, title, sizeof title), ODM_SUCCESS);
  EXPECT_EQ(std::string(title), std::string(127, 'x'));
  // A selection ends with an empty id.
  dms->ScriptSelection({"DOC-1"}, 0);
  char several[10 * 256 + 1];
  uint16_t length = 10 * 256, count = 10;
  EXPECT_EQ(binding.ODMSelectDocEx(handle, several, &length, &count, &flags, "QAS\0"), ODM_SUCCESS);
  // Of the 2560 bytes passed, the last two become NULs: the one at 2558 ends the id and the one at
  // 2559 is the empty id that ends the list. That leaves 2558 times "x".
  EXPECT_EQ(std::string(several), std::string(10 * 256 - 2, 'x'));
  EXPECT_EQ(several[10 * 256 - 1], '\0');
  binding.ODMUnRegisterApp(handle);
}

// Uses the build that exports only the two registration entry points. The library itself loads, so
// no message is due; each other wrapper must answer with an error code of its own.
TEST_F(AppDefinitionTest, AbsentEntryPointsAnswerTheirCodesAndNeverSuccess) {
  RegisterConnectionManager(minimalDmsPath);
  LoadedDms dms(minimalDmsPath);
  ASSERT_TRUE(dms.Ok());
  AppDefinition binding;
  ASSERT_TRUE(binding.Bind());
  EXPECT_NE(binding.GetEntry(odmRegisterApp), nullptr);
  EXPECT_NE(binding.GetEntry(odmUnRegisterApp), nullptr);
  // Starts at odmSelectDoc, the first number after the two registration entry points.
  for (int32_t i = odmSelectDoc; i < odmEntryCount; ++i)
    EXPECT_EQ(binding.GetEntry(i), nullptr) << OdmaEntryName(i);

  ODMHANDLE handle = nullptr;
  ASSERT_EQ(binding.ODMRegisterApp(&handle, ODM_API_VERSION, "ODMA32.Vertal5", 0), ODM_SUCCESS);
  char buffer[10 * 256 + 1] = {};
  uint32_t flags = 0;
  uint16_t length = 2560, count = 10;
  // The wrappers run while this array is built, one after the other and all with the same buffer;
  // the loop below only compares the answers. Selecting, creating and saving under a new name give
  // ODM_E_APPSELECT, the others ODM_E_NOSUPPORT.
  const struct {
    const char* entry;
    ODMSTATUS answer;
    ODMSTATUS expected;
  } cases[] = {
      {"ODMSelectDoc", binding.ODMSelectDoc(handle, buffer, &flags), ODM_E_APPSELECT},
      {"ODMSelectDocEx", binding.ODMSelectDocEx(handle, buffer, &length, &count, &flags, "\0"),
       ODM_E_NOSUPPORT},
      {"ODMNewDoc", binding.ODMNewDoc(handle, buffer, ODM_SILENT, "QAS"), ODM_E_APPSELECT},
      {"ODMSaveAs", binding.ODMSaveAs(handle, "DOC", buffer, "QAS"), ODM_E_APPSELECT},
      {"ODMOpenDoc", binding.ODMOpenDoc(handle, ODM_MODIFYMODE, "DOC", buffer), ODM_E_NOSUPPORT},
      {"ODMSaveDoc", binding.ODMSaveDoc(handle, "DOC", buffer), ODM_E_NOSUPPORT},
      {"ODMCloseDoc", binding.ODMCloseDoc(handle, "DOC"), ODM_E_NOSUPPORT},
      {"ODMGetDocInfo", binding.ODMGetDocInfo(handle, "DOC", ODM_TITLETEXT, buffer, 128), ODM_E_NOSUPPORT},
      {"ODMSetDocInfo", binding.ODMSetDocInfo(handle, "DOC", ODM_DMS_DEFINED, "a=b"), ODM_E_NOSUPPORT},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer, c.expected) << c.entry;
  EXPECT_STREQ(buffer, ""); // nothing written
  binding.ODMUnRegisterApp(handle);
  // Nothing between the two lines: no other call got as far as the library.
  EXPECT_EQ(dms->Log(),
            (std::vector<std::string>{"ODMRegisterApp 200 ODMA32.Vertal5 0", "ODMUnRegisterApp"}));
  EXPECT_TRUE(Boxes().empty());
}

// The library loads but has no ODMRegisterApp, so the wrapper answers ODM_E_VERSION by itself and
// leaves the handle null.
TEST_F(AppDefinitionTest, ALibraryWithoutEntryPointsRefusesTheRegistrationWithoutAMessage) {
  RegisterConnectionManager(notAManagerPath);
  AppDefinition binding;
  ODMHANDLE handle = nullptr;
  EXPECT_EQ(binding.ODMRegisterApp(&handle, ODM_API_VERSION, "ODMA32.Vertal5", 0), ODM_E_VERSION);
  EXPECT_EQ(handle, nullptr);
  binding.ODMUnRegisterApp(handle);                          // absent: nothing
  EXPECT_EQ(binding.GetFlags(), AppDefinition::moduleKnown); // linked by the tests already
  EXPECT_TRUE(Boxes().empty());
}

// Follows the shared binding through its life: asking whether it exists does not make it, the
// first request does, and deleting it releases the library it loaded.
TEST_F(AppDefinitionTest, TheLibrarysBindingIsMadeOnRequestAndDeleted) {
  RegisterConnectionManager(dmsPath);
  EXPECT_FALSE(HasAppDefinition());
  AppDefinition& binding = TheAppDefinition();
  EXPECT_TRUE(HasAppDefinition());
  // The same object on each request until it is deleted.
  EXPECT_EQ(&TheAppDefinition(), &binding);
  EXPECT_EQ(binding.GetFlags(), 0); // made unbound
  ASSERT_TRUE(binding.Bind());
  EXPECT_TRUE(IsModuleLoaded(FileNameOf(dmsPath)));
  DeleteAppDefinition();
  EXPECT_FALSE(HasAppDefinition());
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(dmsPath)));
  DeleteAppDefinition(); // none: nothing
  // A request after the deletion makes a new binding, again unbound.
  EXPECT_EQ(TheAppDefinition().GetFlags(), 0);
}

// Only the registry is read here; no library is loaded, so the path need not exist.
TEST_F(AppDefinitionTest, TheRegisteredPathIsReadAsItStands) {
  EXPECT_EQ(ConnectionManagerPath(), "");
  RegisterConnectionManager("/opt/odma/libodma32.so");
  EXPECT_EQ(ConnectionManagerPath(), "/opt/odma/libodma32.so");
  // A value of another type names no library.
  HKEY key = nullptr;
  // Opens an existing key, which the registration above has made, and then puts a number in place
  // of the path under the same value name.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, connectionManagerKey, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const uint8_t number[4] = {1, 0, 0, 0};
  ASSERT_EQ(RegSetValueEx(key, connectionManagerValue, REG_DWORD, number, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  // The type is checked as well: the four bytes of the number are not taken for text.
  EXPECT_EQ(ConnectionManagerPath(), "");
}
